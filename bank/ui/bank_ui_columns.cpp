#include "bank_ui_columns.h"
#include "form_base_cxgrid.h"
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
