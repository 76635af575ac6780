#pragma once
// Mailing lists: the addresses of a distribution with the SMTP account and the
// texts a message is made of. Reports, scheduler jobs and notifications send
// their mail through one. The password is kept scrambled in its column.
#include "fw_pd_list.h"
#include "fw_props.h"
#include "fw_sql_object3.h"
#include <QByteArray>

class TpdFlowMailExport : public TPDObject
{
    Q_OBJECT
    V_STR(Address)
    V_STR(SmtpHost)
    V_INT(SmtpPort)
    V_STR(Subject)
    V_STR(MessageText)
    Q_PROPERTY(QString MessageTextAdd READ MessageTextAdd WRITE SetMessageTextAdd)
    V_INT(ShowExportDialog)
    V_STR(FromMail)
    V_STR(FromName)
    V_STR(FromCompany)
    V_STR(Signature)
    V_STR(Login)
    Q_PROPERTY(QString Password READ Password WRITE SetPassword)
    V_INT(UseIniFile)
    V_STR(LogFile)
    V_INT(TimeOut)
    V_INT(ConfirmReading)
    Q_PROPERTY(int TypeExport READ TypeExport WRITE SetTypeExport)
    // 1: the server may be spoken to without encryption; otherwise the
    // connection is encrypted (SMTPS on port 465, else STARTTLS) or refused.
    V_INT(AllowPlainText)
    // The password as its column keeps it.
    Q_PROPERTY(QString ScrambledPassword READ ScrambledPassword WRITE SetScrambledPassword)
public:
    Q_INVOKABLE explicit TpdFlowMailExport(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return QStringLiteral("$Revision:1.0$"); }

    // Not stored: the text a caller appends for one sending, and the
    // attachment format picked for it (0 PDF, 1 Excel, 2 Word, 3 JPEG).
    QString MessageTextAdd() const { return m_messageTextAdd; }
    void SetMessageTextAdd(const QString &Value) { m_messageTextAdd = Value; }
    int TypeExport() const { return m_typeExport; }
    void SetTypeExport(int Value) { m_typeExport = Value; }
    QString Password() const { return m_password; }
    void SetPassword(const QString &Value) { SetStrField(m_password, Value); }
    QString ScrambledPassword() const;
    void SetScrambledPassword(const QString &Value);

    // MessageText, then Text, MessageTextAdd and Signature, each on a line of
    // its own when not empty.
    QString Body(const QString &Text) const;
    // The whole message as it goes to the server (without the envelope).
    QByteArray Message(const QString &Text, const QString &AttachFile) const;
    // Why the addresses, the login or the server cannot go into the SMTP
    // commands (a line break there would start commands of its own); empty
    // when they can.
    QString UnsafeValueError() const;
    // Sends one message to the addresses; true when the server took it. A
    // failure is shown as "ERROR: <text>" only with ShowErrors; it never raises.
    bool SendMail(const QString &Text, const QString &AttachFile, bool ShowErrors);
    // The last failure of SendMail, empty after a success.
    QString LastError() const { return m_lastError; }

    // The signature lines "Build" makes of the sender's name, address and organisation.
    static QString BuildSignature(const QString &FromName, const QString &FromMail, const QString &FromCompany);

private:
    QString m_messageTextAdd;
    int m_typeExport = -1;
    QString m_password;
    QString m_lastError;
};

class TpdFlowMailExportList : public TPDListT<TpdFlowMailExport>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowMailExportList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TdmFlowMailExport : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowMailExport(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_mail_export"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("flow_mail_exp_id"); }
};

// True when Text holds a line break or another control character.
bool HasControlChars(const QString &Text);

// Base64 of RFC 4648 with "=" padding. The decoder skips characters outside
// the alphabet and stops at the first "=".
QString EncodeBase64(const QByteArray &Data);
QByteArray DecodeBase64(const QString &Text);

// A header text as RFC 2047 B-encoded words in windows-1251, each at most 75
// characters, folded with CR LF and a tab; an empty text gives one empty word.
QByteArray EncodeHeaderWords(const QString &Text);
