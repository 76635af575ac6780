#pragma once
// Creating a Firebird database file and the environment the embedded engine needs.
#include <QString>
#include <functional>

namespace fb {

// Prepares the process for the embedded engine and points FIREBIRD_LOCK (and
// FIREBIRD_TMP when unset) at the engine's lock folder, claimed with
// claimLockFolder: a folder FIREBIRD_LOCK names is left as it is and the
// engine's files go to its subfolder veltra-<uid> (unless it is a folder the
// program made, as in a process the program started); without FIREBIRD_LOCK
// lockFolder, else privateLockFolder(). Safe to call more than once. Raises
// when the disk of the lock folder has too little room for the engine's
// tables (a full disk under them would end the process inside the engine).
void prepareEmbedded(const QString &lockFolder = QString());

// The file that marks a lock folder as one the program made for the engine.
inline constexpr QLatin1String kLockFolderMarker("veltra.lockfolder");

// The lock folder of this system user: $XDG_RUNTIME_DIR/veltra-firebird when
// that folder is the user's own, else <cache folder>/veltra/firebird-lock.
QString privateLockFolder();
// Makes Folder the user's private folder: created with mode 0700, an existing
// one tightened to 0700. Raises when Folder is no real folder of the user.
void makePrivateFolder(const QString &folder);
// Makes Folder the engine's private lock folder of the program and marks it
// used by this process (and its child processes) for their lifetime. A folder
// without the program's marker is taken only when it holds nothing but the
// engine's files; else it raises. When no other process of the program uses
// the folder, the engine's files in it that no live process holds (left by
// killed processes) are removed, nothing else; returns true then.
bool claimLockFolder(const QString &folder);

// A Russian (or English) explanation of the engine's message, saying what is
// wrong and what to do: a database that cannot be opened or created, or a
// statement refused for a reason the user can mend (another user's change of
// the same row, characters outside WIN1251, a value too long); empty when the
// message is none of the known kinds.
QString explainError(const QString &serverMessage, bool russian = true);

// The engine shuts every connection down on SIGINT and SIGTERM; from now on
// it refuses and calls Notify instead (from any thread, or a signal handler).
void refuseShutdownOnSignal(void (*Notify)());

// Copies a local database file consistently while other connections may
// write to it: the engine's physical backup (nbackup, level 0) writes Target,
// which is then made a database of its own. Progress gets 0..100. Raises
// EVeltraError with the reason in Russian and the tool's text after it.
void copyDatabase(const QString &database, const QString &target, const QString &user, const QString &password,
                  const std::function<void(int Percent)> &progress = {});

// How the engine writes the pages of a database: Forced waits for the disk
// on every page write (the engine's default, what a working database needs);
// Buffered leaves the writes to the system, for a database that is being
// built and is thrown away when that fails.
enum class WriteMode { Forced, Buffered };

// Creates a database file (or "host:path" on a server). Throws EVeltraError
// with the engine's message when it fails.
void createDatabase(const QString &databaseName, const QString &user, const QString &password,
                    const QString &charset = QStringLiteral("WIN1251"), int pageSize = 8192,
                    WriteMode writes = WriteMode::Forced);

// Switches a database's write mode; the account must be the database's owner
// or SYSDBA. Switching a local file to Forced also puts the pages written
// before on the disk. Throws EVeltraError with the engine's message when it
// fails.
void setWriteMode(const QString &databaseName, const QString &user, const QString &password, WriteMode writes);

// Drops (deletes) a database the process can reach.
void dropDatabase(const QString &databaseName, const QString &user, const QString &password);

// True when the name addresses a server ("host:path", "host/port:path"), false for a local file.
bool isRemoteName(const QString &databaseName);

} // namespace fb
