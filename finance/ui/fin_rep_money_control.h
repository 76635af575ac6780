#pragma once
// "Таблица баланса" (51032): the debt-control records of a period, of one
// organisation or of all, on the grid page.
#include "fin_pd_money_control.h"
#include "data_field.h"
#include "flow_base_report.h"

class GridButtonEdit;
class GridDateEdit;
class QCheckBox;

class TFormFinRepMoneyControl : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormFinRepMoneyControl)
public:
    TFormFinRepMoneyControl(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdMoneyControl::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdMoneyControlList::staticMetaObject; }
    static int GetTreeNum() { return 51032; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int GetReportPages() override { return 2; }
    bool UsesPeriod() const override { return true; }
    TDateTime GetDateFrom() const override;
    TDateTime GetDateTo() const override;
    bool CheckSettings() override;
    void RefreshData() override;
    void GetTitleMacro(const QString &Name, QString &Value) override;

    // The organisation from the counterparty book (6001).
    void ChooseOrg();

    TObjectID OrgID = 0;
    GridDateEdit *edDatBeg, *edDatEnd;
    GridButtonEdit *edOrg;
    QCheckBox *cbOnlyOpen;

protected:
    // Adds a read-only grid column over Field, declaring the field as Type.
    void AddColumn(const char *Field, const char *Caption, int Width, FieldType Type, int Band = -1);
    int SaldoBand = -1;
};
