#pragma once
// The bank accounts of organisations (6046, "Банковские счета"): edited in
// the grid, and chosen by money and bank documents in the list modes below.
#include "form_base_nsi.h"
#include "sprstd_pd_banks.h"

class TFormOrgBankAcc : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormOrgBankAcc)
public:
    TFormOrgBankAcc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdOrgBankAcc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdOrgBankAccList::staticMetaObject; }
    static int GetTreeNum() { return 6046; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }

    // 1 an organisation's accounts; 2 those in a currency or in none; 3 the
    // own organisation's; 4 by bank code, organisation and currency; 5 an
    // organisation's, every account for 0; 6 and 7 by [number, bank code,
    // organisation]; 8 the accounts at a bank.
    static QList<int> GetListModes() { return {1, 2, 3, 4, 5, 6, 7, 8}; }
    void CreateListForMode() override;
    // Modes 6 and 7: the accounts whose number begins with the first element,
    // at the bank of the second (any when empty), of the organisation of the
    // third (any when 0).
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;

    // A bank code typed into the current row finds its bank: one is taken,
    // several are chosen from, none may be added on the spot.
    void BankKodSetText(const QString &Text);
    // A bank name typed into the current row: one match is taken, several
    // are chosen from, none is told.
    void BankNameSetText(const QString &Text);

    // The bank-name buttons: 0 chooses the row's bank from the bank book,
    // 1 opens the row's bank in it.
    void BankNameButtonClick(int Button);

protected:
    // The currency and organisation drop-downs, filled from the window's session.
    void FormCreate() override;

private:
    void setBank(TObjectID BankID);
};

void registerOrgBankAccForms();
