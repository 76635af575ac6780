/*
 * Stores numerators while their counters may be moving in the database. Ordinary updates leave the
 * counter column out, and a separate statement writes it only if Val differs from the value last
 * read or written. Rows without an identifier of their own are found by the name they were read
 * with, given a new identifier on saving, and only then treated like the others. ReadRow takes the
 * snapshot of name and value that all these decisions rest on, and the writing methods keep it
 * current.
 */
#include "sprstd_dm_sql_sequences.h"
#include "codepage.h"
#include <QSqlQuery>
#include <cmath>
#include <memory>

namespace {
// Shared by the column map and assignments(), so that the exclusion matches the mapped name. The
// SQL in writeChangedCounter and Renew spells the column out and must change along with it.
const QString kCounter = QStringLiteral("fvalue");

TSQLParam *addText(TSQLParams &Params, const QString &Name, const QString &Value)
{
    TSQLParam *p = Params.Add(Name);
    p->DataType = ftString;
    p->Value = Value;
    return p;
}
} // namespace

TdmSequences::TdmSequences(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdSequences::staticMetaObject;
    MapProperty(c, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    MapProperty(c, QStringLiteral("Val"), 0, 18, QString(), kCounter);
    MapProperty(c, QStringLiteral("DefVal"), 0, 18, QString(), QStringLiteral("defvalue"));
    MapProperty(c, QStringLiteral("TypeObject.ValueIndex"), 0, 2, QString(), QStringLiteral("ftype"));
    MapProperty(c, QStringLiteral("DatBeg"), 0, 0, QString(), QStringLiteral("dat_beg"));
    MapProperty(c, QStringLiteral("DatEnd"), 0, 0, QString(), QStringLiteral("dat_end"));
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

void TdmSequences::SelectByName(const QString &Name)
{
    Params().ParamByName(QStringLiteral("name"))->Value = upperWin1251(Name);
    RunSQL(SelectSQL() + QStringLiteral(" where upper(name)=:name"), nullptr, QStringLiteral("SelectByName"));
}

void TdmSequences::ReadRow(TPDObject *Obj)
{
    TSQLObject3::ReadRow(Obj);
    // Outside a read, the object's values aren't known to match the row, so the snapshot stays as
    // it was.
    if (!Reading())
        return;
    auto *s = static_cast<TpdSequences *>(Obj);
    s->SetStoredName(s->Name());
    s->SetStoredVal(s->Val());
}

QString TdmSequences::assignments()
{
    QStringList pairs;
    for (int i = 0; i < Params().Count(); ++i) {
        const QString &n = Params().Items(i)->Name;
        // Without this test a plain save would put back an old counter. If it was 41 when read and
        // documents have since moved it to 45, saving a new name would reset it to 41.
        if (n != kCounter)
            pairs << n + QStringLiteral("=:") + n;
    }
    return pairs.join(QLatin1Char(','));
}

QString TdmSequences::UpdateSQL()
{
    return QStringLiteral("update sequences set ") + assignments() + QStringLiteral(" where id=:ID");
}

int TdmSequences::exec(const QString &SQL, TpdSequences *S, const TSQLParams &Extra)
{
    WriteParams(S);
    TSQLParams params;
    // The parameters are copied into a local list because assignments() walks the mapper's own. An
    // extra such as new_value left there would turn up as a column in the next update.
    for (int i = 0; i < Params().Count(); ++i)
        *params.Add(Params().Items(i)->Name) = *Params().Items(i);
    for (int i = 0; i < Extra.Count(); ++i)
        *params.Add(Extra.Items(i)->Name) = *Extra.Items(i);
    SQLSession()->CheckTransaction();
    std::unique_ptr<QSqlQuery> q(SQLSession()->CreateQuery());
    SQLSession()->ExecSQL(q.get(), SQL, &params, S);
    // The count has to be read before the query is handed back. Qt reports -1 when it can't tell,
    // which callers testing for more than 0 take as no change.
    const int rows = q->numRowsAffected();
    SQLSession()->ReleaseQuery(q.release());
    return rows;
}

void TdmSequences::writeChangedCounter(TpdSequences *S)
{
    // Compared as whole numbers, so floating-point noise doesn't cause a write. Read as 41 and
    // still 41, nothing is sent and a database value of 45 survives; changed to 100, the counter
    // becomes 100.
    if (std::llround(S->Val()) == std::llround(S->StoredVal()))
        return;
    // Bound as a plain number: 0 is a value here, not a missing identifier.
    TSQLParams extra;
    TSQLParam *value = extra.Add(QStringLiteral("new_value"));
    value->DataType = ftFloat;
    value->Value = double(std::llround(S->Val()));
    exec(QStringLiteral("update sequences set fvalue=:new_value where id=:ID"), S, extra);
    // The written value becomes the new basis, so a second save without a change leaves the
    // counter alone.
    S->SetStoredVal(S->Val());
}

bool TdmSequences::takeOverSharedRow(TpdSequences *S)
{
    // No stored name means that the object wasn't read from a row, so there is nothing to take
    // over and the caller inserts.
    if (S->StoredName().isEmpty())
        return false;
    TSQLParams extra;
    addText(extra, QStringLiteral("stored_name"), upperWin1251(S->StoredName()));
    // Searches by the stored name because the user may have renamed the object while the row still
    // has the old name. The id condition keeps rows that already have their own identifier out of
    // it.
    return exec(QStringLiteral("update sequences set id=:ID,") + assignments() +
                    QStringLiteral(" where upper(name)=:stored_name and (id is null or id<=0)"),
                S, extra) > 0;
}

void TdmSequences::dropSharedRow(TpdSequences *S)
{
    if (S->StoredName().isEmpty())
        return;
    TSQLParams extra;
    addText(extra, QStringLiteral("stored_name"), upperWin1251(S->StoredName()));
    // The name has to select the row, since deleting by a shared identifier would hit other
    // counters too.
    exec(QStringLiteral("delete from sequences where upper(name)=:stored_name and (id is null or id<=0)"), S, extra);
    // With the name cleared, a later save inserts a new row and doesn't look for the deleted one.
    S->SetStoredName(QString());
}

void TdmSequences::InternalInsert(TPDObject *Obj)
{
    auto *s = static_cast<TpdSequences *>(Obj);
    if (takeOverSharedRow(s)) {
        // Comes after the takeover, because its statement finds the row by the identifier that the
        // takeover has just written.
        writeChangedCounter(s);
    } else {
        // A row of its own from the start: its counter begins at Val.
        TSQLObject3::InternalInsert(Obj);
        s->SetStoredVal(s->Val());
    }
    // Set last: takeOverSharedRow still needs the old name to find the row.
    s->SetStoredName(s->Name());
}

void TdmSequences::InternalUpdate(TPDObject *Obj)
{
    if (Obj->GetID() > 0) {
        TSQLObject3::InternalUpdate(Obj);
        writeChangedCounter(static_cast<TpdSequences *>(Obj));
        return;
    }
    // A shared identifier: the row gets one of its own.
    Obj->SetID(0);
    TDMObject::Save(Obj, false);
}

void TdmSequences::InternalDelete(TPDObject *Obj)
{
    if (Obj->GetID() > 0)
        TSQLObject3::InternalDelete(Obj);
    else
        dropSharedRow(static_cast<TpdSequences *>(Obj));
}

bool TdmSequences::Renew(TpdSequences *Numerator, bool Restart, TDateTime Today)
{
    if (Numerator->GetID() <= 0) {
        // A counter row without an identifier of its own is taken over first.
        Numerator->Save();
        return true;
    }
    TSQLParams extra;
    TSQLParam *day = extra.Add(QStringLiteral("renew_day"));
    day->DataType = ftDate;
    // Dates are day numbers with the time as the fraction, so 45000.75 becomes 45000 and the time
    // of day plays no part in the comparison.
    day->Value = std::floor(Today);
    // A counter without a value counts from 0, as a new one does.
    const bool renewed =
        exec(QStringLiteral("update sequences set dat_beg=:dat_beg,dat_end=:dat_end,owner=:owner,Changetime=:Changetime") +
                 (Restart ? QStringLiteral(",fvalue=coalesce(defvalue,0)") : QString()) +
                 QStringLiteral(" where id=:ID and (dat_end is null or dat_end<:renew_day)"),
             Numerator, extra) > 0;
    if (renewed)
        Numerator->SetModified(false);
    return renewed;
}
