#pragma once
// An edit form below a list window of the older grid that shows the current
// row: the form (a data window of the list's domain class, opened with the
// settings section "FRAME" and without its buttons) edits a copy of the
// row's record, or views it when the adapter is read-only. It is reloaded
// as a detail frame is (form_cx_frame_adapter.h), never in the middle of
// the list's own refresh; with the list empty it has no record.
#include "form_cx_frame_adapter.h"
#include <QPointer>
#include <memory>

class TFormBaseDB;
class TFormBaseDBGrid;
class TFormClass;
class TParamsEdit;
class TPDObject;

class TFormFormAdapter : public TFormCxFrameAdapter
{
    Q_OBJECT
public:
    // FormClass: a descendant of TFormBaseDB.
    TFormFormAdapter(TFormBaseDBGrid *AListForm, const TFormClass *FormClass, bool ReadOnly);
    ~TFormFormAdapter() override;

    TPDList *GetDetailList() override { return nullptr; }
    void RefreshDetail() override;

    QPointer<TFormBaseDB> DetailForm;
    std::unique_ptr<TParamsEdit> Params;
    // While set nothing is reloaded.
    bool Refreshing = false;

private:
    // Made in the list window's session; the form edits a copy of it.
    std::unique_ptr<TPDObject> m_row;
};
