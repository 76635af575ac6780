/*
 * Reuses the financial report's whole window and replaces its title.
 */
#include "fin_rep_fin_report_reestr.h"

TFormFinRepFinReportReestr::TFormFinRepFinReportReestr(QWidget *AOwner, const QString &Section)
    : TFormFinRepFinReport(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Реестр"));
}
