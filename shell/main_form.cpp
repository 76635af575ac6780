#include "main_form.h"
#include "form_icon_select.h"
#include "form_tree_dlg.h"
#include "form_user_group_details.h"
#include "sys_admin.h"
#include "fb_database.h"
#include "form_first_admin.h"
#include "form_first_start.h"
#include "form_internal_login.h"
#include "frm_loading.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_progress_form.h"
#include "fw_res_strings.h"
#include "fw_sd_session.h"
#include "fw_sql_script.h"
#include "form_base_db.h"
#include "form_settings.h"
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
#include <QMimeData>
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
#include <QSqlQuery>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <memory>
#include <tuple>

namespace {
QPointer<TMainForm> g_mainForm;
constexpr int kNodeRole = Qt::UserRole + 1;
// The lowest date of the date boxes stands for "no date" and shows empty.
const QDate kNoDate(1900, 1, 1);

// The task tree: an administrator drags a node onto another to move it there.
class TTaskTreeView : public QTreeWidget
{
public:
    TTaskTreeView(TMainForm *Form) : QTreeWidget(Form), m_form(Form)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::InternalMove);
    }

protected:
    void startDrag(Qt::DropActions Actions) override
    {
        m_dragged = currentItem();
        if (m_dragged && m_form->CanDropNode(m_dragged, nullptr))
            QTreeWidget::startDrag(Actions);
        m_dragged = nullptr;
    }
    void dragMoveEvent(QDragMoveEvent *Event) override
    {
        QTreeWidgetItem *target = itemAt(Event->position().toPoint());
        if (Event->source() == this && m_dragged && m_form->CanDropNode(m_dragged, target))
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    void dropEvent(QDropEvent *Event) override
    {
        QTreeWidgetItem *target = itemAt(Event->position().toPoint());
        QTreeWidgetItem *dragged = m_dragged;
        // The tree is rebuilt after the move: Qt must not move the item itself.
        Event->setDropAction(Qt::IgnoreAction);
        Event->accept();
        if (dragged && target && m_form->CanDropNode(dragged, target)) {
            try {
                m_form->DropNode(dragged, target);
            } catch (const EAbort &) {
            } catch (const EVeltraError &e) {
                Ui().message(e.message(), UiMessageKind::Error);
            }
        }
    }

private:
    TMainForm *m_form;
    QTreeWidgetItem *m_dragged = nullptr;
};

// Runs a command of the main window: its errors are shown, never thrown into Qt.
template <class F> void guarded(F &&Command)
{
    try {
        Command();
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}
} // namespace

TMainForm *MainForm() { return g_mainForm; }

std::function<qint64(TMainForm *)> &TMainForm::ChooseUserHook()
{
    // Until the users reference book exists: the names of the active users.
    static std::function<qint64(TMainForm *)> f = [](TMainForm *Form) -> qint64 {
        std::unique_ptr<TpdUserGroupList> users(TpdUserGroupList::CreateAllButBlocked(MainSession()));
        users->Sort();
        QStringList names;
        QList<qint64> ids;
        for (int i = 0; i < users->Count(); ++i)
            if (!users->Items(i)->IsGroup() && !users->Items(i)->IsDeleted()) {
                names << users->Items(i)->Name();
                ids << users->Items(i)->GetID();
            }
        bool ok = false;
        const QString chosen = QInputDialog::getItem(Form, QStringLiteral("Пользователи"), QStringLiteral("Пользователь"),
                                                     names, 0, false, &ok);
        return ok ? ids.value(names.indexOf(chosen)) : 0;
    };
    return f;
}

std::function<void(TMainForm *)> &TMainForm::FiscalRegisterCheck()
{
    static std::function<void(TMainForm *)> f;
    return f;
}

int CompareVersions(const QString &A, const QString &B)
{
    const QStringList a = A.split(QLatin1Char('.')), b = B.split(QLatin1Char('.'));
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        const qint64 x = a.value(i).trimmed().toLongLong(), y = b.value(i).trimmed().toLongLong();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

TMainForm::TMainForm(QWidget *Parent) : QMainWindow(Parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(MainWindowCaption(CurrentLocale()));
    resize(1100, 720);
    MdiArea = new QMdiArea(this);
    MdiArea->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(MdiArea);

    TreeView = new TTaskTreeView(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    auto *dock = new QDockWidget(QStringLiteral("Дерево задач"), this);
    dock->setObjectName(QStringLiteral("DockTree"));
    dock->setWidget(TreeView);
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    resizeDocks({dock}, {280}, Qt::Horizontal);

    QMenu *file = mFile = menuBar()->addMenu(QStringLiteral("&Файл"));
    aSwitchUser = file->addAction(QStringLiteral("&Сменить пользователя"));
    aChangeBD = file->addAction(QStringLiteral("Подключить базу данных"));
    aChangeBD->setObjectName(QStringLiteral("aChangeBD"));
    aChangePass = file->addAction(QStringLiteral("Изменить пароль"));
    aChangePass->setObjectName(QStringLiteral("aChangePass"));
    aExit = file->addAction(QStringLiteral("&Выход"));
    // Spelled out: some platforms bind no key to the standard quit sequence.
    aExit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QMenu *updates = mUpdates = menuBar()->addMenu(QStringLiteral("&Обновление"));
    aCheckProgram = updates->addAction(QStringLiteral("&Программы"));
    aCheckReports = updates->addAction(QStringLiteral("&Отчетов"));
    aCheckBase = updates->addAction(QStringLiteral("&Базы"));
    for (QAction *a : {aCheckProgram, aCheckReports, aCheckBase})
        a->setEnabled(false);
    aRefresh = new QAction(QStringLiteral("Обновить"), this);
    aRefresh->setShortcuts({QKeySequence(QStringLiteral("Ctrl+R")), QKeySequence::Refresh});
    TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
    TreeView->addAction(aRefresh);

    StatusUser = new QLabel(this);
    StatusOrg = new QLabel(this);
    StatusText = new QLabel(this);
    statusBar()->addWidget(StatusUser);
    statusBar()->addWidget(StatusOrg);
    statusBar()->addWidget(StatusText, 1);
    TrayIcon = new QSystemTrayIcon(this);
    buildSetupWidgets();

    connect(aExit, &QAction::triggered, this, &QWidget::close);
    connect(aRefresh, &QAction::triggered, this, [this] {
        TpdTree *n = SelectedNode();
        LoadTaskTree(n ? n->GetID() : -1);
    });
    connect(TreeView, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *) {
        try {
            OpenNodeForm(SelectedNode());
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
    connect(TrayIcon, &QSystemTrayIcon::messageClicked, this, [this] { guarded([this] { CoolTrayIcon1BalloonHintClick(); }); });
    g_mainForm = this;
    SetApplicationMainWindow(this);
}

TMainForm::~TMainForm()
{
    if (!m_closing && MainSession())
        FormClose();
    if (g_mainForm == this) {
        g_mainForm = nullptr;
        ConstantHooks() = {};
    }
    // The child windows go while the main window is whole: their buttons and
    // the windows bar answer to it.
    qDeleteAll(MdiArea->subWindowList());
}

// A caption the language file lacks stays in Russian, not the table's English.
void TMainForm::ApplyLanguageCaptions()
{
    mFile->setTitle(ResString("sdxBarSubItemFile", mFile->title()));
    aExit->setText(ResString("sdxBarButtonExit", aExit->text()));
    mUpdates->setTitle(ResString("sdxBarSubItemUpdates", mUpdates->title()));
    aCheckProgram->setText(ResString("sdxBarCheckUpdatePrg", aCheckProgram->text()));
    aCheckReports->setText(ResString("sdxBarCheckUpateRep", aCheckReports->text()));
    aCheckBase->setText(ResString("sdxBarCheckUpdateDB", aCheckBase->text()));
}

void TMainForm::step(const QString &Text)
{
    if (Splash)
        Splash->ShowLoadingStep(Text);
}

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
        if (LoadLangResource(TVeltraInit::ProgramFilePath(), Settings.Locale))
            ApplyLanguageCaptions();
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
        if (QFile::exists(loginIni)) {
            owned.reset(new TFormInternalLogin(this));
            loginWindow = owned.get();
            const QStringList lines = ReadLoginModuleLines(loginIni);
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
        if (!PrepareFirstDatabase()) {
            delete Splash;
            return false;
        }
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
        owned.reset();
        if (MainSession() && MainSession()->Connected()) {
            aCheckProgram->setEnabled(Upgrade.ProgramUpdateEnabled());
            aCheckReports->setEnabled(Upgrade.ReportUpdateEnabled());
            aCheckBase->setEnabled(Upgrade.DatabaseUpdateEnabled());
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

bool TMainForm::PrepareFirstDatabase()
{
    fb::prepareEmbedded();
    // The kind of database to log into: [AUTOLOGIN]'s, else the one chosen last.
    const TAutoLogin autoLogin = ReadAutoLogin(TVeltraInit::ExeIniPath());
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
        TFrameSDIBLogin::RememberDatabase(db);
    }
    std::unique_ptr<TSDSession> s;
    try {
        s.reset(OpenFirebirdSession(db, ReadDbAccount()));
    } catch (const EDatabaseError &e) {
        if (created)
            throw;
        // A database in use or damaged: the login window says why and lets the
        // user try again or name another one.
        qCWarning(lcStartup, "%s", qPrintable(e.message()));
        return true;
    }
    if (!created && !offerProgramTables(s.get(), db)) {
        s->Disconnect();
        return true;
    }
    const bool needed = NeedsFirstAdministrator(s.get());
    if (needed) {
        QString name, password;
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
                s->Rollback();
                Ui().message(e.message(), UiMessageKind::Error);
            }
        }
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
    if (Ui().ask(q) != UiButton::Yes)
        return false;
    if (Splash)
        Splash->show();
    step(QStringLiteral("Создание таблиц базы данных"));
    BuildProgramDatabase(Session);
    return true;
}

QString TMainForm::userKey() const
{
    TpdUserGroup *u = LoginContext().User;
    return RegistryKey((u ? u->Name() : QStringLiteral("ROOT")) + QStringLiteral("\\TMainForm"));
}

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
        // A window that refuses to close (its changes kept) stops the switch there.
        if (!closeChildWindows())
            return true;
        saveLayout();
        TreeView->clear();
        SwitchLoginUser(user.get());
    } else {
        closeChildWindows();
        if (LoginContext().User)
            saveLayout();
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

bool TMainForm::closeChildWindows()
{
    const auto windows = MdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        (*it)->close();
        QCoreApplication::processEvents();
    }
    return MdiArea->subWindowList().isEmpty();
}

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

void TMainForm::setUpAfterLogin(bool SwitchUser)
{
    if (Splash)
        Splash->show();
    FiscalMode() = false;
    ::LoginAndSetUp();
    TpdUserGroup *user = LoginContext().User;
    LoadSessionConstants(MainSession(), user->GetID());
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
    MainSession()->OnProgress = [this, window = MainSession()->OnProgress](TFWObject *Sender, const QString &Text,
                                                                           int Count, int Percent, bool &Cancel) {
        ShowSessionProgress(Text, Percent, Count);
        if (window)
            window(Sender, Text, Count, Percent, Cancel);
    };
    LoadTreeIcons();
    LoadTaskTree(0);
    SetLoginMol(MainSession());
    FolderSettings() = {};
    InitFolderSettings();
    EnsureFormFolder(TVeltraInit::DataFilePath());
    EnsureReportsFolder(TVeltraInit::ProgramFilePath());
    UpdateSequences(MainSession());
    SetLoginMol(MainSession());
    if (!SwitchUser)
        checkVersion();
    // The fiscal register is checked only in fiscal mode, by the cash-register subsystem.
    if (FiscalMode() && FiscalRegisterCheck())
        FiscalRegisterCheck()(this);
    AdminMenu->menuAction()->setVisible(IsAdministrator());
    UpdateDeveloperModeItems();
    // The user's unread messages are announced; a failure there does not stop the login.
    try {
        FindUserMessages();
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        OutputMessage(e.message());
    }
    commitMain();
    step(QString());
    if (Splash)
        Splash->hide();
}

void TMainForm::commitMain()
{
    if (MainSession())
        MainSession()->Commit();
}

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

QString TMainForm::NodeWindowName(qint64 ID)
{
    return ID == -1 ? QStringLiteral("Form_1") : QStringLiteral("Form") + QString::number(ID);
}

TpdTree *TMainForm::SelectedNode() const { return NodeOf(TreeView->currentItem()); }

TpdTree *TMainForm::NodeOf(QTreeWidgetItem *Item) const
{
    return Item ? reinterpret_cast<TpdTree *>(Item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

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
    TreeView->setUpdatesEnabled(false);
    TreeView->clear();
    try {
        ::LoadTaskTree();
        TpdTree *root = LoginContext().Root;
        auto *rootItem = new QTreeWidgetItem(TreeView, {root->Name()});
        rootItem->setData(0, kNodeRole, QVariant::fromValue(quintptr(root)));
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

void TMainForm::AddTreeChildren(TpdTree *Node, QTreeWidgetItem *Item)
{
    TpdTreeList *children = Node->Children();
    // Folders first, then leaves; a node the user may not open is left out with its subtree.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < children->Count(); ++i) {
            TpdTree *child = children->Items(i);
            const bool folder = child->Children()->Count() > 0;
            if (folder != (pass == 0) || !CanOpenTreeNode(child))
                continue;
            auto *item = new QTreeWidgetItem(Item, {child->Name()});
            item->setData(0, kNodeRole, QVariant::fromValue(quintptr(child)));
            item->setIcon(0, TreeImages.value(child->IconID() - 1));
            if (folder)
                AddTreeChildren(child, item);
            if (child->GetID() == LastTreeId)
                SelectTreePath(item);
        }
    }
}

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

bool TMainForm::FormCloseQuery()
{
    UiQuestion q;
    q.text = QStringLiteral("Выйти из программы?");
    q.caption = QStringLiteral("Вопрос");
    q.defaultButton = UiButton::Yes;
    if (Ui().ask(q) != UiButton::Yes)
        return false;
    closeWindows();
    return true;
}

void TMainForm::closeWindows()
{
    try {
        const auto windows = MdiArea->subWindowList(QMdiArea::CreationOrder);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            (*it)->close();
            QCoreApplication::processEvents();
        }
    } catch (...) {
    }
    m_closeConfirmed = true;
}

void TMainForm::CloseWithoutQuestions()
{
    closeWindows();
    close();
}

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
const char *const kBarValues[] = {"_Top", "_Left", "_Width", "_Height", "_Row", "_DockedLeft", "_DockedTop"};
} // namespace

QString TMainForm::barKey(const QToolBar *Bar, const char *Suffix) const
{
    return userKey() + QStringLiteral("/Bar/") + LoginContext().User->Name() + QLatin1Char('/') + Bar->windowTitle()
           + QLatin1String(Suffix);
}

int TMainForm::barRow(QToolBar *Bar) const
{
    const Qt::ToolBarArea area = toolBarArea(Bar);
    const bool across = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    QList<int> lines;
    for (QToolBar *b : findChildren<QToolBar *>())
        if (b->parentWidget() == this && !b->isHidden() && !b->isFloating() && toolBarArea(b) == area) {
            const int line = across ? b->y() : b->x();
            if (!lines.contains(line))
                lines << line;
        }
    std::sort(lines.begin(), lines.end());
    if (area == Qt::BottomToolBarArea || area == Qt::RightToolBarArea)
        std::reverse(lines.begin(), lines.end());
    return qMax(0, int(lines.indexOf(across ? Bar->y() : Bar->x())));
}

void TMainForm::ShowBars()
{
    TreeBar->setVisible(GetUserConstValueOrCommon(QStringLiteral("BAR_Дерево задач")) == QLatin1String("1"));
    BaseBar->setVisible(GetUserConstValueOrCommon(QStringLiteral("BAR_База")) == QLatin1String("1"));
    FilterBar->setVisible(GetUserConstBool(QStringLiteral("BAR_Фильтр")));
}

void TMainForm::SaveBarLayouts()
{
    // A hidden bar keeps what was saved for it.
    try {
        auto s = OpenUserSettings();
        for (QToolBar *b : {TreeBar, BaseBar, FilterBar}) {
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
    for (QToolBar *b : {TreeBar, BaseBar, FilterBar}) {
        auto value = [&](int Index) { return s->value(barKey(b, kBarValues[Index]), -1).toInt(); };
        if (b->isFloating()) {
            const int top = value(0), left = value(1), width = value(2), height = value(3);
            b->move(left != -1 ? left : b->x(), top != -1 ? top : b->y());
            b->resize(width != -1 ? width : b->width(), height != -1 ? height : b->height());
            continue;
        }
        const int row = value(4), left = value(5);
        docked << Place{b, toolBarArea(b), row != -1 ? row : barRow(b), left != -1 ? left : b->x(), !b->isHidden()};
    }
    // The bars are laid out again, row by row and from the left in each row.
    std::stable_sort(docked.begin(), docked.end(), [](const Place &a, const Place &b) {
        return std::tie(a.area, a.row, a.left) < std::tie(b.area, b.row, b.left);
    });
    for (const Place &p : docked) {
        if (toolBarBreak(p.bar))
            removeToolBarBreak(p.bar);
        removeToolBar(p.bar);
    }
    for (int i = 0; i < docked.size(); ++i) {
        const Place &p = docked[i];
        if (i > 0 && docked[i - 1].area == p.area && docked[i - 1].row != p.row)
            addToolBarBreak(p.area);
        addToolBar(p.area, p.bar);
        p.bar->setVisible(p.visible);
    }
}

void TMainForm::ShowFilterDates()
{
    // Each date is the user's own, written as text; none when missing or no date.
    for (auto [box, code] : {std::pair{dxBarFilterFrom, "BAR_FILTER_FROM"}, std::pair{dxBarFilterTo, "BAR_FILTER_TO"}}) {
        TDateTime date = 0;
        if (!dt::tryStrToDate(GetUserConstValue(QLatin1String(code)).trimmed(), date))
            date = 0;
        setDateBox(box, date);
    }
}

void TMainForm::dxBarFilterFromChange()
{
    const TDateTime from = dateOf(dxBarFilterFrom), to = dateOf(dxBarFilterTo);
    SetUserConstValue(QStringLiteral("BAR_FILTER_FROM"), from > 0 ? dt::dateToStr(from) : QString());
    SetUserConstValue(QStringLiteral("BAR_FILTER_TO"), to > 0 ? dt::dateToStr(to) : QString());
    commitMain();
}

// ---- the user's new messages

bool TMainForm::FindUserMessages()
{
    TpdUserGroup *user = LoginContext().User;
    if (!MainSession() || !user)
        return true;
    QSqlQuery *q = OpenSQLScript(MainSession(), &TpdVeltraMessageRecipient::staticMetaObject,
                                 QStringLiteral("FindMessage"), QStringLiteral("UserID"), user->GetID());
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
    const TDateTime date = dat.isNull() ? dt::now() : dt::fromDateTime(dat.toDateTime());
    const int kind = q->value(QStringLiteral("GTYPE")).toInt();
    int count = 1;
    while (q->next())
        ++count;
    q->finish();
    ShowNewMessageBalloon(QStringLiteral("(всего %1):").arg(count), text, kind, id, date);
    std::unique_ptr<TpdVeltraMessageRecipient> row(TPDObject::CreateById<TpdVeltraMessageRecipient>(MainSession(), id));
    row->SetDat(dt::now());
    row->Save();
    return true;
}

void TMainForm::ShowNewMessageBalloon(const QString &Title, const QString &Text, int Kind, TObjectID RecipientID,
                                      TDateTime Date)
{
    m_announcedMessage = RecipientID;
    // The program's own icon stands for the custom one.
    const BalloonKind kind = Kind == 0 || Kind == 3 ? BalloonKind::Info
                             : Kind == 1           ? BalloonKind::Error
                             : Kind == 2           ? BalloonKind::Warning
                                                   : BalloonKind::None;
    ShowTrayBalloon(dt::dateTimeToStr(Date) + QStringLiteral(" Получено новое сообщение ") + Title,
                    Text + QStringLiteral("\r\n(нажмите для прочтения)"), kind);
}

void TMainForm::CoolTrayIcon1BalloonHintClick()
{
    if (!MainSession())
        return;
    if (m_announcedMessage != 0) {
        std::unique_ptr<TpdVeltraMessageRecipient> row(
            TPDObject::CreateById<TpdVeltraMessageRecipient>(MainSession(), m_announcedMessage));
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

void TMainForm::FormClose()
{
    m_closing = true;
    if (!MainSession())
        return;
    QString database = static_cast<TSDSession *>(MainSession())->DatabaseName();
    try {
        saveLayout();
        TreeView->clear();
        FreeSessionConstants();
        FolderSettings() = {};
        CloseLoginSessions();
    } catch (const std::exception &) {
        ShowTrayBalloon(QStringLiteral("Ошибка"), QStringLiteral("Нет доступа к базе ") + database, BalloonKind::Error);
    }
}

// The modules' own tool bars are built once, when the window is first shown.
void TMainForm::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    if (m_barsCreated)
        return;
    m_barsCreated = true;
    TVeltraBarFactory::Instance()->CreateBars(this);
}

void TMainForm::closeEvent(QCloseEvent *Event)
{
    if (!m_closeConfirmed && !FormCloseQuery()) {
        Event->ignore();
        return;
    }
    FormClose();
    Event->accept();
}

// ---- the widgets of the set-up: work date and period, department, commands

void TMainForm::buildSetupWidgets()
{
    auto dateBox = [this](const char *Name) {
        auto *b = new QDateEdit(this);
        b->setObjectName(QLatin1String(Name));
        b->setCalendarPopup(true);
        b->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        b->setMinimumDate(kNoDate);
        b->setSpecialValueText(QStringLiteral(" "));
        b->setDate(kNoDate);
        return b;
    };
    dxBarWarkDate = dateBox("dxBarWarkDate");
    dxBarDateBeg = dateBox("dxBarDateBeg");
    dxBarDateEnd = dateBox("dxBarDateEnd");
    StatusCount = new QLabel(this);
    StatusProgress = new QProgressBar(this);
    StatusProgress->setRange(0, 100);
    StatusProgress->setMaximumWidth(150);
    StatusProgress->hide();
    statusBar()->addPermanentWidget(StatusProgress);
    statusBar()->addPermanentWidget(StatusCount);
    statusBar()->addPermanentWidget(new QLabel(QStringLiteral("Рабочая дата"), this));
    statusBar()->addPermanentWidget(dxBarWarkDate);
    statusBar()->addPermanentWidget(new QLabel(QStringLiteral("Период c"), this));
    statusBar()->addPermanentWidget(dxBarDateBeg);
    statusBar()->addPermanentWidget(new QLabel(QStringLiteral("по"), this));
    statusBar()->addPermanentWidget(dxBarDateEnd);
    // A date is taken when it is left or picked in the calendar, not at every keystroke.
    for (auto [box, handler] : {std::pair{dxBarWarkDate, &TMainForm::dxBarWarkDateChange},
                                std::pair{dxBarDateBeg, &TMainForm::dxBarDateBegChange},
                                std::pair{dxBarDateEnd, &TMainForm::dxBarDateEndChange}}) {
        auto run = [this, handler = handler] {
            if (!m_settingDates && MainSession())
                guarded([&] { (this->*handler)(); });
        };
        connect(box, &QDateEdit::editingFinished, this, run);
        connect(box->calendarWidget(), &QCalendarWidget::clicked, this, run);
    }

    // The tool bars in their design order; the user's constants show them after login.
    TreeBar = addToolBar(QStringLiteral("Дерево задач"));
    TreeBar->setObjectName(QStringLiteral("TreeBar"));
    TreeBar->addAction(aRefresh);
    TreeBar->hide();
    BaseBar = addToolBar(QStringLiteral("База"));
    BaseBar->setObjectName(QStringLiteral("BaseBar"));
    BaseBar->addAction(aSwitchUser);
    BaseBar->hide();
    FilterBar = addToolBar(QStringLiteral("Фильтр"));
    FilterBar->setObjectName(QStringLiteral("FilterBar"));
    dxBarFilterFrom = dateBox("dxBarFilterFrom");
    dxBarFilterTo = dateBox("dxBarFilterTo");
    FilterBar->addWidget(new QLabel(QStringLiteral("Период с "), this));
    FilterBar->addWidget(dxBarFilterFrom);
    FilterBar->addWidget(new QLabel(QStringLiteral(" по "), this));
    FilterBar->addWidget(dxBarFilterTo);
    for (QDateEdit *box : {dxBarFilterFrom, dxBarFilterTo}) {
        auto run = [this] {
            if (!m_settingDates && MainSession())
                guarded([this] { dxBarFilterFromChange(); });
        };
        connect(box, &QDateEdit::editingFinished, this, run);
        connect(box->calendarWidget(), &QCalendarWidget::clicked, this, run);
    }
    FilterBar->addWidget(new QLabel(QStringLiteral(" Подразделение "), this));
    dxBarPdr = new QComboBox(this);
    dxBarPdr->setObjectName(QStringLiteral("dxBarPdr"));
    dxBarPdr->setMinimumWidth(200);
    FilterBar->addWidget(dxBarPdr);
    FilterBar->hide();
    connect(dxBarPdr, &QComboBox::activated, this, [this] { guarded([this] { dxBarPdrChange(); }); });

    QMenu *view = menuBar()->addMenu(QStringLiteral("Вид"));
    dxBarButtonLoadDefault = view->addAction(QStringLiteral("Загружать по умолчанию"));
    dxBarButtonLoadDefault->setCheckable(true);
    connect(dxBarButtonLoadDefault, &QAction::triggered, this, [this] { dxBarButtonLoadDefaultClick(); });

    AdminMenu = menuBar()->addMenu(QStringLiteral("Администратор"));
    QMenu *updates = AdminMenu->addMenu(QStringLiteral("Обновления"));
    dxBarButtonQDLAdmin = updates->addAction(QStringLiteral("QDL Admin"));
    dxBarButtonQDLAdmin->setCheckable(true);
    dxBarButtonQDLAdmin->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+A")));
    connect(dxBarButtonQDLAdmin, &QAction::triggered, this, [this] { guarded([this] { dxBarButtonQDLAdminClick(); }); });
    AdminMenu->menuAction()->setVisible(false);
    biIsQdlAdmin = menuBar()->addAction(QStringLiteral("Режим разработчика"));
    biIsQdlAdmin->setVisible(false);
    QMenu *help = menuBar()->addMenu(QStringLiteral("Справка"));
    dxBarAbout = help->addAction(QStringLiteral("О программе"));
    dxBarAbout->setObjectName(QStringLiteral("dxBarAbout"));
    connect(dxBarAbout, &QAction::triggered, this, [this] {
        TFormAbout about(this);
        about.exec();
    });

    miTreeDelete = new QAction(QStringLiteral("Удалить"), this);
    miTreeDelete->setShortcut(QKeySequence::Delete);
    miTreeDelete->setShortcutContext(Qt::WidgetShortcut);
    miTreeDelete->setEnabled(false);
    TreeView->addAction(miTreeDelete);
    connect(miTreeDelete, &QAction::triggered, this, [this] { guarded([this] { miTreeDeleteClick(); }); });
    miTreeProperties = new QAction(QStringLiteral("Свойства"), this);
    miTreeProperties->setObjectName(QStringLiteral("miTreeProperties"));
    TreeView->addAction(miTreeProperties);
    connect(miTreeProperties, &QAction::triggered, this, [this] {
        guarded([this] {
            TpdTree *node = SelectedNode();
            if (node && TFormTreeDlg::EditNode(node))
                LoadTaskTree(node->GetID());
        });
    });
    pmDeveloper = new QMenu(QStringLiteral("Разработчик"), this);
    pmOpenNodes = pmDeveloper->addAction(QStringLiteral("Открыть узлы"));
    connect(pmOpenNodes, &QAction::triggered, this, [this] { guarded([this] { pmOpenNodesClick(); }); });
    TreeView->addAction(pmDeveloper->menuAction());
    pmDeveloper->menuAction()->setVisible(false);

    connect(aSwitchUser, &QAction::triggered, this, [this] { guarded([this] { dxBarButtonConnectClick(); }); });
    connect(aChangePass, &QAction::triggered, this, [this] { guarded([this] { btChangePassClick(); }); });
    connect(aChangeBD, &QAction::triggered, this, [this] { guarded([this] { dxBarButtonChangeBDClick(); }); });

    ConstantHooks().OnWorkDateChanged = [this] { ShowWorkDate(); };
    ConstantHooks().OnWorkPeriodChanged = [this] { ShowWorkPeriod(); };
    ConstantHooks().OnPdrChanged = [this] { FillDepartments(); };
}

void TMainForm::setDateBox(QDateEdit *Box, TDateTime Date)
{
    const QScopedValueRollback<bool> setting(m_settingDates, true);
    Box->setDate(Date > 0 ? dt::toDateTime(Date).date() : kNoDate);
}

TDateTime TMainForm::dateOf(QDateEdit *Box) const
{
    return Box->date() <= kNoDate ? 0 : dt::fromDateTime(QDateTime(Box->date(), QTime()));
}

void TMainForm::ShowWorkDate()
{
    const TDateTime work = GetDateWork();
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

void TMainForm::FillDepartments()
{
    dxBarPdr->clear();
    m_departmentIDs.clear();
    const QMetaObject *cls = FindPDClass(QStringLiteral("TpdPdr"));
    if (!cls || !MainSession())
        return;
    std::unique_ptr<TPDList> all(TPDList::CreateAll(nullptr, MainSession(), cls));
    all->Sort(QStringLiteral("Name"));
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
    const qint64 id = m_departmentIDs.value(dxBarPdr->currentIndex());
    if (id == CurrentPdrID())
        return;
    SetCurrentPdrID(id);
    TIniFile ini(WritableUserFile(QStringLiteral("Settings.ini")));
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Pdr"), QString::number(id));
    ini.Save();
    Settings.Pdr = double(id);
}

void TMainForm::ShowSessionProgress(const QString &Text, int Percent, int Count)
{
    StatusProgress->setVisible(!Text.isEmpty() || Percent > 0);
    StatusProgress->setValue(Percent);
    StatusText->setText(Text);
    StatusCount->setText(Count > 0 ? QString::number(Count) : QString());
    repaint();
}

void TMainForm::LoadTreeIcons()
{
    TreeImages.clear();
    std::unique_ptr<TpdIconList> icons(TPDListCreate<TpdIconList>::All(MainSession()));
    for (int i = 0; i < icons->Count(); ++i) {
        QPixmap picture;
        picture.loadFromData(icons->Items(i)->Icon());
        TreeImages << QIcon(picture);
    }
}

void TMainForm::UpdateAdminCommands()
{
    // Editing the tree is for direct members of ADMINISTRATORS only.
    TpdUserGroup *u = LoginContext().User;
    const bool admin = u && u->Groups()->FindByName(SysGroups::Administrators);
    miTreeDelete->setEnabled(admin);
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
    if (date == GetDateWork())
        return;
    SetDateWork(date);
    FitPeriodToWorkDate();
    ShowWorkDate();
    ShowWorkPeriod();
    commitMain();
}

void TMainForm::dxBarDateBegChange()
{
    const TDateTime begin = dateOf(dxBarDateBeg);
    if (begin == qMax<TDateTime>(GetDateWPeriodBegin(), 0))
        return;
    const TDateTime end = GetDateWPeriodEnd();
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
    if (!node || !miTreeDelete->isEnabled())
        return;
    UiQuestion q;
    q.text = kDeleteNodeQuestion;
    q.caption = QStringLiteral("Вопрос");
    q.defaultButton = UiButton::No;
    if (Ui().ask(q) != UiButton::Yes)
        return;
    if (!CanDeleteSubtree(node)) {
        Ui().message(kDeleteNodeRefused, UiMessageKind::Information);
        return;
    }
    try {
        DeleteSubtree(node);
        commitMain();
    } catch (...) {
        MainSession()->Rollback();
        throw;
    }
    delete item;
}

void TMainForm::pmOpenNodesClick()
{
    QList<TpdTree *> nodes;
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        nodes << NodeOf(*it);
    for (TpdTree *n : nodes)
        OpenNodeForm(n);
}

bool TMainForm::CanDropNode(QTreeWidgetItem *Dragged, QTreeWidgetItem *Target) const
{
    TpdUserGroup *u = LoginContext().User;
    if (!u || !u->Groups()->FindByName(SysGroups::Administrators) || !NodeOf(Dragged))
        return false;
    // Without a target: whether a drag may start at all.
    return !Target || CanMoveTreeNode(NodeOf(Dragged), NodeOf(Target));
}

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
