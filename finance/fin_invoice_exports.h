#pragma once
// The invoices' export procedures: a received or an issued invoice becomes a
// primary document with a detail for each finance article of its lines, and
// a pro-forma becomes an issued invoice in the process its route names.
void registerFinInvoiceExports();
