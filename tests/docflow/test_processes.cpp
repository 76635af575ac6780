// Business processes on a real database: their entry lists as each user sees
// them, codes, the statements of the list constructors, definitions naming
// what the program does not have, the task-tree node and deletion.
#include "flow_dialog_forms.h"
#include "flow_fixture.h"
#include "flow_pd_process_update.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "flow_test_forms.h"
#include "sys_tree.h"

namespace {

// Fixture for tests that define a process, save it and read it back through the list constructors.
// The suite set-up registers forms and procedures and writes the tree nodes; the set-up of each
// test empties the process tables, so counts over a whole table are exact. Most tests build their
// process with newProcess() and hang entries on it with entry().
class Processes : public flowfx::FlowTest
{
protected:
    // The registrations and tree rows are made once per program run, while the base set-up runs at
    // each call. Without the flag a repeated suite would add the five nodes again, and the lookups
    // of nodes by number and name would find duplicates.
    static void SetUpTestSuite()
    {
        FlowTest::SetUpTestSuite();
        static bool done = false;
        if (done)
            return;
        done = true;
        // TFormFlowTestDlg is registered both as a dialog and as a form class, and the tree test
        // expects a process to take the form class caption, "Архив отчетов", as its name.
        // TFormFlowTestMdi is only a form class, which is what gets node 502 refused.
        RegisterDialogForm(TFormClassOf<TFormFlowTestDlg>(), QStringLiteral("Тестовый документ"));
        RegisterFormClass(TFormClassOf<TFormFlowTestDlg>(), QStringLiteral("Архив отчетов"));
        RegisterFormClass(TFormClassOf<TFormFlowTestMdi>(), QStringLiteral("Окно"));
        // Each kind of procedure has its own factory, and each name here goes into just one of
        // them. The refusal test leans on that: "ExportProc" is known for export entries but not
        // for close entries.
        TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("OpenProc"), [](TFlowOpenArgs &) {});
        TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("CloseProc"), [](TFlowCloseArgs &) { return true; });
        TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("ExportProc"), [](TFlowExportArgs &) { return TObjectID(0); });
        TFlowCheckFactory::Instance()->RegisterProc(QStringLiteral("CheckProc"), [](TFlowCheckArgs &) { return true; });
        TFlowUpdateDocFactory::Instance()->RegisterProc(QStringLiteral("UpdateProc"), [](TFlowUpdateDocArgs &) { return true; });
        TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("CreateProc"), [](TFlowCreateArgs &) {});
        TFlowImportFactory::Instance()->RegisterProc(QStringLiteral("ImportProc"), [](TFlowImportArgs &) {});

        // Task-tree nodes: two share a number, as nodes told apart by their filter do.
        std::unique_ptr<TSDSession> s(open());
        // Writes one tree row under parent -1. The form name is stored as plain text, so node 503
        // can name a class that is registered nowhere.
        auto node = [&](qint64 Num, const QString &Name, const QString &Form) {
            TpdTree t(s.get());
            t.SetParentID(-1);
            t.SetNum(Num);
            t.SetName(Name);
            t.SetForm(Form);
            t.Save();
        };
        node(501, QStringLiteral("Документы"), QStringLiteral("TFormFlowTestDlg"));
        node(501, QStringLiteral("Документы филиала"), QStringLiteral("TFormFlowTestDlg"));
        node(502, QStringLiteral("Окно"), QStringLiteral("TFormFlowTestMdi"));
        node(503, QStringLiteral("Пропавшее окно"), QStringLiteral("TFormMissing"));
        node(504, QStringLiteral("Прочие"), QStringLiteral("TFormFlowTestDlg"));
        // The nodes are committed here because the tests work through the fixture's own session,
        // not through this local one.
        s->Commit();
    }

    // The order follows the links between the rows. Rows of flow_process_update point at
    // processes, and check_proc_id makes one entry point at another, so both links go before the
    // entries, and the entries go before the processes that own them.
    void SetUp() override
    {
        FlowTest::SetUp();
        exec(QStringLiteral("delete from flow_process_update"));
        exec(QStringLiteral("update flow_process_out set check_proc_id = null"));
        exec(QStringLiteral("delete from flow_process_out"));
        exec(QStringLiteral("delete from flow_process_in"));
        session->Commit();
    }

    // Returns an unsaved process that the caller owns. The form and both procedures are names
    // registered by the suite, so Save() accepts it as it stands, and a test that wants a refusal
    // has to spoil just one field.
    TpdProcessIn *newProcess(const QString &Kod)
    {
        auto *p = new TpdProcessIn(session);
        p->SetKod(Kod);
        p->SetName(QStringLiteral("Процесс ") + Kod);
        p->SetPDSClass(QStringLiteral("TpdReports"));
        p->SetForm(QStringLiteral("TFormFlowTestDlg"));
        p->SetProcCreate(QStringLiteral("CreateProc"));
        p->SetProcImport(QStringLiteral("ImportProc"));
        return p;
    }
    // Adds an entry to the process's full list; it reaches the database with the next Save() of
    // the process, so the returned pointer is not deleted by the tests. The name repeats the
    // procedure, which lets names() tell entries apart. Without a group the entry keeps a null
    // user_group_id and is visible to every user.
    TpdProcessOut *entry(TpdProcessIn *P, int Kind, const QString &Proc, const QString &Group = QString())
    {
        TpdProcessOut *e = P->ProcessList()->New();
        e->TypeObject()->SetValueIndex(Kind);
        e->SetProcExport(Proc);
        e->SetName(Proc);
        if (!Group.isEmpty())
            e->SetUserGroupID(groupID(Group));
        return e;
    }
    // The name is needed beside the number because two nodes carry 501. Both values are put
    // straight into the statement, so the name must not contain a quote.
    TObjectID nodeID(qint64 Num, const QString &Name)
    {
        return valueOf(QStringLiteral("select tree_id from tree where num = %1 and name = '%2'").arg(Num).arg(Name))
            .toLongLong();
    }
    static int count(const QString &Table, const QString &Where)
    {
        return valueOf(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where ") + Where).toInt();
    }
    // The names are sorted so that the tests do not depend on the order in which the list loads
    // its rows. QString sorting puts capital Latin letters before small ones, so the expected
    // lists must be written as "CloseProc", "admins" or "ExportProc", "old route".
    static QStringList names(TpdProcessOutList *L)
    {
        QStringList r;
        for (int i = 0; i < L->Count(); ++i)
            r << L->Items(i)->Name();
        r.sort();
        return r;
    }
};

// Saves entries of six kinds, then loads the process again as different users and compares the
// lists by name. It covers the kind filter, the group filter, a row with no kind, and disabled
// entries.
TEST_F(Processes, EntryListsHoldTheEntriesOfTheirKindThatTheUserSees)
{
    std::unique_ptr<TpdProcessIn> p(newProcess(QStringLiteral("LISTS")));
    entry(p.get(), ekExport, QStringLiteral("ExportProc"));
    entry(p.get(), ekOpen, QStringLiteral("OpenProc"));
    // The second open entry is disabled, yet Ann's expected open list holds "OpenProc" twice: the
    // list of a kind keeps disabled entries, unlike a query made with onlyEnabled.
    entry(p.get(), ekOpen, QStringLiteral("OpenProc"))->SetDisable(1);
    entry(p.get(), ekClose, QStringLiteral("CloseProc"));
    // Ann is in "Кассиры" through "Старшие" only.
    entry(p.get(), ekClose, QStringLiteral("CloseProc"), flowfx::kCashiers)->SetName(QStringLiteral("cashiers"));
    entry(p.get(), ekClose, QStringLiteral("CloseProc"), SysGroups::Administrators)->SetName(QStringLiteral("admins"));
    // "Акт" is not one of the procedures the suite registers, and the save must still succeed: the
    // name in a print entry is not held to the rule that applies to close entries.
    entry(p.get(), ekPrint, QStringLiteral("Акт"));
    entry(p.get(), ekCheck, QStringLiteral("CheckProc"));
    entry(p.get(), ekUpdate, QStringLiteral("UpdateProc"));
    p->Save();
    // A route written by an older version, without a kind.
    exec(QStringLiteral("insert into flow_process_out (id, process_in_id, name) values (-77, %1, 'old route')").arg(p->GetID()));
    session->Commit();
    // Nine entries were added through entry() and one row was inserted by hand, which makes ten.
    // An entry saved without the new identifier of its process would be left out of this count.
    EXPECT_EQ(count(QStringLiteral("flow_process_out"), QStringLiteral("process_in_id = %1").arg(p->GetID())), 10)
        << "the entries of a new process were saved with its identifier";

    const struct
    {
        const char *user;
        int kind;
        QStringList names;
    } cases[] = {
        {"Ann", ekExport, {QStringLiteral("ExportProc"), QStringLiteral("old route")}},
        {"Ann", ekOpen, {QStringLiteral("OpenProc"), QStringLiteral("OpenProc")}},
        {"Ann", ekClose, {QStringLiteral("CloseProc"), QStringLiteral("cashiers")}},
        {"Ann", ekPrint, {QStringLiteral("Акт")}},
        {"Ann", ekCheck, {QStringLiteral("CheckProc")}},
        {"Ann", ekUpdate, {QStringLiteral("UpdateProc")}},
        {"Bob", ekClose, {QStringLiteral("CloseProc")}},
        {"Root", ekClose, {QStringLiteral("CloseProc"), QStringLiteral("admins")}},
    };
    // The process is loaded again after each login because its lists depend on the groups of the
    // current user. The object p was filled before these logins and would not show what the next
    // user gets.
    for (const auto &c : cases) {
        loginAs(QString::fromLatin1(c.user));
        std::unique_ptr<TpdProcessIn> loaded(TPDObject::CreateById<TpdProcessIn>(session, p->GetID()));
        // The array is indexed by the entry kind, with null at the numbers that have no list here:
        // export is at 0, open at 3, close at 4, print at 8, check at 9 and update at 10. A case
        // may only use a kind whose place is filled, since names() dereferences the pointer.
        TpdProcessOutList *lists[] = {loaded->ProcessOutList(),   nullptr,
                                      nullptr,                    loaded->ProcessOpenList(),
                                      loaded->ProcessCloseList(), nullptr,
                                      nullptr,                    nullptr,
                                      loaded->ProcessPrintList(), loaded->ProcessCheckList(),
                                      loaded->ProcessUpdateList()};
        EXPECT_EQ(names(lists[c.kind]), c.names) << c.user << " kind " << c.kind;
    }
    loginAs(QStringLiteral("Ann"));
    std::unique_ptr<TpdProcessIn> loaded(TPDObject::CreateById<TpdProcessIn>(session, p->GetID()));
    // Ten rows less the one reserved for administrators gives nine. The full list applies only the
    // group filter, so the disabled open entry and the row without a kind are both counted.
    EXPECT_EQ(loaded->ProcessList()->Count(), 9) << "every kind Ann sees, disabled ones too";
}

// Compares the end of the generated statement character by character, spaces included. No process
// 42 has to exist, because only the text is checked and not the rows.
TEST_F(Processes, EntryQueriesKeepTheirTextWithTheGroupsTheUserReaches)
{
    // Ann's own group comes first and then the one reached through it; the statement must list
    // them in this order.
    const QString groups = QStringLiteral("%1,%2").arg(groupID(flowfx::kSeniors)).arg(groupID(flowfx::kCashiers));
    const struct
    {
        const char *user;
        int kind;
        bool onlyEnabled;
        QString where;
    } cases[] = {
        {"Ann", 0, true,
         QStringLiteral(" where process_in_id=42 and (type_object = 0 or type_object is null)  and (disable = 0 or disable is "
                        "null)  and (user_group_id is null or user_group_id in (") + groups + QStringLiteral(" )) ")},
        {"Ann", 4, false,
         QStringLiteral(" where process_in_id=42 and type_object = 4 and (user_group_id is null or user_group_id in (") +
             groups + QStringLiteral(" )) ")},
        {"Bob", -1, false, QStringLiteral(" where process_in_id=42 and (user_group_id is null) ")},
    };
    for (const auto &c : cases) {
        loginAs(QString::fromLatin1(c.user));
        // A new log for each case keeps last() from returning the statement of the case before.
        flowfx::StatementLog log;
        std::unique_ptr<TpdProcessOutList> l(TpdProcessOutList::CreateByProcess(session, c.kind, 42, c.onlyEnabled));
        const QString sql = log.last(QStringLiteral("flow_process_out"));
        EXPECT_TRUE(sql.endsWith(c.where)) << sql.toStdString();
    }
}

// Checks both the text of the blank operation query and the rows it finds. The two tables are
// created here with just the columns the test needs, and the creation is committed before rows are
// put in.
TEST_F(Processes, BlankOperationQueriesKeepTheirText)
{
    exec(QStringLiteral("recreate table scs_service (flow_process_in_id numeric(18,0), bso_form_id numeric(18,0), "
                        "scs_type_operation_id numeric(18,0), is_not_found integer, is_for_sabre integer, "
                        "is_for_amadeus integer, is_for_sirena integer, is_for_galileo integer, is_for_gabriel integer)"));
    exec(QStringLiteral("recreate table scs_type_operation_rule (scs_type_operation_in_id numeric(18,0), "
                        "scs_type_operation_out_id numeric(18,0))"));
    session->Commit();
    std::unique_ptr<TpdProcessIn> p(newProcess(QStringLiteral("BSO")));
    p->Save();
    // The single service row joins the process to form 5 and operation 7 and leaves all the flags
    // null. The rule row then lets operation 7 lead to operation 9, which the last case uses.
    exec(QStringLiteral("insert into scs_service (flow_process_in_id, bso_form_id, scs_type_operation_id) values (%1, 5, 7)")
             .arg(p->GetID()));
    exec(QStringLiteral("insert into scs_type_operation_rule values (7, 9)"));
    session->Commit();

    // Each flag passes when it is 0 or null, so the service row with its unset flags gets through
    // this condition.
    const QString f = QStringLiteral(" and ( is_for_sabre = 0 or is_for_sabre is null )  and ( is_for_amadeus = 0 or "
                                     "is_for_amadeus is null ) and ( is_for_sirena = 0 or is_for_sirena is null ) and ( "
                                     "is_for_galileo = 0 or is_for_galileo is null ) and ( is_for_gabriel = 0 or "
                                     "is_for_gabriel is null )");
    const struct
    {
        // With mode 0 and form 5 the service row matches, giving one process. Form 0 turns into
        // "is null" and finds nothing, as the row holds 5. Mode 1 adds "is_not_found = 1", which
        // the null in the row fails. A nonzero out value, 9, joins the rule table and finds the
        // process through the pair 7 and 9.
        int mode;
        TObjectID out, form;
        QString extra, where;
        int rows;
    } cases[] = {
        {0, 0, 5, QString(),
         QStringLiteral(" where id in ( select flow_process_in_id from scs_service where  bso_form_id  = 5  and "
                        "scs_type_operation_id  = 7 ") + f + QStringLiteral(" ) "),
         1},
        {0, 0, 0, QString(),
         QStringLiteral(" where id in ( select flow_process_in_id from scs_service where  bso_form_id  is null  and "
                        "scs_type_operation_id  = 7 ") + f + QStringLiteral(" ) "),
         0},
        {1, 0, 5, QStringLiteral(" and 1=1"),
         QStringLiteral(" where id in ( select flow_process_in_id from scs_service where  bso_form_id  = 5  and 1=1 and  "
                        "is_not_found = 1 and scs_type_operation_id  = 7 ") + f + QStringLiteral(" )"),
         0},
        {0, 9, 5, QString(),
         QStringLiteral(" where id in ( select flow_process_in_id  from scs_service a, scs_type_operation_rule b where  "
                        "a.scs_type_operation_id = b.scs_type_operation_in_id and  b.scs_type_operation_out_id  = 9  "
                        "and  a.bso_form_id  = 5  and  a.scs_type_operation_id  = 7 ") +
             QString(f).replace(QStringLiteral("( is_for_sabre = 0 or is_for_sabre"),
                                QStringLiteral("( a.is_for_sabre = 0 or a.is_for_sabre")) + QStringLiteral(" ) "),
         1},
    };
    for (const auto &c : cases) {
        flowfx::StatementLog log;
        std::unique_ptr<TpdProcessInList> l(
            TpdProcessInList::CreateForBlankOperation(session, c.extra, c.form, c.mode, c.out, 7));
        EXPECT_TRUE(log.last(QStringLiteral("scs_service")).endsWith(c.where))
            << log.last(QStringLiteral("scs_service")).toStdString();
        EXPECT_EQ(l->Count(), c.rows) << c.where.toStdString();
    }
    flowfx::StatementLog log;
    // Mode 2 still returns a list object, empty and owned by the caller, so callers need no null
    // check. The fresh log declared above it proves that no statement was sent.
    std::unique_ptr<TpdProcessInList> none(TpdProcessInList::CreateForBlankOperation(session, QString(), 5, 2, 0, 7));
    EXPECT_EQ(none->Count(), 0);
    EXPECT_EQ(log.last(QStringLiteral("scs_service")), QString()) << "any other mode runs no query";
}

// First checks the lookup by code, then passes text with quotes to the constructors, then shows
// that the same constructors do find the process. The last part matters: a constructor that found
// nothing at all would pass the middle part.
TEST_F(Processes, CodesAndNamesReachTheStatementsOnlyAsValues)
{
    std::unique_ptr<TpdProcessIn> p(newProcess(QStringLiteral("RENTINV")));
    p->SetTreeNum(504);
    p->Save();
    session->Commit();

    std::unique_ptr<TpdProcessIn> found(TpdProcessIn::CreateByKod(session, QStringLiteral("rentinv")));
    EXPECT_EQ(found->GetID(), p->GetID());
    // A saved process does not count itself as a duplicate, so its code is reported as free. The
    // unsaved twin with the same code in other letter case finds the stored row and reports it as
    // taken.
    EXPECT_FALSE(p->KodExists());
    std::unique_ptr<TpdProcessIn> twin(newProcess(QStringLiteral("RentInv")));
    EXPECT_TRUE(twin->KodExists());

    // Pasted between quotes, this text would close the literal and add a condition that is true
    // for each row. The committed RENTINV process would then be found, so the zero counts below
    // would fail.
    const QString hostile = QStringLiteral("x' or '1'='1");
    flowfx::StatementLog log;
    std::unique_ptr<TpdProcessIn> none(TpdProcessIn::CreateByKod(session, hostile));
    // A code that is not found gives an object with identifier 0, not a null pointer.
    EXPECT_EQ(none->GetID(), 0);
    const auto lists = {
        TpdProcessInList::CreateByClass(session, QStringLiteral("TpdReports' or '1'='1")),
        TpdProcessInList::CreateByClassAndForm(session, QStringLiteral("TpdReports"), hostile),
        TpdProcessInList::CreateByTreeNumClassForm(session, 504, QStringLiteral("TpdReports"), hostile),
        TpdProcessInList::CreateByTaskKod(session, hostile),
    };
    // The constructors hand over ownership, so each list is deleted once its count has been
    // checked.
    for (TpdProcessInList *l : lists) {
        EXPECT_EQ(l->Count(), 0);
        delete l;
    }
    for (const QString &text : log.texts)
        EXPECT_FALSE(text.contains(QStringLiteral("'1'='1"))) << text.toStdString();

    // The same constructors find the process by its real names, letter case aside where they say so.
    const auto found2 = {
        TpdProcessInList::CreateByClass(session, QStringLiteral("tpdreports")),
        TpdProcessInList::CreateByClassAndForm(session, QStringLiteral("TPDREPORTS"), QStringLiteral("tformflowtestdlg")),
        TpdProcessInList::CreateByTreeNumClassForm(session, 504, QStringLiteral("TpdReports"),
                                                   QStringLiteral("TFormFlowTestDlg")),
        TpdProcessInList::CreateByClasses(session, {QStringLiteral("TpdOrg"), QStringLiteral("TpdReports")}, 504),
        TpdProcessInList::CreateByTreeNum(session, 504),
    };
    for (TpdProcessInList *l : found2) {
        EXPECT_EQ(l->Count(), 1);
        delete l;
    }
    // CreateByClasses answers a malformed class name with an error that quotes it, where the
    // single-class constructors above simply return an empty list.
    EXPECT_EQ(errorOf([&] { delete TpdProcessInList::CreateByClasses(session, {QStringLiteral("TpdReports') or (1=1")}); }),
              QStringLiteral("Недопустимое имя класса: TpdReports') or (1=1"));
}

// Each case spoils one field of a definition that could otherwise be saved, and Save() must fail
// with the exact message and leave no row behind. The valid open entry added to each case shows
// that even the good parts are not written.
TEST_F(Processes, ADefinitionNamingWhatTheProgramLacksIsRefusedWhole)
{
    const struct
    {
        std::function<void(TpdProcessIn *)> set;
        QString message;
    } cases[] = {
        {[](TpdProcessIn *p) { p->SetPDSClass(QStringLiteral("TpdNoSuchDoc")); },
         QStringLiteral("Класс TpdNoSuchDoc не найден")},
        {[](TpdProcessIn *p) { p->SetForm(QStringLiteral("TFormNoSuchDlg")); },
         QStringLiteral("Форма TFormNoSuchDlg не найдена \r\nили не загружена соответствующая библиотека.")},
        {[](TpdProcessIn *p) { p->SetProcCreate(QStringLiteral("NoCreate")); },
         QStringLiteral("Процедура NoCreate не найдена. Проверьте настройку операции.")},
        {[](TpdProcessIn *p) { p->SetProcImport(QStringLiteral("NoImport")); },
         QStringLiteral("Процедура NoImport не найдена. Проверьте настройку операции.")},
        {[](TpdProcessIn *p) {
             // A close procedure registered only as an export procedure.
             TpdProcessOut *e = p->ProcessCloseList()->New();
             e->TypeObject()->SetValueIndex(ekClose);
             e->SetProcExport(QStringLiteral("ExportProc"));
         },
         QStringLiteral("Процедура ExportProc не найдена. Проверьте настройку операции.")},
        {[](TpdProcessIn *p) {
             TpdProcessOut *e = p->ProcessCheckList()->New();
             e->TypeObject()->SetValueIndex(ekCheck);
             e->SetProcExport(QStringLiteral("CheckProc"));
             // The procedure of this entry is registered, so the refusal can only come from the
             // script file that cannot be found.
             e->SetFileName(QStringLiteral("SQL\\DOC\\Missing.sql"));
         },
         QStringLiteral("Файл SQL\\DOC\\Missing.sql не найден!")},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TpdProcessIn> p(newProcess(QStringLiteral("BAD")));
        entry(p.get(), ekOpen, QStringLiteral("OpenProc"));
        c.set(p.get());
        EXPECT_EQ(errorOf([&] { p->Save(); }), c.message);
        EXPECT_FALSE(p->HasID());
        // The commit comes after the failed save on purpose: had Save() written part of the
        // definition before it failed, the commit would keep those rows and the counts below would
        // not be 0.
        session->Commit();
        EXPECT_EQ(count(QStringLiteral("flow_process_in"), QStringLiteral("1=1")), 0) << c.message.toStdString();
        EXPECT_EQ(count(QStringLiteral("flow_process_out"), QStringLiteral("1=1")), 0);
    }

    // A check entry's script the program has, and an older definition whose
    // dialog is not loaded here, are both kept.
    std::unique_ptr<TpdProcessIn> good(newProcess(QStringLiteral("GOOD")));
    TpdProcessOut *check = entry(good.get(), ekCheck, QStringLiteral("CheckProc"));
    check->SetFileName(QStringLiteral("SQL\\SEQUENCES\\UpdateSequence.sql"));
    good->Save();
    // The form is changed by a direct statement because Save() refuses an unknown form that is
    // newly set, as the second case shows. Only the name is edited afterwards, so a stored form
    // that this program does not know must not block an unrelated change.
    exec(QStringLiteral("update flow_process_in set form = 'TFormOfAnotherModule' where id = %1").arg(good->GetID()));
    session->Commit();
    std::unique_ptr<TpdProcessIn> older(TPDObject::CreateById<TpdProcessIn>(session, good->GetID()));
    older->SetName(QStringLiteral("Переименован"));
    EXPECT_EQ(errorOf([&] { older->Save(); }), QString());
}

// Covers both ways of choosing a node: by number, which may fit several nodes, and by identifier,
// which fits one. It sets out which fields of the process the node may replace and which it must
// leave alone.
TEST_F(Processes, TheTaskTreeNodeGivesClassNameAndCode)
{
    const struct
    {
        int num;
        QString message;
    } refused[] = {
        {999, QStringLiteral("Узел дерева 999не найден")},
        {503, QStringLiteral("Класс TFormMissing не найден")},
        {502, QStringLiteral("Форма TFormFlowTestMdiне найдена")},
    };
    for (const auto &c : refused) {
        std::unique_ptr<TpdProcessIn> p(newProcess(QStringLiteral("TREE")));
        EXPECT_EQ(errorOf([&] { p->SetTreeNum(c.num); }), c.message);
        // A refused number must leave the process as it was: no node, and still the class and name
        // that newProcess() gave it.
        EXPECT_EQ(p->TreeNum(), 0);
        EXPECT_EQ(p->TreeID(), 0);
        EXPECT_EQ(p->PDSClass(), QStringLiteral("TpdReports"));
        EXPECT_EQ(p->Name(), QStringLiteral("Процесс TREE"));
    }

    const TObjectID docs = nodeID(501, QStringLiteral("Документы"));
    const TObjectID branch = nodeID(501, QStringLiteral("Документы филиала"));
    TpdProcessIn p(session);
    // Two nodes carry 501, and the number alone picks "Документы", the first one written. The
    // process name becomes the caption of the registered form, "Архив отчетов", not the name of
    // the node.
    p.SetTreeNum(501);
    EXPECT_EQ(p.TreeID(), docs);
    EXPECT_EQ(p.PDSClass(), QStringLiteral("TpdReports"));
    EXPECT_EQ(p.Name(), QStringLiteral("Архив отчетов"));
    // Zero is accepted as "no node" and clears the link, while an unknown number such as 999 is an
    // error.
    p.SetTreeNum(0);
    EXPECT_EQ(p.TreeID(), 0);

    // A blank process takes the node's class, caption and number.
    TpdProcessIn blank(session);
    blank.SetTreeID(branch);
    EXPECT_EQ(blank.TreeNum(), 501);
    EXPECT_EQ(blank.Kod(), QStringLiteral("501"));
    EXPECT_EQ(blank.PDSClass(), QStringLiteral("TpdReports"));

    // Another node of the same number keeps what the process has, and stays the node chosen.
    std::unique_ptr<TpdProcessIn> coded(newProcess(QStringLiteral("K1")));
    coded->SetTreeNum(501);
    // The name is set after the number because choosing a node with a new number replaces the
    // name, as the move to 504 below shows. Here it has to be the process's own before the second
    // 501 node is chosen.
    coded->SetName(QStringLiteral("Свой"));
    coded->SetTreeID(branch);
    EXPECT_EQ(coded->TreeID(), branch);
    EXPECT_EQ(coded->Name(), QStringLiteral("Свой"));
    EXPECT_EQ(coded->Kod(), QStringLiteral("K1"));
    // A node of another number brings its class and caption, not its code.
    coded->SetTreeID(nodeID(504, QStringLiteral("Прочие")));
    EXPECT_EQ(coded->TreeNum(), 504);
    EXPECT_EQ(coded->Name(), QStringLiteral("Архив отчетов"));
    EXPECT_EQ(coded->Kod(), QStringLiteral("K1"));
}

// The process is made by Root and deleted by Ann, who cannot see two of its four entries. Deletion
// must therefore work on the stored rows and not on the list the current user has loaded, or the
// hidden entries would be left without a process.
TEST_F(Processes, DeletingAProcessRemovesEveryEntryWhoeverSeesThem)
{
    loginAs(QStringLiteral("Root"));
    std::unique_ptr<TpdProcessIn> p(newProcess(QStringLiteral("DEL")));
    entry(p.get(), ekClose, QStringLiteral("CloseProc"));
    entry(p.get(), ekClose, QStringLiteral("CloseProc"), SysGroups::Administrators);
    TpdProcessOut *check = entry(p.get(), ekCheck, QStringLiteral("CheckProc"), SysGroups::Administrators);
    // This first save gives the check entry its identifier, which the route needs for its link.
    // The second save then writes the route itself.
    p->Save();
    TpdProcessOut *route = entry(p.get(), ekExport, QStringLiteral("ExportProc"));
    route->SetCheckProcID(check->GetID());
    p->Save();
    exec(QStringLiteral("insert into flow_process_update (flow_process_update_id, veltra_update_id, flow_process_in_id) "
                        "values (-5, 1, %1)").arg(p->GetID()));
    session->Commit();
    const TObjectID id = p->GetID();

    loginAs(QStringLiteral("Ann"));
    std::unique_ptr<TpdProcessIn> mine(TPDObject::CreateById<TpdProcessIn>(session, id));
    // An ASSERT is used because the rest proves nothing unless two entries are really hidden from
    // Ann. The visible route also points at the hidden check entry, so the deletion has to cope
    // with that link too.
    ASSERT_EQ(mine->ProcessList()->Count(), 2) << "Ann sees the plain close entry and the route";
    mine->Delete();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("flow_process_out"), QStringLiteral("process_in_id = %1").arg(id)), 0);
    EXPECT_EQ(count(QStringLiteral("flow_process_update"), QStringLiteral("flow_process_in_id = %1").arg(id)), 0);
    EXPECT_EQ(count(QStringLiteral("flow_process_in"), QStringLiteral("id = %1").arg(id)), 0);
}

// An address is looked up without regard to letter case, but its stored spelling is what comes
// back. The table is emptied first so that only one address can match.
TEST_F(Processes, RouteAddressesAreFoundByTheirText)
{
    exec(QStringLiteral("delete from flow_address"));
    session->Commit();
    TpdFlowAddress address(session);
    address.SetAdres(QStringLiteral("C:\\Exchange"));
    address.SetFio(QStringLiteral("Иванов"));
    address.Save();
    session->Commit();

    TpdFlowAddress found(session);
    EXPECT_TRUE(found.LoadByKodValue(QStringLiteral("c:\\exchange")));
    EXPECT_EQ(found.GetID(), address.GetID());
    EXPECT_EQ(found.KodValue().toString(), QStringLiteral("C:\\Exchange"));

    TpdProcessOut route(session);
    route.SetAddress(QStringLiteral("C:\\EXCHANGE"));
    EXPECT_EQ(route.PDAddressID(), address.GetID());
    EXPECT_EQ(route.Address(), QStringLiteral("C:\\Exchange"));
    bool aborted = false;
    // Catching EAbort by its type matters: any other exception would escape and fail the test.
    try {
        route.SetAddress(QStringLiteral("D:\\Nowhere"));
    } catch (const EAbort &) {
        aborted = true;
    }
    EXPECT_TRUE(aborted) << "an address nobody has ends the assignment silently";
    // The failed assignment keeps the address found before it, whereas an empty text, assigned
    // next, clears the link to 0.
    EXPECT_EQ(route.PDAddressID(), address.GetID());
    route.SetAddress(QString());
    EXPECT_EQ(route.PDAddressID(), 0);
}

} // namespace
