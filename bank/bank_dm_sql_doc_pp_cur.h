#pragma once
// Mapper of the currency payment orders: the order's mapping on the same
// table, with the currency transfer's columns.
#include "bank_dm_sql_doc.h"
#include "bank_pd_doc_cur.h"

class TdmBankPdDocPPCur : public TdmBankPdDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankPdDocPPCur(TDMSession *Session);
};
