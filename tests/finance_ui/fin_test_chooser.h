#pragma once
// A book whose own window is not at hand, as the list window its chooser requires.
#include "form_base_cxgrid.h"

class TFormFinTestChooser : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFinTestChooser)
public:
    using TFormBaseCxGrid::TFormBaseCxGrid;
};
