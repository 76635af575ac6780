/*
 * Runs a report script that yields an SQL text, opens that SQL into a row model and previews a
 * template over the rows. The constructor ties report, dataset and model together once, so a later
 * run refills the same model. The inherited Changed flag decides whether opening the template page
 * rebuilds the data or just shows the template again. Tab changes end in PageControlChange, where
 * m_page holds the page being left and m_changingPage marks the program's own changes. RunReportOf
 * sets a window up before it is shown, and FormShow then replays the page change that was ignored
 * while the window was hidden.
 */
#include "flow_base_report_fast.h"
#include "flow_report_files.h"
#include "flow_report_query.h"
#include "frx_dataset.h"
#include "frx_designer.h"
#include "frx_preview.h"
#include "frx_report.h"
#include "fs_script.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_sql_object.h"
#include "list_sql_model.h"
#include "path_resolver.h"
#include "report_windows.h"
#include "sys_functions.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QFileInfo>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

TFormBaseReportFast::TFormBaseReportFast(QWidget *AOwner, const QString &Section)
    : TFormBaseReportBase(AOwner, Section), frReport(std::make_unique<TfrxReport>()),
      fsScript(std::make_unique<TfsScript>(fsGlobalUnit()))
{
    setObjectName(QStringLiteral("FormBaseReportFast"));
    setWindowTitle(QStringLiteral("Базовая форма для отчетов"));
    Session = MainSession();
    // The data start out as stale, so the first visit to the template page runs the script.
    Changed = true;
    BindReport(frReport.get());
    Rows = new TSqlListModel(this);
    frDBDataSet = std::make_shared<TfrxModelDataSource>(QStringLiteral("frDBDataSet"), Rows);
    frReport->addDataSource(frDBDataSet);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    lay->addWidget(PageControl);
    TabSheetSetting = new QWidget(PageControl);
    TabSheetSetting->setObjectName(QStringLiteral("TabSheetSetting"));
    PageControl->addTab(TabSheetSetting, QStringLiteral("Настройка"));
    TabSheetFastReport = new QWidget(PageControl);
    TabSheetFastReport->setObjectName(QStringLiteral("TabSheetFastReport"));
    auto *fastLay = new QVBoxLayout(TabSheetFastReport);
    fastLay->setContentsMargins(0, 0, 0, 0);
    frPreview = new TfrxPreviewForm(TabSheetFastReport);
    frPreview->setObjectName(QStringLiteral("frPreview"));
    fastLay->addWidget(frPreview);
    PageControl->addTab(TabSheetFastReport, QStringLiteral("Типовой отчет"));

    // A shortcut works only once the action is added to the window itself; its context then limits
    // it to the time the focus is in this window or its children. An action without a key is not
    // added and is reached through the toolbar.
    const auto action = [this](const char *Name, const QString &Caption, const QKeySequence &Key) {
        auto *a = new QAction(Caption, this);
        a->setObjectName(QLatin1String(Name));
        if (!Key.isEmpty()) {
            a->setShortcut(Key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        return a;
    };
    ActRefresh = action("ActRefresh", QStringLiteral("Обновить"), QKeySequence(QStringLiteral("Ctrl+R")));
    ActionPageUp = action("ActionPageUp", QStringLiteral("Следующая страница"), QKeySequence(QStringLiteral("Alt+PgUp")));
    ActionPageDown = action("ActionPageDown", QStringLiteral("Предыдущая страница"), QKeySequence(QStringLiteral("Alt+PgDown")));
    ToolButton10 = action("ToolButton10", QStringLiteral("Дизайнер"), QKeySequence());
    frPreview->toolBar()->addSeparator();
    frPreview->toolBar()->addAction(ActRefresh);
    frPreview->toolBar()->addAction(ToolButton10);
    // EAbort ends the command silently, other program errors become a message; neither may leave
    // the slot, because Qt does not carry exceptions through its event loop.
    connect(ActRefresh, &QAction::triggered, this, [this] {
        try {
            Refresh();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
        }
    });
    connect(ActionPageUp, &QAction::triggered, this, [this] { StepPage(PageControl, 1); });
    connect(ActionPageDown, &QAction::triggered, this, [this] { StepPage(PageControl, -1); });
    connect(ToolButton10, &QAction::triggered, this, [this] { frxDesignReport(*frReport, TemplateFileName, this); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int i) { PageControlChange(i); });
}

// The report lets go of its data sources while the row model still exists: Rows is a child of the
// window and is deleted by the QObject base, after the members.
TFormBaseReportFast::~TFormBaseReportFast() { frReport->removeDataSources(); }

void TFormBaseReportFast::RefreshData()
{
    const TScriptReportFiles files = ScriptReportFiles(QLatin1String(metaObject()->className()), GetSession());
    QString text;
    // The store gives an empty text for a missing script; the disk refuses it.
    if (!ReadStoreFileText(files.Script, text) && !UseVeltraStore())
        throw EVeltraError(QStringLiteral("Файл %1 не найден!").arg(files.Script));
    // The one script object serves every run, so its old state is cleared first. The descendant's
    // variables have to be in place before compile, or the script text could not refer to them.
    fsScript->clear();
    fsScript->setText(text);
    fsScript->setParent(fsGlobalUnit());
    AddScriptVariables(*fsScript);
    if (!fsScript->compile())
        throw EVeltraError(fsScript->errorMsg());
    fsScript->execute();
    // The SQL exists only after execute, and the parameters are looked up for that very text, so
    // these steps cannot change places.
    const QString sql = fsScript->variableText(QStringLiteral("Result"));
    TSQLParams params;
    BindScriptVariables(*fsScript, sql, params);
    OpenReportQuery(GetSession(), Rows, sql, files.Script, &params);
}

// The base answer is false even for a valid period, so a descendant has to override this to let
// the user leave the settings page.
bool TFormBaseReportFast::CheckSettings()
{
    if (UsesPeriod())
        CheckPeriod(GetDateFrom(), GetDateTo());
    return false;
}

bool TFormBaseReportFast::LoadTemplate(const QString &Name)
{
    if (UseVeltraStore()) {
        if (!VeltraStore().Exists(Name))
            return false;
        frReport->load(*VeltraStore().GetStream(Name));
    } else {
        if (!QFileInfo(resolveFile(Name)).isFile())
            return false;
        frReport->loadFromFile(resolveFile(Name));
    }
    // The report is bound again after a load, as it was in the constructor. The name and the flag
    // are set last, so a load that fails leaves them as they were.
    BindReport(frReport.get());
    TemplateFileName = Name;
    TemplateLoaded = true;
    return true;
}

void TFormBaseReportFast::ShowPrintedForm()
{
    frxPrepareToPreview(*frReport, frPreview);
}

void TFormBaseReportFast::Refresh()
{
    RefreshData();
    // Reached only when RefreshData did not throw; after an error Changed keeps its value, and
    // stale data are built again on the next visit.
    Changed = false;
    if (PageControl->currentIndex() == pgFastReport)
        ShowPrintedForm();
}

void TFormBaseReportFast::SetPage(int Index)
{
    // setCurrentIndex emits currentChanged at once, so PageControlChange runs inside this call and
    // sees the flag.
    m_changingPage = true;
    PageControl->setCurrentIndex(Index);
    m_changingPage = false;
}

void TFormBaseReportFast::PageControlChange(int Index)
{
    const int previous = m_page;
    const bool byUser = !m_changingPage;
    // m_page follows the tab even while the window is hidden; the work below waits for m_shown.
    m_page = Index;
    if (!m_shown || Index == previous)
        return;
    if (previous == pgSetting && byUser) {
        // Moving the focus on makes the current editor lose it, so an editor that stores its value
        // on focus loss has done so before CheckSettings reads the settings.
        focusNextChild();
        if (!CheckSettings()) {
            // This re-enters PageControlChange with m_changingPage set: the nested call puts
            // m_page back to pgSetting and returns without a second check.
            SetPage(pgSetting);
            return;
        }
    }
    if (Index != pgFastReport)
        return;
    try {
        if (Changed)
            Refresh();
        else
            ShowPrintedForm();
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
    }
}

void TFormBaseReportFast::FormShow()
{
    TFormBaseReportBase::FormShow();
    // A template the run was given stays.
    if (!TemplateLoaded)
        LoadTemplate(ScriptReportFiles(QLatin1String(metaObject()->className()), GetSession()).Template);
    ToolButton10->setVisible(DeveloperMode());
    m_shown = true;
    const int page = PageControl->currentIndex();
    if (page != pgSetting) {
        // With the settings tab hidden, page is 1 and m_page is already 1, which PageControlChange
        // would take for no change. Setting m_page back to 0 makes it a change from 0 to 1, and
        // the flag skips CheckSettings.
        m_page = pgSetting;
        m_changingPage = true;
        PageControlChange(page);
        m_changingPage = false;
    }
}

void TFormBaseReportFast::RunReportOf(const TFormClass *Class, const QVariant &Ids, bool Modal, TpdTree *,
                                      const QString &TemplateFile, int Mode, const QVariant &, const QString &,
                                      const QString &, const QString &, const QString &)
{
    // The pointer owns the window until it is released at the end, so an exception on the way, or
    // the return after exec, frees it.
    std::unique_ptr<QObject> made(Modal ? Class->Create(ReportMainWindow(), QStringLiteral("DEF"))
                                        : Class->CreateMDI(ReportMainWindow(), nullptr, QString()));
    auto *w = qobject_cast<TFormBaseReportFast *>(made.get());
    if (!w)
        throw EVeltraError(Class->ClassName() + QStringLiteral(" is not a TFormBaseReportFast"));
    if (Modal)
        w->ToolButton10->setVisible(false);
    w->RunMode = Mode;
    w->DocIds = Ids;
    w->PrintRun = true;
    w->m_changingPage = true;
    // Hiding the current tab moves the tab widget to the template page. The window is not shown
    // yet, so PageControlChange just records the page and FormShow does the rest.
    w->PageControl->setTabVisible(pgSetting, false);
    w->m_changingPage = false;
    if (!Modal)
        w->RefreshData();
    if (!TemplateFile.isEmpty())
        w->LoadTemplate(TemplateFile);
    if (Modal) {
        w->exec();
        return;
    }
    // The data were built above, so FormShow will show the template without running the script
    // again.
    w->Changed = false;
    w->ShowPrintedForm();
    ShowReportWindow(static_cast<TFormBase *>(made.release()));
}
