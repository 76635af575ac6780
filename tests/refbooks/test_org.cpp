// Organisations, their tree and their parameters on a real database: names
// and lookups, details kept as parameter values, the delete of everything an
// organisation owns, the copy into a second database, and the tree's kinds.
#include "error_of.h"
#include "fw_main_session.h"
#include "refbooks_fixture.h"
#include "shipped_store.h"
#include "sprstd_dm_sql_org.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_people.h"
#include "sys_export.h"
#include "ui_service.h"
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Tests organisations together with their tree nodes, links, parameters, values and bank accounts
// on real database files. Each test starts from tables emptied by wipe(), builds its rows with the
// fixture's helpers, and mostly checks them through another session or plain SQL, so rows must be
// committed before such a check can see them. The copy tests add a second database built from this
// same class list. They also set the import conflict handler and the main session, which live
// outside the fixture and have to be put back before the test ends.
const std::initializer_list<const QMetaObject *> kOrgClasses = {
    &TpdCurrency::staticMetaObject,       &TpdFormBaseNsi::staticMetaObject,   &TpdCountry::staticMetaObject,
    &TpdCity::staticMetaObject,           &TpdOrgParams::staticMetaObject,     &TpdOrgTree::staticMetaObject,
    &TpdOrg::staticMetaObject,            &TpdOrgTreeRef::staticMetaObject,    &TpdOrgParamsAndTree::staticMetaObject,
    &TpdOrgParamsValues::staticMetaObject, &TpdSysExportFrom::staticMetaObject, &TpdBanks::staticMetaObject,
    &TpdOrgBankAcc::staticMetaObject,     &TpdPeople::staticMetaObject};

// Callers keep the result in a function-level static, so each file is set up once, at its first
// use, and emptied by wipe() after that.
rbfx::BookDatabase orgDatabase(const QString &file) { return rbfx::BookDatabase(file, kOrgClasses); }

// The organisation tree of a database, one "name, code, parent's name" line a
// node ("-" for a root), in name order, as another session sees it.
QStringList treeOf(const rbfx::BookDatabase &db)
{
    // A session of its own sees committed rows alone, so a test has to commit before it compares
    // trees.
    std::unique_ptr<TSDSession> s(db.open());
    QSqlQuery q(s->DataConnection());
    // The left join keeps the roots, which have no parent row, and coalesce writes "-" for them.
    // Sorting by identifier after the name gives nodes with equal names a fixed order.
    q.exec(QStringLiteral("select t.name, t.code, coalesce(p.name, '-') from org_tree t "
                          "left join org_tree p on p.id = t.parent_id order by t.name, t.id"));
    QStringList lines;
    while (q.next())
        lines << QStringLiteral("%1, %2, %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return lines;
}

// The helpers save but do not commit, and hand back plain pointers. They take identifiers from
// objects saved earlier, so parents, parameters and organisations must be made before the rows
// that refer to them.
class Orgs : public ::testing::Test
{
protected:
    // One database serves every test of the suite, which is why SetUp has to wipe it.
    static const rbfx::BookDatabase &db()
    {
        static const rbfx::BookDatabase d = orgDatabase(QStringLiteral("org.fdb"));
        return d;
    }
    static void SetUpTestSuite()
    {
        // Emptied first, so that the store holds what the shipped resources give and nothing left
        // from earlier use.
        VeltraStore().Clear();
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
    }
    static void wipe(TSDSession *s)
    {
        rbfx::exec(s, QStringLiteral("update org_tree set parent_id = null")); // a test may leave a circle
        // Rows that refer to others go before the rows they point to: accounts before banks, links
        // and values before organisations, parameters and nodes. A new table must be put in at the
        // place its references demand.
        for (const char *t : {"sys_export_from", "org_bank_acc", "bank", "people", "org_params_values", "org_params_and_tree",
                              "org_tree_ref", "org", "org_params", "org_tree", "flow_condition"})
            rbfx::exec(s, QStringLiteral("delete from ") + QLatin1String(t));
        // Committed at once, so that other sessions also start from empty tables.
        s->Commit();
    }
    void SetUp() override
    {
        session.reset(db().open());
        wipe(session.get());
    }

    TpdOrg *org(const QString &name, const QString &kod = QString())
    {
        auto *o = new TpdOrg(session.get());
        o->SetName(name);
        o->SetKod(kod);
        o->Save();
        return o;
    }
    // Setting the kind also fills the node's name and code, for example "Агенты" with code 10, so
    // neither is given here. A parent of 0 makes a root.
    TpdOrgTree *node(TSDSession *s, const QString &kind, TObjectID parent = 0)
    {
        auto *n = new TpdOrgTree(s);
        n->TypeObject()->SetName(kind);
        n->SetParentID(parent);
        n->Save();
        return n;
    }
    // A flClose of 1 makes the parameter closed, and organisations then leave its values out of
    // their details.
    TpdOrgParams *param(TSDSession *s, const QString &kod, int flClose = 0)
    {
        auto *p = new TpdOrgParams(s);
        p->SetKod(kod);
        p->SetNameRus(kod.toLower());
        p->SetFlClose(flClose);
        p->Save();
        return p;
    }
    TpdOrgParamsValues *value(TSDSession *s, TpdOrgParams *p, TpdOrg *o, const QString &text)
    {
        auto *v = new TpdOrgParamsValues(s);
        v->SetOrgParamsID(p->GetID());
        v->SetOrgID(o->GetID());
        v->SetFvalue(text);
        v->Save();
        return v;
    }
    void link(TSDSession *s, TpdOrg *o, TpdOrgTree *n)
    {
        auto *l = new TpdOrgTreeRef(s);
        l->SetOrgID(o->GetID());
        l->SetTreeID(n->GetID());
        l->Save();
    }

    std::unique_ptr<TSDSession> session;
    // Takes the questions that a delete asks in any test, and answers them from the script instead
    // of a dialog.
    ScriptedUi ui;
};

// The name is normalised on setting, trimmed of spaces and tabs and put in capitals, while the
// code stays as typed. Lookups have to ignore case for both.
TEST_F(Orgs, NamesCodesAndLookups)
{
    TpdOrg *acme = org(QStringLiteral("  ооо acme\t"), QStringLiteral("k-1"));
    EXPECT_EQ(acme->Name(), QStringLiteral("ООО ACME"));
    EXPECT_EQ(acme->Kod(), QStringLiteral("k-1"));
    // The lower-case form of the stored name is a change.
    acme->SetModified(false);
    // The stored result is the same "ООО ACME", yet Modified must turn true, since the text given
    // differs from the stored one.
    acme->SetName(QStringLiteral("ооо acme"));
    EXPECT_TRUE(acme->Modified());
    EXPECT_EQ(acme->Name(), QStringLiteral("ООО ACME"));
    // The code is the organisation's own: never checked, never a lookup.
    acme->SetKod(QString());
    // An empty code must pass the check without an error and without being filled in.
    acme->CheckKod();
    EXPECT_TRUE(acme->Kod().isEmpty());
    acme->SetKod(QStringLiteral("k-1"));
    acme->Save();
    TpdOrg *beta = org(QStringLiteral("Beta"), QStringLiteral("K-2"));
    session->Commit();

    std::unique_ptr<TSDSession> other(db().open());
    struct Case
    {
        QVariant value;
        TObjectID id;
    };
    // A list holds name and code in that order, and a single value is a name. An identifier of 0
    // stands for "not found", which the loop also expects from LoadByKodValue as false.
    const Case cases[] = {
        {QVariantList{QStringLiteral("ооо acme"), QStringLiteral("zzz")}, acme->GetID()},
        {QVariantList{QStringLiteral("nobody"), QStringLiteral("k-2")}, beta->GetID()}, // by code when no name matches
        {QStringLiteral("beta"), beta->GetID()},
        {QVariantList{QStringLiteral("nobody"), QStringLiteral("none")}, 0},
    };
    for (const Case &c : cases) {
        // A new object for each case, so an identifier found earlier cannot hide a failed lookup.
        std::unique_ptr<TpdOrg> o(new TpdOrg(other.get()));
        EXPECT_EQ(o->LoadByKodValue(c.value), c.id != 0) << c.value.toString().toStdString();
        EXPECT_EQ(o->GetID(), c.id);
    }
    // KodValue gives the pair in the order that LoadByKodValue accepts, so the key of one object
    // can be used to find it in another database.
    EXPECT_EQ(acme->KodValue(), (QVariantList{QStringLiteral("ООО ACME"), QStringLiteral("k-1")}));
    // The last argument is the record to leave out of the search. "beta" is taken when asked for
    // Acme, but free when asked for Beta itself.
    EXPECT_FALSE(TpdOrg::IsNameUnique(other.get(), QStringLiteral("beta"), acme->GetID()));
    EXPECT_TRUE(TpdOrg::IsNameUnique(other.get(), QStringLiteral("beta"), beta->GetID()));
    auto *dm = dynamic_cast<IDMOrg *>(other->GetDMObject(&TpdOrg::staticMetaObject));
    // Acme has "k-1", so "K-1" is taken for Beta: case does not make a code different. In the next
    // check 0 leaves no record out.
    EXPECT_FALSE(dm->IsKodUnique(QStringLiteral("K-1"), beta->GetID()));
    EXPECT_TRUE(dm->IsKodUnique(QStringLiteral("K-3"), 0));
    std::unique_ptr<TpdOrg> byKod(TpdOrg::CreateByKod(other.get(), QStringLiteral("k-2")));
    EXPECT_EQ(byKod->GetID(), beta->GetID());
    EXPECT_EQ(byKod->GetTreeNum(), 6001);
    QString caption;
    ASSERT_TRUE(byKod->GetPropertyCaption(QStringLiteral("countryname"), caption));
    EXPECT_EQ(caption, QStringLiteral("Страна"));
}

// WholeName, UNN and OKPO are not columns of the organisation but values of the parameters with
// the codes ORGNAME, UNN and OKPO. Getters search the loaded values, and setters change a value
// that is already there.
TEST_F(Orgs, DetailsAreParameterValues)
{
    TpdOrg *acme = org(QStringLiteral("Acme"));
    value(session.get(), param(session.get(), QStringLiteral("ORGNAME")), acme, QStringLiteral("Общество Acme"));
    value(session.get(), param(session.get(), QStringLiteral("UNN")), acme, QStringLiteral("100200300"));
    value(session.get(), param(session.get(), QStringLiteral("OKPO"), 1), acme, QStringLiteral("closed"));
    TpdOrg *bare = org(QStringLiteral("Bare"));
    session->Commit();

    std::unique_ptr<TSDSession> other(db().open());
    std::unique_ptr<TpdOrg> o(TPDObject::CreateById<TpdOrg>(other.get(), acme->GetID()));
    EXPECT_EQ(o->WholeName(), QStringLiteral("Общество Acme"));
    EXPECT_EQ(o->UNN(), QStringLiteral("100200300"));
    EXPECT_TRUE(o->OKPO().isEmpty()); // a closed parameter's value is left out
    // Three values were saved and two are listed, since the one of the closed parameter is left
    // out of the list as well.
    EXPECT_EQ(o->ParamsValues()->Count(), 2);
    {
        // The guard works until the end of the block. While it stands, the setter is ignored, so
        // the value stays 100200300; after the block the same setter takes effect.
        TPDLoadingGuard loading(o.get()); // not while loading
        o->SetUNN(QStringLiteral("999"));
    }
    EXPECT_EQ(o->UNN(), QStringLiteral("100200300"));
    o->SetUNN(QStringLiteral("555"));
    EXPECT_TRUE(o->Modified());
    // Saving the organisation must also save the changed value row, which is then looked for in
    // the table by SQL.
    o->Save();
    other->Commit();
    EXPECT_EQ(db().count(QStringLiteral("org_params_values"), QStringLiteral("fvalue = '555'")), 1);

    // Without a value row a detail reads empty and cannot be set.
    std::unique_ptr<TpdOrg> b(TPDObject::CreateById<TpdOrg>(other.get(), bare->GetID()));
    EXPECT_TRUE(b->WholeName().isEmpty());
    // The setter does nothing here: it neither creates a value row nor marks the organisation as
    // modified.
    b->SetWholeName(QStringLiteral("x"));
    EXPECT_FALSE(b->Modified());
    EXPECT_TRUE(b->WholeName().isEmpty());
}

// Two organisations get the same set of rows, so the second one shows that a delete does not reach
// beyond its owner.
TEST_F(Orgs, DeleteRemovesLinksAccountsAndValuesOrNothing)
{
    TpdOrgTree *banks = node(session.get(), QStringLiteral("Банки"));
    TpdOrgTree *buyers = node(session.get(), QStringLiteral("Покупатели"));
    TpdOrgParams *p = param(session.get(), QStringLiteral("UNN"));
    // A state of the deleted type for reference books. An account that carries it counts as
    // deleted although its row is still in the table.
    auto *deletedState = new TpdCondition(session.get());
    deletedState->TypeCondition()->SetValueIndex(TpdCondition::tcDeleted);
    deletedState->TypeObject()->SetValueIndex(TpdCondition::toRefBook);
    deletedState->Save();
    TpdBanks *bank = new TpdBanks(session.get());
    bank->SetKod(QStringLiteral("B1"));
    bank->Save();
    // Gives an organisation two links, three values of one parameter and two accounts, one without
    // a state and one in the deleted state. That is the {2, 2, 3, 1} expected below.
    auto build = [&](const QString &name) {
        TpdOrg *o = org(name);
        link(session.get(), o, banks);
        link(session.get(), o, buyers);
        for (int i = 0; i < 3; ++i)
            value(session.get(), p, o, QString::number(i));
        // An account in the deleted state is no account of the organisation's: it stays.
        for (TObjectID state : {TObjectID(0), deletedState->GetID()}) {
            TpdOrgBankAcc acc(session.get());
            acc.SetBankAcc(name + QString::number(state));
            acc.SetBankId(bank->GetID());
            acc.SetOrgId(o->GetID());
            acc.SetConditionID(state);
            acc.Save();
        }
        return o;
    };
    TpdOrg *gone = build(QStringLiteral("Gone"));
    TpdOrg *kept = build(QStringLiteral("Kept"));
    session->Commit();
    // Counts links, accounts, values and the organisation itself, in that order. The counts are
    // read by SQL from the table, so each change is committed first. It still asks the object for
    // its identifier after Delete, so the object has to outlive its row.
    const auto rows = [&](TpdOrg *o) {
        const QString w = QStringLiteral("org_id = %1").arg(o->GetID());
        return QList<int>{db().count(QStringLiteral("org_tree_ref"), w), db().count(QStringLiteral("org_bank_acc"), w),
                          db().count(QStringLiteral("org_params_values"), w), db().count(QStringLiteral("org"), w)};
    };
    EXPECT_EQ(rows(gone), (QList<int>{2, 2, 3, 1}));
    // The table has two accounts, but the list shows just the one without a state.
    ASSERT_EQ(gone->BankAccs()->Count(), 1);
    EXPECT_EQ(gone->BankAccs()->Items(0)->ConditionID(), 0);

    gone->Delete();
    session->Commit();
    // The 1 is the account in the deleted state: Delete works from the list, which does not
    // contain it.
    EXPECT_EQ(rows(gone), (QList<int>{0, 1, 0, 0}));
    EXPECT_EQ(rows(kept), (QList<int>{2, 2, 3, 1}));

    // An imported organisation whose delete the user refuses keeps everything.
    auto *provenance = new TpdSysExportFrom(session.get());
    provenance->SetTableName(QStringLiteral("org"));
    provenance->SetIdTo(kept->GetID());
    provenance->SetRecType(TpdSysExportFrom::rtRefBook);
    provenance->Save();
    session->Commit();
    ui.answers = {UiButton::No};
    kept->Delete();
    // The commit after the refusal is on purpose: had Delete removed links or values before
    // asking, their loss would now be stored and counted.
    session->Commit();
    // value(0) gives an empty string when nothing was asked, so a missing question fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(ui.questions().value(0), QStringLiteral("Запись используется при импорте. Удалить?"));
    EXPECT_EQ(rows(kept), (QList<int>{2, 2, 3, 1}));
}

// The organisation keeps hold of lists that it does not own. Once a list is freed, the next access
// must build a new one rather than return the old pointer.
TEST_F(Orgs, AccountListFreedByTheSessionFirstIsReadAgain)
{
    TpdOrg *o = org(QStringLiteral("Owner"));
    TpdOrgBankAcc acc(session.get());
    acc.SetBankAcc(QStringLiteral("1"));
    acc.SetOrgId(o->GetID());
    acc.Save();
    std::unique_ptr<TpdOrg> held(TPDObject::CreateById<TpdOrg>(session.get(), o->GetID()));
    ASSERT_EQ(held->BankAccs()->Count(), 1);
    // The list of people is empty, but asking for it creates it, so that there is something to
    // delete below.
    ASSERT_EQ(held->PeopleList()->Count(), 0);
    // The lists belong to the session, which may free them before the organisation.
    delete held->BankAccs();
    delete held->PeopleList();
    EXPECT_EQ(held->BankAccs()->Count(), 1);
    EXPECT_EQ(held->PeopleList()->Count(), 0);
}

// Copies one organisation three times and expects each row to exist once in the target. Later
// rounds have to recognise the node, link, parameter and value brought by the first.
TEST_F(Orgs, CopyIntoASecondDatabaseCreatesNodeLinkAndValuesOnce)
{
    TpdOrgTree *root = node(session.get(), QStringLiteral("Агенты"));
    TpdOrgParams *unn = param(session.get(), QStringLiteral("UNN"));
    TpdOrg *acme = org(QStringLiteral("Acme"), QStringLiteral("A1"));
    link(session.get(), acme, root);
    value(session.get(), unn, acme, QStringLiteral("100200300"));
    session->Commit();

    // Being static, the second database is kept if the test is repeated in one run, hence the wipe
    // that follows.
    static const rbfx::BookDatabase target = orgDatabase(QStringLiteral("org_target.fdb"));
    std::unique_ptr<TSDSession> t(target.open());
    wipe(t.get());
    // The target's identifiers never meet the source's.
    t->IncSequence(QStringLiteral("OBJECTID"), 1000000);
    SetImportConflictHandler([](TPDObject *, TPDObject *, bool &) { return 2; }); // overwrite the local record
    // Twice into the target (an import there), then once more from the main session (an export).
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The first two rounds run without a main session, the third with the source as the main
        // one. The expected counts are the same for both directions.
        SetMainSession(round == 2 ? session.get() : nullptr);
        std::unique_ptr<TpdOrg> source(TPDObject::CreateById<TpdOrg>(session.get(), acme->GetID()));
        std::unique_ptr<TpdOrg> copy(new TpdOrg(t.get()));
        copy->CopyFrom(source.get(), true, false);
        SetMainSession(nullptr);
        t->Commit();
        EXPECT_EQ(target.count(QStringLiteral("org")), 1);
        EXPECT_EQ(target.count(QStringLiteral("org_tree"), QStringLiteral("code = 10")), 1);
        EXPECT_EQ(target.count(QStringLiteral("org_tree_ref")), 1);
        EXPECT_EQ(target.count(QStringLiteral("org_params"), QStringLiteral("kod = 'UNN'")), 1);
        // The test saves no row of this table itself; the tie between the parameter and the node
        // has to be there exactly once after each round.
        EXPECT_EQ(target.count(QStringLiteral("org_params_and_tree")), 1);
        EXPECT_EQ(treeOf(target), treeOf(db())) << "the copy's tree is the source's: one root, no nameless one";
    }
    // The copy must leave the source as it was, with its single root.
    EXPECT_EQ(treeOf(db()), QStringList{QStringLiteral("Агенты, 10, -")});
    // The handler is not tied to this test, so it is cleared before other copies can meet it.
    SetImportConflictHandler({});
    std::unique_ptr<TpdOrg> copied(new TpdOrg(t.get()));
    ASSERT_TRUE(copied->LoadByKod(QStringLiteral("A1")));
    EXPECT_EQ(copied->UNN(), QStringLiteral("100200300"));
    EXPECT_EQ(copied->TreeRefs()->Count(), 1);
    EXPECT_EQ(copied->TreeRefs()->Items(0)->OrgTreeName(), QStringLiteral("Агенты"));

    // A source database without a tree root cannot be copied from.
    rbfx::exec(session.get(), QStringLiteral("delete from org_tree_ref"));
    rbfx::exec(session.get(), QStringLiteral("delete from org_tree"));
    std::unique_ptr<TpdOrg> source(org(QStringLiteral("Other"), QStringLiteral("B2")));
    std::unique_ptr<TpdOrg> none(new TpdOrg(t.get()));
    EXPECT_EQ(errorOf([&] { none->CopyFrom(source.get(), true, false); }),
              QStringLiteral("Не найден корневой узел. \nОбратитесь к администратору."));
    // Both sides are rolled back, so the source gets its tree and links back and nothing of the
    // refused copy remains in the target.
    t->Rollback();
    session->Rollback();
}

TEST_F(Orgs, CopyOfANodeWhoseParentsRunInACircleIsRefusedByName)
{
    TpdOrgTree *a = node(session.get(), QStringLiteral("Агенты"));
    TpdOrgTree *b = node(session.get(), QStringLiteral("Банки"), a->GetID());
    // The circle is closed by SQL because the first node was saved before the second had an
    // identifier. Now each is the other's parent.
    rbfx::exec(session.get(), QStringLiteral("update org_tree set parent_id=%1 where id=%2").arg(b->GetID()).arg(a->GetID()));
    session->Commit();

    static const rbfx::BookDatabase target = orgDatabase(QStringLiteral("org_circle.fdb"));
    std::unique_ptr<TSDSession> t(target.open());
    wipe(t.get());
    t->IncSequence(QStringLiteral("OBJECTID"), 1000000);
    SetImportConflictHandler([](TPDObject *, TPDObject *, bool &) { return 2; }); // overwrite the local record
    std::unique_ptr<TpdOrgTree> source(TPDObject::CreateById<TpdOrgTree>(session.get(), a->GetID()));
    std::unique_ptr<TpdOrgTree> copy(new TpdOrgTree(t.get()));
    // The message names the path from the copied node upwards to the first repeat. Without such a
    // check the climb from parent to parent would have no end, as neither node is a root.
    EXPECT_EQ(errorOf([&] { copy->CopyFrom(source.get(), true, false); }),
              QStringLiteral("Цикл в дереве: \"Агенты\" → \"Банки\" → \"Агенты\"."));
    SetImportConflictHandler({});
    t->Rollback();
    EXPECT_EQ(target.count(QStringLiteral("org_tree")), 0);
}

// Goes through the tree from kinds to links. Choosing a kind fills name and code, loading must not
// do so again, and nodes, links and organisations have to be found by kind, code or name.
TEST_F(Orgs, TreeKindsLinksAndValues)
{
    struct Case
    {
        const char *kind;
        int code;
    };
    // Kinds with the code each must give. The empty kind clears the name and sets the code to 0.
    const Case kinds[] = {{"Агенты", 10}, {"Авиакомпании", 79}, {"Банки", 78}, {"Покупатели", 17}, {"Закрытые", 5}, {"", 0}};
    TpdOrgTree *root = node(session.get(), QStringLiteral("Агенты"));
    for (const Case &c : kinds) {
        std::unique_ptr<TpdOrgTree> n(new TpdOrgTree(session.get()));
        // The old name and the code -1 are there to be replaced; without them a kind that changed
        // nothing could pass for the empty case.
        n->SetName(QStringLiteral("old"));
        n->SetCode(-1);
        n->TypeObject()->SetName(QString::fromUtf8(c.kind));
        EXPECT_EQ(n->Name(), QString::fromUtf8(c.kind));
        EXPECT_EQ(n->Code(), c.code) << c.kind;
    }
    TpdOrgTree *child = node(session.get(), QStringLiteral("Банки"), root->GetID());
    // The kind has set the name "Банки" and code 78. Renaming changes the name alone, so the
    // loaded node below shows whether loading keeps it or takes the kind's name again.
    child->SetName(QStringLiteral("Банки-партнёры"));
    child->SetParams({QStringLiteral("a=1"), QStringLiteral("b=2")});
    child->Save();
    TpdOrg *acme = org(QStringLiteral("Acme"), QStringLiteral("A1"));
    link(session.get(), acme, child);
    session->Commit();

    std::unique_ptr<TSDSession> other(db().open());
    // Loading keeps the stored name and code although the kind's index is set.
    std::unique_ptr<TpdOrgTree> read(TPDObject::CreateById<TpdOrgTree>(other.get(), child->GetID()));
    EXPECT_EQ(read->Name(), QStringLiteral("Банки-партнёры"));
    EXPECT_EQ(read->Code(), 78);
    EXPECT_EQ(read->TypeObject()->ValueIndex(), 3);
    EXPECT_EQ(read->Params(), (QStringList{QStringLiteral("a=1"), QStringLiteral("b=2")}));
    // Finds the stored root, as the equal identifier shows, and does not make a second one.
    std::unique_ptr<TpdOrgTree> top(TpdOrgTree::CreateRoot(other.get()));
    EXPECT_EQ(top->GetID(), root->GetID());
    ASSERT_EQ(top->Children()->Count(), 1);
    EXPECT_EQ(top->Children()->Items(0)->ParentID(), root->GetID());
    std::unique_ptr<TpdOrgTree> byCode(TpdOrgTree::CreateByCode(other.get(), 78));
    EXPECT_EQ(byCode->GetID(), child->GetID());
    auto *treeDm = dynamic_cast<IDMOrgTree *>(other->GetDMObject(&TpdOrgTree::staticMetaObject));
    // The child is the one saved node of kind 3, the index of "Банки". With the root's identifier
    // the answer is yes, with the child's own it is no.
    EXPECT_TRUE(treeDm->TypeObjectExists(3, root->GetID()));
    EXPECT_FALSE(treeDm->TypeObjectExists(3, child->GetID()));
    // The organisations of a node, by query and by script.
    std::unique_ptr<TpdOrgList> inNode(TpdOrgList::CreateByTree(other.get(), read.get()));
    ASSERT_EQ(inNode->Count(), 1);
    EXPECT_EQ(inNode->Items(0)->Name(), QStringLiteral("ACME"));
    EXPECT_EQ(read->Orgs()->Count(), 1);

    // A link found by organisation code and node name is a link, never a node.
    std::unique_ptr<TpdOrgTreeRef> ref(new TpdOrgTreeRef(other.get()));
    // Code and node name are given in small letters and found regardless of case; KodValue then
    // returns both as stored.
    ASSERT_TRUE(ref->LoadByKodValue(QVariantList{QStringLiteral("a1"), QStringLiteral("банки-партнёры")}));
    EXPECT_EQ(ref->OrgID(), acme->GetID());
    EXPECT_EQ(ref->TreeID(), child->GetID());
    EXPECT_EQ(ref->KodValue(), (QVariantList{QStringLiteral("A1"), QStringLiteral("Банки-партнёры")}));
    // In an organisation's own list a link answers that organisation.
    std::unique_ptr<TpdOrg> o(TPDObject::CreateById<TpdOrg>(other.get(), acme->GetID()));
    // Compares pointers: the link must answer with the very object that owns the list, not with
    // another copy loaded from the database.
    EXPECT_EQ(o->TreeRefs()->Items(0)->Org(), o.get());

    // Closing a value names the user; opening clears the name.
    TpdOrgParams *p = param(session.get(), QStringLiteral("UNN"));
    std::unique_ptr<TpdOrgParamsValues> v(value(session.get(), p, acme, QStringLiteral("1")));
    v->SetIsClosed(1);
    // The name comes from the session's user, so closing a value records who did it.
    EXPECT_EQ(v->CommitUser(), QStringLiteral("tester"));
    EXPECT_EQ(v->IsClosed(), 1);
    v->SetIsClosed(0);
    EXPECT_TRUE(v->CommitUser().isEmpty());
    EXPECT_EQ(v->IsClosed(), 0);

    // Editors refuse incomplete records.
    TpdOrgParams emptyParam;
    EXPECT_EQ(errorOf([&] { emptyParam.CheckFilled(); }), QStringLiteral("Запись не заполнена."));
    TpdOrgParamsAndTree row;
    EXPECT_EQ(errorOf([&] { row.CheckFilled(); }), QStringLiteral("Запись не заполнена."));
    // errorOf gives an empty string when nothing is raised, so this is the passing case: the
    // parameter has both a code and a name.
    EXPECT_EQ(errorOf([&] { p->CheckFilled(); }), QString());
}

} // namespace
