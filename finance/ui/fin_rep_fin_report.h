#pragma once
// "Финансовый отчет" (12090): the money documents of a period in one
// currency, computed by the report's script from the settings, which reach
// it as text variables (and the query as bound values).
#include "fin_pd_money_doc.h"
#include "flow_base_report_fast.h"

class GridButtonEdit;
class GridDateEdit;

class TFormFinRepFinReport : public TFormBaseReportFast
{
    Q_OBJECT
    VELTRA_FORM(TFormFinRepFinReport)
public:
    TFormFinRepFinReport(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDocContract::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinMoneyDocContractList::staticMetaObject; }
    static int GetTreeNum() { return 12090; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }

    bool UsesPeriod() const override { return true; }
    TDateTime GetDateFrom() const override;
    TDateTime GetDateTo() const override;
    // Both dates and a currency, else "Не все поля заполнены".
    bool CheckSettings() override;
    void AddScriptVariables(TfsScript &Script) override;
    // "DatBeg", "DatEnd" and "Currency" of the template; false for other names.
    bool ResolveVariable(const QString &Name, QVariant &Value) const;

    // The currency's button: the currency book (6009) by "id;kod".
    void ChooseCurrency();
    // Leaving the currency edit: the typed code finds the currency, or clears it.
    void CurrencyExit();

    TObjectID CurrencyID = 0;
    GridDateEdit *edDatBeg, *edDatEnd;
    GridButtonEdit *edCurrency;

protected:
    void FormShow() override;

private:
    bool m_bound = false;
};

// Registers the financial report and its register, the payment allocation,
// the operational balance, the penalty reconciliation and the older cash book.
void registerFinReportWindows();
