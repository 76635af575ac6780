#pragma once
// The rows of a list window in dataset mode: the result of its list-mode
// script, read from one open cursor of the session page by page. The first
// page is read when the statement opens, so the first screen shows at once;
// the grid asks for more through canFetchMore/fetchMore as it needs rows,
// and with background reading on, the rest is read one page per turn of the
// event loop, so the window stays responsive and the whole list arrives soon.
// It keeps the grid's source contract: declared field types from the
// statement's columns, the "ID" column (when there is one) as the row key,
// one reset per open. Rows are kept column by column (CompactTable), so a
// long list costs little memory; the views still read QVariants.
#include "column_reader.h"
#include "compact_table.h"
#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QPointer>
#include <memory>

class QSqlQuery;
class QTimer;
class TDMSession;
class TSQLParams;
class TSQLSession;

class TSqlListModel : public QAbstractTableModel, public ColumnReader
{
    Q_OBJECT
public:
    explicit TSqlListModel(QObject *Parent = nullptr);
    ~TSqlListModel() override;

    // Runs SQL (a select) on the session and reads the first page; Params
    // gives the values of the statement's ":name" parameters. An error of
    // the statement propagates with the session's message; the model is
    // then empty.
    void Open(TDMSession *Session, const QString &SQL, const TSQLParams *Params = nullptr);
    void Close();
    bool Active() const { return m_active; }
    // Reads every row still waiting in the cursor.
    void FetchAll();
    bool AllFetched() const { return !m_query; }
    void SetPageSize(int Rows) { m_pageSize = qMax(1, Rows); }
    void SetBackgroundFetch(bool On) { m_background = On; }
    // The view that shows the rows: after an open, the background read waits
    // until it has painted the first page (a little while at most; not at all
    // when it is hidden), so that the first screen comes first.
    void SetFirstPaintView(QObject *View);

    int FieldIndex(const QString &Name) const { return m_table.fieldIndex(Name); }
    QVariant Value(int Row, const QString &Field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // The shown rows' values, as data() gives them.
    bool readColumn(int column, const int *rows, int count,
                    const std::function<void(int, const QVariant &)> &visit) const override;

signals:
    // After each page read: rows so far, and whether the cursor is done.
    void Fetched(int Rows, bool Done);

private:
    // Reads up to Rows more rows into the table, not yet shown to the
    // views; drops the cursor at its end.
    void readRows(int Rows);
    // Reads a page, or every row left, and shows them.
    void fetch(bool All);
    // Shows the rows read since the last show and tells the Fetched listeners.
    void show();
    void scheduleBackground();
    void readInBackground();
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    static constexpr int kBackgroundSliceMs = 50;
    // The grid rebuilds and repaints on every show: while the background
    // read goes on, a few times a second shows the list growing.
    static constexpr int kBackgroundShowMs = 250;
    static constexpr int kFirstPaintWaitMs = 100;
    void dropQuery();

    QPointer<TSQLSession> m_session;
    QSqlQuery *m_query = nullptr;
    CompactTable m_table;
    int m_shown = 0; // rows the views know of
    int m_keyColumn = -1;
    int m_pageSize = 500;
    bool m_active = false;
    bool m_background = false;
    // A timer rather than a queued call, whose turn would come before the
    // paints waiting in the event queue.
    QTimer *m_backgroundTurn = nullptr;
    QPointer<QObject> m_firstPaintView;
    bool m_awaitingPaint = false;
    bool m_onRow = false; // the cursor stands on a row not yet read
    QElapsedTimer m_lastShow;
};
