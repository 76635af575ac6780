#pragma once
// The detail frame below a list window of the older grid: the same docking,
// switch and reloads as the newer grid's adapter (form_cx_frame_adapter.h),
// over the older list window.
#include "form_cx_frame_adapter.h"

class TFormBaseDBGrid;

class TFormFrameAdapter : public TFormCxFrameAdapter
{
    Q_OBJECT
public:
    // Takes the frame; ReadOnly switches its editing off.
    TFormFrameAdapter(TFormBaseDBGrid *AListForm, TFrameBaseGrid *AFrame, bool ReadOnly);
};
