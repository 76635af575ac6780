// The statement dialog's lines as the accountant fills them in: a
// counterparty, its account and a posting account typed into the grid and
// resolved against the books (a chooser when several match, a question when
// none does), the analytics picked by their buttons, the columns each kind
// of user sees, and the administration's commands on loose lines.
#include "bank_money_doc_dlg.h"
#include "bank_ui_fixture.h"
#include "fin_pd_wire.h"
#include "grid_data_controller.h"
#include "grid_editors.h"
#include "grid_view.h"
#include "sprstd_pd_banks.h"
#include "sys_functions.h"
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

using namespace bankuifx;
using StatementForm = TFormBankMoneyDocDlg;

class StatementLookups : public BankUiTest
{
protected:
    static void SetUpTestSuite()
    {
        BankUiTest::SetUpTestSuite();
        for (int book : {6021, 1249})
            claimBookNode(book, S("TFormEmployesq"));
    }
    void SetUp() override
    {
        BankUiTest::SetUp();
        proc = dialogProcess("TFormBankMoneyDocDlg", "TpdBankMoneyDoc");
        orders = dialogProcess("TFormBankDocDlg", "TpdBankPdDoc");
    }
    // A new statement with one line taken over from a closed order, the line current.
    void withLine(const std::function<void(StatementForm &, ScriptedUi &)> &Act)
    {
        const TObjectID line = looseLine(order(orders, S("11"), 300, TpdFlowDoc::psClosed), S("11"), 300);
        session->Commit();
        ScriptedUi ui;
        ASSERT_TRUE(insert<StatementForm>(proc, [&](StatementForm &D) {
            ui.choices = {QVariantList{qint64(line)}};
            D.Grid->setFocus();
            D.aInsertExported->trigger();
            ASSERT_EQ(D.Grid->controller()->dataRowCount(), 1) << ui.messages().join(S("|")).toStdString();
            D.Grid->setFocusedRow(0);
            ui.clear();
            ui.chooserCalls.clear();
            Act(D, ui);
            ok(D);
        }));
    }
    // The user types Text into the current line's cell of Field and presses Enter.
    static void typeInto(StatementForm &D, const char *Field, const QString &Text)
    {
        GridView *g = D.Grid;
        // The line is opened for editing as the user does it.
        if (!g->isEditable())
            D.aEdit->trigger();
        g->setFocusedColumn(g->columns()->indexOfField(S(Field)));
        g->setFocus();
        ASSERT_TRUE(g->showEditor()) << Field;
        QWidget *editor = g->activeEditor();
        auto *button = qobject_cast<GridButtonEdit *>(editor);
        QLineEdit *edit = button ? button->lineEdit() : qobject_cast<QLineEdit *>(editor);
        ASSERT_TRUE(edit) << Field;
        edit->selectAll();
        if (Text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        // As a user types it, Cyrillic and quotes too.
        for (const QChar c : Text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The user opens the cell of Field and presses its button Button.
    static void pressButton(StatementForm &D, const char *Field, int Button = 0)
    {
        GridView *g = D.Grid;
        if (!g->isEditable())
            D.aEdit->trigger();
        g->setFocusedColumn(g->columns()->indexOfField(S(Field)));
        g->setFocus();
        ASSERT_TRUE(g->showEditor()) << Field;
        auto *editor = qobject_cast<GridButtonEdit *>(g->activeEditor());
        ASSERT_TRUE(editor && editor->button(Button)) << Field;
        QTest::mouseClick(editor->button(Button), Qt::LeftButton);
        g->cancelEditor();
        QApplication::processEvents();
    }
    static qint64 lineId(StatementForm &D, const char *Field) { return D.CurrentLine()->property(Field).toLongLong(); }
    TObjectID wireNsi(TObjectID Parent, const QString &Name, TObjectID IdIn = 0)
    {
        TpdWireNsi n(session);
        n.SetParentId(Parent);
        n.SetName(Name);
        n.SetIdIn(IdIn);
        n.Save();
        return n.GetID();
    }
    qint64 count(const QString &Sql) { return value(Sql).toLongLong(); }
    TObjectID beta() { return org(S("BETA"), S("ЗАО Бета")); }
    TObjectID proc = 0, orders = 0;
};

TEST_F(StatementLookups, ATypedCounterpartyIsFoundChosenAmongSeveralOrOfferedToBeAdded)
{
    const TObjectID beta = org(S("BETA"), S("ЗАО Бета"));
    const TObjectID north = org(S("ONS"), S("ООО О'Нил Север"));
    org(S("ONJ"), S("ООО О'Нил Юг"));
    withLine([&](StatementForm &D, ScriptedUi &ui) {
        // One match is taken at once, whatever the letter case.
        typeInto(D, "Org.Name", S("зао бета"));
        EXPECT_TRUE(ui.chooserCalls.isEmpty());
        EXPECT_EQ(lineId(D, "OrgId"), beta);

        // Several: the counterparties' book with the typed text; cancelling keeps the line's.
        ui.choices = {QVariant()};
        typeInto(D, "Org.Name", S("ооо о'нил"));
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 6001);
        EXPECT_EQ(ui.chooserCalls.at(0).listMode, 9);
        EXPECT_EQ(ui.chooserCalls.at(0).modeValue.toString(), S("ооо о'нил"));
        EXPECT_EQ(lineId(D, "OrgId"), beta);
        ui.choices = {QVariant(qint64(north))};
        typeInto(D, "Org.Name", S("ооо о'нил"));
        EXPECT_EQ(lineId(D, "OrgId"), north);
        EXPECT_EQ(D.CurrentLine()->Org()->Name(), S("ООО О'НИЛ СЕВЕР"));

        // None: asked first; No adds nothing and keeps the line's.
        ui.answers = {UiButton::No};
        typeInto(D, "Org.Name", S("Фирма 'Новая'"));
        EXPECT_EQ(ui.questions(), QStringList{S("Организация Фирма 'Новая' не найдена. Добавить?")});
        EXPECT_EQ(count(S("select count(*) from org where name in ('Фирма ''Новая''', 'ФИРМА ''НОВАЯ''')")), 0);
        EXPECT_EQ(lineId(D, "OrgId"), north);
        // The names of the books were not touched by the typing.
        EXPECT_EQ(count(S("select count(*) from org where name = 'ООО О''НИЛ СЕВЕР'")), 1);
    });
}

TEST_F(StatementLookups, ATypedAccountIsFoundChosenAmongSeveralOrAddedAtTheBankTheUserPicks)
{
    const TObjectID a1 = bankAcc(payee, rub, S("BY22PAYEE1")), a2 = bankAcc(payee, rub, S("BY22PAYEE2"));
    // Another counterparty's account of the same beginning is never the line's.
    bankAcc(beta(), rub, S("BY22BETA"));
    TpdBanks bank(session);
    bank.SetKod(S("153001"));
    bank.SetName(S("Банк получателя"));
    bank.Save();
    session->Commit();
    withLine([&](StatementForm &D, ScriptedUi &ui) {
        // One match, whatever the letter case: taken at once.
        typeInto(D, "BankAccOrg.BankAcc", S("by11"));
        EXPECT_TRUE(ui.chooserCalls.isEmpty());
        EXPECT_TRUE(ui.questions().isEmpty());
        EXPECT_EQ(lineId(D, "BankAccOrgId"), payeeAcc);

        // Several of the line's counterparty: its accounts with the typed text.
        ui.choices = {QVariant(qint64(a2))};
        typeInto(D, "BankAccOrg.BankAcc", S("by22"));
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 6046);
        EXPECT_EQ(ui.chooserCalls.at(0).listMode, 6);
        EXPECT_EQ(ui.chooserCalls.at(0).modeValue, (QVariantList{S("by22"), QString(), qint64(payee)}));
        EXPECT_EQ(lineId(D, "BankAccOrgId"), a2);

        // None: asked; No opens the counterparty's accounts without the text.
        ui.chooserCalls.clear();
        ui.answers = {UiButton::No};
        ui.choices = {QVariant()};
        typeInto(D, "BankAccOrg.BankAcc", S("BY99NEW"));
        EXPECT_EQ(ui.questions(), QStringList{S("Счет BY99NEW не найден. Добавить?")});
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).modeValue, (QVariantList{QString(), QString(), qint64(payee)}));
        EXPECT_EQ(lineId(D, "BankAccOrgId"), a2);
        // Yes and no bank chosen: nothing is added, the line keeps its account.
        ui.chooserCalls.clear();
        ui.answers = {UiButton::Yes};
        ui.choices = {QVariant()};
        typeInto(D, "BankAccOrg.BankAcc", S("BY99NEW"));
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 6021);
        EXPECT_EQ(ui.chooserCalls.at(0).listMode, 2);
        EXPECT_EQ(lineId(D, "BankAccOrgId"), a2);
        EXPECT_EQ(count(S("select count(*) from org_bank_acc where bank_acc = 'BY99NEW'")), 0);
        // Yes and a bank: the counterparty's new account there, and the bank's code on the line.
        ui.answers = {UiButton::Yes};
        ui.choices = {QVariant(qint64(bank.GetID()))};
        typeInto(D, "BankAccOrg.BankAcc", S("BY99NEW"));
        EXPECT_EQ(count(S("select count(*) from org_bank_acc where bank_acc = 'BY99NEW' and bank_id = %1 and org_id = %2")
                            .arg(bank.GetID())
                            .arg(payee)),
                  1);
        EXPECT_NE(lineId(D, "BankAccOrgId"), a2);
        EXPECT_EQ(D.CurrentLine()->BankAccOrg()->BankAcc(), S("BY99NEW"));
        EXPECT_EQ(D.CurrentLine()->BankKodOrg(), S("153001"));

        // An empty text: no account.
        typeInto(D, "BankAccOrg.BankAcc", QString());
        EXPECT_EQ(lineId(D, "BankAccOrgId"), 0);
        // The numbers of the books were not touched by the typing.
        EXPECT_EQ(count(S("select count(*) from org_bank_acc where bank_acc in ('BY11PAYEE', 'BY22PAYEE1', 'BY22PAYEE2')")), 3);
        ok(D);
    });
}

TEST_F(StatementLookups, AnOwnAccountTypedIntoTheHeadIsTakenOrChosenAmongTheOwnAccounts)
{
    const TObjectID a1 = bankAcc(own, rub, S("BY00USD1")), a2 = bankAcc(own, rub, S("BY00USD2"));
    (void)a1;
    bankAcc(payee, rub, S("BY00PAYEE"));
    session->Commit();
    ScriptedUi ui;
    ASSERT_TRUE(insert<StatementForm>(proc, [&](StatementForm &D) {
        // Three own accounts: none is taken, the field is left to the user.
        ASSERT_EQ(D.Statement()->BankAccId(), 0);
        ASSERT_FALSE(D.edpBankAcc->ReadOnly());
        QLineEdit *edit = D.edpBankAcc->lineEdit();
        type(edit, S("by00rub"));
        EXPECT_TRUE(ui.chooserCalls.isEmpty());
        EXPECT_EQ(D.Statement()->BankAccId(), ownAcc);
        EXPECT_EQ(edit->text(), S("BY00RUB"));

        ui.choices = {QVariant(qint64(a2))};
        type(edit, S("by00usd"));
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 6046);
        EXPECT_EQ(ui.chooserCalls.at(0).listMode, 6);
        EXPECT_EQ(ui.chooserCalls.at(0).modeValue, (QVariantList{S("by00usd"), QString(), qint64(own)}));
        EXPECT_EQ(D.Statement()->BankAccId(), a2);

        // Another's account is not found among the own: all of them are offered; cancelled, the account stays.
        ui.chooserCalls.clear();
        ui.choices = {QVariant()};
        type(edit, S("by00payee"));
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).modeValue, (QVariantList{QString(), QString(), qint64(own)}));
        EXPECT_EQ(D.Statement()->BankAccId(), a2);
        EXPECT_EQ(edit->text(), S("BY00USD2"));
        ok(D);
    }));
    EXPECT_EQ(count(S("select count(*) from org_bank_acc where bank_acc = 'BY00PAYEE'")), 1);
}

TEST_F(StatementLookups, APostingAccountIsTypedWithACommaAndItsAnalyticsArePickedInTheirDimension)
{
    const TObjectID dim = wireNsi(0, S("Договоры"));
    const TObjectID value1 = wireNsi(dim, S("Договор 1"));
    const TObjectID ofPayee = wireNsi(dim, S("Получатель"), payee);
    const TObjectID acc = account(S("62.1"));
    {
        TpdWireBalanceArticle w(session);
        w.Load(acc);
        w.SetAn1ID(dim);
        w.SetModified(true);
        w.Save();
    }
    session->Commit();
    withLine([&](StatementForm &D, ScriptedUi &ui) {
        const int an1 = D.Grid->columns()->indexOf(S("An1.Name"));
        typeInto(D, "FinBalance.Kod", S("99,9"));
        EXPECT_EQ(lineId(D, "FinBalanceId"), 0);
        typeInto(D, "FinBalance.Kod", S("62,1"));
        EXPECT_EQ(lineId(D, "FinBalanceId"), acc);
        // No value yet: the analytic is not edited.
        EXPECT_TRUE(D.Grid->columns()->at(an1).readOnly);

        // A value that is the counterparty itself stays as the counterparty has it.
        D.CurrentLine()->SetAn1ID(ofPayee);
        D.ApplyColumnStates();
        EXPECT_TRUE(D.Grid->columns()->at(an1).readOnly);
        D.CurrentLine()->SetAn1ID(value1);
        D.ApplyColumnStates();
        ASSERT_FALSE(D.Grid->columns()->at(an1).readOnly);

        // As an accountant sees the grid.
        D.Grid->columns()->edit(an1).visible = true;
        D.Grid->columns()->changed();
        ui.choices = {QVariant(qint64(ofPayee))};
        pressButton(D, "An1.Name");
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 1249);
        EXPECT_EQ(ui.chooserCalls.at(0).listMode, 2);
        EXPECT_EQ(ui.chooserCalls.at(0).modeValue.toLongLong(), dim);
        EXPECT_EQ(lineId(D, "An1ID"), ofPayee);
        EXPECT_TRUE(D.Grid->columns()->at(an1).readOnly);
        // Typing into an analytic renames nothing.
        D.CurrentLine()->SetAn1ID(value1);
        D.ApplyColumnStates();
        typeInto(D, "An1.Name", S("Другое"));
        EXPECT_EQ(count(S("select count(*) from wire_nsi where name = 'Договор 1'")), 1);
    });
}

TEST_F(StatementLookups, AnOrdinaryUserSeesTheExportCodeAndArticleAndNotTheAnalytics)
{
    withLine([&](StatementForm &D, ScriptedUi &) {
        ASSERT_FALSE(IsAccountant());
        GridColumnSet *cols = D.Grid->columns();
        for (const auto &[name, shown] : {std::pair{"An1.Name", false}, {"An2.Name", false}, {"An3.Name", false},
                                          {"An5.Name", false}, {"KodExp", true}, {"FinAnalitica.ShortName", true},
                                          {"SummaBankPercent", true}})
            EXPECT_EQ(cols->at(cols->indexOf(S(name))).visible, shown) << name;
    });
}

TEST_F(StatementLookups, TheAdministrationLoadsEveryLooseOrderLineAndDeletesTheLinesNoStatementCanTake)
{
    const TObjectID o1 = order(orders, S("21"), 50, TpdFlowDoc::psClosed);
    const TObjectID o2 = order(orders, S("22"), 70, TpdFlowDoc::psClosed);
    const TObjectID fromOrder1 = looseLine(o1, S("21"), 50), fromOrder2 = looseLine(o2, S("22"), 70);
    const TObjectID typed = looseLine(0, S("T1"), 5);
    const TObjectID typedExported = looseLine(0, S("T2"), 6);
    exec(S("update fin_money_bank_line set is_exported = 1 where fin_money_bank_line_id = %1").arg(typedExported));
    session->Commit();
    ScriptedUi ui;
    TObjectID statement = 0;
    ASSERT_TRUE(insert<StatementForm>(proc, [&](StatementForm &D) {
        statement = D.Statement()->GetID();
        QAction *all = D.btAdmin->findChild<QAction *>(S("pmAddAllLines"));
        QAction *unknown = D.btAdmin->findChild<QAction *>(S("DelUnknownLines"));
        ASSERT_TRUE(all && unknown);
        EXPECT_TRUE(D.btAdmin->actions().contains(all));
        EXPECT_EQ(all->text(), S("Загрузить все линии"));
        EXPECT_EQ(unknown->text(), S("Удалить незагруженные"));
        all->trigger();
        EXPECT_EQ(D.Grid->controller()->dataRowCount(), 2) << ui.messages().join(S("|")).toStdString();
        EXPECT_DOUBLE_EQ(D.Statement()->PsumObKt(), 120);
        unknown->trigger();
        ok(D);
    }));
    for (TObjectID l : {fromOrder1, fromOrder2})
        EXPECT_EQ(count(S("select fin_money_bank_doc_id from fin_money_bank_line where fin_money_bank_line_id = %1").arg(l)),
                  statement);
    EXPECT_EQ(count(S("select count(*) from fin_money_bank_line where fin_money_bank_line_id = %1").arg(typed)), 0);
    EXPECT_EQ(count(S("select count(*) from fin_money_bank_line where fin_money_bank_line_id = %1").arg(typedExported)), 1);
}

} // namespace
