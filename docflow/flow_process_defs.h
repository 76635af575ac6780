#pragma once
// Process definitions moved between databases: a key=value text (the
// process list's definition files) and an XML element (inside the task-tree
// export). Reading first parses a definition whole, so that a malformed one
// is refused before anything is written; then it is applied to the process
// found by its code (or a new one).
#include "fw_pd_object.h"
#include <QDomElement>
#include <QStringList>

class TpdProcessIn;
class TpdProcessInList;

// One entry of a definition, as the formats carry it.
struct TProcessDefEntry
{
    int Kind = 0; // TFlowEntryKind
    QString ProcExport, Name, Info, Address, FileName, ProcessTo, OrgKod, FilePath;
    QString TypeCheckName; // check entries, XML only
    QString CheckProc;     // routes, XML only: the Name of the route's check entry
    int InExt = 0, NotAntiExport = 0, Disable = 0, CloseDoc = 0;
};

struct TProcessDef
{
    QString Kod, TreeNum, TreeName, Name, Sequence, SequenceType, PD, Form, ProcCreate, ProcImport;
    int Log = 0, NotClose = 0;
    // The lines a descendant of the process class writes after the header.
    QStringList Extra;
    // Open, close, check, route and print entries, in that order.
    QList<TProcessDefEntry> Entries;
};

// The definition of a stored process with every entry it has, whoever may see
// them: moving definitions is an administrator's work.
TProcessDef ProcessDefOf(TpdProcessIn *Process);

// The text of one process (CR LF line ends). A disabled entry gets a last
// "\tDisable=1" line, so that it stays disabled on the way back.
QString ProcessDefText(const TProcessDef &Def, bool WithBlankLine);
// Parses one process from Lines at Index and leaves Index after its last
// line. The twelve header lines must stand with their keys in their order,
// and the code must not be empty; a line it does not know raises
// "Некорректный файл для импорта. \r\n" and the line (with its number in the
// file when FirstLine, the number of Lines' first line, is given). Reader,
// when given, takes its own lines after the header (ReadExtraImportText);
// they are kept in Extra.
TProcessDef ParseProcessDefText(const QStringList &Lines, int &Index, TpdProcessIn *Reader = nullptr, int FirstLine = 0);

void WriteProcessDefXml(QDomElement &Parent, const TProcessDef &Def);
TProcessDef ParseProcessDefXml(const QDomElement &Element);

// Stores Def into Process: found by its code when the process is new and
// TreeID is 0, bound to the node TreeID when given, else to the node named by
// number and name. Script paths must lie in the reports folder; the names
// of classes, dialogs and procedures must be ones the program has. Replaces
// every open, close, route and print entry of the process (and its check
// entries when the definition came from XML, which carries them). The
// process reads the definition's Extra lines once it is saved.
void ApplyProcessDef(TpdProcessIn *Process, const TProcessDef &Def, TObjectID TreeID, bool WithChecks);

// The operations of a process as the task tree and the list window use them.
QString WriteProcessText(TpdProcessIn *Process, bool WithBlankLine);
void ReadProcessText(TpdProcessIn *Process, const QStringList &Lines, int &Index, TObjectID TreeID);
void WriteProcessXml(TpdProcessIn *Process, QDomElement &Parent);
void ReadProcessXml(TpdProcessIn *Process, const QDomElement &Element, TObjectID TreeID);

// Writes the processes of List sorted by code, each closed by an empty line,
// into FileName in the program's 8-bit code page.
void WriteProcessDefFile(TpdProcessInList *List, const QString &FileName);
// The text of a definition file: UTF-8 or UTF-16 when a byte-order mark says
// so, UTF-8 when it reads as such, else the program's 8-bit code page.
QString DecodeProcessDefFile(const QByteArray &Bytes);
// Reads every definition of FileName into the database of Session; the last
// one needs no empty line after it. A malformed file, or a definition the
// database refuses, writes nothing. Returns the number of processes read.
// The caller commits. ProcessClass (TpdProcessIn when null) is the class of
// the processes, which reads the lines its descendants add to a definition.
int ReadProcessDefFile(TFWObject *Session, const QString &FileName, const QMetaObject *ProcessClass = nullptr);

// Deletes the processes of List that no document uses, from the last to the
// first, and saves the list. Returns a line for each process left, with the
// reason.
QStringList DeleteUnusedProcesses(TpdProcessInList *List);
// How many rows of other tables (documents, blank services) refer to the
// process. The process's own entries and job links are not counted.
int ProcessUseCount(TFWObject *Session, TObjectID ProcessID);
