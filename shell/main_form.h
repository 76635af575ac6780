#pragma once
// The main window: start-up, login and set-up, the task tree, closing.
#include "shell_settings.h"
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QSystemTrayIcon;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmLoading;
class TFormInternalLogin;
class TpdTree;

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *Parent = nullptr);
    ~TMainForm() override;

    // The start-up: settings files, modules, first database, login and set-up.
    // False when the program has to end; ExitCode() tells how.
    bool FormCreate();
    int ExitCode() const { return m_exitCode; }

    // Closes what belongs to the previous login, logs in and sets the window up
    // for the new user. False when nobody logged in and the program ends.
    bool LoginAndSetUp(bool SwitchUser, TFormInternalLogin *LoginWindow);
    // Rebuilds the tree of the nodes the user may open; NodeID 0 selects the saved node.
    void LoadTaskTree(qint64 NodeID);
    // Opens or activates the window of Node. A class that no module registered opens nothing.
    void OpenNodeForm(TpdTree *Node, const QString &Caption = QString());
    static QString NodeWindowName(qint64 ID);
    TpdTree *SelectedNode() const;

    // The first database: created when missing, then its first administrator.
    bool PrepareFirstDatabase();
    // Asks "Выйти из программы?"; true when the program may close.
    bool FormCloseQuery();

    // Windows of tree nodes come from the form registry (a later module); until
    // one is installed, no node opens a window.
    static std::function<QWidget *(TpdTree *Node, QWidget *Owner)> &FormFactory();
    // The fiscal-register check after login; run only in fiscal mode. The cash
    // register subsystem installs it.
    static std::function<void(TMainForm *)> &FiscalRegisterCheck();

    TMainSettings Settings;
    TUpgradeSettings Upgrade;
    TSettingsXml Store;
    bool FiscalMode = false;
    qint64 LastTreeId = -1;

    QMdiArea *MdiArea;
    QTreeWidget *TreeView;
    QLabel *StatusUser, *StatusOrg, *StatusText;
    QAction *aCheckProgram, *aCheckReports, *aCheckBase, *aExit, *aRefresh, *aSwitchUser;
    QSystemTrayIcon *TrayIcon;
    QPointer<TfrmLoading> Splash;

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void loadModules();
    void AddTreeChildren(TpdTree *Node, QTreeWidgetItem *Item);
    void SelectTreePath(QTreeWidgetItem *Item);
    void FormClose();
    void saveLayout();
    QString userKey() const;
    void checkVersion();
    void step(const QString &Text);

    int m_exitCode = 0;
    bool m_opening = false;
    bool m_closeConfirmed = false;
    bool m_closing = false;
};

// The main window of the process (set at start-up).
TMainForm *MainForm();
// Compares two versions number by number ("3.2.10.1" is newer than "3.2.9.11").
int CompareVersions(const QString &A, const QString &B);
