// The program's number and date conventions.
#include "conventions.h"
#include "veltra_error.h"
#include <QLocale>
#include <gtest/gtest.h>

// Pins down the Russian number and date conventions as exact texts, in both directions: values
// formatted to text, and texts read back to values or refused. What is expected depends on one
// shared, changeable settings object, FormatSettings(), which start-up has filled before the tests
// run. A test that changes it first creates a TFormatSettingsSaver, whose end of scope puts the
// old settings back, so that the tests do not depend on the order they run in. Case tables are
// walked by loops that add the failing input to the message.
TEST(Conventions, StartUpSetsRussian)
{
    // The test main calls InitFormatSettings as the program's start-up does.
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    const TFormatSettings &fs = FormatSettings();
    EXPECT_EQ(fs.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(fs.ThousandSeparator, QLatin1Char(' '));
    EXPECT_EQ(fs.DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(fs.TimeSeparator, QLatin1Char(':'));
    EXPECT_EQ(MonthName(3), QStringLiteral("Март"));
    EXPECT_EQ(MonthName(3, true), QStringLiteral("марта"));
    // Months count from 1, so 0 and 13 lie just outside the range on either side; both must give
    // an empty text rather than fail.
    EXPECT_EQ(MonthName(0), QString());
    EXPECT_EQ(MonthName(13, true), QString());
}

TEST(Conventions, FormatFloat)
{
    // Sections parted by ";" serve positive, negative and zero values in turn; with a single
    // section a negative value gets its own minus sign. 1.005 is held in binary as slightly less
    // than 1.005, so rounding the binary value would give 1,00; rounding its 15 digits gives 1,01.
    const struct
    {
        const char *format;
        double value;
        const char *expected;
    } cases[] = {
        // ties away from zero, judged on 15 significant digits
        {"0.00", 1.005, "1,01"},
        {"0.00", -1.005, "-1,01"},
        {"0.00", 2.675, "2,68"},
        {"0.00", 1.004999, "1,00"},
        {"0", 0.5, "1"},
        {"0", -2.5, "-3"},
        {"0", 999.5, "1000"},
        {",0.00", -1234567.891, "-1 234 567,89"},
        {"#,##0", 999, "999"},
        {",0.######", 0.1 + 0.2, "0,3"},
        {"0.00", -0.001, "0,00"}, // no "-0,00"
        {"#.##", 0.5, ",5"},
        {"000", 7, "007"},
        {"0.00;(0.00);ноль", -3.5, "(3,50)"},
        {"0.00;(0.00);ноль", 0, "ноль"},
        {"'Итого: '0", -12, "Итого: -12"},
        {"Кол-во: 0", 7, "Кол-во: 7"},
        {"0 руб.", 5, "5 руб."},
        {"0.00E+00", 12345, "1,23E+04"},
        {"0.###E-0", 0.00012, "1,2E-4"},
        {"", 12.5, "12,5"},
        {"", 1e20, "1E20"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
            << c.format << " " << c.value;
    // The text has 301 digits before the separator, and those past the precision of a double must
    // come out as zeros, not as the digits of its binary expansion.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 1e300), QLatin1Char('1') + QString(300, QLatin1Char('0')) + QStringLiteral(",00"));
}

TEST(Conventions, FloatTextsFollowTheSeparators)
{
    EXPECT_EQ(FloatToStr(2.5), QStringLiteral("2,5"));
    EXPECT_EQ(FloatToStr(-1.5e-7), QStringLiteral("-1,5E-7"));
    EXPECT_EQ(FloatToStr(0.1 + 0.2), QStringLiteral("0,3"));
    double v = 0;
    // Reading is more lenient than writing: comma or point, spaces around the number, a plus sign
    // and either case of the exponent letter are taken.
    for (const char *text : {"1,5", " 1.5 ", "+1.5e0", "15E-1"}) {
        EXPECT_TRUE(TryStrToFloat(QString::fromUtf8(text), v)) << text;
        EXPECT_DOUBLE_EQ(v, 1.5) << text;
    }
    // Refused: an empty text, a thousand separator, a second comma, and an exponent without digits
    // before or after it.
    for (const char *text : {"", "1 500", "1,5,0", "e5", "1e", "abc"})
        EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(text), v)) << text;

    // A width pads on the left, and on the right with "-"; the precision in "%.3d" is a least
    // number of digits, so 5 becomes 005.
    EXPECT_EQ(Format(QStringLiteral("%d|%5s|%-4d|%.2f|%n|%m|%x|%.3d"),
                     {42, QStringLiteral("ab"), 7, 2.675, 1234567.5, 1000, 255, 5}),
              QStringLiteral("42|   ab|7   |2,68|1 234 567,50|1 000,00 р.|FF|005"));
    // The number before ":" picks the argument, counted from 0.
    EXPECT_EQ(Format(QStringLiteral("%1:s %0:s"), {QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("b a"));
    // A fraction is not cut down to suit "%d", and a placeholder without an argument is an error
    // as well.
    EXPECT_THROW(Format(QStringLiteral("%d"), {1.5}), EVeltraError);
    EXPECT_THROW(Format(QStringLiteral("%s %s"), {1}), EVeltraError);

    // A file written with "." as the decimal separator, and the setting back after.
    {
        // Created before the settings are touched, since it has to hold the old ones; the check
        // after the block shows that they came back.
        TFormatSettingsSaver keep;
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        // A null character means no separator at all: the "," in the format asks for grouping, yet
        // the digits stay together.
        FormatSettings().ThousandSeparator = QChar();
        EXPECT_EQ(FormatFloat(QStringLiteral(",0.00"), 1234.5), QStringLiteral("1234.50"));
    }
    EXPECT_EQ(FormatFloat(QStringLiteral(",0.00"), 1234.5), QStringLiteral("1 234,50"));
}

TEST(Conventions, FormatDateTime)
{
    // Day, month, hour and minute are single digits so that "d" and "dd" or "h" and "hh" give
    // different texts, and 45 milliseconds show the padding of "zzz" to 045.
    const QDateTime t(QDate(2024, 3, 5), QTime(9, 7, 30, 45));
    const struct
    {
        // "m" is the month, but after an hour it is the minute: "d/m/yy h:mm" gives 3 for the
        // first and 07 for the second. The "/" stands for the date separator in force, here a
        // point.
        const char *format;
        const char *expected;
    } cases[] = {
        {"dd.mm.yyyy hh:nn", "05.03.2024 09:07"},
        {"d/m/yy h:mm", "5.3.24 9:07"},
        {"d mmmm yyyy", "5 марта 2024"},   // genitive after a day
        {"mmmm yyyy", "Март 2024"},        // nominative alone
        {"dd mmm", "05 мар"},
        {"ddd, dddd", "Вт, вторник"},
        {"ddddd", "05.03.2024"},
        {"dddddd", "5 марта 2024 г."},
        {"c", "05.03.2024 09:07:30"},
        {"t|tt", "09:07|09:07:30"},
        {"hh:nn:ss.zzz", "09:07:30.045"},
        {"h:nn am/pm", "9:07 am"},
        {"'d' \"mmmm\" d", "d mmmm 5"},
        {"", "05.03.2024 09:07:30"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), t), QString::fromUtf8(c.expected)) << c.format;
        // The same moment as a day number must give the same text, milliseconds included.
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), dt::fromDateTime(t)), QString::fromUtf8(c.expected))
            << c.format;
    }

    EXPECT_EQ(DateToStr(dt::fromDateTime(t)), QStringLiteral("05.03.2024"));
    EXPECT_EQ(DateTimeToStr(dt::encodeDate(2024, 12, 31)), QStringLiteral("31.12.2024"));
    // The fraction is the part of the day, 0.75 being 18 hours; at midnight the time is left out.
    EXPECT_EQ(DateTimeToStr(dt::encodeDate(2024, 12, 31) + 0.75), QStringLiteral("31.12.2024 18:00:00"));
    EXPECT_EQ(TimeToStr(0.5), QStringLiteral("12:00:00"));
    // Zero stands for no date and gives an empty text.
    EXPECT_EQ(DateToStr(0), QString());
    // Named formats that name themselves end instead of looping.
    TFormatSettingsSaver keep;
    // "ddddd" means the short date format, which here is "ddddd" again.
    FormatSettings().ShortDateFormat = QStringLiteral("ddddd");
    EXPECT_EQ(DateToStr(dt::encodeDate(2024, 1, 1)), QString());
}

TEST(Conventions, ReadingDates)
{
    // Two-digit years turn at 50: 49 is 2049, 50 is 1950. A time alone gives just the fraction of
    // a day, 12:30 being 12.5 / 24.
    const struct
    {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"05.03.2024", true, dt::encodeDate(2024, 3, 5)},
        {"5.3.24", true, dt::encodeDate(2024, 3, 5)},
        {"1.1.49", true, dt::encodeDate(2049, 1, 1)},
        {"1.1.50", true, dt::encodeDate(1950, 1, 1)},
        {"29.02.2024", true, dt::encodeDate(2024, 2, 29)},
        {"29.02.2023", false, 0},
        {"31.04.2024", false, 0},
        {"01.01.2024 18:00", true, dt::encodeDate(2024, 1, 1) + 0.75},
        {"01.01.2024 25:00", false, 0},
        {"12:30", true, 12.5 / 24},
        {"2024-03-05", false, 0},
        {"", false, 0},
    };
    for (const auto &c : cases) {
        // No case expects -1, so a success that leaves the value unset is noticed.
        double v = -1;
        EXPECT_EQ(TryStrToDateTime(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    // The order and separator of the short date format in force.
    TFormatSettingsSaver keep;
    // With month first, 03/05 has to be 5 March; read in the usual order it would be 3 May.
    FormatSettings().DateSeparator = QLatin1Char('/');
    FormatSettings().ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    double v = 0;
    ASSERT_TRUE(TryStrToDate(QStringLiteral("03/05/2024"), v));
    EXPECT_EQ(v, dt::encodeDate(2024, 3, 5));
    EXPECT_EQ(DateToStr(v), QStringLiteral("03/05/2024"));
}

