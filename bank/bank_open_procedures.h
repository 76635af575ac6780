#pragma once
// The open procedures of the bank documents: the loose lines go with a
// reopened order or bank credit document, the money documents with a
// reopened statement.
void registerBankOpenProcedures();
