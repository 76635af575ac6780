#pragma once
// Mappers of the cash-desk kinds with chart accounts: the money document's
// and its lines' mappers with the kinds' account columns.
#include "fin_dm_sql_money_doc.h"
#include "fin_pd_kassa.h"

class TdmKassaDK : public TdmFinMoneyDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmKassaDK(TDMSession *Session);
};

class TdmKassaDKContract : public TdmFinMoneyDocContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmKassaDKContract(TDMSession *Session);
};

class TdmAvansReportNew : public TdmFinMoneyDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmAvansReportNew(TDMSession *Session);
};

class TdmAvansReportNewContract : public TdmFinMoneyDocContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmAvansReportNewContract(TDMSession *Session);
};
