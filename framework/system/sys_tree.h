#pragma once
// The task tree kept in the database: nodes name the window they open, the
// modules to load, icon, state, filters, help address and sibling order.
#include "fw_pd_list.h"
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
};

// A stored picture (PNG bytes) that nodes refer to.
class TpdIcon : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(QByteArray Icon READ Icon WRITE SetIcon)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
public:
    Q_INVOKABLE explicit TpdIcon(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QByteArray Icon() const { return m_icon; }
    void SetIcon(const QByteArray &v);
    QString Description() const { return m_description; }
    void SetDescription(const QString &v) { SetStrField(m_description, v); }

private:
    QByteArray m_icon;
    QString m_description;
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
    Q_CLASSINFO("PropTypes", "ChangeTime=TDateTime;Dat=TDate")
    Q_PROPERTY(qint64 ParentID READ ParentID WRITE SetParentID)
    Q_PROPERTY(TpdTreeList *Children READ Children WRITE SetChildren)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(qint64 Num READ Num WRITE SetNum)
    Q_PROPERTY(QString ParentNum READ ParentNum)
    Q_PROPERTY(QString Dll READ Dll WRITE SetDll)
    Q_PROPERTY(QString Form READ Form WRITE SetForm)
    Q_PROPERTY(QString FormSettings READ FormSettings WRITE SetFormSettings)
    Q_PROPERTY(double Dat READ Dat WRITE SetDat)
    Q_PROPERTY(qint64 IconID READ IconID WRITE SetIconID)
    Q_PROPERTY(TpdIcon *Icon READ Icon)
    Q_PROPERTY(qint64 ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TpdCondition *Condition READ Condition)
    Q_PROPERTY(QString FilterName READ FilterName WRITE SetFilterName)
    Q_PROPERTY(QString FilterSQL READ FilterSQL WRITE SetFilterSQL)
    Q_PROPERTY(double Order READ Order WRITE SetOrder)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(int ShowToolbar READ ShowToolbar WRITE SetShowToolbar)
    Q_PROPERTY(int IsClone READ IsClone WRITE SetIsClone)
    Q_PROPERTY(QString SyncURL READ SyncURL WRITE SetSyncURL)
    Q_PROPERTY(QString HelpURL READ HelpURL WRITE SetHelpURL)
public:
    Q_INVOKABLE explicit TpdTree(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    ~TpdTree() override;

    static TpdTree *CreateByNum(TFWObject *AOwner, qint64 Num);

    qint64 ParentID();
    // A change that would put the node under itself or one of its descendants is refused.
    void SetParentID(qint64 v);
    TpdTreeList *Children();
    // Only an empty reference is accepted: it frees the loaded children.
    void SetChildren(TpdTreeList *v);
    // The parent node: the owner of the Children list holding this node, else loaded on first use.
    TpdTree *ParentNode();

    QString Name() const { return m_name; }
    void SetName(const QString &v) { SetStrField(m_name, v); }
    qint64 Num() const { return m_num; }
    void SetNum(qint64 v) { SetIDField(m_num, v); }
    QString ParentNum() const;
    QString Dll() const { return m_dll; }
    void SetDll(const QString &v) { SetStrField(m_dll, v); }
    QString Form() const { return m_form; }
    void SetForm(const QString &v) { SetStrField(m_form, v); }
    QString FormSettings() const { return m_formSettings; }
    void SetFormSettings(const QString &v) { SetStrField(m_formSettings, v); }
    double Dat() const { return m_dat; }
    void SetDat(double v) { SetDateField(m_dat, v); }
    qint64 IconID() const;
    void SetIconID(qint64 v) { SetLinkedID(m_iconID, m_icon, v); }
    TpdIcon *Icon() { return GetLinkedObject(m_icon, m_iconID); }
    qint64 ConditionID() const;
    void SetConditionID(qint64 v);
    TpdCondition *Condition();
    QString FilterName() const { return m_filterName; }
    void SetFilterName(const QString &v) { SetStrField(m_filterName, v); }
    QString FilterSQL() const { return m_filterSQL; }
    void SetFilterSQL(const QString &v) { SetStrField(m_filterSQL, v); }
    double Order() const { return m_order; }
    void SetOrder(double v) { SetFloatField(m_order, v); }
    QString Description() const { return m_description; }
    void SetDescription(const QString &v) { SetStrField(m_description, v); }
    int ShowToolbar() const { return m_showToolbar; }
    void SetShowToolbar(int v) { SetIntField(m_showToolbar, v); }
    int IsClone() const { return m_isClone; }
    void SetIsClone(int v) { SetIntField(m_isClone, v); }
    QString SyncURL() const { return m_syncURL; }
    void SetSyncURL(const QString &v) { SetStrField(m_syncURL, v); }
    QString HelpURL() const { return m_helpURL; }
    void SetHelpURL(const QString &v) { SetStrField(m_helpURL, v); }

    void GetKodValue(QVariant &Value) const override { Value = m_num; }
    bool LoadByKodValue(const QVariant &Value) override;
    bool GetPropertyCaption(const QString &PropName, QString &Caption) const override;
    void GetDisplayName(QString &Name) const override { Name = m_name; }

    // "17, 5, 1": this node, then each ancestor up to the root.
    QString GetPathIDs();
    void LoadSubtree();
    void ClearSubtreeRights();
    // Deletes the children (and so the whole subtree, deepest first), then the node.
    void Delete() override;

private:
    IDMTree *treeDM();

    qint64 m_parentID = 0;
    TpdTreeList *m_children = nullptr;
    TpdTree *m_parent = nullptr;
    QString m_name, m_dll, m_form, m_formSettings, m_filterName, m_filterSQL, m_description, m_syncURL, m_helpURL;
    qint64 m_num = 0;
    double m_dat = 0, m_order = 0;
    qint64 m_iconID = 0, m_conditionID = 0;
    TpdIcon *m_icon = nullptr;
    TpdCondition *m_condition = nullptr;
    int m_showToolbar = 0, m_isClone = 0;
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
