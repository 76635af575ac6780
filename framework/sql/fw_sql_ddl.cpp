/*
 * Builds catalogue queries, DDL statements and date literals as text for InterBase, Oracle or SQL
 * Server, with m_kind choosing the dialect; nothing is sent to a database here. Rows of the
 * catalogue queries become live column records, which ColumnTypeMatches compares with the declared
 * columns, so that AlterColumnSQL yields a statement only where they differ. CreateTableScript
 * takes the other path and joins the single statements into one script for a new table.
 * ColumnTypeSQL is the common source of column types, and its result must stay in step with what
 * ColumnTypeMatches accepts, or a synchronised column would be altered again. An empty string
 * means that the kind has no such statement or that there is nothing to do.
 */
#include "fw_sql_ddl.h"
#include "veltra_error.h"
#include <QRegularExpression>
#include <QSqlRecord>
#include <QVariant>
#include <QCryptographicHash>
#include <algorithm>
#include <cstdlib>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// SQL Server has no WIN1251 character set clause; its Cyrillic collation uses
// code page 1251. It is repeated on ALTER COLUMN, which otherwise resets the
// column to the database's default collation.
const QString MSSqlCollation = QStringLiteral(" COLLATE Cyrillic_General_CI_AS");

// Oracle servers before 12.2 refuse names longer than 30 characters.
constexpr int OracleNameLimit = 30;

bool isNumeric(TSqlParamType t) { return t == TSqlParamType::Integer || t == TSqlParamType::Float; }

bool isDateLike(TSqlParamType t)
{
    return t == TSqlParamType::DateTime || t == TSqlParamType::Date || t == TSqlParamType::Time;
}

// InterBase and SQL Server create a numeric column without precision as 18,6,
// so it is compared as 18,6 too.
void effectivePrecision(TSqlDbKind kind, const TSqlColumnDef &c, int &precision, int &scale)
{
    // A declared precision of 0 replaces the scale as well: 0,2 becomes 18,6. Oracle keeps the 0,
    // because ColumnTypeSQL writes a plain NUMBER for it.
    precision = c.Precision;
    scale = c.Scale;
    if (kind != TSqlDbKind::Oracle && precision == 0) {
        precision = 18;
        scale = 6;
    }
}

bool precisionAgrees(int livePrecision, int liveScale, int precision, int scale)
{
    // The live precision is capped at 18, so a live 19,0 agrees with a declared 18,0. The scale
    // has to be equal.
    if (livePrecision != 0)
        return std::min(livePrecision, 18) == precision && liveScale == scale;
    // Without a live precision only a declared 0 or 18,6 agrees, the same two cases that
    // ColumnTypeSQL writes as a plain NUMBER on Oracle.
    return precision == 0 || (precision == 18 && scale == 6);
}

// Null becomes 0, which precisionAgrees then reads as "no precision given".
int intOf(const QVariant &v) { return v.isNull() ? 0 : v.toInt(); }

} // namespace

// Names are joined into the statements as text, since DDL cannot take them as bound parameters, so
// this check is what keeps blanks, quotes and semicolons out of them. It raises instead of
// returning a result.
void TSqlDdl::CheckIdentifier(const QString &Name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    // The first character must be a letter or underscore: "ORDER_1" passes, while "1ORDER", "A B"
    // and an empty name raise.
    if (!re.match(Name).hasMatch())
        throw EVeltraError(QStringLiteral("TSqlDdl.CheckIdentifier: \"%1\" is not a plain identifier").arg(Name));
}

// Takes the table name as :table_name. The column aliases are shared by the kinds because
// ReadLiveColumn looks the values up by these names.
QString TSqlDdl::ColumnsCatalogSQL() const
{
    switch (m_kind) {
    case TSqlDbKind::InterBase:
        // A column's type sits in the rdb$fields row named by its field source, hence the join.
        // The alias nullable carries rdb$null_flag, whose sense is the reverse of Oracle's column
        // of that name.
        return QStringLiteral(
            "select f.rdb$field_name column_name,  fs.rdb$field_type data_type,        "
            "fs.rdb$field_length data_length, fs.rdb$field_precision data_precision,        "
            "fs.rdb$field_scale data_scale,  fs.rdb$field_sub_type data_sub_type,        "
            "f.rdb$null_flag nullable   from rdb$relation_fields f        "
            "left join rdb$fields fs on fs.rdb$field_name = f.rdb$field_source  "
            "where f.rdb$relation_name = :table_name order by f.rdb$field_position");
    case TSqlDbKind::Oracle:
        return QStringLiteral(
            "select  column_name, data_type, data_length, data_precision, data_scale, nullable  "
            "from  user_tab_columns where table_name=:table_name order by column_id ");
    case TSqlDbKind::MSSql:
        break;
    }
    return QString();
}

QString TSqlDdl::ForeignKeysCatalogSQL() const
{
    switch (m_kind) {
    case TSqlDbKind::InterBase:
        // Here a is the foreign key, c the key constraint it refers to and so the source of the
        // referenced table, and e the segments of the index behind a. A key over several columns
        // gives one row per column.
        return QStringLiteral(
            "select  e.rdb$field_name column_name, c.rdb$relation_name table_name  "
            "from  rdb$ref_constraints b, rdb$relation_constraints a,        "
            "rdb$relation_constraints c, rdb$index_segments e "
            "where a.rdb$constraint_type = 'FOREIGN KEY'   "
            "and a.rdb$constraint_name = b.rdb$constraint_name   "
            "and b.rdb$const_name_uq=c.rdb$constraint_name   "
            "and a.rdb$index_name=e.rdb$index_name   "
            "and a.rdb$relation_name = :table_name");
    case TSqlDbKind::Oracle:
        // The outer join keeps a foreign key whose referenced constraint is not among the user's
        // own; its table_name is then null and reads as an empty string.
        return QStringLiteral(
            "select substr(a.column_name,1,250) column_name,c.table_name  "
            "from user_cons_columns a, user_constraints b, user_constraints c  "
            "where a.constraint_name=b.constraint_name    "
            "and b.constraint_type='R'    "
            "and b.r_constraint_name=c.constraint_name(+)    "
            "and a.table_name=:table_name");
    case TSqlDbKind::MSSql:
        break;
    }
    return QString();
}

TSqlLiveColumn TSqlDdl::ReadLiveColumn(const QSqlRecord &Row) const
{
    // The InterBase catalogue pads its names with blanks.
    TSqlLiveColumn c;
    c.Name = Row.value(QStringLiteral("column_name")).toString().trimmed();
    const QVariant type = Row.value(QStringLiteral("data_type"));
    // Oracle names its types and the other branch reads numeric codes, so just one of TypeName and
    // TypeCode is filled; ColumnTypeMatches picks the field by the same test.
    if (m_kind == TSqlDbKind::Oracle)
        c.TypeName = type.toString().trimmed().toUpper();
    else
        c.TypeCode = intOf(type);
    c.Length = intOf(Row.value(QStringLiteral("data_length")));
    c.Precision = intOf(Row.value(QStringLiteral("data_precision")));
    c.Scale = intOf(Row.value(QStringLiteral("data_scale")));
    // The Oracle query has no such column, and SubType then keeps its default.
    if (Row.indexOf(QStringLiteral("data_sub_type")) >= 0)
        c.SubType = intOf(Row.value(QStringLiteral("data_sub_type")));
    const QVariant nullable = Row.value(QStringLiteral("nullable"));
    // Only "N" makes the column NOT NULL; a null or any other text counts as nullable.
    if (m_kind == TSqlDbKind::Oracle)
        c.Nullable = nullable.toString().trimmed().compare(QStringLiteral("N"), Qt::CaseInsensitive) != 0;
    else
        c.Nullable = intOf(nullable) == 0;  // rdb$null_flag is 1 for NOT NULL
    return c;
}

TSqlLiveForeignKey TSqlDdl::ReadLiveForeignKey(const QSqlRecord &Row)
{
    return {Row.value(QStringLiteral("column_name")).toString().trimmed(),
            Row.value(QStringLiteral("table_name")).toString().trimmed()};
}

// Gives the type as it stands in CREATE and ALTER statements. An empty result marks a type without
// a column: CreateTableScript leaves such a column out and AlterColumnSQL returns no statement.
QString TSqlDdl::ColumnTypeSQL(const TSqlColumnDef &Column, bool WithCollation) const
{
    const TSqlParamType t = Column.Type;
    if (m_kind == TSqlDbKind::Oracle) {
        if (t == TSqlParamType::String)
            return QStringLiteral("VARCHAR2(%1)").arg(Column.Size);
        if (isNumeric(t)) {
            // 18,6 is treated like "no precision" and written without numbers, which
            // precisionAgrees accepts when reading back; 15,2 gives NUMBER(15,2).
            if (Column.Precision == 0 || (Column.Precision == 18 && Column.Scale == 6))
                return QStringLiteral("NUMBER");
            return QStringLiteral("NUMBER(%1,%2)").arg(Column.Precision).arg(Column.Scale);
        }
        // An Oracle DATE holds the time of day too, so one type serves dates, times and both
        // together.
        if (isDateLike(t))
            return QStringLiteral("DATE");
        if (t == TSqlParamType::Memo)
            return QStringLiteral("LONG");
        if (t == TSqlParamType::Graphic)
            return QStringLiteral("LONG RAW");
        return QString();
    }

    const bool ms = m_kind == TSqlDbKind::MSSql;
    if (t == TSqlParamType::String) {
        if (ms)
            return QStringLiteral("VARCHAR(%1)").arg(Column.Size) + MSSqlCollation;
        QString s = QStringLiteral("VARCHAR(%1) CHARACTER SET WIN1251").arg(Column.Size);
        // AlterColumnSQL asks for the collation when it adds a column and omits it when it changes
        // the type of an existing one.
        if (WithCollation)
            s += QStringLiteral(" COLLATE PXW_CYRL");
        return s;
    }
    if (isNumeric(t)) {
        int p, s;
        effectivePrecision(m_kind, Column, p, s);
        return QStringLiteral("NUMERIC(%1,%2)").arg(p).arg(s);
    }
    // TIMESTAMP is a row version on SQL Server, and it has no BLOB type.
    if (isDateLike(t))
        return ms ? QStringLiteral("DATETIME") : QStringLiteral("TIMESTAMP");
    if (t == TSqlParamType::Memo)
        return ms ? QStringLiteral("VARCHAR(MAX)") + MSSqlCollation : QStringLiteral("BLOB SUB_TYPE 1 SEGMENT SIZE 80");
    if (t == TSqlParamType::Graphic)
        return ms ? QStringLiteral("VARBINARY(MAX)") : QStringLiteral("BLOB SUB_TYPE 0 SEGMENT SIZE 80");
    return QString();
}

// Compares type, length, precision and scale only. A difference in Nullable alone does not count,
// so it leads to no ALTER statement.
bool TSqlDdl::ColumnTypeMatches(const TSqlColumnDef &Column, const TSqlLiveColumn &Live) const
{
    const TSqlParamType t = Column.Type;
    if (m_kind == TSqlDbKind::Oracle) {
        const QString &lt = Live.TypeName;
        if (t == TSqlParamType::String)
            return lt == QLatin1String("VARCHAR2") && Live.Length == Column.Size;
        if (isNumeric(t))
            return lt == QLatin1String("NUMBER")
                && precisionAgrees(Live.Precision, Live.Scale, Column.Precision, Column.Scale);
        if (isDateLike(t))
            return lt == QLatin1String("DATE");
        if (t == TSqlParamType::Memo)
            return lt == QLatin1String("LONG");
        if (t == TSqlParamType::Graphic)
            return lt == QLatin1String("LONG RAW");
        return false;
    }

    const int code = Live.TypeCode;
    if (t == TSqlParamType::String)
        return code == 37 && Live.Length == Column.Size;
    if (isNumeric(t)) {
        // The catalogue reports how a number is stored, so one NUMERIC declaration can come back
        // under different codes; precision and scale settle the match.
        static constexpr int numberCodes[] = {7, 8, 9, 10, 11, 16, 27};
        int p, s;
        effectivePrecision(m_kind, Column, p, s);
        // InterBase keeps the scale as a negative number: NUMERIC(15,2) is listed with -2, hence
        // the absolute value.
        return std::find(std::begin(numberCodes), std::end(numberCodes), code) != std::end(numberCodes)
            && precisionAgrees(Live.Precision, std::abs(Live.Scale), p, s);
    }
    if (isDateLike(t))
        return code == 35;
    // Text and binary blobs share this code and SubType is not consulted, so a change between Memo
    // and Graphic counts as a match.
    if (t == TSqlParamType::Memo || t == TSqlParamType::Graphic)
        return code == 261;
    return false;
}

// %1 takes the column name, and AlterColumnSQL appends the type after a blank, as in "ALTER COLUMN
// NAME TYPE VARCHAR(20)".
QString TSqlDdl::AlterColumnTypeFormat() const
{
    switch (m_kind) {
    case TSqlDbKind::InterBase:
        return QStringLiteral("ALTER COLUMN %1 TYPE");
    case TSqlDbKind::Oracle:
        return QStringLiteral("MODIFY %1");
    case TSqlDbKind::MSSql:
        return QStringLiteral("ALTER COLUMN %1");  // T-SQL has no TYPE keyword here
    }
    return QString();
}

// The parenthesis is left open on purpose: CreateTableScript appends the other columns, each with
// a leading comma, and then closes it.
QString TSqlDdl::CreateTableSQL(const QString &Table, const QString &Key) const
{
    CheckIdentifier(Table);
    CheckIdentifier(Key);
    if (m_kind == TSqlDbKind::Oracle)
        return QStringLiteral("CREATE TABLE ") + Table + QStringLiteral(" (") + CRLF + QStringLiteral(" ") + Key
            + QStringLiteral(" NUMBER(19) NOT NULL");
    return QStringLiteral(" CREATE TABLE ") + Table + QStringLiteral(" (") + CRLF + QStringLiteral(" ") + Key
        + QStringLiteral(" NUMERIC(18,0) NOT NULL");
}

QString TSqlDdl::AddPrimaryKeySQL(const QString &Table, const QString &Key) const
{
    CheckIdentifier(Table);
    CheckIdentifier(Key);
    return QStringLiteral("ALTER TABLE ") + Table + QStringLiteral(" ADD PRIMARY KEY (") + Key + QStringLiteral(")");
}

QString TSqlDdl::AddForeignKeySQL(const QString &Table, const TSqlColumnDef &Column) const
{
    CheckIdentifier(Table);
    CheckIdentifier(Column.Name);
    CheckIdentifier(Column.RefTable);
    // No column is named after the referenced table, so the constraint points at that table's
    // primary key. The closing ";" belongs to the text, and CreateTableScript relies on it when
    // joining.
    return QStringLiteral("ALTER TABLE ") + Table + QStringLiteral(" ADD FOREIGN KEY (") + Column.Name
        + QStringLiteral(") REFERENCES ") + Column.RefTable + QStringLiteral(";");
}

QString TSqlDdl::ForeignKeyIndexSQL(const QString &Table, const TSqlColumnDef &Column) const
{
    // Oracle does not index the columns of a foreign key by itself. For the other kinds the empty
    // text makes ForeignKeyScript return the constraint alone.
    if (m_kind != TSqlDbKind::Oracle)
        return QString();
    CheckIdentifier(Table);
    CheckIdentifier(Column.Name);
    // The column's position keeps several indexes of one table apart: position 0 in ORDERS gives
    // XFK_2_ORDERS.
    const QString tail = QString::number(Column.Position + 2) + QLatin1Char('_') + Table;
    QString name = QStringLiteral("XFK_") + tail;
    if (name.size() > OracleNameLimit) {
        // Cut, and keep the names of long tables apart by a checksum of the whole tail.
        const QString sum = QString::fromLatin1(
            QCryptographicHash::hash(tail.toUpper().toUtf8(), QCryptographicHash::Sha1).toHex().left(6).toUpper());
        // The tail keeps 30 - 4 - 1 - 6 = 19 characters, so prefix, tail, underscore and checksum
        // fill exactly 30. The checksum is taken from the upper-cased tail, so the case of the
        // table name does not alter it.
        name = QStringLiteral("XFK_") + tail.left(OracleNameLimit - 4 - 1 - sum.size()) + QLatin1Char('_') + sum;
    }
    return QStringLiteral("CREATE INDEX ") + name + QStringLiteral(" ON ") + Table + QStringLiteral("(")
        + Column.Name + QStringLiteral(");");
}

// A null Live means the column does not exist yet and is added; otherwise its type is changed if
// it differs. Callers have to expect an empty result, both for a type without a column and for a
// column that already matches.
QString TSqlDdl::AlterColumnSQL(const QString &Table, const TSqlColumnDef &Column,
                                const TSqlLiveColumn *Live) const
{
    CheckIdentifier(Table);
    CheckIdentifier(Column.Name);
    const QString type = ColumnTypeSQL(Column, Live == nullptr);
    if (type.isEmpty())
        return QString();
    QString clause;
    if (!Live)
        clause = QStringLiteral("ADD ") + Column.Name;
    else if (ColumnTypeMatches(Column, *Live))
        return QString();
    else
        clause = AlterColumnTypeFormat().arg(Column.Name);
    return QStringLiteral("ALTER TABLE ") + Table + QLatin1Char(' ') + clause + QLatin1Char(' ') + type;
}

QString TSqlDdl::ForeignKeyScript(const QString &Table, const TSqlColumnDef &Column) const
{
    QString s = AddForeignKeySQL(Table, Column);
    const QString index = ForeignKeyIndexSQL(Table, Column);
    if (!index.isEmpty())
        s += CRLF + index;
    return s;
}

QString TSqlDdl::CreateTableScript(const QString &Table, const QString &Key,
                                   const QList<TSqlColumnDef> &Columns) const
{
    // Table, key and column names are upper-cased before any statement is built, so the index
    // names made from them follow suit. RefTable goes in as declared.
    const QString table = Table.toUpper();
    const QString key = Key.toUpper();
    QStringList items;
    QString create = CreateTableSQL(table, key);
    QList<TSqlColumnDef> created;
    for (const TSqlColumnDef &c : Columns) {
        // Columns not marked DBCheck stay out of the table, and with them their foreign keys.
        if (!c.DBCheck)
            continue;
        TSqlColumnDef upper = c;
        upper.Name = c.Name.toUpper();
        CheckIdentifier(upper.Name);
        // A column without a type (a raw blob) has no column to create.
        const QString type = ColumnTypeSQL(upper, true);
        if (type.isEmpty())
            continue;
        create += QStringLiteral(", ") + CRLF + QStringLiteral(" ") + upper.Name + QLatin1Char(' ') + type;
        // Only columns really written are remembered, so no foreign key is made for one that was
        // skipped.
        created.append(upper);
    }
    create += CRLF + QStringLiteral(")");
    items << create << AddPrimaryKeySQL(table, key);
    // Foreign keys come after the primary key because a column may refer to its own table, whose
    // key must exist by then.
    for (const TSqlColumnDef &c : created)
        if (!c.RefTable.isEmpty())
            items << ForeignKeyScript(table, c);

    // Items are separated by ";" CR LF; a foreign-key item brings its own ";",
    // which is not doubled (an empty statement would fail when the script runs).
    QString text;
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += CRLF;
        text += items[i];
        // The last item gets no separator, so a script without foreign keys ends without ";".
        if (i + 1 < items.size() && !items[i].endsWith(QLatin1Char(';')))
            text += QLatin1Char(';');
    }
    return text;
}

QString TSqlDdl::ColumnDescription(const TSqlColumnDef &Column) const
{
    return Column.Name + QLatin1Char(' ') + ColumnTypeSQL(Column, false);
}

QString TSqlDdl::CollectedLine(TSqlSyncCode Code, const QString &Statement)
{
    // The code's number stands directly before the statement with nothing between: a code of value
    // 2 gives "2ALTER TABLE ...".
    return QString::number(int(Code)) + Statement;
}

QString TSqlDdl::FormatSQLDate(TDateTime Date) const
{
    // The date comes without quotes, unlike the result of FormatSQLDateTime, which is a complete
    // literal.
    return dt::toDate(Date).toString(QStringLiteral("dd.MM.yyyy"));
}

QString TSqlDdl::FormatSQLDateTime(TDateTime DateTime) const
{
    const QDateTime v = dt::toDateTime(DateTime);
    // Oracle gets an explicit mask, so the result does not depend on the session's date format.
    // Minutes are "mm" for Qt but MI in the mask, where MM is the month.
    if (m_kind == TSqlDbKind::Oracle)
        return QStringLiteral("to_date('") + v.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
            + QStringLiteral("','DD.MM.YYYY HH24:MI:SS')");
    QString text = v.date().toString(QStringLiteral("dd.MM.yyyy"));
    // Midnight is left out: 5 March 2020 at 00:00 gives '05.03.2020', and at 14:30 it gives
    // '05.03.2020 14:30:00'.
    if (v.time() != QTime(0, 0))
        text += QLatin1Char(' ') + v.time().toString(QStringLiteral("hh:mm:ss"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}
