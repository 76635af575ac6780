#pragma once
// Numerators: rows of the sequences table that documents advance for their
// numbers, with a period after which the numbering may start again.
#include "fw_pd_list.h"
#include "fw_props.h"

class TpdSequences;

class IDMSequences
{
public:
    virtual ~IDMSequences() = default;
    virtual void SelectByName(const QString &Name) = 0;
    // Writes the new period the numerator holds, and starts its numbering
    // again at DefVal when Restart, unless another user has renewed it since
    // it was read (its period no longer ends before Today): false then.
    virtual bool Renew(TpdSequences *Numerator, bool Restart, TDateTime Today) = 0;
};

class TpdSequences : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_FLOAT(Val)
    V_FLOAT(DefVal)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_CLASSINFO("Type.DatBeg", "TDateTime")
    Q_PROPERTY(double DatBeg READ DatBeg WRITE SetDatBeg)
    V_DATETIME(DatEnd)
    Q_PROPERTY(QString Period READ Period)
public:
    Q_INVOKABLE explicit TpdSequences(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    enum { ptNone = 0, ptDay = 1, ptMonth = 2, ptQuarter = 3, ptYear = 4 };

    // "нет", "день", "месяц", "квартал", "год".
    TPickObject *TypeObject();
    TDateTime DatBeg() const { return m_datBeg; }
    // A new start recalculates the end of the period.
    void SetDatBeg(TDateTime Value);
    // The current period as text: the day, the month's name, "2-й квартал", "2024 год".
    QString Period();
    void RecalcDatEnd();

    void GetKodValue(QVariant &Value) const override { Value = m_Name; }
    bool LoadByKodValue(const QVariant &Value) override;
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    void GetDisplayName(QString &Name) const override { Name = m_Name; }

    // The name of the row as loaded: counters share one identifier, so their
    // rows are told apart by it.
    const QString &StoredName() const { return m_storedName; }
    void SetStoredName(const QString &Value) { m_storedName = Value; }
    // The counter as loaded: documents move it meanwhile, so a save writes
    // it only when the user has changed Val.
    double StoredVal() const { return m_storedVal; }
    void SetStoredVal(double Value) { m_storedVal = Value; }

private:
    void AfterTypeChange();
    TPickObject *m_type = nullptr;
    TDateTime m_datBeg = 0;
    QString m_storedName;
    double m_storedVal = 0;
};

class TpdSequencesList : public TPDListT<TpdSequences>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdSequencesList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// Renews the numerators whose period is over (the script "UpdateSequence" of
// the sequences table names them): a daily one starts again at its default
// value; for the others the user chooses to start again or to go on. One that
// another user renewed meanwhile is left as that user left it. Commits when
// there was any.
void UpdateSequences(TDMSession *Session);
// The same on the day Today.
void UpdateSequences(TDMSession *Session, TDateTime Today);
