/*
 * Keeps domain objects as child objects of the list, fills them from rows a mapper has opened and
 * writes them back through the objects themselves. The load methods reach the mapper through the
 * session, open its query and hand it to LoadFrom, so a list needs a session among its parents
 * before it can load. The child iterator is the list's one cursor, which adding and successful
 * searches move and which Current reads. Removed items move to a second parent, where they wait
 * until Save deletes their rows.
 */
#include "fw_pd_list.h"
#include "fw_dm_object.h"
#include "veltra_error.h"
#include <QSet>
#include <algorithm>

TPDList::TPDList(TFWObject *AOwner) : TFWObject(AOwner)
{
    // The session is checked by the named constructors, once the list is whole
    // and its class name is the real one.
    cacheSession();
}

TFWObject *TPDList::deletedHolder()
{
    // Made on the first removal, so a list that loses no items has no holder. Its parent is the
    // session and not the list, because Count() is the number of children and the holder would be
    // counted as an item. Session() throws when there is none, so a removal needs a session.
    if (!m_deleted)
        m_deleted = new TFWObject(Session());
    return m_deleted;
}

TPDList::~TPDList()
{
    // Items go first, while the holder still exists; then the holder with its objects.
    FreeChildren();
    // The holder is not a child of the list, so FreeChildren does not reach it. Deleting a null
    // pointer does nothing when no item was ever removed.
    delete m_deleted;
}

void TPDList::cacheSession()
{
    m_session = nullptr;
    // The nearest session up the parent chain wins; with none the pointer stays null and Session()
    // throws on use.
    for (TFWObject *p = Parent(); p; p = p->Parent())
        if ((m_session = qobject_cast<TDMSession *>(p)))
            break;
}

void TPDList::SetParent(TFWObject *P)
{
    TFWObject::SetParent(P);
    // Runs after the base call because the walk starts at Parent(), which must already be the new
    // one.
    cacheSession();
}

TDMSession *TPDList::Session() const
{
    // Throwing here lets the callers use the result without a null check.
    if (!m_session)
        throw EVeltraError(className() + QStringLiteral(".Session is nil"));
    return m_session;
}

TPDList *TPDList::make(const QMetaObject *ListClass, TFWObject *AOwner)
{
    // The class must be TPDList or derive from it, since the cast is unchecked. The unique_ptr
    // frees the new list if Session() throws on the next line; the named constructors hold the
    // list the same way while they load it.
    std::unique_ptr<TPDList> l(static_cast<TPDList *>(CreateFWObject(ListClass ? ListClass : &TPDList::staticMetaObject, AOwner)));
    l->Session();
    return l.release();
}

TPDList *TPDList::CreateFor(const QMetaObject *ListClass, TFWObject *AOwner, const QMetaObject *PDClass, IDMObject *DM)
{
    std::unique_ptr<TPDList> l(make(ListClass, AOwner));
    // DefaultPDClass is asked on the finished object, so a typed list answers with its own class.
    // A null DM gives an empty list that still knows its item class.
    l->LoadFrom(PDClass ? PDClass : l->DefaultPDClass(), DM);
    return l.release();
}

TPDList *TPDList::CreateAll(const QMetaObject *ListClass, TFWObject *AOwner, const QMetaObject *PDClass)
{
    std::unique_ptr<TPDList> l(make(ListClass, AOwner));
    l->LoadAll(PDClass ? PDClass : l->DefaultPDClass());
    return l.release();
}

TPDList *TPDList::CreateWhere(const QMetaObject *ListClass, TFWObject *AOwner, const QMetaObject *PDClass,
                              const QString &Filter)
{
    std::unique_ptr<TPDList> l(make(ListClass, AOwner));
    l->LoadWhere(PDClass ? PDClass : l->DefaultPDClass(), Filter);
    return l.release();
}

TPDList *TPDList::CreateByFilterValues(const QMetaObject *ListClass, TFWObject *AOwner, const QMetaObject *PDClass,
                                       const QString &PropNames, const QVariant &Values)
{
    std::unique_ptr<TPDList> l(make(ListClass, AOwner));
    l->LoadByFilterValues(PDClass ? PDClass : l->DefaultPDClass(), PropNames, Values);
    return l.release();
}

QSqlQuery *TPDList::OpenSQL(TDMSession *Session, const QMetaObject *PDClass, const QString &SQL, const QString &Name)
{
    return Session->GetDMObject(PDClass)->OpenSQL(SQL, Name);
}

void TPDList::LoadAll(const QMetaObject *PDClass)
{
    IDMObject *dm = DMObject(PDClass);
    // The mapper carries the rows between the two calls: this one opens them, LoadFrom then reads
    // them to the end.
    dm->OpenAll();
    LoadFrom(PDClass, dm);
}

void TPDList::LoadWhere(const QMetaObject *PDClass, const QString &Filter)
{
    IDMObject *dm = DMObject(PDClass);
    dm->OpenWhere(Filter);
    LoadFrom(PDClass, dm);
}

void TPDList::LoadByFilterValues(const QMetaObject *PDClass, const QString &PropNames, const QVariant &Values)
{
    IDMObject *dm = DMObject(PDClass);
    dm->CreateByFilterValues(PropNames, Values);
    LoadFrom(PDClass, dm);
}

void TPDList::LoadFrom(const QMetaObject *PDClass, IDMObject *DM)
{
    // Set before the early return below, so New and DMObject know the class even when nothing is
    // loaded.
    m_pdClass = PDClass;
    // Also empties the deleted-items holder: removals not yet saved are forgotten by a new load,
    // and their rows stay.
    FreeAll();
    if (!DM)
        return;
    if (!PDClass)
        throw EVeltraError(className() + QStringLiteral(".PDClass is nil"));
    const TFWFactory make = FactoryOf(PDClass);
    while (DM->NotEof()) {
        auto *o = static_cast<TPDObject *>(make(this));
        // The object is already a child of the list when it is filled, so a failed fetch must
        // delete it again, or an empty item would remain at the end.
        if (!DM->Fetch(o)) {
            delete o;
            break;
        }
    }
    // Notices raised while items are filled may mark the list as modified through ItemNotify; a
    // loaded list starts unmodified.
    SetModified(false);
    ChildIterator().First();
}

IDMObject *TPDList::DMObject(const QMetaObject *PDClass) const
{
    const QMetaObject *c = PDClass ? PDClass : m_pdClass;
    if (!c)
        throw EVeltraError(className() + QStringLiteral(".PDClass is nil"));
    return Session()->GetDMObject(c);
}

TPDObject *TPDList::Items(int Index)
{
    auto *o = static_cast<TPDObject *>(Children(Index));
    // Refreshes the item from the mapper's cache before handing it out. Items with unsaved changes
    // are left alone, or their edits would be overwritten, and items without an identifier have
    // nothing to be looked up by.
    if (o->HasID() && !o->GetModified() && o->SessionOrNull()) {
        if (TDMObject *dm = o->SessionOrNull()->GetDMObject(o->metaObject(), true)) {
            o->SetLoading(true);
            try {
                dm->LoadFromCache(o);
            } catch (...) {
                // The loading mark must be cleared on both ways out, so the exception path resets
                // it before passing the error on.
                o->SetLoading(false);
                throw;
            }
            o->SetLoading(false);
        }
    }
    return o;
}

void TPDList::ChildAdded(TFWObject *Child)
{
    if (auto *o = qobject_cast<TPDObject *>(Child))
        o->OnNotify = [this](TFWObject *s, TPDObject *obj, int code) { ItemNotify(s, obj, code); };
}

void TPDList::ChildRemoved(TFWObject *Child)
{
    // The handler captures this list. An item that leaves must lose it, or it would go on
    // reporting to a list it is no longer in, perhaps one already destroyed.
    if (auto *o = qobject_cast<TPDObject *>(Child))
        o->OnNotify = nullptr;
}

void TPDList::ItemNotify(TFWObject *Sender, TPDObject *Obj, int Code)
{
    if (Code == ncAdded || Code == ncModified || Code == ncDeleted)
        TFWObject::SetModified(true);
    // Pulls the cursor back when it is past the end: position 3 in a list of 3 items, whose
    // indexes are 0 to 2, becomes the last item.
    if (ChildIterator().Position() >= Count())
        ChildIterator().Last();
    if (OnNotify)
        OnNotify(Sender, Obj, Code);
    emit ItemNotified(Obj, Code);
}

TPDObject *TPDList::New()
{
    const QMetaObject *c = m_pdClass ? m_pdClass : DefaultPDClass();
    TPDObject *o = TPDObject::Create(c, this);
    if (OnNotify)
        OnNotify(this, o, ncAdded);
    // The cursor moves between the two notices: an OnNotify handler still sees the old current
    // item, while receivers of the signal find the new one in Current().
    ChildIterator().Last();
    emit ItemNotified(o, ncAdded);
    return o;
}

void TPDList::Assign(TPDList *Source, bool Import, bool AsNew)
{
    // The classes must be identical; a derived list class is refused too.
    if (Source->metaObject() != metaObject())
        throw EVeltraError(QStringLiteral("Cannot assign %1 to %2").arg(Source->className(), className()));
    // Items already waiting in the deleted-items holder stay there: their rows
    // are still to be deleted by the next save.
    FreeChildren();
    for (int i = 0; i < Source->Count(); ++i) {
        TPDObject *o = New();
        o->CopyFrom(static_cast<TPDObject *>(Source->Children(i)), Import, AsNew);
    }
}

void TPDList::Append(TPDList *Source, bool Import)
{
    if (Source->metaObject() != metaObject())
        throw EVeltraError(QStringLiteral("Cannot append %1 to %2").arg(Source->className(), className()));
    for (int i = 0; i < Source->Count(); ++i) {
        auto *src = static_cast<TPDObject *>(Source->Children(i));
        // Merges by identifier: if the list holds 5 and the source holds 5 and 7, item 5 is
        // overwritten and 7 is added.
        itemFor(src)->CopyFrom(src, Import, false);
    }
}

void TPDList::AddCopy(TPDObject *Obj) { itemFor(Obj)->CopyFrom(Obj, false, false); }

// The item that stands for Obj: the one with its identifier, or a new one. Unsaved
// objects (identifier 0) never match each other.
TPDObject *TPDList::itemFor(const TPDObject *Obj)
{
    // LocateByID leaves the cursor on the item it finds, which is why Current() is the match.
    return Obj->HasID() && LocateByID(Obj->GetID()) ? Current() : New();
}

void TPDList::DeleteAt(int Index)
{
    auto *o = static_cast<TPDObject *>(Children(Index));
    // Listeners are told while the item is still in the list, so they can ask for its index. The
    // object itself lives on in the holder afterwards.
    if (OnNotify)
        OnNotify(this, o, ncDeleted);
    emit ItemNotified(o, ncDeleted);
    o->SetParent(deletedHolder());
}

void TPDList::Delete(TPDObject *Obj)
{
    const QMetaObject *c = m_pdClass ? m_pdClass : DefaultPDClass();
    if (Obj->metaObject() != c)
        throw EVeltraError(QStringLiteral("Cannot delete %1 from %2").arg(QLatin1String(Obj->metaObject()->className()), className()));
    // Obj may be a copy from elsewhere: the item with its identifier is removed, and nothing
    // happens when there is none.
    if (LocateByID(Obj->GetID()))
        DeleteCurrent();
}

void TPDList::DeleteList(TPDList *List)
{
    if (List->metaObject() != metaObject())
        throw EVeltraError(QStringLiteral("Cannot delete %1 from %2").arg(List->className(), className()));
    for (int i = 0; i < List->Count(); ++i)
        if (LocateByID(static_cast<TPDObject *>(List->Children(i))->GetID()))
            DeleteCurrent();
}

void TPDList::Clear()
{
    // The items go to the holder, so the next Save deletes their rows. FreeAll, in contrast, drops
    // the objects and leaves the rows.
    while (Count() > 0)
        DeleteAt(0);
    if (ChildIterator().Position() >= Count())
        ChildIterator().Last();
}

void TPDList::DeleteAll()
{
    Clear();
    Save();
}

void TPDList::FreeAll()
{
    FreeChildren();
    if (m_deleted)
        m_deleted->FreeChildren();
}

int TPDList::DeletedCount() const { return m_deleted ? m_deleted->ChildCount() : 0; }

void TPDList::SaveCurrent()
{
    TPDObject *o = Current();
    if (!o)
        throw EVeltraError(className() + QStringLiteral("ChildIterator.CurrentItem=nil"));
    o->Save();
}

void TPDList::Save()
{
    // Iterates over a copy of the child list, so a change to the children during a save does not
    // disturb the loop.
    const QList<TFWObject *> items = ChildList();
    for (TFWObject *c : items)
        if (auto *o = qobject_cast<TPDObject *>(c))
            o->Save();
    if (m_deleted && m_deleted->ChildCount() > 0) {
        // An item removed and then put back (a re-import of the same rows) is
        // in the list again under its identifier: its row stays.
        QSet<TObjectID> kept;
        for (TFWObject *c : items)
            if (auto *o = qobject_cast<TPDObject *>(c); o && o->HasID())
                kept.insert(o->GetID());
        // Deleting each object takes it out of the holder, which ends the loop. With 5 and 7 in
        // the list and 5 and 9 in the holder, only row 9 is deleted, but both held objects are
        // freed. If a delete throws, that item and those after it stay for the next save.
        while (m_deleted->ChildCount() > 0) {
            TFWObject *c = m_deleted->Children(0);
            if (auto *o = qobject_cast<TPDObject *>(c); o && !kept.contains(o->GetID()))
                o->Delete();
            delete c;
        }
    }
    // Reached only when everything went through; a failed save leaves the mark as it was.
    TFWObject::SetModified(false);
}

bool TPDList::LocateByID(TObjectID ID, bool FromCurrent)
{
    // The current item is included in the search, and a position of -1 counts as 0. A failed
    // search does not move the cursor.
    const int start = FromCurrent ? qMax(0, CurrentIndex()) : 0;
    for (int i = start; i < Count(); ++i)
        if (static_cast<TPDObject *>(Children(i))->GetID() == ID) {
            SetCurrentIndex(i);
            return true;
        }
    return false;
}

bool TPDList::matches(TPDObject *item, const QStringList &fields, const QVariantList &values) const
{
    // A missing value compares as an invalid QVariant, because value(f) tolerates an index past
    // the end.
    for (int f = 0; f < fields.size(); ++f)
        if (CompareVariants(PropPathValue(item, fields.at(f)), values.value(f)) != 0)
            return false;
    return true;
}

namespace {
QVariantList keyValues(const QStringList &fields, const QVariant &KeyValues)
{
    // A single field may come with a bare value: 5 becomes the list {5}. Several fields need a
    // list in the same order.
    if (fields.size() == 1 && KeyValues.typeId() != QMetaType::QVariantList)
        return {KeyValues};
    return KeyValues.toList();
}
} // namespace

bool TPDList::Locate(const QString &KeyFields, const QVariant &KeyValues, bool FromCurrent)
{
    QStringList fields;
    ExtractFieldNames(KeyFields, fields);
    const QVariantList values = keyValues(fields, KeyValues);
    const int start = FromCurrent ? qMax(0, CurrentIndex()) : 0;
    for (int i = start; i < Count(); ++i)
        if (matches(Items(i), fields, values)) {
            SetCurrentIndex(i);
            return true;
        }
    return false;
}

QVariant TPDList::Lookup(const QString &KeyFields, const QVariant &KeyValues, const QString &ResultFields)
{
    QStringList fields;
    ExtractFieldNames(KeyFields, fields);
    const QVariantList values = keyValues(fields, KeyValues);
    // Unlike Locate, this leaves the cursor where it is.
    for (int i = 0; i < Count(); ++i) {
        TPDObject *o = Items(i);
        if (!matches(o, fields, values))
            continue;
        // Checked only once an item matches, so a search without a match returns an invalid value
        // and does not throw.
        if (ResultFields.isEmpty())
            throw EVeltraError(QStringLiteral("TPDList.Lookup: ResultFields is null"));
        QStringList res;
        ExtractFieldNames(ResultFields, res);
        if (res.size() == 1)
            return PropPathValue(o, res.first());
        QVariantList r;
        for (const QString &f : std::as_const(res))
            r.append(PropPathValue(o, f));
        return r;
    }
    return QVariant();
}

void TPDList::Sort(const QString &Fields, bool Descending)
{
    QList<TFWObject *> order = ChildList();
    std::stable_sort(order.begin(), order.end(), [&](TFWObject *a, TFWObject *b) {
        const int c = CompareByFields(a, b, Fields);
        // Descending swaps the comparison instead of reversing the result, so equal items keep
        // their order: B1, A, B2 becomes B1, B2, A.
        return Descending ? c > 0 : c < 0;
    });
    reorderChildren(order);
}

TPDList *CopyItemsFrom(TFWObject *Owner, TPDList *List, const QString &, int &Pos, const QMetaObject *PDClass)
{
    std::unique_ptr<TPDList> copies(TPDList::CreateFor(nullptr, Owner, PDClass, nullptr));
    // Pos advances only after a successful load. If one throws, the copies are freed and Pos stays
    // on the item that failed.
    for (; Pos < List->Count(); ++Pos)
        copies->New()->Load(List->Items(Pos)->GetID());
    return copies.release();
}
