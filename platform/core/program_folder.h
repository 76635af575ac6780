#pragma once
// Where the program's files are. The program folder (the executable's) holds
// what is shipped with the program and is only read. What the program writes
// (logs, list layouts, settings it changes, unpacked updates, the exchange
// database, a new local database) goes to the data folder: the program folder
// itself while its user may write to it, else the user's data folder of the
// program (~/.local/share/veltra for an installed copy).
#include <QString>

// The folder of the executable unless set (tests point it elsewhere).
QString ProgramFolder();
void SetProgramFolder(const QString &Folder);
// Created when missing.
QString DataFolder();
// Name in the data folder.
QString DataFilePath(const QString &Name);
// A file the program may have rewritten for its user: the data folder's copy
// when there is one, else the program folder's.
QString UserFilePath(const QString &Name);
// The file to change on the user's behalf: in the data folder, copied there
// from the program folder first when only that one exists.
QString WritableUserFile(const QString &Name);
