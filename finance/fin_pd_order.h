#pragma once
// A customer's order for services: who ordered (a counterparty and its
// person, or a private client), the contract, the employee who takes it,
// planned and actual dates, the price, the discount and the amount to pay,
// what was paid and when it was settled. Every amount but the price is kept
// rounded to FIN_ENT_ROUND_ORDER decimals.
#include "fin_pd_contract.h"
#include "flow_pd_doc_numdat.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_pdr.h"
#include "sprstd_pd_people.h"

class TpdFinOrder : public TpdFlowDocDatNum
{
    Q_OBJECT
    V_DATETIME(DatEnd)
    Q_CLASSINFO("Type.DatSettling", "TDateTime")
    Q_PROPERTY(double DatSettling READ DatSettling WRITE SetDatSettling)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(qint64 OrgID READ OrgID WRITE SetOrgID)
    V_LINK(TpdPeople, Employes)
    V_LINK(TpdContract, Contract)
    V_STR(Folder)
    V_STR(Rem)
    Q_PROPERTY(double Discount READ Discount WRITE SetDiscount)
    Q_PROPERTY(double PSumPrice READ PSumPrice WRITE SetPSumPrice)
    Q_PROPERTY(double PSumDiscount READ PSumDiscount WRITE SetPSumDiscount)
    Q_PROPERTY(double PSumOpl READ PSumOpl WRITE SetPSumOpl)
    Q_PROPERTY(double PSumForDiscount READ PSumForDiscount WRITE SetPSumForDiscount)
    Q_PROPERTY(double PSumForDiscountCalc READ PSumForDiscountCalc WRITE SetPSumForDiscountCalc)
    Q_PROPERTY(int X READ X WRITE SetX)
    Q_PROPERTY(double PSumPaid READ PSumPaid WRITE SetPSumPaid)
    V_STR(ClientName)
    V_STR(ClientPhone)
    Q_PROPERTY(TpdEmployes *Member READ Member)
    Q_PROPERTY(qint64 MemberID READ MemberID WRITE SetMemberID)
    V_DATETIME(DatPlan)
    Q_CLASSINFO("Type.DatFakt", "TDateTime")
    Q_PROPERTY(double DatFakt READ DatFakt WRITE SetDatFakt)
    V_STR(PlanTime)
    Q_PROPERTY(double PSumDolg READ PSumDolg)
    V_LINK_AS(TpdPdr, Pdr, PdrId)
public:
    Q_INVOKABLE explicit TpdFinOrder(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}

    TDateTime DatSettling() const { return m_datSettling; }
    // Settling marks the order fully paid.
    void SetDatSettling(TDateTime Value);
    TpdOrg *Org() { return GetLinkedObject(m_org.Ptr(), m_orgID); }
    qint64 OrgID() const { return m_org.Get() ? m_org.Get()->GetID() : m_orgID; }
    // Another customer drops the person of the old one and takes its discount.
    void SetOrgID(qint64 Value);
    TpdEmployes *Member() { return GetLinkedObject(m_member.Ptr(), m_memberID); }
    qint64 MemberID() const { return m_member.Get() ? m_member.Get()->GetID() : m_memberID; }
    // The department follows the employee.
    void SetMemberID(qint64 Value);

    double Discount() const { return m_discount; }
    // The discount amount follows, and the order is saved keeping its modified mark.
    virtual void SetDiscount(double Value);
    TDateTime DatFakt() const { return m_datFakt; }
    virtual void SetDatFakt(TDateTime Value) { SetDateField(m_datFakt, Value); }
    // The discount of the first discount type that applies to the order, when one does.
    virtual void RecalcDiscount();

    double PSumPrice() const { return m_psumPrice; }
    void SetPSumPrice(double Value);
    double PSumDiscount() const { return m_psumDiscount; }
    void SetPSumDiscount(double Value);
    double PSumOpl() const { return m_psumOpl; }
    void SetPSumOpl(double Value) { setRounded(m_psumOpl, Value); }
    double PSumForDiscount() const { return m_psumForDiscount; }
    void SetPSumForDiscount(double Value) { setRounded(m_psumForDiscount, Value); }
    double PSumForDiscountCalc() const { return m_psumForDiscountCalc; }
    void SetPSumForDiscountCalc(double Value) { setRounded(m_psumForDiscountCalc, Value); }
    double PSumPaid() const { return m_psumPaid; }
    void SetPSumPaid(double Value) { setRounded(m_psumPaid, Value); }
    double PSumDolg();
    int X() const { return m_x; }
    // Refused with "Преобразование невозможно" while goods records of the
    // order hold the old marker; otherwise they take the new one.
    void SetX(int Value);

    // Kept amounts round to this many decimals.
    int RoundDigits();
    // A copy takes a new number and the work date and leaves the folder empty.
    void AssignAsNew(TPDObject *Source) override;
    QString GetRevision() const override { return TpdFlowDocDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    bool setRounded(double &Field, double Value);
    void recalcOpl();

    TDateTime m_datSettling = 0, m_datFakt = 0;
    qint64 m_orgID = 0, m_memberID = 0;
    TLinkCache<TpdOrg> m_org;
    TLinkCache<TpdEmployes> m_member;
    double m_discount = 0, m_psumPrice = 0, m_psumDiscount = 0, m_psumOpl = 0, m_psumForDiscount = 0,
           m_psumForDiscountCalc = 0, m_psumPaid = 0;
    int m_x = 0;
};

class TpdFinOrderList : public TPDListT<TpdFinOrder>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinOrderList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
