#pragma once
// A database of the engine's tables on top of the reference books' fixture:
// users Ann (in the group "Старшие", itself a member of "Кассиры"), Bob (in
// no group) and Root (an administrator), and a session logged in with the
// task tree loaded. timer.log goes to the program's temporary folder.
#include "books_fixture.h"
#include "docflow_register.h"
#include <QDir>

namespace flowfx {

inline const QString kCashiers = QStringLiteral("Кассиры");
inline const QString kSeniors = QStringLiteral("Старшие");

class FlowTest : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    // Logs in as Name on a new session and loads the task tree.
    void loginAs(const QString &Name);
    TObjectID groupID(const QString &Name);
    // A second session on the same database (not logged in); the caller deletes it.
    static TSDSession *openSecond() { return open(); }
    static QString timerLog() { return QDir(testfx::TempFirebird::shared().folder()).filePath(QStringLiteral("timer.log")); }
};

// The statements the mappers run while it lives.
class StatementLog
{
public:
    StatementLog();
    ~StatementLog();
    // The last statement whose text contains Part.
    QString last(const QString &Part) const;
    QStringList texts;
};

} // namespace flowfx
