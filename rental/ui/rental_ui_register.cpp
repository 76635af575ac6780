#include "rental_ui_register.h"
#include "sys_modules.h"

void registerRentalUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The task tree names the rental windows' module by this name.
    RegisterModuleName(QStringLiteral("jkk"));
    registerRentalRefWindows();
    registerRentalDocWindows();
}
