/*
 * Reads which version and archive an update address offers, then fetches that archive into a file.
 * The TUpdateInfo of the first step goes to DownloadUpdateArchive with the same address, because
 * the archive's name is resolved against it. Each address is checked before its request is sent.
 */
#include "shell_updates.h"
#include "flow_service.h"
#include "veltra_error.h"
#include <QSaveFile>
#include <QUrl>

TUpdateInfo ParseUpdateInfo(const QByteArray &Text)
{
    TUpdateInfo r;
    for (const QString &raw : QString::fromUtf8(Text).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Only the first "=" divides the line, so a value may hold more of them. "#Version = 3.2"
        // gives the name "#version" and the value "3.2"; if a name is repeated, the last line
        // wins.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower(), value = line.mid(eq + 1).trimmed();
        if (name == QLatin1String("#version"))
            r.version = value;
        else if (name == QLatin1String("#file"))
            r.file = value;
    }
    if (r.file.isEmpty())
        r.file = QStringLiteral("Reports.zip");
    return r;
}

namespace {
// The reports hold scripts the program runs: they come over https only (or from this machine).
void checkAddress(const QString &Url)
{
    if (!IsSecureOrLocalUrl(Url))
        throw EVeltraError(QStringLiteral("Адрес обновлений должен начинаться с https://: ") + Url);
}
} // namespace

TUpdateInfo ReadUpdateInfo(const QString &Url)
{
    checkAddress(Url);
    return ParseUpdateInfo(HttpGet(Url));
}

void DownloadUpdateArchive(const TUpdateInfo &Info, const QString &InfoUrl, const QString &Target)
{
    // The archive lies beside the information file; a name that leaves that place is refused.
    const QUrl base(InfoUrl);
    // A plain name replaces the last part of InfoUrl's path, but a full address in Info.file
    // resolves to itself, hence the comparison of scheme and host.
    const QUrl archive = base.resolved(QUrl(Info.file));
    if (archive.scheme() != base.scheme() || archive.host() != base.host() || Info.file.contains(QLatin1String("..")))
        throw EVeltraError(QStringLiteral("Недопустимое имя архива обновления: ") + Info.file);
    checkAddress(archive.toString());
    const QByteArray data = HttpGet(archive.toString(), 300);
    // QSaveFile writes to a temporary file. A short write ends the condition before commit, and
    // Target keeps its old content.
    QSaveFile f(Target);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw EVeltraError(QStringLiteral("Не могу записать файл ") + Target);
}
