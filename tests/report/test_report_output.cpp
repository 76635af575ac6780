// What leaves the engine: PDF with its metadata and permissions, QR and bar
// codes read back by a scanner, template and prepared-report files, images,
// HTML and XLSX.
#include "frx_codes.h"
#include "frx_export.h"
#include "frx_render.h"
#include "invoice_data.h"
#include "report_fixture.h"
#include "veltra_error.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <zip.h>

using namespace rfx;

namespace {

// Sets only the document information. The other options keep their defaults, so the caller can
// take a second copy and switch on printOnly without changing the first.
TfrxPdfOptions tarvisoPdf()
{
    TfrxPdfOptions o;
    o.title = QStringLiteral("Счет-фактура № 15");
    o.author = QStringLiteral("Tarviso");
    o.subject = QStringLiteral("Tarviso PDF export");
    // One string goes into both fields, yet the test checks Creator and Producer apart, because
    // pdfinfo reports them as two entries.
    o.creator = o.producer = QStringLiteral("Tarviso (https://tarviso.example)");
    return o;
}

// Picks one value out of pdfinfo's "Key:   value" lines; the first matching line wins.
QString pdfInfoValue(const QString &info, const QString &key)
{
    // The colon is part of the match, so a key does not match a longer one that begins with it.
    // For "Pages:   1" the cut is at 5 + 1 characters and trimming leaves "1"; a colon inside the
    // value stays, since only the key's own is cut off.
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    // A marker instead of an empty string, so that a failed comparison tells an absent line from
    // an empty value.
    return QStringLiteral("<missing>");
}

// The invoice is prepared from the stored template, exported to PDF with the
// document information, and the PDF reads back as an accountant would read
// the paper: page count, texts in Cyrillic, totals.
TEST(ReportOutput, InvoiceToPdf)
{
    QTemporaryDir dir;
    PreparedInvoice inv;
    TfrxReport &report = inv.report;
    // Stops here on a wrong count, because the texts expected below include "Страница 1 из 1".
    ASSERT_EQ(report.prepared().pageCount(), 1);
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    // The locked export further down writes to this same path, so the information and the text of
    // the open file have to be read before it.
    frxExportPdf(report.prepared(), pdf, tarvisoPdf());
    const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_EQ(pdfInfoValue(info, "Pages"), "1");
    EXPECT_EQ(pdfInfoValue(info, "Title"), "Счет-фактура № 15");
    EXPECT_EQ(pdfInfoValue(info, "Author"), "Tarviso");
    EXPECT_EQ(pdfInfoValue(info, "Subject"), "Tarviso PDF export");
    EXPECT_EQ(pdfInfoValue(info, "Creator"), "Tarviso (https://tarviso.example)");
    EXPECT_EQ(pdfInfoValue(info, "Producer"), "Tarviso (https://tarviso.example)");
    EXPECT_EQ(pdfInfoValue(info, "Encrypted"), "no");
    // pdfinfo prints the size in points and then the name of the paper. Comparing the end alone
    // keeps the test clear of how the points are rounded.
    EXPECT_TRUE(pdfInfoValue(info, "Page size").endsWith("(A4)")) << info;
    // With -layout, texts that stand side by side on the page stay on one line; the final "-"
    // sends the result to standard output instead of a file.
    const QString text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The sums belong together: 1 650,35 net + 330,07 tax = 1 980,42, and the amount in words has
    // to spell that same total.
    for (const char *expected : {"СЧЁТ-ФАКТУРА № 15 от 03.03.2025", "Поставщик: ОАО «Торговый центр „Восток“»",
                                 "Покупатель: ООО «Ромашка», УНП 191234567", "Уборка мест общего пользования",
                                 "1 650,35", "330,07", "1 980,42", "Петров П.П.", "Страница 1 из 1",
                                 "одна тысяча девятьсот восемьдесят рублей 42 копейки"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text;
    // A page to look at.
    const QString png = QDir::temp().filePath(QStringLiteral("veltra_invoice"));
    // The picture goes to the system's temporary folder, not to dir, so it is still there when the
    // test has ended. pdftoppm adds ".png" itself, and -singlefile keeps it from adding a page
    // number to the name.
    tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"),
                                      QStringLiteral("-singlefile"), pdf, png});

    // Locked against editing: printing only.
    TfrxPdfOptions locked = tarvisoPdf();
    locked.printOnly = true;
    // Replaces the open file, so what pdfinfo and pdftotext read from here on is the locked one.
    frxExportPdf(report.prepared(), pdf, locked);
    const QString lockedInfo = tool(QStringLiteral("pdfinfo"), {pdf});
    // Only the beginning is compared: pdfinfo goes on with the encryption algorithm after the list
    // of permissions.
    EXPECT_TRUE(pdfInfoValue(lockedInfo, "Encrypted").startsWith("yes (print:yes copy:no change:no addNotes:no"))
        << lockedInfo;
    // Neither tool is given a password, so these two checks also show that a locked file opens for
    // reading without one.
    EXPECT_EQ(pdfInfoValue(lockedInfo, "Author"), "Tarviso");
    EXPECT_TRUE(tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains("СЧЁТ-ФАКТУРА"));

    // The export has to report a folder that does not exist as an error with the program's own
    // message, not return quietly without a file.
    EXPECT_TRUE(errorOf([&] { frxExportPdf(report.prepared(), dir.filePath("no/such/folder/x.pdf")); })
                    .startsWith("Не удалось записать файл "));
}

// A long invoice runs over several pages: the column headings come again on
// each page and the PDF has as many pages as the prepared report.
TEST(ReportOutput, LongInvoiceRepeatsHeadingsOnEveryPage)
{
    QTemporaryDir dir;
    PreparedInvoice inv(120);
    const TfrxPreparedReport &p = inv.prepared();
    // At least three pages, so that the loop sees a first page, a last one and one in between.
    ASSERT_GE(p.pageCount(), 3);
    for (int i = 0; i < p.pageCount(); ++i) {
        EXPECT_EQ(textOf(p.pages.at(i), "HName"), "Наименование услуги") << i;
        // The total stands on page one too, although it is known only when the last page has been
        // laid out.
        EXPECT_EQ(textOf(p.pages.at(i), "PageNo"), QStringLiteral("Страница %1 из %2").arg(i + 1).arg(p.pageCount()));
    }
    EXPECT_EQ(textOf(p.pages.at(0), "LN"), "1");
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    frxExportPdf(p, pdf);
    // Exported without options, so the defaults have to give a complete document as well.
    EXPECT_EQ(pdfInfoValue(tool(QStringLiteral("pdfinfo"), {pdf}), "Pages"), QString::number(p.pageCount()));
}

// A text taller than a page goes on over the pages it needs: every line
// reaches the PDF once, nothing runs into the page footer, the framed cell
// beside it goes on down each page, and the row counts once. Without
// AllowSplit a data band starts on a page of its own, with it right away; a
// report title starts on the first page, above the page header.
TEST(ReportOutput, LongTextGoesOnOverPages)
{
    // The number makes each line unique: "Строка 1 договора" does not occur inside "Строка 11
    // договора", so the lines can be counted one by one in the PDF's text later.
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("Строка %1 договора аренды").arg(i);
    struct Case
    {
        TfrxBandType type;
        bool allowSplit;
        // Whether the long text begins on page one, under Intro, or has to wait for the next page.
        bool onFirstPage;
    };
    // A data band that may not split leaves page one to Intro, one that may split uses the room
    // left there, and a title comes before both the page header and Intro.
    for (const Case &c : {Case{TfrxBandType::MasterData, false, false}, Case{TfrxBandType::MasterData, true, true},
                          Case{TfrxBandType::ReportTitle, false, true}}) {
        const bool title = c.type == TfrxBandType::ReportTitle;
        SCOPED_TRACE(title ? "title" : c.allowSplit ? "AllowSplit" : "whole band first");
        QTemporaryDir dir;
        TfrxReport report;
        TfrxReportPage *page = report.addPage();
        memo(page->addBand(TfrxBandType::PageHeader, "PH", 20), "Head", "Договор", 0, 0, 300);
        // Takes 300 units of the first page and leaves room below, which is what separates the
        // split case from the unsplit one.
        TfrxBand *intro = page->addBand(TfrxBandType::MasterData, "Intro", 300);
        // The band has no data source; the row count of 1 is what gives it a row to print.
        intro->m_rowCount = 1;
        memo(intro, "IntroText", "Вступление", 0, 0, 300);
        TfrxBand *body = page->addBand(c.type, "Body", 20);
        body->m_rowCount = 1;
        body->m_allowSplit = c.allowSplit;
        TfrxMemoView *num = memo(body, "Num", "1.", 0, 0, 40, 20);
        // Num takes its height from the band and not from its single line, so its frame has to
        // follow the text down each page.
        num->m_stretchMode = TfrxMemoView::smMaxHeight;
        num->m_frame = frAll;
        TfrxMemoView *text = memo(body, "Text", lines.join(QLatin1Char('\n')), 40, 0, 500, 20);
        // Text starts 20 units high and grows to hold the 300 lines; this is what makes the band
        // taller than a page.
        text->m_stretchMode = TfrxMemoView::smActualHeight;
        text->m_frame = frAll;
        // Its top of 20 is the designed bottom of Text, so it has to be pushed down by the growth
        // and come out after the last line.
        memo(body, "After", "Конец текста", 40, 20, 500, 20);
        // With the body as report title, Intro is the data band left to count. Both forms have to
        // print 1.
        memo(page->addBand(TfrxBandType::ReportSummary, "RS", 20), "Rows",
             title ? "Строк: [COUNT(Intro)]" : "Строк: [COUNT(Body)]", 0, 0, 300);
        memo(page->addBand(TfrxBandType::PageFooter, "PF", 20), "PageNo", "[Page#]", 0, 0, 100);
        report.prepare();
        const TfrxPreparedReport &p = report.prepared();
        ASSERT_GE(p.pageCount(), 5);
        // Everything is in report units: the 297 mm sheet less its 10 mm bottom margin, less the
        // 20 units of the footer band.
        const double limit = (297 - 10) * kFrxUnitsPerMm - 20; // the page footer's top
        QStringList printed;
        int pagesWithText = 0;
        for (int i = 0; i < p.pageCount(); ++i) {
            const TfrxPreparedPage &pg = p.pages.at(i);
            for (const TfrxPreparedObject &o : pg.objects) {
                // The page footer is the one object meant to lie below the limit. The 0.01 allows
                // for rounding in the sums of heights.
                if (o.name != QLatin1String("PageNo")) {
                    EXPECT_LE(o.rect.bottom(), limit + 0.01) << o.name << " on page " << i + 1;
                }
            }
            // Reads as (title && i == 0) ? 0 : 1, so a missing header is accepted only on the
            // first page of the title case.
            EXPECT_EQ(textsOf(pg, "Head").size(), title && i == 0 ? 0 : 1) << i; // the title filled the first page
            EXPECT_EQ(textOf(pg, "PageNo"), QString::number(i + 1));
            // Reset for each page, so a page without the text leaves both null. They point into
            // the prepared page, which does not change while the loop runs.
            const TfrxPreparedObject *t = nullptr, *n = nullptr;
            for (const TfrxPreparedObject &o : pg.objects) {
                if (o.name == QLatin1String("Text"))
                    t = &o;
                if (o.name == QLatin1String("Num"))
                    n = &o;
            }
            if (i == 0) {
                EXPECT_EQ(t != nullptr, c.onFirstPage);
            }
            if (!t)
                continue;
            ++pagesWithText;
            // Parts are gathered in page order and compared with the source lines as a whole
            // afterwards, which shows a lost, doubled or misplaced line alike.
            printed << t->lines;
            ASSERT_TRUE(n) << i;
            EXPECT_DOUBLE_EQ(n->rect.top(), t->rect.top());
            // The counter was raised just above: on the first part it is 1 and Num must have its
            // line, from the second part on Num must be an empty frame.
            EXPECT_EQ(n->lines.isEmpty(), pagesWithText > 1); // its one line on the first part only
            // The position found among the names is used on pg.bands, so it relies on both lists
            // having the same order.
            const TfrxPreparedBand &part = pg.bands.at(bandNames(pg).indexOf(QStringLiteral("Body")));
            EXPECT_NEAR(n->rect.bottom(), part.top + part.height, 0.01);
            // The page bound is tested first, as at(i + 1) is out of range on the last page. The
            // last part may end anywhere, so it is left out.
            if (i + 1 < p.pageCount() && textsOf(p.pages.at(i + 1), "Text").size()) {
                EXPECT_NEAR(part.top + part.height, limit, 0.01); // a part that goes on fills its page
            }
        }
        EXPECT_EQ(printed, lines);
        EXPECT_GE(pagesWithText, 4);
        QStringList after, rows;
        for (const TfrxPreparedPage &pg : p.pages) {
            after << textsOf(pg, "After");
            rows << textsOf(pg, "Rows");
        }
        EXPECT_EQ(after, QStringList({"Конец текста"}));
        // The body came out in at least four parts, and still COUNT has to give 1.
        EXPECT_EQ(rows, QStringList({"Строк: 1"}));

        const QString pdf = dir.filePath(QStringLiteral("contract.pdf"));
        frxExportPdf(p, pdf);
        const QString all = tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        for (const QString &l : lines)
            EXPECT_EQ(all.count(l + QLatin1Char('\n')), 1) << l;
    }
}

// Reads a picture that holds a single code. --raw leaves out the name of the code type, -q the
// statistics, and trimming removes the line end zbarimg prints after the text.
QString scan(const QString &png)
{
    return tool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png}).trimmed();
}

// QR codes print at their natural size, read back as the text they carry,
// follow a bound field and draw only the frame for an empty text.
TEST(ReportOutput, QrCodesReadBack)
{
    QTemporaryDir dir;
    TfrxReport report;
    // Two rows, one with a payment text and one with an empty field, so the bound code is tried in
    // both states within one report.
    source(report, "T", table({"PAY"}, {{"Счет 15 от 03.03.2025; ОАО Восток; сумма 1980.42"}, {""}}));
    TfrxReportPage *page = report.addPage();
    TfrxBand *md = dataBand(page, TfrxBandType::MasterData, "MD", "T", 200);
    auto *bound = new TfrxQRcode(md);
    bound->setName(QStringLiteral("Bound"));
    bound->m_dataSet = QStringLiteral("T");
    bound->m_dataField = QStringLiteral("PAY");
    bound->m_frame = frAll;
    auto *fixed = new TfrxQRcode(md);
    fixed->setName(QStringLiteral("Fixed"));
    // Set well to the right of the bound code, so the two do not overlap and the scanner can tell
    // them apart.
    fixed->m_left = 300;
    // The expression is worked out for each row before encoding, so the two rows carry ID=1 and
    // ID=2.
    fixed->m_text = QStringLiteral("ID=[Line#]");
    fixed->codeParams()->m_pixelSize = 6;
    report.prepare();
    const TfrxPreparedPage &pg = report.prepared().pages.at(0);
    QList<const TfrxPreparedObject *> codes;
    for (const TfrxPreparedObject &o : pg.objects)
        codes << &o;
    // Two rows of two objects, in the order Bound, Fixed, Bound, Fixed. Index 2 is therefore the
    // bound code of the row with the empty field.
    ASSERT_EQ(codes.size(), 4);
    const TfrxPreparedObject &first = *codes.at(0), &small = *codes.at(1), &empty = *codes.at(2);
    EXPECT_FALSE(first.image.isEmpty());
    // One image pixel prints as one report unit.
    EXPECT_EQ(first.rect.width(), QImage::fromData(first.image).width()); // natural size, the designer's 100 overwritten
    EXPECT_TRUE(empty.image.isEmpty());  // empty field: only the frame
    EXPECT_EQ(empty.frame, frAll);
    // With no image there is no natural size to take, so the designed width of 100 stays.
    EXPECT_DOUBLE_EQ(empty.rect.width(), 100);
    // Pixel size 3 → 6 doubles the printed size of the same code.
    EXPECT_EQ(frxQrImage("ID=1", 4, 6).width(), 2 * frxQrImage("ID=1", 4, 3).width());
    // The printed object has the width of a code made directly with the same text and pixel size,
    // so [Line#] was replaced before the size was taken.
    EXPECT_EQ(small.rect.width(), frxQrImage("ID=1", 4, 6).width());

    const QStringList files = frxExportImages(report.prepared(), dir.filePath(QStringLiteral("qr.png")), 300);
    ASSERT_EQ(files.size(), 1);
    // The page holds three codes and zbarimg prints them all in one output, so each text is looked
    // for with contains and their order does not matter.
    const QString all = tool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), files.first()});
    EXPECT_TRUE(all.contains(QStringLiteral("Счет 15 от 03.03.2025; ОАО Восток; сумма 1980.42"))) << all;
    EXPECT_TRUE(all.contains(QStringLiteral("ID=1"))) << all;
    EXPECT_TRUE(all.contains(QStringLiteral("ID=2"))) << all;
}

TEST(ReportOutput, BarCodesReadBack)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *type;
        const char *text;
        // What the scanner returns may be longer than the text given. For EAN13 the 12 digits get
        // a check digit: 4+1 in the odd places and 3 × (8+1) in the even ones make 32, and 8 more
        // reach 40, hence the final 8.
        const char *scanned;
    };
    for (const Case &c : {Case{"Code128", "INV-2025-0015", "INV-2025-0015"}, Case{"EAN13", "481000000001", "4810000000018"},
                          Case{"Code39", "ROOM101", "ROOM101"}}) {
        const QImage img = frxBarcodeImage(QString::fromLatin1(c.type), QString::fromLatin1(c.text), true);
        ASSERT_FALSE(img.isNull()) << c.type;
        const QString png = dir.filePath(QStringLiteral("%1.png").arg(c.type));
        // Enlarging by a whole factor makes the narrowest bars wide enough to read; scaled() does
        // not smooth by default, so the edges stay sharp.
        ASSERT_TRUE(img.scaled(img.width() * 3, img.height() * 3).save(png));
        EXPECT_EQ(scan(png), QString::fromLatin1(c.scanned)) << c.type;
    }
    QString error;
    EXPECT_TRUE(frxBarcodeImage(QStringLiteral("EAN13"), QStringLiteral("ABC"), true, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    // The same variable is used again, so the exact text compared next also shows that the earlier
    // message was replaced.
    EXPECT_TRUE(frxBarcodeImage(QStringLiteral("Nope"), QStringLiteral("1"), true, &error).isNull());
    EXPECT_EQ(error, "неизвестный тип штрих-кода Nope");
}

// A template read and written again is the same file; bad files say so and
// leave the template empty.
TEST(ReportOutput, TemplateRoundTrip)
{
    TfrxReport a;
    a.loadFromFile(invoiceTemplate());
    const QByteArray first = a.saveToData();
    TfrxReport b;
    QBuffer buf;
    // The data goes in before open(), because QBuffer ignores setData() while it is open.
    buf.setData(first);
    buf.open(QIODevice::ReadOnly);
    b.load(buf);
    // Compares the two saved forms with each other, not with the stored template, whose spacing or
    // attribute order may differ.
    EXPECT_EQ(b.saveToData(), first);
    auto *qr = qobject_cast<TfrxQRcode *>(frxFindComponent(&b, QStringLiteral("PayQr")));
    ASSERT_TRUE(qr);
    EXPECT_EQ(qr->codeParams()->m_pixelSize, 2);
    EXPECT_EQ(b.variables().size(), 2);
    // The quotes are part of the result: a variable holds an expression, here a string literal,
    // and not the bare name.
    EXPECT_EQ(b.variableExpression(QStringLiteral("bossname")), "'Петров П.П.'");
    EXPECT_EQ(b.pages().at(0)->bands().size(), 6);

    // Pictures and colours travel as well.
    TfrxReportPage *page = b.pages().at(0);
    // Added only after the byte comparison, since it changes b. The band passed as parent makes it
    // part of the template that is saved below.
    auto *pic = new TfrxPictureView(page->bands().at(0));
    pic->setName(QStringLiteral("Logo"));
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    pic->m_picture = frxPng(logo);
    // The fourth number is the alpha value, so transparency has to survive the file along with the
    // colour.
    pic->m_fillColor = QColor(10, 20, 30, 40);
    TfrxReport c;
    QBuffer buf2;
    buf2.setData(b.saveToData());
    buf2.open(QIODevice::ReadOnly);
    c.load(buf2);
    auto *pic2 = qobject_cast<TfrxPictureView *>(frxFindComponent(&c, QStringLiteral("Logo")));
    ASSERT_TRUE(pic2);
    // Compares the stored image bytes, so the picture must not be encoded anew on its way through
    // the file.
    EXPECT_EQ(pic2->m_picture, pic->m_picture);
    EXPECT_EQ(pic2->m_fillColor, QColor(10, 20, 30, 40));

    auto loadText = [](TfrxReport &r, const QByteArray &xml) {
        QBuffer in;
        in.setData(xml);
        in.open(QIODevice::ReadOnly);
        r.load(in);
    };
    // c still holds the complete template loaded above, so the empty page list that follows shows
    // that a failed load clears what was there.
    EXPECT_EQ(errorOf([&] { loadText(c, "<Other/>"); }), "Ошибка чтения шаблона отчета: это не шаблон отчета");
    EXPECT_TRUE(c.pages().isEmpty());
    // The message names the unknown class and the line of the XML, which is 1 because the text has
    // no line breaks.
    EXPECT_EQ(errorOf([&] { loadText(c, "<TfrxReport><TfrxReportPage><TfrxBand><TfrxChart/></TfrxBand></TfrxReportPage></TfrxReport>"); }),
              "Ошибка чтения шаблона отчета: неизвестный объект TfrxChart (строка 1)");
    EXPECT_EQ(errorOf([&] { loadText(c, "<TfrxReport><TfrxReportPage PaperWidth=\"wide\"/></TfrxReport>"); }),
              "Ошибка чтения шаблона отчета: недопустимое значение PaperWidth=\"wide\" (строка 1)");
    EXPECT_TRUE(errorOf([&] { loadText(c, "<TfrxReport><TfrxReportPage>"); }).startsWith("Ошибка чтения шаблона отчета: "));
    EXPECT_TRUE(c.pages().isEmpty());
}

// Draws the page small, for comparing two reports pixel by pixel. The report needs at least one
// page.
QImage renderFirstPage(const TfrxPreparedReport &r)
{
    // 400 pixels stand for 210 mm, so 297 mm need 400 × 297 / 210 ≈ 566.
    QImage img(400, 566, QImage::Format_RGB32);
    // A new QImage has undefined contents; without the fill, two equal pages could differ in the
    // spots nothing is drawn on.
    img.fill(Qt::white);
    QPainter p(&img);
    frxRenderPage(p, r.pages.at(0), 400 / (210 * kFrxUnitsPerMm));
    return img;
}

// Counts the strokes a page is drawn with, as a PDF writer receives them.
class StrokeCounter : public QPaintEngine
{
public:
    // Totals over the whole drawing. One call can hand over several shapes, so its count is added
    // and not 1.
    int lines = 0, rects = 0;
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    // QPainter may arrive with whole or fractional coordinates. Both forms are overridden and
    // neither calls the other, so no stroke is counted twice.
    void drawLines(const QLineF *, int count) override { lines += count; }
    void drawLines(const QLine *, int count) override { lines += count; }
    void drawRects(const QRectF *, int count) override { rects += count; }
    void drawRects(const QRect *, int count) override { rects += count; }
    // Polygons are not counted, so a frame drawn as a polygon would be missing from rects and fail
    // the test.
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    Type type() const override { return User; }
};

// A paint device without any surface, there to let QPainter draw into the counter.
class CountingDevice : public QPaintDevice
{
public:
    // Held by the device and not by the painter, so the totals can still be read when the painter
    // is gone.
    StrokeCounter engine;
    // paintEngine() is const in Qt's interface but has to hand out an engine that can be changed,
    // hence the cast.
    QPaintEngine *paintEngine() const override { return const_cast<StrokeCounter *>(&engine); }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 800;
        case PdmHeight: return 1100;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        default: return 1;
        }
    }
};

// A framed cell costs one stroke, not four: reports of many cells export to
// PDF at half the time and a quarter of the size. Partial frames keep their sides.
TEST(ReportOutput, ClosedFramesAreOneStrokeEach)
{
    TfrxPreparedPage page;
    // One bit for each side: 15 is the closed frame, 1 | 8 has two sides and 2 has one. That gives
    // three rectangles and 2 + 1 = 3 single lines.
    const int sides[] = {15, 15, 15, 1 | 8, 2};
    for (int i = 0; i < 5; ++i) {
        TfrxPreparedObject o;
        // A step of 30 with a height of 20 leaves 10 units between the cells, so no two frames
        // share an edge.
        o.rect = QRectF(10, 10 + 30 * i, 200, 20);
        o.frame = sides[i];
        page.objects.append(o);
    }
    CountingDevice device;
    {
        // The braces end the painter, and with it the drawing, before the counters are read.
        QPainter p(&device);
        frxRenderPage(p, page, 1);
    }
    EXPECT_EQ(device.engine.rects, 3);
    EXPECT_EQ(device.engine.lines, 3);
}

// A prepared report saved to the archive opens again as it was.
TEST(ReportOutput, PreparedReportRoundTrip)
{
    QTemporaryDir dir;
    PreparedInvoice inv;
    TfrxReport &report = inv.report;
    const QString file = dir.filePath(QStringLiteral("Act_2025_03_03_14_05_09.fp3"));
    report.prepared().saveToFile(file);
    TfrxPreparedReport back;
    back.loadFromFile(file);
    ASSERT_EQ(back.pageCount(), report.prepared().pageCount());
    const TfrxPreparedPage &a = report.prepared().pages.at(0), &b = back.pages.at(0);
    EXPECT_EQ(bandNames(b), bandNames(a));
    EXPECT_EQ(b.texts(), a.texts());
    ASSERT_EQ(b.objects.size(), a.objects.size());
    for (qsizetype i = 0; i < a.objects.size(); ++i) {
        // QRectF compares with Qt's small tolerance, while the lines and image bytes below have to
        // match exactly.
        EXPECT_EQ(b.objects.at(i).rect, a.objects.at(i).rect) << i;
        EXPECT_EQ(b.objects.at(i).lines, a.objects.at(i).lines) << i;
        EXPECT_EQ(b.objects.at(i).image, a.objects.at(i).image) << i;
    }
    // Catches what the fields compared above do not cover but the drawing shows.
    EXPECT_EQ(renderFirstPage(back), renderFirstPage(report.prepared()));
    EXPECT_EQ(back.title, "Счет-фактура");

    QFile bad(dir.filePath(QStringLiteral("bad.fp3")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<TfrxPreparedReport><Page Width=\"x\" Height=\"1\"/></TfrxPreparedReport>");
    // Closing writes out what QFile still buffers; loadFromFile opens the file by name and would
    // otherwise find it incomplete.
    bad.close();
    EXPECT_EQ(errorOf([&] { back.loadFromFile(bad.fileName()); }),
              "Ошибка чтения подготовленного отчета: неверное значение Width (строка 1)");
    EXPECT_EQ(back.pageCount(), 1); // left as it was
}

// Unpacks one member of a zip archive into memory. An archive that does not open and a member that
// is not there both give an empty array, on which the callers' checks fail.
QByteArray zipMember(const QString &file, const char *member)
{
    int err = 0;
    zip_t *z = zip_open(file.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    if (zip_file_t *f = zip_fopen(z, member, 0)) {
        char buf[4096];
        // Signed, because zip_fread returns -1 on an error; the loop ends on that as it does on 0
        // at the end of the member.
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            out.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    zip_close(z);
    return out;
}

TEST(ReportOutput, ImagesHtmlAndXlsx)
{
    QTemporaryDir dir;
    PreparedInvoice inv(120);
    const TfrxPreparedReport &p = inv.prepared();

    const QStringList images = frxExportImages(p, dir.filePath(QStringLiteral("inv.jpg")), 72);
    ASSERT_EQ(images.size(), p.pageCount());
    // The second page gets "_2" before the extension. Reading index 1 needs an invoice of more
    // than one page, hence the 120 above.
    EXPECT_TRUE(images.at(1).endsWith(QStringLiteral("inv_2.jpg")));
    const QImage jpg(images.at(0));
    // The last argument of the export is dots per inch: 210 / 25.4 × 72 = 595.3, so 595 pixels.
    EXPECT_EQ(jpg.width(), qRound(210 / 25.4 * 72));

    const QString html = dir.filePath(QStringLiteral("inv.html"));
    frxExportHtml(p, html);
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(h.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("ОАО «Торговый центр „Восток“»")));
    EXPECT_EQ(text.count(QStringLiteral("class=\"page\"")), p.pageCount());

    const QString xlsx = dir.filePath(QStringLiteral("inv.xlsx"));
    frxExportXlsx(p, xlsx);
    // A workbook keeps its texts in a table of their own and the sheet refers to them by index, so
    // texts are looked for here and numbers in the sheet.
    const QByteArray strings = zipMember(xlsx, "xl/sharedStrings.xml");
    EXPECT_TRUE(strings.contains("Поставщик: ОАО «Торговый центр „Восток“»")) << strings.left(300).toStdString();
    EXPECT_TRUE(strings.contains("Наименование услуги"));
    const QByteArray sheet = zipMember(xlsx, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("<mergeCell ")); // the heading spans several cells
    // The number is stored with a point and without grouping, whatever the printed page shows.
    EXPECT_TRUE(sheet.contains("<v>1292.2</v>")); // amounts stay numbers
    // A finished export must leave nothing behind under the ".part" name.
    EXPECT_FALSE(QFile::exists(xlsx + QStringLiteral(".part")));
}

// QR codes, bar codes and pictures reach the workbook as images at their
// size; the QR code still scans from the workbook's copy.
TEST(ReportOutput, XlsxCarriesCodesAndPictures)
{
    QTemporaryDir dir;
    TfrxReport report;
    TfrxReportPage *page = report.addPage();
    TfrxBand *title = page->addBand(TfrxBandType::ReportTitle, "RT", 200);
    memo(title, "Caption", "Оплата по счету", 0, 0, 300);
    auto *qr = new TfrxQRcode(title);
    qr->setName(QStringLiteral("Qr"));
    qr->m_top = 20;
    qr->m_text = QStringLiteral("Счет 15; сумма 1980.42");
    auto *bar = new TfrxBarCodeView(title);
    bar->setName(QStringLiteral("Bar"));
    bar->m_left = 200;
    bar->m_top = 20;
    bar->m_width = 200;
    bar->m_height = 60;
    bar->m_text = QStringLiteral("INV-2025-0015");
    auto *pic = new TfrxPictureView(title);
    pic->setName(QStringLiteral("Logo"));
    pic->m_left = 450;
    pic->m_top = 20;
    pic->m_width = 100;
    pic->m_height = 100;
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    // The buffer works directly on the object's own bytes, so saving the image fills m_picture.
    // The data is BMP, as the format given to save() says.
    QBuffer jpeg(&pic->m_picture);
    jpeg.open(QIODevice::WriteOnly);
    ASSERT_TRUE(logo.save(&jpeg, "BMP")); // not a format the workbook takes as it is
    // A fourth object that must add no image, so the drawing is expected to hold three.
    auto *empty = new TfrxQRcode(title); // no text: nothing to draw
    empty->setName(QStringLiteral("EmptyQr"));
    empty->m_left = 600;
    report.prepare();

    const QString xlsx = dir.filePath(QStringLiteral("codes.xlsx"));
    frxExportXlsx(report.prepared(), xlsx);
    const QByteArray drawing = zipMember(xlsx, "xl/drawings/drawing1.xml");
    EXPECT_EQ(drawing.count("<xdr:pic>"), 3) << drawing.toStdString();
    // The picture keeps its aspect inside its 100 × 100 units: 100 × 50 (EMU = units × 9525).
    const QRegularExpression ext(QStringLiteral("<a:ext cx=\"(\\d+)\" cy=\"(\\d+)\"/>"));
    QList<QSizeF> sizes;
    for (auto it = ext.globalMatch(QString::fromUtf8(drawing)); it.hasNext();) {
        const auto m = it.next();
        // 9525 EMU make one unit, so a cx of 952500 reads as 100. The sizes are kept in the order
        // of the drawing.
        sizes << QSizeF(m.captured(1).toDouble() / 9525, m.captured(2).toDouble() / 9525);
    }
    ASSERT_EQ(sizes.size(), 3);
    const TfrxPreparedPage &pg = report.prepared().pages.at(0);
    for (int i = 0; i < 2; ++i) { // the codes fill their objects
        // Object 0 is the caption, so the images start at object 1: the QR code at 1, the bar code
        // at 2.
        const QRectF r = pg.objects.at(i + 1).rect;
        EXPECT_NEAR(sizes.at(i).width(), r.width(), 0.5) << i;
        EXPECT_NEAR(sizes.at(i).height(), r.height(), 0.5) << i;
    }
    // The logo is 20 × 10 pixels. The largest factor that fits a 100 × 100 box is 5, which gives
    // 100 × 50.
    EXPECT_NEAR(sizes.at(2).width(), 100, 0.5);
    EXPECT_NEAR(sizes.at(2).height(), 50, 0.5);
    // In the order of the page: the QR code, the bar code, the picture.
    QStringList scanned;
    for (int i = 1; i <= 2; ++i) {
        const QImage img = QImage::fromData(zipMember(xlsx, QStringLiteral("xl/media/image%1.png").arg(i).toLatin1().constData()));
        ASSERT_FALSE(img.isNull()) << i;
        const QString file = dir.filePath(QStringLiteral("media%1.png").arg(i));
        ASSERT_TRUE(img.scaled(img.width() * 3, img.height() * 3).save(file));
        scanned << tool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file}).trimmed();
    }
    // The BMP comes back as PNG with its own 20 × 10 pixels; the enlargement lies only in the size
    // given in the drawing.
    const QImage logoBack = QImage::fromData(zipMember(xlsx, "xl/media/image3.png"));
    EXPECT_EQ(logoBack.size(), QSize(20, 10));
    EXPECT_EQ(logoBack.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_TRUE(scanned.contains(QStringLiteral("Счет 15; сумма 1980.42"))) << scanned.join("|");
    EXPECT_TRUE(scanned.contains(QStringLiteral("INV-2025-0015"))) << scanned.join("|");
    EXPECT_TRUE(zipMember(xlsx, "xl/sharedStrings.xml").contains("Оплата по счету"));
}

} // namespace
