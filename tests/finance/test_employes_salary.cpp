// The employees' salary terms on a real database: the record, the check of
// contradicting terms, and the table made while the finance articles' table
// does not exist yet.
#include "books_fixture.h"
#include "fb_fixture.h"
#include "fin_pd_employes_salary.h"
#include "fw_schema_objects.h"
#include "fw_structure_updates.h"

namespace {

// SetUp commits three employees, two organisations and two currencies before each test, and the
// tests name them by array index. Index 0 of the currencies is RUB and index 1 is USD.
class EmployesSalary : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        // The tables that salary terms refer to are made too, but none for the finance articles,
        // so an article here is a bare identifier.
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject, &TpdPdr::staticMetaObject,
                      &TpdPost::staticMetaObject, &TpdPeople::staticMetaObject, &TpdEmployes::staticMetaObject,
                      &TpdEmployesSalary::staticMetaObject});
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // Salary terms come first because they refer to the other tables, and employees come
        // before people for the same reason.
        wipe({"employes_salary", "employes", "people", "org", "currency"});
        for (int i = 0; i < 3; ++i) {
            TpdEmployes e(session);
            e.People()->SetSurname(QStringLiteral("Сотрудник %1").arg(i + 1));
            // The number is one above the index, so employee[1] carries "2", which TermsRoundTrip
            // expects.
            e.SetTabNum(QString::number(i + 1));
            e.Save();
            employee[i] = e.GetID();
        }
        for (int i = 0; i < 2; ++i) {
            TpdOrg o(session);
            o.SetName(QStringLiteral("Организация %1").arg(i + 1));
            o.Save();
            org[i] = o.GetID();
            TpdCurrency c(session);
            c.SetKod(i == 0 ? QStringLiteral("RUB") : QStringLiteral("USD"));
            c.Save();
            currency[i] = c.GetID();
        }
        session->Commit();
    }

    // Saves one record of terms and returns its identifier. It does not commit, so the caller
    // does; an article of 0 means none.
    TObjectID terms(TObjectID emp, TObjectID orgId, TObjectID article, double minSalary, TObjectID cur)
    {
        TpdEmployesSalary t(session);
        t.SetEmployesId(emp);
        t.SetOrgId(orgId);
        t.SetFinArticleId(article);
        t.SetMinSalary(minSalary);
        t.SetCurrencyId(cur);
        t.Save();
        return t.GetID();
    }

    TObjectID employee[3] = {}, org[2] = {}, currency[2] = {};
};

TEST_F(EmployesSalary, TermsRoundTrip)
{
    std::unique_ptr<TpdEmployesSalary> t(new TpdEmployesSalary(session));
    t->SetEmployesId(employee[1]);
    t->SetOrgId(org[0]);
    t->SetPercent(12.5);
    t->SetMinSalary(30000.25);
    t->SetCurrencyId(currency[1]);
    t->SetFinArticleId(9001); // no table of articles yet: the identifier is kept as it is
    // The commit must follow the save, because the record is read back after a new login.
    t->Save();
    session->Commit();

    login(QStringLiteral("Bob"));
    std::unique_ptr<TpdEmployesSalary> r(TPDObject::CreateById<TpdEmployesSalary>(session, t->GetID()));
    EXPECT_EQ(r->EmployesId(), employee[1]);
    EXPECT_EQ(r->Employes()->TabNum(), QStringLiteral("2"));
    EXPECT_EQ(r->OrgId(), org[0]);
    EXPECT_EQ(r->Org()->GetID(), org[0]);
    EXPECT_DOUBLE_EQ(r->Percent(), 12.5);
    EXPECT_DOUBLE_EQ(r->MinSalary(), 30000.25);
    EXPECT_EQ(r->Currency()->Kod(), QStringLiteral("USD"));
    EXPECT_EQ(r->FinArticleId(), 9001);

    // SetUp emptied the table, so the full list holds exactly this one record.
    std::unique_ptr<TpdEmployesSalaryList> all(TPDListCreate<TpdEmployesSalaryList>::All(session));
    ASSERT_EQ(all->Count(), 1);
    EXPECT_EQ(all->Items(0)->GetID(), t->GetID());
    r->Delete();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from employes_salary")).toInt(), 0);
}

TEST_F(EmployesSalary, TermsOfOneEmployeeMustAgree)
{
    const QString refused = QStringLiteral("Оклад и валюта для одного и того же сотрудника не может различаться, "
                                           "а статья не может совпадать для одинаковых организаций.");
    // The stored terms are the ground for the cases below: employee 0 has article 10 in
    // organisation 0 at 30000 RUB, employee 1 has no article in organisation 0 at 500 USD.
    const TObjectID stored = terms(employee[0], org[0], 10, 30000, currency[0]);
    terms(employee[1], org[0], 0, 500, currency[1]);
    // Written by another program: no minimum salary and no currency.
    exec(QStringLiteral("insert into employes_salary (employes_salary_id, employes_id, org_id, fin_article_id)"
                        " values (-1, %1, %2, 20)")
             .arg(employee[2])
             .arg(org[1]));
    session->Commit();
    struct Case
    {
        const char *what;
        int emp, org;
        TObjectID article;
        double minSalary;
        int cur; // -1: none
        bool refused;
    };
    // Two rules are tried. Salary and currency must equal those already stored for the employee,
    // and a pair of article and organisation may occur once. For employee 0, article 11 in
    // organisation 0 passes at 30000 RUB, article 10 there is refused, and a salary of 30000.01 is
    // refused even with a new pair. A missing article counts as a value of its own, so employee 1
    // may lack one once in each organisation.
    const Case cases[] = {
        {"another article in the same organisation", 0, 0, 11, 30000, 0, false},
        {"the same article in another organisation", 0, 1, 10, 30000, 0, false},
        {"the same article in the same organisation", 0, 0, 10, 30000, 0, true},
        {"another minimum salary", 0, 1, 11, 30000.01, 0, true},
        {"another currency", 0, 1, 11, 30000, 1, true},
        {"no currency where the stored terms have one", 0, 1, 11, 30000, -1, true},
        {"another employee's article and organisation", 1, 0, 10, 500, 1, false},
        {"a second record without an article in one organisation", 1, 0, 0, 500, 1, true},
        {"without an article in another organisation", 1, 1, 0, 500, 1, false},
        {"empty columns read as no salary and no currency", 2, 1, 21, 0, -1, false},
        {"a currency where the stored terms have none", 2, 1, 21, 0, 0, true},
    };
    for (const Case &c : cases) {
        // Each case is checked but not saved, so it meets the same stored terms whatever the order
        // of the cases.
        TpdEmployesSalary t(session);
        t.SetEmployesId(employee[c.emp]);
        t.SetOrgId(org[c.org]);
        t.SetFinArticleId(c.article);
        t.SetMinSalary(c.minSalary);
        // The -1 must be caught before indexing; it becomes identifier 0, meaning no currency.
        t.SetCurrencyId(c.cur < 0 ? 0 : currency[c.cur]);
        EXPECT_EQ(errorOf([&] { t.CheckUnique(); }), c.refused ? refused : QString()) << c.what;
    }
    // The stored record has the same article and organisation as itself, so the check has to leave
    // its own identifier out; otherwise no saved terms could be saved again.
    std::unique_ptr<TpdEmployesSalary> own(TPDObject::CreateById<TpdEmployesSalary>(session, stored));
    EXPECT_EQ(errorOf([&] { own->CheckUnique(); }), QString()) << "its own stored record";
}

// An installed database gets the table through the structure update, with
// keys to the books that exist and none to the finance articles' table.
TEST(EmployesSalaryTable, MadeByTheStructureUpdateWithoutTheArticlesTable)
{
    // This test has no fixture, so it registers the classes itself; the updates are collected from
    // what is registered.
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    SetSchemaFolder(QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema"));
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("salary_update.fdb"));
    std::unique_ptr<TSDSession> s(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    s->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                 QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                 QStringLiteral("REMOTE DATABASE=") + path};
    s->Connect();
    // Only the system tables exist at this point, so the salary table is still absent and has to
    // appear among the updates.
    testfx::makeSystemDatabase(s.get(), {});

    const QList<TStructureUpdate> updates = CollectStructureUpdates(s.get());
    QStringList salary;
    for (const TStructureUpdate &u : updates)
        if (u.Table == QLatin1String("EMPLOYES_SALARY"))
            salary << QString::number(u.Kind) + QLatin1Char(' ') + u.Description;
    salary.sort();
    EXPECT_EQ(salary, QStringList({QStringLiteral("0 EMPLOYES_SALARY"), QStringLiteral("3 CURRENCY"),
                                   QStringLiteral("3 EMPLOYES"), QStringLiteral("3 ORG")}));
    for (const TStructureUpdate &u : updates) {
        // Schema objects are passed over, as the record below is saved and read without them.
        if (u.Kind == kStructureSchemaObject)
            continue;
        QString script = u.Statement;
        // One update may hold several statements. TakeStatement cuts the first one off script on
        // each pass, which is what ends the loop, and blank pieces are not executed.
        while (!script.trimmed().isEmpty()) {
            const QString piece = TakeStatement(script).trimmed();
            if (!piece.isEmpty())
                ASSERT_NO_THROW(s->ExecDDL(piece)) << piece.toStdString();
        }
    }
    // Firebird makes new tables usable once the transaction that created them commits, so this
    // precedes the first record.
    s->Commit();

    TpdEmployesSalary t(s.get());
    // No article 7 exists anywhere, so a foreign key on this column would make the save fail;
    // reading 7 back shows the identifier is stored unchanged.
    t.SetFinArticleId(7);
    t.SetMinSalary(100);
    t.Save();
    s->Commit();
    std::unique_ptr<TpdEmployesSalary> r(TPDObject::CreateById<TpdEmployesSalary>(s.get(), t.GetID()));
    EXPECT_EQ(r->FinArticleId(), 7);
    s->Disconnect();
}

} // namespace
