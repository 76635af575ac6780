/*
 * Passes list window, frame and read-only flag unchanged to the base adapter.
 */
#include "flow_cx_frame_adapter.h"

TFlowCxFrameAdapter::TFlowCxFrameAdapter(TFormFlowcxDoc *AListForm, TFrameBaseGrid *AFrame, bool ReadOnly)
    : TFormCxFrameAdapter(AListForm, AFrame, ReadOnly)
{
}
