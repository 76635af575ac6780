#pragma once
// The engine's own procedures: the defaults a process uses when it names
// none of a module (creating a document, its copy into and out of the
// exchange database), the general ones a process entry can name (a check and
// an update by SQL script, the export of a script's result to DBF), and the
// two operations the rest of the engine calls directly: creating a document
// through its process, and printing documents through its print entries.
#include "fw_types.h"
#include <QVariant>

class TpdFlowDoc;
class TpdProcessIn;

// Registers the procedures in their factories (once).
void RegisterDefaultFlowProcs();

// A document of the process made by its create procedure ("DefaultProcCreate"
// when it names none): a new one saved in the main session, or with
// SourceID the document to copy from. Raises "Ошибка при создании
// документа." when the procedure fails, or gives no document while AllowNone
// is false. The caller owns the document.
TpdFlowDoc *CreateFlowDoc(TpdProcessIn *Process, bool AllowNone, TObjectID SourceID);

// Prints the document by a print entry of its process: EntryID, else its
// only entry, else the one the user picks; nothing when it has none or the
// user cancels. Direct runs a print form without its window.
void PrintFlowDoc(TpdFlowDoc *Doc, bool Direct, bool UseEx, const QVariant &AddData, TObjectID EntryID,
                  int ExtraValue);
// The documents Ids of Doc's process at once; Doc gives the process and the print key.
void PrintFlowDocList(TpdFlowDoc *Doc, const QVariantList &Ids, bool Direct, bool UseEx, int ExtraValue);
