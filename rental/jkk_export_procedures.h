#pragma once
// The export procedures that the business processes of the rental documents
// list as routes: the cost invoices made from a building-cost document.
void registerJkkExportProcedures();
