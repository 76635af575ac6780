/*
 * Declares the contract mapper, which joins the parent-aware row mapping of TdmObjectParent with
 * the contract queries of IDMContract.
 */
#pragma once
// Mapper of the contracts and enclosures (fin_Contract).
#include "fin_pd_contract.h"
#include "sprstd_dm_object_parent.h"

class TSQLContract : public TdmObjectParent, public IDMContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLContract(TDMSession *Session);

    void SelectByOrg(TObjectID OrgID) override;
    // ParentID 0 means contracts without a parent.
    double MaxNum(TObjectID ParentID) override;
    void SelectByNumContract(const QString &Text) override;
    void LockNumbering() override;
};
