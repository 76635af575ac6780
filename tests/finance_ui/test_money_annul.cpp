// "Аннулировать" in "Денежные операции": the current payment's debt links
// move to a transfer document the user enters in its dialog; a cancelled
// dialog keeps nothing, and without a user to ask nothing is entered.
#include "fin_export_procedures.h"
#include "fin_money_doc2_org_dlg.h"
#include "fin_money_lists.h"
#include "fin_pd_process_in.h"
#include "flow_proc_factory.h"
#include "form_params.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include <QAction>

namespace {

using namespace finfx;

// Checks how a payment's debt moves to a transfer document. SetUp links the payments process to
// the transfer process through an export step and stores one payment that covers a debt of 100 in
// full. The first test triggers the step from the list window and answers the transfer dialog, and
// the second runs the same procedure directly with no user to ask. Both then use holder() and
// transfers() to read from the database who has the debt and how many transfers exist.
class MoneyAnnul : public MoneyDlgTest
{
protected:
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        transfer = dialogProcess("TFormFinMoneyDoc2DlgTransfer", "TpdFinMoneyDoc2Transfer");
        payments = dialogProcess("TFormFinMoneyDoc2OrgDlg", "TpdFinMoneyDoc2");
        std::unique_ptr<TpdFinProcessIn> p(TPDObject::CreateById<TpdFinProcessIn>(session, payments));
        std::unique_ptr<TpdFinProcessIn> t(TPDObject::CreateById<TpdFinProcessIn>(session, transfer));
        // This code is the link between the two processes: the export step below names its next
        // process by it, so it has to be set before t->Kod() is read.
        t->SetKod(S("TRANSFER"));
        t->Save();
        TpdProcessOut *r = p->ProcessList()->New();
        r->TypeObject()->SetValueIndex(ekExport);
        // The procedure is found by this name, and the second test runs it under the same one. A
        // change here needs the same change there.
        r->SetProcExport(S("FinTransferMoneyControl"));
        r->SetName(S("Переброска денег"));
        r->SetKodNextProcess(t->Kod());
        p->Save();
        debt = invoiceDebt(rubContract(S("1")), 100);
        auto d = doc<TpdFinMoneyDoc2>(S("F"), 1, 100);
        d->SetFlowProcessInID(payments);
        // The line pays the whole debt of 100, so the debt's rest is 0 before either test begins.
        payLine(d.get(), debt);
        d->Save();
        paid = d->GetID();
        session->Commit();
    }
    std::unique_ptr<TFormFinMoneyDocAll> window()
    {
        // The window receives params and the node as raw pointers. They live in the fixture and
        // not in this method, so they outlast the window that is returned.
        params = std::make_unique<TParamsCxGrid>();
        params->Session = session;
        nodeOfPayments.reset(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(payments)));
        params->Tree = nodeOfPayments.get();
        auto w = std::make_unique<TFormFinMoneyDocAll>(nullptr, S("DEF"));
        w->SetParams(params.get());
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Who holds the debt: "payment" or "transfer", by the line's document.
    QString holder()
    {
        const QVariant doc = value(S("select money_doc_id from fin_money_doc_contract where money_control_id = %1").arg(debt));
        if (doc.isNull())
            return S("nobody");
        // Any document other than the payment counts as the transfer, which is why the tests check
        // transfers() as well.
        return doc.toLongLong() == paid ? S("payment") : S("transfer");
    }
    void TearDown() override
    {
        // The node was created on the fixture's session, so it is released before the base class
        // tears down.
        nodeOfPayments.reset();
        MoneyDlgTest::TearDown();
    }
    int transfers() { return count(S("fin_money_doc"), S("flow_process_in_id = %1").arg(transfer)); }

    TObjectID transfer = 0, payments = 0, debt = 0, paid = 0;
    std::unique_ptr<TParamsCxGrid> params;
    std::unique_ptr<TpdTree> nodeOfPayments;
};

TEST_F(MoneyAnnul, ThePaymentsDebtMovesToATransferOnlyWhenTheDialogKeepsIt)
{
    ScriptedUi ui;
    auto w = window();
    ASSERT_EQ(w->Grid->controller()->dataRowCount(), 1);
    w->Grid->setFocus();

    QString caption;
    // The handler is set before the trigger, because the dialog opens and ends within trigger():
    // the caption is already filled on the line after it.
    testfx::driveModal<TFormFinMoneyDoc2DlgTransfer>([&](TFormFinMoneyDoc2DlgTransfer &D) {
        caption = D.windowTitle();
        D.QDialog::done(mrCancel);
    });
    w->pmTransfer->trigger();
    EXPECT_TRUE(caption.contains(S("Переброска денег"))) << caption.toStdString();
    EXPECT_EQ(transfers(), 0) << "a cancelled transfer is not kept";
    EXPECT_EQ(holder(), S("payment"));
    // The rest stays 0 because the payment still covers the debt. A cancel that had dropped the
    // link would show here as an unpaid 100.
    EXPECT_DOUBLE_EQ(rest(debt), 0);

    // The user names the cashier and saves past the question on the sum not
    // yet spread: the parent's lines come over when the transfer is stored.
    ui.answers = {UiButton::No};
    testfx::driveModal<TFormFinMoneyDoc2DlgTransfer>([&](TFormFinMoneyDoc2DlgTransfer &D) {
        ui.choices = {QVariant(qint64(cashier))};
        D.edpMol->click(0);
        ok(D);
    });
    w->pmTransfer->trigger();
    EXPECT_EQ(transfers(), 1);
    EXPECT_EQ(holder(), S("transfer"));
    // The 100 changed its holder only. Losing the old line without a new one, or counting both,
    // would give a rest other than 0.
    EXPECT_DOUBLE_EQ(rest(debt), 0) << "the debt stays paid";
    EXPECT_EQ(value(S("select money_doc_parent_id from fin_money_doc where flow_process_in_id = %1").arg(transfer)).toLongLong(),
              paid);
    // The list is compared whole, so the question must come exactly once over both runs of the
    // dialog.
    EXPECT_EQ(ui.questions(), QStringList{S("Разнесена не вся сумма!\nВернуться к редактированию?")});
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
}

TEST_F(MoneyAnnul, WithoutAUserToAskTheProcedureEntersNothing)
{
    ScriptedUi ui;
    // Stands for a run without a user. The arguments below name the payment and the target process
    // directly, with no window involved.
    ui.console = true;
    std::unique_ptr<TpdFinMoneyDoc2> d(TPDObject::CreateById<TpdFinMoneyDoc2>(session, paid));
    TFlowExportArgs a;
    a.Session = session;
    a.Doc = d.get();
    a.DocID = paid;
    a.TargetID = transfer;
    TFlowExportFactory::Instance()->RunProc(S("FinTransferMoneyControl"), a);
    session->Commit();
    EXPECT_EQ(transfers(), 0);
    EXPECT_EQ(holder(), S("payment"));
}

} // namespace
