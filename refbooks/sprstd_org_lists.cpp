/*
 * Builds organisation lists from scripts, answers group membership questions and guards the
 * organisation tree against circles. The membership search goes down from a group through its
 * members, while the tree check climbs from a new parent towards the root. Both remember the
 * identifiers they have met, which is what makes them end on circular data.
 */
#include "sprstd_org_lists.h"
#include "sprstd_script_lists.h"
#include "fw_dm_object.h"
#include "fw_sql_object.h"
#include "fw_sql_script.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "veltra_error.h"
#include <QSet>
#include <memory>

TpdOrgList *CreateOrgListByScript(TFWObject *Owner, const QString &SQLName, const QStringList &Names,
                                  const QVariantList &Values)
{
    // The unchecked cast relies on the list class passed as the first argument.
    return static_cast<TpdOrgList *>(CreateListByBoundScript(&TpdOrgList::staticMetaObject, Owner,
                                                             &TpdOrg::staticMetaObject, SQLName, Names, Values));
}

namespace {
bool inGroup(const QList<QPair<TObjectID, TObjectID>> &Members, TObjectID UserID, TObjectID GroupID,
             QSet<TObjectID> &Visited)
{
    if (Visited.contains(GroupID))
        return false;
    // Marked before its members are searched; otherwise two groups containing each other would
    // recurse without end.
    Visited.insert(GroupID);
    for (const auto &m : Members) {
        if (m.first != GroupID)
            continue;
        // With pairs (1,2) and (2,7), user 7 is found in group 1 by way of group 2.
        if (m.second == UserID || inGroup(Members, UserID, m.second, Visited))
            return true;
    }
    return false;
}
} // namespace

bool IsUserInGroup(const QList<QPair<TObjectID, TObjectID>> &Members, TObjectID UserID, TObjectID GroupID)
{
    QSet<TObjectID> visited;
    return inGroup(Members, UserID, GroupID, visited);
}

bool IsUserInGroup(TObjectID UserID, TObjectID GroupID)
{
    QList<QPair<TObjectID, TObjectID>> pairs;
    // Without loaded memberships the list stays empty and the answer is false.
    if (TpdUserGroupMemberList *all = LoginContext().AllMembers)
        for (int i = 0; i < all->Count(); ++i)
            pairs << qMakePair(TObjectID(all->Items(i)->GroupID()), TObjectID(all->Items(i)->MemberID()));
    return IsUserInGroup(pairs, UserID, GroupID);
}

void CheckOrgTreeParent(TpdOrgTree *Node)
{
    // A node without an identifier cannot yet be the parent of another, so no circle can pass
    // through it.
    if (!Node->HasID())
        return;
    // Up from the new parent: meeting the node, or any node twice, is a circle.
    QStringList names{TreeRecordName(Node)};
    QSet<TObjectID> seen{Node->GetID()};
    TObjectID up = Node->ParentID();
    while (up != 0) {
        // Ancestors are loaded by identifier, while Node supplies its new parent from memory. If 5
        // is put under 8 and 8 lies under 5, the climb goes 8, 5 and stops there.
        std::unique_ptr<TpdOrgTree> n(new TpdOrgTree(Node->Session()));
        n->Load(up);
        if (!n->HasID())
            return;
        names << TreeRecordName(n.get());
        if (seen.contains(up)) {
            if (up != Node->GetID())
                names.removeFirst();
            RaiseTreeCycle(names);
        }
        seen.insert(up);
        up = n->ParentID();
    }
}
