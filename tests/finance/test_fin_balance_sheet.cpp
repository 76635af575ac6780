// The balance sheet per organisation and the cash balance on Firebird: the
// columns of a period from debts and the money lines that pay them, a
// period's closing balance as the next one's opening whatever the filters,
// and the cash rests summed per group with a total per currency.
#include "fin_alloc_fixture.h"
#include "fin_dm_sql_rep_mcosv_saldo.h"
#include "fin_pd_rep_mcosv.h"

namespace {

using finfx::AllocTest;

// Builds debts and payments spread over one month and checks the report's opening, debit, credit
// and closing columns against them, mostly by cutting the month after day 15. SetUp creates the
// records and pays some of them through money documents; sheet() runs the report with its filters
// and expectRows() looks the rows up by organisation. One test adds up the underlying queries pass
// by pass and compares them with the finished sheet. The cash test reuses the same money documents
// but first rewrites their dates, sums and states by SQL.
class BalanceSheet : public AllocTest
{
protected:
    void SetUp() override
    {
        AllocTest::SetUp();
        // The rate has to exist before the dollar record is paid below: 5,400 roubles count as 60
        // dollars through it.
        rate(usd, 1, 90);
        supplier = org(QStringLiteral("S1"), QStringLiteral("Поставщик"));
        settled = org(QStringLiteral("Z1"), QStringLiteral("Ясный"));
        // Roubles: the buyer's two invoices, paid in part by money and in part by an offset.
        const TObjectID r1 = debt(tdkDebet, -1000, buyer, rub, 0, 0, 3);
        // A debit record is stored with a minus and shown in the sheet as a positive debit. Day 20
        // puts this one into the second half, while the 1,000 of day 3 belongs to the first.
        const TObjectID r2 = debt(tdkDebet, -500, buyer, rub, 0, 0, 20);
        // The 1,000 is paid in two parts on either side of the cut, so 600 has to pass from the
        // first half into the second as a balance.
        payment<TpdFinMoneyDoc2>(buyer, r1, 400, 5);
        payment<TpdFinMoneyDoc2>(buyer, r1, 600, 18);
        // The last argument makes this payment an offset. The balance sheet counts it like money,
        // which gives 600 + 200 = 800 in the buyer's second half, but the cash rests leave it out.
        payment<TpdFinMoneyDoc2>(buyer, r2, 200, 22, 2);
        // The supplier's invoice, paid out in part.
        const TObjectID r3 = debt(tdkCredit, 800, supplier, rub, 0, 0, 5);
        payment<TpdFinMoneyDoc2Out>(supplier, r3, 300, 10);
        // Settled within the first half.
        const TObjectID r7 = debt(tdkDebet, -70, settled, rub, 0, 0, 3);
        payment<TpdFinMoneyDoc2>(settled, r7, 70, 8);
        // A grey record and one without a counterparty.
        const TObjectID grey = debt(tdkDebet, -300, buyer, rub, 0, 0, 6);
        // The flag is set by SQL on the stored record. With the filter at 0 the record is left
        // out, with 1 only such records count, and with 2 both kinds do.
        exec(QStringLiteral("update money_control set x = 1 where money_control_id = ") + QString::number(grey));
        debt(tdkDebet, -50, 0, rub, 0, 0, 2);
        // Dollars: 100 invoiced, 60 paid (5,400 roubles at 90).
        const TObjectID r4 = debt(tdkDebet, -100, buyer, usd, 0, 0, 4);
        payment<TpdFinMoneyDoc2>(buyer, r4, 5400, 25);
        session->Commit();
    }

    template <class Kind> void payment(TObjectID Org, TObjectID Record, double Psum, int Day, int TypeOpl = 1)
    {
        // Kind decides the direction: TpdFinMoneyDoc2 brings money in, TpdFinMoneyDoc2Out pays it
        // out. Psum is the document's amount in roubles, even when the record it pays is in
        // dollars.
        std::unique_ptr<Kind> d = doc<Kind>(QStringLiteral("T"), TypeOpl, Psum, Day);
        d->SetOrgId(Org);
        // The line is attached before Save, so that document and line are stored together.
        payLine(d.get(), Record);
        d->Save();
    }

    std::unique_ptr<TpdFinRepMCOSVList> sheet(TObjectID Currency, int From, int To, int TypeX = 0, int OrgShow = 0,
                                              int Debitor = 0)
    {
        // TypeX picks white (0), grey (1) or all records (2). OrgShow keeps everything (0), only
        // records without a counterparty (1) or only those with one (2). Debitor set to 1 leaves
        // only the organisations that owe something.
        TpdFinRepMCOSVWork w(session);
        w.SetCurrencyID(Currency);
        w.SetDatBeg(day(From));
        w.SetDatEnd(day(To));
        w.SetTypeX(TypeX);
        w.SetOrgShow(OrgShow);
        w.SetDebitor(Debitor);
        return std::unique_ptr<TpdFinRepMCOSVList>(TpdFinRepMCOSVList::CreateReport(session, &w));
    }

    // The closing figure follows from the others: beg + debet - credit = end. A negative value
    // means that we owe the organisation.
    struct Row
    {
        TObjectID org;
        double beg, debet, credit, end;
    };
    static void expectRows(TpdFinRepMCOSVList *Sheet, const QList<Row> &Rows)
    {
        ASSERT_EQ(Sheet->Count(), Rows.size());
        // Rows are found by organisation, not by position, so the order of the sheet is not
        // checked here. As the counts are equal and each organisation is listed once, a surplus or
        // doubled row cannot slip through.
        for (const Row &r : Rows) {
            SCOPED_TRACE(testing::Message() << "organisation " << r.org);
            TpdFinRepMCOSV *row = nullptr;
            for (int i = 0; i < Sheet->Count(); ++i)
                if (Sheet->Items(i)->OrgID() == r.org)
                    row = Sheet->Items(i);
            ASSERT_NE(row, nullptr);
            EXPECT_DOUBLE_EQ(row->PSumBeg(), r.beg);
            EXPECT_DOUBLE_EQ(row->PSumDebet(), r.debet);
            EXPECT_DOUBLE_EQ(row->PSumCredit(), r.credit);
            EXPECT_DOUBLE_EQ(row->PSumEnd(), r.end);
        }
    }

    TObjectID supplier = 0, settled = 0;
};

TEST_F(BalanceSheet, ColumnsOfTwoPeriodsInTwoCurrencies)
{
    // Debts enter the debit column negated, credit records the credit one as
    // they are; money in is credit, money out debit.
    expectRows(sheet(rub, 1, 15).get(), {{buyer, 0, 1000, 400, 600},
                                         {supplier, 0, 300, 800, -500},
                                         {settled, 0, 70, 70, 0},
                                         {0, 0, 50, 0, 50}});
    // An organisation stays on the sheet once it has a history: the settled one appears with four
    // zeros because its 70 and the payment both lie before day 16.
    expectRows(sheet(rub, 16, 31).get(), {{buyer, 600, 500, 800, 300},
                                          {supplier, -500, 0, 0, -500},
                                          {settled, 0, 0, 0, 0},
                                          {0, 50, 0, 0, 50}});
    expectRows(sheet(usd, 1, 15).get(), {{buyer, 0, 100, 0, 100}});
    // The payment of day 25 counts in the currency of the record, as 60 and not as 5,400, and
    // leaves 40 of the 100 dollars.
    expectRows(sheet(usd, 16, 31).get(), {{buyer, 100, 0, 60, 40}});
    // A currency nobody used gives an empty sheet.
    EXPECT_EQ(sheet(currency(QStringLiteral("EUR")), 1, 31)->Count(), 0);
}

TEST_F(BalanceSheet, ClosingBalanceIsTheNextOpeningUnderEveryFilter)
{
    struct Case
    {
        const char *what;
        int typeX, orgShow;
    };
    // Each pair of filters must hold for the opening and the closing side alike. If only one of
    // them obeyed a filter, the balance would jump between the two halves.
    const Case cases[] = {{"white records", 0, 0}, {"grey records", 1, 0}, {"all records", 2, 0},
                          {"with counterparty", 2, 2}, {"without counterparty", 0, 1}};
    for (const Case &c : cases)
        for (TObjectID cur : {rub, usd}) {
            SCOPED_TRACE(testing::Message() << c.what << (cur == rub ? " RUB" : " USD"));
            std::unique_ptr<TpdFinRepMCOSVList> first = sheet(cur, 1, 15, c.typeX, c.orgShow);
            std::unique_ptr<TpdFinRepMCOSVList> second = sheet(cur, 16, 31, c.typeX, c.orgShow);
            // The whole month supplies the list of organisations to compare, because one that
            // first appears in the second half is missing from the first sheet.
            std::unique_ptr<TpdFinRepMCOSVList> whole = sheet(cur, 1, 31, c.typeX, c.orgShow);
            for (int i = 0; i < whole->Count(); ++i) {
                const TObjectID o = whole->Items(i)->OrgID();
                auto find = [o](TpdFinRepMCOSVList *l) -> TpdFinRepMCOSV * {
                    for (int j = 0; j < l->Count(); ++j)
                        if (l->Items(j)->OrgID() == o)
                            return l->Items(j);
                    return nullptr;
                };
                TpdFinRepMCOSV *a = find(first.get()), *b = find(second.get());
                // An organisation missing from a sheet counts as a balance of zero there, the same
                // as a row of zeros.
                const double firstEnd = a ? a->PSumEnd() : 0, secondBeg = b ? b->PSumBeg() : 0;
                EXPECT_DOUBLE_EQ(firstEnd, secondBeg) << "organisation " << o;
                // The month must close where its second half closes. If the second half has no
                // row, nothing moved after day 15 and the first half's closing balance has to
                // stand.
                EXPECT_DOUBLE_EQ(whole->Items(i)->PSumEnd(), b ? b->PSumEnd() : firstEnd) << "organisation " << o;
            }
        }
    // The grey record is the buyer's only grey figure: 300 owed since day 6.
    expectRows(sheet(rub, 16, 31, 1).get(), {{buyer, 300, 0, 0, 300}});
    // Without a counterparty only the record of day 2 counts.
    expectRows(sheet(rub, 1, 31, 0, 1).get(), {{0, 0, 50, 0, 50}});
}

TEST_F(BalanceSheet, EachPassOfTheQueriesGivesTheSheetsColumn)
{
    for (int typeX : {0, 1, 2}) {
        SCOPED_TRACE(typeX);
        std::unique_ptr<TpdFinRepMCOSVList> s = sheet(rub, 16, 31, typeX);
        // These are the parameters sheet() would use, given straight to the queries. CurrencyID
        // and the dates must match the sheet above, or the columns would differ for that reason
        // alone.
        mcosv::TSaldoParam p;
        p.DatBeg = day(16);
        p.DatEnd = day(31);
        p.CurrencyID = rub;
        p.TypeX = typeX;
        // A new key starts with three zeros, since QHash value-initialises the array, so the sums
        // below can be added without a check. The index is the number of the pass.
        QHash<TObjectID, std::array<double, 3>> columns;
        // Pass 0 gives the opening balance, 1 the debit and 2 the credit. Each is the sum of two
        // lists. The buyer's opening of 600 on day 16, for example, is the debt of 1,000 less the
        // 400 paid on day 5.
        for (p.Pass = 0; p.Pass <= 2; ++p.Pass) {
            std::unique_ptr<TpdFinRepMCOSVSaldoList> debts(TpdFinRepMCOSVSaldoList::CreateDebts(session, p));
            std::unique_ptr<TpdFinRepMCOSVSaldoList> payments(TpdFinRepMCOSVSaldoList::CreatePayments(session, p));
            for (TpdFinRepMCOSVSaldoList *l : {debts.get(), payments.get()})
                for (int i = 0; i < l->Count(); ++i)
                    columns[l->Items(i)->OrgId()][p.Pass] += l->Items(i)->Psum();
        }
        // Each organisation that any pass returned needs a row on the sheet and the other way
        // round. The loop below would not notice one that the sheet had left out.
        ASSERT_EQ(columns.size(), s->Count());
        for (int i = 0; i < s->Count(); ++i) {
            const std::array<double, 3> c = columns.value(s->Items(i)->OrgID());
            EXPECT_DOUBLE_EQ(c[0], s->Items(i)->PSumBeg());
            EXPECT_DOUBLE_EQ(c[1], s->Items(i)->PSumDebet());
            EXPECT_DOUBLE_EQ(c[2], s->Items(i)->PSumCredit());
        }
    }
}

TEST_F(BalanceSheet, OnlyDebtorsAreShownWhenAsked)
{
    // The supplier at -500 and the settled organisation at 0 drop out; a balance has to be above
    // zero to count as a debtor.
    std::unique_ptr<TpdFinRepMCOSVList> s = sheet(rub, 1, 15, 0, 0, 1);
    expectRows(s.get(), {{0, 0, 50, 0, 50}, {buyer, 0, 1000, 400, 600}});
    EXPECT_EQ(s->Items(0)->OrgID(), 0) << "sorted by name: no name first";
}

TEST_F(BalanceSheet, PaymentExpressionsOfTheSessionKinds)
{
    struct Case
    {
        int pass;
        bool firebird;
        const char *text;
    };
    // Money in has PSUM_OUT = 0, so its amount appears in pass 2, the credit; money out has
    // PSUM_IN = 0 and appears in pass 1, the debit. Pass 0 subtracts the two: 400 received gives 0
    // - 400 = -400, which lowers the opening debt. The texts are compared exactly, down to the
    // double space after the minus sign.
    const Case cases[] = {
        {1, true, " COALESCE(CASE WHEN a.PSUM_IN=0 THEN a.PSUM_CUR ELSE 0 END,0) "},
        {2, true, " COALESCE(CASE WHEN a.PSUM_OUT=0 THEN a.PSUM_CUR ELSE 0 END,0) "},
        {0, true,
         " COALESCE(CASE WHEN a.PSUM_IN=0 THEN a.PSUM_CUR ELSE 0 END,0)-  COALESCE(CASE WHEN a.PSUM_OUT=0 THEN "
         "a.PSUM_CUR ELSE 0 END,0) "},
        {1, false, " NVL(DECODE(a.PSUM_IN,0,a.PSUM_CUR,0),0) "},
        {2, false, " NVL(DECODE(a.PSUM_OUT,0,a.PSUM_CUR,0),0) "},
        {0, false, " NVL(DECODE(a.PSUM_IN,0,a.PSUM_CUR,0),0)-  NVL(DECODE(a.PSUM_OUT,0,a.PSUM_CUR,0),0) "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mcosv::PaymentExpression(c.pass, c.firebird), QString::fromUtf8(c.text))
            << c.pass << (c.firebird ? " Firebird" : " Oracle");
}

TEST_F(BalanceSheet, CashRestsPerGroupWithATotalPerCurrency)
{
    const TObjectID first = employee(QStringLiteral("Алексеев")), second = employee(QStringLiteral("Борисов"));
    // This statement touches all the documents and gives them a common state, owner and posting
    // date. It has to run first, because the updates after it change single documents, picked by
    // their date.
    exec(QStringLiteral("update fin_money_doc set dat_wire = dat, psum_doc = psum, org_sobstv_id = %1, mol_tgt_id = %2, "
                        "status = 2")
             .arg(own)
             .arg(first));
    // The rests simply add up psum_doc, so the payout of day 10 has to carry a minus to reduce the
    // sum.
    exec(QStringLiteral("update fin_money_doc set psum_doc = -psum where dat = '2024-03-10'"));
    // Moving one document to the second employee splits the cash into two groups: 400 - 300 = 100
    // for the first and 70 for the second.
    exec(QStringLiteral("update fin_money_doc set mol_tgt_id = %1 where dat = '2024-03-08'").arg(second));
    // One document still in work, one posted after the date; the offset never counts.
    exec(QStringLiteral("update fin_money_doc set status = 1 where dat = '2024-03-18'"));
    // Only the posting date moves. The document keeps its own date in March, which shows that the
    // rests go by dat_wire.
    exec(QStringLiteral("update fin_money_doc set dat_wire = '2024-04-01' where dat = '2024-03-25'"));
    std::unique_ptr<TpdFinRepMoneyRestList> rows(TpdFinRepMoneyRestList::CreateOnDate(session, day(31)));
    struct Expect
    {
        QString org;
        double sum;
    };
    // The total of a currency comes before its groups, here 100 + 70 = 170. The leading and
    // trailing spaces belong to the texts the report delivers.
    const Expect expected[] = {{QStringLiteral(" ИТОГО"), 170},
                               {QStringLiteral("СВОЯ ОРГАНИЗАЦИЯ Алексеев "), 100},  // 400 in, 300 out
                               {QStringLiteral("СВОЯ ОРГАНИЗАЦИЯ Борисов "), 70}};
    ASSERT_EQ(rows->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows->Items(i)->Org(), expected[i].org);
        EXPECT_DOUBLE_EQ(rows->Items(i)->PSum(), expected[i].sum);
        EXPECT_EQ(rows->Items(i)->CurrencyID(), rub);
        // The total row spans the kinds of payment and therefore names none.
        EXPECT_EQ(rows->Items(i)->TypeOpl(), i == 0 ? QString() : QStringLiteral("банк"));
    }
    // Before anything was posted there is nothing.
    EXPECT_EQ(std::unique_ptr<TpdFinRepMoneyRestList>(TpdFinRepMoneyRestList::CreateOnDate(session, day(1)))->Count(), 0);
}

TEST_F(BalanceSheet, ARecordOfThePeriodsLastDayCountsWhateverItsTime)
{
    // A closing document stamps its record at the end of its day.
    const TObjectID late = debt(tdkDebet, -40, supplier, rub, 0, 0, 15);
    // The time is set by SQL after the record was made. A plain comparison with midnight at the
    // start of day 15 would lose it from the first half.
    exec(QStringLiteral("update money_control set dat_invoice = '2024-03-15 23:59:59' where money_control_id = %1")
             .arg(late));
    session->Commit();
    // The 40 raises the supplier's debit from 300 to 340, and the balance moves from -500 to -460.
    // The other rows stay as in the test of the two periods.
    expectRows(sheet(rub, 1, 15).get(), {{buyer, 0, 1000, 400, 600},
                                         {supplier, 0, 340, 800, -460},
                                         {settled, 0, 70, 70, 0},
                                         {0, 0, 50, 0, 50}});
    // And not in the next period's turnover, only in its opening.
    expectRows(sheet(rub, 16, 31).get(), {{buyer, 600, 500, 800, 300},
                                          {supplier, -460, 0, 0, -460},
                                          {settled, 0, 0, 0, 0},
                                          {0, 50, 0, 0, 50}});
}

} // namespace
