// Display texts: the float formats of column settings and summaries, and
// date formats.
#include "grid_format.h"
#include <gtest/gtest.h>

TEST(GridFormat, FloatFormatsAsTheSettingsWriteThem)
{
    const QString nb(QChar(0x00A0));
    const struct
    {
        const char *format;
        double value;
        QString expected;
    } cases[] = {
        {",0.######", 1234567.5, QStringLiteral("1") + nb + QStringLiteral("234") + nb + QStringLiteral("567,5")},
        {",0.######", 0.1 + 0.2, QStringLiteral("0,3")},
        {",0.00", 2.675, QStringLiteral("2,68")},
        {",0.00", -1234.5, QStringLiteral("-1") + nb + QStringLiteral("234,50")},
        {"0.00", -0.001, QStringLiteral("0,00")},
        {"Кол-во: 0", 7, QStringLiteral("Кол-во: 7")},
        {"#.##", 0.5, QStringLiteral(",5")},
        {"000", 7, QStringLiteral("007")},
        {"0.00;(0.00);ноль", -3.5, QStringLiteral("(3,50)")},
        {"0.00;(0.00);ноль", 0, QStringLiteral("ноль")},
        {"'Итого: '0", 12, QStringLiteral("Итого: 12")},
        {"0", 999.5, QStringLiteral("1000")},
        {"", 12.5, QStringLiteral("12,5")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.value), c.expected) << c.format << " " << c.value;
}

TEST(GridFormat, DatesAndDefaults)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(9, 7, 30));
    EXPECT_EQ(formatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), t), QStringLiteral("05.03.2024 09:07"));
    EXPECT_EQ(formatDateTime(QStringLiteral("d/m/yy h:mm"), t), QStringLiteral("5.3.24 9:07"));
    EXPECT_EQ(formatDateTime(QStringLiteral("d mmmm yyyy"), t), QStringLiteral("5 марта 2024"));

    EXPECT_EQ(formatValue(QDate(2024, 3, 5), FieldType::Date), QStringLiteral("05.03.2024"));
    EXPECT_EQ(formatValue(QDateTime(QDate(2024, 3, 5), QTime(0, 0)), FieldType::DateTime), QStringLiteral("05.03.2024"));
    EXPECT_EQ(formatValue(t, FieldType::DateTime), QStringLiteral("05.03.2024 09:07:30"));
    EXPECT_EQ(formatValue(qlonglong(9007199254740993LL), FieldType::LargeInt), QStringLiteral("9007199254740993"));
    EXPECT_EQ(formatValue(QVariant(QMetaType::fromType<double>()), FieldType::Float), QString());
    EXPECT_EQ(formatValue(3.0, FieldType::Currency, QStringLiteral(",0.00")), QStringLiteral("3,00"));
}
