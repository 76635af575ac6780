// Currencies: the round trip and lookups on a real database, cash rounding,
// amounts in words, cross rates and the report-script functions.
#include "error_of.h"
#include "fs_script.h"
#include "fw_main_session.h"
#include "refbooks_fixture.h"
#include "sprstd_dm_sql_currency.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fills the three forms a Russian noun takes after a number, for the unit and for its hundredth.
// Form 1 goes with 1 and 21, form 3 with 2 to 4 and 22, form 5 with 0, 5 to 20 and fractions. The
// expected texts below depend on these exact words.
void setWords(TpdCurrency *c)
{
    c->SetInword1(QStringLiteral("рубль"));
    c->SetInword3(QStringLiteral("рубля"));
    c->SetInword5(QStringLiteral("рублей"));
    c->SetInword1_100(QStringLiteral("копейка"));
    c->SetInword3_100(QStringLiteral("копейки"));
    c->SetInword5_100(QStringLiteral("копеек"));
}

// Fixture for the tests that need stored currencies: one shared database with the currency table,
// emptied before each test. The CurrencyRules tests stand apart from it and work on objects in
// memory without a session.
class Currency : public ::testing::Test
{
protected:
    static const rbfx::BookDatabase &db()
    {
        static const rbfx::BookDatabase d(QStringLiteral("currency.fdb"), {&TpdCurrency::staticMetaObject});
        return d;
    }
    void SetUp() override
    {
        session.reset(db().open());
        rbfx::exec(session.get(), QStringLiteral("delete from currency"));
        session->Commit();
    }

    // Saves a currency with the rouble words, whatever its code, so all rows share the same word
    // forms. It does not commit. An error raised on the way passes to the caller, which the test
    // of the long code relies on.
    TpdCurrency *currency(const QString &kod, const QString &name, int isModel = 0)
    {
        auto *c = new TpdCurrency(session.get());
        c->SetKod(kod);
        c->SetName(name);
        c->SetIsModel(isModel);
        setWords(c);
        c->Save();
        return c;
    }

    std::unique_ptr<TSDSession> session;
};

TEST_F(Currency, RoundTripAndLookups)
{
    TpdCurrency *usd = currency(QStringLiteral("USD"), QStringLiteral("Доллар США"), 1);
    // These values are set after the first Save, so the second Save has to update the existing
    // row.
    usd->SetKodDigital(840);
    usd->SetInwordSum(QStringLiteral("долларов"));
    usd->SetNde(QStringLiteral("н"));
    usd->SetRoundTo(2);
    usd->SetRoundD1(0.05);
    usd->SetRoundD2(1);
    usd->SetRoundBound(100);
    usd->SetGUID(QStringLiteral("{G}"));
    usd->Save();
    // The code column holds 3 letters: a longer code is refused, never cut.
    EXPECT_EQ(errorOf([&] { currency(QStringLiteral("EURO"), QStringLiteral("Евро")); }),
              QStringLiteral("Слишком длинное значение поля «Kod» (Валюта): символов 4, а допустимо не более 3. "
                             "Сократите значение."));
    // Saved after the refused EURO. The lists below count two currencies, which shows that the
    // refused one left no row.
    TpdCurrency *eur = currency(QStringLiteral("EUR"), QStringLiteral("Евро"));
    session->Commit();

    std::unique_ptr<TSDSession> other(db().open());
    std::unique_ptr<TpdCurrency> read(TpdCurrency::CreateByKod(other.get(), QStringLiteral("usd")));
    EXPECT_EQ(read->GetID(), usd->GetID());
    EXPECT_EQ(read->KodDigital(), 840);
    EXPECT_EQ(read->Name(), QStringLiteral("Доллар США"));
    EXPECT_EQ(read->Inword3_100(), QStringLiteral("копейки"));
    EXPECT_EQ(read->InwordSum(), QStringLiteral("долларов"));
    EXPECT_EQ(read->RoundD1(), 0.05);
    EXPECT_EQ(read->RoundBound(), 100);
    EXPECT_EQ(read->IsModel(), 1);
    EXPECT_EQ(read->GUID(), QStringLiteral("{G}"));
    // The mark was set in lower case and is shown in upper case; with no base mark there is no
    // comma.
    EXPECT_EQ(read->CurrencyType(), QStringLiteral("Н"));
    EXPECT_EQ(read->FullName(), QStringLiteral("USD - Доллар США"));
    EXPECT_EQ(read->DisplayName(), QStringLiteral("USD"));

    std::unique_ptr<TpdCurrency> euro(TpdCurrency::CreateByKod(other.get(), QStringLiteral("eur")));
    EXPECT_EQ(euro->GetID(), eur->GetID());
    EXPECT_EQ(euro->Kod(), QStringLiteral("EUR"));
    std::unique_ptr<TpdCurrency> none(TpdCurrency::CreateByKod(other.get(), QStringLiteral("GBP")));
    // A code that is not found gives an object without an ID, not a null pointer, so the caller
    // can use and delete it as usual. Its full name is empty rather than a lone " - ".
    EXPECT_FALSE(none->HasID());
    EXPECT_TRUE(none->FullName().isEmpty());
    // By name or by any word form, letter case aside.
    std::unique_ptr<TpdCurrency> byWord(TpdCurrency::CreateByName(other.get(), QStringLiteral("ЕВРО")));
    EXPECT_EQ(byWord->GetID(), eur->GetID());
    std::unique_ptr<TpdCurrency> byForm(TpdCurrency::CreateByName(other.get(), QStringLiteral("КОПЕЕК")));
    // Both rows hold this word, so the test asks only that one was found, not which.
    EXPECT_TRUE(byForm->HasID());

    // The last argument is the ID to leave out: USD is taken when EUR asks, but not when the USD
    // row itself asks. An empty code never counts as taken.
    EXPECT_TRUE(TpdCurrency::KodExists(other.get(), QStringLiteral("usd"), eur->GetID()));
    EXPECT_FALSE(TpdCurrency::KodExists(other.get(), QStringLiteral("usd"), usd->GetID()));
    EXPECT_FALSE(TpdCurrency::KodExists(other.get(), QString(), 0));

    std::unique_ptr<TpdCurrencyList> model(TpdCurrencyList::CreateIsModel(other.get()));
    ASSERT_EQ(model->Count(), 1);
    EXPECT_EQ(model->Items(0)->GetID(), usd->GetID());
    // An empty text, blanks and a list with only 0 leave nothing out, so both currencies are
    // returned.
    for (const QString &ids : {QString(), QStringLiteral("  "), QStringLiteral("(0)")}) {
        std::unique_ptr<TpdCurrencyList> all(TpdCurrencyList::CreateNotInIds(other.get(), ids));
        EXPECT_EQ(all->Count(), 2) << ids.toStdString();
    }
    std::unique_ptr<TpdCurrencyList> rest(
        TpdCurrencyList::CreateNotInIds(other.get(), QStringLiteral("( %1 )").arg(usd->GetID())));
    ASSERT_EQ(rest->Count(), 1);
    EXPECT_EQ(rest->Items(0)->GetID(), eur->GetID());
    // The list becomes SQL: anything but identifiers is refused.
    EXPECT_EQ(errorOf([&] { delete TpdCurrencyList::CreateNotInIds(other.get(), QStringLiteral("(1) or 1=1")); }),
              QStringLiteral("IdListSQL: the list must be bracketed: (1) or 1=1"));
    // The brackets are right here, so the list is split at the comma and each item is checked; the
    // message names the failing item alone, without its leading space.
    EXPECT_EQ(errorOf([&] { delete TpdCurrencyList::CreateNotInIds(other.get(), QStringLiteral("(1, 2 or 1=1)")); }),
              QStringLiteral("IdListSQL: not an identifier: 2 or 1=1"));
}

// The marks for cash and base are joined by a comma. The phrase about conversion to the base
// appears only when both marks are empty and ToBase is 1; the second case has ToBase 1 too, but
// its mark wins. An unknown letter gives an empty text.
TEST(CurrencyRules, CurrencyType)
{
    struct Case
    {
        const char *nde, *base;
        int toBase;
        const char *type;
    };
    const Case cases[] = {
        {"Н", "Б", 1, "Н,Б"}, {"н", "", 1, "Н"}, {"", "б", 0, "Б"}, {"", "", 1, "Пересчёт к базовой"}, {"X", "", 0, ""},
    };
    for (const Case &c : cases) {
        TpdCurrency cur;
        TPDLoadingGuard loaded(&cur); // a currency as read from its row
        cur.SetNde(QString::fromUtf8(c.nde));
        cur.SetBase(QString::fromUtf8(c.base));
        cur.SetToBase(c.toBase);
        EXPECT_EQ(cur.CurrencyType(), QString::fromUtf8(c.type)) << c.nde << c.base;
    }
}

// Checks rounding to a cash step. RoundD1 is the step below the bound and RoundD2 the step above
// it, and payment kind 1 or a bound of 0 falls back to Round with its RoundTo places.
TEST(CurrencyRules, RoundDigit)
{
    struct Case
    {
        int bound;
        double d1, d2;
        int typeOpl;
        double value, expected;
    };
    // The amount is divided by the step, rounded to a whole number with halves going up, and
    // multiplied back. For example 12.375 / 0.05 = 247.5 becomes 248, which is 12.40, while -247.5
    // goes up to -247, which is -12.35. Likewise 1.02 / 0.07 is about 14.57, so 15 steps give
    // 1.05.
    const Case cases[] = {
        {100, 0.05, 1, 0, 12.37, 12.35},
        {100, 0.05, 1, 0, 12.38, 12.40},
        {100, 0.05, 1, 0, 12.375, 12.40}, // half a step rounds up
        {100, 0.05, 1, 0, 150.4, 150},
        {100, 0.05, 1, 0, 150.5, 151},
        {100, 0.05, 1, 0, 100, 100},
        {100, 0.05, 1, 0, 99.99, 100},
        {100, 0.05, 1, 0, 100.4, 100}, // above the bound the second step
        {100, 0.05, 1, 0, -12.37, -12.35},
        {100, 0.05, 1, 0, -12.375, -12.35}, // a negative amount goes toward zero
        {1000, 0.07, 1, 0, 1.00, 0.98},     // a step that is no binary fraction
        {1000, 0.07, 1, 0, 1.02, 1.05},
        {1000, 0.07, 1, 0, 0.035, 0.07},
        {1000000, 0.07, 1, 0, 123456.789, 123456.76},
        {1000, 0.001, 1, 0, 2.00049, 2.000},
        {1000, 0.001, 1, 0, 2.0005, 2.001},
        {1000, 0.01, 1, 0, 1.015, 1.02}, // 1.01499999... in binary: judged at the columns' six places
        {100, 0, 1, 0, 12.5, 13},    // step 0: whole units
        {100, 0.05, 1, 1, 12.375, 12.38}, // payment kind 1: Round
        {0, 0.05, 1, 0, 12.375, 12.38},   // no bound: Round
    };
    for (const Case &c : cases) {
        TpdCurrency cur;
        TPDLoadingGuard loaded(&cur);
        // Rounding works only for a currency with an ID; the value itself does not matter.
        cur.SetID(7);
        cur.SetRoundTo(2);
        cur.SetRoundBound(c.bound);
        cur.SetRoundD1(c.d1);
        cur.SetRoundD2(c.d2);
        // Multiples of a decimal step carry a binary error in the last bits, so exact equality
        // would be too strict.
        EXPECT_DOUBLE_EQ(cur.RoundDigit(c.typeOpl, c.value), c.expected) << c.value << " step " << c.d1;
    }
    // Without an ID the amount comes back as it was, though the bound and the step are set.
    TpdCurrency unsaved;
    TPDLoadingGuard loaded(&unsaved);
    unsaved.SetRoundBound(100);
    unsaved.SetRoundD1(0.05);
    EXPECT_DOUBLE_EQ(unsaved.RoundDigit(0, 12.37), 12.37);
    EXPECT_DOUBLE_EQ(unsaved.Round(12.375), 12.375);
}

// Checks an amount written in words. The flag selects how the hundredths are shown: as two digits,
// or in words, where zero hundredths are left out and only a trailing space remains.
TEST(CurrencyRules, SumPropis)
{
    struct Case
    {
        double sum;
        bool digits;
        const char *text;
    };
    // In 1001002.05 each group picks its own form and gender: one million, one thousand in the
    // feminine, then 2 with form 3 of the unit, and 05 with form 5 of the hundredth. A zero whole
    // part starts with a space and a small letter, unless the minus word comes first. The amounts
    // above two billion do not fit a 32-bit integer.
    const Case cases[] = {
        {1001002.05, true, "Один миллион одна тысяча два рубля 05 копеек"},
        {0.50, false, " ноль рублей пятьдесят копеек"},
        {2000, false, "Две тысячи рублей "},
        {21, true, "Двадцать один рубль 00 копеек"},
        {12, true, "Двенадцать рублей 00 копеек"},
        {1.005, true, "Один рубль 00 копеек"}, // hundredths are cut
        {11.21, false, "Одиннадцать рублей двадцать одна копейка"},
        {111.11, true, "Сто одиннадцать рублей 11 копеек"},
        {4.22, true, "Четыре рубля 22 копейки"},
        {2000000001, true, "Два миллиарда один рубль 00 копеек"},
        {5000000000000, true, "Пять триллионов рублей 00 копеек"},
        // A negative amount reads as its size after a minus word.
        {-5, true, "Минус пять рублей 00 копеек"},
        {-0.50, false, "Минус ноль рублей пятьдесят копеек"},
        {-2000, false, "Минус две тысячи рублей "},
        {-1001002.05, true, "Минус один миллион одна тысяча два рубля 05 копеек"},
        {-0.01, true, "Минус ноль рублей 01 копейка"},
        {-0.004, true, " ноль рублей 00 копеек"}, // less than a hundredth: nothing to read as negative
    };
    TpdCurrency cur;
    TPDLoadingGuard loaded(&cur);
    setWords(&cur);
    for (const Case &c : cases)
        EXPECT_EQ(cur.SumPropis(c.digits, c.sum), QString::fromUtf8(c.text)) << c.sum;

    // Long word forms are never cut.
    cur.SetInword5(QString(120, QChar(0x044F)));
    // The number ends in 8, which takes form 5, so the long word closes the text. Checking the end
    // shows that the whole word survived.
    const QString longText = cur.SumPropis(false, 888888888888.0);
    EXPECT_GT(longText.size(), 257);
    EXPECT_TRUE(longText.endsWith(QString(120, QChar(0x044F)) + QLatin1Char(' ')));
}

TEST(CurrencyRules, PSumToPSumNameAndPSumToText)
{
    struct Case
    {
        double value;
        const char *text;
    };
    // The number and the word are joined without a space. 11 and 111 take form 5 although they end
    // in 1, while 101 takes form 1; a fraction takes form 5 and is written with a comma.
    const Case cases[] = {
        {1, "1рубль"}, {11, "11рублей"}, {12, "12рублей"}, {22, "22рубля"},
        {101, "101рубль"}, {111, "111рублей"}, {2.5, "2,5рублей"}, {0, "0рублей"},
    };
    TpdCurrency cur;
    TPDLoadingGuard loaded(&cur);
    setWords(&cur);
    for (const Case &c : cases)
        EXPECT_EQ(cur.PSumToPSumName(c.value), QString::fromUtf8(c.text)) << c.value;
    cur.SetRoundTo(2);
    // 1234 ends in 4 and takes form 3; the hundredths stay as the digits 56 with form 5.
    EXPECT_EQ(cur.PSumToText(1234.56, false, false, QStringLiteral(" ")),
              QStringLiteral(" Одна тысяча двести тридцать четыре рубля 56 копеек"));
}

TEST_F(Currency, RatesWithoutQueries)
{
    TpdCurrency *usd = currency(QStringLiteral("USD"), QStringLiteral("Доллар"));
    std::unique_ptr<TpdCurrency> same(new TpdCurrency(session.get()));
    // A second object for the same row: the currencies must be recognised as equal by ID, not by
    // address.
    same->Load(usd->GetID());
    TpdCurrency none;
    // Started after the save and the load, because their statements would otherwise be in the log
    // that has to stay empty.
    rbfx::StatementLog log;
    EXPECT_EQ(usd->CrossCourse(same.get(), 0, dt::encodeDate(2024, 3, 5)), 1.0);
    EXPECT_EQ(none.CourseOnDate(0, dt::encodeDate(2024, 3, 5)), 1.0);
    EXPECT_TRUE(log.texts.isEmpty()) << log.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(CalcPayCrossCourse(1, 2.5), 2.5);
    // Here the first argument is divided by the second: 5 / 2.5 = 2. A first argument of 1 gives
    // the rate itself, and a rate of 0 gives 1 instead of a division by zero.
    EXPECT_EQ(CalcPayCrossCourse(5, 2.5), 2);
    EXPECT_EQ(CalcPayCrossCourse(5, 0), 1);
}

// The script functions get only an ID as text and find the currency through the main session, so
// that session must be set before a script runs.
TEST_F(Currency, ScriptFunctions)
{
    TpdCurrency *c = currency(QStringLiteral("USD"), QStringLiteral("Доллар"));
    c->SetRoundTo(1);
    c->SetRoundBound(100);
    c->SetRoundD1(0.05);
    c->Save();
    SetMainSession(session.get());
    // A compile error is returned as text, so a failed expectation shows it. An error raised
    // during execution is not caught here, and errorOf below depends on that.
    auto run = [](const QString &text) {
        TfsScript s;
        s.setText(text);
        if (!s.compile())
            return QStringLiteral("compile: ") + s.errorMsg();
        s.execute();
        return s.variableText(QStringLiteral("Result"));
    };
    const QString id = QString::number(c->GetID());
    // RoundCur uses the one decimal place: 12.4. RoundCurDigit uses the step: 12.37 / 0.05 =
    // 247.4, so 247 steps give 12.35. Its optional third argument is the payment kind, and 1 leads
    // back to 12.4.
    EXPECT_EQ(run(QStringLiteral("begin Result := RoundCur(12.37, '%1'); end.").arg(id)), QStringLiteral("12,4"));
    EXPECT_EQ(run(QStringLiteral("begin Result := RoundCurDigit(12.37, '%1'); end.").arg(id)), QStringLiteral("12,35"));
    EXPECT_EQ(run(QStringLiteral("begin Result := RoundCurDigit(12.37, '%1', 1); end.").arg(id)), QStringLiteral("12,4"));
    // An ID of 0 means no currency and leaves the amount alone, while another ID without a row is
    // an error.
    EXPECT_EQ(run(QStringLiteral("begin Result := RoundCur(12.37, '0'); end.")), QStringLiteral("12,37"));
    EXPECT_EQ(errorOf([&] { run(QStringLiteral("begin Result := RoundCur(1, '99999'); end.")); }),
              QStringLiteral("TpdCurrency.CreateById(99999) object not found"));
    // The main session is global and this one dies with the fixture, so the pointer must not stay
    // behind.
    SetMainSession(nullptr);
}

} // namespace
