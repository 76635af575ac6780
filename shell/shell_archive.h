#pragma once
// Archives delivered beside the executable (veltra.zip, Reports.zip,
// tickets.zip) are unpacked into the program folder at login.
#include <QString>
#include <QStringList>

// True for an entry name that stays inside the target folder: relative, no
// drive letter, no ".." component ("\" counts as a separator).
bool IsSafeArchiveEntry(const QString &Name);
// Extracts every entry of the zip file into Folder with its relative path and
// returns the written paths. Raises EVeltraError, writing nothing, when the
// archive cannot be read or any entry would land outside Folder.
QStringList UnpackArchive(const QString &ZipFile, const QString &Folder);
