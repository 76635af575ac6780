/*
 * Stores rows by column: whole numbers, dates and times as integers, floating values as doubles,
 * and texts packed into one byte buffer per column with an end offset and an encoding for each
 * row. setFields chooses each column's storage and empties the table. appendRow converts values
 * where needed, stores the cells and counts the row last; value builds a QVariant back from the
 * arrays. Between appends the arrays a column uses hold m_rows entries each, and truncate restores
 * that when a row is refused half-way.
 */
#include "compact_table.h"
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cstring>

namespace {
constexpr qint64 kMsPerDay = 86400000;

// windows-1251 from 0x80 on; 0x98 stands for nothing.
constexpr char16_t kWin1251High[128] = {
    0x0402, 0x0403, 0x201a, 0x0453, 0x201e, 0x2026, 0x2020, 0x2021, 0x20ac, 0x2030, 0x0409, 0x2039, 0x040a, 0x040c,
    0x040b, 0x040f, 0x0452, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0xfffd, 0x2122, 0x0459, 0x203a,
    0x045a, 0x045c, 0x045b, 0x045f, 0x00a0, 0x040e, 0x045e, 0x0408, 0x00a4, 0x0490, 0x00a6, 0x00a7, 0x0401, 0x00a9,
    0x0404, 0x00ab, 0x00ac, 0x00ad, 0x00ae, 0x0407, 0x00b0, 0x00b1, 0x0406, 0x0456, 0x0491, 0x00b5, 0x00b6, 0x00b7,
    0x0451, 0x2116, 0x0454, 0x00bb, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xc0-0xff: А to я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041a, 0x041b, 0x041c, 0x041d,
    0x041e, 0x041f, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042a, 0x042b,
    0x042c, 0x042d, 0x042e, 0x042f, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439,
    0x043a, 0x043b, 0x043c, 0x043d, 0x043e, 0x043f, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044a, 0x044b, 0x044c, 0x044d, 0x044e, 0x044f};

// The windows-1251 byte of each UTF-16 unit from 0x80 on; 0 where it has none.
const quint8 *win1251Bytes()
{
    // Built once, on the first call. Zero can mean "no byte" because the table yields bytes from
    // 0x80 up: index 64 holds U+0410, whose byte is 0x80 + 64 = 0xc0.
    static const auto table = [] {
        static quint8 bytes[0x10000] = {};
        for (int b = 0; b < 128; ++b)
            if (kWin1251High[b] != 0xfffd)
                bytes[kWin1251High[b]] = quint8(0x80 + b);
        return bytes;
    }();
    return table;
}

// The units of u were copied to out as they are: a surrogate without its pair
// becomes '?' there, as a trip through UTF-8 would have it.
void replaceUnpairedSurrogates(const char16_t *u, qsizetype n, char *out)
{
    static constexpr char16_t mark = u'?';
    for (qsizetype i = 0; i < n; ++i) {
        if (!QChar::isSurrogate(u[i]))
            continue;
        // A proper pair is stepped over as a whole, so that its low half is not taken for a lone
        // one.
        if (QChar::isHighSurrogate(u[i]) && i + 1 < n && QChar::isLowSurrogate(u[i + 1]))
            ++i;
        else
            std::memcpy(out + 2 * i, &mark, sizeof mark);
    }
}
} // namespace

namespace {
// At least n, in steps that double, so that rows appended batch by batch
// copy what is already kept a few times at most.
template <class V> void grow(V &v, size_t n)
{
    // With room for 1000, a request for 1100 reserves 2000; reserving the exact number would move
    // the data again with each batch.
    if (v.capacity() < n)
        v.reserve(std::max(n, v.capacity() * 2));
}
} // namespace

void CompactTable::setFields(const QList<DataField> &fields)
{
    m_rows = 0;
    for (Column &c : m_columns) {
        c.nulls.clear();
        c.whole.clear();
        c.real.clear();
        // The byte buffer and its capacity stay, so a table refilled with the same types writes
        // into memory it already has.
        c.used = 0;
        c.ends.clear();
        c.encodings.clear();
        c.other.clear();
    }
    // The columns stay as they were when their types are; others start empty.
    m_columns.resize(size_t(fields.size()));
    for (int f = 0; f < fields.size(); ++f) {
        const DataField &field = fields.at(f);
        Column &c = m_columns[size_t(f)];
        // The comparison needs the previous field list, which is why m_fields is replaced at the
        // very end.
        if (f < m_fields.size() && m_fields.at(f).type != field.type)
            c = Column();
        c.type = field.type;
        c.meta = metaTypeOf(field.type);
        // A size of 0 sets no limit, and such columns skip the length check in appendRow.
        c.sized = field.size > 0 && isTextField(field.type);
        Kind &kind = c.kind;
        switch (field.type) {
        case FieldType::Integer:
        case FieldType::LargeInt:
        case FieldType::Boolean: kind = Kind::Whole; break;
        case FieldType::Float:
        case FieldType::Currency: kind = Kind::Real; break;
        case FieldType::String:
        case FieldType::Memo: kind = Kind::Text; break;
        case FieldType::Date: kind = Kind::Date; break;
        case FieldType::Time: kind = Kind::Time; break;
        case FieldType::DateTime: kind = Kind::DateTime; break;
        case FieldType::Blob:
        case FieldType::Unknown: kind = Kind::Other; break;
        }
    }
    m_fields = fields;
}

// rows is the total the table should have room for, not the number to be added; m_rows itself does
// not change.
void CompactTable::reserve(int rows)
{
    if (rows <= m_rows)
        return;
    const size_t n = size_t(rows);
    for (Column &c : m_columns) {
        if (c.kind == Kind::Other) {
            grow(c.other, n);
            continue;
        }
        grow(c.nulls, n);
        switch (c.kind) {
        case Kind::Real: grow(c.real, n); break;
        case Kind::Text:
            // The byte estimate needs rows to average over, so an empty table reserves none. With
            // 1000 bytes in 100 rows and 200 rows wanted, it asks for (10 + 1) * 100 * 9 / 8 =
            // 1237 more.
            grow(c.ends, n);
            grow(c.encodings, n);
            // As many bytes a row as the rows so far took, a little more to spare.
            if (m_rows > 0)
                reserveBytes(c, (c.used / m_rows + 1) * (rows - m_rows) * 9 / 8);
            break;
        case Kind::Other: break;
        default: grow(c.whole, n); break;
        }
    }
}

void CompactTable::reserveBytes(Column &c, qsizetype more)
{
    const qsizetype need = c.used + more;
    if (need <= c.capacity)
        return;
    // Doubling keeps the number of moves low as texts arrive one by one. The new memory is not
    // initialised, and the first c.used bytes are the ones with meaning. Pointers into the old
    // buffer are dead after this call.
    const qsizetype capacity = qMax(need, c.capacity * 2);
    auto bytes = std::make_unique_for_overwrite<char[]>(size_t(capacity));
    if (c.used > 0)
        std::memcpy(bytes.get(), c.bytes.get(), size_t(c.used));
    c.bytes = std::move(bytes);
    c.capacity = capacity;
}

// Compares the names in field order without regard to case, so the first of two equal names wins;
// -1 when there is none.
int CompactTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// r and field must be in range. A null cell comes back as a null QVariant that still carries the
// field's type, except in Kind::Other columns, which return the stored QVariant itself.
QVariant CompactTable::value(int r, int field) const
{
    const Column &c = m_columns[size_t(field)];
    const FieldType type = m_fields.at(field).type;
    if (c.kind != Kind::Other && c.nulls[size_t(r)])
        return QVariant(metaTypeOf(type));
    switch (c.kind) {
    case Kind::Whole: {
        const qint64 n = c.whole[size_t(r)];
        if (type == FieldType::Integer)
            return int(n);
        if (type == FieldType::Boolean)
            return n != 0;
        return qlonglong(n);
    }
    case Kind::Real: return c.real[size_t(r)];
    case Kind::Text: {
        // A text starts where the previous row's ends. With ends 3, 3, 8, row 1 is empty and row 2
        // takes bytes 3 to 7.
        const qsizetype begin = r > 0 ? c.ends[size_t(r) - 1] : 0;
        const qsizetype size = c.ends[size_t(r)] - begin;
        if (size == 0)
            return QString(QLatin1String("")); // empty, not null
        const char *p = c.bytes.get() + begin;
        switch (c.encodings[size_t(r)]) {
        case Encoding::Latin1: return QString::fromLatin1(p, size);
        case Encoding::Win1251: {
            QString s(size, Qt::Uninitialized);
            char16_t *out = reinterpret_cast<char16_t *>(s.data());
            for (qsizetype k = 0; k < size; ++k) {
                const quint8 b = quint8(p[k]);
                out[k] = b < 0x80 ? char16_t(b) : kWin1251High[b - 0x80];
            }
            return s;
        }
        case Encoding::Utf16: {
            // size counts bytes, two to a unit. The text may begin at an odd address after
            // one-byte texts, hence a copy rather than a read through a char16_t pointer.
            QString s(size / 2, Qt::Uninitialized);
            std::memcpy(s.data(), p, size_t(size));
            return s;
        }
        }
        return QVariant();
    }
    case Kind::Date: return QDate::fromJulianDay(c.whole[size_t(r)]);
    case Kind::Time: return QTime::fromMSecsSinceStartOfDay(int(c.whole[size_t(r)]));
    case Kind::DateTime: {
        const qint64 v = c.whole[size_t(r)];
        // Undoes the packing in store: the quotient is the Julian day, the remainder the time of
        // day. 211813509600000 gives day 2451545 and 21600000 ms, which is 2000-01-01 06:00.
        return QDateTime(QDate::fromJulianDay(v / kMsPerDay), QTime::fromMSecsSinceStartOfDay(int(v % kMsPerDay)));
    }
    case Kind::Other: return c.other[size_t(r)];
    }
    return QVariant();
}

// Reads the variant's storage as T without a check or conversion, so the variant must hold exactly
// a T.
template <class T> static const T &as(const QVariant &v) { return *static_cast<const T *>(v.constData()); }

// Adds one row or leaves the table as it was. Fields past count are given an invalid QVariant to
// convert, and values past the last field are ignored. In the test for an exact type, the metatype
// is compared before the text is read, because as() relies on it.
bool CompactTable::appendRow(const QVariant *values, int count)
{
    const QVariant none;
    QVariant converted;
    for (int f = 0; f < m_fields.size(); ++f) {
        Column &c = m_columns[size_t(f)];
        const QVariant &in = f < count ? values[f] : none;
        // A value of the field's own type needs no conversion, unless it is a text too long.
        const bool exact = c.type != FieldType::Unknown && in.metaType() == c.meta
                        && (!c.sized || as<QString>(in).size() <= m_fields.at(f).size);
        if (exact) {
            store(c, in);
            continue;
        }
        if (!coerceToField(m_fields.at(f), in, converted)) {
            // Columns before f already hold a cell of the refused row, while f and those after it
            // do not. Cutting the former back to m_rows makes the arrays equal in length again.
            for (int g = 0; g < f; ++g)
                truncate(m_columns[size_t(g)], m_rows);
            return false;
        }
        store(c, converted);
    }
    // Counted once all cells are in, since the clean-up above relies on m_rows still being the old
    // count.
    ++m_rows;
    return true;
}

void CompactTable::store(Column &c, const QVariant &v)
{
    if (c.kind == Kind::Other) {
        c.other.push_back(v);
        return;
    }
    const bool null = v.isNull();
    // A null still pushes a placeholder into the value array below, so that one row index fits
    // both arrays.
    c.nulls.push_back(null);
    switch (c.kind) {
    case Kind::Whole:
        // Each branch reads the C++ type that the field type's variant holds; reading an int as a
        // qlonglong would take in bytes that are not part of it.
        c.whole.push_back(null                              ? 0
                          : c.type == FieldType::Integer    ? as<int>(v)
                          : c.type == FieldType::Boolean    ? qint64(as<bool>(v))
                                                            : as<qlonglong>(v));
        break;
    case Kind::Real:
        c.real.push_back(null ? 0.0 : as<double>(v));
        break;
    case Kind::Date:
        c.whole.push_back(null ? 0 : as<QDate>(v).toJulianDay());
        break;
    case Kind::Time:
        c.whole.push_back(null ? 0 : as<QTime>(v).msecsSinceStartOfDay());
        break;
    case Kind::DateTime: {
        qint64 n = 0;
        if (!null) {
            // Kept as the local date and time of day, as the driver reads them.
            const QDateTime &in = as<QDateTime>(v);
            // The zone is not kept: 22:00 UTC on a machine at UTC+3 is stored as 01:00 of the next
            // day and read back as local time.
            const QDateTime dt = in.timeSpec() == Qt::LocalTime ? in : in.toLocalTime();
            n = dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
        }
        c.whole.push_back(n);
        break;
    }
    case Kind::Text:
        if (null) {
            // A null text takes no bytes but needs its end, from which the next row's start is
            // read.
            c.ends.push_back(c.used);
            c.encodings.push_back(Encoding::Latin1);
        } else {
            storeText(c, as<QString>(v));
        }
        break;
    case Kind::Other: break;
    }
}

// Picks the narrowest encoding that holds the whole text: Latin-1, then windows-1251, each at one
// byte a unit, then UTF-16 at two. Cyrillic "Привет" takes 6 bytes, not 12; add an "é", which
// windows-1251 lacks, and the text goes to UTF-16.
void CompactTable::storeText(Column &c, const QString &s)
{
    const char16_t *in = reinterpret_cast<const char16_t *>(s.constData());
    const qsizetype n = s.size(), at = c.used;
    // Every text of a row passes here: one pass that the compiler can do
    // many units at a time tells whether Latin-1 will do.
    char16_t any = 0;
    for (qsizetype k = 0; k < n; ++k)
        any |= in[k];
    // The OR of all units stays within 0xff exactly when each unit does, since a larger one leaves
    // a high bit set.
    Encoding encoding = any <= 0xff ? Encoding::Latin1 : Encoding::Win1251;
    reserveBytes(c, n);
    char *out = c.bytes.get() + at;
    if (encoding == Encoding::Latin1) {
        for (qsizetype k = 0; k < n; ++k)
            out[k] = char(in[k]);
    } else {
        const quint8 *win1251 = win1251Bytes();
        for (qsizetype k = 0; k < n; ++k) {
            const char16_t u = in[k];
            const quint8 b = u < 0x80 ? quint8(u) : win1251[u];
            if (u >= 0x80 && b == 0) {
                encoding = Encoding::Utf16;
                break;
            }
            out[k] = char(b);
        }
    }
    qsizetype size = n;
    if (encoding == Encoding::Utf16) {
        size = n * 2;
        // Room was made for n bytes, and now twice that is needed. The buffer may move, so out is
        // taken again. c.used has not advanced, so the windows-1251 bytes written so far are
        // simply overwritten.
        reserveBytes(c, size);
        out = c.bytes.get() + at;
        std::memcpy(out, in, size_t(size));
        // This is a cheap filter, not proof: 0x9000 and 0x4800 combine to 0xd800 though neither is
        // a surrogate. The function then looks at the units one by one.
        if (any >= 0xd800) // a surrogate may be among them
            replaceUnpairedSurrogates(in, n, out);
    }
    c.used = at + size;
    c.ends.push_back(c.used);
    c.encodings.push_back(encoding);
}

// Drops the cells from index rows on; rows must not exceed the number stored, or resize would add
// cells instead.
void CompactTable::truncate(Column &c, int rows)
{
    if (c.kind == Kind::Other) {
        c.other.resize(size_t(rows));
        return;
    }
    c.nulls.resize(size_t(rows));
    if (c.kind == Kind::Real)
        c.real.resize(size_t(rows));
    else if (c.kind == Kind::Text) {
        // The bytes in use end where the last kept text does: with ends 4, 9, 12 and two rows
        // kept, used becomes 9. The buffer keeps its capacity.
        c.used = rows > 0 ? c.ends[size_t(rows) - 1] : 0;
        c.ends.resize(size_t(rows));
        c.encodings.resize(size_t(rows));
    } else
        c.whole.resize(size_t(rows));
}
