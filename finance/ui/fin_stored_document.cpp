/*
 * Opens a file named by a record in the desktop's own program for it, once existence, type and
 * folder have been checked and the user has agreed.
 */
#include "fin_stored_document.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

bool OpenStoredDocument(const QString &Folder, const QString &Name)
{
    static const QStringList kinds = {S("txt"), S("rtf"), S("pdf"), S("doc"), S("docx"), S("odt")};
    if (Name.trimmed().isEmpty())
        return false;
    const QFileInfo file(Folder.isEmpty() ? Name : QDir(Folder).filePath(Name));
    // The canonical path has links and ".." resolved and is empty for a missing file, so the
    // folder check below compares real places.
    const QString path = file.canonicalFilePath();
    if (path.isEmpty())
        throw EVeltraError(S("Файл ") + QDir::toNativeSeparators(file.filePath()) + S(" не найден."));
    if (!kinds.contains(file.suffix().toLower()))
        throw EVeltraError(S("Открывать можно только документы (txt, rtf, pdf, doc, docx, odt)."));
    if (!Folder.isEmpty()) {
        const QString root = QFileInfo(Folder).canonicalFilePath();
        // The added slash matters: without it "/docs2/a.pdf" would count as lying in "/docs".
        if (root.isEmpty() || !path.startsWith(root + QLatin1Char('/')))
            throw EVeltraError(S("Файл должен лежать в папке ") + QDir::toNativeSeparators(Folder) + S("."));
    }
    if (!AskYesNo(S("Открыть файл ") + QDir::toNativeSeparators(path) + S("?"), false))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
