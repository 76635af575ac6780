// The scheduler of the main window on the shared installation's database:
// the passes of periodic and daily jobs on a clock of the test, the jobs each
// user gets, the menu of jobs, a failing job in the middle of a pass.
#include "docflow_register.h"
#include "error_of.h"
#include "flow_pd_update.h"
#include "flow_proc_factory.h"
#include "form_veltra_update.h"
#include "forms_register.h"
#include "form_services_ui.h"
#include "form_class_browser.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "login_frames.h"
#include "main_form.h"
#include "mapper_tables.h"
#include "shell_fixture.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSqlQuery>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include "grid_view.h"
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace shellfx;

namespace {

QStringList g_runs;

std::unique_ptr<TSDSession> sideSession()
{
    return std::unique_ptr<TSDSession>(OpenFirebirdSession(TFrameSDIBLogin::OfferedDatabase(), ReadDbAccount()));
}

class SchedulerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TFlowUpdateFactory *f = TFlowUpdateFactory::Instance();
        if (!f->FindItem(QStringLiteral("SchedOk"))) {
            f->RegisterProc(QStringLiteral("SchedOk"), [](TFlowTimerArgs &a) { g_runs << a.Params; return true; },
                            QStringLiteral("Задание"), nullptr, QStringLiteral("$Revision:1.0$"));
            f->RegisterProc(QStringLiteral("SchedThrow"), [](TFlowTimerArgs &a) -> bool {
                g_runs << a.Params;
                throw EVeltraError(QStringLiteral("Сбой задания ") + a.Params);
            }, QStringLiteral("Сбойное задание"), nullptr, QStringLiteral("$Revision:1.0$"));
        }
    }
    void SetUp() override
    {
        sharedInstallation();
        registerFormsModule();
        registerFormsUiModule();
        registerDocflowModule();
        registerShellWindows();
        {
            auto s = sideSession();
            testfx::createMapperTables(s.get(), {&TpdVeltraUpdate::staticMetaObject}, false);
            QSqlQuery(s->DataConnection()).exec(QStringLiteral("delete from veltra_update"));
            s->Commit();
            s->Disconnect();
        }
        autologin(kAdmin, kAdminPassword);
        g_runs.clear();
        QFile::remove(TimerLogFileName());
    }
    void TearDown() override
    {
        SchedulerClock() = [] { return dt::now(); };
        TMainForm::ModalWindowOpen() = [] { return QApplication::activeModalWidget() != nullptr; };
        w.reset();
        logout();
        QFile::remove(sharedInstallation().exeIni());
        auto s = sideSession();
        QSqlQuery(s->DataConnection()).exec(QStringLiteral("delete from veltra_update"));
        s->Commit();
        s->Disconnect();
    }
    void start()
    {
        w = std::make_unique<TMainForm>();
        ASSERT_TRUE(w->FormCreate());
    }
    // A job saved by the logged-in administrator.
    TObjectID job(const QString &Label, int Kind, const QString &Proc = QStringLiteral("SchedOk"),
                  const std::function<void(TpdVeltraUpdate &)> &Set = {})
    {
        std::unique_ptr<TpdVeltraUpdate> j(new TpdVeltraUpdate(MainSession()));
        j->SetName(Proc);
        j->SetNameRus(Label);
        j->SetParams(Label);
        j->TypeObject()->SetValueIndex(Kind);
        j->SetSortIndex(g_sort++);
        if (Set)
            Set(*j);
        j->Save();
        MainSession()->Commit();
        return j->GetID();
    }
    void at(const QDateTime &Moment)
    {
        SchedulerClock() = [Moment] { return dt::fromDateTime(Moment); };
    }
    static void setDateDone(TObjectID Job, const QDateTime &Done)
    {
        auto s = sideSession();
        QSqlQuery q(s->DataConnection());
        q.prepare(QStringLiteral("update veltra_update set date_done = ? where veltra_update_id = ?"));
        q.addBindValue(Done);
        q.addBindValue(Job);
        EXPECT_TRUE(q.exec());
        s->Commit();
        s->Disconnect();
    }
    static QString timerLog()
    {
        QFile f(TimerLogFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    std::unique_ptr<TMainForm> w;
    static inline double g_sort = 0;
};

} // namespace

// Minutes 3: the job runs on passes 3, 6, 9 after loading; a modal window on
// pass 6 drops that run and the next one comes on pass 9 with the period
// counted again. Minutes 0 or below never run by themselves; Minutes 1 every pass.
TEST_F(SchedulerTest, PeriodicJobsRunEveryNthPassAndARunBlockedByAModalWindowIsDropped)
{
    start();
    job(QStringLiteral("три"), TpdVeltraUpdate::toAutomatic, QStringLiteral("SchedOk"),
        [](TpdVeltraUpdate &j) { j.SetMinutes(3); });
    job(QStringLiteral("ноль"), TpdVeltraUpdate::toAutomatic, QStringLiteral("SchedOk"),
        [](TpdVeltraUpdate &j) { j.SetMinutes(0); });
    job(QStringLiteral("минус"), TpdVeltraUpdate::toAutomatic, QStringLiteral("SchedOk"),
        [](TpdVeltraUpdate &j) { j.SetMinutes(-2); });
    job(QStringLiteral("вручную"), TpdVeltraUpdate::toManual, QStringLiteral("SchedOk"),
        [](TpdVeltraUpdate &j) { j.SetMinutes(1); });
    w->StartScheduler();
    ASSERT_TRUE(w->TimerProc->isActive());
    EXPECT_EQ(w->TimerProc->interval(), 60000);

    QList<int> threeRan;
    for (int pass = 1; pass <= 12; ++pass) {
        TMainForm::ModalWindowOpen() = [pass] { return pass == 6; };
        g_runs.clear();
        w->TimerProcTimer();
        EXPECT_TRUE(w->TimerProc->isActive()) << "the timer runs again after pass " << pass;
        if (g_runs.contains(QStringLiteral("три")))
            threeRan << pass;
        EXPECT_FALSE(g_runs.contains(QStringLiteral("ноль")));
        EXPECT_FALSE(g_runs.contains(QStringLiteral("минус")));
        EXPECT_FALSE(g_runs.contains(QStringLiteral("вручную")));
    }
    EXPECT_EQ(threeRan, (QList<int>{3, 9, 12}));
    EXPECT_EQ(timerLog().count(QStringLiteral("Запуск проц-ры: три(SchedOk)")), 3);
}

// A daily job with TimeRun 10:00: not before ten, once after it, not again
// that day; a job last run on the same day of an earlier month and a job
// never run (also on the 30th) run as well; a modal window holds them back.
TEST_F(SchedulerTest, DailyJobsRunOnceADayAfterTheirTime)
{
    start();
    const auto timed = [](TpdVeltraUpdate &j) { j.SetTimeRun(dt::encodeTime(10, 0, 0)); };
    const TObjectID yesterday = job(QStringLiteral("вчера"), TpdVeltraUpdate::toTimed, QStringLiteral("SchedOk"), timed);
    const TObjectID lastMonth = job(QStringLiteral("месяц назад"), TpdVeltraUpdate::toTimed, QStringLiteral("SchedOk"), timed);
    job(QStringLiteral("никогда"), TpdVeltraUpdate::toTimed, QStringLiteral("SchedOk"), timed);
    setDateDone(yesterday, QDateTime(QDate(2025, 3, 29), QTime(10, 5)));
    // The same day of an earlier month; the job never run has DateDone 0, also a 30th.
    setDateDone(lastMonth, QDateTime(QDate(2025, 1, 30), QTime(11, 0)));
    w->StartScheduler();

    at(QDateTime(QDate(2025, 3, 30), QTime(9, 59)));
    w->TimerProcTimer();
    EXPECT_TRUE(g_runs.isEmpty()) << "before ten";

    at(QDateTime(QDate(2025, 3, 30), QTime(10, 1)));
    TMainForm::ModalWindowOpen() = [] { return true; };
    w->TimerProcTimer();
    EXPECT_TRUE(g_runs.isEmpty()) << "a modal window is open";

    TMainForm::ModalWindowOpen() = [] { return false; };
    w->TimerProcTimer();
    EXPECT_EQ(g_runs, (QStringList{QStringLiteral("вчера"), QStringLiteral("месяц назад"), QStringLiteral("никогда")}));

    g_runs.clear();
    at(QDateTime(QDate(2025, 3, 30), QTime(17, 0)));
    w->TimerProcTimer();
    EXPECT_TRUE(g_runs.isEmpty()) << "once a day";
    at(QDateTime(QDate(2025, 3, 31), QTime(10, 2)));
    w->TimerProcTimer();
    EXPECT_EQ(g_runs.size(), 3) << "again the next day";
}

// A job with a launch date runs once, at that day's time.
TEST_F(SchedulerTest, ATimedJobWithALaunchDateRunsOnceAtThatMoment)
{
    start();
    job(QStringLiteral("разово"), TpdVeltraUpdate::toTimed, QStringLiteral("SchedOk"), [](TpdVeltraUpdate &j) {
        j.SetDateRun(dt::encodeDate(2025, 4, 2));
        j.SetTimeRun(dt::encodeTime(8, 30, 0));
    });
    w->StartScheduler();
    TMainForm::ModalWindowOpen() = [] { return false; };
    for (const QDateTime &moment : {QDateTime(QDate(2025, 4, 1), QTime(9, 0)), QDateTime(QDate(2025, 4, 2), QTime(8, 29)),
                                    QDateTime(QDate(2025, 4, 2), QTime(8, 31)), QDateTime(QDate(2025, 4, 2), QTime(9, 0)),
                                    QDateTime(QDate(2025, 4, 3), QTime(9, 0))}) {
        at(moment);
        w->TimerProcTimer();
    }
    EXPECT_EQ(g_runs, QStringList{QStringLiteral("разово")});
}

// A job whose procedure fails is written to timer.log and shown after the
// pass; the jobs after it in the same pass still run, and it is tried again.
TEST_F(SchedulerTest, AFailingJobIsLoggedAndThePassGoesOn)
{
    start();
    job(QStringLiteral("сбой"), TpdVeltraUpdate::toAutomatic, QStringLiteral("SchedThrow"),
        [](TpdVeltraUpdate &j) { j.SetMinutes(1); });
    job(QStringLiteral("после"), TpdVeltraUpdate::toAutomatic, QStringLiteral("SchedOk"),
        [](TpdVeltraUpdate &j) { j.SetMinutes(1); });
    job(QStringLiteral("по времени"), TpdVeltraUpdate::toTimed, QStringLiteral("SchedOk"),
        [](TpdVeltraUpdate &j) { j.SetTimeRun(dt::encodeTime(0, 0, 0)); });
    ScriptedUi ui;
    w->StartScheduler();
    TMainForm::ModalWindowOpen() = [] { return false; };
    at(QDateTime(QDate(2025, 5, 6), QTime(12, 0)));
    w->TimerProcTimer();
    EXPECT_EQ(g_runs, (QStringList{QStringLiteral("сбой"), QStringLiteral("после"), QStringLiteral("по времени")}));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Сбой задания сбой")});
    const QString log = timerLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Ошибка проц-ры: сбой(SchedThrow)\r\nВремя: 06.05.2025 12:00:00\r\n"
                                            "Ошибка: Сбой задания сбой")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Запуск проц-ры: после(SchedOk)\r\nВремя: 06.05.2025 12:00:00")));
    EXPECT_TRUE(w->TimerProc->isActive());
    g_runs.clear();
    w->TimerProcTimer();
    EXPECT_EQ(g_runs, (QStringList{QStringLiteral("сбой"), QStringLiteral("после")}));
}

// Jobs at login and at exit run in list order, each of its kind only; a
// failing one is logged and the next still runs; closing the program runs
// the exit jobs.
TEST_F(SchedulerTest, JobsAtLoginAndAtExitRunOnAfterAFailure)
{
    start();
    job(QStringLiteral("вход сбой"), TpdVeltraUpdate::toAtLogin, QStringLiteral("SchedThrow"));
    job(QStringLiteral("вход"), TpdVeltraUpdate::toAtLogin);
    job(QStringLiteral("выход сбой"), TpdVeltraUpdate::toAtExit, QStringLiteral("SchedThrow"));
    job(QStringLiteral("выход"), TpdVeltraUpdate::toAtExit);
    ScriptedUi ui;
    w->StartScheduler();
    w->RunStartJobs();
    EXPECT_EQ(g_runs, (QStringList{QStringLiteral("вход сбой"), QStringLiteral("вход")}));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Сбой задания вход сбой")});
    EXPECT_TRUE(timerLog().contains(QStringLiteral("Ошибка проц-ры: вход сбой(SchedThrow)")));

    g_runs.clear();
    ui.clear();
    w->CloseWithoutQuestions();
    EXPECT_EQ(g_runs, (QStringList{QStringLiteral("выход сбой"), QStringLiteral("выход")}));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('\n').toStdString();
    EXPECT_TRUE(timerLog().contains(QStringLiteral("Ошибка проц-ры: выход сбой(SchedThrow)")));
}

// Jobs for everybody, for the user and for a group of his are loaded; a job
// of another user is not. Without a job marked for the menu, "Прочее" goes;
// a marked one is listed with the date of its last run and runs from there.
TEST_F(SchedulerTest, TheUserGetsHisJobsAndTheMenuListsTheMarkedOnes)
{
    start();
    job(QStringLiteral("всем"), TpdVeltraUpdate::toAtLogin);
    job(QStringLiteral("мне"), TpdVeltraUpdate::toAtLogin, QStringLiteral("SchedOk"),
        [](TpdVeltraUpdate &j) { j.SetUser(kAdmin); });
    job(QStringLiteral("группе"), TpdVeltraUpdate::toAtLogin, QStringLiteral("SchedOk"),
        [](TpdVeltraUpdate &j) { j.SetUser(SysGroups::Everyone); });
    job(QStringLiteral("другому"), TpdVeltraUpdate::toAtLogin, QStringLiteral("SchedOk"),
        [](TpdVeltraUpdate &j) { j.SetUser(QStringLiteral("Другой")); });
    w->StartScheduler();
    w->RunStartJobs();
    EXPECT_EQ(g_runs, (QStringList{QStringLiteral("всем"), QStringLiteral("мне"), QStringLiteral("группе")}));
    w->BuildJobsMenu();
    EXPECT_FALSE(w->mProcUpdate->menuAction()->isVisible());

    const TObjectID menu = job(QStringLiteral("из меню"), TpdVeltraUpdate::toManual, QStringLiteral("SchedOk"),
                               [](TpdVeltraUpdate &j) { j.SetInMainForm(1); });
    setDateDone(menu, QDateTime(QDate(2025, 6, 1), QTime(8, 0)));
    w->StartScheduler();
    w->BuildJobsMenu();
    ASSERT_EQ(w->mProcUpdate->actions().size(), 1);
    QAction *item = w->mProcUpdate->actions().first();
    EXPECT_EQ(item->text(), QStringLiteral("из меню"));
    EXPECT_EQ(item->toolTip(), QStringLiteral("Время последнего выполнения: 01.06.2025"));
    g_runs.clear();
    item->trigger();
    EXPECT_EQ(g_runs, QStringList{QStringLiteral("из меню")});
}

namespace {

class SchedulerWindowTest : public SchedulerTest
{
protected:
    std::unique_ptr<TFormVeltraUpdate> openList()
    {
        params.Session = MainSession();
        auto l = std::make_unique<TFormVeltraUpdate>(nullptr, QStringLiteral("DEF"));
        l->SetParams(&params);
        l->resize(900, 400);
        l->show();
        QApplication::processEvents();
        return l;
    }
    QStringList listed(TFormVeltraUpdate *L)
    {
        QStringList names;
        for (int i = 0; L->List && i < L->List->Count(); ++i)
            names << L->List->Items(i)->property("NameRus").toString();
        names.sort();
        return names;
    }
    bool columnShown(TFormVeltraUpdate *L, const QString &Field)
    {
        const int i = L->Grid->columns()->indexOfField(Field);
        return i >= 0 && L->Grid->columns()->at(i).visible &&
               L->Grid->columns()->band(L->Grid->columns()->at(i).bandIndex).visible;
    }
    TParamsDBGrid params;
};

} // namespace

// The side bar: "Прочие" lists the jobs of every procedure type, "Входящие"
// those of "Отправка" and "Исходящие" those of "Получение", each naming itself
// in the label; the administrator's columns are there, the band hidden at first.
TEST_F(SchedulerWindowTest, TheSideBarFiltersByProcedureType)
{
    start();
    for (auto [label, type] : {std::pair{"прочая", 0}, {"получение", 1}, {"отправка", 2}})
        job(QString::fromUtf8(label), TpdVeltraUpdate::toManual, QStringLiteral("SchedOk"),
            [type = type](TpdVeltraUpdate &j) { j.TypeProc()->SetValueIndex(type); });
    auto l = openList();
    EXPECT_EQ(l->lbMessage->text(), QStringLiteral("Сообщение"));
    EXPECT_EQ(listed(l.get()).size(), 3);
    l->btIncoming->click();
    EXPECT_EQ(listed(l.get()), QStringList{QStringLiteral("отправка")});
    EXPECT_EQ(l->lbMessage->text(), QStringLiteral("Входящие"));
    l->btOutgoing->click();
    EXPECT_EQ(listed(l.get()), QStringList{QStringLiteral("получение")});
    l->btOther->click();
    EXPECT_EQ(listed(l.get()).size(), 3) << "every type, not only \"Прочие\"";
    EXPECT_GE(l->Grid->columns()->indexOfField(QStringLiteral("Path")), 0);
}

// "Выполнить" runs the current job and says "Выполнено"; closing the list
// hands the jobs to the scheduler again, changed or not.
TEST_F(SchedulerWindowTest, RunningFromTheListAndClosingItRestartsTheScheduler)
{
    start();
    job(QStringLiteral("сейчас"), TpdVeltraUpdate::toManual);
    w->dxBarButtonUpdateClick();
    EXPECT_FALSE(w->TimerProc->isActive());
    auto l = openList();
    l->Grid->setFocus();
    QTest::keyClick(l->Grid, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(g_runs, QStringList{QStringLiteral("сейчас")});
    EXPECT_EQ(l->lbMessage->text(), QStringLiteral("Выполнено"));
    l->close();
    EXPECT_TRUE(w->TimerProc->isActive());
    ASSERT_TRUE(w->Jobs);
    EXPECT_EQ(w->Jobs->Count(), 1);
}

// A user outside ADMINISTRATORS sees neither the procedure nor its programs,
// paths and parameters, runs his own jobs and is refused another user's.
TEST_F(SchedulerWindowTest, AUserRunsOnlyHisOwnJobsAndSeesNoProcedureSettings)
{
    start();
    addUser(QStringLiteral("Planner"), QStringLiteral("planner-pw"));
    job(QStringLiteral("своё"), TpdVeltraUpdate::toManual, QStringLiteral("SchedOk"),
        [](TpdVeltraUpdate &j) { j.SetUser(QStringLiteral("Planner")); });
    job(QStringLiteral("чужое"), TpdVeltraUpdate::toManual, QStringLiteral("SchedOk"),
        [](TpdVeltraUpdate &j) { j.SetUser(kAdmin); });
    w.reset();
    logout();
    autologin(QStringLiteral("Planner"), QStringLiteral("planner-pw"));
    start();
    ScriptedUi ui;
    auto l = openList();
    for (const char *field : {"Name", "User", "Path", "Params", "URL", "SortIndex"})
        EXPECT_FALSE(columnShown(l.get(), QLatin1String(field))) << field;
    auto runRow = [&](const QString &Name) {
        ASSERT_TRUE(l->LocateValue(QStringLiteral("NameRus"), Name));
        l->aRun->trigger();
    };
    runRow(QStringLiteral("своё"));
    EXPECT_EQ(g_runs, QStringList{QStringLiteral("своё")});
    runRow(QStringLiteral("чужое"));
    EXPECT_EQ(g_runs, QStringList{QStringLiteral("своё")});
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Задание \"чужое\" назначено другому пользователю. "
                                                        "Выполнить его может только администратор.")});
}

// "Адрес": the folder chosen gets a separator at its end, unless it has one.
TEST_F(SchedulerWindowTest, AChosenFolderEndsWithASeparator)
{
    start();
    job(QStringLiteral("папка"), TpdVeltraUpdate::toManual);
    auto l = openList();
    auto saved = TFormVeltraUpdate::ChooseFolder();
    for (auto [chosen, stored] : {std::pair{"/srv/exchange", "/srv/exchange/"}, {"/", "/"}}) {
        TFormVeltraUpdate::ChooseFolder() = [c = QString::fromUtf8(chosen)](const QString &) { return c; };
        l->ChooseInColumn(QStringLiteral("Path"));
        EXPECT_EQ(l->CurrentObject()->property("Path").toString(), QString::fromUtf8(stored));
    }
    TFormVeltraUpdate::ChooseFolder() = saved;
}

// A message's kind picks its balloon's icon by name, never by number.
TEST(MessageBalloons, EachMessageKindHasItsIcon)
{
    const std::pair<int, BalloonKind> cases[] = {{0, BalloonKind::Info},    {1, BalloonKind::Error},
                                                 {2, BalloonKind::Warning}, {3, BalloonKind::Info},
                                                 {4, BalloonKind::None},    {-1, BalloonKind::None}};
    for (auto [gtype, kind] : cases)
        EXPECT_EQ(TMainForm::MessageBalloonKind(gtype), kind) << gtype;
}
