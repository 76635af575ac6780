#pragma once
// "Балансовый отчет" (12078): the balance per organisation, computed by the
// report's query script from the settings, which reach the script as typed
// variables (and the query as bound values).
#include "flow_base_report_pattern_int.h"

class GridButtonEdit;
class GridDateEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class TFrameOrgFilter;
class QFormLayout;

class TFormFinBalanceRepInt : public TFormBaseReportPatternInt
{
    Q_OBJECT
    VELTRA_FORM(TFormFinBalanceRepInt)
public:
    TFormFinBalanceRepInt(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 12078; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision() { return TFormBaseReportPatternInt::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    bool UsesPeriod() const override { return true; }
    TDateTime GetDateFrom() const override;
    TDateTime GetDateTo() const override;
    // The window's settings in place of the system variables.
    void AddSystemVariables(TfsScript &Script) override;

    void ChooseCurrency();
    void ChooseTask();
    void ChooseOrgTree();
    void ChooseOwner();
    void AddOrganisations();

    TObjectID CurrencyID = 0, TaskID = 0, OrgTreeID = 0;
    GridDateEdit *edDatBeg, *edDatEnd;
    GridButtonEdit *edCurrency, *edTask, *edOrgTree, *edOwner;
    QCheckBox *cbDebtor;
    QComboBox *cbTypeX;
    QLabel *lbTypeX;
    TFrameOrgFilter *OrgFilter;
    QAction *aX;
    QFormLayout *SettingsLayout;

protected:
    void FormShow() override;
    // Leaving the settings needs a period and a currency.
    bool PageChanging(int From, int To) override;

private:
    bool m_bound = false;
};
