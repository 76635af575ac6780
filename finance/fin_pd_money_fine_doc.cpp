/*
 * Charges penalties for late payment and turns a document's total into a debt record when it
 * closes. Lines come from two sources: payments being allocated and rests still owed. Both count
 * their days from the debt record's FineDatEnd, but only charging a rest moves that date forward,
 * and deleting the line moves it back. The header totals are sums over the lines, so they are
 * recomputed after lines are added and before the header is saved. Methods that write several
 * objects open a TMoneyStep first and call Keep last, so an exception leaves the step unkept.
 */
#include "fin_pd_money_fine_doc.h"
#include "fin_locks.h"
#include "fin_pd_money_doc2.h"
#include "conventions.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "sprstd_query.h"
#include "sprstd_script_lists.h"
#include <cmath>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// Whole days from From to To.
double daysBetween(TDateTime From, TDateTime To) { return std::floor(To) - std::floor(From); }

// The penalty of Sum over Days at Rate percent a day, capped at Max percent
// of the sum (no cap when Max is 0).
double penalty(double Sum, double Rate, double Days, double Max, double &Cap)
{
    // Cap is handed back even when it does not apply, because the caller stores it on the line.
    // For 1000 at 0.1 percent over 30 days the fine is 30; with Max 2 the cap is 20 and 20 is
    // returned, with Max 0 the cap is 0 and the full 30 stands.
    Cap = Max * Sum / 100;
    const double fine = Sum * Rate * Days / 100;
    return Max != 0 && Cap < fine ? Cap : fine;
}
} // namespace

// ---- lines

TpdFinMoneyFineDoc *TpdFinMoneyFineLine::DocFine() { return qobject_cast<TpdFinMoneyFineDoc *>(Doc()); }

// Fills the line without saving it. The ceiling grows with the days here, while penalty() takes a
// flat share of the sum: 1000 paid 10 days late at 0.5 percent with FineMax 0.2 gives a fine of 50
// and a ceiling of 20, so 20 is stored.
void TpdFinMoneyFineLine::ChargePayment(TpdMoneyControl *Record, TDateTime Paid, double Sum)
{
    SetDatFineBeg(Record->FineDatEnd());
    SetFine(Record->Fine());
    SetDatOpl(Paid);
    // The paid sum, like the rate above, must be set before the formulas below, which read it back
    // from the line.
    SetPsumOpl(Sum);
    // A payment made before the period's end gives a negative difference, which is raised to 0, so
    // an early payment earns no negative penalty.
    const double days = Record->FineDatEnd() != 0 ? std::max(0.0, daysBetween(Record->FineDatEnd(), Paid)) : 0.0;
    SetFineDay(days);
    SetPsumFineMax(Record->FineMax() * PsumOpl() * days / 100);
    SetPsumFine(PsumOpl() * Fine() * days / 100);
    if (PsumFineMax() != 0 && PsumFine() > PsumFineMax())
        SetPsumFine(PsumFineMax());
}

const QMetaObject *TpdFinMoneyFineLine::GetDocClass() const { return &TpdFinMoneyFineDoc::staticMetaObject; }

void TpdFinMoneyFineLine::Delete()
{
    TMoneyStep step(Session());
    // Only a rest line moved its record's end date.
    if (HasID() && MoneyControlId() != 0 && MoneyDocContractId() == 0) {
        std::unique_ptr<TpdMoneyControl> record(new TpdMoneyControl(Session()));
        record->Load(MoneyControlId());
        // The record's end date equals this document's date only while this document was the last
        // to charge it. If a document of the 10th and then one of the 20th charged the record, the
        // end is the 20th and the line of the 10th cannot go first, or the days up to the 20th
        // could be charged again.
        if (DocFine()->Dat() != record->FineDatEnd())
            throw EVeltraError(S("Удаление невозможно. Есть более новый документ пени."));
        // DatFineBeg holds the end date as it was before the charge, including 0 for a record
        // never charged, so the record returns to exactly that state.
        record->SetFineDatEnd(DatFineBeg());
        record->Save();
    }
    TpdFlowLineCur::Delete();
    step.Keep();
}

TpdFinMoneyFineLineList *TpdFinMoneyFineLineList::CreateFree(TFWObject *AOwner)
{
    return TPDListCreate<TpdFinMoneyFineLineList>::Opened<IdmFinMoneyFineLine>(
        AOwner, "IdmFinMoneyFineLine", [](IdmFinMoneyFineLine *dm) { dm->OpenFree(); });
}

TpdFinMoneyFineLineList *TpdFinMoneyFineLineList::CreateByOrgPeriod(TFWObject *AOwner, TObjectID OrgID,
                                                                    TDateTime DatTo, TDateTime DatFrom)
{
    TpdFinMoneyFineLineList *l = TPDListCreate<TpdFinMoneyFineLineList>::Opened<IdmFinMoneyFineLine>(
        AOwner, "IdmFinMoneyFineLine", [&](IdmFinMoneyFineLine *dm) { dm->OpenByOrgPeriod(OrgID, DatTo, DatFrom); });
    // Groups the lines by currency, then by penalty document, and orders them within a document by
    // the date of the payment document reached through the linked line.
    l->Sort(S("CurrencyId;DocId;MoneyDocContract.MoneyDoc.Dat"));
    return l;
}

// ---- documents

const QStringList &TpdFinMoneyFineDoc::PrDocNames()
{
    // The order must match pdClaim, pdAnnul and pdEmpty, since the position in this list is the
    // stored index.
    static const QStringList names = {S("Предъявить"), S("Аннулировать"), S("Пусто")};
    return names;
}

// The pick is made on first use and seeded from the stored index before its handler is attached.
// From then on PrDocIndex() reads the pick, and a choice made there comes back through
// SetPrDocIndex.
TPickObject *TpdFinMoneyFineDoc::PrDoc()
{
    if (!m_prDocPick) {
        m_prDocPick = TPickObject::CreateByNames(this, PrDocNames());
        m_prDocPick->SetValueIndex(m_prDoc);
        m_prDocPick->OnSetName = [this](int, int NewIndex) { SetPrDocIndex(NewIndex); };
    }
    return m_prDocPick;
}

void TpdFinMoneyFineDoc::SetPrDocIndex(int Value)
{
    // Field and pick are both updated: PrDocIndex() prefers the pick once it exists, so changing
    // the field alone would not show.
    SetIntField(m_prDoc, Value);
    if (m_prDocPick)
        m_prDocPick->SetValueIndex(Value);
}

// Works from the header terms alone, not from the penalties on the lines. With an invoice of 1000,
// 200 paid, Fine 0.5 and 10 days past FineDat, the base is 800 and the penalty 40; FineMax 3 caps
// it at 24. On or before FineDat the result is 0, and a FineMax of 0 means no cap.
double TpdFinMoneyFineDoc::PSumFineCalc()
{
    const TDateTime work = GetDateWork();
    if (work <= FineDat())
        return 0;
    const double base = PsumInvoice() - PsumOpl();
    const double calc = Currency()->Round((work - FineDat()) * (base * Fine() / 100));
    const double cap = Currency()->Round(base * FineMax() / 100);
    return calc > cap && FineMax() > 0 ? cap : calc;
}

const QMetaObject *TpdFinMoneyFineDoc::GetLineClass() const { return &TpdFinMoneyFineLine::staticMetaObject; }

// The totals start again from zero on each call, so calling it repeatedly does not count a line
// twice.
void TpdFinMoneyFineDoc::CalcSums()
{
    TpdFlowDocCur::CalcSums();
    SetPsumFine(0);
    SetPsumOpl(0);
    for (int i = 0; i < Lines()->Count(); ++i) {
        SetPsumFine(PsumFine() + Line(i)->PsumFine());
        SetPsumOpl(PsumOpl() + Line(i)->PsumOpl());
    }
}

// The unique_ptr holds the new document until release(), so an exception while the header is
// filled does not leave a half-made one under AOwner.
TpdFinMoneyFineDoc *TpdFinMoneyFineDoc::CreateForDebt(TFWObject *AOwner, TpdMoneyControl *Record)
{
    std::unique_ptr<TpdFinMoneyFineDoc> d(new TpdFinMoneyFineDoc(AOwner));
    d->SetProcessStatusID(psInWork);
    d->SetOrgId(Record->OrgID());
    d->SetContractId(Record->ContractId());
    d->SetCurrencyId(Record->CurrencyId());
    d->SetDat(std::floor(GetDateWork()));
    d->SetDocId(Record->IdAccount());
    d->SetNumInvoice(Record->NumDoc());
    d->SetDatInvoice(std::floor(Record->DatInvoice()));
    // Debts of the counterparty are kept as negative sums in the record, the header shows the
    // invoice as a positive one.
    d->SetPsumInvoice(std::abs(Record->PsumAccount()));
    d->SetFine(Record->Fine());
    // A record never charged has no end date, so its penalty starts from the day of the invoice.
    d->SetFineDat(Record->FineDatEnd() != 0 ? Record->FineDatEnd() : std::floor(Record->DatInvoice()));
    d->SetFineMax(Record->FineMax());
    d->SetInfo((Record->FlowProcessIn()->Name() + QLatin1Char(' ') + Record->Info()).trimmed() + S(" от ") +
               dt::dateToStr(Record->DatInvoice()));
    return d.release();
}

// The list serves only to find the ID. It is freed on return, so the document is loaded anew under
// AOwner instead of handing out the list's item. A DocID of 0 means no source and is answered
// without a query.
TpdFinMoneyFineDoc *TpdFinMoneyFineDoc::FindByDoc(TFWObject *AOwner, TObjectID DocID)
{
    if (DocID == 0)
        return nullptr;
    std::unique_ptr<TpdFinMoneyFineDocList> l(TPDListCreate<TpdFinMoneyFineDocList>::Opened<IdmFinMoneyFineDoc>(
        AOwner, "IdmFinMoneyFineDoc", [&](IdmFinMoneyFineDoc *dm) { dm->OpenByDocId(DocID); }));
    if (l->Count() == 0)
        return nullptr;
    return TPDObject::CreateById<TpdFinMoneyFineDoc>(AOwner, l->Items(0)->GetID());
}

void TpdFinMoneyFineDoc::ChargePayments(TpdFinMoneyDoc2 *Payment)
{
    TMoneyStep step(Payment->Session());
    TpdFlowLineDatNumList *lines = Payment->Lines();
    for (int i = 0; i < lines->Count(); ++i) {
        auto *pay = static_cast<TpdFinMoneyLine2Org *>(lines->Items(i));
        if (pay->MoneyControlId() == 0)
            continue;
        TpdMoneyControl *record = pay->MoneyControl();
        // The document is looked up again for each payment line, so a second payment of the same
        // invoice loads it with the line and totals just saved for the first.
        std::unique_ptr<TpdFinMoneyFineDoc> doc(FindByDoc(Payment->Session(), record->IdAccount()));
        if (!doc)
            continue;
        auto *l = static_cast<TpdFinMoneyFineLine *>(doc->Lines()->New());
        l->SetOrgId(pay->OrgId());
        l->SetCurrencyId(pay->CurrencyId());
        // A line saved without a contract pays the record's.
        l->SetContractId(pay->ContractId() != 0 ? pay->ContractId() : record->ContractId());
        // This link marks the line as a payment line: Delete() of the line then leaves the
        // record's end date alone, as nothing here moves it.
        l->SetMoneyDocContractId(pay->GetID());
        l->SetMoneyControlId(record->GetID());
        l->SetDatFineBeg(record->FineDatEnd());
        l->SetFine(record->Fine());
        l->SetDatOpl(Payment->Dat());
        l->SetPsumOpl(pay->PsumCur());
        // A payment that was not late still gets a line, with 0 days and no penalty, and its sum
        // counts in the document's PsumOpl.
        const double days =
            record->FineDatEnd() != 0 ? std::max(0.0, daysBetween(record->FineDatEnd(), Payment->Dat())) : 0.0;
        l->SetFineDay(days);
        double cap = 0;
        l->SetPsumFine(penalty(l->PsumOpl(), l->Fine(), days, record->FineMax(), cap));
        l->SetPsumFineMax(cap);
        l->Save();
        doc->CalcSums();
        doc->Save();
    }
    step.Keep();
}

int TpdFinMoneyFineDoc::ChargeRests()
{
    TMoneyStep step(Session());
    // The lines are saved one by one below, so the document they belong to must already be stored.
    if (!HasID())
        Save();
    std::unique_ptr<TpdMoneyControlList> records(
        CreatePenaltyFeeList(Session(), Dat(), ContractId(), CurrencyId(), OrgId()));
    int made = 0;
    for (int i = 0; i < records->Count(); ++i) {
        TpdMoneyControl *r = records->Items(i);
        const TDateTime begin = r->FineDatEnd();
        const double days = daysBetween(begin != 0 ? begin : r->DatInvoice(), Dat());
        // Only what the counterparty still owes is charged, and only once a day.
        const double owed = -r->PsumOst();
        // A record owing 500 has a PsumOst of -500, so owed is 500. Records charged up to this
        // date already, settled ones and those whose account sum is not negative get no line and
        // keep their end date.
        if (days <= 0 || owed <= 0 || r->PsumAccount() >= 0)
            continue;
        auto *l = static_cast<TpdFinMoneyFineLine *>(Lines()->New());
        l->SetMoneyControlId(r->GetID());
        l->SetCurrencyId(CurrencyId());
        // The raw end date is stored, even when it is 0 and the days were counted from the invoice
        // date, because deleting the line writes this value back to the record.
        l->SetDatFineBeg(begin);
        l->SetFine(r->Fine());
        l->SetFineDay(days);
        double cap = 0;
        l->SetPsumFine(penalty(owed, r->Fine(), days, r->FineMax(), cap));
        l->SetPsumFineMax(cap);
        l->SetPsumRest(r->PsumOst());
        l->Save();
        // Moving the end to the document's date makes the next run start there: a second run on
        // the same date counts 0 days and skips the record.
        r->SetFineDatEnd(Dat());
        r->Save();
        ++made;
    }
    CalcSums();
    Save();
    step.Keep();
    return made;
}

int TpdFinMoneyFineDoc::GenerateForDebts(TDMSession *Session, TDateTime Work, TObjectID ProcessID)
{
    TMoneyStep step(Session);
    std::unique_ptr<TpdMoneyControlList> heads(CreatePenaltyFeeDocsList(Session, Work));
    for (int i = 0; i < heads->Count(); ++i) {
        TpdMoneyControl *r = heads->Items(i);
        std::unique_ptr<TpdFinMoneyFineDoc> d(new TpdFinMoneyFineDoc(Session));
        d->SetFlowProcessInID(ProcessID);
        d->SetProcessStatusID(psInWork);
        d->SetOrgId(r->OrgID());
        d->SetCurrencyId(r->CurrencyId());
        d->SetContractId(r->ContractId());
        d->SetDat(std::floor(Work));
        d->SetNum(d->GetNextNum());
        d->Save();
        // ChargeRests selects by the date, contract, currency and counterparty in the header, so
        // these must be set by now. Its count is not looked at: a document left without lines
        // stays and is included in the number returned.
        d->ChargeRests();
    }
    step.Keep();
    return heads->Count();
}

bool TpdFinMoneyFineDoc::CanOpen()
{
    // Only a claim has a debt record that others may have built on. Payment lines or continuations
    // of that record make this throw rather than return false.
    if (PrDocIndex() == pdClaim && MoneyControlId() != 0) {
        auto *dm = MapperAs<IdmMoneyControl>(MoneyControl(), "IdmMoneyControl");
        if (dm->CountPaymentLines(MoneyControlId()) > 0 || dm->CountContinuations(MoneyControlId()) > 0)
            throw EVeltraError(S("Возобновление работы невозможно."));
    }
    return TpdFlowDocCur::CanOpen();
}

// For a claim, the debt record is created and linked before the inherited close runs. If that
// close returns false or throws, the link and total in memory are put back to their earlier values
// and the step is not kept.
bool TpdFinMoneyFineDoc::Close()
{
    if (PrDocIndex() != pdClaim)
        return TpdFlowDocCur::Close();
    if (Num() == 0 || !(Dat() > 0))
        throw EVeltraError(S("Не заполнены обязательные параметры документа."));
    const TObjectID before = MoneyControlId();
    const double fineBefore = PsumFine();
    TMoneyStep step(Session());
    try {
        SetPsumFine(0);
        for (int i = 0; i < Lines()->Count(); ++i)
            SetPsumFine(PsumFine() + Line(i)->PsumFine());
        TMoneyControlTerms t;
        t.TypeDK = tdkDebet;
        t.OrgID = OrgId();
        t.CurrencyID = CurrencyId();
        // Negative because the counterparty owes it: lines adding up to 150 give a record of -150,
        // the sign ChargeRests tests for.
        t.PsumAccount = -PsumFine();
        t.DatInvoice = Dat();
        t.NumDoc = FloatToStr(Num());
        t.Info = FlowProcessName();
        t.CheckTask = true;
        SetMoneyControlId(CreateMoneyControlByDoc(ContractId() != 0 ? Contract() : nullptr, this, t));
        Save();
        if (TpdFlowDocCur::Close()) {
            step.Keep();
            return true;
        }
    } catch (...) {
        TPDLoadingGuard quiet(this);
        SetMoneyControlId(before);
        SetPsumFine(fineBefore);
        throw;
    }
    TPDLoadingGuard quiet(this);
    SetMoneyControlId(before);
    SetPsumFine(fineBefore);
    return false;
}

void TpdFinMoneyFineDoc::Open()
{
    if (ProcessStatusID() == psInWork)
        return;
    if (PrDocIndex() != pdClaim) {
        TpdFlowDocCur::Open();
        return;
    }
    // Refused before anything changes.
    CanOpen();
    // Both values are remembered because they are cleared below, before the steps that can still
    // fail.
    const TObjectID recordID = MoneyControlId();
    const double fine = PsumFine();
    TMoneyStep step(Session());
    try {
        std::unique_ptr<TpdMoneyControl> record(new TpdMoneyControl(Session()));
        if (recordID != 0)
            record->Load(recordID);
        SetPsumFine(0);
        // The document lets go of the record and is saved first, so that no stored link points at
        // the record when it is deleted.
        SetMoneyControlId(0);
        Save();
        if (recordID != 0 && !record->DeleteByDoc(ContractId() != 0 ? Contract() : nullptr))
            throw EVeltraError(S("Возобновление работы невозможно."));
        TpdFlowDocCur::Open();
    } catch (...) {
        TPDLoadingGuard quiet(this);
        SetMoneyControlId(recordID);
        SetPsumFine(fine);
        throw;
    }
    step.Keep();
}

void TpdFinMoneyFineDoc::Delete()
{
    TMoneyStep step(Session());
    if (HasID()) {
        // Looks for a document that names this one as its source. If this document has ID 5 and
        // source 100, and another has source 5, the other gets source 100 and keeps its place in
        // the chain.
        std::unique_ptr<TpdFinMoneyFineDoc> next(FindByDoc(Session(), GetID()));
        if (next) {
            next->SetDocId(DocId());
            next->Save();
        }
    }
    TpdFlowDocCur::Delete();
    step.Keep();
}

TpdFinMoneyFineDocList *TpdFinMoneyFineDocList::CreateByMode(TFWObject *AOwner, int Mode, const QString &Condition)
{
    return TPDListCreate<TpdFinMoneyFineDocList>::Opened<IdmFinMoneyFineDoc>(
        AOwner, "IdmFinMoneyFineDoc", [&](IdmFinMoneyFineDoc *dm) { dm->OpenByMode(Mode, Condition); });
}

// ---- the scripts of the penalty run

TpdMoneyControlList *CreatePenaltyFeeList(TFWObject *AOwner, TDateTime Dat, TObjectID ContractID,
                                          TObjectID CurrencyID, TObjectID OrgID)
{
    // Names and values are matched by position, so a parameter added to one list needs its value
    // at the same place in the other.
    const QStringList names = {S("Dat"), S("ContractID"), S("CurrencyID"), S("OrgID")};
    const QVariantList values = {double(Dat), qint64(ContractID), qint64(CurrencyID), qint64(OrgID)};
    return static_cast<TpdMoneyControlList *>(CreateListByBoundScript(&TpdMoneyControlList::staticMetaObject, AOwner,
                                                                      &TpdMoneyControl::staticMetaObject,
                                                                      S("PenaltyFee"), names, values));
}

TpdMoneyControlList *CreatePenaltyFeeDocsList(TFWObject *AOwner, TDateTime Dat)
{
    return static_cast<TpdMoneyControlList *>(CreateListByBoundScript(&TpdMoneyControlList::staticMetaObject, AOwner,
                                                                      &TpdMoneyControl::staticMetaObject,
                                                                      S("PenaltyFeeDocs"), {S("Dat")}, {double(Dat)}));
}
