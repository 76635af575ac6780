#pragma once
// Tree-shaped reference records: a parent of the same table and a folder mark
// (TypeZap > 0). TpdObjectParented is a named tree record whose mapper selects
// children and folders; TpdObjectParent keeps its parent's folder mark up to
// date and gives the SQL conditions of tree-filtered lists.
#include "fw_pd_list.h"
#include "fw_props.h"

class TpdObjectParentedList;
class TpdObjectParentList;

// Implemented by the mapper of every TpdObjectParented descendant.
class IDMObjectParented
{
public:
    virtual ~IDMObjectParented() = default;
    virtual void SelectChildren(const QString &Filter, TObjectID ParentID) = 0;
    virtual void SelectFolders(const QString &Filter) = 0;
};

class IDMObjectParent
{
public:
    virtual ~IDMObjectParent() = default;
    virtual void SelectChildren(const QString &Filter, TObjectID ParentID) = 0;
    virtual void ParentFilter(QString &Filter, TObjectID ParentID) = 0;
    virtual void NotFolderFilter(QString &Filter) = 0;
};

// Refuses a parent that would close a cycle: the new parent is Obj itself or
// lies under it; or whose own chain of parents already runs in a circle.
// Reads the chain of parents of Obj's class from the database.
void CheckParentChain(TPDObject *Obj, TObjectID NewParentID);

class TpdObjectParented : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_INT(TypeZap)
    Q_PROPERTY(qint64 ParentId READ ParentId WRITE SetParentId)
    Q_PROPERTY(TpdObjectParented *Parent READ Parent)
    Q_PROPERTY(QString ParentName READ ParentName)
    Q_PROPERTY(bool IsFolder READ IsFolder)
public:
    Q_INVOKABLE explicit TpdObjectParented(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    qint64 ParentId() const { return m_parent ? m_parent->GetID() : m_parentId; }
    virtual void SetParentId(qint64 Value);
    virtual TpdObjectParented *Parent();
    QString ParentName() { return Parent()->Name(); }
    bool IsFolder() const { return m_TypeZap > 0; }
    // The property that serves as the record's code; descendants looked up by code name it.
    virtual QString KodFieldName() const;

    // The records under this one, loaded on first use and owned by it.
    TpdObjectParentedList *Children();
    // The whole subtree goes first, deepest records first; a subtree whose
    // parents run in a circle is refused before anything goes.
    void Delete() override;

private:
    qint64 m_parentId = 0;
    TPDObject *m_parent = nullptr;
    TpdObjectParentedList *m_children = nullptr;
};

class TpdObjectParentedList : public TPDListT<TpdObjectParented>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdObjectParentedList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdObjectParentedList *CreateChildren(TFWObject *AOwner, const QString &Filter, TObjectID ParentID,
                                                 const QMetaObject *Class);
    static TpdObjectParentedList *CreateFolders(TFWObject *AOwner, const QString &Filter, const QMetaObject *Class);
};

class TpdObjectParent : public TPDObject
{
    Q_OBJECT
    V_INT(TypeZap)
    Q_PROPERTY(qint64 ParentId READ ParentId WRITE SetParentId)
    Q_PROPERTY(TpdObjectParent *Parent READ Parent)
public:
    Q_INVOKABLE explicit TpdObjectParent(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    virtual TpdObjectParent *Parent();
    qint64 ParentId() const { return m_parent ? m_parent->GetID() : m_parentId; }
    virtual void SetParentId(qint64 Value);

    TpdObjectParentList *Children();
    // A saved child makes its parent a folder; parents that run in a circle are refused.
    void Save() override;
    // The subtree goes first; the last child's delete makes the parent a plain record.
    // A subtree whose parents run in a circle is refused before anything goes.
    void Delete() override;

    // The conditions of the records under a node and of the records that are not folders.
    Q_INVOKABLE static void GetTreeFilter(TDMSession *Session, QString &Filter, TObjectID ParentID);
    Q_INVOKABLE static void GetTreeNotFilter(TDMSession *Session, QString &Filter);

private:
    qint64 m_parentId = 0;
    TPDObject *m_parent = nullptr;
    TpdObjectParentList *m_children = nullptr;
};

class TpdObjectParentList : public TPDListT<TpdObjectParent>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdObjectParentList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdObjectParentList *CreateChildren(TFWObject *AOwner, const QString &Filter, TObjectID ParentID,
                                               const QMetaObject *Class);
};
