#include "compact_table.h"
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {
constexpr qint64 kMsPerDay = 86400000;

// UTF-16 as UTF-8, the bytes QString::toUtf8 gives (a surrogate without its
// pair becomes '?'), written straight into the column's buffer.
qsizetype utf8Size(const QChar *in, qsizetype n)
{
    qsizetype size = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i].unicode();
        if (u < 0x80)
            size += 1;
        else if (u < 0x800)
            size += 2;
        else if (!QChar::isSurrogate(u))
            size += 3;
        else if (QChar::isHighSurrogate(u) && i + 1 < n && in[i + 1].isLowSurrogate()) {
            size += 4;
            ++i;
        } else
            size += 1;
    }
    return size;
}

void putUtf8(char *out, const QChar *in, qsizetype n)
{
    const QChar *const stop = in + n;
    while (in < stop) {
        const char16_t u = (in++)->unicode();
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xc0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            *out++ = char(0xe0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && in < stop && in->isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(u, (in++)->unicode());
            *out++ = char(0xf0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3f));
            *out++ = char(0x80 | ((c >> 6) & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
        } else {
            *out++ = '?';
        }
    }
}
} // namespace

void CompactTable::setFields(const QList<DataField> &fields)
{
    m_fields = fields;
    m_rows = 0;
    m_columns.assign(size_t(fields.size()), Column());
    for (int f = 0; f < fields.size(); ++f) {
        Kind &kind = m_columns[size_t(f)].kind;
        switch (fields.at(f).type) {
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
}

int CompactTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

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
        const qsizetype begin = r > 0 ? c.ends[size_t(r) - 1] : 0;
        const qsizetype size = c.ends[size_t(r)] - begin;
        if (size == 0)
            return QString(QLatin1String("")); // empty, not null
        const char *p = c.bytes.constData() + begin;
        return c.utf8[size_t(r)] ? QString::fromUtf8(p, size) : QString::fromLatin1(p, size);
    }
    case Kind::Date: return QDate::fromJulianDay(c.whole[size_t(r)]);
    case Kind::Time: return QTime::fromMSecsSinceStartOfDay(int(c.whole[size_t(r)]));
    case Kind::DateTime: {
        const qint64 v = c.whole[size_t(r)];
        return QDateTime(QDate::fromJulianDay(v / kMsPerDay), QTime::fromMSecsSinceStartOfDay(int(v % kMsPerDay)));
    }
    case Kind::Other: return c.other[size_t(r)];
    }
    return QVariant();
}

bool CompactTable::appendRow(const QVariant *values, int count)
{
    QVariant converted;
    for (int f = 0; f < m_fields.size(); ++f) {
        const DataField &field = m_fields.at(f);
        const QVariant none;
        const QVariant &in = f < count ? values[f] : none;
        // A value of the field's own type needs no conversion, unless it is a text too long.
        const bool exact = in.metaType() == metaTypeOf(field.type) && field.type != FieldType::Unknown
                        && (field.size <= 0 || !isTextField(field.type) || in.toString().size() <= field.size);
        if (exact) {
            store(m_columns[size_t(f)], field.type, in);
            continue;
        }
        if (!coerceToField(field, in, converted)) {
            for (int g = 0; g < f; ++g)
                truncate(m_columns[size_t(g)], m_rows);
            return false;
        }
        store(m_columns[size_t(f)], field.type, converted);
    }
    ++m_rows;
    return true;
}

template <class T> static const T &as(const QVariant &v) { return *static_cast<const T *>(v.constData()); }

void CompactTable::store(Column &c, FieldType type, const QVariant &v)
{
    if (c.kind == Kind::Other) {
        c.other.push_back(v);
        return;
    }
    const bool null = !v.isValid() || v.isNull();
    c.nulls.push_back(null);
    switch (c.kind) {
    case Kind::Whole:
        c.whole.push_back(null                            ? 0
                          : type == FieldType::Integer    ? as<int>(v)
                          : type == FieldType::Boolean    ? qint64(as<bool>(v))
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
            const QDateTime dt = in.timeSpec() == Qt::LocalTime ? in : in.toLocalTime();
            n = dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
        }
        c.whole.push_back(n);
        break;
    }
    case Kind::Text: {
        bool utf8 = false;
        if (!null) {
            const QString &s = as<QString>(v);
            const QChar *in = s.constData();
            const qsizetype at = c.bytes.size(), n = s.size();
            qsizetype latin = 0;
            while (latin < n && in[latin].unicode() <= 0xff)
                ++latin;
            // Beyond Latin-1 the row's text is UTF-8: from the first such
            // character on, the bytes before it kept when they are ASCII (the
            // same in both), else all of it.
            qsizetype from = n, size = n;
            if (latin < n) {
                utf8 = true;
                from = latin;
                for (qsizetype k = 0; k < latin; ++k)
                    if (in[k].unicode() >= 0x80) {
                        from = 0;
                        break;
                    }
                size = from + utf8Size(in + from, n - from);
            }
            if (c.bytes.capacity() < at + size)
                c.bytes.reserve(qMax(at + size, c.bytes.capacity() * 2));
            c.bytes.resize(at + size);
            char *out = c.bytes.data() + at;
            for (qsizetype k = 0; k < from; ++k)
                out[k] = char(in[k].unicode());
            if (utf8)
                putUtf8(out + from, in + from, n - from);
        }
        c.ends.push_back(c.bytes.size());
        c.utf8.push_back(utf8);
        break;
    }
    case Kind::Other: break;
    }
}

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
        c.bytes.truncate(rows > 0 ? c.ends[size_t(rows) - 1] : 0);
        c.ends.resize(size_t(rows));
        c.utf8.resize(size_t(rows));
    } else
        c.whole.resize(size_t(rows));
}
