/*
 * Lays out prepared pages in one scrolled column, paints and prints them, and wraps the view in a
 * form with a tool bar. Page positions are computed on demand from the zoom and the paper sizes,
 * and scrolling, paging and painting all use the same page rectangles. A change of zoom or window
 * size therefore has to settle the zoom first, then the scroll ranges, then the position. The two
 * preparing functions put their own progress callback on the report for the time of the run and
 * chain to the one that was there.
 */
#include "frx_preview.h"
#include "frx_objects.h"
#include "frx_render.h"
#include "frx_report.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
constexpr int kGap = 12; // pixels between pages and around them
}

TfrxPreview::TfrxPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    // Scrolling sets the current page number; m_settingPage keeps the scrolling done by setPageNo
    // out of this path.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePageFromScroll(); });
}

void TfrxPreview::setReport(const TfrxPreparedReport *report)
{
    m_report = report;
    // The found position is a pair of indexes into the old report, so it has to go before the new
    // one is painted.
    m_foundPage = m_foundObject = -1;
    m_page = pageCount() > 0 ? 1 : 0;
    applyMode();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    // Sent even when the number stays the same, because the count may differ: from 3 pages to 5
    // the page is still 1.
    emit pageChanged(m_page, pageCount());
}

int TfrxPreview::pageCount() const
{
    return m_report ? m_report->pageCount() : 0;
}

double TfrxPreview::pixelsPerUnit() const
{
    // At 96 dpi and zoom 1 a unit is one pixel; at 144 dpi and zoom 2 it is 3.
    return m_zoom * logicalDpiX() / 96.0;
}

QRectF TfrxPreview::pageRect(int index) const
{
    // The index must be a valid page. Heights and gaps of the pages above add up to the top: with
    // pages 1000 pixels high, index 2 starts at 12 + 2 * 1012 = 2036.
    const double k = pixelsPerUnit() * kFrxUnitsPerMm;
    double y = kGap;
    double widest = 0;
    for (int i = 0; i < pageCount(); ++i)
        widest = qMax(widest, m_report->pages.at(i).widthMm * k);
    for (int i = 0; i < index; ++i)
        y += m_report->pages.at(i).heightMm * k + kGap;
    const TfrxPreparedPage &p = m_report->pages.at(index);
    const double width = p.widthMm * k;
    // Pages are centred on the widest page, or on the window when that is wider, so pages of mixed
    // sizes share one axis.
    const double contentWidth = qMax(widest + 2 * kGap, double(viewport()->width()));
    return QRectF((contentWidth - width) / 2, y, width, p.heightMm * k);
}

void TfrxPreview::updateScrollBars()
{
    if (!pageCount()) {
        verticalScrollBar()->setRange(0, 0);
        horizontalScrollBar()->setRange(0, 0);
        return;
    }
    const QRectF lastPage = pageRect(pageCount() - 1);
    double widest = 0;
    for (int i = 0; i < pageCount(); ++i)
        widest = qMax(widest, pageRect(i).width());
    const int h = int(lastPage.bottom()) + kGap;
    const int w = int(widest) + 2 * kGap;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    // The range is what does not fit: content 2036 high in a window of 800 scrolls from 0 to 1236,
    // and content that fits gives 0. Narrowing a range can move the value and so fire
    // valueChanged.
    verticalScrollBar()->setRange(0, qMax(0, h - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, qMax(0, w - viewport()->width()));
}

void TfrxPreview::applyMode()
{
    // Changes only the zoom of the two fitting modes; callers update the scroll bars afterwards.
    // The fit is made for the current page, not for the largest one.
    if (m_mode == ZoomFixed || !pageCount())
        return;
    const TfrxPreparedPage &p = m_report->pages.at(qMax(0, m_page - 1));
    const double unitsW = p.widthMm * kFrxUnitsPerMm, unitsH = p.heightMm * kFrxUnitsPerMm;
    const double dpi = logicalDpiX() / 96.0;
    const double byWidth = (viewport()->width() - 2 * kGap - 20) / (unitsW * dpi);
    const double byHeight = (viewport()->height() - 2 * kGap) / (unitsH * dpi);
    // The lower limit also catches a zero or negative fit, which a window smaller than the margins
    // gives. Whole page takes the smaller ratio so that both sides fit.
    const double z = qMax(0.05, m_mode == ZoomPageWidth ? byWidth : qMin(byWidth, byHeight));
    if (!qFuzzyCompare(z, m_zoom)) {
        m_zoom = z;
        emit zoomChanged(m_zoom);
    }
}

void TfrxPreview::setZoom(double zoom)
{
    // The mode becomes fixed even when the zoom turns out unchanged, so that later resizing leaves
    // it alone.
    m_mode = ZoomFixed;
    zoom = qBound(0.05, zoom, 10.0);
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    // The ranges come before setPageNo: a scroll bar cuts its value to the range it has, and the
    // old range may be too short for the new zoom.
    updateScrollBars();
    setPageNo(m_page);
    viewport()->update();
    emit zoomChanged(m_zoom);
}

void TfrxPreview::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    applyMode();
    updateScrollBars();
    setPageNo(m_page);
    viewport()->update();
}

void TfrxPreview::setPageNo(int page)
{
    if (!pageCount())
        return;
    // Numbers outside the report are clamped, which is why prior() on the first page and next() on
    // the last need no check of their own.
    page = qBound(1, page, pageCount());
    // setValue calls updatePageFromScroll at once. A short last page cannot be scrolled to the top
    // of the window, so without the flag the page number would be worked out from the position and
    // could fall back to an earlier page.
    m_settingPage = true;
    verticalScrollBar()->setValue(int(pageRect(page - 1).top()) - kGap);
    m_settingPage = false;
    if (page != m_page) {
        m_page = page;
        emit pageChanged(m_page, pageCount());
    }
    viewport()->update();
}

void TfrxPreview::updatePageFromScroll()
{
    if (m_settingPage || !pageCount())
        return;
    // A page becomes current when its top passes a third of the window: scrolled to 1000 in a
    // window 900 high the mark is 1300, so a page starting at 1200 is already current.
    const double middle = verticalScrollBar()->value() + viewport()->height() / 3.0;
    int page = 1;
    for (int i = 0; i < pageCount(); ++i)
        if (pageRect(i).top() <= middle)
            page = i + 1;
    if (page != m_page) {
        m_page = page;
        emit pageChanged(m_page, pageCount());
    }
}

bool TfrxPreview::find(const QString &text)
{
    if (text.isEmpty() || !pageCount())
        return false;
    // Goes on from the object after the last hit, also when the text has changed since; without a
    // hit it starts at the first page.
    int page = m_foundPage < 0 ? 0 : m_foundPage;
    int object = m_foundPage < 0 ? 0 : m_foundObject + 1;
    // Only the first page visited can start in the middle; the loop step sets the object back to 0
    // for the pages after it.
    for (; page < pageCount(); ++page, object = 0) {
        const QList<TfrxPreparedObject> &objs = m_report->pages.at(page).objects;
        for (; object < objs.size(); ++object)
            if (objs.at(object).kind == TfrxPreparedObject::Text &&
                objs.at(object).text.contains(text, Qt::CaseInsensitive)) {
                m_foundPage = page;
                m_foundObject = object;
                setPageNo(page + 1);
                viewport()->update();
                return true;
            }
    }
    // After a miss the next search starts from the beginning again, and the mark disappears with
    // the repaint.
    m_foundPage = m_foundObject = -1;
    viewport()->update();
    return false;
}

void TfrxPreview::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    if (!pageCount())
        return;
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QRectF visible(QPointF(0, 0), QSizeF(viewport()->size()));
    for (int i = 0; i < pageCount(); ++i) {
        const QRectF r = pageRect(i).translated(offset);
        if (!r.intersects(visible))
            continue;
        // The shadow is painted before the paper, so only a strip of 3 pixels at the right and
        // bottom stays visible.
        p.fillRect(r.translated(3, 3), QColor(0, 0, 0, 80));
        p.fillRect(r, Qt::white);
        p.save();
        p.translate(r.topLeft());
        // Objects that reach beyond the paper are cut off here instead of being drawn over the gap
        // or the next page.
        p.setClipRect(QRectF(QPointF(0, 0), r.size()));
        frxRenderPage(p, m_report->pages.at(i), pixelsPerUnit());
        if (i == m_foundPage && m_foundObject >= 0) {
            // Object rectangles are in report units from the page corner, hence the same scale as
            // for the page itself.
            const QRectF f = m_report->pages.at(i).objects.at(m_foundObject).rect;
            const double s = pixelsPerUnit();
            p.setPen(QPen(QColor(255, 140, 0), 2));
            p.drawRect(QRectF(f.x() * s, f.y() * s, f.width() * s, f.height() * s));
        }
        p.restore();
    }
}

void TfrxPreview::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The fitted zoom decides the content size, so it is settled before the scroll ranges.
    applyMode();
    updateScrollBars();
}

void TfrxPreview::scrollContentsBy(int, int)
{
    // Nothing is shifted here: paintEvent reads the scroll bars itself, so a repaint is enough.
    viewport()->update();
}

void TfrxPreview::wheelEvent(QWheelEvent *e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        // One step up and one step down cancel out: 1 becomes 1.1 and then 1 again. setZoom keeps
        // the limits and leaves the fitting modes.
        setZoom(m_zoom * (e->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
        e->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

// ---- printing ---------------------------------------------------------------------------------

bool frxPrepareWithProgress(TfrxReport &report, QWidget *parent)
{
    // Minimum and maximum of 0 make a busy indicator, as the number of pages is not known
    // beforehand.
    QProgressDialog dialog(QStringLiteral("Формирование отчета"), QStringLiteral("Отмена"), 0, 0, parent);
    dialog.setWindowTitle(QStringLiteral("Формирование отчета"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.reset(); // shown below when preparing takes a while, never for a report made at once
    QElapsedTimer clock;
    clock.start();
    // The earlier callback is called first on each report of progress; frxPrepareToPreview relies
    // on this to show its first page.
    const auto previous = report.progress();
    report.setProgress([&](int pages) {
        if (previous)
            previous(pages);
        if (!dialog.isVisible() && clock.elapsed() >= 500)
            dialog.show();
        if (dialog.isVisible()) {
            dialog.setLabelText(QStringLiteral("Формирование отчета: страниц %1").arg(pages));
            // Preparing holds up this thread, so the window is repainted and a click on cancel
            // arrives only through this call.
            QCoreApplication::processEvents();
        }
        if (dialog.wasCanceled())
            report.terminate();
    });
    // Puts the old callback back on success, cancel and exception alike. The callback refers to
    // locals of this function and must not outlive them; being declared after them, this object is
    // destroyed first.
    struct Restore
    {
        TfrxReport &r;
        std::function<void(int)> p;
        ~Restore() { r.setProgress(std::move(p)); }
    } restore{report, previous};
    try {
        report.prepare();
    } catch (const EAbort &) {
        // Only an abort that follows terminate() counts as a cancel; an EAbort raised for another
        // reason goes on to the caller.
        if (report.terminated())
            return false;
        throw;
    }
    return true;
}

bool frxPrepareToPreview(TfrxReport &report, TfrxPreviewForm *preview)
{
    // The preview only points to this local report, so it has to be detached before the function
    // returns, whichever way that happens.
    TfrxPreparedReport early;
    bool shown = false;
    const auto previous = report.progress();
    report.setProgress([&](int pages) {
        if (previous)
            previous(pages);
        TfrxPreparedPage first;
        // The callback runs many times, but the first page is taken once, as soon as the report
        // can give it.
        if (shown || !report.firstPageSoFar(first))
            return;
        shown = true;
        early.pages = {first};
        early.title = report.m_title;
        preview->setReport(&early);
        // Painted now: the user reads it while the rest is prepared.
        preview->preview()->viewport()->repaint();
    });
    struct Restore
    {
        TfrxReport &r;
        TfrxPreviewForm *p;
        std::function<void(int)> f;
        ~Restore()
        {
            r.setProgress(std::move(f));
            p->setReport(nullptr);
        }
    };
    {
        // The block ends before the finished report is shown; otherwise the destructor would clear
        // the preview again right after.
        Restore restore{report, preview, previous};
        preview->setReport(nullptr);
        if (!frxPrepareWithProgress(report, preview))
            return false;
    }
    preview->setReport(&report.prepared());
    return true;
}

void frxPrint(const TfrxPreparedReport &report, QPrinter &printer)
{
    if (!report.pageCount())
        return;
    // Objects are placed from the corner of the paper, so the origin must be there and not at the
    // printable area.
    printer.setFullPage(true);
    auto sizeOf = [](const TfrxPreparedPage &p) {
        return QPageSize(QSizeF(p.widthMm, p.heightMm), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    };
    // The first page's size has to be set before the painter begins; for later pages it is set
    // before newPage(), which applies it.
    printer.setPageSize(sizeOf(report.pages.first()));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&printer))
        raiseError(QStringLiteral("Не удалось начать печать на принтере %1").arg(printer.printerName()));
    // 0 means that no range was chosen. A choice of 2 to 9 in a report of 5 pages prints 2 to 5.
    int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    int to = printer.toPage() > 0 ? qMin(printer.toPage(), report.pageCount()) : report.pageCount();
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            printer.setPageSize(sizeOf(report.pages.at(i - 1)));
            printer.newPage();
        }
        // Report units are 1/96 inch: a printer of 600 dpi gets 6.25 dots per unit.
        frxRenderPage(painter, report.pages.at(i - 1), printer.resolution() / 96.0);
    }
    painter.end();
}

// ---- the form ------------------------------------------------------------------------------------

TfrxPreviewForm::TfrxPreviewForm(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new QToolBar(this);
    m_preview = new TfrxPreview(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_preview, 1);

    m_bar->addAction(QStringLiteral("Печать"), this, &TfrxPreviewForm::print);
    // Actions put in m_lockable are the ones setLocked disables; printing stays out of the list.
    m_lockable << m_bar->addAction(QStringLiteral("Сохранить"), this, &TfrxPreviewForm::save);
    auto *exportMenu = new QMenu(this);
    for (const TfrxExportFilter &f : frxExportFilters()) {
        const QString ext = f.extension;
        exportMenu->addAction(f.description + QStringLiteral("..."), this, [this, ext] { exportAs(ext); });
    }
    QAction *exportAction = m_bar->addAction(QStringLiteral("Экспорт"));
    exportAction->setMenu(exportMenu);
    // A click anywhere on the button opens the menu, as the export action does nothing by itself.
    if (auto *b = qobject_cast<QToolButton *>(m_bar->widgetForAction(exportAction)))
        b->setPopupMode(QToolButton::InstantPopup);
    m_lockable << exportAction;
    m_bar->addSeparator();
    m_bar->addAction(QStringLiteral("Масштаб 100%"), this, [this] { m_preview->setZoom(1); });
    m_bar->addAction(QStringLiteral("Вся страница"), this, [this] { m_preview->setZoomMode(TfrxPreview::ZoomWholePage); });
    m_bar->addAction(QStringLiteral("Оптимально по ширине"), this,
                     [this] { m_preview->setZoomMode(TfrxPreview::ZoomPageWidth); });
    m_zoomBox = new QComboBox(this);
    m_zoomBox->addItems({QStringLiteral("50%"), QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%")});
    m_zoomBox->setCurrentIndex(1);
    // activated comes from the user's choice only, so the code may set the box without changing
    // the zoom. The percent sign is cut off: "150%" gives 1.5.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int) {
        m_preview->setZoom(m_zoomBox->currentText().chopped(1).toDouble() / 100);
    });
    m_bar->addWidget(m_zoomBox);
    m_bar->addSeparator();
    m_bar->addAction(QStringLiteral("Первая страница"), m_preview, &TfrxPreview::first);
    m_bar->addAction(QStringLiteral("Предыдущая страница"), m_preview, &TfrxPreview::prior);
    m_pageLabel = new QLabel(this);
    m_bar->addWidget(m_pageLabel);
    m_bar->addAction(QStringLiteral("Следующая страница"), m_preview, &TfrxPreview::next);
    m_bar->addAction(QStringLiteral("Последняя страница"), m_preview, &TfrxPreview::last);
    m_bar->addSeparator();
    m_find = new QLineEdit(this);
    m_find->setPlaceholderText(QStringLiteral("Поиск"));
    m_find->setMaximumWidth(180);
    m_bar->addWidget(m_find);
    auto *findAction = new QAction(QStringLiteral("Поиск"), this);
    findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(findAction, &QAction::triggered, this, [this] { m_find->setFocus(); m_find->selectAll(); });
    // The action has no button; adding it to the form is what makes its shortcut work.
    addAction(findAction);
    connect(m_find, &QLineEdit::returnPressed, this, [this] {
        if (!m_preview->find(m_find->text()))
            Ui().message(QStringLiteral("Текст \"%1\" не найден").arg(m_find->text()));
    });
    connect(m_preview, &TfrxPreview::pageChanged, this, [this] { updateLabel(); });
    connect(m_preview, &TfrxPreview::zoomChanged, this, [this](double z) {
        m_zoomBox->setEditText(QStringLiteral("%1%").arg(qRound(z * 100)));
    });
    updateLabel();
}

void TfrxPreviewForm::setReport(const TfrxPreparedReport *report)
{
    m_preview->setReport(report);
    updateLabel();
}

void TfrxPreviewForm::setLocked(bool locked)
{
    for (QAction *a : std::as_const(m_lockable))
        a->setEnabled(!locked);
    // exportAs does not look at the lock, so the PDF options carry it as well.
    if (locked)
        m_pdf.printOnly = true;
}

void TfrxPreviewForm::updateLabel()
{
    m_pageLabel->setText(QStringLiteral(" %1 из %2 ").arg(m_preview->pageNo()).arg(m_preview->pageCount()));
}

void TfrxPreviewForm::print()
{
    if (!m_preview->report())
        return;
    // The hook runs before the dialog, so it is told of a print that the user then cancels, too.
    if (m_before)
        m_before(QStringLiteral("Печать"));
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, m_preview->pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    frxPrint(*m_preview->report(), printer);
}

void TfrxPreviewForm::save()
{
    if (!m_preview->report())
        return;
    const QString file = Ui().chooseSaveFile(QStringLiteral("Сохранить отчет"), m_exportName + QStringLiteral(".fp3"),
                                             QStringLiteral("Подготовленный отчет (*.fp3)"));
    if (!file.isEmpty())
        m_preview->report()->saveToFile(file);
}

void TfrxPreviewForm::exportAs(const QString &kind, bool tell)
{
    if (!m_preview->report())
        return;
    const TfrxExportFilter *filter = frxFindExportFilter(kind);
    if (!filter)
        return;
    if (tell && m_before)
        m_before(filter->description + QStringLiteral("..."));
    QString file = Ui().chooseSaveFile(QStringLiteral("Экспорт отчета"), m_exportName + QLatin1Char('.') + kind,
                                       QStringLiteral("%1 (*.%2)").arg(filter->description, kind));
    if (file.isEmpty())
        return;
    // A name typed without the extension gets it: "Report" becomes "Report.pdf", while
    // "Report.PDF" stays as typed.
    if (!file.endsWith(QLatin1Char('.') + kind, Qt::CaseInsensitive))
        file += QLatin1Char('.') + kind;
    filter->run(*m_preview->report(), file, m_pdf);
}
