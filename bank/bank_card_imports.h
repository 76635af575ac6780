#pragma once
// Card payments booked from the files of the acquiring bank (BPS, XML), the
// settlement system (ERIP, "*.210" text) and the payment service (WebPay,
// XML): scheduler procedures that take the files of a folder and book every
// transaction as a line of a card-check money document, one per business
// process, date and currency. A booked file goes to the folder's archive
// before its transaction commits, a failed one is set aside as ".bad" after
// the rollback, and a transaction booked once is never booked again.
#include "flow_proc_factory.h"
#include <QString>

bool ImportMoneyDocFromBPS(TFlowTimerArgs &Args);
bool ImportMoneyDocFromErip(TFlowTimerArgs &Args);
bool ImportMoneyDocFromWebPay(TFlowTimerArgs &Args);

// A card number as it is stored, reported and mailed: every character but
// the last four replaced by "*".
QString MaskCardNumber(const QString &Card);

void registerCardImports();
