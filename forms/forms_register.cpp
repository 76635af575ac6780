#include "forms_register.h"
#include "form_report_info.h"

void registerFormsModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerReportInfoClasses();
}
