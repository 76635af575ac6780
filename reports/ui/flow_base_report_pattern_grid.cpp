// The grid page of the pattern report: sheets with their layouts, the
// grid's commands, the rows' documents and the administrator's settings.
#include "flow_base_report_pattern_int.h"
#include "form_services_ui.h"
#include "grid_export.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "sheet_reader.h"
#include "flow_operations.h"
#include "flow_report_files.h"
#include "form_base_cxgrid.h"
#include "form_base_report_settings.h"
#include "form_registry.h"
#include "form_report_info.h"
#include "fw_main_session.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "pivot_grid_view.h"
#include "report_grid_page.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QLayout>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

namespace {
// The grid prints on Letter, the pivot on A4, both with half-inch margins.
const QMarginsF kMargins(12.7, 12.7, 12.7, 12.7);

// Tree can be null, and then only the program-wide right counts; the test before IsTreeAdmin keeps
// a null Tree away from it.
bool mayAdministrate(TpdTree *Tree) { return IsAdministrator() || (Tree && IsTreeAdmin(Tree)); }
} // namespace

// Called by the constructor once ReportBar, MemoTitle, cxGrid, the pivot page and ActSave exist,
// since the commands and the menu below are built from them.
void TFormBaseReportPatternInt::createGridPage()
{
    GridCommands = new TReportGridCommands(this, cxGrid);
    GridCommands->PageLayout = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, kMargins, QPageLayout::Millimeter);
    // The title is worked out when it is asked for, not here, so it follows the memo that
    // showTitle fills later. isVisibleTo asks whether the memo would show if the report page did,
    // so the answer also holds while another tab is in front.
    GridCommands->Title = [this] { return MemoTitle->isVisibleTo(TabSheetReport) ? MemoTitle->toPlainText() : windowTitle(); };
    // On the pivot page the commands print the pivot.
    GridCommands->OnPreview = [this] {
        // False leaves the command to the grid; true says that the pivot's preview was run in its
        // place.
        if (PageControl->currentWidget() != TabSheetPivot)
            return false;
        cxPivot->printPreview(PivotTitle->text());
        return true;
    };
    // Print setup shares the body of the preview, so on the pivot page both commands open the
    // pivot's preview.
    GridCommands->OnPrintSetup = GridCommands->OnPreview;
    ReportBar->addActions(GridCommands->Actions());

    ListSet = new QTabBar(TabSheetReport);
    ListSet->setObjectName(QStringLiteral("ListSet"));
    ListSet->setShape(QTabBar::RoundedSouth);
    ListSet->setExpanding(false);
    ListSet->setDrawBase(false);
    TabSheetReport->layout()->addWidget(ListSet);
    Sheets = new TReportSheets(ListSet, this);
    // The three callbacks ask the window at the time of the call. Storage() may give null, which
    // SaveLayout and LoadLayout test for before use.
    Sheets->Storage = [this] { return Storage(); };
    Sheets->SaveLayout = [this](const QString &Sheet) { SaveLayout(Sheet); };
    Sheets->LoadLayout = [this](const QString &Sheet) { LoadLayout(Sheet); };

    const auto action = [this](const char *Name, const QString &Caption, const QKeySequence &Key) {
        auto *a = new QAction(Caption, this);
        a->setObjectName(QLatin1String(Name));
        // A shortcut limited to a widget and its children works only once the action is added to
        // that widget, hence addAction on the window. With an empty key the action is reached by
        // bar and menu alone.
        if (!Key.isEmpty()) {
            a->setShortcut(Key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        return a;
    };
    aShowDoc = action("aShowDoc", QStringLiteral("Просмотр док-та"), QKeySequence(Qt::Key_F3));
    aEditDoc = action("aEditDoc", QStringLiteral("Редактирование докта"), QKeySequence(Qt::Key_F4));
    ReportBar->addAction(aShowDoc);
    // Wraps a slot's body so that neither of the two exceptions travels on into Qt's event loop:
    // EAbort ends the command quietly, EVeltraError is shown. The body is moved into the returned
    // lambda because it runs long after this method has returned.
    const auto guarded = [](std::function<void()> Body) {
        return [Body = std::move(Body)] {
            try {
                Body();
            } catch (const EAbort &) {
            } catch (const EVeltraError &e) {
                Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
            }
        };
    };
    connect(aShowDoc, &QAction::triggered, this, guarded([this] { OpenRowDocument(false); }));
    connect(aEditDoc, &QAction::triggered, this, guarded([this] { OpenRowDocument(true); }));
    // A double click opens the document for viewing, the same as F3; editing is reached only
    // through aEditDoc.
    connect(cxGrid, &GridView::cellDoubleClicked, this, guarded([this] { OpenRowDocument(false); }));

    pmAdmin = new QMenu(QStringLiteral("Администратор"), this);
    pmAdmin->setObjectName(QStringLiteral("pmAdmin"));
    pmColumnsSettings = pmAdmin->addAction(QStringLiteral("Настройка колонок"), this, guarded([this] { ColumnSettingsExecute(); }));
    pmColumnsSettings->setObjectName(QStringLiteral("pmColumnsSettings"));
    pmBands = pmAdmin->addAction(QStringLiteral("Настройка бандов"), this, guarded([this] { BandSettingsExecute(); }));
    pmBands->setObjectName(QStringLiteral("pmBands"));
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmGrid"));
    menu->addActions(GridCommands->Actions());
    menu->addActions({ActSave, aShowDoc, aEditDoc});
    menu->addMenu(pmAdmin);
    // The menu is made once, while the rights are asked at each popup. The settings submenu goes
    // by mayAdministrate, but editing a document needs the right on the tree itself, so an
    // administrator without a Tree sees the first and has the second greyed.
    connect(cxGrid, &GridView::gridContextMenuRequested, this, [this, menu](const GridView::HitInfo &, const QPoint &At) {
        // The settings are the administrators'; editing a row's document too.
        pmAdmin->menuAction()->setVisible(mayAdministrate(Tree));
        aEditDoc->setEnabled(Tree && IsTreeAdmin(Tree));
        menu->popup(At);
    });
}

// The grid's layout is saved here only when the report page is the one being closed on; leaving
// that page for another tab has already saved it in PageControlChange. The sheets and their list
// are stored before the base class closes the form.
void TFormBaseReportPatternInt::FormClose()
{
    if (m_prepared && m_page == PageControl->indexOf(TabSheetReport))
        SaveLayout(Sheets->Current());
    Sheets->SaveList();
    TFormBaseReportBase::FormClose();
}

// Uses m_info as it stands and does not look the report up, so closing a window that never found
// its record stores nothing. A grid without columns is not saved either, which keeps an unbuilt
// grid from replacing the stored layout. Bit 2 of the outputs is the grid.
void TFormBaseReportPatternInt::SaveLayout(const QString &Sheet)
{
    TpdReportInfo *info = m_info;
    if (!info || Sheet.isEmpty() || !(GetOutputs() & 2) || cxGrid->columns()->count() == 0)
        return;
    SaveGridLayout(cxGrid, info->FormName(), Sheet);
    // The page setup is a value of its own beside the grid's layout, under a key made from the
    // sheet's name, so each sheet prints in its own way.
    if (Storage())
        Storage()->SetValue(TReportSheets::Key(Sheet, QStringLiteral("dxComponentPrinter")),
                            PageLayoutText(GridCommands->PageLayout));
}

// The counterpart of SaveLayout, under the same conditions. It needs the columns in place, which
// is why Refresh calls it after buildColumns.
void TFormBaseReportPatternInt::LoadLayout(const QString &Sheet)
{
    TpdReportInfo *info = m_info;
    if (!info || Sheet.isEmpty() || !(GetOutputs() & 2) || cxGrid->columns()->count() == 0)
        return;
    RestoreGridLayout(cxGrid, QString(), info->FormName(), Sheet, false);
    GridCommands->FollowGrid();
    // The text is read into a local, so GridCommands keeps its present page setup when the stored
    // one is refused.
    QPageLayout page;
    // Print settings that cannot be read are passed over.
    if (Storage()
        && PageLayoutFromText(Storage()->Value(TReportSheets::Key(Sheet, QStringLiteral("dxComponentPrinter"))).toString(), page))
        GridCommands->PageLayout = page;
}

// Gives the integer in the named field of the focused row. Zero stands for "no value": no model,
// no rows, no focus, no such field, no source row behind the focused one, or a cell that is not a
// number.
qint64 TFormBaseReportPatternInt::rowValue(const QString &Field) const
{
    auto *model = qobject_cast<TSqlListModel *>(cxGrid->model());
    if (!model || model->rowCount() == 0 || cxGrid->focusedRow() < 0)
        return 0;
    int column = -1;
    // Field names are compared without regard to case. The loop runs to the end, so of two columns
    // with the same name the last one counts.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, DataRole::FieldName).toString().compare(Field, Qt::CaseInsensitive) == 0)
            column = c;
    if (column < 0)
        return 0;
    // Sorting, filtering and grouping make the grid's row numbers differ from the model's; the
    // controller translates, and a negative answer means that no model row lies behind the focused
    // one.
    const int row = cxGrid->controller()->sourceRow(cxGrid->focusedRow());
    return row < 0 ? 0 : model->index(row, column).data(Qt::EditRole).toLongLong();
}

// Serves the actions, their keys and the double click. The keys work across the window, so the
// page is checked first: on another tab the focused grid row is out of sight.
void TFormBaseReportPatternInt::OpenRowDocument(bool Edit)
{
    if (PageControl->currentIndex() != PageControl->indexOf(TabSheetReport))
        return;
    // The right is tested again here because F4 arrives without the context menu, whose popup is
    // what refreshes the state of aEditDoc.
    if (Edit && !(Tree && IsTreeAdmin(Tree)))
        return;
    const TObjectID doc = rowValue(QStringLiteral("DOC_ID")), process = rowValue(QStringLiteral("FLOW_PROC_IN_ID"));
    // Both IDs are needed to open a document. A query that does not select DOC_ID or
    // FLOW_PROC_IN_ID gives 0 for it, and the command does nothing.
    if (doc == 0 || process == 0)
        return;
    TProcOperationsDoc ops;
    ops.FastMode = true;
    ops.Session = MainSession();
    ops.Operation = Edit ? foEdit : foView;
    ops.ProcessInID = process;
    ops.DocID = doc;
    ops.KeepOpen = true;
    ops.Execute();
}

// Opens the list behind the file that GetColumnList reads. That method keeps what it has read for
// the life of the window, so an open report goes on with its old columns.
void TFormBaseReportPatternInt::ColumnSettingsExecute()
{
    if (!mayAdministrate(Tree))
        return;
    // The changes take effect when the report is opened again.
    QVariant id;
    TFormBaseCxGrid::ChooseInMode(TFormClassOf<TFormBaseReportColumn>(), QStringLiteral("ID"), id, Tree, 3, ColumnFile(),
                                  QString(), false, false, QString(), MainSession(), true, nullptr);
}

void TFormBaseReportPatternInt::BandSettingsExecute()
{
    // Unlike SaveLayout this goes through GetReportInfo, which looks the record up if nobody has
    // yet.
    TpdReportInfo *info = GetReportInfo();
    if (!mayAdministrate(Tree) || !info)
        return;
    // The bands lie beside the report's columns, in the report's own folder.
    QVariant id;
    TFormBaseCxGrid::ChooseInMode(TFormClassOf<TFormBaseReportBand>(), QStringLiteral("ID"), id, Tree, 1,
                                  QVariantList{info->FolderName(), info->FormName()}, QString(), false, false, QString(),
                                  MainSession(), true, nullptr);
}

// ---------------------------------------------------------------- chart and spreadsheet pages

void TFormBaseReportPatternInt::createChartAndSheetPages()
{
    // These tabs are added last, so the indexes of enum Page stay true for the first three; the
    // pages made here are found by their widgets.
    TabSheetChart = new TReportChartPage(PageControl);
    PageControl->addTab(TabSheetChart, QStringLiteral("График"));
    connect(TabSheetChart->tbChartPrint, &QToolButton::clicked, this, [this] {
        try {
            // The chart has no page setup of its own: it takes the grid commands' one as it is at
            // the click.
            TabSheetChart->Print(GridCommands->PageLayout);
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
        }
    });

    TabSheetDbf = new QWidget(PageControl);
    TabSheetDbf->setObjectName(QStringLiteral("TabSheetDbf"));
    auto *lay = new QVBoxLayout(TabSheetDbf);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(TabSheetDbf);
    tbSaveExcel = bar->addAction(QStringLiteral("Сохранить"));
    tbSaveExcel->setObjectName(QStringLiteral("tbSaveExcel"));
    lay->addWidget(bar);
    Spreadsheet = new QTableWidget(TabSheetDbf);
    Spreadsheet->setObjectName(QStringLiteral("Spreadsheet"));
    Spreadsheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(Spreadsheet, 1);
    SpreadsheetStatus = new QLabel(QStringLiteral("Обычный режим"), TabSheetDbf);
    SpreadsheetStatus->setObjectName(QStringLiteral("SpreadsheetStatus"));
    lay->addWidget(SpreadsheetStatus);
    PageControl->addTab(TabSheetDbf, QStringLiteral("Excel"));
    connect(tbSaveExcel, &QAction::triggered, this, [this] {
        try {
            SaveSpreadsheet();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
        }
    });
}

void TFormBaseReportPatternInt::RefreshChart() { TabSheetChart->Refresh(); }

// Fills the spreadsheet page by exporting the grid to a workbook and reading that workbook back,
// so the page shows what SaveSpreadsheet will later copy. The queries must have run before.
void TFormBaseReportPatternInt::RefreshSpreadsheet()
{
    TpdReportInfo *info = GetReportInfo();
    if (!info || MasterDatasets.isEmpty())
        return;
    // The report page may never have been opened, so its columns are made here if needed. The
    // groups are opened first because the export takes the grid as it stands.
    buildColumns(cxGrid->columns(), MasterDatasets.first());
    cxGrid->controller()->expandAll();
    // On disk whatever serves the other files: the page reads the workbook back.
    QString folder = resolveFile(GetReportsFolder());
    // FolderName is written with backslashes, and QDir joins with forward slashes: "a\b" becomes
    // a/b below the reports folder. An empty name leaves the workbook in the reports folder
    // itself.
    if (!info->FolderName().isEmpty())
        folder = QDir(folder).filePath(QString(info->FolderName()).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!QDir().mkpath(folder))
        throw EVeltraError(QStringLiteral("Невозможно создать директорию ") + folder);
    // excelExportFileName has the last word on the name, so its result, not the .xls name passed
    // in, is what is written, remembered and opened.
    const QString file = excelExportFileName(QDir(folder).filePath(info->FormName() + QStringLiteral(".xls")));
    QString error;
    if (!exportGridToXlsx(makeGridExportTable(*cxGrid), file, &error))
        throw EVeltraError(error);
    // From here on PageControlChange takes the page as made and does not export again when the
    // user comes back to it; a new run of the queries does.
    SpreadsheetFile = file;
    std::unique_ptr<TSheet> sheet = TSheet::Open(file);
    Spreadsheet->clear();
    Spreadsheet->setRowCount(sheet->RowCount());
    Spreadsheet->setColumnCount(sheet->ColumnCount());
    // TSheet counts rows and columns from 1 and the table widget from 0, so cell (1, 1) lands in
    // item (0, 0). The widget takes ownership of the items.
    for (int r = 1; r <= sheet->RowCount(); ++r)
        for (int c = 1; c <= sheet->ColumnCount(); ++c)
            Spreadsheet->setItem(r - 1, c - 1, new QTableWidgetItem(sheet->CellText(r, c)));
    Spreadsheet->resizeColumnsToContents();
    SpreadsheetStatus->setText(QStringLiteral("Обычный режим"));
}

// Copies the workbook made by RefreshSpreadsheet and exports nothing anew. Before the first export
// there is no file, and the command does nothing.
void TFormBaseReportPatternInt::SaveSpreadsheet()
{
    if (SpreadsheetFile.isEmpty())
        return;
    QString file = Ui().chooseSaveFile(QStringLiteral("Сохранить в файл"), m_info ? m_info->Name() : QString(),
                                       QStringLiteral("Excel файл (*.xls)"));
    if (file.isEmpty())
        return;
    // The test looks for ".xls" anywhere in the name, so "a.xlsx" is left alone and "a" becomes
    // "a.xls".
    if (!file.contains(QStringLiteral(".xls"), Qt::CaseInsensitive))
        file += QStringLiteral(".xls");
    file = excelExportFileName(file);
    // Choosing the workbook itself must not reach the removal below, which would delete the source
    // before the copy. For another file the removal is needed because QFile::copy does not write
    // over an existing one.
    if (QFileInfo(file).absoluteFilePath() != QFileInfo(SpreadsheetFile).absoluteFilePath()) {
        QFile::remove(file);
        if (!QFile::copy(SpreadsheetFile, file))
            throw EVeltraError(QStringLiteral("Не удалось записать файл ") + file);
    }
    OfferToOpenFile(file);
}
