#pragma once
// The read-only columns of the finance list windows, given as a table.
#include "form_base_cxgrid.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include <initializer_list>

namespace finui {

struct ListCol
{
    const char *field, *caption;
    int width;
    const char *format = nullptr;
    bool visible = true;
};

// The columns, in order, in band Band of the window's grid.
inline void addListColumns(TFormBaseCxGrid *W, std::initializer_list<ListCol> Cols, int Band = 0)
{
    GridColumnSet *cols = W->Grid->columns();
    for (const ListCol &k : Cols) {
        GridColumn c = BookColumn(k.field, k.caption, k.width, true, k.visible);
        if (k.format)
            c.displayFormat = QLatin1String(k.format);
        c.bandIndex = Band;
        cols->addColumn(c);
    }
}

} // namespace finui
