// The commands of the document list windows besides the row operations,
// driven through their actions and the grid on a real database: printing,
// the logs, the postings, the process entries run by hand and opening a
// document by its status, refusals included.
#include "doc_list_fixture.h"
#include "flow_pd_doc_log.h"
#include "form_registry.h"
#include "fw_bin.h"
#include "fw_pd_list_dataset.h"
#include "fw_sql_object3.h"
#include <QAction>
#include <QSignalSpy>
#include <QTest>

// The print form the print entries of these tests name.
class TFormFlowListTestPrint : public QObject
{
    Q_OBJECT
};

// The test list that prints all selected documents at once.
class TFormFlowTestDocListMulti : public TFormFlowTestDocList
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowTestDocListMulti)
public:
    using TFormFlowTestDocList::TFormFlowTestDocList;
    // Switches the list from printing the current document to passing the ids of the whole
    // selection in one print call; the second half of the printing test depends on this
    // difference.
    bool AllowMultiPrint() override { return true; }
};

// A list derived from the older base window directly: it closes, reopens
// and deletes by itself.
class TFormFlowTestDocListBase : public TFormFlowDoc
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowTestDocListBase)
public:
    TFormFlowTestDocListBase(QWidget *AOwner, const QString &Section) : TFormFlowDoc(AOwner, Section)
    {
        addNumColumn(Grid);
    }
    static const QMetaObject *GetPDClass() { return &TpdTestDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdTestDocList::staticMetaObject; }
};

// The accounting operations of processes, as the finance module names them:
// two for every process (its script lists the process twice).
class TpdFinTypeCalcNew : public TPDObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinTypeCalcNew(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TdmFinTypeCalcListTest : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinTypeCalcListTest(TDMSession *Session) : TSQLObject3(Session) {}
    // The name has to match the folder in the script path that the accounting operations test puts
    // into the store, "SQL\FIN_TYPE_CALC_LIST_TEST\CreateByProcessID.sql".
    void GetTableName(QString &Name) const override { Name = QStringLiteral("FIN_TYPE_CALC_LIST_TEST"); }
};

namespace {

using namespace doclistfx;

// One call of a report callback. The callbacks append to g_prints instead of printing, so a test
// can check how many prints ran, with which ids and through which of the two entry points.
struct PrintRun
{
    QVariant ids;
    bool modal;
    int number; // -1 without one
};
// At namespace scope because the print class is registered once per process and its callbacks
// capture nothing; SetUp empties the list so that each test counts its own prints.
QList<PrintRun> g_prints;

class DocListCommandsTest : public DocListTest
{
protected:
    static void SetUpTestSuite()
    {
        // The base suite setup comes first because grantRoot works on s_node and looks up the
        // users Root and Ann.
        DocListTest::SetUpTestSuite();
        grantRoot();
        // Static because the registry is handed a pointer to it, which has to stay valid after
        // this function returns. A filled Meta marks that the registration was already done, so a
        // repeated suite setup in the same process leaves before registering the class twice.
        static TFormClass print;
        if (print.Meta)
            return;
        print.Meta = &TFormFlowListTestPrint::staticMetaObject;
        // Plain prints are recorded with number -1 and extended ones with the number they were
        // given, so a test can tell from the record which callback the list chose.
        print.RunReport = [](const QVariant &Ids, bool Modal, TpdTree *, const QString &, int, const QVariant &,
                             const QString &, const QString &, const QString &, const QString &) {
            g_prints.append({Ids, Modal, -1});
        };
        print.RunReportEx = [](const QVariant &Ids, bool Modal, TpdTree *, const QString &, int, const QVariant &,
                               int Number, const QString &, const QString &, const QString &, const QString &) {
            g_prints.append({Ids, Modal, Number});
        };
        RegisterReportClass(&print, QString());
    }
    // The administrator Root may change Ann's documents on the node.
    static void grantRoot()
    {
        // Works in a session of its own and commits at the end, so the rights are stored before a
        // test opens its window.
        std::unique_ptr<TSDSession> s(open());
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
        TpdTreeRights rights(s.get());
        rights.SetTreeId(s_node);
        rights.SetGroupId(all->FindByName(QStringLiteral("Root"))->GetID());
        rights.SetEnabled(QStringLiteral("1"));
        rights.SetTreeAdmin(QStringLiteral("0"));
        rights.SetOnlyOwn(QStringLiteral("0"));
        // Saved before the addition is filled in, because the addition refers to this record by
        // its ID as the parent.
        rights.Save();
        TpdTreeRightsAdd add(s.get());
        add.SetParentId(rights.GetID());
        // The rights record belongs to Root, while this addition names whose documents it covers:
        // Root gets read and write on Ann's documents without being made administrator of the
        // node.
        add.SetGroupId(all->FindByName(QStringLiteral("Ann"))->GetID());
        add.SetCanRead(QStringLiteral("1"));
        add.SetCanWrite(QStringLiteral("1"));
        add.Save();
        s->Commit();
    }
    void SetUp() override
    {
        DocListTest::SetUp();
        g_prints.clear();
        // Several tests install procedures that capture their own local variables by reference, so
        // the stubs are reset before another test can call one whose variables are gone.
        Stubs::reset();
    }
    void TearDown() override
    {
        // The older window was given the fixture's session and node through oldParams, so it is
        // destroyed before the base teardown runs.
        oldWindow.reset();
        DocListTest::TearDown();
    }

    // The list as the task tree opens it: a window of the main area, not a chooser.
    template <class W = TFormFlowTestDocList> W *openFromTree()
    {
        // The previous window is destroyed before its successor is built, so pointers to its
        // actions or grid taken earlier are invalid after this call. The fixture's window member
        // owns the new one at once; the returned pointer only gives access to it under its own
        // type W.
        window.reset();
        auto *w = new W(nullptr, QStringLiteral("DEF"));
        window.reset(w);
        w->InitMDI(node.get(), QStringLiteral("Документы"));
        w->resize(700, 400);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The older list on the node.
    TFormFlowTestDocListOld *openOld()
    {
        // Destroyed first because the next line replaces the parameter object this window was
        // given by raw pointer. Calling openOld again is therefore the way to reopen the list, for
        // example after a login.
        oldWindow.reset();
        oldParams = std::make_unique<TParamsCxGrid>();
        oldParams->Session = session;
        oldParams->Tree = node.get();
        oldWindow = std::make_unique<TFormFlowTestDocListOld>(nullptr, QStringLiteral("DEF"));
        oldWindow->SetParams(oldParams.get());
        oldWindow->resize(700, 400);
        oldWindow->show();
        QApplication::processEvents();
        return oldWindow.get();
    }
    // The document rows of the change log.
    static int logRows(TObjectID Doc)
    {
        return count(QStringLiteral("flow_doc_log"), QStringLiteral("doc_id = %1").arg(Doc));
    }
    void writeLog(TObjectID Doc)
    {
        // Loads the document afresh and writes one edit entry carrying its present status, then
        // commits, so logRows finds the row.
        std::unique_ptr<TpdTestDoc> d(TPDObject::CreateById<TpdTestDoc>(session, Doc));
        d->WriteDocLog(foEdit, QStringLiteral("правка"), d->ProcessStatusID(), QString());
        session->Commit();
    }
    int requestedBook(int Index) const
    {
        // QList::value gives a default request for an index out of range, and a request without a
        // tree yields 0, so a missing request shows as a failed comparison with the expected
        // number instead of a crash.
        return g_requests.value(Index).Tree ? g_requests.value(Index).Tree->Num() : 0;
    }

    // Declared before oldWindow on purpose: members are destroyed in reverse order, so the window
    // goes before the parameters it points to.
    std::unique_ptr<TParamsCxGrid> oldParams;
    std::unique_ptr<TFormFlowTestDocListOld> oldWindow;
};

// Checks both print modes on a selection of two. The plain list falls back to single selection and
// prints just the current document, b; the list that allows multiple printing keeps the selection
// and passes both ids in one call.
TEST_F(DocListCommandsTest, PrintingTakesTheCurrentDocumentUnlessTheListPrintsSelections)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("PRINT"));
    // The entry refers to the print form by class name, which has to be the class registered in
    // SetUpTestSuite, or the callbacks would not record the print.
    entry(p, ekPrint, QStringLiteral("TFormFlowListTestPrint"))->SetFilePath(QStringLiteral("doc.fr3"));
    p->Save();
    session->Commit();
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 1);
    const TObjectID b = storedDoc(p, TpdFlowDoc::psClosed, 2);
    openList();
    ScriptedUi ui;
    select({a, b});
    ASSERT_TRUE(window->GetMultiSelect());
    window->aPrintDoc->trigger();
    ASSERT_EQ(g_prints.size(), 1) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(g_prints[0].ids.toLongLong(), b) << "the current document";
    EXPECT_FALSE(g_prints[0].modal) << "printed directly";
    // Printing ended the multiple selection, and b stays the current document, which is why the
    // PDF print below gets b without a new select.
    EXPECT_FALSE(window->GetMultiSelect());
    // "в PDF" prints through the extended print with the value 1.
    window->aExportPdf->trigger();
    ASSERT_EQ(g_prints.size(), 2);
    EXPECT_EQ(g_prints[1].ids.toLongLong(), b);
    EXPECT_EQ(g_prints[1].number, 1);

    g_prints.clear();
    openFromTree<TFormFlowTestDocListMulti>();
    ui.clear();
    // Selected in the order b, a, and the ids are expected as a list in that same order. The
    // command is run by Ctrl+F9 this time, so the shortcut is covered as well as the action.
    select({b, a});
    QTest::keyClick(window->Grid, Qt::Key_F9, Qt::ControlModifier);
    ASSERT_EQ(g_prints.size(), 1) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(g_prints[0].ids, QVariant(QVariantList{b, a}));
    EXPECT_TRUE(window->GetMultiSelect());
    EXPECT_EQ(said(ui), "");
}

// Two conditions are checked one after the other: the user has to be an administrator to see the
// log actions, and the document's process has to keep a log. Failing the second gives a message
// and no window request.
TEST_F(DocListCommandsTest, TheLogIsShownToAdministratorsForProcessesThatKeepIt)
{
    TpdProcessIn *kept = nodeProcess(QStringLiteral("LOGGED"));
    TpdProcessIn *unkept = nodeProcess(QStringLiteral("UNLOGGED"));
    // This flag on the process alone makes the difference between documents a and b; the refusal
    // for b further down follows from it.
    unkept->SetIsLoged(0);
    unkept->Save();
    session->Commit();
    const TObjectID a = storedDoc(kept, TpdFlowDoc::psInWork, 1);
    const TObjectID b = storedDoc(unkept, TpdFlowDoc::psInWork, 2);

    openList();
    EXPECT_FALSE(window->aLog->isVisible()) << "Ann is no administrator";
    EXPECT_FALSE(window->aLogPrint->isVisible());
    EXPECT_FALSE(window->aLog->isEnabled());

    relogin(QStringLiteral("Root"));
    openList();
    ASSERT_TRUE(window->aLog->isVisible());
    ScriptedUi ui;
    select({b});
    QTest::keyClick(window->Grid, Qt::Key_L, Qt::ShiftModifier);
    EXPECT_EQ(said(ui), std::string(QStringLiteral("По данной б/о лог не ведется").toStdString()));
    EXPECT_TRUE(g_requests.isEmpty());

    ui.clear();
    select({a});
    window->aLog->trigger();
    window->aLogPrint->trigger();
    EXPECT_EQ(said(ui), "");
    ASSERT_EQ(g_requests.size(), 2);
    EXPECT_EQ(requestedBook(0), 1022);
    // The first log is asked for by a compound key, the document ID together with its table name,
    // so ModeValue is a list of two values in that order. The second log takes the bare document
    // ID.
    EXPECT_EQ(g_requests[0].KeyField, QStringLiteral("ID;TableName"));
    EXPECT_EQ(g_requests[0].ListMode, 1);
    EXPECT_EQ(g_requests[0].ModeValue, QVariant(QVariantList{a, QStringLiteral("TEST_DOC")}));
    EXPECT_EQ(requestedBook(1), 1025);
    EXPECT_EQ(g_requests[1].ModeValue.toLongLong(), a);
}

// Runs the same command three times on document a: as Ann without the right, as Root while another
// session holds the lock, and as Root with the lock free. The first two must leave the row count
// as it was, the third brings it to 0.
TEST_F(DocListCommandsTest, ClearingTheLogNeedsAnAdministratorAndTheLock)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("CLEAR"));
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 1);
    const TObjectID b = storedDoc(p, TpdFlowDoc::psInWork, 2);
    writeLog(a);
    writeLog(b);
    // The count is taken from the database instead of being assumed to be 1, because the refusals
    // are judged by it staying the same, not by its size.
    const int before = logRows(a);
    ASSERT_GT(before, 0);
    // Makes the document the current row without selecting it. The lambda reads oldWindow at each
    // call, so it keeps working after openOld has replaced the window.
    auto current = [&](TObjectID Doc) {
        GridDataController *c = oldWindow->Grid->controller();
        c->locateSourceRow(c->findSourceRow(QStringLiteral("ID"), Doc, false, false));
    };

    // Ann administers neither the program nor the node.
    openOld();
    current(a);
    ScriptedUi ui;
    oldWindow->aClearLog->trigger();
    EXPECT_EQ(said(ui), std::string(QStringLiteral("Нет прав на операцию").toStdString()));
    EXPECT_EQ(logRows(a), before);

    // The window goes before the login changes, since its parameters point to the session of the
    // user who is leaving.
    oldWindow.reset();
    relogin(QStringLiteral("Root"));
    {
        openOld();
        current(a);
        std::unique_ptr<TSDSession> other(openSecond());
        TpdTestDoc held(other.get());
        held.Load(a);
        // The lock is taken in a second session, so the window's session meets it as a foreign
        // lock. The rollback after the command releases it, and the end of the block destroys both
        // the held document and its session before the last attempt.
        ASSERT_EQ(held.Lock(), lrLocked);
        ui.clear();
        oldWindow->aClearLog->trigger();
        EXPECT_EQ(ui.messages().size(), 1) << "the lock held elsewhere";
        other->Rollback();
        EXPECT_EQ(logRows(a), before);
    }
    openOld();
    current(a);
    ui.clear();
    oldWindow->aClearLog->trigger();
    EXPECT_EQ(said(ui), "");
    EXPECT_EQ(logRows(a), 0);
    EXPECT_GT(logRows(b), 0) << "only the current document's log";
}

// Running an entry by hand asks the user to pick one of the process's entries of the chosen kind
// and then calls the procedure it names. Covered are the refusals (no administrator, documents of
// different processes), the three kinds, and a failing procedure.
TEST_F(DocListCommandsTest, AnAdministratorRunsAProcessEntryByHand)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("ENTRIES"));
    TpdProcessIn *q = nodeProcess(QStringLiteral("OTHER"));
    TpdProcessOut *openEntry = entry(p, ekOpen, QStringLiteral("TestOpen1"));
    TpdProcessOut *exportEntry = entry(p, ekExport, QStringLiteral("TestExport"));
    exportEntry->SetInfo(QStringLiteral("в банк"));
    // The next process is given by its code; the procedure receives it as an ID, which is why
    // TargetID is compared with the ID of q at the end of the loop.
    exportEntry->SetKodNextProcess(QStringLiteral("OTHER"));
    TpdProcessOut *closeEntry = entry(p, ekClose, QStringLiteral("TestClose1"));
    p->Save();
    session->Commit();
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 1);
    const TObjectID other = storedDoc(q, TpdFlowDoc::psInWork, 2);

    openList();
    ScriptedUi ui;
    select({a});
    window->aRunExport->trigger();
    EXPECT_EQ(said(ui), std::string(QStringLiteral("Нет прав на операцию").toStdString())) << "Ann is no administrator";
    EXPECT_TRUE(g_requests.isEmpty());

    relogin(QStringLiteral("Root"));
    openList();
    ui.clear();
    select({a, other});
    window->aRunExport->trigger();
    EXPECT_EQ(said(ui), std::string(QStringLiteral("Выберите документы с одинаковым процессом").toStdString()));
    EXPECT_TRUE(g_requests.isEmpty());

    TFlowExportArgs exported;
    // Copies the arguments out of the call so that they can be checked after the loop. The
    // variable is captured by reference and stays alive until the test ends, as the stub does not
    // get replaced before the failure case.
    Stubs::exports[QStringLiteral("TestExport")] = [&](TFlowExportArgs &A) { exported = A; };
    // The table holds action pointers of the window opened for Root, so the list must not be
    // reopened while the loop runs.
    const struct
    {
        QAction *action;
        int kind;
        TpdProcessOut *entry;
        QString call;
    } cases[] = {{window->aRunOpen, ekOpen, openEntry, QStringLiteral("open:TestOpen1")},
                 {window->aRunExport, ekExport, exportEntry, QStringLiteral("export:TestExport")},
                 {window->aRunClose, ekClose, closeEntry, QStringLiteral("close:TestClose1")}};
    for (const auto &c : cases) {
        ui.clear();
        g_requests.clear();
        Stubs::calls.clear();
        // The scripted pick: the entry selection that the command requests is answered with this
        // entry's ID. It is set anew for each run.
        g_answers = {QVariant(c.entry->GetID())};
        select({a});
        c.action->trigger();
        EXPECT_EQ(said(ui), "") << c.call.toStdString();
        ASSERT_EQ(g_requests.size(), 1) << c.call.toStdString();
        EXPECT_EQ(requestedBook(0), 6110);
        // The selection is narrowed to the process and the kind, so for the export case the
        // request carries the ID of p and ekExport.
        EXPECT_EQ(g_requests[0].ModeValue, QVariant(QVariantList{p->GetID(), c.kind})) << c.call.toStdString();
        EXPECT_EQ(Stubs::calls, QStringList{c.call});
    }
    EXPECT_EQ(exported.Info, QStringLiteral("в банк"));
    EXPECT_EQ(exported.DocID, a);
    EXPECT_EQ(exported.TargetID, q->GetID());

    // A procedure that fails leaves nothing of what it did and says why.
    Stubs::exports[QStringLiteral("TestExport")] = [&](TFlowExportArgs &A) {
        // Saves a change before throwing, so the test can tell a rollback from a procedure that
        // did nothing: the document was stored with number 1, and reading 1 instead of 99 proves
        // that the save was undone.
        qobject_cast<TpdTestDoc *>(A.Doc)->SetNum(99);
        A.Doc->Save();
        throw EVeltraError(QStringLiteral("Банк недоступен"));
    };
    ui.clear();
    g_answers = {QVariant(exportEntry->GetID())};
    select({a});
    window->aRunExport->trigger();
    EXPECT_EQ(said(ui), std::string(QStringLiteral("Банк недоступен").toStdString()));
    EXPECT_EQ(stored(QStringLiteral("num"), a), 1);
}

// Forming postings treats the selected documents one by one: the one still in work is refused with
// a message, while the closed one is processed and stays so. This differs from closing a selection
// in the older base list, which is whole or nothing.
TEST_F(DocListCommandsTest, PostingsAreFormedForClosedDocumentsAndRemoved)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("WIRE"));
    const TObjectID inWork = storedDoc(p, TpdFlowDoc::psInWork, 1);
    const TObjectID closed = storedDoc(p, TpdFlowDoc::psClosed, 2);
    const TObjectID posted = storedDoc(p, TpdFlowDoc::psPosted, 3);
    // Takes the place of the procedure that forms postings and does no more than move the document
    // to the posted status, which is what the checks read back.
    Stubs::exports[QStringLiteral("ExportNew")] = [](TFlowExportArgs &A) {
        A.Doc->SetProcessStatusID(TpdFlowDoc::psPosted);
        A.Doc->Save();
    };
    openList();
    // Here only visibility is checked; the action is triggered directly below and is expected to
    // work for Ann all the same.
    EXPECT_FALSE(window->aFormPostings->isVisible()) << "Ann is no accountant";
    ScriptedUi ui;

    select({inWork, closed});
    window->aFormPostings->trigger();
    EXPECT_EQ(said(ui), std::string(QStringLiteral("Работа с документом не завершена. Формировать проводки нельзя.").toStdString()));
    EXPECT_EQ(stored(QStringLiteral("status"), inWork), TpdFlowDoc::psInWork);
    EXPECT_EQ(stored(QStringLiteral("status"), closed), TpdFlowDoc::psPosted) << "formed and committed";

    // Forming the postings has called a procedure too, so the record is emptied to leave the one
    // call made by the removal.
    Stubs::calls.clear();
    select({posted});
    window->aDeletePostings->trigger();
    EXPECT_EQ(stored(QStringLiteral("status"), posted), TpdFlowDoc::psClosed);
    EXPECT_EQ(Stubs::calls, QStringList{QStringLiteral("open:OpenForWire")});

    g_requests.clear();
    // Both documents are posted or closed by now, and showing does not depend on which: each
    // selected document gets a request of its own, with the document ID and its process ID.
    select({closed, posted});
    window->aShowPostings->trigger();
    ASSERT_EQ(g_requests.size(), 2);
    EXPECT_EQ(requestedBook(0), 1243);
    EXPECT_EQ(g_requests[0].ModeValue, QVariant(QVariantList{closed, p->GetID()}));
    EXPECT_EQ(g_requests[1].ModeValue, QVariant(QVariantList{posted, p->GetID()}));
}

// When a process has more than one accounting operation the user has to pick one, which makes
// sense for a single process only. Documents of two processes are therefore refused before
// anything is asked or formed, and a single one leads to a pick that is passed on as text.
TEST_F(DocListCommandsTest, PostingsOfProcessesWithSeveralAccountingOperationsNeedOneProcessAndAPick)
{
    // The registries live as long as the program, so a repeated run of this test must not register
    // the classes again.
    static bool registered = false;
    if (!registered) {
        RegisterPDClass<TpdFinTypeCalcNew>(QStringLiteral("Учетная операция"));
        TSQLObjectFactory::Instance()->RegisterClasses<TpdFinTypeCalcNew, TdmFinTypeCalcListTest>();
    }
    registered = true;
    const QString script = QStringLiteral("SQL\\FIN_TYPE_CALC_LIST_TEST\\CreateByProcessID.sql");
    // The script selects the process row twice through "union all", so every process seems to have
    // two operations. For process 5 the query returns the rows 5 and 5, and two rows are what
    // makes the list ask for a pick.
    VeltraStore().AddEntry(script, QByteArrayLiteral(
        "begin\n  Result := 'select id from flow_process_in where id = ' + ProcessId +\n"
        "    ' union all select id from flow_process_in where id = ' + ProcessId;\nend.\n"));
    // Overwrites the script with empty content on leaving the test, also when an ASSERT returns
    // early, because the store is shared with the other tests.
    struct Drop
    {
        QString f;
        ~Drop() { VeltraStore().AddEntry(f, {}); }
    } drop{script};
    TpdProcessIn *p = nodeProcess(QStringLiteral("CALC1"));
    TpdProcessIn *q = nodeProcess(QStringLiteral("CALC2"));
    const TObjectID a = storedDoc(p, TpdFlowDoc::psClosed, 1);
    const TObjectID b = storedDoc(q, TpdFlowDoc::psClosed, 2);
    QString info;
    // Stays empty unless the procedure runs, so the refusal can be checked by info alone; later it
    // holds the picked operation.
    Stubs::exports[QStringLiteral("ExportNew")] = [&](TFlowExportArgs &A) { info = A.Info; };
    openList();
    ScriptedUi ui;

    select({a, b});
    window->aFormPostings->trigger();
    EXPECT_EQ(said(ui), std::string(QStringLiteral("На процессы есть разные учетные операции").toStdString()));
    EXPECT_TRUE(g_requests.isEmpty());
    EXPECT_TRUE(info.isEmpty());

    ui.clear();
    // An arbitrary ID that no stored operation needs to have: the test follows it from the answer
    // to the procedure, where it arrives as the text "77".
    g_answers = {QVariant(qint64(77))};
    select({a});
    window->aFormPostings->trigger();
    EXPECT_EQ(said(ui), "");
    ASSERT_EQ(g_requests.size(), 1);
    EXPECT_EQ(requestedBook(0), 12019);
    EXPECT_EQ(g_requests[0].ListMode, 2);
    EXPECT_EQ(g_requests[0].ModeValue.toLongLong(), p->GetID());
    EXPECT_EQ(info, QStringLiteral("77")) << "the picked operation handed to the postings";
}

TEST_F(DocListCommandsTest, ShiftF4OpensTheBusinessProcessesOfTheNode)
{
    openList();
    ScriptedUi ui;
    // The key goes to the grid itself, so the focus is put there first and the shortcut is tested
    // from where the user would press it.
    window->Grid->setFocus();
    QTest::keyClick(window->Grid, Qt::Key_F4, Qt::ShiftModifier);
    ASSERT_EQ(g_requests.size(), 1) << said(ui);
    EXPECT_EQ(requestedBook(0), 6032);
    EXPECT_EQ(g_requests[0].ListMode, 16);
    EXPECT_EQ(g_requests[0].ModeValue, QVariant(QVariantList{s_node, node->Name()}));
    EXPECT_TRUE(g_requests[0].AutoCommit);
}

// Goes through the base window's own delete, close and reopen: a closed document cannot be
// deleted, an owner may close and reopen, and a user with read access gets a refusal that leaves
// the status alone.
TEST_F(DocListCommandsTest, TheOlderBaseListClosesReopensAndDeletesOnlyWhatItMay)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("BASE"));
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 1);
    const TObjectID closed = storedDoc(p, TpdFlowDoc::psClosed, 2);
    // Sets the owner directly in the table, so that what Ann may do and Bob may not rests on known
    // data.
    exec(QStringLiteral("update test_doc set owner = 'Ann'"));
    session->Commit();
    // Declared before the window, so it is destroyed after it. It is reused for Bob's window, with
    // the session and node filled in again.
    TParamsCxGrid baseParams;
    baseParams.Session = session;
    baseParams.Tree = node.get();
    auto open = [&] {
        auto w = std::make_unique<TFormFlowTestDocListBase>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&baseParams);
        w->show();
        QApplication::processEvents();
        return w;
    };
    std::unique_ptr<TFormFlowTestDocListBase> w = open();
    // Clears the selection before moving, so a command acts on this row alone. The ASSERT leaves
    // just the lambda when the row is missing; the test itself would go on.
    auto focus = [&](TObjectID Doc) {
        GridDataController *c = w->Grid->controller();
        c->clearSelection();
        ASSERT_TRUE(c->locateSourceRow(c->findSourceRow(QStringLiteral("ID"), Doc, false, false)));
    };
    ScriptedUi ui;

    focus(closed);
    w->aDelete->trigger();
    EXPECT_EQ(said(ui), std::string(QStringLiteral("Документ закрыт. Удаление документа невозможно.").toStdString()));
    EXPECT_EQ(count(QStringLiteral("test_doc")), 2);

    ui.clear();
    focus(a);
    w->ActCloseDoc->trigger();
    EXPECT_EQ(said(ui), "");
    EXPECT_EQ(stored(QStringLiteral("status"), a), TpdFlowDoc::psClosed);
    // The closed document is still the current row after the command, so the reopening below needs
    // no new focus call.
    EXPECT_EQ(w->CurrentRowID(), a);
    w->ActOpenDoc->trigger();
    EXPECT_EQ(stored(QStringLiteral("status"), a), TpdFlowDoc::psInWork);

    // Bob reads Ann's documents but may not close them.
    w.reset();
    relogin(QStringLiteral("Bob"));
    // The login has replaced the session and the node, so the old pointers in the parameters must
    // be renewed before a window is opened with them.
    baseParams.Session = session;
    baseParams.Tree = node.get();
    w = open();
    focus(a);
    ui.clear();
    w->ActCloseDoc->trigger();
    // Two messages are expected, the reason first and then the general failure of the command; the
    // helper joins them with a bar.
    EXPECT_EQ(said(ui), std::string(QStringLiteral("Нет прав на операцию|Ошибка при попытке завершить работу с документом")
                                         .toStdString()));
    EXPECT_EQ(stored(QStringLiteral("status"), a), TpdFlowDoc::psInWork);
}

// Closing a selection in the older base list is one transaction: when one
// document cannot be closed (its close procedure fails, another user holds
// it), the others stay in work too and nothing is left open.
TEST_F(DocListCommandsTest, TheOlderBaseListClosesASelectionWholeOrNotAtAll)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("WHOLE"));
    entry(p, ekClose, QStringLiteral("TestClose1"));
    p->Save();
    session->Commit();
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 1), b = storedDoc(p, TpdFlowDoc::psInWork, 2);
    exec(QStringLiteral("update test_doc set owner = 'Ann'"));
    session->Commit();
    TParamsCxGrid baseParams;
    baseParams.Session = session;
    baseParams.Tree = node.get();
    // Without this the list would hold one row at a time and the two documents could not be closed
    // in one command.
    baseParams.MultiSelect = true;
    auto w = std::make_unique<TFormFlowTestDocListBase>(nullptr, QStringLiteral("DEF"));
    w->SetParams(&baseParams);
    w->show();
    QApplication::processEvents();
    std::unique_ptr<TSDSession> other(openSecond());
    const struct
    {
        const char *why;
        bool procedureFails, heldByOther;
        QString said;
    } cases[] = {
        {"the close procedure of one fails", true, false,
         QStringLiteral("Сбой закрытия|Ошибка при попытке завершить работу с документом")},
        {"another user holds one", false, true,
         QStringLiteral("Запись заблокирована другим пользователем|Ошибка при попытке завершить работу с документом")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const bool fails = c.procedureFails;
        // Fails for b alone, so a could have been closed by itself. The values are captured by
        // copy because the stub stays installed after this pass of the loop has ended.
        Stubs::close[QStringLiteral("TestClose1")] = [fails, b](TFlowCloseArgs &A) {
            if (fails && A.Doc->GetID() == b)
                throw EVeltraError(QStringLiteral("Сбой закрытия"));
        };
        // Created in each pass but loaded and locked only in the second case. The rollback after
        // the command frees the lock and has nothing to undo in the first case.
        TpdTestDoc held(other.get());
        if (c.heldByOther) {
            held.Load(b);
            ASSERT_EQ(held.Lock(), lrLocked);
        }
        // Both selected; the first of them is the current row.
        GridDataController *g = w->Grid->controller();
        g->clearSelection();
        // Goes through b first and a last, so a ends up as the current row while the document that
        // cannot be closed is the other one. A command that looked at the current row alone would
        // succeed and be caught by the status check of a.
        for (TObjectID id : {b, a}) {
            const int row = g->findSourceRow(QStringLiteral("ID"), id, false, false);
            ASSERT_GE(row, 0);
            g->locateSourceRow(row);
            g->selectSourceRow(row);
        }
        ScriptedUi ui;
        w->ActCloseDoc->trigger();
        other->Rollback();
        EXPECT_EQ(ui.messages().join(QLatin1Char('|')), c.said);
        session->Commit(); // the next command's commit keeps nothing of this one
        EXPECT_EQ(stored(QStringLiteral("status"), a), TpdFlowDoc::psInWork);
        EXPECT_EQ(stored(QStringLiteral("status"), b), TpdFlowDoc::psInWork);
    }
}

// A double click starts one of two actions: edit for an imported document that the user may
// change, view for a closed one or for a user who may only read.
TEST_F(DocListCommandsTest, ADoubleClickOpensADocumentByItsStatus)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("DBL"));
    const TObjectID imported = storedDoc(p, TpdFlowDoc::psImported, 1);
    const TObjectID closed = storedDoc(p, TpdFlowDoc::psClosed, 2);
    openFromTree();
    ScriptedUi ui;
    // The spies show which action the double click chose. Their counts add up, so after the second
    // click edits still has to be 1 while views goes from 0 to 1.
    QSignalSpy edits(window->aEdit, &QAction::triggered), views(window->aForm, &QAction::triggered);
    auto doubleClick = [&](TObjectID Doc) {
        select({Doc});
        GridView *g = window->Grid;
        const int num = g->columns()->indexOfField(QStringLiteral("Num"));
        // The click goes to the viewport, which receives the mouse events of a scrolling view, and
        // hits the middle of the Num cell in the focused row. The column is looked up by field
        // name, so the test does not depend on the column order.
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->cellRect(g->focusedRow(), num).center());
        QApplication::processEvents();
    };

    doubleClick(imported);
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(views.count(), 0);

    doubleClick(closed);
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(views.count(), 1);

    // Bob may only read Ann's documents: he looks at the imported one and
    // takes nothing over (its state and its owner stay).
    relogin(QStringLiteral("Bob"));
    openFromTree();
    // New spies are needed because openFromTree has destroyed the earlier window together with the
    // actions the first pair watched.
    QSignalSpy bobEdits(window->aEdit, &QAction::triggered), bobViews(window->aForm, &QAction::triggered);
    doubleClick(imported);
    EXPECT_EQ(bobEdits.count(), 0);
    EXPECT_EQ(bobViews.count(), 1);
    EXPECT_EQ(stored(QStringLiteral("status"), imported), TpdFlowDoc::psImported);
    EXPECT_EQ(valueOf(QStringLiteral("select owner from test_doc where id = %1").arg(imported)).toString(),
              QStringLiteral("Ann"));
}

} // namespace

#include "test_doc_list_commands.moc"
