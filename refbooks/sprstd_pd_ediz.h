#pragma once
// Units of measure and the rows that say how one unit converts into another:
// Nom of the nominator unit equal DeNom of the denominator unit.
#include "sprstd_pd_base_nsi.h"

class TpdEDIZRecalcList;

class IDMEDIZ
{
public:
    virtual ~IDMEDIZ() = default;
    virtual void SelectByNameShort(const QString &Text) = 0;
};

class IDMEDIZRecalc
{
public:
    virtual ~IDMEDIZRecalc() = default;
    virtual void ByUnit(TObjectID UnitID) = 0;
    virtual void ByPair(TObjectID NominatorID, TObjectID DeNominatorID) = 0;
};

class TpdEDIZ : public TpdBaseNsi
{
    Q_OBJECT
    V_LINK(TpdEDIZ, EDIZBase)
    Q_PROPERTY(TpdEDIZRecalcList *RecalcList READ RecalcList)
    V_INT(RoundTo)
    V_STR(NameFull)
    Q_PROPERTY(QString NameShort READ NameShort WRITE SetNameShort)
    V_STR(FlagDel)
    V_STR(Inword1)
    V_STR(Inword3)
    V_STR(Inword5)
    V_STR(InwordSum)
    Q_PROPERTY(QString EDIZBaseNameShort READ EDIZBaseNameShort)
    Q_PROPERTY(QString EDIZBaseNameFull READ EDIZBaseNameFull)
public:
    Q_INVOKABLE explicit TpdEDIZ(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    QString EDIZBaseNameShort() { return EDIZBase()->NameShort(); }
    QString EDIZBaseNameFull() { return EDIZBase()->NameFull(); }
    QString NameShort() const { return m_nameShort; }
    // A code: on a held unit it re-points the reference.
    void SetNameShort(const QString &Value) { SetStrField(m_nameShort, Value, true); }
    // The conversions in which the unit stands on either side; saved with it.
    TpdEDIZRecalcList *RecalcList();

    void GetKodValue(QVariant &Value) const override { Value = m_nameShort; }
    bool LoadByKodValue(const QVariant &Value) override;
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    void GetDisplayName(QString &Name) const override { Name = m_nameShort; }
    // Its conversion rows go first.
    void Delete() override;
    // Refused when the chain of base units leads back to this unit.
    void Save() override;

private:
    QString m_nameShort;
    TpdEDIZRecalcList *m_recalc = nullptr;
};

class TpdEDIZRecalc : public TpdBaseNsi
{
    Q_OBJECT
    V_LINK(TpdEDIZ, Nominator)
    V_LINK(TpdEDIZ, DeNominator)
    V_FLOAT(Nom)
    V_FLOAT(DeNom)
    Q_PROPERTY(QString NomName READ NomName)
    Q_PROPERTY(QString DeNomName READ DeNomName)
public:
    Q_INVOKABLE explicit TpdEDIZRecalc(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    QString NomName() { return Nominator()->NameFull(); }
    QString DeNomName() { return DeNominator()->NameFull(); }
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    // A price per nominator unit as a price per denominator unit; a row with a
    // zero denominator (written by another program) is refused, never divided by.
    double RecalcPrice(double Price) const;
    // A row with a zero denominator is refused.
    void Save() override;
};

class TpdEDIZList : public TPDListT<TpdEDIZ>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdEDIZList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdEDIZRecalcList : public TPDListT<TpdEDIZRecalc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdEDIZRecalcList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdEDIZRecalcList *CreateByUnit(TFWObject *AOwner, TObjectID UnitID);
    // From exactly NominatorID to DeNominatorID: the reverse is another row.
    static TpdEDIZRecalcList *CreateByPair(TFWObject *AOwner, TObjectID NominatorID, TObjectID DeNominatorID);
};
