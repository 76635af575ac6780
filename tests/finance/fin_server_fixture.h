#pragma once
// Two users of one database on a Firebird server the suite starts: the
// finance tables on it, a session of the test's own, and two program
// processes (veltra_fin_peer) driven line by line.
#include "books_fixture.h"
#include "fb_server.h"
#include "fin_fixture.h"
#include "peer_process.h"

namespace finfx {

class Peer : public testfx::PeerProcess
{
public:
    Peer() : PeerProcess(QStringLiteral(VELTRA_FIN_PEER_PATH)) {}
};

class ServerTest : public ::testing::Test
{
protected:
    // One server and database for the suite.
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static TSDSession *open();
    // Connects both peers.
    void SetUp() override;
    QString connectLine() const;
    static QVariant valueOf(const QString &Sql);

    static inline std::unique_ptr<testfx::FirebirdServer> s_server;
    static inline QString s_database, s_failure;
    Peer a, b;
};

} // namespace finfx
