/*
 * Registers functions, resource strings, sequences, system objects and two module names once per
 * process; a static flag makes later calls return.
 */
#include "fw_register.h"
#include "fw_res_strings.h"
#include "fw_functions.h"
#include "fw_sequences.h"
#include "sys_modules.h"
#include "sys_register.h"

void registerFrameworkModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFunctionsModule();
    RegisterCustomResourceStrings();
    registerSequences();
    registerSystemObjects();
    RegisterModuleName(QStringLiteral("fw"));
    RegisterModuleName(QStringLiteral("sys"));
}
