/*
 * Stands between Qt's event loop and the event handlers, so that an exception from a handler does
 * not unwind through the loop. The catch clauses sort it by type, and the boxes go through
 * showError, whose m_showing flag is tested first to keep a second box from opening.
 */
#include "veltra_application.h"
#include "log_categories.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QScopedValueRollback>

TVeltraApplication::TVeltraApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TVeltraApplication::notify(QObject *Receiver, QEvent *Event)
{
    // Taken before the handler runs: it may delete the receiver and then fail.
    const char *receiverClass = Receiver ? Receiver->metaObject()->className() : "none";
    const int eventType = Event ? int(Event->type()) : 0;
    QString programmingError;
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const EAbort &) {
        return false;
    } catch (const EVeltraError &e) {
        if (m_showing)
            qCWarning(lcErrors, "Not shown while another message is up: %s", qPrintable(e.message()));
        else
            showError(e.message());
        return false;
    } catch (const std::exception &e) {
        programmingError = QString::fromUtf8(e.what());
    } catch (...) {
        programmingError = QStringLiteral("unknown exception");
    }
    qCCritical(lcErrors, "%s (event %d to %s)", qPrintable(programmingError), eventType, receiverClass);
    if (!m_showing && !m_shownProgrammingErrors.contains(programmingError)) {
        // Entered before the box opens and keyed by text alone: the same text from another
        // receiver is logged but not shown again.
        m_shownProgrammingErrors.insert(programmingError);
        showError(QStringLiteral("Внутренняя ошибка программы: ") + programmingError);
    }
    return false;
}

void TVeltraApplication::showError(const QString &Text)
{
    // Put back even if message throws; otherwise later errors would only be logged.
    const QScopedValueRollback<bool> showing(m_showing, true);
    Ui().message(Text, UiMessageKind::Error);
}
