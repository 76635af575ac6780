#pragma once
// Rights on the task tree: entries per node and user or group, refined by
// per-group read and write rows; the evaluation for the logged-in user and the
// login context it reads.
#include "fw_pd_list.h"
#include <QPointer>
Q_MOC_INCLUDE("sys_tree.h")
Q_MOC_INCLUDE("sys_user_group.h")

class TpdTree;
class TpdUserGroup;
class TpdUserGroupList;
class TpdUserGroupMemberList;
class TpdTreeRightsAddList;

class TpdTreeRights : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 TreeId READ TreeId WRITE SetTreeId)
    Q_PROPERTY(qint64 GroupId READ GroupId WRITE SetGroupId)
    V_STR(Enabled)
    V_STR(TreeAdmin)
    V_STR(OnlyOwn)
    Q_PROPERTY(TpdUserGroup *Group READ Group)
    Q_PROPERTY(TpdTree *Tree READ Tree)
    Q_PROPERTY(TpdTreeRightsAddList *TreeRightsAdd READ TreeRightsAdd)
public:
    Q_INVOKABLE explicit TpdTreeRights(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    ~TpdTreeRights() override;

    qint64 TreeId() const { return m_treeId; }
    void SetTreeId(qint64 v);
    qint64 GroupId() const { return m_groupId; }
    void SetGroupId(qint64 v);
    TpdUserGroup *Group();
    TpdTree *Tree();
    TpdTreeRightsAddList *TreeRightsAdd();

    // Deletes its refinement rows, then itself.
    void Delete() override;

private:
    qint64 m_treeId = 0, m_groupId = 0;
    TpdUserGroup *m_group = nullptr;
    TpdTree *m_tree = nullptr;
    QPointer<TpdTreeRightsAddList> m_adds;
};

class TpdTreeRightsAdd : public TPDObject
{
    Q_OBJECT
    V_ID(ParentId)
    Q_PROPERTY(qint64 GroupId READ GroupId WRITE SetGroupId)
    V_STR(CanRead)
    V_STR(CanWrite)
    Q_PROPERTY(TpdUserGroup *Group READ Group)
public:
    Q_INVOKABLE explicit TpdTreeRightsAdd(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    ~TpdTreeRightsAdd() override;

    qint64 GroupId() const { return m_groupId; }
    void SetGroupId(qint64 v);
    TpdUserGroup *Group();

private:
    qint64 m_groupId = 0;
    TpdUserGroup *m_group = nullptr;
};

class IDMTreeRights
{
public:
    virtual ~IDMTreeRights() = default;
    // Every entry: those of the user and of his groups as stored, all others with Enabled "0".
    virtual void OpenForUser(TpdUserGroup *User) = 0;
    virtual void OpenForTree(TpdTree *Node) = 0;
};

class IDMTreeRightsAdd
{
public:
    virtual ~IDMTreeRightsAdd() = default;
    virtual void OpenForRights(TObjectID RightsID) = 0;
};

class TpdTreeRightsList : public TPDListT<TpdTreeRights>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTreeRightsList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdTreeRightsList *CreateForGroup(TFWObject *AOwner, TpdUserGroup *User);
    static TpdTreeRightsList *CreateForTree(TFWObject *AOwner, TpdTree *Node);
};

class TpdTreeRightsAddList : public TPDListT<TpdTreeRightsAdd>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTreeRightsAddList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    ~TpdTreeRightsAddList() override;
    static TpdTreeRightsAddList *CreateForRights(TFWObject *AOwner, TObjectID RightsID);

    // Every user and group, made on first use and freed with the list.
    TpdUserGroupList *AllUsers();
    bool CanWriteOwner(const QString &OwnerName);
    // Names one per line, sorted, without duplicates; "%" for everybody.
    QString GetReadableOwners();

private:
    QPointer<TpdUserGroupList> m_allUsers;
};

// What the shell fills at login and when it loads the tree; the evaluation reads it.
struct TLoginContext
{
    QPointer<TpdUserGroup> User;
    QPointer<TpdTreeRightsList> Rights;
    QPointer<TpdTreeRightsAddList> AllRightsAdd;
    QPointer<TpdUserGroupList> AllUsers;
    QPointer<TpdUserGroupMemberList> AllMembers;
    QPointer<TpdTree> Root;
    // Frees what it holds.
    void Clear();
};
TLoginContext &LoginContext();

// ---- evaluation on a rights list
bool IsNodeEnabled(TpdTreeRightsList *List, TpdTree *Node);
bool IsNodeTreeAdmin(TpdTreeRightsList *List, TpdTree *Node);
bool CanWriteOwner(TpdTreeRightsList *List, TpdTree *Node, const QString &OwnerName);
QString GetReadOwners(TpdTreeRightsList *List, TpdTree *Node);

void CollectGroupUserNames(QStringList &List, TpdUserGroup *UserOrGroup);
void CollectUserGroupNames(QStringList &List, TpdUserGroup *UserOrGroup);

// ---- entry points for the logged-in user
bool CanOpenTreeNode(TpdTree *Node);
bool CanWriteTreeNode(TpdTree *Node);
bool CanEditOwnerRecord(TpdTree *Node, const QString &OwnerName);
QString GetOwnerFilter(TpdTree *Node);
QString GetUserGroupsInClause(TpdUserGroup *UserOrGroup);

// One SQL string literal: the text in single quotes, every quote inside doubled.
QString SqlQuoted(const QString &Text);
