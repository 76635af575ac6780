// The schema the first start builds: everything the program's mappers and
// schema files ask for, with the initial rows, so that the next login finds
// nothing to change; and a build that fails half way leaves nothing a start
// takes for a database.
#include "empty_database.h"
#include "error_of.h"
#include "fw_schema_objects.h"
#include "fw_sd_session.h"
#include "fw_structure_updates.h"
#include "shell_fixture.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "sys_condition.h"
#include "sys_constants.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "veltra_error.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace shellfx;

namespace {
int rows(TSDSession *Session, const QMetaObject *Class)
{
    std::unique_ptr<TPDObject> probe(TPDObject::Create(Class, Session));
    QSqlQuery q(Session->DataConnection());
    const QString table = probe->DMObjectInstance()->TableName();
    EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from ") + table) && q.next()) << table.toStdString();
    return q.value(0).toInt();
}

int treeNodesOf(const QString &File)
{
    QFile f(File);
    QDomDocument doc;
    EXPECT_TRUE(f.open(QIODevice::ReadOnly) && doc.setContent(&f)) << File.toStdString();
    return doc.elementsByTagName(QStringLiteral("tree")).count();
}

// What the login's structure update would change, one text a change.
QStringList pendingChanges(TSDSession *Session)
{
    QStringList r;
    for (const TStructureUpdate &u : CollectStructureUpdates(Session))
        r << u.Statement;
    return r;
}

void expectComplete(const TempProgram &Program, const QString &Database)
{
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(Database, ReadDbAccount()));
    // Every table, column and key of the mappers, every procedure, trigger and index of the schema files.
    EXPECT_EQ(pendingChanges(s.get()), QStringList());
    int objects = 0;
    for (const TSchemaObject &o : SchemaObjects())
        if (SchemaObjectTableExists(s.get(), o)) {
            ++objects;
            EXPECT_TRUE(SchemaObjectExists(s.get(), o)) << o.Name.toStdString();
        }
    EXPECT_GT(objects, 0);
    // The initial rows.
    EXPECT_EQ(rows(s.get(), &TpdUserGroup::staticMetaObject), SysGroups::All().size());
    EXPECT_EQ(rows(s.get(), &TpdTree::staticMetaObject), 1 + treeNodesOf(Program.path(QStringLiteral("init/tree.xml"))))
        << "the root and the nodes of the task tree";
    EXPECT_GT(rows(s.get(), &TpdCondition::staticMetaObject), 0);
    std::unique_ptr<TpdConstantsList> common(TpdConstantsList::CreateCommon(s.get()));
    EXPECT_EQ(common->GetValue(QStringLiteral("OLD_VER_NUM"), 0), TVeltraInit::GetProgramVersion());
    // The counters' table with its unique index.
    EXPECT_EQ(s->IncSequence(QStringLiteral("schema_check"), 1), 1);
    EXPECT_EQ(s->IncSequence(QStringLiteral("SCHEMA_CHECK"), 1), 2);
    s->Disconnect();
}

// A column of the engine's row about the database (mon$database).
QVariant databaseValue(const QString &Database, const QString &Column)
{
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(Database, ReadDbAccount()));
    QSqlQuery q(s->DataConnection());
    EXPECT_TRUE(q.exec(QStringLiteral("select ") + Column + QStringLiteral(" from mon$database")) && q.next());
    const QVariant v = q.value(0);
    q.finish();
    s->Disconnect();
    return v;
}

QDateTime createdOn(const QString &Database) { return databaseValue(Database, QStringLiteral("mon$creation_date")).toDateTime(); }

// The build's file itself is never opened: the engine would write to it.
QDateTime templateCreatedOn()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.fdb"));
    EXPECT_TRUE(QFile::copy(QStringLiteral(VELTRA_EMPTY_DATABASE), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return createdOn(copy);
}

// Every row of every table, a text a row, in order; without the times the
// rows were written and the identifier counter, whose blocks taken vary from
// one build to the next.
QMap<QString, QStringList> contents(const QString &Database)
{
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(Database, ReadDbAccount()));
    QMap<QString, QStringList> r;
    QSqlQuery tables(s->DataConnection());
    EXPECT_TRUE(tables.exec(QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                           "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null")));
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    tables.finish();
    for (const QString &table : names) {
        QSqlQuery q(s->DataConnection());
        EXPECT_TRUE(q.exec(QStringLiteral("select * from ") + table)) << table.toStdString();
        QStringList &rows = r[table];
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i) {
                const QString column = q.record().fieldName(i).toUpper();
                if (column == QLatin1String("CHANGETIME") || (table == QLatin1String("SEQUENCES") && column == QLatin1String("FVALUE")))
                    continue;
                const QVariant v = q.value(i);
                values << (v.typeId() == QMetaType::QByteArray
                               ? QString::fromLatin1(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Sha1).toHex())
                               : v.toString());
            }
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
    }
    s->Disconnect();
    return r;
}

} // namespace

TEST(NewDatabaseSchema, FirstStartBuildsWhatTheProgramExpectsAndTheNextLoginChangesNothing)
{
    // Built table by table, and copied from the empty database the build made.
    for (const bool copied : {false, true}) {
        SCOPED_TRACE(copied ? "copied" : "built");
        TempProgram f(true);
        if (copied)
            addEmptyDatabase(f.path());
        use(f);
        const QString db = f.path(QStringLiteral("DB/veltra.fdb"));
        CreateNewDatabase(db, ReadDbAccount());
        EXPECT_EQ(createdOn(db) == templateCreatedOn(), copied);
        expectComplete(f, db);
    }
}

TEST(NewDatabaseSchema, TheCopiedDatabaseHoldsWhatTheStatementsBuildAndWritesThroughToTheDisk)
{
    TempProgram f(true);
    addEmptyDatabase(f.path());
    use(f);
    const QString copied = f.path(QStringLiteral("DB/veltra.fdb")), built = f.path(QStringLiteral("DB/built.fdb"));
    CreateNewDatabase(copied, ReadDbAccount());
    BuildNewDatabase(built, ReadDbAccount());
    ASSERT_EQ(createdOn(copied), templateCreatedOn());
    const QMap<QString, QStringList> rows = contents(copied);
    EXPECT_GT(rows.size(), 100);
    EXPECT_EQ(rows, contents(built)) << "the build's empty database is what the program builds now";
    EXPECT_EQ(databaseValue(copied, QStringLiteral("mon$forced_writes")).toInt(), 1);
    EXPECT_TRUE(QFileInfo(copied).permissions() & QFile::WriteOwner) << "a read-only empty database gives a writable copy";
    EXPECT_FALSE(QFileInfo::exists(UnfinishedDatabaseName(copied)));
    // The first start goes on in the copy as in a built one.
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(copied, ReadDbAccount()));
    EXPECT_TRUE(NeedsFirstAdministrator(s.get()));
    CreateFirstAdministrator(s.get(), QStringLiteral("Boss"), QStringLiteral("pw-1"));
    EXPECT_FALSE(NeedsFirstAdministrator(s.get()));
    s->Disconnect();
}

TEST(NewDatabaseSchema, WhileAnotherStartMakesTheDatabaseASecondOneIsToldSoAndCopiesNothing)
{
    TempProgram f(true);
    addEmptyDatabase(f.path());
    use(f);
    const QString db = f.path(QStringLiteral("DB/veltra.fdb"));
    // The other start's file in the making.
    f.write(QStringLiteral("DB/veltra.fdb.new"), "in the making");
    {
        QLockFile other(UnfinishedDatabaseName(db) + QStringLiteral(".lock"));
        ASSERT_TRUE(other.tryLock(0));
        const QString error = errorOf([&] { CreateNewDatabase(db, ReadDbAccount()); });
        EXPECT_TRUE(error.contains(QStringLiteral("уже создаётся другой копией программы"))) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(db));
        QFile making(UnfinishedDatabaseName(db));
        EXPECT_TRUE(making.open(QIODevice::ReadOnly) && making.readAll() == "in the making") << "left alone";
    }
    // That start was killed: its lock is free, its file is thrown away.
    CreateNewDatabase(db, ReadDbAccount());
    EXPECT_EQ(createdOn(db), templateCreatedOn());
}

TEST(NewDatabaseSchema, AnEmptyDatabaseThatCannotServeIsLeftAndTheNewOneIsBuiltTableByTable)
{
    const struct
    {
        const char *what;
        std::function<void(const TempProgram &)> prepare;
    } cases[] = {
        {"a file that is no database",
         [](const TempProgram &f) { f.write(QStringLiteral("empty.fdb"), QByteArray(8192, 'x')); }},
        {"another build of the program",
         [](const TempProgram &f) {
             const QString file = addEmptyDatabase(f.path());
             QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
             std::unique_ptr<TSDSession> s(OpenFirebirdSession(file, ReadDbAccount()));
             std::unique_ptr<TpdConstantsList> common(TpdConstantsList::CreateCommon(s.get()));
             common->SetValue(QStringLiteral("OLD_VER_BUILD"), QStringLiteral("1"), 0, 0);
             s->Commit();
             s->Disconnect();
         }},
        // The engine grants the tables to their owner only: the copy would be unreadable for this user.
        {"another database account",
         [](const TempProgram &f) {
             addEmptyDatabase(f.path());
             f.write(QFileInfo(f.exeIni()).fileName(), "[IB]\nDbUser=KEEPER\n");
         }},
    };
    const QDateTime templ = templateCreatedOn();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempProgram f(true);
        use(f);
        c.prepare(f);
        const QString db = f.path(QStringLiteral("DB/veltra.fdb"));
        CreateNewDatabase(db, ReadDbAccount());
        EXPECT_NE(createdOn(db), templ);
        expectComplete(f, db);
    }
}

TEST(NewDatabaseSchema, ABuildThatFailsHalfWayLeavesNoDatabaseAndTheNextStartBuildsItWhole)
{
    TempProgram f(true);
    use(f);
    const QString db = f.path(QStringLiteral("DB/veltra.fdb"));
    // A procedure that does not compile: it comes after the tables are committed.
    const QString file = f.path(QStringLiteral("schema/firebird/GetCourse.sql"));
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray text = original.readAll();
    original.close();
    f.write(QStringLiteral("schema/firebird/GetCourse.sql"), "CREATE PROCEDURE GETCOURSE AS BEGIN NO_SUCH_THING; END");
    const QString error = errorOf([&] { CreateNewDatabase(db, ReadDbAccount()); });
    EXPECT_TRUE(error.contains(QLatin1String("Token unknown - line 1, column 50"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(db));
    EXPECT_FALSE(QFileInfo::exists(UnfinishedDatabaseName(db)));
    EXPECT_TRUE(DatabaseMissing(db)) << "the next start builds the database anew";

    f.write(QStringLiteral("schema/firebird/GetCourse.sql"), text);
    CreateNewDatabase(db, ReadDbAccount());
    expectComplete(f, db);
}
