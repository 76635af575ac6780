#include "refbooks_ui_register.h"
#include "form_registry.h"

void registerRefbooksUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
}
