/*
 * Lists service orders and runs three commands over the selected ones. Each menu action goes
 * through RunGuarded to its Execute method, which hands forEachOrder the work for a single order;
 * the work itself is in FinEntOrderOps. The whole selection is one transaction, and the list is
 * refreshed whether it succeeds or fails. Billing also needs a target invoice, which accountFor
 * finds, creates or asks for.
 */
#include "fin_ent_order.h"
#include "fin_list_columns.h"
#include "fin_ent_order_ops.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QMenu>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TFormFinEntOrder::TFormFinEntOrder(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section)
{
    finui::addListColumns(this, {{"Num", "№", 60},           {"Dat", "Дата", 80},          {"Org.Name", "Клиент", 180},
                          {"ClientName", "Имя клиента", 140}, {"DatPlan", "Выполнить", 80}, {"DatFakt", "Выполнен", 80},
                          {"PSumPrice", "Сумма", 90},  {"PSumOpl", "К оплате", 90},  {"PSumPaid", "Оплачено", 90},
                          {"Rem", "Примечание", 160},  {"X", "X", 30},              {"Owner", "Владелец", 80}});
    Grid->columns()->changed();
    declareColumnFields(this);
    // Builds one command: the action is put in the menu and on the form, and Run is captured by
    // value because the connection outlives this call.
    const auto item = [this](const char *Name, const char *Caption, void (TFormFinEntOrder::*Run)()) {
        auto *a = new QAction(S(Caption), this);
        a->setObjectName(QLatin1String(Name));
        pmMainMenu->addAction(a);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, Run] { RunGuarded([this, Run] { (this->*Run)(); }); });
        return a;
    };
    aDeleteEmpty = item("aDeleteEmpty", "Удалить пустые ", &TFormFinEntOrder::DeleteEmptyExecute);
    aRecalcLines = item("aRecalcLines", "Пересчитать суммы в линиях", &TFormFinEntOrder::RecalcLinesExecute);
    aAddToAccount = item("aAddToAccount", "Добавить в счет", &TFormFinEntOrder::AddToAccountExecute);
}

void TFormFinEntOrder::FormShow()
{
    TFormFlowcxDoc2::FormShow();
    // The column is shown to tree administrators only. A negative index means the column set has
    // no such column.
    if (const int x = Grid->columns()->indexOf(S("X")); x >= 0)
        Grid->columns()->setVisible(x, IsTreeAdmin(Tree));
}

// Selected objects of another class are skipped. An error on the third order also undoes the first
// two.
void TFormFinEntOrder::forEachOrder(const std::function<void(TpdFinEntOrder *)> &Proc)
{
    TDMSession *s = GetSession();
    try {
        ForEachSelected(QVariant(), true, false, [&](TPDObject *Obj, const QVariant &) {
            if (auto *o = qobject_cast<TpdFinEntOrder *>(Obj))
                Proc(o);
        });
        s->Commit();
    } catch (...) {
        // Rolled back before the refresh, so the list shows the restored rows; the exception then
        // goes on to the caller.
        s->Rollback();
        RefreshExecute(true);
        throw;
    }
    RefreshExecute(true);
}

void TFormFinEntOrder::DeleteEmptyExecute()
{
    forEachOrder([](TpdFinEntOrder *o) { FinEntOrderOps::DeleteEmptyLines(o); });
}

void TFormFinEntOrder::RecalcLinesExecute()
{
    forEachOrder([](TpdFinEntOrder *o) { FinEntOrderOps::RecalcLineSums(o); });
}

void TFormFinEntOrder::AddToAccountExecute()
{
    // Read once, so every order of a run is billed with the same date.
    const TDateTime work = GetDateWork();
    forEachOrder([&](TpdFinEntOrder *o) {
        // An order that cannot be billed is passed over, and the user is not asked for its
        // invoice.
        if (!FinEntOrderOps::CanBill(o))
            return;
        FinEntOrderOps::BillToAccount(o, accountFor(o, work), work);
    });
}

// One open invoice is taken without a question. With none, the user picks a process and an invoice
// is created under it; with several, the choice is limited to this client's invoices. Cancelling
// either choice gives 0.
TObjectID TFormFinEntOrder::accountFor(TpdFinEntOrder *Order, TDateTime WorkDate)
{
    std::unique_ptr<TpdFinEntAccountsDocList> opened = FinEntOrderOps::OpenedAccountsOf(GetSession(), Order->OrgID());
    if (opened->Count() == 1)
        return opened->Items(0)->GetID();
    QVariant chosen;
    if (opened->Count() == 0) {
        // List mode 19: the processes of the one document class.
        if (!ChooseFromRefBook(S("ID"), chosen, 6032, 19, S("TpdFinEntAccountsDocBn"), true, false))
            return 0;
        // A chosen process of 0 creates nothing.
        return chosen.toLongLong() == 0 ? 0 : FinEntOrderOps::CreateAccountFor(Order, chosen.toLongLong(), WorkDate);
    }
    // The identifier is the program's own number, not a typed text.
    if (!ChooseFromRefBook(S("ID"), chosen, 18008, -100, QVariant(), true, false, QString(), false, nullptr,
                           S("org_id = %1").arg(Order->OrgID())))
        return 0;
    return chosen.toLongLong();
}

void registerFinEntOrderWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinEntOrder>(), QString());
}
