// The employee book on a real database, opened from its task-tree node and
// driven through its actions: the default tab number of a posted row and the
// question about a tab number another employee has.
#include "books_ui_fixture.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_pd_list_dataset.h"
#include "refbooks_ui_register.h"
#include "sprstd_employes.h"
#include "sprstd_pd_people.h"
#include "sys_login.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QAction>
#include <QApplication>

namespace {

class EmployeeBook : public testfx::BooksTest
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
        testfx::addNode(s.get(), 6039, QStringLiteral("TFormEmployesq"));
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        wipe({"employes", "people"});
        login(QStringLiteral("Chief"));
        LoadTaskTree();
    }

    std::unique_ptr<TFormEmployesq> openBook()
    {
        TpdTree *node = FindRefBookNode(6039);
        EXPECT_TRUE(node);
        const TFormClass *cls = GetTreeNodeFormClass(node);
        EXPECT_TRUE(cls && cls->ClassName() == QLatin1String("TFormEmployesq"));
        std::unique_ptr<QObject> made(cls->CreateMDI(nullptr, node, QString()));
        std::unique_ptr<TFormEmployesq> w(static_cast<TFormEmployesq *>(made.release()));
        w->resize(760, 400);
        w->show();
        QApplication::processEvents();
        return w;
    }

    // A new row through "insert" and "save", as the grid posts it.
    static void postNew(TFormEmployesq *W, const QString &Surname, const QString &TabNum)
    {
        W->aInsert->trigger();
        ASSERT_TRUE(W->FDataset->Editing());
        auto *e = qobject_cast<TpdEmployes *>(W->FDataset->CurrentObject());
        ASSERT_TRUE(e);
        e->People()->SetSurname(Surname);
        e->setProperty("TabNum", TabNum);
        W->aSave->trigger();
    }

    static QString stored(const QString &Sql) { return valueOf(Sql).toString(); }
};

TEST_F(EmployeeBook, RowPostedWithoutTabNumberTakesItsIdentifier)
{
    auto w = openBook();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Сотрудники"));
    postNew(w.get(), QStringLiteral("Иванова"), QString());
    session->Commit();
    const QString id = stored(QStringLiteral("select cast(e.id as varchar(20)) from employes e "
                                             "join people p on p.id = e.people_id where p.surname = 'Иванова'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("select tabnum from employes where id = ") + id), id);
    w->close();
}

// Another employee's tab number: No keeps the row unposted, Yes stores it
// beside the other one; the employee's own number asks nothing.
TEST_F(EmployeeBook, TabNumberOfAnotherEmployeeIsSavedOnlyAfterYes)
{
    const QString question = QStringLiteral("Введенный табельный номер не уникален. Сохранить введенное значение?");
    auto w = openBook();
    postNew(w.get(), QStringLiteral("Петров"), QStringLiteral("T-7"));
    session->Commit();
    {
        ScriptedUi ui;
        ui.answers.push_back(UiButton::No);
        postNew(w.get(), QStringLiteral("Сидоров"), QStringLiteral("T-7"));
        EXPECT_EQ(ui.questions(), QStringList{question});
        EXPECT_TRUE(w->FDataset->Editing()) << "No keeps the row in edit state";
        EXPECT_EQ(ui.messages(), QStringList()) << "the refusal is silent";
        w->FDataset->Cancel();
    }
    session->Commit();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from employes where tabnum = 'T-7'")), QStringLiteral("1"));
    {
        ScriptedUi ui;
        ui.answers.push_back(UiButton::Yes);
        postNew(w.get(), QStringLiteral("Сидоров"), QStringLiteral("T-7"));
        EXPECT_EQ(ui.questions(), QStringList{question});
    }
    session->Commit();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from employes where tabnum = 'T-7'")), QStringLiteral("2"));
    w->close();
}

} // namespace
