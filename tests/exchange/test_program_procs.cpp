// Starting programs and documents, update files of SQL scripts and the move
// of the work date, run by name as scheduler jobs run them.
#include "codepage.h"
#include "flow_pd_update.h"
#include "flow_proc_factory.h"
#include "fw_bin.h"
#include "fw_sql_object.h"
#include "program_folder.h"
#include "reports_fixture.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_user_group.h"
#include "sys_functions.h"
#include <QDir>
#include <QFile>
#include <QThread>

namespace {

QDate marchDate(int Day) { return QDate(2024, 3, Day); }
TDateTime day(int Day) { return dt::fromDate(marchDate(Day)); }

// Returns void because ASSERT_TRUE leaves its function by a plain return. A file that cannot be
// opened ends this helper and marks the test as failed, but the calling test goes on.
void writeFile(const QString &Path, const QByteArray &Bytes, bool Executable = false)
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
    f.write(Bytes);
    f.close();
    // Without the owner's execute right a script could not be started as a program.
    if (Executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// The lines a started program wrote, once it has written them.
QStringList waitForLines(const QString &Path)
{
    // Waits at most 200 x 25 ms = 5 seconds, as the program runs on its own. The file counts as
    // finished once it exists, so a script has to write under another name and rename the file at
    // the end, as those in these tests do.
    for (int i = 0; i < 200 && !QFileInfo::exists(Path); ++i)
        QThread::msleep(25);
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<nothing written>")};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What the SQL monitor was told while it was open: "text | name".
QStringList g_monitored;
// SetSQLMonitor is given the address of this function, which cannot capture anything, so it writes
// to a global list. A test has to clear that list before it listens.
void monitor(QObject *, QObject *, const QString &Text, const QString &Name, const TSQLParams *, TPDObject *)
{
    g_monitored << Text + QStringLiteral(" | ") + Name;
}

QString readText(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class ProgramProcs : public reportsfx::ReportsTest
{
protected:
    static void SetUpTestSuite()
    {
        ReportsTest::SetUpTestSuite();
        // The jobs, the internal messages, and a table the update scripts change.
        makeDatabase({&TpdVeltraUpdate::staticMetaObject, &TpdVeltraMessage::staticMetaObject, &TpdVeltraMessageRecipient::staticMetaObject},
                     {{QStringLiteral("upd_probe"), [](TSDSession *S) {
                           // "recreate" drops a table of this name that is still there from
                           // before, so it starts empty and with these two columns.
                           S->ExecDDL(QStringLiteral("recreate table upd_probe (id integer, name varchar(40))"));
                       }}});
    }

    void SetUp() override
    {
        ReportsTest::SetUp();
        // The tests commit their rows, so these are deleted here and the deletion is committed as
        // well. Otherwise checks such as "exactly one message" would count those of the test
        // before.
        exec(QStringLiteral("delete from upd_probe"));
        exec(QStringLiteral("delete from veltra_message_recipient"));
        exec(QStringLiteral("delete from veltra_message"));
        session->Commit();
        m_path = qgetenv("PATH");
        QDir().mkpath(files.filePath(QStringLiteral("bin")));
        // The test's own bin folder comes first in PATH, so the xdg-open and xdg-mime written
        // there are found before those of the machine. PATH belongs to the whole process, so
        // TearDown has to set it back from m_path.
        qputenv("PATH", files.filePath(QStringLiteral("bin")).toUtf8() + ':' + m_path);
        m_clock = SchedulerClock();
    }

    void TearDown() override
    {
        SchedulerClock() = m_clock;
        qputenv("PATH", m_path);
        // A refused or failed update leaves its file in the program folder, so it is removed here.
        // For a file that a successful run has already deleted, remove() just gives false.
        for (const QString &f : std::as_const(m_programFiles))
            QFile::remove(f);
        // Has to come before the base class's TearDown, because membership() works on the session.
        // The membership is committed, so without this Ann would still be an administrator in the
        // tests that follow.
        if (m_admin)
            membership(false);
        ReportsTest::TearDown();
    }

    bool run(const QString &Proc, const QString &Path, const QString &Params = QString(), TObjectID NotifyID = 0)
    {
        TFlowTimerArgs a;
        a.Session = session;
        a.Path = Path;
        a.Params = Params;
        // With 0 the outcome is shown as a balloon; with a user's id a failure becomes a stored
        // message for that user instead.
        a.NotifyID = NotifyID;
        return TFlowUpdateFactory::Instance()->RunProc(Proc, a);
    }

    QList<ScriptedUi::Record> balloons() const
    {
        QList<ScriptedUi::Record> out;
        for (const auto &r : ui->records)
            if (r.what == QLatin1String("balloon"))
                out << r;
        return out;
    }

    // The desktop's opener and its type query, as xdg-utils give them: the
    // opener writes what it was asked to open, the query names a program only
    // for CSV files.
    void installOpener()
    {
        // Writes each argument on a line of its own, so an extra parameter would show as another
        // line. The rename at the end makes opened.txt appear complete, which waitForLines relies
        // on.
        writeFile(files.filePath(QStringLiteral("bin/xdg-open")),
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + files.filePath(QStringLiteral("opened.tmp")).toUtf8() + "'\nmv '" +
                      files.filePath(QStringLiteral("opened.tmp")).toUtf8() + "' '" +
                      files.filePath(QStringLiteral("opened.txt")).toUtf8() + "'\n",
                  true);
        // For other types it prints nothing and still exits with 0, so a missing program has to be
        // recognised by the empty output and not by the exit code.
        writeFile(files.filePath(QStringLiteral("bin/xdg-mime")),
                  "#!/bin/sh\n[ \"$1 $2 $3\" = \"query default text/csv\" ] && echo calc.desktop\nexit 0\n", true);
    }

    // An update file with these records, in the program folder unless told.
    QString updateFile(const QString &Name, const QList<QPair<QString, QString>> &Records, const QString &Folder = QString())
    {
        const QString path = QDir(Folder.isEmpty() ? ProgramFolder() : Folder).filePath(Name);
        QList<QPair<QByteArray, QByteArray>> raw;
        for (const auto &[name, text] : Records)
            raw.append({toWin1251(name), toWin1251(text)});
        WriteStoreRecords(path, raw);
        m_programFiles << path;
        return path;
    }

    void membership(bool Admin)
    {
        TpdUserGroup admins(session), ann(session);
        admins.LoadByKodValue(QStringLiteral("ADMINISTRATORS"));
        ann.LoadByKodValue(QStringLiteral("Ann"));
        // All rows: a removal looks for the membership in the list.
        std::unique_ptr<TpdUserGroupMemberList> members(TPDListCreate<TpdUserGroupMemberList>::All(session));
        if (Admin)
            members->AddMember(&admins, &ann, true);
        else
            members->RemoveMember(&admins, &ann, true);
        // Commit first, login after, so that the login finds the changed membership. m_admin tells
        // TearDown whether there is a membership to take away again.
        session->Commit();
        m_admin = Admin;
        login(QStringLiteral("Ann"));
    }

    static TObjectID bob()
    {
        return valueOf(QStringLiteral("select group_id from user_groups where name = 'Bob'")).toLongLong();
    }

    // The inner select sets the order in which the rows are joined. Two rows read like "1=a,2=b";
    // an empty table gives null, which becomes the empty string the tests compare with.
    static QString probe() { return valueOf(QStringLiteral("select list(id || '=' || name, ',') from (select * from upd_probe order by id)")).toString(); }

    QByteArray m_path;
    std::function<TDateTime()> m_clock;
    QStringList m_programFiles;
    bool m_admin = false;
};

TEST_F(ProgramProcs, AProgramStartsWithItsParametersSplitAsACommandLineNeverThroughAShell)
{
    const QString out = files.filePath(QStringLiteral("args.txt"));
    const QString program = files.filePath(QStringLiteral("my tools/loader.sh"));
    writeFile(program,
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out.toUtf8() + ".tmp'\nmv '" + out.toUtf8() +
                  ".tmp' '" + out.toUtf8() + "'\n",
              true);

    // Quotes hold a blank together and are dropped, so "два слова" is one argument. A shell would
    // end the command at the semicolon and replace $HOME; here both must arrive letter for letter,
    // which makes four arguments.
    EXPECT_TRUE(run(QStringLiteral("RunBatchFile"), program, QStringLiteral("-date=01.03.24 \"два слова\" ;touch $HOME")));

    EXPECT_EQ(waitForLines(out), (QStringList{QStringLiteral("-date=01.03.24"), QStringLiteral("два слова"),
                                              QStringLiteral(";touch"), QStringLiteral("$HOME")}));
    ASSERT_EQ(balloons().size(), 1);
    EXPECT_EQ(balloons()[0].caption, QStringLiteral("Запуск приложений"));
    EXPECT_EQ(balloons()[0].text, QStringLiteral("Файл ") + program + QStringLiteral(" успешно запущен"));
    EXPECT_EQ(balloons()[0].kind, int(BalloonKind::Info));
}

TEST_F(ProgramProcs, ADocumentGoesToTheDesktopsOpener)
{
    installOpener();
    const QString doc = files.filePath(QStringLiteral("Отчёт за март.csv"));
    writeFile(doc, "a;b\n1;2\n");

    // The parameter is not passed on for a document: the opener's record must hold the path alone,
    // in one piece in spite of its blanks.
    EXPECT_TRUE(run(QStringLiteral("RunBatchFile"), doc, QStringLiteral("ignored")));

    EXPECT_EQ(waitForLines(files.filePath(QStringLiteral("opened.txt"))), QStringList{doc});
    ASSERT_EQ(balloons().size(), 1);
    EXPECT_EQ(balloons()[0].text, QStringLiteral("Файл ") + doc + QStringLiteral(" успешно запущен"));
}

TEST_F(ProgramProcs, AFailedStartIsToldWithTheSystemsTextAndGivesFalse)
{
    installOpener();
    writeFile(files.filePath(QStringLiteral("plain.txt")), "text");
    // The length is given because the bytes include a zero, at which a plain C string would end.
    // The file has the execute right, so the start fails on its content and not on its
    // permissions.
    writeFile(files.filePath(QStringLiteral("broken.exe")), QByteArray("MZ\x01\x02\x00\x7f", 6), true);
    writeFile(files.filePath(QStringLiteral("data.xyz")), QByteArray("\x00\x01\x02\x03", 4));
    // plain.txt is a file used as a folder, which gives the text about the path, while a missing
    // folder gives the same text as a missing file. For data.xyz an opener exists but no program
    // for its type, so xdg-open must not be called.
    const struct
    {
        QString Path;
        QString Text;
    } cases[] = {
        {files.filePath(QStringLiteral("нет такого.exe")), QStringLiteral("The specified file was not found.")},
        {files.filePath(QStringLiteral("no folder/prog")), QStringLiteral("The specified file was not found.")},
        {files.filePath(QStringLiteral("plain.txt/prog")), QStringLiteral("The specified path was not found.")},
        {files.filePath(QStringLiteral("broken.exe")),
         QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).")},
        {files.filePath(QStringLiteral("data.xyz")),
         QStringLiteral("There is no application associated with the given filename extension.")},
    };
    for (const auto &c : cases) {
        ui->clear();
        EXPECT_FALSE(run(QStringLiteral("RunBatchFile"), c.Path)) << c.Path.toStdString();
        ASSERT_EQ(balloons().size(), 1) << c.Path.toStdString();
        EXPECT_EQ(balloons()[0].caption, QStringLiteral("Запуск приложений"));
        EXPECT_EQ(balloons()[0].text, QStringLiteral("Ошибка запуска ") + c.Path + QLatin1Char('\n') + c.Text);
        EXPECT_EQ(balloons()[0].kind, int(BalloonKind::Error));
    }
    EXPECT_FALSE(QFileInfo::exists(files.filePath(QStringLiteral("opened.txt")))) << "the opener ran for an unknown type";

    // Without any opener on the machine no document opens.
    qputenv("PATH", QFile::encodeName(files.filePath(QStringLiteral("empty"))));
    ui->clear();
    // PATH now holds a single folder that this test does not create, so neither xdg-open nor
    // xdg-mime can be found. TearDown brings the old PATH back.
    EXPECT_FALSE(run(QStringLiteral("RunBatchFile"), files.filePath(QStringLiteral("plain.txt"))));
    ASSERT_EQ(balloons().size(), 1);
    EXPECT_TRUE(balloons()[0].text.endsWith(QStringLiteral("There is no application associated with the given filename extension.")));
}

TEST_F(ProgramProcs, AFailedStartTellsTheJobsUserByAMessageThatIsKept)
{
    const QString missing = files.filePath(QStringLiteral("missing.sh"));
    EXPECT_FALSE(run(QStringLiteral("RunBatchFile"), missing, QString(), bob()));
    EXPECT_TRUE(balloons().isEmpty());
    // Seen from another connection: the message is committed though the run failed.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from veltra_message where info = 'Запуск приложений' and gtype = 1 "
                                     "and content = '%1'")
                          .arg(QStringLiteral("Ошибка запуска ") + missing + QStringLiteral("\nThe specified file was not found.")))
                  .toInt(),
              1);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from veltra_message_recipient where user_recipient_id = %1").arg(bob())).toInt(), 1);
}

TEST_F(ProgramProcs, AnUpdateFileRunsItsScriptsInStoreOrderInOneTransactionAndIsDeleted)
{
    membership(true);
    // The update of row 1 is the first record, yet the result "один+" needs the insert of 001
    // before it: the scripts run in the order of their names, 001, 002, 003. A script is a small
    // program whose Result is the SQL to run, so ''один'' inside it becomes 'один' in the
    // statement.
    const QString file = updateFile(QStringLiteral("upd_ok.bin"),
                                    {{QStringLiteral("upd\\002.sql"),
                                      QStringLiteral("  begin Result := 'update upd_probe set name = name || ''+'' where id = 1'; end.  ")},
                                     {QStringLiteral("readme.txt"), QStringLiteral("not a script at all")},
                                     {QStringLiteral("upd\\001.sql"),
                                      QStringLiteral("begin Result := 'insert into upd_probe (id, name) values (1, ''один'')'; end.")},
                                     {QStringLiteral("upd\\003.sql"),
                                      QStringLiteral("begin Result := 'insert into upd_probe (id, name) values (2, ''два'')'; end.")}});
    // An old log is removed first, so that the checks below can find just what this run has
    // written.
    QFile::remove(DataFilePath(QStringLiteral("alter.log")));

    EXPECT_TRUE(run(QStringLiteral("RunScriptUpdate"), file));

    EXPECT_EQ(probe(), QStringLiteral("1=один+,2=два")) << "the update ran before the insert it changes";
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_EQ(balloons().size(), 1);
    EXPECT_EQ(balloons()[0].caption, QStringLiteral("Обновления БД"));
    EXPECT_EQ(balloons()[0].text, QStringLiteral("Скрипты обновлений успешно запущены"));
    EXPECT_EQ(balloons()[0].kind, int(BalloonKind::Info));
    const QString log = readText(DataFilePath(QStringLiteral("alter.log")));
    EXPECT_TRUE(log.contains(file));
    EXPECT_TRUE(log.contains(QStringLiteral("UPD\\001.SQL:\r\ninsert into upd_probe (id, name) values (1, 'один')"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("README")));

    // A file without scripts runs nothing and is done with all the same.
    ui->clear();
    const QString empty = updateFile(QStringLiteral("upd_empty.bin"), {{QStringLiteral("note.txt"), QStringLiteral("x")}});
    EXPECT_TRUE(run(QStringLiteral("RunScriptUpdate"), empty));
    EXPECT_FALSE(QFileInfo::exists(empty));
    ASSERT_EQ(balloons().size(), 1);
    EXPECT_EQ(balloons()[0].text, QStringLiteral("Скрипты обновлений успешно запущены"));

    // No such file: nothing to do and nothing told.
    ui->clear();
    EXPECT_FALSE(run(QStringLiteral("RunScriptUpdate"), QDir(ProgramFolder()).filePath(QStringLiteral("none.bin"))));
    EXPECT_TRUE(ui->records.isEmpty());
}

TEST_F(ProgramProcs, AFailingScriptRollsBackEveryScriptOfTheFileAndSaysWhichFailed)
{
    membership(true);
    // 001 works, 002 names a table that does not exist and 003 would work again. An empty
    // upd_probe at the end therefore shows that 001 was taken back and that 003 left nothing
    // either.
    const QString file = updateFile(
        QStringLiteral("upd_bad.bin"),
        {{QStringLiteral("001.SQL"), QStringLiteral("begin Result := 'insert into upd_probe (id, name) values (1, ''a'')'; end.")},
         {QStringLiteral("002.SQL"), QStringLiteral("begin Result := 'insert into no_such_table values (1)'; end.")},
         {QStringLiteral("003.SQL"), QStringLiteral("begin Result := 'insert into upd_probe (id, name) values (3, ''c'')'; end.")}});

    // The program shows a failed statement in the database's error window; this one is told by the job.
    QStringList windows;
    // Notes each call in a list that must stay empty, since the job tells of the failure itself.
    // The handler is set for the database kind and not for one session, and it refers to a local
    // list, so it is reset after the run.
    TSDSession::SetErrorHandler(TSqlDbKind::InterBase, [&](TSDSession *, std::exception_ptr) {
        windows << QStringLiteral("error window");
        raiseAbort();
    });
    g_monitored.clear();
    SetSQLMonitor(session, &monitor);
    // A program that cannot be started gives false, but a failed script leaves the run as an
    // EAbort.
    EXPECT_THROW(run(QStringLiteral("RunScriptUpdate"), file), EAbort);
    SetSQLMonitor(nullptr, nullptr);
    TSDSession::SetErrorHandler(TSqlDbKind::InterBase, {});
    // Commits whatever the session still holds: had the run not rolled back, the row of 001 would
    // now be stored and probe() would show it.
    session->Commit();

    // The monitor heard of the file first and of the error with it at the end.
    ASSERT_FALSE(g_monitored.isEmpty());
    // indexOf looks for a whole entry; the file is told as a text with an empty name. It gives -1
    // when nothing matches, so told is checked by itself before the order of the two is compared.
    const qsizetype told = g_monitored.indexOf(file + QStringLiteral(" | "));
    const qsizetype first = g_monitored.indexOf(QStringLiteral("insert into upd_probe (id, name) values (1, 'a') | 001.SQL"));
    EXPECT_GE(told, 0);
    EXPECT_GT(first, told) << g_monitored.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g_monitored.last().endsWith(QStringLiteral(" | ") + file)) << g_monitored.last().toStdString();
    EXPECT_TRUE(g_monitored.last().contains(QStringLiteral("NO_SUCH_TABLE"), Qt::CaseInsensitive));

    EXPECT_EQ(windows, QStringList());
    EXPECT_EQ(probe(), QString());
    EXPECT_TRUE(QFileInfo::exists(file));
    ASSERT_EQ(balloons().size(), 1);
    EXPECT_EQ(balloons()[0].caption, QStringLiteral("Обновления БД"));
    EXPECT_TRUE(balloons()[0].text.startsWith(QStringLiteral("Ошибка запуска скриптов обновлений. \n002.SQL: ")))
        << balloons()[0].text.toStdString();
    EXPECT_TRUE(balloons()[0].text.contains(QStringLiteral("NO_SUCH_TABLE"), Qt::CaseInsensitive)) << balloons()[0].text.toStdString();
    EXPECT_EQ(balloons()[0].kind, int(BalloonKind::Error));
}

TEST_F(ProgramProcs, UpdateScriptsRunOnlyForAnAdministratorAndOnlyFromTheProgramFolder)
{
    const auto script = QList<QPair<QString, QString>>{
        {QStringLiteral("001.SQL"), QStringLiteral("begin Result := 'insert into upd_probe (id, name) values (1, ''x'')'; end.")}};
    const QString inside = updateFile(QStringLiteral("upd_rights.bin"), script);
    const QString outside = updateFile(QStringLiteral("upd_out.bin"), script, files.path());
    // The link is in the program folder but its target is not. Its refusal below shows that the
    // place of the file itself counts. An old link is removed first, because QFile::link does not
    // replace an existing name.
    const QString link = QDir(ProgramFolder()).filePath(QStringLiteral("upd_link.bin"));
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(outside, link));
    m_programFiles << link;

    // Gives the text of the first balloon. With none shown, value(0) yields an empty record, so
    // the comparison fails instead of the access. A refusal must also leave the file where it is.
    const auto refused = [&](const QString &File) {
        ui->clear();
        EXPECT_THROW(run(QStringLiteral("RunScriptUpdate"), File), EAbort) << File.toStdString();
        EXPECT_TRUE(QFileInfo::exists(File));
        return balloons().value(0).text;
    };
    // Checked before membership(true), while Ann is no administrator. The file is in the right
    // folder, so her missing rights are the one reason for the refusal.
    EXPECT_EQ(refused(inside),
              QStringLiteral("Ошибка запуска скриптов обновлений. \nЗапускать скрипты обновлений может только администратор."));
    membership(true);
    EXPECT_EQ(refused(outside), QStringLiteral("Ошибка запуска скриптов обновлений. \nФайл обновления ") + outside +
                                    QStringLiteral(" должен лежать в папке программы ") + ProgramFolder());
    EXPECT_TRUE(refused(link).contains(QStringLiteral("должен лежать в папке программы")));
    EXPECT_EQ(probe(), QString());
}

TEST_F(ProgramProcs, AFailedUpdateJobTellsItsUserAndLeavesNothingBehind)
{
    membership(true);
    useShippedStore();
    // 002 is broken as a script and not as SQL: Result is given no value, so there is no statement
    // that could be run.
    const QString file = updateFile(
        QStringLiteral("upd_job.bin"),
        {{QStringLiteral("001.SQL"), QStringLiteral("begin Result := 'insert into upd_probe (id, name) values (1, ''a'')'; end.")},
         {QStringLiteral("002.SQL"), QStringLiteral("begin Result := ; end.")}});
    std::unique_ptr<TpdVeltraUpdate> job(new TpdVeltraUpdate(session));
    job->SetName(QStringLiteral("RunScriptUpdate"));
    job->SetNameRus(QStringLiteral("Обновление"));
    job->SetPath(file);
    job->SetUserMessage(QStringLiteral("Bob"));
    // Saved and committed before the run, so that the rollback of the failed scripts cannot take
    // the job's own row with it.
    job->Save();
    session->Commit();

    EXPECT_THROW(job->Run(), EAbort);

    EXPECT_EQ(probe(), QString());
    EXPECT_TRUE(QFileInfo::exists(file));
    // ascii_char(10) is the line break between the heading, which ends in a blank, and the name of
    // the failed script.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from veltra_message where info = 'Обновления БД' and gtype = 1 "
                                     "and content starting with 'Ошибка запуска скриптов обновлений. ' || ascii_char(10) || '002.SQL'"))
                  .toInt(),
              1);
    EXPECT_TRUE(valueOf(QStringLiteral("select date_done from veltra_update where veltra_update_id = %1").arg(job->GetID())).isNull());

    // Mended, the same job runs, is recorded and the file is gone.
    updateFile(QStringLiteral("upd_job.bin"),
               {{QStringLiteral("001.SQL"), QStringLiteral("begin Result := 'insert into upd_probe (id, name) values (1, ''a'')'; end.")}});
    EXPECT_TRUE(job->Run());
    EXPECT_EQ(probe(), QStringLiteral("1=a"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(valueOf(QStringLiteral("select date_done from veltra_update where veltra_update_id = %1").arg(job->GetID())).isNull());
    exec(QStringLiteral("delete from veltra_update"));
}

TEST_F(ProgramProcs, TheWorkDateMovesToTodayAndDragsThePeriodAlong)
{
    // A 0 stands for a date that is not set. The first line holds the state before and the clock's
    // day, the second the state expected after.
    const struct
    {
        TDateTime Work, Begin, End, Today;
        TDateTime NewWork, NewBegin, NewEnd;
    } cases[] = {
        // The end before the new date is cleared, the beginning stays.
        {day(10), day(1), day(5), day(12), day(12), day(1), 0},
        // A beginning after the new date becomes the date, the end stays.
        {day(10), day(15), day(31), day(12), day(12), day(12), day(31)},
        // Today is the work date already: nothing changes, not even a period beside it.
        {day(12), day(15), day(31), day(12), day(12), day(15), day(31)},
        // No period: none is made.
        {day(10), 0, 0, day(12), day(12), 0, 0},
    };
    for (const auto &c : cases) {
        ASSERT_FALSE(IsAdministrator()) << "a test before left Ann an administrator";
        ASSERT_TRUE(SetDateWork(c.Work));
        ASSERT_TRUE(SetWorkPeriod(c.Begin, c.End));
        session->Commit();
        // The scheduler's clock in the afternoon: the work date is a day.
        SchedulerClock() = [&c] { return c.Today + 0.6; };

        // The clock is 0.6 of a day past midnight, which is 14:24. With Today as 12 March the work
        // date must become 12 March itself, without the fraction, or the comparison with NewWork
        // fails.
        EXPECT_TRUE(run(QStringLiteral("ChangeDateWork"), QString()));
        session->Commit();

        const QString row = dt::dateToStr(c.Work) + QStringLiteral(" / ") + dt::dateToStr(c.Begin) + QStringLiteral("-") +
                            dt::dateToStr(c.End);
        EXPECT_EQ(GetDateWork(), c.NewWork) << row.toStdString();
        // A bound that is not set may come back below zero; qMax turns it into the 0 used in the
        // table.
        EXPECT_EQ(qMax<TDateTime>(GetDateWPeriodBegin(), 0), c.NewBegin) << row.toStdString();
        EXPECT_EQ(qMax<TDateTime>(GetDateWPeriodEnd(), 0), c.NewEnd) << row.toStdString();
        // Stored, as the next login reads it.
        login(QStringLiteral("Ann"));
        EXPECT_EQ(GetDateWork(), c.NewWork) << row.toStdString();
        EXPECT_EQ(qMax<TDateTime>(GetDateWPeriodEnd(), 0), c.NewEnd) << row.toStdString();
    }
    EXPECT_TRUE(ui->records.isEmpty()) << "the move is shown to nobody";
}
