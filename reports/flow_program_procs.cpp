/*
 * Starts programs, opens documents, applies packed database updates and moves the work date for
 * scheduled jobs. A start runs from RunBatchFile through start, which either launches an
 * executable or hands a document to the desktop; what goes wrong on the way is folded into a small
 * set of numeric codes that StartErrorText turns into words. The update run works on the job's
 * session, where the scripts, the message to the user and the commit or rollback share one
 * transaction, so the order of those steps matters.
 */
#include "flow_program_procs.h"
#include "flow_exchange_procs.h"
#include "flow_pd_update.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "fw_quiet_errors.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "fw_sql_script.h"
#include "fw_types.h"
#include "path_resolver.h"
#include "program_folder.h"
#include "refbooks_constants.h"
#include "sys_functions.h"
#include "sys_user_group.h"
#include "veltra_error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBatchTitle = QStringLiteral("Запуск приложений");
const QString kUpdateTitle = QStringLiteral("Обновления БД");

// The codes of the system's shell for what a failed start reports here.
constexpr int kStarted = 33;
// RunBatchFile takes a code up to 32 as a failure, so a new failure code must stay below 33 and
// needs its own text in StartErrorText.
constexpr int kOutOfResources = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kNoMemory = 8;
constexpr int kBadExe = 11;
constexpr int kSharingViolation = 26;
constexpr int kNoAssociation = 31;

int codeOfErrno(int Error)
{
    switch (Error) {
    case ENOENT:
        return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kPathNotFound;
    case EACCES:
    case EPERM:
        return kAccessDenied;
    // E2BIG, an argument list too long for exec, is counted with the memory errors.
    case ENOMEM:
    case E2BIG:
        return kNoMemory;
    case ENOEXEC:
        return kBadExe;
    case ETXTBSY:
        return kSharingViolation;
    default:
        return kOutOfResources;
    }
}

// QProcess gives the reason of a failed exec only as the system's text.
int codeOfFailedStart(const QProcess &P)
{
    const QString text = P.errorString();
    // The system's text may follow words of QProcess's own, so only the ends are compared: a
    // message ending in the text of ENOENT gives 2. Without a match the code is 0.
    for (int e : {ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP, EACCES, EPERM, ENOMEM, E2BIG, ENOEXEC, ETXTBSY})
        if (text.endsWith(qt_error_string(e)))
            return codeOfErrno(e);
    return kOutOfResources;
}

int startDetached(const QString &Program, const QStringList &Arguments)
{
    QProcess p;
    p.setProgram(Program);
    p.setArguments(Arguments);
    // With the null device as input, a program that reads standard input meets its end at once
    // instead of waiting for a terminal.
    p.setStandardInputFile(QProcess::nullDevice());
    // kStarted says that the process came up; its later exit code is not looked at.
    return p.startDetached() ? kStarted : codeOfFailedStart(p);
}

// A document goes to the desktop's opener, and only when some program is
// associated with its type: the opener itself would start, fail late and
// tell nobody.
int openDocument(const QString &File)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return kNoAssociation;
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Without xdg-mime the association cannot be asked for, and the opener is simply tried.
    if (!query.isEmpty()) {
        QProcess q;
        q.setStandardInputFile(QProcess::nullDevice());
        q.start(query, {QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(File).name()});
        // Only a query that ended normally with empty output proves that no program is associated.
        // A timeout after 10 seconds or a crash proves nothing, so the document still goes to the
        // opener.
        if (q.waitForFinished(10000) && q.exitStatus() == QProcess::NormalExit &&
            QString::fromLocal8Bit(q.readAllStandardOutput()).trimmed().isEmpty())
            return kNoAssociation;
        // A query that outlasted the wait is ended here, so that it does not linger behind the
        // opener.
        if (q.state() != QProcess::NotRunning) {
            q.kill();
            q.waitForFinished(1000);
        }
    }
    return startDetached(opener, {File});
}

int start(const QString &Path, const QString &Params)
{
    QString file = Path;
    // A name with either kind of slash is a path and goes through resolveFile. A bare name is
    // first taken from the current directory and then looked for among the system's programs; if
    // neither has it, it stays as given and stat below reports it as not found, code 2. An empty
    // Path ends the same way.
    if (Path.contains(QLatin1Char('/')) || Path.contains(QLatin1Char('\\'))) {
        file = resolveFile(Path);
    } else if (!Path.isEmpty() && !QFileInfo::exists(Path)) {
        // A bare program name is looked for where the system looks for programs.
        const QString found = QStandardPaths::findExecutable(Path);
        if (!found.isEmpty())
            file = found;
    }
    struct stat st;
    // errno has to be read right after the failed call, before another call can change it.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return codeOfErrno(errno);
    const QFileInfo info(file);
    // The execute permission decides, not the extension. The absolute path keeps QProcess from
    // searching PATH for a bare name, and splitCommand honours quotes: -f "a b" becomes the two
    // arguments -f and a b.
    if (info.isFile() && info.isExecutable())
        return startDetached(info.absoluteFilePath(), QProcess::splitCommand(Params));
    // The opener could not tell us that the file is unreadable, so this is checked first and gives
    // code 5 for a denied access. Folders also come this way and are opened like documents.
    if (::access(QFile::encodeName(file).constData(), R_OK) != 0)
        return codeOfErrno(errno);
    return openDocument(info.absoluteFilePath());
}

// The user hears of the failure, and the message is stored at once: the run
// that failed is not committed by anybody.
void tellFailure(const TFlowTimerArgs &Args, const QString &Title, const QString &Text)
{
    ExchangeTell(Args, Title, Text, false, dt::now());
    // This commits whatever is pending on the session, so a caller with unfinished work must roll
    // it back before telling the failure.
    if (Args.NotifyID != 0)
        Args.Session->Commit();
}

// The log is a plain file outside the transaction, so its lines survive a rollback.
void logUpdate(const QString &Text) { TSDSession::AppendLineToFile(DataFilePath(QStringLiteral("alter.log")), Text); }

// Update scripts run on everybody's data: only an administrator, and only a
// file installed with the program.
void checkUpdateFile(const QString &File)
{
    if (!IsAdministrator())
        throw EVeltraError(QStringLiteral("Запускать скрипты обновлений может только администратор."));
    // Canonical paths have links and ".." resolved, so a link in the program folder that points
    // elsewhere is refused. The slash added to the folder keeps /opt/app2/x from passing for
    // /opt/app, and an empty folder must be refused because a lone "/" would match every absolute
    // path.
    const QString folder = QFileInfo(ProgramFolder()).canonicalFilePath();
    const QString canonical = QFileInfo(File).canonicalFilePath();
    if (folder.isEmpty() || !canonical.startsWith(folder + QLatin1Char('/')))
        throw EVeltraError(QStringLiteral("Файл обновления %1 должен лежать в папке программы %2")
                               .arg(QDir::toNativeSeparators(File), QDir::toNativeSeparators(ProgramFolder())));
}

} // namespace

QString StartErrorText(int Code)
{
    switch (Code) {
    case 0:
        return QStringLiteral("The operating system is out of memory or resources.");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied access to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred.");
    case 27:
        return QStringLiteral("The filename association is incomplete or invalid.");
    case 28:
        return QStringLiteral("The DDE transaction could not be completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not be completed because other DDE transactions were being processed.");
    case 31:
        return QStringLiteral("There is no application associated with the given filename extension.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    default:
        return QStringLiteral("Unknown error.");
    }
}

bool RunBatchFile(TFlowTimerArgs &Args)
{
    const int code = start(Args.Path, Args.Params);
    if (code > 32) {
        ExchangeTell(Args, kBatchTitle, QStringLiteral("Файл ") + Args.Path + QStringLiteral(" успешно запущен"), true, dt::now());
        return true;
    }
    tellFailure(Args, kBatchTitle, QStringLiteral("Ошибка запуска ") + Args.Path + QLatin1Char('\n') + StartErrorText(code));
    return false;
}

bool RunScriptUpdate(TFlowTimerArgs &Args)
{
    const QString file = resolveFile(Args.Path);
    // No file means no update is waiting: the run gives false without a message or a log line.
    if (Args.Path.isEmpty() || !QFileInfo(file).isFile())
        return false;
    TDMSession *session = Args.Session;
    QString record;
    try {
        // Checked inside the try, so that a refusal is logged and told to the user like a failing
        // script.
        checkUpdateFile(file);
        TVeltraBin store;
        store.LoadFromFile(file);
        if (SQLMonitorInstalled())
            NotifySQLMonitor(session, file);
        // A failure is told below with the script's name, not in the database's error window.
        std::unique_ptr<TQuietErrors> quiet;
        // Lives only inside the try block, so it is already destroyed when the handlers below run.
        if (auto *sqlSession = qobject_cast<TSQLSession *>(session))
            quiet = std::make_unique<TQuietErrors>(sqlSession);
        logUpdate(QStringLiteral("Обновление БД ") + dt::dateTimeToStr(dt::now()) + QStringLiteral(": ") + file);
        for (int i = 0; i < store.Count(); ++i) {
            // The match is case-sensitive: a record "01.SQL" runs, "01.sql" is skipped.
            if (!store.KeyAt(i).contains(QLatin1String(".SQL")))
                continue;
            // Remembered for the error message, which puts the name of the failing record first.
            record = store.KeyAt(i);
            const QString sql = RunSQLScriptText(session, store.ValueAt(i).trimmed(), QVariant(), QVariant());
            // Logged before it is executed, so that the log also holds the statement that failed.
            logUpdate(record + QStringLiteral(":\r\n") + sql);
            session->GetDMObject(&TpdUserGroup::staticMetaObject)->OpenSQL(sql, record);
        }
        // From here on an error, such as a file that cannot be removed, must not be blamed on the
        // last script.
        record.clear();
        ExchangeTell(Args, kUpdateTitle, QStringLiteral("Скрипты обновлений успешно запущены"), true, dt::now());
        // Removed before the commit: a file left behind would run its scripts again.
        QFile f(file);
        f.setPermissions(f.permissions() | QFileDevice::WriteOwner);
        if (!f.remove())
            throw EVeltraError(QStringLiteral("Не удалось удалить файл обновления %1: %2").arg(file, f.errorString()));
        session->Commit();
        logUpdate(QStringLiteral("Выполнено"));
        return true;
    } catch (const EAbort &) {
        // An abort is undone and passed on without a log line or a message.
        session->Rollback();
        throw;
    } catch (const EVeltraError &e) {
        // Nothing of the file stays half applied.
        session->Rollback();
        const QString message = record.isEmpty() ? e.message() : record + QStringLiteral(": ") + e.message();
        logUpdate(QStringLiteral("Ошибка, изменения отменены: ") + message);
        if (SQLMonitorInstalled())
            NotifySQLMonitor(session, e.message(), file);
        // Comes after the rollback, because tellFailure may commit: in the other order it would
        // store the scripts that ran before the failing one.
        tellFailure(Args, kUpdateTitle, QStringLiteral("Ошибка запуска скриптов обновлений. ") + QLatin1Char('\n') + message);
        raiseAbort();
    }
}

bool ChangeDateWork(TFlowTimerArgs &)
{
    // The whole part of a TDateTime is the day: 45000.75 becomes 45000, which can be compared with
    // the work date.
    const TDateTime today = std::floor(SchedulerNow());
    // Further runs on the same day stop here and leave the work period as it is.
    if (today == GetDateWork())
        return true;
    if (!SetDateWork(today))
        return false;
    FitPeriodToWorkDate();
    return true;
}
