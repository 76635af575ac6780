/*
 * Keeps a money document and the lines that spread its sum over contracts, articles and debt
 * records. Setters on an idle object cascade: an amount put on a line is converted to the line's
 * currency, may create or release a prepayment record, and ends in the net sum that the document
 * subtracts to find what is still free. While an object is loaded or copied it is not idle, and
 * the same setters store the value with little or no recalculation. A line remembers the record
 * and the payment it last stored, and its saving compares them with the present ones to hold the
 * old debt and take the payment on the new one. Changes that touch a line and its debt record
 * together run inside a step that must be kept explicitly at the end.
 */
#include "fin_pd_money_doc2.h"
#include "conventions.h"
#include "fw_sql_object.h"
#include "fin_locks.h"
#include "fin_pd_bank_serv.h"
#include "fin_pd_kassir_doc.h"
#include "fin_pd_process_in.h"
#include "fin_settings.h"
#include "flow_pd_pattern.h"
#include "fw_functions.h"
#include "refbooks_constants.h"
#include "sprstd_query.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include <cmath>
#include <memory>

namespace {

inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The cast is unchecked, so Doc must be a document whose lines are TpdFinMoneyLine2Org. A return
// inside Do ends the work on one line and does not stop the loop.
template <class F> void forLines(TpdFlowDocDatNum *Doc, F &&Do)
{
    TpdFlowLineDatNumList *lines = Doc->Lines();
    for (int i = 0; i < lines->Count(); ++i)
        Do(static_cast<TpdFinMoneyLine2Org *>(lines->Items(i)));
}

// A null object gives 0, the value used here for a link that points at nothing.
TObjectID idOf(TPDObject *Obj) { return Obj ? Obj->GetID() : 0; }

// A record the line made for itself: a prepayment, invoiced nothing and made
// by no document. Only such a record goes with the line.
bool ownPrepayment(TpdMoneyControl *Record)
{
    // The exact comparison with zero suits makePrepayment, which stores a literal 0 as the
    // invoiced sum.
    return Record->HasID() && Record->PsumAccount() == 0 && Record->IdAccount() == 0;
}

// A closed cashier report: closed, waiting for export, exported or posted.
bool reportClosed(qint64 Status)
{
    return Status == TpdFlowDoc::psClosed || Status == TpdFlowDoc::psQueued || Status == TpdFlowDoc::psExported ||
           Status == TpdFlowDoc::psPosted;
}

} // namespace

// ---- the list

double TpdFinMoneyLine2OrgList::GetPsumCurAfterFirst()
{
    double r = 0;
    // The first item is left out because it is the debt itself, as LineType labels it, and the
    // rest close it. Items of 100, 30 and 20 give 50; a list of one item or none gives 0.
    for (int i = 1; i < Count(); ++i)
        r += Items(i)->PsumCur();
    return r;
}

// Incoming and outgoing amounts are added without signs: 100 in and 40 out give 140, not 60.
double TpdFinMoneyLine2OrgList::SumInOut()
{
    double r = 0;
    for (int i = 0; i < Count(); ++i)
        r += Items(i)->PsumIn() + Items(i)->PsumOut();
    return r;
}

// ---- the line

TpdFinMoneyLine2Org::~TpdFinMoneyLine2Org() = default;

const QMetaObject *TpdFinMoneyLine2Org::GetDocClass() const { return &TpdFinMoneyDoc2::staticMetaObject; }

TpdFinMoneyDoc2 *TpdFinMoneyLine2Org::MoneyDoc() { return qobject_cast<TpdFinMoneyDoc2 *>(Doc()); }

TpdCurrency *TpdFinMoneyLine2Org::docCurrency() { return MoneyDoc()->Currency(); }

// A line works with debts when its document spreads by debts, mode 3 is off and the line's article
// is not one of the special ones. AssignAsNew switches mode 3 on while it copies lines.
bool TpdFinMoneyLine2Org::UsesMoneyControl()
{
    TpdFinMoneyDoc2 *d = MoneyDoc();
    return d && d->ByDebts() && d->LineMode != 3 && !d->IsSpecialArticle(FinArticleID());
}

// The stored link is hidden, not erased, when the line does not work with debts. Code that must
// see the link as it is saved reads StoredMoneyControlId or the field.
qint64 TpdFinMoneyLine2Org::MoneyControlId()
{
    return UsesMoneyControl() ? StoredMoneyControlId() : 0;
}

// The debt's side decides which amount column the line uses: 1 for incoming, 2 for outgoing. Any
// other value becomes 0, and then setSideAmount and FillSumFromDebt do nothing.
int TpdFinMoneyLine2Org::side()
{
    const int s = MoneyControl()->TypeDKFull();
    return s == 1 || s == 2 ? s : 0;
}

void TpdFinMoneyLine2Org::setSideAmount(double Value)
{
    if (side() == 1)
        SetPsumIn(Value);
    else if (side() == 2)
        SetPsumOut(Value);
}

// The result tells whether the field changed, and callers recalculate on true. For cash in a
// currency rounded to two decimals, 10.004 set over 10.00 counts as no change.
bool TpdFinMoneyLine2Org::SetSumIn(double &Field, TpdCurrency *Currency, double Value)
{
    TpdFinMoneyDoc2 *d = MoneyDoc();
    if (d && d->TypeOplIndex() == TpdFinMoneyDoc2::toCash && IsIdle())
        return SetFloatField(Field, Currency->Round(Value));
    return SetSumRounded(Field, Currency, Value);
}

// The full text joins both parts with a slash: "A" and "B" give "A/B", and with no additional part
// it is plain "A". While loading, the stored full text is left alone.
void TpdFinMoneyLine2Org::SetInfo(const QString &Value)
{
    if (SetStrField(m_info, Value) && IsIdle())
        SetFullInfo(m_addInfo.isEmpty() ? m_info : m_info + QLatin1Char('/') + m_addInfo);
}

void TpdFinMoneyLine2Org::SetAddInfo(const QString &Value)
{
    if (SetStrField(m_addInfo, Value) && IsIdle())
        SetFullInfo(m_addInfo.isEmpty() ? m_info : m_info + QLatin1Char('/') + m_addInfo);
}

// A loaded value is taken as it is. On an idle line the amount is stored first, because
// RecalcPsumCur reads the field, and that call may create or release a prepayment before the net
// sum is worked out.
void TpdFinMoneyLine2Org::SetPsumIn(double Value)
{
    if (!IsIdle()) {
        SetFloatField(m_psumIn, Value);
        return;
    }
    if (SetSumIn(m_psumIn, docCurrency(), Value)) {
        RecalcPsumCur();
        SetPSumOst(CalcNetSum());
    }
}

// Follows the same path as SetPsumIn, for the outgoing column.
void TpdFinMoneyLine2Org::SetPsumOut(double Value)
{
    if (!IsIdle()) {
        SetFloatField(m_psumOut, Value);
        return;
    }
    if (SetSumIn(m_psumOut, docCurrency(), Value)) {
        RecalcPsumCur();
        SetPSumOst(CalcNetSum());
    }
}

// Multiplier from the document's currency to the line's. It is 1 when the line has no currency or
// shares the document's. FillSumFromDebt swaps the two courses to convert the other way.
double TpdFinMoneyLine2Org::CurFactor()
{
    const qint64 cur = CurrencyId();
    if (cur == 0 || cur == MoneyDoc()->CurrencyId())
        return 1;
    return CalcCrossCourse(Session(), MoneyDoc()->Course(), m_course);
}

void TpdFinMoneyLine2Org::RecalcPsumCur()
{
    SetPsumCur(CurFactor() * (m_psumIn + m_psumOut));
    // Called here as well because SetPsumCur returns early when the rounded amount did not change.
    RecalcNde(true);
}

// The point where a line gains or loses its own prepayment. A non-zero amount with no debt behind
// it creates a record; an amount that falls to zero on the line's own prepayment releases the
// record.
void TpdFinMoneyLine2Org::SetPsumCur(double Value)
{
    if (!IsIdle()) {
        SetFloatField(m_psumCur, Value);
        return;
    }
    // A linked line is rounded in the currency of its debt, since the amount is counted against
    // that debt.
    TpdCurrency *cur = m_moneyControlId != 0 ? MoneyControl()->Currency() : Currency();
    if (!SetSumIn(m_psumCur, cur, Value))
        return;
    if (m_moneyControlId == 0) {
        // With nothing to pay, or no work with debts, no record is needed; the cached object is
        // dropped so that a later read does not meet a stale one.
        if (m_psumCur == 0 || !UsesMoneyControl()) {
            m_moneyControl.Free();
            return;
        }
        makePrepayment();
    }
    // makePrepayment may just have linked a record, so the amount is rounded again in that
    // record's currency.
    if (side() != 0)
        SetSumIn(m_psumCur, MoneyControl()->Currency(), m_psumCur);
    if (m_psumCur == 0 && UsesMoneyControl() && ownPrepayment(MoneyControl()))
        releaseDebt();
    // The record may have been created or released since the first rounding, so the currency is
    // chosen afresh.
    m_psumCur = (m_moneyControlId != 0 ? MoneyControl()->Currency() : Currency())->Round(m_psumCur);
    RecalcNde(true);
}

// Creates a debt record with nothing invoiced and links the line to it, so that the payment waits
// there as an advance. The calls back into the amount setters do not come here again, because by
// then the line holds a record.
void TpdFinMoneyLine2Org::makePrepayment()
{
    TpdFinMoneyDoc2 *d = MoneyDoc();
    TDMSession *s = Session();
    // An exception before Keep leaves nothing of the writes made in this step.
    TMoneyStep step(s);
    // The record refers to the line's document: the document has its row first.
    if (!d->HasID())
        d->SaveKeepModified();
    const int direction = d->GetDirection();
    // Kept aside because linking the record runs FillSumFromDebt, which clears the column of the
    // debt's side.
    const double amount = direction == 1 ? m_psumIn : m_psumOut;
    SetIsPrePay(true);
    // Save returns at once on an unmodified line, so the mark makes sure the line is written
    // before its record.
    SetModified(true);
    Save();
    TpdMoneyControl r(s);
    r.SetOrgSobstvID(d->OrgSobstvID());
    r.SetFlowProcessInId(d->FlowProcessInID());
    r.SetDatInvoice(d->DatWire());
    r.SetNumDoc(FloatToStr(d->Num()));
    r.SetOrgID(d->OrgId());
    r.SetCurrencyId(CurrencyId());
    r.SetCourse(d->Course());
    r.SetPsumAccount(0);
    r.SetContractId(ContractId());
    r.SetArticleID(FinArticleID());
    r.SetTypeOplIndex(d->TypeOplIndex());
    r.SetX(d->X());
    // The record takes the document's direction, so that side() later points at the column that
    // holds the amount.
    r.SetTypeDKFull(direction == 2 ? 2 : 1);
    // The paid document (DocIDPay) is no debt record: as the record's parent
    // it would break the key and count another record's payments.
    r.Save();
    // Linking also resets the date, course, contract and amount of the line from the record; the
    // amount is put back right after.
    SetMoneyControlId(r.GetID());
    if (direction == 1)
        SetPsumIn(amount);
    else
        SetPsumOut(amount);
    Save();
    // Linking filled this field from the record. The Save above has already taken the payment, so
    // the next one finds the record and the amount unchanged and takes no second payment.
    SetPsumMoneyControlIn(0);
    Save();
    step.Keep();
}

// Cuts the line off from its own prepayment and deletes the record. The line is saved without the
// link first, so that the record is free of this line when it is deleted.
void TpdFinMoneyLine2Org::releaseDebt()
{
    // Copied because the field is cleared below, while the record must still be found and, on
    // failure, linked again.
    const TObjectID id = m_moneyControlId;
    TMoneyStep step(Session());
    // Held before the line changes, so the record is already held while its payment is taken away.
    TpdMoneyControl::HoldForLineChange(Session(), id);
    m_moneyControlId = 0;
    m_moneyControl.Free();
    SetIsPrePay(false);
    SetModified(true);
    try {
        Save();
        // Loaded after the line was saved, so the object shows the record without this line. A
        // refusal from DeleteByDoc is turned into an exception that undoes the step.
        std::unique_ptr<TpdMoneyControl> r(TPDObject::CreateById<TpdMoneyControl>(Session(), id));
        if (r->HasID() && !r->DeleteByDoc(Contract()))
            throw EVeltraError(S("Предоплату по строке уже зачли другие документы: сумму строки обнулить нельзя."));
    } catch (...) {
        // The line keeps its record: nothing of the step stays.
        m_moneyControlId = id;
        SetIsPrePay(true);
        throw;
    }
    step.Keep();
}

// A course of 0 is stored, but nothing is calculated from it. When the currencies differ, the
// amount in the line's currency is rebuilt from the column of the debt's side; a line without a
// side keeps its amount and only the work currency sum is renewed.
void TpdFinMoneyLine2Org::SetCourse(double Value)
{
    if (!SetFloatField(m_course, Value) || !IsIdle() || m_course == 0)
        return;
    if (CurrencyId() != MoneyDoc()->CurrencyId()) {
        if (side() == 1)
            SetPsumCur(std::abs(m_psumIn) * CurFactor());
        else if (side() == 2)
            SetPsumCur(std::abs(m_psumOut) * CurFactor());
    }
    RecalcNde(true);
}

void TpdFinMoneyLine2Org::SetCurrencyId(qint64 Value)
{
    // Remembered so that the change can be taken back if other lines pay the same debt.
    const qint64 was = CurrencyId();
    if (!SetLinkedID(m_currencyId, m_currency.Ptr(), Value) || !IsIdle())
        return;
    // Taking the debt's own currency splits nothing: a second payer of a debt
    // must have it too, or its amounts go unconverted.
    if (m_moneyControlId != 0 && Value != MoneyControl()->CurrencyId()) {
        const QStringList names = {S("ID"), S("MoneyControlId")};
        const QVariantList values = {qint64(GetID()), qint64(m_moneyControlId)};
        std::unique_ptr<TPDList> others(CreateListByBoundScript(&TpdFinMoneyLine2OrgList::staticMetaObject, Session(),
                                                                &TpdFinMoneyLine2Org::staticMetaObject,
                                                                S("CreateByMoneyControl"), names, values));
        if (others->Count() > 0) {
            // The old currency is put back through the field, not through this setter, so the
            // refused change starts no recalculation.
            SetLinkedID(m_currencyId, m_currency.Ptr(), was);
            Ui().message(S("Валюта строки не изменена: эту задолженность оплачивают и другие строки."),
                         UiMessageKind::Warning);
            return;
        }
    }
    // The new currency starts with the document's course. A caller that wants the currency's own
    // rate has to set it afterwards, as SetMoneyControlId does.
    SetCourse(GetDefaultCourse());
}

double TpdFinMoneyLine2Org::GetDefaultCourse() { return MoneyDoc()->Course(); }

// A new date throws away the course set on the line and takes the document's again.
void TpdFinMoneyLine2Org::SetDat(TDateTime Value)
{
    if (SetDateField(m_dat, Value) && IsIdle())
        SetCourse(GetDefaultCourse());
}

// Works out the amount in the work currency from the rate on a date: the document's date when
// asked for or when the line has none, otherwise the line's. An amount of 100 at a rate of 2 gives
// 200.
void TpdFinMoneyLine2Org::RecalcNde(bool AtDocDate)
{
    TpdFinMoneyDoc2 *d = MoneyDoc();
    // A line without a currency takes the document's first, since the rate below is read from the
    // line's currency.
    if (CurrencyId() == 0)
        SetCurrencyId(d->CurrencyId());
    const TDateTime date = AtDocDate || m_dat == 0 ? d->Dat() : m_dat;
    SetKursForNde(Currency()->CourseOnDate(0, date));
    SetPsumNde(d->GetWorkCurrency()->Round(m_psumCur * m_KursForNde));
}

// Net of bank fee and VAT: 120 out, a fee of 5 and VAT of 20 leave 95. The outgoing amount is
// looked at first, and a line with no amount gives 0 even if it has a fee, so the result does not
// turn negative there.
double TpdFinMoneyLine2Org::CalcNetSum()
{
    TpdCurrency *cur = docCurrency();
    if (m_psumOut != 0)
        return cur->Round(m_psumOut - m_psumBankPercent - m_psumNds);
    if (m_psumIn != 0)
        return cur->Round(m_psumIn - m_psumBankPercent - m_psumNds);
    return 0;
}

void TpdFinMoneyLine2Org::SetPsumBankPercent(double Value)
{
    if (!IsIdle()) {
        SetFloatField(m_psumBankPercent, Value);
        return;
    }
    SetSumIn(m_psumBankPercent, docCurrency(), Value);
    // The net sum has to follow, because GetPsumFree subtracts it from the document's sum.
    SetPSumOst(CalcNetSum());
}

void TpdFinMoneyLine2Org::SetPsumNds(double Value)
{
    if (SetFloatField(m_psumNds, Value) && IsIdle())
        SetPSumOst(CalcNetSum());
}

void TpdFinMoneyLine2Org::SetPSumOst(double Value)
{
    if (IsIdle())
        SetSumIn(m_psumOst, docCurrency(), Value);
    else
        SetFloatField(m_psumOst, Value);
}

// Links the line to a debt and refills it from the record. The order matters: the currency and the
// date each reset the course, so the course comes after them, and the amount, which needs the
// course, comes last.
void TpdFinMoneyLine2Org::SetMoneyControlId(qint64 Value)
{
    if (!SetLinkedID(m_moneyControlId, m_moneyControl.Ptr(), Value) || !IsIdle())
        return;
    TpdMoneyControl *r = MoneyControl();
    TpdFinMoneyDoc2 *d = MoneyDoc();
    SetMoneyControlDat(r->DatInvoice());
    // The balance of the debt at the time of linking; Save passes it to TakePayment together with
    // the payment.
    SetPsumMoneyControlIn(r->PsumOst());
    // An unlinked line has a record without an ID behind it and goes back to the document's
    // currency.
    SetCurrencyId(r->HasID() ? r->CurrencyId() : d->CurrencyId());
    // Removing the link keeps the contract that the line already has.
    if (Value != 0)
        SetContractId(r->ContractId());
    SetDat(r->DatInvoice());
    // Replaces the document's course, which the two setters above may have put in, by the
    // currency's rate on the document's date.
    SetCourse(Currency()->CourseOnDate(0, d->Dat()));
    SetInfo(r->Info());
    FillSumFromDebt();
}

// Offers the amount for a newly linked debt: what remains of the debt, limited by what the
// document still has free. Without a debt side nothing is touched.
void TpdFinMoneyLine2Org::FillSumFromDebt()
{
    const int s = side();
    if (s == 0)
        return;
    TpdFinMoneyDoc2 *d = MoneyDoc();
    // The debt's side starts from nothing: its old amount is no part of the free sum.
    (s == 1 ? m_psumIn : m_psumOut) = 0;
    double used = 0;
    bool inList = false;
    forLines(d, [&](TpdFinMoneyLine2Org *l) {
        used += l->PsumIn() + l->PsumOut();
        inList = inList || l == this;
    });
    // A line not yet in the document's list was missed by the loop, so its other column is added
    // by hand and counted once.
    if (!inList)
        used += m_psumIn + m_psumOut;
    const double free = d->Psum() - used;
    // Without a course the rest of the debt counts as 0. The balance may carry a sign, while the
    // amount columns are filled by side.
    double rest = m_course == 0 ? 0 : std::abs(MoneyControlSum());
    // The free sum is in the document's currency, so the rest is brought into it before the two
    // are compared.
    if (CurrencyId() != d->CurrencyId())
        rest *= CalcCrossCourse(Session(), m_course, d->Course());
    // With a document of 1000, other lines of 700 and a debt of 500, 300 is free and the line
    // takes 300. With 200 left on the debt it takes 200.
    double amount = std::min(free, rest);
    // In mode 1, and in an outgoing document that has no sum yet, the free sum sets no limit and
    // the whole debt is taken: 500 in the example above.
    if (d->LineMode == 1 || (d->Psum() == 0 && d->GetDirection() == 2))
        amount = rest;
    if (amount != 0)
        setSideAmount(amount);
}

// Gives 0 while the line is being loaded and for a record without a currency, which leaves nothing
// to round in.
double TpdFinMoneyLine2Org::MoneyControlSum()
{
    TpdMoneyControl *r = MoneyControl();
    if (!IsIdle() || r->CurrencyId() == 0)
        return 0;
    return r->Currency()->Round(r->PsumOst());
}

// The text depends on the document's line mode: the record's number or else the line's own text in
// mode 1, the month and year of the invoice in mode 2, and the process name with the number
// otherwise.
QString TpdFinMoneyLine2Org::MoneyControlInfo()
{
    TpdMoneyControl *r = MoneyControl();
    // The invoice date is copied from the record when the line has none, so this read can change
    // the line.
    if (m_MoneyControlDat == 0)
        SetMoneyControlDat(r->DatInvoice());
    switch (MoneyDoc() ? MoneyDoc()->LineMode : 0) {
    case 1:
        return r->NumDoc().isEmpty() ? m_info : r->NumDoc();
    case 2: {
        if (r->DatInvoice() == 0)
            return QString();
        const QDate date = dt::toDate(r->DatInvoice());
        return MonthName(date.month()) + QLatin1Char(' ') + QString::number(date.year());
    }
    default: {
        QString t;
        if (r->FlowProcessInId() != 0)
            t = QLatin1Char(' ') + r->FlowProcessIn()->Name() + QLatin1Char(' ');
        return t + r->NumDoc();
    }
    }
}

QString TpdFinMoneyLine2Org::LineType()
{
    TFWObject *list = Parent();
    // The label comes from the line's place in its list; outside a list there is no place and the
    // text is empty.
    if (!qobject_cast<TPDList *>(list))
        return QString();
    return list->IndexOfChild(this) == 0 ? S("Задолженность") : S("Закрытие задолженности");
}

// An idle line first takes over its document's organisation. This read can therefore change the
// line, and through SetOrgId it also clears the contract.
qint64 TpdFinMoneyLine2Org::OrgId()
{
    if (IsIdle() && owningDoc())
        if (TpdFinMoneyDoc2 *d = MoneyDoc(); d && d->OrgId() != m_orgId)
            SetOrgId(d->OrgId());
    return m_org.Get() ? m_org.Get()->GetID() : m_orgId;
}

void TpdFinMoneyLine2Org::SetOrgId(qint64 Value)
{
    // A contract chosen for the former organisation is dropped with it.
    if (SetLinkedID(m_orgId, m_org.Ptr(), Value) && IsIdle())
        SetContractId(0);
}

void TpdFinMoneyLine2Org::SetContractId(qint64 Value)
{
    if (!SetLinkedID(m_contractId, m_contract.Ptr(), Value) || !IsIdle())
        return;
    // The contract's own article wins, then the document's, then none. Clearing the contract takes
    // the same path, so the line's article may change as well.
    const TObjectID article = Contract()->FinArticleID();
    SetFinArticleID(article != 0 ? article : (MoneyDoc() ? MoneyDoc()->FinArticleID() : 0));
}

QString TpdFinMoneyLine2Org::ContractName() { return m_contractId != 0 ? Contract()->ContractName() : QString(); }

void TpdFinMoneyLine2Org::SetContractName(const QString &Value)
{
    // The field accepts clearing only: other text is ignored. A line linked to a debt keeps its
    // contract, which came from the record.
    if (Value.isEmpty() && m_moneyControlId == 0)
        SetContractId(0);
}

QString TpdFinMoneyLine2Org::EnclosureName()
{
    return m_contractId != 0 && Contract()->TypeZap() == 0 ? Contract()->EnclosureOnlyInfo() : QString();
}

void TpdFinMoneyLine2Org::SetEnclosureName(const QString &Value)
{
    // Clears the contract under the same TypeZap condition under which EnclosureName shows a text.
    if (Value.isEmpty() && m_moneyControlId == 0 && Contract()->TypeZap() == 0)
        SetContractId(0);
}

void TpdFinMoneyLine2Org::SetFinArticleShortName(const QString &Value)
{
    if (!IsIdle())
        return;
    if (Value.isEmpty()) {
        SetFinArticleID(0);
        return;
    }
    // The article is loaded into the object the line already holds. SetFinArticleID is not called,
    // so the line is marked as modified by hand.
    if (Value != FinArticle()->ShortName() && FinArticle()->LoadByKod(Value))
        SetModified(true);
}

// The pick list is built at the first request. Its index is set before the handler is attached, so
// the first fill does not count as a choice by the user.
TPickObject *TpdFinMoneyLine2Org::TypeOpl()
{
    if (!m_typeOplPick) {
        m_typeOplPick = TPickObject::CreateByNames(this, TpdMoneyControl::TypeOplNames());
        m_typeOplPick->SetValueIndex(m_typeOpl);
        m_typeOplPick->OnSetName = [this](int, int NewIndex) { SetTypeOplIndex(NewIndex); };
    }
    return m_typeOplPick;
}

void TpdFinMoneyLine2Org::SetTypeOplIndex(int Value)
{
    SetIntField(m_typeOpl, Value);
    if (m_typeOplPick)
        m_typeOplPick->SetValueIndex(Value);
}

// The document's article comes first. Failing that, the article and balance of the latest stored
// line are repeated; the lines are read from the database, so unsaved ones do not count.
void TpdFinMoneyLine2Org::FillArticleDefaults()
{
    TpdFinMoneyDoc2 *d = MoneyDoc();
    if (d->FinArticleID() != 0) {
        SetFinArticleID(d->FinArticleID());
        return;
    }
    if (!d->HasID())
        return;
    std::unique_ptr<TpdFlowLineDatNumList> stored(
        TpdFlowLineDatNumList::CreateByDocID(Session(), &TpdFinMoneyLine2Org::staticMetaObject, d->GetID()));
    TpdFinMoneyLine2Org *last = nullptr;
    for (int i = 0; i < stored->Count(); ++i) {
        auto *l = static_cast<TpdFinMoneyLine2Org *>(stored->Items(i));
        // The greatest ID is taken as the latest: of 5, 9 and 7 the line with 9 wins. The line
        // being filled is left out.
        if (l->GetID() != GetID() && (!last || l->GetID() > last->GetID()))
            last = l;
    }
    if (last) {
        SetFinArticleID(last->FinArticleID());
        SetFinBalanceID(last->FinBalanceID());
    }
}

void TpdFinMoneyLine2Org::InitNew(const QVariant &Param)
{
    TpdFlowLineCur::InitNew(Param);
    TpdFinMoneyDoc2 *d = MoneyDoc();
    if (!d)
        return;
    SetCurrencyId(d->CurrencyId());
    SetCourse(d->Course());
    SetDat(d->Dat());
    // In this mode a new line starts with a default article and with the whole sum still free, put
    // in the column of the document's direction. The currency and the course are set above,
    // because the amount setters convert with them.
    if (d->Distrib() == QLatin1String("F")) {
        FillArticleDefaults();
        if (d->GetDirection() == 1)
            SetPsumIn(d->GetPsumFree());
        else
            SetPsumOut(d->GetPsumFree());
    }
}

// Records the link and the signed payment as last stored: 100 in is 100 and 100 out is -100. Save
// measures later changes against this pair.
void TpdFinMoneyLine2Org::RememberStored()
{
    m_storedRecord = m_moneyControlId;
    m_storedPaid = m_psumIn - m_psumOut;
}

// Writes the line and keeps the debts in step. Moving a stored payment from one record to another
// holds the first and takes the payment on the second; a new amount on the same record does both
// on it; an edit of the text does neither.
void TpdFinMoneyLine2Org::Save()
{
    if (!GetModified())
        return;
    // Called for its side effect: the line takes the document's organisation before it is written.
    OrgId();
    TDMSession *s = Session();
    const TObjectID record = m_moneyControlId;
    const double paid = m_psumIn - m_psumOut;
    const bool stored = HasID();
    // Differences below this size are floating point noise and not a new payment.
    const bool paidChanged = std::abs(paid - m_storedPaid) > 0.0000001;
    if (stored && m_storedRecord != 0 && (m_storedRecord != record || paidChanged))
        TpdMoneyControl::HoldForLineChange(s, m_storedRecord);
    if (record != 0 && (!stored || record != m_storedRecord || paidChanged))
        TpdMoneyControl::TakePayment(s, record, paid, m_PsumMoneyControlIn, GetID());
    TpdFlowLineCur::Save();
    // Done after the write, so a failed save leaves the old pair for the next attempt.
    RememberStored();
}

// A line tied to a debt goes inside a step. Its own prepayment is deleted with it, while a debt
// made elsewhere stays.
void TpdFinMoneyLine2Org::Delete()
{
    if (!HasID() || m_moneyControlId == 0 || !UsesMoneyControl()) {
        TpdFlowLineCur::Delete();
        return;
    }
    const TObjectID id = m_moneyControlId;
    TMoneyStep step(Session());
    TpdMoneyControl::HoldForLineChange(Session(), id);
    std::unique_ptr<TpdMoneyControl> r(TPDObject::CreateById<TpdMoneyControl>(Session(), id));
    (MoneyDoc()->GetDirection() == 1 ? m_psumIn : m_psumOut) = 0;
    TpdFlowLineCur::Delete();
    // The record is deleted after the line. If it cannot be, the exception skips Keep and the
    // line's deletion is undone too.
    if (ownPrepayment(r.get()) && !r->DeleteByDoc(Contract()))
        throw EVeltraError(S("Предоплату по строке уже зачли другие документы: строку удалить нельзя."));
    step.Keep();
}

// ---- the document

TpdFinMoneyDoc2::~TpdFinMoneyDoc2() = default;

// forLines relies on this class for its unchecked cast.
const QMetaObject *TpdFinMoneyDoc2::GetLineClass() const { return &TpdFinMoneyLine2Org::staticMetaObject; }

TpdFinMoneyLine2Org *TpdFinMoneyDoc2::NewLine() { return static_cast<TpdFinMoneyLine2Org *>(Lines()->New()); }

// Tells whether the article is one of the two VAT articles or the bank commission article. An
// article that is not set up has no ID and is skipped, and 0 is special in no case.
bool TpdFinMoneyDoc2::IsSpecialArticle(TObjectID ArticleID)
{
    if (ArticleID == 0)
        return false;
    for (TpdArticle *a : {GetFinArticleNds(this), GetFinArticleNdsIn(this), GetArticleBankKom(this)})
        if (a->HasID() && a->GetID() == ArticleID)
            return true;
    return false;
}

// Texts are joined with a space after each, so a non-empty result ends in a space.
QString TpdFinMoneyDoc2::LinesInfo()
{
    QString t;
    forLines(this, [&](TpdFinMoneyLine2Org *l) {
        if (!IsSpecialArticle(l->FinArticleID()))
            t += l->Info() + QLatin1Char(' ');
    });
    return t;
}

bool TpdFinMoneyDoc2::SetCurSum(double &Field, double Value)
{
    // Cash is rounded first: a change that rounds away is no change.
    if (m_typeOpl == toCash && IsIdle())
        return SetFloatField(Field, Currency()->Round(Value));
    return TpdFlowDocCur::SetCurSum(Field, Value);
}

// Multiplier from the document's currency to the work currency, whose course is taken as 1.
double TpdFinMoneyDoc2::NdeFactor() { return CalcCrossCourse(Session(), Course(), 1); }

// VAT is contained in the sum, not added to it: at a rate of 20, a sum of 120 holds 20 * 120 / 120
// = 20. The call also marks the document as modified, which SetRateNds needs because it writes the
// field directly.
double TpdFinMoneyDoc2::CalcPsumNds()
{
    if (!IsIdle())
        return 0;
    SetModified(true);
    return Currency()->Round(m_rateNds * m_psum / (100 + m_rateNds));
}

// The sum is stored first, since both the amount in the work currency and the VAT are derived from
// it.
void TpdFinMoneyDoc2::SetPsum(double Value)
{
    if (!idleChange(SetCurSum(m_psum, Value)))
        return;
    SetPSumCurr(GetWorkCurrency()->Round(NdeFactor() * m_psum));
    SetCurSum(m_psumNds, CalcPsumNds());
}

void TpdFinMoneyDoc2::SetRateNds(double Value)
{
    // The rate is rounded to two decimals: 18.456 becomes 18.46. A loaded rate is taken as it is.
    const double v = IsIdle() ? std::trunc(Value / 0.01 + 0.5) * 0.01 : Value;
    if (idleChange(SetFloatField(m_rateNds, v)))
        m_psumNds = CalcPsumNds();
}

void TpdFinMoneyDoc2::SetCourse(double Value)
{
    const double was = Course();
    TpdFlowDocCur::SetCourse(fwRoundTo(6, Value));
    // The course is compared after rounding to six decimals, so a smaller difference does not
    // touch the sum in the work currency.
    if (Course() != was && IsIdle())
        SetPSumCurr(GetWorkCurrency()->Round(NdeFactor() * m_psum));
}

void TpdFinMoneyDoc2::setWorkCourse()
{
    const double c = GetWorkCourse();
    // Without a rate the course is 1, which keeps the sums from turning to zero.
    SetCourse(c == 0 ? 1 : c);
}

// Returns true when an idle document really changed its currency, which tells the caller to run
// the steps that follow from it.
bool TpdFinMoneyDoc2::storeCurrencyId(qint64 Value)
{
    if (!IsIdle()) {
        TpdFlowDocCur::SetCurrencyId(Value);
        return false;
    }
    const qint64 was = CurrencyId();
    {
        // The rate is taken below, 1 where there is none.
        TPDLoadingGuard quiet(this);
        TpdFlowDocCur::SetCurrencyId(Value);
    }
    if (CurrencyId() == was)
        return false;
    setWorkCourse();
    return true;
}

void TpdFinMoneyDoc2::SetCurrencyId(qint64 Value)
{
    if (storeCurrencyId(Value))
        FillBalanceFromCashDesk();
}

void TpdFinMoneyDoc2::SetDat(TDateTime Value)
{
    if (!SetDatOwnRates(Value))
        return;
    // The rate belongs to the date, so it is read again once the new date is stored.
    setWorkCourse();
    SetDatWire(Dat());
}

TPickObject *TpdFinMoneyDoc2::TypeOpl()
{
    if (!m_typeOplPick) {
        m_typeOplPick = TPickObject::CreateByNames(this, TpdMoneyControl::TypeOplNames());
        m_typeOplPick->SetValueIndex(m_typeOpl);
        m_typeOplPick->OnSetName = [this](int, int NewIndex) { SetTypeOplIndex(NewIndex); };
    }
    return m_typeOplPick;
}

void TpdFinMoneyDoc2::SetTypeOplIndex(int Value)
{
    const bool changed = SetIntField(m_typeOpl, Value);
    if (m_typeOplPick)
        m_typeOplPick->SetValueIndex(Value);
    // The new kind of payment is in place before the course is read again.
    if (idleChange(changed))
        setWorkCourse();
}

void TpdFinMoneyDoc2::SetOrgSobstvID(qint64 Value)
{
    if (idleChange(SetLinkedID(m_orgSobstvId, m_orgSobstv.Ptr(), Value)) && m_typeOpl == toBank &&
        IsClearMolTgtOnBank())
        SetMolTgtId(0);
}

TpdFinAnalytics *TpdFinMoneyDoc2::FinAnalytics()
{
    // The member is held under another type, so the work goes through a typed local pointer. It
    // must be written back, or the member would miss an object created or replaced by the call.
    auto *a = static_cast<TpdFinAnalytics *>(m_finAnalytics);
    a = GetLinkedObject(a, m_finAnalyticsId);
    m_finAnalytics = a;
    return a;
}

void TpdFinMoneyDoc2::SetFinAnalyticsID(qint64 Value)
{
    auto *a = static_cast<TpdFinAnalytics *>(m_finAnalytics);
    const bool changed = SetLinkedID(m_finAnalyticsId, a, Value);
    m_finAnalytics = a;
    // The chosen analytics brings its own article to the document.
    if (idleChange(changed))
        SetFinArticleID(FinAnalytics()->FinArticleID());
}

TpdOrg *TpdFinMoneyDoc2::CurrentOrg() { return static_cast<TpdOrg *>(GetCurrentOrg(this)); }

// Starts a chain: the person gives the department, and the department may give the document's
// organisation.
void TpdFinMoneyDoc2::SetMolSrcId(qint64 Value)
{
    if (idleChange(SetLinkedID(m_molSrcId, m_molSrc.Ptr(), Value)))
        SetPdrSrcId(MolSrc()->PdrID());
}

void TpdFinMoneyDoc2::SetPdrSrcId(qint64 Value)
{
    if (idleChange(SetLinkedID(m_pdrSrcId, m_pdrSrc.Ptr(), Value)) && IsOrgFromPdr())
        SetOrgId(PdrSrc()->OrgId());
}

// For cash the person also gives the receiving department, which may set the own organisation. The
// account is looked up afterwards, as it depends on the person.
void TpdFinMoneyDoc2::SetMolTgtId(qint64 Value)
{
    if (!idleChange(SetLinkedID(m_molTgtId, m_molTgt.Ptr(), Value)))
        return;
    if (m_typeOpl == toCash)
        SetPdrTgtId(MolTgt()->PdrID());
    FillBalanceFromCashDesk();
}

void TpdFinMoneyDoc2::SetPdrTgtId(qint64 Value)
{
    if (idleChange(SetLinkedID(m_pdrTgtId, m_pdrTgt.Ptr(), Value)) && IsOrgFromPdr())
        SetOrgSobstvID(PdrTgt()->OrgId());
}

void TpdFinMoneyDoc2::SetFlowProcessInID(qint64 Value)
{
    const qint64 was = FlowProcessInID();
    TpdFlowDocCur::SetFlowProcessInID(Value);
    // The process offers its article only to an idle document that has none, so a chosen article
    // is not overwritten.
    if (FlowProcessInID() == was || !IsIdle() || Value == 0 || FinArticleID() != 0)
        return;
    TpdFinProcessIn settings(Session());
    settings.Load(Value);
    if (settings.HasID() && settings.ArticleID() != 0)
        SetFinArticleID(settings.ArticleID());
}

QString TpdFinMoneyDoc2::ContrAgentName()
{
    const QString name = MolSrcId() != 0 ? MolSrc()->Name() : Org()->Name();
    // The name comes from the person if one is set, otherwise from the organisation; the free text
    // is used when that name is empty.
    return name.isEmpty() ? m_Employes : name;
}

QString TpdFinMoneyDoc2::OrgNumDat()
{
    return NumStr() + S(" от ") + DateToStr(Dat()) + QLatin1Char(' ') + Org()->Name();
}

TObjectID TpdFinMoneyDoc2::GetCashDeskBalanceArticleId()
{
    if (!IsIdle() || m_typeOpl != toCash)
        return 0;
    std::unique_ptr<TpdBankServList> rows(TpdBankServList::CreateCashByCurrencyMol(Session(), CurrencyId(), MolTgtId()));
    // The first matching row decides; with no row, or for anything but cash, the answer is 0.
    return rows->Count() > 0 ? rows->Items(0)->BalanceArticleId() : 0;
}

void TpdFinMoneyDoc2::FillBalanceFromCashDesk()
{
    if (!IsIdle())
        return;
    const TObjectID account = GetCashDeskBalanceArticleId();
    // When no account is found, the present one stays.
    if (account == 0)
        return;
    if (GetDirection() == 1)
        SetFinBalanceID(account);
    else
        SetFinBalanceMolID(account);
}

// Sum minus the net sums of the lines: 1000 with lines of 300 and 200 leaves 500. An unmodified
// document answers with the stored rest instead.
double TpdFinMoneyDoc2::GetPsumFree()
{
    if (!GetModified())
        return m_PSumOst;
    double r = m_psum;
    forLines(this, [&](TpdFinMoneyLine2Org *l) {
        // In a document by debts, a line counts once it has a record or is a prepayment; elsewhere
        // each line counts.
        if (!ByDebts() || l->MoneyControlId() != 0 || l->IsPrePay())
            r -= l->PSumOst();
    });
    return Currency()->Round(r);
}

// Adds the VAT line if there is VAT, no line exists yet and the article is set up. The balance of
// the cash desk is renewed in either case.
void TpdFinMoneyDoc2::AddNdsLine(bool Incoming)
{
    const int direction = GetDirection();
    TpdArticle *article = direction == 2 ? GetFinArticleNds(this) : GetFinArticleNdsIn(this);
    if (m_psumNds > 0 && Lines()->Count() == 0 && article->HasID()) {
        TpdFinMoneyLine2Org *line = NewLine();
        // Set before the amount: the article is a special one, which keeps the line away from
        // debts, so the amount creates no prepayment.
        line->SetFinArticleID(article->GetID());
        line->SetFinBalanceID(idOf(direction == 2 ? GetFinBalanceNds(this) : GetFinBalanceNdsIn(this)));
        line->SetCurrencyId(CurrencyId());
        if (Incoming)
            line->SetPsumIn(m_psumNds);
        else
            line->SetPsumOut(m_psumNds);
        line->Save();
        SetPSumOst(GetPsumFree());
    }
    SetSumInKassa(CalcSumInKassa());
}

double TpdFinMoneyDoc2::SumInKassa()
{
    // Read while the document is loaded, saved or copied, the balance waits:
    // it is worked out on an idle document only.
    if (m_sumInKassaDue && IsIdle()) {
        // Cleared first, so that a read of the balance during the calculation does not start
        // another.
        m_sumInKassaDue = false;
        m_sumInKassa = fwRoundTo(6, CalcSumInKassa());
    }
    return m_sumInKassa;
}

void TpdFinMoneyDoc2::SetSumInKassa(double Value)
{
    // A value set from outside replaces the calculation that was still waiting.
    m_sumInKassaDue = false;
    SetFloatField(m_sumInKassa, Value);
}

// Balance after this document: the closing balance of the previous report, the documents since
// then and this one. With 500 in the report, 200 from the others and 50 out here, the result is
// 650.
double TpdFinMoneyDoc2::CalcSumInKassa()
{
    if (!IsIdle())
        return 0;
    const TObjectID kassa = GetKassaId();
    std::unique_ptr<TpdFinKassirDoc> report(
        TpdFinKassirDoc::CreatePrevReport(Session(), m_typeOpl, true, Dat(), CurrencyId(), kassa));
    const QStringList names = {S("DatBeg"), S("DatEnd"), S("ID"), S("CurrencyID"), S("TypeOpl"), S("X")};
    const QVariantList values = {double(report->Dat()), double(Dat()), qint64(kassa), qint64(CurrencyId()),
                                 m_typeOpl, m_X};
    std::unique_ptr<TPDList> docs(CreateListByBoundScript(&TpdFinMoneyDoc2List::staticMetaObject, Session(),
                                                          &TpdFinMoneyDoc2::staticMetaObject,
                                                          S("CreateByPeriodForClose"), names, values));
    const bool byStatus = GetOstByStatus(this);
    double sum = 0;
    for (int i = 0; i < docs->Count(); ++i) {
        auto *d = static_cast<TpdFinMoneyDoc2 *>(docs->Items(i));
        // This document is added below from its present sum, which may not be saved yet.
        if (d->GetID() == GetID())
            continue;
        // Under this setting other documents count once they are closed or queued; this document
        // counts in any status.
        if (byStatus && d->ProcessStatusID() != psClosed && d->ProcessStatusID() != psQueued)
            continue;
        sum += d->PsumDoc();
    }
    sum += GetDirection() == 2 ? -m_psum : m_psum;
    sum += report->PsumCurrOut();
    return Currency()->Round(sum);
}

void TpdFinMoneyDoc2::RecalcNdeSums(bool ReadCourse)
{
    if (ReadCourse)
        SetCourse(Currency()->GetCourse(0, Dat()));
    forLines(this, [&](TpdFinMoneyLine2Org *l) {
        l->RecalcNde(IsKursByDocDat());
        l->Save();
    });
    Save();
    // The mark set after saving makes GetPsumFree count from the lines instead of using the stored
    // rest.
    SetModified(true);
}

// Offers to bring the lines in step with a changed sum. It applies to a single line, or to two of
// which one is the VAT line; with other sets it is not clear which line should take the
// difference.
void TpdFinMoneyDoc2::RecalcLineSums()
{
    TpdFlowLineDatNumList *lines = Lines();
    TpdFinMoneyLine2Org *main = static_cast<TpdFinMoneyLine2Org *>(lines->Current());
    bool hasNds = false;
    auto isNds = [&](TpdFinMoneyLine2Org *l) {
        for (TpdArticle *a : {GetFinArticleNds(this), GetFinArticleNdsIn(this)})
            if (a->HasID() && a->GetID() == l->FinArticleID())
                return true;
        return false;
    };
    if (lines->Count() == 2)
        forLines(this, [&](TpdFinMoneyLine2Org *l) {
            if (isNds(l))
                hasNds = true;
            else
                main = l;
        });
    if (!main || !(lines->Count() == 1 || (lines->Count() == 2 && hasNds)))
        return;
    // Nothing is asked when the lines already match. For a sum of 120 with VAT of 20, that means a
    // main line of 100 and nothing free.
    if (fwRoundTo(5, GetPsumFree()) == 0 && fwRoundTo(5, main->PSumInOut()) == fwRoundTo(5, m_psum - m_psumNds))
        return;
    UiQuestion q;
    q.text = S("Пересчитать сумму?");
    q.caption = S("Предупреждение");
    q.defaultButton = UiButton::No;
    if (Ui().ask(q) != UiButton::Yes)
        return;
    const int direction = GetDirection();
    if (direction == 1)
        main->SetPsumIn(m_psum - m_psumNds);
    else
        main->SetPsumOut(m_psum - m_psumNds);
    main->Save();
    if (hasNds)
        forLines(this, [&](TpdFinMoneyLine2Org *l) {
            if (l == main)
                return;
            if (direction == 1)
                l->SetPsumIn(m_psumNds);
            else
                l->SetPsumOut(m_psumNds);
        });
}

void TpdFinMoneyDoc2::SyncContractsFromDebts()
{
    // The record the line stores, whether or not the document spreads by debts now.
    forLines(this, [&](TpdFinMoneyLine2Org *l) {
        if (l->StoredMoneyControlId() == 0)
            return;
        std::unique_ptr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(Session(), l->StoredMoneyControlId()));
        if (record->HasID() && l->ContractId() != record->ContractId()) {
            // This also gives the line the contract's article, through SetContractId. A line whose
            // record no longer exists is left as it is.
            l->SetContractId(record->ContractId());
            l->Save();
        }
    });
}

void TpdFinMoneyDoc2::InitNew(const QVariant &Param)
{
    TpdFlowDocCur::InitNew(Param);
    // The currency goes first, because setting the person looks up the cash desk for that
    // currency.
    SetCurrencyId(GetCurrencyID());
    SetMolTgtId(GetUserConstValueOrCommon(S("MOL")).toLongLong());
}

void TpdFinMoneyDoc2::AfterExcelImport()
{
    SetFlowProcessInID(GetFinMoneyDocIn(this));
    SetProcessStatusID(psImported);
}

void TpdFinMoneyDoc2::BeforeSave(const QVariant &Param)
{
    TpdFlowDocCur::BeforeSave(Param);
    // A valid parameter marks a save during import; the process and the status are then set before
    // the document is written.
    if (Param.isValid())
        AfterExcelImport();
}

void TpdFinMoneyDoc2::SetMonitorLineID(qint64 Value)
{
    const qint64 was = MonitorLineID();
    TpdFlowDocCur::SetMonitorLineID(Value);
    if (MonitorLineID() == was || !IsIdle() || Value == 0)
        return;
    TpdFlowMonitorLine line(Session());
    line.Load(Value);
    // The monitor line brings its organisation, and the lines take it over when OrgId is next read
    // on them.
    SetOrgId(line.OrgID());
}

// A document counted in a finished cashier report cannot be reopened, as the report's totals
// include it. The check runs before the base call, so a refusal changes nothing.
void TpdFinMoneyDoc2::Open()
{
    if (m_FinKassirLineId != 0) {
        TpdFinKassirLine line(Session());
        line.Load(m_FinKassirLineId);
        TpdFinKassirDoc *report = line.KassirDoc();
        if (report->HasID() && reportClosed(report->ProcessStatusID()))
            throw EVeltraError(S("Документ включен в ") + report->FlowProcessName() + S(" № ") +
                               FloatToStr(report->Num()) + S(" от ") + DateToStr(report->Dat()) +
                               S(". Возобновление невозможно."));
    }
    TpdFlowDocCur::Open();
}

void TpdFinMoneyDoc2::AssignAsNew(TPDObject *Source)
{
    auto *source = static_cast<TpdFinMoneyDoc2 *>(Source);
    TpdFlowDocCur::AssignAsNew(Source);
    // Lines read while this document had the source's identifier are the source's.
    FreeLines();
    // The copy is a new movement of money: no cashier report counted it.
    SetFinKassirLineId(0);
    // A document by debts gets no copied lines: they would pay the source's debts.
    if (ByDebts())
        return;
    // The new lines refer to this document, so it needs its own row before they are saved.
    SaveKeepModified();
    const int mode = LineMode;
    // Mode 3 switches UsesMoneyControl off, so setting the amounts below creates no prepayments.
    // The former mode is restored on both ways out.
    LineMode = 3;
    try {
        forLines(source, [&](TpdFinMoneyLine2Org *from) {
            TpdFinMoneyLine2Org *l = NewLine();
            // The currency comes before the amounts, because the amount setters convert with it.
            l->SetCurrencyId(from->CurrencyId());
            l->SetFinArticleID(from->FinArticleID());
            l->SetFinBalanceID(from->FinBalanceID());
            l->SetPsumIn(from->PsumIn());
            l->SetPsumOut(from->PsumOut());
            l->SetPsumBankPercent(from->PsumBankPercent());
            l->SetPsumNds(from->PsumNds());
            l->SetInfo(from->Info());
            l->Save();
        });
    } catch (...) {
        LineMode = mode;
        throw;
    }
    LineMode = mode;
}

void TpdFinMoneyDoc2::DoCopyFrom(TPDObject *Source, const QMetaObject *TypeInfo, bool Import, bool SkipLists,
                                 bool AsNew)
{
    TpdFlowDocCur::DoCopyFrom(Source, TypeInfo, Import, SkipLists, AsNew);
    // An imported document belongs to no cashier report here, just like a new copy.
    if (Import)
        SetFinKassirLineId(0);
}

void TpdFinMoneyDoc2::Reset()
{
    TpdFlowDocCur::Reset();
    // The mode steers how lines are filled and shown, so a reused object must not carry it over to
    // the next document.
    LineMode = 0;
}

// ---- lists

namespace {
// The lists below share this and differ in the query their function opens. Those functions capture
// the arguments by reference, so Opened has to run Open before it returns.
template <class F> TpdFinMoneyDoc2List *docsOf(TFWObject *AOwner, F &&Open, const QMetaObject *PDClass = nullptr)
{
    return TPDListCreate<TpdFinMoneyDoc2List>::Opened<IdmFinMoneyDoc2>(AOwner, "IdmFinMoneyDoc2",
                                                                       std::forward<F>(Open), PDClass);
}
} // namespace

TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateByDatWireTo(TFWObject *AOwner, TDateTime DatTo)
{
    return docsOf(AOwner, [&](IdmFinMoneyDoc2 *dm) { dm->OpenByDatWireTo(DatTo); });
}

TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateByKassirDoc(TFWObject *AOwner, TObjectID KassirDocID)
{
    return docsOf(AOwner, [&](IdmFinMoneyDoc2 *dm) { dm->OpenByKassirDoc(KassirDocID); });
}

TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateByKassirLine(TFWObject *AOwner, TObjectID KassirLineID)
{
    return docsOf(AOwner, [&](IdmFinMoneyDoc2 *dm) { dm->OpenByKassirLine(KassirLineID); });
}

TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateNotInKassir(TFWObject *AOwner, int TypeOpl, TObjectID KassaID,
                                                            TObjectID CurrencyID, TDateTime DatTo)
{
    return docsOf(AOwner, [&](IdmFinMoneyDoc2 *dm) { dm->OpenNotInKassir(TypeOpl, KassaID, CurrencyID, DatTo); });
}

// The one list here whose document class the caller chooses. The flag that selects the kind of
// search comes last here but first in the query call.
TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateByPaidDoc(TFWObject *AOwner, const QMetaObject *PDClass,
                                                          TObjectID DocID, TObjectID FlowProcessInID, bool ByDocIDPay)
{
    return docsOf(
        AOwner, [&](IdmFinMoneyDoc2 *dm) { dm->OpenByPaidDoc(ByDocIDPay, DocID, FlowProcessInID); }, PDClass);
}

TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateForSalary(TFWObject *AOwner, TDateTime DatBeg, TDateTime DatEnd,
                                                          const QList<TObjectID> &Articles, TObjectID OrgID,
                                                          TObjectID EmployesID)
{
    return docsOf(AOwner, [&](IdmFinMoneyDoc2 *dm) { dm->OpenForSalary(DatBeg, DatEnd, Articles, OrgID, EmployesID); });
}
