/*
 * Adds to the inherited grid a narrow, read-only row-number column that is no tab stop and takes
 * no part in sorting, grouping or filtering.
 */
#include "frame_base_cx_grid.h"
#include "grid_view.h"

TFrameBasecxGrid::TFrameBasecxGrid(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    GridColumn pp;
    pp.name = QStringLiteral("ColumnPP");
    pp.caption = QStringLiteral("№ пп");
    pp.width = 36;
    pp.editorKind = GridEditorKind::RowNumber;
    pp.readOnly = true;
    pp.tabStop = false;
    pp.sortable = pp.groupable = pp.filterable = false;
    GridColumnSet *cols = DBGrid->columns();
    cols->moveColumn(cols->addColumn(pp), 0, 0, 0);
}
