#pragma once
// Creating a Firebird database file and the environment the embedded engine needs.
#include <QString>

namespace fb {

// Prepares the process for the embedded engine: a writable lock folder and
// the engine's message files. Safe to call more than once.
void prepareEmbedded(const QString &lockFolder = QString());

// Creates a database file (or "host:path" on a server). Throws EVeltraError
// with the engine's message when it fails.
void createDatabase(const QString &databaseName, const QString &user, const QString &password,
                    const QString &charset = QStringLiteral("WIN1251"), int pageSize = 8192);

// Drops (deletes) a database the process can reach.
void dropDatabase(const QString &databaseName, const QString &user, const QString &password);

// True when the name addresses a server ("host:path", "host/port:path"), false for a local file.
bool isRemoteName(const QString &databaseName);

} // namespace fb
