#pragma once
// The persistence protocol between domain objects and the database: the mapper
// interface and its base with the identity cache, the session that owns the
// mappers, and the singleton factory pairing domain and mapper classes.
#include "fw_pd_object.h"
#include "veltra_error.h"
#include <QHash>

class QSqlQuery;
class TDMSession;

class IDMObject
{
public:
    virtual ~IDMObject() = default;
    virtual void SetID(TPDObject *Obj, TObjectID ID) = 0;
    virtual void Load(TPDObject *Obj) = 0;
    virtual void Save(TPDObject *Obj, bool ForceInsert) = 0;
    virtual void Delete(TPDObject *Obj) = 0;
    virtual bool NotEof() = 0;
    virtual bool Fetch(TPDObject *Obj) = 0;
    virtual void Assign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo) = 0;
    virtual void OpenAll() = 0;
    virtual void OpenWhere(const QString &Filter) = 0;
    virtual void CreateByFilterValues(const QString &PropNames, const QVariant &Values) = 0;
    virtual int Lock(TPDObject *Obj) = 0;
    virtual QSqlQuery *OpenSQL(const QString &SQL, const QString &Name) = 0;
    virtual void ExecSQL(QSqlQuery *DataSet, const QString &SQL, const QString &Name) = 0;
};

// Record lock results.
enum TLockResult { lrLocked = 0, lrError = 1, lrMissing = 2, lrChanged = 3 };

class TDMObject : public QObject, public IDMObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDMObject(TDMSession *Session);
    ~TDMObject() override;

    // IDMObject
    void SetID(TPDObject *Obj, TObjectID ID) override;
    void Load(TPDObject *Obj) override;
    void Save(TPDObject *Obj, bool ForceInsert) override;
    void Delete(TPDObject *Obj) override;
    bool NotEof() override { return InternalNotEof(); }
    bool Fetch(TPDObject *Obj) override;
    void Assign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo) override;
    void OpenAll() override { InternalOpenAll(); }
    void OpenWhere(const QString &Filter) override { InternalOpenWhere(Filter); }
    void CreateByFilterValues(const QString &PropNames, const QVariant &Values) override
    {
        InternalCreateByFilterValues(PropNames, Values);
    }
    int Lock(TPDObject *Obj) override { return InternalLock(Obj); }
    QSqlQuery *OpenSQL(const QString &SQL, const QString &Name) override { return InternalOpenSQL(SQL, Name); }
    void ExecSQL(QSqlQuery *DataSet, const QString &SQL, const QString &Name) override
    {
        InternalExecSQL(DataSet, SQL, Name);
    }

    // Operations the concrete mappers supply; the base raises.
    virtual bool InternalLoad(TPDObject *Obj);
    virtual void InternalInsert(TPDObject *Obj);
    virtual void InternalUpdate(TPDObject *Obj);
    virtual void InternalDelete(TPDObject *Obj);
    virtual TObjectID GetNextID();
    virtual bool InternalNotEof();
    virtual bool InternalFetch(TPDObject *Obj);
    virtual void InternalAssign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo);
    // The stored columns of Src into Dst, for the identity cache: a row read
    // needs no more. The base copies as InternalAssign does.
    virtual void InternalCopyRow(TPDObject *Dst, const TPDObject *Src);
    virtual void InternalOpenAll();
    virtual void InternalOpenWhere(const QString &Filter);
    virtual void CreateByFilterEx(const QStringList &Fields, const QString &Filter);
    virtual void InternalCreateByFilterValues(const QString &PropNames, const QVariant &Values);
    virtual void Commit() { ClearCache(); }
    virtual void Rollback() { ClearCache(); }
    virtual void ClearCache();
    virtual int InternalLock(TPDObject *Obj);
    virtual void GetTableName(QString &Name) const;
    virtual void GetKeyField(QString &Name) const;
    virtual QSqlQuery *InternalOpenSQL(const QString &SQL, const QString &Name);
    virtual void InternalExecSQL(QSqlQuery *DataSet, const QString &SQL, const QString &Name);
    virtual void Prepare() {}

    QString TableName() const { QString n; GetTableName(n); return n; }
    QString KeyField() const { QString n; GetKeyField(n); return n; }

    // Identity cache.
    void CacheObject(TPDObject *Obj);
    bool LoadFromCache(TPDObject *Obj);
    void RemoveFromCache(TPDObject *Obj);
    void LoadAllToCache(const QMetaObject *PDClass);
    bool CacheComplete() const { return m_cacheComplete; }
    void SetCacheComplete(bool v) { m_cacheComplete = v; }
    int CacheCount() const { return m_cache.Count(); }

    int ImportMode() const { return m_importMode; }
    void SetImportMode(int Mode) { m_importMode = Mode; }

    TDMSession *Session() const { return m_session; }

protected:
    [[noreturn]] void abstractError(const char *op) const;

private:
    void copyRow(TPDObject *Dst, const TPDObject *Src);

    TDMSession *m_session;
    TSparseOIDArray<TPDObject> m_cache;
    bool m_cacheComplete = false;
    int m_importMode = 0;
};

// Progress of a long operation; Percent is -1 when the total is not known,
// and an empty Text ends the progress display.
using TProgressEvent = std::function<void(TFWObject *Sender, const QString &Text, int Count, int Percent, bool &Cancel)>;

class TDMSession : public TFWObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDMSession(TFWObject *AOwner = nullptr);
    ~TDMSession() override;

    virtual void Connect();
    virtual void Disconnect();
    void SetConnected(bool Value);
    bool Connected() const { return m_connected; }
    // Counts what may have taken back this session's writes (a rollback, to
    // a savepoint too, a lost connection): rows remembered as written before
    // are not known any more.
    quint64 UndoCount() const { return m_undoCount; }
    void NoteUndo() { ++m_undoCount; }
    virtual void CheckTransaction() {}
    virtual void Commit();
    virtual void Rollback();
    // A named point of the open transaction (opened when there is none).
    // RollbackToSavepoint undoes what the transaction did after it, its row
    // locks included, and keeps the rest; ReleaseSavepoint forgets the point
    // and keeps what came after it. A name the transaction no longer knows
    // (it ended since) is ignored. Sessions without transactions do nothing.
    virtual void Savepoint(const QString &Name) {}
    virtual void RollbackToSavepoint(const QString &Name) {}
    virtual void ReleaseSavepoint(const QString &Name) {}
    // Whether the open transaction has the point and it was not released.
    virtual bool SavepointOpen(const QString &Name) const { return false; }
    virtual void ClearCache();
    virtual TObjectID IncSequence(const QString &Name, qint64 Increment);
    virtual void DecSequence(const QString &Name, qint64 Decrement, TObjectID Expected);
    virtual void SetSequence(const QString &Name, TObjectID Value);
    virtual QString FormatSQLDate(TDateTime Date) const;
    virtual QString FormatSQLDateTime(TDateTime DateTime) const;

    // Names the database this session works on; sessions on one database
    // share its identifier block. Until a concrete session names its
    // database, every session counts as a database of its own.
    const QString &DatabaseKey() const { return m_databaseKey; }
    // Forgets the identifier block of this session's database.
    void ResetIDBlock();

    TDMObject *GetDMObject(const QMetaObject *PDClass, bool Quiet = false);
    TDMObject *GetDMObjectByObject(const TPDObject *Obj);
    void DoProgress(const QString &Text, int Count, int Percent, bool &Cancel);
    // The session's mappers by the name of the class each was made for.
    const TSparseStringArray<TDMObject> &Mappers() const { return m_mappers; }
    // Frees every mapper; the next GetDMObject makes them anew.
    void ClearMappers();

    QStringList Params;
    QString UserName;
    TProgressEvent OnProgress;

protected:
    [[noreturn]] void abstractError(const char *op) const;
    // Mappers in the order of their class names, for walking them.
    QList<TDMObject *> mapperList() const;
    void SetDatabaseKey(const QString &Key) { m_databaseKey = Key; }

private:
    TSparseStringArray<TDMObject> m_mappers;
    // The mapper of each class asked for, by its meta-object: the same as
    // m_mappers gives for the class's name, found without making the name.
    QHash<const QMetaObject *, TDMObject *> m_byClass;
    bool m_connected = false;
    quint64 m_undoCount = 0;
    QString m_databaseKey;
};

// Objects kept by the cached accessors of system constants; freed at every disconnect.
QList<TFWObject *> &CachedReferenceObjects();
void FreeCachedReferenceObjects();

// Mode 0 hands out identifiers from blocks taken from a database's shared
// counter: the next identifier and the end of the current block. A burst of
// new objects takes several blocks in one move of the counter; Reserved counts
// those still waiting after the current one.
struct TIDBlock
{
    TObjectID NextID = 0;
    TObjectID BlockEnd = 0;
    int Reserved = 0;
    int Burst = 1;          // blocks taken at the last move
    qint64 TakenAt = 0;     // when, on the monotonic clock (ms); 0 never
};

// Process-wide identifier allocation: the settings read at login, and one
// block per database, so that a block taken from one database is never spent
// in another (an exchange session, a login into another database).
struct TIDAllocation
{
    int Mode = 0;            // USE_SEPARETE_ID: 0 shared blocks, 1 and 2 per table
    qint64 Increment = 0;    // INC_OBJECT_ID; 0 means unset
    QHash<QString, TIDBlock> Blocks;  // by TDMSession::DatabaseKey

    TIDBlock &BlockOf(const QString &DatabaseKey) { return Blocks[DatabaseKey]; }
};
TIDAllocation &IDAllocation();
// Forgets every block: the next new object of any database takes a fresh
// block from its counter. A login calls it (the counter may have been
// restored or changed elsewhere while this process kept its block).
void ResetIDBlocks();
// The increment in force: INC_OBJECT_ID, or 1000 when unset.
qint64 EffectiveIDIncrement();

class TDMObjectFactory : public TFWObject
{
    Q_OBJECT
public:
    // Constructing a factory directly is refused: use Instance().
    Q_INVOKABLE explicit TDMObjectFactory(TFWObject *AOwner = nullptr);
    ~TDMObjectFactory() override;

    static TDMObjectFactory *AccessInstance(int Request);
    static TDMObjectFactory *Instance() { return AccessInstance(1); }
    static void ReleaseInstance() { delete AccessInstance(0); }

    virtual void Shutdown();
    void RegisterClasses(const QMetaObject *PDClass, const QMetaObject *DMClass);
    template <class PD, class DM> void RegisterClasses() { RegisterClasses(&PD::staticMetaObject, &DM::staticMetaObject); }
    virtual const QMetaObject *GetDMClass(const QMetaObject *PDClass) const;
    virtual const QMetaObject *SessionClass() const { return &TDMSession::staticMetaObject; }
    virtual TDMSession *CreateSession();
    const TSparseStringCArray &ClassMap() const { return m_classes; }

protected:
    TDMObjectFactory(TFWObject *AOwner, const QMetaObject *ConcreteClass);

    template <class F> static F *accessInstanceOf(F *&storage, int Request)
    {
        switch (Request) {
        case 0:
            return storage;
        case 1:
            if (!storage) {
                s_constructing = true;
                try {
                    storage = new F(nullptr);
                } catch (...) {
                    s_constructing = false;
                    throw;
                }
                storage->m_instanceSlot = reinterpret_cast<TDMObjectFactory **>(&storage);
            }
            return storage;
        case 2:
            storage = nullptr;
            return nullptr;
        default:
            throw EVeltraError(QStringLiteral("Illegal request %1 in AccessInstance").arg(Request));
        }
    }

private:
    static inline bool s_constructing = false;
    TDMObjectFactory **m_instanceSlot = nullptr;
    TSparseStringCArray m_classes;
};

// Declares the single instance of a factory class with storage of its own.
#define VELTRA_FACTORY_INSTANCE(Class)                                                                 \
public:                                                                                                \
    static Class *AccessInstance(int Request)                                                          \
    {                                                                                                  \
        static Class *storage = nullptr;                                                               \
        return accessInstanceOf<Class>(storage, Request);                                              \
    }                                                                                                  \
    static Class *Instance() { return AccessInstance(1); }                                             \
    static void ReleaseInstance() { delete AccessInstance(0); }
