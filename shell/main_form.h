#pragma once
// The main window: start-up, login and set-up, the task tree, closing.
#include "shell_settings.h"
#include "fw_types.h"
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QSystemTrayIcon;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TpdUserGroup;
class TSDSession;
class TfrmLoading;
class TFormInternalLogin;
class TpdTree;
struct TFormClass;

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
    // for the new user. False when nobody logged in and the program ends. A
    // switch of user chooses the user first: cancelled, it changes nothing.
    bool LoginAndSetUp(bool SwitchUser, TFormInternalLogin *LoginWindow);
    // Rebuilds the tree of the nodes the user may open; NodeID 0 selects the saved node.
    void LoadTaskTree(qint64 NodeID);
    // Opens or activates the window of Node (main_form_windows.cpp). A class
    // that no module registered opens nothing.
    void OpenNodeForm(TpdTree *Node, const QString &Caption = QString());
    static QString NodeWindowName(qint64 ID);
    TpdTree *SelectedNode() const;

    // The first database: created when missing, an empty one given the
    // program's tables when the user agrees, then its first administrator.
    bool PrepareFirstDatabase();
    // Asks "Выйти из программы?"; true when the program may close.
    bool FormCloseQuery();
    // Closes the windows and the main window as "Выйти из программы?" answered
    // with yes would (SIGTERM, the end of the session).
    void CloseWithoutQuestions();

    // The chooser of the user to switch to (the users reference book); returns
    // the chosen identifier, 0 when cancelled.
    static std::function<qint64(TMainForm *)> &ChooseUserHook();
    // The fiscal-register check after login; run only in fiscal mode. The cash
    // register subsystem installs it.
    static std::function<void(TMainForm *)> &FiscalRegisterCheck();

    TMainSettings Settings;
    TUpgradeSettings Upgrade;
    TSettingsXml Store;
    qint64 LastTreeId = -1;

    // ---- the set-up after login (each step its own function)
    void ShowWorkDate();
    void ShowWorkPeriod();
    void FillDepartments();
    // The session's progress callback: the status bar's progress and texts.
    void ShowSessionProgress(const QString &Text, int Percent, int Count);
    // One image per stored icon, in identifier order; a node shows IconID - 1.
    void LoadTreeIcons();
    void UpdateAdminCommands();
    void UpdateDeveloperModeItems();
    // The bars "Дерево задач", "База" and "Фильтр" as the user's constants say.
    void ShowBars();
    // The user's saved place of each tool bar: its row and place when docked,
    // its position and size when floating; a value not saved leaves that
    // setting as it is. SaveBarLayouts writes them (before a change of user and at close).
    void ApplyBarLayouts();
    void SaveBarLayouts();
    // The date filter of the bar "Фильтр" from the user's constants.
    void ShowFilterDates();

    // ---- the user's new messages
    // Announces the first unread message of the logged-in user in a tray
    // balloon and marks it as shown (the caller commits).
    bool FindUserMessages();
    void ShowNewMessageBalloon(const QString &Title, const QString &Text, int Kind, TObjectID RecipientID,
                               TDateTime Date);
    // A click on the balloon: the message counts as read on the work date, and the next one is announced.
    void CoolTrayIcon1BalloonHintClick();

    // ---- commands
    void dxBarWarkDateChange();
    void dxBarDateBegChange();
    void dxBarDateEndChange();
    void dxBarPdrChange();
    void dxBarFilterFromChange();
    void dxBarButtonQDLAdminClick();
    // "Изменить пароль": the user's own, with the present one first.
    void btChangePassClick();
    // "Подключить базу данных": a new login with the full login dialog.
    void dxBarButtonChangeBDClick();
    void dxBarButtonLoadDefaultClick();
    void dxBarButtonConnectClick();
    void miTreeDeleteClick();
    void pmOpenNodesClick();
    // Dragging a node onto another puts it there (administrators only).
    bool CanDropNode(QTreeWidgetItem *Dragged, QTreeWidgetItem *Target) const;
    void DropNode(QTreeWidgetItem *Dragged, QTreeWidgetItem *Target);
    TpdTree *NodeOf(QTreeWidgetItem *Item) const;

    QMdiArea *MdiArea;
    QTreeWidget *TreeView;
    QLabel *StatusUser, *StatusOrg, *StatusText, *StatusCount;
    QProgressBar *StatusProgress;
    QDateEdit *dxBarWarkDate, *dxBarDateBeg, *dxBarDateEnd, *dxBarFilterFrom, *dxBarFilterTo;
    QComboBox *dxBarPdr;
    QToolBar *TreeBar, *BaseBar, *FilterBar;
    QMenu *AdminMenu, *pmDeveloper;
    QAction *aCheckProgram, *aCheckReports, *aCheckBase, *aExit, *aRefresh, *aSwitchUser, *aChangePass, *aChangeBD, *dxBarAbout;
    QMenu *mFile, *mUpdates;
    QAction *miTreeDelete, *miTreeProperties, *dxBarButtonQDLAdmin, *biIsQdlAdmin, *dxBarButtonLoadDefault, *pmOpenNodes;
    QSystemTrayIcon *TrayIcon;
    QPointer<TfrmLoading> Splash;
    // One button per open window of the tree, in opening order.
    QToolBar *WindowsBar = nullptr;
    QList<QIcon> TreeImages;

protected:
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    // ---- opening the windows of the tree (main_form_windows.cpp)
    bool reuseFilterWindow(TpdTree *Node);
    bool activateNodeWindow(TpdTree *Node, const QString &Caption);
    const TFormClass *nodeFormClass(TpdTree *Node);
    void closeLeastRecentWindow();
    void addWindowButton(QMdiSubWindow *Window, TpdTree *Node);
    void setWindowButton(QMdiSubWindow *Window, TpdTree *Node);
    void updateWindowsBar();

    // An empty database gets the program's tables when the user agrees; false
    // when the user declines (the login then says what is missing).
    bool offerProgramTables(TSDSession *Session, const QString &Database);
    // The user to switch to, chosen in the users list and checked with the
    // password; null when the user cancelled the choice.
    std::unique_ptr<TpdUserGroup> chooseSwitchUser();
    // Closes the child windows, the last one first; false when one stays open.
    bool closeChildWindows();
    void setUpAfterLogin(bool SwitchUser);
    void buildSetupWidgets();
    void setDateBox(QDateEdit *Box, TDateTime Date);
    TDateTime dateOf(QDateEdit *Box) const;
    void commitMain();
    void loadModules();
    void AddTreeChildren(TpdTree *Node, QTreeWidgetItem *Item);
    void SelectTreePath(QTreeWidgetItem *Item);
    void FormClose();
    void closeWindows();
    void saveLayout();
    QString userKey() const;
    QString barKey(const QToolBar *Bar, const char *Suffix) const;
    // The row of a docked bar among the rows of its area, counted from the window's edge.
    int barRow(QToolBar *Bar) const;
    void checkVersion();
    void step(const QString &Text);
    // The captions of the main window from the localisable strings (with LangResource.ini).
    void ApplyLanguageCaptions();

    int m_exitCode = 0;
    bool m_opening = false;
    bool m_settingDates = false;
    QList<qint64> m_departmentIDs;
    bool m_closeConfirmed = false;
    TObjectID m_announcedMessage = 0;
    bool m_closing = false;
    bool m_barsCreated = false;
};

// The main window of the process (set at start-up).
TMainForm *MainForm();
// Compares two versions number by number ("3.2.10.1" is newer than "3.2.9.11").
int CompareVersions(const QString &A, const QString &B);
