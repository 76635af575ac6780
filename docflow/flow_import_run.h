#pragma once
// The import of the documents queued in the exchange database: each row goes
// to the import procedure of the business process its code names, commits on
// its own in both databases and leaves an import-log record in the main one.
#include "fw_types.h"

class TDMSession;
class TpdImportList;

// Imports the rows of List (rows of Exchange) in list order into Main. A row
// that fails stays queued with a log record of the reason and the run goes
// on; a TIgnorExportException logs its row and stops the run with its message.
// A process code nobody has asks for the process in the book of processes.
void RunImportQueue(TpdImportList *List, TDMSession *Main, TDMSession *Exchange);
