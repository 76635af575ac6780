// The allocation document and its lines on Firebird: amounts and rounding,
// lines that take debts, prepayment records, the free amount, copies, and
// closing and reopening against the debts and contract totals.
#include "error_of.h"
#include "fin_alloc_fixture.h"
#include "fin_pd_process_in.h"
#include "fin_settings.h"
#include "ui_service.h"

namespace {

using finfx::AllocTest;

// Takes documents through their life: setters round and convert amounts, NewLine and payLine add
// lines, Save stores them, Close and Open move the status. A line either pays an existing debt or,
// on a document that distributes by debts, makes a prepayment record as soon as its amount is set.
// The tests read the effect on a debt through rest(), which is negative for an unpaid debit debt
// and positive for a credit one, and which counts a line once it is stored. Refusals show up as
// error text or as messages in a scripted user interface.
class Allocation : public AllocTest
{
};

// 100.004 tells the two orders apart. Cash rounds to 100 first and finds no difference; the other
// form compares 100.004 with 100, goes through the change and then stores 100.
TEST_F(Allocation, CashRoundsBeforeComparingOtherFormsAfter)
{
    std::unique_ptr<TpdFinMoneyDoc2> cash = doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 0, 100);
    cash->SetPsum(100.004);
    EXPECT_DOUBLE_EQ(cash->Psum(), 100);
    EXPECT_FALSE(cash->GetModified()) << "a change that rounds away is no change";

    std::unique_ptr<TpdFinMoneyDoc2> bank = doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 1, 100);
    bank->SetRateNds(20);
    bank->Save();
    bank->SetPsum(100.004);
    EXPECT_DOUBLE_EQ(bank->Psum(), 100) << "stored rounded after the change";
    EXPECT_TRUE(bank->GetModified());
    // The tax contained in a gross amount at 20 percent: 100 * 20 / 120 = 16.67.
    EXPECT_DOUBLE_EQ(bank->PsumNds(), 16.67) << "the recalculations ran";

    // VAT is taken out of the gross amount; the rate keeps two decimals.
    std::unique_ptr<TpdFinMoneyDoc2> vat = doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 1, 0);
    vat->SetRateNds(18);
    vat->SetPsum(118);
    EXPECT_DOUBLE_EQ(vat->PsumNds(), 18);
    vat->SetRateNds(18.456);
    EXPECT_DOUBLE_EQ(vat->RateNds(), 18.46);
    EXPECT_DOUBLE_EQ(vat->PSumCurr(), 118) << "national amount at rate 1";
    EXPECT_DOUBLE_EQ(doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 1, 0)->WireKurs(), 0);
}

TEST_F(Allocation, ARateThatIsMissingBecomesOne)
{
    // USD has no rate: a new date, currency or payment form gives rate 1.
    std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 1, 10);
    // Set to 0 ahead of the currency, date and payment form in turn, so that the 1 seen afterwards
    // was put there by that setter and is not left from the step before.
    d->SetCourse(0);
    d->SetCurrencyId(usd);
    EXPECT_DOUBLE_EQ(d->Course(), 1);
    d->SetCourse(0);
    d->SetDat(day(9));
    EXPECT_DOUBLE_EQ(d->Course(), 1);
    EXPECT_DOUBLE_EQ(d->DatWire(), day(9)) << "the posting date follows";
    d->SetCourse(0);
    d->SetTypeOplIndex(2);
    EXPECT_DOUBLE_EQ(d->Course(), 1);
    // With a rate the rate of the day comes, and the national amount with it.
    rate(usd, 1, 90);
    // The change of date makes the document look up the rate just added: 10 * 90 = 900 in national
    // money.
    d->SetDat(day(10));
    EXPECT_DOUBLE_EQ(d->Course(), 90);
    EXPECT_DOUBLE_EQ(d->PSumCurr(), 900);
}

TEST_F(Allocation, ALineTakesAsMuchOfTheDebtAsTheDocumentHasFree)
{
    const TObjectID c = rubContract(QStringLiteral("1"));
    rate(usd, 1, 90);
    // The expected amount is the smaller of the debt, converted at its rate, and the free amount:
    // 10 USD at 90 is 900, so 500 free gives 500 and 2000 free gives 900. Mode 1, and an outgoing
    // document with amount 0, skip the limit and take the full 300.
    struct Case
    {
        const char *what;
        bool outgoing;
        double psum;
        int mode;
        double debt;
        bool dollars;
        double expected;
    } cases[] = {
        {"balance 300, 100 free", false, 100, 0, 300, false, 100},
        {"balance 300, 500 free", false, 500, 0, 300, false, 300},
        {"card checks take the whole balance", false, 100, 1, 300, false, 300},
        {"an outgoing document without an amount takes the whole balance", true, 0, 0, 300, false, 300},
        {"10 USD at 90 against 500 free", false, 500, 0, 10, true, 500},
        {"10 USD at 90 against 2000 free", false, 2000, 0, 10, true, 900},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A new debt for each case keeps payments saved by earlier cases out of its balance. Debit
        // debts go with incoming documents, credit debts with outgoing ones.
        const TObjectID debt = invoiceDebt(k.dollars ? 0 : c, k.debt, k.outgoing ? tdkCredit : tdkDebet,
                                           k.dollars ? usd : rub);
        std::unique_ptr<TpdFinMoneyDoc2> d = k.outgoing ? std::unique_ptr<TpdFinMoneyDoc2>(doc<TpdFinMoneyDoc2Out>(QStringLiteral("T"), 1, k.psum))
                                                        : doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, k.psum);
        // The mode has to be set before payLine, since the amount is taken when the line gets its
        // debt.
        d->LineMode = k.mode;
        TpdFinMoneyLine2Org *l = payLine(d.get(), debt);
        EXPECT_DOUBLE_EQ(l->PSumInOut(), k.expected);
        EXPECT_DOUBLE_EQ(k.outgoing ? l->PsumOut() : l->PsumIn(), k.expected) << "the debt's side";
        EXPECT_EQ(l->CurrencyId(), k.dollars ? usd : rub) << "the debt's currency";
        EXPECT_EQ(l->ContractId(), k.dollars ? 0 : c) << "the debt's contract";
        EXPECT_DOUBLE_EQ(l->Course(), k.dollars ? 90 : 1);
        EXPECT_NEAR(l->PsumCur(), k.dollars ? k.expected / 90 : k.expected, 0.005) << "in the debt's currency";
        d->Save();
        // The sum below adds the line's amount in the document's roubles to the debt, so it fits
        // rouble debts alone. Debit 300 with 100 paid gives -300 + 100 = -200; credit 300 fully
        // paid gives 300 - 300 = 0.
        if (!k.dollars) {
            EXPECT_NEAR(rest(debt), (k.outgoing ? 1 : -1) * k.debt + (k.outgoing ? -1 : 1) * l->PSumInOut(), 0.000001)
                << "the debt counts the line once it is stored";
        }
    }
}

TEST_F(Allocation, ALineWithoutADebtMakesAndDropsItsPrepaymentRecord)
{
    std::unique_ptr<TpdFinMoneyDoc2> in = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 50);
    in->SetDocIDPay(777);
    in->Save();
    TpdFinMoneyLine2Org *l = in->NewLine();
    l->SetPsumIn(50);
    // SetPsumIn makes the record at once; the document was last saved before the line existed.
    ASSERT_NE(l->MoneyControlId(), 0);
    EXPECT_TRUE(l->IsPrePay());
    std::unique_ptr<TpdMoneyControl> r = record(l->MoneyControlId());
    // Nothing has been invoiced, so the record's own amount is 0 while the 50 counts as paid: a
    // prepayment is a debt record with a payment and no charge.
    EXPECT_DOUBLE_EQ(r->PsumAccount(), 0);
    EXPECT_EQ(r->TypeDKFull(), 1) << "incoming money: debit";
    EXPECT_EQ(r->ParentID(), 0) << "a paid document is no debt record to continue";
    EXPECT_EQ(r->OrgID(), buyer);
    EXPECT_DOUBLE_EQ(r->PsumOpl(), 50) << "the line pays it";
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select psum_money_control_in from fin_money_doc_contract where "
                                          "money_doc_contract_id = %1").arg(l->GetID())).toDouble(), 0);

    // Read back, the line is no prepayment line but counts through its record.
    session->ClearCache();
    std::unique_ptr<TpdFinMoneyDoc2> again(TPDObject::CreateById<TpdFinMoneyDoc2>(session, in->GetID()));
    auto *read = static_cast<TpdFinMoneyLine2Org *>(again->Lines()->Items(0));
    EXPECT_FALSE(read->IsPrePay());
    EXPECT_NE(read->MoneyControlId(), 0);

    // An amount of 0 lets the record go.
    const TObjectID id = read->MoneyControlId();
    // The id was taken beforehand, because the line gives it up here, and the record's row is
    // deleted without a Save of the document.
    read->SetPsumIn(0);
    EXPECT_EQ(read->StoredMoneyControlId(), 0);
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(id)), 0);

    // Outgoing money makes a credit record; no distribution or a VAT line makes none.
    std::unique_ptr<TpdFinMoneyDoc2Out> out = doc<TpdFinMoneyDoc2Out>(QStringLiteral("T"), 1, 30);
    TpdFinMoneyLine2Org *o = out->NewLine();
    o->SetPsumOut(30);
    EXPECT_EQ(record(o->MoneyControlId())->TypeDKFull(), 2);

    // Taken after the records above exist, so the final comparison shows that neither a line in
    // mode 3 nor a VAT line added one.
    const int before = count(QStringLiteral("money_control"));
    std::unique_ptr<TpdFinMoneyDoc2> free = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 30);
    free->LineMode = 3;
    free->NewLine()->SetPsumIn(30);
    TpdArticle nds(session);
    nds.SetKod(QStringLiteral("НДС"));
    nds.Save();
    SetFinArticleNdsIn(session, &nds);
    std::unique_ptr<TpdFinMoneyDoc2> vat = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 30);
    TpdFinMoneyLine2Org *v = vat->NewLine();
    // The article goes in before the amount: it is what marks the line as VAT, and on a plain line
    // of such a document SetPsumIn would already have made a record.
    v->SetFinArticleID(nds.GetID());
    v->SetPsumIn(5);
    v->SetStoredMoneyControlId(id);
    EXPECT_EQ(v->MoneyControlId(), 0) << "a VAT line reads no debt, whatever is stored";
    EXPECT_EQ(count(QStringLiteral("money_control")), before);
}

// The gross amount is 600 with 20 percent VAT, which is 600 * 20 / 120 = 100. Distribution by
// debts ignores the VAT line, so 600 is free and, after a debt of 300, still 300; the free
// document subtracts the line and has 500.
TEST_F(Allocation, TheFreeAmountCountsTheLinesThatAllocate)
{
    TpdArticle nds(session);
    nds.SetKod(QStringLiteral("НДС"));
    nds.Save();
    SetFinArticleNdsIn(session, &nds);
    const TObjectID debt = invoiceDebt(rubContract(QStringLiteral("1")), 300);
    for (const char *distrib : {"T", "F"}) {
        SCOPED_TRACE(distrib);
        std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QString::fromLatin1(distrib), 1, 500);
        d->SetRateNds(20);
        d->SetPsum(600);
        d->AddNdsLine(true);
        ASSERT_EQ(d->Lines()->Count(), 1);
        EXPECT_DOUBLE_EQ(d->GetPsumFree(), distrib[0] == 'T' ? 600 : 500) << "the VAT line reduces only a free document";
        if (distrib[0] == 'T') {
            payLine(d.get(), debt);
            EXPECT_DOUBLE_EQ(d->GetPsumFree(), 300);
        }
        // 123 fits no calculation from the lines, so getting it back proves that the stored value
        // was used. Save has to follow, since a modified document works the amount out again.
        d->SetPSumOst(123);
        d->Save();
        EXPECT_DOUBLE_EQ(d->GetPsumFree(), 123) << "an unchanged document gives what it stored";
    }
}

// What a copy takes depends on the distribution: lines that pay debts are dropped, while lines of
// a free document are copied with amount and text but without a record link.
TEST_F(Allocation, ACopyPaysNoDebtAndMakesNoRecords)
{
    const TObjectID debt = invoiceDebt(rubContract(QStringLiteral("1")), 300);
    std::unique_ptr<TpdFinMoneyDoc2> byDebts = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 100);
    payLine(byDebts.get(), debt);
    byDebts->Save();
    std::unique_ptr<TpdFinMoneyDoc2> free = doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 1, 100);
    TpdFinMoneyLine2Org *l = free->NewLine();
    l->SetPsumIn(100);
    l->SetInfo(QStringLiteral("аванс"));
    free->Save();
    const int records = count(QStringLiteral("money_control"));

    TpdFinMoneyDoc2 copyT(session);
    copyT.AssignAsNew(byDebts.get());
    copyT.Save();
    EXPECT_EQ(copyT.Lines()->Count(), 0);
    TpdFinMoneyDoc2 copyF(session);
    copyF.AssignAsNew(free.get());
    copyF.Save();
    ASSERT_EQ(copyF.Lines()->Count(), 1);
    auto *c = static_cast<TpdFinMoneyLine2Org *>(copyF.Lines()->Items(0));
    EXPECT_DOUBLE_EQ(c->PsumIn(), 100);
    EXPECT_EQ(c->Info(), QStringLiteral("аванс"));
    EXPECT_EQ(c->StoredMoneyControlId(), 0);
    EXPECT_NE(copyF.GetID(), free->GetID());
    EXPECT_EQ(count(QStringLiteral("money_control")), records);
    // -300 + 100 = -200. Had the copy paid as well, it would be -100.
    EXPECT_DOUBLE_EQ(rest(debt), -200) << "the source's payment alone";
    EXPECT_EQ(count(QStringLiteral("fin_money_doc_contract"), QStringLiteral("money_doc_id = %1").arg(free->GetID())), 1)
        << "the source keeps its lines";
}

// Both lines refer to a money_control row, but the prepayment's row was made by its line and goes
// with it, while the invoice's row exists without the line and must survive.
TEST_F(Allocation, DeletingALineLetsOnlyItsOwnPrepaymentGo)
{
    const TObjectID debt = invoiceDebt(rubContract(QStringLiteral("1")), 300);
    std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 400);
    TpdFinMoneyLine2Org *pays = payLine(d.get(), debt);
    d->Save();
    TpdFinMoneyLine2Org *ahead = d->NewLine();
    ahead->SetPsumIn(100);
    const TObjectID prepayment = ahead->MoneyControlId();
    ASSERT_NE(prepayment, 0);
    ahead->Delete();
    pays->Delete();
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(prepayment)), 0);
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(debt)), 1)
        << "the invoice's debt stays";
    // The payment is gone with its line, so the full 300 is owed again.
    EXPECT_DOUBLE_EQ(rest(debt), -300);
}

// Closing a payment of two invoices, reopening it and closing it again leaves
// the debts and the contracts as the first close left them, for every kind.
TEST_F(Allocation, CloseReopenCloseLeavesDebtsAndContractsAsTheFirstClose)
{
    struct Kind
    {
        const char *name;
        // A factory and not a ready document, so that each one is made inside the loop after its
        // debts. The lambdas refer to t, which therefore has to outlive the table.
        std::function<std::unique_ptr<TpdFinMoneyDoc2>()> make;
        TTypeDK side;
    };
    const QString t = QStringLiteral("T");
    const Kind kinds[] = {
        {"receipt", [&] { return doc<TpdFinMoneyDoc2>(t, 0, 250); }, tdkDebet},
        {"payout", [&] { return std::unique_ptr<TpdFinMoneyDoc2>(doc<TpdFinMoneyDoc2Out>(t, 0, 250)); }, tdkCredit},
        {"bank statement", [&] { return std::unique_ptr<TpdFinMoneyDoc2>(doc<TpdFinMoneyDoc2Bank>(t, 1, 250)); }, tdkDebet},
        {"bank credit", [&] { return std::unique_ptr<TpdFinMoneyDoc2>(doc<TpdFinMoneyDoc2BankCredit>(t, 1, 250)); }, tdkCredit},
        {"card checks", [&] { return std::unique_ptr<TpdFinMoneyDoc2>(doc<TpdFinMoneyDoc2CrCheck>(t, 1, 250)); }, tdkDebet},
        {"report", [&] { return std::unique_ptr<TpdFinMoneyDoc2>(doc<TpdFinMoneyDoc2Report>(t, 0, 250)); }, tdkDebet},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        // New contracts for each kind keep the totals of earlier rounds out, which is why the
        // first can be compared with exactly 100 below.
        const TObjectID c1 = rubContract(QStringLiteral("A")), c2 = rubContract(QStringLiteral("B"));
        const TObjectID first = invoiceDebt(c1, 100, k.side), second = invoiceDebt(c2, 200, k.side);
        std::unique_ptr<TpdFinMoneyDoc2> d = k.make();
        // The order decides the amounts: the first debt takes its 100 from 250, the second gets
        // the remaining 150 and stays open with 200 - 150 = 50.
        payLine(d.get(), first);
        payLine(d.get(), second);
        d->Save();
        ASSERT_TRUE(d->Close());
        session->Commit();
        // The state after the first close. The second close has to arrive at the same figures, so
        // reopening must not leave behind a part that closing would then add twice.
        const double rests[] = {rest(first), rest(second)}, totals[] = {invoiced(c1), invoiced(c2)};
        EXPECT_DOUBLE_EQ(rests[0], 0);
        EXPECT_NEAR(rests[1], k.side == tdkDebet ? -50 : 50, 0.000001) << "150 of 200 paid";
        const int records = count(QStringLiteral("money_control"));

        d->Open();
        session->Commit();
        EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psInWork);
        ASSERT_TRUE(d->Close());
        session->Commit();
        EXPECT_DOUBLE_EQ(rest(first), rests[0]);
        EXPECT_DOUBLE_EQ(rest(second), rests[1]);
        EXPECT_DOUBLE_EQ(invoiced(c1), totals[0]);
        EXPECT_DOUBLE_EQ(invoiced(c2), totals[1]);
        // The total is the invoice's 100; closing the payment does not raise it.
        EXPECT_DOUBLE_EQ(totals[0], 100);
        EXPECT_EQ(count(QStringLiteral("money_control")), records) << "no second record";
    }
}

TEST_F(Allocation, ReopeningIsRefusedWhileAClosedCashierReportCountsTheDocument)
{
    std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 0, 10);
    ASSERT_TRUE(d->Close());
    TpdFinKassirDoc report(session);
    report.SetCurrencyId(rub);
    report.SetDat(day(10));
    report.SetDatBeg(day(1));
    report.SetNum(4);
    report.SetProcessStatusID(TpdFlowDoc::psInWork);
    report.SetFlowProcessInID(process(QStringLiteral("KASS")));
    report.Save();
    report.FillLines();
    // Committed here so that the Rollback in the loop goes back to a closed document that the
    // report counts.
    session->Commit();
    session->ClearCache();
    std::unique_ptr<TpdFinMoneyDoc2> counted(TPDObject::CreateById<TpdFinMoneyDoc2>(session, d->GetID()));
    ASSERT_NE(counted->FinKassirLineId(), 0);
    for (int status : {2, 3, 4, 6, 1, 5}) {
        SCOPED_TRACE(status);
        exec(QStringLiteral("update fin_kassir_doc set status = %1").arg(status));
        session->ClearCache();
        std::unique_ptr<TpdFinMoneyDoc2> again(TPDObject::CreateById<TpdFinMoneyDoc2>(session, d->GetID()));
        const QString error = errorOf([&] { again->Open(); });
        if (status == 1 || status == 5) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(again->ProcessStatusID(), TpdFlowDoc::psInWork);
            // Statuses 1 and 5 let the document open. The rollback undoes that, since the next
            // round needs it closed again.
            session->Rollback();
        } else {
            // The text is put together from the process code, the report's number and its end
            // date: KASS, 4 and day(10), which is 10.03.2024.
            EXPECT_EQ(error, QStringLiteral("Документ включен в Процесс KASS № 4 от 10.03.2024. Возобновление невозможно."));
            EXPECT_EQ(again->ProcessStatusID(), TpdFlowDoc::psClosed);
        }
    }
}

TEST_F(Allocation, ARowOfATemplateImportArrivesImportedUnderTheIncomingProcess)
{
    TpdArticle a(session);
    a.SetKod(QStringLiteral("ПОСТ"));
    a.Save();
    const TObjectID article = a.GetID();
    TpdFinProcessIn p(session);
    p.SetKod(QStringLiteral("IN"));
    p.SetArticleID(article);
    p.Save();
    const TObjectID incoming = p.GetID();
    // The setting names the process that an imported row receives, and the process in turn
    // supplies the article, so both are saved first.
    SetFinMoneyDocIn(session, incoming);
    TpdFinMoneyDoc2 edited(session), imported(session);
    edited.BeforeSave(QVariant());
    EXPECT_EQ(edited.FlowProcessInID(), 0) << "a save from a window is no import";
    // QVariant(0) is valid although its value is 0, unlike the empty QVariant() above. What marks
    // an import is that a value is there at all; a check for a nonzero value would miss this one.
    imported.BeforeSave(QVariant(0));
    EXPECT_EQ(imported.FlowProcessInID(), incoming);
    EXPECT_EQ(imported.ProcessStatusID(), TpdFlowDoc::psImported);
    EXPECT_EQ(imported.FinArticleID(), article) << "the article of the process's finance settings";
}

TEST_F(Allocation, TheUserIsAskedBeforeTheMainLineFollowsTheAmount)
{
    std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 1, 100);
    TpdFinMoneyLine2Org *l = d->NewLine();
    l->SetPsumIn(100);
    d->Save();
    d->SetPsum(150);
    ScriptedUi ui;
    // Answers are used up in this order: No for the first RecalcLineSums, Yes for the second.
    ui.answers = {UiButton::No, UiButton::Yes};
    d->RecalcLineSums();
    EXPECT_DOUBLE_EQ(l->PsumIn(), 100) << "No keeps the line";
    d->RecalcLineSums();
    EXPECT_DOUBLE_EQ(l->PsumIn(), 150);
    EXPECT_EQ(ui.questions(), QStringList({QStringLiteral("Пересчитать сумму?"), QStringLiteral("Пересчитать сумму?")}));
    d->SetPSumOst(0);
    d->Save();
    // Line and document both stand at 150 now, so there is no difference to ask about, and a third
    // question would find no scripted answer left.
    d->RecalcLineSums();
    EXPECT_EQ(ui.questions().size(), 2) << "nothing to ask when the line already matches";
}

} // namespace

namespace {

// The balance of a debt in one foreign currency, paid by a document in
// another: line rate over document rate brings it into the document's money.
TEST_F(Allocation, ADebtInAnotherCurrencyComesThroughBothRates)
{
    rate(usd, 1, 90);
    const TObjectID eur = currency(QStringLiteral("EUR"));
    rate(eur, 1, 100);
    const TObjectID debt = invoiceDebt(0, 10, tdkDebet, usd);
    for (double psum : {500.0, 5.0}) {
        SCOPED_TRACE(psum);
        // The documents of this loop are not saved, so the debt is still whole in the second
        // round.
        std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, psum);
        d->SetCurrencyId(eur);
        d->SetPsum(psum);
        ASSERT_DOUBLE_EQ(d->Course(), 100);
        TpdFinMoneyLine2Org *l = payLine(d.get(), debt);
        EXPECT_DOUBLE_EQ(l->Course(), 90);
        // 10 * 90 / 100 = 9 EUR is the full debt. With 500 free the line takes 9, with 5 free it
        // takes 5, and back in dollars that is 10 and about 5.56.
        const double expected = std::min(psum, 9.0);
        EXPECT_DOUBLE_EQ(l->PsumIn(), expected) << "10 USD at 90 is 9 EUR at 100";
        EXPECT_NEAR(l->PsumCur(), expected * 100 / 90, 0.005) << "back in dollars";
    }
}

// What another line or document already counts on stays: a shared debt
// keeps its currency, and a prepayment that another document pays keeps
// its line's amount and the line itself.
TEST_F(Allocation, ALineKeepsWhatOthersCountOn)
{
    const TObjectID debt = invoiceDebt(rubContract(QStringLiteral("1")), 300);
    std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 200);
    TpdFinMoneyLine2Org *first = payLine(d.get(), debt);
    TpdFinMoneyLine2Org *second = d->NewLine();
    EXPECT_EQ(first->LineType(), QStringLiteral("Задолженность"));
    EXPECT_EQ(second->LineType(), QStringLiteral("Закрытие задолженности"));
    EXPECT_EQ(TpdFinMoneyLine2Org(session).LineType(), QString()) << "a line outside a list";
    d->Save();

    // A second payer of the debt takes its currency without a word.
    ScriptedUi ui;
    // The first document took 200 of the 300, so 100 are left and this one can use its full 50.
    std::unique_ptr<TpdFinMoneyDoc2> other = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 50);
    TpdFinMoneyLine2Org *shared = payLine(other.get(), debt);
    other->Save();
    EXPECT_EQ(shared->CurrencyId(), rub);
    EXPECT_DOUBLE_EQ(shared->PsumIn(), 50);
    EXPECT_EQ(ui.messages(), QStringList());
    // The refusal is a message and not an error: the call returns and the line stays in roubles,
    // because the other document's line counts on the same debt.
    shared->SetCurrencyId(usd);
    EXPECT_EQ(shared->CurrencyId(), rub) << "another line pays the same debt";
    EXPECT_EQ(ui.messages(),
              QStringList{QStringLiteral("Валюта строки не изменена: эту задолженность оплачивают и другие строки.")});
    const TObjectID alone = invoiceDebt(0, 10);
    std::unique_ptr<TpdFinMoneyDoc2> third = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 10);
    TpdFinMoneyLine2Org *single = payLine(third.get(), alone);
    third->Save();
    single->SetCurrencyId(usd);
    EXPECT_EQ(single->CurrencyId(), usd) << "the only line of its debt";
    EXPECT_EQ(ui.messages().size(), 1);

    // A prepayment that a second document pays on.
    std::unique_ptr<TpdFinMoneyDoc2> ahead = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 50);
    TpdFinMoneyLine2Org *pre = ahead->NewLine();
    pre->InitNew(QVariant()); // as the document's window adds a line
    pre->SetPsumIn(50);
    const TObjectID prepayment = pre->MoneyControlId();
    ASSERT_NE(prepayment, 0);
    ahead->Save();
    std::unique_ptr<TpdFinMoneyDoc2> later = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 20, 6);
    // A prepayment's record can be paid like an invoice's debt. It already stands at 50 overpaid,
    // and the line still takes the document's full 20.
    EXPECT_DOUBLE_EQ(payLine(later.get(), prepayment)->PsumIn(), 20);
    later->Save();
    session->Commit();
    const QString stored = QStringLiteral("select psum_in, money_control_id from fin_money_doc_contract "
                                          "where money_doc_contract_id = %1")
                               .arg(pre->GetID());
    // Setting 0 drops a prepayment's record when nobody else pays it. Here the later document's
    // line refers to it, so the refusal has to leave the line, its link and the record as they
    // were.
    EXPECT_EQ(errorOf([&] { pre->SetPsumIn(0); }),
              QStringLiteral("Предоплату по строке уже зачли другие документы: сумму строки обнулить нельзя."));
    EXPECT_EQ(pre->StoredMoneyControlId(), prepayment) << "the line keeps its record";
    // Commits whatever the refused call left behind, so the stored 50 proves that no half-done
    // change remains in the transaction.
    session->Commit();
    EXPECT_DOUBLE_EQ(value(stored).toDouble(), 50);
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(prepayment)), 1);

    // Deletion is tried on a line read from the database. A prepayment line read back no longer
    // reports IsPrePay, as a test above shows, so the refusal can't rest on that flag.
    session->ClearCache();
    std::unique_ptr<TpdFinMoneyDoc2> again(TPDObject::CreateById<TpdFinMoneyDoc2>(session, ahead->GetID()));
    ASSERT_EQ(again->Lines()->Count(), 1);
    EXPECT_EQ(errorOf([&] { again->Lines()->Items(0)->Delete(); }),
              QStringLiteral("Предоплату по строке уже зачли другие документы: строку удалить нельзя."));
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("fin_money_doc_contract"), QStringLiteral("money_doc_id = %1").arg(ahead->GetID())),
              1);
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(prepayment)), 1);
    // Nothing is charged on the record, and 50 and 20 are paid: 0 + 50 + 20 = 70.
    EXPECT_DOUBLE_EQ(rest(prepayment), 70) << "both documents still pay it";
}

} // namespace
