#pragma once
// Statements of the BPS bank in its XML file: one statement per Statement
// element, one line per document, all in one transaction.
#include <QString>

class TDMSession;
class TpdBankMoneyDoc;

// Imports FileName; Current is the statement the list stands on (or none).
// Loaded tells whether a statement was completed. A file that is no
// statement (not XML, an error answer, a document type declaration) is
// reported in a balloon and changes nothing; any other refusal is raised
// after the rollback.
void ImportBpsStatement(TDMSession *Session, const QString &FileName, TpdBankMoneyDoc *Current, bool &Loaded);
