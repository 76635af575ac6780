// Start-up, first database, login and the task tree, on a real embedded database.
#include "form_internal_login.h"
#include "frm_loading.h"
#include "fw_ui_settings.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "localizer.h"
#include "login_frames.h"
#include "main_form.h"
#include "refbooks_constants.h"
#include "shell_fixture.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "shell_login.h"
#include "shell_settings.h"
#include "ini_file.h"
#include "fw_sql_object.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QMessageBox>
#include <QTranslator>
#include "conventions.h"
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace shellfx;

namespace {
// Runs the real main form and login code against an embedded database and judges the results by
// what the user would see. A StartupTest case prepares the installation and an automatic login,
// creates a ScriptedUi that records messages and gives scripted answers, and then calls
// FormCreate, which returns false or throws when start-up fails. The installation, the login
// context and the replaceable hooks outlive a single test, so whatever a test changes there has to
// be put back. The plain Startup tests at the end exercise start-up helpers without opening the
// main form.
class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override { sharedInstallation(); }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a failed ASSERT too, so a test that stops halfway still
        // leaves neither a login nor its ini settings to the next one.
        logout();
        QFile::remove(sharedInstallation().exeIni());
    }

    // Flattens the tree depth first, parent before children, adding two spaces for each level. The
    // root has no indent, its folders have two spaces and their nodes four, so a searched text
    // matches only at its own level.
    static QStringList treeTexts(QTreeWidgetItem *Item, const QString &Indent = QString())
    {
        QStringList r{Indent + Item->text(0)};
        for (int i = 0; i < Item->childCount(); ++i)
            r += treeTexts(Item->child(i), Indent + QStringLiteral("  "));
        return r;
    }
};
} // namespace

TEST_F(StartupTest, FirstStartBuildsTheDatabaseAndTheAdministratorLogsInUnattended)
{
    // The shared installation went through CreateNewDatabase and CreateFirstAdministrator.
    autologin(kAdmin, kAdminPassword);
    ScriptedUi ui;
    int shown = 0;
    // The hook is returned by reference, while auto takes a copy, so the original survives the
    // assignment below. The replacement counts calls and returns 0 instead of blocking the test in
    // a modal window.
    auto saved = LoginWindowExec();
    LoginWindowExec() = [&](TFormInternalLogin *) { ++shown; return 0; };
    TMainForm w;
    const bool ok = w.FormCreate();
    // Restored before the first ASSERT, which would leave the function and keep a hook that refers
    // to the dead local counter.
    LoginWindowExec() = saved;
    ASSERT_TRUE(ok) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shown, 0) << "[AUTOLOGIN] logs in without a window";
    ASSERT_TRUE(LoginContext().User);
    EXPECT_EQ(LoginContext().User->Name(), kAdmin);
    ASSERT_TRUE(MainSession());
    EXPECT_TRUE(MainSession()->Connected());
    ASSERT_TRUE(ServiceSession());
    EXPECT_NE(ServiceSession(), MainSession());
    // The engine's background work finds it as the second session.
    EXPECT_EQ(SecondSession(), ServiceSession());
    EXPECT_EQ(MainSession()->UserName, kAdmin);
    EXPECT_TRUE(LoginContext().User->IsMemberOfName(SysGroups::Administrators));
    // The initial rows: the constants with their defaults and the task tree.
    EXPECT_EQ(GetIncObjectID(), 1000);
    // Has to be fatal, because the lines below dereference the first top-level item.
    ASSERT_EQ(w.TreeView->topLevelItemCount(), 1);
    QTreeWidgetItem *root = w.TreeView->topLevelItem(0);
    QStringList top;
    for (int i = 0; i < root->childCount(); ++i)
        top << root->child(i)->text(0);
    EXPECT_EQ(top, QStringList({QStringLiteral("Справочники"), QStringLiteral("Документы"),
                                QStringLiteral("Отчеты"), QStringLiteral("Настройки"),
                                QStringLiteral("Администрирование")}))
        << "folders with nodes first, then the others";
    EXPECT_FALSE(w.aCheckProgram->isEnabled());
    EXPECT_FALSE(w.aCheckBase->isEnabled());
    // The program's modules are all there: the first reference book opens.
    w.TreeView->setCurrentItem(w.TreeView->topLevelItem(0)->child(0)->child(0));
    // Opens the node just made current: root, then its first folder, then that folder's first
    // node. One MDI subwindow proves that the node's form could be created.
    w.OpenNodeForm(w.SelectedNode());
    EXPECT_EQ(w.MdiArea->subWindowList().size(), 1);
    w.MdiArea->closeAllSubWindows();
    try {
        // A missing node must be reported as an error with a text for the user, not ignored. FAIL
        // returns from the test, so reaching it also skips the balloon check.
        w.OpenNodeForm(nullptr);
        FAIL() << "no error";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Необходимой формы нет в дереве."));
    }
    // A new database carries the program's version: no version balloon.
    for (const auto &r : ui.records)
        EXPECT_NE(r.caption, QStringLiteral("Внимание!")) << r.text.toStdString();
}

TEST_F(StartupTest, MissingSettingsStoreEndsTheProgramWithTheTwoLines)
{
    TempProgram f(false);
    // Must come before the form is created, so that start-up looks for its settings in this folder
    // and not in the shared installation.
    use(f);
    ScriptedUi ui;
    TMainForm w;
    EXPECT_FALSE(w.FormCreate());
    // FormCreate only returns false; the exit code is how the form passes the failure on to the
    // process.
    EXPECT_EQ(w.ExitCode(), 1);
    EXPECT_EQ(ui.messages(), QStringList({QStringLiteral("Файл настройки settings.bin не найден!\n"
                                                         "Требуется повторная переустановка приложения!")}));
    EXPECT_FALSE(MainSession());
}

TEST_F(StartupTest, UnloadableModuleEndsTheProgram)
{
    TempProgram f(true);
    use(f);
    // The comment and the empty line must be skipped, so the first name to be loaded is
    // nosuchmodule, and that name has to appear in the message.
    f.write(QStringLiteral("login.ini"), "; comment\n\nnosuchmodule\n");
    ScriptedUi ui;
    TMainForm w;
    EXPECT_FALSE(w.FormCreate());
    ASSERT_EQ(ui.messages().size(), 1);
    // Only the first line of the message is fixed here; what follows the line break is left open.
    EXPECT_TRUE(ui.messages()[0].startsWith(QStringLiteral("Не могу загрузить nosuchmodule\n"))) << ui.messages()[0].toStdString();
}

TEST_F(StartupTest, WrongOrBlockedLoginIsRefusedAndThePreviousLoginStays)
{
    // The two users are refused by different data: BLOCKED8 by the "8" in its third argument,
    // Deleted by its stDeleted status with "0" in that place. Both must lead to the same text.
    addUser(QStringLiteral("BLOCKED8"), QStringLiteral("pw8"), QStringLiteral("8"));
    addUser(QStringLiteral("Deleted"), QStringLiteral("pwd"), QStringLiteral("0"), TpdUserGroup::stDeleted);
    autologin(kAdmin, kAdminPassword);
    ScriptedUi ui;
    TMainForm w;
    ASSERT_TRUE(w.FormCreate());
    // The addresses are kept so that the loop can tell the same session and user from equal ones
    // created anew by a failed attempt.
    TDMSession *previous = MainSession();
    TpdUserGroup *previousUser = LoginContext().User;

    // A wrong password, an unknown name and the name of a group share one text. The last two rows
    // give the correct passwords, so their refusal can come only from the state of the user.
    const struct { const char *user; const char *password; QString text; } cases[] = {
        {"Admin", "wrong", QStringLiteral("Имя пользователя или пароль введены неправильно. Повторите еще раз")},
        {"Nobody", "x", QStringLiteral("Имя пользователя или пароль введены неправильно. Повторите еще раз")},
        {"ADMINISTRATORS", "", QStringLiteral("Имя пользователя или пароль введены неправильно. Повторите еще раз")},
        {"BLOCKED8", "pw8", QStringLiteral("Пользователь заблокирован. Вход невозможен!")},
        {"Deleted", "pwd", QStringLiteral("Пользователь заблокирован. Вход невозможен!")},
    };
    TFormInternalLogin login(&w);
    for (const auto &c : cases) {
        // One dialog serves all the cases, so the record is emptied each time and the comparison
        // below sees only the message of the current attempt.
        ui.clear();
        login.GUserName->setText(QString::fromUtf8(c.user));
        login.GUserPassword->setText(QString::fromUtf8(c.password));
        login.btnOKClick();
        EXPECT_EQ(ui.messages(), QStringList({c.text})) << c.user;
        EXPECT_NE(login.result(), int(QDialog::Accepted)) << c.user;
        EXPECT_EQ(MainSession(), previous) << "the previous session stays in force";
        EXPECT_EQ(LoginContext().User.data(), previousUser);
        EXPECT_TRUE(previous->Connected());
    }
}

TEST_F(StartupTest, TreeShowsOnlyPermittedNodes)
{
    addUser(QStringLiteral("Cashier"), QStringLiteral("pw-c"));
    // Rights: the cashier's groups may open "Справочники" and "Администрирование"
    // but not "Права доступа" below it; nothing else.
    {
        // The rights are written through a session of their own, which is committed and
        // disconnected before the login reads them. It is declared first and so destroyed last,
        // after the objects that were given its pointer.
        std::unique_ptr<TSDSession> s(OpenFirebirdSession(TFrameSDIBLogin::OfferedDatabase(), ReadDbAccount()));
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
        TpdUserGroup *everyone = all->FindByName(SysGroups::Everyone);
        std::unique_ptr<TpdTree> root(new TpdTree(s.get()));
        root->Load(-1);
        // Finds a direct child of Under by name, saves one rights row for it in the Everyone group
        // and returns the child, so that the next call can go one level deeper. A name that is not
        // found is recorded as a failure and gives null.
        auto grant = [&](const QString &Name, const char *Enabled, TpdTree *Under) {
            for (int i = 0; i < Under->Children()->Count(); ++i)
                if (Under->Children()->Items(i)->Name() == Name) {
                    std::unique_ptr<TpdTreeRights> r(new TpdTreeRights(s.get()));
                    r->SetTreeId(Under->Children()->Items(i)->GetID());
                    r->SetGroupId(everyone->GetID());
                    r->SetEnabled(QString::fromLatin1(Enabled));
                    r->Save();
                    return Under->Children()->Items(i);
                }
            ADD_FAILURE() << Name.toStdString();
            return static_cast<TpdTree *>(nullptr);
        };
        grant(QStringLiteral("Справочники"), "1", root.get());
        TpdTree *admin = grant(QStringLiteral("Администрирование"), "1", root.get());
        // The parent was just granted "1", so this row checks that a node's own "0" wins over what
        // it would inherit.
        grant(QStringLiteral("Права доступа"), "0", admin);
        s->Commit();
        s->Disconnect();
    }
    // The name is written in lower case on purpose: the login must find "Cashier" whatever the
    // case, and the context must then hold the stored spelling.
    autologin(QStringLiteral("cashier"), QStringLiteral("pw-c"));
    ScriptedUi ui;
    TMainForm w;
    ASSERT_TRUE(w.FormCreate()) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(LoginContext().User->Name(), QStringLiteral("Cashier"));
    const QStringList shown = treeTexts(w.TreeView->topLevelItem(0));
    EXPECT_TRUE(shown.contains(QStringLiteral("  Справочники")));
    EXPECT_TRUE(shown.contains(QStringLiteral("    Контрагенты"))) << "inherited from its folder";
    EXPECT_TRUE(shown.contains(QStringLiteral("  Администрирование")));
    EXPECT_TRUE(shown.contains(QStringLiteral("    Пользователи и группы")));
    EXPECT_FALSE(shown.contains(QStringLiteral("    Права доступа"))) << "closed by its own entry";
    EXPECT_FALSE(shown.contains(QStringLiteral("  Настройки"))) << "no entry for the cashier's groups";
    EXPECT_FALSE(shown.contains(QStringLiteral("  Документы")));
}

TEST_F(StartupTest, ClosingAsksAndNoKeepsTheWindow)
{
    autologin(kAdmin, kAdminPassword);
    ScriptedUi ui;
    TMainForm w;
    ASSERT_TRUE(w.FormCreate());
    // Drops whatever start-up recorded, so that the first record below is the closing question.
    ui.clear();
    ui.answers = {UiButton::No};
    // QWidget::close returns false when the close event is refused, which is how the answer No
    // shows itself here.
    EXPECT_FALSE(w.close());
    ASSERT_EQ(ui.questions(), QStringList({QStringLiteral("Выйти из программы?")}));
    EXPECT_EQ(ui.records[0].caption, QStringLiteral("Вопрос"));
    EXPECT_TRUE(MainSession());
    ui.answers = {UiButton::Yes};
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(MainSession()) << "the sessions are closed with the window";
}

TEST_F(StartupTest, TheLanguageFileRenamesOnlyTheMenusItHasTextsFor)
{
    autologin(kAdmin, kAdminPassword);
    ScriptedUi ui;
    sharedInstallation().write(QStringLiteral("LangResource.ini"),
                               QStringLiteral("[1049]\nsdxBarSubItemUpdates=Обновления ПО\n").toUtf8());
    TMainForm w;
    const bool ok = w.FormCreate();
    // The file and the texts already loaded into the localizer singleton would otherwise rename
    // menus in later tests. Both go before the ASSERT, which may leave the function.
    QFile::remove(sharedInstallation().path(QStringLiteral("LangResource.ini")));
    TLocalizer::Instance().Clear();
    ASSERT_TRUE(ok) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w.mUpdates->title(), QStringLiteral("Обновления ПО"));
    // The file has one key in its section, so this menu and the two actions below must keep their
    // built-in texts.
    EXPECT_EQ(w.mFile->title(), QStringLiteral("&Файл"));
    EXPECT_EQ(w.aExit->text(), QStringLiteral("&Выход"));
    EXPECT_EQ(w.aCheckBase->text(), QStringLiteral("&Базы"));
}

namespace {
// A session whose database went away: closing it fails.
class LostSession : public TDMSession
{
public:
    // Connecting at once gives the window an open session to close; the Rollback below is what
    // then fails.
    LostSession() { Connect(); }
    void Rollback() override { throw EDatabaseError(QStringLiteral("connection lost"), -902, QStringLiteral("connection lost")); }
};
} // namespace

TEST_F(StartupTest, ClosingWithoutTheDatabaseSaysSoAndFreesEverySession)
{
    autologin(kAdmin, kAdminPassword);
    ScriptedUi ui;
    {
        // The inner block destroys the window before the last check, which looks at the hook
        // afterwards.
        TMainForm w;
        ASSERT_TRUE(w.FormCreate());
        EXPECT_TRUE(ConstantHooks().OnWorkDateChanged);
        // Read while the session still exists, since the expected balloon names the database and
        // closing frees the session.
        const QString database = static_cast<TSDSession *>(MainSession())->DatabaseName();
        // A QPointer turns null when its object is deleted, so the test can see the release
        // without owning the session.
        QPointer<TDMSession> lost = new LostSession;
        SetServiceSession(lost);
        ui.clear();
        w.CloseWithoutQuestions();
        EXPECT_TRUE(ui.questions().isEmpty());
        // The exception must neither escape from closing nor produce further messages: exactly one
        // record, a balloon and not a question.
        ASSERT_EQ(ui.records.size(), 1);
        EXPECT_EQ(ui.records[0].what, QStringLiteral("balloon"));
        EXPECT_EQ(ui.records[0].text, QStringLiteral("Нет доступа к базе ") + database);
        EXPECT_FALSE(lost) << "the failing session is freed all the same";
        EXPECT_FALSE(MainSession());
    }
    EXPECT_FALSE(ConstantHooks().OnWorkDateChanged) << "no hook into a destroyed window";
}

TEST_F(StartupTest, WindowComesBackWhereTheUserLeftIt)
{
    autologin(kAdmin, kAdminPassword);
    ScriptedUi ui;
    {
        // Nothing saved yet: the design size, but never larger than the screen.
        OpenUserSettings()->remove(RegistryKey(kAdmin + QStringLiteral("\\TMainForm")) + QStringLiteral("/Geometry"));
        TMainForm w;
        ASSERT_TRUE(w.FormCreate());
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(w.geometry()))
            << w.width() << 'x' << w.height();
        // The size is an unusual one, so finding it again in the second window points to the saved
        // geometry and not to a default. Closing the window is what stores it, under the user's
        // name.
        w.resize(512, 403);
        w.CloseWithoutQuestions();
    }
    TMainForm w;
    ASSERT_TRUE(w.FormCreate());
    EXPECT_EQ(w.size(), QSize(512, 403));
    EXPECT_EQ(w.aExit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    // The action may have several shortcuts, so F5 only has to be among them.
    EXPECT_TRUE(w.aRefresh->shortcuts().contains(QKeySequence(Qt::Key_F5)));
}

TEST_F(StartupTest, DamagedUpdateArchiveIsNamedAndTheLoginGoesOn)
{
    TempProgram &f = sharedInstallation();
    f.write(QStringLiteral("veltra.zip"), "not a zip archive");
    autologin(kAdmin, kAdminPassword);
    ScriptedUi ui;
    TMainForm w;
    const bool ok = w.FormCreate();
    // Copied before the clean-up, and the bad archive is removed before the first ASSERT, or every
    // later start from the shared installation would meet it again.
    const QStringList messages = ui.messages();
    QFile::remove(f.path(QStringLiteral("veltra.zip")));
    ASSERT_TRUE(ok) << messages.join(QLatin1Char('|')).toStdString();
    // A single message means that the damaged archive is reported once and nothing after it in the
    // start-up complains.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Файл обновления ") + f.path(QStringLiteral("veltra.zip"))))
        << messages[0].toStdString();
    EXPECT_EQ(LoginContext().User->Name(), kAdmin);
}

TEST_F(StartupTest, AutoLoginThatCannotConnectWithoutADisplayFailsWithTheReason)
{
    // The installation names a server nobody listens on.
    TempProgram &f = sharedInstallation();
    autologin(kAdmin, kAdminPassword);
    TIniFile ini(f.exeIni());
    // The name has the form host/port:path. Port 1 on the local machine makes the connection fail
    // without any outside network. TearDown removes this ini, so the setting ends with the test.
    ini.WriteString(QStringLiteral("IB"), QStringLiteral("ServerName"), QStringLiteral("127.0.0.1/1:/srv/veltra.fdb"));
    ini.Save(true);
    ScriptedUi ui;
    // With no display there is nobody to fill in a login window, so the failure has to arrive as
    // an exception that carries its reason.
    ui.console = true;
    TMainForm w;
    try {
        w.FormCreate();
        FAIL() << "logged in";
    } catch (const EAbort &) {
        FAIL() << "a silent abort tells the console nothing";
    } catch (const EVeltraError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Нет связи с сервером базы данных."))) << e.message().toStdString();
    }
    EXPECT_FALSE(MainSession());
}

TEST(Startup, FirstAdministratorFromTheEnvironment)
{
    // Only the first colon separates: "boss:p:w" gives the name "boss" and the password "p:w", so
    // a password may contain colons.
    qputenv(kFirstAdminVariable, "boss:p:w");
    QString n, p;
    EXPECT_TRUE(FirstAdministratorFromEnvironment(n, p));
    EXPECT_EQ(n, QStringLiteral("boss"));
    EXPECT_EQ(p, QStringLiteral("p:w"));
    // In turn: an empty value, no colon, an empty name and an empty password. Each must be
    // refused, as both parts are required.
    for (const char *bad : {"", "nopassword", ":pw", "name:"}) {
        qputenv(kFirstAdminVariable, bad);
        EXPECT_FALSE(FirstAdministratorFromEnvironment(n, p)) << bad;
    }
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // follow.
    qunsetenv(kFirstAdminVariable);
}

TEST(Startup, VersionsCompareNumberByNumber)
{
    // The third parts decide, 9 against 10. Compared as text, "9" would come after "10" and the
    // result would be reversed.
    EXPECT_LT(CompareVersions(QStringLiteral("3.2.9.11"), QStringLiteral("3.2.10.1")), 0);
    // Parts missing from the shorter version count as zero.
    EXPECT_EQ(CompareVersions(QStringLiteral("3.2.0.0"), QStringLiteral("3.2")), 0);
    EXPECT_GT(CompareVersions(QStringLiteral("3.10"), QStringLiteral("3.9.9")), 0);
}

TEST(Startup, EachCountdownWaitsItsOwnSeconds)
{
    int waits = 0;
    auto saved = TfrmLoading::WaitOneSecond();
    // The wait is a static hook shared by all splash windows. Counting calls replaces real
    // seconds, and since the lambdas refer to locals of this test, the saved hook has to be back
    // before it ends.
    TfrmLoading::WaitOneSecond() = [&] { ++waits; };
    TfrmLoading splash;
    // Without a number of seconds the text goes to the progress label and the call returns without
    // waiting.
    splash.ShowLoadingStep(QStringLiteral("Шаг"));
    EXPECT_EQ(splash.lbProgress->text(), QStringLiteral("Шаг"));
    EXPECT_EQ(waits, 0);
    splash.ShowLoadingStep(QStringLiteral("Внимание! Работа СКС блокирована."), 3);
    // One wait for each second. A countdown shows its text in pMain and empties the progress
    // label.
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(splash.pMain->text(), QStringLiteral("Внимание! Работа СКС блокирована."));
    EXPECT_TRUE(splash.lbProgress->text().isEmpty());
    splash.ShowLoadingStep(QStringLiteral("Ещё раз"), 3);
    // 3 + 3 = 6: the second call must start counting afresh and not find the first countdown
    // already used up.
    EXPECT_EQ(waits, 6) << "a second countdown does not return at once";
    // The click comes from inside the first wait, so the count goes from 6 to 7 and not to 36.
    TfrmLoading::WaitOneSecond() = [&] { ++waits; splash.bCloseClick(); };
    splash.ShowLoadingStep(QStringLiteral("Закрыть сразу"), 30);
    EXPECT_EQ(waits, 7) << "the close button ends the countdown";
    // The real wait keeps the window answering: a click during the first second ends it.
    waits = 0;
    TfrmLoading::WaitOneSecond() = [&] { ++waits; saved(); };
    // Fires after 100 ms, inside the first real wait, and can be delivered only if that wait
    // processes events. Otherwise more than one wait would be counted.
    QTimer::singleShot(100, splash.bClose, &QPushButton::click);
    splash.ShowLoadingStep(QStringLiteral("Ждём"), 30);
    EXPECT_EQ(waits, 1);
    TfrmLoading::WaitOneSecond() = saved;
}

TEST(Startup, ExchangeSessionFollowsTheMainDatabase)
{
    // This test has no fixture of its own and relies on no main session being open, which the
    // TearDown of StartupTest provides by logging out.
    TempProgram f(false);
    use(f);
    // Without a main session the exchange database is the local file.
    TDMSession *s = PrepareExchangeSession();
    EXPECT_TRUE(s->Params.contains(QStringLiteral("REMOTE DATABASE=") + f.path(QStringLiteral("DB/expimp.gdb"))));
    EXPECT_TRUE(s->Params.contains(QStringLiteral("PASSWORD=brinquolt"))) << "the setting's default";
    f.write(QFileInfo(f.exeIni()).fileName(), "[Exchange]\nPassword=other\n");
    // The second call must pick up the password just written, so the settings are read on each
    // call and not kept from the first.
    s = PrepareExchangeSession();
    EXPECT_TRUE(s->Params.contains(QStringLiteral("PASSWORD=other")));
    // Preparing only fills in the parameters; connecting is left to the caller.
    EXPECT_FALSE(s->Connected());
}

TEST(Startup, QtOwnTextsAndDatesSpeakRussian)
{
    // 1049 is the Windows language identifier for Russian. The translator is installed before the
    // message box is built, because the buttons take their texts when they are created.
    QTranslator *t = InstallQtTranslation(1049);
    ASSERT_TRUE(t) << "qt6-translations-l10n is installed by the install script";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
    QCoreApplication::removeTranslator(t);
    delete t;
    // 1033 is US English: the function returns null and there is nothing to remove.
    EXPECT_FALSE(InstallQtTranslation(1033)) << "another language keeps Qt's texts";
    InitFormatSettings();
    // A default-constructed QLocale follows the application's default locale, which
    // InitFormatSettings has to set. The standalone form is the nominative "март", not the "марта"
    // used within a date.
    EXPECT_EQ(QLocale().standaloneMonthName(3), QStringLiteral("март"));
}
