#include "shell_register.h"
#include "sys_modules.h"
#include "sys_register.h"

void registerShellModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The login reads users, rights and the task tree through these.
    registerSystemObjects();
    RegisterModuleName(QStringLiteral("veltra"));
}
