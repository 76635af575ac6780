// The account analysis on Firebird: rows per analytic key of an active, a
// passive and an active-passive account with opening balances grouped by
// the database, turnovers per correspondent account and closing balances;
// one currency or all of them; balances at the end of a day.
#include "fin_money_fixture.h"
#include "fin_dm_sql_sald.h"
#include "fin_pd_balance.h"
#include "fin_pd_primary_doc.h"
#include "refbooks_constants.h"
#include "sprstd_pd_pdr.h"
#include "fin_pd_rep_analysis.h"

namespace {

using finfx::MoneyTest;

// Posts a small set of entries and compares the analysis rows built from them, figure by figure,
// with sums worked out by hand. SetUp makes five accounts, four organisations and seven entries
// that most of the expected figures rest on, so a changed amount or day there moves many rows.
// analysis() runs the report over a range of days and expectRows() checks the resulting list by
// position. The card test at the end uses none of these entries: it sets opening and turnover
// figures on a card object and reads the totals back.
class Analysis : public MoneyTest
{
protected:
    void SetUp() override
    {
        // The base goes first: the session and the currency ids used by the calls below belong to
        // it.
        MoneyTest::SetUp();
        // The second argument is the kind of account: 1 is active and gives debit figures, 2 is
        // passive and gives credit figures, 0 may end on either side.
        bank = typedAccount(QStringLiteral("51"), 1);
        suppliers = typedAccount(QStringLiteral("60"), 2);
        buyers = typedAccount(QStringLiteral("62"), 0);
        sales = typedAccount(QStringLiteral("90"), 2);
        goods = typedAccount(QStringLiteral("41"), 1);
        // Rows are compared by position, and the expected lists run a, b, c, s. That is the order
        // of creation and also the alphabetical order of the names, so a new organisation should
        // fit into both.
        a = org(QStringLiteral("A"), QStringLiteral("Альфа"));
        b = org(QStringLiteral("B"), QStringLiteral("Бета"));
        c = org(QStringLiteral("C"), QStringLiteral("Гамма"));
        s = org(QStringLiteral("S"), QStringLiteral("Сигма"));
        // Most tests ask for days 5 to 15. Entries of days 1 to 4 therefore land in the opening
        // balances, and those of days 6, 10 and 12 in the turnovers.
        entry(buyers, sales, a, 1000, 1000, 2);        // invoiced to A
        entry(bank, buyers, a, 400, 400, 3);           // A paid 400
        // The two amounts differ only for a foreign currency: 100 dollars are carried with 9,000
        // in national money, and the 30 paid later with 2,700, so both leave a rest at the same
        // rate of 90.
        entry(buyers, sales, b, 100, 9000, 4, usd);    // invoiced to B in dollars
        entry(bank, buyers, b, 30, 2700, 10, usd);     // B paid 30 dollars
        entry(bank, buyers, c, 50, 50, 12);            // C paid in advance
        entry(goods, suppliers, s, 1000, 1000, 1);     // goods from S
        entry(suppliers, bank, s, 700, 700, 6);        // S paid 700
        session->Commit();
    }

    TObjectID typedAccount(const QString &Kod, int TypeBal)
    {
        // The name is built from the code because a row is later expected to show "Счёт 62" as its
        // article name. The id is read after Save, when the account has been stored.
        TpdBalanceArticle acc(session);
        acc.SetKod(Kod);
        acc.SetShortName(Kod);
        acc.SetName(QStringLiteral("Счёт ") + Kod);
        acc.SetTypeBal(TypeBal);
        acc.Save();
        return acc.GetID();
    }

    void entry(TObjectID Sr, TObjectID Ob, TObjectID Org, double Sum, double SumNde, int Day, TObjectID Currency = 0)
    {
        // Sr is the account debited and Ob the one credited: the entry of bank against buyers
        // raises the bank's debit and lowers what the buyer owes. Sum is in the entry's own
        // currency, SumNde in national money. A Currency of 0 means roubles here, unlike in
        // analysis(), where 0 asks for all currencies.
        TpdBalance e(session);
        e.SetBalanceArticleSrID(Sr);
        e.SetBalanceArticleObID(Ob);
        e.SetOrgID(Org);
        e.SetCurrencyID(Currency ? Currency : rub);
        e.SetDat(day(Day));
        e.SetAmounts(Sum, SumNde);
        e.Save();
    }

    std::unique_ptr<TpdRepAnalysisList> analysis(TObjectID Account, TObjectID Currency, int From, int To)
    {
        // CreateAnalysis takes the end of the period before its beginning, the reverse of this
        // helper's From and To. The caller owns the list it returns.
        return std::unique_ptr<TpdRepAnalysisList>(
            TpdRepAnalysisList::CreateAnalysis(session, QString(), Currency, Account, day(To), day(From)));
    }

    // One expected row: opening debit and credit, turnover debit and credit, closing debit and
    // credit, and then the same six in national money. The tests fill it by position, so the order
    // of the fields must stay as it is.
    struct Row
    {
        TObjectID org;
        double snd, snc, od, oc, skd, skc;
        double sndNde, sncNde, odNde, ocNde, skdNde, skcNde;
    };
    static void expectRows(TpdRepAnalysisList *L, const QList<Row> &Rows)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. It still keeps the
        // loop from reading past the end of a shorter list.
        ASSERT_EQ(L->Count(), Rows.size());
        for (int i = 0; i < Rows.size(); ++i) {
            const Row &r = Rows.at(i);
            TpdRepAnalysis *row = L->Items(i);
            SCOPED_TRACE(row->OrgName().toStdString());
            EXPECT_EQ(row->OrgID(), r.org);
            // got and want must list the twelve figures in the same order, since a failure is
            // reported only by its index: figure 4 is the closing debit, figure 10 the same in
            // national money.
            const double got[] = {row->SND(),    row->SNC(),    row->OD(),     row->OC(),    row->SKD(),
                                  row->SKC(),    row->SNDNDE(), row->SNCNDE(), row->ODNDE(), row->OCNDE(),
                                  row->SKDNDE(), row->SKCNDE()};
            const double want[] = {r.snd,    r.snc,    r.od,    r.oc,    r.skd,    r.skc,
                                   r.sndNde, r.sncNde, r.odNde, r.ocNde, r.skdNde, r.skcNde};
            for (int k = 0; k < 12; ++k)
                EXPECT_DOUBLE_EQ(got[k], want[k]) << "figure " << k;
        }
    }

    TObjectID bank = 0, suppliers = 0, buyers = 0, sales = 0, goods = 0, a = 0, b = 0, c = 0, s = 0;
};

TEST_F(Analysis, RowsPerCounterpartyOnEachKindOfAccount)
{
    // Buyers (either side): A owes 600 from before; C only paid in the period, in advance.
    expectRows(analysis(buyers, rub, 5, 15).get(), {{a, 600, 0, 0, 0, 600, 0, 600, 0, 0, 0, 600, 0},
                                                    {c, 0, 0, 0, 50, 0, 50, 0, 0, 0, 50, 0, 50}});
    // Suppliers (passive): 1,000 owed to S, 700 paid; never a debit figure.
    expectRows(analysis(suppliers, rub, 5, 15).get(), {{s, 0, 1000, 700, 0, 0, 300, 0, 1000, 700, 0, 0, 300}});
    // The bank (active): paid out more than came in, shown as a negative debit.
    expectRows(analysis(bank, rub, 5, 15).get(), {{a, 400, 0, 0, 0, 400, 0, 400, 0, 0, 0, 400, 0},
                                                  {c, 0, 0, 50, 0, 50, 0, 0, 0, 50, 0, 50, 0},
                                                  {s, 0, 0, 0, 700, -700, 0, 0, 0, 0, 700, -700, 0}});
    std::unique_ptr<TpdRepAnalysisList> l = analysis(buyers, rub, 5, 15);
    // Row 1 is C, whose single movement in the period is the payment of day 12. Its first line
    // therefore names the bank, 51, as the correspondent account.
    EXPECT_EQ(l->Items(1)->Lines()->Items(0)->CorArticleKod(), QStringLiteral("51"));
    EXPECT_EQ(l->Items(0)->ContractInfo(), QStringLiteral("Договор не указан"));
    EXPECT_EQ(l->Items(0)->CurrencyKod(), QStringLiteral("RUB"));
    EXPECT_EQ(l->Items(0)->ArticleName(), QStringLiteral("Счёт 62"));
}

TEST_F(Analysis, AllCurrenciesGiveNationalSumsOnly)
{
    // Currency 0 adds up rows of different currencies, so the six currency figures stay zero and
    // the national ones carry the result. For B that is 9,000 opening less 2,700 paid on day 10,
    // which leaves 6,300.
    std::unique_ptr<TpdRepAnalysisList> l = analysis(buyers, 0, 5, 15);
    expectRows(l.get(), {{a, 0, 0, 0, 0, 0, 0, 600, 0, 0, 0, 600, 0},
                         {b, 0, 0, 0, 0, 0, 0, 9000, 0, 0, 2700, 6300, 0},
                         {c, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 50}});
    for (int i = 0; i < l->Count(); ++i) {
        EXPECT_EQ(l->Items(i)->CurrencyID(), 0);
        // The code of a row over all currencies is a single space, not an empty string.
        EXPECT_EQ(l->Items(i)->CurrencyKod(), QStringLiteral(" "));
    }
    // In dollars alone B's figures are the dollar ones.
    expectRows(analysis(buyers, usd, 5, 15).get(), {{b, 100, 0, 0, 30, 70, 0, 9000, 0, 0, 2700, 6300, 0}});
}

TEST_F(Analysis, BeginAfterEndGivesTheBalancesAtTheEndOfTheDay)
{
    // With the beginning on day 16 and the end on day 15 no turnover is left, and opening equals
    // closing. C's 50 of day 12, a credit turnover in the ordinary period, now stands in both
    // balances.
    expectRows(analysis(buyers, rub, 16, 15).get(), {{a, 600, 0, 0, 0, 600, 0, 600, 0, 0, 0, 600, 0},
                                                     {c, 0, 50, 0, 0, 0, 50, 0, 50, 0, 0, 0, 50}});
    // The day of a payment itself counts.
    expectRows(analysis(buyers, rub, 13, 12).get(), {{a, 600, 0, 0, 0, 600, 0, 600, 0, 0, 0, 600, 0},
                                                     {c, 0, 50, 0, 0, 0, 50, 0, 50, 0, 0, 0, 50}});
}

TEST_F(Analysis, AnEmptyAccountGivesOneZeroRow)
{
    // An account without entries still yields one row, with organisation 0 and every figure zero,
    // so a caller can read Items(0) without checking for an empty list.
    const TObjectID empty = typedAccount(QStringLiteral("99"), 0);
    std::unique_ptr<TpdRepAnalysisList> l = analysis(empty, rub, 5, 15);
    expectRows(l.get(), {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    EXPECT_EQ(l->Items(0)->OrgName(), QString()) << "no key: no text";
    // The zero row is dated with the first day of the period, not the last.
    EXPECT_DOUBLE_EQ(l->Items(0)->Dat(), day(5));
    // An account id that does not exist is an error, unlike an existing account without entries.
    EXPECT_THROW(analysis(999999, rub, 5, 15), EVeltraError);
}

TEST_F(Analysis, TheDepartmentSeesThePostingsOfItsOrganisationsDocuments)
{
    // Entries of primary documents: one received by the department's organisation, one by another.
    auto documentEntry = [&](TObjectID Rec, double Sum) {
        // The order of the saves matters: the detail needs the id of the stored document, and the
        // entry needs the id of the stored detail. That chain is how the analysis gets from an
        // entry to the organisation that received the document.
        TpdPrimaryDoc d(session);
        d.SetOrgRecID(Rec);
        d.SetOrgSupID(s);
        d.SetProcessStatusID(TpdFlowDoc::psImported);
        d.Save();
        TpdPrimaryDocDetail l(session);
        l.SetPrimaryDocID(d.GetID());
        l.SetCurrencyID(rub);
        l.SetPSum(Sum);
        l.Save();
        TpdBalance e(session);
        e.SetPrimaryDocDetailID(l.GetID());
        e.SetBalanceArticleSrID(goods);
        e.SetBalanceArticleObID(suppliers);
        e.SetOrgID(s);
        e.SetCurrencyID(rub);
        e.SetDat(day(8));
        e.SetAmounts(Sum, Sum);
        e.Save();
    };
    documentEntry(own, 70);
    documentEntry(b, 30);
    TpdPdr pdr(session);
    pdr.SetName(QStringLiteral("Отдел"));
    pdr.SetOrgId(own);
    pdr.Save();
    // From here on the session has a current department, and the analysis narrows its entries to
    // that department's organisation.
    ASSERT_TRUE(SetCurrentPdr(session, &pdr));
    // Of the goods entries only the 70 is seen. The 30 was received by another organisation, and
    // the 1,000 of day 1 has no document behind it, so the opening balance is zero as well.
    expectRows(analysis(goods, rub, 5, 15).get(), {{s, 0, 0, 70, 0, 70, 0, 0, 0, 70, 0, 70, 0}});
    TpdPdr none(session);
    ASSERT_TRUE(SetCurrentPdr(session, &none));
    // An empty department lifts the restriction: 1,000 from before plus 70 and 30 in the period
    // make 1,100.
    expectRows(analysis(goods, rub, 5, 15).get(), {{s, 1000, 0, 100, 0, 1100, 0, 1000, 0, 100, 0, 1100, 0}});
    pdr.Delete();
}

TEST_F(Analysis, CardTotalsBySideOfTheAccount)
{
    // snd to oc are the figures put into the card. sk is the closing balance, skd and skc its
    // debit and credit parts, and sn the opening balance. The two texts tell the side: "Д" for
    // debit, "К" for credit.
    struct Case
    {
        int type;
        double snd, snc, od, oc;
        double sk, skd, skc, sn;
        const char *snType, *skType;
    };
    // Active: 10 - 30 = -20 at the opening, and with 5 debited -15. Passive: 30 - 10 = 20, and
    // with 5 credited 25. In the last case the side changes: 20 in credit less 25 debited leaves 5
    // in debit, so opening and closing carry different letters.
    const Case cases[] = {
        {1, 10, 30, 5, 0, -15, -15, 0, -20, "Д", "Д"},    // active: negative debit
        {2, 10, 30, 0, 5, 25, 0, 25, 20, "К", "К"},       // passive
        {0, 10, 10, 0, 0, 0, 0, 0, 0, "Д", "К"},          // nothing left: opening "Д", closing "К"
        {0, 10, 30, 25, 0, 5, 5, 0, 20, "К", "Д"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " opening " << k.snd << "/" << k.snc);
        TpdRepAnalysisKart card(session);
        card.SetArticleType(k.type);
        card.SetSND(k.snd);
        card.SetSNC(k.snc);
        // The national figures get the same numbers as the currency ones, so SKNDE is expected to
        // equal SK.
        card.SetSNDNDE(k.snd);
        card.SetSNCNDE(k.snc);
        card.SetOD(k.od);
        card.SetOC(k.oc);
        card.SetODNDE(k.od);
        card.SetOCNDE(k.oc);
        EXPECT_DOUBLE_EQ(card.SKD(), k.skd);
        EXPECT_DOUBLE_EQ(card.SKC(), k.skc);
        EXPECT_DOUBLE_EQ(card.SK(), k.sk);
        EXPECT_DOUBLE_EQ(card.SKNDE(), k.sk);
        EXPECT_DOUBLE_EQ(card.SN(), k.sn);
        EXPECT_EQ(card.SNTYPE(), QString::fromUtf8(k.snType));
        EXPECT_EQ(card.SKTYPE(), QString::fromUtf8(k.skType));
    }
}

} // namespace
