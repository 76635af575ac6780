#pragma once
// A peer on 127.0.0.1 written for the tests (an SMTP dialogue, a web
// service): it serves one connection after another in a thread of its own,
// so that the program's blocking calls can talk to it.
#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace flowfx {

class LocalPeer
{
public:
    using Handler = std::function<void(QTcpSocket &)>;

    explicit LocalPeer(Handler H) : m_handler(std::move(H))
    {
        std::promise<quint16> ready;
        auto port = ready.get_future();
        m_thread = std::thread([this, &ready] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            ready.set_value(server.serverPort());
            while (!m_stop) {
                if (!server.waitForNewConnection(50))
                    continue;
                std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
                m_handler(*s);
                if (s->state() == QAbstractSocket::ConnectedState)
                    s->waitForBytesWritten(1000);
                s->disconnectFromHost();
                if (s->state() != QAbstractSocket::UnconnectedState)
                    s->waitForDisconnected(1000);
            }
        });
        m_port = port.get();
    }
    ~LocalPeer()
    {
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_port; }

    // One line with its line end; empty when the other side went quiet or away.
    static QByteArray readLine(QTcpSocket &S, int WaitMs = 3000)
    {
        while (!S.canReadLine())
            if (!S.waitForReadyRead(WaitMs))
                return QByteArray();
        return S.readLine();
    }
    static void send(QTcpSocket &S, const QByteArray &Data)
    {
        S.write(Data);
        // All of it leaves before the connection is closed, however busy the
        // machine: a large answer takes many writes.
        while (S.bytesToWrite() > 0 && S.state() == QAbstractSocket::ConnectedState && S.waitForBytesWritten(30000)) {
        }
    }

private:
    Handler m_handler;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
};

} // namespace flowfx
