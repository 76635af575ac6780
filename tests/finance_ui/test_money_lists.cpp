// The money-document lists on Firebird, driven through their commands:
// renumbering from the current document on (exported ones and, with their
// own numerators, other currencies keep their numbers), the contract
// commands only for the node's administrators, the payments against a debt,
// and the cash move between cashiers with its refusal.
#include "fin_money_lists.h"
#include "fin_money_move_mol_dlg.h"
#include "fin_pd_main_org.h"
#include "fin_settings.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include <QAction>

namespace {

using namespace finfx;

// Opens list windows on the tree node of a process and reads results back with SQL. The windows
// get raw pointers to their parameters and nodes, so the fixture owns both for as long as a test
// runs.
class MoneyLists : public MoneyDlgTest
{
protected:
    void TearDown() override
    {
        // The nodes were loaded through the session, so they are released before the base fixture
        // takes its own state down. The windows are locals of the tests and are already gone by
        // then.
        nodes.clear();
        MoneyDlgTest::TearDown();
    }
    template <class W> std::unique_ptr<W> window(TObjectID Process, int Mode = 0, const QVariant &Value = QVariant())
    {
        // Each window keeps its own parameters and node while it lives.
        auto *p = params.emplace_back(std::make_unique<TParamsCxGrid>()).get();
        p->Session = session;
        // Process needs an entry in m_processNodes, since the node is found through it; a process
        // without one would be looked up as node 0.
        p->Tree = nodes.emplace_back(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(Process))).get();
        p->ListMode = Mode;
        p->ModeValue = Value;
        auto w = std::make_unique<W>(nullptr, S("DEF"));
        // The parameters go in before the window is shown, and the events are processed after it,
        // so that a test can read the rows as soon as it has the window.
        w->SetParams(p);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Makes the row of Doc current, as the arrow keys would.
    static void focus(TFormBaseCxGrid *W, TObjectID Doc)
    {
        // Tries the rows in their displayed order and stops at the first whose id matches, so
        // sorting and filtering do not matter as long as the document is listed.
        GridDataController *c = W->Grid->controller();
        for (int p = 0; p < c->dataRowCount(); ++p) {
            W->Grid->setFocusedRow(p);
            if (W->CurrentRowID() == Doc)
                return;
        }
        // FAIL leaves only this helper. The calling test goes on, with the last row tried still
        // focused.
        FAIL() << "no row of document " << Doc;
    }
    // Saves a document of 10 and commits it, together with whatever else is pending in the
    // session. Currency 0 leaves the currency that doc() has set.
    TObjectID payment(TObjectID Process, int Day, int Num, TObjectID Currency = 0, int Status = TpdFlowDoc::psInWork)
    {
        auto d = doc<TpdFinMoneyDoc2>(S("F"), 0, 10, Day);
        d->SetFlowProcessInID(Process);
        d->SetNum(Num);
        d->SetProcessStatusID(Status);
        d->SetMolTgtId(cashier);
        if (Currency)
            d->SetCurrencyId(Currency);
        d->Save();
        session->Commit();
        return d->GetID();
    }
    int numOf(TObjectID Doc) { return value(S("select num from fin_money_doc where money_doc_id = %1").arg(Doc)).toInt(); }

    // The vectors hold pointers, not the objects themselves, so a window's raw pointer stays good
    // when a second window makes the vector grow.
    std::vector<std::unique_ptr<TParamsCxGrid>> params;
    std::vector<std::unique_ptr<TpdTree>> nodes;
};

// Five documents run over days 5, 6, 6, 6 and 7 with the numbers 0, 7, 9, 40 and 3. With one
// numerator they become 1, 2, 9, 3, 4: the exported one keeps 9 and uses up no number. With
// separate numerators the dollar document keeps 40 too, and the last one gets 3.
TEST_F(MoneyLists, RenumberingStartsAtTheCurrentDocumentAndSkipsTheExportedOnes)
{
    for (const bool ownNumbers : {false, true}) {
        SCOPED_TRACE(ownNumbers ? "numbers per currency and cashier" : "one numerator");
        const TObjectID p = dialogProcess("TFormFinMoneyDoc2OrgDlg", "TpdFinMoneyDoc2");
        // The setting is committed before the documents and the window are made, so the whole pass
        // works under one numbering rule.
        ASSERT_TRUE(SetUseDifNum(session, ownNumbers));
        session->Commit();
        const TObjectID first = payment(p, 5, 0), second = payment(p, 6, 7);
        const TObjectID exported = payment(p, 6, 9, 0, TpdFlowDoc::psExported);
        const TObjectID dollars = payment(p, 6, 40, usd), last = payment(p, 7, 3);
        ScriptedUi ui;
        auto w = window<TFormFinMoneyDoc2Mol>(p);
        focus(w.get(), first);
        ui.answers = {UiButton::Yes};
        w->btRecalcNum->trigger();
        EXPECT_EQ(ui.questions(), QStringList{S("Пересчитать номера документов?")});
        const QList<int> got = {numOf(first), numOf(second), numOf(exported), numOf(dollars), numOf(last)};
        EXPECT_EQ(got, ownNumbers ? (QList<int>{1, 2, 9, 40, 3}) : (QList<int>{1, 2, 9, 3, 4}));
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();

        ui.clear();
        // An exported document is passed over when it lies further on, but it cannot be the one to
        // start from: here the command refuses with a message.
        focus(w.get(), exported);
        ui.answers = {UiButton::Yes};
        w->btRecalcNum->trigger();
        EXPECT_EQ(ui.messages(), QStringList{S("Док-т экспортирован. Пересчет невозможен!")});
        ui.clear();
        focus(w.get(), second);
        ui.answers = {UiButton::No};
        w->btRecalcNum->trigger();
        EXPECT_EQ(numOf(second), 2) << "No changes nothing";
        // The second pass expects numbering from 1 again, so the documents of the first must be
        // gone.
        exec(S("delete from fin_money_doc"));
        session->Commit();
    }
}

// Runs the same steps for a user and for an administrator of the node. One document is paid
// against a debt but carries another contract; the administrator can filter for it and set it
// right, while for the user nothing changes.
TEST_F(MoneyLists, OnlyTheNodesAdministratorsFillTheContractsOfTheirDebts)
{
    for (const bool admin : {false, true}) {
        SCOPED_TRACE(admin ? "administrator" : "user");
        const TObjectID p = dialogProcess("TFormFinMoneyDoc2OrgDlg", "TpdFinMoneyDoc2", admin);
        // The numbers differ between the passes because the contracts of the first pass are not
        // removed before the second.
        const TObjectID right = rubContract(S(admin ? "A1" : "U1")), wrong = rubContract(S(admin ? "A2" : "U2"));
        const TObjectID debt = invoiceDebt(right, 50);
        auto d = doc<TpdFinMoneyDoc2>(S("F"), 1, 50);
        d->SetFlowProcessInID(p);
        payLine(d.get(), debt);
        d->Save();
        // Plain SQL writes the wrong contract past the object, which makes the line disagree with
        // its debt without going through the document's own save.
        exec(S("update fin_money_doc_contract set contract_id = %1 where money_doc_id = %2").arg(wrong).arg(d->GetID()));
        // The second document has no debt to disagree with and must drop out of the filter. Saving
        // it also commits the update above, as payment() commits the session.
        payment(p, 8, 1);
        ScriptedUi ui;
        auto w = window<TFormFinMoneyDocAll>(p);
        // Nothing is deleted between the passes, so two rows in the second one also show that the
        // documents of the other process stay out of the list.
        ASSERT_EQ(w->Grid->controller()->dataRowCount(), 2);
        EXPECT_EQ(w->pmShowWrong->isVisible(), admin);
        EXPECT_EQ(w->pmFixAccount->isVisible(), admin);
        // The command is triggered for the user too, although it is hidden: the count staying at 2
        // shows that hiding is not the only thing that stops it.
        w->pmShowWrong->trigger();
        EXPECT_EQ(w->Grid->controller()->dataRowCount(), admin ? 1 : 2) << "only the document off its debt's contract";
        focus(w.get(), d->GetID());
        w->pmFixAccount->trigger();
        const TObjectID now =
            value(S("select contract_id from fin_money_doc_contract where money_doc_id = %1").arg(d->GetID())).toLongLong();
        EXPECT_EQ(now, admin ? right : wrong);
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    }
}

// The debt of 100 is paid by 60 and 40 and the other one by 30, each in its own document. That
// gives three documents, of which two have a line against the first debt.
TEST_F(MoneyLists, ThePaymentsAgainstADebtAndTheLinesOfTheCurrentDocument)
{
    const TObjectID p = dialogProcess("TFormFinMoneyDoc2OrgDlg", "TpdFinMoneyDoc2");
    const TObjectID c = rubContract(S("1"));
    const TObjectID debt = invoiceDebt(c, 100), other = invoiceDebt(c, 30);
    for (const auto &[record, sum] : {std::pair{debt, 60.0}, std::pair{debt, 40.0}, std::pair{other, 30.0}}) {
        auto d = doc<TpdFinMoneyDoc2>(S("F"), 1, sum);
        d->SetFlowProcessInID(p);
        // payLine returns the new line, so its incoming sum is set here to match the sum of the
        // document.
        payLine(d.get(), record)->SetPsumIn(sum);
        d->Save();
    }
    session->Commit();
    ScriptedUi ui;
    // Mode 1 takes the debt's id as its value and narrows the list to the lines paying that debt:
    // 60 and 40, without the 30.
    auto payments = window<TFormFinMoneyLine2Org>(p, 1, QVariant(qint64(debt)));
    EXPECT_EQ(payments->Grid->controller()->dataRowCount(), 2);
    EXPECT_TRUE(payments->ListReadOnly());

    auto docs = window<TFormFinMoneyDocAll>(p);
    // An ASSERT, because the detail pane is dereferenced below.
    ASSERT_TRUE(docs->Detail);
    ASSERT_EQ(docs->Grid->controller()->dataRowCount(), 3);
    docs->Detail->ShowItem->trigger(); // "Окно режимов"
    QApplication::processEvents();
    TFrameBaseGrid *lines = docs->Detail->Frame;
    EXPECT_EQ(lines->DBGrid->controller()->dataRowCount(), 1) << "the lines of the current document only";
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
}

// Presses OK twice in one dialog: first with only the giver and the sum, which is refused, then
// with the taker and both organisations, which saves.
TEST_F(MoneyLists, ACashMoveNeedsBothCashiersAndBothOrganisations)
{
    const TObjectID p = dialogProcess("TFormFinMoneyMoveMolDlg", "TpdFinMoneyConvMol");
    const TObjectID taker = employee(S("Получатель"));
    TpdMainOrg mine(session);
    mine.SetOrgId(own);
    mine.Save();
    session->Commit();
    ScriptedUi ui;
    QString title, refused;
    EXPECT_TRUE(insert<TFormFinMoneyMoveMolDlg>(p, [&](TFormFinMoneyMoveMolDlg &D) {
        title = D.windowTitle();
        ui.choices = {QVariant(qint64(cashier))};
        D.edMolSrc->click(0);
        type(D.edPsum, S("25"));
        ok(D);
        // The refusal is copied before clear() empties the messages, so the final check sees only
        // what the second OK said.
        refused = ui.messages().join(S("; "));
        ui.clear();
        // The choices are used up in the order of the clicks below: the taker, the own
        // organisation, then the same organisation as the other side.
        ui.choices = {QVariant(qint64(taker)), QVariant(qint64(own)), QVariant(qint64(own))};
        D.edMolTgt->click(0);
        D.edOrgSobstv->click(0);
        D.edOrg->click(0);
        ok(D);
    }));
    EXPECT_TRUE(title.contains(S("Перемещение между кассирами"))) << title.toStdString();
    EXPECT_EQ(refused, S("Документ не заполнен."));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    // One choice before the refusal and three after it; clear() in between does not forget the
    // chooser calls.
    EXPECT_EQ(ui.chooserCalls.size(), 4);
    // The cast to integer drops the decimals, so the stored sum reads as "-25" in the joined text.
    const QString stored =
        value(S("select mol_src_id || '>' || mol_tgt_id || ' ' || cast(psum_doc as integer) from fin_money_doc where flow_process_in_id = %1")
                  .arg(p))
            .toString();
    EXPECT_EQ(stored, QStringLiteral("%1>%2 -25").arg(cashier).arg(taker)) << "the cash leaves the giver";
}

} // namespace
