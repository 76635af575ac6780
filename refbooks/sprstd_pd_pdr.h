/*
 * Makes the number the key of a department and the name the key of a post. GetKodValue hands that
 * key out and LoadByKodValue finds the object by it again, so the two must change together. The
 * queries sit behind the mapper interfaces, whose select methods return nothing: the result is
 * picked up by a later Fetch on the object.
 */
#pragma once
// Departments and posts of the organisation.
#include "sprstd_pd_org.h"

// The queries of the department mapper.
class IDMPdr
{
public:
    virtual ~IDMPdr() = default;
    virtual void SelectByNum(const QString &Num) = 0;
    // Name compared upper-cased and trimmed (the column is not trimmed).
    virtual void SelectByName(const QString &Name) = 0;
    // ExceptID is the department being checked, so that its own row does not count as a duplicate.
    virtual bool NumExists(int Num, TObjectID ExceptID) = 0;
};

class TpdPdr : public TpdBaseNsi
{
    Q_OBJECT
    V_LINK_AS(TpdOrg, Org, OrgId)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Num READ Num WRITE SetNum)
    V_STR(Address)
    V_STR(NameFull)
    V_STR(Rem)
    V_INT(IsFiscal)
public:
    Q_INVOKABLE explicit TpdPdr(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    QString Name() const { return m_name; }
    // On a held reference the text re-points it (the key reload).
    void SetName(const QString &Value) { SetStrField(m_name, Value, true); }
    int Num() const { return m_num; }
    void SetNum(int Value) { SetIntField(m_num, Value); }

    // The number alone identifies a department: CheckUnique does not compare names, so two
    // departments may share one.
    void GetKodValue(QVariant &Value) const override { Value = m_num; }
    // Text that is not a number becomes 0 here, as QVariant::toInt gives 0 on failure.
    void SetKodValue(const QVariant &Value) override { SetNum(Value.toInt()); }
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    bool GetPropertyCaption(const QString &PropName, QString &Caption) const override;
    bool LoadByKodValue(const QVariant &Value) override;
    void GetDisplayName(QString &Name) const override { Name = m_name; }
    int GetTreeNum() const override { return 6002; }

    bool LoadByNum(const QString &Num);
    static TpdPdr *CreateByName(TFWObject *AOwner, const QString &Name);
    // Raises "Запись не уникальна." when another department has the number.
    void CheckUnique();

private:
    // Asked for again on each use; the object keeps no pointer to it.
    IDMPdr *PdrMapper();
    QString m_name;
    int m_num = 0;
};

class TpdPdrList : public TPDListT<TpdPdr>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdPdrList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class IDMPost
{
public:
    virtual ~IDMPost() = default;
    virtual void SelectByName(const QString &Name) = 0;
};

// A post has no code: its name is its key.
class TpdPost : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    V_STR(NameFull)
    V_STR(Rem)
public:
    Q_INVOKABLE explicit TpdPost(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    QString Name() const { return m_name; }
    // Since the name is the key, typing one into a held reference looks up that post instead of
    // renaming the one held.
    void SetName(const QString &Value) { SetStrField(m_name, Value, true); }

    // Must stay the text that LoadByKodValue passes to SelectByName.
    void GetKodValue(QVariant &Value) const override { Value = m_name; }
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    bool GetPropertyCaption(const QString &PropName, QString &Caption) const override;
    bool LoadByKodValue(const QVariant &Value) override;
    void GetDisplayName(QString &Name) const override { Name = m_name; }

private:
    QString m_name;
};

class TpdPostList : public TPDListT<TpdPost>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdPostList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
