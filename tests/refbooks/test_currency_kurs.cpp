// Rates and rate types on a real database: the database function GetCourse
// (and its Oracle text), the rate-type lookup with its fallback, the rates in
// force on a date with their unsaved rows, and the rate queries.
#include "error_of.h"
#include "fw_schema_objects.h"
#include "fw_structure_updates.h"
#include "refbooks_fixture.h"
#include "shipped_store.h"
#include "sprstd_dm_sql_currency.h"
#include "sprstd_dm_sql_currency_kurs.h"
#include "sql_recording_driver.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// A date in 2024, in March unless a month is given. The 29th of February exists in that year.
// Dates count in days, so adding 0.5 means noon.
TDateTime day(int d, int m = 3) { return dt::encodeDate(2024, m, d); }

// Fixture for rates. The database, with its tables and the GetCourse function, is made once, and
// the SQL scripts are loaded once for the suite. Each test then gets empty tables and two saved
// currencies, USD and EUR, that are not yet committed.
class Rates : public ::testing::Test
{
protected:
    static const rbfx::BookDatabase &db()
    {
        static const rbfx::BookDatabase d = [] {
            // Must come before CreateSchemaObjects, which reads the function's text from this
            // folder.
            SetSchemaFolder(QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema"));
            rbfx::BookDatabase b(QStringLiteral("rates.fdb"),
                                 {&TpdCurrency::staticMetaObject, &TpdKursType::staticMetaObject,
                                  &TpdCurrencyKurs::staticMetaObject, &TpdCurrencyKursMonth::staticMetaObject});
            // The procedure from its file, as the first start makes it.
            std::unique_ptr<TSDSession> s(b.open());
            CreateSchemaObjects(s.get());
            return b;
        }();
        return d;
    }
    static void SetUpTestSuite()
    {
        // Cleared first, so the store holds just the shipped scripts whatever an earlier suite
        // left in it.
        VeltraStore().Clear();
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
    }
    void SetUp() override
    {
        session.reset(db().open());
        // Rates and rate types refer to currencies, so the currency table is emptied last.
        for (const char *t : {"currency_kurs_month", "currency_kurs", "kurs_types", "currency"})
            rbfx::exec(session.get(), QStringLiteral("delete from ") + QLatin1String(t));
        session->Commit();
        usd = currency("USD");
        eur = currency("EUR");
    }

    TpdCurrency *currency(const char *kod)
    {
        auto *c = new TpdCurrency(session.get());
        c->SetKod(QString::fromLatin1(kod));
        c->Save();
        return c;
    }
    // A null currency is stored as 0 and makes a type that serves any currency.
    TpdKursType *type(const QString &name, TpdCurrency *cur, int kod)
    {
        auto *t = new TpdKursType(session.get());
        t->SetName(name);
        t->SetCurrencyID(cur ? cur->GetID() : 0);
        t->SetKod(kod);
        t->Save();
        return t;
    }
    // Written as loaded rows are: no rate-type lookup.
    TpdCurrencyKurs *rate(TpdCurrency *cur, TDateTime dat, double kurs, int koef, int typeKod = 1,
                          TObjectID typeID = 0, double kursBase = 0)
    {
        auto *r = new TpdCurrencyKurs(session.get());
        {
            // The guard covers only the setters that could start a lookup and replace the given
            // type ID. It ends with the block, so the later values are set in the normal way.
            TPDLoadingGuard loading(r);
            r->SetCurrencyID(cur->GetID());
            r->SetKursTypeKod(typeKod);
            r->SetKursTypeID(typeID);
        }
        r->SetDat(dat);
        r->SetKurs(kurs);
        r->SetKoef(koef);
        r->SetKursBase(kursBase);
        // Set by hand, so that Save does not depend on which setters marked the object as changed.
        r->SetModified(true);
        r->Save();
        return r;
    }

    std::unique_ptr<TSDSession> session;
    TpdCurrency *usd = nullptr, *eur = nullptr;
};

// GetCourse takes the latest day with a rate that is not after the asked date, and divides the
// rate by its unit count.
TEST_F(Rates, GetCourseOnFirebird)
{
    rate(usd, day(1), 250, 100);            // 2.5 a unit
    rate(usd, day(5), 3.2, 1, 2);           // the 5th: two rate types, the lowest code wins
    rate(usd, day(5), 3.1, 1, 1);
    rate(usd, day(5) + 0.5, 3.3, 1, 3);     // later that day, a third type
    rate(eur, day(3), 4, 0);                // no unit count: the rate itself
    session->Commit();

    struct Case
    {
        TpdCurrency *cur;
        TDateTime dat;
        double course;
    };
    // Before the first rate the result is 0, and a gap such as the 4th uses the rate of the 1st,
    // 250 / 100 = 2.5. On the 31st the answer is still 3.1: the row of noon on the 5th is later,
    // but within a day the type code decides, not the time.
    const Case cases[] = {
        {usd, day(29, 2), 0}, {usd, day(1), 2.5}, {usd, day(4), 2.5}, {usd, day(5), 3.1},
        {usd, day(31), 3.1},  {eur, day(3), 4},   {eur, day(2), 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.cur->GetCourse(0, c.dat), c.course) << c.cur->Kod().toStdString() << " " << c.dat;
    EXPECT_DOUBLE_EQ(eur->CrossCourse(usd, 0, day(4)), 4 / 2.5);
    // Neither currency has a rate on that date, and the result is 0 rather than a failed division.
    EXPECT_DOUBLE_EQ(eur->CrossCourse(usd, 0, day(29, 2)), 0);
}

// Checks the Oracle texts without a server: a recording driver keeps each statement and returns a
// prepared answer.
TEST(RatesTexts, GetCourseCallsAndOracleFunction)
{
    rbfx::registerModules();
    SetSchemaFolder(QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema"));
    auto log = std::make_shared<testfx::RecordingLog>();
    std::unique_ptr<TSDSession> ora(static_cast<TSDSession *>(TSDOraObjectFactory::Instance()->CreateSession()));
    ora->Params = {QStringLiteral("USER NAME=u"), QStringLiteral("PASSWORD=p"), QStringLiteral("REMOTE DATABASE=db")};
    // The driver has to be in place before Connect. The lambda holds its own share of the log, so
    // the log lives as long as the session may need it.
    ora->UseDriver([log] { return new testfx::RecordingDriver(log); });
    ora->Connect();
    auto *m = static_cast<TSQLpdCurrency *>(ora->GetDMObject(&TpdCurrency::staticMetaObject));
    // The arguments change places: the method takes the date first, the database function the
    // currency ID. The date is written as day, month, year.
    EXPECT_EQ(m->GetCourseSQL(day(5), 17), QStringLiteral(" select GetCourse (17,'05.03.2024') from dual"));

    // The function is created when the catalogue does not know it.
    log->statements.clear();
    // Whatever is asked, the answer is one row with a count of 0. The function therefore looks
    // absent and is created, and the tables of the other objects look absent too.
    log->answer = [](const QString &) {
        return QPair<QStringList, QList<QVariantList>>{{QStringLiteral("COUNT")}, {{0}}};
    };
    EXPECT_EQ(CreateSchemaObjects(ora.get()), QStringList{QStringLiteral("GETCOURSE")});
    // The objects of other tables (the indexes of the org table first, then
    // those the other modules register) wait for their tables: asked for,
    // not made.
    ASSERT_GE(log->statements.size(), 4);
    // From the third statement on there are only questions about tables, which shows that nothing
    // else was created.
    for (int i = 2; i < log->statements.size(); ++i)
        EXPECT_EQ(log->statements.at(i).sql, QStringLiteral("select count(*) from user_tables where table_name = :name"));
    for (int i : {2, 3})
        EXPECT_EQ(log->statements.at(i).binds.value(QStringLiteral(":name")).toString(), QStringLiteral("ORG"));
    EXPECT_EQ(log->statements.at(0).sql, QStringLiteral("select count(*) from user_objects where object_name = :name"));
    EXPECT_EQ(log->statements.at(0).binds.value(QStringLiteral(":name")).toString(), QStringLiteral("GETCOURSE"));
    const QString function = log->statements.at(1).sql;
    EXPECT_TRUE(function.startsWith(QLatin1String("CREATE OR REPLACE FUNCTION GETCOURSE (P_CURRENCY_ID IN NUMBER, "
                                                  "P_DAT IN DATE) RETURN NUMBER")))
        << function.toStdString();
    EXPECT_TRUE(function.contains(QLatin1String("FROM CURRENCY_KURS K")));
    // The body is PL/SQL, where the semicolon after END is part of the text and must not be
    // trimmed.
    EXPECT_TRUE(function.endsWith(QLatin1String("END;")));
    // The text built directly equals the one that was sent, so nothing is changed on the way to
    // the driver.
    EXPECT_EQ(SchemaObjectSQL(TSqlDbKind::Oracle, {QStringLiteral("GETCOURSE"), QStringLiteral("GetCourse.sql")}),
              function);
    // A database kind with no text for the object gives an empty result, whereas a file missing
    // from the folder is an error. The InterBase kind reads from the firebird folder.
    EXPECT_TRUE(SchemaObjectSQL(TSqlDbKind::MSSql, {QStringLiteral("GETCOURSE"), QStringLiteral("GetCourse.sql")}).isEmpty());
    EXPECT_EQ(errorOf([] { SchemaObjectSQL(TSqlDbKind::InterBase, {QStringLiteral("X"), QStringLiteral("none.sql")}); }),
              QStringLiteral("Файл ") + QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema/firebird/none.sql не найден!"));
}

// Uses its own database file, because the fixture's one already has the function. The steps are in
// order: the function is reported as missing, created once, no longer reported, and a second call
// creates nothing.
TEST(RatesStructure, FirstStartAndStructureUpdateCreateGetCourse)
{
    rbfx::registerModules();
    SetSchemaFolder(QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema"));
    const rbfx::BookDatabase d(QStringLiteral("rates_update.fdb"),
                               {&TpdCurrency::staticMetaObject, &TpdCurrencyKurs::staticMetaObject});
    std::unique_ptr<TSDSession> s(d.open());
    // Collects the pending updates anew at each call and keeps only the schema objects, so that
    // updates of other kinds do not affect the comparison.
    auto schemaItems = [&] {
        QStringList r;
        for (const TStructureUpdate &u : CollectStructureUpdates(s.get()))
            if (u.Kind == kStructureSchemaObject)
                r << u.Table;
        return r;
    };
    EXPECT_EQ(schemaItems(), QStringList{QStringLiteral("GETCOURSE")});
    EXPECT_EQ(CreateSchemaObjects(s.get()), QStringList{QStringLiteral("GETCOURSE")});
    EXPECT_TRUE(schemaItems().isEmpty());
    EXPECT_TRUE(CreateSchemaObjects(s.get()).isEmpty());
    std::unique_ptr<TpdCurrency> c(new TpdCurrency(s.get()));
    c->SetKod(QStringLiteral("USD"));
    c->Save();
    // Shows that the new function can be called; with no rates stored it returns 0.
    EXPECT_EQ(c->GetCourse(0, day(1)), 0.0);
}

// Setting the code of a rate looks up its type by currency and code, first among the types of that
// currency and then among those of any currency. Setting the type works the other way and brings
// the code.
TEST_F(Rates, RateTypeFollowsCurrencyAndCodeWithFallback)
{
    TpdKursType *usdOwn = type(QStringLiteral("Нацбанк USD"), usd, 1);
    TpdKursType *anyCurrency = type(QStringLiteral("Биржевой"), nullptr, 2);
    // Has the same code 2 but another currency, so the lookup for USD has to pass over it.
    type(QStringLiteral("Нацбанк EUR"), eur, 2);
    session->Commit();

    std::unique_ptr<TpdCurrencyKurs> r(new TpdCurrencyKurs(session.get()));
    r->SetCurrencyID(usd->GetID());
    // The currency is set first, because the lookup started here needs it.
    r->SetKursTypeKod(1);
    EXPECT_EQ(r->KursTypeID(), usdOwn->GetID());
    r->SetKursTypeKod(2); // USD has no type 2 of its own: the one of any currency
    EXPECT_EQ(r->KursTypeID(), anyCurrency->GetID());
    r->SetKursTypeKod(7); // nothing: the type stays
    EXPECT_EQ(r->KursTypeID(), anyCurrency->GetID());
    r->SetKursTypeID(usdOwn->GetID()); // a chosen type brings its code
    EXPECT_EQ(r->KursTypeKod(), 1);
    EXPECT_EQ(r->KursType()->Name(), QStringLiteral("Нацбанк USD"));

    // By name, letter case aside.
    std::unique_ptr<TpdKursType> byName(new TpdKursType(session.get()));
    EXPECT_TRUE(byName->LoadByKodValue(QStringLiteral("биржевой")));
    EXPECT_EQ(byName->GetID(), anyCurrency->GetID());
    EXPECT_EQ(byName->TypeOper()->Names().value(3), QStringLiteral("зачет"));

    // Without the script the lookup cannot run.
    VeltraStore().Clear();
    // 3 differs from the present code 1, so the setter does reach the lookup and fails on the
    // emptied store.
    EXPECT_EQ(errorOf([&] { r->SetKursTypeKod(3); }), QStringLiteral("Файл SQL\\kurs_types\\KursTypeByKodCurrencyId.sql не найден!"));
    // The store is shared by the whole suite, so the scripts are put back for the tests that
    // follow.
    testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
}

// Two rates clash when currency, day and type code are the same. Rows a and b do so although their
// rates differ; c has another type code and is unique.
TEST_F(Rates, UniquenessAndUnitRate)
{
    TpdCurrencyKurs *a = rate(usd, day(5), 3.1, 1);
    TpdCurrencyKurs *b = rate(usd, day(5), 9.9, 1);
    TpdCurrencyKurs *c = rate(usd, day(5), 3.1, 1, 2);
    EXPECT_FALSE(a->IsUnique());
    // Passed in as the row to leave out and changed by the call: it comes back as the ID of the
    // row that clashes.
    TObjectID id = a->GetID();
    EXPECT_TRUE(a->DuplicateExists(1, id, day(5), usd->GetID()));
    EXPECT_EQ(id, b->GetID());
    EXPECT_TRUE(c->IsUnique());
    struct Case
    {
        double kurs;
        int koef;
        double unit;
    };
    // 250 for 100 units is 2.5 a unit. A unit count of 0 gives 0 here, while GetCourse takes the
    // stored rate itself in that case.
    for (const Case &k : {Case{250, 100, 2.5}, Case{250, 0, 0}, Case{0, 10, 0}}) {
        TpdCurrencyKurs r;
        TPDLoadingGuard loaded(&r);
        r.SetKurs(k.kurs);
        r.SetKoef(k.koef);
        EXPECT_EQ(r.CurrencyKursNDEonItem(), k.unit) << k.kurs << "/" << k.koef;
    }
}

// The list for a date holds the rate in force for each type that has a currency, and an unsaved
// row for a type without one. Such a row already carries its currency, type and code, so only the
// date, rate and unit count have to be entered.
TEST_F(Rates, ForDatAddsUnsavedRowsThatSaveAsInserts)
{
    TpdKursType *usd1 = type(QStringLiteral("USD 1"), usd, 1);
    type(QStringLiteral("Любая"), nullptr, 5); // no currency: no row of its own
    TpdKursType *eur2 = type(QStringLiteral("EUR 2"), eur, 2);
    TpdKursType *usd3 = type(QStringLiteral("USD 3"), usd, 3);
    session->Commit();

    // Before any rate: only the unsaved rows, numbered by the types' positions.
    {
        std::unique_ptr<TpdCurrencyKursList> l(TpdCurrencyKursList::CreateForDat(session.get(), day(1)));
        ASSERT_EQ(l->Count(), 3);
        QList<int> nums;
        for (int i = 0; i < l->Count(); ++i) {
            // An ID of 0 marks a row that is not stored, and filling in its type does not count as
            // a change.
            EXPECT_EQ(l->Items(i)->GetID(), 0);
            EXPECT_FALSE(l->Items(i)->Modified());
            nums << l->Items(i)->PlaceholderNum();
        }
        // The types were made in the order USD 1, any currency, EUR 2, USD 3. The second gets no
        // row but keeps its position, which gives 1, 3, 4.
        EXPECT_EQ(nums, (QList<int>{1, 3, 4}));
        EXPECT_EQ(l->Items(1)->KursTypeID(), eur2->GetID());
        EXPECT_EQ(l->Items(1)->CurrencyID(), eur->GetID());
        EXPECT_EQ(l->Items(1)->KursTypeKod(), 2);
    }
    rate(usd, day(2), 3.0, 1, 1, usd1->GetID());
    // Later than the rate of the 2nd, so it is the one in force on the 10th.
    TpdCurrencyKurs *old = rate(usd, day(4), 3.2, 1, 1, usd1->GetID());
    session->Commit();
    const int before = db().count(QStringLiteral("currency_kurs"));

    std::unique_ptr<TpdCurrencyKursList> l(TpdCurrencyKursList::CreateForDat(session.get(), day(10)));
    ASSERT_EQ(l->Count(), 3); // the USD rate of the 4th and two unsaved rows
    EXPECT_EQ(l->Items(0)->GetID(), old->GetID());
    EXPECT_DOUBLE_EQ(l->Items(0)->Kurs(), 3.2);
    // A rate entered in an unsaved row becomes a new row, whatever its place.
    for (int i = 1; i < l->Count(); ++i) {
        TpdCurrencyKurs *row = l->Items(i);
        EXPECT_EQ(row->GetID(), 0);
        row->SetDat(day(10));
        // The rows at places 1 and 2 get the rates 11 and 12; the last check looks for 12 under
        // the type USD 3.
        row->SetKurs(10 + i);
        row->SetKoef(1);
        row->Save();
        EXPECT_NE(row->GetID(), 0);
    }
    session->Commit();
    EXPECT_EQ(db().count(QStringLiteral("currency_kurs")), before + 2);
    // The stored 3.2 is still there, so neither save wrote over the existing rate.
    EXPECT_EQ(db().count(QStringLiteral("currency_kurs"), QStringLiteral("kurs = 3.2")), 1);
    // The new row kept the type it had been given in the list.
    EXPECT_EQ(db().count(QStringLiteral("currency_kurs"),
                         QStringLiteral("kurs_type_id = %1 and kurs = 12").arg(usd3->GetID())), 1);
}

TEST_F(Rates, RateQueries)
{
    TpdKursType *t1 = type(QStringLiteral("USD 1"), usd, 1);
    rate(usd, day(1), 2.0, 1, 1, t1->GetID());
    rate(usd, day(5), 2.5, 1, 1, t1->GetID(), 0.8);
    rate(usd, day(5), 2.6, 1, 2);
    rate(usd, day(9), 3.0, 1, 1, t1->GetID());
    // A EUR rate under the USD type: the queries below must also filter by currency, or 4.0 would
    // show up.
    rate(eur, day(5), 4.0, 1, 1, t1->GetID());
    session->Commit();

    // Takes over the list and deletes it, so the calls can be written inline. The rates are sorted
    // because the order of the rows is not under test.
    auto kurses = [](TpdCurrencyKursList *l) {
        QList<double> r;
        for (int i = 0; i < l->Count(); ++i)
            r << l->Items(i)->Kurs();
        std::sort(r.begin(), r.end());
        delete l;
        return r;
    };
    // A date of 0 leaves that end of the period open. The rate 2.6 is missing because its type
    // code is 2.
    EXPECT_EQ(kurses(TpdCurrencyKursList::CreateByPeriod(session.get(), 1, 0, 0, usd->GetID())),
              (QList<double>{2.0, 2.5, 3.0}));
    // Both ends belong to the period: the rates of the 5th and the 9th are returned.
    EXPECT_EQ(kurses(TpdCurrencyKursList::CreateByPeriod(session.get(), 1, day(5), day(9), usd->GetID())),
              (QList<double>{2.5, 3.0}));
    EXPECT_EQ(kurses(TpdCurrencyKursList::CreateByPeriod(session.get(), 1, 0, day(4), usd->GetID())),
              (QList<double>{2.0}));
    // The latest day up to the 8th is the 5th, and the rates of all types on that day are
    // returned.
    EXPECT_EQ(kurses(TpdCurrencyKursList::CreateLastByDat(session.get(), usd, day(8))), (QList<double>{2.5, 2.6}));
    EXPECT_EQ(kurses(TpdCurrencyKursList::CreateByCurrencyTypeDat(session.get(), t1->GetID(), usd, day(5))),
              (QList<double>{2.5}));
    // A missing currency is reported as an error, not treated as any currency.
    EXPECT_EQ(errorOf([&] { delete TpdCurrencyKursList::CreateLastByDat(session.get(), nullptr, day(8)); }),
              QStringLiteral("TpdCurrencyKursList.CreateLastByDat: Currency is nil"));
    // The base rate also comes from the latest earlier day, here the 5th; before the first rate it
    // is 0.
    EXPECT_DOUBLE_EQ(usd->GetKursBase(0, day(6)), 0.8);
    EXPECT_DOUBLE_EQ(usd->GetKursBase(0, day(1, 1)), 0);
    // The day after the last rate of this type, which is the 9th.
    EXPECT_EQ(usd->NextKursDat(t1->GetID()), day(10));
    EXPECT_EQ(eur->NextKursDat(t1->GetID() + 1), dt::today()); // no rate of that type yet
}

// Writes a monthly rate and reads it through a second session, so the values, including all six
// decimals of the rate, come from the table.
TEST_F(Rates, MonthlyRateRoundTrip)
{
    std::unique_ptr<TpdCurrencyKursMonth> m(new TpdCurrencyKursMonth(session.get()));
    m->SetCurrencyID(usd->GetID());
    m->SetDat(day(1));
    m->SetKurs(3.123456);
    m->SetKursBase(0.5);
    m->SetKoef(10);
    m->Save();
    session->Commit();
    std::unique_ptr<TSDSession> other(db().open());
    std::unique_ptr<TpdCurrencyKursMonth> read(TPDObject::CreateById<TpdCurrencyKursMonth>(other.get(), m->GetID()));
    // Only the currency's ID was set; the object is reached through the second session.
    EXPECT_EQ(read->Currency()->Kod(), QStringLiteral("USD"));
    EXPECT_EQ(read->Dat(), day(1));
    EXPECT_DOUBLE_EQ(read->Kurs(), 3.123456);
    EXPECT_DOUBLE_EQ(read->KursBase(), 0.5);
    EXPECT_EQ(read->Koef(), 10);
    QString caption;
    // The caption is looked up by column name and returned through the argument, so it means
    // something only when the call gives true.
    ASSERT_TRUE(read->GetPropertyCaption(QStringLiteral("KURS_BASE"), caption));
    EXPECT_EQ(caption, QStringLiteral("курс к базовой"));
}

} // namespace
