/*
 * Hands the older list window to the shared adapter unchanged.
 */
#include "form_frame_adapter.h"
#include "form_base_dbgrid.h"

TFormFrameAdapter::TFormFrameAdapter(TFormBaseDBGrid *AListForm, TFrameBaseGrid *AFrame, bool ReadOnly)
    : TFormCxFrameAdapter(AListForm, AFrame, ReadOnly)
{
}
