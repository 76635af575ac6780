/*
 * Builds a settings page with two date edits and turns them into a period for the report. A change
 * in the text of either edit marks the report as changed. GetDateFrom and GetDateTo both read
 * through dateOf, while CheckSettings takes its verdict from PeriodCheckResult and moves the focus
 * to the date to correct.
 */
#include "flow_base_report_period_dat.h"
#include "grid_editors.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
TDateTime dateOf(const GridDateEdit *Edit)
{
    bool ok = false;
    const QVariant v = Edit->value(&ok);
    // A date counts only when the edit reports ok and the value is not null; otherwise -1 stands
    // for no date, so test for it before calculating.
    return ok && !v.isNull() ? dt::fromDate(v.toDate()) : -1;
}
} // namespace

TFormBaseReportPeriodDat::TFormBaseReportPeriodDat(QWidget *AOwner, const QString &Section)
    : TFormBaseReport(AOwner, Section)
{
    auto *lay = new QVBoxLayout(TabSheetSetting);
    GroupBoxPeriod = new QGroupBox(QStringLiteral("Период"), TabSheetSetting);
    GroupBoxPeriod->setObjectName(QStringLiteral("GroupBoxPeriod"));
    auto *grid = new QGridLayout(GroupBoxPeriod);
    EdDatBeg = new GridDateEdit(GridEditorKind::Date, false, GroupBoxPeriod);
    EdDatBeg->setObjectName(QStringLiteral("EdDatBeg"));
    EdDatEnd = new GridDateEdit(GridEditorKind::Date, false, GroupBoxPeriod);
    EdDatEnd->setObjectName(QStringLiteral("EdDatEnd"));
    grid->addWidget(new QLabel(QStringLiteral("c"), GroupBoxPeriod), 0, 0);
    grid->addWidget(EdDatBeg, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("по"), GroupBoxPeriod), 0, 2);
    grid->addWidget(EdDatEnd, 0, 3);
    grid->setColumnStretch(4, 1);
    lay->addWidget(GroupBoxPeriod);
    lay->addStretch(1);
    // Another period makes another report.
    for (GridDateEdit *e : {EdDatBeg, EdDatEnd})
        connect(e->lineEdit(), &QLineEdit::textChanged, this, [this] { MarkChanged(); });
}

TDateTime TFormBaseReportPeriodDat::GetDateFrom() const { return dateOf(EdDatBeg); }

TDateTime TFormBaseReportPeriodDat::GetDateTo() const { return dateOf(EdDatEnd); }

bool TFormBaseReportPeriodDat::CheckSettings()
{
    // PeriodCheckResult is read after the base check has run; the base's return value is not used.
    // Codes -1 and -3 lead to the start date, -2 to the end date.
    TFormBaseReport::CheckSettings();
    switch (PeriodCheckResult) {
    case -1:
    case -3: EdDatBeg->lineEdit()->setFocus(); return false;
    case -2: EdDatEnd->lineEdit()->setFocus(); return false;
    default: return true;
    }
}
