/*
 * Paints a prepared table onto the pages of a paged device and shows it in a preview dialog.
 * metrics turns page size and resolution into row heights, a column scale and the rows per page;
 * pageCount and paintPage both start from it, so they agree on where pages break. print walks
 * through the pages on one painter, and the preview calls print whenever it needs its pages.
 */
#include "grid_print.h"
#include <QFontMetrics>
#include <QPainter>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QPrinter>
#include <cmath>

GridPrinter::GridPrinter(const GridExportTable &table, const GridPrintOptions &options)
    : m_table(table), m_options(options)
{
}

GridPrinter::Metrics GridPrinter::metrics(const QSize &page, int dpi) const
{
    Metrics m;
    QFont f = m_options.font;
    const QFontMetrics fm(f, nullptr);
    // Font metrics are for the screen; the device has its own resolution.
    const double k = double(dpi) / 96.0;
    // Text height plus 4 screen pixels, in device pixels: a height of 16 at 600 dpi gives 20 *
    // 6.25 = 125. Shrinking to the page width does not lower the rows, only the columns and the
    // font.
    m.rowH = int(std::ceil((fm.height() + 4) * k));
    m.titleH = m_options.title.isEmpty() ? 0 : m.rowH * 2;
    m.headerH = m.rowH * (m_table.showBands ? 2 : 1);
    m.pageFooterH = m.rowH + m.rowH / 2;
    int screenW = 0;
    for (const GridExportTable::Column &c : m_table.columns)
        screenW += c.width;
    m.scale = k;
    // Columns 1000 wide in all need 6250 pixels at 600 dpi; on a page of 4800 the scale drops from
    // 6.25 to 4.8. Narrower tables are not stretched.
    if (screenW * k > page.width())
        m.scale = double(page.width()) / std::max(1, screenW); // shrink to the page width
    const int body = page.height() - m.titleH - m.headerH - m.pageFooterH;
    // At least one row per page, even if title, header and footer fill it: pageCount divides by
    // this number.
    m.rowsPerPage = std::max(1, body / std::max(1, m.rowH));
    return m;
}

int GridPrinter::pageCount(const QSize &pagePixels, int dpi) const
{
    const Metrics m = metrics(pagePixels, dpi);
    // A table without rows still gives one page, with headers and footer. The division rounds up:
    // 101 rows at 50 a page make 3 pages.
    const int rows = std::max(1, int(m_table.rows.size()));
    return (rows + m.rowsPerPage - 1) / m.rowsPerPage;
}

void GridPrinter::paintPage(QPainter &p, const QRect &page, int dpi, int pageIndex) const
{
    const Metrics m = metrics(page.size(), dpi);
    const int pages = pageCount(page.size(), dpi);
    QFont f = m_options.font;
    // Point sizes follow the device's resolution by themselves; only the
    // shrinking to the page width changes them.
    f.setPointSizeF(m_options.font.pointSizeF() * m.scale / (double(dpi) / 96.0));
    QFont bold = f;
    bold.setBold(true);
    p.save();
    p.setFont(f);
    p.setPen(Qt::black);
    int y = page.top();
    if (m.titleH > 0) {
        QFont tf = bold;
        tf.setPointSizeF(f.pointSizeF() * 1.4);
        p.setFont(tf);
        p.drawText(QRect(page.left(), y, page.width(), m.titleH), Qt::AlignLeft | Qt::AlignVCenter, m_options.title);
        p.setFont(f);
        y += m.titleH;
    }
    // Holds one edge more than there are columns, so xs.at(i + 1) also closes the last one. Widths
    // are cut to whole pixels, so a shrunk table cannot run past the page.
    QList<int> xs;
    int x = page.left();
    for (const GridExportTable::Column &c : m_table.columns) {
        xs << x;
        x += int(c.width * m.scale);
    }
    xs << x;
    const int right = x;
    const QColor line(0x80, 0x80, 0x80);
    // The fill goes first so that border and text stay on top; an invalid colour means no fill.
    // Text is shortened with the painter's current font, so the font has to be set before the
    // call.
    auto cell = [&](const QRect &r, const QString &text, Qt::Alignment a, const QColor &bg) {
        if (bg.isValid())
            p.fillRect(r, bg);
        p.setPen(line);
        p.drawRect(r);
        p.setPen(Qt::black);
        const int pad = std::max(2, m.rowH / 8);
        const QRect tr = r.adjusted(pad, 0, -pad, 0);
        p.drawText(tr, int(a | Qt::AlignVCenter) | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(text, Qt::ElideRight, tr.width()));
    };
    // Column headers on every page, bands above them.
    p.setFont(bold);
    if (m_table.showBands) {
        for (int i = 0; i < m_table.columns.size();) {
            // Neighbouring columns with the same band text share one cell. Bands A, A, B, A give
            // three cells, as only an unbroken run is joined.
            int j = i + 1;
            while (j < m_table.columns.size() && m_table.columns.at(j).band == m_table.columns.at(i).band)
                ++j;
            cell(QRect(xs.at(i), y, xs.at(j) - xs.at(i), m.rowH), m_table.columns.at(i).band, Qt::AlignHCenter,
                 QColor(0xD8, 0xD8, 0xD8));
            i = j;
        }
        y += m.rowH;
    }
    for (int i = 0; i < m_table.columns.size(); ++i)
        cell(QRect(xs.at(i), y, xs.at(i + 1) - xs.at(i), m.rowH), m_table.columns.at(i).caption, Qt::AlignLeft,
             QColor(0xE8, 0xE8, 0xE8));
    y += m.rowH;
    p.setFont(f);
    // Pages count from 0. On the last one the row count ends the loop early.
    const int first = pageIndex * m.rowsPerPage;
    const int last = std::min(int(m_table.rows.size()), first + m.rowsPerPage);
    for (int ri = first; ri < last; ++ri) {
        const GridExportTable::Row &r = m_table.rows.at(ri);
        if (r.kind == GridExportTable::RowKind::Group) {
            p.setFont(bold);
            // A group row is one cell across all columns, with its first text indented by four
            // spaces per level.
            cell(QRect(page.left(), y, right - page.left(), m.rowH),
                 QString(r.level * 4, QLatin1Char(' ')) + r.texts.value(0), Qt::AlignLeft, QColor(0xEE, 0xEE, 0xEE));
            p.setFont(f);
        } else {
            // Any kind other than group and data is drawn as a summary: bold, tinted and
            // right-aligned whatever the column says. A row with fewer texts than columns gets
            // empty cells.
            const bool summary = r.kind != GridExportTable::RowKind::Data;
            if (summary)
                p.setFont(bold);
            for (int i = 0; i < m_table.columns.size(); ++i)
                cell(QRect(xs.at(i), y, xs.at(i + 1) - xs.at(i), m.rowH), r.texts.value(i),
                     summary ? Qt::AlignRight : m_table.columns.at(i).alignment,
                     summary ? QColor(0xF4, 0xF4, 0xF4) : QColor());
            p.setFont(f);
        }
        y += m.rowH;
    }
    // The footer takes one row at the bottom of the one and a half that metrics keeps free, so a
    // gap remains above it.
    const QRect foot(page.left(), page.bottom() - m.rowH, page.width(), m.rowH);
    p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, m_options.pageFooter);
    p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Страница %1 из %2").arg(pageIndex + 1).arg(pages));
    p.restore();
}

bool GridPrinter::print(QPagedPaintDevice *device) const
{
    // The layout has to be set before painting begins and before the size is read, because width
    // and height follow from it.
    device->setPageLayout(m_options.pageLayout);
    QPainter p;
    if (!p.begin(device))
        return false;
    const int dpi = device->logicalDpiY();
    const QRect page(0, 0, device->width(), device->height());
    const int pages = pageCount(page.size(), dpi);
    for (int i = 0; i < pages; ++i) {
        // A new page is started only between pages; the device already has its first one, and a
        // call after the last would add a blank sheet.
        if (i > 0)
            device->newPage();
        paintPage(p, page, dpi, i);
    }
    return p.end();
}

void preparePrintPreview(QPrintPreviewDialog &dialog, QWidget *parent)
{
    const QString of = parent ? parent->window()->windowTitle() : QString();
    dialog.setWindowTitle(of.isEmpty() ? QStringLiteral("Предварительный просмотр")
                                       : QStringLiteral("Предварительный просмотр - ") + of);
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Four fifths of the free screen area: 1920 by 1040 gives 1536 by 832.
    if (screen)
        dialog.resize(screen->availableGeometry().size() * 4 / 5);
    if (auto *view = dialog.findChild<QPrintPreviewWidget *>())
        view->fitToWidth();
}

void showGridPrintPreview(QWidget *parent, const GridExportTable &table, const GridPrintOptions &options)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(options.pageLayout);
    QPrintPreviewDialog dialog(&printer, parent);
    preparePrintPreview(dialog, parent);
    const GridPrinter gp(table, options);
    // The lambda holds gp by reference. That works because exec blocks until the dialog closes, so
    // gp and the printer outlive each repaint request.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&gp](QPrinter *pr) { gp.print(pr); });
    dialog.exec();
}
