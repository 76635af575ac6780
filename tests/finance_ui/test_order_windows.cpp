// The order windows: the dialog's two save checks in their order, the
// walk-in client that locks the counterparty, the discount applied, and the
// list's X filter, ToX and "Выдано" over a selection.
#include "fin_order.h"
#include "fin_pd_ent_accounts.h"
#include "flow_dialog_forms.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include "sprstd_pd_pdr.h"
#include "sys_functions.h"

namespace {

using namespace finfx;
using OrderForm = TFormFinOrderDlg;

// Prepares a process for orders and one list window whose parts the fixture owns, since the window
// holds only raw pointers to its parameters and node.
class OrderWindows : public MoneyDlgTest
{
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the one of the base, which therefore has to be called by
        // name.
        MoneyDlgTest::SetUpTestSuite();
        // The service modules register the dialogs derived from this one; the tests register the base.
        RegisterDialogForm(TFormClassOf<TFormFinOrderDlg>(), QString());
    }
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        // The service module's orders, whose work lines the dialog shows.
        process = dialogProcess("TFormFinOrderDlg", "TpdFinEntOrder");
        // The stock documents belong to a module of their own: the marker's check reads their table.
        if (value(S("select count(*) from rdb$relations where rdb$relation_name = 'TMC_DOC'")).toInt() == 0) {
            // Created only when Firebird's catalogue does not have it, as a table made for an
            // earlier test may still be there. Unquoted names are stored in capitals, hence
            // 'TMC_DOC' in the query.
            session->ExecDDL(S("create table tmc_doc (tmc_doc_id numeric(18,0) not null primary key, "
                               "fin_ent_order_id numeric(18,0), status numeric(18,0), x integer)"));
            // Firebird makes a new table usable once the statement that created it has been
            // committed.
            session->Commit();
        }
    }
    void TearDown() override
    {
        // The current department is global state and would otherwise carry over into later tests.
        SetCurrentPdrID(0);
        // The window goes first, then the parameters it points to, then the node those point to;
        // another order would leave a pointer to a freed object.
        list.reset();
        params.reset();
        nodeOfList.reset();
        MoneyDlgTest::TearDown();
    }
    // Saves without committing; the test commits once it has all its orders.
    TObjectID order(const QString &Rem, int X = 0)
    {
        TpdFinEntOrder o(session);
        o.SetFlowProcessInID(process);
        o.SetProcessStatusID(TpdFlowDoc::psInWork);
        o.SetDat(day(3));
        o.SetNum(1);
        o.SetRem(Rem);
        o.SetX(X);
        o.Save();
        return o.GetID();
    }
    void openList()
    {
        params = std::make_unique<TParamsCxGrid>();
        params->Session = session;
        nodeOfList.reset(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(process)));
        params->Tree = nodeOfList.get();
        list = std::make_unique<TFormFinOrder>(nullptr, S("DEF"));
        list->SetParams(params.get());
        list->show();
        // Qt delivers shortcuts only in the active window, and the tests drive the list with key
        // combinations.
        QApplication::setActiveWindow(list.get());
        QApplication::processEvents();
    }
    int rows() const { return list->Grid->controller()->dataRowCount(); }
    int stored(const char *Condition) { return value(S("select count(*) from fin_order where %1").arg(S(Condition))).toInt(); }

    TObjectID process = 0;
    std::unique_ptr<TParamsCxGrid> params;
    std::unique_ptr<TpdTree> nodeOfList;
    std::unique_ptr<TFormFinOrder> list;
};

// The first OK breaks both rules but brings one message, so the checks stop at the first failure.
// The member and the date are then set on the order itself, and the third OK saves.
TEST_F(OrderWindows, SavingAsksForWhoTookTheOrderThenForItsDateAndTakesTheDepartment)
{
    TpdPdr pdr(session);
    pdr.SetName(S("Мастерская"));
    pdr.Save();
    const TObjectID member = employee(S("Приемщик"));
    session->Commit();
    SetCurrentPdrID(pdr.GetID());
    ScriptedUi ui;
    TObjectID docPdr = -1, docID = 0;
    QString planTime;
    ASSERT_TRUE(insert<OrderForm>(process, [&](OrderForm &D) {
        // Read before the first OK, so these are the values the order gets on opening: the current
        // department and the planned time "16".
        docPdr = D.Order()->PdrId();
        planTime = D.Order()->PlanTime();
        docID = D.Order()->GetID();
        ok(D);
        EXPECT_TRUE(D.isVisible()) << "refused without who took the order";
        D.Order()->SetMemberID(member);
        ok(D);
        EXPECT_TRUE(D.isVisible()) << "refused without the planned date";
        D.Order()->SetDatPlan(day(9));
        ok(D);
    }));
    EXPECT_EQ(ui.messages(), (QStringList{S("Укажите кто принял заказ"), S("Укажите дату выполнения заказа")}));
    EXPECT_EQ(docPdr, pdr.GetID());
    EXPECT_EQ(planTime, S("16"));
    EXPECT_EQ(value(S("select member_id from fin_order where fin_order_id = %1").arg(docID)).toLongLong(), member);
}

// The name alone locks the organisation and its employees. After the name is emptied the phone
// alone keeps the lock, and only with both empty is it released. Choosing an organisation then
// locks the client name in turn.
TEST_F(OrderWindows, AWalkInClientLocksTheCounterpartyUntilTheNameAndPhoneAreEmptied)
{
    ScriptedUi ui;
    QList<bool> orgReadOnly;
    double opl = -1;
    TObjectID org = 0;
    const QString buyerName = value(S("select name from org where org_id = %1").arg(buyer)).toString();
    ASSERT_TRUE(insert<OrderForm>(process, [&](OrderForm &D) {
        type(D.edClientName, S("Петров"));
        orgReadOnly << D.edOrg->ReadOnly() << D.edEmployes->ReadOnly();
        type(D.edClientPhone, S("123"));
        type(D.edClientName, QString());
        orgReadOnly << D.edOrg->ReadOnly();
        type(D.edClientPhone, QString());
        orgReadOnly << D.edOrg->ReadOnly();
        // Now the counterparty may be typed by name, and the walk-in fields lock.
        type(D.edOrg->lineEdit(), buyerName);
        org = D.Order()->OrgID();
        orgReadOnly << D.edClientName->ReadOnly();
        // The works' price with a 10% discount typed: "Применить" derives what is to pay.
        D.Order()->SetPSumPrice(250);
        // The price was set on the order behind the form's back, so the controls are refreshed
        // before the discount is typed.
        D.Binder->Refresh();
        type(D.edDiscount, S("10"));
        D.btApply->click();
        opl = D.Order()->PSumOpl();
        ui.answers = {UiButton::No};
        D.btnCancel->click();
    }));
    EXPECT_EQ(orgReadOnly, (QList<bool>{true, true, true, false, true}));
    EXPECT_EQ(org, buyer);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    // 250 less 10% is 225.
    EXPECT_DOUBLE_EQ(opl, 225);
}

// Three orders are saved with x at 0 and one with 1. The list starts with three rows, and the
// fourth joins them once aX is on.
TEST_F(OrderWindows, ToXMarksOnlyWhileMarkedOrdersAreShownAndHandedOverStampsTheSelection)
{
    for (const char *rem : {"a", "b", "c"})
        order(S(rem));
    order(S("marked"), 1);
    session->Commit();
    ScriptedUi ui;
    openList();
    EXPECT_EQ(rows(), 3) << "the marked order stays out";
    list->aSelectAll->trigger();
    QTest::keyClick(list.get(), Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(stored("x = 1"), 1) << "ToX does nothing while aX is off";

    list->aSelectAll->trigger();
    list->pmSettled->trigger();
    QApplication::processEvents();
    // Three, without the order that was not shown: the command reaches only the rows that could be
    // selected.
    EXPECT_EQ(stored(qPrintable(S("dat_settling is not null and rem <> 'marked'"))), 3);
    // The rollback throws away whatever is still uncommitted in the session, so the stamps counted
    // after it were committed by the command itself.
    session->Rollback();
    EXPECT_EQ(stored("dat_settling is not null"), 3) << "committed";

    QTest::keyClick(list.get(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_TRUE(list->aX->isChecked());
    EXPECT_EQ(rows(), 4);
    // Selected again because the list now has four rows, one of which was not there at the last
    // selection.
    list->aSelectAll->trigger();
    QTest::keyClick(list.get(), Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    QApplication::processEvents();
    session->Rollback();
    EXPECT_EQ(stored("x = 1"), 4);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
}

} // namespace
