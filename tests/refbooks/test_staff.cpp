// Departments, posts, people, employees, responsible persons and their
// non-working periods on a real database.
#include "books_fixture.h"
#include "fin_pd_employes_salary.h"
#include "sprstd_pd_employes.h"

namespace {

// Stores staff records, reads them back and checks both the values and the rules around them. The
// tables are made once for the suite and emptied before each test, so tests can reuse tab numbers
// and names. Most tests get their employees from the helper below, which saves but does not
// commit; the test itself commits where the rows must outlive the current transaction. The work
// period set in one of the tests is not part of any record: it stays in force for the lookups that
// follow until it is set again.
class Staff : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject, &TpdPdr::staticMetaObject, &TpdPost::staticMetaObject, &TpdPeople::staticMetaObject,
                      &TpdEmployes::staticMetaObject, &TpdEmployesSalaryFrez::staticMetaObject,
                      &TpdEmployesSalary::staticMetaObject});
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // The referring tables stand before those they refer to: salary terms name an employee and
        // an organisation, an employee names a person, a post and a department. Keep that order
        // when a table is added, so that no delete meets rows still pointing at it.
        wipe({"employes_salary", "employes_salary_frez", "employes", "people", "post", "pdr", "org"});
    }

    // Returns a saved but uncommitted employee that the caller has to delete or hold in a smart
    // pointer. A date of 0 means no date, and mol is the value index given to IsMol().
    TpdEmployes *employee(const QString &tabNum, const QString &surname, TDateTime in = 0, TDateTime out = 0,
                          int mol = 0)
    {
        auto *e = new TpdEmployes(session);
        // The surname goes into the person held by the new employee; saving the employee stores
        // that person too, so no separate save is needed.
        e->People()->SetSurname(surname);
        e->SetTabNum(tabNum);
        e->SetDatIn(in);
        e->SetDatOut(out);
        e->IsMol()->SetValueIndex(mol);
        e->Save();
        return e;
    }
};

// The department and the post are saved first because the employee takes their identifiers. The
// person needs no such step: the save of the employee stores it and fills PeopleID.
TEST_F(Staff, EmployeeWithItsPersonDepartmentAndPostRoundTrips)
{
    auto *pdr = new TpdPdr(session);
    pdr->SetNum(12);
    pdr->SetName(QStringLiteral("Бухгалтерия"));
    pdr->SetNameFull(QStringLiteral("Главная бухгалтерия"));
    pdr->SetIsFiscal(1);
    pdr->Save();
    auto *post = new TpdPost(session);
    post->SetName(QStringLiteral("Кассир"));
    post->Save();

    std::unique_ptr<TpdEmployes> e(new TpdEmployes(session));
    e->People()->SetSurname(QStringLiteral("Иванов"));
    e->People()->SetFirstName(QStringLiteral("Иван"));
    e->People()->SetSecondName(QStringLiteral("Петрович"));
    e->People()->SetSex(1);
    e->People()->SetDocDat(dt::encodeDate(2001, 2, 3));
    e->SetPdrID(pdr->GetID());
    e->SetPostID(post->GetID());
    e->SetTabNum(QStringLiteral("T-7"));
    e->SetDatIn(dt::encodeDate(2020, 1, 15));
    e->IsMol()->SetValueIndex(TpdEmployes::molCash);
    e->Save();
    session->Commit();
    ASSERT_TRUE(e->PeopleID() != 0) << "the new person is saved first and followed by the reference";

    login(QStringLiteral("Bob"));
    // The same identifier is loaded as TpdMol although it was saved as TpdEmployes: both classes
    // read the employes row.
    std::unique_ptr<TpdMol> m(TPDObject::CreateById<TpdMol>(session, e->GetID()));
    EXPECT_EQ(m->TabNum(), QStringLiteral("T-7"));
    EXPECT_EQ(m->Kod(), QStringLiteral("T-7")) << "the code follows the tab number";
    EXPECT_EQ(m->Name(), QStringLiteral("Иванов И.П."));
    EXPECT_EQ(m->People()->NameTo(), QStringLiteral("Иванов Иван Петрович"));
    // Sex 1 gives this text; the next test shows that 0 gives the other one and 2 gives none.
    EXPECT_EQ(m->People()->SexName(), QStringLiteral("Жен."));
    EXPECT_EQ(m->People()->DocDat(), dt::encodeDate(2001, 2, 3));
    EXPECT_EQ(m->PdrName(), QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(m->Pdr()->NameFull(), QStringLiteral("Главная бухгалтерия"));
    EXPECT_EQ(m->Pdr()->IsFiscal(), 1);
    EXPECT_EQ(m->PostName(), QStringLiteral("Кассир"));
    EXPECT_EQ(m->DatIn(), dt::encodeDate(2020, 1, 15));
    // The dismissal date was never set and has to come back as 0, not as some default day.
    EXPECT_EQ(m->DatOut(), 0.0);
    EXPECT_EQ(m->IsMol()->Name(), QStringLiteral("Касса"));
    EXPECT_EQ(m->DisplayName(), QStringLiteral("Иванов И.П. таб. номер T-7"));

    // The delete goes through the TpdMol object and removes the employee's row, while the person
    // it refers to is left in its own table.
    m->Delete();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from employes")).toInt(), 0);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from people")).toInt(), 1) << "the person stays";
}

TEST_F(Staff, PersonNamesAreBuiltFromTheParts)
{
    struct Case
    {
        const char *surname, *first, *second, *name, *nameTo;
    };
    // The full name keeps both separating spaces even when a part is empty: without a second name
    // it ends in one space, without both names in two. The comparison is exact, so trimming the
    // result would fail here.
    const Case cases[] = {
        {"Иванов", "Иван", "Петрович", "Иванов И.П.", "Иванов Иван Петрович"},
        {"Иванов", "Иван", "", "Иванов И.", "Иванов Иван "},
        {"Иванов", "", "Петрович", "Иванов .", "Иванов  Петрович"},
        {"Иванов", "", "", "Иванов ", "Иванов  "},
    };
    for (const Case &c : cases) {
        TpdPeople p(session);
        p.SetSurname(QString::fromUtf8(c.surname));
        p.SetFirstName(QString::fromUtf8(c.first));
        p.SetSecondName(QString::fromUtf8(c.second));
        EXPECT_EQ(p.Name(), QString::fromUtf8(c.name)) << c.first << "/" << c.second;
        EXPECT_EQ(p.NameTo(), QString::fromUtf8(c.nameTo)) << c.first << "/" << c.second;
    }

    // Loading keeps the stored names, and the sex names stop at 1.
    std::unique_ptr<TpdPeople> p(new TpdPeople(session));
    p->SetName(QStringLiteral("Сидорова А.А."));
    p->SetSex(2);
    p->Save();
    // Between the two SetLoading calls a new surname does not rebuild the name. Outside them the
    // setters do rebuild it, as the cases above show, and a name stored by hand would be lost on
    // every load.
    p->SetLoading(true);
    p->SetSurname(QStringLiteral("Петрова"));
    p->SetLoading(false);
    EXPECT_EQ(p->Name(), QStringLiteral("Сидорова А.А."));
    EXPECT_EQ(p->SexName(), QString());
    p->SetSex(0);
    EXPECT_EQ(p->SexName(), QStringLiteral("Муж."));
}

// An employee qualifies by code when the time of employment touches the work period. LoadByTabNum
// with false as its second argument ignores the period.
TEST_F(Staff, TabNumberIsFoundWithinTheWorkingPeriod)
{
    const TDateTime b = dt::encodeDate(2024, 4, 1), e = dt::encodeDate(2024, 6, 30);
    struct Case
    {
        const char *what;
        TDateTime in, out;
        bool found;
    };
    // Both ends of the period count and a date of 0 leaves that side open. Dismissal on 1 April,
    // the first day, is still found while 31 March is not; employment on 30 June, the last day, is
    // found while 1 July is not.
    const Case cases[] = {
        {"neither date", 0, 0, true},
        {"dismissed before the period", 0, dt::encodeDate(2024, 3, 31), false},
        {"dismissed within the period", 0, dt::encodeDate(2024, 4, 1), true},
        {"employed after the period", dt::encodeDate(2024, 7, 1), 0, false},
        {"employed on its last day", dt::encodeDate(2024, 6, 30), 0, true},
        {"both dates around the period", dt::encodeDate(2020, 1, 1), dt::encodeDate(2030, 1, 1), true},
        {"both dates before it", dt::encodeDate(2020, 1, 1), dt::encodeDate(2021, 1, 1), false},
    };
    ASSERT_TRUE(SetWorkPeriod(b, e));
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets its own tab number, W1, W2 and so on, because the rows of earlier cases
        // stay in the table.
        const QString tab = QStringLiteral("W%1").arg(++n);
        // Only the object is freed here; the saved row stays for the probe to find.
        delete employee(tab, QStringLiteral("Сотрудник"), c.in, c.out);
        TpdEmployes probe(session);
        EXPECT_EQ(probe.LoadByKodValue(tab), c.found) << c.what;
        EXPECT_TRUE(probe.LoadByTabNum(tab, false)) << c.what << ": without the period every row counts";
    }
    // Without bounds every employee with the tab number qualifies.
    ASSERT_TRUE(SetWorkPeriod(kEmptyPeriodDate, kEmptyPeriodDate));
    TpdEmployes probe(session);
    // W2 is the employee dismissed on 31 March 2024, whom the loop expected not to be found while
    // the period was set.
    EXPECT_TRUE(probe.LoadByKodValue(QStringLiteral("W2")));
}

TEST_F(Staff, TabNumbersCodesAndResponsiblePersons)
{
    auto *pdr = new TpdPdr(session);
    pdr->SetNum(1);
    pdr->Save();
    std::unique_ptr<TpdEmployes> a(employee(QStringLiteral("ab1"), QStringLiteral("Первый"), 0, 0, 1));
    a->SetPdrID(pdr->GetID());
    a->Save();
    std::unique_ptr<TpdEmployes> b(employee(QStringLiteral("AB1"), QStringLiteral("Второй")));
    EXPECT_FALSE(b->TabNumExists()) << "tab numbers differ by letter case";
    // The new number is not saved, so the check can only meet the row of the first employee. In
    // the table the second one keeps AB1, and the lookup of ab1 below has one row to find.
    b->SetTabNum(QStringLiteral("ab1"));
    EXPECT_EQ(b->Kod(), QStringLiteral("ab1"));
    EXPECT_TRUE(b->TabNumExists());
    session->Commit();

    std::unique_ptr<TpdEmployes> mol(TpdEmployes::CreateByTabNum<TpdMol>(session, QStringLiteral("ab1"), false));
    EXPECT_STREQ(mol->metaObject()->className(), "TpdMol");
    EXPECT_TRUE(mol->HasID());
    // A number nobody has still gives an object, only without an identifier, so callers test
    // HasID() rather than the pointer.
    std::unique_ptr<TpdEmployes> none(TpdEmployes::CreateByTabNum(session, QStringLiteral("zz"), false));
    EXPECT_FALSE(none->HasID());

    std::unique_ptr<TpdEmployesList> mols(TpdEmployesList::CreateMol(session, &TpdMol::staticMetaObject));
    // Both employees are expected, though one was made with mol index 1 and the other with 0.
    ASSERT_EQ(mols->Count(), 2);
    EXPECT_STREQ(mols->Items(0)->metaObject()->className(), "TpdMol");
    std::unique_ptr<TpdEmployesList> byPdr(TpdEmployesList::CreateMolByPdr(session, pdr->GetID()));
    ASSERT_EQ(byPdr->Count(), 1);
    EXPECT_EQ(byPdr->Items(0)->GetID(), a->GetID());
    // Department 0 sets no limit, so the employee without a department is listed too.
    std::unique_ptr<TpdEmployesList> all(TpdEmployesList::CreateMolByPdr(session, 0));
    EXPECT_EQ(all->Count(), 2);

    // The employees with salary terms of an organisation: once each, however
    // many articles their terms name.
    TpdOrg payer(session), other(session), idle(session);
    for (TpdOrg *o : {&payer, &other, &idle}) {
        o->SetName(QStringLiteral("Организация %1").arg(o == &payer ? 1 : o == &other ? 2 : 3));
        o->Save();
    }
    struct Terms
    {
        TpdEmployes *employee;
        TpdOrg *org;
        TObjectID article;
    };
    // The second employee gets two rows for the first organisation that differ only in the
    // article, which would list him twice if rows were counted instead of employees. The third
    // organisation gets none and must give an empty list.
    for (const Terms &t : {Terms{b.get(), &payer, 1}, Terms{b.get(), &payer, 2}, Terms{a.get(), &other, 1}}) {
        TpdEmployesSalary s(session);
        s.SetEmployesId(t.employee->GetID());
        s.SetOrgId(t.org->GetID());
        s.SetFinArticleId(t.article);
        s.Save();
    }
    session->Commit();
    std::unique_ptr<TpdEmployesList> paid(TpdEmployesList::CreateBySalaryOrg(session, payer.GetID()));
    ASSERT_EQ(paid->Count(), 1);
    EXPECT_EQ(paid->Items(0)->GetID(), b->GetID());
    std::unique_ptr<TpdEmployesList> unpaid(TpdEmployesList::CreateBySalaryOrg(session, idle.GetID()));
    EXPECT_EQ(unpaid->Count(), 0);

    EXPECT_EQ(PDClassPrototype(&TpdPdr::staticMetaObject)->GetTreeNum(), 6002);
    EXPECT_EQ(PDClassPrototype(&TpdPeople::staticMetaObject)->GetTreeNum(), 6038);
    EXPECT_EQ(PDClassPrototype(&TpdMol::staticMetaObject)->GetTreeNum(), 6039);
    EXPECT_EQ(PDClassPrototype(&TpdPost::staticMetaObject)->GetTreeNum(), 0);
}

TEST_F(Staff, DepartmentsByNumberAndName)
{
    for (int num : {5, 6}) {
        TpdPdr p(session);
        p.SetNum(num);
        p.SetName(QStringLiteral("Отдел %1").arg(num));
        p.Save();
    }
    session->Commit();
    TpdPdr p(session);
    ASSERT_TRUE(p.LoadByNum(QStringLiteral("6")));
    EXPECT_EQ(p.Name(), QStringLiteral("Отдел 6"));
    EXPECT_EQ(errorOf([&] { p.CheckUnique(); }), QString()) << "its own number is no clash";
    // The number is changed in memory only; it now clashes with the stored department 5.
    p.SetNum(5);
    EXPECT_EQ(errorOf([&] { p.CheckUnique(); }), QStringLiteral("Запись не уникальна."));
    // Blanks around the name and the case of its letters do not matter to this search.
    std::unique_ptr<TpdPdr> byName(TpdPdr::CreateByName(session, QStringLiteral("  отдел 5 ")));
    EXPECT_EQ(byName->Num(), 5);
    TpdPdr byKey(session);
    ASSERT_TRUE(byKey.LoadByKodValue(6));
    EXPECT_EQ(byKey.KodValue().toInt(), 6);
    QString caption;
    ASSERT_TRUE(byKey.GetPropertyCaption(QStringLiteral("num"), caption));
    EXPECT_EQ(caption, QStringLiteral("Номер"));

    // A held department re-pointed by a number typed into it moves its holder.
    std::unique_ptr<TpdEmployes> e(employee(QStringLiteral("1"), QStringLiteral("Держатель")));
    e->SetPdrID(byKey.GetID());
    e->Save();
    // The employee holds department 6. The text 5 is taken as a number to look up, so the
    // reference moves to department 5 instead of department 6 being renamed. The employee was
    // saved just before, so its modified mark can come only from this step.
    e->Pdr()->SetName(QStringLiteral("5"));
    EXPECT_EQ(e->PdrID(), byName->GetID());
    EXPECT_TRUE(e->GetModified());
}

TEST_F(Staff, NonWorkingPeriodsOfAnEmployeeAndOfEveryone)
{
    std::unique_ptr<TpdEmployes> e(employee(QStringLiteral("1"), QStringLiteral("Отпускник")));
    std::unique_ptr<TpdEmployes> other(employee(QStringLiteral("2"), QStringLiteral("Другой")));
    struct Row
    {
        // 0 makes the period one for everyone.
        qint64 employee;
        TDateTime beg, end;
        const char *info;
    };
    // The range asked for is April 2024. The first row ends in it on 3 April and the second lies
    // inside it; the third has neither end in April and is not expected, and the fourth belongs to
    // another employee.
    const Row rows[] = {
        {e->GetID(), dt::encodeDate(2024, 3, 28), dt::encodeDate(2024, 4, 3), "ends within"},
        {0, dt::encodeDate(2024, 4, 10), dt::encodeDate(2024, 4, 12), "everyone's"},
        {e->GetID(), dt::encodeDate(2024, 3, 1), dt::encodeDate(2024, 5, 31), "spans the range"},
        {other->GetID(), dt::encodeDate(2024, 4, 10), dt::encodeDate(2024, 4, 12), "another's"},
    };
    for (const Row &r : rows) {
        TpdEmployesSalaryFrez f(session);
        f.SetEmployesId(r.employee);
        f.SetDatBeg(r.beg);
        f.SetDatEnd(r.end);
        f.SetInfo(QString::fromUtf8(r.info));
        f.Save();
    }
    std::unique_ptr<TpdEmployesSalaryFrezList> l(TpdEmployesSalaryFrezList::CreateForPeriod(
        session, e->GetID(), dt::encodeDate(2024, 4, 1), dt::encodeDate(2024, 4, 30)));
    // Sorting fixes the positions checked below: 28 March comes before 10 April.
    l->Sort(QStringLiteral("DatBeg"));
    ASSERT_EQ(l->Count(), 2);
    EXPECT_EQ(l->Items(0)->Info(), QStringLiteral("ends within"));
    EXPECT_EQ(l->Items(1)->Info(), QStringLiteral("everyone's"));
}

} // namespace
