#include "bank_ui_register.h"
#include "bank_acc_corr.h"
#include "form_registry.h"
#include "sys_modules.h"

void registerBankUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The task tree names the bank windows' module by this name.
    RegisterModuleName(QStringLiteral("bank"));
    RegisterFormClass(TFormClassOf<TFormBankAccCorr>(), QString());
}
