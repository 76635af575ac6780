#pragma once
// The SQL side of the mappers: statement parameters, the mapper base that
// builds the standard statements of one table, the SQL session base, the
// mapper factory of the SQL layer and the SQL-monitor hook.
#include "fw_dm_object.h"
#include "program_folder.h"
#include <QSqlQuery>
#include <memory>
#include <vector>

// A failed database statement: the server's code (SQLCODE on Firebird) and message.
class EDatabaseError : public EVeltraError
{
public:
    EDatabaseError(const QString &message, int code, const QString &serverMessage, const QString &sql = QString());
    int code() const { return m_code; }
    const QString &serverMessage() const { return m_serverMessage; }
    const QString &sql() const { return m_sql; }

private:
    int m_code;
    QString m_serverMessage;
    QString m_sql;
};

enum TFieldType {
    ftUnknown = 0,
    ftInteger,
    ftFloat,
    ftString,
    ftDate,
    ftTime,
    ftDateTime,
    ftMemo,
    ftGraphic,
    ftBlob,
    ftBoolean
};

// A statement parameter; its name is the column name. The value is null when
// the parameter is NULL. Mapped columns also know the property they stand for.
class TSQLParam
{
public:
    QString Name;
    TFieldType DataType = ftUnknown;
    int Precision = 0;
    int NumericScale = 0;
    int Size = 0;
    QVariant Value;

    QString PropertyName;
    QString RefTable;
    bool DBCheck = false;
    // A log's text is cut to its column rather than refused: the record of a
    // failure must never be lost to its own length.
    bool CutToSize = false;
    // A person's data (a card holder's name, address, e-mail): the SQL
    // monitors show "*" in its place.
    bool Private = false;

    // Run-time type information of the mapped property.
    QString PropType;           // PropTypeName: "TObjectID", "TDateTime", "QString", ...
    QMetaProperty Prop;         // of the last class on the path
    // Prop's type, and its read through the static meta-call of the class
    // that declares it, taken once with Prop (no call: through Prop).
    int PropTypeId = 0;
    int PropIndex = -1;
    void (*PropCall)(QObject *, QMetaObject::Call, int, void **) = nullptr;
    bool HasSetter = false;
    bool Direct = false;        // the path has no dots: Prop belongs to the object itself

    bool IsNull() const { return Value.isNull(); }
    void Clear() { Value = QVariant(); }
    // An identifier column: NUMERIC(18,0) bound and read as a 64-bit integer.
    bool IsID() const { return DataType == ftFloat && Precision == 18 && NumericScale == 0; }
};

class TSQLParams
{
public:
    int Count() const { return int(m_items.size()); }
    TSQLParam *Items(int Index) const { return m_items.at(size_t(Index)).get(); }
    TSQLParam *FindParam(const QString &Name) const;
    // Raises "Parameter '<Name>' not found" when absent.
    TSQLParam *ParamByName(const QString &Name) const;
    TSQLParam *Add(const QString &Name);
    void Clear() { m_items.clear(); }
    // Drops the parameters after the first Count: those a single query added,
    // which must not become columns of the mapper's insert and update.
    void Truncate(int Count)
    {
        if (Count >= 0 && Count < this->Count())
            m_items.resize(size_t(Count));
    }

private:
    std::vector<std::unique_ptr<TSQLParam>> m_items;
};

// ---- SQL monitor hook: one process-wide callback with its owner.
using TSQLMonitorProc = void (*)(QObject *Owner, QObject *Subject, const QString &Text, const QString &Name,
                                 const TSQLParams *Params, TPDObject *Obj);
void SetSQLMonitor(QObject *Owner, TSQLMonitorProc Proc);
bool SQLMonitorInstalled();
void NotifySQLMonitor(QObject *Subject, const QString &Text, const QString &Name = QString(),
                      const TSQLParams *Params = nullptr, TPDObject *Obj = nullptr);

class TSQLObjectBase;

class TSQLSession : public TDMSession
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLSession(TFWObject *AOwner = nullptr);

    virtual void SyncTable(TSQLObjectBase *Mapper, QStringList *Statements, QStringList *Descriptions);
    // A new query on the data connection, owned by the caller: delete it, or
    // hand it to ReleaseQuery, before the session goes.
    virtual QSqlQuery *CreateQuery();
    virtual void ReleaseQuery(QSqlQuery *Query) { delete Query; }
    virtual int LockRecord(const QString &Table, const QString &KeyColumn, TPDObject *Obj);
    // Holds the row of the named counter for the rest of the data transaction,
    // so that work numbered under it is serialised between users. Answers at
    // once, without an error window: lrLocked, lrError while another
    // transaction holds it, lrMissing without the row. Sessions without rows
    // to lock answer lrLocked.
    virtual int LockCounter(const QString &Name) { return lrLocked; }
    // Binds and runs SQL on DataSet: a SELECT is opened (standing on its first
    // row; isValid() is false at the end), other texts are executed.
    virtual void ExecSQL(QSqlQuery *DataSet, const QString &SQL, const TSQLParams *Params, TPDObject *Obj);
    // Moves an open result to its next row; false at its end. A row the
    // database fails to deliver raises its error: a result never ends early
    // without a word.
    virtual bool NextRow(QSqlQuery *DataSet);
    virtual void ExecDDL(const QString &SQL) {}
    // True on the InterBase/Firebird kind (its join form and script variant).
    virtual bool IsInterBase() const { return false; }

    void Commit() override;
    void Rollback() override;
};

class TSQLObjectFactory : public TDMObjectFactory
{
    Q_OBJECT
    VELTRA_FACTORY_INSTANCE(TSQLObjectFactory)
public:
    Q_INVOKABLE explicit TSQLObjectFactory(TFWObject *AOwner = nullptr) : TDMObjectFactory(AOwner, &staticMetaObject) {}
    const QMetaObject *SessionClass() const override { return &TSQLSession::staticMetaObject; }

protected:
    TSQLObjectFactory(TFWObject *AOwner, const QMetaObject *Concrete) : TDMObjectFactory(AOwner, Concrete) {}
};

class TSQLObjectBase : public TDMObject
{
    Q_OBJECT
public:
    explicit TSQLObjectBase(TDMSession *Session);
    ~TSQLObjectBase() override;

    TSQLSession *SQLSession() const { return m_sqlSession; }
    TSQLParams &Params() { return m_params; }
    QSqlQuery *DataSet() const { return m_target; }
    QSqlQuery *OwnDataSet() const { return m_query; }
    bool Reading() const { return m_reading; }
    int FetchedRows() const { return m_fetched; }

    virtual void ClearParams() { m_params.Clear(); }
    virtual void RunSQL(const QString &SQL, TPDObject *Obj, const QString &Name, QSqlQuery *DataSet = nullptr);
    // RunSQL on a query the mapper keeps for that text (a few texts), so that
    // statements it runs by turns stay prepared; the result is read through
    // DataSet() as after RunSQL.
    void RunKeptSQL(const QString &SQL, TPDObject *Obj, const QString &Name);
    virtual QString SelectSQL();
    virtual QString SelectByIDSQL();
    virtual QString InsertSQL();
    virtual QString UpdateSQL();
    virtual QString DeleteSQL();
    virtual void ReadRow(TPDObject *Obj) = 0;
    virtual void WriteParams(TPDObject *Obj) = 0;
    virtual void SyncTable(QStringList *Statements, QStringList *Descriptions) {}

    bool InternalLoad(TPDObject *Obj) override;
    void InternalInsert(TPDObject *Obj) override;
    void InternalUpdate(TPDObject *Obj) override;
    void InternalDelete(TPDObject *Obj) override;
    TObjectID GetNextID() override;
    bool InternalNotEof() override;
    bool InternalFetch(TPDObject *Obj) override;
    void InternalAssign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo) override;
    void InternalOpenAll() override;
    void InternalOpenWhere(const QString &Filter) override;
    void InternalCreateByFilterValues(const QString &PropNames, const QVariant &Values) override;
    int InternalLock(TPDObject *Obj) override;
    void GetTableName(QString &Name) const override;
    void GetKeyField(QString &Name) const override;
    QSqlQuery *InternalOpenSQL(const QString &SQL, const QString &Name) override;
    void InternalExecSQL(QSqlQuery *DataSet, const QString &SQL, const QString &Name) override;

    int ResultRowCount() const;

    // Column readers: the dataset's column while a row is read, the parameter otherwise.
    int FieldAsInteger(const QString &Name) const;
    QString FieldAsString(const QString &Name) const;
    TDateTime FieldAsDateTime(const QString &Name) const;
    double FieldAsFloat(const QString &Name) const;
    TObjectID FieldAsID(const QString &Name) const;
    // The picture's bytes (PNG); empty when absent.
    QByteArray FieldAsPicture(const QString &Name) const;
    QVariant FieldValue(const QString &Name) const;

    // Parameter setters: a missing parameter is created.
    void SetParamInteger(const QString &Name, int Value);
    void SetParamString(const QString &Name, const QString &Value);
    void SetParamDateTime(const QString &Name, TDateTime Value);
    void SetParamFloat(const QString &Name, double Value);
    void SetParamID(const QString &Name, TObjectID ID);
    void SetParamPicture(const QString &Name, const QByteArray &Picture);

    // Runs the identifier script of mode 2 ("GetNextID" of the sequences
    // class) with the variable Name; returns false when it gave no row.
    using TNextIDScript = std::function<bool(TSQLObjectBase *Mapper, const QString &Name, TObjectID &ID)>;
    static void SetNextIDScript(TNextIDScript Script);

protected:
    TSQLParam *paramFor(const QString &Name, TFieldType Type);
    void invalidateStatements() { m_insertSQL.clear(); m_updateSQL.clear(); }

    // Runs an UPDATE of Obj's row: the full text on its own kept query, one
    // of fewer columns on a query kept for that text.
    void runUpdate(const QString &SQL, TPDObject *Obj);

    bool m_reading = false;
    int m_fetched = 0;

private:
    void readStamps(TPDObject *Obj);
    enum TStatement { wInsert, wUpdate, wDelete, wLoad, wCount };
    // Runs a write on a query of its own, kept prepared for the next row of
    // that kind; the result being read stays where it is.
    void runWrite(TStatement Kind, const QString &SQL, TPDObject *Obj, const QString &Name);

    TSQLSession *m_sqlSession;
    QString m_updateSQL, m_insertSQL;
    bool m_external = false;
    QSqlQuery *m_query = nullptr;
    QSqlQuery *m_target = nullptr;
    QSqlQuery *m_statements[wCount] = {};
    QList<QPair<QString, QSqlQuery *>> m_kept; // RunKeptSQL's, the last used first
    TSQLParams m_params;
    // Positions of the stamp columns in the current result (-2: not looked up).
    int m_ownerCol = -2, m_changeTimeCol = -2, m_keyCol = -2;
    // The three positions for the statement text they were found in: a row
    // loaded by its identifier again and again looks them up once.
    QString m_columnsSql;
    int m_knownOwnerCol = -1, m_knownChangeTimeCol = -1, m_knownKeyCol = -1;
    void locateColumns();
};

class TSQLObject : public TSQLObjectBase
{
    Q_OBJECT
public:
    explicit TSQLObject(TDMSession *Session) : TSQLObjectBase(Session) {}
};

class TSQLObject2 : public TSQLObjectBase
{
    Q_OBJECT
public:
    explicit TSQLObject2(TDMSession *Session) : TSQLObjectBase(Session) {}

    void InternalAssign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo) override;
    TSQLObjectBase *FindMapperByTable(const QString &Table);
    TSQLParam *ParamByProperty(const QString &Path);
};

// " org_id in ( 5,9 ) " for the identifiers of the list; empty for an empty list.
QString BuildIDInFilter(const QList<TPDObject *> &List, const QString &Column);
// Cuts the next statement off Script (statements end at ";").
QString TakeStatement(QString &Script);

// Pictures travel as their PNG bytes; the value is a QImage when the process has Qt Gui.
QByteArray PictureToBytes(const QVariant &Picture);
QVariant BytesToPicture(const QByteArray &Bytes, QMetaType Type);
// String lists travel as lines ending in CR LF.
QString StringListToText(const QStringList &List);
QStringList TextToStringList(const QString &Text);

