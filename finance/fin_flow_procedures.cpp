/*
 * Closes and reopens the finance money documents: a closing procedure writes what the document
 * causes elsewhere, and its opening counterpart takes that back. The effects are cash turnover
 * rows, penalty lines, debt links, card transactions and extra document lines. They are found
 * again through ids and conditions stored on the documents and their lines, so these links must be
 * saved together with the effects. Closing procedures return true when done and refuse by throwing
 * EVeltraError. The functions are reached by name, through the open and close factories filled at
 * the end.
 */
#include "fin_flow_procedures.h"
#include "fin_locks.h"
#include "fin_proc_doc.h"
#include "fin_pd_credit_check.h"
#include "fin_pd_fin_doc.h"
#include "fin_pd_kassir_doc.h"
#include "fin_pd_money_doc.h"
#include "fin_pd_money_doc2.h"
#include "fin_pd_money_doc2_kinds.h"
#include "fin_pd_money_fine_doc.h"
#include "fin_settings.h"
#include "fin_pd_money_oborot.h"
#include "flow_proc_factory.h"
#include "refbooks_constants.h"
#include "fw_dm_object.h"
#include <cmath>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// ---- turnover rows of cash documents

// The document's rows go, and its lines forget them.
void dropTurnover(TpdFinMoneyDoc *D, bool Lines)
{
    // The links are cleared and saved before the rows are deleted, so no saved line points at a
    // row that is gone. Documents whose rows are not made per line pass false and skip this.
    if (Lines) {
        TpdFinMoneyDocContractList *lines = D->MoneyDocContractList();
        for (int i = 0; i < lines->Count(); ++i)
            lines->Items(i)->SetMoneyOborotID(0);
        lines->Save();
    }
    std::unique_ptr<TpdFinMoneyOborotList> rows(TpdFinMoneyOborotList::CreateByDoc(nullptr, D->Session(), D->GetID()));
    rows->DeleteAll();
}

// Undoes closeByMol, which stores no row id on the lines, so only the rows found by the document's
// id have to go.
void openKassaDocMol(TFlowOpenArgs &A)
{
    A.Stop = false;
    dropTurnover(ProcDocAs<TpdFinMoneyDoc>(A.Doc), false);
}

// Undoes closeByLines. That one stores each row's id in its line, hence the true: the links have
// to be reset along with the rows.
void openFinDoc(TFlowOpenArgs &A)
{
    A.Stop = false;
    dropTurnover(ProcDocAs<TpdFinMoneyDoc>(A.Doc), true);
}

// A row with the document's common values and one side of it.
std::unique_ptr<TpdFinMoneyOborot> turnoverRow(TpdFinMoneyDoc *D, bool Source)
{
    // The row comes back unsaved and without an amount: the caller sets the incoming or the
    // outgoing sum and then saves it. Source decides whether person, status and department all
    // come from the giving or from the receiving side of the document.
    auto r = std::make_unique<TpdFinMoneyOborot>(D->Session());
    r->SetPrOborot(TpdFinMoneyOborot::poMovement);
    r->SetOwner(D->GetOwner());
    r->SetChangeTime(D->GetChangeTime());
    r->SetDat(D->DatWire());
    r->SetCurrencyID(D->CurrencyId());
    r->SetDocId(D->GetID());
    r->SetMolId(Source ? D->MolSrcId() : D->MolTgtId());
    r->SetStatusMol(Source ? D->MolSrcStatus() : D->MolTgtStatus());
    r->SetPdrId(Source ? D->PdrSrcId() : D->PdrTgtId());
    return r;
}

// A row per line, of the lines' outgoing or incoming amount.
bool closeByLines(TFlowCloseArgs &A, bool Incoming)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc>(A.Doc);
    TMoneyStep step(d->Session());
    // Rows of an earlier close go first, so closing twice leaves one row per line and not two.
    dropTurnover(d, true);
    A.Stop = false;
    TpdFinMoneyDocContractList *lines = d->MoneyDocContractList();
    for (int i = 0; i < lines->Count(); ++i) {
        TpdFinMoneyDocContract *l = lines->Items(i);
        // Both directions book on the document's source person; Incoming changes only the column
        // the amount goes to.
        std::unique_ptr<TpdFinMoneyOborot> r = turnoverRow(d, true);
        if (Incoming)
            r->SetPsumIn(l->PsumIn());
        else
            r->SetPsumOut(l->PsumOut());
        // The row is saved before its id is read, because the line must keep the id of a stored
        // row. The lines themselves are saved once, after the loop.
        r->Save();
        l->SetMoneyOborotID(r->GetID());
    }
    lines->Save();
    step.Keep();
    return true;
}
bool closeOutByLines(TFlowCloseArgs &A) { return closeByLines(A, false); }
bool closeInByLines(TFlowCloseArgs &A) { return closeByLines(A, true); }

// Cash handed between responsible persons: the giver's row, and the
// taker's when the taker holds it on account.
bool closeByMol(TFlowCloseArgs &A, bool Incoming)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc>(A.Doc);
    TMoneyStep step(d->Session());
    dropTurnover(d, false);
    A.Stop = false;
    // The two rows mirror each other. With Psum 500 and Incoming false, the source person gets 500
    // out and the target 500 in; with Incoming true, the source gets 500 in and the target 500
    // out.
    std::unique_ptr<TpdFinMoneyOborot> src = turnoverRow(d, true);
    if (Incoming)
        src->SetPsumIn(d->Psum());
    else
        src->SetPsumOut(d->Psum());
    src->Save();
    // With any other status the target person gets no row, and the movement shows on the source
    // side alone.
    if (d->MolTgtStatus() == 1) {
        std::unique_ptr<TpdFinMoneyOborot> tgt = turnoverRow(d, false);
        if (Incoming)
            tgt->SetPsumOut(d->Psum());
        else
            tgt->SetPsumIn(d->Psum());
        tgt->Save();
    }
    step.Keep();
    return true;
}
bool closeKassaOutMol(TFlowCloseArgs &A) { return closeByMol(A, false); }
bool closeKassaInMol(TFlowCloseArgs &A) { return closeByMol(A, true); }

// ---- penalties of late payments

// The penalty lines made for an allocation line.
std::unique_ptr<TpdFinMoneyFineLineList> fineLinesOf(TDMSession *Ses, TObjectID AllocationLine)
{
    // The search goes by the payment line's id, which closeFineLines writes into every penalty
    // line it makes.
    return std::unique_ptr<TpdFinMoneyFineLineList>(TPDListCreate<TpdFinMoneyFineLineList>::ByFilterValues(
        Ses, QStringLiteral("MoneyDocContractId"), QVariant(qint64(AllocationLine))));
}

// A document object that was never loaded has no id and counts as open, so a penalty line without
// a document can still be deleted. Exported counts as closed too.
bool fineDocClosed(TpdFinMoneyFineDoc &D)
{
    return D.HasID() &&
           (D.ProcessStatusID() == TpdFlowDoc::psClosed || D.ProcessStatusID() == TpdFlowDoc::psExported);
}

} // namespace

// Works line by line and looks at the penalty document of each. With RefuseClosed it throws at the
// first closed one, when earlier lines may already be deleted and their documents summed again;
// the caller therefore needs a money step around the whole call, kept only at the end.
bool DropFineLines(TDMSession *Ses, TObjectID Line, bool RefuseClosed)
{
    std::unique_ptr<TpdFinMoneyFineLineList> found = fineLinesOf(Ses, Line);
    bool all = true;
    for (int i = 0; i < found->Count(); ++i) {
        TpdFinMoneyFineLine *l = found->Items(i);
        TpdFinMoneyFineDoc fine(Ses);
        if (l->DocId() != 0)
            fine.Load(l->DocId());
        if (fineDocClosed(fine)) {
            if (RefuseClosed)
                throw EVeltraError(S("Документ по пени закрыт. Возобновление невозможно."));
            all = false;
            continue;
        }
        l->Delete();
        // The sums are taken again after the deletion, so the penalty document no longer includes
        // the removed line.
        if (fine.HasID()) {
            fine.CalcSums();
            fine.Save();
        }
    }
    return all;
}

namespace {

// Each line that pays an invoice with a penalty document is charged there
// for the days it came late, capped by the record's ceiling rate.
bool closeFineLines(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    TDMSession *s = d->Session();
    TMoneyStep step(s);
    TpdFlowLineDatNumList *lines = d->Lines();
    for (int i = 0; i < lines->Count(); ++i) {
        auto *pay = static_cast<TpdFinMoneyLine2Org *>(lines->Items(i));
        // Three things must exist before a line is charged: a debt record, an invoice on that
        // record and a penalty document for that invoice. A line lacking one of them is passed
        // over without an error, since not every payment carries a penalty.
        if (pay->MoneyControlId() == 0)
            continue;
        TpdMoneyControl *record = pay->MoneyControl();
        if (record->IdAccount() == 0)
            continue;
        std::unique_ptr<TpdFinMoneyFineDoc> fine(TpdFinMoneyFineDoc::FindByDoc(s, record->IdAccount()));
        if (!fine)
            continue;
        // A close after a reopen that kept the lines charges the payment once.
        if (!DropFineLines(s, pay->GetID(), false))
            continue;
        auto *l = static_cast<TpdFinMoneyFineLine *>(fine->Lines()->New());
        l->SetOrgId(pay->OrgId());
        l->SetCurrencyId(pay->CurrencyId());
        // The payment line's own contract comes first; the debt record's contract fills in only
        // when the line has none.
        l->SetContractId(pay->ContractId() != 0 ? pay->ContractId() : record->ContractId());
        l->SetMoneyControlId(record->GetID());
        // This id is the only way back from the penalty to the payment: DropFineLines searches by
        // it, so without it a reopen would leave the penalty standing.
        l->SetMoneyDocContractId(pay->GetID());
        l->ChargePayment(record, d->Dat(), pay->PsumCur());
        l->Save();
        // The line is saved before the document is summed and saved, the same order DropFineLines
        // follows after a deletion.
        fine->CalcSums();
        fine->Save();
    }
    step.Keep();
    return true;
}

// The reverse of closeFineLines. Lines without an id were never stored, so no penalty can refer to
// them. A closed penalty document throws out of the loop before Keep, and the reopening is refused
// as a whole.
void openFineLines(TFlowOpenArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    TMoneyStep step(d->Session());
    TpdFlowLineDatNumList *lines = d->Lines();
    for (int i = 0; i < lines->Count(); ++i)
        if (lines->Items(i)->HasID())
            DropFineLines(d->Session(), lines->Items(i)->GetID(), true);
    step.Keep();
}

// ---- the cashier report

// The document's amount leaves the line that counted it, and the link goes
// too, so that closing again enters it once.
void openToKassirDoc(TFlowOpenArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    // No link means the document was never entered into a cashier report, and there is nothing to
    // take back.
    if (d->FinKassirLineId() == 0)
        return;
    TpdFinKassirLine l(d->Session());
    l.Load(d->FinKassirLineId());
    // If the report line no longer exists, only the document's link is cleared.
    if (l.HasID()) {
        // The sign of PsumDoc tells the side. An amount of 50 lowers the incoming turnover by 50;
        // an amount of -30 is added to the outgoing turnover, so 100 becomes 70.
        if (d->PsumDoc() > 0)
            l.SetPsumCurrOborotIn(l.PsumCurrOborotIn() - d->PsumDoc());
        else
            l.SetPsumCurrOborotOut(l.PsumCurrOborotOut() + d->PsumDoc());
        // The closing balance is derived and must follow each change of turnover: opening 1000,
        // incoming 250 and outgoing 100 give 1150.
        l.SetPsumCurrOut(l.PsumCurrIn() + l.PsumCurrOborotIn() - l.PsumCurrOborotOut());
        l.Save();
    }
    d->SetFinKassirLineId(0);
    d->Save();
}

// ---- allocation documents

bool createPrepayment(TFlowCloseArgs &A)
{
    auto *doc = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    // The process may name a document class of its own. It is used only if it derives from
    // TpdFinMoneyDoc2, because the static cast below relies on that; otherwise the document's own
    // class is taken.
    const QMetaObject *cls = FindPDClass(doc->FlowProcessIn()->PDSClass());
    if (!cls || !cls->inherits(&TpdFinMoneyDoc2::staticMetaObject))
        cls = doc->metaObject();
    std::unique_ptr<TPDObject> o(TPDObject::Create(cls, doc->Session()));
    // The document is read again by its id into a separate object, and the free sum, the new line
    // and the saves all belong to that object, not to A.Doc.
    o->Load(doc->GetID());
    auto *d = static_cast<TpdFinMoneyDoc2 *>(o.get());
    const double free = d->GetPsumFree();
    // Rounding comes before the comparison: with two decimals, a free sum of 0.004 is nothing and
    // must not make a line.
    if (d->Currency()->Round(free) == 0)
        return true;
    d->SetDistrib(QStringLiteral("T"));
    d->SetPSumOst(free);
    TpdFinMoneyLine2Org *l = d->NewLine();
    l->SetCurrencyId(d->CurrencyId());
    l->SetCourse(d->Course());
    l->SetFinArticleID(d->FinArticleID());
    // Direction 2 puts the sum in the outgoing column, every other direction in the incoming one.
    if (d->GetDirection() == 2)
        l->SetPsumOut(free);
    else
        l->SetPsumIn(free);
    // The new line has taken the whole free sum, so the document keeps no remainder.
    d->SetPSumOst(0);
    d->Save();
    l->Save();
    return true;
}

// In the document's currency: sums that differ only past its decimals agree.
bool checkSumInLines(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    double sum = 0;
    TpdFlowLineDatNumList *lines = d->Lines();
    for (int i = 0; i < lines->Count(); ++i)
        sum += static_cast<TpdFinMoneyLine2Org *>(lines->Items(i))->PSumInOut();
    TpdCurrency *c = d->Currency();
    if (c->Round(sum) != c->Round(d->Psum()))
        throw EVeltraError(S("Сумма по линиям не совпадает с суммой документа!"));
    return true;
}

// Only checks and writes nothing; the first line without a contract stops the close, and a
// document without lines passes.
bool checkContract(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    TpdFlowLineDatNumList *lines = d->Lines();
    for (int i = 0; i < lines->Count(); ++i)
        if (static_cast<TpdFinMoneyLine2Org *>(lines->Items(i))->ContractId() == 0)
            throw EVeltraError(S("Не заполнен договор в линии"));
    return true;
}

// ---- card checks and card statements

// The VAT and commission lines after each line the document had.
bool closeCreditCheckNds(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2CrCheck>(A.Doc);
    TpdFlowLineDatNumList *lines = d->Lines();
    // The ids are collected first because AddNdsLine makes the list grow. A loop over the live
    // list would reach the added lines too and make further lines for them.
    QList<TObjectID> own;
    for (int i = 0; i < lines->Count(); ++i)
        own << lines->Items(i)->GetID();
    for (TObjectID id : own)
        if (lines->LocateByID(id))
            d->AddNdsLine(true);
    return true;
}

// Takes back closeCreditCheckNds by finance article, not by a stored link: every line with the
// VAT, incoming VAT or bank commission article goes, whoever entered it.
void openCreditCheckNds(TFlowOpenArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2CrCheck>(A.Doc);
    QList<TObjectID> special;
    for (TpdArticle *a : {GetFinArticleNds(d), GetFinArticleNdsIn(d), GetArticleBankKom(d)})
        if (a->GetID() != 0)
            special << a->GetID();
    TpdFlowLineDatNumList *lines = d->Lines();
    // Running from the end keeps the indexes of the lines still to be visited unchanged by a
    // deletion.
    for (int i = lines->Count() - 1; i >= 0; --i)
        if (special.contains(static_cast<TpdFinMoneyLine2Org *>(lines->Items(i))->FinArticleID()))
            lines->DeleteAt(i);
    lines->Save();
}

// Each line finds the debt of its transaction number.
bool closeWebPay(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    TpdFlowLineDatNumList *lines = d->Lines();
    for (int i = 0; i < lines->Count(); ++i) {
        auto *l = static_cast<TpdFinMoneyLine2Org *>(lines->Items(i));
        // The transaction number is in the line's Info. The search is limited to debit records of
        // the document's organisation and currency; if several match, the first is used.
        std::unique_ptr<TpdMoneyControlList> found(TpdMoneyControlList::CreateByFlowProcIn(
            d->Session(), tdkDebet, d->OrgId(), 0, d->CurrencyId(), 0, 0, l->Info(), 0));
        if (found->Count() == 0)
            throw EVeltraError(S("Не найдены данные в таблице баланса транз №") + l->Info());
        TpdMoneyControl *r = found->Items(0);
        l->SetMoneyControlId(r->GetID());
        const double in = l->PsumIn();
        l->SetPsumIn(0);
        l->SetPsumIn(in);
        l->SetPsumMoneyControlIn(r->PsumOst());
        l->Save();
    }
    return true;
}

// ---- card transactions from a card statement

struct TCardLineStates
{
    // The condition ids are looked up once when the object is made, so one close uses the same
    // three for all its lines.
    TObjectID ok = GetConstID(S("FIN_LINE_OK")), bad = GetConstID(S("FIN_LINE_BAD")),
              checkBad = GetConstID(S("FIN_CREDIT_CHECK_BAD"));
    // A line an earlier close of the document already counted keeps its
    // count: closing again after a reopen must not add it twice.
    bool counted(TpdFinMoneyLine2Org *L) const
    {
        // The test for 0 matters when a constant resolves to 0: an unmarked line would then equal
        // it and be taken for counted.
        return L->ConditionID() != 0 && (L->ConditionID() == ok || L->ConditionID() == bad);
    }
};

// The line's amount as the transaction counts it: a refund lowers it.
double signedCardSum(TpdFinMoneyLine2Org *L) { return L->PsumOut() != 0 ? -L->PsumCur() : L->PsumCur(); }

// Changes the remark in memory only, adding each message on its own line. The callers save the
// document once after their loop, if anything was noted.
void noteNotFound(TpdFinMoneyDoc2 *D, const QString &Text)
{
    D->SetRem(D->Rem().isEmpty() ? Text : D->Rem() + S("\n") + Text);
}

// Each line finds its transaction by number, day and currency, or makes a
// marked one; either way the transaction takes the line's amount.
bool createCCChecksWithoutMoney(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    const TCardLineStates st;
    TpdFlowLineDatNumList *lines = d->Lines();
    bool noted = false;
    for (int i = 0; i < lines->Count(); ++i) {
        auto *l = static_cast<TpdFinMoneyLine2Org *>(lines->Items(i));
        if (st.counted(l))
            continue;
        std::unique_ptr<TpdScsSpCreditCheck> c(
            TpdScsSpCreditCheck::CreateByDateNumCurrency(d->Session(), l->Info(), l->CurrencyId(), l->Dat()));
        if (c->HasID()) {
            // The condition set here is what counted() looks for at the next close, so it is saved
            // with the line in both branches.
            l->SetConditionID(st.ok);
        } else {
            c->SetDatOper(l->Dat());
            c->SetNumCreditCheck(l->Info());
            c->SetCurrencyId(l->CurrencyId());
            c->SetOrderNumber(l->AddInfo());
            c->SetConditionID(st.checkBad);
            l->SetConditionID(st.bad);
            noteNotFound(d, S("Не найдено продажи по ид транзакции ") + c->NumCreditCheck() + S(" карта ") + l->AddInfo());
            noted = true;
        }
        l->Save();
        // Adds to the sum the transaction already has: 100 and a refund of 30 give 70.
        c->SetPsumCurr(c->PsumCurr() + signedCardSum(l));
        c->SetOrgID(d->OrgId());
        c->Save();
    }
    if (noted)
        d->Save();
    return true;
}

// Each line finds a transaction by number, approval code and day; a line
// without one makes a marked transaction of its own amount.
bool createChecksFullInfo(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    const TCardLineStates st;
    TpdFlowLineDatNumList *lines = d->Lines();
    bool noted = false;
    for (int i = 0; i < lines->Count(); ++i) {
        auto *l = static_cast<TpdFinMoneyLine2Org *>(lines->Items(i));
        if (st.counted(l))
            continue;
        std::unique_ptr<TpdScsSpCreditCheckList> found(
            TpdScsSpCreditCheckList::CreateByInfoApprovalCode(d->Session(), l->Info(), l->AddInfo(), l->Dat()));
        // A transaction that is found is left as it is, its sum included; only the line is marked.
        // This differs from createCCChecksWithoutMoney, which adds the amount in that case too.
        if (found->Count() > 0) {
            l->SetConditionID(st.ok);
            l->Save();
            continue;
        }
        TpdScsSpCreditCheck c(d->Session());
        c.SetDatOper(l->Dat());
        c.SetNumCreditCheck(l->Info());
        c.SetApprovalCode(l->AddInfo());
        c.SetTransactionType(2);
        c.SetCurrencyId(l->CurrencyId());
        c.SetOrderNumber(l->AddInfo());
        // The sum is set, not added to, because the transaction is new and belongs to this line
        // alone.
        c.SetPsumCurr(signedCardSum(l));
        c.SetOrgID(d->OrgId());
        c.SetConditionID(st.checkBad);
        l->SetConditionID(st.bad);
        l->Save();
        noteNotFound(d, S("Не найдено продажи по номеру ") + c.NumCreditCheck() + S(" код автор.") + l->AddInfo());
        c.Save();
        noted = true;
    }
    if (noted)
        d->Save();
    return true;
}

// The balance before the payment, as the line met it.
void openWebPay(TFlowOpenArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    TpdFlowLineDatNumList *lines = d->Lines();
    for (int i = 0; i < lines->Count(); ++i) {
        auto *l = static_cast<TpdFinMoneyLine2Org *>(lines->Items(i));
        if (l->MoneyControlId() == 0)
            continue;
        // The payment is subtracted from the record's present balance: 120 with a payment of 20
        // gives 100. Lines without a debt record are skipped.
        l->SetPsumMoneyControlIn(l->MoneyControl()->PsumOst() - l->PsumIn());
        l->Save();
    }
}

// ---- invoices and proformas

// A refusal keeps the invoice closed and says why: an exception the user
// sees, not a balloon that no tray may show.
void openAccountDoc(TFlowOpenArgs &A)
{
    auto *d = ProcDocAs<TpdFinDoc>(A.Doc);
    // The record's id goes in together with a setter, so the shared routine can change the link
    // without knowing the document's class. A null contract stands for an invoice that has none.
    WithdrawDebtRecord(d, d->MoneyControlId(), [d](TObjectID v) { d->SetMoneyControlId(v); },
                       d->ContractId() != 0 ? d->Contract() : nullptr, true,
                       S("По счёту была оплата. Возобновить работу с документом невозможно"));
}

// Uses the same routine as openAccountDoc, but passes no contract even if the proforma has one.
void openAccountProforma(TFlowOpenArgs &A)
{
    auto *d = ProcDocAs<TpdFinDoc>(A.Doc);
    WithdrawDebtRecord(d, d->MoneyControlId(), [d](TObjectID v) { d->SetMoneyControlId(v); }, nullptr, false,
                       S("По данной проформе проведена операция"));
}
} // namespace

// Binds the names to the functions. The class given with a name must be the one its function asks
// of ProcDocAs, or derive from it. Several names may share a function: salaries, advance reports
// and cash paid to organisations all close through closeOutByLines.
void registerFinFlowProcedures()
{
    TFlowOpenFactory *open = TFlowOpenFactory::Instance();
    const QString openRev = S("$Revision:1.2$"), closeRev = S("$Revision:1.5$");
    const QMetaObject *money = &TpdFinMoneyDoc::staticMetaObject, *doc2 = &TpdFinMoneyDoc2::staticMetaObject,
                      *fin = &TpdFinDoc::staticMetaObject;
    open->RegisterProc(S("OpenKassaDocMol"), openKassaDocMol, S("Возобновление работы с отчетом кассира"), money, openRev);
    open->RegisterProc(S("OpenFinDoc"), openFinDoc, S("Возобновление работы с банковской выпиской"), money, openRev);
    open->RegisterProc(S("OpenFinMoneyDoc2Org4FineLine"), openFineLines, S("Возобновление работы с пеней для орг."), doc2,
                       openRev);
    open->RegisterProc(S("OpenFinMoneyDoc2ToKassirDoc"), openToKassirDoc, S("Удалить из отчета кассира "), doc2, openRev);
    const QMetaObject *crCheck = &TpdFinMoneyDoc2CrCheck::staticMetaObject;
    open->RegisterProc(S("OpenCreditCheckNds"), openCreditCheckNds, S("Удалить доп линии "), crCheck, openRev);
    open->RegisterProc(S("OpenWebPay"), openWebPay, S("Возобновление работы с выпиской WebPay"), crCheck, openRev);
    open->RegisterProc(S("OpenAccountDoc"), openAccountDoc, S("Снять с баланса инвойс"), fin, openRev);
    open->RegisterProc(S("OpenAccountProforma"), openAccountProforma, S("Снять с баланса проформу"), fin, openRev);

    TFlowCloseFactory *close = TFlowCloseFactory::Instance();
    close->RegisterProc(S("CloseSalaryOut"), closeOutByLines, S("Закрытие работы с зарплатой"), money, closeRev);
    close->RegisterProc(S("CloseAvansReport"), closeOutByLines, S("Закрытие работы с авансовым отчетом"), money, closeRev);
    close->RegisterProc(S("CloseKassaOutOrg"), closeOutByLines, S("Закрытие работы с касса (выб) орг."), money, closeRev);
    close->RegisterProc(S("CloseKassaInOrg"), closeInByLines, S("Закрытие работы с касса (пост) орг."), money, closeRev);
    close->RegisterProc(S("CloseKassaOutMol"), closeKassaOutMol, S("Закрытие работы с касса (выб) МОЛ"), money, closeRev);
    close->RegisterProc(S("CloseKassaInMol"), closeKassaInMol, S("Закрытие работы с касса (пост) МОЛ"), money, closeRev);
    close->RegisterProc(S("CloseFinMoneyDoc2Org4FineLine"), closeFineLines, S("Закрытие работы с разноской"), doc2,
                        closeRev);
    close->RegisterProc(S("CloseCreditCheckNds"), closeCreditCheckNds, S("Добавить линии комиссия банка и НДС"),
                        &TpdFinMoneyDoc2CrCheck::staticMetaObject, closeRev);
    close->RegisterProc(S("CreatePrepayment"), createPrepayment, S("Создавать линии предоплаты"), doc2, closeRev);
    close->RegisterProc(S("CheckSumInLines"), checkSumInLines, S("Проверять суммы в линиях"), doc2, closeRev);
    close->RegisterProc(S("CheckContract"), checkContract, S("Проверять договор в линиях"), doc2, closeRev);
    close->RegisterProc(S("CloseWebPay"), closeWebPay, S("Закрытие работы с выпиской WebPay"), doc2, closeRev);
    close->RegisterProc(S("CreateCCChecksWithoutMoney"), createCCChecksWithoutMoney,
                        S("Создание кредитных чеков без постановки на баланс"), doc2, closeRev);
    close->RegisterProc(S("CreateChecksFullInfo"), createChecksFullInfo,
                        S("Создание кредитных чеков по номеру и коду авторизации для ненайденных"), doc2, closeRev);
}
