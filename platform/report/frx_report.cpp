/*
 * Holds a report template and moves it to and from XML. Pages are child objects of the report,
 * bands of pages and views of bands, and this ownership tree is also the tree in the file. Saving
 * walks it and writes the properties as text; loading creates the objects again by element name
 * and sets their properties, refusing unknown names and wrong values. Variables and data sources
 * are kept in lists beside the tree and looked up by name without regard to case; data sources are
 * not part of the file.
 */
#include "frx_report.h"
#include "veltra_error.h"
#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

TfrxReport::TfrxReport(QObject *parent) : QObject(parent) {}

TfrxReport::~TfrxReport() = default;

QList<TfrxReportPage *> TfrxReport::pages() const
{
    QList<TfrxReportPage *> r;
    for (QObject *o : children())
        if (auto *p = qobject_cast<TfrxReportPage *>(o))
            r << p;
    return r;
}

TfrxReportPage *TfrxReport::addPage(const QString &name)
{
    auto *p = new TfrxReportPage(this);
    p->setName(name.isEmpty() ? QStringLiteral("Page%1").arg(pages().size()) : name);
    return p;
}

void TfrxReport::clear()
{
    // pages() returns its own list, so deleting children does not disturb the loop. Data sources
    // are not touched, so they stay registered when a template is loaded.
    qDeleteAll(pages());
    m_variables.clear();
    m_script.clear();
    m_title.clear();
    m_doublePass = false;
    m_onStartReport.clear();
    m_onStopReport.clear();
}

void TfrxReport::setVariable(const QString &category, const QString &name, const QString &expression)
{
    // A name that is known in another case is the same variable: its entry is overwritten in place
    // and turned back into an expression. So names stay unique, and the lookups below can stop at
    // the first match.
    for (TfrxVariable &v : m_variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.category = category;
            v.expression = expression;
            v.isValue = false;
            v.value = QVariant();
            return;
        }
    m_variables << TfrxVariable{category, name, expression};
}

void TfrxReport::setValueVariable(const QString &category, const QString &name, const QVariant &value)
{
    // Makes sure the entry exists. This must come first, because setVariable resets isValue and
    // value.
    setVariable(category, name, QString());
    for (TfrxVariable &v : m_variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.isValue = true;
            v.value = value;
        }
}

void TfrxReport::setTextVariable(const QString &category, const QString &name, const QString &value)
{
    QString quoted = value;
    // A quote inside the text is doubled so that it does not end the literal: it's becomes
    // 'it''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    setVariable(category, name, QLatin1Char('\'') + quoted + QLatin1Char('\''));
}

bool TfrxReport::removeVariable(const QString &name)
{
    for (qsizetype i = 0; i < m_variables.size(); ++i)
        if (m_variables.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            m_variables.removeAt(i);
            return true;
        }
    return false;
}

QString TfrxReport::variableExpression(const QString &name) const
{
    for (const TfrxVariable &v : m_variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return v.expression;
    return QString();
}

void TfrxReport::addDataSource(TfrxDataSource *source)
{
    if (!source)
        return;
    // A source of the same name is replaced in place. The list holds plain pointers, so the source
    // must outlive its use by the report.
    for (qsizetype i = 0; i < m_sources.size(); ++i)
        if (m_sources.at(i)->name().compare(source->name(), Qt::CaseInsensitive) == 0) {
            m_sources[i] = source;
            return;
        }
    m_sources << source;
}

void TfrxReport::addDataSource(std::shared_ptr<TfrxDataSource> source)
{
    // Registers the plain pointer, then keeps a share so that it stays valid. The pointer has to
    // be taken before the move, which empties source.
    addDataSource(source.get());
    m_ownedSources << std::move(source);
}

TfrxDataSource *TfrxReport::dataSource(const QString &name) const
{
    for (TfrxDataSource *s : m_sources)
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

// ---- the template file ----------------------------------------------------------------------

namespace {

const QString kRoot = QStringLiteral("TfrxReport");

void writeComponent(QXmlStreamWriter &w, const QObject *o)
{
    w.writeStartElement(QString::fromLatin1(o->metaObject()->className()));
    // Only what differs from a new object of the class is written.
    std::unique_ptr<QObject> fresh(o->metaObject()->newInstance(Q_ARG(QObject *, nullptr)));
    // Stays empty if the class cannot be created through the meta-object; each property is then
    // written.
    QHash<QString, QString> defaults;
    if (fresh)
        for (const TfrxPropertyText &p : frxProperties(fresh.get()))
            defaults.insert(p.name, p.value);
    // The loader gets omitted values from the constructor, so changing a default there also
    // changes templates already saved. Name is written even if it equals the default.
    for (const TfrxPropertyText &p : frxProperties(o))
        if (p.name == QLatin1String("Name") || !defaults.contains(p.name) || defaults.value(p.name) != p.value)
            w.writeAttribute(p.name, p.value);
    for (QObject *c : o->children())
        if (qobject_cast<TfrxComponent *>(c))
            writeComponent(w, c);
    w.writeEndElement();
}

[[noreturn]] void badTemplate(const QString &what)
{
    raiseError(QStringLiteral("Ошибка чтения шаблона отчета: %1").arg(what));
}

void readAttributes(QXmlStreamReader &r, QObject *o)
{
    const QXmlStreamAttributes attributes = r.attributes();
    // Messages name the object: by its Name when it has one, else by its class.
    QString who = attributes.value(QLatin1String("Name")).toString();
    if (who.isEmpty())
        who = QString::fromLatin1(o->metaObject()->className());
    for (const QXmlStreamAttribute &a : attributes) {
        const QString name = a.name().toString();
        const QString value = a.value().toString();
        if (qobject_cast<TfrxReport *>(o) && name == QLatin1String("Version"))
            continue;
        // Just a check, for a message that names the type and the band; the value itself is set
        // below with the others.
        if (qobject_cast<TfrxBand *>(o) && name == QLatin1String("BandType")) {
            TfrxBandType t;
            if (!frxBandTypeFromName(value, t))
                badTemplate(QStringLiteral("неизвестный тип полосы %1 у %2 (строка %3)").arg(value, who).arg(r.lineNumber()));
        }
        if (frxSetProperty(o, name, value))
            continue;
        if (!frxHasProperty(o, name))
            badTemplate(QStringLiteral("неизвестное свойство %1 у %2 (строка %3)").arg(name, who).arg(r.lineNumber()));
        badTemplate(QStringLiteral("недопустимое значение %1=\"%2\" (строка %3)").arg(name, value).arg(r.lineNumber()));
    }
}

void readChildren(QXmlStreamReader &r, QObject *parent);

void readComponent(QXmlStreamReader &r, QObject *parent)
{
    const QString cls = r.name().toString();
    QObject *o = nullptr;
    // The parent decides what may be created: pages in the report, bands in a page, views in a
    // band. A band directly under the report leaves o null and is refused.
    if (cls == QLatin1String("TfrxReportPage") && qobject_cast<TfrxReport *>(parent))
        o = new TfrxReportPage(parent);
    else if (cls == QLatin1String("TfrxBand") && qobject_cast<TfrxReportPage *>(parent))
        o = new TfrxBand(parent);
    else if (qobject_cast<TfrxBand *>(parent))
        o = frxCreateView(cls, parent);
    if (!o)
        badTemplate(QStringLiteral("неизвестный объект %1 (строка %2)").arg(cls).arg(r.lineNumber()));
    // Attributes come first, because r.attributes() belongs to the start tag just read and
    // readChildren moves past it.
    readAttributes(r, o);
    readChildren(r, o);
}

void readChildren(QXmlStreamReader &r, QObject *parent)
{
    while (r.readNextStartElement())
        readComponent(r, parent);
}

} // namespace

void TfrxReport::save(QIODevice &out) const
{
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    if (!m_title.isEmpty())
        w.writeAttribute(QStringLiteral("Title"), m_title);
    if (m_doublePass)
        w.writeAttribute(QStringLiteral("DoublePass"), QStringLiteral("True"));
    if (!m_onStartReport.isEmpty())
        w.writeAttribute(QStringLiteral("OnStartReport"), m_onStartReport);
    if (!m_onStopReport.isEmpty())
        w.writeAttribute(QStringLiteral("OnStopReport"), m_onStopReport);
    if (!m_variables.isEmpty()) {
        w.writeStartElement(QStringLiteral("Variables"));
        for (const TfrxVariable &v : m_variables) {
            // Value variables hold a QVariant and no expression, so the file would have nothing to
            // rebuild them from.
            if (v.isValue)
                continue;
            w.writeStartElement(QStringLiteral("Variable"));
            w.writeAttribute(QStringLiteral("Category"), v.category);
            w.writeAttribute(QStringLiteral("Name"), v.name);
            w.writeAttribute(QStringLiteral("Expression"), v.expression);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    if (!m_script.isEmpty())
        w.writeTextElement(QStringLiteral("Script"), m_script);
    for (const TfrxReportPage *p : pages())
        writeComponent(w, p);
    w.writeEndElement();
    w.writeEndDocument();
}

void TfrxReport::load(QIODevice &in)
{
    // Unlike in the prepared report, the old content goes first, so a failed load leaves an empty
    // template.
    clear();
    try {
        QXmlStreamReader r(&in);
        if (!r.readNextStartElement() || r.name() != kRoot)
            badTemplate(QStringLiteral("это не шаблон отчета"));
        readAttributes(r, this);
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("Variables")) {
                while (r.readNextStartElement()) {
                    if (r.name() != QLatin1String("Variable"))
                        badTemplate(QStringLiteral("неизвестный объект %1 (строка %2)").arg(r.name().toString()).arg(r.lineNumber()));
                    const auto a = r.attributes();
                    setVariable(a.value(QLatin1String("Category")).toString(), a.value(QLatin1String("Name")).toString(),
                                a.value(QLatin1String("Expression")).toString());
                    // Steps to the closing tag of the Variable, or the loop would take that tag as
                    // its end after the first one.
                    r.skipCurrentElement();
                }
            } else if (r.name() == QLatin1String("Script")) {
                m_script = r.readElementText();
            } else {
                readComponent(r, this);
            }
        }
        // Broken XML ends the loops just as a closing tag does, so it has to be asked for here.
        if (r.hasError())
            badTemplate(QStringLiteral("%1 (строка %2)").arg(r.errorString()).arg(r.lineNumber()));
    } catch (...) {
        // Deletes the pages read so far, and with them their bands and views, before the error
        // goes on to the caller.
        clear();
        throw;
    }
}

void TfrxReport::loadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        raiseError(QStringLiteral("Не удалось открыть шаблон отчета %1: %2").arg(fileName, f.errorString()));
    // Reached with an open file, so a wrong file name leaves the current template as it was.
    load(f);
}

void TfrxReport::saveToFile(const QString &fileName) const
{
    // Written beside and put in place at the end: a failure keeps the old template.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        raiseError(QStringLiteral("Не удалось записать шаблон отчета %1: %2").arg(fileName, f.errorString()));
    save(f);
    // Write errors inside save surface here as a false result.
    if (!f.commit())
        raiseError(QStringLiteral("Не удалось записать шаблон отчета %1: %2").arg(fileName, f.errorString()));
}

QByteArray TfrxReport::saveToData() const
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    save(b);
    return b.data();
}
