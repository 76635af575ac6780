/*
 * Maps field types to Qt's meta types and back, and turns loose values into ones a field can
 * store. The conversion settles nulls and empty texts first, taking a typed null from the mapping
 * to meta types, and then branches on the field's type. Numbers pass through one shared reader, so
 * whole and real fields accept the same ways of writing a number. Nothing here holds state, so the
 * functions can be called in any order.
 */
#include "data_field.h"
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <climits>
#include <cmath>

QVariant dataFieldHeader(const DataField &f, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case DataRole::FieldName: return f.name;
    case DataRole::FieldType: return int(f.type);
    case DataRole::FieldSize: return f.size;
    case DataRole::FieldReadOnly: return f.readOnly;
    default: return {};
    }
}

bool isNumericField(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::Float
        || t == FieldType::Currency;
}

bool isOrderedField(FieldType t)
{
    return isNumericField(t) || t == FieldType::Date || t == FieldType::Time
        || t == FieldType::DateTime;
}

bool isTextField(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

// Some field types share a meta type: String and Memo hold a QString, Float and Currency a double.
// The switch has no default, so compilers that check enum switches can point here when a type is
// added.
QMetaType metaTypeOf(FieldType t)
{
    switch (t) {
    case FieldType::String:
    case FieldType::Memo: return QMetaType::fromType<QString>();
    case FieldType::Integer: return QMetaType::fromType<int>();
    case FieldType::LargeInt: return QMetaType::fromType<qlonglong>();
    case FieldType::Float:
    case FieldType::Currency: return QMetaType::fromType<double>();
    case FieldType::Boolean: return QMetaType::fromType<bool>();
    case FieldType::Date: return QMetaType::fromType<QDate>();
    case FieldType::Time: return QMetaType::fromType<QTime>();
    case FieldType::DateTime: return QMetaType::fromType<QDateTime>();
    case FieldType::Blob: return QMetaType::fromType<QByteArray>();
    case FieldType::Unknown: break;
    }
    return QMetaType();
}

// Not the exact reverse of metaTypeOf: a QString comes back as String and a double as Float, so
// Memo and Currency do not survive a round trip.
FieldType fieldTypeOf(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::QString:
    case QMetaType::QChar: return FieldType::String;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: return FieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float: return FieldType::Float;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    default: break;
    }
    return FieldType::Unknown;
}

namespace {
// Reads texts as people type them: the comma becomes a point, and plain and no-break spaces go, so
// "1 234,5" gives 1234.5. A text with both separators, such as "1,234.5", turns into "1.234.5" and
// is refused.
bool toNumber(const QVariant &v, double &d)
{
    if (v.metaType().id() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        s.remove(QChar(0x00A0));
        s.remove(QLatin1Char(' '));
        bool ok = false;
        d = s.toDouble(&ok);
        return ok;
    }
    bool ok = false;
    d = v.toDouble(&ok);
    return ok;
}
} // namespace

// Each branch writes out only after its checks have passed, which keeps out untouched when the
// result is false; a new branch has to do the same.
bool coerceToField(const DataField &field, const QVariant &value, QVariant &out)
{
    if (!value.isValid() || value.isNull()) {
        // The null carries the field's own meta type; for Unknown that is an invalid QVariant.
        out = QVariant(metaTypeOf(field.type));
        return true;
    }
    // Tested without trimming: a text of spaces is not empty here, so a number field refuses it
    // instead of storing null.
    const bool emptyText = value.metaType().id() == QMetaType::QString && value.toString().isEmpty();
    if (emptyText && !isTextField(field.type) && field.type != FieldType::Unknown) {
        out = QVariant(metaTypeOf(field.type));
        return true;
    }
    switch (field.type) {
    case FieldType::Unknown:
        out = value;
        return true;
    case FieldType::String:
    case FieldType::Memo: {
        QString s = value.toString();
        if (field.size > 0 && s.size() > field.size)
            s.truncate(field.size);
        out = s;
        return true;
    }
    case FieldType::Integer:
    case FieldType::LargeInt: {
        double d = 0;
        // These two types skip the double, which holds all whole numbers exactly only up to 2^53.
        if (value.metaType().id() == QMetaType::LongLong || value.metaType().id() == QMetaType::Int) {
            const qlonglong n = value.toLongLong();
            if (field.type == FieldType::Integer && (n < INT_MIN || n > INT_MAX))
                return false;
            out = field.type == FieldType::Integer ? QVariant(int(n)) : QVariant(n);
            return true;
        }
        // A fraction is refused, not rounded: "2,5" fails, while "2,0" passes as 2.
        if (!toNumber(value, d) || d != std::floor(d))
            return false;
        if (field.type == FieldType::Integer) {
            if (d < INT_MIN || d > INT_MAX)
                return false;
            out = int(d);
        } else {
            // As a double the text "9007199254740993" would end in 992, so the value's own
            // conversion goes first. That one fails for "12,0" or "1 234", and the double is used.
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok); // keeps all 64 bits of a text
            out = ok ? n : qlonglong(d);
        }
        return true;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        double d = 0;
        if (!toNumber(value, d))
            return false;
        out = d;
        return true;
    }
    case FieldType::Boolean: {
        // Just these four texts pass, in any letter case and with spaces around them; "2" is
        // refused, though the number 2 converts to true below.
        if (value.metaType().id() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            if (s == QLatin1String("1") || s == QLatin1String("true"))
                out = true;
            else if (s == QLatin1String("0") || s == QLatin1String("false"))
                out = false;
            else
                return false;
            return true;
        }
        out = value.toBool();
        return true;
    }
    case FieldType::Date: {
        // A QDateTime loses its time of day. A text gets Qt's own conversion first, then
        // day.month.year.
        QDate d = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (!d.isValid() && value.metaType().id() == QMetaType::QString)
            d = QDate::fromString(value.toString().trimmed(), QStringLiteral("d.M.yyyy"));
        if (!d.isValid())
            return false;
        out = d;
        return true;
    }
    case FieldType::Time: {
        QTime t = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        if (!t.isValid() && value.metaType().id() == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            t = QTime::fromString(s, QStringLiteral("H:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(s, QStringLiteral("H:mm"));
        }
        if (!t.isValid())
            return false;
        out = t;
        return true;
    }
    case FieldType::DateTime: {
        // A bare date becomes midnight of that day, as does a text holding only a date further
        // down.
        QDateTime dt = value.metaType().id() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0))
                                                                : value.toDateTime();
        if (!dt.isValid() && value.metaType().id() == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            dt = QDateTime::fromString(s, QStringLiteral("d.M.yyyy H:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime::fromString(s, QStringLiteral("d.M.yyyy H:mm"));
            if (!dt.isValid()) {
                const QDate d = QDate::fromString(s, QStringLiteral("d.M.yyyy"));
                if (d.isValid())
                    dt = QDateTime(d, QTime(0, 0));
            }
        }
        if (!dt.isValid())
            return false;
        out = dt;
        return true;
    }
    case FieldType::Blob:
        out = value.toByteArray();
        return true;
    }
    return false;
}
