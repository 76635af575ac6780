#pragma once
// Mappers of the statement with correspondent accounts and of its lines: the
// money document's and its lines' mappers with the account column.
#include "fin_dm_sql_money_doc.h"
#include "fin_pd_bank_docs.h"

class TdmBankDK : public TdmFinMoneyDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankDK(TDMSession *Session);
};

class TdmBankDKContract : public TdmFinMoneyDocContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankDKContract(TDMSession *Session);
};
