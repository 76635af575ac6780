/*
 * Implements the code rules common to reference books: filling an empty code, warning of
 * duplicates, finding a record by code and confirming the deletion of imported ones. Code queries
 * go through NsiMapper, which throws if the mapper lacks the needed interface.
 */
#include "sprstd_pd_base_nsi.h"
#include "fw_dm_object.h"
#include "sys_export.h"
#include "ui_service.h"
#include "veltra_error.h"

IDMBaseNsi *TpdBaseNsi::NsiMapper()
{
    auto *dm = dynamic_cast<IDMBaseNsi *>(DMObject());
    if (!dm)
        throw EVeltraError(QString::fromLatin1(metaObject()->className()) +
                           QStringLiteral(": the mapper is not a reference-book mapper"));
    return dm;
}

void TpdBaseNsi::CheckKod()
{
    if (LinkID() != 0)
        return;
    if (m_kod.isEmpty()) {
        // A new record takes its identifier at its first save.
        if (!HasID())
            SetModified(true);
        // Saving comes first because the identifier becomes the code: record 105 gets "105".
        Save();
        SetKod(QString::number(GetID()));
    }
    // Its own identifier is excluded, so the record just saved does not count as a duplicate.
    if (NsiMapper()->KodExists(m_kod, GetID()))
        ShowTrayBalloon(QStringLiteral("Внимание"), QStringLiteral("Код не уникален."), BalloonKind::Error);
}

bool TpdBaseNsi::LoadByKodValue(const QVariant &Value)
{
    IDMBaseNsi *dm = NsiMapper();
    dm->SelectByKod(Value.toString());
    return DMObject()->Fetch(this);
}

void TpdBaseNsi::Delete()
{
    if (HasID() && !ConfirmDeleteImported(Session(), DMObjectInstance()->TableName(), TpdSysExportFrom::rtRefBook,
                                          false, GetID()))
        return;
    TPDObject::Delete();
}
