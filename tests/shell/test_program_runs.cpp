// The program itself, started as users start it: on fresh folders, without a
// display, killed half way, and ended by a signal.
#include "fb_server.h"
#include "fb_database.h"
#include "book_standins.h"
#include "empty_database.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "ini_file.h"
#include "shell_fixture.h"
#include "shell_first_start.h"
#include "veltra_error.h"
#include "zip_archive.h"
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace shellfx;

namespace {
bool runAsRoot() { return ::geteuid() == 0; }

// Why no folder can be made read-only for the program here; empty when one
// can. Root writes whatever the file modes say: the program then runs in a
// mount namespace of its own in which its folder is a read-only bind mount.
QString readOnlyFolderUnavailable()
{
    static const QString reason = [] {
        if (!runAsRoot())
            return QString();
        QTemporaryDir probe;
        QProcess p;
        p.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                            QStringLiteral("mount --bind -o ro \"$0\" \"$0\" && ! touch \"$0/probe\""),
                                            probe.path()});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return QString();
        return QStringLiteral("run as root, where a read-only folder needs \"unshare -m\" and a read-only bind mount, "
                              "which this machine refuses: ")
               + QString::fromUtf8(p.readAllStandardError());
    }();
    return reason;
}

// Why no folder on a nearly full disk can be given to the program here; empty
// when one can: the program then runs in a mount namespace of its own with a
// small memory file system at that folder.
QString smallDiskUnavailable()
{
    static const QString reason = [] {
        if (!runAsRoot())
            return QStringLiteral("a small disk needs root (\"unshare -m\" and a tmpfs mount)");
        QTemporaryDir probe;
        QProcess p;
        p.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                            QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$0\""), probe.path()});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return QString();
        return QStringLiteral("this machine refuses \"unshare -m\" with a tmpfs mount: ") +
               QString::fromUtf8(p.readAllStandardError());
    }();
    return reason;
}

// A program folder of its own, with the executable beside the resources, and
// a data folder of the user's own (XDG_DATA_HOME).
class Installation
{
public:
    Installation() : m_program(true)
    {
        const QByteArray from = QFile::encodeName(QStringLiteral(VELTRA_PROGRAM));
        if (::link(from.constData(), QFile::encodeName(exe()).constData()) != 0)
            QFile::copy(QStringLiteral(VELTRA_PROGRAM), exe());
    }
    ~Installation() { setWritable(true); }
    QString exe() const { return m_program.path(QStringLiteral("veltra")); }
    QString path(const QString &Name) const { return m_program.path(Name); }
    // The user's data folder of the program.
    QString dataPath(const QString &Name) const { return m_data.filePath(QStringLiteral("veltra/") + Name); }
    void writeIni(const QByteArray &Text)
    {
        const bool readOnly = m_readOnly;
        setReadOnly(false);
        m_program.write(QStringLiteral("veltra.ini"), Text);
        setReadOnly(readOnly);
    }
    // From now on the program runs as from an installed copy that its user may not write to.
    void setReadOnly(bool On)
    {
        m_readOnly = On;
        if (!runAsRoot())
            setWritable(!On);
    }
    // The module that stands for the user, loaded at start; VELTRA_TEST_DRIVE gives its steps.
    void addDriver() const
    {
        QDir().mkpath(path(QStringLiteral("plugins")));
        QFile::copy(QStringLiteral(VELTRA_TEST_DRIVER), path(QStringLiteral("plugins/libtestdriver.so")));
        m_program.write(QStringLiteral("login.ini"), "testdriver\n");
    }
    QString configFile(const QString &Name) const { return m_config.filePath(Name); }
    // From now on Folder lies on a disk of 64 KB (see smallDiskUnavailable).
    void setSmallDisk(const QString &Folder) { m_smallDisk = Folder; }

    // Starts the program; Display false runs it as on a machine without a screen.
    void start(QProcess &P, bool Display, const QStringList &Env = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "FIREBIRD_LOCK", "FIREBIRD_TMP", kFirstAdminVariable})
            env.remove(QLatin1String(v));
        // The windows on an off-screen display, which the program otherwise takes for no display.
        if (Display) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("VELTRA_TEST_WINDOWS"), QStringLiteral("1"));
        }
        env.insert(QStringLiteral("VELTRA_CONFIG_DIR"), m_config.path());
        // The engine's lock folder of this installation alone: a program
        // killed half way (as a test here does) may leave the engine's shared
        // memory locked for every program that shares its lock folder.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
        for (const QString &e : Env)
            env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        P.setProcessEnvironment(env);
        if (m_readOnly && runAsRoot())
            P.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                QStringLiteral("mount --bind -o ro \"$0\" \"$0\" && exec \"$0/veltra\""),
                                                path(QString())});
        else if (!m_smallDisk.isEmpty())
            P.start(QStringLiteral("unshare"),
                    {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1\" && exec \"$0/veltra\""), path(QString()),
                     m_smallDisk});
        else
            P.start(exe(), {});
        ASSERT_TRUE(P.waitForStarted());
    }
    // Runs the program to its end; the exit code, or -1 when it had to be killed.
    int run(bool Display, const QStringList &Env = {}, QString *Output = nullptr, int TimeoutMs = 180000) const
    {
        QProcess p;
        start(p, Display, Env);
        const bool ended = p.waitForFinished(TimeoutMs);
        if (!ended)
            p.kill(), p.waitForFinished();
        if (Output)
            *Output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private:
    // The folder, its subfolders and files.
    void setWritable(bool On) const
    {
        QDirIterator it(path(QString()), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QStringList entries = {path(QString())};
        while (it.hasNext())
            entries << it.next();
        const auto write = QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        for (const QString &e : entries)
            QFile::setPermissions(e, On ? QFile::permissions(e) | QFileDevice::WriteOwner | QFileDevice::WriteUser
                                        : QFile::permissions(e) & ~write);
    }

    TempProgram m_program;
    QTemporaryDir m_config;
    QTemporaryDir m_runtime; // made 0700, as the program wants it
    QTemporaryDir m_data;
    bool m_readOnly = false;
    QString m_smallDisk;
};

bool waitFor(const std::function<bool()> &Condition, int Ms = 180000)
{
    QElapsedTimer t;
    t.start();
    while (!Condition()) {
        if (t.elapsed() > Ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

const QByteArray kAutoLogin = "[AUTOLOGIN]\nEnable=1\nType=INTERBASE\nGUser=Boss\nGPassWord=pw-1\n";
} // namespace

TEST(ProgramRuns, WithoutADisplayNothingWaitsAndFailuresEndWithAnError)
{
    Installation i;
    QString out;
    // Nobody to ask on a first start: nothing is created.
    EXPECT_EQ(i.run(false, {}, &out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Первый запуск"))) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(i.path(QStringLiteral("DB/veltra.fdb"))));
    // A login that cannot connect ends with the reason, not on an invisible window.
    i.writeIni("[IB]\nServerName=127.0.0.1/1:/srv/veltra.fdb\n" + kAutoLogin);
    EXPECT_EQ(i.run(false, {}, &out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Нет связи с сервером базы данных"))) << out.toStdString();
    i.writeIni("[AUTOLOGIN]\nEnable=1\nType=ORACLE\nGUser=a\nGPassWord=b\n");
    EXPECT_EQ(i.run(false, {}, &out), 1) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(i.path(QStringLiteral("DB/veltra.fdb")))) << "no database of another kind is made";
}

TEST(ProgramRuns, WithoutADisplayAnEmptyServerDatabaseIsNamedWithHowToPrepareIt)
{
    testfx::FirebirdServer server;
    const QString db = server.createDatabase(QStringLiteral("empty.fdb"));
    Installation i;
    i.writeIni("[IB]\nServerName=" + db.toUtf8() + "\nDbUser=SYSDBA\nDbPassword=" + server.password().toUtf8() + "\n"
               + kAutoLogin);
    QString out;
    EXPECT_EQ(i.run(false, {}, &out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("В базе данных ") + db + QStringLiteral(" нет таблиц этой программы")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("ответьте «Да» на вопрос о создании таблиц"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Table unknown"))) << out.toStdString();
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(db, {QStringLiteral("SYSDBA"), server.password()}));
    EXPECT_EQ(ProgramTablesState(s.get()), TProgramTables::EmptyDatabase) << "nothing is built unasked";
    s->Disconnect();
}

TEST(ProgramRuns, FirstStartKilledHalfWayStartsAgainAndASignalEndsTheProgram)
{
    Installation i;
    i.writeIni(kAutoLogin);
    const QString db = i.path(QStringLiteral("DB/veltra.fdb"));
    {
        QProcess p;
        i.start(p, false);
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(UnfinishedDatabaseName(db)) || p.state() == QProcess::NotRunning; }));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
    }
    EXPECT_FALSE(QFileInfo::exists(db)) << "a half-built database never looks finished";
    QString out;
    ASSERT_EQ(i.run(false, {}, &out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Вход выполнен: Boss"))) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(UnfinishedDatabaseName(db)));
    // Without [AUTOLOGIN] nobody can log in without a display: the run fails.
    i.writeIni("");
    EXPECT_EQ(i.run(false, {}, &out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Нет экрана для окна входа"))) << out.toStdString();
    i.writeIni(kAutoLogin);

    // The program with its window (an off-screen display) runs until SIGTERM.
    QProcess p;
    i.start(p, true);
    QByteArray err;
    ASSERT_TRUE(waitFor([&] {
        p.waitForReadyRead(50);
        err += p.readAllStandardError();
        return err.contains("Main window shown") || p.state() == QProcess::NotRunning;
    })) << err.toStdString();
    ASSERT_EQ(p.state(), QProcess::Running) << err.toStdString();
    // Meanwhile another program cannot open the database, and says so in Russian.
    try {
        std::unique_ptr<TSDSession> s(OpenFirebirdSession(db, ReadDbAccount()));
        ADD_FAILURE() << "opened a database in use by another process";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("База данных уже открыта другой программой."))) << e.message().toStdString();
    }
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000)) << "SIGTERM did not end the program";
    err += p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("Нет доступа")) << err.toStdString();
}

TEST(ProgramRuns, TwoFirstStartsAtOnceBuildOneDatabase)
{
    Installation i;
    i.writeIni(kAutoLogin);
    const QString db = i.path(QStringLiteral("DB/veltra.fdb"));
    QProcess first;
    i.start(first, false);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(UnfinishedDatabaseName(db)) || first.state() == QProcess::NotRunning; }));
    // The second start comes while the first one builds: it must leave that work alone.
    QString secondOut;
    const int second = i.run(false, {}, &secondOut);
    ASSERT_TRUE(first.waitForFinished(180000));
    const QString firstOut = QString::fromUtf8(first.readAllStandardOutput() + first.readAllStandardError());
    EXPECT_EQ(first.exitCode(), 0) << firstOut.toStdString();
    EXPECT_TRUE(firstOut.contains(QStringLiteral("Вход выполнен: Boss"))) << firstOut.toStdString();
    EXPECT_TRUE(second == 0 || secondOut.contains(QStringLiteral("уже создаётся другой копией программы")))
        << second << secondOut.toStdString();
    EXPECT_TRUE(QFileInfo::exists(db));
    EXPECT_FALSE(QFileInfo::exists(UnfinishedDatabaseName(db)));
    // The database is whole: the next start logs in.
    QString out;
    EXPECT_EQ(i.run(false, {}, &out), 0) << out.toStdString();
}

TEST(ProgramRuns, AListWindowOpenedFromTheTreeLetsTheProgramEndCleanlyByQuitOrBySignal)
{
    Installation i;
    i.writeIni(kAutoLogin);
    QString out;
    ASSERT_EQ(i.run(false, {}, &out), 0) << out.toStdString(); // the database and its first administrator
    i.addDriver();
    const QString open = QStringLiteral("open:Администрирование/Пользователи");
    const struct
    {
        const char *what;
        QString steps;
        bool bySignal;
    } cases[] = {
        {"quit with the window open", open + QStringLiteral(";quit"), false},
        {"quit after closing it", open + QStringLiteral(";close;quit"), false},
        // The engine passes the signal on once more while the windows close.
        {"SIGTERM with the window open", open + QStringLiteral(";signal-on-close"), true},
        {"SIGTERM after closing it", open + QStringLiteral(";close"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(i.configFile(QStringLiteral("registry.ini")));
        QProcess p;
        i.start(p, true, {QStringLiteral("VELTRA_TEST_DRIVE=") + c.steps});
        QByteArray err;
        ASSERT_TRUE(waitFor([&] {
            p.waitForReadyRead(50);
            err += p.readAllStandardError();
            return err.contains("driver: ready") || err.contains("driver: no node") || p.state() == QProcess::NotRunning;
        })) << err.toStdString();
        EXPECT_TRUE(err.contains("driver: opened 1 window(s)")) << err.toStdString();
        if (c.bySignal) {
            ASSERT_EQ(p.state(), QProcess::Running) << err.toStdString();
            ::kill(pid_t(p.processId()), SIGTERM);
        }
        ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(60000)) << "the program did not end";
        err += p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        if (c.bySignal)
            EXPECT_EQ(err.count("Signal 15: the program closes"), 1) << err.toStdString();
        else
            EXPECT_TRUE(err.contains("driver: answered Выйти из программы?")) << err.toStdString();
        // What the main window's close keeps for the next start was written.
        QFile registry(i.configFile(QStringLiteral("registry.ini")));
        ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
        EXPECT_TRUE(registry.readAll().contains("LastTreeId")) << err.toStdString();
    }
}

TEST(ProgramRuns, AServerPasswordInClearIsKeptScrambledFromTheStartOn)
{
    Installation i;
    i.writeIni(kAutoLogin + "[IB]\nDbUser=SYSDBA\nDbPassword=Секрет-9\n");
    for (int run = 0; run < 2; ++run) { // rewritten by the first start, read so by the next
        QString out;
        ASSERT_EQ(i.run(false, {}, &out), 0) << out.toStdString();
        QFile ini(i.path(QStringLiteral("veltra.ini")));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(ini.readAll());
        EXPECT_FALSE(text.contains(QStringLiteral("Секрет-9"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("DbPassword=*"))) << text.toStdString();
    }
}

namespace {
// Runs the program with its windows until it ends by itself; what it told on stderr.
QString runWindows(const Installation &I, const QString &Steps, int *ExitCode)
{
    QProcess p;
    I.start(p, true, {QStringLiteral("VELTRA_TEST_DRIVE=") + Steps});
    if (!p.waitForFinished(180000))
        p.kill(), p.waitForFinished();
    *ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
}

QStringList filesUnder(const QString &Folder)
{
    QStringList files;
    QDirIterator it(Folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(Folder).relativeFilePath(it.next());
    return files;
}
} // namespace

TEST(ProgramRuns, AnInstalledCopyNobodyMayWriteToKeepsWhatItWritesInTheUsersDataFolder)
{
    Installation i;
    i.writeIni(kAutoLogin);
    i.addDriver();
    addEmptyDatabase(i.path(QStringLiteral(".")));
    // An update of the report store put where this user may write.
    QTemporaryDir source;
    QFile note(source.filePath(QStringLiteral("update.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly) && note.write("new reports") > 0);
    note.close();
    QDir().mkpath(i.dataPath(QString()));
    WriteZip(i.dataPath(QStringLiteral("Reports.zip")), {{QStringLiteral("update.txt"), note.fileName()}});
    if (const QString reason = readOnlyFolderUnavailable(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    i.setReadOnly(true);

    // Unattended: the database and the unpacked update go to the data folder.
    QString out;
    ASSERT_EQ(i.run(false, {}, &out), 0) << out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(i.dataPath(QStringLiteral("DB/veltra.fdb"))));
    EXPECT_TRUE(out.contains(QStringLiteral("The new database is a copy of the empty database"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Вход выполнен: Boss"))) << "the first administrator came after the copy";
    EXPECT_TRUE(QFileInfo::exists(i.dataPath(QStringLiteral("update.txt")))) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(i.dataPath(QStringLiteral("Reports.zip")))) << "an update is unpacked once";

    // A list window opened, closed and the program quit: no message on the
    // way, and the window's layout kept in the data folder.
    int code = -1;
    const QString err = runWindows(i, QStringLiteral("open:Администрирование/Пользователи;close;quit"), &code);
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("driver: closed, 0 window(s) left"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("driver: message"))) << err.toStdString();
    const QStringList layouts = filesUnder(i.dataPath(QStringLiteral("Form/Boss")));
    EXPECT_FALSE(layouts.isEmpty()) << filesUnder(i.dataPath(QString())).join(QLatin1Char(' ')).toStdString();

    // The department chosen in the bar is kept in the user's copy of
    // Settings.ini (the shipped settings with it) and read back from there.
    {
        std::unique_ptr<TSDSession> s(OpenFirebirdSession(i.dataPath(QStringLiteral("DB/veltra.fdb")), ReadDbAccount()));
        testfx::addBookRecord(s.get(), FindPDClass(QStringLiteral("TpdPdr")), QStringLiteral("Бухгалтерия"));
        s->Disconnect();
    }
    for (const QString &steps : {QStringLiteral("department-next;quit"), QStringLiteral("department;quit")}) {
        const QString told = runWindows(i, steps, &code);
        EXPECT_EQ(code, 0) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("driver: department Бухгалтерия\n"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("driver: message"))) << told.toStdString();
    }
    const TIniFile own(i.dataPath(QStringLiteral("Settings.ini")));
    EXPECT_NE(own.ReadString(QStringLiteral("Main"), QStringLiteral("Pdr"), QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_EQ(own.ReadString(QStringLiteral("Main"), QStringLiteral("Locale")), QStringLiteral("1049"));

    // A statement the database refuses is logged in the data folder: this
    // database account may read no table.
    i.writeIni(kAutoLogin + "[IB]\nDbUser=NOBODY\n");
    EXPECT_EQ(i.run(false, {}, &out), 1) << out.toStdString();
    QFile log(i.dataPath(QStringLiteral("errors.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << out.toStdString();
    EXPECT_TRUE(log.readAll().contains("NOBODY"));
}

// A database the program may only read, and a lock folder on a full disk:
// the login ends with the cause in Russian, and the engine is not left to
// crash on the full disk.
TEST(ProgramRuns, ADatabaseThatCannotBeWrittenOrALockFolderWithoutRoomIsNamedWithTheCause)
{
    Installation i;
    QDir().mkpath(i.path(QStringLiteral("DB")));
    const QString db = i.path(QStringLiteral("DB/shared.fdb"));
    fb::createDatabase(db, QStringLiteral("SYSDBA"), QString());
    i.writeIni("[IB]\nServerName=" + db.toUtf8() + "\n" + kAutoLogin);
    if (const QString reason = readOnlyFolderUnavailable() + smallDiskUnavailable(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    QString out;
    i.setReadOnly(true);
    EXPECT_EQ(i.run(false, {}, &out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Файл базы данных доступен только для чтения"))) << out.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("veltra.startup: Файл базы данных"))) << "the cause comes first";
    i.setReadOnly(false);

    QTemporaryDir lock;
    i.setSmallDisk(lock.path());
    const int code = i.run(false, {QStringLiteral("FIREBIRD_LOCK=") + lock.path()}, &out);
    EXPECT_EQ(code, 1) << "no crash in the engine: " << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("На диске с папкой блокировок базы данных"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Освободите место на диске"))) << out.toStdString();
}

TEST(ProgramRuns, WithoutADisplayTheFirstAdministratorOfTheEnvironmentLogsIn)
{
    Installation i;
    const QString admin = QStringLiteral("VELTRA_FIRST_ADMIN=Boss:pw-1");
    // QT_QPA_PLATFORM names a platform that shows nothing: no display either.
    const struct
    {
        const char *what;
        QStringList env;
    } cases[] = {
        {"a new database", {admin}},
        {"the database made before", {admin}},
        {"the off-screen platform", {admin, QStringLiteral("QT_QPA_PLATFORM=offscreen")}},
        {"the minimal platform", {admin, QStringLiteral("QT_QPA_PLATFORM=minimal")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString out;
        EXPECT_EQ(i.run(false, c.env, &out, 120000), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("Вход выполнен: Boss"))) << out.toStdString();
    }
    QString out;
    EXPECT_EQ(i.run(false, {QStringLiteral("VELTRA_FIRST_ADMIN=Boss:wrong")}, &out, 120000), 1) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Вход выполнен"))) << out.toStdString();
}

TEST(ProgramRuns, TheLoadingWindowShowsTheStepsOfBuildingANewDatabase)
{
    Installation i;
    i.writeIni(kAutoLogin);
    i.addDriver();
    int code = -1;
    const QString err = runWindows(i, QStringLiteral("new-database;quit"), &code);
    EXPECT_EQ(code, 0) << err.toStdString();
    // The steps the user sees while the database is built, in their order.
    qsizetype at = err.indexOf(QStringLiteral("driver: new-database"));
    ASSERT_GE(at, 0) << err.toStdString();
    for (const QString &step : {QStringLiteral("Создание базы данных"), QStringLiteral("Создание таблиц"),
                                QStringLiteral("Загрузка начальных данных")}) {
        at = err.indexOf(QStringLiteral("driver: loading ") + step, at);
        EXPECT_GE(at, 0) << step.toStdString() << "\n" << err.toStdString();
        if (at < 0)
            break;
    }
    EXPECT_TRUE(QFileInfo::exists(i.path(QStringLiteral("DB/veltra.fdb"))));
}

TEST(ProgramRuns, TheProgramCallsItselfByTheNameOfItsLanguage)
{
    Installation i;
    i.writeIni(kAutoLogin);
    QString out;
    ASSERT_EQ(i.run(false, {}, &out), 0) << out.toStdString();
    i.addDriver();
    const struct
    {
        const char *locale;
        QString name;
        QString caption;
    } cases[] = {{"1049", QStringLiteral("Veltra - Аренда"), QStringLiteral("Велтра")},
                 {"1033", QStringLiteral("Veltra"), QStringLiteral("Veltra")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        QFile settings(i.path(QStringLiteral("Settings.ini")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(QByteArray("[Main]\nLocale=") + c.locale + "\n");
        settings.close();
        int code = -1;
        const QString err = runWindows(i, QStringLiteral("title;quit"), &code);
        EXPECT_EQ(code, 0) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("driver: title ") + c.caption + QLatin1Char('\n'))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("driver: tray ") + c.name + QLatin1Char('\n'))) << err.toStdString();
        // A message without a caption of its own: a refused login.
        i.writeIni("[AUTOLOGIN]\nEnable=1\nType=INTERBASE\nGUser=Boss\nGPassWord=wrong\n");
        const QString refused = runWindows(i, QStringLiteral("title"), &code);
        i.writeIni(kAutoLogin);
        EXPECT_EQ(code, 1) << refused.toStdString();
        EXPECT_TRUE(refused.contains(QStringLiteral("driver: message ") + c.name + QStringLiteral(": "))) << refused.toStdString();
    }
}
