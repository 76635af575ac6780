#pragma once
// What the framework's windows read beside the executable and in the per-user
// settings store (the registry of the original: an INI file in the user's
// configuration folder, or in $VELTRA_CONFIG_DIR when that is set).
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

// The program folder of platform/core (ProgramFolder).
QString FrameworkProgramFolder();
void SetFrameworkProgramFolder(const QString &Folder);
// [Main] Locale of Settings.ini, the user's copy first (1049 when missing).
int FrameworkLocale();
bool FrameworkIsRussian();
// "<program folder>/<executable name>.ini".
QString FrameworkExeIni();

std::unique_ptr<QSettings> OpenUserSettings();
QString UserSettingsFile();
// "Software/Tarviso/Велтра 3/" + Path ("\" separators become groups).
QString RegistryKey(const QString &Path);
// Values the windows store are kept scrambled (obfuscation, not protection).
void WriteScrambled(QSettings &S, const QString &Key, const QString &Value);
QString ReadScrambled(QSettings &S, const QString &Key, const QString &Default = QString());
