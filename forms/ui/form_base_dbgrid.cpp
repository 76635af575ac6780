/*
 * Turns the list window of TFormBaseCxGrid into that of the older family: the constructor reworks
 * the inherited grid, menu and export action. LoadLayout takes the designed layout once, before a
 * stored one can change it, and lays a sheet's stored layout over that copy. The choice of several
 * rows goes through SetMultiSelect whether it comes from the menu, the saved settings or a layout
 * load, so the check mark follows the grid. Conditions and script variables come from the list
 * core (Core).
 */
#include "form_base_dbgrid.h"
#include "dx_grid_menus.h"
#include "form_settings.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMetaProperty>
#include <QSaveFile>
#include <QTabBar>
#include <cmath>

namespace {

// Name is a sheet name and may hold characters a path cannot, so it goes through SafePathName; the
// class name is passed on as it is.
QString layoutFile(const QString &FormClassName, const QString &Name)
{
    return GetFormSettingsFile(FormClassName, SafePathName(Name));
}

} // namespace

void SaveDBGridLayout(const QString &FormClassName, GridView *Grid, const QString &Name)
{
    // QSaveFile writes to a temporary file and replaces the old one only on commit(). After a
    // failed write the earlier layout is still there.
    QSaveFile f(layoutFile(FormClassName, Name));
    // A layout that cannot be written is simply not stored.
    if (f.open(QIODevice::WriteOnly) && f.write(gridLayoutToRecords(captureGridLayout(*Grid->columns()))) >= 0)
        f.commit();
}

bool LoadDBGridLayout(const QString &FormClassName, GridView *Grid, const QString &Name)
{
    QFile f(layoutFile(FormClassName, Name));
    GridLayout layout;
    // The records are read into a local layout first, so the grid is not touched until the whole
    // file has been understood.
    if (!f.exists() || !f.open(QIODevice::ReadOnly) || !gridLayoutFromRecords(f.readAll(), layout))
        return false;
    // Reached only when a layout is about to be applied; after the return above the grid keeps its
    // filter.
    Grid->columns()->clearFilter();
    applyGridLayout(*Grid->columns(), layout, Grid->controller());
    return true;
}

void SetDefaultGridFont(QWidget *Grid)
{
    // Works on a copy of the grid's own font, so only the size changes and the family and style
    // stay.
    QFont f = Grid->font();
    f.setPointSize(GetDefaultFont());
    Grid->setFont(f);
}

// The property is looked up once, on the first object, and its index is used for the whole list,
// so the objects must share that class or descend from it. An empty result has no brackets either,
// and the caller has to test for it before putting the text into a condition.
QString MakeIDList(TPDList *List, const QString &PropertyName)
{
    if (!List || List->Count() == 0)
        return QString();
    const QMetaObject *meta = List->Items(0)->metaObject();
    const int p = meta->indexOfProperty(PropertyName.toLatin1().constData());
    if (p < 0)
        return QString();
    const QMetaProperty prop = meta->property(p);
    const int type = prop.metaType().id();
    // Only these three types count as identifiers; another type, even a text holding digits, gives
    // an empty result.
    if (type != QMetaType::LongLong && type != QMetaType::Double && type != QMetaType::Int)
        return QString();
    QStringList values;
    for (int i = 0; i < List->Count(); ++i) {
        const QVariant v = prop.read(List->Items(i));
        // A Double is rounded to the nearest whole number: 41.9999999 gives 42. The other two
        // types are whole already.
        values << QString::number(type == QMetaType::Double ? qint64(std::llround(v.toDouble())) : v.toLongLong());
    }
    return QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
}

TFormBaseDBGrid::TFormBaseDBGrid(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    Grid->setObjectName(QStringLiteral("DBGrid"));
    // The numbering column under the name the ".grid" files of older installations know.
    {
        GridColumnSet *cols = Grid->columns();
        // The base window must have made ColumnPP by now, since its index goes straight to edit().
        GridColumn &pp = cols->edit(cols->indexOf(QStringLiteral("ColumnPP")));
        pp.name = QStringLiteral("DBGridColumnPP");
        pp.caption = QStringLiteral("№пп");
        pp.alignment = Qt::AlignRight | Qt::AlignVCenter;
        // The caption's width plus 16 pixels, but at least 21: a caption of 30 pixels gives 46,
        // one of 4 gives 21.
        pp.width = qMax(21, Grid->fontMetrics().horizontalAdvance(pp.caption) + 16);
        cols->changed();
    }
    // One choice unless the caller asks for several.
    Grid->setMultiSelect(false);
    auto action = [this](const char *Name, const QString &Caption, Qt::Key Key) {
        auto *a = new QAction(Caption, this);
        a->setObjectName(QLatin1String(Name));
        a->setShortcut(QKeySequence(Key));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    connect(aSort, &QAction::triggered, this, [this] { SortExecute(); });
    pmMultiSelect = new QAction(QStringLiteral("Множественный выбор"), this);
    pmMultiSelect->setObjectName(QStringLiteral("pmMultiSelect"));
    pmMultiSelect->setCheckable(true);
    pmMultiSelect->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    pmMultiSelect->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(pmMultiSelect);
    // triggered comes from the user's action and not from setChecked(), so the setChecked() in
    // SetMultiSelect does not lead back here.
    connect(pmMultiSelect, &QAction::triggered, this, [this](bool On) { SetMultiSelect(On); });
    pmMainMenu->insertAction(aSelectAll, pmMultiSelect);
    // The check mark is kept under this name; FormShow reads it back as
    // "Config\pmMultiSelect.checked".
    SavedProperties << QStringLiteral("pmMultiSelect.checked");
    // Drops the handlers this window already has on the action; otherwise one click would run them
    // as well as ExportDBGrid.
    disconnect(aExport, &QAction::triggered, this, nullptr);
    connect(aExport, &QAction::triggered, this, [this] { ExportDBGrid(Grid); });

    // A right click on a header or footer opens the grid's own menus; elsewhere the window's menu.
    disconnect(Grid, &GridView::gridContextMenuRequested, this, nullptr);
    connect(Grid, &GridView::gridContextMenuRequested, this, [this](const GridView::HitInfo &, const QPoint &At) {
        if (!TdxDBGridPopupMenuManager::Instance()->ShowGridPopupMenu(Grid, Grid->viewport()->mapFromGlobal(At), At))
            pmMainMenu->popup(At);
    });
}

TFormBaseDBGrid::~TFormBaseDBGrid()
{
    // m_ownParams is freed after this body but before the base destructors run, so Params must not
    // point at it by then. Parameters set by a caller fail the comparison and are left alone.
    if (m_ownParams && Params == m_ownParams.get()) {
        // The window's own parameters go before the list window under it: it
        // frees the list it shows now and meets no parameters afterwards.
        Grid->setModel(nullptr);
        // The order goes from the viewer down to the data: the grid has let go of its model, the
        // dataset closes, and only then are the listed objects deleted.
        FDataset->Close();
        delete List;
        List = nullptr;
        Params = nullptr;
    }
}

void TFormBaseDBGrid::InitMDI(TpdTree *ATree, const QString &Caption)
{
    m_ownParams = std::make_unique<TParamsDBGridMDI>();
    m_ownParams->Tree = ATree;
    m_ownParams->Form = this;
    Tree = ATree;
    SetParams(m_ownParams.get());
    // Calls TFormBaseDB by name, so an InitMDI of TFormBaseCxGrid in between would not run.
    TFormBaseDB::InitMDI(ATree, Caption);
}

QString TFormBaseDBGrid::GetFilterSQL()
{
    // The text is composed before the clearing, so this call still contains LikeFilter and the
    // next one does not. Calling this just to look at the condition uses it up.
    const QString sql = TFormBaseCxGrid::GetFilterSQL();
    Core.LikeFilter.clear();
    return sql;
}

QStringList TFormBaseDBGrid::GetScriptVariables()
{
    PrepareCore();
    return Core.GetScriptVariables();
}

QString TFormBaseDBGrid::GetTreeFilter()
{
    PrepareCore();
    return Core.GetTreeFilter();
}
void TFormBaseDBGrid::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    SetDefaultGridFont(Grid);
}

void TFormBaseDBGrid::FormShow()
{
    // Read before the base call, so that it tells the state before this show.
    const bool first = !ShownOnce;
    TFormBaseCxGrid::FormShow();
    // Unless the caller asked for several rows, the user's last choice.
    if (!GetMultiSelect() && pmMultiSelect->isVisible() && Storage()
        && Storage()->Value(QStringLiteral("Config\\pmMultiSelect.checked")).toBool())
        SetMultiSelect(true);
    // Applied at the first show only, so a window shown again keeps what the user has changed
    // since.
    if (first)
        ApplyIniSettings(IniFile(), QStringLiteral("Grid"), [this] { Grid->controller()->collapseAll(); });
}

void TFormBaseDBGrid::SetMultiSelect(bool Value)
{
    TFormBaseCxGrid::SetMultiSelect(Value);
    if (pmMultiSelect)
        pmMultiSelect->setChecked(Value);
}

void TFormBaseDBGrid::SaveLayout(const QString &Sheet)
{
    // Called before the columns are captured, so what the handler changes in the grid goes into
    // the file.
    if (OnSaveConfig)
        OnSaveConfig(this);
    SaveDBGridLayout(LayoutClassName(), Grid, Sheet);
}

void TFormBaseDBGrid::LoadLayout(const QString &Sheet)
{
    // Taken once: on later calls the columns already carry the layout of some sheet.
    if (!m_defaultTaken) {
        m_defaultLayout = captureGridLayout(*Grid->columns());
        m_defaultTaken = true;
    }
    const bool stored = !LoadDefaultLayouts() && !IgnoreSavedLayout();
    if (stored) {
        // Every sheet starts from the designed layout; a stored one goes over it.
        applyGridLayout(*Grid->columns(), m_defaultLayout, Grid->controller());
    }
    // Without a stored layout the sheet shows the designed one.
    if (stored)
        LoadDBGridLayout(LayoutClassName(), Grid, Sheet);
    if (GetParams()) {
        if (Ready)
            Grid->setFocus();
        // Sends the current choice through the setter again, so that grid and check mark agree
        // with it after the layout change.
        SetMultiSelect(GetMultiSelect());
    }
    if (Ready && GridModel()) {
        // A layout can change sorting and grouping and so move the focused record within the view.
        // The source row does not depend on that and serves to find the record again.
        const int row = Grid->controller()->focusedSourceRow();
        if (row >= 0)
            Grid->controller()->locateSourceRow(row);
    }
}
void TFormBaseDBGrid::SortExecute()
{
    const int c = Grid->focusedColumn();
    if (c < 0 || c >= Grid->columns()->count() || !Grid->columns()->at(c).sortable)
        return;
    // An unsorted column goes to descending, then ascending, then descending again; the command
    // never returns it to unsorted.
    const GridSortOrder now = Grid->columns()->at(c).sortOrder;
    Grid->columns()->setSortOrder(c, now == GridSortOrder::Descending ? GridSortOrder::Ascending
                                                                     : GridSortOrder::Descending);
}
