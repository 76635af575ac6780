#pragma once
// The payment-order file of the BPS bank's client program: one record per
// order, every value on a line of its own, in the DOS code page.
#include "bank_client_file.h"

class QIODevice;
class TDMSession;
class TpdBankPdDocCur;

// The record of Order (its kind by currency and DocType), numbered Index + 1,
// at the end of Stream; the order becomes exported (status 4) and is saved.
// Orders in work or taken into a statement are left alone.
void BpsExportPayDoc(TDMSession *Session, TpdBankPdDocCur *Order, QIODevice *Stream, int Index);
// The record's bytes alone, with the decimal separator given.
QByteArray BpsPayDocRecord(TpdBankPdDocCur *Order, int Index, QChar DecimalSeparator);
