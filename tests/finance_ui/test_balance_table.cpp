// The balance table (12032) on the money fixture's debts: each list mode
// offers the records its callers ask for with their values in their
// positions, and the window, from the task tree, only shows.
#include "fin_debt.h"
#include "fw_pd_list_dataset.h"
#include "test_fin_ref_windows_fixture.h"
#include <QAction>

namespace {

class BalanceTable : public finuifx::FinWindowsTest
{
protected:
    void SetUp() override
    {
        FinWindowsTest::SetUp();
        rate(usd, 1, 90);
        other = org(QStringLiteral("O2"), QStringLiteral("Другой"));
        c1 = contract(buyer, QStringLiteral("Д-1"));
        // Numbers "С-<amount>": d1 open on the contract, d2 settled, d3 a
        // prepayment, d4 another counterparty's, d5 open in USD and
        // allocated in money document doc, d6 a credit.
        d1 = debt(tdkDebet, -100, buyer, rub, c1, 0, 1);
        d2 = debt(tdkDebet, -50, buyer, rub, 0, 0, 5);
        d3 = debt(tdkCredit, 0, buyer, rub, 0, 0, 2);
        d4 = debt(tdkDebet, -70, other, rub, 0, 0, 3);
        d5 = debt(tdkDebet, -20, buyer, usd, 0, 0, 4);
        d6 = debt(tdkCredit, 40, buyer, rub, 0, 0, 6);
        pay(d2, 50);
        pay(d3, 30);
        pay(d5, 5);
        doc = value(QStringLiteral("select money_doc_id from fin_money_doc_contract where money_control_id = %1").arg(d5))
                  .toLongLong();
        session->Commit();
    }

    static QStringList sorted(QStringList L)
    {
        L.sort();
        return L;
    }

    TObjectID other = 0, c1 = 0, d1 = 0, d2 = 0, d3 = 0, d4 = 0, d5 = 0, d6 = 0, doc = 0;
};

TEST_F(BalanceTable, EachModeOffersTheDebtsOfItsValues)
{
    ASSERT_NE(doc, 0);
    const qint64 b = buyer, c = c1, u = usd, m = doc;
    const int D = tdkDebet, K = tdkCredit;
    struct Case
    {
        int mode;
        QVariantList value;
        QStringList expected; // sorted, except where the order is the mode's
        bool ordered = false;
    };
    const Case cases[] = {
        {1, {b, 0, D}, {QStringLiteral("С-20"), QStringLiteral("С-100")}, true}, // newest invoice first
        {1, {b, c, D}, {QStringLiteral("С-100")}},
        {2, {m, b, D}, {QStringLiteral("С-100")}},                                 // settled and allocated left out
        {3, {m, b, K, false}, {QStringLiteral("С-0"), QStringLiteral("С-40")}},
        {3, {m, b, K, true}, {QStringLiteral("С-0")}},                             // prepayments only
        // What the act takes: records with a sum, of any date and currency.
        {4, {b, 0, 0, 0, 0}, {QStringLiteral("С-100"), QStringLiteral("С-20"), QStringLiteral("С-40"), QStringLiteral("С-50")}},
        {4, {b, c, 0, 0, 0}, {QStringLiteral("С-100")}},
        {5, {b, 0, 0, 0, 0, 1}, {QStringLiteral("С-100"), QStringLiteral("С-20")}}, // negative balances
        {5, {b, 0, 0, 0, 0, -1}, {QStringLiteral("С-0"), QStringLiteral("С-40")}},  // positive ones
        {5, {b, 0, u, D, 0, 0}, {QStringLiteral("С-20")}},
        {5, {b, 0, 0, D, 1, 0}, {}},                                               // no record is marked X
        {7, {b, 0, 0, 0, D, QString(), QString(), 0}, {QStringLiteral("С-100"), QStringLiteral("С-20"), QStringLiteral("С-50")}},
        {7, {b, 0, 0, 0, D, QStringLiteral("05.03.2024"), QString(), 0}, {QStringLiteral("С-50")}},
        {7, {b, 0, 0, 0, 0, QString(), QStringLiteral("С-40"), 0}, {QStringLiteral("С-40")}},
        {8, {b, 0, 0, D, m}, {QStringLiteral("С-100")}},                          // d5 is in the document already
        {8, {b, 0, 0, D, 0}, {QStringLiteral("С-100"), QStringLiteral("С-20")}},
        {6, {}, {QStringLiteral("С-0"), QStringLiteral("С-100"), QStringLiteral("С-20"), QStringLiteral("С-40"),
                 QStringLiteral("С-50"), QStringLiteral("С-70")}},
    };
    for (const Case &k : cases) {
        std::unique_ptr<TFormFinDebt> w = openInMode<TFormFinDebt>(12032, k.mode, k.value);
        const QStringList got = column(w.get(), "NumDoc");
        EXPECT_EQ(k.ordered ? got : sorted(got), k.expected) << "mode " << k.mode << " " << k.value.size();
    }
}

TEST_F(BalanceTable, FromTheTreeItShowsEveryDebtAndAddsOrEditsNothing)
{
    ScriptedUi ui;
    std::unique_ptr<TFormFinDebt> w = testfx::openNode<TFormFinDebt>(12032);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle().section(QLatin1Char(' '), 0, 1), QStringLiteral("Таблица баланса"));
    EXPECT_TRUE(w->ReadOnly());
    EXPECT_EQ(column(w.get(), "NumDoc").size(), 6);
    // The balance of the settled record is 0; the open one shows its debit.
    const QStringList numbers = column(w.get(), "NumDoc");
    const QStringList debit = column(w.get(), "SaldoDCur");
    const QStringList rest = column(w.get(), "PsumOst");
    EXPECT_EQ(rest.at(numbers.indexOf(QStringLiteral("С-50"))).toDouble(), 0);
    EXPECT_FALSE(debit.at(numbers.indexOf(QStringLiteral("С-100"))).isEmpty());

    w->Grid->setFocus();
    w->aInsert->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(w->FDataset->Editing());
    EXPECT_EQ(column(w.get(), "NumDoc").size(), 6);
    w->aEdit->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(w->FDataset->Editing());
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control")).toInt(), 6);
    EXPECT_EQ(ui.messages(), QStringList());
}

} // namespace
