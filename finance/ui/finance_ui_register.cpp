#include "finance_ui_register.h"
#include "sys_modules.h"

void registerFinanceUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The task tree names the finance windows' module by this name.
    RegisterModuleName(QStringLiteral("finance"));
    registerFinanceRefWindows();
    registerFinanceMoneyWindows();
}
