#pragma once
// The login core: checks a user against the users and groups, makes the
// session the main session and fills the login context of the rights.
#include <QString>

class TDMSession;
class TpdUserGroup;

inline const QString kLoginRefusedText = QStringLiteral("Имя пользователя или пароль введены неправильно. Повторите еще раз");
inline const QString kUserBlockedText = QStringLiteral("Пользователь заблокирован. Вход невозможен!");
inline const QString kNewPasswordCaption = QStringLiteral("Изменение пароля");
inline const QString kConfirmPasswordPrompt = QStringLiteral("Подтверждение пароля");
inline const QString kNoPasswordText =
    QStringLiteral("Пароль пользователя не задан. Вход невозможен: обратитесь к администратору.");
inline const QString kPasswordMismatchText = QStringLiteral("Пароль и его подтверждение не совпадают!");

// Looks the user up by name and checks the password, at the cost of one
// password check whether the name exists or not. A refused login disconnects
// and frees Session, then raises the refusal text: an unknown name, a wrong
// password and a group give kLoginRefusedText; a user who is not active
// (deleted, blocked) or of type "8" gives kUserBlockedText. Nobody logs in
// with an empty password (kLoginRefusedText), and a user without a stored
// password is refused (kNoPasswordText): his first password is given by the
// administrator, never by whoever logs in first with his name. A stored
// password of the older scrambled form is replaced by its hash at this login. Then the identifier
// block is reset, Session becomes the main session, its user name the user's,
// and the identifier step is read from the common INC_OBJECT_ID.
void LoginUser(TDMSession *Session, const QString &UserName, const QString &Password);
// The refusal text for a record that cannot log in (none, a group: kLoginRefusedText;
// a blocked or inactive user: kUserBlockedText; a user without a stored
// password: kNoPasswordText); empty when it may.
QString LoginRefusal(TpdUserGroup *User);

// A change of user within the logged-in database. CheckSwitchPassword
// compares the typed password with the user's (an older stored form is
// replaced by its hash); SwitchLoginUser then makes the user the logged-in one:
// the main session is rolled back and connected again with the same database
// account, the login context is forgotten and the identifier block reset.
bool CheckSwitchPassword(TpdUserGroup *User, const QString &Password);
void SwitchLoginUser(TpdUserGroup *User);

// After a login: the identifier mode (common USE_SEPARETE_ID), the user's rights
// entries and every refinement row.
void LoginAndSetUp();
// All users and groups, all membership rows and the root node (-1) with its children.
void LoadTaskTree();
// Forgets the login context and the main session (the session itself is the caller's).
void Logout();
