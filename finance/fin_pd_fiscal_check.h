#pragma once
// Fiscal checks: the record of one payment taken at a cash desk and printed
// by a fiscal register, its lines (the items it pays, in the document and in
// the pay currency), and the cash report of one register shift that lists
// its checks.
#include "flow_pd_doc_cur.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_pdr.h"
#include "sprstd_pd_people.h"

class TpdFinCheck;
class TpdFinCheckList;

// The cash report of one shift of one fiscal register; its lines are its checks.
class TpdFinCheckReport : public TpdFlowDocDatNum
{
    Q_OBJECT
    V_LINK_AS(TpdPdr, Pdr, PdrId)
    V_LINK_AS(TpdEmployes, Mol, MolId)
    V_STR(FrNum)
    V_DATETIME(FrDat)
    V_DATETIME(FrOpenDat)
public:
    Q_INVOKABLE explicit TpdFinCheckReport(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}

    // The report's checks.
    TpdFinCheck *Check(int Index);
    const QMetaObject *GetLineClass() const override;
    // A copy is a new shift: not opened, not closed, no register.
    void AssignAsNew(TPDObject *Source) override;
    // Every check through its own deletion, then the report; all or nothing:
    // a check the user keeps keeps the whole report.
    void Delete() override;
    QString GetRevision() const override { return TpdFlowDocDatNum::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TpdFinCheckReportList : public TPDListT<TpdFinCheckReport>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinCheckReportList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The cash reports of a date, register and business process.
    static TpdFinCheckReportList *CreateByDatFrNumProc(TFWObject *AOwner, TDateTime Dat, const QString &FrNum,
                                                       TObjectID ProcID);
    // The cash reports of a register and business process.
    static TpdFinCheckReportList *CreateByFrNumProc(TFWObject *AOwner, const QString &FrNum, TObjectID ProcID);
};

class TpdFinCheckLine : public TpdFlowLineCur
{
    Q_OBJECT
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double PsumPay READ PsumPay WRITE SetPsumPay)
    V_DATETIME(Dat)
    V_STR(Name)
    V_STR(Num)
    V_STR(Info1)
    V_STR(Info2)
    V_ID(SaleID)
    V_STR(SaleTable)
    Q_PROPERTY(double PSumCom READ PSumCom WRITE SetPSumCom)
    Q_PROPERTY(double PSumComPay READ PSumComPay WRITE SetPSumComPay)
    Q_PROPERTY(TpdFinCheck *Doc READ Check)
public:
    Q_INVOKABLE explicit TpdFinCheckLine(TFWObject *AOwner = nullptr) : TpdFlowLineCur(AOwner) {}

    // The name of the line that carries a card check's bank commission.
    static QString CommissionLineName() { return QStringLiteral("Комиссия банка"); }

    double Psum() const { return m_psum; }
    // While idle, a new amount gives the pay amount.
    void SetPsum(double Value);
    double PsumPay() const { return m_psumPay; }
    // Rounded by the check's payment kind while idle.
    void SetPsumPay(double Value);
    double PSumCom() const { return m_psumCom; }
    void SetPSumCom(double Value);
    double PSumComPay() const { return m_psumComPay; }
    void SetPSumComPay(double Value);

    TpdFinCheck *Check();
    const QMetaObject *GetDocClass() const override;
    QString GetRevision() const override { return TpdFlowLineCur::GetRevision() + QStringLiteral("$Revision:1.1$"); }

private:
    double payAmount(double Value);
    double m_psum = 0, m_psumPay = 0, m_psumCom = 0, m_psumComPay = 0;
};

class TpdFinCheckLineList : public TPDListT<TpdFinCheckLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinCheckLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFinCheck : public TpdFlowDocCur
{
    Q_OBJECT
    V_LINK_AS(TpdFormBaseNsi, FinCheckType, FinCheckTypeId)
    V_LINK_AS(TpdFinCheckReport, FinCheckReport, FinCheckReportId)
    Q_PROPERTY(TPickObject *TypeOpl READ TypeOpl)
    Q_PROPERTY(int TypeOplIndex READ TypeOplIndex WRITE SetTypeOplIndex)
    V_STR(CheckXmlName)
    V_FLOAT(Accepted)
    Q_PROPERTY(qint64 CurrencyPayId READ CurrencyPayId WRITE SetCurrencyPayId)
    Q_PROPERTY(TpdCurrency *CurrencyPay READ CurrencyPay)
    V_FLOAT(CoursePay)
    V_FLOAT(CrossCourse)
    Q_PROPERTY(double CommissionCourse READ CommissionCourse WRITE SetCommissionCourse)
    V_FLOAT(PSumLine)
    V_STR(InfoLine)
    V_LINK_AS(TpdOrg, Org, OrgId)
    Q_PROPERTY(qint64 PeopleClientId READ PeopleClientId WRITE SetPeopleClientId)
    Q_PROPERTY(TpdPeople *PeopleClient READ PeopleClient)
    V_STR(PeopleClientName)
    V_LINK_AS(TpdEmployes, Employee, EmployeeId)
public:
    Q_INVOKABLE explicit TpdFinCheck(TFWObject *AOwner = nullptr) : TpdFlowDocCur(AOwner) {}

    enum { opCash = 0, opCard = 1 };
    static const QStringList &TypeOplNames(); // "CA", "CC"

    TPickObject *TypeOpl();
    int TypeOplIndex() const { return m_typeOpl; }
    void SetTypeOplIndex(int Value);
    bool IsCard() const { return m_typeOpl == opCard; }

    qint64 CurrencyPayId() const { return m_currencyPay.Get() ? m_currencyPay.Get()->GetID() : m_currencyPayId; }
    void SetCurrencyPayId(qint64 Value);
    TpdCurrency *CurrencyPay() { return GetLinkedObject(m_currencyPay.Ptr(), m_currencyPayId); }
    double CommissionCourse() const { return m_commissionCourse; }
    void SetCommissionCourse(double Value);
    qint64 PeopleClientId() const { return m_people.Get() ? m_people.Get()->GetID() : m_peopleId; }
    void SetPeopleClientId(qint64 Value);
    TpdPeople *PeopleClient() { return GetLinkedObject(m_people.Ptr(), m_peopleId); }

    TpdFinCheckLine *Line(int Index) { return static_cast<TpdFinCheckLine *>(Lines()->Items(Index)); }
    TpdFinCheckLine *NewLine() { return static_cast<TpdFinCheckLine *>(Lines()->New()); }
    double GetLinesPsum();
    double GetLinesPsumPay();
    // A fiscal register has printed the check.
    bool IsPrinted();
    // The percentage of the payment kind and currencies, from the settings.
    void ChooseCommission();
    // Every line's pay amounts again.
    void RecalcLines();
    // The bank commission line of a stored card check, made or updated and saved.
    void UpdateCommissionLine();
    // The pay currency's rate in national currency on the check date; 1 without one.
    double CalcCoursePay();
    // The rate from the document currency into the pay currency, 5 decimals.
    double CalcPayCrossCourse();
    bool IsNationalDoc();
    // An amount in the pay currency rounded for the payment kind.
    double RoundPaySum(double Value);

    void SetDat(TDateTime Value) override;
    void SetCurrencyId(qint64 Value) override;
    // A check put into a deleted state gives its service payments free.
    void SetConditionID(qint64 Value) override;
    // Asks first when the check has lines; gives its sales and payments free.
    void Delete() override { TryDelete(); }
    // The same; false when the user keeps the check.
    bool TryDelete();
    // A new check of the work date, nothing accepted yet, with copies of the lines.
    void AssignAsNew(TPDObject *Source) override;
    const QMetaObject *GetLineClass() const override;
    QString GetRevision() const override { return TpdFlowDocCur::GetRevision() + QStringLiteral("$Revision:1.2$"); }

private:
    void runLineScript(const QString &Script, TObjectID LineID);
    TPickObject *m_typeOplPick = nullptr;
    int m_typeOpl = 0;
    qint64 m_currencyPayId = 0, m_peopleId = 0;
    TLinkCache<TpdCurrency> m_currencyPay;
    TLinkCache<TpdPeople> m_people;
    double m_commissionCourse = 0;
};

class TpdFinCheckList : public TPDListT<TpdFinCheck>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinCheckList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The checks of a cash report without a printed receipt.
    static TpdFinCheckList *CreateNotPrinted(TFWObject *AOwner, TObjectID ReportID);
};

// The cash of a cash report in one currency.
struct TFinCheckMoneyRest
{
    TObjectID CurrencyID = 0;
    double Psum = 0;
};
QList<TFinCheckMoneyRest> FinCheckMoneyRest(TDMSession *Session, TObjectID ReportID);
