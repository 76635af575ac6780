#pragma once
// Building costs: what each service of a building cost in one month, spread
// over a quantity (as a rule the let area of the month), and the cost
// invoices that pass a tenant's share of them on. A cost line entered as a
// total contains its VAT; an entered unit price gets VAT on top. A cost
// invoice line charges VAT on top of its net amount.
#include "fin_pd_fin_doc.h"
#include "fin_pd_raboty.h"
#include "jkk_pd_contract_doc.h"

class TpdJkkCostsDoc;
class TpdJkkAccountCostsDoc;

class IdmJkkCostsLine
{
public:
    virtual ~IdmJkkCostsLine() = default;
    // The cost lines of a service in the building's cost documents of that
    // currency dated Day.
    virtual void OpenForService(TObjectID RabotyID, TDateTime Day, TObjectID CurrencyID, TObjectID BuildingID) = 0;
};

class TpdJkkCostsLine : public TpdFlowLineDatNum
{
    Q_OBJECT
    Q_PROPERTY(qint64 FinRabotyId READ FinRabotyId WRITE SetFinRabotyId)
    Q_PROPERTY(TpdRaboty *FinRaboty READ FinRaboty)
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(double PsumCurr READ PsumCurr WRITE SetPsumCurr)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    Q_PROPERTY(double PsumNdsCurr READ PsumNdsCurr WRITE SetPsumNdsCurr)
    Q_PROPERTY(double PsumSNdsCurr READ PsumSNdsCurr WRITE SetPsumSNdsCurr)
    Q_PROPERTY(double PCost READ PCost WRITE SetPCost)
    Q_PROPERTY(QString EDIZName READ EDIZName)
public:
    Q_INVOKABLE explicit TpdJkkCostsLine(TFWObject *AOwner = nullptr) : TpdFlowLineDatNum(AOwner) {}
    const QMetaObject *GetDocClass() const override;
    TpdJkkCostsDoc *CostsDoc();

    qint64 FinRabotyId() const { return m_raboty.Get() ? m_raboty.Get()->GetID() : m_rabotyId; }
    // A new service on an idle line spreads over the area let in the month
    // to the contracts that take it.
    void SetFinRabotyId(qint64 Value);
    TpdRaboty *FinRaboty() { return GetLinkedObject(m_raboty.Ptr(), m_rabotyId); }
    double Kol() const { return m_kol; }
    void SetKol(double Value);
    double PsumCurr() const { return m_psum; }
    void SetPsumCurr(double Value);
    double PercentNds() const { return m_percentNds; }
    void SetPercentNds(double Value);
    double PsumNdsCurr() const { return m_psumNds; }
    void SetPsumNdsCurr(double Value);
    double PsumSNdsCurr() const { return m_psumSNds; }
    // A total contains its VAT.
    void SetPsumSNdsCurr(double Value);
    double PCost() const { return m_pcost; }
    // A unit price gets VAT on top.
    void SetPCost(double Value);
    QString EDIZName() { return FinRaboty()->EDIZ()->NameShort(); }
    QString GetRevision() const override { return TpdFlowLineDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    double roundCur(double Value);
    void recalcPCost();
    void extractNds();

    qint64 m_rabotyId = 0;
    TLinkCache<TpdRaboty> m_raboty;
    double m_kol = 0, m_psum = 0, m_percentNds = 0, m_psumNds = 0, m_psumSNds = 0, m_pcost = 0;
};

class TpdJkkCostsLineList : public TPDListT<TpdJkkCostsLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdJkkCostsLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdJkkCostsLineList *CreateForService(TFWObject *AOwner, TObjectID RabotyID, TDateTime Day,
                                                 TObjectID CurrencyID, TObjectID BuildingID);
};

class TpdJkkCostsDoc : public TpdFlowDocDatNum
{
    Q_OBJECT
    V_DATETIME(DatBeg)
    V_DATETIME(DatEnd)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    V_FLOAT(PsumCurr)
    V_STR(Info)
    Q_PROPERTY(qint64 JkkBuildingId READ JkkBuildingId WRITE SetJkkBuildingId)
    Q_PROPERTY(TpdJkkBuilding *JkkBuilding READ JkkBuilding)
    V_FLOAT(Fine)
    V_DATETIME(FineDat)
    V_FLOAT(FineMax)
    Q_PROPERTY(TPickObject *Month READ Month)
    Q_PROPERTY(int Year READ Year WRITE SetYear)
    Q_PROPERTY(QString MonthDate READ MonthDate)
public:
    Q_INVOKABLE explicit TpdJkkCostsDoc(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}
    const QMetaObject *GetLineClass() const override;
    TpdJkkCostsLine *Line(int Index) { return static_cast<TpdJkkCostsLine *>(Lines()->Items(Index)); }

    // Also moves Month to the new date's month.
    void SetDat(TDateTime Value) override;
    qint64 JkkBuildingId() const { return m_building.Get() ? m_building.Get()->GetID() : m_buildingId; }
    // Another building on an idle document replaces the lines by one line
    // per service of the new building.
    void SetJkkBuildingId(qint64 Value);
    TpdJkkBuilding *JkkBuilding() { return GetLinkedObject(m_building.Ptr(), m_buildingId); }
    // Choosing a month puts Dat on its first day in the document's year.
    TPickObject *Month();
    int Year() const { return jkk::dateOf(Dat()).year(); }
    void SetYear(int Value);
    QString MonthDate() const { return jkk::MonthDate(Dat()); }

    // Info: the services joined by "/"; PsumCurr: the lines' net sum.
    void RecalcTotal();
    // The cost invoices made from the document go with it while all of them
    // are still in status 5; otherwise the reopen is refused.
    void Open() override;
    QString GetRevision() const override { return TpdFlowDocDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    void refillLines();

    qint64 m_buildingId = 0;
    TLinkCache<TpdJkkBuilding> m_building;
    TPickObject *m_month = nullptr;
};

class TpdJkkCostsDocList : public TPDListT<TpdJkkCostsDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdJkkCostsDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// ---- cost invoices

class TpdJkkAccountCostsLine : public TpdFlowLineDatNum
{
    Q_OBJECT
    V_STR(Num)
    Q_PROPERTY(qint64 FinRabotyId READ FinRabotyId WRITE SetFinRabotyId)
    Q_PROPERTY(TpdRaboty *FinRaboty READ FinRaboty)
    Q_PROPERTY(double CostCurr READ CostCurr WRITE SetCostCurr)
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(double KolDay READ KolDay WRITE SetKolDay)
    Q_PROPERTY(double PsumCurr READ PsumCurr WRITE SetPsumCurr)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    Q_PROPERTY(double PsumNdsCurr READ PsumNdsCurr WRITE SetPsumNdsCurr)
    Q_PROPERTY(double PsumSNdsCurr READ PsumSNdsCurr WRITE SetPsumSNdsCurr)
    Q_PROPERTY(QString EDIZName READ EDIZName)
public:
    Q_INVOKABLE explicit TpdJkkAccountCostsLine(TFWObject *AOwner = nullptr) : TpdFlowLineDatNum(AOwner) {}
    const QMetaObject *GetDocClass() const override;
    TpdJkkAccountCostsDoc *Invoice();

    qint64 FinRabotyId() const { return m_raboty.Get() ? m_raboty.Get()->GetID() : m_rabotyId; }
    // A new service on an idle line takes its price from the building's cost
    // document of the month and the tenant's share from the rent contracts.
    void SetFinRabotyId(qint64 Value);
    TpdRaboty *FinRaboty() { return GetLinkedObject(m_raboty.Ptr(), m_rabotyId); }
    double CostCurr() const { return m_cost; }
    void SetCostCurr(double Value);
    double Kol() const { return m_kol; }
    void SetKol(double Value);
    double KolDay() const { return m_kolDay; }
    void SetKolDay(double Value);
    double PsumCurr() const { return m_psum; }
    // VAT on top of the net amount.
    void SetPsumCurr(double Value);
    double PercentNds() const { return m_percentNds; }
    void SetPercentNds(double Value);
    double PsumNdsCurr() const { return m_psumNds; }
    void SetPsumNdsCurr(double Value);
    double PsumSNdsCurr() const { return m_psumSNds; }
    void SetPsumSNdsCurr(double Value);
    QString EDIZName() { return FinRaboty()->EDIZ()->NameShort(); }
    QString GetRevision() const override { return TpdFlowLineDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    double roundCur(double Value);
    void recalcPsum();

    qint64 m_rabotyId = 0;
    TLinkCache<TpdRaboty> m_raboty;
    double m_cost = 0, m_kol = 0, m_kolDay = 0, m_psum = 0, m_percentNds = 0, m_psumNds = 0, m_psumSNds = 0;
};

class TpdJkkAccountCostsDoc : public TpdFinDoc
{
    Q_OBJECT
    Q_CLASSINFO("Type.AccDat", "TDateTime")
    Q_PROPERTY(double AccDat READ AccDat WRITE SetAccDat)
    V_LINK_AS(TpdJkkBuilding, JkkBuilding, JkkBuildingId)
    V_FLOAT(PsumSNdsCurr)
    V_LINK_AS(TpdJkkCostsDoc, JkkCostsDoc, JkkCostsDocID)
    V_FLOAT(Fine)
    V_DATETIME(FineDat)
    V_FLOAT(FineMax)
    Q_PROPERTY(TPickObject *Month READ Month)
    Q_PROPERTY(int Year READ Year WRITE SetYear)
    Q_PROPERTY(QString MonthDate READ MonthDate)
    Q_PROPERTY(TpdOrg *CurrentOrg READ CurrentOrg)
public:
    Q_INVOKABLE explicit TpdJkkAccountCostsDoc(TFWObject *AOwner = nullptr) : TpdFinDoc(AOwner) {}
    const QMetaObject *GetLineClass() const override;
    TpdJkkAccountCostsLine *Line(int Index) { return static_cast<TpdJkkAccountCostsLine *>(Lines()->Items(Index)); }

    TDateTime AccDat() const { return m_accDat; }
    // Also moves Month to the new date's month.
    void SetAccDat(TDateTime Value);
    // Choosing a month puts AccDat on its last day in the invoice's year.
    TPickObject *Month();
    int Year() const { return jkk::dateOf(m_accDat).year(); }
    void SetYear(int Value);
    QString MonthDate() const { return jkk::MonthDate(m_accDat); }
    TpdOrg *CurrentOrg();

    // PsumSNdsCurr: the lines' total with VAT.
    void CalcSums() override;
    // A close that fails leaves the invoice's link to its debt record as
    // it was (the database goes back with it).
    bool Close() override;
    QString GetRevision() const override { return TpdFinDoc::GetRevision() + QStringLiteral(".$Revision:1.4$"); }

private:
    TDateTime m_accDat = 0;
    TPickObject *m_month = nullptr;
    TLinkCache<TpdOrg> m_currentOrg;
};

class TpdJkkAccountCostsDocList : public TPDListT<TpdJkkAccountCostsDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdJkkAccountCostsDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The cost invoices made from a cost document.
    static TpdJkkAccountCostsDocList *CreateByCostsDoc(TFWObject *AOwner, TObjectID CostsDocID);
    // The cost invoices whose parent invoice is ParentID.
    static TpdJkkAccountCostsDocList *CreateByParent(TFWObject *AOwner, TObjectID ParentID);
};
