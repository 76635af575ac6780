#pragma once
// The concrete database session over two Qt SQL connections (data, service)
// and its three kinds: InterBase/Firebird, Oracle, MS SQL Server.
#include "fw_sql_ddl.h"
#include "fw_sql_object.h"
#include <QHash>
#include <QSqlDatabase>

class QSqlDriver;

class TSDSession : public TSQLSession
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSDSession(TFWObject *AOwner = nullptr);
    ~TSDSession() override;

    void Connect() override;
    void Disconnect() override;
    void CheckTransaction() override;
    void Commit() override;
    void Rollback() override;
    TObjectID IncSequence(const QString &Name, qint64 Step) override;
    void DecSequence(const QString &Name, qint64 Count, TObjectID Expected) override;
    void SetSequence(const QString &Name, TObjectID Value) override;
    void SyncTable(TSQLObjectBase *Mapper, QStringList *Statements, QStringList *Descriptions) override;
    QSqlQuery *CreateQuery() override;
    void ReleaseQuery(QSqlQuery *Query) override;
    void ExecSQL(QSqlQuery *DataSet, const QString &SQL, const TSQLParams *Params, TPDObject *Obj) override;
    void ExecDDL(const QString &SQL) override;
    bool NextRow(QSqlQuery *DataSet) override;
    int LockRecord(const QString &Table, const QString &KeyColumn, TPDObject *Obj) override;
    int LockCounter(const QString &Name) override;
    // Runs SQL, an update of one row by its key that returns columns of the
    // row (UPDATE ... RETURNING), on a statement kept prepared; the row stays
    // held until the data transaction ends, as after LockRecord. Answers at
    // once, without an error window or a log entry: lrLocked with the
    // returned columns in Row, lrMissing when no row has the key, lrError
    // when another transaction holds the row or the statement fails (the
    // failed statement changes nothing).
    int UpdateHeldRow(const QString &SQL, const TSQLParams *Params, QVariantList &Row);
    void Savepoint(const QString &Name) override;
    void RollbackToSavepoint(const QString &Name) override;
    void ReleaseSavepoint(const QString &Name) override;
    bool SavepointOpen(const QString &Name) const override { return m_dataTransaction && openSavepoint(Name) >= 0; }
    QString FormatSQLDate(TDateTime Date) const override { return Ddl().FormatSQLDate(Date); }
    QString FormatSQLDateTime(TDateTime DateTime) const override { return Ddl().FormatSQLDateTime(DateTime); }
    bool IsInterBase() const override { return Kind() == TSqlDbKind::InterBase; }

    // Catalogue and DDL texts of the kind.
    virtual TSqlDbKind Kind() const { return TSqlDbKind::InterBase; }
    TSqlDdl Ddl() const { return TSqlDdl(Kind()); }
    QString ColumnsCatalogSQL() const { return Ddl().ColumnsCatalogSQL(); }
    QString ForeignKeysCatalogSQL() const { return Ddl().ForeignKeysCatalogSQL(); }
    QString AlterColumnTypeFormat() const { return Ddl().AlterColumnTypeFormat(); }
    QString ColumnTypeSQL(const TSqlColumnDef &Column, bool WithCollation) const
    {
        return Ddl().ColumnTypeSQL(Column, WithCollation);
    }
    bool ColumnTypeMatches(const TSqlColumnDef &Column, const TSqlLiveColumn &Live) const
    {
        return Ddl().ColumnTypeMatches(Column, Live);
    }
    QString AlterColumnSQL(const QString &Table, const TSqlColumnDef &Column, const TSqlLiveColumn *Live) const
    {
        return Ddl().AlterColumnSQL(Table, Column, Live);
    }
    QString AddForeignKeySQL(const QString &Table, const TSqlColumnDef &Column) const
    {
        return Ddl().AddForeignKeySQL(Table, Column);
    }
    QString ForeignKeyIndexSQL(const QString &Table, const TSqlColumnDef &Column) const
    {
        return Ddl().ForeignKeyIndexSQL(Table, Column);
    }
    QString CreateTableSQL(const QString &Table, const QString &Key) const { return Ddl().CreateTableSQL(Table, Key); }
    QString AddPrimaryKeySQL(const QString &Table, const QString &Key) const { return Ddl().AddPrimaryKeySQL(Table, Key); }

    // Statements of the kind (values travel as the parameters :name and :fvalue).
    virtual QString DriverName() const;
    // Seconds a data statement waits for a row another transaction holds: the
    // session parameter LOCK TIMEOUT, 0 (answer at once) when not given.
    int LockTimeout() const;
    static constexpr int kServiceLockWait = 10;
    virtual QString SequenceReadSQL() const;
    virtual QString SequenceUpdateSQL() const;
    // Advances a counter by :step and returns the new value in one statement;
    // empty where the kind reads and updates the row in two.
    virtual QString SequenceIncrementSQL() const;
    // The row lock takes the identifier as :id.
    virtual QString RowLockSQL(const QString &Table, const QString &KeyColumn) const;
    // Locks the counter row named by :name without waiting.
    virtual QString CounterLockSQL() const;
    // The statements that set a savepoint, roll back to it and release it;
    // empty where the kind has no such statement.
    virtual QString SavepointSQL(const QString &Name) const { return QStringLiteral("savepoint ") + Name; }
    virtual QString RollbackToSavepointSQL(const QString &Name) const
    {
        return QStringLiteral("rollback to savepoint ") + Name;
    }
    virtual QString ReleaseSavepointSQL(const QString &Name) const { return QStringLiteral("release savepoint ") + Name; }
    // Locks the rows a select reads.
    virtual QString ForUpdateClause() const { return QStringLiteral(" for update with lock"); }
    virtual QString PingSQL() const { return QStringLiteral("select 1 from rdb$database"); }
    // The table of named counters with a unique index on the upper-cased name.
    virtual QStringList SequencesTableDDL() const;
    // SQL script files of the kind: ".sqlib" or ".sqlora".
    virtual QString ScriptVariant() const { return QStringLiteral(".sqlib"); }

    void BindSessionParams(QSqlQuery *DataSet, const QString &SQL, const TSQLParams *Params, TPDObject *Obj);
    // The database named by REMOTE DATABASE.
    QString DatabaseName() const;
    bool InTransaction() const { return m_dataTransaction; }
    QSqlDatabase DataConnection() const { return QSqlDatabase::database(m_dataName, false); }
    QSqlDatabase ServiceConnection() const { return QSqlDatabase::database(m_serviceName, false); }

    // Both connections go through drivers made by Make (a recording driver in
    // tests of the kinds that cannot run here). Call before Connect.
    void UseDriver(const std::function<QSqlDriver *()> &Make);
    // Both connections go through the Qt driver of that name instead of the
    // kind's own (benchmarks compare drivers). Call before Connect.
    void UseDriverName(const QString &Name) { m_driverName = Name; }

    static void AppendLineToFile(const QString &FileName, const QString &Text);

    // What a failed statement of the data connection does once it is logged
    // (and a lost connection restored): the error window of the database kind
    // shows it and the operation ends in a silent abort. Without a handler for
    // the kind the error goes to the caller. Counters and DDL on the service
    // connection never reach it.
    using TErrorHandler = std::function<void(TSDSession *Session, std::exception_ptr Error)>;
    static void SetErrorHandler(TSqlDbKind Kind, TErrorHandler Handler);
    // Run after every disconnect of any session (the constants cache empties itself there).
    static void AddDisconnectHook(std::function<void(TSDSession *Session)> Hook);
    // What happens when the database cannot be reached again: the process stops
    // (replaceable for tests).
    static void SetTerminateHandler(std::function<void()> Handler);

protected:
    virtual void AfterConnect() {}
    // Runs one statement on Query; raises EDatabaseError after logging.
    void runStatement(QSqlQuery *Query, const QString &SQL, const TSQLParams *Params, TPDObject *Obj, bool Open);
    [[noreturn]] void fail(QSqlQuery *Query, const QString &SQL, bool DataConnection);
    void writeErrorLog(const QString &SQL, const QString &Message);
    void ReleasePrepared(QSqlQuery *Query) { m_prepared.remove(Query); }
    // Runs a savepoint statement in the open data transaction.
    void savepointStatement(const QString &SQL);
    // A query of the session on the data connection holding SQL prepared, kept
    // for the next run of the same text. A text that does not prepare takes
    // the way of a failed statement, or gives null when Quiet.
    QSqlQuery *keptStatement(const QString &SQL, bool Quiet = false);
    void serviceBegin();
    void serviceCommit();
    void serviceRollback();
    // Runs Work in a short transaction of the service connection, again while
    // other users hold the counter Name; raises a message naming it when the
    // counter stays busy.
    void counterTransaction(const QString &Name, const std::function<void()> &Work);
    QSqlQuery *m_lockQuery = nullptr;
    QSqlQuery *m_seqQuery = nullptr;
    QSqlQuery *m_ddlQuery = nullptr;
    QSqlQuery *m_columnsQuery = nullptr;
    QSqlQuery *m_foreignKeysQuery = nullptr;

private:
    void openConnection(const QString &Name);
    void dropConnection(const QString &Name);
    void retireConnection(QString &Name);
    void resetQueries(bool Recreate);
    QSqlQuery *makeQuery(bool Service);
    // A statement's named placeholders, parsed once per text. The names the
    // session binds itself are told apart once, and the parameter last found
    // for a name is remembered, so binding a row searches nothing.
    struct Placeholder
    {
        enum Kind { Param, ID, Owner, ChangeTime };
        QString Holder;  // ":name"
        QString Name;
        Kind What = Param;
        int ParamHint = -1;
    };
    QList<Placeholder> &placeholders(const QString &SQL);
    // The placeholders of the statement a query was last bound for, kept with
    // the query: a statement run row after row finds them by the query, not by
    // hashing its text.
    struct BoundStatement
    {
        QString SQL;
        QList<Placeholder> Holders;
        // The statement's positions each placeholder stands for, as the
        // driver numbered them when the text was prepared; empty where the
        // driver does not say (the value then goes by name).
        QList<QList<int>> Positions;
        bool Located = false;
    };
    BoundStatement &boundStatement(QSqlQuery *Query, const QString &SQL);

    QString m_dataName, m_serviceName;
    QStringList m_retired;                    // closed connections callers' queries may still refer to
    const QSqlDriver *m_dataDriver = nullptr, *m_serviceDriver = nullptr;
    std::function<QSqlDriver *()> m_driverMaker;
    QString m_driverName;
    bool m_dataTransaction = false;
    bool m_dataChanged = false;   // a statement changed data in the open transaction
    bool m_serviceTransaction = false;
    // The savepoints of the open data transaction as the database holds them,
    // oldest first. A released point is not open any more but may still be
    // held there: no statement is sent for it, since setting its name again,
    // releasing or rolling back to an earlier point, or the transaction's end
    // takes it along.
    struct TPoint
    {
        QString Name;
        bool Open = true;
    };
    QList<TPoint> m_savepoints;
    qsizetype openSavepoint(const QString &Name) const;
    QHash<QSqlQuery *, bool> m_queries;       // the session's own queries -> on the service connection
    QHash<QSqlQuery *, QString> m_prepared;   // the statement each query holds prepared
    QHash<QString, QList<Placeholder>> m_placeholders;
    QHash<QSqlQuery *, BoundStatement> m_bound;
    // How ExecSQL runs the text it ran last (a mapper runs one row after
    // another): the kept copy shares the characters, so the same text is
    // known by its address.
    enum class TextKind { Select, Single, Script };
    QString m_lastText;
    TextKind m_lastKind = TextKind::Single;
    QHash<QString, QSqlQuery *> m_kept;       // see keptStatement
};

class TSDIBSession : public TSDSession
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSDIBSession(TFWObject *AOwner = nullptr) : TSDSession(AOwner) {}
};

class TSDOraSession : public TSDSession
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSDOraSession(TFWObject *AOwner = nullptr) : TSDSession(AOwner) {}
    TSqlDbKind Kind() const override { return TSqlDbKind::Oracle; }
    QString DriverName() const override { return QStringLiteral("QOCI"); }
    QString SequenceReadSQL() const override;
    QString SequenceUpdateSQL() const override;
    QString SequenceIncrementSQL() const override { return QString(); }
    QString RowLockSQL(const QString &Table, const QString &KeyColumn) const override;
    QString CounterLockSQL() const override;
    QString ForUpdateClause() const override { return QStringLiteral(" for update"); }
    // The server forgets savepoints only with the transaction.
    QString ReleaseSavepointSQL(const QString &) const override { return QString(); }
    QString PingSQL() const override { return QStringLiteral("select 1 from dual"); }
    QStringList SequencesTableDDL() const override;
    QString ScriptVariant() const override { return QStringLiteral(".sqlora"); }

protected:
    void AfterConnect() override;
};

class TSDMSSession : public TSDSession
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSDMSSession(TFWObject *AOwner = nullptr) : TSDSession(AOwner) {}
    TSqlDbKind Kind() const override { return TSqlDbKind::MSSql; }
    QString DriverName() const override { return QStringLiteral("QODBC"); }
    QString SequenceReadSQL() const override;
    QString SequenceIncrementSQL() const override { return QString(); }
    QString RowLockSQL(const QString &Table, const QString &KeyColumn) const override;
    QString CounterLockSQL() const override;
    // That server locks through table hints, not a clause at the end.
    QString ForUpdateClause() const override { return QString(); }
    QString SavepointSQL(const QString &Name) const override { return QStringLiteral("save transaction ") + Name; }
    QString RollbackToSavepointSQL(const QString &Name) const override
    {
        return QStringLiteral("rollback transaction ") + Name;
    }
    QString ReleaseSavepointSQL(const QString &) const override { return QString(); }
    QString PingSQL() const override { return QStringLiteral("select 1"); }
    QStringList SequencesTableDDL() const override;
    QString ScriptVariant() const override { return QStringLiteral(".sqlora"); }
};

class TSDObjectFactory : public TDMObjectFactory
{
    Q_OBJECT
    VELTRA_FACTORY_INSTANCE(TSDObjectFactory)
public:
    Q_INVOKABLE explicit TSDObjectFactory(TFWObject *AOwner = nullptr) : TDMObjectFactory(AOwner, &staticMetaObject) {}
    const QMetaObject *SessionClass() const override { return &TSDSession::staticMetaObject; }
    const QMetaObject *GetDMClass(const QMetaObject *PDClass) const override;

protected:
    TSDObjectFactory(TFWObject *AOwner, const QMetaObject *Concrete) : TDMObjectFactory(AOwner, Concrete) {}
    // The kind factories: own registry, the SQL layer's, then TSDObjectFactory's.
    const QMetaObject *kindDMClass(const QMetaObject *PDClass) const;
};

class TSDIBObjectFactory : public TSDObjectFactory
{
    Q_OBJECT
    VELTRA_FACTORY_INSTANCE(TSDIBObjectFactory)
public:
    Q_INVOKABLE explicit TSDIBObjectFactory(TFWObject *AOwner = nullptr) : TSDObjectFactory(AOwner, &staticMetaObject) {}
    const QMetaObject *SessionClass() const override { return &TSDIBSession::staticMetaObject; }
    const QMetaObject *GetDMClass(const QMetaObject *PDClass) const override { return kindDMClass(PDClass); }
};

class TSDOraObjectFactory : public TSDObjectFactory
{
    Q_OBJECT
    VELTRA_FACTORY_INSTANCE(TSDOraObjectFactory)
public:
    Q_INVOKABLE explicit TSDOraObjectFactory(TFWObject *AOwner = nullptr) : TSDObjectFactory(AOwner, &staticMetaObject) {}
    const QMetaObject *SessionClass() const override { return &TSDOraSession::staticMetaObject; }
    const QMetaObject *GetDMClass(const QMetaObject *PDClass) const override { return kindDMClass(PDClass); }
};

class TSDMSObjectFactory : public TSDObjectFactory
{
    Q_OBJECT
    VELTRA_FACTORY_INSTANCE(TSDMSObjectFactory)
public:
    Q_INVOKABLE explicit TSDMSObjectFactory(TFWObject *AOwner = nullptr) : TSDObjectFactory(AOwner, &staticMetaObject) {}
    const QMetaObject *SessionClass() const override { return &TSDMSSession::staticMetaObject; }
    const QMetaObject *GetDMClass(const QMetaObject *PDClass) const override { return kindDMClass(PDClass); }
};
