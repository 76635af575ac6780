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
    // organisation's, every account for 0; 8 the accounts at a bank.
    void CreateListForMode() override;
};

void registerOrgBankAccForms();
