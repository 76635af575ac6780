#pragma once
// The login window: user name and password of the program, the database
// kind and that kind's login frame.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TFrameLogin;

class TFormInternalLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TFormInternalLogin(QWidget *Owner = nullptr);
    ~TFormInternalLogin() override;

    QLineEdit *GUserName, *GUserPassword;
    QComboBox *cbFactoryType;
    QLabel *lblFactoryType, *lblUserName, *lblPassword;
    QWidget *ServerLoginPanel, *PanelInfo;
    QLabel *lbMainInfo, *lblVersion, *lbProgress;
    QProgressBar *ProgressBar1;
    QPushButton *btMore, *btnOK, *btnCancel;

    TFrameLogin *Frame() const { return m_frame; }
    QString Title() const { return m_title; }

    // The database kind the window selects first: the one chosen last.
    static QString SavedFactoryType();
    // The user name the window shows next (the first administrator of a new database).
    static void RememberUserName(const QString &Name);
    void CreateLogins();
    // Reads the remembered user name and database again: a first start has just made them.
    void ReloadSettings();
    void cbFactoryTypeChange();
    // Logs in through the shown frame; raises on failure.
    void DoLogin(const QString &UserName, const QString &Password);
    // Selects Type and logs in with GUser and GPassWord; false when no frame answers Type.
    bool SelectFactoryType(const QString &Type);
    void AutoFillLogin(const QString &Type, const QString &User, const QString &Password);
    void btMoreClick();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;

private:
    void saveProperties();
    TFrameLogin *m_frame = nullptr;
    int m_frameIndex = -1;
    bool m_russian = true;
    QString m_title;
};

// RunLogin: the [AUTOLOGIN] section, else the window shown modally. True when a user logged in.
bool RunLogin(TFormInternalLogin *LoginWindow);
// The window kept for unattended logins made without a given window.
TFormInternalLogin *AutoLoginWindow();
// How the login window is shown modally (tests script it).
std::function<int(TFormInternalLogin *)> &LoginWindowExec();
// Ends the program when the login is cancelled with nobody logged in.
std::function<void()> &LoginCancelledExit();
