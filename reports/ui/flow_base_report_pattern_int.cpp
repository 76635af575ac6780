/*
 * Runs a configured report. The report's files are run as scripts that yield SQL, the SQL fills
 * list models, and the models feed the grid, the pivot, the printed form and the other pages.
 * PrepareReport makes the models, runQueries fills them and Refresh shows them on the current tab;
 * Changed says that the rows are due to be read, and m_page remembers the tab last entered. Runs
 * without a visible window take the same steps through hiddenRun and then export, mail or print
 * the result. Saved copies of the printed form go to an archive as a file and a database row
 * together.
 */
#include "flow_base_report_pattern_int.h"
#include "form_services_ui.h"
#include "conventions.h"
#include "flow_pd_reports.h"
#include "flow_report_files.h"
#include "flow_reports_dlg.h"
#include "form_base_db.h"
#include "flow_report_query.h"
#include "form_report_info.h"
#include "frx_dataset.h"
#include "frx_export.h"
#include "frx_preview.h"
#include "frx_report.h"
#include "fs_script.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_object.h"
#include "fw_sql_object.h"
#include "form_base_cxgrid.h"
#include "grid_export.h"
#include "grid_view.h"
#include "pivot_chart_view.h"
#include "pivot_grid.h"
#include "pivot_grid_view.h"
#include "list_sql_model.h"
#include "path_resolver.h"
#include "program_folder.h"
#include "refbooks_constants.h"
#include "report_grid_page.h"
#include "report_windows.h"
#include "sprstd_pd_org.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QDomDocument>
#include <QFile>
#include <QMenu>
#include <QToolButton>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Positions of the first three tabs in the order the constructor adds them. Later tabs are found
// by widget, so a new tab has to go behind these or the numbers must change with it.
enum Page { pgSetting = 0, pgReport = 1, pgFastReport = 2 };

const QString kProgressText = QStringLiteral("Выполнение SQL запроса");
const QString kBuildText = QStringLiteral("Формирование отчета");

// "Формирование отчета" while the printed form is made, "Отчет сформирован" after it, however it ends.
class BuildProgress
{
public:
    BuildProgress() : m_session(MainSession())
    {
        bool cancel = false;
        if (m_session)
            m_session->DoProgress(kBuildText, 0, 0, cancel);
    }
    ~BuildProgress()
    {
        bool cancel = false;
        if (!m_session)
            return;
        m_session->DoProgress(QStringLiteral("Отчет сформирован"), 0, 100, cancel);
        // An empty text closes the progress, as in QueryProgress; the message before it would
        // otherwise stay up.
        m_session->DoProgress(QString(), 0, 0, cancel);
    }
private:
    TDMSession *m_session;
};

// Number 0 has no digit: master 0 is SQLDataset, master 2 is SQLDataset2 and detail 1 is
// SQLDatasetDetail1. The same name goes to the model and to the print source, and runQueries finds
// the sources by it.
QString datasetName(bool Detail, int Number)
{
    return (Detail ? QStringLiteral("SQLDatasetDetail") : QStringLiteral("SQLDataset"))
           + (Number > 0 ? QString::number(Number) : QString());
}

// Turns the documents of the run into text for the scripts: one ID as it is, several joined with a
// comma and a space, a null value or an empty list as empty text.
QString idsText(const QVariant &Ids)
{
    if (Ids.typeId() != QMetaType::QVariantList && Ids.typeId() != QMetaType::QStringList)
        return Ids.isNull() ? QString() : IDToStr(Ids.toLongLong());
    QStringList parts;
    for (const QVariant &v : Ids.toList())
        parts << IDToStr(v.toLongLong());
    return parts.join(QStringLiteral(", "));
}

// DocIds holds either a single ID or a list; both list types count as several, even with one entry
// in them.
bool isArray(const QVariant &V) { return V.typeId() == QMetaType::QVariantList || V.typeId() == QMetaType::QStringList; }

// The progress of the queries on the main session's event; the end of it
// (an empty text) however the run ends.
class QueryProgress
{
public:
    // Ends is false for a progress that works inside a longer one, so that its destructor does not
    // close what the outer one still shows.
    explicit QueryProgress(bool Ends = true) : m_session(MainSession()), m_ends(Ends) {}
    ~QueryProgress()
    {
        if (m_session && m_ends) {
            bool cancel = false;
            m_session->DoProgress(QString(), 0, 0, cancel);
        }
    }
    // False when the user cancelled.
    bool Tell(int Count, int Percent)
    {
        // Without a main session there is nobody to cancel, so the run goes on.
        if (!m_session)
            return true;
        bool cancel = false;
        m_session->DoProgress(kProgressText, Count, Percent, cancel);
        return !cancel;
    }
private:
    TDMSession *m_session;
    bool m_ends;
};

} // namespace

// Builds the window without reading the report's record or rows: Tree, ReportCode and the other
// inputs are set on the finished object. The order matters at the end, where the create methods
// use actions and widgets made above them.
TFormBaseReportPatternInt::TFormBaseReportPatternInt(QWidget *AOwner, const QString &Section)
    : TFormBaseReportBase(AOwner, Section), m_script(std::make_unique<TfsScript>(fsGlobalUnit())),
      frReport(std::make_unique<TfrxReport>())
{
    setObjectName(QStringLiteral("FormBaseReportPatternInt"));
    setWindowTitle(QStringLiteral("Базовая форма для отчетов"));
    Session = ReportSession = MainSession();
    // The rows are due from the start, so the first output page entered runs the queries.
    Changed = true;
    BindReport(frReport.get());
    // The preparation is told on the main session's progress, as the queries are.
    frReport->setProgress([](int Page) {
        if (TDMSession *s = MainSession()) {
            bool cancel = false;
            // Page doubles as the percentage. Up to 100 it is passed as it is, above that only the
            // last two digits count, so page 100 shows 100, page 101 shows 1 and page 250 shows
            // 50.
            s->DoProgress(kBuildText, Page, Page > 100 ? Page % 100 : Page, cancel);
        }
    });

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    lay->addWidget(PageControl);

    TabSheetSetting = new QWidget(PageControl);
    TabSheetSetting->setObjectName(QStringLiteral("TabSheetSetting"));
    PageControl->addTab(TabSheetSetting, QStringLiteral("Настройка"));

    TabSheetReport = new QWidget(PageControl);
    TabSheetReport->setObjectName(QStringLiteral("TabSheetReport"));
    auto *reportLay = new QVBoxLayout(TabSheetReport);
    reportLay->setContentsMargins(0, 0, 0, 0);
    ReportBar = new QToolBar(TabSheetReport);
    reportLay->addWidget(ReportBar);
    MemoTitle = new QPlainTextEdit(TabSheetReport);
    MemoTitle->setObjectName(QStringLiteral("MemoTitle"));
    MemoTitle->setReadOnly(true);
    MemoTitle->setMaximumHeight(48);
    // Stays hidden until showTitle finds a title file for the report. The print title of the grid
    // follows this visibility.
    MemoTitle->hide();
    reportLay->addWidget(MemoTitle);
    cxGrid = new GridView(TabSheetReport);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    cxGrid->setShowIndicator(true);
    cxGrid->controller()->setKeyField(QStringLiteral("ID"));
    cxGrid->columns()->setShowGroupPanel(true);
    cxGrid->columns()->setShowFooter(true);
    reportLay->addWidget(cxGrid, 1);
    PageControl->addTab(TabSheetReport, QStringLiteral("Отчет"));

    TabSheetFastReport = new QWidget(PageControl);
    TabSheetFastReport->setObjectName(QStringLiteral("TabSheetFastReport"));
    auto *fastLay = new QVBoxLayout(TabSheetFastReport);
    fastLay->setContentsMargins(0, 0, 0, 0);
    frPreview = new TfrxPreviewForm(TabSheetFastReport);
    frPreview->setObjectName(QStringLiteral("frPreview"));
    fastLay->addWidget(frPreview);
    PageControl->addTab(TabSheetFastReport, QStringLiteral("Типовой отчет"));

    TabSheetPivot = new QWidget(PageControl);
    TabSheetPivot->setObjectName(QStringLiteral("TabSheetPivot"));
    auto *pivotLay = new QVBoxLayout(TabSheetPivot);
    pivotLay->setContentsMargins(0, 0, 0, 0);
    PivotTitle = new QLabel(TabSheetPivot);
    PivotTitle->setObjectName(QStringLiteral("PivotTitle"));
    pivotLay->addWidget(PivotTitle);
    auto *pivotSplit = new QSplitter(Qt::Vertical, TabSheetPivot);
    cxPivot = new PivotGridView(pivotSplit);
    cxPivot->setObjectName(QStringLiteral("cxPivot"));
    PivotChart = new PivotChartView(pivotSplit);
    PivotChart->setObjectName(QStringLiteral("PivotChart"));
    // Shown by PrepareReport only when the report has both the pivot and the chart among its
    // outputs.
    PivotChart->hide();
    pivotSplit->addWidget(cxPivot);
    pivotSplit->addWidget(PivotChart);
    PivotChart->setMinimumHeight(220);
    pivotSplit->setStretchFactor(0, 3);
    pivotSplit->setStretchFactor(1, 2);
    pivotLay->addWidget(pivotSplit, 1);
    PageControl->addTab(TabSheetPivot, QStringLiteral("Анализ"));

    // Makes an action that answers its key wherever the focus is inside this window. An empty key,
    // as for ActSave, leaves it without a shortcut.
    const auto action = [this](const char *Name, const QString &Caption, const QKeySequence &Key) {
        auto *a = new QAction(Caption, this);
        a->setObjectName(QLatin1String(Name));
        a->setShortcut(Key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    ActRefresh = action("ActRefresh", QStringLiteral("Обновить"), QKeySequence(QStringLiteral("Ctrl+R")));
    ActionPageUp = action("ActionPageUp", QStringLiteral("Следующая страница"), QKeySequence(QStringLiteral("Alt+PgUp")));
    ActionPageDown = action("ActionPageDown", QStringLiteral("Предыдущая страница"), QKeySequence(QStringLiteral("Alt+PgDown")));
    ReportBar->addAction(ActRefresh);
    ActSave = action("ActSave", QStringLiteral("Сохранить"), QKeySequence());
    ReportBar->addAction(ActSave);
    connect(ActSave, &QAction::triggered, this, [this] {
        try {
            SaveGridToFile();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
        }
    });
    // The refresh action goes in front of the preview's first action. On an empty bar value(0) is
    // null and Qt then appends it.
    frPreview->toolBar()->insertAction(frPreview->toolBar()->actions().value(0), ActRefresh);
    connect(ActRefresh, &QAction::triggered, this, [this] {
        if (PageControl->currentIndex() != pgSetting)
            Refresh();
    });
    // Page Up steps forward: +1 leads to the next tab, as the action's caption says, and Page Down
    // leads back.
    connect(ActionPageUp, &QAction::triggered, this, [this] { StepPage(PageControl, 1); });
    connect(ActionPageDown, &QAction::triggered, this, [this] { StepPage(PageControl, -1); });
    // Connected only after the first tabs are in. The first addTab makes its page current and
    // sends currentChanged, which would otherwise reach PageControlChange before Sheets and the
    // other members exist.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int i) { PageControlChange(i); });
    // The pages that use the actions above.
    createWebPage();
    createEditorPage();
    createMailBox();
    createSaveActions();
    createGridPage();
    createChartAndSheetPages();
}

TFormBaseReportPatternInt::~TFormBaseReportPatternInt()
{
    // The engine's sources read the models: both go before the models.
    frReport->removeDataSources();
    // The sources are shared between the report and this list, so a source is gone only after both
    // have let go of it.
    m_sources.clear();
}

// ---- the record and its files

TpdReportInfoList *TFormBaseReportPatternInt::GetReportInfoList()
{
    // Read on the first call and kept, so a change to the list file is not seen by a window that
    // is already open.
    if (!m_list)
        // Owned by the window alone: the session may close before the window goes.
        m_list.reset(TpdListTxt::CreateFromFile<TpdReportInfoList>(nullptr, &TpdReportInfo::staticMetaObject,
                                                                    GetReportsListFile(GetSession())));
    return m_list.get();
}

// Looks the record up once for the life of the window. Tree and ReportCode must therefore be set
// before the first call, as the run entries below do; setting them later changes nothing.
TpdReportInfo *TFormBaseReportPatternInt::GetReportInfo()
{
    if (m_infoLooked)
        return m_info;
    // Set before the search, so a failed lookup is remembered as well and the balloon appears only
    // once. Later calls then return null without a word.
    m_infoLooked = true;
    m_info = FindReportInfo(GetReportInfoList(), Tree, ReportCode);
    if (!m_info)
        ShowTrayBalloon(QStringLiteral("Ошибка"), ReportNotConfiguredText(Tree, ReportCode), BalloonKind::Error);
    return m_info;
}

// Packs the record's flags into bits: 2 grid, 4 printed form, 8 chart, 16 web, 32 pivot, 64
// spreadsheet. A report with a grid and a chart gives 10. Zero also means "not worked out yet", so
// a report with no output at all is simply computed again.
int TFormBaseReportPatternInt::GetOutputs()
{
    if (m_outputs == 0 && GetReportInfo()) {
        const TpdReportInfo *i = m_info;
        m_outputs = (i->IsGrid() == 1 ? 2 : 0) | (i->IsReport() == 1 ? 4 : 0) | (i->IsChart() == 1 ? 8 : 0)
                    | (i->IsWeb() == 1 ? 16 : 0) | (i->IsPivotGrid() == 1 ? 32 : 0) | (i->IsDbf() == 1 ? 64 : 0);
    }
    return m_outputs;
}

// The file names depend on the kind of the report session as well as on the record. Without a
// record the call aborts, so callers need not test for null but must let the abort pass or catch
// it.
const TPatternReportFiles &TFormBaseReportPatternInt::Files()
{
    if (!m_files) {
        if (!GetReportInfo())
            raiseAbort();
        m_files = std::make_unique<TPatternReportFiles>(m_info, ReportKindSuffix(GetReportSession()));
    }
    return *m_files;
}

// ---- preparing and running the queries

void TFormBaseReportPatternInt::PrepareReport()
{
    TpdReportInfo *info = GetReportInfo();
    if (!info)
        raiseAbort();
    setWindowTitle(info->Name());
    // Whatever reads the old models lets go first: the report and m_sources of the print sources,
    // the grid of its model. Only then are the models deleted.
    frReport->removeDataSources();
    m_sources.clear();
    cxGrid->setModel(nullptr);
    qDeleteAll(MasterDatasets);
    qDeleteAll(DetailDatasets);
    MasterDatasets.clear();
    DetailDatasets.clear();
    QueryFiles.clear();
    const QStringList masters = Files().MasterFiles();
    const QStringList details = Files().DetailFiles();
    // The first master is taken without a test, so a report has to have at least one master file;
    // details are optional.
    prepareQuery(false, 0, masters.first());
    if (!details.isEmpty())
        prepareQuery(true, 0, details.first());
    // The first master and first detail come before the rest, and QueryFiles keeps that order.
    // Three masters and two details are listed as master 0, detail 0, master 1, master 2, detail
    // 1.
    for (int n = 1; n < masters.size(); ++n)
        prepareQuery(false, n, masters.at(n));
    for (int n = 1; n < details.size(); ++n)
        prepareQuery(true, n, details.at(n));
    // The spreadsheet page exports what the grid shows.
    if (GetOutputs() & (2 | 64)) {
        cxGrid->setModel(MasterDatasets.first());
        // A grid that already has its detail level is left alone, so preparing again does not add
        // a second one.
        if (!DetailDatasets.isEmpty() && cxGrid->detailLevelCount() == 0) {
            // The level holds only a pointer to these columns; the window owns them and must keep
            // them as long as the grid.
            m_detailColumns = std::make_unique<GridColumnSet>();
            GridView::DetailLevel level;
            level.caption = QStringLiteral("Описание");
            level.model = DetailDatasets.first();
            level.columns = m_detailColumns.get();
            cxGrid->addDetailLevel(level);
        }
    }
    if (GetOutputs() & 32) {
        // The pivot stays without a source while its fields are set up. Refresh attaches the model
        // once the rows are there.
        cxPivot->pivot()->setSourceModel(nullptr);
        SetupPivotFields();
        if (GetOutputs() & 8) {
            PivotChart->setPivot(cxPivot->pivot());
            PivotChart->show();
        }
    }
    fillEditorDatasets();
    // Set last: if something above aborts, the report still counts as unprepared and runQueries
    // starts the preparation again.
    m_prepared = true;
}

// Adds one empty model and the print source that reads it, under a common name. Calls must come in
// rising Number for masters and for details, because RunQuery later takes Number as the position
// in the list.
void TFormBaseReportPatternInt::prepareQuery(bool Detail, int Number, const QString &File)
{
    QueryFiles << File;
    auto *model = new TSqlListModel(this);
    model->setObjectName(datasetName(Detail, Number));
    (Detail ? DetailDatasets : MasterDatasets) << model;
    auto source = std::make_shared<TfrxModelDataSource>(datasetName(Detail, Number), model);
    m_sources << source;
    frReport->addDataSource(source);
}

void TFormBaseReportPatternInt::AddSystemVariables(TfsScript &Script)
{
    // These two exist only in runs that have a ReportCode, and TreeFilter only where there is a
    // Tree; a script that uses them has to belong to such a report.
    if (!ReportCode.isEmpty()) {
        Script.addVariable(QStringLiteral("MultiSelect"), QStringLiteral("boolean"), isArray(DocIds));
        Script.addVariable(QStringLiteral("DocID"), QStringLiteral("string"), idsText(DocIds));
    }
    if (Tree)
        Script.addVariable(QStringLiteral("TreeFilter"), QStringLiteral("string"), Tree->FilterName());
    // Nobody may be logged in. Then IsAdmin is false and the two user IDs are given as 0, so the
    // scripts find the variables in either case.
    TpdUserGroup *user = LoginContext().User;
    Script.addVariable(QStringLiteral("IsAdmin"), QStringLiteral("boolean"), user && user->IsAdmin());
    Script.addVariable(QStringLiteral("IsTreeAdmin"), QStringLiteral("boolean"), Tree && IsTreeAdmin(Tree));
    Script.addVariable(QStringLiteral("UserGroupID"), QStringLiteral("string"), IDToStr(user ? user->GetID() : 0));
    Script.addVariable(QStringLiteral("UserID"), QStringLiteral("string"), IDToStr(user ? user->MolID() : 0));
    // The date is formatted by the session that will run the SQL, because the script puts it into
    // the statement as text.
    Script.addVariable(QStringLiteral("DateWork"), QStringLiteral("string"),
                       GetReportSession()->FormatSQLDate(GetDateWork()));
    Script.addVariable(QStringLiteral("FilterName"), QStringLiteral("string"), FilterName);
    TPDObject *org = GetCurrentOrg(GetSession());
    Script.addVariable(QStringLiteral("CurrentOrgID"), QStringLiteral("string"), IDToStr(org ? org->GetID() : 0));
    Script.addVariable(QStringLiteral("CurrencyID"), QStringLiteral("string"), IDToStr(GetCurrencyID()));
}

// Sets the variables that the printed form can use, all of them anew on each call. It runs before
// every script and again before the form is prepared.
void TFormBaseReportPatternInt::SetPrintVariables()
{
    // The program's values are typed values of the report, never expression
    // text: a name with a quote in it prints as it is.
    QStringList ours;
    // Only values set by the program are dropped; variables that hold expressions stay. The names
    // are gathered first because removing them changes the list being walked. Without this a value
    // from an earlier run, such as the client's, would outlive its row.
    for (const TfrxVariable &v : frReport->variables())
        if (v.isValue)
            ours << v.name;
    for (const QString &n : std::as_const(ours))
        frReport->removeVariable(n);
    // A missing value becomes an empty string, so the variable still exists in the report and
    // prints as nothing.
    const auto set = [this](const QString &Category, const QString &Name, const QVariant &Value) {
        frReport->setValueVariable(Category, Name, Value.isValid() ? Value : QVariant(QString()));
    };
    TDMSession *s = GetSession();
    const QString print = QStringLiteral(" Параметры для печати");
    TPDObject *boss = GetBoss(s), *keeper = GetBookKeeper(s);
    set(print, QStringLiteral("BossName"), PropPathValue(boss, QStringLiteral("Name")));
    set(print, QStringLiteral("BossPost"), PropPathValue(boss, QStringLiteral("PostName")));
    set(print, QStringLiteral("BookKeeperName"), PropPathValue(keeper, QStringLiteral("Name")));
    set(print, QStringLiteral("BookKeeperPostName"), PropPathValue(keeper, QStringLiteral("PostName")));
    set(print, QStringLiteral("BookKeeperPostNameFull"), PropPathValue(keeper, QStringLiteral("Post.NameFull")));
    TpdUserGroup *user = LoginContext().User;
    set(print, QStringLiteral("CurrentUser"), user ? user->Name() : QString());
    set(print, QStringLiteral("CurrentUserInfo"), user ? user->Description() : QString());
    set(print, QStringLiteral("DateWork"), DateToStr(GetDateWork()));
    set(print, QStringLiteral("DatFrom"), DateToStr(GetDateFrom()));
    set(print, QStringLiteral("DatTo"), DateToStr(GetDateTo()));
    set(print, QStringLiteral("ReportsFolder"), GetReportsFolder());
    set(print, QStringLiteral("ApplicationPath"), ProgramFolder());
    if (Tree)
        set(print, QStringLiteral("TreeFilter"), Tree->FilterName());
    set(print, QStringLiteral("FilterName"), FilterName);
    set(print, QStringLiteral("BaseCurrencyID"), GetBaseCurrencyID());
    set(print, QStringLiteral("CurrencyID"), GetCurrencyID());

    const QString staff = QStringLiteral(" Параметры сотрудника");
    TPDObject *mol = GetCurrentMol(s);
    // Pairs of variable name and property path from the employee. A dot in a path steps into a
    // linked object, so "Post.NameFull" is the full name of the employee's post. A further
    // variable needs only a further pair.
    static const char *const molFields[][2] = {
        {"Mol", "Name"},
        {"MolNameTo", "People.NameTo"},
        {"MolRem", "People.Rem"},
        {"MolEmail", "People.Email"},
        {"MolSurname", "People.Surname"},
        {"MolFirstName", "People.FirstName"},
        {"MolSecondName", "People.SecondName"},
        {"MolPostName", "PostName"},
        {"MolPostNameFull", "Post.NameFull"},
        {"MolPdrName", "Pdr.Name"},
        {"MolPdrNameFull", "Pdr.NameFull"},
        {"MolPdrAddress", "Pdr.Address"},
        {"MolTelephone", "People.Telephone"},
    };
    // Without a saved employee the names are set all the same, with empty values, so a template
    // finds the same variables in every run.
    for (const auto &f : molFields)
        set(staff, QLatin1String(f[0]), mol && mol->HasID() ? PropPathValue(mol, QLatin1String(f[1])) : QVariant());

    const QString own = QStringLiteral(" Параметры организации");
    auto *org = qobject_cast<TpdOrg *>(GetCurrentOrg(s));
    // Each parameter of the organization becomes a variable named by its own code, so which ones a
    // template can use depends on the data. Parameters without a code have no name to go by and
    // are left out.
    if (org && org->HasID()) {
        TpdOrgParamsValuesList *values = org->ParamsValues();
        for (int i = 0; i < values->Count(); ++i) {
            const QString code = values->Items(i)->OrgParams()->Kod();
            if (!code.isEmpty())
                set(own, code, values->Items(i)->Fvalue());
        }
    }
    static const char *const placeFields[][2] = {{"CityName", "City.Name"},
                                                 {"CityNameLat", "City.NameLat"},
                                                 {"CountryName", "Country.Name"},
                                                 {"CountryNameFull", "Country.NameFull"},
                                                 {"CountryNameLat", "Country.NameLat"}};
    for (const auto &f : placeFields)
        set(own, QLatin1String(f[0]), org && org->HasID() ? PropPathValue(org, QLatin1String(f[1])) : QVariant());
    setClientVariables();
}

// Adds the variables of the client that the report is about. The print settings are an XML file
// whose org/Sql element names the column of the first master query that holds the client's ID.
// Each step that finds nothing ends the method quietly, and the form is then made without client
// variables.
void TFormBaseReportPatternInt::setClientVariables()
{
    if (MasterDatasets.isEmpty() || !m_info)
        return;
    QString text;
    if (!ReadStoreFileText(GetPrintReportFile(m_info), text))
        return;
    QDomDocument doc;
    if (!doc.setContent(text))
        return;
    const QDomElement org = doc.documentElement().firstChildElement(QStringLiteral("org"));
    const QString column = org.firstChildElement(QStringLiteral("Sql")).text().trimmed();
    // On the first run the scripts come before the rows, so the method leaves at the test below.
    // The call made after the queries is the one that finds the client.
    TSqlListModel *master = MasterDatasets.first();
    if (column.isEmpty() || master->FieldIndex(column) < 0 || master->rowCount() == 0)
        return;
    // The row the user stands on in the grid, else the first.
    int row = 0;
    // The focused row counts only while the grid shows this very model. During the queries the
    // grid has no model, and the first row is used. A focused row with no model row behind it also
    // falls back to row 0.
    if (cxGrid->model() == master && cxGrid->focusedRow() >= 0)
        row = qMax(0, cxGrid->controller()->sourceRow(cxGrid->focusedRow()));
    bool number = false;
    // The cell is read as text and must be a whole number: " 42 " gives client 42, while "abc", an
    // empty cell and 0 end the method.
    const TObjectID id = master->Value(row, column).toString().trimmed().toLongLong(&number);
    if (!number || id == 0)
        return;
    std::unique_ptr<TpdOrg> client;
    // A client that cannot be loaded costs the form its client variables, not the whole report.
    try {
        client.reset(TPDObject::CreateById<TpdOrg>(GetSession(), id));
    } catch (const EVeltraError &) {
        return;
    }
    if (!client || !client->HasID())
        return;
    const QString category = QStringLiteral(" Параметры клиента");
    const auto set = [this, &category](const QString &Name, const QVariant &Value) {
        frReport->setValueVariable(category, Name, Value.isValid() ? Value : QVariant(QString()));
    };
    TpdOrgParamsValuesList *values = client->ParamsValues();
    for (int i = 0; i < values->Count(); ++i) {
        // The client's parameters get the prefix "Client", which keeps them apart from the own
        // organization's parameters of the same code.
        const QString code = values->Items(i)->OrgParams()->Kod();
        if (!code.isEmpty())
            set(QStringLiteral("Client") + code, values->Items(i)->Fvalue());
    }
    static const char *const placeFields[][2] = {{"ClientCityName", "City.Name"},
                                                 {"ClientCityNameLat", "City.NameLat"},
                                                 {"ClientCountryName", "Country.Name"},
                                                 {"ClientCountryNameLat", "Country.NameLat"}};
    for (const auto &f : placeFields)
        set(QLatin1String(f[0]), PropPathValue(client.get(), QLatin1String(f[1])));
    const QString email = org.firstChildElement(QStringLiteral("Email")).text().trimmed();
    // Holds the name of a variable, not the address itself: with KOD in the Email element it is
    // ClientKOD. Without that element it is emptied.
    ClientEmailVariable = email.isEmpty() ? QString() : QStringLiteral("Client") + email;
}

// ---- the archive of prepared reports

std::function<QDateTime()> TFormBaseReportPatternInt::ArchiveClock = [] { return QDateTime::currentDateTime(); };
QString TFormBaseReportPatternInt::ClientEmailVariable;

// The time parts run from the year down to the second and are padded with zeros, so the archive
// files of one report sort by age. Two in the same second get the same name, which freeArchiveName
// settles.
QString TFormBaseReportPatternInt::ArchiveFileName(const QString &FormName, const QDateTime &At)
{
    return FormName + QLatin1Char('_') + At.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")) + QStringLiteral(".fp3");
}

namespace {

// The folder may be written with backslashes and may end in one: "C:\Arc\" and "x.fp3" give
// C:/Arc/x.fp3 before it is resolved. A lone slash is kept. The search for a free name and the
// writing both come here, so they mean the same file.
QString archivePath(const QString &Dir, const QString &FileName)
{
    QString dir = Dir;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (dir.endsWith(QLatin1Char('/')) && dir.size() > 1)
        dir.chop(1);
    return resolveFile(dir + QLatin1Char('/') + FileName);
}

// A second archiving within the same second keeps the first file: the name
// gets "_2", "_3" ... before its extension.
QString freeArchiveName(const QString &Dir, const QString &FileName)
{
    QString name = FileName;
    // The number replaces the last four characters, so FileName has to end in ".fp3". Each try
    // starts from FileName and not from the last try: when A.fp3 and A_2.fp3 exist the result is
    // A_3.fp3, not A_2_3.fp3.
    for (int n = 2; QFileInfo::exists(archivePath(Dir, name)); ++n)
        name = FileName.chopped(4) + QLatin1Char('_') + QString::number(n) + QStringLiteral(".fp3");
    return name;
}

} // namespace

// The file first, then the row: a write that fails leaves neither, and a
// row that cannot be saved takes its file back.
static void writeArchive(TDMSession *Session, TpdReports *Record, const TfrxPreparedReport &Prepared)
{
    // The record must already carry its folder and its file name, since the path is made from
    // these two.
    const QString file = archivePath(Record->ReportDir(), Record->FileName());
    try {
        Prepared.saveToFile(file);
        Record->Save();
        Session->Commit();
    } catch (...) {
        QFile::remove(file);
        Session->Rollback();
        throw;
    }
}

// Archives the prepared form without asking. With no archive folder configured it does nothing and
// the output goes on, whereas btSaveRepClick, where the user asked for the archive, reports that
// as an error.
void TFormBaseReportPatternInt::SaveToArchive(const QString &Oper)
{
    const QString folder = GetReportsFolderSave();
    TpdReportInfo *info = GetReportInfo();
    if (folder.isEmpty() || !info)
        return;
    TDMSession *s = GetSession();
    std::unique_ptr<TpdReports> record(new TpdReports(s));
    record->SetFileName(freeArchiveName(folder, ArchiveFileName(info->FormName(), ArchiveClock())));
    record->SetReportDir(folder);
    record->SetName(info->Name());
    record->SetOper(Oper);
    // Only runs with a ReportCode have documents. An empty list gives 0 here.
    if (!ReportCode.isEmpty()) {
        // Several documents: the first names the row.
        const QVariant first = isArray(DocIds) ? DocIds.toList().value(0) : DocIds;
        record->SetDocID(first.toLongLong());
    }
    FillArchiveRecord(record.get());
    writeArchive(s, record.get(), frReport->prepared());
}

// Archives on request and lets the user edit the row first. The row is saved before the dialog but
// committed only in writeArchive, so until then a rollback removes it.
void TFormBaseReportPatternInt::btSaveRepClick()
{
    const QString folder = GetReportsFolderSave();
    if (folder.isEmpty())
        throw EVeltraError(QStringLiteral("Не заполнена константа для сохранения отчетов"));
    TpdReportInfo *info = GetReportInfo();
    if (!info)
        return;
    TDMSession *s = GetSession();
    std::unique_ptr<TpdReports> record(new TpdReports(s));
    record->SetFileName(freeArchiveName(folder, ArchiveFileName(info->FormName(), ArchiveClock())));
    record->SetReportDir(folder);
    record->SetName(info->Name());
    record->SetOper(QStringLiteral("Печать"));
    FillArchiveRecord(record.get());
    record->Save();
    const int result = ExecEditDialog(TFormClassOf<TFormFlowReportsDlg>(), record.get(), emEdit, QVariant(), 0, Tree);
    // With any result but these two the saved row is rolled back; no file has been written yet, so
    // nothing is left behind.
    if (result != mrOk && result != mrSavedCancel) {
        s->Rollback();
        return;
    }
    writeArchive(s, record.get(), frReport->prepared());
}

void TFormBaseReportPatternInt::exportWithArchive(const QString &Extension, const QString &Oper)
{
    // Comes first because a failure here throws, and then no file is exported that the archive
    // does not know of.
    SaveToArchive(Oper);
    frPreview->exportAs(Extension, false);
}

void TFormBaseReportPatternInt::createSaveActions()
{
    const auto guarded = [this](const std::function<void()> &Do) {
        // Do is captured as a copy: the slot runs long after the reference passed to guarded has
        // gone.
        return [this, Do] {
            try {
                Do();
            } catch (const EAbort &) {
            } catch (const EVeltraError &e) {
                Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
            }
        };
    };
    const auto action = [this](const char *Name, const QString &Caption) {
        auto *a = new QAction(Caption, this);
        a->setObjectName(QLatin1String(Name));
        frPreview->toolBar()->addAction(a);
        return a;
    };
    // Every output of the preview is archived first.
    frPreview->setBeforeOutput([this](const QString &Oper) { SaveToArchive(Oper); });
    tbExcel = action("tbExcel", QStringLiteral("Сохранить в Excel"));
    tbPdf = action("tbPdf", QStringLiteral("Сохранить в PDF"));
    tbJpeg = action("tbJpeg", QStringLiteral("Сохранить в JPEG"));
    btSaveRep = action("btSaveRep", QStringLiteral("В папку"));
    connect(tbExcel, &QAction::triggered, this,
            guarded([this] { exportWithArchive(QStringLiteral("xlsx"), QStringLiteral("Экспорт в Excel")); }));
    connect(tbPdf, &QAction::triggered, this,
            guarded([this] { exportWithArchive(QStringLiteral("pdf"), QStringLiteral("Экспорт в PDF")); }));
    connect(tbJpeg, &QAction::triggered, this,
            guarded([this] { exportWithArchive(QStringLiteral("jpg"), QStringLiteral("Экспорт в JPEG")); }));
    connect(btSaveRep, &QAction::triggered, this, guarded([this] { btSaveRepClick(); }));
}

// Runs one of the report's files as a script and returns the text it yields: SQL for RunQuery, the
// heading for showTitle. The variables are added anew for each run, so a script sees the present
// dates, documents and filter. A missing file is an error here; callers for whom it is optional
// look for it first.
QString TFormBaseReportPatternInt::RunScriptFile(const QString &FileName)
{
    QString text;
    if (!ReadStoreFileText(ReportFilePath(FileName), text))
        throw EVeltraError(QStringLiteral("Файл %1 не найден!").arg(ReportFilePath(FileName)));
    return RunReportScript(*m_script, text, FileName, [this](TfsScript &S) {
        AddSystemVariables(S);
        AddWebVariables(S);
        SetPrintVariables();
    });
}

// Runs one query in two steps: a script gives the SQL, then the SQL fills the model at position
// Number. With FromEditor the text in the editor is run in place of the file, while messages still
// go by the file's path.
void TFormBaseReportPatternInt::RunQuery(bool Detail, int Number, bool FromEditor)
{
    const QString path = Files().QueryFile(Detail, Number);
    // A detail query may lack its file, and then the grid's detail level loses its caption and
    // nothing is run. A master without its file goes on to RunScriptFile, which throws.
    if (Detail && !StoreFileExists(ReportFilePath(path))) {
        if (Number == 0 && cxGrid->detailLevelCount() > 0)
            cxGrid->setDetailLevelCaption(0, QString());
        return;
    }
    if (Detail && Number == 0 && cxGrid->detailLevelCount() > 0)
        cxGrid->setDetailLevelCaption(0, QStringLiteral("Описание"));
    // value() gives null for a number beyond the list instead of failing, and the query is then
    // passed over.
    TSqlListModel *model = (Detail ? DetailDatasets : MasterDatasets).value(Number);
    if (!model)
        return;
    const QString sql = FromEditor ? RunReportScript(*m_script, fsSyntaxMemo1->toPlainText(), path,
                                                     [this](TfsScript &S) {
                                                         AddSystemVariables(S);
                                                         AddWebVariables(S);
                                                         SetPrintVariables();
                                                     })
                                   : RunScriptFile(path);
    TSQLParams params;
    // The parameters of the SQL take their values from the script that has just run, so this has
    // to come before m_script is used for another file.
    BindScriptVariables(*m_script, sql, params);
    // The run's progress ends when all its queries ran.
    QueryProgress progress(false);
    // The share of queries finished before this one: number 1 of 4 shows 25. Masters and details
    // are counted apart, so the figure starts again at 0 with the details. qMax keeps the divisor
    // above zero.
    const int percent = qRound(100.0 * Number / qMax(1, (Detail ? DetailDatasets : MasterDatasets).size()));
    // The callback answers the opposite question to Tell: true means stop. It is given the count
    // of rows read so far, so the user can cancel in the middle of a long query.
    OpenReportQuery(GetReportSession(), model, sql, ReportFilePath(path), &params,
                    [&](int Rows) { return !progress.Tell(Rows, percent); });
}

// Fills all models, masters before details, and prepares the report first if that has not been
// done. False means that the run was cancelled or failed; the message has then been shown, and the
// caller has only to stop.
bool TFormBaseReportPatternInt::runQueries()
{
    if (!m_prepared)
        PrepareReport();
    QueryProgress progress;
    // The grid takes the rows once they are all read, not page by page.
    cxGrid->setModel(nullptr);
    // Puts the model back in its destructor, so the grid gets it again after a cancel or an error
    // too and not only after a full run.
    struct Reattach
    {
        TFormBaseReportPatternInt *w;
        ~Reattach()
        {
            if ((w->GetOutputs() & 2) && !w->MasterDatasets.isEmpty())
                w->cxGrid->setModel(w->MasterDatasets.first());
        }
    } reattach{this};
    // Gives the user a chance to cancel before each query starts. The abort raised here is caught
    // below and becomes a plain false.
    const auto step = [&](bool Detail, int Number, int Count) {
        if (!progress.Tell(0, qRound(100.0 * Number / Count)))
            raiseAbort();
        RunQuery(Detail, Number);
    };
    try {
        for (int i = 0; i < MasterDatasets.size(); ++i)
            step(false, i, MasterDatasets.size());
        for (int j = 0; j < DetailDatasets.size(); ++j)
            step(true, j, DetailDatasets.size());
    } catch (const EAbort &) {
        // Cancelled, or a failure the session's error window has shown.
        return false;
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
        return false;
    }
    // The printed form's detail rows follow their master row, as the grid's do.
    if (m_sources.size() > 1 && !DetailDatasets.isEmpty()) {
        // The link is made after the run because the fields of a source are known only from its
        // filled model. It joins only the first master and the first detail, and only if they have
        // ID and PARENT_ID; otherwise the detail stays unlinked.
        TfrxDataSource *master = frReport->dataSource(datasetName(false, 0));
        TfrxDataSource *detail = frReport->dataSource(datasetName(true, 0));
        if (master && detail && master->fieldIndex(QStringLiteral("ID")) >= 0
            && detail->fieldIndex(QStringLiteral("PARENT_ID")) >= 0)
            detail->setMaster(master, QStringLiteral("ID"), QStringLiteral("PARENT_ID"));
    }
    return true;
}

bool TFormBaseReportPatternInt::Refresh()
{
    // The editor page runs nothing: the data stay due for the next output page.
    if (m_refreshing || PageControl->currentIndex() == pgSetting || PageControl->currentWidget() == TabSheetEditor)
        return false;
    // Turns away a second call that arrives while the queries are still running. The destructor of
    // Done clears the flag on each way out, including an exception.
    m_refreshing = true;
    struct Done
    {
        bool &f;
        ~Done() { f = false; }
    } done{m_refreshing};
    const bool ok = runQueries();
    if (!ok)
        return false;
    // Only a run that went through counts: a failed one is tried again next time.
    Changed = false;
    // A hidden window gets its rows but draws nothing; that counts as success.
    if (!isVisible())
        return true;
    try {
        switch (PageControl->currentIndex()) {
        case pgReport:
            if (!MasterDatasets.isEmpty()) {
                // The order is fixed: the columns must exist before LoadLayout, which leaves an
                // empty grid alone and otherwise lays the sheet's stored widths and order over
                // them.
                buildColumns(cxGrid->columns(), MasterDatasets.first());
                if (m_detailColumns && !DetailDatasets.isEmpty())
                    buildColumns(m_detailColumns.get(), DetailDatasets.first());
                cxGrid->controller()->expandAll();
                LoadLayout(Sheets->Current());
            }
            break;
        case pgFastReport: ShowPrintedForm(); break;
        // The pages behind the first three have no fixed index and are told apart by their
        // widgets. At most one of the tests below holds.
        default:
            if (PageControl->currentWidget() == TabSheetPivot && !MasterDatasets.isEmpty()) {
                PivotTitle->setText(m_info ? m_info->Name() : QString());
                // Cells are made again from the rows just read.
                cxPivot->pivot()->setSourceModel(nullptr);
                cxPivot->pivot()->setSourceModel(MasterDatasets.first());
                if (PivotChart->isVisibleTo(TabSheetPivot))
                    PivotChart->refresh();
            }
            if (PageControl->currentWidget() == TabSheetWeb)
                WriteReportXml(false);
            if (PageControl->currentWidget() == TabSheetChart)
                RefreshChart();
            if (PageControl->currentWidget() == TabSheetDbf)
                RefreshSpreadsheet();
            break;
        }
    } catch (const EAbort &) {
        // From here a failure concerns the page only. The rows were read and Changed is already
        // false, so coming back does not run the queries again.
        return false;
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
        return false;
    }
    return true;
}

namespace {
// "№пп": the row's position + 1, neither filtered nor sorted.
GridColumn rowNumberColumn()
{
    GridColumn pp;
    pp.name = QStringLiteral("ColumnPP");
    pp.caption = QStringLiteral("№пп");
    pp.width = 35;
    pp.editorKind = GridEditorKind::RowNumber;
    pp.readOnly = true;
    // The number is worked out from the position, so there is no field behind the column to sort,
    // group or filter by.
    pp.tabStop = pp.sortable = pp.groupable = pp.filterable = false;
    return pp;
}
} // namespace

// Makes the columns for a model's fields, or leaves them when they already fit. Serves the grid
// and its detail level; only the grid itself can take its columns from the report's column list.
void TFormBaseReportPatternInt::buildColumns(GridColumnSet *Columns, TSqlListModel *Model)
{
    QStringList fields;
    for (int c = 0; c < Model->columnCount(); ++c)
        fields << Model->headerData(c, Qt::Horizontal, DataRole::FieldName).toString();
    if (Columns == cxGrid->columns()) {
        // The rows' documents open only where the rows name them.
        aShowDoc->setVisible(fields.contains(QStringLiteral("DOC_ID"), Qt::CaseInsensitive)
                             && fields.contains(QStringLiteral("FLOW_PROC_IN_ID"), Qt::CaseInsensitive));
        aEditDoc->setEnabled(Tree && IsTreeAdmin(Tree));
        // With a column list the grid's bands and columns are the list's, made once.
        if (GetColumnList()->Count() > 0) {
            // Columns from the list are made once per window, so what the user has moved or
            // resized is still there after a refresh. The clearing below is thus reached only the
            // first time.
            if (m_listColumns)
                return;
            Columns->clearColumns();
            Columns->addColumn(rowNumberColumn());
            // View 0 is the grid itself; for other views the callback gives null, as only the main
            // view is built from the list.
            BuildColumnsFromList(cxGrid, GetColumnList(), nullptr, IsAdministrator() || (Tree && IsTreeAdmin(Tree)),
                                 [this](int View) { return View == 0 ? cxGrid->columns() : nullptr; });
            m_listColumns = true;
            return;
        }
    }
    // The fields the columns now show, in order and without the row number, which has no field. If
    // they equal the model's fields nothing is rebuilt and the user's widths survive; ID, NAME
    // against NAME, ID counts as a change.
    QStringList have;
    for (const GridColumn &c : Columns->columns())
        if (!c.isRowNumber())
            have << c.fieldName;
    if (have == fields)
        return;
    Columns->clearColumns();
    Columns->addColumn(rowNumberColumn());
    for (const QString &f : std::as_const(fields)) {
        GridColumn c;
        c.name = QStringLiteral("col") + f;
        c.fieldName = f;
        c.caption = f;
        c.readOnly = true;
        Columns->addColumn(c);
    }
    // Widths are fitted for the grid only and only when its columns are new, so a refresh with the
    // same fields does not undo the user's own.
    if (Columns == cxGrid->columns())
        cxGrid->bestFitAll();
}

// ---- the grid to a file

void TFormBaseReportPatternInt::SaveGridToFile()
{
    QString file = Ui().chooseSaveFile(QStringLiteral("Сохранить в файл"), m_info ? m_info->Name() : QString(),
                                       QStringLiteral("Excel файл (*.xls);;HTML файл (*.html);;XML файл (*.xml);;"
                                                      "Текстовый файл (*.txt)"));
    if (file.isEmpty())
        return;
    // The ending of the name decides the format, whichever filter was chosen in the dialog. A name
    // without one is taken as Excel: "sales" becomes "sales.xls".
    QString ext = QFileInfo(file).suffix();
    if (ext.isEmpty()) {
        ext = QStringLiteral("xls");
        file += QStringLiteral(".xls");
    }
    // All rows, the groups open.
    cxGrid->controller()->expandAll();
    const GridExportTable table = makeGridExportTable(*cxGrid);
    QString error;
    bool ok = false;
    if (ext == QLatin1String("txt")) {
        GridTextOptions o;
        // Each line of the text file starts and ends with a bar.
        o.lineBegin = o.lineEnd = QStringLiteral("|");
        ok = exportGridToText(table, file, o, &error);
    } else if (ext == QLatin1String("xls")) {
        // The exporter may write under another name than the one chosen, so file is replaced and
        // the offer to open it below names the file that exists.
        file = excelExportFileName(file);
        ok = exportGridToXlsx(table, file, &error);
    } else if (ext == QLatin1String("html")) {
        ok = exportGridToHtml(table, file, &error);
    } else if (ext == QLatin1String("xml")) {
        ok = exportGridToXml(table, file, &error);
    } else {
        throw EVeltraError(QStringLiteral("Неизвестный формат файла: ") + ext);
    }
    if (!ok)
        throw EVeltraError(error);
    OfferToOpenFile(file);
}

// ---- the pivot

QString TFormBaseReportPatternInt::ColumnFile()
{
    // A report may name its column settings separately: with FormName A and FormSettings B the
    // file is B.column, and so several reports can share one. Without FormSettings it is A.column.
    // With no record at all Files() aborts.
    TpdReportInfo *info = GetReportInfo();
    const QString name = info && !info->FormSettings().isEmpty() ? info->FormSettings() : (info ? info->FormName() : QString());
    return ReportFilePath(Files().Folder() + name + QStringLiteral(".column"));
}

TpdReportColumnList *TFormBaseReportPatternInt::GetColumnList()
{
    // Gives a list in every case, empty when the report has no column file, so callers test
    // Count() and not the pointer. It is read and sorted by Num once and then kept.
    if (!m_columns) {
        const QString file = ColumnFile();
        m_columns.reset(StoreFileExists(file)
                            ? TpdListTxt::CreateFromFile<TpdReportColumnList>(nullptr, &TpdReportColumn::staticMetaObject, file)
                            : new TpdReportColumnList(nullptr));
        m_columns->Sort(QStringLiteral("Num"));
    }
    return m_columns.get();
}

// The fields are added once per window. PrepareReport can run more than once, and without the flag
// each further run would add all the fields again.
void TFormBaseReportPatternInt::SetupPivotFields()
{
    if (m_pivotReady)
        return;
    m_pivotReady = true;
    TpdReportColumnList *columns = GetColumnList();
    for (int i = 0; i < columns->Count(); ++i) {
        TpdReportColumn *c = columns->Items(i);
        // The same file describes the grid's columns; only those marked for the pivot become
        // fields. ShowInPivot then decides whether a field is visible from the start.
        if (c->AddToPivot() != 1)
            continue;
        PivotField f;
        f.fieldName = c->FieldName();
        f.caption = c->Name();
        f.visible = c->ShowInPivot() == 1;
        const int area = c->PivotColumnType()->ValueIndex();
        // The index is cast straight to PivotArea, so the entries 1 to 4 of the column setting
        // must keep the order of the enum. Any other index, such as 0 or 5, puts the field in no
        // area.
        f.area = area >= 1 && area <= 4 ? PivotArea(area) : PivotArea::None;
        // Such columns get a number format with grouped thousands and up to six decimals, without
        // trailing zeros.
        if (c->ColumnType()->ValueIndex() == 1)
            f.displayFormat = QStringLiteral(",0.######");
        cxPivot->pivot()->addField(f);
    }
}

// ---- the printed form

bool TFormBaseReportPatternInt::LoadTemplate()
{
    TpdReportInfo *info = GetReportInfo();
    if (!info)
        return false;
    // Set even if no file is found, so ShowPrintedForm does not search again and the pages made by
    // ShowTemplateMissing stay.
    m_templateLoaded = true;
    const bool fromStore = info->IsBin() == 1;
    // Folder, form and file joined with backslashes; FrfPath, if filled, replaces the form's name
    // in the last place only. Folder F and form R give F\R\R.
    const QString base = QStringLiteral("%1\\%2\\%3")
                             .arg(info->FolderName(), info->FormName(),
                                  info->FrfPath().isEmpty() ? info->FormName() : info->FrfPath());
    QStringList candidates;
    // The most specific name comes first. With the base F\R\R and the suffix _2 the tries are
    // F\R\R_2.fr3, the base with the tree's filter name, F\R\R.fr3, and last a file named after
    // the window's own class. A given TemplateFile takes the place of the first three.
    if (!TemplateFile.isEmpty()) {
        candidates << TemplateFile;
    } else {
        candidates << base + TemplateSuffix + QStringLiteral(".fr3");
        if (Tree)
            candidates << base + Tree->FilterName() + QStringLiteral(".fr3");
        candidates << base + QStringLiteral(".fr3");
    }
    candidates << QLatin1String(metaObject()->className()) + QStringLiteral(".fr3");
    for (QString name : std::as_const(candidates)) {
        // An empty folder or form name leaves doubled or leading backslashes in the path; both are
        // taken out so that the name fits the store and the disk. The loop works on a copy, so the
        // list itself is not changed.
        while (name.contains(QLatin1String("\\\\")))
            name.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        if (name.startsWith(QLatin1Char('\\')))
            name.remove(0, 1);
        // Noted before each try and cleared after a success. When nothing is found it holds the
        // last name tried, which is what ShowTemplateMissing prints.
        MissingTemplate = fromStore || name == TemplateFile ? name : InReportsFolder(name);
        if (fromStore) {
            if (!VeltraStore().Exists(name))
                continue;
            frReport->load(*VeltraStore().GetStream(name));
        } else {
            // A TemplateFile is used as given, while the other names lie below the reports folder.
            const QString file = resolveFile(name == TemplateFile ? name : InReportsFolder(name));
            if (!QFileInfo(file).isFile())
                continue;
            frReport->loadFromFile(file);
        }
        // The constructor bound the report while it was empty; after a template has been loaded it
        // is bound again.
        BindReport(frReport.get());
        MissingTemplate.clear();
        return true;
    }
    return false;
}

void TFormBaseReportPatternInt::ShowTemplateMissing()
{
    // Our templates have no data page: every page carries the text.
    if (frReport->pages().isEmpty())
        frReport->addPage(QStringLiteral("Page1"));
    // Puts the message into the report itself, so it shows in the preview like any other page and
    // needs no separate window.
    for (TfrxReportPage *page : frReport->pages()) {
        TfrxBand *band = page->addBand(TfrxBandType::ReportTitle, QStringLiteral("FileNotFoundBand"), 200);
        auto *memo = new TfrxMemoView(band);
        memo->setName(QStringLiteral("FileNotFound"));
        memo->m_width = page->contentWidth();
        memo->m_height = 200;
        memo->m_text = QStringLiteral("FILE NOT FOUND:\r\n") + MissingTemplate;
        memo->m_fontStyle = TfrxMemoView::fsBold;
        memo->m_fontColor = Qt::red;
        memo->m_fontSize = 25;
        // The path is printed letter for letter; nothing in it is worked out as an expression.
        memo->m_allowExpressions = false;
    }
}

void TFormBaseReportPatternInt::ShowPrintedForm()
{
    // Makes the form from the rows as they are and runs no query, so it can be called again
    // whenever the page is shown. FormShow has usually loaded the template; this covers the case
    // that it has not.
    if (!m_templateLoaded)
        LoadTemplate();
    SetPrintVariables();
    // The name is offered for exported files, so backslashes are taken out: a report called A\B is
    // offered as AB.
    frPreview->setExportName(QString((m_info ? m_info->Name() : QString()) + FileSuffix).remove(QLatin1Char('\\')));
    BuildProgress told;
    frxPrepareToPreview(*frReport, frPreview);
}

// ---- the window

void TFormBaseReportPatternInt::FormShow()
{
    TFormBaseReportBase::FormShow();
    Sheets->LoadList();
    TpdReportInfo *info = GetReportInfo();
    if (!info) {
        // Not configured: the balloon said so, and nothing else runs.
        PageControl->setEnabled(false);
        // The window is still in the middle of being shown, so it is closed later and not from
        // here.
        CloseReportWindowLater(this);
        return;
    }
    if (info->TypeSession()->ValueIndex() == 1) {
        // The reports' database has no connection in this program.
        Ui().message(QStringLiteral("Ошибка подключения: ") + QStringLiteral("нет соединения с базой отчетов"),
                     UiMessageKind::Error);
        PageControl->setEnabled(false);
        return;
    }
    const int outputs = GetOutputs();
    // Hiding a tab can move the current page and so call PageControlChange. The report is not
    // prepared at that point, so the handler only notes the page and runs nothing.
    PageControl->setTabVisible(pgReport, outputs & 2);
    PageControl->setTabVisible(pgFastReport, outputs & 4);
    PageControl->setTabVisible(PageControl->indexOf(TabSheetPivot), outputs & 32);
    PageControl->setTabVisible(PageControl->indexOf(TabSheetWeb), outputs & 16);
    PageControl->setTabVisible(PageControl->indexOf(TabSheetChart), outputs & 8);
    PageControl->setTabVisible(PageControl->indexOf(TabSheetDbf), outputs & 64);
    PageControl->setTabVisible(PageControl->indexOf(TabSheetEditor), DeveloperMode());
    PrepareReport();
    if (outputs & 4) {
        // The template is loaded now and not at the first preview, so the settings below meet a
        // report that has its pages.
        if (!LoadTemplate())
            ShowTemplateMissing();
        frPreview->setPdfOptions(ReportPdfOptions(info));
        // A value of 1 locks the preview and also turns off the Excel button.
        frPreview->setLocked(info->IsCanEdit() == 1);
        tbExcel->setEnabled(info->IsCanEdit() != 1);
    }
    // The sender last used.
    const QString sender = GetUserConstValue(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL"));
    // findData gives -1 for a sender that is no longer in the box, and then none is selected.
    if (!sender.isEmpty())
        cbMailFrom->setCurrentIndex(cbMailFrom->findData(sender.toLongLong()));
    // The window can open straight on an output page. PageControlChange did nothing while the
    // report was unprepared, so the first run is started here.
    if (PageControl->currentIndex() != pgSetting && Changed)
        Refresh();
}

// Runs after the tab has already changed, with m_page still holding the one before. The steps are:
// ask whether the old page may be left, save the grid's layout, note the new page, then read or
// show what it needs.
void TFormBaseReportPatternInt::PageControlChange(int Index)
{
    const int from = m_page;
    // PageChanging is asked only about a real move away from a tab that exists and is visible; a
    // tab that has just been hidden has no say.
    if (from != Index && from >= 0 && from < PageControl->count() && PageControl->isTabVisible(from)
        && !PageChanging(from, Index)) {
        // The change cannot be stopped, only undone. The blocker keeps the step back from calling
        // this handler again, and m_page is left as it was.
        const QSignalBlocker block(PageControl);
        PageControl->setCurrentIndex(from);
        return;
    }
    // The grid page's layout is kept as the user leaves it.
    if (from == pgReport && from != Index && m_prepared)
        SaveLayout(Sheets->Current());
    m_page = Index;
    if (!m_prepared || Index == pgSetting || PageControl->widget(Index) == TabSheetEditor)
        return;
    // With the rows due, Refresh reads them and draws the page. Otherwise no query runs, and the
    // printed form and the chart are made again from the rows at hand, while the spreadsheet is
    // made only if it has no workbook yet.
    if (Changed) {
        Refresh();
    } else {
        // The data stand: the page shows them again.
        try {
            if (Index == pgFastReport)
                ShowPrintedForm();
            else if (PageControl->widget(Index) == TabSheetChart)
                RefreshChart();
            else if (PageControl->widget(Index) == TabSheetDbf && SpreadsheetFile.isEmpty())
                RefreshSpreadsheet();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
        }
    }
    if (Index == pgReport) {
        showTitle();
        // Changed is still set here when the run did not go through; the layout is then left alone
        // until there are new rows.
        if (!Changed)
            LoadLayout(Sheets->Current());
    }
}

// The heading is a script like the queries: a .memo file beside them is run with the same
// variables, and its text is shown above the grid. Without the file the box stays hidden, and the
// grid then prints under the window's caption.
void TFormBaseReportPatternInt::showTitle()
{
    const QString memo = Files().File(QStringLiteral(".memo"));
    if (!StoreFileExists(ReportFilePath(memo))) {
        MemoTitle->hide();
        return;
    }
    try {
        MemoTitle->setPlainText(RunScriptFile(memo));
    } catch (const EVeltraError &e) {
        // A faulty heading does not keep the user from the grid; the error's text takes the place
        // of the title.
        MemoTitle->setPlainText(e.message());
    }
    // The box is only a few lines high, so it is scrolled back to the first one.
    MemoTitle->moveCursor(QTextCursor::Start);
    MemoTitle->show();
}

bool TFormBaseReportPatternInt::FormKeyDown(QKeyEvent *Event)
{
    return TFormBaseReportBase::FormKeyDown(Event);
}

QString TFormBaseReportPatternInt::GetHelpURL() const
{
    const QWidget *page = PageControl->currentWidget();
    // The help file of each output page. The settings and editor pages are not listed and fall
    // back to the base class's address.
    const std::pair<const QWidget *, const char *> files[] = {
        {TabSheetReport, "Report.html"}, {TabSheetPivot, "PivotReport.html"}, {TabSheetFastReport, "FastReport.html"},
        {TabSheetChart, "Chart.html"},   {TabSheetWeb, "WebBrowser.html"},    {TabSheetDbf, "Dbf.html"}};
    const char *file = nullptr;
    for (const auto &[p, f] : files)
        if (p == page)
            file = f;
    if (!file || !m_info)
        return TFormBaseReportBase::GetHelpURL();
    TpdTree *root = LoginContext().Root;
    const QString name = m_info->FormName().isEmpty() ? m_info->Name() : m_info->FormName();
    // The parts are joined without a separator: form Sales on the pivot page ends in
    // SalesPivotReport.html. The root's address therefore has to bring its own final slash.
    return (root ? root->HelpURL() : QString()) + name + QLatin1String(file);
}

// ---- run entries

void TFormBaseReportPatternInt::RunReportOf(const TFormClass *Class, const QVariant &DocIds, bool Modal, TpdTree *Tree,
                                          const QString &ReportCode, int ReportMode, const QVariant &PrintParams,
                                          const QString &TemplateSuffix, const QString &FilterName,
                                          const QString &FileSuffix, const QString &TemplateFile)
{
    const TFormClass *cls = Class;
    // Held here until it is clear that the window will be shown, so the early return below deletes
    // it. A modal window is deleted after exec; otherwise release() hands it over to
    // ShowReportWindow.
    std::unique_ptr<QObject> made(Modal ? cls->Create(ReportMainWindow(), QStringLiteral("DEF"))
                                        : cls->CreateMDI(ReportMainWindow(), nullptr, QString()));
    // The cast is not checked: Class must stand for this form or one derived from it.
    auto *w = static_cast<TFormBaseReportPatternInt *>(made.get());
    // The inputs are set before GetReportInfo, whose answer for Tree and ReportCode is kept for
    // good.
    w->Tree = Tree;
    w->ReportCode = ReportCode;
    w->RunMode = ReportMode;
    w->DocIds = DocIds;
    w->AddData = PrintParams;
    w->TemplateSuffix = TemplateSuffix;
    w->FileSuffix = FileSuffix;
    w->FilterName = FilterName;
    w->TemplateFile = TemplateFile;
    w->PrintRun = true;
    // A report nobody configured stops at its balloon.
    if (!w->GetReportInfo())
        return;
    if (Modal) {
        w->exec();
        return;
    }
    ShowReportWindow(static_cast<TFormBase *>(made.release()));
}

std::unique_ptr<TFormBaseReportPatternInt>
TFormBaseReportPatternInt::hiddenRun(const TFormClass *Class, const QVariant &DocIds, TpdTree *Tree, const QString &ReportCode, int ReportMode,
                                     const QVariant &PrintParams, const QString &TemplateSuffix,
                                     const QString &FilterName, const QString &FileSuffix,
                                     const QString &TemplateFile)
{
    // Makes a window that is never shown and takes it as far as a prepared form. FormShow does not
    // run for it, so its steps are done here one by one. Null means that the report is not
    // configured or that its queries failed or were cancelled. The caller owns the result.
    std::unique_ptr<TFormBaseReportPatternInt> w(static_cast<TFormBaseReportPatternInt *>(
        Class->Create(ReportMainWindow(), QStringLiteral("DEF"))));
    w->Tree = Tree;
    w->ReportCode = ReportCode;
    w->RunMode = ReportMode;
    w->DocIds = DocIds;
    w->AddData = PrintParams;
    w->TemplateSuffix = TemplateSuffix;
    w->FileSuffix = FileSuffix;
    w->TemplateFile = TemplateFile;
    w->PrintRun = true;
    if (!w->GetReportInfo())
        return nullptr;
    w->PrepareReport();
    // In time for the queries: both the scripts' variables and the form's read FilterName.
    w->FilterName = FilterName;
    w->LoadTemplate();
    if (!w->runQueries())
        return nullptr;
    // Set once more after the run, because the client's variables come from a row of the first
    // master query and there was none while the scripts ran.
    w->SetPrintVariables();
    {
        // The inner block ends the progress as soon as the form is prepared, before the caller
        // opens a dialog or prints.
        BuildProgress told;
        w->frReport->prepare();
    }
    return w;
}

void TFormBaseReportPatternInt::RunReportExOf(const TFormClass *Class, const QVariant &DocIds, bool, TpdTree *Tree, const QString &ReportCode,
                                            int ReportMode, const QVariant &PrintParams, int PrintMode,
                                            const QString &TemplateSuffix, const QString &FilterName,
                                            const QString &FileSuffix, const QString &TemplateFile)
{
    // The window has to live to the end of this method, since the prepared pages used below belong
    // to its report.
    std::unique_ptr<TFormBaseReportPatternInt> w = hiddenRun(Class, DocIds, Tree, ReportCode, ReportMode, PrintParams,
                                                              TemplateSuffix, FilterName, FileSuffix, TemplateFile);
    if (!w)
        return;
    const TfrxPreparedReport &prepared = w->frReport->prepared();
    const QString name = QString(w->m_info->Name() + FileSuffix).remove(QLatin1Char('\\'));
    // Asks for a file and writes the prepared pages with the filter for that extension. An empty
    // name is a cancel. The ending is added only if it is missing, whatever its case: "a" becomes
    // "a.pdf" and "A.PDF" stays.
    const auto exportTo = [&](const QString &Extension) {
        const TfrxExportFilter *filter = frxFindExportFilter(Extension);
        QString file = Ui().chooseSaveFile(QStringLiteral("Экспорт отчета"), name + QLatin1Char('.') + Extension,
                                           QStringLiteral("%1 (*.%2)").arg(filter->description, Extension));
        if (file.isEmpty())
            return;
        if (!file.endsWith(QLatin1Char('.') + Extension, Qt::CaseInsensitive))
            file += QLatin1Char('.') + Extension;
        filter->run(prepared, file, ReportPdfOptions(w->m_info));
    };
    // Mode 1 saves a PDF, 2 an Excel file, 3 goes to mail, and each other value prints on the
    // default printer.
    switch (PrintMode) {
    case 1: exportTo(QStringLiteral("pdf")); break;
    case 2: exportTo(QStringLiteral("xlsx")); break;
    case 3: {
        // The mail dialog, from the sender last used.
        const QString sender = GetUserConstValue(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL"));
        // FormShow, which does this for a visible window, has not run here, so the sender is
        // chosen before the mail command reads the box.
        if (!sender.isEmpty())
            w->cbMailFrom->setCurrentIndex(w->cbMailFrom->findData(sender.toLongLong()));
        w->tbEmailClick();
        break;
    }
    default: {
        QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
        frxPrint(prepared, printer);
    }
    }
}

// Saves one report as a PDF. The two unnamed parameters, a bool and an int, are accepted but have
// no effect: the output is a PDF whatever print mode is passed.
void TFormBaseReportPatternInt::RunReportForNodeOf(const TFormClass *Class, const QVariant &DocIds, bool, TpdTree *Tree,
                                                 const QString &ReportCode, int ReportMode,
                                                 const QVariant &PrintParams, int, const QString &TemplateSuffix,
                                                 const QString &FilterName, const QString &FileSuffix,
                                                 const QString &TemplateFile, bool ShowDialog, const QString &Folder,
                                                 const QString &FileName)
{
    std::unique_ptr<TFormBaseReportPatternInt> w = hiddenRun(Class, DocIds, Tree, ReportCode, ReportMode, PrintParams,
                                                              TemplateSuffix, FilterName, FileSuffix, TemplateFile);
    if (!w)
        return;
    // Folder /a and name b give /a/b.pdf. With ShowDialog this is only the proposal, and an empty
    // answer ends the run without a file; otherwise the PDF is written there without a question.
    QString file = QDir(Folder).filePath(FileName + QStringLiteral(".pdf"));
    if (ShowDialog) {
        file = Ui().chooseSaveFile(QStringLiteral("Экспорт отчета"), file, QStringLiteral("Файл PDF (*.pdf)"));
        if (file.isEmpty())
            return;
    }
    frxExportPdf(w->frReport->prepared(), file, ReportPdfOptions(w->m_info));
}
