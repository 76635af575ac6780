// The structure changes the mappers ask for, collected for the update window.
#include "fb_fixture.h"
#include "fw_structure_updates.h"
#include "sql_fixture.h"
#include <gtest/gtest.h>

namespace {
// Keeps the updates of the tables made for these tests. Mappers that other tests of the same
// program register would otherwise add their own statements and upset the counts.
QList<TStructureUpdate> ofTestTables(TSDSession *s)
{
    QList<TStructureUpdate> r;
    for (const TStructureUpdate &u : CollectStructureUpdates(s))
        if (u.Table.startsWith(QLatin1String("SQLT_")))
            r << u;
    return r;
}
} // namespace

TEST(StructureUpdates, CollectedOncePerStatementSortedByKindAndRunnable)
{
    sqlfx::logFolder();
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("structure.fdb"));
    std::unique_ptr<TSDSession> s(sqlfx::connect<TSDIBObjectFactory>(path));
    for (const QString &ddl : s->SequencesTableDDL())
        s->ExecDDL(ddl);
    QList<TStructureUpdate> items = ofTestTables(s.get());
    ASSERT_FALSE(items.isEmpty());
    QStringList created, keys;
    // Kinds must not go down along the list: 0 creates a table, 1 alters a column, 2 adds one and
    // 3 adds a foreign key.
    int lastKind = 0;
    for (const TStructureUpdate &u : items) {
        EXPECT_TRUE(u.Statement.endsWith(QLatin1Char(';'))) << u.Statement.toStdString();
        EXPECT_FALSE(u.Statement.contains(QLatin1String(";;")));
        EXPECT_EQ(u.Statement, u.Statement.toUpper());
        EXPECT_GE(u.Kind, lastKind);
        lastKind = u.Kind;
        if (u.Kind == 0) {
            EXPECT_TRUE(u.Statement.contains(QLatin1String("CREATE TABLE ") + u.Table)) << u.Statement.toStdString();
            EXPECT_EQ(u.Description, u.Table);
            // Keys stay out of CREATE TABLE because the table they refer to may come later in the
            // list.
            EXPECT_FALSE(u.Statement.contains(QLatin1String("FOREIGN KEY"))) << u.Statement.toStdString();
            created << u.Table;
        }
        // For a key the description names the table it refers to, which gives pairs such as
        // SQLT_LINE->SQLT_DOC.
        if (u.Kind == 3)
            keys << u.Table + QLatin1String("->") + u.Description;
    }
    created.sort();
    EXPECT_EQ(created, QStringList({QStringLiteral("SQLT_DOC"), QStringLiteral("SQLT_ITEM"), QStringLiteral("SQLT_LINE"),
                                    QStringLiteral("SQLT_NODE"), QStringLiteral("SQLT_ORG")}));
    // The line's key to a document made after it: run once every table is there.
    EXPECT_TRUE(keys.contains(QStringLiteral("SQLT_LINE->SQLT_DOC"))) << keys.join(QLatin1Char(' ')).toStdString();

    // Runs updates in the order given. One update may hold several statements, so TakeStatement
    // cuts them off the copy until only blanks remain; an empty piece between semicolons is
    // skipped, not sent.
    auto run = [&](const QList<TStructureUpdate> &list) {
        for (const TStructureUpdate &u : list) {
            QString script = u.Statement;
            while (!script.trimmed().isEmpty()) {
                const QString piece = TakeStatement(script).trimmed();
                if (!piece.isEmpty())
                    s->ExecDDL(piece);
            }
        }
    };
    run(items);
    // Once everything has run, collecting again must find nothing, or the update window would
    // offer the same changes for ever.
    EXPECT_TRUE(ofTestTables(s.get()).isEmpty());

    // A narrowed column and a lost column come back as an alter and an add, in that order.
    // (the server narrows no column: it is made again narrower)
    s->ExecDDL(QStringLiteral("ALTER TABLE SQLT_ORG DROP NAME"));
    // 30 characters are fewer than the mapper asks for, so the column has to be widened again.
    s->ExecDDL(QStringLiteral("ALTER TABLE SQLT_ORG ADD NAME VARCHAR(30) CHARACTER SET WIN1251"));
    s->ExecDDL(QStringLiteral("ALTER TABLE SQLT_ITEM DROP KOD"));
    items = ofTestTables(s.get());
    ASSERT_EQ(items.size(), 2);
    // The altered column comes before the added one because of its kind, 1 before 2.
    EXPECT_EQ(items.at(0).Kind, 1);
    EXPECT_EQ(items.at(0).Table, QStringLiteral("SQLT_ORG"));
    EXPECT_EQ(items.at(1).Kind, 2);
    EXPECT_EQ(items.at(1).Table, QStringLiteral("SQLT_ITEM"));
    run(items);
    EXPECT_TRUE(ofTestTables(s.get()).isEmpty());
}
