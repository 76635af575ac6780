#pragma once
// Export procedures a business process may list besides the usual ones:
// the primary documents of plain cash documents, and the incoming mirrors
// of an outgoing currency conversion and of an outgoing move of cash
// between cashiers.
void registerFinOptionalExportProcedures();
