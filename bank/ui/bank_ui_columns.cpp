/*
 * Turns short column tables into grid columns and dataset fields, for list windows and for frames.
 * Both functions add in table order, and a null format leaves the column's display format alone.
 */
#include "bank_ui_columns.h"
#include "form_base_cxgrid.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"

void AddBankColumns(TFormBaseCxGrid *Form, std::initializer_list<TBankColumn> Columns)
{
    GridColumnSet *cols = Form->Grid->columns();
    for (const TBankColumn &b : Columns) {
        GridColumn c = BookColumn(b.field, b.caption, b.width, true, true);
        if (b.format)
            c.displayFormat = QLatin1String(b.format);
        cols->addColumn(c);
    }
    cols->changed();
    declareColumnFields(Form);
}

// Leaves the call of changed() on the columns to the caller, who may add more first. Without a
// Dataset only the grid gets the columns.
void AddBankFrameColumns(GridView *Grid, TPDListDataset *Dataset, std::initializer_list<TBankFrameColumn> Columns)
{
    for (const TBankFrameColumn &b : Columns) {
        GridColumn c;
        c.name = c.fieldName = QString::fromLatin1(b.field);
        c.caption = QString::fromUtf8(b.caption);
        c.fieldType = b.type;
        c.readOnly = b.readOnly;
        c.width = b.type == FieldType::String ? 140 : 80;
        if (b.format)
            c.displayFormat = QLatin1String(b.format);
        Grid->columns()->addColumn(c);
        if (Dataset)
            Dataset->AddField(c.fieldName, b.type);
    }
}
