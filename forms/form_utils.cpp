#include "form_utils.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

QString OpenFileDialog(const QString &Filter, const QString &InitialDir)
{
    return Ui().chooseOpenFile(QString(), InitialDir, Filter);
}

QString SaveFileDialog(const QString &Filter) { return Ui().chooseSaveFile(QString(), QString(), Filter); }

QByteArray RunCapturedBytes(const QString &FileName, const QStringList &Params, const TRunCapturedLimits &Limits)
{
    // Pending window events go first, as the window that asked is repainted.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.setWorkingDirectory(QFileInfo(FileName).absolutePath());
    p.start(FileName, Params, QIODevice::ReadOnly);
    if (!p.waitForStarted())
        raiseError(QStringLiteral("Could not execute command line!"));
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    const auto stop = [&p](const QString &Why) {
        p.kill();
        p.waitForFinished();
        raiseError(Why);
    };
    const QString name = QFileInfo(FileName).fileName();
    for (;;) {
        const qint64 left = Limits.TimeoutMs - clock.elapsed();
        if (left <= 0)
            stop(QStringLiteral("Программа %1 не завершилась за %2 с и остановлена.").arg(name).arg(Limits.TimeoutMs / 1000.0));
        const bool finished = p.state() == QProcess::NotRunning || p.waitForFinished(int(qMin<qint64>(left, 100)));
        out += p.readAll();
        if (out.size() > Limits.MaxOutput)
            stop(QStringLiteral("Программа %1 вывела больше %2 байт и остановлена.").arg(name).arg(Limits.MaxOutput));
        if (finished && p.state() == QProcess::NotRunning)
            break;
    }
    out += p.readAll();
    if (out.size() > Limits.MaxOutput)
        raiseError(QStringLiteral("Программа %1 вывела больше %2 байт.").arg(name).arg(Limits.MaxOutput));
    return out;
}

QString RunCaptured(const QString &FileName, const QStringList &Params, const TRunCapturedLimits &Limits)
{
    return QString::fromLocal8Bit(RunCapturedBytes(FileName, Params, Limits));
}

QString ReplaceLineBreaks(const QString &Text)
{
    QString s = Text;
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

QString RemoveSpaces(const QString &Text)
{
    QString s = Text;
    s.remove(QLatin1Char(' '));
    return s;
}
