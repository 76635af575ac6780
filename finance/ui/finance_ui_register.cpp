/*
 * Gathers the registration of the finance windows behind one call. A static flag lets the first
 * call through and turns later ones into no-ops. That call enters two module names, then runs one
 * registration function per window group, one after another. Four of those functions are declared
 * in this unit's own header and the rest in the included ones, so a new window group needs its
 * header above and its call below.
 */
#include "finance_ui_register.h"
#include "fin_ent_contract_list.h"
#include "fin_account.h"
#include "fin_ent_price_windows.h"
#include "fin_ent_contract_dlg.h"
#include "fin_ent_contract_new_dlg.h"
#include "fin_ent_order.h"
#include "fin_ent_order_dlg.h"
#include "fin_dover_windows.h"
#include "fin_money_doc_dlg.h"
#include "fin_salary_windows.h"
#include "fin_trip_windows.h"
#include "fin_ent_accounts_doc.h"
#include "sys_modules.h"
#include "fin_settings_windows.h"
#include "fin_print_forms.h"
#include "fin_proforma_windows.h"
#include "fin_act_sverki.h"
#include "fin_balance_org.h"
#include "fin_doc_reestr.h"
#include "fin_rep_primary_doc.h"
#include "fin_ent_contract_rep.h"
#include "fin_penalty.h"
#include "fin_kassir.h"
#include "fin_rep_fin_report.h"
#include "fin_process_in.h"

void registerFinanceUiModule()
{
    // The flag lives as long as the process, so a second caller registers nothing twice.
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a call made from inside one of the registrations returns at
    // once.
    done = true;
    // The task tree names the finance windows' modules by these names.
    RegisterModuleName(QStringLiteral("fin"));
    RegisterModuleName(QStringLiteral("sprstd_fin"));
    registerFinanceRefWindows();
    registerFinanceMoneyWindows();
    registerFinanceOffsetWindows();
    registerFinEntContractWindows();
    registerFinAccountWindows();
    registerFinEntPriceWindows();
    registerFinEntOrderWindows();
    registerFinEntContractDialogs();
    registerFinEntOrderDialogs();
    registerFinEntContractNewDialogs();
    registerFinSalaryWindows();
    registerFinMoneyDocDialogs();
    registerFinDoverWindows();
    registerFinTripWindows();
    registerFinEntAccountsDocWindows();
    registerFinanceAccountingWindows();
    registerFinanceSettingsWindows();
    registerFinancePrintForms();
    registerFinProformaWindows();
    registerFinActSverkiWindows();
    registerFinBalanceOrgWindows();
    registerFinDocReestrWindows();
    registerFinRepPrimaryDocWindows();
    registerFinEntContractReport();
    registerFinPenaltyWindows();
    registerFinKassirWindows();
    registerFinReportWindows();
    registerFinProcessInWindows();
}
