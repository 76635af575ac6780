/*
 * Hands LocalPeer a handler that reads one HTTP request off the socket, notes it under Lock and
 * writes back one reply. The handler captures this object by pointer, so the object must outlive
 * the peer that uses it.
 */
#pragma once
// A web application on this machine for the reports' tests: a GET is
// answered with Page, a POST with Status, and what was posted is kept.
#include "local_peer.h"
#include <QByteArray>
#include <QList>
#include <mutex>

namespace reportsfx {

struct WebPeer
{
    QByteArray Page;
    int Status = 200;
    std::mutex Lock;
    QList<QByteArray> Posted, PostHeaders;
    int Gets = 0;

    flowfx::LocalPeer::Handler handler()
    {
        using flowfx::LocalPeer;
        return [this](QTcpSocket &S) {
            QByteArray headers;
            for (QByteArray line = LocalPeer::readLine(S); !line.isEmpty() && line != "\r\n"; line = LocalPeer::readLine(S))
                headers += line;
            qsizetype length = 0;
            for (const QByteArray &h : headers.split('\n'))
                if (h.toLower().startsWith("content-length:"))
                    length = h.mid(15).trimmed().toLongLong();
            QByteArray body;
            // Stops at Content-Length or after 3 seconds without new data, so a short post is kept
            // as far as it came and does not hang the test.
            while (body.size() < length && (S.bytesAvailable() || S.waitForReadyRead(3000)))
                body += S.read(length - body.size());
            // Taken only after the body is read, so a slow sender does not hold it.
            std::lock_guard<std::mutex> g(Lock);
            const bool post = headers.startsWith("POST");
            if (post) {
                Posted << body;
                PostHeaders << headers;
            } else {
                ++Gets;
            }
            const QByteArray reply = post ? QByteArray() : Page;
            LocalPeer::send(S, "HTTP/1.1 " + QByteArray::number(post ? Status : 200) + " X\r\nConnection: close\r\n"
                                   "Content-Length: " + QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
        };
    }
};

} // namespace reportsfx
