// Test databases copied from a template built once: each copy is a database
// of its own, and processes started at once share one build.
#include "fb_fixture.h"
#include "veltra_error.h"
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <memory>
#include <vector>

using testfx::TempFirebird;

namespace {
// Runs a statement on a connection of its own; a select gives its first value.
QVariant run(const QString &Path, const QString &Sql)
{
    // Gives each call a new connection name, since Qt replaces a connection that is added again
    // under a name in use.
    static int n = 0;
    const QString name = QStringLiteral("templates-%1").arg(++n);
    QVariant v;
    {
        // The inner block destroys the query and the database handle before removeDatabase, which
        // Qt requires to run with no handle left. The value is copied to v first, so it outlives
        // both.
        QSqlDatabase db = testfx::openFirebird(Path, name);
        QSqlQuery q(db);
        if (!q.exec(Sql))
            throw EVeltraError(q.lastError().text());
        if (q.isSelect() && q.next())
            v = q.value(0);
        // Ends the active select so that it does not stand in the way of the commit.
        q.finish();
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return v;
}

// Leaves table t with one row, the count that the tests start from. Each run() closes its
// connection, so the database is closed when the build returns, as createFromTemplate demands.
void fillTemplate(const QString &Path)
{
    run(Path, QStringLiteral("create table t (n integer)"));
    run(Path, QStringLiteral("insert into t values (1)"));
}

// Tries an exclusive flock without waiting; it fails while another open of the file holds a lock.
// A lock gained here goes when fd is closed. A file that cannot be opened also gives false, so
// false does not show that it exists.
bool heldByTheEngine(const QString &Path)
{
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY);
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0)
        ::close(fd);
    return held;
}

// Removes the template of a shape made for one test.
struct TemplateOfTest
{
    // The random part keeps a template from an earlier run from being found, which would leave the
    // build count at 0.
    QString shape = QStringLiteral("template test ") + QUuid::createUuid().toString(QUuid::Id128);
    ~TemplateOfTest()
    {
        QFile::remove(testfx::templatePath(shape));
        QFile::remove(testfx::templatePath(shape) + QStringLiteral(".lock"));
    }
};

constexpr char kChildVariable[] = "VELTRA_TEMPLATE_TEST_CHILD";
} // namespace

TEST(FixtureTemplates, TemplateIsBuiltOnceAndEachCopyIsADatabaseOfItsOwn)
{
    TemplateOfTest t;
    int builds = 0;
    const auto build = [&](const QString &Path) {
        ++builds;
        fillTemplate(Path);
    };
    const QString a = TempFirebird::shared().createFromTemplate(QStringLiteral("tpl_a.fdb"), t.shape, build);
    const QString b = TempFirebird::shared().createFromTemplate(QStringLiteral("tpl_b.fdb"), t.shape, build);
    EXPECT_EQ(builds, 1);
    EXPECT_NE(a, b);
    EXPECT_FALSE(heldByTheEngine(testfx::templatePath(t.shape))) << "the template is closed";

    // From here a holds two rows while b keeps the one it was copied with.
    run(a, QStringLiteral("insert into t values (2)"));
    EXPECT_EQ(run(a, QStringLiteral("select count(*) from t")).toInt(), 2);
    EXPECT_EQ(run(b, QStringLiteral("select count(*) from t")).toInt(), 1) << "a copy of its own";
    // While one copy is open, another is opened and written.
    QSqlDatabase open = testfx::openFirebird(a, QStringLiteral("templates-open"));
    run(b, QStringLiteral("insert into t values (3)"));
    open.close();
    // Made after both copies were changed, so a count of 1 shows that the writes to a and b did
    // not reach the template.
    const QString c = TempFirebird::shared().createFromTemplate(QStringLiteral("tpl_c.fdb"), t.shape, build);
    EXPECT_EQ(run(c, QStringLiteral("select count(*) from t")).toInt(), 1) << "the template is left as built";
    EXPECT_EQ(builds, 1);
}

TEST(FixtureTemplates, BuildThatLeavesTheDatabaseOpenIsRefusedAndLeavesNoTemplate)
{
    TemplateOfTest t;
    // Dropping the returned handle does not close the database: Qt keeps the named connection
    // registered until it is removed.
    const auto leaveOpen = [](const QString &Path) {
        fillTemplate(Path);
        testfx::openFirebird(Path, QStringLiteral("templates-left-open"));
    };
    try {
        TempFirebird::shared().createFromTemplate(QStringLiteral("tpl_open.fdb"), t.shape, leaveOpen);
        ADD_FAILURE() << "a template was made of an open database";
    } catch (const EVeltraError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("still open"))) << e.message().toStdString();
    }
    // The temporary handle is gone by the end of this statement, so the removal that follows finds
    // none in use. The connection must be closed before the second build below.
    QSqlDatabase::database(QStringLiteral("templates-left-open")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("templates-left-open"));
    EXPECT_FALSE(QFile::exists(testfx::templatePath(t.shape)));
    int builds = 0;
    // Asks for the same file name and shape again: the refused attempt must block neither, and the
    // build has to run anew.
    const QString path = TempFirebird::shared().createFromTemplate(QStringLiteral("tpl_open.fdb"), t.shape,
                                                                   [&](const QString &Path) {
                                                                       ++builds;
                                                                       fillTemplate(Path);
                                                                   });
    EXPECT_EQ(builds, 1) << "built again";
    EXPECT_EQ(run(path, QStringLiteral("select count(*) from t")).toInt(), 1);
}

// ctest runs the tests of one program in parallel processes: they wait for
// the one that builds a template instead of building it again over it.
TEST(FixtureTemplates, ProcessesStartedAtOnceShareOneBuild)
{
    // This test body plays two parts. Without the variable it is the parent, which starts the same
    // program three times with the variable set; with it, it is one of those children.
    const QString child = qEnvironmentVariable(kChildVariable);
    if (!child.isEmpty()) {
        // A child: "shape|file that counts the builds".
        const QStringList parts = child.split(QLatin1Char('|'));
        // Splitting on the bar works because the shape is plain text and hex digits. Whichever
        // child builds, each must end up with a copy holding the one row.
        const QString path = TempFirebird::shared().createFromTemplate(
            QStringLiteral("tpl_child.fdb"), parts[0], [&](const QString &Path) {
                // Append mode keeps the line of every build, so a second build would show as a
                // second "built" line instead of overwriting the first.
                QFile counter(parts[1]);
                ASSERT_TRUE(counter.open(QIODevice::Append));
                counter.write("built\n");
                counter.close();
                QThread::msleep(500); // long enough for the others to come
                fillTemplate(Path);
            });
        EXPECT_EQ(run(path, QStringLiteral("select count(*) from t")).toInt(), 1);
        return;
    }
    // Only the parent gets here. A child has returned above, so it does not remove the template
    // that the others may still be copying.
    TemplateOfTest t;
    QTemporaryDir dir;
    const QString counter = dir.filePath(QStringLiteral("builds.txt"));
    std::vector<std::unique_ptr<QProcess>> children;
    // All three are started before the first wait; waiting inside this loop would run them one
    // after another and test nothing shared.
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), t.shape + QLatin1Char('|') + counter);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        // The filter limits the child to this one test, so its exit code speaks for this test
        // alone.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=FixtureTemplates.ProcessesStartedAtOnceShareOneBuild")});
        children.push_back(std::move(p));
    }
    for (auto &p : children) {
        ASSERT_TRUE(p->waitForFinished(120000));
        // A failed expectation in a child gives a nonzero exit code, and its merged output is then
        // shown here.
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    QFile f(counter);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("built\n")) << "one build for the three";
}
