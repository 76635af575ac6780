/*
 * Runs registerSystemObjects on the first call; later calls return at once.
 */
#include "fw_register.h"
#include "sys_register.h"

void registerFrameworkModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerSystemObjects();
}
