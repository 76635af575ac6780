// The enterprise documents' close and open procedures on Firebird, run by
// the engine from the documents' processes: invoices go on the balance once
// and a paid one stays closed, a supplier invoice's dates are checked, a
// mutual offset settles the smaller side with money documents of its own and
// dissolves them on reopen, a pro-forma, a salary accrual and a non-cash
// accounts document come off the balance only while nothing was paid, an
// order whose lines were billed stays closed, and a service contract makes
// and then updates its finance contract.
#include "error_of.h"
#include "fin_alloc_fixture.h"
#include "fin_ent_fixture.h"
#include "fin_pd_account.h"
#include "fin_pd_ent_accounts.h"
#include "fin_pd_ent_contract.h"
#include "fin_pd_process_in.h"
#include "fin_pd_proforma.h"
#include "fin_settings.h"
#include "flow_pd_processes.h"
#include "flow_pd_task.h"
#include "refbooks_constants.h"

namespace {

using finfx::AllocTest;

// Close and open procedures of the process by name, in this order.
void addProcedures(TDMSession *Session, TObjectID Process, const QStringList &Close, const QStringList &Open)
{
    // Appends the names to the process's own list, all close procedures first and then the open
    // ones, so the order of the names is the order of the rows. The caller commits.
    std::unique_ptr<TpdFinProcessIn> p(TPDObject::CreateById<TpdFinProcessIn>(Session, Process));
    for (int kind : {int(ekClose), int(ekOpen)})
        for (const QString &name : kind == ekClose ? Close : Open) {
            TpdProcessOut *e = p->ProcessList()->New();
            // The enumeration's number doubles as the position in the type's list of values, which
            // is why the loop runs over plain integers.
            e->TypeObject()->SetValueIndex(kind);
            e->SetProcExport(name);
            e->SetName(name);
        }
    p->Save();
}

// Fixture for documents closed and opened through their processes. Checks mostly read the database
// and not the document, because after a refused step and a rollback the object in memory may no
// longer agree with its row.
class FinEntProcs : public AllocTest
{
protected:
    void TearDown() override
    {
        // The offset tests point these two settings at processes of their own. They are set back
        // to 0 and committed while the session is still there, before the base class clears up.
        SetFinMoneyDocIn(session, 0);
        SetFinMoneyDocOut(session, 0);
        session->Commit();
        AllocTest::TearDown();
    }

    // A process with a task whose close and open procedures are the names given.
    TObjectID processWith(const QString &Kod, const QStringList &Close, const QStringList &Open = {})
    {
        // The task is saved first because the process is created with its id.
        TpdTask task(session);
        task.SetName(QStringLiteral("Задача ") + Kod);
        task.Save();
        const TObjectID id = process(Kod, task.GetID());
        addProcedures(session, id, Close, Open);
        session->Commit();
        return id;
    }

    // A saved invoice of 100 + 20 % VAT of the buyer on a contract.
    template <class Doc> std::unique_ptr<Doc> invoiceOn(TObjectID Process, TObjectID Contract)
    {
        // One builder for both directions, with a net sum of 1 × 100 and 20 % VAT, 120 in all. A
        // contract of 0 means an invoice without one. The result is committed, so a test's later
        // rollback leaves the invoice in place.
        auto d = std::make_unique<Doc>(session);
        d->SetFlowProcessInID(Process);
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        d->SetCurrencyId(rub);
        d->SetDat(day(3));
        d->SetNum(7);
        d->SetNumReg(QStringLiteral("СФ-7"));
        // The buyer is the receiving side of an issued invoice and the sending side of a
        // supplier's, so the organisation goes into a different field for each class.
        if (qobject_cast<TpdFinAccountSale *>(d.get()))
            d->SetOrgToId(buyer);
        else
            d->SetOrgFromId(buyer);
        d->SetContractId(Contract);
        // One day after the document's own date. The date check refuses a missing or an earlier
        // posting date, so this default lets the invoice be closed.
        d->SetDatWire(day(4));
        auto *l = static_cast<TpdFinAccountLine *>(d->AccountLineList()->New());
        l->SetRateNds(20);
        l->SetKol(1);
        l->SetPriceInCur(100);
        // Totals are worked out once the line is complete and before saving; the tests expect 120
        // on the balance record.
        d->CalcSums();
        d->Save();
        session->Commit();
        return d;
    }

    // Balance records that name this document as their invoice.
    int records(TObjectID Doc)
    {
        return count(QStringLiteral("money_control"), QStringLiteral("id_account = %1").arg(Doc));
    }
    // The status as stored, whatever the object in memory holds.
    int status(const QString &Table, const QString &Key, TObjectID ID)
    {
        return value(QStringLiteral("select status from %1 where %2 = %3").arg(Table, Key).arg(ID)).toInt();
    }
};

TEST_F(FinEntProcs, ASupplierInvoiceGoesOnTheBalanceOnceAndStaysClosedOncePaid)
{
    // The date check is listed ahead of the procedure that puts the invoice on the balance.
    const TObjectID p = processWith(QStringLiteral("ACC-IN"), {QStringLiteral("CloseChek"), QStringLiteral("CloseEntAccount")},
                                    {QStringLiteral("OpenEntAccount")});
    const TObjectID c = rubContract(QStringLiteral("Д-1"));
    std::unique_ptr<TpdFinAccount> d = invoiceOn<TpdFinAccount>(p, c);

    // Close, reopen, close again: each close must leave exactly one record, and the reopen must
    // take it away along with the contract's invoiced sum. The loop ends with the invoice closed,
    // which the payment below needs.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first close" : "closed again after a reopen");
        // Close can fail by an error, whose text errorOf returns, or by returning false, so both
        // are checked.
        ASSERT_EQ(errorOf([&] { ASSERT_TRUE(d->Close()); }), QString());
        session->Commit();
        EXPECT_EQ(records(d->GetID()), 1);
        std::unique_ptr<TpdMoneyControl> r = record(d->MoneyControlID());
        EXPECT_EQ(r->TypeDKFull(), TypeDKToInt(tdkCredit));
        EXPECT_DOUBLE_EQ(r->PsumAccount(), 120);
        EXPECT_EQ(r->NumDoc(), QStringLiteral("СФ-7"));
        EXPECT_DOUBLE_EQ(invoiced(c), 120);
        if (round == 0) {
            ASSERT_EQ(errorOf([&] { d->Open(); }), QString());
            session->Commit();
            EXPECT_EQ(records(d->GetID()), 0);
            EXPECT_DOUBLE_EQ(invoiced(c), 0);
        }
    }

    // Paid in part: the reopen is refused, the invoice and its debt stay.
    const TObjectID id = d->MoneyControlID();
    // Pays 50 of the 120 and leaves 70. A part payment is already enough to block the reopen.
    pay(id, 0, 50, 5, 120);
    session->Commit();
    EXPECT_EQ(errorOf([&] { d->Open(); }),
              QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
    // Drops whatever the refused reopen wrote before its error; the following reads show the
    // committed state.
    session->Rollback();
    EXPECT_EQ(status(QStringLiteral("fin_account"), QStringLiteral("acc_id"), d->GetID()), TpdFlowDoc::psClosed);
    EXPECT_EQ(value(QStringLiteral("select money_control_id from fin_account where acc_id = %1").arg(d->GetID()))
                  .toLongLong(),
              id);
    EXPECT_DOUBLE_EQ(rest(id), 70);
}

TEST_F(FinEntProcs, ASupplierInvoiceWithoutOrBeforeItsPostingDateIsNotClosed)
{
    const TObjectID p = processWith(QStringLiteral("ACC-DAT"), {QStringLiteral("CloseChek")});
    // The invoice is dated day 3, so 0 stands for no posting date and day 2 for one that comes too
    // early.
    for (double wire : {0.0, day(2)}) {
        std::unique_ptr<TpdFinAccount> d = invoiceOn<TpdFinAccount>(p, 0);
        d->SetDatWire(wire);
        d->Save();
        EXPECT_EQ(errorOf([&] { d->Close(); }), QStringLiteral("Неправильное заполнение дат"));
        // Undoes the date saved just above and any trace of the close. The invoice itself was
        // committed by its builder, so its row is still there to be read.
        session->Rollback();
        EXPECT_EQ(status(QStringLiteral("fin_account"), QStringLiteral("acc_id"), d->GetID()),
                  TpdFlowDoc::psInWork);
        EXPECT_EQ(records(d->GetID()), 0);
    }
}

TEST_F(FinEntProcs, AnIssuedInvoiceClosedOpensTheBuyersDebt)
{
    const TObjectID p = processWith(QStringLiteral("ACC-OUT"), {QStringLiteral("CloseAccountSale")},
                                    {QStringLiteral("OpenEntAccount")});
    std::unique_ptr<TpdFinAccountSale> d = invoiceOn<TpdFinAccountSale>(p, rubContract(QStringLiteral("Д-2")));
    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(d->Close()); }), QString());
    session->Commit();

    std::unique_ptr<TpdMoneyControlList> open(TpdMoneyControlList::CreateOpenByOrg(session, buyer, 0, tdkDebet));
    ASSERT_EQ(open->Count(), 1);
    EXPECT_EQ(open->Items(0)->GetID(), d->MoneyControlID());
    EXPECT_EQ(open->Items(0)->IdAccount(), d->GetID());
    // The buyer's debt is negative: a debit record carries -120 where the supplier's credit record
    // carries +120.
    EXPECT_DOUBLE_EQ(open->Items(0)->PsumOst(), -120);
}

// Fixture for mutual offsets: three processes, the settings that tell the offset which process its
// money documents get, and two articles that make a change of article visible.
class FinEntOffset : public FinEntProcs
{
protected:
    void SetUp() override
    {
        FinEntProcs::SetUp();
        const QStringList byHand = {QStringLiteral("CanOpenFinMoneyDoc")};
        payouts = processWith(QStringLiteral("VZ-IN"), {}, byHand);
        receipts = processWith(QStringLiteral("VZ-OUT"), {}, byHand);
        // The same procedure serves both directions: on close it makes the money documents, on
        // reopen it removes them. The reopen also has the check that refuses documents made
        // automatically, which must let the offset itself through.
        offsets = processWith(QStringLiteral("VZ"), {QStringLiteral("CreateMoneyDoc2Vz")},
                              {QStringLiteral("CanOpenFinMoneyDoc"), QStringLiteral("CreateMoneyDoc2Vz")});
        SetFinMoneyDocIn(session, payouts);
        SetFinMoneyDocOut(session, receipts);
        debtArticle = article(QStringLiteral("ДОЛГ"));
        offsetArticle = article(QStringLiteral("ЗАЧЕТ"));
        session->Commit();
    }

    // A debt record of the buyer with the remainder Rest (positive: owed to
    // the buyer) under the debts' article.
    TObjectID debtOf(double Rest)
    {
        // The sign selects the kind of record: a positive remainder is a credit, a negative one a
        // debit.
        const TObjectID id = debt(Rest > 0 ? tdkCredit : tdkDebet, Rest, buyer);
        std::unique_ptr<TpdMoneyControl> r = record(id);
        // Differs from the offset's article, so the tests can see it replaced on close and
        // restored on reopen.
        r->SetArticleID(debtArticle);
        r->Save();
        return id;
    }

    // An offset with one line for each debt, in the order given. The order matters, because the
    // smaller side's sum is used up line by line.
    std::unique_ptr<TpdFinMoneyDoc2> offsetOf(const QList<TObjectID> &Debts)
    {
        std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 2, 0);
        d->SetFlowProcessInID(offsets);
        d->SetFinArticleID(offsetArticle);
        for (TObjectID r : Debts)
            payLine(d.get(), r);
        d->Save();
        session->Commit();
        return d;
    }

    // Money documents that name the offset as their parent, which is how those it made are told
    // from all others.
    int made(TObjectID Offset)
    {
        return count(QStringLiteral("fin_money_doc"), QStringLiteral("parent_doc_id = %1").arg(Offset));
    }

    TObjectID payouts = 0, receipts = 0, offsets = 0, debtArticle = 0, offsetArticle = 0;
};

TEST_F(FinEntOffset, TheSmallerSideIsOffsetLineByLineAndTheReopenDissolvesIt)
{
    // The positive side comes to 100 + 30 = 130 and the negative side to 50, so 50 is settled on
    // each. The first line takes all 50 and keeps 50, the second gets nothing and keeps 30, and
    // the debit of -50 ends at 0.
    const TObjectID big = debtOf(100), small = debtOf(30), owed = debtOf(-50);
    std::unique_ptr<TpdFinMoneyDoc2> d = offsetOf({big, small, owed});
    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(d->Close()); }), QString());
    session->Commit();

    ASSERT_EQ(made(d->GetID()), 2) << "the second positive line is skipped: its budget is spent";
    struct Expect
    {
        TObjectID debt;
        double rest;
        TObjectID process;
        double in, out;
        int x;
    };
    // A process of 0 marks the debt for which no document is expected. The payout settles the
    // positive debt with 50 out, the receipt settles the negative one with 50 in.
    for (const Expect &e : {Expect{big, 50, payouts, 0, 50, 1}, Expect{small, 30, 0, 0, 0, 0},
                            Expect{owed, 0, receipts, 50, 0, 0}}) {
        SCOPED_TRACE(e.rest);
        EXPECT_DOUBLE_EQ(rest(e.debt), e.rest);
        EXPECT_EQ(record(e.debt)->X(), e.x);
        // Finds the document made for this debt: its parent is the offset and its line points to
        // the debt. For the skipped line the query returns no row, hence an invalid value.
        const QVariant doc = value(QStringLiteral("select d.money_doc_id from fin_money_doc d join fin_money_doc_contract l "
                                                  "on l.money_doc_id = d.money_doc_id where d.parent_doc_id = %1 and "
                                                  "l.money_control_id = %2")
                                       .arg(d->GetID())
                                       .arg(e.debt));
        if (!e.process) {
            EXPECT_FALSE(doc.isValid());
            EXPECT_EQ(record(e.debt)->ArticleID(), debtArticle);
            continue;
        }
        ASSERT_TRUE(doc.isValid());
        // The document was made by the procedure, so the cache is emptied to have it read from the
        // database.
        session->ClearCache();
        std::unique_ptr<TpdFinMoneyDoc2> n(TPDObject::CreateById<TpdFinMoneyDoc2>(session, doc.toLongLong()));
        EXPECT_EQ(n->FlowProcessInID(), e.process);
        EXPECT_EQ(n->ProcessStatusID(), TpdFlowDoc::psClosed);
        EXPECT_DOUBLE_EQ(n->Psum(), 50);
        EXPECT_EQ(n->OrgId(), buyer);
        EXPECT_EQ(n->Distrib(), QStringLiteral("T"));
        auto *l = static_cast<TpdFinMoneyLine2Org *>(n->Lines()->Items(0));
        EXPECT_DOUBLE_EQ(l->PsumIn(), e.in);
        EXPECT_DOUBLE_EQ(l->PsumOut(), e.out);
        EXPECT_EQ(record(e.debt)->ArticleID(), offsetArticle) << "the offset's article is the debt's now";
        // Made by the offset: not to be reopened by hand.
        EXPECT_EQ(errorOf([&] { n->Open(); }), QStringLiteral("Документ не может быть открыт - он создан автоматически"));
        // The refused reopen must leave nothing behind, since the next pass and the offset's own
        // reopen work on the same documents.
        session->Rollback();
    }

    ASSERT_EQ(errorOf([&] { d->Open(); }), QString());
    session->Commit();
    EXPECT_EQ(made(d->GetID()), 0);
    // Remainders and articles have to return to where they started, including those of the debt
    // that was skipped.
    for (auto [debt, was] : std::initializer_list<std::pair<TObjectID, double>>{{big, 100}, {small, 30}, {owed, -50}}) {
        EXPECT_DOUBLE_EQ(rest(debt), was);
        EXPECT_EQ(record(debt)->ArticleID(), debtArticle) << was;
    }
}

TEST_F(FinEntOffset, OnlyOneSideOffsetsNothing)
{
    // Both debts are positive, so the smaller side is 0: the close succeeds but has nothing to
    // settle and makes no document.
    std::unique_ptr<TpdFinMoneyDoc2> d = offsetOf({debtOf(100), debtOf(30)});
    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(d->Close()); }), QString());
    session->Commit();
    EXPECT_EQ(made(d->GetID()), 0);
}

TEST_F(FinEntProcs, AProformaComesOffTheBalanceOnlyWhileNoInvoiceContinuesIt)
{
    const TObjectID p = processWith(QStringLiteral("PF"), {QStringLiteral("CloseProforma")},
                                    {QStringLiteral("OpenProforma")});
    TpdFinProforma pf(session);
    pf.SetFlowProcessInID(p);
    pf.SetProcessStatusID(TpdFlowDoc::psInWork);
    pf.SetCurrencyId(rub);
    pf.SetDat(day(2));
    pf.SetNum(12);
    pf.SetOrgId(buyer);
    pf.SetInfo(QStringLiteral("Аренда"));
    auto *pl = static_cast<TpdFinProformaLine *>(pf.Lines()->New());
    // 2 × 100 plus 20 % VAT is 240, which the balance shows as -240 because the customer owes it.
    pl->Sum()->SetNds(20);
    pl->Sum()->SetKol(2);
    pl->Sum()->SetPCost(100);
    pf.CalcSums();
    pf.Save();
    session->Commit();

    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(pf.Close()); }), QString());
    session->Commit();
    const TObjectID id = pf.MoneyControlID();
    ASSERT_NE(id, 0);
    std::unique_ptr<TpdMoneyControl> r = record(id);
    EXPECT_DOUBLE_EQ(r->PsumAccount(), -240);
    EXPECT_EQ(r->OrgID(), buyer);
    EXPECT_EQ(r->NumDoc(), QStringLiteral("12"));
    // The id alone does not say which kind of document it belongs to, so the record also keeps the
    // table's name.
    EXPECT_EQ(r->IdDoc(), pf.GetID());
    EXPECT_EQ(r->TableName(), pf.TableNameUpper());
    EXPECT_EQ(r->TypeDKFull(), TypeDKToInt(tdkDebet));

    // An invoice's record continues the pro-forma's.
    debt(tdkDebet, -240, buyer, 0, 0, id);
    session->Commit();
    EXPECT_EQ(errorOf([&] { pf.Open(); }), QStringLiteral("По данной проформе проведена операция"));
    session->Rollback();
    EXPECT_EQ(value(QStringLiteral("select money_control_id from fin_proforma where fin_proforma_id = %1")
                        .arg(pf.GetID()))
                  .toLongLong(),
              id);

    // Without the child the reopen goes through: it deletes the pro-forma's record and clears the
    // reference to it.
    exec(QStringLiteral("delete from money_control where parent_id = %1").arg(id));
    session->Commit();
    ASSERT_EQ(errorOf([&] { pf.Open(); }), QString());
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(id)), 0);
    EXPECT_EQ(pf.MoneyControlID(), 0);
}

TEST_F(FinEntProcs, ANonCashAccountsDocumentOwesInTheNationalCurrencyUntilPaid)
{
    // One procedure is registered for both closing and opening, so it has to act according to the
    // direction in which it is run.
    const TObjectID p = processWith(QStringLiteral("BN"), {QStringLiteral("CloseAccountsDocBn")},
                                    {QStringLiteral("CloseAccountsDocBn")});
    TpdFinEntAccountsDocBn d(session);
    d.SetFlowProcessInID(p);
    d.SetProcessStatusID(TpdFlowDoc::psInWork);
    d.SetDat(day(6));
    d.SetNum(15);
    d.SetBlankSerie(QStringLiteral("АБ"));
    d.SetOrgId(buyer);
    d.SetPsumSNds(360);
    d.SetX(1);
    d.Save();
    session->Commit();

    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(d.Close()); }), QString());
    session->Commit();
    const TObjectID id = d.MoneyControlId();
    std::unique_ptr<TpdMoneyControl> r = record(id);
    EXPECT_DOUBLE_EQ(r->PsumAccount(), -360);
    EXPECT_EQ(r->CurrencyId(), GetCurrencyID());
    // The number on the balance is made of the blank's series and the document's number, while the
    // information text joins the number and the date.
    EXPECT_EQ(r->NumDoc(), QStringLiteral("АБ 15"));
    EXPECT_EQ(r->Info(), QStringLiteral("15 06.03.2024"));
    EXPECT_EQ(r->OrgSobstvID(), own) << "the X mark is no organisation";

    // 100 of the 360 is paid, so the record can no longer be removed and the reopen has to be
    // refused.
    pay(id, 100, 0, 7, -360);
    session->Commit();
    EXPECT_EQ(errorOf([&] { d.Open(); }), QStringLiteral("Невозможно возобновить работу с документом. По счету была оплата"));
    session->Rollback();
    // The document must still hold the reference to its record; clearing it before the refusal
    // would cut the two apart.
    EXPECT_EQ(d.MoneyControlId(), id);
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(id)), 1);
}

TEST_F(FinEntProcs, AServiceContractMakesItsFinanceContractAndUpdatesTheSameOne)
{
    const TObjectID p = processWith(QStringLiteral("DOG"), {QStringLiteral("CreateContractParented")});
    TpdFinEntContract d(session);
    d.SetFlowProcessInID(p);
    d.SetProcessStatusID(TpdFlowDoc::psInWork);
    d.SetNum(4);
    d.SetOrgId(buyer);
    d.SetDatBeg(day(1));
    d.SetDatEnd(dt::encodeDate(2024, 12, 31));
    d.Save();
    session->Commit();
    // Setting the dates already created a finance contract, before any procedure ran. Its id is
    // kept to prove that closing fills this one and does not add another.
    const TObjectID before = d.ContractId();

    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(d.Close()); }), QString());
    session->Commit();
    const TObjectID made = d.ContractId();
    ASSERT_NE(before, 0) << "the dates made one";
    EXPECT_EQ(made, before) << "the contract's own finance contract is the one filled";
    TpdContract c(session);
    // Emptied so that Load reads what the procedure stored and not a copy kept from before the
    // close.
    session->ClearCache();
    c.Load(made);
    EXPECT_EQ(c.OrgKontrID(), buyer);
    EXPECT_DOUBLE_EQ(c.DatBeg(), day(1));
    EXPECT_DOUBLE_EQ(c.Dat(), day(1));
    EXPECT_DOUBLE_EQ(c.Num(), 4);
    // The remark is the name of the process, which is why renaming the process below has to change
    // it.
    EXPECT_EQ(c.Rem(), QStringLiteral("Процесс DOG"));
    EXPECT_EQ(c.FormulaOrg(), QStringLiteral("Покупатель"));
    EXPECT_EQ(c.CurrencyID(), GetCurrencyID());

    // Closed again under a renamed process: the same contract takes the new name.
    d.Open();
    // Changed by SQL behind the objects' backs, so the cache is emptied and the document loaded
    // anew before it is closed again.
    exec(QStringLiteral("update flow_process_in set name = 'Договоры' where id = %1").arg(p));
    session->Commit();
    session->ClearCache();
    std::unique_ptr<TpdFinEntContract> again(TPDObject::CreateById<TpdFinEntContract>(session, d.GetID()));
    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(again->Close()); }), QString());
    session->Commit();
    EXPECT_EQ(again->ContractId(), made);
    session->ClearCache();
    c.Load(made);
    EXPECT_EQ(c.Rem(), QStringLiteral("Договоры"));
    // Two closes, yet still a single finance contract for the buyer.
    EXPECT_EQ(count(QStringLiteral("fin_contract"), QStringLiteral("org_kontr_id = %1").arg(buyer)), 1);
}

// Built on the fixture that provides works, prices and orders, which the balance documents above
// do not need.
class FinEntOrderProcs : public finfx::EntTest
{
};

TEST_F(FinEntOrderProcs, AnOrderWhoseLinesWereBilledStaysClosed)
{
    const TObjectID p = process(QStringLiteral("ORD"));
    addProcedures(session, p, {}, {QStringLiteral("OpenFinOrder")});
    const TObjectID w = work(workType(0), QStringLiteral("W"));
    // The price applies from day 1, ahead of the order of day 10.
    price(pdrA, day(1), w, 100);
    std::unique_ptr<TpdFinEntOrder> o = order(buyer, day(10), pdrA);
    // Only this line will be billed. The other stays free, to show that one billed line is enough
    // to hold the whole order.
    const TObjectID billed = orderLine(o->GetID(), w, 2);
    orderLine(o->GetID(), w, 1);
    TpdFinEntAccountsDoc bill(session);
    bill.SetProcessStatusID(TpdFlowDoc::psInWork);
    bill.SetDat(day(12));
    bill.SetNum(1);
    bill.Save();
    o->SetFlowProcessInID(p);
    // Set directly and not through Close, because the process has no close procedure and only the
    // reopen is being tested.
    o->SetProcessStatusID(TpdFlowDoc::psClosed);
    o->Save();
    // The link to the bill is written by SQL; it is the only thing that marks the line as billed.
    exec(QStringLiteral("update fin_ent_accounts_line set fin_ent_accounts_doc_id = %1 where fin_ent_accounts_line_id = %2")
             .arg(bill.GetID())
             .arg(billed));
    session->Commit();

    EXPECT_EQ(errorOf([&] { o->Open(); }), QStringLiteral("Линии документа включены в счет."));
    session->Rollback();
    EXPECT_EQ(value(QStringLiteral("select status from fin_order where fin_order_id = %1").arg(o->GetID())).toInt(),
              TpdFlowDoc::psClosed);

    // Taking the link away is all that is needed for the same order to reopen and go back to work.
    exec(QStringLiteral("update fin_ent_accounts_line set fin_ent_accounts_doc_id = null where fin_ent_accounts_line_id = %1")
             .arg(billed));
    session->Commit();
    ASSERT_EQ(errorOf([&] { o->Open(); }), QString());
    session->Commit();
    EXPECT_EQ(value(QStringLiteral("select status from fin_order where fin_order_id = %1").arg(o->GetID())).toInt(),
              TpdFlowDoc::psInWork);
}

} // namespace
