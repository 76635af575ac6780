#pragma once
// The texts of the database in another language. A translation store
// ("<locale>.bin" beside the program) holds SQL scripts that rewrite such
// texts (the task-tree names above all). The database is shared by every
// user, so the scripts never change it: they run inside a savepoint that is
// always rolled back, and what they made of the task-tree names is kept for
// this user's display only.
#include <QHash>
#include <QString>

class TDMSession;

// The path of the translation store of Locale.
QString TranslationStoreFile(int Locale);
// Runs the store's scripts (every record whose name holds ".SQL", in store
// order) in Session under a savepoint, reads the task-tree names they leave,
// and rolls back to the savepoint. Returns the names that differ from the
// stored ones, by node identifier. A failing script raises after the roll-back.
QHash<qint64, QString> ReadTranslatedTreeNames(TDMSession *Session, const QString &StoreFile);
