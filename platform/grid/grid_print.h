#pragma once
// Printing what a grid shows: pages with a title, the column headers on
// every page, group rows, the footer at the end and a page footer (a text
// such as the user's name, and the page number). The same painter serves
// the preview, the printer and PDF.
#include "grid_export.h"
#include <QFont>
#include <QPageLayout>

class QPrintPreviewDialog;

class QPagedPaintDevice;
class QPainter;
class QWidget;

struct GridPrintOptions
{
    QString title;
    QString pageFooter; // left of the page number
    QFont font = QFont(QStringLiteral("DejaVu Sans"), 8);
    QPageLayout pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter);
};

class GridPrinter
{
public:
    GridPrinter(const GridExportTable &table, const GridPrintOptions &options);
    // Pages for a page of this size in device pixels at this resolution.
    int pageCount(const QSize &pagePixels, int dpi) const;
    // Paints one page (from 0) into the rectangle of the painter's device.
    void paintPage(QPainter &p, const QRect &page, int dpi, int pageIndex) const;
    // Prints every page on the device; false when it cannot be painted on.
    bool print(QPagedPaintDevice *device) const;

private:
    struct Metrics
    {
        double scale = 1;  // screen column widths to device pixels
        int rowH = 0;
        int titleH = 0;
        int headerH = 0;
        int pageFooterH = 0;
        int rowsPerPage = 1;
    };
    Metrics metrics(const QSize &page, int dpi) const;

    GridExportTable m_table;
    GridPrintOptions m_options;
};

// The modal print preview titled "Просмотр".
void showGridPrintPreview(QWidget *parent, const GridExportTable &table, const GridPrintOptions &options);
// A print preview as it is read: titled after the window it shows, large on
// the screen, its pages as wide as the preview.
void preparePrintPreview(QPrintPreviewDialog &dialog, QWidget *parent);
