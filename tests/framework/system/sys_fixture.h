#pragma once
// Embedded databases with the system tables for the tests of users, rights,
// task tree, constants and login.
#include "fw_sd_session.h"
#include "sys_constants.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include <gtest/gtest.h>
#include <memory>

namespace sysfx {

// A fresh database file with the system tables and rows (groups, root node -1).
QString freshDatabase(const QString &fileName);
// A connected session on Path working as UserName.
TSDSession *connect(const QString &path, const QString &userName = QStringLiteral("TESTER"));

// Rows written through a session and committed.
TpdUserGroup *addUser(TDMSession *s, const QString &name, const QString &password = QString(),
                      const QString &type = QStringLiteral("0"));
TpdUserGroup *group(TDMSession *s, const QString &name);
void addMember(TDMSession *s, TpdUserGroup *group, TpdUserGroup *member);
TpdTree *addNode(TDMSession *s, TObjectID parentID, const QString &name, qint64 num = 0);
TpdTreeRights *addRights(TDMSession *s, TpdTree *node, TpdUserGroup *holder, const QString &enabled,
                         const QString &admin = QStringLiteral("0"), const QString &onlyOwn = QStringLiteral("0"));
void addRefinement(TDMSession *s, TpdTreeRights *rights, TpdUserGroup *whose, const QString &r, const QString &w);

// Fresh identifier blocks and default modes, so that databases never share them.
void resetIDs();

} // namespace sysfx

// Each test gets its own database; the login context is forgotten afterwards.
class SysDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    QString path;
    std::unique_ptr<TSDSession> admin;  // the administration session (not logged in)
};
