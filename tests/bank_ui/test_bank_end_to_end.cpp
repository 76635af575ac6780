// A day at the bank as the accountant goes through it from the task tree:
// a payment order entered in "Платежные поручения" (a new one cancelled
// first gives its number back), printed to PDF with its amount in words,
// written into the client bank's file; then in "Выписка банка" the order's
// line taken over and the bank's own file loaded, the lines routed into
// money documents, and with those the invoices paid.
#include "bank_doc_dlg.h"
#include "bank_money_doc_dlg.h"
#include "bank_money_doc_forms.h"
#include "bank_pd_doc_forms.h"
#include "bank_rep_pp.h"
#include "bank_statement_file.h"
#include "bank_ui_fixture.h"
#include "books_ui_fixture.h"
#include "fin_money_doc2_org_dlg.h"
#include "flow_pd_processes.h"
#include "frx_preview.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_pd_employes.h"
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using namespace bankuifx;

// Three dialog processes are set up and wired by routes, so that a single test can take an order
// through the statement to the money documents. The ids money, orders and statements are those of
// processes, not of documents, and SetUp must fill them before a route or a tree node can be
// attached to them.
class BankDay : public BankUiTest
{
protected:
    void SetUp() override
    {
        BankUiTest::SetUp();
        money = dialogProcess("TFormFinMoneyDoc2OrgDlg", "TpdFinMoneyDoc2Bank");
        orders = dialogProcess("TFormBankDocDlg", "TpdBankPdDoc");
        statements = dialogProcess("TFormBankMoneyDocDlg", "TpdBankMoneyDoc");
        {
            // The inner block ends the life of the process objects before the tree is edited.
            // Closing an order runs CreateMoneyBankLine and opening it again runs
            // DeleteMoneyBankLine, so the statement line exists while the order is closed; the
            // test depends on the first of these when it calls lineOf(order).
            std::unique_ptr<TpdProcessIn> p(TPDObject::CreateById<TpdProcessIn>(session, orders));
            route(p.get(), ekPrint, "TFormBankRepPP", "Платежное поручение");
            route(p.get(), ekClose, "CreateMoneyBankLine", "Линия выписки");
            route(p.get(), ekOpen, "DeleteMoneyBankLine", "Линия выписки");
            p->Save();
            std::unique_ptr<TpdProcessIn> s(TPDObject::CreateById<TpdProcessIn>(session, statements));
            std::unique_ptr<TpdProcessIn> m(TPDObject::CreateById<TpdProcessIn>(session, money));
            // Both export routes below name their next process by this code, so the string has to
            // be the same in the two places.
            m->SetKod(S("MDB"));
            m->Save();
            // One route serves incoming lines and the other outgoing ones; the test later expects
            // a money document from each. The procedure's name doubles as the route's name.
            for (const char *proc : {"ExportBankToMoneyDoc2In", "ExportBankToMoneyDoc2Out"})
                route(s.get(), ekExport, proc, proc)->SetKodNextProcess(S("MDB"));
            s->Save();
        }
        // The two nodes as the shipped tree numbers them.
        placeNode(orders, 46003, "TFormBankDocPP", "Платежные поручения");
        placeNode(statements, 12057, "TFormBankMoneyDoc", "Выписка банка");
        session->Commit();
        // The tree is loaded after the SQL of placeNode and the commit, so that it already carries
        // 46003 and 12057, the numbers openNode is given later.
        LoadTaskTree();
        LoginAndSetUp();
        TpdEmployes mol(session);
        mol.Load(cashier);
        SetCurrentMol(session, &mol);
        session->Commit();
    }
    void TearDown() override
    {
        // The check lets teardown pass when there is no session, and the employee set in SetUp is
        // cleared while the session is still there.
        if (session)
            SetCurrentMol(session, nullptr);
        BankUiTest::TearDown();
    }
    // Adds one outgoing entry to the process and returns it, so that the caller can set more on
    // it, as SetKodNextProcess does for the exports. Nothing is saved here: the caller must call
    // Save on the process afterwards.
    static TpdProcessOut *route(TpdProcessIn *P, int Kind, const char *Proc, const char *Name)
    {
        TpdProcessOut *r = P->ProcessList()->New();
        r->TypeObject()->SetValueIndex(Kind);
        r->SetProcExport(S(Proc));
        r->SetName(S(Name));
        r->SetInExt(1);
        return r;
    }
    void placeNode(TObjectID Process, int Num, const char *Form, const char *Name)
    {
        // Whatever node holds the number now is set to 0 first, so that two nodes never share it.
        exec(S("update tree set num = 0 where num = %1").arg(Num));
        // The two-argument arg() fills %2 and %3 in one pass, so a percent sign in the form or
        // name is not taken for a placeholder; the last call then fills %4.
        exec(S("update tree set num = %1, form = '%2', name = '%3' where tree_id = %4")
                 .arg(Num)
                 .arg(S(Form), S(Name))
                 .arg(m_processNodes.value(Process)));
    }
    // Finds the statement line through its parent, the order. The test reads 0 as "no line".
    TObjectID lineOf(TObjectID Order)
    {
        return value(S("select fin_money_bank_line_id from fin_money_bank_line where parent_id = %1").arg(Order)).toLongLong();
    }
    // A money document hangs on the statement line, not on the order, so from an order the way is
    // moneyDocOf(lineOf(order)).
    TObjectID moneyDocOf(TObjectID Line)
    {
        return value(S("select money_doc_id from fin_money_doc where parent_doc_id = %1").arg(Line)).toLongLong();
    }
    // Looks the document up in the source list and moves the grid to that source row. If the list
    // is null or lacks the id, the current row stays as it was and the grid only takes the focus.
    static void rowOf(TFormBaseCxGrid *W, TObjectID Id)
    {
        TPDList *list = W->FDataset->PDList();
        for (int row = 0; list && row < list->Count(); ++row)
            if (list->Items(row)->GetID() == Id)
                W->Grid->controller()->locateSourceRow(row);
        W->Grid->setFocus();
    }
    TObjectID money = 0, orders = 0, statements = 0;
};

TEST_F(BankDay, AnOrderGoesToTheBankAndItsStatementPaysTheInvoices)
{
    const TObjectID contract = rubContract(S("Д-7"));
    // The amounts are chosen to match what comes later: the credit debt of 250 is met by the
    // order, the other debt of 500 by the line in the bank's file.
    const TObjectID owed = invoiceDebt(contract, 250, tdkCredit), due = invoiceDebt(contract, 500);
    const TObjectID buyerAcc = bankAcc(buyer, rub, S("BY33BUY"));
    // The buyer's account gets the bank with code 153001749; the statement file written below
    // names the same bank code and account.
    exec(S("update org_bank_acc set bank_id = %1 where bank_acc_id = %2").arg(bankOfKod(session, S("153001749"))).arg(buyerAcc));
    bankStatementTemplate(session);
    session->Commit();
    ScriptedUi ui;
    QTemporaryDir dir;

    // ---- "Платежные поручения"
    auto list = testfx::openNode<TFormBankDocPP>(46003);
    ASSERT_TRUE(list);
    QString cancelled;
    // driveModal only arms the handler. The dialog opens inside the trigger that follows, which
    // would otherwise wait for a user.
    testfx::driveModal<TFormBankDocDlg>([&](TFormBankDocDlg &D) {
        cancelled = D.Order()->Num();
        ui.answers = {UiButton::No};
        QTest::mouseClick(D.btnCancel, Qt::LeftButton);
    });
    list->aInsert->trigger();
    TObjectID order = 0;
    QString num;
    testfx::driveModal<TFormBankDocDlg>([&](TFormBankDocDlg &D) {
        num = D.Order()->Num();
        // The scripted choice has to be queued before the click that asks for it. Choosing the
        // buyer also brings in the buyer's account, which the next check confirms.
        ui.choices = {QVariant(qint64(buyer))};
        D.edpOrgName->click(0);
        EXPECT_EQ(D.Order()->BankTgtId(), buyerAcc);
        type(D.edSumma, S("250"));
        D.edDescription->setPlainText(S("Оплата по счёту С-250"));
        if (const QByteArray grab = qgetenv("VELTRA_GRAB_DIR"); !grab.isEmpty())
            D.grab().save(QString::fromLocal8Bit(grab) + S("/order_dlg_day.png"));
        order = D.Order()->GetID();
        ok(D);
    });
    list->aInsert->trigger();
    EXPECT_FALSE(cancelled.isEmpty());
    EXPECT_EQ(num, cancelled) << "the cancelled order gave its number back";
    ASSERT_NE(order, 0);
    EXPECT_EQ(statusOf(order), TpdFlowDoc::psClosed) << ui.messages().join(S("|")).toStdString();
    ASSERT_NE(lineOf(order), 0) << "closing the order made its statement line";
    ASSERT_EQ(list->Grid->controller()->dataRowCount(), 1);

    // Printed from the list to PDF: the list shows the print form beside itself.
    const QString pdf = dir.filePath(S("order.pdf"));
    rowOf(list.get(), order);
    list->aPrintDoc->trigger();
    QApplication::processEvents();
    TFormBankRepPP *printForm = nullptr;
    // The print form is a separate window opened by the list and not handed back, so it is picked
    // out from the visible top-level windows.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TFormBankRepPP *>(w); r && r->isVisible())
            printForm = r;
    ASSERT_TRUE(printForm) << ui.messages().join(S("|")).toStdString();
    ui.files = {pdf};
    printForm->frPreview->exportAs(S("pdf"), false);
    printForm->close();
    delete printForm;
    ASSERT_TRUE(QFile::exists(pdf));
    // The text checks need an external tool; without it the test still requires that the PDF
    // exists.
    if (!QStandardPaths::findExecutable(S("pdftotext")).isEmpty()) {
        std::unique_ptr<TpdCurrency> rouble(TPDObject::CreateById<TpdCurrency>(session, rub));
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(S("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № ") + num)) << text.toStdString();
        // The expected words come from the currency object itself, so this checks that the form
        // prints 250 as the rouble spells it. Runs of blanks are collapsed before comparing.
        EXPECT_TRUE(text.contains(rouble->PSumToText(250, false, false, S(" ")).simplified())) << text.toStdString();
    }

    // Into the client bank's file.
    const QString bps = dir.filePath(S("bps.txt"));
    ui.files = {bps};
    rowOf(list.get(), order);
    list->pmBpsExp->trigger();
    {
        QFile f(bps);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ui.messages().join(S("|")).toStdString();
        EXPECT_TRUE(f.readAll().contains("BY33BUY"));
    }
    // The order's status climbs by steps: psClosed after OK, psExported once it is in the client
    // bank's file, psPosted when the statement has taken its line.
    EXPECT_EQ(statusOf(order), TpdFlowDoc::psExported);
    list.reset();

    // ---- "Выписка банка": the bank's statement of the day.
    const QString file = dir.filePath(S("vyp.dbf"));
    writeBankStatementFile(file, {{S("88"), dt::toDate(day(5)), S("RUB"), S("Покупатель"), S("153001749"), S("BY33BUY"),
                                   QString(), 500.0, 0.0, S("Оплата по счёту С-500")}});
    auto statementsList = testfx::openNode<TFormBankMoneyDoc>(12057);
    ASSERT_TRUE(statementsList);
    TObjectID statement = 0;
    testfx::driveModal<TFormBankMoneyDocDlg>([&](TFormBankMoneyDocDlg &D) {
        statement = D.Statement()->GetID();
        EXPECT_EQ(D.Statement()->BankAccId(), ownAcc);
        // The two lines arrive differently: the order's own line is picked from a list, hence the
        // QVariantList, and the second is read from the file.
        ui.choices = {QVariantList{qint64(lineOf(order))}};
        D.Grid->setFocus();
        D.aInsertExported->trigger();
        ui.files = {file};
        D.btLoadFromFile->trigger();
        EXPECT_EQ(D.Grid->controller()->dataRowCount(), 2);
        // The 500 from the file counts as debit turnover and the order's 250 as credit, so a line
        // put on the wrong side would swap the totals.
        EXPECT_DOUBLE_EQ(D.Statement()->PsumObDt(), 500);
        EXPECT_DOUBLE_EQ(D.Statement()->PsumObKt(), 250);
        rowOf(&D, lineOf(order));
        EXPECT_TRUE(D.Grid->toolTip().startsWith(S("Оплата по счёту С-250"))) << "the purpose is the grid's hint";
        if (const QByteArray grab = qgetenv("VELTRA_GRAB_DIR"); !grab.isEmpty())
            D.grab().save(QString::fromLocal8Bit(grab) + S("/statement_dlg_day.png"));
        D.Grid->setFocus();
        // Both lines are selected, so one export run has to send each of them down the route for
        // its direction.
        D.aSelectAll->trigger();
        D.pmRunExportToMoneyDoc->trigger();
        ok(D);
    });
    statementsList->aInsert->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    ASSERT_NE(statement, 0);
    EXPECT_EQ(statusOf(order), TpdFlowDoc::psPosted) << "the order is in the statement";
    const TObjectID paidOut = moneyDocOf(lineOf(order));
    // The line loaded from the file has no order to be found by, so its document number 88 from
    // the file serves as the key.
    const TObjectID paidIn =
        moneyDocOf(value(S("select fin_money_bank_line_id from fin_money_bank_line where num = '88'")).toLongLong());
    ASSERT_NE(paidOut, 0);
    ASSERT_NE(paidIn, 0);
    statementsList.reset();

    // ---- the money documents pay the invoices.
    for (auto [doc, debt] : {std::pair{paidOut, owed}, std::pair{paidIn, due}}) {
        SCOPED_TRACE(doc);
        ASSERT_TRUE(run<TFormFinMoneyDoc2OrgDlg>(foEdit, money, doc, [&](TFormFinMoneyDoc2OrgDlg &D) {
            // No amount is typed in this handler: with cbAuto checked, adding the invoice is
            // enough to bring its rest to 0.
            D.cbAuto->setChecked(true);
            ui.choices = {QVariantList{qint64(debt)}};
            D.Grid->setFocus();
            D.aInsert->trigger();
            ok(D);
        }));
        EXPECT_DOUBLE_EQ(rest(debt), 0);
    }
    EXPECT_EQ(ui.messages(), QStringList());
}

} // namespace
