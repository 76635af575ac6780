// The framework's report-script functions: amounts in words, rounding, months,
// period filters, and their module in the script engine.
#include "fs_script.h"
#include "fw_functions.h"
#include "veltra_error.h"
#include <gtest/gtest.h>

namespace {

// Binds the rouble and kopeck forms in the order one, two to four, five and more. The helper's own
// parameters are ordered differently from those of PSumToText: showZero comes before bracket here
// but goes last in the call, so positional flags can't be copied from one to the other.
QString rub(double sum, int roundTo = 2, bool showZero = false, bool bracket = false, bool english = false,
            const QString &delimiter = QStringLiteral(" "))
{
    return PSumToText(sum, roundTo, QStringLiteral("рубль"), QStringLiteral("рубля"), QStringLiteral("рублей"),
                      QStringLiteral("копейка"), QStringLiteral("копейки"), QStringLiteral("копеек"), bracket, english,
                      delimiter, showZero);
}

// The digit count comes first and the number second. A half goes away from zero, so -1.005 gives
// -1.01. The nearest double to 1.005 lies slightly below it, so a plain comparison with one half
// would round it down to 1.00.
TEST(Functions, FwRoundTo)
{
    EXPECT_DOUBLE_EQ(fwRoundTo(2, -1.005), -1.01);
    EXPECT_DOUBLE_EQ(fwRoundTo(2, 1.005), 1.01);
    EXPECT_DOUBLE_EQ(fwRoundTo(0, 0), 0);
    EXPECT_DOUBLE_EQ(fwRoundTo(0, 2.5), 3);
    EXPECT_DOUBLE_EQ(fwRoundTo(0, -2.5), -3);
    // The rest 0.4999995 is 49999.95 units of 1e-5, over the limit of 49999.5, so the result is 3.
    // For 2.4999 the rest is 49990 units and the value stays 2.
    EXPECT_DOUBLE_EQ(fwRoundTo(0, 2.4999995), 3);
    EXPECT_DOUBLE_EQ(fwRoundTo(0, 2.4999), 2);
    // The rest in units of 1e-5 exactly 49999.5 counts as a half; just below it does not.
    EXPECT_DOUBLE_EQ(fwRoundTo(0, 1.499995), 2);
    // A rest of 0.4999949 makes 49999.49 units, just under the limit. The next case scales to
    // 1.4999951 at six digits, a rest of 49999.51 units, and goes up.
    EXPECT_DOUBLE_EQ(fwRoundTo(0, 1.4999949), 1);
    EXPECT_DOUBLE_EQ(fwRoundTo(6, 0.0000014999951), 0.000002);
    // 1e22 is the largest power of ten that a double holds exactly. The pair 22 and 23 therefore
    // checks scaling on both sides of that border.
    EXPECT_DOUBLE_EQ(fwRoundTo(22, 1.5e-22), 2e-22);
    EXPECT_DOUBLE_EQ(fwRoundTo(23, 1.5e-23), 2e-23);
    EXPECT_DOUBLE_EQ(fwRoundTo(2, 1234.5649), 1234.56);
    // 0.125 has an exact binary form, so this is a true tie. Rounding ties to even would give
    // 0.12.
    EXPECT_DOUBLE_EQ(fwRoundTo(2, 0.125), 0.13);
    // A negative digit count rounds to the left of the point: 1250 is 12.5 hundreds, which becomes
    // 13 hundreds.
    EXPECT_DOUBLE_EQ(fwRoundTo(-2, 1250), 1300);
    EXPECT_DOUBLE_EQ(fwRoundTo(3, 2.0005), 2.001);
}

// The first argument chooses English. A non-empty result ends with a space, which callers must
// expect when they append more text.
TEST(Functions, NumToWords)
{
    // Thousands are feminine in Russian, hence "одна тысяча" here but "один миллион" in the next
    // case.
    EXPECT_EQ(NumToWords(false, 21000), QStringLiteral("двадцать одна тысяча "));
    EXPECT_EQ(NumToWords(false, 1000000), QStringLiteral("один миллион "));
    EXPECT_EQ(NumToWords(false, 112), QStringLiteral("сто двенадцать "));
    EXPECT_EQ(NumToWords(false, 0), QString());
    EXPECT_EQ(NumToWords(false, 2002), QStringLiteral("две тысячи два "));
    EXPECT_EQ(NumToWords(false, 5000000), QStringLiteral("пять миллионов "));
    // The number splits into the triads 1, 234, 567 and 891, and each takes its scale word in the
    // form its own value requires.
    EXPECT_EQ(NumToWords(false, 1234567891), QStringLiteral("один миллиард двести тридцать четыре миллиона пятьсот "
                                                            "шестьдесят семь тысяч восемьсот девяносто один "));
    // Empty triads leave no scale word in the whole number, although TriadToWords gives "тысяч "
    // for a zero triad. The value is also too large for 32 bits.
    EXPECT_EQ(NumToWords(false, 3000000000LL), QStringLiteral("три миллиарда "));
    EXPECT_EQ(NumToWords(false, 11000000000000LL), QStringLiteral("одиннадцать триллионов "));
    EXPECT_EQ(NumToWords(false, 999999999999999LL),
              QStringLiteral("девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов девятьсот "
                             "девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто девять "));
    EXPECT_EQ(NumToWords(true, 21000), QStringLiteral("twenty one thousand "));
    EXPECT_EQ(NumToWords(true, 3000112), QStringLiteral("three million one hundred twelve "));
    // Fifteen digits fill five triads, up to trillions. 10^15 would need a sixth one, so it is
    // refused with an exception.
    EXPECT_THROW(NumToWords(false, 1000000000000000LL), EVeltraError);
}

// Some Latin letters look the same as Cyrillic ones but differ as characters. The range check
// finds such a letter even when the expected strings typed in a test contain it too.
TEST(Functions, NumberWordsAreCyrillic)
{
    // The two numbers and two triads bring in the forms for one, two and five of both billions and
    // trillions.
    const QString words = NumToWords(false, 2002002002000LL) + NumToWords(false, 5005000000000LL)
        + TriadToWords(1, 4, false, false) + TriadToWords(1, 5, false, false);
    for (QChar c : words)
        EXPECT_TRUE(c == QLatin1Char(' ') || (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)) << QString(c).toStdString();
    EXPECT_EQ(TriadToWords(1, 4, false, false), QStringLiteral("один миллиард "));
    EXPECT_EQ(TriadToWords(3, 4, false, false), QStringLiteral("три миллиарда "));
    EXPECT_EQ(TriadToWords(7, 4, false, false), QStringLiteral("семь миллиардов "));
    EXPECT_EQ(TriadToWords(2, 5, false, false), QStringLiteral("два триллиона "));
    EXPECT_EQ(TriadToWords(5, 5, false, false), QStringLiteral("пять триллионов "));
}

// The second argument is the triad's place: 1 for units, 2 for thousands, 3 for millions, and so
// on. The third asks for feminine units and the fourth for English.
TEST(Functions, TriadToWords)
{
    EXPECT_EQ(TriadToWords(1, 2, false, false), QStringLiteral("одна тысяча "));
    EXPECT_EQ(TriadToWords(2, 2, false, false), QStringLiteral("две тысячи "));
    // 11 ends in 1 but takes the plural form, while 21 in the next case takes the singular. The
    // teens must be tested before the last digit.
    EXPECT_EQ(TriadToWords(11, 2, false, false), QStringLiteral("одиннадцать тысяч "));
    EXPECT_EQ(TriadToWords(21, 3, false, false), QStringLiteral("двадцать один миллион "));
    EXPECT_EQ(TriadToWords(0, 2, false, false), QStringLiteral("тысяч "));
    EXPECT_EQ(TriadToWords(512, 1, false, false), QStringLiteral("пятьсот двенадцать "));
    EXPECT_EQ(TriadToWords(10, 1, false, false), QStringLiteral("десять "));
    // The feminine flag matters for plain units. Thousands come out feminine even with the flag
    // off, as the first case shows.
    EXPECT_EQ(TriadToWords(1, 1, true, false), QStringLiteral("одна "));
    EXPECT_EQ(TriadToWords(342, 1, false, true), QStringLiteral("three hundred forty two "));
    EXPECT_EQ(TriadToWords(1, 3, false, true), QStringLiteral("one million "));
}

// Without brackets the text starts with a space, and its first word is capitalised.
TEST(Functions, PSumToText)
{
    EXPECT_EQ(rub(1234.56), QStringLiteral(" Одна тысяча двести тридцать четыре рубля 56 копеек"));
    // A whole sum leaves out the kopecks but keeps the delimiter, hence the space at the end.
    // Rounding to 0 digits drops both.
    EXPECT_EQ(rub(1), QStringLiteral(" Один рубль "));
    EXPECT_EQ(rub(11.11), QStringLiteral(" Одиннадцать рублей 11 копеек"));
    // A single-digit kopeck count is not padded, so .01 reads "1 копейка". A zero count, when
    // shown, is written "00".
    EXPECT_EQ(rub(21.01), QStringLiteral(" Двадцать один рубль 1 копейка"));
    EXPECT_EQ(rub(102.03), QStringLiteral(" Сто два рубля 3 копейки"));
    EXPECT_EQ(rub(5.5, 0), QStringLiteral(" Шесть рублей"));
    EXPECT_EQ(rub(2000000.1), QStringLiteral(" Два миллиона рублей 10 копеек"));
    // The brackets enclose just the number's words, including their closing space. The currency
    // name follows outside.
    EXPECT_EQ(rub(15, 2, false, true), QStringLiteral("(Пятнадцать ) рублей "));
    EXPECT_EQ(rub(15.2, 2, false, false, false, QStringLiteral(", ")), QStringLiteral(" Пятнадцать рублей, 20 копеек"));
    // English output drops the currency names even though the helper passes them, which leaves two
    // spaces before the bare 50.
    EXPECT_EQ(rub(1.5, 2, false, false, true), QStringLiteral(" One  50"));
    EXPECT_EQ(rub(3, 2, true), QStringLiteral(" Три рубля 00 копеек"));
}

// If roubles and kopecks were cut from the raw 1.999 separately, they would give one rouble and
// 100 kopecks. Rounding to 2.00 first yields two roubles and no kopecks.
TEST(Functions, PSumToTextRoundsOnce)
{
    // the words, the forms and the kopecks all come from the rounded amount
    EXPECT_EQ(rub(1.999), QStringLiteral(" Два рубля "));
    EXPECT_EQ(rub(20.995), QStringLiteral(" Двадцать один рубль "));
    EXPECT_EQ(rub(4.996, 2, true), QStringLiteral(" Пять рублей 00 копеек"));
    EXPECT_EQ(rub(1.005), QStringLiteral(" Один рубль 1 копейка"));
}

TEST(Functions, PSumToTextZeroAndNegative)
{
    EXPECT_EQ(rub(0), QString());
    EXPECT_EQ(rub(-5), QString());
    // The zero test applies to the rounded amount: 0.001 becomes 0.00 and gives an empty text, as
    // zero and negative sums do.
    EXPECT_EQ(rub(0.001), QString());
    EXPECT_TRUE(rub(0, 2, true).startsWith(QStringLiteral("0 ")));
    // With showZero, zero appears as a digit instead of a word, and two spaces follow it.
    EXPECT_EQ(rub(0, 2, true), QStringLiteral("0  рублей 00 копеек"));
}

// True asks for the genitive used in dates, false for the nominative. A number outside 1 to 12
// gives an empty string.
TEST(Functions, GetMonth)
{
    EXPECT_EQ(GetMonth(1, true), QStringLiteral("Января"));
    EXPECT_EQ(GetMonth(8, true), QStringLiteral("Августа"));
    EXPECT_EQ(GetMonth(8, false), QStringLiteral("Август"));
    EXPECT_EQ(GetMonth(12, false), QStringLiteral("Декабрь"));
    EXPECT_EQ(GetMonth(13, true), QString());
    EXPECT_EQ(GetMonth(0, false), QString());
}

// A bound of 0 means that side is open. With both sides open the result is "0=0", a condition that
// is true for any row, so it can still stand in a WHERE clause.
TEST(Functions, FilterByPeriod)
{
    const TDateTime b = dt::encodeDate(2024, 1, 1), e = dt::encodeDate(2024, 1, 31);
    EXPECT_EQ(FilterByPeriod(QStringLiteral("d.dat"), b, e),
              QStringLiteral("d.dat >= '01.01.2024' and  d.dat <= '31.01.2024'"));
    EXPECT_EQ(FilterByPeriod(QStringLiteral("d.dat"), b, 0), QStringLiteral("d.dat >= '01.01.2024'"));
    EXPECT_EQ(FilterByPeriod(QStringLiteral("d.dat"), 0, e), QStringLiteral("d.dat <= '31.01.2024'"));
    EXPECT_EQ(FilterByPeriod(QStringLiteral("d.dat"), 0, 0), QStringLiteral("0=0"));
    // The text dates are parsed and written again, so "5.2.2024" gains its leading zeros. A text
    // that is not a date, such as "нет", counts as an open bound, like an empty one.
    EXPECT_EQ(FilterByPeriodStr(QStringLiteral("dat"), QStringLiteral("5.2.2024"), QStringLiteral("нет")),
              QStringLiteral("dat >= '05.02.2024'"));
    EXPECT_EQ(FilterByPeriodStr(QStringLiteral("dat"), QString(), QString()), QStringLiteral("0=0"));
}

// Every match is replaced, whatever its case. The first example has a replacement equal to the
// pattern, so the search must continue after the inserted text or it would not end.
TEST(Functions, StringReplaceIgnoresCase)
{
    EXPECT_EQ(StringReplace(QStringLiteral("Select * FROM t where x=1 from"), QStringLiteral("from"),
                            QStringLiteral("from")),
              QStringLiteral("Select * from t where x=1 from"));
    EXPECT_EQ(StringReplace(QStringLiteral("aXbx"), QStringLiteral("x"), QStringLiteral("--")), QStringLiteral("a--b--"));
    // An empty pattern returns the text unchanged.
    EXPECT_EQ(StringReplace(QStringLiteral("abc"), QString(), QStringLiteral("z")), QStringLiteral("abc"));
}

// The module sits in the engine's global unit, so it is registered before each test and removed
// after it to keep tests independent.
class FunctionsModule : public ::testing::Test
{
protected:
    void SetUp() override { RegisterFunctionsModule(); }
    void TearDown() override { UnregisterFunctionsModule(); }

    // Returns the text of the script variable Result. A compile failure comes back as a string
    // with message and position, so a mismatch shows the reason directly in the test output.
    QString run(const QString &text)
    {
        TfsScript s;
        s.setText(text);
        if (!s.compile())
            return QStringLiteral("compile: ") + s.errorMsg() + QStringLiteral(" @ ") + s.errorPos();
        s.execute();
        return s.variableText(QStringLiteral("Result"));
    }
};

TEST_F(FunctionsModule, DeclaresTheFunctionsInCategoryVeltra)
{
    QStringList decls;
    // Declaration and description are joined into one string, so a change in either breaks the
    // match.
    for (const TfsFunctionInfo &f : fsGlobalUnit()->functions()) {
        if (f.category == QLatin1String("Veltra"))
            decls << f.declaration + QStringLiteral(" | ") + f.description;
    }
    const QStringList expected = {
        QStringLiteral("function DateToStrSession(e: Extended): String | Дата в формате dd.mm.yyyy"),
        QStringLiteral("function DateTimeToStrSession(e: Extended): String | Дата и время в формате dd.mm.yyyy hh24:mm:ss"),
        QStringLiteral("function fwRoundTo(e: Extended, to: Integer): Extended | Округление"),
        QStringLiteral("function PSumToText(PSum: double; aRoundTo: Integer; aInword1, aInword3, aInword5, aInword1_100, "
                       "aInword3_100, aInword5_100: string; bracket: boolean; aUSD: Boolean; delimiter: string; "
                       "aShowZero: Boolean = False): string | Сумма прописью"),
        QStringLiteral("function GetMonth(aMonthNum: integer; aCase: Boolean): String | Название месяца прописью "
                       "aMonthNum - номер месяца, aCase - в род. падеже"),
        QStringLiteral("function FilterByPeriod(aDatField: string; aDatBeg: TDateTime; aDatEnd: TDateTime): string | "
                       "Фильтр по периоду"),
        QStringLiteral("function FilterByPeriodStr(aDatField: string; aDatBeg: string; aDatEnd: string): string | "
                       "Фильтр по периоду"),
        QStringLiteral("function StringReplace(const S, OldPattern, NewPattern: string): string | StringReplace"),
    };
    // Looks for presence alone: the order of registration and additional functions in the category
    // do not matter.
    for (const QString &e : expected)
        EXPECT_TRUE(decls.contains(e)) << e.toStdString();
}

// In a script fwRoundTo takes the number first and the digits second, the reverse of the C++
// function. In the last case the module's StringReplace ignores case and gives "x-x", while the
// library's one, without a flag for case, keeps the capital and gives "A-x".
TEST_F(FunctionsModule, ScriptsCallTheFunctions)
{
    EXPECT_EQ(run(QStringLiteral("begin Result := fwRoundTo(-1.005, 2); end.")), QStringLiteral("-1,01"));
    EXPECT_EQ(run(QStringLiteral("begin Result := PSumToText(1234.56, 2, 'рубль', 'рубля', 'рублей', 'копейка', "
                                 "'копейки', 'копеек', False, False, ' '); end.")),
              QStringLiteral(" Одна тысяча двести тридцать четыре рубля 56 копеек"));
    EXPECT_EQ(run(QStringLiteral("begin Result := GetMonth(8, False) + ' ' + GetMonth(3, True); end.")),
              QStringLiteral("Август Марта"));
    EXPECT_EQ(run(QStringLiteral("begin Result := FilterByPeriod('dat', EncodeDate(2024, 2, 1), 0); end.")),
              QStringLiteral("dat >= '01.02.2024'"));
    EXPECT_EQ(run(QStringLiteral("begin Result := FilterByPeriodStr('dat', '', '29.02.2024'); end.")),
              QStringLiteral("dat <= '29.02.2024'"));
    // the module's three-argument StringReplace and the library's four-argument one live side by side
    EXPECT_EQ(run(QStringLiteral("begin Result := StringReplace('A-a', 'a', 'x') + StringReplace('A-a', 'a', 'x', [rfReplaceAll]); end.")),
              QStringLiteral("x-xA-x"));
}

TEST_F(FunctionsModule, RemovedModuleIsGone)
{
    UnregisterFunctionsModule();
    // Functions are resolved at compile time, so a removed one fails before the script runs.
    // Column 17 is where GetMonth starts, counted from 1.
    EXPECT_EQ(run(QStringLiteral("begin Result := GetMonth(1, True); end.")),
              QStringLiteral("compile: Неизвестный идентификатор: 'GetMonth' @ 1:17"));
    // Registering again shows that removal is reversible, and leaves a module in place for
    // TearDown to remove.
    RegisterFunctionsModule();
    EXPECT_EQ(run(QStringLiteral("begin Result := GetMonth(1, True); end.")), QStringLiteral("Января"));
}

} // namespace
