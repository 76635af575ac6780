#pragma once
// The enterprise documents' close and open procedures: salary accruals,
// received and issued invoices, non-cash accounts documents and pro-formas
// go on the balance when closed (a debt record named in the document) and
// off it when reopened, unless a payment was allocated; a service contract
// makes its finance contract; a mutual offset makes the money documents
// that settle its debts and dissolves them on reopen.
void registerFinEntProcedures();
