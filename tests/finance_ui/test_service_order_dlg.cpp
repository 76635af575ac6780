// The service order dialog inside the insert operation of its process: the
// works tree, the work-line dialog it opens and the checks of its save.
#include "fin_ent_order_dlg.h"
#include "money_dlg_fixture.h"
#include "qdl_controls.h"
#include "service_fixture.h"
#include <QTreeWidget>

namespace {

using namespace finfx;

class ServiceOrderDlg : public MoneyDlgTest
{
protected:
    // Two works of one type differ in the last argument, 1 and 0, which decides whether an
    // ordinary user sees them in the tree. Only the first has a price, 10 from day 1; its ID is
    // kept for comparing with the stored line.
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        pdr = servicePdr(session, S("Сервис"));
        const TObjectID type = serviceType(session, S("01"), S("Шиномонтаж"));
        registered = serviceWork(session, type, S("Балансировка"), 1);
        serviceWork(session, type, S("Правка диска"), 0);
        servicePrice(session, pdr, day(1), registered, 10);
        session->Commit();
    }
    // Flattens the two-level tree into "type / work" strings, for example "Шиномонтаж /
    // Балансировка". A type without works adds nothing.
    static QStringList works(QTreeWidget *Tree)
    {
        QStringList r;
        for (int g = 0; g < Tree->topLevelItemCount(); ++g)
            for (int i = 0; i < Tree->topLevelItem(g)->childCount(); ++i)
                r << Tree->topLevelItem(g)->text(0) + S(" / ") + Tree->topLevelItem(g)->child(i)->text(0);
        return r;
    }
    // The item must be laid out and not hidden under a collapsed parent, since visualItemRect is
    // empty otherwise and the click would miss it.
    static void click(QTreeWidget *Tree, QTreeWidgetItem *Item)
    {
        QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Tree->visualItemRect(Item).center());
        QApplication::processEvents();
    }
    // Opens the dialog in an insert only to read its tree, then cancels with a No queued for the
    // question that may come. A template, because it needs no more than TreeWorks and btnCancel
    // from the dialog.
    template <class Dlg> QStringList treeOf(TObjectID Process, ScriptedUi &Ui)
    {
        QStringList r;
        insert<Dlg>(Process, [&](Dlg &D) {
            r = works(D.TreeWorks);
            Ui.answers = {UiButton::No};
            QTest::mouseClick(D.btnCancel, Qt::LeftButton);
        });
        return r;
    }

    TObjectID pdr = 0, registered = 0;
};

TEST_F(ServiceOrderDlg, AWorkClickedAgainInTheTreeBecomesALineAndTheSaveWantsWhoAcceptedAndWhen)
{
    const TObjectID process = dialogProcess("TFormFinEntOrderDlg", "TpdFinEntOrder");
    ScriptedUi ui;
    QStringList tree, said;
    QString lineWork;
    bool workLocked = false;
    int linesAfterFirstClick = -1, linesAfterSecond = -1;
    double psumPrice = 0, linePsum = 0;
    TObjectID order = 0;
    ASSERT_TRUE(insert<TFormFinEntOrderDlg>(process, [&](TFormFinEntOrderDlg &D) {
        TpdFinEntOrder *o = D.Order();
        // Kept for the query after the dialog has closed, when D and its order can no longer be
        // used.
        order = o->GetID();
        o->SetPdrId(pdr);
        // Day 4 is expected later as the registration day of the line, so it is set before the
        // line is made.
        o->SetDatFakt(day(4));
        D.Binder->Refresh();
        tree = works(D.TreeWorks);
        QTreeWidgetItem *item = D.TreeWorks->topLevelItem(0)->child(0);
        // No driver waits for a line dialog yet: this click must open none, and the record count
        // of 0 confirms that no line was added.
        click(D.TreeWorks, item);
        linesAfterFirstClick = D.FrameLines->FDataset->RecordCount();
        testfx::driveModal<TFormFinOrderDlgDlg>([&](TFormFinOrderDlgDlg &L) {
            lineWork = L.edWork->lineEdit()->text();
            workLocked = L.edWork->ReadOnly();
            // Quantity 2, and a price of 15 typed over the listed 10; the difference is what
            // should store costmodified as 1.
            type(L.edKol, S("2"));
            type(L.edCost, S("15"));
            ok(L);
        });
        click(D.TreeWorks, item);
        linesAfterSecond = D.FrameLines->FDataset->RecordCount();
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/service_order_dlg.png"));
        psumPrice = o->PSumPrice();
        // With no line the result is -1, which fails the check for a positive sum instead of
        // reading an item that does not exist.
        linePsum = o->GetAccountsLines()->Count() ? o->GetAccountsLines()->Items(0)->Psum() : -1;
        // Each press adds its own messages to said. The first names the missing employee, the
        // second the missing due date, and the third must add nothing, so two texts are expected
        // from three presses.
        const auto press = [&] {
            ui.clear();
            ok(D);
            said << ui.messages();
        };
        press();
        o->SetMemberID(cashier);
        D.Binder->Refresh();
        press();
        o->SetDatPlan(day(6));
        D.Binder->Refresh();
        press();
    }));
    EXPECT_EQ(tree, QStringList{S("Шиномонтаж / Балансировка")}) << "only registered works for a user who is no tree administrator";
    EXPECT_EQ(linesAfterFirstClick, 0) << "the first click only selects the work";
    EXPECT_EQ(lineWork, S("Балансировка"));
    EXPECT_TRUE(workLocked) << "a line with a work keeps it";
    EXPECT_EQ(linesAfterSecond, 1);
    EXPECT_GT(linePsum, 0);
    EXPECT_DOUBLE_EQ(psumPrice, linePsum);
    EXPECT_EQ(said, (QStringList{S("Укажите кто принял заказ"), S("Укажите дату выполнения заказа")}));
    // One row read as work, quantity, price, price-changed flag, employee and day: the registered
    // work, 2, 15, 1, the cashier and 4.
    EXPECT_EQ(value(S("select fin_ent_raboty_id || ' ' || cast(kol as integer) || ' ' || cast(cost as integer) || ' ' || "
                      "cast(costmodified as integer) || ' ' || employes_id || ' ' || extract(day from reg_dat) from fin_ent_accounts_line "
                      "where fin_order_id = %1")
                      .arg(order))
                  .toString(),
              S("%1 2 15 1 %2 4").arg(registered).arg(cashier))
        << "the typed price is kept, and the accepting employee registers the line on the actual date";
}

TEST_F(ServiceOrderDlg, ATreeAdministratorSeesEveryWorkAndTheOnTheSpotOrderSavesWithoutTheDueChecks)
{
    ScriptedUi ui;
    // The last argument makes the user a tree administrator, and so the work stored with 0 appears
    // beside the registered one.
    EXPECT_EQ(treeOf<TFormFinEntOrderDlg>(dialogProcess("TFormFinEntOrderDlg", "TpdFinEntOrder", true), ui),
              (QStringList{S("Шиномонтаж / Балансировка"), S("Шиномонтаж / Правка диска")}));
    const TObjectID spot = dialogProcess("TFormFinEntOrderDlg2", "TpdFinEntOrder");
    ui.clear();
    QString caption;
    ASSERT_TRUE(insert<TFormFinEntOrderDlg2>(spot, [&](TFormFinEntOrderDlg2 &D) {
        caption = D.windowTitle();
        // The client's name is the sole input: no employee and no due date are given, and still
        // the first OK must close the dialog.
        type(D.edClientName, S("Петров"));
        ok(D);
        EXPECT_FALSE(D.isVisible());
    }));
    EXPECT_TRUE(caption.contains(S("Заказ на месте"))) << caption.toStdString();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    // The process was made for this test alone, so its ID is enough to find the one order.
    EXPECT_EQ(value(S("select client_name from fin_order where flow_process_in_id = %1").arg(spot)).toString(), S("Петров"));
}

} // namespace
