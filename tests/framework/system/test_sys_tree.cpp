// The task tree on an embedded database.
#include "sys_condition.h"
#include "error_of.h"
#include "sys_fixture.h"
#include "veltra_error.h"
#include <QSqlQuery>

using SysTree = SysDatabaseTest;

namespace {
// Returns the first column of the first row. A statement that fails leaves the query without a
// row, so the result is 0; the tests expect 1 and 4 and so cannot mistake a failure for a right
// count.
int count(TSDSession *s, const QString &sql)
{
    QSqlQuery q(s->DataConnection());
    q.exec(sql);
    q.next();
    return q.value(0).toInt();
}
} // namespace

TEST_F(SysTree, PathsParentsAndSubtreeDelete)
{
    TDMSession *s = admin.get();
    TpdTree *top = sysfx::addNode(s, -1, QStringLiteral("Справочники"), 6000);
    TpdTree *mid = sysfx::addNode(s, top->GetID(), QStringLiteral("Отчеты"), 6001);
    TpdTree *leaf = sysfx::addNode(s, mid->GetID(), QStringLiteral("Лист"), 0);
    TpdTree *leaf2 = sysfx::addNode(s, mid->GetID(), QStringLiteral("Лист 2"), 6003);
    TpdTree *other = sysfx::addNode(s, -1, QStringLiteral("Другое"), 6004);

    // The path starts with the node's own id and climbs to the root, whose id is -1: leaf, mid,
    // top, -1.
    EXPECT_EQ(leaf->GetPathIDs(), QStringLiteral("%1, %2, %3, -1").arg(leaf->GetID()).arg(mid->GetID()).arg(top->GetID()));
    std::unique_ptr<TpdTree> root(TPDObject::CreateById<TpdTree>(s, -1));
    EXPECT_EQ(root->GetPathIDs(), QStringLiteral("-1"));
    EXPECT_EQ(top->ParentNum(), QStringLiteral("Справочник"));
    EXPECT_EQ(mid->ParentNum(), QString());

    // Children in order, and a child reports its list owner as parent.
    top->SetChildren(nullptr);
    // SetChildren(nullptr) has dropped the list, so Children() has to build it again and find mid.
    // The assertion stops the test here because Items(0) below needs an entry.
    ASSERT_EQ(top->Children()->Count(), 1);
    TpdTree *child = top->Children()->Items(0);
    EXPECT_EQ(child->GetID(), mid->GetID());
    EXPECT_EQ(child->Children()->Count(), 2);
    // A node does not accept the list it already holds as a new one.
    EXPECT_THROW(top->SetChildren(top->Children()), EVeltraError);

    std::unique_ptr<TpdTreeList> numbered(TpdTreeList::CreateAll(s));
    EXPECT_EQ(numbered->Count(), 4); // the root and the leaf have no number
    std::unique_ptr<TpdTree> byNum(TpdTree::CreateByNum(s, 6003));
    EXPECT_EQ(byNum->GetID(), leaf2->GetID());
    // A number that is not found gives an object without an id, not a null pointer, so callers
    // test HasID().
    std::unique_ptr<TpdTree> none(TpdTree::CreateByNum(s, 7777));
    EXPECT_FALSE(none->HasID());

    // Moving under its own descendant is refused; the chain stays.
    EXPECT_THROW(top->SetParentID(leaf->GetID()), EVeltraError);
    EXPECT_THROW(top->SetParentID(top->GetID()), EVeltraError);
    EXPECT_EQ(top->ParentID(), -1);
    // This hangs other below leaf, so the chain becomes top, mid, leaf, other. The delete of top
    // below therefore has to take other too, although it began directly under the root.
    other->SetParentID(leaf->GetID()); // moving elsewhere is fine
    other->Save();
    s->Commit();

    // A second object for the row of top, loaded after the commit, so the delete does not depend
    // on the child lists read earlier through top.
    std::unique_ptr<TpdTree> doomed(TPDObject::CreateById<TpdTree>(s, top->GetID()));
    doomed->Delete();
    s->Commit();
    EXPECT_EQ(count(admin.get(), QStringLiteral("select count(*) from tree")), 1); // the root alone
}

TEST_F(SysTree, DamagedParentChainCannotHangAPath)
{
    TDMSession *s = admin.get();
    TpdTree *a = sysfx::addNode(s, -1, QStringLiteral("A"));
    TpdTree *b = sysfx::addNode(s, a->GetID(), QStringLiteral("B"));
    QSqlQuery q(admin->DataConnection());
    // Written with SQL because SetParentID refuses such a move. A now has B as its parent and B
    // still has A.
    ASSERT_TRUE(q.exec(QStringLiteral("update tree set parent_id=%1 where tree_id=%2").arg(b->GetID()).arg(a->GetID())));
    admin->Commit();
    // Loaded anew, since the objects a and b were made before the update.
    std::unique_ptr<TpdTree> fresh(TPDObject::CreateById<TpdTree>(s, b->GetID()));
    // The walk goes from B to A and ends where B would come a second time. It never meets the
    // root, so the path has no -1 at its end.
    EXPECT_EQ(fresh->GetPathIDs(), QStringLiteral("%1, %2").arg(b->GetID()).arg(a->GetID()));
}

TEST_F(SysTree, ParentCycleRefusesDeleteAndMoveByName)
{
    TDMSession *s = admin.get();
    TpdTree *a = sysfx::addNode(s, -1, QStringLiteral("A"));
    TpdTree *b = sysfx::addNode(s, a->GetID(), QStringLiteral("B"));
    TpdTree *loose = sysfx::addNode(s, -1, QStringLiteral("C"));
    QSqlQuery q(admin->DataConnection());
    ASSERT_TRUE(q.exec(QStringLiteral("update tree set parent_id=%1 where tree_id=%2").arg(b->GetID()).arg(a->GetID())));
    admin->Commit();

    std::unique_ptr<TpdTree> doomed(TPDObject::CreateById<TpdTree>(s, a->GetID()));
    // Going down from A, the delete meets B and then A again. The message names the nodes in the
    // order of the walk and ends with the repeated one.
    EXPECT_EQ(errorOf([&] { doomed->Delete(); }), QStringLiteral("Цикл в дереве: \"A\" → \"B\" → \"A\"."));
    admin->Rollback();
    // The root, A, B and C are still there.
    EXPECT_EQ(count(admin.get(), QStringLiteral("select count(*) from tree")), 4) << "nothing went";

    // C is not part of the loop itself. The check climbs from the new parent, B, and comes back to
    // B through A, so the move is refused and C keeps its old parent.
    EXPECT_EQ(errorOf([&] { loose->SetParentID(b->GetID()); }), QStringLiteral("Цикл в дереве: \"B\" → \"A\" → \"B\"."));
    EXPECT_EQ(loose->ParentID(), -1);
}

TEST_F(SysTree, NodeStateAndDeletedRefBookState)
{
    TDMSession *s = admin.get();
    auto *c = new TpdCondition(s);
    c->SetName(QStringLiteral("Удален"));
    c->TypeCondition()->SetValueIndex(TpdCondition::tcDeleted);
    c->TypeObject()->SetValueIndex(TpdCondition::toDocument);
    c->SetIconIndex(4);
    c->Save();
    auto *copy = new TpdCondition(s);
    copy->TypeCondition()->SetValueIndex(TpdCondition::tcCopying);
    copy->TypeObject()->SetValueIndex(TpdCondition::toRefBook);
    copy->Save();
    s->Commit();

    TpdTree *n = sysfx::addNode(s, -1, QStringLiteral("Узел"));
    n->SetConditionID(c->GetID());
    n->Save();
    s->Commit();
    std::unique_ptr<TpdTree> again(TPDObject::CreateById<TpdTree>(s, n->GetID()));
    EXPECT_EQ(again->Condition()->Name(), QStringLiteral("Удален"));
    EXPECT_EQ(again->Condition()->IconIndex(), 4);
    EXPECT_FALSE(again->Condition()->IsDeletedRefBookState());
    std::unique_ptr<TpdCondition> c3(TPDObject::CreateById<TpdCondition>(s, copy->GetID()));
    EXPECT_EQ(c3->TypeCondition()->Name(), QStringLiteral("Копирование"));

    std::unique_ptr<TpdTree> plain(TPDObject::CreateById<TpdTree>(s, -1));
    // No condition was set on the root, yet Condition() still gives an object with an empty name,
    // so callers can chain calls without a null check.
    EXPECT_EQ(plain->Condition()->Name(), QString());
    EXPECT_EQ(plain->Condition()->IsBlocked(), 0);
}
