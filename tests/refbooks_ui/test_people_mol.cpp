// Natural persons (6038) with their dialog and the responsible persons (6003)
// on a real database, opened from their nodes or in the list modes of their
// pickers: what each mode lists, typed text that reaches the scripts only as
// bound values, persons added to an organisation, and the employee book as
// the way to make a responsible person.
#include "books_ui_fixture.h"
#include "form_registry.h"
#include "forms_register.h"
#include "form_services.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "refbooks_ui_register.h"
#include "sprstd_employes.h"
#include "sprstd_mol.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_people.h"
#include "sprstd_people.h"
#include "sprstd_pdr.h"
#include "sprstd_people_dlg.h"
#include "sys_helpers.h"
#include "sys_login.h"
#include "sys_tree.h"
#include "ui_service.h"
#include "utf8_text.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

class PeopleAndMol : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject, &TpdPdr::staticMetaObject,
                      &TpdPost::staticMetaObject, &TpdPeople::staticMetaObject, &TpdEmployes::staticMetaObject});
        registerRefbooksUiModule();
        std::unique_ptr<TSDSession> s(BooksTest::open());
        testfx::addAdministrator(s.get());
        testfx::addNode(s.get(), 6038, QStringLiteral("TFormPeople"));
        testfx::addNode(s.get(), 6039, QStringLiteral("TFormEmployesq"));
        testfx::addNode(s.get(), 6003, QStringLiteral("TFormMol"));
        testfx::addNode(s.get(), 6001, QStringLiteral("TFormOrg"));
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        wipe({"employes", "people", "post", "pdr", "org"});
        login(QStringLiteral("Chief"));
        LoadTaskTree();
        // The windows keep their layouts here, as in an installation.
        ASSERT_TRUE(SetFormFolder(m_forms.path()));
    }

    template <class T> TObjectID addNamed(const QString &Name)
    {
        T o(session);
        o.setProperty("Name", Name);
        o.Save();
        return o.GetID();
    }

    TObjectID addPerson(const QString &Name, TObjectID Org = 0)
    {
        TpdPeople p(session);
        p.SetName(Name);
        p.SetOrgID(Org);
        p.Save();
        return p.GetID();
    }

    // An employee of the person; IsMol < 0 leaves the kind of responsibility unset.
    TObjectID addEmployee(const QString &Name, TObjectID Pdr, TObjectID Post, int IsMol, const QString &TabNum)
    {
        const TObjectID people = addPerson(Name);
        static qint64 next = 700000;
        const qint64 id = ++next;
        exec(QStringLiteral("insert into employes (id, people_id, pdr_id, post_id, tabnum, is_mol) values (%1, %2, %3, %4, '%5', %6)")
                 .arg(id)
                 .arg(people)
                 .arg(Pdr ? QString::number(Pdr) : S("null"))
                 .arg(Post ? QString::number(Post) : S("null"))
                 .arg(QString(TabNum).replace(QLatin1Char('\''), S("''")))
                 .arg(IsMol < 0 ? S("null") : QString::number(IsMol)));
        return id;
    }

    template <class W> std::unique_ptr<W> openInMode(int Num, int Mode, const QVariant &Value)
    {
        auto params = std::make_unique<TParamsCxGrid>();
        params->Session = session;
        params->Tree = FindTreeNode(Num);
        params->ListMode = Mode;
        params->ModeValue = Value;
        auto w = std::make_unique<W>(nullptr, S("DEF"));
        w->SetParams(params.get());
        w->show();
        QApplication::processEvents();
        m_params.push_back(std::move(params));
        return w;
    }

    // The names the grid shows, sorted.
    static QStringList shown(TFormBaseCxGrid *W)
    {
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOf(S("Name"));
        QStringList out;
        for (int p = 0; p < c->dataRowCount(); ++p)
            out << c->sourceDisplayText(c->sourceRowAt(p), col);
        out.sort();
        return out;
    }

    static QStringList names(TPDList *List)
    {
        QStringList out;
        for (int i = 0; i < List->Count(); ++i)
            out << List->Items(i)->property("Name").toString();
        out.sort();
        return out;
    }

    // Runs Action; the person dialog it opens gets Drive, then is closed by
    // OK (true) or Cancel. False when no dialog opened.
    static bool withPersonDialog(const std::function<void()> &Action, const std::function<bool(TFormPeopleDlg *)> &Drive)
    {
        bool seen = false;
        // Owned here: when Action opens no dialog the timer dies with this
        // call instead of firing in a later test with these references gone.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *d = qobject_cast<TFormPeopleDlg *>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            const bool ok = Drive(d);
            QTest::mouseClick(ok ? d->btnOk : d->btnCancel, Qt::LeftButton);
            if (d->isVisible()) {
                ScriptedUi close;
                close.answers.push_back(UiButton::No);
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
            }
        });
        timer.start(0);
        Action();
        return seen;
    }

    static QString stored(const QString &Sql) { return valueOf(Sql).toString(); }

    std::vector<std::unique_ptr<TParamsCxGrid>> m_params;
    QTemporaryDir m_forms;
};

// Each list mode of the responsible persons: every employee with a kind of
// responsibility, those of a department (all for department 0), of a
// department and post, the rows whose fields have given values (none without
// values, a value with a quote compared as a value) and names typed with a quote.
TEST_F(PeopleAndMol, ResponsiblePersonsOfEachListMode)
{
    const TObjectID sales = addNamed<TpdPdr>(S("Продажи")), stock = addNamed<TpdPdr>(S("Склад"));
    const TObjectID clerk = addNamed<TpdPost>(S("Кассир")), keeper = addNamed<TpdPost>(S("Кладовщик"));
    addEmployee(S("O'NEIL ANNA"), sales, clerk, 2, S("O'1"));
    addEmployee(S("BORISOV"), stock, keeper, 3, S("2"));
    addEmployee(S("VOLKOV"), sales, keeper, -1, S("3"));
    session->Commit();

    auto book = testfx::openNode<TFormMol>(6003);
    EXPECT_EQ(book->windowTitle(), S("МОЛы"));
    EXPECT_EQ(shown(book.get()), (QStringList{S("BORISOV"), S("O'NEIL ANNA")})) << "opened from the tree: mode 10";
    book->close();

    const struct
    {
        int mode;
        QVariant value;
        QStringList expected;
    } cases[] = {
        {10, QVariant(), {S("BORISOV"), S("O'NEIL ANNA")}},
        {11, qint64(0), {S("BORISOV"), S("O'NEIL ANNA")}},
        {11, qint64(sales), {S("O'NEIL ANNA")}},
        {13, QVariantList{qint64(stock), qint64(keeper)}, {S("BORISOV")}},
        {13, QVariantList{qint64(sales), qint64(keeper)}, {}},
        {12, QVariantMap{{S("PdrID"), qint64(stock)}}, {S("BORISOV")}},
        {12, QVariantMap{{S("TabNum"), S("O'1")}}, {S("O'NEIL ANNA")}},
        {12, QVariantMap(), {}},
        {9, S("O'NE"), {S("O'NEIL ANNA")}},
    };
    for (const auto &c : cases) {
        auto w = openInMode<TFormMol>(6003, c.mode, c.value);
        EXPECT_EQ(shown(w.get()), c.expected) << "mode " << c.mode;
        w->close();
    }
    TFormMol w(nullptr, S("DEF"));
    TParamsCxGrid params;
    params.Session = session;
    w.SetParams(&params);
    std::unique_ptr<TPDList> typed(w.CreateListByValue(9, S("o'n")));
    EXPECT_EQ(names(typed.get()), QStringList{S("O'NEIL ANNA")}) << "typed text in upper case";
}

// Each named list mode of the employee book on the installation's scripts:
// responsible persons of a kind (full ones count for both), the staff of an
// organisation (its departments, else the person's organisation) on a date,
// those in service in the work period or today, of a department, of a
// department with a typed name, of a department and post.
TEST_F(PeopleAndMol, EmployeeBookListsOfEachNamedMode)
{
    TpdOrg own(session), other(session);
    own.SetName(S("СВОИ"));
    own.Save();
    other.SetName(S("ЧУЖИЕ"));
    other.Save();
    TpdPdr salesPdr(session), stockPdr(session);
    salesPdr.SetName(S("Продажи"));
    salesPdr.SetOrgId(own.GetID());
    salesPdr.Save();
    stockPdr.SetName(S("Склад"));
    stockPdr.SetOrgId(other.GetID());
    stockPdr.Save();
    const TObjectID sales = salesPdr.GetID(), stock = stockPdr.GetID();
    const TObjectID clerk = addNamed<TpdPost>(S("Кассир")), keeper = addNamed<TpdPost>(S("Кладовщик"));
    const TObjectID anna = addEmployee(S("ANNA"), sales, clerk, 2, S("1"));
    addEmployee(S("BORIS"), stock, keeper, 3, S("2"));
    const TObjectID chief = addEmployee(S("CHIEF"), sales, keeper, 1, S("3"));
    const TObjectID left = addEmployee(S("LEFT"), 0, 0, -1, S("4"));
    exec(QStringLiteral("update people set org_id = %1 where id = (select people_id from employes where id = %2)")
             .arg(own.GetID())
             .arg(left));
    exec(QStringLiteral("update employes set dat_in = '2024-01-10', dat_out = '2024-03-31' where id = %1").arg(left));
    exec(QStringLiteral("update employes set dat_in = '2024-03-15' where id = %1").arg(chief));
    exec(QStringLiteral("update employes set dat_out = '2024-02-01' where id = %1").arg(anna));
    session->Commit();
    ASSERT_TRUE(SetWorkPeriod(dt::encodeDate(2024, 3, 1), dt::encodeDate(2024, 3, 10)));

    const auto day = [](int M, int D) { return QVariant(QDate(2024, M, D)); };
    const struct
    {
        int mode;
        QVariant value;
        QStringList expected;
    } cases[] = {
        {2, QVariant(), {S("ANNA"), S("CHIEF")}},
        {3, QVariant(), {S("BORIS"), S("CHIEF")}},
        {7, qint64(own.GetID()), {S("ANNA"), S("CHIEF"), S("LEFT")}},
        {7, qint64(other.GetID()), {S("BORIS")}},
        {6, QVariantList{qint64(own.GetID()), day(3, 20)}, {S("CHIEF"), S("LEFT")}},
        {6, QVariantList{qint64(own.GetID()), dt::encodeDate(2024, 1, 20)}, {S("ANNA"), S("LEFT")}},
        {6, QVariantList{qint64(own.GetID()), QVariant()}, {S("ANNA"), S("CHIEF"), S("LEFT")}},
        {9, QVariant(), {S("BORIS"), S("LEFT")}},
        {12, QVariant(), {S("BORIS"), S("CHIEF")}},
        {13, qint64(sales), {S("ANNA"), S("CHIEF")}},
        {13, qint64(0), {}},
        {14, QVariantList{S("ch"), qint64(sales)}, {S("CHIEF")}},
        {14, QVariantList{S("o'b"), qint64(stock)}, {}},
        {15, QVariantList{qint64(sales), qint64(keeper)}, {S("CHIEF")}},
    };
    for (const auto &c : cases) {
        ScriptedUi ui;
        auto w = openInMode<TFormEmployesq>(6039, c.mode, c.value);
        EXPECT_EQ(ui.messages(), QStringList()) << "mode " << c.mode;
        EXPECT_EQ(shown(w.get()), c.expected) << "mode " << c.mode;
        w->close();
    }
}

// The department pickers' named modes: a typed beginning of the short or full
// name, and the departments with someone in service today.
TEST_F(PeopleAndMol, DepartmentPickerModesListByNameAndByStaffInService)
{
    const TObjectID sales = addNamed<TpdPdr>(S("Продажи")), archive = addNamed<TpdPdr>(S("Архив"));
    addNamed<TpdPdr>(S("Пустой"));
    exec(QStringLiteral("update pdr set full_name = 'O''Brien отдел' where pdr_id = %1").arg(archive));
    addEmployee(S("ANNA"), sales, 0, -1, S("1"));
    const TObjectID gone = addEmployee(S("GONE"), archive, 0, -1, S("2"));
    exec(QStringLiteral("update employes set dat_out = '2020-01-01' where id = %1").arg(gone));
    session->Commit();
    const struct
    {
        int mode;
        QVariant value;
        QStringList expected;
    } cases[] = {
        {9, S("прод"), {S("Продажи")}},
        {9, S("o'br"), {S("Архив")}},
        {13, QVariant(), {S("Продажи")}},
    };
    for (const auto &c : cases) {
        ScriptedUi ui;
        auto w = openInMode<TFormPdr>(6002, c.mode, c.value);
        EXPECT_EQ(ui.messages(), QStringList()) << "mode " << c.mode;
        EXPECT_EQ(shown(w.get()), c.expected) << "mode " << c.mode;
        w->close();
    }
}

// "Add" opens the employee book as a chooser in list mode 10 and reads the
// list again whatever was chosen; "Delete" deletes and commits at once.
TEST_F(PeopleAndMol, ResponsiblePersonsAreAddedInTheEmployeeBookAndDeletedAtOnce)
{
    const TObjectID first = addEmployee(S("ALEKSEEV"), 0, 0, 1, S("1"));
    session->Commit();
    auto w = testfx::openNode<TFormMol>(6003);
    ASSERT_EQ(shown(w.get()), QStringList{S("ALEKSEEV")});
    // Made responsible meanwhile, by another user.
    addEmployee(S("BELOV"), 0, 0, 2, S("2"));
    session->Commit();
    {
        // The employee book opens as a chooser; closed without a choice.
        int mode = -1;
        QTimer::singleShot(0, [&] {
            auto *book = qobject_cast<TFormEmployesq *>(QApplication::activeModalWidget());
            if (!book)
                return;
            mode = book->ListMode;
            book->close();
        });
        w->aInsert->trigger();
        EXPECT_EQ(mode, 10);
    }
    EXPECT_EQ(shown(w.get()), (QStringList{S("ALEKSEEV"), S("BELOV")}));

    ASSERT_TRUE(w->LocateValue(S("ID"), qint64(first)));
    ScriptedUi ui;
    ui.answers.push_back(UiButton::Yes);
    w->aDelete->trigger();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from employes where id = ") + QString::number(first)),
              S("0")) << "another session sees the delete";
    EXPECT_EQ(shown(w.get()), QStringList{S("BELOV")});
    w->close();
}

// "Add" asks the chooser service for the employee book, so that a script can
// answer it; the list is read again even when nothing was chosen.
TEST_F(PeopleAndMol, AddAsksTheChooserServiceForTheEmployeeBook)
{
    addEmployee(S("ALEKSEEV"), 0, 0, 1, S("1"));
    session->Commit();
    auto w = testfx::openNode<TFormMol>(6003);
    addEmployee(S("BELOV"), 0, 0, 3, S("2"));
    session->Commit();
    ScriptedUi ui;
    ui.choices.push_back(QVariant());
    // A window shown past the service is closed, so that the test ends.
    QTimer::singleShot(0, [] {
        if (QWidget *m = QApplication::activeModalWidget())
            m->close();
    });
    w->aInsert->trigger();
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    const UiRefBookChoice &c = ui.chooserCalls.first();
    EXPECT_EQ(c.form, S("TFormEmployesq"));
    EXPECT_EQ(c.book, 6039);
    EXPECT_EQ(c.keyField, S("ID"));
    EXPECT_EQ(c.listMode, 10);
    EXPECT_EQ(shown(w.get()), (QStringList{S("ALEKSEEV"), S("BELOV")}));
    w->close();
}

// A person added to an organisation's list belongs to it, and a person saved
// without a code takes its identifier as code.
TEST_F(PeopleAndMol, PersonAddedInOrganisationModeBelongsToIt)
{
    const TObjectID org = addNamed<TpdOrg>(S("Ромашка"));
    const TObjectID other = addNamed<TpdOrg>(S("Лютик"));
    addPerson(S("Чужой"), other);
    session->Commit();
    auto w = openInMode<TFormPeople>(6038, 1, qint64(org));
    EXPECT_EQ(shown(w.get()), QStringList());
    EXPECT_TRUE(withPersonDialog([&] { w->aInsert->trigger(); }, [](TFormPeopleDlg *d) {
        d->edSurname->setFocus();
        QTest::keyClicks(d->edSurname, S("Smirnova"));
        return true;
    }));
    session->Commit();
    const QString id = stored(S("select cast(id as varchar(20)) from people where surname = 'Smirnova'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(stored(S("select org_id from people where id = ") + id).toLongLong(), org);
    EXPECT_EQ(stored(S("select kod from people where id = ") + id), id);
    EXPECT_EQ(shown(w.get()).size(), 1);
    w->close();
}

// With the list closed the record commands open nothing.
TEST_F(PeopleAndMol, RecordCommandsDoNothingWithTheListClosed)
{
    addPerson(S("Иванов"));
    session->Commit();
    auto w = testfx::openNode<TFormPeople>(6038);
    w->FDataset->Close();
    for (QAction *a : {w->aInsert, w->aEdit, w->aCopy, w->aForm})
        EXPECT_FALSE(withPersonDialog([a] { a->trigger(); }, [](TFormPeopleDlg *) { return false; }))
            << a->text().toStdString();
    session->Commit();
    EXPECT_EQ(stored(S("select count(*) from people")), S("1"));
    w->close();
}

// A typed name missing from the book: Yes adds the person to the given
// organisation, and it stays even when its dialog is cancelled; No adds nothing.
TEST_F(PeopleAndMol, PersonAddedForATypedNameStaysWhenItsDialogIsCancelled)
{
    const TObjectID org = addNamed<TpdOrg>(S("Ромашка"));
    session->Commit();
    TFormPeople w(nullptr, S("DEF"));
    TParamsCxGrid params;
    params.Session = session;
    w.SetParams(&params);
    {
        ScriptedUi ui;
        ui.answers.push_back(UiButton::No);
        EXPECT_EQ(w.AddNotFound(S("O'Brien"), qint64(org)), 0);
        EXPECT_EQ(ui.questions(), QStringList{S("O'Brien не найден. Добавить?")});
    }
    ScriptedUi ui;
    ui.answers.push_back(UiButton::Yes);
    TObjectID id = 0;
    EXPECT_TRUE(withPersonDialog([&] { id = w.AddNotFound(S("O'Brien"), qint64(org)); },
                                 [](TFormPeopleDlg *) { return false; }));
    EXPECT_NE(id, 0);
    session->Commit();
    EXPECT_EQ(stored(S("select org_id from people where name = 'O''Brien'")).toLongLong(), org);

    // The typed-value list of mode 2: the name (with its quote) and the organisation, both bound.
    addPerson(S("O'Brien"), addNamed<TpdOrg>(S("Лютик")));
    session->Commit();
    std::unique_ptr<TPDList> found(w.CreateListByValue(2, QVariantList{S("o'b"), qint64(org)}));
    ASSERT_EQ(found->Count(), 1);
    EXPECT_EQ(found->Items(0)->GetID(), id);
}

// The person dialog: the link only for administrators, the sex from its box,
// the pages a user sees.
TEST_F(PeopleAndMol, PersonDialogSavesTheSexAndShowsTheLinkToAdministrators)
{
    const TObjectID id = addPerson(S("Петрова"));
    session->Commit();
    auto w = testfx::openNode<TFormPeople>(6038);
    ASSERT_EQ(w->FDataset->CurrentObject() ? w->FDataset->CurrentObject()->GetID() : 0, id);
    EXPECT_TRUE(withPersonDialog([&] { w->aEdit->trigger(); }, [](TFormPeopleDlg *d) {
        EXPECT_FALSE(d->edLinkID->isHidden());
        EXPECT_FALSE(d->edKod->isReadOnly());
        d->cbSex->setFocus();
        QTest::keyClick(d->cbSex, Qt::Key_Down);
        QDir().mkpath(S("looks"));
        EXPECT_TRUE(d->grab().save(S("looks/person_dialog.png")));
        return true;
    }));
    session->Commit();
    EXPECT_EQ(stored(S("select sex from people where id = ") + QString::number(id)), S("1"));
    w->close();
}

// The organisation of a person is chosen by the button of its field, through
// the chooser the program installs at start.
TEST_F(PeopleAndMol, PersonsOrganisationIsChosenByItsButton)
{
    registerFormsModule();
    const TObjectID org = addNamed<TpdOrg>(S("Ромашка"));
    const TObjectID id = addPerson(S("Сидоров"));
    session->Commit();
    auto w = testfx::openNode<TFormPeople>(6038);
    ScriptedUi ui;
    ui.choices.push_back(QVariant(qint64(org)));
    EXPECT_TRUE(withPersonDialog([&] { w->aEdit->trigger(); }, [](TFormPeopleDlg *d) {
        d->edOrg->setFocus();
        QTest::keyClick(d->edOrg->lineEdit(), Qt::Key_Down, Qt::AltModifier);
        return true;
    }));
    session->Commit();
    ASSERT_EQ(ui.chooserCalls.size(), 1) << ui.messages().join(u'|').toStdString();
    EXPECT_EQ(ui.chooserCalls.at(0).book, 6001);
    EXPECT_EQ(stored(S("select org_id from people where id = ") + QString::number(id)).toLongLong(), org);
    w->close();
}

} // namespace
