/*
 * Carries a login from the password check to the loaded program store, and owns the sessions that
 * live beside the main one: service, exchange and MSSQL. CheckLogin logs the new session in,
 * closes the one it replaces and reloads the packed store. The other sessions are made or handed
 * over separately, each replacing and closing its predecessor. CloseLoginSessions ends them all,
 * going on past a failure and raising the first one at the end.
 */
#include "shell_login.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "shell_archive.h"
#include "ini_file.h"
#include "log_categories.h"
#include "shell_init.h"
#include "sys_helpers.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include "sys_functions.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {
// These pointers become null by themselves when a session is deleted, so closing one that is
// already gone does nothing.
QPointer<TDMSession> g_service;
QPointer<TDMSession> g_exchange;
QPointer<TDMSession> g_mssql;
// Only remembered here, never freed, so the factory has to outlive its use through
// CurrentObjectFactory.
TDMObjectFactory *g_factory = nullptr;
QString g_exchangeFolder;

// Rolls back, disconnects and frees the session. A failure is kept in Error
// (the first one only) and the session is freed all the same; without Error
// it goes to the log.
void closeSession(TDMSession *s, std::exception_ptr *Error = nullptr)
{
    if (!s)
        return;
    try {
        if (s->Connected()) {
            // Work not committed by now is dropped on purpose; whoever needs it must commit before
            // the session is closed.
            s->Rollback();
            s->Disconnect();
        }
    } catch (...) {
        if (Error && !*Error)
            *Error = std::current_exception();
        else if (!Error)
            qCWarning(lcLogin, "A session could not be closed cleanly");
    }
    delete s;
}

// An update is unpacked where the program writes, and read from there first.
void unpackAndDelete(const QString &Name)
{
    const QString zip = UserFilePath(Name);
    if (!QFile::exists(zip))
        return;
    try {
        UnpackArchive(zip, DataFolder());
    } catch (const EVeltraError &e) {
        // The work goes on with the files there are; the archive stays for the next start.
        Ui().message(QStringLiteral("Файл обновления ") + QDir::toNativeSeparators(zip)
                         + QStringLiteral(" не удалось распаковать, работа продолжается без него. "
                                          "Он будет проверен снова при следующем запуске; если ошибка повторится, "
                                          "замените или удалите этот файл.\n")
                         + e.message(),
                     UiMessageKind::Warning);
        return;
    }
    // Reached only after a complete unpacking, so an archive that failed is still there to be
    // tried again.
    QFile::remove(zip);
}
} // namespace

void CheckLogin(TDMSession *Session, const QString &UserName, TDMObjectFactory *Factory, const QString &Password)
{
    // Taken before LoginUser, because a successful login makes Session the main one and the old
    // pointer would be out of reach.
    TDMSession *previous = MainSession();
    // Refusals free Session and raise; the previous login stays as it was. A
    // lookup that fails in the database leaves Session to us.
    const QPointer<TDMSession> guard(Session);
    try {
        LoginUser(Session, UserName, Password);
    } catch (...) {
        // Three cases: guard is null when LoginUser has freed the session already; it equals
        // MainSession when the session is in use as the login; only otherwise is it closed here.
        // Without the first test it would be deleted twice.
        if (guard && guard != MainSession())
            closeSession(guard);
        throw;
    }
    // The old session is closed only once the new login holds, and not when the same session logs
    // in again. A failure to close it goes to the log and does not spoil the new login.
    if (previous && previous != Session)
        closeSession(previous);
    g_factory = Factory;
    // This raises when veltra.bin is missing; the new session is then already logged in and the
    // previous one closed.
    ReloadPackedStore();
}

void SetServiceSession(TDMSession *Session)
{
    // The session handed over belongs to this file from now on. Passing null closes the present
    // one, and passing the same one again leaves it open.
    if (g_service && g_service != Session)
        closeSession(g_service);
    g_service = Session;
    // Background work of the engine (numbering of exports, notices) commits here.
    SetSecondSession(Session);
    // The name comes from the login, so call this after CheckLogin; without a logged-in user
    // UserName is left as it is.
    if (Session && LoginContext().User)
        Session->UserName = LoginContext().User->Name();
}

TDMSession *ServiceSession() { return g_service; }
TDMObjectFactory *CurrentObjectFactory() { return g_factory; }

void CloseLoginSessions()
{
    // Fetched before Logout, so that the session can still be closed after the login has let go of
    // it.
    TDMSession *main = MainSession();
    Logout();
    // Every session is closed; the first failure is raised after that.
    std::exception_ptr error;
    closeSession(main, &error);
    // The engine must forget the service session before it is deleted below, or it would hold a
    // dangling pointer.
    SetSecondSession(nullptr);
    closeSession(g_service, &error);
    closeSession(g_exchange, &error);
    closeSession(g_mssql, &error);
    g_mssql = nullptr;
    // By now the sessions are freed whether or not they closed without error, so the caller has
    // nothing left to clean up.
    if (error)
        std::rethrow_exception(error);
}

void ReloadPackedStore()
{
    TVeltraBin &store = VeltraStore();
    // Emptied first, then filled from up to three files. Each archive is unpacked before the
    // matching .bin file is read, so an update takes effect in the same start. veltra.bin is
    // required; Reports.bin and tickets.bin are loaded only if they exist.
    store.Clear();
    unpackAndDelete(QStringLiteral("veltra.zip"));
    unpackAndDelete(QStringLiteral("Reports.zip"));
    const QString bin = UserFilePath(QStringLiteral("veltra.bin"));
    if (!QFile::exists(bin))
        raiseError(QStringLiteral("Файл ") + TVeltraInit::ProgramFilePath() + QStringLiteral("veltra.bin не найден!"));
    store.LoadFromFile(bin);
    const QString reports = UserFilePath(QStringLiteral("Reports.bin"));
    if (QFile::exists(reports))
        store.LoadFromFile(reports);
    unpackAndDelete(QStringLiteral("tickets.zip"));
    const QString tickets = UserFilePath(QStringLiteral("tickets.bin"));
    if (QFile::exists(tickets))
        store.LoadFromFile(tickets);
}

TDMSession *PrepareExchangeSession()
{
    // Only one exchange session exists at a time. The new one is configured here but not
    // connected; that is left to the caller.
    closeSession(g_exchange);
    TDMSession *s = TSDIBObjectFactory::Instance()->CreateSession();
    g_exchange = s;
    g_exchangeFolder = TVeltraInit::DataFilePath(QStringLiteral("DB"));
    QDir().mkpath(g_exchangeFolder);
    SetExchangeDatabase(s, g_exchangeFolder);
    const TIniFile ini(TVeltraInit::ExeIniPath());
    s->Params = {QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                 QStringLiteral("USER NAME=SYSDBA"),
                 QStringLiteral("PASSWORD=") + ini.ReadString(QStringLiteral("Exchange"), QStringLiteral("Password"),
                                                              kDefaultExchangePassword)};
    // The prefix "REMOTE DATABASE=" has 16 characters, so mid(16) leaves the database name.
    // "srv:base" has a colon but no slash and counts as an alias; "C:\db\main.gdb" has a backslash
    // and leads to expimp.gdb in the exchange folder. Without a main session the name stays empty
    // and the local file is used as well.
    QString mainDb;
    if (TDMSession *main = MainSession())
        for (const QString &l : main->Params)
            if (l.startsWith(QLatin1String("REMOTE DATABASE="), Qt::CaseInsensitive))
                mainDb = l.mid(16);
    // A server alias ("host:alias") has no local folder to put the exchange file in.
    if (!mainDb.contains(QLatin1Char('\\')) && !mainDb.contains(QLatin1Char('/')) && mainDb.contains(QLatin1Char(':')))
        s->Params << QStringLiteral("REMOTE DATABASE=localhost:empty");
    else
        s->Params << QStringLiteral("REMOTE DATABASE=") + g_exchangeFolder + QStringLiteral("/expimp.gdb");
    return s;
}

TDMSession *ExchangeSession() { return g_exchange; }
QString ExchangeFolder() { return g_exchangeFolder; }

bool ReadMSSQLStore(const QString &FileName, TMSSQLStore &Store)
{
    // Cleared first, so that no values of an earlier read remain when the result is false.
    Store = {};
    if (!QFileInfo::exists(FileName))
        return false;
    TVeltraBin bin;
    bin.LoadFromFile(FileName);
    QDomDocument doc;
    if (!doc.setContent(bin.GetBytes(QStringLiteral("mssql.xml"))))
        return false;
    // A missing element gives a null element and not an error, so a well-formed document without
    // these nodes still returns true, with an empty Server.
    const QDomElement e =
        doc.documentElement().firstChildElement(QStringLiteral("main")).firstChildElement(QStringLiteral("mssql"));
    Store.Server = e.text();
    Store.User = UnscrambleText(e.attribute(QStringLiteral("Fuser")));
    Store.Password = UnscrambleText(e.attribute(QStringLiteral("Fpass")));
    Store.Database = UnscrambleText(e.attribute(QStringLiteral("FDATABASE")));
    return true;
}

QStringList MSSQLParams(const TMSSQLStore &Store)
{
    QStringList p = {QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                     QStringLiteral("USER NAME=") + Store.User, QStringLiteral("PASSWORD=") + Store.Password};
    // The entry is left out for an empty name, so that no blank database is asked for.
    if (!Store.Database.isEmpty())
        p << QStringLiteral("REMOTE DATABASE=") + Store.Database;
    return p;
}

bool ConnectMSSQL(const TMSSQLStore &Store, QString &Error)
{
    closeSession(g_mssql);
    g_mssql = TSDMSObjectFactory::Instance()->CreateSession();
    try {
        if (!qobject_cast<TSDMSSession *>(g_mssql))
            throw EVeltraError(QLatin1String(g_mssql->metaObject()->className())
                               + QStringLiteral(".Connect. Session id not TSDMSSession"));
        if (g_mssql->Connected())
            g_mssql->Disconnect();
        // The parameters must be in place before Connect, which is why a connected session is
        // disconnected first.
        g_mssql->Params = MSSQLParams(Store);
        g_mssql->Connect();
    } catch (const std::exception &e) {
        // what() serves for exceptions in general; an EVeltraError then replaces it with its own
        // QString message.
        Error = QString::fromUtf8(e.what());
        if (auto *v = dynamic_cast<const EVeltraError *>(&e))
            Error = v->message();
        // The password is the store's secret: never in a message.
        if (!Store.Password.isEmpty())
            Error.replace(Store.Password, QStringLiteral("*"));
        ShowTrayBalloon(QStringLiteral("Подключение к серверу"),
                        QStringLiteral("Ошибка подключения к ") + Store.Server + QStringLiteral(" : ") + Error,
                        BalloonKind::Error);
        // The failed session stays in g_mssql, so judge by this result and not by MSSQLSession
        // being non-null. The next ConnectMSSQL or CloseLoginSessions frees it.
        return false;
    }
    return true;
}

TDMSession *MSSQLSession() { return g_mssql; }
