/*
 * Guards an own-organisation row by throwing, first when no organisation is set, then when the
 * mapper finds it taken.
 */
#include "fin_pd_main_org.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include "veltra_error.h"

void TpdMainOrg::CheckUnique()
{
    if (OrgId() == 0)
        throw EVeltraError(QStringLiteral("Организация не заполнена"));
    if (MapperAs<IDMMainOrg>(this, "IDMMainOrg")->OrgTaken(OrgId(), GetID()))
        throw EVeltraError(QStringLiteral("Запись не уникальна."));
}
