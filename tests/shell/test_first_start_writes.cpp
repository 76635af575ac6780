// How the first start writes the new database: without waiting for the disk
// while it builds it, as every working database once it is finished.
#include "fw_sd_session.h"
#include "shell_fixture.h"
#include "shell_first_start.h"
#include <QDomElement>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

using namespace shellfx;

namespace {
int forcedWrites(TDMSession *Session)
{
    auto *s = static_cast<TSDSession *>(Session);
    std::unique_ptr<QSqlQuery> q(s->CreateQuery());
    s->ExecSQL(q.get(), QStringLiteral("select mon$forced_writes from mon$database"), nullptr, nullptr);
    const int v = q->isValid() ? q->value(0).toInt() : -1;
    s->ReleaseQuery(q.release());
    return v;
}

// The reader of the task tree's business processes for one test.
struct ProcessReader
{
    explicit ProcessReader(TTreeProcessReader Reader) { TaskTreeProcessReader() = std::move(Reader); }
    ~ProcessReader() { TaskTreeProcessReader() = nullptr; }
};
} // namespace

TEST(FirstStartWrites, NewDatabaseIsBuiltWithBufferedWritesAndFinishedWithForcedOnes)
{
    TempProgram f(true);
    use(f);
    // A node with a business process: the build hands it over while it fills the tables.
    f.write(QStringLiteral("init/tree.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><tree><Name>\xd0\xa3\xd0\xb7\xd0\xb5\xd0\xbb</Name>"
            "<process><Code>P1</Code></process></tree></root>\n");
    QList<int> during;
    const QString db = f.path(QStringLiteral("DB/veltra.fdb"));
    {
        ProcessReader reader([&](TDMSession *s, const QDomElement &, qint64) { during << forcedWrites(s); });
        CreateNewDatabase(db, ReadDbAccount());
    }
    EXPECT_EQ(during, QList<int>{0}) << "the unfinished database waits for no disk";
    std::unique_ptr<TSDSession> s(OpenFirebirdSession(db, ReadDbAccount()));
    EXPECT_EQ(forcedWrites(s.get()), 1) << "the finished one writes through to the disk";
    s->Disconnect();
}
