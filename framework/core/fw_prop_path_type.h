#pragma once
// The field type a dataset field over a property path of a domain class
// carries: dates by their class info, numbers, texts and booleans by the
// property's type.
#include "data_field.h"
#include <QMetaObject>
#include <QString>

// Fallback when the path breaks or its last property has no field type.
FieldType PropPathFieldType(const QMetaObject *Cls, const QString &Path, FieldType Fallback);
