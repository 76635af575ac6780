#pragma once
// Mapper of the payment requests: the order's mapping on the same table.
#include "bank_dm_sql_doc.h"

class TdmBankPdDocPT : public TdmBankPdDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankPdDocPT(TDMSession *Session) : TdmBankPdDoc(Session) {}
};
