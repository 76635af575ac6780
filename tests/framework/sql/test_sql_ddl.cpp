/*
 * Checks the generator of table definitions for InterBase, Oracle and SQL Server, mostly by
 * comparing whole statements with literal texts. Definitions are built with col() and catalogue
 * rows with ibLive() and oraLive(), then passed through type texts, type matching, alter
 * statements and complete scripts. Those tests need no database. The last one runs the InterBase
 * statements on a fresh Firebird file, reads the catalogue back and puts the real columns through
 * the same matching, so templates and matching are also tested against each other.
 */
#include "fw_sql_ddl.h"
#include "fb_fixture.h"
#include "veltra_error.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

using K = TSqlDbKind;
using T = TSqlParamType;

// Builds a column as the mapper would describe it. Precision 0 means that none is stated, and the
// position counts because it becomes part of an Oracle index name.
TSqlColumnDef col(const QString &name, T type, int size = 0, int precision = 0, int scale = 0,
                  const QString &ref = QString(), int position = 0)
{
    TSqlColumnDef c;
    c.Name = name;
    c.Type = type;
    c.Size = size;
    c.Precision = precision;
    c.Scale = scale;
    c.RefTable = ref;
    // Columns without this flag are left out of the scripts, so the helper sets it and the one
    // test about skipping clears it.
    c.DBCheck = true;
    c.Position = position;
    return c;
}

// An InterBase column as its catalogue reports it: the type is a number and the scale is negative,
// so NUMERIC(18,6) arrives as precision 18 and scale -6.
TSqlLiveColumn ibLive(int code, int length = 0, int precision = 0, int scale = 0)
{
    TSqlLiveColumn l;
    l.TypeCode = code;
    l.Length = length;
    l.Precision = precision;
    l.Scale = scale;
    return l;
}

// Oracle names its types in text and reports the scale as a positive number, so it gets a builder
// of its own that leaves the type code alone.
TSqlLiveColumn oraLive(const QString &type, int length = 0, int precision = 0, int scale = 0)
{
    TSqlLiveColumn l;
    l.TypeName = type;
    l.Length = length;
    l.Precision = precision;
    l.Scale = scale;
    return l;
}

const char *kindName(K k)
{
    return k == K::InterBase ? "InterBase" : k == K::Oracle ? "Oracle" : "MSSql";
}

} // namespace

// The Oracle texts are compared to the letter, double spaces included, so even a change of layout
// in the generator has to be repeated here.
TEST(SqlDdl, CatalogueTextsPerKind)
{
    EXPECT_EQ(TSqlDdl(K::Oracle).ColumnsCatalogSQL(),
              "select  column_name, data_type, data_length, data_precision, data_scale, nullable  "
              "from  user_tab_columns where table_name=:table_name order by column_id ");
    // The (+) is an outer join: a key whose referenced constraint is not found is still listed,
    // with an empty table name.
    EXPECT_EQ(TSqlDdl(K::Oracle).ForeignKeysCatalogSQL(),
              "select substr(a.column_name,1,250) column_name,c.table_name  from user_cons_columns a, "
              "user_constraints b, user_constraints c  where a.constraint_name=b.constraint_name    and "
              "b.constraint_type='R'    and b.r_constraint_name=c.constraint_name(+)    and "
              "a.table_name=:table_name");
    // The InterBase texts run against a real database below.
    EXPECT_TRUE(TSqlDdl(K::InterBase).ColumnsCatalogSQL().contains(":table_name"));
    // For SQL Server the generator has no catalogue queries, and a caller has to be ready for the
    // empty text.
    EXPECT_TRUE(TSqlDdl(K::MSSql).ColumnsCatalogSQL().isEmpty());
    EXPECT_TRUE(TSqlDdl(K::MSSql).ForeignKeysCatalogSQL().isEmpty());
}

// Pins the column type each database gets for each mapper type. An empty text means that the type
// gives no column at all, as for Blob and None.
TEST(SqlDdl, ColumnTypeSQLPerKind)
{
    struct Case
    {
        K kind;
        TSqlColumnDef column;
        bool withCollation;
        QString expected;
    };
    // With no precision stated, InterBase and SQL Server fall back to NUMERIC(18,6) while Oracle
    // uses a bare NUMBER, which it also uses for a stated 18,6. The collation switch changes
    // InterBase alone: SQL Server writes COLLATE either way and Oracle has none.
    const Case cases[] = {
        {K::InterBase, col("name", T::String, 40), true, "VARCHAR(40) CHARACTER SET WIN1251 COLLATE PXW_CYRL"},
        {K::InterBase, col("name", T::String, 40), false, "VARCHAR(40) CHARACTER SET WIN1251"},
        {K::InterBase, col("kod", T::Integer, 0, 0, 0), true, "NUMERIC(18,6)"},
        {K::InterBase, col("enabled", T::Integer, 0, 1, 0), true, "NUMERIC(1,0)"},
        {K::InterBase, col("id", T::Float, 0, 18, 0), true, "NUMERIC(18,0)"},
        {K::InterBase, col("summa", T::Float, 0, 15, 2), false, "NUMERIC(15,2)"},
        {K::InterBase, col("dat", T::Date), true, "TIMESTAMP"},
        {K::InterBase, col("tm", T::Time), true, "TIMESTAMP"},
        {K::InterBase, col("ct", T::DateTime), true, "TIMESTAMP"},
        {K::InterBase, col("note", T::Memo), true, "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {K::InterBase, col("pic", T::Graphic), true, "BLOB SUB_TYPE 0 SEGMENT SIZE 80"},
        {K::InterBase, col("data", T::Blob), true, ""},
        {K::InterBase, col("obj", T::None), true, ""},
        {K::Oracle, col("name", T::String, 40), true, "VARCHAR2(40)"},
        {K::Oracle, col("kod", T::Integer, 0, 0, 0), true, "NUMBER"},
        {K::Oracle, col("summa", T::Float, 0, 18, 6), true, "NUMBER"},
        {K::Oracle, col("id", T::Float, 0, 18, 0), true, "NUMBER(18,0)"},
        {K::Oracle, col("summa", T::Float, 0, 15, 2), true, "NUMBER(15,2)"},
        {K::Oracle, col("dat", T::DateTime), true, "DATE"},
        {K::Oracle, col("note", T::Memo), true, "LONG"},
        {K::Oracle, col("pic", T::Graphic), true, "LONG RAW"},
        {K::Oracle, col("data", T::Blob), true, ""},
        // SQL Server forms: its own collation, DATETIME (TIMESTAMP is a row version there), MAX types.
        {K::MSSql, col("name", T::String, 40), true, "VARCHAR(40) COLLATE Cyrillic_General_CI_AS"},
        {K::MSSql, col("name", T::String, 40), false, "VARCHAR(40) COLLATE Cyrillic_General_CI_AS"},
        {K::MSSql, col("kod", T::Integer, 0, 0, 0), true, "NUMERIC(18,6)"},
        {K::MSSql, col("dat", T::Date), true, "DATETIME"},
        {K::MSSql, col("note", T::Memo), true, "VARCHAR(MAX) COLLATE Cyrillic_General_CI_AS"},
        {K::MSSql, col("pic", T::Graphic), true, "VARBINARY(MAX)"},
        {K::MSSql, col("data", T::Blob), true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSqlDdl(c.kind).ColumnTypeSQL(c.column, c.withCollation), c.expected)
            << kindName(c.kind) << " " << c.column.Name.toStdString();
}

// Matching decides whether an existing column is altered. A false "no" would alter a good column,
// and a false "yes" would leave a column that is too short.
TEST(SqlDdl, ColumnTypeMatchesPerKind)
{
    struct Case
    {
        K kind;
        TSqlColumnDef column;
        TSqlLiveColumn live;
        bool expected;
    };
    // Text lengths must be equal: 30 does not pass for 40. Numbers are compared by precision and
    // scale, with some slack: a definition without precision also accepts a double, and Oracle's
    // live 19 passes for 18, the ID itself being created as NUMBER(19). Blob and None have no
    // column type, so they match nothing.
    const Case cases[] = {
        {K::InterBase, col("name", T::String, 40), ibLive(37, 40), true},
        {K::InterBase, col("name", T::String, 40), ibLive(37, 30), false},
        {K::InterBase, col("name", T::String, 40), ibLive(14, 40), false},  // CHAR
        // Without precision: created as 18,6, so it matches a live NUMERIC(18,6) and a double.
        {K::InterBase, col("kod", T::Integer), ibLive(16, 8, 18, -6), true},
        {K::InterBase, col("kod", T::Float), ibLive(27, 8, 0, 0), true},
        {K::InterBase, col("summa", T::Float, 0, 18, 6), ibLive(27, 8, 0, 0), true},
        {K::InterBase, col("summa", T::Float, 0, 15, 2), ibLive(27, 8, 0, 0), false},
        {K::InterBase, col("id", T::Float, 0, 18, 0), ibLive(16, 8, 18, 0), true},
        {K::InterBase, col("id", T::Float, 0, 18, 0), ibLive(16, 8, 18, -2), false},
        {K::InterBase, col("enabled", T::Integer, 0, 1, 0), ibLive(7, 2, 1, 0), true},
        {K::InterBase, col("enabled", T::Integer, 0, 4, 0), ibLive(8, 4, 9, 0), false},
        {K::InterBase, col("enabled", T::Integer, 0, 18, 0), ibLive(16, 8, 19, 0), true},  // capped at 18
        {K::InterBase, col("id", T::Float, 0, 18, 0), ibLive(37, 8, 18, 0), false},  // not a number code
        {K::InterBase, col("dat", T::Date), ibLive(35), true},
        {K::InterBase, col("dat", T::DateTime), ibLive(12), false},  // DATE
        {K::InterBase, col("note", T::Memo), ibLive(261), true},
        {K::InterBase, col("pic", T::Graphic), ibLive(261), true},
        {K::InterBase, col("data", T::Blob), ibLive(261), false},
        {K::InterBase, col("obj", T::None), ibLive(37), false},
        {K::Oracle, col("name", T::String, 40), oraLive("VARCHAR2", 40), true},
        {K::Oracle, col("name", T::String, 40), oraLive("VARCHAR2", 30), false},
        {K::Oracle, col("kod", T::Integer), oraLive("NUMBER", 22, 0, 0), true},
        {K::Oracle, col("summa", T::Float, 0, 18, 6), oraLive("NUMBER", 22, 0, 0), true},
        {K::Oracle, col("kod", T::Integer), oraLive("NUMBER", 22, 18, 6), false},
        {K::Oracle, col("summa", T::Float, 0, 15, 2), oraLive("NUMBER", 22, 15, 2), true},
        {K::Oracle, col("id", T::Float, 0, 18, 0), oraLive("NUMBER", 22, 19, 0), true},
        {K::Oracle, col("dat", T::Date), oraLive("DATE"), true},
        {K::Oracle, col("note", T::Memo), oraLive("LONG"), true},
        {K::Oracle, col("note", T::Memo), oraLive("LONG RAW"), false},
        {K::Oracle, col("pic", T::Graphic), oraLive("LONG RAW"), true},
        {K::Oracle, col("data", T::Blob), oraLive("LONG RAW"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSqlDdl(c.kind).ColumnTypeMatches(c.column, c.live), c.expected)
            << kindName(c.kind) << " " << c.column.Name.toStdString();
}

// One call covers three outcomes: add a missing column, change one of another type, or return an
// empty text when there is nothing to do.
TEST(SqlDdl, AlterColumnByKind)
{
    const TSqlColumnDef name40 = col("name", T::String, 40);
    // The cases below keep pointers to these, so they have to outlive the table.
    const TSqlLiveColumn ib30 = ibLive(37, 30), ib40 = ibLive(37, 40);
    const TSqlLiveColumn ora30 = oraLive("VARCHAR2", 30);
    struct Case
    {
        K kind;
        TSqlColumnDef column;
        // Null means that the table has no such column, which leads to ADD; otherwise the live
        // type is compared first.
        const TSqlLiveColumn *live;
        QString expected;
    };
    // On InterBase the collation is written when a column is added but not when its type is
    // changed. The Firebird test at the end checks that the column keeps its collation all the
    // same.
    const Case cases[] = {
        {K::InterBase, name40, &ib40, ""},
        {K::InterBase, name40, &ib30, "ALTER TABLE orgs ALTER COLUMN name TYPE VARCHAR(40) CHARACTER SET WIN1251"},
        {K::InterBase, name40, nullptr, "ALTER TABLE orgs ADD name VARCHAR(40) CHARACTER SET WIN1251 COLLATE PXW_CYRL"},
        {K::InterBase, col("kod", T::Integer), nullptr, "ALTER TABLE orgs ADD kod NUMERIC(18,6)"},
        {K::InterBase, col("data", T::Blob), nullptr, ""},
        {K::InterBase, col("data", T::Blob), &ib30, ""},
        {K::Oracle, name40, nullptr, "ALTER TABLE orgs ADD name VARCHAR2(40)"},
        {K::Oracle, name40, &ora30, "ALTER TABLE orgs MODIFY name VARCHAR2(40)"},
        {K::MSSql, name40, nullptr, "ALTER TABLE orgs ADD name VARCHAR(40) COLLATE Cyrillic_General_CI_AS"},
        {K::MSSql, name40, &ib30, "ALTER TABLE orgs ALTER COLUMN name VARCHAR(40) COLLATE Cyrillic_General_CI_AS"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSqlDdl(c.kind).AlterColumnSQL("orgs", c.column, c.live), c.expected)
            << kindName(c.kind) << " " << c.column.Name.toStdString() << (c.live ? " live" : " new");

    const TSqlDdl ib(K::InterBase);
    // A collected line starts with the digit of its statement kind: 1 for an altered column here,
    // 3 for a foreign key in the next test.
    EXPECT_EQ(TSqlDdl::CollectedLine(sscAlterColumn, ib.AlterColumnSQL("orgs", name40, &ib30)),
              "1ALTER TABLE orgs ALTER COLUMN name TYPE VARCHAR(40) CHARACTER SET WIN1251");
    // The description shown for a column leaves the collation out.
    EXPECT_EQ(ib.ColumnDescription(name40), "name VARCHAR(40) CHARACTER SET WIN1251");
    EXPECT_EQ(TSqlDdl(K::Oracle).ColumnDescription(name40), "name VARCHAR2(40)");
}

// Fixes the separate statements a table is built from. CREATE TABLE ends after the key column
// without a closing parenthesis, so that a caller can append more columns before closing it.
TEST(SqlDdl, TableKeyAndForeignKeyTemplates)
{
    // Position 3 gives the index name XFK_5 below: the number in the name is the position plus 2.
    const TSqlColumnDef orgId = col("org_id", T::Float, 0, 18, 0, "ORGS", 3);
    struct Case
    {
        K kind;
        QString create, primaryKey, foreignKey, index;
    };
    // Only Oracle gets an index for the foreign key column. The key statements end in a semicolon,
    // the CREATE TABLE and primary key ones do not.
    const Case cases[] = {
        {K::InterBase, " CREATE TABLE DOCS (\r\n ID NUMERIC(18,0) NOT NULL", "ALTER TABLE DOCS ADD PRIMARY KEY (ID)",
         "ALTER TABLE DOCS ADD FOREIGN KEY (org_id) REFERENCES ORGS;", ""},
        {K::Oracle, "CREATE TABLE DOCS (\r\n ID NUMBER(19) NOT NULL", "ALTER TABLE DOCS ADD PRIMARY KEY (ID)",
         "ALTER TABLE DOCS ADD FOREIGN KEY (org_id) REFERENCES ORGS;", "CREATE INDEX XFK_5_DOCS ON DOCS(org_id);"},
        {K::MSSql, " CREATE TABLE DOCS (\r\n ID NUMERIC(18,0) NOT NULL", "ALTER TABLE DOCS ADD PRIMARY KEY (ID)",
         "ALTER TABLE DOCS ADD FOREIGN KEY (org_id) REFERENCES ORGS;", ""},
    };
    for (const Case &c : cases) {
        const TSqlDdl ddl(c.kind);
        EXPECT_EQ(ddl.CreateTableSQL("DOCS", "ID"), c.create) << kindName(c.kind);
        EXPECT_EQ(ddl.AddPrimaryKeySQL("DOCS", "ID"), c.primaryKey) << kindName(c.kind);
        EXPECT_EQ(ddl.AddForeignKeySQL("DOCS", orgId), c.foreignKey) << kindName(c.kind);
        EXPECT_EQ(ddl.ForeignKeyIndexSQL("DOCS", orgId), c.index) << kindName(c.kind);
    }
    // The script joins key and index with a line break, and only the first statement gets the
    // digit. With no index, as for InterBase below, the script is the key statement alone.
    EXPECT_EQ(TSqlDdl::CollectedLine(sscAddForeignKey, TSqlDdl(K::Oracle).ForeignKeyScript("DOCS", orgId)),
              "3ALTER TABLE DOCS ADD FOREIGN KEY (org_id) REFERENCES ORGS;\r\n"
              "CREATE INDEX XFK_5_DOCS ON DOCS(org_id);");
    EXPECT_EQ(TSqlDdl(K::InterBase).ForeignKeyScript("DOCS", orgId),
              "ALTER TABLE DOCS ADD FOREIGN KEY (org_id) REFERENCES ORGS;");
}

// The tests hold names to 30 characters, and a shortened name must still be unique and the same on
// each run, or a later run would not recognise its own index.
TEST(SqlDdl, OracleIndexNamesStayWithinThirtyCharacters)
{
    const TSqlDdl ora(K::Oracle);
    // "XFK_" + "12_" + 23 characters is exactly 30: kept whole.
    const QString fits = "ABCDEFGHIJKLMNOPQRSTUVW";
    EXPECT_EQ(ora.ForeignKeyIndexSQL(fits, col("c", T::Float, 0, 18, 0, "R", 10)),
              "CREATE INDEX XFK_12_ABCDEFGHIJKLMNOPQRSTUVW ON ABCDEFGHIJKLMNOPQRSTUVW(c);");

    // Longer: cut to 30 with a checksum, so two tables sharing a long prefix keep apart.
    auto indexName = [&](const QString &table, int position) {
        const QString sql = ora.ForeignKeyIndexSQL(table, col("c", T::Float, 0, 18, 0, "R", position));
        return sql.section(' ', 2, 2);
    };
    // The two 31-character table names differ in their 30th character. After "XFK_3_" a plain cut
    // would keep 24 characters of the table name, and both would give the same index name.
    const QString a = indexName("CONTRACT_PAYMENT_SCHEDULE_LINES", 1);
    const QString b = indexName("CONTRACT_PAYMENT_SCHEDULE_LINKS", 1);
    EXPECT_EQ(a.size(), 30);
    EXPECT_EQ(b.size(), 30);
    // The start stays readable: these are 23 of the 30 characters, which leaves 7 for the rest.
    EXPECT_TRUE(a.startsWith("XFK_3_CONTRACT_PAYMENT_")) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_EQ(a, indexName("CONTRACT_PAYMENT_SCHEDULE_LINES", 1));  // stable between runs
    // The position is part of the name too, so two columns of one table get different indexes.
    EXPECT_NE(a, indexName("CONTRACT_PAYMENT_SCHEDULE_LINES", 2));
}

// A complete script has the table first, then the primary key, then the foreign keys, so that each
// statement finds what it refers to within the table.
TEST(SqlDdl, CreateTableScriptJoinsItemsAndSkipsUntypedColumns)
{
    TSqlColumnDef hidden = col("hidden", T::String, 10);
    hidden.DBCheck = false;
    // The Blob column has no type text and the hidden one is not checked, so both drop out of the
    // script. The others keep their positions: DEPT_ID stays at 4 and gets XFK_6 in the Oracle
    // script, although it is the third column written.
    const QList<TSqlColumnDef> columns = {
        col("name", T::String, 40, 0, 0, QString(), 0),
        col("org_id", T::Float, 0, 18, 0, "ORGS", 1),
        col("data", T::Blob, 0, 0, 0, QString(), 2),
        hidden,
        col("dept_id", T::Float, 0, 18, 0, "DEPTS", 4),
        col("note", T::Memo, 0, 0, 0, QString(), 5),
    };
    // The names go in as lower case and come out in upper case. The single templates above keep
    // the case they are given, as org_id shows there.
    EXPECT_EQ(TSqlDdl(K::InterBase).CreateTableScript("docs", "id", columns),
              " CREATE TABLE DOCS (\r\n ID NUMERIC(18,0) NOT NULL, \r\n"
              " NAME VARCHAR(40) CHARACTER SET WIN1251 COLLATE PXW_CYRL, \r\n"
              " ORG_ID NUMERIC(18,0), \r\n"
              " DEPT_ID NUMERIC(18,0), \r\n"
              " NOTE BLOB SUB_TYPE 1 SEGMENT SIZE 80\r\n);\r\n"
              "ALTER TABLE DOCS ADD PRIMARY KEY (ID);\r\n"
              "ALTER TABLE DOCS ADD FOREIGN KEY (ORG_ID) REFERENCES ORGS;\r\n"
              "ALTER TABLE DOCS ADD FOREIGN KEY (DEPT_ID) REFERENCES DEPTS;");
    // Each index follows directly after its foreign key, not in a block at the end.
    EXPECT_EQ(TSqlDdl(K::Oracle).CreateTableScript("docs", "id", columns),
              "CREATE TABLE DOCS (\r\n ID NUMBER(19) NOT NULL, \r\n"
              " NAME VARCHAR2(40), \r\n"
              " ORG_ID NUMBER(18,0), \r\n"
              " DEPT_ID NUMBER(18,0), \r\n"
              " NOTE LONG\r\n);\r\n"
              "ALTER TABLE DOCS ADD PRIMARY KEY (ID);\r\n"
              "ALTER TABLE DOCS ADD FOREIGN KEY (ORG_ID) REFERENCES ORGS;\r\n"
              "CREATE INDEX XFK_3_DOCS ON DOCS(ORG_ID);\r\n"
              "ALTER TABLE DOCS ADD FOREIGN KEY (DEPT_ID) REFERENCES DEPTS;\r\n"
              "CREATE INDEX XFK_6_DOCS ON DOCS(DEPT_ID);");
}

// Names are put into the statements unquoted and cannot be bound as parameters, so each generator
// function has to check the names it is given before it builds a text.
TEST(SqlDdl, RefusesNamesThatAreNotPlainIdentifiers)
{
    const TSqlDdl ib(K::InterBase);
    // Covers an empty name, a leading digit, a space, a statement separator, a quote, non-Latin
    // letters, a hyphen and a trailing line break.
    const QString bad[] = {"", "1docs", "docs x", "docs;drop table users", "docs\"", "дом", "a-b", "docs\r\n"};
    for (const QString &name : bad) {
        SCOPED_TRACE(name.toStdString());
        // The calls pass the bad name in different roles: table, key column, added column,
        // referenced table and indexed table.
        EXPECT_THROW(ib.CreateTableSQL(name, "ID"), EVeltraError);
        EXPECT_THROW(ib.AddPrimaryKeySQL("DOCS", name), EVeltraError);
        EXPECT_THROW(ib.AlterColumnSQL("DOCS", col(name, T::String, 10), nullptr), EVeltraError);
        EXPECT_THROW(ib.AddForeignKeySQL("DOCS", col("org_id", T::Float, 0, 18, 0, name)), EVeltraError);
        EXPECT_THROW(TSqlDdl(K::Oracle).ForeignKeyIndexSQL(name, col("c", T::Float, 0, 18, 0, "R")), EVeltraError);
        EXPECT_THROW(ib.CreateTableScript("DOCS", "ID", {col(name, T::String, 10)}), EVeltraError);
    }
    // Untyped columns are refused too, although they give no statement.
    EXPECT_THROW(ib.AlterColumnSQL("DOCS", col("x y", T::Blob), nullptr), EVeltraError);
    // Still accepted are a leading underscore, a dollar sign and digits after the first character.
    EXPECT_NO_THROW(ib.CreateTableSQL("_Docs$2", "id_1"));
}

// The date form comes without quotes and the date-time form with them, so the caller has to quote
// the first but not the second.
TEST(SqlDdl, DateLiteralsPerKind)
{
    const TDateTime withTime = dt::encodeDate(2024, 3, 5) + dt::encodeTime(10, 7, 9);
    const TDateTime midnight = dt::encodeDate(2024, 3, 5);
    struct Case
    {
        K kind;
        TDateTime value;
        QString date, dateTime;
    };
    // At midnight InterBase drops the time part. Oracle writes 00:00:00, which keeps the text in
    // step with the fixed format mask beside it.
    const Case cases[] = {
        {K::InterBase, withTime, "05.03.2024", "'05.03.2024 10:07:09'"},
        {K::InterBase, midnight, "05.03.2024", "'05.03.2024'"},
        {K::MSSql, withTime, "05.03.2024", "'05.03.2024 10:07:09'"},
        {K::Oracle, withTime, "05.03.2024", "to_date('05.03.2024 10:07:09','DD.MM.YYYY HH24:MI:SS')"},
        {K::Oracle, midnight, "05.03.2024", "to_date('05.03.2024 00:00:00','DD.MM.YYYY HH24:MI:SS')"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TSqlDdl(c.kind).FormatSQLDate(c.value), c.date) << kindName(c.kind);
        EXPECT_EQ(TSqlDdl(c.kind).FormatSQLDateTime(c.value), c.dateTime) << kindName(c.kind);
    }
}

namespace {

// Commits after each statement, because Firebird carries out table changes at commit and a
// following statement could not use the new table or column before that. A failed ASSERT leaves
// this helper only; the calling test goes on.
void exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
    db.commit();
}

// Reads a table's columns the way the generator expects them: its own catalogue query, and its own
// reader for each record. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value.
QList<TSqlLiveColumn> liveColumns(QSqlDatabase &db, const TSqlDdl &ddl, const QString &table)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.prepare(ddl.ColumnsCatalogSQL())) << q.lastError().text().toStdString();
    // Firebird stores unquoted names in upper case, so "ddl_docs" has to be raised to find the
    // table.
    q.bindValue(QStringLiteral(":table_name"), table.toUpper());
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    QList<TSqlLiveColumn> result;
    while (q.next())
        result.append(ddl.ReadLiveColumn(q.record()));
    return result;
}

// The result points into the list passed in, so it is valid only until that list is changed or
// assigned anew. A column that is not there gives null, the same value AlterColumnSQL() takes for
// a missing column.
const TSqlLiveColumn *findLive(const QList<TSqlLiveColumn> &live, const QString &name)
{
    for (const TSqlLiveColumn &l : live)
        if (l.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

} // namespace

// Goes through a table's life on a real database: create, read back, widen a column, add one, link
// a second table. At each stage the catalogue must agree with the definitions the statements came
// from.
TEST(SqlDdl, FirebirdAgreesWithTheTemplates)
{
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("ddl.fdb"));
    {
        // The block around this handle ends before removeDatabase() at the bottom, so that handle
        // and queries are gone by then, as Qt requires.
        QSqlDatabase db = testfx::openFirebird(path, QStringLiteral("ddl"));
        const TSqlDdl ddl(K::InterBase);

        // The table is created with a 30-character name; the mapper then asks for 40.
        const QList<TSqlColumnDef> created = {
            col("name", T::String, 30, 0, 0, QString(), 0), col("kod", T::Integer, 0, 0, 0, QString(), 1),
            col("enabled", T::Integer, 0, 1, 0, QString(), 2), col("summa", T::Float, 0, 15, 2, QString(), 3),
            col("ref_id", T::Float, 0, 18, 0, QString(), 4), col("dat", T::DateTime, 0, 0, 0, QString(), 5),
            col("note", T::Memo, 0, 0, 0, QString(), 6),     col("pic", T::Graphic, 0, 0, 0, QString(), 7),
        };
        // The text ends inside the open parenthesis; the loop adds the eight columns, and the
        // exec() below closes it.
        QString create = ddl.CreateTableSQL("DDL_DOCS", "ID");
        for (const TSqlColumnDef &c : created)
            create += ", \r\n " + c.Name.toUpper() + " " + ddl.ColumnTypeSQL(c, true);
        exec(db, create + "\r\n)");
        exec(db, ddl.AddPrimaryKeySQL("DDL_DOCS", "ID"));
        // Written by hand, because the mapper types tested above give no DOUBLE PRECISION column,
        // though an existing table may have one.
        exec(db, "ALTER TABLE DDL_DOCS ADD RATE DOUBLE PRECISION");

        QList<TSqlLiveColumn> live = liveColumns(db, ddl, "ddl_docs");
        // Eight created columns plus ID and RATE make ten.
        ASSERT_EQ(live.size(), created.size() + 2);
        EXPECT_EQ(live.first().Name, "ID");
        EXPECT_FALSE(live.first().Nullable);
        for (const TSqlColumnDef &c : created) {
            const TSqlLiveColumn *l = findLive(live, c.Name);
            ASSERT_NE(l, nullptr) << c.Name.toStdString();
            EXPECT_TRUE(l->Nullable);
            EXPECT_TRUE(ddl.ColumnTypeMatches(c, *l)) << c.Name.toStdString() << " code " << l->TypeCode;
            // A column just created from its definition must ask for no change; otherwise each
            // later comparison would alter it again.
            EXPECT_EQ(ddl.AlterColumnSQL("DDL_DOCS", c, l), "") << c.Name.toStdString();
        }
        // A double has catalogue precision 0: it passes for 18,6 and for no precision, not for 15,2.
        const TSqlLiveColumn *rate = findLive(live, "rate");
        ASSERT_NE(rate, nullptr);
        EXPECT_TRUE(ddl.ColumnTypeMatches(col("rate", T::Float, 0, 18, 6), *rate));
        EXPECT_TRUE(ddl.ColumnTypeMatches(col("rate", T::Float), *rate));
        EXPECT_FALSE(ddl.ColumnTypeMatches(col("rate", T::Float, 0, 15, 2), *rate));

        // Widen the name and add a missing column; both must then match.
        const TSqlColumnDef name40 = col("name", T::String, 40);
        const TSqlColumnDef info = col("info", T::String, 20);
        // The live column still has 30 characters. Without this check the match after the change
        // would prove nothing.
        EXPECT_FALSE(ddl.ColumnTypeMatches(name40, *findLive(live, "name")));
        exec(db, ddl.AlterColumnSQL("DDL_DOCS", name40, findLive(live, "name")));
        exec(db, ddl.AlterColumnSQL("DDL_DOCS", info, nullptr));
        // Replaces the list, so pointers taken from the old one, rate among them, must not be used
        // from here on.
        live = liveColumns(db, ddl, "DDL_DOCS");
        ASSERT_NE(findLive(live, "name"), nullptr);
        ASSERT_NE(findLive(live, "info"), nullptr);
        EXPECT_TRUE(ddl.ColumnTypeMatches(name40, *findLive(live, "name")));
        EXPECT_TRUE(ddl.ColumnTypeMatches(info, *findLive(live, "info")));

        // Text columns keep their Cyrillic collation, also after the type change.
        QSqlQuery q(db);
        // A collation set on the column itself wins over that of its underlying field type, hence
        // the coalesce. The filter keeps the text columns, and the ordering makes the joined
        // result below predictable.
        ASSERT_TRUE(q.exec("select trim(rf.rdb$field_name), trim(co.rdb$collation_name) "
                           "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                           "join rdb$collations co on co.rdb$character_set_id = f.rdb$character_set_id "
                           "and co.rdb$collation_id = coalesce(rf.rdb$collation_id, f.rdb$collation_id) "
                           "where rf.rdb$relation_name = 'DDL_DOCS' and f.rdb$field_type = 37 "
                           "order by 1"))
            << q.lastError().text().toStdString();
        QStringList collations;
        while (q.next())
            collations << q.value(0).toString() + "=" + q.value(1).toString();
        // INFO was added with its collation written out, while NAME went through a type change
        // that did not mention it. Both have to end up the same.
        EXPECT_EQ(collations.join(","), "INFO=PXW_CYRL,NAME=PXW_CYRL");

        // The foreign key as collected (with its ";") runs, and the catalogue then reports it.
        exec(db, ddl.CreateTableSQL("DDL_ORGS", "ID") + "\r\n)");
        // Must come before the foreign key: REFERENCES without a column name points at the primary
        // key of the other table.
        exec(db, ddl.AddPrimaryKeySQL("DDL_ORGS", "ID"));
        // For InterBase the script is a single statement, so one exec() can run it whole.
        exec(db, ddl.ForeignKeyScript("DDL_DOCS", col("ref_id", T::Float, 0, 18, 0, "DDL_ORGS", 4)));
        QSqlQuery fk(db);
        ASSERT_TRUE(fk.prepare(ddl.ForeignKeysCatalogSQL())) << fk.lastError().text().toStdString();
        fk.bindValue(QStringLiteral(":table_name"), QStringLiteral("DDL_DOCS"));
        ASSERT_TRUE(fk.exec()) << fk.lastError().text().toStdString();
        QStringList keys;
        while (fk.next()) {
            const TSqlLiveForeignKey k = TSqlDdl::ReadLiveForeignKey(fk.record());
            keys << k.Column + "->" + k.RefTable;
        }
        // The definition said ref_id; the catalogue reports the name in upper case.
        EXPECT_EQ(keys, QStringList{"REF_ID->DDL_ORGS"});
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ddl"));
}
