// The task tree of a login read from the database: each level in its order,
// with a number of statements that does not grow with the tree.
#include "fw_main_session.h"
#include "sql_fixture.h"
#include "sys_fixture.h"
#include "sys_login.h"
#include <QRegularExpression>
#include <QSqlQuery>

namespace {
class SysTreeLoad : public SysDatabaseTest
{
protected:
    void SetUp() override
    {
        SysDatabaseTest::SetUp();
        sysfx::addUser(admin.get(), QStringLiteral("ANN"), QStringLiteral("pw"));
        session.reset(sysfx::connect(path, QStringLiteral("ANN")));
        LoginUser(session.get(), QStringLiteral("ANN"), QStringLiteral("pw"));
    }
    void TearDown() override
    {
        Logout();
        session.reset();
        SysDatabaseTest::TearDown();
    }

    TpdTree *node(TObjectID Parent, const char *Name, double Order = 0)
    {
        TpdTree *n = sysfx::addNode(admin.get(), Parent, QString::fromUtf8(Name));
        n->SetOrder(Order);
        n->Save();
        admin->Commit();
        return n;
    }

    // Loads the login's tree and gives its outline, one line a node, indented
    // by level; Reads gets the statements that read the tree table meanwhile.
    QStringList load(int &Reads)
    {
        sqlfx::StatementLog log;
        LoadTaskTree();
        QStringList lines;
        outline(LoginContext().Root, 0, lines);
        static const QRegularExpression fromTree(QStringLiteral("\\bfrom\\s+tree\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
        Reads = int(log.statements().filter(fromTree).size());
        return lines;
    }

    static void outline(TpdTree *Node, int Level, QStringList &Lines)
    {
        Lines << QString(Level * 2, QLatin1Char(' ')) + Node->Name();
        for (int i = 0; i < Node->Children()->Count(); ++i)
            outline(Node->Children()->Items(i), Level + 1, Lines);
    }

    std::unique_ptr<TSDSession> session;
};
} // namespace

TEST_F(SysTreeLoad, EachLevelInItsOrderWithStatementsThatDoNotGrowWithTheTree)
{
    TpdTree *docs = node(-1, "Документы", 2);
    node(-1, "Администрирование", 2); // the same order: by name
    node(-1, "Справочники", 1);
    TpdTree *bills = node(docs->GetID(), "Счета");
    node(docs->GetID(), "Акты");
    node(bills->GetID(), "Входящие");
    // A loop that never reaches the root (older data or another program
    // wrote it) is no part of the tree.
    TpdTree *x = node(-1, "Петля 1");
    TpdTree *y = node(x->GetID(), "Петля 2");
    QSqlQuery q(admin->DataConnection());
    ASSERT_TRUE(q.exec(QStringLiteral("update tree set parent_id=%1 where tree_id=%2").arg(y->GetID()).arg(x->GetID())));
    admin->Commit();

    int reads = 0;
    EXPECT_EQ(load(reads), (QStringList{QStringLiteral("Задачи"), QStringLiteral("  Справочники"),
                                        QStringLiteral("  Администрирование"), QStringLiteral("  Документы"),
                                        QStringLiteral("    Акты"), QStringLiteral("    Счета"),
                                        QStringLiteral("      Входящие")}));
    // Twice the nodes, some of them deeper: no more statements.
    TpdTree *deep = node(bills->GetID(), "Исходящие");
    for (const char *name : {"2024", "2025", "2026"})
        deep = node(deep->GetID(), name);
    node(-1, "Отчеты", 3);
    int more = 0;
    const QStringList bigger = load(more);
    EXPECT_EQ(bigger.size(), 12);
    EXPECT_EQ(bigger.last(), QStringLiteral("  Отчеты"));
    EXPECT_LE(more, reads);
    EXPECT_LE(reads, 2) << "the root and the rest of the tree";
}
