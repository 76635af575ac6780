// The money-document dialog with a counterparty inside its insert
// operation: the debts a payment is spread over, the save with its
// refusals and questions, "Новый", and the defaults of a new document.
#include "fin_money_doc2_org_dlg.h"
#include "fin_pd_money_doc2_kinds.h"
#include "form_base.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include <QAction>
#include <QPushButton>

namespace {

using namespace finfx;
using MoneyForm = TFormFinMoneyDoc2OrgDlg;

// Tests the money-document dialog from its first field to the stored result. Each test opens it
// through insert(), and a callback plays the user with answers queued in ScriptedUi. Values are
// copied into locals while the dialog is alive and compared after it has ended, often together
// with the debts' rests in the database. The order inside a callback matters: choices are queued
// before the click that uses them, and the client and sum are set before debts are chosen. Two
// further fixtures cover a client typed by name and the prepayment button.
class MoneyDlg : public MoneyDlgTest
{
protected:
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        in = dialogProcess("TFormFinMoneyDoc2OrgDlg", "TpdFinMoneyDoc2");
        // Both processes use the same dialog class. The document class alone makes the payment
        // incoming or outgoing, which decides whether the lines fill PsumIn or PsumOut.
        out = dialogProcess("TFormFinMoneyDoc2OrgDlg", "TphIgcYoullZop7Fkh");
    }
    // The head as a user fills it: the cashier and the client chosen, the sum typed.
    void fillHead(MoneyForm &D, ScriptedUi &ui, double Sum, bool Cashier = true)
    {
        // Cashier is false only where a test wants the save refused for want of one.
        if (Cashier) {
            ui.choices = {QVariant(qint64(cashier))};
            D.edpMol->click(0);
        }
        ui.choices.push_back(QVariant(qint64(buyer)));
        D.OrgName->click(0);
        // A sum of 0 leaves the field untouched, so the document stays without a sum instead of
        // having a zero typed into it.
        if (Sum != 0)
            type(D.Psum, QString::number(Sum));
    }
    TObjectID in = 0, out = 0;
};

// A payment of 100 meets debts of 60, 30 and 50 in the order chosen: 60 leaves 40, 30 leaves 10,
// and the last debt gets only those 10.
TEST_F(MoneyDlg, APaymentIsSpreadOverTheChosenDebtsInTheirOrderAndClosingPaysThem)
{
    const TObjectID c = rubContract(S("Д-1"));
    const TObjectID d60 = invoiceDebt(c, 60), d30 = invoiceDebt(c, 30), d50 = invoiceDebt(c, 50);
    session->Commit();
    ScriptedUi ui;
    QList<double> lines;
    TObjectID docID = 0;
    ASSERT_TRUE(insert<MoneyForm>(in, [&](MoneyForm &D) {
        fillHead(D, ui, 100);
        D.cbAuto->setChecked(true);
        // This order is what the lines must follow, since the amounts depend on it. With 50 before
        // 30 the split would be 60 and 40.
        ui.choices = {QVariantList{qint64(d60), qint64(d30), qint64(d50)}};
        D.Grid->setFocus();
        D.aInsert->trigger();
        lines = amounts(D.FDataset, "PsumIn");
        // 60 + 30 + 10 uses up the 100, so nothing is left to spread and ok() needs no answer
        // queued.
        EXPECT_DOUBLE_EQ(D.MoneyDoc()->PSumOst(), 0);
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/money_dlg.png"));
        // The ID is taken while the dialog exists; the queries after the operation need it.
        docID = D.MoneyDoc()->GetID();
        ui.clear();
        ok(D);
    }));
    EXPECT_EQ(lines, (QList<double>{60, 30, 10}));
    ASSERT_FALSE(ui.chooserCalls.isEmpty());
    const UiRefBookChoice &debts = ui.chooserCalls.last();
    EXPECT_EQ(debts.book, 12032);
    EXPECT_EQ(debts.listMode, 7);
    EXPECT_TRUE(debts.multiSelect);
    // The chooser is narrowed to the buyer and the rouble. The fifth value is 1 for this incoming
    // payment, and the next test expects 2 for an outgoing one.
    EXPECT_EQ(debts.modeValue.toList(),
              (QVariantList{qint64(buyer), 0, qint64(rub), 0, 1, QString(), QString(), 0}));
    // The operation closed the document: the invoices are paid.
    EXPECT_EQ(valueOf(QStringLiteral("select status from fin_money_doc where money_doc_id = %1").arg(docID)).toInt(),
              int(TpdFlowDoc::psClosed));
    EXPECT_DOUBLE_EQ(rest(d60), 0);
    EXPECT_DOUBLE_EQ(rest(d30), 0);
    // A rest below zero is what remains unpaid: 10 paid of 50 gives -40.
    EXPECT_DOUBLE_EQ(rest(d50), -40);
}

// With no sum there is nothing to run out, so each chosen debt gets its full balance of 60 and 30.
TEST_F(MoneyDlg, AnOutgoingPaymentWithoutASumTakesWholeBalances)
{
    const TObjectID c = rubContract(S("Д-2"));
    const TObjectID d60 = invoiceDebt(c, 60, tdkCredit), d30 = invoiceDebt(c, 30, tdkCredit);
    session->Commit();
    ScriptedUi ui;
    QList<double> lines;
    insert<MoneyForm>(out, [&](MoneyForm &D) {
        fillHead(D, ui, 0);
        D.cbAuto->setChecked(true);
        ui.choices = {QVariantList{qint64(d60), qint64(d30)}};
        D.aInsert->trigger();
        lines = amounts(D.FDataset, "PsumOut");
        // An outgoing payment hides the incoming column, and the amounts are read from PsumOut for
        // the same reason.
        EXPECT_FALSE(D.Grid->columns()->at(D.Grid->columns()->indexOf(S("PsumIn"))).visible);
        EXPECT_EQ(ui.chooserCalls.last().modeValue.toList().value(4).toInt(), 2) << "a credit record is chosen";
        D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(lines, (QList<double>{60, 30}));
}

TEST_F(MoneyDlg, CancellingTheDebtChooserRemovesTheFreshLine)
{
    invoiceDebt(rubContract(S("Д-3")), 60);
    session->Commit();
    ScriptedUi ui;
    // Starting at -1 keeps a callback that never ran from passing for the expected zeros.
    int before = -1, after = -1, stored = -1;
    insert<MoneyForm>(in, [&](MoneyForm &D) {
        fillHead(D, ui, 100);
        D.cbAuto->setChecked(true);
        before = D.FDataset->RecordCount();
        // An invalid QVariant plays the user closing the chooser without a choice.
        ui.choices = {QVariant()};
        D.aInsert->trigger();
        after = D.FDataset->RecordCount();
        // Counted while the dialog is still open, so the zero comes from removing the line and not
        // from the cancel that follows.
        stored = count(S("fin_money_doc_contract"), S("money_doc_id = %1").arg(D.MoneyDoc()->GetID()));
        D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(ui.chooserCalls.size(), 3) << "cashier, client, debts";
    EXPECT_EQ(stored, 0) << "the line left the database too";
}

TEST_F(MoneyDlg, SaveRefusesAMissingCashierAndOverAllocationAndAsksAboutARest)
{
    const TObjectID c = rubContract(S("Д-4"));
    const TObjectID d60 = invoiceDebt(c, 60), d50 = invoiceDebt(c, 50);
    session->Commit();
    ScriptedUi ui;
    QList<bool> openAfter;
    QStringList said;
    // Row counts from 0 but SetRecNo from 1, hence the added one. Row 1 is the second line, the
    // one for the debt of 50.
    auto setLine = [](MoneyForm &D, int Row, double Sum) {
        D.FDataset->SetRecNo(Row + 1);
        D.FDataset->Edit();
        D.FDataset->FieldByName(S("PsumIn"))->SetValue(Sum);
        D.FDataset->Post();
    };
    // Each attempt starts with an empty log. Messages are added before questions whatever order
    // they came in, so the expected list follows that order and not the course of time.
    auto okAndSee = [&](MoneyForm &D, std::deque<UiButton> Answers) {
        ui.clear();
        ui.answers = std::move(Answers);
        ok(D);
        openAfter << D.isVisible();
        said += ui.messages() + ui.questions();
    };
    insert<MoneyForm>(in, [&](MoneyForm &D) {
        fillHead(D, ui, 110, false);
        // The cashier is missing and nothing is spread yet, so this one attempt gives both a
        // question, answered No, and the refusal.
        okAndSee(D, {UiButton::No});
        ui.choices = {QVariant(qint64(cashier))};
        D.edpMol->click(0);
        D.cbAuto->setChecked(true);
        ui.choices = {QVariantList{qint64(d60), qint64(d50)}};
        // The choice spreads 60 + 50 = 110, exactly the sum. The edits below then make it 60 + 60
        // = 120, which is refused, and 60 + 40 = 100, which is asked about.
        D.aInsert->trigger();
        // The lines now hold more than the document.
        setLine(D, 1, 60);
        okAndSee(D, {});
        // Less than the document: Yes goes back to editing, No saves.
        setLine(D, 1, 40);
        okAndSee(D, {UiButton::Yes});
        okAndSee(D, {UiButton::No, UiButton::Yes});
    });
    EXPECT_EQ(openAfter, (QList<bool>{true, true, true, false}));
    EXPECT_EQ(said, (QStringList{S("Не задан кассир. Документ создать невозможно."),
                                 S("Разнесена не вся сумма!\nВернуться к редактированию?"),
                                 S("Сумма по линиям докумета не может превышать сумму по документу!"),
                                 S("Разнесена не вся сумма!\nВернуться к редактированию?"),
                                 S("Разнесена не вся сумма!\nВернуться к редактированию?")}));
    // The line saved last held 40 of the 50, so 10 stay unpaid.
    EXPECT_DOUBLE_EQ(rest(d50), -10) << "the document was closed as saved";
}

TEST_F(MoneyDlg, NewCommitsTheDocumentAndStartsTheNextWithANewNumber)
{
    ScriptedUi ui;
    TObjectID first = 0, second = 0;
    double firstNum = 0, secondNum = 0;
    TDateTime secondDat = 0;
    int committedSeen = 0;
    insert<MoneyForm>(in, [&](MoneyForm &D) {
        fillHead(D, ui, 50);
        D.cbAuto->setChecked(false);
        // Entering the lines of a document without distribution gives it its line.
        D.Grid->setFocus();
        EXPECT_EQ(D.FDataset->RecordCount(), 1);
        first = D.MoneyDoc()->GetID();
        firstNum = D.MoneyDoc()->Num();
        // Page Down is the key for "Новый": it stores the current document and puts a fresh one
        // into the same dialog, so MoneyDoc() gives another document from here on.
        QTest::keyClick(D.Psum, Qt::Key_PageDown);
        second = D.MoneyDoc()->GetID();
        secondNum = D.MoneyDoc()->Num();
        secondDat = D.MoneyDoc()->Dat();
        // Read before the dialog ends, so the first document must already be stored at this point.
        // The cancel below then concerns only the second one, and the last check still finds the
        // first with its 50.
        committedSeen = valueOf(S("select count(*) from fin_money_doc where money_doc_id = %1").arg(first)).toInt();
        D.QDialog::done(mrCancel);
    });
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    EXPECT_NE(first, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(secondNum, firstNum + 1);
    EXPECT_EQ(secondDat, GetDateWork());
    EXPECT_EQ(committedSeen, 1) << "another user sees the first document";
    EXPECT_DOUBLE_EQ(valueOf(S("select psum from fin_money_doc where money_doc_id = %1").arg(first)).toDouble(), 50);
}

// Runs the dialog twice. The first run records the defaults and saves an account, an article and a
// payment type; the second must offer those as its own defaults.
TEST_F(MoneyDlg, ANewDocumentTakesNoAccountOrArticleUntilTheUserSavedSome)
{
    const TObjectID acc = account(S("50")), art = article(S("A1"));
    session->Commit();
    ScriptedUi ui;
    QList<qint64> firstDefaults, laterDefaults;
    int typeOpl = -1;
    insert<MoneyForm>(in, [&](MoneyForm &D) {
        TpdFinMoneyDoc2 *d = D.MoneyDoc();
        firstDefaults = {d->FinBalanceID(), d->FinBalanceMolID(), d->FinArticleID(), d->OrgSobstvID()};
        typeOpl = d->TypeOplIndex();
        fillHead(D, ui, 10);
        D.cbAuto->setChecked(false);
        // These three are set on the document itself and not through the fields, since the test is
        // about what is remembered after a save and not about the entry.
        d->SetFinBalanceID(acc);
        d->SetFinArticleID(art);
        d->SetTypeOplIndex(0);
        // With distribution off, entering the grid gives the document its line, so the save finds
        // the sum covered and asks nothing.
        D.Grid->setFocus();
        ui.clear();
        ok(D);
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
        EXPECT_TRUE(ui.questions().isEmpty()) << "a balanced document saves without a question";
    });
    insert<MoneyForm>(in, [&](MoneyForm &D) {
        TpdFinMoneyDoc2 *d = D.MoneyDoc();
        laterDefaults = {d->FinBalanceID(), d->FinBalanceMolID(), d->FinArticleID(), d->TypeOplIndex()};
        D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(firstDefaults, (QList<qint64>{0, 0, 0, own}));
    EXPECT_EQ(typeOpl, 1) << "банк";
    // The second value stays 0 because the first run never set FinBalanceMolID; only what was
    // saved comes back.
    EXPECT_EQ(laterDefaults, (QList<qint64>{acc, 0, art, 0}));
}

} // namespace

namespace {

using namespace finfx;

// Adds nothing to the base fixture. The test makes its own process, so it does not need the two
// that MoneyDlg prepares.
class MoneyDlgClient : public MoneyDlgTest
{
};

// The client typed by name: one match is taken, several are offered in the
// counterparty book with the typed text, none is a warning that changes nothing.
TEST_F(MoneyDlgClient, ATypedNameIsResolvedThroughTheCounterparties)
{
    // The two names share their first word, so typing "Поставщик" is ambiguous and has to lead to
    // the chooser.
    const TObjectID s1 = org(S("S1"), S("Поставщик один")), s2 = org(S("S2"), S("Поставщик два"));
    session->Commit();
    const TObjectID in = dialogProcess("TFormFinMoneyDoc2OrgDlg", "TpdFinMoneyDoc2");
    // The rows run in one dialog and build on each other. "Никто" expects s2 because that client
    // was left by the row before, and the empty text then clears it to 0. Reordering the rows
    // changes the expected values.
    const struct
    {
        const char *typed;
        QVariant chosen;
        TObjectID expected;
        const char *said;
        int chooserMode;
    } cases[] = {
        {"Покуп", QVariant(), buyer, "", 0},
        {"Поставщик", QVariant(qint64(s2)), s2, "", 9},
        {"Никто", QVariant(), s2, "Организация Никто не найдена", 0},
        {"", QVariant(), 0, "", 0},
    };
    ScriptedUi ui;
    QList<TObjectID> got;
    QStringList said;
    QList<int> modes;
    insert<TFormFinMoneyDoc2OrgDlg>(in, [&](TFormFinMoneyDoc2OrgDlg &D) {
        for (const auto &k : cases) {
            ui.clear();
            ui.chooserCalls.clear();
            // Only the ambiguous row queues an answer; the other rows must settle without opening
            // the book.
            if (k.chosen.isValid())
                ui.choices = {k.chosen};
            type(D.OrgName->lineEdit(), S(k.typed));
            got << D.MoneyDoc()->OrgId();
            said << ui.messages().join(S("; "));
            // 0 stands for a chooser that did not open. The log is emptied for each row, so an
            // earlier call cannot be taken for this one.
            modes << (ui.chooserCalls.isEmpty() ? 0 : ui.chooserCalls.last().listMode);
            if (!ui.chooserCalls.isEmpty()) {
                EXPECT_EQ(ui.chooserCalls.last().book, 6001);
                EXPECT_EQ(ui.chooserCalls.last().modeValue.toString(), S(k.typed));
            }
        }
        D.QDialog::done(mrCancel);
    });
    QList<TObjectID> expected;
    QStringList expectedSaid;
    QList<int> expectedModes;
    for (const auto &k : cases) {
        expected << k.expected;
        expectedSaid << S(k.said);
        expectedModes << k.chooserMode;
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(said, expectedSaid);
    EXPECT_EQ(modes, expectedModes);
}

} // namespace

namespace {

using namespace finfx;

// Like MoneyDlgClient, this fixture adds nothing, and its test fills the head itself.
class MoneyDlgPrepay : public MoneyDlgTest
{
};

// "Разнести предоплату" puts the rest on a prepayment line: a new one after
// a line that carries a sum, the current one when it carries none.
TEST_F(MoneyDlgPrepay, ThePrepaymentTakesTheRestOnANewOrAnEmptyLine)
{
    const TObjectID in = dialogProcess("TFormFinMoneyDoc2OrgDlg", "TpdFinMoneyDoc2");
    const TObjectID d60 = invoiceDebt(rubContract(S("Д-5")), 60);
    session->Commit();
    ScriptedUi ui;
    QList<double> afterDebt, afterEmpty;
    insert<TFormFinMoneyDoc2OrgDlg>(in, [&](TFormFinMoneyDoc2OrgDlg &D) {
        // Two answers are queued at once and used in click order: the cashier first, then the
        // client.
        ui.choices = {QVariant(qint64(cashier)), QVariant(qint64(buyer))};
        D.edpMol->click(0);
        D.OrgName->click(0);
        type(D.Psum, S("100"));
        D.cbAuto->setChecked(true);
        ui.choices = {QVariantList{qint64(d60)}};
        D.aInsert->trigger();
        // The current line already holds 60, so the rest, 100 - 60 = 40, goes to a line of its
        // own.
        D.btAddPrePay->trigger();
        afterDebt = amounts(D.FDataset, "PsumIn");
        D.QDialog::done(mrCancel);
    });
    insert<TFormFinMoneyDoc2OrgDlg>(in, [&](TFormFinMoneyDoc2OrgDlg &D) {
        ui.choices = {QVariant(qint64(cashier)), QVariant(qint64(buyer))};
        D.edpMol->click(0);
        D.OrgName->click(0);
        type(D.Psum, S("100"));
        // No debt is chosen in this run. Entering the grid brings the line that is edited next;
        // set to 0 it counts as empty, so the prepayment fills it with the whole 100 and no second
        // line appears.
        D.Grid->setFocus();
        D.FDataset->Edit();
        D.FDataset->FieldByName(S("PsumIn"))->SetValue(0.0);
        D.FDataset->Post();
        D.btAddPrePay->trigger();
        afterEmpty = amounts(D.FDataset, "PsumIn");
        D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(afterDebt, (QList<double>{60, 40}));
    EXPECT_EQ(afterEmpty, QList<double>{100});
}

} // namespace
