/*
 * Chooses between the program's own folder and one its user can write to. Reading through
 * UserFilePath prefers the user's copy; changing goes through WritableUserFile, which makes that
 * copy first when it can. Both build on DataFolder, which tests the program folder anew at each
 * call.
 */
#include "program_folder.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder()
{
    const QString &f = programFolderOverride();
    return f.isEmpty() ? QCoreApplication::applicationDirPath() : f;
}

void SetProgramFolder(const QString &Folder) { programFolderOverride() = Folder; }

QString DataFolder()
{
    // Asked each time: the answer follows a folder set by a test.
    const QString program = QDir::cleanPath(ProgramFolder());
    if (QFileInfo(program).isWritable())
        return program;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

QString DataFilePath(const QString &Name) { return QDir(DataFolder()).filePath(Name); }

QString UserFilePath(const QString &Name)
{
    const QString own = DataFilePath(Name);
    return QFileInfo::exists(own) ? own : QDir(ProgramFolder()).filePath(Name);
}

QString WritableUserFile(const QString &Name)
{
    const QString own = DataFilePath(Name);
    const QString shipped = QDir(ProgramFolder()).filePath(Name);
    if (!QFileInfo::exists(own) && QFileInfo::exists(shipped)) {
        QDir().mkpath(QFileInfo(own).absolutePath());
        // The copy takes over the permissions of the shipped file, so a read-only original would
        // give a copy that cannot be changed; write access is added for that reason.
        if (QFile::copy(shipped, own))
            QFile::setPermissions(own, QFile::permissions(own) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    }
    return own;
}
