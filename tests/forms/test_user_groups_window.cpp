// The users and groups window as an administrator drives it: a user added
// with "Добавить" is saved only once named, and a deleted one stays deleted
// in the next session.
#include "form_user_groups.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {

class UserGroupsWindowTest : public FormsTest
{
protected:
    void SetUp() override { formsfx::login(QStringLiteral("Boss")); }

    static std::unique_ptr<TFormUserGroups> open(TParamsDBGrid &Params)
    {
        auto w = std::make_unique<TFormUserGroups>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&Params);
        w->resize(560, 300);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The names the window lists.
    static QStringList names(TFormUserGroups *W)
    {
        GridDataController *c = W->Grid->controller();
        const int column = W->Grid->columns()->indexOf(QStringLiteral("Name"));
        QStringList list;
        for (int p = 0; p < c->dataRowCount(); ++p)
            list << c->sourceDisplayText(c->sourceRowAt(p), column);
        return list;
    }
    // Rows of user_groups, as another session sees them.
    static QStringList stored(const QString &Where)
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("select coalesce(name, '<null>'), status from user_groups where ") + Where +
               QStringLiteral(" order by group_id"));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        return rows;
    }
    // Types Text into the Name cell of the current row and presses Enter.
    static void typeName(TFormUserGroups *W, const QString &Text)
    {
        GridView *g = W->Grid;
        g->setFocusedColumn(g->columns()->indexOf(QStringLiteral("Name")));
        ASSERT_TRUE(g->showEditor()) << "the name of a new user can be typed";
        auto *editor = g->findChild<QLineEdit *>();
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, Text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
};

TEST_F(UserGroupsWindowTest, ANewUserIsSavedOnlyWithANameAndADeletedOneStaysDeleted)
{
    const QString nameless = QStringLiteral("coalesce(trim(name), '') = ''");
    TParamsDBGrid params;
    auto w = open(params);
    const int listed = names(w.get()).size();

    // "Добавить" and at once "Сохранить": nothing is written.
    w->aInsert->trigger();
    ASSERT_EQ(w->FDataset->State(), TDataSetState::Insert);
    EXPECT_EQ(errorOf([&] { w->aSave->trigger(); }), QStringLiteral("Не введено имя пользователя или группы"));
    EXPECT_EQ(stored(nameless), QStringList());
    EXPECT_EQ(w->FDataset->State(), TDataSetState::Insert) << "the new row waits for its name";

    typeName(w.get(), QStringLiteral("NEWCOMER"));
    formsfx::look(w.get(), QStringLiteral("users_new_row"));
    w->aSave->trigger();
    EXPECT_EQ(w->FDataset->State(), TDataSetState::Browse);
    EXPECT_EQ(stored(QStringLiteral("name = 'NEWCOMER'")), QStringList{QStringLiteral("NEWCOMER/0")});
    EXPECT_EQ(stored(nameless), QStringList());
    EXPECT_EQ(names(w.get()).size(), listed + 1);
    {
        // A new user is one of everybody, a user who may change his password
        // and whose password is empty until he does.
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("select u.group_id, u.ftype, u.can_change_pass, "
                              "(select count(*) from user_group_members m where m.member_id = u.group_id "
                              "and m.group_id = -1) from user_groups u where u.name = 'NEWCOMER'"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("0"));
        EXPECT_EQ(q.value(2).toInt(), 1);
        EXPECT_EQ(q.value(3).toInt(), 1) << "a member of the group of everybody";
        TpdUserGroup stored(s.get());
        stored.Load(q.value(0).toLongLong());
        EXPECT_NE(stored.CheckPassword(QString()), TpdUserGroup::pcWrong) << "the empty password opens";
        EXPECT_EQ(stored.CheckPassword(QStringLiteral("x")), TpdUserGroup::pcWrong);
    }

    // An existing user's name is no longer typed over: it is the login.
    w->aEdit->trigger();
    GridView *g = w->Grid;
    g->setFocusedColumn(g->columns()->indexOf(QStringLiteral("Name")));
    EXPECT_FALSE(g->showEditor());
    w->FDataset->Cancel();

    // Deleted, the user stays in the table marked deleted ...
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    ASSERT_TRUE(w->FDataset->Locate(QStringLiteral("Name"), QStringLiteral("NEWCOMER")));
    w->aDelete->trigger();
    EXPECT_EQ(stored(QStringLiteral("name = 'NEWCOMER'")), QStringList{QStringLiteral("NEWCOMER/1")});
    EXPECT_FALSE(names(w.get()).contains(QStringLiteral("NEWCOMER")));
    w.reset();

    // ... and does not come back at the next start.
    formsfx::login(QStringLiteral("Boss"));
    TParamsDBGrid again;
    auto next = open(again);
    EXPECT_FALSE(names(next.get()).contains(QStringLiteral("NEWCOMER")));
    EXPECT_EQ(names(next.get()).size(), listed);
    EXPECT_EQ(stored(QStringLiteral("name = 'NEWCOMER'")), QStringList{QStringLiteral("NEWCOMER/1")});
}

TEST_F(UserGroupsWindowTest, ListModeTwoOffersGroupsOnlyAndModeOneEveryoneNotBlocked)
{
    // Mode 2 is what a group's access column chooses from: a user chosen
    // there would make the group nobody's.
    const struct
    {
        int mode;
        bool users, groups;
    } cases[] = {{2, false, true}, {1, true, true}};
    for (const auto &c : cases) {
        TParamsDBGrid params;
        params.ListMode = c.mode;
        auto w = open(params);
        const QStringList listed = names(w.get());
        EXPECT_EQ(listed.contains(QStringLiteral("ADMINISTRATORS")), c.groups) << "mode " << c.mode;
        EXPECT_EQ(listed.contains(QStringLiteral("Boss"), Qt::CaseInsensitive), c.users) << "mode " << c.mode;
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("select count(*) from user_groups where ftype = '1' and coalesce(status, 0) <> 1"));
        ASSERT_TRUE(q.next());
        if (c.mode == 2) {
            EXPECT_EQ(listed.size(), q.value(0).toInt()) << "every group, nothing else";
        }
    }
}

TEST_F(UserGroupsWindowTest, OnlyAdministratorsAddOrChangeUsersHere)
{
    // A user who only chooses a group here adds nobody.
    const struct
    {
        const char *who;
        bool writable;
    } cases[] = {{"Ann", false}, {"Boss", true}};
    for (const auto &c : cases) {
        formsfx::login(QString::fromLatin1(c.who));
        TParamsDBGrid params;
        auto w = open(params);
        EXPECT_EQ(w->aInsert->isEnabled(), c.writable) << c.who;
        EXPECT_EQ(w->aDelete->isEnabled(), c.writable) << c.who;
        if (!c.writable) {
            w->aInsert->trigger();
            EXPECT_NE(w->FDataset->State(), TDataSetState::Insert) << c.who;
        }
    }
}

} // namespace
