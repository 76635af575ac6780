#pragma once
// What the window tests add to the books' database: an administrator and
// the task-tree nodes of the windows under test.
#include "books_fixture.h"
#include "form_registry.h"
#include "form_services.h"
#include <QApplication>
#include <QSqlQuery>
#include "sys_tree.h"
#include "sys_user_group.h"

namespace testfx {

// "Chief", password "pw", a member of ADMINISTRATORS; made once.
inline void addAdministrator(TSDSession *Session)
{
    std::unique_ptr<TpdUserGroup> chief(new TpdUserGroup(Session));
    if (chief->LoadByKodValue(QStringLiteral("Chief")))
        return;
    chief->SetName(QStringLiteral("Chief"));
    chief->SetPasswordText(QStringLiteral("pw"));
    chief->Save();
    std::unique_ptr<TpdUserGroup> admins(new TpdUserGroup(Session));
    admins->LoadByKodValue(SysGroups::Administrators);
    std::unique_ptr<TpdUserGroupMemberList> members(TPDListCreate<TpdUserGroupMemberList>::Empty(Session));
    members->AddMember(admins.get(), chief.get(), true);
}

// The node with Num under the root, opening the window class, as the
// initial tree has it. A node of that number that a suite before added (the
// suites of one program share the database) is taken over, so that the
// number never opens another window in its place.
inline void addNode(TSDSession *Session, int Num, const QString &Form)
{
    std::unique_ptr<TpdTree> n(new TpdTree(Session));
    {
        QSqlQuery q(Session->DataConnection());
        q.prepare(QStringLiteral("select min(tree_id) from tree where num = ?"));
        q.addBindValue(Num);
        if (q.exec() && q.next() && !q.value(0).isNull())
            n->Load(q.value(0).toLongLong());
    }
    n->SetParentID(-1);
    n->SetName(Form);
    n->SetNum(Num);
    n->SetForm(Form);
    n->SetDll(QStringLiteral("sprstd"));
    n->Save();
}

// The window of the book with Num, as its task-tree node opens it, shown.
template <class W> std::unique_ptr<W> openNode(int Num)
{
    TpdTree *node = FindRefBookNode(Num);
    EXPECT_TRUE(node) << Num;
    const TFormClass *cls = node ? GetTreeNodeFormClass(node) : nullptr;
    EXPECT_TRUE(cls && cls->ClassName() == QLatin1String(W::staticMetaObject.className())) << Num;
    if (!cls)
        return nullptr;
    std::unique_ptr<QObject> made(cls->CreateMDI(nullptr, node, QString()));
    std::unique_ptr<W> w(static_cast<W *>(made.release()));
    w->resize(800, 420);
    w->show();
    QApplication::processEvents();
    return w;
}

} // namespace testfx
