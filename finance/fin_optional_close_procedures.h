#pragma once
// Close procedures a business process may list besides the usual ones: the
// penalty lines of the payments a bank statement brings in late, and the
// cash balance check of a cash order.
void registerFinOptionalCloseProcedures();
