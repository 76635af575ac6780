#pragma once
// Settings of the windows: the process-wide values of the form framework, the
// settings folder of a window class with its files and their variants, the
// per-user folder in which list windows keep layouts and filter values, and
// the ".ini" file of a window.
#include <QString>
#include <QStringList>
#include <functional>

class TDMSession;

// ---- process-wide values

// 1049 (Russian, the default) or 1033 (English): read from Settings.ini by the
// shell; settings files of the language are looked up first.
int CurrentLocale();
void SetCurrentLocale(int Locale);
// While on, windows throw their stored state away when shown and list windows
// apply no stored layouts (the main window's "Загружать по умолчанию").
bool LoadDefaultLayouts();
void SetLoadDefaultLayouts(bool On);
// "Software\Tarviso\Велтра 3\" + the logged-in user's name: the registry key
// under which windows keep their state.
QString FormRegistryRoot();

// ---- the settings folder of a window class

// "FormSettings\<SettingsName>" in the packed store while the store serves
// the files, else "<reports folder>\FormSettings\<SettingsName>" on disk.
QString GetFormSettingsDir(const QString &SettingsName);
// Dir + "\" + Name.
QString SettingsFile(const QString &Dir, const QString &Name);
bool SettingsFileExists(const QString &File);
// The text of a settings file (store or disk); empty when it is missing.
QString ReadSettingsFile(const QString &File);
// Name + the current locale number, else Name; empty when neither exists
// (".column", ".vcolumn" and ".bookmark" files).
QString FindLocaleSettingsFile(const QString &Dir, const QString &Name);
// Name + "ib" on an InterBase/Firebird session, + "ora" on any other, else
// Name; empty when neither exists (scripts whose SQL depends on the database).
QString FindKindSettingsFile(TDMSession *Session, const QString &Dir, const QString &Name);
// The column file of a window: FilterName + ".column" first when the window
// has a node with a filter name, then SettingsName + ".column" (each locale first).
QString FindColumnFile(const QString &Dir, const QString &SettingsName, const QString &FilterName);
// ".filter_control" wins over ".filter"; empty without either.
QString FindFilterFile(const QString &Dir, const QString &SettingsName);
// The list-mode script: "<mode>.sqlib"/"<mode>.sqlora", else "<mode>.sql".
QString FindListModeScript(TDMSession *Session, const QString &Dir, int ListMode);
// The tree-node filter script: N.tree_sqlib/N.tree_sqlora, else N.tree_sql.
QString FindTreeFilterScript(TDMSession *Session, const QString &Dir, const QString &SettingsName);

// ---- the per-user folder

// A user or class name as one safe folder name: path separators, drive
// colons and characters no file system takes become "_", and a name of dots
// only cannot climb out of the folder.
QString SafePathName(const QString &Name);
// FORM_FOLDER\Form\<user>\<FormClassName>, created level by level (a missing
// FORM_FOLDER is reported with "Не задана директория <folder>" and the work
// goes on; a level that cannot be made raises "Невозможно создать директорию
// <path>"). With a Name, the file <folder>\<Name>.grid. The result is the path on disk.
QString GetFormSettingsFile(const QString &FormClassName, const QString &Name = QString());

// ---- the ".ini" file of a window

// Applies Section ("Init" or "Grid") of the ini settings file File (store or
// disk); nothing when the file does not exist. "Init": IsAdmin=1 refuses a
// user who is no administrator ("Отчет доступен только администратору");
// AllowUsers, a list of names separated by "," or ";", refuses a user who is
// no administrator and not named there as a whole name ("Отчет для
// пользователя <name> не доступен"). "Grid": FullCollapse=1 calls FullCollapse.
void ApplyIniSettings(const QString &File, const QString &Section, const std::function<void()> &FullCollapse = {});
// Whether UserName is one of the names of AllowUsers (letter case ignored).
bool UserAllowed(const QString &AllowUsers, const QString &UserName);
