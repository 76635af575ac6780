#pragma once
// Login frames: one panel per database kind that the login window places on
// itself, each with a connector that turns its fields into session parameters.
#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QToolButton;
class TDMSession;
class TDMObjectFactory;
class TFrameLogin;

// The registry of frame classes, in registration order.
using TLoginFrameMaker = TFrameLogin *(*)(QWidget *Owner);
struct TLoginFrameClass
{
    QString FactoryType;   // "INTERBASE", "ORACLE"
    TLoginFrameMaker Make;
    TDMObjectFactory *(*Factory)();
};
void RegisterLoginFrame(const TLoginFrameClass &Class);
void UnregisterLoginFrame(const QString &FactoryType);
const QList<TLoginFrameClass> &LoginFrames();

class TFrameLogin : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameLogin(QWidget *Owner, const QString &Name);
    ~TFrameLogin() override;

    virtual QString GetFactoryType() const = 0;
    virtual TDMObjectFactory *GetObjectFactory() const = 0;
    // Connects Session with the frame's fields.
    virtual void Connect(TDMSession *Session) = 0;
    // Loads the saved fields (the login window asks); they are saved when the frame closes.
    virtual void LoadSettings();
    virtual void SaveSettings();
    // "Software\Tarviso\Велтра 3\ROOT\<owner class>_<frame name>".
    QString StorageKey() const;

protected:
    void addRecent(QComboBox *Combo, const QString &Text);
    void saveCombo(const QString &Prefix, QComboBox *Combo);
    void loadCombo(const QString &Prefix, QComboBox *Combo);
    bool m_russian = true;
};

class TFrameSDIBLogin : public TFrameLogin
{
    Q_OBJECT
public:
    explicit TFrameSDIBLogin(QWidget *Owner);
    QString GetFactoryType() const override { return QStringLiteral("INTERBASE"); }
    TDMObjectFactory *GetObjectFactory() const override;
    void Connect(TDMSession *Session) override;
    void LoadSettings() override;
    void SaveSettings() override;

    QString ServerName() const;
    void SetServerName(const QString &Text);

    // The database offered before anything is typed: the one this user last used
    // with this installation, else [IB] ServerName of the program's ini file,
    // else the default local database.
    static QString OfferedDatabase();
    // Makes Database the one offered next (and the first of the recent list).
    static void RememberDatabase(const QString &Database);
    // "<program folder>/DB/veltra.fdb"; under the user's data folder when the
    // program folder is not writable.
    static QString DefaultLocalDatabase();

    // "\\srv\data\main.gdb" -> "srv:main"; other paths stay as they are.
    static QString DatabaseTextFromPath(const QString &Path);

    QLabel *lblServerName, *lblUserName, *lblPassword, *lbHelp;
    QComboBox *edServerName;
    QToolButton *btnChoose;
    QLineEdit *edUserName, *edPassword;
    QGroupBox *GroupBox1;
    QPushButton *btnSave, *btnRestore;

    void ChooseDatabase();
    void Backup();
    void Restore();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    static QString installationDatabase();
    static bool rememberedHere(QSettings &S, const QString &Key);
};

class TFrameSDORALogin : public TFrameLogin
{
    Q_OBJECT
public:
    explicit TFrameSDORALogin(QWidget *Owner);
    QString GetFactoryType() const override { return QStringLiteral("ORACLE"); }
    TDMObjectFactory *GetObjectFactory() const override;
    void Connect(TDMSession *Session) override;
    void LoadSettings() override;
    void SaveSettings() override;

    QLabel *lblUserName, *lblPassword, *lblServerName;
    QLineEdit *edUserName, *edPassword;
    QComboBox *edServerName;
};

// Connectors: replace the session's parameters and connect it. A connection
// failure is shown by the kind's error window and ends in a silent abort.
class TLoginSqlSdIBConnect
{
public:
    static QStringList Params(const QString &User, const QString &Server, const QString &Password);
    static void Connect(TDMSession *Session, const QString &User, const QString &Server, const QString &Password);
};
class TLoginSqlSdOraConnect
{
public:
    static QStringList Params(const QString &User, const QString &Server, const QString &Password);
    static void Connect(TDMSession *Session, const QString &User, const QString &Server, const QString &Password);
};

// Registers the two frames (the framework's window module).
void registerFrameworkUiModule();
