/*
 * Loads the program's settings from INI files, a plain list of lines and a packed XML store into
 * structs that callers use without knowing the file formats. Passwords are converted at this
 * border: the automatic login's struct holds the usable password, while the file gets the form
 * made by KeptPassword. ProtectIniPasswords brings files that still hold clear passwords to that
 * form; it and WriteAutoLogin are the only functions here that change a file. The packed store is
 * opened by ReadSettingsStore, which hands its XML record to ParseSettingsXml.
 */
#include "shell_settings.h"
#include "fw_bin.h"
#include "ini_file.h"
#include "log_categories.h"
#include "sys_functions.h"
#include <QDomDocument>
#include <QFileInfo>

TMainSettings ReadMainSettings(const QString &FileName)
{
    const TIniFile ini(FileName);
    const QString s = QStringLiteral("Main");
    TMainSettings r;
    r.RestoreFormNum = int(ini.ReadInteger(s, QStringLiteral("RestoreFormNum"), 0));
    r.RestoreFormUser = ini.ReadString(s, QStringLiteral("RestoreFormUser"));
    r.Pdr = ini.ReadFloat(s, QStringLiteral("Pdr"), 0);
    r.Locale = int(ini.ReadInteger(s, QStringLiteral("Locale"), 1049));
    return r;
}

// 1049 is the Windows identifier of Russian, and zero counts as Russian too. ReadMainSettings
// falls back to 1049, so an INI file without the key gives the Russian titles.
bool IsRussianLocale(int Locale) { return Locale == 0 || Locale == 1049; }

QString ApplicationTitle(int Locale)
{
    return IsRussianLocale(Locale) ? QStringLiteral("Veltra - Аренда") : QStringLiteral("Veltra");
}

QString MainWindowCaption(int Locale)
{
    return IsRussianLocale(Locale) ? QStringLiteral("Велтра") : QStringLiteral("Veltra");
}

bool TUpgradeSettings::IsUpdateUrl(const QString &Url)
{
    const QString u = Url.trimmed();
    if (u.compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0
        || u.compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0)
        return false;
    return u.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || u.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

TUpgradeSettings ReadUpgradeSettings(const QString &FileName, const QString &ProgramVersion)
{
    TUpgradeSettings r;
    const TIniFile ini(FileName);
    // Without the file the defaults go back with fileExists false, and ProgramVersion is not
    // filled in either.
    if (!ini.Exists())
        return r;
    r.fileExists = true;
    const QString proxy = QStringLiteral("proxy");
    const QString type = ini.ReadString(proxy, QStringLiteral("type"), QStringLiteral("direct")).toLower();
    // Runs once for each updater, so both get the same access. A missing type means "direct",
    // while an unknown one changes nothing; server, port and bypass are read only for "proxy".
    auto applyAccess = [&](TUpdaterSettings &u) {
        if (type == QLatin1String("direct")) {
            u.access = TUpdaterSettings::Direct;
        } else if (type == QLatin1String("proxy")) {
            u.access = TUpdaterSettings::Proxy;
            u.proxyServer = ini.ReadString(proxy, QStringLiteral("server"), QStringLiteral("127.0.0.1"));
            u.proxyPort = int(ini.ReadInteger(proxy, QStringLiteral("port"), 8080));
            u.proxyBypass = ini.ReadString(proxy, QStringLiteral("bypass"), QStringLiteral("127.0.0.1"));
        } else if (type == QLatin1String("preconfig")) {
            u.access = TUpdaterSettings::Preconfig;
        }
        // Any other type keeps the design settings.
    };
    applyAccess(r.app);
    applyAccess(r.rep);
    // Copied after applyAccess, so these fields carry the access read from the file and not the
    // defaults.
    r.httpAccess = r.app.access;
    r.httpProxyServer = r.app.proxyServer;
    r.httpProxyPort = r.app.proxyPort;
    r.httpProxyBypass = r.app.proxyBypass;
    r.app.url = ini.ReadString(QStringLiteral("app"), QStringLiteral("url"));
    r.app.autoCheck = ini.ReadBool(QStringLiteral("app"), QStringLiteral("autocheck"), false);
    r.rep.url = ini.ReadString(QStringLiteral("rep"), QStringLiteral("url"));
    r.rep.autoCheck = ini.ReadBool(QStringLiteral("rep"), QStringLiteral("autocheck"), false);
    r.dbUrl = ini.ReadString(QStringLiteral("db"), QStringLiteral("url"));
    r.app.version = ProgramVersion;
    r.rep.version = QStringLiteral("0");
    return r;
}

QStringList ReadLoginModuleLines(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // Dropping every carriage return makes files with Windows and Unix line ends read alike.
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end leaves one empty piece: "a\nb\n" splits into "a", "b" and "". Only that one
    // is removed; blank lines further up stay in the list, and IsModuleLine sorts them out. An
    // empty file gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Only a semicolon in the first column marks a comment; a line that starts with a space counts as
// a module line.
bool IsModuleLine(const QString &Line) { return !Line.isEmpty() && !Line.startsWith(QLatin1Char(';')); }

namespace {
const QString kAutoLogin = QStringLiteral("AUTOLOGIN");
} // namespace

TAutoLogin ReadAutoLogin(const QString &FileName)
{
    const TIniFile ini(FileName);
    TAutoLogin r;
    r.Enable = ini.ReadBool(kAutoLogin, QStringLiteral("Enable"), false);
    r.Type = ini.ReadString(kAutoLogin, QStringLiteral("Type"));
    r.GUser = ini.ReadString(kAutoLogin, QStringLiteral("GUser"));
    // The raw text is kept aside because PasswordInClear describes how the file holds the
    // password, which can't be told after the conversion.
    const QString pass = ini.ReadString(kAutoLogin, QStringLiteral("GPassWord"));
    r.GPassWord = PasswordFromKept(pass);
    r.PasswordInClear = IsPasswordInClear(pass);
    return r;
}

void WriteAutoLogin(const QString &FileName, const TAutoLogin &Value)
{
    TIniFile ini(FileName);
    ini.WriteString(kAutoLogin, QStringLiteral("Enable"), Value.Enable ? QStringLiteral("1") : QStringLiteral("0"));
    ini.WriteString(kAutoLogin, QStringLiteral("Type"), Value.Type);
    ini.WriteString(kAutoLogin, QStringLiteral("GUser"), Value.GUser);
    // Expects the usable password in Value and converts it here, whatever PasswordInClear says.
    ini.WriteString(kAutoLogin, QStringLiteral("GPassWord"), KeptPassword(Value.GPassWord));
    ini.Save(true);
}

void ProtectIniPasswords(const QString &FileName)
{
    TIniFile ini(FileName);
    if (!ini.Exists())
        return;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    try {
        QStringList rewritten;
        for (const auto &[section, key] : {std::pair{kAutoLogin, QStringLiteral("GPassWord")},
                                           std::pair{QStringLiteral("IB"), QStringLiteral("DbPassword")}}) {
            const QString kept = ini.ReadString(section, key);
            // Values already converted are skipped, so a repeated call rewrites nothing and can't
            // convert a password twice.
            if (!IsPasswordInClear(kept))
                continue;
            ini.WriteString(section, key, KeptPassword(kept));
            rewritten << QLatin1Char('[') + section + QStringLiteral("] ") + key;
        }
        // With nothing to rewrite, only the file's permissions are checked. The User bits are
        // masked out because Qt reports the current user's rights there. Mode 0644 leaves the
        // group and other read bits, so access is narrowed to the owner; 0600 leaves nothing, and
        // the file is not touched.
        if (!rewritten.isEmpty()) {
            ini.Save(true);
            qCInfo(lcLogin, "%s of %s is now kept scrambled", qPrintable(rewritten.join(QStringLiteral(", "))),
                   qPrintable(FileName));
        } else if ((QFile::permissions(FileName) & ~ownerOnly & ~(QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0
                   && !QFile::setPermissions(FileName, ownerOnly)) {
            raiseError(QStringLiteral("Не могу закрыть доступ к файлу ") + FileName);
        }
    } catch (const EVeltraError &e) {
        // A failure ends as a warning in the log, so a file that can't be rewritten does not stop
        // the caller.
        qCWarning(lcLogin, "%s: the passwords stay readable: %s", qPrintable(FileName), qPrintable(e.message()));
    }
}

TSettingsXml ParseSettingsXml(const QByteArray &Xml)
{
    TSettingsXml r;
    QDomDocument doc;
    // Empty or malformed input is not an error: the defaults go back, and loaded stays false to
    // show it.
    if (Xml.trimmed().isEmpty() || !doc.setContent(Xml))
        return r;
    r.loaded = true;
    const QDomElement root = doc.documentElement();
    // With no "news" element this is a null element, whose children are null too, so the loop is
    // simply skipped.
    const QDomElement news = root.firstChildElement(QStringLiteral("news"));
    for (QDomElement u = news.firstChildElement(QStringLiteral("url")); !u.isNull();
         u = u.nextSiblingElement(QStringLiteral("url"))) {
        TNewsUrl n;
        n.url = u.text();
        n.caption = u.attribute(QStringLiteral("caption"));
        bool ok = false;
        const int image = u.attribute(QStringLiteral("image")).toInt(&ok);
        // A missing or non-numeric image becomes -1, which keeps it apart from a real image 0.
        n.image = ok ? image : -1;
        n.autolog = u.attribute(QStringLiteral("autolog")) == QLatin1String("true");
        r.news.append(n);
    }
    const QDomElement fr = root.firstChildElement(QStringLiteral("fr"));
    if (!fr.isNull()) {
        r.frhost = fr.firstChildElement(QStringLiteral("frhost")).text();
        // Text that is not a number gives port 0.
        r.frport = fr.firstChildElement(QStringLiteral("frport")).text().trimmed().toInt();
        r.frserv = fr.firstChildElement(QStringLiteral("frserv")).text();
    }
    return r;
}

// A type of its own lets a caller tell a missing store from other failures.
ESettingsStoreMissing::ESettingsStoreMissing()
    : EVeltraError(QStringLiteral("Файл настройки settings.bin не найден!\nТребуется повторная переустановка приложения!"))
{
}

TSettingsXml ReadSettingsStore(const QString &FileName)
{
    // Checked before loading, so that a missing file raises its own error with the advice to
    // reinstall.
    if (!QFileInfo::exists(FileName))
        throw ESettingsStoreMissing();
    TVeltraBin store;
    store.LoadFromFile(FileName);
    return ParseSettingsXml(store.GetBytes(QStringLiteral("settings.xml")));
}
