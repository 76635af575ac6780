/*
 * Shows the program's dialogs with Qt widgets and makes itself the current Ui service for as long
 * as it lives. Dialogs are modal, take the active window as parent and return when the user
 * answers. The wait window is different: showWait and hideWait are counted and must be paired, and
 * the main window stays disabled between the first and the last of them. Windows that others may
 * delete are held in QPointer, so they read as null afterwards.
 */
#include "widgets_ui.h"
#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

// Instances must be destroyed in the reverse order of creation, since each puts back the service
// it found.
WidgetsUi::WidgetsUi() { m_previous = setUi(this); }

WidgetsUi::~WidgetsUi()
{
    // Null if the main window, its parent, has already deleted it, so it is not freed twice.
    delete m_wait;
    setUi(m_previous);
}

// Null when no window of the program is active; the dialog then has no parent.
static QWidget *dialogParent() { return QApplication::activeWindow(); }

// The width a window needs for its whole title beside the frame's buttons:
// a small dialog would have the window manager cut it.
static int titleWidth(const QString &Title)
{
    return QFontMetrics(QApplication::font()).horizontalAdvance(Title) + 140;
}

// A message box takes its size from its layout, so a plain resize would not hold. A spacer of no
// height in a new last row, across all columns, forces the width instead. The title must be set
// before this call.
static void fitTitle(QMessageBox &Box)
{
    if (auto *grid = qobject_cast<QGridLayout *>(Box.layout()))
        grid->addItem(new QSpacerItem(titleWidth(Box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

void WidgetsUi::message(const QString &text, UiMessageKind kind, const QString &caption)
{
    // Kinds not named in the switch keep this icon.
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case UiMessageKind::Warning: icon = QMessageBox::Warning; break;
    case UiMessageKind::Error: icon = QMessageBox::Critical; break;
    case UiMessageKind::Confirmation: icon = QMessageBox::Question; break;
    default: break;
    }
    QMessageBox box(icon, caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text,
                    QMessageBox::Ok, dialogParent());
    fitTitle(box);
    box.exec();
}

UiButton WidgetsUi::ask(const UiQuestion &q)
{
    // The default button also picks the set: Ok gives Ok and Cancel, anything else gives Yes and
    // No. The flags then add to it, so default No with both flags shows Yes, No, Cancel and Yes to
    // All.
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (q.defaultButton == UiButton::Ok)
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
    if (q.withCancel)
        buttons |= QMessageBox::Cancel;
    if (q.withYesToAll)
        buttons |= QMessageBox::YesToAll;
    QMessageBox box(QMessageBox::Question, q.caption.isEmpty() ? QStringLiteral("Вопрос") : q.caption, q.text,
                    buttons, dialogParent());
    switch (q.defaultButton) {
    case UiButton::Ok: box.setDefaultButton(QMessageBox::Ok); break;
    case UiButton::Cancel: box.setDefaultButton(QMessageBox::Cancel); break;
    case UiButton::No: box.setDefaultButton(QMessageBox::No); break;
    default: box.setDefaultButton(QMessageBox::Yes); break;
    }
    fitTitle(box);
    switch (box.exec()) {
    case QMessageBox::Ok: return UiButton::Ok;
    case QMessageBox::Yes: return UiButton::Yes;
    case QMessageBox::YesToAll: return UiButton::YesToAll;
    case QMessageBox::No: return UiButton::No;
    default: return UiButton::Cancel;
    }
}

// The value is the starting text and changes only when the user accepts. An accepted empty text
// still returns true, unlike in chooseItem.
bool WidgetsUi::inputBox(const QString &caption, const QString &prompt, QString &value, bool password)
{
    QInputDialog d(dialogParent());
    d.setWindowTitle(caption);
    d.setLabelText(prompt);
    d.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    d.setTextValue(value);
    // The dialog's layout sets its own minimum size when shown: widen the field instead.
    if (auto *edit = d.findChild<QLineEdit *>())
        edit->setMinimumWidth(titleWidth(caption));
    if (d.exec() != QDialog::Accepted)
        return false;
    value = d.textValue();
    return true;
}

bool WidgetsUi::chooseItem(const QString &caption, const QString &prompt, const QStringList &items, QString &value)
{
    bool ok = false;
    // A value not in the list has index -1, which qMax turns into 0, so the first item is
    // preselected. The list cannot be edited.
    const QString r = QInputDialog::getItem(dialogParent(), caption, prompt, items, qMax(0, int(items.indexOf(value))), false, &ok);
    if (ok)
        value = r;
    return ok && !r.isEmpty();
}

// For example, "Docs|*.doc;*.txt|All (x)|*.*" becomes "Docs (*.doc *.txt);;All (*.*)": text
// already in brackets gives way to the real masks, because Qt filters by what the brackets hold.
QString WidgetsUi::qtFilter(const QString &filter)
{
    // Pairs of "caption|mask"; Qt wants the caption with the masks in brackets.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Needs both halves of a pair, so a last caption without a mask is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts[i].trimmed();
        const QString masks = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!caption.contains(QLatin1Char('(')))
            caption += QStringLiteral(" (") + masks + QLatin1Char(')');
        else
            caption = caption.left(caption.indexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") + masks + QLatin1Char(')');
        out << caption;
    }
    // Text without "|" yields no pair and is passed on as it stands.
    return out.isEmpty() ? filter : out.join(QStringLiteral(";;"));
}

QString WidgetsUi::chooseOpenFile(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(dialogParent(), caption, folder, qtFilter(filter));
}

QString WidgetsUi::chooseSaveFile(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getSaveFileName(dialogParent(), caption, folder, qtFilter(filter));
}

void WidgetsUi::trayBalloon(const QString &title, const QString &text, BalloonKind kind)
{
    if (!m_tray || !QSystemTrayIcon::isSystemTrayAvailable() || !m_tray->isVisible())
        return;
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::NoIcon;
    switch (kind) {
    case BalloonKind::Info: icon = QSystemTrayIcon::Information; break;
    case BalloonKind::Warning: icon = QSystemTrayIcon::Warning; break;
    case BalloonKind::Error: icon = QSystemTrayIcon::Critical; break;
    default: break;
    }
    // The time is in milliseconds, and a desktop may choose its own.
    m_tray->showMessage(title, text, icon, 10000);
}

void WidgetsUi::showWait(const QString &text)
{
    // Two calls need two hideWait calls; the inner one just changes the text of the window already
    // up.
    ++m_waitDepth;
    if (!m_wait) {
        // The main window waits disabled under the wait window until the last use ends.
        QMainWindow *main = nullptr;
        // With several visible main windows the last one found is taken; with none the wait window
        // has no parent and is centred on the screen.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMainWindow *>(w); m && m->isVisible())
                main = m;
        m_wait = new QWidget(main, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_wait->setWindowTitle(text);
        auto *lay = new QVBoxLayout(m_wait);
        m_waitLabel = new QLabel(m_wait);
        m_waitLabel->setAlignment(Qt::AlignCenter);
        m_waitLabel->setMinimumSize(280, 60);
        lay->addWidget(m_waitLabel);
        m_wait->setObjectName(QStringLiteral("waitWindow"));
        m_wait->setAttribute(Qt::WA_StyledBackground);
        m_wait->setStyleSheet(QStringLiteral("#waitWindow{background:#fff8dc;border:1px solid #888;}"));
        m_waitOwner = main;
        if (main)
            main->setEnabled(false);
        // A window of its own stays enabled (and readable) over the disabled main window.
        m_wait->setEnabled(true);
    }
    m_waitLabel->setText(text);
    // Sized before it is centred, because the position is worked out from the new size.
    m_wait->adjustSize();
    const QRect area = m_waitOwner ? m_waitOwner->frameGeometry() : QApplication::primaryScreen()->availableGeometry();
    m_wait->move(area.center() - m_wait->rect().center());
    m_wait->show();
    m_wait->raise();
    // Lets the window paint before the caller goes on with long work. Clicks and keys are held
    // back, but timers and other events do run here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WidgetsUi::hideWait()
{
    if (!m_wait)
        return;
    if (m_waitDepth > 0)
        --m_waitDepth;
    if (m_waitDepth > 0)
        return;
    // Enabled before the wait window goes, so that the main window can take the activation back.
    if (m_waitOwner)
        m_waitOwner->setEnabled(true);
    delete m_wait.data();
    m_waitOwner = nullptr;
}
