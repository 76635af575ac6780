// Every money dialog opens on its kind of document inside the insert
// operation, and the accounting of a closed document stays open only to
// the node's administrators, and only before postings are formed.
#include "fin_money_conv_dlg.h"
#include "fin_money_doc2_cash_dlg.h"
#include "fin_money_doc2_org_dlg.h"
#include "flow_dialog_forms.h"
#include "money_dlg_fixture.h"

namespace {

using namespace finfx;

// Runs the money dialogs from two tables of cases. The first test inserts through every listed
// dialog and checks that the right form opens on the right document class with its caption. The
// second opens stored documents for viewing and checks whether the account field can be edited for
// a given status and kind of user. Each row makes its own process, and the dialog is cancelled as
// soon as its state has been read.
class MoneyDlgKinds : public MoneyDlgTest
{
};

TEST_F(MoneyDlgKinds, EachDialogOpensOnItsDocumentWithItsCaption)
{
    // Several dialogs share one document class, so the class of the document alone does not show
    // which form opened. That is why the form's class name and caption are compared too.
    const struct
    {
        const char *dialog, *pdClass, *caption;
    } kinds[] = {
        {"TFormFinMoneyDoc2OrgDlg", "TpdFinMoneyDoc2", "Расчёты в валюте операции"},
        {"TFormFinMoneyDoc2DlgTransfer", "TpdFinMoneyDoc2Transfer", "Переброска денег"},
        {"TFormFinMoneyDoc3OrgDlg", "TpdFinMoneyDoc2", "Расчёты в разных валютах"},
        {"TFormFinMoneyDoc2BankDlg", "TpdFinMoneyDoc2Bank", "Разноска банковской выписки"},
        {"TFormFinMoneyDoc2OrgBankDlg", "TpdFinMoneyDoc2BankCredit", "Движение по расчетному счету"},
        {"TFormFinMoneyDoc2OrgBankEmployesDlg", "TpdFinMoneyDoc2BankCredit", "Расчеты с сотрудниками с банковского счета"},
        {"TFormFinMoneyDoc2CashDlg", "TpdFinMoneyDoc2", "Внутренние платежи"},
        {"TFormFinMoneyDoc2CashMolDlg", "TpdFinMoneyDoc2", "Ведомость расчётов с сотрудниками"},
        {"TFormFinMoneyDoc2CashOrgDlg", "TpdFinMoneyDoc2", "Внешние платежи"},
        {"TFormFinMoneyConvDlg", "TpdFinMoneyConv", "Конвертация"},
        {"TFormFinMoneyConvDlgOrg", "TpdFinMoneyConv", "Продажа валюты"},
        {"TFormFinMoneyConvDlgOrgIn", "TpdFinMoneyConv", "Покупка валюты"},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.dialog);
        // The form is looked up by name before a process is built on it. A failed ASSERT ends the
        // whole test, so the rows after it are not tried.
        ASSERT_TRUE(FindDialogForm(S(k.dialog), true));
        const TObjectID p = dialogProcess(k.dialog, k.pdClass);
        ScriptedUi ui;
        QString className, title, docClass;
        // The base form type fits every row. metaObject() is virtual, so the name read below is
        // that of the actual dialog.
        insert<TFormBaseDB>(p, [&](TFormBaseDB &D) {
            className = QString::fromLatin1(D.metaObject()->className());
            title = D.windowTitle();
            docClass = QString::fromLatin1(D.EditObject->metaObject()->className());
            D.QDialog::done(mrCancel);
        });
        EXPECT_EQ(className, S(k.dialog));
        EXPECT_TRUE(title.contains(S(k.caption))) << title.toStdString();
        EXPECT_EQ(docClass, S(k.pdClass));
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    }
    // The registered caption is a different text from the window title: this dialog is titled
    // "Расчёты в валюте операции" in the table above.
    EXPECT_EQ(GetDialogFormCaption(S("TFormFinMoneyDoc2OrgDlg")), S("Расчеты по валюте"));
    EXPECT_EQ(GetDialogFormCaption(S("TFormFinMoneyDoc3OrgDlg")), S("Разноска по валютам"));
}

TEST_F(MoneyDlgKinds, TheAccountingOfAClosedDocumentIsLeftOpenOnlyToTheNodesAdministrators)
{
    // Being an administrator is not enough: the field opens for closed and exported documents, but
    // not for one in work or already posted. An ordinary user does not get it even when the
    // document is closed.
    const struct
    {
        const char *what;
        bool admin;
        qint64 status;
        bool editable;
    } cases[] = {
        {"administrator, closed", true, TpdFlowDoc::psClosed, true},
        {"administrator, exported", true, TpdFlowDoc::psExported, true},
        {"administrator, posted", true, TpdFlowDoc::psPosted, false},
        {"user, closed", false, TpdFlowDoc::psClosed, false},
        {"administrator, in work", true, TpdFlowDoc::psInWork, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // The process is made anew for each row because the administrator right is given when it
        // is created.
        const TObjectID p = dialogProcess("TFormFinMoneyDoc2OrgDlg", "TpdFinMoneyDoc2", k.admin);
        std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(S("F"), 0, 10);
        d->SetFlowProcessInID(p);
        d->SetProcessStatusID(k.status);
        d->Save();
        session->Commit();
        ScriptedUi ui;
        // sum starts as true, the value the check rejects, so a callback that never ran makes the
        // row fail.
        bool account = false, sum = true;
        // Opened for viewing and not for editing, so an editable account field is an exception to
        // the read-only dialog. The sum field shows that the exception goes no further.
        run<TFormFinMoneyDoc2OrgDlg>(foView, p, d->GetID(), [&](TFormFinMoneyDoc2OrgDlg &D) {
            account = !D.edpFinBalance->ReadOnly();
            sum = !D.Psum->ReadOnly();
            D.QDialog::done(mrCancel);
        });
        EXPECT_EQ(account, k.editable);
        EXPECT_FALSE(sum) << "the rest of the document stays read-only";
    }
}

} // namespace
