/*
 * Passes both calls on to the zip functions, adding no checks itself.
 */
#include "shell_archive.h"
#include "zip_archive.h"

bool IsSafeArchiveEntry(const QString &Name) { return IsSafeZipEntry(Name); }

QStringList UnpackArchive(const QString &ZipFile, const QString &Folder) { return ExtractZip(ZipFile, Folder); }
