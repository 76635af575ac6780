// The DBF writer: every value stored exactly or refused by name, field names
// kept apart, the code page named in the header. The files are read back
// byte by byte, not through the library that wrote them.
#include "dbf_bytes.h"
#include "dbf_writer.h"
#include "error_of.h"
#include <QDate>
#include <QDir>
#include <limits>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const TDbfField kN52{QStringLiteral("SUMMA"), 'N', 5, 2};
// Twenty characters are just enough for the smallest 64-bit integer, 19 digits and a minus.
const TDbfField kN20{QStringLiteral("BIG"), 'N', 20, 0};
const TDbfField kN204{QStringLiteral("N4"), 'N', 20, 4};
const TDbfField kC3{QStringLiteral("NAME"), 'C', 3, 0};
const TDbfField kD{QStringLiteral("DAT"), 'D', 8, 0};
const TDbfField kL{QStringLiteral("OK"), 'L', 1, 0};

// Writes a file of one field and one row for each case, over the same path, and compares the
// stored text with the expected one.
TEST(DbfWriter, ValuesAreStoredExactly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.dbf"));
    struct Case
    {
        TDbfField field;
        QVariant value;
        QString stored;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a writer that went through one
    // would store ...992. The 18-digit decimal is given as text for the same reason.
    const QList<Case> cases = {
        {kN20, QVariant(qint64(9007199254740993)), QStringLiteral("9007199254740993")},
        {kN20, QVariant(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808")},
        {kN204, QStringLiteral("12345678901234.5678"), QStringLiteral("12345678901234.5678")},
        {kN52, 12.5, QStringLiteral("12.50")},
        {kN52, -9.99, QStringLiteral("-9.99")},
        // A double's noise past its 15 digits is no digit of the value.
        {kN52, 0.1 + 0.2, QStringLiteral("0.30")},
        {kN52, QStringLiteral("1e1"), QStringLiteral("10.00")},
        {kN52, QVariant(), QString()},
        {kC3, QStringLiteral("Ива"), QStringLiteral("Ива")},
        {kD, QDate(2024, 3, 5), QStringLiteral("20240305")},
        {kD, QStringLiteral("05.03.2024"), QStringLiteral("20240305")},
        {kL, true, QStringLiteral("T")},
        {kL, 0, QStringLiteral("F")},
    };
    for (const Case &c : cases) {
        WriteDbfFile(file, {c.field}, {{c.value}});
        const testfx::DbfBytes d = testfx::readDbfBytes(file);
        // Both checks stop the test here, because first() must not be called on an empty list.
        ASSERT_TRUE(d.Read);
        ASSERT_EQ(d.Records.size(), 1);
        EXPECT_EQ(d.Records.first().first(), c.stored) << c.value.toString().toStdString();
    }
}

// Puts a good file at the path and keeps its bytes, then tries writes that must be refused with
// the exact message and leave those bytes as they were.
TEST(DbfWriter, AValueThatDoesNotFitIsRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.dbf"));
    // Without an earlier file the test could not tell an untouched target from one emptied by the
    // failed write.
    WriteDbfFile(file, {kC3}, {{QStringLiteral("old")}});
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    struct Case
    {
        TDbfField field;
        QVariant value;
        QString error;
    };
    // The shared end of the messages, with its full stop. The case about the code page takes the
    // stop off, as its sentence goes on after the file name.
    const QString in = QStringLiteral(" файла ") + file + QLatin1Char('.');
    // Two kinds of refusal: a value that is right for the type but does not fit, and one that
    // cannot be read as the type. 1.005 would have to become 1.01 in N(5,2), so it is refused,
    // whereas 0.1 + 0.2 in the test above loses nothing but noise.
    const QList<Case> cases = {
        {kN52, 12345.67, QStringLiteral("Значение «12345.67» не помещается в поле SUMMA (N(5,2))") + in},
        {kN52, 1.005, QStringLiteral("Значение «1.005» не помещается в поле SUMMA (N(5,2))") + in},
        {kN20, 1e25, QStringLiteral("Значение «1e+25» не помещается в поле BIG (N(20,0))") + in},
        {kN52, QStringLiteral("двенадцать"), QStringLiteral("Значение «двенадцать» не подходит для поля SUMMA (N(5,2))") + in},
        {kC3, QStringLiteral("Иванов"), QStringLiteral("Значение «Иванов» не помещается в поле NAME (C(3))") + in},
        {kC3, QStringLiteral("中"), QStringLiteral("Значение «中» для поля NAME") + in.chopped(1) +
                                     QStringLiteral(" содержит знаки, которых нет в кодировке Windows-1251.")},
        {kD, QStringLiteral("завтра"), QStringLiteral("Значение «завтра» не подходит для поля DAT (D)") + in},
        {kL, QStringLiteral("может"), QStringLiteral("Значение «может» не подходит для поля OK (L)") + in},
    };
    for (const Case &c : cases) {
        // The second row is the one that does not fit: the first is not written either.
        EXPECT_EQ(errorOf([&] { WriteDbfFile(file, {c.field}, {{QVariant()}, {c.value}}); }), c.error);
        // Opened afresh after each attempt, so the bytes compared are those on disk now.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << c.error.toStdString();
    }
    // Hidden files are listed too, so a temporary file left beside the target under a dotted name
    // would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("t.dbf")}) << "no part left";
}

// Lets DbfFieldsFor choose names, types and widths from the columns and the rows, writes with
// them, and checks the header and the records.
TEST(DbfWriter, NewFieldsAreSizedForTheirValuesAndNamedApartInTheWindowsCodePage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.dbf"));
    // Names are cut to 10 characters and put in upper case. The first two would both be
    // AMOUNT_TOT; the second cannot become AMOUNT_T_2 either, since the third column bears that
    // name itself, so it becomes AMOUNT_T_3.
    const QList<TDbfColumn> columns = {
        {QStringLiteral("amount_total_rub"), TDbfColumn::Integer, 0},
        {QStringLiteral("AMOUNT_TOTAL_USD"), TDbfColumn::Integer, 0},
        {QStringLiteral("AMOUNT_T_2"), TDbfColumn::Float, 0},
        {QStringLiteral("Фамилия"), TDbfColumn::Text, 0},
        {QStringLiteral("SUMMA"), TDbfColumn::Decimal, 2},
        {QStringLiteral("MADE"), TDbfColumn::DateTime, 0},
    };
    // These values settle the sizes: 0.25 needs two decimals, so the float column gets two and
    // -1234.5 is stored as -1234.50; the longest surname has 6 letters, hence C(6).
    const QList<QVariantList> rows = {
        {1, 2, 0.25, QStringLiteral("Иванов"), QStringLiteral("12.50"), QDateTime(QDate(2024, 3, 5), QTime(10, 30))},
        {3, 4, -1234.5, QStringLiteral("Ли"), QVariant(), QVariant()},
    };
    // The rows used for sizing must be the rows written, or a longer value could be refused.
    WriteDbfFile(file, DbfFieldsFor(columns, rows), rows);
    const testfx::DbfBytes d = testfx::readDbfBytes(file);
    ASSERT_TRUE(d.Read);
    EXPECT_EQ(d.Version, 3);
    EXPECT_EQ(d.LanguageDriver, 0xC9) << "Windows Cyrillic, as the texts are";
    // A date with time is kept as text, and 05.03.2024 10:30:00 takes 19 characters.
    EXPECT_EQ(d.layout(), (QStringList{QStringLiteral("AMOUNT_TOT N(20,0)"), QStringLiteral("AMOUNT_T_3 N(20,0)"),
                                       QStringLiteral("AMOUNT_T_2 N(20,2)"), QStringLiteral("ФАМИЛИЯ C(6)"),
                                       QStringLiteral("SUMMA N(20,2)"), QStringLiteral("MADE C(19)")}));
    // Nulls of the second row come back as empty texts, in the number field as well as in the text
    // field.
    EXPECT_EQ(d.Records, (QList<QStringList>{
                             {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0.25"), QStringLiteral("Иванов"),
                              QStringLiteral("12.50"), QStringLiteral("05.03.2024 10:30:00")},
                             {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("-1234.50"), QStringLiteral("Ли"),
                              QString(), QString()}}));
}

} // namespace
