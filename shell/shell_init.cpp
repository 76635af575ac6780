#include "shell_init.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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
