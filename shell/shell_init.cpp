/*
 * Supplies version texts and builds paths for the rest of the shell. The folders themselves come
 * from program_folder.h; the class adds the separator and the file name, and passes a change of
 * the program folder on to one registered handler.
 */
#include "shell_init.h"
#include "log_categories.h"
#include "shell_settings.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#ifndef VELTRA_PRODUCT_VERSION
// Without a version from the build the version functions return empty texts.
#define VELTRA_PRODUCT_VERSION ""
#endif
#ifndef VELTRA_FILE_VERSION
#define VELTRA_FILE_VERSION ""
#endif

namespace {
std::function<void(const QString &)> g_onProgramFolder;

QString withSeparator(const QString &Folder)
{
    // cleanPath drops a trailing separator except at a root, hence the test: "/opt/app/" and
    // "/opt/app" both end as "/opt/app/", and "/" stays "/".
    const QString f = QDir::cleanPath(Folder);
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}
} // namespace

QString TVeltraInit::GetProgramVersion() { return QStringLiteral(VELTRA_PRODUCT_VERSION); }

QString TVeltraInit::GetFileVersion() { return QStringLiteral(VELTRA_FILE_VERSION); }

QString TVeltraInit::GetProgramBuild() { return QStringLiteral(VELTRA_FILE_VERSION).remove(QLatin1Char('.')); }

QString TVeltraInit::ProgramFolder() { return ::ProgramFolder(); }

void TVeltraInit::SetProgramFolder(const QString &Folder)
{
    ::SetProgramFolder(Folder);
    // Called after the folder is set, so a handler that asks for the folder gets the new one.
    if (g_onProgramFolder)
        g_onProgramFolder(Folder);
}

// There is one slot: a second handler replaces the first, and an empty one switches the notice
// off.
void TVeltraInit::OnProgramFolderChanged(std::function<void(const QString &)> Handler) { g_onProgramFolder = std::move(Handler); }

QString TVeltraInit::ProgramFilePath(const QString &Name) { return withSeparator(ProgramFolder()) + Name; }

QString TVeltraInit::DataFilePath(const QString &Name) { return withSeparator(DataFolder()) + Name; }

QString TVeltraInit::ExeIniPath()
{
    QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (exe.isEmpty())
        exe = QStringLiteral("veltra");
    return ProgramFilePath(exe + QStringLiteral(".ini"));
}

QTranslator *InstallQtTranslation(int Locale)
{
    if (!IsRussianLocale(Locale))
        return nullptr;
    // Deleted here if loading fails; after release its parent, the application object, owns it.
    auto t = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCWarning(lcStartup, "Qt's Russian translation (qtbase_ru.qm) is not installed: Qt's own buttons stay in English");
        return nullptr;
    }
    QCoreApplication::installTranslator(t.get());
    return t.release();
}
