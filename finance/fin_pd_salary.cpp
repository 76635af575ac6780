/*
 * Computes salary accruals and puts them on the balance as debt records. AccrueAll walks the
 * employees' terms and has AccrueMonth make the missing months; that fills a new accrual, lets
 * Calculate build its lines from the allocation documents and hands the final pay to
 * BuildMoneyControl. The order matters: the period and the organisation are set before the
 * employee, whose terms depend on them, and the sums are final before the debt record is built.
 * Calculate and Delete run inside a TMoneyStep that is kept only when they reach their end.
 */
#include "fin_pd_salary.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fin_pd_money_doc2.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"
#include "sprstd_query.h"
#include "sprstd_script_lists.h"
#include <QSqlQuery>
#include <cmath>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// Both ends count, by whole days. Date must come without a time part, or noon of the last day
// would fall outside.
bool inPeriods(TpdEmployesSalaryFrezList *Periods, TDateTime Date)
{
    for (int i = 0; i < Periods->Count(); ++i) {
        TpdEmployesSalaryFrez *p = Periods->Items(i);
        if (std::floor(p->DatBeg()) <= Date && Date <= std::floor(p->DatEnd()))
            return true;
    }
    return false;
}
} // namespace

// ---- lines

void TpdFinSalaryLine::setSum(double &Field, double Value)
{
    if (SetFloatField(Field, Value) && IsIdle())
        Field = GetCurrency()->Round(Field);
}

void TpdFinSalaryLine::SetMoneyDocID(qint64 Value)
{
    if (!SetIDField(m_moneyDocID, Value) || !IsIdle())
        return;
    // Without a document the rate is reset, so that the previous document's rate does not linger.
    if (Value == 0) {
        SetCourseLine(0);
        return;
    }
    TpdFinMoneyDoc2 doc(Session());
    doc.Load(Value);
    SetCourseLine(doc.Course());
}

const QMetaObject *TpdFinSalaryLine::GetDocClass() const { return &TpdFinSalary::staticMetaObject; }

// ---- accruals

void TpdFinSalary::SetEmployesId(qint64 Value)
{
    // FillFromEmployee throws when the organisation has no terms for the employee, so OrgId, and
    // Dat for the rate, have to be set first.
    if (SetLinkedID(m_employesId, m_employes.Ptr(), Value) && IsIdle())
        FillFromEmployee();
}

// A payout of the accrual is a record of its own continuing the accrual's;
// a continuing record counts its parent's payments too, so only what it paid
// beyond them is the payout's.
double TpdFinSalary::Rest()
{
    if (MoneyControlID() == 0)
        return 0;
    TpdMoneyControl *record = MoneyControl();
    const double paid = record->PsumOpl();
    double rest = record->PsumOst();
    std::unique_ptr<TpdMoneyControlList> payouts(TpdMoneyControlList::CreateByParent(Session(), record->GetID()));
    for (int i = 0; i < payouts->Count(); ++i)
        rest += payouts->Items(i)->PsumOpl() - paid;
    return record->Currency()->Round(rest);
}

QString TpdFinSalary::DocInfo()
{
    if (!HasID())
        return QString();
    return S("№ ") + FloatToStr(Num()) + S(" от ") + dt::dateToStr(Dat());
}

std::unique_ptr<TpdEmployesSalaryList> TpdFinSalary::terms()
{
    // An employee may have several terms in one organisation, for different finance articles.
    // Callers can take Items(0) unchecked, since an empty list throws.
    std::unique_ptr<TpdEmployesSalaryList> l(TPDListCreate<TpdEmployesSalaryList>::ByFilterValues(
        Session(), S("OrgId;EmployesId"), QVariantList{qint64(OrgId()), qint64(EmployesId())}));
    if (l->Count() == 0)
        throw EVeltraError(S("Не найдена запись в справочнике \"Сотрудники для зарплаты\""));
    return l;
}

void TpdFinSalary::FillFromEmployee()
{
    std::unique_ptr<TpdEmployesSalaryList> l = terms();
    TpdEmployesSalary *t = l->Items(0);
    // The currency goes first, because the minimum salary is converted into it. The first terms
    // supply the accrual's percentage, while Calculate takes a line's percentage from the terms of
    // its article.
    SetCurrencyId(t->CurrencyId());
    SetPSumOklad(t->MinSalary() * t->Currency()->CrossCourse(Currency(), 2, Dat()));
    SetPSumPercent(t->Percent());
}

void TpdFinSalary::Calculate()
{
    TMoneyStep step(Session());
    TpdFlowLineDatNumList *lines = Lines();
    // Backwards, as a removal shifts the lines behind it. A stored line is deleted as a record
    // before its object is taken out and freed.
    for (int i = lines->Count() - 1; i >= 0; --i) {
        auto *l = static_cast<TpdFinSalaryLine *>(lines->Items(i));
        if (!l->IsComputed())
            continue;
        if (l->HasID())
            l->Delete();
        delete lines->RemoveChild(l);
    }
    const TDateTime work = GetDateWork();
    SetDatCalc(work);
    FillFromEmployee();
    std::unique_ptr<TpdEmployesSalaryFrezList> off(
        TpdEmployesSalaryFrezList::CreateForPeriod(Session(), EmployesId(), Dat(), DatEnd()));
    std::unique_ptr<TpdEmployesSalaryList> all = terms();
    QList<TObjectID> articles;
    for (int i = 0; i < all->Count(); ++i)
        articles << all->Items(i)->FinArticleId();

    TpdEmployes *e = Employes();
    std::unique_ptr<TpdFinMoneyDoc2List> docs(
        TpdFinMoneyDoc2List::CreateForSalary(Session(), Dat(), DatEnd(), articles, OrgId(), EmployesId()));
    // The lines are saved one by one below, so a new accrual is stored before the first of them.
    if (!HasID())
        Save();
    for (int i = 0; i < docs->Count(); ++i) {
        TpdFinMoneyDoc2 *m = docs->Items(i);
        const TDateTime wire = std::floor(m->DatWire());
        // Money wired before DatIn, after DatOut or within an off period brings no line. The
        // boundary days themselves still count, and a date of 0 sets no limit.
        if ((e->DatIn() != 0 && wire < std::floor(e->DatIn())) || (e->DatOut() != 0 && wire > std::floor(e->DatOut())) ||
            inPeriods(off.get(), wire))
            continue;
        auto *l = static_cast<TpdFinSalaryLine *>(lines->New());
        l->SetDat(wire);
        l->SetCurrencyLineId(m->CurrencyId());
        l->SetFinArticleId(m->FinArticleID());
        // A process ID marks the line as computed: CalcSums adds it to PsumCalc, and the next
        // Calculate removes it.
        l->SetFlowProcessInId(m->FlowProcessInID());
        // Also brings CourseLine, which the cross rate below needs.
        l->SetMoneyDocID(m->GetID());
        // The first terms with the document's article decide. With a cross rate of 2 and 5
        // percent, a document of 500 gives PsumCurr 1000 and Psum 50.
        for (int k = 0; k < all->Count(); ++k) {
            TpdEmployesSalary *t = all->Items(k);
            if (t->FinArticleId() != m->FinArticleID())
                continue;
            // The document's money in the accrual's currency, through both rates.
            const double cross = m->CurrencyId() == CurrencyId() ? 1 : CalcCrossCourse(Session(), l->CourseLine(), Course());
            l->SetPsumCurr(m->PsumDoc() * cross);
            l->SetPsum(t->Percent() * l->PsumCurr() / 100);
            break;
        }
        l->Save();
    }

    // Both ends count: 1 to 31 March is 30 + 1 = 31 days.
    SetDayAll(std::floor(DatEnd()) - std::floor(Dat()) + 1);
    int worked = 0;
    // Days after the work date are not worked yet: on 10 March, with two days off before it, the
    // count is 8.
    for (int d = 0; d < int(DayAll()); ++d) {
        const TDateTime day = std::floor(Dat()) + d;
        if (day <= work && !inPeriods(off.get(), day))
            ++worked;
    }
    SetDayWork(worked);
    CalcSums();
    Save();
    step.Keep();
}

void TpdFinSalary::CalcSums()
{
    TpdFlowDocCur::CalcSums();
    SetPsumCalc(0);
    double manual = 0;
    for (int i = 0; i < Lines()->Count(); ++i) {
        TpdFinSalaryLine *l = Line(i);
        if (l->IsComputed())
            SetPsumCalc(PsumCalc() + l->Psum());
        else
            manual += l->Psum();
    }
    // With 3100 for 31 days and 20 worked the minimum is 2000; it beats a computed 1500, and
    // manual lines of 300 make PSumFin 2300. While DayAll is still 0 the minimum is 0, which
    // avoids a division by zero.
    SetPsumMin(DayAll() != 0 ? PSumOklad() * DayWork() / DayAll() : 0);
    SetPsum(std::max(PsumCalc(), PsumMin()));
    SetPSumFin(Psum() + manual);
}

void TpdFinSalary::CheckUnique()
{
    // The accrual's own ID is excepted, so that a stored one does not find itself.
    if (MapperAs<IdmFinSalary>(this, "IdmFinSalary")->SalaryExists(GetID(), Dat(), EmployesId(), OrgId()))
        throw EVeltraError(S("Документ на данный период и сотрудника уже заведен."));
}

QString TpdFinSalary::PeriodText(TDateTime Date, bool YearFirst)
{
    const QDate d = dt::toDate(Date);
    const QString month = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
    const QString year = QString::number(d.year());
    return YearFirst ? year + QLatin1Char('.') + month : month + QLatin1Char('.') + year;
}

bool TpdFinSalary::SetPeriod(const QString &Period)
{
    // Only the month-first text fits: "03.2024" is read as 01.03.2024 and gives 1 to 31 March,
    // while "2024.03" is refused.
    const QDate first = QDate::fromString(S("01.") + Period.trimmed(), S("dd.MM.yyyy"));
    if (!first.isValid())
        return false;
    SetDat(dt::fromDate(first));
    SetDatEnd(dt::fromDate(first.addDays(first.daysInMonth() - 1)));
    return true;
}

void TpdFinSalary::BuildMoneyControl()
{
    TMoneyControlTerms t;
    t.TypeDK = tdkCredit;
    t.CheckTask = true;
    // The ID of an existing record has it rewritten. The ID that comes back is only set in the
    // object, so the caller must save.
    t.MoneyControlID = MoneyControlID();
    t.OrgSobstvID = OrgId();
    t.NumDoc = FloatToStr(Num());
    t.Info = PeriodText(Dat(), true);
    t.DatInvoice = DatEnd();
    t.PsumAccount = PSumFin();
    t.CurrencyID = CurrencyId();
    SetMoneyControlID(CreateMoneyControlByDoc(nullptr, this, t));
}

TDateTime TpdFinSalary::LastAccrued(TDMSession *Session, TDateTime Month, TObjectID EmployesID, TObjectID OrgID)
{
    // No row and a null in the first column both give 0.
    QSqlQuery *q = OpenBoundScript(Session, &TpdFinSalary::staticMetaObject, S("GetMaxLastDat"),
                                   {S("Dat"), S("EmpID"), S("OrgID")},
                                   {QVariant(double(Month)), QVariant(qint64(EmployesID)), QVariant(qint64(OrgID))});
    // The mapper leaves its query on the first row.
    if (!q || !q->isValid() || q->value(0).isNull())
        return 0;
    return std::floor(dt::fromDateTime(q->value(0).toDateTime()));
}

bool TpdFinSalary::AccrueMonth(TDMSession *Session, TpdEmployesSalary *Terms, TDateTime Month, TObjectID ProcessID)
{
    TpdFinSalary s(Session);
    // Repeated runs and several terms of one employee in an organisation still give one accrual:
    // the second attempt finds the first and returns false.
    if (MapperAs<IdmFinSalary>(&s, "IdmFinSalary")->SalaryExists(0, Month, Terms->EmployesId(), Terms->OrgId()))
        return false;
    s.InitNew(QVariant());
    s.SetFlowProcessInID(ProcessID);
    s.SetProcessStatusID(TpdFlowDoc::psInWork);
    s.SetPeriod(PeriodText(Month, false));
    // Replaces the organisation InitNew may have set, and comes before SetEmployesId, which
    // searches the terms by it.
    s.SetOrgId(Terms->OrgId());
    if (TPDObject *own = GetCurrentOrg(Session))
        s.SetOrgSobstvId(own->GetID());
    s.SetEmployesId(Terms->EmployesId());
    s.CalcSums();
    s.Save();
    s.Calculate();
    s.Save();
    s.BuildMoneyControl();
    s.Save();
    if (GetDateWork() > s.DatEnd())
        s.Close();
    s.Save();
    return true;
}

int TpdFinSalary::AccrueAll(TDMSession *Session, TDateTime WorkDate, TObjectID ProcessID)
{
    int y = 0, m = 0, d = 0;
    dt::decodeDate(WorkDate, y, m, d);
    const TDateTime month = dt::encodeDate(y, m, 1);
    std::unique_ptr<TpdEmployesSalaryList> all(TPDListCreate<TpdEmployesSalaryList>::All(Session));
    int made = 0;
    for (int i = 0; i < all->Count(); ++i) {
        TpdEmployesSalary *t = all->Items(i);
        // For a work date of 15 May and a last accrual of 1 February, March and April are made
        // here and May below, three in all. With nothing accrued before, only the current month is
        // made.
        for (TDateTime last = LastAccrued(Session, month, t->EmployesId(), t->OrgId());
             last != 0 && dt::incMonth(last, 1) < month; last = dt::incMonth(last, 1))
            made += AccrueMonth(Session, t, dt::incMonth(last, 1), ProcessID) ? 1 : 0;
        made += AccrueMonth(Session, t, month, ProcessID) ? 1 : 0;
    }
    return made;
}

void TpdFinSalary::InitNew(const QVariant &Param)
{
    TpdFlowDocCur::InitNew(Param);
    if (TPDObject *org = GetCurrentOrg(Session()))
        SetOrgId(org->GetID());
    SetCurrencyId(GetCurrencyID());
}

const QMetaObject *TpdFinSalary::GetLineClass() const { return &TpdFinSalaryLine::staticMetaObject; }

void TpdFinSalary::Delete()
{
    TMoneyStep step(Session());
    if (HasID()) {
        QSqlQuery *paid = OpenBoundScript(Session(), &TpdFinMoneyDoc2::staticMetaObject, S("CreatePayDocsForSalary"),
                                          {S("DatBeg"), S("DatEnd"), S("MolID"), S("OrgID"), S("DocID")},
                                          {double(Dat()), double(DatEnd()), qint64(EmployesId()), qint64(OrgId()),
                                           qint64(GetID())});
        // Read before finish(), which drops the row; the query is then closed on the refusing path
        // too.
        const bool found = paid->isValid();
        paid->finish();
        const QString refused = S("Документ не может быть удален. По нему проведены оплаты.");
        if (found)
            throw EVeltraError(refused);
        const TObjectID recordID = MoneyControlID();
        if (recordID != 0) {
            std::unique_ptr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(Session(), recordID));
            try {
                // The accrual is saved without its link first, so that it does not point at a
                // record already deleted.
                SetMoneyControlID(0);
                Save();
                // Through the debt road: the record's amount leaves its contract too.
                if (!record->DeleteByDoc(nullptr))
                    throw EVeltraError(refused);
            } catch (...) {
                // Puts the link back in memory only; the rethrown exception leaves the step
                // without Keep().
                TPDLoadingGuard quiet(this);
                SetMoneyControlID(recordID);
                throw;
            }
        }
    }
    TpdFlowDocCur::Delete();
    step.Keep();
}
