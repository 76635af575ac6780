/*
 * Holds the close and open procedures of the enterprise documents and registers them by name in
 * the two flow factories. A procedure gets the document from its arguments and refuses by
 * throwing. Closing creates or updates a linked record and stores its ID in the document;
 * reopening uses that ID to withdraw it. The mutual offset instead links its money documents to
 * itself through ParentDocId, which its open procedure uses to find and delete them. Procedures
 * that save several objects wrap the work in a TMoneyStep and call Keep last.
 */
#include "fin_ent_procedures.h"
#include "fin_locks.h"
#include "fin_proc_doc.h"
#include "fin_pd_account.h"
#include "fin_pd_ent_accounts.h"
#include "fin_pd_ent_contract.h"
#include "fin_pd_money_doc2.h"
#include "fin_pd_proforma.h"
#include "fin_pd_salary.h"
#include "fin_settings.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include <QSet>
#include <cmath>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// Whole-number text of a document number. Going through qint64 matters for long numbers:
// QString::number on the double 1234567 would give "1.23457e+06", here it gives "1234567".
QString numText(double Num) { return QString::number(qint64(std::llround(Num))); }

// Passes the contract on only when the document names one; with ID 0 the callee gets null and not
// an empty contract object.
TpdContract *contractOr0(TObjectID ID, TpdContract *Contract) { return ID != 0 ? Contract : nullptr; }

// ---- on the balance and off it

// The terms every enterprise close hands over: the task check, no rate, no
// penalty, no payment type, and the record the document already names.
TMoneyControlTerms balanceTerms(TTypeDK Side, TObjectID Existing)
{
    TMoneyControlTerms t;
    t.TypeDK = Side;
    t.CheckTask = true;
    t.MoneyControlID = Existing;
    return t;
}

bool closeEntAccount(TFlowCloseArgs &A)
{
    // Serves both CloseEntAccount and CloseAccountSale; the side of the debt is left to the
    // document's own PutOnBalance.
    ProcDocAs<TpdFinAccount>(A.Doc)->PutOnBalance();
    return true;
}

// A payment against the record keeps the invoice closed: the refusal is an
// error the user sees (a balloon may have no tray to show in).
void openEntAccount(TFlowOpenArgs &A) { ProcDocAs<TpdFinAccount>(A.Doc)->TakeOffBalance(); }

bool closeChek(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinAccount>(A.Doc);
    // An unset DatWire is refused, and so is one on an earlier day than Dat. The floor drops the
    // time of day: Dat 45000.75 with DatWire 45000.25 passes, DatWire 44999.9 does not.
    if (d->DatWire() == 0 || std::floor(d->DatWire()) < std::floor(d->Dat()))
        throw EVeltraError(S("Неправильное заполнение дат"));
    return true;
}

bool closeFinSalary(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinSalary>(A.Doc);
    TMoneyStep step(d->Session());
    // The order matters: the accrual is calculated and saved before the debt record is built from
    // it.
    d->Calculate();
    d->Save();
    d->BuildMoneyControl();
    step.Keep();
    return true;
}

void openFinSalary(TFlowOpenArgs &A)
{
    auto *d = ProcDocAs<TpdFinSalary>(A.Doc);
    // The lambda lets the helper write the document's record field without knowing its class. No
    // contract is involved, hence the null; the text is the refusal shown when a payment exists.
    WithdrawDebtRecord(d, d->MoneyControlID(), [d](TObjectID v) { d->SetMoneyControlID(v); }, nullptr, true,
                   S("По счёту была оплата. Возобновить работу с документом невозможно"));
}

bool closeAccountsDocBn(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinEntAccountsDocBn>(A.Doc);
    TMoneyStep step(d->Session());
    TMoneyControlTerms t = balanceTerms(tdkDebet, d->MoneyControlId());
    t.OrgID = d->OrgId();
    // The own organisation is the current one: the X mark is no organisation.
    t.OrgSobstvID = 0;
    // Series "AB" and number 17 give "AB 17" here, while Info below starts with the bare number
    // and adds the date.
    t.NumDoc = d->BlankSerie() + S(" ") + numText(d->Num());
    t.Info = numText(d->Num()) + S(" ") + dt::dateToStr(d->Dat());
    t.DatInvoice = d->Dat();
    // The sum goes in negated: a document of 1200 makes a record of -1200. closeProforma uses the
    // same sign for the same side.
    t.PsumAccount = -d->PsumSNds();
    t.CurrencyID = GetCurrencyID();
    // The returned ID must reach the document and be saved within the same step, because
    // openAccountsDocBn finds the record through it.
    d->SetMoneyControlId(CreateMoneyControlByDoc(contractOr0(d->ContractId(), d->Contract()), d, t));
    d->Save();
    step.Keep();
    return true;
}

void openAccountsDocBn(TFlowOpenArgs &A)
{
    auto *d = ProcDocAs<TpdFinEntAccountsDocBn>(A.Doc);
    WithdrawDebtRecord(d, d->MoneyControlId(), [d](TObjectID v) { d->SetMoneyControlId(v); },
                   contractOr0(d->ContractId(), d->Contract()), true,
                   S("Невозможно возобновить работу с документом. По счету была оплата"));
}

// The pro-forma's record is its own: no task check and no contract total.
bool closeProforma(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinProforma>(A.Doc);
    TDMSession *s = d->Session();
    TMoneyStep step(s);
    TpdMoneyControl r(s);
    // A document that already names a record has that one loaded and overwritten, so closing again
    // does not make a second debt. Without an ID the Save below creates a new record.
    if (d->MoneyControlID() != 0)
        r.Load(d->MoneyControlID());
    r.SetCurrencyId(d->CurrencyId());
    r.SetFlowProcessInId(d->FlowProcessInID());
    r.SetNumDoc(numText(d->Num()));
    r.SetOrgID(d->OrgPlatId());
    r.SetDatInvoice(d->Dat());
    r.SetContractId(d->ContractId());
    r.SetInfo(d->Info());
    r.SetPsumAccount(-d->PSumWithNds());
    r.SetTypeDKFull(TypeDKToInt(tdkDebet));
    // The ID and the table name together point back from the record to its document; the ID alone
    // would not tell which table it belongs to.
    r.SetIdDoc(d->GetID());
    r.SetTableName(d->TableNameUpper());
    r.SetModified(true);
    r.Save();
    // Read after the record's Save, since a new record has its ID only then. The document keeps it
    // for openProforma.
    d->SetMoneyControlID(r.GetID());
    d->Save();
    step.Keep();
    return true;
}

void openProforma(TFlowOpenArgs &A)
{
    auto *d = ProcDocAs<TpdFinProforma>(A.Doc);
    WithdrawDebtRecord(d, d->MoneyControlID(), [d](TObjectID v) { d->SetMoneyControlID(v); }, nullptr, false,
                   S("По данной проформе проведена операция"));
}

// The order's work lines as stored: one on an accounts document keeps the
// order closed.
void openFinOrder(TFlowOpenArgs &A)
{
    auto *order = ProcDocAs<TpdFinEntOrder>(A.Doc);
    order->DropAccountsLines();
    TpdFinEntAccountsLineList *lines = order->GetAccountsLines();
    for (int i = 0; i < lines->Count(); ++i)
        if (lines->Items(i)->DocId() != 0)
            throw EVeltraError(S("Линии документа включены в счет."));
}

// ---- the finance contract of a service contract

bool createContractParented(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinEntContract>(A.Doc);
    TMoneyStep step(d->Session());
    // The document's own copy: the document saves it again when it is saved.
    TpdContract *c = d->Contract();
    // Only a contract without an ID is initialised. An existing one keeps it and has the fields
    // below overwritten, so closing again updates the same contract.
    if (!c->HasID())
        c->InitNew(QVariant());
    c->SetCurrencyID(GetCurrencyID());
    c->SetDat(d->DatBeg());
    c->SetDatBeg(d->DatBeg());
    c->SetNum(d->Num());
    c->SetNumContract(d->NumContract());
    c->SetDatEnd(d->DatEnd());
    c->SetOrgKontrID(d->OrgId());
    c->SetRem(d->FlowProcessName());
    c->SetFormulaOrg(S("Покупатель"));
    c->Save();
    // The link is set after the contract's Save, which gives a new contract its ID.
    d->SetContractId(c->GetID());
    d->Save();
    step.Keep();
    return true;
}

// ---- mutual offset

// The document class of Process when it is a money document, else the base.
const QMetaObject *moneyDocClass(TDMSession *Session, TObjectID Process)
{
    TpdProcessIn p(Session);
    // Process 0 is not loaded; the class name of the empty process is then looked up, and a miss
    // falls back to the base class below.
    if (Process != 0)
        p.Load(Process);
    const QMetaObject *cls = FindPDClass(p.PDSClass());
    // inherits() also accepts the class itself. The check guarantees a TpdFinMoneyDoc2 or a
    // descendant, which the static_cast in createMoneyDoc2Vz depends on.
    return cls && cls->inherits(&TpdFinMoneyDoc2::staticMetaObject) ? cls : &TpdFinMoneyDoc2::staticMetaObject;
}

// Each line's debt is settled by a money document of its own, as far as the
// smaller of the two sides (what is owed to the counterparty and what it
// owes) reaches: the offset amount is spent once on each side.
bool createMoneyDoc2Vz(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    TDMSession *s = d->Session();
    TMoneyStep step(s);
    TpdFlowLineDatNumList *lines = d->Lines();
    // First pass: the remaining debts are summed by sign. Lines without a debt record take no part
    // in either pass.
    double positive = 0, negative = 0;
    for (int i = 0; i < lines->Count(); ++i) {
        auto *l = static_cast<TpdFinMoneyLine2Org *>(lines->Items(i));
        if (l->MoneyControlId() == 0)
            continue;
        const double rest = l->MoneyControl()->PsumOst();
        if (rest > 0)
            positive += rest;
        else
            negative += std::abs(rest);
    }
    // The smaller side limits the offset. Rests of 100, 50 and -120 give 150 against 120, so 120
    // is offset.
    const double offset = d->Currency()->Round(std::min(positive, negative));
    // Each side spends its own copy of the amount. With 120, the rest of 100 leaves 20, the rest
    // of 50 is settled for 20, and the -120 uses up the other budget.
    double budgetPlus = offset, budgetMinus = offset;
    const TObjectID mol = GetUserConstID(S("MOL"));
    for (int i = 0; i < lines->Count(); ++i) {
        auto *src = static_cast<TpdFinMoneyLine2Org *>(lines->Items(i));
        if (src->MoneyControlId() == 0)
            continue;
        TpdMoneyControl *record = src->MoneyControl();
        const double rest = record->Currency()->Round(record->PsumOst());
        // The side of the debt decides whether its budget is spent; a
        // settled debt has nothing to offset.
        if (rest == 0 || (rest > 0 && budgetPlus <= 0) || (rest < 0 && budgetMinus <= 0))
            continue;
        // The sign of the rest picks the process, and with it the class of the new document.
        const TObjectID process = rest > 0 ? GetFinMoneyDocIn(s) : GetFinMoneyDocOut(s);
        // Owned by this pass of the loop: the object is freed at the end of it, after its last
        // Save.
        std::unique_ptr<TPDObject> made(TPDObject::Create(moneyDocClass(s, process), s));
        auto *n = static_cast<TpdFinMoneyDoc2 *>(made.get());
        n->InitNew(QVariant());
        n->SetFlowProcessInID(process);
        n->SetProcessStatusID(TpdFlowDoc::psInWork);
        n->SetNum(n->GetNextNum());
        n->SetDat(GetDateWork());
        // This link marks the document as made by the offset: openMoneyDoc2Vz searches by it, and
        // canOpenFinMoneyDoc refuses to open a document that has it.
        n->SetParentDocId(d->GetID());
        n->SetOrgId(d->OrgId());
        n->SetCurrencyId(d->CurrencyId());
        n->SetTypeOplIndex(d->TypeOplIndex());
        n->SetFinArticleID(d->FinArticleID());
        n->SetMolTgtId(mol);
        n->SetOrgSobstvID(record->OrgSobstvID());
        n->SetDistrib(S("T"));
        // Saved ahead of its line, because the line needs the document's ID.
        n->Save();

        TpdFinMoneyLine2Org *l = n->NewLine();
        l->SetDocId(n->GetID());
        {
            // No rate is looked up and nothing is marked by these two.
            TPDLoadingGuard quiet(l);
            l->SetCurrencyId(n->CurrencyId());
            l->SetCourse(d->Course());
        }
        l->SetOrgId(n->OrgId());
        l->SetTypeOplIndex(n->TypeOplIndex());
        l->SetFinArticleID(d->FinArticleID());
        l->SetMoneyControlId(record->GetID());
        double amount;
        if (rest > 0) {
            // The last debt reached may be settled in part: a rest of 50 with 20 left in the
            // budget gives an amount of 20.
            amount = std::min(std::abs(rest), budgetPlus);
            l->SetPsumIn(0);
            l->SetPsumOut(amount);
            // The whole rest is subtracted, not the amount, so the budget may drop below zero (20
            // - 50 = -30). The "<= 0" test above takes that as spent.
            budgetPlus -= std::abs(rest);
        } else {
            amount = std::min(std::abs(rest), budgetMinus);
            l->SetPsumOut(0);
            l->SetPsumIn(amount);
            budgetMinus -= std::abs(rest);
        }
        n->SetPsum(amount);
        n->SetParentDocId(d->GetID());
        record->SetTypeOplIndex(n->TypeOplIndex());
        if (rest > 0)
            record->SetX(1);
        record->Save();

        l->Save();
        // The line is already saved with its amount when the sums are taken and the document is
        // closed.
        n->CalcSums();
        n->Close();
        n->Save();
        l->Save();

        // The offset document's article is the debt's from now on; the line
        // keeps the one the debt had, for the reopen.
        src->SetFinArticleID(record->ArticleID());
        record->SetArticleID(d->FinArticleID());
        record->Save();
        src->Save();
    }
    step.Keep();
    return true;
}

void openMoneyDoc2Vz(TFlowOpenArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    TDMSession *s = d->Session();
    TMoneyStep step(s);
    // Finds the documents made by createMoneyDoc2Vz through their parent link; the list is owned
    // here and freed on return.
    std::unique_ptr<TpdFinMoneyDoc2List> made(TPDListCreate<TpdFinMoneyDoc2List>::ByFilterValues(
        s, QStringLiteral("ParentDocId"), QVariant(qint64(d->GetID()))));
    // Only the debts a document was made for took the offset's article.
    QSet<TObjectID> offset;
    for (int i = 0; i < made->Count(); ++i) {
        TpdFinMoneyDoc2 *n = made->Items(i);
        TpdFlowLineDatNumList *own = n->Lines();
        // The debts are noted before the document is deleted, as its lines are the only place here
        // that tells which debts were settled.
        for (int j = 0; j < own->Count(); ++j)
            offset << static_cast<TpdFinMoneyLine2Org *>(own->Items(j))->MoneyControlId();
        // Both links are cleared before Open, because canOpenFinMoneyDoc throws while either is
        // set. The document is then reopened before it is deleted.
        n->SetParentDocId(0);
        n->SetDocIDPay(0);
        n->Open();
        n->Delete();
    }
    TpdFlowLineDatNumList *lines = d->Lines();
    for (int i = 0; i < lines->Count(); ++i) {
        auto *l = static_cast<TpdFinMoneyLine2Org *>(lines->Items(i));
        // A debt that was passed over on closing, being settled already or met after its side's
        // budget ran out, kept its own article and must not be given the line's.
        if (l->MoneyControlId() == 0 || !offset.contains(l->MoneyControlId()))
            continue;
        TpdMoneyControl *record = l->MoneyControl();
        // Undoes the swap made on closing, where the line took over the debt's former article.
        record->SetArticleID(l->FinArticleID());
        record->Save();
    }
    step.Keep();
}

void canOpenFinMoneyDoc(TFlowOpenArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    // Either link means another document made this one; it is dissolved by reopening that
    // document, not on its own.
    if (d->ParentDocId() != 0 || d->DocIDPay() != 0)
        throw EVeltraError(S("Документ не может быть открыт - он создан автоматически"));
}
} // namespace

void registerFinEntProcedures()
{
    const QString closeRev = S("$Revision:1.4$"), openRev = S("$Revision:1.1$");
    const QMetaObject *account = &TpdFinAccount::staticMetaObject, *doc2 = &TpdFinMoneyDoc2::staticMetaObject,
                      *bn = &TpdFinEntAccountsDocBn::staticMetaObject, *salary = &TpdFinSalary::staticMetaObject,
                      *proforma = &TpdFinProforma::staticMetaObject;
    // Closing and opening have separate factories, so one name can stand in both:
    // "CreateMoneyDoc2Vz" makes the offset documents in one and removes them in the other. The
    // class argument must fit the cast in the procedure's ProcDocAs.
    TFlowCloseFactory *close = TFlowCloseFactory::Instance();
    close->RegisterProc(S("CloseFinSalary"), closeFinSalary, S("Начисление ЗП"), salary, closeRev);
    close->RegisterProc(S("CloseEntAccount"), closeEntAccount, S("Поставить на баланс кредитора"), account, closeRev);
    close->RegisterProc(S("CloseAccountSale"), closeEntAccount, S("Поставить на баланс дебетора"),
                        &TpdFinAccountSale::staticMetaObject, closeRev);
    close->RegisterProc(S("CreateContractParented"), createContractParented, S("Создание договора"),
                        &TpdFinEntContract::staticMetaObject, closeRev);
    close->RegisterProc(S("CreateMoneyDoc2Vz"), createMoneyDoc2Vz, S("Взаимозачет"), doc2, closeRev);
    close->RegisterProc(S("CloseAccountsDocBn"), closeAccountsDocBn, S("Задолженность по счетам клиентов"), bn,
                        closeRev);
    close->RegisterProc(S("CloseChek"), closeChek, S("Проверить даты"), account, closeRev);
    close->RegisterProc(S("CloseProforma"), closeProforma, S("Поставить на баланс"), proforma, closeRev);

    TFlowOpenFactory *open = TFlowOpenFactory::Instance();
    open->RegisterProc(S("OpenFinSalary"), openFinSalary, S("Задолженность по начислению з/п"), salary, openRev);
    open->RegisterProc(S("OpenEntAccount"), openEntAccount, S("Снять с баланса"), account, openRev);
    open->RegisterProc(S("CreateMoneyDoc2Vz"), openMoneyDoc2Vz, S("Взаимозачет"), doc2, openRev);
    open->RegisterProc(S("CloseAccountsDocBn"), openAccountsDocBn, S("Задолженность по счетам клиентов"), bn,
                       openRev);
    open->RegisterProc(S("CanOpenFinMoneyDoc"), canOpenFinMoneyDoc, S("Открытие фин. документов"), doc2, openRev);
    open->RegisterProc(S("OpenProforma"), openProforma, S("Снять с баланса"), proforma, openRev);
    open->RegisterProc(S("OpenFinOrder"), openFinOrder, S("Проверить линии в счете"),
                       &TpdFinEntOrder::staticMetaObject, openRev);
}
