/*
 * Implements a session that owns its tables and a mapper that turns objects into property rows
 * inside them. Writes call touch, which copies the tables before the first change; Rollback puts
 * the copy back and Commit drops it. Queries copy matching rows when opened, and InternalFetch
 * hands them out one by one. The factory uses this mapper for any class that has no registered
 * one.
 */
#include "mem_store.h"
#include "veltra_error.h"

namespace memstore {

// ---- TMemSession

void TMemSession::Connect()
{
    // Raises before the base call, so the base session never starts connecting.
    if (FailConnect)
        throw EVeltraError(QStringLiteral("TMemSession.Connect: connection refused"));
    TDMSession::Connect();
}

void TMemSession::touch()
{
    // Only the first call in a transaction takes the snapshot; a second would overwrite it with
    // tables already changed.
    if (m_inTransaction)
        return;
    // Qt containers share their data until one side changes, so this copy costs little by itself.
    m_snapshot = Tables;
    m_snapshotSequences = Sequences;
    m_inTransaction = true;
}

void TMemSession::CheckTransaction() { touch(); }

void TMemSession::Commit()
{
    m_inTransaction = false;
    m_snapshot.clear();
    m_snapshotSequences.clear();
    ++Commits;
    TDMSession::Commit();
}

void TMemSession::Rollback()
{
    // Outside a transaction the snapshot is empty, and restoring it would wipe every table.
    if (m_inTransaction) {
        Tables = m_snapshot;
        Sequences = m_snapshotSequences;
    }
    m_inTransaction = false;
    m_snapshot.clear();
    m_snapshotSequences.clear();
    ++Rollbacks;
    TDMSession::Rollback();
}

TObjectID TMemSession::IncSequence(const QString &Name, qint64 Increment)
{
    // Counters live outside the data transaction, like the service connection's.
    return Sequences[Name] += Increment;
}

// Gives numbers back only if nobody has moved the counter since. With the counter at 30, Decrement
// 10 and Expected 30 it becomes 20; if it already stands at 40 it stays there.
void TMemSession::DecSequence(const QString &Name, qint64 Decrement, TObjectID Expected)
{
    auto it = Sequences.find(Name);
    if (it != Sequences.end() && it.value() == Expected)
        it.value() -= Decrement;
}

void TMemSession::SetSequence(const QString &Name, TObjectID Value) { Sequences[Name] = Value; }

QString TMemSession::FormatSQLDate(TDateTime Date) const { return dt::dateToStr(Date); }

QString TMemSession::FormatSQLDateTime(TDateTime DateTime) const
{
    return QLatin1Char('\'') + dt::dateTimeToStr(DateTime) + QLatin1Char('\'');
}

// ---- TMemMapper

TMemRow TMemMapper::RowOf(const TPDObject *Obj)
{
    TMemRow row;
    const QMetaObject *m = Obj->metaObject();
    for (int i = 0; i < m->propertyCount(); ++i) {
        const QMetaProperty p = m->property(i);
        if (qstrcmp(p.name(), "objectName") == 0 || (p.metaType().flags() & QMetaType::PointerToQObject))
            continue;
        // ID is kept even when it is read-only because ReadRow restores it through SetID. Other
        // read-only properties are left out, as they could not be written back.
        if (p.isReadable() && (p.isWritable() || qstrcmp(p.name(), "ID") == 0))
            row.insert(QString::fromLatin1(p.name()), p.read(Obj));
    }
    return row;
}

// Setters run in key order, not declaration order. Keys without a matching writable property are
// ignored, and properties absent from the row keep the value Obj already has.
void TMemMapper::ReadRow(TPDObject *Obj, const TMemRow &Row)
{
    const QMetaObject *m = Obj->metaObject();
    for (auto it = Row.cbegin(); it != Row.cend(); ++it) {
        if (it.key() == QLatin1String("ID")) {
            Obj->SetID(it.value().toLongLong());
            continue;
        }
        const int idx = m->indexOfProperty(it.key().toLatin1().constData());
        if (idx >= 0 && m->property(idx).isWritable())
            m->property(idx).write(Obj, it.value());
    }
}

void TMemMapper::GetTableName(QString &Name) const
{
    // The table is the domain class the session made this mapper for.
    auto &mappers = Session()->Mappers();
    // Searches the session's mappers by value to find the key this one is filed under. If it is
    // not there the name is empty, and table() falls back to the object's class name.
    for (int i = 0; i < mappers.Count(); ++i)
        if (mappers.ValueAt(i) == this) {
            Name = mappers.KeyAt(i);
            return;
        }
    Name.clear();
}

// Creates the table on first use and returns a reference into the session's map, so changes
// through it are stored at once.
TMemTable &TMemMapper::table(const TPDObject *Obj)
{
    QString name = TableName();
    if (name.isEmpty())
        name = QString::fromLatin1(Obj->metaObject()->className());
    return MemSession()->Table(name);
}

bool TMemMapper::InternalLoad(TPDObject *Obj)
{
    const TMemTable &t = table(Obj);
    auto it = t.constFind(Obj->GetID());
    if (it == t.constEnd())
        return false;
    // Counts only rows found; a miss has already returned.
    ++MemSession()->Reads;
    ReadRow(Obj, it.value());
    return true;
}

void TMemMapper::InternalInsert(TPDObject *Obj)
{
    TMemSession *s = MemSession();
    // Runs before touch, so an exception raised here leaves no new transaction, row or count
    // behind.
    if (s->BeforeWrite)
        s->BeforeWrite(TableName(), Obj);
    // Must come before table(): a reference taken earlier would point into data the snapshot then
    // shares, and writing through it would change the snapshot too.
    s->touch();
    TMemTable &t = table(Obj);
    // The transaction is already open when this raises, so the caller still has to commit or roll
    // back.
    if (t.contains(Obj->GetID()))
        throw EVeltraError(QStringLiteral("TMemMapper.InternalInsert: ID %1 exists in %2").arg(Obj->GetID()).arg(TableName()));
    t.insert(Obj->GetID(), RowOf(Obj));
    ++s->Inserts;
}

void TMemMapper::InternalUpdate(TPDObject *Obj)
{
    TMemSession *s = MemSession();
    if (s->BeforeWrite)
        s->BeforeWrite(TableName(), Obj);
    s->touch();
    TMemTable &t = table(Obj);
    // Like an UPDATE: a missing row stays missing.
    if (t.contains(Obj->GetID()))
        t.insert(Obj->GetID(), RowOf(Obj));
    // Counts the call even when there was no row to change.
    ++s->Updates;
}

void TMemMapper::InternalDelete(TPDObject *Obj)
{
    TMemSession *s = MemSession();
    s->touch();
    table(Obj).remove(Obj->GetID());
    ++s->Deletes;
}

TObjectID TMemMapper::GetNextID()
{
    // Mode 0 uses one counter for all tables and mode 1 one per table. Other modes step by 1 on an
    // upper-case name, so table TpdFoo uses S_TPDFOO.
    switch (IDAllocation().Mode) {
    case 0:
        return Session()->IncSequence(QStringLiteral("OBJECTID"), EffectiveIDIncrement());
    case 1:
        return Session()->IncSequence(QStringLiteral("OBJECTID_") + TableName(), EffectiveIDIncrement());
    default:
        return Session()->IncSequence(QStringLiteral("S_") + TableName().toUpper(), 1);
    }
}

bool TMemMapper::InternalFetch(TPDObject *Obj)
{
    if (m_pos >= m_open.size())
        return false;
    ++MemSession()->Reads;
    // m_open holds copies of the rows, so changes made after the open call are not seen here.
    ReadRow(Obj, m_open.at(m_pos++));
    return true;
}

void TMemMapper::InternalAssign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo)
{
    for (int i = 0; i < TypeInfo->propertyCount(); ++i) {
        const QMetaProperty p = TypeInfo->property(i);
        if (qstrcmp(p.name(), "objectName") == 0 || (p.metaType().flags() & QMetaType::PointerToQObject))
            continue;
        if (p.isWritable())
            p.write(Dst, p.read(Src));
    }
}

void TMemMapper::InternalOpenAll()
{
    m_open = MemSession()->Table(TableName()).values();
    m_pos = 0;
}

void TMemMapper::InternalOpenWhere(const QString &Filter)
{
    // Raises instead of ignoring the text, since returning all rows would look like a successful
    // match.
    if (!Filter.trimmed().isEmpty())
        throw EVeltraError(QStringLiteral("TMemMapper.OpenWhere: SQL filters are not supported"));
    InternalOpenAll();
}

void TMemMapper::InternalCreateByFilterValues(const QString &PropNames, const QVariant &Values)
{
    QStringList names;
    ExtractFieldNames(PropNames, names);
    // Wraps a bare value given for a single name, so the loop below can pair names and values by
    // index.
    const QVariantList values = names.size() == 1 && Values.typeId() != QMetaType::QVariantList ? QVariantList{Values}
                                                                                                 : Values.toList();
    m_open.clear();
    m_pos = 0;
    const TMemTable &t = MemSession()->Table(TableName());
    for (const TMemRow &row : t) {
        bool match = true;
        for (int i = 0; i < names.size() && match; ++i)
            match = CompareVariants(row.value(names.at(i)), values.value(i)) == 0;
        if (match)
            m_open.append(row);
    }
}

int TMemMapper::InternalLock(TPDObject *Obj) { return table(Obj).contains(Obj->GetID()) ? lrLocked : lrMissing; }

// ---- TMemFactory

const QMetaObject *TMemFactory::GetDMClass(const QMetaObject *PDClass) const
{
    if (const QMetaObject *m = TDMObjectFactory::GetDMClass(PDClass))
        return m;
    return &TMemMapper::staticMetaObject;
}

TMemSession *TMemFactory::NewSession(const QString &UserName)
{
    auto *s = static_cast<TMemSession *>(CreateSession());
    s->UserName = UserName;
    // FailConnect is still false on a new session, so a test of a failed connection has to set it
    // and call Connect itself.
    s->Connect();
    return s;
}

} // namespace memstore
