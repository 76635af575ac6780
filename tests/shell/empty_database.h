#pragma once
// The empty database the build made beside the program, for the tests of a
// first start that copies it.
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace shellfx {

// Puts it into Folder (a program folder) read-only, as in an installed copy;
// returns its path there.
inline QString addEmptyDatabase(const QString &Folder)
{
    const QString to = Folder + QStringLiteral("/empty.fdb");
    QFile::remove(to);
    if (!QFile::copy(QStringLiteral(VELTRA_EMPTY_DATABASE), to))
        ADD_FAILURE() << "the build made no empty database at " VELTRA_EMPTY_DATABASE;
    QFile::setPermissions(to, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther);
    return to;
}

} // namespace shellfx
