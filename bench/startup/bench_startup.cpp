// The program started as users start it, without a display and with
// [AUTOLOGIN]: the time from starting the process until it reports the
// logged-in state ("Вход выполнен: …"), on an existing database (Start) and
// on the first start, which builds the database (FirstStart), with the
// processor time the program used (program_cpu_ms). The program is
// a copy of the built one in a folder of its own, with its own settings and
// lock folder, so that other copies running on the machine do not share them.
// VELTRA_PROGRAM=<path of another build's veltra> measures that build instead.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <sys/resource.h>
#include <memory>
#include <vector>

namespace {

const char kLoggedIn[] = "Вход выполнен";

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

    // Starts the program and returns the seconds until it reports the
    // logged-in state; negative when it fails (Error says why). Cpu gets the
    // processor seconds the program used in all (a busy machine changes it less).
    double start(QString &Error, double *Cpu = nullptr) const
    {
        const double cpuBefore = childrenCpu();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "FIREBIRD_LOCK", "FIREBIRD_TMP",
                              "QT_LOGGING_RULES", "VELTRA_FIRST_ADMIN"})
            env.remove(QString::fromLatin1(v));
        env.insert(QStringLiteral("VELTRA_CONFIG_DIR"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer t;
        t.start();
        p.start(path(QStringLiteral("veltra")), {});
        QByteArray out;
        double loggedIn = -1;
        while (loggedIn < 0 && p.waitForReadyRead(60000)) {
            out += p.readAllStandardOutput();
            if (out.contains(kLoggedIn))
                loggedIn = t.nsecsElapsed() / 1e9;
        }
        p.waitForFinished(60000);
        out += p.readAllStandardOutput();
        if (loggedIn < 0 || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            Error = QString::fromUtf8(out + p.readAllStandardError()).trimmed();
            return -1;
        }
        if (Cpu)
            *Cpu = childrenCpu() - cpuBefore;
        return loggedIn;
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

void report(benchmark::State &State, const std::vector<double> &Times, const std::vector<double> &Cpu)
{
    State.counters["min_ms"] = *std::min_element(Times.begin(), Times.end()) * 1000;
    State.counters["max_ms"] = *std::max_element(Times.begin(), Times.end()) * 1000;
    double cpu = 0;
    for (double c : Cpu)
        cpu += c;
    State.counters["program_cpu_ms"] = cpu / double(Cpu.size()) * 1000;
}

void BM_FirstStart(benchmark::State &State)
{
    std::vector<double> times, cpu;
    for (auto _ : State) {
        installation().reset();
        QString error;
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
    report(State, times, cpu);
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
    report(State, times, cpu);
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
