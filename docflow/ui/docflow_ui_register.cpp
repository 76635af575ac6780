#include "docflow_ui_register.h"
#include "flow_mail_export_dlg.h"
#include "flow_mail_export_form.h"
#include "form_registry.h"

void registerDocflowUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFormClass(TFormClassOf<TFlowMailExport>(), QStringLiteral("Адреса для рассылки"));
    RegisterBaseDialogForm(TFormClassOf<TFlowMailExportDlg>(), QStringLiteral("Адреса для рассылки"));
}
