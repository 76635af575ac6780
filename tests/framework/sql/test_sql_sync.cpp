// Table synchronisation against a live embedded database.
#include "fb_fixture.h"
#include "sql_fixture.h"
#include <QFile>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

// Reads a column's length in characters from the server's own system tables, so the tests see what
// the database really holds and not what a mapper believes. It gives -1 when the query fails or
// finds no such column. Names are compared as passed, so they must be in upper case, as Firebird
// stores unquoted names.
int columnLength(TSDSession *s, const QString &table, const QString &column)
{
    QSqlQuery q(s->ServiceConnection());
    q.prepare(QStringLiteral("select fs.rdb$character_length from rdb$relation_fields f join rdb$fields fs on "
                             "fs.rdb$field_name = f.rdb$field_source where f.rdb$relation_name=:t and "
                             "trim(f.rdb$field_name)=:c"));
    q.bindValue(QStringLiteral(":t"), table);
    q.bindValue(QStringLiteral(":c"), column);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

TEST(SqlSync, CreatesTablesThroughCollectedStatementsAndWidensColumnsInPlace)
{
    const QString log = sqlfx::logFolder() + QStringLiteral("/alter.log");
    // A log left by an earlier run would break the check below that nothing was logged.
    QFile::remove(log);
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("sql_sync.fdb"));
    std::unique_ptr<TSDSession> s(sqlfx::connect<TSDIBObjectFactory>(path));

    // Execute mode never creates a table.
    TdmSqlTOrg org(s.get());
    // Two null lists mean that the changes are to be run; given lists, SyncTable hands the
    // statements back in them.
    org.SyncTable(nullptr, nullptr);
    EXPECT_FALSE(org.TableCheckPending());
    EXPECT_FALSE(QFile::exists(log));

    QStringList statements, descriptions;
    TdmSqlTOrg org2(s.get());
    org2.SyncTable(&statements, &descriptions);
    ASSERT_EQ(statements.size(), 1);
    // A collected statement begins with the digit of its kind: 0 for a new table here, 1 for an
    // altered column further down.
    EXPECT_TRUE(statements.at(0).startsWith(QStringLiteral("0 CREATE TABLE SQLT_ORG (")));
    EXPECT_EQ(descriptions, QStringList{QStringLiteral("SQLT_ORG")});
    sqlfx::createTables(s.get());
    EXPECT_EQ(columnLength(s.get(), QStringLiteral("SQLT_ITEM"), QStringLiteral("NAME")), 40);

    // The live table now matches: nothing to collect, the foreign key included.
    TdmSqlTItem same(s.get());
    // Emptied first, so that the comparison shows what this one call adds.
    statements.clear();
    descriptions.clear();
    same.SyncTable(&statements, &descriptions);
    EXPECT_EQ(statements, QStringList());

    // A wider column and a new one: changed and added in execute mode, logged in alter.log.
    TdmSqlTItem wider(s.get());
    wider.MapProperty(&TpdSqlTItem::staticMetaObject, QStringLiteral("Name"), 0, 60, QString(), QStringLiteral("name"));
    // Kod is mapped to a column the live table lacks; its size of 9 turns up in the log as
    // NUMERIC(9,0).
    wider.MapProperty(&TpdSqlTItem::staticMetaObject, QStringLiteral("Kod"), 0, 9, QString(), QStringLiteral("kod2"));
    statements.clear();
    descriptions.clear();
    // A separate mapper that carries the wider name alone: collecting from the other one would
    // bring the new kod2 column as well.
    TdmSqlTItem collect(s.get());
    collect.MapProperty(&TpdSqlTItem::staticMetaObject, QStringLiteral("Name"), 0, 60, QString(), QStringLiteral("name"));
    collect.SyncTable(&statements, &descriptions);
    EXPECT_EQ(statements, QStringList{QStringLiteral("1ALTER TABLE SQLT_ITEM ALTER COLUMN name TYPE VARCHAR(60) CHARACTER SET WIN1251")});
    EXPECT_EQ(descriptions, QStringList{QStringLiteral("name VARCHAR(60) CHARACTER SET WIN1251")});

    wider.SyncTable(nullptr, nullptr);
    EXPECT_EQ(columnLength(s.get(), QStringLiteral("SQLT_ITEM"), QStringLiteral("NAME")), 60);
    {
        // Selecting kod2 succeeds once the column exists. The braces end the query before the next
        // SyncTable works on the same table.
        QSqlQuery q(s->ServiceConnection());
        EXPECT_TRUE(q.exec(QStringLiteral("select kod2 from SQLT_ITEM")));
    }
    const QString logged = sqlfx::readFile(log);
    EXPECT_TRUE(logged.contains(QStringLiteral("ALTER TABLE SQLT_ITEM ALTER COLUMN name TYPE VARCHAR(60) CHARACTER SET WIN1251\r\n")));
    EXPECT_TRUE(logged.contains(QStringLiteral("ALTER TABLE SQLT_ITEM ADD kod2 NUMERIC(9,0)\r\n")));

    // A column that cannot be narrowed: the failure is logged, the rest goes on.
    TdmSqlTItem narrower(s.get());
    narrower.MapProperty(&TpdSqlTItem::staticMetaObject, QStringLiteral("Name"), 0, 10, QString(), QStringLiteral("name"));
    EXPECT_NO_THROW(narrower.SyncTable(nullptr, nullptr));
    EXPECT_EQ(columnLength(s.get(), QStringLiteral("SQLT_ITEM"), QStringLiteral("NAME")), 60);
    // The refused ALTER text for VARCHAR(10) is 78 characters long, so recording it makes the log
    // grow by more than 60.
    EXPECT_GT(sqlfx::readFile(log).size(), logged.size() + 60);
}

} // namespace
