#pragma once
// A database of the reference books with the system tables and two users,
// and a session logged in as one of them (the working period and the
// constants are that user's).
#include "error_of.h"
#include "finance_register.h"
#include "fb_fixture.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "mapper_tables.h"
#include "refbooks_constants.h"
#include "refbooks_register.h"
#include "sys_login.h"
#include "sys_register.h"
#include "sys_user_group.h"
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <initializer_list>
#include <functional>
#include <memory>

namespace testfx {

// The counters, the system tables and rows, and users of the names (password
// "pw") in a new database; commits.
void makeSystemDatabase(TSDSession *Session, const QStringList &Users);
// A new session of the test user on the database file at Path.
TSDSession *openEmbedded(const QString &Path);

class BooksTest : public ::testing::Test
{
protected:
    // What a fixture puts into the database after the books' tables; Shape
    // names it and everything it reads, for the template kept across runs.
    struct Layer
    {
        QString Shape;
        std::function<void(TSDSession *)> Build;
    };
    // Makes the database once per program, with the tables of the classes
    // and the layers, from a template when one of the same shape is there.
    static void makeDatabase(std::initializer_list<const QMetaObject *> Classes, const QList<Layer> &Layers = {});
    static TSDSession *open();

    void SetUp() override;
    void TearDown() override;

    // Logs in as Ann (or another user) on a new session: session. The
    // previous session is disconnected and freed at the end of the test, so
    // that the objects it owns outlive the test's own pointers to them.
    void login(const QString &Name = QStringLiteral("Ann"));
    void exec(const QString &Sql);
    // Empties the tables, in order, and commits.
    void wipe(std::initializer_list<const char *> Tables);
    // One value of a query, as another user sees it after a commit.
    static QVariant valueOf(const QString &Sql);
    // Every task-tree node of number Num opens the window class Form (a new
    // root node when there is none): the suites of one test program share the
    // database, and a suite run before may have left its own node of Num.
    static void claimBookNode(int Num, const QString &Form);

    TSDSession *session = nullptr;

private:
    void retire();
    void wipeTable(const QString &Table, QStringList &Done);
    void readForeignKeys();
    static QString s_path;
    QList<TSDSession *> m_retired;
};

} // namespace testfx
