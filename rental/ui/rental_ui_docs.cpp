/*
 * Registers the window classes of the rental documents by kind: lists through RegisterFormClass,
 * edit dialogs through RegisterDialogForm and print forms through RegisterReportForm. Nothing here
 * checks for a repeated call; registerRentalUiModule does that with its static flag and calls this
 * after the reference windows.
 */
#include "flow_dialog_forms.h"
#include "flow_base_report.h"
#include "form_registry.h"
#include "jkk_account_rent_windows.h"
#include "jkk_costs_windows.h"
#include "jkk_rep_account_docs.h"
#include "rental_ui_register.h"

// Rent invoices and their generator, building costs and cost invoices, print forms.
void registerRentalDocWindows()
{
    RegisterFormClass(TFormClassOf<TFormAccountRentDoc>(), QString());
    RegisterDialogForm(TFormClassOf<TFormJkkAccountRentDocDlg>(), QStringLiteral("Счета за аренду"));
    RegisterFormClass(TFormClassOf<TFormJkkGeneratorAccDoc>(), QString());
    RegisterDialogForm(TFormClassOf<TFormJkkGeneratorAccRentDocDlg>(), QStringLiteral("Генерация счетов за аренду"));
    RegisterFormClass(TFormClassOf<TFormFlowJkkCostDoc>(), QString());
    // The one dialog here registered with an empty caption.
    RegisterDialogForm(TFormClassOf<TFormJkkCostDocDlg>(), QString());
    RegisterFormClass(TFormClassOf<TFormAccountCostDoc>(), QString());
    RegisterDialogForm(TFormClassOf<TFormJkkAccountCostDocDlg>(), QStringLiteral("Исполнительные счета (арендаторам)"));
    RegisterReportForm(TFormClassOf<TFormJkkRepAccountRentDoc>(), QStringLiteral("Счёт за аренду"));
    RegisterReportForm(TFormClassOf<TFormJkkRepAccountCostDoc>(), QStringLiteral("Исполнительный счёт"));
}
