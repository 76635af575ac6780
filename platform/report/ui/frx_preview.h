#pragma once
// The preview of a prepared report: pages one under another, zoom and paging,
// search; and a form around it with the tool bar of the report windows
// (print, save, exports, zoom, pages, search).
#include "frx_export.h"
#include "frx_prepared.h"
#include <QAbstractScrollArea>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QToolBar;

class TfrxPreview : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum ZoomMode { ZoomFixed, ZoomWholePage, ZoomPageWidth };

    explicit TfrxPreview(QWidget *parent = nullptr);

    // The report is not owned; it must live while it is shown.
    void setReport(const TfrxPreparedReport *report);
    const TfrxPreparedReport *report() const { return m_report; }

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);       // 1 = 100 %
    ZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(ZoomMode mode); // whole page and page width follow the window's size

    int pageCount() const;
    int pageNo() const { return m_page; } // from 1; 0 without pages
    void setPageNo(int page);
    void first() { setPageNo(1); }
    void prior() { setPageNo(m_page - 1); }
    void next() { setPageNo(m_page + 1); }
    void last() { setPageNo(pageCount()); }

    // Finds the text (case-insensitive) after the last found object, shows its
    // page and marks it; false when there is no more.
    bool find(const QString &text);

signals:
    void pageChanged(int page, int count);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    double pixelsPerUnit() const;
    QRectF pageRect(int index) const; // in content pixels
    void updateScrollBars();
    void applyMode();
    void updatePageFromScroll();

    const TfrxPreparedReport *m_report = nullptr;
    double m_zoom = 1;
    ZoomMode m_mode = ZoomFixed;
    int m_page = 0;
    int m_foundPage = -1;
    int m_foundObject = -1;
    bool m_settingPage = false;
};

// Prints the pages on the printer (every page at its paper size).
void frxPrint(const TfrxPreparedReport &report, QPrinter &printer);

class TfrxReport;
// Prepares the report; when that takes a while, a window "Формирование
// отчета" tells the pages made and offers to cancel. False when the user
// cancelled (the pages prepared before stay); errors pass on.
bool frxPrepareWithProgress(TfrxReport &report, QWidget *parent = nullptr);

class TfrxPreviewForm;
// Prepares the report into the preview as frxPrepareWithProgress does, and
// shows its first page as soon as that page is made, so that a long report
// can be read while the rest is prepared; the whole report shows when it is
// ready. False when the user cancelled (the preview is then empty).
bool frxPrepareToPreview(TfrxReport &report, TfrxPreviewForm *preview);

// The preview with its tool bar. Exports ask for a file name through the
// program's Ui service; the PDF options are the caller's.
class TfrxPreviewForm : public QWidget
{
    Q_OBJECT
public:
    explicit TfrxPreviewForm(QWidget *parent = nullptr);
    void setReport(const TfrxPreparedReport *report);
    TfrxPreview *preview() const { return m_preview; }
    QToolBar *toolBar() const { return m_bar; }
    void setPdfOptions(const TfrxPdfOptions &o) { m_pdf = o; }
    // Locked reports can be printed only: save and the exports are disabled.
    void setLocked(bool locked);
    // The base of the export file names ("Name" + FileSuffix).
    void setExportName(const QString &name) { m_exportName = name; }

    // Told before every print ("Печать") and export (the export menu's
    // caption) with that text; an exception it raises stops the output.
    void setBeforeOutput(std::function<void(const QString &operation)> hook) { m_before = std::move(hook); }

    void print();          // with the print dialog
    void save();           // the prepared report (.fp3)
    // Through one of frxExportFilters(); Tell: whether the hook is told first.
    void exportAs(const QString &extension, bool tell = true);

private:
    void updateLabel();
    TfrxPreview *m_preview;
    QToolBar *m_bar;
    QLabel *m_pageLabel;
    QComboBox *m_zoomBox;
    QLineEdit *m_find;
    QList<QAction *> m_lockable;
    TfrxPdfOptions m_pdf;
    QString m_exportName;
    std::function<void(const QString &)> m_before;
};
