// The document list windows over test documents on a real database: which
// documents a node lists, and the status, state and process commands driven
// through the window's actions, with a second session holding rows.
#include "anns_node.h"
#include "docflow_ui_register.h"
#include "flow_bookmark_doc.h"
#include "flow_cx_doc.h"
#include "flow_doc.h"
#include "flow_doc_fixture.h"
#include "form_settings.h"
#include "fw_bin.h"
#include "codepage.h"
#include "flow_pd_doc_log.h"
#include "flow_cx_frame_adapter.h"
#include "frame_base_grid.h"
#include "fw_pd_list_dataset.h"
#include "fw_res_strings.h"
#include "localizer.h"
#include "program_folder.h"
#include "qdl_button.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "sys_condition.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <deque>

#include "doc_list_fixture.h"

namespace {

using namespace doclistfx;

// The lines of the current document below the list; counts its reloads.
class DocLinesAdapter : public TFlowCxFrameAdapter
{
public:
    explicit DocLinesAdapter(TFormFlowcxDoc *List) : TFlowCxFrameAdapter(List, new TFrameBaseGrid(List), true) {}
    // Builds the query afresh from whichever document is current at the moment of the call, so the
    // lines follow the list's cursor. With no current document the condition becomes test_doc_id =
    // 0, and a list object is still returned rather than null.
    TPDList *GetDetailList() override
    {
        // Counted before anything is read, so a reload that finds no lines still counts.
        ++Reloads;
        TPDObject *doc = ListForm->CurrentObject();
        return TPDList::CreateWhere(&TpdTestLineList::staticMetaObject, ListForm->GetSession(),
                                    &TpdTestLine::staticMetaObject,
                                    QStringLiteral("test_doc_id = %1").arg(doc ? doc->GetID() : 0));
    }
    int Reloads = 0;
};

// Four documents cover each combination of own or foreign process with and without the state, and
// their numbers 1 to 4 identify them in the lists. By process the node shows 1 and 2, by state 2
// and 3; document 4 belongs to neither list and must not turn up in either.
TEST_F(DocListTest, TheNodeListsTheDocumentsOfItsProcessesOrOfItsState)
{
    TpdProcessIn *own = nodeProcess(QStringLiteral("OWN"));
    TpdProcessIn *foreign = nodeProcess(QStringLiteral("FOREIGN"), s_otherNode);
    const TObjectID state = addState(QStringLiteral("Отобран"), 0);
    storedDoc(own, TpdFlowDoc::psInWork, 1);
    storedDoc(own, TpdFlowDoc::psClosed, 2, state);
    storedDoc(foreign, TpdFlowDoc::psInWork, 3, state);
    storedDoc(foreign, TpdFlowDoc::psInWork, 4);

    openList();
    EXPECT_EQ(listedNums(), (QList<int>{1, 2}));
    // Compares only the end of the filter, which leaves the window free to put other conditions in
    // front of this one.
    EXPECT_TRUE(window->GetFilterSQL().endsWith(
        QStringLiteral(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = %1)").arg(s_node)));

    // A node with a record state lists the documents in it, whatever their process.
    node->SetConditionID(state);
    openList();
    EXPECT_EQ(listedNums(), (QList<int>{2, 3}));
    EXPECT_TRUE(window->GetFilterSQL().endsWith(QStringLiteral(" and condition_id=%1").arg(state)));
    // The state condition replaces the process condition instead of joining it. With both in force
    // document 3, whose process hangs on the other node, would drop out and only 2 would be left.
    EXPECT_FALSE(window->GetFilterSQL().contains(QStringLiteral("FLOW_PROCESS_IN_ID")));

    // A clone lists the documents of its own and its ancestors' processes.
    node->SetConditionID(0);
    // With the state back at 0 the process filter applies again, now with a list of node ids
    // instead of a single one. The check below fixes only the node's own id at the head of that
    // list and leaves the ancestors' ids open. The other node is not among them, since documents 3
    // and 4 stay away.
    node->SetIsClone(1);
    openList();
    EXPECT_EQ(listedNums(), (QList<int>{1, 2}));
    EXPECT_TRUE(window->GetFilterSQL().contains(QStringLiteral("tree_id in (%1").arg(s_node)));
}

TEST_F(DocListTest, StatusRefusesAMixedSelectionAndClosesDocumentsInWork)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("STATUS"));
    const TObjectID work = storedDoc(p, TpdFlowDoc::psInWork, 1);
    const TObjectID imported = storedDoc(p, TpdFlowDoc::psImported, 2);
    const TObjectID closed = storedDoc(p, TpdFlowDoc::psClosed, 3);
    openList();
    ScriptedUi ui;
    // Both confirmations are scripted before the first command runs, because a triggered action
    // does not return until its questions have been answered.
    ui.answers = {UiButton::Yes, UiButton::Yes};

    // One open and one closed document have no common next status, so the command refuses the
    // whole selection and neither row may change, not even the open one that could be closed by
    // itself.
    select({work, closed});
    window->aSave->trigger();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Разные статусы")});
    EXPECT_EQ(stored(QStringLiteral("status"), work), TpdFlowDoc::psInWork);
    EXPECT_EQ(stored(QStringLiteral("status"), closed), TpdFlowDoc::psClosed);

    ui.clear();
    // These two also have different stored statuses, yet they pass as one selection: what counts
    // as mixed is open together with closed, not any difference in the value. Both end up closed.
    select({work, imported});
    window->aSave->trigger();
    EXPECT_EQ(stored(QStringLiteral("status"), work), TpdFlowDoc::psClosed);
    EXPECT_EQ(stored(QStringLiteral("status"), imported), TpdFlowDoc::psClosed);
    EXPECT_EQ(stored(QStringLiteral("status"), closed), TpdFlowDoc::psClosed);
}

// The three documents are one without a state, one in a blocked state and one that is closed. A
// single command must change the first and the third and pass over the second without undoing the
// others, which is unlike the lock and right refusals in the next test, where nothing is changed.
TEST_F(DocListTest, StateChangeKeepsABlockedStateAndCommitsTheOthers)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("STATE"));
    const TObjectID blocked = addState(QStringLiteral("Заблокирован"), 1);
    // The second argument separates the two states: documents leave a state made with 0 freely,
    // while one made with 1 holds its document.
    const TObjectID picked = addState(QStringLiteral("Проверен"), 0);
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 1);
    const TObjectID b = storedDoc(p, TpdFlowDoc::psInWork, 2, blocked);
    const TObjectID c = storedDoc(p, TpdFlowDoc::psClosed, 3);
    openList();
    ScriptedUi ui;
    g_answers = {QVariant(picked)};
    select({a, b, c});
    window->aCondition->trigger();

    // One request for three documents: the new state is asked for once and then applied to the
    // whole selection. The assertion also guards the index used on the next line.
    ASSERT_EQ(g_requests.size(), 1);
    EXPECT_EQ(g_requests[0].ListMode, 1);
    EXPECT_EQ(stored(QStringLiteral("condition_id"), a), picked);
    EXPECT_EQ(stored(QStringLiteral("condition_id"), b), blocked);
    // Being closed does not keep a document from getting a new state, though it does keep it from
    // changing its process, as ProcessChangeIsLoggedAndRefusedForAClosedDocument shows.
    EXPECT_EQ(stored(QStringLiteral("condition_id"), c), picked);
    // The records hold every kind of interaction, so the balloons are picked out and joined as
    // caption/text. Exactly one is expected, for the one blocked document, and none for the two
    // that were changed.
    QStringList balloons;
    for (const ScriptedUi::Record &r : ui.records)
        if (r.what == QStringLiteral("balloon"))
            balloons << r.caption + QLatin1Char('/') + r.text;
    EXPECT_EQ(balloons, QStringList{QStringLiteral("Изменение состояния/Изменение состояния запрещено")});
}

// Two obstacles are tried in turn, a row held by another session and a user without the right to
// change. In both parts the same two commands run and the stored state and process of document a
// must stay as they were.
TEST_F(DocListTest, StateAndProcessChangesNeedTheRightAndTheLock)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("FROM"));
    TpdProcessIn *q = nodeProcess(QStringLiteral("TO"));
    const TObjectID picked = addState(QStringLiteral("Проверен"), 0);
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 1);
    const TObjectID b = storedDoc(p, TpdFlowDoc::psInWork, 2);
    exec(QStringLiteral("update test_doc set owner = 'Ann'"));
    // Without the commit the update would still hold both rows and the second session could not
    // lock b below; the new owner would not be visible outside this transaction either.
    session->Commit();

    // Another user holds b: neither change touches a.
    {
        openList();
        // The second session and the lock live only in this block. The document object is declared
        // after its session and is therefore destroyed before it.
        std::unique_ptr<TSDSession> other(openSecond());
        TpdTestDoc held(other.get());
        held.Load(b);
        // If the lock were not obtained, both commands would rightly succeed and the checks below
        // would fail for the wrong reason, so the test stops here.
        ASSERT_EQ(held.Lock(), lrLocked);
        ScriptedUi ui;
        // The order matches the triggers below: the state answers the first command, the process
        // answers the second.
        g_answers = {QVariant(picked), QVariant(q->GetID())};
        select({a, b});
        window->aCondition->trigger();
        window->aChangeProcess->trigger();
        // Each command must report once. Only the number of messages is compared, and their texts
        // are printed if it differs.
        EXPECT_EQ(ui.messages().size(), 2) << ui.messages().join(QLatin1Char('|')).toStdString();
        other->Rollback();
        // Document a was free to be changed, but it shared the selection with the locked b. That
        // it still has state 0 and its old process shows that a locked document stops the command
        // for the whole selection.
        EXPECT_EQ(stored(QStringLiteral("condition_id"), a), 0);
        EXPECT_EQ(stored(QStringLiteral("flow_process_in_id"), a), p->GetID());
    }

    // Bob may read Ann's documents but not change them.
    relogin(QStringLiteral("Bob"));
    // The window is opened again after the login so that the commands run for Bob and not in a
    // window made for the previous user.
    openList();
    ScriptedUi ui;
    g_answers = {QVariant(picked), QVariant(q->GetID())};
    select({a});
    window->aCondition->trigger();
    window->aChangeProcess->trigger();
    EXPECT_EQ(ui.messages(), (QStringList{QStringLiteral("Нет прав на операцию"), QStringLiteral("Нет прав на операцию")}));
    EXPECT_EQ(stored(QStringLiteral("condition_id"), a), 0);
    EXPECT_EQ(stored(QStringLiteral("flow_process_in_id"), a), p->GetID());
}

// The same selection is tried first with a closed document in it and then without, so the refusal
// can only come from the closed one.
TEST_F(DocListTest, ProcessChangeIsLoggedAndRefusedForAClosedDocument)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("FROM"));
    TpdProcessIn *q = nodeProcess(QStringLiteral("TO"));
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 1);
    const TObjectID closed = storedDoc(p, TpdFlowDoc::psClosed, 2);
    openList();
    ScriptedUi ui;

    g_answers = {QVariant(q->GetID())};
    select({a, closed});
    window->aChangeProcess->trigger();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Документ закрыт. Изменение бизнес-процесса невозможно.")});
    // Document a is open and could have been moved alone; one closed document in the selection
    // leaves all of them where they were.
    EXPECT_EQ(stored(QStringLiteral("flow_process_in_id"), a), p->GetID());

    // Clears what the refused attempt left behind, so that the counts below belong to the second
    // attempt alone. The answer is set again so that it does not matter whether the refusal came
    // before or after the chooser took it.
    ui.clear();
    g_requests.clear();
    g_answers = {QVariant(q->GetID())};
    select({a});
    window->aChangeProcess->trigger();
    ASSERT_EQ(g_requests.size(), 1);
    // The process chooser is asked for with ListMode 19, where the state chooser has 1, and it is
    // told the class of the selected documents through ModeValue.
    EXPECT_EQ(g_requests[0].ListMode, 19);
    EXPECT_EQ(g_requests[0].ModeValue.toString(), QStringLiteral("TpdTestDoc"));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored(QStringLiteral("flow_process_in_id"), a), q->GetID());
    // The log entry must name the process the document came from, not the new one. A count of
    // exactly one also shows that the refused attempt wrote no such entry.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from flow_doc_log where doc_id = %1 and info containing '%2'")
                          .arg(a)
                          .arg(p->Name()))
                  .toInt(),
              1);
}

// Reloads are counted through DocLinesAdapter while commands run that could each trigger several,
// such as a refresh that also sets the current row again. The count must be one per command while
// the frame is shown and zero while it is hidden.
TEST_F(DocListTest, TheLinesFrameReloadsOnceACommandAndNotWhileHidden)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("FRAME"));
    const TObjectID a = storedDoc(p, TpdFlowDoc::psInWork, 1);
    const TObjectID b = storedDoc(p, TpdFlowDoc::psInWork, 2);
    // Two lines for a and one for b, so the number of records in the frame tells whose lines it is
    // showing.
    for (TObjectID doc : {a, a, b}) {
        TpdTestLine line(session);
        line.SetDocId(doc);
        line.Save();
    }
    session->Commit();
    openList();
    // What an earlier run of the test kept.
    window->Storage()->SetValue(QStringLiteral("Config\\%1\\pmIsShow.Checked").arg(window->GetLayoutName()), false);
    auto *adapter = new DocLinesAdapter(window.get());
    QApplication::processEvents();
    EXPECT_EQ(adapter->Reloads, 0) << "hidden at first";
    const QList<QAction *> menu = window->pmMainMenu->actions();
    // Guards the comparison that follows. indexOf gives -1 for an action that is not in the menu,
    // so if aCancelSel stood at 0, a missing ShowItem would satisfy -1 = 0 - 1 and pass unnoticed.
    ASSERT_GT(menu.indexOf(window->aCancelSel), 0);
    EXPECT_EQ(menu.indexOf(adapter->ShowItem), menu.indexOf(window->aCancelSel) - 1);

    adapter->ShowItem->trigger();
    // Pending events are run before each count is read, so that a reload put off to the event loop
    // is included.
    QApplication::processEvents();
    EXPECT_EQ(adapter->Reloads, 1);
    select({a});
    QApplication::processEvents();
    EXPECT_EQ(adapter->Frame->FDataset->RecordCount(), 2);

    // The order of the commands matters, since each starts from the state the previous one left:
    // "move" makes b current, "close" closes b, and "reopen" needs it closed. The two that ask a
    // question bring their own ScriptedUi, which lives only for that command.
    struct
    {
        const char *what;
        std::function<void()> run;
    } commands[] = {{"refresh", [&] { window->aRefresh->trigger(); }},
                    {"move", [&] { select({b}); }},
                    {"close", [&] { ScriptedUi ui; ui.answers = {UiButton::Yes}; window->ActCloseDoc->trigger(); }},
                    {"reopen", [&] { ScriptedUi ui; ui.answers = {UiButton::Yes}; window->ActOpenDoc->trigger(); }}};
    for (const auto &c : commands) {
        // Each command starts from zero, so a count of 2 would mean that this command alone loaded
        // the same lines twice.
        adapter->Reloads = 0;
        c.run();
        QApplication::processEvents();
        EXPECT_EQ(adapter->Reloads, 1) << c.what;
    }
    EXPECT_EQ(adapter->Frame->FDataset->RecordCount(), 1) << "the lines of b";

    adapter->ShowItem->trigger(); // hidden
    // Reset after the switch, so that anything the hiding itself loads is left out of the count.
    adapter->Reloads = 0;
    window->aRefresh->trigger();
    // The current document goes from b to a, which would make a visible frame load new lines.
    select({a});
    QApplication::processEvents();
    EXPECT_EQ(adapter->Reloads, 0);

    // The switch is kept per sheet with the window's layout.
    adapter->ShowItem->trigger();
    // The switch is turned on again just before and written with the layout. The new window and
    // adapter below can only know it from the storage, whose earlier value was the false set at
    // the start of the test.
    window->SaveLayout(window->GetLayoutName());
    openList();
    auto *again = new DocLinesAdapter(window.get());
    EXPECT_TRUE(again->ShowItem->isChecked());
}

TEST_F(DocListTest, TheOlderListShowsItsDocumentsByStatusTab)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("OLDTABS"));
    // The status also serves as the document's number, so the numbers listed under a tab are the
    // statuses it lets through.
    for (int status : {1, 2, 5, 6})
        storedDoc(p, status, status);
    const QString file = SettingsFile(GetFormSettingsDir(QStringLiteral("TFormFlowTestDocListOld")),
                                      QStringLiteral("TFormFlowTestDocListOld.bookmark"));
    // The stored bookmark consists of a single line break and defines no tabs of its own; the
    // window is then expected to show the three default ones.
    VeltraStore().AddEntry(file, toWin1251(QStringLiteral("\n")));
    // Its destructor gives the store an empty entry for the path even when a failed assertion
    // leaves the test early, so the bookmark does not reach later tests. Being declared before the
    // window, it runs after the window is gone.
    struct Drop
    {
        QString f;
        ~Drop() { VeltraStore().AddEntry(f, {}); }
    } drop{file};
    // The window is given the address of these parameters, so they are declared before it and
    // outlive it.
    TParamsCxGrid oldParams;
    oldParams.Session = session;
    oldParams.Tree = node.get();
    TFormFlowTestDocListOld w(nullptr, QStringLiteral("DEF"));
    w.SetParams(&oldParams);
    w.resize(700, 400);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.ListSet->count(), 3);
    EXPECT_EQ(w.ListSet->tabText(0), QStringLiteral("1. В обработке"));
    const QList<QList<int>> expected = {{1, 5}, {2, 6}, {1, 2, 5, 6}};
    // Going through all tabs and back to the first shows that each filter replaces the one before.
    // If they piled up, tab 1 after tab 0 would combine {1, 5} with {2, 6} and list nothing.
    for (int tab : {0, 1, 2, 0}) {
        w.ListSet->setCurrentIndex(tab);
        QApplication::processEvents();
        EXPECT_EQ(listedNums(&w), expected[tab]) << tab;
    }
}

// Checks the tabs without a window, by three routes that have to agree: the condition as text, the
// rows the database returns for it, and the tab chosen for a document in memory.
TEST_F(DocListTest, StatusTabsSplitTheDocumentsByStatus)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("TABS"));
    for (int status : {1, 2, 5, 6})
        storedDoc(p, status, status);
    TFlowDocBookmark tabs;
    QStringList names;
    tabs.FillDefault(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("В обработке"), QStringLiteral("Обработанные"), QStringLiteral("Все")}));
    EXPECT_EQ(tabs.GetDefaultIndex(), 2);
    const struct
    {
        int tab;
        QString sql;
        QString statuses;
    } cases[] = {{0, QStringLiteral(" and (status = 1 or status = 5)"), QStringLiteral("1,5")},
                 {1, QStringLiteral(" and (status <> 1 and status <> 5)"), QStringLiteral("2,6")},
                 {2, QString(), QStringLiteral("1,2,5,6")}};
    for (const auto &c : cases) {
        tabs.Current = c.tab;
        // A leftover value shows that GetFilterSQL overwrites its argument. For the tab with all
        // documents the result must be empty, and merely leaving the argument alone would keep
        // "old".
        QString sql = QStringLiteral("old");
        tabs.GetFilterSQL(sql);
        EXPECT_EQ(sql, c.sql) << c.tab;
        // The fragment starts with " and" or is empty, and 0=0 makes the statement valid in both
        // cases. Tab 0 gives "where 0=0 and (status = 1 or status = 5)" and returns 1,5. The inner
        // ordering keeps the joined list in a fixed order.
        EXPECT_EQ(valueOf(QStringLiteral("select list(status, ',') from (select status from test_doc where 0=0%1 "
                                         "order by status)").arg(sql))
                      .toString(),
                  c.statuses)
            << c.tab;
    }
    // Every document also fits the tab with all documents, index 2, but the narrower tab is the
    // one expected. The documents are never saved, so the answer comes from the object's status
    // and not from the database.
    for (const auto &[status, tab] : {std::pair{1, 0}, {2, 1}, {5, 0}, {6, 1}}) {
        TpdTestDoc doc(session);
        doc.SetProcessStatusID(status);
        EXPECT_EQ(tabs.IndexOfObject(&doc), tab) << status;
    }
}

// The document lists of both families with and without an English language
// file beside the program: captions, hints and a refusal's message.
TEST_F(DocListTest, ALoadedLanguageRenamesTheDocumentListsTextsAndWithoutItTheyStayRussian)
{
    TpdProcessIn *p = nodeProcess(QStringLiteral("LANG"));
    const TObjectID work = storedDoc(p, TpdFlowDoc::psInWork, 1);
    const TObjectID closed = storedDoc(p, TpdFlowDoc::psClosed, 2);
    const QString file = QDir(ProgramFolder()).filePath(QStringLiteral("LangResource.ini"));
    // The localizer is one instance for the whole process. Without this cleanup an assertion that
    // fails in the English pass would leave the file and the loaded texts to the tests that
    // follow, which expect Russian.
    struct Drop
    {
        QString f;
        ~Drop()
        {
            QFile::remove(f);
            TLocalizer::Instance().Clear();
        }
    } drop{file};
    TParamsCxGrid oldParams;
    oldParams.Session = session;
    oldParams.Tree = node.get();

    // The captions of the status, process and state columns, then the texts
    // (and hints of the two buttons) of the items, then the refusal.
    auto texts = [&](TFormBaseCxGrid *List) {
        QStringList t;
        GridColumnSet *cols = List->Grid->columns();
        for (const char *c : {"ProcessStatusID", "FlowProcessName", "ConditionName"})
            t << cols->at(cols->indexOf(QLatin1String(c))).caption;
        for (const char *a : {"ActCloseDoc", "ActOpenDoc", "btLog", "btLogPrint", "btPrintReport"})
            t << List->findChild<QAction *>(QLatin1String(a))->text();
        for (const char *b : {"qdlCondition", "qdlDetail"})
            if (auto *button = List->findChild<TqdlButton *>(QLatin1String(b)))
                t << button->text() << button->toolTip();
        GridDataController *c = List->Grid->controller();
        c->clearSelection();
        // Selects an open and a closed document through the given list's own controller, which
        // lets the lambda serve both windows. The mixed selection makes aSave refuse, so the
        // documents keep their statuses and each later call starts from the same data.
        for (TObjectID id : {work, closed}) {
            const int row = c->findSourceRow(QStringLiteral("ID"), id, false, false);
            c->locateSourceRow(row);
            c->selectSourceRow(row);
        }
        ScriptedUi ui;
        List->aSave->trigger();
        t << ui.messages();
        return t;
    };
    const QStringList english = {QStringLiteral("St."), QStringLiteral("Process"), QStringLiteral("Condition"),
                                 QStringLiteral("Close document"), QStringLiteral("Open document"),
                                 QStringLiteral("Show log"), QStringLiteral("Show print log"),
                                 QStringLiteral("Print document"), QStringLiteral("Condition"),
                                 QStringLiteral("Change condition")};
    // Stops after seven texts, because the two families name the print action differently in
    // Russian; the rest is added for each family below.
    const QStringList russian = {QStringLiteral("Ст."), QStringLiteral("Процесс"), QStringLiteral("Состояние"),
                                 QStringLiteral("Завершить работу с документом"),
                                 QStringLiteral("Возобновить работу с документом"), QStringLiteral("Лог"),
                                 QStringLiteral("Лог печатных форм")};
    // The English pass comes first, so the second pass also shows that clearing the localizer
    // brings the Russian texts back. The spelling "Diffrent" is that of the language file written
    // below and must match it letter for letter.
    const struct
    {
        bool language;
        QStringList newer, older;
    } cases[] = {
        {true, english + QStringList{QStringLiteral("Diffrent statuses")},
         english + QStringList{QStringLiteral("Details"), QStringLiteral("Show/Hide details"),
                               QStringLiteral("Diffrent statuses")}},
        {false,
         russian + QStringList{QStringLiteral("Печать"), QStringLiteral("Состояние"),
                               QStringLiteral("Изменить состояние"), QStringLiteral("Разные статусы")},
         russian + QStringList{QStringLiteral("Печать документа"), QStringLiteral("Состояние"),
                               QStringLiteral("Изменить состояние"), QStringLiteral("Подробнее"),
                               QStringLiteral("Вкл./Выкл. панель режимов"), QStringLiteral("Разные статусы")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        if (c.language) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The section name is the language number passed to LoadLangResource below; the keys
            // in it are the ones the windows look up.
            f.write(QStringLiteral("[1033]\nsDBGridProcessStatusName=St.\nsDBGridFlowProcessName=Process\n"
                                   "sDBGridCondition=Condition\nsFlowDocCloseDoc=Close document\n"
                                   "sFlowDocOpenDoc=Open document\nsFlowDocLog=Show log\n"
                                   "sFlowDocLogPrint=Show print log\nsFlowDocPrintDoc=Print document\n"
                                   "sqdlConditionCaption=Condition\nsqdlConditionHint=Change condition\n"
                                   "sqdlDetailCaption=Details\nsqdlDetailHint=Show/Hide details\n"
                                   "sMessDiffrentStatus=Diffrent statuses\n")
                        .toUtf8());
            // Closed before loading, so that the buffered text is on disk when the file is read.
            f.close();
            ASSERT_TRUE(LoadLangResource(ProgramFolder(), 1033));
        } else {
            QFile::remove(file);
            TLocalizer::Instance().Clear();
        }
        // Both windows are created after the language has been set or cleared, so the test says
        // nothing about windows that are already open at that time.
        EXPECT_EQ(texts(openList()), c.newer);
        TFormFlowTestDocListOld old(nullptr, QStringLiteral("DEF"));
        old.SetParams(&oldParams);
        old.resize(700, 400);
        old.show();
        QApplication::processEvents();
        EXPECT_EQ(texts(&old), c.older);
    }
}

} // namespace

#include "test_doc_lists.moc"
