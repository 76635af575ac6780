// The embedded engine's lock folder: private to each system user, cleared of
// what killed processes left, never one that somebody else planted, and never
// a folder the user named.
#include "fb_database.h"
#include "veltra_error.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
mode_t modeOf(const QString &Path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Runs Body in a child process and returns its exit code.
template <typename F> int inChild(F Body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(Body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A foreign tool of the engine (isql-fb) attached to a database of its own
// with Folder as its lock folder, holding its engine files there while it lives.
class LiveIsql
{
public:
    LiveIsql(const QString &Folder, const QString &Database)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD_LOCK"), Folder);
        env.insert(QStringLiteral("FIREBIRD_TMP"), Folder);
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStandardPaths::findExecutable(QStringLiteral("isql-fb")), {QStringLiteral("-q")});
        if (!m_process.waitForStarted(10000))
            return;
        m_process.write(QStringLiteral("create database '%1' user 'SYSDBA';\nselect count(*) from mon$attachments;\n")
                            .arg(Database)
                            .toUtf8());
        m_process.waitForBytesWritten(10000);
        // Attached once the engine has made the database's lock table.
        const QRegularExpression lockTable(QStringLiteral("^fb_lock_[0-9a-f]+$"));
        for (QDeadlineTimer deadline(20000); !deadline.hasExpired() && !m_ready; QThread::msleep(50))
            m_ready = !QDir(Folder).entryList(QDir::Files).filter(lockTable).isEmpty();
    }
    ~LiveIsql()
    {
        m_process.write("quit;\n");
        m_process.waitForBytesWritten(10000);
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    bool ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

QStringList filesIn(const QString &Folder) { return QDir(Folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

struct EnvGuard
{
    QByteArray name, value;
    bool had;
    explicit EnvGuard(const char *Name) : name(Name), value(qgetenv(Name)), had(qEnvironmentVariableIsSet(Name)) {}
    ~EnvGuard() { had ? qputenv(name, value) : qunsetenv(name); }
};
} // namespace

TEST(LockFolder, PrivateFolderOfTheUserIsChosenAndKeptPrivate)
{
    QTemporaryDir tmp;
    EnvGuard runtime("XDG_RUNTIME_DIR"), home("HOME"), cache("XDG_CACHE_HOME");
    qunsetenv("XDG_CACHE_HOME");
    qputenv("HOME", QFile::encodeName(tmp.filePath(QStringLiteral("home"))));
    // A runtime folder of the user's own (0700) holds it; one open to others does not.
    const QString run = tmp.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    ::chmod(QFile::encodeName(run).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    EXPECT_EQ(fb::privateLockFolder(), run + QStringLiteral("/veltra-firebird"));
    ::chmod(QFile::encodeName(run).constData(), 0755);
    EXPECT_EQ(fb::privateLockFolder(), tmp.filePath(QStringLiteral("home/.cache/veltra/firebird-lock")));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = fb::privateLockFolder();
    EXPECT_TRUE(folder.startsWith(tmp.filePath(QStringLiteral("home/")))) << folder.toStdString();

    fb::makePrivateFolder(folder);
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    fb::makePrivateFolder(folder);
    EXPECT_EQ(modeOf(folder), mode_t(0700)) << "a folder opened to others is closed again";

    // A link planted in its place is refused, not followed.
    const QString planted = tmp.filePath(QStringLiteral("planted"));
    const QString target = tmp.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(target);
    ::chmod(QFile::encodeName(target).constData(), 0755);
    QFile::link(target, planted);
    EXPECT_THROW(fb::makePrivateFolder(planted), EVeltraError);
    EXPECT_EQ(modeOf(target), mode_t(0755)) << "the link's target is left alone";
}

TEST(LockFolder, LeftoversAreClearedOnlyWhenNoProcessUsesTheFolder)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("lock"));
    fb::makePrivateFolder(folder);
    auto leave = [&](const char *Name) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(Name));
        f.open(QIODevice::WriteOnly);
    };
    // A process still running holds the folder: its files stay.
    leave("fb_lock_1");
    const int inUse = inChild([&] {
        const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/veltra.inuse")).constData(), O_RDWR | O_CREAT, 0600);
        ::flock(fd, LOCK_SH);
        const bool cleaned = inChild([&] { return fb::claimLockFolder(folder) ? 1 : 0; }) == 1;
        return cleaned ? 1 : QFile::exists(folder + QStringLiteral("/fb_lock_1")) ? 0 : 2;
    });
    EXPECT_EQ(inUse, 0);
    // Once the processes are gone (killed: nothing removed its files), the next one clears them.
    leave("fb_lock_2");
    EXPECT_EQ(inChild([&] { return fb::claimLockFolder(folder) ? 0 : 1; }), 0);
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("veltra.inuse"), QString(fb::kLockFolderMarker)}));
}

TEST(LockFolder, AFolderTheUserNamesKeepsItsFilesItsAccessAndTheLiveEngineFilesOfOthers)
{
    QTemporaryDir tmp;
    const QString named = tmp.filePath(QStringLiteral("shared"));
    QDir().mkpath(named);
    ::chmod(QFile::encodeName(named).constData(), 0755);
    for (const char *name : {"notes.txt", "fb_lock_mine.txt"}) {
        QFile f(named + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("user's own");
    }
    // isql-fb works on a database of its own with the same folder.
    LiveIsql isql(named, tmp.filePath(QStringLiteral("isql.fdb")));
    ASSERT_TRUE(isql.ready());
    const QStringList before = filesIn(named);

    const QString own = named + QStringLiteral("/veltra-%1").arg(::geteuid());
    const int prepared = inChild([&] {
        qputenv("FIREBIRD_LOCK", QFile::encodeName(named));
        qunsetenv("FIREBIRD_TMP");
        fb::prepareEmbedded();
        // The engine of this process goes to a folder of the program's own inside it.
        if (qEnvironmentVariable("FIREBIRD_LOCK") != own || qEnvironmentVariable("FIREBIRD_TMP") != own)
            return 1;
        // A later call (as every connect makes) stays there, not a level deeper.
        fb::prepareEmbedded();
        return qEnvironmentVariable("FIREBIRD_LOCK") == own ? 0 : 2;
    });
    EXPECT_EQ(prepared, 0);
    // The live isql-fb may add files of its own meanwhile; none may go.
    const QStringList after = filesIn(named);
    for (const QString &f : before)
        EXPECT_TRUE(after.contains(f)) << f.toStdString() << ": nothing of the user's folder is removed";
    EXPECT_EQ(modeOf(named), mode_t(0755)) << "the user's folder keeps its access rights";
    EXPECT_EQ(modeOf(own), mode_t(0700));
    EXPECT_TRUE(QFileInfo::exists(own + QLatin1Char('/') + QString(fb::kLockFolderMarker)));

    // A process started with the folder the program chose (as the engine's
    // tools it starts are) stays in it.
    const int inherited = inChild([&] {
        qputenv("FIREBIRD_LOCK", QFile::encodeName(own));
        fb::prepareEmbedded();
        return qEnvironmentVariable("FIREBIRD_LOCK") == own ? 0 : 1;
    });
    EXPECT_EQ(inherited, 0);
}

TEST(LockFolder, OnlyTheEnginesFilesThatNoLiveProcessHoldsAreCleared)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("lock"));
    ASSERT_EQ(inChild([&] { return fb::claimLockFolder(folder) ? 0 : 1; }), 0);
    // A foreign engine tool works in the folder (the program's own tools are
    // started in it) while no process of the program runs.
    LiveIsql isql(folder, tmp.filePath(QStringLiteral("isql.fdb")));
    ASSERT_TRUE(isql.ready());
    const QStringList live = filesIn(folder);

    const struct
    {
        const char *name;
        bool cleared;
    } leftovers[] = {
        {"fb_lock_0800000000000000c0ffee0000000000", true},  // lock table of a killed engine
        {"fb12_monitor_0800000000000000c0ffee0000000000", true},
        {"fb_event_0800000000000000c0ffee0000000000", true},
        {"fb_trace_Ab3dEf", true},
        {"fb_sort_Xy12zZ", true},  // sort space of the engine's temporary folder
        {"notes.txt", false},      // not the engine's
        {"fb_lockfile.txt", false},
        {"fbackup.sql", false},
    };
    for (const auto &l : leftovers) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(l.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(inChild([&] { return fb::claimLockFolder(folder) ? 0 : 1; }), 0);
    const QStringList after = filesIn(folder);
    for (const auto &l : leftovers)
        EXPECT_EQ(after.contains(QLatin1String(l.name)), !l.cleared) << l.name;
    for (const QString &name : live)
        EXPECT_TRUE(after.contains(name)) << "held by the live isql-fb: " << name.toStdString();
}

TEST(LockFolder, AFolderWithOtherFilesIsNotTakenForTheProgramsOwn)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("documents"));
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    for (const char *name : {"fb_lock_1", "contract.odt"}) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const int refused = inChild([&] {
        try {
            fb::claimLockFolder(folder);
            return 1;
        } catch (const EVeltraError &e) {
            return e.message().contains(QStringLiteral("FIREBIRD_LOCK")) ? 0 : 2;
        }
    });
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("contract.odt"), QStringLiteral("fb_lock_1")}));
    EXPECT_EQ(modeOf(folder), mode_t(0755));
}

TEST(LockFolder, AnotherSystemUserGetsAFolderOfItsOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second system user";
    QTemporaryDir tmp;
    const uid_t other = 65534; // nobody
    const QString home = tmp.filePath(QStringLiteral("other"));
    QDir().mkpath(home);
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), other, other), 0);
    ::chmod(QFile::encodeName(tmp.path()).constData(), 0755);
    // A folder root made first at that place does not lock the other user out:
    // it is refused, with a message that says what to do.
    const QString rootsFolder = home + QStringLiteral("/.cache/veltra/firebird-lock");
    fb::makePrivateFolder(rootsFolder);
    const int refused = inChild([&] {
        if (::setgid(other) != 0 || ::setuid(other) != 0)
            return 3;
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_CACHE_HOME");
        try {
            fb::claimLockFolder(fb::privateLockFolder());
            return 1;
        } catch (const EVeltraError &e) {
            return e.message().contains(QStringLiteral("принадлежит другому пользователю")) ? 0 : 2;
        }
    });
    EXPECT_EQ(refused, 0);
    QDir(home + QStringLiteral("/.cache")).removeRecursively();
    const int own = inChild([&] {
        if (::setgid(other) != 0 || ::setuid(other) != 0)
            return 3;
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_CACHE_HOME");
        const QString folder = fb::privateLockFolder();
        fb::claimLockFolder(folder);
        struct stat st;
        return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && st.st_uid == other && (st.st_mode & 07777) == 0700 ? 0 : 1;
    });
    EXPECT_EQ(own, 0);
}

// A cleanly ended engine leaves only its start-up lock file, which it opens
// again on the next start: it is no leftover, and with nothing else there a
// start looks at no other process at all.
TEST(LockFolder, TheEnginesStartUpLockFileStaysBetweenRuns)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("lock"));
    ASSERT_EQ(inChild([&] { return fb::claimLockFolder(folder) ? 0 : 1; }), 0);
    for (const char *name : {"fb_init", "fb_lock_0800000000000000c0ffee0000000000"}) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(inChild([&] { return fb::claimLockFolder(folder) ? 0 : 1; }), 0);
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("fb_init"), QStringLiteral("veltra.inuse"),
                                            QString(fb::kLockFolderMarker)}));
}
