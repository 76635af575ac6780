#pragma once
// "Договор": the service contract dialog over its pages, with the linked
// finance contract's terms; the dialogs with agreed prices add the page of
// price rows, which fixes the counterparty's role once it has rows.
#include "fin_pd_ent_contract.h"
#include "form_base_db.h"
#include "frame_base_grid.h"

class QPushButton;
class QTabWidget;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBMemo;
class TqdlDBPickEdit;
class TFrameOrgParams;

// The agreed price rows of a contract.
class TFrameFinEntAgrementPricing : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameFinEntAgrementPricing(QWidget *AOwner = nullptr);
    virtual const QMetaObject *RowClass() const { return &TpdFinEntAgreementPricing::staticMetaObject; }
    // The rows of Contract, read from the database.
    void Load(TpdFinEntContract *Contract);
    int RowCount() const;
    // A new row takes the contract, the finance contract's term and currency.
    std::function<void(TpdFinEntAgreementPricing *)> OnNewRow;
    std::function<void()> OnRowsChanged;

protected:
    void addColumn(const char *Field, const char *Caption, int Width, bool ReadOnly, int Kind);
    std::unique_ptr<TPDList> m_rows;
};

class TFrameFinEntAgrementPricingUslugi : public TFrameFinEntAgrementPricing
{
    Q_OBJECT
public:
    explicit TFrameFinEntAgrementPricingUslugi(QWidget *AOwner = nullptr);
    const QMetaObject *RowClass() const override { return &TpdFinEntAgreementPricingUslugi::staticMetaObject; }
};

class TFormFinEntContractNewDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntContractNewDlg)
public:
    TFormFinEntContractNewDlg(QWidget *AOwner, const QString &Section);
    ~TFormFinEntContractNewDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdFinEntContract::staticMetaObject; }

    void InitDialog() override;
    // The close date of a new finance contract, and the advance payment.
    bool CheckBeforeSave() override;
    bool Save() override;
    // A typed counterparty name: found, chosen, or added on the user's word.
    void OrgNameSetText(const QString &Text);
    void OpenAttachment();
    // "Реквизиты контрагента": the counterparty's parameter values, read again.
    void RefreshOrgParams();
    // A parameter double-clicked: the counterparty opened for editing.
    void OrgParamsDblClick();

    TpdFinEntContract *Contract() const { return qobject_cast<TpdFinEntContract *>(EditObject); }

    QTabWidget *Pages;
    QWidget *pgAgreedPrices;
    TqdlDBEdit *edNum, *edNumContract, *edContractName, *edPSum, *edPercentNds, *edDayPay, *edPSumOpl, *edAttachment;
    TqdlDBDateEdit *edDatReg, *edDatBeg, *edDatEnd, *edDeliveDat;
    TqdlDBButtonEdit *edOrg, *edPdr, *edCurrency, *edContractType;
    TqdlDBPickEdit *edFormulaOrg;
    TqdlDBMemo *edInfoContact, *edRem;
    QPushButton *btAttachment, *btOpenAttachment;
    TFrameFinEntAgrementPricing *FramePricing = nullptr;
    TFrameOrgParams *FrameOrgParams;

protected:
    // The price rows' page, for the dialogs that have one.
    void addPricingPage(TFrameFinEntAgrementPricing *Frame);
    void applyRowLocks();

private:
    std::unique_ptr<TPDList> m_orgParams;
};

class TFormFinEntContractAgreementPricingDlg : public TFormFinEntContractNewDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntContractAgreementPricingDlg)
public:
    TFormFinEntContractAgreementPricingDlg(QWidget *AOwner, const QString &Section);
};

class TFormFinEntContractNewDlgUslugi : public TFormFinEntContractNewDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntContractNewDlgUslugi)
public:
    TFormFinEntContractNewDlgUslugi(QWidget *AOwner, const QString &Section);
};

void registerFinEntContractNewDialogs();
