// Several users for real: program processes that share one database through a
// Firebird server started by the test.
#include "fb_server.h"
#include "veltra_error.h"
#include <QProcess>
#include <QSet>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/prctl.h>
#include <vector>

namespace {

std::unique_ptr<testfx::FirebirdServer> g_server;

class ServerEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { g_server.reset(); }
};
const auto *g_environment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

// One program process with its own session, driven line by line.
class Peer
{
public:
    Peer()
    {
        m_process.setProgram(QStringLiteral(VELTRA_PEER_PATH));
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start();
        m_started = m_process.waitForStarted(10000);
    }
    ~Peer()
    {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Written at once: a line left in the write buffer would only reach the
    // peer when this peer is next waited for, after the others have finished.
    void send(const QString &line)
    {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(10000);
    }
    // The next answer; "ok" and the result, "error" and the message, or why none came.
    QString answer()
    {
        if (!m_started)
            return QStringLiteral("no peer: ") + m_process.errorString();
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000))
                return QStringLiteral("no answer: ") + QString::fromUtf8(m_process.readAllStandardError());
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QString ask(const QString &line)
    {
        send(line);
        return answer();
    }

private:
    QProcess m_process;
    bool m_started = false;
};

QString ok(const QString &result = QString()) { return (QStringLiteral("ok ") + result).trimmed(); }

class SeveralUsers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        try {
            if (!g_server)
                g_server = std::make_unique<testfx::FirebirdServer>();
            m_database = g_server->createDatabase(
                QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                QStringLiteral(".fdb"));
        } catch (const EVeltraError &e) {
            FAIL() << e.message().toStdString();
        }
        for (Peer *p : {&a, &b})
            ASSERT_EQ(p->ask(QStringLiteral("connect %1 %2 %3").arg(g_server->user(), g_server->password(), m_database)),
                      ok());
        ASSERT_EQ(a.ask(QStringLiteral("create")), ok());
    }
    // Saves one row from a and commits it; its identifier.
    QString committedRow(const QString &name)
    {
        const QString id = a.ask(QStringLiteral("add ") + name).mid(3);
        EXPECT_EQ(a.ask(QStringLiteral("commit")), ok());
        return id;
    }

    QString m_database;
    Peer a, b;
};

TEST_F(SeveralUsers, RowChangedInOneProcessAnswersLockedAtOnceInTheOther)
{
    const QString id = committedRow(QStringLiteral("общая"));
    ASSERT_EQ(a.ask(QStringLiteral("rename %1 изменена").arg(id)), ok());
    // While a's change is open, b is told at once that the row is taken (1).
    EXPECT_EQ(b.ask(QStringLiteral("lock ") + id), ok(QStringLiteral("1")));
    EXPECT_EQ(b.ask(QStringLiteral("rollback")), ok());
    ASSERT_EQ(a.ask(QStringLiteral("rollback")), ok());
    // Released: b locks it (0) and holds it against a in turn.
    EXPECT_EQ(b.ask(QStringLiteral("lock ") + id), ok(QStringLiteral("0")));
    EXPECT_EQ(a.ask(QStringLiteral("lock ") + id), ok(QStringLiteral("1")));
    EXPECT_TRUE(a.ask(QStringLiteral("rename %1 вторая").arg(id)).startsWith(QLatin1String("error ")));
    EXPECT_EQ(a.ask(QStringLiteral("rollback")), ok());
    EXPECT_EQ(b.ask(QStringLiteral("rollback")), ok());
}

TEST_F(SeveralUsers, CommitInOneProcessIsSeenByTheOthersNextRead)
{
    committedRow(QStringLiteral("первая"));
    // b's read opens its transaction, which stays open across a's commit.
    ASSERT_EQ(b.ask(QStringLiteral("names")), ok(QStringLiteral("первая")));
    a.ask(QStringLiteral("add вторая"));
    EXPECT_EQ(b.ask(QStringLiteral("names")), ok(QStringLiteral("первая")));  // not committed yet
    ASSERT_EQ(a.ask(QStringLiteral("commit")), ok());
    EXPECT_EQ(b.ask(QStringLiteral("names")), ok(QStringLiteral("вторая,первая")));
    EXPECT_EQ(b.ask(QStringLiteral("rollback")), ok());
}

TEST_F(SeveralUsers, ConcurrentSavesOfNewObjectsNeverCollide)
{
    constexpr int kEach = 150;
    a.send(QStringLiteral("save %1").arg(kEach));
    b.send(QStringLiteral("save %1").arg(kEach));
    const QString fromA = a.answer(), fromB = b.answer();
    ASSERT_TRUE(fromA.startsWith(QLatin1String("ok "))) << fromA.toStdString();
    ASSERT_TRUE(fromB.startsWith(QLatin1String("ok "))) << fromB.toStdString();
    QSet<QString> ids;
    for (const QString &id : fromA.mid(3).split(QLatin1Char(',')) + fromB.mid(3).split(QLatin1Char(',')))
        ids.insert(id);
    EXPECT_EQ(ids.size(), 2 * kEach);
    EXPECT_FALSE(ids.contains(QStringLiteral("0")));
    EXPECT_EQ(a.ask(QStringLiteral("names")).count(QLatin1Char(',')) + 1, 2 * kEach);
}

TEST_F(SeveralUsers, EightProcessesTakeCountersAtOnceWithoutFailuresOrDuplicates)
{
    // a and b, and six more users on the same database.
    std::vector<std::unique_ptr<Peer>> more;
    for (int i = 0; i < 6; ++i) {
        more.push_back(std::make_unique<Peer>());
        ASSERT_EQ(more.back()->ask(QStringLiteral("connect %1 %2 %3").arg(g_server->user(), g_server->password(), m_database)),
                  ok());
    }
    std::vector<Peer *> peers{&a, &b};
    for (const auto &p : more)
        peers.push_back(p.get());
    // Every answer of every peer: each a list of numbers.
    auto all = [&](const QString &command) {
        for (Peer *p : peers)
            p->send(command);
        QStringList values;
        for (Peer *p : peers) {
            const QString answer = p->answer();
            EXPECT_EQ(answer.section(QLatin1Char(' '), 0, 0), QStringLiteral("ok"))
                << command.toStdString() << ": " << answer.toStdString();
            if (answer.startsWith(QLatin1String("ok ")))
                values += answer.mid(3).split(QLatin1Char(','));
        }
        return values;
    };
    auto distinct = [](const QStringList &values) { return QSet<QString>(values.cbegin(), values.cend()).size(); };

    // One numerator, a new one: the first takes race to make its row too.
    constexpr int kTakes = 150;
    const QStringList numbers = all(QStringLiteral("take N-ОБЩИЙ %1").arg(kTakes));
    ASSERT_EQ(numbers.size(), 8 * kTakes);
    EXPECT_EQ(distinct(numbers), 8 * kTakes);
    QList<int> sorted;
    for (const QString &n : numbers)
        sorted << n.toInt();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.first(), 1);
    EXPECT_EQ(sorted.last(), 8 * kTakes) << "no number skipped";

    // New objects with one identifier counter per table.
    constexpr int kSaves = 60;
    all(QStringLiteral("mode 1"));
    const QStringList ids = all(QStringLiteral("save %1").arg(kSaves));
    ASSERT_EQ(ids.size(), 8 * kSaves);
    EXPECT_EQ(distinct(ids), 8 * kSaves);
    EXPECT_FALSE(ids.contains(QStringLiteral("0")));
}

} // namespace
