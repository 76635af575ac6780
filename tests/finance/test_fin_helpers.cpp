// The value conventions the finance rules are written in, pinned once: day
// numbers of dates, rounding half away from zero, and the short texts of
// dates and numbers that codes, definition lines and display texts use.
#include "conventions.h"
#include "fw_functions.h"
#include "fw_types.h"
#include <gtest/gtest.h>

namespace {

// Pins the value conventions through tables of inputs and expected results, one table each for
// rounding, for writing numbers and dates as text and for reading them back. A date is a count of
// whole days with the time as its fraction, so plain arithmetic and std::trunc work on it. Each
// row carries its own expectation, and the checks print the input or compare the texts, so a
// failing row can be told from its neighbours.
TEST(FinanceValueConventions, DaysRoundingAndTexts)
{
    const TDateTime may15 = dt::encodeDate(2024, 5, 15);
    // Day numbers: a difference of dates counts days; the time is the fraction.
    EXPECT_DOUBLE_EQ(dt::encodeDate(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(dt::encodeDate(2024, 3, 1) - dt::encodeDate(2024, 2, 1), 29) << "a leap February";
    EXPECT_DOUBLE_EQ(dt::encodeDate(2025, 1, 1) - dt::encodeDate(2024, 12, 31), 1);
    // 23:59:59 adds 86399/86400 of a day, just short of one, so truncation must still land on the
    // same date.
    EXPECT_DOUBLE_EQ(std::trunc(may15 + dt::encodeTime(23, 59, 59)), may15) << "the whole day of a moment";

    struct Round
    {
        int digits;
        double value, expected;
    };
    // 1.005 has no exact binary form and is held slightly below the half, so plain scaling could
    // give 1.00; the expected 1.01 needs a tolerance. 2.4999995 to 0 digits shows its reach:
    // 0.0000005 under the half still rounds up to 3.
    for (const Round &r : {Round{2, 1.005, 1.01}, Round{2, -1.005, -1.01}, Round{2, 2.675, 2.68}, Round{0, 2.5, 3},
                           Round{0, -2.5, -3}, Round{2, 0.125, 0.13}, Round{2, 100.004, 100.0}, Round{2, 12.345, 12.35},
                           Round{6, 1.0000005, 1.000001}, Round{0, 2.4999995, 3}})
        EXPECT_DOUBLE_EQ(fwRoundTo(r.digits, r.value), r.expected) << r.digits << " " << r.value;

    struct Text
    {
        QString actual, expected;
    };
    // A zero date means no date and gives an empty text. DateTimeToStr leaves out the time at
    // midnight, while DateToStr drops it at every hour.
    for (const Text &t : {Text{FloatToStr(3), QStringLiteral("3")}, Text{FloatToStr(12.5), QStringLiteral("12,5")},
                          Text{FloatToStr(-0.1), QStringLiteral("-0,1")}, Text{FloatToStr(1200), QStringLiteral("1200")},
                          Text{FloatToStr(0), QStringLiteral("0")}, Text{DateToStr(0), QString()},
                          Text{DateToStr(may15), QStringLiteral("15.05.2024")},
                          Text{DateToStr(may15 + dt::encodeTime(10, 30, 0)), QStringLiteral("15.05.2024")},
                          Text{DateTimeToStr(may15), QStringLiteral("15.05.2024")},
                          Text{DateTimeToStr(may15 + dt::encodeTime(10, 30, 0)), QStringLiteral("15.05.2024 10:30:00")}})
        EXPECT_EQ(t.actual, t.expected);

    struct Read
    {
        const char *text;
        bool ok;
        double value;
    };
    // Comma and point are both read as the decimal sign and outer spaces are ignored; an empty
    // text is refused, not read as 0.
    for (const Read &r : {Read{"1,5", true, 1.5}, Read{"1.5", true, 1.5}, Read{" -2 ", true, -2}, Read{"abc", false, 0},
                          Read{"", false, 0}}) {
        double v = 0;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(r.text), v), r.ok) << r.text;
        if (r.ok) {
            EXPECT_DOUBLE_EQ(v, r.value) << r.text;
        }
    }
    // The two-digit year 24 reads as 2024, and 31 February is refused instead of rolling over into
    // March.
    for (const Read &r : {Read{"01.02.2024", true, dt::encodeDate(2024, 2, 1)},
                          Read{"1.2.24", true, dt::encodeDate(2024, 2, 1)}, Read{"31.02.2024", false, 0},
                          Read{"abc", false, 0}}) {
        TDateTime v = 0;
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(r.text), v), r.ok) << r.text;
        if (r.ok) {
            EXPECT_DOUBLE_EQ(v, r.value) << r.text;
        }
    }
}

} // namespace
