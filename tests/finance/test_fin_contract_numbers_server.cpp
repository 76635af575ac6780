// Two users numbering contracts and enclosures at the same time: two program
// processes on one database of a Firebird server that the test starts. No
// number is given twice, and a user whose number another user is still
// saving waits for it.
#include "fin_server_fixture.h"
#include <QSet>

namespace {

class ContractNumbersOnServer : public finfx::ServerTest
{
protected:
    // Each test starts from one contract.
    void SetUp() override
    {
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        std::unique_ptr<TSDSession> s(open());
        std::unique_ptr<QSqlQuery> q(s->CreateQuery());
        s->ExecSQL(q.get(), QStringLiteral("update fin_contract set parent_id = null"), nullptr, nullptr);
        s->ExecSQL(q.get(), QStringLiteral("delete from money_control"), nullptr, nullptr);
        s->ExecSQL(q.get(), QStringLiteral("delete from fin_contract"), nullptr, nullptr);
        s->ReleaseQuery(q.release());
        TpdContract c(s.get());
        c.InitNew(QVariant());
        c.Save();
        s->Commit();
        m_contract = c.GetID();
        s->Disconnect();
        ServerTest::SetUp();
    }

    // The numbers both peers give at once under Parent, sorted.
    QList<int> numbersAtOnce(TObjectID Parent, int Each)
    {
        for (finfx::Peer *peer : {&a, &b})
            peer->send(QStringLiteral("contracts %1 %2").arg(Parent).arg(Each));
        QList<int> numbers;
        for (finfx::Peer *peer : {&a, &b}) {
            const QString answer = peer->answer();
            EXPECT_TRUE(answer.startsWith(QLatin1String("ok "))) << answer.toStdString();
            for (const QString &n : answer.mid(3).split(QLatin1Char(',')))
                numbers << n.toInt();
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    TObjectID m_contract = 0;
};

TEST_F(ContractNumbersOnServer, TwoUsersNeverGetTheSameNumber)
{
    constexpr int kEach = 60;
    QList<int> expected;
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
    b.send(QStringLiteral("contracts 0 1"));
    // B cannot number while A's transaction holds the numbering.
    ASSERT_EQ(a.ask(QStringLiteral("commit")), QStringLiteral("ok"));
    EXPECT_EQ(b.answer(), QStringLiteral("ok 3"));
}

} // namespace
