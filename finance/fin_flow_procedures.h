#pragma once
// The finance money documents' close and open procedures: the turnover rows
// of cash documents, the undo of a cashier-report entry, the prepayment
// line, the checks of allocation lines, the card statements' debt links and
// the release of an invoice's or proforma's debt record.
void registerFinFlowProcedures();

#include "fw_types.h"
class TDMSession;

// The penalty lines charged on the money-document line Line go and their
// documents are summed again. A line of a closed or exported penalty
// document refuses with "Документ по пени закрыт. Возобновление невозможно."
// when RefuseClosed, else it stays and the answer is false.
bool DropFineLines(TDMSession *Session, TObjectID Line, bool RefuseClosed);
