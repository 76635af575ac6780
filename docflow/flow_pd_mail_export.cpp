/*
 * Builds a plain-text mail message in windows-1251, with or without one attached file, and hands
 * it to an SMTP server through libcurl. SendMail first has UnsafeValueError look over the values
 * that go into SMTP commands; then Message joins the headers, the text from Body and the
 * attachment, and readUpload feeds the finished bytes to libcurl. The error text stays in
 * m_lastError until the next sending. The table object at the end ties the properties to their
 * database columns, the password through its scrambled form.
 */
#include "flow_pd_mail_export.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QUuid>
#include <curl/curl.h>
#include <algorithm>
#include <memory>

namespace {

QString S(const char *Text) { return QString::fromLatin1(Text); }

QByteArray cp1251(const QString &Text)
{
    QStringEncoder encode("windows-1251");
    return encode(Text);
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool isPlainHeaderText(const QString &Text)
{
    // Line breaks, tabs and DEL fail the test as well as non-ASCII letters, so a name holding one
    // goes out encoded and cannot break the header.
    for (QChar c : Text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// A display name and its address, as the mail library wrote it.
QByteArray mailbox(const QString &Name, const QString &Address)
{
    if (Name.isEmpty())
        return Address.toUtf8();
    QByteArray name;
    if (isPlainHeaderText(Name)) {
        QString quoted = Name;
        // Backslashes are doubled before quotes are escaped; the other way round, the backslash
        // put before a quote would be doubled too. The name a"b becomes a\"b.
        quoted.replace(QLatin1Char('\\'), S("\\\\")).replace(QLatin1Char('"'), S("\\\""));
        name = '"' + quoted.toLatin1() + '"';
    } else {
        name = EncodeHeaderWords(Name);
    }
    return name + " <" + Address.toUtf8() + '>';
}

QStringList recipients(const QString &Address)
{
    QStringList list;
    for (const QString &item : Address.split(QRegularExpression(S("[,;]")), Qt::SkipEmptyParts)) {
        QString a = item.trimmed();
        // "Ann <X>; Y" yields X and Y. An item without a full pair of brackets is taken whole, and
        // "<>" ends up empty and is dropped below.
        const int open = a.indexOf(QLatin1Char('<')), close = a.lastIndexOf(QLatin1Char('>'));
        if (open >= 0 && close > open)
            a = a.mid(open + 1, close - open - 1).trimmed();
        if (!a.isEmpty())
            list << a;
    }
    return list;
}

QByteArray base64Lines(const QByteArray &Data)
{
    const QByteArray all = Data.toBase64();
    QByteArray out;
    // MIME allows at most 76 characters to a Base64 line. 100 bytes make 136 characters and so
    // lines of 76 and 60; empty data makes no line.
    for (qsizetype i = 0; i < all.size(); i += 76)
        out += all.mid(i, 76) + "\r\n";
    return out;
}

// CR LF line ends for the text of a message.
QByteArray crlf(const QByteArray &Text)
{
    QByteArray t = Text;
    // Every line end becomes a bare LF first, so that the last step cannot double the CR of an
    // existing CR LF.
    t.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    return t;
}

// The message being sent and how much of it libcurl has taken. It must outlive curl_easy_perform,
// which reaches it through a bare pointer.
struct Upload
{
    QByteArray data;
    qsizetype pos = 0;
};

size_t readUpload(char *Buffer, size_t Size, size_t Count, void *User)
{
    auto *u = static_cast<Upload *>(User);
    // With a buffer of 16384, a message of 40000 bytes goes out as 16384, 16384 and 7232; after
    // that a return of 0 tells libcurl that the data has ended.
    const size_t n = std::min<size_t>(Size * Count, size_t(u->data.size() - u->pos));
    memcpy(Buffer, u->data.constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

} // namespace

bool HasControlChars(const QString &Text)
{
    return std::any_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

QString EncodeBase64(const QByteArray &Data) { return QString::fromLatin1(Data.toBase64()); }

QByteArray DecodeBase64(const QString &Text)
{
    QByteArray out;
    quint32 bits = 0;
    int count = 0;
    for (QChar c : Text) {
        if (c == QLatin1Char('='))
            break;
        // The zero character is kept out because strchr would find it at the end of kAlphabet and
        // give the index 64. Codes from 128 up are kept out before the narrowing to char, which
        // would turn U+0141 into "A".
        const char *at = c.unicode() < 128 && c.unicode() ? strchr(kAlphabet, char(c.unicode())) : nullptr;
        if (!at)
            continue;
        bits = (bits << 6) | quint32(at - kAlphabet);
        // Four characters of six bits fill three bytes: "TWFu" gives "Man".
        if (++count == 4) {
            out += char(bits >> 16);
            out += char(bits >> 8);
            out += char(bits);
            bits = 0;
            count = 0;
        }
    }
    // In a short last group two characters hold 12 bits, the top 8 of them a byte: "TQ" gives
    // 1232, which shifted by 4 is 77, "M". Three characters hold 18 bits and give two bytes. A
    // single leftover character is too little for a byte and is dropped.
    if (count == 2) {
        out += char(bits >> 4);
    } else if (count == 3) {
        out += char(bits >> 10);
        out += char(bits >> 2);
    }
    return out;
}

QByteArray EncodeHeaderWords(const QString &Text)
{
    // "=?Windows-1251?B?" and "?=" leave 56 Base64 characters, 42 bytes, to a word of 75.
    static const QByteArray open("=?Windows-1251?B?"), close("?=");
    // Windows-1251 takes one byte for a character, so a cut after 42 bytes never splits one. 100
    // characters make words of 42, 42 and 16 bytes.
    const QByteArray bytes = cp1251(Text);
    QByteArray out = open + bytes.left(42).toBase64() + close;
    for (qsizetype i = 42; i < bytes.size(); i += 42)
        out += "\r\n\t" + open + bytes.mid(i, 42).toBase64() + close;
    return out;
}

QString TpdFlowMailExport::ScrambledPassword() const { return m_password.isEmpty() ? QString() : ScrambleText(m_password); }

void TpdFlowMailExport::SetScrambledPassword(const QString &Value)
{
    SetPassword(Value.isEmpty() ? QString() : UnscrambleText(Value));
}

QString TpdFlowMailExport::UnsafeValueError() const
{
    // Subject and FromName are not listed because Message encodes or quotes them. When several
    // fields are bad, the first in this order is named.
    const QList<QPair<QString, QString>> values = {
        {S("Address"), Address()}, {S("From Address"), FromMail()}, {S("Login"), Login()}, {S("Host"), SmtpHost()}};
    for (const auto &v : values)
        if (HasControlChars(v.second))
            return QStringLiteral("В поле «%1» есть перевод строки или другой управляющий знак. Такое значение нельзя "
                                  "передать почтовому серверу: исправьте его.")
                .arg(v.first);
    return QString();
}

QString TpdFlowMailExport::Body(const QString &Text) const
{
    QString body = MessageText();
    // The break belongs to the part that follows it, so an empty part leaves no blank line: "A",
    // "", "B", "C" become three lines.
    for (const QString &part : {Text, MessageTextAdd(), Signature()})
        if (!part.isEmpty())
            body += S("\r\n") + part;
    return body;
}

QByteArray TpdFlowMailExport::Message(const QString &Text, const QString &AttachFile) const
{
    QByteArray head;
    head += "From: " + FromMail().toUtf8() + "\r\n";
    head += "Sender: " + mailbox(FromName(), Login()) + "\r\n";
    // SendMail builds the envelope with the same splitting, so the header shows the addresses the
    // message really goes to.
    head += "To: " + recipients(Address()).join(S(", ")).toUtf8() + "\r\n";
    head += "Subject: " + EncodeHeaderWords(Subject()) + "\r\n";
    head += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    head += "MIME-Version: 1.0\r\n";
    const QByteArray text = "Content-Type: text/plain; charset=windows-1251\r\nContent-Transfer-Encoding: 8bit\r\n";
    const QByteArray body = crlf(cp1251(Body(Text)));
    QFile attachment(AttachFile);
    if (AttachFile.isEmpty() || !attachment.open(QIODevice::ReadOnly))
        return head + text + "\r\n" + body + "\r\n";
    // A fresh identifier for each message keeps the boundary from turning up inside the text or
    // the attachment.
    const QByteArray boundary = "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    const QByteArray name = EncodeHeaderWords(QFileInfo(AttachFile).fileName());
    QByteArray m = head + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "--" + boundary + "\r\n" + text + "\r\n" + body + "\r\n";
    m += "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"" + name +
         "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
    m += base64Lines(attachment.readAll());
    // The two dashes after the boundary mark the end of the last part.
    m += "--" + boundary + "--\r\n";
    return m;
}

bool TpdFlowMailExport::SendMail(const QString &Text, const QString &AttachFile, bool ShowErrors)
{
    // This also clears the error of the previous sending when the values pass.
    m_lastError = UnsafeValueError();
    if (!m_lastError.isEmpty()) {
        if (ShowErrors)
            OutputMessage(S("ERROR: ") + m_lastError);
        return false;
    }
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    // libcurl keeps only a pointer to this list, so it is freed after the transfer and not before.
    curl_slist *rcpt = nullptr;
    Upload upload{Message(Text, AttachFile)};
    // Stays in force when no handle could be made, which leads to the failure path below.
    CURLcode rc = CURLE_FAILED_INIT;
    char error[CURL_ERROR_SIZE] = {};
    if (curl) {
        // Port 465 speaks TLS from the first byte. On other ports the connection starts in clear
        // and CURLOPT_USE_SSL below decides about STARTTLS.
        const bool smtps = SmtpPort() == 465;
        const int port = SmtpPort() > 0 ? SmtpPort() : 25;
        const QByteArray host = SmtpHost().trimmed().toUtf8();
        const QByteArray url = (smtps ? "smtps://" : "smtp://") + host + ':' + QByteArray::number(port);
        const QByteArray from = '<' + FromMail().toUtf8() + '>';
        const QByteArray user = Login().toUtf8(), password = Password().toUtf8();
        for (const QString &to : recipients(Address()))
            rcpt = curl_slist_append(rcpt, ('<' + to.toUtf8() + '>').constData());
        CURL *c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
        // Keeps libcurl from using signals for its timeouts, which would not go well with a
        // program of several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        // Encrypted unless the list allows clear text; certificates are checked.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(AllowPlainText() == 1 ? CURLUSESSL_TRY : CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        // TimeOut (milliseconds) bounds the whole sending; a dead server never holds the program.
        const long timeout = TimeOut() > 0 ? long(TimeOut()) : 60000L;
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeout);
        // Without a login no credentials are set.
        if (!user.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
            curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
        }
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
        curl_easy_setopt(c, CURLOPT_READDATA, &upload);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        // curl_easy_setopt is variadic, so the cast is needed: this option reads a curl_off_t
        // whatever type was passed.
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
        rc = curl_easy_perform(c);
    }
    curl_slist_free_all(rcpt);
    if (rc == CURLE_OK)
        return true;
    // libcurl does not fill the buffer for every failure; the general text of the code stands in
    // when it is empty.
    m_lastError = QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc));
    if (ShowErrors)
        OutputMessage(S("ERROR: ") + m_lastError);
    return false;
}

QString TpdFlowMailExport::BuildSignature(const QString &FromName, const QString &FromMail, const QString &FromCompany)
{
    // The dashes and the greeting are there even when all three values are empty; an empty value
    // adds no line.
    QStringList lines{S("---------"), QStringLiteral("C уважением,")};
    if (!FromName.isEmpty())
        lines << S("  ") + FromName;
    if (!FromMail.isEmpty())
        lines << S("  mailto: ") + FromMail;
    if (!FromCompany.isEmpty())
        lines << S("  ") + FromCompany;
    return lines.join(S("\r\n"));
}

TdmFlowMailExport::TdmFlowMailExport(TDMSession *Session) : TSQLObject3(Session)
{
    // Password, MessageTextAdd and TypeExport have no column here. A new stored property needs its
    // own line, with a name that matches the Q_PROPERTY.
    const QMetaObject *c = &TpdFlowMailExport::staticMetaObject;
    MapProperty(c, S("Address"), 0, 250, QString(), S("address"));
    MapProperty(c, S("SmtpHost"), 0, 50, QString(), S("smtphost"));
    MapProperty(c, S("SmtpPort"), 0, 0, QString(), S("SmtpPort"));
    MapProperty(c, S("Subject"), 0, 250, QString(), S("Subject"));
    MapProperty(c, S("MessageText"), 0, 2000, QString(), S("messagetext"));
    MapProperty(c, S("ShowExportDialog"), 0, 0, QString(), S("ShowExportDialog"));
    MapProperty(c, S("FromMail"), 0, 250, QString(), S("FromMail"));
    MapProperty(c, S("FromName"), 0, 250, QString(), S("FromName"));
    MapProperty(c, S("FromCompany"), 0, 250, QString(), S("FromCompany"));
    MapProperty(c, S("Signature"), 0, 250, QString(), S("Signature"));
    MapProperty(c, S("Login"), 0, 250, QString(), S("Login"));
    MapProperty(c, S("ScrambledPassword"), 0, 250, QString(), S("FPassword"));
    MapProperty(c, S("UseIniFile"), 0, 0, QString(), S("UseIniFile"));
    MapProperty(c, S("LogFile"), 0, 250, QString(), S("FLogFile"));
    MapProperty(c, S("TimeOut"), 0, 0, QString(), S("FTimeOut"));
    MapProperty(c, S("ConfirmReading"), 0, 0, QString(), S("ConfirmReading"));
    MapProperty(c, S("AllowPlainText"), 0, 0, QString(), S("allow_plain_text"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("ChangeTime"));
}
