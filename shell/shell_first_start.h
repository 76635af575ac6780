#pragma once
// A new installation: the embedded database is created on first start, its
// tables built by the table synchronisation, its initial rows loaded from the
// resources folder; then the first administrator is added.
#include <QString>
#include <QStringList>
#include <functional>

class QDomElement;
class TDMSession;
class TSDSession;

// The database account the Firebird login connects with, a setting of the
// installation: [IB] DbUser and DbPassword of <program>.ini (the password
// kept scrambled, or in clear in older files; the embedded engine ignores it).
struct TDbAccount
{
    QString User = QStringLiteral("SYSDBA");
    QString Password;
};
TDbAccount ReadDbAccount();

// True when Database names a local file that does not exist yet.
bool DatabaseMissing(const QString &Database);
// Creates the database file, every registered mapper's table and the initial
// rows (groups, constants, record states, task tree) from <program>/init. The
// database is built under UnfinishedDatabaseName and renamed when complete, so
// a start killed half way never leaves a database that looks finished. An
// existing file is never replaced. Step is told each stage for the user to see.
void CreateNewDatabase(const QString &Database, const TDbAccount &Account,
                       const std::function<void(const QString &)> &Step = [](const QString &) {});
QString UnfinishedDatabaseName(const QString &Database);
// The empty database the build makes with this same code beside the program.
// CreateNewDatabase copies it instead of building the tables statement by
// statement when it opens, its owner is the account's user and its version
// constants are the program's; else it builds as BuildNewDatabase does.
QString EmptyDatabaseTemplate();
// CreateNewDatabase without the copy: every table, schema object and initial
// row made by its statement (what the build runs to make the empty database).
void BuildNewDatabase(const QString &Database, const TDbAccount &Account,
                      const std::function<void(const QString &)> &Step = [](const QString &) {});
// Builds the program's tables, schema objects and initial rows (groups,
// constants, record states, tree icons, task tree) in the connected database
// and commits: a new file, or an empty database prepared on a server. Step,
// when given, is told each stage.
void BuildProgramDatabase(TSDSession *Session, const std::function<void(const QString &)> &Step = {});
// Whether the connected database has the program's tables: an empty one (no
// table at all) may get them; one with other tables belongs to another program.
enum class TProgramTables { Present, EmptyDatabase, Missing };
TProgramTables ProgramTablesState(TSDSession *Session);
// Removes what a killed first start left of Database; true when there was something.
bool RemoveUnfinishedDatabase(const QString &Database);
// True when the database has no user at all (whatever the user's type or
// status): only then may a first administrator be created.
bool NeedsFirstAdministrator(TDMSession *Session);
// Adds the user as a member of ADMINISTRATORS and EVERYONE and commits.
// Refuses an empty name or password and a name that is taken.
void CreateFirstAdministrator(TDMSession *Session, const QString &Name, const QString &Password);

// The unattended first administrator: VELTRA_FIRST_ADMIN="name:password".
inline const char kFirstAdminVariable[] = "VELTRA_FIRST_ADMIN";
bool FirstAdministratorFromEnvironment(QString &Name, QString &Password);
// The first administrator given without a window: VELTRA_FIRST_ADMIN, else
// [AUTOLOGIN] of the INTERBASE kind with a name and a password. Without anyone to ask, a new local
// database is made only when this gives one.
bool UnattendedFirstAdministrator(QString &Name, QString &Password);

// Connects a new Firebird session to Database with the account. A failure to
// open says in Russian what is wrong, with the server's text after it.
TSDSession *OpenFirebirdSession(const QString &Database, const TDbAccount &Account);

// Loading of the initial rows (each file may be missing).
void LoadInitialConstants(TDMSession *Session, const QString &FileName);
// Task-tree XML: the "tree" children of the root become children of ParentID.
// The "process" elements of a node go to TaskTreeProcessReader; without one
// (no document-flow module) they are not read, and the names of their nodes
// are returned so that the caller reports them.
QStringList ImportTaskTreeXml(TDMSession *Session, const QString &FileName, qint64 ParentID);
// The same for the "tree" children of an element already read.
QStringList ImportTaskTreeElement(TDMSession *Session, const QDomElement &Element, qint64 ParentID);
using TTreeProcessReader = std::function<void(TDMSession *Session, const QDomElement &Process, qint64 NodeID)>;
TTreeProcessReader &TaskTreeProcessReader();
QString UnreadProcessesText(const QStringList &NodeNames);
