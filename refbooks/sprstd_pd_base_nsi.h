#pragma once
// The base of the reference books: a code by which users and imports find a
// record, a global identifier, a record state, a link to another record of the
// same book, the code check on save and the protection of imported records.
#include "fw_pd_list.h"
#include "fw_props.h"
#include "sys_condition.h"

// The mapper interface of the reference books; each book's mapper adds its own.
class IDMBaseNsi
{
public:
    virtual ~IDMBaseNsi() = default;
    // True when another row (key differs from ExceptID) has the code, letter case aside.
    virtual bool KodExists(const QString &Kod, TObjectID ExceptID) = 0;
    // Opens the rows with the code, letter case aside; the caller fetches.
    virtual void SelectByKod(const QString &Kod) = 0;
};

class TpdBaseNsi : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    V_STR(GUID)
    Q_PROPERTY(qint64 ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TpdCondition *Condition READ Condition)
    Q_PROPERTY(QString ConditionName READ ConditionName)
    Q_PROPERTY(int ConditionIconIndex READ ConditionIconIndex)
    V_ID(LinkID)
public:
    Q_INVOKABLE explicit TpdBaseNsi(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    QString Kod() const { return m_kod; }
    // A held reference whose code changes loads the record of the new code.
    void SetKod(const QString &Value) { SetStrField(m_kod, Value, true); }

    // The loaded state is followed, so a state saved meanwhile gives its new identifier.
    qint64 ConditionID() const { return m_condition.Get() ? m_condition.Get()->GetID() : m_conditionID; }
    void SetConditionID(qint64 Value) { SetLinkedID(m_conditionID, m_condition.Ptr(), Value); }
    TpdCondition *Condition() { return GetLinkedObject(m_condition.Ptr(), m_conditionID); }
    QString ConditionName() { return Condition()->Name(); }
    // -1 without a state: index 0 is the first state's icon.
    int ConditionIconIndex() { return ConditionID() ? Condition()->IconIndex() : -1; }

    // Run by the edit dialogs on save: an empty code becomes the identifier (the
    // record is saved for it); a code another record has is warned, not refused.
    virtual void CheckKod();
    // The generic-book name a BaseNsi... property of the class refers to.
    virtual QString BaseNsiName(const QString &PropertyName) const
    {
        Q_UNUSED(PropertyName);
        return QString();
    }

    void GetKodValue(QVariant &Value) const override { Value = m_kod; }
    void SetKodValue(const QVariant &Value) override { SetKod(Value.toString()); }
    bool LoadByKodValue(const QVariant &Value) override;
    // Asks first when the record came in by import; a refusal keeps it silently.
    void Delete() override;

protected:
    IDMBaseNsi *NsiMapper();
    // Stores a code made by the record itself, never looking another record up.
    void StoreKod(const QString &Value) { SetStrField(m_kod, Value); }

private:
    QString m_kod;
    qint64 m_conditionID = 0;
    TLinkCache<TpdCondition> m_condition;
};

class TpdBaseNsiList : public TPDListT<TpdBaseNsi>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBaseNsiList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
