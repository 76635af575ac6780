#pragma once
// What the window tests add to the books' database: an administrator and
// the task-tree nodes of the windows under test.
#include "books_fixture.h"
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

// A node under the root with the window class, as the initial tree has it.
inline void addNode(TSDSession *Session, int Num, const QString &Form)
{
    std::unique_ptr<TpdTree> n(new TpdTree(Session));
    n->SetParentID(-1);
    n->SetName(Form);
    n->SetNum(Num);
    n->SetForm(Form);
    n->SetDll(QStringLiteral("sprstd"));
    n->Save();
}

} // namespace testfx
