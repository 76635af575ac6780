// The one-line money document, the debt correction and the offset listing
// its records, inside their operations on Firebird.
#include "fin_money_doc_dlg.h"
#include "fin_pd_money_doc2_kinds.h"
#include "fin_pd_process_in.h"
#include "flow_dialog_forms.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include <QAction>

namespace {

using namespace finfx;

// Adds to the shared money dialog fixture a reader of the saved lines, so that the tests compare
// what reached the database and not what the dialog still holds in memory.
class MoneyDocDlg : public MoneyDlgTest
{
protected:
    // "in/out" of the document's lines.
    QStringList lines(TObjectID Doc)
    {
        // Each line becomes one text: "100/0 buyer 0" is 100 taken in, nothing paid out, the
        // organisation of the fixture's buyer and payment form 0. A null column reads as 0 as
        // well, and an organisation other than the buyer shows as "?".
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        q->exec(S("select psum_in, psum_out, org_id, type_opl from fin_money_doc_contract where money_doc_id = %1"
                  " order by money_doc_contract_id")
                    .arg(Doc));
        QStringList r;
        while (q->next())
            r << S("%1/%2 %3 %4")
                     .arg(q->value(0).toDouble())
                     .arg(q->value(1).toDouble())
                     .arg(q->value(2).toLongLong() == buyer ? S("buyer") : S("?"))
                     .arg(q->value(3).toInt());
        return r;
    }
};

// Only the organisation and the sum are entered, never a line, so the line found after OK comes
// from the head. The same document is then edited by its id: a second line left beside the first
// would give the list two entries.
TEST_F(MoneyDocDlg, SavingAgainReplacesTheSingleLineBuiltFromTheHead)
{
    using Dlg = TFormFinMoneyDocDlg;
    const TObjectID process = dialogProcess("TFormFinMoneyDocDlg", "TpdFinMoneyDoc2");
    {
        // The cash desk's documents stay in work after OK, so that they can be edited again.
        TpdFinProcessIn p(session);
        p.Load(process);
        p.SetNotClose(1);
        p.Save();
        session->Commit();
    }
    ScriptedUi ui;
    TObjectID docID = 0;
    QStringList types;
    qint64 ownShown = 0;
    ASSERT_TRUE(insert<Dlg>(process, [&](Dlg &D) {
        for (int i = 0; i < D.edpTypeOpl->count(); ++i)
            types << D.edpTypeOpl->itemText(i);
        ownShown = D.MoneyDoc()->OrgSobstvID();
        // The answer has to be queued before the click, because the click opens the chooser and
        // the chooser takes its result from here.
        ui.choices = {QVariant(qint64(buyer))};
        D.edOrg->click(0);
        type(D.edPsum, S("100"));
        // Clearing just before OK leaves in ui only what the save itself says, which is what the
        // check after it is about.
        ui.clear();
        ok(D);
        docID = D.MoneyDoc()->GetID();
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    }));
    EXPECT_EQ(types, (QStringList{S("касса"), S("банк")})) << "no offset is entered here";
    EXPECT_EQ(ownShown, own);
    ASSERT_NE(docID, 0);
    EXPECT_EQ(lines(docID), QStringList{S("100/0 buyer 0")});
    ASSERT_TRUE(run<Dlg>(foEdit, process, docID, [&](Dlg &D) {
        // One step down moves the payment form from "касса" (index 0) to "банк" (index 1). The
        // line repeats it, so its last number goes from 0 to 1.
        QTest::keyClick(D.edpTypeOpl, Qt::Key_Down);
        type(D.edPsum, S("150"));
        ui.clear();
        ok(D);
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    }));
    EXPECT_EQ(lines(docID), QStringList{S("150/0 buyer 1")});
    // The head has to follow the edit too; the line alone would not show that the document's own
    // sum went from 100 to 150.
    EXPECT_DOUBLE_EQ(valueOf(S("select psum from fin_money_doc where money_doc_id = %1").arg(docID)).toDouble(), 150);
}

// Runs the same payout of 80 once for each answer. The question asks whether to go back to
// editing, so Yes keeps the dialog open and No is the answer that saves.
TEST_F(MoneyDocDlg, APayoutLeavingTheCashDeskNegativeAsksOnceAndNoSavesIt)
{
    using Dlg = TFormFinMoneyDocDlg;
    const TObjectID process = dialogProcess("TFormFinMoneyDocDlg", "TpdFinMoneyDoc2Out");
    for (UiButton answer : {UiButton::Yes, UiButton::No}) {
        SCOPED_TRACE(answer == UiButton::Yes ? "Yes" : "No");
        ScriptedUi ui;
        QStringList questions;
        bool closed = false;
        TObjectID docID = 0;
        insert<Dlg>(process, [&](Dlg &D) {
            ui.choices = {QVariant(qint64(buyer))};
            D.edOrg->click(0);
            type(D.edPsum, S("80"));
            ui.clear();
            ui.answers = {answer};
            ok(D);
            questions = ui.questions();
            // A refused save leaves the window visible, so visibility right after OK tells the two
            // outcomes apart.
            closed = !D.isVisible();
            docID = D.MoneyDoc()->GetID();
            // After Yes the dialog is still running and has to be ended here, or the operation
            // would not return. The qualified call goes straight to QDialog::done and bypasses an
            // override in the form.
            if (!closed)
                D.QDialog::done(mrCancel);
        });
        EXPECT_EQ(questions, QStringList{S("Остаток в кассе отрицательный!\nВернуться к редактированю?")});
        EXPECT_EQ(closed, answer == UiButton::No);
        if (answer == UiButton::No)
            EXPECT_EQ(lines(docID), QStringList{S("0/80 buyer 0")}) << "a payout goes out";
    }
}

// The record is a debt of 500 with 200 already paid. The form is run directly on the loaded
// object, not through the insert or edit operation, and the test saves that object itself once the
// form returns mrOk.
TEST_F(MoneyDocDlg, TheCorrectionEditsTheRecordButNotWhatWasPaid)
{
    using Dlg = TFormFinMoneyControlDlg;
    const TObjectID record = invoiceDebt(rubContract(S("К-1")), 500);
    pay(record, 200);
    session->Commit();
    std::unique_ptr<TpdMoneyControl> r(TPDObject::CreateById<TpdMoneyControl>(session, record));
    ScriptedUi ui;
    bool paidLocked = false;
    QString paidShown;
    // The script is set up before the dialog starts, because ExecEditDialogSession does not return
    // until the dialog has been closed.
    testfx::driveModal<Dlg>([&](Dlg &D) {
        paidShown = D.edPsum->text();
        paidLocked = D.edPsum->isReadOnly();
        QTest::keyClick(D.edpTypeOpl, Qt::Key_Down);
        type(D.edInfo, S("исправлено"));
        ok(D);
    });
    ASSERT_EQ(ExecEditDialogSession(FindDialogForm(S("TFormFinMoneyControlDlg")), r.get(), emEdit, session), mrOk);
    r->Save();
    session->Commit();
    EXPECT_TRUE(paidLocked);
    // The shown sum may carry plain or no-break spaces from number formatting; both are removed so
    // that only the digits are compared.
    EXPECT_EQ(paidShown.remove(QChar(' ')).remove(QChar(0xA0)), S("200"));
    EXPECT_EQ(valueOf(S("select info from money_control where money_control_id = %1").arg(record)).toString(),
              S("исправлено"));
    EXPECT_EQ(valueOf(S("select type_opl from money_control where money_control_id = %1").arg(record)).toInt(), 1);
    // The open rest of a debt is negative: 200 paid against 500 leaves -300. Had the correction
    // dropped the payment, this would be -500.
    EXPECT_DOUBLE_EQ(rest(record), -300) << "the payment stays allocated";
}

// A debt of 500 and a credit record of 300 on one rouble contract are listed in a document of 800.
// The dialog is cancelled at the end, so everything is read from the live document inside the
// callback.
TEST_F(MoneyDocDlg, TheOffsetListTakesTheRecordsCurrencyAndCountsWhatIsLeft)
{
    using Dlg = TFormFinMoneyDoc2VzDlg2;
    const TObjectID c = rubContract(S("В-2"));
    const TObjectID debt = invoiceDebt(c, 500), credit = invoiceDebt(c, 300, tdkCredit);
    session->Commit();
    const TObjectID process = dialogProcess("TFormFinMoneyDoc2VzDlg2", "TpdFinMoneyDoc2");
    ScriptedUi ui;
    int typeOpl = -1;
    // Starting at -1 keeps a value that was never read from passing for the expected currency of
    // 0.
    qint64 currencyBefore = -1, currencyAfter = -1;
    double ost = -1;
    QList<double> picked;
    TObjectID docID = 0;
    // Inserting makes the new row current, and the button signal is then sent for that row and the
    // record column, as if the user had pressed it. The choice must be set before the signal.
    const auto addLine = [&](Dlg &D, TObjectID Record) {
        D.aInsert->trigger();
        ui.choices = {QVariant(qint64(Record))};
        emit D.Grid->editButtonClicked(D.FDataset->CurrentRow(), D.Grid->columns()->indexOf(S("MoneyControlInfo")), 0);
    };
    insert<Dlg>(process, [&](Dlg &D) {
        typeOpl = D.MoneyDoc()->TypeOplIndex();
        currencyBefore = D.MoneyDoc()->CurrencyId();
        docID = D.MoneyDoc()->GetID();
        ui.choices = {QVariant(qint64(buyer))};
        D.edOrg->click(0);
        type(D.edPsum, S("800"));
        addLine(D, debt);
        currencyAfter = D.MoneyDoc()->CurrencyId();
        addLine(D, credit);
        // SetRecNo counts from 1 here, so the rows are the debt (500) and the credit record (300).
        // Each sum goes through Edit and Post, the way the grid would write it.
        for (int row : {1, 2}) {
            D.FDataset->SetRecNo(row);
            D.FDataset->Edit();
            D.FDataset->FieldByName(S("PsumCur"))->SetValue(row == 1 ? 500.0 : 300.0);
            D.FDataset->Post();
        }
        picked = amounts(D.FDataset, "PsumCur");
        ost = D.MoneyDoc()->PSumOst();
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
        D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(typeOpl, int(TpdFinMoneyDoc2::toOffset));
    EXPECT_EQ(currencyBefore, 0);
    EXPECT_EQ(currencyAfter, rub);
    ASSERT_EQ(picked.size(), 2);
    EXPECT_DOUBLE_EQ(picked.at(0), 500);
    // The first line's 500 is not deducted: 800 - 300 leaves 500.
    EXPECT_DOUBLE_EQ(ost, 800 - picked.at(1)) << "800 less what the lines after the first take";
    ASSERT_GE(ui.chooserCalls.size(), 2);
    // Call 0 was the organisation chooser, so call 1 belongs to the first line. Its mode value
    // starts with the chosen organisation and ends with the id of this document.
    const UiRefBookChoice &choice = ui.chooserCalls.at(1);
    EXPECT_EQ(choice.book, 12032);
    EXPECT_EQ(choice.listMode, 5);
    EXPECT_EQ(choice.modeValue.toList(), (QVariantList{qint64(buyer), 0, 0, 0, qint64(docID)}));
}

} // namespace
