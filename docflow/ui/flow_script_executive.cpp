/*
 * Gives an administrator a console with three tabs: a script editor, a query editor with a result
 * grid, and a browser of tables and procedures. All SQL typed here or taken from the catalogue
 * goes through exec() on one session that belongs to the window, so its transaction stays pending
 * until Commit, Rollback or the closing of the window; structure changes take a separate path
 * there. Results reach the grids through fill(), and a result row that names a document can be
 * opened for editing in the main session. The constructor must connect the session before the
 * structure can be read, which happens when the form is shown.
 */
#include "flow_script_executive.h"
#include "codepage.h"
#include "flow_operations.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "fw_sql_split.h"
#include "sys_functions.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Shared title of the tray balloons shown for a failed script, a failed statement and a structure
// list that could not be read.
const QString kScriptFailed = QStringLiteral("Ошибка запуска скриптов");

// Lines are not wrapped, so one line on the screen is one line of the SQL text.
QPlainTextEdit *editor(QWidget *Parent, bool ReadOnly = false)
{
    auto *e = new QPlainTextEdit(Parent);
    e->setFont(QFont(QStringLiteral("Courier New")));
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    e->setReadOnly(ReadOnly);
    return e;
}

// Without captions the grid starts with no columns; such grids get them from the query when fill()
// runs with numbering. With captions the columns are fixed and a query has to return its fields in
// the same order.
QTableWidget *grid(QWidget *Parent, const QStringList &Captions = {})
{
    auto *g = new QTableWidget(Parent);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->hide();
    g->setColumnCount(int(Captions.size()));
    g->setHorizontalHeaderLabels(Captions);
    return g;
}

// The parent is passed separately because the bar is not yet installed in a page when the buttons
// are made, so it could not give them one.
QPushButton *button(QWidget *Parent, QLayout *Bar, const QString &Caption, const QString &Hint = QString())
{
    auto *b = new QPushButton(Caption, Parent);
    b->setToolTip(Hint);
    Bar->addWidget(b);
    return b;
}

// Returns -1 when there is no such caption. Case is ignored because servers may return names in
// capitals while a query may use its own alias: doc_id and DOC_ID are the same column here. A
// column without a header item is passed over.
int columnOf(const QTableWidget *Grid, const QString &Name)
{
    for (int c = 0; c < Grid->columnCount(); ++c)
        if (Grid->horizontalHeaderItem(c) && Grid->horizontalHeaderItem(c)->text().compare(Name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}
} // namespace

TFormFlowScriptExecutive::TFormFlowScriptExecutive(QWidget *AOwner, const QString &Section)
    : TFormBaseMDI(AOwner, Section)
{
    // The console runs any statement: it is the administrators'.
    if (!IsAdministrator())
        raiseError(QStringLiteral("Запуск скриптов доступен только администраторам."));
    setWindowTitle(QStringLiteral("Запуск скриптов"));
    Pages = new QTabWidget(this);

    // ---- scripts
    auto *scriptPage = new QWidget(Pages);
    auto *scriptBar = new QHBoxLayout;
    QPushButton *btScript = button(scriptPage, scriptBar, QStringLiteral("Выполнить скрипт"), QStringLiteral("Execute as Script (F9)"));
    QPushButton *btStatement = button(scriptPage, scriptBar, QStringLiteral("Выполнить"), QStringLiteral("Execute statement (Ctrl+Enter)"));
    QPushButton *btRollback = button(scriptPage, scriptBar, QStringLiteral("Rollback"));
    QPushButton *btCommit = button(scriptPage, scriptBar, QStringLiteral("Commit"));
    QPushButton *btLoad = button(scriptPage, scriptBar, QStringLiteral("Загрузить"));
    QPushButton *btSave = button(scriptPage, scriptBar, QStringLiteral("Сохранить"));
    scriptBar->addStretch();
    ScriptEditor = editor(scriptPage);
    auto *scriptLay = new QVBoxLayout(scriptPage);
    scriptLay->addLayout(scriptBar);
    scriptLay->addWidget(ScriptEditor, 1);
    Pages->addTab(scriptPage, QStringLiteral("Запуск скриптов"));

    // ---- query
    auto *queryPage = new QWidget(Pages);
    auto *queryBar = new QHBoxLayout;
    QPushButton *btQuery = button(queryPage, queryBar, QStringLiteral("Выполнить"), QStringLiteral("Execute (F9)"));
    QPushButton *btQCommit = button(queryPage, queryBar, QStringLiteral("Commit"));
    QPushButton *btQRollback = button(queryPage, queryBar, QStringLiteral("Rollback"));
    QPushButton *btQLoad = button(queryPage, queryBar, QStringLiteral("Загрузить"));
    QPushButton *btQSave = button(queryPage, queryBar, QStringLiteral("Сохранить"));
    QPushButton *btDoc = button(queryPage, queryBar, QStringLiteral("Редактирование док-та"), QStringLiteral("F3"));
    queryBar->addStretch();
    QueryPages = new QTabWidget(queryPage);
    QueryEditor = editor(QueryPages);
    QueryPages->addTab(QueryEditor, QStringLiteral("SQL"));
    auto *results = new QWidget(QueryPages);
    ResultGrid = grid(results);
    StatusLine = new QLabel(results);
    auto *resultsLay = new QVBoxLayout(results);
    resultsLay->setContentsMargins(0, 0, 0, 0);
    resultsLay->addWidget(ResultGrid, 1);
    resultsLay->addWidget(StatusLine);
    // This page has index 1, and both RunQuery() and EditDocument() use that number. A page
    // inserted before it would break them.
    QueryPages->addTab(results, QStringLiteral("Результаты"));
    auto *queryLay = new QVBoxLayout(queryPage);
    queryLay->addLayout(queryBar);
    queryLay->addWidget(QueryPages, 1);
    Pages->addTab(queryPage, QStringLiteral("SQL редактор"));

    // ---- structure
    auto *structurePage = new QSplitter(Pages);
    auto *lists = new QTabWidget(structurePage);
    Tables = new QListWidget(lists);
    Procedures = new QListWidget(lists);
    lists->addTab(Tables, QStringLiteral("Таблицы"));
    lists->addTab(Procedures, QStringLiteral("Процедуры"));
    StructureDetail = new QStackedWidget(structurePage);
    TablePages = new QTabWidget(StructureDetail);
    // The captions follow the field order of the ctFields statement, seven of each. fill() matches
    // them by position only, so a column added to one side must be added to the other at the same
    // place.
    FieldsGrid = grid(TablePages, {QStringLiteral("Field Name"), QStringLiteral("Field Type"), QStringLiteral("Size"),
                                   QStringLiteral("Precision"), QStringLiteral("Scale"), QStringLiteral("Subtype"),
                                   QStringLiteral("Not Null")});
    TablePages->addTab(FieldsGrid, QStringLiteral("Fields"));
    auto *constraints = new QTabWidget(TablePages);
    PrimaryKeyGrid = grid(constraints, {QStringLiteral("On Field")});
    ForeignKeysGrid = grid(constraints, {QStringLiteral("On Field"), QStringLiteral("FK Table"), QStringLiteral("Index name"),
                                         QStringLiteral("Constraint Name")});
    constraints->addTab(PrimaryKeyGrid, QStringLiteral("1.Primary key"));
    constraints->addTab(ForeignKeysGrid, QStringLiteral("2.Foreign keys"));
    TablePages->addTab(constraints, QStringLiteral("Constraints"));
    DataGrid = grid(TablePages);
    TablePages->addTab(DataGrid, QStringLiteral("Data"));
    DependenciesGrid = grid(TablePages, {QStringLiteral("Table Name"), QStringLiteral("Field Name")});
    TablePages->addTab(DependenciesGrid, QStringLiteral("Dependencies"));
    ProcedureEditor = editor(StructureDetail, true);
    // The order of these two pages must repeat the order of the list tabs: 0 is tables, 1 is
    // procedures. The tab index is passed straight to the stack below.
    StructureDetail->addWidget(TablePages);
    StructureDetail->addWidget(ProcedureEditor);
    structurePage->setStretchFactor(1, 3);
    Pages->addTab(structurePage, QStringLiteral("Структура"));

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Pages);
    resize(900, 600);

    // ---- commands: errors are shown here, never thrown into the event loop
    const auto guardedRun = [this](auto Command) {
        return [this, Command] {
            try {
                (this->*Command)();
            } catch (const EAbort &) {
            } catch (const EVeltraError &e) {
                Ui().message(e.message(), UiMessageKind::Error);
            }
        };
    };
    aRunScript = new QAction(QStringLiteral("Execute as Script"), this);
    aRunScript->setShortcut(QKeySequence(Qt::Key_F9));
    aRunStatement = new QAction(QStringLiteral("Execute statement"), this);
    aRunStatement->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    aRunQuery = new QAction(QStringLiteral("Выполнить"), this);
    aRunQuery->setShortcut(QKeySequence(Qt::Key_F9));
    aEditDoc = new QAction(QStringLiteral("Редактирование док-та"), this);
    aEditDoc->setShortcut(QKeySequence(Qt::Key_F3));
    // F9 belongs to two actions, one on each page. Limiting the shortcut to the page and its
    // children lets the focus pick the right one; with a window-wide context the key would be
    // ambiguous and Qt would trigger neither.
    for (QAction *a : {aRunScript, aRunStatement, aRunQuery, aEditDoc})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    scriptPage->addActions({aRunScript, aRunStatement});
    queryPage->addActions({aRunQuery, aEditDoc});
    connect(aRunScript, &QAction::triggered, this, guardedRun(&TFormFlowScriptExecutive::RunScript));
    connect(aRunStatement, &QAction::triggered, this, guardedRun(&TFormFlowScriptExecutive::RunStatement));
    connect(aRunQuery, &QAction::triggered, this, guardedRun(&TFormFlowScriptExecutive::RunQuery));
    connect(aEditDoc, &QAction::triggered, this, guardedRun(&TFormFlowScriptExecutive::EditDocument));
    // The buttons go through the actions rather than calling the commands, so the shortcut and the
    // button share one handler and one enabled state.
    connect(btScript, &QPushButton::clicked, aRunScript, &QAction::trigger);
    connect(btStatement, &QPushButton::clicked, aRunStatement, &QAction::trigger);
    connect(btQuery, &QPushButton::clicked, aRunQuery, &QAction::trigger);
    connect(btDoc, &QPushButton::clicked, aEditDoc, &QAction::trigger);
    // Both pages work in the same session, so either Commit button also commits what was done on
    // the other page, and the same holds for Rollback.
    for (QPushButton *b : {btCommit, btQCommit})
        connect(b, &QPushButton::clicked, this, guardedRun(&TFormFlowScriptExecutive::Commit));
    for (QPushButton *b : {btRollback, btQRollback})
        connect(b, &QPushButton::clicked, this, guardedRun(&TFormFlowScriptExecutive::Rollback));
    connect(btLoad, &QPushButton::clicked, this, [this] { loadFile(ScriptEditor); });
    connect(btQLoad, &QPushButton::clicked, this, [this] { loadFile(QueryEditor); });
    connect(btSave, &QPushButton::clicked, this, [this] { saveFile(ScriptEditor); });
    connect(btQSave, &QPushButton::clicked, this, [this] { saveFile(QueryEditor); });
    // The document command is re-evaluated on each page change as well as after a query.
    connect(QueryPages, &QTabWidget::currentChanged, this, [this] { aEditDoc->setEnabled(DocumentCommandEnabled()); });
    // A double click triggers the action too, so when the action is disabled the click does
    // nothing, just like F3 and the button.
    connect(ResultGrid, &QTableWidget::cellDoubleClicked, aEditDoc, &QAction::trigger);
    connect(Tables, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *Item) {
        try {
            ShowTable(Item->text());
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
    connect(Procedures, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *Item) {
        try {
            ShowProcedure(Item->text());
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
    connect(lists, &QTabWidget::currentChanged, StructureDetail, &QStackedWidget::setCurrentIndex);

    // A connection of its own, as the logged-in user.
    auto *main = qobject_cast<TSDSession *>(MainSession());
    if (!main)
        raiseError(QStringLiteral("Нет подключения к базе данных."));
    // The new session is made through the meta-object of the main one, so it has the same concrete
    // class and speaks to the same kind of server without this window knowing which. It has no
    // parent: m_session is its owner. Parameters and user name must be copied before Connect().
    // Being separate, its commits and rollbacks leave the transaction of the main session alone.
    m_session.reset(qobject_cast<TSDSession *>(main->metaObject()->newInstance(Q_ARG(TFWObject *, nullptr))));
    m_session->Params = main->Params;
    m_session->UserName = main->UserName;
    m_session->Connect();
}

TFormFlowScriptExecutive::~TFormFlowScriptExecutive()
{
    // What was neither committed nor rolled back goes with the window.
    if (m_session) {
        // An exception must not leave a destructor, so a failure of the connection at this point
        // is swallowed.
        try {
            m_session->Rollback();
            m_session->Disconnect();
        } catch (const EVeltraError &) {
        }
    }
}

void TFormFlowScriptExecutive::FormShow()
{
    TFormBaseMDI::FormShow();
    // If the catalogue cannot be read the window still opens, with a balloon; scripts and queries
    // do not depend on the lists.
    try {
        LoadStructure();
    } catch (const EVeltraError &e) {
        ShowTrayBalloon(kScriptFailed, e.message(), BalloonKind::Error);
    }
}

// Returns the catalogue statement for the server of the session, or an empty string when there is
// none: no session, or MSSql. Every kind other than Oracle and MSSql gets the rdb$ text. The
// branches for one item return the same columns in the same order, since the callers read them by
// position. Statements about one object take its name as :name.
QString TFormFlowScriptExecutive::CatalogueSQL(TSDSession *Session, Catalogue What)
{
    const bool oracle = Session && Session->Kind() == TSqlDbKind::Oracle;
    if (!Session || Session->Kind() == TSqlDbKind::MSSql)
        return QString();
    switch (What) {
    case ctTables:
        return oracle ? QStringLiteral("select table_name from user_tables order by 1")
                      : QStringLiteral("select rdb$relation_name table_name from rdb$relations "
                                       "where rdb$view_blr is null and rdb$system_flag = 0 order by 1");
    // The last column is called nullable but holds the opposite: 1 means the field does not accept
    // null, 0 that it does. That is what the "Not Null" caption of the grid expects. Both branches
    // order the fields by their position in the table.
    case ctFields:
        return oracle ? QStringLiteral(
                            "select column_name, decode(data_type, 'NUMBER', 16, 'VARCHAR2', 37, 'CHAR', 37, 'DATE', 35, "
                            "'LONG', 261, 'LONG RAW', 261, 0) data_type, data_length, data_precision, data_scale, "
                            "decode(data_type, 'LONG', 1, 0) data_sub_type, decode(nullable, 'N', 1, 0) nullable "
                            "from user_tab_columns where table_name = :name order by column_id")
                      : QStringLiteral(
                            "select f.rdb$field_name column_name, decode(fs.rdb$field_type, 16, 'NUMERIC', 35, "
                            "'TIMESTAMP', 37, 'VARCHAR', 7, 'SMALLINT', 261, 'BLOB', fs.rdb$field_type) data_type, "
                            "fs.rdb$field_length data_length, fs.rdb$field_precision data_precision, "
                            "fs.rdb$field_scale data_scale, fs.rdb$field_sub_type data_sub_type, "
                            "coalesce(f.rdb$null_flag, 0) nullable from rdb$relation_fields f "
                            "left join rdb$fields fs on fs.rdb$field_name = f.rdb$field_source "
                            "where f.rdb$relation_name = :name order by f.rdb$field_position");
    case ctPrimaryKey:
        return oracle ? QStringLiteral("select substr(a.column_name, 1, 250) column_name from user_cons_columns a, "
                                       "user_constraints b where a.constraint_name = b.constraint_name "
                                       "and b.constraint_type = 'P' and a.table_name = :name")
                      : QStringLiteral("select i.rdb$field_name column_name from rdb$relation_constraints rc, "
                                       "rdb$index_segments i where i.rdb$index_name = rc.rdb$index_name "
                                       "and rc.rdb$constraint_type = 'PRIMARY KEY' and rc.rdb$relation_name = :name");
    // One row is returned for each field of a foreign key, so a key of two fields takes two rows
    // with the same constraint name. In the Oracle text the outer join (+) keeps a key whose
    // target constraint is not listed in user_constraints; its table name is then empty.
    case ctForeignKeys:
        return oracle ? QStringLiteral("select substr(a.column_name, 1, 250) column_name, c.table_name, "
                                       "'' index_name, b.constraint_name from user_cons_columns a, user_constraints b, "
                                       "user_constraints c where a.constraint_name = b.constraint_name "
                                       "and b.constraint_type = 'R' and b.r_constraint_name = c.constraint_name(+) "
                                       "and a.table_name = :name")
                      : QStringLiteral("select e.rdb$field_name column_name, c.rdb$relation_name table_name, "
                                       "e.rdb$index_name index_name, a.rdb$constraint_name constraint_name "
                                       "from rdb$ref_constraints b, rdb$relation_constraints a, "
                                       "rdb$relation_constraints c, rdb$index_segments e "
                                       "where a.rdb$constraint_type = 'FOREIGN KEY' "
                                       "and a.rdb$constraint_name = b.rdb$constraint_name "
                                       "and b.rdb$const_name_uq = c.rdb$constraint_name "
                                       "and a.rdb$index_name = e.rdb$index_name and a.rdb$relation_name = :name");
    // The reverse of ctForeignKeys: here :name is the table referred to, and the rows are the
    // tables and fields whose foreign keys point at it.
    case ctDependencies:
        return oracle ? QStringLiteral("select table_name, column_name from user_cons_columns c "
                                       "where constraint_name in (select constraint_name from user_constraints "
                                       "where constraint_type = 'R' and r_constraint_name in "
                                       "(select constraint_name from user_cons_columns where table_name = :name))")
                      : QStringLiteral("select a.rdb$relation_name table_name, e.rdb$field_name column_name "
                                       "from rdb$ref_constraints b, rdb$relation_constraints a, "
                                       "rdb$relation_constraints c, rdb$index_segments d, rdb$index_segments e "
                                       "where a.rdb$constraint_type = 'FOREIGN KEY' "
                                       "and a.rdb$constraint_name = b.rdb$constraint_name "
                                       "and b.rdb$const_name_uq = c.rdb$constraint_name "
                                       "and c.rdb$index_name = d.rdb$index_name and a.rdb$index_name = e.rdb$index_name "
                                       "and c.rdb$relation_name = :name order by a.rdb$relation_name, e.rdb$field_name");
    // The name comes first and the source second, in this statement and the next one.
    // LoadStructure() reads column 0 and ShowProcedure() column 1. The Oracle texts return an
    // empty source.
    case ctProcedures:
        return oracle ? QStringLiteral("select object_name procedure_name, '' procedure_source from user_procedures "
                                       "where object_type = 'PROCEDURE' or object_type = 'FUNCTION' order by 1")
                      : QStringLiteral("select rdb$procedure_name procedure_name, rdb$procedure_source procedure_source "
                                       "from rdb$procedures order by rdb$procedure_name");
    case ctProcedureSource:
        return oracle ? QStringLiteral("select object_name procedure_name, '' procedure_source from user_procedures "
                                       "where object_name = :name")
                      : QStringLiteral("select rdb$procedure_name procedure_name, rdb$procedure_source procedure_source "
                                       "from rdb$procedures where rdb$procedure_name = :name");
    }
    return QString();
}

namespace {
// A change of the structure is committed at once, as isql does: the next
// statement of the script may already use what it made.
bool isDDL(const QString &SQL)
{
    // Only the first words count, after blanks and in any case: "  create table t" matches,
    // "select" does not. The closing \b demands a whole word, and SET matches only together with
    // GENERATOR. The expression is static, so it is compiled once.
    static const QRegularExpression ddl(
        QStringLiteral("^\\s*(CREATE|ALTER|DROP|RECREATE|COMMENT|GRANT|REVOKE|DECLARE\\s+EXTERNAL|SET\\s+GENERATOR)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(SQL).hasMatch();
}
} // namespace

// Runs one statement in the session of the window and throws EVeltraError when it fails; the
// caller decides how to show it. A valid Name is bound to :name, an invalid QVariant means there
// is nothing to bind. The SQL monitor, if installed, gets the text before the run and the error
// after a failure.
void TFormFlowScriptExecutive::exec(QSqlQuery &Query, const QString &SQL, const QVariant &Name)
{
    if (SQLMonitorInstalled())
        NotifySQLMonitor(m_session.get(), SQL);
    if (isDDL(SQL) && !Name.isValid()) {
        try {
            m_session->ExecDDL(SQL);
        } catch (const EVeltraError &e) {
            if (SQLMonitorInstalled())
                NotifySQLMonitor(m_session.get(), e.message());
            throw;
        }
        // Query was never executed on this path. A caller that still passes it to fill() gets an
        // empty record and no rows: after a CREATE in the query editor the result grid has the
        // number column alone.
        return;
    }
    m_session->CheckTransaction();
    // Must be set before the statement runs. It spares the driver from caching rows, and it means
    // that a result can be read only once, from first to last, as fill() does.
    Query.setForwardOnly(true);
    bool ok = Query.prepare(SQL);
    // The name is bound only if prepare succeeded, and exec is skipped otherwise, so the error
    // read below is that of the step that failed.
    if (ok && Name.isValid())
        Query.bindValue(QStringLiteral(":name"), Name);
    ok = ok && Query.exec();
    if (!ok) {
        const QString error = Query.lastError().text().trimmed();
        if (SQLMonitorInstalled())
            NotifySQLMonitor(m_session.get(), error);
        throw EVeltraError(error);
    }
}

// Replaces the contents of Grid with the rows of Query. With Numbered the columns are rebuilt from
// the query and a row number is put in front: a query of 3 fields gives 4 columns, field 0 landing
// in column 1. Without it the captions stay and field 0 goes to column 0.
void TFormFlowScriptExecutive::fill(QTableWidget *Grid, QSqlQuery &Query, bool Numbered)
{
    Grid->setUpdatesEnabled(false);
    // The field names come from the executed query itself, so the captions are right even when it
    // returns no rows.
    const QSqlRecord record = Query.record();
    const int first = Numbered ? 1 : 0;
    QStringList captions;
    if (Numbered) {
        captions << QStringLiteral("№пп");
        for (int c = 0; c < record.count(); ++c)
            captions << record.fieldName(c);
        Grid->setColumnCount(int(captions.size()));
        Grid->setHorizontalHeaderLabels(captions);
    }
    Grid->setRowCount(0);
    int row = 0;
    while (Query.next()) {
        Grid->insertRow(row);
        if (Numbered)
            Grid->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        // The second condition matters for grids with fixed captions: fields beyond the last
        // caption are left out.
        for (int c = 0; c < record.count() && first + c < Grid->columnCount(); ++c) {
            const QVariant v = Query.value(c);
            // Texts are trimmed because fixed-length CHAR values arrive padded with blanks. A null
            // becomes an empty cell.
            Grid->setItem(row, first + c, new QTableWidgetItem(v.typeId() == QMetaType::QString ? v.toString().trimmed()
                                                                                                : v.toString()));
        }
        ++row;
    }
    Grid->resizeColumnsToContents();
    Grid->setUpdatesEnabled(true);
}

// Runs the statements of the editor one by one and stops at the first failure. What ran before it
// is not undone: in "insert; wrong; insert" the first insert waits for Commit or Rollback and the
// third statement is never reached.
void TFormFlowScriptExecutive::RunScript()
{
    const QString text = ScriptEditor->toPlainText();
    if (SQLMonitorInstalled())
        NotifySQLMonitor(m_session.get(), text);
    for (const QString &statement : SplitSqlScript(text)) {
        // A fresh query for each statement, so its cursor is closed before the next one starts.
        QSqlQuery q(m_session->DataConnection());
        try {
            exec(q, statement);
        } catch (const EVeltraError &e) {
            ShowTrayBalloon(kScriptFailed, e.message(), BalloonKind::Error);
            // The balloon has already reported the error; the abort only ends the command, and
            // guardedRun stays silent about it.
            raiseAbort();
        }
    }
}

// Sends the whole editor text as one statement, without splitting. A procedure body with
// semicolons inside therefore reaches the server in one piece.
void TFormFlowScriptExecutive::RunStatement()
{
    const QString text = ScriptEditor->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    QSqlQuery q(m_session->DataConnection());
    try {
        exec(q, text);
    } catch (const EVeltraError &e) {
        ShowTrayBalloon(kScriptFailed, e.message(), BalloonKind::Error);
        raiseAbort();
    }
}

// Unlike the script commands it catches nothing: an error goes to guardedRun and its message box.
// The lines after exec() are then skipped, so the previous result, its time and the current page
// stay as they were.
void TFormFlowScriptExecutive::RunQuery()
{
    // Line breaks stay: they may be the only blank between two words, or part of a text.
    const QString text = QueryEditor->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    QElapsedTimer clock;
    clock.start();
    QSqlQuery q(m_session->DataConnection());
    exec(q, text);
    fill(ResultGrid, q, true);
    m_hasResult = true;
    // The clock is read after the grid is filled, so the time covers fetching and showing the rows
    // as well as the execution.
    StatusLine->setText(QStringLiteral("Время выполнения: ") + QString::number(clock.elapsed()) +
                        QStringLiteral(" милисек."));
    QueryPages->setCurrentIndex(1);
    // Needed besides the page-change handler: when the query is run again with the results page
    // already open, the index does not change and no signal comes, yet the columns may be
    // different.
    aEditDoc->setEnabled(DocumentCommandEnabled());
}

void TFormFlowScriptExecutive::Commit() { m_session->Commit(); }

void TFormFlowScriptExecutive::Rollback() { m_session->Rollback(); }

void TFormFlowScriptExecutive::LoadStructure()
{
    Tables->clear();
    Procedures->clear();
    const QString tables = CatalogueSQL(m_session.get(), ctTables);
    // An empty statement means that the server has no catalogue texts here; both lists stay empty,
    // so there is nothing to double-click.
    if (tables.isEmpty())
        return;
    QSqlQuery q(m_session->DataConnection());
    exec(q, tables);
    // Catalogue names can be padded with blanks. They are trimmed because the text of the item is
    // used later as the name to bind and to quote.
    while (q.next())
        Tables->addItem(q.value(0).toString().trimmed());
    QSqlQuery p(m_session->DataConnection());
    exec(p, CatalogueSQL(m_session.get(), ctProcedures));
    while (p.next())
        Procedures->addItem(p.value(0).toString().trimmed());
}

void TFormFlowScriptExecutive::ShowTable(const QString &Table)
{
    // Pairs each catalogue statement with the grid that has the matching captions. The grids are
    // filled in turn, so an error in one step leaves the later grids with the previous table.
    const struct
    {
        Catalogue what;
        QTableWidget *grid;
    } steps[] = {{ctFields, FieldsGrid}, {ctPrimaryKey, PrimaryKeyGrid}, {ctForeignKeys, ForeignKeysGrid}};
    for (const auto &s : steps) {
        QSqlQuery q(m_session->DataConnection());
        exec(q, CatalogueSQL(m_session.get(), s.what), Table);
        fill(s.grid, q, false);
    }
    {
        // The name comes from the catalogue, quoted as a name.
        QString quoted = Table;
        // An object name cannot be bound as a parameter, so it goes into the text. Quotes inside
        // it are doubled: A"B becomes "A""B". Quoting also keeps the case exactly as the catalogue
        // stores it.
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        QSqlQuery q(m_session->DataConnection());
        exec(q, QStringLiteral("SELECT * FROM \"") + quoted + QLatin1Char('"'));
        fill(DataGrid, q, true);
    }
    QSqlQuery q(m_session->DataConnection());
    exec(q, CatalogueSQL(m_session.get(), ctDependencies), Table);
    fill(DependenciesGrid, q, false);
}

void TFormFlowScriptExecutive::ShowProcedure(const QString &Procedure)
{
    QSqlQuery q(m_session->DataConnection());
    exec(q, CatalogueSQL(m_session.get(), ctProcedureSource), Procedure);
    // If the procedure is no longer found the editor is cleared, so that the source of another one
    // does not remain on view.
    ProcedureEditor->setPlainText(q.next() ? q.value(1).toString() : QString());
}

// True until the first successful query, and after that only if the result has both identifier
// columns. EditDocument() makes its own checks, so the early true does no more than keep the
// command lit.
bool TFormFlowScriptExecutive::DocumentCommandEnabled() const
{
    return !m_hasResult || (columnOf(ResultGrid, QStringLiteral("DOC_ID")) >= 0 &&
                            columnOf(ResultGrid, QStringLiteral("FLOW_PROCESS_IN_ID")) >= 0);
}

void TFormFlowScriptExecutive::EditDocument()
{
    const int docColumn = columnOf(ResultGrid, QStringLiteral("DOC_ID"));
    const int processColumn = columnOf(ResultGrid, QStringLiteral("FLOW_PROCESS_IN_ID"));
    const int row = ResultGrid->currentRow();
    // The command works on the selected row of the visible results page; in any other state it
    // quietly does nothing.
    if (QueryPages->currentIndex() != 1 || docColumn < 0 || processColumn < 0 || row < 0)
        return;
    const auto value = [&](int Column) {
        const QTableWidgetItem *item = ResultGrid->item(row, Column);
        // The identifier is read back from the cell text. A missing item, an empty cell of a null
        // or a text that is not a number gives 0, and the check below treats 0 as no document.
        return item ? item->text().toLongLong() : 0;
    };
    const TObjectID doc = value(docColumn), process = value(processColumn);
    if (doc == 0 || process == 0)
        return;
    // The document is edited as in its list: in the main session, with its own commit.
    TProcOperationsDoc ops;
    ops.FastMode = true;
    ops.Session = MainSession();
    ops.Operation = foEdit;
    ops.ProcessInID = process;
    ops.DocID = doc;
    ops.KeepOpen = true;
    ops.Execute();
}

void TFormFlowScriptExecutive::loadFile(QPlainTextEdit *Editor)
{
    const QString name = Ui().chooseOpenFile(QStringLiteral("Загрузить"), QString(),
                                             QStringLiteral("sql files (*sql*);;text files (*.txt);;all files (*.*)"));
    if (name.isEmpty())
        return;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        Ui().message(QStringLiteral("Не удалось открыть файл ") + name, UiMessageKind::Error);
        return;
    }
    const QByteArray bytes = f.readAll();
    // Files of the program are in its code page; newer ones may be UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work when its result is converted to QString, so the text has to be
    // stored before hasError() is asked. Example: "Пр" in Windows-1251 is the bytes CF F0; CF
    // opens a two-byte UTF-8 sequence that F0 cannot continue, so an error is noted and the bytes
    // are read again in the code page. Plain ASCII gives the same text either way.
    const QString text = utf8.decode(bytes);
    Editor->setPlainText(utf8.hasError() ? fromWin1251(bytes) : text);
}

void TFormFlowScriptExecutive::saveFile(QPlainTextEdit *Editor)
{
    const QString name = Ui().chooseSaveFile(QStringLiteral("Сохранить"), QString(),
                                             QStringLiteral("sql files (*sql*);;text files (*.txt);;all files (*.*)"));
    if (name.isEmpty())
        return;
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Ui().message(QStringLiteral("Не удалось записать файл ") + name, UiMessageKind::Error);
        return;
    }
    // The text is written in the program's code page whatever encoding it was loaded from, so a
    // UTF-8 file saved over itself changes its encoding.
    f.write(toWin1251(Editor->toPlainText()));
}

void registerScriptExecutiveWindow()
{
    RegisterFormClass(TFormClassOf<TFormFlowScriptExecutive>(), QStringLiteral("Запуск скриптов"));
}
