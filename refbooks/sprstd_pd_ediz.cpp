/*
 * Loads a unit by its short name, guards the chain of base units on saving, and reads and applies
 * the rows that convert one unit into another. Each load first picks a query on the data mapper;
 * the object or list is then filled from it. Checks run ahead of the inherited save, so a refused
 * object is not written.
 */
#include "sprstd_pd_ediz.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include "veltra_error.h"
#include <QSet>
#include <memory>

bool TpdEDIZ::LoadByKodValue(const QVariant &Value)
{
    MapperAs<IDMEDIZ>(this, "IDMEDIZ")->SelectByNameShort(Value.toString());
    return DMObject()->Fetch(this);
}

TpdEDIZRecalcList *TpdEDIZ::RecalcList()
{
    // Built on the first call and then kept, so later calls return the same list. A unit without
    // an ID gets an empty one.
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

void TpdEDIZ::Save()
{
    // The walk stops at a unit seen before, so a loop that another program
    // wrote between other units cannot hold it.
    QSet<TObjectID> seen;
    // With unit 5 based on 7 and 7 based on 5, the walk loads 7, gets 5 as its base and throws. A
    // unit without an ID skips the walk.
    for (TObjectID id = EDIZBaseID(); id != 0 && HasID() && !seen.contains(id);) {
        if (id == GetID())
            throw EVeltraError(QStringLiteral("Единица измерения не может быть базовой для самой себя, в том числе "
                                              "через цепочку базовых единиц."));
        seen.insert(id);
        std::unique_ptr<TpdEDIZ> base(TPDObject::CreateById<TpdEDIZ>(Session(), id));
        id = base->EDIZBaseID();
    }
    TpdBaseNsi::Save();
}

double TpdEDIZRecalc::RecalcPrice(double Price) const
{
    if (DeNom() == 0)
        throw EVeltraError(QStringLiteral("Цену нельзя пересчитать: знаменатель пересчёта единиц измерения равен нулю."));
    // With Nom 1 and DeNom 12, a price of 120 per box becomes 120 * 1 / 12 = 10 per piece.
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
