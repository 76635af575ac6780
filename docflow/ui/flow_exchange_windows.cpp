/*
 * Builds four grid windows for exchanging documents as files: an export queue, an import queue and
 * a log for each direction. The constructors add columns and actions to a base grid window, and
 * AfterOpenMDI then loads the list by a refresh. Commands wired through showingErrors may throw
 * freely, because an EVeltraError ends there as a message. The import queue reads its list from
 * the exchange session, so that session has to be connected before a list is created and is
 * disconnected when the window closes. The import log is the export log's window with a few
 * columns and actions changed in its constructor.
 */
#include "flow_exchange_windows.h"
#include "flow_import_run.h"
#include "flow_xml_export.h"
#include "form_registry.h"
#include "form_services_ui.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_object.h"
#include "grid_column.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sys_helpers.h"
#include "sys_user_group.h"
#include "sys_rights.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Field names are decoded as Latin-1 but captions as UTF-8, because the captions are Russian
// narrow literals that Latin-1 would garble. The columns are read-only: rows here are handled by
// commands, not typed into.
GridColumn column(const char *Field, const char *Caption, int Width)
{
    GridColumn c;
    c.name = c.fieldName = QString::fromLatin1(Field);
    c.caption = QString::fromUtf8(Caption);
    c.width = Width;
    c.readOnly = true;
    return c;
}

void addColumns(GridView *Grid, std::initializer_list<GridColumn> Columns)
{
    for (const GridColumn &c : Columns)
        Grid->columns()->addColumn(c);
    // Called once after the whole list is in, so the grid learns of the new columns in one go.
    Grid->columns()->changed();
}

// Runs a command inside a slot. EAbort ends the command without a word, and EVeltraError becomes
// an error message. Other exception types pass through, so a command called this way should report
// its failures as EVeltraError.
template <class F> void showingErrors(F &&Command)
{
    try {
        Command();
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

QAction *windowAction(QWidget *Window, QMenu *Menu, const char *Name, const QString &Caption, const QKeySequence &Key)
{
    auto *a = new QAction(Caption, Window);
    a->setObjectName(QLatin1String(Name));
    if (!Key.isEmpty()) {
        a->setShortcut(Key);
        // The shortcut works only while the focus is in this window or a child of it. Both queues
        // use Ctrl+Return, and with a wider context two open queues would make that key ambiguous.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    // A shortcut with a widget context needs its action added to that widget; the entry in the
    // menu alone would not tie the key to the window.
    Window->addAction(a);
    Menu->addAction(a);
    return a;
}

// The queues show what the exchange has waiting: choosing several rows and
// the tree administration have no use there.
void hideQueueMenus(TFormBaseDBGrid *Window)
{
    if (Window->pmMultiSelect)
        Window->pmMultiSelect->setVisible(false);
    // The entry that opens a submenu is the menu's menuAction(), so that is what gets hidden.
    if (Window->btTreeAdmin)
        Window->btTreeAdmin->menuAction()->setVisible(false);
}

} // namespace

// ---- the export queue

TFormFlowExport::TFormFlowExport(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Очередь на экспорт"));
    addColumns(Grid, {column("ProcessOutName", "Название процесса", 180), column("Description", "Описание", 220),
                      column("ProcessOut.OrgKod", "Код организации", 100), column("Owner", "Пользователь", 90),
                      column("ChangeTime", "Время поступления", 120)});
    aExportRun = windowAction(this, pmMainMenu, "aExportRun", QStringLiteral("Экспортировать"),
                              QKeySequence(QStringLiteral("Ctrl+Return")));
    aDeleteAll = windowAction(this, pmMainMenu, "aDeleteAll", QStringLiteral("Удалить все"), QKeySequence());
    connect(aExportRun, &QAction::triggered, this, [this] { showingErrors([this] { ExportExecute(); }); });
    connect(aDeleteAll, &QAction::triggered, this, [this] { showingErrors([this] { DeleteAllExecute(); }); });
    hideQueueMenus(this);
    resize(800, 420);
}

// If the run throws, the refresh is skipped and the error goes straight to showingErrors.
// ImportExecute differs here, as it refreshes after a failure too.
void TFormFlowExport::ExportExecute()
{
    RunQueuedExports(qobject_cast<TpdExportList *>(List.data()));
    RefreshExecute(true);
}

void TFormFlowExport::DeleteAllExecute()
{
    if (!List)
        return;
    TDMSession *session = GetSession();
    // DeleteAll and Save form one unit: with AutoCommit they are committed together, or rolled
    // back together on any exception. Without AutoCommit the transaction belongs to whoever opened
    // the window, so it is neither committed nor rolled back here. The exception is passed on
    // either way, for showingErrors to report.
    try {
        List->DeleteAll();
        List->Save();
        if (AutoCommit())
            session->Commit();
    } catch (...) {
        if (AutoCommit())
            session->Rollback();
        throw;
    }
    RefreshExecute(true);
}

void TFormFlowExport::AfterOpenMDI() { RefreshExecute(true); }

// ---- the export and import logs

TFormExportLog::TFormExportLog(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Лог экспорта"));
    addColumns(Grid, {column("ProcessOutName", "Название", 180), column("Description", "Описание", 260),
                      column("FilePath", "Файл экспорта", 200), column("Owner", "Владелец", 90),
                      column("ChangeTime", "Время изменения", 120)});
    // The grid on the page "Лог", the file on the page "Подробно".
    auto *lay = static_cast<QVBoxLayout *>(ClientArea->layout());
    PageControl1 = new QTabWidget(ClientArea);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsLog = new QWidget(PageControl1);
    tsLog->setObjectName(QStringLiteral("tsLog"));
    auto *logLay = new QVBoxLayout(tsLog);
    logLay->setContentsMargins(0, 0, 0, 0);
    // The splitter's place is noted before it is taken out, because the tab control goes into the
    // same slot at the end. The splitter itself moves onto the first page with whatever it holds.
    const int at = lay->indexOf(Splitter);
    lay->removeWidget(Splitter);
    logLay->addWidget(Splitter);
    PageControl1->addTab(tsLog, QStringLiteral("Лог"));
    tsDetail = new QWidget(PageControl1);
    tsDetail->setObjectName(QStringLiteral("tsDetail"));
    auto *detailLay = new QVBoxLayout(tsDetail);
    auto *bar = new QToolBar(tsDetail);
    aPrior = bar->addAction(QStringLiteral("Назад"));
    aPrior->setObjectName(QStringLiteral("aPrior"));
    aPrior->setToolTip(QStringLiteral("Предыдущий файл"));
    aNext = bar->addAction(QStringLiteral("Следующий"));
    aNext->setObjectName(QStringLiteral("aNext"));
    aNext->setToolTip(QStringLiteral("Следующий файл"));
    detailLay->addWidget(bar);
    WebBrowserLog = new QTextBrowser(tsDetail);
    WebBrowserLog->setObjectName(QStringLiteral("WebBrowserLog"));
    // Without this a click on a link would load its target in place of the exchanged file.
    WebBrowserLog->setOpenLinks(false);
    detailLay->addWidget(WebBrowserLog, 1);
    PageControl1->addTab(tsDetail, QStringLiteral("Подробно"));
    lay->insertWidget(at, PageControl1, 1);

    aEdit->setEnabled(false);
    aInsert->setEnabled(false);
    aCopy->setVisible(false);
    aDelete->setText(QStringLiteral("Очистить"));
    // The base class's delete handler goes first; with both connected, one click would run both.
    disconnect(aDelete, &QAction::triggered, this, nullptr);
    connect(aDelete, &QAction::triggered, this, [this] { showingErrors([this] { ClearExecute(); }); });
    OnForm = [this] { showingErrors([this] { OpenFileExecute(); }); };
    // Connected only now that both pages exist: adding the first tab already emits currentChanged,
    // and PageChanged would then use WebBrowserLog before it was created.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int Index) { showingErrors([&] { PageChanged(Index); }); });
    connect(aNext, &QAction::triggered, this, [this] { NextExecute(); });
    connect(aPrior, &QAction::triggered, this, [this] { PriorExecute(); });
    resize(860, 460);
}

// Covers a window destroyed without FormClose. PageChanged and FormClose call Clean() as well, so
// it has to tolerate being called repeatedly.
TFormExportLog::~TFormExportLog() { Viewer.Clean(); }

void TFormExportLog::AfterOpenMDI() { RefreshExecute(true); }

void TFormExportLog::ClearExecute()
{
    if (!FDataset->Active())
        return;
    TDMSession *session = GetSession();
    try {
        // Relies on the dataset standing on the following row after each delete. With rows 0 to 4,
        // the current row 1 and a file named in row 3, rows 1 and 2 go and the loop stops at row
        // 3; row 0 is not touched.
        while (!FDataset->IsEmpty() && !FDataset->Eof()) {
            auto *row = CurrentObject();
            if (!row || !row->property("FilePath").toString().isEmpty())
                break;
            // Past the last row there is no next one to go on with.
            const bool last = FDataset->CurrentRow() >= FDataset->RecordCount() - 1;
            // The test for the last row has to be made before this line, since the delete changes
            // the count. With 3 rows and CurrentRow() 2 it is 2 >= 2, so the loop ends after this
            // delete instead of turning to the rows above.
            FDataset->Delete();
            if (last)
                break;
        }
        if (AutoCommit())
            session->Commit();
    } catch (...) {
        if (AutoCommit())
            session->Rollback();
        throw;
    }
}

void TFormExportLog::OpenFileExecute()
{
    TPDObject *row = CurrentObject();
    const QString file = row ? row->property("FilePath").toString() : QString();
    if (!file.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(file)));
}

// An empty path or a file that can't be opened leaves the page as it was, so a viewer that returns
// no path changes nothing. The content is decoded as UTF-8 whatever the file declares.
void TFormExportLog::showFile(const QString &Path)
{
    if (Path.isEmpty())
        return;
    // A page rendered from the file, or the XML itself as text.
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(f.readAll());
    if (Path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive))
        WebBrowserLog->setHtml(text);
    else
        WebBrowserLog->setPlainText(text);
    WebBrowserLog->setProperty("ShownFile", Path);
}

void TFormExportLog::PageChanged(int Index)
{
    // Compared with the page's index rather than with 0, so the pages can be reordered.
    if (Index == PageControl1->indexOf(tsLog)) {
        Viewer.Clean();
        WebBrowserLog->clear();
        WebBrowserLog->setProperty("ShownFile", QString());
        return;
    }
    TPDObject *row = CurrentObject();
    const QString file = row ? QDir::fromNativeSeparators(row->property("FilePath").toString()) : QString();
    if (file.isEmpty())
        return;
    // PasswordConstant() is virtual, so the import log opens its files with its own constant
    // through this same code.
    showFile(Viewer.Open(file, GetUserConstValueOrCommon(PasswordConstant())));
}

void TFormExportLog::NextExecute() { showFile(Viewer.Next()); }

void TFormExportLog::PriorExecute() { showFile(Viewer.Prior()); }

void TFormExportLog::FormClose()
{
    Viewer.Clean();
    TFormBaseEQGrid::FormClose();
}

TFormImportLog::TFormImportLog(QWidget *AOwner, const QString &Section) : TFormExportLog(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Лог импорта"));
    GridColumnSet *cols = Grid->columns();
    const int name = cols->indexOfField(QStringLiteral("ProcessOutName"));
    if (name >= 0) {
        // Both names change together, which keeps the pair equal as column() made it.
        cols->edit(name).name = cols->edit(name).fieldName = QStringLiteral("Name");
    }
    const int file = cols->indexOfField(QStringLiteral("FilePath"));
    if (file >= 0)
        cols->edit(file).caption = QStringLiteral("Файл импорта");
    cols->changed();
    aForm->setEnabled(false);
    // The inherited constructor has already set this hook, so it is cleared as well as the action
    // being disabled.
    OnForm = nullptr;
}

// ---- the import queue

TFormFlowImport::TFormFlowImport(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Очередь на импорт"));
    addColumns(Grid, {column("KodProcessIn", "Код бизнес процесса", 130), column("Name", "Описание", 260),
                      column("Owner", "Пользователь", 90), column("ChangeTime", "Время поступления", 120)});
    aChooseFile = windowAction(this, pmMainMenu, "aChooseFile", QStringLiteral("Выбрать файл для импорта"),
                               QKeySequence(QStringLiteral("Ctrl+O")));
    aImport = windowAction(this, pmMainMenu, "aImport", QStringLiteral("Импортировать"),
                           QKeySequence(QStringLiteral("Ctrl+Return")));
    connect(aChooseFile, &QAction::triggered, this, [this] { showingErrors([this] { ChooseFileExecute(); }); });
    connect(aImport, &QAction::triggered, this, [this] { showingErrors([this] { ImportExecute(); }); });
    hideQueueMenus(this);
    resize(700, 420);
}

void TFormFlowImport::EnsureExchangeConnected()
{
    TDMSession *exchange = ExchangeDatabaseSession();
    if (exchange && exchange->Connected())
        return;
    try {
        // A missing session is turned into an exception so that it takes the same path as a failed
        // Connect(). The catch below replaces either text with one that names the folder, so the
        // empty text is not seen.
        if (!exchange)
            throw EVeltraError(QString());
        exchange->Connect();
    } catch (const EVeltraError &) {
        throw EVeltraError(QStringLiteral("Ошибка при подключении к базе данных в каталоге ") + ExchangeDatabaseFolder());
    }
}

void TFormFlowImport::FormShow()
{
    // The list, its refresh and its row commands work in the exchange database.
    if (Params)
        Params->Session = ExchangeDatabaseSession();
    TFormBaseEQGrid::FormShow();
}

void TFormFlowImport::CreateListForMode()
{
    // Both ways of creating the list connect first. The session may be down even in an open
    // window, for instance after ChooseFileExecute disconnected it and the unpacking failed.
    EnsureExchangeConnected();
    TFormBaseEQGrid::CreateListForMode();
}

void TFormFlowImport::CreateListByFilter()
{
    EnsureExchangeConnected();
    TFormBaseEQGrid::CreateListByFilter();
}

void TFormFlowImport::AfterOpenMDI() { RefreshExecute(true); }

// The order matters: the session is disconnected before the archive is unpacked into its folder,
// and connected again only afterwards. Cancelling the file dialog skips all of that and just
// refreshes the present list.
void TFormFlowImport::ChooseFileExecute()
{
    const QString file = Ui().chooseOpenFile(QString(), ExchangeDatabaseFolder(), QStringLiteral("Архив базы|*.zip"));
    if (!file.isEmpty()) {
        TDMSession *exchange = ExchangeDatabaseSession();
        if (exchange && exchange->Connected())
            exchange->Disconnect();
        // Set while the session is disconnected, so the next connection is made under the current
        // user's name.
        if (exchange && LoginContext().User)
            exchange->UserName = LoginContext().User->Name();
        if (!UnpackExchangeDatabase(file))
            return;
        EnsureExchangeConnected();
    }
    RefreshExecute(true);
}

void TFormFlowImport::ImportExecute()
{
    EnsureExchangeConnected();
    auto *list = qobject_cast<TpdImportList *>(List.data());
    if (!list)
        return;
    // The handler is set through a free function and outlives this call, so both the normal and
    // the failing path clear it. Left in place, a later run started elsewhere would still open
    // this window's question.
    SetImportMatchHandler(&AskChooseNotFound);
    try {
        RunImportQueue(list, MainSession(), ExchangeDatabaseSession());
    } catch (...) {
        SetImportMatchHandler(nullptr);
        // Refreshed after a failure too, so the grid shows what the queue holds after a run that
        // stopped halfway.
        RefreshExecute(true);
        throw;
    }
    SetImportMatchHandler(nullptr);
    RefreshExecute(true);
}

void TFormFlowImport::FormClose()
{
    // The base class closes first, while the list still has its session; the exchange database is
    // disconnected only after that.
    TFormBaseEQGrid::FormClose();
    if (TDMSession *exchange = ExchangeDatabaseSession(); exchange && exchange->Connected())
        exchange->Disconnect();
}

void registerExchangeWindows()
{
    RegisterFormClass(TFormClassOf<TFormFlowExport>(), QStringLiteral("Очередь на экспорт"));
    RegisterFormClass(TFormClassOf<TFormExportLog>(), QStringLiteral("Лог экспорта"));
    RegisterFormClass(TFormClassOf<TFormFlowImport>(), QStringLiteral("Очередь на импорт"));
    RegisterFormClass(TFormClassOf<TFormImportLog>(), QStringLiteral("Лог импорта"));
}
