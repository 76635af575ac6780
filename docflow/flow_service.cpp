/*
 * Exchanges data over HTTP through libcurl: SOAP calls for the exchange service, plus plain HEAD,
 * GET and POST helpers. A public operation passes its parameters and the wanted result names to
 * call, which builds the envelope, posts it, screens the reply and picks the results out of the
 * XML. Received bytes go through collect into a ReplyBuffer, whose Limit has to be set before the
 * transfer starts. Each transfer makes and releases its own curl handle, so no connection is kept
 * between calls. The closing functions read the installation's settings and the service's error
 * answers.
 */
#include "flow_service.h"
#include "ini_file.h"
#include "program_folder.h"
#include "veltra_error.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QDomDocument>
#include <QHash>
#include <QHostAddress>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <curl/curl.h>

// Keyed by the requested element names. A result the answer lacks is stored as an empty string, so
// it looks the same as an empty element.
struct ServiceXmlData::Reply
{
    QHash<QString, QString> Values;
};

namespace {

bool isLocal(const QUrl &Url)
{
    const QString host = Url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// An address without a scheme, such as "server/service", parses as a bare path with an empty host
// and is refused.
bool acceptedUrl(const QString &URL)
{
    const QUrl url(URL);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLocal(url));
}

// Replies deeper than this are refused before anything walks them.
constexpr int kMaxReplyDepth = 256;
// A downloaded file (an update archive) is kept in memory whole: no more than this.
constexpr qint64 kMaxDownloadBytes = 512LL * 1024 * 1024;

// With Limit left at 0 any non-empty reply would be refused. TooLong tells a stop made by collect
// from other write failures, which curl reports with the same code.
struct ReplyBuffer
{
    QByteArray Data;
    qint64 Limit = 0;
    bool TooLong = false;
};

// libcurl calls this for each received piece, with User being the CURLOPT_WRITEDATA pointer. A
// reply of exactly Limit bytes is still accepted.
size_t collect(char *Data, size_t Size, size_t Count, void *User)
{
    auto *reply = static_cast<ReplyBuffer *>(User);
    const qint64 n = qint64(Size * Count);
    // A reply that does not end is not kept until memory runs out:
    // returning less than was given ends the transfer.
    if (reply->Data.size() + n > reply->Limit) {
        reply->TooLong = true;
        return 0;
    }
    reply->Data.append(Data, qsizetype(n));
    return Size * Count;
}

// Whether the elements of the reply nest deeper than Limit (also for a
// reply that is not well formed: the parser of the document reports that).
bool nestedDeeper(const QByteArray &Reply, int Limit)
{
    QXmlStreamReader r(Reply);
    int depth = 0;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        // The root counts as depth 1, so with a Limit of 256 the 257th nested element gives true
        // at once and the rest is not read.
        if (t == QXmlStreamReader::StartElement && ++depth > Limit)
            return true;
        if (t == QXmlStreamReader::EndElement)
            --depth;
    }
    return false;
}

// The text of the first element named Name (its local name) under Node.
QString childText(const QDomElement &Node, const QString &Name)
{
    // Looks at direct children only. localName is empty for elements parsed without namespace
    // processing, hence the second comparison with tagName.
    for (QDomElement e = Node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.localName() == Name || e.tagName() == Name)
            return e.text();
    }
    return QString();
}

// A text of the peer as far as a message can show it: a fault of megabytes
// would only bury the window.
QString shown(const QString &Text, int Max = 1000)
{
    // Length is measured after trimming: 1500 characters with Max 1000 give the first 1000 and a
    // note with both numbers.
    const QString t = Text.trimmed();
    if (t.size() <= Max)
        return t;
    return t.left(Max) + QStringLiteral("… (показано %1 из %2 знаков)").arg(Max).arg(t.size());
}

// The first element named Name in document order under Node, Node included;
// walked without recursion.
QDomElement findElement(const QDomElement &Node, const QString &Name)
{
    QDomElement e = Node;
    while (!e.isNull()) {
        if (e.localName() == Name || e.tagName() == Name)
            return e;
        // Children go before siblings. For A holding B and D, with C inside B, the order is A, B,
        // C, then the climb from C to B finds D. The climb stops at Node, so its own siblings are
        // not visited; next then stays null and the search ends.
        QDomElement next = e.firstChildElement();
        // No child: the next sibling of this element or of the nearest
        // ancestor below Node that has one.
        for (QDomElement up = e; next.isNull() && up != Node; up = up.parentNode().toElement())
            next = up.nextSiblingElement();
        e = next;
    }
    return QDomElement();
}

} // namespace

// The address is stored unchecked; call tests it before every request, which also covers objects
// made without GetServiceXmlData.
ServiceXmlData::ServiceXmlData(const QString &URL, const QString &Namespace) : m_url(URL), m_namespace(Namespace) {}

// Blocks until the reply is in or the time is up, and reports failures as EVeltraError. The checks
// after the transfer go from the most telling cause to the vaguest, so their order decides which
// message the user sees.
ServiceXmlData::Reply ServiceXmlData::call(const QString &Operation, const QList<std::pair<QString, QString>> &Params,
                                           const QStringList &Results)
{
    if (!acceptedUrl(m_url))
        throw EVeltraError(QStringLiteral("Адрес Web-сервиса должен начинаться с https://: ") + m_url);
    QByteArray body;
    QXmlStreamWriter w(&body);
    w.writeStartDocument();
    const QString soap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
    w.writeNamespace(soap, QStringLiteral("soap"));
    w.writeStartElement(soap, QStringLiteral("Envelope"));
    w.writeStartElement(soap, QStringLiteral("Body"));
    w.writeStartElement(Operation);
    // Declared on the operation element, so that element and its unprefixed parameters belong to
    // the service's namespace while Envelope and Body keep the soap one.
    w.writeDefaultNamespace(m_namespace);
    // The writer escapes the values, so an XML document passed as a parameter travels as plain
    // text: "<a>" becomes "&lt;a&gt;".
    for (const auto &p : Params)
        w.writeTextElement(p.first, p.second);
    // Also closes the operation, Body and Envelope elements still open.
    w.writeEndDocument();

    // The deleter releases the handle on every way out, including the throws below.
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw EVeltraError(QStringLiteral("Ошибка обращения к Web-сервису"));
    CURL *c = curl.get();
    const QByteArray url = m_url.toUtf8();
    const QByteArray action = "SOAPAction: \"" + (m_namespace + QLatin1Char('/') + Operation).toUtf8() + '"';
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
    headers = curl_slist_append(headers, action.constData());
    ReplyBuffer reply;
    reply.Limit = MaxReplyBytes;
    // Zeroed so that an empty buffer can be recognised after a failure; the general text for the
    // code is used then.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 asks that the certificate name this very host; the option before it checks only
    // the chain of issuers.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Covers the whole transfer. Zero must not reach libcurl, which would take it as no limit at
    // all.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(TimeoutSeconds > 0 ? TimeoutSeconds : 120));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps only the pointer, so body must stay unchanged until the transfer ends. The
    // explicit size spares it from looking for a terminating zero.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(c);
    // The list is not copied by libcurl either, so it is freed only after the transfer, yet before
    // the first throw that could leak it.
    curl_slist_free_all(headers);
    // The request held the password: it is dropped here and never reported.
    body.fill('\0');
    // Tested before rc: a transfer stopped by collect also fails with a write error, whose text
    // would hide the real reason.
    if (reply.TooLong)
        throw EVeltraError(QStringLiteral("Ответ Web-сервиса больше %1 МБ: обмен прерван.")
                               .arg(MaxReplyBytes / (1024 * 1024)));
    // An HTTP error status is not a curl error here: a 500 arrives with CURLE_OK and its body is
    // examined below.
    if (rc != CURLE_OK)
        throw EVeltraError(QStringLiteral("Ошибка обращения к Web-сервису: ") +
                           QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc)));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

    const QByteArray &response = reply.Data;
    // Works on the raw bytes, ahead of setContent, because a DOM tree is read and destroyed by
    // recursion, one step per level.
    if (nestedDeeper(response, kMaxReplyDepth))
        throw EVeltraError(QStringLiteral("Ответ Web-сервиса вложен глубже %1 уровней: обмен прерван.").arg(kMaxReplyDepth));
    QDomDocument doc;
    int line = 0, column = 0;
    // The second argument turns on namespace processing, so localName matches whatever prefix the
    // peer chose.
    const bool parsed = doc.setContent(response, true, nullptr, &line, &column);
    const QDomElement fault = parsed ? findElement(doc.documentElement(), QStringLiteral("Fault")) : QDomElement();
    // SOAP 1.1 sends faults with HTTP 500. Testing the status first would show a bare number in
    // place of the service's explanation.
    if (!fault.isNull())
        throw EVeltraError(QStringLiteral("Ошибка Web-сервиса: ") + shown(childText(fault, QStringLiteral("faultstring"))));
    // Redirects count as failures too, since curl is not told to follow them.
    if (status >= 300)
        throw EVeltraError(QStringLiteral("Ошибка обращения к Web-сервису: HTTP %1").arg(status) +
                           (response.trimmed().isEmpty() ? QString() : QStringLiteral(". Ответ: ") + shown(QString::fromUtf8(response), 300)));
    // An empty reply fails to parse as well; tested here, it gets its own message instead of a
    // syntax error.
    if (response.trimmed().isEmpty())
        throw EVeltraError(QStringLiteral("Web-сервис прислал пустой ответ на ") + Operation + QLatin1Char('.'));
    // The reply's text is inserted last, because a "%2" inside it would otherwise be taken for a
    // placeholder by a later arg.
    if (!parsed)
        throw EVeltraError(QStringLiteral("Ответ Web-сервиса на %1 не является документом XML (ошибка в строке %2, позиции "
                                          "%3). Начало ответа: %4")
                               .arg(Operation)
                               .arg(line)
                               .arg(column)
                               .arg(shown(QString::fromUtf8(response), 300)));
    const QDomElement answer = findElement(doc.documentElement(), Operation + QStringLiteral("Response"));
    if (answer.isNull())
        throw EVeltraError(QStringLiteral("Ошибка обращения к Web-сервису: нет ответа ") + Operation);
    Reply r;
    for (const QString &name : Results)
        r.Values.insert(name, childText(answer, name));
    return r;
}

// Both outputs are assigned only after call has returned, so they keep their former values when it
// throws.
void ServiceXmlData::GetData(const QString &login, const QString &password, const QString &dataType,
                             QString &GetDataResult, QString &transactNum)
{
    const Reply r = call(QStringLiteral("GetData"),
                         {{QStringLiteral("login"), login}, {QStringLiteral("password"), password},
                          {QStringLiteral("dataType"), dataType}},
                         {QStringLiteral("GetDataResult"), QStringLiteral("transactNum")});
    GetDataResult = r.Values.value(QStringLiteral("GetDataResult"));
    transactNum = r.Values.value(QStringLiteral("transactNum"));
}

// The result text is returned as it came; an error the service describes inside it does not raise
// here.
QString ServiceXmlData::SetData(const QString &login, const QString &password, const QString &data,
                                const QString &recipient, const QString &transactNum, const QString &dataType)
{
    return call(QStringLiteral("SetData"),
                {{QStringLiteral("login"), login}, {QStringLiteral("password"), password}, {QStringLiteral("data"), data},
                 {QStringLiteral("recipient"), recipient}, {QStringLiteral("transactNum"), transactNum},
                 {QStringLiteral("dataType"), dataType}},
                {QStringLiteral("SetDataResult")})
        .Values.value(QStringLiteral("SetDataResult"));
}

QString ServiceXmlData::ConfirmGetData(const QString &login, const QString &password, const QString &data,
                                       const QString &dataType)
{
    return call(QStringLiteral("ConfirmGetData"),
                {{QStringLiteral("login"), login}, {QStringLiteral("password"), password}, {QStringLiteral("data"), data},
                 {QStringLiteral("dataType"), dataType}},
                {QStringLiteral("ConfirmGetDataResult")})
        .Values.value(QStringLiteral("ConfirmGetDataResult"));
}

// The caller must test for null. Nothing is sent yet, so an unreachable server shows up only at
// the first operation.
std::unique_ptr<ServiceXmlData> GetServiceXmlData(const QString &URL, const QString &Namespace)
{
    if (!acceptedUrl(URL))
        return nullptr;
    return std::make_unique<ServiceXmlData>(URL, Namespace);
}

namespace {

// Success is judged by rc and then status: a 404 has rc CURLE_OK, and error holds a text even
// after a good transfer.
struct CurlResult
{
    CURLcode rc = CURLE_OK;
    long status = 0;
    QByteArray body;
    QString error;
};

// Leaves the verdict to its callers and does not raise on a failed transfer, so that a probe and a
// download can treat the same outcome differently.
CurlResult curlFetch(const QString &Url, int TimeoutSeconds, bool Head)
{
    CurlResult r;
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        r.rc = CURLE_FAILED_INIT;
        return r;
    }
    CURL *c = curl.get();
    const QByteArray url = Url.toUtf8();
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Addresses are not passed through acceptedUrl here, so this option is what rejects other
    // schemes, such as "file".
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(TimeoutSeconds));
    // A TimeoutSeconds of 0 would mean no limit on the transfer, not an immediate end.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(TimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_NOBODY, Head ? 1L : 0L);
    ReplyBuffer reply;
    reply.Limit = kMaxDownloadBytes;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    r.rc = curl_easy_perform(c);
    // Stays 0 when no response was received.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    r.body = std::move(reply.Data);
    r.error = reply.TooLong ? QStringLiteral("файл больше %1 МБ").arg(kMaxDownloadBytes / (1024 * 1024))
                            : QString::fromUtf8(error[0] ? error : curl_easy_strerror(r.rc));
    return r;
}

// The element message under the root element "error".
QDomElement errorMessage(const QString &Answer)
{
    // For malformed XML or another root the result is a null element, whose attributes read as
    // empty; both callers rely on that.
    QDomDocument doc;
    if (!doc.setContent(Answer) || doc.documentElement().tagName() != QLatin1String("error"))
        return QDomElement();
    return doc.documentElement().firstChildElement(QStringLiteral("message"));
}

} // namespace

bool IsSecureOrLocalUrl(const QString &Url) { return acceptedUrl(Url); }

bool IsUrlReachable(const QString &Url, int TimeoutSeconds)
{
    QString url = Url.trimmed();
    if (url.isEmpty())
        return false;
    if (!url.contains(QStringLiteral("://")))
        url.prepend(QStringLiteral("http://"));
    // A redirect counts as an answer; it is not followed.
    CurlResult r = curlFetch(url, TimeoutSeconds, true);
    // 405 and 501 say that the method is refused, not the address. Any other status, such as 404,
    // is final. The second try has its own time limit, so the default of 5 seconds may become 10.
    if (r.rc == CURLE_OK && (r.status == 405 || r.status == 501))
        r = curlFetch(url, TimeoutSeconds, false);
    return r.rc == CURLE_OK && r.status >= 200 && r.status < 400;
}

QByteArray HttpGet(const QString &Url, int TimeoutSeconds)
{
    const CurlResult r = curlFetch(Url, TimeoutSeconds, false);
    if (r.rc != CURLE_OK)
        throw EVeltraError(QStringLiteral("Ошибка загрузки ") + Url + QStringLiteral(": ") + r.error);
    // A 3xx does not raise: the redirect is not followed and the body of that answer is returned.
    if (r.status >= 400)
        throw EVeltraError(QStringLiteral("Ошибка загрузки ") + Url + QStringLiteral(": HTTP %1").arg(r.status));
    return r.body;
}

// Unlike HttpGet, an error status is returned rather than raised, so the caller has to test it.
// Reply is left untouched when this throws.
long HttpPost(const QString &Url, const QByteArray &Body, const QString &ContentType, QByteArray *Reply,
              int TimeoutSeconds)
{
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw EVeltraError(QStringLiteral("Ошибка отправки на ") + Url + QStringLiteral(": ") + QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT)));
    CURL *c = curl.get();
    const QByteArray url = Url.toUtf8();
    const QByteArray header = "Content-Type: " + ContentType.toUtf8();
    // Owned by a smart pointer because a throw may follow the transfer; the list has to outlive
    // curl_easy_perform.
    std::unique_ptr<curl_slist, void (*)(curl_slist *)> headers(curl_slist_append(nullptr, header.constData()),
                                                                curl_slist_free_all);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(TimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(TimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // Not copied by libcurl. Since the size is given, Body may hold zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, Body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    ReplyBuffer reply;
    reply.Limit = kMaxDownloadBytes;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK)
        throw EVeltraError(QStringLiteral("Ошибка отправки на ") + Url + QStringLiteral(": ")
                           + QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc)));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (Reply)
        *Reply = std::move(reply.Data);
    return status;
}

bool IsServiceErrorAnswer(const QString &Answer)
{
    // Reading stops at the first element, so what follows it need not be well formed. Text that is
    // not XML ends the loop with false.
    QXmlStreamReader xml(Answer);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return xml.name() == QLatin1String("error");
    return false;
}

QString WebServiceSetting(const QString &Key, const QString &Default)
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // Only the last suffix is dropped: "flow.exe" leads to "flow.ini", "flow.2.exe" to
    // "flow.2.ini".
    const QString base = exe.completeBaseName().isEmpty() ? QStringLiteral("veltra") : exe.completeBaseName();
    return TIniFile(QDir(ProgramFolder()).filePath(base + QStringLiteral(".ini")))
        .ReadString(QStringLiteral("WebService"), Key, Default);
}

QString WebServiceNamespace() { return WebServiceSetting(QStringLiteral("Namespace"), QStringLiteral("http://tempuri.org/")); }

QString GetServiceErrorText(const QString &Answer)
{
    // Malformed XML, a missing message and an empty attribute all give an empty text, and so
    // return the whole Answer.
    const QString text = errorMessage(Answer).attribute(QStringLiteral("text"));
    return text.isEmpty() ? Answer : text;
}

int GetServiceErrorCode(const QString &Answer)
{
    const QDomElement m = errorMessage(Answer);
    // A code that is not a number also gives 0: " 17 " reads as 17, "E17" as 0.
    return m.attribute(QStringLiteral("code")).trimmed().toInt();
}
