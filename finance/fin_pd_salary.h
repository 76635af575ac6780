#pragma once
// Salary accruals: one employee's pay for one period in one own
// organisation. The pay is the larger of a percentage of the money that came
// in under the employee's finance articles (a computed line per allocation
// document) and the minimum salary prorated by the days worked, plus the
// manual lines. The terms come from the employees' salary terms; the days
// the employee does not work count neither for money nor for days.
#include "fin_pd_article.h"
#include "fin_pd_employes_salary.h"
#include "fin_pd_money_control.h"
#include "flow_pd_doc_cur.h"

class IdmFinSalary
{
public:
    virtual ~IdmFinSalary() = default;
    // Another accrual (not ExceptID) of the employee in the organisation for the period starting on Dat.
    virtual bool SalaryExists(TObjectID ExceptID, TDateTime Dat, TObjectID EmployesID, TObjectID OrgID) = 0;
};

class TpdFinSalary;

// A line with a business process is computed from an allocation document;
// one without is a manual line.
class TpdFinSalaryLine : public TpdFlowLineCur
{
    Q_OBJECT
    V_DATE(Dat)
    V_LINK_AS(TpdProcessIn, FlowProcessIn, FlowProcessInId)
    V_LINK_AS(TpdArticle, FinArticle, FinArticleId)
    V_LINK_AS(TpdCurrency, CurrencyLine, CurrencyLineId)
    V_FLOAT(CourseLine)
    Q_PROPERTY(double PsumCurr READ PsumCurr WRITE SetPsumCurr)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(qint64 MoneyDocID READ MoneyDocID WRITE SetMoneyDocID)
    V_STR(Info)
public:
    Q_INVOKABLE explicit TpdFinSalaryLine(TFWObject *AOwner = nullptr) : TpdFlowLineCur(AOwner) {}

    bool IsComputed() const { return FlowProcessInId() != 0; }
    double PsumCurr() const { return m_psumCurr; }
    void SetPsumCurr(double Value) { setSum(m_psumCurr, Value); }
    double Psum() const { return m_psum; }
    void SetPsum(double Value) { setSum(m_psum, Value); }
    qint64 MoneyDocID() const { return m_moneyDocID; }
    // A new allocation document on an idle line brings its rate.
    void SetMoneyDocID(qint64 Value);

    const QMetaObject *GetDocClass() const override;
    QString GetRevision() const override { return TpdFlowLineCur::GetRevision() + QStringLiteral("$Revision:1.0$"); }

private:
    // Six decimals, and the accrual's currency once an idle line changes.
    void setSum(double &Field, double Value);
    double m_psumCurr = 0, m_psum = 0;
    qint64 m_moneyDocID = 0;
};

class TpdFinSalaryLineList : public TPDListT<TpdFinSalaryLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinSalaryLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFinSalary : public TpdFlowDocCur
{
    Q_OBJECT
    V_DATE(DatEnd)
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_LINK_AS(TpdOrg, OrgSobstv, OrgSobstvId)
    Q_PROPERTY(qint64 EmployesId READ EmployesId WRITE SetEmployesId)
    Q_PROPERTY(TpdEmployes *Employes READ Employes)
    Q_PROPERTY(double PsumCalc READ PsumCalc WRITE SetPsumCalc)
    Q_PROPERTY(double PsumMin READ PsumMin WRITE SetPsumMin)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    V_LINK(TpdMoneyControl, MoneyControl)
    V_FLOAT(PSumPercent)
    Q_PROPERTY(double Rest READ Rest)
    V_FLOAT(DayAll)
    V_FLOAT(DayWork)
    V_FLOAT(PSumOklad)
    Q_PROPERTY(QString DocInfo READ DocInfo)
    V_DATE(DatCalc)
    V_FLOAT(PSumFin)
public:
    Q_INVOKABLE explicit TpdFinSalary(TFWObject *AOwner = nullptr) : TpdFlowDocCur(AOwner) {}

    qint64 EmployesId() const { return m_employes.Get() ? m_employes.Get()->GetID() : m_employesId; }
    // A new employee on an idle accrual brings the employee's terms.
    void SetEmployesId(qint64 Value);
    TpdEmployes *Employes() { return GetLinkedObject(m_employes.Ptr(), m_employesId); }
    double PsumCalc() const { return m_psumCalc; }
    void SetPsumCalc(double Value) { SetCurSum(m_psumCalc, Value); }
    double PsumMin() const { return m_psumMin; }
    void SetPsumMin(double Value) { SetCurSum(m_psumMin, Value); }
    double Psum() const { return m_psum; }
    void SetPsum(double Value) { SetCurSum(m_psum, Value); }
    // What is still to be paid out on the debt record.
    double Rest();
    // "№ 3 от 01.03.2024" for a stored accrual; empty for a new one.
    QString DocInfo();
    TpdFinSalaryLine *Line(int Index) { return static_cast<TpdFinSalaryLine *>(Lines()->Items(Index)); }

    // The currency, the minimum salary in the accrual's currency and the
    // percentage of the employee's terms in the organisation.
    void FillFromEmployee();
    // Replaces the computed lines with those of the allocation documents of
    // the period, counts the days and the totals; the manual lines stay.
    // Saves the accrual with its lines.
    void Calculate();
    // Refuses a second accrual for the same period, employee and organisation.
    void CheckUnique();
    // "03.2024", or "2024.03" with YearFirst.
    static QString PeriodText(TDateTime Date, bool YearFirst);
    // "MM.YYYY" as the period: Dat its first day, DatEnd its last; false
    // (nothing changed) for a text that names no month.
    bool SetPeriod(const QString &Period);
    // The debt to the employee on the balance, built or rewritten: a credit
    // record of the final pay for the period in the accrual's currency.
    void BuildMoneyControl();

    // The start of the last month accrued to the employee in the
    // organisation up to Month (script "GetMaxLastDat"); 0 for none.
    static TDateTime LastAccrued(TDMSession *Session, TDateTime Month, TObjectID EmployesID, TObjectID OrgID);
    // The accrual of the month starting on Month for the terms' employee and
    // organisation in process ProcessID: calculated, on the balance and closed
    // once the work date is past its end. False when it exists already.
    static bool AccrueMonth(TDMSession *Session, TpdEmployesSalary *Terms, TDateTime Month, TObjectID ProcessID);
    // Every employee's accruals up to the month of WorkDate, the missing
    // months after the last accrued one included. The number made.
    static int AccrueAll(TDMSession *Session, TDateTime WorkDate, TObjectID ProcessID);

    void InitNew(const QVariant &Param) override;
    const QMetaObject *GetLineClass() const override;
    void CalcSums() override;
    // Refused while a payment was made against the accrual; the debt record
    // is withdrawn with it.
    void Delete() override;
    QString GetRevision() const override { return TpdFlowDocCur::GetRevision() + QStringLiteral("$Revision:1.0$"); }

private:
    // The employee's terms in the organisation; refused when there are none.
    std::unique_ptr<TpdEmployesSalaryList> terms();

    qint64 m_employesId = 0;
    TLinkCache<TpdEmployes> m_employes;
    double m_psumCalc = 0, m_psumMin = 0, m_psum = 0;
};

class TpdFinSalaryList : public TPDListT<TpdFinSalary>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinSalaryList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
