/*
 * Calculates invoice lines, keeps the invoice head in step with edits, and moves the invoice on
 * and off the balance. A line setter runs Recalc, CalcSums adds the lines up into the head, and
 * PutOnBalance carries the head's amount to a debt record. Close joins that with the base close in
 * one money step, and Open reverses it through TakeOffBalance. Many setters do their follow-up
 * work only while the object is idle, so that reading a row keeps the stored values. A money step
 * undoes the database only, so the failure paths also put the record id back in memory.
 */
#include "fin_pd_account.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fin_pd_proforma.h"
#include "fw_dm_object.h"
#include "fw_functions.h"
#include "refbooks_constants.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// A name typed over a reference of an idle object: an empty text clears the
// reference; another text than the one shown re-points the referenced object
// to the record whose code it is.
template <class T, class Clear>
void repointTyped(TPDObject *Obj, const QString &Value, const QString &Shown, T *Linked, Clear &&ClearID)
{
    if (!Obj->IsIdle() || Value == Shown)
        return;
    if (Value.isEmpty()) {
        ClearID();
        return;
    }
    // The linked object itself is reloaded and its id becomes the reference, as in OrgFromId().
    // The id setter does not run, so the change is marked by hand.
    Linked->LoadByKod(Value);
    Obj->SetModified(true);
}
} // namespace

// ---- lines

const QMetaObject *TpdFinAccountLine::GetDocClass() const { return &TpdFinAccount::staticMetaObject; }

// Null when the line has no invoice; roundCur allows for that.
TpdFinAccount *TpdFinAccountLine::Acc() { return qobject_cast<TpdFinAccount *>(Doc()); }

double TpdFinAccountLine::roundCur(double Value)
{
    TpdFinAccount *a = Acc();
    TpdCurrency *c = a ? a->Currency() : nullptr;
    return c && c->HasID() ? c->Round(Value) : fwRoundTo(2, Value);
}

void TpdFinAccountLine::priceFromSum()
{
    // With no quantity the price stays as it is, which also avoids a division by zero.
    if (m_kol != 0)
        m_priceInCur = roundCur(m_psum / m_kol);
}

void TpdFinAccountLine::SetFinArticleName(const QString &Value)
{
    repointTyped(this, Value, FinArticleName(), FinArticle(), [this] { SetFinArticleId(0); });
}

// Covers the money fields only; the quantity and the VAT rate keep their full precision.
void TpdFinAccountLine::RoundAmounts()
{
    for (double *f : {&m_psum, &m_psumNds, &m_psumUch, &m_psumNde, &m_psumNdsNde, &m_priceInNDE, &m_priceInCur,
                      &m_sumWithNds})
        *f = roundCur(*f);
}

void TpdFinAccountLine::Recalc(int Changed)
{
    // Each field that is read calls this again, so the derived values settle whatever order the
    // fields arrive in. Returning early also keeps a line from being marked modified just by being
    // read.
    if (!IsIdle()) {
        // A line being read or copied: what is not stored follows from what is.
        if (m_priceInCur == 0 && m_kol != 0)
            priceFromSum();
        if (m_psum != 0)
            m_sumWithNds = m_psum + m_psumNds;
        return;
    }
    // A recalculation requested while another one runs is ignored.
    if (m_recalc)
        return;
    m_recalc = true;
    switch (Changed) {
    case rcKol:
    case rcPriceInCur:
        // Quantity 3 at 10.50 with 20% VAT gives net 31.50, VAT 6.30 and 37.80 with VAT.
        m_psum = m_kol * m_priceInCur;
        m_psumNds = m_rateNds * m_psum / 100;
        m_sumWithNds = m_psum + m_psumNds;
        break;
    case rcRateNds:
        m_psumNds = m_psum * m_rateNds / 100;
        m_sumWithNds = m_psum + m_psumNds;
        break;
    // VAT entered by hand stands even if it does not match the rate; only the total follows it.
    case rcPsumNds: m_sumWithNds = m_psum + m_psumNds; break;
    // The net sum is kept and VAT takes the difference: net 100 with a total of 118 gives VAT 18.
    case rcSumWithNDSInCur: m_psumNds = m_sumWithNds - m_psum; break;
    // Other changes, the net sum among them, are only rounded and marked.
    default: break;
    }
    RoundAmounts();
    m_recalc = false;
    SetModified(true);
}

void TpdFinAccountByLine::vatFromGross()
{
    // VAT contained in the total: 120 at 20% gives 120 - 12000 / 120 = 20. A rate of -100 would
    // divide by zero, so it gives no VAT.
    const double g = m_sumWithNds;
    m_psumNds = m_rateNds + 100 == 0 ? 0 : roundCur(g - g * 100 / (m_rateNds + 100));
}

// Here the amount with VAT leads and the other amounts are worked back from it. A price typed in
// reaches the default branch and changes no other amount.
void TpdFinAccountByLine::Recalc(int Changed)
{
    if (!IsIdle()) {
        m_sumWithNds = m_psum + m_psumNds;
        priceFromSum();
        return;
    }
    if (m_recalc)
        return;
    m_recalc = true;
    switch (Changed) {
    // The total does not depend on the quantity, so only the price moves.
    case rcKol: priceFromSum(); break;
    case rcPsum:
        priceFromSum();
        if (m_psum != 0)
            vatFromGross();
        break;
    case rcRateNds:
        // The order matters: the net sum needs the new VAT, and the price needs the new net sum.
        vatFromGross();
        netFromGross();
        priceFromSum();
        break;
    case rcPsumNds:
        // The VAT typed in is kept and the net sum gives way: a total of 120 with VAT 15 leaves
        // 105.
        netFromGross();
        priceFromSum();
        break;
    case rcSumWithNDSInCur:
        // A total typed into an empty line counts as one unit, so that a price can be derived. At
        // 20%, 120 gives quantity 1, VAT 20, and 100 as both net sum and price.
        if (m_psum == 0 && m_kol == 0)
            m_kol = 1;
        vatFromGross();
        netFromGross();
        priceFromSum();
        break;
    default: break;
    }
    RoundAmounts();
    m_recalc = false;
    SetModified(true);
}

// LineClass decides which Recalc the lines use, and so whether they calculate directly or in
// reverse.
TpdFinAccountLineList *TpdFinAccountLineList::CreateByAccId(TFWObject *AOwner, const QMetaObject *LineClass,
                                                            TObjectID AccId)
{
    return TPDListCreate<TpdFinAccountLineList>::Opened<IdmFinAccountLine>(
        AOwner, "IdmFinAccountLine", [&](IdmFinAccountLine *dm) { dm->OpenByAccId(AccId); }, LineClass);
}

// The cast is unchecked, so the list must hold invoice lines; those with reverse calculation
// qualify, being derived from them. An empty list gives 0.
double SumLinesPsum(TPDList *Lines)
{
    double s = 0;
    for (int i = 0; i < Lines->Count(); ++i)
        s += static_cast<TpdFinAccountLine *>(Lines->Items(i))->Psum();
    return s;
}

double SumLinesPsumNds(TPDList *Lines)
{
    double s = 0;
    for (int i = 0; i < Lines->Count(); ++i)
        s += static_cast<TpdFinAccountLine *>(Lines->Items(i))->PsumNds();
    return s;
}

// ---- received invoices

const QMetaObject *TpdFinAccount::GetLineClass() const { return &TpdFinAccountLine::staticMetaObject; }

const QMetaObject *TpdFinAccountBy::GetLineClass() const { return &TpdFinAccountByLine::staticMetaObject; }

void TpdFinAccount::SetOrgFromId(qint64 Value)
{
    // The contract is dropped only on an edit. While a row is read, the stored contract must
    // survive whichever field comes first.
    if (SetLinkedID(m_orgFromId, m_orgFrom.Ptr(), Value) && IsIdle())
        SetContractId(0);
}

void TpdFinAccount::SetOrgToId(qint64 Value)
{
    if (SetLinkedID(m_orgToId, m_orgTo.Ptr(), Value) && IsIdle())
        SetContractId(0);
}

// Goes through the id setters, so a new organisation also drops the contract. Empty text is
// ignored here, and an unknown code raises before anything has changed.
void TpdFinAccount::findOrgByKod(const QString &Kod, bool From)
{
    if (!IsIdle() || Kod.isEmpty() || Kod == (From ? OrgFromKod() : OrgToKod()))
        return;
    TpdOrg found(Session());
    if (!found.LoadByKod(Kod))
        throw EVeltraError(S("Организация с кодом '") + Kod + S("' не найдена!"));
    if (From)
        SetOrgFromId(found.GetID());
    else
        SetOrgToId(found.GetID());
}

void TpdFinAccount::SetOrgFromKod(const QString &Value) { findOrgByKod(Value, true); }

void TpdFinAccount::SetOrgToKod(const QString &Value) { findOrgByKod(Value, false); }

void TpdFinAccount::SetOrgFromName(const QString &Value)
{
    repointTyped(this, Value, OrgFromName(), OrgFrom(), [this] { SetOrgFromId(0); });
}

void TpdFinAccount::SetOrgToName(const QString &Value)
{
    repointTyped(this, Value, OrgToName(), OrgTo(), [this] { SetOrgToId(0); });
}

// Names the other party: the receiver, or the issuer when the receiver is the user's current
// organisation.
QString TpdFinAccount::OrgCommonName()
{
    return OrgToId() != IDOf(GetCurrentOrg(Session())) ? OrgToName() : OrgFromName();
}

// Read once and then kept. Without a current organisation the result is an empty object, not null.
TpdOrg *TpdFinAccount::OrgCurrent()
{
    if (!m_orgCurrent.Get()) {
        auto *o = new TpdOrg(Session());
        const TObjectID id = IDOf(GetCurrentOrg(Session()));
        if (id != 0)
            o->Load(id);
        m_orgCurrent.Ptr() = o;
    }
    return m_orgCurrent.Get();
}

void TpdFinAccount::SetDatWire(TDateTime Value)
{
    if (!SetDateField(m_datWire, Value) || !IsIdle())
        return;
    if (Lines()->Count() > 0 || CurrencyId() == 0)
        return;
    // A day without a rate keeps the course the invoice has.
    const double course = Currency()->CourseOnDate(0, m_datWire);
    if (course != 0)
        SetCourse(course);
}

void TpdFinAccount::SetPsumNds(double Value)
{
    if (m_psumNds == Value)
        return;
    m_psumNds = Currency()->Round(Value);
    SetModified(true);
}

void TpdFinAccount::SetCurrencyKod(const QString &Value)
{
    if (!IsIdle() || Value == CurrencyKod())
        return;
    if (Value.isEmpty()) {
        SetCurrencyId(0);
        return;
    }
    TpdCurrency found(Session());
    // An unknown code leaves the currency as it was, without a message.
    if (found.LoadByKod(Value))
        SetCurrencyId(found.GetID());
}

void TpdFinAccount::SetFinArticleID(qint64 Value)
{
    if (!SetLinkedID(m_finArticleID, m_finArticle.Ptr(), Value) || !IsIdle())
        return;
    // LoadedLines() does not read lines that are not yet in memory. Clearing the article leaves
    // the lines' own articles alone.
    TpdFlowLineDatNumList *lines = LoadedLines();
    if (!lines || Value == 0)
        return;
    for (int i = 0; i < lines->Count(); ++i)
        static_cast<TpdFinAccountLine *>(lines->Items(i))->SetFinArticleId(Value);
    // Lines of an invoice not yet stored are written with it.
    if (HasID())
        lines->Save();
}

void TpdFinAccount::SetFinArticleShortName(const QString &Value)
{
    repointTyped(this, Value, FinArticleShortName(), FinArticle(), [this] { SetFinArticleID(0); });
}

void TpdFinAccount::AfterLoadLines()
{
    // Connected once the lines are loaded, so that lineAdded hears of lines added from then on.
    connect(LoadedLines(), &TPDList::ItemNotified, this, &TpdFinAccount::lineAdded);
}

// Ties a newly added line to this invoice and gives it the invoice's finance article as a starting
// value.
void TpdFinAccount::lineAdded(TPDObject *Line, int Code)
{
    if (Code != ncAdded || !IsIdle())
        return;
    auto *l = static_cast<TpdFinAccountLine *>(Line);
    l->SetDocId(GetID());
    l->SetFinArticleId(FinArticleID());
    SetModified(true);
}

QString TpdFinAccount::PSumPropis() { return Currency()->PSumToText(Psum(), false, false, S(" ")); }
QString TpdFinAccount::PSumNdsPropis() { return Currency()->PSumToText(PsumNds(), false, false, S(" ")); }
QString TpdFinAccount::PSumWithNdsPropis() { return Currency()->PSumToText(PsumWithNds(), false, false, S(" ")); }
QString TpdFinAccount::PSumPropisUSD() { return Currency()->PSumToText(Psum(), false, true, S(" ")); }
QString TpdFinAccount::PSumNdsPropisUSD() { return Currency()->PSumToText(PsumNds(), false, true, S(" ")); }
QString TpdFinAccount::PSumWithNdsPropisUSD() { return Currency()->PSumToText(PsumWithNds(), false, true, S(" ")); }

void TpdFinAccount::CalcSums()
{
    // The total with VAT is not stored; PsumWithNds() adds these two on request.
    SetPsum(SumLinesPsum(Lines()));
    SetPsumNds(SumLinesPsumNds(Lines()));
}

void TpdFinAccount::GetDisplayName(QString &Name) const
{
    // The cast is needed because reading the organisation's name may load the linked object. The
    // name comes out like "_Organisation_date_№12", with the issuer for received invoices and the
    // receiver for issued ones.
    auto *self = const_cast<TpdFinAccount *>(this);
    Name = S("_") + self->displayOrgName() + S("_") + dt::dateToStr(Dat()) + S("_№") + FloatToStr(Num());
}

void TpdFinAccountSale::GetDisplayName(QString &Name) const { TpdFinAccount::GetDisplayName(Name); }

QString TpdFinAccount::GetExportDescription() { return S("№ ") + NumReg() + S(" от ") + dt::dateToStr(Dat()); }

TPutDoc *TpdFinAccount::CreatePutDoc()
{
    auto *p = new TPutDoc(Session(), FlowProcessInID(), OrgFilter(), ContractId() != 0 ? Contract()->ParentId() : 0,
                          Dat(), NumReg(), CurrencyId(), GetID(), Psum());
    p->SetMoneyControlID(MoneyControlID());
    // Filling in the handover must not count as a change made to it.
    p->SetModified(false);
    return p;
}

// The base version fits as it is, since its call to OrgFilter() gives the receiver for an issued
// invoice.
TPutDoc *TpdFinAccountSale::CreatePutDoc() { return TpdFinAccount::CreatePutDoc(); }

TObjectID TpdFinAccount::PutOnBalance()
{
    // SetProformaId puts the pro-forma's record into MoneyControlID, so an id equal to the
    // parent's means the invoice has no record of its own yet. With both at 70, a new record is
    // opened under 70; with 85 under 70, record 85 is rewritten.
    const TObjectID before = MoneyControlID(), parent = ParentRecordID();
    TMoneyControlTerms t;
    t.TypeDK = DebtSide();
    t.CheckTask = true;
    // A record of its own under the parent's, never the parent's rewritten.
    t.MoneyControlID = before != parent ? before : 0;
    t.ParentID = parent;
    t.PsumAccount = DebtSide() == tdkDebet ? -PsumWithNds() : PsumWithNds();
    t.OrgID = OrgFilter();
    t.CurrencyID = CurrencyId();
    t.DatInvoice = Dat();
    t.NumDoc = NumReg();
    t.Info = Rem();
    SetMoneyControlID(CreateMoneyControlByDoc(ContractId() != 0 ? Contract() : nullptr, this, t));
    return MoneyControlID();
}

bool TpdFinAccount::Close()
{
    const TObjectID before = MoneyControlID();
    // The debt record and the engine's close are one step.
    TMoneyStep step(Session());
    auto restore = [&] {
        // Putting the old id back must not act as a user's edit.
        TPDLoadingGuard quiet(this);
        SetMoneyControlID(before);
    };
    try {
        PutOnBalance();
        if (TpdFlowDocCur::Close()) {
            step.Keep();
            return true;
        }
    } catch (...) {
        restore();
        throw;
    }
    // A base close that returns false raises nothing. Leaving without Keep undoes the debt record,
    // and the id goes back to match.
    restore();
    return false;
}

void TpdFinAccount::TakeOffBalance()
{
    const TObjectID recordID = MoneyControlID();
    if (recordID == 0)
        return;
    TMoneyStep step(Session());
    try {
        std::unique_ptr<TpdMoneyControl> record(new TpdMoneyControl(Session()));
        // Loaded while its id is still known; the invoice's reference is cleared next.
        record->Load(recordID);
        // The record may go only once the invoice no longer names it.
        SetMoneyControlID(0);
        Save();
        // The parent's record belongs to the pro-forma and is never deleted from here. A refusal
        // also undoes the save above, so the stored invoice names its record again.
        if (recordID != ParentRecordID() && !record->DeleteByDoc(ContractId() != 0 ? Contract() : nullptr))
            throw EVeltraError(S("По счёту была оплата. Возобновить работу с документом невозможно"));
    } catch (...) {
        TPDLoadingGuard quiet(this);
        SetMoneyControlID(recordID);
        throw;
    }
    step.Keep();
}

void TpdFinAccount::Open()
{
    if (ProcessStatusID() == psInWork)
        return;
    if (!CanOpen())
        throw EAbort();
    const TObjectID recordID = MoneyControlID();
    // TakeOffBalance runs a step of its own inside this one. If the base open fails after it, this
    // outer step brings the record back, and the id that TakeOffBalance cleared has to be set
    // again below.
    TMoneyStep step(Session());
    try {
        TakeOffBalance();
        TpdFlowDocCur::Open();
    } catch (...) {
        TPDLoadingGuard quiet(this);
        SetMoneyControlID(recordID);
        throw;
    }
    step.Keep();
}

void TpdFinAccount::AssignAsNew(TPDObject *Source)
{
    auto *source = qobject_cast<TpdFinAccount *>(Source);
    TpdFlowDocCur::AssignAsNew(Source);
    // Everything from here on replaces values the base has just copied from the source, so it must
    // come after that call.
    SetNum(GetNextNum());
    SetMoneyControlID(0);
    SetBlankNum(QString());
    SetDatWire(0);
    SetDat(GetDateWork());
    // Lines read while this invoice had the source's identifier are the source's.
    FreeLines();
    TpdFlowLineDatNumList *own = Lines();
    own->Clear();
    // A source of another class gives its head only, without lines.
    if (!source)
        return;
    TpdFlowLineDatNumList *from = source->Lines();
    for (int i = 0; i < from->Count(); ++i) {
        TPDObject *l = own->New();
        // Assign overwrites what lineAdded set, the invoice id included, so the line is pointed at
        // this invoice again afterwards.
        l->Assign(from->Items(i));
        static_cast<TpdFinAccountLine *>(l)->SetDocId(GetID());
        l->SetModified(true);
    }
    // Saving stores the head first, then the lines that refer to it.
}

void TpdFinAccount::TreeFilter(TDMSession *, QString &Text, TObjectID TreeId)
{
    // Text is set to this condition alone; its leading "and" expects another condition before it
    // in the query.
    Text = S(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = ") + QString::number(TreeId) +
           S(")");
}

bool TpdFinAccount::IsInWorkPeriod(TPDObject *, TDateTime Date)
{
    // A bound of 0 leaves that side open, and both bounds belong to the period.
    const TDateTime begin = GetDateWPeriodBegin(), end = GetDateWPeriodEnd();
    return !((begin > 0 && begin > Date) || (end > 0 && end < Date));
}

// ---- issued invoices

TpdFinAccountSale::TpdFinAccountSale(TFWObject *AOwner) : TpdFinAccount(AOwner) {}

// The header only declares TpdFinProforma, so the object this invoice owns has to be deleted here,
// where the class is complete.
TpdFinAccountSale::~TpdFinAccountSale() { delete m_proforma; }

// Once the pro-forma is loaded, its own id takes precedence over the stored one.
qint64 TpdFinAccountSale::ProformaId() const { return m_proforma ? m_proforma->GetID() : m_proformaId; }

TpdFinProforma *TpdFinAccountSale::Proforma() { return GetLinkedObject(m_proforma, m_proformaId); }

void TpdFinAccountSale::SetProformaId(qint64 Value)
{
    if (!SetLinkedID(m_proformaId, m_proforma, Value) || !IsIdle())
        return;
    // Until PutOnBalance opens a record of its own, the invoice shares the pro-forma's. Clearing
    // the pro-forma clears both the record and the contract.
    SetMoneyControlID(Value != 0 ? Proforma()->MoneyControlID() : 0);
    SetContractId(Value != 0 ? Proforma()->ContractId() : 0);
}

TObjectID TpdFinAccountSale::ParentRecordID() { return ProformaId() != 0 ? Proforma()->MoneyControlID() : 0; }

QString TpdFinAccountSale::ProformaName() { return Proforma()->FlowProcessName(); }

void TpdFinAccountSale::SetProformaName(const QString &Value)
{
    // Text other than empty is ignored; a pro-forma is chosen through its id.
    if (IsIdle() && Value.isEmpty() && Value != ProformaName())
        SetProformaId(0);
}

void TpdFinAccountSale::FillFromProforma(TObjectID AccId)
{
    // Existing lines are left alone, so a second call does not double them.
    if (ProformaId() == 0 || Lines()->Count() > 0)
        return;
    TMoneyStep step(Session());
    TpdFlowLineDatNumList *from = Proforma()->Lines();
    for (int i = 0; i < from->Count(); ++i) {
        auto *p = static_cast<TpdFinProformaLine *>(from->Items(i));
        TSumObjectWithNde *sum = p->Sum();
        std::unique_ptr<TpdFinAccountLine> l(new TpdFinAccountLine(Session()));
        // The line reads its currency through this invoice while it is filled.
        l->SetDocId(AccId);
        {
            TPDLoadingGuard loading(this);
            // Quantity, price and rate come first because they may recalculate the sums; the
            // pro-forma's own amounts, set after them, then stand. Quantity 3 at 33.33 makes
            // 99.99, but a pro-forma sum of 100 is kept.
            l->SetKol(sum->Kol());
            l->SetPriceInCur(sum->PCost());
            l->SetRateNds(sum->Nds());
            l->SetPsum(sum->PSum());
            l->SetPsumNds(sum->PSumNds());
            l->SetSumWithNDSInCur(sum->GetPSumWithNds());
        }
        l->SetJobName(p->UslugaInfo());
        l->SetFinUslugiId(p->UslugiId());
        l->SetDocId(AccId);
        l->Save();
        Lines()->AddCopy(l.get());
    }
    // Adding a copy to an idle invoice runs lineAdded, which sets the finance article after the
    // line was already stored, so the list is saved once more.
    Lines()->Save();
    step.Keep();
}

// ---- lists

TpdFinAccountList *TpdFinAccountList::CreateInPeriod(TFWObject *AOwner, const QString &Filter,
                                                     const QMetaObject *DocClass)
{
    // An empty filter becomes a condition that is true for every row, so the query always receives
    // a valid one.
    return TPDListCreate<TpdFinAccountList>::Opened<IDMFlowDocDatNum>(
        AOwner, "IDMFlowDocDatNum", [&](IDMFlowDocDatNum *q) { q->OpenInPeriod(Filter.isEmpty() ? S("0=0") : Filter); },
        DocClass);
}

TpdFinAccountList *TpdFinAccountList::CreateForExport(TFWObject *AOwner, TDateTime DatFrom, TDateTime DatTo,
                                                      const QMetaObject *DocClass)
{
    return TPDListCreate<TpdFinAccountList>::Opened<IdmFinAccount>(
        AOwner, "IdmFinAccount", [&](IdmFinAccount *q) { q->OpenForExport(DatFrom, DatTo); }, DocClass);
}
