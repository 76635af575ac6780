#pragma once
// The payment-order file of Priorbank's client program: one block of
// "^key=value^" lines per order.
#include "bank_client_file.h"

class QIODevice;
class TDMSession;
class TpdBankPdDocCur;

// The block of Order at the end of Stream, of DocumentType (9, 18, 48, 49,
// 62; 0 lets the order choose); the order becomes exported and is saved.
// The code page follows the user's BANK_PRIOR_TXT_FORMAT for this file only.
void PriorExportPayDoc(TDMSession *Session, TpdBankPdDocCur *Order, QIODevice *Stream, int DocumentType, int Index);
// The type an order of type 0 gets.
int PriorDocumentType(TpdBankPdDocCur *Order);
// The block's bytes, of a type other than 0 (49 wins where the rouble rules say so).
QByteArray WritePriorPayDoc(TpdBankPdDocCur *Order, int DocumentType, ClientCodePage CodePage);
