/*
 * Extends the payment sheet with a read-only field that shows the salary accrual's own
 * organisation.
 */
#include "fin_salary_pay_dlg.h"
#include "fin_money_dlg_controls.h"
#include "flow_dialog_forms.h"
#include <QFormLayout>

using namespace finui;

TFormFinDocPayDlgSalary::TFormFinDocPayDlgSalary(QWidget *AOwner, const QString &Section)
    : TFormFinDocPayDlg(AOwner, Section)
{
    setWindowTitle(S("Оплата ЗП"));
    edOrgSobstv = chooser(Dlg->PanelHead, "edOrgSobstv", "", 6001);
    edOrgSobstv->SetReadOnly(true);
    Bind(edOrgSobstv, S("OrgSobstv.Name"));
    // The accrual's own organisation pays; the button has nothing to choose.
    onButton(edOrgSobstv, this, [] {});
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    int row = -1;
    QFormLayout::ItemRole role;
    // Finds the row of edOrg so that the new field lands right below it, wherever the base class
    // placed it. If edOrg were not in this layout, row would be -1 and the field would go to the
    // top.
    head->getWidgetPosition(edOrg, &row, &role);
    head->insertRow(row + 1, S("Собств. организация"), edOrgSobstv);
}

void registerFinSalaryPayDialog()
{
    RegisterDialogForm(TFormClassOf<TFormFinDocPayDlgSalary>(), S("Оплата ЗП"));
}
