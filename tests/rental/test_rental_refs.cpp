// The rental reference books on Firebird: a room's let area follows its
// measured area and coefficients while it is edited and never when it is
// read; prices round to their currency; rooms are found by number whatever
// the letter case.
#include "jkk_pd_building.h"
#include "rental_fixture.h"

namespace {

using rentfx::RentalTest;

// Covers buildings, rooms and rent purposes by saving rows, clearing the cache and loading them
// again. Two rules are checked with exact figures: a room's let area is recomputed when an input
// is set but not on a read, and amounts are rounded to hundredths. The lookups by number, name,
// building and tenant are tested against rows that must be found beside rows that must not.
class RentalRefs : public RentalTest
{
};

TEST_F(RentalRefs, ABuildingGivesItsCoefficientAndAReadKeepsTheStoredArea)
{
    const TObjectID b = building(QStringLiteral("ул. Садовая, 1"), 1.15);
    const TObjectID r = room(b, QStringLiteral("101"), 10);
    session->Commit();
    {
        TpdJkkRoom stored(session);
        stored.Load(r);
        EXPECT_DOUBLE_EQ(stored.DopKoef(), 1.15);
        // The room took 1.15 from its building when it was made: 10 × 1.15 = 11.5.
        EXPECT_DOUBLE_EQ(stored.RentSpace(), 11.5);
    }
    // Changed by SQL behind the room's back. A read that recomputed would give 10 × 2 = 20 instead
    // of the stored 11.5.
    exec(QStringLiteral("update jkk_building set koef_building = 2"));
    session->ClearCache();
    TpdJkkRoom again(session);
    again.Load(r);
    EXPECT_DOUBLE_EQ(again.DopKoef(), 1.15) << "reading a room recomputes nothing";
    EXPECT_DOUBLE_EQ(again.RentSpace(), 11.5);
    EXPECT_FALSE(again.GetModified());

    // A hand-typed area stays until one of its inputs changes.
    again.SetRentSpace(12.345);
    EXPECT_DOUBLE_EQ(again.RentSpace(), 12.34) << "a half goes to the even hundredth";
    // The info text is no input of the area, so setting it must leave the typed 12.34 alone.
    again.SetInfo(QStringLiteral("угловое"));
    EXPECT_DOUBLE_EQ(again.RentSpace(), 12.34);
    again.SetNormSpace(10.125);
    EXPECT_DOUBLE_EQ(again.RentSpace(), 11.64) << "10.125 × 1.15 = 11.64375";
    again.SetDopKoef(1);
    EXPECT_DOUBLE_EQ(again.RentSpace(), 10.12) << "10.125: the half goes to the even 10.12";
}

TEST_F(RentalRefs, PriceRoundsToItsCurrencyOnlyWhenThereIsOne)
{
    // A purpose that was never loaded has no price and no currency, and must answer 0 without
    // failing.
    EXPECT_DOUBLE_EQ(TpdJkkObjectRent(session).Cost1m2(), 0);
    const TObjectID withCurrency = purpose(QStringLiteral("Офис"), 10.126, rub);
    // The same price without a currency keeps its third decimal, 10.126, where the one in roubles
    // becomes 10.13.
    const TObjectID without = purpose(QStringLiteral("Склад"), 10.126);
    session->Commit();
    session->ClearCache();
    std::unique_ptr<TpdJkkObjectRent> a(TPDObject::CreateById<TpdJkkObjectRent>(session, withCurrency));
    std::unique_ptr<TpdJkkObjectRent> b(TPDObject::CreateById<TpdJkkObjectRent>(session, without));
    EXPECT_DOUBLE_EQ(a->Cost1m2(), 10.13);
    EXPECT_DOUBLE_EQ(b->Cost1m2(), 10.126);
    // The letter case is turned round in Cyrillic, so the search has to fold more than Latin
    // letters.
    std::unique_ptr<TpdJkkObjectRentList> byName(TpdJkkObjectRentList::CreateByName(session, QStringLiteral("оФИС")));
    ASSERT_EQ(byName->Count(), 1);
    EXPECT_EQ(byName->Items(0)->GetID(), withCurrency);
}

TEST_F(RentalRefs, RoomsByNumberBuildingAndTenant)
{
    const TObjectID b1 = building(QStringLiteral("ул. Садовая, 1")), b2 = building(QStringLiteral("пр. Мира, 7"));
    const TObjectID r12a = room(b1, QStringLiteral("12a"), 20);
    // A second room in the same building: the search by number must pass it over, while the list
    // by building must count it.
    room(b1, QStringLiteral("13"), 20);
    const TObjectID other = room(b2, QStringLiteral("1"), 30);
    const TObjectID office = purpose(QStringLiteral("Офис"), 10, rub);
    TpdJkkContractDoc *c = rentContract(buyer, b2, date(1, 3), date(31, 12), {{other, office}});
    session->Commit();

    std::unique_ptr<TpdJkkRoomList> byNum(TpdJkkRoomList::CreateByNum(session, QStringLiteral("12A")));
    ASSERT_EQ(byNum->Count(), 1);
    EXPECT_EQ(byNum->Items(0)->GetID(), r12a);
    // Pasted into the statement, this text would close the quote and match every room; as a bound
    // value it is just a number that no room has.
    std::unique_ptr<TpdJkkRoomList> quoted(TpdJkkRoomList::CreateByNum(session, QStringLiteral("12a' or '1'='1")));
    EXPECT_EQ(quoted->Count(), 0) << "the text is bound, never part of the statement";
    TpdJkkRoom lookup(session);
    EXPECT_TRUE(lookup.LoadByKodValue(QStringLiteral("12A")));
    EXPECT_EQ(lookup.GetID(), r12a);

    std::unique_ptr<TpdJkkRoomList> inB1(TpdJkkRoomList::CreateByBuilding(session, b1));
    EXPECT_EQ(inB1->Count(), 2);
    std::unique_ptr<TpdJkkRoomList> rented(
        TpdJkkRoomList::CreateByOrgContractBuilding(session, buyer, c->ContractId(), b2));
    ASSERT_EQ(rented->Count(), 1);
    EXPECT_EQ(rented->Items(0)->GetID(), other);
    std::unique_ptr<TpdJkkBuildingList> buildings(
        TpdJkkBuildingList::CreateByOrgContract(session, buyer, c->ContractId()));
    ASSERT_EQ(buildings->Count(), 1);
    EXPECT_EQ(buildings->Items(0)->GetID(), b2);
}

} // namespace
