#include "docflow_ui_register.h"
#include "flow_form_process_in.h"
#include "form_registry.h"

void registerDocflowUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFormClass(TFormClassOf<TFormProcessIn>(), QStringLiteral("Бизнес процессы"));
    RegisterFormClass(TFormClassOf<TFormFlowProcessOut>(), QStringLiteral("Процедуры"));
}
