#pragma once
// The documents' side of accounting postings, and the conditions of process
// entries. The postings module registers the procedures "ExportNew" (forms
// the postings of a document) and "OpenForWire" (removes them).
#include <QString>

class QObject;
class TpdFlowDoc;

class TpdFlowTools
{
public:
    // Forms the postings of a closed document (old ones are removed first);
    // Info is handed to the procedure. Refused for a document in work or imported.
    static void FormDocPostings(TpdFlowDoc *Doc, const QString &Info);
    // Removes the postings of a document: status 6 becomes 2; saves.
    static void DeleteDocPostings(TpdFlowDoc *Doc);
    // "[Path]=a;b*" or "[Path]!=a;b*" against the text of the property Path
    // of Obj: an item matches equal text (letter case counts), an item with
    // "*" the text containing the part before the star. Empty: true.
    static bool TestDocCondition(const QString &Condition, QObject *Obj);
    // The parts of a non-empty condition: the property's text on Obj and the
    // value list; true when negated ("!=").
    static bool ReadDocCondition(const QString &Condition, QObject *Obj, QString &Text, QString &List);
};
