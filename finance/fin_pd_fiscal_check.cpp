/*
 * Keeps fiscal checks, their lines and the shift reports that list them, and works out what is due
 * in the pay currency. A check holds the rates, the commission percentage and the payment kind;
 * each line reads them back from its check to turn a document amount into a rounded pay amount.
 * The currency, commission and amount setters recalculate only while the object is idle, so values
 * being loaded are taken as they are. Deletion runs from the top down: a report deletes its checks
 * one by one, and a check runs the scripts for its linked sales and payments before its own row
 * goes.
 */
#include "fin_pd_fiscal_check.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fin_pd_fiscal_ops.h"
#include "fw_functions.h"
#include "refbooks_constants.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QSqlQuery>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// A percentage of the settings: 0 when it is empty or no number.
double constPercent(const char *Code)
{
    // The setting is text, so it is trimmed and parsed here; a missing percentage then means no
    // commission instead of an error.
    double v = 0;
    return TryStrToFloat(GetConstValue(S(Code)).trimmed(), v) ? v : 0;
}

// The items of a document's line list whatever the list's item class.
TPDObject *lineAt(TpdFlowDocDatNum *Doc, int Index) { return static_cast<TPDList *>(Doc->Lines())->TPDList::Items(Index); }
} // namespace

// ---- TpdFinCheckReport

TpdFinCheck *TpdFinCheckReport::Check(int Index) { return qobject_cast<TpdFinCheck *>(lineAt(this, Index)); }

// The report's lines are whole checks, not ordinary document lines, which is why Check() goes
// through lineAt() and casts the result.
const QMetaObject *TpdFinCheckReport::GetLineClass() const { return &TpdFinCheck::staticMetaObject; }

void TpdFinCheckReport::AssignAsNew(TPDObject *Source)
{
    TpdFlowDocDatNum::AssignAsNew(Source);
    SetFrDat(0);
    SetFrOpenDat(0);
    SetFrNum(QString());
}

void TpdFinCheckReport::Delete()
{
    // A report that was never stored has no checks to release through their own deletion, so the
    // base deletion is enough.
    if (!HasID()) {
        TpdFlowDoc::Delete();
        return;
    }
    // The step spans all the checks and the report. Leaving through raiseAbort() skips Keep(), so
    // checks deleted earlier in the loop are not lost when the user keeps a later one.
    TMoneyStep step(Session());
    for (int i = 0; i < Lines()->Count(); ++i) {
        // Kept by the user: the report stays with all its checks.
        if (!Check(i)->TryDelete())
            raiseAbort();
    }
    // The checks have been through their own deletion by now, so the list is released before the
    // report itself is deleted.
    FreeLines();
    TpdFlowDoc::Delete();
    step.Keep();
}

TpdFinCheckReportList *TpdFinCheckReportList::CreateByDatFrNumProc(TFWObject *AOwner, TDateTime Dat,
                                                                   const QString &FrNum, TObjectID ProcID)
{
    // Names and values pair up by position, so a parameter added to one list needs its value at
    // the same place in the other.
    return static_cast<TpdFinCheckReportList *>(CreateListByBoundScript(
        &staticMetaObject, AOwner, &TpdFinCheckReport::staticMetaObject, S("CreateByDatFrNumProc"),
        {S("Dat"), S("FrNum"), S("ProcID")}, {QVariant(double(Dat)), QVariant(FrNum), QVariant(qint64(ProcID))}));
}

TpdFinCheckReportList *TpdFinCheckReportList::CreateByFrNumProc(TFWObject *AOwner, const QString &FrNum,
                                                                TObjectID ProcID)
{
    return static_cast<TpdFinCheckReportList *>(CreateListByBoundScript(
        &staticMetaObject, AOwner, &TpdFinCheckReport::staticMetaObject, S("CreateByFrNumProc"),
        {S("FrNum"), S("ProcID")}, {QVariant(FrNum), QVariant(qint64(ProcID))}));
}

// ---- TpdFinCheckLine

const QMetaObject *TpdFinCheckLine::GetDocClass() const { return &TpdFinCheck::staticMetaObject; }

TpdFinCheck *TpdFinCheckLine::Check() { return static_cast<TpdFinCheck *>(Doc()); }

// Converts a document amount into the pay currency. The commission is added only when the two
// currencies differ. A foreign document multiplies by the cross rate: 10 at 90 with 2 percent
// gives 1.02 * 90 * 10 = 918. A national one divides, because its cross rate is the pay currency's
// own rate: 900 at 90 without commission gives 10. A cross rate of 0 gives 0 either way, without a
// division.
double TpdFinCheckLine::payAmount(double Value)
{
    TpdFinCheck *c = Check();
    const double factor = c->CurrencyPayId() != c->CurrencyId() ? 1 + c->CommissionCourse() / 100 : 1;
    const double cross = c->CrossCourse();
    double v = 0;
    if (!c->IsNationalDoc())
        v = factor * cross * Value;
    else if (cross != 0)
        v = factor * Value / cross;
    return c->RoundPaySum(v);
}

void TpdFinCheckLine::SetPsum(double Value)
{
    // The pay amount is written straight to its field because payAmount() has already rounded it.
    // Outside the idle state it is left alone, so loading Psum cannot overwrite a stored PsumPay.
    if (SetFloatField(m_psum, Value) && IsIdle())
        SetFloatField(m_psumPay, payAmount(m_psum));
}

void TpdFinCheckLine::SetPsumPay(double Value)
{
    SetFloatField(m_psumPay, IsIdle() ? Check()->RoundPaySum(Value) : Value);
}

void TpdFinCheckLine::SetPSumCom(double Value)
{
    if (SetFloatField(m_psumCom, Value) && IsIdle())
        SetFloatField(m_psumComPay, payAmount(m_psumCom));
}

void TpdFinCheckLine::SetPSumComPay(double Value)
{
    SetFloatField(m_psumComPay, IsIdle() ? Check()->RoundPaySum(Value) : Value);
}

// ---- TpdFinCheck

const QStringList &TpdFinCheck::TypeOplNames()
{
    static const QStringList names = {S("CA"), S("CC")};
    return names;
}

const QMetaObject *TpdFinCheck::GetLineClass() const { return &TpdFinCheckLine::staticMetaObject; }

// Made on first use and owned by the check. The stored index is set before the handler is
// attached, so creating the pick object does not recalculate the lines. A later choice by name
// does, since cash and card round differently.
TPickObject *TpdFinCheck::TypeOpl()
{
    if (!m_typeOplPick) {
        m_typeOplPick = TPickObject::CreateByNames(this, TypeOplNames());
        m_typeOplPick->SetValueIndex(m_typeOpl);
        m_typeOplPick->OnSetName = [this](int, int NewIndex) {
            SetTypeOplIndex(NewIndex);
            if (IsIdle())
                RecalcLines();
        };
    }
    return m_typeOplPick;
}

void TpdFinCheck::SetTypeOplIndex(int Value)
{
    // The field is the value that IsCard() reads; the pick object only mirrors it and may not
    // exist yet. The lines are not recalculated here, only in the pick object's handler.
    SetIntField(m_typeOpl, Value);
    if (m_typeOplPick)
        m_typeOplPick->SetValueIndex(Value);
}

void TpdFinCheck::SetCurrencyPayId(qint64 Value)
{
    if (!SetLinkedID(m_currencyPayId, m_currencyPay.Ptr(), Value) || !IsIdle())
        return;
    // The order matters: the cross rate is computed from CoursePay, and a changed commission
    // percentage recalculates the lines with the cross rate.
    SetCoursePay(CalcCoursePay());
    SetCrossCourse(CalcPayCrossCourse());
    ChooseCommission();
}

void TpdFinCheck::SetCommissionCourse(double Value)
{
    if (!SetFloatField(m_commissionCourse, Value) || !IsIdle())
        return;
    // The lines come first, because the commission line is a percentage of their pay amounts.
    RecalcLines();
    UpdateCommissionLine();
}

void TpdFinCheck::SetPeopleClientId(qint64 Value)
{
    if (SetLinkedID(m_peopleId, m_people.Ptr(), Value) && IsIdle())
        SetOrgId(PeopleClient()->OrgID());
}

void TpdFinCheck::SetDat(TDateTime Value)
{
    // The rates are taken below, as they come.
    if (!SetDatOwnRates(Value))
        return;
    SetModified(true);
    // Both rates must be in place before the cross rate, which is derived from them;
    // CalcCoursePay() already reads the new date.
    SetCourse(GetWorkCourse());
    SetCoursePay(CalcCoursePay());
    SetCrossCourse(CalcPayCrossCourse());
}

void TpdFinCheck::SetCurrencyId(qint64 Value)
{
    if (!IsIdle()) {
        TpdFlowDocCur::SetCurrencyId(Value);
        return;
    }
    const qint64 was = CurrencyId();
    {
        // The base setter runs as if loading, so it stores the currency without idle reactions;
        // the rates then follow below in a fixed order.
        TPDLoadingGuard quiet(this);
        TpdFlowDocCur::SetCurrencyId(Value);
    }
    if (CurrencyId() == was)
        return;
    SetModified(true);
    const double course = GetWorkCourse();
    SetCourse(course == 0 ? 1 : course);
    // Needed although SetCurrencyPayId() also does it: that setter stops early when the pay
    // currency stays the same, while a new document currency still changes the cross rate.
    SetCrossCourse(CalcPayCrossCourse());
    SetCurrencyPayId(GetConstBool(S("FIN_CHECK_PAY_NDE")) ? GetCurrencyID() : CurrencyId());
    ChooseCommission();
}

bool TpdFinCheck::IsNationalDoc() { return CurrencyId() == GetWorkCurrency()->GetID(); }

double TpdFinCheck::CalcCoursePay()
{
    const double k = CurrencyPay()->CrossCourse(GetWorkCurrency(), 0, Dat());
    return k == 0 ? 1 : k;
}

// For a foreign document at 90 paid in a currency at 60 the result is 90 / 60 = 1.5. For a
// national document it is the pay currency's rate itself, which payAmount() divides by. A pay rate
// of 0 leaves 1 for a foreign document.
double TpdFinCheck::CalcPayCrossCourse()
{
    // A document in national currency is told by its currency, not by a rate
    // of 1 that a foreign currency may have as well.
    double v = 1;
    if (IsNationalDoc())
        v = CoursePay();
    else if (CoursePay() != 0)
        v = Course() / CoursePay();
    return fwRoundTo(5, v);
}

double TpdFinCheck::RoundPaySum(double Value)
{
    return IsCard() ? CurrencyPay()->Round(Value) : CurrencyPay()->RoundDigit(0, Value);
}

// Card checks take one of two percentages, depending on whether the pay currency is national. Cash
// takes one only for a foreign document paid in national currency; in other cash cases the
// percentage stays as it was.
void TpdFinCheck::ChooseCommission()
{
    if (!IsIdle())
        return;
    const bool payNational = CurrencyPayId() == GetWorkCurrency()->GetID();
    if (IsCard())
        SetCommissionCourse(constPercent(payNational ? "FIN_CHECK_PROC_NDE" : "FIN_CHECK_PROC"));
    else if (payNational && !IsNationalDoc())
        SetCommissionCourse(constPercent("FIN_CHECK_COMISSION_COURSE"));
}

void TpdFinCheck::RecalcLines()
{
    TpdFlowLineDatNumList *lines = Lines();
    for (int i = 0; i < lines->Count(); ++i) {
        TpdFinCheckLine *l = Line(i);
        const double psum = l->Psum(), com = l->PSumCom();
        // The amount setters react only to a change, so each amount goes to 0 and back to force a
        // new pay amount. A line whose amount is 0 sees no change and keeps its pay amount, as a
        // commission line with only PsumPay set does.
        l->SetPsum(0);
        l->SetPsum(psum);
        l->SetPSumCom(0);
        l->SetPSumCom(com);
    }
}

void TpdFinCheck::UpdateCommissionLine()
{
    if (!IsCard() || !HasID())
        return;
    TpdFinCheckLine *commission = nullptr;
    double others = 0;
    for (int i = 0; i < Lines()->Count(); ++i) {
        TpdFinCheckLine *l = Line(i);
        // The commission line is known by its name alone, and the first match is taken. It is left
        // out of the sum, so repeated updates do not charge commission on commission.
        if (!commission && l->Name() == TpdFinCheckLine::CommissionLineName())
            commission = l;
        else
            others += l->PsumPay();
    }
    if (!commission) {
        commission = NewLine();
        commission->SetDocId(GetID());
        commission->SetDat(Dat());
        commission->SetName(TpdFinCheckLine::CommissionLineName());
    }
    // With other lines paying 1000 and a percentage of 2, the line gets 20, rounded by the check's
    // payment kind.
    commission->SetPsumPay(others * CommissionCourse() / 100);
    commission->Save();
}

double TpdFinCheck::GetLinesPsum()
{
    double s = 0;
    for (int i = 0; i < Lines()->Count(); ++i)
        s += Line(i)->Psum();
    return s;
}

double TpdFinCheck::GetLinesPsumPay()
{
    double s = 0;
    for (int i = 0; i < Lines()->Count(); ++i)
        s += Line(i)->PsumPay();
    return s;
}

bool TpdFinCheck::IsPrinted()
{
    std::unique_ptr<TPDList> ops(CreateListByBoundScript(&TpdFiscalOperationsList::staticMetaObject, this,
                                                         &TpdFiscalOperations::staticMetaObject, S("FinCheckIsPrinted"),
                                                         {S("CheckID")}, {QVariant(qint64(GetID()))}));
    return ops->Count() > 0;
}

void TpdFinCheck::runLineScript(const QString &Script, TObjectID LineID)
{
    OpenBoundScript(Session(), &staticMetaObject, Script, {S("FinCheckLineID")}, {QVariant(qint64(LineID))});
}

void TpdFinCheck::SetConditionID(qint64 Value)
{
    const qint64 was = ConditionID();
    TpdFlowDocCur::SetConditionID(Value);
    // A cleared condition returns here, before Condition() is used below.
    if (ConditionID() == was || !IsIdle() || Value == 0)
        return;
    if (Condition()->TypeCondition()->ValueIndex() != TpdCondition::tcDeleted)
        return;
    for (int i = 0; i < Lines()->Count(); ++i) {
        TpdFinCheckLine *l = Line(i);
        if (l->SaleID() != 0 && l->SaleTable() == QLatin1String("FIN_PAY"))
            runLineScript(S("DeleteFinCheckFromTourPay"), l->GetID());
    }
}

bool TpdFinCheck::TryDelete()
{
    if (HasID() && Lines()->Count() > 0 && !AskYesNo(S("В документе существуют линии. Удалить?"), false))
        return false;
    // When a report is being deleted, this step runs inside the report's own step.
    TMoneyStep step(Session());
    if (HasID())
        for (int i = 0; i < Lines()->Count(); ++i) {
            TpdFinCheckLine *l = Line(i);
            if (l->SaleID() == 0 || !l->HasID())
                continue;
            // The scripts receive only the line's ID, so they run before the check is deleted.
            // SaleTable decides which one applies; lines without a sale or not yet stored are
            // skipped above.
            if (l->SaleTable() == QLatin1String("SCS_SALE"))
                runLineScript(S("DeleteScsCheckUpdateTicket"), l->GetID());
            else if (l->SaleTable() == QLatin1String("FIN_PAY"))
                runLineScript(S("DeleteFinCheckFromTourPay"), l->GetID());
        }
    TpdFlowDocCur::Delete();
    step.Keep();
    return true;
}

void TpdFinCheck::AssignAsNew(TPDObject *Source)
{
    TpdFlowDocCur::AssignAsNew(Source);
    SetAccepted(0);
    SetDat(GetDateWork());
    auto *source = static_cast<TpdFinCheck *>(Source);
    // The copies are written with the new check, after its own row.
    for (int i = 0; i < source->Lines()->Count(); ++i) {
        TpdFinCheckLine *l = NewLine();
        l->Assign(source->Line(i));
        // Assign() copies from a line of the source check, so the line is tied to the new check
        // afterwards.
        l->SetDocId(GetID());
        l->SetModified(true);
    }
}

TpdFinCheckList *TpdFinCheckList::CreateNotPrinted(TFWObject *AOwner, TObjectID ReportID)
{
    return static_cast<TpdFinCheckList *>(CreateListByBoundScript(&staticMetaObject, AOwner,
                                                                  &TpdFinCheck::staticMetaObject,
                                                                  S("CreateFinChecksIsPrinted"), {S("ReportID")},
                                                                  {QVariant(qint64(ReportID))}));
}

QList<TFinCheckMoneyRest> FinCheckMoneyRest(TDMSession *Session, TObjectID ReportID)
{
    QSqlQuery *q = OpenBoundScript(Session, &TpdFinCheck::staticMetaObject, S("CheckMoneyRest"), {S("ReportID")},
                                   {QVariant(qint64(ReportID))});
    QList<TFinCheckMoneyRest> rests;
    // The query comes back already standing on its first row, so the loop tests isValid() first;
    // starting with next() would skip that row.
    for (bool more = q->isValid(); more; more = q->next())
        rests.append({q->value(0).toLongLong(), q->value(1).toDouble()});
    q->finish();
    return rests;
}
