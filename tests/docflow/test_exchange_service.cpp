// The exchange-service client against a SOAP endpoint on this machine: the
// envelope and SOAP action of each operation, the answers read back, faults
// as errors, and addresses other than https refused.
#include "error_of.h"
#include "flow_service.h"
#include "local_peer.h"
#include <QDomDocument>
#include <gtest/gtest.h>

using namespace flowfx;

namespace {

// Serves as the namespace of the operation elements and as the beginning of each SOAP action. It
// is only compared as text; the requests go to the address from url().
const QString kNs = QStringLiteral("http://veltra.test/exchange");

// The headers start with the request line and keep their line ends, which the tests rely on when
// they look for "POST ..." at the start and for whole header lines.
struct Request
{
    QByteArray headers, body;
};

// Answers every request with Reply (status 200, or 500 for a fault).
LocalPeer::Handler soapServer(QList<Request> &Seen, const QByteArray &Reply, int Status = 200)
{
    return [&Seen, Reply, Status](QTcpSocket &S) {
        Request r;
        // Stops at the blank line that ends the headers, or at an empty result when nothing more
        // comes, so a broken connection does not keep the loop running.
        for (QByteArray line = LocalPeer::readLine(S); !line.isEmpty() && line != "\r\n"; line = LocalPeer::readLine(S))
            r.headers += line;
        // Stays 0 when the header is absent, and then no body is read. The name is matched in any
        // case, and its 15 characters with the colon are cut off: "Content-Length: 42" leaves "
        // 42", trimmed to 42.
        qsizetype length = 0;
        for (const QByteArray &h : r.headers.split('\n'))
            if (h.toLower().startsWith("content-length:"))
                length = h.mid(15).trimmed().toLongLong();
        // The body may arrive in pieces. Each read asks only for what is still missing, and three
        // seconds without data end the loop with whatever has come, which then shows up as a wrong
        // body in the test.
        while (r.body.size() < length && (S.bytesAvailable() || S.waitForReadyRead(3000)))
            r.body += S.read(length - r.body.size());
        // Stored before the reply is sent, so the request is already in the list when the client's
        // call returns.
        Seen << r;
        LocalPeer::send(S, "HTTP/1.1 " + QByteArray::number(Status) +
                               " X\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                               QByteArray::number(Reply.size()) + "\r\n\r\n" + Reply);
    };
}

// Inner is inserted as it is, so callers pass finished markup and escape any text themselves. The
// length sent later is that of the UTF-8 bytes, not of the characters.
QByteArray envelope(const QString &Inner)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>") +
            Inner + QStringLiteral("</soap:Body></soap:Envelope>"))
        .toUtf8();
}

// Plain http is accepted for this loopback address, while OnlyHttpsAddressesAreTaken shows it
// refused for another host.
QString url(const LocalPeer &P) { return QStringLiteral("http://127.0.0.1:%1/ServiceXmlData.asmx").arg(P.port()); }

// The operation element of a request body and its children as name=value.
QStringList operationOf(const QByteArray &Body, QString &Name, QString &Namespace)
{
    QDomDocument doc;
    // Namespace processing is switched on here; without it localName and namespaceURI would be
    // empty.
    EXPECT_TRUE(bool(doc.setContent(Body, true)));
    // Steps from the envelope to its first child, the body, and on to the body's first child. An
    // envelope with a header element in front would lead to the wrong place.
    const QDomElement op = doc.documentElement().firstChildElement().firstChildElement();
    Name = op.localName();
    Namespace = op.namespaceURI();
    QStringList items;
    for (QDomElement e = op.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        EXPECT_EQ(e.namespaceURI(), kNs);
        items << e.localName() + QLatin1Char('=') + e.text();
    }
    return items;
}

TEST(ExchangeService, SetDataPostsTheEnvelopeAndReturnsTheAnswer)
{
    QList<Request> seen;
    LocalPeer server(soapServer(seen, envelope(QStringLiteral("<SetDataResponse xmlns=\"") + kNs +
                                               QStringLiteral("\"><SetDataResult>принято 7</SetDataResult></SetDataResponse>"))));
    std::unique_ptr<ServiceXmlData> service(GetServiceXmlData(url(server), kNs));
    ASSERT_TRUE(service);
    // The password and the data contain markup characters, which have to be escaped in the
    // envelope. Once parsed they must come back unchanged and in the order expected below;
    // unescaped, the file would turn into child elements.
    EXPECT_EQ(service->SetData(QStringLiteral("org1"), QStringLiteral("p<&>"), QStringLiteral("<file>данные</file>"),
                               QStringLiteral("ORG7"), QStringLiteral("12"), QStringLiteral("xml")),
              QStringLiteral("принято 7"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].headers.startsWith("POST /ServiceXmlData.asmx "));
    EXPECT_TRUE(seen[0].headers.contains("SOAPAction: \"" + kNs.toUtf8() + "/SetData\"\r\n"));
    EXPECT_TRUE(seen[0].headers.contains("Content-Type: text/xml; charset=utf-8\r\n"));
    QString name, ns;
    EXPECT_EQ(operationOf(seen[0].body, name, ns),
              (QStringList{QStringLiteral("login=org1"), QStringLiteral("password=p<&>"),
                           QStringLiteral("data=<file>данные</file>"), QStringLiteral("recipient=ORG7"),
                           QStringLiteral("transactNum=12"), QStringLiteral("dataType=xml")}));
    EXPECT_EQ(name, QStringLiteral("SetData"));
    EXPECT_EQ(ns, kNs);
}

TEST(ExchangeService, GetDataAndConfirmGetDataReadTheirAnswers)
{
    QList<Request> seen;
    LocalPeer server(soapServer(
        seen, envelope(QStringLiteral("<GetDataResponse xmlns=\"") + kNs +
                       QStringLiteral("\"><GetDataResult>&lt;file/&gt;</GetDataResult><transactNum>44</transactNum></GetDataResponse>"
                                      "<ConfirmGetDataResponse xmlns=\"") +
                       kNs + QStringLiteral("\"><ConfirmGetDataResult>ok</ConfirmGetDataResult></ConfirmGetDataResponse>"))));
    std::unique_ptr<ServiceXmlData> service(GetServiceXmlData(url(server), kNs));
    QString data, transact;
    service->GetData(QStringLiteral("org1"), QStringLiteral("pw"), QStringLiteral("xml"), data, transact);
    EXPECT_EQ(data, QStringLiteral("<file/>"));
    EXPECT_EQ(transact, QStringLiteral("44"));
    EXPECT_EQ(service->ConfirmGetData(QStringLiteral("org1"), QStringLiteral("pw"), QStringLiteral("44"), QStringLiteral("xml")),
              QStringLiteral("ok"));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[1].headers.contains("SOAPAction: \"" + kNs.toUtf8() + "/ConfirmGetData\"\r\n"));
}

// Covers the two ways a call can fail, a fault sent by the service and a connection that never
// comes about, and checks that the second message contains neither login nor password.
TEST(ExchangeService, FailuresAreErrorsWithoutTheCredentials)
{
    QList<Request> seen;
    LocalPeer server(soapServer(seen,
                                envelope(QStringLiteral("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Неверный "
                                                        "пароль</faultstring></soap:Fault>")),
                                500));
    std::unique_ptr<ServiceXmlData> service(GetServiceXmlData(url(server), kNs));
    EXPECT_EQ(errorOf([&] { service->ConfirmGetData(QStringLiteral("org1"), QStringLiteral("pw"), QString(), QString()); }),
              QStringLiteral("Ошибка Web-сервиса: Неверный пароль"));

    // Nobody listening: the message names the transport failure only.
    const quint16 closed = server.port();
    // Takes port 1, or 2 if the running server happens to have port 1, so the address never hits
    // that server.
    ServiceXmlData nowhere(QStringLiteral("http://127.0.0.1:%1/x").arg(closed == 1 ? 2 : 1), kNs);
    const QString error = errorOf([&] { nowhere.SetData(QStringLiteral("org1"), QStringLiteral("TopSecret"), QString(), QString(), QString(), QString()); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Ошибка обращения к Web-сервису: "))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("TopSecret")));
    EXPECT_FALSE(error.contains(QStringLiteral("org1")));
}

TEST(ExchangeService, AnAnswerThatIsNoSoapSaysWhatWasWrongAndShowsOnlyItsStart)
{
    // 20 * 1024 * 1024 is 20971520 characters, the total that the last expected message names
    // beside the 1000 it shows.
    const QString huge(20 * 1024 * 1024, QLatin1Char('x'));
    // The reported position 38 is the length of the first reply (12 characters of opening tags, 19
    // of text, 7 of closing tag), where the text ends with html still open. A failing status
    // without a fault is reported with its number and body, while status 500 with a fault gives
    // the fault's own text.
    const struct
    {
        QByteArray reply;
        int status;
        QString error;
    } cases[] = {
        {"<html><body>Service Unavailable</body>", 200,
         QStringLiteral("Ответ Web-сервиса на SetData не является документом XML (ошибка в строке 1, позиции 38). Начало "
                        "ответа: <html><body>Service Unavailable</body>")},
        {QByteArray(), 200, QStringLiteral("Web-сервис прислал пустой ответ на SetData.")},
        {"Bad gateway", 502, QStringLiteral("Ошибка обращения к Web-сервису: HTTP 502. Ответ: Bad gateway")},
        {envelope(QStringLiteral("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>") + huge +
                  QStringLiteral("</faultstring></soap:Fault>")),
         500, QStringLiteral("Ошибка Web-сервиса: ") + huge.left(1000) + QStringLiteral("… (показано 1000 из 20971520 знаков)")},
    };
    for (const auto &c : cases) {
        QList<Request> seen;
        LocalPeer server(soapServer(seen, c.reply, c.status));
        std::unique_ptr<ServiceXmlData> service(GetServiceXmlData(url(server), kNs));
        ASSERT_TRUE(service);
        EXPECT_EQ(errorOf([&] { service->SetData(QStringLiteral("org1"), QStringLiteral("pw"), QString(), QString(), QString(), QString()); }),
                  c.error)
            << c.status;
    }
}

// A reply nested too deep or too long ends the call with a message, not the
// program: the depth is checked before anything walks the reply, and no
// more of it is read than the limit.
TEST(ExchangeService, TheDepthAndSizeOfAReplyAreCapped)
{
    QList<Request> seen;
    const int levels = 200000;
    // Puts the nested elements into an empty body. At 7 bytes a level they take 1,400,000 bytes,
    // far less than the 20 MB fault text read in the test above, so it is the depth and not the
    // size that ends this call.
    LocalPeer deep(soapServer(seen, envelope(QString()).replace("<soap:Body>", "<soap:Body>" + QByteArray("<a>").repeated(levels) +
                                                                                  QByteArray("</a>").repeated(levels))));
    std::unique_ptr<ServiceXmlData> service(GetServiceXmlData(url(deep), kNs));
    EXPECT_EQ(errorOf([&] { service->ConfirmGetData(QStringLiteral("org1"), QStringLiteral("pw"), QString(), QString()); }),
              QStringLiteral("Ответ Web-сервиса вложен глубже 256 уровней: обмен прерван."));

    // A reply that never ends: the server stops only when the client goes.
    LocalPeer endless([](QTcpSocket &S) {
        for (QByteArray line = LocalPeer::readLine(S); !line.isEmpty() && line != "\r\n"; line = LocalPeer::readLine(S)) {
        }
        // No Content-Length is sent, so the reply lasts until the connection closes and the client
        // cannot refuse it by its announced size; it has to count while reading.
        S.write("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n\r\n<x>");
        const QByteArray chunk(64 * 1024, 'x');
        // At most 1024 chunks of 64 KB, or 64 MB, are sent, so the server finishes even if the
        // client never hangs up. That is still 64 times the limit set below.
        for (int sent = 0; sent < 1024 && S.state() == QAbstractSocket::ConnectedState; ++sent) {
            S.write(chunk);
            S.waitForBytesWritten(3000);
        }
    });
    ServiceXmlData capped(url(endless), kNs);
    capped.MaxReplyBytes = 1024 * 1024;
    EXPECT_EQ(errorOf([&] { capped.ConfirmGetData(QStringLiteral("org1"), QStringLiteral("pw"), QString(), QString()); }),
              QStringLiteral("Ответ Web-сервиса больше 1 МБ: обмен прерван."));
}

TEST(ExchangeService, OnlyHttpsAddressesAreTaken)
{
    EXPECT_TRUE(GetServiceXmlData(QStringLiteral("https://exchange.example.org/ServiceXmlData.asmx"), kNs));
    // Each address fails for a different reason: http to another host, a foreign scheme even on
    // the loopback address, nothing at all, and a host without a scheme.
    for (const char *bad : {"http://exchange.example.org/ServiceXmlData.asmx", "ftp://127.0.0.1/x", "", "exchange.example.org"})
        EXPECT_FALSE(GetServiceXmlData(QString::fromLatin1(bad), kNs)) << bad;
    // Constructing the client directly goes past the check in GetServiceXmlData. The address must
    // then be refused when an operation is called, with the address quoted in the message.
    ServiceXmlData direct(QStringLiteral("http://exchange.example.org/x"), kNs);
    EXPECT_EQ(errorOf([&] { direct.ConfirmGetData(QStringLiteral("a"), QStringLiteral("b"), QString(), QString()); }),
              QStringLiteral("Адрес Web-сервиса должен начинаться с https://: http://exchange.example.org/x"));
}

} // namespace
