#pragma once
#include <QtGlobal>
// Registers the system objects (users and groups, task tree, rights, record
// states, constants) with their mappers.
class TSDSession;
class TDMSession;
class QString;

void registerSystemObjects();
// Creates the tables of the system objects in a new database.
void CreateSystemTables(TSDSession *Session);
// Adds the well-known groups that the database lacks (EVERYONE with the
// identifier -1, ADMINISTRATORS with -2) and the root node (-1) of the task tree.
void CreateSystemRows(TDMSession *Session);

// Fixed identifiers of the system records.
inline constexpr qint64 kEveryoneID = -1;
inline constexpr qint64 kAdministratorsID = -2;
inline constexpr qint64 kFirstAdministratorID = -3;
inline constexpr qint64 kRootNodeID = -1;

// Record states from a text file: the first line names the state's properties
// (TreeNum;Code;Name;TypeCondition;...), each further line gives one state's
// values in that order, separated by ";"; lines starting with ";" are comments.
// Pick values take their index. A missing file adds nothing; an unknown
// property or a line with another number of values raises with the line number.
void LoadConditionsFile(TDMSession *Session, const QString &FileName);

// Icons of the task tree from a list file: "identifier;file;description" per
// line, the file beside the list. An icon whose identifier is stored already
// is left as it is.
void LoadIconsFile(TDMSession *Session, const QString &FileName);
