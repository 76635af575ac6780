#pragma once
// The close procedures of the bank documents: the chained balances of a
// statement, and the loose statement line that stands for a payment order or
// a bank credit document until the bank's statement confirms it.
void registerBankCloseProcedures();
