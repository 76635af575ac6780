// Two users numbering payment orders at the same time: two program processes
// on one database of a Firebird server that the test starts, each taking the
// numerator's next number for a new order as the order dialog does. No
// number is given twice, and a number one user saved is taken for the other
// whatever the letter case.
#include "bank_fixture.h"
#include "bank_register.h"
#include "books_fixture.h"
#include "fb_server.h"
#include "peer_process.h"
#include "sprstd_pd_sequences.h"
#include <QSet>

namespace {

// Runs the program named by the macro VELTRA_BANK_PEER_PATH as a second user. The tests talk to it
// in text commands and read answers that begin with "ok".
class Peer : public testfx::PeerProcess
{
public:
    Peer() : PeerProcess(QStringLiteral(VELTRA_BANK_PEER_PATH)) {}
};

// The server, the database and the process with its numerator are made once for the suite, while a
// and b are new for each test. Orders saved by one test stay in the database for the next.
class OrderNumbersOnServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        registerFrameworkModule();
        registerSystemObjects();
        registerRefbooksModule();
        registerBankModule();
        // An EVeltraError is kept as text instead of leaving the suite set-up, so that SetUp can
        // fail each test with the reason.
        try {
            s_server = std::make_unique<testfx::FirebirdServer>();
            s_database = s_server->createDatabase(QStringLiteral("bank.fdb"));
            std::unique_ptr<TSDSession> s(open());
            testfx::makeSystemDatabase(s.get(), {});
            bankfx::createBankDatabase(s.get());
            TpdSequences numerator(s.get());
            numerator.SetName(QStringLiteral("BANK_PD"));
            numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
            numerator.SetDatBeg(dt::encodeDate(2024, 1, 1));
            numerator.SetDatEnd(dt::encodeDate(2024, 12, 31));
            // The numerator is saved first, because the process below refers to it by ID.
            numerator.Save();
            TpdProcessIn p(s.get());
            p.SetKod(QStringLiteral("PP"));
            p.SetName(QStringLiteral("Платёжные поручения"));
            p.SetPDSClass(QStringLiteral("TpdBankPdDoc"));
            p.SetSequenceID(numerator.GetID());
            p.Save();
            std::unique_ptr<QSqlQuery> q(s->CreateQuery());
            s->ExecSQL(q.get(), QStringLiteral("update or insert into process_status (ID, name) values (1, 'В работе') matching (ID)"),
                       nullptr, nullptr);
            s->ReleaseQuery(q.release());
            // The peers come in on connections of their own and see these rows only once they are
            // committed.
            s->Commit();
            s_process = p.GetID();
            s->Disconnect();
        } catch (const EVeltraError &e) {
            s_failure = e.message();
        }
    }
    static void TearDownTestSuite() { s_server.reset(); }

    // Gives a connected session that the caller owns; s_server and s_database must be set before
    // the call.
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
        // Checked first, since after a failed set-up s_server may be null and the lines below
        // dereference it.
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        const QString connect =
            QStringLiteral("connect %1 %2 %3").arg(s_server->user(), s_server->password(), s_database);
        for (Peer *peer : {&a, &b})
            ASSERT_EQ(peer->ask(connect), QStringLiteral("ok"));
    }

    static inline std::unique_ptr<testfx::FirebirdServer> s_server;
    static inline QString s_database, s_failure;
    static inline TObjectID s_process = 0;
    Peer a, b;
};

TEST_F(OrderNumbersOnServer, TwoUsersNeverGetTheSameNumber)
{
    constexpr int kEach = 60;
    // Both commands go out before either answer is read, so the two runs can overlap. Reading an
    // answer inside this loop would make the users take turns.
    for (Peer *peer : {&a, &b})
        peer->send(QStringLiteral("orders %1 %2").arg(s_process).arg(kEach));
    QList<int> numbers;
    for (Peer *peer : {&a, &b}) {
        const QString answer = peer->answer();
        ASSERT_TRUE(answer.startsWith(QLatin1String("ok "))) << answer.toStdString();
        for (const QString &n : answer.mid(3).split(QLatin1Char(',')))
            numbers << n.toInt();
    }
    ASSERT_EQ(numbers.size(), 2 * kEach);
    EXPECT_EQ(QSet<int>(numbers.cbegin(), numbers.cend()).size(), 2 * kEach) << "no number given twice";
    // With 120 distinct values, a lowest of 1 and a highest of 120 leave no room for a gap.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers.first(), 1);
    EXPECT_EQ(numbers.last(), 2 * kEach) << "none skipped";
}

TEST_F(OrderNumbersOnServer, ANumberSavedByOneUserIsTakenForTheOtherInAnyCase)
{
    // Asked before anything is saved, so the later "yes" can come only from the order that a
    // saves.
    EXPECT_EQ(b.ask(QStringLiteral("taken 12а")), QStringLiteral("ok no"));
    ASSERT_EQ(a.ask(QStringLiteral("order 12А")), QStringLiteral("ok"));
    EXPECT_EQ(b.ask(QStringLiteral("taken 12а")), QStringLiteral("ok yes")) << "Cyrillic lower case against upper";
    EXPECT_EQ(b.ask(QStringLiteral("taken 12A")), QStringLiteral("ok no")) << "a Latin A is another number";
}

} // namespace
