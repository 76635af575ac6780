// The business process windows driven by their actions on a real database:
// the list's "Удалить все", definition files in and out, the process editor's
// code check and its tabs, the entries window, and the process chooser.
#include "form_base_cxgrid.h"
#include "docflow_ui_register.h"
#include "error_of.h"
#include "flow_choose_process.h"
#include "flow_dialog_forms.h"
#include "flow_fixture.h"
#include "flow_form_process_in.h"
#include "flow_pd_address.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "flow_pd_update.h"
#include "flow_proc_factory.h"
#include "flow_process_defs.h"
#include "flow_test_forms.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_bin.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "sprstd_pd_sequences.h"
#include "refbooks_constants.h"
#include "sys_condition.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QApplication>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The registered-procedure and report-settings books as a user answers them:
// the request is kept and the answer given.
class TFormStubChooser : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormStubChooser)
public:
    TFormStubChooser(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    // Stands in for a real book window: it opens nothing, records what was asked and hands back
    // Answer as it stands. It returns true, so a cancelled choice cannot be tested through it.
    static bool ShowChooser(TChooseRequest &Request)
    {
        // A request for book 6102 in list mode 2 with the mode value list (0, TpdReports) is kept
        // as "6102 mode 2 0,TpdReports key Name;Info". A mode value that is not set leaves nothing
        // between its two spaces, as in "1005 mode -100  key ID", so the double space in expected
        // strings is meant. A request without a tree node is kept as number 0.
        Requests << QStringLiteral("%1 mode %2 %3 key %4")
                        .arg(Request.Tree ? Request.Tree->Num() : 0)
                        .arg(Request.ListMode)
                        .arg(Request.ModeValue.toStringList().join(QLatin1Char(',')), Request.KeyField);
        Request.Value = Answer;
        return true;
    }
    // Shared by all tests and not emptied by SetUp. A test that compares the whole list needs it
    // empty when its own clicks begin.
    static inline QStringList Requests;
    // Read at the moment a chooser is asked, so it must be set before the button is pressed. It
    // stays in force until the next assignment.
    static inline QVariant Answer;
};

// Gives each test a session logged in as Root, empty process tables and the shared rows made once
// by SetUpTestSuite: tree node 701 and the address C:\Routes. The helpers add processes, open list
// windows, read their grids and act on modal editors from inside their event loops.
class ProcessWindows : public flowfx::FlowTest
{
protected:
    // Has two halves. What other suites can disturb, the form registrations and the book numbers,
    // is set up on every call; the procedures and the shared rows come after the guard and are
    // made once per program run.
    static void SetUpTestSuite()
    {
        FlowTest::SetUpTestSuite();
        makeDatabase({&TpdSequences::staticMetaObject});
        registerDocflowUiModule();
        // The dialog may already be registered by another suite. It is registered here only if the
        // lookup finds nothing, under both registries: as a document dialog and as a plain form
        // class. The flag remembers which case it was.
        s_ownDialog = !FindDialogForm(QStringLiteral("TFormFlowTestDlg"), true);
        if (s_ownDialog) {
            RegisterDialogForm(TFormClassOf<TFormFlowTestDlg>(), QStringLiteral("Тестовый документ"));
            RegisterFormClass(TFormClassOf<TFormFlowTestDlg>(), QStringLiteral("Архив отчетов"));
        }
        // Every run of the suite: a suite before may have taken the books' numbers.
        claimBooks();
        // The test framework can call the suite set-up again in the same program, for instance
        // when tests are repeated. Without this guard node 701 would be saved a second time and
        // the lookups by its number would no longer be unique.
        static bool done = false;
        if (done)
            return;
        done = true;
        // The bodies do nothing, because the tests check which procedure names are offered and
        // stored and not what running them does. The "Win" names are the ones the chooser answers
        // and the entries below use.
        TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("WinOpen"), [](TFlowOpenArgs &) {});
        TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("WinExport"),
                                                     [](TFlowExportArgs &) { return TObjectID(0); });
        TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("WinCreate"), [](TFlowCreateArgs &) {});
        TFlowImportFactory::Instance()->RegisterProc(QStringLiteral("WinImport"), [](TFlowImportArgs &) {});
        // claimBooks has already tied the book nodes to this class by its name. The class itself
        // must be known before the first test presses a chooser button.
        RegisterFormClass(TFormClassOf<TFormStubChooser>(), QStringLiteral("Выбор"));
        // A separate session that lives only for this set-up. Its rows are seen by the tests' own
        // sessions because of the commit at the end.
        std::unique_ptr<TSDSession> s(open());
        TpdTree t(s.get());
        t.SetParentID(-1);
        // addProcess puts its processes under this number, and several tests look up the node's id
        // by it.
        t.SetNum(701);
        t.SetName(QStringLiteral("Акты"));
        t.SetForm(QStringLiteral("TFormFlowTestDlg"));
        t.Save();
        TpdFlowAddress address(s.get());
        // The route test finds this row again by the same text, through LoadByKodValue.
        address.SetAdres(QStringLiteral("C:\\Routes"));
        address.Save();
        s->Commit();
    }
    // Ties each book number to the stub chooser by class name. A test that presses a button
    // opening a further book needs that book's number in the list, and the numbers in the expected
    // request strings are all among these.
    static void claimBooks()
    {
        for (int num : {6102, 6111, 6114, 1003, 6112, 1002, 19003, 1001, 6040, 6101, 6103, 6032, 1013, 1005, 1030,
                        6060, 6110})
            claimBookNode(num, QStringLiteral("TFormStubChooser"));
    }
    static void TearDownTestSuite()
    {
        // Undoes only what this suite registered itself; a dialog found registered at the start is
        // left for its owner.
        if (s_ownDialog) {
            UnregisterDialogForm(TFormClassOf<TFormFlowTestDlg>());
            UnregisterFormClass(TFormClassOf<TFormFlowTestDlg>());
        }
    }

    // Leaves the process tables empty, so tests may compare whole columns and plain row counts
    // without filtering out rows of earlier tests.
    void SetUp() override
    {
        FlowTest::SetUp();
        loginAs(QStringLiteral("Root"));
        // check_proc_id holds the id of another row of the same table. The links are cleared
        // first, so that no row still points at one being deleted.
        exec(QStringLiteral("update flow_process_out set check_proc_id = null"));
        // Entries and timer links carry the id of their process, so both tables are emptied before
        // flow_process_in.
        exec(QStringLiteral("delete from flow_process_out"));
        exec(QStringLiteral("delete from flow_process_update"));
        exec(QStringLiteral("delete from flow_process_in"));
        // Commits so that second sessions opened by a test start from the empty tables too.
        session->Commit();
    }

    // Saves a process under node 701 and commits it, so windows and second sessions can see it at
    // once. Entries adds that many opening entries, numbered from 1: a value of 2 gives "открытие
    // 1" and "открытие 2". Returns the id the save gave the process.
    TObjectID addProcess(const QString &Kod, int Entries = 0)
    {
        TpdProcessIn p(session);
        p.SetTreeNum(701);
        p.SetKod(Kod);
        p.SetName(QStringLiteral("Процесс ") + Kod);
        for (int i = 0; i < Entries; ++i) {
            // The new entry belongs to the process's own list and is stored by the process's Save
            // below; it is not saved or freed here.
            TpdProcessOut *e = p.ProcessList()->New();
            e->TypeObject()->SetValueIndex(ekOpen);
            e->SetProcExport(QStringLiteral("WinOpen"));
            e->SetName(QStringLiteral("открытие %1").arg(i + 1));
        }
        p.Save();
        session->Commit();
        return p.GetID();
    }
    // Table and Where go into the SQL text as they are, so Where must be a complete condition with
    // its strings quoted. The default condition is true for every row and counts the whole table.
    static int count(const QString &Table, const QString &Where = QStringLiteral("1=1"))
    {
        return valueOf(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where ") + Where).toInt();
    }
    // Fills in Params.Session itself, so the same Params can be used again after another login and
    // will carry the session current then. The window has no parent and is owned by the returned
    // pointer alone. Pending events are run before returning, so the window has handled its
    // showing when a test reads the grid.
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
    // Reads what the grid displays, not what the table holds, so it also shows whether the window
    // refreshed itself after an action. The result is sorted: expected lists are written in sorted
    // order, whatever the order of the rows on screen.
    static QStringList column(TFormBaseCxGrid *W, const QString &Field)
    {
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOf(Field);
        QStringList r;
        // p counts rows as the grid shows them; sourceRowAt turns that position into the row of
        // the underlying data, which is what the text lookup wants.
        for (int p = 0; p < c->dataRowCount(); ++p)
            r << c->sourceDisplayText(c->sourceRowAt(p), col);
        r.sort();
        return r;
    }
    // Runs Act on the modal process editor once it is up.
    static void onDialog(const std::function<void(TFormFlowProcessInDlg *)> &Act)
    {
        // Must be called before the action that opens the editor. That action blocks in the
        // dialog's event loop, and the zero timer fires inside this loop. Act is copied, since
        // this function returns before it runs; the locals a test captures by reference stay alive
        // because the triggering call does not return until the dialog is closed.
        QTimer::singleShot(0, [Act] {
            auto *dlg = qobject_cast<TFormFlowProcessInDlg *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg) << "the process editor is open";
            Act(dlg);
            // An Act that neither accepts nor cancels leaves the closing to this line. Tests that
            // change something and leave it so queue a No beforehand for the question about
            // saving.
            if (dlg->isVisible())
                dlg->reject();
            // A dialog that refuses to go would hang the test: it fails instead.
            if (dlg->isVisible()) {
                ADD_FAILURE() << "the process editor stayed open";
                // The qualified call goes straight to QDialog's own done and past any override in
                // the editor, so a refusal to close cannot stop it.
                dlg->QDialog::done(QDialog::Rejected);
            }
        });
    }

    // "<book> mode <list mode> <mode value> key <key fields>" of each chooser the Ui was asked for.
    static QStringList requests(const ScriptedUi &Ui)
    {
        QStringList r;
        for (const UiRefBookChoice &c : Ui.chooserCalls) {
            QStringList value;
            // A list is walked item by item, and a single value is wrapped into a list of one. An
            // unset value therefore yields one empty string, which gives the two spaces in "1002
            // mode 0  key ID".
            for (const QVariant &v : c.modeValue.typeId() == QMetaType::QVariantList ? c.modeValue.toList()
                                                                                     : QVariantList{c.modeValue})
                value << v.toString();
            // Same layout as the stub chooser's records, so expected strings read alike whichever
            // of the two answered the request.
            r << QStringLiteral("%1 mode %2 %3 key %4").arg(c.book).arg(c.listMode).arg(value.join(QLatin1Char(',')), c.keyField);
        }
        return r;
    }

    // Set on each suite set-up and read at tear-down to decide whether the dialog is to be
    // unregistered.
    static inline bool s_ownDialog = false;
};

// Whether a process is in use is decided by a row of an ordinary table that has a
// flow_process_in_id column. The test makes such a table, lets one row point at USED and leaves
// IDLE free, then answers the question first with No and then with Yes.
TEST_F(ProcessWindows, DeleteAllKeepsAndReportsTheProcessesDocumentsUse)
{
    // "recreate" replaces a table left by an earlier run that stopped at an assertion. The commit
    // after it is needed because Firebird makes a new table usable for inserts only once its
    // creation is committed.
    exec(QStringLiteral("recreate table win_test_doc (id numeric(18,0), flow_process_in_id numeric(18,0))"));
    session->Commit();
    const TObjectID used = addProcess(QStringLiteral("USED"), 1);
    addProcess(QStringLiteral("IDLE"), 2);
    // This single row is the "(1)" in the message expected below.
    exec(QStringLiteral("insert into win_test_doc values (1, %1)").arg(used));
    session->Commit();

    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    ASSERT_EQ(column(w.get(), QStringLiteral("Kod")), (QStringList{QStringLiteral("IDLE"), QStringLiteral("USED")}));

    ScriptedUi ui;
    ui.answers = {UiButton::No};
    // The question is answered from the queue that ui holds, so the answer has to be set before
    // the action is triggered.
    w->aDeleteAll->trigger();
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить все бизнес-процессы?")});
    EXPECT_EQ(count(QStringLiteral("flow_process_in")), 2) << "No deletes nothing";

    ui.answers = {UiButton::Yes};
    w->aDeleteAll->trigger();
    // One list names each process kept, with its code, name and number of documents. IDLE was
    // deleted and is not mentioned.
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Не удалены бизнес-процессы:\r\nUSED Процесс USED: используется в "
                                                        "документах (1)")});
    EXPECT_EQ(column(w.get(), QStringLiteral("Kod")), QStringList{QStringLiteral("USED")});
    // A second connection sees only committed data, so reading through it proves that the window
    // committed the deletion itself.
    std::unique_ptr<TSDSession> other(openSecond());
    QSqlQuery q(other->DataConnection());
    // The sum shows which row is left: a count of 1 alone would also be met if IDLE had stayed and
    // USED had gone.
    q.exec(QStringLiteral("select count(*), sum(case when kod = 'USED' then 1 else 0 end) from flow_process_in"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1) << "committed for other users";
    EXPECT_EQ(q.value(1).toInt(), 1);
    // There were three entries, one of USED and two of IDLE; only the one of USED may remain.
    q.exec(QStringLiteral("select count(*) from flow_process_out"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1) << "the deleted process's entries went with it";
    // The query is finished and the second connection closed first, so no other connection is open
    // while the table is dropped.
    q.finish();
    other->Disconnect();
    // SetUp clears only the process tables, so the extra table has to be removed here or later
    // tests would find it in the shared database.
    exec(QStringLiteral("drop table win_test_doc"));
    session->Commit();
}

// A round trip: two processes are written to a file, deleted from the database and read back from
// the same file. The same file with a bad tail is then used to show that an import is all or
// nothing.
TEST_F(ProcessWindows, DefinitionFilesGoOutAndComeBackThroughTheMenu)
{
    addProcess(QStringLiteral("P1"), 1);
    addProcess(QStringLiteral("P2"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("defs.txt"));
    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    ScriptedUi ui;
    // Stands for the name picked in the file dialog. It is set anew before each action that asks
    // for a file.
    ui.files = {file};
    w->aExportFile->trigger();
    ASSERT_TRUE(QFile::exists(file));

    exec(QStringLiteral("delete from flow_process_out"));
    exec(QStringLiteral("delete from flow_process_in"));
    session->Commit();
    ui.files = {file};
    w->aImportFile->trigger();
    EXPECT_EQ(column(w.get(), QStringLiteral("Kod")), (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    // P1 had one entry and P2 none, so exactly one entry must come back along with its process.
    EXPECT_EQ(count(QStringLiteral("flow_process_out"), QStringLiteral("name = 'открытие 1'")), 1);

    // A file with a bad line anywhere changes nothing, and the window says why.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\r\nCode=P3\r\nTree=0\r\nTreeName=\r\nName=x\r\nLog=0\r\nNotClose=0\r\nSequence=\r\nSequenceType=\r\nPD=\r\n"
            "Form=\r\nProcCreate=\r\nProcImport=\r\nXYZ\r\n");
    f.close();
    // P1 and P2 stand in the file ahead of the bad line under their old names. If the import
    // applied records as it read them, these names would be overwritten; both still being
    // 'renamed' shows that nothing was applied.
    exec(QStringLiteral("update flow_process_in set name = 'renamed'"));
    session->Commit();
    ui.files = {file};
    // The action reports by raising an error, which errorOf catches and returns as text.
    EXPECT_EQ(errorOf([&] { w->aImportFile->trigger(); }), QStringLiteral("Некорректный файл для импорта. \r\nСтрока 42: «XYZ»"));
    EXPECT_EQ(count(QStringLiteral("flow_process_in"), QStringLiteral("name = 'renamed'")), 2);
    EXPECT_EQ(count(QStringLiteral("flow_process_in"), QStringLiteral("kod = 'P3'")), 0);
}

// Opens the editor for a new process three times: with a taken code, with a free one, and with
// first no code and then an overlong name. What the dialog shows is copied into locals while it is
// up and compared after it has closed.
TEST_F(ProcessWindows, TheEditorRefusesATakenCodeAndShowsEveryKindOfEntry)
{
    addProcess(QStringLiteral("INV"));
    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    ScriptedUi ui;
    bool stayedOpen = false;
    QStringList tabs, checkCaptions, help;
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        for (int i = 0; i < dlg->pcProc->count(); ++i)
            tabs << dlg->pcProc->tabText(i);
        // The check tab gives these two fields captions of its own, so they are looked up by field
        // name and the captions read from that tab's grid.
        for (const char *field : {"NotStartAntiExport", "InExt"}) {
            GridColumnSet *cols = dlg->frCheck->DBGrid->columns();
            checkCaptions << cols->at(cols->indexOf(QString::fromLatin1(field))).caption;
        }
        // Opening, export and change tabs, in the order of the tab list expected below.
        for (int i : {0, 2, 6}) {
            dlg->pcProc->setCurrentIndex(i);
            help << dlg->GetHelpURL();
        }
        dlg->edKod->setFocus();
        // The stored code is "INV"; typed in small letters it must still count as taken. The text
        // is sent as key presses and the focus then moves on, as it would for a user.
        QTest::keyClicks(dlg->edKod, QStringLiteral("inv"));
        dlg->edName->setFocus();
        QTest::keyClicks(dlg->edName, QStringLiteral("Second"));
        dlg->btnOk->click();
        // Has to be read before Cancel, which closes the dialog whatever OK did.
        stayedOpen = dlg->isVisible();
        // Cancel, without saving the changes.
        ui.answers = {UiButton::No};
        dlg->btnCancel->click();
    });
    w->aInsert->trigger();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Такой код уже существует.")});
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Процедуры открытия"), QStringLiteral("Закрытия"),
                                 QStringLiteral("Экспорта"), QStringLiteral("Проверки"),
                                 QStringLiteral("Печатные формы"), QStringLiteral("Процедуры таймера"),
                                 QStringLiteral("Поцедуры изменения")}));
    EXPECT_EQ(checkCaptions, (QStringList{QStringLiteral("Тихий режим"), QStringLiteral("Ошибка")}))
        << "the check's captions name what the fields do";
    // Without a Root in the login context the expected pages are compared without a prefix.
    const QString root = LoginContext().Root ? LoginContext().Root->HelpURL() : QString();
    EXPECT_EQ(help, (QStringList{root + QStringLiteral("FormFlowProcessInDlgOpenProc.html"),
                                 root + QStringLiteral("FormFlowProcessInDlgExportProc.html"),
                                 root + QStringLiteral("FormFlowProcessInDlgUpdateProc.html")}))
        << "the help page is the active tab's";
    // Only the INV made at the start is there.
    EXPECT_EQ(count(QStringLiteral("flow_process_in")), 1) << "the cancelled process is not kept";

    // A free code is saved and listed.
    ui.clear();
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        dlg->edKod->setFocus();
        QTest::keyClicks(dlg->edKod, QStringLiteral("ACT"));
        dlg->edName->setFocus();
        QTest::keyClicks(dlg->edName, QStringLiteral("Acts"));
        dlg->btnOk->click();
    });
    w->aInsert->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(column(w.get(), QStringLiteral("Kod")), (QStringList{QStringLiteral("ACT"), QStringLiteral("INV")}));

    // No process without a code: the dialog says so and stays open; nor a
    // name longer than its column, which the save would refuse after the dialog.
    ui.clear();
    // Takes one item for each refused OK: "1" if the dialog was still visible after the click.
    QStringList open;
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        dlg->edName->setFocus();
        QTest::keyClicks(dlg->edName, QStringLiteral("No code"));
        dlg->btnOk->click();
        open << QString::number(dlg->isVisible());
        dlg->edKod->setFocus();
        QTest::keyClicks(dlg->edKod, QStringLiteral("LONG"));
        dlg->edName->setFocus();
        // The name field still holds "No code" here. Whether the typing replaces it or adds to it,
        // the name is at least 300 characters long.
        QTest::keyClicks(dlg->edName, QString(300, QLatin1Char('x')));
        dlg->btnOk->click();
        open << QString::number(dlg->isVisible());
        ui.answers = {UiButton::No};
        dlg->btnCancel->click();
    });
    w->aInsert->trigger();
    EXPECT_EQ(open, (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_EQ(ui.messages().at(0), QStringLiteral("Не указан код бизнес-процесса."));
    EXPECT_TRUE(ui.messages().at(1).startsWith(QStringLiteral("Слишком длинное значение поля «Name»"))) << ui.messages().at(1).toStdString();
    // INV and ACT; neither refused attempt left a row.
    EXPECT_EQ(count(QStringLiteral("flow_process_in")), 2);
}

// The process editor holds the process while it is open, so that a second
// administrator's change is neither lost nor made underneath it; a process
// another holds is not opened for editing.
TEST_F(ProcessWindows, TheEditorHoldsTheProcessWhileItIsOpen)
{
    const TObjectID id = addProcess(QStringLiteral("LOCK"));
    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    std::unique_ptr<TSDSession> other(openSecond());
    // Tries to lock the process from the second session and returns the result. The rollback lets
    // go at once of any lock it got, so the probe does not itself keep the editor out. The process
    // is loaded afresh on each call.
    auto othersLock = [&] {
        TpdProcessIn p(other.get());
        p.Load(id);
        const int r = p.Lock();
        other->Rollback();
        return r;
    };
    ScriptedUi ui;
    int whileOpen = -1;
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        // Taken inside the dialog's event loop, while the editor is open. The same probe is
        // repeated after it has closed, and only then may it get the lock.
        whileOpen = othersLock();
        dlg->edName->setFocus();
        // Typed at the end of the existing name, which turns "Процесс LOCK" into "Процесс LOCK 2".
        QTest::keyClicks(dlg->edName, QStringLiteral(" 2"));
        dlg->btnOk->click();
    });
    w->aEdit->trigger();
    EXPECT_EQ(whileOpen, lrError);
    EXPECT_EQ(othersLock(), lrLocked) << "the closed editor lets it go";
    EXPECT_EQ(valueOf(QStringLiteral("select name from flow_process_in where id = %1").arg(id)).toString(),
              QStringLiteral("Процесс LOCK 2"));

    TpdProcessIn theirs(other.get());
    theirs.Load(id);
    // This time the second session keeps its lock, up to the rollback after the edit action.
    ASSERT_EQ(theirs.Lock(), lrLocked);
    bool opened = false;
    // onDialog cannot be used here, because it fails when no editor is open and that is the
    // outcome wanted. An editor that does open is noted and closed, so that the test does not
    // hang.
    QTimer::singleShot(0, [&] {
        if (auto *dlg = qobject_cast<TFormFlowProcessInDlg *>(QApplication::activeModalWidget())) {
            opened = true;
            dlg->reject();
        }
    });
    w->aEdit->trigger();
    // With no dialog there was no event loop to fire the timer. It is run here, while the second
    // session still holds its lock and the captured locals are alive.
    QApplication::processEvents();
    other->Rollback();
    EXPECT_FALSE(opened);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Запись заблокирована другим пользователем")});
}

// The list is opened for one node through its parameters. A new process started from it must take
// over that node, and OK is pressed without typing anything.
TEST_F(ProcessWindows, InTheListOfANodeANewProcessTakesThatNode)
{
    // The id is given by the database, so it is looked up by the number under which the node was
    // saved.
    const TObjectID node = valueOf(QStringLiteral("select tree_id from tree where num = 701")).toLongLong();
    TParamsDBGrid params;
    params.ListMode = 16;
    params.ModeValue = QVariantList{node};
    auto w = openWindow<TFormProcessIn>(params);
    ScriptedUi ui;
    QString shownNode;
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        // The field shows the node's number, although the list was given the node's id.
        shownNode = dlg->edpTree->lineEdit()->text();
        dlg->btnOk->click();
    });
    w->aInsert->trigger();
    EXPECT_EQ(shownNode, QStringLiteral("701"));
    EXPECT_EQ(count(QStringLiteral("flow_process_in"), QStringLiteral("tree_id = %1 and kod = '701'").arg(node)), 1)
        << "a blank process takes the node's number as its code";
    EXPECT_EQ(column(w.get(), QStringLiteral("Kod")), QStringList{QStringLiteral("701")});
}

// Delete in the entries window sets a flag and keeps the row. Root still sees both entries
// afterwards, while another user sees only the enabled one in a window that cannot be edited.
TEST_F(ProcessWindows, DeletingAnEntryDisablesItAndOthersSeeOnlyEnabledOnes)
{
    const TObjectID p = addProcess(QStringLiteral("ENT"), 2);
    TParamsCxGrid params;
    params.ListMode = 1;
    // The pair selects the entries of one process and one kind; the kind goes in as a plain int so
    // that it can be kept in a QVariant.
    params.ModeValue = QVariantList{p, int(ekOpen)};
    {
        // The inner block destroys Root's window before the login changes.
        auto w = openWindow<TFormFlowProcessOut>(params);
        ASSERT_EQ(column(w.get(), QStringLiteral("Name")).size(), 2);
        ScriptedUi ui;
        ui.answers = {UiButton::Yes};
        w->aDelete->trigger();
        EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Выключить процедуру?")});
        EXPECT_EQ(count(QStringLiteral("flow_process_out"), QStringLiteral("disable = 1")), 1);
        EXPECT_EQ(column(w.get(), QStringLiteral("Name")).size(), 2) << "the disabled entry stays listed";
    }
    loginAs(QStringLiteral("Bob"));
    // The same params are used again; openWindow replaces the session in them with the one current
    // after the login.
    auto w = openWindow<TFormFlowProcessOut>(params);
    EXPECT_EQ(column(w.get(), QStringLiteral("Name")).size(), 1);
    EXPECT_TRUE(w->ReadOnly());
    EXPECT_FALSE(w->Grid->columns()->at(w->Grid->columns()->indexOf(QStringLiteral("Disable"))).visible);
}

// Takes ChooseProcessIn through its three outcomes: a single candidate is returned without a
// window, no candidate gives a message and false, and two candidates open the processes window.
// The flag is changed directly in the database between the calls.
TEST_F(ProcessWindows, AProcessNeverMarkedAutomaticIsOfferedWithoutAWindow)
{
    const TObjectID p = addProcess(QStringLiteral("ONE"));
    TpdTree node(session);
    node.Load(valueOf(QStringLiteral("select tree_id from tree where num = 701")).toLongLong());
    // As a process stored before the flag existed.
    exec(QStringLiteral("update flow_process_in set is_auto = null"));
    ScriptedUi ui;
    TObjectID chosen = 0;
    EXPECT_TRUE(ChooseProcessIn(chosen, QVariant(), 0, session, &node, ProcessInNodeFilter(&node)));
    EXPECT_EQ(chosen, p);

    // The only process of the node is now marked automatic, so none is left to offer to the user.
    exec(QStringLiteral("update flow_process_in set is_auto = 1"));
    chosen = 0;
    EXPECT_FALSE(ChooseProcessIn(chosen, QVariant(), 0, session, &node, ProcessInNodeFilter(&node)));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Для пользователя Root процессы на данный узел дерева не "
                                                        "зарегистрированы.")});

    // Two of them: the program's processes window is the chooser.
    exec(QStringLiteral("update flow_process_in set is_auto = 0"));
    const TObjectID second = addProcess(QStringLiteral("TWO"));
    ui.choices = {QVariant(second)};
    EXPECT_TRUE(ChooseProcessIn(chosen, QVariant(), 0, session, &node, ProcessInNodeFilter(&node)));
    EXPECT_EQ(chosen, second);
    // Counts the choosers of the whole test, so it also shows that the first two calls opened
    // none.
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls[0].form, QStringLiteral("TFormProcessIn"));
    session->Rollback();
}

// Presses the procedure button on the export and print tabs and compares two things: what the
// chooser was asked for and what ended up in the entry's row. The answers come from the stub
// chooser.
TEST_F(ProcessWindows, EntryProceduresAreChosenForTheKindOfTheirTab)
{
    const TObjectID id = addProcess(QStringLiteral("CH"));
    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    ScriptedUi ui;
    ui.answers = {UiButton::No};
    QStringList stored;
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        // Each step is one new entry: the tab, the number of the button inside the cell, and the
        // answer given. The two print steps differ only in the last item, the form's code. Without
        // it the form name is stored, giving "-ActForm"; with "AKT" the code is stored instead,
        // giving "-AKT". The export procedure is stored without the leading dash.
        const struct
        {
            TFrameFlowProc *frame;
            int button;
            QVariant answer;
        } steps[] = {
            {dlg->frExport, 0, QVariantList{QStringLiteral("WinExport"), QStringLiteral("в банк")}},
            {dlg->frPrint, 1, QVariantList{QStringLiteral("ActForm"), QStringLiteral("Акт сверки"), QString()}},
            {dlg->frPrint, 1, QVariantList{QStringLiteral("ActForm"), QStringLiteral("Акт по коду"), QStringLiteral("AKT")}},
        };
        for (const auto &st : steps) {
            dlg->pcProc->setCurrentWidget(st.frame);
            // The row is inserted first because the button works on the focused row, which is now
            // the new one.
            st.frame->aInsert->trigger();
            TFormStubChooser::Answer = st.answer;
            // The signal carries a column index, so the field name is turned into one here; this
            // way the test does not depend on the order of the columns.
            const int column = st.frame->DBGrid->columns()->indexOf(QStringLiteral("ProcExport"));
            emit st.frame->DBGrid->editButtonClicked(st.frame->DBGrid->controller()->focusedSourceRow(), column,
                                                     st.button);
        }
        // Read through the test's own session while the editor is still open, so the rows need not
        // be committed yet. Ordering by id gives them back in the order of the steps.
        QSqlQuery q(session->DataConnection());
        q.exec(QStringLiteral("select type_object, proc_export, name from flow_process_out where process_in_id = %1 "
                              "order by id").arg(id));
        while (q.next())
            stored << QStringLiteral("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toString(), q.value(2).toString());
        q.finish();
    });
    w->aEdit->trigger();
    // The 0 in the first request is the same number the export row has as its type_object below;
    // the print requests carry only the class.
    EXPECT_EQ(TFormStubChooser::Requests,
              (QStringList{QStringLiteral("6102 mode 2 0,TpdReports key Name;Info"),
                           QStringLiteral("6114 mode 2 TpdReports key FormName;Name;Kod"),
                           QStringLiteral("6114 mode 2 TpdReports key FormName;Name;Kod")}))
        << "an export route is offered export procedures";
    EXPECT_EQ(stored, (QStringList{QStringLiteral("0 WinExport в банк"), QStringLiteral("8 -ActForm Акт сверки"),
                                   QStringLiteral("8 -AKT Акт по коду")}));
}

// Links a stored timer job to the process through the timer tab. The link is a row of
// flow_process_update holding both ids, and it is looked for after OK has closed the editor.
TEST_F(ProcessWindows, ATimerJobChosenOnItsTabIsLinkedToTheProcess)
{
    loginAs(QStringLiteral("Root"));
    const TObjectID id = addProcess(QStringLiteral("TM"));
    TFlowUpdateFactory::Instance()->RegisterProc(QStringLiteral("WinTimer"), [](TFlowTimerArgs &) { return true; });
    TpdVeltraUpdate job(session);
    // The same name as the procedure registered above.
    job.SetName(QStringLiteral("WinTimer"));
    job.SetNameRus(QStringLiteral("Ночной пересчет"));
    job.SetInfo(QStringLiteral("Recalc"));
    job.Save();
    session->Commit();
    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    ScriptedUi ui;
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        dlg->pcProc->setCurrentWidget(dlg->frTimer);
        dlg->frTimer->aInsert->trigger();
        // The answer is a bare id and not a list, unlike the answers for the procedures.
        TFormStubChooser::Answer = QVariant::fromValue<qint64>(job.GetID());
        emit dlg->frTimer->DBGrid->editButtonClicked(dlg->frTimer->DBGrid->controller()->focusedSourceRow(), 0, 0);
        dlg->btnOk->click();
    });
    w->aEdit->trigger();
    EXPECT_EQ(count(QStringLiteral("flow_process_update"),
                    QStringLiteral("flow_process_in_id = %1 and veltra_update_id = %2").arg(id).arg(job.GetID())),
              1);
}

// Works on the routes dialog directly, without the process editor. A new route is first posted
// without an address, which must be refused, then filled through its two buttons and saved.
TEST_F(ProcessWindows, ARouteIsGivenAnExportProcedureAndAnExternalOneNeedsAnAddress)
{
    loginAs(QStringLiteral("Root"));
    const TObjectID id = addProcess(QStringLiteral("RT"));
    std::unique_ptr<TpdProcessIn> p(TPDObject::CreateById<TpdProcessIn>(session, id));
    // The list is shared by all tests and is compared as a whole at the end.
    TFormStubChooser::Requests.clear();
    QString refused;
    // Queued before the dialog is run, since ExecEditDialogSession does not return until it has
    // been closed.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TFormFlowProcessInOutDlg *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg) << "the routes dialog is open";
        dlg->aInsert->trigger();
        // The error is caught and kept, so the steps after it can go on with the focused row.
        refused = errorOf([&] { dlg->FDataset->Post(); });
        // Sends the signal that a click on the first button of the field's cell on the focused row
        // would send.
        auto button = [&](const char *Field) {
            emit dlg->Grid->editButtonClicked(dlg->Grid->controller()->focusedSourceRow(),
                                              dlg->Grid->columns()->indexOf(QString::fromLatin1(Field)), 0);
        };
        TpdFlowAddress address(session);
        ASSERT_TRUE(address.LoadByKodValue(QStringLiteral("C:\\Routes")));
        // The address is chosen before the procedure, and the requests expected below are in that
        // order.
        TFormStubChooser::Answer = QVariantList{address.GetID()};
        button("Address");
        TFormStubChooser::Answer = QVariantList{QStringLiteral("WinExport")};
        button("ProcExport");
        // Posts only if the buttons have left the row being edited; a row already posted is not
        // posted again.
        if (dlg->FDataset->Editing())
            dlg->FDataset->Post();
        dlg->btnOk->click();
        // If OK was refused the dialog is cancelled, so the test fails on the result compared
        // below and does not hang.
        if (dlg->isVisible())
            dlg->reject();
    });
    EXPECT_EQ(ExecEditDialogSession(TFormClassOf<TFormFlowProcessInOutDlg>(), p.get(), emEdit, session), int(mrOk));
    session->Commit();
    EXPECT_EQ(refused, QStringLiteral("Не заполнен адрес у внешней процедуры экспорта."));
    EXPECT_EQ(TFormStubChooser::Requests, (QStringList{QStringLiteral("1005 mode -100  key ID"),
                                                       QStringLiteral("1003 mode 3 0,TpdReports key Name")}))
        << "the route's chooser offers export procedures";
    EXPECT_EQ(count(QStringLiteral("flow_process_out"),
                    QStringLiteral("process_in_id = %1 and type_object = 0 and proc_export = 'WinExport' and "
                                   "flow_adres_id is not null").arg(id)),
              1);
}

// Fills every button field of the editor's header from its book, then checks three things: what
// each book was asked for, what the field shows, and what a freshly loaded process holds.
TEST_F(ProcessWindows, TheHeaderIsChosenFromItsBooks)
{
    TpdTree node(session);
    node.SetParentID(-1);
    // A node other than the 701 under which addProcess puts the process, so the change can be told
    // from the starting value.
    node.SetNum(702);
    node.SetName(QStringLiteral("Счета"));
    node.SetForm(QStringLiteral("TFormFlowTestDlg"));
    node.Save();
    TpdTask task(session);
    task.SetName(QStringLiteral("Аренда"));
    task.Save();
    TpdFlowType type(session);
    type.SetKod(7);
    type.SetName(QStringLiteral("Входящие"));
    type.Save();
    TpdSequences numerator(session);
    numerator.SetName(QStringLiteral("Акты"));
    numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
    numerator.Save();
    session->Commit();
    const TObjectID id = addProcess(QStringLiteral("HDR"));
    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    ScriptedUi ui;
    QStringList shown;
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        // The order matters. The class is looked for through the node's dialog and the form
        // through the class, so the node comes before both; the two procedure requests also carry
        // the class chosen by then.
        const struct
        {
            TqdlDBButtonEdit *edit;
            QVariant answer;
        } steps[] = {
            {dlg->edpTree, node.GetID()},
            {dlg->edpTaskName, task.GetID()},
            {dlg->edpType, type.GetID()},
            {dlg->edpSequence, numerator.GetID()},
            {dlg->edpPD, QVariantList{QStringLiteral("TpdReports")}},
            {dlg->edpForm, QVariantList{QStringLiteral("TFormFlowTestDlg")}},
            {dlg->edpProcCreate, QVariantList{QStringLiteral("WinCreate"), QStringLiteral("создание")}},
            {dlg->edpProcImport, QVariantList{QStringLiteral("WinImport"), QStringLiteral("импорт")}},
        };
        for (const auto &st : steps) {
            // One answer is queued for each click, so a click that asked for no book would leave
            // its answer unused and shorten the list of requests.
            ui.choices = {st.answer};
            st.edit->click(0);
            // Shows what the user sees: the number for the node and the name for the other id
            // fields. Where the answer is a list, the field shows its first item, "WinCreate" and
            // not "создание".
            shown << st.edit->lineEdit()->text();
        }
        dlg->btnOk->click();
    });
    w->aEdit->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(requests(ui), (QStringList{QStringLiteral("1002 mode 0  key ID"), QStringLiteral("19003 mode 0  key ID"),
                                         QStringLiteral("1001 mode 0  key ID"), QStringLiteral("6040 mode 0  key ID"),
                                         QStringLiteral("6101 mode 2 TpdReports key Name"),
                                         QStringLiteral("6103 mode 2 TpdReports key Name"),
                                         QStringLiteral("6102 mode 2 7,TpdReports key Name;Info"),
                                         QStringLiteral("6102 mode 2 5,TpdReports key Name;Info")}))
        << "the classes offered are those of the node's dialog; create and import procedures of the class";
    EXPECT_EQ(shown, (QStringList{QStringLiteral("702"), QStringLiteral("Аренда"), QStringLiteral("Входящие"),
                                  QStringLiteral("Акты"), QStringLiteral("TpdReports"), QStringLiteral("TFormFlowTestDlg"),
                                  QStringLiteral("WinCreate"), QStringLiteral("WinImport")}));
    // A new object read from the database, so the values compared are the saved ones and not those
    // left in the window.
    std::unique_ptr<TpdProcessIn> p(TPDObject::CreateById<TpdProcessIn>(session, id));
    EXPECT_EQ(p->TreeID(), node.GetID());
    EXPECT_EQ(p->TaskID(), task.GetID());
    EXPECT_EQ(p->FlowTypeId(), type.GetID());
    EXPECT_EQ(p->SequenceID(), numerator.GetID());
    EXPECT_EQ(QStringList({p->PDSClass(), p->Form(), p->ProcCreate(), p->ProcImport()}),
              (QStringList{QStringLiteral("TpdReports"), QStringLiteral("TFormFlowTestDlg"), QStringLiteral("WinCreate"),
                           QStringLiteral("WinImport")}));
}

// Each chooser depends on a field filled earlier: the class on the node, the form on the class.
// When that field is empty, or the node's window cannot be found, a message is given and no
// chooser opens.
TEST_F(ProcessWindows, TheClassAndFormChoosersNeedWhatTheyChooseFrom)
{
    TpdTree broken(session);
    broken.SetParentID(-1);
    broken.SetNum(703);
    broken.SetName(QStringLiteral("Без формы"));
    // No form of this name is registered by this suite, so the node exists but its window cannot
    // be found.
    broken.SetForm(QStringLiteral("TFormNoSuch"));
    broken.Save();
    session->Commit();
    const TObjectID id = addProcess(QStringLiteral("BRK"));
    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    ScriptedUi ui;
    // One No for each of the two times the editor is opened and left for onDialog to close.
    ui.answers = {UiButton::No, UiButton::No};
    // A new process has no node and no class yet.
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        dlg->edpPD->click(0);
        dlg->edpForm->click(0);
    });
    w->aInsert->trigger();
    // A node whose window is no dialog gives no class.
    exec(QStringLiteral("update flow_process_in set tree_id = %1, pd_class = null where id = %2").arg(broken.GetID()).arg(id));
    session->Commit();
    // The row was changed behind the window's back. The list is read again and the process made
    // current, since the edit action works on the current row.
    w->RefreshExecute(true);
    w->LocateValue(QStringLiteral("ID"), id);
    onDialog([&](TFormFlowProcessInDlg *dlg) { dlg->edpPD->click(0); });
    w->aEdit->trigger();
    EXPECT_EQ(ui.messages(), (QStringList{QStringLiteral("Не заполнен узел дерева."),
                                          QStringLiteral("Не заполнен PD - класс."),
                                          QStringLiteral("Форма TFormNoSuchне найдена")}));
    // All three clicks stopped at their message before any book was asked for.
    EXPECT_EQ(ui.chooserCalls.size(), 0);
}

// Presses the buttons that fill a single field of an entry. There are three sources: books, print
// form files on disk, and scripts kept in the program's store. The rows are then compared field by
// field.
TEST_F(ProcessWindows, TheEntryButtonsFillTheirFieldsFromBooksAndFiles)
{
    QTemporaryDir reports;
    // Print forms are looked for below this folder, so the test works in a temporary directory of
    // its own.
    SetReportsFolder(reports.path());
    TpdFlowAddress address(session);
    address.SetAdres(QStringLiteral("C:\\Bank"));
    address.Save();
    TpdCondition state(session);
    state.SetName(QStringLiteral("Проведен"));
    state.Save();
    const TObjectID id = addProcess(QStringLiteral("BTN"));
    // An entry of the check kind belonging to the same process, saved in advance so that the
    // export route has a check to choose.
    TpdProcessOut check(session);
    check.SetProcessInID(id);
    check.TypeObject()->SetValueIndex(ekCheck);
    check.SetName(QStringLiteral("сверка"));
    check.Save();
    session->Commit();
    const QVariant group = valueOf(QStringLiteral("select group_id from user_groups where name = 'Root'"));
    // The scripts entries run come from the program's store; print forms from the disk.
    VeltraStore().AddEntry(QStringLiteral("DocReports\\route.sql"), "begin Result := 'select 1 from rdb$database'; end.");
    VeltraStore().AddEntry(QStringLiteral("SQL\\CHECK\\sum.sql"), "begin Result := 'select 1 from rdb$database'; end.");
    // Empties both store entries when the test ends, also when an assertion returns early, so that
    // later tests are not offered these scripts.
    struct DropScripts
    {
        ~DropScripts()
        {
            VeltraStore().AddEntry(QStringLiteral("DocReports\\route.sql"), {});
            VeltraStore().AddEntry(QStringLiteral("SQL\\CHECK\\sum.sql"), {});
        }
    } dropScripts;
    // The entries were added in mixed case. These are the upper-case names under which they are
    // expected to be offered and then saved.
    const QString docReports = QStringLiteral("DOCREPORTS\\ROUTE.SQL");
    const QString checkScript = QStringLiteral("SQL\\CHECK\\SUM.SQL");
    const QString form = reports.filePath(QStringLiteral("DocReports/act.frf"));
    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    ScriptedUi ui;
    ui.answers = {UiButton::No};
    QStringList stored;
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        // Tells which queue of ui an answer goes into: a book's choice, a file dialog's file or a
        // pick from the store's list.
        enum Answer { Key, File, StoreName };
        const struct
        {
            TFrameFlowProc *frame;
            const char *field;
            QVariant answer;
            Answer kind = Key;
        } steps[] = {
            {dlg->frExport, "KodNextProcess", QVariantList{QStringLiteral("PAY")}},
            {dlg->frExport, "OrgKod", QVariantList{QStringLiteral("77")}},
            {dlg->frExport, "Address", address.GetID()},
            {dlg->frExport, "Condition.Name", state.GetID()},
            {dlg->frExport, "CheckProc.Name", check.GetID()},
            {dlg->frExport, "FilePath", docReports, StoreName},
            {dlg->frPrint, "FilePath", form, File},
            {dlg->frPrint, "UserGroup.Name", group},
            {dlg->frCheck, "FileName", checkScript, StoreName},
        };
        TFrameFlowProc *last = nullptr;
        for (const auto &st : steps) {
            // Steps for the same tab fill one and the same row. A row is inserted and posted only
            // when the tab changes, so the nine steps make three rows: six fields of a route, two
            // of a print form and one of a check.
            if (st.frame != last) {
                dlg->pcProc->setCurrentWidget(st.frame);
                st.frame->aInsert->trigger();
                st.frame->FDataset->Post();
                last = st.frame;
            }
            if (st.kind == File)
                ui.files = {st.answer.toString()};
            else if (st.kind == StoreName)
                ui.inputs = {st.answer};
            else
                ui.choices = {st.answer};
            const int column = st.frame->DBGrid->columns()->indexOf(QString::fromLatin1(st.field));
            // Inside the lambda this returns only from the lambda, after which onDialog closes the
            // editor. A field name that is no longer in the grid is named in the failure.
            ASSERT_GE(column, 0) << st.field;
            emit st.frame->DBGrid->editButtonClicked(st.frame->DBGrid->controller()->focusedSourceRow(), column, 0);
        }
        QSqlQuery q(session->DataConnection());
        // Leaves out the check saved in advance. Each of the three other rows has its own
        // type_object, so ordering by it fixes their order as export, print, check.
        q.exec(QStringLiteral("select type_object, kod_next_process, org_kod, flow_adres_id, condition_id, check_proc_id, "
                              "file_path, file_name, user_group_id from flow_process_out where process_in_id = %1 and "
                              "id <> %2 order by type_object").arg(id).arg(check.GetID()));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 9; ++i)
                row << q.value(i).toString();
            stored << row.join(QLatin1Char('|'));
        }
        q.finish();
    });
    w->aEdit->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    // Six of the nine steps go to a book, in the order of the steps. The 9 in the 6110 request is
    // the type_object of a check, next to the id of this process.
    EXPECT_EQ(requests(ui), (QStringList{QStringLiteral("6032 mode 0  key Kod"), QStringLiteral("1013 mode -100  key OrgKod"),
                                         QStringLiteral("1005 mode -100  key ID"), QStringLiteral("1030 mode -100  key ID"),
                                         QStringLiteral("6110 mode 1 %1,9 key ID").arg(id),
                                         QStringLiteral("6060 mode 4  key ID")}))
        << "a route's check is one of the process's own checks";
    // The nine columns are joined by a bar. In the first row come kind 0, the next process PAY,
    // organisation 77, the ids of address, state and check, the script, an empty file name and
    // group 0. Links that were not chosen read as 0, and texts that were not filled are empty. A
    // route keeps its script in file_path, a check in file_name.
    EXPECT_EQ(stored,
              (QStringList{QStringLiteral("0|PAY|77|%1|%2|%3|%4||0").arg(address.GetID()).arg(state.GetID()).arg(check.GetID()).arg(docReports),
                           QStringLiteral("8|||0|0|0|%1||%2").arg(form).arg(group.toString()),
                           QStringLiteral("9|||0|0|0||%1|0").arg(checkScript)}));
    // The store's scripts were offered, no file of the disk.
    QStringList offered;
    for (const ScriptedUi::Record &r : ui.records)
        if (r.what == QLatin1String("item"))
            offered << r.text;
    // Two steps pick from the store, and each list must have held exactly one item.
    ASSERT_EQ(offered.size(), 2);
    EXPECT_TRUE(offered.at(0).contains(docReports)) << offered.at(0).toStdString();
    EXPECT_TRUE(offered.at(1).contains(checkScript)) << offered.at(1).toStdString();
    // The test made only the outer directory; the folder in which the file dialog starts is made
    // by the button.
    EXPECT_TRUE(QDir(reports.filePath(QStringLiteral("DocReports"))).exists()) << "the start folder is made";
}

// Opens the routes dialog as a chooser for one process and takes everything with the "export all"
// button. The disabled route is listed and returned like the other, while the opening entry made
// by addProcess is not listed.
TEST_F(ProcessWindows, TheRoutesWindowPicksADocumentsRoutesAndExportAllTakesEveryOne)
{
    const TObjectID id = addProcess(QStringLiteral("PK"), 1);
    QList<TObjectID> routes;
    for (const QString &name : {QStringLiteral("в банк"), QStringLiteral("в архив")}) {
        TpdProcessOut r(session);
        r.SetProcessInID(id);
        r.TypeObject()->SetValueIndex(ekExport);
        r.SetProcExport(QStringLiteral("WinExport"));
        r.SetName(name);
        r.SetInExt(1);
        // Only the second route is disabled.
        r.SetDisable(name == QStringLiteral("в архив"));
        r.Save();
        routes << r.GetID();
    }
    session->Commit();
    ScriptedUi ui;
    QString ok;
    bool exportAllShown = false;
    int listed = 0;
    // The window's state is copied before the click, since the button may close the window; if it
    // does not, it is cancelled so that the test goes on to fail.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TFormFlowProcessInOutDlg *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w) << "the routes window is open";
        ok = w->btnOk->text();
        exportAllShown = w->btnExportAll->isVisible();
        listed = w->Grid->controller()->dataRowCount();
        w->btnExportAll->click();
        if (w->isVisible())
            w->reject();
    });
    QVariant chosen;
    // The process id is passed as the mode value for list mode 1, and the ids taken come back in
    // chosen as a list. The call blocks until the window closes, so the timer above has to be
    // queued first.
    ASSERT_TRUE(ChooseFromFormClass(GetFormClass(QStringLiteral("TFormFlowProcessInOutDlg")), QStringLiteral("ID"), chosen,
                                    nullptr, 1, QVariant::fromValue<qint64>(id), QString(), true, true, QString(), session,
                                    false, nullptr));
    EXPECT_EQ(ok, QStringLiteral("Экспорт"));
    EXPECT_TRUE(exportAllShown);
    EXPECT_EQ(listed, 2) << "the process's routes, the disabled one too, and not its other entries";
    QList<TObjectID> ids;
    for (const QVariant &v : chosen.toList())
        ids << v.toLongLong();
    // The order in which the window returns the ids is left open. routes is not sorted, so the
    // comparison counts on ids growing in the order of saving.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, routes);
}

} // namespace

#include "test_process_windows.moc"
