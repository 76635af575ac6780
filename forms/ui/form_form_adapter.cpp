/*
 * Keeps an edit form docked below the list and loads it with its own copy of the current row's
 * record. The base adapter does the docking and decides when to reload; RefreshDetail here
 * replaces the list handling with unbinding the form, making a new record and starting the dialog
 * again through Params. The binder must let go of the old record before m_row frees it.
 */
#include "form_form_adapter.h"
#include "form_base_dbgrid.h"
#include "form_params.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_pd_list.h"
#include "veltra_error.h"
#include <QAction>

namespace {

// The form of FormClass made for the adapter, before the adapter docks it.
TFormBaseDB *makeForm(TFormBaseDBGrid *List, const TFormClass *FormClass)
{
    auto *form = qobject_cast<TFormBaseDB *>(FormClass && FormClass->Create
                                                 ? FormClass->Create(List, QStringLiteral("FRAME"))
                                                 : nullptr);
    // Reached both when no form could be made and when the one made is of another type.
    if (!form)
        throw EVeltraError(QStringLiteral("Form class of the detail is not a data window"));
    form->ButtonPanel->hide();
    form->setWindowFlags(Qt::Widget);
    return form;
}

} // namespace

TFormFormAdapter::TFormFormAdapter(TFormBaseDBGrid *AListForm, const TFormClass *FormClass, bool ReadOnly)
    : TFormCxFrameAdapter(AListForm, makeForm(AListForm, FormClass)), Params(std::make_unique<TParamsEdit>())
{
    // Index 1 is the detail, since the base constructor adds the list's panel first; makeForm has
    // already checked its type.
    DetailForm = static_cast<TFormBaseDB *>(OuterPanel->widget(1));
    Params->Tree = ListForm->Tree;
    Params->Session = ListForm->GetSession();
    Params->EditMode = ReadOnly ? emView : emEdit;
    Params->ReadOnly = ReadOnly;
}

TFormFormAdapter::~TFormFormAdapter()
{
    // The form may be gone first, with its window.
    if (DetailForm)
        DetailForm->Binder->SetObject(nullptr);
}

void TFormFormAdapter::RefreshDetail()
{
    if (!ShowItem->isChecked() || Refreshing)
        return;
    DetailForm->Binder->SetObject(nullptr);
    const TObjectID id = ListForm->GridModel() && ListForm->GridModel()->rowCount() > 0 ? ListForm->CurrentRowID() : 0;
    if (id == 0) {
        DetailForm->EditObject = nullptr;
        Params->Object = nullptr;
        DetailForm->InitDialog();
        delete DetailForm->HeadList;
        m_row.reset();
        return;
    }
    m_row.reset(TPDObject::CreateById(ListForm->GetObjectPDClass(), ListForm->GetSession(), id));
    Params->Object = m_row.get();
    DetailForm->SetParams(Params.get());
    DetailForm->InitDialog();
}
