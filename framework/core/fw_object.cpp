/*
 * Implements the ownership tree, the iterator over its children, the text-keyed arrays and the
 * enumeration value. SetParent is the one place where a child enters or leaves a parent's list;
 * constructor, destructor, AddChild and RemoveChild all go through it. A parent deletes its
 * children when it dies, and a change reported by SetModified climbs from the object to the root.
 * The arrays rely on find for both lookup and insert position, which keeps them sorted.
 */
#include "fw_object.h"
#include "veltra_error.h"

// ---- TListIterator ----

TListIterator::State TListIterator::step(int delta)
{
    // The count is read afresh on each step because the list may change between calls. With two
    // items, Next from 1 moves to 2 and returns null, a further Next stays at 2, and Prior returns
    // to the last item.
    const int count = m_list ? int(m_list->size()) : 0;
    if (delta > 0 && m_pos < count)
        ++m_pos;
    else if (delta < 0 && m_pos > -1)
        --m_pos;
    if (count == 0)
        return Empty;
    if (m_pos < 0)
        return BeforeFirst;
    if (m_pos >= count)
        return PastLast;
    return OnItem;
}

TFWObject *TListIterator::First()
{
    m_pos = 0;
    // A step of 0 moves nothing and only checks that the position is on an item.
    return step(0) == OnItem ? m_list->at(m_pos) : nullptr;
}

TFWObject *TListIterator::Last()
{
    m_pos = m_list ? int(m_list->size()) - 1 : -1;
    return step(0) == OnItem ? m_list->at(m_pos) : nullptr;
}

TFWObject *TListIterator::Next()
{
    return step(1) == OnItem ? m_list->at(m_pos) : nullptr;
}

TFWObject *TListIterator::Prior()
{
    return step(-1) == OnItem ? m_list->at(m_pos) : nullptr;
}

bool TListIterator::IsDone() const
{
    const int count = m_list ? int(m_list->size()) : 0;
    // Standing before the first item of a filled list does not count as done.
    return count == 0 || m_pos >= count;
}

TFWObject *TListIterator::CurrentItem() const
{
    const int count = m_list ? int(m_list->size()) : 0;
    if (count == 0)
        return nullptr;
    // Off either end this gives the nearest item, where Next and Prior return null.
    if (m_pos < 0)
        return m_list->first();
    if (m_pos >= count)
        return m_list->last();
    return m_list->at(m_pos);
}

// ---- TFWObject ----

TFWObject::TFWObject(TFWObject *AParent) : m_iterator(&m_children)
{
    // Only the base part exists yet: descendants that need their parent to see
    // them whole announce themselves again from their own constructor.
    TFWObject::SetParent(AParent);
}

TFWObject::~TFWObject()
{
    // Leaves the parent before freeing the children. By now only the base part is left, so the
    // children's departure calls the empty base ChildRemoved, not a descendant's override.
    TFWObject::SetParent(nullptr);
    FreeChildren();
}

TFWObject *TFWObject::Children(int Index) const
{
    if (Index < 0 || Index >= m_children.size())
        throw EVeltraError(QStringLiteral("Invalid position") + QString::number(Index));
    return m_children.at(Index);
}

// Both hooks run while m_parent still holds the former parent. ChildRemoved sees the child still
// in the list, and ChildAdded sees it already appended to the new one. A null P only detaches,
// after which nobody in the tree owns the object.
void TFWObject::SetParent(TFWObject *P)
{
    if (P == m_parent)
        return;
    if (m_parent) {
        m_parent->ChildRemoved(this);
        // The first one when the children are freed in turn; else from the
        // end: the objects that come and go are mostly the newest ones,
        // behind an owner's long-lived children.
        QList<TFWObject *> &siblings = m_parent->m_children;
        if (!siblings.isEmpty() && siblings.first() == this)
            siblings.removeFirst();
        else if (const qsizetype at = siblings.lastIndexOf(this); at >= 0)
            siblings.removeAt(at);
    }
    if (P) {
        P->m_children.append(this);
        P->ChildAdded(this);
    }
    m_parent = P;
}

TFWObject *TFWObject::AddChild(TFWObject *Child)
{
    Child->SetParent(this);
    return Child;
}

TFWObject *TFWObject::RemoveChild(TFWObject *Child)
{
    // Checked first, so that a child of another parent is not detached by mistake. The removed
    // object is not deleted; the caller has to take care of it.
    if (!m_children.contains(Child))
        throw EVeltraError(QStringLiteral("Child not found"));
    Child->SetParent(nullptr);
    return Child;
}

void TFWObject::FreeChildren()
{
    // Each child's destructor takes it out of m_children, so the loop always looks at the first
    // one and ends when the list is empty.
    while (!m_children.isEmpty())
        delete m_children.first();
}

// Only true climbs to the parents; false clears this object alone. OnChange fires on every call
// with true, even if the flag was already set, and the object's own handler runs before its
// parent's.
void TFWObject::SetModified(bool Value)
{
    m_modified = Value;
    if (Value) {
        if (OnChange)
            OnChange(this);
        if (m_parent)
            m_parent->SetModified(true);
    }
}

void TFWObject::reorderChildren(const QList<TFWObject *> &order)
{
    // The order must hold the same children rearranged; the assertion compares only the counts,
    // and only in debug builds.
    Q_ASSERT(order.size() == m_children.size());
    m_children = order;
}

// ---- keyed arrays ----

const QMetaObject *TSparseStringCArray::Get(const QString &key) const
{
    const auto p = find(key);
    return p.found ? m_items[size_t(p.index)].second : nullptr;
}

void TSparseStringCArray::Put(const QString &key, const QMetaObject *value)
{
    const auto p = find(key);
    if (p.found) {
        if (value) {
            m_items[size_t(p.index)].second = value;
        } else {
            m_items.erase(m_items.begin() + p.index);
            m_cached = -1;
        }
    } else if (value) {
        // On a miss find returns the place that keeps the keys ascending and has already forgotten
        // its cached index, so shifting the later items leaves no stale one.
        m_items.insert(m_items.begin() + p.index, {key, value});
    }
}

QString TStringHash::Get(const QString &key) const
{
    const auto p = find(key);
    return p.found ? m_items[size_t(p.index)].second : QString();
}

void TStringHash::Put(const QString &key, const QString &value)
{
    const auto p = find(key);
    if (p.found) {
        if (!value.isEmpty()) {
            m_items[size_t(p.index)].second = value;
        } else {
            // An empty value deletes the entry, so no stored value is ever empty.
            m_items.erase(m_items.begin() + p.index);
            m_cached = -1;
        }
    } else if (!value.isEmpty()) {
        m_items.insert(m_items.begin() + p.index, {key, value});
    }
}

// ---- TPickObject ----

TPickObject::TPickObject(TFWObject *AOwner) : TFWObject(AOwner) {}

TPickObject *TPickObject::CreateByNames(TFWObject *AOwner, const QStringList &Names)
{
    // The index starts at 0, so the new object shows the first of Names.
    auto *p = new TPickObject(AOwner);
    p->m_names = Names;
    return p;
}

void TPickObject::SetValueIndex(int Value)
{
    // Setting the same index again does not mark the owner chain as modified. The range is not
    // checked here; Name returns an empty text for an index outside the list.
    if (Value == m_valueIndex)
        return;
    m_valueIndex = Value;
    SetModified(true);
}

QString TPickObject::Name() const
{
    return m_valueIndex >= 0 && m_valueIndex < m_names.size() ? m_names.at(m_valueIndex) : QString();
}

void TPickObject::SetName(const QString &Value)
{
    int idx = -1;
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(Value, Qt::CaseInsensitive) == 0) {
            // The first match wins if names differ only in case.
            idx = i;
            break;
        }
    if (idx < 0)
        throw EVeltraError(QStringLiteral("Недопустимое значение"));
    // Read before SetValueIndex overwrites it. OnSetName runs after OnChange, and also when the
    // name chosen is the current one.
    const int old = m_valueIndex;
    SetValueIndex(idx);
    if (OnSetName)
        OnSetName(old, idx);
}
