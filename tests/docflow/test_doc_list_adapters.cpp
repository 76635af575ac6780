// What docks below or works beside the older document list on a real
// database: the lines frame that follows the current document through every
// command and a reopening of the window, the edit form that shows the
// current document, the numbered detail frame, and the operations through
// the edit dialog whose caller owns the transaction.
#include "doc_list_fixture.h"
#include "flow_dialog_forms.h"
#include "form_form_adapter.h"
#include "form_frame_adapter.h"
#include "form_operations_dlg_ext.h"
#include "frame_base_cx_grid.h"
#include "fw_pd_list_dataset.h"
#include "qdl_controls.h"
#include <QAction>
#include <QFormLayout>
#include <QMenu>
#include <QTest>
#include <QTimer>

// The test documents' dialog and detail form: the number, which OK saves
// (the dialog leaves a value for its caller).
class TFormFlowAdapterTestDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowAdapterTestDlg)
public:
    // The editor is tied to the Num property by name. The tests type into it when the form is a
    // modal dialog and read its text when the form is docked below a list.
    TFormFlowAdapterTestDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
    {
        auto *lay = new QFormLayout(ClientArea);
        edNum = new TqdlDBEdit(ClientArea);
        lay->addRow(QStringLiteral("Номер"), edNum);
        Bind(edNum, QStringLiteral("Num"));
    }
    bool Save() override
    {
        // The base class saves first, then the object is saved here, and last the value is left
        // for the caller. There is no commit at this point, because the transaction may belong to
        // the code that opened the dialog.
        TFormBaseDB::Save();
        EditParams()->Object->Save();
        EditParams()->Value = QStringLiteral("из диалога");
        return true;
    }
    static const QMetaObject *GetPDClass() { return &TpdTestDoc::staticMetaObject; }
    TqdlDBEdit *edNum;
};

// A plain older list of all test documents, as a window over a dataset of
// its caller's transaction would show them.
class TFormFlowExtTestList : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowExtTestList)
public:
    TFormFlowExtTestList(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
    {
        // The ID column carries the field by which the test finds its rows again.
        for (const char *f : {"ID", "Num"}) {
            GridColumn c;
            c.name = c.fieldName = QLatin1String(f);
            c.caption = QLatin1String(f);
            Grid->columns()->addColumn(c);
        }
    }
    static const QMetaObject *GetPDClass() { return &TpdTestDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdTestDocList::staticMetaObject; }
};

namespace {

using namespace doclistfx;

// Confirms the next dialog when it shows (a digit typed, Ctrl+Enter) or cancels it (Escape).
void answerAdapterDialog(bool Ok, int *Opened)
{
    // Has to be called before the command that opens the dialog: that command blocks in the
    // dialog's own event loop, and the zero timer fires inside it. When no such dialog is active,
    // nothing is typed or counted, so the counter also shows that a dialog did not open. Opened is
    // kept as a pointer and must live until the timer has fired.
    QTimer::singleShot(0, [Ok, Opened] {
        auto *dlg = qobject_cast<TFormFlowAdapterTestDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        ++*Opened;
        // Keyboard focus takes effect only in the active window, so the dialog is activated before
        // the editor is focused.
        QApplication::setActiveWindow(dlg);
        if (Ok) {
            dlg->edNum->setFocus();
            // End puts the cursor behind the existing digits, so the 7 is appended: number 5
            // becomes 57.
            QTest::keyClick(dlg->edNum, Qt::Key_End);
            QTest::keyClicks(dlg->edNum, QStringLiteral("7"));
            QTest::keyClick(dlg->edNum, Qt::Key_Return, Qt::ControlModifier);
        } else {
            QTest::keyClick(dlg, Qt::Key_Escape);
        }
        // A dialog still open here would keep the command waiting in its modal loop and hang the
        // test. The qualified call ends it through QDialog itself, past any override of done().
        if (dlg->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dlg->QDialog::done(mrCancel);
        }
    });
}

// The lines of the current document in a numbered frame; counts its reloads.
class LinesAdapter : public TFormFrameAdapter
{
public:
    explicit LinesAdapter(TFormBaseDBGrid *List) : TFormFrameAdapter(List, new TFrameBasecxGrid(List), true) {}
    // Each call counts as one reload and builds a new list for the row that is current at that
    // moment. The fixture's lines() counts by the same condition in the table, so the frame can be
    // compared with the database.
    TPDList *GetDetailList() override
    {
        ++Reloads;
        const TObjectID doc = ListForm->CurrentRowID();
        return TPDList::CreateWhere(&TpdTestLineList::staticMetaObject, ListForm->GetSession(),
                                    &TpdTestLine::staticMetaObject, QStringLiteral("test_doc_id = %1").arg(doc));
    }
    int Reloads = 0;
};

class DocListAdaptersTest : public DocListTest
{
protected:
    static void SetUpTestSuite()
    {
        DocListTest::SetUpTestSuite();
        // The suite's set-up can run more than once in a process, for example when the tests are
        // repeated; the flag keeps the dialog from being registered twice.
        static bool registered = false;
        if (!registered)
            RegisterDialogForm(TFormClassOf<TFormFlowAdapterTestDlg>(), QStringLiteral("Документ адаптеров"));
        registered = true;
    }
    void TearDown() override
    {
        // The window works on the session, so it is destroyed before the base class tears down.
        old.reset();
        DocListTest::TearDown();
    }
    // The process names its dialog by class name, which must match the form registered in
    // SetUpTestSuite; the edit and insert commands of the list then open that form.
    TpdProcessIn *dialogProcess(const QString &Kod)
    {
        TpdProcessIn *p = nodeProcess(Kod);
        p->SetForm(QStringLiteral("TFormFlowAdapterTestDlg"));
        p->Save();
        session->Commit();
        return p;
    }
    void addLines(TObjectID Doc, int Count)
    {
        for (int i = 0; i < Count; ++i) {
            // The lines are stored with nothing but the document's identifier, without loading the
            // document, and one commit covers them all.
            TpdTestLine line(session);
            line.SetDocId(Doc);
            line.Save();
        }
        session->Commit();
    }
    TFormFlowTestDocListOld *openOld(bool AutoCommit = true)
    {
        // The old window goes first because it was given the address of the parameters that the
        // next line replaces. The new one receives the session and the tree node as plain
        // pointers, so both must stay alive while it is open.
        old.reset();
        oldParams = std::make_unique<TParamsCxGrid>();
        oldParams->Session = session;
        oldParams->Tree = node.get();
        oldParams->AutoCommit = AutoCommit;
        old = std::make_unique<TFormFlowTestDocListOld>(nullptr, QStringLiteral("DEF"));
        old->SetParams(oldParams.get());
        old->resize(700, 500);
        old->show();
        QApplication::processEvents();
        return old.get();
    }
    void focus(TObjectID Doc)
    {
        GridDataController *c = old->Grid->controller();
        // A failed assertion leaves only this helper, not the test that called it. Events are
        // processed afterwards so that work posted by the move is done before the caller looks at
        // the frame.
        ASSERT_TRUE(c->locateSourceRow(c->findSourceRow(QStringLiteral("ID"), Doc, false, false))) << Doc;
        QApplication::processEvents();
    }
    static int lines(TObjectID Doc)
    {
        return count(QStringLiteral("test_line"), QStringLiteral("test_doc_id = %1").arg(Doc));
    }

    // Declared before the window so that it is destroyed after it.
    std::unique_ptr<TParamsCxGrid> oldParams;
    std::unique_ptr<TFormFlowTestDocListOld> old;
};

TEST_F(DocListAdaptersTest, TheLinesFrameFollowsTheDocumentThroughEveryCommandAndAReopening)
{
    TpdProcessIn *p = dialogProcess(QStringLiteral("ADAPT"));
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 1);
    const TObjectID b = storedDoc(p, TpdFlowDoc::psInWork, 2);
    const TObjectID gone = storedDoc(p, TpdFlowDoc::psInWork, 3);
    addLines(a, 2);
    addLines(b, 1);
    exec(QStringLiteral("update test_doc set owner = 'Ann'"));
    session->Commit();

    openOld();
    // Written before the adapter is made, because its menu item is expected to be checked as soon
    // as the constructor has finished.
    old->Storage()->SetValue(QStringLiteral("Config\\%1\\pmIsShow.Checked").arg(old->GetLayoutName()), true);
    auto *adapter = new LinesAdapter(old.get());
    ASSERT_TRUE(adapter->ShowItem->isChecked());
    focus(a);
    EXPECT_EQ(adapter->Frame->FDataset->RecordCount(), 2);
    ScriptedUi ui;
    int opened = 0;
    // The entries run in order and build on each other: edit works on the document that move
    // focused, and reopen needs the one that close has just closed. A current of 0 means that the
    // row is not prescribed, and only the frame's agreement with it is checked.
    struct
    {
        const char *what;
        std::function<void()> run;
        TObjectID current; // the document whose lines the frame then shows
    } commands[] = {
        {"refresh", [&] { old->aRefresh->trigger(); }, a},
        {"move", [&] { focus(b); }, b},
        {"edit", [&] { answerAdapterDialog(true, &opened); old->aEdit->trigger(); }, b},
        {"delete", [&] { focus(gone); adapter->Reloads = 0; ui.answers = {UiButton::Yes}; old->aDelete->trigger(); }, 0},
        {"close", [&] { focus(a); adapter->Reloads = 0; ui.answers = {UiButton::Yes}; old->ActCloseDoc->trigger(); }, a},
        {"reopen", [&] { ui.answers = {UiButton::Yes}; old->ActOpenDoc->trigger(); }, a},
        {"insert", [&] { answerAdapterDialog(true, &opened); ui.answers = {UiButton::No}; old->aInsert->trigger(); }, 0},
    };
    for (const auto &c : commands) {
        // Delete and close first move the focus, which reloads the frame too. They set the counter
        // back after that move, so the single reload expected below belongs to the command itself.
        adapter->Reloads = 0;
        c.run();
        QApplication::processEvents();
        EXPECT_EQ(adapter->Reloads, 1) << c.what << " " << said(ui);
        const TObjectID current = old->CurrentRowID();
        if (c.current)
            EXPECT_EQ(current, c.current) << c.what;
        // Document a has two lines and b has one, so a frame left on the other document shows a
        // wrong count.
        EXPECT_EQ(adapter->Frame->FDataset->RecordCount(), lines(current)) << c.what;
    }
    // Only edit and insert go through the dialog.
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(count(QStringLiteral("test_doc"), QStringLiteral("id = %1").arg(gone)), 0);
    // Three documents were stored, one was deleted and one inserted, which makes three again.
    EXPECT_EQ(count(QStringLiteral("test_doc")), 3) << "the inserted one";

    // Closed and opened again, the window gets its frame back.
    old->SaveLayout(old->GetLayoutName());
    old->close();
    openOld();
    // The earlier adapter was built for the window that is now gone. The setting is not written
    // again here, so the checked item has to come from what was kept.
    auto *again = new LinesAdapter(old.get());
    EXPECT_TRUE(again->ShowItem->isChecked());
    focus(a);
    EXPECT_EQ(again->Frame->FDataset->RecordCount(), 2);
}

TEST_F(DocListAdaptersTest, TheNumberedFrameCountsItsRowsAndDeletesWithoutAskingWhenToldSo)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("FRAME"));
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 1);
    addLines(a, 3);
    std::unique_ptr<TPDList> list(TPDList::CreateWhere(&TpdTestLineList::staticMetaObject, session,
                                                       &TpdTestLine::staticMetaObject,
                                                       QStringLiteral("test_doc_id = %1").arg(a)));
    // The frame is used on its own, without a list window or an adapter. It is handed a plain
    // pointer to the list, which the test's unique_ptr owns.
    TFrameBasecxGrid frame;
    frame.SetList(list.get());
    frame.resize(400, 200);
    frame.show();
    QApplication::processEvents();
    const GridColumn &first = frame.DBGrid->columns()->at(0);
    EXPECT_EQ(first.caption, QStringLiteral("№ пп"));
    EXPECT_TRUE(first.isRowNumber());

    ScriptedUi ui;
    // No answer is scripted for this deletion, and no question may be asked: three rows become
    // two.
    frame.ConfirmDelete = false;
    frame.DBGrid->setFocus();
    QTest::keyClick(frame.DBGrid, Qt::Key_Delete);
    EXPECT_TRUE(ui.questions().isEmpty());
    EXPECT_EQ(frame.FDataset->RecordCount(), 2);
    // The same key now asks first, and the answer No leaves the two rows in place.
    frame.ConfirmDelete = true;
    ui.answers = {UiButton::No};
    QTest::keyClick(frame.DBGrid, Qt::Key_Delete);
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить строку?")});
    EXPECT_EQ(frame.FDataset->RecordCount(), 2);
    // Detaches the list while both it and the frame still exist.
    frame.SetList(nullptr);
}

TEST_F(DocListAdaptersTest, TheEditFormShowsTheCurrentDocumentAndNothingOnAnEmptyList)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("FORM"));
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 11);
    const TObjectID b = storedDoc(p, TpdFlowDoc::psInWork, 22);
    openOld();
    old->Storage()->SetValue(QStringLiteral("Config\\%1\\pmIsShow.Checked").arg(old->GetLayoutName()), true);
    auto *adapter = new TFormFormAdapter(old.get(), TFormClassOf<TFormFlowAdapterTestDlg>(), true);
    // The adapter creates the form from the class it was given. The form that serves elsewhere as
    // a dialog is docked here, so its button panel is hidden and it only views the document.
    auto *form = qobject_cast<TFormFlowAdapterTestDlg *>(adapter->DetailForm.data());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->ButtonPanel->isVisible());
    focus(a);
    EXPECT_EQ(form->edNum->text(), QStringLiteral("11"));
    EXPECT_EQ(form->GetEditMode(), emView);
    focus(b);
    EXPECT_EQ(form->edNum->text(), QStringLiteral("22"));

    // Hidden, it stays as it was; shown again, it catches up.
    adapter->ShowItem->trigger();
    focus(a);
    EXPECT_EQ(form->edNum->text(), QStringLiteral("22"));
    adapter->ShowItem->trigger();
    QApplication::processEvents();
    EXPECT_EQ(form->edNum->text(), QStringLiteral("11"));

    // The rows are removed by SQL, behind the window's back, so only the refresh can tell it. With
    // no current row left, the form must let go of its object.
    exec(QStringLiteral("delete from test_doc"));
    session->Commit();
    old->aRefresh->trigger();
    QApplication::processEvents();
    EXPECT_EQ(form->EditObject, nullptr);
}

TEST_F(DocListAdaptersTest, OperationsForACallersTransactionLeaveCommittingToIt)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("EXT"));
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 5);
    // The owner decides the last part of the test, where another user is refused the edit.
    exec(QStringLiteral("update test_doc set owner = 'Ann'"));
    session->Commit();
    TParamsCxGrid listParams;
    listParams.Session = session;
    listParams.Tree = node.get();
    listParams.AutoCommit = false;
    // The parameters are captured by reference, so the second opening, after the change of user,
    // picks up the new session and node.
    auto openExt = [&] {
        auto w = std::make_unique<TFormFlowExtTestList>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&listParams);
        w->show();
        QApplication::processEvents();
        return w;
    };
    std::unique_ptr<TFormFlowExtTestList> list = openExt();
    auto focusIn = [&](TObjectID Doc) {
        GridDataController *c = list->Grid->controller();
        ASSERT_TRUE(c->locateSourceRow(c->findSourceRow(QStringLiteral("ID"), Doc, false, false)));
    };
    // The operations hold plain pointers to the node, the window's refresh action and the window,
    // so all three are set again whenever the window is replaced. The dialog class is given
    // directly here, as the process names no form.
    TOperationsDlgExt ops;
    ops.DialogClass = TFormClassOf<TFormFlowAdapterTestDlg>();
    ops.Tree = node.get();
    ops.Value = QStringLiteral("от списка");
    ops.RefreshAction = list->aRefresh;
    ops.SetListForm(list.get());
    ScriptedUi ui;
    int opened = 0;

    // A cancelled insert keeps its record for the caller's rollback.
    answerAdapterDialog(false, &opened);
    EXPECT_FALSE(ops.InsertRecord());
    EXPECT_TRUE(session->InTransaction());
    session->Rollback();
    // Only document a is left, so the cancelled record had not been committed.
    EXPECT_EQ(count(QStringLiteral("test_doc")), 1);

    answerAdapterDialog(true, &opened);
    EXPECT_TRUE(ops.InsertRecord());
    // The list's own value went in and the dialog's Save replaced it.
    EXPECT_EQ(ops.Value.toString(), QStringLiteral("из диалога"));
    const TObjectID added = list->CurrentRowID();
    EXPECT_NE(added, a) << "the list stands on the new record";
    EXPECT_TRUE(session->InTransaction()) << "nothing committed";
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("test_doc"), QStringLiteral("id = %1").arg(added)), 1);

    focusIn(a);
    answerAdapterDialog(true, &opened);
    EXPECT_TRUE(ops.EditRecord());
    session->Commit();
    // The cancelled insert, the confirmed insert and the edit opened one dialog each.
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(stored(QStringLiteral("num"), a), 57);

    // Bob may read Ann's documents, not change them.
    list.reset();
    // The window is closed before this call, as it works on the session in use until then. The
    // session and the node are read afresh afterwards instead of keeping the earlier pointers.
    relogin(QStringLiteral("Bob"));
    listParams.Session = session;
    listParams.Tree = node.get();
    list = openExt();
    ops.Tree = node.get();
    ops.RefreshAction = list->aRefresh;
    ops.SetListForm(list.get());
    focusIn(a);
    ui.clear();
    // Prepared although no dialog should appear: if one did, it would be answered and counted
    // instead of blocking the test.
    answerAdapterDialog(true, &opened);
    EXPECT_FALSE(ops.EditRecord());
    EXPECT_EQ(said(ui), std::string("Нет прав на редактирование данной записи"));
    EXPECT_EQ(opened, 3);
    // Lets the prepared timer run out while the counter it points to still exists.
    QApplication::processEvents();
}

TEST_F(DocListAdaptersTest, NumberedAndCurrencyListsAddTheirColumnsAndRevisions)
{
    // No parameters are set and no session is handed over, so the mode and the columns checked
    // here are there from construction on.
    TFormFlowDocCur w(nullptr, QStringLiteral("DEF"));
    EXPECT_EQ(w.ListMode, 1) << "the documents of the work period";
    QStringList captions;
    for (int i = 0; i < w.Grid->columns()->count(); ++i)
        captions << w.Grid->columns()->at(i).caption;
    for (const char *c : {"Ст.", "Процесс", "Состояние", "Документ №", "Дата", "Изменён", "Владелец", "Валюта", "Курс"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c;
    const QString numDat = TFormFlowDocNumDat::GetRevision();
    EXPECT_FALSE(numDat.contains(QLatin1Char('$')));
    EXPECT_FALSE(numDat.contains(QStringLiteral("revision"), Qt::CaseInsensitive));
    EXPECT_TRUE(numDat.endsWith(QStringLiteral("1.0")));
    // The derived list appends its own mark to the base's text. The base part has lost its dollar
    // signs and the keyword, while the appended part keeps them, so the whole ends in
    // 1.0$Revision:1.0$.
    EXPECT_EQ(TFormFlowDocCur::GetRevision(), numDat + QStringLiteral("$Revision:1.0$"));
}

} // namespace

#include "test_doc_list_adapters.moc"
