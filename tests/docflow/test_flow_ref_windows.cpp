// The windows over the engine's reference data on a real database: record
// states and their codes, the states as a chooser, and the engine setting
// that only members of the group -2 may change.
#include "docflow_ui_register.h"
#include "flow_fixture.h"
#include "flow_proc_factory.h"
#include "flow_ref_windows.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "shipped_store.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "form_registry.h"
#include "sys_helpers.h"
#include "sys_tree.h"
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>

namespace {

// The programs' book as a user answers it.
class TFormTProgramChooser : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormTProgramChooser)
public:
    TFormTProgramChooser(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    // Stands in for the real dialog: it notes which field the caller wants as its key, puts the
    // prepared Answer in the request and reports success at once, so no window waits for a user.
    static bool ShowChooser(TChooseRequest &Request)
    {
        Keys << Request.KeyField;
        Request.Value = Answer;
        return true;
    }
    // Static, because ShowChooser is called without an instance. Each call appends and nothing
    // clears the list, so the program test's comparison with a single "ID" also proves that the
    // chooser was asked once.
    static inline QStringList Keys;
    // Must be set before the cell's button is pressed, as ShowChooser hands it over unchanged.
    static inline QVariant Answer;
};

// Shared ground for the window tests. Each test commits its own rows, opens a window over the same
// session, drives it through its actions and then reads the result back with plain SQL, so what is
// checked is the stored data and not only what the grid shows.
class FlowRefWindows : public flowfx::FlowTest
{
protected:
    static void SetUpTestSuite()
    {
        // This static method hides the base one, so the base set-up has to be called by name, and
        // it comes first because the steps below build on it.
        FlowTest::SetUpTestSuite();
        registerDocflowUiModule();
        // The state scripts the windows run, as the program ships them.
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
    }
    void SetUp() override
    {
        FlowTest::SetUp();
        // Test states carry the prefix 'ref ', so rows left by an earlier test go away here and
        // the fixed negative identifiers can be inserted again. Tables other than flow_condition
        // are cleaned by the tests that use them.
        exec(QStringLiteral("delete from flow_condition where name starting with 'ref '"));
        session->Commit();
    }
    // Opens a window the way a caller with parameters does. SetParams comes before show, so the
    // list mode is known when the window first appears, and processEvents lets the pending show
    // and layout events run before the test looks at the grid. Callers declare Params before the
    // window, so the parameters outlive it.
    template <class W> std::unique_ptr<W> openWindow(TParamsCxGrid &Params)
    {
        Params.Session = session;
        auto w = std::make_unique<W>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&Params);
        w->resize(700, 400);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // A null value becomes an empty string here, so an isEmpty check covers both a null and an
    // empty column.
    static QString stored(const QString &Sql) { return valueOf(Sql).toString(); }
    // The only node of book Num opens window class Form; Root logs in again to see it.
    void setNode(int Num, const QString &Name, const QString &Form)
    {
        // Removing earlier nodes with this number leaves one match for a later lookup by number.
        exec(QStringLiteral("delete from tree where num = %1").arg(Num));
        TpdTree t(session);
        t.SetParentID(-1);
        t.SetNum(Num);
        t.SetName(Name);
        t.SetForm(Form);
        t.Save();
        // The node is committed before the new login, which has to find it in the database. The
        // commit also takes in whatever the calling test has left pending.
        session->Commit();
        loginAs(QStringLiteral("Root"));
    }
};

// Inserting needs a current row: the new state gets its tree node from the row the grid stands on,
// and its code from its own identifier when the user typed none.
TEST_F(FlowRefWindows, AStatePostedWithoutACodeTakesItsIdentifierAndTheNodeOfTheCurrentRow)
{
    exec(QStringLiteral("insert into flow_condition (flow_condition_id, name, tree_num, type_object) "
                        "values (-501, 'ref base', 6001, 2)"));
    session->Commit();
    loginAs(QStringLiteral("Root"));
    TParamsCxGrid params;
    auto w = openWindow<TFormFlowCondition>(params);
    GridDataController *c = w->Grid->controller();
    const int row = c->findSourceRow(QStringLiteral("Name"), QStringLiteral("ref base"), false, false);
    ASSERT_GE(row, 0);
    // Makes 'ref base' current before the insert, which is where the 6001 expected below comes
    // from.
    c->locateSourceRow(row);
    w->aInsert->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    // Only the name is filled in, so the code and the node found later must have come from the
    // window or its record.
    w->FDataset->CurrentObject()->setProperty("Name", QStringLiteral("ref new"));
    w->aSave->trigger();
    session->Commit();
    // The cast gives the identifier as text, in the same form as the code it is compared with.
    const QString id = stored(QStringLiteral("select cast(flow_condition_id as varchar(20)) from flow_condition "
                                             "where name = 'ref new'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("select code from flow_condition where name = 'ref new'")), id);
    EXPECT_EQ(stored(QStringLiteral("select tree_num from flow_condition where name = 'ref new'")),
              QStringLiteral("6001"));
}

// Two states in different nodes show that ListMode 2 filters by the node in ModeValue: of 7001 and
// 7002 only the first is listed.
TEST_F(FlowRefWindows, AsAChooserTheStatesShowOnlyNamesAndIconsReadOnly)
{
    exec(QStringLiteral("insert into flow_condition (flow_condition_id, name, tree_num) values (-502, 'ref one', 7001)"));
    exec(QStringLiteral("insert into flow_condition (flow_condition_id, name, tree_num) values (-503, 'ref two', 7002)"));
    session->Commit();
    TParamsCxGrid params;
    params.ListMode = 2;
    params.ModeValue = 7001;
    auto w = openWindow<TFormFlowCondition>(params);
    // This counts every row and not just those with the test prefix, so no other state may belong
    // to node 7001.
    EXPECT_EQ(w->Grid->controller()->dataRowCount(), 1);
    QStringList shown;
    // Visible columns are gathered in column order, so the comparison fixes their order as well as
    // their names.
    for (int i = 0; i < w->Grid->columns()->count(); ++i)
        if (w->Grid->columns()->at(i).visible)
            shown << w->Grid->columns()->at(i).fieldName;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Name"), QStringLiteral("IconIndex")}));
    EXPECT_TRUE(w->ListReadOnly());
}

TEST_F(FlowRefWindows, TheStatesAUserMayGiveAndTheStatesOfANodeComeFromTheirScripts)
{
    // Each row differs from 'ref plain' in what one filter looks at: the administrator flag, the
    // object kind, the automatic flag or the node. A row that is wrongly listed or missing thus
    // points to the condition at fault.
    const struct
    {
        int id;
        const char *name;
        int treeNum, typeObject, isAuto, isTreeAdmin;
    } states[] = {{-511, "ref plain", 7001, 2, 0, 0},   {-512, "ref admins", 7002, 2, 0, 1},
                  {-513, "ref document", 7001, 0, 0, 0}, {-514, "ref auto", 0, 2, 1, 0},
                  {-515, "ref other", 7003, 2, 0, 0}};
    for (const auto &st : states)
        exec(QStringLiteral("insert into flow_condition (flow_condition_id, name, tree_num, type_object, is_auto, "
                            "is_tree_admin) values (%1, '%2', %3, %4, %5, %6)")
                 .arg(st.id)
                 .arg(QString::fromLatin1(st.name))
                 .arg(st.treeNum)
                 .arg(st.typeObject)
                 .arg(st.isAuto)
                 .arg(st.isTreeAdmin));
    session->Commit();

    // The administrator flag widens the list and does not select by it: {2, 0, 1} adds 'ref
    // admins' to the two states of {2, 0, 0}, and {0, 0, 1} still finds 'ref document', whose own
    // flag is 0. In mode 4 'ref auto' appears under node 7001 because its tree_num is 0, which
    // makes it common to the nodes.
    const struct
    {
        int mode;
        QVariant value;
        QStringList listed;
    } cases[] = {
        // [object kind, automatic flag, tree-administrator flag]
        {3, QVariantList{2, 0, 0}, {QStringLiteral("ref other"), QStringLiteral("ref plain")}},
        {3, QVariantList{2, 0, 1}, {QStringLiteral("ref admins"), QStringLiteral("ref other"), QStringLiteral("ref plain")}},
        {3, QVariantList{2, 1, 0}, {QStringLiteral("ref auto")}},
        {3, QVariantList{0, 0, 1}, {QStringLiteral("ref document")}},
        // a node's own states and the common ones
        {4, 7001, {QStringLiteral("ref auto"), QStringLiteral("ref document"), QStringLiteral("ref plain")}},
    };
    for (const auto &c : cases) {
        TParamsCxGrid params;
        params.ListMode = c.mode;
        params.ModeValue = c.value;
        auto w = openWindow<TFormFlowCondition>(params);
        GridDataController *ctl = w->Grid->controller();
        const int name = w->Grid->columns()->indexOf(QStringLiteral("Name"));
        QStringList listed;
        // Here p is a position in the displayed list, and sourceRowAt turns it into the source row
        // that sourceDisplayText expects. States without the test prefix are passed over, so the
        // database may hold others.
        for (int p = 0; p < ctl->dataRowCount(); ++p)
            if (const QString n = ctl->sourceDisplayText(ctl->sourceRowAt(p), name); n.startsWith(QStringLiteral("ref ")))
                listed << n;
        // Sorting leaves the order of the grid out of the comparison.
        listed.sort();
        // The size tells the cases apart in a failure message: 3 for a list of flags, 0 for the
        // single node number, which does not convert to a list.
        EXPECT_EQ(listed, c.listed) << c.mode << c.value.toList().size();
        EXPECT_TRUE(w->ListReadOnly()) << "a chooser's list";
    }
}

// Bob sees the setting but cannot change it, while Root can switch it and save. The save button
// follows the state of the edit: off at first, on after a change, off again once saved.
TEST_F(FlowRefWindows, OnlyMembersOfTheGroupMinusTwoChangeTheEngineSetting)
{
    // The group -2 of a new database is the administrators' group; Root is in it.
    ASSERT_EQ(valueOf(QStringLiteral("select name from user_groups where group_id = -2")).toString(),
              SysGroups::Administrators);
    // A known starting value: the single click below must turn the setting on, so it has to be off
    // and committed before a window reads it.
    SetFinProcessIn(false);
    session->Commit();

    for (const char *user : {"Bob", "Root"}) {
        loginAs(QString::fromLatin1(user));
        // Created inside the loop, after the login, so each user gets a fresh window and the
        // previous one is gone before the next login.
        TFormFlowConstants w(nullptr, QStringLiteral("DEF"));
        w.show();
        QApplication::processEvents();
        // Wrapping the name in QByteArray compares the text; two plain char pointers would be
        // compared by address.
        const bool member = QByteArray(user) == "Root";
        EXPECT_EQ(w.cbFinProcessIn->isEnabled(), member) << user;
        EXPECT_FALSE(w.btSave->isEnabled());
        if (!member)
            continue;
        // click() acts as a user's press and does nothing on a disabled box, which is why Bob's
        // turn ends before this.
        w.cbFinProcessIn->click();
        EXPECT_TRUE(w.btSave->isEnabled());
        w.btSave->click();
        EXPECT_FALSE(w.btSave->isEnabled());
        // The value is looked for in the row that belongs to no particular user, with user_id null
        // or 0, so the change holds for everyone and not just for Root.
        EXPECT_EQ(stored(QStringLiteral("select fvalue from constants where kod = 'IS_FIN_PROCESS_IN' and "
                                        "(user_id is null or user_id = 0)")),
                  QStringLiteral("1"));
    }
    // Puts the setting back, so that later tests do not start with it switched on.
    SetFinProcessIn(false);
    session->Commit();
}

// Follows one address through its whole life in a window opened from the tree node, and checks the
// table after each save and after the deletion.
TEST_F(FlowRefWindows, AddressesFromTheTaskTreeAreListedAddedEditedAndDeleted)
{
    loginAs(QStringLiteral("Root"));
    // SetUp clears only flow_condition, so old addresses are removed here. The commit inside
    // setNode makes this deletion lasting.
    exec(QStringLiteral("delete from flow_address where adres starting with 'ref:'"));
    setNode(1005, QStringLiteral("Адреса"), QStringLiteral("TFormFlowAddress"));
    TpdTree *node = FindTreeNode(1005);
    ASSERT_TRUE(node);
    // The form class comes from the node and not from the test, so this covers the whole way from
    // tree to window. The result is owned as a plain QObject, and the cast below gives null if
    // another class was opened.
    std::unique_ptr<QObject> made(GetTreeNodeFormClass(node)->CreateMDI(nullptr, node, QString()));
    auto *w = qobject_cast<TFormFlowAddress *>(made.get());
    ASSERT_TRUE(w) << "the node opens the address book";
    w->resize(700, 300);
    w->show();
    QApplication::processEvents();

    w->aInsert->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    w->FDataset->CurrentObject()->setProperty("Adres", QStringLiteral("ref:/exchange/bank"));
    w->aSave->trigger();
    session->Commit();
    // A count, so that a row posted twice would fail as well.
    EXPECT_EQ(stored(QStringLiteral("select count(*) from flow_address where adres = 'ref:/exchange/bank'")),
              QStringLiteral("1"));
    EXPECT_FALSE(stored(QStringLiteral("select kod from flow_address where adres = 'ref:/exchange/bank'")).isEmpty())
        << "an address posted without a code takes its identifier";

    GridDataController *c = w->Grid->controller();
    // The inserted row is searched for by its text, since its place in the grid is not known in
    // advance.
    const int row = c->findSourceRow(QStringLiteral("Adres"), QStringLiteral("ref:/exchange/bank"), false, false);
    ASSERT_GE(row, 0);
    c->locateSourceRow(row);
    w->aEdit->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    w->FDataset->CurrentObject()->setProperty("Fio", QStringLiteral("Петров"));
    w->aSave->trigger();
    session->Commit();
    EXPECT_EQ(stored(QStringLiteral("select fio from flow_address where adres = 'ref:/exchange/bank'")),
              QStringLiteral("Петров"));

    // The answer has to be in place before the delete action runs, because the action asks for
    // confirmation and Yes is what lets it go on.
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    // The row is looked up again, as the edit and save in between may have moved it.
    c->locateSourceRow(c->findSourceRow(QStringLiteral("Adres"), QStringLiteral("ref:/exchange/bank"), false, false));
    w->aDelete->trigger();
    session->Commit();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from flow_address where adres = 'ref:/exchange/bank'")),
              QStringLiteral("0"));
}

// The program is chosen through the button in the grid cell, and the task must then hold its
// identifier and show the code of the linked program.
TEST_F(FlowRefWindows, ATaskTakesItsProgramFromTheProgramsBook)
{
    loginAs(QStringLiteral("Root"));
    // Tasks go before programs, because a task holds the identifier of its program.
    exec(QStringLiteral("delete from task where name starting with 'ref '"));
    exec(QStringLiteral("delete from flow_program where name starting with 'ref '"));
    session->Commit();
    TpdFlowProgram program(session);
    program.SetName(QStringLiteral("ref Бухгалтерия"));
    program.SetKod(QStringLiteral("BUH"));
    program.Save();
    TpdTask task(session);
    task.SetName(QStringLiteral("ref Отчёт"));
    task.SetKod(QStringLiteral("T1"));
    task.Save();
    session->Commit();
    // Registration outlasts a single test, so the class is added only if it is not known yet.
    if (!FindFormClass(QStringLiteral("TFormTProgramChooser")))
        RegisterFormClass(TFormClassOf<TFormTProgramChooser>(), QStringLiteral("Программы"));
    setNode(19002, QStringLiteral("Программы"), QStringLiteral("TFormTProgramChooser"));
    // The identifier exists only after the program was saved above.
    TFormTProgramChooser::Answer = QVariant::fromValue<qint64>(program.GetID());

    TParamsCxGrid params;
    auto w = openWindow<TFormTask>(params);
    GridDataController *c = w->Grid->controller();
    c->locateSourceRow(c->findSourceRow(QStringLiteral("Name"), QStringLiteral("ref Отчёт"), false, false));
    // The user presses the program cell's button.
    w->aEdit->trigger();
    const int col = w->Grid->columns()->indexOf(QStringLiteral("FlowProgram.Name"));
    w->Grid->setFocusedColumn(col);
    // The button below belongs to the cell editor, which exists only while the cell is being
    // edited.
    ASSERT_TRUE(w->Grid->showEditor());
    auto *button = w->Grid->activeEditor()->findChild<QToolButton *>();
    ASSERT_TRUE(button);
    button->click();
    // This closes the cell editor only: the program chosen by the button stays in the edited
    // record and is stored by the save that follows.
    w->Grid->cancelEditor();
    w->aSave->trigger();
    session->Commit();
    EXPECT_EQ(TFormTProgramChooser::Keys, QStringList{QStringLiteral("ID")});
    EXPECT_EQ(stored(QStringLiteral("select cast(modsys_program_id as varchar(20)) from task where name = 'ref Отчёт'")),
              QString::number(program.GetID()));
    const int row = c->findSourceRow(QStringLiteral("Name"), QStringLiteral("ref Отчёт"), false, false);
    // FlowProgram.Kod was never set on the task, so BUH can appear only if the linked program was
    // read through the new identifier.
    EXPECT_EQ(c->sourceDisplayText(row, w->Grid->columns()->indexOf(QStringLiteral("FlowProgram.Kod"))),
              QStringLiteral("BUH"));
}

TEST_F(FlowRefWindows, TheDocumentLogOfOneDocumentListsOnlyItsRowsNewestFirst)
{
    // The table is created only where the database lacks it. Firebird keeps unquoted names in
    // upper case in its catalogue, so the name must be asked for as FLOW_DOC_LOG.
    if (valueOf(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'FLOW_DOC_LOG'")).toInt() == 0) {
        exec(QStringLiteral("create table flow_doc_log (flow_doc_log_id numeric(18,0) not null primary key, "
                            "user_name varchar(32), dat timestamp, doc_id numeric(18,0), change_type integer, "
                            "info varchar(5000), condition varchar(250), status integer, table_name varchar(64))"));
        // A new table can be used by later statements only once its creation is committed.
        session->Commit();
    }
    exec(QStringLiteral("delete from flow_doc_log where flow_doc_log_id < 0"));
    // Rows -1 and -2 belong to document 7 of TEST_DOC. Row -3 shares the number but sits in
    // another table, and row -4 is of the same table but another document, so both parts of the
    // filter are needed to drop them.
    const struct
    {
        int id, doc, type;
        const char *table, *dat;
    } rows[] = {{-1, 7, 0, "TEST_DOC", "2026-01-10 10:00:00"},
                {-2, 7, 2, "TEST_DOC", "2026-01-11 09:00:00"},
                {-3, 7, 1, "OTHER_DOC", "2026-01-12 09:00:00"},
                {-4, 8, 1, "TEST_DOC", "2026-01-12 09:00:00"}};
    // QString::arg fills every %1 with the same number, so row -2 gets the text 'row -2' and can
    // be recognised in the grid.
    for (const auto &r : rows)
        exec(QStringLiteral("insert into flow_doc_log (flow_doc_log_id, user_name, dat, doc_id, change_type, info, "
                            "status, table_name) values (%1, 'Ann', '%2', %3, %4, 'row %1', 1, '%5')")
                 .arg(r.id)
                 .arg(QString::fromLatin1(r.dat))
                 .arg(r.doc)
                 .arg(r.type)
                 .arg(QString::fromLatin1(r.table)));
    session->Commit();

    TParamsCxGrid params;
    params.ListMode = 1;
    // The document's number and its table name together, since a number alone may occur in several
    // tables.
    params.ModeValue = QVariantList{7, QStringLiteral("TEST_DOC")};
    auto w = openWindow<TFormFlowDocLog>(params);
    GridDataController *c = w->Grid->controller();
    const int info = w->Grid->columns()->indexOf(QStringLiteral("INFO"));
    const int change = w->Grid->columns()->indexOf(QStringLiteral("CHANGE_TYPE"));
    QStringList shown;
    for (int p = 0; p < c->dataRowCount(); ++p)
        shown << c->sourceDisplayText(c->sourceRowAt(p), info) + QLatin1Char('/') +
                     c->sourceDisplayText(c->sourceRowAt(p), change);
    // Row -2 is dated 11 January and row -1 the 10th, so the newer one comes first. Nothing
    // follows the slash in the first entry, because an unknown change type is shown as empty text.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("row -2/"), QStringLiteral("row -1/Добавление")}))
        << "the change type 2 has no name";
    EXPECT_TRUE(w->ReadOnly());
    // The description also stands in lines of its own under each row.
    EXPECT_EQ(w->Grid->previewColumn(), info);
    EXPECT_FALSE(w->Grid->previewRect(0).isEmpty());
    exec(QStringLiteral("delete from flow_doc_log where flow_doc_log_id < 0"));
    session->Commit();
}

} // namespace

#include "test_flow_ref_windows.moc"
