#pragma once
// The payment-document dialogs: the national order, the currency order, the
// request and the application share one layout (payer and recipient with
// their accounts and banks, sum and VAT, purpose, foundation, urgency); each
// member adds or hides fields. A new order is numbered, dated and saved the
// moment its dialog opens; Cancel gives its number back.
#include "bank_pd_doc_cur.h"
#include "bank_pd_doc_pt.h"
#include "form_base_grid_dlg.h"
#include "frame_base_grid.h"

class QComboBox;
class QFormLayout;
class QGroupBox;
class QTabWidget;
class QPushButton;
class TqdlDBButtonEdit;
class QCheckBox;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBMemo;
class TqdlDBPickEdit;
class TqdlDBNsiEdit;
class TFrameOrgParams;

class TFormBankDocDlg : public TdlgBaseDetailsDB
{
    Q_OBJECT
    VELTRA_FORM(TFormBankDocDlg)
public:
    TFormBankDocDlg(QWidget *AOwner, const QString &Section);
    ~TFormBankDocDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdBankPdDoc::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    TpdBankPdDoc *Order() const { return qobject_cast<TpdBankPdDoc *>(EditObject); }

    // The list mode of the account pickers and lookups.
    virtual int GetAccountListMode() const { return 6; }
    // The VAT of the contract rows before saving; every sum passes here.
    virtual bool CheckContractSums(double Sum) { (void)Sum; return true; }
    // The constants of the purpose's and the comment's maximum lengths.
    virtual QString DescriptionConstant() const { return QStringLiteral("DescriptionLenght"); }
    virtual QString DescriptionAddConstant() const { return QStringLiteral("DescriptionAddLenght"); }
    virtual QString RecipientConstant() const { return QStringLiteral("TFormBankDocDlg_OrgID"); }

    void InitDialog() override;
    bool CheckBeforeSave() override;
    bool Save() override;

    // "Печать" (F9): checks, offers to save a changed order, prints it by its process.
    void BitBtnPrintClick();
    // Ctrl+S: saves and commits without closing.
    void aSaveExecute();
    void edpOrgCurrentNameButtonClick();
    void edpOrgNameButtonClick();
    void edpSrcOrgAccountButtonClick();
    void edpTgtOrgAccountButtonClick();
    void edAcctransferButtonClick();
    void edFoundationButtonClick();
    // A typed recipient name: the counterparties whose name begins with it
    // (a chooser when several); none keeps the recipient there.
    void DatasetHeadOrgNameSetText(const QString &Text);
    // A typed payer or recipient account: that party's accounts whose number
    // begins with it (a chooser when several); none keeps the account there.
    void DatasetHeadBankSrcBankAccSetText(const QString &Text);
    void DatasetHeadBankTgtBankAccSetText(const QString &Text);
    // The parameter values of the payer or the recipient, read anew.
    void RefreshOrgParams(TFrameOrgParams *Frame);
    // The recipient's card, edited; its parameters read anew.
    void RecipientParamsDblClick();
    // The cards of the payer's and the recipient's banks.
    void edSrcBankNameButtonClick();
    void edTgtBankNameButtonClick();
    // The payer's account: its currency and the balance account of its bank service.
    void ApplyPayerAccount();
    // The recipient's only account in the order's currency, else none.
    void SetRecipientAccount();
    // A maximum length of N characters: "DescriptionLenght" and the others, 2000 without one.
    static int PurposeLength(const QString &Constant);

    QTabWidget *PageControl2, *PageControl3;
    TqdlDBEdit *edNum, *edSumma, *edPercentNds, *edNds, *edBalanceArticle, *edSrcBankCity, *edSrcBankKod,
        *edUnn, *edTgtBankCity, *edTgtBankKod, *edNumPlat, *edKodPlat, *edUnnThird, *edMol;
    TqdlDBDateEdit *edDat, *edTermPlat;
    QCheckBox *cbExpress;
    TqdlDBButtonEdit *edpCurrency, *edpOrgCurrentName, *edpSrcOrgAccount, *edSrcBankName, *edpOrgName,
        *edpTgtOrgAccount, *edTgtBankName, *edAcctransfer, *edFoundation;
    TqdlDBMemo *edDescription, *edDescriptionAdd;
    TqdlDBPickEdit *edPerevodZaShet;
    QGroupBox *gbNds, *gbRecipient, *gbPayer;
    QPushButton *BitBtnPrint;
    QAction *aSave;
    // "Параметры плательщика", "Параметры получателя".
    TFrameOrgParams *FramePayerParams, *FrameRecipientParams;

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *Event) override;
    QFormLayout *HeadLayout;
    QWidget *PurposeTab;
    QFormLayout *PurposeLayout;
    // The bank's card; the order counts as changed after it.
    void openBankCard(TObjectID Bank);

private:
    void limitMemo(TqdlDBMemo *Memo, int Length);
    int m_descriptionLength = 2000, m_descriptionAddLength = 2000;
    std::unique_ptr<TPDList> m_payerParams, m_recipientParams;
};

// "Паспорт сделки": the deal-passport rows of a currency order.
class TFrameDocCurDetails : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameDocCurDetails(QWidget *AOwner = nullptr);
    // The passport number from the generic book's "BANK_DETAILS" rows, by name.
    void PsNumberButtonClick();
};

class TFormBankDocCurrDlg : public TFormBankDocDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormBankDocCurrDlg)
public:
    TFormBankDocCurrDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankPdDocCur::staticMetaObject; }
    static QString GetRevision() { return TFormBankDocDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    QString DescriptionConstant() const override { return QStringLiteral("DescriptionLenghtCur"); }
    QString DescriptionAddConstant() const override { return QStringLiteral("DescriptionAddLenghtCur"); }
    QString RecipientConstant() const override { return QStringLiteral("TFormBankDocCurrDlg_OrgID"); }
    void InitDialog() override;
    TpdBankPdDocCur *CurOrder() const { return qobject_cast<TpdBankPdDocCur *>(EditObject); }

    // A typed correspondent account: the accounts at the recipient's bank
    // whose number begins with it (a chooser when several); none keeps the one there.
    void DatasetHeadBankAccCorrAccCorrSetText(const QString &Text);
    // The correspondent accounts at the recipient's bank.
    void edBankAccCorrAccCorrButtonClick();
    // The card of the correspondent bank.
    void edBankAccCorrBankCorrNameEngButtonClick();

    TqdlDBPickEdit *edDocType, *edDocLang;
    // The country codes of the payer's bank, the recipient and its bank; the SWIFT of that bank.
    TqdlDBEdit *edSrcBankCountry, *edOrgCountry, *edTgtBankCountry, *edTgtBankSwift;
    // "Корреспондентский счет".
    QGroupBox *gbBankAccCorr;
    TqdlDBButtonEdit *edBankAccCorrAccCorr, *edBankAccCorrBankCorrNameEng;
    TqdlDBEdit *edCorrCity, *edCorrKod, *edCorrCountry, *edCorrSwift;
    // "Признак оплаты" and "Код поступления товаров": rows of the generic book.
    TqdlDBNsiEdit *edPaymentCode, *edRgCode;
    TqdlDBEdit *edPaymentCodeName;
    QComboBox *edVidPlat;
    TqdlDBButtonEdit *edCurrencyKonv;
    TqdlDBEdit *edKursKonv, *edPSumKonv;
    // "Дополнительно": the currency-control fields.
    TqdlDBEdit *edInfo1, *edInfo6, *edInfo2, *edInfo8, *edInfo3, *edKodVO;
    TFrameDocCurDetails *FrameDocCurDetails;

protected:
    // Outside view mode the delivery kind, then the number when it shows.
    void FormShow() override;
};

class TFormBankDocDlgTr : public TFormBankDocDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormBankDocDlgTr)
public:
    TFormBankDocDlgTr(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankPdDocPT::staticMetaObject; }
    void InitDialog() override;

    QComboBox *cbAcept;
};

class TFormBankDocRequestDlg : public TFormBankDocDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormBankDocRequestDlg)
public:
    TFormBankDocRequestDlg(QWidget *AOwner, const QString &Section);
    QString DescriptionConstant() const override { return QStringLiteral("DescriptionLenghtRequest"); }
    QString DescriptionAddConstant() const override { return QString(); }
};

void registerBankDocDialogs();
