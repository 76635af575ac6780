#pragma once
// "Карточка договора": the registration card of a service contract on one
// page: number and dates, counterparty and department, the document the
// counterparty's head acts on, contact data and the attached file.
#include "fin_pd_ent_contract.h"
#include "form_base_db.h"

class QPushButton;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBMemo;
class TqdlDBPickEdit;

class TFormFinEntContractDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntContractDlg)
public:
    TFormFinEntContractDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinEntContract::staticMetaObject; }

    void InitDialog() override;
    // The number, the dates, the basis and the contact data, in this order.
    bool CheckBeforeSave() override;
    // Stored in the operation's transaction, as every document dialog does.
    bool Save() override;
    // Saved first unless viewing; then the print forms of the process.
    void PrintExecute();

    TqdlDBEdit *edNum, *edName, *edAddress, *edDirector, *edDocOsnNum, *edAttachment;
    TqdlDBDateEdit *edDatReg, *edDatBeg, *edDatEnd, *edDocOsnDat, *edDocOsnDatBeg, *edDocOsnDatEnd;
    TqdlDBButtonEdit *edOrg, *edPdr;
    TqdlDBPickEdit *edReasonContract;
    TqdlDBMemo *edInfoContact, *edRem;
    QPushButton *btPrint;

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override;

private:
    TpdFinEntContract *contract() const { return qobject_cast<TpdFinEntContract *>(EditObject); }
    // The basis fields are the user's only when the head acts on another document than the charter.
    void applyReason();
};

void registerFinEntContractDialogs();
