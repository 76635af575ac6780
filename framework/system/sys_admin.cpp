/*
 * Checks and carries out changes to users, passwords and node rights for the logged-in user, who
 * is taken from LoginContext. The checks read his standing again before they judge it, and the
 * changes work on lists loaded for the purpose, not on the rights list of the login. An entry ties
 * a node to a user or group, and owners rows hang on the entry by its identifier, so an entry is
 * saved before its rows. A node without entries takes those of its nearest ancestor that has some,
 * so adding the first entry or removing the last one changes what it inherits.
 */
#include "sys_admin.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "sys_constants.h"
#include "sys_functions.h"
#include "sys_login.h"
#include "sys_register.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "veltra_error.h"
#include <QSet>
#include <functional>
#include <memory>

namespace {
const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

// Raises instead of returning null, so callers use the result without a check.
TpdUserGroup *loggedUser()
{
    TpdUserGroup *u = LoginContext().User;
    if (!u)
        throw EVeltraError(QStringLiteral("Пользователь не вошел в систему."));
    return u;
}

// The rights flags are stored as text, not as booleans.
QString flag(bool On) { return On ? kOne : kZero; }

template <class L> L *listWhere(TDMSession *Session, const QString &Filter)
{
    // The caller owns the result; until the release the list is freed if LoadWhere raises.
    std::unique_ptr<L> l(TPDListCreate<L>::Empty(Session));
    l->LoadWhere(l->DefaultPDClass(), Filter);
    return l.release();
}

// The identifiers the program made: safe to write into a filter.
QString idFilter(const char *Column, TObjectID ID)
{
    // idFilter("group_id", -1) gives "group_id=-1".
    return QString::fromLatin1(Column) + QLatin1Char('=') + QString::number(ID);
}

TDMSession *sessionOf(TpdTree *Node)
{
    TDMSession *s = Node->Session() ? Node->Session() : MainSession();
    if (!s)
        throw EVeltraError(QStringLiteral("Нет соединения с базой данных."));
    return s;
}

bool hasEntries(TpdTree *Node)
{
    std::unique_ptr<TpdTreeRightsList> l(CreateStoredNodeRights(nullptr, Node));
    return l->Count() > 0;
}

// Every node below Node, each once.
void forEachBelow(TpdTree *Node, const std::function<void(TpdTree *)> &Visit)
{
    // Node counts as seen from the start, so a parent loop leading back to it neither visits it
    // nor recurses for ever.
    QSet<TObjectID> seen{Node->GetID()};
    std::function<void(TpdTree *)> walk = [&](TpdTree *n) {
        TpdTreeList *c = n->Children();
        for (int i = 0; i < c->Count(); ++i) {
            TpdTree *child = c->Items(i);
            if (seen.contains(child->GetID()))
                continue;
            seen.insert(child->GetID());
            // A node is visited before its children, and an exception from Visit ends the whole
            // walk; checkSubtreeEditable relies on that to refuse.
            Visit(child);
            walk(child);
        }
    };
    walk(Node);
}

// A node below that has entries of its own may be emptied (and so made to
// inherit) only by who may change its rights.
void checkSubtreeEditable(TpdTree *Node)
{
    forEachBelow(Node, [](TpdTree *n) {
        // A node without entries loses nothing, so it never blocks the change. The entries are
        // read only for nodes the user may not edit.
        if (!CanEditTreeRights(n) && hasEntries(n))
            throw EVeltraError(QStringLiteral("Нет прав на изменение прав узла \"%1\".").arg(n->Name()));
    });
}

// Writes a copy of the entry for another node or holder. The result belongs to the caller;
// deleting it frees the object and leaves the saved row in the database.
TpdTreeRights *copyEntry(TpdTreeRights *Source, TObjectID TreeID, TObjectID GroupID)
{
    TDMSession *s = Source->Session();
    auto *copy = new TpdTreeRights(s);
    copy->SetTreeId(TreeID);
    copy->SetGroupId(GroupID);
    copy->SetEnabled(Source->Enabled());
    copy->SetTreeAdmin(Source->TreeAdmin());
    copy->SetOnlyOwn(Source->OnlyOwn());
    // Saved before the loop because the owners rows below refer to the copy by its identifier.
    copy->Save();
    TpdTreeRightsAddList *rows = Source->TreeRightsAdd();
    for (int i = 0; i < rows->Count(); ++i) {
        std::unique_ptr<TpdTreeRightsAdd> row(new TpdTreeRightsAdd(s));
        row->SetParentId(copy->GetID());
        // The owners rows keep their own group: only the holder and the node of the entry change.
        row->SetGroupId(rows->Items(i)->GroupId());
        row->SetCanRead(rows->Items(i)->CanRead());
        row->SetCanWrite(rows->Items(i)->CanWrite());
        row->Save();
    }
    return copy;
}
} // namespace

bool IsSystemUserGroup(TObjectID ID) { return ID == 0 || ID == -1 || ID == -2 || ID == -3; }

void CheckUserAdministration()
{
    loggedUser()->ResetLists();
    if (!IsAdministrator())
        throw EVeltraError(kNotAdministratorText);
}

// Removes what refers to the record first and deletes the record last. The checks come before any
// of it, so a refusal leaves everything in place.
void DeleteUserGroupRecord(TpdUserGroup *Record, TpdUserGroupMemberList *Memberships)
{
    CheckUserAdministration();
    const TObjectID id = Record->GetID();
    if (IsSystemUserGroup(id))
        throw EVeltraError(kSystemRecordsText);
    TDMSession *s = Record->Session();
    {
        std::unique_ptr<TpdConstantsList> own(TpdConstantsList::CreateForUser(s, id));
        // The owner of each constant is compared again, so one of another user in the list is
        // kept. Counting down keeps the remaining indexes valid as items go.
        for (int i = own->Count() - 1; i >= 0; --i)
            if (own->Items(i)->UserID() == id)
                own->DeleteAt(i);
        own->Save();
    }
    {
        // Deleting an entry deletes its owners rows too.
        std::unique_ptr<TpdTreeRightsList> entries(listWhere<TpdTreeRightsList>(s, idFilter("group_id", id)));
        entries->DeleteAll();
        // Loaded after the entries are gone, these are the rows naming the record under entries of
        // others: for record 7, a row for 7 in an entry of group 5.
        std::unique_ptr<TpdTreeRightsAddList> rows(listWhere<TpdTreeRightsAddList>(s, idFilter("group_id", id)));
        rows->DeleteAll();
    }
    std::unique_ptr<TpdUserGroupMemberList> fresh;
    // Without a list from the caller all memberships are loaded here, and fresh frees them at the
    // end; a list that was passed in stays the caller's.
    if (!Memberships) {
        fresh.reset(TPDListCreate<TpdUserGroupMemberList>::All(s));
        Memberships = fresh.get();
    }
    // Two passes, because the record can stand on either side of a membership: as the group that
    // has members, then as the member of other groups.
    for (int i = Memberships->Count() - 1; i >= 0; --i)
        if (Memberships->Items(i)->GroupID() == id)
            Memberships->DeleteAt(i);
    for (int i = Memberships->Count() - 1; i >= 0; --i)
        if (Memberships->Items(i)->MemberID() == id)
            Memberships->DeleteAt(i);
    Memberships->Save();
    Record->Delete();
}

// Returns a reference, so the mode is switched by assigning to the call: FiscalMode() = true. It
// starts off.
bool &FiscalMode()
{
    static bool on = false;
    return on;
}

void CheckNewPassword(const QString &Password)
{
    // Tested before the length, so an empty password gets its own message in fiscal mode too. In
    // that mode "abc" is refused and "abcd" passes.
    if (Password.isEmpty())
        throw EVeltraError(kEmptyPasswordText);
    if (FiscalMode() && Password.size() < 4)
        throw EVeltraError(kFiscalPasswordText);
}

void SetUserPassword(TpdUserGroup *User, const QString &Password)
{
    CheckUserAdministration();
    if (User->IsGroup())
        throw EVeltraError(kGroupPasswordText);
    CheckNewPassword(Password);
    User->SetPasswordText(Password);
    User->Save();
}

// The order of the tests is the rule: each early return lets a case through before a later test
// could refuse it. A group is refused even before the caller's own record is considered.
void CheckCanSetPasswordOf(TpdUserGroup *Target, TpdTree *Node)
{
    RefreshLoginRights();
    TpdUserGroup *me = loggedUser();
    if (Target->IsGroup())
        throw EVeltraError(kGroupPasswordText);
    const bool self = Target->GetID() == me->GetID();
    if (self)
        return;
    // The built-in accounts (identifier 0 or below) stand above these rules.
    if (me->GetID() <= 0)
        return;
    Target->ResetLists();
    // Administrators through a nested group are protected as well.
    if (Target->IsMemberOfName(SysGroups::Administrators))
        throw EVeltraError(kNoPasswordRightText);
    if (IsAdministrator())
        return;
    // What is left is a caller who is no administrator. He needs a node that he administers, and a
    // target whose identifier is not negative.
    if (Target->GetID() < 0 || !Node || !IsTreeAdmin(Node))
        throw EVeltraError(kNoPasswordRightText);
}

namespace {
// The logged-in user's row as stored now (his right may have changed meanwhile).
std::unique_ptr<TpdUserGroupList> storedSelf()
{
    // The row belongs to the returned list, so a caller has to keep the list while it uses the
    // row.
    TpdUserGroup *me = loggedUser();
    me->ResetLists();
    std::unique_ptr<TpdUserGroupList> rows(listWhere<TpdUserGroupList>(me->Session(), idFilter("group_id", me->GetID())));
    // No row means the user was deleted since he logged in.
    if (rows->Count() != 1)
        throw EVeltraError(kUserBlockedText);
    if (!IsAdministrator() && rows->Items(0)->CanChangePass() != 1)
        throw EVeltraError(kCannotChangePasswordText);
    return rows;
}
} // namespace

void CheckCanChangeOwnPassword() { storedSelf(); }

// Changes the freshly read row, not the object of the login, which may be out of date. The login
// object is brought in line only after the commit, so a failed save leaves it with the old
// password.
void ChangeOwnPassword(const QString &Current, const QString &Password)
{
    TpdUserGroup *me = loggedUser();
    std::unique_ptr<TpdUserGroupList> rows = storedSelf();
    TpdUserGroup *stored = rows->Items(0);
    if (stored->CheckPassword(Current) == TpdUserGroup::pcWrong)
        throw EVeltraError(kWrongCurrentPasswordText);
    CheckNewPassword(Password);
    stored->SetPasswordText(Password);
    stored->Save();
    stored->Session()->Commit();
    {
        TPDLoadingGuard g(me);
        // Takes over the value held by the stored row, not the text that was typed.
        me->SetPassword(stored->Password());
    }
    me->SetModified(false);
}

// Deletes the old rights lists of the login context, so no pointer into them may be kept across
// this call or across any check that makes it.
void RefreshLoginRights()
{
    TLoginContext &c = LoginContext();
    TpdUserGroup *me = loggedUser();
    TDMSession *s = me->Session() ? me->Session() : MainSession();
    // Read from the table, past any cache of loaded records.
    std::unique_ptr<TpdUserGroupList> stored(listWhere<TpdUserGroupList>(s, idFilter("group_id", me->GetID())));
    if (stored->Count() != 1 || !LoginRefusal(stored->Items(0)).isEmpty())
        throw EVeltraError(kUserBlockedText);
    me->ResetLists();
    TpdTreeRightsList *rights = TpdTreeRightsList::CreateForGroup(s, me);
    TpdTreeRightsAddList *rows = nullptr;
    // Both new lists are loaded before an old one is deleted: if the second load fails, the first
    // is freed and the context keeps its former lists.
    try {
        rows = TPDListCreate<TpdTreeRightsAddList>::All(s);
    } catch (...) {
        delete rights;
        throw;
    }
    delete c.Rights.data();
    delete c.AllRightsAdd.data();
    c.Rights = rights;
    c.AllRightsAdd = rows;
    // The lists of users and memberships are renewed only when at least one was loaded before;
    // then both are.
    if (c.AllUsers || c.AllMembers) {
        TpdUserGroupList *users = TPDListCreate<TpdUserGroupList>::All(s);
        delete c.AllUsers.data();
        c.AllUsers = users;
        TpdUserGroupMemberList *members = TPDListCreate<TpdUserGroupMemberList>::All(s);
        delete c.AllMembers.data();
        c.AllMembers = members;
    }
}

// Judges by the rights already loaded and reads nothing anew, which suits loops over many nodes.
// Use CheckCanEditTreeRights, or call RefreshLoginRights first, when a change depends on the
// answer. Without a user or a node the answer is no.
bool CanEditTreeRights(TpdTree *Node)
{
    TpdUserGroup *me = LoginContext().User;
    if (!me || !Node)
        return false;
    if (me->IsMemberOfName(SysGroups::Administrators) || IsAdministrator())
        return true;
    return IsTreeAdmin(Node);
}

void CheckCanEditTreeRights(TpdTree *Node)
{
    RefreshLoginRights();
    if (!CanEditTreeRights(Node))
        throw EVeltraError(QStringLiteral("Нет прав на изменение прав узла \"%1\".").arg(Node ? Node->Name() : QString()));
}

void CheckCanOpenTreeNode(TpdTree *Node)
{
    RefreshLoginRights();
    if (!CanOpenTreeNode(Node))
        throw EVeltraError(QStringLiteral("Нет прав на открытие узла \"%1\".").arg(Node ? Node->Name() : QString()));
}

// ---- editing the rights of a node

TpdTreeRightsList *CreateStoredNodeRights(TFWObject *Owner, TpdTree *Node)
{
    // Without an Owner the list is made on the node's session, or on the main one; the callers
    // here free it through a unique_ptr.
    return TpdTreeRightsList::CreateForTree(Owner ? Owner : sessionOf(Node), Node);
}

TpdTree *RightsSourceNode(TpdTree *Node)
{
    QSet<TObjectID> seen;
    // Climbs until a node has entries: with node 30 under 20 under 10 and entries only on 10, the
    // answer for 30 is node 10. The set of seen identifiers ends the climb if parents form a loop.
    for (TpdTree *n = Node; n && n->HasID() && !seen.contains(n->GetID());) {
        seen.insert(n->GetID());
        if (hasEntries(n))
            return n;
        if (n->ParentID() == 0)
            break;
        n = n->ParentNode();
    }
    return nullptr;
}

int MaterialiseInheritedRights(TpdTree *Node)
{
    CheckCanEditTreeRights(Node);
    TpdTree *source = RightsSourceNode(Node);
    // Nothing to copy when no ancestor has entries, or when the node already has its own.
    if (!source || source->GetID() == Node->GetID())
        return 0;
    std::unique_ptr<TpdTreeRightsList> entries(CreateStoredNodeRights(nullptr, source));
    for (int i = 0; i < entries->Count(); ++i)
        delete copyEntry(entries->Items(i), Node->GetID(), entries->Items(i)->GroupId());
    return entries->Count();
}

// The first entry of a node ends its inheritance, since RightsSourceNode then stops at the node
// itself. To keep the inherited entries as well, call MaterialiseInheritedRights before. The
// caller owns the result.
TpdTreeRights *AddGroupEntry(TpdTree *Node, TObjectID GroupID, bool WithOwnersRow)
{
    CheckCanEditTreeRights(Node);
    TDMSession *s = sessionOf(Node);
    std::unique_ptr<TpdTreeRights> entry(new TpdTreeRights(s));
    entry->SetTreeId(Node->GetID());
    entry->SetGroupId(GroupID);
    entry->SetEnabled(kOne);
    entry->SetTreeAdmin(kZero);
    entry->SetOnlyOwn(kZero);
    entry->Save();
    if (!WithOwnersRow)
        return entry.release();
    std::unique_ptr<TpdTreeRightsAdd> row(new TpdTreeRightsAdd(s));
    row->SetParentId(entry->GetID());
    // -1 is EVERYONE.
    row->SetGroupId(-1);
    row->SetCanRead(kOne);
    row->SetCanWrite(kOne);
    row->Save();
    return entry.release();
}

// When the last entry goes, the node inherits again; RevokeNodeRight is the call that prevents
// this.
void RemoveGroupEntries(TpdTree *Node, TObjectID GroupID)
{
    CheckCanEditTreeRights(Node);
    std::unique_ptr<TpdTreeRightsList> entries(CreateStoredNodeRights(nullptr, Node));
    for (int i = entries->Count() - 1; i >= 0; --i)
        if (entries->Items(i)->GroupId() == GroupID)
            entries->DeleteAt(i);
    entries->Save();
}

void RevokeNodeRight(TpdTree *Node, TObjectID GroupID)
{
    // If node 30 inherits entries for groups 5 and 7 from node 10, revoking 7 copies both to 30
    // and removes 7 there. Node 10 keeps both, and its other children are not affected.
    MaterialiseInheritedRights(Node);
    RemoveGroupEntries(Node, GroupID);
    if (!hasEntries(Node))
        delete AddGroupEntry(Node, kAdministratorsID, false);
}

// Works on the node's own entries alone: for a group whose right is only inherited nothing is
// found and the call raises.
void SetEntryFlags(TpdTree *Node, TObjectID GroupID, bool Enabled, bool TreeAdmin, bool OnlyOwn)
{
    CheckCanEditTreeRights(Node);
    std::unique_ptr<TpdTreeRightsList> entries(CreateStoredNodeRights(nullptr, Node));
    bool found = false;
    for (int i = 0; i < entries->Count(); ++i) {
        TpdTreeRights *e = entries->Items(i);
        if (e->GroupId() != GroupID)
            continue;
        e->SetEnabled(flag(Enabled));
        e->SetTreeAdmin(flag(TreeAdmin));
        e->SetOnlyOwn(flag(OnlyOwn));
        e->Save();
        found = true;
    }
    if (!found)
        throw EVeltraError(QStringLiteral("Ошибка"));
}

void ApplyRightsToChildren(TpdTree *Node)
{
    CheckCanEditTreeRights(Node);
    // The whole subtree is checked before anything is cleared, so a refusal leaves all entries as
    // they were.
    checkSubtreeEditable(Node);
    Node->ClearSubtreeRights();
}

void DeleteSubtreeRights(TpdTree *Node)
{
    CheckCanEditTreeRights(Node);
    checkSubtreeEditable(Node);
    // With its own entries gone as well, Node falls back to what its ancestors have.
    DeleteTreeNodeRights(Node);
    Node->ClearSubtreeRights();
}

void CopyUserRights(TObjectID From, TObjectID To)
{
    // Read once here; the loop below then asks CanEditTreeRights for each node without reading the
    // rights again.
    RefreshLoginRights();
    TDMSession *s = MainSession();
    if (!s)
        throw EVeltraError(QStringLiteral("Нет соединения с базой данных."));
    std::unique_ptr<TpdTreeRightsList> old(listWhere<TpdTreeRightsList>(s, idFilter("group_id", To)));
    std::unique_ptr<TpdTreeRightsList> source(listWhere<TpdTreeRightsList>(s, idFilter("group_id", From)));
    QSet<TObjectID> checked;
    // Both lists count, as nodes of To lose entries and nodes of From gain some. With To on nodes
    // 10 and 20 and From on 20 and 30, the nodes checked are 10, 20 and 30, each once.
    for (TpdTreeRightsList *l : {old.get(), source.get()})
        for (int i = 0; i < l->Count(); ++i) {
            const TObjectID id = l->Items(i)->TreeId();
            if (checked.contains(id))
                continue;
            checked.insert(id);
            std::unique_ptr<TpdTree> node(new TpdTree(s));
            node->Load(id);
            if (!CanEditTreeRights(node.get()))
                throw EVeltraError(QStringLiteral("Нет прав на изменение прав узла \"%1\".").arg(node->Name()));
        }
    // The first change, reached only when every node has passed.
    old->DeleteAll();
    for (int i = 0; i < source->Count(); ++i)
        delete copyEntry(source->Items(i), source->Items(i)->TreeId(), To);
}

namespace {
// Node's own entry for the user or group; "Ошибка" when it has none.
TpdTreeRights *ownEntry(TpdTreeRightsList *Entries, TObjectID GroupID)
{
    // The result belongs to Entries, so the callers keep that list alive for as long as they use
    // the entry or its owners rows.
    for (int i = 0; i < Entries->Count(); ++i)
        if (Entries->Items(i)->GroupId() == GroupID)
            return Entries->Items(i);
    throw EVeltraError(QStringLiteral("Ошибка"));
}
} // namespace

void AddOwnerRow(TpdTree *Node, TObjectID EntryGroupID, TObjectID Owner, bool CanWrite)
{
    CheckCanEditTreeRights(Node);
    std::unique_ptr<TpdTreeRightsList> entries(CreateStoredNodeRights(nullptr, Node));
    TpdTreeRights *e = ownEntry(entries.get(), EntryGroupID);
    TpdTreeRightsAddList *rows = e->TreeRightsAdd();
    for (int i = 0; i < rows->Count(); ++i)
        if (rows->Items(i)->GroupId() == Owner)
            return;
    std::unique_ptr<TpdTreeRightsAdd> row(new TpdTreeRightsAdd(e->Session()));
    row->SetParentId(e->GetID());
    row->SetGroupId(Owner);
    row->SetCanRead(kOne);
    row->SetCanWrite(flag(CanWrite));
    row->Save();
}

void RemoveOwnerRow(TpdTree *Node, TObjectID EntryGroupID, TObjectID Owner)
{
    CheckCanEditTreeRights(Node);
    std::unique_ptr<TpdTreeRightsList> entries(CreateStoredNodeRights(nullptr, Node));
    TpdTreeRightsAddList *rows = ownEntry(entries.get(), EntryGroupID)->TreeRightsAdd();
    for (int i = rows->Count() - 1; i >= 0; --i)
        if (rows->Items(i)->GroupId() == Owner)
            rows->DeleteAt(i);
    rows->Save();
}

// A missing entry raises, but an owner without a row in it is passed over silently: no row is
// added here.
void SetOwnerFlags(TpdTree *Node, TObjectID EntryGroupID, TObjectID Owner, bool CanRead, bool CanWrite)
{
    CheckCanEditTreeRights(Node);
    std::unique_ptr<TpdTreeRightsList> entries(CreateStoredNodeRights(nullptr, Node));
    TpdTreeRightsAddList *rows = ownEntry(entries.get(), EntryGroupID)->TreeRightsAdd();
    for (int i = 0; i < rows->Count(); ++i)
        if (rows->Items(i)->GroupId() == Owner) {
            rows->Items(i)->SetCanRead(flag(CanRead));
            rows->Items(i)->SetCanWrite(flag(CanWrite));
            rows->Items(i)->Save();
        }
}

int CopyNodeRights(TpdTree *From, TpdTree *To)
{
    // Only the target needs the right to edit, as From is merely read.
    CheckCanEditTreeRights(To);
    TpdTree *source = RightsSourceNode(From);
    // When neither From nor an ancestor has entries, the list is empty: To loses its own entries,
    // inherits from then on, and the result is 0.
    std::unique_ptr<TpdTreeRightsList> entries(source ? CreateStoredNodeRights(nullptr, source)
                                                      : TPDListCreate<TpdTreeRightsList>::Empty(sessionOf(To)));
    DeleteTreeNodeRights(To);
    for (int i = 0; i < entries->Count(); ++i)
        delete copyEntry(entries->Items(i), To->GetID(), entries->Items(i)->GroupId());
    return entries->Count();
}
