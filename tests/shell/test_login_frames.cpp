// Login frames, connectors, database error windows and the login window.
#include "fb_server.h"
#include "form_internal_login.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "fw_ui_settings.h"
#include "login_frames.h"
#include "shell_fixture.h"
#include "shell_first_start.h"
#include "shell_settings.h"
#include "sql_err_forms.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QDir>
#include <gtest/gtest.h>
#include <zip.h>
#include <memory>

using namespace shellfx;

// Exercises the database error window, the Firebird and Oracle login frames with their connectors,
// and the login window that hosts a frame. Tests that touch files build a TempProgram, make it the
// program folder and only then construct frames or windows, because those take their settings and
// texts from that folder. ScriptedUi stands in for the user: a test queues file names and answers,
// calls the frame, then reads back the messages and questions. Hooks, the application font and the
// remembered user name are shared by the whole process, so the tests that change them put a
// harmless value back at the end.
TEST(ErrorWindows, LabelFollowsTheServerCode)
{
    // The kind of server is decided before the code: 1017 is a bad login for Oracle but unknown
    // for InterBase, and -530 is a linked record for InterBase but unknown for Oracle. Both
    // servers share the text for a linked record, while the login text names the server.
    const struct { TErrDbKind kind; int code; const char *ru; const char *en; } cases[] = {
        {TErrDbKind::InterBase, -530, "Удаление невозможно! На запись имеются ссылки из других таблиц",
         "Cannot delete! The record has links from another tables"},
        {TErrDbKind::InterBase, -902, "Неправильно введены имя и(или) пароль INTERBASE",
         "The password or(and) name for INTERBASE has entered incorrectly"},
        {TErrDbKind::InterBase, 1017, "Неизвестная ошибка", "Unknown error"},
        {TErrDbKind::Oracle, 2292, "Удаление невозможно! На запись имеются ссылки из других таблиц",
         "Cannot delete! The record has links from another tables"},
        {TErrDbKind::Oracle, 1017, "Неправильно введены имя и(или) пароль ORACLE",
         "The password or(and) name for ORACLE has entered incorrectly"},
        {TErrDbKind::Oracle, 1012, "Неправильно введены имя и(или) пароль ORACLE",
         "The password or(and) name for ORACLE has entered incorrectly"},
        {TErrDbKind::Oracle, -530, "Неизвестная ошибка", "Unknown error"},
    };
    // The last argument picks the language, true for Russian and false for English, so each row is
    // checked twice.
    for (const auto &c : cases) {
        EXPECT_EQ(TFormSqlDBErr::LabelForCode(c.kind, c.code, true), QString::fromUtf8(c.ru)) << c.code;
        EXPECT_EQ(TFormSqlDBErr::LabelForCode(c.kind, c.code, false), QString::fromUtf8(c.en)) << c.code;
    }
}

// Two paths are followed: a database error opens the window and leaves as EAbort, while another
// error leaves ShowSDORAError with its own type and message.
TEST(ErrorWindows, DatabaseErrorIsShownThenAbortsSilently)
{
    TempProgram f(false);
    SetFrameworkProgramFolder(f.path());
    ScriptedUi ui; // someone at the screen
    QString label, memo;
    QList<int> heights;
    // The hook receives the window and plays the user. It captures the locals of this test by
    // reference, so it must be replaced before they go out of scope.
    TFormSqlDBErr::ShowHook() = [&](TFormSqlDBErr *w) {
        label = w->ErrorMessage->text();
        memo = w->ErrText->toPlainText();
        heights << w->height();
        // The first click unfolds the details and the second folds them again. The height is noted
        // before, between and after, and the button caption must follow the state.
        w->btnDetails->click();
        heights << w->height();
        EXPECT_EQ(w->btnDetails->text(), QStringLiteral("Скрыть <<"));
        w->btnDetails->click();
        heights << w->height();
        EXPECT_EQ(w->btnDetails->text(), QStringLiteral("Подробно >>"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Ошибка базы данных"));
    };
    try {
        // The error carries a general text "x", the code -530 and the server's own text. The code
        // chooses the label and the server's text lands in the details memo, so "x" must appear in
        // neither.
        ShowSDIBError(std::make_exception_ptr(EDatabaseError(QStringLiteral("x"), -530, QStringLiteral("violation of FOREIGN KEY"))));
        FAIL() << "no abort";
    } catch (const EAbort &) {
    }
    // From here on a database error window counts as a failure. This covers the second half of the
    // test, and the replacement captures nothing, so it can stay installed after the test ends.
    TFormSqlDBErr::ShowHook() = [](TFormSqlDBErr *) { ADD_FAILURE() << "database error window"; };
    EXPECT_EQ(label, QStringLiteral("Удаление невозможно! На запись имеются ссылки из других таблиц"));
    EXPECT_EQ(memo, QStringLiteral("violation of FOREIGN KEY"));
    // Folded, unfolded, folded: the last height equals the first, so toggling leaves no extra
    // space behind.
    EXPECT_EQ(heights, QList<int>({116, 308, 116}));

    // Anything that is not a database error passes unchanged.
    try {
        ShowSDORAError(std::make_exception_ptr(EVeltraError(QStringLiteral("другое"))));
        FAIL() << "no error";
    } catch (const EAbort &) {
        // An abort here would swallow the message, since callers treat EAbort as silent.
        FAIL() << "turned into an abort";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("другое"));
    }
}

// The parameter lists are compared whole, so the order of the lines counts as well as their text.
// Each connector is then handed the other server's session and must refuse it with an error that
// names the connector.
TEST(LoginFrames, ConnectorsBuildTheirParameterLines)
{
    EXPECT_EQ(TLoginSqlSdIBConnect::Params(QStringLiteral("SYSDBA"), QStringLiteral("srv:/db/v.fdb"), QStringLiteral("pw")),
              QStringList({QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                           QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("PASSWORD=pw"),
                           QStringLiteral("REMOTE DATABASE=srv:/db/v.fdb")}));
    // An empty database name leaves out the REMOTE DATABASE line, so four of the five lines
    // remain.
    EXPECT_EQ(TLoginSqlSdIBConnect::Params(QStringLiteral("u"), QString(), QStringLiteral("p")).size(), 4);
    EXPECT_EQ(TLoginSqlSdOraConnect::Params(QStringLiteral("u"), QStringLiteral("orcl"), QStringLiteral("p")),
              QStringList({QStringLiteral("USER NAME=u"), QStringLiteral("PASSWORD=p"), QStringLiteral("REMOTE DATABASE=orcl")}));

    // CreateSession hands over a raw pointer that the test owns, hence the unique_ptr. The session
    // is not connected: the connector has to reject its type first.
    std::unique_ptr<TDMSession> ora(TSDOraObjectFactory::Instance()->CreateSession());
    try {
        TLoginSqlSdIBConnect::Connect(ora.get(), QStringLiteral("u"), QString(), QString());
        FAIL() << "no error";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TLoginSqlSdIBConnect.Connect. Session id not TSDIBSession"));
    }
    std::unique_ptr<TDMSession> ib(TSDIBObjectFactory::Instance()->CreateSession());
    try {
        TLoginSqlSdOraConnect::Connect(ib.get(), QStringLiteral("u"), QString(), QString());
        FAIL() << "no error";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TLoginSqlSdOraConnect.Connect. Session id not TSDORASession"));
    }
}

TEST(LoginFrames, InterBaseFrameDatabaseTextAndBackupChecks)
{
    // In a network path the host becomes the server and the file name without folder and extension
    // becomes the database: \\srv\data\main.gdb gives srv:main, and the folder "data" drops out. A
    // path without the leading double backslash is returned unchanged, as the next line shows.
    EXPECT_EQ(TFrameSDIBLogin::DatabaseTextFromPath(QStringLiteral("\\\\srv\\data\\main.gdb")), QStringLiteral("srv:main"));
    EXPECT_EQ(TFrameSDIBLogin::DatabaseTextFromPath(QStringLiteral("/home/u/db/v.fdb")), QStringLiteral("/home/u/db/v.fdb"));

    TempProgram f(false);
    SetFrameworkProgramFolder(f.path());
    ScriptedUi ui;
    QWidget owner;
    TFrameSDIBLogin frame(&owner);
    EXPECT_EQ(frame.ServerName(), f.path(QStringLiteral("DB/veltra.fdb"))) << "the embedded database by default";
    // The form server:database makes the frame remote, which is the condition the two operations
    // below must refuse.
    frame.SetServerName(QStringLiteral("srv:main"));
    // Backup and Restore have the same signature, so one loop over member pointers checks both
    // against the same message.
    for (auto op : {&TFrameSDIBLogin::Backup, &TFrameSDIBLogin::Restore}) {
        try {
            (frame.*op)();
            FAIL() << "no error";
        } catch (const EVeltraError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Операция сохранения/восстановления доступна только в локальном режиме."));
        }
    }
    // An empty record list shows that the refusal comes before a file is asked for.
    EXPECT_TRUE(ui.records.isEmpty()) << "no dialog before the check";

    // Back-up and restore are offered only at program start, before the main window shows.
    frame.LoadSettings();
    // The button state is worked out in LoadSettings, so the frame has to load again after the
    // main window appears. Between the two calls only the visible QMainWindow is new.
    EXPECT_TRUE(frame.btnSave->isEnabled());
    QMainWindow main;
    main.show();
    frame.LoadSettings();
    EXPECT_FALSE(frame.btnSave->isEnabled());
    EXPECT_FALSE(frame.btnRestore->isEnabled());
}

// The server account's password in [IB] DbPassword: a clear one of an older
// file is read as it is and rewritten scrambled at start; the start and the
// login frame then still connect with it to a server that checks it.
TEST(LoginFrames, ServerPasswordInClearIsRewrittenScrambledAndStillConnects)
{
    // Declared outside the try block so that the server lives through the whole test. Being the
    // first local, it is also destroyed last, after the frame and the sessions that connect to it.
    std::unique_ptr<testfx::FirebirdServer> server;
    QString db;
    try {
        server = std::make_unique<testfx::FirebirdServer>();
        db = server->createDatabase(QStringLiteral("password.fdb"));
    } catch (const EVeltraError &e) {
        FAIL() << e.message().toStdString();
    }
    TempProgram f(false);
    use(f);
    const QString ini = f.exeIni();
    const QString password = server->password();
    // The leading comment line and the order of the keys are there to be compared later: the
    // rewrite may change the password value and nothing before it.
    f.write(QFileInfo(ini).fileName(), "; the server\n[IB]\nServerName=" + db.toUtf8() + "\nDbUser=SYSDBA\nDbPassword="
                                           + password.toUtf8() + "\n");
    // Read before the rewrite, so this covers the clear form; the same call further down covers
    // the scrambled one.
    EXPECT_EQ(ReadDbAccount().Password, password);

    ProtectIniPasswords(ini);
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains(password)) << text.toStdString();
    // A scrambled value is marked by a leading asterisk. The text before it must be identical to
    // what was written, including the comment line.
    EXPECT_TRUE(text.startsWith(QStringLiteral("; the server\n[IB]\nServerName=") + db + QStringLiteral("\nDbUser=SYSDBA\nDbPassword=*")))
        << text.toStdString();

    const TDbAccount account = ReadDbAccount();
    // The reader undoes the scrambling, so callers get the same password whichever form the file
    // holds.
    EXPECT_EQ(account.Password, password);
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(db, account));
    EXPECT_TRUE(s->Connected());
    s->Disconnect();

    QWidget owner;
    TFrameSDIBLogin frame(&owner);
    frame.LoadSettings();
    // The frame fills its password field from the same ini file, already unscrambled, and Connect
    // below uses the fields of the frame.
    EXPECT_EQ(frame.edPassword->text(), password);
    frame.SetServerName(db);
    std::unique_ptr<TDMSession> login(TSDIBObjectFactory::Instance()->CreateSession());
    frame.Connect(login.get());
    EXPECT_TRUE(login->Connected());
    login->Disconnect();
}

// One database goes through a chain of steps that build on each other: the archive written by the
// first back-up feeds the refused restore and then the accepted one. The failing cases come last
// and use files of their own.
TEST(LoginFrames, BackupAndRestoreOfALocalDatabase)
{
    // A real database: the back-up is the engine's consistent copy, never the live file.
    const QString source = sharedInstallation().path(QStringLiteral("DB/veltra.fdb"));
    TempProgram f(false);
    SetFrameworkProgramFolder(f.path());
    QDir().mkpath(f.path(QStringLiteral("DB")));
    const QString db = f.path(QStringLiteral("DB/v.fdb"));
    // The shared installation serves other tests too, so the work is done on a copy.
    ASSERT_TRUE(QFile::copy(source, db)) << source.toStdString();
    // QFile::copy carries the permissions of the source over, so the copy is explicitly made
    // readable and writable for its owner.
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ScriptedUi ui;
    QWidget owner;
    TFrameSDIBLogin frame(&owner);
    frame.SetServerName(db);
    // The queued name is the answer to the file dialog, so it must be set before the operation
    // starts.
    ui.files = {f.path(QStringLiteral("backup.zip"))};
    frame.Backup();
    EXPECT_EQ(ui.messages(), QStringList({QStringLiteral("База сохранена в файл ") + f.path(QStringLiteral("backup.zip"))}));
    EXPECT_EQ(QDir(f.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList()) << "no copy is left behind";

    // The file a restore would replace is named in a question whose default
    // is No; the replaced file is kept as .bak.
    f.write(QStringLiteral("DB/v.fdb"), "changed");
    // Two different marker texts let the checks tell which file ended up where: "changed" is the
    // current database and "older copy" is an earlier .bak.
    f.write(QStringLiteral("DB/v.fdb.bak"), "older copy");
    // The first bytes tell the short texts written here from a database.
    auto content = [&](const QString &Name) {
        QFile file(f.path(Name));
        return file.open(QIODevice::ReadOnly) ? file.read(16) : QByteArray("<none>");
    };
    // Clearing drops the records of the back-up, so the checks below see only what the restore
    // shows.
    ui.clear();
    ui.files = {f.path(QStringLiteral("backup.zip"))};
    frame.Restore();
    EXPECT_EQ(ui.questions(), QStringList({QStringLiteral("Файл базы данных ") + db + QStringLiteral(" будет заменён базой из архива ")
                                           + f.path(QStringLiteral("backup.zip"))
                                           + QStringLiteral(". Прежний файл сохранится как v.fdb.bak. Восстановить базу?")}));
    EXPECT_EQ(ui.messages(), QStringList()) << "the default answer restores nothing";
    // Declining leaves both files as they were; the earlier .bak must not be touched before the
    // user agrees.
    EXPECT_EQ(content(QStringLiteral("DB/v.fdb")), QByteArray("changed"));
    EXPECT_EQ(content(QStringLiteral("DB/v.fdb.bak")), QByteArray("older copy"));
    ui.clear();
    ui.files = {f.path(QStringLiteral("backup.zip"))};
    ui.answers = {UiButton::Yes};
    frame.Restore();
    EXPECT_EQ(ui.messages(), QStringList({QStringLiteral("База восстановлена ") + db}));
    // The file that was current moves to .bak, so the earlier "older copy" is gone after a
    // successful restore.
    EXPECT_EQ(content(QStringLiteral("DB/v.fdb.bak")), QByteArray("changed"));
    {
        std::unique_ptr<TSDSession> s(OpenFirebirdSession(db, ReadDbAccount()));
        // Opening the file and finding its users shows that a working database came back, which
        // the message alone would not.
        EXPECT_FALSE(NeedsFirstAdministrator(s.get())) << "the restored database has its users";
        s->Disconnect();
    }

    // A file that is no database is not backed up; the old archive stays.
    f.write(QStringLiteral("DB/bad.fdb"), QByteArray(60 * 1024, 'x'));
    frame.SetServerName(f.path(QStringLiteral("DB/bad.fdb")));
    ui.clear();
    ui.files = {f.path(QStringLiteral("backup.zip"))};
    frame.Backup();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].startsWith(QStringLiteral("Ошибка при сохранении. Файл не является базой данных Firebird")))
        << ui.messages()[0].toStdString();
    // A failed back-up must not leave a backup.bak beside the archive.
    EXPECT_FALSE(QFile::exists(f.path(QStringLiteral("backup.bak"))));

    // An archive whose database is under 50 kB is refused and the old file comes back.
    {
        int err = 0;
        // The archive is built directly with libzip because Backup would refuse such a file.
        // ZIP_TRUNCATE starts from an empty archive even if the name exists.
        zip_t *z = zip_open(QFile::encodeName(f.path(QStringLiteral("small.zip"))).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_TRUE(z);
        // libzip does not copy this buffer and reads it when the archive is closed, so it has to
        // stay valid until zip_close; the 0 passed as the last argument of zip_source_buffer tells
        // it not to free the memory. The length 4 leaves out the terminating zero.
        static const char tiny[] = "tiny";
        zip_file_add(z, "small.fdb", zip_source_buffer(z, tiny, 4, 0), ZIP_FL_ENC_UTF_8);
        // The archive is written to disk only here, so a failure to write shows up in this result.
        ASSERT_EQ(zip_close(z), 0);
    }
    // The earlier .bak stays too: nothing is replaced until the restore has succeeded.
    f.write(QStringLiteral("DB/small.fdb"), "current");
    f.write(QStringLiteral("DB/small.fdb.bak"), "older copy");
    frame.SetServerName(f.path(QStringLiteral("DB/small.fdb")));
    ui.clear();
    ui.files = {f.path(QStringLiteral("small.zip"))};
    // With Yes given, the refusal that follows comes from the size check and not from the
    // question.
    ui.answers = {UiButton::Yes};
    frame.Restore();
    EXPECT_EQ(ui.messages(), QStringList({QStringLiteral("Ошибка при восстановлении Размер восстановленного файла меньше 50 kb.")}));
    EXPECT_EQ(content(QStringLiteral("DB/small.fdb")), QByteArray("current"));
    EXPECT_EQ(content(QStringLiteral("DB/small.fdb.bak")), QByteArray("older copy"));
    // The working file of the failed restore must be removed as well.
    EXPECT_EQ(QDir(f.path(QStringLiteral("DB"))).entryList({QStringLiteral("*.restore")}, QDir::Files), QStringList());
}

// The texts are chosen when a frame or window is constructed, so the locale is changed between
// constructions rather than on a living frame.
TEST(LoginFrames, EnglishTextsWithAnotherLocale)
{
    TempProgram f(false);
    SetFrameworkProgramFolder(f.path());
    use(f);
    QWidget owner;
    {
        TFrameSDIBLogin ru(&owner);
        EXPECT_EQ(ru.lblServerName->text(), QStringLiteral("Сервер"));
        EXPECT_EQ(ru.btnSave->text(), QStringLiteral("Сохранить"));
    }
    // Without Settings.ini the first frame came up in Russian. The file is written before the next
    // frames are built, and they pick the English texts from it.
    f.write(QStringLiteral("Settings.ini"), "[Main]\nLocale=1033\n");
    TFrameSDIBLogin en(&owner);
    EXPECT_EQ(en.lblServerName->text(), QStringLiteral("Server"));
    EXPECT_EQ(en.btnSave->text(), QStringLiteral("Backup"));
    EXPECT_EQ(en.GroupBox1->title(), QStringLiteral("Backup/restore"));
    TFrameSDORALogin ora(&owner);
    EXPECT_EQ(ora.lblPassword->text(), QStringLiteral("Password"));
    TFormInternalLogin login;
    EXPECT_EQ(login.btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(login.Title(), QStringLiteral("Veltra"));
}

// Saves from one frame and loads into a second, so what the second shows can only have come
// through the settings file.
TEST(LoginFrames, OraclePasswordIsNeverStored)
{
    TempProgram f(false);
    SetFrameworkProgramFolder(f.path());
    QWidget owner;
    {
        TFrameSDORALogin frame(&owner);
        frame.edUserName->setText(QStringLiteral("scott"));
        frame.edPassword->setText(QStringLiteral("tiger-secret"));
        frame.edServerName->setCurrentText(QStringLiteral("orcl"));
        frame.SaveSettings();
    }
    QFile reg(UserSettingsFile());
    ASSERT_TRUE(reg.open(QIODevice::ReadOnly));
    const QByteArray text = reg.readAll();
    // Searching for a part of the password also catches a value that was cut short.
    EXPECT_FALSE(text.contains("tiger"));
    EXPECT_FALSE(text.contains("scott")) << "stored values are scrambled";
    TFrameSDORALogin again(&owner);
    again.LoadSettings();
    EXPECT_EQ(again.edUserName->text(), QStringLiteral("scott"));
    EXPECT_EQ(again.edServerName->currentText(), QStringLiteral("orcl"));
    // The raw text check could not see a scrambled password; an empty field after loading shows
    // that none was stored in that form either.
    EXPECT_TRUE(again.edPassword->text().isEmpty());
}

// The combo box shows a readable name and keeps the factory type as item data; the frame below it
// follows the selected entry.
TEST(LoginWindow, KindsComeFromTheFrameRegistry)
{
    TempProgram f(false);
    use(f);
    TFormInternalLogin w;
    ASSERT_EQ(w.cbFactoryType->count(), 2);
    EXPECT_EQ(w.cbFactoryType->itemText(0), QStringLiteral("Firebird"));
    EXPECT_EQ(w.cbFactoryType->itemData(0).toString(), QStringLiteral("INTERBASE"));
    EXPECT_EQ(w.cbFactoryType->itemText(1), QStringLiteral("Oracle"));
    EXPECT_TRUE(w.btnOK->isEnabled());
    TFrameLogin *ib = w.Frame();
    ASSERT_TRUE(ib);
    EXPECT_EQ(ib->GetFactoryType(), QStringLiteral("INTERBASE"));
    // Called directly with the selection unchanged. The same pointer must come back, since a
    // rebuilt frame would lose what the user had typed.
    w.cbFactoryTypeChange();
    EXPECT_EQ(w.Frame(), ib) << "choosing the kind shown keeps its frame";
    // The lower-case name finds the ORACLE entry, so the case of a configured type does not
    // matter.
    EXPECT_TRUE(w.SelectFactoryType(QStringLiteral("oracle")));
    EXPECT_EQ(w.Frame()->GetFactoryType(), QStringLiteral("ORACLE"));
    // A kind that is not registered is reported by the result, which lets the caller fall back to
    // asking the user.
    EXPECT_FALSE(w.SelectFactoryType(QStringLiteral("MSSQL")));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Veltra - Аренда"));
    EXPECT_EQ(w.size(), QSize(524, 304));
}

// Layout is checked with a 16 point font: buttons stay inside the window and wide enough for their
// captions, and the server field is wide enough for a long path.
TEST(LoginWindow, LargeFontGrowsTheWindowAndFieldsHaveTheirLabels)
{
    TempProgram f(false);
    use(f);
    // The font belongs to the application, so it is kept and put back at the end. The inner block
    // destroys the window before that happens.
    const QFont saved = QApplication::font();
    QFont big = saved;
    big.setPointSize(16);
    QApplication::setFont(big);
    {
        TFormInternalLogin w;
        w.show();
        // The layout gets its final geometry once pending events are handled, so measuring comes
        // after this call.
        QApplication::processEvents();
        for (QPushButton *b : w.findChildren<QPushButton *>()) {
            // Hidden buttons are not laid out, and their geometry says nothing.
            if (!b->isVisible())
                continue;
            EXPECT_TRUE(w.rect().contains(b->geometry())) << b->text().toStdString();
            EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
        }
        // The buddy link lets the label's shortcut move the focus to the field.
        EXPECT_EQ(w.lblUserName->buddy(), w.GUserName);
        EXPECT_EQ(w.lblPassword->buddy(), w.GUserPassword);
        auto *ib = dynamic_cast<TFrameSDIBLogin *>(w.Frame());
        ASSERT_TRUE(ib);
        EXPECT_EQ(ib->lblServerName->buddy(), ib->edServerName);
        ib->SetServerName(QStringLiteral("/home/accountant/veltra/DB/veltra.fdb"));
        // The width of the inner line edit is compared with the path measured in pixels in the
        // field's own font.
        EXPECT_GE(ib->edServerName->lineEdit()->width(), ib->edServerName->fontMetrics().horizontalAdvance(ib->ServerName()))
            << "the database path is shown whole";
        // The picture is saved for a person to look at, only when the variable names a folder; no
        // check depends on it.
        if (!qEnvironmentVariableIsEmpty("VELTRA_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("VELTRA_SCREENSHOTS") + QStringLiteral("/login-16pt.png"));
    }
    QApplication::setFont(saved);
}

// Three starting states decide the focus: no remembered user leads to the user name, a remembered
// one to the password, and a database that cannot be found to the server field, even with a user
// remembered.
TEST(LoginWindow, FocusIsWhereTheUserTypesFirst)
{
    const struct
    {
        const char *database;
        const char *user; // remembered from the last login or the first start
        const char *focus;
    } cases[] = {
        {"main.fdb", "", "GUserName"},
        {"main.fdb", "Boss", "GUserPassword"},
        // The first start chose an existing database that is still to be named.
        {"typo/main.fdb", "Boss", "edServerName"},
    };
    for (const auto &c : cases) {
        TempProgram f(false);
        use(f);
        // Only main.fdb exists in the fresh folder. The third case points into a folder "typo"
        // that was not created, so its path leads nowhere.
        f.write(QStringLiteral("main.fdb"), "a database");
        const QString db = f.path(QString::fromUtf8(c.database));
        f.write(QFileInfo(f.exeIni()).fileName(), "[IB]\nServerName=" + db.toUtf8() + "\n");
        // The name is read when the window is built, so it has to be stored first. The empty
        // string of the first case also clears what an earlier run remembered.
        TFormInternalLogin::RememberUserName(QString::fromUtf8(c.user));
        TFormInternalLogin w;
        EXPECT_EQ(w.GUserName->text(), QString::fromUtf8(c.user));
        w.show();
        QApplication::processEvents();
        // The focus can sit on an unnamed inner widget, such as the line edit of a combo box.
        // Walking up to the nearest named parent gives the field that the table lists.
        QWidget *focus = w.focusWidget();
        while (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        EXPECT_EQ(focus ? focus->objectName() : QString(), QString::fromUtf8(c.focus)) << c.database << c.user;
        // This holds only for the third case, where the wrong path must be selected as a whole.
        if (auto *ib = dynamic_cast<TFrameSDIBLogin *>(w.Frame()); ib && focus == ib->edServerName) {
            EXPECT_EQ(ib->edServerName->lineEdit()->selectedText(), db) << "typing replaces the path";
        }
        w.close();
    }
    // The remembered name outlives the window, so it is emptied for the tests that follow.
    TFormInternalLogin::RememberUserName(QString());
}

// Automatic login is switched on with a type that has no registered frame. The login must then go
// to the user instead of ending without a window.
TEST(LoginWindow, AutoLoginWithAnUnknownKindShowsTheWindow)
{
    TempProgram f(false);
    use(f);
    f.write(QFileInfo(f.exeIni()).fileName(), "[AUTOLOGIN]\nEnable=1\nType=MSSQL\nGUser=a\nGPassWord=b\n");
    int shown = 0;
    auto saved = LoginWindowExec();
    LoginWindowExec() = [&](TFormInternalLogin *) { ++shown; return int(QDialog::Rejected); };
    TFormInternalLogin w;
    // The cancelled window makes the login fail, and the count of one shows that it was offered
    // exactly once.
    EXPECT_FALSE(RunLogin(&w));
    LoginWindowExec() = saved;
    EXPECT_EQ(shown, 1);
}
