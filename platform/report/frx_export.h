#pragma once
// Exports of a prepared report: PDF, images, HTML and XLSX. Each raises
// EVeltraError with a Russian message when the file cannot be written;
// existing files are overwritten.
#include "frx_prepared.h"
#include <QString>
#include <QStringList>

struct TfrxPdfOptions
{
    QString title;
    QString author;
    QString subject;
    QString creator;
    QString producer;
    // Readers may print the document but not change, copy from or annotate it.
    bool printOnly = false;
};

void frxExportPdf(const TfrxPreparedReport &report, const QString &fileName, const TfrxPdfOptions &options = {});
// One image a page: the first page under fileName, the others with "_<page>"
// before the extension. The format follows the extension (png, jpg, bmp, tif).
QStringList frxExportImages(const TfrxPreparedReport &report, const QString &fileName, int dpi = 150);
void frxExportHtml(const TfrxPreparedReport &report, const QString &fileName);
// Every page below the previous one on one sheet; texts go into cells laid out
// by the objects' edges, merged across the cells an object covers.
void frxExportXlsx(const TfrxPreparedReport &report, const QString &fileName);

// The export filters the report windows offer in their export menus, in
// order; options matter to the PDF filter only.
struct TfrxExportFilter
{
    QString description; // "Файл PDF"
    QString extension;   // "pdf"
    void (*run)(const TfrxPreparedReport &report, const QString &fileName, const TfrxPdfOptions &options);
};
const QList<TfrxExportFilter> &frxExportFilters();
const TfrxExportFilter *frxFindExportFilter(const QString &extension);
