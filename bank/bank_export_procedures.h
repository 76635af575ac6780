#pragma once
// The export procedures of the bank documents: statement lines into bank
// money documents by the routes' conditions, lines closed without one, and
// payment orders into bank money documents of either kind.
void registerBankExportProcedures();
