// The counterparty book on a real database: opened from the task tree and
// driven through its commands, typed values reaching its lists only as bound
// values, its group sheets and group commands, and the groups a new
// organisation joins for the user who adds it.
#include "books_ui_fixture.h"
#include "form_base_cxgrid.h"
#include "form_registry.h"
#include "form_services_ui.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "refbooks_ui_register.h"
#include "sprstd_form_org.h"
#include "sprstd_form_org_bank_acc.h"
#include "sprstd_form_org_dlg.h"
#include "qdl_controls.h"
#include "utf8_text.h"
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "sprstd_org_lists.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_people.h"
#include "sprstd_pd_org.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QApplication>
#include <QTabBar>
#include <memory>

namespace {

// Ann is tree administrator of the counterparty node, Bob may only use it;
// Bob is in G2, which is in G1; G3 and G4 hold each other.
class OrgWindows : public testfx::BooksTest
{
protected:
    // Runs once for the suite, through a session of its own that is committed and disconnected at
    // the end. What it saves (groups, memberships, nodes, rights) stays for the whole suite;
    // organisations and their groups are made by each test.
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrgParams::staticMetaObject, &TpdOrgTree::staticMetaObject,
                      &TpdOrg::staticMetaObject, &TpdOrgTreeRef::staticMetaObject,
                      &TpdOrgParamsAndTree::staticMetaObject, &TpdOrgParamsValues::staticMetaObject,
                      &TpdBanks::staticMetaObject, &TpdOrgBankAcc::staticMetaObject, &TpdPeople::staticMetaObject});
        registerFormsUiModule();
        registerRefbooksUiModule();
        std::unique_ptr<TSDSession> s(open());
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
        // The ids go into s_groups in this order, so index 0 is G1 and index 2 is G3. Tests
        // address the groups by these positions, so a new group belongs at the end of the list.
        for (const char *g : {"G1", "G2", "G3", "G4"}) {
            TpdUserGroup *group = all->New();
            group->SetName(S(g));
            group->SetGType(S("1"));
            group->Save();
            s_groups << group->GetID();
        }
        std::unique_ptr<TpdUserGroupMemberList> members(TPDListCreate<TpdUserGroupMemberList>::All(s.get()));
        // The first argument is the group that holds, the second the member. These calls give Bob
        // a path through G2 up to G1, and make G4 a member of G3.
        members->AddMember(all->FindByName(S("G1")), all->FindByName(S("G2")), true);
        members->AddMember(all->FindByName(S("G2")), all->FindByName(S("Bob")), true);
        members->AddMember(all->FindByName(S("G3")), all->FindByName(S("G4")), true);
        // A circle written past the membership check, as an older database may hold one.
        TpdUserGroupMember back(s.get());
        // G4 now holds G3, which closes the circle with the row that put G4 into G3. Whatever
        // walks memberships during the tests meets this circle in real data.
        back.SetGroupID(all->FindByName(S("G4"))->GetID());
        back.SetMemberID(all->FindByName(S("G3"))->GetID());
        back.Save();
        for (const auto &[num, form] : {std::pair{6001, "TFormOrg"}, std::pair{6004, "TFormOrgTree"}, std::pair{6046, "TFormOrgBankAcc"}}) {
            testfx::addNode(s.get(), num, S(form)); // or the node a suite before added, taken over
            TpdTree node(s.get());
            {
                // The node is loaded by its number, as addNode may have kept one that already
                // existed. Taking min(tree_id) settles on one row if several carry the number.
                QSqlQuery q(s->DataConnection());
                ASSERT_TRUE(q.exec(QStringLiteral("select min(tree_id) from tree where num = %1").arg(num)) && q.next());
                node.Load(q.value(0).toLongLong());
            }
            // Cleared explicitly, so that a node taken over from another suite ends up with the
            // same value as one added here.
            node.SetDll(QString());
            node.Save();
            // Ann and Bob get the same rights except for the tree administrator flag. Where they
            // behave differently in a test, the cause is that flag or Bob's group memberships.
            for (const char *who : {"Ann", "Bob"}) {
                TpdTreeRights rights(s.get());
                rights.SetTreeId(node.GetID());
                rights.SetGroupId(all->FindByName(S(who))->GetID());
                rights.SetEnabled(S("1"));
                rights.SetTreeAdmin(QByteArray(who) == "Ann" ? S("1") : S("0"));
                rights.SetOnlyOwn(S("0"));
                rights.Save();
                // The read and write permissions are a separate row under the rights row, so
                // rights must be saved first to have an id for SetParentId.
                TpdTreeRightsAdd add(s.get());
                add.SetParentId(rights.GetID());
                add.SetGroupId(-1);
                add.SetCanRead(S("1"));
                add.SetCanWrite(S("1"));
                add.Save();
            }
        }
        s->Commit();
        s->Disconnect();
    }

    // The task tree and the login come first, then the tables are emptied so that a test counts
    // only its own rows. Rows that refer to others go before them: org_tree_ref, for instance,
    // before org and org_tree. Banks and currencies are not in the list, which is why the bank
    // tests delete the banks themselves.
    void SetUp() override
    {
        BooksTest::SetUp();
        LoadTaskTree();
        LoginAndSetUp();
        wipe({"org_bank_acc", "people", "org_tree_ref", "org_params_values", "org", "org_tree"});
    }

    // A login as the shell makes it: with the task tree and the memberships.
    void loginAs(const QString &Name)
    {
        login(Name);
        LoadTaskTree();
        LoginAndSetUp();
    }

    // Saves in the test's session and leaves the commit to the caller. The name may be stored
    // differently from what is passed, since saving trims it and puts it in upper case.
    TObjectID addOrg(const char *Name)
    {
        TpdOrg o(session);
        o.SetName(S(Name));
        o.Save();
        return o.GetID();
    }
    // Each node made here has code 17, on which the list mode that looks a node up by its code
    // relies. A test that needs another code builds its TpdOrgTree by hand. UserGroup 0 ties the
    // node to no user group.
    TObjectID addNode(const char *Name, TObjectID UserGroup = 0)
    {
        TpdOrgTree n(session);
        n.SetName(S(Name));
        n.SetCode(17);
        n.SetUserGroupsId(UserGroup);
        n.Save();
        return n.GetID();
    }
    // Writes the membership row directly, without the window's group commands, so a test can set
    // up groups independently of the commands it checks.
    void link(TObjectID Org, TObjectID Node)
    {
        TpdOrgTreeRef r(session);
        r.SetOrgID(Org);
        r.SetTreeID(Node);
        r.Save();
    }

    // The window of the task tree's node, shown.
    std::unique_ptr<TFormOrg> openFromTree()
    {
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // recorded here and null is returned. Callers must check the result with ASSERT_TRUE
        // before using it.
        TpdTree *node = FindTreeNode(6001);
        EXPECT_TRUE(node);
        if (!node)
            return nullptr;
        // The form is created through the class registered for the node, as the task tree does it.
        // The cast gives null if that class makes something other than a TFormOrg.
        std::unique_ptr<TFormOrg> w(qobject_cast<TFormOrg *>(GetTreeNodeFormClass(node)->CreateMDI(nullptr, node, QString())));
        EXPECT_TRUE(w) << "the node opens the counterparty book";
        if (w) {
            w->resize(760, 400);
            w->show();
            QApplication::processEvents();
        }
        return w;
    }
    // The caller fills in ListMode and ModeValue; the session and the node are added here. The
    // window is constructed directly, so the form registry plays no part.
    std::unique_ptr<TFormOrg> openInMode(TParamsCxGrid &Params)
    {
        Params.Session = session;
        Params.Tree = FindTreeNode(6001);
        auto w = std::make_unique<TFormOrg>(nullptr, S("DEF"));
        w->SetParams(&Params);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Reads what the grid shows, not what the database holds: each displayed position is mapped to
    // its source row, and the text of the Name column is taken there. The result is sorted, so
    // expected lists must be written in sorted order and the grid's own order does not matter.
    static QStringList names(TFormOrg *W)
    {
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOf(S("Name"));
        QStringList out;
        for (int p = 0; p < c->dataRowCount(); ++p)
            out << c->sourceDisplayText(c->sourceRowAt(p), col);
        out.sort();
        return out;
    }
    // The same for a list that no window shows. A null list counts as empty. The cast is
    // unchecked, so only lists of organisations may be passed.
    static QStringList names(TPDList *List)
    {
        QStringList out;
        for (int i = 0; List && i < List->Count(); ++i)
            out << static_cast<TpdOrg *>(List->Items(i))->Name();
        out.sort();
        return out;
    }
    // Makes the named row the current one, which the row commands then act on. Returns false,
    // leaving the current row alone, if the grid has no such row; the name must be given as
    // stored, in upper case.
    bool locate(TFormOrg *W, const QString &Name)
    {
        GridDataController *c = W->Grid->controller();
        const int row = c->findSourceRow(S("Name"), Name, false, false);
        if (row >= 0)
            c->locateSourceRow(row);
        return row >= 0;
    }

    // Filled once by SetUpTestSuite, in the order G1 to G4.
    static inline QList<TObjectID> s_groups;
};

// (Adding and editing go through the counterparty dialog: see its tests.)
TEST_F(OrgWindows, AUserOpensTheBookFromTheTreeFindsByTypingAndDeletes)
{
    {
        TpdOrg o(session);
        o.SetName(S("  ромашка плюс "));
        o.SetKod(S("R-17"));
        o.Save();
    }
    session->Commit();
    EXPECT_EQ(valueOf(S("select count(*) from org where name = 'РОМАШКА ПЛЮС'")).toInt(), 1)
        << "names are kept trimmed and in upper case";
    auto w = openFromTree();
    ASSERT_TRUE(w);

    // A picker resolves what the user types: a beginning of the name or the code.
    const TObjectID id = valueOf(S("select org_id from org where name = 'РОМАШКА ПЛЮС'")).toLongLong();
    // Lower case is typed against upper case data: "ромаш" begins the stored name and "r-17"
    // equals the code, and both must lead to the same id. The last argument is false here; with
    // true, a text without a match leads to an offer to add the organisation.
    EXPECT_EQ(GetRefBookID(6001, 9, S("ромаш"), 0, QVariant(), QString(), false), id);
    EXPECT_EQ(GetRefBookID(6001, 9, S("r-17"), 0, QVariant(), QString(), false), id);

    // The scripted answers must be in place before the command runs, because the delete asks its
    // question while trigger() is still executing.
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    ASSERT_TRUE(locate(w.get(), S("РОМАШКА ПЛЮС")));
    w->aDelete->trigger();
    session->Commit();
    EXPECT_FALSE(ui.questions().isEmpty()) << "the delete is asked first";
    EXPECT_EQ(valueOf(S("select count(*) from org where name = 'РОМАШКА ПЛЮС'")).toInt(), 0);
}

TEST_F(OrgWindows, TypedTextsAreBoundValuesEvenWithQuotes)
{
    const TObjectID node = addNode("Арендаторы");
    // Only O'BRIEN is in the node. O'BRIEN TRADE begins with the same text, so it tells mode 9,
    // which searches by name alone, from mode 10, which also requires the node.
    link(addOrg("O'BRIEN"), node);
    addOrg("ROMASHKA");
    addOrg("O'BRIEN TRADE");
    session->Commit();

    // The second and third texts would turn a condition true for each row if they were pasted into
    // the SQL. As bound values they are plain text that no name begins with, so the expected lists
    // are empty. ROMASHKA is found in mode 9 but not in mode 10, having no link to the node.
    const struct
    {
        const char *typed;
        QStringList mode9, mode10;
    } cases[] = {
        {"o'brien", {S("O'BRIEN"), S("O'BRIEN TRADE")}, {S("O'BRIEN")}},
        {"' or ''='", {}, {}},
        {"x' or 1=1 --", {}, {}},
        {"rom", {S("ROMASHKA")}, {}},
    };
    TFormOrg w(nullptr, S("DEF"));
    TParamsCxGrid params;
    params.Session = session;
    w.SetParams(&params);
    for (const auto &c : cases) {
        // The caller owns the list that CreateListByValue returns. The window needs only its
        // session for this and is not shown.
        std::unique_ptr<TPDList> byName(w.CreateListByValue(9, S(c.typed)));
        EXPECT_EQ(names(byName.get()), c.mode9) << c.typed;
        // Mode 10 takes two values in a fixed order, the typed text and then the node's id.
        std::unique_ptr<TPDList> inNode(w.CreateListByValue(10, QVariantList{S(c.typed), qint64(node)}));
        EXPECT_EQ(names(inNode.get()), c.mode10) << c.typed;
    }

    // The same through a picker opened in the list mode of a typed value.
    TParamsCxGrid picker;
    // The typed text holds a quote and a space and goes one letter into the second word, so
    // O'BRIEN alone no longer matches.
    picker.ListMode = 9;
    picker.ModeValue = S("o'brien t");
    auto shown = openInMode(picker);
    EXPECT_EQ(names(shown.get()), QStringList{S("O'BRIEN TRADE")});
}

TEST_F(OrgWindows, ATypedLookupLeavesTheOrganisationsSavable)
{
    const TObjectID id = addOrg("ALFA");
    session->Commit();
    // A new session: its mapper writes its first update after the lookup.
    login();
    TFormOrg w(nullptr, S("DEF"));
    TParamsCxGrid params;
    params.Session = session;
    w.SetParams(&params);
    std::unique_ptr<TPDList> found(w.CreateListByValue(9, S("alf")));
    ASSERT_EQ(found->Count(), 1);
    // The organisation is loaded by its id before the change, so Save has to update the existing
    // row. The order matters: the lookup must come before this first update of the session.
    TpdOrg o(session);
    o.Load(id);
    o.SetKod(S("K-1"));
    EXPECT_NO_THROW(o.Save());
    session->Commit();
    EXPECT_EQ(valueOf(S("select kod from org where org_id = %1").arg(id)).toString(), S("K-1"));
}

TEST_F(OrgWindows, ListModesOfNodesFallBackToEveryOrganisation)
{
    const TObjectID tenants = addNode("Арендаторы");
    // Built by hand because addNode would give it code 17. It has code 0 and no organisations
    // linked, so a full list for this node can only come from the fallback.
    TpdOrgTree plain(session);
    plain.SetName(S("Без кода"));
    plain.SetCode(0);
    plain.Save();
    link(addOrg("ALFA"), tenants);
    addOrg("BETA");
    session->Commit();

    // Modes 1 and 3 take a node's id, mode 5 a node's code as text. Mode 3 falls back to the full
    // list for a node without a code and for id 0; mode 5 does so for 79, which no node has in
    // this test. Mode 13 is the reverse of a membership: ALFA is in the node, so BETA is left.
    const struct
    {
        int mode;
        QVariant value;
        QStringList expected;
    } cases[] = {
        {1, qint64(tenants), {S("ALFA")}},
        {3, qint64(tenants), {S("ALFA")}},
        {3, qint64(plain.GetID()), {S("ALFA"), S("BETA")}},
        {3, qint64(0), {S("ALFA"), S("BETA")}},
        {5, S("17"), {S("ALFA")}},
        {5, S("79"), {S("ALFA"), S("BETA")}},
        {13, qint64(tenants), {S("BETA")}},
    };
    for (const auto &c : cases) {
        TParamsCxGrid params;
        params.ListMode = c.mode;
        params.ModeValue = c.value;
        auto w = openInMode(params);
        EXPECT_EQ(names(w.get()), c.expected) << "mode " << c.mode << " " << c.value.toString().toStdString();
    }
}

TEST_F(OrgWindows, AirlineAndCarrierModesListTheAirlinesGroup)
{
    TpdOrgTree airlines(session);
    airlines.SetName(S("Авиакомпании"));
    // The modes below get no value, so they find this node by its code 79. TENANT is linked as
    // well, to a node of code 17, and so is left out for being in another group, not for lacking
    // one.
    airlines.SetCode(79);
    airlines.Save();
    link(addOrg("AEROFLOT"), airlines.GetID());
    link(addOrg("TENANT"), addNode("Арендаторы"));
    session->Commit();
    for (int mode : {6, 7, 12}) {
        TParamsCxGrid params;
        params.ListMode = mode;
        auto w = openInMode(params);
        EXPECT_EQ(names(w.get()), QStringList{S("AEROFLOT")}) << "mode " << mode;
    }
}

TEST_F(OrgWindows, MembershipThroughNestedGroupsEndsOnCircles)
{
    // (group, member) rows: 10 holds 20, 20 holds user 1; 30 and 40 hold each other.
    const QList<QPair<TObjectID, TObjectID>> rows = {{10, 20}, {20, 1}, {30, 40}, {40, 30}, {40, 20}};
    // User 1 reaches 10 through 20, and 30 through 20 and 40. User 2 is in no row and so in no
    // group. For group 50 the groups above user 1 are 20, 10, 40 and 30, and 30 leads back to 40:
    // the answer false comes only if the search stops at groups it has already visited.
    const struct
    {
        TObjectID user, group;
        bool in;
    } cases[] = {{1, 20, true}, {1, 10, true}, {1, 30, true}, {2, 30, false}, {2, 10, false}, {1, 50, false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsUserInGroup(rows, c.user, c.group), c.in) << c.user << " in " << c.group;
}

TEST_F(OrgWindows, ANewOrganisationJoinsTheGroupsItsUserMayUse)
{
    // The positions follow the order in which SetUpTestSuite created the groups.
    const TObjectID g1 = s_groups.at(0), g3 = s_groups.at(2);
    const TObjectID n1 = addNode("Для G1", g1), n3 = addNode("Для G3", g3), n0 = addNode("Для администраторов", 0);
    const TObjectID org = addOrg("GAMMA");
    session->Commit();

    // Reads the links through a separate session, so it sees only what has been committed;
    // addForUser therefore commits before this is called. The ids are sorted to make the
    // comparison independent of the order of the rows, and a link stored twice would show as a
    // repeated id.
    const auto linkedNodes = [&] {
        QList<TObjectID> nodes;
        std::unique_ptr<TSDSession> s(open());
        std::unique_ptr<TpdOrgTreeRefList> refs(
            TPDListCreate<TpdOrgTreeRefList>::ByFilterValues(s.get(), S("OrgID"), qint64(org)));
        for (int i = 0; i < refs->Count(); ++i)
            nodes << refs->Items(i)->TreeID();
        std::sort(nodes.begin(), nodes.end());
        s->Disconnect();
        return nodes;
    };
    // The login comes first, since the organisation has to be loaded in the session of the user it
    // is added for. The window is not shown; it is given its tree node directly, as
    // AddToUserTreeNodes is called without opening the book from the tree.
    const auto addForUser = [&](const char *User) {
        loginAs(S(User));
        TFormOrg w(nullptr, S("DEF"));
        w.Tree = FindTreeNode(6001);
        TpdOrg o(session);
        o.Load(org);
        w.AddToUserTreeNodes(&o, o.TreeRefs());
        session->Commit();
    };

    // Bob reaches G1 through G2 and so gets n1. G3 is held only by G4 and G4 only by G3, so n3 is
    // not his, and n0 has no user group.
    addForUser("Bob");
    EXPECT_EQ(linkedNodes(), QList<TObjectID>{n1}) << "Bob is in G1 through G2; G3's circle ends";
    // Ann works on the same organisation, which already has Bob's link to n1. A second link to n1
    // would make the list four ids long and fail the comparison.
    addForUser("Ann");
    QList<TObjectID> all{n1, n3, n0};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(linkedNodes(), all) << "a tree administrator links every node, once";
}

TEST_F(OrgWindows, GroupSheetsRestrictTheListAndTreeAdministratorsMoveRowsIntoGroups)
{
    // No organisation is linked to this node, yet its sheet, the first one, shows both: it stands
    // for the unrestricted list.
    addNode("Все");
    const TObjectID tenants = addNode("Арендаторы");
    link(addOrg("ALFA"), tenants);
    addOrg("BETA");
    session->Commit();

    auto w = openFromTree();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->OrgGroups->count(), 2);
    EXPECT_EQ(w->OrgGroups->tabText(0), S("Все"));
    EXPECT_EQ(names(w.get()), (QStringList{S("ALFA"), S("BETA")}));
    // The second sheet is the tenants' node, which holds only ALFA.
    w->OrgGroups->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(names(w.get()), QStringList{S("ALFA")});

    EXPECT_TRUE(w->pmToGroup->isVisible());
    // BETA is not on the tenants' sheet, so it can be located only after returning to the first
    // one.
    w->OrgGroups->setCurrentIndex(0);
    QApplication::processEvents();
    ASSERT_TRUE(locate(w.get(), S("BETA")));
    // Included twice, it is one member, which one exclusion takes out.
    for (int twice = 0; twice < 2; ++twice) {
        // A new script for each pass, so that the count of chooser calls starts from zero and must
        // be one both times.
        ScriptedUi ui;
        ui.choices = {QVariant(qint64(tenants))};
        w->pmToGroup->trigger();
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 6004);
    }
    EXPECT_EQ(valueOf(S("select count(*) from org_tree_ref r join org o on o.org_id = r.org_id "
                        "where o.name = 'BETA' and r.tree_id = %1").arg(tenants)).toInt(), 1);
    {
        ScriptedUi ui;
        // An empty QVariant stands for a chooser closed without a choice.
        ui.choices = {QVariant()};
        w->pmFromGroup->trigger();
    }
    // The two rows are ALFA's, linked at the start, and BETA's, stored once despite the two
    // inclusions. The exclusion below brings the count down to one.
    EXPECT_EQ(valueOf(S("select count(*) from org_tree_ref where tree_id = %1").arg(tenants)).toInt(), 2)
        << "a cancelled choice changes nothing";
    {
        ScriptedUi ui;
        ui.choices = {QVariant(qint64(tenants))};
        w->pmFromGroup->trigger();
    }
    EXPECT_EQ(valueOf(S("select count(*) from org_tree_ref where tree_id = %1").arg(tenants)).toInt(), 1);
    // The window is destroyed before loginAs moves on to another user, since it was opened under
    // the previous login.
    w.reset();

    loginAs(S("Bob"));
    auto b = openFromTree();
    ASSERT_TRUE(b);
    // Bob has the same node rights but no tree administrator flag, so the commands that change
    // groups are hidden from him.
    EXPECT_FALSE(b->pmToGroup->isVisible());
    EXPECT_FALSE(b->pmFromGroup->isVisible());
}

} // namespace

namespace {

TEST_F(OrgWindows, ALookupThatFindsNothingOffersToAddTheOrganisation)
{
    addOrg("KNOWN");
    session->Commit();
    ScriptedUi ui;
    // The last argument is true from here on, which allows the offer to add. Even so, an empty
    // text gives 0 without a question.
    EXPECT_EQ(GetRefBookID(6001, 9, S(""), 0, QVariant(), QString(), true), 0);
    EXPECT_TRUE(ui.questions().isEmpty()) << "an empty text asks nothing";

    ui.answers = {UiButton::No};
    EXPECT_EQ(GetRefBookID(6001, 9, S("new co"), 0, QVariant(), QString(), true), 0);
    // The question quotes the text as typed, while the organisation would be stored as NEW CO.
    // Refusing gives 0 and leaves no row behind.
    EXPECT_EQ(ui.questions(), QStringList{S("Организация new co не найдена. Добавить?")});
    EXPECT_EQ(valueOf(S("select count(*) from org where name = 'NEW CO'")).toInt(), 0);

    ui.answers = {UiButton::Yes};
    // The counterparty dialog opens on the new organisation; OK keeps it.
    bool dialogShown = false;
    // GetRefBookID does not return while the modal dialog is open, so nothing after the call could
    // press OK. The timer runs inside the dialog's own event loop and looks every 10 ms until the
    // dialog is visible; it must be started before the call.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *d = qobject_cast<TFormOrgDlg *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        // Stopped before the click, so that the handler does not run again while the dialog
        // closes.
        answer.stop();
        dialogShown = true;
        EXPECT_EQ(d->edName->text(), S("NEW CO"));
        d->btnOk->click();
    });
    answer.start();
    const TObjectID added = GetRefBookID(6001, 9, S("new co"), 0, QVariant(), QString(), true);
    EXPECT_TRUE(dialogShown);
    session->Commit();
    EXPECT_NE(added, 0);
    EXPECT_EQ(valueOf(S("select org_id from org where name = 'NEW CO'")).toLongLong(), added);
    EXPECT_EQ(GetRefBookID(6001, 9, S("known"), 0, QVariant(), QString(), true), valueOf(S("select org_id from org where name = 'KNOWN'")).toLongLong());
    // The two questions are the refused and the accepted offer for "new co"; the lookup of "known"
    // added none.
    EXPECT_EQ(ui.questions().size(), 2) << "a match asks nothing";
}

} // namespace

namespace {

TEST_F(OrgWindows, BankAccountsListInTheModesOfDocumentsAndAreAddedFromTheTree)
{
    // Accounts refer to banks, so they are deleted first. SetUp does not empty the bank table, and
    // a bank left by another test could change what the codes match.
    exec(S("delete from org_bank_acc"));
    exec(S("delete from bank"));
    const TObjectID alfa = addOrg("ALFA"), beta = addOrg("BETA");
    TpdCurrency usd(session);
    usd.SetKod(S("USD"));
    usd.SetName(S("Доллар"));
    usd.Save();
    TpdBanks bank(session);
    bank.SetKod(S("B1"));
    bank.SetName(S("БАНК ОДИН"));
    bank.Save();
    // Passing 0 as the currency makes an account without one.
    const auto account = [&](const char *Number, TObjectID Org, TObjectID Currency) {
        TpdOrgBankAcc a(session);
        a.SetBankAcc(S(Number));
        a.SetOrgId(Org);
        a.SetCurrencyId(Currency);
        a.SetBankId(bank.GetID());
        a.Save();
    };
    account("A-USD", alfa, usd.GetID());
    account("A-NONE", alfa, 0);
    account("B-USD", beta, usd.GetID());
    session->Commit();

    // Mode 1 takes an organisation, mode 2 an organisation and a currency, mode 5 an organisation
    // or 0 for any, mode 8 a bank. In mode 2 A-NONE is listed beside A-USD: an account without a
    // currency fits whichever currency is asked for. Modes 6 and 7 share one triple, in which an
    // empty text or a 0 restricts nothing, so "B" alone leaves B-USD. The texts with quotes must
    // match nothing.
    const struct
    {
        int mode;
        QVariant value;
        QStringList expected;
    } cases[] = {
        {1, qint64(alfa), {S("A-NONE"), S("A-USD")}},
        {2, QVariantList{qint64(alfa), qint64(usd.GetID())}, {S("A-NONE"), S("A-USD")}},
        {5, qint64(0), {S("A-NONE"), S("A-USD"), S("B-USD")}},
        {5, qint64(beta), {S("B-USD")}},
        {8, qint64(bank.GetID()), {S("A-NONE"), S("A-USD"), S("B-USD")}},
        // [number begins with, bank code or any, organisation or any]
        {6, QVariantList{S("a-"), S("B1"), qint64(alfa)}, {S("A-NONE"), S("A-USD")}},
        {7, QVariantList{S("B"), S(""), qint64(0)}, {S("B-USD")}},
        {6, QVariantList{S(""), S("B1"), qint64(beta)}, {S("B-USD")}},
        {7, QVariantList{S("A"), S("NO-SUCH"), qint64(0)}, {}},
        {6, QVariantList{S("A' or ''='"), S("B1' or ''='"), qint64(0)}, {}},
    };
    // Works as names() does for organisations, but on the BankAcc column; sorted, so A-NONE comes
    // before A-USD.
    const auto numbers = [](TFormOrgBankAcc *W) {
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOf(S("BankAcc"));
        QStringList out;
        for (int p = 0; p < c->dataRowCount(); ++p)
            out << c->sourceDisplayText(c->sourceRowAt(p), col);
        out.sort();
        return out;
    };
    for (const auto &c : cases) {
        TParamsCxGrid params;
        params.Session = session;
        params.ListMode = c.mode;
        params.ModeValue = c.value;
        TFormOrgBankAcc w(nullptr, S("DEF"));
        w.SetParams(&params);
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(numbers(&w), c.expected) << "mode " << c.mode;
    }

    TpdTree *node = FindTreeNode(6046);
    ASSERT_TRUE(node);
    std::unique_ptr<TFormOrgBankAcc> w(
        qobject_cast<TFormOrgBankAcc *>(GetTreeNodeFormClass(node)->CreateMDI(nullptr, node, QString())));
    ASSERT_TRUE(w) << "the node opens the bank accounts";
    w->show();
    QApplication::processEvents();
    // Inserting puts the dataset into editing with the new row as its current object. The values
    // are set through the object's properties, and aSave then stores the row.
    w->aInsert->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    w->FDataset->CurrentObject()->setProperty("BankAcc", S("C-NEW"));
    w->FDataset->CurrentObject()->setProperty("OrgId", qint64(beta));
    w->FDataset->CurrentObject()->setProperty("BankId", qint64(bank.GetID()));
    w->aSave->trigger();
    session->Commit();
    EXPECT_EQ(valueOf(S("select org_id from org_bank_acc where bank_acc = 'C-NEW'")).toLongLong(), beta);

    // A row added in mode 6 takes the number and organisation it was looked up by.
    TParamsCxGrid params;
    params.Session = session;
    params.ListMode = 6;
    // No stored account begins with D-1, so the lookup itself finds nothing and the values checked
    // below can come only from this triple. Its bank code is empty.
    params.ModeValue = QVariantList{S("D-1"), S(""), qint64(beta)};
    TFormOrgBankAcc lookup(nullptr, S("DEF"));
    lookup.SetParams(&params);
    lookup.show();
    QApplication::processEvents();
    lookup.aInsert->trigger();
    auto *fresh = qobject_cast<TpdOrgBankAcc *>(lookup.FDataset->CurrentObject());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->BankAcc(), S("D-1"));
    EXPECT_EQ(fresh->OrgId(), beta);
}

TEST_F(OrgWindows, ABankTypedIntoAnAccountRowIsFoundAndARowMissingAnItemIsRefused)
{
    exec(S("delete from org_bank_acc"));
    exec(S("delete from bank"));
    const auto addBank = [&](const char *Kod, const char *Name) {
        TpdBanks b(session);
        b.SetKod(S(Kod));
        b.SetName(S(Name));
        b.Save();
        return b.GetID();
    };
    // The codes are chosen for matching by beginning: B1 begins one code, B2 begins both B2 and
    // B20. The names follow the same pattern with БЕТА and БЕТА ПЛЮС.
    const TObjectID b1 = addBank("B1", "АЛЬФА"), b2 = addBank("B2", "БЕТА"), b20 = addBank("B20", "БЕТА ПЛЮС");
    session->Commit();
    // The bank book's node is not among those made in SetUpTestSuite, though another suite may
    // have added it. A node added now is missing from the tree that SetUp loaded, so the tree is
    // loaded again before the window opens.
    if (!FindRefBookNode(6021)) {
        testfx::addNode(session, 6021, S("TFormBanks"));
        session->Commit();
        LoadTaskTree();
    }

    std::unique_ptr<TFormOrgBankAcc> w = testfx::openNode<TFormOrgBankAcc>(6046);
    ASSERT_TRUE(w);
    GridDataController *c = w->Grid->controller();
    const auto col = [&](const char *Name) { return w->Grid->columns()->indexOf(S(Name)); };
    w->aInsert->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    auto *acc = qobject_cast<TpdOrgBankAcc *>(w->FDataset->CurrentObject());
    ASSERT_TRUE(acc);
    const int row = c->focusedRow();
    // Writes through the grid's controller, so the typed text goes through the window's lookup of
    // banks. The result tells that the input was handled, not that a bank was found: it is true
    // for texts without a match as well.
    const auto type = [&](const char *Column, const char *Text) { return c->setValue(row, col(Column), S(Text)); };

    ScriptedUi ui;
    ASSERT_TRUE(type("Bank.Kod", "b1"));
    EXPECT_EQ(acc->BankId(), b1) << "one bank of the code is taken";
    EXPECT_EQ(c->sourceDisplayText(c->sourceRowAt(row), col("Bank.Name")), S("АЛЬФА"));

    // B20 is chosen although B2 is the exact code, which shows that the row takes the choice made
    // and not the nearest match.
    ui.choices = {QVariant(qint64(b20))};
    ASSERT_TRUE(type("Bank.Kod", "B2"));
    ASSERT_EQ(ui.chooserCalls.size(), 1) << "several banks of the code are chosen from";
    EXPECT_EQ(ui.chooserCalls.at(0).book, 6021);
    EXPECT_EQ(ui.chooserCalls.at(0).listMode, 2);
    EXPECT_EQ(ui.chooserCalls.at(0).modeValue.toString(), S("B2"));
    EXPECT_EQ(acc->BankId(), b20);

    // The name's ellipsis chooses from the bank book.
    ui.choices = {QVariant(qint64(b2))};
    // The signal is emitted directly in place of a click on the button. The chooser calls add up
    // in the same script, so this one is the second.
    emit w->Grid->editButtonClicked(row, col("Bank.Name"), 0);
    ASSERT_EQ(ui.chooserCalls.size(), 2);
    EXPECT_EQ(ui.chooserCalls.at(1).book, 6021);
    EXPECT_EQ(acc->BankId(), b2);

    ASSERT_TRUE(type("Bank.Name", "альф"));
    EXPECT_EQ(acc->BankId(), b1) << "one bank of the name is taken";
    // An unknown name only brings a message, while an unknown code below brings an offer to add
    // the bank. In both cases the row keeps the bank it had.
    ASSERT_TRUE(type("Bank.Name", "нет ' такого"));
    EXPECT_EQ(ui.messages(), QStringList{S("Банк нет ' такого не найден")});
    EXPECT_EQ(acc->BankId(), b1);
    EXPECT_TRUE(ui.questions().isEmpty());

    ui.answers = {UiButton::No};
    ASSERT_TRUE(type("Bank.Kod", "X9"));
    EXPECT_EQ(ui.questions(), QStringList{S("Банк с кодом X9 не найден. Добавить?")});
    session->Commit();
    EXPECT_EQ(valueOf(S("select count(*) from bank where kod = 'X9'")).toInt(), 0);
    EXPECT_EQ(acc->BankId(), b1);

    // Added on the spot: the bank's card opens on it, and cancelling it keeps the bank.
    ui.answers = {UiButton::Yes};
    bool cardShown = false;
    // The bank's card is modal, so the timer closes it from inside the call that opened it. The
    // card is matched by the common base class and then by its class name; QByteArray makes that a
    // comparison of text, not of pointers.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *d = qobject_cast<TFormBaseDB *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        answer.stop();
        cardShown = QByteArray(d->metaObject()->className()) == "TFormBankDlg";
        d->btnCancel->click();
    });
    answer.start();
    ASSERT_TRUE(type("Bank.Kod", "X9"));
    EXPECT_TRUE(cardShown);
    session->Commit();
    const TObjectID added = valueOf(S("select bank_id from bank where kod = 'X9'")).toLongLong();
    EXPECT_NE(added, 0);
    EXPECT_EQ(acc->BankId(), added);
    EXPECT_EQ(valueOf(S("select kod from bank where bank_id = %1").arg(b1)).toString(), S("B1"))
        << "typing never renames the bank";

    // A row missing its organisation, number or bank is refused with the
    // first missing item and stays to be completed; complete, it is saved.
    const auto save = [&] {
        ui.clear();
        auto *b = w->findChild<QWidget *>(S("qdlSave"));
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    };
    // Takes the condition with its values already filled in and returns the number of matching
    // rows.
    const auto stored = [&](const QString &Where) {
        return valueOf(S("select count(*) from org_bank_acc where ") + Where).toInt();
    };
    save();
    EXPECT_EQ(ui.messages(), QStringList{S("Не заполнена организация")});
    EXPECT_TRUE(w->FDataset->Editing());
    // The refused row is still being edited, so the same object is completed step by step: first
    // the organisation, then the number. The bank is already set from the typing above.
    acc->SetOrgId(addOrg("DELTA"));
    save();
    EXPECT_EQ(ui.messages(), QStringList{S("Не заполнен номер счета")});
    EXPECT_TRUE(w->FDataset->Editing());
    session->Commit();
    EXPECT_EQ(stored(S("bank_id = %1").arg(added)), 0);
    acc->SetBankAcc(S("D-1"));
    save();
    EXPECT_EQ(ui.messages(), QStringList());
    session->Commit();
    EXPECT_EQ(stored(S("bank_id = %1 and bank_acc = 'D-1'").arg(added)), 1);

    // The second row has an organisation and a number but no bank, so the bank is the first item
    // missing. CurrentObject is asked for again because acc belongs to the row saved before.
    w->aInsert->trigger();
    w->FDataset->CurrentObject()->setProperty("OrgId", qint64(addOrg("GAMMA")));
    w->FDataset->CurrentObject()->setProperty("BankAcc", S("G-1"));
    save();
    EXPECT_EQ(ui.messages(), QStringList{S("Не заполнен банк")});
    EXPECT_TRUE(w->FDataset->Editing());
    session->Commit();
    EXPECT_EQ(stored(S("bank_acc = 'G-1'")), 0);
}

} // namespace
