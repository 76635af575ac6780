// The chart of accounts on a real database: typed codes and their
// general-ledger accounts, the question about other accounts, the checks
// before a save, and the account lists of bank accounts, articles and cash.
#include "fin_fixture.h"
#include "fin_pd_bank_serv.h"
#include "ui_service.h"

namespace {

using Chart = finfx::FinanceTest;

TEST_F(Chart, TypedCodeKeepsNoCommaAndBecomesTheGeneralLedgerAccount)
{
    TpdBalanceArticle a(session);
    // The setter does two things: it turns the comma into a dot, and it copies the resulting code
    // to the general-ledger account. The short name gets the same treatment of commas, each one
    // replaced.
    a.SetKod(QStringLiteral("51,2"));
    EXPECT_EQ(a.Kod(), QStringLiteral("51.2"));
    EXPECT_EQ(a.GlBookAcc(), QStringLiteral("51.2"));
    a.SetShortName(QStringLiteral("р,с,1"));
    EXPECT_EQ(a.ShortName(), QStringLiteral("р.с.1"));
    a.Save();
    // Written past the setters, as that is the way to get a comma into the table. Loading must not
    // correct it, since that would mark the object as modified merely for being read.
    exec(QStringLiteral("update fin_balance_article set Kod = '51,3', short_name = 'a,b' where balance_article_id = %1")
             .arg(a.GetID()));
    session->Commit();
    std::unique_ptr<TpdBalanceArticle> r(TPDObject::CreateById<TpdBalanceArticle>(session, a.GetID()));
    EXPECT_EQ(r->Kod(), QStringLiteral("51,3")) << "a stored code is read as it stands";
    EXPECT_EQ(r->ShortName(), QStringLiteral("a,b"));
    EXPECT_EQ(r->GlBookAcc(), QStringLiteral("51.2"));
    EXPECT_FALSE(r->GetModified());

    // A long code fits the general-ledger column whole.
    r->SetKod(QStringLiteral("51.2.100.7"));
    r->Save();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select account_gl_book from fin_balance_article where balance_article_id = %1")
                          .arg(a.GetID()))
                  .toString(),
              QStringLiteral("51.2.100.7"));
}

TEST_F(Chart, ChangedCodeAsksOnceAboutTheAccountsOfItsGeneralLedgerAccount)
{
    // Both answers run against the same accounts, so the tables are emptied at the start of each
    // pass. The script of answers is also new each time, which keeps the list of questions to that
    // pass.
    for (UiButton answer : {UiButton::Yes, UiButton::No}) {
        wipeFinance();
        const TObjectID parent = account(QStringLiteral("60"));
        // The last argument is the general-ledger account. Both subaccounts share 60 with their
        // parent, and that sharing is what makes the change of code ask.
        const TObjectID sub1 = account(QStringLiteral("60.1"), parent, QStringLiteral("60"));
        const TObjectID sub2 = account(QStringLiteral("60.2"), parent, QStringLiteral("60"));
        session->Commit();
        ScriptedUi ui;
        ui.answers.push_back(answer);
        std::unique_ptr<TpdBalanceArticle> a(TPDObject::CreateById<TpdBalanceArticle>(session, parent));
        a->SetKod(QStringLiteral("62"));
        // The question comes from SetKod itself, not from the save, and it is one question for
        // both subaccounts.
        EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Заменить ли счета главной книги у иных счетов ?")});
        // The other accounts are saved at once, before the edited one.
        session->Commit();
        auto gl = [](TObjectID id) {
            return valueOf(QStringLiteral("select account_gl_book from fin_balance_article where balance_article_id = %1")
                               .arg(id))
                .toString();
        };
        const bool yes = answer == UiButton::Yes;
        // No does not mean leave as is. The subaccounts would point at 60, a code about to
        // disappear, so each falls back to its own code: 60.1 and 60.2.
        EXPECT_EQ(gl(sub1), yes ? QStringLiteral("62") : QStringLiteral("60.1"));
        EXPECT_EQ(gl(sub2), yes ? QStringLiteral("62") : QStringLiteral("60.2"));
        EXPECT_EQ(gl(parent), QStringLiteral("60")) << "the edited account waits for its own save";
        a->Save();
        session->Commit();
        EXPECT_EQ(gl(parent), QStringLiteral("62"));
    }
    // An account whose general-ledger account is only its own asks nothing.
    const TObjectID lone = account(QStringLiteral("70"));
    // No answer is scripted here, because no question is expected.
    ScriptedUi ui;
    std::unique_ptr<TpdBalanceArticle> a(TPDObject::CreateById<TpdBalanceArticle>(session, lone));
    a->SetKod(QStringLiteral("71"));
    EXPECT_TRUE(ui.questions().isEmpty());
}

TEST_F(Chart, GeneralLedgerCheckAndCurrencyAccounts)
{
    account(QStringLiteral("50"));
    TpdBalanceArticle a(session);
    a.SetKod(QStringLiteral("50.1"));
    // An empty general-ledger account is the first thing the check refuses. Code 50 passes next,
    // while exactly one account carries it.
    a.SetGlBookAcc(QString());
    EXPECT_EQ(errorOf([&] { a.CheckGlBookAcc(); }), QStringLiteral("Не заполнен счет главной книги"));
    a.SetGlBookAcc(QStringLiteral("50"));
    EXPECT_EQ(errorOf([&] { a.CheckGlBookAcc(); }), QString());
    a.SetGlBookAcc(QStringLiteral("49"));
    EXPECT_EQ(errorOf([&] { a.CheckGlBookAcc(); }), QString()) << "an account of no code is accepted";
    // A second account with code 50 makes the same value ambiguous, so the check that passed above
    // now fails.
    account(QStringLiteral("50"));
    a.SetGlBookAcc(QStringLiteral("50"));
    EXPECT_EQ(errorOf([&] { a.CheckGlBookAcc(); }), QStringLiteral("Введенный счет главной книги не единичен"));
    // A refused value does not stay in the object: the failed check puts the account's own code
    // back.
    EXPECT_EQ(a.GlBookAcc(), QStringLiteral("50.1"));

    a.SetCurency(QStringLiteral("T"));
    a.SetKRKreditAcc(QStringLiteral("91.1"));
    a.SetKRDebetAcc(QStringLiteral("91.2"));
    // Setting the same currency mark again is no change and keeps the two exchange-difference
    // accounts. Clearing the mark empties both.
    a.SetCurency(QStringLiteral("T"));
    EXPECT_EQ(a.KRKreditAcc(), QStringLiteral("91.1"));
    a.SetCurency(QString());
    EXPECT_EQ(a.KRKreditAcc(), QString());
    EXPECT_EQ(a.KRDebetAcc(), QString());

    a.SetTypeBalName(QStringLiteral("Пассив"));
    EXPECT_DOUBLE_EQ(a.TypeBal(), 2);
    EXPECT_EQ(a.TypeBalArt(), tbaPassive);
    // The name in lower case matches no type, so the call leaves the passive type 2 in place and
    // does not reset it.
    a.SetTypeBalName(QStringLiteral("пассив"));
    EXPECT_DOUBLE_EQ(a.TypeBal(), 2) << "names are compared with their letter case";
    a.SetTypeBal(1);
    EXPECT_TRUE(a.IsActiveArticle());
    EXPECT_EQ(a.TypeBalName(), QStringLiteral("Актив"));
}

TEST_F(Chart, LookUpsByCode)
{
    const TObjectID lower = account(QStringLiteral("сч1"));
    TpdBalanceArticle a(session);
    EXPECT_FALSE(a.LoadByKod(QString()));
    EXPECT_FALSE(a.LoadByKod(QStringLiteral("СЧ1"))) << "the code is matched with its letter case";
    EXPECT_TRUE(a.LoadByKod(QStringLiteral("сч1")));
    EXPECT_EQ(a.GetID(), lower);
    // Loading and the check for duplicates differ on letter case. LoadByKod wants the exact code,
    // while KodExists ignores case and so finds "сч1" for "СЧ1". The last argument is a record to
    // leave out, so an account does not collide with itself.
    EXPECT_TRUE(TpdBalanceArticle::KodExists(session, QStringLiteral("СЧ1"), 0));
    EXPECT_FALSE(TpdBalanceArticle::KodExists(session, QStringLiteral("СЧ1"), lower)) << "its own record";
    EXPECT_FALSE(TpdBalanceArticle::KodExists(session, QString(), 0));
}

TEST_F(Chart, AccountListsOfBankAccountsArticlesAndCash)
{
    const TObjectID own = org(QStringLiteral("OWN")), rub = currency(QStringLiteral("RUB"));
    const TObjectID acc = bankAcc(own, rub, QStringLiteral("40702810000000000001"));
    const TObjectID bare = bankAcc(own, rub, QStringLiteral("40702810000000000002"));
    const TObjectID folder = account(QStringLiteral("5"));
    const TObjectID a51 = account(QStringLiteral("51"), folder), a52 = account(QStringLiteral("52"), folder);
    const TObjectID a50 = account(QStringLiteral("50"));
    // Turns the record into a folder. It still appears where the whole chart is offered, but the
    // lists made by exclusion below leave it out.
    exec(QStringLiteral("update fin_balance_article set type_zap = 1 where balance_article_id = %1").arg(folder));
    // Type 0 ties an account to a bank account, and type 1 is a cash row, which has no bank
    // account and is found by its currency.
    auto service = [&](int Type, TObjectID Account, TObjectID BankAcc) {
        TpdBankServ s(session);
        s.SetTypeZap(Type);
        s.SetBankAccId(BankAcc);
        s.SetCurrencyID(rub);
        s.SetBalanceArticleId(Account);
        s.Save();
    };
    service(0, a51, acc);
    service(0, a52, acc);
    service(1, a50, 0);

    // Takes over the list and frees it on return, so a call can be made inside an expectation. The
    // identifiers are sorted, which means these checks say nothing about the order the list came
    // in.
    auto ids = [](TpdBalanceArticleList *l) {
        std::unique_ptr<TpdBalanceArticleList> owned(l);
        QList<TObjectID> r;
        for (int i = 0; i < l->Count(); ++i)
            r << l->Items(i)->GetID();
        std::sort(r.begin(), r.end());
        return r;
    };
    QList<TObjectID> bankAccounts{a51, a52}, all{folder, a51, a52, a50};
    std::sort(bankAccounts.begin(), bankAccounts.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(ids(TpdBalanceArticleList::CreateByBankAcc(session, nullptr, acc, 0)), bankAccounts);
    // Both accounts lie under this folder, so naming it changes nothing in the result.
    EXPECT_EQ(ids(TpdBalanceArticleList::CreateByBankAcc(session, nullptr, acc, folder)), bankAccounts);
    EXPECT_EQ(ids(TpdBalanceArticleList::CreateByBankAcc(session, nullptr, bare, 0)), all)
        << "a bank account without service rows offers the whole chart";
    EXPECT_EQ(ids(TpdBalanceArticleList::CreateByCashCurrency(session, nullptr, rub)), QList<TObjectID>{a50});

    const TObjectID art = article(QStringLiteral("30"));
    exec(QStringLiteral("update fin_article set balance_article_id = %1 where fin_article_id = %2").arg(a52).arg(art));
    EXPECT_EQ(ids(TpdBalanceArticleList::CreateByFinArticle(session, nullptr, art, 0)), QList<TObjectID>{a52});
    // An identifier with no article behind it is treated like a bank account without rows: the
    // whole chart is offered.
    EXPECT_EQ(ids(TpdBalanceArticleList::CreateByFinArticle(session, nullptr, art + 1, 0)), all);
    TpdBalanceArticle byArticle(session);
    EXPECT_TRUE(byArticle.LoadByKodForArticle(QStringLiteral("52"), art));
    EXPECT_FALSE(TpdBalanceArticle(session).LoadByKodForArticle(QStringLiteral("51"), art));
    TpdBalanceArticle byBank(session);
    EXPECT_TRUE(byBank.LoadByKodForBankAcc(QStringLiteral("51"), acc));
    EXPECT_EQ(byBank.GetID(), a51);
    // Account 50 exists in the chart but is not tied to this bank account, so the narrowed lookup
    // fails instead of falling back to the chart.
    EXPECT_FALSE(TpdBalanceArticle(session).LoadByKodForBankAcc(QStringLiteral("50"), acc));

    // Outside a list of identifiers: accounts only, by code; a long list goes
    // to the server in pieces.
    QList<TObjectID> many{a51};
    // Negative identifiers match no record, so the 2501 entries exclude just a51. It has to stay
    // excluded although it stands in one piece of the list alone.
    for (TObjectID i = 1; i <= 2500; ++i)
        many << -i;
    EXPECT_EQ(ids(TpdBalanceArticleList::CreateNotInIds(session, nullptr, many)), (QList<TObjectID>{a52, a50}));
    // An empty list excludes nothing and must not turn into an empty result.
    EXPECT_EQ(ids(TpdBalanceArticleList::CreateNotInIds(session, nullptr, {})), (QList<TObjectID>{a51, a52, a50}));
    exec(QStringLiteral("update fin_balance_article set account_kr_credit = '91', account_kr_debet = '92' where "
                        "balance_article_id = %1")
             .arg(a52));
    // Account 50 is outside the list but has no exchange-difference accounts, so a52 is the one
    // left.
    EXPECT_EQ(ids(TpdBalanceArticleList::CreateNotInIdsWithKR(session, nullptr, {a51})), QList<TObjectID>{a52});
}

} // namespace
