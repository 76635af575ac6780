/*
 * Keeps the parts of a person's name as the source of the composed ones. The three part setters
 * share setNamePart, which stores the part and, while the object is idle, rewrites Name and NameTo
 * from all three. Nothing runs the other way: SetName does not split its text into parts, and the
 * next change of a part overwrites what it stored.
 */
#pragma once
// Natural persons: the short name ("Иванов И.П.") and the full name are built
// from the name parts.
#include "sprstd_pd_org.h"

class TpdPeople : public TpdBaseNsi
{
    Q_OBJECT
    V_LINK(TpdOrg, Org)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    V_STR(Address)
    V_STR(Telephone)
    V_STR(Passport)
    Q_PROPERTY(QString Surname READ Surname WRITE SetSurname)
    Q_PROPERTY(QString FirstName READ FirstName WRITE SetFirstName)
    Q_PROPERTY(QString SecondName READ SecondName WRITE SetSecondName)
    V_INT(Sex)
    V_STR(DocType)
    V_STR(DocIssue)
    V_DATE(DocDat)
    V_STR(NameTo)
    V_STR(Rem)
    V_STR(Email)
    Q_PROPERTY(QString SexName READ SexName)
public:
    Q_INVOKABLE explicit TpdPeople(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    QString Name() const { return m_name; }
    // The last argument lets a held reference load the person of that name, which is why
    // setNamePart writes m_name without it.
    void SetName(const QString &Value) { SetStrField(m_name, Value, true); }
    QString Surname() const { return m_surname; }
    void SetSurname(const QString &Value) { setNamePart(m_surname, Value); }
    QString FirstName() const { return m_firstName; }
    void SetFirstName(const QString &Value) { setNamePart(m_firstName, Value); }
    QString SecondName() const { return m_secondName; }
    void SetSecondName(const QString &Value) { setNamePart(m_secondName, Value); }
    QString SexName() const;

    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    void GetDisplayName(QString &Name) const override { Name = m_name; }
    int GetTreeNum() const override { return 6038; }

private:
    // Field must be one of the three part members, as the names are built from those after it is
    // stored.
    void setNamePart(QString &Field, const QString &Value);
    QString m_name, m_surname, m_firstName, m_secondName;
};

class TpdPeopleList : public TPDListT<TpdPeople>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdPeopleList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
