/*
 * Declares the mapper of building records, with a lookup by an organisation's contract beside the
 * inherited operations.
 */
#pragma once
// The mapper of buildings (building).
#include "sprstd_dm_base_nsi.h"
#include "sprstd_pd_building.h"

class TdmBuilding : public TdmBaseNsi, public IDMBuilding
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBuilding(TDMSession *Session);
    void SelectByContract(TObjectID OrgID, TObjectID ContractID) override;
};
