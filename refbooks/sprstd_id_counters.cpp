#include "sprstd_id_counters.h"
#include "fw_dm_object.h"
#include "fw_pd_list.h"
#include "fw_pd_object.h"
#include "fw_sd_session.h"
#include "fw_sequences.h"
#include <QSet>
#include <QSqlQuery>
#include <memory>

namespace {

struct TMappedTable
{
    QString Table, Key;
    const QMetaObject *PDClass;
};

// The tables of the registered domain classes that have a mapper, once each.
QList<TMappedTable> mappedTables(TDMSession *Session)
{
    QList<TMappedTable> out;
    QSet<QString> seen;
    for (const QMetaObject *cls : GetPDClassList()) {
        TDMObject *dm = nullptr;
        try {
            dm = Session->GetDMObject(cls, true);
        } catch (...) {
        }
        if (!dm)
            continue;
        const QString table = dm->TableName().toUpper();
        const QString key = dm->KeyField();
        if (table.isEmpty() || key.isEmpty() || seen.contains(table))
            continue;
        seen.insert(table);
        out.append({table, key, cls});
    }
    return out;
}

// The first column of the first row of a statement of the database's own
// (names from the mappers, no user text); Fallback when it fails.
TObjectID firstValue(TDMSession *Session, const TMappedTable &T, const QString &Sql, TObjectID Fallback)
{
    const QString point = QStringLiteral("COUNTER_READ");
    Session->Savepoint(point);
    try {
        QSqlQuery *q = TPDList::OpenSQL(Session, T.PDClass, Sql, QStringLiteral("IdentifierCounters"));
        const TObjectID v = q && q->isValid() ? q->value(0).toLongLong() : Fallback;
        if (q)
            q->finish();
        Session->ReleaseSavepoint(point);
        return v;
    } catch (...) {
        Session->RollbackToSavepoint(point);
        return Fallback;
    }
}

// The table's highest key; 0 for a table the database does not have (yet).
TObjectID highestKey(TDMSession *Session, const TMappedTable &T)
{
    return firstValue(Session, T, QStringLiteral("select max(") + T.Key + QStringLiteral(") from ") + T.Table, 0);
}

bool isIdentifierCounter(const QString &Name)
{
    return Name == QLatin1String("OBJECTID") || Name.startsWith(QLatin1String("OBJECTID_"));
}

// Sets the counter Name to Value unless it stands higher; a missing row is made first.
void raiseCounter(TDMSession *Session, const QString &Name, TObjectID Value)
{
    if (Session->IncSequence(Name, 0) < Value)
        Session->SetSequence(Name, Value);
}

// Mode 2 takes identifiers from the Firebird generator S_<TABLE> of each
// table; one that exists is raised to High. A generator's step is outside
// the transaction, so it holds even when the settings are rolled back.
void raiseGenerators(TDMSession *Session, TObjectID High)
{
    for (const TMappedTable &t : mappedTables(Session)) {
        const QString name = QStringLiteral("S_") + t.Table;
        const QString exists =
            QStringLiteral("select count(*) from rdb$generators where rdb$generator_name = '%1'").arg(name);
        if (firstValue(Session, t, exists, 0) == 0)
            continue;
        const QString step = QStringLiteral("select gen_id(%1, %2) from rdb$database");
        const TObjectID now = firstValue(Session, t, step.arg(name).arg(0), High);
        if (now < High)
            firstValue(Session, t, step.arg(name).arg(High - now), 0);
    }
}

} // namespace

TObjectID HighestIdentifier(TDMSession *Session)
{
    TObjectID high = 0;
    for (const TMappedTable &t : mappedTables(Session))
        high = qMax(high, highestKey(Session, t));
    std::unique_ptr<TPDList> counters(
        TPDList::CreateAll(&TPDList::staticMetaObject, Session, &TpdSequenceCounter::staticMetaObject));
    for (int i = 0; i < counters->Count(); ++i) {
        auto *c = static_cast<TpdSequenceCounter *>(counters->Items(i));
        if (isIdentifierCounter(c->Name().toUpper()))
            high = qMax(high, c->FValue());
    }
    return high;
}

void MoveIdentifierCounters(TDMSession *Session, int Mode)
{
    if (Mode < 0 || Mode > 2)
        return;
    const TObjectID high = HighestIdentifier(Session);
    if (Mode == 2) {
        // Other database kinds keep their sequences to their administrators.
        auto *sd = qobject_cast<TSDSession *>(Session);
        if (sd && sd->ScriptVariant() == QLatin1String(".sqlib"))
            raiseGenerators(Session, high);
        return;
    }
    if (Mode == 0) {
        raiseCounter(Session, QStringLiteral("OBJECTID"), high);
        return;
    }
    for (const TMappedTable &t : mappedTables(Session))
        raiseCounter(Session, QStringLiteral("OBJECTID_") + t.Table, high);
}
