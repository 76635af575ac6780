#pragma once
// "Изменение пароля": a new password twice; with the current one first when a
// user changes his own. The one way a user changes his own password, from the
// main window's command and from the users list alike.
#include "form_base.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFormChangePassword : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormChangePassword)
public:
    TFormChangePassword(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 0; }
    // True on OK, with the typed texts.
    static bool AskNewPassword(QString &Password, QString *Current = nullptr);

    void SetUp(bool AskCurrent);
    void OKClick();

    QLabel *lbCurrent, *lbPassword;
    QLineEdit *edCurrent, *edPassword, *edConfirm;
    QPushButton *btOK, *btCancel;
};

// The logged-in user changes his own password: refused before the dialog
// unless he may (CheckCanChangeOwnPassword); the dialog asks the current
// password and the new one twice; stored and committed. False when cancelled.
bool ChangeOwnPasswordByDialog();
