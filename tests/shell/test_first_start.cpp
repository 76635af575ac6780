// The first start: the choice between a new local database and an existing
// one, what a killed start leaves, and how failures to open a database read.
#include "fb_database.h"
#include "fb_server.h"
#include "form_first_admin.h"
#include "form_first_start.h"
#include "form_internal_login.h"
#include "fw_main_session.h"
#include "fw_schema_objects.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "login_frames.h"
#include "main_form.h"
#include "shell_fixture.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "shell_login.h"
#include "sql_err_forms.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace shellfx;

namespace {
// Scripted first-start answer and login window for one test; both restored after.
struct ScriptedStart
{
    // Member initializers run before the constructor body, so the copies are taken while the
    // earlier hooks are still in place; the destructor depends on that order.
    std::function<TFirstStartChoice(QString &)> savedPrompt = FirstStartPrompt();
    std::function<int(TFormInternalLogin *)> savedLogin = LoginWindowExec();
    QStringList offered;
    int logins = 0;
    QString shownUser, shownDatabase; // what the login window showed last

    // An empty NewDatabase leaves the offered path as it is, as if the user accepted it; any other
    // value is written back through the reference, as if the user had typed it. Both hooks capture
    // this, so they may be called only while the object lives.
    explicit ScriptedStart(TFirstStartChoice Answer, const QString &NewDatabase = QString())
    {
        FirstStartPrompt() = [this, Answer, NewDatabase](QString &Database) {
            // Recorded before the path is replaced below, so the list holds what the program
            // proposed and not what the script chose. Its length also tells how often the question
            // was asked.
            offered << Database;
            if (!NewDatabase.isEmpty())
                Database = NewDatabase;
            return Answer;
        };
        LoginWindowExec() = [this](TFormInternalLogin *w) {
            ++logins;
            shownUser = w->GUserName->text();
            // With a login frame of another kind the cast gives null and shownDatabase keeps its
            // earlier value.
            if (auto *ib = dynamic_cast<TFrameSDIBLogin *>(w->Frame()))
                shownDatabase = ib->ServerName();
            // The window is reported as closed without a login, so a start that gets this far
            // opens no session and FormCreate returns false.
            return int(QDialog::Rejected);
        };
    }
    ~ScriptedStart()
    {
        FirstStartPrompt() = savedPrompt;
        LoginWindowExec() = savedLogin;
    }
};

// Lists file paths recursively. A folder contributes only the files in it, so an empty folder adds
// nothing, and a path that does not exist gives an empty list.
QStringList filesUnder(const QString &Folder)
{
    QStringList r;
    // Without NoDotAndDotDot the entries "." and ".." would count as folders and the recursion
    // would not end.
    for (const QFileInfo &fi : QDir(Folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        r << (fi.isDir() ? filesUnder(fi.filePath()) : QStringList{fi.filePath()});
    return r;
}
} // namespace

// Each case starts the program in a fresh folder and compares the list of files before and after.
// None of the cases answers NewDatabase, so the two lists must be equal whichever way the start
// ends.
TEST(FirstStart, NothingIsCreatedBeforeTheUserChoosesANewDatabase)
{
    const auto Cancel = TFirstStartChoice::Cancel, Existing = TFirstStartChoice::Existing;
    const struct
    {
        const char *ini;
        TFirstStartChoice answer;
        // Copied to ScriptedUi::console; it stands for a run without a display.
        bool console;
        // Whether the choice between a new and an existing database is expected to come up at all.
        bool asked;
        int logins;
        int exitCode;
        const char *database = nullptr; // what lies at the offered path
    } cases[] = {
        // The user goes on to the login window to name a server database.
        {"", Existing, false, true, 1, 0},
        {"", Cancel, false, true, 0, 0},
        // Without a display nobody can choose: the run fails.
        {"", Cancel, true, true, 0, 1},
        // A database named by the installation is never created, nor asked about.
        {"[IB]\nServerName=db1:/srv/veltra.fdb\n", Cancel, false, false, 1, 0},
        {"[IB]\nServerName=@/typo/veltra.fdb\n", Cancel, false, false, 1, 0},
        // A database that cannot be opened (in use, damaged): the login window
        // says why and lets the user try again; without a display the run fails.
        {"", Cancel, false, false, 1, 0, "not a database"},
        {"", Cancel, true, false, 1, 1, "not a database"},
    };
    for (const auto &c : cases) {
        TempProgram f(true);
        use(f);
        // The "@" stands for the case's own folder, known only at run time: with the folder
        // /tmp/x, "@/typo/veltra.fdb" becomes /tmp/x/typo/veltra.fdb, an absolute path in a folder
        // the test does not make. An empty ini text still writes the file, just without settings.
        f.write(QFileInfo(f.exeIni()).fileName(), QByteArray(c.ini).replace('@', f.path().toUtf8()));
        if (c.database)
            f.write(QStringLiteral("DB/veltra.fdb"), c.database);
        // Taken after the settings and the planted database are written, so that only what the
        // start itself adds or removes can make a difference.
        const QStringList before = filesUnder(f.path());
        ScriptedStart start(c.answer);
        ScriptedUi ui;
        ui.console = c.console;
        ui.answers = {UiButton::Yes}; // "Выйти из программы?" after the login window
        TMainForm w;
        EXPECT_FALSE(w.FormCreate()) << c.ini;
        EXPECT_EQ(w.ExitCode(), c.exitCode) << c.ini;
        // An empty list means the prompt was not called; otherwise it must have been called
        // exactly once, with the default path under the program's folder.
        EXPECT_EQ(start.offered, c.asked ? QStringList{f.path(QStringLiteral("DB/veltra.fdb"))} : QStringList()) << c.ini;
        EXPECT_EQ(start.logins, c.logins) << c.ini;
        EXPECT_EQ(filesUnder(f.path()), before) << c.ini;
        EXPECT_FALSE(MainSession());
    }
}

// The offered path and the chosen one differ on purpose: the unfinished file lies beside the
// offered path and must go, while the new database must appear only at the chosen path.
TEST(FirstStart, NewDatabaseIsBuiltWhereChosenAfterAKilledStart)
{
    TempProgram f(true);
    use(f);
    // A first start killed half way left its unfinished file.
    f.write(QStringLiteral("DB/veltra.fdb.new"), "half a database");
    const QString chosen = f.path(QStringLiteral("data/main.fdb"));
    // The value is name and password joined by a colon; the login window is later expected to show
    // "Boss", the part before it. It has to be set before FormCreate, which builds the database.
    qputenv(kFirstAdminVariable, "Boss:pw-1");
    {
        // The inner block ends the scripted start and the main window before the finished file is
        // examined and opened directly.
        ScriptedStart start(TFirstStartChoice::NewDatabase, chosen);
        ScriptedUi ui;
        ui.answers = {UiButton::Yes};
        TMainForm w;
        EXPECT_FALSE(w.FormCreate()) << "the login window was closed";
        EXPECT_EQ(start.offered, QStringList{f.path(QStringLiteral("DB/veltra.fdb"))});
        EXPECT_EQ(start.logins, 1);
        EXPECT_EQ(start.shownDatabase, chosen) << "the login window offers the new database";
        EXPECT_EQ(start.shownUser, QStringLiteral("Boss")) << "and its first administrator";
    }
    // The environment belongs to the whole process, so later tests would otherwise inherit this
    // administrator. The block above uses only EXPECT checks, which do not leave the test early,
    // so a failed check there does not skip this line.
    qunsetenv(kFirstAdminVariable);
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("DB/veltra.fdb.new"))));
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("DB/veltra.fdb"))));
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_FALSE(QFile::exists(UnfinishedDatabaseName(chosen)));
    EXPECT_EQ(TFrameSDIBLogin::OfferedDatabase(), chosen) << "the login window offers the new database";
    EXPECT_THROW(CreateNewDatabase(chosen, ReadDbAccount()), EVeltraError) << "an existing file is never replaced";

    // Only a database without any user offers a first administrator: one whose
    // users are all blocked or deleted has an owner.
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(chosen, ReadDbAccount()));
    // The rate function came with the tables it reads.
    EXPECT_TRUE(SchemaObjectExists(s.get(), {QStringLiteral("GETCOURSE"), QStringLiteral("GetCourse.sql")}));
    // And the indexes of the counterparty and account look-ups came with their tables.
    for (const char *index : {"ORG_KOD_UPPER", "ORG_NAME_UPPER", "ORG_BANK_ACC_ORG"})
        EXPECT_TRUE(SchemaObjectExists(s.get(), {QString::fromLatin1(index), QString(), QString()})) << index;
    EXPECT_FALSE(NeedsFirstAdministrator(s.get()));
    {
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
        TpdUserGroup *boss = all->FindByName(QStringLiteral("Boss"));
        ASSERT_TRUE(boss);
        // The row stays in the table and only its status changes. That is the case to tell apart:
        // no usable user is left, yet the database is not one without users.
        boss->Status()->SetValueIndex(TpdUserGroup::stDeleted);
        boss->Save();
        s->Commit();
    }
    EXPECT_FALSE(NeedsFirstAdministrator(s.get()));
    s->Disconnect();
}

// Goes through the real login window with a bad path each time and reads the message from the
// error window's hook, then checks that the files and folders are as they were.
TEST(FirstStart, DatabaseThatCannotBeOpenedSaysWhyAndCreatesNothing)
{
    TempProgram &f = sharedInstallation();
    // The size matters again at the end: 8192 bytes must still be there, which shows that the
    // failed attempt did not replace or cut the file.
    f.write(QStringLiteral("notadb.fdb"), QByteArray(8192, 'x'));
    f.write(QStringLiteral("notes.fdb"), "a few words, no database");
    QDir().mkpath(f.path(QStringLiteral("folder.fdb")));
    const struct
    {
        QString path;
        const char *label;
    } cases[] = {
        {f.path(QStringLiteral("typo/veltra.fdb")), "Файл базы данных не найден."},
        {f.path(QStringLiteral("folder.fdb")), "Указана папка, а не файл базы данных."},
        {f.path(QStringLiteral("notadb.fdb")), "Файл не является базой данных Firebird или повреждён."},
        {f.path(QStringLiteral("notes.fdb")), "Файл не является базой данных Firebird или повреждён."},
    };
    QString label, detail;
    auto saved = TFormSqlDBErr::ShowHook();
    // The hook captures local variables by reference, so it has to be put back before the test
    // returns.
    TFormSqlDBErr::ShowHook() = [&](TFormSqlDBErr *w) {
        label = w->ErrorMessage->text();
        detail = w->ErrText->toPlainText();
    };
    ScriptedUi ui;
    for (const auto &c : cases) {
        // The last two cases expect the same text; without clearing, the fourth could pass on the
        // label left by the third.
        label.clear();
        TFormInternalLogin login;
        auto *frame = dynamic_cast<TFrameSDIBLogin *>(login.Frame());
        ASSERT_TRUE(frame);
        frame->SetServerName(c.path);
        login.GUserName->setText(kAdmin);
        login.GUserPassword->setText(kAdminPassword);
        login.btnOKClick();
        // Only the beginning is compared, so the label may go on after this sentence.
        EXPECT_TRUE(label.startsWith(QString::fromUtf8(c.label))) << label.toStdString();
        EXPECT_FALSE(detail.isEmpty()) << "the server's text stays as the detail";
        EXPECT_FALSE(MainSession());
    }
    TFormSqlDBErr::ShowHook() = saved;
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("typo"))));
    EXPECT_EQ(QFileInfo(f.path(QStringLiteral("notadb.fdb"))).size(), 8192);
    // A refused account still reads as a wrong name or password.
    EXPECT_EQ(TFormSqlDBErr::LabelForError(TErrDbKind::InterBase, -902,
                                           QStringLiteral("Your user name and password are not defined."), true),
              QStringLiteral("Неправильно введены имя и(или) пароль INTERBASE"));
}

// A database made beforehand on a server, as an administrator prepares one:
// the program offers to build its tables there, and builds nothing unless asked.
TEST(FirstStart, AnEmptyServerDatabaseGetsTheProgramsTablesWhenTheUserAgrees)
{
    // Declared first and therefore destroyed last, after the windows and sessions that use its
    // database.
    testfx::FirebirdServer server;
    const QString db = server.createDatabase(QStringLiteral("veltra.fdb"));
    TempProgram f(true);
    use(f);
    // This test installs no login hook, so the [AUTOLOGIN] section has to carry the login through
    // without a window. The [IB] account is also the one ReadDbAccount is relied on to supply when
    // the test opens the database itself.
    f.write(QFileInfo(f.exeIni()).fileName(),
            (QStringLiteral("[IB]\nServerName=") + db + QStringLiteral("\nDbUser=SYSDBA\nDbPassword=") + server.password()
             + QStringLiteral("\n[AUTOLOGIN]\nEnable=1\nType=INTERBASE\nGUser=Boss\nGPassWord=pw-1\n"))
                .toUtf8());
    const QString question = QStringLiteral("В базе данных ") + db + QStringLiteral(" нет таблиц программы. Создать в ней "
                             "таблицы, группы пользователей, константы и дерево задач программы?");
    // Opens a session of its own for every call, so it sees the database as another connection
    // does, with committed changes only.
    auto tables = [&] {
        std::unique_ptr<TSDSession> s(OpenFirebirdSession(db, ReadDbAccount()));
        const TProgramTables state = ProgramTablesState(s.get());
        s->Disconnect();
        return state;
    };
    {
        // No: nothing is built, and the login says what the database lacks.
        ScriptedUi ui;
        ui.answers = {UiButton::No};
        QString label;
        auto saved = TFormSqlDBErr::ShowHook();
        TFormSqlDBErr::ShowHook() = [&](TFormSqlDBErr *e) { label = e->ErrorMessage->text(); };
        TMainForm w;
        // Refusing ends in an exception, unlike a closed login window, where FormCreate returns
        // false. EXPECT_THROW catches an exception of any type, so the hook is restored on the
        // next line even if the check fails.
        EXPECT_THROW(w.FormCreate(), EAbort);
        TFormSqlDBErr::ShowHook() = saved;
        EXPECT_EQ(ui.questions(), QStringList{question});
        EXPECT_TRUE(label.startsWith(QStringLiteral("В базе данных нет таблиц этой программы."))) << label.toStdString();
        EXPECT_FALSE(MainSession());
        EXPECT_EQ(tables(), TProgramTables::EmptyDatabase);
    }
    {
        // Yes: the tables and initial rows, then the first administrator of [AUTOLOGIN] logs in.
        ScriptedUi ui;
        ui.answers = {UiButton::Yes};
        TMainForm w;
        ASSERT_TRUE(w.FormCreate()) << ui.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(ui.questions(), QStringList{question});
        ASSERT_TRUE(LoginContext().User);
        EXPECT_EQ(LoginContext().User->Name(), QStringLiteral("Boss"));
        EXPECT_GT(w.TreeView->topLevelItemCount(), 0);
        logout();
    }
    EXPECT_EQ(tables(), TProgramTables::Present);
    {
        // The next start asks nothing.
        ScriptedUi ui;
        // No answer is scripted here: the tables from the previous block are present, so the
        // question must not come up.
        TMainForm w;
        ASSERT_TRUE(w.FormCreate());
        EXPECT_EQ(ui.questions(), QStringList());
        logout();
    }
}

// One window takes all the refused paths in turn and then a good one, which also shows that a
// refusal leaves it usable. The good path must come last, because from then on Choice() is no
// longer Cancel.
TEST(FirstStart, ChoiceWindowRefusesAPathItCannotCreate)
{
    TempProgram f(false);
    f.write(QStringLiteral("DB/veltra.fdb"), "taken");
    TFormFirstStart w(f.path(QStringLiteral("DB/veltra.fdb")));
    EXPECT_TRUE(w.rbNew->isChecked());
    EXPECT_EQ(w.lblPath->buddy(), w.edPath);
    const struct
    {
        QString path;
        const char *error;
    } cases[] = {
        {f.path(QStringLiteral("DB/veltra.fdb")), "уже существует"},
        {QStringLiteral("db1:/srv/veltra.fdb"), "Укажите полный путь"},
        {QStringLiteral("veltra.fdb"), "Укажите полный путь"},
        {QString(), "Укажите полный путь"},
    };
    for (const auto &c : cases) {
        w.edPath->setText(c.path);
        w.btnOKClick();
        EXPECT_TRUE(w.lbError->text().contains(QString::fromUtf8(c.error))) << w.lbError->text().toStdString();
        EXPECT_EQ(w.Choice(), TFirstStartChoice::Cancel);
    }
    // The folder "new" does not exist yet, and that is no reason to refuse: the path is absolute
    // and nothing lies there.
    w.edPath->setText(f.path(QStringLiteral("new/main.fdb")));
    w.btnOKClick();
    EXPECT_EQ(w.Choice(), TFirstStartChoice::NewDatabase);
    EXPECT_EQ(w.Database(), f.path(QStringLiteral("new/main.fdb")));
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("new")))) << "the window itself creates nothing";

    // The same occupied path that was refused for a new database; with "existing" selected it does
    // not stand in the way.
    TFormFirstStart other(f.path(QStringLiteral("DB/veltra.fdb")));
    other.rbExisting->setChecked(true);
    EXPECT_FALSE(other.edPath->isEnabled());
    other.btnOKClick();
    EXPECT_EQ(other.Choice(), TFirstStartChoice::Existing) << "an existing database is named in the login window";
}

// Builds both windows under a small and a large font and measures the laid-out widgets, so that a
// fixed size or a missing stretch shows up as clipped content.
TEST(FirstStart, FirstStartWindowsGrowWithALargeFont)
{
    const QFont saved = QApplication::font();
    for (int points : {9, 16}) {
        QFont big = saved;
        big.setPointSize(points);
        // The font is set before the windows are constructed, so they are built with it from the
        // start.
        QApplication::setFont(big);
        // A long path is used so that the width check on the edit field at the end of the loop has
        // something to prove.
        TFormFirstStart choice(QStringLiteral("/home/accountant/.local/share/veltra/DB/veltra.fdb"));
        TFormFirstAdmin admin;
        for (QDialog *w : {static_cast<QDialog *>(&choice), static_cast<QDialog *>(&admin)}) {
            w->show();
            // Lets the pending layout work finish; the geometry read below would otherwise not be
            // final.
            QApplication::processEvents();
            for (QWidget *c : w->findChildren<QWidget *>()) {
                // A widget's geometry is relative to its parent, so comparing it with the window's
                // rectangle makes sense for direct children only.
                if (!c->isVisible() || c->parentWidget() != w)
                    continue;
                EXPECT_TRUE(w->rect().contains(c->geometry())) << points << c->metaObject()->className();
                EXPECT_GE(c->width(), c->minimumSizeHint().width()) << points << c->metaObject()->className();
                if (auto *l = qobject_cast<QLabel *>(c); l && l->wordWrap()) {
                    // The height a wrapped label needs depends on the width it was given, so the
                    // general size hint cannot tell whether its last lines are cut.
                    EXPECT_GE(l->height(), l->heightForWidth(l->width())) << points << " wrapped text cut";
                }
            }
            // Pictures are saved only when the variable names a folder, one per window and size,
            // with names ending in "-9pt.png" or "-16pt.png".
            if (!qEnvironmentVariableIsEmpty("VELTRA_SCREENSHOTS"))
                w->grab().save(qEnvironmentVariable("VELTRA_SCREENSHOTS") + QStringLiteral("/%1-%2pt.png").arg(w->windowTitle()).arg(points));
        }
        EXPECT_GE(choice.edPath->width(), choice.edPath->fontMetrics().horizontalAdvance(choice.edPath->text()))
            << points << " the offered path is shown whole";
    }
    // The font is application-wide and would otherwise stay at 16 points for the tests that
    // follow.
    QApplication::setFont(saved);
}
