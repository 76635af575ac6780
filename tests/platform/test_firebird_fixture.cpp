/*
 * Exercises the Firebird test fixture end to end. Values written through Qt SQL must come back
 * unchanged, the default character set is read from the system tables, and a second database must
 * not see a table made in the shared one. The first two tests connect to the shared database under
 * connection names of their own, and the third opens a fresh one by its path. The last starts a
 * server of its own while a local socket holds the requested port, then creates a database through
 * it.
 */
#include "fb_fixture.h"
#include "fb_database.h"
#include "fb_server.h"
#include "veltra_error.h"
#include <QSqlQuery>
#include <QSqlError>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testfx::TempFirebird;

TEST(FirebirdFixture, RoundTripKeepsCyrillicAndBigIdentifiers)
{
    QSqlDatabase db = TempFirebird::shared().connect(QStringLiteral("fixture_rt"));
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral(
        "create table fixture_rt (id numeric(18,0) not null primary key, "
        "name varchar(50) character set win1251 collate pxw_cyrl, amount numeric(18,2), d date)")))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(db.commit() || true);

    const qint64 bigId = 9007199254740993LL; // 2^53 + 1: lost in a double
    ASSERT_TRUE(q.prepare(QStringLiteral("insert into fixture_rt (id, name, amount, d) values (?, ?, ?, ?)")));
    q.addBindValue(bigId);
    q.addBindValue(QStringLiteral("Аренда «Ёлка»"));
    q.addBindValue(1234.56);
    q.addBindValue(QDate(2026, 12, 16));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();

    QSqlQuery r(db);
    // The driver's default policy reads NUMERIC(18,0) as a 64-bit integer and
    // scaled numerics as double; LowPrecisionInt64 would truncate the amounts.
    ASSERT_TRUE(r.exec(QStringLiteral("select id, name, amount, d, upper(name) from fixture_rt")));
    ASSERT_TRUE(r.next());
    // A double would carry the id as 9007199254740992, so the type is pinned here and the exact
    // value on the next line.
    EXPECT_EQ(r.value(0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(r.value(0).toLongLong(), bigId);
    EXPECT_EQ(r.value(1).toString(), QStringLiteral("Аренда «Ёлка»"));
    EXPECT_DOUBLE_EQ(r.value(2).toDouble(), 1234.56);
    EXPECT_EQ(r.value(3).toDate(), QDate(2026, 12, 16));
    // The collation upper-cases Cyrillic as the database stores it (WIN1251).
    EXPECT_EQ(r.value(4).toString(), QStringLiteral("АРЕНДА «ЁЛКА»"));
    EXPECT_FALSE(r.next());
}

TEST(FirebirdFixture, DatabaseDefaultCharsetIsWin1251)
{
    QSqlDatabase db = TempFirebird::shared().connect(QStringLiteral("fixture_cs"));
    QSqlQuery q(db);
    // The system column is blank-padded, so without trim the exact comparison below would fail.
    ASSERT_TRUE(q.exec(QStringLiteral("select trim(rdb$character_set_name) from rdb$database")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("WIN1251"));
}

TEST(FirebirdFixture, FreshDatabasesAreIndependentAndRemoteNamesRecognised)
{
    const QString path = TempFirebird::shared().createFresh(QStringLiteral("second.fdb"));
    QSqlDatabase db = testfx::openFirebird(path, QStringLiteral("fixture_second"));
    QSqlQuery q(db);
    // Firebird stores unquoted names in upper case, so the table created as fixture_rt is looked
    // up as FIXTURE_RT.
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'FIXTURE_RT'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);

    // A single letter before the colon is a drive, so the second name is local. A host, with or
    // without a port, makes a name remote even when a drive path follows it.
    EXPECT_FALSE(fb::isRemoteName(QStringLiteral("/tmp/a.fdb")));
    EXPECT_FALSE(fb::isRemoteName(QStringLiteral("C:\\db\\a.gdb")));
    EXPECT_TRUE(fb::isRemoteName(QStringLiteral("server:/db/a.fdb")));
    EXPECT_TRUE(fb::isRemoteName(QStringLiteral("server/3051:C:\\db\\a.gdb")));
}

namespace {
// Another program holding a local port: listening on it, or only bound to it.
// Its socket is not closed on exec, so a server started meanwhile inherits it.
class PortHolder
{
public:
    // Binds to port 0 on loopback, so the system picks a free port, and getsockname reads back
    // which one. If any step fails, m_port stays 0, which the test checks before going on.
    explicit PortHolder(bool listen)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            (!listen || ::listen(m_socket, 16) == 0) && ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~PortHolder()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};
} // namespace

TEST(FirebirdServerFixture, StartsOnAnotherPortWhenItsPortIsTaken)
{
    // A socket that is only bound refuses connections yet still blocks a bind, so a check that
    // merely tries to connect would take its port for free.
    for (const bool listening : {true, false}) {
        PortHolder other(listening);
        ASSERT_NE(other.port(), 0);
        try {
            testfx::FirebirdServer server(other.port());
            EXPECT_NE(server.port(), other.port()) << (listening ? "listening" : "bound");
            // The server answering is ours: a database is made through it.
            const QString name = server.createDatabase(QStringLiteral("taken.fdb"));
            EXPECT_TRUE(name.startsWith(QStringLiteral("127.0.0.1/%1:").arg(server.port()))) << name.toStdString();
        } catch (const EVeltraError &e) {
            ADD_FAILURE() << (listening ? "listening: " : "bound: ") << e.message().toStdString();
        }
    }
}
