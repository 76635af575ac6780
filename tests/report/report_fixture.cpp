/*
 * Sets up reports for tests and reads the results back as plain strings. Bands, memos and tables
 * made here feed a report, its preparation yields pages, and the lookups at the end search those
 * pages by object name. Problems in a helper are recorded as non-fatal failures, so the calling
 * test runs on with whatever was returned.
 */
#include "report_fixture.h"
#include "invoice_data.h"
#include "veltra_error.h"
#include <QProcess>

namespace rfx {

TfrxMemoView *memo(TfrxBand *band, const QString &name, const QString &text, double left, double top, double width,
                   double height)
{
    auto *m = new TfrxMemoView(band);
    m->setName(name);
    m->m_text = text;
    m->m_left = left;
    m->m_top = top;
    m->m_width = width;
    m->m_height = height;
    return m;
}

TfrxBand *dataBand(TfrxReportPage *page, TfrxBandType type, const QString &name, const QString &dataSet, double height)
{
    TfrxBand *b = page->addBand(type, name, height);
    b->m_dataSet = dataSet;
    return b;
}

// "QTY:f" makes a Float field; a bare "NAME" counts as "s", and an unlisted letter also gives
// String.
std::shared_ptr<MemTable> table(const QStringList &fields, const QList<QVariantList> &rows)
{
    QList<DataField> defs;
    for (const QString &f : fields) {
        const QStringList p = f.split(QLatin1Char(':'));
        DataField d;
        d.name = p.at(0);
        const QString t = p.value(1, QStringLiteral("s"));
        d.type = t == QLatin1String("i") ? FieldType::LargeInt
                 : t == QLatin1String("f") ? FieldType::Float
                 : t == QLatin1String("d") ? FieldType::Date
                                           : FieldType::String;
        defs << d;
    }
    auto tbl = std::make_shared<MemTable>(defs);
    // A refused row fails the test, yet the rows after it are still added.
    for (const QVariantList &r : rows)
        EXPECT_TRUE(tbl->appendRow(r));
    return tbl;
}

TfrxMemTableDataSource *source(TfrxReport &report, const QString &name, std::shared_ptr<MemTable> table)
{
    // The base class takes a bare pointer, so this source carries the owning one along with it.
    // Bases are initialised before members, hence t.get() runs before t is moved from.
    struct Owning : TfrxMemTableDataSource
    {
        Owning(const QString &n, std::shared_ptr<MemTable> t) : TfrxMemTableDataSource(n, t.get()), keep(std::move(t)) {}
        std::shared_ptr<MemTable> keep;
    };
    auto s = std::make_shared<Owning>(name, std::move(table));
    report.addDataSource(s);
    // The local owner ends here; the pointer stays valid through the share given to the report.
    return s.get();
}

QString invoiceTemplate()
{
    return QStringLiteral(VELTRA_REPORT_TEST_DIR "/invoice.fr3");
}

PreparedInvoice::PreparedInvoice(int count)
{
    const invoice::Tables t = invoice::tables(count);
    // Kept as members because the report gets only bare pointers. They are declared before the
    // report and so are destroyed after it.
    invoice = t.invoice;
    lines = t.lines;
    report.loadFromFile(invoiceTemplate());
    invoice::attach(report, t);
    // Comes last, since it needs both the template and its data.
    report.prepare();
}

QString tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // The wait also returns false when the program can't start or runs over 60 seconds; the exit
    // code means something only after a normal exit.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program << " " << args.join(QLatin1Char(' ')) << " failed: "
                      << QString::fromUtf8(p.readAllStandardError());
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A band printed several times is listed each time.
QStringList bandNames(const TfrxPreparedPage &page)
{
    QStringList r;
    for (const TfrxPreparedBand &b : page.bands)
        r << b.name;
    return r;
}

QString textOf(const TfrxPreparedPage &page, const QString &name)
{
    for (const TfrxPreparedObject &o : page.objects)
        if (o.name == name)
            return o.text;
    // Tells a missing object from one whose text is empty.
    return QStringLiteral("<none>");
}

// A memo printed for three rows gives three texts; an unknown name gives an empty list.
QStringList textsOf(const TfrxPreparedPage &page, const QString &name)
{
    QStringList r;
    for (const TfrxPreparedObject &o : page.objects)
        if (o.name == name)
            r << o.text;
    return r;
}

} // namespace rfx
