/*
 * Builds databases that hold the system tables and fills them with the rows the tests need. A
 * fresh file is copied from a template, which a session makes by creating the sequences table, the
 * system tables and then their rows. The helpers save through the session they are given and
 * commit, so a second session can see the result at once. Identifier allocation is shared by the
 * whole process and is therefore reset around each new database and after each test.
 */
#include "sys_fixture.h"
#include "fb_fixture.h"
#include "fw_main_session.h"
#include "sys_login.h"
#include "sys_register.h"
#include <QUuid>

namespace sysfx {

void resetIDs()
{
    IDAllocation() = TIDAllocation();
}

// Opens the file as the server's administrator whatever userName is; that name is merely the one
// the session works under. The caller owns the returned session.
TSDSession *connect(const QString &path, const QString &userName)
{
    registerSystemObjects();
    auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    s->Params = QStringList{QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                            QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("PASSWORD=masterkey"),
                            QStringLiteral("REMOTE DATABASE=") + path};
    s->UserName = userName;
    s->Connect();
    return s;
}

QString freshDatabase(const QString &fileName)
{
    resetIDs();
    const auto build = [](const QString &Path) {
        std::unique_ptr<TSDSession> s(connect(Path));
        for (const QString &ddl : s->SequencesTableDDL())
            s->ExecDDL(ddl);
        CreateSystemTables(s.get());
        CreateSystemRows(s.get());
        // Closed before the function returns, so that no connection holds the file when the
        // template is put to use.
        s->Disconnect();
    };
    const QString path = testfx::TempFirebird::shared().createFromTemplate(fileName, QStringLiteral("system"), build);
    // The same state whether this process built the template or copied it.
    resetIDs();
    return path;
}

TpdUserGroup *addUser(TDMSession *s, const QString &name, const QString &password, const QString &type)
{
    auto *u = new TpdUserGroup(s);
    u->SetName(name);
    u->SetGType(type);
    // With an empty password none is set at all, instead of storing an empty one.
    if (!password.isEmpty())
        u->SetPasswordText(password);
    u->Save();
    s->Commit();
    return u;
}

// Finds the group by name and creates it if there is none, so the built-in groups come back as the
// rows they already are.
TpdUserGroup *group(TDMSession *s, const QString &name)
{
    auto *g = new TpdUserGroup(s);
    if (!g->LoadByKodValue(name)) {
        g->SetName(name);
        g->SetGType(QStringLiteral("1"));
        g->Save();
        s->Commit();
    }
    return g;
}

void addMember(TDMSession *s, TpdUserGroup *group, TpdUserGroup *member)
{
    std::unique_ptr<TpdUserGroupMemberList> l(TPDListCreate<TpdUserGroupMemberList>::Empty(s));
    l->AddMember(group, member, true);
    s->Commit();
    // The row was written through a list of its own, so both objects must drop the member lists
    // they may have loaded before.
    group->ResetLists();
    member->ResetLists();
}

TpdTree *addNode(TDMSession *s, TObjectID parentID, const QString &name, qint64 num)
{
    auto *n = new TpdTree(s);
    n->SetParentID(parentID);
    n->SetName(name);
    n->SetNum(num);
    n->Save();
    s->Commit();
    return n;
}

TpdTreeRights *addRights(TDMSession *s, TpdTree *node, TpdUserGroup *holder, const QString &enabled,
                         const QString &admin, const QString &onlyOwn)
{
    auto *r = new TpdTreeRights(s);
    r->SetTreeId(node->GetID());
    r->SetGroupId(holder->GetID());
    r->SetEnabled(enabled);
    r->SetTreeAdmin(admin);
    r->SetOnlyOwn(onlyOwn);
    r->Save();
    s->Commit();
    return r;
}

// Attaches to an entry what its holder may do with the records of one owner: r for reading and w
// for writing, "1" or "0".
void addRefinement(TDMSession *s, TpdTreeRights *rights, TpdUserGroup *whose, const QString &r, const QString &w)
{
    auto *a = new TpdTreeRightsAdd(s);
    a->SetParentId(rights->GetID());
    a->SetGroupId(whose->GetID());
    a->SetCanRead(r);
    a->SetCanWrite(w);
    a->Save();
    s->Commit();
    // Freed here because it isn't returned, unlike the objects of the other helpers.
    delete a;
}

} // namespace sysfx

void SysDatabaseTest::SetUp()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name is cut to 40 characters, so eight random digits keep names with the same
    // beginning, or two runs at once, from meeting in one file.
    path = sysfx::freshDatabase(QStringLiteral("sys_%1_%2.fdb")
                                    .arg(QString::fromLatin1(info->name()).left(40),
                                         QUuid::createUuid().toString(QUuid::Id128).left(8)));
    admin.reset(sysfx::connect(path, QStringLiteral("ADMIN")));
}

void SysDatabaseTest::TearDown()
{
    // The login is given up while the database and its sessions still exist.
    Logout();
    admin.reset();
    sysfx::resetIDs();
}
