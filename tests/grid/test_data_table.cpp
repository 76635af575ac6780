// The in-memory tables: conversion of values into typed fields, the compact
// column store, and the item model over the table.
#include "codepage.h"
#include "compact_table.h"
#include "mem_table_model.h"
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <iterator>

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

// The compact store gives back for every cell what the plain table would
// hold: the value converted to its field's type, nulls and empty texts kept
// apart, texts in every script, a row that does not fit refused whole.
TEST(CompactTable, CellsReadBackAsThePlainTableHoldsThem)
{
    const QList<DataField> fields{{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                                  {QStringLiteral("KOD"), FieldType::Integer, 0, false},
                                  {QStringLiteral("NAME"), FieldType::String, 6, false},
                                  {QStringLiteral("NOTE"), FieldType::Memo, 0, false},
                                  {QStringLiteral("SUMMA"), FieldType::Currency, 0, false},
                                  {QStringLiteral("OK"), FieldType::Boolean, 0, false},
                                  {QStringLiteral("DAT"), FieldType::Date, 0, false},
                                  {QStringLiteral("T"), FieldType::Time, 0, false},
                                  {QStringLiteral("MOMENT"), FieldType::DateTime, 0, false},
                                  {QStringLiteral("PIC"), FieldType::Blob, 0, false},
                                  {QStringLiteral("ANY"), FieldType::Unknown, 0, false}};
    const QList<QVariantList> rows{
        {qlonglong(9007199254740993LL), 7, QStringLiteral("Room 1"), QStringLiteral("примечание"), 1234.5, true,
         QDate(2024, 3, 5), QTime(9, 5, 7, 123), QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8, 9)),
         QByteArray("\x00\xff", 2), QStringLiteral("x")},
        // Nulls of every kind, and texts that are empty but not null.
        {1, QVariant(), QString(QLatin1String("")), QString(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant()},
        // Values that need converting: texts for numbers and dates, a long text cut, a UTC moment.
        {QStringLiteral("42"), QStringLiteral(" 12 "), QStringLiteral("Помещение"), QStringLiteral("Ωμέγα 😀 ÿ"),
         QStringLiteral("1 234,50"), QStringLiteral("0"), QStringLiteral("5.3.2024"), QStringLiteral("9:05"),
         QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC), QByteArray(), 3.5},
        // Empty texts in fields that are not text are nulls there; Latin-1 beyond ASCII stays one byte.
        {2, QString(QLatin1String("")), QStringLiteral("Gr\u00fc\u00dfe"), QStringLiteral("caf\u00e9"), 0.0, false,
         QString(QLatin1String("")), QTime(0, 0), QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QByteArray("a"),
         QVariant()},
        // Scripts beyond Latin-1 after an ASCII start, and after Latin-1 that is not ASCII.
        {5, 3, QStringLiteral("No 5 \u2116"), QStringLiteral("caf\u00e9 \u00ab\u041f\u043e\u043c\u0435\u0449\u0435\u043d\u0438\u0435\u00bb"),
         QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
    CompactTable table;
    table.setFields(fields);
    for (const QVariantList &row : rows)
        ASSERT_TRUE(table.appendRow(row.constData(), int(row.size())));
    ASSERT_EQ(table.rowCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int f = 0; f < fields.size(); ++f) {
            QVariant expected;
            ASSERT_TRUE(coerceToField(fields.at(f), rows.at(r).at(f), expected));
            const QVariant got = table.value(r, f);
            const QString where = QStringLiteral("row %1, field %2").arg(r).arg(fields.at(f).name);
            EXPECT_EQ(got, expected) << where.toStdString();
            EXPECT_EQ(got.metaType(), expected.metaType()) << where.toStdString();
            EXPECT_EQ(got.isNull(), expected.isNull()) << where.toStdString();
        }
    EXPECT_EQ(table.fieldIndex(QStringLiteral("summa")), 4);

    // A value that does not fit refuses the whole row, with the rows before it intact.
    const QVariantList bad{3, 1, QStringLiteral("abc"), QStringLiteral("long note"), QStringLiteral("много")};
    EXPECT_FALSE(table.appendRow(bad.constData(), int(bad.size())));
    const QVariantList next{4, 2, QStringLiteral("def")};
    ASSERT_TRUE(table.appendRow(next.constData(), int(next.size())));
    EXPECT_EQ(table.rowCount(), rows.size() + 1);
    EXPECT_EQ(table.value(rows.size(), 2), QVariant(QStringLiteral("def")));
    EXPECT_TRUE(table.value(rows.size(), 3).isNull());
    EXPECT_EQ(table.value(3, 3), QVariant(QStringLiteral("caf\u00e9")));
}

// Every text comes back as it went in, whichever way its column keeps it: the
// whole of windows-1251, Latin-1 beyond it, and texts that mix the two or hold
// what neither has, side by side in one column.
TEST(CompactTable, TextsOfEveryCodePageComeBackAsTheyWentIn)
{
    QByteArray high;
    for (int b = 0x80; b <= 0xff; ++b)
        if (b != 0x98) // stands for nothing in windows-1251
            high += char(b);
    const QString win1251 = fromWin1251(high);
    ASSERT_EQ(win1251.size(), high.size());
    const QString texts[] = {win1251,
                             QStringLiteral("\u041f\u043e\u043c\u0435\u0449\u0435\u043d\u0438\u0435 12, \u2116 5"),
                             QStringLiteral("Gr\u00fc\u00dfe"),
                             QStringLiteral("\u041f caf\u00e9"),               // Cyrillic and a Latin-1 letter it lacks
                             QStringLiteral("\u0416\u20ac \u4e2d\U0001F600"), // and beyond both
                             QStringLiteral("\u0416") + QChar(0),
                             QString(QLatin1String(""))};
    CompactTable table;
    table.setFields({{QStringLiteral("NAME"), FieldType::String, 0, false}});
    for (const QString &text : texts) {
        const QVariant v(text);
        ASSERT_TRUE(table.appendRow(&v, 1));
    }
    for (int r = 0; r < int(std::size(texts)); ++r) {
        const QVariant got = table.value(r, 0);
        EXPECT_EQ(got.toString(), texts[r]) << r;
        EXPECT_FALSE(got.isNull()) << r;
    }
}

// A text comes back as a trip through UTF-8 gives it: a surrogate without its
// pair is a '?', as QString::toUtf8 writes it; every other unit as it was.
TEST(CompactTable, UnpairedSurrogatesComeBackAsTheirUtf8Reading)
{
    CompactTable table;
    table.setFields({{QStringLiteral("NOTE"), FieldType::Memo, 0, false}});
    const QString texts[] = {QStringLiteral("a") + QChar(0xd83d), QString(QChar(0xde00)) + QStringLiteral("b"),
                             QStringLiteral("\u041f") + QChar(0xd83d) + QStringLiteral("x\U0001F600"),
                             QStringLiteral("\u00e9") + QChar(0xdc00) + QChar(0xd800),
                             QStringLiteral("\uff21\u20ac \U0001F600\ue000"), QStringLiteral("\ufffd\uffff")};
    for (const QString &text : texts) {
        const QVariant v(text);
        ASSERT_TRUE(table.appendRow(&v, 1));
    }
    for (int r = 0; r < int(std::size(texts)); ++r)
        EXPECT_EQ(table.value(r, 0).toString(), QString::fromUtf8(texts[r].toUtf8())) << r;
}

// A table filled again keeps its buffers, never their old contents: fewer
// rows, then more, with texts of other lengths and scripts, a column whose
// type changes, and a row refused in the middle of a reserved batch.
TEST(CompactTable, RowsFilledAgainShowNothingOfTheRowsBefore)
{
    const QList<DataField> fields{{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                                  {QStringLiteral("NAME"), FieldType::String, 8, false},
                                  {QStringLiteral("SUMMA"), FieldType::Currency, 0, false}};
    const auto fill = [](CompactTable &table, int rows, const QString &prefix) {
        table.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            const QVariant row[] = {qlonglong(r), QVariant(prefix + QString::number(r)), r % 3 ? QVariant(r * 1.5) : QVariant()};
            ASSERT_TRUE(table.appendRow(row, 3));
        }
    };
    const auto check = [](const CompactTable &table, int rows, const QString &prefix) {
        ASSERT_EQ(table.rowCount(), rows);
        for (int r = 0; r < rows; ++r) {
            EXPECT_EQ(table.value(r, 0), QVariant(qlonglong(r))) << r;
            EXPECT_EQ(table.value(r, 1), QVariant((prefix + QString::number(r)).left(8))) << r;
            EXPECT_EQ(table.value(r, 2).isNull(), r % 3 == 0) << r;
        }
    };
    CompactTable table;
    table.setFields(fields);
    fill(table, 1000, QStringLiteral("Long text "));
    check(table, 1000, QStringLiteral("Long text "));
    struct Case
    {
        const char *what;
        int rows;
        QString prefix;
    };
    for (const Case &c : {Case{"fewer and shorter", 10, QStringLiteral("Ш")}, Case{"more and longer", 3000, QStringLiteral("Řádek číslo ")},
                          Case{"empty", 0, QString()}, Case{"one", 1, QStringLiteral("x")}}) {
        SCOPED_TRACE(c.what);
        table.setFields(fields);
        fill(table, c.rows, c.prefix);
        check(table, c.rows, c.prefix);
    }
    // A row that does not fit, refused while the batch has room for more, leaves no trace.
    table.clear();
    table.reserve(100);
    const QVariant first[] = {qlonglong(1), QStringLiteral("один"), 1.0};
    const QVariant refused[] = {qlonglong(2), QStringLiteral("два"), QStringLiteral("не число")};
    const QVariant next[] = {qlonglong(3), QStringLiteral("три"), 3.0};
    ASSERT_TRUE(table.appendRow(first, 3));
    EXPECT_FALSE(table.appendRow(refused, 3));
    ASSERT_TRUE(table.appendRow(next, 3));
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.value(1, 1), QVariant(QStringLiteral("три")));
    EXPECT_EQ(table.value(1, 2), QVariant(3.0));
    // A column that changes its type starts anew.
    table.setFields({fields.at(0), {QStringLiteral("NAME"), FieldType::Integer, 0, false}});
    const QVariant typed[] = {qlonglong(5), 7};
    ASSERT_TRUE(table.appendRow(typed, 2));
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.value(0, 1), QVariant(7));
}
