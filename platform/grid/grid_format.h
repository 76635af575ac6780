#pragma once
// Display texts of grid values: the float formats of the column settings and
// summaries (",0.######", "Кол-во: 0"), the date formats ("dd.mm.yyyy hh:nn"),
// and the program's defaults for values without a format.
#include "data_field.h"
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QVariant>

struct GridFormatSettings
{
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QChar(0x00A0); // no-break space, as Russian settings have it
    QString shortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
};

GridFormatSettings &gridFormatSettings();

// Float format with sections "positive;negative;zero": "0" a digit always
// shown, "#" a digit shown when significant, "." the decimal separator, ","
// anywhere turns on thousand separators, quoted texts and other characters
// are copied. Rounds half away from zero.
QString formatFloat(const QString &format, double value);
// Date and time format: yyyy yy mmmm mmm mm m dddd ddd dd d hh h nn n ss s zzz,
// "m"/"mm" right after an hour means minutes, "/" and ":" are the separators.
QString formatDateTime(const QString &format, const QDateTime &value);
// The text a grid cell shows for a value of the field type.
QString formatValue(const QVariant &value, FieldType type, const QString &displayFormat = QString());
