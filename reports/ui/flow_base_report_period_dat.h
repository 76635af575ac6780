#pragma once
// TFormBaseReportPeriodDat, the base report window with a date period on its
// settings page ("Период": from EdDatBeg to EdDatEnd, both empty at first).
// The user leaves the settings only with a period whose start is not after
// its end; the focus goes to the date that is wrong. Reports over a period
// derive from it and read the period through GetDateFrom and GetDateTo.
#include "flow_base_report.h"

class GridDateEdit;
class QGroupBox;

class TFormBaseReportPeriodDat : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseReportPeriodDat)
public:
    TFormBaseReportPeriodDat(QWidget *AOwner, const QString &Section);

    bool UsesPeriod() const override { return true; }
    // The dates of the edits; an empty edit (or one that holds no date) gives -1.
    TDateTime GetDateFrom() const override;
    TDateTime GetDateTo() const override;
    bool CheckSettings() override;

    QGroupBox *GroupBoxPeriod;
    GridDateEdit *EdDatBeg, *EdDatEnd;
};
