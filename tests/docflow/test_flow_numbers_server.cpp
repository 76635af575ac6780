// Two users numbering documents at the same time: two program processes on
// one database of a Firebird server that the test starts, each taking the
// next number of the same numerator, saving and closing documents in its
// own transactions. No number is given twice and none is skipped.
#include "flow_server_fixture.h"
#include "veltra_error.h"
#include <QSet>
#include <gtest/gtest.h>

namespace {

using flowfx::Peer;

TEST(FlowNumbersOnServer, TwoUsersNumberingAtOnceNeverGetTheSameNumber)
{
    flowfx::ServerDatabase db;
    try {
        db.make();
    } catch (const EVeltraError &e) {
        FAIL() << e.message().toStdString();
    }
    const TObjectID processID = db.processID;

    Peer a, b;
    for (Peer *peer : {&a, &b})
        ASSERT_EQ(peer->ask(db.connectLine()), QStringLiteral("ok"));
    constexpr int kEach = 120;
    for (Peer *peer : {&a, &b})
        peer->send(QStringLiteral("number %1 %2").arg(processID).arg(kEach));
    QList<int> numbers;
    for (Peer *peer : {&a, &b}) {
        const QString answer = peer->answer();
        ASSERT_TRUE(answer.startsWith(QLatin1String("ok "))) << answer.toStdString();
        for (const QString &n : answer.mid(3).split(QLatin1Char(',')))
            numbers << n.toInt();
    }
    ASSERT_EQ(numbers.size(), 2 * kEach);
    EXPECT_EQ(QSet<int>(numbers.cbegin(), numbers.cend()).size(), 2 * kEach) << "no number given twice";
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers.first(), 1);
    EXPECT_EQ(numbers.last(), 2 * kEach) << "none skipped";
}

} // namespace
