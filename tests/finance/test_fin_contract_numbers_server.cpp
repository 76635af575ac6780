// Two users numbering contracts and enclosures at the same time: two program
// processes on one database of a Firebird server that the test starts. No
// number is given twice, and a user whose number another user is still
// saving waits for it.
#include "books_fixture.h"
#include "fb_server.h"
#include "fin_fixture.h"
#include <QProcess>
#include <QSet>
#include <csignal>
#include <sys/prctl.h>

namespace {

// Runs the helper program as a child process and talks to it in lines of text, one answer per
// command. Sending and reading are separate steps so that a test can set both peers working before
// it reads either result.
class Peer
{
public:
    Peer()
    {
        m_process.setProgram(QStringLiteral(VELTRA_FIN_PEER_PATH));
        // Runs in the child before the program starts: the kernel kills the child when the thread
        // that started it dies, so an aborted test leaves no peer connected.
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
    void send(const QString &Line)
    {
        m_process.write((Line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(10000);
    }
    // Failures come back as text, so the caller's comparison with "ok" fails and shows the cause.
    // The 120 seconds limit each wait, not the whole call. A sent command whose answer is not read
    // shifts the next ask() to the older line.
    QString answer()
    {
        if (!m_started)
            return QStringLiteral("no peer: ") + m_process.errorString();
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(120000))
                return QStringLiteral("no answer: ") + QString::fromUtf8(m_process.readAllStandardError());
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QString ask(const QString &Line)
    {
        send(Line);
        return answer();
    }

private:
    QProcess m_process;
    bool m_started = false;
};

class ContractNumbersOnServer : public ::testing::Test
{
protected:
    // One server and database for the suite; each test starts from one contract.
    static void SetUpTestSuite()
    {
        registerFrameworkModule();
        registerSystemObjects();
        registerRefbooksModule();
        registerFinanceModule();
        try {
            s_server = std::make_unique<testfx::FirebirdServer>();
            s_database = s_server->createDatabase(QStringLiteral("contracts.fdb"));
            std::unique_ptr<TSDSession> s(open());
            testfx::makeSystemDatabase(s.get(), {});
            testfx::createMapperTables(s.get(), finfx::financeClasses(), false);
            s->Commit();
            s->Disconnect();
        } catch (const EVeltraError &e) {
            // Kept for SetUp, which fails each test with this text instead of running it without a
            // database.
            s_failure = e.message();
        }
    }
    static void TearDownTestSuite() { s_server.reset(); }
    // The caller owns the connected session. Static, because the suite's setup needs it before any
    // test object exists.
    static TSDSession *open()
    {
        auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        s->Params = {QStringLiteral("USER NAME=") + s_server->user(), QStringLiteral("PASSWORD=") + s_server->password(),
                     QStringLiteral("REMOTE DATABASE=") + s_database};
        s->Connect();
        return s;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        std::unique_ptr<TSDSession> s(open());
        std::unique_ptr<QSqlQuery> q(s->CreateQuery());
        // With the parent links cleared first, no row refers to another and the delete does not
        // depend on row order.
        s->ExecSQL(q.get(), QStringLiteral("update fin_contract set parent_id = null"), nullptr, nullptr);
        s->ExecSQL(q.get(), QStringLiteral("delete from fin_contract"), nullptr, nullptr);
        s->ReleaseQuery(q.release());
        // In the emptied table this contract takes number 1, so the peers' contracts start at 2.
        // They see it only after the commit, being on connections of their own.
        TpdContract c(s.get());
        c.InitNew(QVariant());
        c.Save();
        s->Commit();
        m_contract = c.GetID();
        s->Disconnect();
        for (Peer *peer : {&a, &b})
            ASSERT_EQ(peer->ask(connectLine()), QStringLiteral("ok"));
    }

    QString connectLine() const
    {
        return QStringLiteral("connect %1 %2 %3").arg(s_server->user(), s_server->password(), s_database);
    }

    // The numbers both peers give at once under Parent, sorted.
    QList<int> numbersAtOnce(TObjectID Parent, int Each)
    {
        // Both commands go out before any answer is read; asking one peer after the other would
        // never let them compete.
        for (Peer *peer : {&a, &b})
            peer->send(QStringLiteral("contracts %1 %2").arg(Parent).arg(Each));
        QList<int> numbers;
        for (Peer *peer : {&a, &b}) {
            const QString answer = peer->answer();
            EXPECT_TRUE(answer.startsWith(QLatin1String("ok "))) << answer.toStdString();
            // "ok 2,4" loses its first three characters and gives 2 and 4. How the peers
            // interleave is not fixed, hence the sort below.
            for (const QString &n : answer.mid(3).split(QLatin1Char(',')))
                numbers << n.toInt();
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    static inline std::unique_ptr<testfx::FirebirdServer> s_server;
    static inline QString s_database, s_failure;
    TObjectID m_contract = 0;
    Peer a, b;
};

TEST_F(ContractNumbersOnServer, TwoUsersNeverGetTheSameNumber)
{
    constexpr int kEach = 60;
    QList<int> expected;
    // 60 contracts from each of two peers follow number 1, so 2 to 121 must all appear.
    for (int n = 2; n <= 2 * kEach + 1; ++n)
        expected << n;
    EXPECT_EQ(numbersAtOnce(0, kEach), expected) << "contracts: every number once, none skipped";
    expected.clear();
    for (int n = 1; n <= 2 * kEach; ++n)
        expected << n;
    EXPECT_EQ(numbersAtOnce(m_contract, kEach), expected) << "enclosures of one contract";
}

TEST_F(ContractNumbersOnServer, ASecondUserWaitsForTheNumberBeingSaved)
{
    ASSERT_EQ(a.ask(QStringLiteral("hold 0")), QStringLiteral("ok 2"));
    // Sent without reading the answer: B must wait for A's commit, so reading here would block
    // until the timeout.
    b.send(QStringLiteral("contracts 0 1"));
    // B cannot number while A's transaction holds the numbering.
    ASSERT_EQ(a.ask(QStringLiteral("commit")), QStringLiteral("ok"));
    EXPECT_EQ(b.answer(), QStringLiteral("ok 3"));
}

} // namespace
