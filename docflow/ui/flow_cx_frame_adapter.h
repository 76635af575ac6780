#pragma once
// The detail frame below a newer-grid document list, the base of the
// modules' document adapters (the lines of the current document ...). Like
// every frame adapter it is reloaded once after each command of the list,
// closing and reopening documents included, and never while hidden.
#include "flow_cx_doc.h"
#include "form_cx_frame_adapter.h"

class TFlowCxFrameAdapter : public TFormCxFrameAdapter
{
    Q_OBJECT
public:
    // Takes the frame; ReadOnly switches its editing off.
    TFlowCxFrameAdapter(TFormFlowcxDoc *AListForm, TFrameBaseGrid *AFrame, bool ReadOnly);
};
