// Exchange-rate differences on Firebird: the foreign-currency balances of
// the chosen accounts revalued at the day's rate per counterparty, each
// difference with its debit and credit account, recalculated in place.
#include "fin_money_fixture.h"
#include "fin_pd_balance.h"
#include "fin_pd_kurs_razn_doc.h"
#include "refbooks_constants.h"
#include "ui_service.h"

namespace {

using finfx::MoneyTest;

// Builds one small ledger in which each counterparty stands for one outcome of the revaluation: A
// holds a debit balance, B a credit balance, C a balance already at the day's rate, D roubles left
// over with no dollars. Tests take an unsaved document from document() and compare its calculated
// lines through expectLines(), so changing an amount or a day in SetUp changes the figures
// expected further down.
class KursRazn : public MoneyTest
{
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        // The document of day 25 takes the second rate, so 100 dollars booked at 90 as 9000 become
        // 9500 and leave a difference of 500.
        rate(usd, 1, 90);
        rate(usd, 20, 95);
        buyers = typedAccount(QStringLiteral("62"), 0);
        suppliers = typedAccount(QStringLiteral("60"), 2);
        sales = typedAccount(QStringLiteral("90"), 2);
        bank = typedAccount(QStringLiteral("51"), 1);
        gains = typedAccount(QStringLiteral("91.1"), 0);
        losses = typedAccount(QStringLiteral("91.2"), 0);
        // The row ties the buyers' account to its two difference accounts. The suppliers' account
        // must stay without one, because a test expects it to be named in a message.
        TpdFinKursRaznService s(session);
        s.SetBalanceArticleId(buyers);
        s.SetBalanceArticleSrId(gains);
        s.SetBalanceArticleObId(losses);
        s.Save();
        a = org(QStringLiteral("A"), QStringLiteral("Альфа"));
        b = org(QStringLiteral("B"), QStringLiteral("Бета"));
        c = org(QStringLiteral("C"), QStringLiteral("Гамма"));
        d = org(QStringLiteral("D"), QStringLiteral("Дельта"));
        entry(buyers, sales, a, 100, 9000, 2);      // owes 100 dollars booked at 90
        entry(bank, buyers, b, 30, 2700, 3);        // paid 30 dollars in advance at 90
        // 10 dollars at 95 make the 950 already booked, so the difference is 0 and no line is
        // expected for this counterparty.
        entry(buyers, sales, c, 10, 950, 21);       // booked at the day's 95 already
        entry(buyers, sales, d, 50, 4600, 4);       // settled in dollars, 100 roubles left
        // Dollars cancel out, 50 - 50 = 0, but roubles do not, 4600 - 4500 = 100. Nothing in
        // dollars is worth 0, so the difference is 0 - 100 = -100.
        entry(bank, buyers, d, 50, 4500, 5);
        entry(suppliers, sales, a, 20, 1800, 6);    // an account without a service row
        entry(buyers, sales, a, 1000, 1000, 7, rub); // roubles are not chosen
        session->Commit();
    }

    TObjectID typedAccount(const QString &Kod, int TypeBal)
    {
        TpdBalanceArticle acc(session);
        acc.SetKod(Kod);
        acc.SetShortName(Kod);
        acc.SetTypeBal(TypeBal);
        acc.Save();
        return acc.GetID();
    }

    // Both sums are passed without a sign; the side of the balance comes from which account stands
    // in Sr and which in Ob. Currency 0 means dollars.
    void entry(TObjectID Sr, TObjectID Ob, TObjectID Org, double Sum, double SumNde, int Day, TObjectID Currency = 0)
    {
        TpdBalance e(session);
        e.SetBalanceArticleSrID(Sr);
        e.SetBalanceArticleObID(Ob);
        e.SetOrgID(Org);
        e.SetCurrencyID(Currency ? Currency : usd);
        e.SetDat(day(Day));
        e.SetAmounts(Sum, SumNde);
        e.Save();
    }

    // The document comes back unsaved and uncalculated, so a test can still move its date or
    // refill its choices. The suppliers' account is chosen too, to bring up the case without a
    // service row.
    std::unique_ptr<TpdFinKursRaznDoc> document()
    {
        auto doc = std::make_unique<TpdFinKursRaznDoc>(session);
        doc->SetProcessStatusID(TpdFlowDoc::psInWork);
        doc->SetDat(day(25));
        doc->SetNum(1);
        doc->SetDatAccount(day(25));
        static_cast<TpdFinKursRaznDocCurr *>(doc->GetCurrencies()->New())->SetCurrencyId(usd);
        for (TObjectID acc : {buyers, suppliers})
            static_cast<TpdFinKursRaznDocAccount *>(doc->GetAccounts()->New())->SetBalanceArticleId(acc);
        return doc;
    }

    // A credit balance has no minus here: B's advance is 30 and 2700, and its side shows in sr and
    // ob. The diff field is fresh minus prev and may be negative.
    struct Line
    {
        TObjectID org;
        double curr, prev, fresh, diff;
        TObjectID sr, ob;
    };
    void expectLines(TpdFinKursRaznLineList *L, const QList<Line> &Lines)
    {
        // Lines are compared by position, so a differing count must stop the helper before
        // Items(i) runs past the end. The assertion leaves this helper, not the calling test.
        ASSERT_EQ(L->Count(), Lines.size());
        for (int i = 0; i < Lines.size(); ++i) {
            const Line &e = Lines.at(i);
            TpdFinKursRaznLine *l = L->Items(i);
            SCOPED_TRACE(l->OrgName().toStdString());
            EXPECT_EQ(l->OrgId(), e.org);
            EXPECT_EQ(l->CurrencyId(), usd);
            EXPECT_DOUBLE_EQ(l->Kurs(), 95);
            EXPECT_DOUBLE_EQ(l->PsumCurrPrev(), e.curr);
            EXPECT_DOUBLE_EQ(l->PsumNdePrev(), e.prev);
            EXPECT_DOUBLE_EQ(l->PsumNdeNew(), e.fresh);
            EXPECT_DOUBLE_EQ(l->PsumNdeKursRazn(), e.diff);
            EXPECT_EQ(l->BalanceArticleSrId(), e.sr);
            EXPECT_EQ(l->BalanceArticleObId(), e.ob);
            EXPECT_DOUBLE_EQ(l->Dat(), day(25));
        }
    }

    TObjectID buyers = 0, suppliers = 0, sales = 0, bank = 0, gains = 0, losses = 0, a = 0, b = 0, c = 0, d = 0;
};

TEST_F(KursRazn, DifferencesPerCounterpartyWithTheirAccounts)
{
    std::unique_ptr<TpdFinKursRaznDoc> doc = document();
    ScriptedUi ui;
    doc->Calculate();
    const QList<Line> expected = {
        {a, 100, 9000, 9500, 500, buyers, gains},   // a debit balance: the account on the debit side
        {b, 30, 2700, 2850, 150, losses, buyers},   // a credit balance: on the credit side
        {d, 0, 100, 0, -100, buyers, gains},        // no dollars left, 100 roubles on the debit side
    };
    expectLines(doc->GetLines(), expected);
    // The total keeps the signs: 500 + 150 - 100 = 550.
    EXPECT_DOUBLE_EQ(SumPsumNdeKursRazn(doc->GetLines()), 550);
    EXPECT_EQ(ui.messages(), QStringList({QStringLiteral(
                                 "Курсовая разница не рассчитана по счетам без настройки счетов курсовой разницы: 60")}));

    // Again, before and after saving: the same lines, not twice as many.
    doc->Calculate();
    expectLines(doc->GetLines(), expected);
    doc->Save();
    // With the cache emptied, the lines compared next have to come from the database and not from
    // the object just saved.
    session->ClearCache();
    std::unique_ptr<TpdFinKursRaznDoc> stored(TPDObject::CreateById<TpdFinKursRaznDoc>(session, doc->GetID()));
    expectLines(stored->GetLines(), expected);
    // Recalculating a stored document must replace its rows; six rows instead of three would mean
    // that the old ones stayed.
    stored->Calculate();
    stored->Save();
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_kurs_razn_line")).toInt(), 3);
    // Keys the balance records leave empty are stored as NULL, never as -1.
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_kurs_razn_line where contract_id is null and "
                                   "enclosure_id is null and fin_analitica_id is null and mol_id is null"))
                  .toInt(),
              3);
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_kurs_razn_line where org_id < 0 or contract_id < 0 "
                                   "or enclosure_id < 0 or fin_analitica_id < 0 or mol_id < 0"))
                  .toInt(),
              0);

    stored->Delete();
    for (const char *t : {"fin_kurs_razn_line", "fin_kurs_razn_doc_curr", "fin_kurs_razn_doc_account", "fin_kurs_razn_doc"})
        EXPECT_EQ(value(QStringLiteral("select count(*) from ") + QLatin1String(t)).toInt(), 0) << t;
}

TEST_F(KursRazn, NothingToRevalueGivesNoLine)
{
    std::unique_ptr<TpdFinKursRaznDoc> doc = document();
    // Before any posting.
    doc->SetDatAccount(day(1));
    // Day 1 is before the first posting, so the chosen accounts have no balance. Account 60 is not
    // reported either: the message needs a balance, not just a chosen account.
    ScriptedUi ui;
    doc->Calculate();
    EXPECT_EQ(doc->GetLines()->Count(), 0);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(KursRazn, ChosenItemsFollowTheDocument)
{
    std::unique_ptr<TpdFinKursRaznDoc> doc = document();
    // The chosen currency's rate is the one of the document's date, as it changes.
    EXPECT_DOUBLE_EQ(doc->GetCurrencies()->Items(0)->Course(), 95);
    // The rate of 95 starts on day 20, so day 10 falls back to 90 without the currency being
    // chosen again.
    doc->SetDatAccount(day(10));
    EXPECT_DOUBLE_EQ(doc->GetCurrencies()->Items(0)->Course(), 90);

    TpdBalanceArticle acc(session);
    acc.Load(buyers);
    acc.SetKRDebetAcc(QStringLiteral("91.1"));
    acc.SetKRKreditAcc(QStringLiteral("91.2"));
    acc.Save();
    doc->FillAllAccounts();
    // The suppliers' account chosen in document() is gone, so filling replaces the list and does
    // not add to it.
    ASSERT_EQ(doc->GetAccounts()->Count(), 1);
    EXPECT_EQ(doc->GetAccounts()->Items(0)->BalanceArticleId(), buyers);
    doc->FillAllCurrencies();
    EXPECT_EQ(doc->GetCurrencies()->Count(), 2);

    doc->Save();
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_kurs_razn_doc_account where fin_kurs_razn_doc_id = ") +
                    QString::number(doc->GetID()))
                  .toInt(),
              1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_kurs_razn_doc where flow_proces_in_id is null and "
                                   "status_id = 1 and status = 1"))
                  .toInt(),
              1);

    // The documents of the work period.
    ASSERT_TRUE(SetWorkPeriod(day(20), day(31)));
    // The saved document has Dat on day 25 and DatAccount on day 10. Being found in 20 to 31 and
    // not in 1 to 10 shows that the period goes by Dat.
    EXPECT_EQ(std::unique_ptr<TpdFinKursRaznDocList>(TpdFinKursRaznDocList::CreateInPeriod(session, QStringLiteral("0=0")))
                  ->Count(),
              1);
    ASSERT_TRUE(SetWorkPeriod(day(1), day(10)));
    EXPECT_EQ(std::unique_ptr<TpdFinKursRaznDocList>(TpdFinKursRaznDocList::CreateInPeriod(session, QStringLiteral("0=0")))
                  ->Count(),
              0);
    ASSERT_TRUE(SetWorkPeriod(0, 0));

    // The service row: its kind of analytics and stored twin.
    TpdFinKursRaznService s(session);
    s.SetPrAnalitic(tcFull);
    EXPECT_EQ(s.PrAnalit(), 1);
    s.SetPrAnalit(0);
    EXPECT_EQ(s.PrAnalitic(), int(tcBrief));
    // Kind 1 gives the account set as Sr, kind 2 the one set as Ob, and an account without a
    // service row gives 0. The values come from the row saved in SetUp, as s is not saved here.
    EXPECT_EQ(doc->GetServiceAccount(1, buyers), gains);
    EXPECT_EQ(doc->GetServiceAccount(2, buyers), losses);
    EXPECT_EQ(doc->GetServiceAccount(1, suppliers), 0);
}

} // namespace
