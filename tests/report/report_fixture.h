#pragma once
// Helpers of the report engine tests: building templates in code, small
// tables, and the command-line tools that read what the engine wrote.
#include "frx_report.h"
#include "mem_table.h"
#include "veltra_error.h"
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

inline std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}

namespace rfx {

TfrxMemoView *memo(TfrxBand *band, const QString &name, const QString &text, double left, double top,
                   double width, double height = 18);
// A band of the type running over the data source.
TfrxBand *dataBand(TfrxReportPage *page, TfrxBandType type, const QString &name, const QString &dataSet,
                   double height = 20);
// A table of the given fields (name:type, types s i f d) and rows.
std::shared_ptr<MemTable> table(const QStringList &fields, const QList<QVariantList> &rows);
// Adds the table to the report as a data source.
TfrxMemTableDataSource *source(TfrxReport &report, const QString &name, std::shared_ptr<MemTable> table);
// The sample invoice template prepared over the given number of lines.
struct PreparedInvoice
{
    explicit PreparedInvoice(int lines = 4);
    std::shared_ptr<MemTable> invoice, lines;
    TfrxReport report;
    const TfrxPreparedReport &prepared() const { return report.prepared(); }
};
QString invoiceTemplate();

// Runs a tool and returns its standard output; fails the test when it fails.
QString tool(const QString &program, const QStringList &args);
// Names of the bands of a prepared page, in order.
QStringList bandNames(const TfrxPreparedPage &page);
// The text of the prepared object of that name on the page (the first one).
QString textOf(const TfrxPreparedPage &page, const QString &name);
// Every text of objects of that name on the page, in order.
QStringList textsOf(const TfrxPreparedPage &page, const QString &name);
// The expected error text of a call.
template <typename F> QString errorOf(F &&f)
{
    try {
        f();
    } catch (const EVeltraError &e) {
        return e.message();
    }
    return QString();
}

} // namespace rfx
