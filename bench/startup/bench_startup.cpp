// The program started as users start it, on a screen (the off-screen
// platform) and with [AUTOLOGIN]: the time from starting the process until
// its main window is painted, on an existing database (Start) and on the
// first start, which makes the database from the empty one the build put
// beside the program (FirstStart), with the processor
// time the program used (program_cpu_ms, its close after the window
// included). A module of the benchmark, loaded
// through login.ini, stands for the user: it answers the window "Первый
// запуск" at once (the time that window waits for its answer is not the
// program's and is left out) and closes the program once the main window is
// painted. The program is a copy of the built one in a folder of its own,
// with its own settings and lock folder, so that other copies running on the
// machine do not share them. VELTRA_PROGRAM=<path of another build's veltra>
// measures that build instead.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <memory>
#include <vector>

namespace {

// The first start's goal, as a user waits for the main window.
constexpr double kFirstStartGoal = 1.0;

qint64 monotonicNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The moment the watch module told for What; -1 when it did not.
qint64 moment(const QByteArray &Told, const char *What)
{
    const QByteArray key = QByteArray("watch: ") + What + ' ';
    const int at = Told.indexOf(key);
    if (at < 0)
        return -1;
    const int end = Told.indexOf('\n', at);
    return Told.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()).trimmed().toLongLong();
}

class Installation
{
public:
    Installation()
    {
        // Everything the build put beside the program, without a database;
        // VELTRA_PROGRAM names another build of the program to compare with.
        const QString program = qEnvironmentVariable("VELTRA_PROGRAM", QStringLiteral(VELTRA_PROGRAM));
        const QString from = QFileInfo(program).absolutePath();
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString rel = QDir(from).relativeFilePath(f);
            if (rel.startsWith(QLatin1String("DB/")) || rel == QLatin1String("veltra.ini") ||
                rel.startsWith(QLatin1String("bench_")))
                continue;
            QDir().mkpath(QFileInfo(path(rel)).absolutePath());
            QFile::copy(f, path(rel));
        }
        QDir().mkpath(path(QStringLiteral("runtime")));
        QFile::setPermissions(path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(path(QStringLiteral("plugins")));
        QFile::remove(path(QStringLiteral("plugins/libstartupwatch.so")));
        QFile::copy(QStringLiteral(VELTRA_STARTUP_WATCH), path(QStringLiteral("plugins/libstartupwatch.so")));
        QFile login(path(QStringLiteral("login.ini")));
        login.open(QIODevice::WriteOnly | QIODevice::Append);
        login.write("\nstartupwatch\n");
    }
    QString path(const QString &Name) const { return m_dir.filePath(Name); }

    // A fresh installation: no database, no settings of the user.
    void reset() const
    {
        QDir(path(QStringLiteral("DB"))).removeRecursively();
        QDir(path(QStringLiteral("config"))).removeRecursively();
        QFile ini(path(QStringLiteral("veltra.ini")));
        ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ini.write("[AUTOLOGIN]\nEnable=1\nType=INTERBASE\nGUser=Admin\nGPassWord=Secret-1\n");
    }

    // Starts the program and returns the seconds until its main window is
    // painted, less the time the window "Первый запуск" waited for its answer;
    // negative when it fails (Error says why). Cpu gets the processor seconds
    // the program used in all (a busy machine changes it less).
    double start(QString &Error, double *Cpu = nullptr, bool *Copied = nullptr) const
    {
        const double cpuBefore = childrenCpu();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "FIREBIRD_LOCK", "FIREBIRD_TMP",
                              "QT_LOGGING_RULES", "VELTRA_FIRST_ADMIN"})
            env.remove(QString::fromLatin1(v));
        // A screen nobody looks at: the windows are made and painted all the same.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELTRA_TEST_WINDOWS"), QStringLiteral("1"));
        env.insert(QStringLiteral("VELTRA_CONFIG_DIR"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.setReadChannel(QProcess::StandardError);
        const qint64 started = monotonicNs();
        p.start(path(QStringLiteral("veltra")), {});
        QByteArray told;
        while (moment(told, "main-window-shown") < 0 && p.waitForReadyRead(60000))
            told += p.readAllStandardError();
        if (!p.waitForFinished(60000))
            p.kill();
        told += p.readAllStandardError();
        const qint64 shown = moment(told, "main-window-shown");
        if (shown < 0 || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            Error = QString::fromUtf8(p.readAllStandardOutput() + told).trimmed();
            return -1;
        }
        const qint64 asked = moment(told, "first-start-shown"), answered = moment(told, "first-start-answered");
        const qint64 waited = asked >= 0 && answered >= asked ? answered - asked : 0;
        if (Cpu)
            *Cpu = childrenCpu() - cpuBefore;
        if (Copied)
            *Copied = told.contains("The new database is a copy of the empty database");
        return (shown - started - waited) / 1e9;
    }

    static double childrenCpu()
    {
        rusage u{};
        ::getrusage(RUSAGE_CHILDREN, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }

private:
    QTemporaryDir m_dir;
};

Installation &installation()
{
    static Installation i;
    return i;
}

// Goal 0: none of its own.
void report(benchmark::State &State, const char *Name, const std::vector<double> &Times,
            const std::vector<double> &Cpu, double Goal)
{
    std::vector<double> sorted = Times;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    State.counters["min_ms"] = sorted.front() * 1000;
    State.counters["median_ms"] = median * 1000;
    State.counters["max_ms"] = sorted.back() * 1000;
    double cpu = 0;
    for (double c : Cpu)
        cpu += c;
    State.counters["program_cpu_ms"] = cpu / double(Cpu.size()) * 1000;
    if (Goal > 0)
        std::printf("%s to the main window shown: min %.0f / median %.0f / max %.0f ms, program CPU %.0f ms "
                    "(goal under %.0f ms): %s\n",
                    Name, sorted.front() * 1000, median * 1000, sorted.back() * 1000, cpu / double(Cpu.size()) * 1000,
                    Goal * 1000, median < Goal ? "met" : "MISSED");
    else
        std::printf("%s to the main window shown: min %.0f / median %.0f / max %.0f ms, program CPU %.0f ms "
                    "(no goal of its own)\n",
                    Name, sorted.front() * 1000, median * 1000, sorted.back() * 1000, cpu / double(Cpu.size()) * 1000);
}

void BM_FirstStart(benchmark::State &State)
{
    std::vector<double> times, cpu;
    int copied = 0;
    for (auto _ : State) {
        installation().reset();
        QString error;
        double c = 0;
        bool copy = false;
        const double t = installation().start(error, &c, &copy);
        if (t < 0) {
            State.SkipWithError(error.toUtf8().constData());
            return;
        }
        times.push_back(t);
        cpu.push_back(c);
        copied += copy;
        State.SetIterationTime(t);
    }
    report(State, "First start", times, cpu, kFirstStartGoal);
    // Which way the program made the database: a copy of the build's empty
    // one, or table by table (no such file, or one it cannot use).
    std::printf("First start: %d of %zu new databases copied from the build's empty database\n", copied, times.size());
}

void BM_Start(benchmark::State &State)
{
    installation().reset();
    QString error;
    if (installation().start(error) < 0) {
        State.SkipWithError(error.toUtf8().constData());
        return;
    }
    std::vector<double> times, cpu;
    for (auto _ : State) {
        double c = 0;
        const double t = installation().start(error, &c);
        if (t < 0) {
            State.SkipWithError(error.toUtf8().constData());
            return;
        }
        times.push_back(t);
        cpu.push_back(c);
        State.SetIterationTime(t);
    }
    report(State, "Start", times, cpu, 0);
}

BENCHMARK(BM_FirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Start)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
