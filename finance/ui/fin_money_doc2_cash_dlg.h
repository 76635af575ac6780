#pragma once
// The cash dialogs of money documents over the older grid: internal
// payments (a department and a person on the other side), settlements with
// employees against their debts, and cash payments with a counterparty.
// The lines never hold more than the document.
#include "fin_pd_money_doc2.h"
#include "flow_doc_dlg.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class TqdlDBButtonEdit;
class TqdlDBEdit;
class TqdlDBMemo;

class TFormFinMoneyDoc2CashDlg : public TFormFlowDocCurDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2CashDlg)
public:
    TFormFinMoneyDoc2CashDlg(QWidget *AOwner, const QString &Section);
    ~TFormFinMoneyDoc2CashDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDoc2::staticMetaObject; }
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    bool Save() override;
    bool KeepControlState(const QString &ControlName) const override;
    void InitDialog() override;
    bool CanEditReadOnly() const override { return true; }

    virtual void UpdateHeadReadOnly();
    virtual void AddVatLine();

    TpdFinMoneyDoc2 *MoneyDoc() const;
    TpdFinMoneyLine2Org *CurrentLine() const;
    bool Distributing() const;
    void InsertExecute();
    void DeleteExecute();
    void edNumButtonClick();
    void edSumInKassaButtonClick();
    void edPSumCurrButtonClick();
    void DBGridEnter();
    // Typed names of the other side.
    void DatasetHeadPdrSrcNameSetText(const QString &Text);
    void DatasetHeadMolSrcNameSetText(const QString &Text);

    TqdlDBButtonEdit *edOrgSobstv, *edPdrSrc, *edMol, *edMolSrc, *edOrgTgt, *edpFoundation, *DBFinArticle;
    TqdlDBEdit *edPsum, *edPSumOst, *edSumInKassa, *edX;
    TqdlDBMemo *edRem;
    QCheckBox *cbAuto;
    QGroupBox *gbAccountant;
    TqdlDBButtonEdit *edFinBalance, *edFinBalanceMol, *edFinAnalytics;
    TqdlDBEdit *edWireKurs, *edPSumCurr;
    QAction *aX;

protected:
    void FormShow() override;
    void addHeadRow(const QString &Caption, QWidget *Control);
    void setColumnVisible(const QString &Field, bool Visible);
    void reopenLines(TObjectID Locate = 0);
    // The rule of every posted line: never more on the lines than the document holds.
    virtual void BeforePostLine();
    virtual void AfterPostLine() {}
    bool m_enteringLines = false;
};

// Settlements with employees against their debt records.
class TFormFinMoneyDoc2CashMolDlg : public TFormFinMoneyDoc2CashDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2CashMolDlg)
public:
    TFormFinMoneyDoc2CashMolDlg(QWidget *AOwner, const QString &Section);
    void InitDialog() override;
    virtual void UpdateDistribView();
    virtual int GetDebtListMode() const { return 6; }
    virtual qint64 GetDebtOwnerId() const;
    void DBGridMoneyControlTypeDocButtonClick();
    void RefreshSumWithoutNds();

    QLabel *lbSumWithoutNds;

protected:
    void FormShow() override;
    void BeforePostLine() override;
    void AfterPostLine() override;
};

// Cash payments with a counterparty.
class TFormFinMoneyDoc2CashOrgDlg : public TFormFinMoneyDoc2CashMolDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2CashOrgDlg)
public:
    TFormFinMoneyDoc2CashOrgDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormFinMoneyDoc2CashMolDlg::GetRevision() + QStringLiteral("$Revision:1.2$"); }
    bool KeepControlState(const QString &ControlName) const override;
    void InitDialog() override;
    void UpdateHeadReadOnly() override;
    void AddVatLine() override;
    void UpdateDistribView() override;
    int GetDebtListMode() const override { return 5; }
    qint64 GetDebtOwnerId() const override;

    TqdlDBButtonEdit *edOrg;
    TqdlDBEdit *edRateNDS, *edPsumNDS;
};

void registerFinMoneyDoc2CashDialogs();
