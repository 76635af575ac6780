// The finance settings over the system constants on a real database: typed
// defaults for missing or unreadable values, the user's own row before the
// common one, the common row written by the setters, and the cached objects.
#include "fin_fixture.h"
#include "fin_settings.h"
#include "refbooks_constants.h"
#include "sys_constants.h"

namespace {

// Runs the finance getters and setters against the constants table, with the settings under test
// removed before each test. Values go in through the typed setters or as raw text, and come out
// through the getters or, by stored(), as the text in the common row. Logging in again, at times
// as another user, shows what a new login reads. The order is store, commit, log in, read, except
// where a test shows that a change is seen at once.
class FinanceSettings : public finfx::FinanceTest
{
protected:
    void SetUp() override
    {
        FinanceTest::SetUp();
        // Clears these settings whatever the base class stored, so that they really are missing. A
        // setting newly used in a test belongs in this list too.
        exec(QStringLiteral("delete from constants where kod in ('AUTO_DISTRIB', 'PATTERN_NUM', 'TAX_CIRCULATING', "
                            "'KASSIR_DATA', 'KASSIR_PERIOD', 'OST_BY_STATUS', 'FIN_MONEY_DOC_IN', 'FIN_ARTICLE_NDS', "
                            "'BANK_BUCH_ACCOUNT', 'KASSIR_USE_ACC')"));
        session->Commit();
        // Logs in after the rows are gone and committed, so the login does not begin with their
        // old values.
        login();
    }

    // Reads the text past the getters, so the stored format itself can be checked. A row without
    // an indication counts as common, and a user's own row is left out.
    static QString stored(const char *Code)
    {
        return valueOf(QStringLiteral("select fvalue from constants where kod = '%1' and coalesce(indication, 0) = 0")
                           .arg(QLatin1String(Code)))
            .toString();
    }
};

TEST_F(FinanceSettings, MissingAndUnreadableValuesGiveTheDefaults)
{
    EXPECT_FALSE(GetAutoDistrib(session));
    EXPECT_EQ(GetPatternNum(session), 0);
    EXPECT_DOUBLE_EQ(GetTaxCirculating(session), 0);
    EXPECT_DOUBLE_EQ(GetKassirData(session), 0);
    EXPECT_EQ(GetFinMoneyDocIn(session), 0);
    // A missing object setting gives an object without an id, not null.
    ASSERT_NE(GetFinArticleNds(session), nullptr);
    EXPECT_FALSE(GetFinArticleNds(session)->HasID());
    EXPECT_FALSE(GetBankBuchAccount(session)->HasID());

    struct Case
    {
        const char *code, *text;
        std::function<bool()> isDefault;
    };
    // The texts come close to being valid: "12x" must not pass as 12, 31 February is no date, and
    // 1.5 is no whole id. The checks are functions because they have to run after the text is
    // stored.
    const Case cases[] = {
        {"PATTERN_NUM", "abc", [&] { return GetPatternNum(session) == 0; }},
        {"TAX_CIRCULATING", "12x", [&] { return GetTaxCirculating(session) == 0; }},
        {"KASSIR_DATA", "31.02.2024", [&] { return GetKassirData(session) == 0; }},
        {"FIN_MONEY_DOC_IN", "1.5", [&] { return GetFinMoneyDocIn(session) == 0; }},
        {"OST_BY_STATUS", "нет", [&] { return !GetOstByStatus(session); }},
        {"FIN_ARTICLE_NDS", "x", [&] { return !GetFinArticleNds(session)->HasID(); }},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(StoreConstValue(QLatin1String(c.code), QString::fromUtf8(c.text)));
        session->Commit();
        EXPECT_TRUE(c.isDefault()) << c.code;
        EXPECT_EQ(stored(c.code), QString::fromUtf8(c.text)) << c.code << ": the unreadable value is never rewritten";
    }
}

TEST_F(FinanceSettings, ValuesRoundTripThroughTheCommonRow)
{
    ASSERT_TRUE(SetAutoDistrib(session, true));
    ASSERT_TRUE(SetPatternNum(session, 42));
    ASSERT_TRUE(SetTaxCirculating(session, 2.5));
    ASSERT_TRUE(SetKassirData(session, dt::encodeDate(2024, 3, 1)));
    ASSERT_TRUE(SetKassirPeriod(session, 2));
    // Too large for 32 bits, so an id cut short on the way would show.
    ASSERT_TRUE(SetFinMoneyDocIn(session, 123456789012LL));
    session->Commit();
    // The stored forms are fixed: -1 for true, a decimal comma, and day.month.year for dates.
    EXPECT_EQ(stored("AUTO_DISTRIB"), QStringLiteral("-1"));
    EXPECT_EQ(stored("TAX_CIRCULATING"), QStringLiteral("2,5"));
    EXPECT_EQ(stored("KASSIR_DATA"), QStringLiteral("01.03.2024"));

    // Another user reads the same values, so the setters did not write them for one user alone.
    login(QStringLiteral("Bob"));
    EXPECT_TRUE(GetAutoDistrib(session));
    EXPECT_EQ(GetPatternNum(session), 42);
    EXPECT_DOUBLE_EQ(GetTaxCirculating(session), 2.5);
    EXPECT_DOUBLE_EQ(GetKassirData(session), dt::encodeDate(2024, 3, 1));
    EXPECT_EQ(GetKassirPeriod(session), 2);
    EXPECT_EQ(GetFinMoneyDocIn(session), 123456789012LL);
    // This setting was removed and never set, so it still gives its default.
    EXPECT_FALSE(GetKassirUseAcc(session));
}

TEST_F(FinanceSettings, TheUsersOwnRowBeatsTheCommonRow)
{
    // The two rows contradict each other, so the result shows which one was read.
    ASSERT_TRUE(StoreConstValue(QStringLiteral("AUTO_DISTRIB"), QStringLiteral("-1")));
    ASSERT_TRUE(StoreUserConstValue(QStringLiteral("AUTO_DISTRIB"), QStringLiteral("0")));
    session->Commit();
    login();
    EXPECT_FALSE(GetAutoDistrib(session)) << "Ann's own 0";
    // A setter writes the common row; Ann's own row still decides for her.
    ASSERT_TRUE(SetAutoDistrib(session, true));
    session->Commit();
    EXPECT_FALSE(GetAutoDistrib(session));
    login(QStringLiteral("Bob"));
    EXPECT_TRUE(GetAutoDistrib(session)) << "Bob has no row of his own";
}

TEST_F(FinanceSettings, ObjectSettingsAreCachedForTheLogin)
{
    const TObjectID vat = article(QStringLiteral("НДС")), other = article(QStringLiteral("НДС2"));
    TpdArticle a(session);
    a.Load(vat);
    ASSERT_TRUE(SetFinArticleNds(session, &a));
    session->Commit();
    login();
    // The pointer leads to the cached object, which the test neither owns nor deletes.
    TpdArticle *first = GetFinArticleNds(session);
    EXPECT_EQ(first->GetID(), vat);
    EXPECT_EQ(GetFinArticleNds(session), first) << "the same object on every call";
    TpdArticle b(session);
    b.Load(other);
    ASSERT_TRUE(SetFinArticleNds(session, &b));
    // There is no new login in between: the setter itself has to renew the cached object. The
    // pointer is fetched again and first is no longer used.
    TpdArticle *next = GetFinArticleNds(session);
    EXPECT_NE(next, &b) << "the cache keeps a copy of its own";
    EXPECT_EQ(next->GetID(), other);
    EXPECT_EQ(next->Kod(), QStringLiteral("НДС2"));
    session->Commit();
    // An object setting is stored as the id of the object, in text form.
    EXPECT_EQ(stored("FIN_ARTICLE_NDS"), QString::number(other));

    const TObjectID acc = account(QStringLiteral("19"));
    TpdBalanceArticle account19(session);
    account19.Load(acc);
    // The account setting likewise shows its new value without a new login.
    ASSERT_TRUE(SetBankBuchAccount(session, &account19));
    EXPECT_EQ(GetBankBuchAccount(session)->Kod(), QStringLiteral("19"));
}

} // namespace
