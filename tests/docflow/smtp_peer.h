#pragma once
// An SMTP server on this machine for the tests: the minimal ESMTP dialogue
// with LOGIN authentication and no encryption, and what it heard.
#include "local_peer.h"
#include <QStringList>

namespace flowfx {

// What an SMTP server heard in one session.
struct Heard
{
    QStringList commands;
    QByteArray user, password, data;
    QStringList recipients;
};

// The minimal ESMTP dialogue with LOGIN authentication and no encryption.
inline LocalPeer::Handler smtpServer(Heard &H)
{
    return [&H](QTcpSocket &S) {
        H = Heard();
        LocalPeer::send(S, "220 stub ESMTP\r\n");
        for (QByteArray line = LocalPeer::readLine(S); !line.isEmpty(); line = LocalPeer::readLine(S)) {
            const QByteArray cmd = line.trimmed();
            H.commands << QString::fromLatin1(cmd.left(cmd.indexOf(' ') < 0 ? cmd.size() : cmd.indexOf(' ')).toUpper());
            if (cmd.toUpper().startsWith("EHLO")) {
                LocalPeer::send(S, "250-stub\r\n250-AUTH LOGIN\r\n250 8BITMIME\r\n");
            } else if (cmd.toUpper() == "AUTH LOGIN") {
                LocalPeer::send(S, "334 VXNlcm5hbWU6\r\n");
                H.user = QByteArray::fromBase64(LocalPeer::readLine(S).trimmed());
                LocalPeer::send(S, "334 UGFzc3dvcmQ6\r\n");
                H.password = QByteArray::fromBase64(LocalPeer::readLine(S).trimmed());
                LocalPeer::send(S, "235 ok\r\n");
            } else if (cmd.toUpper().startsWith("RCPT TO:")) {
                H.recipients << QString::fromLatin1(cmd.mid(8).trimmed());
                LocalPeer::send(S, "250 ok\r\n");
            } else if (cmd.toUpper() == "DATA") {
                LocalPeer::send(S, "354 go on\r\n");
                for (QByteArray d = LocalPeer::readLine(S); !d.isEmpty() && d != ".\r\n"; d = LocalPeer::readLine(S))
                    H.data += d;
                LocalPeer::send(S, "250 queued\r\n");
            } else if (cmd.toUpper() == "QUIT") {
                LocalPeer::send(S, "221 bye\r\n");
                return;
            } else {
                LocalPeer::send(S, "250 ok\r\n");
            }
        }
    };
}

} // namespace flowfx
