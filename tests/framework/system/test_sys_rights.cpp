// Rights on the task tree for a logged-in user: owner filters, opening and
// writing, over scenarios of entries and refinements on an embedded database.
#include "fw_main_session.h"
#include "sys_fixture.h"
#include "sys_functions.h"
#include "sys_login.h"
#include <QSqlQuery>

namespace {
// One refinement of an entry: the user or group whose records are meant, and whether they may be
// read and written, each as 1 or 0.
struct Refine { QString whose, r, w; };
// One row of rights in a scenario. The defaults let a case name only node, holder and the enabled
// flag; administration and the limit to own records are then off.
struct Entry
{
    QString node;   // "D" (the folder) or "L" (the list under it)
    QString holder;
    QString enabled, admin = QStringLiteral("0"), onlyOwn = QStringLiteral("0");
    QList<Refine> refinements;
};
} // namespace

// Works with two sessions: admin writes the rows, and ANN's session asks for her rights. STAFF
// holds SALES and BOB, SALES holds ANN and O'BRIEN, and OTHERS holds CARL, so ANN is in STAFF only
// through SALES.
class SysRights : public SysDatabaseTest
{
protected:
    void SetUp() override
    {
        SysDatabaseTest::SetUp();
        TDMSession *s = admin.get();
        // O'BRIEN is there for the quote in his name, which has to be doubled in SQL.
        for (const char *n : {"ANN", "BOB", "O'BRIEN", "CARL"})
            people[QString::fromLatin1(n)] = sysfx::addUser(s, QString::fromLatin1(n), QStringLiteral("pw"));
        for (const char *g : {"SALES", "STAFF", "OTHERS", "EVERYONE", "ADMINISTRATORS"})
            people[QString::fromLatin1(g)] = sysfx::group(s, QString::fromLatin1(g));
        sysfx::addMember(s, people[QStringLiteral("SALES")], people[QStringLiteral("ANN")]);
        sysfx::addMember(s, people[QStringLiteral("SALES")], people[QStringLiteral("O'BRIEN")]);
        sysfx::addMember(s, people[QStringLiteral("STAFF")], people[QStringLiteral("SALES")]);
        sysfx::addMember(s, people[QStringLiteral("STAFF")], people[QStringLiteral("BOB")]);
        sysfx::addMember(s, people[QStringLiteral("OTHERS")], people[QStringLiteral("CARL")]);
        folder = sysfx::addNode(s, -1, QStringLiteral("Документы"));
        list = sysfx::addNode(s, folder->GetID(), QStringLiteral("Счета"));
        // Starts with the word and because the owner condition is put in front of it, as in owner
        // in ('ANN') and kind=1.
        list->SetFilterSQL(QStringLiteral(" and kind=1"));
        list->Save();
        s->Commit();
        session = sysfx::connect(path, QStringLiteral("ANN"));
        LoginUser(session, QStringLiteral("ANN"), QStringLiteral("pw"));
    }
    void TearDown() override
    {
        // Logout needs the session, and the session needs the database, so they go in this order.
        Logout();
        delete session;
        SysDatabaseTest::TearDown();
    }

    // Replaces every rights row by the scenario's and reloads the login context.
    TpdTree *apply(const QList<Entry> &entries)
    {
        QSqlQuery q(admin->DataConnection());
        // The refinements belong to rows of tree_rights, so they are deleted before them.
        q.exec(QStringLiteral("delete from tree_rights_add"));
        q.exec(QStringLiteral("delete from tree_rights"));
        admin->Commit();
        for (const Entry &e : entries) {
            TpdTreeRights *r = sysfx::addRights(admin.get(), e.node == QLatin1String("D") ? folder : list,
                                                people.value(e.holder), e.enabled, e.admin, e.onlyOwn);
            for (const Refine &f : e.refinements)
                sysfx::addRefinement(admin.get(), r, people.value(f.whose), f.r, f.w);
        }
        // Ends the transaction of ANN's session, so the reload reads the new rights in a fresh
        // one.
        MainSession()->Commit();
        LoginAndSetUp();
        LoadTaskTree();
        // Looked up in the tree just loaded. The tests take the node anew after each apply and do
        // not keep the earlier pointer.
        return FindTreeNodeByID(LoginContext().Root, list->GetID());
    }

    // Users and groups by name. The scenarios look them up with value(), which gives a null
    // pointer for an unknown name and adds nothing.
    QHash<QString, TpdUserGroup *> people;
    TpdTree *folder = nullptr, *list = nullptr;
    TSDSession *session = nullptr;
};

TEST_F(SysRights, OwnerFilterOfTheListForEachScenario)
{
    const QString one = QStringLiteral("1"), zero = QStringLiteral("0");
    // ANN is named in every list of owners, with or without a refinement for her. Where SALES has
    // STAFF as its refinement, STAFF gives BOB and SALES, and SALES gives ANN and O'BRIEN; the
    // names come out sorted. EVERYONE turns the whole condition into 0=0.
    struct Case { const char *what; QList<Entry> entries; QString filter; } cases[] = {
        {"no entries anywhere: own records", {}, QStringLiteral("owner in ('ANN') and kind=1")},
        {"a group's users, a quote doubled",
         {{QStringLiteral("L"), QStringLiteral("ANN"), one, zero, zero, {{QStringLiteral("SALES"), one, zero}}}},
         QStringLiteral("owner in ('ANN','O''BRIEN') and kind=1")},
        {"nested groups name every user below",
         {{QStringLiteral("L"), QStringLiteral("SALES"), one, zero, zero, {{QStringLiteral("STAFF"), one, zero}}}},
         QStringLiteral("owner in ('ANN','BOB','O''BRIEN') and kind=1")},
        {"a row without reading adds nobody",
         {{QStringLiteral("L"), QStringLiteral("ANN"), one, zero, zero, {{QStringLiteral("BOB"), zero, one}}}},
         QStringLiteral("owner in ('ANN') and kind=1")},
        {"inherited from the folder when the list has no enabled entry",
         {{QStringLiteral("D"), QStringLiteral("STAFF"), one, zero, zero, {{QStringLiteral("BOB"), one, zero}}},
          {QStringLiteral("L"), QStringLiteral("OTHERS"), one, zero, zero, {{QStringLiteral("CARL"), one, zero}}}},
         QStringLiteral("owner in ('ANN','BOB') and kind=1")},
        {"only own records win over other entries",
         {{QStringLiteral("L"), QStringLiteral("ANN"), one, zero, one, {}},
          {QStringLiteral("L"), QStringLiteral("SALES"), one, zero, zero, {{QStringLiteral("EVERYONE"), one, zero}}}},
         QStringLiteral("owner in ('ANN') and kind=1")},
        {"everybody's records",
         {{QStringLiteral("L"), QStringLiteral("SALES"), one, zero, zero,
           {{QStringLiteral("BOB"), one, zero}, {QStringLiteral("EVERYONE"), one, zero}}}},
         QStringLiteral("0=0 and kind=1")},
    };
    for (const Case &c : cases) {
        TpdTree *node = apply(c.entries);
        ASSERT_TRUE(node) << c.what;
        EXPECT_EQ(GetOwnerFilter(node), c.filter) << c.what;
    }
}

TEST_F(SysRights, OpeningFollowsEntriesAndInheritsOnlyWithoutThem)
{
    const QString one = QStringLiteral("1"), zero = QStringLiteral("0");
    // Opening differs from the owner filter above. There an entry for OTHERS on the list still let
    // the folder's entry through; here any entry on the list, disabled or for another group, stops
    // the inheritance.
    struct Case { const char *what; QList<Entry> entries; bool open, treeAdmin; } cases[] = {
        {"nothing granted", {}, false, false},
        {"the folder grants a group of the user",
         {{QStringLiteral("D"), QStringLiteral("STAFF"), one, one}}, true, true},
        {"only disabled entries on the list close it",
         {{QStringLiteral("D"), QStringLiteral("ANN"), one}, {QStringLiteral("L"), QStringLiteral("SALES"), zero}},
         false, false},
        {"another group's entry counts as an entry of the list",
         {{QStringLiteral("D"), QStringLiteral("ANN"), one}, {QStringLiteral("L"), QStringLiteral("OTHERS"), one}},
         false, false},
        {"enabled without administration",
         {{QStringLiteral("L"), QStringLiteral("ANN"), one, zero}}, true, false},
    };
    for (const Case &c : cases) {
        TpdTree *node = apply(c.entries);
        EXPECT_EQ(CanOpenTreeNode(node), c.open) << c.what;
        EXPECT_EQ(IsTreeAdmin(node), c.treeAdmin) << c.what;
    }
    // Without a node there are no entries to look at, and the answer is no.
    EXPECT_FALSE(IsTreeAdmin(nullptr));
}

TEST_F(SysRights, WritingOtherOwnersRecords)
{
    const QString one = QStringLiteral("1"), zero = QStringLiteral("0");
    TpdTree *node = apply({{QStringLiteral("L"), QStringLiteral("SALES"), one, zero, zero,
                            {{QStringLiteral("STAFF"), one, one}, {QStringLiteral("CARL"), one, zero}}}});
    // A record without an owner passes the check here.
    EXPECT_TRUE(CanEditOwnerRecord(node, QString()));
    // The owner is given in small letters, so case does not count in the comparison.
    EXPECT_TRUE(CanEditOwnerRecord(node, QStringLiteral("ann")));
    EXPECT_TRUE(CanEditOwnerRecord(node, QStringLiteral("BOB")));      // in STAFF
    EXPECT_TRUE(CanEditOwnerRecord(node, QStringLiteral("O'BRIEN")));  // SALES is in STAFF
    EXPECT_FALSE(CanEditOwnerRecord(node, QStringLiteral("CARL")));    // may read only
    EXPECT_FALSE(CanEditOwnerRecord(node, QStringLiteral("STRANGER")));
    // One refinement with writing is enough for the node as a whole, although CARL's records stay
    // read-only.
    EXPECT_TRUE(CanWriteTreeNode(node));

    node = apply({{QStringLiteral("L"), QStringLiteral("ANN"), one, zero, zero, {{QStringLiteral("EVERYONE"), zero, one}}}});
    // EVERYONE has writing without reading here, and the check for writing looks at the second
    // flag alone.
    EXPECT_TRUE(CanEditOwnerRecord(node, QStringLiteral("CARL")));
    node = apply({{QStringLiteral("L"), QStringLiteral("ANN"), one, zero, zero, {{QStringLiteral("CARL"), one, zero}}}});
    EXPECT_FALSE(CanWriteTreeNode(node));

    // Administrators (also through a nested group) open and write every node.
    sysfx::addMember(admin.get(), people[QStringLiteral("ADMINISTRATORS")], people[QStringLiteral("STAFF")]);
    // The only entry is for OTHERS, which closed the node to ANN in the test above. It opens now
    // because STAFF, which she reaches through SALES, has become a member of ADMINISTRATORS.
    node = apply({{QStringLiteral("L"), QStringLiteral("OTHERS"), one}});
    // The new membership was added after ANN had logged in, so her lists are reset before the
    // rights are asked for.
    LoginContext().User->ResetLists();
    EXPECT_TRUE(CanOpenTreeNode(node));
    EXPECT_TRUE(CanWriteTreeNode(node));
    EXPECT_FALSE(IsAdministrator()); // direct membership only
}

TEST_F(SysRights, InClauseOfAUserAndHisGroups)
{
    // The user comes first, then his group and the group above it. The text starts with a blank so
    // it can follow a column name directly.
    EXPECT_EQ(GetUserGroupsInClause(people[QStringLiteral("O'BRIEN")]),
              QStringLiteral(" in ('O''BRIEN','SALES','STAFF')"));
    EXPECT_EQ(GetUserGroupsInClause(nullptr), QString());
}
