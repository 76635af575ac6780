/*
 * Guards and maintains trees whose records point at a parent in the same table. A changed parent
 * is checked by walking up the chain in the database; a delete first checks the subtree below,
 * then empties it from the bottom. Child lists are read on first use and cached in the record.
 * TpdObjectParent also writes to its parent on save and delete, so one call can climb several
 * levels, and a thread-local list of the records being saved stops a climb that runs in a circle.
 */
#include "sprstd_pd_object_parent.h"
#include "fw_dm_object.h"
#include "sys_tree.h"
#include <memory>

void CheckParentChain(TPDObject *Obj, TObjectID NewParentID)
{
    // The walk is skipped for a record that is not idle, for a move to the root (0) and for a
    // record without an identifier, which no stored record can have as its parent yet.
    if (!Obj->IsIdle() || NewParentID == 0 || !Obj->HasID())
        return;
    QList<TObjectID> chain;
    QStringList names;
    for (TObjectID id = NewParentID; id != 0;) {
        if (id == Obj->GetID())
            throw EVeltraError(QStringLiteral("Запись нельзя подчинить ей самой или записи, подчинённой ей."));
        // If the parents run 7, 4, 9, 4, the chain holds 7, 4, 9 when 4 comes up again: i is 1 and
        // the error names 4, 9, 4. Record 7 merely leads into the circle and is left out. Without
        // this test the loop would not end.
        if (const int i = chain.indexOf(id); i >= 0)
            RaiseTreeCycle(names.mid(i) << names.at(i));
        std::unique_ptr<TPDObject> p(TPDObject::Create(Obj->metaObject(), Obj->Session()));
        p->Load(id);
        // A parent identifier with no record behind it ends the walk just as a root does.
        if (!p->HasID())
            break;
        chain << id;
        names << TreeRecordName(p.get());
        id = p->property("ParentId").toLongLong();
    }
}

namespace {
// The records whose parents a save is marking as folders, innermost last.
thread_local QList<TpdObjectParent *> t_marking;
} // namespace

namespace {
template <class L, class Q, class F>
L *opened(TFWObject *AOwner, const QMetaObject *Class, const char *Interface, F &&Open)
{
    return TPDListCreate<L>::template Opened<Q>(AOwner, Interface, Open, Class);
}
} // namespace

void TpdObjectParented::SetParentId(qint64 Value)
{
    if (Value != ParentId())
        CheckParentChain(this, Value);
    SetLinkedID(m_parentId, m_parent, Value);
}

TpdObjectParented *TpdObjectParented::Parent()
{
    // The parent is created with this record's run-time class, not the static one, so a descendant
    // gets a parent of its own kind.
    GetLinkedObjectImpl(metaObject(), m_parent, m_parentId);
    return static_cast<TpdObjectParented *>(m_parent);
}

QString TpdObjectParented::KodFieldName() const
{
    throw EVeltraError(QStringLiteral("Name field for Kod must be defined"));
}

TpdObjectParentedList *TpdObjectParented::Children()
{
    if (!m_children) {
        // A record not saved yet has no children (its identifier 0 would select the roots).
        m_children = HasID() ? TpdObjectParentedList::CreateChildren(this, QString(), GetID(), metaObject())
                             : TPDListCreate<TpdObjectParentedList>::Empty(this);
    }
    return m_children;
}

void TpdObjectParented::Delete()
{
    if (!HasID())
        return;
    // The check has to come before DeleteAll: deleting children runs down the tree, and in a
    // circle it would come back to this record.
    CheckSubtreeHasNoCycle(this);
    Children()->DeleteAll();
    TPDObject::Delete();
}

TpdObjectParentedList *TpdObjectParentedList::CreateChildren(TFWObject *AOwner, const QString &Filter,
                                                             TObjectID ParentID, const QMetaObject *Class)
{
    return opened<TpdObjectParentedList, IDMObjectParented>(
        AOwner, Class, "IDMObjectParented", [&](IDMObjectParented *dm) { dm->SelectChildren(Filter, ParentID); });
}

TpdObjectParentedList *TpdObjectParentedList::CreateFolders(TFWObject *AOwner, const QString &Filter,
                                                            const QMetaObject *Class)
{
    return opened<TpdObjectParentedList, IDMObjectParented>(AOwner, Class, "IDMObjectParented",
                                                            [&](IDMObjectParented *dm) { dm->SelectFolders(Filter); });
}

TpdObjectParent *TpdObjectParent::Parent()
{
    GetLinkedObjectImpl(metaObject(), m_parent, m_parentId);
    return static_cast<TpdObjectParent *>(m_parent);
}

void TpdObjectParent::SetParentId(qint64 Value)
{
    if (Value != ParentId())
        CheckParentChain(this, Value);
    SetLinkedID(m_parentId, m_parent, Value);
}

TpdObjectParentList *TpdObjectParent::Children()
{
    if (!m_children)
        m_children = HasID() ? TpdObjectParentList::CreateChildren(this, QString(), GetID(), metaObject())
                             : TPDListCreate<TpdObjectParentList>::Empty(this);
    return m_children;
}

void TpdObjectParent::Save()
{
    // An unmodified record leaves its parent alone, and this also ends the climb at the first
    // ancestor that has nothing to save.
    if (GetModified() && Parent()->HasID()) {
        // Each parent saved here marks its own parent in turn: coming back to
        // a record on the way means the parents run in a circle.
        for (int i = 0; i < t_marking.size(); ++i)
            if (t_marking.at(i)->metaObject() == metaObject() && t_marking.at(i)->GetID() == GetID()) {
                QStringList names;
                for (int j = i; j < t_marking.size(); ++j)
                    names << TreeRecordName(t_marking.at(j));
                RaiseTreeCycle(names << TreeRecordName(this));
            }
        t_marking << this;
        // Declared right after the push, so the record leaves t_marking at the end of this block
        // even when the parent's save throws; a leftover entry would make a later save look like a
        // circle.
        struct Pop
        {
            ~Pop() { t_marking.removeLast(); }
        } pop;
        Parent()->SetTypeZap(1);
        Parent()->Save();
    }
    TPDObject::Save();
}

void TpdObjectParent::Delete()
{
    if (!HasID())
        return;
    CheckSubtreeHasNoCycle(this);
    Children()->DeleteAll();
    delete m_children;
    m_children = nullptr;
    if (Parent()->HasID()) {
        // A count of 1 means that this record is the last child and the mark drops to 0; with 3
        // children it stays 1.
        TpdObjectParent *p = Parent();
        // The parent's children are read now: this record is still among them.
        p->SetTypeZap(p->Children()->Count() == 1 ? 0 : 1);
        p->Save();
    }
    TPDObject::Delete();
}

void TpdObjectParent::GetTreeFilter(TDMSession *Session, QString &Filter, TObjectID ParentID)
{
    // A mapper without the interface leaves Filter as the caller passed it.
    if (auto *dm = dynamic_cast<IDMObjectParent *>(Session->GetDMObject(&staticMetaObject)))
        dm->ParentFilter(Filter, ParentID);
}

void TpdObjectParent::GetTreeNotFilter(TDMSession *Session, QString &Filter)
{
    if (auto *dm = dynamic_cast<IDMObjectParent *>(Session->GetDMObject(&staticMetaObject)))
        dm->NotFolderFilter(Filter);
}

TpdObjectParentList *TpdObjectParentList::CreateChildren(TFWObject *AOwner, const QString &Filter, TObjectID ParentID,
                                                         const QMetaObject *Class)
{
    return opened<TpdObjectParentList, IDMObjectParent>(
        AOwner, Class, "IDMObjectParent", [&](IDMObjectParent *dm) { dm->SelectChildren(Filter, ParentID); });
}
