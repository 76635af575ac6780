#pragma once
// The dialog implementation of the Ui service for the window program:
// message boxes, input boxes, file dialogs, the tray balloon and a wait window.
#include "ui_service.h"
#include <QPointer>
#include <QSystemTrayIcon>

class QSystemTrayIcon;
class QWidget;
class QLabel;

class WidgetsUi : public IUi
{
public:
    WidgetsUi();  // installs itself
    ~WidgetsUi() override; // restores the previous service

    void message(const QString &text, UiMessageKind kind, const QString &caption) override;
    UiButton ask(const UiQuestion &q) override;
    bool inputBox(const QString &caption, const QString &prompt, QString &value, bool password) override;
    QString chooseOpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &folder, const QString &filter) override;
    void trayBalloon(const QString &title, const QString &text, BalloonKind kind) override;
    bool chooseItem(const QString &caption, const QString &prompt, const QStringList &items, QString &value) override;
    void showWait(const QString &text) override;
    void hideWait() override;

    // The tray icon balloons go to (the main window's); none means no balloons.
    void setTrayIcon(QSystemTrayIcon *icon) { m_tray = icon; }

    // "Text files (*.txt)|*.txt" -> "Text files (*.txt)" for Qt's dialogs.
    static QString qtFilter(const QString &filter);

private:
    IUi *m_previous = nullptr;
    QPointer<QSystemTrayIcon> m_tray;
    QPointer<QWidget> m_wait;
    QPointer<QWidget> m_waitOwner; // the main window, disabled while the wait window is up
    QPointer<QLabel> m_waitLabel;
    int m_waitDepth = 0;
};
