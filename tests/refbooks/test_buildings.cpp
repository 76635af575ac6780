// Buildings on a real database.
#include "books_fixture.h"
#include "sprstd_pd_building.h"

namespace {

// Saves buildings and reads them back, first field by field after a login as another user, then as
// the list that belongs to an organisation's contract. The contract_doc table is made by hand,
// beside those made from the listed classes, and its rows are inserted with plain SQL. The tables
// that the tests count on being empty are wiped before each of them.
class Buildings : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdBuilding::staticMetaObject});
        std::unique_ptr<TSDSession> s(open());
        // The columns must keep this order: the inserts below give their values by position.
        s->ExecDDL(QStringLiteral("create table contract_doc (contract_doc_id numeric(18,0) not null primary key,"
                                  " org_id numeric(18,0), contract_id numeric(18,0), building_id numeric(18,0))"));
        s->Commit();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // Buildings are named before base_nsi because they refer to its rows through the hotel
        // type.
        wipe({"contract_doc", "building", "base_nsi"});
    }
};

TEST_F(Buildings, BuildingRoundTripsWithoutItsCountry)
{
    TpdFormBaseNsi hotel(session);
    hotel.SetTableName(QStringLiteral("SPRSTD_HOTEL_TYPE"));
    hotel.SetName(QStringLiteral("Бизнес-центр"));
    hotel.Save();
    TpdCountry country(session);
    country.SetKod(QStringLiteral("BY"));
    country.SetName(QStringLiteral("Беларусь"));
    country.Save();
    TpdCity city(session);
    city.SetName(QStringLiteral("Гродно"));
    city.SetCountryID(country.GetID());
    city.Save();
    TpdBuilding b(session);
    b.SetName(QStringLiteral("Корпус 1"));
    b.SetAdress(QStringLiteral("ул. Мира, 1"));
    b.SetFloor(QStringLiteral("3"));
    // Long enough to show that a big text is not cut on the way; the check compares its length.
    b.SetInfo(QString(3000, QLatin1Char('x')));
    b.SetInfo5(QStringLiteral("пятое"));
    b.SetCityID(city.GetID());
    // Set to the country of the city, yet 0 after loading: it is neither stored nor worked out
    // from the city.
    b.SetCountryID(country.GetID());
    b.SetBaseNsiHotelTypeID(hotel.GetID());
    b.Save();
    session->Commit();

    login(QStringLiteral("Bob"));
    std::unique_ptr<TpdBuilding> again(TPDObject::CreateById<TpdBuilding>(session, b.GetID()));
    EXPECT_EQ(again->Name(), QStringLiteral("Корпус 1"));
    EXPECT_EQ(again->Adress(), QStringLiteral("ул. Мира, 1"));
    EXPECT_EQ(again->Floor(), QStringLiteral("3"));
    EXPECT_EQ(again->Info().size(), 3000);
    EXPECT_EQ(again->Info5(), QStringLiteral("пятое"));
    EXPECT_EQ(again->City()->Name(), QStringLiteral("Гродно"));
    EXPECT_EQ(again->CountryID(), 0) << "only the city is stored";
    EXPECT_EQ(again->BaseNsiHotelType()->Name(), QStringLiteral("Бизнес-центр"));
}

TEST_F(Buildings, BuildingsOfAContract)
{
    QList<TObjectID> ids;
    for (const char *name : {"A", "B", "C"}) {
        TpdBuilding b(session);
        b.SetName(QString::fromLatin1(name));
        b.Save();
        ids << b.GetID();
    }
    // A and C go to organisation 5, B to organisation 6, and the contract number is 50 in each
    // row. A list that looked at the contract alone would return three buildings instead of two.
    exec(QStringLiteral("insert into contract_doc values (1, 5, 50, %1)").arg(ids[0]));
    exec(QStringLiteral("insert into contract_doc values (2, 5, 50, %1)").arg(ids[2]));
    exec(QStringLiteral("insert into contract_doc values (3, 6, 50, %1)").arg(ids[1]));
    std::unique_ptr<TpdBuildingList> l(TpdBuildingList::CreateByContract(session, 5, 50));
    // Sorted by name so that the checks by index do not rest on the order of the query.
    l->Sort(QStringLiteral("Name"));
    ASSERT_EQ(l->Count(), 2);
    EXPECT_EQ(l->Items(0)->Name(), QStringLiteral("A"));
    EXPECT_EQ(l->Items(1)->Name(), QStringLiteral("C"));
    // A contract without rows gives an empty list, not null.
    std::unique_ptr<TpdBuildingList> none(TpdBuildingList::CreateByContract(session, 5, 51));
    EXPECT_EQ(none->Count(), 0);
}

} // namespace
