#pragma once
// The contract between the grid kit and its source models (SOURCE_MODEL.md):
// a check that reports, in English, every point where a model breaks it.
#include <QString>
#include <QStringList>

class QAbstractItemModel;

// Problems of the model as a grid source, none when it keeps the contract:
// a missing field name or type, a field name used twice, rows with
// children, a key field that is missing, null or not unique, values that do
// not convert to their field's type. Values and keys are read from the first
// sampleRows fetched rows (0: all of them).
// The column of a field (by the field name role, else the caption), -1 none.
int gridSourceColumn(const QAbstractItemModel *model, const QString &field);

QStringList checkGridSource(const QAbstractItemModel *model, const QString &keyField = QStringLiteral("ID"),
                            int sampleRows = 1000);
