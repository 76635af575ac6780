// The windows of the engine as a user drives them: the preview's zoom, pages
// and search, printing, and the designer editing and saving a template.
#include "frx_designer.h"
#include "frx_preview.h"
#include "report_fixture.h"
#include "ui_service.h"
#include "vertical_grid.h"
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTest>

using namespace rfx;

namespace {

TEST(ReportWindows, PreviewZoomPagesAndSearch)
{
    // The number of pages is read from the prepared report, so the expectations follow the layout.
    // It must be at least 2: with a single page, prior() after last() would stay on page 1 while
    // the check wants pages - 1, which is 0.
    PreparedInvoice inv(120);
    const int pages = inv.report.prepared().pageCount();
    TfrxPreviewForm form;
    form.resize(900, 700);
    form.setReport(&inv.report.prepared());
    form.show();
    TfrxPreview *p = form.preview();
    EXPECT_EQ(p->pageNo(), 1);
    EXPECT_EQ(p->pageCount(), pages);
    p->last();
    EXPECT_EQ(p->pageNo(), pages);
    p->prior();
    EXPECT_EQ(p->pageNo(), pages - 1);
    p->first();
    p->prior(); // stays on the first page
    EXPECT_EQ(p->pageNo(), 1);

    // The page-width zoom is kept as the upper bound for the whole-page zoom. Both modes derive
    // the factor from the window size, so the resize above has to come before them.
    p->setZoomMode(TfrxPreview::ZoomPageWidth);
    const double byWidth = p->zoom();
    p->setZoomMode(TfrxPreview::ZoomWholePage);
    EXPECT_LT(p->zoom(), byWidth); // a whole A4 page in a 900×700 window is smaller than its width
    // Giving an explicit factor also leaves the fitting mode, which is why the mode is checked
    // along with the number.
    p->setZoom(2);
    EXPECT_DOUBLE_EQ(p->zoom(), 2);
    EXPECT_EQ(p->zoomMode(), TfrxPreview::ZoomFixed);

    // Search goes from page to page and ends with false.
    p->setZoom(1);
    // The search begins on page 1, where the navigation above left the preview, and a hit makes
    // its page current. The phrase stands on the last page only. The second call goes on after
    // that hit and doesn't wrap round, so it finds nothing.
    EXPECT_TRUE(p->find(QStringLiteral("главный бухгалтер")));
    EXPECT_EQ(p->pageNo(), pages);
    EXPECT_FALSE(p->find(QStringLiteral("главный бухгалтер")));
    EXPECT_FALSE(p->find(QStringLiteral("нет такого текста")));

    // The picture is written to the system's temporary folder for looking at; the test itself
    // checks only that the grab isn't null.
    p->setZoomMode(TfrxPreview::ZoomWholePage);
    p->first();
    const QImage shot = form.grab().toImage();
    shot.save(QDir::temp().filePath(QStringLiteral("veltra_preview.png")));
    EXPECT_FALSE(shot.isNull());

    // Exports ask for the file and append the extension.
    QTemporaryDir dir;
    // Stands in for the file dialog: each export takes its answer from the files queue, so a name
    // has to be pushed before the call. An empty name means that the user cancelled.
    ScriptedUi ui;
    ui.files.push_back(dir.filePath(QStringLiteral("Счет")));
    form.exportAs(QStringLiteral("xlsx"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Счет.xlsx"))));
    ui.files.push_back(QString()); // cancelled
    form.exportAs(QStringLiteral("pdf"));
    // Still just the xlsx file: the cancelled pdf export must leave nothing behind, not even an
    // empty file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    // Locked reports offer printing only.
    form.setLocked(true);
    // Collects the captions of the save and export actions that are still enabled, so a failure
    // names the culprits.
    QStringList enabled;
    for (QAction *a : form.toolBar()->actions())
        if ((a->text() == QStringLiteral("Сохранить") || a->text() == QStringLiteral("Экспорт")) && a->isEnabled())
            enabled << a->text();
    EXPECT_TRUE(enabled.isEmpty()) << enabled.join(',');
}

TEST(ReportWindows, TheFirstPageShowsBeforeTheReportIsFinished)
{
    PreparedInvoice inv(300);
    TfrxPreviewForm form;
    form.resize(900, 700);
    form.show();
    // Holds the page count at the first moment when the preview showed one page while more than
    // two were prepared; 0 means that it never happened. If the callback comes with pages = 3 and
    // the preview has 1, it becomes 3 and later calls leave it alone.
    int shownWhilePreparing = 0;
    inv.report.setProgress([&](int pages) {
        if (form.preview()->pageCount() == 1 && pages > 2 && !shownWhilePreparing)
            shownWhilePreparing = pages;
    });
    ASSERT_TRUE(frxPrepareToPreview(inv.report, &form));
    EXPECT_GT(shownWhilePreparing, 2);
    // At the end the form shows the report's own prepared pages, and its page count has caught up
    // from the single early page.
    EXPECT_EQ(form.preview()->report(), &inv.report.prepared());
    EXPECT_EQ(form.preview()->pageCount(), inv.report.prepared().pageCount());
    EXPECT_GT(form.preview()->pageCount(), 3);
    // A report that fails leaves the preview empty.
    inv.report.setProgress([&](int pages) {
        // The exception leaves through the progress callback in the middle of preparing and has to
        // reach the caller with its text intact. The form still holds the pages of the successful
        // run, so the null report below shows that they were dropped.
        if (pages == 3)
            throw EVeltraError(QStringLiteral("сбой"));
    });
    EXPECT_EQ(errorOf([&] { frxPrepareToPreview(inv.report, &form); }), QStringLiteral("сбой"));
    EXPECT_EQ(form.preview()->report(), nullptr);
}

TEST(ReportWindows, PrintsEveryPage)
{
    PreparedInvoice inv(120);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // Printing to a PDF file needs no physical printer and lets the outcome be read back with
    // command-line tools.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    frxPrint(inv.report.prepared(), printer);
    const QString info = tool(QStringLiteral("pdfinfo"), {printer.outputFileName()});
    // The spaces after the colon vary in number, and the line break ends the figure: without it an
    // expected 5 would also match 50.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +%1\n").arg(inv.report.prepared().pageCount()))))
        << info;
    // The dash sends the text to standard output. Finding the heading there shows that the pages
    // were printed as text and not as pictures.
    EXPECT_TRUE(tool(QStringLiteral("pdftotext"), {printer.outputFileName(), QStringLiteral("-")})
                    .contains(QStringLiteral("Наименование услуги")));
}

// The designer adds bands and objects, edits properties through its grid and
// saves a template that prepares as designed.
TEST(ReportWindows, DesignerEditsAndSavesTemplate)
{
    QTemporaryDir dir;
    ScriptedUi ui;
    TfrxReport report;
    source(report, "T", table({"NAME"}, {{"Кабинет 101"}, {"Склад"}}));
    TfrxDesigner designer(&report);
    designer.resize(1200, 700);
    designer.show();
    TfrxBand *md = designer.addBand(TfrxBandType::MasterData);
    EXPECT_EQ(md->name(), "MasterData1");
    // A new band or view becomes the selected object, and setProperty works on the selection. The
    // order of calls therefore decides which object gets each value.
    EXPECT_TRUE(designer.setProperty(QStringLiteral("DataSet"), QStringLiteral("T")));
    TfrxView *v = designer.addView(QStringLiteral("TfrxMemoView"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->name(), "MemoView1");
    EXPECT_TRUE(designer.setProperty(QStringLiteral("Text"), QStringLiteral("Помещение: [T.\"NAME\"]")));
    EXPECT_TRUE(designer.setProperty(QStringLiteral("Width"), QStringLiteral("250")));
    // A value that can't be converted is refused and the old one stays; the grid below still reads
    // 250.
    EXPECT_FALSE(designer.setProperty(QStringLiteral("Width"), QStringLiteral("широко")));
    EXPECT_FALSE(designer.setProperty(QStringLiteral("Name"), QStringLiteral("MasterData1"))); // taken
    EXPECT_TRUE(designer.setProperty(QStringLiteral("Name"), QStringLiteral("RoomName")));
    // With the report itself selected there is no band to take an object, so the next addView
    // returns null and leaves a message with the scripted user interface.
    designer.select(designer.report());
    designer.setVariable(QStringLiteral(" Параметры для печати"), QStringLiteral("BossName"), QStringLiteral("'Петров'"));
    TfrxView *qr = designer.addView(QStringLiteral("TfrxQRcode")); // nothing selected that is a band
    EXPECT_FALSE(qr);
    EXPECT_EQ(ui.messages(), QStringList({"Выберите бэнд, на который нужно поместить объект"}));
    designer.select(md);
    qr = designer.addView(QStringLiteral("TfrxQRcode"));
    ASSERT_TRUE(qr);
    // The dotted name reaches into a nested object; after loading, the value is read from
    // codeParams().
    EXPECT_TRUE(designer.setProperty(QStringLiteral("CodeParams.PixelSize"), QStringLiteral("4")));
    EXPECT_TRUE(designer.isModified());
    designer.grab().save(QDir::temp().filePath(QStringLiteral("veltra_designer.png")));

    // The property grid shows the selected object's properties.
    designer.select(frxFindComponent(&report, QStringLiteral("RoomName")));
    auto *grid = designer.findChild<VerticalGrid *>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->gridModel()->value(QStringLiteral("Text")).toString(), "Помещение: [T.\"NAME\"]");
    EXPECT_DOUBLE_EQ(grid->gridModel()->value(QStringLiteral("Width")).toDouble(), 250);
    // Writing through the grid's model changes the component at once, without a separate apply
    // step.
    grid->gridModel()->setValue(QStringLiteral("Left"), 30.0);
    EXPECT_DOUBLE_EQ(qobject_cast<TfrxView *>(designer.selected())->m_left, 30);

    const QString file = dir.filePath(QStringLiteral("rooms.fr3"));
    ui.files.push_back(file);
    EXPECT_TRUE(designer.save());
    EXPECT_FALSE(designer.isModified());

    TfrxReport loaded;
    // Loading into a fresh report proves that the file alone carries the design. The data source
    // is registered again under the same name, T, since the saved band refers to it by that name.
    loaded.loadFromFile(file);
    source(loaded, "T", table({"NAME"}, {{"Кабинет 101"}, {"Склад"}}));
    loaded.prepare();
    EXPECT_EQ(textsOf(loaded.prepared().pages.at(0), "RoomName"), QStringList({"Помещение: Кабинет 101", "Помещение: Склад"}));
    EXPECT_EQ(loaded.variableExpression(QStringLiteral("BossName")), "'Петров'");
    auto *qr2 = qobject_cast<TfrxQRcode *>(frxFindComponent(&loaded, qr->name()));
    ASSERT_TRUE(qr2);
    EXPECT_EQ(qr2->codeParams()->m_pixelSize, 4);

    designer.select(qr);
    designer.deleteSelected();
    EXPECT_FALSE(frxFindComponent(&report, QStringLiteral("QRcode1")));
}

// A preview that takes long shows its progress and stops at "Отмена"; no
// preview window opens and the designer goes on.
TEST(ReportWindows, DesignerPreviewCanBeCancelled)
{
    TfrxReport report;
    TfrxReportPage *page = report.addPage();
    TfrxBand *md = page->addBand(TfrxBandType::MasterData, "MD", 20);
    // Near the top of a 32-bit int, so preparing can't finish within the time allowed and only the
    // cancel button can end it.
    md->m_rowCount = 2000000000;
    memo(md, "Row", "[Line#]", 0, 0, 100);
    TfrxDesigner designer(&report);
    designer.show();
    QAction *preview = nullptr;
    for (QAction *a : designer.findChildren<QAction *>())
        if (a->text() == QStringLiteral("Просмотр"))
            preview = a;
    ASSERT_TRUE(preview);
    QString shown;
    QTimer poll;
    // trigger() doesn't return until the preview is over, so the click has to come from a timer
    // that fires while preparing lets events through. The timer is started before the trigger for
    // that reason.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible() && shown.isEmpty()) {
                // The text is stored before the click, as the dialog may go away with it. Once it
                // is filled, later ticks do nothing, so the button is pressed once.
                shown = d->windowTitle() + QLatin1Char('|') + d->labelText();
                d->grab().save(QDir::temp().filePath(QStringLiteral("veltra_report_progress.png")));
                QTest::mouseClick(d->findChild<QPushButton *>(), Qt::LeftButton);
            }
    });
    poll.start(50);
    QElapsedTimer clock;
    clock.start();
    preview->trigger();
    poll.stop();
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Формирование отчета|Формирование отчета: страниц "))) << shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfrxPreviewForm *>(w) && w->isVisible());
    EXPECT_TRUE(report.terminated());

    // A short report is previewed without the progress window.
    md->m_rowCount = 3;
    shown.clear();
    poll.start(50);
    preview->trigger();
    poll.stop();
    EXPECT_TRUE(shown.isEmpty());
    TfrxPreviewForm *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TfrxPreviewForm *>(w); f && f->isVisible())
            form = f;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->preview()->pageCount(), 1);
    form->close();
}

} // namespace
