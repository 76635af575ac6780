/*
 * Walks a path component by component, taking a name as given when it exists and otherwise listing
 * the folder for a match that differs in case alone. resolveFile tries the path unchanged first
 * and walks it when that fails.
 */
#include "path_resolver.h"
#include <QDir>
#include <QFileInfo>

QString resolvePath(const QString &base, const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString current = base.isEmpty() ? QStringLiteral(".") : base;
    // A leading slash discards base, so the walk starts at the root.
    if (rel.startsWith(QLatin1Char('/'))) {
        current = QStringLiteral("/");
    }
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool exists = QFileInfo::exists(current);
    for (const QString &part : parts) {
        QString next = QDir(current).filePath(part);
        if (exists && !QFileInfo::exists(next)) {
            const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            bool found = false;
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = QDir(current).filePath(e);
                    found = true;
                    break;
                }
            }
            // After the first miss the remaining names are appended without asking the disk, as a
            // folder that does not exist has no entries to compare.
            exists = found;
        }
        current = next;
    }
    return QDir::cleanPath(current);
}

QString resolveFile(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo::exists(p))
        return p;
    if (p.startsWith(QLatin1Char('/')))
        return resolvePath(QStringLiteral("/"), p);
    return resolvePath(QString(), p);
}
