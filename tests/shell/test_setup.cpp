// The set-up after a login and the main window's commands around it, on the
// database of the shared installation.
#include "book_standins.h"
#include "error_of.h"
#include "form_veltra_bar.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "fw_ui_settings.h"
#include "login_frames.h"
#include "main_form.h"
#include "refbooks_constants.h"
#include "shell_fixture.h"
#include "shell_first_start.h"
#include "ini_file.h"
#include "shell_init.h"
#include "shell_setup.h"
#include "sprstd_pd_sequences.h"
#include "sprstd_pd_veltra_message.h"
#include "sql_err_forms.h"
#include "form_class_browser.h"
#include "form_settings.h"
#include "sql_monitor_form.h"
#include "sys_condition.h"
#include "sys_constants.h"
#include "sys_functions.h"
#include "sys_helpers.h"
#include "sys_login.h"
#include "sys_modules.h"
#include "sys_register.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QDomElement>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace shellfx;

namespace {
// A session of the shared installation outside the login (another workstation).
std::unique_ptr<TSDSession> sideSession(const QString &UserName = QString())
{
    // The caller owns the session and disconnects it. It has its own connection and transaction,
    // so what it writes must be committed before the main session can be expected to see it. An
    // empty UserName leaves the session without a user's name.
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(TFrameSDIBLogin::OfferedDatabase(), ReadDbAccount()));
    s->UserName = UserName;
    return s;
}

// Adds one named record of the given book class through a session of its own and returns its
// identifier, which stays usable after that session is gone.
TObjectID addRecord(const QMetaObject *cls, const QString &name)
{
    auto s = sideSession();
    const TObjectID id = testfx::addBookRecord(s.get(), cls, name);
    s->Disconnect();
    return id;
}

QTreeWidgetItem *findItem(QTreeWidget *Tree, const QString &Text)
{
    // The search goes through all levels and takes the first of several nodes with the same text.
    // The item belongs to the tree, so a pointer kept across a rebuild of the tree is stale and
    // has to be looked up again.
    const auto found = Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Gives each test an unattended administrator login on the shared installation and afterwards
// takes back the login, the settings file, developer mode and the added tree nodes. The tests
// share one database, so anything else that a test commits is its own to undo.
class SetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sharedInstallation();
        autologin(kAdmin, kAdminPassword);
    }
    // Runs after the locals of the test body are destroyed, so the main window is already gone
    // when the user is logged out here.
    void TearDown() override
    {
        logout();
        QFile::remove(sharedInstallation().exeIni());
        SetDeveloperMode(false);
        // The nodes the tests add leave the shared tree as it was.
        auto s = sideSession();
        {
            QSqlQuery q(s->DataConnection());
            // The clean-up goes by name over the whole tree. A test that commits a node under a
            // new name has to add it here, and the name must not be that of a node that belongs to
            // the installation.
            const QString names = QStringLiteral("('Ветка', 'Лист', 'Цель', 'Фильтр', 'Чужой', 'С правами', 'Импорт')");
            // Rights entries go first, because the database refuses to delete a node that they
            // still refer to.
            q.exec(QStringLiteral("delete from tree_rights where tree_id in (select tree_id from tree where name in ") +
                   names + QLatin1Char(')'));
            // A pass removes only nodes that have no children left, so three passes clear three
            // levels. With "Цель" above "Ветка" above "Лист", the first takes "Лист", the second
            // "Ветка" and the third "Цель".
            for (int pass = 0; pass < 3; ++pass)
                q.exec(QStringLiteral("delete from tree where name in ") + names +
                       QStringLiteral(" and not exists (select 1 from tree c where c.parent_id = tree.tree_id)"));
        }
        s->Commit();
        s->Disconnect();
    }
    // The main window after an unattended login.
    std::unique_ptr<TMainForm> start(ScriptedUi &ui)
    {
        auto w = std::make_unique<TMainForm>();
        // The check is an EXPECT because ASSERT works only in functions that return void. After a
        // failure the window is still returned, and the messages it raised are printed with the
        // failure.
        EXPECT_TRUE(w->FormCreate()) << ui.messages().join(QLatin1Char('|')).toStdString();
        return w;
    }
};
} // namespace

TEST_F(SetupTest, NewDatabaseCarriesTheSystemData)
{
    ScriptedUi ui;
    auto w = start(ui);
    TDMSession *s = MainSession();
    EXPECT_EQ(LoginContext().User->GetID(), kFirstAdministratorID) << "the built-in administrator";

    // Icons of the tree, one image each, shown by the folders.
    EXPECT_EQ(w->TreeImages.size(), 5);
    QTreeWidgetItem *books = findItem(w->TreeView, QStringLiteral("Справочники"));
    ASSERT_TRUE(books);
    EXPECT_FALSE(books->icon(0).isNull());

    // Every window node names its class, a number and a module of ours.
    std::unique_ptr<TpdTreeList> numbered(TpdTreeList::CreateAll(s));
    // Keyed by node number: if two nodes had the same number, the later one would replace the
    // earlier.
    QHash<qint64, QString> forms;
    for (int i = 0; i < numbered->Count(); ++i) {
        TpdTree *n = numbered->Items(i);
        forms.insert(n->Num(), n->Form());
        // A node passes with a registered module or with the one literal name "form_base", which
        // is accepted without asking the registry.
        EXPECT_TRUE(IsModuleNameRegistered(n->Dll()) || n->Dll() == QLatin1String("form_base"))
            << n->Name().toStdString() << " " << n->Dll().toStdString();
        EXPECT_TRUE(n->Form().startsWith(QLatin1String("TForm"))) << n->Name().toStdString();
    }
    // A number that no node carries gives an empty string here, so a missing node shows up as a
    // failed comparison.
    EXPECT_EQ(forms.value(6119), QStringLiteral("TFormVeltraTreeRights"));
    EXPECT_EQ(forms.value(6050), QStringLiteral("TFormConstantsBso"));
    EXPECT_EQ(forms.value(6051), QStringLiteral("TFormConstantsGlobal"));
    EXPECT_EQ(forms.value(6060), QStringLiteral("TFormUserGroups"));
    EXPECT_EQ(forms.value(6107), QStringLiteral("TFormMonitor"));

    // The record states of the reference books, through the scripts of the packed store.
    TpdCondition *added = TpdCondition::CreateForNsiInsert(s, 6001);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Name(), QStringLiteral("Добавлен"));
    ASSERT_TRUE(TpdCondition::CreateForNsiImport(s, 6002));
    ASSERT_TRUE(TpdCondition::CreateForNsiCopy(s, 6002));
}

// Stores old dates and unusable folders for the administrator before the login, then checks what
// the login made of them in memory, in the window's fields and in the database.
TEST_F(SetupTest, LoginStampsTimeResetsTheWorkDateAndFillsTheFolders)
{
    // A work period of January and an old work date.
    const qint64 admin = -3;
    {
        auto s = sideSession(kAdmin);
        std::unique_ptr<TpdConstantsList> l(TpdConstantsList::CreateForUser(s.get(), admin));
        l->SetValue(QStringLiteral("DATE_WORK"), QStringLiteral("15.01.2024"), 1, 0);
        l->SetValue(QStringLiteral("DATE_WPERIOD_BEGIN"), QStringLiteral("01.01.2024"), 1, 0);
        l->SetValue(QStringLiteral("DATE_WPERIOD_END"), QStringLiteral("31.01.2024"), 1, 0);
        // The two folders fail in different ways: this one names a path that does not exist, the
        // next one is empty. Both have to end up with a folder under the program's own.
        l->SetValue(QStringLiteral("FORM_FOLDER"), QStringLiteral("/no/such/folder"), 1, 0);
        l->SetValue(QStringLiteral("REPORTS_FOLDER"), QString(), 0, 0);
        // The values must be committed before the window starts, since the login reads them
        // through another session.
        s->Commit();
        s->Disconnect();
    }
    // Taken before the login, as the lower bound for the login time checked further down.
    const TDateTime before = dt::now();
    ScriptedUi ui;
    auto w = start(ui);

    // The work date is today, the period that ended before it lost its end.
    const TDateTime today = dt::today();
    // The stored work date 15.01.2024 becomes today. The period 01.01.2024 to 31.01.2024 no longer
    // contains it, so its end is emptied, while its begin, which is not after today, stays.
    EXPECT_EQ(GetDateWork(), today);
    EXPECT_EQ(GetDateWPeriodBegin(), dt::encodeDate(2024, 1, 1));
    EXPECT_EQ(GetDateWPeriodEnd(), kEmptyPeriodDate);
    EXPECT_EQ(w->dxBarWarkDate->date(), QDate::currentDate());
    EXPECT_EQ(w->dxBarDateBeg->date(), QDate(2024, 1, 1));
    // A date field holds some valid date even when it looks empty, so emptiness can be checked
    // only by its text.
    EXPECT_EQ(w->dxBarDateEnd->text().trimmed(), QString()) << "an empty end shows empty";
    bool balloon = false;
    // The login may leave other records as well, so the balloon is picked by its kind and caption.
    // If there were several such balloons, the last one would decide.
    for (const auto &r : ui.records)
        if (r.what == QLatin1String("balloon") && r.caption == QStringLiteral("Изменение рабочей даты"))
            balloon = r.text == QStringLiteral("Рабочая дата изменена на ") + dt::dateToStr(today);
    EXPECT_TRUE(balloon);

    // The login time, and folders that exist.
    auto s = sideSession();
    // Read through a separate session, which sees only what the login has committed.
    std::unique_ptr<TpdUserGroup> me(TPDObject::CreateById<TpdUserGroup>(s.get(), admin));
    // A TDateTime counts days, so 1.0 / 86400 is one second. It allows for precision lost when the
    // time is stored.
    EXPECT_GE(me->LoginTime(), before - 1.0 / 86400);
    EXPECT_LE(me->LoginTime(), dt::now() + 1.0 / 86400);
    const QString program = TVeltraInit::ProgramFilePath();
    EXPECT_EQ(FolderSettings().Forms, program);
    // The expected path ends in a slash, and the stored value is compared with the same string
    // below, so the slash is part of what is saved.
    EXPECT_EQ(FolderSettings().Reports, QDir(program).filePath(QStringLiteral("Reports")) + QLatin1Char('/'));
    std::unique_ptr<TpdConstantsList> stored(TpdConstantsList::CreateForUser(s.get(), admin));
    EXPECT_EQ(stored->GetValue(QStringLiteral("FORM_FOLDER"), 1), program);
    EXPECT_EQ(stored->GetValue(QStringLiteral("REPORTS_FOLDER"), 0), FolderSettings().Reports);
    EXPECT_EQ(stored->GetValue(QStringLiteral("DATE_WORK"), 1), dt::dateToStr(today)) << "committed";
    s->Disconnect();
}

// Walks through the four ways in which the work date and the period can contradict each other. The
// field that was just changed wins, and the other value gives way.
TEST_F(SetupTest, WorkDateAndPeriodFieldsKeepEachOtherInStep)
{
    ScriptedUi ui;
    auto w = start(ui);
    ASSERT_TRUE(SetWorkPeriod(dt::encodeDate(2024, 1, 1), dt::encodeDate(2024, 1, 31)));
    // Drops what the login and the call above recorded, so that the later check sees only what the
    // change of the field causes.
    ui.clear();

    // A work date after the period clears the period's end ...
    w->dxBarWarkDate->setDate(QDate(2024, 2, 15));
    // The change handler is called directly, so the step does not depend on which signal of the
    // field it is connected to.
    w->dxBarWarkDateChange();
    EXPECT_EQ(GetDateWork(), dt::encodeDate(2024, 2, 15));
    EXPECT_EQ(GetDateWPeriodBegin(), dt::encodeDate(2024, 1, 1));
    // 15.02.2024 lies after the end 31.01.2024, so the end is emptied. The begin 01.01.2024 is
    // still before the work date and is kept.
    EXPECT_EQ(GetDateWPeriodEnd(), kEmptyPeriodDate);
    EXPECT_TRUE(ui.records.isEmpty()) << "no balloon for the user's own change";

    // ... one before it moves the period's begin.
    ASSERT_TRUE(SetWorkPeriod(dt::encodeDate(2024, 1, 1), dt::encodeDate(2024, 1, 31)));
    w->dxBarWarkDate->setDate(QDate(2023, 12, 15));
    w->dxBarWarkDateChange();
    // 15.12.2023 lies before the begin 01.01.2024, so the begin moves back to it and the end
    // 31.01.2024 stays.
    EXPECT_EQ(GetDateWPeriodBegin(), dt::encodeDate(2023, 12, 15));
    EXPECT_EQ(GetDateWPeriodEnd(), dt::encodeDate(2024, 1, 31));
    EXPECT_EQ(w->dxBarDateBeg->date(), QDate(2023, 12, 15));

    // A period that begins after the work date brings the work date into it,
    // and the field says so.
    ui.clear();
    w->dxBarDateBeg->setDate(QDate(2024, 1, 1));
    w->dxBarDateBegChange();
    EXPECT_EQ(GetDateWPeriodBegin(), dt::encodeDate(2024, 1, 1));
    // The work date was 15.12.2023, before the new begin, so it moves forward to 01.01.2024. The
    // user did not ask for this change directly, and so exactly one balloon reports it.
    EXPECT_EQ(GetDateWork(), dt::encodeDate(2024, 1, 1));
    EXPECT_EQ(w->dxBarWarkDate->date(), QDate(2024, 1, 1));
    // This has to be an ASSERT, because the next lines read the first record.
    ASSERT_EQ(ui.records.size(), 1);
    EXPECT_EQ(ui.records[0].caption, QStringLiteral("Изменение рабочей даты"));
    EXPECT_EQ(ui.records[0].text, QStringLiteral("Рабочая дата изменена на 01.01.2024"));
    // An end before the work date moves the work date back to it.
    ASSERT_TRUE(SetDateWork(dt::encodeDate(2024, 1, 20)));
    w->dxBarDateEnd->setDate(QDate(2024, 1, 10));
    w->dxBarDateEndChange();
    EXPECT_EQ(GetDateWPeriodEnd(), dt::encodeDate(2024, 1, 10));
    EXPECT_EQ(GetDateWork(), dt::encodeDate(2024, 1, 10));
    // Discards the dates that the main session has not committed, since the next tests run on the
    // same database.
    MainSession()->Rollback();
}

// The responsible person comes from the user's record in the database, the department from
// Settings.ini beside the program. Both are put in place before the window starts, because it
// takes them up while it is being set up.
TEST_F(SetupTest, DepartmentsAndTheResponsiblePersonOfTheUser)
{
    const QMetaObject *pdr = testfx::bookClass(QStringLiteral("TpdPdr"));
    const QMetaObject *mol = testfx::bookClass(QStringLiteral("TpdMol"));
    const TObjectID sales = addRecord(pdr, QStringLiteral("Продажи"));
    const TObjectID books = addRecord(pdr, QStringLiteral("Бухгалтерия"));
    const TObjectID person = addRecord(mol, QStringLiteral("Иванов"));
    {
        auto s = sideSession();
        std::unique_ptr<TpdUserGroup> me(TPDObject::CreateById<TpdUserGroup>(s.get(), kFirstAdministratorID));
        me->SetMolID(person);
        me->Save();
        s->Commit();
        s->Disconnect();
    }
    TIniFile ini(TVeltraInit::ProgramFilePath(QStringLiteral("Settings.ini")));
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Pdr"), QString::number(sales));
    ini.Save();

    ScriptedUi ui;
    auto w = start(ui);
    EXPECT_EQ(GetCurrentMol(MainSession())->GetID(), person);
    // A lower bound, since the shared database may hold other departments too. The two from this
    // test are needed for the order check: "Бухгалтерия" was added second and still comes first.
    ASSERT_GE(w->dxBarPdr->count(), 2);
    EXPECT_EQ(w->dxBarPdr->itemText(0), QStringLiteral("Бухгалтерия")) << "sorted by name";
    EXPECT_EQ(w->dxBarPdr->currentText(), QStringLiteral("Продажи"));

    w->dxBarPdr->setCurrentIndex(w->dxBarPdr->findText(QStringLiteral("Бухгалтерия")));
    w->dxBarPdrChange();
    EXPECT_EQ(CurrentPdrID(), books);
    // A new TIniFile reads the file from disk. The object created above was filled before the
    // command ran and would not show what the command wrote.
    EXPECT_EQ(TIniFile(TVeltraInit::ProgramFilePath(QStringLiteral("Settings.ini")))
                  .ReadString(QStringLiteral("Main"), QStringLiteral("Pdr")),
              QString::number(books));
    // The department hook refills the list and keeps the choice.
    std::unique_ptr<TPDObject> chosen(TPDObject::CreateById(pdr, MainSession(), sales));
    // The list was last set to "Бухгалтерия". Asking for the other department makes sure that the
    // check below sees a real change and not the old selection.
    SetCurrentPdrID(sales);
    ASSERT_TRUE(SetCurrentPdr(MainSession(), chosen.get()));
    EXPECT_EQ(w->dxBarPdr->currentText(), QStringLiteral("Продажи"));
    MainSession()->Rollback();
    // The file outlives this test, so the department is set back to 0 and later logins do not
    // start with this one.
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Pdr"), QStringLiteral("0"));
    ini.Save();
}

// Covers the rules for moving a node, then deletion with its question, its reach into the nodes
// and rights below, and its refusal for another user's node.
TEST_F(SetupTest, DeletingAndMovingTreeNodes)
{
    ScriptedUi ui;
    auto w = start(ui);
    TDMSession *s = MainSession();
    // A branch of the administrator's own, with rights on its leaf.
    auto node = [&](TObjectID parent, const QString &name, int isClone = 0) {
        std::unique_ptr<TpdTree> n(new TpdTree(s));
        n->SetParentID(parent);
        n->SetName(name);
        n->SetIsClone(isClone);
        n->Save();
        return n->GetID();
    };
    // The resulting tree has "Ветка" with "Лист" below it and "Цель" with "Фильтр" below it, both
    // under the root. The last argument makes "Фильтр" the filter node that must not be moved.
    const TObjectID branch = node(kRootNodeID, QStringLiteral("Ветка"));
    const TObjectID leaf = node(branch, QStringLiteral("Лист"));
    const TObjectID target = node(kRootNodeID, QStringLiteral("Цель"));
    const TObjectID filter = node(target, QStringLiteral("Фильтр"), 1);
    // The entry on the leaf lets the deletion below show that rights are removed for the whole
    // branch and not only for the node that was clicked.
    std::unique_ptr<TpdTreeRights> r(new TpdTreeRights(s));
    r->SetTreeId(leaf);
    r->SetGroupId(kEveryoneID);
    r->SetEnabled(QStringLiteral("1"));
    r->Save();
    s->Commit();
    // The window was built before these nodes existed, so its tree has to be loaded again to show
    // them.
    w->LoadTaskTree(0);

    // Moves: not onto itself, its parent or below itself; a filter node never.
    QTreeWidgetItem *branchItem = findItem(w->TreeView, QStringLiteral("Ветка"));
    QTreeWidgetItem *leafItem = findItem(w->TreeView, QStringLiteral("Лист"));
    QTreeWidgetItem *targetItem = findItem(w->TreeView, QStringLiteral("Цель"));
    ASSERT_TRUE(branchItem && leafItem && targetItem);
    EXPECT_FALSE(w->CanDropNode(branchItem, branchItem));
    // The first top-level item is the root, under which "Ветка" already hangs.
    EXPECT_FALSE(w->CanDropNode(branchItem, w->TreeView->topLevelItem(0))) << "its own parent";
    EXPECT_FALSE(w->CanDropNode(branchItem, leafItem)) << "below itself";
    EXPECT_TRUE(w->CanDropNode(branchItem, targetItem));
    // Here the move function is called by identifier, past the check of the window, so the refusal
    // is shown to come from the function itself.
    EXPECT_EQ(errorOf([&] { MoveTreeNode(s, filter, branch); }), kMoveFilterRefused);
    // The drop rebuilds the tree and with it all items. The three item pointers from above must
    // not be used afterwards, which is why the branch is looked up again.
    w->DropNode(branchItem, targetItem);
    {
        // Loaded anew by identifier, so the parent comes from the database and not from an object
        // changed in memory.
        std::unique_ptr<TpdTree> moved(TPDObject::CreateById<TpdTree>(s, branch));
        EXPECT_EQ(moved->ParentID(), target);
    }
    branchItem = findItem(w->TreeView, QStringLiteral("Ветка"));
    ASSERT_TRUE(branchItem);
    EXPECT_EQ(branchItem->parent()->text(0), QStringLiteral("Цель")) << "the tree was rebuilt";

    // Deleting asks first; "No" keeps everything.
    w->TreeView->setCurrentItem(branchItem);
    ui.answers = {UiButton::No};
    w->miTreeDeleteClick();
    EXPECT_EQ(ui.questions(), QStringList{kDeleteNodeQuestion});
    EXPECT_TRUE(findItem(w->TreeView, QStringLiteral("Ветка")));
    ui.answers = {UiButton::Yes};
    // The refusal with "No" left the selection alone, so the second click works on the same node.
    w->miTreeDeleteClick();
    EXPECT_FALSE(findItem(w->TreeView, QStringLiteral("Ветка")));
    // The query uses the main session's own connection and so sees the deletion whether or not it
    // has been committed. The cast is needed because the connection is a member of TSDSession.
    QSqlQuery q(static_cast<TSDSession *>(s)->DataConnection());
    q.exec(QStringLiteral("select count(*) from tree where tree_id in (%1, %2)").arg(branch).arg(leaf));
    q.next();
    EXPECT_EQ(q.value(0).toInt(), 0) << "the node and the one below it";
    q.exec(QStringLiteral("select count(*) from tree_rights where tree_id=%1").arg(leaf));
    q.next();
    EXPECT_EQ(q.value(0).toInt(), 0) << "with their rights entries";
    // Closes the cursor before the session goes on to other work.
    q.finish();

    // A node that belongs to another user, without rights on it, is refused.
    {
        // The node is saved under the session's user name "Someone", which makes it another user's
        // node for the administrator. It has to be committed to be found by the main window.
        auto other = sideSession(QStringLiteral("Someone"));
        std::unique_ptr<TpdTree> theirs(new TpdTree(other.get()));
        theirs->SetParentID(kRootNodeID);
        theirs->SetName(QStringLiteral("Чужой"));
        theirs->Save();
        other->Commit();
        other->Disconnect();
    }
    w->LoadTaskTree(0);
    w->TreeView->setCurrentItem(findItem(w->TreeView, QStringLiteral("Чужой")));
    ui.clear();
    // "Yes" is ready in advance, so if the node survives, that is due to the refusal and not to
    // the answer.
    ui.answers = {UiButton::Yes};
    w->miTreeDeleteClick();
    EXPECT_EQ(ui.messages(), QStringList{kDeleteNodeRefused});
    EXPECT_TRUE(findItem(w->TreeView, QStringLiteral("Чужой")));
}

TEST_F(SetupTest, SwitchingTheUserWithinTheDatabase)
{
    const qint64 olga = addUser(QStringLiteral("Olga"), QStringLiteral("olga-pw"));
    ScriptedUi ui;
    auto w = start(ui);
    TDMSession *session = MainSession();
    // One choice for each attempt: a group, which is refused before any password is used; then
    // Olga with the password "wrong"; then Olga with "OLGA-PW". Her password was set as "olga-pw",
    // so its case does not matter.
    QList<qint64> choices = {kEveryoneID, olga, olga};
    auto saved = TMainForm::ChooseUserHook();
    // When the list has run out the hook returns 0, as taking the first item of an empty list is
    // not allowed.
    TMainForm::ChooseUserHook() = [&](TMainForm *) { return choices.isEmpty() ? qint64(0) : choices.takeFirst(); };
    ui.clear();
    ui.inputs = {QStringLiteral("wrong"), QStringLiteral("OLGA-PW")};
    w->dxBarButtonConnectClick();
    // The hook is shared by all windows and its lambda refers to locals of this test, so the old
    // one is put back before the checks.
    TMainForm::ChooseUserHook() = saved;

    // Exactly two messages, one for each failed attempt. The third attempt adds none.
    EXPECT_EQ(ui.messages(), QStringList({kLoginRefusedText, QStringLiteral("Неверный пароль.")}));
    ASSERT_TRUE(LoginContext().User);
    EXPECT_EQ(LoginContext().User->Name(), QStringLiteral("Olga"));
    EXPECT_EQ(MainSession(), session) << "the same database, the same session";
    EXPECT_TRUE(session->Connected());
    EXPECT_EQ(session->UserName, QStringLiteral("Olga"));
    EXPECT_FALSE(w->miTreeDelete->isEnabled()) << "Olga is no administrator";
    EXPECT_FALSE(w->AdminMenu->menuAction()->isVisible());
    bool asked = false;
    for (const auto &r : ui.records)
        asked = asked || r.caption == QStringLiteral("Введите пароль Olga");
    EXPECT_TRUE(asked);
}

// The bars "Дерево задач", "База" and "Фильтр", their places and the date
// filter are the logged-in user's: at login and at a switch of user.
TEST_F(SetupTest, BarsTheirPlacesAndTheDateFilterFollowTheUser)
{
    const qint64 olga = addUser(QStringLiteral("Olga"), QStringLiteral("olga-pw"));
    // The user's name is part of the path twice, in the section of the window and again below
    // "/Bar/". This key stays the administrator's after the switch to Olga, which the last checks
    // rely on.
    const QString key = RegistryKey(kAdmin + QStringLiteral("\\TMainForm")) + QStringLiteral("/Bar/") + kAdmin + QLatin1Char('/');
    const QStringList own = {QStringLiteral("BAR_Дерево задач"), QStringLiteral("BAR_Фильтр"),
                             QStringLiteral("BAR_FILTER_FROM"), QStringLiteral("BAR_FILTER_TO")};
    // Values are matched to the names in "own" by position. A missing position gives an empty
    // string, so an empty list blanks all four of the administrator's constants.
    auto store = [&](const QStringList &Mine, const QString &CommonBase) {
        auto s = sideSession();
        std::unique_ptr<TpdConstantsList> mine(TpdConstantsList::CreateForUser(s.get(), kFirstAdministratorID));
        for (int i = 0; i < own.size(); ++i)
            mine->SetValue(own[i], Mine.value(i), 1, 0);
        std::unique_ptr<TpdConstantsList> common(TpdConstantsList::CreateCommon(s.get()));
        common->SetValue(QStringLiteral("BAR_База"), CommonBase, 0, 0);
        s->Commit();
        s->Disconnect();
    };
    // The shared installation is left as it was, whatever fails.
    struct Cleanup
    {
        std::function<void()> run;
        // The clean-up is declared before the window and so runs after the window is destroyed,
        // which also removes bar places written while it closed. It refers to the locals above,
        // which outlive it.
        ~Cleanup() { run(); }
    } cleanup{[&] {
        store({}, QString());
        OpenUserSettings()->remove(RegistryKey(kAdmin + QStringLiteral("\\TMainForm")) + QStringLiteral("/Bar"));
    }};
    // Two bars are switched on by the user's own value and "База" only by the common one. The last
    // filter date is deliberately no date.
    store({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("01.04.2024"), QStringLiteral("не дата")},
          QStringLiteral("1"));
    // Where the administrator left the bars: "Фильтр" left of "Дерево задач",
    // "База" in a row of its own below them.
    {
        auto st = OpenUserSettings();
        // A row number and a left offset give each bar its place. With offsets 400 and 0 in row 0,
        // "Фильтр" stands left of "Дерево задач", although the order of their names is the other
        // way round.
        st->setValue(key + QStringLiteral("Дерево задач_Row"), 0);
        st->setValue(key + QStringLiteral("Дерево задач_DockedLeft"), 400);
        st->setValue(key + QStringLiteral("Фильтр_Row"), 0);
        st->setValue(key + QStringLiteral("Фильтр_DockedLeft"), 0);
        st->setValue(key + QStringLiteral("База_Row"), 1);
    }
    ScriptedUi ui;
    auto w = start(ui);
    // Wide enough for the two bars of the first row to stand side by side.
    w->resize(1400, 700);
    w->show();
    // Positions and visibility of the bars are settled only after the window is shown and its
    // pending events are handled.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->TreeBar->isVisible());
    EXPECT_TRUE(w->BaseBar->isVisible()) << "the common value when the user has none of his own";
    EXPECT_TRUE(w->FilterBar->isVisible());
    EXPECT_EQ(w->FilterBar->y(), w->TreeBar->y());
    EXPECT_LT(w->FilterBar->x(), w->TreeBar->x());
    EXPECT_GT(w->BaseBar->y(), w->TreeBar->y());
    EXPECT_EQ(w->dxBarFilterFrom->date(), QDate(2024, 4, 1));
    EXPECT_EQ(w->dxBarFilterTo->text().trimmed(), QString()) << "a value that is no date shows no date";

    // A date typed into the filter is kept as the user's own.
    w->dxBarFilterTo->setFocus();
    w->dxBarFilterTo->setDate(QDate(2024, 6, 30));
    // Return ends the editing as a user would do it. Setting the date by code does not count as a
    // finished entry.
    QTest::keyClick(w->dxBarFilterTo, Qt::Key_Return);
    EXPECT_EQ(GetUserConstValue(QStringLiteral("BAR_FILTER_TO")), QStringLiteral("30.06.2024"));
    EXPECT_EQ(GetUserConstValue(QStringLiteral("BAR_FILTER_FROM")), QStringLiteral("01.04.2024"));

    // Olga has no bars or dates of her own; the administrator's places are kept for him.
    QList<qint64> choices = {olga};
    auto saved = TMainForm::ChooseUserHook();
    TMainForm::ChooseUserHook() = [&](TMainForm *) { return choices.isEmpty() ? qint64(0) : choices.takeFirst(); };
    ui.inputs = {QStringLiteral("olga-pw")};
    w->aSwitchUser->trigger();
    TMainForm::ChooseUserHook() = saved;
    ASSERT_EQ(LoginContext().User->Name(), QStringLiteral("Olga"));
    // With no values of her own, Olga gets only the bar that the common constant switches on.
    EXPECT_FALSE(w->TreeBar->isVisible());
    EXPECT_TRUE(w->BaseBar->isVisible());
    EXPECT_FALSE(w->FilterBar->isVisible());
    EXPECT_EQ(w->dxBarFilterFrom->text().trimmed(), QString());
    auto st = OpenUserSettings();
    // After the switch the administrator's key must still hold his rows 1, 0 and 0, not the layout
    // now shown for Olga.
    EXPECT_EQ(st->value(key + QStringLiteral("База_Row")).toInt(), 1);
    EXPECT_EQ(st->value(key + QStringLiteral("Дерево задач_Row")).toInt(), 0);
    EXPECT_EQ(st->value(key + QStringLiteral("Фильтр_Row")).toInt(), 0);
    // Only the order of the two offsets is compared, because the exact pixels depend on the sizes
    // of the bars.
    EXPECT_GT(st->value(key + QStringLiteral("Дерево задач_DockedLeft")).toInt(),
              st->value(key + QStringLiteral("Фильтр_DockedLeft")).toInt());
    EXPECT_EQ(st->value(key + QStringLiteral("Фильтр_Left")).toInt(), -1) << "a docked bar has no floating place";
}

// A module's tool bar is built on the main window when it is first shown,
// once, whatever number of times the window is shown again.
TEST_F(SetupTest, ModuleBarsAreBuiltWhenTheMainWindowIsFirstShown)
{
    int built = 0;
    // The factory keeps this lambda, which refers to a local counter. It must therefore be gone
    // before the test ends.
    TVeltraBarFactory::Instance()->RegisterBar(QStringLiteral("ShowBarTest"), [&](QMainWindow *Main) {
        ++built;
        auto *bar = Main->addToolBar(QStringLiteral("Модуль"));
        bar->setObjectName(QStringLiteral("ShowBarTest"));
    });
    ScriptedUi ui;
    auto w = start(ui);
    EXPECT_EQ(built, 0) << "nothing is built before the window is shown";
    w->show();
    QCoreApplication::processEvents();
    // The second showing is the real check: building on every showing would bring the counter to
    // 2.
    w->hide();
    w->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(built, 1);
    EXPECT_NE(w->findChild<QToolBar *>(QStringLiteral("ShowBarTest")), nullptr);
    // Deletes the factory together with the registered lambda, so that no window of a later test
    // calls it with a counter that no longer exists.
    delete TVeltraBarFactory::AccessInstance(0);
}

// After login the numerators whose period is over start again, and the
// user's unread messages are announced one by one in a tray balloon.
TEST_F(SetupTest, LoginRenewsNumeratorsAndAnnouncesTheUnreadMessages)
{
    TObjectID numerator = 0;
    {
        auto s = sideSession();
        std::unique_ptr<TpdSequences> n(new TpdSequences(s.get()));
        n->SetName(QStringLiteral("Счета за день"));
        // The numerator stands at 57 with a start value of 1. Its day began three days ago, so its
        // period is over and the login has to set it to 1 with today as the new begin.
        n->SetVal(57);
        n->SetDefVal(1);
        n->SetDatBeg(dt::today() - 3);
        n->TypeObject()->SetValueIndex(TpdSequences::ptDay);
        n->Save();
        numerator = n->GetID();
        // The number after the text decides the balloon: 2 appears below as a warning, 0 as
        // information.
        SendGroupMessage(s.get(), QStringLiteral("Первое"), QStringLiteral("текст 1"), 2, kFirstAdministratorID, 0, 0);
        SendGroupMessage(s.get(), QStringLiteral("Второе"), QStringLiteral("текст 2"), 0, kFirstAdministratorID, 0, 0);
        s->Commit();
        s->Disconnect();
    }
    struct Cleanup
    {
        // Runs after the window is destroyed. The rows for the recipients go before the messages,
        // and both tables are emptied completely, not only of the two messages from this test.
        ~Cleanup()
        {
            auto s = sideSession();
            QSqlQuery q(s->DataConnection());
            q.exec(QStringLiteral("delete from veltra_message_recipient"));
            q.exec(QStringLiteral("delete from veltra_message"));
            q.exec(QStringLiteral("delete from sequences where name = 'Счета за день'"));
            s->Commit();
            s->Disconnect();
        }
    } cleanup;
    // Reduces each message balloon to caption, text and kind in one string. The caption is cut
    // after " Получено", so whatever stands before it does not matter and the expected strings
    // begin with " новое сообщение".
    auto balloons = [](const ScriptedUi &Ui) {
        QStringList b;
        for (const auto &r : Ui.records)
            if (r.what == QLatin1String("balloon") && r.caption.contains(QStringLiteral("Получено новое сообщение")))
                b << r.caption.section(QStringLiteral(" Получено"), 1) + QLatin1Char('|') + r.text + QLatin1Char('|')
                         + QString::number(r.kind);
        return b;
    };
    // Counts recipients without a date through a session of its own, so a message counts as shown
    // only once that has been committed.
    auto unread = [] {
        auto s = sideSession();
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("select count(*) from veltra_message_recipient where dat is null"));
        q.next();
        const int n = q.value(0).toInt();
        q.finish();
        s->Disconnect();
        return n;
    };

    ScriptedUi ui;
    auto w = start(ui);
    // Two messages wait, but only the first is announced. The caption gives the total of 2, which
    // includes the announced one.
    EXPECT_EQ(balloons(ui), QStringList{QStringLiteral(" новое сообщение (всего 2):|текст 1 (Первое)\r\n(нажмите для прочтения)|%1")
                                            .arg(int(BalloonKind::Warning))});
    EXPECT_EQ(unread(), 1) << "the announced message counts as shown";
    {
        auto s = sideSession();
        std::unique_ptr<TpdSequences> n(TPDObject::CreateById<TpdSequences>(s.get(), numerator));
        // 57 has become the start value 1.
        EXPECT_EQ(n->Val(), 1.0) << "a daily numerator starts again without a question";
        EXPECT_EQ(n->DatBeg(), dt::today());
        s->Disconnect();
    }
    EXPECT_EQ(ui.questions(), QStringList());

    // A click on the balloon announces the next message; then there is none.
    ui.clear();
    // A real tray balloon cannot be clicked in a test, so its signal is sent by hand. Each click
    // announces one more message until none is unread.
    emit w->TrayIcon->messageClicked();
    EXPECT_EQ(balloons(ui), QStringList{QStringLiteral(" новое сообщение (всего 1):|текст 2 (Второе)\r\n(нажмите для прочтения)|%1")
                                            .arg(int(BalloonKind::Info))});
    EXPECT_EQ(unread(), 0);
    ui.clear();
    emit w->TrayIcon->messageClicked();
    EXPECT_EQ(balloons(ui), QStringList());
}

TEST_F(SetupTest, DeveloperModeCommandAndDefaultLayouts)
{
    ScriptedUi ui;
    auto w = start(ui);
    ASSERT_TRUE(SetDeveloperPassword(QStringLiteral("Dev-7")));
    EXPECT_FALSE(w->biIsQdlAdmin->isVisible());

    // An invalid QVariant stands for a cancelled input box, as opposed to an empty text that was
    // confirmed.
    ui.inputs = {QVariant()};
    w->dxBarButtonQDLAdminClick();
    EXPECT_FALSE(DeveloperMode()) << "cancelled";
    ui.inputs = {QStringLiteral("dev-8")};
    // "dev-8" differs from the password in its last character as well as in case, so this step
    // says nothing about whether case matters.
    EXPECT_EQ(errorOf([&] { w->dxBarButtonQDLAdminClick(); }), QStringLiteral("Неверный пароль."));
    EXPECT_FALSE(DeveloperMode());
    // The button can be checked by a click, so after a refused password it has to be back in step
    // with the mode.
    EXPECT_FALSE(w->dxBarButtonQDLAdmin->isChecked());
    ui.inputs = {QStringLiteral("Dev-7")};
    w->dxBarButtonQDLAdminClick();
    EXPECT_TRUE(DeveloperMode());
    EXPECT_TRUE(w->dxBarButtonQDLAdmin->isChecked());
    EXPECT_TRUE(w->biIsQdlAdmin->isVisible());
    EXPECT_TRUE(w->pmDeveloper->menuAction()->isVisible());
    ui.clear();
    // No input is scripted for this click, and the empty record list shows that no password was
    // asked for.
    w->dxBarButtonQDLAdminClick();
    EXPECT_FALSE(DeveloperMode()) << "switched off without a password";
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_FALSE(w->pmDeveloper->menuAction()->isVisible());

    // The command is a switch: the first use turns the default layouts on, the second turns them
    // off again, which also leaves the setting as it was.
    w->dxBarButtonLoadDefault->trigger();
    EXPECT_TRUE(LoadDefaultLayouts());
    w->dxBarButtonLoadDefault->trigger();
    EXPECT_FALSE(LoadDefaultLayouts());
    // The password is stored in the shared installation, so it is emptied again. Developer mode
    // itself is reset by the fixture.
    ASSERT_TRUE(SetDeveloperPassword(QString()));
}

TEST_F(SetupTest, MonitorShowsStatementsWhileItIsOpen)
{
    ScriptedUi ui;
    auto w = start(ui);
    // The window classes have to be registered before the tree node at the end of the test can
    // open its form by class name.
    registerShellWindows();
    auto monitor = std::make_unique<TFormMonitor>(nullptr, QStringLiteral("MDI"));
    monitor->show();
    ASSERT_TRUE(SQLMonitorInstalled());
    // Loading the user is the statement to be watched. The object is also kept for the update
    // further down.
    std::unique_ptr<TpdUserGroup> me(TPDObject::CreateById<TpdUserGroup>(MainSession(), kFirstAdministratorID));
    // This has to be an ASSERT: with an empty log the next line would ask for item -1.
    ASSERT_GE(monitor->Log->topLevelItemCount(), 1);
    QTreeWidgetItem *last = monitor->Log->topLevelItem(monitor->Log->topLevelItemCount() - 1);
    EXPECT_TRUE(last->text(0).startsWith(QLatin1String("select"), Qt::CaseInsensitive)) << last->text(0).toStdString();
    EXPECT_TRUE(last->text(1).startsWith(QLatin1String("TSDIBSession "))) << last->text(1).toStdString();
    // The text field follows the newest statement: the statement itself, an empty line, then the
    // details.
    EXPECT_TRUE(monitor->Memo->toPlainText().startsWith(last->text(0) + QStringLiteral("\n\n")));

    // A statement about an object carries its identity; passwords never show.
    me->SetDescription(QStringLiteral("под наблюдением"));
    // The update names only what changed: the password and a flag change too.
    me->SetPasswordText(QStringLiteral("наблюдатель"));
    // Flipping the flag makes sure that it changes whatever its stored value was, since an
    // unchanged field would be missing from the update.
    me->SetCanChangePass(me->CanChangePass() == 0 ? 1 : 0);
    me->Save();
    last = monitor->Log->topLevelItem(monitor->Log->topLevelItemCount() - 1);
    const QString details = monitor->Memo->toPlainText();
    EXPECT_TRUE(details.contains(QStringLiteral("ID =-3"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("Description = под наблюдением")));
    EXPECT_TRUE(details.contains(QStringLiteral("Fpassword = *")));
    // The name of this field contains "pass" too, so masking by that part alone would hide an
    // ordinary flag.
    EXPECT_TRUE(details.contains(QStringLiteral("can_change_pass = %1").arg(me->CanChangePass()))) << "a flag is no password";
    // The password as the object holds it must not appear either, not even outside its own line.
    EXPECT_FALSE(details.contains(me->Password()));
    // A mapper's list keeps the parameters of its earlier statements: only those
    // that the statement names are its own.
    TSQLParams params;
    // The statement below names only :KOD. It has to find "kod" in spite of the case and must not
    // take "kod_old", which merely begins with the same letters; "fvalue" is not named at all.
    for (const char *name : {"kod", "kod_old", "fvalue"}) {
        TSQLParam *p = params.Add(QLatin1String(name));
        p->DataType = ftString;
        p->Value = QLatin1String(name) + QStringLiteral("-value");
    }
    EXPECT_EQ(TFormMonitor::DetailLines(QStringLiteral("select * from constants where upper(kod)=:KOD"), QString(),
                                        &params, nullptr),
              QStringList{QStringLiteral("kod = kod-value")});

    // Paused: nothing is added; closed: the hook is gone.
    monitor->btStartStop->setChecked(false);
    const int count = monitor->Log->topLevelItemCount();
    MainSession()->Rollback();
    EXPECT_EQ(monitor->Log->topLevelItemCount(), count);
    monitor->close();
    // The monitor is owned by the test, so it still exists after closing and its emptied log can
    // be read.
    EXPECT_EQ(monitor->Log->topLevelItemCount(), 0);
    EXPECT_FALSE(SQLMonitorInstalled());
    // The node of the monitor opens it.
    w->show();
    // 6107 is the number under which the tree holds TFormMonitor.
    std::unique_ptr<TpdTree> node(TpdTree::CreateByNum(MainSession(), 6107));
    w->OpenNodeForm(node.get());
    EXPECT_EQ(w->MdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(SQLMonitorInstalled());
}

TEST_F(SetupTest, StatementErrorReachesTheErrorWindow)
{
    ScriptedUi ui;
    auto w = start(ui);
    TDMSession *s = MainSession();
    std::unique_ptr<TpdTree> n(new TpdTree(s));
    n->SetParentID(kRootNodeID);
    n->SetName(QStringLiteral("С правами"));
    n->Save();
    std::unique_ptr<TpdTreeRights> r(new TpdTreeRights(s));
    r->SetTreeId(n->GetID());
    r->SetGroupId(kEveryoneID);
    r->SetEnabled(QStringLiteral("1"));
    r->Save();
    // Commits the node and its rights entry, so the rollback at the end does not remove them. The
    // fixture deletes both by the node's name.
    s->Commit();

    QString label, server;
    auto saved = TFormSqlDBErr::ShowHook();
    // The texts are copied inside the hook, because the error form need not exist any longer once
    // the call returns.
    TFormSqlDBErr::ShowHook() = [&](TFormSqlDBErr *e) {
        label = e->ErrorMessage->text();
        server = e->ErrText->toPlainText();
    };
    // The row is referred to by its rights entry: the database refuses.
    EXPECT_THROW(n->TPDObject::Delete(), EAbort);
    TFormSqlDBErr::ShowHook() = saved;
    EXPECT_EQ(label, QStringLiteral("Удаление невозможно! На запись имеются ссылки из других таблиц"));
    EXPECT_FALSE(server.isEmpty());
    s->Rollback();
}


// Provokes two refusals by the database engine and checks that each gets its own Russian
// explanation, with the text of the engine kept as the detail.
TEST_F(SetupTest, RefusalsOfTheEngineReachTheErrorWindowInRussian)
{
    ScriptedUi ui;
    auto w = start(ui);
    TDMSession *s = MainSession();
    std::unique_ptr<TpdTree> n(new TpdTree(s));
    n->SetParentID(kRootNodeID);
    n->SetName(QStringLiteral("Ветка"));
    n->Save();
    // The node must be committed so that the second session can load the same row.
    s->Commit();
    // Another workstation is changing the same node meanwhile.
    auto other = sideSession();
    std::unique_ptr<TpdTree> theirs(TPDObject::CreateById<TpdTree>(other.get(), n->GetID()));

    QString label, server;
    auto saved = TFormSqlDBErr::ShowHook();
    TFormSqlDBErr::ShowHook() = [&](TFormSqlDBErr *e) {
        label = e->ErrorMessage->text();
        server = e->ErrText->toPlainText();
    };
    // Each case prepares a change that must fail, and the loop does the failing save itself.
    // "label" is the explanation expected in the error window.
    const struct
    {
        const char *what;
        std::function<void()> change;
        QString label;
    } cases[] = {
        {"a row another user is changing",
         [&] {
             theirs->SetName(QStringLiteral("Ветка другого"));
             // Saved but not committed, so the other session holds a pending change of the row
             // when this one tries to save its own.
             theirs->Save();
             n->SetName(QStringLiteral("Ветка моя"));
         },
         QStringLiteral("Эту запись одновременно изменил другой пользователь. Обновите данные и повторите действие.")},
        {"a character outside WIN1251", [&] { n->SetName(QStringLiteral("Ветка ") + QString::fromUtf8("\xF0\x9F\x8C\xB3")); },
         QStringLiteral("В тексте есть знаки, которые база данных не может сохранить: она хранит текст в кодировке "
                        "Windows-1251 (русские и латинские буквы, цифры, обычные знаки препинания). Удалите или "
                        "замените другие знаки, например эмодзи или буквы других алфавитов.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied so that the label of the case before cannot pass for this one.
        label.clear();
        c.change();
        EXPECT_THROW(n->Save(), EAbort);
        EXPECT_EQ(label, c.label);
        EXPECT_FALSE(server.isEmpty()) << "the engine's text stays as the detail";
        // Both sessions roll back, so the next case starts without the pending change of the other
        // workstation.
        s->Rollback();
        other->Rollback();
    }
    TFormSqlDBErr::ShowHook() = saved;
    other->Disconnect();
}

TEST_F(SetupTest, TaskTreeXmlReadsWholeNumbersWrittenAsDecimalsAndReportsProcesses)
{
    // Everything in this test happens in one session that is never committed, so the rollback at
    // the end removes the parent node and both imported copies.
    auto s = sideSession();
    std::unique_ptr<TpdTree> under(new TpdTree(s.get()));
    under->SetParentID(kRootNodeID);
    under->SetName(QStringLiteral("Импорт"));
    under->Save();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("branch.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One branch with a child node. Whole numbers are written as decimals such as 6001.0, the
    // order uses a decimal comma, and the branch carries two processes.
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><tree><Name>\xd0\x92\xd0\xb5\xd1\x82\xd0\xba\xd0\xb0</Name>"
            "<Num>6001.0</Num><Dll>sprstd</Dll><Form>TFormOrg</Form><IconID>2.0</IconID><Order>1,5</Order>"
            "<ShowToolbar>1.0</ShowToolbar><IsClone>1.0</IsClone>"
            "<process><Code>P1</Code></process><process><Code>P2</Code></process>"
            "<tree><Name>\xd0\x9b\xd0\xb8\xd1\x81\xd1\x82</Name></tree></tree></root>\n");
    // Closing writes out the buffer before the import opens the file by its name.
    f.close();

    // Without the document-flow module the processes are named, not dropped in silence.
    const auto programReader = TaskTreeProcessReader();
    TaskTreeProcessReader() = nullptr;
    const QStringList unread = ImportTaskTreeXml(s.get(), file, under->GetID());
    // The branch has two processes but is named only once.
    EXPECT_EQ(unread, QStringList{QStringLiteral("Ветка")});
    EXPECT_EQ(UnreadProcessesText(unread),
              QStringLiteral("Бизнес-процессы узлов дерева задач не загружены (модуль документооборота не подключен): Ветка"));
    // Drops the list of children held by the object, so that the next call reads the imported
    // nodes.
    under->SetChildren(nullptr);
    ASSERT_EQ(under->Children()->Count(), 1);
    TpdTree *branch = under->Children()->Items(0);
    EXPECT_EQ(branch->Num(), 6001);
    EXPECT_EQ(branch->IconID(), 2);
    // "1,5" in the file is read as 1.5.
    EXPECT_EQ(branch->Order(), 1.5);
    EXPECT_EQ(branch->ShowToolbar(), 1);
    EXPECT_EQ(branch->IsClone(), 1);
    ASSERT_EQ(branch->Children()->Count(), 1);
    EXPECT_EQ(branch->Children()->Items(0)->Name(), QStringLiteral("Лист"));

    // With a reader, every process goes to it with its node.
    QStringList read;
    TaskTreeProcessReader() = [&](TDMSession *, const QDomElement &p, qint64 node) {
        read << p.firstChildElement(QStringLiteral("Code")).text() + QLatin1Char('@') + QString::number(node);
    };
    // The same file is imported again under the same node, which adds a second copy of the branch
    // beside the first.
    const QStringList none = ImportTaskTreeXml(s.get(), file, under->GetID());
    // The reader is shared by the whole program and the lambda refers to a local list, so the
    // former reader is put back at once.
    TaskTreeProcessReader() = programReader;
    EXPECT_TRUE(none.isEmpty());
    ASSERT_EQ(read.size(), 2);
    EXPECT_TRUE(read[0].startsWith(QLatin1String("P1@")));
    // Skips the three characters "P1@" to get at the node's identifier. "branch" is still the node
    // of the first import, so the two must differ.
    EXPECT_NE(read[0].mid(3).toLongLong(), branch->GetID()) << "the new copy's node";
    s->Rollback();
}

TEST_F(SetupTest, SessionProgressShowsInTheStatusBar)
{
    ScriptedUi ui;
    auto w = start(ui);
    bool cancel = false;
    // The text goes to the status line, 250 to the counter and 40 to the progress bar. The last
    // argument is a reference through which a listener could ask to stop.
    MainSession()->DoProgress(QStringLiteral("Загрузка списка"), 250, 40, cancel);
    EXPECT_EQ(w->StatusText->text(), QStringLiteral("Загрузка списка"));
    EXPECT_EQ(w->StatusProgress->value(), 40);
    EXPECT_EQ(w->StatusCount->text(), QStringLiteral("250"));
    MainSession()->DoProgress(QString(), 0, 0, cancel);
    // A count of 0 is shown as empty and not as "0", so nothing is left in the status bar after
    // the work.
    EXPECT_EQ(w->StatusCount->text(), QString());
    // Showing the progress must not by itself stop the work that reports it.
    EXPECT_FALSE(cancel);
}
