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

namespace {

// Lays a paragraph out a window of text at a time: one layout of a whole long
// paragraph costs more than in proportion to its length (a text without
// blanks, quadratically). All lines of a window but its last are final: each
// ended where the next word did not fit, and a word cut by the window's end
// fits no better than the whole word. The last line starts the next window.
void breakParagraph(const QString &p, const QFont &font, double width, const QTextOption &option, QStringList &lines)
{
    qsizetype start = 0;
    qsizetype window = 4096;
    while (start < p.size()) {
        const qsizetype end = qMin(p.size(), start + window);
        const bool last = end == p.size();
        QTextLayout layout(p.mid(start, end - start), font, const_cast<QPaintDevice *>(unitDevice()));
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QPair<int, int>> parts; // start and length of each line in the window
        for (;;) {
            QTextLine l = layout.createLine();
            if (!l.isValid())
                break;
            l.setLineWidth(width);
            parts << qMakePair(l.textStart(), l.textLength());
        }
        layout.endLayout();
        if (!last && parts.size() < 2) {
            window *= 2; // one line longer than the window
            continue;
        }
        const qsizetype keep = last ? parts.size() : parts.size() - 1;
        for (qsizetype i = 0; i < keep; ++i) {
            QString part = p.mid(start + parts.at(i).first, parts.at(i).second);
            while (part.endsWith(QLatin1Char(' ')))
                part.chop(1);
            lines << part;
        }
        start = last ? end : start + parts.last().first;
    }
}

} // namespace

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
        if (p.isEmpty())
            lines << QString();
        else
            breakParagraph(p, font, width, option, lines);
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

const QString kFrxCutMark = QStringLiteral("… [текст обрезан]");

bool frxBoundText(QString &text)
{
    if (text.size() <= kFrxMaxTextLength)
        return false;
    text.truncate(kFrxMaxTextLength);
    text += kFrxCutMark;
    return true;
}
