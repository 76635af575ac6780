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
#include "flow_pd_update.h"
#include "flow_proc_factory.h"
#include "flow_process_defs.h"
#include "flow_test_forms.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "qdl_controls.h"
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
    static bool ShowChooser(TChooseRequest &Request)
    {
        Requests << QStringLiteral("%1 mode %2 %3 key %4")
                        .arg(Request.Tree ? Request.Tree->Num() : 0)
                        .arg(Request.ListMode)
                        .arg(Request.ModeValue.toStringList().join(QLatin1Char(',')), Request.KeyField);
        Request.Value = Answer;
        return true;
    }
    static inline QStringList Requests;
    static inline QVariant Answer;
};

class ProcessWindows : public flowfx::FlowTest
{
protected:
    static void SetUpTestSuite()
    {
        FlowTest::SetUpTestSuite();
        registerDocflowUiModule();
        s_ownDialog = !FindDialogForm(QStringLiteral("TFormFlowTestDlg"), true);
        if (s_ownDialog) {
            RegisterDialogForm(TFormClassOf<TFormFlowTestDlg>(), QStringLiteral("Тестовый документ"));
            RegisterFormClass(TFormClassOf<TFormFlowTestDlg>(), QStringLiteral("Архив отчетов"));
        }
        static bool done = false;
        if (done)
            return;
        done = true;
        TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("WinOpen"), [](TFlowOpenArgs &) {});
        TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("WinExport"),
                                                     [](TFlowExportArgs &) { return TObjectID(0); });
        RegisterFormClass(TFormClassOf<TFormStubChooser>(), QStringLiteral("Выбор"));
        std::unique_ptr<TSDSession> s(open());
        TpdTree t(s.get());
        t.SetParentID(-1);
        t.SetNum(701);
        t.SetName(QStringLiteral("Акты"));
        t.SetForm(QStringLiteral("TFormFlowTestDlg"));
        t.Save();
        TpdFlowAddress address(s.get());
        address.SetAdres(QStringLiteral("C:\\Routes"));
        address.Save();
        for (int num : {6102, 6111, 6114, 1003, 6112}) {
            TpdTree book(s.get());
            book.SetParentID(-1);
            book.SetNum(num);
            book.SetName(QStringLiteral("Книга %1").arg(num));
            book.SetForm(QStringLiteral("TFormStubChooser"));
            book.Save();
        }
        s->Commit();
    }
    static void TearDownTestSuite()
    {
        if (s_ownDialog) {
            UnregisterDialogForm(TFormClassOf<TFormFlowTestDlg>());
            UnregisterFormClass(TFormClassOf<TFormFlowTestDlg>());
        }
    }

    void SetUp() override
    {
        FlowTest::SetUp();
        loginAs(QStringLiteral("Root"));
        exec(QStringLiteral("update flow_process_out set check_proc_id = null"));
        exec(QStringLiteral("delete from flow_process_out"));
        exec(QStringLiteral("delete from flow_process_update"));
        exec(QStringLiteral("delete from flow_process_in"));
        session->Commit();
    }

    TObjectID addProcess(const QString &Kod, int Entries = 0)
    {
        TpdProcessIn p(session);
        p.SetTreeNum(701);
        p.SetKod(Kod);
        p.SetName(QStringLiteral("Процесс ") + Kod);
        for (int i = 0; i < Entries; ++i) {
            TpdProcessOut *e = p.ProcessList()->New();
            e->TypeObject()->SetValueIndex(ekOpen);
            e->SetProcExport(QStringLiteral("WinOpen"));
            e->SetName(QStringLiteral("открытие %1").arg(i + 1));
        }
        p.Save();
        session->Commit();
        return p.GetID();
    }
    static int count(const QString &Table, const QString &Where = QStringLiteral("1=1"))
    {
        return valueOf(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where ") + Where).toInt();
    }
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
    static QStringList column(TFormBaseCxGrid *W, const QString &Field)
    {
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOf(Field);
        QStringList r;
        for (int p = 0; p < c->dataRowCount(); ++p)
            r << c->sourceDisplayText(c->sourceRowAt(p), col);
        r.sort();
        return r;
    }
    // Runs Act on the modal process editor once it is up.
    static void onDialog(const std::function<void(TFormFlowProcessInDlg *)> &Act)
    {
        QTimer::singleShot(0, [Act] {
            auto *dlg = qobject_cast<TFormFlowProcessInDlg *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg) << "the process editor is open";
            Act(dlg);
            if (dlg->isVisible())
                dlg->reject();
        });
    }

    static inline bool s_ownDialog = false;
};

TEST_F(ProcessWindows, DeleteAllKeepsAndReportsTheProcessesDocumentsUse)
{
    exec(QStringLiteral("recreate table win_test_doc (id numeric(18,0), flow_process_in_id numeric(18,0))"));
    session->Commit();
    const TObjectID used = addProcess(QStringLiteral("USED"), 1);
    addProcess(QStringLiteral("IDLE"), 2);
    exec(QStringLiteral("insert into win_test_doc values (1, %1)").arg(used));
    session->Commit();

    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    ASSERT_EQ(column(w.get(), QStringLiteral("Kod")), (QStringList{QStringLiteral("IDLE"), QStringLiteral("USED")}));

    ScriptedUi ui;
    ui.answers = {UiButton::No};
    w->aDeleteAll->trigger();
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить все бизнес-процессы?")});
    EXPECT_EQ(count(QStringLiteral("flow_process_in")), 2) << "No deletes nothing";

    ui.answers = {UiButton::Yes};
    w->aDeleteAll->trigger();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Не удалены бизнес-процессы:\r\nUSED Процесс USED: используется в "
                                                        "документах (1)")});
    EXPECT_EQ(column(w.get(), QStringLiteral("Kod")), QStringList{QStringLiteral("USED")});
    std::unique_ptr<TSDSession> other(openSecond());
    QSqlQuery q(other->DataConnection());
    q.exec(QStringLiteral("select count(*), sum(case when kod = 'USED' then 1 else 0 end) from flow_process_in"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1) << "committed for other users";
    EXPECT_EQ(q.value(1).toInt(), 1);
    q.exec(QStringLiteral("select count(*) from flow_process_out"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1) << "the deleted process's entries went with it";
    q.finish();
    other->Disconnect();
    exec(QStringLiteral("drop table win_test_doc"));
    session->Commit();
}

TEST_F(ProcessWindows, DefinitionFilesGoOutAndComeBackThroughTheMenu)
{
    addProcess(QStringLiteral("P1"), 1);
    addProcess(QStringLiteral("P2"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("defs.txt"));
    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    ScriptedUi ui;
    ui.files = {file};
    w->aExportFile->trigger();
    ASSERT_TRUE(QFile::exists(file));

    exec(QStringLiteral("delete from flow_process_out"));
    exec(QStringLiteral("delete from flow_process_in"));
    session->Commit();
    ui.files = {file};
    w->aImportFile->trigger();
    EXPECT_EQ(column(w.get(), QStringLiteral("Kod")), (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    EXPECT_EQ(count(QStringLiteral("flow_process_out"), QStringLiteral("name = 'открытие 1'")), 1);

    // A file with a bad line anywhere changes nothing, and the window says why.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\r\nCode=P3\r\nTree=0\r\nTreeName=\r\nName=x\r\nLog=0\r\nNotClose=0\r\nSequence=\r\nSequenceType=\r\nPD=\r\n"
            "Form=\r\nProcCreate=\r\nProcImport=\r\nXYZ\r\n");
    f.close();
    exec(QStringLiteral("update flow_process_in set name = 'renamed'"));
    session->Commit();
    ui.files = {file};
    EXPECT_EQ(errorOf([&] { w->aImportFile->trigger(); }), QStringLiteral("Некорректный файл для импорта. \r\nXYZ"));
    EXPECT_EQ(count(QStringLiteral("flow_process_in"), QStringLiteral("name = 'renamed'")), 2);
    EXPECT_EQ(count(QStringLiteral("flow_process_in"), QStringLiteral("kod = 'P3'")), 0);
}

TEST_F(ProcessWindows, TheEditorRefusesATakenCodeAndShowsEveryKindOfEntry)
{
    addProcess(QStringLiteral("INV"));
    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    ScriptedUi ui;
    bool stayedOpen = false;
    QStringList tabs, checkCaptions;
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        for (int i = 0; i < dlg->pcProc->count(); ++i)
            tabs << dlg->pcProc->tabText(i);
        for (const char *field : {"NotStartAntiExport", "InExt"}) {
            GridColumnSet *cols = dlg->frCheck->DBGrid->columns();
            checkCaptions << cols->at(cols->indexOf(QString::fromLatin1(field))).caption;
        }
        dlg->edKod->setFocus();
        QTest::keyClicks(dlg->edKod, QStringLiteral("inv"));
        dlg->edName->setFocus();
        QTest::keyClicks(dlg->edName, QStringLiteral("Second"));
        dlg->btnOk->click();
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
    EXPECT_EQ(count(QStringLiteral("flow_process_in")), 1) << "the cancelled process is not kept";

    // A free code is saved and listed.
    ui.clear();
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        dlg->edKod->setFocus();
        QTest::keyClicks(dlg->edKod, QStringLiteral("ACT"));
        dlg->btnOk->click();
    });
    w->aInsert->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(column(w.get(), QStringLiteral("Kod")), (QStringList{QStringLiteral("ACT"), QStringLiteral("INV")}));
}

TEST_F(ProcessWindows, InTheListOfANodeANewProcessTakesThatNode)
{
    const TObjectID node = valueOf(QStringLiteral("select tree_id from tree where num = 701")).toLongLong();
    TParamsDBGrid params;
    params.ListMode = 16;
    params.ModeValue = QVariantList{node};
    auto w = openWindow<TFormProcessIn>(params);
    ScriptedUi ui;
    QString shownNode;
    onDialog([&](TFormFlowProcessInDlg *dlg) {
        shownNode = dlg->findChild<TqdlDBEdit *>(QStringLiteral("edpTreeNum"))->text();
        dlg->btnOk->click();
    });
    w->aInsert->trigger();
    EXPECT_EQ(shownNode, QStringLiteral("701"));
    EXPECT_EQ(count(QStringLiteral("flow_process_in"), QStringLiteral("tree_id = %1 and kod = '701'").arg(node)), 1)
        << "a blank process takes the node's number as its code";
    EXPECT_EQ(column(w.get(), QStringLiteral("Kod")), QStringList{QStringLiteral("701")});
}

TEST_F(ProcessWindows, DeletingAnEntryDisablesItAndOthersSeeOnlyEnabledOnes)
{
    const TObjectID p = addProcess(QStringLiteral("ENT"), 2);
    TParamsCxGrid params;
    params.ListMode = 1;
    params.ModeValue = QVariantList{p, int(ekOpen)};
    {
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
    auto w = openWindow<TFormFlowProcessOut>(params);
    EXPECT_EQ(column(w.get(), QStringLiteral("Name")).size(), 1);
    EXPECT_TRUE(w->ReadOnly());
    EXPECT_FALSE(w->Grid->columns()->at(w->Grid->columns()->indexOf(QStringLiteral("Disable"))).visible);
}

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
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls[0].form, QStringLiteral("TFormProcessIn"));
    session->Rollback();
}

TEST_F(ProcessWindows, EntryProceduresAreChosenForTheKindOfTheirTab)
{
    const TObjectID id = addProcess(QStringLiteral("CH"));
    TParamsDBGrid params;
    auto w = openWindow<TFormProcessIn>(params);
    ScriptedUi ui;
    ui.answers = {UiButton::No};
    QStringList stored;
    onDialog([&](TFormFlowProcessInDlg *dlg) {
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
            st.frame->aInsert->trigger();
            TFormStubChooser::Answer = st.answer;
            const int column = st.frame->DBGrid->columns()->indexOf(QStringLiteral("ProcExport"));
            emit st.frame->DBGrid->editButtonClicked(st.frame->DBGrid->controller()->focusedSourceRow(), column,
                                                     st.button);
        }
        QSqlQuery q(session->DataConnection());
        q.exec(QStringLiteral("select type_object, proc_export, name from flow_process_out where process_in_id = %1 "
                              "order by id").arg(id));
        while (q.next())
            stored << QStringLiteral("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toString(), q.value(2).toString());
        q.finish();
    });
    w->aEdit->trigger();
    EXPECT_EQ(TFormStubChooser::Requests,
              (QStringList{QStringLiteral("6102 mode 2 0,TpdReports key Name;Info"),
                           QStringLiteral("6114 mode 2 TpdReports key FormName;Name;Kod"),
                           QStringLiteral("6114 mode 2 TpdReports key FormName;Name;Kod")}))
        << "an export route is offered export procedures";
    EXPECT_EQ(stored, (QStringList{QStringLiteral("0 WinExport в банк"), QStringLiteral("8 -ActForm Акт сверки"),
                                   QStringLiteral("8 -AKT Акт по коду")}));
}

TEST_F(ProcessWindows, ATimerJobChosenOnItsTabIsLinkedToTheProcess)
{
    loginAs(QStringLiteral("Root"));
    const TObjectID id = addProcess(QStringLiteral("TM"));
    TFlowUpdateFactory::Instance()->RegisterProc(QStringLiteral("WinTimer"), [](TFlowTimerArgs &) { return true; });
    TpdVeltraUpdate job(session);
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
        TFormStubChooser::Answer = QVariant::fromValue<qint64>(job.GetID());
        emit dlg->frTimer->DBGrid->editButtonClicked(dlg->frTimer->DBGrid->controller()->focusedSourceRow(), 0, 0);
        dlg->btnOk->click();
    });
    w->aEdit->trigger();
    EXPECT_EQ(count(QStringLiteral("flow_process_update"),
                    QStringLiteral("flow_process_in_id = %1 and veltra_update_id = %2").arg(id).arg(job.GetID())),
              1);
}

TEST_F(ProcessWindows, ARouteIsGivenAnExportProcedureAndAnExternalOneNeedsAnAddress)
{
    loginAs(QStringLiteral("Root"));
    const TObjectID id = addProcess(QStringLiteral("RT"));
    std::unique_ptr<TpdProcessIn> p(TPDObject::CreateById<TpdProcessIn>(session, id));
    TFormStubChooser::Requests.clear();
    QString refused;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TFormFlowProcessInOutDlg *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg) << "the routes dialog is open";
        TFrameFlowRoutes *f = dlg->frRoutes;
        f->aInsert->trigger();
        refused = errorOf([&] { f->FDataset->Post(); });
        f->FDataset->CurrentObject()->setProperty("Address", QStringLiteral("c:\\routes"));
        TFormStubChooser::Answer = QVariantList{QStringLiteral("WinExport")};
        emit f->DBGrid->editButtonClicked(f->DBGrid->controller()->focusedSourceRow(),
                                          f->DBGrid->columns()->indexOf(QStringLiteral("ProcExport")), 0);
        if (f->FDataset->Editing())
            f->FDataset->Post();
        dlg->btnOk->click();
        if (dlg->isVisible())
            dlg->reject();
    });
    EXPECT_EQ(ExecEditDialogSession(TFormClassOf<TFormFlowProcessInOutDlg>(), p.get(), emEdit, session), int(mrOk));
    session->Commit();
    EXPECT_EQ(refused, QStringLiteral("Не заполнен адрес у внешней процедуры экспорта."));
    EXPECT_EQ(TFormStubChooser::Requests, QStringList{QStringLiteral("1003 mode 3 0,TpdReports key Name")})
        << "the route's chooser offers export procedures";
    EXPECT_EQ(count(QStringLiteral("flow_process_out"),
                    QStringLiteral("process_in_id = %1 and type_object = 0 and proc_export = 'WinExport' and "
                                   "flow_adres_id is not null").arg(id)),
              1);
}

} // namespace

#include "test_process_windows.moc"
