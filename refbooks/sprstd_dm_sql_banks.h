#pragma once
// Mappers of banks (bank), accounts (org_bank_acc) and correspondent
// accounts (bank_acc_corr).
#include "sprstd_dm_base_nsi.h"
#include "sprstd_pd_banks.h"

class TSQLpdBanks : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdBanks(TDMSession *Session);
};

class TdmOrgBankAcc : public TdmBaseNsi, public IDMOrgBankAcc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmOrgBankAcc(TDMSession *Session);
    void SelectByOrg(TObjectID OrgID) override;
    void SelectByBank(TObjectID BankID) override;
    void SelectByBankAcc(const QString &BankAcc) override;
    void SelectByName(const QString &Name) override;
    void SelectByOrgAndCurrency(TObjectID OrgID, TObjectID CurrencyID) override;
    void SelectByBankAccAndCurrency(const QString &BankAcc, TObjectID CurrencyID) override;
    void SelectByBankAccBankKod(const QString &BankAcc, const QString &BankKod, TObjectID CurrencyID) override;
    void SelectByBankKod(const QString &BankKod, TObjectID CurrencyID, TObjectID OrgID) override;

private:
    // The mapper's rows that satisfy Where and are not deleted.
    void selectLive(const QString &Where, const QString &Name);
    // "Column=:Column" with the identifier bound to the column's parameter.
    QString bindID(const char *Column, TObjectID ID);
};

class TdmBankAccCorr : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankAccCorr(TDMSession *Session);
};
