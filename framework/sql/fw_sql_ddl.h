#pragma once
// Catalogue queries and DDL templates of each database kind, used by the table
// synchronisation. Pure text: nothing here touches a connection, except the two
// readers that turn a catalogue row into the structs below.
//
// Every table, key and column name that goes into a text must be a plain
// identifier ([A-Za-z_][A-Za-z0-9_$]*); anything else raises EVeltraError, so
// that no odd name can ever reach DDL text.
#include "fw_types.h"
#include <QList>
#include <QString>

class QSqlRecord;

enum class TSqlDbKind { InterBase, Oracle, MSSql };

// Parameter type of a mapped column (the mapper's type table).
enum class TSqlParamType { None, Integer, DateTime, Date, Time, Float, String, Memo, Graphic, Blob };

// First character of a collected statement line.
enum TSqlSyncCode { sscCreateTable = 0, sscAlterColumn = 1, sscAddColumn = 2, sscAddForeignKey = 3 };

// A column as a mapper declares it.
struct TSqlColumnDef
{
    QString Name;
    TSqlParamType Type = TSqlParamType::None;
    int Size = 0;       // strings
    int Precision = 0;  // integer and floating point
    int Scale = 0;
    QString RefTable;   // referenced table of a foreign key, or empty
    bool DBCheck = false;  // takes part in the synchronisation
    int Position = 0;   // index in the mapper's parameter collection, from 0
};

// A column as the server's catalogue reports it (ColumnsCatalogSQL).
struct TSqlLiveColumn
{
    QString Name;        // trimmed
    int TypeCode = 0;    // InterBase/Firebird rdb$field_type (37 VARCHAR, 35 TIMESTAMP, 261 BLOB ...)
    QString TypeName;    // Oracle data_type (VARCHAR2, NUMBER, DATE, LONG, LONG RAW), upper case
    int Length = 0;
    int Precision = 0;   // NULL reads as 0
    int Scale = 0;       // negative on InterBase/Firebird
    int SubType = 0;
    bool Nullable = true;
};

// A row of ForeignKeysCatalogSQL: a column of the table and the table it refers to.
struct TSqlLiveForeignKey
{
    QString Column;  // trimmed
    QString RefTable;
};

class TSqlDdl
{
public:
    explicit TSqlDdl(TSqlDbKind Kind) : m_kind(Kind) {}
    TSqlDbKind Kind() const { return m_kind; }

    // Catalogue statements; both take the parameter :table_name (upper case).
    // Empty on MS SQL Server: that kind has no table comparison.
    QString ColumnsCatalogSQL() const;
    QString ForeignKeysCatalogSQL() const;
    TSqlLiveColumn ReadLiveColumn(const QSqlRecord &Row) const;
    static TSqlLiveForeignKey ReadLiveForeignKey(const QSqlRecord &Row);

    // The column type; empty when the column gets no statement (blob, untyped).
    // WithCollation: the column is being created or added (not compared or changed).
    // InterBase and SQL Server make a number without precision NUMERIC(18,6);
    // SQL Server gets its own forms (Cyrillic collation, DATETIME, MAX types).
    QString ColumnTypeSQL(const TSqlColumnDef &Column, bool WithCollation) const;
    // Live row against the declaration: InterBase type codes (also for SQL Server,
    // which has no catalogue), Oracle type names. A number without precision
    // matches NUMERIC(18,6) and a live number whose catalogue precision is 0.
    bool ColumnTypeMatches(const TSqlColumnDef &Column, const TSqlLiveColumn &Live) const;
    // "ALTER COLUMN %1 TYPE", "MODIFY %1", "ALTER COLUMN %1" (SQL Server).
    QString AlterColumnTypeFormat() const;

    // "CREATE TABLE T (" CR LF " KEY <key type>": the head only, open for the columns.
    QString CreateTableSQL(const QString &Table, const QString &Key) const;
    QString AddPrimaryKeySQL(const QString &Table, const QString &Key) const;
    // Ends in ";" (a collected script line).
    QString AddForeignKeySQL(const QString &Table, const TSqlColumnDef &Column) const;
    // Oracle only: "CREATE INDEX XFK_<Position + 2>_<Table> ON Table(Column);", the
    // name cut to 30 characters with a checksum when longer; empty on the other kinds.
    QString ForeignKeyIndexSQL(const QString &Table, const TSqlColumnDef &Column) const;
    // Live == nullptr: "ALTER TABLE T ADD C type" (code 2); otherwise no statement
    // when the types match, else the kind's change of type (code 1). Empty when
    // the column has no type.
    QString AlterColumnSQL(const QString &Table, const TSqlColumnDef &Column,
                           const TSqlLiveColumn *Live) const;

    // The whole create statement list of a missing table (code 0): table, key and
    // the DBCheck columns upper-cased, then the primary key and the foreign keys,
    // joined by ";" CR LF. Columns without a type are left out. Description: the
    // table name in upper case.
    QString CreateTableScript(const QString &Table, const QString &Key,
                              const QList<TSqlColumnDef> &Columns) const;
    // AddForeignKeySQL, then CR LF and ForeignKeyIndexSQL when there is one (code 3).
    QString ForeignKeyScript(const QString &Table, const TSqlColumnDef &Column) const;
    // Description line of codes 1 and 2: the column name, a blank, its type without collation.
    QString ColumnDescription(const TSqlColumnDef &Column) const;
    // A collected line: the code digit followed by the statement.
    static QString CollectedLine(TSqlSyncCode Code, const QString &Statement);

    // Date literals of the kind: "DD.MM.YYYY" (no quotes) on every kind; a
    // date-time is quoted "DD.MM.YYYY hh:mm:ss" (the time left out at midnight),
    // on Oracle to_date('DD.MM.YYYY hh:mm:ss','DD.MM.YYYY HH24:MI:SS').
    QString FormatSQLDate(TDateTime Date) const;
    QString FormatSQLDateTime(TDateTime DateTime) const;

    // Raises EVeltraError when Name is not a plain identifier.
    static void CheckIdentifier(const QString &Name);

private:
    TSqlDbKind m_kind;
};
