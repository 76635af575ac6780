/*
 * Passes file dialogs on to the Ui service, runs programs with their output captured, and replaces
 * or removes characters in texts. RunCapturedProcess starts a Child and then circles in one loop
 * on the calling thread: read the pipe, test for the program's end, test the time limit, report
 * progress, pause. RunCapturedBytes turns the outcome into bytes or an exception, and RunCaptured
 * decodes those bytes in the local code page.
 */
#include "form_utils.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

QString OpenFileDialog(const QString &Filter, const QString &InitialDir)
{
    return Ui().chooseOpenFile(QString(), InitialDir, Filter);
}

QString SaveFileDialog(const QString &Filter) { return Ui().chooseSaveFile(QString(), QString(), Filter); }

namespace {

// NUL-terminated copies of texts and the pointer array exec wants.
class CStrings
{
public:
    explicit CStrings(const QList<QByteArray> &Items) : m_items(Items)
    {
        // The pointers lead into the arrays of m_items, so this object has to live until
        // posix_spawn returns. The loop variable is a non-const reference because data() then
        // detaches the member itself, not a temporary copy.
        for (QByteArray &i : m_items)
            m_pointers.push_back(i.data());
        m_pointers.push_back(nullptr);
    }
    char *const *data() { return m_pointers.data(); }

private:
    QList<QByteArray> m_items;
    std::vector<char *> m_pointers;
};

// The program with its output pipe; the whole process group is killed when
// the run is stopped, so that nothing it started goes on.
class Child
{
public:
    ~Child()
    {
        // m_pid is above 0 only until the program is reaped, so this kill concerns a run left
        // early, for example by an exception from the progress event.
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            reap(true);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    bool start(const QString &FileName, const QStringList &Params, const QStringList &Extra)
    {
        QList<QByteArray> argv{QFile::encodeName(FileName)};
        for (const QString &p : Params)
            argv << p.toLocal8Bit();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An entry is split at its first "=" only: "A=b=c" sets A to "b=c". A variable the
        // environment already has under that name is replaced.
        for (const QString &e : Extra)
            env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        QList<QByteArray> envp;
        for (const QString &e : env.toStringList())
            envp << e.toLocal8Bit();
        CStrings args(argv), vars(envp);
        const QByteArray folder = QFile::encodeName(QFileInfo(FileName).absolutePath());

        int fds[2];
        // O_CLOEXEC keeps the original pipe ends out of the program. The copies made by dup2 do
        // not carry the flag, so its standard output and standard error stay open.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Blocked and ignored signals survive exec. The empty mask and the default actions free
        // the program from whatever this process has set for itself.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        // Group 0 asks for a new group numbered like the program's own pid; that is why kill with
        // -m_pid reaches the program's children too.
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, argv.first().constData(), &actions, &attr, args.data(), vars.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(fds[1]);
        // The parent's write end is closed by now, after success and failure alike. Were it still
        // open, read would never see the end of the output.
        if (rc != 0) {
            ::close(fds[0]);
            return false;
        }
        m_pid = pid;
        // From here on the destructor closes the read end. It is made non-blocking so that read
        // can take what is there and return to the loop, where the time limit and the cancel are
        // checked.
        m_out = fds[0];
        ::fcntl(m_out, F_SETFL, ::fcntl(m_out, F_GETFL) | O_NONBLOCK);
        return true;
    }
    // Appends what is there to read, at most Room bytes; false at the end of the output.
    bool read(QByteArray &Out, qint64 Room, bool &Overflow)
    {
        char buffer[65536];
        for (;;) {
            // One byte more than the room left is asked for, so output of exactly Room bytes
            // passes and the next byte reveals the overflow. With Room 10 and 8 bytes held, want
            // is 3; if 3 arrive, keep is 2, Out ends at 10 bytes and Overflow is set.
            const qint64 want = qMin<qint64>(sizeof buffer, Room - Out.size() + 1);
            const ssize_t n = ::read(m_out, buffer, size_t(qMax<qint64>(want, 1)));
            if (n > 0) {
                const qint64 keep = qMin<qint64>(n, Room - Out.size());
                Out.append(buffer, qsizetype(qMax<qint64>(keep, 0)));
                if (keep < n) {
                    Overflow = true;
                    return true;
                }
                continue;
            }
            // Zero comes once no process holds the write end any more, which may be before or
            // after the program itself ends.
            if (n == 0)
                return false;
            if (errno == EINTR)
                continue;
            // A pipe that is merely empty for now counts as open; any other error is treated like
            // the end of the output.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }
    // Waits for output at most Ms.
    void wait(int Ms)
    {
        // Returning early, on output or on a signal, does no harm: the caller just goes round its
        // loop again.
        pollfd p{m_out, POLLIN, 0};
        ::poll(&p, 1, Ms);
    }
    // True once the program has ended; its exit code then.
    bool reap(bool Block)
    {
        if (m_pid <= 0)
            return true;
        int status = 0;
        pid_t r;
        do
            r = ::waitpid(m_pid, &status, Block ? 0 : WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == 0)
            return false;
        // A program ended by a signal has no exit status and gets -1, as does a failed waitpid;
        // one that calls exit(3) gets 3.
        m_exitCode = r == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Clearing the pid keeps stop and the destructor from signalling a number the system may
        // since have given to another process.
        m_pid = 0;
        return true;
    }
    void stop()
    {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            reap(true);
        }
    }
    int exitCode() const { return m_exitCode; }

private:
    pid_t m_pid = 0;
    int m_out = -1;
    int m_exitCode = 0;
};

} // namespace

TCapturedRun RunCapturedProcess(const QString &FileName, const QStringList &Params, const TRunCapturedLimits &Limits)
{
    // Pending window events go first, as the window that asked is repainted.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    Child child;
    if (!child.start(FileName, Params, Limits.Environment))
        raiseError(QStringLiteral("Could not execute command line!"));

    // The progress window of the main session shows the run and its "Отмена".
    TDMSession *session = MainSession();
    const TProgressEvent progress = session ? session->OnProgress : TProgressEvent();
    const QString name = QFileInfo(FileName).fileName();
    bool reported = false;
    // Whichever way the function is left from here, a progress that was shown gets one closing
    // call with an empty text and zeros. The answer in cancel is ignored then.
    struct Close
    {
        const TProgressEvent &progress;
        TDMSession *session;
        bool &reported;
        ~Close()
        {
            bool cancel = false;
            if (reported)
                progress(session, QString(), 0, 0, cancel);
        }
    } close{progress, session, reported};

    TCapturedRun run;
    QElapsedTimer clock;
    clock.start();
    // Lets the first pass report at once: 0 - (-1000) is already over the 200 ms that separate
    // later reports.
    qint64 lastReport = -1000;
    bool open = true, overflow = false;
    // The order of the tests decides the outcome: the program's end is tested before the time
    // limit, so a program that ends just as the time runs out still counts as finished.
    for (;;) {
        if (open)
            open = child.read(run.Output, Limits.MaxOutput, overflow);
        if (overflow) {
            run.End = TCapturedRun::TooMuchOutput;
            run.StopReason = QStringLiteral("Программа %1 вывела больше %2 байт и остановлена.").arg(name).arg(Limits.MaxOutput);
            break;
        }
        // The program has ended: what it left in the pipe is taken, and
        // whatever it started in the background may keep the pipe open.
        if (child.reap(false)) {
            if (open)
                child.read(run.Output, Limits.MaxOutput, overflow);
            if (overflow) {
                run.End = TCapturedRun::TooMuchOutput;
                run.StopReason =
                    QStringLiteral("Программа %1 вывела больше %2 байт и остановлена.").arg(name).arg(Limits.MaxOutput);
            }
            break;
        }
        const qint64 elapsed = clock.elapsed();
        if (elapsed >= Limits.TimeoutMs) {
            run.End = TCapturedRun::TimedOut;
            run.StopReason = QStringLiteral("Программа %1 не завершилась за %2 с и остановлена.").arg(name).arg(Limits.TimeoutMs / 1000.0);
            break;
        }
        if (progress && elapsed - lastReport >= 200) {
            lastReport = elapsed;
            reported = true;
            bool cancel = false;
            // The event gets whole seconds and the percent of the time limit used: 30000 ms of
            // 300000 give 30 and 10. The limit was tested above, so the percent stays below 100.
            progress(session, QStringLiteral("Выполняется программа ") + name, int(elapsed / 1000),
                     int(elapsed * 100 / qMax(1, Limits.TimeoutMs)), cancel);
            if (cancel) {
                run.End = TCapturedRun::Cancelled;
                run.StopReason = QStringLiteral("Программа %1 остановлена пользователем.").arg(name);
                break;
            }
        }
        // The pause is cut to the time left: with 30 ms to go it is 30, not 100. Once the output
        // is closed there is nothing to poll, so short sleeps of at most 20 ms wait for the exit.
        const int slice = int(qMin<qint64>(100, Limits.TimeoutMs - elapsed));
        if (open)
            child.wait(slice);
        else
            ::usleep(useconds_t(qMin(slice, 20)) * 1000);
    }
    // Does nothing when the program was already reaped. Otherwise it kills and waits, so that the
    // exit code read next is settled.
    child.stop();
    run.ExitCode = child.exitCode();
    return run;
}

QByteArray RunCapturedBytes(const QString &FileName, const QStringList &Params, const TRunCapturedLimits &Limits)
{
    TCapturedRun run = RunCapturedProcess(FileName, Params, Limits);
    // Only the way the run ended is judged here; a program that finishes with a nonzero exit code
    // still returns its output.
    if (run.End == TCapturedRun::Cancelled)
        raiseAbort();
    if (run.End != TCapturedRun::Finished)
        raiseError(run.StopReason);
    return run.Output;
}

QString RunCaptured(const QString &FileName, const QStringList &Params, const TRunCapturedLimits &Limits)
{
    return QString::fromLocal8Bit(RunCapturedBytes(FileName, Params, Limits));
}

QString ReplaceLineBreaks(const QString &Text)
{
    QString s = Text;
    // Each character is replaced singly, so CR LF becomes two blanks and the text keeps its
    // length.
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

QString RemoveSpaces(const QString &Text)
{
    QString s = Text;
    // Only the plain blank goes; tabs and no-break spaces stay.
    s.remove(QLatin1Char(' '));
    return s;
}
