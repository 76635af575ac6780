/*
 * Derives a room's RentSpace from NormSpace and DopKoef, rounds areas and prices, and builds the
 * reference lists from mapper queries. Choosing a building copies its KoefBuilding into the room's
 * DopKoef, and the setters carry the change on to the area, as long as the room is idle. An area
 * set by hand stands until NormSpace or DopKoef next changes.
 */
#include "jkk_pd_building.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include <cmath>

namespace {

// Two decimals, a half going to the even hundredth (an area of 11.125 is
// 11.12); the noise below the stored precision is dropped first.
double roundAreaHalfEven(double Value)
{
    const double scaled = std::round(Value * 1e8) / 1e6; // hundredths, cut at the column's precision
    const double lower = std::floor(scaled);
    const double fraction = scaled - lower;
    // The tolerance replaces an exact compare, since the division can leave the fraction a hair
    // off one half. For 11.135 the lower hundredth is 1113, which is odd, so the result is 11.14.
    if (std::abs(fraction - 0.5) < 1e-9)
        return (std::fmod(lower, 2.0) == 0 ? lower : lower + 1) / 100;
    return std::round(scaled) / 100;
}

template <class L, class Q, class F> L *opened(TFWObject *AOwner, const char *Interface, F &&Open)
{
    return TPDListCreate<L>::template Opened<Q>(AOwner, Interface, std::forward<F>(Open));
}

} // namespace

// ---- rooms

void TpdJkkRoom::SetNormSpace(double Value)
{
    if (SetFloatField(m_normSpace, Value) && IsIdle())
        recalcRentSpace();
}

void TpdJkkRoom::SetDopKoef(double Value)
{
    if (SetFloatField(m_dopKoef, Value) && IsIdle())
        recalcRentSpace();
}

void TpdJkkRoom::recalcRentSpace() { SetRentSpace(m_normSpace * m_dopKoef); }

void TpdJkkRoom::SetRentSpace(double Value)
{
    // Compared exactly: a hand-typed area that differs in the 7th place is still new.
    if (Value == m_rentSpace)
        return;
    // Outside the idle state the value is stored as given, so an area being loaded is not rounded
    // anew.
    m_rentSpace = IsIdle() ? roundAreaHalfEven(Value) : Value;
    SetModified(true);
}

void TpdJkkRoom::SetJkkBuildingId(qint64 Value)
{
    if (!SetLinkedID(m_buildingId, m_building.Ptr(), Value) || !IsIdle())
        return;
    SetDopKoef(JkkBuilding()->KoefBuilding());
}

bool TpdJkkRoom::LoadByKodValue(const QVariant &Value)
{
    // The search goes by the number alone; no building narrows it.
    MapperAs<IdmJkkRoom>(this, "IdmJkkRoom")->OpenByNum(Value.toString());
    return DMObject()->Fetch(this);
}

// ---- purposes

void TpdJkkObjectRent::SetCost1m2(double Value)
{
    // The currency supplies the rounding, so it has to be set before the price.
    if (SetFloatField(m_cost1m2, Value) && IsIdle())
        m_cost1m2 = Currency()->Round(m_cost1m2);
}

// ---- lists

TpdJkkBuildingList *TpdJkkBuildingList::CreateByOrgContract(TFWObject *AOwner, TObjectID OrgID, TObjectID ContractID)
{
    return opened<TpdJkkBuildingList, IdmJkkBuilding>(
        AOwner, "IdmJkkBuilding", [&](IdmJkkBuilding *dm) { dm->OpenByOrgContract(OrgID, ContractID); });
}

TpdJkkRoomList *TpdJkkRoomList::CreateByBuilding(TFWObject *AOwner, TObjectID BuildingID)
{
    return opened<TpdJkkRoomList, IdmJkkRoom>(AOwner, "IdmJkkRoom",
                                              [&](IdmJkkRoom *dm) { dm->OpenByBuilding(BuildingID); });
}

TpdJkkRoomList *TpdJkkRoomList::CreateByOrgContractBuilding(TFWObject *AOwner, TObjectID OrgID, TObjectID ContractID,
                                                            TObjectID BuildingID)
{
    return opened<TpdJkkRoomList, IdmJkkRoom>(AOwner, "IdmJkkRoom", [&](IdmJkkRoom *dm) {
        dm->OpenByOrgContractBuilding(OrgID, ContractID, BuildingID);
    });
}

TpdJkkRoomList *TpdJkkRoomList::CreateByNum(TFWObject *AOwner, const QString &Num)
{
    return opened<TpdJkkRoomList, IdmJkkRoom>(AOwner, "IdmJkkRoom", [&](IdmJkkRoom *dm) { dm->OpenByNum(Num); });
}

TpdJkkObjectRentList *TpdJkkObjectRentList::CreateByName(TFWObject *AOwner, const QString &Name)
{
    return opened<TpdJkkObjectRentList, IdmJkkObjectRent>(AOwner, "IdmJkkObjectRent",
                                                          [&](IdmJkkObjectRent *dm) { dm->OpenByName(Name); });
}
