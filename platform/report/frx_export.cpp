/*
 * Writes a prepared report to disk as PDF, XLSX, HTML or one image per page, and lists these
 * exports in a table of filters that is searched by extension. PDF and images are painted by
 * frxRenderPage at a scale that turns report units, 96 to the inch, into device dots; HTML and
 * XLSX walk the page objects themselves. PDF and XLSX are first built in a .part file next to the
 * target and renamed once complete, while HTML leaves that to QSaveFile. Failed writes are
 * reported through writeError, which raises and does not return.
 */
#include "frx_export.h"
#include "frx_render.h"
#include "veltra_error.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <xlsxwriter.h>
#include <algorithm>
#include <list>
#include <map>

namespace {

// Being noreturn, it lets callers go on without a return or an else after it, so raiseError has to
// leave by raising.
[[noreturn]] void writeError(const QString &fileName, const QString &why)
{
    raiseError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, why));
}

// ExactMatch keeps the size in millimetres as given; the default fuzzy matching could snap a page
// that is nearly A4 to the standard size.
QPageSize pageSizeOf(const TfrxPreparedPage &p)
{
    return QPageSize(QSizeF(p.widthMm, p.heightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

} // namespace

// ---- PDF -------------------------------------------------------------------------------------

void frxExportPdf(const TfrxPreparedReport &report, const QString &fileName, const TfrxPdfOptions &options)
{
    // Declared outside the block because qpdf parses these bytes in place: raw has to outlive the
    // QPDF object and stay unchanged until the final write. The inner block makes sure the Qt
    // writer and buffer are finished with it first.
    QByteArray raw;
    {
        QBuffer buffer(&raw);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setTitle(options.title.isEmpty() ? report.title : options.title);
        writer.setCreator(options.creator);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // The first page starts with painter.begin, so its size has to be set before that. For the
        // later pages the size is set just before newPage, because a new size takes effect on the
        // next page.
        if (!report.pages.isEmpty())
            writer.setPageSize(pageSizeOf(report.pages.first()));
        QPainter painter;
        if (!painter.begin(&writer))
            writeError(fileName, QStringLiteral("ошибка создания PDF"));
        // Dots per report unit: 600 / 96 = 6.25, so an object 100 units wide covers 625 dots.
        const double scale = writer.resolution() / 96.0;
        for (qsizetype i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                writer.setPageSize(pageSizeOf(report.pages.at(i)));
                writer.newPage();
            }
            frxRenderPage(painter, report.pages.at(i), scale);
        }
        painter.end();
    }
    // The document information and the permissions are written by qpdf: Qt
    // knows neither the author nor the subject nor permissions.
    try {
        QPDF pdf;
        pdf.processMemoryFile("report.pdf", raw.constData(), size_t(raw.size()));
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        // A missing key comes back from getKey as a null object, not as an error. In that case a
        // new dictionary is made and hooked into the trailer, or the entries set below would not
        // reach the file.
        if (!info.isDictionary()) {
            info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        // An empty value leaves whatever Qt has already written under that key. newUnicodeString
        // expects UTF-8, which toStdString delivers, so Cyrillic titles survive.
        auto set = [&](const char *key, const QString &value) {
            if (!value.isEmpty())
                info.replaceKey(key, QPDFObjectHandle::newUnicodeString(value.toStdString()));
        };
        set("/Title", options.title.isEmpty() ? report.title : options.title);
        set("/Author", options.author);
        set("/Subject", options.subject);
        set("/Creator", options.creator);
        set("/Producer", options.producer);
        // The temporary file sits in the target's own directory, so the final rename does not have
        // to cross file systems. The name becomes 8-bit because qpdf takes a char pointer.
        const QByteArray tmp = (fileName + QStringLiteral(".part")).toLocal8Bit();
        QPDFWriter w(pdf, tmp.constData());
        if (options.printOnly) {
            // A random owner password: nobody can lift the restrictions with a known one.
            const QByteArray owner = QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
                                     QByteArray::number(QRandomGenerator::system()->generate64(), 36);
            // The first flag keeps access for accessibility tools; the five false ones deny
            // extraction, assembly, annotation, form filling and other changes. Printing stays
            // allowed at full quality, and the metadata is encrypted too.
            w.setR6EncryptionParameters("", owner.constData(), true, false, false, false, false, false, qpdf_r3p_full, true);
        }
        w.write();
        // QFile::rename refuses to overwrite an existing file, so the old target has to go first.
        // This happens after write has succeeded, so a qpdf error leaves the previous export in
        // place.
        QFile::remove(fileName);
        if (!QFile::rename(QString::fromLocal8Bit(tmp), fileName)) {
            QFile::remove(QString::fromLocal8Bit(tmp));
            writeError(fileName, QStringLiteral("файл занят или нет прав"));
        }
    } catch (const std::exception &e) {
        QFile::remove(fileName + QStringLiteral(".part"));
        writeError(fileName, QString::fromLocal8Bit(e.what()));
    }
}

// ---- filters ----------------------------------------------------------------------------------

const QList<TfrxExportFilter> &frxExportFilters()
{
    // Built on the first call and kept for the life of the program, so pointers to its entries
    // stay valid. The lambdas capture nothing, which lets them convert to the plain function
    // pointer in run. JPEG and PNG share one function, as the format follows from the file name,
    // and both use its default dpi.
    static const QList<TfrxExportFilter> filters = {
        {QStringLiteral("Файл PDF"), QStringLiteral("pdf"),
         [](const TfrxPreparedReport &r, const QString &f, const TfrxPdfOptions &o) { frxExportPdf(r, f, o); }},
        {QStringLiteral("Книга Excel"), QStringLiteral("xlsx"),
         [](const TfrxPreparedReport &r, const QString &f, const TfrxPdfOptions &) { frxExportXlsx(r, f); }},
        {QStringLiteral("Документ HTML"), QStringLiteral("html"),
         [](const TfrxPreparedReport &r, const QString &f, const TfrxPdfOptions &) { frxExportHtml(r, f); }},
        {QStringLiteral("Рисунок JPEG"), QStringLiteral("jpg"),
         [](const TfrxPreparedReport &r, const QString &f, const TfrxPdfOptions &) { frxExportImages(r, f); }},
        {QStringLiteral("Рисунок PNG"), QStringLiteral("png"),
         [](const TfrxPreparedReport &r, const QString &f, const TfrxPdfOptions &) { frxExportImages(r, f); }},
    };
    return filters;
}

// The extension is compared without regard to case and without a dot: "PDF" finds the first
// filter, ".pdf" finds none. Callers have to handle the null result for an unknown extension.
const TfrxExportFilter *frxFindExportFilter(const QString &extension)
{
    for (const TfrxExportFilter &f : frxExportFilters())
        if (f.extension.compare(extension, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// ---- images -----------------------------------------------------------------------------------

QStringList frxExportImages(const TfrxPreparedReport &report, const QString &fileName, int dpi)
{
    QStringList written;
    const QFileInfo fi(fileName);
    // completeBaseName cuts only the last suffix, so "a.b.png" gives the base "a.b". A three-page
    // report saved as report.png becomes report.png, report_2.png and report_3.png.
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    const QString ext = fi.suffix();
    for (qsizetype i = 0; i < report.pages.size(); ++i) {
        const TfrxPreparedPage &page = report.pages.at(i);
        const QString name = i == 0 ? fileName : QStringLiteral("%1_%2.%3").arg(base).arg(i + 1).arg(ext);
        // Millimetres to pixels: at 150 dpi an A4 page of 210 × 297 mm becomes 1240 × 1754 pixels.
        // The dots per metre set below store the resolution in the image, so it prints at its real
        // size.
        QImage img(qRound(page.widthMm / 25.4 * dpi), qRound(page.heightMm / 25.4 * dpi), QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(dpi / 0.0254));
        img.setDotsPerMeterY(qRound(dpi / 0.0254));
        // A new QImage has uninitialised pixels, so the background must be filled before painting.
        img.fill(Qt::white);
        {
            // The block ends the painter before the image is saved. At 150 dpi the scale is 150 /
            // 96 = 1.5625 pixels per unit.
            QPainter p(&img);
            frxRenderPage(p, page, dpi / 96.0);
        }
        // With no format given, Qt picks it from the suffix of the name; 90 is the quality for
        // formats that use one. A failure raises at once, and pages saved earlier stay on disk.
        if (!img.save(name, nullptr, 90))
            writeError(name, QStringLiteral("неизвестный формат или нет прав"));
        written << name;
    }
    return written;
}

// ---- HTML -------------------------------------------------------------------------------------

namespace {

QString css(const QColor &c)
{
    return c.isValid() ? c.name() : QStringLiteral("transparent");
}

QString px(double v)
{
    return QString::number(v, 'f', 1) + QStringLiteral("px");
}

// The bits of frame match TfrxFrameSide: 1 left, 2 top, 4 right, 8 bottom. A frame of 5 gives a
// left and a right border, and 0 gives an empty string.
QString borders(const TfrxPreparedObject &o)
{
    QString s;
    const QString b = QStringLiteral("%1 solid %2").arg(px(o.frameWidth), css(o.frameColor));
    if (o.frame & 1)
        s += QStringLiteral("border-left:%1;").arg(b);
    if (o.frame & 2)
        s += QStringLiteral("border-top:%1;").arg(b);
    if (o.frame & 4)
        s += QStringLiteral("border-right:%1;").arg(b);
    if (o.frame & 8)
        s += QStringLiteral("border-bottom:%1;").arg(b);
    return s;
}

} // namespace

void frxExportHtml(const TfrxPreparedReport &report, const QString &fileName)
{
    QString h;
    // The style sheet carries the layout: objects are placed absolutely inside their page,
    // border-box keeps borders and padding within the given width and height, and white-space:pre
    // shows the prepared lines without wrapping them again.
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                        "<style>body{background:#888}.page{position:relative;background:#fff;margin:10px auto;overflow:hidden}"
                        ".o{position:absolute;box-sizing:border-box;overflow:hidden;white-space:pre}</style></head><body>\n")
             .arg(report.title.toHtmlEscaped());
    for (const TfrxPreparedPage &p : report.pages) {
        // Page sizes are in millimetres while objects are already in units, which equal CSS
        // pixels. An A4 page becomes 793.7px by 1122.5px.
        h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                 .arg(px(p.widthMm * 96 / 25.4), px(p.heightMm * 96 / 25.4));
        for (const TfrxPreparedObject &o : p.objects) {
            const QString pos = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                    .arg(px(o.rect.x()), px(o.rect.y()), px(o.rect.width()), px(o.rect.height()));
            switch (o.kind) {
            case TfrxPreparedObject::Text: {
                // The order follows the hAlign values 0 to 3. The index is clamped, so an
                // out-of-range value picks the nearest end of the table.
                static const char *align[] = {"left", "right", "center", "justify"};
                QString style = pos + borders(o);
                style += QStringLiteral("padding:%1 %2;font-family:'%3';font-size:%4pt;color:%5;text-align:%6;")
                             .arg(px(o.gapY), px(o.gapX), o.fontName)
                             .arg(o.fontSize)
                             .arg(css(o.fontColor), QLatin1String(align[qBound(0, o.hAlign, 3)]));
                if (o.fontStyle & 1)
                    style += QStringLiteral("font-weight:bold;");
                if (o.fontStyle & 2)
                    style += QStringLiteral("font-style:italic;");
                if (o.fontStyle & 4)
                    style += QStringLiteral("text-decoration:underline;");
                if (o.fillColor.isValid())
                    style += QStringLiteral("background:%1;").arg(css(o.fillColor));
                // Escaping comes after the join, so markup characters in the data show as text,
                // while the line feeds pass through and break lines under white-space:pre.
                h += QStringLiteral("<div class=\"o\" style=\"%1\">%2</div>\n")
                         .arg(style, o.lines.join(QLatin1Char('\n')).toHtmlEscaped());
                break;
            }
            case TfrxPreparedObject::Picture:
                h += QStringLiteral("<img class=\"o\" style=\"%1%2\" src=\"data:image;base64,%3\">\n")
                         .arg(pos, borders(o), QString::fromLatin1(o.image.toBase64()));
                break;
            case TfrxPreparedObject::Line: {
                const QString b = QStringLiteral("%1 solid %2").arg(px(o.frameWidth), css(o.frameColor));
                // The larger dimension decides the direction, and the other is set to 0 so that
                // the line is drawn by a single border. An object of 100 × 0 gets a top border
                // 100px long, one of 0 × 50 a left border 50px high.
                const bool horizontal = o.rect.width() >= o.rect.height();
                h += QStringLiteral("<div class=\"o\" style=\"left:%1;top:%2;width:%3;height:%4;%5\"></div>\n")
                         .arg(px(o.rect.x()), px(o.rect.y()), px(horizontal ? o.rect.width() : 0),
                              px(horizontal ? 0 : o.rect.height()),
                              (horizontal ? QStringLiteral("border-top:") : QStringLiteral("border-left:")) + b);
                break;
            }
            case TfrxPreparedObject::Shape:
                h += QStringLiteral("<div class=\"o\" style=\"%1border:%2 solid %3;%4\"></div>\n")
                         .arg(pos, px(o.frameWidth), css(o.frameColor),
                              o.shape == 2 ? QStringLiteral("border-radius:50%;") : QString());
                break;
            }
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    QSaveFile f(fileName);
    // QSaveFile replaces the target at commit, so a failed open or write leaves an existing file
    // untouched. The conditions run in this order and stop at the first failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(h.toUtf8()) < 0 || !f.commit())
        writeError(fileName, f.errorString());
}

// ---- XLSX -------------------------------------------------------------------------------------

namespace {

// Sorted edges with those closer than a unit merged.
QList<double> edges(QList<double> v)
{
    // The distance is measured from the last edge kept, not from the last one seen, so a chain of
    // close edges cannot collapse into one: 0, 0.6, 1.2 gives 0 and 1.2. A dropped edge therefore
    // lies within one unit of a kept one.
    std::sort(v.begin(), v.end());
    QList<double> r;
    for (double x : v)
        if (r.isEmpty() || x - r.last() > 1.0)
            r << x;
    return r;
}

// Looks for the nearest edge, because the exact value may have been merged away by edges. A tie
// goes to the lower index, and an empty list gives 0.
int edgeIndex(const QList<double> &e, double v)
{
    int best = 0;
    for (int i = 0; i < e.size(); ++i)
        if (std::abs(e.at(i) - v) < std::abs(e.at(best) - v))
            best = i;
    return best;
}

// Decides whether a text may become a numeric cell. "1 234,50" passes and gives 1234.5; "007"
// fails, so codes keep their leading zeros, and so does "1 23", whose group is not three digits
// long. When the pattern fails, out is left unchanged.
bool numberText(const QString &t, double &out)
{
    static const QRegularExpression re(
        QStringLiteral("^-?(0|[1-9]\\d{0,2}([ \u00A0]\\d{3})*|[1-9]\\d*)([.,]\\d+)?$"));
    if (!re.match(t).hasMatch())
        return false;
    QString s = t;
    s.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = s.toDouble(&ok);
    return ok;
}

} // namespace

void frxExportXlsx(const TfrxPreparedReport &report, const QString &fileName)
{
    QList<double> xs, ys;
    // Running offset that stacks the pages on one sheet: after one A4 page the next starts at
    // about 1122.5 units.
    double pageTop = 0;
    struct Placed
    {
        // Points into the report, which outlives this function's lists; r is the same rectangle
        // moved down by the page's offset.
        const TfrxPreparedObject *o;
        QRectF r;
    };
    QList<Placed> texts, pictures;
    for (const TfrxPreparedPage &p : report.pages) {
        for (const TfrxPreparedObject &o : p.objects) {
            // Only texts and pictures with data take part. Other objects are skipped before their
            // edges are collected, so they do not add columns or rows.
            const bool picture = o.kind == TfrxPreparedObject::Picture && !o.image.isEmpty();
            if (o.kind != TfrxPreparedObject::Text && !picture)
                continue;
            const QRectF r = o.rect.translated(0, pageTop);
            (picture ? pictures : texts) << Placed{&o, r};
            xs << r.left() << r.right();
            ys << r.top() << r.bottom();
        }
        pageTop += p.heightMm * 96 / 25.4;
    }
    const QList<double> ex = edges(xs), ey = edges(ys);
    const QByteArray tmp = (fileName + QStringLiteral(".part")).toLocal8Bit();
    lxw_workbook *wb = workbook_new(tmp.constData());
    if (!wb)
        writeError(fileName, QStringLiteral("нет прав на запись"));
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    // n edges enclose n - 1 columns, and the i + 1 test also covers an empty list. Column widths
    // are in characters, so 70 units become 10; row heights are in points, so 20 units become 15.
    for (int i = 0; i + 1 < ex.size(); ++i)
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), (ex.at(i + 1) - ex.at(i)) / 7.0, nullptr);
    for (int i = 0; i + 1 < ey.size(); ++i)
        worksheet_set_row(ws, lxw_row_t(i), (ey.at(i + 1) - ey.at(i)) * 0.75, nullptr);
    // Texts that look alike share one format. The key has to hold each attribute that the code
    // below puts into the format, or objects that differ in a forgotten one would get the wrong
    // look.
    std::map<QString, lxw_format *> formats;
    for (const Placed &pl : texts) {
        const TfrxPreparedObject &o = *pl.o;
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                                .arg(o.fontName)
                                .arg(o.fontSize)
                                .arg(o.fontStyle)
                                .arg(o.hAlign)
                                .arg(o.vAlign)
                                .arg(o.frame)
                                .arg(o.fontColor.rgb())
                                .arg(o.fillColor.isValid() ? o.fillColor.rgb() : 0);
        // For a new key operator[] inserts a null pointer, which is what the test below detects;
        // the entry is filled in once the format is ready.
        lxw_format *f = formats[key];
        if (!f) {
            f = workbook_add_format(wb);
            format_set_font_name(f, o.fontName.toUtf8().constData());
            format_set_font_size(f, o.fontSize);
            if (o.fontStyle & 1)
                format_set_bold(f);
            if (o.fontStyle & 2)
                format_set_italic(f);
            if (o.fontStyle & 4)
                format_set_underline(f, LXW_UNDERLINE_SINGLE);
            // The mask drops the alpha byte, as the library takes colours as 0xRRGGBB.
            format_set_font_color(f, o.fontColor.rgb() & 0xFFFFFF);
            if (o.fillColor.isValid()) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, o.fillColor.rgb() & 0xFFFFFF);
            }
            // Both tables are indexed by the view's own alignment values, in which right and
            // bottom come before centre. The two format_set_align calls do not undo each other,
            // since one sets the horizontal and the other the vertical alignment.
            static const uint8_t h[] = {LXW_ALIGN_LEFT, LXW_ALIGN_RIGHT, LXW_ALIGN_CENTER, LXW_ALIGN_JUSTIFY};
            static const uint8_t v[] = {LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_BOTTOM, LXW_ALIGN_VERTICAL_CENTER};
            format_set_align(f, h[qBound(0, o.hAlign, 3)]);
            format_set_align(f, v[qBound(0, o.vAlign, 2)]);
            // Without wrapping, Excel would show the joined lines of a text as one.
            format_set_text_wrap(f);
            if (o.frame & 1)
                format_set_left(f, LXW_BORDER_THIN);
            if (o.frame & 2)
                format_set_top(f, LXW_BORDER_THIN);
            if (o.frame & 4)
                format_set_right(f, LXW_BORDER_THIN);
            if (o.frame & 8)
                format_set_bottom(f, LXW_BORDER_THIN);
            formats[key] = f;
        }
        // The last column is the one before the right edge. With edges 0, 70 and 140, an object
        // from 0 to 140 gets indexes 0 and 2 and so covers columns 0 to 1. qMax keeps at least one
        // cell when both sides of a narrow object merged into the same edge.
        const int c1 = edgeIndex(ex, pl.r.left()), c2 = qMax(c1, edgeIndex(ex, pl.r.right()) - 1);
        const int r1 = edgeIndex(ey, pl.r.top()), r2 = qMax(r1, edgeIndex(ey, pl.r.bottom()) - 1);
        const QString text = o.lines.join(QLatin1Char('\n'));
        const QByteArray utf8 = text.toUtf8();
        double number = 0;
        // The library rejects a merge of a single cell, hence the test. The merge writes an empty
        // first cell and formats the whole range, so the real content has to be written after it.
        if (c2 > c1 || r2 > r1)
            worksheet_merge_range(ws, lxw_row_t(r1), lxw_col_t(c1), lxw_row_t(r2), lxw_col_t(c2), "", f);
        if (numberText(text, number))
            worksheet_write_number(ws, lxw_row_t(r1), lxw_col_t(c1), number, f);
        else
            worksheet_write_string(ws, lxw_row_t(r1), lxw_col_t(c1), utf8.constData(), f);
    }
    // Pictures, bar codes and QR codes float over the cells at their place and
    // size. Each goes in as a PNG of 96 dots per inch, so that one image pixel
    // is one report unit; the buffers live until the workbook is written.
    std::list<QByteArray> images;
    for (const Placed &pl : pictures) {
        const TfrxPreparedObject &o = *pl.o;
        // Data that Qt cannot decode is skipped, and the export goes on without that picture.
        QImage img = QImage::fromData(o.image);
        if (img.isNull() || img.width() <= 0 || img.height() <= 0)
            continue;
        img.setDotsPerMeterX(qRound(96 / 0.0254));
        img.setDotsPerMeterY(qRound(96 / 0.0254));
        // The difference between the two tops is the offset of the object's page on the sheet, so
        // the picture rectangle moves down with its page.
        const QRectF target = frxPictureRect(o, img.size()).translated(0, pl.r.top() - o.rect.top());
        QByteArray &png = images.emplace_back();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        const int c = edgeIndex(ex, pl.r.left()), r = edgeIndex(ey, pl.r.top());
        lxw_image_options opt{};
        // Offsets count from the corner of the anchor cell. As the nearest edge may lie slightly
        // beyond the picture, a negative offset is raised to 0.
        opt.x_offset = qMax(0, qRound(target.left() - ex.at(c)));
        opt.y_offset = qMax(0, qRound(target.top() - ey.at(r)));
        // The writer sizes an image by its resolution, stored in whole dots per metre.
        opt.x_scale = target.width() / img.width() * (img.dotsPerMeterX() * 0.0254 / 96);
        // 96 dpi is stored as 3780 dots per metre, which is 96.012 dpi; the last factor, about
        // 1.0001, makes up for that rounding. An image 200 pixels high in a target of 100 units
        // gets a scale of about 0.5.
        opt.y_scale = target.height() / img.height() * (img.dotsPerMeterY() * 0.0254 / 96);
        opt.object_position = LXW_OBJECT_MOVE_DONT_SIZE;
        opt.description = const_cast<char *>("");
        worksheet_insert_image_buffer_opt(ws, lxw_row_t(r), lxw_col_t(c),
                                          reinterpret_cast<const unsigned char *>(png.constData()), size_t(png.size()), &opt);
    }
    // The file is written here and the workbook is freed, so wb, ws and the formats must not be
    // used afterwards.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(QString::fromLocal8Bit(tmp));
        writeError(fileName, QString::fromUtf8(lxw_strerror(rc)));
    }
    QFile::remove(fileName);
    if (!QFile::rename(QString::fromLocal8Bit(tmp), fileName))
        writeError(fileName, QStringLiteral("файл занят или нет прав"));
}
