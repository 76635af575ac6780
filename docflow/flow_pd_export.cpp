/*
 * Opens or deletes the queued export rows of one document through the mapper's IDMExport; deletion
 * loads no row objects and throws when the mapper lacks that interface.
 */
#include "flow_pd_export.h"
#include "fw_dm_object.h"

TpdExportList *TpdExportList::CreateByDocID(TFWObject *AOwner, TObjectID DocID)
{
    return TPDListCreate<TpdExportList>::Opened<IDMExport>(AOwner, "IDMExport",
                                                           [&](IDMExport *q) { q->OpenByDocID(DocID); });
}

void TpdExportList::DeleteByDocID(TDMSession *Session, TObjectID DocID)
{
    auto *dm = dynamic_cast<IDMExport *>(Session->GetDMObject(&TpdExport::staticMetaObject));
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdExport: the mapper has no IDMExport"));
    dm->DeleteByDocID(DocID);
}
