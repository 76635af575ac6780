#pragma once
// The rent invoice: one tenant, one month, one building, one finance
// contract. Its lines are rooms whose days, area and price come from the rent
// contract covering the room that month; amounts contain their VAT. Closing
// it opens its debt record; reopening withdraws the record unless something
// was paid against it.
#include "fin_pd_money_control.h"
#include "jkk_pd_contract_doc.h"

class TpdJkkAccountRentDoc;
class TpdJkkGeneratorAccRentDoc;

class IdmJkkAccountRentDoc
{
public:
    virtual ~IdmJkkAccountRentDoc() = default;
    // The tenant's invoices no longer in work.
    virtual void OpenNotInWorkByOrg(TObjectID OrgID) = 0;
};

class TpdJkkAccountRentLine : public TpdFlowLineDatNum
{
    Q_OBJECT
    Q_PROPERTY(qint64 JkkRoomId READ JkkRoomId WRITE SetJkkRoomId)
    Q_PROPERTY(TpdJkkRoom *JkkRoom READ JkkRoom)
    Q_PROPERTY(double KolDay READ KolDay WRITE SetKolDay)
    Q_PROPERTY(double RentSpace READ RentSpace WRITE SetRentSpace)
    Q_PROPERTY(double Cost1m2 READ Cost1m2 WRITE SetCost1m2)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    Q_PROPERTY(double PsumNdsCurr READ PsumNdsCurr WRITE SetPsumNdsCurr)
    Q_PROPERTY(double PsumSNdsCurr READ PsumSNdsCurr WRITE SetPsumSNdsCurr)
public:
    Q_INVOKABLE explicit TpdJkkAccountRentLine(TFWObject *AOwner = nullptr) : TpdFlowLineDatNum(AOwner) {}
    const QMetaObject *GetDocClass() const override;
    TpdJkkAccountRentDoc *Invoice();

    qint64 JkkRoomId() const { return m_room.Get() ? m_room.Get()->GetID() : m_roomId; }
    // A new room on an idle line takes days, area and price from the rent
    // contract that covers it in the invoice's month.
    void SetJkkRoomId(qint64 Value);
    TpdJkkRoom *JkkRoom() { return GetLinkedObject(m_room.Ptr(), m_roomId); }
    double KolDay() const { return m_kolDay; }
    void SetKolDay(double Value);
    double RentSpace() const { return m_rentSpace; }
    void SetRentSpace(double Value);
    double Cost1m2() const { return m_cost1m2; }
    void SetCost1m2(double Value);
    double PercentNds() const { return m_percentNds; }
    void SetPercentNds(double Value);
    double PsumNdsCurr() const { return m_psumNds; }
    void SetPsumNdsCurr(double Value);
    double PsumSNdsCurr() const { return m_psumSNds; }
    void SetPsumSNdsCurr(double Value);

    // Days, area and price from a line of a contract that runs in the month.
    void FillFromContract(TpdJkkContractDoc *Contract, TpdJkkContractLine *Line);
    // The amount: the month's share of area × price × the building's coefficient.
    void Recalc();
    QString GetRevision() const override { return TpdFlowLineDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    double roundCur(double Value);
    void recalcNds();

    qint64 m_roomId = 0;
    TLinkCache<TpdJkkRoom> m_room;
    double m_kolDay = 0, m_rentSpace = 0, m_cost1m2 = 0, m_percentNds = 0, m_psumNds = 0, m_psumSNds = 0;
};

class TpdJkkAccountRentDoc : public TpdFlowDocDatNum
{
    Q_OBJECT
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    Q_CLASSINFO("Type.AccDat", "TDateTime")
    Q_PROPERTY(double AccDat READ AccDat WRITE SetAccDat)
    Q_PROPERTY(qint64 OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(qint64 ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    V_LINK_AS(TpdJkkBuilding, JkkBuilding, JkkBuildingId)
    V_FLOAT(PsumSNdsCurr)
    V_STR(Info)
    V_ID(JkkGeneratorAccRentDocId)
    V_LINK_AS(TpdMoneyControl, MoneyControl, MoneyControlId)
    V_FLOAT(Fine)
    V_DATETIME(FineDat)
    V_FLOAT(FineMax)
    Q_PROPERTY(TPickObject *Month READ Month)
    Q_PROPERTY(int Year READ Year WRITE SetYear)
    Q_PROPERTY(QString MonthDate READ MonthDate)
    Q_PROPERTY(QString DocInfo READ DocInfo)
    Q_PROPERTY(TpdOrg *CurrentOrg READ CurrentOrg)
public:
    Q_INVOKABLE explicit TpdJkkAccountRentDoc(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}
    const QMetaObject *GetLineClass() const override;
    TpdJkkAccountRentLine *Line(int Index) { return static_cast<TpdJkkAccountRentLine *>(Lines()->Items(Index)); }

    TDateTime AccDat() const { return m_accDat; }
    // Also moves Month to the new date's month.
    void SetAccDat(TDateTime Value);
    qint64 OrgId() const { return m_org.Get() ? m_org.Get()->GetID() : m_orgId; }
    void SetOrgId(qint64 Value);
    TpdOrg *Org() { return GetLinkedObject(m_org.Ptr(), m_orgId); }
    qint64 ContractId() const { return m_contract.Get() ? m_contract.Get()->GetID() : m_contractId; }
    void SetContractId(qint64 Value);
    TpdContract *Contract() { return GetLinkedObject(m_contract.Ptr(), m_contractId); }
    // Choosing a month puts AccDat on its last day in the invoice's year.
    TPickObject *Month();
    int Year() const { return jkk::dateOf(m_accDat).year(); }
    void SetYear(int Value);
    QString MonthDate() const { return jkk::MonthDate(m_accDat); }
    QString DocInfo() const;
    TpdOrg *CurrentOrg();

    void RecalcTotal();
    // Opens the debt record (minus the total), then closes as every document.
    bool Close() override;
    // Refused with "По счёту была оплата. Возобновить работу с документом
    // невозможно" while a payment hangs on the debt record; nothing changes then.
    void Open() override;
    QString GetRevision() const override { return TpdFlowDocDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    TDateTime m_accDat = 0;
    qint64 m_orgId = 0, m_contractId = 0;
    TLinkCache<TpdOrg> m_org;
    TLinkCache<TpdContract> m_contract;
    TLinkCache<TpdOrg> m_currentOrg;
    TPickObject *m_month = nullptr;
};

class TpdJkkAccountRentDocList : public TPDListT<TpdJkkAccountRentDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdJkkAccountRentDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdJkkAccountRentDocList *CreateNotInWorkByOrg(TFWObject *AOwner, TObjectID OrgID);
};
