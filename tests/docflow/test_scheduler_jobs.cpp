// Scheduler jobs on a real database: identifiers, the jobs each user gets,
// who may change them, runs, chains and timer.log.
#include "flow_dm_sql_update.h"
#include "flow_fixture.h"
#include "flow_pd_update.h"
#include "flow_proc_factory.h"
#include "fw_bin.h"
#include "fw_schema_objects.h"
#include "fw_structure_updates.h"
#include "sys_user_group.h"
#include <QFile>
#include <QRegularExpression>

namespace {

// The timer procedures of the tests record which jobs ran (by their Params).
QStringList g_runs;
// Holds a copy of the arguments of the latest run. SetUp() clears g_runs but not this, so a test
// should read it only after a run of its own.
TFlowTimerArgs g_lastArgs;

// The factory is one shared object that outlives the separate tests, so the flag keeps SetUp()
// from registering the same names again before each test.
void registerTestProcs()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    TFlowUpdateFactory *f = TFlowUpdateFactory::Instance();
    // The run is recorded before the procedure returns or throws, so failed runs also show up in
    // g_runs. The limit throws on the 21st run, while the longest chain in these tests has four
    // jobs.
    auto record = [](TFlowTimerArgs &a) {
        g_runs << a.Params;
        g_lastArgs = a;
        // A chain that runs a job again and again would never end the test.
        if (g_runs.size() > 20)
            throw EVeltraError(QStringLiteral("runaway chain"));
    };
    // The caption and the revision text come back through the job: Info() gives the caption, and
    // Version() gives "2.3" out of "$Revision:2.3$".
    f->RegisterProc(QStringLiteral("TestOk"), [record](TFlowTimerArgs &a) { record(a); return true; },
                    QStringLiteral("Успешная процедура"), nullptr, QStringLiteral("$Revision:2.3$"));
    f->RegisterProc(QStringLiteral("TestFail"), [record](TFlowTimerArgs &a) { record(a); return false; },
                    QStringLiteral("Неудачная процедура"), nullptr, QStringLiteral("$Revision:1.0$"));
    // The return type is spelled out because the body has no return statement, and the lambda
    // would otherwise be taken to return void.
    f->RegisterProc(QStringLiteral("TestThrow"), [record](TFlowTimerArgs &a) -> bool {
        record(a);
        throw EVeltraError(QStringLiteral("Сбой процедуры"));
    });
}

// Fixture for job tests, in which the procedures do no work but leave a trace in g_runs. Tests
// judge a run by three things: that trace, date_done in the table, and the text of timer.log.
class Jobs : public flowfx::FlowTest
{
protected:
    // The login comes last because it needs the session made by the base set-up, and it has to be
    // Root because only administrators may save jobs. Removing timer.log lets a test match the
    // whole file against a single record.
    void SetUp() override
    {
        registerTestProcs();
        FlowTest::SetUp();
        g_runs.clear();
        QFile::remove(timerLog());
        loginAs(QStringLiteral("Root"));
    }

    // A saved and committed job; Params names it in the runs.
    TpdVeltraUpdate *job(const QString &Label, const QString &Proc = QStringLiteral("TestOk"),
                         const QString &User = QString())
    {
        // The caller owns the returned job. An empty user makes it a job for everyone; otherwise
        // the text names a user or a group.
        auto *j = new TpdVeltraUpdate(session);
        j->SetName(Proc);
        j->SetNameRus(QStringLiteral("Задание ") + Label);
        j->SetParams(Label);
        j->SetUser(User);
        j->Save();
        session->Commit();
        return j;
    }
    // Both jobs must already be saved, since the link is the identifier of the second one. Calling
    // it for each pair builds lines and circles alike.
    void chain(TpdVeltraUpdate *From, TpdVeltraUpdate *To)
    {
        From->SetNextProcId(To->GetID());
        From->Save();
        session->Commit();
    }
    // Reads the stored value instead of asking the job object, so it shows what was really
    // recorded. A null date becomes 0, which the tests take as "has not run".
    static double dateDone(TObjectID ID)
    {
        const QVariant v =
            valueOf(QStringLiteral("select date_done from veltra_update where veltra_update_id = %1").arg(ID));
        return v.isNull() ? 0 : dt::fromDateTime(v.toDateTime());
    }
    // A file that cannot be opened gives an empty text, so a run that logged nothing fails on the
    // comparison and not on the reading.
    static QString timerLogText()
    {
        QFile f(timerLog());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// Deleting the rows and the counter together makes the first identifier predictable. If the number
// came from the rows a session can see, the two uncommitted saves below would both get 2; the
// shared counter must keep them apart.
TEST_F(Jobs, IdentifiersComeFromACounterSharedByAllUsers)
{
    exec(QStringLiteral("delete from veltra_update"));
    exec(QStringLiteral("delete from sequences where name = 'VELTRA_UPDATE_ID'"));
    session->Commit();
    std::unique_ptr<TpdVeltraUpdate> first(job(QStringLiteral("1")));
    EXPECT_EQ(first->GetID(), 1) << "the first job of an empty table";

    // Two users add a job at the same time, neither having committed.
    std::unique_ptr<TSDSession> other(openSecond());
    auto *mine = new TpdVeltraUpdate(session);
    mine->SetName(QStringLiteral("TestOk"));
    mine->Save();
    auto *theirs = new TpdVeltraUpdate(other.get());
    theirs->SetName(QStringLiteral("TestOk"));
    theirs->Save();
    EXPECT_NE(mine->GetID(), theirs->GetID());
    session->Commit();
    other->Commit();
    // The first job and the two added side by side make three different identifiers.
    EXPECT_EQ(valueOf(QStringLiteral("select count(distinct veltra_update_id) from veltra_update")).toInt(), 3);

    // Rows written before the counter existed are passed over.
    exec(QStringLiteral("insert into veltra_update (veltra_update_id, name) values (50, 'TestOk')"));
    session->Commit();
    std::unique_ptr<TpdVeltraUpdate> after(job(QStringLiteral("after")));
    EXPECT_EQ(after->GetID(), 51);
    other->Disconnect();
}

// Uses a second, fresh database that has the system tables but no job table. The structure check
// must offer to create it, and loading the job list must fail rather than create it on the way.
TEST_F(Jobs, TheTableIsMadeByTheStructureUpdateNotByItsStatements)
{
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("bare.fdb"));
    std::unique_ptr<TSDSession> bare(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    bare->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                    QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                    QStringLiteral("REMOTE DATABASE=") + path};
    bare->Connect();
    testfx::makeSystemDatabase(bare.get(), {});
    SetSchemaFolder(QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema"));

    bool offered = false;
    for (const TStructureUpdate &u : CollectStructureUpdates(bare.get()))
        offered = offered || (u.Table == QLatin1String("VELTRA_UPDATE") && u.Kind == 0);
    EXPECT_TRUE(offered) << "the structure update makes the table";
    // Reading jobs runs no DDL: without the table it fails.
    EXPECT_FALSE(errorOf([&] { delete TPDListCreate<TpdVeltraUpdateList>::All(bare.get()); }).isEmpty());
    bare->Rollback();
    bare->Disconnect();
}

// Saves six jobs with different owners and kinds, then compares what each user is given. Owners
// may be users or groups, and membership through another group counts.
TEST_F(Jobs, EachUserGetsTheJobsOfHisNameAndGroups)
{
    exec(QStringLiteral("delete from veltra_update"));
    session->Commit();
    const struct
    {
        const char *label, *user;
        int kind;
    } jobs[] = {
        {"all", "", 1},
        {"cashiers", "Кассиры", 0}, // Ann is a member through "Старшие"
        {"seniors", "Старшие", 2},
        {"ann", "ann", 1},          // names are compared without regard to case
        {"bob", "Bob", 1},
        {"root", "Root", 0},
    };
    for (const auto &j : jobs) {
        std::unique_ptr<TpdVeltraUpdate> saved(job(QString::fromUtf8(j.label), QStringLiteral("TestOk"),
                                                   QString::fromUtf8(j.user)));
        // The kind is set after job() has already saved the row, so a second save is needed; one
        // commit after the loop covers all six.
        saved->TypeProc()->SetValueIndex(j.kind);
        saved->Save();
    }
    session->Commit();

    // Labels are read from Params and sorted, so the load order does not matter. Kind 0 as an
    // argument means no filter: Ann gets "cashiers" of kind 0, "all" and "ann" of kind 1 and
    // "seniors" of kind 2. With 1 only "all" and "ann" remain, and without the user filter all six
    // are returned.
    auto labels = [&](bool ForUser, int TypeProc) {
        std::unique_ptr<TpdVeltraUpdateList> l(TpdVeltraUpdateList::CreateUserJobList(session, ForUser, TypeProc));
        QStringList r;
        for (int i = 0; i < l->Count(); ++i)
            r << l->Items(i)->Params();
        r.sort();
        return r;
    };
    loginAs(QStringLiteral("Ann"));
    EXPECT_EQ(labels(true, 0), (QStringList{QStringLiteral("all"), QStringLiteral("ann"), QStringLiteral("cashiers"),
                                            QStringLiteral("seniors")}));
    EXPECT_EQ(labels(true, 1), (QStringList{QStringLiteral("all"), QStringLiteral("ann")}));
    EXPECT_EQ(labels(false, 0).size(), 6);
    loginAs(QStringLiteral("Bob"));
    EXPECT_EQ(labels(true, 0), (QStringList{QStringLiteral("all"), QStringLiteral("bob")}));

    // The list shows the procedure's caption and revision, the jobs unchanged.
    std::unique_ptr<TpdVeltraUpdateList> l(TpdVeltraUpdateList::CreateUserJobList(session, true, 0));
    ASSERT_GT(l->Count(), 0);
    EXPECT_EQ(l->Items(0)->Info(), QStringLiteral("Успешная процедура"));
    EXPECT_EQ(l->Items(0)->Version(), QStringLiteral("2.3"));
    // Filling in the caption and revision for display must not mark the job as changed.
    EXPECT_FALSE(l->Items(0)->GetModified());
}

// The kinds and the version are set before the procedure is changed, because SetName() with
// another procedure puts them back to their defaults. Code that sets both must therefore name the
// procedure first.
TEST_F(Jobs, ANewProcedureResetsTheScheduleAndShowsItsCaption)
{
    std::unique_ptr<TpdVeltraUpdate> j(job(QStringLiteral("x")));
    j->TypeObject()->SetValueIndex(TpdVeltraUpdate::toAutomatic);
    j->TypeProc()->SetValueIndex(TpdVeltraUpdate::tpSend);
    j->SetUpdateVersion(QStringLiteral("7"));
    j->SetName(QStringLiteral("TestFail"));
    EXPECT_EQ(j->TypeObject()->Name(), QStringLiteral("вручную"));
    EXPECT_EQ(j->TypeProc()->Name(), QStringLiteral("Прочие"));
    EXPECT_EQ(j->UpdateVersion(), QString());
    EXPECT_EQ(j->Info(), QStringLiteral("Неудачная процедура"));
    EXPECT_EQ(j->Version(), QStringLiteral("1.0"));
}

// Root creates the job, and Ann then tries to add, edit and delete. All three attempts must fail
// with the same text, while running the job stays open to her even though it writes date_done.
TEST_F(Jobs, OnlyAdministratorsChangeJobs)
{
    std::unique_ptr<TpdVeltraUpdate> j(job(QStringLiteral("guarded")));
    const TObjectID id = j->GetID();

    loginAs(QStringLiteral("Ann"));
    auto *fresh = new TpdVeltraUpdate(session);
    fresh->SetName(QStringLiteral("TestOk"));
    fresh->SetURL(QStringLiteral("http://elsewhere"));
    EXPECT_EQ(errorOf([&] { fresh->Save(); }), kJobsAdminOnlyText);
    EXPECT_FALSE(fresh->HasID());

    std::unique_ptr<TpdVeltraUpdate> mine(TPDObject::CreateById<TpdVeltraUpdate>(session, id));
    mine->SetPath(QStringLiteral("/bin/sh"));
    EXPECT_EQ(errorOf([&] { mine->Save(); }), kJobsAdminOnlyText);
    EXPECT_EQ(errorOf([&] { mine->Delete(); }), kJobsAdminOnlyText);
    session->Commit();
    // One count checks two things: the row is still there, so the deletion did nothing, and its
    // path is still empty, so the edit did not reach the table. The commit before it would have
    // kept either change.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from veltra_update where veltra_update_id = %1 and path = ''")
                          .arg(id))
                  .toInt(),
              1);

    // Running a job is no change of it: any user's scheduler records the run.
    std::unique_ptr<TpdVeltraUpdate> run(TPDObject::CreateById<TpdVeltraUpdate>(session, id));
    EXPECT_TRUE(run->Run());
    EXPECT_GT(dateDone(id), 0);
}

// The name is checked when the job is saved, not when it is first run, and the refused job leaves
// no row even after a commit.
TEST_F(Jobs, AJobMustNameARegisteredProcedure)
{
    auto *j = new TpdVeltraUpdate(session);
    j->SetName(QStringLiteral("NoSuchProc"));
    EXPECT_EQ(errorOf([&] { j->Save(); }), QStringLiteral("Процедура NoSuchProc не найдена. Проверьте настройку операции."));
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from veltra_update where name = 'NoSuchProc'")).toInt(), 0);
}

// The job names the procedure as "testok", so this also shows that procedures are found without
// regard to letter case, while the log keeps the job's spelling.
TEST_F(Jobs, ASuccessfulRunIsRecordedOnceInTimerLog)
{
    std::unique_ptr<TpdVeltraUpdate> j(job(QStringLiteral("params"), QStringLiteral("testok")));
    j->SetNameRus(QStringLiteral("Обмен"));
    j->SetURL(QStringLiteral("http://exchange"));
    j->SetPath(QStringLiteral("in"));
    j->SetOnlyError(1);
    j->SetFlowMailExpId(77);
    j->SetUserMessage(QStringLiteral("bob"));
    j->Save();
    session->Commit();
    // The job stores the receiver as the text "bob", and the procedure must get the matching
    // identifier, found here too without regard to letter case.
    const TObjectID bob = groupID(QStringLiteral("Bob"));

    const TDateTime before = dt::now();
    EXPECT_TRUE(j->Run());
    const TDateTime after = dt::now();

    EXPECT_EQ(g_lastArgs.URL, QStringLiteral("http://exchange"));
    EXPECT_EQ(g_lastArgs.Path, QStringLiteral("in"));
    EXPECT_EQ(g_lastArgs.Params, QStringLiteral("params"));
    EXPECT_TRUE(g_lastArgs.OnlyError);
    EXPECT_EQ(g_lastArgs.MailListID, 77);
    EXPECT_EQ(g_lastArgs.NotifyID, bob);
    EXPECT_EQ(g_lastArgs.Session, session);

    const double done = dateDone(j->GetID());
    // TDateTime counts days, so 1.0 / 86400 is one second of slack on both sides. The comparison
    // with the job object below is much tighter: 2.0 / 86400000 is two milliseconds.
    EXPECT_GE(done, before - 1.0 / 86400);
    EXPECT_LE(done, after + 1.0 / 86400);
    EXPECT_NEAR(j->DateDone(), done, 2.0 / 86400000) << "the job holds the moment it recorded";
    EXPECT_FALSE(j->GetModified());

    const QString stamp = QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d");
    // The pattern is anchored at both ends, so a second record in the file would fail the match.
    // The first time may be any well-formed stamp, but the start time must equal the job's
    // DateDone, escaped because its dots would otherwise match any character.
    const QRegularExpression record(QStringLiteral("^\r\nЗапуск проц-ры: Обмен\\(testok\\)\r\nВремя: ") + stamp +
                                    QStringLiteral("\r\nПользователь: Root\r\nВремя запуска : ") +
                                    QRegularExpression::escape(dt::dateTimeToStr(j->DateDone())) +
                                    QStringLiteral("\r\n\r\n\r\n$"));
    EXPECT_TRUE(record.match(timerLogText()).hasMatch()) << timerLogText().toStdString();
}

// Puts its own completion script in place of the stored one, to see which values reach it. The
// script writes them into update_version, so job 12 would end up with a text that starts with
// "v5/12/" and goes on with the date.
TEST_F(Jobs, TheCompletionScriptGetsTheJobAndTheRun)
{
    const QString name = QStringLiteral("SQL\\VELTRA_UPDATE\\UpdateVeltraUpdateProc.sql");
    const QString shipped = VeltraStore().GetText(name);
    VeltraStore().AddEntry(name, QStringLiteral(
        "begin Result := 'update veltra_update set update_version = ' + "
        "QuotedStr(UpdateVersion + '/' + IntToStr(ProcID) + '/' + DateTimeToStrSession(DateDone)) + "
        "' where veltra_update_id = ' + IntToStr(ProcID); end.").toUtf8());
    std::unique_ptr<TpdVeltraUpdate> j(job(QStringLiteral("script")));
    j->SetUpdateVersion(QStringLiteral("v5"));
    j->Save();
    session->Commit();
    const QString error = errorOf([&] { j->Run(); });
    // The stored script is put back before anything is asserted. errorOf() catches a failure of
    // the run and ASSERT_EQ leaves the test at once, so in any other order the replacement could
    // stay in the store for later tests.
    VeltraStore().AddEntry(name, shipped.toUtf8());
    ASSERT_EQ(error, QString());
    const QString written =
        valueOf(QStringLiteral("select update_version from veltra_update where veltra_update_id = %1").arg(j->GetID()))
            .toString();
    EXPECT_TRUE(written.startsWith(QStringLiteral("v5/%1/").arg(j->GetID()))) << written.toStdString();
}

// A procedure that returns false counts as a failed run, not as an error. Run() reports the result
// of the job it was called on, false here, even though the next job succeeds; only that next job
// gets a date and a log record.
TEST_F(Jobs, AFailedRunRecordsNothingAndTheChainGoesOn)
{
    std::unique_ptr<TpdVeltraUpdate> a(job(QStringLiteral("A"), QStringLiteral("TestFail")));
    std::unique_ptr<TpdVeltraUpdate> b(job(QStringLiteral("B")));
    chain(a.get(), b.get());

    EXPECT_FALSE(a->Run());
    EXPECT_EQ(g_runs, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(dateDone(a->GetID()), 0);
    EXPECT_GT(dateDone(b->GetID()), 0);
    EXPECT_EQ(timerLogText().count(QStringLiteral("Запуск проц-ры: ")), 1);
    EXPECT_TRUE(timerLogText().contains(QStringLiteral("Задание B(TestOk)")));
}

// Unlike a false result, an exception ends the whole chain. A is in g_runs because it is recorded
// before it throws, B never starts, and A gets no date.
TEST_F(Jobs, AnErrorOfAProcedureStopsTheChainAndReachesTheCaller)
{
    std::unique_ptr<TpdVeltraUpdate> a(job(QStringLiteral("A"), QStringLiteral("TestThrow")));
    std::unique_ptr<TpdVeltraUpdate> b(job(QStringLiteral("B")));
    chain(a.get(), b.get());
    EXPECT_EQ(errorOf([&] { a->Run(); }), QStringLiteral("Сбой процедуры"));
    EXPECT_EQ(g_runs, QStringList{QStringLiteral("A")});
    EXPECT_EQ(dateDone(a->GetID()), 0);
}

// Each job may run only once per start, however the links lead back. For {1, 2, 3, 1} the order is
// 0, 1, 2, 3, and the link from 3 to 1 ends the chain because 1 has already run.
TEST_F(Jobs, EveryJobOfAChainRunsOnce)
{
    // next[i]: the job that job i names as next (-1 none); the run starts at job 0.
    const struct
    {
        const char *name;
        QList<int> next;
        QStringList runs;
    } cases[] = {
        {"two naming each other", {1, 0}, {QStringLiteral("0"), QStringLiteral("1")}},
        {"a circle of three", {1, 2, 0}, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}},
        {"a circle back to the middle", {1, 2, 3, 1}, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
        {"a line of four", {1, 2, 3, -1}, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
        {"itself", {0}, {QStringLiteral("0")}},
    };
    for (const auto &c : cases) {
        std::vector<std::unique_ptr<TpdVeltraUpdate>> jobs;
        // All jobs are saved before any is linked, because a link needs the identifier of its
        // target, which in a circle may be a job further on in the list.
        for (int i = 0; i < c.next.size(); ++i)
            jobs.emplace_back(job(QString::number(i)));
        for (int i = 0; i < c.next.size(); ++i)
            if (c.next.at(i) >= 0)
                chain(jobs.at(i).get(), jobs.at(c.next.at(i)).get());
        g_runs.clear();
        // If a chain did go round again, the limit in the recording procedure would throw, and the
        // error text would no longer be empty. The case name tells which shape failed.
        EXPECT_EQ(errorOf([&] { jobs.front()->Run(); }), QString()) << c.name;
        EXPECT_EQ(g_runs, c.runs) << c.name;
    }
}

} // namespace
