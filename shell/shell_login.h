#pragma once
// The shell's side of a login: the user check on a fresh session, the service
// session, the packed stores reloaded at every login, the exchange session.
#include <QString>
#include <QStringList>

class TDMSession;
class TDMObjectFactory;

// Checks the user on the freshly connected Session (refusals raise the texts
// of the login core and leave the previous login in force), frees the previous
// main session, and reloads the packed stores.
void CheckLogin(TDMSession *Session, const QString &UserName, TDMObjectFactory *Factory, const QString &Password);
// Replaces the service session (the previous one is rolled back, disconnected and freed).
void SetServiceSession(TDMSession *Session);
TDMSession *ServiceSession();
TDMObjectFactory *CurrentObjectFactory();
// Frees the login's sessions (the end of the program); when one cannot be
// closed cleanly, the first failure is raised after every one is freed.
void CloseLoginSessions();

// Empties the process-wide store, unpacks veltra.zip and Reports.zip, loads
// veltra.bin (required), Reports.bin, then tickets.zip and tickets.bin.
void ReloadPackedStore();

// The exchange database: an embedded Firebird session, not connected. Its
// password is the installation setting [Exchange] Password of <program>.ini.
TDMSession *PrepareExchangeSession();
TDMSession *ExchangeSession();
QString ExchangeFolder();
// The default of that setting.
inline const QString kDefaultExchangePassword = QStringLiteral("brinquolt");

// The optional Microsoft SQL Server database of mssql.bin (record "mssql.xml",
// element root/main/mssql: its text the server's name, its attributes Fuser,
// Fpass and FDATABASE kept scrambled).
struct TMSSQLStore
{
    QString Server, User, Password, Database;
};
// True when the file exists and its record is an XML document.
bool ReadMSSQLStore(const QString &FileName, TMSSQLStore &Store);
// The session's parameters; "REMOTE DATABASE=" only with a database.
QStringList MSSQLParams(const TMSSQLStore &Store);
// Makes the session and connects it; false, with the reason in Error (the
// password never in it), when that fails. The session stays until the end.
bool ConnectMSSQL(const TMSSQLStore &Store, QString &Error);
TDMSession *MSSQLSession();
