#include "finance_ui_register.h"
#include "fin_ent_contract_list.h"
#include "sys_modules.h"
#include "fin_settings_windows.h"
#include "fin_print_forms.h"
#include "fin_proforma_windows.h"

void registerFinanceUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The task tree names the finance windows' modules by these names.
    RegisterModuleName(QStringLiteral("fin"));
    RegisterModuleName(QStringLiteral("sprstd_fin"));
    registerFinanceRefWindows();
    registerFinanceMoneyWindows();
    registerFinanceOffsetWindows();
    registerFinEntContractWindows();
    registerFinanceSettingsWindows();
    registerFinancePrintForms();
    registerFinProformaWindows();
}
