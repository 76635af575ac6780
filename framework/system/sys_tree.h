#pragma once
// The task tree kept in the database: nodes name the window they open, the
// modules to load, icon, state, filters, help address and sibling order.
#include "fw_pd_list.h"
#include <functional>
Q_MOC_INCLUDE("sys_condition.h")

class TpdTree;
class TpdTreeList;
class TpdCondition;

class IDMTree
{
public:
    virtual ~IDMTree() = default;
    virtual void SelectChildren(TpdTree *Parent) = 0;
    virtual void SelectNumbered() = 0;
    virtual bool NumExists(qint64 Num, TObjectID ExceptID) = 0;
    virtual void SelectNumExcept(qint64 Num, TObjectID ExceptID) = 0;
    virtual void SelectByNum(qint64 Num) = 0;
    // Every node, the children of each parent in their order.
    virtual void SelectTree() = 0;
};

// A stored picture (PNG bytes) that nodes refer to.
class TpdIcon : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(QByteArray Icon READ Icon WRITE SetIcon)
    V_STR(Description)
public:
    Q_INVOKABLE explicit TpdIcon(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QByteArray Icon() const { return m_icon; }
    void SetIcon(const QByteArray &v);

private:
    QByteArray m_icon;
};

class TpdIconList : public TPDListT<TpdIcon>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdIconList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdTree : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 ParentID READ ParentID WRITE SetParentID)
    Q_PROPERTY(TpdTreeList *Children READ Children WRITE SetChildren)
    V_STR(Name)
    V_ID(Num)
    Q_PROPERTY(QString ParentNum READ ParentNum)
    V_STR(Dll)
    V_STR(Form)
    V_STR(FormSettings)
    V_DATE(Dat)
    Q_PROPERTY(qint64 IconID READ IconID WRITE SetIconID)
    Q_PROPERTY(TpdIcon *Icon READ Icon)
    Q_PROPERTY(qint64 ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TpdCondition *Condition READ Condition)
    V_STR(FilterName)
    V_STR(FilterSQL)
    V_FLOAT(Order)
    V_STR(Description)
    V_INT(ShowToolbar)
    V_INT(IsClone)
    V_STR(SyncURL)
    V_STR(HelpURL)
public:
    Q_INVOKABLE explicit TpdTree(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    ~TpdTree() override;

    static TpdTree *CreateByNum(TFWObject *AOwner, qint64 Num);

    qint64 ParentID();
    // A change that would put the node under itself or one of its descendants,
    // or under a node whose parents run in a circle, is refused.
    void SetParentID(qint64 v);
    TpdTreeList *Children();
    // Only an empty reference is accepted: it frees the loaded children.
    void SetChildren(TpdTreeList *v);
    // The parent node: the owner of the Children list holding this node, else loaded on first use.
    TpdTree *ParentNode();
    QString ParentNum() const;
    qint64 IconID() const;
    void SetIconID(qint64 v) { SetLinkedID(m_iconID, m_icon, v); }
    TpdIcon *Icon() { return GetLinkedObject(m_icon, m_iconID); }
    qint64 ConditionID() const;
    void SetConditionID(qint64 v);
    TpdCondition *Condition();

    void GetKodValue(QVariant &Value) const override { Value = m_Num; }
    bool LoadByKodValue(const QVariant &Value) override;
    bool GetPropertyCaption(const QString &PropName, QString &Caption) const override;
    void GetDisplayName(QString &Name) const override { Name = m_Name; }

    // "17, 5, 1": this node, then each ancestor up to the root.
    QString GetPathIDs();
    void LoadSubtree();
    void ClearSubtreeRights();
    // Deletes the children (and so the whole subtree, deepest first), then the
    // node; a subtree whose parents run in a circle is refused before anything goes.
    void Delete() override;

private:
    IDMTree *treeDM();

    qint64 m_parentID = 0;
    TpdTreeList *m_children = nullptr;
    TpdTree *m_parent = nullptr;
    qint64 m_iconID = 0, m_conditionID = 0;
    TpdIcon *m_icon = nullptr;
    TpdCondition *m_condition = nullptr;
};

class TpdTreeList : public TPDListT<TpdTree>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTreeList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    static TpdTreeList *CreateAll(TFWObject *AOwner);
    static TpdTreeList *CreateChildren(TpdTree *Parent);
    static TpdTreeList *CreateByNum(TFWObject *AOwner, qint64 Num);
};

// Deletes the rights entries of a node with their read/write refinements.
void DeleteTreeNodeRights(TpdTree *Node);
// Depth-first, the node itself first, children in order.
TpdTree *FindTreeNodeByID(TpdTree *Node, TObjectID ID);
// Depth-first, a node before its children: the first node that matches.
TpdTree *FindTreeNodeWhere(TpdTree *Node, const std::function<bool(TpdTree *)> &Match);

// ---- walks over tree-shaped records (the task tree, the reference books)
//
// Data written by older versions or other programs may hold a parent cycle
// (A under B, B under A). Every walk that changes records keeps the records it
// is on and refuses to go on when it meets one of them again.

// A record as a message names it: its display name, else its "Name", else its identifier.
QString TreeRecordName(TPDObject *Record);
// "Цикл в дереве: "A" → "B" → "A"." for the records of a cycle, the first one repeated last.
[[noreturn]] void RaiseTreeCycle(const QStringList &Names);

// Walks the subtree of Top through each record's Children(); a record met
// again on its own path is refused with RaiseTreeCycle before anything is
// changed. The children lists stay loaded for the caller's own walk.
template <class T> void CheckSubtreeHasNoCycle(T *Top)
{
    QList<T *> path;
    std::function<void(T *)> walk = [&](T *n) {
        for (int i = 0; i < path.size(); ++i)
            if (path.at(i) == n || (n->HasID() && path.at(i)->GetID() == n->GetID())) {
                QStringList names;
                for (int j = i; j < path.size(); ++j)
                    names << TreeRecordName(path.at(j));
                RaiseTreeCycle(names << TreeRecordName(n));
            }
        path << n;
        auto *children = n->Children();
        for (int i = 0; i < children->Count(); ++i)
            walk(children->Items(i));
        path.removeLast();
    };
    walk(Top);
}
