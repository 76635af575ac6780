/*
 * Builds the program's main window and steers a session from the first start through login, work
 * and exit. The constructor only creates widgets; FormCreate() reads the settings, prepares the
 * database, logs in and fills the window through setUpAfterLogin(), and the first showEvent() does
 * the steps that need a visible window. A change of user or database goes through LoginAndSetUp()
 * again. Tree items hold bare pointers to the task nodes, so the tree is emptied before those
 * nodes are loaded anew. Layout and bar places are stored under the current user's name, which is
 * why they are saved before the user changes or the sessions close.
 */
#include "main_form.h"
#include "shell_db_update.h"
#include "main_form_private.h"
#include "flow_pd_update.h"
#include "form_base_cxgrid.h"
#include "form_icon_select.h"
#include "form_tree_dlg.h"
#include "form_user_group_details.h"
#include "form_web_message.h"
#include "sys_admin.h"
#include "sys_condition.h"
#include "grid_view.h"
#include "fb_database.h"
#include "form_first_admin.h"
#include "form_first_start.h"
#include "form_internal_login.h"
#include "form_services.h"
#include "frm_loading.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_progress_form.h"
#include "fw_res_strings.h"
#include "fw_sd_session.h"
#include "fw_sql_script.h"
#include "form_base_db.h"
#include "form_settings.h"
#include "form_report_info.h"
#include "fw_ui_settings.h"
#include "log_categories.h"
#include "login_frames.h"
#include "refbooks_constants.h"
#include "refbooks_folders.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "shell_login.h"
#include "ini_file.h"
#include "shell_modules.h"
#include "shell_setup.h"
#include "form_veltra_bar.h"
#include "sprstd_pd_sequences.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_functions.h"
#include "sys_helpers.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputDialog>
#include <QIntValidator>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QSqlQuery>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <tuple>

namespace {
// A QPointer turns null by itself when the window is destroyed, so MainForm() can't hand out a
// dangling pointer.
QPointer<TMainForm> g_mainForm;
// The lowest date of the date boxes stands for "no date" and shows empty.
const QDate kNoDate(1900, 1, 1);

// The task tree: an administrator drags a node onto another to move it
// there; a row dragged out of a list window onto a node gives its document
// the node's record state.
class TTaskTreeView : public QTreeWidget
{
public:
    TTaskTreeView(TMainForm *Form) : QTreeWidget(Form), m_form(Form)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
    }

protected:
    void startDrag(Qt::DropActions Actions) override
    {
        // The item is remembered because the drop event doesn't name it. QTreeWidget::startDrag()
        // returns only after the drag has ended, so m_dragged holds through all the move and drop
        // events and is cleared afterwards, also when the drop has rebuilt the tree.
        m_dragged = currentItem();
        if (m_dragged && m_form->CanDropNode(m_dragged, nullptr))
            QTreeWidget::startDrag(Actions);
        m_dragged = nullptr;
    }
    void dragEnterEvent(QDragEnterEvent *Event) override
    {
        // Entering only checks where the drag comes from. Whether a given node accepts it is
        // decided in dragMoveEvent(), as the node changes with the pointer.
        if (Event->source() == this || listSource(Event))
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *Event) override
    {
        QTreeWidgetItem *target = itemAt(Event->position().toPoint());
        if (TFormBaseCxGrid *list = listSource(Event)) {
            // The cursor tells whether the node takes the row; the balloon names the state.
            const bool takes = target && m_form->CanDropRow(list, target);
            // m_hinted remembers the node already announced, so the balloon comes once per node
            // and not at each mouse move. Leaving for a node that refuses the row resets it, and
            // coming back announces the state again.
            if (takes && target != m_hinted)
                ShowTrayBalloon(QStringLiteral("Изменение состояния"),
                                QStringLiteral("Новое состояние: ") + m_form->NodeOf(target)->Condition()->Name(),
                                BalloonKind::Warning);
            m_hinted = takes ? target : nullptr;
            if (takes)
                Event->acceptProposedAction();
            else
                Event->ignore();
            return;
        }
        if (Event->source() == this && m_dragged && m_form->CanDropNode(m_dragged, target))
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    void dropEvent(QDropEvent *Event) override
    {
        QTreeWidgetItem *target = itemAt(Event->position().toPoint());
        // The tree is rebuilt after a move: Qt must not move the item itself.
        Event->setDropAction(Qt::IgnoreAction);
        Event->accept();
        if (TFormBaseCxGrid *list = listSource(Event)) {
            if (target)
                guarded([&] { m_form->DropRow(list, target); });
            return;
        }
        // Both items are unusable once DropNode() has succeeded, because it reloads the tree.
        // Nothing may touch them after that call.
        QTreeWidgetItem *dragged = m_dragged;
        if (dragged && target && m_form->CanDropNode(dragged, target))
            guarded([&] { m_form->DropNode(dragged, target); });
    }

private:
    // The list window a row is dragged out of (named by its child window).
    TFormBaseCxGrid *listSource(QDropEvent *Event) const
    {
        // The drag data carries the object name of the child window, not a pointer. A window that
        // has closed meanwhile, or one whose widget is no such list, gives null, and the drag is
        // then treated as not coming from a list.
        if (!Event->mimeData()->hasFormat(TFormBaseCxGrid::RowDragMime))
            return nullptr;
        const QString name = QString::fromUtf8(Event->mimeData()->data(TFormBaseCxGrid::RowDragMime));
        for (QMdiSubWindow *w : m_form->MdiArea->subWindowList())
            if (!name.isEmpty() && w->objectName() == name)
                return qobject_cast<TFormBaseCxGrid *>(w->widget());
        return nullptr;
    }
    TMainForm *m_form;
    QTreeWidgetItem *m_dragged = nullptr;
    QTreeWidgetItem *m_hinted = nullptr;
};

QAction *newAction(QObject *Owner, const char *Name, const QString &Caption, const QString &Glyph = QString())
{
    auto *a = new QAction(Caption, Owner);
    a->setObjectName(QLatin1String(Name));
    if (!Glyph.isEmpty())
        a->setIcon(glyphIcon(Glyph));
    // The tool-bar tip is the caption without its accelerator mark.
    a->setToolTip(QString(Caption).remove(QLatin1Char('&')));
    return a;
}

// The menu and its menu action get the same object name. setUpAfterLogin() finds the mail menu by
// that name, so a rename has to be made in both places.
QMenu *newMenu(QWidget *Owner, const char *Name, const QString &Caption)
{
    auto *m = new QMenu(Caption, Owner);
    m->setObjectName(QLatin1String(Name));
    m->menuAction()->setObjectName(QLatin1String(Name));
    return m;
}
} // namespace

QIcon glyphIcon(const QString &Glyph)
{
    // The pixmap has 40 by 40 pixels but a ratio of 2, so painting works in a square of 20 by 20
    // units and the sign stays sharp on dense screens. The ratio must be set before the painter
    // starts, or the text would fill only a quarter.
    QPixmap p(QSize(20, 20) * 2);
    p.setDevicePixelRatio(2);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont f = QApplication::font();
    f.setPixelSize(15);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(QColor(0x2f, 0x4f, 0x7f));
    painter.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, Glyph);
    return QIcon(p);
}

TMainForm *MainForm() { return g_mainForm; }

// Gives a reference to a replaceable function that returns the ID of the chosen user. 0 means
// nobody was chosen, and chooseSwitchUser() then gives up the switch.
std::function<qint64(TMainForm *)> &TMainForm::ChooseUserHook()
{
    // The users reference book in its mode of the users one may switch to.
    static std::function<qint64(TMainForm *)> f = [](TMainForm *) -> qint64 {
        QVariant id;
        if (!ChooseFromRefBook(QStringLiteral("ID"), id, 6060, 3))
            return 0;
        return id.toLongLong();
    };
    return f;
}

// Creates the widgets and connects them, without touching a database. Handlers that need a session
// test for it themselves, because the timers and boxes exist before the first login.
TMainForm::TMainForm(QWidget *Parent) : QMainWindow(Parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(MainWindowCaption(CurrentLocale()));
    resize(1100, 720);
    // The bars and the windows share the area beside the tree pane, which
    // runs the window's full height.
    Workspace = new QMainWindow(this);
    Workspace->setObjectName(QStringLiteral("Workspace"));
    Workspace->setWindowFlags(Qt::Widget);
    Workspace->setContextMenuPolicy(Qt::NoContextMenu);
    MdiArea = new QMdiArea(Workspace);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setViewMode(QMdiArea::SubWindowView);
    Workspace->setCentralWidget(MdiArea);
    setCentralWidget(Workspace);

    // The tree pane: the task tree over the news pane.
    TreeView = new TTaskTreeView(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pcWeb = new TNewsPane(this);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("TreeSplitter"));
    split->addWidget(TreeView);
    split->addWidget(pcWeb);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *dock = new QDockWidget(QStringLiteral("Дерево задач"), this);
    dock->setObjectName(QStringLiteral("DockTree"));
    dock->setWidget(split);
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    resizeDocks({dock}, {280}, Qt::Horizontal);
    TreePanel = dock;
    WebMessage = new TVeltraWebMessage(this);
    WebMessage->hide();
    WebMessage->OnClick = [this] {
        guarded([this] {
            // The board's page on the site of the board's browser node.
            TpdTree *board = FindNodeByNum(22006);
            const QString site = board ? board->FilterName() : QString();
            OpenUrlInBrowserNode(site + (site.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"))
                                     + QStringLiteral("AUTOLOG=TRUE&AUTOLOGPG=BOARD"),
                                 true);
        });
    };
    pcWeb->BeforeNavigate = [this](const QString &Target) {
        bool stay = true;
        guarded([&] { stay = WebBrowserNewsBeforeNavigate2(Target); });
        return stay;
    };
    connect(pcWeb, &QTabWidget::currentChanged, this, [this](int Index) { guarded([this, Index] { pcWebChange(Index); }); });

    TrayIcon = new QSystemTrayIcon(this);
    // The order matters: the tool bars take the actions made by buildMenus() and the filter boxes
    // made by buildSetupWidgets(), so buildCommandBars() comes last. The date boxes join the
    // status bar behind the labels that buildStatusBar() puts there.
    buildMenus();
    buildStatusBar();
    buildSetupWidgets();
    buildCommandBars();

    connect(TreeView, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *) { guarded([this] { OpenNodeForm(SelectedNode()); }); });
    // A left press on the selected node opens it again and puts the focus into its window.
    TreeView->viewport()->installEventFilter(this);
    MdiArea->installEventFilter(this);
    // Ctrl+F4 closes the active child window wherever the focus is. Where the
    // platform's own close key of child windows is Ctrl+F4 it works inside
    // them already, and a second one there would make the key ambiguous; on
    // X11 that key is Ctrl+W only.
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    const bool childOwnKey = QKeySequence::keyBindings(QKeySequence::Close).contains(ctrlF4);
    // When the child windows have Ctrl+F4 of their own, this shortcut is confined to the tree
    // pane, the place their key doesn't reach. Otherwise it covers the whole main window.
    auto *closeChild = new QShortcut(ctrlF4, childOwnKey ? TreePanel : static_cast<QWidget *>(this), nullptr, nullptr,
                                     childOwnKey ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
    connect(closeChild, &QShortcut::activated, this, [this] {
        if (QMdiSubWindow *child = MdiArea->currentSubWindow())
            child->close();
    });
    connect(TrayIcon, &QSystemTrayIcon::messageClicked, this, [this] { guarded([this] { CoolTrayIcon1BalloonHintClick(); }); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    TimerMessage = new QTimer(this);
    TimerMessage->setObjectName(QStringLiteral("TimerMessage"));
    TimerMessage->setInterval(60000);
    connect(TimerMessage, &QTimer::timeout, this, [this] { TimerMessageTimer(); });
    // This timer is only set up here; unlike the two others it isn't started with the window,
    // since the jobs need a login first.
    TimerProc = new QTimer(this);
    TimerProc->setObjectName(QStringLiteral("TimerProc"));
    TimerProc->setInterval(60000);
    connect(TimerProc, &QTimer::timeout, this, [this] { guarded([this] { TimerProcTimer(); }); });
    Timer1->start();
    TimerMessage->start();

    // Registered last, so MainForm() doesn't give out a window whose widgets are still being
    // built.
    g_mainForm = this;
    SetApplicationMainWindow(this);
}

TMainForm::~TMainForm()
{
    Timer1->stop();
    // closeEvent() has normally run FormClose() already, and m_closing keeps it from running
    // twice. This covers a window destroyed without being closed while a session is still open.
    if (!m_closing && MainSession())
        FormClose();
    // The constant hooks call back into this window, so they are emptied with it. They are left
    // alone when another main window has registered since.
    if (g_mainForm == this) {
        g_mainForm = nullptr;
        ConstantHooks() = {};
    }
    // The child windows go while the main window is whole: their buttons and
    // the windows bar answer to it.
    qDeleteAll(MdiArea->subWindowList());
}

// Creates all menus and their actions; the later build steps and the set-up rely on these members
// being filled. Which entries show depends on the user and is settled after login by
// setUpAfterLogin() and UpdateDeveloperModeItems().
void TMainForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("BarManagerBar1"));
    auto add = [this](QMenu *Menu, const char *Name, const QString &Caption, const QString &Glyph = QString()) {
        QAction *a = newAction(this, Name, Caption, Glyph);
        Menu->addAction(a);
        return a;
    };
    // Takes a member function without arguments and runs it inside guarded(), so the commands
    // connected through it share one way of handling errors.
    auto cmd = [this](QAction *A, auto Handler) {
        connect(A, &QAction::triggered, this, [this, Handler] { guarded([this, Handler] { (this->*Handler)(); }); });
    };

    mFile = newMenu(this, "dxBarSubItemFile", QStringLiteral("&Файл"));
    bar->addMenu(mFile);
    aSwitchUser = add(mFile, "dxBarButtonConnect", QStringLiteral("&Сменить пользователя"));
    aSwitchUser->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    aChangeBD = add(mFile, "dxBarButtonChangeBD", QStringLiteral("&Подключить базу данных"));
    aChangeBD->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    aChangePass = add(mFile, "btChangePass", QStringLiteral("&Изменить пароль"));
    mFile->addSeparator();
    aExit = add(mFile, "dxBarButtonExit", QStringLiteral("&Выход"));
    aExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Spelled out: some platforms bind no key to the standard quit sequence.
    aExit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    cmd(aSwitchUser, &TMainForm::dxBarButtonConnectClick);
    cmd(aChangeBD, &TMainForm::dxBarButtonChangeBDClick);
    cmd(aChangePass, &TMainForm::btChangePassClick);
    connect(aExit, &QAction::triggered, this, &QWidget::close);

    mSettings = newMenu(this, "dxBarSubItemSettings", QStringLiteral("&Настройки"));
    bar->addMenu(mSettings);
    mForDocs = newMenu(this, "dxBarSubItemForDocs", QStringLiteral("&Для документов"));
    mSettings->addMenu(mForDocs);
    dxBarOrg = add(mForDocs, "dxBarOrg", QStringLiteral("&Печать"));
    cmd(dxBarOrg, &TMainForm::dxBarOrgClick);
    mToolBars = newMenu(this, "dxBarSubItemToolBar", QStringLiteral("Панель &инструментов"));
    mSettings->addMenu(mToolBars);
    dxBarButtonShowTree = add(mToolBars, "dxBarButtonShowTree", QStringLiteral("&Дерево задач"));
    dxBarButtonShowBase = add(mToolBars, "dxBarButtonShowBase", QStringLiteral("&База"));
    dxBarButtonShowTable = add(mToolBars, "dxBarButtonShowTable", QStringLiteral("&Таблица"));
    dxBarButtonShowList = add(mToolBars, "dxBarButtonShowList", QStringLiteral("&Операции со списками"));
    dxBarButtonShowWindow = add(mToolBars, "dxBarButtonShowWindow", QStringLiteral("&Управление окнами"));
    dxBarButtonShowFilter = add(mToolBars, "dxBarButtonShowFilter", QStringLiteral("&Фильтр"));
    for (QAction *a : {dxBarButtonShowTree, dxBarButtonShowBase, dxBarButtonShowTable, dxBarButtonShowList,
                       dxBarButtonShowWindow, dxBarButtonShowFilter}) {
        // One handler serves the six entries and gets the action itself, from which it can tell
        // the bar that is meant.
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, a] { guarded([this, a] { dxBarButtonShowClick(a); }); });
    }
    dxBarButtonLoadDefault = add(mSettings, "dxBarButtonLoadDetails", QStringLiteral("&Загружать по умолчанию"));
    dxBarButtonLoadDefault->setCheckable(true);
    cmd(dxBarButtonLoadDefault, &TMainForm::dxBarButtonLoadDefaultClick);
    mLanguage = newMenu(this, "dxBarSubItemLanguage", QStringLiteral("&Язык"));
    mSettings->addMenu(mLanguage);
    dxBarLargeButtonRussian = add(mLanguage, "dxBarLargeButtonRussian", QStringLiteral("&Русский"));
    dxBarLargeButtonEnglish = add(mLanguage, "dxBarLargeButtonEnglish", QStringLiteral("&Английский"));
    for (QAction *a : {dxBarLargeButtonRussian, dxBarLargeButtonEnglish})
        a->setCheckable(true);
    cmd(dxBarLargeButtonRussian, &TMainForm::dxBarLargeButtonRussianClick);
    cmd(dxBarLargeButtonEnglish, &TMainForm::dxBarLargeButtonEnglishClick);
    // Shown only with the language file.
    mLanguage->menuAction()->setVisible(false);

    mView = newMenu(this, "dxIEView", QStringLiteral("П&росмотр"));
    bar->addMenu(mView);
    dxBarSetTree = add(mView, "dxBarSetTree", QStringLiteral("Перейти на &каталог"), QStringLiteral("⌂"));
    dxBarSetWindow = add(mView, "dxBarSetWindow", QStringLiteral("Перейти на &окно"), QStringLiteral("▭"));
    dxBarButtonTreeView = add(mView, "dxBarButtonTreeView", QStringLiteral("&Скрыть / показать каталог"), QStringLiteral("◧"));
    dxBarButtonTreeView->setCheckable(true);
    cmd(dxBarSetTree, &TMainForm::dxBarSetTreeClick);
    cmd(dxBarSetWindow, &TMainForm::dxBarSetWindowClick);
    cmd(dxBarButtonTreeView, &TMainForm::dxBarButtonTreeViewClick);

    mWindows = newMenu(this, "dxBarSubItemWindows", QStringLiteral("&Окна"));
    bar->addMenu(mWindows);
    dxBarButtonCascade = add(mWindows, "dxBarButtonCascade", QStringLiteral("&Каскадом"), QStringLiteral("❐"));
    dxBarButtonVert = add(mWindows, "dxBarButtonVert", QStringLiteral("Упорядочить &вертикально"), QStringLiteral("◫"));
    dxBarButtonHoriz = add(mWindows, "dxBarButtonHoriz", QStringLiteral("Упорядочить &горизонтально"), QStringLiteral("⊟"));
    dxBarButtonMinimize = add(mWindows, "dxBarButtonMinimize", QStringLiteral("&Свернуть"), QStringLiteral("▁"));
    dxBarButtonCloseAll = add(mWindows, "dxBarButtonCloseAll", QStringLiteral("&Закрыть все"), QStringLiteral("✕"));
    cmd(dxBarButtonCascade, &TMainForm::dxBarButtonCascadeClick);
    connect(dxBarButtonVert, &QAction::triggered, this, [this] {
        // Side by side: each window as tall as the area.
        const auto windows = MdiArea->subWindowList();
        if (windows.isEmpty())
            return;
        const QRect area = MdiArea->viewport()->rect();
        // Whole-number division: three windows in an area 1000 wide get 333 each and start at 0,
        // 333 and 666, which leaves one pixel free at the right. The early return for an empty
        // list also prevents a division by zero.
        const int w = area.width() / int(windows.size());
        for (int i = 0; i < windows.size(); ++i) {
            // A maximised or minimised window has to return to its normal state first; otherwise
            // the new geometry wouldn't be what the user sees.
            windows[i]->showNormal();
            windows[i]->setGeometry(i * w, 0, w, area.height());
        }
    });
    connect(dxBarButtonHoriz, &QAction::triggered, this, [this] {
        const auto windows = MdiArea->subWindowList();
        if (windows.isEmpty())
            return;
        const QRect area = MdiArea->viewport()->rect();
        // The same split by height: three windows in an area 700 high get 233 each and stand at 0,
        // 233 and 466.
        const int h = area.height() / int(windows.size());
        for (int i = 0; i < windows.size(); ++i) {
            windows[i]->showNormal();
            windows[i]->setGeometry(0, i * h, area.width(), h);
        }
    });
    cmd(dxBarButtonMinimize, &TMainForm::dxBarButtonMinimizeClick);
    cmd(dxBarButtonCloseAll, &TMainForm::dxBarButtonCloseAllClick);

    mProcUpdate = newMenu(this, "dxBarProcUpdate", QStringLiteral("Проч&ее"));
    bar->addMenu(mProcUpdate);
    mProcUpdate->menuAction()->setVisible(false);

    QMenu *mail = newMenu(this, "dxBarSubItemMail", QStringLiteral("По&чта"));
    bar->addMenu(mail);
    dxBarMailIn = add(mail, "dxBarMailIn", QStringLiteral("&Почта"));
    cmd(dxBarMailIn, &TMainForm::dxBarButtonUpdateClick);
    mail->menuAction()->setVisible(false);

    AdminMenu = newMenu(this, "dxBarSubItemAdmin", QStringLiteral("&Администратор"));
    bar->addMenu(AdminMenu);
    mDebug = newMenu(this, "dxBarSubItemDebug", QStringLiteral("&Отладка"));
    AdminMenu->addMenu(mDebug);
    dxBarMonitor = add(mDebug, "dxBarMonitor", QStringLiteral("&Монитор"));
    dxBarMonitor->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+M")));
    dxBarMonitor->setCheckable(true);
    dxBarObjectsCount = add(mDebug, "dxBarObjectsCount", QStringLiteral("&Счетчик объектов"));
    dxBarObjectsCount->setCheckable(true);
    dxBarObjectsShow = add(mDebug, "dxBarObjectsShow", QStringLiteral("Список &объектов"));
    dxBarObjectsShow->setEnabled(false);
    cmd(dxBarMonitor, &TMainForm::dxBarMonitorClick);
    cmd(dxBarObjectsCount, &TMainForm::dxBarObjectsCountClick);
    cmd(dxBarObjectsShow, &TMainForm::dxBarObjectsShowClick);
    mUpdates = newMenu(this, "dxBarSubItemUpdates", QStringLiteral("О&бновления"));
    AdminMenu->addMenu(mUpdates);
    dxBarButtonUpdateDB = add(mUpdates, "dxBarButtonUpdateDB", QStringLiteral("&Базы руч."));
    connect(dxBarButtonUpdateDB, &QAction::triggered, this, [this] { guarded([this] { openFixedNode(6116); }); });
    dxBarButtonQDLAdmin = add(mUpdates, "dxBarButtonQDLAdmin", QStringLiteral("&QDL Admin"));
    dxBarButtonQDLAdmin->setCheckable(true);
    dxBarButtonQDLAdmin->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+A")));
    cmd(dxBarButtonQDLAdmin, &TMainForm::dxBarButtonQDLAdminClick);
    mAdminSettings = newMenu(this, "dxBarSubItemAdminSettings", QStringLiteral("&Настройка"));
    AdminMenu->addMenu(mAdminSettings);
    btLoadSet = add(mAdminSettings, "btLoadSet", QStringLiteral("&Загрузить настройки"));
    btSaveSet = add(mAdminSettings, "btSaveSet", QStringLiteral("&Сохранить настройки"));
    dxBarButtonStyle = add(mAdminSettings, "dxBarButtonStyle", QStringLiteral("С&тили"));
    dxBarButtonUpdate = add(mAdminSettings, "dxBarButtonUpdate", QStringLiteral("Т&аймер"));
    dxBarConst = add(mAdminSettings, "dxBarConst", QStringLiteral("Настройка &модуля"));
    cmd(btLoadSet, &TMainForm::btLoadSetClick);
    cmd(btSaveSet, &TMainForm::btSaveSetClick);
    cmd(dxBarButtonStyle, &TMainForm::dxBarButtonStyleClick);
    cmd(dxBarButtonUpdate, &TMainForm::dxBarButtonUpdateClick);
    connect(dxBarConst, &QAction::triggered, this, [this] { guarded([this] { openFixedNode(6122); }); });
    AdminMenu->menuAction()->setVisible(false);
    // Their keys work while the menu of administrators is hidden: the
    // developer's password and the monitor's own check decide.
    addActions({dxBarButtonQDLAdmin, dxBarMonitor});
    biIsQdlAdmin = bar->addAction(QStringLiteral("Режим разработчика"));
    biIsQdlAdmin->setObjectName(QStringLiteral("biIsQdlAdmin"));
    biIsQdlAdmin->setEnabled(false);
    biIsQdlAdmin->setVisible(false);

    mHelp = newMenu(this, "dxBarSubItemHelp", QStringLiteral("По&мощь"));
    bar->addMenu(mHelp);
    dxBarHelpMain = add(mHelp, "dxBarHelpMain", QStringLiteral("&Справка"));
    dxBarHelpMain->setShortcut(QKeySequence::HelpContents);
    cmd(dxBarHelpMain, &TMainForm::dxBarHelpMainClick);
    mHelpUpdates = newMenu(this, "dxBarSubItemHelpUpdates", QStringLiteral("&Обновления"));
    mHelp->addMenu(mHelpUpdates);
    aCheckBase = add(mHelpUpdates, "dxBarCheckUpdateDB", QStringLiteral("&Базы"));
    aCheckReports = add(mHelpUpdates, "dxBarCheckUpateRep", QStringLiteral("&Отчетов"));
    aCheckProgram = add(mHelpUpdates, "dxBarCheckUpdatePrg", QStringLiteral("&Программы"));
    for (QAction *a : {aCheckProgram, aCheckReports, aCheckBase})
        a->setEnabled(false);
    cmd(aCheckReports, &TMainForm::dxBarCheckUpateRepClick);
    cmd(aCheckProgram, &TMainForm::dxBarCheckUpdatePrgClick);
    dxBarAbout = add(mHelp, "dxBarAbout", QStringLiteral("О &программе"));
    connect(dxBarAbout, &QAction::triggered, this, [this] {
        TFormAbout about(this);
        about.exec();
    });

    // The tree's pop-up menu.
    pmTree = newMenu(this, "pmTree", QString());
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { pmTree->popup(TreeView->viewport()->mapToGlobal(At)); });
    aRefresh = add(pmTree, "aRefresh", QStringLiteral("&Обновить"));
    aRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    aRefresh->setShortcuts({QKeySequence(QStringLiteral("Ctrl+R")), QKeySequence::Refresh});
    connect(aRefresh, &QAction::triggered, this, [this] {
        guarded([this] {
            TpdTree *n = SelectedNode();
            // With nothing selected, -1 goes in, and LoadTaskTree() makes the root the current
            // item.
            LoadTaskTree(n ? n->GetID() : -1);
        });
    });
    miTreeProperties = add(pmTree, "miTreeProperties", QStringLiteral("&Свойства"));
    connect(miTreeProperties, &QAction::triggered, this, [this] {
        guarded([this] {
            TpdTree *node = SelectedNode();
            if (node && TFormTreeDlg::EditNode(node))
                LoadTaskTree(node->GetID());
        });
    });
    miTreeDelete = add(pmTree, "miTreeDelete", QStringLiteral("&Удалить"));
    miTreeDelete->setShortcut(QKeySequence::Delete);
    miTreeDelete->setEnabled(false);
    cmd(miTreeDelete, &TMainForm::miTreeDeleteClick);
    btProcess = add(pmTree, "btProcess", QStringLiteral("&Бизнесс процессы"));
    btProcess->setShortcut(QKeySequence(QStringLiteral("Ctrl+F3")));
    cmd(btProcess, &TMainForm::btProcessClick);
    pmDeveloper = newMenu(this, "pmDeveloper", QStringLiteral("&Разработчик"));
    pmOpenNodes = add(pmDeveloper, "pmOpenNodes", QStringLiteral("&Открыть узлы"));
    cmd(pmOpenNodes, &TMainForm::pmOpenNodesClick);
    pmTree->addMenu(pmDeveloper);
    pmDeveloper->menuAction()->setVisible(false);
    buildTreeEditMenu();
    // The keys of the pop-up work while the tree has the focus.
    for (QAction *a : {aRefresh, miTreeDelete, miTreeProperties, btProcess}) {
        // Limited to the tree, so that Delete pressed in a list or an input field doesn't reach
        // the command that deletes a node.
        a->setShortcutContext(Qt::WidgetShortcut);
        TreeView->addAction(a);
    }
    // The tree's refresh key (Ctrl+R) works from anywhere in the main window.
    aRefresh->setShortcutContext(Qt::WindowShortcut);
    addAction(aRefresh);

    // The tray icon's menu.
    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName(QStringLiteral("pmTray"));
    QAction *trayHide = add(TrayMenu, "N3", QStringLiteral("&Свернуть"));
    QAction *trayShow = add(TrayMenu, "N4", QStringLiteral("&Развернуть"));
    QAction *trayExit = add(TrayMenu, "pmExit", QStringLiteral("&Выход"));
    connect(trayHide, &QAction::triggered, this, &QWidget::hide);
    connect(trayShow, &QAction::triggered, this, [this] {
        QWidget::show();
        raise();
        activateWindow();
    });
    connect(trayExit, &QAction::triggered, this, &QWidget::close);
    TrayIcon->setContextMenu(TrayMenu);
}

// Creates the six bars in their standard rows. The helper captures both counters by reference, so
// a change of designRow between two calls applies to the bars after it: tree, base and windows get
// row 0, lists and table row 1, the filter row 2, while the order runs on from 0 to 5.
// ApplyBarLayouts() uses these marks for a bar without a saved place.
void TMainForm::buildCommandBars()
{
    int designRow = 0, designOrder = 0;
    auto bar = [this, &designRow, &designOrder](const char *Name, const QString &Caption) {
        QToolBar *b = Workspace->addToolBar(Caption);
        b->setObjectName(QLatin1String(Name));
        // The caption is kept apart from the window title, because the title may follow the
        // language while the saved places must be found again under the same key.
        b->setProperty("BarName", Caption);
        // Where the bar stands until the user puts it elsewhere: its row and its place in it.
        b->setProperty("DesignRow", designRow);
        b->setProperty("DesignOrder", designOrder++);
        b->setIconSize(QSize(20, 20));
        return b;
    };
    // In their design order; the user's constants show them after login.
    TreeBar = bar("BarManagerBar3", QStringLiteral("Дерево задач"));
    TreeBar->addActions({dxBarButtonTreeView, dxBarSetTree, dxBarSetWindow, aRefresh});
    TreeBar->hide();
    BaseBar = bar("BarManagerBar4", QStringLiteral("База"));
    BaseBar->addActions({aSwitchUser, aChangeBD, aExit});
    BaseBar->hide();
    WindowBar = bar("BarManagerBar8", QStringLiteral("Управление окнами"));
    WindowBar->addActions({dxBarButtonCascade, dxBarButtonVert, dxBarButtonHoriz, dxBarButtonMinimize, dxBarButtonCloseAll});

    Workspace->addToolBarBreak();
    designRow = 1;
    ListBar = bar("BarManagerBar7", QStringLiteral("Операции со списками"));
    static const struct
    {
        const char *name, *caption, *glyph;
    } lists[lcCount] = {{"dxBarButtonListEdit", "Редактировать", ""}, {"dxBarButtonListAdd", "Добавить", ""},
                        {"dxBarButtonListCopy", "Копировать", ""},    {"dxBarButtonListRefresh", "Обновить", ""},
                        {"dxBarButtonListDelete", "Удалить", ""},     {"dxBarButtonListSort", "Сортировка", "⇅"},
                        {"dxBarButtonListFilter", "Фильтр", ""},      {"dxBarButtonListFind", "Поиск", ""},
                        {"dxBarButtonListForm", "Просмотр", ""},      {"dxBarButtonListPrint", "Печать", ""}};
    // The pictures of the list windows' own buttons where they have one.
    const QStyle::StandardPixmap pictures[lcCount] = {
        QStyle::SP_FileDialogDetailedView, QStyle::SP_FileIcon, QStyle::SP_FileLinkIcon, QStyle::SP_BrowserReload,
        QStyle::SP_TrashIcon, QStyle::SP_CustomBase, QStyle::SP_FileDialogListView, QStyle::SP_FileDialogContentsView,
        QStyle::SP_FileDialogInfoView, QStyle::SP_ComputerIcon};
    for (int i = 0; i < lcCount; ++i) {
        ListCommands[i] = newAction(this, lists[i].name, QString::fromUtf8(lists[i].caption), QString::fromUtf8(lists[i].glyph));
        // SP_CustomBase marks a command without a standard picture. Sorting is the one that has
        // it, and it keeps the glyph drawn by newAction().
        if (pictures[i] != QStyle::SP_CustomBase)
            ListCommands[i]->setIcon(style()->standardIcon(pictures[i]));
        ListCommands[i]->setEnabled(false);
        ListBar->addAction(ListCommands[i]);
        connect(ListCommands[i], &QAction::triggered, this,
                [this, i] { guarded([this, i] { runListCommand(ListCommand(i)); }); });
    }
    dxBarButtonIsShow = newAction(this, "dxBarButtonIsShow", QStringLiteral("Окно режимов"), QStringLiteral("☰"));
    dxBarButtonIsShow->setEnabled(false);
    ListBar->addAction(dxBarButtonIsShow);
    connect(dxBarButtonIsShow, &QAction::triggered, this, [this] { guarded([this] { dxBarButtonIsShowClick(); }); });

    TableBar = bar("BarManagerBar6", QStringLiteral("Таблица"));
    static const struct
    {
        const char *name, *caption, *glyph;
        bool checkable;
    } grids[gcCount] = {{"dxBarButtonGridSordAsc", "Сортировка по возрастанию", "↑", false},
                        {"dxBarButtonGridSortDesc", "Сортировка по убыванию", "↓", false},
                        {"dxBarButtonGridGroup", "Группировать по этой колонке", "⊞", false},
                        {"dxBarButtonGridHide", "Скрыть колонку", "⊘", false},
                        {"dxBarButtonGridCustomize", "Настройка колонок", "☷", false},
                        {"dxBarButtonGridAlighLeft", "Выравнивание по левому краю", "⇤", false},
                        {"dxBarButtonGridAlignCenter", "Выравнивание по центру", "↔", false},
                        {"dxBarButtonGridAlignRight", "Выравнивание по правому краю", "⇥", false},
                        {"dxBarButtonGridBestFit", "Автоподбор ширины (все колонки)", "⟷", false},
                        {"dxBarButtonGridExpand", "Развернуть таблицу", "⊕", false},
                        {"dxBarButtonGridCollapse", "Свернуть таблицу", "⊖", false},
                        {"dxBarButtonGridGroupPanel", "Панель группировки", "▤", true},
                        {"dxBarButtonGridPanelItog", "Панель итогов", "Σ", true},
                        {"dxBarButtonGridPanelSum", "Панель итогов по группам", "∑", true}};
    // Here too the index is cast to the command, so the rows above must keep the order of
    // GridCommand. The last three are switches and can be checked; the others act once. All start
    // disabled.
    for (int i = 0; i < gcCount; ++i) {
        GridCommands[i] = newAction(this, grids[i].name, QString::fromUtf8(grids[i].caption), QString::fromUtf8(grids[i].glyph));
        GridCommands[i]->setCheckable(grids[i].checkable);
        GridCommands[i]->setEnabled(false);
        TableBar->addAction(GridCommands[i]);
        connect(GridCommands[i], &QAction::triggered, this,
                [this, i] { guarded([this, i] { runGridCommand(GridCommand(i)); }); });
    }
    TableBar->hide();

    // The filter, when the user shows it, in a row of its own.
    Workspace->addToolBarBreak();
    designRow = 2;
    FilterBar = bar("BarManagerBar9", QStringLiteral("Фильтр"));
    auto label = [this](const QString &Text) {
        auto *l = new QLabel(Text, this);
        l->setContentsMargins(6, 0, 3, 0);
        return l;
    };
    FilterBar->addWidget(label(QStringLiteral("Год")));
    // The filter boxes already exist at this point; the bar only takes them over and becomes the
    // place where they show.
    FilterBar->addWidget(dxBarFilterYear);
    FilterBar->addWidget(label(QStringLiteral("Квартал")));
    FilterBar->addWidget(dxBarFilterQuarter);
    FilterBar->addWidget(label(QStringLiteral("Месяц")));
    FilterBar->addWidget(dxBarFilterMonth);
    lbFilterFrom = label(QStringLiteral("Период с"));
    FilterBar->addWidget(lbFilterFrom);
    FilterBar->addWidget(dxBarFilterFrom);
    lbFilterTo = label(QStringLiteral("по"));
    FilterBar->addWidget(lbFilterTo);
    FilterBar->addWidget(dxBarFilterTo);
    FilterBar->addWidget(label(QStringLiteral("Подразделение")));
    FilterBar->addWidget(dxBarPdr);
    FilterBar->hide();

    // Users show and hide the bars through "Панель инструментов", not through Qt's own menu.
    for (QToolBar *b : userBars())
        b->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TMainForm::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    StatusUser = new QLabel(this);
    StatusUser->setObjectName(QStringLiteral("StatusUser"));
    StatusOrg = new QLabel(this);
    StatusOrg->setObjectName(QStringLiteral("StatusOrg"));
    StatusText = new QLabel(this);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    statusBar()->addWidget(StatusUser);
    statusBar()->addWidget(StatusOrg);
    // The stretch of 1 gives the free width to the text, which pushes the permanent widgets to the
    // right edge.
    statusBar()->addWidget(StatusText, 1);
    StatusProgress = new QProgressBar(this);
    StatusProgress->setRange(0, 100);
    StatusProgress->setMaximumWidth(150);
    StatusProgress->hide();
    StatusCount = new QLabel(this);
    StatusCount->setObjectName(QStringLiteral("StatusCount"));
    StatusObjects = new QLabel(this);
    StatusObjects->setObjectName(QStringLiteral("StatusObjects"));
    StatusObjects->setToolTip(QStringLiteral("Кол-во объектов в памяти"));
    statusBar()->addPermanentWidget(StatusProgress);
    statusBar()->addPermanentWidget(StatusCount);
    statusBar()->addPermanentWidget(StatusObjects);
    FrStatus = new QLabel(this);
    FrStatus->setObjectName(QStringLiteral("FrStatus"));
    FrStatus->hide();
    statusBar()->addPermanentWidget(FrStatus);
    dxBarButtonFr = new QToolButton(this);
    dxBarButtonFr->setObjectName(QStringLiteral("dxBarButtonFr"));
    dxBarButtonFr->setAutoRaise(true);
    dxBarButtonFr->setToolTip(QStringLiteral("Фискальный регистратор"));
    dxBarButtonFr->hide();
    statusBar()->addPermanentWidget(dxBarButtonFr);
    connect(dxBarButtonFr, &QToolButton::clicked, this, [this] { guarded([this] { openFixedNode(12020); }); });
    dxBarCurrencyKursLastDat = new QToolButton(this);
    dxBarCurrencyKursLastDat->setObjectName(QStringLiteral("dxBarCurrencyKursLastDat"));
    dxBarCurrencyKursLastDat->setAutoRaise(true);
    statusBar()->addPermanentWidget(dxBarCurrencyKursLastDat);
    connect(dxBarCurrencyKursLastDat, &QToolButton::clicked, this, [this] { guarded([this] { openFixedNode(6024); }); });
}

// Names the current step on the splash window and does nothing when there is none, so the set-up
// can call it at a later login as well.
void TMainForm::step(const QString &Text)
{
    if (Splash)
        Splash->ShowLoadingStep(Text);
}

// Runs the start-up up to a finished login. False tells main() to end with ExitCode(); exceptions
// pass through to main() as well. Each way out deletes the splash window, and a new early return
// has to do the same. The order is fixed: settings, login modules, first database, login, then the
// window's size.
bool TMainForm::FormCreate()
{
    const bool gui = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    Splash = new TfrmLoading();
    try {
        Settings = ReadMainSettings(UserFilePath(QStringLiteral("Settings.ini")));
        SetCurrentLocale(Settings.Locale);
        // The program's title names its messages and the tray; the main window has its own caption.
        QGuiApplication::setApplicationDisplayName(ApplicationTitle(Settings.Locale));
        setWindowTitle(MainWindowCaption(Settings.Locale));
        Splash->pMain->setText(ApplicationTitle(Settings.Locale) + QLatin1Char(' ') + LoadingWord + QStringLiteral("..."));
        // With the language file the language menu shows and the captions follow the locale.
        if (LoadLangResource(TVeltraInit::ProgramFilePath(), Settings.Locale)) {
            mLanguage->menuAction()->setVisible(true);
            SetLocale(Settings.Locale, true);
            ApplyLanguageCaptions();
        }
        // The splash is for a start with a real application object and a main window not yet on
        // the screen.
        if (gui && isVisibleTo(nullptr) == false)
            Splash->show();
        Upgrade = ReadUpgradeSettings(TVeltraInit::ProgramFilePath(QStringLiteral("upgrade.ini")),
                                      TVeltraInit::GetProgramVersion() + TVeltraInit::GetProgramBuild());
        try {
            Store = ReadSettingsStore(TVeltraInit::ProgramFilePath(QStringLiteral("settings.bin")));
        } catch (const ESettingsStoreMissing &e) {
            delete Splash;
            OutputMessage(e.message());
            m_exitCode = 1;
            return false;
        }
        SetCurrentPdrID(TObjectID(Settings.Pdr));

        TFormInternalLogin *loginWindow = nullptr;
        std::unique_ptr<TFormInternalLogin> owned;
        const QString loginIni = TVeltraInit::ProgramFilePath(QStringLiteral("login.ini"));
        // The login window is made this early only when login.ini lists modules to load, because
        // it shows their progress. Without the file a null pointer goes to LoginAndSetUp().
        if (QFile::exists(loginIni)) {
            owned.reset(new TFormInternalLogin(this));
            loginWindow = owned.get();
            const QStringList lines = ReadLoginModuleLines(loginIni);
            // At least 1, because a QProgressBar with a range of 0 to 0 shows an endless busy bar
            // instead of progress.
            loginWindow->ProgressBar1->setMaximum(qMax(1, int(lines.size())));
            for (QPushButton *b : {loginWindow->btnOK, loginWindow->btnCancel, loginWindow->btMore})
                b->hide();
            loginWindow->ProgressBar1->show();
            loginWindow->lbProgress->show();
            for (int i = 0; i < lines.size(); ++i) {
                const QString line = lines[i];
                if (!IsModuleLine(line))
                    continue;
                loginWindow->lbProgress->setText(QStringLiteral("Загрузка модуля ") + line + QStringLiteral("..."));
                // The bar counts lines, not modules. With four lines of which the second is no
                // module, it goes from 1 to 3 and still ends at 4 when the last line names one.
                loginWindow->ProgressBar1->setValue(i + 1);
                if (IsModuleLoaded(line))
                    continue;
                try {
                    LoadRuntimeModule(line);
                } catch (const EVeltraError &e) {
                    delete Splash;
                    OutputMessage(QStringLiteral("Не могу загрузить ") + line + QLatin1Char('\n') + e.message());
                    m_exitCode = 1;
                    return false;
                }
            }
            loginWindow->ProgressBar1->hide();
            loginWindow->lbProgress->hide();
            for (QPushButton *b : {loginWindow->btnOK, loginWindow->btnCancel, loginWindow->btMore})
                b->show();
            loginWindow->CreateLogins();
        }
        // This stands before the login because it may create the database and the administrator
        // that the login needs.
        if (!PrepareFirstDatabase()) {
            delete Splash;
            return false;
        }
        // The window was built before the step above, which may have stored a database and a user
        // name. Reading the settings again makes it offer those.
        if (loginWindow)
            loginWindow->ReloadSettings();
        if (Splash)
            Splash->hide();
        if (!LoginAndSetUp(false, loginWindow)) {
            delete Splash;
            // Without a display nobody logged in: the unattended run failed.
            if (!Ui().interactive())
                m_exitCode = 1;
            return false;
        }
        // The login window is given up as soon as the login has succeeded; loginWindow must not be
        // used below this line.
        owned.reset();
        if (MainSession() && MainSession()->Connected()) {
            aCheckProgram->setEnabled(Upgrade.ProgramUpdateEnabled());
            aCheckReports->setEnabled(Upgrade.ReportUpdateEnabled());
            aCheckBase->setEnabled(Upgrade.DatabaseUpdateEnabled());
            // The user's node of the organisation tree (the constants' cache keeps the object).
            if (FindPDClass(QStringLiteral("TpdOrgTree")))
                if (TPDObject *orgTree = GetCurrentOrgTree(MainSession()))
                    StatusOrg->setText(PropPathValue(orgTree, QStringLiteral("Name")).toString());
            PrepareExchangeSession();
        }
    } catch (...) {
        delete Splash;
        throw;
    }
    delete Splash;
    TrayIcon->setToolTip(QGuiApplication::applicationDisplayName());
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon->setIcon(QApplication::windowIcon());
        TrayIcon->show();
    }
    // The size and place the user left the window in; else the design size, scaled.
    const QByteArray geometry = OpenUserSettings()->value(userKey() + QStringLiteral("/Geometry")).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        bool ok = false;
        const int scale = GetUserConstValue(QStringLiteral("SCALE_TO")).trimmed().toInt(&ok);
        // A scale of 150 turns the design size 1100 x 720 into 1650 x 1080. On a screen with 1920
        // x 1040 free, the limit of nine tenths is 1728 x 936, so the window opens at 1650 x 936.
        // Values of 100 or less, or text that is no number, change nothing.
        if (ok && scale > 100)
            resize(width() * scale / 100, height() * scale / 100);
        // Never larger than the screen (a small one, or large fonts).
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect free = screen->availableGeometry();
            resize(size().boundedTo(free.size() * 9 / 10));
            move(free.center() - rect().center());
        }
    }
    return true;
}

// Makes sure that the database the login will offer exists, has tables and has an administrator.
// True means go on to the login, also when there was nothing to do or the login window had better
// explain the trouble itself. False ends the start, with m_exitCode already set.
bool TMainForm::PrepareFirstDatabase()
{
    fb::prepareEmbedded();
    // The kind of database to log into: [AUTOLOGIN]'s, else the one chosen last.
    const TAutoLogin autoLogin = ReadAutoLogin(TVeltraInit::ExeIniPath());
    // The type from [AUTOLOGIN] counts only when that section is switched on and names one. Other
    // types than "INTERBASE" need no preparation here.
    const QString kind = autoLogin.Enable && !autoLogin.Type.isEmpty() ? autoLogin.Type : TFormInternalLogin::SavedFactoryType();
    if (kind.compare(QLatin1String("INTERBASE"), Qt::CaseInsensitive) != 0)
        return true;
    QString db = TFrameSDIBLogin::OfferedDatabase();
    if (db.isEmpty())
        return true;
    // A first start killed half way left only its unfinished file: it starts again.
    const bool interrupted = !fb::isRemoteName(db) && RemoveUnfinishedDatabase(db);
    const bool created = DatabaseMissing(db);
    if (created) {
        // A database named in the settings or used before is never made anew:
        // the login window says it was not found.
        if (!interrupted && QDir::cleanPath(db) != TFrameSDIBLogin::DefaultLocalDatabase())
            return true;
        if (Splash)
            Splash->hide();
        switch (FirstStartPrompt()(db)) {
        case TFirstStartChoice::Cancel:
            // A user who cancels has ended the program normally, code 0; with nobody to ask, the
            // same answer is a failed run, code 1.
            m_exitCode = Ui().interactive() ? 0 : 1;
            return false;
        case TFirstStartChoice::Existing:
            return true; // the login window opens at its database field
        case TFirstStartChoice::NewDatabase:
            break;
        }
        if (Splash)
            Splash->show();
        step(QStringLiteral("Создание базы данных"));
        CreateNewDatabase(db, ReadDbAccount(), [this](const QString &Text) { step(Text); });
        // Remembered after the creation, so a database that couldn't be made isn't offered at the
        // next start.
        TFrameSDIBLogin::RememberDatabase(db);
    }
    std::unique_ptr<TSDSession> s;
    try {
        s.reset(OpenFirebirdSession(db, ReadDbAccount()));
    } catch (const EDatabaseError &e) {
        // A database made a moment ago must open, so here the error goes up to main(). An older
        // one is left to the login window.
        if (created)
            throw;
        // A database in use or damaged: the login window says why and lets the
        // user try again or name another one.
        qCWarning(lcStartup, "%s", qPrintable(e.message()));
        return true;
    }
    // A database made just now skips this question. When the user declines the tables, the
    // administrator step is skipped too and the login window follows.
    if (!created && !offerProgramTables(s.get(), db)) {
        s->Disconnect();
        return true;
    }
    const bool needed = NeedsFirstAdministrator(s.get());
    if (needed) {
        QString name, password;
        // Names given for an unattended start skip the loop, so an error while creating that
        // administrator goes up to the caller. Names typed in a window are tried inside the loop,
        // where an error is shown and the question comes again.
        bool have = UnattendedFirstAdministrator(name, password);
        while (!have) {
            if (Splash)
                Splash->hide();
            if (!FirstAdminPrompt()(name, password))
                break;
            try {
                CreateFirstAdministrator(s.get(), name, password);
                TFormInternalLogin::RememberUserName(name);
                s->Disconnect();
                return true;
            } catch (const EVeltraError &e) {
                // The failed attempt is undone first, so the next name starts from a clean
                // transaction.
                s->Rollback();
                Ui().message(e.message(), UiMessageKind::Error);
            }
        }
        // After a prompt, this point is reached by cancelling alone, as a successful creation
        // returns from inside the loop.
        if (!have) {
            s->Disconnect();
            m_exitCode = Ui().interactive() ? 0 : 1;
            return false;
        }
        CreateFirstAdministrator(s.get(), name, password);
        TFormInternalLogin::RememberUserName(name);
    }
    s->Disconnect();
    return true;
}

// Offers to create the program's tables in a database that is still empty. True means the caller
// may go on to the administrator; false means the user declined and the database was left as it
// is. Without a screen the empty database is reported as an error, since nobody can agree to
// changing it.
bool TMainForm::offerProgramTables(TSDSession *Session, const QString &Database)
{
    // A database with another program's tables is left to the login, which says so.
    if (ProgramTablesState(Session) != TProgramTables::EmptyDatabase)
        return true;
    const QString name = QDir::toNativeSeparators(Database);
    if (!Ui().interactive())
        raiseError(QStringLiteral("В базе данных ") + name + QStringLiteral(" нет таблиц этой программы, а спросить, "
                   "создавать ли их, некому: нет экрана. Чтобы подготовить базу, запустите программу на рабочем столе "
                   "с этой базой данных и ответьте «Да» на вопрос о создании таблиц (учётной записи [IB] DbUser файла ")
                   + TVeltraInit::ExeIniPath() + QStringLiteral(" нужно право создавать таблицы), или укажите в "
                   "[IB] ServerName базу данных, уже подготовленную программой."));
    if (Splash)
        Splash->hide();
    UiQuestion q;
    q.text = QStringLiteral("В базе данных ") + name + QStringLiteral(" нет таблиц программы. Создать в ней таблицы, "
             "группы пользователей, константы и дерево задач программы?");
    q.caption = QStringLiteral("Вопрос");
    q.defaultButton = UiButton::Yes;
    // Closing the question counts as a refusal like the button No: nothing but a clear Yes changes
    // the database.
    if (Ui().ask(q) != UiButton::Yes)
        return false;
    if (Splash)
        Splash->show();
    step(QStringLiteral("Создание таблиц базы данных"));
    BuildProgramDatabase(Session);
    return true;
}

// The settings path of the current user, built from the name and "\TMainForm"; "ROOT" stands in
// while nobody is logged in. The result changes with the login, so whatever belongs to the old
// user has to be written before LoginContext() changes.
QString TMainForm::userKey() const
{
    TpdUserGroup *u = LoginContext().User;
    return RegistryKey((u ? u->Name() : QStringLiteral("ROOT")) + QStringLiteral("\\TMainForm"));
}

// Ends the current user's work and begins another's, either by switching the user on the open
// database or by a complete login. False comes back only from the complete login, when it failed
// and wasn't tried again; a switch that was called off returns true because the old user simply
// goes on.
bool TMainForm::LoginAndSetUp(bool SwitchUser, TFormInternalLogin *LoginWindow)
{
    // The date boxes show the previous user's values until the set-up fills
    // them: a box that loses the focus meanwhile stores nothing.
    const QScopedValueRollback<bool> settingDates(m_settingDates, true);
    if (SwitchUser) {
        // The user is chosen first: a cancel leaves the windows, the user and
        // the database as they were.
        const std::unique_ptr<TpdUserGroup> user = chooseSwitchUser();
        if (!user)
            return true;
        // The scheduler stops first so that no job starts between the closing of the windows and
        // the new user. The open windows are recorded while they are still there, as closing them
        // empties the list.
        StopScheduler();
        SaveOpenWindows();
        // A window that refuses to close (its changes kept) stops the switch there.
        if (!closeChildWindows()) {
            // Nothing but the scheduler has been stopped so far, so starting it again restores the
            // old state for the windows that remain.
            StartScheduler();
            return true;
        }
        Jobs.reset();
        // The layout has to be saved before the two lines below: it needs the selected tree node
        // and the old user's name for its keys. The tree is then emptied because its items point
        // to nodes of the old login.
        saveLayout();
        TreeView->clear();
        SwitchLoginUser(user.get());
    } else {
        StopScheduler();
        // At the first login there is no user, so there is no name to store windows and layout
        // under.
        if (LoginContext().User) {
            SaveOpenWindows();
            closeChildWindows();
            saveLayout();
        } else {
            closeChildWindows();
        }
        Jobs.reset();
        // The list behind "Для документов" belongs to the session the new login replaces.
        FreeConstList();
        for (;;) {
            if (RunLogin(LoginWindow))
                break;
            // Without a display nobody answers the question: the run ends.
            if (!Ui().interactive() || FormCloseQuery())
                return false;
        }
    }
    StampLoginTime();
    setUpAfterLogin(SwitchUser);
    return true;
}

// Closes the child windows, the newest first, and tells whether all of them went. A window may
// refuse, for instance to keep its changes, so callers that need an empty area must look at the
// result. The list is a copy, so closing doesn't upset the loop.
bool TMainForm::closeChildWindows()
{
    const auto windows = MdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        (*it)->close();
        QCoreApplication::processEvents();
    }
    return MdiArea->subWindowList().isEmpty();
}

// Asks for a user and the password until both fit. A refused user, a wrong password and a
// cancelled password box all lead back to the choice of the user; cancelling that choice is the
// way out and gives null. The caller owns the returned object.
std::unique_ptr<TpdUserGroup> TMainForm::chooseSwitchUser()
{
    for (;;) {
        const qint64 id = ChooseUserHook() ? ChooseUserHook()(this) : 0;
        if (id == 0)
            return nullptr;
        std::unique_ptr<TpdUserGroup> user(TPDObject::CreateById<TpdUserGroup>(MainSession(), id));
        const QString refusal = LoginRefusal(user.get());
        if (!refusal.isEmpty()) {
            Ui().message(refusal, UiMessageKind::Error);
            continue;
        }
        QString password;
        if (!Ui().inputBox(QStringLiteral("Введите пароль ") + user->Name(), QStringLiteral("Пароль"), password, true))
            continue;
        if (!CheckSwitchPassword(user.get(), password)) {
            Ui().message(QStringLiteral("Неверный пароль."), UiMessageKind::Error);
            continue;
        }
        return user;
    }
}

// Fills the window for the user who has just logged in; it runs at the first login, after a change
// of database and after a switch of users. Later steps lean on earlier ones: constants before bars
// and dates, icons before the tree, the tree before the test of its nodes. Steps that need a
// visible window are left to showEvent() at the first login.
void TMainForm::setUpAfterLogin(bool SwitchUser)
{
    if (Splash)
        Splash->show();
    FiscalMode() = false;
    ::LoginAndSetUp();
    TpdUserGroup *user = LoginContext().User;
    LoadSessionConstants(MainSession(), user->GetID());
    // ShowBars() decides which bars are visible and ApplyBarLayouts() then places them, keeping
    // that visibility. Turned round, the layout would keep the previous user's choice of bars.
    ShowBars();
    ApplyBarLayouts();
    ShowFilterDates();
    StatusUser->setText(user->Name() + QLatin1Char(' ') + static_cast<TSDSession *>(MainSession())->DatabaseName());
    UpdateAdminCommands();
    step(QStringLiteral("Загрузка личных настроек"));
    ResetWorkDate(dt::today());
    ShowWorkDate();
    ShowWorkPeriod();
    FillDepartments();
    // The status bar follows the session's progress; the progress window
    // (with its "Отмена") shows it too and gives the answer.
    TFormProgress::ShowSessionProgress(MainSession());
    // The capture takes the handler that ShowSessionProgress() of the progress window has just
    // installed, before the assignment replaces it. Both then run: the status bar first, then the
    // window, which sets Cancel by reference. Installing them in the other order would lose the
    // status bar's part.
    MainSession()->OnProgress = [this, window = MainSession()->OnProgress](TFWObject *Sender, const QString &Text,
                                                                           int Count, int Percent, bool &Cancel) {
        ShowSessionProgress(Text, Percent, Count);
        if (window)
            window(Sender, Text, Count, Percent, Cancel);
    };
    // The icons have to be there first, as each tree item copies its picture from TreeImages while
    // it is created.
    LoadTreeIcons();
    loadTranslatedNames();
    // 0 asks for the node this user had selected last, which is read from the settings.
    LoadTaskTree(0);
    SetLoginMol(MainSession());
    FolderSettings() = {};
    InitFolderSettings();
    // The windows of the last session come back; at the first login the
    // first showing of the window does it.
    if (isVisible())
        RestoreOpenWindows();
    EnsureFormFolder(TVeltraInit::DataFilePath());
    EnsureReportsFolder(TVeltraInit::ProgramFilePath());
    UpdateSequences(MainSession());
    SetLoginMol(MainSession());
    // The constant definitions behind "Для документов".
    try {
        LoadConstList();
    } catch (const std::exception &e) {
        qCWarning(lcStartup, "Const.list: %s", e.what());
    }
    // A switch of users keeps the same database, so the versions needn't be compared again.
    if (!SwitchUser)
        checkVersion();
    guarded([this] { dxBarCheckUpdateDBClick(); });
    dxBarButtonFr->hide();
    dxBarButtonFr->setText(QString());
    FrStatus->hide();
    if (FiscalMode())
        CheckFiscalRegister();
    step(QString());
    const bool admin = IsAdministrator();
    AdminMenu->menuAction()->setVisible(admin);
    dxBarMailIn->setVisible(admin);
    if (QMenu *mail = findChild<QMenu *>(QStringLiteral("dxBarSubItemMail")))
        mail->menuAction()->setVisible(admin);
    {
        // Someone who is no administrator still gets this command when holding the tree's admin
        // right on the node it opens. Without that node the command is for administrators.
        TpdTree *settings = FindNodeByNum(6122);
        dxBarConst->setVisible(admin || (settings && IsTreeAdmin(settings)));
    }
    UpdateDeveloperModeItems();
    // The user's unread messages are announced; a failure there does not stop the login.
    try {
        FindUserMessages();
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        OutputMessage(e.message());
    }
    // FindUserMessages() saves the announced message without committing, so this commit completes
    // it together with what else the set-up has written.
    commitMain();
    if (isVisible()) {
        step(QStringLiteral("Запуск процедур таймера"));
        startSchedulerSteps();
        ShowCurrencyRatesDate();
    }
    // At the first login the window is still hidden, and the flag tells showEvent() to start the
    // scheduler later. After a switch in a visible window it was started just above, and the flag
    // stays false.
    SchedulerStartPending = !isVisible();
    step(QString());
    if (Splash)
        Splash->hide();
}

void TMainForm::commitMain()
{
    if (MainSession())
        MainSession()->Commit();
}

// Compares the program's version with the one in the constant OLD_VER_NUM and says which side has
// to be updated. An empty constant counts as an older database. Equal versions show nothing, and a
// difference is announced without stopping the login.
void TMainForm::checkVersion()
{
    const QString db = GetConstValue(QStringLiteral("OLD_VER_NUM"));
    const QString program = TVeltraInit::GetProgramVersion();
    // Compared number by number: as texts "3.2.9" would count as newer than "3.2.10".
    const int c = db.trimmed().isEmpty() ? 1 : CompareVersions(program, db);
    if (c > 0)
        ShowTrayBalloon(QStringLiteral("Внимание!"),
                        QStringLiteral("Версия программы и базы данных не совпадают. \r\nНеобходимо обновить базу данных. \r\n"
                                       "Обратитесь к вашему администратору"),
                        BalloonKind::Error);
    else if (c < 0)
        ShowTrayBalloon(QStringLiteral("Внимание!"),
                        QStringLiteral("Версия программы и базы данных не совпадают. \r\nНеобходимо обновить программу. \r\n"
                                       "Обратитесь к вашему администратору"),
                        BalloonKind::Error);
}

// The window name for a tree node: 6112 gives "Form6112". The ID -1 gets "Form_1", which keeps the
// minus sign out of the name.
QString TMainForm::NodeWindowName(qint64 ID)
{
    return ID == -1 ? QStringLiteral("Form_1") : QStringLiteral("Form") + QString::number(ID);
}

TpdTree *TMainForm::SelectedNode() const { return NodeOf(TreeView->currentItem()); }

// The node pointer is kept in the item as a plain number. It is good as long as the loaded nodes
// live, which is why the tree is cleared before they are replaced. No item gives null.
TpdTree *TMainForm::NodeOf(QTreeWidgetItem *Item) const
{
    return Item ? reinterpret_cast<TpdTree *>(Item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

// Loads the nodes again and rebuilds the tree with NodeID selected. 0 takes the last node from the
// user's settings; when nothing is stored there it becomes -1, the root, and a text that is no
// number becomes 0, which selects nothing unless a node has that ID.
void TMainForm::LoadTaskTree(qint64 NodeID)
{
    if (NodeID != 0) {
        LastTreeId = NodeID;
    } else {
        auto s = OpenUserSettings();
        bool ok = false;
        LastTreeId = s->value(userKey() + QStringLiteral("/LastTreeId"), QStringLiteral("-1")).toString().toLongLong(&ok);
        if (!ok)
            LastTreeId = 0;
    }
    // Painting is off while the tree is rebuilt. It has to be switched on again in the catch block
    // too, or the tree would stay frozen after a failed load.
    TreeView->setUpdatesEnabled(false);
    TreeView->clear();
    try {
        ::LoadTaskTree();
        TpdTree *root = LoginContext().Root;
        auto *rootItem = new QTreeWidgetItem(TreeView, {nodeCaption(root)});
        rootItem->setData(0, kNodeRole, QVariant::fromValue(quintptr(root)));
        // Icon numbers start at 1 and the list at 0, so number 3 takes TreeImages[2]. A node
        // without an icon has 0, and value() answers the index -1 with an empty icon instead of
        // failing.
        rootItem->setIcon(0, TreeImages.value(root->IconID() - 1));
        AddTreeChildren(root, rootItem);
        rootItem->setExpanded(true);
        if (LastTreeId == -1)
            TreeView->setCurrentItem(rootItem);
    } catch (...) {
        TreeView->setUpdatesEnabled(true);
        throw;
    }
    TreeView->setUpdatesEnabled(true);
    if (TreeView->isVisible() && isVisible())
        TreeView->setFocus();
}

// Adds the children of one node and, for folders, their subtrees. The two passes keep the stored
// order within folders and within leaves: from leaf A, folder B, leaf C come B, A, C.
void TMainForm::AddTreeChildren(TpdTree *Node, QTreeWidgetItem *Item)
{
    TpdTreeList *children = Node->Children();
    // Folders first, then leaves; a node the user may not open is left out with its subtree.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < children->Count(); ++i) {
            TpdTree *child = children->Items(i);
            // What makes a folder is having children at all, whether or not the user may open
            // them. A folder with nothing but forbidden children therefore still shows, as an
            // empty item among the folders.
            const bool folder = child->Children()->Count() > 0;
            if (folder != (pass == 0) || !CanOpenTreeNode(child))
                continue;
            auto *item = new QTreeWidgetItem(Item, {nodeCaption(child)});
            item->setData(0, kNodeRole, QVariant::fromValue(quintptr(child)));
            item->setIcon(0, TreeImages.value(child->IconID() - 1));
            if (folder)
                AddTreeChildren(child, item);
            // The item already hangs in the tree and its own children are in place, so the path
            // can be expanded and selected right away, before the rest of the tree is built.
            if (child->GetID() == LastTreeId)
                SelectTreePath(item);
        }
    }
}

// Expands the item and its ancestors from the top down. Each becomes the current item in turn, so
// the selection ends on Item.
void TMainForm::SelectTreePath(QTreeWidgetItem *Item)
{
    QList<QTreeWidgetItem *> path;
    for (QTreeWidgetItem *i = Item; i; i = i->parent())
        path.prepend(i);
    for (QTreeWidgetItem *i : path) {
        i->setExpanded(true);
        TreeView->setCurrentItem(i);
    }
}

// Asks whether to leave the program. A yes closes the windows and runs the jobs at exit before the
// method returns, so true means the work is already done and can't be taken back. A no starts the
// command timer again.
bool TMainForm::FormCloseQuery()
{
    // The command state stays as it is while the question is open, and after a yes.
    Timer1->stop();
    Timer1->setProperty("Tag", 1);
    UiQuestion q;
    q.text = ShellText("sMainApplicationCloseQuestion", QStringLiteral("Выйти из программы?"), QStringLiteral("Close application?"));
    q.caption = ShellText("sMainQuestion", QStringLiteral("Вопрос"), QStringLiteral("Question"));
    q.defaultButton = UiButton::Yes;
    if (Ui().ask(q) != UiButton::Yes) {
        Timer1->setProperty("Tag", 0);
        Timer1->start();
        return false;
    }
    closeWindows();
    return true;
}

// Each step has its own try block, so a failure while saving the windows doesn't keep them from
// being closed, and neither keeps the exit jobs from running. The windows are recorded before they
// are closed, since afterwards the list would be empty.
void TMainForm::closeWindows()
{
    // Nothing here keeps the program open: the windows, then the jobs at exit.
    Timer1->stop();
    Timer1->setProperty("Tag", 1);
    try {
        SaveOpenWindows();
    } catch (const std::exception &) {
    }
    try {
        const auto windows = MdiArea->subWindowList(QMdiArea::CreationOrder);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            (*it)->close();
            QCoreApplication::processEvents();
        }
    } catch (const std::exception &) {
    }
    try {
        RunExitJobs();
    } catch (const std::exception &e) {
        qCWarning(lcStartup, "A job at exit failed: %s", e.what());
    }
    // Tells closeEvent() that the question has been settled, so close() goes through without
    // asking again.
    m_closeConfirmed = true;
}

void TMainForm::CloseWithoutQuestions()
{
    closeWindows();
    close();
}

// Stores the selected node, the window's geometry and the bars under the current user. Without a
// user there is no key to write to. When nothing is selected, the node loaded last is written, so
// an empty selection doesn't lose the place.
void TMainForm::saveLayout()
{
    if (!LoginContext().User)
        return;
    auto s = OpenUserSettings();
    TpdTree *n = SelectedNode();
    s->setValue(userKey() + QStringLiteral("/LastTreeId"), QString::number(n ? n->GetID() : LastTreeId));
    s->setValue(userKey() + QStringLiteral("/Geometry"), saveGeometry());
    SaveBarLayouts();
}

// ---- tool bars: shown by the user's constants, placed as the user left them

namespace {
// SaveBarLayouts() and ApplyBarLayouts() address these by position: 0 to 3 are the place and size
// of a floating bar, 4 to 6 those of a docked one. Changing the order would make saved values be
// read as something else.
const char *const kBarValues[] = {"_Top", "_Left", "_Width", "_Height", "_Row", "_DockedLeft", "_DockedTop"};
} // namespace

// The settings key of one value of a bar. It reads the user's name directly, so it may be called
// only while somebody is logged in; saveLayout() checks that, and ApplyBarLayouts() runs after the
// login.
QString TMainForm::barKey(const QToolBar *Bar, const char *Suffix) const
{
    // The bar's design caption names it whatever the language shows.
    return userKey() + QStringLiteral("/Bar/") + LoginContext().User->Name() + QLatin1Char('/')
           + Bar->property("BarName").toString() + QLatin1String(Suffix);
}

QList<QToolBar *> TMainForm::userBars() const { return {TreeBar, BaseBar, WindowBar, ListBar, TableBar, FilterBar}; }

// The menu switch that belongs to a bar. A bar not named above gets the filter's switch, so a new
// bar needs a line of its own here.
QAction *TMainForm::showButtonOf(QToolBar *Bar) const
{
    if (Bar == TreeBar)
        return dxBarButtonShowTree;
    if (Bar == BaseBar)
        return dxBarButtonShowBase;
    if (Bar == TableBar)
        return dxBarButtonShowTable;
    if (Bar == ListBar)
        return dxBarButtonShowList;
    if (Bar == WindowBar)
        return dxBarButtonShowWindow;
    return dxBarButtonShowFilter;
}

int TMainForm::barRow(QToolBar *Bar) const
{
    const Qt::ToolBarArea area = Workspace->toolBarArea(Bar);
    const bool across = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    QList<int> lines;
    for (QToolBar *b : findChildren<QToolBar *>())
        if (b->parentWidget() == Workspace && !b->isHidden() && !b->isFloating() && Workspace->toolBarArea(b) == area) {
            const int line = across ? b->y() : b->x();
            if (!lines.contains(line))
                lines << line;
        }
    std::sort(lines.begin(), lines.end());
    if (area == Qt::BottomToolBarArea || area == Qt::RightToolBarArea)
        std::reverse(lines.begin(), lines.end());
    // A bar whose position isn't among the lines gives -1 from indexOf() and is counted as row 0.
    return qMax(0, int(lines.indexOf(across ? Bar->y() : Bar->x())));
}

// Sets the visibility of the bars from the constants and then the check marks from the result. An
// empty constant means hidden for the tree and base bars, which need "1", but shown for the window
// and list bars, which only "0" hides.
void TMainForm::ShowBars()
{
    // "Таблица" waits for a list window; the others follow the user's constants
    // ("BAR_" and the caption), the two bars of windows and lists shown unless switched off.
    TableBar->hide();
    auto stored = [](QToolBar *Bar) { return GetUserConstValueOrCommon(QStringLiteral("BAR_") + Bar->windowTitle()).trimmed(); };
    TreeBar->setVisible(stored(TreeBar) == QLatin1String("1"));
    BaseBar->setVisible(stored(BaseBar) == QLatin1String("1"));
    FilterBar->setVisible(GetUserConstBool(QStringLiteral("BAR_") + FilterBar->windowTitle()));
    WindowBar->setVisible(stored(WindowBar) != QLatin1String("0"));
    ListBar->setVisible(stored(ListBar) != QLatin1String("0"));
    // isHidden() is asked instead of isVisible(), because before the main window is shown none of
    // its bars counts as visible.
    for (QToolBar *b : userBars())
        showButtonOf(b)->setChecked(!b->isHidden());
}

// Writes seven numbers for each bar that isn't hidden; -1 fills the half that doesn't apply. A
// floating bar at x 300, y 200 of 400 x 30 gives 200, 300, 400, 30, -1, -1, -1. A docked one in
// row 1 at x 120, y 26 gives four times -1, then 1, 120, 26.
void TMainForm::SaveBarLayouts()
{
    // A hidden bar keeps what was saved for it.
    try {
        auto s = OpenUserSettings();
        for (QToolBar *b : userBars()) {
            if (b->isHidden())
                continue;
            const bool floating = b->isFloating();
            const int values[] = {floating ? b->y() : -1,     floating ? b->x() : -1,     floating ? b->width() : -1,
                                  floating ? b->height() : -1, floating ? -1 : barRow(b), floating ? -1 : b->x(),
                                  floating ? -1 : b->y()};
            for (int i = 0; i < 7; ++i)
                s->setValue(barKey(b, kBarValues[i]), values[i]);
        }
    } catch (const std::exception &) {
    }
}

// Puts the bars back where the user left them. Floating bars are only moved and resized; docked
// ones are first collected with their place, then all taken out and added again in sorted order,
// since Qt places a docked bar by the order of adding and not by coordinates.
void TMainForm::ApplyBarLayouts()
{
    auto s = OpenUserSettings();
    struct Place
    {
        QToolBar *bar;
        Qt::ToolBarArea area;
        int row, left;
        bool visible;
    };
    QList<Place> docked;
    for (QToolBar *b : userBars()) {
        auto value = [&](int Index) { return s->value(barKey(b, kBarValues[Index]), -1).toInt(); };
        if (b->isFloating()) {
            // The order is top before left, as in the saved list. A value of -1 was never saved
            // and leaves the current one in force.
            const int top = value(0), left = value(1), width = value(2), height = value(3);
            b->move(left != -1 ? left : b->x(), top != -1 ? top : b->y());
            b->resize(width != -1 ? width : b->width(), height != -1 ? height : b->height());
            continue;
        }
        // A bar the user never placed keeps its design place, after the placed ones of its row.
        const int row = value(4), left = value(5);
        docked << Place{b, Workspace->toolBarArea(b), row != -1 ? row : b->property("DesignRow").toInt(),
                        left != -1 ? left : 1000000 + b->property("DesignOrder").toInt(), !b->isHidden()};
    }
    // The bars are laid out again, row by row and from the left in each row.
    std::stable_sort(docked.begin(), docked.end(), [](const Place &a, const Place &b) {
        return std::tie(a.area, a.row, a.left) < std::tie(b.area, b.row, b.left);
    });
    for (const Place &p : docked) {
        // Old line breaks go along with the bars, or they would add to those set in the second
        // loop.
        if (Workspace->toolBarBreak(p.bar))
            Workspace->removeToolBarBreak(p.bar);
        // removeToolBar() also hides the bar. That is why the visibility was noted in Place
        // beforehand and is set again after the bar has been added.
        Workspace->removeToolBar(p.bar);
    }
    for (int i = 0; i < docked.size(); ++i) {
        const Place &p = docked[i];
        // A break starts a new line when the row number changes within one area. Only the change
        // counts: the rows 0, 0, 2 give two lines, not three.
        if (i > 0 && docked[i - 1].area == p.area && docked[i - 1].row != p.row)
            Workspace->addToolBarBreak(p.area);
        Workspace->addToolBar(p.area, p.bar);
        p.bar->setVisible(p.visible);
    }
}

void TMainForm::ShowFilterDates()
{
    // Each date is the user's own, written as text; none when missing or no date.
    for (auto [box, code] : {std::pair{dxBarFilterFrom, "BAR_FILTER_FROM"}, std::pair{dxBarFilterTo, "BAR_FILTER_TO"}}) {
        // Text that can't be read as a date leaves 0, and setDateBox() shows that as an empty box.
        TDateTime date = 0;
        if (!dt::tryStrToDate(GetUserConstValue(QLatin1String(code)).trimmed(), date))
            date = 0;
        setDateBox(box, date);
    }
}

void TMainForm::dxBarFilterFromChange()
{
    // Either box calls this, and both dates are written each time. An empty box stores an empty
    // text, which ShowFilterDates() reads back as no date.
    const TDateTime from = dateOf(dxBarFilterFrom), to = dateOf(dxBarFilterTo);
    SetUserConstValue(QStringLiteral("BAR_FILTER_FROM"), from > 0 ? dt::dateToStr(from) : QString());
    SetUserConstValue(QStringLiteral("BAR_FILTER_TO"), to > 0 ? dt::dateToStr(to) : QString());
    commitMain();
    // A date typed by hand ends the year, quarter and month.
    if (from > 0 || to > 0) {
        const QScopedValueRollback<bool> setting(m_settingFilter, true);
        dxBarFilterYear->clear();
        dxBarFilterQuarter->setCurrentIndex(0);
        dxBarFilterMonth->setCurrentIndex(0);
    }
}

// Turns a year, quarter and month into the first and last day of the period. Year 2023 with
// quarter 2 gives the months 4 to 6, so 01.04.2023 to 30.06.2023. A quarter overrides a month, and
// with neither the whole year is taken. Quarter must be at most 4 and Month at most 12. On false,
// NewFrom and NewTo are left untouched.
bool FilterPeriod(int Year, int Quarter, int Month, TDateTime From, TDateTime To, TDateTime &NewFrom, TDateTime &NewTo)
{
    // A missing year is borrowed from the start date, or from the end date if there is no start.
    // So choosing only a month moves the present period within its year; with no dates either,
    // there is nothing to compute.
    if (Year == 0 && From > 0)
        Year = dt::toDateTime(From).date().year();
    if (Year == 0 && To > 0)
        Year = dt::toDateTime(To).date().year();
    if (Year <= 0)
        return false;
    int first = Month, last = Month;
    if (Quarter > 0) {
        first = 3 * Quarter - 2;
        last = 3 * Quarter;
    }
    if (first == 0) {
        first = 1;
        last = 12;
    }
    const QDate begin(Year, first, 1);
    // The last day comes from the first of the next month less one day, which takes care of month
    // lengths and leap years: February 2024 gives 1 March less a day, 29.02.2024.
    const QDate end = QDate(Year, last, 1).addMonths(1).addDays(-1);
    NewFrom = dt::fromDateTime(QDateTime(begin, QTime()));
    NewTo = dt::fromDateTime(QDateTime(end, QTime()));
    return true;
}

// Computes the period from the three boxes, shows it and stores it. The quarter and month handlers
// end here too, so this is the one place where these choices become dates.
void TMainForm::dxBarFilterYearChange()
{
    if (m_settingFilter)
        return;
    const QString yearText = dxBarFilterYear->text().trimmed();
    const int year = yearText.isEmpty() ? 0 : yearText.toInt();
    // A quarter typed outside 1 to 4 counts as the first one.
    int quarter = 0;
    if (!dxBarFilterQuarter->currentText().isEmpty()) {
        quarter = dxBarFilterQuarter->currentText().trimmed().toInt();
        if (quarter < 1 || quarter > 4)
            quarter = 1;
    }
    // The list has an empty entry at index 0, so the index is the month's number: "март" stands at
    // 3.
    const int month = dxBarFilterMonth->currentText().isEmpty() ? 0 : dxBarFilterMonth->currentIndex();
    TDateTime from = 0, to = 0;
    // Without a year in the box or in the dates, the stored period stays as it is.
    if (!FilterPeriod(year, quarter, month, dateOf(dxBarFilterFrom), dateOf(dxBarFilterTo), from, to))
        return;
    {
        const QScopedValueRollback<bool> setting(m_settingFilter, true);
        setDateBox(dxBarFilterFrom, from);
        setDateBox(dxBarFilterTo, to);
    }
    // Stored only after a period has been found; the dates are written as text in the form
    // ShowFilterDates() reads.
    SetUserConstValue(QStringLiteral("BAR_FILTER_FROM"), dt::dateToStr(from));
    SetUserConstValue(QStringLiteral("BAR_FILTER_TO"), dt::dateToStr(to));
    commitMain();
}

void TMainForm::dxBarFilterQuarterChange()
{
    if (m_settingFilter)
        return;
    // A chosen quarter empties the month, as the two exclude each other. Choosing the empty entry
    // leaves the month alone, and the period then follows the month or the whole year.
    if (!dxBarFilterQuarter->currentText().isEmpty()) {
        const QScopedValueRollback<bool> setting(m_settingFilter, true);
        dxBarFilterMonth->setCurrentIndex(0);
    }
    dxBarFilterYearChange();
}

void TMainForm::dxBarFilterMonthChange()
{
    if (m_settingFilter)
        return;
    // The quarter has to be emptied before the period is computed: FilterPeriod() prefers a
    // quarter to a month, so one left standing would make the new month have no effect.
    if (!dxBarFilterMonth->currentText().isEmpty()) {
        const QScopedValueRollback<bool> setting(m_settingFilter, true);
        dxBarFilterQuarter->setCurrentIndex(0);
    }
    dxBarFilterYearChange();
}

// ---- the user's new messages

bool TMainForm::FindUserMessages()
{
    // Announces the user's first waiting message in a balloon, with the number of all that wait.
    // True comes back in each case, also without a session or message. The changed row isn't
    // committed here: the set-up and the balloon click do that after the call.
    TpdUserGroup *user = LoginContext().User;
    if (!MainSession() || !user)
        return true;
    QSqlQuery *q = OpenSQLScript(MainSession(), &TpdVeltraMessageRecipient::staticMetaObject,
                                 QStringLiteral("FindMessage"), QStringLiteral("UserID"), user->GetID());
    // The query comes back standing on its first row, so an invalid position means there is no
    // message. finish() releases the result while the query object itself stays with its owner.
    if (!q->isValid()) {
        q->finish();
        return true;
    }
    const TObjectID id = q->value(QStringLiteral("ID")).toLongLong();
    QString text = q->value(QStringLiteral("CONTENT")).toString();
    const QString info = q->value(QStringLiteral("INFO")).toString();
    if (!info.isEmpty())
        text += QStringLiteral(" (") + info + QLatin1Char(')');
    const QVariant dat = q->value(QStringLiteral("DAT"));
    // A message without a date is announced with the present time.
    const TDateTime date = dat.isNull() ? dt::now() : dt::fromDateTime(dat.toDateTime());
    const int kind = q->value(QStringLiteral("GTYPE")).toInt();
    // The first row has been read already, so counting starts at 1: with three messages next()
    // succeeds twice and the balloon says 3. The values had to be copied before, because moving on
    // leaves that first row.
    int count = 1;
    while (q->next())
        ++count;
    q->finish();
    ShowNewMessageBalloon(QStringLiteral("(всего %1):").arg(count), text, kind, id, date);
    // Only the announced message gets the time of showing; the rest are merely counted.
    std::unique_ptr<TpdVeltraMessageRecipient> row(TPDObject::CreateById<TpdVeltraMessageRecipient>(MainSession(), id));
    row->SetDat(dt::now());
    row->Save();
    return true;
}

void TMainForm::ShowNewMessageBalloon(const QString &Title, const QString &Text, int Kind, TObjectID RecipientID,
                                      TDateTime Date)
{
    // Remembered for CoolTrayIcon1BalloonHintClick(), because the tray's click signal doesn't say
    // which balloon was clicked.
    m_announcedMessage = RecipientID;
    ShowTrayBalloon(dt::dateTimeToStr(Date) + QStringLiteral(" Получено новое сообщение ") + Title,
                    Text + QStringLiteral("\r\n(нажмите для прочтения)"), MessageBalloonKind(Kind));
}

BalloonKind TMainForm::MessageBalloonKind(int Gtype)
{
    // A message's kind is not a balloon's: each is named. The program's own
    // icon stands for the custom one of "OK".
    switch (Gtype) {
    case 0: return BalloonKind::Info;
    case 1: return BalloonKind::Error;
    case 2: return BalloonKind::Warning;
    case 3: return BalloonKind::Info;
    default: return BalloonKind::None;
    }
}

// A click on the balloon dates the announced message with the work date, in place of the time set
// when it was shown, and then announces the next one. A click on a balloon of another kind finds
// no remembered message and only looks for new ones.
void TMainForm::CoolTrayIcon1BalloonHintClick()
{
    if (!MainSession())
        return;
    if (m_announcedMessage != 0) {
        std::unique_ptr<TpdVeltraMessageRecipient> row(
            TPDObject::CreateById<TpdVeltraMessageRecipient>(MainSession(), m_announcedMessage));
        // An ID of 0 means the row couldn't be loaded, for example because it was deleted
        // meanwhile; saving it then would write a row that isn't this message.
        if (row->GetID() != 0) {
            row->SetDat(GetDateWork());
            row->Save();
            commitMain();
        }
        m_announcedMessage = 0;
    }
    FindUserMessages();
    commitMain();
}

// Stops the timers, saves the layout and gives the session back. closeEvent() calls it, and the
// destructor does when no close came before; m_closing tells the destructor which it was.
void TMainForm::FormClose()
{
    m_closing = true;
    Timer1->stop();
    TimerProc->stop();
    TimerMessage->stop();
    if (!MainSession())
        return;
    // Copied before the sessions are closed, because the message in the catch block still needs
    // the name.
    QString database = static_cast<TSDSession *>(MainSession())->DatabaseName();
    try {
        // The layout is saved while the user, the selected node and the settings are still there.
        // What depends on the session is released next, and the session itself goes last.
        saveLayout();
        TreeView->clear();
        Jobs.reset();
        FreeConstList();
        FreeSessionConstants();
        FolderSettings() = {};
        CloseLoginSessions();
    } catch (const std::exception &) {
        ShowTrayBalloon(QStringLiteral("Ошибка"), QStringLiteral("Нет доступа к базе ") + database, BalloonKind::Error);
    }
}

// The second half of the start-up runs when the window is first shown.
void TMainForm::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // Coming back from the tray or from a minimised state shows the window again, and the start-up
    // steps must not be repeated then.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    guarded([this] { ApplyLocalDatabaseUpdate(qobject_cast<TSDSession *>(MainSession())); });
    guarded([this] { RestoreOpenWindows(); });
    TVeltraBarFactory::Instance()->CreateBars(Workspace);
    // Set by setUpAfterLogin() when it ran with the window hidden. It is cleared before the start,
    // so the steps run once.
    if (SchedulerStartPending) {
        SchedulerStartPending = false;
        startSchedulerSteps();
    }
    ShowCurrencyRatesDate();
    guarded([this] { ShowNews(); });
    connectMSSQL();
}

void TMainForm::closeEvent(QCloseEvent *Event)
{
    // After closeWindows() the question is skipped. Otherwise a no ignores the event, and the
    // window stays open with its session untouched.
    if (!m_closeConfirmed && !FormCloseQuery()) {
        Event->ignore();
        return;
    }
    FormClose();
    Event->accept();
}

void TMainForm::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    // The window brought to the front: the tree takes the focus.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && !MdiArea->activeSubWindow()
        && TreePanel->isVisible() && TreeView->isEnabled())
        TreeView->setFocus();
}

// Watches the area of the child windows for a new size and the tree for presses. The events aren't
// swallowed: the tree still handles the press itself.
bool TMainForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == MdiArea && Event->type() == QEvent::Resize)
        placeWebMessage();
    // A left press on the node already selected opens it again and puts the
    // focus into its window (a press elsewhere only selects).
    if (Watched == TreeView->viewport() && Event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(Event);
        QTreeWidgetItem *item = TreeView->itemAt(e->position().toPoint());
        if (item && e->button() == Qt::LeftButton && item == TreeView->currentItem() && item->isSelected()) {
            guarded([this] { OpenNodeForm(SelectedNode()); });
            // Queued, so that it runs after the tree has dealt with the press. Called directly,
            // the tree would take the focus back from the window just opened.
            QMetaObject::invokeMethod(this, [this] { dxBarSetWindowClick(); }, Qt::QueuedConnection);
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

// ---- the widgets of the set-up: work date and period, department, commands

void TMainForm::buildSetupWidgets()
{
    auto dateBox = [this](const char *Name) {
        auto *b = new QDateEdit(this);
        b->setObjectName(QLatin1String(Name));
        b->setCalendarPopup(true);
        b->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // Qt shows the special text while a date box stands at its minimum, so the lowest date
        // looks empty. The text is a blank because an empty one would switch this feature off and
        // show 01.01.1900.
        b->setMinimumDate(kNoDate);
        b->setSpecialValueText(QStringLiteral(" "));
        b->setDate(kNoDate);
        return b;
    };
    auto label = [this](const char *Name, const QString &Text) {
        auto *l = new QLabel(Text, this);
        l->setObjectName(QLatin1String(Name));
        l->setContentsMargins(6, 0, 2, 0);
        return l;
    };
    dxBarWarkDate = dateBox("dxBarWarkDate");
    dxBarDateBeg = dateBox("dxBarDateBeg");
    dxBarDateEnd = dateBox("dxBarDateEnd");
    lbWarkDate = label("lbWarkDate", QStringLiteral("Рабочая дата"));
    lbDateBeg = label("lbDateBeg", QStringLiteral("Период c"));
    lbDateEnd = label("lbDateEnd", QStringLiteral("по"));
    lbWarkDate->setBuddy(dxBarWarkDate);
    lbDateBeg->setBuddy(dxBarDateBeg);
    lbDateEnd->setBuddy(dxBarDateEnd);
    for (QWidget *w : {static_cast<QWidget *>(lbWarkDate), static_cast<QWidget *>(dxBarWarkDate),
                       static_cast<QWidget *>(lbDateBeg), static_cast<QWidget *>(dxBarDateBeg),
                       static_cast<QWidget *>(lbDateEnd), static_cast<QWidget *>(dxBarDateEnd)})
        statusBar()->addPermanentWidget(w);
    // A date is taken when it is left or picked in the calendar, not at every keystroke.
    for (auto [box, handler] : {std::pair{dxBarWarkDate, &TMainForm::dxBarWarkDateChange},
                                std::pair{dxBarDateBeg, &TMainForm::dxBarDateBegChange},
                                std::pair{dxBarDateEnd, &TMainForm::dxBarDateEndChange}}) {
        // The handler is copied into a capture of its own, since C++17 doesn't let a lambda
        // capture a name from a structured binding. The test of m_settingDates keeps a box that
        // loses the focus during a login from storing the previous user's date.
        auto run = [this, handler = handler] {
            if (!m_settingDates && MainSession())
                guarded([&] { (this->*handler)(); });
        };
        connect(box, &QDateEdit::editingFinished, this, run);
        connect(box->calendarWidget(), &QCalendarWidget::clicked, this, run);
    }

    // The date filter of the bar "Фильтр".
    dxBarFilterYear = new QLineEdit(this);
    dxBarFilterYear->setObjectName(QStringLiteral("dxBarFilterYear"));
    dxBarFilterYear->setMaxLength(4);
    dxBarFilterYear->setValidator(new QIntValidator(0, 9999, dxBarFilterYear));
    dxBarFilterYear->setFixedWidth(dxBarFilterYear->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    dxBarFilterQuarter = new QComboBox(this);
    dxBarFilterQuarter->setObjectName(QStringLiteral("dxBarFilterQuarter"));
    dxBarFilterQuarter->addItems({QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    dxBarFilterMonth = new QComboBox(this);
    dxBarFilterMonth->setObjectName(QStringLiteral("dxBarFilterMonth"));
    // The empty first entry makes the index equal to the month's number, which
    // dxBarFilterYearChange() relies on.
    dxBarFilterMonth->addItem(QString());
    for (const char *m : {"январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август", "сентябрь", "октябрь",
                          "ноябрь", "декабрь"})
        dxBarFilterMonth->addItem(QString::fromUtf8(m));
    dxBarFilterFrom = dateBox("dxBarFilterFrom");
    dxBarFilterTo = dateBox("dxBarFilterTo");
    connect(dxBarFilterYear, &QLineEdit::editingFinished, this, [this] {
        if (!m_settingFilter && MainSession())
            guarded([this] { dxBarFilterYearChange(); });
    });
    // activated comes only from a choice by the user, so the setCurrentIndex() calls in the
    // program don't start these handlers.
    connect(dxBarFilterQuarter, &QComboBox::activated, this, [this] {
        if (!m_settingFilter && MainSession())
            guarded([this] { dxBarFilterQuarterChange(); });
    });
    connect(dxBarFilterMonth, &QComboBox::activated, this, [this] {
        if (!m_settingFilter && MainSession())
            guarded([this] { dxBarFilterMonthChange(); });
    });
    // Both date boxes share one handler, because it always stores the pair. Either flag blocks it:
    // one while a program step fills date boxes, the other while year, quarter and month are being
    // worked out.
    for (QDateEdit *box : {dxBarFilterFrom, dxBarFilterTo}) {
        auto run = [this] {
            if (!m_settingDates && !m_settingFilter && MainSession())
                guarded([this] { dxBarFilterFromChange(); });
        };
        connect(box, &QDateEdit::editingFinished, this, run);
        connect(box->calendarWidget(), &QCalendarWidget::clicked, this, run);
    }
    dxBarPdr = new QComboBox(this);
    dxBarPdr->setObjectName(QStringLiteral("dxBarPdr"));
    dxBarPdr->setMinimumWidth(200);
    connect(dxBarPdr, &QComboBox::activated, this, [this] { guarded([this] { dxBarPdrChange(); }); });

    // The hooks keep the boxes in step when a date, period or department is changed elsewhere in
    // the program. They hold this window's address, so the destructor empties them.
    ConstantHooks().OnWorkDateChanged = [this] { ShowWorkDate(); };
    ConstantHooks().OnWorkPeriodChanged = [this] { ShowWorkPeriod(); };
    ConstantHooks().OnPdrChanged = [this] { FillDepartments(); };
}

void TMainForm::setDateBox(QDateEdit *Box, TDateTime Date)
{
    // The flag returns to its earlier value, not simply to false. During LoginAndSetUp() it is
    // already true and must stay so after each box that is filled.
    const QScopedValueRollback<bool> setting(m_settingDates, true);
    Box->setDate(Date > 0 ? dt::toDateTime(Date).date() : kNoDate);
}

// The opposite of setDateBox(): the lowest date becomes 0, meaning no date, and any other becomes
// that day at midnight.
TDateTime TMainForm::dateOf(QDateEdit *Box) const
{
    return Box->date() <= kNoDate ? 0 : dt::fromDateTime(QDateTime(Box->date(), QTime()));
}

void TMainForm::ShowWorkDate()
{
    const TDateTime work = GetDateWork();
    // Nothing happens when the box already shows the date. That keeps the balloon for real
    // changes, since the hook and the handlers may call this one after the other.
    if (dateOf(dxBarWarkDate) == work)
        return;
    setDateBox(dxBarWarkDate, work);
    ShowTrayBalloon(QStringLiteral("Изменение рабочей даты"),
                    QStringLiteral("Рабочая дата изменена на ") + dt::dateToStr(work), BalloonKind::Info);
}

void TMainForm::ShowWorkPeriod()
{
    setDateBox(dxBarDateBeg, GetDateWPeriodBegin());
    setDateBox(dxBarDateEnd, GetDateWPeriodEnd());
}

// Fills the department box sorted by name. m_departmentIDs runs parallel to the entries, so both
// are emptied and filled together. Without the department class or a session, both stay empty.
void TMainForm::FillDepartments()
{
    dxBarPdr->clear();
    m_departmentIDs.clear();
    const QMetaObject *cls = FindPDClass(QStringLiteral("TpdPdr"));
    if (!cls || !MainSession())
        return;
    std::unique_ptr<TPDList> all(TPDList::CreateAll(nullptr, MainSession(), cls));
    all->Sort(QStringLiteral("Name"));
    // A current department that isn't in the list leaves -1, and the box then shows no choice
    // instead of a wrong one.
    int selected = -1;
    for (int i = 0; i < all->Count(); ++i) {
        TPDObject *d = all->Items(i);
        dxBarPdr->addItem(PropPathValue(d, QStringLiteral("Name")).toString());
        m_departmentIDs << d->GetID();
        if (d->GetID() == CurrentPdrID())
            selected = i;
    }
    dxBarPdr->setCurrentIndex(selected);
}

void TMainForm::dxBarPdrChange()
{
    // An index of -1, nothing chosen, gives the ID 0 from value().
    const qint64 id = m_departmentIDs.value(dxBarPdr->currentIndex());
    if (id == CurrentPdrID())
        return;
    // The choice takes effect at once and is also written to Settings.ini, from which FormCreate()
    // sets the department at the next start. It belongs to that file and not to the user's
    // constants in the database.
    SetCurrentPdrID(id);
    TIniFile ini(WritableUserFile(QStringLiteral("Settings.ini")));
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Pdr"), QString::number(id));
    ini.Save();
    Settings.Pdr = double(id);
}

void TMainForm::ShowSessionProgress(const QString &Text, int Percent, int Count)
{
    // The bar shows as long as there is a text or some progress, so a call with an empty text and
    // 0 percent hides it and clears the labels.
    StatusProgress->setVisible(!Text.isEmpty() || Percent > 0);
    StatusProgress->setValue(Percent);
    StatusText->setText(Text);
    StatusCount->setText(Count > 0 ? QString::number(Count) : QString());
    // Long work blocks the event loop, so the window is painted at once instead of waiting for the
    // next paint event.
    repaint();
}

void TMainForm::LoadTreeIcons()
{
    TreeImages.clear();
    std::unique_ptr<TpdIconList> icons(TPDListCreate<TpdIconList>::All(MainSession()));
    for (int i = 0; i < icons->Count(); ++i) {
        QPixmap picture;
        picture.loadFromData(icons->Items(i)->Icon());
        // A picture that can't be read still takes its place as an empty icon. Leaving it out
        // would shift the later ones, since the tree finds icons by position.
        TreeImages << QIcon(picture);
    }
}

void TMainForm::UpdateAdminCommands()
{
    // Editing the tree is for direct members of ADMINISTRATORS only.
    TpdUserGroup *u = LoginContext().User;
    // The lookup is in the user's own groups, which is why a member through another group gets no
    // editing commands.
    const bool admin = u && u->Groups()->FindByName(SysGroups::Administrators);
    miTreeDelete->setEnabled(admin);
    UpdateTreeEditCommands(admin);
}

void TMainForm::UpdateDeveloperModeItems()
{
    dxBarButtonQDLAdmin->setChecked(DeveloperMode());
    biIsQdlAdmin->setVisible(DeveloperMode());
    pmDeveloper->menuAction()->setVisible(DeveloperMode());
}

void TMainForm::dxBarWarkDateChange()
{
    const TDateTime date = dateOf(dxBarWarkDate);
    // The box also reports when it is merely left, so an unchanged date ends here without writing
    // or announcing anything.
    if (date == GetDateWork())
        return;
    SetDateWork(date);
    // The period is fitted to the new work date before either is shown, so that both boxes and the
    // commit hold the final values.
    FitPeriodToWorkDate();
    ShowWorkDate();
    ShowWorkPeriod();
    commitMain();
}

void TMainForm::dxBarDateBegChange()
{
    const TDateTime begin = dateOf(dxBarDateBeg);
    // A stored start below zero counts as none and is compared as 0, the value dateOf() gives for
    // an empty box. Without that, leaving an empty box would look like a change.
    if (begin == qMax<TDateTime>(GetDateWPeriodBegin(), 0))
        return;
    const TDateTime end = GetDateWPeriodEnd();
    // The other end keeps its value, or becomes 0 when it isn't set. The new period is then saved,
    // and after that the work date is fitted to it, the reverse of what a change of the work date
    // does.
    SetWorkPeriod(begin, end > 0 ? end : 0);
    commitMain();
    FitWorkDateToPeriod();
    ShowWorkDate();
    ShowWorkPeriod();
    commitMain();
}

void TMainForm::dxBarDateEndChange()
{
    const TDateTime end = dateOf(dxBarDateEnd);
    // The same rules as for the start of the period, with the ends exchanged: the stored start is
    // kept and the work date follows the period.
    if (end == qMax<TDateTime>(GetDateWPeriodEnd(), 0))
        return;
    const TDateTime begin = GetDateWPeriodBegin();
    SetWorkPeriod(begin > 0 ? begin : 0, end);
    commitMain();
    FitWorkDateToPeriod();
    ShowWorkDate();
    ShowWorkPeriod();
    commitMain();
}

void TMainForm::dxBarButtonQDLAdminClick()
{
    // Leaving the mode takes no password; entering it does. Cancelling the password box changes
    // nothing.
    if (DeveloperMode()) {
        SetDeveloperMode(false);
    } else {
        QString password;
        if (Ui().inputBox(QStringLiteral("Введите пароль"), QStringLiteral("Пароль"), password, true)) {
            try {
                SetDeveloperMode(true, password);
            } catch (...) {
                UpdateDeveloperModeItems();
                throw;
            }
        }
    }
    UpdateDeveloperModeItems();
    AdminMenu->menuAction()->setVisible(IsAdministrator());
}

void TMainForm::dxBarButtonChangeBDClick()
{
    // The whole login again, with the database to choose; refused and not
    // tried again, the program ends as at start-up.
    if (!LoginAndSetUp(false, nullptr))
        close();
}

void TMainForm::btChangePassClick() { ChangeOwnPasswordByDialog(); }

void TMainForm::dxBarButtonLoadDefaultClick() { SetLoadDefaultLayouts(dxBarButtonLoadDefault->isChecked()); }

void TMainForm::dxBarButtonConnectClick()
{
    if (MainSession())
        LoginAndSetUp(true, nullptr);
}

void TMainForm::miTreeDeleteClick()
{
    QTreeWidgetItem *item = TreeView->currentItem();
    TpdTree *node = NodeOf(item);
    // Checked here as well, because the handler could be reached while the command is disabled,
    // and only administrators have it enabled.
    if (!node || !miTreeDelete->isEnabled())
        return;
    UiQuestion q;
    q.text = kDeleteNodeQuestion;
    q.caption = QStringLiteral("Вопрос");
    q.defaultButton = UiButton::No;
    if (Ui().ask(q) != UiButton::Yes)
        return;
    // The whole subtree is tested before anything is deleted, so a refusal leaves it complete.
    if (!CanDeleteSubtree(node)) {
        Ui().message(kDeleteNodeRefused, UiMessageKind::Information);
        return;
    }
    // The subtree goes in one transaction: an error halfway rolls back all of it, and the item
    // stays in the tree.
    try {
        DeleteSubtree(node);
        commitMain();
    } catch (...) {
        MainSession()->Rollback();
        throw;
    }
    // Deleting the item takes its children out of the tree with it. It comes after the commit, so
    // the tree shows what the database holds without a reload.
    delete item;
}

void TMainForm::pmOpenNodesClick()
{
    // The nodes are gathered before the first one is opened, so the iterator isn't walking through
    // the tree while windows are being created.
    QList<TpdTree *> nodes;
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        nodes << NodeOf(*it);
    for (TpdTree *n : nodes)
        OpenNodeForm(n);
}

// Tells whether the user may move the dragged node at all and, with a target, whether it may go
// there. startDrag() asks without a target, the move and drop events with one.
bool TMainForm::CanDropNode(QTreeWidgetItem *Dragged, QTreeWidgetItem *Target) const
{
    TpdUserGroup *u = LoginContext().User;
    if (!u || !u->Groups()->FindByName(SysGroups::Administrators) || !NodeOf(Dragged))
        return false;
    // Without a target: whether a drag may start at all.
    return !Target || CanMoveTreeNode(NodeOf(Dragged), NodeOf(Target));
}

// Moves the node in the database and reloads the tree with it selected. The right is tested again
// here, because this is a public step and not only the end of a drag. An error rolls the move
// back, and the old tree stays.
void TMainForm::DropNode(QTreeWidgetItem *Dragged, QTreeWidgetItem *Target)
{
    TpdTree *node = NodeOf(Dragged), *target = NodeOf(Target);
    if (!CanDropNode(Dragged, Target))
        return;
    try {
        MoveTreeNode(MainSession(), node->GetID(), target->GetID());
    } catch (...) {
        MainSession()->Rollback();
        throw;
    }
    LoadTaskTree(node->GetID());
}

// Tells whether a row of the list may be dropped on the node. The node must stand for a record
// state and belong to the same book as the list, and the state must have a name and not be one
// that is set automatically.
bool TMainForm::CanDropRow(TFormBaseCxGrid *Source, QTreeWidgetItem *Target) const
{
    TpdTree *node = NodeOf(Target);
    // A node of the same book whose record state a user may give.
    if (!Source || !node || node->ConditionID() == 0 || node->Num() != Source->FormClass()->GetTreeNum())
        return false;
    TpdCondition *state = node->Condition();
    return state && state->HasID() && !state->Name().isEmpty() && state->IsAuto() != 1;
}

// Gives the dragged row's document the state of the node, saves it and refreshes the list. A list
// of dataset rows has no object at hand, so the document is loaded by its key; other lists lend
// their current object.
void TMainForm::DropRow(TFormBaseCxGrid *Source, QTreeWidgetItem *Target)
{
    if (!CanDropRow(Source, Target))
        return;
    TpdTree *node = NodeOf(Target);
    TDMSession *session = Source->GetSession();
    // A window of dataset rows names its document by the row's "ID".
    std::unique_ptr<TPDObject> loaded;
    TPDObject *doc = nullptr;
    if (Source->DatasetMode) {
        GridDataController *c = Source->Grid->controller();
        // The focused row is counted as displayed, so it is turned into the row of the source data
        // first. A negative result stands for no data row, and the drop is then dropped silently.
        const int row = c->sourceRow(Source->Grid->focusedRow());
        if (row < 0)
            return;
        loaded.reset(TPDObject::Create(Source->FormClass()->GetPDClass(), session));
        loaded->Load(c->keyOfSource(row).toLongLong());
        // A document that no longer exists has no ID after loading, and the check below ends the
        // drop.
        doc = loaded->HasID() ? loaded.get() : nullptr;
    } else {
        doc = Source->CurrentObject();
    }
    if (!doc || doc->metaObject()->indexOfProperty("ConditionID") < 0)
        return;
    // The document's present state decides whether it may be left. With no state yet, nothing is
    // loaded and the test runs on an empty one.
    TpdCondition current(session);
    if (const qint64 id = doc->property("ConditionID").toLongLong(); id != 0)
        current.Load(id);
    // A blocked state and one set automatically can't be left by hand. The node's own state was
    // tested in CanDropRow(); this is the other end of the change.
    if (current.IsBlocked() == 1 || current.IsAuto() == 1) {
        ShowTrayBalloon(QStringLiteral("Состояние"),
                        QStringLiteral("Изменение состояния \"") + current.Name() + QStringLiteral("\" запрещено"),
                        BalloonKind::Error);
        return;
    }
    // The session of the list window is used, not the main one, so the commit and the rollback
    // apply to the window that shows the row.
    try {
        doc->setProperty("ConditionID", QVariant::fromValue<qint64>(node->ConditionID()));
        doc->Save();
        session->Commit();
    } catch (...) {
        session->Rollback();
        throw;
    }
    // The loaded document is released before the list reads its rows again, and doc must not be
    // used from here on.
    loaded.reset();
    Source->aRefresh->trigger();
    ShowTrayBalloon(QStringLiteral("Состояние изменено"), QStringLiteral("Новое состояние: ") + node->Condition()->Name(),
                    BalloonKind::Info);
}
