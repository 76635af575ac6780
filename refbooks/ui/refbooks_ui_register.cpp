#include "refbooks_ui_register.h"
#include "form_registry.h"
#include "sprstd_form_org.h"

void registerRefbooksUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerOrgForms();
}
