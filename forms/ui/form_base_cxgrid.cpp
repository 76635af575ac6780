/*
 * Builds a list window around one grid and fills it by one of two paths. In dataset mode, chosen
 * when a column file exists and kept while a list script is found too, the script's rows go
 * straight into SqlModel; in object mode a TPDList is made and reaches the grid through FDataset
 * and DatasetModel. The constructor wires widgets, actions and dataset callbacks, SetParams picks
 * the mode, and FormShow builds the columns, restores the layout and starts the first load. Loads
 * from commands and from showing the window pass through RefreshExecute, which puts the focus back
 * by key around LoadData. Core carries the script and filter settings and must be filled by
 * PrepareCore before it is used.
 */
#include "form_base_cxgrid.h"
#include "dataset_model.h"
#include "dx_grid_menus.h"
#include "form_report_info.h"
#include "form_settings.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "fw_sql_script.h"
#include "fw_txt.h"
#include "grid_settings_editor.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "path_resolver.h"
#include "qdl_button.h"
#include "refbooks_constants.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "ui_service.h"
#include "veltra_error.h"
#include "vertical_grid.h"
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QMenu>
#include <QTabBar>
#include <QVBoxLayout>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

namespace {

// Starts the drag of the current row when the left button, pressed on a cell
// of a window of the task tree, moves far enough.
class TListRowDrag : public QObject
{
public:
    // The window is the parent, so the filter is deleted together with it.
    explicit TListRowDrag(TFormBaseCxGrid *Window) : QObject(Window), m_window(Window) {}

protected:
    // A press arms the drag, a release disarms it, and a long enough move starts it. Only the move
    // that ran a drag is swallowed; other events still reach the grid, so selecting and editing
    // work as usual.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        GridView *grid = m_window->Grid;
        if (Event->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(Event);
            // Worked out anew at each press, so pressing another button or a spot outside the
            // cells also disarms an earlier press.
            m_armed = m->button() == Qt::LeftButton && m_window->RowDragEnabled && m_window->IsMDIChild()
                      && grid->hitTest(m->position().toPoint()).area == GridView::HitInfo::Cell;
            m_pressAt = m->position().toPoint();
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            m_armed = false;
        } else if (Event->type() == QEvent::MouseMove && m_armed) {
            auto *m = static_cast<QMouseEvent *>(Event);
            // The distance is the sum of both axes: a press at (100, 50) and a move to (106, 54)
            // make 6 + 4 = 10, enough when the system's start distance is 10. A cell being edited
            // keeps its mouse moves for selecting text.
            if ((m->buttons() & Qt::LeftButton) && !grid->isEditing()
                && (m->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared before exec, which runs its own event loop until the drop; the button's
                // release goes to the drag and would not disarm here.
                m_armed = false;
                auto *drag = new QDrag(grid);
                auto *data = new QMimeData;
                // The drop finds the window by the name of its child window.
                const QWidget *frame = m_window->parentWidget();
                data->setData(TFormBaseCxGrid::RowDragMime, (frame ? frame->objectName() : QString()).toUtf8());
                // The drag takes ownership of the data, and Qt disposes of the drag object itself,
                // so neither is deleted here.
                drag->setMimeData(data);
                drag->exec(Qt::LinkAction);
                return true;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    TFormBaseCxGrid *m_window;
    QPoint m_pressAt;
    bool m_armed = false;
};

// The tool-button panel over the list: one flat button per command, each
// following its action (caption, hint, enabled, visible).
QFrame *makeToolButtons(QWidget *Parent, const QList<std::pair<const char *, QAction *>> &Buttons)
{
    auto *panel = new QFrame(Parent);
    panel->setObjectName(QStringLiteral("ToolButtonsPanel"));
    panel->setAutoFillBackground(true);
    // The list, not the buttons, takes the height a larger window gives.
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(5, 2, 5, 2);
    row->setSpacing(0);
    auto *images = new TImageList(QSize(16, 16), panel);
    // Pictures and buttons are matched by position: the third picture, the save one, goes to the
    // third button, qdlSave. A button added or moved in the constructor's list needs the same
    // change here.
    const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_FileDialogDetailedView, QStyle::SP_FileIcon, QStyle::SP_DialogSaveButton,
        QStyle::SP_FileLinkIcon, QStyle::SP_TrashIcon, QStyle::SP_BrowserReload,
        QStyle::SP_FileDialogListView, QStyle::SP_ComputerIcon, QStyle::SP_DriveHDIcon,
        QStyle::SP_FileDialogContentsView, QStyle::SP_DriveHDIcon};
    for (QStyle::StandardPixmap p : pictures)
        images->Add(QApplication::style()->standardPixmap(p));
    int image = 0;
    for (const auto &[name, action] : Buttons) {
        auto *b = new TqdlButton(panel);
        b->setObjectName(QLatin1String(name));
        b->SetNormal(images);
        b->SetImageIndex(image++);
        b->SetAction(action);
        b->setFixedHeight(42);
        b->setFocusPolicy(Qt::NoFocus);
        // Text 70 pixels wide gives 82; text 30 pixels wide would give 42 and gets the minimum of
        // 56.
        b->setMinimumWidth(qMax(56, b->fontMetrics().horizontalAdvance(action->text()) + 12));
        row->addWidget(b);
    }
    row->addStretch(1);
    return panel;
}

} // namespace

// Loads directly, without the Ready check and the return to the current row that RefreshExecute
// adds. A closed form or one of another class makes the cast null, and nothing happens.
void TParamsCxGrid::RefreshForm()
{
    if (auto *w = qobject_cast<TFormBaseCxGrid *>(Form.data()))
        w->LoadData();
}

// The order of the steps matters: the list set and the splitter are placed right after the calls
// that set them up, and the tool panel is made after the actions it shows. No rows are read here;
// that waits for FormShow.
TFormBaseCxGrid::TFormBaseCxGrid(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    auto *lay = new QVBoxLayout(ClientArea);
    lay->setContentsMargins(0, 0, 0, 0);
    Grid = new GridView(ClientArea);
    Grid->setObjectName(QStringLiteral("TableView1"));
    Grid->setShowIndicator(true);
    Grid->setMultiSelect(true);
    Grid->setIncrementalSearch(true);
    // RefreshExecute finds the current row again by this field, so a list without ID values cannot
    // keep its place that way.
    Grid->controller()->setKeyField(QStringLiteral("ID"));
    Grid->columns()->setShowFooter(true);
    // Mouse events of a scrolling view arrive at its viewport, not at the grid itself, so the
    // filter is installed there.
    Grid->viewport()->installEventFilter(new TListRowDrag(this));
    SetupVGrid();
    lay->addWidget(Splitter, 1);
    SetupSheets();
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 4, 0);
    bottom->addWidget(ListSet, 1);
    lay->addLayout(bottom);
    GridColumn pp;
    pp.name = QStringLiteral("ColumnPP");
    pp.caption = QStringLiteral("№ пп");
    pp.width = 36;
    pp.editorKind = GridEditorKind::RowNumber;
    pp.readOnly = true;
    pp.tabStop = pp.sortable = pp.groupable = pp.filterable = false;
    // A tag other than 0 marks a designed column for BuildColumnsFromList. The row number is
    // passed over there in any case.
    pp.tag = 1;
    Grid->columns()->addColumn(pp);

    FDataset = new TPDListDataset(this);
    FDataset->SetStringWidth(100);
    DatasetModel = new TDataSetModel(FDataset, this);
    SqlModel = new TSqlListModel(this);
    SqlModel->SetBackgroundFetch(true);
    SqlModel->SetFirstPaintView(Grid->viewport());
    // A long list arrives in the background; once its load lasts, the line
    // of sheets tells how far it has got.
    auto *progress = new QLabel(ClientArea);
    progress->setObjectName(QStringLiteral("LoadProgress"));
    progress->hide();
    bottom->addWidget(progress);
    auto *lasting = new QTimer(progress);
    lasting->setObjectName(QStringLiteral("LoadLasting"));
    lasting->setSingleShot(true);
    lasting->setInterval(300);
    connect(lasting, &QTimer::timeout, progress, &QWidget::show);
    // Looks up the label and the timer by their object names, so both must exist by now.
    FollowLoad();

    auto action = [this](const char *Name, const QString &Caption, const QList<QKeySequence> &Keys) {
        auto *a = new QAction(Caption, this);
        a->setObjectName(QLatin1String(Name));
        a->setShortcuts(Keys);
        // The shortcut works while the focus is in this window or in one of its children, so two
        // open lists do not compete for the same key. It depends on addAction below, which ties
        // the action to the window.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    aInsert = action("aInsert", QStringLiteral("Добавить"), {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_F2)});
    aEdit = action("aEdit", QStringLiteral("Редактировать"), {QKeySequence(Qt::Key_F4)});
    aCopy = action("aCopy", QStringLiteral("Копировать"), {QKeySequence(Qt::Key_F5)});
    aDelete = action("aDelete", QStringLiteral("Удалить"), {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_F8)});
    aRefresh = action("aRefresh", QStringLiteral("Обновить"), {QKeySequence(QStringLiteral("Ctrl+R"))});
    aForm = action("aForm", QStringLiteral("Просмотр"), {});
    aSelectAll = action("aSelectAll", QStringLiteral("Выделить все"), {QKeySequence(QStringLiteral("Ctrl+A"))});
    aCancelSel = action("btCancelSel", QStringLiteral("Отменить выделение"), {QKeySequence(QStringLiteral("Shift+Esc"))});
    aSave = action("qdlSave", QStringLiteral("Сохранить"), {});
    // These handlers use the window as their receiver; TStdBookDialogs relies on that to remove
    // them and put its own in their place.
    connect(aInsert, &QAction::triggered, this, [this] { InsertExecute(false); });
    connect(aCopy, &QAction::triggered, this, [this] { InsertExecute(true); });
    connect(aEdit, &QAction::triggered, this, [this] { EditExecute(); });
    connect(aDelete, &QAction::triggered, this, [this] { DeleteExecute(); });
    connect(aRefresh, &QAction::triggered, this, [this] { RefreshExecute(true); });
    connect(aSelectAll, &QAction::triggered, this, [this] { Grid->controller()->selectAll(); });
    connect(aCancelSel, &QAction::triggered, this, [this] { Grid->controller()->clearSelection(); });
    connect(aSave, &QAction::triggered, this, [this] { PostRow(); });
    // Does nothing until someone sets OnForm, as TStdBookDialogs does for viewing a row.
    connect(aForm, &QAction::triggered, this, [this] {
        if (OnForm)
            OnForm();
    });

    pmMainMenu = new QMenu(this);
    pmMainMenu->setObjectName(QStringLiteral("pmMainMenu"));
    pmMainMenu->addActions({aForm, aEdit, aInsert, aCopy, aDelete, aRefresh});
    pmMainMenu->addSeparator();
    pmMainMenu->addActions({aSelectAll, aCancelSel});
    connect(pmMainMenu, &QMenu::aboutToShow, this, [this] {
        // A failure while the commands are being updated must not keep the menu from opening, nor
        // travel through Qt's signal code.
        try {
            UpdateActions();
        } catch (const std::exception &) {
        }
    });
    // The panel below reads the text of aFilter, aPrint, aExport and aLikeFind, so these actions
    // must exist once this call returns.
    SetupCommands();
    // The PDF export has no command of its own: its button stays hidden.
    auto *exportPdf = new QAction(QStringLiteral("Экспортировать в PDF"), this);
    exportPdf->setObjectName(QStringLiteral("aExportPdf"));
    exportPdf->setVisible(false);
    QFrame *tools = makeToolButtons(ClientArea, {{"qdlEdit", aEdit}, {"qdlInsert", aInsert}, {"qdlSave", aSave},
                                                 {"qdlCopy", aCopy}, {"qdlDelete", aDelete}, {"qdlRefresh", aRefresh},
                                                 {"qdlFilter", aFilter}, {"qdlPrint", aPrint}, {"qdlExport", aExport},
                                                 {"qdlSearch", aLikeFind}, {"bExportPdf", exportPdf}});
    // A click on the panel leaves the focus in the list: the row being typed
    // is not posted once for the focus and again for the command.
    tools->setFocusPolicy(Qt::ClickFocus);
    tools->setFocusProxy(Grid);
    // Position 0 puts the panel above the splitter. The cast holds because the layout of
    // ClientArea is the vertical one made at the start of this constructor.
    static_cast<QVBoxLayout *>(ClientArea->layout())->insertWidget(0, tools);
    // A grouped column's button in the group panel has the grid's own menu (ungrouping).
    connect(Grid, &GridView::gridContextMenuRequested, this, [this](const GridView::HitInfo &Hit, const QPoint &At) {
        // The grid's own menu is tried for the group panel alone; when it has nothing to show
        // there, the window's menu opens as it does elsewhere.
        if (Hit.area != GridView::HitInfo::GroupPanel
            || !TdxDBGridPopupMenuManager::Instance()->ShowGridPopupMenu(Grid, Grid->viewport()->mapFromGlobal(At), At))
            pmMainMenu->popup(At);
    });
    connect(Grid, &GridView::cellDoubleClicked, this, [this](int, int) { TableView1CellDblClick(); });

    // The grid's focus and the dataset's cursor follow each other in object mode.
    connect(Grid->controller(), &GridDataController::focusedRowChanged, this, [this] {
        // The comparison with CurrentRow ends the exchange between the two cursors: once they
        // agree, neither side moves the other again.
        const int row = Grid->controller()->focusedSourceRow();
        if (DatasetMode || !FDataset->Active() || row < 0 || row == FDataset->CurrentRow())
            return;
        // A row being edited is posted before the cursor leaves it. If Post throws, the dataset
        // stays on that row.
        if (FDataset->Editing())
            FDataset->Post();
        FDataset->GotoBookmark(row);
    });
    connect(FDataset, &TDataSet::currentRowChanged, this, [this](int Row) {
        // While LoadData swaps the list the grid has no model, so cursor moves made during the
        // opening do not reach it.
        if (Row >= 0 && Grid->model() == DatasetModel && Grid->controller()->focusedSourceRow() != Row)
            Grid->controller()->locateSourceRow(Row);
    });
    // The grid entered from another control of its window, or left for one;
    // other windows (a popup editor, a dialog) and a window losing the focus
    // altogether are neither.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *Old, QWidget *Now) {
        // The signal covers the whole application, so both widgets are checked against this grid
        // and its top-level window. A null widget, which Qt passes when the application gains or
        // loses the focus, counts as outside.
        auto inGrid = [this](QWidget *W) { return W == Grid || Grid->isAncestorOf(W); };
        auto inWindow = [this](QWidget *W) { return W && W->window() == Grid->window() && Grid->isVisible(); };
        try {
            if (inWindow(Old) && inWindow(Now) && !inGrid(Old) && inGrid(Now))
                GridEnter();
            else if (inWindow(Old) && inWindow(Now) && inGrid(Old) && !inGrid(Now))
                GridExit();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            // Nobody up the stack of a focus change would hear of it.
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
    // Edit and insert share one callback. The selection is dropped first, then the window is put
    // into its row-editing state, which the callbacks after post and after cancel end.
    FDataset->BeforeEdit = FDataset->BeforeInsert = [this](TDataSet *) {
        Grid->controller()->clearSelection();
        SetRowEditing(true);
    };
    FDataset->OnNewRecord = [this](TDataSet *) {
        // The opener can name a field and a value that each new row starts with; an empty field
        // name turns this off.
        TParamsCxGrid *p = GetParams();
        if (p && !p->NewRecordField.isEmpty())
            FDataset->FieldByName(p->NewRecordField)->SetValue(p->NewRecordValue);
    };
    // AfterPostRecord runs before the commit, so what it writes on this session belongs to the
    // same transaction, and an exception from it prevents the commit.
    FDataset->AfterPost = [this](TDataSet *) {
        AfterPostRecord();
        if (AutoCommit())
            GetSession()->Commit();
        SetRowEditing(false);
    };
    // The counterpart of AfterPost: with AutoCommit the work of the abandoned edit is rolled back,
    // then the editing state ends.
    FDataset->AfterCancel = [this](TDataSet *) {
        if (AutoCommit())
            GetSession()->Rollback();
        SetRowEditing(false);
    };
    // A deletion does not pass through row editing, so there is only the commit to do.
    FDataset->AfterDelete = [this](TDataSet *) {
        if (AutoCommit())
            GetSession()->Commit();
    };
}

TFormBaseCxGrid::~TFormBaseCxGrid()
{
    // The focus moves as the widgets go: no more grid enter or exit.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    m_bookmarks.reset();
    // The grid lets go of its model before the dataset closes, so it does not read rows that are
    // going away.
    Grid->setModel(nullptr);
    FDataset->Close();
    if (GetParams())
        delete List;
    delete m_columnList;
}

QString TFormBaseCxGrid::GetSettingsName() const { return QString::fromLatin1(metaObject()->className()); }

QString TFormBaseCxGrid::GetSettingsDir() const { return GetFormSettingsDir(GetSettingsName()); }

// A ListMode of -100 in the parameters means not given and keeps the window's own, which leaves 0
// free as a real mode. A tree node already set on the window wins over the one in the parameters.
void TFormBaseCxGrid::SetParams(TParamsBase *AParams)
{
    TFormBaseDB::SetParams(AParams);
    if (TParamsCxGrid *p = GetParams()) {
        if (p->ListMode != -100)
            ListMode = p->ListMode;
        if (p->Tree && !Tree)
            Tree = p->Tree;
    }
    // Depends on the node's filter name, so Tree must be settled first. This is a first choice:
    // FormShow returns to object mode when no list script is found.
    DatasetMode = !FindColumnFile(GetSettingsDir(), GetSettingsName(), Tree ? Tree->FilterName() : QString()).isEmpty();
    VColumnMode = !FindLocaleSettingsFile(GetSettingsDir(), GetSettingsName() + QStringLiteral(".vcolumn")).isEmpty();
}

// The window makes and owns its parameters here. The tree is set on both before SetParams, which
// looks for the column file by it.
void TFormBaseCxGrid::InitMDI(TpdTree *ATree, const QString &Caption)
{
    m_ownParams = std::make_unique<TParamsCxGridMDI>();
    m_ownParams->Tree = ATree;
    m_ownParams->Form = this;
    Tree = ATree;
    SetParams(m_ownParams.get());
    TFormBaseDB::InitMDI(ATree, Caption);
}

// Copies the window's present state into Core. The values do not follow later changes, so it is
// called again ahead of each load, filter query and show.
void TFormBaseCxGrid::PrepareCore()
{
    TParamsCxGrid *p = GetParams();
    Core.Tree = Tree;
    Core.Session = GetSession();
    Core.SettingsName = GetSettingsName();
    Core.SettingsDir = GetSettingsDir();
    Core.Filter = p ? p->Filter : QString();
    Core.ListMode = ListMode;
    Core.AddScriptVariables = [this](QStringList &v) { AddScriptVariables(v); };
}

QString TFormBaseCxGrid::GetFilterSQL()
{
    PrepareCore();
    return Core.GetFilterSQL();
}

// The last choice of LoadData in object mode, for ListMode 0 without a script: the filter becomes
// the condition of the list's query.
void TFormBaseCxGrid::CreateListByFilter()
{
    const TFormClass *c = FormClass();
    List = TPDList::CreateWhere(c->GetPDListClass(), GetSession(), c->GetPDClass(), GetFilterSQL());
}

// Reached for a ListMode other than 0 that has no script. A window class using such modes has to
// supply its own version; the error names the class that did not.
void TFormBaseCxGrid::CreateListForMode()
{
    throw EVeltraError(QStringLiteral("Abstract error: %1.CreateListForMode").arg(QLatin1String(metaObject()->className())));
}

// Read once and kept until the window is destroyed, so callers must not delete the result. Without
// a file an empty list is kept instead, and callers need no null check.
TpdReportColumnList *TFormBaseCxGrid::GetColumnList()
{
    if (m_columnList)
        return m_columnList;
    const QString file = FindColumnFile(GetSettingsDir(), GetSettingsName(), Tree ? Tree->FilterName() : QString());
    if (file.isEmpty()) {
        m_columnList = new TpdReportColumnList();
        return m_columnList;
    }
    m_columnList = TpdListTxt::CreateFromFile<TpdReportColumnList>(nullptr, nullptr, file);
    // The order counts: BuildColumnsFromList adds columns as they come and opens a new band
    // whenever the band name changes between neighbours.
    m_columnList->Sort(QStringLiteral("Num"));
    return m_columnList;
}

// View 0 is the main grid and view n the detail level n. With two detail levels, 2 gives
// DetailColumns[1] and 3 gives null, which BuildColumnsFromList takes as a reason to skip the
// entry.
GridColumnSet *TFormBaseCxGrid::ViewColumns(int View) const
{
    if (View == 0)
        return Grid->columns();
    return View <= DetailColumns.size() ? DetailColumns[View - 1] : nullptr;
}

namespace {

// The editor of a ".column" entry's ColumnType.
void setColumnKind(GridColumn &C, int Type, const QList<QIcon> &Images)
{
    // A type with no case of its own becomes a plain text column.
    switch (Type) {
    case 1:
        C.editorKind = GridEditorKind::Currency;
        C.displayFormat = QStringLiteral(",0.######");
        break;
    case 2:
        C.editorKind = GridEditorKind::Image;
        // The stored number is itself the index of the picture: a 2 in the field shows the image
        // at index 2.
        for (int i = 0; i < Images.size(); ++i)
            C.imageItems << GridImageItem{i, i, QString()};
        break;
    case 3:
        C.editorKind = GridEditorKind::Check;
        C.checkedValue = QStringLiteral("1");
        C.uncheckedValue = QStringLiteral("0");
        break;
    case 4: C.editorKind = GridEditorKind::Memo; break;
    case 5: C.editorKind = GridEditorKind::Time; break;
    case 6: {
        C.editorKind = GridEditorKind::Image;
        // The codes take consecutive pictures from 53 on: BYR 53, USD 54, up to RUB 57. The grid's
        // image list has to keep them in this order.
        int image = 53;
        for (const char *code : {"BYR", "USD", "EUR", "GBP", "RUB"})
            C.imageItems << GridImageItem{QString::fromLatin1(code), image++, QString::fromLatin1(code)};
        break;
    }
    default: C.editorKind = GridEditorKind::Text; break;
    }
}

} // namespace

// Works in four passes: add the listed columns, adjust the designed ones, hide bands, add footer
// totals. The later passes look columns and bands up in the sets, so they need the first one
// finished. ViewColumns maps an entry to the main grid or to a detail level.
void BuildColumnsFromList(GridView *Grid, TpdReportColumnList *list, TpdReportBandList *Bands, bool mayAdmin,
                          const std::function<GridColumnSet *(int View)> &ViewColumns)
{
    GridColumnSet *main = Grid->columns();
    // Entries for administrators are left out for others, both as columns and as footer totals, so
    // not even a sum of such a field appears.
    auto visibleTo = [mayAdmin](TpdReportColumn *e) { return e->OnlyAdmin() != 1 || mayAdmin; };
    QString bandText;
    if (list->Count() > 0) {
        // The first entry names the band the main set already has, so the loop below adds a band
        // only when the name changes from there.
        bandText = list->Items(0)->Band();
        main->editBand(0).caption = bandText;
        main->setShowBands(!bandText.isEmpty());
        main->setSummaryGroups({});
    }
    for (int i = 0; i < list->Count(); ++i) {
        TpdReportColumn *e = list->Items(i);
        GridColumnSet *cols = ViewColumns(e->ColumnViewType()->ValueIndex());
        if (!cols)
            continue;
        // Only neighbours are compared: entries with bands A, A, B, A give three bands, A, B and A
        // again. This comes before the rights check, so an entry the user may not see still starts
        // its band.
        if (e->Band() != bandText) {
            GridBand b;
            b.caption = e->Band();
            cols->addBand(b);
            if (!b.caption.isEmpty())
                cols->setShowBands(true);
            bandText = e->Band();
        }
        // A field already in the set, designed or listed earlier, is not added twice; the first
        // column for it stays.
        if (!visibleTo(e) || cols->indexOfField(e->FieldName()) >= 0)
            continue;
        GridColumn c;
        c.name = e->FieldName();
        c.fieldName = e->FieldName();
        c.caption = e->Name();
        // A width of 0 in the list means not given and keeps the default of GridColumn.
        if (e->Width() != 0)
            c.width = e->Width();
        // The column goes into the band added last, which is why the entries of one band have to
        // stand together in the list.
        c.bandIndex = cols->bandCount() - 1;
        c.visible = e->HideColumn() != 1;
        c.readOnly = e->ReadOnlyColumn() == 1;
        setColumnKind(c, e->ColumnType()->ValueIndex(), Grid->images());
        const int at = cols->addColumn(c);
        if (at < 0)
            throw EVeltraError(QStringLiteral("Колонка %1 не может быть добавлена").arg(e->FieldName()));
        // Groups the rows by this column and gives each group a sum and a count. An entry for DEPT
        // with SumColumn AMOUNT groups by DEPT and sums AMOUNT; with SumColumn empty the column
        // sums itself.
        if (e->SumGroup() == 1) {
            cols->setGroupIndex(at, 0);
            SummaryGroup g;
            g.links = {c.name};
            const QString field = e->SumColumn().isEmpty() ? c.fieldName : e->SumColumn();
            g.items << SummaryItem{c.name, field, SummaryKind::Sum, e->SumFormat(), false}
                    << SummaryItem{c.name, field, SummaryKind::Count, QStringLiteral("Кол-во: 0"), false};
            cols->addSummaryGroup(g);
        }
        if (e->PreviewColumn() == 1) {
            // The lines are switched on for the whole grid, even when the preview column belongs
            // to a detail level.
            GridStyle st = Grid->gridStyle();
            st.horizontalLines = st.verticalLines = true;
            Grid->setGridStyle(st);
            cols->setPreview(c.name, e->PreviewLines());
        }
    }
    // Designed columns that stay take the list's visibility and position.
    for (int i = 0; i < list->Count(); ++i) {
        TpdReportColumn *e = list->Items(i);
        for (int c = 0; c < main->count(); ++c) {
            const GridColumn &col = main->at(c);
            // Field names are compared without regard to case. The test on tag keeps this pass to
            // designed columns.
            if (col.tag == 0 || col.isRowNumber() || col.fieldName.toUpper() != e->FieldName().toUpper())
                continue;
            // The list can hide a designed column but does not show one that the design hides.
            if (e->HideColumn() == 1)
                main->setVisible(c, false);
            // The column keeps its own band and row; Num alone decides its place there.
            main->moveColumn(c, col.bandIndex, col.rowIndex, e->Num());
        }
    }
    if (TpdReportBandList *bands = Bands) {
        // Bands are matched by caption, and the search for each list entry stops at the first band
        // that fits.
        for (int i = 0; i < bands->Count(); ++i)
            for (int b = 0; b < main->bandCount(); ++b)
                if (main->band(b).caption == bands->Items(i)->Name()) {
                    if (bands->Items(i)->NotVisible() == 1)
                        main->editBand(b).visible = false;
                    break;
                }
        // The bands were changed in place through editBand, so the set is told once, after the
        // whole pass.
        main->changed(false);
    }
    for (int i = 0; i < list->Count(); ++i) {
        TpdReportColumn *e = list->Items(i);
        GridColumnSet *cols = ViewColumns(e->ColumnViewType()->ValueIndex());
        // Group asks for a total in the footer; grouping the rows is the matter of SumGroup. A
        // designed column gets its total as well, since the column is looked up by its field.
        if (e->Group() != 1 || !visibleTo(e) || !cols || cols->indexOfField(e->FieldName()) < 0)
            continue;
        cols->addFooterItem(SummaryItem{cols->at(cols->indexOfField(e->FieldName())).name, e->FieldName(),
                                        SummaryKind::Sum, QStringLiteral(",0.######"), false});
    }
}

// Administrator-only columns are shown to a general administrator and to one of this window's tree
// node. Without a node just the general right counts.
void TFormBaseCxGrid::BuildGridColumns()
{
    BuildColumnsFromList(Grid, GetColumnList(), GetBandList(),
                         IsAdministrator() || (Tree && IsNodeTreeAdmin(LoginContext().Rights, Tree)),
                         [this](int View) { return ViewColumns(View); });
}

// Kept after the first call like the column list, and likewise empty, not null, when there is no
// file.
TpdReportBandList *TFormBaseCxGrid::GetBandList()
{
    if (!m_bandList) {
        const QString file = SettingsFile(GetSettingsDir(), GetSettingsName() + QStringLiteral(".band"));
        m_bandList.reset(SettingsFileExists(file) ? TpdListTxt::CreateFromFile<TpdReportBandList>(nullptr, nullptr, file)
                                                  : new TpdReportBandList());
    }
    return m_bandList.get();
}

// Adds a separator when the reports folder has none at its end: C:\Rep and a window class TList
// give C:\Rep\FormSettings\TList. LoadLevels passes the result through resolveFile before using
// it.
QString TFormBaseCxGrid::GetSettingsDiskDir() const
{
    QString reports = GetReportsFolder();
    if (!reports.isEmpty() && !reports.endsWith(QLatin1Char('\\')) && !reports.endsWith(QLatin1Char('/')))
        reports += QLatin1Char('\\');
    return reports + QStringLiteral("FormSettings\\") + GetSettingsName();
}

// A script for the database kind goes before the common one. ListMode 2 and level 1 look for
// 2_detail.sqlib1 on Firebird or 2_detail.sqlora1 otherwise, then for 2_detail.sql1. An empty
// result means there is no such level.
QString TFormBaseCxGrid::GetDetailSQLFile(int Level)
{
    const QString base = SettingsFile(GetSettingsDir(), QString::number(ListMode) + QStringLiteral("_detail.sql"));
    const bool firebird = GetSession() && GetSession()->inherits("TSDIBSession");
    const QString kind = base + (firebird ? QStringLiteral("ib") : QStringLiteral("ora")) + QString::number(Level);
    if (SettingsFileExists(kind))
        return kind;
    const QString plain = base + QString::number(Level);
    return SettingsFileExists(plain) ? plain : QString();
}

// Stops at the first level without a script, so files for levels 1 and 3 alone give one level.
// Models and column sets are added in pairs, because LoadData and ViewColumns both index them by
// level minus one.
void TFormBaseCxGrid::CreateDetailLevels()
{
    for (int n = 1; !GetDetailSQLFile(n).isEmpty(); ++n) {
        auto *model = new TSqlListModel(this);
        auto *cols = new GridColumnSet(this);
        DetailModels << model;
        DetailColumns << cols;
        GridView::DetailLevel level;
        level.model = model;
        level.columns = cols;
        Grid->addDetailLevel(level);
    }
}

// Levels are named from 1 on, AChildLevel1, AChildLevel2 and so forth, as the ini file is expected
// to name them. A grid without detail levels does not look for the file.
void TFormBaseCxGrid::LoadLevels()
{
    QStringList children;
    for (int n = 1; n <= Grid->detailLevelCount(); ++n)
        children << QStringLiteral("AChildLevel%1").arg(n);
    if (!children.isEmpty())
        applyLevelsIni(Grid, resolveFile(GetSettingsDiskDir() + QStringLiteral("\\Levels.ini")),
                       QStringLiteral("cxGridLevel1"), children);
}

// The object-mode use of the column file: the columns come from the design, and the list renames
// or hides them but adds none. Each column bound to the field is changed, with case ignored.
void ApplyColumnCaptions(GridView *Grid, TpdReportColumnList *ColumnList)
{
    GridColumnSet *cols = Grid->columns();
    for (int i = 0; i < ColumnList->Count(); ++i) {
        TpdReportColumn *e = ColumnList->Items(i);
        for (int c = 0; c < cols->count(); ++c) {
            if (cols->at(c).fieldName.isEmpty() || cols->at(c).fieldName.toUpper() != e->FieldName().toUpper())
                continue;
            cols->setCaption(c, e->Name());
            if (e->HideColumn() == 1)
                cols->setVisible(c, false);
        }
    }
}

QAbstractItemModel *TFormBaseCxGrid::GridModel() const { return Grid->model(); }

QString TFormBaseCxGrid::IniFile() const
{
    return SettingsFile(GetSettingsDir(), GetSettingsName() + QStringLiteral(".ini"));
}

// In object mode the old list is dropped before the new one is made, so a failed load leaves the
// grid empty. In dataset mode SqlModel stays in the grid and is opened again.
void TFormBaseCxGrid::LoadData()
{
    // A list meant for administrators or for named users only is refused to
    // others before anything is read.
    ApplyIniSettings(IniFile(), QStringLiteral("Init"));
    if (!DatasetMode) {
        // From the view inwards: the grid lets go of the model, the dataset closes, and then the
        // list under them is deleted. List is set to null because a later step may throw, and a
        // stale pointer would be deleted a second time.
        Grid->setModel(nullptr);
        FDataset->Close();
        delete List;
        List = nullptr;
    }
    // Comes before PrepareCore, so a change made here to the filter, the mode or the node still
    // reaches Core.
    BeforeLoadData();
    PrepareCore();
    Core.BeginLoad();
    const QString script = Core.FindListModeScript();
    const QVariant modeValue = GetParams() ? GetParams()->ModeValue : QVariant();
    // Dataset mode ends inside this branch; FDataset and List take no part in it.
    if (!script.isEmpty() && DatasetMode) {
        SqlModel->Open(GetSession(), Core.RunListScript(script, modeValue));
        // Detail rows of every master row are shown under it: each level's list is read whole.
        for (int n = 1; n <= DetailModels.size(); ++n) {
            const QString detail = GetDetailSQLFile(n);
            if (detail.isEmpty())
                break;
            DetailModels[n - 1]->Open(GetSession(), Core.RunListScript(detail, modeValue));
            DetailModels[n - 1]->FetchAll();
        }
        if (Grid->model() != SqlModel)
            Grid->setModel(SqlModel);
        return;
    }
    // A script for the mode goes first, then the window's own list for a ListMode other than 0,
    // then the filter.
    if (!script.isEmpty()) {
        const TFormClass *c = FormClass();
        List = CreateBySQLScriptFile(c->GetPDListClass(), GetSession(), c->GetPDClass(), script,
                                     QStringLiteral("Filter"), modeValue);
    } else if (ListMode != 0) {
        CreateListForMode();
    } else {
        CreateListByFilter();
    }
    FDataset->SetPDList(List);
    if (!FDataset->Active())
        FDataset->Open();
    // Set last, so the grid meets a dataset that is already open.
    Grid->setModel(DatasetModel);
}

// Does nothing until Ready is set, which holds loading back while the filter panel waits for an
// answer. A command in a window with parameters clears the session's cache and loads anew;
// otherwise dataset mode still loads, while object mode reopens the dataset over the list it has.
void TFormBaseCxGrid::RefreshExecute(bool FromCommand)
{
    if (!Ready)
        return;
    // The key is remembered and not the row number, since rows can move or disappear with the
    // load.
    QVariant key;
    const int focused = Grid->controller()->focusedSourceRow();
    if (focused >= 0)
        key = Grid->controller()->keyOfSource(focused);
    Grid->controller()->beginUpdate();
    try {
        if (FromCommand && GetParams()) {
            GetSession()->ClearCache();
            LoadData();
        } else if (DatasetMode) {
            LoadData();
        } else if (List) {
            TPDListDataset::ReopenDataSet(FDataset);
        }
    } catch (...) {
        // The update begun above has to be ended on failure too, or the grid would stay frozen.
        Grid->controller()->endUpdate();
        throw;
    }
    Grid->controller()->endUpdate();
    if (key.isValid()) {
        const int row = Grid->controller()->findSourceRow(Grid->controller()->keyField(), key, false, false);
        // When the record is gone, the focus stays where the load left it.
        if (row >= 0)
            Grid->controller()->locateSourceRow(row);
    }
    FilterPanel.ShowCaption();
    // The vertical grid is refreshed by its timer and not within this call.
    if (VGridDataset)
        TimerVGrid->start();
}

void TFormBaseCxGrid::RefreshList() { RefreshExecute(false); }

// The label waits for its 300 ms timer: a load that finishes 200 ms after its first report stops
// the timer and stays unseen, a longer one shows the count until it is done.
void TFormBaseCxGrid::FollowLoad()
{
    auto *progress = findChild<QLabel *>(QStringLiteral("LoadProgress"));
    auto *lasting = findChild<QTimer *>(QStringLiteral("LoadLasting"));
    connect(SqlModel, &TSqlListModel::Fetched, progress, [progress, lasting](int Rows, bool Done) {
        progress->setText(QStringLiteral("Загружено записей: %1").arg(Rows));
        if (Done) {
            lasting->stop();
            // Needed as well as stopping the timer, for a load that lasted long enough to show the
            // label.
            progress->hide();
        } else if (!progress->isVisible() && !lasting->isActive()) {
            lasting->start();
        }
    });
}

// Can run more than once for a window, so m_columnsBuilt and ShownOnce hold back the one-time
// steps. The mode is settled before the columns are built, the columns before the saved layout is
// applied, and the layout before the rows are loaded.
void TFormBaseCxGrid::FormShow()
{
    // Made once and hooked into Core ahead of the first load, so that the load can already filter
    // by bookmarks.
    if (!m_bookmarks && HasBookmarkFile()) {
        m_bookmarks.reset(CreateBookmarks());
        m_bookmarks->Attach(this);
        Core.Bookmarks = [this] { return m_bookmarks->GetBookmarkFilter(); };
        m_bookmarks->LoadBookmarks();
    }
    PrepareCore();
    const bool filtered = FilterPanel.Create({NewerFamily(), GetSession(), GetSettingsDir(), GetSettingsName(), LayoutClassName(), this,
                                              Splitter, &Core, [this] {
                                                  // Set before the refresh is triggered, because
                                                  // RefreshExecute returns at once without it.
                                                  Ready = true;
                                                  aRefresh->trigger();
                                              },
                                              [this] { Grid->setFocus(); }});
    aLikeFind->setVisible(filtered);
    // Dataset mode needs the list script as well as the column file. It is given up here, before
    // the columns are built, since the two modes build them differently.
    if (DatasetMode && Core.FindListModeScript().isEmpty())
        DatasetMode = false;
    // A second pass would add the detail levels and footer totals again.
    if (DatasetMode && !m_columnsBuilt) {
        CreateDetailLevels();
        BuildGridColumns();
        m_columnsBuilt = true;
    } else if (!DatasetMode && !m_columnsBuilt) {
        ApplyColumnCaptions(Grid, GetColumnList());
        m_columnsBuilt = true;
    }
    BindVGrid();
    TFormBaseDB::FormShow();
    // No tool buttons for a read-only window, one without a node, or a node that asks so;
    // the newer family shows the grid's filter row in their place.
    const bool toolsShown = !ReadOnly() && Tree && Tree->ShowToolbar() != 1;
    if (auto *tools = findChild<QFrame *>(QStringLiteral("ToolButtonsPanel"))) {
        tools->setVisible(toolsShown);
        QPalette pal = tools->palette();
        pal.setColor(QPalette::Window, StyleColor());
        tools->setPalette(pal);
    }
    if (NewerFamily() && !toolsShown) {
        Grid->setShowFilterRow(true);
        // Keeps the command's check mark in step with the filter row just shown.
        aFilter->setChecked(true);
    }
    if (UseReadOnlyStyle())
        SetReadOnlyLook(ReadOnly());
    SetMultiSelect(GetMultiSelect());
    ShowAdminMenus();
    {
        // The sheet is chosen without its change signal, because the layout is loaded explicitly
        // further down. An index beyond the sheets there are falls back to the first.
        const QSignalBlocker block(ListSet);
        ListSet->setCurrentIndex(SheetIndex < ListSet->count() ? SheetIndex : 0);
    }
    // Read after the sheet is chosen above, so that it can follow the sheet now current.
    m_sheet = GetLayoutName();
    if (!ShownOnce)
        DropLayoutsOfOtherRevision(LayoutClassName(), TrimRevision(FormClass()->GetRevision()));
    try {
        LoadLevels();
    } catch (const std::exception &) {
        // Level captions and tabs are a nicety: the list opens without them.
    }
    // Applied over the columns and levels built above, so the user's saved arrangement has the
    // last word over the column file.
    LoadLayout(GetLayoutName());
    // An administrator meets the panel first: the list waits for its OK or Close.
    Ready = ShownOnce || !FilterPanel.OpenForAdministrator();
    // A grid that already has a model is not loaded again on a later show. After a failed load the
    // rest is skipped and ShownOnce stays false.
    if (!GridModel() && !LoadShownList())
        return;
    // Widths can only be fitted to rows, so the request stays pending until a show finds some.
    if (m_fitAfterLoad && GridModel() && GridModel()->rowCount() > 0) {
        m_fitAfterLoad = false;
        Grid->bestFitAll();
    }
    TParamsCxGrid *p = GetParams();
    if (p && !p->Caption.isEmpty())
        setWindowTitle(p->Caption);
    // The opener can ask for a starting row by field and value; this needs a loaded model with
    // rows, so it comes after the load.
    if (p && !p->KeyField.isEmpty() && p->Value.isValid() && !p->Value.isNull() && GridModel()
        && GridModel()->rowCount() > 0)
        LocateValue(p->KeyField, p->Value);
    ShownOnce = true;
}

// Gives true also when RefreshExecute did nothing because Ready is not set; the window then stays
// open and empty until the filter panel is answered. False means the load failed and the window is
// about to close.
bool TFormBaseCxGrid::LoadShownList()
{
    // Shown again before it closes (a child window is shown as it is added
    // and again as it is maximised): once is enough to fail.
    if (m_closingUnloaded)
        return false;
    // Stays empty after EAbort, and the window then closes without a message.
    QString reason;
    try {
        RefreshExecute(true);
        return true;
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        reason = e.message();
    }
    // A window cannot close while it is being shown: it closes right after,
    // and its frame in the main window with it.
    m_closingUnloaded = true;
    // With the window as its context the call is dropped if the window is destroyed first. The
    // reason is captured by value, since this function has returned by the time it runs.
    QTimer::singleShot(0, this, [this, reason] {
        CloseWith(mrCancel);
        if (!reason.isEmpty())
            Ui().message(reason, UiMessageKind::Error);
    });
    return false;
}

// Makes a checkable item in the list's menu and hands it back. Nothing is connected here: what the
// check mark does is up to the caller. The form owns the action.
QAction *AddRefreshOnActivation(TFormBaseCxGrid *Form, const QString &Caption)
{
    auto *a = new QAction(Caption, Form);
    a->setObjectName(QStringLiteral("btRefresh"));
    a->setCheckable(true);
    Form->pmMainMenu->addAction(a);
    Form->addAction(a);
    return a;
}
