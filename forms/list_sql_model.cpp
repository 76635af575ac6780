#include "list_sql_model.h"
#include "fw_sql_object.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

TSqlListModel::TSqlListModel(QObject *Parent) : QAbstractTableModel(Parent) {}

TSqlListModel::~TSqlListModel() { dropQuery(); }

void TSqlListModel::dropQuery()
{
    if (m_query && m_session)
        m_session->ReleaseQuery(m_query);
    else
        delete m_query;
    m_query = nullptr;
    m_onRow = false;
}

void TSqlListModel::Open(TDMSession *Session, const QString &SQL)
{
    beginResetModel();
    dropQuery();
    m_table = MemTable();
    m_keyColumn = -1;
    m_active = false;
    m_session = qobject_cast<TSQLSession *>(Session);
    try {
        if (!m_session)
            throw EVeltraError(QStringLiteral("The session does not run SQL"));
        m_query = m_session->CreateQuery();
        m_session->ExecSQL(m_query, SQL, nullptr, nullptr);
        m_onRow = m_query->isValid();
        const QSqlRecord rec = m_query->record();
        QList<DataField> fields;
        for (int i = 0; i < rec.count(); ++i) {
            DataField f;
            f.name = rec.fieldName(i);
            f.type = fieldTypeOf(rec.field(i).metaType());
            f.readOnly = true;
            fields << f;
        }
        m_table.setFields(fields);
        m_keyColumn = m_table.fieldIndex(QStringLiteral("ID"));
        m_active = true;
        append(readRows(m_pageSize));
    } catch (...) {
        dropQuery();
        endResetModel();
        throw;
    }
    endResetModel();
    emit Fetched(m_table.rowCount(), !m_query);
    scheduleBackground();
}

void TSqlListModel::Close()
{
    beginResetModel();
    dropQuery();
    m_table = MemTable();
    m_keyColumn = -1;
    m_active = false;
    endResetModel();
}

QList<MemTable::Row> TSqlListModel::readRows(int Rows)
{
    QList<MemTable::Row> rows;
    if (!m_query)
        return rows;
    const int fields = m_table.fieldCount();
    QVariantList values;
    while (rows.size() < Rows) {
        // The session leaves an opened select on its first row.
        if (m_onRow)
            m_onRow = false;
        else if (!m_query->next())
            break;
        values.clear();
        for (int i = 0; i < fields; ++i)
            values << m_query->value(i);
        MemTable::Row row;
        if (!m_table.makeRow(values, row))
            throw EVeltraError(QStringLiteral("Invalid value in row %1").arg(m_table.rowCount() + rows.size() + 1));
        rows << std::move(row);
    }
    if (rows.size() < Rows) {
        // The end of the cursor, or a failure: a list cut short must not pass for a whole one.
        const QSqlError error = m_query->lastError();
        dropQuery();
        if (error.type() != QSqlError::NoError)
            throw EVeltraError(error.text());
    }
    return rows;
}

void TSqlListModel::append(QList<MemTable::Row> &&Rows)
{
    for (MemTable::Row &r : Rows)
        m_table.insertMadeRow(m_table.rowCount(), std::move(r));
}

void TSqlListModel::FetchAll()
{
    if (!m_query)
        return;
    fetchMore(QModelIndex());
    while (m_query)
        fetchMore(QModelIndex());
}

QVariant TSqlListModel::Value(int Row, const QString &Field) const
{
    const int f = m_table.fieldIndex(Field);
    return Row >= 0 && Row < m_table.rowCount() && f >= 0 ? m_table.value(Row, f) : QVariant();
}

int TSqlListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_table.rowCount(); }

int TSqlListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.fieldCount();
}

QVariant TSqlListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_table.rowCount())
        return QVariant();
    if (role == DataRole::RowKey)
        return m_keyColumn >= 0 ? m_table.value(index.row(), m_keyColumn) : QVariant(index.row());
    if (role == Qt::EditRole || role == Qt::DisplayRole)
        return m_table.value(index.row(), index.column());
    return QVariant();
}

QVariant TSqlListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_table.fieldCount())
        return QVariant();
    return dataFieldHeader(m_table.field(section), role);
}

bool TSqlListModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && m_query; }

void TSqlListModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_query)
        return;
    show(readRows(m_pageSize));
}

void TSqlListModel::show(QList<MemTable::Row> &&Rows)
{
    if (!Rows.isEmpty()) {
        const int first = m_table.rowCount();
        beginInsertRows(QModelIndex(), first, first + Rows.size() - 1);
        append(std::move(Rows));
        endInsertRows();
    }
    emit Fetched(m_table.rowCount(), !m_query);
}

void TSqlListModel::scheduleBackground()
{
    if (!m_background || !m_query || m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        try {
            // A turn reads for a short slice of time and shows what it read at
            // once: the window stays responsive, and the grid takes few large
            // batches instead of many small ones.
            QElapsedTimer clock;
            clock.start();
            QList<MemTable::Row> rows;
            // A batch of an eighth of what is shown or more lets the grid
            // rebuild once instead of placing its rows one by one.
            while (m_query && (clock.elapsed() < kBackgroundSliceMs || rows.size() * 8 < m_table.rowCount()))
                rows += readRows(m_pageSize);
            show(std::move(rows));
        } catch (const EVeltraError &e) {
            // Nobody waits on this turn of the event loop to hear of it.
            Ui().message(e.message(), UiMessageKind::Error);
            return;
        }
        scheduleBackground();
    });
}
