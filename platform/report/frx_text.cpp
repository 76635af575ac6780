#include "frx_text.h"
#include "frx_prepared.h"
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

namespace {
// A device of 96 dots per inch: report units are its pixels.
const QPaintDevice *unitDevice()
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(qRound(96 / 0.0254));
        img.setDotsPerMeterY(qRound(96 / 0.0254));
        return img;
    }();
    return &device;
}
} // namespace

QFont frxFont(const QString &name, double sizePt, int style, double deviceDpi)
{
    QFont f(name);
    // Sizes are scaled so that the font measures at deviceDpi as it does at 96.
    f.setPointSizeF(qMax(1.0, sizePt) * 96.0 / deviceDpi);
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

QStringList frxBreakText(const QString &text, const QFont &font, double width, bool wordWrap)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = t.split(QLatin1Char('\n'));
    if (!wordWrap)
        return paragraphs;
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    for (const QString &p : paragraphs) {
        if (p.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(p, font, const_cast<QPaintDevice *>(unitDevice()));
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine l = layout.createLine();
            if (!l.isValid())
                break;
            l.setLineWidth(width);
            QString part = p.mid(l.textStart(), l.textLength());
            while (part.endsWith(QLatin1Char(' ')))
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines;
}

double frxTextHeight(qsizetype lines, const QFont &font)
{
    const QFontMetricsF fm(font, unitDevice());
    return lines <= 0 ? 0 : lines * fm.lineSpacing();
}

double frxTextWidth(const QString &line, const QFont &font)
{
    const QFontMetricsF fm(font, unitDevice());
    return fm.horizontalAdvance(line);
}
