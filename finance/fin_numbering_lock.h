#pragma once
// Numbers taken as the largest stored number plus one are taken under the
// row of a named counter, held until the transaction ends, so that two users
// never give the same number.
#include <QString>

class TSQLSession;

// Waits while other users hold the counter (a few seconds at most), then
// raises a message; makes the counter's row on first use.
void HoldNumberingLock(TSQLSession *Session, const QString &Name);
