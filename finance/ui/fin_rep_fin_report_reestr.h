#pragma once
// "Реестр" (12011): the financial report's settings over its own script and
// template, one row per payment line.
#include "fin_rep_fin_report.h"

class TFormFinRepFinReportReestr : public TFormFinRepFinReport
{
    Q_OBJECT
    VELTRA_FORM(TFormFinRepFinReportReestr)
public:
    TFormFinRepFinReportReestr(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 12011; }
};
