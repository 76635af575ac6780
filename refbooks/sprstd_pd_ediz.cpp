#include "sprstd_pd_ediz.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"

bool TpdEDIZ::LoadByKodValue(const QVariant &Value)
{
    MapperAs<IDMEDIZ>(this, "IDMEDIZ")->SelectByNameShort(Value.toString());
    return DMObject()->Fetch(this);
}

TpdEDIZRecalcList *TpdEDIZ::RecalcList()
{
    if (!m_recalc)
        m_recalc = HasID() ? TpdEDIZRecalcList::CreateByUnit(this, GetID())
                           : TPDListCreate<TpdEDIZRecalcList>::Empty(this);
    return m_recalc;
}

void TpdEDIZ::Delete()
{
    if (!HasID())
        return;
    RecalcList()->DeleteAll();
    TpdBaseNsi::Delete();
}

TpdEDIZRecalcList *TpdEDIZRecalcList::CreateByUnit(TFWObject *AOwner, TObjectID UnitID)
{
    return TPDListCreate<TpdEDIZRecalcList>::Opened<IDMEDIZRecalc>(AOwner, "IDMEDIZRecalc",
                                                                  [=](IDMEDIZRecalc *dm) { dm->ByUnit(UnitID); });
}

TpdEDIZRecalcList *TpdEDIZRecalcList::CreateByPair(TFWObject *AOwner, TObjectID NominatorID, TObjectID DeNominatorID)
{
    return TPDListCreate<TpdEDIZRecalcList>::Opened<IDMEDIZRecalc>(
        AOwner, "IDMEDIZRecalc", [=](IDMEDIZRecalc *dm) { dm->ByPair(NominatorID, DeNominatorID); });
}
