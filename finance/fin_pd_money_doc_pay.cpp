/*
 * Answers the payment questions about a salary accrual by passing them to the salary document, and
 * supplies the failure used by the base class for questions a view leaves unanswered. SalaryDoc
 * must be set before nearly any call. The payment article's process and the receiving employee are
 * loaded on first use and then kept in the view.
 */
#include "fin_pd_money_doc_pay.h"
#include "conventions.h"
#include "fin_pd_money_doc2.h"
#include "fin_pd_salary.h"
#include "fin_settings.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// Names the object's actual class and the operation, as in "TpdFinMoneyDocPaySalary.Dat: Abstract
// Error". It must not return: the base getters call it in place of a return statement.
void TpdFinMoneyDocPay::abstractCall(const char *Operation) const
{
    throw EVeltraError(QLatin1String(metaObject()->className()) + QLatin1Char('.') + QLatin1String(Operation) +
                       QStringLiteral(": Abstract Error"));
}

TObjectID TpdFinMoneyDocPay::GetMoneyProcessID()
{
    // IsPayOut throws in the base class, so a view must override either it or this method.
    return IsPayOut() ? GetFinMoneyDocIn(this) : GetFinMoneyDocOut(this);
}

// ---- the view of a salary accrual

TpdFinSalary *TpdFinMoneyDocPaySalary::salary() const
{
    if (!SalaryDoc)
        throw EVeltraError(QStringLiteral("TpdFinMoneyDocPaySalary: SalaryDoc is not set"));
    return SalaryDoc;
}

void TpdFinMoneyDocPaySalary::SetModified(bool Value) { salary()->SetModified(Value); }

// Unlike the other getters this one accepts a missing SalaryDoc and gives 0, so the id can be
// asked for before the view is set up.
TObjectID TpdFinMoneyDocPaySalary::GetID() const { return SalaryDoc ? SalaryDoc->GetID() : 0; }

TObjectID TpdFinMoneyDocPaySalary::GetFinArticleID()
{
    // Loaded once: if the salary document later changes its process, this view keeps answering
    // with the first one's article.
    if (!m_process.Get())
        m_process.Ptr() = TPDObject::CreateById<TpdFinProcessIn>(salary()->Session(), salary()->FlowProcessInID());
    return m_process.Get()->ArticleID();
}

TpdEmployes *TpdFinMoneyDocPaySalary::GetMolSrc() { return salary()->Employes(); }

TpdEmployes *TpdFinMoneyDocPaySalary::GetMolTgt()
{
    if (!m_molTgt.Get()) {
        TPDObject *mol = GetCurrentMol(salary()->Session());
        // With no current responsible person the employee is created for id 0. The id is used
        // because GetCurrentMol returns a plain TPDObject, not an employee.
        m_molTgt.Ptr() = TPDObject::CreateById<TpdEmployes>(salary()->Session(), mol ? mol->GetID() : 0);
    }
    return m_molTgt.Get();
}

TObjectID TpdFinMoneyDocPaySalary::GetMoneyProcessID() { return GetFinMoneyDocSalary(salary()); }
TObjectID TpdFinMoneyDocPaySalary::GetProcessID() { return salary()->FlowProcessInID(); }
TpdOrg *TpdFinMoneyDocPaySalary::GetOrg() { return salary()->Org(); }
TpdOrg *TpdFinMoneyDocPaySalary::GetOrgSobstv() { return salary()->OrgSobstv(); }
TpdCurrency *TpdFinMoneyDocPaySalary::GetCurrency() { return salary()->Currency(); }
TpdMoneyControl *TpdFinMoneyDocPaySalary::GetMoneyControl() { return salary()->MoneyControl(); }
TDateTime TpdFinMoneyDocPaySalary::GetDat() { return salary()->Dat(); }
double TpdFinMoneyDocPaySalary::GetCourse() { return salary()->Course(); }
double TpdFinMoneyDocPaySalary::GetPSumMoneyAll() { return salary()->Psum(); }
double TpdFinMoneyDocPaySalary::GetPsumSNdsCurr() { return salary()->Psum(); }
// Changes the salary document itself, unlike the paid and remaining sums, which live in the view's
// own fields.
void TpdFinMoneyDocPaySalary::SetPsumSNdsCurr(double Value) { salary()->SetPsum(Value); }

QString TpdFinMoneyDocPaySalary::GetPaidInfo(TpdFinMoneyDoc2 *MoneyDoc)
{
    const QString quote = QStringLiteral("\"");
    // The document's own sum and currency code come first, then in brackets PSumCurr, the quoted
    // payment type and the rate.
    return S("Выдано деньгами: ") + FloatToStr(MoneyDoc->Psum()) + QLatin1Char(' ') + MoneyDoc->Currency()->Kod() +
           S(" (") + FloatToStr(MoneyDoc->PSumCurr()) + quote + MoneyDoc->TypeOpl()->Name() + quote + S("/") +
           FloatToStr(MoneyDoc->Course()) + S(")");
}
