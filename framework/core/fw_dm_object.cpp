/*
 * Moves domain objects between memory and the database through one mapper per class, and gives new
 * objects their identifiers. The factory pairs domain classes with mapper classes and creates
 * sessions; a session makes a mapper when a class is first asked for and keeps it under the class
 * name. A mapper's Load, Save, Delete and Fetch wrap the Internal operations of the concrete
 * mappers with loading flags, identifiers and an identity cache of copies. Identifier blocks and
 * cached reference objects are process-wide. The factory must know a class before GetDMObject can
 * make its mapper.
 */
#include "fw_dm_object.h"
#include "veltra_error.h"
#include <QDeadlineTimer>

namespace {
QString clsName(const QObject *o) { return QString::fromLatin1(o->metaObject()->className()); }

// Keeps a flag of an object on for one scope, so that an exception cannot leave it on. The
// destructor sets false, not the former value, so guards of one flag must not be nested on the
// same object.
struct FlagGuard
{
    TPDObject *o;
    void (TPDObject::*set)(bool);
    FlagGuard(TPDObject *obj, void (TPDObject::*setter)(bool)) : o(obj), set(setter) { (o->*set)(true); }
    ~FlagGuard() { (o->*set)(false); }
};
} // namespace

// ---- TDMObject

TDMObject::TDMObject(TDMSession *Session) : m_session(Session)
{
    if (!Session)
        throw EVeltraError(clsName(this) + QStringLiteral(".Create: no Session assigned!"));
}

TDMObject::~TDMObject() { ClearCache(); }

void TDMObject::abstractError(const char *op) const
{
    throw EVeltraError(QStringLiteral("%1.%2: abstract operation called").arg(clsName(this), QLatin1String(op)));
}

// abstractError is declared [[noreturn]], which is why the operations with a result have no return
// statement.
bool TDMObject::InternalLoad(TPDObject *) { abstractError("InternalLoad"); }
void TDMObject::InternalInsert(TPDObject *) { abstractError("InternalInsert"); }
void TDMObject::InternalUpdate(TPDObject *) { abstractError("InternalUpdate"); }
void TDMObject::InternalDelete(TPDObject *) { abstractError("InternalDelete"); }
TObjectID TDMObject::GetNextID() { abstractError("GetNextID"); }
bool TDMObject::InternalNotEof() { abstractError("InternalNotEof"); }
bool TDMObject::InternalFetch(TPDObject *) { abstractError("InternalFetch"); }
void TDMObject::InternalAssign(TPDObject *, const TPDObject *, const QMetaObject *) { abstractError("InternalAssign"); }
void TDMObject::InternalOpenAll() { abstractError("InternalOpenAll"); }
void TDMObject::InternalOpenWhere(const QString &) { abstractError("InternalOpenWhere"); }
void TDMObject::CreateByFilterEx(const QStringList &, const QString &) { abstractError("CreateByFilterEx"); }
void TDMObject::InternalCreateByFilterValues(const QString &, const QVariant &) { abstractError("InternalCreateByFilterValues"); }
int TDMObject::InternalLock(TPDObject *) { abstractError("InternalLock"); }
void TDMObject::GetTableName(QString &) const { abstractError("GetTableName"); }
void TDMObject::GetKeyField(QString &) const { abstractError("GetKeyField"); }
QSqlQuery *TDMObject::InternalOpenSQL(const QString &, const QString &) { abstractError("InternalOpenSQL"); }
void TDMObject::InternalExecSQL(QSqlQuery *, const QString &, const QString &) { abstractError("InternalExecSQL"); }

void TDMObject::SetID(TPDObject *Obj, TObjectID ID)
{
    Obj->SetID(ID);
    Obj->IDChanged();
}

// The caller sets the ID first; an ID of 0 afterwards means no such row was found. A complete
// cache stands for the whole table, so a miss there ends the search without asking the database.
void TDMObject::Load(TPDObject *Obj)
{
    Obj->SetLoading(true);
    try {
        if (!LoadFromCache(Obj)) {
            if (m_cacheComplete || !InternalLoad(Obj))
                Obj->SetID(0);
            else
                CacheObject(Obj);
        }
    } catch (...) {
        Obj->SetLoading(false);
        Obj->SetModified(false);
        throw;
    }
    Obj->SetLoading(false);
    Obj->SetModified(false);
}

// An object without an ID gets one and is inserted, one with an ID is updated. ForceInsert inserts
// the object under the ID it already carries.
void TDMObject::Save(TPDObject *Obj, bool ForceInsert)
{
    if (ForceInsert) {
        InternalInsert(Obj);
    } else if (Obj->HasID()) {
        InternalUpdate(Obj);
    } else {
        TIDAllocation &a = IDAllocation();
        if (a.Mode != 0) {
            SetID(Obj, GetNextID());
        } else {
            // b refers into the Blocks hash: nothing called while it is in use may add or remove
            // blocks, as that can invalidate the reference.
            TIDBlock &b = a.BlockOf(m_session->DatabaseKey());
            // Identifiers run from NextID in steps of the increment and stop before BlockEnd. With
            // an increment of 1000, a block from 51000 to 61000 gives ten, 51000 to 60000. A new
            // block has 0 in both fields and so takes a move at once.
            if (b.NextID >= b.BlockEnd) {
                const qint64 inc = EffectiveIDIncrement();
                if (b.Reserved > 0) {
                    // The next block of the last move, laid out as a move of
                    // its own would have placed it.
                    b.NextID = b.BlockEnd + inc;
                    // NextID is worked out from the old BlockEnd, so it has to be set first: after
                    // a block ending at 61000 the next runs from 62000 to 72000.
                    b.BlockEnd += 11 * inc;
                    --b.Reserved;
                } else {
                    // Each block moves the shared counter on by eleven steps:
                    // it starts one step past the old value and ends ten steps
                    // further, as two moves of one and of ten steps would place
                    // it, but in one short transaction, so no other user's move
                    // falls between the two. Blocks used up within a second
                    // (an import, a run of generated documents) make the next
                    // move take at least twice as many, as many as about a
                    // twentieth of a second of such saving uses, up to 1024:
                    // each move is a commit of its own, about a millisecond,
                    // which would otherwise cost more than the inserts.
                    const qint64 now = QDeadlineTimer::current().deadline();
                    // At least 1, because the burst formula divides by it.
                    const qint64 elapsed = qMax<qint64>(now - b.TakenAt, 1);
                    // With Burst 4, a move 100 ms after the last takes the larger of 8 and 4 * 50
                    // / 100 = 2, so 8 blocks; with Burst 1 after 10 ms it takes the larger of 2
                    // and 5, so 5.
                    b.Burst = b.TakenAt != 0 && elapsed < 1000
                                  ? int(qMin<qint64>(qMax<qint64>(b.Burst * 2, b.Burst * 50 / elapsed), 1024))
                                  : 1;
                    b.TakenAt = now;
                    // GetNextID takes no step, so the step is passed through the process-wide
                    // Increment. It is put back on both paths; otherwise EffectiveIDIncrement
                    // would give the size of the move as the distance between identifiers.
                    auto advance = [&](qint64 step) {
                        const qint64 saved = a.Increment;
                        a.Increment = step;
                        try {
                            const TObjectID value = GetNextID();
                            a.Increment = saved;
                            return value;
                        } catch (...) {
                            a.Increment = saved;
                            throw;
                        }
                    };
                    const qint64 move = 11 * inc * b.Burst;
                    TObjectID end = advance(move);
                    if (end == move) {
                        // A counter row made just now starts at 1 and the move
                        // returned only its step: move it past one block.
                        end = advance(10 * inc);
                        b.NextID = inc;
                        b.BlockEnd = end;
                        b.Reserved = 0;
                    } else {
                        // With an increment of 1000, a counter at 50000 and a burst of 2, the move
                        // of 22000 returns 72000. The current block becomes 51000 to 61000, and
                        // the one left in reserve will run from 62000 to 72000.
                        b.NextID = end - move + inc;
                        b.BlockEnd = b.NextID + 10 * inc;
                        b.Reserved = b.Burst - 1;
                    }
                }
            }
            SetID(Obj, b.NextID);
            // The block moves on before the insert is tried, so an identifier whose insert fails
            // is skipped, not handed out again.
            b.NextID += EffectiveIDIncrement();
        }
        try {
            InternalInsert(Obj);
        } catch (...) {
            // Save chooses between insert and update by HasID. With the ID kept, a second attempt
            // would update a row that was not inserted.
            SetID(Obj, 0);
            throw;
        }
    }
    RemoveFromCache(Obj);
    // The saved object has just left the cache; a cache still marked complete would make Load
    // report it as missing.
    m_cacheComplete = false;
}

// An object without an ID is ignored. The cache may stay complete here, since the entry and the
// row go together.
void TDMObject::Delete(TPDObject *Obj)
{
    if (!Obj->HasID())
        return;
    InternalDelete(Obj);
    RemoveFromCache(Obj);
}

// Unlike Load, this neither consults nor fills the identity cache.
bool TDMObject::Fetch(TPDObject *Obj)
{
    bool r = false;
    Obj->SetLoading(true);
    try {
        r = InternalFetch(Obj);
    } catch (...) {
        Obj->SetLoading(false);
        Obj->SetModified(false);
        throw;
    }
    Obj->SetLoading(false);
    Obj->SetModified(false);
    return r;
}

// Owner and change time are set last, so that the source's values stand whatever InternalAssign
// did to them. The ID goes straight to the object, without the IDChanged call that the mapper's
// SetID makes.
void TDMObject::Assign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo)
{
    FlagGuard g(Dst, &TPDObject::SetAssigning);
    Dst->ForgetStoredRow();
    Dst->SetID(Src->GetID());
    InternalAssign(Dst, Src, TypeInfo);
    Dst->SetOwner(Src->GetOwner());
    Dst->SetChangeTime(Src->GetChangeTime());
}

void TDMObject::InternalCopyRow(TPDObject *Dst, const TPDObject *Src) { InternalAssign(Dst, Src, Dst->metaObject()); }

void TDMObject::copyRow(TPDObject *Dst, const TPDObject *Src)
{
    FlagGuard g(Dst, &TPDObject::SetAssigning);
    Dst->ForgetStoredRow();
    Dst->SetID(Src->GetID());
    InternalCopyRow(Dst, Src);
    Dst->SetOwner(Src->GetOwner());
    Dst->SetChangeTime(Src->GetChangeTime());
}

void TDMObject::ClearCache()
{
    m_cache.Clear();
    m_cacheComplete = false;
}

// Stores a copy, so the caller keeps Obj. A missing change time is filled in on Obj itself, and an
// existing copy gives way only to a newer object; at equal times it stays.
void TDMObject::CacheObject(TPDObject *Obj)
{
    if (Obj->GetChangeTime() == 0)
        Obj->SetChangeTime(dt::now());
    TPDObject *copy = m_cache.Get(Obj->GetID());
    if (!copy) {
        std::unique_ptr<TPDObject> made(TPDObject::Create(Obj->metaObject(), m_session));
        copyRow(made.get(), Obj);
        m_cache.Put(Obj->GetID(), made.release());
    } else if (Obj->GetChangeTime() > copy->GetChangeTime()) {
        copyRow(copy, Obj);
    }
}

// True means that Obj needs no query, not that something was copied. With an own time of 5, a
// cached time of 8 overwrites Obj, while 5 or 3 leaves it as it is. Two zero times tell nothing
// about age, so the copy is taken.
bool TDMObject::LoadFromCache(TPDObject *Obj)
{
    TPDObject *copy = m_cache.Get(Obj->GetID());
    if (!copy)
        return false;
    const TDateTime own = Obj->GetChangeTime(), cached = copy->GetChangeTime();
    if (own < cached || (own == 0 && cached == 0))
        copyRow(Obj, copy);
    return true;
}

void TDMObject::RemoveFromCache(TPDObject *Obj) { m_cache.Remove(Obj->GetID()); }

// The complete mark is set after the last row. If a fetch fails midway it stays false, and Load
// still asks the database for what the cache lacks.
void TDMObject::LoadAllToCache(const QMetaObject *PDClass)
{
    ClearCache();
    InternalOpenAll();
    for (;;) {
        std::unique_ptr<TPDObject> o(TPDObject::Create(PDClass, m_session));
        bool got;
        {
            // The inner scope turns the loading flag off before the object is handed to the cache.
            FlagGuard g(o.get(), &TPDObject::SetLoading);
            got = InternalFetch(o.get());
        }
        if (!got)
            break;
        o->SetModified(false);
        const TObjectID id = o->GetID();
        m_cache.Put(id, o.release());
    }
    m_cacheComplete = true;
}

// ---- TDMSession

TDMSession::TDMSession(TFWObject *AOwner) : TFWObject(AOwner)
{
    // Gives "session:1", "session:2" and so on, so that sessions share no identifier block until
    // SetDatabaseKey names a common database.
    static quint64 serial = 0;
    m_databaseKey = QStringLiteral("session:") + QString::number(++serial);
}

void TDMSession::ResetIDBlock() { IDAllocation().Blocks.remove(m_databaseKey); }

// Virtual calls made here reach this class's own versions, so a derived session must close its
// connection in its own destructor. The mappers go last because Disconnect still walks them to
// clear their caches.
TDMSession::~TDMSession()
{
    ClearCache();
    if (m_connected)
        Disconnect();
    ClearMappers();
}

void TDMSession::ClearMappers()
{
    // This index holds bare pointers to the mappers, so it is emptied before they are freed.
    m_byClass.clear();
    m_mappers.Clear();
}

void TDMSession::abstractError(const char *op) const
{
    throw EVeltraError(QStringLiteral("%1.%2: abstract operation called").arg(clsName(this), QLatin1String(op)));
}

// Returns a separate list, so a mapper made during a walk does not shift the positions.
QList<TDMObject *> TDMSession::mapperList() const
{
    QList<TDMObject *> r;
    for (int i = 0; i < m_mappers.Count(); ++i)
        r.append(m_mappers.ValueAt(i));
    return r;
}

void TDMSession::Connect()
{
    m_connected = true;
    NoteUndo();
}

// The reference objects are shared by the process: disconnecting one session frees them for the
// others too.
void TDMSession::Disconnect()
{
    m_connected = false;
    NoteUndo();
    ClearCache();
    FreeCachedReferenceObjects();
}

void TDMSession::SetConnected(bool Value)
{
    if (Value == m_connected)
        return;
    if (Value)
        Connect();
    else
        Disconnect();
}

void TDMSession::Commit()
{
    for (TDMObject *m : mapperList())
        m->Commit();
}

void TDMSession::Rollback()
{
    // Counted before the mappers are called, so the rollback is noted even if one of them raises.
    NoteUndo();
    for (TDMObject *m : mapperList())
        m->Rollback();
}

void TDMSession::ClearCache()
{
    for (TDMObject *m : mapperList())
        m->ClearCache();
}

TObjectID TDMSession::IncSequence(const QString &, qint64) { abstractError("IncSequence"); }
void TDMSession::DecSequence(const QString &, qint64, TObjectID) { abstractError("DecSequence"); }
void TDMSession::SetSequence(const QString &, TObjectID) { abstractError("SetSequence"); }
QString TDMSession::FormatSQLDate(TDateTime) const { abstractError("FormatSQLDate"); }
QString TDMSession::FormatSQLDateTime(TDateTime) const { abstractError("FormatSQLDateTime"); }

// Looks up the meta-object first, then the class name, which also serves a second meta-object of
// the same name. Quiet silences a class without a mapper class; a session whose parent is not a
// factory raises either way.
TDMObject *TDMSession::GetDMObject(const QMetaObject *PDClass, bool Quiet)
{
    if (TDMObject *m = m_byClass.value(PDClass))
        return m;
    const QString name = QString::fromLatin1(PDClass->className());
    if (TDMObject *m = m_mappers.Get(name)) {
        m_byClass.insert(PDClass, m);
        return m;
    }
    auto *factory = qobject_cast<TDMObjectFactory *>(Parent());
    if (!factory)
        throw EVeltraError(QStringLiteral("Object factory not assigned"));
    const QMetaObject *dmClass = factory->GetDMClass(PDClass);
    if (!dmClass) {
        if (Quiet)
            return nullptr;
        throw EVeltraError(QStringLiteral("%1.GetDMObject: no DMClass assigned for %2!").arg(clsName(this), name));
    }
    // newInstance finds only constructors marked Q_INVOKABLE, so a mapper class must declare one
    // taking TDMSession*. Without it the result is null and the check below raises.
    QObject *o = dmClass->newInstance(Q_ARG(TDMSession *, this));
    auto *m = qobject_cast<TDMObject *>(o);
    if (!m) {
        delete o;
        throw EVeltraError(QStringLiteral("%1 has no constructor (TDMSession*)").arg(QLatin1String(dmClass->className())));
    }
    // Runs before the mapper is registered, so a request for the same class from inside Prepare
    // makes another one.
    m->Prepare();
    // A mapper of the name made meanwhile (by the new one's preparation) is
    // replaced and freed: nothing may find it by its class any more.
    if (TDMObject *replaced = m_mappers.Get(name))
        m_byClass.removeIf([replaced](const auto &it) { return it.value() == replaced; });
    m_mappers.Put(name, m);
    m_byClass.insert(PDClass, m);
    return m;
}

TDMObject *TDMSession::GetDMObjectByObject(const TPDObject *Obj)
{
    if (!Obj)
        throw EVeltraError(clsName(this) + QStringLiteral(".GetDMObject: no PDObject assigned!"));
    return GetDMObject(Obj->metaObject(), false);
}

void TDMSession::DoProgress(const QString &Text, int Count, int Percent, bool &Cancel)
{
    if (OnProgress)
        OnProgress(this, Text, Count, Percent, Cancel);
}

QList<TFWObject *> &CachedReferenceObjects()
{
    static QList<TFWObject *> list;
    return list;
}

void FreeCachedReferenceObjects()
{
    QList<TFWObject *> &l = CachedReferenceObjects();
    const QList<TFWObject *> items = l;
    // Emptied before the deletes, so that a destructor reaching for the list finds no half-freed
    // objects in it.
    l.clear();
    qDeleteAll(items);
}

TIDAllocation &IDAllocation()
{
    static TIDAllocation a;
    return a;
}

void ResetIDBlocks() { IDAllocation().Blocks.clear(); }

qint64 EffectiveIDIncrement()
{
    // During a move of the counter in Save this gives the size of the move, so Save reads the
    // increment beforehand.
    const qint64 inc = IDAllocation().Increment;
    return inc == 0 ? 1000 : inc;
}

// ---- TDMObjectFactory

TDMObjectFactory::TDMObjectFactory(TFWObject *AOwner) : TDMObjectFactory(AOwner, &staticMetaObject) {}

// accessInstanceOf raises s_constructing just before it creates the instance. It is lowered here
// at once, so that one permission covers one construction.
TDMObjectFactory::TDMObjectFactory(TFWObject *AOwner, const QMetaObject *ConcreteClass) : TFWObject(AOwner)
{
    if (!s_constructing)
        throw EVeltraError(QStringLiteral("Access class %1 through Instance only").arg(QLatin1String(ConcreteClass->className())));
    s_constructing = false;
}

TDMObjectFactory::~TDMObjectFactory()
{
    // Only the object standing in its slot shuts down; after request 2 has emptied the slot, this
    // is skipped. The slot is cleared after Shutdown, so Instance() called meanwhile still finds
    // this object and makes no second one.
    if (m_instanceSlot && *m_instanceSlot == this) {
        Shutdown();
        *m_instanceSlot = nullptr;
    }
}

// Request 0 returns the instance or null, 1 creates it when needed, 2 forgets it without deleting
// it; other values raise.
TDMObjectFactory *TDMObjectFactory::AccessInstance(int Request)
{
    static TDMObjectFactory *storage = nullptr;
    return accessInstanceOf<TDMObjectFactory>(storage, Request);
}

void TDMObjectFactory::Shutdown()
{
    // From here on sessions can still use the mappers they have, but this class's GetDMClass finds
    // none for new classes.
    m_classes.Clear();
    for (TFWObject *c : ChildList())
        if (auto *s = qobject_cast<TDMSession *>(c))
            if (s->Connected())
                s->Disconnect();
}

void TDMObjectFactory::RegisterClasses(const QMetaObject *PDClass, const QMetaObject *DMClass)
{
    const QString name = QString::fromLatin1(PDClass->className());
    if (m_classes.Get(name))
        throw EVeltraError(QStringLiteral("%1.RegisterClasses: %2 already registered!").arg(clsName(this), name));
    m_classes.Put(name, DMClass);
}

// Matches the exact class name without trying base classes, so a derived domain class needs a
// registration of its own.
const QMetaObject *TDMObjectFactory::GetDMClass(const QMetaObject *PDClass) const
{
    return m_classes.Get(QString::fromLatin1(PDClass->className()));
}

TDMSession *TDMObjectFactory::CreateSession()
{
    // The cast is unchecked: SessionClass must name TDMSession or a descendant. The factory is
    // passed as owner because GetDMObject expects it as the session's parent.
    return static_cast<TDMSession *>(CreateFWObject(SessionClass(), this));
}
