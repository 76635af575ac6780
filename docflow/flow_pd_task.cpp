/*
 * Loads the tasks linked to one contact and falls back to the whole table when that query returns
 * none.
 */
#include "flow_pd_task.h"
#include "fw_dm_object.h"

TpdTaskList *TpdTaskList::CreateByContact(TFWObject *AOwner, TObjectID ContactID)
{
    std::unique_ptr<TpdTaskList> l(TPDListCreate<TpdTaskList>::Opened<IDMTask>(
        AOwner, "IDMTask", [ContactID](IDMTask *q) { q->OpenByContact(ContactID); }));
    if (l->Count() == 0)
        l->LoadAll(&TpdTask::staticMetaObject);
    return l.release();
}
