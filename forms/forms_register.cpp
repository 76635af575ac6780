#include "forms_register.h"
#include "form_report_info.h"
#include "form_services.h"

void registerFormsModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerReportInfoClasses();
    // The newer button editors choose through the reference-book chooser.
    CxChooseRefBookToFieldHook() = ChooseRefBookToField;
}
