// The administration of users and groups as an administrator and as a plain
// user drive it: the list window of the task tree, the properties dialog, the
// picker and the password dialogs, by key and action on the shared
// installation's database; rights taken away in another session.
#include "form_class_browser.h"
#include "form_icon_select.h"
#include "form_tree_dlg.h"
#include "shell_catalogue.h"
#include "catalogue_test_classes.h"
#include "docflow_register.h"
#include "flow_dialog_forms.h"
#include "flow_pd_address.h"
#include "flow_pd_program.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "flow_pd_update.h"
#include "flow_proc_factory.h"
#include "mapper_tables.h"
#include "error_of.h"
#include "form_user_groups.h"
#include "grid_view.h"
#include "grid_data_controller.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "sys_functions.h"
#include "form_user_group_details.h"
#include "form_veltra_tree_rights.h"
#include "fb_database.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "login_frames.h"
#include "shell_first_start.h"
#include "main_form.h"
#include "shell_fixture.h"
#include "shell_login.h"
#include "sys_admin.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include "fw_pd_list_dataset.h"
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace shellfx;

namespace {
// Runs Step on the next modal window of class T once it shows.
template <class T> void onModal(std::function<void(T *)> Step)
{
    // The timer polls every 10 ms because a modal dialog blocks its caller in its own event loop,
    // so a Step must be registered before the click, key or action that opens the dialog. The
    // timer keeps firing inside that loop and finds the dialog there.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, Step] {
        // Only the topmost modal window counts, and a window of another class is passed over until
        // the next tick. This lets a Step register a second onModal for a dialog nested in its
        // own: the outer dialog does not match T, so the inner Step waits for the inner dialog.
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before Step runs, because Step may open further dialogs whose event loops
            // would fire the timer again and run Step twice on the same window.
            timer->stop();
            timer->deleteLater();
            Step(d);
        }
    });
    // A Step whose window never comes simply does not run. The tests therefore record in a
    // captured variable that the Step ran, or what it saw, and check that afterwards.
    timer->start();
}

// Types Text key by key, Cyrillic included (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *Target, const QString &Text)
{
    // The key code is left unknown and the character travels as the event's text, which is what a
    // line edit inserts. The events go straight to Target, so it needs no focus and the text is
    // there when the call returns.
    for (const QChar ch : Text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(Target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(Target, &release);
    }
}

// Renders the widget into a PNG under "looks" in the working directory for a person to look at.
// The outcome of the save is not checked, so a picture never decides a test.
void look(QWidget *w, const QString &name)
{
    QDir().mkpath(QStringLiteral("looks"));
    w->grab().save(QStringLiteral("looks/") + name + QStringLiteral(".png"));
}

// Reads column 0 of the top-level rows only, in display order; child rows are not included. The
// user lists, the pickers and the rights lists are flat, so this gives their whole content.
QStringList names(QTreeWidget *v)
{
    QStringList out;
    for (int i = 0; i < v->topLevelItemCount(); ++i)
        out << v->topLevelItem(i)->text(0);
    return out;
}

// Replaces the selection by the rows whose first column is in the given list. Names without a row
// are ignored, so callers that depend on a row check it by the result of the action.
void select(QTreeWidget *v, const QStringList &rows)
{
    v->clearSelection();
    for (int i = 0; i < v->topLevelItemCount(); ++i)
        if (rows.contains(v->topLevelItem(i)->text(0))) {
            // The Select flag adds the row to the selection; the plain setCurrentItem would drop
            // the rows selected before it. The last matching row ends up as the current one.
            v->setCurrentItem(v->topLevelItem(i), 0, QItemSelectionModel::Select);
        }
}

// A second session on the installation's database, as another user's program has.
std::unique_ptr<TSDSession> otherSession()
{
    // Uses the same database and account settings as the login frame offers, but a connection of
    // its own. It therefore sees only what the main window has committed, and the main window sees
    // its changes only after Commit. The caller owns the session, and objects loaded from it must
    // go first.
    return std::unique_ptr<TSDSession>(OpenFirebirdSession(TFrameSDIBLogin::OfferedDatabase(), ReadDbAccount()));
}

// Returns the first column of the first row as a number. A failed statement or an empty result
// gives -1, which no count can be, so a broken query cannot pass for a count of 0; an SQL null
// reads as 0.
int scalar(const QString &sql)
{
    // A fresh session for each call, so the value is what is committed at this moment. The query
    // is declared after the session and is destroyed before it.
    auto s = otherSession();
    QSqlQuery q(s->DataConnection());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Runs one statement in a session of its own and commits it, the way a change by another program
// reaches the database. The assertion leaves only this helper: a failed statement marks the test
// as failed, but the test's next line still runs.
void exec(const QString &sql)
{
    auto s = otherSession();
    QSqlQuery q(s->DataConnection());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << " " << q.lastError().text().toStdString();
    s->Commit();
}

// Common ground of the tests: one installation shared by them all, and a main window made by
// start() for a given user. Database rows are not rolled back between tests, so a test that leaves
// rights or process rows behind has to delete them itself.
class AdminWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sharedInstallation();
        registerShellWindows();
    }
    void TearDown() override
    {
        // The window is null when a test ended before start(). The sub-windows are closed while
        // the main window and the login still exist, then the main window goes, then the login it
        // worked under.
        if (w)
            w->MdiArea->closeAllSubWindows();
        w.reset();
        logout();
        // Removes the ini file that holds the unattended login, so the next test does not log in
        // as this test's user.
        QFile::remove(sharedInstallation().exeIni());
    }
    // Logs a user in and shows a new main window. It may be called again within a test to change
    // the user. The previous window is destroyed before the logout, and the unattended login is
    // prepared before FormCreate, which needs it to get past the login without a dialog.
    void start(const QString &user, const QString &password)
    {
        w.reset();
        logout();
        autologin(user, password);
        w = std::make_unique<TMainForm>();
        ASSERT_TRUE(w->FormCreate());
        w->resize(1000, 700);
        w->show();
    }
    // Searches the whole task tree, nested nodes included, by the node's number. The result is
    // null when the user's tree does not show the node, which is how missing rights appear to a
    // test.
    QTreeWidgetItem *treeItem(qint64 Num)
    {
        for (QTreeWidgetItemIterator it(w->TreeView); *it; ++it)
            if (TpdTree *n = w->NodeOf(*it); n && n->Num() == Num)
                return *it;
        return nullptr;
    }
    // Opens the node as the user does: Enter on its row of the task tree.
    void openByKey(QTreeWidgetItem *item)
    {
        w->TreeView->setCurrentItem(item);
        key(w->TreeView, Qt::Key_Return);
    }
    // Opens node 6105 and returns its window, or null when the node is not in the tree, no window
    // opened, or the active window is of another class. The pointer belongs to the MDI area and is
    // valid only until its sub-window closes.
    TFormUserGroupDetails *openUsers()
    {
        QTreeWidgetItem *item = treeItem(6105);
        if (!item)
            return nullptr;
        openByKey(item);
        QMdiSubWindow *sub = w->MdiArea->activeSubWindow();
        return sub ? qobject_cast<TFormUserGroupDetails *>(sub->widget()) : nullptr;
    }
    // A key in a list of the main window, which is made active again first
    // (a closed modal dialog leaves no active window on this platform).
    void key(QWidget *Target, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        // The order matters: a widget takes the keyboard focus only in an active window, so the
        // main window is activated before setFocus. Pending events are handled afterwards, so
        // queued updates of the lists are done when the caller looks at them.
        QApplication::setActiveWindow(w.get());
        Target->setFocus();
        QTest::keyClick(Target, Qt::Key(Key), Modifiers);
        QCoreApplication::processEvents();
    }
    // Gives the tree_id behind a node number, or -1 when no such node is stored.
    static TObjectID nodeID(qint64 Num) { return scalar(QStringLiteral("select tree_id from tree where num=%1").arg(Num)); }

    // Null until start() and again after TearDown.
    std::unique_ptr<TMainForm> w;
};
} // namespace

// Each case opens the new-user dialog with F2, fills it key by key and presses OK. The counts of
// users and of memberships are taken before and after, so a refused case must leave both tables as
// they were and a saved one must add exactly one row to each.
TEST_F(AdminWindows, AnAdministratorAddsAUserAndHostileInputSavesNothing)
{
    ScriptedUi ui;
    start(kAdmin, kAdminPassword);
    TFormUserGroupDetails *f = openUsers();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->IsAdmin());
    EXPECT_TRUE(names(f->lvUsers).contains(QStringLiteral("EVERYONE")));
    look(f, QStringLiteral("admin_users_list"));

    // One row of input with the expected outcome. The fiscal flag sets the stricter password rule
    // for that case only: three characters are refused under it and seven are accepted, while four
    // pass without it.
    struct Case
    {
        const char *what;
        QString name, password, confirm;
        bool fiscal;
        QString message; // empty: saved
    } cases[] = {
        {"no name", QString(), QStringLiteral("pw12"), QStringLiteral("pw12"), false,
         QStringLiteral("Не введено имя пользователя или группы")},
        {"blanks only", QStringLiteral("   "), QStringLiteral("pw12"), QStringLiteral("pw12"), false,
         QStringLiteral("Не введено имя пользователя или группы")},
        {"another letter case of a taken name", QStringLiteral("aDmIn"), QStringLiteral("pw12"),
         QStringLiteral("pw12"), false, QStringLiteral("Имя ADMIN уже занято.")},
        {"confirmation differs", QStringLiteral("ivanov"), QStringLiteral("pw12"), QStringLiteral("pw13"), false,
         kPasswordMismatchText},
        {"short password in fiscal mode", QStringLiteral("ivanov"), QStringLiteral("pw1"), QStringLiteral("pw1"),
         true, kFiscalPasswordText},
        {"quotes", QStringLiteral("o'brien \"x\""), QStringLiteral("p'w\"1"), QStringLiteral("p'w\"1"), false,
         QString()},
        {"Cyrillic", QStringLiteral("петров"), QStringLiteral("Пароль1"), QStringLiteral("Пароль1"), true, QString()},
        {"very long", QString(300, QChar(0x0416)), QStringLiteral("pw12"), QStringLiteral("pw12"), false, QString()},
    };
    for (const Case &c : cases) {
        // Read afresh for each case, because the saved cases raise the counts for those after
        // them.
        const int before = scalar(QStringLiteral("select count(*) from user_groups"));
        const int membersBefore = scalar(QStringLiteral("select count(*) from user_group_members"));
        // Assigned through a returned reference and seen by the whole process, so every case sets
        // it, and it is put back to false after the loop.
        FiscalMode() = c.fiscal;
        ui.clear();
        bool dialogSeen = false;
        // The Step captures by reference, which holds because the dialog runs inside the key()
        // call below and has closed before this loop iteration ends.
        onModal<TFormUserGroupDetail>([&](TFormUserGroupDetail *d) {
            dialogSeen = true;
            look(d, QStringLiteral("admin_user_new"));
            typeText(d->edName, c.name);
            typeText(d->edPassword, c.password);
            typeText(d->edConfirm, c.confirm);
            d->edName->setFocus();
            QTest::mouseClick(d->btOK, Qt::LeftButton);
            // A refused save keeps the dialog open.
            if (d->isVisible())
                QTest::mouseClick(d->btCancel, Qt::LeftButton);
        });
        f->lvUsers->setFocus();
        // Returns only when the dialog has closed. Had no dialog opened, dialogSeen would still be
        // false and the next line would end the test before it judges the counts.
        key(f->lvUsers, Qt::Key_F2);
        ASSERT_TRUE(dialogSeen) << c.what;
        if (c.message.isEmpty()) {
            EXPECT_EQ(ui.messages(), QStringList()) << c.what;
            // The stored form of a name: surrounding blanks cut off, upper case, at most 250
            // characters. The 300 letters of the last case are thus expected back as 250, and the
            // name with quotes keeps its quotes.
            const QString stored = c.name.trimmed().toUpper().left(250);
            EXPECT_TRUE(names(f->lvUsers).contains(stored)) << c.what;
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_groups"))
                      , before + 1) << c.what;
            // The one extra membership is the new user's place in EVERYONE, which is checked by
            // name further down.
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_group_members"))
                      , membersBefore + 1) << c.what;
            // The user logs in with the typed password, in another letter case too.
            auto s = otherSession();
            // This list stays empty until the user is found and then owns the copy, because the
            // list of all users is freed at the end of the inner block and its items with it.
            std::unique_ptr<TpdUserGroupList> l(TPDListCreate<TpdUserGroupList>::Empty(s.get()));
            TpdUserGroup *u = nullptr;
            {
                std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
                for (int i = 0; i < all->Count() && !u; ++i)
                    if (all->Items(i)->Name() == stored)
                        u = l->AppendCopy(all->Items(i));
            }
            ASSERT_TRUE(u) << c.what;
            // The typed password is checked in lower case, so "Пароль1" must also be accepted as
            // "пароль1". The test accepts any answer but pcWrong and does not depend on which kind
            // of match it was.
            EXPECT_NE(u->CheckPassword(c.password.toLower()), TpdUserGroup::pcWrong) << c.what;
            EXPECT_TRUE(u->IsMemberOfName(SysGroups::Everyone)) << c.what;
        } else {
            // Exactly one message: a refusal must neither be silent nor be followed by a second
            // complaint about another field.
            EXPECT_EQ(ui.messages(), QStringList{c.message}) << c.what;
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_groups")), before) << c.what;
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_group_members")), membersBefore) << c.what;
        }
    }
    // Back to the ordinary mode for the tests that follow in this process.
    FiscalMode() = false;
}

// Deletes a selection of two system groups and one ordinary user at once. One question covers the
// whole selection and one message covers both system groups, while the user is still deleted.
TEST_F(AdminWindows, DeletingMarksTheUserAndSparesTheSystemRecordsWithOneMessage)
{
    const qint64 id = addUser(QStringLiteral("LEAVER"), QStringLiteral("pw"));
    ScriptedUi ui;
    start(kAdmin, kAdminPassword);
    TFormUserGroupDetails *f = openUsers();
    ASSERT_TRUE(f);
    select(f->lvUsers, {QStringLiteral("EVERYONE"), QStringLiteral("ADMINISTRATORS"), QStringLiteral("LEAVER")});
    // The scripted answer stands in for the user's click on the question box, so no real message
    // box blocks the test.
    ui.answers = {UiButton::Ok};
    f->lvUsers->setFocus();
    key(f->lvUsers, Qt::Key_Delete);
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Вы действительно хотите удалить пользователя или группу?")});
    EXPECT_EQ(ui.messages(), QStringList{kSystemRecordsText});
    // Deleting keeps the row and sets its status to 1. The memberships, on the other hand, are
    // really removed, as the next line checks.
    EXPECT_EQ(scalar(QStringLiteral("select status from user_groups where group_id=%1").arg(id)), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_group_members where member_id=%1").arg(id)), 0);
    // -1 and -2 are the fixed identifiers of the system groups that were in the selection; both
    // must still have status 0.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_groups where group_id in (-1,-2) and status=0")), 2);
    EXPECT_FALSE(names(f->lvUsers).contains(QStringLiteral("LEAVER")));

    // Cancelled: nothing goes.
    const qint64 stays = addUser(QStringLiteral("STAYER"), QStringLiteral("pw"));
    // The user was added after the window had loaded its list, so the list is read again before
    // the row can be selected.
    f->RefreshUserGroupList(true);
    select(f->lvUsers, {QStringLiteral("STAYER")});
    ui.clear();
    ui.answers = {UiButton::Cancel};
    // F8 is pressed here in place of Delete. With the question answered by Cancel the user must
    // keep status 0.
    key(f->lvUsers, Qt::Key_F8);
    EXPECT_EQ(scalar(QStringLiteral("select status from user_groups where group_id=%1").arg(stays)), 0);
}

// Checks the two pickers of a group's properties dialog: the groups it can be put into and the
// members it can take. Afterwards it tries to remove a member from EVERYONE in that group's own
// dialog.
TEST_F(AdminWindows, GroupPagesOfferOnlyWhatMakesNoCycleAndKeepEveryone)
{
    ScriptedUi ui;
    start(kAdmin, kAdminPassword);
    TFormUserGroupDetails *f = openUsers();
    ASSERT_TRUE(f);
    // OUTER contains INNER; INNER is opened: OUTER, INNER itself and users are not offered.
    for (const char *g : {"OUTER", "INNER"}) {
        // Only the name is typed: a group is saved without the password fields that the user cases
        // fill. The Step is registered anew in each round because an onModal serves a single
        // dialog.
        onModal<TFormUserGroupDetail>([g](TFormUserGroupDetail *d) {
            typeText(d->edName, QString::fromLatin1(g));
            QTest::mouseClick(d->btOK, Qt::LeftButton);
        });
        // Ctrl with F2 makes a group, where F2 alone makes a user.
        key(f->lvUsers, Qt::Key_F2, Qt::ControlModifier);
    }
    ASSERT_TRUE(names(f->lvUsers).contains(QStringLiteral("INNER")));
    {
        auto s = otherSession();
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
        std::unique_ptr<TpdUserGroupMemberList> m(TPDListCreate<TpdUserGroupMemberList>::Empty(s.get()));
        // Puts INNER into OUTER. The membership is written in another session and committed, so
        // the window knows of it only after the refresh below.
        m->AddMember(all->FindByName(QStringLiteral("OUTER")), all->FindByName(QStringLiteral("INNER")), true);
        s->Commit();
    }
    f->RefreshUserGroupList(true);
    select(f->lvUsers, {QStringLiteral("INNER")});
    f->lvUsers->setCurrentItem(f->lvUsers->selectedItems().value(0));

    // Filled inside the dialogs and judged after they have closed.
    QStringList offered, memberOffered;
    onModal<TFormUserGroupDetail>([&](TFormUserGroupDetail *d) {
        d->pcPages->setCurrentWidget(d->tsGroups);
        // Registered before the click on the add button, because that click does not return until
        // the picker has closed. The two pickers are of the same class and are opened one after
        // the other, so each gets its own Step just before its click.
        onModal<TFormUserGroupSelect>([&](TFormUserGroupSelect *p) {
            offered = names(p->lvCandidates);
            look(p, QStringLiteral("admin_group_picker"));
            QTest::mouseClick(p->btCancel, Qt::LeftButton);
        });
        QTest::mouseClick(d->btGroupAdd, Qt::LeftButton);
        onModal<TFormUserGroupSelect>([&](TFormUserGroupSelect *p) {
            memberOffered = names(p->lvCandidates);
            QTest::mouseClick(p->btCancel, Qt::LeftButton);
        });
        QTest::mouseClick(d->btMemberAdd, Qt::LeftButton);
        look(d, QStringLiteral("admin_group_properties"));
        QTest::mouseClick(d->btCancel, Qt::LeftButton);
    });
    key(f->lvUsers, Qt::Key_F4);
    // INNER is already a member of OUTER, so OUTER is no new choice, and a group cannot be put
    // into itself. Users are left out because only a group can contain something.
    EXPECT_FALSE(offered.contains(QStringLiteral("OUTER")));
    EXPECT_FALSE(offered.contains(QStringLiteral("INNER")));
    EXPECT_FALSE(offered.contains(kAdmin.toUpper()));
    EXPECT_FALSE(offered.contains(kAdmin));
    // A check for presence beside the checks for absence: an empty list, as when the picker never
    // opened, would satisfy the lines above but not this one.
    EXPECT_TRUE(offered.contains(QStringLiteral("ADMINISTRATORS")));
    // Taking OUTER as a member would close a loop, since OUTER already contains INNER. The
    // administrator's own user is offered here, unlike in the picker for containing groups.
    EXPECT_FALSE(memberOffered.contains(QStringLiteral("OUTER")));
    EXPECT_FALSE(memberOffered.contains(QStringLiteral("INNER")));
    EXPECT_TRUE(memberOffered.contains(kAdmin));

    // EVERYONE cannot lose a member in its own dialog.
    select(f->lvUsers, {QStringLiteral("EVERYONE")});
    f->lvUsers->setCurrentItem(f->lvUsers->selectedItems().value(0));
    ui.clear();
    // Taken just before the attempt, because every user added by earlier tests is counted in it.
    const int members = scalar(QStringLiteral("select count(*) from user_group_members where group_id=-1"));
    onModal<TFormUserGroupDetail>([&](TFormUserGroupDetail *d) {
        d->pcPages->setCurrentWidget(d->tsMembers);
        select(d->lvMembers, {kAdmin});
        // A disabled button ignores the click, so it is enabled by force. The refusal then has to
        // come from the button's handler and not merely from its state.
        d->btMemberRemove->setEnabled(true); // even if the button were offered
        QTest::mouseClick(d->btMemberRemove, Qt::LeftButton);
        QTest::mouseClick(d->btCancel, Qt::LeftButton);
    });
    key(f->lvUsers, Qt::Key_F4);
    EXPECT_EQ(ui.messages(), QStringList{kKeepEveryoneText});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_group_members where group_id=-1")), members);
}

// CLERK gets a right to open the users window but no administration. The test checks what the
// window hides, that its properties dialog cannot be edited, and that a right withdrawn in the
// database counts at the next opening without a new login.
TEST_F(AdminWindows, APlainUserSeesPropertiesOnlyAndLosesTheWindowWhenTheRightIsTakenAway)
{
    const qint64 clerk = addUser(QStringLiteral("CLERK"), QStringLiteral("pw"));
    const TObjectID node = nodeID(6105);
    const TObjectID folder = scalar(QStringLiteral("select parent_id from tree where tree_id=%1").arg(node));
    // Clears entries the user may have, so that the two written below are the only ones held in
    // his name.
    exec(QStringLiteral("delete from tree_rights where group_id=%1").arg(clerk));
    {
        auto s = otherSession();
        // The folder gets an entry as well as the node, so that the way down to the node is open
        // to CLERK in the task tree.
        for (TObjectID n : {node, folder}) {
            std::unique_ptr<TpdTreeRights> r(new TpdTreeRights(s.get()));
            r->SetTreeId(n);
            r->SetGroupId(clerk);
            r->SetEnabled(QStringLiteral("1"));
            r->SetTreeAdmin(QStringLiteral("0"));
            r->SetOnlyOwn(QStringLiteral("0"));
            r->Save();
        }
        // Committed before start(), since the login works in another session and can read only
        // committed rights.
        s->Commit();
    }
    ScriptedUi ui;
    start(QStringLiteral("CLERK"), QStringLiteral("pw"));
    TFormUserGroupDetails *f = openUsers();
    ASSERT_TRUE(f) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f->IsAdmin());
    // The four changing actions must be hidden from him; the properties action alone stays
    // visible.
    for (QAction *a : {f->aAddUser, f->aAddGroup, f->aDelete, f->aChangePass})
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    EXPECT_TRUE(f->aProperties->isVisible());
    const int before = scalar(QStringLiteral("select count(*) from user_groups"));
    f->lvUsers->setFocus();
    // The keys are tried as well as the menu, because a hidden action and a key handler in the
    // list are two separate ways to the same change.
    key(f->lvUsers, Qt::Key_Insert);
    key(f->lvUsers, Qt::Key_Delete);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_groups")), before);
    // The properties dialog is read-only.
    bool readOnly = false;
    onModal<TFormUserGroupDetail>([&](TFormUserGroupDetail *d) {
        // Three signs together: the text cannot be edited, no group can be added, and nothing can
        // be applied. The flag starts as false, so the check below also fails when the dialog did
        // not open.
        readOnly = d->edDescription->isReadOnly() && !d->btGroupAdd->isEnabled() && !d->btApply->isEnabled();
        look(d, QStringLiteral("admin_properties_read_only"));
        QTest::mouseClick(d->btCancel, Qt::LeftButton);
    });
    key(f->lvUsers, Qt::Key_F4);
    EXPECT_TRUE(readOnly);
    // The window is closed first so that the next Enter has to open the node anew, which is the
    // moment at which the right is checked.
    w->MdiArea->closeAllSubWindows();
    QCoreApplication::processEvents();

    // The administrator's program takes the right away; CLERK's next opening is refused.
    exec(QStringLiteral("update tree_rights set enabled='0' where tree_id=%1 and group_id=%2").arg(node).arg(clerk));
    ui.clear();
    // The row is still in the tree that was loaded before the change, so the refusal comes from
    // the opening itself. It must name the node and leave no sub-window behind.
    openByKey(treeItem(6105));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Нет прав на открытие узла \"Пользователи и группы\".")});
    EXPECT_TRUE(w->MdiArea->subWindowList().isEmpty());
    // These entries are not covered by the fixture's TearDown, so the test removes them.
    exec(QStringLiteral("delete from tree_rights where group_id=%1").arg(clerk));
}

// Drives the change of one's own password through the main window's action: wrong present
// password, differing confirmation, success, and finally a user without the right to change it.
TEST_F(AdminWindows, OwnPasswordChangeAsksForThePresentPassword)
{
    const qint64 id = addUser(QStringLiteral("CHANGER"), QStringLiteral("old-1"));
    // Allows the change and empties the stored password, which is then set again through the
    // domain object. The login below thus works with a password that SetPasswordText and Save have
    // written.
    exec(QStringLiteral("update user_groups set can_change_pass=1, fpassword=null where group_id=%1").arg(id));
    {
        auto s = otherSession();
        std::unique_ptr<TpdUserGroup> u(TPDObject::CreateById<TpdUserGroup>(s.get(), id));
        u->SetPasswordText(QStringLiteral("old-1"));
        u->Save();
        s->Commit();
    }
    ScriptedUi ui;
    start(QStringLiteral("CHANGER"), QStringLiteral("old-1"));
    // Runs one attempt and returns its messages. The Step may refer to the parameters because
    // trigger() returns only after the dialog has closed; after a refusal the dialog is still
    // visible, and Cancel ends it.
    auto change = [&](const QString &current, const QString &password, const QString &confirm) {
        ui.clear();
        onModal<TFormChangePassword>([&](TFormChangePassword *d) {
            look(d, QStringLiteral("admin_own_password"));
            typeText(d->edCurrent, current);
            typeText(d->edPassword, password);
            typeText(d->edConfirm, confirm);
            QTest::mouseClick(d->btOK, Qt::LeftButton);
            if (d->isVisible())
                QTest::mouseClick(d->btCancel, Qt::LeftButton);
        });
        w->aChangePass->trigger();
        return ui.messages();
    };
    EXPECT_EQ(change(QStringLiteral("wrong"), QStringLiteral("new-2"), QStringLiteral("new-2")),
              QStringList{kWrongCurrentPasswordText});
    // The present password is right this time, so the only message must be about the confirmation.
    EXPECT_EQ(change(QStringLiteral("old-1"), QStringLiteral("new-2"), QStringLiteral("new-3")),
              QStringList{kPasswordMismatchText});
    EXPECT_EQ(change(QStringLiteral("old-1"), QStringLiteral("new-2"), QStringLiteral("new-2")), QStringList());
    // Opened after the change, so it reads what was committed. The new password must match by hash
    // and the old one must no longer match at all.
    auto s = otherSession();
    std::unique_ptr<TpdUserGroup> u(TPDObject::CreateById<TpdUserGroup>(s.get(), id));
    EXPECT_EQ(u->CheckPassword(QStringLiteral("new-2")), TpdUserGroup::pcHash);
    EXPECT_EQ(u->CheckPassword(QStringLiteral("old-1")), TpdUserGroup::pcWrong);

    // Without the right to change it, refused before any dialog.
    exec(QStringLiteral("update user_groups set can_change_pass=0 where group_id=%1").arg(id));
    // Logging in with the new password is itself a check of the change, since start() asserts that
    // the main window comes up.
    start(QStringLiteral("CHANGER"), QStringLiteral("new-2"));
    ui.clear();
    // No Step is registered here: a dialog that opened in spite of the missing right would wait
    // with nobody to close it. The refusal therefore has to come before it.
    w->aChangePass->trigger();
    EXPECT_EQ(ui.messages(), QStringList{kCannotChangePasswordText});
}

namespace {
// Nodes and users of the rights tests, made in another session and removed afterwards.
class RightsWindow : public AdminWindows
{
protected:
    void SetUp() override
    {
        AdminWindows::SetUp();
        // The two users are stored before the session below is opened, and that session then makes
        // the group, the nodes and the entries in one commit.
        ruser = addUser(QStringLiteral("RUSER"), QStringLiteral("pw"));
        tadmin = addUser(QStringLiteral("TADMIN"), QStringLiteral("pw"));
        auto s = otherSession();
        others = group(s.get(), QStringLiteral("OTHERS"));
        folder = node(s.get(), -1, QStringLiteral("Права: папка"));
        list = node(s.get(), folder, QStringLiteral("Права: список"));
        foreign = node(s.get(), -1, QStringLiteral("Права: чужой"));
        // The folder holds three entries: RUSER and OTHERS may open it, and TADMIN also
        // administers it. Tests count on these numbers, for example two copies left on the list
        // after RUSER's is taken away.
        entry(s.get(), folder, ruser, QStringLiteral("1"), QStringLiteral("0"));
        entry(s.get(), folder, others, QStringLiteral("1"), QStringLiteral("0"));
        entry(s.get(), folder, tadmin, QStringLiteral("1"), QStringLiteral("1"));
        // The unrelated node is open to OTHERS only, so neither RUSER nor TADMIN has a right of
        // his own there.
        entry(s.get(), foreign, others, QStringLiteral("1"), QStringLiteral("0"));
        // TADMIN may open the rights window (and the folder that holds it).
        entry(s.get(), nodeTo(s.get(), 6119), tadmin, QStringLiteral("1"), QStringLiteral("0"));
        // With this TADMIN holds three entries in all: the folder, the rights window's node and
        // that node's parent. The test that copies rights counts them.
        entry(s.get(), parentOf(s.get(), 6119), tadmin, QStringLiteral("1"), QStringLiteral("0"));
        // The main window is started only later, so it finds all of this committed.
        s->Commit();
    }
    void TearDown() override
    {
        // The window and the login go first, so nothing is still using the rows that are deleted
        // below.
        AdminWindows::TearDown();
        if (!folder)
            return;
        // The order is needed: the owners rows are found through the entries they belong to, so
        // they go before the entries. The third statement removes rows in which one of the three
        // is himself listed as an owner in somebody else's entry.
        for (const QString &sql : {QStringLiteral("delete from tree_rights_add where parent_id in (select id from "
                                                  "tree_rights where group_id in (%1,%2,%3))"),
                                   QStringLiteral("delete from tree_rights where group_id in (%1,%2,%3)"),
                                   QStringLiteral("delete from tree_rights_add where group_id in (%1,%2,%3)")})
            exec(sql.arg(ruser).arg(tadmin).arg(others));
        // Entries on the test's nodes are also deleted by node, which catches those held by anyone
        // but the three holders above.
        exec(QStringLiteral("delete from tree_rights_add where parent_id in (select id from tree_rights where tree_id "
                            "in (%1,%2,%3))")
                 .arg(list)
                 .arg(folder)
                 .arg(foreign));
        exec(QStringLiteral("delete from tree_rights where tree_id in (%1,%2,%3)").arg(list).arg(folder).arg(foreign));
        // The list goes before the folder that contains it, and all three go after their entries.
        // The users and the group stay; group() finds the existing group again in the next test.
        for (TObjectID id : {list, folder, foreign})
            exec(QStringLiteral("delete from tree where tree_id=%1").arg(id));
    }
    // Returns the group of that name, making it only when it is not stored yet. The type "1" is
    // what marks the record as a group and not a user.
    static TObjectID group(TDMSession *s, const QString &name)
    {
        std::unique_ptr<TpdUserGroup> g(new TpdUserGroup(s));
        if (!g->LoadByKodValue(name)) {
            g->SetName(name);
            g->SetGType(QStringLiteral("1"));
            g->Save();
        }
        return g->GetID();
    }
    // The identifier is read after Save. Nothing is committed here; that is left to the owner of
    // the session.
    static TObjectID node(TDMSession *s, TObjectID parent, const QString &name)
    {
        std::unique_ptr<TpdTree> n(new TpdTree(s));
        n->SetParentID(parent);
        n->SetName(name);
        n->Save();
        return n->GetID();
    }
    // The node with this number must exist, since the result is used without a check.
    static TObjectID nodeTo(TDMSession *s, qint64 num)
    {
        std::unique_ptr<TpdTree> n(TpdTree::CreateByNum(s, num));
        return n->GetID();
    }
    static TObjectID parentOf(TDMSession *s, qint64 num)
    {
        std::unique_ptr<TpdTree> n(TpdTree::CreateByNum(s, num));
        return n->ParentID();
    }
    // Writes one right together with its owners row. The holder gets the node, and the owners row
    // says whose records he may read and write there: here those of EVERYONE, to read but not to
    // write.
    static void entry(TDMSession *s, TObjectID node, TObjectID holder, const QString &enabled, const QString &admin)
    {
        std::unique_ptr<TpdTreeRights> r(new TpdTreeRights(s));
        r->SetTreeId(node);
        r->SetGroupId(holder);
        r->SetEnabled(enabled);
        r->SetTreeAdmin(admin);
        r->SetOnlyOwn(QStringLiteral("0"));
        // Saved before the owners row is made, because that row refers to the entry by its
        // identifier.
        r->Save();
        std::unique_ptr<TpdTreeRightsAdd> a(new TpdTreeRightsAdd(s));
        a->SetParentId(r->GetID());
        a->SetGroupId(-1);
        a->SetCanRead(QStringLiteral("1"));
        a->SetCanWrite(QStringLiteral("0"));
        a->Save();
    }
    // Opens node 6119 the way openUsers() opens 6105, and is null in the same cases; callers print
    // the messages of the scripted interface to show why.
    TFormVeltraTreeRights *openRights()
    {
        QTreeWidgetItem *item = treeItem(6119);
        if (!item)
            return nullptr;
        openByKey(item);
        QMdiSubWindow *sub = w->MdiArea->activeSubWindow();
        return sub ? qobject_cast<TFormVeltraTreeRights *>(sub->widget()) : nullptr;
    }
    // Space on a check box of a row, as the user toggles it.
    void toggle(QTreeWidget *v, QTreeWidgetItem *row, int column)
    {
        // The column matters as much as the row: Space acts on the current cell, and these lists
        // have more than one check box in a row. The row must not be used after the toggle without
        // looking it up again, since the change may refill the list.
        v->setCurrentItem(row, column);
        key(v, Qt::Key_Space);
        QCoreApplication::processEvents();
    }
    // Counts committed entries through another session, so a change that the window has not
    // committed yet does not show.
    int count(const QString &where) { return scalar(QStringLiteral("select count(*) from tree_rights where ") + where); }

    // Zero until SetUp has stored the records. TearDown takes a folder of 0 as a sign that there
    // is nothing to delete.
    TObjectID ruser = 0, tadmin = 0, others = 0, folder = 0, list = 0, foreign = 0;
};
} // namespace

// Follows one inherited right through its changes: cleared on the list, ticked again, another
// entry switched off, and finally everything deleted from the folder downwards. At each step the
// database is compared with the tree.
TEST_F(RightsWindow, ClearingAnInheritedRightCopiesTheStoredEntriesFirstAndTickingAddsAnEntry)
{
    ScriptedUi ui;
    start(kAdmin, kAdminPassword);
    TFormVeltraTreeRights *f = openRights();
    ASSERT_TRUE(f) << ui.messages().join(QLatin1Char('|')).toStdString();
    f->SelectUserGroup(ruser);
    QTreeWidgetItem *row = f->RowOf(list);
    ASSERT_TRUE(row);
    // RUSER has no entry on the list itself. The tick comes from the folder, and the column beside
    // it names the node it is inherited from.
    EXPECT_EQ(row->checkState(TFormVeltraTreeRights::colView), Qt::Checked);
    EXPECT_EQ(row->text(TFormVeltraTreeRights::colInherited), QStringLiteral("Права: папка"));
    look(f, QStringLiteral("admin_tree_rights"));

    toggle(f->tvTree, row, TFormVeltraTreeRights::colView);
    EXPECT_EQ(ui.messages(), QStringList());
    // The folder's other entries are the list's own now, enabled as stored
    // (the administrator's own evaluation reads them as "0"); RUSER's is gone.
    EXPECT_EQ(count(QStringLiteral("tree_id=%1").arg(list)), 2);
    EXPECT_EQ(count(QStringLiteral("tree_id=%1 and group_id=%2 and enabled='1'").arg(list).arg(others)), 1);
    EXPECT_EQ(count(QStringLiteral("tree_id=%1 and group_id=%2").arg(list).arg(ruser)), 0);
    // Both copies must bring their owners row along, each with read but no write for EVERYONE as
    // entry() stored it. That makes two joined rows.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tree_rights_add a join tree_rights t on t.id=a.parent_id "
                                    "where t.tree_id=%1 and a.group_id=-1 and a.r='1' and a.w='0'")
                         .arg(list)),
              2);
    // The folder keeps its three entries: the change was asked for on the list and must not reach
    // its parent.
    EXPECT_EQ(count(QStringLiteral("tree_id=%1").arg(folder)), 3);
    // Looked up again before it is read. The list now has entries of its own, so the tick is gone
    // and no node is named as the source any more.
    row = f->RowOf(list);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->checkState(TFormVeltraTreeRights::colView), Qt::Unchecked);
    EXPECT_EQ(row->text(TFormVeltraTreeRights::colInherited), QString());

    // Ticked again: a new enabled entry whose owners row lets everybody read and write.
    toggle(f->tvTree, row, TFormVeltraTreeRights::colView);
    EXPECT_EQ(count(QStringLiteral("tree_id=%1 and group_id=%2 and enabled='1' and fadmin='0' and only_own='0'")
                        .arg(list)
                        .arg(ruser)),
              1);
    // A right given by ticking also allows writing, while the entries of the fixture allow only
    // reading. The filter on w='1' therefore tells the new entry from a copied one.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tree_rights_add a join tree_rights t on t.id=a.parent_id "
                                    "where t.tree_id=%1 and t.group_id=%2 and a.group_id=-1 and a.r='1' and a.w='1'")
                         .arg(list)
                         .arg(ruser)),
              1);

    // "Включено" of an entry below the tree.
    row = f->RowOf(list);
    // Making the list current is what fills the entries below the tree, so it comes before the
    // search for OTHERS.
    f->tvTree->setCurrentItem(row);
    QTreeWidgetItem *entryRow = nullptr;
    for (int i = 0; i < f->lvEntries->topLevelItemCount(); ++i)
        if (f->lvEntries->topLevelItem(i)->text(0) == QLatin1String("OTHERS"))
            entryRow = f->lvEntries->topLevelItem(i);
    ASSERT_TRUE(entryRow);
    toggle(f->lvEntries, entryRow, TFormVeltraTreeRights::colEnabled);
    // Switching the entry off keeps the row with enabled '0'. The next line makes sure that the
    // folder's entry, from which this one was copied, is still enabled.
    EXPECT_EQ(count(QStringLiteral("tree_id=%1 and group_id=%2 and enabled='0'").arg(list).arg(others)), 1);
    EXPECT_EQ(count(QStringLiteral("tree_id=%1 and group_id=%2 and enabled='1'").arg(folder).arg(others)), 1);

    // "Удалить права с вложенных узлов" on the folder: its own entries go too.
    f->tvTree->setCurrentItem(f->RowOf(folder));
    QApplication::setActiveWindow(w.get());
    f->aDeleteSubtree->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("tree_id in (%1,%2)").arg(folder).arg(list)), 0);
}

// TADMIN administers only the folder and what inherits from it. The test tries a node outside it,
// then one inside it, and then the same one again after his administration has been withdrawn in
// the database.
TEST_F(RightsWindow, ATreeAdministratorChangesOnlyHisNodesAndLosesThatAtOnce)
{
    ScriptedUi ui;
    start(QStringLiteral("TADMIN"), QStringLiteral("pw"));
    TFormVeltraTreeRights *f = openRights();
    ASSERT_TRUE(f) << ui.messages().join(QLatin1Char('|')).toStdString();
    f->SelectUserGroup(ruser);
    // Not his node: refused, nothing written, the tick back as stored.
    QTreeWidgetItem *row = f->RowOf(foreign);
    ASSERT_TRUE(row);
    toggle(f->tvTree, row, TFormVeltraTreeRights::colView);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Нет прав на изменение прав узла \"Права: чужой\".")});
    // The one entry is that of OTHERS from the fixture; a refused tick must not leave a second
    // one.
    EXPECT_EQ(count(QStringLiteral("tree_id=%1").arg(foreign)), 1);
    EXPECT_EQ(f->RowOf(foreign)->checkState(TFormVeltraTreeRights::colView), Qt::Unchecked);

    // His folder's list: allowed.
    ui.clear();
    // The list has no entries of its own at this point, so his administration of it is inherited
    // from the folder. Clearing the tick copies the entries and leaves out RUSER's.
    toggle(f->tvTree, f->RowOf(list), TFormVeltraTreeRights::colView);
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(count(QStringLiteral("tree_id=%1 and group_id=%2").arg(list).arg(ruser)), 0);

    // The administrator takes his administration away in his own program.
    // (The list holds copies of the folder's entries by now, his among them.)
    exec(QStringLiteral("update tree_rights set fadmin='0' where group_id=%1").arg(tadmin));
    ui.clear();
    // The window is still open from before the change, so the refusal shows that the right is read
    // again for each change and not kept from the opening.
    toggle(f->tvTree, f->RowOf(list), TFormVeltraTreeRights::colView);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Нет прав на изменение прав узла \"Права: список\".")});
    EXPECT_EQ(count(QStringLiteral("tree_id=%1 and group_id=%2").arg(list).arg(ruser)), 0);
}

// Opens the chooser three times on one icon object: with Cancel, with OK, and with an identifier
// that no row stands for.
TEST_F(AdminWindows, IconChooserPreselectsTheNodesIconAndCancelKeepsIt)
{
    start(kAdmin, kAdminPassword);
    std::unique_ptr<TpdIconList> icons(TPDListCreate<TpdIconList>::All(MainSession()));
    // The checks below use the identifier 3, so at least three icons have to be stored.
    ASSERT_GE(icons->Count(), 3);
    std::unique_ptr<TpdIcon> icon(new TpdIcon(MainSession()));
    icon->SetID(3);
    int shownRow = -1;
    onModal<TFormIconSelect>([&](TFormIconSelect *d) {
        shownRow = d->lvIcons->currentRow();
        look(d, QStringLiteral("admin_icon_select"));
        // Another row is chosen before Cancel, so that an icon left unchanged proves that the
        // choice was dropped and not that nothing was chosen.
        d->lvIcons->setCurrentRow(0);
        QTest::mouseClick(d->btCancel, Qt::LeftButton);
    });
    EXPECT_EQ(TFormIconSelect::SelectIcon(icon.get()), QDialog::Rejected);
    // Rows count from 0 and identifiers from 1, so the icon 3 is expected on row 2. For the same
    // reason row 0 gives the identifier 1 after OK below.
    EXPECT_EQ(shownRow, 2);
    EXPECT_EQ(icon->GetID(), 3);

    onModal<TFormIconSelect>([&](TFormIconSelect *d) {
        d->lvIcons->setCurrentRow(0);
        QTest::mouseClick(d->btOK, Qt::LeftButton);
    });
    EXPECT_EQ(TFormIconSelect::SelectIcon(icon.get()), QDialog::Accepted);
    EXPECT_EQ(icon->GetID(), 1);

    // An identifier past the list selects nothing, and OK then changes nothing.
    icon->SetID(icons->Count() + 5);
    bool noneSelected = false;
    onModal<TFormIconSelect>([&](TFormIconSelect *d) {
        noneSelected = d->lvIcons->selectedItems().isEmpty();
        QTest::mouseClick(d->btOK, Qt::LeftButton);
    });
    TFormIconSelect::SelectIcon(icon.get());
    EXPECT_TRUE(noneSelected);
    EXPECT_EQ(icon->GetID(), icons->Count() + 5);
}

TEST_F(AdminWindows, AboutBoxShowsEightVersionNumbersAndClosesAtAKey)
{
    // The two version strings of four numbers are joined by a dot into one of eight. Two empty
    // strings give an empty text without the leading word.
    EXPECT_EQ(TFormAbout::VersionText(QStringLiteral("3.1.0.0"), QStringLiteral("3.1.0.7")),
              QStringLiteral("Версия 3.1.0.0.3.1.0.7"));
    EXPECT_EQ(TFormAbout::VersionText(QString(), QString()), QString());
    start(kAdmin, kAdminPassword);
    QString version;
    bool closed = false;
    onModal<TFormAbout>([&](TFormAbout *d) {
        version = d->lbVersion->text();
        look(d, QStringLiteral("admin_about"));
        QTest::keyClick(d, Qt::Key_A);
        // Read directly after the key, while the Step still runs: any key must close the box at
        // once.
        closed = !d->isVisible();
    });
    w->dxBarAbout->trigger();
    EXPECT_TRUE(closed);
    // Eight numbers have seven dots between them, and the leading word stays in the first piece,
    // so splitting at the dots gives eight parts.
    EXPECT_EQ(version.split(QLatin1Char('.')).size(), 8) << version.toStdString();
}

// Switches the developer mode on and off through its checkable menu item, with the password
// supplied by the scripted input box.
TEST_F(AdminWindows, DeveloperModeNeedsThePasswordAndEndsWithTheLogin)
{
    ScriptedUi ui;
    start(kAdmin, kAdminPassword);
    ASSERT_TRUE(SetDeveloperPassword(QStringLiteral("Dev-77")));
    // The input differs from the password set above in letter case only and must be refused,
    // unlike a user's password, which is accepted in another case.
    ui.inputs = {QVariant(QStringLiteral("dev-77"))};
    w->dxBarButtonQDLAdmin->trigger();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Неверный пароль.")});
    EXPECT_FALSE(DeveloperMode());
    // Triggering a checkable action ticks it before the password is asked, so a refusal has to
    // take the tick back.
    EXPECT_FALSE(w->dxBarButtonQDLAdmin->isChecked());
    ui.inputs = {QVariant(QStringLiteral("Dev-77"))};
    w->dxBarButtonQDLAdmin->trigger();
    EXPECT_TRUE(DeveloperMode());
    EXPECT_TRUE(w->biIsQdlAdmin->isVisible());
    // Switching it off asks nothing.
    ui.clear();
    w->dxBarButtonQDLAdmin->trigger();
    EXPECT_FALSE(DeveloperMode());
    // The records hold everything the interface was asked to show, so an empty list means neither
    // a question nor a message.
    EXPECT_TRUE(ui.records.isEmpty());
    // Switched on once more so that the new login below has something to end.
    ui.inputs = {QVariant(QStringLiteral("Dev-77"))};
    w->dxBarButtonQDLAdmin->trigger();
    ASSERT_TRUE(DeveloperMode());
    // A new login starts without it.
    start(kAdmin, kAdminPassword);
    EXPECT_FALSE(DeveloperMode());
    EXPECT_FALSE(w->biIsQdlAdmin->isVisible());
    // The password outlives the login, so the test takes back the one it has set.
    SetDeveloperPassword(QString());
}

// KEEPER administers the node of the users list without being an administrator. He may set the
// password of an ordinary user, but not that of an administrator, even of one who is so only
// through a nested group, and he may delete only under narrow conditions.
TEST_F(AdminWindows, TreeAdministratorsOfTheUsersListSetPasswordsButNotOfAdministrators)
{
    // The users list behind node 6060 belongs to the forms module, which has to be registered
    // before its window can be opened.
    registerFormsModule();
    registerFormsUiModule();
    const qint64 keeper = addUser(QStringLiteral("KEEPER"), QStringLiteral("pw"));
    const qint64 plain = addUser(QStringLiteral("PLAIN"), QStringLiteral("pw"));
    const qint64 deputy = addUser(QStringLiteral("DEPUTY"), QStringLiteral("pw"));
    const qint64 stranger = addUser(QStringLiteral("STRANGER"), QStringLiteral("pw"));
    const TObjectID node = nodeID(6060);
    const TObjectID folder = scalar(QStringLiteral("select parent_id from tree where tree_id=%1").arg(node));
    {
        auto s = otherSession();
        // DEPUTY is an administrator through a group inside ADMINISTRATORS.
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
        TpdUserGroup *seniors = all->FindByName(QStringLiteral("SENIORS"));
        // The group stays in the shared database once it is made, so a later run finds it and does
        // not store it twice.
        if (!seniors) {
            seniors = all->New();
            seniors->SetName(QStringLiteral("SENIORS"));
            seniors->SetGType(QStringLiteral("1"));
            seniors->Save();
        }
        std::unique_ptr<TpdUserGroupMemberList> m(TPDListCreate<TpdUserGroupMemberList>::All(s.get()));
        m->AddMember(all->FindByName(SysGroups::Administrators), seniors, true);
        // DEPUTY's way to the administrators has two steps, ADMINISTRATORS to SENIORS to DEPUTY. A
        // check of direct membership alone would miss him.
        m->AddMember(seniors, all->FindByID(deputy), true);
        // KEEPER administers the users list.
        for (TObjectID n : {node, folder}) {
            std::unique_ptr<TpdTreeRights> r(new TpdTreeRights(s.get()));
            r->SetTreeId(n);
            r->SetGroupId(keeper);
            r->SetEnabled(QStringLiteral("1"));
            // Only the users list itself is his to administer; the folder is merely opened to him.
            r->SetTreeAdmin(n == node ? QStringLiteral("1") : QStringLiteral("0"));
            r->SetOnlyOwn(QStringLiteral("0"));
            r->Save();
            // Everybody's rows are listed to him.
            std::unique_ptr<TpdTreeRightsAdd> a(new TpdTreeRightsAdd(s.get()));
            a->SetParentId(r->GetID());
            a->SetGroupId(-1);
            a->SetCanRead(QStringLiteral("1"));
            a->SetCanWrite(QStringLiteral("1"));
            a->Save();
        }
        s->Commit();
    }
    ScriptedUi ui;
    start(QStringLiteral("KEEPER"), QStringLiteral("pw"));
    QTreeWidgetItem *item = treeItem(6060);
    ASSERT_TRUE(item);
    openByKey(item);
    // The active sub-window is used without a check, so the node must have opened a window by now.
    auto *f = qobject_cast<TFormUserGroups *>(w->MdiArea->activeSubWindow()->widget());
    ASSERT_TRUE(f) << ui.messages().join(QLatin1Char('|')).toStdString();
    // Gives 1 when the user's stored password has the pbkdf2 form and 0 otherwise; the password
    // itself is not looked at.
    auto stored = [](qint64 id) {
        return scalar(QStringLiteral("select count(*) from user_groups where group_id=%1 and fpassword like 'pbkdf2%'")
                          .arg(id));
    };

    // DEPUTY is hidden from him as the direct administrators are, and his
    // password is out of his reach all the same.
    ASSERT_TRUE(f->FDataset->Locate(QStringLiteral("ID"), plain)) << f->FDataset->RecordCount();
    EXPECT_FALSE(f->FDataset->Locate(QStringLiteral("ID"), deputy));
    EXPECT_FALSE(f->FDataset->Locate(QStringLiteral("ID"),
                                     scalar(QStringLiteral("select group_id from user_groups where name='%1'").arg(kAdmin))));
    auto other = otherSession();
    std::unique_ptr<TpdUserGroup> d(TPDObject::CreateById<TpdUserGroup>(other.get(), deputy));
    // Called directly because DEPUTY's row is not in the list, so no action of the window could be
    // aimed at him. The node passed along is the one KEEPER administers.
    EXPECT_EQ(errorOf([&] { CheckCanSetPasswordOf(d.get(), FindRefBookNode(6060)); }), kNoPasswordRightText);

    ui.clear();
    // The two inputs answer the password box and the confirmation box in this order. They differ,
    // so one message is expected and nothing is to be changed.
    ui.inputs = {QVariant(QStringLiteral("new-1")), QVariant(QStringLiteral("new-2"))};
    f->pmChangePass->trigger();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Неправильно")});
    ui.clear();
    ui.inputs = {QVariant(QStringLiteral("new-1")), QVariant(QStringLiteral("new-1"))};
    f->pmChangePass->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    std::unique_ptr<TpdUserGroup> p(TPDObject::CreateById<TpdUserGroup>(other.get(), plain));
    // pcHash says that the new password was matched against a stored hash; the line after it looks
    // at the stored form directly.
    EXPECT_EQ(p->CheckPassword(QStringLiteral("new-1")), TpdUserGroup::pcHash);
    EXPECT_EQ(stored(plain), 1);
    // The objects are released before the session they were loaded from.
    d.reset();
    p.reset();
    other.reset();

    // Deleting here: only users he added and that belong to one group.
    ASSERT_TRUE(f->FDataset->Locate(QStringLiteral("ID"), stranger));
    ui.clear();
    ui.answers = {UiButton::Yes};
    // The question is answered with Yes, so the refusal comes from the rights and not from the
    // answer. It arrives as an error, which errorOf turns into its text.
    EXPECT_EQ(errorOf([&] { f->aDelete->trigger(); }), QStringLiteral("нет прав на удаление пользователя."));
    EXPECT_EQ(scalar(QStringLiteral("select status from user_groups where group_id=%1").arg(stranger)), 0);
    // Makes KEEPER the one who added PLAIN, which is what the deletion asks for. The change is
    // made in another session, so the list is refreshed and the row located again.
    exec(QStringLiteral("update user_groups set owner='KEEPER' where group_id=%1").arg(plain));
    f->aRefresh->trigger();
    ASSERT_TRUE(f->FDataset->Locate(QStringLiteral("ID"), plain));
    ui.answers = {UiButton::Yes};
    EXPECT_EQ(errorOf([&] { f->aDelete->trigger(); }), QString());
    // Commits the window's own session so that scalar(), which reads through another one, can see
    // the new status.
    MainSession()->Commit();
    EXPECT_EQ(scalar(QStringLiteral("select status from user_groups where group_id=%1").arg(plain)), 1);
    // The owners rows go first, because they are found through the entries that the next statement
    // deletes.
    exec(QStringLiteral("delete from tree_rights_add where parent_id in (select id from tree_rights where group_id=%1)")
             .arg(keeper));
    exec(QStringLiteral("delete from tree_rights where group_id=%1").arg(keeper));
}

namespace {
// Collects the names in list order, which the checks on the order of the catalogue's parts rely
// on.
QStringList entryNames(TpdVeltraObjectList *l)
{
    QStringList n;
    for (int i = 0; i < l->Count(); ++i)
        n << l->Items(i)->Name();
    return n;
}

// The entry still belongs to the list, so it must not be used after the list is gone. Callers
// assert that it is not null before they use it.
TpdVeltraObject *entryNamed(TpdVeltraObjectList *l, const QString &Name)
{
    for (int i = 0; i < l->Count(); ++i)
        if (l->Items(i)->Name() == Name)
            return l->Items(i);
    return nullptr;
}

// The names among Names that the list holds, in Names' order.
QStringList present(TpdVeltraObjectList *l, const QStringList &Names)
{
    QStringList found;
    // The registries also hold entries that do not belong to these tests. Narrowing the list to
    // the asked names lets a test compare whole lists without knowing the rest.
    const QStringList all = entryNames(l);
    for (const QString &n : Names)
        if (all.contains(n))
            found << n;
    return found;
}

// In order of registration, with the three opening procedures first. One test takes those three
// out by position, so a new procedure must not be put among them carelessly.
const QStringList kTestProcs = {QStringLiteral("CatOpenProcess"), QStringLiteral("CatOpenAny"),
                                QStringLiteral("CatOpenPlain"), QStringLiteral("CatCheckUsers"),
                                QStringLiteral("CatExportUsers")};
// The first dialog works on users and the second on processes; tests refer to them by index.
const QStringList kTestDialogs = {QStringLiteral("TFormCatalogueUsersDlg"), QStringLiteral("TFormCatalogueProcessDlg")};
const QString kTestReport = QStringLiteral("TFormCatalogueReport");

// Positions of the test procedures in their factories.
struct TestProcPositions
{
    // -1 until the registration has run. Only the first opening procedure is kept; the third is
    // two places after it.
    int openProcess = -1, check = -1, exportUsers = -1;
};

// The engine's registries get the test's dialogs, report and procedures, and
// the installation's database the tables of business processes (the shell
// tests' first start does not know the engine's classes).
const TestProcPositions &registerCatalogueObjects()
{
    // The static initialiser runs once in the process, so a second test does not register the same
    // classes and procedures again. The tables further down are handled on every call.
    static TestProcPositions positions = [] {
        registerDocflowModule();
        RegisterPDClass<TpdCatalogueUsedDoc>(QStringLiteral("Документ с процессом"));
        RegisterPDClass<TpdCatalogueFreeDoc>(QStringLiteral("Документ без процесса"));
        RegisterFormClass(TFormClassOf<TFormCatalogueNoNode>(), QStringLiteral("Окно без узла"));
        // Registered without a caption on purpose, as is the report below: their listing has to
        // take the caption from an instance. The second dialog brings its own.
        RegisterDialogForm(TFormClassOf<TFormCatalogueUsersDlg>(), QString());
        RegisterDialogForm(TFormClassOf<TFormCatalogueProcessDlg>(), QStringLiteral("Диалог процесса"));
        RegisterReportClass(TFormClassOf<TFormCatalogueReport>(), QString());
        TestProcPositions p;
        auto *open = TFlowOpenFactory::Instance();
        // The number of entries before a registration is the position the new one gets, whatever
        // was registered earlier.
        p.openProcess = open->Count();
        // The revision text is what the catalogue later shows as version 1.7; a procedure
        // registered without one shows an empty version.
        open->RegisterProc(QStringLiteral("CatOpenProcess"), [](TFlowOpenArgs &) {}, QStringLiteral("Открыть процесс"),
                           &TpdProcessIn::staticMetaObject, QStringLiteral("$Revision:1.7$"));
        open->RegisterProc(QStringLiteral("CatOpenAny"), [](TFlowOpenArgs &) {}, QStringLiteral("Открыть любой"),
                           &TPDObject::staticMetaObject);
        // Without a domain class, which the class filter must treat differently from a procedure
        // registered for the base class of all objects.
        open->RegisterProc(QStringLiteral("CatOpenPlain"), [](TFlowOpenArgs &) {}, QStringLiteral("Открыть без класса"));
        auto *check = TFlowCheckFactory::Instance();
        p.check = check->Count();
        check->RegisterProc(QStringLiteral("CatCheckUsers"), [](TFlowCheckArgs &) { return true; },
                            QStringLiteral("Проверить пользователя"), &TpdUserGroup::staticMetaObject);
        auto *exp = TFlowExportFactory::Instance();
        p.exportUsers = exp->Count();
        exp->RegisterProc(QStringLiteral("CatExportUsers"), [](TFlowExportArgs &) { return TObjectID(0); },
                          QStringLiteral("Выгрузить пользователя"), &TpdUserGroup::staticMetaObject);
        return p;
    }();
    auto s = otherSession();
    // The listing of unused entries reads the process tables, so they must exist before a
    // catalogue is asked for.
    testfx::createMapperTables(s.get(),
                               {&TpdFlowProgram::staticMetaObject, &TpdTask::staticMetaObject,
                                &TpdFlowType::staticMetaObject, &TpdFlowAddress::staticMetaObject,
                                &TpdVeltraUpdate::staticMetaObject, &TpdProcessIn::staticMetaObject,
                                &TpdProcessOut::staticMetaObject},
                               false);
    s->Commit();
    return positions;
}
} // namespace

// Checks the whole catalogue first, its numbering, kinds and order, and then the three ways of
// listing windows: all of them, those no node opens, and those with a node number.
TEST_F(AdminWindows, CatalogueNumbersItsEntriesAndLeavesOutWindowsThatNodesOpen)
{
    registerCatalogueObjects();
    start(kAdmin, kAdminPassword);
    std::unique_ptr<TpdVeltraObjectList> all(TpdVeltraObjectList::CreateCatalogue(nullptr, false));
    ASSERT_GT(all->Count(), 2);
    QStringList kinds;
    for (int i = 0; i < all->Count(); ++i) {
        // In the joined catalogue the identifier is the position in the whole list, unlike the
        // separate lists of dialogs and procedures, whose identifiers are positions in their own
        // registry.
        EXPECT_EQ(all->Items(i)->GetID(), i);
        kinds << all->Items(i)->TypeObject()->Name();
    }
    for (const char *kind : {"PD класс", "Форма", "Диалоговая форма", "Процедура открытия", "Процедура проверки",
                             "Процедура экспорта", "Печатная форма"})
        EXPECT_TRUE(kinds.contains(QString::fromUtf8(kind))) << kind;
    // The parts follow one another: domain classes, windows, dialogs, procedures, reports.
    const QStringList order = entryNames(all.get());
    EXPECT_LT(order.indexOf(QStringLiteral("TpdCatalogueFreeDoc")), order.indexOf(QStringLiteral("TFormUserGroupDetails")));
    EXPECT_LT(order.indexOf(QStringLiteral("TFormUserGroupDetails")), order.indexOf(kTestDialogs[0]));
    EXPECT_LT(order.indexOf(kTestDialogs[1]), order.indexOf(QStringLiteral("CatOpenProcess")));
    EXPECT_LT(order.indexOf(QStringLiteral("CatExportUsers")), order.indexOf(kTestReport));

    // The three lists differ only in their two flags: the first keeps windows with a node number,
    // the second keeps windows that no node opens.
    std::unique_ptr<TpdVeltraObjectList> forms(TpdVeltraObjectList::CreateMdiForms(nullptr, false, false));
    std::unique_ptr<TpdVeltraObjectList> unused(TpdVeltraObjectList::CreateMdiForms(nullptr, false, true));
    std::unique_ptr<TpdVeltraObjectList> numbered(TpdVeltraObjectList::CreateMdiForms(nullptr, true, false));
    EXPECT_TRUE(entryNames(forms.get()).contains(QStringLiteral("TFormUserGroupDetails")));
    // Node 6105 opens this window, so it is not unused. The test's own window without a node is
    // the opposite case and is missing only from the numbered list.
    EXPECT_FALSE(entryNames(unused.get()).contains(QStringLiteral("TFormUserGroupDetails")));
    EXPECT_LT(unused->Count(), forms->Count());
    EXPECT_TRUE(entryNames(forms.get()).contains(QStringLiteral("TFormCatalogueNoNode")));
    EXPECT_TRUE(entryNames(unused.get()).contains(QStringLiteral("TFormCatalogueNoNode")));
    EXPECT_FALSE(entryNames(numbered.get()).contains(QStringLiteral("TFormCatalogueNoNode")));
    for (int i = 0; i < numbered->Count(); ++i)
        EXPECT_NE(numbered->Items(i)->TreeNum(), 0) << numbered->Items(i)->Name().toStdString();
    EXPECT_TRUE(entryNames(numbered.get()).contains(QStringLiteral("TFormUserGroupDetails")));
    TpdVeltraObject *users = entryNamed(forms.get(), QStringLiteral("TFormUserGroupDetails"));
    ASSERT_TRUE(users);
    // The number is that of the node which opens the window, the same one that openUsers() looks
    // for.
    EXPECT_EQ(users->TreeNum(), 6105);
    EXPECT_EQ(users->LibraryName(), QStringLiteral("veltra_.bpl"));
    EXPECT_EQ(users->Info(), QStringLiteral("Пользователи и группы"));
    EXPECT_EQ(users->Version(), QStringLiteral("1.3 1.0"));
    EXPECT_EQ(TpdVeltraObjectList::FindFormCaption(QStringLiteral("TFormVeltraTreeRights")),
              QStringLiteral("Настройка прав"));
    EXPECT_EQ(TpdVeltraObjectList::FindFormCaption(QStringLiteral("TFormNoSuchWindow")), QString());
}

// Looks at single entries in detail: kind, caption, domain class, table, version and identifier of
// the dialogs, procedures and the report registered by the test.
TEST_F(AdminWindows, CatalogueListsTheEnginesDialogsProceduresAndReports)
{
    const TestProcPositions &pos = registerCatalogueObjects();
    start(kAdmin, kAdminPassword);
    // A dialog keeps its kind and the caption of its instance on every listing.
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<TpdVeltraObjectList> dialogs(TpdVeltraObjectList::CreateDialogForms(nullptr, nullptr, false));
        TpdVeltraObject *d = entryNamed(dialogs.get(), kTestDialogs[0]);
        ASSERT_TRUE(d) << pass;
        EXPECT_EQ(d->TypeObject()->Name(), QStringLiteral("Диалоговая форма")) << pass;
        EXPECT_EQ(d->Info(), QStringLiteral("Диалог пользователей")) << pass;
        EXPECT_EQ(d->PDClass(), QStringLiteral("TpdUserGroup"));
        EXPECT_EQ(d->Table().toLower(), QStringLiteral("user_groups"));
        // The identifier is the dialog's position in the registry of dialogs.
        EXPECT_EQ(d->GetID(), DialogFormList().indexOf(TFormClassOf<TFormCatalogueUsersDlg>()));
        TpdVeltraObject *p = entryNamed(dialogs.get(), kTestDialogs[1]);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Info(), QStringLiteral("Диалог процесса"));
    }

    // Procedures: identifiers are positions in their own factory; the kind says which.
    std::unique_ptr<TpdVeltraObjectList> procs(TpdVeltraObjectList::CreateProcedures(nullptr, -1, false, nullptr));
    // Expected values per procedure. The third opening procedure is registered two places after
    // the first, hence the offset of 2.
    struct ProcCase
    {
        const char *name;
        int id;
        const char *kind, *pdClass, *info, *version;
    } procCases[] = {
        {"CatOpenProcess", pos.openProcess, "Процедура открытия", "TpdProcessIn", "Открыть процесс", "1.7"},
        {"CatOpenPlain", pos.openProcess + 2, "Процедура открытия", "", "Открыть без класса", ""},
        {"CatCheckUsers", pos.check, "Процедура проверки", "TpdUserGroup", "Проверить пользователя", ""},
        {"CatExportUsers", pos.exportUsers, "Процедура экспорта", "TpdUserGroup", "Выгрузить пользователя", ""},
    };
    for (const ProcCase &c : procCases) {
        TpdVeltraObject *e = entryNamed(procs.get(), QString::fromLatin1(c.name));
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->GetID(), c.id) << c.name;
        EXPECT_EQ(e->TypeObject()->Name(), QString::fromUtf8(c.kind)) << c.name;
        EXPECT_EQ(e->PDClass(), QString::fromLatin1(c.pdClass)) << c.name;
        EXPECT_EQ(e->Info(), QString::fromUtf8(c.info)) << c.name;
        EXPECT_EQ(e->Version(), QString::fromLatin1(c.version)) << c.name;
    }
    // One kind only.
    std::unique_ptr<TpdVeltraObjectList> opens(TpdVeltraObjectList::CreateProcedures(nullptr, 3, false, nullptr));
    EXPECT_EQ(present(opens.get(), kTestProcs), kTestProcs.mid(0, 3));
    for (int i = 0; i < opens->Count(); ++i)
        EXPECT_EQ(opens->Items(i)->TypeObject()->ValueIndex(), 3);

    // A report registered without a caption shows that of an instance, and the registry keeps it.
    SetReportClassCaption(kTestReport, QString());
    std::unique_ptr<TpdVeltraObjectList> reports(TpdVeltraObjectList::CreateReportForms(nullptr, nullptr, false));
    TpdVeltraObject *r = entryNamed(reports.get(), kTestReport);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->TypeObject()->Name(), QStringLiteral("Печатная форма"));
    EXPECT_EQ(r->Info(), QStringLiteral("Отчёт по процессам"));
    EXPECT_EQ(r->Version(), QStringLiteral("2.5"));
    EXPECT_EQ(r->PDClass(), QStringLiteral("TpdProcessIn"));
    // The caption found through the instance is kept in the registry, so it can be read there
    // without another listing.
    EXPECT_EQ(GetReportClassCaption(kTestReport), QStringLiteral("Отчёт по процессам"));
}

// Runs the same three listings under different class filters. An entry stays when its class is the
// filter's, an ancestor of it or a descendant of it.
TEST_F(AdminWindows, CatalogueKeepsTheEntriesRelatedToTheClassFilter)
{
    registerCatalogueObjects();
    start(kAdmin, kAdminPassword);
    // For example, with the users' class as filter the procedure for any object stays because its
    // class is an ancestor, while the one for processes goes because the two classes are
    // unrelated. With the base class as filter only the procedure without a class goes.
    struct Case
    {
        const QMetaObject *filter;
        QStringList procs, dialogs;
        bool report;
    } cases[] = {
        {nullptr, kTestProcs, kTestDialogs, true},
        // The filter's subclasses and ancestors stay; a procedure without a class goes.
        {&TpdProcessIn::staticMetaObject,
         {QStringLiteral("CatOpenProcess"), QStringLiteral("CatOpenAny")},
         {kTestDialogs[1]},
         true},
        {&TpdUserGroup::staticMetaObject,
         {QStringLiteral("CatOpenAny"), QStringLiteral("CatCheckUsers"), QStringLiteral("CatExportUsers")},
         {kTestDialogs[0]},
         false},
        {&TPDObject::staticMetaObject,
         {QStringLiteral("CatOpenProcess"), QStringLiteral("CatOpenAny"), QStringLiteral("CatCheckUsers"),
          QStringLiteral("CatExportUsers")},
         kTestDialogs,
         true},
    };
    for (const Case &c : cases) {
        const std::string what = c.filter ? c.filter->className() : "no filter";
        std::unique_ptr<TpdVeltraObjectList> procs(TpdVeltraObjectList::CreateProcedures(nullptr, -1, false, c.filter));
        EXPECT_EQ(present(procs.get(), kTestProcs), c.procs) << what;
        std::unique_ptr<TpdVeltraObjectList> dialogs(TpdVeltraObjectList::CreateDialogForms(nullptr, c.filter, false));
        EXPECT_EQ(present(dialogs.get(), kTestDialogs), c.dialogs) << what;
        std::unique_ptr<TpdVeltraObjectList> reports(TpdVeltraObjectList::CreateReportForms(nullptr, c.filter, false));
        EXPECT_EQ(entryNames(reports.get()).contains(kTestReport), c.report) << what;
    }
    // The same rule for the domain classes themselves: a document class stays under the document
    // filter, and the users' class does not.
    std::unique_ptr<TpdVeltraObjectList> classes(
        TpdVeltraObjectList::CreatePDClasses(nullptr, &TpdFlowDoc::staticMetaObject, false));
    EXPECT_TRUE(entryNames(classes.get()).contains(QStringLiteral("TpdCatalogueUsedDoc")));
    EXPECT_FALSE(entryNames(classes.get()).contains(QStringLiteral("TpdUserGroup")));
}

// Stores one business process that uses some of the test's objects and expects the listings of
// unused entries to leave those out and to keep the others.
TEST_F(AdminWindows, CatalogueLeavesOutWhatBusinessProcessesUse)
{
    registerCatalogueObjects();
    // A process of one document class with one dialog; its entries name a
    // check procedure, an open procedure without a class, the export procedure
    // under another kind, and the report.
    exec(QStringLiteral("insert into flow_process_in (id, kod, form, pd_class) "
                        "values (-31, 'CAT', 'tformcatalogueusersdlg', 'TpdCatalogueUsedDoc')"));
    // The last number is the kind under which the process names the object. The export procedure
    // is named under the kind of the check procedure, so it must still count as unused.
    for (auto [id, name, kind] : {std::tuple{-41, "CatCheckUsers", 9}, {-42, "CatOpenPlain", 3},
                                  {-43, "CatExportUsers", 9}, {-44, "TFormCatalogueReport", 8}})
        exec(QStringLiteral("insert into flow_process_out (id, process_in_id, name, proc_export, type_object) "
                            "values (%1, -31, 'e', '%2', %3)")
                 .arg(id)
                 .arg(QLatin1String(name))
                 .arg(kind));
    start(kAdmin, kAdminPassword);

    std::unique_ptr<TpdVeltraObjectList> dialogs(TpdVeltraObjectList::CreateDialogForms(nullptr, nullptr, true));
    // Only the dialog for processes remains, since the process row names the other one.
    EXPECT_EQ(present(dialogs.get(), kTestDialogs), QStringList{kTestDialogs[1]});
    std::unique_ptr<TpdVeltraObjectList> procs(TpdVeltraObjectList::CreateProcedures(nullptr, -1, true, nullptr));
    // Of the five procedures only the check procedure goes. The opening procedure without a class
    // stays listed although an entry names it, and the export procedure stays because its name was
    // stored under another kind.
    EXPECT_EQ(present(procs.get(), kTestProcs),
              (QStringList{QStringLiteral("CatOpenProcess"), QStringLiteral("CatOpenAny"),
                           QStringLiteral("CatOpenPlain"), QStringLiteral("CatExportUsers")}));
    std::unique_ptr<TpdVeltraObjectList> reports(TpdVeltraObjectList::CreateReportForms(nullptr, nullptr, true));
    EXPECT_FALSE(entryNames(reports.get()).contains(kTestReport));
    // Only documents are told unused; the one a process is of is not.
    std::unique_ptr<TpdVeltraObjectList> classes(TpdVeltraObjectList::CreatePDClasses(nullptr, nullptr, true));
    EXPECT_EQ(present(classes.get(), {QStringLiteral("TpdCatalogueUsedDoc"), QStringLiteral("TpdCatalogueFreeDoc"),
                                      QStringLiteral("TpdUserGroup")}),
              QStringList{QStringLiteral("TpdCatalogueFreeDoc")});
    // The joined catalogue must be numbered without gaps here too, so the numbering has to come
    // after the used entries have been left out.
    std::unique_ptr<TpdVeltraObjectList> all(TpdVeltraObjectList::CreateCatalogue(nullptr, true));
    for (int i = 0; i < all->Count(); ++i)
        EXPECT_EQ(all->Items(i)->GetID(), i);
    EXPECT_EQ(present(all.get(), {QStringLiteral("TpdCatalogueFreeDoc"), kTestDialogs[0], kTestDialogs[1],
                                  QStringLiteral("CatCheckUsers"), QStringLiteral("CatOpenPlain"), kTestReport}),
              (QStringList{QStringLiteral("TpdCatalogueFreeDoc"), kTestDialogs[1], QStringLiteral("CatOpenPlain")}));
    // The entries refer to the process, so they are deleted before it. The rows are not the
    // fixture's and would change later listings.
    exec(QStringLiteral("delete from flow_process_out where process_in_id = -31"));
    exec(QStringLiteral("delete from flow_process_in where id = -31"));
}

// Works in the properties dialog of a tree node: handing the folder's rights down to the list,
// changing a right that is inherited, and cancelling a deletion. Each part starts from the state
// the one before has left.
TEST_F(RightsWindow, NodeDialogAppliesRightsToChildrenAndCopiesInheritedOnesBeforeAChange)
{
    {
        auto s = otherSession();
        // Gives the list an entry of its own, so that it does not inherit at first and the
        // folder's question has something to remove.
        entry(s.get(), list, ruser, QStringLiteral("1"), QStringLiteral("0"));
        s->Commit();
    }
    ScriptedUi ui;
    start(kAdmin, kAdminPassword);
    auto rowOf = [](QTreeWidget *v, const QString &name) -> QTreeWidgetItem * {
        for (int i = 0; i < v->topLevelItemCount(); ++i)
            if (v->topLevelItem(i)->text(0) == name)
                return v->topLevelItem(i);
        return nullptr;
    };
    // Opens the properties of a node found by identifier, since the test's nodes have no number of
    // their own to look for. Step works inside the dialog; if it leaves the dialog open, Cancel
    // closes it so that trigger() can return.
    auto properties = [&](TObjectID nodeID, const std::function<void(TFormTreeDlg *)> &Step) {
        QTreeWidgetItem *item = nullptr;
        for (QTreeWidgetItemIterator it(w->TreeView); *it && !item; ++it)
            if (TpdTree *n = w->NodeOf(*it); n && n->GetID() == nodeID)
                item = *it;
        ASSERT_TRUE(item);
        w->TreeView->setCurrentItem(item);
        bool seen = false;
        onModal<TFormTreeDlg>([&](TFormTreeDlg *d) {
            seen = true;
            Step(d);
            if (d->isVisible())
                QTest::mouseClick(d->btCancel, Qt::LeftButton);
        });
        w->miTreeProperties->trigger();
        EXPECT_TRUE(seen);
    };

    // The folder: RUSER made administrator; asked to apply to the children,
    // Cancel keeps the dialog, Yes leaves the list without entries of its own.
    ui.answers = {UiButton::Cancel, UiButton::Yes};
    bool stayedOpen = false;
    properties(folder, [&](TFormTreeDlg *d) {
        d->pcPages->setCurrentIndex(1);
        // Empty because the folder has entries of its own; the list shows the name of its parent
        // in the same place later on.
        EXPECT_EQ(d->InheritedFromParent->text(), QString());
        QTreeWidgetItem *r = rowOf(d->lvRights, QStringLiteral("RUSER"));
        ASSERT_TRUE(r);
        toggle(d->lvRights, r, TFormTreeDlg::colAdmin);
        QTest::mouseClick(d->btOK, Qt::LeftButton);
        stayedOpen = d->isVisible();
        QTest::mouseClick(d->btOK, Qt::LeftButton);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(ui.questions(), QStringList({kApplyToChildrenQuestion, kApplyToChildrenQuestion}));
    EXPECT_EQ(count(QStringLiteral("tree_id=%1 and group_id=%2 and fadmin='1'").arg(folder).arg(ruser)), 1);
    // The entry made at the start of the test is gone, so the list takes the folder's rights
    // again.
    EXPECT_EQ(count(QStringLiteral("tree_id=%1").arg(list)), 0);

    // The list now inherits: changing an entry first copies the folder's, as stored.
    ui.clear();
    ui.answers = {UiButton::Yes};
    properties(list, [&](TFormTreeDlg *d) {
        d->pcPages->setCurrentIndex(1);
        look(d, QStringLiteral("admin_node_rights"));
        EXPECT_EQ(d->InheritedFromParent->text(),
                  QStringLiteral("Права наследованы от родительского узла:  Права: папка"));
        QTreeWidgetItem *r = rowOf(d->lvRights, QStringLiteral("OTHERS"));
        ASSERT_TRUE(r);
        toggle(d->lvRights, r, TFormTreeDlg::colEnabled);
        // The label is empty at once, before OK: with the copies made, the entries shown are the
        // list's own.
        EXPECT_EQ(d->InheritedFromParent->text(), QString());
        QTest::mouseClick(d->btOK, Qt::LeftButton);
    });
    EXPECT_EQ(ui.questions(), QStringList{kInheritedRightsQuestion});
    // All three entries were copied, though only that of OTHERS was changed. The folder's entry
    // stays enabled, as the last check shows.
    EXPECT_EQ(count(QStringLiteral("tree_id=%1").arg(list)), 3);
    EXPECT_EQ(count(QStringLiteral("tree_id=%1 and group_id=%2 and enabled='0'").arg(list).arg(others)), 1);
    EXPECT_EQ(count(QStringLiteral("tree_id=%1 and group_id=%2 and enabled='1'").arg(folder).arg(others)), 1);

    // "Отмена" takes the dialog's changes back.
    ui.clear();
    properties(list, [&](TFormTreeDlg *d) {
        d->pcPages->setCurrentIndex(1);
        select(d->lvRights, {QStringLiteral("RUSER"), QStringLiteral("OTHERS")});
        QTest::mouseClick(d->btRightsDelete, Qt::LeftButton);
        // Two of the three are gone in the dialog, which leaves TADMIN's. The count after Cancel
        // must still be three.
        EXPECT_EQ(d->lvRights->topLevelItemCount(), 1);
        QTest::mouseClick(d->btCancel, Qt::LeftButton);
    });
    EXPECT_EQ(count(QStringLiteral("tree_id=%1").arg(list)), 3);
}

// Stays in the same main window while the login changes from the administrator to a plain user,
// and checks that nothing of the first login remains: neither the developer mode nor the
// administrator's rights.
TEST_F(AdminWindows, ConnectingADatabaseLogsInAgainWithoutTheDeveloperMode)
{
    addUser(QStringLiteral("NEXTUSER"), QStringLiteral("pw"));
    ScriptedUi ui;
    start(kAdmin, kAdminPassword);
    ui.inputs = {QVariant(QString())};
    w->dxBarButtonQDLAdmin->trigger();
    ASSERT_TRUE(DeveloperMode()) << ui.messages().join(QLatin1Char('|')).toStdString();
    // The login that follows is the unattended one of the installation's ini file.
    autologin(QStringLiteral("NEXTUSER"), QStringLiteral("pw"));
    w->aChangeBD->trigger();
    ASSERT_TRUE(LoginContext().User);
    EXPECT_EQ(LoginContext().User->Name(), QStringLiteral("NEXTUSER"));
    EXPECT_FALSE(DeveloperMode());
    EXPECT_FALSE(w->biIsQdlAdmin->isVisible());
    EXPECT_FALSE(IsAdministrator());
}

// Copies RUSER's rights to TADMIN, first declined at the question and then carried out with the
// source user chosen in the users list.
TEST_F(RightsWindow, CopyingAnotherUsersRightsGoesThroughTheUsersBookAndCanBeDeclined)
{
    registerFormsModule();
    registerFormsUiModule();
    ScriptedUi ui;
    start(kAdmin, kAdminPassword);
    TFormVeltraTreeRights *f = openRights();
    ASSERT_TRUE(f);
    f->SelectUserGroup(tadmin);
    ui.answers = {UiButton::No};
    f->aCopyRights->trigger();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Отменено пользователем")});
    // The three entries the fixture gave TADMIN must be untouched after the refusal.
    EXPECT_EQ(count(QStringLiteral("group_id=%1").arg(tadmin)), 3);

    // TADMIN gets RUSER's rights: his own three entries go, RUSER's one is copied.
    // (The users book lists the users the administrator made.)
    exec(QStringLiteral("update user_groups set owner='%1' where group_id=%2").arg(kAdmin).arg(ruser));
    ui.clear();
    ui.answers = {UiButton::Yes};
    QString shownBy;
    // A zero timer fires as soon as an event loop turns, and that is the loop of the chooser
    // opened by the trigger below. The class is not known beforehand here, so its name is recorded
    // and compared afterwards.
    QTimer::singleShot(0, [&] {
        auto *c = qobject_cast<TFormBaseDBGrid *>(QApplication::activeModalWidget());
        if (!c)
            return;
        shownBy = QString::fromLatin1(c->metaObject()->className());
        GridView *g = c->Grid;
        GridDataController *ctl = g->controller();
        // The column is found by its field name, so the test does not depend on the order of the
        // columns.
        const int name = g->columns()->indexOf(QStringLiteral("Name"));
        bool clicked = false;
        for (int p = 0; p < ctl->dataRowCount(); ++p)
            if (ctl->sourceDisplayText(ctl->sourceRowAt(p), name) == QLatin1String("RUSER")) {
                // Scrolled to as a user would, when the users the tests before
                // added push it below the window's edge.
                const int row = ctl->visibleRowOfSource(ctl->sourceRowAt(p));
                g->scrollToRow(row);
                const QRect cell = g->cellRect(row, name);
                // The rectangle is valid only for a cell that is on screen, so this also tells
                // whether the scrolling worked.
                clicked = cell.isValid();
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
            }
        EXPECT_TRUE(clicked) << "RUSER is listed and on screen";
        QTest::mouseClick(c->btnOk, Qt::LeftButton);
        // Closes the chooser when OK did not, since the trigger would otherwise never return.
        if (c->isVisible())
            c->CloseWith(mrCancel);
    });
    f->aCopyRights->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownBy, QStringLiteral("TFormUserGroups"));
    EXPECT_EQ(ui.messages(), QStringList());
    // One entry in place of three: the copy replaces the rights he had. His administration of the
    // folder goes with them, because RUSER's entry has fadmin '0'.
    EXPECT_EQ(count(QStringLiteral("group_id=%1").arg(tadmin)), 1);
    EXPECT_EQ(count(QStringLiteral("group_id=%1 and tree_id=%2 and enabled='1' and fadmin='0'").arg(tadmin).arg(folder)),
              1);
    // RUSER keeps his own entry, so the rights were copied and not moved.
    EXPECT_EQ(count(QStringLiteral("group_id=%1").arg(ruser)), 1);
}

// Edits the owners row of RUSER's entry on the folder in the grid beside it, then deletes it, and
// finally switches the window to its simple mode.
TEST_F(RightsWindow, OwnersOfAnEntryAreTickedInTheirGridAndTheSimpleModeHidesTheDetails)
{
    ScriptedUi ui;
    start(kAdmin, kAdminPassword);
    TFormVeltraTreeRights *f = openRights();
    ASSERT_TRUE(f);
    f->SelectUserGroup(ruser);
    f->tvTree->setCurrentItem(f->RowOf(folder));
    QTreeWidgetItem *entryRow = nullptr;
    for (int i = 0; i < f->lvEntries->topLevelItemCount(); ++i)
        if (f->lvEntries->topLevelItem(i)->text(0) == QLatin1String("RUSER"))
            entryRow = f->lvEntries->topLevelItem(i);
    ASSERT_TRUE(entryRow);
    // The owners grid shows the rows of the current entry, so the entry has to be made current
    // first.
    f->lvEntries->setCurrentItem(entryRow);
    ASSERT_EQ(f->lvOwners->topLevelItemCount(), 1);
    QTreeWidgetItem *owner = f->lvOwners->topLevelItem(0);
    EXPECT_EQ(owner->text(0), QStringLiteral("EVERYONE"));
    // Column 1 is reading and column 2 is writing, as entry() stored them: the first allowed, the
    // second not.
    EXPECT_EQ(owner->checkState(1), Qt::Checked);
    EXPECT_EQ(owner->checkState(2), Qt::Unchecked);
    toggle(f->lvOwners, owner, 2);
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tree_rights_add a join tree_rights t on t.id=a.parent_id "
                                    "where t.tree_id=%1 and t.group_id=%2 and a.group_id=-1 and a.r='1' and a.w='1'")
                         .arg(folder)
                         .arg(ruser)),
              1);
    // Removed with Delete in the owners grid.
    f->tvTree->setCurrentItem(f->RowOf(folder));
    for (int i = 0; i < f->lvEntries->topLevelItemCount(); ++i)
        if (f->lvEntries->topLevelItem(i)->text(0) == QLatin1String("RUSER"))
            f->lvEntries->setCurrentItem(f->lvEntries->topLevelItem(i));
    ASSERT_EQ(f->lvOwners->topLevelItemCount(), 1);
    f->lvOwners->setCurrentItem(f->lvOwners->topLevelItem(0));
    key(f->lvOwners, Qt::Key_Delete);
    // No condition on the owner this time: the entry must have no owners row left at all.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tree_rights_add a join tree_rights t on t.id=a.parent_id "
                                    "where t.tree_id=%1 and t.group_id=%2")
                         .arg(folder)
                         .arg(ruser)),
              0);

    f->cbSimple->setChecked(true);
    EXPECT_FALSE(f->LowerPanel->isVisible());
    EXPECT_TRUE(f->tvTree->isColumnHidden(TFormVeltraTreeRights::colInherited));
    look(f, QStringLiteral("admin_tree_rights_simple"));
}

// Applies changes in the properties dialog without closing it: first with differing server
// passwords, which is refused, then with equal ones. Closing by Cancel must not undo what was
// applied.
TEST_F(AdminWindows, PropertiesApplyKeepsWhatWasAppliedAndServerPasswordsMustMatch)
{
    const qint64 id = addUser(QStringLiteral("EDITED"), QStringLiteral("pw"));
    ScriptedUi ui;
    start(kAdmin, kAdminPassword);
    TFormUserGroupDetails *f = openUsers();
    ASSERT_TRUE(f);
    select(f->lvUsers, {QStringLiteral("EDITED")});
    f->lvUsers->setCurrentItem(f->lvUsers->selectedItems().value(0));
    int result = -1;
    QStringList afterMismatch;
    onModal<TFormUserGroupDetail>([&](TFormUserGroupDetail *d) {
        EXPECT_EQ(d->btOK->text(), QStringLiteral("Закрыть"));
        typeText(d->edDescription, QStringLiteral("Бухгалтер 'главный'"));
        typeText(d->edServerLogin, QStringLiteral("web"));
        typeText(d->edServerPass, QStringLiteral("s1"));
        typeText(d->edServerConfirm, QStringLiteral("s2"));
        QTest::mouseClick(d->btApply, Qt::LeftButton);
        // Copied at this moment, before the second attempt, so that a later message would not be
        // mixed with this one.
        afterMismatch = ui.messages();
        // Emptied first, because typing adds to the text that is there.
        d->edServerConfirm->clear();
        typeText(d->edServerConfirm, QStringLiteral("s1"));
        QTest::mouseClick(d->btApply, Qt::LeftButton);
        QTest::mouseClick(d->btCancel, Qt::LeftButton);
        result = d->result();
    });
    key(f->lvUsers, Qt::Key_F4);
    EXPECT_EQ(afterMismatch, QStringList{QStringLiteral("Пароль и подтверждение пароля логина на сервер не совпадают!")});
    // The dialog ends as accepted in spite of the Cancel button, which tells its caller that
    // something has been saved.
    EXPECT_EQ(result, int(QDialog::Accepted));
    auto s = otherSession();
    std::unique_ptr<TpdUserGroup> u(TPDObject::CreateById<TpdUserGroup>(s.get(), id));
    // The refused attempt and the accepted one carried the same description, so it is expected
    // once and with its quotes intact.
    EXPECT_EQ(u->Description(), QStringLiteral("Бухгалтер 'главный'"));
    EXPECT_EQ(u->ServerLogin(), QStringLiteral("web"));
    EXPECT_EQ(u->ServerPass(), QStringLiteral("s1"));
}

// Adds an owner to an entry in the node dialog and ticks his right to write, and checks from
// another session that none of this is visible before OK.
TEST_F(RightsWindow, NodeDialogEditsTheOwnersOfTheFocusedEntry)
{
    {
        auto s = otherSession();
        // The list needs an entry of its own here; with inherited ones the dialog would first ask
        // about copying them.
        entry(s.get(), list, ruser, QStringLiteral("1"), QStringLiteral("0"));
        s->Commit();
    }
    ScriptedUi ui;
    start(kAdmin, kAdminPassword);
    QTreeWidgetItem *item = nullptr;
    for (QTreeWidgetItemIterator it(w->TreeView); *it && !item; ++it)
        if (TpdTree *n = w->NodeOf(*it); n && n->GetID() == list)
            item = *it;
    ASSERT_TRUE(item);
    w->TreeView->setCurrentItem(item);
    // The five places are filled in the order node, holder, owner, read and write. With 1 and 0 at
    // the end it finds the row as added, with 1 and 1 the row after the tick.
    const QString owners = QStringLiteral("select count(*) from tree_rights_add a join tree_rights t on t.id=a.parent_id "
                                          "where t.tree_id=%1 and t.group_id=%2 and a.group_id=%3 and a.r='%4' and a.w='%5'");
    // They start at -1, so the expected 0 also shows that the Step ran and that the query worked.
    int afterAdd = -1, afterTick = -1;
    onModal<TFormTreeDlg>([&](TFormTreeDlg *d) {
        d->pcPages->setCurrentIndex(1);
        ASSERT_EQ(d->lvRights->topLevelItemCount(), 1);
        // Registered before the click that opens the picker. The chosen group is first moved over
        // with the add button, and only then does OK take it.
        onModal<TFormUserGroupSelect>([&](TFormUserGroupSelect *p) {
            select(p->lvCandidates, {QStringLiteral("OTHERS")});
            QTest::mouseClick(p->btAdd, Qt::LeftButton);
            QTest::mouseClick(p->btOK, Qt::LeftButton);
        });
        QTest::mouseClick(d->btOwnersAdd, Qt::LeftButton);
        afterAdd = scalar(owners.arg(list).arg(ruser).arg(others).arg(1).arg(0));
        QTreeWidgetItem *row = nullptr;
        for (int i = 0; i < d->lvOwners->topLevelItemCount(); ++i)
            if (d->lvOwners->topLevelItem(i)->text(0) == QLatin1String("OTHERS"))
                row = d->lvOwners->topLevelItem(i);
        ASSERT_TRUE(row);
        toggle(d->lvOwners, row, 2);
        afterTick = scalar(owners.arg(list).arg(ruser).arg(others).arg(1).arg(1));
        QTest::mouseClick(d->btOK, Qt::LeftButton);
    });
    w->miTreeProperties->trigger();
    // Seen from another session only after OK commits.
    EXPECT_EQ(afterAdd, 0);
    EXPECT_EQ(afterTick, 0);
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(scalar(owners.arg(list).arg(ruser).arg(others).arg(1).arg(1)), 1);
}

// Enters the number of the unrelated node for the list. The dialog then shows that node's rights,
// and OK stores copies of them for the list.
TEST_F(RightsWindow, TypingAnotherNodesNumberBringsCopiesOfItsRights)
{
    // Stored before the main window starts, so the number is in the database when the dialog looks
    // for it.
    exec(QStringLiteral("update tree set num=777001 where tree_id=%1").arg(foreign));
    ScriptedUi ui;
    start(kAdmin, kAdminPassword);
    QTreeWidgetItem *item = nullptr;
    for (QTreeWidgetItemIterator it(w->TreeView); *it && !item; ++it)
        if (TpdTree *n = w->NodeOf(*it); n && n->GetID() == list)
            item = *it;
    ASSERT_TRUE(item);
    w->TreeView->setCurrentItem(item);
    QStringList shown;
    onModal<TFormTreeDlg>([&](TFormTreeDlg *d) {
        // Selects the present number so that the typed one replaces it instead of being added to
        // it.
        d->edNum->selectAll();
        typeText(d->edNum, QStringLiteral("777001"));
        QTest::keyClick(d->edNum, Qt::Key_Return);
        // Read before OK: the foreign node's only entry must already stand in place of the
        // folder's three.
        for (int i = 0; i < d->lvRights->topLevelItemCount(); ++i)
            shown << d->lvRights->topLevelItem(i)->text(0);
        QTest::mouseClick(d->btOK, Qt::LeftButton);
    });
    w->miTreeProperties->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(shown, QStringList{QStringLiteral("OTHERS")});
    EXPECT_EQ(count(QStringLiteral("tree_id=%1").arg(list)), 1);
    EXPECT_EQ(count(QStringLiteral("tree_id=%1 and group_id=%2 and enabled='1'").arg(list).arg(others)), 1);
    // The source keeps its entry, and the list now carries the typed number as well, so both nodes
    // have the same one.
    EXPECT_EQ(count(QStringLiteral("tree_id=%1").arg(foreign)), 1);
    EXPECT_EQ(scalar(QStringLiteral("select num from tree where tree_id=%1").arg(list)), 777001);
}
