#pragma once
// Mapper of the bank and cash services (bank_service).
#include "fin_pd_bank_serv.h"
#include "sprstd_dm_base_nsi.h"

class TdmBankServ : public TdmBaseNsi, public IDMBankServ
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankServ(TDMSession *Session);
    void SelectByBankAccId(TObjectID BankAccID) override;
    void SelectCashByCurrencyMol(TObjectID CurrencyID, TObjectID MolID) override;
};
