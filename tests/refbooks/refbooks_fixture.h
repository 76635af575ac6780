#pragma once
// A fresh embedded database per test suite of the reference books: the
// system tables, the tables of the given classes, sessions on it, and the
// statements the mappers run (the SQL monitor).
#include "fw_sd_session.h"
#include <QStringList>
#include <initializer_list>

namespace rbfx {

// Registers the modules the reference books stand on, once.
void registerModules();

class BookDatabase
{
public:
    // Creates FileName beside the program's shared test database, with the
    // system tables, the counters and the tables of Classes (in that order).
    BookDatabase(const QString &FileName, std::initializer_list<const QMetaObject *> Classes);
    const QString &path() const { return m_path; }
    // A connected session of the user "tester"; the caller deletes it.
    TSDSession *open() const;
    // Rows of a table, as another session sees them.
    int count(const QString &Table, const QString &Where = QStringLiteral("1=1")) const;

private:
    QString m_path;
};

// Runs a statement on the session's data connection.
void exec(TSDSession *Session, const QString &SQL);

// The statements the mappers run while it lives.
class StatementLog
{
public:
    StatementLog();
    ~StatementLog();
    QStringList texts;
};

} // namespace rbfx
