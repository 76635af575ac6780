// Insert, copy and edit of a list's rows through its edit dialog, on test
// documents of a real database: the list window's actions run the
// operations, the dialog is answered by keys, and what was stored is read
// from another session.
#include "anns_node.h"
#include "flow_doc_fixture.h"
#include "error_of.h"
#include "form_base_cx_operations_dlg.h"
#include "form_operations_params.h"
#include "form_base_db.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QTest>
#include <QTimer>

// The edit dialog: OK saves what was typed.
class TFormListOpsTestDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormListOpsTestDlg)
public:
    // The single editor is bound to the Num property, which is how a number typed by the tests
    // reaches the edited object.
    TFormListOpsTestDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
    {
        auto *lay = new QFormLayout(ClientArea);
        edNum = new TqdlDBEdit(ClientArea);
        lay->addRow(QStringLiteral("Номер"), edNum);
        Bind(edNum, QStringLiteral("Num"));
    }
    // Runs the base form's saving first and then stores the object. It does not commit: that is
    // left to the list's operations or, with AutoCommit off, to the test.
    bool Save() override
    {
        TFormBaseDB::Save();
        EditParams()->Object->Save();
        return true;
    }
    TqdlDBEdit *edNum;
};

// A plain list of test documents whose row commands go through the dialog.
class TFormListOpsTest : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormListOpsTest)
public:
    TFormListOpsTest(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
    {
        for (const char *f : {"ID", "Num"}) {
            GridColumn c;
            c.name = c.fieldName = QLatin1String(f);
            c.caption = QLatin1String(f);
            c.width = 60;
            Grid->columns()->addColumn(c);
        }
        const QList<QPair<QAction *, std::function<void()>>> commands = {
            {aInsert, [this] { ops().InsertRecord(); }},
            {aCopy, [this] { ops().CopyRecord(); }},
            {aEdit, [this] { ops().EditRecord(); }}};
        for (const auto &[action, run] : commands) {
            // Drops whatever was already connected from this action to the window; otherwise a
            // single trigger could run an earlier handler as well as the one connected below.
            disconnect(action, &QAction::triggered, this, nullptr);
            // The function is copied into the lambda because the command list is local to the
            // constructor and is gone by the time an action is triggered.
            connect(action, &QAction::triggered, this, [run = run] { run(); });
        }
        // Triggering a disabled action does nothing, so the copy command has to be enabled for the
        // tests to reach the operation behind it.
        aCopy->setEnabled(true);
    }
    static const QMetaObject *GetPDClass() { return &TpdTestDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdTestDocList::staticMetaObject; }

    // Built on first use, not in the constructor, because the dataset, the tree and the commit
    // mode are taken from the window once it has its parameters. The same object is returned
    // afterwards, so LastResult can be read after an action; later changes to those settings are
    // not picked up.
    TCxOperationsDlg &ops()
    {
        if (!Ops) {
            Ops = std::make_unique<TCxOperationsDlg>();
            Ops->Dataset = FDataset;
            Ops->AutoCommit = AutoCommit();
            Ops->DialogClass = TFormClassOf<TFormListOpsTestDlg>();
            Ops->Tree = Tree;
            Ops->SetListForm(this);
        }
        return *Ops;
    }
    std::unique_ptr<TCxOperationsDlg> Ops;
};

namespace {

using namespace flowfx;

enum class DialogAct { Ok, Cancel };

// Parameters whose insert stores the new record before its dialog, as some
// windows' do.
class SavingParams : public TProcOperationsParams
{
protected:
    void BeforeInsertRun(TParamsEdit *Params) override
    {
        // Nothing has been typed into the new object yet, so it is marked as modified by hand
        // before it is saved. The record then exists before the dialog opens, and Cancel has to
        // take it away again.
        Params->Object->SetModified(true);
        Params->Object->Save();
    }
};

// Answers the next dialog: types a number and confirms, or cancels.
void answerListDialog(DialogAct A, int *Opened)
{
    // The timer fires only once an event loop runs, which is normally the dialog's own. So this
    // must be called before the action that opens the dialog, once for each dialog, and Opened
    // must live until the timer has fired.
    QTimer::singleShot(0, [A, Opened] {
        auto *dlg = qobject_cast<TFormListOpsTestDlg *>(QApplication::activeModalWidget());
        // Without a dialog the counter stays as it was, which is how a test sees that none was
        // opened.
        if (!dlg)
            return;
        ++*Opened;
        QApplication::setActiveWindow(dlg);
        if (A == DialogAct::Ok) {
            dlg->edNum->setFocus();
            // The old number is selected so that typing replaces it: in a copy of document 7 the
            // field is not expected to be empty.
            dlg->edNum->selectAll();
            QTest::keyClicks(dlg->edNum, QStringLiteral("42"));
            QTest::keyClick(dlg->edNum, Qt::Key_Return, Qt::ControlModifier);
        } else {
            QTest::keyClick(dlg, Qt::Key_Escape);
        }
        // A dialog that ignored the keys would keep its modal loop running and hang the test. It
        // is reported and closed through QDialog's own done, past any override in the form.
        if (dlg->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dlg->QDialog::done(mrCancel);
        }
    });
}

class ListDialogOpsTest : public DocTest
{
protected:
    // This hides the base class's function of the same name, so that one is called explicitly. The
    // static flag keeps the node from being made twice if the suite is set up again in the same
    // process; it is committed for other sessions to see.
    static void SetUpTestSuite()
    {
        DocTest::SetUpTestSuite();
        static bool done = false;
        if (done)
            return;
        done = true;
        std::unique_ptr<TSDSession> s(open());
        s_node = makeAnnsNode(s.get(), 7721);
        s->Commit();
    }
    void SetUp() override
    {
        DocTest::SetUp();
        relogin(QStringLiteral("Ann"));
        P = process(QStringLiteral("LIST"));
    }
    // The window goes first because it uses the node, the parameters and possibly the second
    // session. The base fixture is taken down last.
    void TearDown() override
    {
        window.reset();
        node.reset();
        listSession.reset();
        DocTest::TearDown();
    }
    // The window and the node come from the previous login, so both are dropped before the user
    // changes and the node is loaded again afterwards. A test must therefore call openList again
    // after this.
    void relogin(const QString &Name)
    {
        window.reset();
        node.reset();
        loginAs(Name);
        LoginAndSetUp();
        node.reset(TPDObject::CreateById<TpdTree>(session, s_node));
    }
    // Commits the document, so that a list working in a different session can find it too. Only
    // the identifier is handed back; the object is freed here.
    TObjectID storedDoc(double Num)
    {
        std::unique_ptr<TpdTestDoc> d(newDoc(P));
        d->SetNum(Num);
        d->Save();
        session->Commit();
        return d->GetID();
    }
    // The list on the node in Session (the main one when null).
    TFormListOpsTest *openList(bool AutoCommit, TDMSession *Session = nullptr)
    {
        window.reset(); // before the parameters it points at
        // Kept in a member because the window holds on to the pointer it is given in SetParams.
        params = std::make_unique<TParamsCxGrid>();
        params->Session = Session ? Session : session;
        params->Tree = node.get();
        params->AutoCommit = AutoCommit;
        window = std::make_unique<TFormListOpsTest>(nullptr, QStringLiteral("DEF"));
        window->SetParams(params.get());
        window->resize(500, 300);
        window->show();
        QApplication::processEvents();
        return window.get();
    }
    // Makes the row with this identifier the current one. A failed ASSERT leaves only this
    // function, not the calling test, though the test is still marked as failed.
    void focus(TObjectID ID)
    {
        GridDataController *c = window->Grid->controller();
        ASSERT_TRUE(c->locateSourceRow(c->findSourceRow(QStringLiteral("ID"), ID, false, false)));
    }
    static int docs() { return count(QStringLiteral("test_doc")); }

    inline static TObjectID s_node = 0;
    TpdProcessIn *P = nullptr;
    std::unique_ptr<TpdTree> node;
    std::unique_ptr<TSDSession> listSession;
    std::unique_ptr<TParamsCxGrid> params;
    // Declared after what it points at, so it is destroyed before the parameters, the node and the
    // session.
    std::unique_ptr<TFormListOpsTest> window;
};

TEST_F(ListDialogOpsTest, CopyNeedsTheInsertRight)
{
    const TObjectID id = storedDoc(7);
    relogin(QStringLiteral("Bob"));
    openList(true);
    focus(id);
    ScriptedUi ui;
    int opened = 0;
    answerListDialog(DialogAct::Ok, &opened);
    window->aCopy->trigger();
    // No dialog loop ran to consume the queued answer, so it is let through here. Left pending, it
    // could fire later and write to a counter that no longer exists.
    QApplication::processEvents();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Нет прав на добавление записи")});
    EXPECT_EQ(docs(), 1);
}

// Goes through both commit modes with one insert and one copy each, both cancelled. The only
// document left must be the one stored at the start.
TEST_F(ListDialogOpsTest, CancelledInsertAndCopyLeaveNoRecord)
{
    const TObjectID id = storedDoc(7);
    for (bool autoCommit : {false, true}) {
        openList(autoCommit);
        focus(id);
        ScriptedUi ui;
        int opened = 0;
        answerListDialog(DialogAct::Cancel, &opened);
        window->aInsert->trigger();
        answerListDialog(DialogAct::Cancel, &opened);
        window->aCopy->trigger();
        EXPECT_EQ(opened, 2) << autoCommit;
        session->Commit(); // whatever the list left for its caller to commit
        EXPECT_EQ(docs(), 1) << autoCommit;
    }
}

TEST_F(ListDialogOpsTest, AListInItsOwnSessionCommitsThere)
{
    const TObjectID id = storedDoc(7);
    listSession.reset(openSecond());
    // The test proves something only if the list's session is not the main one.
    ASSERT_NE(listSession.get(), MainSession());
    openList(true, listSession.get());
    focus(id);
    ScriptedUi ui;
    int opened = 0;
    answerListDialog(DialogAct::Ok, &opened);
    window->aInsert->trigger();
    EXPECT_TRUE(window->ops().LastResult);
    // The row was written in the list's own session, so finding it from outside shows that the
    // insert was committed there.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from test_doc where num = 42")).toInt(), 1);
    // The insert moved the list to its new row, so the original is chosen again to be the source
    // of the copy. With 42 typed into the copy as well, the count below goes from 1 to 2.
    focus(id);
    answerListDialog(DialogAct::Ok, &opened);
    window->aCopy->trigger();
    EXPECT_TRUE(window->ops().LastResult);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from test_doc where num = 42")).toInt(), 2);
    EXPECT_FALSE(listSession->InTransaction());
    // The last new row is the current one.
    TPDObject *current = window->CurrentObject();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(qobject_cast<TpdTestDoc *>(current)->Num(), 42);
}

TEST_F(ListDialogOpsTest, OneRowThroughItsParametersChecksRightsAndLeavesNoCancelledRecord)
{
    const TObjectID id = storedDoc(7);
    openList(false);
    focus(id);
    // Makes fresh parameters for each operation and hides the fixture's member of the same name.
    // AutoCommit is off, so the test commits by itself after each step.
    auto params = [&](int Mode) {
        auto p = std::make_unique<SavingParams>();
        p->Session = session;
        p->EditMode = Mode;
        p->Dataset = window->FDataset;
        p->Tree = node.get();
        p->PDClass = &TpdTestDoc::staticMetaObject;
        p->DialogClass = TFormClassOf<TFormListOpsTestDlg>();
        p->AutoCommit = false;
        return p;
    };
    ScriptedUi ui;
    int opened = 0;
    // A record stored before the dialog is gone after Cancel.
    answerListDialog(DialogAct::Cancel, &opened);
    EXPECT_FALSE(params(emInsert)->Execute());
    // Committing after the cancelled insert makes a record left behind show up in the count that
    // follows.
    session->Commit();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(docs(), 1);
    // OK on an insert: the new row is in the list and current.
    answerListDialog(DialogAct::Ok, &opened);
    EXPECT_TRUE(params(emInsert)->Execute());
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from test_doc where num = 42")).toInt(), 1);
    ASSERT_NE(window->FDataset->CurrentObject(), nullptr);
    EXPECT_EQ(qobject_cast<TpdTestDoc *>(window->FDataset->CurrentObject())->Num(), 42);

    // Bob reads Ann's documents but may neither add nor change them.
    relogin(QStringLiteral("Bob"));
    openList(false);
    focus(id);
    // Run directly, the operation raises the refusal as an error, while the window's copy action
    // shows the same text as a message. No answer is queued for these three calls, so the refusal
    // has to come before a dialog opens and waits.
    EXPECT_EQ(errorOf([&] { params(emInsert)->Execute(); }), QStringLiteral("Нет прав на добавление записи"));
    EXPECT_EQ(errorOf([&] { params(emCopy)->Execute(); }), QStringLiteral("Нет прав на добавление записи"));
    EXPECT_EQ(errorOf([&] { params(emEdit)->Execute(); }), QStringLiteral("Нет прав на редактирование данной записи"));
    EXPECT_EQ(opened, 2);
}

} // namespace

#include "test_list_dialog_ops.moc"
