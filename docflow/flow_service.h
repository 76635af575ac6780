#pragma once
// The client of the exchange web service "ServiceXmlData" (SOAP 1.1, document
// style, UTF-8): the exchange modules send and fetch exchange files through
// it. The service's address and namespace are settings of the installation;
// the SOAP action of an operation is "<namespace>/<operation>". The login and
// password travel only in the request body, over https with the peer's
// certificate checked, and are never written to any log.
#include <QString>
#include <memory>

class ServiceXmlData
{
public:
    ServiceXmlData(const QString &URL, const QString &Namespace);

    void GetData(const QString &login, const QString &password, const QString &dataType, QString &GetDataResult,
                 QString &transactNum);
    QString SetData(const QString &login, const QString &password, const QString &data, const QString &recipient,
                    const QString &transactNum, const QString &dataType);
    QString ConfirmGetData(const QString &login, const QString &password, const QString &data,
                           const QString &dataType);

    // Seconds a call may take; 0 means the default of two minutes.
    int TimeoutSeconds = 0;
    // A longer reply ends the call with a message.
    qint64 MaxReplyBytes = 128 * 1024 * 1024;

private:
    struct Reply;
    Reply call(const QString &Operation, const QList<std::pair<QString, QString>> &Params,
               const QStringList &Results);

    QString m_url;
    QString m_namespace;
};

// A client for the service at URL; empty when none can be made (the address is
// not https, or the transport cannot start). Plain http is taken only for the
// local machine.
std::unique_ptr<ServiceXmlData> GetServiceXmlData(const QString &URL, const QString &Namespace);

// ---- the exchange frame's helpers for web addresses and service answers

// True when Url answers within TimeoutSeconds with a 2xx or 3xx status (a
// HEAD request, then a GET when HEAD is refused; a redirect is not followed);
// "http://" is put before an address without a scheme, https is taken as given.
bool IsUrlReachable(const QString &Url, int TimeoutSeconds = 5);
// An address the program may trust with data it will act on: https, or
// plain http to this machine only.
bool IsSecureOrLocalUrl(const QString &Url);
// The body of a GET of Url; raises EVeltraError when it cannot be fetched or
// the server answers with an error status.
QByteArray HttpGet(const QString &Url, int TimeoutSeconds = 30);
// Posts Body to Url with that Content-Type and answers the HTTP status (the
// reply's body in Reply when given); raises EVeltraError when no answer came.
long HttpPost(const QString &Url, const QByteArray &Body, const QString &ContentType, QByteArray *Reply = nullptr,
              int TimeoutSeconds = 60);
// An answer of the service is an error when its root element is "error"; a
// valid answer that merely contains the letters is not.
bool IsServiceErrorAnswer(const QString &Answer);
// A setting of the installation's web service: [WebService] Key of
// <program>.ini beside the executable.
QString WebServiceSetting(const QString &Key, const QString &Default = QString());
// The service's namespace; "http://tempuri.org/" when the installation names none.
QString WebServiceNamespace();
// The readable text of a service answer: the attribute "text" of
// error/message, the whole answer when it is not such XML.
QString GetServiceErrorText(const QString &Answer);
// The attribute "code" of error/message; 0 without an error element.
int GetServiceErrorCode(const QString &Answer);
