// Process patterns and their runs on a real database: patterns saved from a
// scheme (keeping the pattern objects that running lines rest on), starting
// a run, moving forward over operations, close and export procedures,
// conditions and choices, stepping back and deleting the last operation,
// the rights on the lines of a step's task-tree node, and the mappers'
// selections.
#include "form_base_cxgrid.h"
#include "chart_test_helpers.h"
#include "flow_chart.h"
#include "flow_chart_binding.h"
#include "flow_chart_edit.h"
#include "flow_dialog_forms.h"
#include "flow_dm_sql_pattern.h"
#include "flow_doc_fixture.h"
#include "flow_monitor_forms.h"
#include "flow_operations_pattern.h"
#include "form_registry.h"
#include "fw_main_session.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "fw_pd_list_dataset.h"
#include "fw_sql_script.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "modal_driver.h"
#include "flow_operations.h"
#include "qdl_controls.h"
#include "ui_service.h"
#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QTabWidget>
#include <QTest>

using namespace flowfx;

// The windows opened as choosers: patterns (1018), the next step of a
// choice (1019), the branch of a condition (7706), and the processes (6032),
// classes (6101) and procedures (6102) of the business objects window, and
// the user groups (6060) of the pattern dialog.
class TFormPatternTestChooser : public TFormBaseCxGrid
{
    Q_OBJECT
};

// The dialog of the test documents: their number.
class TFormPatternTestDocDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormPatternTestDocDlg)
public:
    TFormPatternTestDocDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
    {
        setWindowTitle(QStringLiteral("Документ"));
        auto *lay = new QFormLayout(ClientArea);
        edNum = new TqdlDBEdit(ClientArea);
        lay->addRow(QStringLiteral("Номер"), edNum);
        Bind(edNum, QStringLiteral("Num"));
    }
    static const QMetaObject *GetPDClass() { return &TpdTestDoc::staticMetaObject; }
    bool Save() override
    {
        TFormBaseDB::Save();
        EditParams()->Object->Save();
        return true;
    }
    TqdlDBEdit *edNum;
};

// The dialog of the monitor's test documents: their note.
class TFormMonitorTestDocDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormMonitorTestDocDlg)
public:
    TFormMonitorTestDocDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
    {
        setWindowTitle(QStringLiteral("Документ монитора"));
        auto *lay = new QFormLayout(ClientArea);
        edNote = new TqdlDBEdit(ClientArea);
        lay->addRow(QStringLiteral("Примечание"), edNote);
        Bind(edNote, QStringLiteral("Note"));
    }
    static const QMetaObject *GetPDClass() { return &TpdTestMonitorDoc::staticMetaObject; }
    bool Save() override
    {
        TFormBaseDB::Save();
        EditParams()->Object->Save();
        return true;
    }
    TqdlDBEdit *edNote;
};

namespace {

// Each book answers through its function; none, or a null value, cancels.
QHash<int, std::function<QVariant(const TChooseRequest &)>> g_choose;
QList<QPair<int, TChooseRequest>> g_requests;

void press(QWidget *Dialog, const char *Button);
void typeInto(QWidget *Editor, const QString &Text);

const int kAnnNode = 5501; // Ann may open it and write on it; Bob neither
const int kClosedNode = 5502; // nobody but administrators

class PatternRun : public DocTest
{
protected:
    static void SetUpTestSuite()
    {
        DocTest::SetUpTestSuite();
        makeDatabase({&TpdFlowObject::staticMetaObject, &TpdFlowPattern::staticMetaObject,
                       &TpdFlowPatternObject::staticMetaObject, &TpdFlowLink::staticMetaObject,
                       &TpdFlowMonitorLine::staticMetaObject, &TpdFlowMonitor::staticMetaObject,
                       &TpdTestMonitorDoc::staticMetaObject});
        // Other suites of the program claim books of the same numbers for
        // their own choosers.
        for (int num : {1018, 1019, 6032, 6060, 6101, 6102, 7706})
            claimBookNode(num, QStringLiteral("TFormPatternTestChooser"));
        static bool done = false;
        if (done)
            return;
        done = true;
        std::unique_ptr<TSDSession> s(open());
        TObjectID annNode = 0;
        for (int num : {kAnnNode, kClosedNode}) {
            TpdTree node(s.get());
            node.SetParentID(-1);
            node.SetNum(num);
            node.SetName(QStringLiteral("Узел ") + QString::number(num));
            node.Save();
            if (num == kAnnNode)
                annNode = node.GetID();
        }
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
        TpdTreeRights rights(s.get());
        rights.SetTreeId(annNode);
        rights.SetGroupId(all->FindByName(QStringLiteral("Ann"))->GetID());
        rights.SetEnabled(QStringLiteral("1"));
        rights.SetTreeAdmin(QStringLiteral("0"));
        rights.SetOnlyOwn(QStringLiteral("0"));
        rights.Save();
        TpdTreeRightsAdd add(s.get());
        add.SetParentId(rights.GetID());
        add.SetGroupId(all->FindByName(QStringLiteral("Ann"))->GetID());
        add.SetCanRead(QStringLiteral("1"));
        add.SetCanWrite(QStringLiteral("1"));
        add.Save();
        s->Commit();

        static TFormClass chooser;
        chooser.Meta = &TFormPatternTestChooser::staticMetaObject;
        chooser.Choose = [](TChooseRequest &R) {
            const int num = R.Tree ? int(R.Tree->Num()) : 0;
            g_requests << qMakePair(num, R);
            const auto f = g_choose.value(num);
            R.Value = f ? f(R) : QVariant();
            return !R.Value.isNull();
        };
        RegisterFormClass(&chooser, QStringLiteral("Выбор"));
        RegisterFormClass(TFormClassOf<TFormPatternTestDocDlg>(), QStringLiteral("Документ"));
        RegisterDialogForm(TFormClassOf<TFormPatternTestDocDlg>(), QStringLiteral("Документ шаблона"));
        RegisterDialogForm(TFormClassOf<TFormMonitorTestDocDlg>(), QStringLiteral("Документ монитора"));
        // A create procedure of a process whose documents start with a note.
        TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("PatternCreate"), [](TFlowCreateArgs &A) {
            Stubs::calls << QStringLiteral("create:PatternCreate");
            auto *d = new TpdTestDoc(MainSession());
            d->SetFlowProcessInID(A.ProcessInID);
            d->SetProcessStatusID(TpdFlowDoc::psInWork);
            d->SetNum(900);
            d->Save();
            A.Doc = d;
        });
        // PatternMake makes the document of the next process, as an export
        // into this database leaves it, and gives its identifier.
        TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("PatternMake"), [](TFlowExportArgs &A) {
            Stubs::calls << QStringLiteral("export:PatternMake");
            TpdTestDoc made(A.Session);
            made.SetFlowProcessInID(A.TargetID);
            made.SetProcessStatusID(TpdFlowDoc::psImported);
            made.SetDocID(A.DocID);
            made.SetNum(700);
            made.Save();
            return made.GetID();
        });
    }

    void SetUp() override
    {
        DocTest::SetUp();
        wipe({"flow_monitor_line", "flow_link", "flow_pattern_object", "flow_pattern", "flow_object"});
        g_choose.clear();
        g_requests.clear();
        P = process(QStringLiteral("PAT"));
        Q = process(QStringLiteral("PAT2"));
        for (TpdProcessIn *p : {P, Q}) {
            p->SetForm(QStringLiteral("TFormPatternTestDocDlg"));
            p->Save();
        }
        session->Commit();
        lines.reset(TPDListCreate<TpdFlowMonitorLineList>::Empty(session));
    }

    void TearDown() override
    {
        lines.reset();
        delete P;
        delete Q;
        session->Rollback();
        wipeDocuments();
        wipe({"flow_monitor_line", "flow_link", "flow_pattern_object", "flow_pattern", "flow_object"});
        DocTest::TearDown();
    }

    // Drops the runs and their documents.
    void clearRuns()
    {
        wipeDocuments();
        wipe({"flow_monitor_line"});
        lines->FreeAll();
    }

    // A saved business object.
    TObjectID object(int Kind, const QString &Name, const QString &Proc = QString(), TpdProcessIn *Process = nullptr,
                     const QString &Back = QString())
    {
        TpdFlowObject o(session);
        o.SetObjectTypeInt(Kind);
        o.SetName(Name);
        o.SetProcString(Proc);
        o.SetProcStringBack(Back);
        if (Process) {
            o.SetProcessInID(Process->GetID());
            o.SetFlowPdClassIn(Process->PDSClass());
        }
        o.Save();
        session->Commit();
        return o.GetID();
    }
    TObjectID operation(const QString &Name, TpdProcessIn *Process = nullptr)
    {
        return object(okOperation, Name, QString(), Process ? Process : P);
    }

    // A saved pattern of the business objects joined by the links (indexes
    // into Objects); PO gets the pattern objects in the order of Objects.
    TObjectID pattern(const QList<TObjectID> &Objects, const QList<TFlowSchemeLink> &Links,
                      const QList<int> &TreeNums = {})
    {
        TpdFlowPattern p(session);
        p.SetName(QStringLiteral("Шаблон"));
        QList<TFlowSchemeNode> nodes;
        for (int i = 0; i < Objects.size(); ++i)
            nodes << TFlowSchemeNode{Objects.at(i), TreeNums.value(i), 0};
        p.SaveScheme(nodes, Links);
        p.Save();
        session->Commit();
        PO.clear();
        for (const TFlowSchemeNode &n : nodes)
            PO << n.PatternObjectID;
        return p.GetID();
    }

    // Runs one operation of the run on the line. A document dialog it opens
    // is answered as a user would: a new document gets the next number typed
    // in and OK; with dialogOk false the dialog is cancelled.
    bool run(int Operation, TObjectID LineID = 0, TObjectID PatternID = 0)
    {
        TProcOperationsPattern op(session);
        op.List = lines.get();
        op.CurrentID = LineID;
        op.PatternID = PatternID;
        QTimer answer; // a local timer: never left to answer a later dialog
        answer.setSingleShot(true);
        QObject::connect(&answer, &QTimer::timeout, [this] {
            auto *dlg = qobject_cast<TFormPatternTestDocDlg *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            QApplication::setActiveWindow(dlg);
            dialogs << dlg->GetEditMode();
            if (dialogOk) {
                dlg->edNum->selectAll();
                typeInto(dlg->edNum, QString::number(++number));
                press(dlg, "btnOk");
            } else {
                ScriptedUi notSaved; // "Сохранить изменения?" of a new document
                notSaved.answers = {UiButton::No};
                press(dlg, "btnCancel");
            }
            if (dlg->isVisible()) {
                ADD_FAILURE() << "the document dialog stayed open";
                dlg->QDialog::done(0);
            }
        });
        answer.start(0);
        const bool ok = op.Execute(Operation);
        if (Operation == TProcOperationsPattern::opCustom)
            started = op.StartedID();
        return ok;
    }

    // The line of the pattern object, as another user sees it; 0 when none.
    static TObjectID lineOf(TObjectID PatternObject)
    {
        return valueOf(QStringLiteral("select max(flow_monitor_line_id) from flow_monitor_line where flow_object_id = %1")
                           .arg(PatternObject))
            .toLongLong();
    }
    static QVariant column(TObjectID Line, const char *Column)
    {
        return valueOf(QStringLiteral("select %1 from flow_monitor_line where flow_monitor_line_id = %2")
                           .arg(QLatin1String(Column))
                           .arg(Line));
    }
    static int state(TObjectID Line) { return column(Line, "line_status").toInt(); }
    static TObjectID docOf(TObjectID Line) { return column(Line, "id_doc").toLongLong(); }

    // The first operation's line made and its document made through the dialog.
    TObjectID startWithDocument(TObjectID PatternID)
    {
        run(TProcOperationsPattern::opCustom, 0, PatternID);
        const TObjectID first = started;
        EXPECT_TRUE(run(TProcOperationsPattern::opClose, first));
        return first;
    }

    TpdProcessIn *P = nullptr, *Q = nullptr;
    std::unique_ptr<TpdFlowMonitorLineList> lines;
    QList<TObjectID> PO;
    QList<int> dialogs;
    bool dialogOk = true;
    double number = 0;
    TObjectID started = 0;
};

TEST_F(PatternRun, StartMakesALineForEveryObjectNoLinkEnters)
{
    const TObjectID a = operation(QStringLiteral("А")), b = operation(QStringLiteral("Б")),
                    c = operation(QStringLiteral("В")), d = operation(QStringLiteral("Г"));

    // One object without links: one start line, named by its own identifier.
    run(TProcOperationsPattern::opCustom, 0, pattern({a}, {}));
    ASSERT_NE(started, 0);
    EXPECT_EQ(count(QStringLiteral("flow_monitor_line")), 1);
    EXPECT_EQ(column(started, "name").toString(), QString::number(started));
    EXPECT_EQ(state(started), lsNew);
    EXPECT_EQ(lines->Count(), 1);

    // Two start objects give two runs; an object no link touches gets nothing.
    clearRuns();
    run(TProcOperationsPattern::opCustom, 0, pattern({a, b, c, d}, {{0, 2}, {1, 2}}));
    EXPECT_EQ(count(QStringLiteral("flow_monitor_line")), 2);
    const TObjectID first = lineOf(PO[0]), second = lineOf(PO[1]);
    EXPECT_NE(first, 0);
    EXPECT_NE(second, 0);
    EXPECT_EQ(lineOf(PO[2]), 0);
    EXPECT_EQ(lineOf(PO[3]), 0);
    EXPECT_NE(column(first, "name"), column(second, "name"));

    // Patterns that start nothing.
    const QList<std::pair<QList<TObjectID>, QList<TFlowSchemeLink>>> broken = {
        {{a, b}, {}},                 // several objects, no links
        {{a, b}, {{0, 1}, {1, 0}}},   // a closed circle
    };
    for (const auto &[objects, links] : broken) {
        const TObjectID id = pattern(objects, links);
        EXPECT_EQ(errorOf([&] { run(TProcOperationsPattern::opCustom, 0, id); }),
                  QStringLiteral("Некоректный бизнес процесс."));
    }

    // The pattern chosen by the user; cancelling changes nothing.
    const int before = count(QStringLiteral("flow_monitor_line"));
    EXPECT_FALSE(run(TProcOperationsPattern::opCustom));
    EXPECT_EQ(count(QStringLiteral("flow_monitor_line")), before);
    const TObjectID chosen = pattern({a}, {});
    g_choose[1018] = [&](const TChooseRequest &R) {
        EXPECT_EQ(R.KeyField, QStringLiteral("ID"));
        return QVariant(chosen);
    };
    EXPECT_TRUE(run(TProcOperationsPattern::opCustom));
    EXPECT_EQ(lineOf(PO[0]), started);
}

TEST_F(PatternRun, ForwardMakesTheDocumentThenClosesItAndPassesProcedures)
{
    const TObjectID id = pattern({operation(QStringLiteral("Счет")), object(okClose, QStringLiteral("Закрытие"), QStringLiteral("TestClose1")),
                                  operation(QStringLiteral("Акт")), operation(QStringLiteral("Накладная"))},
                                 {{0, 1}, {1, 2}, {1, 3}});
    run(TProcOperationsPattern::opCustom, 0, id);
    const TObjectID first = started;

    // "Вперед" on a new operation makes its document through the dialog;
    // before that there is nothing to edit.
    EXPECT_EQ(errorOf([&] { run(TProcOperationsPattern::opEdit, first); }),
              QStringLiteral("Редактирование невозможно. Документ не готов."));
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, first));
    EXPECT_EQ(dialogs, QList<int>{TProcOperationsPattern::opInsert});
    const TObjectID doc = docOf(first);
    ASSERT_NE(doc, 0);
    EXPECT_EQ(state(first), lsInWork);
    EXPECT_EQ(column(first, "info").toString(), QStringLiteral("Тест 1"));
    EXPECT_EQ(statusOf(doc), TpdFlowDoc::psInWork);

    // A cancelled dialog makes nothing.
    clearRuns();
    run(TProcOperationsPattern::opCustom, 0, id);
    dialogOk = false;
    EXPECT_FALSE(run(TProcOperationsPattern::opClose, started));
    EXPECT_EQ(docOf(started), 0);
    EXPECT_EQ(state(started), lsNew);
    EXPECT_EQ(count(QStringLiteral("test_doc")), 0);
    dialogOk = true;
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, started));

    // The next "Вперед" closes the document, runs the close procedure and
    // makes the two operations after it.
    const TObjectID line = started;
    const int listed = lines->Count();
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, line));
    EXPECT_EQ(statusOf(docOf(line)), TpdFlowDoc::psClosed);
    EXPECT_TRUE(Stubs::calls.contains(QStringLiteral("close:TestClose1")));
    EXPECT_EQ(state(line), lsDone);
    const TObjectID close = lineOf(PO[1]), act = lineOf(PO[2]), note = lineOf(PO[3]);
    EXPECT_EQ(state(close), lsDone);
    EXPECT_EQ(state(act), lsNew);
    EXPECT_EQ(state(note), lsNew);
    EXPECT_EQ(column(line, "flow_monitor_line_child_id").toLongLong(), close);
    EXPECT_EQ(column(close, "flow_monitor_line_child_id").toLongLong(), note);
    EXPECT_EQ(column(act, "parent_id").toLongLong(), close);
    for (TObjectID l : {close, act, note})
        EXPECT_EQ(column(l, "name").toString(), QString::number(line));
    // The list holds the new lines, with the states of the database.
    EXPECT_EQ(lines->Count(), listed + 3);
    ASSERT_TRUE(lines->LocateByID(line));
    EXPECT_EQ(lines->Current()->MonitorStatusInt(), lsDone);

    // A done operation's document is only shown, when the user agrees.
    ScriptedUi ui;
    ui.answers = {UiButton::No};
    dialogs.clear();
    EXPECT_FALSE(run(TProcOperationsPattern::opEdit, line));
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Документ закрыт. Редактирование или удаление невозможно.\n"
                                                         "Показать документ в режиме просмотра?")});
    ui.answers = {UiButton::Yes};
    run(TProcOperationsPattern::opEdit, line);
    EXPECT_EQ(dialogs, QList<int>{TProcOperationsPattern::opView});
    EXPECT_EQ(state(line), lsDone);

    // A done line does not move again.
    const int all = count(QStringLiteral("flow_monitor_line"));
    EXPECT_TRUE(run(TProcOperationsPattern::opClose, line));
    EXPECT_EQ(count(QStringLiteral("flow_monitor_line")), all);
}

TEST_F(PatternRun, ANewStepsDocumentIsMadeByItsProcessAndUndoneWithItsDialog)
{
    P->SetProcCreate(QStringLiteral("PatternCreate"));
    P->Save();
    session->Commit();
    run(TProcOperationsPattern::opCustom, 0, pattern({operation(QStringLiteral("Счет"))}, {}));
    const TObjectID line = started;

    // The dialog sees the document the process's create procedure made.
    dialogOk = false;
    Stubs::calls.clear();
    EXPECT_FALSE(run(TProcOperationsPattern::opClose, line));
    EXPECT_EQ(Stubs::calls, QStringList{QStringLiteral("create:PatternCreate")});
    EXPECT_EQ(count(QStringLiteral("test_doc")), 0);
    EXPECT_EQ(docOf(line), 0);

    dialogOk = true;
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, line));
    ASSERT_NE(docOf(line), 0);
    std::unique_ptr<TpdTestDoc> doc(TPDObject::CreateById<TpdTestDoc>(session, docOf(line)));
    EXPECT_EQ(doc->Num(), number); // what was typed in its dialog

}

TEST_F(PatternRun, ExportStepMakesTheNextDocumentAndStepsBackOverIt)
{
    const TObjectID id = pattern({operation(QStringLiteral("Заявка")),
                                  object(okExport, QStringLiteral("Экспорт"), QStringLiteral("PatternMake"), nullptr,
                                         QStringLiteral("TestOpen1")),
                                  operation(QStringLiteral("Счет"), Q)},
                                 {{0, 1}, {1, 2}});
    const TObjectID first = startWithDocument(id);
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, first));
    const TObjectID exportLine = lineOf(PO[1]), next = lineOf(PO[2]);
    EXPECT_EQ(state(exportLine), lsDone);
    EXPECT_EQ(state(next), lsImported);
    const TObjectID made = docOf(next);
    ASSERT_NE(made, 0);
    EXPECT_EQ(valueOf(QStringLiteral("select flow_process_in_id from test_doc where id = %1").arg(made)).toLongLong(),
              Q->GetID());
    EXPECT_EQ(column(exportLine, "flow_monitor_line_child_id").toLongLong(), next);

    // "Назад" on a line with a successor is refused.
    EXPECT_EQ(errorOf([&] { run(TProcOperationsPattern::opReopen, first); }),
              QStringLiteral("Открытие не возможно. Операция не последняя."));

    // "Назад" on the imported document asks before deleting it; No keeps all.
    ScriptedUi ui;
    ui.answers = {UiButton::No};
    EXPECT_THROW(run(TProcOperationsPattern::opReopen, next), EAbort);
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить запись?")});
    EXPECT_EQ(state(next), lsImported);
    EXPECT_EQ(count(QStringLiteral("test_doc"), QStringLiteral("id = %1").arg(made)), 1);

    // Yes: the document and its line go, the export's back procedure runs and
    // its line goes, and the first operation's document is reopened.
    ui.answers = {UiButton::Yes};
    ASSERT_TRUE(run(TProcOperationsPattern::opReopen, next));
    EXPECT_EQ(count(QStringLiteral("test_doc"), QStringLiteral("id = %1").arg(made)), 0);
    EXPECT_EQ(lineOf(PO[2]), 0);
    EXPECT_EQ(lineOf(PO[1]), 0);
    EXPECT_TRUE(Stubs::calls.contains(QStringLiteral("open:TestOpen1")));
    EXPECT_EQ(state(first), lsInWork);
    EXPECT_EQ(column(first, "flow_monitor_line_child_id").toLongLong(), 0);
    EXPECT_EQ(statusOf(docOf(first)), TpdFlowDoc::psInWork);
    EXPECT_FALSE(lines->LocateByID(next));
}

TEST_F(PatternRun, StepBackStopsAtTheFirstOperationAndAtConditions)
{
    // Unwinding over a procedure reaches an operation whose document is in
    // work again: the document stays, with its line.
    const TObjectID id = pattern({operation(QStringLiteral("Заявка")),
                                  object(okClose, QStringLiteral("Закрытие"), QStringLiteral("TestClose1")),
                                  operation(QStringLiteral("Счет"))},
                                 {{0, 1}, {1, 2}});
    const TObjectID first = startWithDocument(id);
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, first));
    const TObjectID doc = docOf(first);
    {
        std::unique_ptr<TpdTestDoc> d(TPDObject::CreateById<TpdTestDoc>(session, doc));
        d->Open();
        session->Commit();
    }
    ScriptedUi ui;
    ASSERT_TRUE(run(TProcOperationsPattern::opReopen, lineOf(PO[2])));
    EXPECT_TRUE(ui.questions().isEmpty());
    EXPECT_EQ(lineOf(PO[2]), 0);
    EXPECT_EQ(lineOf(PO[1]), 0);
    EXPECT_EQ(count(QStringLiteral("test_doc"), QStringLiteral("id = %1").arg(doc)), 1);
    EXPECT_EQ(lineOf(PO[0]), first);

    // A condition stops the unwinding and stays done.
    const TObjectID withCondition = pattern({operation(QStringLiteral("Заявка")),
                                             object(okCondition, QStringLiteral("Условие"), QStringLiteral("Check")),
                                             operation(QStringLiteral("Счет"))},
                                            {{0, 1}, {1, 2}});
    const TObjectID start = startWithDocument(withCondition);
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, start));
    const TObjectID condition = lineOf(PO[1]);
    ASSERT_TRUE(run(TProcOperationsPattern::opReopen, lineOf(PO[2])));
    EXPECT_EQ(lineOf(PO[2]), 0);
    EXPECT_EQ(state(condition), lsDone);
    EXPECT_EQ(state(start), lsDone);
    EXPECT_EQ(statusOf(docOf(start)), TpdFlowDoc::psClosed);
}

TEST_F(PatternRun, DeleteTakesOnlyTheLastOperationStillInWork)
{
    const TObjectID id = pattern({operation(QStringLiteral("Заявка")),
                                  object(okClose, QStringLiteral("Закрытие"), QStringLiteral("TestClose1")),
                                  operation(QStringLiteral("Счет"))},
                                 {{0, 1}, {1, 2}});
    const TObjectID first = startWithDocument(id);
    ScriptedUi ui;

    // Refused silently on a procedure line, after the question otherwise.
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, first));
    EXPECT_FALSE(run(TProcOperationsPattern::opDelete, lineOf(PO[1])));
    EXPECT_TRUE(ui.questions().isEmpty());
    ui.answers = {UiButton::Yes};
    EXPECT_EQ(errorOf([&] { run(TProcOperationsPattern::opDelete, first); }),
              QStringLiteral("Удаление не возможно. Операция не последняя."));

    // The last operation, in work: its document and line go, and the run
    // steps back to the first operation, whose document is reopened.
    const TObjectID last = lineOf(PO[2]);
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, last));
    ASSERT_NE(docOf(last), 0);
    const TObjectID lastDoc = docOf(last);
    ui.answers = {UiButton::Yes};
    ASSERT_TRUE(run(TProcOperationsPattern::opDelete, last));
    EXPECT_EQ(count(QStringLiteral("test_doc"), QStringLiteral("id = %1").arg(lastDoc)), 0);
    EXPECT_EQ(lineOf(PO[2]), 0);
    EXPECT_EQ(lineOf(PO[1]), 0);
    EXPECT_EQ(state(first), lsInWork);
    EXPECT_EQ(statusOf(docOf(first)), TpdFlowDoc::psInWork);

    // A done operation is not deleted.
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, first));
    ui.answers = {UiButton::Yes};
    EXPECT_EQ(errorOf([&] {
                  clearRuns();
                  run(TProcOperationsPattern::opCustom, 0, pattern({operation(QStringLiteral("Один"))}, {}));
                  run(TProcOperationsPattern::opClose, started);
                  run(TProcOperationsPattern::opClose, started);
                  run(TProcOperationsPattern::opDelete, started);
              }),
              QStringLiteral("Удаление не возможно. Документ закрыт."));
}

TEST_F(PatternRun, ACircleWithoutOperationsStopsWithAnError)
{
    const TObjectID id = pattern({operation(QStringLiteral("Заявка")),
                                  object(okCondition, QStringLiteral("Условие"), QStringLiteral("Check")),
                                  object(okChoice, QStringLiteral("Выбор"), QStringLiteral("Choose"))},
                                 {{0, 1}, {1, 2}, {2, 1}});
    const TObjectID condition = PO[1];
    // The user keeps choosing the condition again.
    g_choose[1019] = [&](const TChooseRequest &R) {
        EXPECT_EQ(R.ModeValue.toList(), (QVariantList{id, PO[2]}));
        return QVariant(condition);
    };
    const TObjectID first = startWithDocument(id);
    const int before = count(QStringLiteral("flow_monitor_line"));
    EXPECT_EQ(errorOf([&] { run(TProcOperationsPattern::opClose, first); }),
              QStringLiteral("Бизнес процесс зациклен: объект Условие повторяется без бизнес операции между ними."));
    // The whole move is undone.
    EXPECT_EQ(count(QStringLiteral("flow_monitor_line")), before);
    EXPECT_EQ(state(first), lsInWork);
    EXPECT_EQ(statusOf(docOf(first)), TpdFlowDoc::psInWork);
    EXPECT_EQ(lines->Count(), before);

    // A cancelled choice stops the move too.
    g_choose.remove(1019);
    EXPECT_EQ(errorOf([&] { run(TProcOperationsPattern::opClose, first); }),
              QStringLiteral("Операция отменена пользователем."));
}

TEST_F(PatternRun, SavingASchemeKeepsThePatternObjectsOfRunningLines)
{
    const TObjectID a = operation(QStringLiteral("Заявка")), b = operation(QStringLiteral("Счет")),
                    c = operation(QStringLiteral("Акт"));
    TpdFlowPattern p(session);
    p.SetName(QStringLiteral("Шаблон"));
    QList<TFlowSchemeNode> nodes = {{a, 0, 0}, {b, kAnnNode, 0}};
    p.SaveScheme(nodes, {{0, 1}});
    p.Save();
    session->Commit();
    const TObjectID first = nodes[0].PatternObjectID, second = nodes[1].PatternObjectID;
    run(TProcOperationsPattern::opCustom, 0, p.GetID());
    const TObjectID line = started;

    // Saved again with one more object: the old objects keep their identifiers.
    nodes << TFlowSchemeNode{c, 0, 0};
    nodes[1].TreeNum = 0;
    p.SaveScheme(nodes, {{0, 1}, {1, 2}});
    session->Commit();
    EXPECT_EQ(nodes[0].PatternObjectID, first);
    EXPECT_EQ(nodes[1].PatternObjectID, second);
    EXPECT_NE(nodes[2].PatternObjectID, 0);
    EXPECT_EQ(valueOf(QStringLiteral("select tree_num from flow_pattern_object where flow_pattern_object_id = %1")
                          .arg(second))
                  .toInt(),
              0);
    EXPECT_EQ(count(QStringLiteral("flow_link")), 2);
    std::unique_ptr<TpdFlowMonitorLine> l(TPDObject::CreateById<TpdFlowMonitorLine>(session, line));
    EXPECT_EQ(l->StepObject()->Name(), QStringLiteral("Заявка"));

    // An object taken off the scheme goes with its links.
    QList<TFlowSchemeNode> fewer = {nodes[0], nodes[1]};
    p.SaveScheme(fewer, {{0, 1}});
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("flow_pattern_object")), 2);
    EXPECT_EQ(count(QStringLiteral("flow_link")), 1);

    // A connection with a free end, or an end on an unbound object, is refused.
    QList<TFlowSchemeNode> unbound = {nodes[0], {0, 0, 0}};
    for (const auto &[scheme, link] : {std::pair{fewer, TFlowSchemeLink{0, -1}}, std::pair{unbound, TFlowSchemeLink{0, 1}}})
        EXPECT_EQ(errorOf([&] {
                      QList<TFlowSchemeNode> n = scheme;
                      p.SaveScheme(n, {link});
                  }),
                  QStringLiteral("Схема содержит неправильные связи."));

    // Deleting the pattern removes its links and objects first.
    clearRuns();
    std::unique_ptr<TpdFlowPattern> again(TPDObject::CreateById<TpdFlowPattern>(session, p.GetID()));
    again->Delete();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("flow_pattern")), 0);
    EXPECT_EQ(count(QStringLiteral("flow_pattern_object")), 0);
    EXPECT_EQ(count(QStringLiteral("flow_link")), 0);
}

// A pattern save that the command rolled back can be made again with the
// same scheme: nothing of the undone attempt is taken for stored.
TEST_F(PatternRun, ASchemeSavedAgainAfterARollbackIsStoredWhole)
{
    const TObjectID a = operation(QStringLiteral("Заявка")), b = operation(QStringLiteral("Счет"));
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "a stored pattern given one more object" : "a new pattern");
        TpdFlowPattern p(session);
        p.SetName(QStringLiteral("Шаблон"));
        QList<TFlowSchemeNode> nodes = {{a, 0, 0}};
        TObjectID kept = 0;
        if (stored) {
            p.SaveScheme(nodes, {});
            p.Save();
            session->Commit();
            kept = nodes[0].PatternObjectID;
        }
        nodes << TFlowSchemeNode{b, 0, 0};
        p.SaveScheme(nodes, {{0, 1}});
        p.Save();
        session->Rollback();
        // The scheme keeps the pattern objects the undone attempt named.
        EXPECT_EQ(errorOf([&] {
                      p.SaveScheme(nodes, {{0, 1}});
                      p.Save();
                  }),
                  QString());
        session->Commit();
        const QString ofPattern = QStringLiteral("flow_pattern_id = %1").arg(p.GetID());
        EXPECT_EQ(count(QStringLiteral("flow_pattern"), ofPattern), 1);
        EXPECT_EQ(count(QStringLiteral("flow_pattern_object"), ofPattern), 2);
        EXPECT_EQ(count(QStringLiteral("flow_link"), ofPattern), 1);
        EXPECT_EQ(count(QStringLiteral("flow_link"), ofPattern + QStringLiteral(" and flow_object_in_id = %1 and "
                                                                               "flow_object_out_id = %2")
                                                                    .arg(nodes[0].PatternObjectID)
                                                                    .arg(nodes[1].PatternObjectID)),
                  1);
        if (stored)
            EXPECT_EQ(nodes[0].PatternObjectID, kept) << "the stored object keeps its identifier";
    }
}

TEST_F(PatternRun, LinesFollowTheRightsOfTheirStepsNode)
{
    LoginAndSetUp(); // the user's rights
    const TObjectID id = pattern({operation(QStringLiteral("Открыт")), operation(QStringLiteral("Аннин")),
                                  operation(QStringLiteral("Закрыт"))},
                                 {}, {0, kAnnNode, kClosedNode});
    // Start lines for each object, as the run of a one-object pattern would make them.
    for (TObjectID po : PO) {
        TpdFlowMonitorLine *l = lines->New();
        l->SetFlowPatternId(id);
        l->SetFlowPatternObjectId(po);
        l->Save();
    }
    session->Commit();
    auto names = [](TpdFlowMonitorLineList *List) {
        QStringList r;
        for (int i = 0; i < List->Count(); ++i)
            r << List->Items(i)->StepObject()->Name();
        return r;
    };
    std::unique_ptr<TpdFlowMonitorLineList> seen(TPDListCreate<TpdFlowMonitorLineList>::Where(session, QStringLiteral("0=0")));
    seen->Sort(QStringLiteral("ID"));
    seen->FilterByRights();
    EXPECT_EQ(names(seen.get()), (QStringList{QStringLiteral("Открыт"), QStringLiteral("Аннин")}));

    // Bob may neither see nor move Ann's line on her node; the line of no node is his too.
    loginAs(QStringLiteral("Bob"));
    LoginAndSetUp();
    seen.reset(TPDListCreate<TpdFlowMonitorLineList>::Where(session, QStringLiteral("0=0")));
    seen->Sort(QStringLiteral("ID"));
    seen->FilterByRights();
    EXPECT_EQ(names(seen.get()), QStringList{QStringLiteral("Открыт")});
    lines.reset(TPDListCreate<TpdFlowMonitorLineList>::Empty(session));
    EXPECT_EQ(errorOf([&] { run(TProcOperationsPattern::opClose, lineOf(PO[1])); }),
              QStringLiteral("Нет прав на редактирование данной записи"));
    EXPECT_EQ(docOf(lineOf(PO[1])), 0);

    // A step naming a node that does not exist.
    exec(QStringLiteral("update flow_pattern_object set tree_num = 5599 where flow_pattern_object_id = %1").arg(PO[0]));
    session->Commit();
    seen.reset(TPDListCreate<TpdFlowMonitorLineList>::Where(session, QStringLiteral("0=0")));
    EXPECT_EQ(errorOf([&] { seen->FilterByRights(); }), QStringLiteral("Узел дерева 5599 не найден."));
}

// A document a monitor line drives has a process made for it (never stored):
// named after the line's business object, with the run's name as code, the
// document's class and the dialog of the object's process; its status is
// its line's. The list's edit command opens it in that dialog.
TEST_F(PatternRun, AMonitorDocumentTakesItsProcessAndStatusFromItsLine)
{
    std::unique_ptr<TpdProcessIn> R(process(QStringLiteral("PATMON")));
    R->SetForm(QStringLiteral("TFormMonitorTestDocDlg"));
    R->Save();
    session->Commit();
    run(TProcOperationsPattern::opCustom, 0, pattern({operation(QStringLiteral("Сверка"), R.get())}, {}));
    ASSERT_NE(started, 0);
    const int processes = count(QStringLiteral("flow_process_in"));

    TpdTestMonitorDoc doc(session);
    doc.SetMonitorLineID(started);
    doc.SetNote(QStringLiteral("первая"));
    EXPECT_EQ(doc.FlowProcessIn()->Name(), QStringLiteral("Ходилка - Сверка"));
    EXPECT_EQ(doc.FlowProcessIn()->Kod(), QString::number(started));
    EXPECT_EQ(doc.FlowProcessIn()->PDSClass(), QStringLiteral("TpdTestMonitorDoc"));
    EXPECT_EQ(doc.FlowProcessIn()->Form(), QStringLiteral("TFormMonitorTestDocDlg"));
    EXPECT_EQ(doc.FlowProcessInID(), 0);
    doc.Save();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("flow_process_in")), processes) << "the made process is never written";

    const struct
    {
        int line;
        qint64 status;
    } cases[] = {{lsNew, 0}, {lsInWork, TpdFlowDoc::psInWork}, {lsDone, TpdFlowDoc::psClosed},
                 {lsImported, TpdFlowDoc::psImported}};
    for (const auto &c : cases) {
        exec(QStringLiteral("update flow_monitor_line set line_status = %1 where flow_monitor_line_id = %2")
                 .arg(c.line)
                 .arg(started));
        session->Commit();
        session->ClearCache();
        std::unique_ptr<TpdTestMonitorDoc> read(TPDObject::CreateById<TpdTestMonitorDoc>(session, doc.GetID()));
        EXPECT_EQ(read->MonitorLineID(), started);
        EXPECT_EQ(read->ProcessStatusID(), c.status) << "line state " << c.line;
    }

    // Edited from a list of such documents while its step is in work, through
    // the dialog of its step's process.
    exec(QStringLiteral("update flow_monitor_line set line_status = %1 where flow_monitor_line_id = %2")
             .arg(lsInWork)
             .arg(started));
    session->Commit();
    std::unique_ptr<TpdTestMonitorDocList> list(TPDListCreate<TpdTestMonitorDocList>::Where(session, QStringLiteral("0=0")));
    TPDListDataset ds;
    ds.SetPDList(list.get());
    ds.Open();
    TProcOperationsDoc ops;
    ops.Session = session;
    ops.Operation = foEdit;
    ops.AutoCommit = true;
    ops.Dataset = &ds;
    bool seen = false;
    testfx::driveModal<TFormMonitorTestDocDlg>([&](TFormMonitorTestDocDlg &d) {
        seen = true;
        EXPECT_EQ(d.edNote->text(), QStringLiteral("первая"));
        d.edNote->selectAll();
        typeInto(d.edNote, QStringLiteral("вторая"));
        press(&d, "btnOk");
    });
    EXPECT_TRUE(ops.Execute());
    EXPECT_TRUE(seen);
    EXPECT_EQ(valueOf(QStringLiteral("select note from test_monitor_doc where id = %1").arg(doc.GetID())).toString(),
              QStringLiteral("вторая"));
    EXPECT_EQ(count(QStringLiteral("flow_process_in")), processes);
    exec(QStringLiteral("delete from test_monitor_doc"));
    session->Commit();
}

TEST_F(PatternRun, MapperSelections)
{
    const TObjectID a = operation(QStringLiteral("Заявка")), cond = object(okCondition, QStringLiteral("Условие"), QStringLiteral("C"));
    const TObjectID id = pattern({a, cond}, {{0, 1}});
    QList<TObjectID> made;
    for (int s : {lsNew, lsNew, lsDone}) {
        TpdFlowMonitorLine l(session);
        l.SetFlowPatternId(id);
        l.SetFlowPatternObjectId(PO[0]);
        l.SetMonitorStatusInt(s);
        l.Save();
        made << l.GetID();
    }
    session->Commit();

    // The other lines of the business object in the state, never the excluded one.
    std::unique_ptr<TpdFlowMonitorLineList> others(
        TpdFlowMonitorLineList::CreateByFlowObject(session, lsNew, a, made[0]));
    ASSERT_EQ(others->Count(), 1);
    EXPECT_EQ(others->Items(0)->GetID(), made[1]);
    auto *dm = dynamic_cast<IDMFlowMonitorLine *>(others->DMObject(&TpdFlowMonitorLine::staticMetaObject));
    EXPECT_EQ(dm->CountByFlowObject(lsNew, a, 0), 2);

    // The script of the runs of an organisation: every line for none.
    std::unique_ptr<TPDList> byOrg(CreateBySQLScript(&TpdFlowMonitorLineList::staticMetaObject, session,
                                                     &TpdFlowMonitorLine::staticMetaObject, QStringLiteral("CreateByOrg"),
                                                     QStringList{QStringLiteral("OrgID")}, QVariantList{QStringLiteral("0")}));
    EXPECT_EQ(byOrg->Count(), 3);

    // By state within the work period: none set gives every line.
    const QList<std::pair<int, int>> modes = {{0, 2}, {1, 1}, {2, 3}};
    for (const auto &[mode, expected] : modes) {
        std::unique_ptr<TpdFlowMonitorLineList> l(TpdFlowMonitorLineList::CreateByState(session, mode));
        EXPECT_EQ(l->Count(), expected) << mode;
    }

    // Business objects for a class, with every condition.
    TpdFlowObject other(session);
    other.SetName(QStringLiteral("Чужой"));
    other.SetFlowPdClassIn(QStringLiteral("TpdOther"));
    other.Save();
    std::unique_ptr<TpdFlowObjectList> forClass(TpdFlowObjectList::CreateForClass(session, QStringLiteral("TpdTestDoc")));
    QStringList names;
    for (int i = 0; i < forClass->Count(); ++i)
        names << forClass->Items(i)->Name();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Заявка"), QStringLiteral("Условие")}));

    // The stored pattern keeps its drawing and group.
    std::unique_ptr<TpdFlowPattern> p(TPDObject::CreateById<TpdFlowPattern>(session, id));
    const QByteArray chart("\x01\x00\xff" "drawing", 10);
    p->SetChart(chart);
    p->SetUserGroup(kCashiers);
    p->Save();
    session->Commit();
    std::unique_ptr<TpdFlowPattern> loaded(TPDObject::CreateById<TpdFlowPattern>(session, id));
    EXPECT_EQ(loaded->Chart(), chart);
    EXPECT_EQ(loaded->UserGroup(), kCashiers);
    EXPECT_EQ(loaded->Objects()->Count(), 2);
    EXPECT_EQ(loaded->Lines()->Count(), 1);
}

// ---- the windows

void press(QWidget *Dialog, const char *Button);
void typeInto(QWidget *Editor, const QString &Text);

// The texts of a column as a grid shows them, in its order.
QStringList shown(GridView *Grid, const QString &Column)
{
    GridDataController *c = Grid->controller();
    const int column = Grid->columns()->indexOf(Column);
    QStringList list;
    for (int p = 0; p < c->dataRowCount(); ++p)
        list << c->sourceDisplayText(c->sourceRowAt(p), column);
    return list;
}
QStringList shown(TFormBaseCxGrid *W, const QString &Column) { return shown(W->Grid, Column); }

template <class W> std::unique_ptr<W> openWindow(TParamsDBGrid &Params)
{
    auto w = std::make_unique<W>(nullptr, QStringLiteral("DEF"));
    w->SetParams(&Params);
    w->resize(900, 300);
    w->show();
    QApplication::setActiveWindow(w.get());
    QApplication::processEvents();
    return w;
}

TEST_F(PatternRun, PatternsWindowOffersAUserThePatternsOfHisGroups)
{
    for (const char *group : {"", "Кассиры", "Ann", "Чужие"}) {
        TpdFlowPattern p(session);
        p.SetName(QStringLiteral("Для ") + QString::fromUtf8(group));
        p.SetUserGroup(QString::fromUtf8(group));
        p.Save();
    }
    session->Commit();
    exec(QStringLiteral("update flow_pattern set user_group = null where user_group = ''"));
    session->Commit();
    const QStringList mine = {QStringLiteral("Для "), QStringLiteral("Для Ann"), QStringLiteral("Для Кассиры")};
    for (const auto &[user, expected] :
         {std::pair{QStringLiteral("Ann"), mine},
          std::pair{QStringLiteral("Root"), mine + QStringList{QStringLiteral("Для Чужие")}}}) {
        loginAs(user);
        TParamsDBGrid params;
        auto w = openWindow<TFormFlowPattern>(params);
        QStringList names = shown(w.get(), QStringLiteral("Name"));
        names.sort();
        EXPECT_EQ(names, expected) << user.toStdString();
    }
}

TEST_F(PatternRun, MonitorWindowDrivesTheRunByItsCommandsAndKeys)
{
    const TObjectID id = pattern({operation(QStringLiteral("Заявка")),
                                  object(okClose, QStringLiteral("Закрытие"), QStringLiteral("TestClose1")),
                                  operation(QStringLiteral("Счет"))},
                                 {{0, 1}, {1, 2}});
    TParamsDBGrid params;
    auto w = openWindow<TFormFlowMonitor>(params);
    EXPECT_TRUE(shown(w.get(), QStringLiteral("Name")).isEmpty());

    // "Добавить" starts the pattern the user picks.
    g_choose[1018] = [&](const TChooseRequest &) { return QVariant(id); };
    w->aInsert->trigger();
    EXPECT_EQ(shown(w.get(), QStringLiteral("FlowPatternObject.FlowObject.Name")), QStringList{QStringLiteral("Заявка")});
    const TObjectID first = lineOf(PO[0]);
    ASSERT_NE(first, 0);

    // Its document made (as its dialog would), the keypad's plus moves the run on.
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, first));
    w->aRefresh->trigger();
    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), first));
    QApplication::setActiveWindow(w.get()); // the document dialog had the focus
    QTest::keyClick(w->Grid, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(state(first), lsDone);
    QStringList steps = shown(w.get(), QStringLiteral("FlowPatternObject.FlowObject.Name"));
    steps.sort();
    EXPECT_EQ(steps, (QStringList{QStringLiteral("Закрытие"), QStringLiteral("Заявка"), QStringLiteral("Счет")}));
    EXPECT_TRUE(shown(w.get(), QStringLiteral("MonitorStatus.Name")).contains(QStringLiteral("Закрыт")));

    // "Назад" on the next operation, whose document is in work, asks before
    // deleting it, and unwinds to the first operation.
    const TObjectID next = lineOf(PO[2]);
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, next));
    w->aRefresh->trigger();
    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), next));
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    QApplication::setActiveWindow(w.get()); // the document dialog had the focus
    QTest::keyClick(w->Grid, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить запись?")});
    EXPECT_EQ(shown(w.get(), QStringLiteral("FlowPatternObject.FlowObject.Name")), QStringList{QStringLiteral("Заявка")});
    EXPECT_EQ(shown(w.get(), QStringLiteral("MonitorStatus.Name")), QStringList{QStringLiteral("В обработке")});

    // Editing a line that is not an operation does nothing; the pop-up menu
    // ends with the two run commands.
    const QList<QAction *> menu = w->pmGridList->actions();
    ASSERT_GE(menu.size(), 3);
    EXPECT_EQ(menu.at(menu.size() - 2)->text(), QStringLiteral("Вперед"));
    EXPECT_EQ(menu.last()->text(), QStringLiteral("Назад"));
}

TEST_F(PatternRun, MonitorWindowMakesTheDocumentOfANewStepThroughItsDialog)
{
    exec(QStringLiteral("update flow_process_in set form = 'TFormPatternTestDocDlg' where id = %1").arg(P->GetID()));
    session->Commit();
    run(TProcOperationsPattern::opCustom, 0, pattern({operation(QStringLiteral("Заявка"))}, {}));
    const TObjectID line = started;
    TParamsDBGrid params;
    auto w = openWindow<TFormFlowMonitor>(params);
    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), line));

    // "Вперед" on the new step opens the dialog of its new document; Cancel makes nothing.
    auto inDialog = [&](const std::function<void(TFormPatternTestDocDlg &)> &Act) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<TFormPatternTestDocDlg *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            seen = true;
            QApplication::setActiveWindow(dlg);
            Act(*dlg);
            if (dlg->isVisible())
                dlg->QDialog::done(0);
        });
        w->aForward->trigger();
        EXPECT_TRUE(seen) << "no document dialog";
    };
    ScriptedUi ui;
    ui.answers = {UiButton::No}; // "Сохранить изменения?"
    inDialog([](TFormPatternTestDocDlg &D) { press(&D, "btnCancel"); });
    EXPECT_EQ(count(QStringLiteral("test_doc")), 0);
    EXPECT_EQ(state(line), lsNew);

    inDialog([](TFormPatternTestDocDlg &D) {
        D.edNum->selectAll();
        typeInto(D.edNum, QStringLiteral("42"));
        press(&D, "btnOk");
    });
    ASSERT_NE(docOf(line), 0);
    EXPECT_EQ(state(line), lsInWork);
    EXPECT_EQ(valueOf(QStringLiteral("select num from test_doc where id = %1").arg(docOf(line))).toInt(), 42);
    EXPECT_EQ(shown(w.get(), QStringLiteral("Info")), QStringList{QStringLiteral("Тест 42")});
}

// The texts of a column of a frame, sorted.
QStringList shownIn(TFrameBaseGrid *F, const QString &Column)
{
    QStringList list = shown(F->DBGrid, Column);
    list.sort();
    return list;
}

TEST_F(PatternRun, MonitorFrameShowsOneOrganisationsRunsAndMovesOnlyOperationsAndConditions)
{
    const TObjectID id = pattern({operation(QStringLiteral("Заявка")),
                                  object(okClose, QStringLiteral("Закрытие"), QStringLiteral("TestClose1")),
                                  operation(QStringLiteral("Счет"))},
                                 {{0, 1}, {1, 2}});
    // Another organisation's run is not shown.
    run(TProcOperationsPattern::opCustom, 0, id);
    const TObjectID foreign = started;

    TFrameFlowMonitor frame;
    frame.SetSession(session);
    frame.SetOrgID(77);
    frame.resize(900, 300);
    frame.show();
    QApplication::setActiveWindow(&frame);
    frame.aRefresh->trigger();
    EXPECT_TRUE(shownIn(&frame, QStringLiteral("Name")).isEmpty());
    g_choose[1018] = [&](const TChooseRequest &) { return QVariant(id); };
    frame.aInsert->trigger();
    const TObjectID first = valueOf(QStringLiteral("select max(flow_monitor_line_id) from flow_monitor_line where org_id = 77")).toLongLong();
    ASSERT_NE(first, 0);
    EXPECT_NE(first, foreign);
    EXPECT_EQ(shownIn(&frame, QStringLiteral("FlowPatternObject.FlowObject.Name")), QStringList{QStringLiteral("Заявка")});

    // The keypad's plus moves the run on; all lines of the run are the organisation's.
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, first));
    frame.aRefresh->trigger();
    ASSERT_TRUE(frame.FDataset->Locate(QStringLiteral("ID"), first));
    QApplication::setActiveWindow(&frame); // the document dialog had the focus
    QTest::keyClick(frame.DBGrid, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(shownIn(&frame, QStringLiteral("FlowPatternObject.FlowObject.Name")),
              (QStringList{QStringLiteral("Закрытие"), QStringLiteral("Заявка"), QStringLiteral("Счет")}));
    const TObjectID closeLine = valueOf(QStringLiteral(
        "select flow_monitor_line_id from flow_monitor_line where flow_object_id = %1 and name = '%2'").arg(PO[1]).arg(first)).toLongLong();
    const TObjectID next = valueOf(QStringLiteral(
        "select flow_monitor_line_id from flow_monitor_line where flow_object_id = %1 and name = '%2'").arg(PO[2]).arg(first)).toLongLong();
    ASSERT_NE(next, 0);

    // On a close-procedure line the run's keys do nothing.
    ScriptedUi ui;
    ASSERT_TRUE(frame.FDataset->Locate(QStringLiteral("ID"), closeLine));
    frame.aBack->trigger();
    frame.aForward->trigger();
    EXPECT_TRUE(ui.questions().isEmpty());
    EXPECT_EQ(state(closeLine), lsDone);

    // "Назад" on an operation in work deletes it after asking; the run steps
    // back to the first operation, whose document is reopened.
    ASSERT_TRUE(run(TProcOperationsPattern::opClose, next));
    frame.aRefresh->trigger();
    ASSERT_TRUE(frame.FDataset->Locate(QStringLiteral("ID"), next));
    ui.answers = {UiButton::No};
    QApplication::setActiveWindow(&frame); // the document dialog had the focus
    QTest::keyClick(frame.DBGrid, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить запись?")});
    EXPECT_EQ(state(next), lsInWork);
    ui.answers = {UiButton::Yes};
    QApplication::setActiveWindow(&frame); // the document dialog had the focus
    QTest::keyClick(frame.DBGrid, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(column(next, "name"), QVariant());
    EXPECT_EQ(shownIn(&frame, QStringLiteral("FlowPatternObject.FlowObject.Name")), QStringList{QStringLiteral("Заявка")});
    EXPECT_EQ(state(first), lsInWork);
    EXPECT_EQ(statusOf(docOf(first)), TpdFlowDoc::psInWork);
}

TEST_F(PatternRun, TwoTabMonitorLoadsTabsOnTheirFirstVisitAndAfterOperations)
{
    const TObjectID id = pattern({operation(QStringLiteral("Заявка")),
                                  object(okClose, QStringLiteral("Закрытие"), QStringLiteral("TestClose1")),
                                  operation(QStringLiteral("Счет"))},
                                 {{0, 1}, {1, 2}});
    const TObjectID first = startWithDocument(id);
    TParamsDBGrid params;
    auto w = openWindow<TFormFlowMonitor2>(params);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Монитор бизнес процесов"));
    EXPECT_EQ(w->PageControl->currentIndex(), 0);
    EXPECT_EQ(shownIn(w->FrameWork, QStringLiteral("MonitorStatus.Name")), QStringList{QStringLiteral("В обработке")});

    // "Вперед" on the first tab: the done lines show on the second tab's first visit.
    ASSERT_TRUE(w->FrameWork->FDataset->Locate(QStringLiteral("ID"), first));
    w->FrameWork->aForward->trigger();
    EXPECT_EQ(shownIn(w->FrameWork, QStringLiteral("FlowPatternObject.FlowObject.Name")), QStringList{QStringLiteral("Счет")});
    w->PageControl->setCurrentIndex(1);
    EXPECT_EQ(shownIn(w->FrameClosed, QStringLiteral("FlowPatternObject.FlowObject.Name")),
              (QStringList{QStringLiteral("Закрытие"), QStringLiteral("Заявка")}));

    // Lines changed elsewhere show on the first two tabs only after an
    // operation, on the third at every visit.
    run(TProcOperationsPattern::opCustom, 0, pattern({operation(QStringLiteral("Другой"))}, {}));
    w->PageControl->setCurrentIndex(0);
    EXPECT_EQ(shownIn(w->FrameWork, QStringLiteral("FlowPatternObject.FlowObject.Name")), QStringList{QStringLiteral("Счет")});
    w->PageControl->setCurrentIndex(2);
    EXPECT_EQ(shownIn(w->FrameMy, QStringLiteral("Name")).size(), 4);
    run(TProcOperationsPattern::opCustom, 0, pattern({operation(QStringLiteral("Третий"))}, {}));
    w->PageControl->setCurrentIndex(0);
    w->PageControl->setCurrentIndex(2);
    EXPECT_EQ(shownIn(w->FrameMy, QStringLiteral("Name")).size(), 5);
}

TEST_F(PatternRun, BusinessObjectsWindowChoosesProcessesAndProceduresByKind)
{
    const TObjectID op = operation(QStringLiteral("Заявка"));
    const TObjectID close = object(okClose, QStringLiteral("Закрытие"), QStringLiteral("TestClose1"), P);
    object(okCondition, QStringLiteral("Условие"), QStringLiteral("C"));
    TpdFlowObject other(session);
    other.SetName(QStringLiteral("Чужой"));
    other.SetFlowPdClassIn(QStringLiteral("TpdOther"));
    other.Save();
    session->Commit();

    // List mode 2: the objects taking in the class, and every condition.
    TParamsDBGrid params;
    params.ListMode = 2;
    params.ModeValue = QStringLiteral("TpdTestDoc");
    auto w = openWindow<TFormFlowObject>(params);
    QStringList names = shown(w.get(), QStringLiteral("Name"));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Закрытие"), QStringLiteral("Заявка"), QStringLiteral("Условие")}));
    EXPECT_EQ(w->Grid->columns()->at(w->Grid->columns()->indexOfField(QStringLiteral("ObjectType.Name"))).pickItems.size(), 5);

    auto click = [&](TObjectID Row, const char *Field) {
        ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), Row));
        emit w->Grid->editButtonClicked(w->Grid->controller()->focusedSourceRow(),
                                        w->Grid->columns()->indexOfField(QString::fromLatin1(Field)), 0);
    };
    // A close procedure is chosen among the close procedures of its class;
    // an operation has none.
    g_choose[6102] = [](const TChooseRequest &) { return QVariant(QStringLiteral("TestClose2")); };
    click(close, "ProcString");
    click(op, "ProcString");
    ASSERT_EQ(g_requests.size(), 1);
    EXPECT_EQ(g_requests[0].second.ModeValue.toList(), (QVariantList{ekClose, QStringLiteral("TpdTestDoc")}));
    EXPECT_EQ(valueOf(QStringLiteral("select proc from flow_object where flow_object_id = %1").arg(close)).toString(),
              QStringLiteral("TestClose2"));

    // An operation's process gives both of its classes.
    g_choose[6032] = [this](const TChooseRequest &) { return QVariant(Q->GetID()); };
    exec(QStringLiteral("update flow_process_in set pd_class = 'TpdOtherDoc' where id = %1").arg(Q->GetID()));
    session->Commit();
    click(op, "ProcessIn.Name");
    EXPECT_EQ(valueOf(QStringLiteral("select process_in_id || ' ' || flow_pd_class_in || ' ' || flow_pd_class_out "
                                     "from flow_object where flow_object_id = %1").arg(op)).toString(),
              QStringLiteral("%1 TpdOtherDoc TpdOtherDoc").arg(Q->GetID()));
}

// Drives the modal pattern dialog that Command opens; a dialog left open fails.
void withPatternDialog(const std::function<void()> &Command, const std::function<void(TFormFlowPatternDlg &)> &Act)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TFormFlowPatternDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        seen = true;
        QApplication::setActiveWindow(dlg);
        Act(*dlg);
        if (dlg->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dlg->QDialog::done(0);
        }
    });
    Command();
    EXPECT_TRUE(seen) << "no pattern dialog";
}

// Presses the dialog's button as a mouse does: the focus goes to it first.
void press(QWidget *Dialog, const char *Button)
{
    auto *b = Dialog->findChild<QPushButton *>(QLatin1String(Button));
    b->setFocus();
    b->click();
}

// Types Text key by key into the editor.
void typeInto(QWidget *Editor, const QString &Text)
{
    Editor->setFocus();
    for (const QChar c : Text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Editor, &press);
        QApplication::sendEvent(Editor, &release);
    }
}

TEST_F(PatternRun, PatternsWindowAddsAndEditsPatternsThroughTheirDialog)
{
    TParamsDBGrid params;
    auto w = openWindow<TFormFlowPattern>(params);
    const int before = count(QStringLiteral("flow_pattern"));
    const TObjectID order = operation(QStringLiteral("Заявка")), bill = operation(QStringLiteral("Счет")),
                    act = operation(QStringLiteral("Акт"));
    const auto bound = [](TFlowChart *C, TObjectID FlowObject, int X) {
        TFlowChartObject *o = C->CreateObject(QRect(X, 20, 80, 40), fcsRectangle);
        o->SetCustomData(SetBindingField(NewBindingRecord(), 1, QString::number(FlowObject)));
        return o;
    };
    // The scheme is drawn in the editor a double click opens.
    const auto draw = [](TFormFlowPatternDlg &D, std::function<void(TFlowChart *)> Drawing) {
        chartfx::WhenModal<TFChartEditor2> editor([&](TFChartEditor2 *E) {
            EXPECT_EQ(E->windowTitle(), QStringLiteral("Бизнес процесс"));
            Drawing(E->Chart());
            E->Chart()->NotifyChange();
            QTest::mouseClick(E->OkButton(), Qt::LeftButton);
        });
        QTest::mouseDClick(D.Scheme->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(editor.ran());
    };

    // A new pattern named, offered to a group, with two operations joined.
    g_choose[6060] = [](const TChooseRequest &R) {
        EXPECT_EQ(R.KeyField, QStringLiteral("Name"));
        return QVariant(kCashiers);
    };
    withPatternDialog([&] { w->aInsert->trigger(); }, [&](TFormFlowPatternDlg &D) {
        EXPECT_EQ(D.Scheme->ObjectCount(), 0);
        typeInto(D.edName, QStringLiteral("Аренда"));
        D.btUserGroup->click();
        EXPECT_EQ(D.edUserGroup->text(), kCashiers);
        draw(D, [&](TFlowChart *C) {
            TFlowChartObject *from = bound(C, order, 20);
            C->CreateConnection(from, bound(C, bill, 160), 0, 0);
        });
        EXPECT_EQ(D.Scheme->ObjectCount(), 2);
        press(&D, "btnOk");
    });
    EXPECT_EQ(count(QStringLiteral("flow_pattern")), before + 1);
    EXPECT_EQ(valueOf(QStringLiteral("select name || '/' || user_group from flow_pattern")).toString(),
              QStringLiteral("Аренда/") + kCashiers);
    EXPECT_EQ(shown(w.get(), QStringLiteral("Name")), QStringList{QStringLiteral("Аренда")});
    const TObjectID id = valueOf(QStringLiteral("select flow_pattern_id from flow_pattern")).toLongLong();
    const QString objectsOf = QStringLiteral("select list(flow_object_id || ':' || flow_pattern_object_id, ' ') from "
                                             "(select * from flow_pattern_object order by flow_pattern_object_id)");
    const QString linksOf = QStringLiteral("select count(*) from flow_link where flow_pattern_id = %1").arg(id);
    const QString first = valueOf(objectsOf).toString();
    EXPECT_TRUE(first.startsWith(QString::number(order) + QLatin1Char(':'))) << first.toStdString();
    EXPECT_EQ(valueOf(linksOf).toInt(), 1);

    // A cancelled new pattern leaves nothing.
    withPatternDialog([&] { w->aInsert->trigger(); },
                      [](TFormFlowPatternDlg &D) { press(&D, "btnCancel"); });
    EXPECT_EQ(count(QStringLiteral("flow_pattern")), before + 1);

    // Drawn on, the scheme keeps the objects it had and their identifiers.
    ASSERT_TRUE(w->LocateValue(QStringLiteral("ID"), id));
    withPatternDialog([&] { w->aEdit->trigger(); }, [&](TFormFlowPatternDlg &D) {
        EXPECT_EQ(D.Scheme->ObjectCount(), 2);
        EXPECT_EQ(D.Scheme->ConnectionCount(), 1);
        draw(D, [&](TFlowChart *C) { C->CreateConnection(C->Object(1), bound(C, act, 300), 0, 0); });
        press(&D, "btnOk");
    });
    const QString steps = valueOf(objectsOf).toString();
    EXPECT_EQ(count(QStringLiteral("flow_pattern_object")), 3);
    EXPECT_TRUE(steps.startsWith(first + QLatin1Char(' '))) << steps.toStdString();
    EXPECT_EQ(valueOf(linksOf).toInt(), 2);

    withPatternDialog([&] { w->aEdit->trigger(); }, [](TFormFlowPatternDlg &D) {
        EXPECT_EQ(D.Scheme->ObjectCount(), 3);
        D.edInfo->selectAll();
        typeInto(D.edInfo, QStringLiteral("Для аренды"));
        press(&D, "btnOk");
    });
    EXPECT_EQ(valueOf(QStringLiteral("select info from flow_pattern where flow_pattern_id = %1").arg(id)).toString(),
              QStringLiteral("Для аренды"));
    EXPECT_EQ(valueOf(objectsOf).toString(), steps);
    EXPECT_EQ(valueOf(linksOf).toInt(), 2);

    // A connection from an object bound to nothing is refused and nothing is written.
    ScriptedUi ui;
    ui.answers = {UiButton::No, UiButton::No};
    withPatternDialog([&] { w->aEdit->trigger(); }, [&](TFormFlowPatternDlg &D) {
        draw(D, [](TFlowChart *C) {
            C->CreateConnection(C->CreateObject(QRect(20, 120, 80, 40), fcsRectangle), C->Object(0), 0, 0);
        });
        press(&D, "btnOk");
        EXPECT_TRUE(D.isVisible()) << "the refused dialog stays open";
        press(&D, "btnCancel");
    });
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Схема содержит неправильные связи.")});
    EXPECT_EQ(valueOf(objectsOf).toString(), steps);
    EXPECT_EQ(valueOf(linksOf).toInt(), 2);
}

TEST_F(PatternRun, PatternObjectsWindowListsTheStepsThatMayFollow)
{
    const TObjectID id = pattern({object(okChoice, QStringLiteral("Выбор"), QStringLiteral("C")), operation(QStringLiteral("Акт")),
                                  operation(QStringLiteral("Счет")), operation(QStringLiteral("Иное"))},
                                 {{0, 1}, {0, 2}, {3, 0}});
    TParamsDBGrid params;
    params.ListMode = 1;
    params.ModeValue = QVariantList{id, PO[0]};
    auto w = openWindow<TFormFlowPatternObject>(params);
    QStringList names = shown(w.get(), QStringLiteral("FlowObject.Name"));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Акт"), QStringLiteral("Счет")}));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Объекты бизнес процедур"));
}

} // namespace

#include "test_pattern_run.moc"
