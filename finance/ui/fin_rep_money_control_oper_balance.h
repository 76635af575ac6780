#pragma once
// "Балансовый отчет" (12074), the operational balance: the debt-control
// records of the chosen contracts over a period, each with the statement
// lines that paid it, on the printed form.
#include "fin_pd_bank_docs.h"
#include "fin_pd_money_control.h"
#include "flow_base_report.h"
#include <memory>

class GridButtonEdit;
class GridDateEdit;
class QCheckBox;
class TDataSetModel;
class TfrxDataSource;
class TFinFrameContract;
class TPDListDataset;

class TFormRepFinMoneyControlOperBalance : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormRepFinMoneyControlOperBalance)
public:
    TFormRepFinMoneyControlOperBalance(QWidget *AOwner, const QString &Section);
    ~TFormRepFinMoneyControlOperBalance() override;
    static const QMetaObject *GetPDClass() { return &TpdMoneyControl::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdMoneyControlList::staticMetaObject; }
    static int GetTreeNum() { return 12074; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int GetReportPages() override { return 4; }
    bool UsesPeriod() const override { return true; }
    TDateTime GetDateFrom() const override;
    TDateTime GetDateTo() const override;
    // An end before the start keeps the settings ("Некоректный период.").
    bool CheckSettings() override;
    void RefreshData() override;
    // "Caption" (any letter case): the report's title with its period and organisation.
    bool ResolveVariable(const QString &Name, QVariant &Value) const;

    // The organisation from the counterparty book (6001); the contract
    // filter then offers that organisation's contracts.
    void ChooseOrg();
    void ClearOrg();
    // The statement lines that paid the current record; empty without one.
    TpdBankSrcContractList *CurrentPayments();

    TObjectID OrgID = 0;
    GridDateEdit *edDatBeg, *edDatEnd;
    GridButtonEdit *edOrg;
    QCheckBox *cbOnlyPaid;
    TFinFrameContract *ContractFilter;
    // The statement lines of every record of the list (the printed form's
    // detail "frDBDataSetDetail", tied to its record by MoneyControlId).
    TReportListHolder Payments;
    TPDListDataset *PaymentsDataset;

protected:
    void FormShow() override;

private:
    TDataSetModel *m_paymentsModel;
    std::shared_ptr<TfrxDataSource> m_paymentsSource;
    TReportListHolder m_current;
    bool m_bound = false;
};
