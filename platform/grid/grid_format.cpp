/*
 * Turns a raw cell value into the text shown for it. The field type picks the branch, and an
 * unknown type is first worked out from the value itself. For numbers, dates and times a given
 * display format replaces the default one.
 */
#include "grid_format.h"

QString formatValue(const QVariant &value, FieldType type, const QString &displayFormat)
{
    // Tested before any conversion, because a null would otherwise turn into 0 or "Нет" instead of
    // an empty cell.
    if (!value.isValid() || value.isNull())
        return QString();
    if (type == FieldType::Unknown)
        type = fieldTypeOf(value.metaType());
    const TFormatSettings &fs = FormatSettings();
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
        if (!displayFormat.isEmpty())
            return FormatFloat(displayFormat, value.toDouble());
        return QString::number(value.toLongLong());
    case FieldType::Float:
    case FieldType::Currency: {
        bool ok = false;
        // Text that is no number is shown as it stands; without the check it would appear as 0.
        const double v = value.toDouble(&ok);
        if (!ok)
            return value.toString();
        return FormatFloat(displayFormat, v);
    }
    case FieldType::Boolean:
        // Users read the words of their language, not the program's.
        return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    case FieldType::Date: {
        const QDate d = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        return FormatDateTime(displayFormat.isEmpty() ? fs.ShortDateFormat : displayFormat, QDateTime(d, QTime(0, 0)));
    }
    case FieldType::Time: {
        const QTime t = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        return FormatDateTime(displayFormat.isEmpty() ? fs.LongTimeFormat : displayFormat, QDateTime(QDate(1899, 12, 30), t));
    }
    case FieldType::DateTime: {
        // A bare date becomes midnight of that day, so both kinds of value go through the same
        // formatting.
        const QDateTime v = value.metaType().id() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0))
                                                                     : value.toDateTime();
        if (!displayFormat.isEmpty())
            return FormatDateTime(displayFormat, v);
        // As the program shows date-times: the time only when there is one.
        return FormatDateTime(QStringLiteral("c"), v);
    }
    case FieldType::Blob:
        return QString();
    default:
        return value.toString();
    }
}
