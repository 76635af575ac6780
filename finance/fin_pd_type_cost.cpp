/*
 * Fills the price list through the named query: the lambda hands OpenByKeys the three keys, so no
 * caller handles the query itself.
 */
#include "fin_pd_type_cost.h"
#include "fw_dm_object.h"

TpdFinUslugiCostList *TpdFinUslugiCostList::Create(TFWObject *AOwner, TObjectID CurrencyID, TObjectID TypeCostID,
                                                   TObjectID UslugiID)
{
    return TPDListCreate<TpdFinUslugiCostList>::Opened<IdmFinUslugiCost>(
        AOwner, "IdmFinUslugiCost", [&](IdmFinUslugiCost *q) { q->OpenByKeys(CurrencyID, TypeCostID, UslugiID); });
}
