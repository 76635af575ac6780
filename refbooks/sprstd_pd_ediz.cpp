#include "sprstd_pd_ediz.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include "veltra_error.h"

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

double TpdEDIZRecalc::RecalcPrice(double Price) const
{
    if (DeNom() == 0)
        throw EVeltraError(QStringLiteral("Цену нельзя пересчитать: знаменатель пересчёта единиц измерения равен нулю."));
    return Price * Nom() / DeNom();
}

void TpdEDIZRecalc::Save()
{
    // DeNom is kept to six decimals by its setter, so a zero here is a zero in the row.
    if (GetModified() && DeNom() == 0)
        throw EVeltraError(QStringLiteral("Знаменатель пересчёта единиц измерения не может быть равен нулю."));
    TpdBaseNsi::Save();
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
