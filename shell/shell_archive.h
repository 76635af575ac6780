#pragma once
// Update archives (veltra.zip, Reports.zip, tickets.zip) found in the data
// folder or beside the executable are unpacked into the data folder at login.
#include <QString>
#include <QStringList>

// True for an entry name that stays inside the target folder: relative, no
// drive letter, no ".." component ("\" counts as a separator).
bool IsSafeArchiveEntry(const QString &Name);
// Extracts every entry of the zip file into Folder with its relative path and
// returns the written paths. Raises EVeltraError, writing nothing, when the
// archive cannot be read or any entry would land outside Folder.
QStringList UnpackArchive(const QString &ZipFile, const QString &Folder);
