// References between the books: a record stores the identifier of another
// book's record and reads that record on first use, in another session too.
#include "books_fixture.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_building.h"
#include "sprstd_pd_pdr.h"
#include "sprstd_pd_people.h"
#include "sprstd_pd_small_books.h"

namespace {

// Saves records that hold the identifier of a record in another book and checks what the reference
// gives back. Tables are made once for the suite; the referring ones are emptied before and after
// each test. Two tests commit, log in as Bob and load the records again, so the answers come from
// the database and not from the objects that were saved. The other one expects the database to
// refuse an identifier that has no record, with one exception.
class BookReferences : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject, &TpdKursType::staticMetaObject,
                      &TpdBanks::staticMetaObject, &TpdOrgBankAcc::staticMetaObject,
                      &TpdBankAccCorr::staticMetaObject, &TpdPdr::staticMetaObject,
                      &TpdPeople::staticMetaObject, &TpdBuilding::staticMetaObject, &TpdCurrier::staticMetaObject,
                      &TpdObjectPriobretenia::staticMetaObject, &TpdOwnerAuto::staticMetaObject,
                      &TpdCourseTypeTask::staticMetaObject});
    }
    // The records that refer go; the referred ones are made anew by each test.
    void wipeReferring()
    {
        wipe({"bank_acc_corr", "org_bank_acc", "bank", "pdr", "people", "building", "currier", "object_priobretenia", "owner_auto",
              "course_type_task"});
    }
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so both wipes run inside what the base
        // has set up.
        BooksTest::SetUp();
        wipeReferring();
    }
    void TearDown() override
    {
        wipeReferring();
        BooksTest::TearDown();
    }

    template <class T> T *saved(T *Obj)
    {
        Obj->Save();
        return Obj;
    }
    TpdCountry *country(const QString &Kod)
    {
        auto *c = new TpdCountry(session);
        c->SetKod(Kod);
        c->SetName(QStringLiteral("Страна ") + Kod);
        return saved(c);
    }
    // Stores just the identifier of Country, which country() returns already saved.
    TpdCity *city(const QString &Name, TpdCountry *Country)
    {
        auto *c = new TpdCity(session);
        c->SetName(Name);
        c->SetCountryID(Country->GetID());
        return saved(c);
    }
};

TEST_F(BookReferences, StoredIdentifiersReadTheirRecords)
{
    auto *org = new TpdOrg(session);
    org->SetName(QStringLiteral("Ромашка"));
    saved(org);
    auto *currency = new TpdCurrency(session);
    currency->SetKod(QStringLiteral("EUR"));
    saved(currency);
    auto *kursType = new TpdKursType(session);
    kursType->SetName(QStringLiteral("Биржевой"));
    saved(kursType);
    TpdCity *minsk = city(QStringLiteral("Минск"), country(QStringLiteral("BY")));

    // IdProp names the property that holds the identifier and ObjProp the one that gives the
    // record itself. Both are reached by name, so one loop serves unrelated classes.
    struct Ref
    {
        const QMetaObject *Class;
        const char *IdProp, *ObjProp;
        TPDObject *Target;
    };
    // The position matters: ids[i] belongs to refs[i], and the end of the test takes ids[1] as the
    // organisation's account and ids[4] as its person. A row put in before them changes these
    // numbers.
    const Ref refs[] = {
        {&TpdBanks::staticMetaObject, "CityId", "City", minsk},
        {&TpdOrgBankAcc::staticMetaObject, "OrgId", "Org", org},
        {&TpdOrgBankAcc::staticMetaObject, "CurrencyId", "Currency", currency},
        {&TpdPdr::staticMetaObject, "OrgId", "Org", org},
        {&TpdPeople::staticMetaObject, "OrgID", "Org", org},
        {&TpdBuilding::staticMetaObject, "CityID", "City", minsk},
        {&TpdCurrier::staticMetaObject, "OrgId", "Org", org},
        {&TpdObjectPriobretenia::staticMetaObject, "OrgId", "Org", org},
        {&TpdOwnerAuto::staticMetaObject, "OrgPoluhId", "OrgPoluh", org},
        {&TpdCourseTypeTask::staticMetaObject, "KursTypeId", "KursType", kursType},
    };
    QList<TObjectID> ids;
    for (const Ref &r : refs) {
        std::unique_ptr<TPDObject> o(TPDObject::Create(r.Class, session));
        // setProperty returns false for a name that the class does not declare, so a mistyped
        // property stops here and not later as a missing reference.
        ASSERT_TRUE(o->setProperty(r.IdProp, r.Target->GetID())) << r.Class->className() << "." << r.IdProp;
        o->Save();
        ids << o->GetID();
    }
    // Without the commit the session opened for Bob would not see the records.
    session->Commit();

    login(QStringLiteral("Bob"));
    for (int i = 0; i < ids.size(); ++i) {
        const Ref &r = refs[i];
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(QLatin1String(r.Class->className()), QLatin1String(r.ObjProp)).toStdString());
        std::unique_ptr<TPDObject> o(TPDObject::CreateById(r.Class, session, ids[i]));
        EXPECT_EQ(o->property(r.IdProp).toLongLong(), r.Target->GetID());
        // The property is taken as a QObject pointer and cast; an empty one gives null, and the
        // assertion ends the test before the pointer is used.
        auto *target = qobject_cast<TPDObject *>(o->property(r.ObjProp).value<QObject *>());
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->GetID(), r.Target->GetID());
        EXPECT_EQ(target->metaObject(), r.Target->metaObject());
        EXPECT_EQ(target->DisplayName(), r.Target->DisplayName());
    }

    // The organisation's own lists: its account and its person.
    std::unique_ptr<TpdOrg> again(TPDObject::CreateById<TpdOrg>(session, org->GetID()));
    // Two accounts were saved, yet the one from refs[2] was given a currency and no organisation,
    // so just ids[1] may be listed here.
    ASSERT_EQ(again->BankAccs()->Count(), 1);
    EXPECT_EQ(again->BankAccs()->Items(0)->GetID(), ids[1]);
    ASSERT_EQ(again->PeopleList()->Count(), 1);
    EXPECT_EQ(again->PeopleList()->Items(0)->GetID(), ids[4]);
}

TEST_F(BookReferences, ARecordCannotNameAMissingOne)
{
    struct Ref
    {
        const QMetaObject *Class;
        const char *IdProp;
        bool Checked;
    };
    const Ref refs[] = {
        {&TpdBanks::staticMetaObject, "CountryId", true},
        {&TpdOrgBankAcc::staticMetaObject, "CurrencyId", true},
        // An account in the deleted state outlives its organisation.
        {&TpdOrgBankAcc::staticMetaObject, "OrgId", false},
        {&TpdPdr::staticMetaObject, "OrgId", true},
        {&TpdPeople::staticMetaObject, "OrgID", true},
        {&TpdBuilding::staticMetaObject, "CityID", true},
        {&TpdCurrier::staticMetaObject, "OrgId", true},
        {&TpdObjectPriobretenia::staticMetaObject, "OrgId", true},
        {&TpdOwnerAuto::staticMetaObject, "OrgPoluhId", true},
        {&TpdCourseTypeTask::staticMetaObject, "KursTypeId", true},
    };
    for (const Ref &r : refs) {
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(QLatin1String(r.Class->className()), QLatin1String(r.IdProp)).toStdString());
        std::unique_ptr<TPDObject> o(TPDObject::Create(r.Class, session));
        ASSERT_TRUE(o->setProperty(r.IdProp, qint64(987654321)));
        // The text is compared with Checked in both directions: a checked row must mention FOREIGN
        // KEY, the unchecked one must not.
        const QString error = errorOf([&] { o->Save(); });
        EXPECT_EQ(error.contains(QLatin1String("FOREIGN KEY")), r.Checked) << error.toStdString();
        // Drops the failed save, and also the account whose missing organisation was accepted,
        // before the next row starts.
        session->Rollback();
    }
}

TEST_F(BookReferences, BankTakesTheCountryOfItsCityUnlessStoredOtherwise)
{
    TpdCountry *by = country(QStringLiteral("BY")), *pl = country(QStringLiteral("PL"));
    TpdCity *minsk = city(QStringLiteral("Минск"), by), *warsaw = city(QStringLiteral("Варшава"), pl);
    std::unique_ptr<TpdBanks> bank(new TpdBanks(session));
    bank->SetKod(QStringLiteral("B1"));
    bank->SetCityId(minsk->GetID());
    // No country was set: it came with the city, and it follows when the city changes, from BY to
    // PL.
    EXPECT_EQ(bank->CountryId(), by->GetID());
    bank->SetCityId(warsaw->GetID());
    EXPECT_EQ(bank->Country()->Kod(), QStringLiteral("PL"));
    // The stored country is read after the city and prevails.
    bank->SetCountryId(by->GetID());
    // The row now holds a city in PL and the country BY, a pair that cannot come from the city
    // alone, so the reload shows which of the two wins.
    bank->Save();
    session->Commit();

    login(QStringLiteral("Bob"));
    std::unique_ptr<TpdBanks> loaded(TPDObject::CreateById<TpdBanks>(session, bank->GetID()));
    EXPECT_EQ(loaded->CityId(), warsaw->GetID());
    EXPECT_EQ(loaded->CountryId(), by->GetID());
    // Filling in the city and the country while loading must not mark the record as changed.
    EXPECT_FALSE(loaded->Modified());
}

} // namespace
