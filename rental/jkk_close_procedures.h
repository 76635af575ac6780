#pragma once
// The named close and open procedures that the business processes of rent
// and cost invoices list: the check of the cost-invoice line sums, the
// debt records of cost invoices and of their parent invoices, and the
// withdrawal of those records when an invoice is reopened.
void registerJkkCloseProcedures();
