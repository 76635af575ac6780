#pragma once
// The upload of bank statements to the exchange service: every statement in
// one of the send states (constant BANK_MONEY_DOC_SEND) that passes its
// check is written as the XML "FIN_TRANSACTIONS", zipped with the password
// of the constant SN1, and handed to the service's SetData as "ExpBankMoney"
// under the user's service login. The service rejects it (the statement
// takes the rejection state) or names the state it takes, and then it is
// done (status 6). Every outcome reaches the user as an internal message.
#include <QByteArray>
#include <QString>
#include <functional>

class TDMSession;
class TpdBankMoneyDoc;
class TpdOrg;

// Told before each step: the text, the percentage and the step.
using TBankUploadProgress = std::function<void(const QString &Text, int Percent, int Step)>;

// The upload XML of Doc, the own organisation being Own; DbNum follows every
// identifier.
QByteArray BankStatementXml(TpdBankMoneyDoc *Doc, TpdOrg *Own, const QString &DbNum);

// Uploads the selected statements through the service at URL, keeping the
// archives under Folder ("Archive" for those the service took, "Error" for
// the rejected ones); Namespace is the service's SOAP namespace, a setting of
// the installation. After an error was reported it ends with a silent abort.
void SendBankStatements(TDMSession *Session, const QString &URL, const QString &Folder,
                        const TBankUploadProgress &Progress = {},
                        const QString &Namespace = QStringLiteral("http://tempuri.org/"));
