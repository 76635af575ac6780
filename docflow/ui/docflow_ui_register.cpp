#include "docflow_ui_register.h"
#include "flow_monitor_forms.h"
#include "form_registry.h"

void registerDocflowUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFormClass(TFormClassOf<TFormFlowMonitor>(), QString());
    RegisterFormClass(TFormClassOf<TFormFlowMonitor2>(), QString());
    RegisterFormClass(TFormClassOf<TFormFlowObject>(), QString());
    RegisterFormClass(TFormClassOf<TFormFlowPattern>(), QString());
    // The pattern dialog is opened by the patterns window only.
    RegisterFormClass(TFormClassOf<TFormFlowPatternObject>(), QStringLiteral("Объекты бизнес процедур"));
}
