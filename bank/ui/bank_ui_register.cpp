#include "bank_ui_register.h"
#include "bank_acc_corr.h"
#include "form_registry.h"

void registerBankUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFormClass(TFormClassOf<TFormBankAccCorr>(), QString());
}
