// Display texts of grid cells, and their agreement with the script engine:
// both follow the program's conventions.
#include "fs_script.h"
#include "grid_format.h"
#include <gtest/gtest.h>

// Each expectation calls formatValue directly, so a failure points at the display code and not at
// a model or view.
TEST(GridFormat, CellTextsByFieldType)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(9, 7, 30));
    EXPECT_EQ(formatValue(QDate(2024, 3, 5), FieldType::Date), QStringLiteral("05.03.2024"));
    // A time of exactly 00:00:00 is dropped from a DateTime text, so this reads like a plain date,
    // while 09:07:30 below is written in full.
    EXPECT_EQ(formatValue(QDateTime(QDate(2024, 3, 5), QTime(0, 0)), FieldType::DateTime), QStringLiteral("05.03.2024"));
    EXPECT_EQ(formatValue(t, FieldType::DateTime), QStringLiteral("05.03.2024 09:07:30"));
    EXPECT_EQ(formatValue(QTime(9, 7, 30), FieldType::Time), QStringLiteral("09:07:30"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. A detour through floating point
    // would end in 992.
    EXPECT_EQ(formatValue(qlonglong(9007199254740993LL), FieldType::LargeInt), QStringLiteral("9007199254740993"));
    // A QVariant that has the type double but no value must give an empty text, not a zero.
    EXPECT_EQ(formatValue(QVariant(QMetaType::fromType<double>()), FieldType::Float), QString());
    EXPECT_EQ(formatValue(3.0, FieldType::Currency, QStringLiteral(",0.00")), QStringLiteral("3,00"));
    // The leading comma of the pattern asks for thousands groups, and the # places print no
    // padding zeros, so .5 ends as ",5" and not ",500000".
    EXPECT_EQ(formatValue(1234567.5, FieldType::Float, QStringLiteral(",0.######")), QStringLiteral("1 234 567,5"));
    EXPECT_EQ(formatValue(12.5, FieldType::Float), QStringLiteral("12,5"));
}

TEST(GridFormat, ScriptWritesWhatTheGridShows)
{
    // The cases sit where two formatters easily part: 1.005 has no exact binary form and lies at a
    // rounding edge, and 0.0 must choose the third section, "-", of its pattern.
    const struct
    {
        const char *format;
        QVariant value;
        FieldType type;
    } cases[] = {
        {"0.00", 1.005, FieldType::Float},
        {",0.00", -1234567.891, FieldType::Currency},
        {"0.##;(0.##);-", 0.0, FieldType::Float},
        {"d mmmm yyyy", QDateTime(QDate(2024, 3, 5), QTime(0, 0)), FieldType::DateTime},
        {"mmmm yyyy", QDateTime(QDate(2024, 8, 31), QTime(0, 0)), FieldType::DateTime},
        {"dd.mm.yyyy hh:nn", QDateTime(QDate(2024, 2, 29), QTime(23, 59)), FieldType::DateTime},
    };
    for (const auto &c : cases) {
        const bool isDate = c.type == FieldType::DateTime;
        TfsScript s;
        // The value and the pattern go in as script variables, so the conversion happens inside
        // the engine. The declared type has to suit the function called below.
        s.addVariable(QStringLiteral("V"), isDate ? QStringLiteral("TDateTime") : QStringLiteral("Double"), c.value);
        s.addVariable(QStringLiteral("F"), QStringLiteral("String"), QString::fromUtf8(c.format));
        s.setText(isDate ? QStringLiteral("Result := FormatDateTime(F, V);") : QStringLiteral("Result := FormatFloat(F, V);"));
        s.execute();
        EXPECT_EQ(s.variableText(QStringLiteral("Result")), formatValue(c.value, c.type, QString::fromUtf8(c.format)))
            << c.format;
    }
    // The Russian month names on both sides.
    EXPECT_EQ(formatValue(QDate(2024, 3, 5), FieldType::Date, QStringLiteral("d mmmm")), QStringLiteral("5 марта"));
    // Without a day the month name stands in the nominative, "Март"; after a day it takes the
    // genitive, "марта".
    EXPECT_EQ(formatValue(QDate(2024, 3, 5), FieldType::Date, QStringLiteral("mmmm")), QStringLiteral("Март"));
}
