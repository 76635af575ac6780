/*
 * Turns query rows into an XML document, saves it, formats XML with an XSL stylesheet and picks
 * values out of XML with XPath. WriteQueryXml takes the structure from the column names and the
 * root's name from the data, while TransformXml and SelectXPath work on raw bytes through libxml2
 * and libxslt. Objects of those libraries are held in smart pointers that call the matching free
 * function, and failures leave as EVeltraError.
 */
#include "flow_report_xml.h"
#include "conventions.h"
#include "data_field.h"
#include "fw_types.h"
#include "veltra_error.h"
#include <QAbstractItemModel>
#include <QFile>
#include <QRegularExpression>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <memory>

namespace {

const QString kProgramComment = QStringLiteral(" Подготовлено с помощью программы Велтра");

// Names come from data (the root) and from query columns: a name the XML
// grammar does not allow would make a file no reader can open.
QString checkedName(const QString &Name)
{
    // The first character must be a letter or an underscore, so "1A" and an empty name are
    // refused. Colons are refused too, so no name can carry a namespace prefix.
    static const QRegularExpression name(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_.\\-]*$"));
    if (!name.match(Name).hasMatch())
        throw EVeltraError(QStringLiteral("Недопустимое имя элемента XML: \"%1\"").arg(Name));
    return Name;
}

// "]]>" cannot stand inside one CDATA section: it ends one section and the
// ">" opens the next.
void appendCData(QDomDocument &Doc, QDomElement &Element, const QString &Value)
{
    // "a]]>b" splits into "a" and "b" and gives the sections "a]]" and ">b", which a reader joins
    // to the original text. An empty value still gives one empty section.
    const QStringList parts = Value.split(QStringLiteral("]]>"));
    for (int i = 0; i < parts.size(); ++i) {
        QString piece = parts.at(i);
        if (i > 0)
            piece.prepend(QLatin1Char('>'));
        if (i + 1 < parts.size())
            piece.append(QStringLiteral("]]"));
        Element.appendChild(Doc.createCDATASection(piece));
    }
}

// The free function is part of the type, so the pointer needs no extra storage, and a null pointer
// is not freed.
template <class T, void (*Free)(T *)> using XmlPtr = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

QString libxmlError(const QString &Fallback)
{
    // The last error stays set until it is reset, so callers clear it before they parse.
    const xmlError *e = xmlGetLastError();
    return e && e->message ? QString::fromUtf8(e->message).trimmed() : Fallback;
}

// The libraries' own reports go nowhere: their failures come back as our errors.
void quiet(void *, const char *, ...) {}
void silenceLibraries()
{
    // A static initializer runs once, so later calls cost nothing.
    static const bool done = [] {
        xmlSetGenericErrorFunc(nullptr, quiet);
        xsltSetGenericErrorFunc(nullptr, quiet);
        return true;
    }();
    (void)done;
}

// Documents are read without network access and without expanding entities.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

} // namespace

QString XmlValueText(const QVariant &Value)
{
    if (Value.isNull() || !Value.isValid())
        return QString();
    // Dates and fractions go through the program's own formatting functions; QVariant's text would
    // use Qt's formats instead.
    switch (Value.typeId()) {
    case QMetaType::QDate: return DateToStr(dt::fromDate(Value.toDate()));
    case QMetaType::QDateTime: return DateTimeToStr(dt::fromDateTime(Value.toDateTime()));
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(Value.toDouble());
    default: return Value.toString();
    }
}

QDomDocument WriteQueryXml(const QAbstractItemModel *Dataset, const QString &Comment)
{
    // A null document stands for "no rows". Only rows the model already holds are counted, so a
    // model that reads in pages must be read to its end first.
    if (!Dataset || Dataset->rowCount() == 0)
        return QDomDocument();
    const int columns = Dataset->columnCount();
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << Dataset->headerData(c, Qt::Horizontal, DataRole::FieldName).toString();

    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral(" version = '1.0' encoding='utf-8'")));
    if (!Comment.isEmpty())
        doc.appendChild(doc.createComment(Comment));
    doc.appendChild(doc.createComment(kProgramComment));
    // Column 0 of the first row names the root element; the column is not written as data, and its
    // later rows are not read.
    QDomElement root = doc.createElement(checkedName(XmlValueText(Dataset->index(0, 0).data(Qt::EditRole))));
    doc.appendChild(root);

    QDomElement current, lastNested;
    QString prevKey;
    QStringList levelValues;
    // Tells whether plain columns are written. It starts as false, so plain columns before the
    // first element of the first row are skipped.
    bool writeValues = false;
    for (int row = 0; row < Dataset->rowCount(); ++row) {
        for (int i = 1; i < columns; ++i) {
            const QString &n = names.at(i);
            const QString v = XmlValueText(Dataset->index(row, i).data(Qt::EditRole));
            // The number in the mark must be the column's own index: "ORDER_ROOT1" starts elements
            // named ORDER only as column 1.
            const QString rootMark = QStringLiteral("_ROOT") + QString::number(i);
            const qsizetype child = n.indexOf(QLatin1String("_CHILD"));
            if (n.contains(rootMark)) {
                // A new element begins when the key differs from that of the row before: keys 5,
                // 5, 7 give two elements, and the plain columns of the second row are skipped
                // because they would repeat the first. Rows must therefore come sorted or grouped
                // by this key.
                if (v != prevKey) {
                    current = doc.createElement(checkedName(QString(n).remove(rootMark, Qt::CaseInsensitive)));
                    root.appendChild(current);
                    prevKey = v;
                    writeValues = true;
                } else {
                    writeValues = false;
                }
            } else if (child >= 0) {
                const QString name = n.left(child);
                bool ok = false;
                // "_CHILD" has six characters, so for "ITEM_CHILD2" the name is ITEM and the level
                // 2. A missing number fails the conversion and is refused like 0.
                const int level = n.mid(child + 6).toInt(&ok);
                if (!ok || level <= 0)
                    throw EVeltraError(QStringLiteral("Столбец %1: уровень вложенного элемента должен быть целым числом больше 0").arg(n));
                if (current.isNull())
                    throw EVeltraError(QStringLiteral("Столбец %1: перед вложенным элементом нет элемента верхнего уровня (столбца _ROOT)").arg(n));
                if (levelValues.size() < level || levelValues.at(level - 1) != v) {
                    if (levelValues.size() < level)
                        levelValues << v;
                    else
                        levelValues[level - 1] = v;
                    QDomElement e = doc.createElement(checkedName(name));
                    current.appendChild(e);
                    current = lastNested = e;
                } else {
                    current = lastNested.parentNode().toElement();
                }
                writeValues = true;
            } else if (writeValues) {
                // "NOTE_CDATA" becomes an element NOTE whose text stands in CDATA sections; other
                // columns get a text node, whose special characters are escaped on writing.
                if (n.contains(QLatin1String("_CDATA"))) {
                    QDomElement e = doc.createElement(checkedName(QString(n).remove(QStringLiteral("_CDATA"), Qt::CaseInsensitive)));
                    current.appendChild(e);
                    appendCData(doc, e, v);
                } else {
                    QDomElement e = doc.createElement(checkedName(n));
                    current.appendChild(e);
                    e.appendChild(doc.createTextNode(v));
                }
            }
        }
    }
    return doc;
}

void SaveXmlDocument(const QDomDocument &Document, const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EVeltraError(QStringLiteral("Невозможно создать файл %1: %2").arg(File, f.errorString()));
    // An indent of -1 adds no whitespace at all, so texts and mixed content come out as they were
    // built.
    const QByteArray bytes = Document.toByteArray(-1);
    // QFile buffers what is written, so a full disk may show only at the flush; without this check
    // the loss would go unnoticed.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EVeltraError(QStringLiteral("Ошибка записи файла %1: %2").arg(File, f.errorString()));
}

QByteArray TransformXml(const QByteArray &Xml, const QByteArray &Style, const QString &StyleName)
{
    silenceLibraries();
    // Clears errors of earlier calls, which libxmlError could otherwise report as the reason of
    // this one.
    xmlResetLastError();
    // "style.xsl" is just the name under which the library knows the document; the bytes come from
    // memory.
    xmlDocPtr styleDoc = xmlReadMemory(Style.constData(), int(Style.size()), "style.xsl", nullptr, kParseOptions);
    if (!styleDoc)
        throw EVeltraError(QStringLiteral("Ошибка загрузки %1: %2").arg(StyleName, libxmlError(QStringLiteral("не XML"))));
    // The stylesheet owns its document from here on; a refused one leaves it to us.
    XmlPtr<xsltStylesheet, xsltFreeStylesheet> style(xsltParseStylesheetDoc(styleDoc));
    if (!style) {
        xmlFreeDoc(styleDoc);
        throw EVeltraError(QStringLiteral("Ошибка загрузки %1: это не таблица стилей XSL").arg(StyleName));
    }
    XmlPtr<xmlDoc, xmlFreeDoc> doc(xmlReadMemory(Xml.constData(), int(Xml.size()), "report.xml", nullptr, kParseOptions));
    if (!doc)
        throw EVeltraError(QStringLiteral("Ошибка загрузки документа XML: %1").arg(libxmlError(QStringLiteral("не XML"))));
    // A report's stylesheet formats a page: it writes no files and reaches no network.
    XmlPtr<xsltSecurityPrefs, xsltFreeSecurityPrefs> prefs(xsltNewSecurityPrefs());
    for (xsltSecurityOption o : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
                                 XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(prefs.get(), o, xsltSecurityForbid);
    XmlPtr<xsltTransformContext, xsltFreeTransformContext> ctx(xsltNewTransformContext(style.get(), doc.get()));
    if (!ctx || xsltSetCtxtSecurityPrefs(prefs.get(), ctx.get()) != 0)
        throw EVeltraError(QStringLiteral("Ошибка преобразования таблицей стилей %1").arg(StyleName));
    // The prepared context must be passed in, because it carries the restrictions and afterwards
    // the state of the run.
    XmlPtr<xmlDoc, xmlFreeDoc> result(xsltApplyStylesheetUser(style.get(), doc.get(), nullptr, nullptr, nullptr, ctx.get()));
    // A result may come back even when the run failed or the stylesheet stopped it with a
    // terminating xsl:message, so the state is checked as well.
    if (!result || ctx->state != XSLT_STATE_OK)
        throw EVeltraError(QStringLiteral("Ошибка преобразования таблицей стилей %1").arg(StyleName));
    xmlChar *out = nullptr;
    int size = 0;
    // Writes by the stylesheet's xsl:output settings, so the encoding of the bytes is the
    // stylesheet's choice. An empty result leaves out null and size 0, which gives an empty array.
    if (xsltSaveResultToString(&out, &size, result.get(), style.get()) != 0)
        throw EVeltraError(QStringLiteral("Ошибка преобразования таблицей стилей %1").arg(StyleName));
    const QByteArray text(reinterpret_cast<const char *>(out), size);
    // The array above has its own copy; the buffer belongs to the library's allocator and must go
    // back through xmlFree.
    xmlFree(out);
    return text;
}

TXPathSelection SelectXPath(const QByteArray &Xml, const QString &XPath)
{
    silenceLibraries();
    xmlResetLastError();
    // Blank nodes are dropped, or the line breaks between elements could appear among the child
    // texts.
    XmlPtr<xmlDoc, xmlFreeDoc> doc(xmlReadMemory(Xml.constData(), int(Xml.size()), "web.xml", nullptr,
                                                 kParseOptions | XML_PARSE_NOBLANKS));
    if (!doc)
        throw EVeltraError(QStringLiteral("Ответ не является документом XML: %1").arg(libxmlError(QString())));
    XmlPtr<xmlXPathContext, xmlXPathFreeContext> ctx(xmlXPathNewContext(doc.get()));
    const QByteArray expr = XPath.toUtf8();
    XmlPtr<xmlXPathObject, xmlXPathFreeObject> found(
        ctx ? xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expr.constData()), ctx.get()) : nullptr);
    if (!found)
        throw EVeltraError(QStringLiteral("Неверное выражение XPath: %1").arg(XPath));
    TXPathSelection s;
    // An expression that yields a number, string or truth value, such as count(//a), is valid but
    // selects no nodes and gives the empty selection.
    if (found->type != XPATH_NODESET || !found->nodesetval)
        return s;
    s.Count = found->nodesetval->nodeNr;
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
        // The texts of all selected nodes go into one flat list, one entry for each direct child,
        // with the text of its descendants joined. For //a on "<r><a>1</a><a/></r>" Count is 2 but
        // ChildTexts holds just "1", so the two need not match.
        for (xmlNodePtr c = found->nodesetval->nodeTab[i]->children; c; c = c->next) {
            xmlChar *text = xmlNodeGetContent(c);
            s.ChildTexts << QString::fromUtf8(reinterpret_cast<const char *>(text));
            xmlFree(text);
        }
    }
    return s;
}
