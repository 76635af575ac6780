#include "reports_ui_register.h"
#include "flow_base_report_pattern.h"
#include "flow_base_report_pattern_int.h"
#include "flow_reports.h"
#include "flow_reports_dlg.h"
#include "form_registry.h"

void registerReportsUiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFormClass(TFormClassOf<TFormBaseReportPatternInt>(), QStringLiteral("Базовая форма для отчетов"));
    // Found by name by the shell (report nodes without a class of their own)
    // and by the print launcher (print entries "-<code>").
    RegisterFormClass(TFormClassOf<TFormBaseReportPattern>(), QStringLiteral("Отчет с параметрами"));
    RegisterBaseDialogForm(TFormClassOf<TFormFlowReportsDlg>(), QStringLiteral("Отчет"));
    RegisterFormClass(TFormClassOf<TFormFlowReports>(), QStringLiteral("Архив печатных форм"));
}
