// Countries and cities on a real database: the round trip, a country found by
// either code, the currency by letter code, and the code a city derives.
#include "refbooks_fixture.h"
#include "sprstd_dm_sql_country.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fixture over one database file shared by the tests of this class. A test starts with emptied
// tables, a session of its own and the saved currency BYN. Tests that check stored values commit
// through that session and read through a second one, so what they compare comes from the tables
// and not from objects in memory.
class Countries : public ::testing::Test
{
protected:
    // Built on the first call and kept until the program ends. Rows therefore outlive a test,
    // which is why SetUp deletes them.
    static const rbfx::BookDatabase &db()
    {
        static const rbfx::BookDatabase d = [] {
            rbfx::BookDatabase b(QStringLiteral("country.fdb"),
                                 {&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject,
                                  &TpdCountry::staticMetaObject, &TpdCity::staticMetaObject});
            // The calculation documents' table belongs to another module.
            std::unique_ptr<TSDSession> s(b.open());
            // Runs inside the one-time initializer: the table has to exist before the first SetUp
            // deletes from it, and creating it twice would fail.
            s->ExecDDL(QStringLiteral("create table tae_calc_ano (id numeric(18,0), tae_calc_doc_id numeric(18,0), "
                                      "country_id numeric(18,0))"));
            return b;
        }();
        return d;
    }
    void SetUp() override
    {
        session.reset(db().open());
        // Referring rows go first: a city names a country, and a country names a currency and a
        // part of the world. In this order foreign keys could not block the deletes.
        for (const char *t : {"tae_calc_ano", "city", "country", "base_nsi", "currency"})
            rbfx::exec(session.get(), QStringLiteral("delete from ") + QLatin1String(t));
        session->Commit();
        byn = new TpdCurrency(session.get());
        byn->SetKod(QStringLiteral("BYN"));
        byn->SetName(QStringLiteral("Белорусский рубль"));
        byn->Save();
    }

    // Saves at once so that the ID can be used as a reference, but does not commit; a test that
    // reads through another session has to commit first. The returned object may be changed and
    // saved again.
    TpdCountry *country(const QString &kod, const QString &digital, const QString &name)
    {
        auto *c = new TpdCountry(session.get());
        c->SetKod(kod);
        c->SetKodDigital(digital);
        c->SetName(name);
        c->Save();
        return c;
    }

    std::unique_ptr<TSDSession> session;
    // Set anew by SetUp. Its ID is what the letter code BYN has to resolve to.
    TpdCurrency *byn = nullptr;
};

TEST_F(Countries, RoundTripAndLookupByEitherCode)
{
    auto *world = new TpdFormBaseNsi(session.get());
    // The base_nsi table holds several books, told apart by this name. It is the same name that
    // BaseNsiName gives for BaseNsiPartOfWorld below.
    world->SetTableName(QStringLiteral("SPRSTD_PART_OF_WORLD"));
    world->SetKod(QStringLiteral("EU"));
    world->SetName(QStringLiteral("Европа"));
    world->Save();
    TpdCountry *by = country(QStringLiteral("BY"), QStringLiteral("112"), QStringLiteral("Беларусь"));
    by->SetKodAlpha3(QStringLiteral("BLR"));
    by->SetNameFull(QStringLiteral("Республика Беларусь"));
    by->SetNameLat(QStringLiteral("Belarus"));
    by->SetCurrencyFullName(QStringLiteral("byn"));
    by->SetBaseNsiPartOfWorldID(world->GetID());
    by->SetKM(12.5);
    by->Save();
    // A second row, so that a lookup which ignored its argument could not pass by finding the only
    // country.
    country(QStringLiteral("PL"), QStringLiteral("616"), QStringLiteral("Польша"));
    session->Commit();

    std::unique_ptr<TSDSession> other(db().open());
    // The stored code is BY, so the first pass also checks letter case. Each pass loads a new
    // object, and nothing is carried over from the first lookup.
    for (const QString &code : {QStringLiteral("by"), QStringLiteral("112")}) {
        std::unique_ptr<TpdCountry> c(new TpdCountry(other.get()));
        ASSERT_TRUE(c->LoadByKodValue(code)) << code.toStdString();
        EXPECT_EQ(c->GetID(), by->GetID());
        EXPECT_EQ(c->KodAlpha3(), QStringLiteral("BLR"));
        EXPECT_EQ(c->NameFull(), QStringLiteral("Республика Беларусь"));
        EXPECT_EQ(c->NameLat(), QStringLiteral("Belarus"));
        // The country was given only the text "byn". The ID, the name and the "code - name" text
        // come from the currency found by it.
        EXPECT_EQ(c->CurrencyID(), byn->GetID());
        EXPECT_EQ(c->CurrencyName(), QStringLiteral("Белорусский рубль"));
        EXPECT_EQ(c->CurrencyFullName(), QStringLiteral("BYN - Белорусский рубль"));
        EXPECT_EQ(c->BaseNsiPartOfWorld()->Name(), QStringLiteral("Европа"));
        EXPECT_EQ(c->KM(), 0.0); // not stored
    }
    std::unique_ptr<TpdCountry> byName(new TpdCountry(other.get()));
    // Cyrillic names match whatever their letter case, and a name that no row has gives false.
    EXPECT_TRUE(byName->LoadByName(QStringLiteral("польша")));
    EXPECT_FALSE(byName->LoadByName(QStringLiteral("Литва")));
    // Turns the name of a reference into the book it points to; a reference that is not to
    // base_nsi, such as Currency, gives an empty text.
    EXPECT_EQ(by->BaseNsiName(QStringLiteral("BaseNsiPartOfWorld")), QStringLiteral("SPRSTD_PART_OF_WORLD"));
    EXPECT_EQ(by->BaseNsiName(QStringLiteral("BaseNsiLocation")), QStringLiteral("SPRSTD_LOCATION"));
    EXPECT_TRUE(by->BaseNsiName(QStringLiteral("Currency")).isEmpty());

    // The copy takes the distance, which no column keeps.
    std::unique_ptr<TpdCountry> copy(new TpdCountry(other.get()));
    copy->CopyFrom(by, false, true);
    EXPECT_EQ(copy->KM(), 12.5);
    EXPECT_EQ(copy->Name(), QStringLiteral("Беларусь"));
}

TEST_F(Countries, CurrencyByLetterCode)
{
    TpdCountry *by = country(QStringLiteral("BY"), QStringLiteral("112"), QStringLiteral("Беларусь"));
    by->SetCurrencyFullName(QStringLiteral("BYN"));
    by->Save();
    // The currency's own code changes nothing.
    by->SetModified(false);
    by->SetCurrencyFullName(QStringLiteral("BYN"));
    // The flag was cleared just before, so only the repeated code could have set it.
    EXPECT_FALSE(by->Modified());
    EXPECT_EQ(by->CurrencyID(), byn->GetID());
    // An unknown code leaves no currency; an empty text clears it.
    by->SetCurrencyFullName(QStringLiteral("XXX"));
    EXPECT_TRUE(by->Modified());
    EXPECT_EQ(by->CurrencyID(), 0);
    by->SetCurrencyFullName(QStringLiteral("BYN"));
    // The currency is put back first, so that the zero below comes from the empty text and not
    // from XXX.
    EXPECT_EQ(by->CurrencyID(), byn->GetID());
    by->SetCurrencyFullName(QString());
    EXPECT_EQ(by->CurrencyID(), 0);
    // Not while the country is being loaded.
    {
        TPDLoadingGuard loading(by);
        by->SetCurrencyFullName(QStringLiteral("BYN"));
    }
    // The currency was already 0 before the guard, and the setter called under it left it so.
    EXPECT_EQ(by->CurrencyID(), 0);
}

TEST_F(Countries, CountriesOfACalculationDocument)
{
    TpdCountry *by = country(QStringLiteral("BY"), QStringLiteral("112"), QStringLiteral("Беларусь"));
    country(QStringLiteral("PL"), QStringLiteral("616"), QStringLiteral("Польша"));
    // Values follow the column order of the table made in db(): row 1, document 500, this country.
    rbfx::exec(session.get(), QStringLiteral("insert into tae_calc_ano values (1, 500, %1)").arg(by->GetID()));
    std::unique_ptr<TpdCountryList> named(TpdCountryList::CreateByTaeCalcDoc(session.get(), 500));
    ASSERT_EQ(named->Count(), 1);
    EXPECT_EQ(named->Items(0)->GetID(), by->GetID());
    std::unique_ptr<TpdCountryList> all(TpdCountryList::CreateByTaeCalcDoc(session.get(), 501));
    // No row names document 501, and the list then holds all countries instead of none.
    EXPECT_EQ(all->Count(), 2);
}

TEST_F(Countries, CityCodeFollowsShortCodeNameAndCountry)
{
    TpdCountry *by = country(QStringLiteral("BY"), QStringLiteral("112"), QStringLiteral("Беларусь"));
    TpdCountry *pl = country(QStringLiteral("PL"), QStringLiteral("616"), QStringLiteral("Польша"));
    auto *city = new TpdCity(session.get());
    city->SetCountryID(by->GetID());
    city->SetCodeSim(QStringLiteral("msq"));
    EXPECT_EQ(city->CodeSim(), QStringLiteral("MSQ"));
    // Without a name the code is the short code in upper case, even though the country is already
    // set.
    EXPECT_EQ(city->Kod(), QStringLiteral("MSQ"));
    EXPECT_EQ(city->KodValue().toString(), QStringLiteral("MSQ"));
    city->SetName(QStringLiteral("Минск"));
    // Once there is a name, it replaces the short code: name and country name are joined with no
    // separator.
    EXPECT_EQ(city->Kod(), QStringLiteral("МинскБеларусь"));
    city->SetNameLat(QStringLiteral("Minsk"));
    city->Save();
    city->SetCountryID(pl->GetID());
    // The code is derived again when the country changes, also after a save, so the next Save
    // stores the new one.
    EXPECT_EQ(city->Kod(), QStringLiteral("МинскПольша"));
    EXPECT_EQ(city->CountryName(), QStringLiteral("Польша"));
    city->Save();
    auto *noCode = new TpdCity(session.get());
    noCode->SetName(QStringLiteral("Брест"));
    noCode->Save();
    // With neither country nor short code the name alone is the code.
    EXPECT_EQ(noCode->KodValue().toString(), QStringLiteral("Брест"));
    session->Commit();

    std::unique_ptr<TSDSession> other(db().open());
    std::unique_ptr<TpdCity> read(TPDObject::CreateById<TpdCity>(other.get(), city->GetID()));
    // Loading keeps the stored code.
    EXPECT_EQ(read->Kod(), QStringLiteral("МинскПольша"));
    EXPECT_EQ(read->CodeSim(), QStringLiteral("MSQ"));
    EXPECT_EQ(read->NameLat(), QStringLiteral("Minsk"));
    EXPECT_EQ(read->CountryID(), pl->GetID());
    std::unique_ptr<TpdCityList> one(TpdCityList::CreateByValue(other.get(), city->GetID()));
    ASSERT_EQ(one->Count(), 1);
    EXPECT_EQ(one->Items(0)->Name(), QStringLiteral("Минск"));
    // An ID of 0 means no restriction, so both cities come back.
    std::unique_ptr<TpdCityList> all(TpdCityList::CreateByValue(other.get(), 0));
    EXPECT_EQ(all->Count(), 2);
}

} // namespace
