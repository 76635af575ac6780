#pragma once
// Tests of the logged-in user's standing, the developer mode, the department
// chosen in the main window, a message routine for window and console runs,
// and the text scrambler of stored settings.
#include "fw_types.h"
#include <QString>

class TpdTree;

// Direct membership of the logged-in user in the named groups. Developer mode
// widens IsAdministrator only for users who are administrators through a nested
// group; it never makes anybody else one.
bool IsAdministrator();
bool IsAccountant();
bool IsFRAdministrator();
bool IsFRPowerUser();
// Task-tree administrator of the node (its own entries, else the nearest ancestor's).
bool IsTreeAdmin(TpdTree *Node);

bool DeveloperMode();
// Switches the developer mode of the logged-in user. Turning it on is refused
// for users outside ADMINISTRATORS ("Режим разработчика доступен только
// администраторам.") and, when a developer password is set (common constant
// DEVELOPER_PASSWORD, a password hash), for a wrong password ("Неверный пароль.").
void SetDeveloperMode(bool On, const QString &Password = QString());
// Stores the developer password as a hash; an empty text removes it.
bool SetDeveloperPassword(const QString &Password);
// Leaving the session or logging in again turns the mode off.
void ResetDeveloperMode();

TObjectID CurrentPdrID();
void SetCurrentPdrID(TObjectID ID);

// To standard output in a console run (no QApplication), else the message box.
void OutputMessage(const QString &Text);

// Obfuscation, not protection: a fixed one-to-one byte mapping shared by every
// installation, written as two upper-case hexadecimal digits per WIN1251 byte.
QString ScrambleText(const QString &Text);
QString UnscrambleText(const QString &Text);
// A password kept in a settings file: "*" and its scrambled text. A text
// without the mark was typed there by hand and is taken as it is.
QString KeptPassword(const QString &Password);
QString PasswordFromKept(const QString &Kept);
bool IsPasswordInClear(const QString &Kept);
