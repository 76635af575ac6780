#pragma once
// The correspondent accounts (46007, "Корр. счета"): for a beneficiary's
// account and bank, the correspondent bank a currency transfer goes through
// and the account held there. Edited in the grid; currency orders choose
// from it by the modes below.
#include "form_base_nsi.h"
#include "sprstd_pd_banks.h"

class TFormBankAccCorr : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormBankAccCorr)
public:
    TFormBankAccCorr(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankAccCorr::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBankAccCorrList::staticMetaObject; }
    static int GetTreeNum() { return 46007; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }

    // 1 [typed number, bank]: the bank's accounts whose number begins with
    // it; 2 the accounts at the bank of the mode value; 3 [bank, beneficiary's
    // account].
    static QList<int> GetListModes() { return TFormBaseCxGridNSI::GetListModes() + QList<int>{1, 2, 3}; }
    void CreateListForMode() override;
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;

public slots:
    // The beneficiary's account, chosen among the own organisation's accounts.
    void TableView1BankAccPropertiesButtonClick();
    // The beneficiary's bank.
    void TableView1BanknamePropertiesButtonClick();
    // The correspondent bank.
    void ableView1Column1PropertiesButtonClick();

private:
    // Chooses from Book (in ListMode) into the row's IdField.
    void chooseInto(const QString &IdField, int Book, int ListMode);
};
