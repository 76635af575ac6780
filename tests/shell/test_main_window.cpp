// The main window as a user drives it: the commands of the active window and
// their state, the keys of the menus, closing, the windows and bars that come
// back, the date filter, the language, nodes without a window, rows dropped
// on the tree. On the database of the shared installation.
#include "codepage.h"
#include "docflow_register.h"
#include "book_standins.h"
#include "error_of.h"
#include "form_services_ui.h"
#include "form_report_info.h"
#include "form_settings.h"
#include "mapper_tables.h"
#include "form_base_dbgrid.h"
#include "forms_register.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "fw_ui_settings.h"
#include "grid_view.h"
#include "ini_file.h"
#include "localizer.h"
#include "login_frames.h"
#include "main_form.h"
#include "refbooks_constants.h"
#include "refbooks_ui_register.h"
#include "shell_fixture.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "sys_condition.h"
#include "sys_constants.h"
#include "sys_register.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "fw_bin.h"
#include "zip_archive.h"
#include "flow_pd_update.h"
#include "flow_proc_factory.h"
#include "form_class_browser.h"
#include "ui_service.h"
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSqlQuery>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

using namespace shellfx;

namespace {

// A list window of the older family with an item "Окно режимов" of its own
// menu, placed away from the position the menu's design gives it.
class TFormShellModes : public TFormBaseList
{
    Q_OBJECT
    VELTRA_FORM(TFormShellModes)
public:
    TFormShellModes(QWidget *AOwner, const QString &Section) : TFormBaseList(AOwner, Section)
    {
        auto *modes = new QAction(QStringLiteral("Окно режимов"), this);
        modes->setObjectName(QStringLiteral("pmIsShow"));
        pmMainMenu->addAction(modes);
        connect(modes, &QAction::triggered, this, [this] { ++ModesShown; });
    }
    static int GetTreeNum() { return 9901; }
    void LoadData() override { ++Loads; }
    int Loads = 0, ModesShown = 0;
};

// A list window of the newer family only.
class TFormShellNewer : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormShellNewer)
public:
    TFormShellNewer(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    static int GetTreeNum() { return 9902; }
    void LoadData() override {}
};

std::unique_ptr<TSDSession> sideSession()
{
    return std::unique_ptr<TSDSession>(OpenFirebirdSession(TFrameSDIBLogin::OfferedDatabase(), ReadDbAccount()));
}

void setCommon(const QString &Code, const QString &Value)
{
    auto s = sideSession();
    std::unique_ptr<TpdConstantsList> c(TpdConstantsList::CreateCommon(s.get()));
    c->SetValue(Code, Value, 0, 0);
    s->Commit();
    s->Disconnect();
}

QString ownConstant(qint64 User, const QString &Code)
{
    auto s = sideSession();
    std::unique_ptr<TpdConstantsList> c(TpdConstantsList::CreateForUser(s.get(), User));
    const QString v = c->GetValue(Code, 1);
    s->Disconnect();
    return v;
}

QTreeWidgetItem *findItem(QTreeWidget *Tree, const QString &Text)
{
    const auto found = Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class MainWindowTest : public ::testing::Test
{
protected:
    static void registerWindows()
    {
        static bool done = false;
        if (done)
            return;
        done = true;
        registerFormsModule();
        registerFormsUiModule();
        registerRefbooksUiModule();
        registerShellWindows();
        RegisterFormClass(TFormClassOf<TFormShellModes>(), QStringLiteral("Режимы"));
        RegisterFormClass(TFormClassOf<TFormShellNewer>(), QStringLiteral("Новый список"));
    }
    void SetUp() override
    {
        sharedInstallation();
        registerWindows();
        autologin(kAdmin, kAdminPassword);
    }
    void TearDown() override
    {
        if (w) {
            w->MdiArea->closeAllSubWindows();
            settle();
            w.reset();
        }
        logout();
        QFile::remove(sharedInstallation().exeIni());
        auto s = sideSession();
        QSqlQuery q(s->DataConnection());
        for (const QString &name : std::as_const(made))
            q.exec(QStringLiteral("delete from tree where name = '%1'").arg(name));
        s->Commit();
        s->Disconnect();
    }
    TMainForm &start()
    {
        w = std::make_unique<TMainForm>();
        EXPECT_TRUE(w->FormCreate());
        w->resize(1200, 760);
        w->show();
        QApplication::setActiveWindow(w.get());
        settle();
        return *w;
    }
    // A node under the root (the tree is loaded again).
    void node(const QString &Name, const QString &Form, qint64 Num, qint64 Condition = 0)
    {
        std::unique_ptr<TpdTree> t(new TpdTree(MainSession()));
        t->SetParentID(-1);
        t->SetName(Name);
        t->SetForm(Form);
        t->SetNum(Num);
        t->SetConditionID(Condition);
        t->Save();
        MainSession()->Commit();
        made << Name;
        w->LoadTaskTree(-1);
    }
    // Selects the node and presses Enter in the tree, as a user opens it.
    void open(const QString &Name)
    {
        QTreeWidgetItem *item = findItem(w->TreeView, Name);
        ASSERT_TRUE(item) << Name.toStdString();
        w->TreeView->setCurrentItem(item);
        w->TreeView->setFocus();
        QTest::keyClick(w->TreeView, Qt::Key_Return);
        settle();
    }
    template <class T> T *active() const
    {
        return w->MdiArea->activeSubWindow() ? qobject_cast<T *>(w->MdiArea->activeSubWindow()->widget()) : nullptr;
    }
    std::unique_ptr<TMainForm> w;
    QStringList made;
};

bool anyEnabled(QAction *const *Actions, int Count)
{
    for (int i = 0; i < Count; ++i)
        if (Actions[i]->isEnabled())
            return true;
    return false;
}

} // namespace

// Without a child window every grid and list command is off and the window
// bar is hidden; a list window of the older family turns on the commands its
// actions allow; the newer family turns on the grid commands only; each
// command runs the window's own action.
TEST_F(MainWindowTest, CommandsFollowTheActiveWindow)
{
    ScriptedUi ui;
    start();
    node(QStringLiteral("Режимы"), QStringLiteral("TFormShellModes"), 9901);
    node(QStringLiteral("Новый список"), QStringLiteral("TFormShellNewer"), 0);
    w->Timer1Timer();
    EXPECT_FALSE(anyEnabled(w->GridCommands, TMainForm::gcCount));
    EXPECT_FALSE(anyEnabled(w->ListCommands, TMainForm::lcCount));
    EXPECT_FALSE(w->WindowsBar && w->WindowsBar->isVisible());

    open(QStringLiteral("Режимы"));
    auto *modes = active<TFormShellModes>();
    ASSERT_TRUE(modes);
    modes->Grid->setFocus();
    // The 300 ms timer brings the commands in step.
    QTRY_VERIFY(w->GridCommands[TMainForm::gcSortAsc]->isEnabled());
    EXPECT_TRUE(w->TableBar->isVisible());
    EXPECT_TRUE(w->WindowsBar->isVisible());
    EXPECT_TRUE(w->ListCommands[TMainForm::lcRefresh]->isEnabled());
    EXPECT_EQ(w->ListCommands[TMainForm::lcEdit]->isEnabled(), modes->aEdit->isEnabled());
    EXPECT_TRUE(w->dxBarButtonIsShow->isEnabled());
    const int loads = modes->Loads;
    QTest::mouseClick(w->ListBar->widgetForAction(w->ListCommands[TMainForm::lcRefresh]), Qt::LeftButton);
    EXPECT_EQ(modes->Loads, loads + 1);
    // "Окно режимов" reaches the item of that name, wherever the menu has it.
    QTest::mouseClick(w->ListBar->widgetForAction(w->dxBarButtonIsShow), Qt::LeftButton);
    EXPECT_EQ(modes->ModesShown, 1);
    EXPECT_EQ(modes->Loads, loads + 1);

    open(QStringLiteral("Новый список"));
    auto *newer = active<TFormShellNewer>();
    ASSERT_TRUE(newer);
    newer->Grid->setFocus();
    w->Timer1Timer();
    EXPECT_TRUE(w->GridCommands[TMainForm::gcBestFit]->isEnabled());
    EXPECT_FALSE(anyEnabled(w->ListCommands, TMainForm::lcCount));
    EXPECT_FALSE(w->dxBarButtonIsShow->isEnabled());
    // The group panel and the footers follow their buttons.
    GridColumnSet *cols = newer->Grid->columns();
    const bool panel = cols->showGroupPanel();
    QTest::mouseClick(w->TableBar->widgetForAction(w->GridCommands[TMainForm::gcGroupPanel]), Qt::LeftButton);
    EXPECT_NE(cols->showGroupPanel(), panel);
    EXPECT_EQ(w->GridCommands[TMainForm::gcGroupPanel]->isChecked(), cols->showGroupPanel());
    const bool groupFooters = newer->Grid->controller()->showGroupFooters();
    w->GridCommands[TMainForm::gcPanelSum]->trigger();
    EXPECT_NE(newer->Grid->controller()->showGroupFooters(), groupFooters);

    // Help names the active window's node: by its number, or by its class without one.
    EXPECT_TRUE(w->HelpURL().endsWith(QStringLiteral("TFormShellNewer.html"))) << w->HelpURL().toStdString();
    w->MdiArea->setActiveSubWindow(w->MdiArea->subWindowList().first());
    EXPECT_TRUE(w->HelpURL().endsWith(QStringLiteral("/9901.html")) || w->HelpURL() == QStringLiteral("9901.html"))
        << w->HelpURL().toStdString();

    // "Закрыть все" from the menu of windows.
    w->dxBarButtonCloseAll->trigger();
    settle();
    w->Timer1Timer();
    EXPECT_TRUE(w->MdiArea->subWindowList().isEmpty());
    EXPECT_FALSE(anyEnabled(w->GridCommands, TMainForm::gcCount));
    EXPECT_FALSE(w->WindowsBar->isVisible());
}

// The two sort buttons sort the way their captions say; pressed again, each
// takes its own sort away and leaves the other's.
TEST_F(MainWindowTest, SortButtonsFollowTheirCaptions)
{
    ScriptedUi ui;
    start();
    {
        // The administrator's own records (the book shows its user's records).
        auto s = sideSession();
        s->UserName = kAdmin;
        for (const char *name : {"Бразилия", "Австрия", "Венгрия"})
            testfx::addBookRecord(s.get(), FindPDClass(QStringLiteral("TpdCountry")), QString::fromUtf8(name));
        s->Disconnect();
    }
    // The counter of live objects counts what the list brings.
    EXPECT_FALSE(w->dxBarObjectsShow->isEnabled());
    w->dxBarObjectsCount->trigger();
    EXPECT_TRUE(w->dxBarObjectsShow->isEnabled());
    open(QStringLiteral("Страны"));
    auto *list = active<TFormBaseCxGrid>();
    ASSERT_TRUE(list);
    w->Timer1Timer();
    EXPECT_GE(w->StatusObjects->text().toInt(), 3);
    ui.clear();
    w->dxBarObjectsShow->trigger();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().split(QLatin1Char('\n')).contains(QStringLiteral("TpdCountry=3")))
        << ui.messages().first().toStdString();
    w->dxBarObjectsCount->trigger();
    w->dxBarObjectsCount->trigger();
    EXPECT_EQ(w->StatusObjects->text(), QStringLiteral("0")) << "switched on again, it starts from 0";
    w->dxBarObjectsCount->trigger();
    GridView *grid = list->Grid;
    const int name = grid->columns()->indexOfField(QStringLiteral("Name"));
    ASSERT_GE(name, 0);
    grid->setFocus();
    grid->setFocusedColumn(name);
    w->Timer1Timer();
    auto names = [&] {
        QStringList n;
        for (int r = 0; r < grid->controller()->visibleRowCount(); ++r)
            n << grid->controller()->sourceDisplayText(grid->controller()->sourceRow(r), name);
        return n;
    };
    auto click = [&](TMainForm::GridCommand C) {
        QTest::mouseClick(w->TableBar->widgetForAction(w->GridCommands[C]), Qt::LeftButton);
        grid->setFocus();
    };
    click(TMainForm::gcSortAsc);
    EXPECT_EQ(grid->columns()->at(name).sortOrder, GridSortOrder::Ascending);
    QStringList sorted = names();
    EXPECT_EQ(sorted.indexOf(QStringLiteral("Австрия")) < sorted.indexOf(QStringLiteral("Венгрия")), true);
    click(TMainForm::gcSortDesc);
    EXPECT_EQ(grid->columns()->at(name).sortOrder, GridSortOrder::Ascending) << "the other button leaves an ascending sort";
    click(TMainForm::gcSortAsc);
    EXPECT_EQ(grid->columns()->at(name).sortOrder, GridSortOrder::None);
    click(TMainForm::gcSortDesc);
    EXPECT_EQ(grid->columns()->at(name).sortOrder, GridSortOrder::Descending);
    sorted = names();
    EXPECT_GT(sorted.indexOf(QStringLiteral("Австрия")), sorted.indexOf(QStringLiteral("Венгрия")));
    QDir().mkpath(QStringLiteral("looks"));
    w->grab().save(QStringLiteral("looks/main_window_sorted_list.png"));
    auto s = sideSession();
    QSqlQuery(s->DataConnection()).exec(QStringLiteral("delete from country where name in ('Бразилия', 'Австрия', 'Венгрия')"));
    s->Commit();
}

// Every menu and every item of the main menu has a key: a letter marked in
// its caption and unique in its menu, in both languages, and the Part's
// shortcuts; Alt and the letters open a menu and run its command.
TEST_F(MainWindowTest, EveryMenuCommandIsReachedByKeyboard)
{
    ScriptedUi ui;
    start();
    auto mnemonic = [](const QString &Text) {
        const qsizetype at = Text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < Text.size() ? Text.at(at + 1).toUpper() : QChar();
    };
    std::function<void(QMenu *, const QString &)> checkMenu = [&](QMenu *Menu, const QString &Path) {
        QSet<QChar> used;
        for (QAction *a : Menu->actions()) {
            if (a->isSeparator())
                continue;
            const QChar m = mnemonic(a->text());
            EXPECT_FALSE(m.isNull() && a->shortcut().isEmpty()) << (Path + " > " + a->text()).toStdString();
            if (!m.isNull()) {
                EXPECT_FALSE(used.contains(m)) << (Path + " > " + a->text()).toStdString();
                used.insert(m);
            }
            if (a->menu())
                checkMenu(a->menu(), Path + " > " + a->text());
        }
    };
    auto checkBar = [&](const char *Language) {
        SCOPED_TRACE(Language);
        QSet<QChar> top;
        for (QAction *a : w->menuBar()->actions()) {
            if (!a->menu())
                continue;
            const QChar m = mnemonic(a->text());
            EXPECT_FALSE(m.isNull()) << a->text().toStdString();
            EXPECT_FALSE(top.contains(m)) << a->text().toStdString();
            top.insert(m);
            checkMenu(a->menu(), a->text());
        }
        checkMenu(w->pmTree, QStringLiteral("pmTree"));
    };
    checkBar("Russian");
    EXPECT_EQ(w->aExit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(w->dxBarMonitor->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+M")));
    EXPECT_EQ(w->dxBarButtonQDLAdmin->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+A")));
    EXPECT_EQ(w->btProcess->shortcut(), QKeySequence(QStringLiteral("Ctrl+F3")));
    EXPECT_TRUE(w->aRefresh->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+R"))));
    // Without upgrade.ini no update command is offered.
    EXPECT_FALSE(w->aCheckProgram->isEnabled());
    EXPECT_FALSE(w->aCheckReports->isEnabled());
    EXPECT_FALSE(w->aCheckBase->isEnabled());

    // Alt+О opens "Окна", К cascades the windows.
    node(QStringLiteral("Режимы"), QStringLiteral("TFormShellModes"), 9901);
    open(QStringLiteral("Режимы"));
    ASSERT_TRUE(w->MdiArea->activeSubWindow());
    ASSERT_TRUE(w->MdiArea->activeSubWindow()->isMaximized());
    // Keys of Cyrillic letters carry their text, as a keyboard sends them.
    auto key = [](QWidget *W, int Key, Qt::KeyboardModifiers Mods, const QString &Text) {
        QTest::sendKeyEvent(QTest::Click, W, Qt::Key(Key), Text, Mods);
    };
    key(w.get(), 0x41E, Qt::AltModifier, QStringLiteral("о")); // Alt+О
    QTRY_VERIFY(w->mWindows->isVisible());
    key(w->mWindows, 0x41A, Qt::NoModifier, QStringLiteral("к")); // К
    settle();
    EXPECT_FALSE(w->mWindows->isVisible());
    EXPECT_FALSE(w->MdiArea->activeSubWindow()->isMaximized()) << "cascaded";

    // Ctrl+F4 closes the active window, from the tree as from inside the window.
    open(QStringLiteral("Страны"));
    ASSERT_EQ(w->MdiArea->subWindowList().size(), 2);
    QMdiSubWindow *countries = w->MdiArea->activeSubWindow();
    w->TreeView->setFocus();
    QTest::keyClick(w->TreeView, Qt::Key_F4, Qt::ControlModifier);
    settle();
    ASSERT_EQ(w->MdiArea->subWindowList().size(), 1);
    EXPECT_FALSE(w->MdiArea->subWindowList().contains(countries));
    QMdiSubWindow *modes = w->MdiArea->subWindowList().first();
    w->MdiArea->setActiveSubWindow(modes);
    modes->widget()->setFocus();
    ASSERT_TRUE(modes->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(w->MdiArea->subWindowList().isEmpty());

    w->ApplyLanguageCaptions();
    SetCurrentLocale(1033);
    w->ApplyLanguageCaptions();
    checkBar("English");
    EXPECT_EQ(w->mFile->title(), QStringLiteral("&File"));
    SetCurrentLocale(1049);
    w->ApplyLanguageCaptions();
    EXPECT_EQ(w->mFile->title(), QStringLiteral("&Файл"));
}

// "Выйти из программы?" answered No keeps every window and the command
// state running; Yes saves the open windows, closes them and runs the jobs
// marked to run at exit.
TEST_F(MainWindowTest, ClosingAsksAndOnYesSavesTheWindowsAndRunsTheExitJobs)
{
    static QStringList runs;
    TFlowUpdateFactory *f = TFlowUpdateFactory::Instance();
    if (!f->FindItem(QStringLiteral("ShellExitJob")))
        f->RegisterProc(QStringLiteral("ShellExitJob"), [](TFlowTimerArgs &a) {
            runs << a.Params;
            return true;
        }, QStringLiteral("Задание при выходе"), nullptr, QStringLiteral("$Revision:1.0$"));
    // The engine's jobs and their table, which the shell tests' first start does not know.
    registerDocflowModule();
    {
        auto s = sideSession();
        testfx::createMapperTables(s.get(), {&TpdVeltraUpdate::staticMetaObject}, false);
        s->Commit();
        s->Disconnect();
    }
    setCommon(QStringLiteral("OPEN_FORMS"), QStringLiteral("1"));
    ScriptedUi ui;
    start();
    {
        std::unique_ptr<TpdVeltraUpdate> job(new TpdVeltraUpdate(MainSession()));
        job->SetName(QStringLiteral("ShellExitJob"));
        job->SetNameRus(QStringLiteral("При выходе"));
        job->TypeObject()->SetValueIndex(TpdVeltraUpdate::toAtExit);
        job->SetParams(QStringLiteral("выход"));
        job->Save();
        MainSession()->Commit();
    }
    w->StartScheduler();
    node(QStringLiteral("Режимы"), QStringLiteral("TFormShellModes"), 9901);
    open(QStringLiteral("Режимы"));
    ui.answers = {UiButton::No};
    EXPECT_FALSE(w->close());
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Выйти из программы?")});
    EXPECT_EQ(w->MdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(w->Timer1->isActive()) << "the command state runs again";
    EXPECT_TRUE(runs.isEmpty());

    ui.answers = {UiButton::Yes};
    EXPECT_TRUE(w->close());
    EXPECT_EQ(runs, QStringList{QStringLiteral("выход")});
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(ownConstant(kFirstAdministratorID, QStringLiteral("OPEN_FORM_ARRAY")), QStringLiteral("9901"));
    w.reset();
    setCommon(QStringLiteral("OPEN_FORMS"), QStringLiteral("0"));
    auto s = sideSession();
    QSqlQuery(s->DataConnection()).exec(QStringLiteral("delete from veltra_update where name = 'ShellExitJob'"));
    s->Commit();
}

// The main window comes back as the user left it: the windows open at the
// end (the one that was active in front), the tool bars shown and hidden,
// the tree pane; RestoreFormNum of Settings.ini opens its node for its user only.
TEST_F(MainWindowTest, WindowsAndBarsComeBackAsTheUserLeftThem)
{
    setCommon(QStringLiteral("OPEN_FORMS"), QStringLiteral("1"));
    struct Reset
    {
        ~Reset()
        {
            setCommon(QStringLiteral("OPEN_FORMS"), QStringLiteral("0"));
            QFile::remove(sharedInstallation().path(QStringLiteral("Settings.ini")));
            // The bars as the other tests find them.
            auto s = sideSession();
            std::unique_ptr<TpdConstantsList> own(TpdConstantsList::CreateForUser(s.get(), kFirstAdministratorID));
            own->SetValue(QStringLiteral("BAR_Управление окнами"), QString(), 1, 0);
            own->SetValue(QStringLiteral("BAR_Фильтр"), QString(), 1, 0);
            s->Commit();
        }
    } reset;
    ScriptedUi ui;
    start();
    open(QStringLiteral("Страны"));
    open(QStringLiteral("Валюты"));
    open(QStringLiteral("Страны")); // the countries come to the front again
    ASSERT_EQ(w->MdiArea->subWindowList().size(), 2);
    // "Управление окнами" hidden through "Панель инструментов", "Фильтр" shown.
    ASSERT_TRUE(w->WindowBar->isVisible());
    w->dxBarButtonShowWindow->trigger();
    EXPECT_FALSE(w->WindowBar->isVisible());
    if (!w->FilterBar->isVisible())
        w->dxBarButtonShowFilter->trigger();
    EXPECT_EQ(ownConstant(kFirstAdministratorID, QStringLiteral("BAR_Управление окнами")), QStringLiteral("0"));
    ui.answers = {UiButton::Yes};
    ASSERT_TRUE(w->close());
    EXPECT_EQ(ownConstant(kFirstAdministratorID, QStringLiteral("OPEN_FORM_ARRAY")), QStringLiteral("6009,6026"));
    w.reset();
    logout();

    start();
    ASSERT_EQ(w->MdiArea->subWindowList().size(), 2);
    EXPECT_EQ(w->MdiArea->activeSubWindow()->windowTitle(), QStringLiteral("Страны"));
    EXPECT_FALSE(w->WindowBar->isVisible());
    EXPECT_TRUE(w->FilterBar->isVisible());
    EXPECT_FALSE(w->dxBarButtonShowWindow->isChecked());
    QDir().mkpath(QStringLiteral("looks"));
    w->grab().save(QStringLiteral("looks/main_window_two_lists.png"));
    w->dxBarButtonCloseAll->trigger();
    settle();
    ui.answers = {UiButton::Yes};
    ASSERT_TRUE(w->close());
    w.reset();
    logout();

    // The node of Settings.ini's RestoreFormNum opens for the user it names, and for nobody else.
    for (const auto &[user, opens] : {std::pair{kAdmin, true}, std::pair{QStringLiteral("Кто-то"), false}}) {
        sharedInstallation().write(QStringLiteral("Settings.ini"),
                                   (QStringLiteral("[Main]\nRestoreFormNum=6009\nRestoreFormUser=") + user + '\n').toUtf8());
        start();
        EXPECT_EQ(w->MdiArea->subWindowList().size(), opens ? 1 : 0) << user.toStdString();
        w->dxBarButtonCloseAll->trigger();
        settle();
        w.reset();
        logout();
    }
}

// The year, quarter and month of the bar "Фильтр" give its two dates; a
// quarter clears the month and the other way round; a date typed by hand
// clears all three. Each change is the user's own constant at once.
TEST_F(MainWindowTest, FilterBarPeriodFromYearQuarterAndMonth)
{
    struct Case
    {
        int year, quarter, month;
        QDate from, to;
        QDate newFrom, newTo;
    };
    const Case cases[] = {
        {2024, 2, 0, {}, {}, {2024, 4, 1}, {2024, 6, 30}},
        {2024, 0, 2, {}, {}, {2024, 2, 1}, {2024, 2, 29}},
        {2024, 0, 0, {}, {}, {2024, 1, 1}, {2024, 12, 31}},
        {0, 0, 12, {2023, 5, 7}, {}, {2023, 12, 1}, {2023, 12, 31}},
        {0, 4, 0, {}, {2022, 1, 2}, {2022, 10, 1}, {2022, 12, 31}},
    };
    auto date = [](const QDate &D) { return D.isValid() ? dt::fromDateTime(QDateTime(D, QTime())) : 0.0; };
    for (const Case &c : cases) {
        TDateTime from = 0, to = 0;
        ASSERT_TRUE(FilterPeriod(c.year, c.quarter, c.month, date(c.from), date(c.to), from, to));
        EXPECT_EQ(dt::toDateTime(from).date(), c.newFrom) << c.year << '/' << c.quarter << '/' << c.month;
        EXPECT_EQ(dt::toDateTime(to).date(), c.newTo);
    }
    TDateTime from = 0, to = 0;
    EXPECT_FALSE(FilterPeriod(0, 2, 0, 0, 0, from, to)) << "no year anywhere";

    ScriptedUi ui;
    start();
    if (!w->FilterBar->isVisible())
        w->dxBarButtonShowFilter->trigger();
    w->dxBarFilterYear->setFocus();
    QTest::keyClicks(w->dxBarFilterYear, QStringLiteral("2024"));
    QTest::keyClick(w->dxBarFilterYear, Qt::Key_Return);
    EXPECT_EQ(w->dxBarFilterFrom->date(), QDate(2024, 1, 1));
    EXPECT_EQ(GetUserConstValue(QStringLiteral("BAR_FILTER_TO")), QStringLiteral("31.12.2024"));
    // Quarter 2, then February: the quarter goes.
    w->dxBarFilterQuarter->setFocus();
    w->dxBarFilterQuarter->setCurrentIndex(2);
    emit w->dxBarFilterQuarter->activated(2);
    EXPECT_EQ(GetUserConstValue(QStringLiteral("BAR_FILTER_FROM")), QStringLiteral("01.04.2024"));
    EXPECT_EQ(GetUserConstValue(QStringLiteral("BAR_FILTER_TO")), QStringLiteral("30.06.2024"));
    w->dxBarFilterMonth->setCurrentIndex(2);
    emit w->dxBarFilterMonth->activated(2);
    EXPECT_EQ(w->dxBarFilterQuarter->currentText(), QString());
    EXPECT_EQ(w->dxBarFilterTo->date(), QDate(2024, 2, 29));
    // A "to" date typed by hand.
    w->dxBarFilterTo->setFocus();
    w->dxBarFilterTo->setDate(QDate(2024, 3, 15));
    QTest::keyClick(w->dxBarFilterTo, Qt::Key_Return);
    EXPECT_EQ(GetUserConstValue(QStringLiteral("BAR_FILTER_TO")), QStringLiteral("15.03.2024"));
    EXPECT_EQ(w->dxBarFilterYear->text(), QString());
    EXPECT_EQ(w->dxBarFilterMonth->currentText(), QString());
    QDir().mkpath(QStringLiteral("looks"));
    w->grab().save(QStringLiteral("looks/main_window_date_bars.png"));
}

// With the language file the menu "Язык" shows; English changes the captions
// and, through the translation store, the task-tree names this user sees,
// while the names stored in the shared database stay; a failing script says
// so in a balloon; Russian again brings everything back.
TEST_F(MainWindowTest, LanguageSwitchChangesOnlyThisUsersDisplay)
{
    TempProgram &f = sharedInstallation();
    f.write(QStringLiteral("LangResource.ini"), QStringLiteral("[1033]\nsdxBarButtonExit=Quit\n").toUtf8());
    struct Cleanup
    {
        ~Cleanup()
        {
            for (const char *file : {"LangResource.ini", "1033.bin", "Settings.ini"})
                QFile::remove(sharedInstallation().path(QLatin1String(file)));
            TLocalizer::Instance().Clear();
            SetCurrentLocale(1049);
        }
    } cleanup;
    {
        TVeltraBin store;
        store.AddEntry(QStringLiteral("TREE.SQL"),
                       "update tree set name = 'Countries' where num = 6026;\nupdate tree set name = 'Currencies' where num = 6009;\n");
        store.SaveToFile(f.path(QStringLiteral("1033.bin")));
    }
    ScriptedUi ui;
    start();
    ASSERT_TRUE(w->mLanguage->menuAction()->isVisible());
    EXPECT_TRUE(w->dxBarLargeButtonRussian->isChecked());
    w->dxBarLargeButtonEnglish->trigger();
    EXPECT_TRUE(w->dxBarLargeButtonEnglish->isChecked());
    EXPECT_EQ(TIniFile(UserFilePath(QStringLiteral("Settings.ini"))).ReadString(QStringLiteral("Main"), QStringLiteral("Locale")),
              QStringLiteral("1033"));
    EXPECT_TRUE(findItem(w->TreeView, QStringLiteral("Countries")));
    EXPECT_FALSE(findItem(w->TreeView, QStringLiteral("Страны")));
    EXPECT_EQ(w->aExit->text(), QStringLiteral("Quit")) << "the language file's text";
    EXPECT_EQ(w->mFile->title(), QStringLiteral("&File")) << "the English caption the file lacks";
    EXPECT_EQ(w->lbDateBeg->text(), QStringLiteral("From"));
    EXPECT_EQ(w->lbWarkDate->text(), QStringLiteral("Today"));
    EXPECT_EQ(w->FilterBar->windowTitle(), QStringLiteral("Filter"));
    {
        auto s = sideSession();
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("select name from tree where num = 6026"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("Страны")) << "the shared database keeps its texts";
        s->Disconnect();
    }
    open(QStringLiteral("Countries"));
    ASSERT_TRUE(w->MdiArea->activeSubWindow());
    EXPECT_EQ(w->MdiArea->activeSubWindow()->windowTitle(), QStringLiteral("Countries"));
    // The bar's key follows the caption shown.
    w->dxBarButtonShowFilter->trigger();
    EXPECT_EQ(GetUserConstValue(QStringLiteral("BAR_Filter")), w->FilterBar->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
    w->dxBarButtonShowFilter->trigger();

    w->dxBarLargeButtonRussian->trigger();
    EXPECT_TRUE(findItem(w->TreeView, QStringLiteral("Страны")));
    EXPECT_EQ(w->mFile->title(), QStringLiteral("&Файл"));

    // A script the database refuses: a balloon, and the names as stored.
    {
        TVeltraBin store;
        store.AddEntry(QStringLiteral("TREE.SQL"), "update no_such_table set name = 'x';\n");
        store.SaveToFile(f.path(QStringLiteral("1033.bin")));
    }
    ui.clear();
    w->dxBarLargeButtonEnglish->trigger();
    ASSERT_FALSE(ui.records.isEmpty());
    EXPECT_EQ(ui.records.last().what, QStringLiteral("balloon"));
    EXPECT_EQ(ui.records.last().caption, QStringLiteral("Изменение языка"));
    EXPECT_TRUE(ui.records.last().text.startsWith(QStringLiteral("Ошибка. \r\n")));
    EXPECT_TRUE(findItem(w->TreeView, QStringLiteral("Страны")));
    // The same language again runs nothing.
    ui.clear();
    w->dxBarLargeButtonEnglish->trigger();
    EXPECT_TRUE(ui.records.isEmpty());
    w->dxBarLargeButtonRussian->trigger();
}

// A node whose window the program does not have yet says so once, naming
// the node; nothing opens and no error about a class is shown.
TEST_F(MainWindowTest, ANodeWithoutItsWindowSaysSoByName)
{
    ScriptedUi ui;
    start();
    node(QStringLiteral("Окно будущего"), QStringLiteral("TFormNotBuiltYet"), 6998);
    ui.clear();
    open(QStringLiteral("Окно будущего"));
    EXPECT_TRUE(w->MdiArea->subWindowList().isEmpty());
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Окно «Окно будущего» в этой версии программы ещё не сделано.")});
}

// A row dragged from a list window onto a node of the same book that carries
// a record state gives the row's record that state; a record whose state is
// blocked keeps it.
TEST_F(MainWindowTest, ARowDroppedOnAStateNodeTakesTheNodesState)
{
    ScriptedUi ui;
    start();
    TObjectID checked = 0, blocked = 0, person = 0;
    {
        auto s = sideSession();
        auto state = [&](const QString &Name, int Blocked) {
            std::unique_ptr<TpdCondition> c(new TpdCondition(s.get()));
            c->SetName(Name);
            c->SetTreeNum(6038);
            c->SetIsBlocked(Blocked);
            c->TypeObject()->SetValueIndex(TpdCondition::toRefBook);
            c->Save();
            return c->GetID();
        };
        checked = state(QStringLiteral("Проверен"), 0);
        blocked = state(QStringLiteral("В архиве"), 1);
        s->Commit();
        s->UserName = kAdmin;
        person = testfx::addBookRecord(s.get(), FindPDClass(QStringLiteral("TpdPeople")), QStringLiteral("Иванов И.И."));
        s->Disconnect();
    }
    node(QStringLiteral("Проверенные лица"), QStringLiteral("TFormPeople"), 6038, checked);
    open(QStringLiteral("Физические лица"));
    auto *list = active<TFormBaseCxGrid>();
    ASSERT_TRUE(list);
    // The administrator's one person is the list's row.
    auto current = [&] {
        list->Grid->setFocus();
        list->Grid->setFocusedRow(0);
        return list->CurrentObject() && list->CurrentObject()->GetID() == person;
    };
    ASSERT_TRUE(current());
    auto drop = [&](const QString &NodeName) {
        QTreeWidgetItem *target = findItem(w->TreeView, NodeName);
        const QPoint at = w->TreeView->visualItemRect(target).center();
        QMimeData data;
        data.setData(TFormBaseCxGrid::RowDragMime, w->MdiArea->activeSubWindow()->objectName().toUtf8());
        QDragEnterEvent enter(at, Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->TreeView->viewport(), &enter);
        QDragMoveEvent move(at, Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->TreeView->viewport(), &move);
        const bool accepted = move.isAccepted();
        QDropEvent dropped(at, Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->TreeView->viewport(), &dropped);
        return accepted;
    };
    auto stateOf = [&] {
        auto s = sideSession();
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("select condition_id from people where id = %1").arg(person));
        const qint64 id = q.next() ? q.value(0).toLongLong() : -1;
        s->Disconnect();
        return id;
    };
    EXPECT_FALSE(drop(QStringLiteral("Страны"))) << "another book's node takes nothing";
    ui.clear();
    EXPECT_TRUE(drop(QStringLiteral("Проверенные лица")));
    EXPECT_EQ(stateOf(), checked);
    ASSERT_FALSE(ui.records.isEmpty());
    EXPECT_EQ(ui.records.last().caption, QStringLiteral("Состояние изменено"));
    EXPECT_EQ(ui.records.last().text, QStringLiteral("Новое состояние: Проверен"));

    // A blocked state refuses any change.
    {
        auto s = sideSession();
        QSqlQuery(s->DataConnection())
            .exec(QStringLiteral("update people set condition_id = %1 where id = %2").arg(blocked).arg(person));
        s->Commit();
        s->Disconnect();
    }
    list->aRefresh->trigger();
    ASSERT_TRUE(current());
    ui.clear();
    drop(QStringLiteral("Проверенные лица"));
    EXPECT_EQ(stateOf(), blocked);
    ASSERT_FALSE(ui.records.isEmpty());
    EXPECT_EQ(ui.records.last().text, QStringLiteral("Изменение состояния \"В архиве\" запрещено"));
    auto s = sideSession();
    QSqlQuery q(s->DataConnection());
    q.exec(QStringLiteral("delete from people where id = %1").arg(person));
    q.exec(QStringLiteral("delete from flow_condition where flow_condition_id in (%1, %2)").arg(checked).arg(blocked));
    s->Commit();
}

#include "test_main_window.moc"

// A settings set holds every window's settings; loading one first keeps the
// present settings beside the folder, then drops the settings of the windows
// missing from the set, so that they come back as designed. A damaged set
// changes nothing.
TEST_F(MainWindowTest, SettingsSetsAreSavedAndLoadedAfterABackup)
{
    ScriptedUi ui;
    start();
    auto write = [](const QString &File, const QByteArray &Text) {
        QFile f(File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << File.toStdString();
        f.write(Text);
    };
    auto read = [](const QString &File) {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const QString a = GetFormSettingsFile(QStringLiteral("TFormSetA"), QStringLiteral("grid1"));
    const QString b = GetFormSettingsFile(QStringLiteral("TFormSetB"), QStringLiteral("grid1"));
    QDir form = QFileInfo(a).absoluteDir();
    form.cdUp();
    form.cdUp();
    ASSERT_EQ(form.dirName(), QStringLiteral("Form"));
    struct Cleanup
    {
        QString folder;
        ~Cleanup()
        {
            for (const char *cls : {"TFormSetA", "TFormSetB", "TFormSetC"})
                QDir(QFileInfo(GetFormSettingsFile(QString::fromLatin1(cls), QString())).absoluteFilePath())
                    .removeRecursively();
            QFile::remove(folder + QStringLiteral(".tmp.zip"));
        }
    } cleanup{form.absolutePath()};
    write(a, "a1");
    write(b, "b1");
    QTemporaryDir out;
    ui.files = {out.filePath(QStringLiteral("set"))};
    w->btSaveSet->trigger();
    const QString set = out.filePath(QStringLiteral("set.zip"));
    ASSERT_TRUE(QFileInfo::exists(set)) << "the archive's extension is added";

    write(a, "a2");
    const QString c = GetFormSettingsFile(QStringLiteral("TFormSetC"), QStringLiteral("grid1"));
    write(c, "c1");
    const QString bad = out.filePath(QStringLiteral("bad.zip"));
    write(bad, "no archive");
    ui.clear();
    ui.files = {bad};
    w->btLoadSet->trigger();
    EXPECT_EQ(ui.messages().size(), 1) << "a damaged set is refused";
    EXPECT_EQ(read(a), "a2");
    EXPECT_EQ(read(c), "c1");

    ui.clear();
    ui.files = {set};
    w->btLoadSet->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(read(a), "a1");
    EXPECT_EQ(read(b), "b1");
    EXPECT_FALSE(QFileInfo::exists(c)) << "a window missing from the set falls back to its design";
    const QStringList backup = ZipEntryNames(form.absolutePath() + QStringLiteral(".tmp.zip"));
    auto holds = [&](const QString &Tail) {
        return std::any_of(backup.begin(), backup.end(), [&](const QString &e) { return e.endsWith(Tail); });
    };
    EXPECT_TRUE(holds(QStringLiteral("TFormSetC/grid1.grid"))) << backup.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(holds(QStringLiteral("TFormSetA/grid1.grid")));
}

// "Для документов": one sub-menu per group of the constants marked for the
// menu, "Прочие" for those without a group, the definition's text as the
// hint; built again (after a change of user) it holds no copies, and
// "Печать" stays.
TEST_F(MainWindowTest, DocumentMenuGroupsTheMarkedConstants)
{
    start();
    // Kind, code, caption, hint, setting, not null, filter, global, group, encoded, weight, in the menu.
    VeltraStore().AddEntry(QStringLiteral("Const.list"),
                           toWin1251(QStringLiteral("1\t0\tDOC_ACT\tАкт\tБланк акта\t\tFalse\t\t1\tДоговоры\t0\t1\tTrue\n"
                                                    "2\t0\tDOC_BILL\tСчет\tБланк счета\t\tFalse\t\t1\t\t0\t2\tTrue\n"
                                                    "3\t0\tDOC_HIDDEN\tСкрытый\t\t\tFalse\t\t1\tДоговоры\t0\t3\tFalse\n")));
    LoadConstList();
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        w->BuildConstantsMenu();
        QStringList groups;
        QMenu *contracts = nullptr;
        for (QAction *a : w->mForDocs->actions()) {
            if (a == w->dxBarOrg)
                continue;
            ASSERT_TRUE(a->menu()) << a->text().toStdString();
            groups << a->text();
            if (a->text() == QStringLiteral("Договоры"))
                contracts = a->menu();
        }
        EXPECT_EQ(groups, (QStringList{QStringLiteral("Договоры"), QStringLiteral("Прочие")}));
        EXPECT_TRUE(w->mForDocs->actions().contains(w->dxBarOrg));
        ASSERT_TRUE(contracts);
        ASSERT_EQ(contracts->actions().size(), 1) << "a definition not marked for the menu stays out";
        EXPECT_EQ(contracts->actions().first()->text(), QStringLiteral("Акт"));
        EXPECT_EQ(contracts->actions().first()->toolTip(), QStringLiteral("Бланк акта"));
        EXPECT_EQ(contracts->actions().first()->data().toString(), QStringLiteral("DOC_ACT"));
        settle();
    }
    FreeConstList();
}
