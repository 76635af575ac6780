#pragma once
// Bringing the database up to the program's version with SQL scripts: those
// published at the [db] address of upgrade.ini, and the script stores that
// travel with the program in its UPDATE folder. Scripts run through the
// program's own session, one transaction per script: a failing statement
// rolls its script back, and the version recorded stays the old one.
#include <QByteArray>
#include <QString>
#include <functional>

class TSDSession;

// Compares two versions number by number ("3.2.10.1" is newer than "3.2.9.11").
int CompareVersions(const QString &A, const QString &B);
// A version text with its dots removed, read as a number; 0 when it is none.
qint64 VersionNumber(const QString &Text);
// The digits of the version followed by those of the build, as a number.
qint64 PositionNumber(const QString &Version, const QString &Build);

// Runs the statements of Script ("SET TERM" aware; a statement "COMMIT"
// commits what ran before it) in Session's transaction and commits. The
// first failing statement rolls the transaction back and raises its error.
// Each statement is reported to the SQL monitor first.
void RunUpdateScript(TSDSession *Session, const QString &Script);

// ---- scripts published on the web
// Fetches an address; an empty result means it could not be fetched.
using TUpdateFetch = std::function<QByteArray(const QString &Url)>;
// A script is taken only with its detached signature (the address + ".sig",
// SHA-256) made with the key whose public half is the program's file
// "update_key.pem"; false when the key is missing or the signature does not match.
bool VerifyUpdateSignature(const QByteArray &Data, const QByteArray &Signature, const QString &PublicKeyFile);
QString UpdateKeyFile();
// "Базы": the list file of the session's kind at BaseUrl; when the database
// is older than both the list's version and the program, and the user
// agrees, every script from the database's version to the list's, in order.
// Only administrators, and only over https. Returns true when scripts ran and
// the new version was recorded.
bool CheckDatabaseUpdates(TSDSession *Session, const QString &BaseUrl, const TUpdateFetch &Fetch);

// ---- the UPDATE folder
// With an empty FileName the stores of <program folder>UPDATE whose number
// lies after the database's version and up to the program's; with one, that
// store whatever the versions. True when scripts ran. Only administrators.
bool ApplyLocalDatabaseUpdate(TSDSession *Session, const QString &FileName = QString());
