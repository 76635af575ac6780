#include "flow_entry_cache.h"
#include "flow_pd_processes.h"
#include "fw_sd_session.h"
#include <QHash>
#include <QMutex>
#include <QSqlQuery>
#include <atomic>

namespace {

std::atomic<quint64> &writes()
{
    static std::atomic<quint64> count{0};
    return count;
}

struct TKept
{
    QList<TObjectID> Groups;
    quint64 Writes = 0;
    QByteArray Rows; // "id:version;" of every row of the process, by id
    std::shared_ptr<TpdProcessOutList> List;
};

struct TSessionKept
{
    QSqlQuery *Check = nullptr;
    QHash<TObjectID, TKept> ByProcess;
};

QMutex &guard()
{
    static QMutex m;
    return m;
}

QHash<TSDSession *, TSessionKept> &kept()
{
    static QHash<TSDSession *, TSessionKept> k;
    return k;
}

// A session's copies go with its connection: a new one may reach another
// database, and the lists belong to the session.
void forget(TSDSession *Session)
{
    TSessionKept gone;
    {
        QMutexLocker lock(&guard());
        gone = kept().take(Session);
    }
    if (gone.Check)
        Session->ReleaseQuery(gone.Check);
}

// Every row of the process with the transaction that wrote its current
// version: any committed insert, delete or change of a row changes it.
QByteArray rowVersions(TSDSession *Session, QSqlQuery *Check, TObjectID ProcessInID)
{
    TSQLParams params;
    params.Add(QStringLiteral("process_in_id"))->Value = qint64(ProcessInID);
    Session->ExecSQL(Check,
                     QStringLiteral("select id, rdb$record_version from flow_process_out "
                                    "where process_in_id = :process_in_id order by id"),
                     &params, nullptr);
    QByteArray rows;
    for (bool more = Check->isValid(); more; more = Session->NextRow(Check))
        rows += QByteArray::number(Check->value(0).toLongLong()) + ':' +
                QByteArray::number(Check->value(1).toLongLong()) + ';';
    Check->finish();
    return rows;
}

std::shared_ptr<TpdProcessOutList> readEntries(TDMSession *Session, TObjectID ProcessInID)
{
    return std::shared_ptr<TpdProcessOutList>(TpdProcessOutList::CreateByProcess(Session, ekAny, ProcessInID, false));
}

} // namespace

void ProcessEntriesWritten() { ++writes(); }

std::shared_ptr<TpdProcessOutList> CachedProcessEntries(TDMSession *Session, TObjectID ProcessInID)
{
    auto *sd = qobject_cast<TSDSession *>(Session);
    if (!sd || !sd->IsInterBase() || !sd->Connected())
        return readEntries(Session, ProcessInID);
    static const bool hooked = [] {
        TSDSession::AddDisconnectHook(forget);
        return true;
    }();
    Q_UNUSED(hooked);

    QSqlQuery *check = nullptr;
    {
        QMutexLocker lock(&guard());
        TSessionKept &s = kept()[sd];
        if (!s.Check)
            s.Check = sd->CreateQuery();
        check = s.Check;
    }
    // Read before the rows are compared: a change between the two is seen
    // on the next use.
    const quint64 written = writes();
    const QList<TObjectID> groups = CurrentUserGroupIDs();
    sd->CheckTransaction();
    const QByteArray rows = rowVersions(sd, check, ProcessInID);
    {
        QMutexLocker lock(&guard());
        const TKept &k = kept()[sd].ByProcess[ProcessInID];
        if (k.List && k.Writes == written && k.Groups == groups && k.Rows == rows)
            return k.List;
    }
    std::shared_ptr<TpdProcessOutList> list = readEntries(Session, ProcessInID);
    // The entries were read after the rows' versions: at worst they are newer
    // than the versions kept, and the next use reads them again.
    QMutexLocker lock(&guard());
    TKept &k = kept()[sd].ByProcess[ProcessInID];
    k.Groups = groups;
    k.Writes = written;
    k.Rows = rows;
    k.List = list;
    return list;
}
