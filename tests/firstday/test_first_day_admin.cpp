// The administrator's first hour with users, passwords and rights on a new
// database: the users list (6060), the users and groups window with its
// properties dialog, the password commands and the rights window, each
// driven by its keys and actions as he does it.
#include "error_of.h"
#include "first_day_fixture.h"
#include "form_change_password.h"
#include "form_services.h"
#include "form_user_group_details.h"
#include "form_user_groups.h"
#include "form_veltra_tree_rights.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "sprstd_employes.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_people.h"
#include "sys_admin.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QTreeWidget>

using namespace firstday;

namespace {

QStringList listNames(TFormBaseCxGrid *W)
{
    QStringList out;
    for (int i = 0; W->List && i < W->List->Count(); ++i)
        out << W->List->Items(i)->property("Name").toString();
    return out;
}

// The stored record of a user, read in another session.
std::unique_ptr<TpdUserGroup> storedUser(TSDSession *S, const QString &Name)
{
    std::unique_ptr<TpdUserGroup> u(new TpdUserGroup(S));
    if (!u->LoadByKodValue(Name))
        return nullptr;
    return u;
}

class Admin : public FirstDay
{
protected:
    // A user added through "Пользователи и группы" as the administrator does it.
    void addUserByDialog(const QString &Name, const QString &Password)
    {
        auto *f = open<TFormUserGroupDetails>(6105);
        ASSERT_TRUE(f);
        onModal<TFormUserGroupDetail>([&](TFormUserGroupDetail *d) {
            typeText(d->edName, Name);
            typeText(d->edPassword, Password);
            typeText(d->edConfirm, Password);
            QTest::mouseClick(d->btOK, Qt::LeftButton);
            if (d->isVisible())
                QTest::mouseClick(d->btCancel, Qt::LeftButton);
        });
        f->lvUsers->setFocus();
        key(f->lvUsers, Qt::Key_F2);
        EXPECT_EQ(ui->messages(), QStringList());
        closeWindows();
    }
    // A right to open a node for a user or group, as a tick in the rights
    // window gives it (everybody's records read and written), made in
    // another program; Admin the node's administrator flag.
    static void giveRight(qint64 Num, qint64 Holder, bool Admin = false)
    {
        auto s = otherSession();
        std::unique_ptr<TpdTree> n(TpdTree::CreateByNum(s.get(), Num));
        // Its folder too, so that the node shows in his tree.
        for (TObjectID node : {n->GetID(), n->ParentID()}) {
            std::unique_ptr<TpdTreeRights> r(new TpdTreeRights(s.get()));
            r->SetTreeId(node);
            r->SetGroupId(Holder);
            r->SetEnabled(QStringLiteral("1"));
            r->SetTreeAdmin(Admin ? QStringLiteral("1") : QStringLiteral("0"));
            r->SetOnlyOwn(QStringLiteral("0"));
            r->Save();
            std::unique_ptr<TpdTreeRightsAdd> a(new TpdTreeRightsAdd(s.get()));
            a->SetParentId(r->GetID());
            a->SetGroupId(-1);
            a->SetCanRead(QStringLiteral("1"));
            a->SetCanWrite(QStringLiteral("1"));
            a->Save();
        }
        s->Commit();
        s->Disconnect();
    }
};

} // namespace

// The administrator's users list shows every user and group, whoever added
// them; a user added in "Пользователи и группы" is there at once.
TEST_F(Admin, UsersListShowsTheAdministratorEveryUserAndGroup)
{
    addUserByDialog(QStringLiteral("kassir"), QStringLiteral("Kassa-1"));
    EXPECT_EQ(rows(QStringLiteral("select name, owner from user_groups where name = 'KASSIR'")), QStringList{QStringLiteral("KASSIR|Admin")});
    shellfx::addUser(QStringLiteral("BUH"), QStringLiteral("Buh-1"));
    auto *w6060 = open<TFormUserGroups>(6060);
    ASSERT_TRUE(w6060);
    const QStringList names = listNames(w6060);
    for (const char *n : {"EVERYONE", "ADMINISTRATORS", "Admin", "KASSIR", "BUH"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n << " in " << names.join(QLatin1Char(',')).toStdString();
}

// A new user gets his first password from the administrator who adds him, in
// the properties dialog and in the users list alike; without one he is not
// stored, and nobody can log in as him with an empty password.
TEST_F(Admin, NewUserGetsHisFirstPasswordFromTheAdministrator)
{
    auto *f = open<TFormUserGroupDetails>(6105);
    ASSERT_TRUE(f);
    onModal<TFormUserGroupDetail>([&](TFormUserGroupDetail *d) {
        typeText(d->edName, QStringLiteral("nopass"));
        QTest::mouseClick(d->btOK, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible()) << "a refused save keeps the dialog open";
        QTest::mouseClick(d->btCancel, Qt::LeftButton);
    });
    f->lvUsers->setFocus();
    key(f->lvUsers, Qt::Key_F2);
    EXPECT_EQ(ui->messages(), QStringList{kEmptyPasswordText});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_groups where name = 'NOPASS'")).toInt(), 0);
    closeWindows();

    // The users list: the name typed in a new row, then the password twice.
    auto *w6060 = open<TFormUserGroups>(6060);
    ASSERT_TRUE(w6060);
    const auto addRow = [&](const QString &Name, std::deque<QVariant> Inputs) {
        ui->clear();
        ui->inputs = std::move(Inputs);
        w6060->Grid->setFocus();
        key(w6060->Grid, Qt::Key_Insert);
        w6060->Grid->setFocusedColumn(w6060->Grid->columns()->indexOf(QStringLiteral("Name")));
        key(w6060->Grid, Qt::Key_F2);
        typeText(nullptr, Name);
        key(QApplication::focusWidget(), Qt::Key_Return);
        // Leaving the new row posts it.
        key(w6060->Grid, Qt::Key_Up);
    };
    addRow(QStringLiteral("CASHIER"), {QVariant()});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_groups where name = 'CASHIER'")).toInt(), 0)
        << "a cancelled password stores no user";
    ASSERT_TRUE(w6060->FDataset->Editing()) << "the row stays to be completed";
    const auto post = [&](std::deque<QVariant> Inputs) {
        ui->clear();
        ui->inputs = std::move(Inputs);
        key(w6060->Grid, Qt::Key_Up);
    };
    post({QStringLiteral("Cash-1"), QStringLiteral("Cash-2")});
    EXPECT_EQ(ui->messages(), QStringList{kPasswordMismatchText});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_groups where name = 'CASHIER'")).toInt(), 0);
    post({QStringLiteral("Cash-1"), QStringLiteral("Cash-1")});
    EXPECT_EQ(ui->messages(), QStringList());
    auto s = otherSession();
    auto u = storedUser(s.get(), QStringLiteral("CASHIER"));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->CheckPassword(QStringLiteral("Cash-1")), TpdUserGroup::pcHash);
    EXPECT_EQ(u->CheckPassword(QString()), TpdUserGroup::pcWrong);
    u.reset();
    s->Disconnect();
    s.reset();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_group_members m join user_groups u on u.group_id = "
                                    "m.member_id where u.name = 'CASHIER' and m.group_id = -1"))
                  .toInt(),
              1);
}

// A user changes his own password in the users list as in the main window:
// the same right (CanChangePass) and the present password first.
TEST_F(Admin, OwnPasswordInTheUsersListFollowsTheMainWindowsRule)
{
    const qint64 id = shellfx::addUser(QStringLiteral("CLERK"), QStringLiteral("Clerk-1"));
    exec(QStringLiteral("update user_groups set can_change_pass = 0 where group_id = %1").arg(id));
    giveRight(6060, id);
    start(QStringLiteral("CLERK"), QStringLiteral("Clerk-1"));
    auto *w6060 = open<TFormUserGroups>(6060);
    ASSERT_TRUE(w6060);
    ASSERT_TRUE(w6060->LocateValue(QStringLiteral("Name"), QStringLiteral("CLERK")));
    ui->clear();
    ui->inputs = {QStringLiteral("x"), QStringLiteral("x")};
    w6060->pmChangePass->trigger();
    EXPECT_EQ(ui->messages(), QStringList{kCannotChangePasswordText});

    exec(QStringLiteral("update user_groups set can_change_pass = 1 where group_id = %1").arg(id));
    bool asked = false;
    onModal<TFormChangePassword>([&](TFormChangePassword *d) {
        asked = true;
        EXPECT_TRUE(d->edCurrent->isVisible());
        typeText(d->edCurrent, QStringLiteral("wrong"));
        typeText(d->edPassword, QStringLiteral("Clerk-2"));
        typeText(d->edConfirm, QStringLiteral("Clerk-2"));
        QTest::mouseClick(d->btOK, Qt::LeftButton);
    });
    ui->clear();
    w6060->pmChangePass->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(ui->messages(), QStringList{kWrongCurrentPasswordText});
    auto s = otherSession();
    auto u = storedUser(s.get(), QStringLiteral("CLERK"));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->CheckPassword(QStringLiteral("Clerk-1")), TpdUserGroup::pcHash);
}

// An administrator through a nested group is neither shown to a plain user of
// the users list nor changed by an administrator of that list's node.
TEST_F(Admin, AdministratorsThroughANestedGroupAreProtectedAsDirectOnes)
{
    const qint64 chief = shellfx::addUser(QStringLiteral("CHIEF2"), QStringLiteral("Chief-2"));
    const qint64 bosses = shellfx::addUser(QStringLiteral("BOSSES"), QString(), QStringLiteral("1"));
    {
        auto s = otherSession();
        std::unique_ptr<TpdUserGroupMemberList> m(TPDListCreate<TpdUserGroupMemberList>::All(s.get()));
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
        m->AddMember(all->FindByID(-2), all->FindByID(bosses), true);
        m->AddMember(all->FindByID(bosses), all->FindByID(chief), true);
        s->Commit();
        s->Disconnect();
    }
    const qint64 tadmin = shellfx::addUser(QStringLiteral("TADMIN"), QStringLiteral("Tadmin-1"));
    giveRight(6060, tadmin, true);
    start(QStringLiteral("TADMIN"), QStringLiteral("Tadmin-1"));
    auto *w6060 = open<TFormUserGroups>(6060);
    ASSERT_TRUE(w6060);
    const QStringList names = listNames(w6060);
    EXPECT_TRUE(names.contains(QStringLiteral("TADMIN")));
    EXPECT_FALSE(names.contains(QStringLiteral("CHIEF2"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("ADMIN")));
}

// Chosen as the list of who may log in (list mode 3), the users list shows
// names only: no columns, commands or tool buttons about the list itself.
TEST_F(Admin, LoginChooserShowsNoCommandsOfTheList)
{
    TFormUserGroups *shown = nullptr;
    QStringList visible;
    bool toolsShown = true;
    onModal<TFormUserGroups>([&](TFormUserGroups *d) {
        shown = d;
        for (QAction *a : d->pmMainMenu->actions())
            if (a->isVisible() && !a->isSeparator())
                visible << a->text();
        auto *tools = d->findChild<QFrame *>(QStringLiteral("ToolButtonsPanel"));
        toolsShown = tools && tools->isVisible();
        d->reject();
    });
    QVariant v;
    ChooseFromRefBook(QStringLiteral("ID"), v, 6060, 3);
    ASSERT_TRUE(shown);
    for (const char *hidden : {"Просмотр", "Обновить", "Список", "Администратор"})
        EXPECT_FALSE(visible.contains(QString::fromUtf8(hidden))) << hidden;
    EXPECT_FALSE(toolsShown);
}


// "Права доступа": a right inherited from the folder is cleared for good (the
// folder's entries become the node's own, the user's goes, and the node does
// not inherit it again); the tick shows at once what it grants.
TEST_F(Admin, ClearingAnInheritedRightSticksAndATickShowsWhatItGrants)
{
    const qint64 kassir = shellfx::addUser(QStringLiteral("KASSIR"), QStringLiteral("Kassa-1"));
    auto *f = open<TFormVeltraTreeRights>(6119);
    ASSERT_TRUE(f);
    f->SelectUserGroup(kassir);
    QCoreApplication::processEvents();
    const qint64 books = scalar(QStringLiteral("select tree_id from tree where name = 'Справочники'")).toLongLong();
    const qint64 banks = scalar(QStringLiteral("select tree_id from tree where num = 6021")).toLongLong();
    QTreeWidgetItem *folder = f->RowOf(books);
    ASSERT_TRUE(folder);
    f->tvTree->setCurrentItem(folder, TFormVeltraTreeRights::colView);
    f->tvTree->setFocus();
    key(f->tvTree, Qt::Key_Space);
    QCoreApplication::processEvents();
    ASSERT_EQ(rows(QStringLiteral("select count(*) from tree_rights where tree_id = %1 and group_id = %2").arg(books).arg(kassir)),
              QStringList{QStringLiteral("1")});
    // The owners row the tick wrote stands below: everybody's records, read and written.
    ASSERT_EQ(f->lvOwners->topLevelItemCount(), 1);
    EXPECT_EQ(f->lvOwners->topLevelItem(0)->text(0), QStringLiteral("EVERYONE"));
    EXPECT_EQ(f->lvOwners->topLevelItem(0)->checkState(1), Qt::Checked);
    EXPECT_EQ(f->lvOwners->topLevelItem(0)->checkState(2), Qt::Checked);

    QTreeWidgetItem *bank = f->RowOf(banks);
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->checkState(TFormVeltraTreeRights::colView), Qt::Checked);
    f->tvTree->setCurrentItem(bank, TFormVeltraTreeRights::colView);
    key(f->tvTree, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->messages(), QStringList());
    bank = f->RowOf(banks);
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->checkState(TFormVeltraTreeRights::colView), Qt::Unchecked);
    EXPECT_EQ(bank->text(TFormVeltraTreeRights::colInherited), QString());

    // The cashier sees the reference books but not the banks.
    start(QStringLiteral("KASSIR"), QStringLiteral("Kassa-1"));
    EXPECT_TRUE(treeItem(6001));
    EXPECT_FALSE(treeItem(6021));
}

// The rights window shows the user of an employee chosen from the employee
// book, and the users' properties dialog ties a user to his employee.
TEST_F(Admin, EmployeesChooseTheUserInTheRightsWindowAndInHisProperties)
{
    addEmployee(QStringLiteral("Петрова"), QStringLiteral("Анна"));
    const qint64 kassir = shellfx::addUser(QStringLiteral("KASSIR"), QStringLiteral("Kassa-1"));
    auto *f = open<TFormUserGroupDetails>(6105);
    ASSERT_TRUE(f);
    for (int i = 0; i < f->lvUsers->topLevelItemCount(); ++i)
        if (f->lvUsers->topLevelItem(i)->text(0) == QLatin1String("KASSIR"))
            f->lvUsers->setCurrentItem(f->lvUsers->topLevelItem(i));
    onModal<TFormUserGroupDetail>([&](TFormUserGroupDetail *d) {
        chooseEmployee(QStringLiteral("Петрова Анна"));
        QTest::mouseClick(d->btEmployee, Qt::LeftButton);
        EXPECT_EQ(d->edEmployee->text(), QStringLiteral("Петрова Анна"));
        QTest::mouseClick(d->btOK, Qt::LeftButton);
    });
    f->aProperties->trigger();
    EXPECT_EQ(ui->messages(), QStringList());
    const qint64 employee =
        scalar(QStringLiteral("select e.id from employes e join people p on p.id = e.people_id where p.surname = 'Петрова'"))
            .toLongLong();
    EXPECT_EQ(scalar(QStringLiteral("select employes_id from user_groups where group_id = %1").arg(kassir)).toLongLong(),
              employee);
    closeWindows();

    auto *r = open<TFormVeltraTreeRights>(6119);
    ASSERT_TRUE(r);
    ASSERT_NE(r->SelectedGroupID(), kassir);
    chooseEmployee(QStringLiteral("Петрова Анна"));
    QTest::mouseClick(r->btEmployes, Qt::LeftButton);
    EXPECT_EQ(r->SelectedGroupID(), kassir);
    EXPECT_EQ(r->edEmployes->text(), QStringLiteral("Петрова Анна"));
}

// A user's first login gives him the month of his work date as work period,
// so that the lists of the period show something.
TEST_F(Admin, FirstLoginGivesTheMonthAsWorkPeriod)
{
    const qint64 id = shellfx::addUser(QStringLiteral("NEWCOMER"), QStringLiteral("New-1"));
    start(QStringLiteral("NEWCOMER"), QStringLiteral("New-1"));
    const QDate today = QDate::currentDate();
    const auto own = [id](const char *Code) {
        return scalar(QStringLiteral("select fvalue from constants where kod = '%1' and user_id = %2").arg(QLatin1String(Code)).arg(id))
            .toString();
    };
    EXPECT_EQ(own("DATE_WPERIOD_BEGIN"), QDate(today.year(), today.month(), 1).toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(own("DATE_WPERIOD_END"),
              QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1).toString(QStringLiteral("dd.MM.yyyy")));
}
