/*
 * Calls the registration functions one after another, the framework's first and the shell's last,
 * and between them gives the task-tree code a reader for business processes. The calls fill shared
 * registries, so their order is part of the behaviour and a new module needs a deliberate place in
 * it.
 */
#include "program_modules.h"
#include "bank_register.h"
#include "bank_ui_register.h"
#include "docflow_register.h"
#include "docflow_ui_register.h"
#include "finance_register.h"
#include "finance_ui_register.h"
#include "flow_pd_processes.h"
#include "flow_process_defs.h"
#include "form_class_browser.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "fw_dm_object.h"
#include "fw_register.h"
#include "login_frames.h"
#include "refbooks_register.h"
#include "refbooks_ui_register.h"
#include "rental_register.h"
#include "rental_ui_register.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "shell_first_start.h"
#include "shell_register.h"

void registerProgramModules()
{
    registerFrameworkModule();
    registerFrameworkUiModule();
    registerRefbooksModule();
    registerFinanceModule();
    registerRentalModule();
    registerBankModule();
    registerFormsModule();
    registerFormsUiModule();
    registerRefbooksUiModule();
    registerBankUiModule();
    registerFinanceUiModule();
    registerRentalUiModule();
    registerDocflowModule();
    registerDocflowUiModule();
    registerReportsModule();
    registerReportsUiModule();
    // The processes of the initial task tree are read by the engine.
    TaskTreeProcessReader() = [](TDMSession *Session, const QDomElement &Process, qint64 NodeID) {
        // Only stored now and run when the task tree asks for it. The process object is local to
        // the call, so nothing may keep a pointer to it afterwards.
        TpdProcessIn p(Session);
        ReadProcessXml(&p, Process, NodeID);
    };
    registerShellModule();
    registerShellWindows();
}
