#pragma once
// The finance money documents' close and open procedures: the turnover rows
// of cash documents, the undo of a cashier-report entry, the prepayment
// line, the checks of allocation lines, the card statements' debt links and
// the release of an invoice's or proforma's debt record.
void registerFinFlowProcedures();
