// Two cashiers printing receipts on one register at once: two program
// processes on one database of a Firebird server the test starts. Every
// receipt reaches the register's rest.
#include "fin_server_fixture.h"

namespace {

// Two peer processes record receipts on the same rest row at the same time, and the test compares
// the sums and the operation count with the full number sent. SetUp first commits a single zero
// rest through a session of its own, then lets the base class prepare the peers.
class FiscalRestOnServer : public finfx::ServerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        std::unique_ptr<TSDSession> s(open());
        std::unique_ptr<QSqlQuery> q(s->CreateQuery());
        // Operations go before rests because they refer to them.
        for (const char *sql : {"delete from fiscal_operations", "delete from fiscal_rest",
                                "insert into fiscal_rest (fiscal_rest_id, register_num, currency_kod, section, psumm, "
                                "psumm_nde) values (1, 'R1', 'RUB', 1, 0, 0)"})
            s->ExecSQL(q.get(), QLatin1String(sql), nullptr, nullptr);
        // ReleaseQuery takes the query over, so the smart pointer must let go of it first.
        s->ReleaseQuery(q.release());
        s->Commit();
        s->Disconnect();
        ServerTest::SetUp();
    }
};

TEST_F(FiscalRestOnServer, ReceiptsOfTwoCashiersAtOnceAllReachTheRest)
{
    constexpr int kEach = 100;
    // Both commands are sent before either answer is awaited; otherwise the peers would run in
    // turn.
    for (finfx::Peer *peer : {&a, &b})
        peer->send(QStringLiteral("receipts R1 RUB 12.34 %1").arg(kEach));
    for (finfx::Peer *peer : {&a, &b})
        EXPECT_EQ(peer->answer(), QStringLiteral("ok"));
    // 200 receipts of 12.34 make 2468; a lost update would leave less.
    EXPECT_DOUBLE_EQ(valueOf(QStringLiteral("select psumm from fiscal_rest where fiscal_rest_id = 1")).toDouble(),
                     2 * kEach * 12.34);
    EXPECT_DOUBLE_EQ(valueOf(QStringLiteral("select psumm_nde from fiscal_rest where fiscal_rest_id = 1")).toDouble(),
                     2 * kEach * 12.34);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fiscal_operations where fiscal_rest_id = 1")).toInt(), 2 * kEach);
}

} // namespace
