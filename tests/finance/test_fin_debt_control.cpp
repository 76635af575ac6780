// Debt control on Firebird: the balance of a debt record follows the money
// document lines that pay it (the database keeps it in the record's row and
// the record reads the same figures from the lines); closing a document opens
// its debt and raises its contract's invoiced total once; reopening withdraws
// it unless something hangs on it; the lists of debts.
#include "fin_money_fixture.h"
#include "flow_pd_task.h"
#include "fw_quiet_errors.h"

namespace {

using finfx::MoneyTest;

// Adds to the money fixture the checks and shortcuts that the tests below share. Debts are made
// either directly with debt() or from an invoice with CreateMoneyControlByDoc, and pay() adds
// money document lines to them. Amounts are signed: what the buyer owes is negative, so payments
// coming in bring the rest up towards zero.
class DebtControl : public MoneyTest
{
protected:
    // The record's balance as the row has it, as the lines give it, and the
    // row's columns themselves: all three must agree.
    void expectBalance(TObjectID ID, double Paid, double Rest)
    {
        std::unique_ptr<TpdMoneyControl> fromRow = record(ID);
        EXPECT_DOUBLE_EQ(fromRow->PsumOpl(), Paid);
        EXPECT_DOUBLE_EQ(fromRow->PsumOst(), Rest);
        // Loaded separately and recalculated by RefreshPayments, so that this copy takes its
        // payments from the lines and not from the stored balance. The date of the last payment
        // has to agree between the two as well.
        TpdMoneyControl fromLines(session);
        fromLines.Load(ID);
        fromLines.RefreshPayments();
        EXPECT_DOUBLE_EQ(fromLines.PsumOpl(), Paid);
        EXPECT_DOUBLE_EQ(fromLines.DatOpl(), fromRow->DatOpl());
        const QString key = QString::number(ID);
        EXPECT_DOUBLE_EQ(value(QStringLiteral("select psum_opl from money_control where money_control_id = ") + key)
                             .toDouble(),
                         Paid);
        EXPECT_DOUBLE_EQ(value(QStringLiteral("select psum_ost from money_control where money_control_id = ") + key)
                             .toDouble(),
                         Rest);
    }

    TObjectID contractOf(TObjectID Org, TObjectID Parent = 0)
    {
        TObjectID id = contract(Org, QStringLiteral("Д-1"), Parent);
        return id;
    }
    // Used after a commit; contractTotalNow serves the checks made while the session's transaction
    // is still open. In both, an empty total reads as 0.
    double contractTotal(TObjectID Contract)
    {
        return valueOf(QStringLiteral("select psum_doc from fin_contract where contract_id = ") +
                       QString::number(Contract))
            .toDouble();
    }
    double contractTotalNow(TObjectID Contract)
    {
        return value(QStringLiteral("select psum_doc from fin_contract where contract_id = ") + QString::number(Contract))
            .toDouble();
    }
    // Counts the whole table, not one contract's records, so debts made earlier in the same test
    // are included in the expected number.
    int records() { return value(QStringLiteral("select count(*) from money_control")).toInt(); }

    // Terms of a new debit record. With a negative amount the contract's total goes up by the same
    // amount: -100 raises it by 100. Setting MoneyControlID afterwards turns the call into a
    // rewrite of that record.
    TMoneyControlTerms terms(TObjectID Org, double Amount)
    {
        TMoneyControlTerms t;
        t.TypeDK = tdkDebet;
        t.OrgID = Org;
        t.CurrencyID = rub;
        t.PsumAccount = Amount;
        t.DatInvoice = day(31);
        t.NumDoc = QStringLiteral("7");
        return t;
    }
};

TEST_F(DebtControl, PaymentsSettleOrOverpayOrLeaveTheDebtOpen)
{
    struct Case
    {
        TTypeDK side;
        double account, in, out;
        double paid, rest, saldoD, saldoK, saldoDCur, saldoKCur;
    };
    // Paid is in minus out, and the rest is the account plus paid: -100 + 150 = 50, or 100 - 130 =
    // -30. For a debit record a positive rest goes to SaldoD and a negative one to SaldoK; for a
    // credit record it is the other way round. The Cur pair ignores the side: positive always goes
    // to K, negative to D, which is why a record without a side still fills it.
    const Case cases[] = {
        {tdkDebet, -100, 100, 0, 100, 0, 0, 0, 0, 0},       // settled
        {tdkDebet, -100, 150, 0, 150, 50, 50, 0, 0, 50},    // overpaid
        {tdkDebet, -100, 40, 0, 40, -60, 0, 60, 60, 0},     // still owed
        {tdkCredit, 100, 0, 30, -30, 70, 0, 70, 0, 70},     // the organisation still owes
        {tdkCredit, 100, 0, 130, -130, -30, 30, 0, 30, 0},  // paid out too much
        {tdkNone, -100, 40, 0, 40, -60, 0, 0, 60, 0},       // no side: no debit or credit balance
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "account " << c.account << " in " << c.in << " out " << c.out);
        // Each case gets a record of its own for the same buyer, so a balance mixing up the
        // buyer's debts would fail from the second case on.
        const TObjectID id = debt(c.side, c.account, buyer);
        pay(id, c.in, c.out, 2, c.account);
        expectBalance(id, c.paid, c.rest);
        std::unique_ptr<TpdMoneyControl> r = record(id);
        EXPECT_DOUBLE_EQ(r->SaldoD(), c.saldoD);
        EXPECT_DOUBLE_EQ(r->SaldoK(), c.saldoK);
        EXPECT_DOUBLE_EQ(r->SaldoDCur(), c.saldoDCur);
        EXPECT_DOUBLE_EQ(r->SaldoKCur(), c.saldoKCur);
        EXPECT_DOUBLE_EQ(r->DatOpl(), day(2));
        EXPECT_EQ(value(QStringLiteral("select dat_opl from money_control where money_control_id = ") +
                        QString::number(id))
                      .toDateTime()
                      .date(),
                  QDate(2024, 3, 2));
    }
}

TEST_F(DebtControl, BalanceFollowsLinesThatChangeMoveOrGo)
{
    const TObjectID a = debt(tdkDebet, -100, buyer), b = debt(tdkDebet, -70, buyer);
    expectBalance(a, 0, -100);
    pay(a, 100, 0, 2, -100);
    expectBalance(a, 100, 0);

    TpdFinMoneyDocContract line(session);
    // The highest ID is the line that pay() has just added. Working on the line itself shows that
    // the debt's row follows edits, not only new payments.
    line.Load(value(QStringLiteral("select max(money_doc_contract_id) from fin_money_doc_contract")).toLongLong());
    line.SetPsumIn(70);
    line.Save();
    expectBalance(a, 70, -30);

    // The move touches two debts at once: the old one must lose the 70 and return to -100, and the
    // new one is settled, -70 + 70 = 0.
    line.SetMoneyControlId(b);
    line.SetPsumMoneyControlIn(-70);
    line.Save();
    expectBalance(a, 0, -100);
    expectBalance(b, 70, 0);

    line.Delete();
    expectBalance(b, 0, -70);
    // With its last line gone the debt has no payment date at all; the column goes back to null
    // instead of keeping the old day.
    EXPECT_TRUE(value(QStringLiteral("select dat_opl from money_control where money_control_id = ") +
                      QString::number(b))
                    .isNull());
}

TEST_F(DebtControl, ContinuationCountsItsParentsPaymentsItsDateOnlyItsOwn)
{
    const TObjectID parent = debt(tdkDebet, -100, buyer);
    pay(parent, 30, 0, 2, -100);
    // The last argument makes this a continuation of the parent. It starts with the parent's 30
    // already counted, so its rest is -70 before it has a payment of its own.
    const TObjectID child = debt(tdkDebet, -100, buyer, 0, 0, parent);
    expectBalance(child, 30, -70);
    // Payments count downwards only: the continuation has 30 + 20 = 50, while the parent stays at
    // 30.
    pay(child, 20, 0, 5, -70);
    expectBalance(child, 50, -50);
    expectBalance(parent, 30, -70);
    // A later payment of the parent reaches the continuation's row too.
    pay(parent, 10, 0, 3, -70);
    expectBalance(child, 60, -40);
    EXPECT_DOUBLE_EQ(record(child)->DatOpl(), day(5));
    EXPECT_DOUBLE_EQ(record(parent)->DatOpl(), day(3));
}

TEST_F(DebtControl, RatesOfTheInvoiceAndOfThePayment)
{
    // In the national currency both rates are 1.
    const TObjectID national = debt(tdkDebet, -100, buyer);
    pay(national, 40, 0, 2, -100);
    std::unique_ptr<TpdMoneyControl> n = record(national);
    EXPECT_DOUBLE_EQ(n->KursAccount(), 1);
    EXPECT_DOUBLE_EQ(n->KursOpl(), 1);
    // With a rate of 1 the balance in national currency has to equal the one in the record's
    // currency.
    EXPECT_DOUBLE_EQ(n->SaldoKNde(), n->SaldoK());

    // In dollars: the invoice at the rate of its day, the payment at the rate of its own.
    rate(usd, 1, 90);
    rate(usd, 2, 100);
    // Invoiced 10 at 90 is 900, paid 4 at 100 is 400. The balance in national currency is the
    // difference of these, 500, and not the open 6 dollars times either rate.
    const TObjectID foreign = debt(tdkDebet, -10, buyer, usd);
    pay(foreign, 4, 0, 2, -10);
    std::unique_ptr<TpdMoneyControl> f = record(foreign);
    EXPECT_DOUBLE_EQ(f->KursAccount(), 90);
    EXPECT_DOUBLE_EQ(f->KursOpl(), 100);
    EXPECT_DOUBLE_EQ(f->PsumAccountNde(), -900);
    EXPECT_DOUBLE_EQ(f->PsumOplNde(), 400);
    EXPECT_DOUBLE_EQ(f->SaldoK(), 6);
    EXPECT_DOUBLE_EQ(f->SaldoKNde(), 500);
    EXPECT_DOUBLE_EQ(f->SaldoDNde(), 0);

    // A fixed rate holds for both, whatever the dates.
    f->SetCourse(95);
    f->Save();
    f = record(foreign);
    EXPECT_DOUBLE_EQ(f->KursAccount(), 95);
    EXPECT_DOUBLE_EQ(f->KursOpl(), 95);
    EXPECT_DOUBLE_EQ(f->SaldoKNde(), 570);
}

// ---- opening a debt when a document closes

TEST_F(DebtControl, ClosingOpensTheDebtAndRaisesTheContractTotalOnce)
{
    const TObjectID other = org(QStringLiteral("B2"));
    // An enclosure of another counterparty under the buyer's contract is the buyer's.
    const TObjectID main = contractOf(buyer);
    TpdContract enclosure(session);
    enclosure.SetParentId(main);
    enclosure.InitNew(QVariant());
    // Has to come after InitNew, which would otherwise put the parent contract's counterparty
    // back. The terms below name the buyer and are accepted because the check goes by the main
    // contract.
    enclosure.SetOrgKontrID(other);
    enclosure.Save();
    std::unique_ptr<TpdFinTestInvoice> doc(invoice(buyer));

    // The total is raised on the enclosure the debt was opened under. Both the row and the object
    // passed in must show 100.
    const TObjectID id = CreateMoneyControlByDoc(&enclosure, doc.get(), terms(buyer, -100));
    session->Commit();
    std::unique_ptr<TpdMoneyControl> r = record(id);
    EXPECT_EQ(r->ContractId(), enclosure.GetID());
    EXPECT_EQ(r->IdAccount(), doc->GetID());
    EXPECT_EQ(r->TableName(), QStringLiteral("FIN_TEST_INVOICE"));
    EXPECT_EQ(r->DocType(), int(TpdMoneyControl::dtByDoc));
    EXPECT_EQ(r->OrgSobstvID(), own) << "the own organisation of the constant ORG";
    EXPECT_DOUBLE_EQ(r->Course(), 0) << "no fixed rate unless one is given";
    EXPECT_DOUBLE_EQ(contractTotal(enclosure.GetID()), 100);
    EXPECT_DOUBLE_EQ(enclosure.PSumAccount(), 100) << "the caller's contract shows the new total";

    // Rewritten on the next close: the difference, not the whole amount again.
    TMoneyControlTerms again = terms(buyer, -120);
    again.MoneyControlID = id;
    EXPECT_EQ(CreateMoneyControlByDoc(&enclosure, doc.get(), again), id);
    EXPECT_DOUBLE_EQ(contractTotalNow(enclosure.GetID()), 120);
    // Moved to another contract: its amount moves with it.
    TpdContract second(session);
    second.Load(contractOf(buyer));
    EXPECT_EQ(CreateMoneyControlByDoc(&second, doc.get(), again), id);
    EXPECT_DOUBLE_EQ(contractTotalNow(enclosure.GetID()), 0);
    EXPECT_DOUBLE_EQ(contractTotalNow(second.GetID()), 120);
    EXPECT_EQ(records(), 1);
}

TEST_F(DebtControl, RefusalsComeBeforeAnythingIsWritten)
{
    TpdContract c(session);
    c.Load(contractOf(buyer));
    // The task is made here on the spot because one of the two processes below needs its ID; the
    // other is left without one to trigger the refusal.
    const TObjectID task = [&] {
        TpdTask t(session);
        t.SetName(QStringLiteral("Задача"));
        t.Save();
        return t.GetID();
    }();
    std::unique_ptr<TpdFinTestInvoice> noTask(invoice(buyer, process(QStringLiteral("NOTASK"))));
    std::unique_ptr<TpdFinTestInvoice> withTask(invoice(buyer, process(QStringLiteral("TASK"), task)));
    const TObjectID parent = debt(tdkDebet, -10, buyer);
    // There is just one record at this point. The value set is the one that the check in the loop
    // expects to find as dtParentFree.
    exec(QStringLiteral("update money_control set doc_type = 1"));
    session->Commit();

    struct Case
    {
        const char *what;
        TpdFinTestInvoice *doc;
        std::function<void(TMoneyControlTerms &)> change;
        QString error;
    };
    // Each case spoils one field of terms that are otherwise fine, so the message shows which
    // check refused. The two missing IDs differ so that the texts tell the record from the parent.
    const Case cases[] = {
        {"another counterparty", withTask.get(), [&](TMoneyControlTerms &t) { t.OrgID = org(QStringLiteral("B3")); },
         QStringLiteral("Организация счёта не совпадает с организацией договора.")},
        {"a process without task", noTask.get(), [](TMoneyControlTerms &t) { t.CheckTask = true; },
         QStringLiteral("Не определена задача в Процесс NOTASK")},
        {"a record that is not there", withTask.get(), [](TMoneyControlTerms &t) { t.MoneyControlID = 999999; },
         QStringLiteral("TpdMoneyControl.CreateById(999999) object not found")},
        {"a parent that is not there", withTask.get(), [](TMoneyControlTerms &t) { t.ParentID = 999998; },
         QStringLiteral("TpdMoneyControl.CreateById(999998) object not found")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        TMoneyControlTerms t = terms(buyer, -100);
        // Naming a parent in the terms gives a call that fails too late something to spoil: the
        // parent would already be marked as continued. The last case replaces it with one that
        // does not exist.
        t.ParentID = parent;
        k.change(t);
        EXPECT_EQ(errorOf([&] { CreateMoneyControlByDoc(&c, k.doc, t); }), k.error);
        // Nothing is rolled back between the cases, so a total or record written by one refused
        // call would also show up in the cases after it. The one record counted is the parent.
        EXPECT_DOUBLE_EQ(contractTotalNow(c.GetID()), 0);
        EXPECT_DOUBLE_EQ(c.PSumAccount(), 0);
        EXPECT_EQ(records(), 1);
        EXPECT_EQ(record(parent)->DocType(), int(TpdMoneyControl::dtParentFree)) << "the parent as it was";
    }
    // Checked only when asked for; a counterparty 0 is not checked.
    TMoneyControlTerms t = terms(0, -5);
    t.CheckTask = false;
    EXPECT_NE(CreateMoneyControlByDoc(&c, noTask.get(), t), 0);
    t.CheckTask = true;
    EXPECT_NE(CreateMoneyControlByDoc(&c, withTask.get(), t), 0);
}

// ---- withdrawing it when the document reopens

TEST_F(DebtControl, ContinuationMarksItsParentAndWithdrawingItFreesTheParent)
{
    TpdContract c(session);
    c.Load(contractOf(buyer));
    std::unique_ptr<TpdFinTestInvoice> first(invoice(buyer)), second(invoice(buyer));
    const TObjectID parent = CreateMoneyControlByDoc(&c, first.get(), terms(buyer, -100));
    TMoneyControlTerms t = terms(buyer, -40);
    // Naming the parent marks it as continued. Each debt counts in full towards the contract, 100
    // + 40 = 140, although one continues the other.
    t.ParentID = parent;
    const TObjectID child = CreateMoneyControlByDoc(&c, second.get(), t);
    EXPECT_EQ(record(parent)->DocType(), int(TpdMoneyControl::dtParent));
    EXPECT_DOUBLE_EQ(contractTotalNow(c.GetID()), 140);

    // The parent stays while a continuation made from a document hangs on it.
    std::unique_ptr<TpdMoneyControl> p = record(parent);
    // A refusal is reported as false, not thrown, and leaves both the records and the total
    // untouched.
    EXPECT_FALSE(p->DeleteByDoc(&c));
    EXPECT_EQ(records(), 2);
    EXPECT_DOUBLE_EQ(contractTotalNow(c.GetID()), 140);

    std::unique_ptr<TpdMoneyControl> k = record(child);
    // Removing the continuation takes its 40 off the contract and sets the parent free again,
    // which is what makes the parent's own withdrawal possible afterwards.
    EXPECT_TRUE(k->DeleteByDoc(&c));
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(record(parent)->DocType(), int(TpdMoneyControl::dtParentFree));
    EXPECT_DOUBLE_EQ(contractTotalNow(c.GetID()), 100);
    EXPECT_DOUBLE_EQ(c.PSumAccount(), 100);

    // Read again because the parent's type changed in the database after the first copy was
    // loaded.
    p = record(parent);
    EXPECT_TRUE(p->DeleteByDoc(&c));
    EXPECT_EQ(records(), 0);
    EXPECT_DOUBLE_EQ(contractTotalNow(c.GetID()), 0);
    EXPECT_TRUE(TpdMoneyControl(session).DeleteByDoc(&c)) << "a record never stored";
}

TEST_F(DebtControl, APaidDebtOrOneADocumentStillNamesStays)
{
    TpdContract c(session);
    c.Load(contractOf(buyer));
    std::unique_ptr<TpdFinTestInvoice> doc(invoice(buyer));
    const TObjectID paid = CreateMoneyControlByDoc(&c, doc.get(), terms(buyer, -100));
    // Only 10 of the 100 is paid; a single payment line is enough to keep the debt and its share
    // of the contract's total.
    pay(paid, 10, 0, 2, -100);
    EXPECT_FALSE(record(paid)->DeleteByDoc(&c));
    EXPECT_DOUBLE_EQ(contractTotalNow(c.GetID()), 100);

    // The document still names its record: the deletion fails in the
    // database, quietly, and nothing changes.
    const TObjectID named = CreateMoneyControlByDoc(&c, doc.get(), terms(buyer, -50));
    // From here the invoice's row refers to the record, so the database itself refuses the
    // deletion. The debt has no payments, so that is not what stops it.
    doc->SetMoneyControlId(named);
    doc->Save();
    session->Commit();
    QStringList windows;
    // Replaces the handler for this kind of database with one that only notes the call, so an
    // error shown to the user becomes something the test can check.
    TSDSession::SetErrorHandler(TSqlDbKind::InterBase,
                                [&](TSDSession *, std::exception_ptr) { windows << QStringLiteral("error window"); });
    std::unique_ptr<TpdMoneyControl> r = record(named);
    const bool deleted = r->DeleteByDoc(&c);
    // Cleared before the checks: the handler refers to the local list and must not outlive this
    // test. For the same reason the result of the deletion is kept in a variable first.
    TSDSession::SetErrorHandler(TSqlDbKind::InterBase, {});
    EXPECT_FALSE(deleted);
    EXPECT_EQ(windows, QStringList()) << "a tolerated failure shows no error window";
    EXPECT_FALSE(IsQuietErrors(session)) << "the flag is given back";
    // 100 from the paid debt and 50 from this one. A deletion that fails must not have lowered the
    // total already.
    EXPECT_DOUBLE_EQ(contractTotalNow(c.GetID()), 150);
    EXPECT_EQ(records(), 2);
    // The transaction goes on after the tolerated failure.
    doc->SetMoneyControlId(0);
    doc->Save();
    EXPECT_TRUE(record(named)->DeleteByDoc(&c));
    session->Commit();
    EXPECT_DOUBLE_EQ(contractTotal(c.GetID()), 100);
}

// ---- lists of debts

TEST_F(DebtControl, TurnoverListWithEitherBoundOrBoth)
{
    const TObjectID c = contractOf(buyer);
    // The last argument is the day of the invoice. The records differ in why they belong to days 3
    // to 12: this one is invoiced inside, the next is invoiced before but paid on day 10, and
    // openBefore is older and still unpaid. The one for B4 must not appear in any case.
    const TObjectID inPeriod = debt(tdkDebet, -10, buyer, 0, c, 0, 5);
    const TObjectID paidInPeriod = debt(tdkDebet, -20, buyer, 0, 0, 0, 1);
    pay(paidInPeriod, 20, 0, 10, -20);
    const TObjectID later = debt(tdkDebet, -30, buyer, 0, 0, 0, 20);
    const TObjectID openBefore = debt(tdkDebet, -40, buyer, 0, 0, 0, 1);
    debt(tdkDebet, -50, org(QStringLiteral("B4")), 0, 0, 0, 5);

    struct Case
    {
        const char *what;
        TDateTime from, to;
        bool onlyClosed;
        QList<TObjectID> contracts;
        QList<TObjectID> expected;
    };
    // A bound of 0 means no limit on that side, so the record of day 20 appears only when there is
    // no end. An empty contract list means all contracts. Asking for settled ones leaves only the
    // debt of 20 that was paid in full.
    const Case cases[] = {
        {"both bounds", day(3), day(12), false, {}, {inPeriod, paidInPeriod, openBefore}},
        {"only the start", day(3), 0, false, {}, {inPeriod, paidInPeriod, later, openBefore}},
        {"only the end", 0, day(12), false, {}, {inPeriod, paidInPeriod, openBefore}},
        {"only settled ones", day(3), day(12), true, {}, {paidInPeriod}},
        {"one contract", day(3), day(12), false, {c}, {inPeriod}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<TpdMoneyControlList> l(
            TpdMoneyControlList::CreateForTurnover(session, k.contracts, k.from, k.to, buyer, k.onlyClosed));
        QList<TObjectID> got;
        for (int i = 0; i < l->Count(); ++i)
            got << l->Items(i)->GetID();
        std::sort(got.begin(), got.end());
        // Both sides are sorted by ID since only the content of the list is checked here, not its
        // order.
        QList<TObjectID> expected = k.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(DebtControl, ListsOfWhatIsStillToPay)
{
    const TObjectID c = contractOf(buyer);
    // The five records cover the possible rests: -100 owed, 0 settled, 2.5 overpaid, 12.5 paid
    // without an invoice amount, and 30 on the credit side.
    const TObjectID owed = debt(tdkDebet, -100, buyer, 0, c, 0, 1);
    const TObjectID settled = debt(tdkDebet, -50, buyer, 0, c, 0, 2);
    pay(settled, 50, 0, 3, -50);
    const TObjectID overpaid = debt(tdkDebet, -10, buyer, 0, 0, 0, 3);
    pay(overpaid, 12.5, 0, 3, -10);
    const TObjectID prepaid = debt(tdkDebet, 0, buyer, 0, 0, 0, 4);
    pay(prepaid, 12.5, 0, 4, 0);
    const TObjectID owedByUs = debt(tdkCredit, 30, buyer);

    // Takes ownership of the list and frees it on return, so the results of the Create functions
    // can be passed straight in.
    auto ids = [](TPDList *l) {
        std::unique_ptr<TPDList> hold(l);
        QList<TObjectID> r;
        for (int i = 0; i < l->Count(); ++i)
            r << l->Items(i)->GetID();
        return r;
    };
    // Not sorted here because the order is part of the check: invoice days 4, 3 and 1. The settled
    // record of day 2 is missing.
    EXPECT_EQ(ids(TpdMoneyControlList::CreateOpenByOrg(session, buyer, 0, tdkDebet)),
              (QList<TObjectID>{prepaid, overpaid, owed})) << "open debit records, newest invoice first";
    EXPECT_EQ(ids(TpdMoneyControlList::CreateOpenByOrg(session, buyer, c, tdkDebet)), QList<TObjectID>{owed});
    EXPECT_EQ(ids(TpdMoneyControlList::CreateForPayment(session, tdkNone, buyer, 0, rub, 0, 0, 1)),
              QList<TObjectID>{owed}) << "a payment coming in closes what is owed to us";
    // The final argument is the direction. Money going out matches records with a positive rest,
    // 2.5, 12.5 and 30, of either side, while money coming in above matched only the negative one.
    QList<TObjectID> back = ids(TpdMoneyControlList::CreateForPayment(session, tdkNone, buyer, 0, rub, 0, 0, -1));
    std::sort(back.begin(), back.end());
    QList<TObjectID> expected{overpaid, prepaid, owedByUs};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(back, expected);

    std::unique_ptr<TpdMoneyControl> found(new TpdMoneyControl(session));
    auto *dm = dynamic_cast<IdmMoneyControl *>(found->DMObject());
    // The overpaid record also received 12.5, but its rest is only 2.5. The second Fetch finds
    // nothing, which shows that it was not taken for a prepayment.
    dm->OpenPrepaymentsBySum(tdkDebet, buyer, rub, 12.5);
    ASSERT_TRUE(found->DMObject()->Fetch(found.get()));
    EXPECT_EQ(found->GetID(), prepaid) << "a fractional sum, whatever the user's number format";
    EXPECT_FALSE(found->DMObject()->Fetch(found.get()));

    // Taken up by a money document already: not offered to it again.
    QList<TObjectID> forDoc = ids(TpdMoneyControlList::CreateOpenForMoneyDoc(session, 0, buyer, 1, false));
    EXPECT_TRUE(forDoc.contains(owed));
    EXPECT_FALSE(forDoc.contains(settled)) << "fully paid";
    // Finds the money document whose line pays the overpaid record. The list for that document
    // must leave the record out.
    const TObjectID docOfSettled =
        value(QStringLiteral("select max(money_doc_id) from fin_money_doc_contract where money_control_id = ") +
              QString::number(overpaid))
            .toLongLong();
    EXPECT_FALSE(ids(TpdMoneyControlList::CreateOpenForMoneyDoc(session, docOfSettled, buyer, 1, false)).contains(overpaid));
}

TEST_F(DebtControl, FoundByDocumentByScriptAndByItsNewestPayment)
{
    TpdContract c(session);
    c.Load(contractOf(buyer));
    const TObjectID proc = process(QStringLiteral("INV"));
    std::unique_ptr<TpdFinTestInvoice> doc(invoice(buyer, proc));
    TMoneyControlTerms t = terms(buyer, -100);
    // The apostrophe would end a text literal if the number were pasted into the statement, so it
    // tests that the value is passed as a parameter.
    t.NumDoc = QStringLiteral("O'Brien 7");
    const TObjectID id = CreateMoneyControlByDoc(&c, doc.get(), t);

    // The table name is given in small letters although the record stores it in capitals.
    std::unique_ptr<TpdMoneyControl> byDoc(TpdMoneyControl::CreateByDoc(session, QStringLiteral("fin_test_invoice"), doc->GetID()));
    EXPECT_EQ(byDoc->GetID(), id);

    std::unique_ptr<TpdMoneyControlList> script(TpdMoneyControlList::CreateByFlowProcIn(
        session, tdkDebet, buyer, c.GetID(), rub, proc, day(31), QStringLiteral("O'Brien 7"), 0));
    ASSERT_EQ(script->Count(), 1) << "the number is bound, quote and all";
    EXPECT_EQ(script->Items(0)->GetID(), id);
    // The only record is a debit one, so asking for credit finds nothing. The result is then an
    // empty list, not a null pointer.
    script.reset(TpdMoneyControlList::CreateByFlowProcIn(session, tdkCredit, 0, 0, 0, proc, 0, QString(), 0));
    EXPECT_EQ(script->Count(), 0);

    // The newest payment line gives its document's process and counterparty.
    std::unique_ptr<TpdMoneyControl> r = record(id);
    // Without a payment line the call still goes through and clears the counterparty to 0 in this
    // copy. It is therefore loaded again before the second attempt.
    EXPECT_TRUE(r->SyncFromPaymentLine(true, true, 0)) << "no payment yet";
    EXPECT_EQ(r->OrgID(), 0);
    pay(id, 10, 0, 2, -100);
    r = record(id);
    // Now there is a line: the result changes to false and the counterparty comes from the
    // payment's document.
    EXPECT_FALSE(r->SyncFromPaymentLine(false, true, 0));
    EXPECT_EQ(r->OrgID(), buyer);
}

TEST_F(DebtControl, PeriodListsTakeTheWholeLastDay)
{
    // Closed on the period's last day, stamped at its end.
    const TObjectID late = debt(tdkDebet, -10, buyer, 0, 0, 0, 12);
    // day(12) is the very start of that day. A plain comparison with it would drop an invoice
    // stamped at 23:59:59, so the lists have to reach to the end of the day.
    exec(QStringLiteral("update money_control set dat_invoice = '2024-03-12 23:59:59' where money_control_id = %1")
             .arg(late));
    // The counterpart: widening the last day must not let in the one that follows, so this record
    // may appear in neither list.
    const TObjectID after = debt(tdkDebet, -20, buyer, 0, 0, 0, 13);
    session->Commit();
    // Unlike the helper of the same name above, this one does not own the list; the callers keep
    // it. A null list gives an empty result, so the comparison fails instead of crashing.
    const auto ids = [](TpdMoneyControlList *L) {
        QList<TObjectID> got;
        for (int i = 0; L && i < L->Count(); ++i)
            got << L->Items(i)->GetID();
        return got;
    };
    std::unique_ptr<TpdMoneyControlList> turnover(
        TpdMoneyControlList::CreateForTurnover(session, {}, day(1), day(12), buyer, false));
    EXPECT_EQ(ids(turnover.get()), QList<TObjectID>{late});
    std::unique_ptr<TpdMoneyControlList> period(
        TpdMoneyControlList::CreateForPeriod(session, false, day(1), day(12), buyer));
    EXPECT_EQ(ids(period.get()), QList<TObjectID>{late});
    (void)after;
}

} // namespace
