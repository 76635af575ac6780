#pragma once
// The bank money document that the bank documents make and check: the
// allocation kind for bank statements when the finance model registers it,
// else the money document on the same table.
#include "flow_pd_doc.h"

const QMetaObject *BankMoneyDocClass();
// The money document ID; an object without identifier when there is none.
TpdFlowDoc *LoadBankMoneyDoc(TFWObject *Owner, TObjectID ID);
// The money document made from the statement line LineID (its ParentDocId);
// an object without identifier when there is none, or when the class keeps
// no link to its source.
TpdFlowDoc *FindBankMoneyDocByParent(TFWObject *Owner, TObjectID LineID);

