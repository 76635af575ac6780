/*
 * Locates and reads the settings files of forms and applies the access and grid options found in
 * them. The lookups build candidate names from the most specific to the most general and return
 * the first that exists, or an empty string. The locale kept here is part of those names, so
 * changing it changes which files later lookups find. GetFormSettingsFile works differently: it
 * builds a folder per user and form on disk and creates it when needed.
 */
#include "form_settings.h"
#include "form_messages.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
int g_locale = 1049;
bool g_loadDefaultLayouts = false;

// Empty when nobody is logged in; SafePathName later turns that into "_" for the folder name.
QString userName()
{
    TpdUserGroup *u = LoginContext().User;
    return u ? u->Name() : QString();
}

// The value of Key in Section of an ini text (names in any letter case).
QString iniValue(const QString &Text, const QString &Section, const QString &Key)
{
    // Lines before the first section header are ignored. The first match wins, and a missing key
    // gives the same empty string as a key without a value.
    bool inSection = false;
    for (QString line : Text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return left when text with Windows line ends is split
        // at "\n".
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(Section, Qt::CaseInsensitive) == 0;
            continue;
        }
        // Only the first "=" separates, so "Path=a=b" gives "a=b". Requiring eq above 0 drops
        // lines without "=" (-1) and lines with an empty key (0).
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(Key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

// True for "true" in any letter case and for any nonzero integer, such as "1" or "-1". Everything
// else is false, including "yes" and a missing key, since toInt fails on them.
bool iniBool(const QString &Text, const QString &Section, const QString &Key)
{
    const QString v = iniValue(Text, Section, Key);
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok && n != 0;
}

// An empty folder stays empty; adding a separator would turn it into a path from the root.
QString withSeparator(QString Folder)
{
    if (!Folder.isEmpty() && !Folder.endsWith(QLatin1Char('\\')) && !Folder.endsWith(QLatin1Char('/')))
        Folder += QLatin1Char('\\');
    return Folder;
}

QString firstExisting(const QStringList &Candidates)
{
    for (const QString &c : Candidates)
        if (SettingsFileExists(c))
            return c;
    return QString();
}
} // namespace

int CurrentLocale() { return g_locale; }
// Any number other than 1033 is stored as 1049, so CurrentLocale has two possible values and the
// file suffix built from it has two forms.
void SetCurrentLocale(int Locale) { g_locale = Locale == 1033 ? 1033 : 1049; }
bool LoadDefaultLayouts() { return g_loadDefaultLayouts; }
void SetLoadDefaultLayouts(bool On) { g_loadDefaultLayouts = On; }

QString FormRegistryRoot() { return QStringLiteral("Software\\Tarviso\\Велтра 3\\") + userName(); }

QString GetFormSettingsDir(const QString &SettingsName)
{
    // In the store the path is relative; otherwise the reports folder goes in front. The directory
    // is returned without a trailing separator, which SettingsFile adds.
    if (UseVeltraStore())
        return QStringLiteral("FormSettings\\") + SettingsName;
    return withSeparator(GetReportsFolder()) + QStringLiteral("FormSettings\\") + SettingsName;
}

QString SettingsFile(const QString &Dir, const QString &Name) { return Dir + QLatin1Char('\\') + Name; }

bool SettingsFileExists(const QString &File) { return StoreFileExists(File); }

QString ReadSettingsFile(const QString &File)
{
    QString text;
    // The result of the read is dropped. Code that must know whether it worked calls
    // ReadStoreFileText itself, as ApplyIniSettings does.
    ReadStoreFileText(File, text);
    return text;
}

QString FindLocaleSettingsFile(const QString &Dir, const QString &Name)
{
    const QString file = SettingsFile(Dir, Name);
    // With locale 1033 and the name "orders.column", "orders.column1033" is tried before
    // "orders.column".
    return firstExisting({file + QString::number(CurrentLocale()), file});
}

QString FindKindSettingsFile(TDMSession *Session, const QString &Dir, const QString &Name)
{
    const QString file = SettingsFile(Dir, Name);
    // A null session counts as not Firebird and gets the "ora" suffix. The suffix follows the
    // extension directly: "5.sql" is looked for as "5.sqlib" or "5.sqlora", then as plain "5.sql".
    const bool firebird = Session && Session->inherits("TSDIBSession");
    return firstExisting({file + (firebird ? QStringLiteral("ib") : QStringLiteral("ora")), file});
}

QString FindColumnFile(const QString &Dir, const QString &SettingsName, const QString &FilterName)
{
    // For filter F, settings S and locale 1033 the order is F.column1033, F.column, S.column1033,
    // S.column. A filter's own file thus wins even when only the general one is there for the
    // current locale.
    if (!FilterName.isEmpty()) {
        const QString own = FindLocaleSettingsFile(Dir, FilterName + QStringLiteral(".column"));
        if (!own.isEmpty())
            return own;
    }
    return FindLocaleSettingsFile(Dir, SettingsName + QStringLiteral(".column"));
}

QString FindFilterFile(const QString &Dir, const QString &SettingsName)
{
    return firstExisting({SettingsFile(Dir, SettingsName + QStringLiteral(".filter_control")),
                          SettingsFile(Dir, SettingsName + QStringLiteral(".filter"))});
}

QString FindListModeScript(TDMSession *Session, const QString &Dir, int ListMode)
{
    return FindKindSettingsFile(Session, Dir, QString::number(ListMode) + QStringLiteral(".sql"));
}

QString FindTreeFilterScript(TDMSession *Session, const QString &Dir, const QString &SettingsName)
{
    return FindKindSettingsFile(Session, Dir, SettingsName + QStringLiteral(".tree_sql"));
}

// Each forbidden character becomes one "_", so different names can end up the same: "A:B" and
// "A?B" both give "A_B".
QString SafePathName(const QString &Name)
{
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString s = Name;
    s.replace(unsafe, QStringLiteral("_"));
    // "." and ".." would name the folder itself or its parent.
    if (!s.isEmpty() && s.count(QLatin1Char('.')) == s.size())
        s.fill(QLatin1Char('_'));
    // An empty name would leave out a level of the folder path, so it gets a name of its own.
    return s.isEmpty() ? QStringLiteral("_") : s;
}

QString GetFormSettingsFile(const QString &FormClassName, const QString &Name)
{
    const QString root = GetFormFolder();
    const QString rootOnDisk = resolveFile(root);
    // The message does not stop the function; the loop below still tries to create the folders and
    // raises if it cannot.
    if (root.isEmpty() || !QFileInfo(rootOnDisk).isDir())
        Ui().message(QStringLiteral("Не задана директория ") + root, UiMessageKind::Information);
    QString folder = withSeparator(root);
    for (const QString &level : {QStringLiteral("Form"), SafePathName(userName()), SafePathName(FormClassName)}) {
        folder += level;
        const QString onDisk = resolveFile(folder);
        if (!QFileInfo(onDisk).isDir() && !QDir().mkpath(onDisk))
            raiseError(SharedMessage(TSharedMessage::CannotCreateFolder) + onDisk);
        folder += QLatin1Char('\\');
    }
    // Removes the separator added by the last pass, so that an empty Name returns the folder
    // itself.
    folder.chop(1);
    return resolveFile(Name.isEmpty() ? folder : folder + QLatin1Char('\\') + Name + QStringLiteral(".grid"));
}

bool UserAllowed(const QString &AllowUsers, const QString &UserName)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    // Empty entries are rejected explicitly; otherwise a list like "a,,b" would match an empty
    // user name.
    for (const QString &name : AllowUsers.split(separators))
        if (name.trimmed().compare(UserName.trimmed(), Qt::CaseInsensitive) == 0 && !name.trimmed().isEmpty())
            return true;
    return false;
}

void ApplyIniSettings(const QString &File, const QString &Section, const std::function<void()> &FullCollapse)
{
    QString text;
    // A file that cannot be read applies nothing: no restriction is raised and no grid is
    // collapsed.
    if (!ReadStoreFileText(File, text))
        return;
    if (Section.compare(QLatin1String("Init"), Qt::CaseInsensitive) == 0) {
        // Administrators pass both this test and the AllowUsers one. An empty or missing
        // AllowUsers restricts nobody.
        if (iniBool(text, Section, QStringLiteral("IsAdmin")) && !IsAdministrator())
            raiseError(SharedMessage(TSharedMessage::ReportAdminOnly));
        const QString allow = iniValue(text, Section, QStringLiteral("AllowUsers"));
        if (!allow.isEmpty() && !IsAdministrator() && !UserAllowed(allow, userName()))
            raiseError(SharedMessage(TSharedMessage::ReportForUser) + userName()
                       + SharedMessage(TSharedMessage::ReportNotAvailable));
    } else if (Section.compare(QLatin1String("Grid"), Qt::CaseInsensitive) == 0) {
        // The callback may be left empty, and calling an empty std::function throws, hence the
        // second test.
        if (iniBool(text, Section, QStringLiteral("FullCollapse")) && FullCollapse)
            FullCollapse();
    }
}
