/*
 * Turns exchange XML into HTML with libxslt and keeps track of what it put on disk. Open handles a
 * single file at once, or unpacks an archive and fills Files, which Next and Prior then page
 * through by Index. A page is written only when the XML's folder holds a style sheet; otherwise
 * the path of the XML itself is shown. Clean uses Files and Written to delete the results, so both
 * lists must name what was created.
 */
#include "flow_exchange_viewer.h"
#include "veltra_error.h"
#include "zip_archive.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <memory>

namespace {

// Ignores case and cuts the first match wherever it stands, not just at the end; without a match
// the text comes back unchanged.
QString removeFirst(QString Text, const QString &What)
{
    const int at = Text.indexOf(What, 0, Qt::CaseInsensitive);
    return at < 0 ? Text : Text.remove(at, What.size());
}

// The HTML of Xml written as Html when the folder has a style sheet; the path to show.
QString rendered(const QString &Xml, const QString &Html)
{
    const QString style = QFileInfo(Xml).dir().filePath(QStringLiteral("style.xsl"));
    // Returning Xml instead of Html is how Open learns that no page was written.
    if (!QFileInfo::exists(style))
        return Xml;
    QFile out(Html);
    if (!out.open(QIODevice::WriteOnly) || out.write(TransformXmlFile(Xml, style).toUtf8()) < 0)
        throw EVeltraError(QStringLiteral("Не удалось записать файл ") + Html);
    return Html;
}

} // namespace

QString TransformXmlFile(const QString &Xml, const QString &Xsl)
{
    const int options = XML_PARSE_NONET;
    const QByteArray xslName = QFile::encodeName(Xsl), xmlName = QFile::encodeName(Xml);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> xslDoc(xmlReadFile(xslName.constData(), nullptr, options), xmlFreeDoc);
    if (!xslDoc)
        throw EVeltraError(QStringLiteral("Не удалось прочитать файл ") + Xsl);
    // The sheet takes over the document only on success, so xslDoc keeps ownership until the check
    // below has passed.
    xsltStylesheetPtr sheet = xsltParseStylesheetDoc(xslDoc.get());
    if (!sheet)
        throw EVeltraError(QStringLiteral("Ошибка в таблице стилей ") + Xsl);
    xslDoc.release(); // the sheet owns it now
    std::unique_ptr<xsltStylesheet, decltype(&xsltFreeStylesheet)> sheetGuard(sheet, xsltFreeStylesheet);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(xmlReadFile(xmlName.constData(), nullptr, options), xmlFreeDoc);
    if (!doc)
        throw EVeltraError(QStringLiteral("Не удалось прочитать файл ") + Xml);
    // A style sheet only renders: no files written, no network.
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    for (xsltSecurityOption o : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
                                 XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(prefs, o, xsltSecurityForbid);
    xsltTransformContextPtr ctx = xsltNewTransformContext(sheet, doc.get());
    // The limits apply through the context, so they are attached before the transformation and the
    // same ctx is handed to it. They are freed after the context that refers to them.
    xsltSetCtxtSecurityPrefs(prefs, ctx);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> result(xsltApplyStylesheetUser(sheet, doc.get(), nullptr, nullptr, nullptr, ctx),
                                                          xmlFreeDoc);
    xsltFreeTransformContext(ctx);
    xsltFreeSecurityPrefs(prefs);
    if (!result)
        throw EVeltraError(QStringLiteral("Ошибка преобразования файла ") + Xml);
    xmlChar *text = nullptr;
    int size = 0;
    // The sheet is passed along because its output settings decide how the result is written. An
    // empty result leaves text null and size 0, which gives an empty string.
    xsltSaveResultToString(&text, &size, result.get(), sheet);
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(text), size);
    xmlFree(text);
    return html;
}

QString TExchangeFileViewer::Open(const QString &FilePath, const QString &Password)
{
    const QFileInfo info(FilePath);
    const QString dir = info.dir().path();
    const QString name = info.fileName();
    if (info.suffix() != QLatin1String("zip")) {
        // "a.xml.loaded" loses ".xml", then ".loaded", and gives "a", so the page is "a.html"
        // before and after the import renamed the file.
        const QString base = removeFirst(removeFirst(name, QStringLiteral(".xml")), QStringLiteral(".loaded"));
        const QString html = QDir(dir).filePath(base + QStringLiteral(".html"));
        // The import renames what it processed: the file may carry ".loaded" now.
        QString xml;
        // For "a.xml" this tries "a.xml", "a.xml.loaded" and "a.loaded"; the first that exists
        // wins.
        for (const QString &candidate : {FilePath, FilePath + QStringLiteral(".loaded"),
                                         QDir(dir).filePath(base + QStringLiteral(".loaded"))})
            if (QFileInfo::exists(candidate)) {
                xml = candidate;
                break;
            }
        if (xml.isEmpty())
            return QString();
        const QString shown = rendered(xml, html);
        // Only a page written here is noted; a plain XML path must stay out of Written, or Clean
        // would delete the source.
        if (shown == html)
            Written << html;
        return shown;
    }
    // Has to come before the extraction, since it deletes the files of the archive opened earlier
    // and empties Files.
    Clean();
    // Only the XML entries, each into the archive's folder under its own name.
    const QStringList extracted = ExtractZip(
        FilePath, dir, [](const QString &Entry) { return Entry.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive) && !Entry.contains(QLatin1Char('/')); },
        Password);
    for (const QString &xml : extracted) {
        QString html = xml;
        // Replaces the last ".xml", four characters long: "a.xml.xml" becomes "a.xml.html".
        html.replace(html.lastIndexOf(QStringLiteral(".xml"), -1, Qt::CaseInsensitive), 4, QStringLiteral(".html"));
        Files << rendered(xml, html);
    }
    Index = 0;
    return Files.isEmpty() ? QString() : Files.first();
}

QString TExchangeFileViewer::Next()
{
    // With three files and Index 2, 3 >= 3 returns empty and Index stays on the last page. An
    // empty list ends here too.
    if (Index + 1 >= Files.size())
        return QString();
    return Files.at(++Index);
}

QString TExchangeFileViewer::Prior()
{
    if (Index <= 0 || Files.isEmpty())
        return QString();
    return Files.at(--Index);
}

void TExchangeFileViewer::Clean()
{
    // An entry may be the page or the bare XML, so both names are rebuilt from the common base;
    // removing one that does not exist does no harm.
    for (const QString &path : std::as_const(Files)) {
        const QString base = removeFirst(removeFirst(path, QStringLiteral(".html")), QStringLiteral(".xml"));
        QFile::remove(base + QStringLiteral(".xml"));
        QFile::remove(base + QStringLiteral(".html"));
    }
    for (const QString &path : std::as_const(Written))
        QFile::remove(path);
    Files.clear();
    Written.clear();
    Index = 0;
}
