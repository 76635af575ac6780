/*
 * Lets a report read a memory table, an item model or a query result as numbered rows and fields,
 * and picks the rows to print. For a detail source, rowsToPrint() builds an index from key text to
 * row numbers once, then looks up the key of the master's current row, so setCurrent() on the
 * master has to come first. The index lasts until the next setMaster(), so rows changed in between
 * are not noticed.
 */
#include "frx_dataset.h"
#include "data_field.h"
#include "mem_table.h"
#include "veltra_error.h"
#include <QSqlError>
#include <QAbstractItemModel>
#include <QSqlRecord>
#include <cmath>

namespace {
// Keys of a master-detail link compare as texts, whole numbers without a
// fraction, so that an INTEGER PARENT_ID meets a NUMERIC(18,0) ID.
QString keyText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // A double 5.0 becomes "5", the same text as an integer 5. The limit lies just under 2^53,
        // up to which a double holds whole numbers exactly; other values get 17 digits, enough to
        // keep different doubles apart.
        if (std::floor(d) == d && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    default: return v.toString();
    }
}
} // namespace

int TfrxDataSource::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fieldCount(); ++i)
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TfrxDataSource::setMaster(TfrxDataSource *master, const QString &masterField, const QString &detailField)
{
    // The master is not owned and has to outlive its use here.
    m_master = master;
    m_masterField = masterField;
    m_detailField = detailField;
    m_indexed = false;
    m_index.clear();
}

QVector<int> TfrxDataSource::rowsToPrint()
{
    const int n = rowCount();
    if (!m_master) {
        QVector<int> all(n);
        for (int i = 0; i < n; ++i)
            all[i] = i;
        return all;
    }
    const int df = fieldIndex(m_detailField);
    const int mf = m_master->fieldIndex(m_masterField);
    // A link to a field that does not exist prints no rows rather than all of them.
    if (df < 0 || mf < 0)
        return {};
    if (!m_indexed) {
        m_index.clear();
        // Rows are appended in ascending order, so the details of one master keep the order of the
        // source.
        for (int i = 0; i < n; ++i)
            m_index[keyText(value(i, df))].append(i);
        m_indexed = true;
    }
    // A null or empty master key matches nothing, not even detail rows whose own key is empty. A
    // master without a current row ends up here too.
    const QString key = keyText(m_master->currentValue(mf));
    return key.isEmpty() ? QVector<int>() : m_index.value(key);
}

QVariant TfrxDataSource::currentValue(int field)
{
    if (m_current < 0 || m_current >= rowCount() || field < 0 || field >= fieldCount())
        return QVariant();
    return value(m_current, field);
}

// ---- in-memory table ------------------------------------------------------------------

int TfrxMemTableDataSource::fieldCount() const
{
    // A null table counts as having no fields and no rows; fieldName() and value() do not check
    // for it, so callers must stay within the counts.
    return m_table ? m_table->fieldCount() : 0;
}

QString TfrxMemTableDataSource::fieldName(int field) const
{
    return m_table->field(field).name;
}

int TfrxMemTableDataSource::rowCount()
{
    return m_table ? m_table->rowCount() : 0;
}

QVariant TfrxMemTableDataSource::value(int row, int field)
{
    return m_table->value(row, field);
}

// ---- item model --------------------------------------------------------------------------

int TfrxModelDataSource::fieldCount() const
{
    return m_model ? m_model->columnCount() : 0;
}

QString TfrxModelDataSource::fieldName(int field) const
{
    const QVariant n = m_model->headerData(field, Qt::Horizontal, DataRole::FieldName);
    if (n.isValid() && !n.toString().isEmpty())
        return n.toString();
    return m_model->headerData(field, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TfrxModelDataSource::open()
{
    if (!m_model)
        return;
    // One fetchMore() may bring only a part of the rows, so it is repeated until the model has no
    // more.
    while (m_model->canFetchMore(QModelIndex()))
        m_model->fetchMore(QModelIndex());
}

int TfrxModelDataSource::rowCount()
{
    return m_model ? m_model->rowCount() : 0;
}

QVariant TfrxModelDataSource::value(int row, int field)
{
    const QModelIndex i = m_model->index(row, field);
    const QVariant edit = m_model->data(i, Qt::EditRole);
    // The edit value comes first because it is usually the raw one, while the display text may
    // already be formatted.
    return edit.isValid() ? edit : m_model->data(i, Qt::DisplayRole);
}

// ---- query ------------------------------------------------------------------------------------

TfrxQueryDataSource::TfrxQueryDataSource(const QString &name, QSqlQuery query)
    : TfrxDataSource(name), m_query(std::move(query))
{
    // The names are taken at construction, so fields can be looked up before any row is read.
    const QSqlRecord rec = m_query.record();
    for (int i = 0; i < rec.count(); ++i)
        m_fields << rec.fieldName(i);
}

void TfrxQueryDataSource::open()
{
    if (m_read)
        return;
    m_read = true;
    if (!m_query.isActive())
        return;
    const int n = m_fields.size();
    // The caller may already have stepped through the query, so reading starts again from the top.
    // A forward-only query cannot go back and is read on from where it stands.
    if (!m_query.isForwardOnly())
        m_query.seek(QSql::BeforeFirstRow);
    while (m_query.next()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = m_query.value(i);
        m_rows << row;
    }
    // A row the database failed to deliver must not pass for the end of the data.
    if (m_query.lastError().isValid())
        raiseError(QStringLiteral("Ошибка чтения данных отчета %1: %2").arg(name(), m_query.lastError().text()));
}

int TfrxQueryDataSource::rowCount()
{
    // Reading here makes the source usable without a prior open(); after the first time m_read
    // makes the call return at once.
    open();
    return m_rows.size();
}

QVariant TfrxQueryDataSource::value(int row, int field)
{
    open();
    // Both numbers must be in range, as at() does not tolerate others; currentValue() checks them
    // beforehand.
    return m_rows.at(row).at(field);
}
