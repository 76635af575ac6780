/*
 * Drives a report window built of four tabs: settings, a data grid, a printed form and a chart.
 * Opening a tab goes through PageControlChange, which reloads the list if Changed is set and
 * otherwise redraws just the tab being opened. RefreshData puts a fresh TPDList behind one
 * dataset, and the grid and the printed form both read it through the same model. Title, page
 * setup and grid columns are stored per sheet by SaveLayout and read back by LoadLayout. The run
 * functions create a form, set its mode and ids, hide tabs, and then show it.
 */
#include "flow_base_report.h"
#include "form_services_ui.h"
#include "dataset_model.h"
#include "flow_report_files.h"
#include "fw_dm_object.h"
#include "form_registry.h"
#include "form_services.h"
#include "form_settings.h"
#include "frx_dataset.h"
#include "frx_designer.h"
#include "frx_preview.h"
#include "frx_report.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "grid_export.h"
#include "grid_layout.h"
#include "grid_print.h"
#include "grid_view.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "report_grid_page.h"
#include "report_windows.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

void RegisterReportForm(const TFormClass *ReportClass, const QString &Caption)
{
    RegisterReportClass(ReportClass, Caption);
}

// Shows the report modally; the unique_ptr owns the form, so it is destroyed on return or when an
// exception passes. RunMode and DocIds must be set before exec, because the first load chooses its
// source by RunMode. The two pages are hidden after ApplyReportPages, and stay hidden when
// FormShow applies the pages again.
void ShowReportForm(const TFormClass *ReportClass, int Mode, const QVariant &DocIds, TpdTree *Tree)
{
    std::unique_ptr<QObject> made(ReportClass->Create(ReportMainWindow(), QStringLiteral("DEF")));
    auto *w = qobject_cast<TFormBaseReport *>(made.get());
    if (!w)
        throw EVeltraError(ReportClass->ClassName() + QStringLiteral(" is not a TFormBaseReport"));
    w->RunMode = Mode;
    w->DocIds = DocIds;
    w->Tree = Tree;
    w->ApplyReportPages();
    w->SetPageVisible(TFormBaseReport::pgSetting, false);
    w->SetPageVisible(TFormBaseReport::pgReport, false);
    w->exec();
}

// The holder owns its list: putting in another one deletes the old. Resetting to the list already
// held must not delete it, or the holder would be left with a dangling pointer.
void TReportListHolder::reset(TPDList *List)
{
    if (m_list != List)
        delete m_list.data();
    m_list = List;
}

namespace {
// The colours of the title: white text on the inactive caption's colour.
void setTitleLook(QPlainTextEdit *Memo, bool Editing)
{
    QPalette p = Memo->palette();
    p.setColor(QPalette::Base, Editing ? QColor(Qt::white) : QApplication::palette().color(QPalette::Inactive, QPalette::Highlight));
    p.setColor(QPalette::Text, Editing ? QColor(Qt::black) : QColor(Qt::white));
    Memo->setPalette(p);
    Memo->setReadOnly(!Editing);
}
} // namespace

// The order of the build matters: buildActions uses the grid, the toolbar and the preview made by
// buildPages, the sheets need the ListSet tab bar, and SetTitle writes to MemoPanel1. The dataset
// comes before the model that reads it, and the model before the grid and the printed form that
// show it.
TFormBaseReport::TFormBaseReport(QWidget *AOwner, const QString &Section)
    : TFormBaseReportBase(AOwner, Section), frReport(std::make_unique<TfrxReport>())
{
    setObjectName(QStringLiteral("FormBaseReport"));
    setWindowTitle(QStringLiteral("Базовая форма для отчетов"));
    Session = MainSession();
    buildPages();
    buildActions();
    Sheets = new TReportSheets(ListSet, this);
    Sheets->Storage = [this] { return Storage(); };
    Sheets->SaveLayout = [this](const QString &Sheet) { SaveLayout(Sheet); };
    Sheets->LoadLayout = [this](const QString &Sheet) { LoadLayout(Sheet); };
    DefaultTitle = MemoPanel1->toPlainText();
    SetTitle(DefaultTitle);
    // Makes the first data page that opens load its list, since PageControlChange calls Refresh
    // while this is set.
    Changed = true;
    FDataset = new TPDListDataset(this);
    FDataset->SetStringWidth(100);
    DataSource = new TDataSetModel(FDataset, this);
    DBGrid->setModel(DataSource);
    // The dataset's cursor is the grid's focused row, as a data-aware grid keeps it.
    connect(DBGrid->controller(), &GridDataController::focusedRowChanged, this, [this] {
        const int row = DBGrid->controller()->focusedSourceRow();
        // A negative row means that nothing is focused, and an equal index means that the dataset
        // is already there, for instance after Refresh has moved it and then the grid; neither may
        // move the cursor.
        if (FDataset->Active() && row >= 0 && row != FDataset->CurrentIndex())
            FDataset->SetCurrentIndex(row);
    });
    frDBDataSet = std::make_shared<TfrxModelDataSource>(QStringLiteral("frDBDataSet"), DataSource);
    BindReport(frReport.get());
}

// Users of the model let go before the data does: the report drops its sources, the grid loses its
// model, and then the dataset is closed. In another order the grid could still react to rows that
// are going away.
TFormBaseReport::~TFormBaseReport()
{
    frReport->removeDataSources();
    DBGrid->setModel(nullptr);
    if (FDataset->Active())
        FDataset->Close();
}

// The pages are addressed by index through the pg constants, so the order of the addTab calls has
// to match them: settings, report, printed form, chart. A page inserted between them shifts each
// index after it.
void TFormBaseReport::buildPages()
{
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
    reportLay->setSpacing(0);
    ReportBar = new QToolBar(TabSheetReport);
    ReportBar->setObjectName(QStringLiteral("ReportBar"));
    reportLay->addWidget(ReportBar);
    PanelTitle = new QWidget(TabSheetReport);
    PanelTitle->setObjectName(QStringLiteral("PanelTitle"));
    auto *titleLay = new QVBoxLayout(PanelTitle);
    titleLay->setContentsMargins(0, 0, 0, 0);
    MemoPanel1 = new QPlainTextEdit(PanelTitle);
    MemoPanel1->setObjectName(QStringLiteral("MemoPanel1"));
    QFont bold = MemoPanel1->font();
    bold.setBold(true);
    MemoPanel1->setFont(bold);
    MemoPanel1->setFixedHeight(44);
    MemoPanel1->setContextMenuPolicy(Qt::CustomContextMenu);
    MemoPanel1->installEventFilter(this);
    setTitleLook(MemoPanel1, false);
    titleLay->addWidget(MemoPanel1);
    reportLay->addWidget(PanelTitle);
    DBGrid = new GridView(TabSheetReport);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setShowIndicator(true);
    DBGrid->controller()->setKeyField(QStringLiteral("ID"));
    DBGrid->columns()->setShowGroupPanel(true);
    DBGrid->columns()->setShowFooter(true);
    // The row number column has no field behind it and is always in the grid. ensureColumns relies
    // on that: a column count of 1 means that no data column has been defined yet.
    GridColumn pp;
    pp.name = QStringLiteral("DBGridColumnPP");
    pp.caption = QStringLiteral("№пп");
    pp.width = 40;
    pp.editorKind = GridEditorKind::RowNumber;
    pp.readOnly = true;
    pp.sortable = pp.groupable = pp.filterable = pp.tabStop = false;
    DBGrid->columns()->addColumn(pp);
    reportLay->addWidget(DBGrid, 1);
    ListSet = new QTabBar(TabSheetReport);
    ListSet->setObjectName(QStringLiteral("ListSet"));
    ListSet->setShape(QTabBar::RoundedSouth);
    ListSet->setExpanding(false);
    ListSet->setDrawBase(false);
    ListSet->setMovable(true);
    reportLay->addWidget(ListSet);
    PageControl->addTab(TabSheetReport, QStringLiteral("Отчет"));

    TabSheetFastReport = new QWidget(PageControl);
    TabSheetFastReport->setObjectName(QStringLiteral("TabSheetFastReport"));
    auto *fastLay = new QVBoxLayout(TabSheetFastReport);
    fastLay->setContentsMargins(0, 0, 0, 0);
    frPreview = new TfrxPreviewForm(TabSheetFastReport);
    frPreview->setObjectName(QStringLiteral("frPreview"));
    fastLay->addWidget(frPreview);
    PageControl->addTab(TabSheetFastReport, QStringLiteral("Типовой отчет"));

    TabSheetChart = new TReportChartPage(PageControl);
    PageControl->addTab(TabSheetChart, QStringLiteral("График"));
    connect(TabSheetChart->tbChartPrint, &QToolButton::clicked, this, [this] { PrintChart(); });

    // Connected last because QTabWidget also emits currentChanged when its first tab is added, at
    // a time when the other pages do not exist.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int i) { PageControlChange(i); });
}

void TFormBaseReport::ApplyReportPages()
{
    // Pages the report does not have are never shown.
    const int pages = GetReportPages();
    // GetReportPages is a bit mask: 2 is the grid, 4 the printed form, 8 the chart. A value of 6
    // allows the grid and the printed form and hides the chart. The grid page is also tested for
    // being visible now, so a run function that has hidden it is not overruled when FormShow calls
    // this method again.
    SetPageVisible(pgReport, PageControl->isTabVisible(pgReport) && (pages & 2));
    SetPageVisible(pgFastReport, pages & 4);
    SetPageVisible(pgChart, pages & 8);
}

void TFormBaseReport::buildActions()
{
    const auto action = [this](const char *Name, const QString &Caption, const QKeySequence &Key = QKeySequence()) {
        auto *a = new QAction(Caption, this);
        a->setObjectName(QLatin1String(Name));
        // A shortcut with this context works while the focus is inside the widget the action was
        // added to, so the action is added to the form itself. Actions without a key are reached
        // through toolbars and menus and need no such step.
        if (!Key.isEmpty()) {
            a->setShortcut(Key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        return a;
    };
    GridCommands = new TReportGridCommands(this, DBGrid);
    // The commands get the title as the memo shows it, with its macros already replaced, and not
    // the template. It is a callback because the text changes with each sheet and each edit.
    GridCommands->Title = [this] { return MemoPanel1->toPlainText(); };
    ActPreview = GridCommands->ActPreview;
    ActFilter = GridCommands->ActFilter;
    ActPageSetup = GridCommands->ActPageSetup;
    ActPrintSetup = GridCommands->ActPrintSetup;
    ActionBestFit = GridCommands->ActionBestFit;
    ActFullCollaps = GridCommands->ActFullCollaps;
    ActFullExpand = GridCommands->ActFullExpand;
    ToolButtonGrouping = GridCommands->ToolButtonGrouping;
    ToolButtonFooter = GridCommands->ToolButtonFooter;
    ActRefresh = action("ActRefresh", QStringLiteral("Обновить"), QKeySequence(QStringLiteral("Ctrl+R")));
    ActSave = action("ActSave", QStringLiteral("Сохранить"));
    ActSave->setToolTip(QStringLiteral("Сохранить в файл"));
    pmShowPD = action("pmShowPD", QStringLiteral("Показать ПД"));
    ActionPageUp = action("ActionPageUp", QStringLiteral("Следующая страница"), QKeySequence(QStringLiteral("Alt+PgUp")));
    ActionPageDown = action("ActionPageDown", QStringLiteral("Предыдущая страница"), QKeySequence(QStringLiteral("Alt+PgDown")));
    ToolButton10 = action("ToolButton10", QStringLiteral("Дизайнер"));
    ToolButton10->setVisible(DeveloperMode());
    ReportBar->addActions({ActPreview, ActFilter, ActRefresh, ActSave, ActPageSetup, ActPrintSetup, ActionBestFit,
                           ActFullCollaps, ActFullExpand, ToolButtonGrouping, ToolButtonFooter});
    frPreview->toolBar()->addSeparator();
    frPreview->toolBar()->addAction(ActRefresh);
    frPreview->toolBar()->addAction(ToolButton10);

    // Wraps a command so that its exceptions end here, as Qt does not support exceptions leaving a
    // slot. EAbort is a silent cancel, while EVeltraError is shown to the user. Body is captured
    // by value, since the connection outlives this method.
    const auto guarded = [this](const std::function<void()> &Body) {
        return [this, Body] {
            try {
                Body();
            } catch (const EAbort &) {
            } catch (const EVeltraError &e) {
                Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
            }
        };
    };
    connect(ActRefresh, &QAction::triggered, this, guarded([this] { Refresh(); }));
    connect(ActSave, &QAction::triggered, this, guarded([this] { SaveToFile(); }));
    connect(pmShowPD, &QAction::triggered, this, guarded([this] { ShowPD(); }));
    connect(ActionPageUp, &QAction::triggered, this, [this] { StepPage(PageControl, 1); });
    connect(ActionPageDown, &QAction::triggered, this, [this] { StepPage(PageControl, -1); });
    connect(ToolButton10, &QAction::triggered, this, guarded([this] {
                frxDesignReport(*frReport, TemplateFileName, this);
            }));

    // The grid's menu.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmGrid"));
    menu->addActions({ActPreview, ActPageSetup, ActPrintSetup, ActionBestFit, ActRefresh, ActFullCollaps, ActFullExpand,
                      pmShowPD, ActFilter, ActSave});
    connect(DBGrid, &GridView::gridContextMenuRequested, this,
            [menu](const GridView::HitInfo &, const QPoint &At) { menu->popup(At); });

    // The title's menu.
    pmMemoEdit = new QAction(QStringLiteral("Изменить заголовок"), this);
    pmMemoEdit->setObjectName(QStringLiteral("pmMemoEdit"));
    pmMemoEdit->setCheckable(true);
    mpDefault = new QAction(QStringLiteral("Заголовок по умолчанию"), this);
    mpDefault->setObjectName(QStringLiteral("mpDefault"));
    auto *titleMenu = new QMenu(this);
    titleMenu->addActions({pmMemoEdit, mpDefault});
    connect(MemoPanel1, &QWidget::customContextMenuRequested, this,
            [this, titleMenu](const QPoint &At) { titleMenu->popup(MemoPanel1->mapToGlobal(At)); });
    // The signal is triggered and not toggled: SetTitleEditing calls setChecked itself, which does
    // not emit triggered, so the two do not call each other.
    connect(pmMemoEdit, &QAction::triggered, this, [this](bool On) { SetTitleEditing(On); });
    connect(mpDefault, &QAction::triggered, this, [this] {
        // Editing has to end first. SetTitleEditing(false) takes the typed text as the template,
        // which the next call then replaces, and SetTitle fills the memo just when no editing is
        // going on.
        SetTitleEditing(false);
        SetTitle(DefaultTitle);
    });
}

// ---- sheets

void TFormBaseReport::SelectSheetSet(const QString &Name) { Sheets->SelectSet(Name); }
void TFormBaseReport::NewSheet() { Sheets->NewSheet(); }
void TFormBaseReport::RenameSheet() { Sheets->RenameSheet(); }
void TFormBaseReport::DeleteSheet() { Sheets->DeleteSheet(); }

// ---- layouts


void TFormBaseReport::SaveLayout(const QString &Sheet)
{
    if (!Storage() || !FDataset->Active() || Sheet.isEmpty())
        return;
    if (PageControl->currentIndex() == pgReport)
        Storage()->SetValue(TReportSheets::Key(Sheet, QStringLiteral("DBGrid")),
                            gridLayoutToBlob(captureGridLayout(*DBGrid->columns())));
    Storage()->SetValue(TReportSheets::Key(Sheet, QStringLiteral("dxComponentPrinter")), PageLayoutText(GridCommands->PageLayout));
    // Ending the edit moves the typed text into TitleTemplate, so it must come before the title is
    // stored. What is stored is the template with its macros in brackets; the expanded text would
    // freeze their values in the sheet.
    SetTitleEditing(false);
    Storage()->SetValue(TReportSheets::Key(Sheet, QStringLiteral("DBGridTitle")), TitleTemplate);
    Storage()->SetValue(TReportSheets::Key(Sheet, QStringLiteral("PanelTitleHeight")), MemoPanel1->height());
}

void TFormBaseReport::LoadLayout(const QString &Sheet)
{
    if (!Storage() || !FDataset->Active() || Sheet.isEmpty())
        return;
    const QByteArray blob = Storage()->Value(TReportSheets::Key(Sheet, QStringLiteral("DBGrid"))).toByteArray();
    GridLayout layout;
    // A sheet with no stored grid, or with a blob that cannot be read, leaves the columns as they
    // are. The same holds for the page setup below.
    if (!blob.isEmpty() && gridLayoutFromBlob(blob, layout)) {
        applyGridLayout(*DBGrid->columns(), layout, DBGrid->controller());
        GridCommands->FollowGrid();
    }
    DBGrid->controller()->expandAll();
    QPageLayout page;
    if (PageLayoutFromText(Storage()->Value(TReportSheets::Key(Sheet, QStringLiteral("dxComponentPrinter"))).toString(), page))
        GridCommands->PageLayout = page;
    SetTitleEditing(false);
    // TitleTemplate is the fallback, so a sheet without a stored title keeps the present one. The
    // edit is ended on the line before, as SetTitle would otherwise change the template and leave
    // the memo untouched.
    SetTitle(Storage()->Value(TReportSheets::Key(Sheet, QStringLiteral("DBGridTitle")), TitleTemplate).toString());
    const int height = Storage()->Value(TReportSheets::Key(Sheet, QStringLiteral("PanelTitleHeight")), MemoPanel1->height()).toInt();
    if (height > 0)
        MemoPanel1->setFixedHeight(height);
}

// ---- title

void TFormBaseReport::SetTitle(const QString &Text)
{
    TitleTemplate = Text;
    // While the user edits, the memo holds the raw template being typed, and writing the expanded
    // text over it would destroy the input.
    if (!m_titleEditing)
        MemoPanel1->setPlainText(ExpandTitle());
}

// Replaces each [name] by the value from GetTitleMacro, asking once per name regardless of case.
// In "Sum [X] [x] [y" the macro X is asked for once and used twice; "[y" has no closing bracket,
// so the loop stops and the tail is copied as it stands. Brackets inside a value are not expanded
// again.
QString TFormBaseReport::ExpandTitle() const
{
    QString out;
    QHash<QString, QString> values;
    qsizetype at = 0;
    while (at < TitleTemplate.size()) {
        const qsizetype open = TitleTemplate.indexOf(QLatin1Char('['), at);
        const qsizetype close = open < 0 ? -1 : TitleTemplate.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        out += TitleTemplate.mid(at, open - at);
        const QString name = TitleTemplate.mid(open + 1, close - open - 1);
        const QString key = name.toLower();
        if (!values.contains(key)) {
            QString value;
            const_cast<TFormBaseReport *>(this)->GetTitleMacro(name, value);
            values.insert(key, value);
        }
        out += values.value(key);
        at = close + 1;
    }
    return out + TitleTemplate.mid(at);
}

void TFormBaseReport::SetTitleEditing(bool On)
{
    if (On == m_titleEditing)
        return;
    // Set before the rest, because SetTitle at the end of an edit looks at this flag and refreshes
    // the memo just when it is already false.
    m_titleEditing = On;
    pmMemoEdit->setChecked(On);
    setTitleLook(MemoPanel1, On);
    if (On) {
        MemoPanel1->setPlainText(TitleTemplate);
        MemoPanel1->setFocus();
    } else {
        SetTitle(MemoPanel1->toPlainText());
    }
}

// Leaving the title field ends the edit and accepts the text. The event is still passed on to the
// base class, so the memo gets its normal focus handling.
bool TFormBaseReport::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == MemoPanel1 && Event->type() == QEvent::FocusOut && m_titleEditing) {
        // The title's own menu takes the focus for a while: that is no leaving.
        auto *fe = static_cast<QFocusEvent *>(Event);
        if (fe->reason() != Qt::PopupFocusReason)
            SetTitleEditing(false);
    }
    return TFormBaseReportBase::eventFilter(Watched, Event);
}

// ---- data

void TFormBaseReport::RefreshData()
{
    const TFormClass *cls = FormClass();
    // The dataset is closed and detached before the list is deleted, otherwise it would point to
    // freed objects. If building the new list throws, the dataset stays closed and without a list.
    if (FDataset->Active())
        FDataset->Close();
    FDataset->SetPDList(nullptr);
    ReportList.reset();
    // Mode 0 selects objects by the filter of the descendant. Any other mode leaves it to
    // FillPrintList to fill ReportList, for instance from DocIds.
    if (RunMode == 0) {
        QString filter;
        GetListFilter(filter);
        ReportList.reset(TPDList::CreateWhere(cls->GetPDListClass(), GetSession(), cls->GetPDClass(), filter));
    } else {
        FillPrintList();
    }
    // A run that produced no list still gets one here, so the dataset can be opened and the
    // columns built.
    if (!ReportList)
        ReportList.reset(TPDList::CreateFor(cls->GetPDListClass(), GetSession(), cls->GetPDClass(), nullptr));
    FDataset->SetPDList(ReportList.get());
    FDataset->Open();
    ensureColumns();
}

// Reached when a form is run with a RunMode other than 0 and its class does not supply its own
// FillPrintList.
void TFormBaseReport::FillPrintList()
{
    throw EVeltraError(QLatin1String(metaObject()->className()) + QStringLiteral(".FillPrintList: abstract method"));
}

void TFormBaseReport::ensureColumns()
{
    // A descendant that names no columns shows every field.
    if (DBGrid->columns()->count() > 1)
        return;
    // Runs after the dataset is opened, when the model knows its fields. With three fields the
    // grid ends up with four columns, so the count test above makes later refreshes skip this step
    // and keep the user's column changes.
    for (int c = 0; c < DataSource->columnCount(); ++c) {
        GridColumn col;
        col.fieldName = DataSource->headerData(c, Qt::Horizontal, DataRole::FieldName).toString();
        col.name = QStringLiteral("DBGridColumn") + col.fieldName;
        col.caption = col.fieldName;
        col.readOnly = true;
        DBGrid->columns()->addColumn(col);
    }
    DBGrid->bestFitAll();
}

// The answer decides whether the user may leave the settings page. The base version answers false,
// which holds the user there, so a descendant with a settings page has to return true once its
// input is accepted.
bool TFormBaseReport::CheckSettings()
{
    if (UsesPeriod())
        CheckPeriod(GetDateFrom(), GetDateTo());
    return false;
}

void TFormBaseReport::Refresh()
{
    // The id is kept and not the object, because RefreshData deletes the list. 0 stands for no
    // current row.
    TObjectID id = 0;
    if (FDataset->Active())
        if (TPDObject *o = FDataset->CurrentObject())
            id = o->GetID();
    RefreshData();
    // Cleared after the load has succeeded. If RefreshData throws, the flag stays set and the next
    // page change tries again.
    Changed = false;
    // Just the open page is brought up to date; PageControlChange redraws the others when they are
    // opened.
    switch (PageControl->currentIndex()) {
    case pgFastReport: ShowPrintedForm(); break;
    case pgReport: DBGrid->controller()->expandAll(); break;
    case pgChart: RefreshChart(); break;
    default: break;
    }
    // The object may be missing from the new list, in which case the cursor stays where the
    // opening of the dataset put it. If found, the dataset and the grid are moved to the same row.
    if (id != 0 && ReportList && ReportList->LocateByID(id)) {
        const int row = ReportList->CurrentIndex();
        FDataset->SetCurrentIndex(row);
        DBGrid->controller()->locateSourceRow(row);
    }
}

// ---- the template

void TFormBaseReport::LoadDefaultTemplate()
{
    const QString name = QLatin1String(metaObject()->className()) + QStringLiteral(".frf");
    // The reports folder is tried before the current directory, and the first file that exists
    // wins. For a class TFormX the name is "TFormX.frf". TemplateLoaded is set below even if
    // neither exists, so the search is not repeated.
    for (const QString &f : {resolveFile(InReportsFolder(name)), QDir::current().filePath(name)})
        if (QFileInfo(f).isFile()) {
            frReport->loadFromFile(f);
            BindReport(frReport.get());
            TemplateFileName = f;
            break;
        }
    TemplateLoaded = true;
}

void TFormBaseReport::ShowPrintedForm()
{
    // Looks for the source by the name given in the constructor and adds it if it is absent, so
    // repeated previews do not add it twice.
    if (!frReport->dataSource(QStringLiteral("frDBDataSet")))
        frReport->addDataSource(frDBDataSet);
    frxPrepareToPreview(*frReport, frPreview);
}

// ---- pages

void TFormBaseReport::SetPage(int Index)
{
    // setCurrentIndex calls PageControlChange before it returns. The flag tells that method that
    // the program, not the user, changed the page, so the settings are not checked.
    m_changingPage = true;
    PageControl->setCurrentIndex(Index);
    m_changingPage = false;
}

void TFormBaseReport::SetPageVisible(int Index, bool Visible)
{
    // Hiding the current tab makes QTabWidget switch to another one, which arrives in
    // PageControlChange like a click; the flag marks it as the program's doing.
    m_changingPage = true;
    PageControl->setTabVisible(Index, Visible);
    m_changingPage = false;
}

void TFormBaseReport::PageControlChange(int Index)
{
    const int previous = m_page;
    // Read into a local at once, because SetPage and SetPageVisible clear the flag when they
    // finish.
    const bool byUser = !m_changingPage;
    // Recorded even before the form is shown, while the loading below waits for m_shown.
    m_page = Index;
    if (!m_shown || Index == previous)
        return;
    if (previous == pgReport)
        SaveLayout(Sheets->Current());
    if (previous == pgSetting && byUser) {
        // A pending edit is posted before the settings are judged.
        focusNextChild();
        if (!CheckSettings()) {
            // This calls the method again from inside: the inner call sets m_page back to
            // pgSetting and returns at the test below without loading anything.
            SetPage(pgSetting);
            return;
        }
    }
    if (Index == pgSetting)
        return;
    try {
        // Refresh also draws the open page, so the other branches are for data that is still
        // current.
        if (Changed)
            Refresh();
        else if (Index == pgFastReport)
            ShowPrintedForm();
        else if (Index == pgChart)
            RefreshChart();
        // Comes after the load, as LoadLayout does nothing on a closed dataset and can arrange
        // just columns that exist.
        if (Index == pgReport)
            LoadLayout(Sheets->Current());
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
    }
}

void TFormBaseReport::FormShow()
{
    TFormBaseReportBase::FormShow();
    ApplyReportPages();
    Sheets->LoadList();
    if ((GetReportPages() & 4) && !TemplateLoaded)
        LoadDefaultTemplate();
    TemplateLoaded = true;
    // Set after the pages, sheets and template are ready, so the tab switches caused by
    // ApplyReportPages above do not start a load.
    m_shown = true;
    ToolButton10->setVisible(DeveloperMode());
    const int page = PageControl->currentIndex();
    if (page != pgSetting) {
        // When the form opens on a data page, the switch to it came before m_shown and loaded
        // nothing. The change is replayed as if coming from the settings page, with the flag set
        // to skip CheckSettings, and Refresh runs if Changed is still set.
        m_page = pgSetting;
        m_changingPage = true;
        PageControlChange(page);
        m_changingPage = false;
    }
}

void TFormBaseReport::FormClose()
{
    // Leaving the grid page is what normally triggers SaveLayout; closing the form on that page is
    // no page change, so it needs its own call.
    if (m_page == pgReport)
        SaveLayout(Sheets->Current());
    Sheets->SaveList();
    TFormBaseReportBase::FormClose();
}

// ---- commands

void TFormBaseReport::SaveToFile()
{
    QString file = Ui().chooseSaveFile(QStringLiteral("Сохранить в файл"), QString(),
                                       QStringLiteral("Текстовый файл (*.txt);;Excel файл (*.xls)"));
    if (file.isEmpty())
        return;
    QString ext = QFileInfo(file).suffix().toLower();
    // The suffix chooses the format, and an unknown or absent one means text: "a.csv" becomes
    // "a.csv.txt", while "A.XLS" counts as xls.
    if (ext != QLatin1String("txt") && ext != QLatin1String("xls")) {
        ext = QStringLiteral("txt");
        file += QStringLiteral(".txt");
    }
    const GridExportTable table = makeGridExportTable(*DBGrid);
    QString error;
    bool ok = false;
    if (ext == QLatin1String("txt")) {
        GridTextOptions o;
        o.lineBegin = o.lineEnd = QStringLiteral("|");
        ok = exportGridToText(table, file, o, &error);
    } else {
        // The name may be changed here, so the result is kept and used both for writing and for
        // the offer to open the file.
        file = excelExportFileName(file);
        ok = exportGridToXlsx(table, file, &error);
    }
    if (!ok)
        throw EVeltraError(error);
    OfferToOpenFile(file);
}

void TFormBaseReport::ShowPD()
{
    TpdUserGroup *user = LoginContext().User;
    bool admin = false;
    // One group with this name is enough. Without a user the flag stays false and the command is
    // refused.
    if (user)
        for (int i = 0; i < user->Groups()->Count(); ++i)
            admin = admin || user->Groups()->Items(i)->Name() == QLatin1String("ADMINISTRATORS");
    if (!admin)
        throw EVeltraError(QStringLiteral("Данная функция доступно только для администратора."));
    QVariant value;
    const TFormClass *cls = FormClass();
    ChooseFromRefBook(QStringLiteral("ID"), value, 6113, 1,
                      QVariantList{QLatin1String(cls->GetPDClass()->className()), cls->ClassName()}, true);
}

void TFormBaseReport::RefreshChart() { TabSheetChart->Refresh(); }

// The chart shares the page setup of the grid, including the one LoadLayout restored for the
// sheet.
void TFormBaseReport::PrintChart() { TabSheetChart->Print(GridCommands->PageLayout); }

// ---- run entries

void TFormBaseReport::RunReportOf(const TFormClass *Class, const QVariant &Ids, bool Modal, TpdTree *,
                                  const QString &TemplateFile, int Mode, const QVariant &, const QString &,
                                  const QString &, const QString &, const QString &)
{
    std::unique_ptr<QObject> made(Modal ? Class->Create(ReportMainWindow(), QStringLiteral("DEF"))
                                        : Class->CreateMDI(ReportMainWindow(), nullptr, QString()));
    auto *w = qobject_cast<TFormBaseReport *>(made.get());
    if (!w)
        throw EVeltraError(Class->ClassName() + QStringLiteral(" is not a TFormBaseReport"));
    if (Modal)
        w->ToolButton10->setVisible(false);
    w->RunMode = Mode;
    w->DocIds = Ids;
    w->PrintRun = true;
    w->ApplyReportPages();
    w->SetPageVisible(pgSetting, false);
    w->SetPageVisible(pgReport, false);
    // A window that is not modal loads its data here; a modal one leaves that to FormShow, where
    // Changed is still true.
    if (!Modal)
        w->RefreshData();
    if (!TemplateFile.isEmpty()) {
        w->frReport->loadFromFile(resolveFile(TemplateFile));
        w->BindReport(w->frReport.get());
        w->TemplateFileName = TemplateFile;
    }
    // Keeps FormShow from loading the default template over the one given.
    w->TemplateLoaded = true;
    if (Modal) {
        w->exec();
        return;
    }
    // The list was loaded above, so the page change replayed by FormShow must not load it a second
    // time.
    w->Changed = false;
    w->ShowPrintedForm();
    // Ownership passes to the shown window at this point; until then an exception still destroys
    // the form through the unique_ptr.
    ShowReportWindow(static_cast<TFormBase *>(made.release()));
}

void TFormBaseReport::RunReportExOf(const TFormClass *Class, const QVariant &Ids, bool Modal, TpdTree *Tree,
                                    const QString &TemplateFile, int Mode, const QVariant &AddData, int,
                                    const QString &Key, const QString &Info, const QString &Extra1,
                                    const QString &Extra2)
{
    RunReportOf(Class, Ids, Modal, Tree, TemplateFile, Mode, AddData, Key, Info, Extra1, Extra2);
}
