#pragma once
// The dialogs of the invoices: a received invoice (its lines computed from
// the amount with VAT in the variant "Счета поставщика", from quantity and
// price otherwise) and an issued invoice, which may take its lines from a
// pro-forma. The head holds the document and its counterparties, the
// accountant's posting group and the totals of the lines; "Печать" saves
// the invoice first and prints it through its process's print forms.
#include "fin_pd_account.h"
#include "form_base_grid_dlg.h"

class QGroupBox;
class QPushButton;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBMemo;

class TFormAccountDlg : public TFormBaseGridDetailsDB
{
    Q_OBJECT
    VELTRA_FORM(TFormAccountDlg)
public:
    TFormAccountDlg(QWidget *AOwner, const QString &Section);
    ~TFormAccountDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdFinAccountBy::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    TpdFinAccount *Invoice() const { return qobject_cast<TpdFinAccount *>(EditObject); }

    // ---- what the variants change
    // The posting date of the save check (a message, the save goes on).
    virtual void CheckPostingDate();
    // Which side of the invoice is the own organisation: false the recipient.
    virtual bool IsSale() const { return false; }
    void ReloadLines();
    virtual void BindLines();

    void InitDialog() override;
    bool CheckBeforeSave() override;
    bool Save() override;
    bool KeepControlState(const QString &ControlName) const override;
    bool CanEditReadOnly() const override { return true; }

    // "Печать": saved first; a failed save asks whether to print what is stored.
    void PrintClick();
    void ContractButtonClick();
    void AnalyticsButtonClick();
    // A name typed into "Поставщик" or "Получатель".
    void OrgNameTyped(TqdlDBButtonEdit *Edit, bool From);
    // The totals of the lines into the head.
    void LinesChanged();
    // The chooser of a line column.
    virtual void LineButtonClick(const QString &Field);
    virtual void InsertLineExecute();

    QGroupBox *gbType, *gbDoc, *gbOrg, *gbBlank, *gbPosting;
    TqdlDBEdit *edType, *edProcess, *edNumReg, *edCourse, *edBlankSeries, *edBlankNum, *edNum, *edPsum, *edPsumNds,
        *edPsumWithNds;
    TqdlDBDateEdit *edDat, *edDatWire;
    TqdlDBButtonEdit *edpCurrency, *edpOrgTo, *edpOrgFrom, *edpContract, *edpFinBalance, *edpFinBalanceKt,
        *edpAnalytics;
    TqdlDBMemo *mRem;
    QPushButton *btPrint;

protected:
    void FormShow() override;
    int column(const QString &Field) const;
    void setColumn(const QString &Field, const QString &Caption, bool Visible = true);
    // The form rows of the two groups, so that the issued invoice can rearrange them.
    class QFormLayout *m_docLay, *m_orgLay, *m_postLay;
    // Controls a closed invoice keeps editable.
    QStringList m_closedEditable;
};

class TFormAccountDlgBy : public TFormAccountDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormAccountDlgBy)
public:
    TFormAccountDlgBy(QWidget *AOwner, const QString &Section);
};

class TFormAccountSaleDlg : public TFormAccountDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormAccountSaleDlg)
public:
    TFormAccountSaleDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinAccountSale::staticMetaObject; }
    static QString GetRevision() { return TFormAccountDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    TpdFinAccountSale *Sale() const { return qobject_cast<TpdFinAccountSale *>(EditObject); }

    // Refuses an invoice without date.
    void CheckPostingDate() override;
    bool IsSale() const override { return true; }
    void ProformaButtonClick();
    // Leaving "Проформа": an invoice without lines takes the pro-forma's.
    void ProformaExit();
    void InsertLineExecute() override;

    TqdlDBButtonEdit *edpProforma;
};
