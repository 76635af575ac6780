#pragma once
// The dialog of a money document with a counterparty: the document's sum is
// spread over the counterparty's debt records, prepayments or plain
// articles, one line each. The arithmetic belongs to the document; the
// dialog decides when it runs and what the user is asked. Five kinds of
// document reuse it with small differences.
#include "fin_pd_money_doc2.h"
#include "fin_pd_money_doc2_kinds.h"
#include "flow_doc_dlg.h"

class QGroupBox;
class QLabel;
class TqdlDBButtonEdit;
class QCheckBox;
class TqdlDBEdit;
class TqdlDBMemo;
class TqdlDBPickEdit;

class TFormFinMoneyDoc2OrgDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2OrgDlg)
public:
    TFormFinMoneyDoc2OrgDlg(QWidget *AOwner, const QString &Section);
    ~TFormFinMoneyDoc2OrgDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDoc2::staticMetaObject; }
    static QString GetRevision() { return TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.3$"); }

    bool CheckBeforeSave() override;
    bool Save() override;
    bool KeepControlState(const QString &ControlName) const override;
    void InitDialog() override;
    bool CanEditReadOnly() const override { return true; }
    bool GetAllowHeadReadOnly() const override { return true; }

    // ---- what the kinds change
    virtual bool ShowSumInKassa() const { return true; }
    // The currency the debt chooser lists.
    virtual qint64 GetLineCurrencyId();
    virtual void DocumentShown() {}
    virtual void LinesEntered();
    virtual void AfterDebtChosen(TpdFinMoneyLine2Org *Line) { (void)Line; }
    virtual void UpdateDistribView();
    virtual QString GetDebtFilterText() const { return QString(); }

    TpdFinMoneyDoc2 *MoneyDoc() const;
    TpdFinMoneyLine2Org *CurrentLine() const;
    bool Distributing() const;
    void RefreshPSumOst();
    // The debt chooser for the current line; further records get lines of their own.
    void ChooseDebts();
    void MakePrepayLine(TpdFinMoneyLine2Org *Line);
    void WarnContractCurrency(TpdFinMoneyLine2Org *Line);

    // "Добавить": a line, and with "Баланс" its debts at once.
    void InsertExecute();
    void DeleteExecute();
    void NewDocClick();
    void btAddPrePayClick();
    void cbAutoChange();
    void edSumInKassaButtonClick();
    void edPSumCurrButtonClick();
    void edpFoundationButtonClick();
    void DatasetHeadOrgNameSetText(const QString &Text);

    TqdlDBButtonEdit *edOrgSobstv, *edpMol, *OrgName, *edpCurrency, *edpFoundation, *DBFinArticle;
    TqdlDBPickEdit *edpTypeOpl;
    TqdlDBEdit *edCourse, *Psum, *edPSumOst, *edSumInKassa, *edX;
    TqdlDBMemo *mRem;
    QCheckBox *cbAuto;
    QGroupBox *gbAccountant;
    TqdlDBButtonEdit *edpFinBalance, *edFinBalanceMol, *edAnalytics;
    TqdlDBEdit *edDatWire, *edWireKurs, *edPSumCurr;
    QLabel *lbSumInKassa, *lbOrgSobstv;
    QPushButton *NewDoc;
    QAction *btAddPrePay, *aX, *aNewDoc;

protected:
    void FormShow() override;
    // The header row of Caption with Control.
    void addHeadRow(const QString &Caption, QWidget *Control);
    int column(const QString &Field) const;
    void setColumnVisible(const QString &Field, bool Visible);
    void reopenHead() { Binder->Refresh(); }
    void reopenLines(TObjectID Locate = 0);
    // The line the chooser was opened for, and its contract at the start of a new line.
    TObjectID m_rememberedContract = 0;
    bool m_enteringLines = false;

    TFormStorage *settings();

private:
    void lineButtonClicked(int Column);
    void writeSettings();
    QString m_section;
    std::unique_ptr<TFormStorage> m_settings;
};

// Opened on a transfer document whose parent is the annulled document.
class TFormFinMoneyDoc2DlgTransfer : public TFormFinMoneyDoc2OrgDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2DlgTransfer)
public:
    TFormFinMoneyDoc2DlgTransfer(QWidget *AOwner, const QString &Section);
    void edMoneyDocParentButtonClick();
    TqdlDBButtonEdit *edMoneyDocParent;
};

// Lines in other currencies than the document.
class TFormFinMoneyDoc3OrgDlg : public TFormFinMoneyDoc2OrgDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc3OrgDlg)
public:
    TFormFinMoneyDoc3OrgDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormFinMoneyDoc2OrgDlg::GetRevision() + QStringLiteral("$Revision:1.3$"); }
    qint64 GetLineCurrencyId() override { return 0; }
    void UpdateDistribView() override;
    void CurButtonClick();
};

// A bank statement: own and counterparty accounts, VAT inside the sum.
class TFormFinMoneyDoc2BankDlg : public TFormFinMoneyDoc2OrgDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2BankDlg)
public:
    TFormFinMoneyDoc2BankDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDoc2Bank::staticMetaObject; }
    static QString GetRevision() { return TFormFinMoneyDoc2OrgDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    bool ShowSumInKassa() const override { return false; }
    void InitDialog() override;
    bool Save() override;
    void UpdateDistribView() override;
    void RefreshSumWithoutNds();

    TqdlDBButtonEdit *edBankAcc, *edBankAccOrg;
    TqdlDBEdit *edBankKod, *edRateNds, *edPsumNds, *edSumWithoutNds;

protected:
    void FormShow() override;
};

// A movement on the own bank account, outgoing.
class TFormFinMoneyDoc2OrgBankDlg : public TFormFinMoneyDoc2OrgDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2OrgBankDlg)
public:
    TFormFinMoneyDoc2OrgBankDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDoc2BankCredit::staticMetaObject; }
    TqdlDBButtonEdit *edBankAccOrg;
};

// Payments to employees from the bank account: the counterparty is a person's name.
class TFormFinMoneyDoc2OrgBankEmployesDlg : public TFormFinMoneyDoc2OrgBankDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2OrgBankEmployesDlg)
public:
    TFormFinMoneyDoc2OrgBankEmployesDlg(QWidget *AOwner, const QString &Section);
    void OrgNameButtonClick();
    TqdlDBButtonEdit *edBankAcc;
};

// "Новый" of the money dialogs: the document is checked, saved and
// committed, and the dialog goes on with a new one made from it (a new
// identifier, date and number, the insert defaults); Shown runs last.
void StartNextMoneyDoc(TFormBaseCxGrid *Form, const std::function<void()> &Shown);

void registerFinMoneyDoc2OrgDialogs();
