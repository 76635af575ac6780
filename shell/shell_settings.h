#pragma once
// The settings files beside the executable, read at start-up and at login.
#include "veltra_error.h"
#include <QList>
#include <QString>
#include <QStringList>

// Settings.ini, section [Main].
struct TMainSettings
{
    int RestoreFormNum = 0;
    QString RestoreFormUser;
    double Pdr = 0;
    int Locale = 1049;
};
TMainSettings ReadMainSettings(const QString &FileName);
// 0 and 1049 are Russian; anything else switches to English texts.
bool IsRussianLocale(int Locale);
// "Veltra - Аренда", or "Veltra" for another language.
QString ApplicationTitle(int Locale);
inline const QString LoadingWord = QStringLiteral("Загружается");

// upgrade.ini: the two updaters and the HTTP client of database updates.
struct TUpdaterSettings
{
    enum Access { Direct, Proxy, Preconfig };
    Access access = Proxy;
    QString proxyServer;
    int proxyPort = 0;
    QString proxyBypass = QStringLiteral("127.0.0.1;");
    QString url = QStringLiteral("http://");
    bool autoCheck = false;
    QString version = QStringLiteral("3.2.1.1");
};
struct TUpgradeSettings
{
    bool fileExists = false;
    TUpdaterSettings app, rep;
    // The HTTP client: the program updater's access, and the base address of database updates.
    TUpdaterSettings::Access httpAccess = TUpdaterSettings::Proxy;
    QString httpProxyServer, httpProxyBypass = QStringLiteral("127.0.0.1;");
    int httpProxyPort = 0;
    QString dbUrl;

    // The update commands are offered only for a real address beyond "http://".
    bool ProgramUpdateEnabled() const { return IsUpdateUrl(app.url); }
    bool ReportUpdateEnabled() const { return IsUpdateUrl(rep.url); }
    bool DatabaseUpdateEnabled() const { return !dbUrl.trimmed().isEmpty(); }
    static bool IsUpdateUrl(const QString &Url);
};
// ProgramVersion: version and build joined, for the program updater.
TUpgradeSettings ReadUpgradeSettings(const QString &FileName, const QString &ProgramVersion);

// login.ini: every line as written (the progress counts them all) ...
QStringList ReadLoginModuleLines(const QString &FileName);
// ... of which empty lines and ";" comments are skipped.
bool IsModuleLine(const QString &Line);

// [AUTOLOGIN] of <program>.ini. GPassWord is kept scrambled in the file
// (KeptPassword); a clear text typed by hand is still read (PasswordInClear).
struct TAutoLogin
{
    bool Enable = false;
    QString Type, GUser, GPassWord;
    bool PasswordInClear = false;
};
TAutoLogin ReadAutoLogin(const QString &FileName);
// Writes the section with the password scrambled, the file readable by its owner only.
void WriteAutoLogin(const QString &FileName, const TAutoLogin &Value);
// The passwords of the file ([AUTOLOGIN] GPassWord, [IB] DbPassword) typed in
// clear are rewritten scrambled (every other line kept) and the file is made
// readable by its owner only. A file the user may not write is left as it is,
// with a warning in the log.
void ProtectIniPasswords(const QString &FileName);

// "settings.xml" of settings.bin.
struct TNewsUrl
{
    QString url, caption;
    int image = -1;
    bool autolog = false;
};
struct TSettingsXml
{
    bool loaded = false; // the record held an XML document
    QList<TNewsUrl> news;
    QString frhost;
    int frport = 0;
    QString frserv;
};
TSettingsXml ParseSettingsXml(const QByteArray &Xml);

// Raised when settings.bin is missing: the program shows the text and ends.
class ESettingsStoreMissing : public EVeltraError
{
public:
    ESettingsStoreMissing();
};
// Reads "settings.xml" out of the store file into a store of its own.
TSettingsXml ReadSettingsStore(const QString &FileName);
