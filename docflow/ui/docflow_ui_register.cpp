/*
 * Registers the document-flow windows and their captions with the form registry, partly here and
 * partly through the helpers of other modules. It does its work once per process.
 */
#include "docflow_ui_register.h"
#include "flow_exchange_windows.h"
#include "flow_form_process_in.h"
#include "flow_ref_windows.h"
#include "flow_script_executive.h"
#include "form_base_nsi.h"
#include "flow_mail_export_dlg.h"
#include "flow_mail_export_form.h"
#include "flow_monitor_forms.h"
#include "form_registry.h"

void registerDocflowUiModule()
{
    static bool done = false;
    if (done)
        return;
    // Set before the registrations, so a repeated call returns at once, even one made while they
    // are running.
    done = true;
    // The generic reference book of the form framework opens from the task tree.
    registerNsiForms();
    RegisterFormClass(TFormClassOf<TFormProcessIn>(), QStringLiteral("Бизнес процессы"));
    RegisterFormClass(TFormClassOf<TFormFlowProcessOut>(), QStringLiteral("Процедуры"));
    RegisterFormClass(TFormClassOf<TFormFlowProcessInOutDlg>(), QStringLiteral("Экспорт"));
    registerFlowRefWindows();
    RegisterFormClass(TFormClassOf<TFlowMailExport>(), QStringLiteral("Адреса для рассылки"));
    // The dialog shares its caption with the list window above but goes through the registration
    // for base dialogs.
    RegisterBaseDialogForm(TFormClassOf<TFlowMailExportDlg>(), QStringLiteral("Адреса для рассылки"));
    // These four classes are registered without a caption.
    RegisterFormClass(TFormClassOf<TFormFlowMonitor>(), QString());
    RegisterFormClass(TFormClassOf<TFormFlowMonitor2>(), QString());
    RegisterFormClass(TFormClassOf<TFormFlowObject>(), QString());
    RegisterFormClass(TFormClassOf<TFormFlowPattern>(), QString());
    // The pattern dialog is opened by the patterns window only.
    RegisterFormClass(TFormClassOf<TFormFlowPatternObject>(), QStringLiteral("Объекты бизнес процедур"));
    registerScriptExecutiveWindow();
    registerExchangeWindows();
}
