/*
 * Makes three registration calls in a fixed order; the static flag turns repeat calls into no-ops.
 */
#include "reports_register.h"
#include "flow_functions_report.h"
#include "veltra_functions_const.h"
#include "flow_exchange_procs.h"

void registerReportsModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterReportFunctionsModule();
    RegisterConstFunctionsModule();
    registerExchangeProcs();
}
