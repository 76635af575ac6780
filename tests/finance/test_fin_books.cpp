// The finance reference books on a real database: finance articles and the
// works book (codes of new children, look-up by code, signs, lists), the two
// analytics books and the bank and cash services.
#include "fin_dm_sql_article.h"
#include "fin_fixture.h"
#include "fin_pd_analitica.h"
#include "fin_pd_bank_serv.h"
#include "fin_pd_raboty.h"

namespace {

// Stores entries of the finance reference books and checks how they are numbered, found by code,
// listed and read back. The helpers create articles, works, accounts and currencies and return
// their ids, which the tests use as parents or links. Many checks read a record through a second
// object or by SQL, so that they see what was stored and not what the first object still holds.
// Several look-ups report "not found" by an empty object or by false, and the tests fix which.
class FinanceBooks : public finfx::FinanceTest
{
protected:
    TObjectID raboty(const QString &Kod, TObjectID Parent = 0, bool Folder = false)
    {
        // A folder is stored with a record type of 1, a service with 0. Look-up by code depends on
        // that difference.
        TpdRaboty r(session);
        r.SetKod(Kod);
        r.SetName(QStringLiteral("Услуга ") + Kod);
        r.SetParentId(Parent);
        r.SetTypeZap(Folder ? 1 : 0);
        r.Save();
        return r.GetID();
    }
};

TEST_F(FinanceBooks, NextChildKodOfArticlesAndServices)
{
    struct Case
    {
        const char *folder;
        QStringList children;
        const char *expected;
    };
    // The next code is the highest number among the children plus one, written with at least two
    // digits after the folder's code and ":". Numbers are compared as numbers: of "5" and "12" the
    // 12 is the higher. A folder with an empty code puts no prefix before the number, hence plain
    // "13".
    const Case cases[] = {
        {"02", {"02:01", "02:07"}, "02:08"},
        {"", {"5", "12"}, "13"},
        {"03", {"03:01", "03:04"}, "03:05"},
        {"04", {}, "04:02"},               // the first child of an empty folder
        {"05", {"05:"}, "05:01"},          // a code ending with ":" counts as 0
        {"06", {"06:09"}, "06:10"},
        {"07", {"07.03", "07:x"}, "07:04"}, // "." ends a level too; no number counts as 0
    };
    for (const Case &c : cases) {
        // The folder's own code can be empty, as in the second case; its children are tied to it
        // by the parent id, not by their codes.
        const TObjectID folder = article(QString::fromUtf8(c.folder), 0, true);
        for (const QString &child : c.children)
            article(child, folder);
        std::unique_ptr<TpdArticle> a(TPDObject::CreateById<TpdArticle>(session, folder));
        EXPECT_EQ(a->NextChildKod(), QString::fromUtf8(c.expected)) << "articles under " << c.folder;
        // A second user's child counts at once.
        article(QString::fromUtf8(c.expected), folder);
        // The same object is asked again after the child was stored by another one. If it kept its
        // first answer, two users could be offered the same code.
        EXPECT_NE(a->NextChildKod(), QString::fromUtf8(c.expected)) << c.folder;
    }
    const TObjectID works = raboty(QStringLiteral("01"), 0, true);
    raboty(QStringLiteral("01:09"), works);
    std::unique_ptr<TpdRaboty> r(TPDObject::CreateById<TpdRaboty>(session, works));
    EXPECT_EQ(r->NextChildKod(), QStringLiteral("01:10"));
    // Without an id there is nothing to search for in the database, yet the answer is the same as
    // for a stored folder without children.
    TpdRaboty fresh(session);
    fresh.SetKod(QStringLiteral("09"));
    EXPECT_EQ(fresh.NextChildKod(), QStringLiteral("09:02")) << "a record not stored yet has no children";
}

TEST_F(FinanceBooks, LookUpByCodeFindsLeavesWhateverTheLetterCase)
{
    // The three codes differ in kind: a folder at the top, a leaf inside it and a folder inside
    // it. Only the leaf may be found.
    const TObjectID folder = article(QStringLiteral("АБ"), 0, true);
    const TObjectID leaf = article(QStringLiteral("АБ:03"), folder);
    article(QStringLiteral("АБ:04"), folder, true);
    TpdArticle a(session);
    // The code is typed in lower case Cyrillic, so the comparison has to fold more than the Latin
    // letters.
    EXPECT_TRUE(a.LoadByKod(QStringLiteral("аб:03")));
    EXPECT_EQ(a.GetID(), leaf);
    TpdArticle f(session);
    EXPECT_FALSE(f.LoadByKod(QStringLiteral("АБ:04"))) << "folders are never found by code";
    EXPECT_FALSE(f.LoadByKod(QStringLiteral("АБ")));
    // The general look-up used for typed values follows the same rules as LoadByKod. The object is
    // the one whose two look-ups just failed, and it can still be loaded.
    EXPECT_TRUE(f.LoadByKodValue(QStringLiteral("Аб:03")));

    const TObjectID works = raboty(QStringLiteral("УС"), 0, true);
    const TObjectID service = raboty(QStringLiteral("УС:03"), works);
    TpdRaboty r(session);
    EXPECT_TRUE(r.LoadByKod(QStringLiteral("ус:03")));
    EXPECT_EQ(r.GetID(), service);
    EXPECT_FALSE(TpdRaboty(session).LoadByKod(QStringLiteral("ус")));
    // The quote of a typed code is a value, never part of the statement.
    EXPECT_FALSE(TpdRaboty(session).LoadByKod(QStringLiteral("x' or '1'='1")));
}

TEST_F(FinanceBooks, ArticleSignIsStoredFromEitherForm)
{
    struct Case
    {
        const char *what;
        std::function<void(TpdArticle &)> set;
        int znak;
        const char *signStr;
    };
    // Each case starts from a sign of 1, so "changes nothing" has a value to keep and "no sign"
    // has one to remove. Text and number have to agree after reading, whichever of them was set.
    const Case cases[] = {
        {"income by text", [](TpdArticle &a) { a.SetSignStr(QStringLiteral("доход")); }, 1, "доход"},
        {"expense by text", [](TpdArticle &a) { a.SetSignStr(QStringLiteral("расход")); }, -1, "расход"},
        {"by the number alone", [](TpdArticle &a) { a.SetSign(-1); }, -1, "расход"},
        {"no sign", [](TpdArticle &a) { a.SetSign(0); }, 0, ""},
        {"another text changes nothing", [](TpdArticle &a) { a.SetSignStr(QStringLiteral("прочее")); }, 1, "доход"},
    };
    for (const Case &c : cases) {
        TpdArticle a(session);
        a.SetKod(QString::fromUtf8(c.what));
        a.SetSign(1);
        c.set(a);
        a.Save();
        session->Commit();
        // The column is read by SQL to see the number itself. coalesce lets an article without a
        // sign be stored either as null or as 0.
        EXPECT_EQ(valueOf(QStringLiteral("select coalesce(znak, 0) from fin_article where fin_article_id = %1")
                              .arg(a.GetID()))
                      .toInt(),
                  c.znak)
            << c.what;
        std::unique_ptr<TpdArticle> r(TPDObject::CreateById<TpdArticle>(session, a.GetID()));
        EXPECT_EQ(r->SignStr(), QString::fromUtf8(c.signStr)) << c.what;
    }
}

TEST_F(FinanceBooks, ArticleListsAndReportRows)
{
    const TObjectID folder = article(QStringLiteral("10"), 0, true);
    const TObjectID b = article(QStringLiteral("10:02"), folder, false, 1);
    article(QStringLiteral("10:03"), folder, false, -1);
    // This article is created last but has the lowest code, so the list below shows that it sorts
    // by code and not by the order of creation.
    const TObjectID a = article(QStringLiteral("10:01"), folder, false, 1);
    // Only children with the sign 1 belong to the income list; 10:03 is an expense and stays out.
    std::unique_ptr<TpdArticleList> income(TpdArticleList::CreateIncomeByParent(session, folder));
    ASSERT_EQ(income->Count(), 2);
    EXPECT_EQ(income->Items(0)->GetID(), a);
    EXPECT_EQ(income->Items(1)->GetID(), b);

    // The budget services book belongs to the budgets; its rows name articles.
    try {
        // The table outlives the test that created it, so a second attempt fails and is passed
        // over. The delete that follows gives each run an empty table.
        session->ExecDDL(QStringLiteral("create table fin_budget_article_service (id numeric(18,0), fin_article_id "
                                        "numeric(18,0))"));
    } catch (const EVeltraError &) {
        // made by an earlier test of the program
    }
    exec(QStringLiteral("delete from fin_budget_article_service"));
    exec(QStringLiteral("insert into fin_budget_article_service values (1, %1)").arg(a));
    // A row without an article is the difficult case: in SQL, "not in" over a list that contains a
    // null is never true, and such a query would return no articles at all.
    exec(QStringLiteral("insert into fin_budget_article_service values (2, null)"));
    std::unique_ptr<TpdArticleList> unbudgeted(TpdArticleList::CreateNotInBudgetService(session));
    // Of the four articles only 10:01 is named by a service. The folder counts as well, which
    // makes three.
    EXPECT_EQ(unbudgeted->Count(), 3);
    EXPECT_FALSE(unbudgeted->LocateByID(a));

    // A report over articles delivers its own columns into the rows; an
    // ordinary read leaves them as they are.
    auto *dm = dynamic_cast<TSQLArticle *>(session->GetDMObject(&TpdArticle::staticMetaObject));
    // The statement adds columns that fin_article does not have. They are matched by their names,
    // so the aliases must stay as the article class expects them.
    dm->RunSQL(QStringLiteral("select a.*, 150.5 as SumBank, 20 as SumKassa, 7 as DocNum, 'Касса' as DocProcessName,"
                              " cast('2024-03-05' as timestamp) as DocDat from fin_article a where fin_article_id = %1")
                   .arg(b),
               nullptr, QStringLiteral("report"));
    TpdArticle row(session);
    ASSERT_TRUE(dm->Fetch(&row));
    // The total is bank plus cash: 150.5 + 20.
    EXPECT_DOUBLE_EQ(row.Total(), 170.5);
    // The text is put together from the number, the date and the process name of the document,
    // with a line break before the name.
    EXPECT_EQ(row.FlowProcessName(), QStringLiteral("№ 7 от 05.03.2024\r\nКасса"));
    EXPECT_EQ(row.Kod(), QStringLiteral("10:02"));
    // The same object is now read as another article. Its code changes to 10:01, while the
    // report's 150.5 stays, because the ordinary statement delivers no such column.
    row.Load(a);
    EXPECT_DOUBLE_EQ(row.SumBank(), 150.5);
    EXPECT_EQ(row.Kod(), QStringLiteral("10:01"));
    EXPECT_EQ(row.DisplayName(), QStringLiteral("10:01 Статья 10:01"));
}

TEST_F(FinanceBooks, AnalyticsLookUpsAndArticle)
{
    TpdFinAnalitica item(session);
    item.SetKod(QStringLiteral("СЧЁТ-15"));
    item.SetName(QStringLiteral("Счёт пятнадцать"));
    item.SetFtype(QStringLiteral("Документ"));
    item.Save();
    session->Commit();
    std::unique_ptr<TpdFinAnalitica> found(TpdFinAnalitica::CreateByKod(session, QStringLiteral("счёт-15")));
    EXPECT_EQ(found->GetID(), item.GetID());
    EXPECT_EQ(found->Ftype(), QStringLiteral("Документ"));
    // An unknown code gives an object without an id, so the caller tests HasID and not the
    // pointer.
    std::unique_ptr<TpdFinAnalitica> none(TpdFinAnalitica::CreateByKod(session, QStringLiteral("нет")));
    EXPECT_FALSE(none->HasID());
    auto *byName = dynamic_cast<IDMFinAnalitica *>(session->GetDMObject(&TpdFinAnalitica::staticMetaObject));
    // SelectByName only opens the selection on the data object that the session holds for the
    // class. The fetch below goes through a new item and still gets that row, as both use the same
    // data object.
    byName->SelectByName(QStringLiteral("СЧЁТ ПЯТНАДЦАТЬ"));
    TpdFinAnalitica named(session);
    EXPECT_TRUE(named.DMObject()->Fetch(&named));
    EXPECT_EQ(named.GetID(), item.GetID());

    const TObjectID rent = article(QStringLiteral("20"));
    TpdFinAnalytics bound(session), unbound(session);
    bound.SetKod(QStringLiteral("A1"));
    bound.SetName(QStringLiteral("Аренда офиса"));
    bound.SetFinArticleID(rent);
    bound.Save();
    unbound.SetKod(QStringLiteral("A2"));
    unbound.Save();
    std::unique_ptr<TpdFinAnalytics> r(TPDObject::CreateById<TpdFinAnalytics>(session, bound.GetID()));
    // The article is reached through the id stored with the item; the item itself was read afresh.
    EXPECT_EQ(r->FinArticle()->Kod(), QStringLiteral("20"));
    EXPECT_EQ(r->DisplayName(), QStringLiteral("Аренда офиса"));
    std::unique_ptr<TpdFinAnalytics> u(TPDObject::CreateById<TpdFinAnalytics>(session, unbound.GetID()));
    ASSERT_NE(u->FinArticle(), nullptr);
    EXPECT_FALSE(u->FinArticle()->HasID()) << "no article reads as an empty article";
}

TEST_F(FinanceBooks, BankServiceRowsFollowTheirBankAccountAndAccountCode)
{
    const TObjectID own = org(QStringLiteral("OWN")), rub = currency(QStringLiteral("RUB")),
                    usd = currency(QStringLiteral("USD"));
    const TObjectID dollars = bankAcc(own, usd, QStringLiteral("40702840000000000001"));
    const TObjectID roubles = bankAcc(own, rub, QStringLiteral("40702810000000000001"));
    const TObjectID acc51 = account(QStringLiteral("51"));
    account(QStringLiteral("52"));

    TpdBankServ row(session);
    row.SetKod(QStringLiteral("Б1"));
    row.SetOrgID(own);
    // Choosing the bank account also sets the currency from it, so the two agree without a call to
    // SetCurrencyID.
    row.SetBankAccId(dollars);
    EXPECT_EQ(row.CurrencyID(), usd) << "a bank account in dollars makes a dollar row";
    row.SetBalanceArticleKod(QStringLiteral("51"));
    EXPECT_EQ(row.BalanceArticleId(), acc51);
    row.SetBalanceArticleKod(QStringLiteral("99"));
    EXPECT_EQ(row.BalanceArticleId(), acc51) << "a code of no account changes nothing";
    row.Save();
    // The stored currency is made to differ from that of the account on purpose. If reading went
    // through the same rule as SetBankAccId, the row would come back in dollars.
    exec(QStringLiteral("update bank_service set currency_id = %1 where bank_service_id = %2").arg(rub).arg(row.GetID()));
    session->Commit();
    std::unique_ptr<TpdBankServ> r(TPDObject::CreateById<TpdBankServ>(session, row.GetID()));
    EXPECT_EQ(r->CurrencyID(), rub) << "reading a stored row leaves its currency";
    EXPECT_EQ(r->BalanceArticleKod(), QStringLiteral("51"));
    EXPECT_EQ(r->TypeZapDataSet()->Name(), QStringLiteral("Банк"));
    // This change stays in memory. The stored row keeps the dollar account, and the list by bank
    // account further down depends on that.
    r->SetBankAccId(roubles);
    EXPECT_EQ(r->CurrencyID(), rub);
    // An empty code clears the account, unlike an unknown one, which leaves it alone.
    r->SetBalanceArticleKod(QString());
    EXPECT_EQ(r->BalanceArticleId(), 0);

    TpdBankServ cash(session);
    cash.SetKod(QStringLiteral("К1"));
    // The kind is chosen by its visible name, and the value behind it, 1 for cash, is what has to
    // reach the column checked below.
    cash.TypeZapDataSet()->SetName(QStringLiteral("Касса"));
    cash.SetCurrencyID(usd);
    cash.SetMolID(77);
    cash.SetBalanceArticleId(acc51);
    cash.Save();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select type_zap from bank_service where bank_service_id = %1").arg(cash.GetID()))
                  .toInt(),
              1);
    std::unique_ptr<TpdBankServList> byAcc(TpdBankServList::CreateByBankAccId(session, dollars));
    ASSERT_EQ(byAcc->Count(), 1);
    EXPECT_EQ(byAcc->Items(0)->GetID(), row.GetID());
    // Kind, currency and responsible person must all match: the bank row is not returned, and the
    // same person in roubles gives an empty list.
    std::unique_ptr<TpdBankServList> cashRows(TpdBankServList::CreateCashByCurrencyMol(session, usd, 77));
    ASSERT_EQ(cashRows->Count(), 1);
    EXPECT_EQ(cashRows->Items(0)->GetID(), cash.GetID());
    EXPECT_EQ(std::unique_ptr<TpdBankServList>(TpdBankServList::CreateCashByCurrencyMol(session, rub, 77))->Count(), 0);
    TpdBankServ byKod(session);
    // The code was stored with a capital letter and is typed here with a small one, so this
    // look-up ignores case too.
    EXPECT_TRUE(byKod.LoadByKodValue(QStringLiteral("к1")));
    EXPECT_EQ(byKod.GetID(), cash.GetID());
}

} // namespace
