#pragma once
// Display texts of grid values by the program's conventions (conventions.h):
// the float formats of the column settings and summaries (",0.######",
// "Кол-во: 0") through FormatFloat, the date formats ("dd.mm.yyyy hh:nn")
// through FormatDateTime, and the program's defaults for values without a format.
#include "conventions.h"
#include "data_field.h"
#include <QString>
#include <QVariant>

// The text a grid cell shows for a value of the field type.
QString formatValue(const QVariant &value, FieldType type, const QString &displayFormat = QString());
