#pragma once
// The main window: start-up, login and set-up, the task tree, its commands
// and their state, the bars of the working context, the language, the news
// pane and the message board, showing and closing.
#include "shell_settings.h"
#include "fw_types.h"
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class GridView;
class QAction;
class QDomDocument;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QSystemTrayIcon;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFormBase;
class TFormBaseCxGrid;
class TpdUserGroup;
class TpdVeltraUpdate;
enum class BalloonKind;
class TpdVeltraUpdateList;
class TSDSession;
class TDMSession;
class TfrmLoading;
class TFormInternalLogin;
class TNewsPane;
class TpdTree;
class TVeltraWebMessage;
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
    // Opens or activates the window of Node (main_form_windows.cpp). A node
    // whose class no module registered says so, naming the node.
    void OpenNodeForm(TpdTree *Node, const QString &Caption = QString());
    static QString NodeWindowName(qint64 ID);
    TpdTree *SelectedNode() const;
    // The node with task-tree number Num the user may open; null when none.
    TpdTree *FindNodeByNum(int Num) const;
    // Opens the node with that number; false when the tree has none.
    bool OpenNodeByNum(int Num);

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
    // The bars "Дерево задач", "База" and "Фильтр" as the user's constants
    // say; "Таблица" hidden until a list window opens.
    void ShowBars();
    // The user's saved place of each tool bar: its row and place when docked,
    // its position and size when floating; a value not saved leaves that
    // setting as it is. SaveBarLayouts writes them (before a change of user and at close).
    void ApplyBarLayouts();
    void SaveBarLayouts();
    // The date filter of the bar "Фильтр" from the user's constants.
    void ShowFilterDates();
    // The caption of the status-bar button "Курсы валют".
    void ShowCurrencyRatesDate();
    // The fiscal-register check of a login in fiscal mode (shell_fiscal_check.cpp).
    void CheckFiscalRegister();

    // ---- the user's new messages
    // Announces the first unread message of the logged-in user in a tray
    // balloon and marks it as shown (the caller commits).
    bool FindUserMessages();
    void ShowNewMessageBalloon(const QString &Title, const QString &Text, int Kind, TObjectID RecipientID,
                               TDateTime Date);
    // The balloon's icon of a message kind (0 information, 1 error, 2 warning, 3 OK).
    static BalloonKind MessageBalloonKind(int Gtype);
    // A click on the balloon: the message counts as read on the work date, and the next one is announced.
    void CoolTrayIcon1BalloonHintClick();

    // ---- saved windows (main_form_state.cpp)
    // The task-tree numbers of the open windows, the last child first, as
    // OPEN_FORM_ARRAY (with OPEN_FORMS 1) and the tree pane's button.
    void SaveOpenWindows();
    // The node of Settings.ini's RestoreFormNum, then (with OPEN_FORMS 1) the
    // nodes of OPEN_FORM_ARRAY and the tree pane as it was.
    void RestoreOpenWindows();
    // The menu "Для документов" from the constant definitions marked for it.
    void BuildConstantsMenu();

    // ---- the scheduler (main_form_state.cpp)
    void StartScheduler();
    void StopScheduler();
    // The jobs at login and at exit, in list order; a failing one is logged
    // and the rest still run. At login the failures are shown afterwards.
    void RunStartJobs();
    // Nothing when no jobs are loaded.
    void RunExitJobs();
    // One pass of the 60-second timer: periodic and daily jobs.
    void TimerProcTimer();
    // Whether a job "по времени" is due at Now: without a launch date once a
    // day after its time, with one once at that day's time.
    static bool TimedJobDue(TpdVeltraUpdate *Job, TDateTime Now);
    // A failed run's record in timer.log.
    static void LogJobFailure(TpdVeltraUpdate *Job, const QString &Error);
    // Runs Job; a failure goes to timer.log and its message to Errors.
    static void RunJobLogged(TpdVeltraUpdate *Job, QStringList &Errors);
    void BuildJobsMenu();
    // True while a modal window is open: scheduled runs wait.
    static std::function<bool()> &ModalWindowOpen();

    // ---- commands
    void dxBarWarkDateChange();
    void dxBarDateBegChange();
    void dxBarDateEndChange();
    void dxBarPdrChange();
    void dxBarFilterFromChange();
    void dxBarFilterYearChange();
    void dxBarFilterQuarterChange();
    void dxBarFilterMonthChange();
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
    // A list row dropped on a node: the document takes the node's record
    // state (a node whose number is the source window's tree number).
    bool CanDropRow(TFormBaseCxGrid *Source, QTreeWidgetItem *Target) const;
    void DropRow(TFormBaseCxGrid *Source, QTreeWidgetItem *Target);

    // ---- commands of the active window and their state (main_form_commands.cpp)
    // Enables the grid and list commands for the active window, shows the
    // count of live objects and keeps the window bar tidy (every 300 ms).
    void Timer1Timer();
    // The focused grid of the active child window; null when none has the focus.
    GridView *ActiveGrid() const;
    // The active child window's form when it is a list window of the older kind.
    TFormBaseCxGrid *ActiveListForm() const;
    TFormBase *ActiveForm() const;
    void dxBarSetTreeClick();
    void dxBarSetWindowClick();
    void dxBarButtonTreeViewClick();
    void dxBarObjectsCountClick();
    void dxBarObjectsShowClick();
    void dxBarMonitorClick();
    void dxBarHelpMainClick();
    // The help address of the active window (or of the whole program).
    QString HelpURL() const;
    void btProcessClick();
    void dxBarButtonIsShowClick();
    void dxBarButtonCascadeClick();
    void dxBarButtonMinimizeClick();
    void dxBarButtonCloseAllClick();

    // ---- tool bars, settings sets and other commands (main_form_state.cpp)
    // A button of "Панель инструментов": shows or hides the bar of its
    // caption and stores "1"/"0" under "BAR_" + the caption.
    void dxBarButtonShowClick(QAction *Button);
    void btSaveSetClick();
    void btLoadSetClick();
    void dxBarOrgClick();
    void dxBarButtonStyleClick();
    void dxBarCheckUpateRepClick();
    void dxBarCheckUpdatePrgClick();
    void dxBarButtonUpdateClick();
    // Opens node Num; "Не могу найти" when the tree lacks it.
    void openFixedNode(int Num);

    // ---- language (main_form_language.cpp)
    // Makes Locale the current language: Settings.ini, the buttons, and
    // (unless at start) the translated task-tree names of this user's display.
    void SetLocale(int Locale, bool AtStart);
    void ApplyLanguageCaptions();
    void dxBarLargeButtonRussianClick();
    void dxBarLargeButtonEnglishClick();

    // ---- the message board and the news pane (main_form_web.cpp)
    void TimerMessageTimer();
    // Opens Url in the browser window of node 22006 (Board) or 220012.
    void OpenUrlInBrowserNode(const QString &Url, bool Board);
    // Keeps the board's strip at the top right of the window area.
    void placeWebMessage();
    // The news tabs of settings.xml, or the built-in page.
    void ShowNews();
    void pcWebChange(int Index);
    // Whether a link followed in the news pane stays there; when not, it opens
    // in the browser window.
    bool WebBrowserNewsBeforeNavigate2(const QString &Target);

    // Beside the tree pane: the tool bars around the child windows.
    QMainWindow *Workspace;
    QMdiArea *MdiArea;
    QTreeWidget *TreeView;
    QWidget *TreePanel;
    QLabel *StatusUser, *StatusOrg, *StatusText, *StatusCount;
    // "Кол-во объектов в памяти": the live domain objects while they are counted.
    QLabel *StatusObjects;
    QProgressBar *StatusProgress;
    QToolButton *dxBarCurrencyKursLastDat, *dxBarButtonFr;
    QLabel *FrStatus;
    QDateEdit *dxBarWarkDate, *dxBarDateBeg, *dxBarDateEnd, *dxBarFilterFrom, *dxBarFilterTo;
    QLabel *lbWarkDate, *lbDateBeg, *lbDateEnd, *lbFilterFrom, *lbFilterTo;
    QLineEdit *dxBarFilterYear;
    QComboBox *dxBarFilterQuarter, *dxBarFilterMonth;
    QComboBox *dxBarPdr;
    QToolBar *TreeBar, *BaseBar, *TableBar, *ListBar, *WindowBar, *FilterBar;
    QMenu *mFile, *mSettings, *mForDocs, *mToolBars, *mLanguage, *mView, *mWindows, *mProcUpdate, *AdminMenu, *mDebug,
        *mUpdates, *mAdminSettings, *mHelp, *mHelpUpdates, *pmDeveloper, *pmTree;
    QAction *aCheckProgram, *aCheckReports, *aCheckBase, *aExit, *aRefresh, *aSwitchUser, *aChangePass, *aChangeBD,
        *dxBarAbout;
    QAction *miTreeDelete, *miTreeProperties, *dxBarButtonQDLAdmin, *biIsQdlAdmin, *dxBarButtonLoadDefault, *pmOpenNodes;
    QAction *dxBarOrg, *dxBarMailIn, *btProcess;
    QAction *dxBarButtonShowTree, *dxBarButtonShowBase, *dxBarButtonShowTable, *dxBarButtonShowList,
        *dxBarButtonShowWindow, *dxBarButtonShowFilter;
    QAction *dxBarLargeButtonRussian, *dxBarLargeButtonEnglish;
    QAction *dxBarSetTree, *dxBarSetWindow, *dxBarButtonTreeView;
    QAction *dxBarButtonCascade, *dxBarButtonVert, *dxBarButtonHoriz, *dxBarButtonMinimize, *dxBarButtonCloseAll;
    QAction *dxBarMonitor, *dxBarObjectsCount, *dxBarObjectsShow, *dxBarButtonUpdateDB;
    QAction *btLoadSet, *btSaveSet, *dxBarButtonStyle, *dxBarButtonUpdate, *dxBarConst, *dxBarHelpMain;
    QAction *dxBarButtonIsShow;
    // The grid commands of "Таблица" in the order of their table.
    enum GridCommand {
        gcSortAsc, gcSortDesc, gcGroup, gcHide, gcCustomize, gcAlignLeft, gcAlignCenter, gcAlignRight, gcBestFit,
        gcExpand, gcCollapse, gcGroupPanel, gcPanelItog, gcPanelSum, gcCount
    };
    QAction *GridCommands[gcCount];
    // The list commands of "Операции со списками": edit, add, copy, refresh,
    // delete, sort, filter, find, view, print.
    enum ListCommand { lcEdit, lcAdd, lcCopy, lcRefresh, lcDelete, lcSort, lcFilter, lcFind, lcForm, lcPrint, lcCount };
    QAction *ListCommands[lcCount];
    QTimer *Timer1, *TimerMessage, *TimerProc;
    QSystemTrayIcon *TrayIcon;
    QMenu *TrayMenu;
    QPointer<TfrmLoading> Splash;
    // One button per open window of the tree, in opening order.
    QToolBar *WindowsBar = nullptr;
    QList<QIcon> TreeImages;
    TNewsPane *pcWeb;
    TVeltraWebMessage *WebMessage;
    std::unique_ptr<TpdVeltraUpdateList> Jobs;
    // Set by a login made while the window was hidden: the first showing starts the scheduler.
    bool SchedulerStartPending = false;

    // ---- task-tree editing (main_form_admin.cpp); the commands are the administrators'
    void buildTreeEditMenu();
    void UpdateTreeEditCommands(bool Admin);
    void btAddClick();
    void btAddFromDictClick();
    void btAddReportClick();
    void btAddNsiClick();
    void pmFindClick();
    void btCopyTreeClick();
    void btPasteTreeClick();
    void btCloneTreeClick();
    // A saved child of Parent made from a chosen row of a catalogue.
    TpdTree *AddNodeFromForm(TpdTree *Parent, int TreeNum, const QString &FormName, const QString &LibraryName);
    TpdTree *AddNodeFromReport(TpdTree *Parent, const QString &FormName, const QString &Name, qint64 ReportID);
    TpdTree *AddNodeFromRefBook(TpdTree *Parent, const QString &Name, const QString &FilterName, int TreeNum);
    // The branch of the selected node through the exchange database's archive.
    void miExportClick();
    void miImportClick();
    // The branch of the selected node as an XML file, and back.
    void btExportFileClick();
    void btImportFileClick();
    void btImportWebClick();
    QAction *btAdd = nullptr, *btAddFromDict = nullptr, *btAddReport = nullptr, *btAddNsi = nullptr, *pmFind = nullptr,
            *btCopyTree = nullptr, *btPasteTree = nullptr, *btCloneTree = nullptr, *miExport = nullptr,
            *miImport = nullptr, *btExportFile = nullptr, *btImportFile = nullptr, *btImportWeb = nullptr;
    // "Базы" (after every login too) and "Из файла" of "Обновления".
    void dxBarCheckUpdateDBClick();
    void dxbRunUpdateClick();
    QAction *dxbRunUpdate = nullptr;
    // The node "Копировать узел" chose; 0 before the first copy.
    qint64 CopiedNodeID = 0;

protected:
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // ---- opening the windows of the tree (main_form_windows.cpp)
    bool reuseFilterWindow(TpdTree *Node);
    bool activateNodeWindow(TpdTree *Node, const QString &Caption);
    const TFormClass *nodeFormClass(TpdTree *Node);
    void closeLeastRecentWindow();
    void addWindowButton(QMdiSubWindow *Window, TpdTree *Node);
    void setWindowButton(QMdiSubWindow *Window, TpdTree *Node);
    QMenu *BuildWindowButtonMenu(QMdiSubWindow *Window);
    void updateWindowsBar();
    void showTableBarFor(QMdiSubWindow *Window);

    // An empty database gets the program's tables when the user agrees; false
    // when the user declines (the login then says what is missing).
    bool offerProgramTables(TSDSession *Session, const QString &Database);
    // The user to switch to, chosen in the users list and checked with the
    // password; null when the user cancelled the choice.
    std::unique_ptr<TpdUserGroup> chooseSwitchUser();
    // Closes the child windows, the last one first; false when one stays open.
    bool closeChildWindows();
    void setUpAfterLogin(bool SwitchUser);
    void startSchedulerSteps();
    void buildMenus();
    void buildCommandBars();
    void buildSetupWidgets();
    void buildStatusBar();
    void setDateBox(QDateEdit *Box, TDateTime Date);
    TDateTime dateOf(QDateEdit *Box) const;
    void commitMain();
    void AddTreeChildren(TpdTree *Node, QTreeWidgetItem *Item);
    void SelectTreePath(QTreeWidgetItem *Item);
    void FormClose();
    void closeWindows();
    void saveLayout();
    QString userKey() const;
    QString barKey(const QToolBar *Bar, const char *Suffix) const;
    // The row of a docked bar among the rows of its area, counted from the window's edge.
    int barRow(QToolBar *Bar) const;
    QList<QToolBar *> userBars() const;
    QAction *showButtonOf(QToolBar *Bar) const;
    void checkVersion();
    void step(const QString &Text);
    void updateGridCommands();
    void updateListCommands();
    void runGridCommand(GridCommand Command);
    void runListCommand(ListCommand Command);
    // The task-tree names this user sees in the current language (empty: as stored).
    void loadTranslatedNames();
    QString nodeCaption(TpdTree *Node) const;
    void connectMSSQL();
    bool treeEditAllowed() const;
    void addNodesFromBook(int Book, const QString &KeyFields,
                          const std::function<TpdTree *(TpdTree *, const QVariantList &)> &Add);
    // A copy of Source and its subtree made in Target under ParentID; returns the copy's identifier.
    qint64 copyBranch(TpdTree *Source, TDMSession *Target, qint64 ParentID);
    void importTreeDocument(const QDomDocument &Document, TpdTree *Parent);

    int m_exitCode = 0;
    bool m_opening = false;
    bool m_settingDates = false;
    bool m_settingFilter = false;
    QList<qint64> m_departmentIDs;
    bool m_closeConfirmed = false;
    TObjectID m_announcedMessage = 0;
    bool m_closing = false;
    bool m_shownOnce = false;
    QHash<qint64, QString> m_translatedNames;
    // What the window bar was laid out for: child windows, the active one, the bar's area.
    int m_barWindows = -1;
    QMdiSubWindow *m_barActive = nullptr;
    int m_barArea = -1;
};

// The main window of the process (set at start-up).
TMainForm *MainForm();
// Compares two versions number by number ("3.2.10.1" is newer than "3.2.9.11").
int CompareVersions(const QString &A, const QString &B);
// The date filter of the bar "Фильтр": Year (0 none: the year of From, else of
// To), Quarter 1-4 (0 none) or Month 1-12 (0 none). False when no year can be found.
bool FilterPeriod(int Year, int Quarter, int Month, TDateTime From, TDateTime To, TDateTime &NewFrom,
                  TDateTime &NewTo);
