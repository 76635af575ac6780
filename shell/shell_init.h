#pragma once
// Start-up routines shared by the start-up, the login and the main window:
// version texts and paths beside the executable and in the data folder.
#include "program_folder.h"
#include <QString>
#include <functional>

class QTranslator;

class TVeltraInit
{
public:
    // Product version as four numbers ("3.0.0.0"); empty without a version record.
    static QString GetProgramVersion();
    // File version as four numbers; empty without a version record.
    static QString GetFileVersion();
    // File version with every "." removed ("3000").
    static QString GetProgramBuild();
    // The program folder with a trailing separator, followed by Name: the
    // files shipped with the program.
    static QString ProgramFilePath(const QString &Name = QString());
    // The same in the data folder, where the program writes (program_folder.h).
    static QString DataFilePath(const QString &Name = QString());
    // The folder of the executable unless a test pointed it elsewhere.
    static QString ProgramFolder();
    static void SetProgramFolder(const QString &Folder);
    // The window layer keeps its own copy of the folder (login frames read it).
    static void OnProgramFolderChanged(std::function<void(const QString &)> Handler);
    // "<program folder>/<executable name>.ini".
    static QString ExeIniPath();
};

// Qt's own texts (the buttons of question boxes, file dialogs) in the
// program's language: Qt's translation of a Russian locale is installed (owned
// by the application). Null when the language is not Russian or the
// translation is not installed.
QTranslator *InstallQtTranslation(int Locale);
