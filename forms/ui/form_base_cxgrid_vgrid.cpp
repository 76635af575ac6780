// The vertical record grid beside the list: the fields of the current row's
// own script ("vgrid.sql", with the row's "ID" as MainID), in the rows of the
// ".vcolumn" list, following the current row a second after it settles.
#include "form_base_cxgrid.h"
#include "form_report_info.h"
#include "form_settings.h"
#include "fw_txt.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "vertical_grid.h"
#include <QSplitter>
#include <QTimer>

// Rebuilds the rows from scratch. A list entry with Group() 1 opens a new category, and the
// entries after it go under that category until the next one, so the order of the list decides the
// grouping. Entries ahead of the first such entry land in the fixed category made at the top.
void BuildVGridRows(VerticalGrid *Grid, TpdReportVColumnList *VColumnList)
{
    VerticalGridModel *m = Grid->gridModel();
    m->clear();
    QModelIndex category = m->addCategory(QModelIndex(), QStringLiteral("Описание"), QStringLiteral("Описание"));
    m->updateRow(category, [](VerticalGridRow &r) { r.centred = true; });
    for (int i = 0; i < VColumnList->Count(); ++i) {
        TpdReportVColumn *e = VColumnList->Items(i);
        if (e->Group() == 1) {
            // The index keeps category names apart even when two captions are equal: the entry at
            // i = 3 becomes "Category3".
            category = m->addCategory(QModelIndex(), QStringLiteral("Category%1").arg(i), e->Name());
            continue;
        }
        VerticalGridRow row;
        row.name = e->FieldName();
        row.caption = e->Name();
        row.fieldName = e->FieldName();
        row.readOnly = true;
        m->addRow(category, row);
    }
    Grid->expandAll();
}

// Loads the list on the first call and keeps it. When no file is found an empty list is kept
// instead, so a file added later is not noticed by this form. Sorting by "Num" has to come before
// BuildVGridRows, which reads groups by position.
TpdReportVColumnList *TFormBaseCxGrid::GetVColumnList()
{
    if (!m_vcolumnList) {
        const QString file = FindLocaleSettingsFile(GetSettingsDir(), GetSettingsName() + QStringLiteral(".vcolumn"));
        m_vcolumnList.reset(file.isEmpty() ? new TpdReportVColumnList()
                                           : TpdListTxt::CreateFromFile<TpdReportVColumnList>(nullptr, nullptr, file));
        m_vcolumnList->Sort(QStringLiteral("Num"));
    }
    return m_vcolumnList.get();
}

// The pointer doubles as the sign that the vertical grid is in use: the timer, the focus handler
// and BindVGrid all test it, so creating the model early would switch them on.
TSqlListModel *TFormBaseCxGrid::GetVGridDataset()
{
    if (!VGridDataset) {
        VGridDataset = new TSqlListModel(this);
        VGrid->gridModel()->setDataSource(VGridDataset);
    }
    return VGridDataset;
}

void TFormBaseCxGrid::SetupVGrid()
{
    Splitter = new QSplitter(Qt::Horizontal, ClientArea);
    Splitter->setObjectName(QStringLiteral("cxSplitterVGrid"));
    Splitter->setChildrenCollapsible(true);
    // The list goes in first, at index 0; the timer handler reads the width of the vertical grid
    // at index 1.
    Splitter->addWidget(Grid);
    VGrid = new VerticalGrid(Splitter);
    VGrid->setObjectName(QStringLiteral("cxDBVerticalGrid"));
    VGrid->setCaptionWidth(140);
    Splitter->addWidget(VGrid);
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 1);
    VGrid->hide();
    // A repeating timer that each focus change starts anew: moves at 0, 0.4 and 0.8 s give one
    // refresh, at about 1.8 s.
    TimerVGrid = new QTimer(this);
    TimerVGrid->setInterval(1000);
    connect(TimerVGrid, &QTimer::timeout, this, [this] {
        // A closed splitter leaves the timer running until the grid is opened again.
        if (!VGrid->isVisible() || Splitter->sizes().value(1) == 0)
            return;
        TimerVGrid->stop();
        if (VGridDataset && GridModel() && GridModel()->rowCount() > 0)
            RefreshVGrid();
    });
    connect(Grid->controller(), &GridDataController::focusedRowChanged, this, [this] {
        if (VGridDataset)
            TimerVGrid->start();
    });
}

// Does its work once, since a second call finds VGridDataset set. It lays out the rows but runs no
// script; the values come when the timer calls RefreshVGrid.
void TFormBaseCxGrid::BindVGrid()
{
    if (!VColumnMode || VGridDataset)
        return;
    if (!SettingsFileExists(SettingsFile(GetSettingsDir(), QStringLiteral("vgrid.sql"))))
        return;
    GetVGridDataset();
    BuildVGridRows(VGrid, GetVColumnList());
    VGrid->show();
}

void TFormBaseCxGrid::RefreshVGrid()
{
    const int row = Grid->controller()->focusedSourceRow();
    const int col = Grid->controller()->sourceColumnOfField(QStringLiteral("ID"));
    // With no focused row or no "ID" column the value stays invalid, and toLongLong() turns it
    // into 0, so the script still runs, with MainID "0".
    const QVariant id = row >= 0 && col >= 0 ? GridModel()->index(row, col).data(Qt::EditRole) : QVariant();
    PrepareCore();
    const QString sql = Core.RunListScript(SettingsFile(GetSettingsDir(), QStringLiteral("vgrid.sql")),
                                           GetParams() ? GetParams()->ModeValue : QVariant(),
                                           {QStringLiteral("MainID"), QString::number(id.toLongLong())});
    GetVGridDataset()->Open(GetSession(), sql);
    // The grid shows a single record, the first one returned; -1 stands for an empty result.
    VGrid->gridModel()->setSourceRow(VGridDataset->rowCount() > 0 ? 0 : -1);
}
