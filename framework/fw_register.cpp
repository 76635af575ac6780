#include "fw_register.h"

void registerFrameworkModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
}
