// The cash dialog of internal payments inside its insert operation: new
// lines take what the others left, a line never takes the document past its
// sum, and the save's refusals and questions.
#include "error_of.h"
#include "fin_money_doc2_cash_dlg.h"
#include "money_dlg_fixture.h"
#include "sprstd_pd_pdr.h"
#include <QAction>

namespace {

using namespace finfx;
using CashForm = TFormFinMoneyDoc2CashDlg;

// Keeps two processes that open the same dialog on different document classes: in for a receipt,
// out for a payout. A test picks the direction by the process it passes to insert.
class CashDlg : public MoneyDlgTest
{
protected:
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        in = dialogProcess("TFormFinMoneyDoc2CashDlg", "TpdFinMoneyDoc2");
        out = dialogProcess("TFormFinMoneyDoc2CashDlg", "TphIgcYoullZop7Fkh");
    }
    // Fills the top of the dialog. The cashier is queued in ui.choices before the click, because
    // the chooser opened by the click takes its answer from there. Passing false for Cashier
    // leaves that field empty, which the refusal test needs.
    void head(CashForm &D, ScriptedUi &ui, double Sum, bool Cashier = true)
    {
        if (Cashier) {
            ui.choices = {QVariant(qint64(cashier))};
            D.edMol->click(0);
        }
        type(D.edPsum, QString::number(Sum));
    }
    // The row's amount typed over and posted: the refusal's text, empty when it posted.
    static QString setAmount(CashForm &D, int Row, const char *Side, double Sum)
    {
        // SetRecNo counts from 1, hence Row + 1. A refusal in SetValue or Post leaves the lambda
        // at that point, so the dataset stays on the row in whatever state the refusal left it,
        // and the caller can inspect it.
        return errorOf([&] {
            D.FDataset->SetRecNo(Row + 1);
            D.FDataset->Edit();
            D.FDataset->FieldByName(S(Side))->SetValue(Sum);
            D.FDataset->Post();
        });
    }
    TObjectID in = 0, out = 0;
};

TEST_F(CashDlg, ANewLineTakesWhatIsLeftAndNoLineTakesTheDocumentPastItsSum)
{
    ScriptedUi ui;
    QList<double> firstNew, secondNew, afterRefusal;
    QString refusal;
    bool stillEditing = false;
    TObjectID docID = 0;
    ASSERT_TRUE(insert<CashForm>(in, [&](CashForm &D) {
        head(D, ui, 100);
        D.aInsert->trigger();
        firstNew = amounts(D.FDataset, "PsumIn");
        // Lowering the first line from 100 to 60 frees 40, which the next inserted line is
        // expected to take.
        EXPECT_EQ(setAmount(D, 0, "PsumIn", 60), QString());
        D.aInsert->trigger();
        secondNew = amounts(D.FDataset, "PsumIn");
        // 60 + 50 would make 110 against a document sum of 100, so this must be refused.
        refusal = setAmount(D, 1, "PsumIn", 50);
        // Read straight after the refusal, since the Post further down ends the edit.
        stillEditing = D.FDataset->Editing();
        // The field is back at 40, the value before the refused 50. This becomes the first element
        // of afterRefusal.
        afterRefusal = {D.FDataset->FieldByName(S("PsumIn"))->Value().toDouble()};
        // Posts the restored 40, so the lines make exactly 100 and the next insert finds nothing
        // left.
        D.FDataset->Post();
        // Nothing is left for a third line: it waits for the user's amount.
        D.aInsert->trigger();
        // The default of -1 tells a third line that was not added from one added with 0.
        afterRefusal << amounts(D.FDataset, "PsumIn").value(2, -1);
        // The zero line is removed before the save, which is expected to pass without a message.
        D.aDelete->trigger();
        // A picture of the dialog is written when the environment variable names a directory;
        // otherwise the step does nothing.
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/cash_dlg.png"));
        // The ID is read while the dialog and its document are still there, for the queries after
        // insert returns.
        docID = D.MoneyDoc()->GetID();
        // Drops what the earlier steps said, so that the check below sees the messages of the save
        // alone.
        ui.clear();
        ok(D);
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    }));
    EXPECT_EQ(firstNew, QList<double>{100});
    EXPECT_EQ(secondNew, (QList<double>{60, 40}));
    EXPECT_EQ(refusal, S("Сумма разноски не может превышать сумму документа"));
    EXPECT_TRUE(stillEditing);
    EXPECT_EQ(afterRefusal, (QList<double>{40, 0}));
    EXPECT_EQ(valueOf(S("select status from fin_money_doc where money_doc_id = %1").arg(docID)).toInt(),
              int(TpdFlowDoc::psClosed));
    EXPECT_DOUBLE_EQ(valueOf(S("select sum(psum_in) from fin_money_doc_contract where money_doc_id = %1").arg(docID)).toDouble(), 100);
}

// The first OK meets an untouched dialog and reports the missing sum. The second has a sum of 30
// but no cashier and reports the cashier. One message per attempt shows that the sum is checked
// first and that the first refusal stops the save.
TEST_F(CashDlg, SaveRefusesAnEmptySumAndAMissingCashier)
{
    ScriptedUi ui;
    QStringList said;
    QList<bool> open;
    insert<CashForm>(in, [&](CashForm &D) {
        ok(D);
        said += ui.messages();
        open << D.isVisible();
        head(D, ui, 30, false);
        ui.clear();
        ok(D);
        said += ui.messages();
        open << D.isVisible();
        // The qualified call goes straight to QDialog::done, past any override in the form, so the
        // dialog ends without the form's own closing steps.
        D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(said, (QStringList{S("Не заполнена сумма по документу"), S("Не заполнен кассир!")}));
    EXPECT_EQ(open, (QList<bool>{true, true}));
}

// Lines over the sum of a payout: Yes raises the sum to them, No saves
// nothing. A rest of a receipt: Yes goes back to editing, No saves.
TEST_F(CashDlg, TheSaveQuestionsNeverLeaveTheLinesAboveTheSum)
{
    // lines is the sum typed first, which the inserted line takes whole; psum is the sum typed
    // over it afterwards. savedPsum is compared just for the cases with saved set, so the 0 in the
    // others has no meaning.
    struct Case
    {
        const char *what;
        bool outgoing;
        double lines, psum;
        UiButton answer;
        bool saved;
        double savedPsum;
        const char *said;
    } cases[] = {
        {"payout, Yes", true, 100, 80, UiButton::Yes, true, 100, "Сумма в линиях превышает сумму документа!\nПересчитать сумму документа?"},
        {"payout, No", true, 100, 80, UiButton::No, false, 0, "Сумма в линиях превышает сумму документа!\nПересчитать сумму документа?"},
        {"receipt rest, Yes", false, 70, 100, UiButton::Yes, false, 0, "Разнесена не вся сумма!\nВернуться к редактированю?"},
        {"receipt rest, No", false, 70, 100, UiButton::No, true, 100, "Разнесена не вся сумма!\nВернуться к редактированю?"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ScriptedUi ui;
        bool closed = false;
        TObjectID docID = 0;
        QStringList questions;
        insert<CashForm>(k.outgoing ? out : in, [&](CashForm &D) {
            head(D, ui, k.lines);
            D.aInsert->trigger();
            D.FDataset->Post();
            type(D.edPsum, QString::number(k.psum));
            docID = D.MoneyDoc()->GetID();
            ui.clear();
            // The first answer is for the question under test; the extra Yes serves a further
            // question if the save asks one.
            ui.answers = {k.answer, UiButton::Yes};
            ok(D);
            closed = !D.isVisible();
            questions = ui.questions();
            // A save that was turned back leaves the dialog open, so the test ends it here.
            if (!closed)
                D.QDialog::done(mrCancel);
        });
        EXPECT_EQ(closed, k.saved);
        // value(0) yields an empty string when nothing was asked, so a missing question fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(questions.value(0), S(k.said));
        if (k.saved)
            EXPECT_DOUBLE_EQ(valueOf(S("select psum from fin_money_doc where money_doc_id = %1").arg(docID)).toDouble(),
                             k.savedPsum);
    }
}

} // namespace

namespace {

using namespace finfx;

class CashDlgNames : public MoneyDlgTest
{
};

// The department and the person of an internal payment typed by name: one
// match is taken, several are offered with the text, none is a warning.
TEST_F(CashDlgNames, TheOtherSideIsTypedByName)
{
    // Saves a department and hands back just its ID; the object itself ends with the lambda.
    const auto pdr = [&](const char *Name) {
        TpdPdr p(session);
        p.SetName(S(Name));
        p.Save();
        return p.GetID();
    };
    // "Скл" fits one department, while "Магазин" fits two and therefore has to bring up the
    // chooser.
    const TObjectID store = pdr("Склад"), shop1 = pdr("Магазин 1"), shop2 = pdr("Магазин 2");
    const TObjectID petrov = employee(S("Петров"));
    session->Commit();
    const TObjectID in = dialogProcess("TFormFinMoneyDoc2CashDlg", "TpdFinMoneyDoc2");
    // The cases share one dialog and depend on their order. A name without a match keeps the
    // earlier choice: "Цех" still expects shop2 from the case before it, and "Никто" still expects
    // petrov. An empty text clears the department to 0.
    const struct
    {
        bool person;
        const char *typed;
        QVariant chosen;
        TObjectID expected;
        const char *said;
        int chooserBook, chooserMode;
    } cases[] = {
        {false, "Скл", QVariant(), store, "", 0, 0},
        {false, "Магазин", QVariant(qint64(shop2)), shop2, "", 6002, 9},
        {false, "Цех", QVariant(), shop2, "Подразделение Цех не найдено", 0, 0},
        {false, "", QVariant(), 0, "", 0, 0},
        {true, "Петр", QVariant(), petrov, "", 0, 0},
        {true, "Никто", QVariant(), petrov, "Никто не найден", 0, 0},
    };
    ScriptedUi ui;
    QList<TObjectID> got;
    QStringList said;
    QList<std::pair<int, int>> choosers;
    insert<TFormFinMoneyDoc2CashDlg>(in, [&](TFormFinMoneyDoc2CashDlg &D) {
        for (const auto &k : cases) {
            ui.clear();
            // The recorded choosers are emptied for each case, so that last() below cannot return
            // a call made by an earlier one.
            ui.chooserCalls.clear();
            if (k.chosen.isValid())
                ui.choices = {k.chosen};
            type((k.person ? D.edMolSrc : D.edPdrSrc)->lineEdit(), S(k.typed));
            got << (k.person ? D.MoneyDoc()->MolSrcId() : D.MoneyDoc()->PdrSrcId());
            said << ui.messages().join(S("; "));
            // The pair 0, 0 stands for no chooser opened, matching the zeros in the table.
            choosers << (ui.chooserCalls.isEmpty() ? std::pair{0, 0}
                                                   : std::pair{ui.chooserCalls.last().book, ui.chooserCalls.last().listMode});
        }
        D.QDialog::done(mrCancel);
    });
    // The expectations are gathered into lists of the same shape as the results, so a failure
    // prints the whole sequence of cases side by side.
    QList<TObjectID> expected;
    QStringList expectedSaid;
    QList<std::pair<int, int>> expectedChoosers;
    for (const auto &k : cases) {
        expected << k.expected;
        expectedSaid << S(k.said);
        expectedChoosers << std::pair{k.chooserBook, k.chooserMode};
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(said, expectedSaid);
    EXPECT_EQ(choosers, expectedChoosers);
}

} // namespace
