/*
 * Writes a prepared report as XML and reads the same XML back. Bands and objects are flat elements
 * under their page, with most values in attributes and the broken text lines and the Base64 image
 * in child elements. The reader relies on the same names and the same order of numbers inside an
 * attribute, so a change on one side needs its match on the other. Loading fills a separate report
 * that replaces the current one at the end, so a file that fails to load changes nothing.
 */
#include "frx_prepared.h"
#include "veltra_error.h"
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Takes the whole text of an object, not its broken lines, so a text broken into three lines gives
// one entry. An empty text still gives an entry, and a picture's text is left out.
QStringList TfrxPreparedPage::texts() const
{
    QStringList r;
    for (const TfrxPreparedObject &o : objects)
        if (o.kind == TfrxPreparedObject::Text)
            r << o.text;
    return r;
}

namespace {

const QString kRoot = QStringLiteral("TfrxPreparedReport");

QString num(double v)
{
    // Seventeen significant digits bring a double back exactly, so saving and loading again does
    // not shift positions.
    return QString::number(v, 'g', 17);
}

QString color(const QColor &c)
{
    // An opaque colour is written as #RRGGBB and one with transparency as #AARRGGBB. An invalid
    // colour becomes an empty attribute and is read back as invalid.
    return c.isValid() ? c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb) : QString();
}

[[noreturn]] void badFile(const QString &what)
{
    raiseError(QStringLiteral("Ошибка чтения подготовленного отчета: %1").arg(what));
}

} // namespace

void TfrxPreparedReport::save(QIODevice &out) const
{
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("Title"), title);
    for (const TfrxPreparedPage &p : pages) {
        w.writeStartElement(QStringLiteral("Page"));
        w.writeAttribute(QStringLiteral("Width"), num(p.widthMm));
        w.writeAttribute(QStringLiteral("Height"), num(p.heightMm));
        for (const TfrxPreparedBand &b : p.bands) {
            w.writeStartElement(QStringLiteral("Band"));
            w.writeAttribute(QStringLiteral("Name"), b.name);
            w.writeAttribute(QStringLiteral("Type"), b.type);
            w.writeAttribute(QStringLiteral("Top"), num(b.top));
            w.writeAttribute(QStringLiteral("Height"), num(b.height));
            w.writeEndElement();
        }
        for (const TfrxPreparedObject &o : p.objects) {
            w.writeStartElement(QStringLiteral("Object"));
            w.writeAttribute(QStringLiteral("Kind"), QString::number(o.kind));
            w.writeAttribute(QStringLiteral("Name"), o.name);
            w.writeAttribute(QStringLiteral("Rect"), QStringLiteral("%1 %2 %3 %4").arg(num(o.rect.x()), num(o.rect.y()),
                                                                                     num(o.rect.width()), num(o.rect.height())));
            w.writeAttribute(QStringLiteral("Frame"), QString::number(o.frame));
            w.writeAttribute(QStringLiteral("FrameWidth"), num(o.frameWidth));
            w.writeAttribute(QStringLiteral("FrameColor"), color(o.frameColor));
            w.writeAttribute(QStringLiteral("FillColor"), color(o.fillColor));
            // Each case writes its attributes before its child elements, because the stream writer
            // can add attributes just while the start tag is still open.
            switch (o.kind) {
            case TfrxPreparedObject::Text:
                w.writeAttribute(QStringLiteral("Font"), o.fontName);
                w.writeAttribute(QStringLiteral("Size"), num(o.fontSize));
                w.writeAttribute(QStringLiteral("Style"), QString::number(o.fontStyle));
                w.writeAttribute(QStringLiteral("Color"), color(o.fontColor));
                w.writeAttribute(QStringLiteral("Align"), QStringLiteral("%1 %2").arg(o.hAlign).arg(o.vAlign));
                w.writeAttribute(QStringLiteral("Gap"), QStringLiteral("%1 %2").arg(num(o.gapX), num(o.gapY)));
                w.writeAttribute(QStringLiteral("Text"), o.text);
                for (const QString &l : o.lines)
                    w.writeTextElement(QStringLiteral("Line"), l);
                break;
            case TfrxPreparedObject::Line:
            case TfrxPreparedObject::Shape: w.writeAttribute(QStringLiteral("Shape"), QString::number(o.shape)); break;
            case TfrxPreparedObject::Picture:
                w.writeAttribute(QStringLiteral("Text"), o.text);
                w.writeAttribute(QStringLiteral("Options"),
                                 QStringLiteral("%1 %2 %3").arg(int(o.keepAspect)).arg(int(o.center)).arg(int(o.smooth)));
                w.writeTextElement(QStringLiteral("Image"), QString::fromLatin1(o.image.toBase64()));
                break;
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
}

void TfrxPreparedReport::load(QIODevice &in)
{
    TfrxPreparedReport r;
    QXmlStreamReader x(&in);
    if (!x.readNextStartElement() || x.name() != kRoot)
        badFile(QStringLiteral("это не подготовленный отчет"));
    r.title = x.attributes().value(QLatin1String("Title")).toString();
    // Returns a list of exactly count numbers or raises an error, so the callers can index it
    // without a check of their own. Reading stops at the first part that is no number: "10 20 x 5"
    // gives two values where Rect needs four and is refused, as is a missing attribute, which
    // gives none.
    auto numbers = [&](const QXmlStreamAttributes &a, const char *name, int count) {
        const QStringList parts = a.value(QLatin1String(name)).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<double> v;
        for (const QString &p : parts) {
            bool ok = false;
            const double d = p.toDouble(&ok);
            if (!ok)
                break;
            v << d;
        }
        if (v.size() != count)
            badFile(QStringLiteral("неверное значение %1 (строка %2)").arg(QLatin1String(name)).arg(x.lineNumber()));
        return v;
    };
    // Ends at the closing tag of the root or at a parse error, which is reported after the loop.
    // Elements with other names are skipped with their content, here and further down.
    while (x.readNextStartElement()) {
        if (x.name() != QLatin1String("Page")) {
            x.skipCurrentElement();
            continue;
        }
        TfrxPreparedPage p;
        p.widthMm = numbers(x.attributes(), "Width", 1).at(0);
        p.heightMm = numbers(x.attributes(), "Height", 1).at(0);
        while (x.readNextStartElement()) {
            const QXmlStreamAttributes a = x.attributes();
            if (x.name() == QLatin1String("Band")) {
                p.bands << TfrxPreparedBand{a.value(QLatin1String("Name")).toString(), a.value(QLatin1String("Type")).toString(),
                                            numbers(a, "Top", 1).at(0), numbers(a, "Height", 1).at(0)};
                // Moves to the closing tag of the Band. Without it the next readNextStartElement
                // would meet that tag, return false and end the page early.
                x.skipCurrentElement();
                continue;
            }
            if (x.name() != QLatin1String("Object")) {
                x.skipCurrentElement();
                continue;
            }
            TfrxPreparedObject o;
            const int kind = a.value(QLatin1String("Kind")).toInt();
            // Checked before the cast, so that o.kind holds one of the four enum values: 4 or -1
            // is refused.
            if (kind < TfrxPreparedObject::Text || kind > TfrxPreparedObject::Picture)
                badFile(QStringLiteral("неизвестный вид объекта (строка %1)").arg(x.lineNumber()));
            o.kind = TfrxPreparedObject::Kind(kind);
            o.name = a.value(QLatin1String("Name")).toString();
            const QList<double> rc = numbers(a, "Rect", 4);
            o.rect = QRectF(rc[0], rc[1], rc[2], rc[3]);
            o.frame = a.value(QLatin1String("Frame")).toInt();
            o.frameWidth = numbers(a, "FrameWidth", 1).at(0);
            o.frameColor = QColor::fromString(a.value(QLatin1String("FrameColor")));
            o.fillColor = QColor::fromString(a.value(QLatin1String("FillColor")));
            o.text = a.value(QLatin1String("Text")).toString();
            if (o.kind == TfrxPreparedObject::Text) {
                o.fontName = a.value(QLatin1String("Font")).toString();
                o.fontSize = numbers(a, "Size", 1).at(0);
                o.fontStyle = a.value(QLatin1String("Style")).toInt();
                o.fontColor = QColor::fromString(a.value(QLatin1String("Color")));
                const QList<double> al = numbers(a, "Align", 2);
                o.hAlign = int(al[0]);
                o.vAlign = int(al[1]);
                const QList<double> gap = numbers(a, "Gap", 2);
                o.gapX = gap[0];
                o.gapY = gap[1];
            } else if (o.kind == TfrxPreparedObject::Picture) {
                const QList<double> op = numbers(a, "Options", 3);
                o.keepAspect = op[0] != 0;
                o.center = op[1] != 0;
                o.smooth = op[2] != 0;
            } else {
                o.shape = a.value(QLatin1String("Shape")).toInt();
            }
            // Lines are added in file order, empty ones included, since a blank line takes its
            // height when drawn. The loop also consumes the closing tag of the Object, so the page
            // loop goes on with the next element.
            while (x.readNextStartElement()) {
                if (x.name() == QLatin1String("Line"))
                    o.lines << x.readElementText();
                else if (x.name() == QLatin1String("Image"))
                    o.image = QByteArray::fromBase64(x.readElementText().toLatin1());
                else
                    x.skipCurrentElement();
            }
            p.objects << o;
        }
        r.pages << p;
    }
    // The loops above end the same way on a closing tag and on broken XML, so a cut-off file shows
    // up here. The check must stay before the assignment, or a partly read report would replace
    // the current one.
    if (x.hasError())
        badFile(QStringLiteral("%1 (строка %2)").arg(x.errorString()).arg(x.lineNumber()));
    *this = std::move(r);
}

void TfrxPreparedReport::saveToFile(const QString &fileName) const
{
    // Written beside and put in place at the end: a failure keeps the old file.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        raiseError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, f.errorString()));
    save(f);
    // save reports no write errors; commit is where a full disk shows up, by returning false.
    if (!f.commit())
        raiseError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, f.errorString()));
}

void TfrxPreparedReport::loadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        raiseError(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, f.errorString()));
    load(f);
}
