#pragma once
// "Разноска платежей" (12091): how the payments of a period were allocated
// to the debts, of one organisation or of all, by the report's script.
#include "fin_pd_money_doc2.h"
#include "flow_base_report_fast.h"

class GridButtonEdit;
class GridDateEdit;

class TFormFinRepMoneyLine2Org : public TFormBaseReportFast
{
    Q_OBJECT
    VELTRA_FORM(TFormFinRepMoneyLine2Org)
public:
    TFormFinRepMoneyLine2Org(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyLine2Org::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinMoneyLine2OrgList::staticMetaObject; }
    static int GetTreeNum() { return 12091; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }

    bool UsesPeriod() const override { return true; }
    TDateTime GetDateFrom() const override;
    TDateTime GetDateTo() const override;
    // The period check may speak; the settings may be left in any case.
    bool CheckSettings() override;
    void AddScriptVariables(TfsScript &Script) override;

    // The organisation from the counterparty book (6001).
    void ChooseOrg();

    TObjectID OrgID = 0;
    GridDateEdit *edDatBeg, *edDatEnd;
    GridButtonEdit *edOrg;
};
