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
#include <QVarLengthArray>
#include <typeinfo>

TSqlListModel::TSqlListModel(QObject *Parent) : QAbstractTableModel(Parent), m_backgroundTurn(new QTimer(this))
{
    m_backgroundTurn->setSingleShot(true);
    connect(m_backgroundTurn, &QTimer::timeout, this, &TSqlListModel::readInBackground);
}

TSqlListModel::~TSqlListModel() { dropQuery(); }

void TSqlListModel::dropQuery()
{
    if (m_query && m_session)
        m_session->ReleaseQuery(m_query);
    else
        delete m_query;
    m_query = nullptr;
    m_onRow = false;
    m_backgroundTurn->stop();
}

void TSqlListModel::Open(TDMSession *Session, const QString &SQL, const TSQLParams *Params)
{
    beginResetModel();
    dropQuery();
    // The rows go, their buffers stay for the list read again.
    m_table.clear();
    m_shown = 0;
    m_keyColumn = -1;
    m_active = false;
    m_session = qobject_cast<TSQLSession *>(Session);
    try {
        if (!m_session)
            throw EVeltraError(QStringLiteral("The session does not run SQL"));
        m_query = m_session->CreateQuery();
        m_session->ExecSQL(m_query, SQL, Params, nullptr);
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
        readRows(m_pageSize);
    } catch (...) {
        dropQuery();
        m_table.setFields({});
        endResetModel();
        throw;
    }
    m_shown = m_table.rowCount();
    endResetModel();
    m_lastShow.start();
    emit Fetched(m_table.rowCount(), !m_query);
    m_awaitingPaint = m_firstPaintView != nullptr;
    scheduleBackground();
}

void TSqlListModel::Close()
{
    beginResetModel();
    dropQuery();
    m_table.setFields({});
    m_shown = 0;
    m_keyColumn = -1;
    m_active = false;
    endResetModel();
}

void TSqlListModel::readRows(int Rows)
{
    if (!m_query)
        return;
    const int fields = m_table.fieldCount();
    QVarLengthArray<QVariant, 32> values(fields);
    m_table.reserve(m_table.rowCount() + Rows);
    int read = 0;
    while (read < Rows) {
        // The session leaves an opened select on its first row.
        if (m_onRow)
            m_onRow = false;
        else if (!m_query->next())
            break;
        for (int i = 0; i < fields; ++i)
            values[i] = m_query->value(i);
        if (!m_table.appendRow(values.constData(), fields))
            throw EVeltraError(QStringLiteral("Invalid value in row %1").arg(m_table.rowCount() + 1));
        ++read;
    }
    if (read < Rows) {
        // The end of the cursor, or a failure: a list cut short must not pass for a whole one.
        const QSqlError error = m_query->lastError();
        dropQuery();
        if (error.type() != QSqlError::NoError)
            throw EVeltraError(error.text());
    }
}

void TSqlListModel::FetchAll() { fetch(true); }

void TSqlListModel::fetch(bool All)
{
    if (!m_query)
        return;
    try {
        do
            readRows(m_pageSize);
        while (All && m_query);
    } catch (...) {
        show();
        throw;
    }
    show();
}

QVariant TSqlListModel::Value(int Row, const QString &Field) const
{
    const int f = m_table.fieldIndex(Field);
    return Row >= 0 && Row < m_shown && f >= 0 ? m_table.value(Row, f) : QVariant();
}

int TSqlListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_shown; }

int TSqlListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.fieldCount();
}

QVariant TSqlListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown)
        return QVariant();
    if (role == DataRole::RowKey)
        return m_keyColumn >= 0 ? m_table.value(index.row(), m_keyColumn) : QVariant(index.row());
    if (role == Qt::EditRole || role == Qt::DisplayRole)
        return m_table.value(index.row(), index.column());
    return QVariant();
}

bool TSqlListModel::readColumn(int column, const int *rows, int count,
                               const std::function<void(int, const QVariant &)> &visit) const
{
    // A subclass may give other values through data() than those stored.
    if (typeid(*this) != typeid(TSqlListModel) || column < 0 || column >= m_table.fieldCount())
        return false;
    for (int i = 0; i < count; ++i) {
        const int r = rows[i];
        visit(i, r >= 0 && r < m_shown ? m_table.value(r, column) : QVariant());
    }
    return true;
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
    if (!parent.isValid())
        fetch(false);
}

void TSqlListModel::show()
{
    m_lastShow.start();
    if (m_shown < m_table.rowCount()) {
        beginInsertRows(QModelIndex(), m_shown, m_table.rowCount() - 1);
        m_shown = m_table.rowCount();
        endInsertRows();
    }
    emit Fetched(m_shown, !m_query);
}

void TSqlListModel::SetFirstPaintView(QObject *View)
{
    if (m_firstPaintView)
        m_firstPaintView->removeEventFilter(this);
    m_firstPaintView = View;
    if (View)
        View->installEventFilter(this);
}

bool TSqlListModel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::Paint && Watched == m_firstPaintView && m_awaitingPaint) {
        m_awaitingPaint = false;
        // Its turn comes once this paint is over.
        if (m_backgroundTurn->isActive())
            m_backgroundTurn->start(0);
    }
    return QAbstractTableModel::eventFilter(Watched, Event);
}

void TSqlListModel::scheduleBackground()
{
    if (!m_background || !m_query || m_backgroundTurn->isActive())
        return;
    // The view is a widget, known to this library by its properties only.
    const bool waitForPaint =
        m_awaitingPaint && m_firstPaintView && m_firstPaintView->property("visible").toBool();
    m_backgroundTurn->start(waitForPaint ? kFirstPaintWaitMs : 0);
}

void TSqlListModel::readInBackground()
{
    m_awaitingPaint = false;
    try {
        // A turn reads for a short slice of time, so the window stays
        // responsive, and shows what was read when the last show is a
        // while ago or the list is whole: the grid takes few large batches
        // instead of many small ones, and repaints a few times a second.
        QElapsedTimer clock;
        clock.start();
        // A batch of an eighth of what is shown or more lets the grid
        // rebuild once instead of placing its rows one by one.
        while (m_query && (clock.elapsed() < kBackgroundSliceMs || (m_table.rowCount() - m_shown) * 8 < m_shown))
            readRows(m_pageSize);
        if (!m_query || !m_lastShow.isValid() || m_lastShow.elapsed() >= kBackgroundShowMs)
            show();
    } catch (const EVeltraError &e) {
        show();
        // Nobody waits on this turn of the event loop to hear of it.
        Ui().message(e.message(), UiMessageKind::Error);
        return;
    }
    scheduleBackground();
}
