#pragma once
// Mutual offsets: the first line holds the debt being closed, every further
// line an opposite record that closes it; no money moves. The document's
// sum is the debt line's and must equal the closing lines' total.
#include "fin_pd_money_doc2.h"
#include "flow_doc_dlg.h"

class TqdlDBButtonEdit;
class TqdlDBEdit;
class TqdlDBPickEdit;
class QAction;

class TFormFinMoneyDoc2VzDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2VzDlg)
public:
    TFormFinMoneyDoc2VzDlg(QWidget *AOwner, const QString &Section);
    ~TFormFinMoneyDoc2VzDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyDoc2::staticMetaObject; }
    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void InitDialog() override;
    bool Save() override;
    bool GetAllowHeadReadOnly() const override { return true; }

    // The debit/credit kind the closing records must have.
    virtual int GetClosingKind();
    // Whose debts the debt line chooses from.
    virtual qint64 GetDebtOwnerId();

    void DBGridMoneyControlTypeDocButtonClick();
    void InsertExecute();
    void EditExecute();
    void DeleteExecute();
    void DBGridPsumCurChange();
    void aXExecute();
    void WarnDeleteClosingFirst();

    TpdFinMoneyDoc2 *MoneyDoc() const;
    TpdFinMoneyLine2Org *CurrentLine() const;
    TpdFinMoneyLine2Org *DebtLine() const;
    // PsumCur of the closing lines, Except left out.
    double ClosingSum(const TpdFinMoneyLine2Org *Except = nullptr) const;

    TqdlDBButtonEdit *OrgName;
    TqdlDBPickEdit *edpTypeOpl;
    TqdlDBEdit *Psum, *edX;
    QAction *aX;

protected:
    void FormShow() override;
    void reopenHead();
    void reopenLines(TObjectID Locate = 0);
    // The debt list in mode 5 for the current line; the chosen record, or 0.
    TObjectID chooseRecord(const QVariantList &ModeValue);
    // A record with a balance of 0 or more is taken out, any other in.
    static void setLineAmount(TpdFinMoneyLine2Org *Line, double Amount);
    void refreshPSumOst();
};

// Advances set against debts of the same side.
class TFormFinMoneyDoc2VzPrepayDlg : public TFormFinMoneyDoc2VzDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2VzPrepayDlg)
public:
    TFormFinMoneyDoc2VzPrepayDlg(QWidget *AOwner, const QString &Section);
    int GetClosingKind() override;
};

// Money moved between the own organisation's records.
class TFormFinMoneyDoc2VzTransferDlg : public TFormFinMoneyDoc2VzPrepayDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinMoneyDoc2VzTransferDlg)
public:
    TFormFinMoneyDoc2VzTransferDlg(QWidget *AOwner, const QString &Section);
    qint64 GetDebtOwnerId() override;
    TqdlDBButtonEdit *edOrgSobstv;
};
