#pragma once
// Scheduler jobs: a stored order to run one timer procedure (registered in
// TFlowUpdateFactory) with its parameters, manually, every so many minutes, at
// login, at exit or daily after a set time, for everybody, a user or a group.
// Only administrators change jobs: the procedures run programs, addresses and
// files named in the job on the machine of every user the job is loaded for.
#include "fw_pd_list.h"
#include "fw_props.h"
#include <functional>

class TpdVeltraUpdate;
class TpdVeltraUpdateList;

class IDMVeltraUpdate
{
public:
    virtual ~IDMVeltraUpdate() = default;
    // Writes the moment of a successful run into the job's row and nothing
    // else: the scheduler of any user records runs, and a run must not write
    // back the rest of a job an administrator may be changing meanwhile.
    virtual void RecordRun(TpdVeltraUpdate *Job, TDateTime DateDone) = 0;
};

class TpdVeltraUpdate : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    V_STR(NameRus)
    Q_PROPERTY(QString Version READ Version)
    V_STR(Info)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(TPickObject *TypeProc READ TypeProc)
    V_INT(Minutes)
    V_STR(URL)
    V_DATETIME(DateRun)
    V_DATETIME(TimeRun)
    V_DATETIME(DateDone)
    V_STR(User)
    V_STR(UserMessage)
    V_STR(Path)
    V_STR(Params)
    V_FLOAT(SortIndex)
    V_STR(UpdateVersion)
    V_LINK_AS(TpdVeltraUpdate, NextProc, NextProcId)
    V_INT(InMainForm)
    V_ID(FlowMailExpId)
    V_INT(OnlyError)
public:
    Q_INVOKABLE explicit TpdVeltraUpdate(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // When the job runs: "вручную", "автоматически", "при входе", "при выходе", "по времени".
    enum { toManual = 0, toAutomatic = 1, toAtLogin = 2, toAtExit = 3, toTimed = 4 };
    // Its kind: "Прочие", "Получение", "Отправка".
    enum { tpOther = 0, tpReceive = 1, tpSend = 2 };

    QString Name() const { return m_name; }
    // A new procedure outside loading: the version is cleared, the job becomes
    // a manual one of kind "Прочие", and caption and revision are the new
    // procedure's.
    void SetName(const QString &Value);
    QString Version() const { return m_version; }
    TPickObject *TypeObject();
    TPickObject *TypeProc();

    // Minutes left until an automatic job runs; kept by the shell's scheduler.
    int Countdown() const { return m_countdown; }
    void SetCountdown(int Value) { m_countdown = Value; }

    // Info := the caption and Version := the revision (without "$Revision:"
    // and "$") of the procedure registered under exactly this Name; nothing
    // changes when none is.
    void RefreshFromFactory();

    // Runs the job in the second session (its own session when the program
    // has none), then the chain of jobs named by NextProcId, each job of the
    // chain once. A successful run records its moment (DateDone), commits and
    // appends a record to timer.log; a run that returns false records
    // nothing, and the chain goes on. An error of a procedure or of the
    // completion script reaches the caller, what the failing job had written
    // is rolled back, and the rest of the chain does not run. Returns this
    // job's result.
    bool Run();

    // Refused for users outside ADMINISTRATORS; a new job, or one whose
    // procedure changed, must name a registered timer procedure.
    void Save() override;
    void Delete() override;

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.7$"); }
    void GetDisplayName(QString &Name) const override { Name = m_NameRus; }

private:
    bool runOnce();
    TObjectID notifyID();
    QString m_name, m_version;
    bool m_nameChanged = false;
    int m_countdown = 0;
    TPickObject *m_typeObject = nullptr, *m_typeProc = nullptr;
};

class TpdVeltraUpdateList : public TPDListT<TpdVeltraUpdate>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdVeltraUpdateList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    // Every job of the table in Session. With ForUser, only the jobs for
    // everybody (no User), for the logged-in user by name and for the groups
    // he belongs to, directly or through other groups; with TypeProc not 0,
    // only jobs of that kind. Info and Version come from the factory.
    static TpdVeltraUpdateList *CreateUserJobList(TFWObject *Session, bool ForUser, int TypeProc);
};

// True when Job is for everybody (no User), for the logged-in user by name or
// for a group he belongs to, directly or through other groups.
bool JobIsForLoggedInUser(const TpdVeltraUpdate *Job);

// "Изменять задания планировщика может только администратор."
extern const QString kJobsAdminOnlyText;

// The scheduler's clock: the moment its passes compare the jobs' times with
// and a run records. The program's time; tests set their own.
std::function<TDateTime()> &SchedulerClock();
inline TDateTime SchedulerNow() { return SchedulerClock()(); }

// Appends Text and a line break to the file, made when missing; an empty Text writes nothing.
void AppendTimerLog(const QString &FileName, const QString &Text);
// timer.log in the program's folder.
QString TimerLogFileName();
