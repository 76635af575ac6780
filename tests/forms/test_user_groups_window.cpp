// The users and groups window: a user added with "Добавить" is saved only
// once named, and a deleted one stays deleted in the next session; what each
// list mode lists; what a plain user sees; who may delete whom.
#include "form_user_groups.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "shipped_store.h"
#include "sys_register.h"
#include "sys_user_group.h"
#include <QApplication>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {

// Each test runs as Boss with the shipped settings loaded. The helpers write rows and read them
// back through sessions of their own, so a check of the table tells what was really stored, while
// shown() and names() tell what the window's grid displays. Most tests compare the two views.
class UserGroupsWindowTest : public FormsTest
{
protected:
    void SetUp() override
    {
        formsfx::login(QStringLiteral("Boss"));
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
    }
    void TearDown() override
    {
        // The settings loaded in SetUp are dropped before the base class tears down, so they do
        // not carry over into the next test.
        VeltraStore().Clear();
        FormsTest::TearDown();
    }

    // A user or group written by another session: of type Type, with Status,
    // owned by Owner and a member of the groups Groups.
    static void addUserGroup(const QString &Name, const QString &Owner, int Type = 0, int Status = 0,
                             const QList<TObjectID> &Groups = {-1}, const QString &WebPass = QString())
    {
        // A session apart from the logged-in one. The tests call this before open(), so the window
        // finds the rows when it first reads its list.
        std::unique_ptr<TSDSession> s(formsfx::connect());
        std::unique_ptr<TpdUserGroupList> list(TPDListCreate<TpdUserGroupList>::Empty(s.get()));
        TpdUserGroup *u = list->New();
        u->SetName(Name);
        u->SetServerPass(WebPass);
        u->Save();
        // Type, status and owner are set by a direct update on the same connection, after Save,
        // because the row must exist and have its id first. This also allows states the window
        // itself would not produce, such as an owner other than the user logged in.
        QSqlQuery q(s->DataConnection());
        q.prepare(QStringLiteral("update user_groups set ftype = :t, status = :s, owner = :o where group_id = :id"));
        q.bindValue(QStringLiteral(":t"), QString::number(Type));
        q.bindValue(QStringLiteral(":s"), Status);
        q.bindValue(QStringLiteral(":o"), Owner);
        q.bindValue(QStringLiteral(":id"), u->GetID());
        // An ASSERT leaves only this helper, not the test that called it. On a failed update the
        // commit below is not reached.
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        std::unique_ptr<TpdUserGroupMemberList> members(TPDListCreate<TpdUserGroupMemberList>::Empty(s.get()));
        // One membership is added per id. An empty list adds none, which is how DELNONE comes to
        // belong to no group; the default -1 is the group of everybody.
        for (TObjectID g : Groups) {
            TpdUserGroup group(s.get());
            group.Load(g);
            members->AddMember(&group, u, true);
        }
        // The commit comes last, so the row, its update and its memberships are complete before
        // other sessions look at them.
        s->Commit();
    }
    // What the column of field Field shows in the row named Name.
    static QString shown(TFormUserGroups *W, const QString &Name, const QString &Field)
    {
        GridDataController *c = W->Grid->controller();
        // The row is found by the column called Name, while the value is taken from the column
        // bound to Field. These are two different lookups: indexOf goes by column name,
        // indexOfField by the data field.
        const int name = W->Grid->columns()->indexOf(QStringLiteral("Name"));
        const int column = W->Grid->columns()->indexOfField(Field);
        // p is a position in the grid as displayed; sourceRowAt turns it into the row number that
        // sourceDisplayText expects. The first row with a matching name wins.
        for (int p = 0; p < c->dataRowCount(); ++p)
            if (c->sourceDisplayText(c->sourceRowAt(p), name) == Name)
                return c->sourceDisplayText(c->sourceRowAt(p), column);
        // ADD_FAILURE is used because ASSERT cannot stand in a function that returns a value.
        // Without it a missing row would look like an empty cell, and a check that expects empty
        // text would pass by mistake.
        ADD_FAILURE() << "no row " << Name.toStdString();
        return QString();
    }

    // Params is handed over by address, so callers declare it before the window; being destroyed
    // in reverse order, the window then goes first. Set ListMode before the call, since the window
    // gets its parameters before it is shown.
    static std::unique_ptr<TFormUserGroups> open(TParamsDBGrid &Params)
    {
        auto w = std::make_unique<TFormUserGroups>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&Params);
        w->resize(560, 300);
        w->show();
        // Handles the events that show() has queued, so the grid is ready before a test reads it
        // or types into it.
        QApplication::processEvents();
        return w;
    }
    // The names the window lists.
    static QStringList names(TFormUserGroups *W)
    {
        // Names come in display order, one per data row, through the same mapping from position to
        // source row as in shown().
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
        // A new session sees what has been committed, not what the window still holds unsaved.
        // This is what makes an empty result a proof that nothing was written.
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        // Where is pasted into the statement as it stands, so it must be a complete condition with
        // its own quotes. A null name is returned as '<null>', which keeps it apart from an empty
        // one, and the order by id makes the list comparable.
        q.exec(QStringLiteral("select coalesce(name, '<null>'), status from user_groups where ") + Where +
               QStringLiteral(" order by group_id"));
        // Each row becomes name/status: NEWCOMER/0 is an active user, NEWCOMER/1 the same user
        // marked deleted.
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        return rows;
    }
    // Types Text into the Name cell of the current row and presses Enter.
    static void typeName(TFormUserGroups *W, const QString &Text)
    {
        GridView *g = W->Grid;
        // The editor opens in the focused column of the current row, so the column is chosen first
        // and the caller must already be on the right row.
        g->setFocusedColumn(g->columns()->indexOf(QStringLiteral("Name")));
        ASSERT_TRUE(g->showEditor()) << "the name of a new user can be typed";
        // The cell editor is a child of the grid and exists only while it is open, hence the
        // search after showEditor(). The keys go straight to it, and Enter ends the edit.
        auto *editor = g->findChild<QLineEdit *>();
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, Text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
};

TEST_F(UserGroupsWindowTest, ANewUserIsSavedOnlyWithANameAndADeletedOneStaysDeleted)
{
    // Matches a name that is null, empty or only spaces: trim leaves null or an empty string, and
    // coalesce turns null into the empty string.
    const QString nameless = QStringLiteral("coalesce(trim(name), '') = ''");
    TParamsDBGrid params;
    auto w = open(params);
    // The count before anything is added. It is the reference for one more row after the save and
    // for the same number again after the deletion.
    const int listed = names(w.get()).size();

    // "Добавить" and at once "Сохранить": nothing is written.
    w->aInsert->trigger();
    // The later steps make sense only on a new row, so the test stops here if the insert did not
    // start.
    ASSERT_EQ(w->FDataset->State(), TDataSetState::Insert);
    EXPECT_EQ(errorOf([&] { w->aSave->trigger(); }), QStringLiteral("Не введено имя пользователя или группы"));
    EXPECT_EQ(stored(nameless), QStringList());
    EXPECT_EQ(w->FDataset->State(), TDataSetState::Insert) << "the new row waits for its name";

    typeName(w.get(), QStringLiteral("NEWCOMER"));
    formsfx::look(w.get(), QStringLiteral("users_new_row"));
    {
        // His first password comes from the administrator who adds him.
        ScriptedUi ui;
        // The same text is scripted twice, for the prompts that the save raises, and CheckPassword
        // is tried with it below. The inner block ends this script before the deletion sets up its
        // own.
        ui.inputs = {QStringLiteral("Newcomer-1"), QStringLiteral("Newcomer-1")};
        w->aSave->trigger();
    }
    EXPECT_EQ(w->FDataset->State(), TDataSetState::Browse);
    // The list must hold exactly this one entry, so a second row with the same name would fail the
    // check as well as a missing one.
    EXPECT_EQ(stored(QStringLiteral("name = 'NEWCOMER'")), QStringList{QStringLiteral("NEWCOMER/0")});
    EXPECT_EQ(stored(nameless), QStringList());
    EXPECT_EQ(names(w.get()).size(), listed + 1);
    {
        // A new user is one of everybody, a user who may change his password
        // and who logs in with the password he was given, never an empty one.
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("select u.group_id, u.ftype, u.can_change_pass, "
                              "(select count(*) from user_group_members m where m.member_id = u.group_id "
                              "and m.group_id = -1) from user_groups u where u.name = 'NEWCOMER'"));
        ASSERT_TRUE(q.next());
        // ftype is compared as text; '0' is a user, where '1' is a group.
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("0"));
        EXPECT_EQ(q.value(2).toInt(), 1);
        EXPECT_EQ(q.value(3).toInt(), 1) << "a member of the group of everybody";
        // This local object hides the helper stored() until the end of the block, so the helper
        // cannot be called in here.
        TpdUserGroup stored(s.get());
        stored.Load(q.value(0).toLongLong());
        // pcHash shows that the password matched in its hashed form. The empty password is tried
        // too, because a user saved without any would let it through.
        EXPECT_EQ(stored.CheckPassword(QStringLiteral("Newcomer-1")), TpdUserGroup::pcHash);
        EXPECT_EQ(stored.CheckPassword(QString()), TpdUserGroup::pcWrong);
    }

    // An existing user's name is no longer typed over: it is the login.
    w->aEdit->trigger();
    GridView *g = w->Grid;
    g->setFocusedColumn(g->columns()->indexOf(QStringLiteral("Name")));
    // The same call opened the editor in typeName() while the row was new. Here it must refuse,
    // although the dataset has been put into editing by aEdit.
    EXPECT_FALSE(g->showEditor());
    // Leaves the edit before the test moves to another row and deletes.
    w->FDataset->Cancel();

    // Deleted, the user stays in the table marked deleted ...
    ScriptedUi ui;
    // Yes answers the question raised by the deletion.
    ui.answers = {UiButton::Yes};
    // Deletion works on the current row, so the dataset is placed on the user first. A failed
    // search has to stop the test, or another user would be deleted.
    ASSERT_TRUE(w->FDataset->Locate(QStringLiteral("Name"), QStringLiteral("NEWCOMER")));
    w->aDelete->trigger();
    // The row is still in the table, now with status 1, while the grid no longer lists it.
    EXPECT_EQ(stored(QStringLiteral("name = 'NEWCOMER'")), QStringList{QStringLiteral("NEWCOMER/1")});
    EXPECT_FALSE(names(w.get()).contains(QStringLiteral("NEWCOMER")));
    // The window is closed before the new login, so the next one is built from what the new
    // session reads rather than from lists already loaded.
    w.reset();

    // ... and does not come back at the next start.
    formsfx::login(QStringLiteral("Boss"));
    TParamsDBGrid again;
    auto next = open(again);
    EXPECT_FALSE(names(next.get()).contains(QStringLiteral("NEWCOMER")));
    // Back at the starting count: the deleted user is gone and no other row was lost or gained.
    EXPECT_EQ(names(next.get()).size(), listed);
    EXPECT_EQ(stored(QStringLiteral("name = 'NEWCOMER'")), QStringList{QStringLiteral("NEWCOMER/1")});
}

TEST_F(UserGroupsWindowTest, TheColumnsShowTheUsersAndNeverTheWebPassword)
{
    // The password contains "secret", the text searched for in every row further down.
    addUserGroup(QStringLiteral("WEBUSER"), QStringLiteral("Boss"), 0, 0, {-1}, QStringLiteral("secret7"));
    addUserGroup(QStringLiteral("LOCKED"), QStringLiteral("Boss"), 0, 2);
    TParamsDBGrid params;
    auto w = open(params);
    GridColumnSet *cols = w->Grid->columns();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Пользователи"));
    // The expected state of each column while browsing. Name is read-only here although a new row
    // lets it be typed, so the flag alone does not tell when the editor opens.
    const struct
    {
        const char *field, *caption;
        bool readOnly, visible;
    } columns[] = {{"Name", "Имя", true, true},           {"Description", "Описание", false, true},
                   {"ServerLogin", "Web логин", false, true}, {"ServerPass", "Web пароль", false, true},
                   {"IsGroup", "Группа", true, true},     {"IsAdmin", "Админ", true, true},
                   {"GTypeName", "Тип", true, true},      {"Status.ValueIndex", "Статус", false, true},
                   {"MolID", "Сотрудник", false, true},   {"Owner", "Владелец", true, true},
                   {"ChangeTime", "Время изменения", true, true}, {"LoginTime", "Вход", true, true},
                   {"ID", "ID", true, false}};
    for (const auto &c : columns) {
        const int i = cols->indexOfField(QString::fromLatin1(c.field));
        // A field without a column gives a negative index, which must not reach at() below.
        ASSERT_GE(i, 0) << c.field;
        EXPECT_EQ(cols->at(i).caption, QString::fromUtf8(c.caption)) << c.field;
        EXPECT_EQ(cols->at(i).readOnly, c.readOnly) << c.field;
        EXPECT_EQ(cols->at(i).visible, c.visible) << c.field;
    }
    EXPECT_EQ(cols->at(cols->indexOf(QStringLiteral("Name"))).width, 168);

    // The web password: a mark where there is one, never its text.
    EXPECT_EQ(shown(w.get(), QStringLiteral("WEBUSER"), QStringLiteral("ServerPass")), QStringLiteral("*"));
    // Ann has no web password, so her cell stays empty. A mark in every row would tell nothing and
    // must fail here.
    EXPECT_EQ(shown(w.get(), QStringLiteral("Ann"), QStringLiteral("ServerPass")), QString());
    // Only the column of this index matters; siblingAtRow moves it through the rows. The loop asks
    // the model through data(), a second way to the cell text beside the one shown() uses, and
    // neither may give the password away.
    const QModelIndex cell = w->Grid->controller()->index(0, cols->indexOfField(QStringLiteral("ServerPass")));
    for (int p = 0; p < w->Grid->controller()->dataRowCount(); ++p)
        EXPECT_FALSE(w->Grid->controller()->data(cell.siblingAtRow(p)).toString().contains(QStringLiteral("secret")));

    // The status by name; the flags of a group and of an administrator.
    EXPECT_EQ(shown(w.get(), QStringLiteral("WEBUSER"), QStringLiteral("Status.ValueIndex")), QStringLiteral("Активен"));
    // LOCKED was written with status 2, WEBUSER with 0; the column must show the names of these
    // values, not the numbers.
    EXPECT_EQ(shown(w.get(), QStringLiteral("LOCKED"), QStringLiteral("Status.ValueIndex")),
              QStringLiteral("Заблокирован"));
    EXPECT_EQ(shown(w.get(), QStringLiteral("LOCKED"), QStringLiteral("Owner")), QStringLiteral("Boss"));
    // Only a difference between the two rows is required, so the test does not depend on how a set
    // or cleared flag is drawn.
    EXPECT_NE(shown(w.get(), QStringLiteral("ADMINISTRATORS"), QStringLiteral("IsGroup")),
              shown(w.get(), QStringLiteral("Ann"), QStringLiteral("IsGroup")));
    EXPECT_NE(shown(w.get(), QStringLiteral("Boss"), QStringLiteral("IsAdmin")),
              shown(w.get(), QStringLiteral("Ann"), QStringLiteral("IsAdmin")));
    // This database keeps no employees: the column is left without its list.
    EXPECT_NE(cols->at(cols->indexOf(QStringLiteral("MolID"))).editorKind, GridEditorKind::Lookup);
}

TEST_F(UserGroupsWindowTest, EachListModeListsItsOwnUsersAndGroups)
{
    // Two users that tell the modes apart: one with status 2, listed in modes 1 and 4, and one of
    // type 8, which none of the four modes may list.
    addUserGroup(QStringLiteral("MODEBLOCKED"), QStringLiteral("Boss"), 0, 2);
    addUserGroup(QStringLiteral("MODEINTERNAL"), QStringLiteral("Boss"), 8);
    // Mode 2 is what a group's access column chooses from: a user chosen
    // there would make the group nobody's; mode 3 who may log in.
    const struct
    {
        int mode;
        bool user, group, blocked, internal;
    } cases[] = {{1, true, false, true, false},
                 {2, false, true, false, false},
                 {3, true, false, false, false},
                 {4, true, true, true, false}};
    for (const auto &c : cases) {
        TParamsDBGrid params;
        params.ListMode = c.mode;
        auto w = open(params);
        const QStringList listed = names(w.get());
        // One known row stands for each kind: ADMINISTRATORS for the groups, Ann for the ordinary
        // users.
        EXPECT_EQ(listed.contains(QStringLiteral("ADMINISTRATORS")), c.group) << "mode " << c.mode;
        EXPECT_EQ(listed.contains(QStringLiteral("Ann")), c.user) << "mode " << c.mode;
        EXPECT_EQ(listed.contains(QStringLiteral("MODEBLOCKED")), c.blocked) << "mode " << c.mode;
        EXPECT_EQ(listed.contains(QStringLiteral("MODEINTERNAL")), c.internal) << "mode " << c.mode;
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        // Counts the groups not marked deleted. A null status counts as 0 and so stays in; a plain
        // comparison with 1 would drop such rows.
        q.exec(QStringLiteral("select count(*) from user_groups where ftype = '1' and coalesce(status, 0) <> 1"));
        ASSERT_TRUE(q.next());
        // The count holds for mode 2 alone, the only mode that lists groups without users.
        if (c.mode == 2) {
            EXPECT_EQ(listed.size(), q.value(0).toInt()) << "every group, nothing else";
        }
        // Who may log in is only looked at, with the short columns.
        EXPECT_EQ(w->aInsert->isEnabled(), c.mode != 3) << "mode " << c.mode;
        GridColumnSet *cols = w->Grid->columns();
        // Both directions are checked: these columns must be hidden in mode 3 and visible in modes
        // 1, 2 and 4.
        for (const char *hidden : {"ServerLogin", "ServerPass", "IsAdmin", "IsGroup", "GTypeName", "Status.ValueIndex",
                                   "ChangeTime", "Owner", "LoginTime"})
            EXPECT_EQ(cols->at(cols->indexOfField(QString::fromLatin1(hidden))).visible, c.mode != 3)
                << hidden << " mode " << c.mode;
        for (const char *kept : {"Name", "Description", "MolID"})
            EXPECT_TRUE(cols->at(cols->indexOfField(QString::fromLatin1(kept))).visible) << kept;
    }
}

TEST_F(UserGroupsWindowTest, APlainUserSeesNoAdministrators)
{
    const struct
    {
        const char *who;
        bool seesAdmins;
    } cases[] = {{"Ann", false}, {"Boss", true}};
    for (const auto &c : cases) {
        // The login comes before the window is opened, since what it lists depends on the current
        // user. The previous window is already gone, as it lives for one pass of the loop.
        formsfx::login(QString::fromLatin1(c.who));
        TParamsDBGrid params;
        auto w = open(params);
        const QStringList listed = names(w.get());
        // Bob must be listed for both users. Without this check an empty list would pass as one
        // that hides the administrators.
        EXPECT_TRUE(listed.contains(QStringLiteral("Bob"))) << c.who;
        EXPECT_EQ(listed.contains(QStringLiteral("Boss")), c.seesAdmins) << c.who;
    }
}

TEST_F(UserGroupsWindowTest, OnlyTheOwnerDeletesAUserOfExactlyOneGroup)
{
    // Boss is logged in throughout. Three cases break one condition each: DELNONE is in no group,
    // DELTWO in two, DELOTHER is owned by Bob. DELONE meets both, and its empty error text means
    // that the deletion succeeds.
    const struct
    {
        const char *name, *owner;
        QList<TObjectID> groups;
        const char *error;
    } cases[] = {{"DELONE", "Boss", {-1}, ""},
                 {"DELNONE", "Boss", {}, "нет прав на удаление пользователя."},
                 {"DELTWO", "Boss", {kEveryoneID, kAdministratorsID}, "нет прав на удаление пользователя."},
                 {"DELOTHER", "Bob", {-1}, "нет прав на удаление пользователя."}};
    // All users are written before the window opens, so that its list includes them.
    for (const auto &c : cases)
        addUserGroup(QString::fromLatin1(c.name), QString::fromLatin1(c.owner), 0, 0, c.groups);
    TParamsDBGrid params;
    auto w = open(params);
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        ASSERT_TRUE(w->FDataset->Locate(QStringLiteral("Name"), name)) << c.name;
        ScriptedUi ui;
        // Yes is scripted for the refused cases too, so a user who remains was kept by the rights
        // check and not by the answer.
        ui.answers = {UiButton::Yes};
        EXPECT_EQ(errorOf([&] { w->aDelete->trigger(); }), QString::fromUtf8(c.error)) << c.name;
        const QString where = QStringLiteral("name = '%1'").arg(name);
        // Tests the first character of the text. It is zero for "", so DELONE is expected with
        // status 1, while the three refused users must keep status 0.
        const QString status = *c.error ? QStringLiteral("/0") : QStringLiteral("/1");
        EXPECT_EQ(stored(where), QStringList{name + status}) << c.name;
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
            // A disabled action ignores trigger(), so the dataset must not enter Insert even when
            // the action is called from code.
            w->aInsert->trigger();
            EXPECT_NE(w->FDataset->State(), TDataSetState::Insert) << c.who;
        }
    }
}

} // namespace
