// The operations of document lists on test documents of the engine's
// database: each command as a list or a module runs it, with the document's
// dialog driven by keys, the questions answered by the Ui service, and the
// transaction checked from a second session.
#include "flow_doc_fixture.h"
#include "flow_dialog_forms.h"
#include "docflow_ui_register.h"
#include "flow_operations.h"
#include "flow_doc_dlg.h"
#include "flow_pd_process_update.h"
#include "flow_pd_update.h"
#include "fw_main_session.h"
#include "flow_server_fixture.h"
#include "form_base_db.h"
#include "fw_pd_list_dataset.h"
#include "qdl_controls.h"
#include "sys_condition.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QApplication>
#include <QFormLayout>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>

// The dialog of test documents: a new document takes its number and is
// saved when the dialog opens; OK saves what was typed.
class TFormFlowOpsTestDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowOpsTestDlg)
public:
    // The name Num ties the edit to that property of the document, so a number typed by a test
    // reaches the object through the form's binding and not through code here.
    TFormFlowOpsTestDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
    {
        setWindowTitle(QStringLiteral("Документ"));
        auto *lay = new QFormLayout(ClientArea);
        edNum = new TqdlDBEdit(ClientArea);
        lay->addRow(QStringLiteral("Номер"), edNum);
        Bind(edNum, QStringLiteral("Num"));
    }
    // Runs when the dialog opens. The number is taken here and not in the create procedure, so a
    // refusal before the dialog leaves the numerator untouched by it.
    void InitDialog() override
    {
        TFormBaseDB::InitDialog();
        auto *doc = static_cast<TpdTestDoc *>(EditObject);
        // Documents opened for editing or viewing keep the number they have; taking one for them
        // would move the numerator on.
        if (GetEditMode() == emInsert) {
            doc->SetNum(doc->GetNextNum());
            // The row exists from this point, before anything is typed. Cancelling therefore has
            // to remove a saved row as well as return its number, which the cancelled insert test
            // checks.
            doc->Save();
            // The number was set on the object and not in the control, so the binder has to show
            // it before keys are typed after it.
            Binder->Refresh();
        }
        // Recorded last, so the entry shows the state the user would meet, and a dialog that fails
        // while opening leaves no entry.
        Seen << Opened{GetEditMode(), EditParams()->ReadOnly, qint64(doc->ProcessStatusID())};
    }
    // The form's own save runs first, then the edited object is stored. This override adds no
    // commit; the test documents are committed by the operation, which runs with AutoCommit.
    bool Save() override
    {
        TFormBaseDB::Save();
        EditParams()->Object->Save();
        return true;
    }
    struct Opened
    {
        int Mode;
        bool ReadOnly;
        qint64 Status;
    };
    // Static because the operation creates the dialog itself and the tests hold no pointer to it.
    // The list outlives the dialogs, so it must be cleared before a test counts openings.
    inline static QList<Opened> Seen;
    TqdlDBEdit *edNum;
};

// The numbered documents' dialog with its lines: Ctrl+S saves and commits.
class TFormFlowOpsGridDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowOpsGridDlg)
public:
    using TFormFlowCxDocNumDatDlg::TFormFlowCxDocNumDatDlg;
    // Tells the numbered documents' form which class its lines have; the rest of the dialog is
    // inherited.
    static const QMetaObject *GetPDClass() { return &TpdTestLine::staticMetaObject; }
};

namespace {

using namespace flowfx;

// The create procedure is registered once for the whole run, while sessions change with the
// logins. It reads the current session from here, so relogin must keep this pointer up to date.
TDMSession *g_session = nullptr;
const QString kCloseQuestion = QStringLiteral("Завершить работу с документом?");

// The grid of a list: its selected identifiers.
struct SelectionGrid : IFlowOperationsGrid
{
    QVariantList ids;
    // Set by ClearSelection and not reset afterwards; each test starts with false because the
    // fixture, and the grid in it, is built anew.
    bool cleared = false;
    QVariantList SelectedIDs() const override { return ids; }
    void ClearSelection() override { cleared = true; }
};

enum class Act { Ok, Cancel };

// Called by the fixture and by the server test, which has no fixture. Either may run first or
// alone, so the flag lets both call it without registering the forms twice.
void registerDialogOnce()
{
    static bool done = false;
    if (!done) {
        RegisterDialogForm(TFormClassOf<TFormFlowOpsTestDlg>(), QStringLiteral("Документ теста"));
        RegisterDialogForm(TFormClassOf<TFormFlowOpsGridDlg>(), QStringLiteral("Документ теста со строками"));
    }
    done = true;
}

// Types into the dialog and confirms it with Ctrl+Enter.
void typeAndConfirm(TFormFlowOpsTestDlg *Dlg)
{
    // The edit already holds the document's number. End puts the cursor behind it, so the typed 7
    // is appended: 5 becomes 57, and a new number 1 becomes 17. The tests recognise a saved edit
    // by these values.
    Dlg->edNum->setFocus();
    QTest::keyClick(Dlg->edNum, Qt::Key_End);
    QTest::keyClicks(Dlg->edNum, QStringLiteral("7"));
    QTest::keyClick(Dlg->edNum, Qt::Key_Return, Qt::ControlModifier);
}

// Answers the next dialog when it shows: OK after typing into it, or Cancel.
void answerDialog(Act A)
{
    // Must be called before Execute, which blocks while the modal dialog is open. The zero timer
    // waits in the event queue and fires inside the dialog's own event loop. If no dialog opens,
    // it stays queued until events are processed next.
    QTimer::singleShot(0, [A] {
        auto *dlg = qobject_cast<TFormFlowOpsTestDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return; // no dialog was opened; the test's checks say whether one should have been
        // Key events and focus go to the active window, so the dialog is made active before keys
        // are sent.
        QApplication::setActiveWindow(dlg);
        if (A == Act::Ok) {
            typeAndConfirm(dlg);
        } else {
            QTest::keyClick(dlg, Qt::Key_Escape);
        }
        // If the keys did not close the dialog, Execute would wait for ever. The failure is
        // recorded and the dialog is ended by force so that the run goes on.
        if (dlg->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            // The qualified call goes straight to QDialog and passes by any override of done in
            // the form, which might refuse to close.
            dlg->QDialog::done(mrCancel);
        }
    });
}

// Logs in a user for each test and offers helpers to build a process, store a document and prepare
// an operation. The users' rights and the node are made once and shared by all tests; the
// documents and operations belong to the single test.
class OperationsTest : public DocTest
{
protected:
    // DeleteTest inherits this method, so googletest calls it once more for that suite. The base
    // setup runs each time, but the flag keeps the users, rights and node from being created
    // twice.
    static void SetUpTestSuite()
    {
        DocTest::SetUpTestSuite();
        static bool done = false;
        if (done)
            return;
        done = true;
        registerDialogOnce();
        TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("TestCreateDoc"), [](TFlowCreateArgs &A) {
            // Without a source the procedure makes a new document, already saved but with no
            // number and no commit. A refusal after this point can still roll the row back, as the
            // fiscal interlock test expects.
            if (A.SourceDocID == 0) {
                auto *d = new TpdTestDoc(g_session);
                d->SetFlowProcessInID(A.ProcessInID);
                d->SetProcessStatusID(TpdFlowDoc::psInWork);
                d->SetDat(dt::encodeDate(2024, 3, 5));
                d->Save();
                A.Doc = d;
            } else {
                A.Doc = TPDObject::CreateById<TpdTestDoc>(g_session, A.SourceDocID);
            }
        });
        // Carl keeps the books.
        std::unique_ptr<TSDSession> s(open());
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
        TpdUserGroup *carl = all->New();
        carl->SetName(QStringLiteral("Carl"));
        carl->SetPasswordText(QStringLiteral("pw"));
        carl->Save();
        // The accountants' group may already exist in the database, so it is looked up first and
        // created only when missing.
        TpdUserGroup *accountants = all->FindByName(SysGroups::Accountant);
        if (!accountants) {
            accountants = all->New();
            accountants->SetName(SysGroups::Accountant);
            accountants->SetGType(QStringLiteral("1"));
            accountants->Save();
        }
        std::unique_ptr<TpdUserGroupMemberList> members(TPDListCreate<TpdUserGroupMemberList>::All(s.get()));
        // Membership is what sets Carl apart from Ann: he gets closed documents read-only where
        // she is only offered a view, and he may reopen a posted one.
        members->AddMember(accountants, carl, true);
        // The documents' node: everybody writes there, Root administers it.
        TpdTree node(s.get());
        node.SetParentID(-1);
        node.SetNum(7701);
        node.SetName(QStringLiteral("Документы теста"));
        node.Save();
        // Gives four users a rights row on the node, and under each row a read and write entry for
        // each of the four: 4 rows and 16 entries. FindByName is dereferenced directly, so all
        // four users must exist by now; Carl was added above.
        for (const QString &who : {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Carl"), QStringLiteral("Root")}) {
            TpdTreeRights rights(s.get());
            rights.SetTreeId(node.GetID());
            rights.SetGroupId(all->FindByName(who)->GetID());
            rights.SetEnabled(QStringLiteral("1"));
            // Root alone is administrator of the node, which the edit matrix relies on when Root
            // edits closed and posted documents.
            rights.SetTreeAdmin(who == QStringLiteral("Root") ? QStringLiteral("1") : QStringLiteral("0"));
            rights.SetOnlyOwn(QStringLiteral("0"));
            // Stored before the inner loop because the entries below refer to this row by its
            // identifier.
            rights.Save();
            for (const QString &writer : {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Carl"), QStringLiteral("Root")}) {
                TpdTreeRightsAdd add(s.get());
                add.SetParentId(rights.GetID());
                add.SetGroupId(all->FindByName(writer)->GetID());
                add.SetCanRead(QStringLiteral("1"));
                add.SetCanWrite(QStringLiteral("1"));
                add.Save();
            }
        }
        // The tests work in other sessions, which see these rows only after the commit.
        s->Commit();
        // Only the identifier is kept. The node object belongs to the session of this setup, so
        // relogin loads a new one for each login.
        s_node = node.GetID();
    }

    void SetUp() override
    {
        DocTest::SetUp();
        // States committed by earlier tests would change the outcome here: the test of marking for
        // deletion starts by expecting that no state of the deletion type is found.
        exec(QStringLiteral("delete from flow_condition where type_object = 0"));
        session->Commit();
        // Ann is the default user, with neither the accountants' membership nor administration of
        // the node. Tests that need more log in again.
        relogin(QStringLiteral("Ann"));
        TFormFlowOpsTestDlg::Seen.clear();
        // The flags are static and outlive a test. They are cleared here and again in TearDown, so
        // a test that stops halfway does not block adding and editing in the next one.
        TFiscalFlags::FiscalMode = TFiscalFlags::CounterMismatch = TFiscalFlags::CashBlocked = false;
    }
    void TearDown() override
    {
        TFiscalFlags::FiscalMode = TFiscalFlags::CounterMismatch = TFiscalFlags::CashBlocked = false;
        // The operations point to the node and the session without owning them, so they go first,
        // then the node, and the base ends the session's part last.
        ops.reset();
        node.reset();
        DocTest::TearDown();
    }

    // Changes the user in the middle of a test. Everything that refers to the old login is
    // released first; afterwards the shared session pointer and the node are set for the new one.
    // References returned earlier by on() are invalid after this call.
    void relogin(const QString &Name)
    {
        ops.reset();
        node.reset();
        loginAs(Name);
        LoginAndSetUp();
        g_session = session;
        node.reset(TPDObject::CreateById<TpdTree>(session, s_node));
    }

    // A process of the node with the test dialog and create procedure; committed.
    TpdProcessIn *docProcess(const QString &Kod = QStringLiteral("OPS"))
    {
        TpdProcessIn *p = process(Kod);
        {
            TPDLoadingGuard quiet(p);
            p->SetTreeID(s_node);
        }
        p->SetForm(QStringLiteral("TFormFlowOpsTestDlg"));
        p->SetProcCreate(QStringLiteral("TestCreateDoc"));
        // Marked by hand so that Save writes the process whatever the setters above, one of them
        // under a loading guard, have flagged.
        p->SetModified(true);
        p->Save();
        // The commit lets second sessions see the process and keeps it when an operation under
        // test rolls back.
        session->Commit();
        return p;
    }
    // A stored document of the process in the status; committed.
    TObjectID storedDoc(TpdProcessIn *P, qint64 Status = TpdFlowDoc::psInWork, double Num = 0)
    {
        // The document is stored directly, without an operation: no dialog, no log row, and the
        // number is set without asking the numerator. Tests that care about the sequence must set
        // it to match.
        std::unique_ptr<TpdTestDoc> d(newDoc(P));
        d->SetProcessStatusID(Status);
        d->SetNum(Num);
        d->Save();
        session->Commit();
        return d->GetID();
    }
    // The operations on one document known by its identifier, as modules open one.
    TProcOperationsDoc &on(int Operation, TpdProcessIn *P, TObjectID Doc = 0)
    {
        // The fixture keeps one operation at a time. The returned reference is valid until the
        // next call, a relogin or the end of the test, so callers change its fields and execute it
        // straight away.
        ops = std::make_unique<TProcOperationsDoc>();
        ops->Session = session;
        ops->Operation = Operation;
        ops->Tree = node.get();
        ops->AutoCommit = true;
        // In this mode the document comes from DocID. Tests that work from a list switch it off
        // and set Dataset instead.
        ops->FastMode = true;
        ops->ProcessInID = P->GetID();
        ops->DocID = Doc;
        return *ops;
    }
    // A second user's lock of the document row: true when it is free.
    static bool freeForOthers(TObjectID Doc)
    {
        // A lock is visible only from another transaction, so a second session tries to take the
        // row. Getting lrLocked means this session obtained the lock, hence that nobody else held
        // it. The document must be committed, or the second session could not load it.
        std::unique_ptr<TSDSession> other(openSecond());
        TpdTestDoc d(other.get());
        d.Load(Doc);
        const int lock = d.Lock();
        // Gives up the lock just taken; otherwise the check itself would block the operations that
        // follow.
        other->Rollback();
        return lock == lrLocked;
    }
    static qint64 sequenceValue()
    {
        return valueOf(QStringLiteral("select fvalue from sequences where name = 'TEST_SEQ'")).toLongLong();
    }
    // A common state of documents; committed.
    TObjectID addState(const QString &Name, int Type, int IsCanDel = 0)
    {
        TpdCondition c(session);
        c.SetName(Name);
        // Type picks the role of the state, such as the one given to added documents or to deleted
        // ones. IsCanDel set to 1 makes the delete operation refuse documents in this state.
        c.TypeCondition()->SetValueIndex(Type);
        c.TypeObject()->SetValueIndex(TpdCondition::toDocument);
        c.SetIsCanDel(IsCanDel);
        c.Save();
        session->Commit();
        return c.GetID();
    }

    inline static TObjectID s_node = 0;
    std::unique_ptr<TpdTree> node;
    std::unique_ptr<TProcOperationsDoc> ops;
};

// The dialog takes a number and saves the row on opening, so cancelling has to undo both. Execute
// still returns true: cancelling the dialog is not a failure of the operation.
TEST_F(OperationsTest, InsertCancelledLeavesNoRowAndGivesTheNumberBack)
{
    TpdProcessIn *p = docProcess();
    ScriptedUi ui;
    const qint64 before = sequenceValue();
    answerDialog(Act::Cancel);
    EXPECT_TRUE(on(foInsert, p).Execute());
    ASSERT_EQ(TFormFlowOpsTestDlg::Seen.size(), 1) << "the only process of the node is taken without asking";
    EXPECT_EQ(TFormFlowOpsTestDlg::Seen[0].Mode, emInsert);
    EXPECT_EQ(count(QStringLiteral("test_doc")), 0);
    EXPECT_EQ(sequenceValue(), before);
    EXPECT_TRUE(ui.questions().isEmpty());
}

// Several processes on the node: the user picks one in the processes window;
// cancelling the pick ends the insert without a dialog.
TEST_F(OperationsTest, InsertOnANodeWithSeveralProcessesTakesTheOneTheUserPicks)
{
    registerDocflowUiModule();
    TpdProcessIn *first = docProcess();
    TpdProcessIn *second = docProcess(QStringLiteral("OPS2"));
    ScriptedUi ui;
    // The scripted answer of the chooser is the second process, while the operation is prepared
    // with the first. The stored document must carry the second, which shows that the pick wins.
    ui.choices = {QVariant(second->GetID())};
    answerDialog(Act::Ok);
    EXPECT_TRUE(on(foInsert, first).Execute());
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls[0].form, QStringLiteral("TFormProcessIn"));
    EXPECT_EQ(count(QStringLiteral("test_doc"), QStringLiteral("flow_process_in_id = %1").arg(second->GetID())), 1);

    TFormFlowOpsTestDlg::Seen.clear();
    // An empty choice stands for a cancelled pick. Seen was cleared above, so an empty list proves
    // that no dialog opened this time.
    ui.choices = {QVariant()};
    EXPECT_FALSE(on(foInsert, first).Execute());
    EXPECT_TRUE(TFormFlowOpsTestDlg::Seen.isEmpty());
    EXPECT_EQ(count(QStringLiteral("test_doc")), 1);
}

// Follows one document through add, dialog, question and close. The state of the adding type must
// be on it although the operation ended in a close.
TEST_F(OperationsTest, InsertConfirmedAndClosedIsLoggedAsAddedAndClosed)
{
    TpdProcessIn *p = docProcess();
    const TObjectID added = addState(QStringLiteral("Новый"), TpdCondition::tcAdding);
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    answerDialog(Act::Ok);
    EXPECT_TRUE(on(foInsert, p).Execute());
    EXPECT_EQ(ui.questions(), QStringList{kCloseQuestion});
    ASSERT_EQ(count(QStringLiteral("test_doc")), 1);
    const TObjectID id = valueOf(QStringLiteral("select id from test_doc")).toLongLong();
    EXPECT_EQ(statusOf(id), TpdFlowDoc::psClosed);
    EXPECT_EQ(valueOf(QStringLiteral("select condition_id from test_doc")).toLongLong(), added);
    // The numerator gave 1 and the dialog appended 7, so 17 shows that the typed text was saved
    // and not just the number taken on opening.
    EXPECT_EQ(valueOf(QStringLiteral("select num from test_doc")).toInt(), 17);
    // The inner query orders the rows by log identifier, so the list gives the events in the order
    // they were written: 0 for the added document, then 4 for its close.
    EXPECT_EQ(valueOf(QStringLiteral("select list(change_type, ',') from (select change_type from flow_doc_log "
                                     "where doc_id = %1 order by flow_doc_log_id)").arg(id)).toString(),
              QStringLiteral("0,4"));
    EXPECT_TRUE(freeForOthers(id));
}

// OK in the dialog and the close are separate steps. Answering No gives up only the second: the
// number goes from 5 to 57, the status stays, and neither the check nor the update is called.
TEST_F(OperationsTest, CloseDeclinedAfterTheDialogKeepsTheSavedEditAndRunsNoCheck)
{
    TpdProcessIn *p = docProcess();
    entry(p, ekCheck, QStringLiteral("TestCheck1"));
    entry(p, ekUpdate, QStringLiteral("TestUpdate1"));
    p->Save();
    session->Commit();
    const TObjectID id = storedDoc(p, TpdFlowDoc::psInWork, 5);
    ScriptedUi ui;
    ui.answers = {UiButton::No};
    answerDialog(Act::Ok);
    EXPECT_TRUE(on(foEdit, p, id).Execute());
    EXPECT_EQ(ui.questions(), QStringList{kCloseQuestion});
    EXPECT_TRUE(Stubs::calls.isEmpty()) << Stubs::calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(statusOf(id), TpdFlowDoc::psInWork);
    EXPECT_EQ(valueOf(QStringLiteral("select num from test_doc where id = %1").arg(id)).toInt(), 57);
    EXPECT_TRUE(freeForOthers(id));
}

// The close is started directly, without a dialog. The order of the recorded calls matters: the
// check comes before the update.
TEST_F(OperationsTest, CloseAnsweredYesRunsChecksAndUpdatesAfterTheQuestion)
{
    TpdProcessIn *p = docProcess();
    entry(p, ekCheck, QStringLiteral("TestCheck1"));
    entry(p, ekUpdate, QStringLiteral("TestUpdate1"));
    p->Save();
    session->Commit();
    const TObjectID id = storedDoc(p);
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    EXPECT_TRUE(on(foClose, p, id).Execute());
    EXPECT_EQ(Stubs::calls, (QStringList{QStringLiteral("check:TestCheck1"), QStringLiteral("update:TestUpdate1")}));
    EXPECT_EQ(statusOf(id), TpdFlowDoc::psClosed);
}

// No answers are scripted because no question may come. Execute returns false to say that nothing
// was done, and the check entry proves that the checks were not reached either.
TEST_F(OperationsTest, RepeatedExportOfAClosedDocumentWithoutExternalRouteAsksNothing)
{
    TpdProcessIn *p = docProcess();
    entry(p, ekCheck, QStringLiteral("TestCheck1"));
    p->Save();
    session->Commit();
    const TObjectID id = storedDoc(p, TpdFlowDoc::psExported);
    ScriptedUi ui;
    EXPECT_FALSE(on(foClose, p, id).Execute());
    EXPECT_TRUE(ui.questions().isEmpty());
    EXPECT_TRUE(Stubs::calls.isEmpty());
    EXPECT_EQ(statusOf(id), TpdFlowDoc::psExported);
    EXPECT_TRUE(freeForOthers(id));
}

// With NotClose set the operation succeeds and writes the log row of a close, type 4, but leaves
// the status alone. The log and the status therefore tell different things for such a process.
TEST_F(OperationsTest, CloseOfAProcessThatNeverClosesIsLoggedAndKeepsTheDocumentInWork)
{
    TpdProcessIn *p = docProcess();
    p->SetNotClose(1);
    p->Save();
    session->Commit();
    const TObjectID id = storedDoc(p);
    ScriptedUi ui;
    EXPECT_TRUE(on(foClose, p, id).Execute());
    EXPECT_EQ(statusOf(id), TpdFlowDoc::psInWork);
    EXPECT_EQ(count(QStringLiteral("flow_doc_log"), QStringLiteral("change_type = 4")), 1);
}

// Who may edit a document in which status: the dialog opens for editing,
// read-only, or the view is offered (answered No: nothing opens).
TEST_F(OperationsTest, EditMatrixByStatusAndRole)
{
    // Edits and ReadOnly both open the dialog in edit mode and differ in the ReadOnly flag;
    // Offered opens none and asks a question instead.
    enum Outcome { Edits, ReadOnly, Offered };
    struct Case
    {
        const char *user;
        qint64 status;
        Outcome outcome;
    } cases[] = {
        {"Ann", TpdFlowDoc::psInWork, Edits},    {"Ann", TpdFlowDoc::psClosed, Offered},
        {"Ann", TpdFlowDoc::psImported, Edits},  {"Ann", TpdFlowDoc::psPosted, Offered},
        {"Carl", TpdFlowDoc::psInWork, Edits},   {"Carl", TpdFlowDoc::psClosed, ReadOnly},
        {"Carl", TpdFlowDoc::psExported, ReadOnly}, {"Carl", TpdFlowDoc::psPosted, Offered},
        {"Root", TpdFlowDoc::psClosed, Edits},   {"Root", TpdFlowDoc::psPosted, Edits},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, status %2").arg(QString::fromLatin1(c.user)).arg(c.status).toStdString());
        // The login comes before the process and the document, because both are created in the
        // session of the user being tested.
        relogin(QString::fromLatin1(c.user));
        // The user and the status make the code of the process different in each case, as all
        // cases share one database within the test.
        TpdProcessIn *p = docProcess(QStringLiteral("OPS") + QString::fromLatin1(c.user) + QString::number(c.status));
        const TObjectID id = storedDoc(p, c.status);
        TFormFlowOpsTestDlg::Seen.clear();
        ScriptedUi ui;
        ui.answers = {UiButton::No, UiButton::No};
        answerDialog(Act::Cancel);
        on(foEdit, p, id).Execute();
        // For an offered view no dialog opens, so the timer set by answerDialog is still waiting.
        // It is run off here; left in the queue, it would fire in the dialog of a later case.
        QApplication::processEvents();
        if (c.outcome == Offered) {
            EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Документ закрыт. Редактирование или удаление "
                                                                 "невозможно.\r\nПоказать документ в режиме просмотра?")});
            EXPECT_TRUE(TFormFlowOpsTestDlg::Seen.isEmpty());
        } else {
            ASSERT_EQ(TFormFlowOpsTestDlg::Seen.size(), 1);
            EXPECT_EQ(TFormFlowOpsTestDlg::Seen[0].Mode, emEdit);
            // The mode is emEdit even when the user may only look, so the flag is the only
            // difference between these two outcomes. The mode emView belongs to an accepted offer.
            EXPECT_EQ(TFormFlowOpsTestDlg::Seen[0].ReadOnly, c.outcome == ReadOnly);
        }
        // Whatever the outcome, the operation must release the row, or the next user would find
        // the document locked.
        EXPECT_TRUE(freeForOthers(id));
    }
}

// The single Yes answers the offer to view. A question about closing after the view would make the
// count 2.
TEST_F(OperationsTest, ViewOfferedForAClosedDocumentOpensTheDialogInViewMode)
{
    TpdProcessIn *p = docProcess();
    const TObjectID id = storedDoc(p, TpdFlowDoc::psClosed);
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    answerDialog(Act::Cancel);
    EXPECT_TRUE(on(foEdit, p, id).Execute());
    ASSERT_EQ(TFormFlowOpsTestDlg::Seen.size(), 1);
    EXPECT_EQ(TFormFlowOpsTestDlg::Seen[0].Mode, emView);
    EXPECT_EQ(ui.questions().size(), 1) << "a view is never closed afterwards";
}

// The close is declined, so the change from imported to in work comes from saving the edit alone.
TEST_F(OperationsTest, EditedImportedDocumentIsStoredInWork)
{
    TpdProcessIn *p = docProcess();
    const TObjectID id = storedDoc(p, TpdFlowDoc::psImported);
    ScriptedUi ui;
    ui.answers = {UiButton::No};
    answerDialog(Act::Ok);
    EXPECT_TRUE(on(foEdit, p, id).Execute());
    EXPECT_EQ(statusOf(id), TpdFlowDoc::psInWork);
}

// The same posted document is refused to Ann and reopened for Carl, so the right depends on the
// user and not on the document.
TEST_F(OperationsTest, ReopenOfAPostedDocument)
{
    TpdProcessIn *p = docProcess();
    const TObjectID id = storedDoc(p, TpdFlowDoc::psPosted);
    {
        // The block ends the first scripted Ui before the user changes and a second one is set up.
        ScriptedUi ui;
        ui.answers = {UiButton::Yes};
        EXPECT_EQ(errorOf([&] { on(foReopen, p, id).Execute(); }),
                  QStringLiteral("Документ проведен. Невозможно возобновить работу"));
        EXPECT_EQ(statusOf(id), TpdFlowDoc::psPosted);
        EXPECT_TRUE(freeForOthers(id));
    }
    relogin(QStringLiteral("Carl"));
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    EXPECT_TRUE(on(foReopen, p, id).Execute());
    // Reopening calls the opening procedure of the process, not just a change of the status.
    EXPECT_TRUE(Stubs::calls.contains(QStringLiteral("open:OpenForWire")));
    EXPECT_EQ(statusOf(id), TpdFlowDoc::psInWork);
}

// The refusals come in two forms: adding, and editing while the cash desk is blocked, throw an
// error; editing with differing counters shows a message and returns true. In all of them the
// dialog must not open.
TEST_F(OperationsTest, FiscalInterlocksRefuseAddingAndEditing)
{
    TpdProcessIn *p = docProcess();
    const TObjectID id = storedDoc(p);
    TFiscalFlags::FiscalMode = true;
    TFiscalFlags::CounterMismatch = true;
    ScriptedUi ui;
    EXPECT_EQ(errorOf([&] { on(foInsert, p).Execute(); }),
              QStringLiteral("Значения счетчиков ФР и СКС не совпадают!\r\nДобавление невозможно"));
    EXPECT_EQ(count(QStringLiteral("test_doc")), 1) << "the new document is rolled back";
    EXPECT_TRUE(on(foEdit, p, id).Execute());
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Значения счетчиков ФР и СКС не совпадают!\r\n"
                                                        "Редактирование невозможно")});
    EXPECT_TRUE(TFormFlowOpsTestDlg::Seen.isEmpty());
    EXPECT_TRUE(freeForOthers(id));
    // The flags are tested one at a time, so the text shows which interlock refused the edit.
    TFiscalFlags::CounterMismatch = false;
    TFiscalFlags::CashBlocked = true;
    EXPECT_EQ(errorOf([&] { on(foEdit, p, id).Execute(); }),
              QStringLiteral("Работа СКС блокирована!\r\nРедактирование невозможно"));
}

TEST_F(OperationsTest, CopyTakesANewNumber)
{
    TpdProcessIn *p = docProcess();
    const TObjectID source = storedDoc(p, TpdFlowDoc::psClosed, 1);
    // The source got its number 1 without the numerator, so the sequence is moved to 1 by hand.
    // The copy then takes 2, and the 7 typed in the dialog makes it 27.
    exec(QStringLiteral("update sequences set fvalue = 1 where name = 'TEST_SEQ'"));
    session->Commit();
    std::unique_ptr<TpdTestDocList> list(TPDListCreate<TpdTestDocList>::Where(session, QStringLiteral("0=0")));
    TPDListDataset ds;
    ds.SetPDList(list.get());
    ds.Open();
    ScriptedUi ui;
    ui.answers = {UiButton::No};
    answerDialog(Act::Ok);
    TProcOperationsDoc &o = on(foCopy, p);
    // Outside fast mode, and with no DocID given, the document to copy comes from the dataset,
    // whose one row is the source.
    o.FastMode = false;
    o.Dataset = &ds;
    o.DefaultProcessInID = p->GetID();
    EXPECT_TRUE(o.Execute());
    EXPECT_EQ(valueOf(QStringLiteral("select list(num, ',') from (select cast(num as integer) num from test_doc order by id)"))
                  .toString(),
              QStringLiteral("1,27"));
    // Identifiers grow with each insert, so the largest one is the copy. It is in work although
    // its source is closed.
    EXPECT_EQ(statusOf(valueOf(QStringLiteral("select max(id) from test_doc")).toLongLong()), TpdFlowDoc::psInWork);
    // The list was opened before the copy and is not read again here; the operation itself has to
    // add the new document.
    EXPECT_EQ(list->Count(), 2) << "the copy joins the list";
    Q_UNUSED(source);
}

// A new document saved with Ctrl+S and then cancelled stays stored, and so
// does its number: no later document is given it again.
TEST_F(OperationsTest, ANewDocumentSavedByCtrlSThenCancelledKeepsItsNumber)
{
    TpdProcessIn *p = docProcess();
    // This dialog commits on Ctrl+S, while the plain test dialog leaves the commit to the
    // operation. The test needs a commit made before the cancel.
    p->SetForm(QStringLiteral("TFormFlowOpsGridDlg"));
    p->Save();
    session->Commit();
    const qint64 before = sequenceValue();
    ScriptedUi ui;
    ui.answers = {UiButton::No};
    // answerDialog looks for the plain test dialog and would do nothing here, so this test sends
    // its own keys: Ctrl+S to save and commit, then Escape to cancel.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TFormFlowOpsGridDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        QApplication::setActiveWindow(dlg);
        QTest::keyClick(dlg->Doc->edNum, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(dlg->Doc->edNum, Qt::Key_Escape);
        if (dlg->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dlg->QDialog::done(mrCancel);
        }
    });
    on(foInsert, p).Execute();
    ASSERT_EQ(count(QStringLiteral("test_doc")), 1) << "what Ctrl+S committed stays";
    // With the sequence at 0 before, the document holds 1 and the sequence stays at 1. Giving the
    // number back would let the next document take 1 again.
    EXPECT_EQ(valueOf(QStringLiteral("select cast(num as integer) from test_doc")).toLongLong(), before + 1);
    EXPECT_EQ(sequenceValue(), before + 1) << "the stored document keeps its number";
}

// A copy the user may not add is refused before it takes a number.
TEST_F(OperationsTest, ARefusedCopyTakesNoNumber)
{
    TpdProcessIn *p = docProcess();
    const TObjectID source = storedDoc(p, TpdFlowDoc::psInWork, 1);
    TpdTree foreign(session); // nobody has rights on it
    foreign.SetParentID(-1);
    foreign.SetNum(7703);
    foreign.SetName(QStringLiteral("Чужие документы"));
    foreign.Save();
    session->Commit();
    const struct
    {
        const char *why;
        bool foreignNode, mismatch;
        QString error;
    } cases[] = {
        {"no right to add on the node", true, false, QStringLiteral("Нет прав на добавление записи")},
        {"fiscal counters differ", false, true,
         QStringLiteral("Значения счетчиков ФР и СКС не совпадают!\r\nДобавление невозможно")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Both flags are needed for the second case; in the first both are false, so the missing
        // right is the only reason for the refusal.
        TFiscalFlags::FiscalMode = TFiscalFlags::CounterMismatch = c.mismatch;
        const qint64 before = sequenceValue();
        // No dialog answer is prepared: the refusal has to come before any dialog opens.
        TProcOperationsDoc &o = on(foCopy, p, source);
        o.DefaultProcessInID = p->GetID();
        if (c.foreignNode)
            o.Tree = &foreign;
        EXPECT_EQ(errorOf([&] { o.Execute(); }), c.error);
        EXPECT_EQ(sequenceValue(), before);
        EXPECT_EQ(count(QStringLiteral("test_doc")), 1);
    }
    TFiscalFlags::FiscalMode = TFiscalFlags::CounterMismatch = false;
    // The operation may still point to the foreign node, a local object, so it is released before
    // the node is deleted and destroyed.
    ops.reset();
    foreign.Delete();
    session->Commit();
}

// Every close check runs: one that only warns does not keep a later one
// from stopping the close by its error.
TEST_F(OperationsTest, AWarningCheckDoesNotSkipTheCheckThatStopsTheClose)
{
    TpdProcessIn *p = docProcess();
    entry(p, ekCheck, QStringLiteral("TestCheck1"));
    entry(p, ekCheck, QStringLiteral("TestCheck2"));
    p->Save();
    session->Commit();
    // A check that returns false only warns, while one that throws stops the close. The order of
    // entry puts the warning first, so stopping at it would hide the error of the second.
    Stubs::check[QStringLiteral("TestCheck1")] = [](TFlowCheckArgs &) { return false; };
    Stubs::check[QStringLiteral("TestCheck2")] = [](TFlowCheckArgs &) -> bool {
        throw EVeltraError(QStringLiteral("Не заполнен договор"));
    };
    const TObjectID id = storedDoc(p);
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    EXPECT_EQ(errorOf([&] { on(foClose, p, id).Execute(); }), QStringLiteral("Не заполнен договор"));
    EXPECT_EQ(Stubs::calls, (QStringList{QStringLiteral("check:TestCheck1"), QStringLiteral("check:TestCheck2")}));
    // The Yes has been given by now, yet the error must leave the document in work and its lock
    // released.
    EXPECT_EQ(statusOf(id), TpdFlowDoc::psInWork);
    EXPECT_TRUE(freeForOthers(id));
}

// The jobs of a process run in the second session: what they commit there
// does not commit the close, which a failure after them still rolls back.
TEST_F(OperationsTest, TheJobsOfAProcessRunApartFromTheCloseTheyFollow)
{
    // The factory is shared by the whole program and keeps its procedures after the test, so they
    // are registered once even if the test is repeated.
    static bool registered = false;
    if (!registered) {
        registered = true;
        TFlowUpdateFactory::Instance()->RegisterProc(QStringLiteral("OpsJobDone"), [](TFlowTimerArgs &) { return true; });
        TFlowUpdateFactory::Instance()->RegisterProc(QStringLiteral("OpsJobFails"), [](TFlowTimerArgs &) -> bool {
            throw EVeltraError(QStringLiteral("Сбой задания"));
        });
    }
    relogin(QStringLiteral("Root")); // jobs are an administrator's
    std::unique_ptr<TSDSession> second(openSecond());
    SetSecondSession(second.get());
    // Declared after the session it guards, so it is destroyed first: the global pointer is
    // cleared while the session still exists, even if the test stops early.
    const auto noSecond = qScopeGuard([] { SetSecondSession(nullptr); });
    TpdProcessIn *p = docProcess(QStringLiteral("JOBS"));
    // The first job, which succeeds and commits, chains the one that fails.
    TpdVeltraUpdate fails(session), done(session);
    // The failing job is stored first, because the job that succeeds needs its identifier to chain
    // to it.
    fails.SetName(QStringLiteral("OpsJobFails"));
    fails.Save();
    done.SetName(QStringLiteral("OpsJobDone"));
    done.SetNextProcId(fails.GetID());
    done.Save();
    // Only the succeeding job is linked to the process. The failing one is reached through the
    // chain, after the first has committed its work in the second session.
    TpdFlowProcessUpdate link(session);
    link.SetFlowProcessInId(p->GetID());
    link.SetVeltraUpdateId(done.GetID());
    link.Save();
    // The second session can read the jobs only once they are committed.
    session->Commit();
    // The jobs go again: other tests empty the table, which a chain would refuse.
    const auto noJobs = qScopeGuard([&] {
        // Drops what an interrupted test may have left in the transaction. The deletes then go
        // from the referring rows to those referred to: the link to the process, the chain between
        // the jobs, and the two jobs last.
        session->Rollback();
        exec(QStringLiteral("delete from flow_process_update"));
        exec(QStringLiteral("update veltra_update set next_proc_id = null where veltra_update_id = %1").arg(done.GetID()));
        exec(QStringLiteral("delete from veltra_update where veltra_update_id in (%1, %2)").arg(done.GetID()).arg(fails.GetID()));
        session->Commit();
    });
    const TObjectID id = storedDoc(p);
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    // If the first job's commit had taken the close with it, the document would now be closed in
    // spite of this error.
    EXPECT_EQ(errorOf([&] { on(foClose, p, id).Execute(); }), QStringLiteral("Сбой задания"));
    EXPECT_EQ(statusOf(id), TpdFlowDoc::psInWork) << "the close is rolled back whole";
    EXPECT_TRUE(freeForOthers(id));
}

// Adds a list on screen to the operations: three documents numbered 1 to 3, a dataset over them
// and a grid whose selection the test chooses.
class DeleteTest : public OperationsTest
{
protected:
    void SetUp() override
    {
        OperationsTest::SetUp();
        p = docProcess();
        for (int i = 0; i < 3; ++i)
            ids << storedDoc(p, TpdFlowDoc::psInWork, i + 1);
        // Filled after the documents are stored, so that it holds all three; the tests count on it
        // going down to two after a delete.
        list.reset(TPDListCreate<TpdTestDocList>::Where(session, QStringLiteral("0=0")));
        ds = std::make_unique<TPDListDataset>();
        ds->SetPDList(list.get());
        ds->Open();
    }
    void TearDown() override
    {
        // The dataset reads from the list, so it is released before it, and both before the base
        // ends the session's part.
        ds.reset();
        list.reset();
        OperationsTest::TearDown();
    }
    // Prepares a delete of the chosen rows. The identifiers come from the grid, in the order given
    // here, which need not be the order in which they are deleted.
    TProcOperationsDoc &deleting(const QVariantList &Selected)
    {
        TProcOperationsDoc &o = on(foDelete, p);
        o.FastMode = false;
        o.Dataset = ds.get();
        o.MultiSelect = true;
        grid.ids = Selected;
        o.Grid = &grid;
        return o;
    }
    bool exists(TObjectID ID) { return count(QStringLiteral("test_doc"), QStringLiteral("id = %1").arg(ID)) == 1; }

    TpdProcessIn *p = nullptr;
    QList<TObjectID> ids;
    std::unique_ptr<TpdTestDocList> list;
    std::unique_ptr<TPDListDataset> ds;
    SelectionGrid grid;
};

// The selection is given as third, first, second. In ascending order the first is deleted, the
// second refuses and the third is not reached; in the given order the third would be gone.
TEST_F(DeleteTest, SelectionRunsInIdentifierOrderAskingOnceAndStopsAtTheFirstRefusal)
{
    // The middle document is closed: its delete fails after the first went.
    exec(QStringLiteral("update test_doc set status = 2 where id = %1").arg(ids[1]));
    session->Commit();
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    EXPECT_EQ(errorOf([&] { deleting({ids[2], ids[0], ids[1]}).Execute(); }),
              QStringLiteral("Документ закрыт. Редактирование или удаление невозможно."));
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить запись?")});
    // The delete before the refusal stays in force, so each document is a unit of its own and the
    // error does not bring back those already deleted.
    EXPECT_FALSE(exists(ids[0]));
    EXPECT_TRUE(exists(ids[1]));
    EXPECT_TRUE(exists(ids[2]));
    EXPECT_TRUE(grid.cleared);
    EXPECT_TRUE(freeForOthers(ids[1]));
}

// Two documents are selected but one No ends the whole run. The first in identifier order is the
// one that could have been locked before the question, so its lock is checked.
TEST_F(DeleteTest, NoToTheQuestionLeavesNoLockBehind)
{
    ScriptedUi ui;
    ui.answers = {UiButton::No};
    EXPECT_FALSE(deleting({ids[1], ids[0]}).Execute());
    EXPECT_EQ(ui.questions().size(), 1);
    for (TObjectID id : ids)
        EXPECT_TRUE(exists(id));
    EXPECT_TRUE(freeForOthers(ids[0]));
}

// A delete that fails keeps the document's number: no later document gets it too.
TEST_F(DeleteTest, AFailedDeleteKeepsTheNumber)
{
    // Makes the number 3 of the last document the last one given, so that it is a number the
    // numerator would take back if the delete succeeded.
    exec(QStringLiteral("update sequences set fvalue = 3 where name = 'TEST_SEQ'"));
    exec(QStringLiteral("recreate table test_doc_ref (doc_id numeric(18,0) references test_doc (id))"));
    // Firebird makes a new table usable after the commit of the statement that created it, so the
    // insert must wait for it.
    session->Commit();
    exec(QStringLiteral("insert into test_doc_ref values (%1)").arg(ids[2]));
    session->Commit();
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    EXPECT_FALSE(errorOf([&] { deleting({ids[2]}).Execute(); }).isEmpty()) << "the reference refuses the delete";
    EXPECT_TRUE(exists(ids[2]));
    EXPECT_EQ(sequenceValue(), 3) << "the number stays with the document";
    ops.reset();
    // The reference disappears with the table, so the same delete can go through below and serve
    // as the opposite case.
    exec(QStringLiteral("drop table test_doc_ref"));
    session->Commit();

    // A delete that goes through gives the last number back.
    ui.answers = {UiButton::Yes};
    EXPECT_TRUE(deleting({ids[2]}).Execute());
    EXPECT_FALSE(exists(ids[2]));
    // Number 3 was the last one given and its document is gone, so the sequence steps back from 3
    // to 2.
    EXPECT_EQ(sequenceValue(), 2);
}

TEST_F(DeleteTest, DeletedDocumentKeepsItsLogAndAddsADeleteRow)
{
    TpdTestDoc doc(session);
    doc.Load(ids[0]);
    // The document was stored directly and has no log yet. This row, type 0, stands for its
    // history and must survive the delete, which adds type 6 after it.
    TpdFlowDocLog::LogDocEvent(&doc, foInsert, QStringLiteral("добавлен"));
    session->Commit();
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    EXPECT_TRUE(deleting({ids[0]}).Execute());
    EXPECT_FALSE(exists(ids[0]));
    EXPECT_EQ(valueOf(QStringLiteral("select list(change_type, ',') from (select change_type from flow_doc_log "
                                     "where doc_id = %1 order by flow_doc_log_id)").arg(ids[0])).toString(),
              QStringLiteral("0,6"));
    EXPECT_EQ(list->Count(), 2) << "the row leaves the list";
}

TEST_F(DeleteTest, StateThatForbidsDeletionShowsABalloon)
{
    // The last argument is IsCanDel. The value 1 is the one that forbids deletion, whatever the
    // name suggests.
    const TObjectID archive = addState(QStringLiteral("Архив"), 0, 1);
    // There is no condition in the statement, so all three documents get the state.
    exec(QStringLiteral("update test_doc set condition_id = %1").arg(archive));
    session->Commit();
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    // This refusal is no exception, unlike that of a closed document: Execute returns false and
    // the user sees a balloon naming the state.
    EXPECT_FALSE(deleting({ids[0]}).Execute());
    ASSERT_FALSE(ui.records.isEmpty());
    EXPECT_EQ(ui.records.last().what, QStringLiteral("balloon"));
    EXPECT_EQ(ui.records.last().text, QStringLiteral("Удаление док-тов со статусом Архив запрещено"));
    EXPECT_TRUE(exists(ids[0]));
    EXPECT_TRUE(freeForOthers(ids[0]));
}

TEST_F(DeleteTest, MarkingForDeletionKeepsTheRowWithTheDeletedState)
{
    // With this setting a delete keeps the row and gives it the state of the deletion type, so
    // such a state has to exist first.
    p->SetIsMarkDelete(1);
    p->Save();
    session->Commit();
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    EXPECT_EQ(errorOf([&] { deleting({ids[0]}).Execute(); }), QStringLiteral("Не найдено состояние с типом \"Удаление\""));
    addState(QStringLiteral("Удалён"), TpdCondition::tcDeleted);
    // The answers are set again because the first attempt has used up its Yes before failing.
    ui.answers = {UiButton::Yes};
    EXPECT_TRUE(deleting({ids[0]}).Execute());
    EXPECT_TRUE(exists(ids[0]));
    EXPECT_EQ(valueOf(QStringLiteral("select c.name from test_doc d join flow_condition c on c.flow_condition_id = "
                                     "d.condition_id where d.id = %1").arg(ids[0])).toString(),
              QStringLiteral("Удалён"));
}

// Two users on a Firebird server edit one document: the second is told at
// once that the first holds it, and once the first is done both changes stay.
TEST(FlowOperationsOnServer, SecondEditorIsRefusedAtOnceAndNothingIsLost)
{
    ServerDatabase db;
    try {
        db.make({QStringLiteral("Ann")});
    } catch (const EVeltraError &e) {
        FAIL() << e.message().toStdString();
    }
    // This test has no fixture, so it makes the dialog known itself, along with its own session
    // and login below.
    registerDialogOnce();
    std::unique_ptr<TSDSession> s(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    s->Params = {QStringLiteral("USER NAME=") + db.server->user(), QStringLiteral("PASSWORD=") + db.server->password(),
                 QStringLiteral("REMOTE DATABASE=") + db.database};
    s->Connect();
    LoginUser(s.get(), QStringLiteral("Ann"), QStringLiteral("pw"));
    LoginAndSetUp();
    TObjectID id = 0;
    {
        TpdProcessIn p(s.get());
        p.Load(db.processID);
        p.SetForm(QStringLiteral("TFormFlowOpsTestDlg"));
        p.Save();
        TpdTestDoc d(s.get());
        d.SetFlowProcessInID(db.processID);
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        d.SetDat(dt::encodeDate(2024, 3, 5));
        d.SetNum(5);
        d.Save();
        // The other program works over its own connection and can find the document only after
        // this commit.
        s->Commit();
        id = d.GetID();
    }
    // The helper of the fixture is not available here. The operation gets no tree, just the
    // process and the document, and is built anew for each call.
    auto edit = [&] {
        TProcOperationsDoc ops;
        ops.Session = s.get();
        ops.Operation = foEdit;
        ops.AutoCommit = true;
        ops.FastMode = true;
        ops.ProcessInID = db.processID;
        ops.DocID = id;
        return ops.Execute();
    };
    Peer other;
    ASSERT_EQ(other.ask(db.connectLine()), QStringLiteral("ok"));

    // The other user holds the document: no dialog, the lock text, nothing kept open.
    ASSERT_EQ(other.ask(QStringLiteral("edit %1").arg(id)), QStringLiteral("ok"));
    {
        ScriptedUi ui;
        TFormFlowOpsTestDlg::Seen.clear();
        // No dialog is expected; the prepared Cancel would close one that opened by mistake, so
        // that the test fails and does not hang.
        answerDialog(Act::Cancel);
        EXPECT_FALSE(edit());
        // Runs off the unused timer. Left waiting, it would press Escape in the dialog of the
        // second edit.
        QApplication::processEvents();
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Запись заблокирована другим пользователем")});
        EXPECT_TRUE(TFormFlowOpsTestDlg::Seen.isEmpty());
    }
    // Stores the other user's change and releases the row, so the next edit starts from the
    // changed document.
    ASSERT_EQ(other.ask(QStringLiteral("commit")), QStringLiteral("ok"));

    // Now this user holds it while the dialog is open; the other is refused.
    QString othersAnswer;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TFormFlowOpsTestDlg *>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        // Asked while the dialog is open and before anything is confirmed, so the answer shows
        // that the lock lasts as long as the dialog. The call waits for the other program, which
        // must therefore answer at once and not wait for the row.
        othersAnswer = other.ask(QStringLiteral("lock %1").arg(id));
        typeAndConfirm(dlg);
    });
    {
        ScriptedUi ui;
        ui.answers = {UiButton::No};
        EXPECT_TRUE(edit());
    }
    EXPECT_EQ(othersAnswer, QStringLiteral("ok Запись заблокирована другим пользователем"));
    // After the edit is committed the other user gets the lock, so neither the dialog nor the
    // declined close has kept it.
    EXPECT_EQ(other.ask(QStringLiteral("lock %1").arg(id)), QStringLiteral("ok free"));
    TpdTestDoc stored(s.get());
    // The document is read again from the database; a copy kept by the session could hide what was
    // really stored.
    s->ClearCache();
    stored.Load(id);
    // The date was 5 March 2024 and the number 5 at the start. Finding 1 April and 57 together
    // shows that the second save did not write old values over the first user's change.
    EXPECT_EQ(stored.Dat(), dt::encodeDate(2024, 4, 1)) << "the other user's change";
    EXPECT_EQ(stored.Num(), 57) << "this user's change";
    // The login refers to this session, so it ends before the session is disconnected.
    Logout();
    s->Disconnect();
}

} // namespace

#include "test_flow_operations.moc"
