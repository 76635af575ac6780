#pragma once
// Mappers of the outgoing statements' lines (the lines that pay a debt
// record) and of the statement with correspondent accounts, whose document
// and lines keep an account column.
#include "fin_dm_sql_money_doc.h"
#include "fin_pd_bank_docs.h"

class TdmBankDK : public TdmFinMoneyDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankDK(TDMSession *Session);
};

class TDMBankSrcContract : public TdmFinMoneyDocContract, public IdmBankSrcContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDMBankSrcContract(TDMSession *Session) : TdmFinMoneyDocContract(Session) {}
    void OpenByMoneyControl(TObjectID MoneyControlId, TObjectID ExcludeLineId) override;
};

class TdmBankDKContract : public TDMBankSrcContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankDKContract(TDMSession *Session);
};
