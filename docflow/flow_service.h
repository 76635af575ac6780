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
