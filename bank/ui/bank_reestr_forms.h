#pragma once
// The registers of payment requests handed to the bank together (46002) and
// the register's dialog: its number, date and the own account, and the
// requests it holds, taken from the requests of that account.
#include "bank_pd_reestr.h"
#include "flow_doc.h"
#include "form_base_grid_dlg.h"

class QPushButton;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;

class TFormBankReestr : public TFormFlowDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormBankReestr)
public:
    TFormBankReestr(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankReestr::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBankReestrList::staticMetaObject; }
    static int GetTreeNum() { return 46002; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString GetRevision();
};

class TFormBankReestrDlg : public TFormBaseGridDetailsDB
{
    Q_OBJECT
    VELTRA_FORM(TFormBankReestrDlg)
public:
    TFormBankReestrDlg(QWidget *AOwner, const QString &Section);
    ~TFormBankReestrDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdBankReestr::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString GetRevision();
    TpdBankReestr *Reestr() const { return qobject_cast<TpdBankReestr *>(EditObject); }

    void InitDialog() override;
    // A number another register of the numerator has in the control period
    // refuses the save; else the totals are counted again.
    bool CheckBeforeSave() override;
    // The requests of the register's account chosen in the request list join
    // the register, each saved with its number and date as its text.
    void InsertExecute();
    // The current request leaves the register; the payment order is kept.
    void DeleteExecute();
    // "Печать" and F9: saved first when changed, then the process's forms.
    void BitBtnPrintClick();
    // The typed account: the one own account it matches, or a choice.
    void OrgAccountSetText(const QString &Text);
    void edBankAccPropertiesButtonClick();

    TqdlDBEdit *edNum;
    TqdlDBDateEdit *edDat;
    TqdlDBButtonEdit *edBankAcc;
    QPushButton *BitBtnPrint;

protected:
    bool FormKeyDown(QKeyEvent *Event) override;

private:
    // The grid on the register's requests as they are stored now.
    void reopenLines();
    // An own account chosen from book 6046 starting from Text; false when cancelled.
    bool chooseAccount(const QString &Text, QString &Number);
};

void registerBankReestrForms();
