// The embedded engine's lock folder: private to each system user, cleared of
// what killed processes left, never one that somebody else planted.
#include "fb_database.h"
#include "veltra_error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("veltra.inuse")});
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
