/*
 * Declares small domain classes together with the mapper, session and factory that store them in
 * memory. The factory tells the framework which session class to create, and freshSession pairs
 * four of the domain classes with mappers. The mapper subclasses differ only in the table name
 * they set; the base mapper does the storing through Qt properties, so a new stored property needs
 * no mapper code.
 */
#pragma once
// Domain classes and an in-memory mapper for the object-core tests: rows live
// in a process-wide table map, so two sessions see the same "database".
#include "fw_dm_object.h"
#include "fw_pd_list.h"
#include <QHash>
#include <QMap>
#include <QVariantMap>


// Rows are grouped by table name and then keyed by ID. The inner QMap keeps IDs ascending, which
// fixes the order in which opened rows are fetched.
struct MemDatabase
{
    QHash<QString, QMap<TObjectID, QVariantMap>> tables;
    QHash<QString, TObjectID> sequences;
    int reads = 0;
    int inserts = 0;
    // Assigning a new object resets rows, sequences and counters together, and also covers fields
    // added later.
    void clear() { *this = MemDatabase(); }
};
MemDatabase &db();

// Each mapper has one cursor, so opening a second query on it drops whatever was left of the
// first.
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
    void InternalOpenWhere(const QString &Filter) override;
    void InternalCreateByFilterValues(const QString &PropNames, const QVariant &Values) override;
    // Takes no lock, it only reports whether the row exists, so two sessions can both get
    // lrLocked. value() is used because operator[] would create an unknown table.
    int InternalLock(TPDObject *Obj) override { return db().tables.value(TableName()).contains(Obj->GetID()) ? lrLocked : lrMissing; }
    void GetTableName(QString &Name) const override { Name = m_table; }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("ID"); }

    // Must be called before the mapper touches a row; the subclasses do it in their constructors.
    void setTable(const QString &t) { m_table = t; }

private:
    void write(TPDObject *Obj);
    void read(TPDObject *Obj, const QVariantMap &row);
    QString m_table;
    // IDs found by the last open call. m_pos is the index of the next one to fetch and equals the
    // size once all are read.
    QList<TObjectID> m_open;
    int m_pos = 0;
};

// Holds no rows of its own and does not override commit or rollback, so rolling back leaves rows
// in db() as written.
class TMemSession : public TDMSession
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMemSession(TFWObject *AOwner = nullptr) : TDMSession(AOwner) {}
    TObjectID IncSequence(const QString &Name, qint64 Increment) override
    {
        // Returns the value after the addition. A new name starts at 0, so a first step of 1000
        // returns 1000.
        return db().sequences[Name] += Increment;
    }
    QString FormatSQLDate(TDateTime Date) const override { return QLatin1Char('\'') + dt::dateToStr(Date) + QLatin1Char('\''); }
};

class TMemFactory : public TDMObjectFactory
{
    Q_OBJECT
    VELTRA_FACTORY_INSTANCE(TMemFactory)
public:
    Q_INVOKABLE explicit TMemFactory(TFWObject *AOwner = nullptr) : TDMObjectFactory(AOwner, &staticMetaObject) {}
    // freshSession casts the created session to TMemSession and relies on this answer.
    const QMetaObject *SessionClass() const override { return &TMemSession::staticMetaObject; }
};

// Carries properties of several kinds, so one object can exercise text, number, date and flag
// storage.
class TpdTestOrg : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    V_STR(Name)
    V_FLOAT(Sum)
    V_DATE(Dat)
    V_INT(Num)
    V_BOOL(Active)
public:
    Q_INVOKABLE explicit TpdTestOrg(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString Kod() const { return m_kod; }
    void SetKod(const QString &v) { SetStrField(m_kod, v, true); }

    void GetKodValue(QVariant &Value) const override { Value = m_kod; }
    // Sets the field directly, without the SetStrField call that SetKod makes.
    void SetKodValue(const QVariant &Value) override { m_kod = Value.toString(); }
    bool LoadByKodValue(const QVariant &Value) override;
    int GetTreeNum() const override { return 6001; }
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

private:
    QString m_kod;
};

class TpdTestOrgList : public TPDListT<TpdTestOrg>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTestOrgList(TFWObject *AOwner = nullptr) : TPDListT<TpdTestOrg>(AOwner) {}
};

// A descendant, to check that lists refuse objects of another class.
class TpdTestOrgEx : public TpdTestOrg
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTestOrgEx(TFWObject *AOwner = nullptr) : TpdTestOrg(AOwner) {}
    bool KeepOwner() const override { return true; }
};

// DocId ties a line to its document; TpdTestDoc::Lines selects lines by it.
class TpdTestLine : public TPDObject
{
    Q_OBJECT
    V_ID(DocId)
    V_FLOAT(Sum)
public:
    Q_INVOKABLE explicit TpdTestLine(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TpdTestLineList : public TPDListT<TpdTestLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTestLineList(TFWObject *AOwner = nullptr) : TPDListT<TpdTestLine>(AOwner) {}
};

// Org and Lines are object pointers, so the mapper leaves them out of the row; the link to the
// organisation is stored as OrgId alone.
class TpdTestDoc : public TPDObject
{
    Q_OBJECT
    V_STR(Num)
    Q_PROPERTY(qint64 OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdTestOrg *Org READ Org)
    Q_PROPERTY(TpdTestLineList *Lines READ Lines)
public:
    Q_INVOKABLE explicit TpdTestDoc(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    TObjectID OrgId() const { return m_orgId; }
    // The ID and the cached pointer are passed together because they must agree; assigning m_orgId
    // alone could leave m_org pointing at the former object.
    void SetOrgId(TObjectID v) { SetLinkedID(m_orgId, m_org, v); }
    TpdTestOrg *Org() { return GetLinkedObject(m_org, m_orgId); }
    TpdTestLineList *Lines();
    // Returns the pointer as it stands, without resolving the link, so a test can see whether
    // Org() has already filled it.
    TpdTestOrg *cachedOrg() const { return m_org; }

private:
    TObjectID m_orgId = 0;
    TpdTestOrg *m_org = nullptr;
    TpdTestLineList *m_lines = nullptr;
};

// Declared with the one-line property macros only.
class TpdTestVisit : public TPDObject
{
    Q_OBJECT
    V_TIME(Start)
    V_DATETIME(Moment)
    V_LINK(TpdTestOrg, Org)
public:
    Q_INVOKABLE explicit TpdTestVisit(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

// A date kind given for a property the class does not have.
class TpdTestBadKind : public TPDObject
{
    Q_OBJECT
    Q_CLASSINFO("Type.Dat", "TDate")
    V_STR(Dat)
public:
    Q_INVOKABLE explicit TpdTestBadKind(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

// Registered for both TpdTestOrg and TpdTestOrgEx, so the two classes share the ORG table and
// their IDs must not clash.
class TMemOrgMapper : public TMemMapper
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMemOrgMapper(TDMSession *Session) : TMemMapper(Session) { setTable(QStringLiteral("ORG")); }
};

class TMemLineMapper : public TMemMapper
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMemLineMapper(TDMSession *Session) : TMemMapper(Session) { setTable(QStringLiteral("LINE")); }
};

class TMemDocMapper : public TMemMapper
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMemDocMapper(TDMSession *Session) : TMemMapper(Session) { setTable(QStringLiteral("DOC")); }
};

// Registers the classes once and gives a fresh session with an empty database.
TMemSession *freshSession(const QString &user = QStringLiteral("ivanov"));

