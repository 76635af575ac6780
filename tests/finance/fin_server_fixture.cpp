/*
 * One Firebird server and one finance database serve the whole suite; the database is filled
 * through an embedded session before other sessions use it. A setup error is stored rather than
 * thrown, and SetUp turns it into a failed assertion before the peers are used. Each test then has
 * two connected peers, while valueOf checks their results through a session of its own.
 */
#include "fin_server_fixture.h"
#include "fin_test_invoice.h"
#include "fw_schema_objects.h"

namespace finfx {

void ServerTest::SetUpTestSuite()
{
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    registerFinTestInvoice();
    try {
        s_server = std::make_unique<testfx::FirebirdServer>();
        const QString schema = QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema");
        SetSchemaFolder(schema);
        s_database = s_server->createDatabaseFrom(
            QStringLiteral("finance.fdb"), QStringLiteral("server finance ") + testfx::folderHash(schema),
            [](const QString &Path) {
                std::unique_ptr<TSDSession> s(testfx::openEmbedded(Path));
                testfx::makeSystemDatabase(s.get(), {});
                createFinanceDatabase(s.get());
                s->Disconnect();
            });
    } catch (const EVeltraError &e) {
        s_failure = e.message();
    }
}

void ServerTest::TearDownTestSuite() { s_server.reset(); }

TSDSession *ServerTest::open()
{
    auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    s->Params = {QStringLiteral("USER NAME=") + s_server->user(), QStringLiteral("PASSWORD=") + s_server->password(),
                 QStringLiteral("REMOTE DATABASE=") + s_database};
    s->Connect();
    return s;
}

void ServerTest::SetUp()
{
    ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
    // The peer's connect returns nothing and its answer is trimmed, so success is a bare ok; an
    // error fails the test with the peer's message.
    for (Peer *peer : {&a, &b})
        ASSERT_EQ(peer->ask(connectLine()), QStringLiteral("ok"));
}

QString ServerTest::connectLine() const
{
    return QStringLiteral("connect %1 %2 %3").arg(s_server->user(), s_server->password(), s_database);
}

QVariant ServerTest::valueOf(const QString &Sql)
{
    // A fresh session sees only what the peers committed; no row gives an invalid QVariant.
    std::unique_ptr<TSDSession> s(open());
    std::unique_ptr<QSqlQuery> q(s->CreateQuery());
    s->ExecSQL(q.get(), Sql, nullptr, nullptr);
    const QVariant v = q->isValid() ? q->value(0) : QVariant();
    s->ReleaseQuery(q.release());
    s->Disconnect();
    return v;
}

} // namespace finfx
