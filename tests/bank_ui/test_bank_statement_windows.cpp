// The statement list as the accountant unloads it: the incoming routes, then
// the outgoing ones of the statement's process (a disabled route left out),
// the postings' close procedure only for a statement whose every line went,
// and the lines frame's "Экспортировать все", which marks only the lines a
// route really took.
#include "bank_money_doc_forms.h"
#include "bank_test_wire.h"
#include "bank_wire_frame.h"
#include "bank_ui_fixture.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_pd_employes.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

using namespace bankuifx;

// Every test gets a process with three export routes and one close procedure, and the current
// employee set. A test stores statements with statement(), commits, opens the list with openList()
// and triggers the window's actions; madeFrom(), marks() and wired() then tell what the routes and
// the close procedure did.
class StatementList : public BankUiTest
{
protected:
    void SetUp() override
    {
        BankUiTest::SetUp();
        TpdEmployes mol(session);
        mol.SetTabNum(S("7"));
        mol.Save();
        // Set for the session as a whole, so TearDown sets it back to null.
        SetCurrentMol(session, &mol);
        for (const char *kod : {"MD1", "MD2"}) {
            TpdProcessIn p(session);
            p.SetKod(QString::fromLatin1(kod));
            p.SetName(S("Процесс ") + QString::fromLatin1(kod));
            p.SetPDSClass(S("TpdFinMoneyDoc2Bank"));
            p.Save();
            targets << p.GetID();
        }
        // The factory is a singleton that outlives the fixture, so the procedure is registered
        // once per test run and not once per test.
        static bool registered = false;
        if (!registered) {
            registered = true;
            // The postings module's procedure, as the engine would find it: here it records its calls.
            TFlowCloseFactory::Instance()->RegisterProc(S("CloseToWire"), [](TFlowCloseArgs &A) {
                // The lambda captures nothing: it may be called in a later test, when the fixture
                // that registered it is gone, so it writes to the static list.
                wired() << A.Doc->GetID();
                return true;
            });
        }
        proc = dialogProcess("TFormBankMoneyDocDlg", "TpdBankMoneyDoc");
        std::unique_ptr<TpdProcessIn> p(TPDObject::CreateById<TpdProcessIn>(session, proc));
        // The first incoming route is switched off: the second one takes the money in.
        for (auto [name, next, info, disabled] : {std::tuple{"ExportBankToMoneyDoc2In", "MD1", "", 1},
                                                  std::tuple{"ExportBankToMoneyDoc2Out", "MD2", "[Rem]=комисс*", 0},
                                                  std::tuple{"ExportBankToMoneyDoc2In", "MD2", "", 0}}) {
            TpdProcessOut *r = p->ProcessList()->New();
            r->TypeObject()->SetValueIndex(ekExport);
            r->SetProcExport(S(name));
            r->SetName(S(name));
            // Routes name their target by code. Only the disabled route leads to MD1, so an "MD1:"
            // in madeFrom() would betray that it ran.
            r->SetKodNextProcess(S(next));
            // The outgoing route's mask takes a line by its remark: "комиссия банка" fits
            // "комисс*", "прочее" does not.
            r->SetInfo(S(info));
            r->SetInExt(1);
            r->SetDisable(disabled);
        }
        // The close procedure sits in the same list as the routes and differs by its kind,
        // ekClose; it has no next process.
        TpdProcessOut *close = p->ProcessList()->New();
        close->TypeObject()->SetValueIndex(ekClose);
        close->SetProcExport(S("CloseToWire"));
        close->SetName(S("CloseToWire"));
        p->Save();
        session->Commit();
        // The list is static and would otherwise still hold the calls of the test before.
        wired().clear();
    }
    // The windows are locals of the tests and are gone by now, so the node and the parameters they
    // pointed to can go. The session is checked because this also runs after a SetUp that stopped
    // early.
    void TearDown() override
    {
        m_node.reset();
        m_params.reset();
        if (session)
            SetCurrentMol(session, nullptr);
        BankUiTest::TearDown();
    }
    static QList<TObjectID> &wired()
    {
        static QList<TObjectID> calls;
        return calls;
    }
    // Each tuple is money in, money out and the remark; Day gives both the date and the number.
    // Saving the document saves its lines, and an empty list makes a statement without lines. The
    // caller commits.
    TObjectID statement(int Day, std::initializer_list<std::tuple<double, double, const char *>> Lines)
    {
        TpdBankMoneyDoc d(session);
        d.SetFlowProcessInID(proc);
        d.SetBankAccId(ownAcc);
        d.SetDat(day(Day));
        d.SetNumStr(QString::number(Day));
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        for (auto [in, out, rem] : Lines) {
            auto *l = static_cast<TpdBankMoneyLine *>(d.Lines()->New());
            l->SetPsumObDt(in);
            l->SetPsumObKt(out);
            l->SetRem(S(rem));
            l->SetNum(S("41"));
            l->SetDocDat(day(Day));
        }
        d.Save();
        return d.GetID();
    }
    // The window is given bare pointers, so the node and the parameters are kept in the fixture
    // and outlive it. A second call replaces both: the window of the first call must be destroyed
    // before.
    std::unique_ptr<TFormBankMoneyDoc> openList()
    {
        m_node.reset(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(proc)));
        m_params = std::make_unique<TParamsCxGrid>();
        m_params->Session = session;
        m_params->Tree = m_node.get();
        auto w = std::make_unique<TFormBankMoneyDoc>(nullptr, S("DEF"));
        w->SetParams(m_params.get());
        w->show();
        QApplication::processEvents();
        return w;
    }
    // "process code:psum" of the money documents made from the lines, by line.
    QString madeFrom(TObjectID Statement)
    {
        // A money document is tied to its line by parent_doc_id, and the inner select sorts by
        // line before the list is joined. With no documents the result is null, which reads as an
        // empty string.
        return value(S("select list((select p.kod from flow_process_in p where p.id = m.flow_process_in_id) || ':' || cast(m.psum as integer), ',') from "
                       "(select m.* from fin_money_doc m join fin_money_bank_line l on l.fin_money_bank_line_id = "
                       "m.parent_doc_id where l.fin_money_bank_doc_id = %1 order by l.fin_money_bank_line_id) m")
                         .arg(Statement))
            .toString();
    }
    // One digit for each line in the order of their identifiers: "110" means the first two of
    // three are exported and the third is not.
    QString marks(TObjectID Statement)
    {
        return value(S("select list(cast(is_exported as integer), '') from (select is_exported from fin_money_bank_line where "
                       "fin_money_bank_doc_id = %1 order by fin_money_bank_line_id)")
                         .arg(Statement))
            .toString();
    }
    QList<TObjectID> targets;
    TObjectID proc = 0;
    std::unique_ptr<TpdTree> m_node;
    std::unique_ptr<TParamsCxGrid> m_params;
};

TEST_F(StatementList, UnloadRunsTheIncomingThenTheOutgoingRoutesAndWiresOnlyAFullyExportedStatement)
{
    // The 100 goes in by the second incoming route, the 25 goes out by its remark, and no route
    // fits the 30. That one line keeps this statement from being wired.
    const TObjectID partly = statement(5, {{100, 0, "оплата"}, {0, 25, "комиссия банка"}, {0, 30, "прочее"}});
    const TObjectID fully = statement(6, {{40, 0, "оплата"}});
    session->Commit();
    auto w = openList();
    ASSERT_EQ(w->Grid->controller()->dataRowCount(), 2);
    w->Grid->setFocus();
    // Unloading is to work on both statements in one go, not just on the current one.
    w->aSelectAll->trigger();
    ScriptedUi ui;
    w->pmUnload->trigger();
    EXPECT_EQ(madeFrom(partly), S("MD2:100,MD2:25"));
    EXPECT_EQ(marks(partly), S("110"));
    EXPECT_EQ(madeFrom(fully), S("MD2:40"));
    // Compared as a whole list, so a second call for the same statement would fail too.
    EXPECT_EQ(wired(), QList<TObjectID>{fully});
    // Committed: another session sees the money documents.
    std::unique_ptr<TSDSession> other(open());
    std::unique_ptr<QSqlQuery> q(other->CreateQuery());
    ASSERT_TRUE(q->exec(S("select count(*) from fin_money_doc")));
    ASSERT_TRUE(q->next());
    // Two documents from the first statement and one from the second.
    EXPECT_EQ(q->value(0).toInt(), 3);
    // The session takes the query back, so the unique_ptr gives it up first; it would delete the
    // query only if an assertion above returned early.
    other->ReleaseQuery(q.release());
    other->Disconnect();
}

TEST_F(StatementList, ExportAllMarksOnlyTheLinesARouteTookAndRollBackAllUndoesThem)
{
    // One line that the incoming route takes and one outgoing line whose remark fits no route.
    const TObjectID s = statement(5, {{100, 0, "оплата"}, {0, 30, "прочее"}});
    session->Commit();
    auto w = openList();
    ASSERT_TRUE(w->Detail);
    w->Detail->RefreshDetail();
    TFrameBankMoneyLine *lines = w->Detail->Lines();
    ASSERT_EQ(lines->DBGrid->controller()->dataRowCount(), 2);
    ScriptedUi ui;
    lines->pmRunExportToMoneyDocAll->trigger();
    EXPECT_EQ(marks(s), S("10")) << "the line no route holds for stays to be routed";
    EXPECT_EQ(madeFrom(s), S("MD2:100"));
    // An exported line is marked but stays in the grid.
    EXPECT_EQ(lines->DBGrid->controller()->dataRowCount(), 2);
    lines->pmRunUnExportToMoneyDocAll->trigger();
    EXPECT_EQ(marks(s), S("00"));
    // Rolling back removes the money document as well as the mark.
    EXPECT_EQ(madeFrom(s), QString());
}

} // namespace

namespace {

TEST_F(StatementList, TheServiceSessionNeedsTheArchiveFolderAndTheServiceAddressFirst)
{
    auto w = openList();
    QTemporaryDir dir;
    struct Case
    {
        QString folder, url, message;
    };
    // Each case gets one check further: no folder set, a folder that was never created, then an
    // existing folder without the address.
    const Case cases[] = {
        {QString(), S("https://bank.test/"), S("Не установлена константа \"Архив XML\"")},
        {dir.filePath(S("none")), S("https://bank.test/"), S("Директория ") + dir.filePath(S("none")) + S(" не существует")},
        {dir.path(), QString(), S("Не установлена константа \"BANK_WEBSERVICE_URL\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The window is already open, so the constants have to be read when the command runs, not
        // when the window is built.
        StoreConstValue(S("XML_ARHIV"), c.folder);
        StoreConstValue(S("BANK_WEBSERVICE_URL"), c.url);
        session->Commit();
        ScriptedUi ui;
        w->qdlServerSession->trigger();
        EXPECT_EQ(ui.messages(), QStringList{c.message});
    }
}

} // namespace

namespace {

TEST_F(StatementList, TheImportLogOfTheCurrentStatementStandsBesideItsLines)
{
    const TObjectID a = statement(5, {{100, 0, "оплата"}});
    const TObjectID b = statement(6, {});
    // The logs are written straight to the table, and before the list is opened, so that it loads
    // them.
    exec(S("update fin_money_bank_doc set implog = 'Загружено из vyp.dbf' where fin_money_bank_doc_id = %1").arg(a));
    exec(S("update fin_money_bank_doc set implog = 'Создан счет BY77NEW' where fin_money_bank_doc_id = %1").arg(b));
    session->Commit();
    auto w = openList();
    ASSERT_TRUE(w->PageControl);
    EXPECT_EQ(w->PageControl->tabText(0), S("Линии выписки"));
    EXPECT_EQ(w->PageControl->tabText(1), S("Лог импорта"));
    EXPECT_EQ(w->PageControl->widget(0), w->Detail->Frame);
    for (auto [id, log] : {std::pair{a, S("Загружено из vyp.dbf")}, std::pair{b, S("Создан счет BY77NEW")}}) {
        // The row is looked up by identifier, so the test does not depend on how the list is
        // sorted.
        TPDList *list = w->FDataset->PDList();
        for (int row = 0; row < list->Count(); ++row)
            if (list->Items(row)->GetID() == id)
                w->Grid->controller()->locateSourceRow(row);
        // Lets the change of row reach the log before it is read.
        QApplication::processEvents();
        EXPECT_EQ(w->mImpLog->toPlainText(), log);
    }
}

} // namespace

namespace {

TEST_F(StatementList, ThePostingsTabIsTheAccountantsAndIsToldTheCurrentStatement)
{
    const TObjectID a = statement(5, {{100, 0, "оплата"}});
    const TObjectID b = statement(6, {});
    registerTestWire();
    {
        // The postings table is made in a session of its own, closed at the end of this block.
        std::unique_ptr<TSDSession> s(open());
        testfx::createMapperTables(s.get(), {&TpdWire::staticMetaObject}, false);
        s->Commit();
    }
    // Only the postings stored below may be found.
    exec(S("delete from wire"));
    const TObjectID d62 = account(S("62")), k51 = account(S("51"));
    // A posting belongs to a statement by document and process together. The rate is 1, so both
    // sums are the same.
    const auto posting = [&](TObjectID Doc, TObjectID Process, double Sum, const char *Overview) {
        TpdWire w(session);
        w.SetDat(day(5));
        w.SetdtID(d62);
        w.SetktID(k51);
        w.SetCurrencyId(rub);
        w.SetKurs(1);
        w.SetPsummCurr(Sum);
        w.SetPSumNde(Sum);
        w.SetOverview(S(Overview));
        w.SetDocInId(Doc);
        w.SetFlowProcessInID(Process);
        w.Save();
    };
    posting(a, proc, 100, "Оплата от покупателя");
    posting(a, proc, 30, "Комиссия");
    // The same identifier in another process is another document.
    posting(a, targets.value(0), 999, "Чужая");
    posting(b, proc, 7, "Проценты");
    session->Commit();
    // The overviews in the order they were stored; "Чужая" must turn up under neither statement.
    const QHash<TObjectID, QString> shown = {{a, S("Оплата от покупателя|Комиссия")}, {b, S("Проценты")}};
    for (const bool accountant : {false, true}) {
        SCOPED_TRACE(accountant ? "accountant" : "clerk");
        // The user is one of ACCOUNTANT for the window's life only.
        TpdUserGroup *user = LoginContext().User;
        ASSERT_TRUE(user);
        // Runs at the end of each pass, even when an assertion returns early. It is declared
        // before the window, so the window is destroyed first and the user's groups are reset
        // after it.
        const auto leave = qScopeGuard([user] { user->ResetLists(); });
        // The group is added to the list in memory and is not saved.
        if (accountant)
            static_cast<TpdUserGroup *>(user->Groups()->New())->SetName(SysGroups::Accountant);
        ASSERT_EQ(IsAccountant(), accountant);
        auto w = openList();
        ASSERT_TRUE(w->Postings);
        const int tab = w->PageControl->indexOf(w->Postings);
        EXPECT_EQ(w->PageControl->tabText(tab), S("Проводки"));
        EXPECT_EQ(w->PageControl->isTabVisible(tab), accountant);
        EXPECT_TRUE(w->Postings->ReadOnly());
        // Checked for the clerk too: the hidden tab still follows the current statement.
        for (const TObjectID id : {a, b}) {
            TPDList *list = w->FDataset->PDList();
            for (int row = 0; row < list->Count(); ++row)
                if (list->Items(row)->GetID() == id)
                    w->Grid->controller()->locateSourceRow(row);
            QApplication::processEvents();
            EXPECT_EQ(w->Postings->DocInId(), id);
            EXPECT_EQ(w->Postings->FlowProcID(), proc);
            TFrameWireSpravkaLine *f = w->Postings;
            TPDList *postings = f->FDataset->PDList();
            QStringList overviews;
            // A missing list gives no overviews, so the comparison below fails instead of the test
            // crashing.
            for (int row = 0; postings && row < postings->Count(); ++row)
                overviews << static_cast<TpdWire *>(postings->Items(row))->Overview();
            EXPECT_EQ(overviews.join(QLatin1Char('|')), shown.value(id));
            EXPECT_EQ(f->DBGrid->controller()->dataRowCount(), overviews.size());
            // A picture of the tab is saved only when the variable names a folder, and then once,
            // for the accountant on the first statement.
            if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty() && accountant && id == a) {
                w->PageControl->setCurrentWidget(f);
                w->resize(1000, 640);
                QApplication::processEvents();
                w->grab().save(QString::fromLocal8Bit(dir) + S("/statement_postings.png"));
            }
        }
    }
}

} // namespace
