#include "fb_database.h"
#include "log_categories.h"
#include "veltra_error.h"
#include <QFileInfo>
#include <QProcess>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <dirent.h>
#include <ibase.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/sysmacros.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fb {

namespace {

QString statusText(const ISC_STATUS *status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS *p = status;
    while (fb_interpret(buffer, sizeof buffer, &p)) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromLocal8Bit(buffer);
    }
    return text;
}

// A parameter block of the engine's attach and create calls: each item is a
// tag, the length of its value in one byte, and the value.
class Dpb
{
public:
    Dpb() { m_bytes.append(char(isc_dpb_version1)); }
    void add(char tag, const QByteArray &value)
    {
        if (value.size() > 255)
            throw EVeltraError(
                QStringLiteral("Слишком длинный параметр подключения к базе данных (%1 байт).").arg(value.size()));
        m_bytes.append(tag);
        m_bytes.append(char(value.size()));
        m_bytes.append(value);
    }
    void add(char tag, quint32 value, int bytes)
    {
        QByteArray v;
        for (int i = 0; i < bytes; ++i)
            v.append(char((value >> (8 * i)) & 0xFF));  // least significant byte first
        add(tag, v);
    }
    void addAccount(const QString &user, const QString &password)
    {
        if (!user.isEmpty())
            add(char(isc_dpb_user_name), user.toUtf8());
        if (!password.isEmpty())
            add(char(isc_dpb_password), password.toUtf8());
    }
    const char *data() const { return m_bytes.constData(); }
    short size() const { return short(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

bool isRemoteName(const QString &name)
{
    // "C:\\path" is a drive letter, not a host.
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    return !(colon == 1 && name[0].isLetter());
}

QString privateLockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st;
    if (!runtime.isEmpty() && ::lstat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        return runtime + QStringLiteral("/veltra-firebird");
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/veltra/firebird-lock");
}

void makePrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw EVeltraError(QStringLiteral("Не могу создать папку блокировок базы данных %1: %2")
                               .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    // An existing folder must be the user's own and not a link someone planted.
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw EVeltraError(QStringLiteral("Папку блокировок базы данных %1 нельзя использовать: она принадлежит "
                                          "другому пользователю или не является папкой. Удалите её или задайте "
                                          "другую папку в переменной FIREBIRD_LOCK.")
                               .arg(folder));
    if ((st.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        throw EVeltraError(QStringLiteral("Не могу закрыть доступ к папке блокировок базы данных %1: %2")
                               .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
}

namespace {

constexpr char kInUse[] = "veltra.inuse";

// The names the engine gives its files in the lock folder (start-up lock, lock
// table, events, monitoring, trace, user mapping, server port) and in the
// temporary folder, which is the same folder here (sort and other spill files).
bool isEngineFile(const QString &name)
{
    static const QRegularExpression names(QStringLiteral(
        "^fb(\\d+)?_(init|trace|user_mapping|trace_log_mutex|lock_table\\.dump|(lock|event|monitor)_[0-9a-f]+|port_\\d+|"
        "(trace|sort|merge|blob|recbuf|cursor|table|undo)_[A-Za-z0-9]{6})$"));
    return names.match(name).hasMatch();
}

using FileId = std::pair<dev_t, ino_t>;

// The files of Candidates that a live process has open or mapped.
std::set<FileId> heldByProcesses(const std::set<FileId> &candidates)
{
    std::set<FileId> held;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return candidates;  // cannot tell: everything counts as held
    while (const dirent *p = ::readdir(proc)) {
        if (p->d_name[0] < '1' || p->d_name[0] > '9')
            continue;
        const std::string pid = std::string("/proc/") + p->d_name;
        if (DIR *fds = ::opendir((pid + "/fd").c_str())) {
            while (const dirent *f = ::readdir(fds)) {
                struct stat st;
                if (f->d_name[0] != '.' && ::stat((pid + "/fd/" + f->d_name).c_str(), &st) == 0 &&
                    candidates.count({st.st_dev, st.st_ino}))
                    held.insert({st.st_dev, st.st_ino});
            }
            ::closedir(fds);
        }
        // Shared memory stays mapped after its descriptor is closed.
        QFile maps(QString::fromStdString(pid + "/maps"));
        if (maps.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : maps.readAll().split('\n')) {
                // address perms offset major:minor inode path
                const QList<QByteArray> f = line.simplified().split(' ');
                if (f.size() < 6)
                    continue;
                const QList<QByteArray> dev = f[3].split(':');
                const ino_t inode = ino_t(f[4].toULongLong());
                if (dev.size() == 2 && inode != 0) {
                    const FileId id{makedev(dev[0].toUInt(nullptr, 16), dev[1].toUInt(nullptr, 16)), inode};
                    if (candidates.count(id))
                        held.insert(id);
                }
            }
        }
    }
    ::closedir(proc);
    return held;
}

// Removes the engine's files that no live process holds. The engine's
// start-up lock file is no leftover: the engine leaves it when it ends
// cleanly and opens it again on the next start. Usually it is all there is,
// and then no process is looked at (reading the memory maps of every
// process on the machine was the slowest part of a start).
void removeLeftovers(const QString &folder)
{
    const QDir dir(folder);
    std::map<QString, FileId> files;
    std::set<FileId> ids;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat st;
        if (isEngineFile(name) && name != QLatin1String("fb_init") &&
            ::lstat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            files[name] = {st.st_dev, st.st_ino};
            ids.insert({st.st_dev, st.st_ino});
        }
    }
    if (files.empty())
        return;
    const std::set<FileId> held = heldByProcesses(ids);
    for (const auto &[name, id] : files)
        if (!held.count(id))
            QFile::remove(dir.filePath(name));
}

} // namespace

bool claimLockFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(folder);
    const QString marker = path + QLatin1Char('/') + kLockFolderMarker;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        !QFileInfo::exists(marker)) {
        // Not made by the program: taken only when it holds nothing but the
        // engine's files (an empty folder, or one an earlier version used).
        for (const QString &name :
             QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (name != QLatin1String(kInUse) && !isEngineFile(name))
                throw EVeltraError(QStringLiteral("Папку %1 нельзя использовать для файлов блокировок базы данных: в ней "
                                                  "есть другие файлы (%2). Задайте другую папку в переменной "
                                                  "FIREBIRD_LOCK.")
                                       .arg(folder, name));
    }
    makePrivateFolder(path);
    if (!QFileInfo::exists(marker)) {
        QFile f(marker);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(QStringLiteral("Файлы блокировок встроенного Firebird программы Veltra. Программа удаляет здесь "
                                   "только файлы Firebird, которые не занимает ни один процесс.\n")
                        .toUtf8()) < 0)
            throw EVeltraError(QStringLiteral("Не могу создать файл %1: %2").arg(marker, f.errorString()));
    }
    // Every process of ours holds a shared lock on this file while it lives;
    // the descriptor is inherited, so engine tools we start hold it too.
    const QByteArray inUse = QFile::encodeName(path + QLatin1Char('/') + QLatin1String(kInUse));
    const int fd = ::open(inUse.constData(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        throw EVeltraError(QStringLiteral("Не могу открыть файл %1: %2")
                               .arg(QString::fromLocal8Bit(inUse), QString::fromLocal8Bit(std::strerror(errno))));
    bool cleaned = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // No process of ours uses the folder: the engine's files in it were
        // left by killed processes, or belong to another engine tool still
        // running (those it holds stay).
        removeLeftovers(path);
        cleaned = true;
    }
    ::flock(fd, LOCK_SH);
    return cleaned;
}

namespace {
// The engine maps its lock, event and monitoring tables from files in the
// lock folder and grows them as it goes; a disk that fills under them ends
// the process with SIGBUS inside the engine, so a start is refused first.
constexpr quint64 kLockFolderRoom = 4 * 1024 * 1024;

void checkLockFolderRoom(const QString &folder)
{
    QString at = QDir::cleanPath(folder);
    while (!QFileInfo(at).isDir() && at != QFileInfo(at).path())
        at = QFileInfo(at).path();
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(at).constData(), &fs) != 0)
        return;
    const quint64 free = quint64(fs.f_bavail) * quint64(fs.f_frsize);
    if (free < kLockFolderRoom)
        throw EVeltraError(QStringLiteral("На диске с папкой блокировок базы данных %1 свободно %2 КБ, а встроенному "
                                          "Firebird нужно не меньше %3 КБ. Освободите место на диске или укажите "
                                          "другую папку в переменной FIREBIRD_LOCK.")
                               .arg(folder)
                               .arg(free / 1024)
                               .arg(kLockFolderRoom / 1024));
}
} // namespace

void prepareEmbedded(const QString &lockFolder)
{
    static QString claimed;
    const QString named = QDir::cleanPath(qEnvironmentVariable("FIREBIRD_LOCK"));
    QString engineFolder;
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        engineFolder = lockFolder.isEmpty() ? privateLockFolder() : lockFolder;
    else if (QFileInfo::exists(named + QLatin1Char('/') + kLockFolderMarker))
        engineFolder = named;  // the program's own: set by an earlier call or the process that started this one
    else
        // A folder the user named is never emptied or closed: the engine's
        // files go to a folder of the program's own inside it.
        engineFolder = named + QStringLiteral("/veltra-%1").arg(::geteuid());
    checkLockFolderRoom(engineFolder);
    if (claimed != engineFolder) {
        if (claimLockFolder(engineFolder))
            qCDebug(lcDatabase, "Lock folder %s cleared", qPrintable(engineFolder));
        claimed = engineFolder;
    }
    qputenv("FIREBIRD_LOCK", QFile::encodeName(engineFolder));
    if (qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", QFile::encodeName(engineFolder));
    // The embedded engine still wants a user name; no password is checked.
    if (qEnvironmentVariableIsEmpty("ISC_USER"))
        qputenv("ISC_USER", "SYSDBA");
}

QString explainError(const QString &m, bool ru)
{
    // The engine's words for each kind of failure, and what the user is told.
    static const struct
    {
        const char *words[4];
        const char *ru, *en;
    } kinds[] = {
        {{"No such file or directory"},
         "Файл базы данных не найден. Проверьте путь к базе данных в поле «Сервер» окна входа.",
         "Database file not found. Check the database path in the Server field of the login window."},
        {{"Is a directory"},
         "Указана папка, а не файл базы данных. Укажите путь к файлу базы данных (*.fdb).",
         "A folder is given instead of a database file. Give the path of the database file (*.fdb)."},
        // A file shorter than the engine's first page is no database either.
        {{"is not a valid database", "File size is less than expected"},
         "Файл не является базой данных Firebird или повреждён. Укажите другой файл или восстановите базу данных "
         "из резервной копии.",
         "The file is not a Firebird database or is damaged. Choose another file or restore the database from a backup."},
        {{"unsupported on-disk structure"},
         "База данных создана другой версией Firebird. Перенесите её через резервную копию или укажите другой файл.",
         "The database was made by another version of Firebird. Move it through a backup or choose another file."},
        {{"already opened", "\"lock\" operation"},
         "База данных уже открыта другой программой. Закройте её (или другое окно Veltra) и повторите вход. Чтобы с "
         "базой работали несколько пользователей сразу, разместите её на сервере Firebird.",
         "The database is open in another program. Close it (or another Veltra window) and log in again. For several "
         "users at once put the database on a Firebird server."},
        {{"Permission denied"},
         "Нет прав на чтение или запись файла базы данных или его папки. Проверьте права доступа или обратитесь к "
         "администратору.",
         "No permission to read or write the database file or its folder. Check the access rights or ask the "
         "administrator."},
        {{"Unable to complete network request", "Failed to establish a connection", "Connection refused"},
         "Нет связи с сервером базы данных. Проверьте имя сервера, сеть и что сервер Firebird запущен.",
         "The database server cannot be reached. Check the server name, the network and that the Firebird server runs."},
        // The program's own tables are missing: an empty database, or another program's.
        {{"Table unknown\nUSER_GROUPS"},
         "В базе данных нет таблиц этой программы. Укажите базу данных программы Veltra или подготовьте пустую базу: "
         "при запуске программа предложит создать в ней свои таблицы.",
         "The database has no tables of this program. Choose a Veltra database or prepare an empty one: at start the "
         "program offers to build its tables there."},
        // Statements: another user holds or has changed the same row.
        {{"update conflicts with concurrent update", "deadlock", "lock conflict on no wait transaction"},
         "Эту запись одновременно изменил другой пользователь. Обновите данные и повторите действие.",
         "Another user has changed this record at the same time. Refresh the data and try again."},
        {{"Cannot transliterate character between character sets"},
         "В тексте есть знаки, которые база данных не может сохранить: она хранит текст в кодировке Windows-1251 "
         "(русские и латинские буквы, цифры, обычные знаки препинания). Удалите или замените другие знаки, например "
         "эмодзи или буквы других алфавитов.",
         "The text has characters the database cannot keep: it stores text in the Windows-1251 code page (Russian and "
         "Latin letters, digits, common punctuation). Remove or replace the other characters, such as emoji or letters "
         "of other alphabets."},
        // The database file or its folder may only be read.
        {{"no permission for read-write access to database", "attempt to write a read-only database",
          "Read-only file system"},
         "Файл базы данных доступен только для чтения: у пользователя нет права записи в этот файл (или диск "
         "открыт только для чтения). Попросите администратора дать право записи или скопируйте базу в папку, "
         "куда можно писать.",
         "The database file can only be read: the user may not write to it (or the disk is read-only). Ask the "
         "administrator for the right to write, or copy the database to a folder that can be written to."},
        {{"No space left on device"},
         "На диске нет места: база данных или её временные файлы не могут расти. Освободите место на диске.",
         "The disk is full: the database or its temporary files cannot grow. Free some space on the disk."},
        {{"string right truncation"},
         "Значение длиннее, чем допускает поле базы данных. Сократите его.",
         "The value is longer than the database field allows. Shorten it."},
        {{"Implementation limit exceeded", "exceeds the maximum length", "length limit exceeded", "string too long"},
         "Значение слишком длинное для запроса к базе данных. Сократите его (например, условие фильтра).",
         "The value is too long for a database query. Shorten it (for example the filter condition)."},
    };
    // The client library starts every line after the first with "-".
    const QString text = QString(m).replace(QStringLiteral("\n-"), QStringLiteral("\n"));
    for (const auto &k : kinds)
        for (const char *w : k.words)
            if (w && text.contains(QLatin1String(w), Qt::CaseInsensitive)) {
                QString explained = QString::fromUtf8(ru ? k.ru : k.en);
                // The engine names the field's limit: the user is told it.
                static const QRegularExpression limit(QStringLiteral("expected length (\\d+), actual (\\d+)"));
                const QRegularExpressionMatch lm = limit.match(text);
                if (lm.hasMatch() && std::strcmp(w, "string right truncation") == 0)
                    explained += ru ? QStringLiteral(" Допустимо символов: %1, введено: %2.").arg(lm.captured(1), lm.captured(2))
                                    : QStringLiteral(" Characters allowed: %1, given: %2.").arg(lm.captured(1), lm.captured(2));
                return explained;
            }
    return QString();
}

namespace {
void (*g_onSignal)() = nullptr;
int onEngineShutdown(const int Reason, const int, void *)
{
    if (Reason != fb_shutrsn_signal)
        return 0;
    if (g_onSignal)
        g_onSignal();
    return 1;
}
} // namespace

void refuseShutdownOnSignal(void (*Notify)())
{
    if (!g_onSignal) {
        ISC_STATUS_ARRAY status = {};
        fb_shutdown_callback(status, onEngineShutdown, fb_shut_confirmation, nullptr);
    }
    g_onSignal = Notify;
}

namespace {
// Runs an engine tool with the account in its environment (never in its
// arguments, which every user can list); Poll is called while it runs.
void runTool(const QString &Tool, const QStringList &Args, const QString &User, const QString &Password,
             const std::function<void()> &Poll)
{
    const QString exe = QStandardPaths::findExecutable(Tool);
    if (exe.isEmpty())
        throw EVeltraError(QStringLiteral("Не найдена программа %1 (пакет firebird3.0-utils).").arg(Tool));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), User.isEmpty() ? QStringLiteral("SYSDBA") : User);
    env.insert(QStringLiteral("ISC_PASSWORD"), Password.isEmpty() ? QStringLiteral("masterkey") : Password);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, Args);
    if (!p.waitForStarted())
        throw EVeltraError(QStringLiteral("Не удалось запустить %1: %2").arg(exe, p.errorString()));
    while (!p.waitForFinished(200))
        if (Poll)
            Poll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString text = QString::fromLocal8Bit(p.readAll()).trimmed();
        const QString explained = explainError(text);
        throw EVeltraError((explained.isEmpty() ? QString() : explained + QLatin1Char('\n')) + text);
    }
}
} // namespace

void copyDatabase(const QString &database, const QString &target, const QString &user, const QString &password,
                  const std::function<void(int)> &progress)
{
    prepareEmbedded();
    QFile::remove(target);
    const qint64 total = qMax<qint64>(1, QFileInfo(database).size());
    try {
        runTool(QStringLiteral("nbackup"), {QStringLiteral("-B"), QStringLiteral("0"), database, target}, user, password, [&] {
            if (progress)
                progress(int(qMin<qint64>(99, QFileInfo(target).size() * 100 / total)));
        });
        // The copy still says "backup in progress"; it becomes a database of its own.
        runTool(QStringLiteral("nbackup"), {QStringLiteral("-F"), target}, user, password, {});
    } catch (...) {
        QFile::remove(target);
        throw;
    }
    if (progress)
        progress(100);
}

void createDatabase(const QString &databaseName, const QString &user, const QString &password,
                    const QString &charset, int pageSize, WriteMode writes)
{
    if (!isRemoteName(databaseName)) {
        prepareEmbedded();
        QDir().mkpath(QFileInfo(databaseName).absolutePath());
    }
    Dpb dpb;
    dpb.add(char(isc_dpb_utf8_filename), QByteArray());
    dpb.addAccount(user, password);
    dpb.add(char(isc_dpb_page_size), quint32(pageSize), 4);
    dpb.add(char(isc_dpb_set_db_charset), charset.toLatin1());
    dpb.add(char(isc_dpb_sql_dialect), 3u, 4);
    if (writes == WriteMode::Buffered)
        dpb.add(char(isc_dpb_force_write), 0u, 1);
    const QByteArray path = databaseName.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_create_database(status, 0, path.constData(), &db, dpb.size(), dpb.data(), 0)) {
        const QString server = statusText(status);
        const QString explained = explainError(server);
        throw EVeltraError(QStringLiteral("Не удалось создать базу данных %1.\n").arg(databaseName)
                           + (explained.isEmpty() ? QString() : explained + QLatin1Char('\n')) + server);
    }
    isc_detach_database(status, &db);
}

void setWriteMode(const QString &databaseName, const QString &user, const QString &password, WriteMode writes)
{
    if (!isRemoteName(databaseName))
        prepareEmbedded();
    // The engine switches the mode for an attachment that asks for it and
    // keeps it in the database's header.
    Dpb dpb;
    dpb.add(char(isc_dpb_utf8_filename), QByteArray());
    dpb.addAccount(user, password);
    dpb.add(char(isc_dpb_force_write), writes == WriteMode::Forced ? 1u : 0u, 1);
    const QByteArray path = databaseName.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, path.constData(), &db, dpb.size(), dpb.data())) {
        const QString server = statusText(status);
        const QString explained = explainError(server);
        throw EVeltraError(QStringLiteral("Не удалось изменить режим записи базы данных %1.\n").arg(databaseName)
                           + (explained.isEmpty() ? QString() : explained + QLatin1Char('\n')) + server);
    }
    isc_detach_database(status, &db);
    // The engine leaves the pages it wrote without forced writes to the
    // system: they reach the disk before the database counts as safe.
    if (writes == WriteMode::Forced && !isRemoteName(databaseName)) {
        const int fd = ::open(QFile::encodeName(databaseName).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            if (fd >= 0)
                ::close(fd);
            throw EVeltraError(QStringLiteral("Не удалось записать на диск базу данных %1: %2").arg(databaseName, reason));
        }
        ::close(fd);
    }
}

void dropDatabase(const QString &databaseName, const QString &user, const QString &password)
{
    if (!isRemoteName(databaseName))
        prepareEmbedded();
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    auto addString = [&dpb](char tag, const QByteArray &v) {
        dpb.append(tag);
        dpb.append(char(v.size()));
        dpb.append(v);
    };
    if (!user.isEmpty())
        addString(char(isc_dpb_user_name), user.toUtf8());
    if (!password.isEmpty())
        addString(char(isc_dpb_password), password.toUtf8());
    const QByteArray path = databaseName.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, path.constData(), &db, short(dpb.size()), dpb.constData()))
        throw EVeltraError(statusText(status));
    if (isc_drop_database(status, &db))
        throw EVeltraError(statusText(status));
}

} // namespace fb
