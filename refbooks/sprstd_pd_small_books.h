/*
 * Declares the persistent classes of five small reference books, with a list class for each. Their
 * fields come from the property macros, and the row access is left to each class's mapper. Only
 * the delivery type can also be looked up by its code, which passes from LoadByKodValue through
 * LoadByKod to the mapper's query interface.
 */
#pragma once
// Small reference books: carriers, delivery types, acquisition purposes,
// vehicle owners and the rate types of tasks.
#include "sprstd_pd_kurs_type.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_form_base_nsi.h"

class TpdCurrier : public TPDObject
{
    Q_OBJECT
    V_STR(Info)
    V_STR(Num)
    V_STR(OwnerAuto)
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_LINK(TpdFormBaseNsi, BaseNsiCurrierType)
    V_STR(Auto)
public:
    // Q_INVOKABLE lets Qt's meta-object system construct the class at run time, so the signature
    // with a single owner argument has to stay.
    Q_INVOKABLE explicit TpdCurrier(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

// Query interface that the mapper of TpdTypeDostavka has to implement; MapperAs throws when it
// does not. SelectByKod returns nothing: the caller takes the selected row with a following Fetch.
class IDMTypeDostavka
{
public:
    virtual ~IDMTypeDostavka() = default;
    virtual void SelectByKod(const QString &Kod) = 0;
};

class TpdTypeDostavka : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
public:
    Q_INVOKABLE explicit TpdTypeDostavka(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString Kod() const { return m_kod; }
    // Goes through SetStrField instead of a plain assignment, like the other persistent string
    // fields of the framework; Kod is written out by hand because GetKodValue and LoadByKod work
    // with it.
    void SetKod(const QString &Value) { SetStrField(m_kod, Value, true); }
    void GetKodValue(QVariant &Value) const override { Value = m_kod; }
    // The key arrives as a variant and is turned into text, so a numeric 7 is looked up as "7".
    bool LoadByKodValue(const QVariant &Value) override { return LoadByKod(Value.toString()); }
    bool LoadByKod(const QString &Kod);
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    void GetDisplayName(QString &Name) const override { Name = m_Name; }

private:
    QString m_kod;
};

// Derives from TpdBaseNsi, unlike its neighbours, so its revision text has to be built on that
// base's.
class TpdObjectPriobretenia : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Name)
    V_STR(Info)
    V_LINK_AS(TpdOrg, Org, OrgId)
public:
    Q_INVOKABLE explicit TpdObjectPriobretenia(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    void GetDisplayName(QString &Name) const override { Name = m_Name; }
};

class TpdOwnerAuto : public TPDObject
{
    Q_OBJECT
    V_STR(Automobile)
    V_STR(OrgOwnerAuto)
    V_LINK_AS(TpdOrg, OrgPoluh, OrgPoluhId)
public:
    Q_INVOKABLE explicit TpdOwnerAuto(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

// Ties a rate type to a task and a kind of operation. TypeOper has no setter: the choice is
// changed through the pick object it returns.
class TpdCourseTypeTask : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdKursType, KursType, KursTypeId)
    V_STR(Task)
    Q_PROPERTY(TPickObject *TypeOper READ TypeOper)
public:
    Q_INVOKABLE explicit TpdCourseTypeTask(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    // "продажа (>)", "покупка (<)", "обмен".
    TPickObject *TypeOper();
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral("$Revision:1.0$"); }

private:
    // Null until TypeOper is first called; created with this object as its owner, so read it
    // through TypeOper and not directly.
    TPickObject *m_typeOper = nullptr;
};

class TpdCurrierList : public TPDListT<TpdCurrier>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdCurrierList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdTypeDostavkaList : public TPDListT<TpdTypeDostavka>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTypeDostavkaList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdObjectPriobreteniaList : public TPDListT<TpdObjectPriobretenia>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdObjectPriobreteniaList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdOwnerAutoList : public TPDListT<TpdOwnerAuto>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdOwnerAutoList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdCourseTypeTaskList : public TPDListT<TpdCourseTypeTask>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdCourseTypeTaskList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
