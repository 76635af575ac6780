/*
 * Shows the list of orders and the dialog that edits one of them. The list hides orders marked
 * with X unless its check mark is on, and can mark the selected orders or stamp them as handed
 * over. In the dialog the customer is given either as a counterparty with its employee or as a
 * typed name and phone, and filling one side locks the other. Most handlers follow the same path:
 * check that editing is allowed, change the order object, then refresh the bound fields from it.
 * Changes to the grid rows mark the whole order as modified.
 */
#include "fin_order.h"
#include "fin_list_columns.h"
#include "fin_money_dlg_controls.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QAction>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>

using namespace finui;

namespace {
QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }

// Adds the action both to the window, where its shortcut works, and to the main popup menu. With
// null Keys it can be reached only without a shortcut. Callers connect it themselves.
QAction *listAction(TFormBaseCxGrid *W, const char *Name, const QString &Caption, const char *Keys)
{
    auto *a = new QAction(Caption, W);
    a->setObjectName(QLatin1String(Name));
    if (Keys) {
        a->setShortcut(QKeySequence(S(Keys)));
        a->setShortcutContext(Qt::WindowShortcut);
    }
    W->addAction(a);
    W->pmMainMenu->addAction(a);
    return a;
}

// Places and binds the editor, then returns it with its own type, so a member can be created, laid
// out and bound in one assignment. The layout moves the editor under its own widget, which is why
// editors made on the header panel end up inside their group box.
template <class T> T *addRow(TFormBaseDB *Form, QFormLayout *Lay, T *Editor, const QString &Caption, const char *Field)
{
    Lay->addRow(Caption, Editor);
    Form->Bind(Editor, S(Field));
    return Editor;
}

// Box is filled through the reference, while the returned layout is what the rows are added to.
QFormLayout *group(QFormLayout *Head, QGroupBox *&Box, const char *Name, const char *Caption)
{
    Box = new QGroupBox(S(Caption), Head->parentWidget());
    Box->setObjectName(S(Name));
    auto *lay = new QFormLayout(Box);
    Head->addRow(Box);
    return lay;
}
} // namespace

// ---- the list

TFormFinOrder::TFormFinOrder(QWidget *AOwner, const QString &Section) : TFormFlowDocNumDat(AOwner, Section)
{
    setWindowTitle(S("Заказ"));
    addListColumns(this, {{"Org.Name", "Клиент", 180}, {"PSumOpl", "Сумма", 90},    {"Rem", "Примечание", 180},
                          {"ClientPhone", "Тел.", 90}, {"DatPlan", "К сроку", 80}, {"DatFakt", "Сделано", 80},
                          {"PSumDolg", "Долг", 90},    {"DatSettling", "Выдано", 80}});
    Grid->columns()->changed();
    declareColumnFields(this);

    aX = listAction(this, "aX", S("X"), "Ctrl+Alt+P");
    aX->setCheckable(true);
    // GetFilterSQL reads the check mark, so the list must be read again whenever it changes.
    connect(aX, &QAction::triggered, this, [this] { RunGuarded([this] { RefreshExecute(true); }); });
    ToX = listAction(this, "ToX", S("В X"), "Ctrl+Alt+X");
    connect(ToX, &QAction::triggered, this, [this] { RunGuarded([this] { ToXExecute(); }); });
    pmSettled = listAction(this, "pmSettled", S("Выдано"), nullptr);
    connect(pmSettled, &QAction::triggered, this, [this] { RunGuarded([this] { SettledExecute(); }); });
}

// Orders whose x is null count as unmarked: in SQL "x = 0" isn't true for null, so without the
// second test they would vanish from the list. The brackets keep the "or" from loosening the
// base's conditions, and the leading "and" needs a base condition to follow.
QString TFormFinOrder::GetFilterSQL()
{
    QString sql = TFormFlowDocNumDat::GetFilterSQL();
    if (!aX->isChecked())
        sql += S(" and ( x = 0 or x is null ) ");
    return sql;
}

// Does nothing unless the list is currently showing the marked orders too, so the shortcut alone
// can't mark anything in the ordinary view.
void TFormFinOrder::ToXExecute()
{
    if (!aX->isChecked())
        return;
    ForEachSelected(QVariant(), false, true, [](TPDObject *Obj, const QVariant &) {
        if (auto *o = qobject_cast<TpdFinOrder *>(Obj)) {
            o->SetX(1);
            o->Save();
        }
    });
    // One commit after the loop covers all the selected orders.
    GetSession()->Commit();
}

void TFormFinOrder::SettledExecute()
{
    // Read once before the loop, so every selected order gets the same date.
    const TDateTime work = GetDateWork();
    ForEachSelected(QVariant(), false, true, [work](TPDObject *Obj, const QVariant &) {
        if (auto *o = qobject_cast<TpdFinOrder *>(Obj)) {
            o->SetDatSettling(work);
            o->Save();
        }
    });
    GetSession()->Commit();
}

// ---- the dialog

TFormFinOrderDlg::TFormFinOrderDlg(QWidget *AOwner, const QString &Section) : TFormFlowDocNumDatDlg(AOwner, Section)
{
    setWindowTitle(S("Заказ"));
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    // The number editor sits inside a container that forms the row, so the label is found through
    // its parent. Setting the text as a property avoids a cast to the label's class.
    head->labelForField(Doc->edNum->parentWidget())->setProperty("text", S("№"));
    QWidget *p = Dlg->PanelHead;
    // Has no reference book behind it; the button opens a file chooser through FolderButtonClick
    // instead.
    edFolder = addRow(this, head, chooser(p, "edFolder", "", 0), S("Файл"), "Folder");
    onButton(edFolder, this, [this] { FolderButtonClick(); });
    edX = addRow(this, head, edit(p, "edX"), S("X"), "X");
    head->setRowVisible(edX, false);

    QFormLayout *client = group(head, gbClient, "gbClient", "Клиент");
    edOrg = addRow(this, client, chooser(p, "edOrg", "OrgID", 6001), S("Орг."), "Org.Name");
    // A name typed into "Орг." is looked up among the counterparties.
    edOrg->lineEdit()->setReadOnly(false);
    // Text equal to the current organisation's name means nothing was typed, and no lookup is
    // made. Otherwise the found ID is stored and the fields refreshed before the read-only state
    // is worked out, because that state depends on the new OrgID.
    edOrg->OnExit = [this] {
        RunGuarded([this] {
            TpdFinOrder *o = Order();
            const QString text = edOrg->lineEdit()->text();
            if (o && GetEditMode() != emView && !edOrg->ReadOnly() && text != o->Org()->Name()) {
                resolveTypedName(GetSession(), text, &TpdOrgList::staticMetaObject, &TpdOrg::staticMetaObject,
                                 S("Организация ") + text + S(" не найдена"), 6001, 9,
                                 [o](TObjectID ID) { o->SetOrgID(ID); });
                o->SetModified(true);
                Binder->Refresh();
            }
            UpdateCustomerReadOnly();
        });
    };
    edEmployes = addRow(this, client, chooser(p, "edEmployes", "EmployesID", 6038, 1), S("Сотрудник."), "Employes.Name");
    edEmployes->SelectFieldRefresh = S("Employes.Name;Employes.Telephone");
    onButton(edEmployes, this, [this] {
        TpdFinOrder *o = Order();
        if (!o || ReadOnly() || edEmployes->ReadOnly())
            return;
        // The current employee is handed in as the starting choice, and the order's organisation
        // goes along with the mode. Cancelling leaves the order untouched.
        QVariant chosen = id(o->EmployesID());
        if (!ChooseFromRefBook(S("ID"), chosen, 6038, 1, id(o->OrgID())))
            return;
        o->SetEmployesID(firstChosen(chosen).toLongLong());
        Binder->Refresh();
    });
    edPhone = addRow(this, client, edit(p, "edPhone", true), S("Тел."), "Employes.Telephone");
    edRem = addRow(this, head, new TqdlDBMemo(p), S("Примечание"), "Rem");
    edRem->setObjectName(S("edRem"));
    edPSumPrice = addRow(this, head, edit(p, "edPSumPrice", true), S("Сумма"), "PSumPrice");
    edDiscount = addRow(this, head, edit(p, "edDiscount"), S("Скидка %"), "Discount");
    edDatFakt = addRow(this, head, new TqdlDBDateEdit(p), S("Выполнен"), "DatFakt");
    edDatFakt->setObjectName(S("edDatFakt"));
    edDatFakt->OnExit = [this] { Binder->Refresh(); };
    QFormLayout *plan = group(head, gbPlan, "gbPlan", "К сроку");
    edDatPlan = addRow(this, plan, new TqdlDBDateEdit(p), S("Дата"), "DatPlan");
    edDatPlan->setObjectName(S("edDatPlan"));
    edPlanTime = addRow(this, plan, edit(p, "edPlanTime"), S("время"), "PlanTime");
    edPdr = addRow(this, head, edit(p, "edPdr", true), S("Подразделение"), "Pdr.Name");
    edMember = addRow(this, head, chooser(p, "edMember", "MemberID", 6039), S("Принял"), "Member.Name");
    // Only employees still employed take orders.
    onButton(edMember, this, [this] {
        TpdFinOrder *o = Order();
        if (!o || ReadOnly() || edMember->ReadOnly())
            return;
        QVariant chosen = id(o->MemberID());
        if (!ChooseFromRefBook(S("ID"), chosen, 6039, -100, QVariant(), false, false, QString(), false, nullptr,
                               S("A.DAT_OUT IS NULL")))
            return;
        o->SetMemberID(firstChosen(chosen).toLongLong());
        Binder->Refresh();
    });

    QFormLayout *calc = group(head, gbCalc, "gbCalc", "Расчет");
    edClientName = addRow(this, calc, edit(p, "edClientName"), S("Ф.И.О."), "ClientName");
    edClientPhone = addRow(this, calc, edit(p, "edClientPhone"), S("Тел."), "ClientPhone");
    edPSumDiscount = addRow(this, calc, edit(p, "edPSumDiscount"), S("Сумма"), "PSumDiscount");
    edPSumPaid = addRow(this, calc, edit(p, "edPSumPaid"), S("Оплачено "), "PSumPaid");
    edPSumDolg = addRow(this, calc, edit(p, "edPSumDolg", true), S("Долг"), "PSumDolg");
    edPSumOpl = addRow(this, calc, edit(p, "edPSumOpl", true), S("К оплате"), "PSumOpl");
    btApply = new QPushButton(S("Применить"), gbCalc);
    btApply->setObjectName(S("btApply"));
    // In a dialog such a button could otherwise be pressed by Enter from another field, and the
    // discount would be applied unasked.
    btApply->setAutoDefault(false);
    calc->addRow(btApply);
    connect(btApply, &QPushButton::clicked, this, [this] { RunGuarded([this] { ApplyDiscountExecute(); }); });
    // Leaving a client or sum field decides which side of the customer stays open.
    for (TqdlDataControl *c : std::initializer_list<TqdlDataControl *>{edClientName, edClientPhone, edPSumDiscount,
                                                                        edPSumPaid, edDiscount})
        c->OnExit = [this] { RunGuarded([this] { UpdateCustomerReadOnly(); }); };

    GridColumnSet *cols = Grid->columns();
    // FormShow later shows these two columns to administrators only; the fields are declared for
    // everyone.
    const std::pair<const char *, const char *> tail[] = {{"Owner", "Владелец"}, {"ChangeTime", "Время изменения"}};
    for (const auto &[field, caption] : tail) {
        GridColumn c = BookColumn(field, caption, 100, true);
        cols->addColumn(c);
        FDataset->AddField(c.fieldName, c.fieldName == QLatin1String("Owner") ? FieldType::String : FieldType::DateTime);
    }
    cols->changed();
    // The base's handler is kept and called first. Marking the order itself is needed because a
    // posted row changes the dataset and not the header object.
    auto afterPost = FDataset->AfterPost;
    FDataset->AfterPost = [this, afterPost](TDataSet *D) {
        if (afterPost)
            afterPost(D);
        if (EditObject)
            EditObject->SetModified(true);
    };
    auto afterDelete = FDataset->AfterDelete;
    FDataset->AfterDelete = [this, afterDelete](TDataSet *D) {
        if (afterDelete)
            afterDelete(D);
        if (EditObject)
            EditObject->SetModified(true);
    };

    aX = new QAction(S("X"), this);
    aX->setObjectName(S("aX"));
    aX->setShortcut(QKeySequence(S("Ctrl+Alt+P")));
    aX->setShortcutContext(Qt::WindowShortcut);
    addAction(aX);
    connect(aX, &QAction::triggered, this, [this, head] { head->setRowVisible(edX, !edX->isVisible()); });
    resize(820, 900);
}

// Only a new order gets the default time and the selected department; an existing one keeps its
// own values. The refresh comes last, since the setters change the object and not the fields on
// screen.
void TFormFinOrderDlg::InitDialog()
{
    TFormFlowDocNumDatDlg::InitDialog();
    TpdFinOrder *o = Order();
    if (!o || GetEditMode() != emInsert)
        return;
    o->SetPlanTime(S("16"));
    o->SetPdrId(selectedPdrID(GetSession()));
    o->SetModified(true);
    Binder->Refresh();
}

void TFormFinOrderDlg::FormShow()
{
    TFormFlowDocNumDatDlg::FormShow();
    const bool view = GetEditMode() == emView;
    const bool admin = IsTreeAdmin(Tree);
    btApply->setEnabled(!view);
    GridColumnSet *cols = Grid->columns();
    for (const char *f : {"Owner", "ChangeTime"})
        if (const int c = cols->indexOf(S(f)); c >= 0)
            cols->edit(c).visible = admin;
    cols->changed();
    // Only an administrator may type the discount sum by hand; others get it through the button.
    // In view mode the field is left as the base set it.
    if (!view)
        edPSumDiscount->SetReadOnly(!admin);
    UpdateCustomerReadOnly();
}

// With a typed name or phone, the organisation and employee are locked; with only an OrgID or
// EmployesID, the name and phone are. If an order has both, the typed side stays open, so clearing
// it gives the other side back. With neither, all four fields are open.
void TFormFinOrderDlg::UpdateCustomerReadOnly()
{
    TpdFinOrder *o = Order();
    if (!o)
        return;
    // View mode is handled apart, as the rules below would open fields again.
    if (GetEditMode() == emView) {
        for (TqdlDataControl *c : std::initializer_list<TqdlDataControl *>{edOrg, edEmployes, edClientName, edClientPhone})
            c->SetReadOnly(true);
        return;
    }
    const bool walkIn = !o->ClientName().isEmpty() || !o->ClientPhone().isEmpty();
    const bool counterparty = o->OrgID() != 0 || o->EmployesID() != 0;
    edOrg->SetReadOnly(walkIn);
    edEmployes->SetReadOnly(walkIn);
    edClientName->SetReadOnly(counterparty && !walkIn);
    edClientPhone->SetReadOnly(counterparty && !walkIn);
}

// The base's refusal is returned as false, while a missing member or date is thrown with its own
// message. Both extra checks are skipped when CheckRequirements is off.
bool TFormFinOrderDlg::CheckBeforeSave()
{
    if (!TFormFlowDocNumDatDlg::CheckBeforeSave())
        return false;
    TpdFinOrder *o = Order();
    if (o && CheckRequirements) {
        if (o->MemberID() == 0)
            throw EVeltraError(S("Укажите кто принял заказ"));
        // A date that was never set is 0 and so counts as missing.
        if (!(o->DatPlan() > 0))
            throw EVeltraError(S("Укажите дату выполнения заказа"));
    }
    return true;
}

void TFormFinOrderDlg::ApplyDiscountExecute()
{
    TpdFinOrder *o = Order();
    if (!o || GetEditMode() == emView)
        return;
    // Has to come first, because the line below reads the discount it may have changed. A price of
    // 2000 with a discount of 10 gives 2000 * 10 / 100 = 200.
    o->RecalcDiscount();
    o->SetPSumDiscount(o->PSumPrice() * o->Discount() / 100);
    Binder->Refresh();
}

void TFormFinOrderDlg::FolderButtonClick()
{
    TpdFinOrder *o = Order();
    if (!o || ReadOnly() || GetEditMode() == emView)
        return;
    // The constant only sets where the chooser opens; the user may pick a file elsewhere.
    const QString folder = GetConstValue(S("FIN_ORDER_DLG_FILE_DIR"));
    const QString file = Ui().chooseOpenFile(S("Файл"), folder, QString());
    if (file.isEmpty())
        return;
    // Despite the setter's name, the chosen file is stored here, not its directory. Cancelling
    // returns an empty string and never gets this far.
    o->SetFolder(file);
    Binder->Refresh();
}

// Unlike the button beside the field, this offers members in mode 6, by the organisation held in
// the constant "ORG" and the order's own date, so the date should be set before choosing.
void TFormFinOrderDlg::ChooseMemberOfOrg()
{
    TpdFinOrder *o = Order();
    if (!o || ReadOnly())
        return;
    QVariant chosen = id(o->MemberID());
    if (!ChooseFromRefBook(S("ID"), chosen, 6039, 6, QVariantList{id(GetConstID(S("ORG"))), double(o->Dat())}))
        return;
    o->SetMemberID(firstChosen(chosen).toLongLong());
    Binder->Refresh();
}
