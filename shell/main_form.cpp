#include "main_form.h"
#include "fb_database.h"
#include "form_first_admin.h"
#include "form_internal_login.h"
#include "frm_loading.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_progress_form.h"
#include "fw_res_strings.h"
#include "fw_sd_session.h"
#include "form_base_db.h"
#include "form_settings.h"
#include "fw_ui_settings.h"
#include "login_frames.h"
#include "refbooks_constants.h"
#include "refbooks_folders.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "shell_login.h"
#include "shell_modules.h"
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
#include <QCloseEvent>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>

namespace {
QPointer<TMainForm> g_mainForm;
constexpr int kNodeRole = Qt::UserRole + 1;
} // namespace

TMainForm *MainForm() { return g_mainForm; }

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
    setWindowTitle(MainWindowCaption);
    resize(1100, 720);
    MdiArea = new QMdiArea(this);
    MdiArea->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(MdiArea);

    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    auto *dock = new QDockWidget(QStringLiteral("Дерево задач"), this);
    dock->setObjectName(QStringLiteral("DockTree"));
    dock->setWidget(TreeView);
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    resizeDocks({dock}, {280}, Qt::Horizontal);

    QMenu *file = mFile = menuBar()->addMenu(QStringLiteral("Файл"));
    aSwitchUser = file->addAction(QStringLiteral("Сменить пользователя"));
    aSwitchUser->setEnabled(false); // needs the users reference book of a later module
    aExit = file->addAction(QStringLiteral("Выход"));
    QMenu *updates = mUpdates = menuBar()->addMenu(QStringLiteral("Обновление"));
    aCheckProgram = updates->addAction(QStringLiteral("Программы"));
    aCheckReports = updates->addAction(QStringLiteral("Отчетов"));
    aCheckBase = updates->addAction(QStringLiteral("Базы"));
    for (QAction *a : {aCheckProgram, aCheckReports, aCheckBase})
        a->setEnabled(false);
    aRefresh = new QAction(QStringLiteral("Обновить"), this);
    aRefresh->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
    TreeView->addAction(aRefresh);

    StatusUser = new QLabel(this);
    StatusOrg = new QLabel(this);
    StatusText = new QLabel(this);
    statusBar()->addWidget(StatusUser);
    statusBar()->addWidget(StatusOrg);
    statusBar()->addWidget(StatusText, 1);
    TrayIcon = new QSystemTrayIcon(this);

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
    g_mainForm = this;
    SetApplicationMainWindow(this);
}

TMainForm::~TMainForm()
{
    if (!m_closing && MainSession())
        FormClose();
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

void TMainForm::ApplyLanguageCaptions()
{
    mFile->setTitle(ResString("sdxBarSubItemFile"));
    aExit->setText(ResString("sdxBarButtonExit"));
    mUpdates->setTitle(ResString("sdxBarSubItemUpdates"));
    aCheckProgram->setText(ResString("sdxBarCheckUpdatePrg"));
    aCheckReports->setText(ResString("sdxBarCheckUpateRep"));
    aCheckBase->setText(ResString("sdxBarCheckUpdateDB"));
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
        Settings = ReadMainSettings(TVeltraInit::ProgramFilePath(QStringLiteral("Settings.ini")));
        SetCurrentLocale(Settings.Locale);
        if (!IsRussianLocale(Settings.Locale))
            QCoreApplication::setApplicationName(ApplicationTitle(Settings.Locale));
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
        ConstantHooks().OnWorkDateChanged = [this] {
            const TDateTime d = GetDateWork();
            StatusText->setText(d > 0 ? QStringLiteral("Рабочая дата: ") + dt::dateToStr(d) : QString());
        };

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
            m_exitCode = 0;
            return false;
        }
        if (Splash)
            Splash->hide();
        if (!LoginAndSetUp(false, loginWindow)) {
            delete Splash;
            return false;
        }
        owned.reset();
        if (MainSession() && MainSession()->Connected()) {
            aCheckProgram->setEnabled(Upgrade.ProgramUpdateEnabled());
            aCheckReports->setEnabled(Upgrade.ReportUpdateEnabled());
            aCheckBase->setEnabled(Upgrade.DatabaseUpdateEnabled());
            PrepareExchangeSession();
            TFormProgress::ShowSessionProgress(MainSession());
        }
    } catch (...) {
        delete Splash;
        throw;
    }
    delete Splash;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon->setIcon(QApplication::windowIcon());
        TrayIcon->show();
    }
    bool ok = false;
    const int scale = GetUserConstValue(QStringLiteral("SCALE_TO")).trimmed().toInt(&ok);
    if (ok && scale > 100)
        resize(width() * scale / 100, height() * scale / 100);
    return true;
}

bool TMainForm::PrepareFirstDatabase()
{
    fb::prepareEmbedded();
    const QString db = DefaultDatabaseName();
    if (fb::isRemoteName(db))
        return true;
    const TDbAccount account = ReadDbAccount();
    if (DatabaseMissing(db)) {
        step(QStringLiteral("Создание базы данных"));
        CreateNewDatabase(db, account);
    }
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(db, account));
    const bool needed = NeedsFirstAdministrator(s.get());
    if (needed) {
        QString name, password;
        const TAutoLogin a = ReadAutoLogin(TVeltraInit::ExeIniPath());
        bool have = FirstAdministratorFromEnvironment(name, password);
        if (!have && a.Enable && !a.GUser.isEmpty() && !a.GPassWord.isEmpty()) {
            name = a.GUser;
            password = a.GPassWord;
            have = true;
        }
        while (!have) {
            if (Splash)
                Splash->hide();
            if (!FirstAdminPrompt()(name, password))
                break;
            try {
                CreateFirstAdministrator(s.get(), name, password);
                s->Disconnect();
                return true;
            } catch (const EVeltraError &e) {
                s->Rollback();
                Ui().message(e.message(), UiMessageKind::Error);
            }
        }
        if (!have) {
            s->Disconnect();
            return false;
        }
        CreateFirstAdministrator(s.get(), name, password);
    }
    s->Disconnect();
    return true;
}

QString TMainForm::userKey() const
{
    TpdUserGroup *u = LoginContext().User;
    return RegistryKey((u ? u->Name() : QStringLiteral("ROOT")) + QStringLiteral("\\TMainForm"));
}

bool TMainForm::LoginAndSetUp(bool SwitchUser, TFormInternalLogin *LoginWindow)
{
    for (QMdiSubWindow *w : MdiArea->subWindowList(QMdiArea::CreationOrder))
        w->close();
    if (LoginContext().User)
        saveLayout();
    if (SwitchUser)
        raiseError(QStringLiteral("Смена пользователя ещё недоступна."));
    for (;;) {
        if (RunLogin(LoginWindow))
            break;
        if (FormCloseQuery())
            return false;
    }
    if (Splash)
        Splash->show();
    FiscalMode = false;
    ::LoginAndSetUp();
    LoadSessionConstants(MainSession(), LoginContext().User->GetID());
    FolderSettings() = {};
    InitFolderSettings();
    TpdUserGroup *user = LoginContext().User;
    StatusUser->setText(user->Name() + QLatin1Char(' ') + static_cast<TSDSession *>(MainSession())->DatabaseName());
    step(QStringLiteral("Загрузка личных настроек"));
    if (ConstantHooks().OnWorkDateChanged)
        ConstantHooks().OnWorkDateChanged();
    LoadTaskTree(0);
    checkVersion();
    // The fiscal register is checked only in fiscal mode, by the cash-register subsystem.
    if (FiscalMode && FiscalRegisterCheck())
        FiscalRegisterCheck()(this);
    step(QString());
    if (Splash)
        Splash->hide();
    return true;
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

TpdTree *TMainForm::SelectedNode() const
{
    QTreeWidgetItem *i = TreeView->currentItem();
    return i ? reinterpret_cast<TpdTree *>(i->data(0, kNodeRole).value<quintptr>()) : nullptr;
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
    try {
        const auto windows = MdiArea->subWindowList(QMdiArea::CreationOrder);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            (*it)->close();
            QCoreApplication::processEvents();
        }
    } catch (...) {
    }
    m_closeConfirmed = true;
    return true;
}

void TMainForm::saveLayout()
{
    if (!LoginContext().User)
        return;
    auto s = OpenUserSettings();
    TpdTree *n = SelectedNode();
    s->setValue(userKey() + QStringLiteral("/LastTreeId"), QString::number(n ? n->GetID() : LastTreeId));
    s->setValue(userKey() + QStringLiteral("/Geometry"), saveGeometry());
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
        CloseLoginSessions();
    } catch (const std::exception &) {
        ShowTrayBalloon(QStringLiteral("Ошибка"), QStringLiteral("Нет доступа к базе ") + database, BalloonKind::Error);
    }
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
