// The in-memory table: conversion of values into typed fields, and the item
// model over it.
#include "mem_table_model.h"
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
struct CoerceCase
{
    const char *what;
    FieldType type;
    int size;
    QVariant in;
    bool ok;
    QVariant expected;
};
} // namespace

TEST(MemTable, ValuesAreConvertedToTheFieldType)
{
    const CoerceCase cases[] = {
        {"text cut to its size", FieldType::String, 5, QStringLiteral("Абвгдеж"), true, QStringLiteral("Абвгд")},
        {"number as text", FieldType::Integer, 0, QStringLiteral(" 42 "), true, 42},
        {"fraction is no integer", FieldType::Integer, 0, QStringLiteral("4,5"), false, {}},
        {"out of 32 bits", FieldType::Integer, 0, qlonglong(1) << 40, false, {}},
        {"identifier keeps 64 bits", FieldType::LargeInt, 0, QStringLiteral("9007199254740993"), true,
         qlonglong(9007199254740993LL)},
        {"decimal comma", FieldType::Currency, 0, QStringLiteral("1 234,50"), true, 1234.5},
        {"no number", FieldType::Float, 0, QStringLiteral("abc"), false, {}},
        {"empty text is null for numbers", FieldType::Float, 0, QString(QLatin1String("")), true,
         QVariant(QMetaType::fromType<double>())},
        {"date as program text", FieldType::Date, 0, QStringLiteral("5.3.2024"), true, QDate(2024, 3, 5)},
        {"impossible date", FieldType::Date, 0, QStringLiteral("31.02.2024"), false, {}},
        {"time without seconds", FieldType::Time, 0, QStringLiteral("9:05"), true, QTime(9, 5)},
        {"date-time from a date", FieldType::DateTime, 0, QDate(2024, 3, 5), true, QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"boolean from \"1\"", FieldType::Boolean, 0, QStringLiteral("1"), true, true},
        {"boolean from nonsense", FieldType::Boolean, 0, QStringLiteral("да"), false, {}},
    };
    for (const CoerceCase &c : cases) {
        QVariant out = QStringLiteral("untouched");
        const bool ok = coerceToField(DataField{QStringLiteral("F"), c.type, c.size, false}, c.in, out);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << c.what;
            EXPECT_EQ(out.metaType(), metaTypeOf(c.type)) << c.what;
        } else {
            EXPECT_EQ(out, QVariant(QStringLiteral("untouched"))) << c.what;
        }
    }
}

TEST(MemTableModel, EditsRespectFieldsAndKeepViewsConsistent)
{
    MemTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setFields({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                     {QStringLiteral("NAME"), FieldType::String, 10, false},
                     {QStringLiteral("SUMMA"), FieldType::Currency, 0, false}});
    ASSERT_TRUE(model.appendRow({1, QStringLiteral("Первый"), 10.5}));
    ASSERT_TRUE(model.appendRow({2, QStringLiteral("Второй"), 20}));
    // A row with a value that does not fit is refused whole.
    EXPECT_FALSE(model.appendRow({3, QStringLiteral("Третий"), QStringLiteral("много")}));
    EXPECT_EQ(model.rowCount(), 2);

    // The header tells views what the columns are.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, DataRole::FieldName).toString(), QStringLiteral("ID"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, DataRole::FieldType).toInt(), int(FieldType::Currency));
    EXPECT_EQ(model.fieldIndex(QStringLiteral("summa")), 2);

    // Read-only fields refuse editors; others convert and announce the change.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), 99));
    EXPECT_EQ(model.data(model.index(0, 0)).toLongLong(), 1);
    EXPECT_TRUE(model.setData(model.index(1, 2), QStringLiteral("7,25")));
    EXPECT_DOUBLE_EQ(model.data(model.index(1, 2)).toDouble(), 7.25);
    EXPECT_FALSE(model.setData(model.index(1, 2), QStringLiteral("x")));
    EXPECT_EQ(changed.count(), 1);

    ASSERT_TRUE(model.insertRows(1, 2));
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(model.data(model.index(1, 1)).isNull());
    ASSERT_TRUE(model.removeRows(0, 3));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Второй"));
    EXPECT_FALSE(model.removeRows(0, 2));
    model.clearRows();
    EXPECT_EQ(model.rowCount(), 0);
}
