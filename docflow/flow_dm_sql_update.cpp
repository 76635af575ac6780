/*
 * Stores jobs in veltra_update, gives new ones their identifiers and records when a job was last
 * done. Save passes jobs that have an identifier straight to the base class; for a new one
 * nextJobID first draws a number from a counter and compares it with the largest stored one.
 * RecordRun goes past the mapped save and updates a single column by its own statement, then drops
 * the cached copy.
 */
#include "flow_dm_sql_update.h"
#include <memory>

// Both steps in nextJobID use this one counter; under another name the numbering would start apart
// from it.
const QString TdmVeltraUpdateBase::kIDCounter = QStringLiteral("VELTRA_UPDATE_ID");

TdmVeltraUpdateBase::TdmVeltraUpdateBase(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdVeltraUpdate::staticMetaObject;
    MapProperty(c, QStringLiteral("Name"), 0, 0, QString(), QStringLiteral("Name"));
    MapProperty(c, QStringLiteral("NameRus"), 0, 0, QString(), QStringLiteral("name_rus"));
    MapProperty(c, QStringLiteral("Info"), 0, 0, QString(), QStringLiteral("Info"));
    MapProperty(c, QStringLiteral("TypeObject.ValueIndex"), 0, 2, QString(), QStringLiteral("ftype"));
    MapProperty(c, QStringLiteral("TypeProc.ValueIndex"), 0, 2, QString(), QStringLiteral("type_proc"));
    MapProperty(c, QStringLiteral("Minutes"), 0, 9, QString(), QStringLiteral("Minutes"));
    MapProperty(c, QStringLiteral("URL"), 0, 0, QString(), QStringLiteral("URL"));
    MapProperty(c, QStringLiteral("DateRun"), 0, 0, QString(), QStringLiteral("date_run"));
    MapProperty(c, QStringLiteral("TimeRun"), 0, 0, QString(), QStringLiteral("time_run"));
    MapProperty(c, QStringLiteral("DateDone"), 0, 0, QString(), QStringLiteral("date_done"));
    MapProperty(c, QStringLiteral("User"), 0, 0, QString(), QStringLiteral("fuser"));
    MapProperty(c, QStringLiteral("UserMessage"), 0, 0, QString(), QStringLiteral("user_message"));
    MapProperty(c, QStringLiteral("Path"), 0, 0, QString(), QStringLiteral("Path"));
    MapProperty(c, QStringLiteral("Params"), 0, 0, QString(), QStringLiteral("Params"));
    MapProperty(c, QStringLiteral("SortIndex"), 0, 0, QString(), QStringLiteral("sort_index"));
    MapProperty(c, QStringLiteral("UpdateVersion"), 0, 0, QString(), QStringLiteral("update_version"));
    // Refers to the same table, so one job can name another as its next.
    MapProperty(c, QStringLiteral("NextProcId"), 0, 0, QStringLiteral("veltra_update"), QStringLiteral("next_proc_id"));
    MapProperty(c, QStringLiteral("InMainForm"), 0, 9, QString(), QStringLiteral("in_main_form"));
    // The mailing lists' table belongs to the mail export: no key on it here.
    MapProperty(c, QStringLiteral("FlowMailExpId"), 0, 0, QString(), QStringLiteral("mail_export_id"));
    MapProperty(c, QStringLiteral("OnlyError"), 0, 9, QString(), QStringLiteral("only_error"));
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

TObjectID TdmVeltraUpdateBase::maxStoredID()
{
    std::unique_ptr<QSqlQuery> q(SQLSession()->CreateQuery());
    SQLSession()->ExecSQL(q.get(), QStringLiteral("select max(veltra_update_id) from veltra_update"), nullptr, nullptr);
    // On an empty table max() gives one row with null, which toLongLong turns into 0. The value is
    // read before the query is handed back.
    const TObjectID top = q->isValid() ? q->value(0).toLongLong() : 0;
    // release() gives up ownership, so the query isn't deleted a second time; until then the
    // unique_ptr frees it if ExecSQL throws.
    SQLSession()->ReleaseQuery(q.release());
    return top;
}

TObjectID TdmVeltraUpdateBase::nextJobID()
{
    TObjectID id = SQLSession()->IncSequence(kIDCounter, 1);
    // Jobs stored before the counter existed took the largest identifier plus
    // one: the counter moves past them, in one step that no other user's can split.
    const TObjectID top = maxStoredID();
    // If the counter gives 5 and the largest stored identifier is 9, it moves by 9 - 5 + 1 = 5 and
    // ends at 10. If another user moved it in between, the result is only larger, still above 9.
    if (id <= top)
        id = SQLSession()->IncSequence(kIDCounter, top - id + 1);
    return id;
}

void TdmVeltraUpdateBase::Save(TPDObject *Obj, bool ForceInsert)
{
    if (ForceInsert || Obj->HasID()) {
        TSQLObject3::Save(Obj, ForceInsert);
        return;
    }
    // The identifier is set first, so the base class has to be told to insert: the job no longer
    // looks new by its identifier.
    SetID(Obj, nextJobID());
    try {
        TSQLObject3::Save(Obj, true);
    } catch (...) {
        // A failed insert leaves the job without an identifier again, so a repeated Save takes
        // this same path and draws a fresh number.
        SetID(Obj, 0);
        throw;
    }
}

// Only date_done is written, so the job's other columns keep what the table holds, even if Job
// carries older values.
void TdmVeltraUpdateBase::RecordRun(TpdVeltraUpdate *Job, TDateTime DateDone)
{
    TSQLParams params;
    TSQLParam *done = params.Add(QStringLiteral("date_done"));
    done->DataType = ftDateTime;
    done->Value = DateDone;
    TSQLParam *id = params.Add(QStringLiteral("job_id"));
    id->DataType = ftFloat;
    id->Precision = 18;
    id->Value = Job->GetID();
    // Comes before the update, so that the transaction is checked by the time the statement runs.
    SQLSession()->CheckTransaction();
    std::unique_ptr<QSqlQuery> q(SQLSession()->CreateQuery());
    SQLSession()->ExecSQL(q.get(),
                          QStringLiteral("update veltra_update set date_done=:date_done where veltra_update_id=:job_id"),
                          &params, nullptr);
    SQLSession()->ReleaseQuery(q.release());
    // The cached copy still has the old date, and Job itself isn't changed here; removing it comes
    // last, after the update has succeeded.
    RemoveFromCache(Job);
}
