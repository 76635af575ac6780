/*
 * Answers SOAP requests from a local web server and keeps a record of them for the tests. The peer
 * hands each connection to serve(), which reads the headers and body, parses the envelope into a
 * SoapCall, stores it and asks the responder for a SoapAnswer to wrap as a reply. Storing comes
 * before answering, so a responder that looks at the list finds the current call in it. The peer's
 * thread and the test share the list under one mutex, and the test reads it through copies.
 */
#pragma once
// The exchange web service on this machine for the tests: every SOAP call is
// kept (operation and arguments by name) and answered by the test's
// responder; a HEAD or GET of the address answers 200, so that the
// reachability test passes.
#include "local_peer.h"
#include <QDomDocument>
#include <QMap>
#include <QString>
#include <functional>
#include <mutex>

namespace exchfx {

struct SoapCall
{
    QString Operation;             // GetData, SetData, ConfirmGetData
    QMap<QString, QString> Args;   // login, password, data, dataType, ...
    // An absent argument gives an empty string, so callsOf() with an empty name picks the calls
    // sent without a dataType.
    QString dataType() const { return Args.value(QStringLiteral("dataType")); }
};

struct SoapAnswer
{
    QString Result;      // <Operation>Result
    QString TransactNum; // GetData's second answer
    int Status = 200;    // 500 makes a SOAP fault
};

class SoapServiceFake
{
public:
    using Responder = std::function<SoapAnswer(const SoapCall &)>;

    // The handler captures this. Members are built in declaration order, so the responder, lock
    // and list exist before the peer can serve a request.
    explicit SoapServiceFake(Responder R)
        : m_responder(std::move(R)), m_peer([this](QTcpSocket &S) { serve(S); })
    {
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/ServiceXmlData.asmx").arg(m_peer.port()); }
    QList<SoapCall> calls() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_calls;
    }
    // The calls of one request kind.
    QList<SoapCall> callsOf(const QString &DataType) const
    {
        QList<SoapCall> out;
        for (const SoapCall &c : calls())
            if (c.dataType() == DataType)
                out << c;
        return out;
    }

private:
    void serve(QTcpSocket &S)
    {
        using flowfx::LocalPeer;
        // Lines keep their ending, so a bare "\r\n" marks the end of the headers; an empty line
        // means nothing more was read.
        QByteArray headers;
        for (QByteArray line = LocalPeer::readLine(S); !line.isEmpty() && line != "\r\n"; line = LocalPeer::readLine(S))
            headers += line;
        if (!headers.startsWith("POST")) {
            LocalPeer::send(S, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        qsizetype length = 0;
        // The prefix is 15 characters long: "Content-Length: 120\r" leaves " 120\r", which trims
        // to 120. Without the header the length stays 0 and no body is read.
        for (const QByteArray &h : headers.split('\n'))
            if (h.toLower().startsWith("content-length:"))
                length = h.mid(15).trimmed().toLongLong();
        QByteArray body;
        // A body may come in several pieces. Reading stops at the announced length, or when five
        // seconds pass without data.
        while (body.size() < length && (S.bytesAvailable() || S.waitForReadyRead(5000)))
            body += S.read(length - body.size());
        QDomDocument doc;
        // Namespace processing is needed for localName() and namespaceURI() below.
        doc.setContent(body, true);
        // Steps from Envelope to its first child element and then to the operation, so Body must
        // come first in the envelope.
        const QDomElement op = doc.documentElement().firstChildElement().firstChildElement();
        SoapCall call;
        call.Operation = op.localName();
        for (QDomElement e = op.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            call.Args.insert(e.localName(), e.text());
        SoapAnswer answer;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_calls << call;
        }
        // Called without the lock, because the responder may itself call calls() and the mutex is
        // not recursive.
        answer = m_responder(call);
        const QString ns = op.namespaceURI();
        QString inner;
        // In a fault, Result serves as the fault text.
        if (answer.Status >= 500) {
            inner = QStringLiteral("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>") + answer.Result.toHtmlEscaped() +
                    QStringLiteral("</faultstring></soap:Fault>");
        } else {
            // One arg() call fills all places in a single pass, so a "%1" inside the result stays
            // as it is. Escaping makes an XML result travel as text: <ok/> becomes &lt;ok/&gt;.
            inner = QStringLiteral("<%1Response xmlns=\"%2\"><%1Result>%3</%1Result>")
                        .arg(call.Operation, ns, answer.Result.toHtmlEscaped());
            if (call.Operation == QLatin1String("GetData"))
                inner += QStringLiteral("<transactNum>%1</transactNum>").arg(answer.TransactNum.toHtmlEscaped());
            inner += QStringLiteral("</%1Response>").arg(call.Operation);
        }
        const QByteArray reply = (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                                                 "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>") +
                                  inner + QStringLiteral("</soap:Body></soap:Envelope>"))
                                     .toUtf8();
        // The length is taken from the UTF-8 bytes, since a Cyrillic letter takes two.
        LocalPeer::send(S, "HTTP/1.1 " + QByteArray::number(answer.Status) +
                               " X\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                               QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
    }

    Responder m_responder;
    mutable std::mutex m_lock;
    QList<SoapCall> m_calls;
    flowfx::LocalPeer m_peer; // last: its thread stops before the rest goes
};

} // namespace exchfx
