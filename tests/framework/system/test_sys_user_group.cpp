// Users, groups and membership on an embedded database.
#include "error_of.h"
#include "sql_fixture.h"
#include "sys_fixture.h"
#include "veltra_error.h"
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

using SysUserGroup = SysDatabaseTest;

namespace {
// Keeps the order of the list, so a comparison with the result checks the order as well as the
// names.
QStringList names(TpdUserGroupList *l)
{
    QStringList r;
    for (int i = 0; i < l->Count(); ++i)
        r << l->Items(i)->Name();
    return r;
}
} // namespace

// The second argument of addMember is the group and the third its member: IVAN is in A, and A is
// in B.
TEST_F(SysUserGroup, NestedGroupsAndTheirMembers)
{
    TDMSession *s = admin.get();
    TpdUserGroup *user = sysfx::addUser(s, QStringLiteral("IVAN"));
    TpdUserGroup *a = sysfx::group(s, QStringLiteral("A"));
    TpdUserGroup *b = sysfx::group(s, QStringLiteral("B"));
    sysfx::addMember(s, a, user);
    sysfx::addMember(s, b, a);

    EXPECT_EQ(user->Name(), QStringLiteral("IVAN"));
    EXPECT_EQ(names(user->Groups()), QStringList{QStringLiteral("A")});
    // The direct group comes first, then the group reached through it. AllMembers of B below walks
    // the same chain downwards and gives A before IVAN.
    EXPECT_EQ(names(user->AllGroups()), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(user->IsMemberOf(b));
    // Membership runs one way only: a group does not belong to its own members.
    EXPECT_FALSE(b->IsMemberOf(user));
    EXPECT_EQ(names(b->AllMembers()), (QStringList{QStringLiteral("A"), QStringLiteral("IVAN")}));
    EXPECT_FALSE(user->IsAdmin());

    // Administrators only directly.
    sysfx::addMember(s, sysfx::group(s, QStringLiteral("ADMINISTRATORS")), a);
    // IVAN now reaches ADMINISTRATORS through A, which IsAdmin does not count. A is a direct
    // member and does pass.
    EXPECT_FALSE(user->IsAdmin());
    EXPECT_TRUE(a->IsAdmin());
    // A group named so in lower case (as an older database may hold it) is another group.
    TpdUserGroup *petr = sysfx::addUser(s, QStringLiteral("PETR"));
    sysfx::addMember(s, sysfx::group(s, QStringLiteral("ADMINISTRATORS")), petr);
    QSqlQuery q(static_cast<TSDSession *>(s)->DataConnection());
    // The rename goes past the objects, so the lists of petr have to be reset before Groups() can
    // show the new name.
    ASSERT_TRUE(q.exec(QStringLiteral("update user_groups set name='administrators' where name='ADMINISTRATORS'")));
    s->Commit();
    petr->ResetLists();
    EXPECT_EQ(names(petr->Groups()), QStringList{QStringLiteral("administrators")});
    // petr is still a direct member of the same row; only the case of the group's name has
    // changed, and the comparison is exact.
    EXPECT_FALSE(petr->IsAdmin());
}

TEST_F(SysUserGroup, MembershipThatClosesACycleIsRefused)
{
    TDMSession *s = admin.get();
    TpdUserGroup *a = sysfx::group(s, QStringLiteral("A"));
    TpdUserGroup *b = sysfx::group(s, QStringLiteral("B"));
    TpdUserGroup *c = sysfx::group(s, QStringLiteral("C"));
    sysfx::addMember(s, a, b);
    sysfx::addMember(s, b, c);
    std::unique_ptr<TpdUserGroupMemberList> l(TPDListCreate<TpdUserGroupMemberList>::All(s));
    const int before = l->Count();
    // B is in A and C is in B, so putting A into C would close the loop A, B, C. The next call is
    // the shortest loop, a group in itself.
    EXPECT_THROW(l->AddMember(c, a, true), EVeltraError);
    EXPECT_THROW(l->AddMember(a, a, true), EVeltraError);
    l->AddMember(a, b, true); // the pair exists: nothing is added
    EXPECT_EQ(l->Count(), before);

    // Rows written around the check (older data) cannot hang a lookup.
    QSqlQuery q(admin->DataConnection());
    // Adds the very pair that AddMember refused above, making A a member of C.
    ASSERT_TRUE(q.exec(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (-5, %1, %2)")
                           .arg(c->GetID())
                           .arg(a->GetID())));
    admin->Commit();
    a->ResetLists();
    // From A the walk finds C, then B, whose group is A again. It stops there and does not list A
    // among its own groups.
    EXPECT_EQ(names(a->AllGroups()), (QStringList{QStringLiteral("C"), QStringLiteral("B")}));
    // A group outside the loop makes the search visit the whole loop before it can answer no, so
    // this call would not return if visited groups were not remembered.
    EXPECT_FALSE(a->IsMemberOf(sysfx::group(s, QStringLiteral("EVERYONE"))));
}

TEST_F(SysUserGroup, DeleteMarksTheRowAndListsFilterByType)
{
    TDMSession *s = admin.get();
    TpdUserGroup *u = sysfx::addUser(s, QStringLiteral("OLD"));
    sysfx::addUser(s, QStringLiteral("BLK"), QString(), QStringLiteral("8"));
    u->Delete();
    s->Commit();
    std::unique_ptr<TpdUserGroup> again(TPDObject::CreateById<TpdUserGroup>(s, u->GetID()));
    // Delete keeps the row and changes its status, which is why the user can still be loaded by
    // id.
    EXPECT_EQ(again->StatusIndex(), 1);
    EXPECT_TRUE(again->IsDeleted());
    EXPECT_EQ(again->Status()->Name(), QStringLiteral("Удален"));

    std::unique_ptr<TpdUserGroupList> all(TpdUserGroupList::CreateAllButBlocked(s));
    // A deleted user stays in this list; just the blocked one is left out.
    EXPECT_TRUE(all->FindByName(QStringLiteral("OLD")));
    EXPECT_FALSE(all->FindByName(QStringLiteral("BLK")));
    std::unique_ptr<TpdUserGroupList> groups(TpdUserGroupList::CreateByType(s, 1));
    // Both records added by this test are users, so the five groups were in the fixture's database
    // already.
    EXPECT_EQ(groups->Count(), 5);
    EXPECT_THROW(again->SetName(QString()), EVeltraError);
}

TEST_F(SysUserGroup, ANewRecordNeedsANameAndANamelessOldOneCanStillBeDeleted)
{
    TDMSession *s = admin.get();
    auto count = [&](const QString &Where) {
        QSqlQuery q(admin->DataConnection());
        q.exec(QStringLiteral("select count(*) from user_groups where ") + Where);
        q.next();
        return q.value(0).toInt();
    };
    // Counts a NULL name like a blank one, so neither form can slip past the check.
    const QString nameless = QStringLiteral("coalesce(trim(name), '') = ''");
    for (const QString &name : {QString(), QStringLiteral("   ")}) {
        std::unique_ptr<TpdUserGroup> u(new TpdUserGroup(s));
        // SetName itself throws on an empty name, so that case leaves the name unset. The three
        // spaces do pass SetName and have to be caught by Save.
        if (!name.isEmpty())
            u->SetName(name);
        u->SetDescription(QStringLiteral("без имени"));
        EXPECT_EQ(errorOf([&] { u->Save(); }), QStringLiteral("Не введено имя пользователя или группы")) << '"' << name.toStdString() << '"';
        // The refusal comes before the record gets an id, so the object still counts as new.
        EXPECT_FALSE(u->HasID());
    }
    EXPECT_EQ(count(nameless), 0);

    // One an older version saved: it can be deleted, and stays so.
    QSqlQuery q(admin->DataConnection());
    // Save would refuse this record, so SQL has to write it.
    ASSERT_TRUE(q.exec(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (77, '', '0', 0)")));
    admin->Commit();
    std::unique_ptr<TpdUserGroup> old(TPDObject::CreateById<TpdUserGroup>(s, 77));
    EXPECT_EQ(errorOf([&] { old->Delete(); }), QString());
    s->Commit();
    // Delete has to write the new status without applying the name check that Save makes for a new
    // record.
    EXPECT_EQ(count(QStringLiteral("group_id = 77 and status = 1")), 1);
}

TEST_F(SysUserGroup, LookupByLoginAndSorting)
{
    TDMSession *s = admin.get();
    TpdUserGroup *u = sysfx::addUser(s, QStringLiteral("NULLPW"));
    TpdUserGroup *e = sysfx::addUser(s, QStringLiteral("EMPTYPW"));
    QSqlQuery q(admin->DataConnection());
    ASSERT_TRUE(q.exec(QStringLiteral("update user_groups set fpassword='' where group_id=") + QString::number(e->GetID())));
    TpdUserGroup *p = sysfx::addUser(s, QStringLiteral("FORM"));
    // The stored password is the encoded form of "FORM x", while the lookup below passes the
    // encoded "form X". Both have to match, so the case of a password makes no difference.
    p->SetPassword(EncodePassword(QStringLiteral("FORM x")));
    p->Save();
    s->Commit();
    // Each entry gives a login, the encoded password and the id expected. Logins match in any
    // case: "nullpw" finds NULLPW. The last entry gives no password for a user who has one, and
    // the result is an object with id 0.
    for (auto [name, form, id] : {std::tuple{QStringLiteral("nullpw"), QString(), u->GetID()},
                                  std::tuple{QStringLiteral("EmptyPW"), QString(), e->GetID()},
                                  std::tuple{QStringLiteral("form"), EncodePassword(QStringLiteral("form X")), p->GetID()},
                                  std::tuple{QStringLiteral("form"), QString(), TObjectID(0)}}) {
        std::unique_ptr<TpdUserGroup> found(TpdUserGroup::CreateByLogin(s, name, form));
        EXPECT_EQ(found->GetID(), id) << name.toStdString();
    }

    std::unique_ptr<TpdUserGroupList> l(TPDListCreate<TpdUserGroupList>::Empty(s));
    for (auto [n, t] : {std::pair{QStringLiteral("B"), QStringLiteral("0")}, std::pair{QStringLiteral("Z"), QStringLiteral("1")},
                        std::pair{QStringLiteral("A"), QStringLiteral("0")}}) {
        TpdUserGroup *x = l->New();
        x->SetName(n);
        x->SetGType(t);
    }
    l->Sort();
    // The type decides first, with "1" before "0", so Z leads in spite of its name. Within a type
    // the names decide: A, then B.
    EXPECT_EQ(names(l.get()), (QStringList{QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(SysUserGroup, LoadingAUserReadsItsRowAndNothingElse)
{
    TDMSession *s = admin.get();
    TpdUserGroup *user = sysfx::addUser(s, QStringLiteral("IVAN"));
    sysfx::addMember(s, sysfx::group(s, QStringLiteral("A")), user);
    s->Commit();
    // Started after the commit, so the log holds just what the load below sends.
    sqlfx::StatementLog log;
    std::unique_ptr<TpdUserGroup> back(TPDObject::CreateById<TpdUserGroup>(s, user->GetID()));
    EXPECT_EQ(log.statements().size(), 1) << log.statements().join(QLatin1Char('|')).toStdString();
    // The groups are read when first asked for, which is after the statements were counted.
    EXPECT_EQ(names(back->Groups()), QStringList{QStringLiteral("A")});
}

TEST_F(SysUserGroup, AnOlderUsersTableGainsItsNewColumnsBeforeTheFirstStatement)
{
    QTemporaryDir folder;
    // Set before the sessions below connect, because alter.log is written to this folder.
    SetProgramFolder(folder.path());
    const QString log = folder.filePath(QStringLiteral("alter.log"));
    // Frees the database before the column is dropped, as Firebird can refuse to change a table
    // that another connection is using. The pointer is null from here on.
    admin.reset();
    {
        std::unique_ptr<TSDSession> old(sysfx::connect(path));
        // Makes the table look like an older one. The block ends this session, so the next one
        // connects to a table without the column.
        old->ExecDDL(QStringLiteral("ALTER TABLE USER_GROUPS DROP SERVER_LOGIN"));
    }
    std::unique_ptr<TSDSession> s(sysfx::connect(path));
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
    EXPECT_GT(all->Count(), 0);
    QSqlQuery q(s->ServiceConnection());
    // Firebird keeps unquoted names in upper case and pads them with spaces, hence the capitals
    // and the trim.
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name='USER_GROUPS' "
                                      "and trim(rdb$field_name)='SERVER_LOGIN'")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    q.finish();
    // Only what was missing; the tables as the program made them need nothing.
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("ALTER TABLE user_groups ADD server_login VARCHAR(32) CHARACTER SET WIN1251 COLLATE PXW_CYRL\r\n"));
    // The other system mappers find their tables as they are.
    std::unique_ptr<TpdTree> root(TPDObject::CreateById<TpdTree>(s.get(), -1));
    std::unique_ptr<TpdConstantsList> constants(TPDListCreate<TpdConstantsList>::All(s.get()));
    std::unique_ptr<TpdTreeRightsList> rights(TPDListCreate<TpdTreeRightsList>::All(s.get()));
    // The first readAll left the position at the end. Reading again from the start shows whether
    // the three loads above added lines.
    f.seek(0);
    EXPECT_EQ(f.readAll().count('\n'), 1);
    // The folder setting outlives this test while the temporary folder does not, so it is cleared
    // here.
    SetProgramFolder(QString());
}
