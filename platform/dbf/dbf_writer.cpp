/*
 * Turns query columns and rows into a DBF file. The layout comes from DbfColumnsOf and then
 * DbfFieldsFor for a new table, or from ReadDbfFields for one shaped like an existing file;
 * WriteDbfFile takes it with the rows. Column, field and value belong together by position alone,
 * so the order must stay the same through all steps. Numbers pass through a decimal digit form,
 * and a number or text too long for its field raises an error instead of being cut.
 */
#include "dbf_writer.h"
#include "codepage.h"
#include "veltra_error.h"
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringEncoder>
#include <QUuid>
#include <shapefil.h>
#include <algorithm>
#include <cmath>
#include <QSqlField>
#include <QSqlRecord>

namespace {

constexpr int kNumberWidth = 20; // the widest number field the dBase family reads
// The cap DbfFieldsFor puts on text fields; a longer text is then refused when it is written.
constexpr int kTextWidth = 254;

// A number as sign, whole digits and fraction digits (no trailing zeros).
struct TDecimal
{
    // After a successful parseDecimal, Whole has at least one digit and no needless leading zeros,
    // and zero is never negative: "-0.00" becomes "0" with an empty Fraction.
    bool Negative = false;
    QString Whole, Fraction;
    int Length() const { return int(Negative) + int(Whole.size()) + (Fraction.isEmpty() ? 0 : 1 + int(Fraction.size())); }
};

bool allDigits(const QString &Text)
{
    // ASCII digits only. An empty text passes, so parseDecimal tests for emptiness itself.
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// "-12.50", "1e+25", "3": the exact decimal, exponent worked out.
bool parseDecimal(QString Text, TDecimal &D)
{
    Text = Text.trimmed();
    D = TDecimal();
    if (Text.startsWith(QLatin1Char('-')) || Text.startsWith(QLatin1Char('+'))) {
        D.Negative = Text.at(0) == QLatin1Char('-');
        Text.remove(0, 1);
    }
    int exponent = 0;
    const int e = int(Text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive));
    if (e >= 0) {
        bool ok = false;
        exponent = Text.mid(e + 1).toInt(&ok);
        // The exponent becomes a run of zeros below, so it is bounded; finite doubles stay within
        // it, their exponents reaching about 308 and -324.
        if (!ok || qAbs(exponent) > 400)
            return false;
        Text.truncate(e);
    }
    const int point = int(Text.indexOf(QLatin1Char('.')));
    QString whole = point < 0 ? Text : Text.left(point), fraction = point < 0 ? QString() : Text.mid(point + 1);
    // ".5" and "5." are accepted; a lone point, a decimal comma, a second sign or blanks between
    // digits are not.
    if ((whole.isEmpty() && fraction.isEmpty()) || !allDigits(whole) || !allDigits(fraction))
        return false;
    // Move the point by the exponent.
    QString digits = whole + fraction;
    // For "-12.5e-3" the digits are "125" and the point lands at 2 - 3 = -1. One zero goes in
    // front, giving "0125" with the point at 0, so the result is -0.0125. For "1e+25" the point
    // lands at 26 and 25 zeros are appended.
    int pointAt = int(whole.size()) + exponent;
    if (pointAt < 0) {
        digits = QString(-pointAt, QLatin1Char('0')) + digits;
        pointAt = 0;
    }
    if (pointAt > digits.size())
        digits += QString(pointAt - digits.size(), QLatin1Char('0'));
    whole = digits.left(pointAt);
    fraction = digits.mid(pointAt);
    while (whole.size() > 1 && whole.at(0) == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    D.Whole = whole;
    D.Fraction = fraction;
    if (D.Whole == QLatin1String("0") && D.Fraction.isEmpty())
        D.Negative = false;
    return true;
}

// The exact decimal of a value; false for a value that is no number.
bool decimalOf(const QVariant &Value, TDecimal &D)
{
    switch (Value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // A double holds 15 significant digits for sure; the rest is noise.
        const double v = Value.toDouble();
        // With 15 digits the sum 0.1 + 0.2 gives "0.3", so it needs one decimal and not seventeen.
        // Infinity and NaN count as no number.
        return std::isfinite(v) && parseDecimal(QString::number(v, 'g', 15), D);
    }
    case QMetaType::Bool:
        return false;
    default:
        // Integers and NUMERIC values read as text keep all their digits this way, with no detour
        // through a double.
        return parseDecimal(Value.toString(), D);
    }
}

QString typeText(const TDbfField &F)
{
    switch (F.Type) {
    case 'N':
    case 'F': return QStringLiteral("%1(%2,%3)").arg(QLatin1Char(F.Type)).arg(F.Width).arg(F.Decimals);
    case 'C': return QStringLiteral("C(%1)").arg(F.Width);
    default: return QString(QLatin1Char(F.Type));
    }
}

QString shown(const QVariant &Value)
{
    QString text = Value.typeId() == QMetaType::Double ? QString::number(Value.toDouble(), 'g', 15) : Value.toString();
    // Keeps a long text from flooding the error message it is quoted in.
    if (text.size() > 60)
        text = text.left(60) + QChar(0x2026);
    return text;
}

QString textOf(const QVariant &Value)
{
    // DbfFieldsFor measures text columns with this function and TValueWriter writes with it, so a
    // change of format changes both together. The date-time form is 19 characters long, the fixed
    // width of DateTime fields.
    switch (Value.typeId()) {
    case QMetaType::QDateTime: return Value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QDate: return Value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(Value.toDouble(), 'g', 15);
    default: return Value.toString();
    }
}

// The text in the system's code page; false when a character has no place in it.
bool win1251(const QString &Text, QByteArray &Bytes)
{
    // A new encoder for each call, so an error from an earlier text cannot carry over. Bytes is
    // filled even when the answer is false; DbfFieldsFor relies on that for its widths.
    QStringEncoder encode("windows-1251");
    Bytes = encode(Text);
    return !encode.hasError();
}

// Makes the stored form of one value at a time and raises for a value the field cannot take. The
// file name is kept only for the messages.
class TValueWriter
{
public:
    explicit TValueWriter(const QString &FileName) : m_file(FileName) {}

    // The bytes of Value in field F, right as the field stores them.
    QByteArray bytes(const TDbfField &F, const QVariant &Value) const
    {
        // An empty array is written as a field of blanks, which TDbfTable::Value reads back as
        // null. An empty string ends the same way.
        if (!Value.isValid() || Value.isNull())
            return QByteArray();
        switch (F.Type) {
        case 'N':
        case 'F': {
            TDecimal d;
            if (!decimalOf(Value, d))
                unfit(F, Value, false);
            // Trailing zeros are already gone, so "12.50" fits a field with one decimal, while
            // 12.345 in N(20,2) is refused and not rounded.
            if (d.Fraction.size() > F.Decimals)
                unfit(F, Value, true);
            QString text = (d.Negative ? QStringLiteral("-") : QString()) + d.Whole;
            // In N(8,2) the value -12.5 becomes "-12.50" and is then padded on the left to eight
            // characters.
            if (F.Decimals > 0)
                text += QLatin1Char('.') + d.Fraction.leftJustified(F.Decimals, QLatin1Char('0'));
            if (text.size() > F.Width)
                unfit(F, Value, true);
            return text.rightJustified(F.Width, QLatin1Char(' ')).toLatin1();
        }
        case 'D': {
            QDate date;
            // A date-time loses its time of day here. Texts are tried in three formats and the
            // first that gives a valid date wins.
            if (Value.typeId() == QMetaType::QDate || Value.typeId() == QMetaType::QDateTime)
                date = Value.toDate();
            else
                for (const char *format : {"dd.MM.yyyy", "yyyy-MM-dd", "yyyyMMdd"})
                    if (!date.isValid())
                        date = QDate::fromString(Value.toString().trimmed(), QLatin1String(format));
            // The stored form is exactly eight digits, which holds only for years of four digits.
            if (!date.isValid() || date.year() < 1 || date.year() > 9999)
                unfit(F, Value, false);
            return date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        }
        case 'L': {
            if (Value.typeId() == QMetaType::Bool)
                return Value.toBool() ? "T" : "F";
            // Integers arrive here as "1" or "0"; words such as "true" are refused.
            const QString t = Value.toString().trimmed().toUpper();
            if (t == QLatin1String("1") || t == QLatin1String("T") || t == QLatin1String("Y"))
                return "T";
            if (t == QLatin1String("0") || t == QLatin1String("F") || t == QLatin1String("N"))
                return "F";
            // unfit does not return, so control cannot run on into the text case.
            unfit(F, Value, false);
        }
        case 'C': {
            QByteArray b;
            if (!win1251(textOf(Value), b))
                raiseError(QStringLiteral("Значение «%1» для поля %2 файла %3 содержит знаки, которых нет в кодировке "
                                          "Windows-1251.")
                               .arg(shown(Value), F.Name, m_file));
            // Measured in encoded bytes, which is what the field width counts.
            if (b.size() > F.Width)
                unfit(F, Value, true);
            return b;
        }
        default:
            // Reached for a type such as memo in a layout read from an existing file, though a
            // null value has already returned above.
            raiseError(QStringLiteral("Поле %1 типа %2 файла %3 не поддерживается.").arg(F.Name, QString(QLatin1Char(F.Type)), m_file));
        }
    }

private:
    [[noreturn]] void unfit(const TDbfField &F, const QVariant &Value, bool TooWide) const
    {
        raiseError((TooWide ? QStringLiteral("Значение «%1» не помещается в поле %2 (%3) файла %4.")
                            : QStringLiteral("Значение «%1» не подходит для поля %2 (%3) файла %4."))
                       .arg(shown(Value), F.Name, typeText(F), m_file));
    }
    QString m_file;
};

} // namespace

QStringList DbfFieldNames(const QStringList &ColumnNames)
{
    // Two passes: the first gives out the cut names and leaves a gap for each repeat, the second
    // fills the gaps. As all plain names are taken before any number is added, a numbered name
    // cannot collide with a later column.
    QStringList names;
    QSet<QString> used;
    for (const QString &c : ColumnNames) {
        const QString cut = upperWin1251(c.trimmed()).left(10);
        names << (used.contains(cut) ? QString() : cut);
        used.insert(cut);
    }
    // A name that cutting made equal to an earlier one ends in a number of its own.
    for (int i = 0; i < names.size(); ++i) {
        if (!names.at(i).isEmpty())
            continue;
        const QString full = upperWin1251(ColumnNames.at(i).trimmed());
        for (int n = 2;; ++n) {
            const QString suffix = QLatin1Char('_') + QString::number(n);
            // The stem shrinks as the number grows, so the name stays within ten characters.
            // CUSTOMER_NAME and CUSTOMER_NOTE both cut to CUSTOMER_N; the second becomes
            // CUSTOMER_2. An empty column name gets just "_2" if that is free.
            const QString candidate = full.left(10 - suffix.size()) + suffix;
            if (!used.contains(candidate)) {
                names[i] = candidate;
                used.insert(candidate);
                break;
            }
        }
    }
    return names;
}

QList<TDbfColumn> DbfColumnsOf(const QSqlRecord &Record)
{
    QList<TDbfColumn> columns;
    for (int i = 0; i < Record.count(); ++i) {
        const QSqlField f = Record.field(i);
        TDbfColumn c;
        c.Name = f.name();
        switch (f.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
            c.Kind = TDbfColumn::Integer;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            c.Kind = TDbfColumn::Float;
            break;
        case QMetaType::QDate:
            c.Kind = TDbfColumn::Date;
            break;
        case QMetaType::QDateTime:
            c.Kind = TDbfColumn::DateTime;
            break;
        case QMetaType::Bool:
            c.Kind = TDbfColumn::Logical;
            break;
        case QMetaType::QString:
            // A NUMERIC column read exactly comes as text with its scale.
            if (f.precision() > 0) {
                c.Kind = TDbfColumn::Decimal;
                c.Scale = f.precision();
            }
            break;
        // Other types keep the Kind that TDbfColumn starts with.
        default:
            break;
        }
        columns << c;
    }
    return columns;
}

// Gives one field for each column in the same order. Rows are read only for Float and Text
// columns, whose size the type does not tell, so pass the same rows that will be written.
QList<TDbfField> DbfFieldsFor(const QList<TDbfColumn> &Columns, const QList<QVariantList> &Rows)
{
    QStringList columnNames;
    for (const TDbfColumn &c : Columns)
        columnNames << c.Name;
    const QStringList names = DbfFieldNames(columnNames);
    QList<TDbfField> fields;
    for (int i = 0; i < Columns.size(); ++i) {
        const TDbfColumn &c = Columns.at(i);
        TDbfField f;
        f.Name = names.at(i);
        switch (c.Kind) {
        case TDbfColumn::Integer:
            // Twenty places hold every 64-bit integer: the smallest signed one is a minus and 19
            // digits, the largest unsigned one has 20 digits.
            f = {f.Name, 'N', kNumberWidth, 0};
            break;
        case TDbfColumn::Decimal:
            // At most 18 decimals, which leaves room for one whole digit and the point.
            f = {f.Name, 'N', kNumberWidth, qBound(0, c.Scale, kNumberWidth - 2)};
            break;
        case TDbfColumn::Float: {
            // As many decimals as the values have, as far as the whole parts leave room.
            int whole = 1, decimals = -1;
            for (const QVariantList &row : Rows) {
                TDecimal d;
                if (decimalOf(row.value(i), d)) {
                    whole = qMax(whole, int(d.Negative) + int(d.Whole.size()));
                    decimals = qMax(decimals, int(d.Fraction.size()));
                }
            }
            // No row held a number, so there is nothing to measure.
            if (decimals < 0)
                decimals = 4;
            // Values -1234.5 and 0.125 give whole 5 and decimals 3, hence N(20,3). If 1e17 is
            // among them, whole is 18 and only 20 - 18 - 1 = 1 decimal is left; writing 0.125 then
            // raises an error.
            decimals = qBound(0, decimals, qMax(0, kNumberWidth - whole - 1));
            f = {f.Name, 'N', kNumberWidth, decimals};
            break;
        }
        case TDbfColumn::Date:
            f = {f.Name, 'D', 8, 0};
            break;
        case TDbfColumn::Logical:
            f = {f.Name, 'L', 1, 0};
            break;
        case TDbfColumn::DateTime:
            f = {f.Name, 'C', 19, 0};
            break;
        case TDbfColumn::Text: {
            // Starts at 1, so a column of empty texts still gets a field of usable width.
            int width = 1;
            for (const QVariantList &row : Rows) {
                QByteArray b;
                // The result is ignored on purpose of measuring only: a character outside the code
                // page is reported when the value is written.
                win1251(textOf(row.value(i)), b);
                width = qMax(width, int(b.size()));
            }
            f = {f.Name, 'C', qMin(width, kTextWidth), 0};
            break;
        }
        }
        fields << f;
    }
    return fields;
}

QList<TDbfField> ReadDbfFields(const QString &FileName)
{
    DBFHandle h = DBFOpen(QFile::encodeName(FileName).constData(), "rb");
    if (!h)
        raiseError(QStringLiteral("Не могу открыть файл ") + FileName);
    QList<TDbfField> fields;
    for (int i = 0; i < DBFGetFieldCount(h); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(h, i, name, &width, &decimals);
        fields << TDbfField{fromWin1251(QByteArray(name)).trimmed(), DBFGetNativeFieldType(h, i), width, decimals};
    }
    // Closed before returning, so the caller can go on to replace this same file.
    DBFClose(h);
    return fields;
}

void WriteDbfFile(const QString &FileName, const QList<TDbfField> &Fields, const QList<QVariantList> &Rows)
{
    // Every value is made first: one that does not fit leaves the disk as it was.
    const TValueWriter writer(FileName);
    QList<QList<QByteArray>> records;
    records.reserve(Rows.size());
    for (const QVariantList &row : Rows) {
        QList<QByteArray> record;
        // A row shorter than the field list yields invalid values, stored as blanks; surplus
        // values are ignored.
        for (int f = 0; f < Fields.size(); ++f)
            record << writer.bytes(Fields.at(f), row.value(f));
        records << record;
    }

    const QFileInfo target(FileName);
    // In the target's own directory, so the final rename stays on one file system, and under a
    // random name, so that it meets no existing file.
    const QString part = target.dir().filePath(QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".dbf"));
    struct Cleanup
    {
        QString path;
        // Runs on every way out. After a successful rename nothing is left under this path and the
        // call does nothing.
        ~Cleanup() { QFile::remove(path); }
    } cleanup{part};
    const auto failed = [&] { raiseError(QStringLiteral("Ошибка записи в файл ") + FileName); };
    // States the code page the bytes were made in; isCp866 does not list this driver, so TDbfTable
    // reads the file back as WIN1251.
    DBFHandle h = DBFCreateEx(QFile::encodeName(part).constData(), "LDID/201");
    if (!h)
        raiseError(QStringLiteral("Не могу создать файл ") + FileName);
    // Starts at 1 for the deletion mark in front of each record.
    int recordLength = 1;
    {
        struct Closer
        {
            DBFHandle h;
            // Closing writes out the last record and the final header, so this scope must end
            // before the size is checked and the file renamed. It also closes the handle when a
            // write fails, before Cleanup removes the file.
            ~Closer() { DBFClose(h); }
        } closer{h};
        for (const TDbfField &f : Fields) {
            QByteArray name;
            win1251(f.Name.left(10), name);
            if (DBFAddNativeFieldType(h, name.left(10).constData(), f.Type, f.Width, f.Decimals) < 0)
                failed();
            recordLength += f.Width;
        }
        // Records must go in ascending order: shapelib appends one when the index equals the
        // current count.
        for (int r = 0; r < records.size(); ++r)
            for (int f = 0; f < Fields.size(); ++f)
                if (!DBFWriteAttributeDirectly(h, r, f, records[r][f].data()))
                    failed();
    }
    // A full disk shows in the size only.
    const qint64 header = 32 + 32 * qint64(Fields.size()) + 1;
    // The header is 32 bytes, 32 more for each field and an end byte. With C(20), N(20,2) and 10
    // records that is 97 + 41 * 10 = 507. A larger file is fine, as an end-of-file mark may
    // follow.
    if (QFileInfo(part).size() < header + recordLength * qint64(records.size()))
        failed();
    // QFile::rename does not overwrite, so the old file has to go first. The result needs no test:
    // a missing target is no error, and one that could not be removed makes the rename fail.
    QFile::remove(FileName);
    if (!QFile::rename(part, FileName))
        failed();
}
