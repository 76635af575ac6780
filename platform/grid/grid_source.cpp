/*
 * Checks a table model against what the grid needs, and finds its columns by field name. The check
 * first walks the headers, collecting each column's type and the position of the key, and then
 * uses both on the sampled rows. Problems are gathered as texts instead of stopping at the first,
 * so one run shows them together. Nothing in the model is changed.
 */
#include "grid_source.h"
#include "data_field.h"
#include "grid_data_controller.h"
#include <QAbstractItemModel>
#include <QHash>
#include <QSet>

// Names are compared without regard to case and the first match wins. A null model, an empty name
// and an unknown field all give -1.
int gridSourceColumn(const QAbstractItemModel *model, const QString &field)
{
    if (!model || field.isEmpty())
        return -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        QVariant name = model->headerData(c, Qt::Horizontal, DataRole::FieldName);
        if (!name.isValid())
            name = model->headerData(c, Qt::Horizontal, Qt::DisplayRole);
        if (name.toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

QStringList checkGridSource(const QAbstractItemModel *model, const QString &keyField, int sampleRows)
{
    QStringList problems;
    if (!model)
        return {QStringLiteral("no model")};
    const int cols = model->columnCount();
    const int rows = sampleRows > 0 ? std::min(model->rowCount(), sampleRows) : model->rowCount();
    QSet<QString> names;
    QList<FieldType> types;
    int keyColumn = -1;
    for (int c = 0; c < cols; ++c) {
        const QVariant name = model->headerData(c, Qt::Horizontal, DataRole::FieldName);
        const QVariant type = model->headerData(c, Qt::Horizontal, DataRole::FieldType);
        if (!name.isValid() || name.toString().isEmpty())
            problems << QStringLiteral("column %1 has no field name").arg(c);
        else if (names.contains(name.toString().toUpper()))
            problems << QStringLiteral("field %1 is named twice").arg(name.toString());
        // Stored in upper case so that "Id" and "ID" count as the same field.
        names.insert(name.toString().toUpper());
        if (!type.isValid() || type.toInt() == int(FieldType::Unknown))
            problems << QStringLiteral("field %1 declares no type").arg(name.toString());
        // Added for every column, typed or not, so that the list index stays the column number
        // used below.
        types << FieldType(type.isValid() ? type.toInt() : 0);
        if (name.toString().compare(keyField, Qt::CaseInsensitive) == 0)
            keyColumn = c;
    }
    if (!keyField.isEmpty() && keyColumn < 0)
        problems << QStringLiteral("no key field %1").arg(keyField);

    QHash<QString, int> keys;
    for (int r = 0; r < rows; ++r) {
        const QModelIndex first = model->index(r, 0);
        if (model->hasChildren(first) || model->rowCount(first) > 0)
            problems << QStringLiteral("row %1 has children").arg(r);
        for (int c = 0; c < cols; ++c) {
            const QModelIndex idx = model->index(r, c);
            QVariant v = model->data(idx, Qt::EditRole);
            // A model that gives no edit value is judged by its display text.
            if (!v.isValid())
                v = model->data(idx, Qt::DisplayRole);
            if (c == keyColumn) {
                if (!v.isValid() || v.isNull()) {
                    problems << QStringLiteral("row %1 has a null key").arg(r);
                } else {
                    // Keys are compared as text. The latest row replaces the earlier one, so a key
                    // in rows 0, 4 and 7 is reported for 0 and 4, then for 4 and 7.
                    const QString k = GridDataController::keyText(v);
                    if (keys.contains(k))
                        problems << QStringLiteral("rows %1 and %2 share the key %3").arg(keys.value(k)).arg(r).arg(k);
                    keys.insert(k, r);
                }
            }
            const FieldType t = types.value(c);
            // Nulls and columns without a type have nothing to convert.
            if (t == FieldType::Unknown || !v.isValid() || v.isNull())
                continue;
            QVariant out;
            if (!coerceToField(DataField{QString(), t, 0, false}, v, out))
                problems << QStringLiteral("row %1, field %2: %3 is no value of its type")
                                .arg(r)
                                .arg(model->headerData(c, Qt::Horizontal, DataRole::FieldName).toString(), v.toString());
        }
        // Tested after a whole row, so the list may run somewhat past 50 before it is cut off.
        if (problems.size() > 50) {
            problems << QStringLiteral("…");
            break;
        }
    }
    return problems;
}
