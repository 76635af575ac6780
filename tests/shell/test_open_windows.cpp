// Opening the windows of the task tree in the main window: registered
// classes, reused windows, filter nodes, the window limit, report nodes.
#include "flow_base_report_pattern.h"
#include "form_base_dbgrid.h"
#include "form_class_browser.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "main_form.h"
#include "refbooks_constants.h"
#include "shell_fixture.h"
#include "shell_login.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace shellfx;

namespace {

// Counts the calls of AfterOpenMDI, so a test can tell whether a node opened again reached the
// existing window: the first opening gives 1, the return to it 2.
class TFormShellPlain : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormShellPlain)
public:
    TFormShellPlain(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section) {}
    void AfterOpenMDI() override { ++Opened; }
    int Opened = 0;
};

// Stands in for a list of the tree. LoadData only counts and does not call the base, so a test can
// tell a reload from a mere activation of the window without any rows.
class TFormShellList : public TFormBaseList
{
    Q_OBJECT
    VELTRA_FORM(TFormShellList)
public:
    TFormShellList(QWidget *AOwner, const QString &Section) : TFormBaseList(AOwner, Section) {}
    // Counts the loads of its list: the first show's and each refresh's.
    void LoadData() override { ++Refreshed; }
    int Refreshed = 0;
};

// Gives a test an administrator's login and a shown main window over the installation shared with
// other tests. TearDown therefore has to take back what a test saved there: made names the nodes
// to delete, and a null w means the test has already ended the program.
class OpenWindowsTest : public ::testing::Test
{
protected:
    static void registerWindows()
    {
        // SetUp runs before every test, but the registrations last as long as the process, so only
        // the first call makes them.
        static bool done = false;
        if (done)
            return;
        done = true;
        registerFormsModule();
        registerFormsUiModule();
        registerShellWindows();
        RegisterFormClass(TFormClassOf<TFormShellPlain>(), QStringLiteral("Простое окно"));
        RegisterFormClass(TFormClassOf<TFormShellList>(), QStringLiteral("Список"));
    }
    // The window classes are registered before the main window exists. A fatal failure in here
    // makes googletest skip the test body, yet TearDown still runs.
    void SetUp() override
    {
        sharedInstallation();
        registerWindows();
        startMainWindow();
    }
    // Kept apart from SetUp because the quitting test calls it again for its second pass, after
    // the first one has ended the session and destroyed the window. The login comes first: the
    // window is made for a user already logged in.
    void startMainWindow()
    {
        autologin(kAdmin, kAdminPassword);
        w = std::make_unique<TMainForm>();
        ASSERT_TRUE(w->FormCreate());
        w->resize(1000, 700);
        w->show();
    }
    void TearDown() override
    {
        // No session is left here to delete nodes through, so a test that quits must not make any
        // with node(): they are committed and would stay in the shared database.
        if (!w) { // a test that quit the program
            QFile::remove(sharedInstallation().exeIni());
            return;
        }
        // A test may leave the limit at 3 or 0; it goes back to 10 while the session is still
        // there and before the commit below.
        SetMaxMDIWindows(10);
        // The shared installation keeps its initial tree for the other tests.
        w->MdiArea->closeAllSubWindows();
        // Nodes are looked up by name, since pointers do not survive the reloads of the tree. A
        // name no longer found is skipped.
        for (const QString &name : std::as_const(made))
            if (TpdTree *n = find(name))
                n->Delete();
        MainSession()->Commit();
        w->MdiArea->closeAllSubWindows();
        w.reset();
        logout();
        QFile::remove(sharedInstallation().exeIni());
    }
    // A node under the root, saved; the tree is loaded again, so pointers to
    // nodes found before are gone: find them again after the last one is made.
    TpdTree *node(const QString &Name, const QString &Form, qint64 Num = 0, int IsClone = 0)
    {
        // A node that already has this name under the root is returned as it stands, and Form, Num
        // and IsClone are then ignored. Only a name created here goes into made, so TearDown does
        // not delete nodes of the initial tree.
        for (TpdTree *n = find(Name); !n;) {
            std::unique_ptr<TpdTree> t(new TpdTree(MainSession()));
            t->SetParentID(-1);
            t->SetName(Name);
            t->SetForm(Form);
            t->SetNum(Num);
            t->SetIsClone(IsClone);
            t->Save();
            MainSession()->Commit();
            made.append(Name);
            w->LoadTaskTree(-1);
            n = find(Name);
        }
        return find(Name);
    }
    // Looks only at the direct children of the root and returns the first match, or null. Deeper
    // nodes are not found, which is why the tests of the initial tree search the tree widget
    // instead.
    static TpdTree *find(const QString &Name)
    {
        TpdTreeList *c = LoginContext().Root->Children();
        for (int i = 0; i < c->Count(); ++i)
            if (c->Items(i)->Name() == Name)
                return c->Items(i);
        return nullptr;
    }
    // Creation order does not change when a window is activated, so the expected lists stay the
    // same whichever window is in front.
    QStringList titles() const
    {
        QStringList t;
        for (QMdiSubWindow *s : w->MdiArea->subWindowList(QMdiArea::CreationOrder))
            t.append(s->windowTitle());
        return t;
    }
    // findChildren returns hidden buttons too, so they are filtered out. isVisible also needs the
    // main window itself to be shown, otherwise the list is empty.
    QStringList buttons() const
    {
        QStringList t;
        for (QToolButton *b : w->WindowsBar->findChildren<QToolButton *>())
            if (b->isVisible())
                t.append(b->text());
        return t;
    }
    // processEvents alone does not carry out deleteLater, so the deferred deletions are sent
    // explicitly first. Without this a closed window could still be counted.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); QCoreApplication::processEvents(); }
    std::unique_ptr<TMainForm> w;
    QStringList made;
};

} // namespace

// With a limit of 3, windows А, Б and В are opened and А is then activated again, so from oldest
// to latest use they stand Б, В, А. Opening Г has to close Б, although А was created first.
TEST_F(OpenWindowsTest, PastTheLimitTheLeastRecentlyActiveWindowCloses)
{
    SetMaxMDIWindows(3);
    MainSession()->Commit();
    // All four nodes are made before any pointer is taken, because node() reloads the tree.
    for (const char *name : {"Окно А", "Окно Б", "Окно В", "Окно Г"})
        node(QString::fromUtf8(name), QStringLiteral("TFormShellPlain"));
    TpdTree *a = find(QStringLiteral("Окно А")), *b = find(QStringLiteral("Окно Б"));
    TpdTree *c = find(QStringLiteral("Окно В")), *d = find(QStringLiteral("Окно Г"));
    for (TpdTree *n : {a, b, c})
        w->OpenNodeForm(n);
    EXPECT_EQ(titles(), QStringList({QStringLiteral("Окно А"), QStringLiteral("Окно Б"), QStringLiteral("Окно В")}));
    // Opening an open node brings its window to the front with the caption given.
    w->OpenNodeForm(a, QStringLiteral("Окно А (снова)"));
    EXPECT_EQ(w->MdiArea->subWindowList().size(), 3);
    EXPECT_EQ(w->MdiArea->activeSubWindow()->windowTitle(), QStringLiteral("Окно А (снова)"));
    // AfterOpenMDI ran once for the opening and once for the return to the open window.
    EXPECT_EQ(qobject_cast<TFormShellPlain *>(w->MdiArea->activeSubWindow()->widget())->Opened, 2);
    w->OpenNodeForm(d);
    settle();
    EXPECT_EQ(titles(), QStringList({QStringLiteral("Окно А (снова)"), QStringLiteral("Окно В"), QStringLiteral("Окно Г")}));
    // The button keeps the node's name, while the window's title has taken the caption given on
    // the second opening.
    EXPECT_EQ(buttons(), QStringList({QStringLiteral("Окно А"), QStringLiteral("Окно В"), QStringLiteral("Окно Г")}));
    QDir().mkpath(QStringLiteral("looks"));
    w->grab().save(QStringLiteral("looks/main_window_three.png"));
    // With no limit nothing closes.
    SetMaxMDIWindows(0);
    // Б was closed above, so this makes a new window: three and one give four.
    w->OpenNodeForm(b);
    settle();
    EXPECT_EQ(w->MdiArea->subWindowList().size(), 4);
}

TEST_F(OpenWindowsTest, FilterNodesOfOneWindowShareItsWindow)
{
    // The last argument sets IsClone, the mark of a filter node. The third node has the same form
    // but no mark, and so gets a window of its own at the end.
    node(QStringLiteral("Список: свои"), QStringLiteral("TFormShellList"), 0, 1);
    node(QStringLiteral("Список: все"), QStringLiteral("TFormShellList"), 0, 1);
    node(QStringLiteral("Список"), QStringLiteral("TFormShellList"));
    TpdTree *f1 = find(QStringLiteral("Список: свои")), *f2 = find(QStringLiteral("Список: все"));
    TpdTree *plain = find(QStringLiteral("Список"));
    w->OpenNodeForm(f1);
    auto *list = qobject_cast<TFormShellList *>(w->MdiArea->activeSubWindow()->widget());
    ASSERT_TRUE(list);
    // Only the difference matters below, so the test does not depend on how often the first
    // showing loads the list.
    const int loads = list->Refreshed;
    w->OpenNodeForm(f2);
    ASSERT_EQ(w->MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(qobject_cast<TFormShellList *>(w->MdiArea->activeSubWindow()->widget()), list);
    EXPECT_EQ(list->Tree, f2);
    EXPECT_EQ(list->Refreshed, loads + 1) << "the list of the second node is loaded";
    EXPECT_EQ(w->MdiArea->activeSubWindow()->windowTitle(), LoginContext().Root->Name() + QStringLiteral(" - Список: все"));
    EXPECT_EQ(buttons(), QStringList{QStringLiteral("Список: все")});
    w->OpenNodeForm(plain);
    EXPECT_EQ(w->MdiArea->subWindowList().size(), 2);
}

TEST_F(OpenWindowsTest, ReportNodesFallBackToThePatternReportOtherNodesOpenNothing)
{
    // Both nodes name a form that is not registered. The one numbered 6999 must open nothing, the
    // one numbered -12 must open the pattern report.
    node(QStringLiteral("Справочник без окна"), QStringLiteral("TFormNotRegistered"), 6999);
    node(QStringLiteral("Отчет без окна"), QStringLiteral("TFormNotRegistered"), -12);
    w->OpenNodeForm(find(QStringLiteral("Справочник без окна")));
    EXPECT_TRUE(w->MdiArea->subWindowList().isEmpty());
    w->OpenNodeForm(find(QStringLiteral("Отчет без окна")));
    ASSERT_EQ(w->MdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(qobject_cast<TFormBaseReportPattern *>(w->MdiArea->subWindowList().first()->widget()));
}

// The class browser of the initial tree opens from its node, as a user opens it.
TEST_F(OpenWindowsTest, TheClassBrowserOpensFromTheInitialTree)
{
    QTreeWidgetItem *item = nullptr;
    for (QTreeWidgetItemIterator it(w->TreeView); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("Браузер классов"))
            item = *it;
    ASSERT_TRUE(item);
    w->TreeView->setCurrentItem(item);
    // Sends the signal the tree widget gives when a user activates an item, so the window opens
    // through the main window's own handler and not by a direct call of OpenNodeForm.
    emit w->TreeView->itemActivated(item, 0);
    ASSERT_EQ(w->MdiArea->subWindowList().size(), 1);
    auto *browser = qobject_cast<TFormClassBrowser *>(w->MdiArea->activeSubWindow()->widget());
    ASSERT_TRUE(browser);
    // The window's object name is derived from the identifier of its node, which ties the window
    // to that node.
    EXPECT_EQ(w->MdiArea->activeSubWindow()->objectName(), TMainForm::NodeWindowName(browser->Tree->GetID()));
    QStringList under;
    QTreeWidgetItem *root = browser->tvClasses->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("TPDObject"));
    for (int i = 0; i < root->childCount(); ++i)
        under.append(root->child(i)->text(0));
    EXPECT_TRUE(under.contains(QStringLiteral("TpdUserGroup")));
    EXPECT_TRUE(under.contains(QStringLiteral("TpdObjectTxt")));
    QDir().mkpath(QStringLiteral("looks"));
    w->grab().save(QStringLiteral("looks/main_window_class_browser.png"));
}

// "Сменить пользователя" asks for the user first: cancelled, or stopped by a
// window that keeps itself open, it leaves the windows, the user and the
// database as they were; chosen, it closes the windows and logs the user in.
TEST_F(OpenWindowsTest, SwitchingTheUserChangesNothingUntilAUserIsChosenAndEveryWindowClosed)
{
    const qint64 olga = addUser(QStringLiteral("Olga"), QStringLiteral("olga-pw"));
    for (const char *name : {"Окно А", "Окно Б"})
        node(QString::fromUtf8(name), QStringLiteral("TFormShellPlain"));
    for (const char *name : {"Окно А", "Окно Б"})
        w->OpenNodeForm(find(QString::fromUtf8(name)));
    const QStringList open = titles();
    ASSERT_EQ(open.size(), 2);
    TDMSession *session = MainSession();
    QList<qint64> choices;
    // The hook is shared by the whole process and the replacement refers to local variables, so
    // the saved one has to be put back before the test ends.
    auto saved = TMainForm::ChooseUserHook();
    // An empty list answers 0, a cancelled choice. In the second case Olga is chosen, her password
    // is cancelled, the choice is asked again and now gets 0.
    TMainForm::ChooseUserHook() = [&](TMainForm *) { return choices.isEmpty() ? qint64(0) : choices.takeFirst(); };
    // Stands for a window whose changes the user keeps by refusing to close it.
    struct KeepOpen : QObject
    {
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() != QEvent::Close)
                return false;
            // A close event starts out accepted, so it must be ignored explicitly; returning true
            // then keeps it from the window, which could accept it again.
            Event->ignore();
            return true;
        }
    } keepOpen;
    const struct
    {
        const char *what;
        QList<qint64> choices;
        QVariantList passwords;
        bool windowKeepsOpen;
    } cases[] = {
        {"the choice cancelled", {}, {}, false},
        {"the password cancelled, then the choice", {olga}, {QVariant()}, false},
        {"a window that stays open", {olga}, {QStringLiteral("olga-pw")}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUi ui;
        choices = c.choices;
        ui.inputs.assign(c.passwords.begin(), c.passwords.end());
        if (c.windowKeepsOpen) {
            // The two cancelled cases must have left both windows open, or the third would not
            // show one window closing and the other staying.
            ASSERT_EQ(titles(), open);
            w->MdiArea->subWindowList().first()->installEventFilter(&keepOpen);
        }
        w->aSwitchUser->trigger();
        settle();
        // The window has to be free to close again for the successful switch below. Removing the
        // filter from a window that never had it does nothing.
        for (QMdiSubWindow *sub : w->MdiArea->subWindowList())
            sub->removeEventFilter(&keepOpen);
        EXPECT_EQ(ui.questions(), QStringList()) << "no question to end the program";
        EXPECT_TRUE(w->isVisible());
        ASSERT_TRUE(LoginContext().User);
        EXPECT_EQ(LoginContext().User->Name(), kAdmin);
        // The same session object shows that no logout and new login took place behind the
        // unchanged user name.
        EXPECT_EQ(MainSession(), session);
        EXPECT_TRUE(session->Connected());
        EXPECT_TRUE(w->miTreeDelete->isEnabled()) << "the administrator's commands stay";
    }
    EXPECT_EQ(titles().size(), 1) << "the window that could close has closed";

    ScriptedUi ui;
    choices = {olga};
    ui.inputs = {QStringLiteral("olga-pw")};
    w->aSwitchUser->trigger();
    settle();
    // Put back before the assertion below, which leaves the test at once if it fails.
    TMainForm::ChooseUserHook() = saved;
    ASSERT_TRUE(LoginContext().User);
    EXPECT_EQ(LoginContext().User->Name(), QStringLiteral("Olga"));
    EXPECT_TRUE(w->MdiArea->subWindowList().isEmpty());
    EXPECT_EQ(ui.questions(), QStringList());
}

// Quitting as a user quits (Ctrl+Q, "Да") after a list window of the tree was
// opened, and the main window going as the program's end takes it.
TEST_F(OpenWindowsTest, QuittingAfterAListWindowWasOpenedEndsCleanly)
{
    for (bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "the window closed before" : "the window still open");
        // The first pass uses the window from SetUp; the second needs a new login and window,
        // since the first ended both.
        if (!w)
            startMainWindow();
        // Without an active window there is no focus widget, and the Ctrl+Q below is sent to that
        // widget.
        QApplication::setActiveWindow(w.get());
        QTreeWidgetItem *item = nullptr;
        // The parent's name is compared as well, so an item called the same in another branch is
        // not taken.
        for (QTreeWidgetItemIterator it(w->TreeView); *it; ++it)
            if ((*it)->text(0) == QStringLiteral("Пользователи") && (*it)->parent()
                && (*it)->parent()->text(0) == QStringLiteral("Администрирование"))
                item = *it;
        ASSERT_TRUE(item);
        w->TreeView->setCurrentItem(item);
        w->TreeView->setFocus();
        QTest::keyClick(w->TreeView, Qt::Key_Return);
        ASSERT_EQ(w->MdiArea->subWindowList().size(), 1);
        EXPECT_TRUE(qobject_cast<TFormBaseDBGrid *>(w->MdiArea->activeSubWindow()->widget()));
        if (closedFirst) {
            QTest::keyClick(w->MdiArea->activeSubWindow(), Qt::Key_F4, Qt::ControlModifier);
            settle();
            ASSERT_TRUE(w->MdiArea->subWindowList().isEmpty());
        }
        ScriptedUi ui;
        // The one answer is for the question whether to leave the program; the check below also
        // fails if a second question is asked.
        ui.answers = {UiButton::Yes};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Выйти из программы?")});
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(MainSession());
        // What the event loop still delivers, then the end of the program.
        settle();
        // The window is destroyed after its session has ended, the order this test is about. The
        // null w also sends TearDown down its short path.
        w.reset();
    }
}

#include "test_open_windows.moc"
