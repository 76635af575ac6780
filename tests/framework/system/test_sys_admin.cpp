// Administration of users, groups and rights on an embedded database: who may
// change what, deletion of users and groups, password changes, and rights
// revoked in another session counting at the next action.
#include "error_of.h"
#include "fw_main_session.h"
#include "sys_admin.h"
#include "sys_fixture.h"
#include "sys_functions.h"
#include "sys_login.h"
#include <QSqlQuery>

namespace {
// Returns the first field of the first row, which serves for counts as well as for single values
// such as a status. A query that fails or finds nothing gives -1, so a mistyped one can't pass for
// a count of 0.
int countOf(TSDSession *s, const QString &sql)
{
    QSqlQuery q(s->DataConnection());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}
} // namespace

// Works with two sessions on one database. The inherited admin session, which is not logged in,
// writes the starting rows and checks the results; the other one belongs to the user logged in by
// login(), whose rights are on trial. The sessions see each other's work only after a commit, so
// tests commit before they count.
class SysAdmin : public SysDatabaseTest
{
protected:
    void SetUp() override
    {
        SysDatabaseTest::SetUp();
        TDMSession *s = admin.get();
        everyone = sysfx::group(s, QStringLiteral("EVERYONE"));
        admins = sysfx::group(s, QStringLiteral("ADMINISTRATORS"));
        // The built-in administrator has its fixed identifier.
        auto *a = new TpdUserGroup(s);
        // The identifier is set by hand, so the record is saved through its mapper with true as
        // the second argument, not through the plain Save that serves new records elsewhere.
        a->SetID(-3);
        a->SetName(QStringLiteral("ADMINISTRATOR"));
        a->SetGType(QStringLiteral("0"));
        a->SetPasswordText(QStringLiteral("root"));
        a->DMObject()->Save(a, true);
        s->Commit();
        builtin = a;
        sysfx::addMember(s, admins, builtin);
        // The password given here is the default of login(), so most tests name the user alone.
        for (const char *n : {"BOSS", "ANN", "BOB", "DEPUTY"})
            people[QString::fromLatin1(n)] = sysfx::addUser(s, QString::fromLatin1(n), QStringLiteral("pw"));
        for (TpdUserGroup *u : people)
            sysfx::addMember(s, everyone, u);
        sysfx::addMember(s, admins, people[QStringLiteral("BOSS")]);
        // DEPUTY is an administrator through a nested group only.
        seniors = sysfx::group(s, QStringLiteral("SENIORS"));
        // The group itself becomes a member, which gives the administrators three direct members:
        // the built-in one, BOSS and SENIORS. DEPUTY is not among them.
        sysfx::addMember(s, admins, seniors);
        sysfx::addMember(s, seniors, people[QStringLiteral("DEPUTY")]);
        // Three nodes: the folder under the root with the list inside it, and the other node
        // beside the folder. Rights given on the folder can thus reach the list but not the other
        // node.
        folder = sysfx::addNode(s, -1, QStringLiteral("Документы"));
        list = sysfx::addNode(s, folder->GetID(), QStringLiteral("Счета"));
        other = sysfx::addNode(s, -1, QStringLiteral("Склад"));
    }
    void TearDown() override
    {
        // Logged out before the session goes, and the base class closes the admin session last.
        // Deleting is harmless when no test logged in, as the pointer is then null.
        Logout();
        delete session;
        SysDatabaseTest::TearDown();
    }
    // Replaces the current user by a new session. Objects loaded in the previous one must be gone
    // by then, and nodes must be fetched again through mine(). When the login is refused,
    // LoginUser has already freed the new session, so the test has to set the pointer to null
    // before anything deletes it again.
    void login(const QString &name, const QString &password = QStringLiteral("pw"))
    {
        Logout();
        delete session;
        session = sysfx::connect(path, name);
        LoginUser(session, name, password);
        LoginAndSetUp();
        // Comes last: the tree that mine() searches exists only after this, and it belongs to the
        // user just logged in.
        LoadTaskTree();
    }
    // The node as the logged-in session sees it.
    TpdTree *mine(TpdTree *n) { return FindTreeNodeByID(LoginContext().Root, n->GetID()); }
    // Knows the four users made in SetUp. For any other name the hash adds and returns a null
    // pointer, so groups and the built-in administrator have to be reached through their own
    // fields.
    TpdUserGroup *who(const char *n) { return people[QString::fromLatin1(n)]; }
    // Counts the stored rights entries of a node, or those of one holder if g is given. Inherited
    // rights have no rows and don't count. Changes of the logged-in session show up here after its
    // commit.
    int entries(TpdTree *n, TpdUserGroup *g = nullptr)
    {
        return countOf(admin.get(), QStringLiteral("select count(*) from tree_rights where tree_id=%1%2")
                                        .arg(n->GetID())
                                        .arg(g ? QStringLiteral(" and group_id=%1").arg(g->GetID()) : QString()));
    }

    QHash<QString, TpdUserGroup *> people;
    TpdUserGroup *everyone = nullptr, *admins = nullptr, *seniors = nullptr, *builtin = nullptr;
    TpdTree *folder = nullptr, *list = nullptr, *other = nullptr;
    // A plain pointer, because a refused login frees the session behind it and the test must then
    // be able to clear it without a second delete.
    TSDSession *session = nullptr;
};

// ANN is given rows of several kinds: memberships, a constant, a rights entry with a refinement,
// and a refinement inside BOB's entry. After the deletion these must be gone, while the rows of
// others beside them stay.
TEST_F(SysAdmin, DeletingAUserTakesItsOwnRowsAndKeepsTheRecordMarked)
{
    TDMSession *s = admin.get();
    TpdUserGroup *ann = who("ANN");
    TpdUserGroup *sales = sysfx::group(s, QStringLiteral("SALES"));
    sysfx::addMember(s, sales, ann);
    {
        std::unique_ptr<TpdConstantsList> own(TpdConstantsList::CreateForUser(s, ann->GetID()));
        ASSERT_TRUE(own->SetValue(QStringLiteral("DATE_WORK"), QStringLiteral("01.03.2025"), 0, 0));
        // A constant that belongs to no user; it has to outlive ANN's own one.
        std::unique_ptr<TpdConstantsList> common(TpdConstantsList::CreateCommon(s));
        ASSERT_TRUE(common->SetValue(QStringLiteral("INC_OBJECT_ID"), QStringLiteral("5"), 0, 0));
        s->Commit();
    }
    TpdTreeRights *annEntry = sysfx::addRights(s, list, ann, QStringLiteral("1"));
    // This refinement names EVERYONE and not ANN, so it can go only because the entry above it
    // goes.
    sysfx::addRefinement(s, annEntry, everyone, QStringLiteral("1"), QStringLiteral("1"));
    TpdTreeRights *bobEntry = sysfx::addRights(s, list, who("BOB"), QStringLiteral("1"));
    sysfx::addRefinement(s, bobEntry, ann, QStringLiteral("1"), QStringLiteral("0"));
    // BOB's entry gets two refinements, one about ANN and one about EVERYONE. The first must
    // disappear and the second stay, hence the count of 1 below.
    sysfx::addRefinement(s, bobEntry, everyone, QStringLiteral("1"), QStringLiteral("0"));

    login(QStringLiteral("BOSS"));
    // Loaded afresh, since the ann object belongs to the admin session and the deletion has to run
    // in that of BOSS.
    std::unique_ptr<TpdUserGroup> record(TPDObject::CreateById<TpdUserGroup>(MainSession(), ann->GetID()));
    DeleteUserGroupRecord(record.get(), nullptr);
    MainSession()->Commit();

    const QString id = QString::number(ann->GetID());
    // The user's row is still there with the deleted status; if it had been removed, the query
    // would find nothing and give -1.
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select status from user_groups where group_id=") + id),
              TpdUserGroup::stDeleted);
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from constants where user_id=") + id), 0);
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from constants where kod='INC_OBJECT_ID'")), 1);
    EXPECT_EQ(entries(list, ann), 0);
    EXPECT_EQ(entries(list, who("BOB")), 1);
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from tree_rights_add where group_id=") + id), 0);
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from tree_rights_add where parent_id=%1")
                                       .arg(bobEntry->GetID())),
              1);
    // Looked up by the parent entry: a search by ANN's identifier would miss this row, because it
    // carries that of EVERYONE.
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from tree_rights_add where parent_id=%1")
                                       .arg(annEntry->GetID())),
              0);
    // One value fills both places of %1, so memberships are counted on either side. ANN was in
    // EVERYONE and in SALES.
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from user_group_members where member_id=%1 or "
                                                  "group_id=%1")
                                       .arg(id)),
              0);
}

TEST_F(SysAdmin, SystemRecordsAreNeverDeletedAndOnlyAdministratorsDelete)
{
    login(QStringLiteral("BOSS"));
    // The built-in records have negative identifiers: -2 is the administrators' group and -3 the
    // built-in administrator.
    for (TObjectID id : {TObjectID(-1), TObjectID(-2), TObjectID(-3)}) {
        std::unique_ptr<TpdUserGroup> r(TPDObject::CreateById<TpdUserGroup>(MainSession(), id));
        EXPECT_EQ(errorOf([&] { DeleteUserGroupRecord(r.get(), nullptr); }), kSystemRecordsText) << id;
        // Nor through the record's own delete, which every list window reaches.
        EXPECT_EQ(errorOf([&] { r->Delete(); }), kSystemRecordsText) << id;
    }
    {
        // A record that was never saved has no row to delete, and it is refused with the same text
        // as the system records.
        std::unique_ptr<TpdUserGroup> unsaved(new TpdUserGroup(MainSession()));
        EXPECT_EQ(errorOf([&] { DeleteUserGroupRecord(unsaved.get(), nullptr); }), kSystemRecordsText);
    }
    MainSession()->Rollback();
    // All three built-in records are still active.
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from user_groups where group_id<0 and status=0")), 3);
    // The three direct members of the administrators from SetUp: the built-in administrator, BOSS
    // and SENIORS.
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from user_group_members where group_id=-2")), 3);

    // An administrator only through a nested group is not one here.
    login(QStringLiteral("DEPUTY"));
    {
        std::unique_ptr<TpdUserGroup> bob(TPDObject::CreateById<TpdUserGroup>(MainSession(), who("BOB")->GetID()));
        EXPECT_EQ(errorOf([&] { DeleteUserGroupRecord(bob.get(), nullptr); }), kNotAdministratorText);
    }
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select status from user_groups where name='BOB'")), 0);
}

TEST_F(SysAdmin, OwnPasswordChangeNeedsTheCurrentPasswordAndTheRightToChangeIt)
{
    TDMSession *s = admin.get();
    // ANN may change her password and BOSS may not, as far as the flag goes. BOB's flag is left as
    // a new user has it, and he is refused although he gives the right current password.
    who("ANN")->SetCanChangePass(1);
    who("ANN")->Save();
    who("BOSS")->SetCanChangePass(0);
    who("BOSS")->Save();
    s->Commit();
    login(QStringLiteral("BOB"));
    EXPECT_EQ(errorOf([] { ChangeOwnPassword(QStringLiteral("pw"), QStringLiteral("new1")); }),
              kCannotChangePasswordText);

    login(QStringLiteral("ANN"));
    // Each case breaks one rule. A wrong and an empty current password are refused alike; then
    // comes an empty new one, and last "abc", which only the fiscal mode turns down.
    struct Case { QString current, password; bool fiscal; QString error; } cases[] = {
        {QStringLiteral("wrong"), QStringLiteral("new1"), false, kWrongCurrentPasswordText},
        {QString(), QStringLiteral("new1"), false, kWrongCurrentPasswordText},
        {QStringLiteral("pw"), QString(), false, kEmptyPasswordText},
        {QStringLiteral("pw"), QStringLiteral("abc"), true, kFiscalPasswordText},
    };
    for (const Case &c : cases) {
        // The mode is shared by the whole process, so the test sets it for each case and puts it
        // back to false before it goes on.
        FiscalMode() = c.fiscal;
        EXPECT_EQ(errorOf([&] { ChangeOwnPassword(c.current, c.password); }), c.error)
            << c.current.toStdString() << "/" << c.password.toStdString();
    }
    // Passwords are compared without regard to case, as the login does.
    FiscalMode() = true;
    // "PW" passes for "pw". The new password mixes Cyrillic letters, a blank and quotes, to show
    // that it is stored whole and meets the fiscal rule too.
    EXPECT_EQ(errorOf([] { ChangeOwnPassword(QStringLiteral("PW"), QStringLiteral("Пароль 'x'")); }), QString());
    FiscalMode() = false;
    // The case of the letters is the opposite of what was set, Cyrillic ones included, and the
    // login still succeeds.
    login(QStringLiteral("ANN"), QStringLiteral("пароль 'X'"));
    EXPECT_EQ(LoginContext().User->Name(), QStringLiteral("ANN"));
    // The old password must be dead after the change. By the time of the refusal login() has
    // already deleted the former session of ANN.
    EXPECT_EQ(errorOf([&] { login(QStringLiteral("ANN"), QStringLiteral("pw")); }), kLoginRefusedText);
    session = nullptr; // freed by the refused login

    // An administrator changes his own even without the flag, still with the current one.
    login(QStringLiteral("BOSS"));
    // BOSS has the flag at 0, yet the refusal is about the wrong password and not about the right
    // to change it.
    EXPECT_EQ(errorOf([] { ChangeOwnPassword(QStringLiteral("x"), QStringLiteral("boss2")); }),
              kWrongCurrentPasswordText);
    EXPECT_EQ(errorOf([] { ChangeOwnPassword(QStringLiteral("pw"), QStringLiteral("boss2")); }), QString());
}

TEST_F(SysAdmin, WhoMaySetWhosePassword)
{
    TDMSession *s = admin.get();
    // ANN administers the list node; BOB administers nothing.
    sysfx::addRights(s, list, who("ANN"), QStringLiteral("1"), QStringLiteral("1"));
    // The rules behind the table: anyone may set his own password, whatever the node; a direct
    // administrator may set that of a user who isn't one; a tree administrator may do so on the
    // nodes she administers. For the target a nested membership counts: DEPUTY is protected from
    // ANN and from BOSS alike.
    struct Case { const char *actor, *target; TpdTree *node; bool allowed; } cases[] = {
        {"ANN", "BOB", list, true},
        {"ANN", "ANN", other, true},
        {"ANN", "BOB", other, false},       // not administrator of that node
        {"ANN", "BOSS", list, false},       // a direct administrator
        {"ANN", "DEPUTY", list, false},     // an administrator through a nested group
        {"ANN", "ADMINISTRATOR", list, false},
        {"BOB", "ANN", list, false},
        {"BOSS", "BOB", other, true},
        {"BOSS", "DEPUTY", other, false},   // administrators set their own only
        {"BOSS", "BOSS", other, true},
    };
    for (const Case &c : cases) {
        login(QString::fromLatin1(c.actor));
        const QString target = QString::fromLatin1(c.target);
        // Loaded in the session of the current actor and freed at the end of the turn, before the
        // next login deletes that session.
        std::unique_ptr<TpdUserGroup> t(new TpdUserGroup(MainSession()));
        ASSERT_TRUE(t->LoadByKodValue(target));
        EXPECT_EQ(errorOf([&] { CheckCanSetPasswordOf(t.get(), mine(c.node)); }),
                  c.allowed ? QString() : kNoPasswordRightText)
            << c.actor << " -> " << c.target;
    }
    // The last actor of the loop was BOSS, so the refusal comes from the target being a group and
    // not from a lack of rights.
    std::unique_ptr<TpdUserGroup> g(new TpdUserGroup(MainSession()));
    ASSERT_TRUE(g->LoadByKodValue(QStringLiteral("SENIORS")));
    EXPECT_EQ(errorOf([&] { CheckCanSetPasswordOf(g.get(), mine(list)); }), kGroupPasswordText);
    EXPECT_EQ(errorOf([&] { SetUserPassword(g.get(), QStringLiteral("x1")); }), kGroupPasswordText);
}

TEST_F(SysAdmin, OnlyAdministratorsAndTreeAdministratorsOfTheNodeChangeItsRights)
{
    TDMSession *s = admin.get();
    // ANN administers the folder (and so the list, which inherits); on the
    // other node she may only look.
    sysfx::addRights(s, folder, who("ANN"), QStringLiteral("1"), QStringLiteral("1"));
    // An entry that opens the node without administering it. The four refusals below show that
    // seeing a node is not enough to change its rights.
    sysfx::addRights(s, other, who("ANN"), QStringLiteral("1"), QStringLiteral("0"));
    login(QStringLiteral("ANN"));
    const QString refusedOther = QStringLiteral("Нет прав на изменение прав узла \"Склад\".");
    // The returned entry would belong to the test, so it is deleted in case the call succeeds;
    // when the call throws, the delete is not reached.
    EXPECT_EQ(errorOf([&] { delete AddGroupEntry(mine(other), who("ANN")->GetID()); }), refusedOther);
    EXPECT_EQ(errorOf([&] { SetEntryFlags(mine(other), who("ANN")->GetID(), true, true, false); }), refusedOther);
    EXPECT_EQ(errorOf([&] { DeleteSubtreeRights(mine(other)); }), refusedOther);
    EXPECT_EQ(errorOf([&] { MaterialiseInheritedRights(mine(other)); }), refusedOther);
    MainSession()->Rollback();
    // The stored flag is still 0, so the refused SetEntryFlags left nothing behind.
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select fadmin from tree_rights where tree_id=%1").arg(other->GetID())),
              0);

    // On her own node: the added entry is enabled and lets everybody's records be read and written.
    std::unique_ptr<TpdTreeRights> e(AddGroupEntry(mine(list), who("BOB")->GetID()));
    MainSession()->Commit();
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from tree_rights where id=%1 and enabled='1' and "
                                                  "fadmin='0' and only_own='0'")
                                       .arg(e->GetID())),
              1);
    // Along with the entry comes one refinement for group -1, with both reading and writing
    // allowed.
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from tree_rights_add where parent_id=%1 and "
                                                  "group_id=-1 and r='1' and w='1'")
                                       .arg(e->GetID())),
              1);

    // Once the administrator takes her administration of the folder away in
    // his own session, her next change is refused.
    {
        // Written straight to the table in the admin session, past the objects of ANN's session.
        // The commit is what lets her next check find the change.
        QSqlQuery q(admin->DataConnection());
        ASSERT_TRUE(q.exec(QStringLiteral("update tree_rights set fadmin='0' where tree_id=%1").arg(folder->GetID())));
        admin->Commit();
    }
    EXPECT_EQ(errorOf([&] { RemoveGroupEntries(mine(list), who("BOB")->GetID()); }),
              QStringLiteral("Нет прав на изменение прав узла \"Счета\"."));
    // The refused removal left BOB's entry in place.
    EXPECT_EQ(entries(list, who("BOB")), 1);
}

TEST_F(SysAdmin, RightsRevokedInAnotherSessionCountAtTheNextAction)
{
    TDMSession *s = admin.get();
    TpdTreeRights *grant = sysfx::addRights(s, list, who("BOB"), QStringLiteral("1"));
    login(QStringLiteral("BOB"));
    EXPECT_EQ(errorOf([&] { CheckCanOpenTreeNode(mine(list)); }), QString());

    // The administrator, logged in his own session elsewhere, takes the right away.
    grant->Delete();
    // Besides giving the list an entry that isn't BOB's, this call commits the session and with it
    // the deletion just made.
    sysfx::addRights(s, list, who("ANN"), QStringLiteral("1"));
    // CanOpenTreeNode answers from the rights loaded at login and still says yes, while
    // CheckCanOpenTreeNode goes by the stored rows and refuses. Code that is about to act has to
    // use the second.
    EXPECT_TRUE(CanOpenTreeNode(mine(list))); // what BOB's session read at login
    EXPECT_EQ(errorOf([&] { CheckCanOpenTreeNode(mine(list)); }),
              QStringLiteral("Нет прав на открытие узла \"Счета\"."));

    // Given back: open again at once.
    sysfx::addRights(s, list, who("BOB"), QStringLiteral("1"));
    // The same login sees the new entry without logging in again.
    EXPECT_EQ(errorOf([&] { CheckCanOpenTreeNode(mine(list)); }), QString());

    // Blocked meanwhile: refused whatever his rights.
    QSqlQuery q(admin->DataConnection());
    // Status 2 blocks the user. His entry on the list is still there, so the refusal comes from
    // the status alone.
    ASSERT_TRUE(q.exec(QStringLiteral("update user_groups set status=2 where name='BOB'")));
    admin->Commit();
    EXPECT_EQ(errorOf([&] { CheckCanOpenTreeNode(mine(list)); }), kUserBlockedText);
}

TEST_F(SysAdmin, InheritedRightsAreCopiedWithTheirStoredValues)
{
    TDMSession *s = admin.get();
    // BOB's entry on the folder is enabled; ANN, who copies it, is not BOB,
    // so her own rights list reads it as "0".
    TpdTreeRights *bobs = sysfx::addRights(s, folder, who("BOB"), QStringLiteral("1"), QStringLiteral("0"),
                                           QStringLiteral("1"));
    // A refinement below the entry, to see that copying takes the rows beneath it along.
    sysfx::addRefinement(s, bobs, who("ANN"), QStringLiteral("1"), QStringLiteral("0"));
    sysfx::addRights(s, folder, who("ANN"), QStringLiteral("1"), QStringLiteral("1"));
    login(QStringLiteral("ANN"));
    bool sawEvaluatedZero = false;
    // Finds BOB's entry in the rights list as ANN's session has evaluated it, where Enabled reads
    // "0" although "1" is stored.
    for (int i = 0; i < LoginContext().Rights->Count(); ++i)
        if (LoginContext().Rights->Items(i)->GroupId() == who("BOB")->GetID())
            sawEvaluatedZero = LoginContext().Rights->Items(i)->Enabled() == QLatin1String("0");
    // Without that difference the test would prove nothing: a copy made from the evaluated list
    // would look the same as one made from the table.
    ASSERT_TRUE(sawEvaluatedZero);

    // The list has no entries of its own, so its rights come from the nearest node above that has
    // some, here the folder.
    EXPECT_EQ(RightsSourceNode(mine(list))->GetID(), folder->GetID());
    // Two entries are copied, BOB's and ANN's. The second call finds entries on the list itself
    // and copies nothing, so repeating it makes no duplicates.
    EXPECT_EQ(MaterialiseInheritedRights(mine(list)), 2);
    EXPECT_EQ(MaterialiseInheritedRights(mine(list)), 0); // now its own
    MainSession()->Commit();
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from tree_rights where tree_id=%1 and group_id=%2 "
                                                  "and enabled='1' and only_own='1' and fadmin='0'")
                                       .arg(list->GetID())
                                       .arg(who("BOB")->GetID())),
              1);
    // Joined through the parent entry, so the row counts only if it hangs below the new copy on
    // the list and not below the original on the folder.
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from tree_rights_add a join tree_rights t on "
                                                  "t.id=a.parent_id where t.tree_id=%1 and a.group_id=%2 and a.r='1' "
                                                  "and a.w='0'")
                                       .arg(list->GetID())
                                       .arg(who("ANN")->GetID())),
              1);

    // Flags written for one entry touch that entry only.
    SetEntryFlags(mine(list), who("BOB")->GetID(), false, false, false);
    MainSession()->Commit();
    // Of the two copies ANN's is still enabled and BOB's is now switched off.
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from tree_rights where tree_id=%1 and enabled='1'")
                                       .arg(list->GetID())),
              1);
    // The folder keeps both enabled entries: a copy shares nothing with its source.
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from tree_rights where tree_id=%1 and enabled='1'")
                                       .arg(folder->GetID())),
              2);
}

TEST_F(SysAdmin, ApplyingToChildrenLeavesThemInheritingUnlessOneIsNotYoursToChange)
{
    TDMSession *s = admin.get();
    // A third level, so that the call on the folder has to reach beyond its direct children.
    TpdTree *leaf = sysfx::addNode(s, list->GetID(), QStringLiteral("Архив"));
    sysfx::addRights(s, folder, who("ANN"), QStringLiteral("1"), QStringLiteral("1"));
    sysfx::addRights(s, list, who("BOB"), QStringLiteral("1"));
    sysfx::addRights(s, leaf, who("BOB"), QStringLiteral("1"));

    // ANN administers the folder but not the list, which has entries of its own.
    login(QStringLiteral("ANN"));
    // The entries of the list replace what it would inherit, and they give ANN nothing. Her rights
    // on the folder therefore don't extend to it, and the whole call is refused.
    EXPECT_EQ(errorOf([&] { ApplyRightsToChildren(mine(folder)); }),
              QStringLiteral("Нет прав на изменение прав узла \"Счета\"."));
    MainSession()->Rollback();
    // Both nodes below the folder still have their entry, so a refusal doesn't leave the work half
    // done.
    EXPECT_EQ(entries(list), 1);
    EXPECT_EQ(entries(leaf), 1);

    login(QStringLiteral("BOSS"));
    ApplyRightsToChildren(mine(folder));
    MainSession()->Commit();
    // The folder keeps its entry, while the list and the node below it lose theirs and go back to
    // inheriting.
    EXPECT_EQ(entries(folder), 1);
    EXPECT_EQ(entries(list), 0);
    EXPECT_EQ(entries(leaf), 0);
    // Unlike the call before it, this one takes the entries of the node itself as well.
    DeleteSubtreeRights(mine(folder));
    MainSession()->Commit();
    EXPECT_EQ(entries(folder), 0);
}

TEST_F(SysAdmin, CopyingAUsersRightsTakesTheStoredEntriesAndNeedsEveryNodeConcerned)
{
    TDMSession *s = admin.get();
    TpdTreeRights *bobs = sysfx::addRights(s, list, who("BOB"), QStringLiteral("1"), QStringLiteral("0"),
                                           QStringLiteral("1"));
    // The copy has to bring this row along, still naming DEPUTY, while the holder of the entry
    // changes to ANN.
    sysfx::addRefinement(s, bobs, who("DEPUTY"), QStringLiteral("1"), QStringLiteral("0"));
    sysfx::addRights(s, other, who("ANN"), QStringLiteral("1"));
    // ANN now has two entries, on the other node and on the folder. Copying replaces a user's
    // entries, so both would have to go.
    sysfx::addRights(s, folder, who("ANN"), QStringLiteral("1"), QStringLiteral("1"));

    // ANN administers the folder (and the list below it), not the other node
    // where her own entry would have to go.
    login(QStringLiteral("ANN"));
    EXPECT_EQ(errorOf([&] { CopyUserRights(who("BOB")->GetID(), who("ANN")->GetID()); }),
              QStringLiteral("Нет прав на изменение прав узла \"Склад\"."));
    MainSession()->Rollback();
    // Her entry on the node that stopped the copy is untouched.
    EXPECT_EQ(entries(other, who("ANN")), 1);

    login(QStringLiteral("BOSS"));
    CopyUserRights(who("BOB")->GetID(), who("ANN")->GetID());
    MainSession()->Commit();
    // Of ANN's two former entries none is left; the one counted is the copy of BOB's.
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from tree_rights where group_id=%1")
                                       .arg(who("ANN")->GetID())),
              1);
    // BOB's entry reads "0" in BOSS's own rights list; the copy has the stored "1".
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from tree_rights t join tree_rights_add a on "
                                                  "a.parent_id=t.id where t.tree_id=%1 and t.group_id=%2 and "
                                                  "t.enabled='1' and t.only_own='1' and a.group_id=%3")
                                       .arg(list->GetID())
                                       .arg(who("ANN")->GetID())
                                       .arg(who("DEPUTY")->GetID())),
              1);
    // BOB's own entry is copied, not moved.
    EXPECT_EQ(entries(list, who("BOB")), 1);
}

TEST_F(SysAdmin, OwnersRowsOfAnEntryAreChangedOnlyOnTheUsersNodes)
{
    TDMSession *s = admin.get();
    sysfx::addRights(s, list, who("BOB"), QStringLiteral("1"));
    sysfx::addRights(s, list, who("ANN"), QStringLiteral("1"), QStringLiteral("1"));
    // BOB has an entry on the other node too, so the refusal there can't be put down to a missing
    // entry.
    sysfx::addRights(s, other, who("BOB"), QStringLiteral("1"));
    // The places are filled in turn: node, holder of the entry, owner of the records, then the
    // reading and writing flags.
    const QString rows = QStringLiteral("select count(*) from tree_rights_add a join tree_rights t on t.id=a.parent_id "
                                        "where t.tree_id=%1 and t.group_id=%2 and a.group_id=%3 and a.r='%4' and a.w='%5'");
    login(QStringLiteral("ANN"));
    // The identifier held in carl is DEPUTY's.
    const TObjectID bob = who("BOB")->GetID(), carl = who("DEPUTY")->GetID();
    AddOwnerRow(mine(list), bob, carl);
    AddOwnerRow(mine(list), bob, carl); // once only
    MainSession()->Commit();
    // Two calls left one row, and a new row starts with both reading and writing allowed.
    EXPECT_EQ(countOf(admin.get(), rows.arg(list->GetID()).arg(bob).arg(carl).arg(1).arg(1)), 1);
    // The two flags are reading and writing in that order, so the row goes from 1 and 1 to 1 and
    // 0.
    SetOwnerFlags(mine(list), bob, carl, true, false);
    MainSession()->Commit();
    EXPECT_EQ(countOf(admin.get(), rows.arg(list->GetID()).arg(bob).arg(carl).arg(1).arg(0)), 1);
    RemoveOwnerRow(mine(list), bob, carl);
    MainSession()->Commit();
    EXPECT_EQ(countOf(admin.get(), rows.arg(list->GetID()).arg(bob).arg(carl).arg(1).arg(0)), 0);
    // ANN administers the list, but BOSS has no entry there for the row to hang on.
    EXPECT_EQ(errorOf([&] { AddOwnerRow(mine(list), who("BOSS")->GetID(), carl); }), QStringLiteral("Ошибка"));
    EXPECT_EQ(errorOf([&] { AddOwnerRow(mine(other), bob, carl); }),
              QStringLiteral("Нет прав на изменение прав узла \"Склад\"."));
    MainSession()->Rollback();
    // Counted over all nodes and whatever the flags, so neither the removed row nor the refused
    // ones have left anything.
    EXPECT_EQ(countOf(admin.get(), QStringLiteral("select count(*) from tree_rights_add where group_id=%1").arg(carl)), 0);
}
