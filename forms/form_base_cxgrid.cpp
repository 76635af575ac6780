/*
 * Feeds one grid with the records of a list window, either through a dataset adapter over a
 * TPDList or through an SQL model opened on a list-mode script. SetParams settles Tree, ListMode
 * and a provisional DatasetMode; FormShow then confirms or drops that mode, sets Ready and asks
 * for the first load. RefreshExecute wraps LoadData in a grid update and puts the focus back on
 * the same record, while LoadData gives the grid the model of the current mode. Core holds copies
 * of the window's state, so PrepareCore runs before Core is asked for a script or a filter.
 */
#include "form_base_cxgrid.h"
#include "dataset_model.h"
#include "form_report_info.h"
#include "form_settings.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "fw_sql_script.h"
#include "fw_txt.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "veltra_error.h"
#include <QAction>
#include <QVBoxLayout>
#include <algorithm>

void TParamsCxGrid::RefreshForm()
{
    // Form is a QPointer, so it reads null once the window is destroyed; the cast then gives null
    // and the refresh does nothing.
    if (auto *w = qobject_cast<TFormBaseCxGrid *>(Form.data()))
        w->LoadData();
}

TFormBaseCxGrid::TFormBaseCxGrid(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    auto *lay = new QVBoxLayout(ClientArea);
    lay->setContentsMargins(0, 0, 0, 0);
    Grid = new GridView(ClientArea);
    Grid->setObjectName(QStringLiteral("TableView1"));
    Grid->setShowIndicator(true);
    Grid->setMultiSelect(true);
    Grid->setIncrementalSearch(true);
    // RefreshExecute relies on this key field to find the focused record again after a reload.
    Grid->controller()->setKeyField(QStringLiteral("ID"));
    lay->addWidget(Grid);
    GridColumn pp;
    pp.name = QStringLiteral("ColumnPP");
    pp.caption = QStringLiteral("№ пп");
    pp.width = 36;
    pp.editorKind = GridEditorKind::RowNumber;
    pp.readOnly = true;
    pp.tabStop = pp.sortable = pp.groupable = pp.filterable = false;
    pp.tag = 1;
    Grid->columns()->addColumn(pp);

    FDataset = new TPDListDataset(this);
    FDataset->SetStringWidth(100);
    DatasetModel = new TDataSetModel(FDataset, this);
    SqlModel = new TSqlListModel(this);
    SqlModel->SetBackgroundFetch(true);

    aRefresh = new QAction(QStringLiteral("Обновить"), this);
    aRefresh->setObjectName(QStringLiteral("aRefresh"));
    aRefresh->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    addAction(aRefresh);
    connect(aRefresh, &QAction::triggered, this, [this] { RefreshExecute(true); });
}

TFormBaseCxGrid::~TFormBaseCxGrid()
{
    // The grid lets go of its model before the dataset closes, so it cannot ask for rows while
    // their source is being taken down.
    Grid->setModel(nullptr);
    FDataset->Close();
    if (GetParams())
        delete List;
    delete m_columnList;
}

QString TFormBaseCxGrid::GetSettingsName() const { return QString::fromLatin1(metaObject()->className()); }

QString TFormBaseCxGrid::GetSettingsDir() const { return GetFormSettingsDir(GetSettingsName()); }

void TFormBaseCxGrid::SetParams(TParamsBase *AParams)
{
    TFormBaseDB::SetParams(AParams);
    if (TParamsCxGrid *p = GetParams()) {
        // -100 stands for "not set" because 0 is itself a list mode, the one that loads by filter.
        if (p->ListMode != -100)
            ListMode = p->ListMode;
        // A tree the window already has wins; InitMDI sets Tree before it calls this method.
        if (p->Tree && !Tree)
            Tree = p->Tree;
    }
    // Must follow the assignment of Tree, whose FilterName takes part in the search for the column
    // file. The result is provisional: FormShow turns it off when no list-mode script is found.
    DatasetMode = !FindColumnFile(GetSettingsDir(), GetSettingsName(), Tree ? Tree->FilterName() : QString()).isEmpty();
}

void TFormBaseCxGrid::InitMDI(TpdTree *ATree, const QString &Caption)
{
    // Assigning a new object frees the parameters of an earlier call. Tree and Form are filled in
    // before SetParams, which reads Tree to choose the display mode.
    m_ownParams = std::make_unique<TParamsCxGridMDI>();
    m_ownParams->Tree = ATree;
    m_ownParams->Form = this;
    Tree = ATree;
    SetParams(m_ownParams.get());
    TFormBaseDB::InitMDI(ATree, Caption);
}

// Copies the state afresh at each call, so a changed ListMode, Tree or Filter takes effect at the
// next load. Without parameters the extra filter is empty. The lambda calls the virtual
// AddScriptVariables, so a derived window's pairs reach the scripts.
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

void TFormBaseCxGrid::CreateListByFilter()
{
    const TFormClass *c = FormClass();
    List = TPDList::CreateWhere(c->GetPDListClass(), GetSession(), c->GetPDClass(), GetFilterSQL());
}

// Reached from LoadData when ListMode is not 0 and no script was found. The message carries the
// run-time class name, which tells which derived window lacks an override.
void TFormBaseCxGrid::CreateListForMode()
{
    throw EVeltraError(QStringLiteral("Abstract error: %1.CreateListForMode").arg(QLatin1String(metaObject()->className())));
}

// The list is read once and kept until the destructor deletes it, so callers must not free it.
// With no column file the result is an empty list, not null.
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
    // BuildGridColumns adds columns and opens bands in list order, so the sort has to come first.
    m_columnList->Sort(QStringLiteral("Num"));
    return m_columnList;
}

// Bands come from runs of equal Band texts, not from distinct texts: the sequence A, A, B, A gives
// band 0 for the first two columns and a new band for each of the last two.
void TFormBaseCxGrid::BuildGridColumns()
{
    GridColumnSet *cols = Grid->columns();
    TpdReportColumnList *list = GetColumnList();
    const bool mayAdmin = IsAdministrator() || (Tree && IsNodeTreeAdmin(LoginContext().Rights, Tree));
    QString bandText;
    if (list->Count() > 0) {
        bandText = list->Items(0)->Band();
        cols->editBand(0).caption = bandText;
        cols->setShowBands(!bandText.isEmpty());
    }
    int band = 0;
    for (int i = 0; i < list->Count(); ++i) {
        TpdReportColumn *e = list->Items(i);
        // The band is opened before the column is checked, so it exists even if its first column
        // is then left out.
        if (e->Band() != bandText) {
            GridBand b;
            b.caption = e->Band();
            band = cols->addBand(b);
            if (!b.caption.isEmpty())
                cols->setShowBands(true);
            bandText = e->Band();
        }
        // Leaves out administrator columns for other users, and a field that already has a column,
        // so the first entry for a field wins.
        if ((e->OnlyAdmin() == 1 && !mayAdmin) || cols->indexOfField(e->FieldName()) >= 0)
            continue;
        GridColumn c;
        c.name = e->FieldName();
        c.fieldName = e->FieldName();
        c.caption = e->Name();
        // A width of 0 in the list keeps the default width of GridColumn.
        if (e->Width() != 0)
            c.width = e->Width();
        c.bandIndex = band;
        c.visible = e->HideColumn() != 1;
        c.readOnly = e->ReadOnlyColumn() == 1;
        cols->addColumn(c);
    }
}

QAbstractItemModel *TFormBaseCxGrid::GridModel() const { return Grid->model(); }

void TFormBaseCxGrid::LoadData()
{
    if (!DatasetMode) {
        // The order matters: the grid drops the model, the dataset closes, and then the list both
        // relied on is deleted. List is set to null at once, so if building the new list throws,
        // no pointer to the freed one remains.
        Grid->setModel(nullptr);
        FDataset->Close();
        delete List;
        List = nullptr;
    }
    // The hook runs before PrepareCore, so what it changes in ListMode or the filter still counts
    // for this load.
    BeforeLoadData();
    PrepareCore();
    const QString script = Core.FindListModeScript();
    const QVariant modeValue = GetParams() ? GetParams()->ModeValue : QVariant();
    if (!script.isEmpty() && DatasetMode) {
        SqlModel->Open(GetSession(), Core.RunListScript(script, modeValue));
        // Columns are built once, before the grid first gets the SQL model; later loads keep them
        // and replace just the rows.
        if (!m_columnsBuilt) {
            BuildGridColumns();
            m_columnsBuilt = true;
        }
        if (Grid->model() != SqlModel)
            Grid->setModel(SqlModel);
        return;
    }
    // In object mode a script has priority, then a nonzero ListMode, then the plain filter.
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
    Grid->setModel(DatasetModel);
}

// A command with parameters clears the session cache and rebuilds everything. Otherwise dataset
// mode runs its script again, and object mode reopens the dataset over the existing List. Before
// FormShow sets Ready the call does nothing.
void TFormBaseCxGrid::RefreshExecute(bool FromCommand)
{
    if (!Ready)
        return;
    // The key is remembered rather than the row number, because a reload may move the record to
    // another row.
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
        // endUpdate must match beginUpdate on the failing path too, or the grid would stay in its
        // update state; the error then goes on to the caller.
        Grid->controller()->endUpdate();
        throw;
    }
    Grid->controller()->endUpdate();
    if (key.isValid()) {
        const int row = Grid->controller()->findSourceRow(Grid->controller()->keyField(), key, false, false);
        // A record that is gone after the reload gives a negative row, and the focus is left as it
        // is.
        if (row >= 0)
            Grid->controller()->locateSourceRow(row);
    }
}

void TFormBaseCxGrid::RefreshList() { RefreshExecute(false); }

void TFormBaseCxGrid::FormShow()
{
    TFormBaseDB::FormShow();
    PrepareCore();
    // A column file alone is not enough for dataset mode; without a script the window falls back
    // to object mode before anything is loaded.
    if (DatasetMode && Core.FindListModeScript().isEmpty())
        DatasetMode = false;
    // Has to precede the first refresh, which returns at once while Ready is false.
    Ready = true;
    // A window shown again with its model still attached is not reloaded.
    if (!GridModel())
        RefreshExecute(true);
    if (TParamsCxGrid *p = GetParams(); p && !p->Caption.isEmpty())
        setWindowTitle(p->Caption);
    ShownOnce = true;
}
