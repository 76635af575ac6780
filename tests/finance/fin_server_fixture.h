#pragma once
// Two users of one database on a Firebird server the suite starts: the
// finance tables on it, a session of the test's own, and two program
// processes (veltra_fin_peer) driven line by line.
#include "books_fixture.h"
#include "fb_server.h"
#include "fin_fixture.h"
#include <QProcess>

namespace finfx {

class Peer
{
public:
    Peer();
    ~Peer();
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;
    void send(const QString &Line);
    // The next answer line; a text that says why when there is none.
    QString answer();
    QString ask(const QString &Line)
    {
        send(Line);
        return answer();
    }

private:
    QProcess m_process;
    bool m_started = false;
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
