/*
 * Finds the ini files and the per-user settings store that the windows use, and reads and writes
 * values there. OpenUserSettings opens the file that UserSettingsFile locates; callers build their
 * keys with RegistryKey and pass the open store to WriteScrambled and ReadScrambled, which must be
 * used as a pair for the same key.
 */
#include "fw_ui_settings.h"
#include "ini_file.h"
#include "program_folder.h"
#include "sys_functions.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

QString FrameworkProgramFolder() { return ProgramFolder(); }

void SetFrameworkProgramFolder(const QString &Folder) { SetProgramFolder(Folder); }

int FrameworkLocale()
{
    const TIniFile ini(UserFilePath(QStringLiteral("Settings.ini")));
    return int(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Locale"), 1049));
}

bool FrameworkIsRussian()
{
    const int l = FrameworkLocale();
    // A stored 0 counts as Russian, as does a missing value, which FrameworkLocale reads as 1049.
    return l == 0 || l == 1049;
}

QString FrameworkExeIni()
{
    // Strips the last suffix alone, so "app.v2.exe" gives "app.v2" and the ini file "app.v2.ini".
    QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (exe.isEmpty())
        exe = QStringLiteral("veltra");
    return FrameworkProgramFolder() + QLatin1Char('/') + exe + QStringLiteral(".ini");
}

QString UserSettingsFile()
{
    QString dir = qEnvironmentVariable("VELTRA_CONFIG_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/veltra");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/registry.ini");
}

std::unique_ptr<QSettings> OpenUserSettings()
{
    const QString file = UserSettingsFile();
    // The permissions are set before QSettings writes anything; a file that already exists keeps
    // the ones it has.
    if (!QFile::exists(file)) {
        // Created private: it holds the users' saved choices.
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

QString RegistryKey(const QString &Path)
{
    return QStringLiteral("Software/Tarviso/Велтра 3/") + QString(Path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void WriteScrambled(QSettings &S, const QString &Key, const QString &Value) { S.setValue(Key, ScrambleText(Value)); }

QString ReadScrambled(QSettings &S, const QString &Key, const QString &Default)
{
    // Testing for the key keeps a stored empty value apart from a missing one; the default
    // replaces the latter alone and is not unscrambled.
    if (!S.contains(Key))
        return Default;
    return UnscrambleText(S.value(Key).toString());
}
