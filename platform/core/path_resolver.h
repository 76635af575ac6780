#pragma once
// Windows-style relative paths ("SQL\ORG\list.sql") on a case-sensitive disk.
#include <QString>

// Turns "\" into "/" and finds each component under base without regard to
// letter case. Returns the path of the existing file or folder; when some
// component does not exist, the path built with the names as given from there on.
QString resolvePath(const QString &base, const QString &relative);
// Joins and resolves; an absolute path is resolved from its root.
QString resolveFile(const QString &path);
