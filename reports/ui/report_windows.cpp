/*
 * Opens, closes and pages through report windows, and fills in the options of their PDF files.
 * ShowReportWindow finds the MDI area through ReportMainWindow and falls back to a free window.
 * CloseReportWindowLater therefore handles a form with a sub-window frame as well as one without.
 */
#include "report_windows.h"
#include "form_base.h"
#include "form_report_info.h"
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

QWidget *ReportMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->findChild<QMdiArea *>() && w->isVisible())
            return w;
    return nullptr;
}

void ShowReportWindow(TFormBase *Form)
{
    Form->setAttribute(Qt::WA_DeleteOnClose);
    QWidget *main = ReportMainWindow();
    QMdiArea *area = main ? main->findChild<QMdiArea *>() : nullptr;
    if (!area) {
        Form->setWindowFlags(Qt::Window);
        Form->show();
        Form->activateWindow();
        return;
    }
    QMdiSubWindow *w = area->addSubWindow(Form);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(Form->windowTitle());
    w->showMaximized();
}

void CloseReportWindowLater(TFormBase *Form)
{
    QPointer<QWidget> target = qobject_cast<QMdiSubWindow *>(Form->parentWidget());
    if (!target)
        target = Form;
    // The zero timer lets the handler now running return before the window closes; the guarded
    // pointer covers a window destroyed in the meantime.
    QTimer::singleShot(0, target, [target] {
        if (target)
            target->close();
    });
}

void StepPage(QTabWidget *Pages, int By)
{
    // Hidden tabs are stepped over: from tab 0 with By 1 and tab 1 hidden, tab 2 is selected. With
    // no shown tab that way, the current one stays.
    for (int i = Pages->currentIndex() + By; i >= 0 && i < Pages->count(); i += By)
        if (Pages->isTabVisible(i)) {
            Pages->setCurrentIndex(i);
            return;
        }
}

TfrxPdfOptions ReportPdfOptions(const TpdReportInfo *Info)
{
    TfrxPdfOptions o;
    o.title = Info ? Info->Name() : QString();
    o.author = QStringLiteral("Tarviso");
    o.subject = QStringLiteral("Tarviso PDF export");
    o.creator = o.producer = QStringLiteral("Tarviso");
    o.printOnly = Info && Info->IsCanEdit() == 1;
    return o;
}
