#pragma once
// The payment of a service of the cash system's book: the service and its
// price in the tariff currency, a quantity, the amount due, the amount paid
// in the currency of payment at a cross rate, the payment type and the
// paying document's details.
#include "fin_pd_services.h"
#include "fin_pd_type_pay.h"
#include "flow_pd_doc.h"
#include "sprstd_pd_org.h"

class TpdFinPay : public TpdFlowDoc
{
    Q_OBJECT
    Q_PROPERTY(qint64 CurFareId READ CurFareId WRITE SetCurFareId)
    Q_PROPERTY(TpdCurrency *CurFare READ CurFare)
    Q_PROPERTY(qint64 CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(qint64 ScsSpUslugiId READ ScsSpUslugiId WRITE SetScsSpUslugiId)
    Q_PROPERTY(TpdScsSpUslugi *ScsSpUslugi READ ScsSpUslugi)
    Q_PROPERTY(double PCost READ PCost WRITE SetPCost)
    Q_PROPERTY(double PCount READ PCount WRITE SetPCount)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double PsumReadOnly READ PsumReadOnly)
    Q_PROPERTY(double PsumCurrOpl READ PsumCurrOpl WRITE SetPsumCurrOpl)
    Q_PROPERTY(double CrossCourse READ CrossCourse WRITE SetCrossCourse)
    V_FLOAT(Course)
    V_LINK_AS(TpdTypePay, TypePay, TypePayId)
    V_LINK_AS(TpdFinPay, Parent, ParentId)
    V_STR(NumDoc)
    V_DATETIME(DatDoc)
    V_STR(BankDoc)
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_STR(AddInf)
    V_STR(AddNum)
    V_STR(Reason)
    V_STR(Info)
    Q_CLASSINFO("Type.AddDat", "TDateTime")
    Q_PROPERTY(double AddDat READ AddDat WRITE SetAddDat)
    Q_PROPERTY(int Payed READ Payed)
    Q_PROPERTY(QString FullInfo READ FullInfo)
public:
    Q_INVOKABLE explicit TpdFinPay(TFWObject *AOwner = nullptr) : TpdFlowDoc(AOwner) {}

    qint64 CurFareId() const { return m_curFare.Get() ? m_curFare.Get()->GetID() : m_curFareId; }
    void SetCurFareId(qint64 Value);
    TpdCurrency *CurFare() { return GetLinkedObject(m_curFare.Ptr(), m_curFareId); }
    qint64 CurrencyId() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyId; }
    void SetCurrencyId(qint64 Value);
    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyId); }
    qint64 ScsSpUslugiId() const { return m_uslugi.Get() ? m_uslugi.Get()->GetID() : m_uslugiId; }
    // A service with a currency brings its currency, its price and a count of 1.
    void SetScsSpUslugiId(qint64 Value);
    TpdScsSpUslugi *ScsSpUslugi() { return GetLinkedObject(m_uslugi.Ptr(), m_uslugiId); }
    double PCost() const { return m_pcost; }
    void SetPCost(double Value);
    double PCount() const { return m_pcount; }
    // Never 0: a quantity of 0 becomes 1.
    void SetPCount(double Value);
    double Psum() const { return m_psum; }
    void SetPsum(double Value);
    double PsumReadOnly();
    double PsumCurrOpl() const { return m_psumCurrOpl; }
    void SetPsumCurrOpl(double Value);
    double CrossCourse() const { return m_crossCourse; }
    void SetCrossCourse(double Value);
    TDateTime AddDat() const { return m_addDat; }
    void SetAddDat(TDateTime Value);
    // 0 not paid, 1 paid, 2 paid with an additional number.
    int Payed();
    QString FullInfo() const;

    // The rates on the payment's date.
    void RecalcCourses();
    void RecalcSums();
    void RecalcPsumCurrOpl();
    // An amount in Currency rounded as the payment type pays: to the cash
    // steps for the type "CA", to the decimals for any other.
    double RoundSum(TpdCurrency *Currency, double Value);

private:
    qint64 m_curFareId = 0, m_currencyId = 0, m_uslugiId = 0;
    TLinkCache<TpdCurrency> m_curFare, m_currency;
    TLinkCache<TpdScsSpUslugi> m_uslugi;
    double m_pcost = 0, m_pcount = 0, m_psum = 0, m_psumCurrOpl = 0, m_crossCourse = 0;
    TDateTime m_addDat = 0;
};

class TpdFinPayList : public TPDListT<TpdFinPay>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinPayList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
