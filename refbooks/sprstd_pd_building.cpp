/*
 * Opens the buildings of an organisation's contract by running the building mapper's query for
 * that pair.
 */
#include "sprstd_pd_building.h"
#include "fw_dm_object.h"

TpdBuildingList *TpdBuildingList::CreateByContract(TFWObject *AOwner, TObjectID OrgID, TObjectID ContractID)
{
    return TPDListCreate<TpdBuildingList>::Opened<IDMBuilding>(
        AOwner, "IDMBuilding", [=](IDMBuilding *dm) { dm->SelectByContract(OrgID, ContractID); });
}
