/*
 * Implements the nodes of the task tree: how a node finds its parent and children, refuses to be
 * placed under itself, and deletes its subtree. Relatives are loaded when first asked for, unless
 * LoadSubtree has filled the whole tree with one query. A node inside a child list takes its
 * parent from the owner of that list, a free one from its stored identifier. Stored data may
 * contain a loop, so the walks keep the identifiers they have met. The routines at the end search
 * the tree, remove rights and word the messages about cycles.
 */
#include "sys_tree.h"
#include "fw_dm_object.h"
#include "sys_condition.h"
#include "sys_rights.h"
#include "veltra_error.h"
#include <QHash>
#include <QSet>
#include <functional>
#include <memory>

void TpdIcon::SetIcon(const QByteArray &v)
{
    if (v == m_icon)
        return;
    m_icon = v;
    SetModified(true);
}

// ---- TpdTree

TpdTree::~TpdTree()
{
    // The parent object is created with the session as its owner, so it would outlive this node if
    // it were not deleted here.
    delete m_parent;
    delete m_icon;
    delete m_condition;
}

// Gives access to the tree queries of the mapper. A mapper without IDMTree raises here, so callers
// need no null check.
IDMTree *TpdTree::treeDM()
{
    auto *dm = dynamic_cast<IDMTree *>(DMObject());
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdTree: the mapper has no IDMTree"));
    return dm;
}

// The result of Fetch is not looked at, so a node comes back even when no row has this number. If
// the query throws, the new node is freed before the exception goes on.
TpdTree *TpdTree::CreateByNum(TFWObject *AOwner, qint64 Num)
{
    auto *t = new TpdTree(AOwner);
    try {
        t->treeDM()->SelectByNum(Num);
        t->DMObject()->Fetch(t);
    } catch (...) {
        delete t;
        throw;
    }
    return t;
}

bool TpdTree::LoadByKodValue(const QVariant &Value)
{
    // A value that cannot be read as a number turns into 0 and is searched for as such.
    treeDM()->SelectByNum(Value.toLongLong());
    const bool found = DMObject()->Fetch(this);
    SetModified(false);
    return found;
}

// This getter also stores what it finds. The owner of the surrounding child list comes first, then
// the loaded parent, then the stored identifier: a node stored under 5 but placed in the children
// of node 9 returns 9 and keeps it. Code that needs the value as read from the database must use
// m_parentID directly.
qint64 TpdTree::ParentID()
{
    TpdTree *owner = nullptr;
    if (auto *list = qobject_cast<TpdTreeList *>(Parent()))
        owner = qobject_cast<TpdTree *>(list->Parent());
    if (owner)
        m_parentID = owner->GetID();
    else if (m_parent && m_parent->HasID())
        m_parentID = m_parent->GetID();
    return m_parentID;
}

void TpdTree::SetParentID(qint64 v)
{
    if (v == m_parentID)
        return;
    // The check needs an idle node that has an identifier and a nonzero new parent; otherwise the
    // value is taken over as it is. Moving node 3 under 7 when the stored chain runs 7, 5, 3
    // raises on reaching 3.
    if (IsIdle() && v != 0 && HasID()) {
        // Walk up from the new parent: meeting this node means a cycle.
        if (v == GetID())
            throw EVeltraError(QStringLiteral("Узел дерева задач не может быть подчинен самому себе."));
        QList<TObjectID> chain;
        QStringList names;
        for (TObjectID id = v; id != 0;) {
            // Catches a loop that was in the stored chain already and does not contain this node.
            // With the chain 7, 5, 8 and 5 coming next, i is 1 and the message names 5, 8, 5.
            if (const int i = chain.indexOf(id); i >= 0)
                RaiseTreeCycle(names.mid(i) << names.at(i));
            std::unique_ptr<TpdTree> n(new TpdTree(Session()));
            n->Load(id);
            // A parent that is not stored ends the chain without an error.
            if (!n->HasID())
                break;
            chain << id;
            names << TreeRecordName(n.get());
            id = n->m_parentID;
            if (id == GetID())
                throw EVeltraError(QStringLiteral("Узел дерева задач не может быть подчинен своему потомку."));
        }
    }
    m_parentID = v;
    // The loaded parent belongs to the old identifier. If it were kept, ParentID would write that
    // identifier back.
    delete m_parent;
    m_parent = nullptr;
    SetModified(true);
}

TpdTree *TpdTree::ParentNode()
{
    if (auto *list = qobject_cast<TpdTreeList *>(Parent()))
        if (auto *owner = qobject_cast<TpdTree *>(list->Parent()))
            return owner;
    if (m_parentID == 0)
        return nullptr;
    // Reloads when the loaded parent no longer fits the stored identifier. The object stays owned
    // by this node, so callers must not delete it or keep it past a change of parent.
    if (!m_parent || m_parent->GetID() != m_parentID) {
        delete m_parent;
        m_parent = nullptr;
        auto *p = new TpdTree(Session());
        p->Load(m_parentID);
        // Assigned only after Load has succeeded, so an exception leaves m_parent null and not
        // half loaded.
        m_parent = p;
    }
    return m_parent->HasID() ? m_parent : nullptr;
}

TpdTreeList *TpdTree::Children()
{
    if (!m_children)
        m_children = TpdTreeList::CreateChildren(this);
    return m_children;
}

// Accepts only null, which drops the loaded children so that the next call to Children reads them
// again.
void TpdTree::SetChildren(TpdTreeList *v)
{
    if (v)
        throw EVeltraError(QStringLiteral("Can't assign value for Children property"));
    delete m_children;
    m_children = nullptr;
}

// The first ten characters of the name serve as the number: "1234567890 abc" gives "1234567890",
// and a name shorter than ten characters gives an empty string.
QString TpdTree::ParentNum() const { return m_Name.size() >= 10 ? m_Name.left(10) : QString(); }

// Once the linked object is loaded its identifier takes precedence over the stored one;
// ConditionID works the same way.
qint64 TpdTree::IconID() const { return m_icon ? m_icon->GetID() : m_iconID; }

qint64 TpdTree::ConditionID() const { return m_condition ? m_condition->GetID() : m_conditionID; }

void TpdTree::SetConditionID(qint64 v) { SetLinkedID(m_conditionID, m_condition, v); }

TpdCondition *TpdTree::Condition() { return GetLinkedObject(m_condition, m_conditionID); }

bool TpdTree::GetPropertyCaption(const QString &PropName, QString &Caption) const
{
    static const QList<QPair<QString, QString>> captions = {
        {QStringLiteral("name"), QStringLiteral("название")}, {QStringLiteral("dll"), QStringLiteral("модуль")},
        {QStringLiteral("form"), QStringLiteral("форма")},    {QStringLiteral("dat"), QStringLiteral("дата")},
        {QStringLiteral("owner"), QStringLiteral("владелец")}};
    for (const auto &c : captions)
        if (PropName.compare(c.first, Qt::CaseInsensitive) == 0) {
            Caption = c.second;
            return true;
        }
    return TPDObject::GetPropertyCaption(PropName, Caption);
}

// Runs from the node up to the root: node 7 under 5 under -1 gives "7, 5, -1".
QString TpdTree::GetPathIDs()
{
    QStringList ids{QString::number(GetID())};
    QSet<TObjectID> seen{GetID()};
    // A damaged parent chain stops at the first node met twice.
    for (TpdTree *n = ParentNode(); n && !seen.contains(n->GetID()); n = n->ParentNode()) {
        seen.insert(n->GetID());
        ids << QString::number(n->GetID());
    }
    return ids.join(QStringLiteral(", "));
}

void TpdTree::LoadSubtree()
{
    // One statement for the whole table, not one for each node: each node
    // takes the rows whose parent it is, in the statement's order. A node
    // that holds its children already keeps them; a loop is walked once.
    std::unique_ptr<TpdTreeList> rows(
        TPDListCreate<TpdTreeList>::Opened<IDMTree>(this, "IDMTree", [](IDMTree *q) { q->SelectTree(); }));
    // The rows are grouped before the first one is moved, since moving them changes what the list
    // holds while it is being indexed.
    QHash<TObjectID, QList<TpdTree *>> byParent;
    for (int i = 0; i < rows->Count(); ++i)
        byParent[rows->Items(i)->m_parentID] << rows->Items(i);  // as read: the list is no parent
    QSet<TObjectID> seen;
    QList<TpdTree *> pending{this};
    while (!pending.isEmpty()) {
        // Works from a list of pending nodes without recursion, so the depth of the tree does not
        // use up the stack. Taking the last one first affects only the order of visits, not the
        // order of siblings.
        TpdTree *n = pending.takeLast();
        if (seen.contains(n->GetID()))
            continue;
        seen.insert(n->GetID());
        if (!n->m_children) {
            TpdTreeList *children = TPDListCreate<TpdTreeList>::Empty(n);
            // Moves the row out of the query's list into the child list, so it survives when the
            // former is freed at the end. Rows not reached from this node are freed with it.
            for (TpdTree *child : byParent.value(n->GetID()))
                child->SetParent(children);
            n->m_children = children;
        }
        for (int i = 0; i < n->m_children->Count(); ++i)
            pending << n->m_children->Items(i);
    }
}

// Removes the rights of the descendants but not those of this node, whose identifier is in the set
// from the start.
void TpdTree::ClearSubtreeRights()
{
    QSet<TObjectID> seen{GetID()};
    std::function<void(TpdTree *)> walk = [&](TpdTree *n) {
        TpdTreeList *c = n->Children();
        for (int i = c->Count() - 1; i >= 0; --i) {
            TpdTree *child = c->Items(i);
            if (seen.contains(child->GetID()))
                continue;
            seen.insert(child->GetID());
            DeleteTreeNodeRights(child);
            walk(child);
        }
    };
    walk(this);
}

void TpdTree::Delete()
{
    // Checked while nothing has been deleted yet. The children go next and the node last, so the
    // node is still there while its children are being removed.
    CheckSubtreeHasNoCycle(this);
    Children()->DeleteAll();
    TPDObject::Delete();
}

// ---- TpdTreeList

namespace {
template <class F> TpdTreeList *openTreeList(TFWObject *AOwner, F query)
{
    return TPDListCreate<TpdTreeList>::Opened<IDMTree>(AOwner, "IDMTree", query);
}
} // namespace

TpdTreeList *TpdTreeList::CreateAll(TFWObject *AOwner)
{
    return openTreeList(AOwner, [](IDMTree *q) { q->SelectNumbered(); });
}

TpdTreeList *TpdTreeList::CreateChildren(TpdTree *Parent)
{
    return openTreeList(Parent, [Parent](IDMTree *q) { q->SelectChildren(Parent); });
}

TpdTreeList *TpdTreeList::CreateByNum(TFWObject *AOwner, qint64 Num)
{
    return openTreeList(AOwner, [Num](IDMTree *q) { q->SelectByNum(Num); });
}

// ---- routines

void DeleteTreeNodeRights(TpdTree *Node)
{
    // The refinements of each entry are deleted before the entries, because they are found by the
    // entry's identifier.
    std::unique_ptr<TpdTreeRightsList> rights(TpdTreeRightsList::CreateForTree(Node->Session(), Node));
    for (int i = 0; i < rights->Count(); ++i) {
        std::unique_ptr<TpdTreeRightsAddList> adds(
            TpdTreeRightsAddList::CreateForRights(Node->Session(), rights->Items(i)->GetID()));
        adds->DeleteAll();
    }
    rights->DeleteAll();
}

// Searches depth first, testing a node before its children, and returns the first match or null.
// Children that are not loaded yet are read on the way, so on a tree without a preceding
// LoadSubtree the search may run a query for each node it visits. The node found still belongs to
// the tree.
TpdTree *FindTreeNodeWhere(TpdTree *Node, const std::function<bool(TpdTree *)> &Match)
{
    if (!Node)
        return nullptr;
    QSet<TObjectID> seen; // a node listed under its own descendant is visited once
    std::function<TpdTree *(TpdTree *)> find = [&](TpdTree *n) -> TpdTree * {
        if (Match(n))
            return n;
        if (seen.contains(n->GetID()))
            return nullptr;
        seen.insert(n->GetID());
        TpdTreeList *c = n->Children();
        for (int i = 0; i < c->Count(); ++i)
            if (TpdTree *r = find(c->Items(i)))
                return r;
        return nullptr;
    };
    return find(Node);
}

TpdTree *FindTreeNodeByID(TpdTree *Node, TObjectID ID)
{
    return FindTreeNodeWhere(Node, [ID](TpdTree *n) { return n->GetID() == ID; });
}

// ---- walks over tree-shaped records

QString TreeRecordName(TPDObject *Record)
{
    // Falls back from the display name to the Name property and then to the identifier, so a
    // message has something to show even for a nameless record.
    QString name = Record->DisplayName();
    if (name.isEmpty())
        name = Record->property("Name").toString();
    return name.isEmpty() ? IDToStr(Record->GetID()) : name;
}

// Throws in every case. The caller repeats the first name at the end to show the loop closed: A,
// B, A is printed as "A" → "B" → "A".
void RaiseTreeCycle(const QStringList &Names)
{
    QStringList quoted;
    for (const QString &n : Names)
        quoted << QLatin1Char('"') + n + QLatin1Char('"');
    throw EVeltraError(QStringLiteral("Цикл в дереве: ") + quoted.join(QStringLiteral(" → ")) + QLatin1Char('.'));
}
