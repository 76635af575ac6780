/*
 * Decides what the logged-in user may open, read and write on a task-tree node. The answer comes
 * from the rights entries of the node or, where it has none that count, from those of its nearest
 * ancestor that has. Refinement rows under an entry then tell whose records may be read or
 * written, and GetOwnerFilter turns the reading part into an SQL condition on the owner column.
 * Lists of owners travel as one string with a name per line, where "%" means everybody and "&"
 * only the user's own records. The users, members, rights and tree root are taken from the shared
 * LoginContext, which has to be filled first.
 */
#include "sys_rights.h"
#include "fw_dm_object.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "veltra_error.h"
#include <QSet>
#include <memory>
#include <mutex>

namespace {
const QString kOne = QStringLiteral("1");

// Recursive, so that a thread already holding the lock can enter another locked function without
// blocking itself.
std::recursive_mutex &rightsLock()
{
    static std::recursive_mutex m;
    return m;
}

bool isGroupRow(TpdUserGroup *g) { return g->IsGroup(); }

// Turns "b", "", "a", "b" into "a" and "b" on two lines. The comparison respects letter case, so
// "A" and "a" both stay. No names give an empty string, which callers test before splitting, since
// split would make one empty name of it.
QString sortedUnique(QStringList names)
{
    names.removeAll(QString());
    names.sort();
    names.removeDuplicates();
    return names.join(QLatin1Char('\n'));
}

TpdUserGroup *findUserByName(TpdUserGroupList *list, const QString &name)
{
    if (!list)
        return nullptr;
    for (int i = 0; i < list->Count(); ++i)
        if (list->Items(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return list->Items(i);
    return nullptr;
}

// The parent of a node "with an identifier", or nothing; a node met twice ends the walk.
TpdTree *parentOf(TpdTree *n, QSet<TObjectID> &seen)
{
    // The node is noted before its parent is looked up, so one set serves the whole climb: in a
    // chain 5, 7, 5 the second 5 ends it.
    seen.insert(n->GetID());
    if (n->ParentID() == 0)
        return nullptr;
    TpdTree *p = n->ParentNode();
    if (!p || !p->HasID() || seen.contains(p->GetID()))
        return nullptr;
    return p;
}

// One granting entry on a node is enough, whatever the others say. A node that has entries but no
// granting one ends the climb with a refusal, so a grant on its parent does not reach through. As
// OpenForUser also lists the entries of other groups, with Enabled "0", an entry made for somebody
// else stops the inheritance as well.
template <class Grant> bool nodeGranted(TpdTreeRightsList *List, TpdTree *Node, Grant grants)
{
    if (!List)
        return false;
    QSet<TObjectID> seen;
    for (TpdTree *n = Node; n; n = parentOf(n, seen)) {
        bool hasEntries = false;
        for (int i = 0; i < List->Count(); ++i) {
            TpdTreeRights *r = List->Items(i);
            if (r->TreeId() != n->GetID())
                continue;
            if (grants(r))
                return true;
            hasEntries = true;
        }
        if (hasEntries)
            return false;
    }
    return false;
}

// The names under the rows that grant reading, "%" when one of them is EVERYONE.
QString readableOwners(const QList<TpdTreeRightsAdd *> &rows)
{
    QStringList names;
    TpdUserGroupList *all = LoginContext().AllUsers;
    for (TpdTreeRightsAdd *row : rows) {
        if (row->CanRead() != kOne || !all)
            continue;
        TpdUserGroup *g = all->FindByID(row->GroupId());
        if (!g)
            continue;
        if (!isGroupRow(g)) {
            names << g->Name();
        } else if (g->Name() == SysGroups::Everyone) {
            // EVERYONE outweighs the names gathered so far, so the remaining rows need no look.
            return QStringLiteral("%");
        } else {
            CollectGroupUserNames(names, g);
        }
    }
    return sortedUnique(names);
}

// Walks down nested groups through the member rows of the login context. A group is marked before
// its members are visited, so groups containing each other do not recurse forever. Users are not
// marked: one who belongs to two groups is listed twice, and readableOwners removes the repetition
// afterwards.
void collectGroupUserNames(QStringList &List, TpdUserGroup *UserOrGroup, QSet<TObjectID> &seen)
{
    if (!isGroupRow(UserOrGroup)) {
        List << UserOrGroup->Name();
        return;
    }
    if (seen.contains(UserOrGroup->GetID()))
        return;
    seen.insert(UserOrGroup->GetID());
    TLoginContext &c = LoginContext();
    if (!c.AllMembers || !c.AllUsers)
        return;
    for (int i = 0; i < c.AllMembers->Count(); ++i) {
        TpdUserGroupMember *m = c.AllMembers->Items(i);
        if (m->GroupID() != UserOrGroup->GetID())
            continue;
        // A member row whose user or group is not in AllUsers is passed over.
        if (TpdUserGroup *member = c.AllUsers->FindByID(m->MemberID()))
            collectGroupUserNames(List, member, seen);
    }
}

QString userName()
{
    TpdUserGroup *u = LoginContext().User;
    return u ? u->Name() : QString();
}

bool userIsAdministrator()
{
    TpdUserGroup *u = LoginContext().User;
    return u && u->IsMemberOfName(SysGroups::Administrators);
}
} // namespace

// For example, it's becomes 'it''s'. The result already has its outer quotes, so callers join it
// into a statement as it is.
QString SqlQuoted(const QString &Text)
{
    QString t = Text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// ---- TpdTreeRights

TpdTreeRights::~TpdTreeRights()
{
    delete m_group;
    delete m_tree;
    // The list is created with the session as its owner, so it is freed here explicitly. The
    // QPointer reads null if the list has gone earlier, and deleting null does nothing.
    delete m_adds.data();
}

void TpdTreeRights::SetTreeId(qint64 v) { SetLinkedID(m_treeId, m_tree, v); }
void TpdTreeRights::SetGroupId(qint64 v) { SetLinkedID(m_groupId, m_group, v); }
TpdUserGroup *TpdTreeRights::Group() { return GetLinkedObject(m_group, m_groupId); }
TpdTree *TpdTreeRights::Tree() { return GetLinkedObject(m_tree, m_treeId); }

TpdTreeRightsAddList *TpdTreeRights::TreeRightsAdd()
{
    // Kept in the session, not among the children, so that saving the entry
    // does not save the refinements through it.
    if (!m_adds)
        m_adds = TpdTreeRightsAddList::CreateForRights(Session(), GetID());
    return m_adds;
}

void TpdTreeRights::Delete()
{
    // The refinements go first, because they are found by the identifier of this entry.
    TpdTreeRightsAddList *adds = TreeRightsAdd();
    adds->Clear();
    adds->Save();
    TPDObject::Delete();
}

// ---- TpdTreeRightsAdd

TpdTreeRightsAdd::~TpdTreeRightsAdd() { delete m_group; }
void TpdTreeRightsAdd::SetGroupId(qint64 v) { SetLinkedID(m_groupId, m_group, v); }
TpdUserGroup *TpdTreeRightsAdd::Group() { return GetLinkedObject(m_group, m_groupId); }

// ---- lists

TpdTreeRightsList *TpdTreeRightsList::CreateForGroup(TFWObject *AOwner, TpdUserGroup *User)
{
    return TPDListCreate<TpdTreeRightsList>::Opened<IDMTreeRights>(AOwner, "IDMTreeRights",
                                                                  [&](IDMTreeRights *q) { q->OpenForUser(User); });
}

TpdTreeRightsList *TpdTreeRightsList::CreateForTree(TFWObject *AOwner, TpdTree *Node)
{
    return TPDListCreate<TpdTreeRightsList>::Opened<IDMTreeRights>(AOwner, "IDMTreeRights",
                                                                  [&](IDMTreeRights *q) { q->OpenForTree(Node); });
}

TpdTreeRightsAddList::~TpdTreeRightsAddList() { delete m_allUsers.data(); }

TpdTreeRightsAddList *TpdTreeRightsAddList::CreateForRights(TFWObject *AOwner, TObjectID RightsID)
{
    return TPDListCreate<TpdTreeRightsAddList>::Opened<IDMTreeRightsAdd>(
        AOwner, "IDMTreeRightsAdd", [&](IDMTreeRightsAdd *q) { q->OpenForRights(RightsID); });
}

TpdUserGroupList *TpdTreeRightsAddList::AllUsers()
{
    // Read once and then reused, so users stored later do not show up in a list that already
    // exists.
    if (!m_allUsers)
        m_allUsers = TPDListCreate<TpdUserGroupList>::All(Session());
    return m_allUsers;
}

// Works in two passes. A writable row for EVERYONE answers at once, even for an owner name that no
// user has. After that the owner must be a known user, and a writable row grants when it names the
// owner directly or a group he is a member of.
bool TpdTreeRightsAddList::CanWriteOwner(const QString &OwnerName)
{
    for (int i = 0; i < Count(); ++i) {
        TpdTreeRightsAdd *row = Items(i);
        if (row->CanWrite() == kOne && row->Group()->Name() == SysGroups::Everyone)
            return true;
    }
    TpdUserGroup *owner = findUserByName(AllUsers(), OwnerName);
    if (!owner)
        return false;
    for (int i = 0; i < Count(); ++i) {
        TpdTreeRightsAdd *row = Items(i);
        if (row->CanWrite() != kOne)
            continue;
        TpdUserGroup *g = row->Group();
        // A row whose group has no identifier, as when its record was not found, grants nothing.
        if (!g->HasID())
            continue;
        if (g->Name().compare(owner->Name(), Qt::CaseInsensitive) == 0 || owner->IsMemberOf(g))
            return true;
    }
    return false;
}

// The names come from the users and members of the login context, not from AllUsers of this list.
// While the context has no users the result is empty.
QString TpdTreeRightsAddList::GetReadableOwners()
{
    QList<TpdTreeRightsAdd *> rows;
    for (int i = 0; i < Count(); ++i)
        rows << Items(i);
    return readableOwners(rows);
}

// ---- login context

void TLoginContext::Clear()
{
    // The QPointers read null once their objects are gone, so a second call does nothing, and
    // CanOpenTreeNode and CanWriteTreeNode then refuse for lack of a user.
    delete User.data();
    delete Rights.data();
    delete AllRightsAdd.data();
    delete AllUsers.data();
    delete AllMembers.data();
    delete Root.data();
}

TLoginContext &LoginContext()
{
    static TLoginContext c;
    return c;
}

// ---- evaluation

bool IsNodeEnabled(TpdTreeRightsList *List, TpdTree *Node)
{
    return nodeGranted(List, Node, [](TpdTreeRights *r) { return r->Enabled() == kOne; });
}

bool IsNodeTreeAdmin(TpdTreeRightsList *List, TpdTree *Node)
{
    // Both flags have to stand on the same entry: Enabled from one group and TreeAdmin from
    // another do not add up.
    return nodeGranted(List, Node, [](TpdTreeRights *r) { return r->Enabled() == kOne && r->TreeAdmin() == kOne; });
}

bool CanWriteOwner(TpdTreeRightsList *List, TpdTree *Node, const QString &OwnerName)
{
    // Without a node there are no rights to ask, so writing is allowed. This test comes before the
    // one for the list, hence a null node gives true even when no list is loaded.
    if (!Node)
        return true;
    if (!List)
        return false;
    QSet<TObjectID> seen;
    for (TpdTree *n = Node; n; n = parentOf(n, seen)) {
        bool hasEntries = false, answer = false;
        for (int i = 0; i < List->Count() && !answer; ++i) {
            TpdTreeRights *r = List->Items(i);
            if (r->TreeId() != n->GetID())
                continue;
            hasEntries = true;
            // A disabled entry grants nothing but still counts as an entry, so the climb ends at
            // this node and the parent is not asked.
            if (r->Enabled() == kOne)
                answer = r->TreeRightsAdd()->CanWriteOwner(OwnerName);
        }
        if (hasEntries)
            return answer;
    }
    return false;
}

// Differs from nodeGranted in that only enabled entries count: a node with nothing but disabled
// ones passes the question on to its parent. The parent is looked up in the loaded tree under
// Root, so without a Root the climb ends with an empty answer.
QString GetReadOwners(TpdTreeRightsList *List, TpdTree *Node)
{
    if (!Node || !List)
        return QString();
    TLoginContext &c = LoginContext();
    QSet<TObjectID> seen;
    TpdTree *n = Node;
    while (n) {
        seen.insert(n->GetID());
        QStringList answer;
        bool hasEnabled = false;
        for (int i = 0; i < List->Count(); ++i) {
            TpdTreeRights *r = List->Items(i);
            if (r->TreeId() != n->GetID() || r->Enabled() != kOne)
                continue;
            // One enabled entry limited to own records decides for the whole node, even if another
            // entry would open it to everybody.
            if (r->OnlyOwn() == kOne)
                return QStringLiteral("&");
            hasEnabled = true;
            QList<TpdTreeRightsAdd *> rows;
            // Picks the refinements out of the list loaded at login, so no query is made for each
            // entry.
            if (c.AllRightsAdd)
                for (int j = 0; j < c.AllRightsAdd->Count(); ++j)
                    if (c.AllRightsAdd->Items(j)->ParentId() == r->GetID())
                        rows << c.AllRightsAdd->Items(j);
            const QString owners = readableOwners(rows);
            // The marker "%" is added like a name: entries giving "%" and "a" yield both lines,
            // and GetOwnerFilter looks for the marker among them.
            if (!owners.isEmpty())
                answer << owners.split(QLatin1Char('\n'));
        }
        // Enabled entries without readable owners also end the climb, with an empty result.
        if (hasEnabled)
            return sortedUnique(answer);
        const TObjectID parentID = n->ParentID();
        if (parentID == 0 || seen.contains(parentID))
            return QString();
        n = FindTreeNodeByID(c.Root, parentID);
    }
    return QString();
}

void CollectGroupUserNames(QStringList &List, TpdUserGroup *UserOrGroup)
{
    QSet<TObjectID> seen;
    collectGroupUserNames(List, UserOrGroup, seen);
}

// The user or group itself comes first, followed by what AllGroups returns.
void CollectUserGroupNames(QStringList &List, TpdUserGroup *UserOrGroup)
{
    List << UserOrGroup->Name();
    TpdUserGroupList *all = UserOrGroup->AllGroups();
    for (int i = 0; i < all->Count(); ++i)
        List << all->Items(i)->Name();
}

bool CanOpenTreeNode(TpdTree *Node)
{
    std::lock_guard<std::recursive_mutex> g(rightsLock());
    if (!LoginContext().User)
        return false;
    // Administrators pass before the rights list is consulted, so they need no entries of their
    // own.
    if (userIsAdministrator())
        return true;
    return IsNodeEnabled(LoginContext().Rights, Node);
}

bool CanWriteTreeNode(TpdTree *Node)
{
    std::lock_guard<std::recursive_mutex> g(rightsLock());
    if (!LoginContext().User)
        return false;
    if (userIsAdministrator())
        return true;
    // Asks about the user's own name as owner: a node counts as writable when he could write his
    // own records there.
    return CanWriteOwner(LoginContext().Rights, Node, userName());
}

bool CanEditOwnerRecord(TpdTree *Node, const QString &OwnerName)
{
    std::lock_guard<std::recursive_mutex> g(rightsLock());
    // A record without an owner, or one of the user's own, is editable whatever the node's rights
    // say. Unlike the two functions above, this one has no shortcut for administrators.
    if (OwnerName.isEmpty() || (LoginContext().User && OwnerName.compare(userName(), Qt::CaseInsensitive) == 0))
        return true;
    if (!LoginContext().User)
        return false;
    return CanWriteOwner(LoginContext().Rights, Node, OwnerName);
}

// The user's own name joins the readable ones: for user "u" and readable owners "a" and "b" the
// result is owner in ('a','b','u'). The marker "&" narrows it to owner in ('u'), and "%" gives
// 0=0, a condition that is true for each row and can still be extended.
QString GetOwnerFilter(TpdTree *Node)
{
    const QString user = userName();
    const QString owners = GetReadOwners(LoginContext().Rights, Node);
    QStringList names = owners.isEmpty() ? QStringList() : owners.split(QLatin1Char('\n'));
    QString condition;
    if (names.contains(QStringLiteral("&"))) {
        condition = QStringLiteral("owner in (") + SqlQuoted(user) + QLatin1Char(')');
    } else if (names.contains(QStringLiteral("%"))) {
        condition = QStringLiteral("0=0");
    } else {
        names << user;
        QStringList quoted;
        const QString unique = sortedUnique(names);
        if (!unique.isEmpty())
            for (const QString &n : unique.split(QLatin1Char('\n')))
                quoted << SqlQuoted(n);
        // Reached when there are no readable owners and no user name. Something has to be quoted,
        // because "in ()" is not valid SQL.
        if (quoted.isEmpty())
            quoted << SqlQuoted(user);
        condition = QStringLiteral("owner in (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // The node's filter is appended with nothing in between, so its text must begin with its own
    // connecting word, such as " and ".
    if (Node && !Node->FilterSQL().isEmpty())
        condition += Node->FilterSQL();
    return condition;
}

// Gives for example " in ('g1','g2')", with a leading blank so that it can follow a column name
// directly. A null argument gives an empty string, which callers have to handle before building a
// condition.
QString GetUserGroupsInClause(TpdUserGroup *UserOrGroup)
{
    if (!UserOrGroup)
        return QString();
    QStringList names;
    CollectUserGroupNames(names, UserOrGroup);
    if (names.isEmpty())
        return QString();
    QStringList quoted;
    for (const QString &n : names)
        quoted << SqlQuoted(n);
    return QStringLiteral(" in (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}
