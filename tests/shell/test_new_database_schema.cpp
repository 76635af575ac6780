// The schema the first start builds: everything the program's mappers and
// schema files ask for, with the initial rows, so that the next login finds
// nothing to change; and a build that fails half way leaves nothing a start
// takes for a database.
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
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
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
} // namespace

TEST(NewDatabaseSchema, FirstStartBuildsWhatTheProgramExpectsAndTheNextLoginChangesNothing)
{
    TempProgram f(true);
    use(f);
    const QString db = f.path(QStringLiteral("DB/veltra.fdb"));
    CreateNewDatabase(db, ReadDbAccount());
    expectComplete(f, db);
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
