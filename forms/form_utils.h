#pragma once
// Small services of the form framework that need no window: the file
// dialogs through the Ui service, a program run with its output captured,
// and two text helpers.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The file chosen in an open-file dialog over InitialDir; empty when cancelled.
// Filter is "Описание|*.ext|..." as the program's filters are written.
QString OpenFileDialog(const QString &Filter, const QString &InitialDir = QString());
// The file chosen in a save-file dialog; empty when cancelled.
QString SaveFileDialog(const QString &Filter);

// What one captured run may take: the time before the program is stopped,
// and the output kept; and "NAME=value" entries added to its environment.
struct TRunCapturedLimits
{
    int TimeoutMs = 5 * 60 * 1000;
    qint64 MaxOutput = 16 * 1024 * 1024;
    QStringList Environment;
};

// How a captured run ended, and what the program wrote up to then (never
// more than the output limit).
struct TCapturedRun
{
    enum TEnd { Finished, TimedOut, TooMuchOutput, Cancelled };
    TEnd End = Finished;
    int ExitCode = 0;
    QByteArray Output;
    // Why the program was stopped, in Russian; empty when it finished.
    QString StopReason;
};

// Runs the program FileName with the arguments Params (each passed as it
// is: no shell reads them) in FileName's folder, without a window, in a
// process group of its own, and collects what it wrote to its standard
// output and standard error, in the order written. While it runs, the main
// session's progress event shows it with "Отмена". A run that the user
// cancels, that passes the time limit or that writes more than the output
// limit is stopped with everything it started. A program that cannot be
// started raises "Could not execute command line!".
TCapturedRun RunCapturedProcess(const QString &FileName, const QStringList &Params, const TRunCapturedLimits &Limits = {});

// The output of RunCapturedProcess; a cancelled run ends with the silent
// abort, and one stopped at a limit raises its reason.
QString RunCaptured(const QString &FileName, const QStringList &Params, const TRunCapturedLimits &Limits = {});
// The same, as the bytes written, for output in another code page.
QByteArray RunCapturedBytes(const QString &FileName, const QStringList &Params, const TRunCapturedLimits &Limits = {});

// The text with every CR and LF replaced by a blank.
QString ReplaceLineBreaks(const QString &Text);
// The text with every blank removed.
QString RemoveSpaces(const QString &Text);
