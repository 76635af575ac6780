#pragma once
// Statements of Priorbank (and of the client program of a second bank) in
// their text file of "^key=value^" lines: one statement per currency section.
#include <QString>
#include <QStringList>

class TDMSession;
class TpdBankMoneyDoc;

// Imports FileName in one transaction; Current is the statement the list
// stands on (or none). The file is in the DOS code page unless the user's
// BANK_IMP_USE_WIN says Windows. Loaded tells whether a statement was made.
void ImportPriorStatement(TDMSession *Session, const QString &FileName, TpdBankMoneyDoc *Current, bool &Loaded);

// The value of the first line from From on named "^" + Key (any case), every
// "^" removed; empty when there is none.
QString ReadPriorValue(const QStringList &Lines, int From, const QString &Key);
// The same, the text running on over the following lines until one ends with
// "^"; a text the file ends inside is refused as a cut file.
QString ReadPriorText(const QStringList &Lines, int From, const QString &Key);
QString DigitsOnly(const QString &Text);
