#pragma once
// The named close and open procedures that the business processes of rent
// and cost invoices list: the check of the cost-invoice line sums, the
// debt records of cost invoices and of their parent invoices, and the
// withdrawal of those records when an invoice is reopened.
class TpdFlowDoc;

void registerJkkCloseProcedures();

// Deletes the penalty documents of the invoice D (found by its own id, the
// newer ones that continue them first) with their lines; a closed or
// exported one refuses with "Документ по пени закрыт. Возобновление невозможно.".
void DropPenaltyDocs(TpdFlowDoc *D);
