#pragma once
// TFrameBasecxGrid: the editable detail frame of the newer list windows, the
// base of the modules' line and parameter frames. It is the grid frame with
// a numbering column "№ пп" always first, which keeps no stored layout of
// its own: LoadSettings is a hook the frame's adapter runs after creating it.
#include "frame_base_grid.h"

class TFrameBasecxGrid : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameBasecxGrid(QWidget *AOwner = nullptr);

    void LoadSettings() override {}
    // Delete acts on all selected rows.
    void SetMultiSelect(bool Value) { SetMultiRows(Value); }
    bool MultiSelect() const { return MultiRows(); }
};
