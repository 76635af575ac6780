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
    // The button editors of both families choose through the reference-book
    // chooser; without it their buttons do nothing.
    ChooseRefBookToFieldHook() = ChooseRefBookToField;
    CxChooseRefBookToFieldHook() = ChooseRefBookToField;
}
