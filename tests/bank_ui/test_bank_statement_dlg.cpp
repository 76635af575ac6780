// The statement dialog inside its insert operation: the own account taken,
// the lines of closed payment orders taken over (their orders in status 6,
// a line that cannot be taken named to the user and left loose), and let go
// again; and how it looks.
#include "bank_money_doc_dlg.h"
#include "bank_ui_fixture.h"
#include "grid_data_controller.h"
#include "grid_view.h"

namespace {

using namespace bankuifx;
using StatementForm = TFormBankMoneyDocDlg;

class StatementDlg : public BankUiTest
{
protected:
    void SetUp() override
    {
        BankUiTest::SetUp();
        proc = dialogProcess("TFormBankMoneyDocDlg", "TpdBankMoneyDoc");
        orders = dialogProcess("TFormBankDocDlg", "TpdBankPdDoc");
    }
    QVariant lineValue(TObjectID Line, const char *Column)
    {
        return value(S("select %1 from fin_money_bank_line where fin_money_bank_line_id = %2").arg(S(Column)).arg(Line));
    }
    TObjectID proc = 0, orders = 0;
};

TEST_F(StatementDlg, TheOrdersLinesAreTakenOverWithTheirOrdersAndALineThatFailsIsNamed)
{
    const TObjectID o1 = order(orders, S("11"), 300, TpdFlowDoc::psClosed);
    const TObjectID o2 = order(orders, S("12"), 120, TpdFlowDoc::psClosed);
    const TObjectID l1 = looseLine(o1, S("11"), 300), l2 = looseLine(o2, S("12"), 120);
    // A line whose order is gone cannot be taken.
    const TObjectID orphan = looseLine(987654321, S("13"), 50);
    session->Commit();
    ScriptedUi ui;
    TObjectID statement = 0;
    ASSERT_TRUE(insert<StatementForm>(proc, [&](StatementForm &D) {
        TpdBankMoneyDoc *d = D.Statement();
        EXPECT_EQ(d->BankAccId(), ownAcc);
        EXPECT_EQ(d->CurrencyId(), rub);
        statement = d->GetID();
        ui.choices = {QVariantList{qint64(l2), qint64(orphan), qint64(l1)}};
        D.Grid->setFocus();
        D.aInsertExported->trigger();
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 6148);
        EXPECT_EQ(ui.chooserCalls.at(0).listMode, 1);
        EXPECT_TRUE(ui.chooserCalls.at(0).multiSelect);
        EXPECT_EQ(ui.chooserCalls.at(0).modeValue.toList().value(3).toLongLong(), ownAcc);
        EXPECT_EQ(ui.messages().size(), 1);
        EXPECT_TRUE(ui.messages().value(0).startsWith(S("Не загружены линии:\r\n№13: "))) << ui.messages().value(0).toStdString();
        EXPECT_EQ(D.Grid->controller()->dataRowCount(), 2);
        EXPECT_DOUBLE_EQ(d->PsumObKt(), 420);
        EXPECT_DOUBLE_EQ(d->PsumOstOut(), -420);
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/statement_dlg.png"));
        ui.clear();
        D.aDeleteExported->trigger();
        EXPECT_EQ(D.Grid->controller()->dataRowCount(), 0);
        EXPECT_EQ(statusOf(o1), TpdFlowDoc::psClosed);
        ui.choices = {QVariantList{qint64(l1), qint64(l2)}};
        D.aInsertExported->trigger();
        EXPECT_EQ(ui.messages(), QStringList());
        ok(D);
        EXPECT_FALSE(D.isVisible()) << ui.messages().join(S("|")).toStdString();
    }));
    // Taken in once more before the dialog closed: both orders are in the statement.
    EXPECT_EQ(statusOf(o1), TpdFlowDoc::psPosted);
    EXPECT_EQ(statusOf(o2), TpdFlowDoc::psPosted);
    EXPECT_EQ(lineValue(l1, "fin_money_bank_doc_id").toLongLong(), statement);
    EXPECT_EQ(lineValue(orphan, "coalesce(fin_money_bank_doc_id, 0)").toLongLong(), 0);
}

} // namespace
