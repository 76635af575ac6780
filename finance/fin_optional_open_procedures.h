#pragma once
// Open procedures a business process may list besides the usual ones: the
// reopen of a bank statement whose close charged penalties.
void registerFinOptionalOpenProcedures();
