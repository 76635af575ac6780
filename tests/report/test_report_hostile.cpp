// Templates and files that must not get through: broken templates refused
// with a message naming the object, child bands that never end, files that
// fail half-written.
#include "report_fixture.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

using namespace rfx;

namespace {

void loadText(TfrxReport &r, const QByteArray &xml)
{
    QBuffer in;
    in.setData(xml);
    in.open(QIODevice::ReadOnly);
    r.load(in);
}

// A template with one page holding the given bands.
QByteArray onePage(const char *bands)
{
    return QByteArray("<TfrxReport Version=\"1\"><TfrxReportPage Name=\"Page1\">") + bands +
           "</TfrxReportPage></TfrxReport>";
}

TEST(ReportHostile, TemplatesWithUnknownPartsAreRefused)
{
    struct Case
    {
        QByteArray xml;
        const char *error;
    };
    const Case cases[] = {
        {onePage("<TfrxBand Name=\"MD\" BandType=\"MasterDate\"/>"),
         "Ошибка чтения шаблона отчета: неизвестный тип полосы MasterDate у MD (строка 1)"},
        // the type may come before the name
        {onePage("<TfrxBand BandType=\"Nope\" Name=\"B2\"/>"),
         "Ошибка чтения шаблона отчета: неизвестный тип полосы Nope у B2 (строка 1)"},
        {onePage("<TfrxBand BandType=\"\"/>"), "Ошибка чтения шаблона отчета: неизвестный тип полосы  у TfrxBand (строка 1)"},
        {onePage("<TfrxBand Name=\"MD\"><TfrxMemoView Name=\"Memo1\" Heigth=\"20\"/></TfrxBand>"),
         "Ошибка чтения шаблона отчета: неизвестное свойство Heigth у Memo1 (строка 1)"},
        {onePage("<TfrxBand Name=\"MD\"><TfrxQRcode Name=\"Qr\" CodeParams.Size=\"2\"/></TfrxBand>"),
         "Ошибка чтения шаблона отчета: неизвестное свойство CodeParams.Size у Qr (строка 1)"},
        {onePage("<TfrxBand Name=\"MD\"><TfrxChart Name=\"Chart1\"/></TfrxBand>"),
         "Ошибка чтения шаблона отчета: неизвестный объект TfrxChart (строка 1)"},
        {"<TfrxReport><Variables><Variable Name=\"A\" Expression=\"1\"/><Varible Name=\"B\"/></Variables></TfrxReport>",
         "Ошибка чтения шаблона отчета: неизвестный объект Varible (строка 1)"},
    };
    for (const Case &c : cases) {
        TfrxReport r;
        r.setTextVariable(QStringLiteral("x"), QStringLiteral("Old"), QStringLiteral("1"));
        EXPECT_EQ(errorOf([&] { loadText(r, c.xml); }), QString::fromUtf8(c.error)) << c.xml.toStdString();
        EXPECT_TRUE(r.pages().isEmpty()) << c.xml.toStdString();
        EXPECT_TRUE(r.variables().isEmpty()) << c.xml.toStdString();
    }
    // What the engine writes itself reads back, nested properties and the version included.
    TfrxReport r;
    loadText(r, onePage("<TfrxBand Name=\"MD\" BandType=\"masterdata\"><TfrxQRcode Name=\"Qr\" CodeParams.Margin=\"1\"/></TfrxBand>"));
    ASSERT_EQ(r.pages().size(), 1);
    EXPECT_EQ(r.pages().at(0)->bands().at(0)->type(), TfrxBandType::MasterData);
}

// Child bands that name one another, themselves or nothing: refused before
// anything is prepared, and the report prepared before stays as it was.
TEST(ReportHostile, ChildBandChainsAreChecked)
{
    struct Case
    {
        QList<QPair<const char *, const char *>> children; // band → child
        const char *error;
    };
    const Case cases[] = {
        {{{"MD", "C1"}, {"C1", "C2"}, {"C2", "C1"}}, "Цикл дочерних полос: C1 → C2 → C1"},
        {{{"C1", "C2"}, {"C2", "C3"}, {"C3", "C1"}}, "Цикл дочерних полос: C1 → C2 → C3 → C1"},
        {{{"MD", "C2"}, {"C2", "C2"}}, "Цикл дочерних полос: C2 → C2"},
        {{{"MD", "c1"}, {"C1", "md"}}, "Цикл дочерних полос: MD → C1 → MD"},
        {{{"MD", "C9"}}, "MD: нет дочерней полосы \"C9\""},
        {{{"MD", "Text"}}, "MD: нет дочерней полосы \"Text\""}, // a view, not a band
    };
    for (const Case &c : cases) {
        TfrxReport report;
        TfrxReportPage *page = report.addPage();
        TfrxBand *md = page->addBand(TfrxBandType::MasterData, "MD", 20);
        md->m_rowCount = 1;
        memo(md, "Text", "строка", 0, 0, 100);
        page->addBand(TfrxBandType::Child, "C1", 20);
        page->addBand(TfrxBandType::Child, "C2", 20);
        page->addBand(TfrxBandType::Child, "C3", 20);
        report.prepare();
        ASSERT_EQ(report.prepared().pageCount(), 1);
        for (const auto &link : c.children)
            qobject_cast<TfrxBand *>(frxFindComponent(page, QString::fromLatin1(link.first)))->m_child =
                QString::fromLatin1(link.second);
        int progressed = 0;
        report.setProgress([&](int) { ++progressed; });
        EXPECT_EQ(errorOf([&] { report.prepare(); }), QString::fromUtf8(c.error));
        EXPECT_EQ(progressed, 0);
        EXPECT_EQ(report.prepared().pageCount(), 1);
        EXPECT_EQ(report.prepared().pages.at(0).texts(), QStringList({"строка"}));
    }
    // A chain that ends prints every band once, in order.
    TfrxReport report;
    TfrxReportPage *page = report.addPage();
    TfrxBand *md = page->addBand(TfrxBandType::MasterData, "MD", 20);
    md->m_rowCount = 2;
    md->m_child = QStringLiteral("C1");
    page->addBand(TfrxBandType::Child, "C1", 20)->m_child = QStringLiteral("C2");
    page->addBand(TfrxBandType::Child, "C2", 20);
    report.prepare();
    EXPECT_EQ(bandNames(report.prepared().pages.at(0)), QStringList({"MD", "C1", "C2", "MD", "C1", "C2"}));
}

// Writing a file that fails half-way (the disk fills up) leaves the old file
// as it was.
TEST(ReportHostile, FailedWritesKeepTheOldFile)
{
    QTemporaryDir dir;
    PreparedInvoice inv(2);
    PreparedInvoice big(400);
    const QString fp3 = dir.filePath(QStringLiteral("Act.fp3")), fr3 = dir.filePath(QStringLiteral("Act.fr3"));
    inv.prepared().saveToFile(fp3);
    inv.report.saveToFile(fr3);
    QFile::copy(fp3, fp3 + ".old");
    QFile::copy(fr3, fr3 + ".old");
    auto bytes = [](const QString &f) {
        QFile in(f);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    };
    // Room for the small files only: a larger write fails with EFBIG.
    const qint64 room = qMax(QFileInfo(fp3).size(), QFileInfo(fr3).size()) + 4096;
    TfrxReport bigTemplate;
    bigTemplate.loadFromFile(fr3);
    for (int i = 0; i < 300; ++i)
        bigTemplate.setTextVariable(QStringLiteral("x"), QStringLiteral("V%1").arg(i), QString(100, QLatin1Char('x')));
    struct Limit
    {
        rlimit old{};
        void (*handler)(int);
        explicit Limit(qint64 bytes)
        {
            getrlimit(RLIMIT_FSIZE, &old);
            handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = old;
            small.rlim_cur = rlim_t(bytes);
            setrlimit(RLIMIT_FSIZE, &small);
        }
        ~Limit()
        {
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, handler);
        }
    };
    {
        Limit limit(room);
        EXPECT_TRUE(errorOf([&] { big.prepared().saveToFile(fp3); }).startsWith("Не удалось записать файл " + fp3));
        EXPECT_TRUE(errorOf([&] { bigTemplate.saveToFile(fr3); }).startsWith("Не удалось записать шаблон отчета " + fr3));
    }
    EXPECT_EQ(bytes(fp3), bytes(fp3 + ".old"));
    EXPECT_EQ(bytes(fr3), bytes(fr3 + ".old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4); // no parts left behind
    TfrxPreparedReport back;
    back.loadFromFile(fp3);
    EXPECT_EQ(back.pageCount(), inv.prepared().pageCount());
}

// A band of two billion rows: the preparation ends at the page or the memory
// limit with a message, or when the progress asks it to stop; either way the
// pages prepared before stay.
TEST(ReportHostile, PreparationStopsAtLimitsOrWhenCancelled)
{
    struct Case
    {
        int maxPages;
        qint64 maxBytes;
        int textLength;  // of each row's text
        bool visible;    // rows that print nothing make no pages
        int cancelAfter; // progress calls; 0: never
        int pagesMade;   // at most
        const char *error;
    };
    const Case cases[] = {
        {30, 0, 10, true, 0, 31, "Отчет слишком большой: более 30 страниц. Уточните условия отбора."},
        {0, 2 * 1024 * 1024, 2000, true, 0, 10,
         "Отчет слишком большой: страницы заняли бы более 2 МБ памяти. Уточните условия отбора."},
        {0, 0, 10, true, 5, 5, ""},
        {0, 0, 10, false, 5, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        TfrxReport report;
        TfrxReportPage *page = report.addPage();
        TfrxBand *md = page->addBand(TfrxBandType::MasterData, "MD", 20);
        memo(md, "Row", "[Line#]", 0, 0, 100);
        report.prepare(); // no rows: one empty page
        ASSERT_EQ(report.prepared().pageCount(), 1);
        md->m_rowCount = 2000000000;
        md->m_visible = c.visible;
        memo(md, "Long", QString(c.textLength, QLatin1Char('x')), 100, 0, 100)->m_wordWrap = false;
        report.setLimits(c.maxPages, c.maxBytes);
        int calls = 0, lastPages = 0;
        report.setProgress([&](int pages) {
            lastPages = pages;
            if (++calls == c.cancelAfter)
                report.terminate();
        });
        if (c.cancelAfter) {
            EXPECT_THROW(report.prepare(), EAbort);
            EXPECT_EQ(calls, c.cancelAfter);
            EXPECT_TRUE(report.terminated());
        } else {
            EXPECT_EQ(errorOf([&] { report.prepare(); }), QString::fromUtf8(c.error));
        }
        EXPECT_LE(lastPages, c.pagesMade);
        EXPECT_EQ(report.prepared().pageCount(), 1);
        EXPECT_TRUE(report.prepared().pages.at(0).texts().isEmpty());
        // The next preparation starts afresh: not cancelled, within its limits.
        md->m_rowCount = 3;
        report.setProgress({});
        report.prepare();
        EXPECT_EQ(textsOf(report.prepared().pages.at(0), "Row").size(), c.visible ? 3 : 0);
    }
}

} // namespace
