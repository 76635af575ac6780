#pragma once
// What the parts of the main window (main_form*.cpp) share.
#include "ui_service.h"
#include "veltra_error.h"
#include <QIcon>
#include <QString>

// Runs a command of the main window: its errors are shown, never thrown into Qt.
template <class F> void guarded(F &&Command)
{
    try {
        Command();
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

// A text of the shell in the current language: the language file's text of
// Id, else Russian or English as the locale is.
QString ShellText(const char *Id, const QString &Russian, const QString &English);

// A tool-bar picture drawn from a symbol of the interface font.
QIcon glyphIcon(const QString &Glyph);

// The item role that carries a tree item's node.
inline constexpr int kNodeRole = Qt::UserRole + 1;
