/*
 * Supplies the procedures that run when cost and rent invoices are closed or reopened. Closing
 * checks the line sums and puts the invoice on the balance as a money control record, whose
 * identifier the document keeps. Reopening goes the other way: penalty documents first, then the
 * record and its share of the contract's total. A proforma's record stays off that total, so
 * withdrawDebt asks closesAsParent whether to correct it. The factories know the procedures by the
 * names given at registration.
 */
#include "jkk_close_procedures.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fin_pd_money_fine_doc.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "jkk_pd_account_rent_doc.h"
#include "jkk_pd_costs_doc.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

TpdJkkAccountCostsDoc *costInvoice(TpdFlowDoc *Doc)
{
    // A null document is refused as well, because qobject_cast returns null for it.
    auto *d = qobject_cast<TpdJkkAccountCostsDoc *>(Doc);
    if (!d)
        throw EVeltraError(S("The procedure is meant for cost invoices (TpdJkkAccountCostsDoc)"));
    return d;
}

// Null means the document has no contract, so whatever receives the result has to allow for that.
TpdContract *contractOf(TpdFinDoc *D) { return D->ContractId() != 0 ? D->Contract() : nullptr; }

bool checkSums(TFlowCloseArgs &A)
{
    TpdJkkAccountCostsDoc *d = costInvoice(A.Doc);
    // Throws on the first zero line, so the user sees the reason; an invoice without lines passes.
    for (int i = 0; i < d->Lines()->Count(); ++i)
        if (d->Line(i)->PsumCurr() == 0)
            throw EVeltraError(S("Сумма не может быть нулевой"));
    return true;
}

bool closeCostsDoc(TFlowCloseArgs &A)
{
    TpdJkkAccountCostsDoc *d = costInvoice(A.Doc);
    TObjectID parent = 0;
    if (d->ParentId() != 0) {
        // The parent may have no record of its own; the identifier then stays 0, as for an invoice
        // without a parent.
        std::unique_ptr<TpdMoneyControl> p(
            TpdMoneyControl::CreateByDoc(d->Session(), S("JKK_ACCOUNT_COSTS_DOC"), d->ParentId()));
        parent = p->HasID() ? p->GetID() : 0;
    }
    TMoneyControlTerms t;
    t.TypeDK = tdkDebet;
    t.MoneyControlID = d->MoneyControlId();
    t.ParentID = parent;
    t.Fine = d->Fine();
    t.FineMax = d->FineMax();
    t.FineDatEnd = d->FineDat();
    t.Info = d->Info() + QLatin1Char(' ') + d->MonthDate();
    t.NumDoc = FloatToStr(d->Num());
    // The debt is dated to the last millisecond of the month of AccDat: any day in April gives 30
    // April, 23:59:59.999.
    t.DatInvoice = jkk::lastOfMonth(d->AccDat()) + dt::encodeTime(23, 59, 59, 999);
    // Debts are stored negative: an invoice of 1500 is recorded as -1500.
    t.PsumAccount = -d->PsumSNdsCurr();
    t.CurrencyID = d->CurrencyId();
    t.OrgID = d->OrgId();
    d->SetMoneyControlId(CreateMoneyControlByDoc(contractOf(d), d, t));
    return true;
}

bool closeCostsProforma(TFlowCloseArgs &A)
{
    TpdJkkAccountCostsDoc *d = costInvoice(A.Doc);
    std::unique_ptr<TPDList> children(CreateListByBoundScript(
        &TpdJkkAccountCostsDocList::staticMetaObject, d->Session(), &TpdJkkAccountCostsDoc::staticMetaObject,
        S("CreateByParent"), {S("ID")}, {qint64(d->GetID())}));
    // One child with a record is enough to stop. The procedure still returns true, so the proforma
    // closes without a record of its own.
    for (int i = 0; i < children->Count(); ++i)
        if (static_cast<TpdJkkAccountCostsDoc *>(children->Items(i))->MoneyControlId() != 0) {
            // The first letter is a Latin C, as users know the text.
            ShowTrayBalloon(S("Внимание"), S("Cчёт был поставлен на баланс. Постановка на баланс прервана"),
                            BalloonKind::Info);
            return true;
        }
    // The child invoices that continue this record are what the contract
    // is billed: the record stays off the contract's invoiced total.
    TpdMoneyControl record(d->Session());
    // When the document already names a record, that one is loaded and overwritten instead of a
    // second one being made.
    if (d->MoneyControlId() != 0)
        record.Load(d->MoneyControlId());
    record.SetCurrencyId(d->CurrencyId());
    record.SetFlowProcessInId(d->FlowProcessInID());
    record.SetNumDoc(FloatToStr(d->Num()));
    record.SetOrgID(d->OrgId());
    record.SetDatInvoice(d->Dat());
    record.SetContractId(d->ContractId());
    record.SetInfo(d->Info());
    record.SetPsumAccount(-d->PsumSNdsCurr());
    record.SetTypeDKFull(TypeDKToInt(tdkDebet));
    record.SetDocType(TpdMoneyControl::dtParentFree);
    record.SetIdDoc(d->GetID());
    record.SetIdAccount(d->GetID());
    record.SetTableName(d->TableNameUpper());
    record.Save();
    // The identifier is read after Save, when a new record has one, and the document is then saved
    // here to keep it.
    d->SetMoneyControlId(record.GetID());
    d->Save();
    return true;
}

// A parent invoice's record was never added to its contract's total.
bool closesAsParent(TpdFlowDoc *D)
{
    // Disabled entries do not count. The name compared must stay equal to the one registered for
    // closeCostsProforma, letter case aside.
    TpdProcessOutList *closes = D->FlowProcessIn()->ProcessCloseList();
    for (int i = 0; i < closes->Count(); ++i)
        if (closes->Items(i)->Disable() != 1 &&
            closes->Items(i)->ProcExport().compare(S("CloseJkkAccountCostsProforma"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The invoice's debt record goes with the reopen, unless something was
// paid against it; then the reopen is refused and nothing changes.
template <class Doc> void withdrawDebt(Doc *D, TpdContract *Contract)
{
    // Kept in a local because the document's own copy is cleared below, and the catch block needs
    // it to restore it.
    const TObjectID id = D->MoneyControlId();
    if (id == 0)
        return;
    TpdMoneyControl record(D->Session());
    record.Load(id);
    try {
        // The document lets go of the record and is saved before the record is deleted.
        D->SetMoneyControlId(0);
        D->Save();
        if (!record.DeleteByDoc(Contract))
            throw EVeltraError(S("По счёту была оплата. Возобновить работу с документом невозможно"));
        // The withdrawal took the record's amount off the contract: give
        // back what a parent invoice's record never added.
        if (record.ContractId() != 0 && closesAsParent(D)) {
            TpdContract own(D->Session());
            // The caller's contract object is used when it is the one the record names, so its
            // totals stay current in memory; otherwise that contract is loaded into own.
            TpdContract *c = Contract && Contract->GetID() == record.ContractId() ? Contract : &own;
            if (c == &own)
                own.Load(record.ContractId());
            // A record of -1500 puts 1500 back on the first total and leaves the second alone.
            c->AddToTotals(std::abs(record.PsumAccount()), 0);
        }
    } catch (...) {
        // Only the object in memory is repaired here. The exception goes on, so openAccount never
        // reaches Keep.
        TPDLoadingGuard quiet(D);
        D->SetMoneyControlId(id);
        throw;
    }
}

void openAccount(TFlowOpenArgs &A)
{
    TMoneyStep step(A.Doc->Session());
    if (auto *cost = qobject_cast<TpdJkkAccountCostsDoc *>(A.Doc)) {
        // Before the record: the penalty lines refer to it.
        DropPenaltyDocs(cost);
        withdrawDebt(cost, contractOf(cost));
    } else if (auto *rent = qobject_cast<TpdJkkAccountRentDoc *>(A.Doc)) {
        DropPenaltyDocs(rent);
        withdrawDebt(rent, rent->ContractId() != 0 ? rent->Contract() : nullptr);
    } else {
        throw EVeltraError(S("The procedure is meant for rent and cost invoices"));
    }
    // Reached only when nothing above has thrown, so the penalty documents and the record go
    // together or not at all.
    step.Keep();
}
} // namespace

// Newest first, as each document continues the one before it. A closed or
// exported one is a claim made already: the reopen is refused.
void DropPenaltyDocs(TpdFlowDoc *D)
{
    TDMSession *s = D->Session();
    std::vector<std::unique_ptr<TpdFinMoneyFineDoc>> chain;
    // Follows the chain by identifier: invoice 10 leads to penalty 20, which leads to 30, and the
    // deletes then run 30, 20. The whole chain is checked before anything is deleted, so a closed
    // document further along leaves the earlier ones in place.
    for (TObjectID source = D->GetID(); source != 0;) {
        std::unique_ptr<TpdFinMoneyFineDoc> d(TpdFinMoneyFineDoc::FindByDoc(s, source));
        // Ends at the last document, or at one already collected, which would otherwise make the
        // loop endless.
        if (!d || std::any_of(chain.begin(), chain.end(), [&](const auto &c) { return c->GetID() == d->GetID(); }))
            break;
        if (d->ProcessStatusID() == TpdFlowDoc::psClosed || d->ProcessStatusID() == TpdFlowDoc::psExported)
            throw EVeltraError(S("Документ по пени закрыт. Возобновление невозможно."));
        // The identifier has to be read before d is moved into the chain.
        source = d->GetID();
        chain.push_back(std::move(d));
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->Delete();
}

void registerJkkCloseProcedures()
{
    const QMetaObject *cost = &TpdJkkAccountCostsDoc::staticMetaObject;
    TFlowCloseFactory *close = TFlowCloseFactory::Instance();
    close->RegisterProc(S("CheckCheckSumsInAccountCostsSumsIn"), checkSums, S("Проверка суммы в счетах за коммуналку"),
                        cost, S("$Revision:1.6$"));
    close->RegisterProc(S("CloseJkkAccountCostsDoc"), closeCostsDoc, S("Поставить на баланс кредитора"), cost,
                        S("$Revision:1.6$"));
    close->RegisterProc(S("CloseJkkAccountCostsProforma"), closeCostsProforma, S("Поставить на баланс проформу"), cost,
                        S("$Revision:1.6$"));
    TFlowOpenFactory *open = TFlowOpenFactory::Instance();
    // openAccount is registered once for each invoice class and tells them apart by casting.
    open->RegisterProc(S("OpenJkkAccountCost"), openAccount, S("Открытие комуналки с удалением документов пени"), cost,
                       S("$Revision:1.5$"));
    open->RegisterProc(S("OpenJkkAccountRent"), openAccount,
                       S("Открытие арендных документов с удалением документов пени"),
                       &TpdJkkAccountRentDoc::staticMetaObject, S("$Revision:1.5$"));
}
