/*
 * Loads an address by its text key: the mapper opens matching rows before the fetch.
 */
#include "flow_pd_address.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"

bool TpdFlowAddress::LoadByKodValue(const QVariant &Value)
{
    MapperAs<IDMFlowAddress>(this, "IDMFlowAddress")->OpenByAdres(Value.toString());
    return DMObject()->Fetch(this);
}
