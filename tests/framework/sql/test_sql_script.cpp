/*
 * Runs small scripts whose Result becomes SQL text, first on their own and then against a fresh
 * Firebird database. Each test fills the global store with script files, calls the run, find or
 * open functions, and compares the text, rows or error message that comes back. The store and the
 * IDAllocation() settings are shared by the whole process, so they are cleared or put back around
 * each use. Database tests need the store filled before a script is looked up, and a session from
 * firebirdSession() before objects are saved.
 */
#include "codepage.h"
#include "fb_fixture.h"
#include "fw_bin.h"
#include "fw_sequences.h"
#include "fw_sql_script.h"
#include "sql_fixture.h"
#include "veltra_error.h"
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The store holds what the program ships; each test puts its scripts in it.
struct StoreScripts
{
    // Clearing on both ends keeps one test's scripts from reaching the next; the destructor also
    // runs when an ASSERT leaves the test early.
    StoreScripts() { VeltraStore().Clear(); }
    ~StoreScripts() { VeltraStore().Clear(); }
    // Script text goes into the store as Windows-1251 bytes, so Cyrillic in a script must survive
    // that encoding.
    void add(const QString &name, const QString &text) { VeltraStore().AddEntry(name, toWin1251(text)); }
};

std::unique_ptr<TSDSession> firebirdSession()
{
    // Back to the defaults first, so that settings left by an earlier test don't decide how this
    // session's objects get their ids.
    IDAllocation() = TIDAllocation();
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("sql_script.fdb"));
    std::unique_ptr<TSDSession> s(sqlfx::connect<TSDIBObjectFactory>(path));
    sqlfx::createTables(s.get());
    return s;
}

} // namespace

TEST(SqlScript, RunsWithVariablesAndReportsErrorsWithTheFile)
{
    StoreScripts store;
    store.add(QStringLiteral("SQL\\X\\list.sql"),
              QStringLiteral("begin\n  Result := 'select * from x where ' + Filter + ' and kind = ' + IntToStr(Kind);\n"
                             "  if Extra <> '' then Result := Result + ' and ' + Extra;\nend."));
    store.add(QStringLiteral("SQL\\X\\broken.sql"), QStringLiteral("begin\n  Result := ;\nend."));
    store.add(QStringLiteral("SQL\\X\\silent.sql"), QStringLiteral("begin\nend."));

    // The path differs from the stored name in case and is still found. Filter and Kind pair up by
    // index across the two lists, while the last list alternates names and values: Extra gets "b =
    // 1", which makes the script append its last condition, and the trailing name without a value
    // does no harm.
    const QString sql = RunSQLScriptFile(nullptr, QStringLiteral("sql\\x\\LIST.sql"),
                                         QVariantList{QStringLiteral("Filter"), QStringLiteral("Kind")},
                                         QVariantList{QStringLiteral("a.id > 0"), 3},
                                         {QStringLiteral("Extra"), QStringLiteral("b = 1"), QStringLiteral("Unpaired")});
    EXPECT_EQ(sql, QStringLiteral("select * from x where a.id > 0 and kind = 3 and b = 1"));
    // A script that never assigns Result gives an empty string, not an error. A single variable
    // may be passed without lists.
    EXPECT_EQ(RunSQLScriptFile(nullptr, QStringLiteral("SQL\\X\\silent.sql"), QStringLiteral("A"), 1), QString());
    EXPECT_EQ(RunSQLScriptText(nullptr, QStringLiteral("begin Result := 'n=' + IntToStr(N) end."), QStringLiteral("N"), 7),
              QStringLiteral("n=7"));

    try {
        RunSQLScriptFile(nullptr, QStringLiteral("SQL\\X\\broken.sql"), QVariant(), QVariant());
        ADD_FAILURE() << "compiled a broken script";
    } catch (const EVeltraError &e) {
        // The faulty assignment is on the script's second line, hence "2:"; the column is left
        // unchecked.
        EXPECT_TRUE(e.message().contains(QStringLiteral("  File: SQL\\X\\broken.sql Position: 2:")))
            << e.message().toStdString();
    }
    try {
        RunSQLScriptText(nullptr, QStringLiteral("begin Result := ; end."), QVariant(), QVariant());
        ADD_FAILURE() << "compiled a broken script";
    } catch (const EVeltraError &e) {
        // Text run directly has no file name, so the message goes straight from "File:" to the
        // position.
        EXPECT_TRUE(e.message().contains(QStringLiteral("  File: Position: 1:"))) << e.message().toStdString();
    }
    try {
        RunSQLScriptFile(nullptr, QStringLiteral("SQL\\X\\none.sql"), QVariant(), QVariant());
        ADD_FAILURE() << "ran a missing script";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл SQL\\X\\none.sql не найден!"));
    }
}

TEST(SqlScript, ChoosesTheVariantOfTheDatabaseKindAndOpensThroughTheMapper)
{
    StoreScripts store;
    std::unique_ptr<TSDSession> s = firebirdSession();
    for (const char *name : {"Альфа", "Бета", "Гамма"}) {
        TpdSqlTOrg o(s.get());
        o.SetName(QString::fromUtf8(name));
        o.Save();
    }
    s->Commit();

    // Only the plain file: every kind runs it.
    store.add(QStringLiteral("SQL\\SQLT_ORG\\byname.sql"),
              QStringLiteral("begin Result := 'select * from SQLT_ORG where name <> ''' + Skip + ''' order by name' end."));
    EXPECT_EQ(FindSQLScriptFile(s.get(), &TpdSqlTOrg::staticMetaObject, QStringLiteral("byname")),
              QStringLiteral("SQL\\SQLT_ORG\\byname.sql"));
    // The doubled quotes in the script put Skip inside an SQL literal, giving name <> 'Бета'. Two
    // of the three rows remain, and the script's own "order by" fixes their places in the list.
    std::unique_ptr<TPDList> l(CreateBySQLScript(nullptr, s.get(), &TpdSqlTOrg::staticMetaObject, QStringLiteral("byname"),
                                                 QStringLiteral("Skip"), QStringLiteral("Бета")));
    ASSERT_EQ(l->Count(), 2);
    EXPECT_EQ(static_cast<TpdSqlTOrg *>(l->Items(0))->Name(), QStringLiteral("Альфа"));
    EXPECT_EQ(static_cast<TpdSqlTOrg *>(l->Items(1))->Name(), QStringLiteral("Гамма"));

    // The Firebird variant wins for a Firebird session.
    store.add(QStringLiteral("SQL\\SQLT_ORG\\byname.sqlib"),
              QStringLiteral("begin Result := 'select * from SQLT_ORG where name = ''' + Skip + '''' end."));
    // Both files are in the store now, so the same lookup as before must change its answer from
    // .sql to .sqlib.
    EXPECT_EQ(FindSQLScriptFile(s.get(), &TpdSqlTOrg::staticMetaObject, QStringLiteral("byname")),
              QStringLiteral("SQL\\SQLT_ORG\\byname.sqlib"));
    QSqlQuery *q = OpenSQLScript(s.get(), &TpdSqlTOrg::staticMetaObject, QStringLiteral("byname"),
                                 QStringLiteral("Skip"), QStringLiteral("Бета"));
    ASSERT_NE(q, nullptr);
    // The query comes back already standing on its first row; no next() is needed before reading.
    ASSERT_TRUE(q->isValid());
    EXPECT_EQ(q->value(QStringLiteral("NAME")).toString(), QStringLiteral("Бета"));

    try {
        FindSQLScriptFile(s.get(), &TpdSqlTOrg::staticMetaObject, QStringLiteral("nothing"));
        ADD_FAILURE() << "found a missing script";
    } catch (const EVeltraError &e) {
        // With neither variant present, the message names the plain .sql path, even for a Firebird
        // session.
        EXPECT_EQ(e.message(), QStringLiteral("Файл SQL\\SQLT_ORG\\nothing.sql не найден!"));
    }
    s->Rollback();
}

TEST(SqlScript, ShippedIdentifierScriptTakesTheTablesGenerator)
{
    StoreScripts store;
    QFile f(QStringLiteral(VELTRA_RESOURCES_DIR "/stores/veltra/SQL/SEQUENCES/GetNextID.sqlib"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The shipped file goes in byte for byte, without the conversion that add() does.
    VeltraStore().AddEntry(QStringLiteral("SQL\\SEQUENCES\\GetNextID.sqlib"), f.readAll());
    registerSequences();

    std::unique_ptr<TSDSession> s = firebirdSession();
    s->ExecDDL(QStringLiteral("CREATE SEQUENCE S_SQLT_ORG"));
    s->ExecDDL(QStringLiteral("ALTER SEQUENCE S_SQLT_ORG RESTART WITH 41"));

    // Copied only after firebirdSession(), which resets these settings itself. Both the catch and
    // the normal path restore the copy, so a failing Save() can't leave Mode 2 to later tests.
    const TIDAllocation saved = IDAllocation();
    IDAllocation().Mode = 2;
    TpdSqlTOrg a(s.get()), b(s.get());
    a.SetName(QStringLiteral("a"));
    b.SetName(QStringLiteral("b"));
    try {
        a.Save();
        b.Save();
    } catch (...) {
        IDAllocation() = saved;
        throw;
    }
    IDAllocation() = saved;
    // The sequence was restarted with 41; the first save takes 42 and the second 43, so each new
    // object draws one number.
    EXPECT_EQ(a.GetID(), 42);
    EXPECT_EQ(b.GetID(), 43);
    s->Rollback();
}
