#include "finance_ui_register.h"
#include "fin_ent_contract_list.h"
#include "sys_modules.h"
#include "fin_act_sverki.h"
#include "fin_balance_org.h"
#include "fin_doc_reestr.h"
#include "fin_rep_primary_doc.h"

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
    registerFinActSverkiWindows();
    registerFinBalanceOrgWindows();
    registerFinDocReestrWindows();
    registerFinRepPrimaryDocWindows();
}
