#include "refbooks_register.h"

void registerRefbooksModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The constant accessors need no registration; the reference books add theirs here.
}
