/*
 * Edits the selection of a filter parameter as a separate list of copies. CreateListForMode fills
 * List from the filter object and points the grid column at its field; AddChosen and RemoveCurrent
 * then change List, with the grid's model off and the dataset closed meanwhile. FormClose replaces
 * the filter object's selection with copies of what List holds by then.
 */
#include "form_base_filter.h"
#include "filter_params.h"
#include "form_messages.h"
#include "form_registry.h"
#include "form_services.h"
#include "dataset_model.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QMenu>
#include <memory>

namespace {

// A list of Cls in Session holding copies of the items of Source.
TPDList *copiesOf(TPDList *Source, const QMetaObject *Cls, TFWObject *Session)
{
    // The smart pointer owns the list until release, so an exception while copying frees it; a
    // null Source gives an empty list.
    std::unique_ptr<TPDList> list(TPDList::CreateFor(nullptr, Session, Cls, nullptr));
    for (int i = 0; Source && i < Source->Count(); ++i)
        list->AddCopy(Source->Items(i));
    return list.release();
}

} // namespace

TFormBaseFilter::TFormBaseFilter(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Выбор значений"));
    resize(420, 360);
    GridColumn value;
    value.name = QStringLiteral("DBGridColumn");
    value.caption = QStringLiteral("Значение");
    value.width = 326;
    value.readOnly = true;
    // The column has no fieldName yet: the field depends on the parameter, so CreateListForMode
    // finds this column by its name and sets it.
    Grid->columns()->addColumn(value);

    // Adding and removing change the list only; nothing here edits a record.
    for (QAction *a : {aInsert, aDelete, aEdit, aCopy})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { AddChosen(); });
    connect(aDelete, &QAction::triggered, this, [this] { RemoveCurrent(); });
    for (QAction *a : {aEdit, aSave, aCopy})
        a->setEnabled(false);
    // Choosing several rows is no business of this list.
    disconnect(pmMultiSelect, &QAction::triggered, this, nullptr);
    for (QAction *a : {aEdit, aRefresh, aCopy, pmMultiSelect})
        a->setVisible(false);
    // Enabling after the current object must not bring them back.
    for (QAction *a : {aEdit, aCopy})
        a->setProperty("Tag", 1);
}

TFilterObject *TFormBaseFilter::FilterObject() const
{
    TParamsCxGrid *p = GetParams();
    return p ? qobject_cast<TFilterObject *>(p->FilterObject) : nullptr;
}

void TFormBaseFilter::CreateListForMode()
{
    TFilterObject *f = FilterObject();
    if (!f || !f->PDClass)
        throw EVeltraError(QStringLiteral("TFormBaseFilter: no filter object with a domain class"));
    GridColumnSet *cols = Grid->columns();
    const int c = cols->indexOf(QStringLiteral("DBGridColumn"));
    if (cols->at(c).fieldName != f->Field) {
        cols->edit(c).fieldName = f->Field;
        cols->changed();
    }
    List = copiesOf(f->GetList(), f->PDClass, GetSession());
}

void TFormBaseFilter::AddChosen()
{
    TFilterObject *f = FilterObject();
    if (!f || !List)
        return;
    QVariant chosen;
    if (!ChooseFromRefBook(QStringLiteral("ID"), chosen, f->RefBookNum, 0, QVariant(), true, true, QString(), true,
                           nullptr, QString(), f->NodeFilter))
        return;
    // A single choice is wrapped, so 42 becomes {42} and the loop below handles both forms.
    const QVariantList ids = chosen.typeId() == QMetaType::QVariantList ? chosen.toList() : QVariantList{chosen};
    // The grid and the dataset let go of the list before it changes and take it up again
    // afterwards.
    Grid->setModel(nullptr);
    FDataset->Close();
    for (const QVariant &v : ids) {
        // A value that is no number converts to 0 and is skipped; so is an id already listed, so
        // {5, 0, 5} adds one object to an empty list.
        const TObjectID id = v.toLongLong();
        if (id != 0 && !List->LocateByID(id))
            TPDObject::CreateById(f->PDClass, List, id);
    }
    FDataset->Open();
    Grid->setModel(DatasetModel);
}

void TFormBaseFilter::RemoveCurrent()
{
    TPDObject *o = CurrentObject();
    if (!o)
        return;
    UiQuestion q;
    q.text = QStringLiteral("Удалить запис(и)ь?");
    q.caption = SharedMessage(TSharedMessage::Question);
    q.defaultButton = UiButton::No;
    if (Ui().ask(q) != UiButton::Yes)
        return;
    // The id is kept before the dataset closes, because the object is then looked up again in List
    // itself; what is deleted is the list's copy.
    const TObjectID id = o->GetID();
    Grid->setModel(nullptr);
    FDataset->Close();
    if (List->LocateByID(id))
        delete List->Current();
    FDataset->Open();
    Grid->setModel(DatasetModel);
}

void TFormBaseFilter::FormClose()
{
    // The edited selection is kept however the window closes.
    if (TFilterObject *f = FilterObject(); f && List) {
        // Cleared first, so that removed records drop out and kept ones are not doubled: {1, 2, 3}
        // without 2 goes back as {1, 3}. Without a List the selection stays as it was.
        f->ClearChosen();
        for (int i = 0; i < List->Count(); ++i)
            f->GetList()->AddCopy(List->Items(i));
    }
    TFormBaseDBGrid::FormClose();
}

void registerFilterValuesForm()
{
    RegisterFormClass(TFormClassOf<TFormBaseFilter>(), QStringLiteral("Выбор значений"));
}
