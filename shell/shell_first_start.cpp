/*
 * Makes a new Firebird database for the program and gives it its first user. The file is filled
 * under a temporary name while a lock file is held, either by copying a ready empty database or by
 * running the whole build through a session, and takes its real name only at the end. So an
 * interrupted build leaves nothing under the real name. Within the build, tables are committed
 * before rows are written, and conditions are loaded before the task tree, whose nodes look them
 * up. The administrator is added by a separate call, which needs the system groups to be in the
 * database already.
 */
#include "shell_first_start.h"
#include "fb_database.h"
#include "flow_pd_process_status.h"
#include "log_categories.h"
#include "fw_schema_objects.h"
#include "fw_sd_session.h"
#include "form_registry.h"
#include "fw_pd_list.h"
#include "fw_sql_object.h"
#include "ini_file.h"
#include "shell_init.h"
#include "shell_settings.h"
#include "sprstd_pd_org.h"
#include "sys_condition.h"
#include "sys_constants.h"
#include "sys_functions.h"
#include "sys_register.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "veltra_error.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

// The defaults of TDbAccount are the fallback of each read, so an absent key leaves them in force.
// The fallback password goes through PasswordFromKept just as a stored one does.
TDbAccount ReadDbAccount()
{
    const TIniFile ini(TVeltraInit::ExeIniPath());
    TDbAccount a;
    a.User = ini.ReadString(QStringLiteral("IB"), QStringLiteral("DbUser"), a.User);
    a.Password = PasswordFromKept(ini.ReadString(QStringLiteral("IB"), QStringLiteral("DbPassword"), a.Password));
    return a;
}

// Only a local path can be checked on disk. A blank or remote name gives false, so false does not
// prove that the database exists.
bool DatabaseMissing(const QString &Database)
{
    return !Database.trimmed().isEmpty() && !fb::isRemoteName(Database) && !QFileInfo::exists(Database);
}

// The caller owns the returned session. On failure the session is deleted here and the error goes
// on, so the result needs no null check.
TSDSession *OpenFirebirdSession(const QString &Database, const TDbAccount &Account)
{
    auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    // The connection character set is the same WIN1251 that buildByStatements gives to the
    // databases it creates.
    s->Params = {QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                 QStringLiteral("USER NAME=") + Account.User, QStringLiteral("PASSWORD=") + Account.Password,
                 QStringLiteral("REMOTE DATABASE=") + Database};
    try {
        s->Connect();
    } catch (const EDatabaseError &e) {
        delete s;
        const QString server = e.serverMessage().isEmpty() ? e.message() : e.serverMessage();
        const QString explained = fb::explainError(server);
        // A bare rethrow keeps the original exception whole when there is no explanation to add.
        if (explained.isEmpty())
            throw;
        // The explanation comes first and the server's own text after it. The code and the server
        // text are passed on, so callers can still tell errors apart.
        throw EDatabaseError(explained + QLatin1Char('\n') + server, e.code(), server);
    } catch (...) {
        delete s;
        throw;
    }
    return s;
}

namespace {
// Script is taken by value because the loop uses it up: each TakeStatement has to cut the
// statement it returns off the front, or the loop would not end. Empty statements are skipped.
void runScript(TSDSession *Session, QString Script)
{
    while (!Script.trimmed().isEmpty()) {
        const QString statement = TakeStatement(Script).trimmed();
        if (!statement.isEmpty())
            Session->ExecDDL(statement);
    }
}

// Creates the schema in the order of its dependencies: sequences, system tables, tables of the
// other registered classes, their foreign keys, then procedures and functions. The set of names
// only makes the loop pass over the classes left to CreateSystemTables, so a class listed here
// gets no table from the loop.
void createModuleTables(TSDSession *Session)
{
    // The system tables come first (others refer to them); then every other
    // registered class whose mapper synchronises a table.
    const QSet<QString> system = {QStringLiteral("TpdUserGroup"),  QStringLiteral("TpdUserGroupMember"),
                                  QStringLiteral("TpdCondition"),  QStringLiteral("TpdTree"),
                                  QStringLiteral("TpdIcon"),       QStringLiteral("TpdTreeRights"),
                                  QStringLiteral("TpdTreeRightsAdd"), QStringLiteral("TpdConstants")};
    for (const QString &ddl : Session->SequencesTableDDL())
        runScript(Session, ddl);
    CreateSystemTables(Session);
    // Foreign keys go after every table: a table may refer to one whose
    // class registers later.
    QStringList keys;
    for (const QMetaObject *cls : GetPDClassList()) {
        if (system.contains(QString::fromLatin1(cls->className())))
            continue;
        // The mapper is not deleted here. A class whose mapper is not a TSQLObjectBase has no
        // table to synchronise and is passed over.
        auto *m = dynamic_cast<TSQLObjectBase *>(Session->GetDMObject(cls, true));
        if (!m)
            continue;
        QStringList statements, descriptions;
        m->SyncTable(&statements, &descriptions);
        for (const QString &s : statements) {
            // The first character of an entry is not part of its SQL and is cut off. What remains
            // may hold several statements.
            QString script = s.mid(1);
            while (!script.trimmed().isEmpty()) {
                const QString statement = TakeStatement(script).trimmed();
                // The whole statement is put off when it holds these words with a blank on both
                // sides. "ALTER TABLE A ADD CONSTRAINT C FOREIGN KEY (B) ..." waits in keys, while
                // a text with "FOREIGN KEY(B)" would run at once. A CREATE TABLE with such a
                // clause inside would wait as well, so mappers must give their keys as separate
                // statements.
                if (statement.contains(QLatin1String(" FOREIGN KEY "), Qt::CaseInsensitive))
                    keys << statement;
                else if (!statement.isEmpty())
                    Session->ExecDDL(statement);
            }
        }
    }
    for (const QString &key : keys)
        Session->ExecDDL(key);
    // Procedures and functions read the tables just made; their files lie
    // beside the initial rows in the program's folder.
    SetSchemaFolder(TVeltraInit::ProgramFilePath(QStringLiteral("schema")));
    CreateSchemaObjects(Session);
}

QString initFile(const QString &Name) { return TVeltraInit::ProgramFilePath(QStringLiteral("init/") + Name); }
} // namespace

// For "base.fdb" the build goes to "base.fdb.new" and its lock is "base.fdb.new.lock". All three
// lie in one folder, so the final rename does not move data between disks.
QString UnfinishedDatabaseName(const QString &Database) { return Database + QStringLiteral(".new"); }

namespace {
// Held while a database is built, so that a second start at the same time
// neither removes nor builds over it. A killed builder's lock is taken over:
// its process is gone.
std::unique_ptr<QLockFile> lockBuilding(const QString &Database)
{
    auto lock = std::make_unique<QLockFile>(UnfinishedDatabaseName(Database) + QStringLiteral(".lock"));
    // Zero switches off expiry by age, which by default would let another start take over the lock
    // of a build that runs longer than 30 seconds. The check for a dead process still works.
    lock->setStaleLockTime(0);
    // Does not wait. Null means that the lock is held elsewhere or that its file could not be
    // created. The caller must keep the pointer for as long as it works on the file, because
    // destroying it releases the lock.
    return lock->tryLock(0) ? std::move(lock) : nullptr;
}
} // namespace

// True only when a file was removed. False covers both nothing to remove and a build still
// running, and a file that cannot be deleted raises an error.
bool RemoveUnfinishedDatabase(const QString &Database)
{
    const QString unfinished = UnfinishedDatabaseName(Database);
    // Looked at before locking, so an ordinary start creates no lock file.
    if (!QFileInfo::exists(unfinished))
        return false;
    const std::unique_ptr<QLockFile> lock = lockBuilding(Database);
    if (!lock) {
        qCInfo(lcStartup, "%s is being built by another start", qPrintable(unfinished));
        return false;
    }
    qCInfo(lcStartup, "Removing the unfinished database %s left by an interrupted first start", qPrintable(unfinished));
    if (!QFile::remove(unfinished))
        raiseError(QStringLiteral("Не могу удалить недостроенную базу данных ") + unfinished);
    return true;
}

namespace {
// Needs the task tree to be imported already, since the group's name is read from it. For each
// folder book form it takes the form's first node and, if the book's table has no group row
// (type_zap = 1), saves one with that node's name.
void createRootGroups(TSDSession *Session)
{
    QSet<QString> done;
    for (const TFormClass *c : FormClassList()) {
        if (!c->InheritsFrom("TFormBaseSpr") || !c->GetPDClass || !c->GetPDListClass)
            continue;
        const QMetaObject *pd = c->GetPDClass();
        const QMetaObject *list = c->GetPDListClass();
        if (!pd || !list)
            continue;
        QSqlQuery q(Session->DataConnection());
        // A form may stand at several nodes; the one with the lowest forder gives the name, and
        // tree_id settles ties. A form without a node gets no group.
        q.prepare(QStringLiteral("select name from tree where form = ? order by forder, tree_id"));
        q.addBindValue(c->ClassName());
        if (!q.exec() || !q.next())
            continue;
        const QString name = q.value(0).toString();
        q.finish();
        // This one object serves twice: its mapper tells the table's name, and later it becomes
        // the saved group row.
        std::unique_ptr<TPDObject> probe(TPDObject::Create(pd, Session));
        const QString table = probe->DMObjectInstance()->TableName();
        // Several forms may share one table, and the first in the class list decides the name.
        // Names are compared in upper case, and a table is marked as done even when it turns out
        // to have groups already.
        if (done.contains(table.toUpper()))
            continue;
        done.insert(table.toUpper());
        std::unique_ptr<TPDList> groups(TPDList::CreateWhere(list, Session, pd, QStringLiteral("type_zap = 1")));
        if (groups->Count() > 0)
            continue;
        probe->setProperty("Name", name);
        probe->setProperty("TypeZap", 1);
        probe->Save();
    }
}
} // namespace

// Expects a connected session to a database without the program's tables. Step may be empty;
// otherwise it is told of each stage before the stage starts.
void BuildProgramDatabase(TSDSession *Session, const std::function<void(const QString &)> &Step)
{
    TSDSession *s = Session;
    if (Step)
        Step(QStringLiteral("Создание таблиц"));
    createModuleTables(s);
    // Firebird completes table creation at commit, so the tables must be committed before rows are
    // written to them.
    s->Commit();
    if (Step)
        Step(QStringLiteral("Загрузка начальных данных"));
    CreateSystemRows(s);
    CreateProcessStatuses(s);
    LoadInitialConstants(s, initFile(QStringLiteral("constants.ini")));
    // Must come before the tree: readTreeNodes turns a node's condition code into an identifier by
    // searching the rows loaded here.
    LoadConditionsFile(s, initFile(QStringLiteral("conditions.txt")));
    LoadIconsFile(s, initFile(QStringLiteral("icons/icons.txt")));
    // The result names the nodes whose processes had no reader. That is reported as a message and
    // does not stop the build.
    const QStringList unread = ImportTaskTreeXml(s, initFile(QStringLiteral("tree.xml")), kRootNodeID);
    if (!unread.isEmpty())
        OutputMessage(UnreadProcessesText(unread));
    // Every organisation hangs under the root of the organisation tree: without
    // it the counterparty dialog has no groups to show.
    std::unique_ptr<TpdOrgTree> root(TpdOrgTree::CreateRoot(s));
    // An object with an identifier is a root already stored, so it is not written again.
    if (!root->HasID()) {
        root->SetName(QStringLiteral("Контрагенты"));
        root->Save();
    }
    // The folder books of the tree get their root group, named after their
    // node, now: their windows would otherwise write it when first opened.
    createRootGroups(s);
    // A new database is of the program's own version.
    std::unique_ptr<TpdConstantsList> common(TpdConstantsList::CreateCommon(s));
    // copyUnfit compares these two constants with the running program when it judges a copied
    // database, so both must be written.
    common->SetValue(QStringLiteral("OLD_VER_NUM"), TVeltraInit::GetProgramVersion(), 0, 0);
    common->SetValue(QStringLiteral("OLD_VER_BUILD"), TVeltraInit::GetProgramBuild(), 0, 0);
    s->Commit();
}

TProgramTables ProgramTablesState(TSDSession *Session)
{
    // The users table is the first the login reads; other tables of the
    // user's own (not the engine's) mean another program's database.
    QSqlQuery q(Session->DataConnection());
    // The second count ignores the nulls that the case yields for other names, so it is 1 or 0.
    // The coalesce treats a null system flag as a user's table.
    if (!q.exec(QStringLiteral("select count(*), count(case when rdb$relation_name = 'USER_GROUPS' then 1 end) "
                               "from rdb$relations where coalesce(rdb$system_flag, 0) = 0"))
        || !q.next())
        raiseError(QStringLiteral("Не удалось прочитать список таблиц базы данных ") + Session->DatabaseName() +
                   QLatin1Char('\n') + q.lastError().text());
    const int tables = q.value(0).toInt(), users = q.value(1).toInt();
    q.finish();
    // With 0 tables the result is EmptyDatabase, with 12 tables but no USER_GROUPS it is Missing,
    // and with USER_GROUPS among them it is Present.
    return users > 0 ? TProgramTables::Present : tables == 0 ? TProgramTables::EmptyDatabase : TProgramTables::Missing;
}

QString EmptyDatabaseTemplate() { return TVeltraInit::ProgramFilePath(QStringLiteral("empty.fdb")); }

namespace {
// The fallback serves only the direct fb calls below; OpenFirebirdSession passes on the account's
// password as it stands.
QString enginePassword(const TDbAccount &Account)
{
    return Account.Password.isEmpty() ? QStringLiteral("masterkey") : Account.Password;
}

// The lock, the checks and the rename around Fill, which makes the file it is given.
void makeDatabase(const QString &Database, const std::function<void(const QString &Unfinished)> &Fill)
{
    const QString unfinished = UnfinishedDatabaseName(Database);
    // The folder must exist before locking, since the lock file is created in it.
    QDir().mkpath(QFileInfo(Database).absolutePath());
    // Held until the function returns, so it covers the checks, the filling and the rename.
    const std::unique_ptr<QLockFile> lock = lockBuilding(Database);
    if (!lock)
        raiseError(QStringLiteral("Новая база данных ") + QDir::toNativeSeparators(Database)
                   + QStringLiteral(" уже создаётся другой копией программы. Дождитесь, пока она закончит, и войдите в эту базу."));
    // Checked under the lock: another start may have just finished it.
    if (QFileInfo::exists(Database))
        raiseError(QStringLiteral("Файл ") + Database + QStringLiteral(" уже существует: новая база данных его не заменит."));
    // With the lock in hand, a file of this name can only be left over from an interrupted build.
    if (QFileInfo::exists(unfinished) && !QFile::remove(unfinished))
        raiseError(QStringLiteral("Не могу удалить недостроенную базу данных ") + unfinished);
    fb::prepareEmbedded();
    try {
        Fill(unfinished);
    } catch (...) {
        // Leaving Fill by an exception has already destroyed its session object, so the file is
        // removed after that.
        QFile::remove(unfinished);
        throw;
    }
    // QFile::rename does not overwrite an existing file, so a database that appeared meanwhile is
    // kept and the new one is dropped. Fill must have disconnected by now.
    if (!QFile::rename(unfinished, Database)) {
        QFile::remove(unfinished);
        raiseError(QStringLiteral("Не могу переименовать ") + unfinished + QStringLiteral(" в ") + Database);
    }
}

void buildByStatements(const QString &Unfinished, const TDbAccount &Account, const std::function<void(const QString &)> &Step)
{
    // Built with buffered writes: a half-built file is thrown away anyway, and
    // waiting for the disk on each of its thousands of page writes made the
    // first start take seconds. The finished database writes as every working
    // one does.
    fb::createDatabase(Unfinished, Account.User, enginePassword(Account), QStringLiteral("WIN1251"), 8192,
                       fb::WriteMode::Buffered);
    // Opened with the account that created the file, so the tables made here belong to that user.
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(Unfinished, Account));
    BuildProgramDatabase(s.get(), Step);
    // Disconnected first, so that the write mode is changed with no connection of this build still
    // open.
    s->Disconnect();
    fb::setWriteMode(Unfinished, Account.User, enginePassword(Account), fb::WriteMode::Forced);
}

// Why the copy at Unfinished cannot serve as the account's new database; empty
// when it can. The engine grants the tables to their owner only, and a copy of
// another version of the program would miss what this one builds.
QString copyUnfit(TSDSession *Session, const TDbAccount &Account, bool &Forced)
{
    // One query reads both facts: mon$database has a single row, so the join adds the write mode
    // to the USER_GROUPS row. No row at all means that the table is missing. The owner is trimmed
    // because the engine pads the name with blanks.
    QSqlQuery q(Session->DataConnection());
    if (!q.exec(QStringLiteral("select trim(r.rdb$owner_name), d.mon$forced_writes from rdb$relations r "
                               "cross join mon$database d where r.rdb$relation_name = 'USER_GROUPS'")))
        return q.lastError().text();
    if (!q.next())
        return QStringLiteral("no program tables");
    const QString owner = q.value(0).toString();
    // Set as soon as it is known, but the caller uses it only when the returned reason is empty.
    Forced = q.value(1).toInt() == 1;
    q.finish();
    // Names the engine keeps as typed in upper case.
    if (owner != Account.User.trimmed().toUpper())
        return QStringLiteral("owned by ") + owner;
    std::unique_ptr<TpdConstantsList> common(TpdConstantsList::CreateCommon(Session));
    const QString version = common->GetValue(QStringLiteral("OLD_VER_NUM"), 0).trimmed();
    const QString build = common->GetValue(QStringLiteral("OLD_VER_BUILD"), 0).trimmed();
    // The texts must be equal, not merely equivalent: "3.2" against "3.2.0" makes the copy unfit,
    // and the database is then built by statements.
    if (version != TVeltraInit::GetProgramVersion() || build != TVeltraInit::GetProgramBuild())
        return QStringLiteral("of version %1 build %2").arg(version, build);
    return QString();
}

// Copies the build's empty database to Unfinished; false (and nothing left
// there) when it is missing, unreadable or unfit for the account.
bool copyEmptyDatabase(const QString &Unfinished, const TDbAccount &Account)
{
    const QString from = EmptyDatabaseTemplate();
    // An empty text at the end is the only sign of success; every way of failing has to fill it.
    QString why;
    bool forced = false;
    if (!QFileInfo::exists(from)) {
        why = QStringLiteral("missing");
    } else if (!QFile::copy(from, Unfinished)) {
        why = QStringLiteral("cannot be copied");
    } else {
        // The copy would keep the mode of a file nobody may write to: the
        // engine's own for a database it creates instead.
        QFile::setPermissions(Unfinished, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                              | QFile::ReadGroup | QFile::WriteGroup);
        try {
            std::unique_ptr<TSDSession> s(OpenFirebirdSession(Unfinished, Account));
            why = copyUnfit(s.get(), Account, forced);
            s->Disconnect();
        } catch (const EVeltraError &e) {
            // A copy that cannot be opened or read is no error for the user, only a reason to
            // build by statements. Exceptions of other types pass on to makeDatabase, which
            // removes the file.
            why = e.message();
        }
    }
    if (!why.isEmpty()) {
        qCInfo(lcStartup, "The empty database %s is not used (%s): the new database is built table by table",
               qPrintable(from), qPrintable(why));
        // The name must be free again, because the caller goes on to create a database there.
        QFile::remove(Unfinished);
        return false;
    }
    // Done after the session is closed, and only when the copy does not have forced writes yet.
    if (!forced)
        fb::setWriteMode(Unfinished, Account.User, enginePassword(Account), fb::WriteMode::Forced);
    qCInfo(lcStartup, "The new database is a copy of the empty database %s", qPrintable(from));
    return true;
}
} // namespace

// Goes through all the statements, whether or not a ready empty database is there.
void BuildNewDatabase(const QString &Database, const TDbAccount &Account, const std::function<void(const QString &)> &Step)
{
    makeDatabase(Database, [&](const QString &Unfinished) { buildByStatements(Unfinished, Account, Step); });
}

void CreateNewDatabase(const QString &Database, const TDbAccount &Account, const std::function<void(const QString &)> &Step)
{
    // When the copy serves, Step is never called, so callers must not count on hearing of any
    // stage.
    makeDatabase(Database, [&](const QString &Unfinished) {
        if (!copyEmptyDatabase(Unfinished, Account))
            buildByStatements(Unfinished, Account, Step);
    });
}

// A single row that is not a group gives false; an empty list gives true.
bool NeedsFirstAdministrator(TDMSession *Session)
{
    // Blocked and deleted users count: their database has an owner. The
    // system's own rows are groups.
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(Session));
    for (int i = 0; i < all->Count(); ++i)
        if (!all->Items(i)->IsGroup())
            return false;
    return true;
}

// Checks its input and the name before it creates anything. Raises an error on an empty name or
// password, on a name already in use and on a missing system group.
void CreateFirstAdministrator(TDMSession *Session, const QString &Name, const QString &Password)
{
    const QString name = Name.trimmed();
    if (name.isEmpty())
        raiseError(QStringLiteral("Введите имя администратора."));
    if (Password.isEmpty())
        raiseError(QStringLiteral("Введите пароль администратора."));
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(Session));
    for (int i = 0; i < all->Count(); ++i)
        if (all->Items(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            raiseError(QStringLiteral("Имя ") + name + QStringLiteral(" уже занято."));
    TpdUserGroup *user = all->New();
    user->SetName(name);
    user->SetGType(QStringLiteral("0"));
    user->SetPasswordText(Password);
    // The first administrator is the system's built-in one, with its fixed identifier.
    if (!all->FindByID(kFirstAdministratorID)) {
        // The identifier is chosen here, so the row is written directly through the mapper and the
        // modified mark is cleared by hand. If the identifier is already in use, the ordinary Save
        // below is taken.
        user->SetID(kFirstAdministratorID);
        user->DMObject()->Save(user, true);
        user->SetModified(false);
    } else {
        user->Save();
    }
    std::unique_ptr<TpdUserGroupMemberList> members(TPDListCreate<TpdUserGroupMemberList>::Empty(Session));
    // Both groups must exist in the database. A missing one raises an error before the commit
    // below, and the caller's transaction is left open.
    for (const QString &group : {SysGroups::Administrators, SysGroups::Everyone}) {
        TpdUserGroup *g = all->FindByName(group);
        if (!g)
            raiseError(QStringLiteral("В базе нет группы ") + group);
        members->AddMember(g, user, true);
    }
    Session->Commit();
}

// Splits at the first colon, so "anna:x:y" gives the name "anna" and the password "x:y". No colon
// (-1), a colon at the start (0) or one at the very end is refused, and then Name and Password
// stay as they were.
bool FirstAdministratorFromEnvironment(QString &Name, QString &Password)
{
    const QString v = qEnvironmentVariable(kFirstAdminVariable);
    const int colon = v.indexOf(QLatin1Char(':'));
    if (colon <= 0 || colon == v.size() - 1)
        return false;
    Name = v.left(colon);
    Password = v.mid(colon + 1);
    return true;
}

// The environment goes before the ini file. The automatic login counts only when it is enabled, of
// the INTERBASE type, and has both a name and a password; otherwise the arguments stay untouched.
bool UnattendedFirstAdministrator(QString &Name, QString &Password)
{
    if (FirstAdministratorFromEnvironment(Name, Password))
        return true;
    const TAutoLogin a = ReadAutoLogin(TVeltraInit::ExeIniPath());
    if (!a.Enable || a.Type.compare(QLatin1String("INTERBASE"), Qt::CaseInsensitive) != 0 || a.GUser.isEmpty()
        || a.GPassWord.isEmpty())
        return false;
    Name = a.GUser;
    Password = a.GPassWord;
    return true;
}

// A file that cannot be opened is passed over in silence, and the constants stay as they were.
void LoadInitialConstants(TDMSession *Session, const QString &FileName)
{
    // [Common]: code=default value of the common rows.
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    std::unique_ptr<TpdConstantsList> list(TpdConstantsList::CreateCommon(Session));
    bool common = false;
    for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other section switches reading off until the next [Common]. Lines before the
            // first section are ignored too.
            common = line.compare(QLatin1String("[Common]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        // Only the first sign divides the line: "A = b=c" sets A to "b=c". A line without one (-1)
        // or starting with one (0) is skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (!common || eq <= 0)
            continue;
        const QString value = line.mid(eq + 1).trimmed();
        // An empty value is not written, so "A=" does not clear a constant.
        if (!value.isEmpty())
            list->SetValue(line.left(eq).trimmed(), value, 0, 0);
    }
}

namespace {
QString childText(const QDomElement &e, const char *name) { return e.firstChildElement(QLatin1String(name)).text(); }

// Takes blanks between digits and a decimal comma: "1 250,5" becomes "1250.5" and gives 1250.5.
// Empty or unreadable text gives 0.
double readNumber(QString text)
{
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0;
}

// Saves the tree children of Parent depth first, each under ParentID, and then goes down into each
// of them. Parent itself is not saved. Unread collects the names of nodes whose processes could
// not be read.
void readTreeNodes(TDMSession *Session, const QDomElement &Parent, qint64 ParentID, QStringList &Unread)
{
    for (QDomElement e = Parent.firstChildElement(QStringLiteral("tree")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("tree"))) {
        std::unique_ptr<TpdTree> node(new TpdTree(Session));
        node->SetName(childText(e, "Name"));
        node->SetNum(qRound64(readNumber(childText(e, "Num"))));
        node->SetDll(childText(e, "Dll"));
        node->SetForm(childText(e, "Form"));
        node->SetIconID(qRound64(readNumber(childText(e, "IconID"))));
        node->SetFilterName(childText(e, "FilterName"));
        node->SetFilterSQL(childText(e, "FilterSQL"));
        const QString code = childText(e, "Condition");
        if (!code.isEmpty()) {
            // A code counts only together with the node's number, so SetNum must have run before
            // this. Without a match the condition is not set; with several, the last one stays.
            std::unique_ptr<TpdConditionList> states(TPDListCreate<TpdConditionList>::All(Session));
            for (int i = 0; i < states->Count(); ++i)
                if (states->Items(i)->TreeNum() == node->Num() && states->Items(i)->Code() == code)
                    node->SetConditionID(states->Items(i)->GetID());
        }
        node->SetSyncURL(childText(e, "SyncUrl"));
        node->SetHelpURL(childText(e, "HelpUrl"));
        node->SetOrder(readNumber(childText(e, "Order")));
        node->SetDescription(childText(e, "Description"));
        // Whole numbers may be written as "1.0".
        node->SetShowToolbar(int(qRound64(readNumber(childText(e, "ShowToolbar")))));
        node->SetIsClone(int(qRound64(readNumber(childText(e, "IsClone")))));
        node->SetParentID(ParentID);
        // Saved before its processes and children are read, because both are given its identifier.
        node->Save();
        for (QDomElement p = e.firstChildElement(QStringLiteral("process")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("process"))) {
            // The reader is a hook that may be empty. Without it the node's name is noted once,
            // however many processes it has, and the node itself is still imported.
            if (TaskTreeProcessReader())
                TaskTreeProcessReader()(Session, p, node->GetID());
            else if (!Unread.contains(node->Name()))
                Unread << node->Name();
        }
        readTreeNodes(Session, e, node->GetID(), Unread);
    }
}
} // namespace

QString UnreadProcessesText(const QStringList &NodeNames)
{
    return QStringLiteral("Бизнес-процессы узлов дерева задач не загружены (модуль документооборота не подключен): ") +
           NodeNames.join(QStringLiteral(", "));
}

// Returns a reference, so a module can assign its reader through it. The static is created on
// first use, so registration does not depend on the order in which files are initialised.
TTreeProcessReader &TaskTreeProcessReader()
{
    static TTreeProcessReader r;
    return r;
}

// A file that cannot be opened gives the same empty list as a full import. The text is parsed
// whole before any node is saved, so malformed XML raises an error with its line number and writes
// nothing.
QStringList ImportTaskTreeXml(TDMSession *Session, const QString &FileName, qint64 ParentID)
{
    QStringList unread;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return unread;
    QDomDocument doc;
    QString error;
    int line = 0;
    if (!doc.setContent(&f, &error, &line))
        raiseError(QStringLiteral("Ошибка в файле ") + FileName + QStringLiteral(" (строка %1): ").arg(line) + error);
    readTreeNodes(Session, doc.documentElement(), ParentID, unread);
    return unread;
}

// For XML parsed elsewhere. The tree children of Element are imported, not Element itself, and the
// caller commits.
QStringList ImportTaskTreeElement(TDMSession *Session, const QDomElement &Element, qint64 ParentID)
{
    QStringList unread;
    readTreeNodes(Session, Element, ParentID, unread);
    return unread;
}
