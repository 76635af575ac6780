#pragma once
// The login core: checks a user against the users and groups, makes the
// session the main session and fills the login context of the rights.
#include <QString>

class TDMSession;

inline const QString kLoginRefusedText = QStringLiteral("Имя пользователя или пароль введены неправильно. Повторите еще раз");
inline const QString kUserBlockedText = QStringLiteral("Пользователь заблокирован. Вход невозможен!");

// Looks the user up by name and checks the password. A refused login
// disconnects and frees Session, then raises the refusal text: an unknown name,
// a wrong or empty password and a group give kLoginRefusedText; a user who is
// not active (deleted, blocked) or of type "8" gives kUserBlockedText. A stored
// password of the older scrambled form is replaced by its hash at this login.
// Then Session becomes the main session, its user name the user's, and the
// identifier step is read from the common INC_OBJECT_ID.
void LoginUser(TDMSession *Session, const QString &UserName, const QString &Password);
// After a login: the identifier mode (common USE_SEPARETE_ID), the user's rights
// entries and every refinement row.
void LoginAndSetUp();
// All users and groups, all membership rows and the root node (-1) with its children.
void LoadTaskTree();
// Forgets the login context and the main session (the session itself is the caller's).
void Logout();
