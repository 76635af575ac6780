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
#define VELTRA_PRODUCT_VERSION ""
#endif
#ifndef VELTRA_FILE_VERSION
#define VELTRA_FILE_VERSION ""
#endif

namespace {
std::function<void(const QString &)> g_onProgramFolder;
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString TVeltraInit::GetProgramVersion() { return QStringLiteral(VELTRA_PRODUCT_VERSION); }

QString TVeltraInit::GetProgramBuild() { return QStringLiteral(VELTRA_FILE_VERSION).remove(QLatin1Char('.')); }

QString TVeltraInit::ProgramFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return QCoreApplication::applicationDirPath();
}

void TVeltraInit::SetProgramFolder(const QString &Folder)
{
    programFolderOverride() = Folder;
    if (g_onProgramFolder)
        g_onProgramFolder(Folder);
}

void TVeltraInit::OnProgramFolderChanged(std::function<void(const QString &)> Handler) { g_onProgramFolder = std::move(Handler); }

QString TVeltraInit::ProgramFilePath(const QString &Name)
{
    QString folder = QDir::cleanPath(ProgramFolder());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + Name;
}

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
    auto t = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCWarning(lcStartup, "Qt's Russian translation (qtbase_ru.qm) is not installed: Qt's own buttons stay in English");
        return nullptr;
    }
    QCoreApplication::installTranslator(t.get());
    return t.release();
}
