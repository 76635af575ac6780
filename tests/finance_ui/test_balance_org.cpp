// "Баланс с организацией" from the task tree on Firebird: the strip under
// the records shows the organisation's balance per currency as its debts
// and payments make it, the administrator's delete withdraws a record as a
// reopened document would and refuses a paid one, and a record without a
// document opens nothing.
#include "fin_balance_org.h"
#include "fw_pd_list_dataset.h"
#include "mem_table.h"
#include "mem_table_model.h"
#include "test_fin_ref_windows_fixture.h"
#include <QAction>

namespace {

class BalanceOrg : public finuifx::FinWindowsTest
{
protected:
    static void SetUpTestSuite()
    {
        FinWindowsTest::SetUpTestSuite();
        claimBookNode(12071, QStringLiteral("TFormMoneyControl"));
    }
    void SetUp() override
    {
        FinWindowsTest::SetUp();
        rate(usd, 1, 90);
        other = org(QStringLiteral("O2"), QStringLiteral("Другой"));
        open1 = debt(tdkDebet, -100, buyer, rub, 0, 0, 1);
        paid1 = debt(tdkDebet, -50, buyer, rub, 0, 0, 2);
        dollars = debt(tdkDebet, -20, buyer, usd, 0, 0, 3);
        debt(tdkDebet, -70, other, rub, 0, 0, 4);
        pay(paid1, 30);
        session->Commit();
    }
    // The strip's rows as "currency=sum".
    static QStringList strip(TFormMoneyControl *W)
    {
        QStringList out;
        const MemTable &t = W->Balance->Dataset->table();
        for (int r = 0; r < t.rowCount(); ++r)
            out << t.value(r, QStringLiteral("CurKodFin")).toString() + QLatin1Char('=') +
                       QString::number(t.value(r, QStringLiteral("PsumFin")).toDouble());
        return out;
    }
    static void focus(TFormMoneyControl *W, TObjectID ID)
    {
        for (int p = 0; p < W->Grid->controller()->dataRowCount(); ++p) {
            W->Grid->setFocusedRow(p);
            if (W->CurrentRowID() == ID)
                return;
        }
        FAIL() << "no row " << ID;
    }
    TObjectID other = 0, open1 = 0, paid1 = 0, dollars = 0;
};

TEST_F(BalanceOrg, TheStripShowsTheOrganisationsBalancePerCurrencyAndKeepsItWithoutAFilter)
{
    ScriptedUi ui;
    std::unique_ptr<TFormMoneyControl> w = testfx::openNode<TFormMoneyControl>(12071);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->Balance);
    EXPECT_EQ(w->Balance->height(), 100);
    EXPECT_TRUE(w->Balance->isVisibleTo(w.get()));
    EXPECT_FALSE(w->aInsert->isVisible());
    EXPECT_FALSE(w->aDelete->isVisible());
    EXPECT_EQ(strip(w.get()), QStringList()) << "no organisation yet";

    w->Balance->OrgID = buyer;
    w->aRefresh->trigger();
    QApplication::processEvents();
    // 100 + 50 owed less 30 paid in roubles; 20 in dollars.
    EXPECT_EQ(strip(w.get()), (QStringList{QStringLiteral("RUB=-120"), QStringLiteral("USD=-20")}));
    // The window has no filter panel: the strip keeps its organisation.
    exec(QStringLiteral("update money_control set psum_account = -200 where money_control_id = %1").arg(open1));
    session->Commit();
    w->aRefresh->trigger();
    QApplication::processEvents();
    EXPECT_EQ(strip(w.get()), (QStringList{QStringLiteral("RUB=-220"), QStringLiteral("USD=-20")}));
    EXPECT_EQ(ui.messages(), QStringList());
}

TEST_F(BalanceOrg, TheAdministratorsDeleteWithdrawsAnUnpaidRecordAndRefusesAPaidOne)
{
    ScriptedUi ui;
    std::unique_ptr<TFormMoneyControl> w = testfx::openNode<TFormMoneyControl>(12071);
    ASSERT_TRUE(w);
    focus(w.get(), paid1);
    ui.answers = {UiButton::Yes};
    w->aDeleteRecord->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить запись id=%1").arg(paid1)});
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("По записи есть оплата или продолжение. Удаление невозможно.")});
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control where money_control_id = %1").arg(paid1)).toInt(), 1);

    ui.clear();
    focus(w.get(), open1);
    ui.answers = {UiButton::No};
    w->aDeleteRecord->trigger();
    QApplication::processEvents();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control where money_control_id = %1").arg(open1)).toInt(), 1)
        << "No keeps the record";
    ui.answers = {UiButton::Yes};
    w->aDeleteRecord->trigger();
    QApplication::processEvents();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control where money_control_id = %1").arg(open1)).toInt(), 0);
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(w->Grid->controller()->dataRowCount(), 3) << "the list is read again";

    // A record of no document opens nothing and says nothing.
    focus(w.get(), dollars);
    w->aEdit->trigger();
    w->aForm->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // On an empty list nothing is asked.
    exec(QStringLiteral("delete from fin_money_doc_contract"));
    exec(QStringLiteral("delete from money_control"));
    session->Commit();
    w->aRefresh->trigger();
    QApplication::processEvents();
    ui.clear();
    w->aDeleteRecord->trigger();
    EXPECT_EQ(ui.questions(), QStringList());
}

} // namespace
