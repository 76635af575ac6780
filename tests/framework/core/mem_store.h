#pragma once
// An in-memory "database" for tests: a session keeps one table per domain
// class (rows of the class's published non-object properties, keyed by ID),
// its sequences in a map, and a transaction as a snapshot that Rollback
// restores. The mapper serves any domain class and counts what it does.
//
//   auto *s = memstore::TMemFactory::Instance()->NewSession();
//   ... objects under s, s->Commit(), s->Table("TpdFoo"), s->Reads ...
//   delete s;
#include "fw_dm_object.h"
#include "fw_pd_list.h"
#include <QMap>
#include <QVariantMap>
#include <functional>

namespace memstore {

using TMemRow = QVariantMap;
using TMemTable = QMap<TObjectID, TMemRow>;

class TMemSession : public TDMSession
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMemSession(TFWObject *AOwner = nullptr) : TDMSession(AOwner) {}

    void Connect() override;
    void CheckTransaction() override;
    void Commit() override;
    void Rollback() override;
    TObjectID IncSequence(const QString &Name, qint64 Increment) override;
    void DecSequence(const QString &Name, qint64 Decrement, TObjectID Expected) override;
    void SetSequence(const QString &Name, TObjectID Value) override;
    QString FormatSQLDate(TDateTime Date) const override;
    QString FormatSQLDateTime(TDateTime DateTime) const override;

    // Rows of the table of a domain class (its class name).
    TMemTable &Table(const QString &ClassName) { return Tables[ClassName]; }
    bool InTransaction() const { return m_inTransaction; }

    QMap<QString, TMemTable> Tables;
    QMap<QString, TObjectID> Sequences;

    // Counters: rows read (loads and fetched rows) and rows written.
    int Reads = 0, Inserts = 0, Updates = 0, Deletes = 0;
    int Commits = 0, Rollbacks = 0;

    // Knobs for failure paths: Connect raises while FailConnect is set; a
    // write calls BeforeWrite first (raise there to make a save fail).
    bool FailConnect = false;
    std::function<void(const QString &Table, TPDObject *Obj)> BeforeWrite;

    // Starts the transaction on the first write, as a database session does.
    void touch();

private:
    bool m_inTransaction = false;
    QMap<QString, TMemTable> m_snapshot;
    QMap<QString, TObjectID> m_snapshotSequences;
};

class TMemMapper : public TDMObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMemMapper(TDMSession *Session) : TDMObject(Session) {}

    bool InternalLoad(TPDObject *Obj) override;
    void InternalInsert(TPDObject *Obj) override;
    void InternalUpdate(TPDObject *Obj) override;
    void InternalDelete(TPDObject *Obj) override;
    TObjectID GetNextID() override;
    bool InternalNotEof() override { return m_pos < m_open.size(); }
    bool InternalFetch(TPDObject *Obj) override;
    void InternalAssign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo) override;
    void InternalOpenAll() override;
    // Only the empty filter: there is no SQL here.
    void InternalOpenWhere(const QString &Filter) override;
    void InternalCreateByFilterValues(const QString &PropNames, const QVariant &Values) override;
    int InternalLock(TPDObject *Obj) override;
    void GetTableName(QString &Name) const override;
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("ID"); }

    TMemSession *MemSession() const { return static_cast<TMemSession *>(Session()); }

    // The stored (non-object) published properties of a class, ID included.
    static TMemRow RowOf(const TPDObject *Obj);
    static void ReadRow(TPDObject *Obj, const TMemRow &Row);

private:
    TMemTable &table(const TPDObject *Obj);
    QList<TMemRow> m_open;
    int m_pos = 0;
};

// Serves every domain class with TMemMapper unless a mapper was registered.
class TMemFactory : public TDMObjectFactory
{
    Q_OBJECT
    VELTRA_FACTORY_INSTANCE(TMemFactory)
public:
    Q_INVOKABLE explicit TMemFactory(TFWObject *AOwner = nullptr) : TDMObjectFactory(AOwner, &staticMetaObject) {}
    const QMetaObject *GetDMClass(const QMetaObject *PDClass) const override;
    const QMetaObject *SessionClass() const override { return &TMemSession::staticMetaObject; }
    TMemSession *NewSession(const QString &UserName = QStringLiteral("tester"));
};

} // namespace memstore
