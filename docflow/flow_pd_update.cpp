/*
 * Edits, runs and filters scheduler jobs, whose work is done by procedures looked up by name in
 * TFlowUpdateFactory. Run first moves to the second session if there is one, then calls runOnce
 * for the job and for its successors along the chain. After a successful procedure, runOnce
 * records the moment through a script, the mapper and the log. Save and Delete check the user's
 * rights, while recording a run goes round Save, so ordinary users can run jobs too.
 */
#include "flow_pd_update.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "fw_sql_script.h"
#include "program_folder.h"
#include "sprstd_query.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include <QDir>
#include <QSet>
#include <memory>

const QString kJobsAdminOnlyText = QStringLiteral("Изменять задания планировщика может только администратор.");

namespace {
void checkAdministrator()
{
    if (!IsAdministrator())
        throw EVeltraError(kJobsAdminOnlyText);
}

// "$Revision:1.7$" becomes "1.7"; text without these marks comes back unchanged.
QString revisionNumber(const QString &Revision)
{
    QString r = Revision;
    return r.remove(QStringLiteral("$Revision:")).remove(QLatin1Char('$'));
}
} // namespace

void TpdVeltraUpdate::SetName(const QString &Value)
{
    // While a row is loading, the name is stored but the resets below are skipped; otherwise they
    // would overwrite the type and version being read.
    if (!SetStrField(m_name, Value) || !IsIdle())
        return;
    m_nameChanged = true;
    SetUpdateVersion(QString());
    TypeObject()->SetValueIndex(toManual);
    TypeProc()->SetValueIndex(tpOther);
    RefreshFromFactory();
}

TPickObject *TpdVeltraUpdate::TypeObject()
{
    // The position of a text is its ValueIndex, so the order here must follow toManual (0) to
    // toTimed (4).
    if (!m_typeObject)
        m_typeObject = TPickObject::CreateByNames(this, {QStringLiteral("вручную"), QStringLiteral("автоматически"),
                                                         QStringLiteral("при входе"), QStringLiteral("при выходе"),
                                                         QStringLiteral("по времени")});
    return m_typeObject;
}

TPickObject *TpdVeltraUpdate::TypeProc()
{
    if (!m_typeProc)
        m_typeProc = TPickObject::CreateByNames(
            this, {QStringLiteral("Прочие"), QStringLiteral("Получение"), QStringLiteral("Отправка")});
    return m_typeProc;
}

void TpdVeltraUpdate::RefreshFromFactory()
{
    // Letter case counts here, unlike in FindItem; of two entries with the same name the first one
    // is used.
    const TFlowUpdateFactory *f = TFlowUpdateFactory::Instance();
    for (int i = 0; i < f->Count(); ++i)
        if (f->Names(i) == m_name) {
            SetInfo(f->Items(i)->Caption);
            m_version = revisionNumber(f->Items(i)->Revision);
            return;
        }
}

void TpdVeltraUpdate::Save()
{
    // An unchanged job leaves before the rights check, so saving it raises nothing for an ordinary
    // user.
    if (!GetModified())
        return;
    checkAdministrator();
    // GetItem is called only for the exception it raises on an unknown name. A stored job whose
    // name was not touched skips it and stays editable even when its procedure is not registered.
    if (!HasID() || m_nameChanged)
        TFlowUpdateFactory::Instance()->GetItem(m_name);
    TPDObject::Save();
    // Lowered only after the base Save returns: if that raises, the next attempt checks the name
    // again.
    m_nameChanged = false;
}

void TpdVeltraUpdate::Delete()
{
    checkAdministrator();
    TPDObject::Delete();
}

TObjectID TpdVeltraUpdate::notifyID()
{
    if (m_UserMessage.isEmpty())
        return 0;
    TpdUserGroup target(Session());
    return target.LoadByKodValue(m_UserMessage) ? target.GetID() : 0;
}

bool TpdVeltraUpdate::runOnce()
{
    TDMSession *session = Session();
    TFlowTimerArgs args;
    args.Session = session;
    args.URL = m_URL;
    args.Path = m_Path;
    args.Params = m_Params;
    args.OnlyError = m_OnlyError != 0;
    args.MailListID = FlowMailExpId();
    args.NotifyID = notifyID();
    // A false result leaves before anything is recorded, whereas an unregistered name raises.
    if (!TFlowUpdateFactory::Instance()->RunProc(m_name, args))
        return false;

    // Taken after the procedure returns, so it marks the end of the run; the script, the row and
    // the field all get this same value.
    const TDateTime moment = SchedulerNow();
    auto *sql = qobject_cast<TSQLSession *>(session);
    if (!sql)
        throw EVeltraError(QStringLiteral("TpdVeltraUpdate.Run: the session runs no SQL"));
    // The pointer frees the query if the script raises; on success release() hands it to the
    // session instead.
    std::unique_ptr<QSqlQuery> q(sql->CreateQuery());
    OpenSQLScript(session, &staticMetaObject, QStringLiteral("UpdateVeltraUpdateProc"),
                  QVariantList{QStringLiteral("ProcID"), QStringLiteral("UpdateVersion"), QStringLiteral("DateDone")},
                  QVariantList{GetID(), m_UpdateVersion, moment}, q.get());
    sql->ReleaseQuery(q.release());
    session->Commit();

    MapperAs<IDMVeltraUpdate>(this, "IDMVeltraUpdate")->RecordRun(this, moment);
    {
        // The run is recorded already: the job itself stays unchanged.
        TPDLoadingGuard loading(this);
        SetDateDone(moment);
    }
    // With the flag down, a later Save returns at once and does not ask for an administrator.
    SetModified(false);
    session->Commit();

    const QString crlf = QStringLiteral("\r\n");
    AppendTimerLog(TimerLogFileName(),
                   crlf + QStringLiteral("Запуск проц-ры: ") + m_NameRus + QLatin1Char('(') + m_name + QLatin1Char(')') +
                       crlf + QStringLiteral("Время: ") + dt::dateTimeToStr(SchedulerNow()) + crlf +
                       QStringLiteral("Пользователь: ") + session->UserName + crlf +
                       QStringLiteral("Время запуска : ") + dt::dateTimeToStr(m_DateDone) + crlf + crlf);
    return true;
}

bool TpdVeltraUpdate::Run()
{
    // What a job commits must never commit the work of the window or the
    // operation that started it (a close with its jobs): jobs commit in the
    // second session only.
    TDMSession *second = SecondSession();
    if (second && Session() != second) {
        // The job is read again by its ID, so unsaved edits in this object play no part in the
        // run. The copy already lives in the second session, so its Run skips this branch.
        std::unique_ptr<TpdVeltraUpdate> own(TPDObject::CreateById<TpdVeltraUpdate>(second, GetID()));
        bool result = false;
        try {
            result = own->Run();
        } catch (...) {
            // Undoes only what is not yet committed; jobs of the chain that finished earlier have
            // committed their own work.
            second->Rollback();
            throw;
        }
        TPDLoadingGuard loading(this);
        // After a false result the copy still holds the DateDone it was loaded with, and that
        // value is copied.
        SetDateDone(own->DateDone());
        return result;
    }
    const bool result = runOnce();
    // Every job of a chain runs once, however the chain leads back.
    QSet<TObjectID> ran{GetID()};
    std::unique_ptr<TpdVeltraUpdateList> all;
    TObjectID next = NextProcId();
    // For a chain 5, 7, 5 the set starts as {5}; 7 runs and joins it, then 5 is found there and
    // the loop ends. An ID absent from the list also ends the chain.
    while (next != 0 && !ran.contains(next)) {
        if (!all)
            all.reset(TPDListCreate<TpdVeltraUpdateList>::All(Session()));
        if (!all->LocateByID(next))
            break;
        TpdVeltraUpdate *job = all->Current();
        ran.insert(next);
        job->runOnce();
        next = job->NextProcId();
    }
    return result;
}

namespace {
// The upper-cased names a job may be assigned to for the logged-in user.
QSet<QString> loggedInNames()
{
    // Stays empty when nobody is logged in, which leaves only the jobs without a User.
    QSet<QString> names;
    if (TpdUserGroup *user = LoginContext().User) {
        names.insert(user->Name().toUpper());
        TpdUserGroupList *groups = user->AllGroups();
        for (int i = 0; i < groups->Count(); ++i)
            names.insert(groups->Items(i)->Name().toUpper());
    }
    return names;
}
} // namespace

bool JobIsForLoggedInUser(const TpdVeltraUpdate *Job)
{
    return Job->User().isEmpty() || loggedInNames().contains(Job->User().toUpper());
}

TpdVeltraUpdateList *TpdVeltraUpdateList::CreateUserJobList(TFWObject *Session, bool ForUser, int TypeProc)
{
    std::unique_ptr<TpdVeltraUpdateList> list(TPDListCreate<TpdVeltraUpdateList>::All(Session));
    const QSet<QString> names = ForUser ? loggedInNames() : QSet<QString>();
    // Going from the end keeps the remaining indexes valid as deleted jobs drop out of the list. A
    // TypeProc of 0 means no filter, so tpOther, also 0, cannot be selected alone.
    for (int i = list->Count() - 1; i >= 0; --i) {
        TpdVeltraUpdate *job = list->Items(i);
        const bool foreign = ForUser && !job->User().isEmpty() && !names.contains(job->User().toUpper());
        if (foreign || (TypeProc != 0 && job->TypeProc()->ValueIndex() != TypeProc))
            delete job;
    }
    for (int i = 0; i < list->Count(); ++i) {
        TpdVeltraUpdate *job = list->Items(i);
        // Under the guard the caption from the factory does not count as an edit of the job.
        TPDLoadingGuard loading(job);
        job->RefreshFromFactory();
    }
    return list.release();
}

std::function<TDateTime()> &SchedulerClock()
{
    // Returned by reference, so assigning to it changes the time for every caller of SchedulerNow;
    // an empty function there would make that call throw.
    static std::function<TDateTime()> clock = [] { return dt::now(); };
    return clock;
}

void AppendTimerLog(const QString &FileName, const QString &Text) { TSDSession::AppendLineToFile(FileName, Text); }

// The scheduler's log goes where the program may write, beside errors.log.
QString TimerLogFileName() { return DataFilePath(QStringLiteral("timer.log")); }
