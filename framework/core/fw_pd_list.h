#pragma once
// Typed lists of domain objects: filled by the mapper of their class, searched
// and sorted by property paths, and saved as a whole (removed items are kept
// until the save deletes their rows).
#include "fw_pd_object.h"
#include "veltra_error.h"
#include <memory>

class QSqlQuery;

class TPDList : public TFWObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPDList(TFWObject *AOwner = nullptr);
    ~TPDList() override;

    // Named constructors through a list class reference (nullptr: TPDList).
    static TPDList *CreateFor(const QMetaObject *ListClass, TFWObject *AOwner, const QMetaObject *PDClass, IDMObject *DM);
    static TPDList *CreateAll(const QMetaObject *ListClass, TFWObject *AOwner, const QMetaObject *PDClass);
    static TPDList *CreateWhere(const QMetaObject *ListClass, TFWObject *AOwner, const QMetaObject *PDClass,
                                const QString &Filter);
    static TPDList *CreateByFilterValues(const QMetaObject *ListClass, TFWObject *AOwner, const QMetaObject *PDClass,
                                         const QString &PropNames, const QVariant &Values);
    static QSqlQuery *OpenSQL(TDMSession *Session, const QMetaObject *PDClass, const QString &SQL, const QString &Name);

    // What the named constructors do after Create; CreateAll is virtual.
    virtual void LoadAll(const QMetaObject *PDClass);
    void LoadWhere(const QMetaObject *PDClass, const QString &Filter);
    void LoadByFilterValues(const QMetaObject *PDClass, const QString &PropNames, const QVariant &Values);
    void LoadFrom(const QMetaObject *PDClass, IDMObject *DM);

    IDMObject *DMObject(const QMetaObject *PDClass = nullptr) const;
    TDMSession *Session() const;
    const QMetaObject *PDClass() const { return m_pdClass; }
    void SetPDClass(const QMetaObject *c) { m_pdClass = c; }
    // The class used when a constructor gets no class: the typed lists give theirs.
    virtual const QMetaObject *DefaultPDClass() const { return &TPDObject::staticMetaObject; }

    int Count() const { return ChildCount(); }
    virtual TPDObject *Items(int Index);
    TPDObject *First() { return static_cast<TPDObject *>(ChildIterator().First()); }
    TPDObject *Next() { return static_cast<TPDObject *>(ChildIterator().Next()); }
    TPDObject *Prior() { return static_cast<TPDObject *>(ChildIterator().Prior()); }
    TPDObject *Last() { return static_cast<TPDObject *>(ChildIterator().Last()); }
    bool IsDone() const { return ChildIterator().IsDone(); }
    TPDObject *Current() const { return static_cast<TPDObject *>(ChildIterator().CurrentItem()); }
    int CurrentIndex() const { return ChildIterator().Position(); }
    void SetCurrentIndex(int Index) { ChildIterator().SetPosition(Index); }

    TPDObject *New();
    void Assign(TPDList *Source, bool Import, bool AsNew);
    void Append(TPDList *Source, bool Import);
    void AddCopy(TPDObject *Obj);

    void DeleteAt(int Index);
    void DeleteCurrent() { DeleteAt(CurrentIndex()); }
    void Delete(TPDObject *Obj);
    void DeleteList(TPDList *List);
    void Clear();
    void DeleteAll();
    void FreeAll();
    int DeletedCount() const;

    void SaveCurrent();
    virtual void Save();

    bool LocateByID(TObjectID ID, bool FromCurrent = false);
    bool Locate(const QString &KeyFields, const QVariant &KeyValues, bool FromCurrent = false);
    QVariant Lookup(const QString &KeyFields, const QVariant &KeyValues, const QString &ResultFields);
    void Sort(const QString &Fields, bool Descending = false);

    void SetParent(TFWObject *P) override;
    void ChildAdded(TFWObject *Child) override;
    void ChildRemoved(TFWObject *Child) override;

    TPDNotifyEvent OnNotify;

signals:
    // Every notification of OnNotify, for any number of listeners (the
    // models over the list): an item added by New, changed, or deleted.
    void ItemNotified(TPDObject *Obj, int Code);

protected:
    void ItemNotify(TFWObject *Sender, TPDObject *Obj, int Code);
    // Shared by the named constructors: makes the list, then lets Load fill it.
    static TPDList *make(const QMetaObject *ListClass, TFWObject *AOwner);
    QString className() const { return QString::fromLatin1(metaObject()->className()); }

private:
    bool matches(TPDObject *item, const QStringList &fields, const QVariantList &values) const;
    TPDObject *itemFor(const TPDObject *Obj);
    void cacheSession();
    TFWObject *deletedHolder();

    const QMetaObject *m_pdClass = nullptr;
    TFWObject *m_deleted = nullptr;
    TDMSession *m_session = nullptr;
};

// A new list of PDClass under Owner with, for every item of List from Pos to
// its end, a fresh PDClass object loaded by that item's identifier; Pos is left
// at the end of List. Fields is not used: callers pass the field their list is
// sorted on and group the copies themselves.
TPDList *CopyItemsFrom(TFWObject *Owner, TPDList *List, const QString &Fields, int &Pos, const QMetaObject *PDClass);

// Typed access for the list of one domain class: class TpdOrgList : public TPDListT<TpdOrg>.
template <class T> class TPDListT : public TPDList
{
public:
    explicit TPDListT(TFWObject *AOwner = nullptr) : TPDList(AOwner) { SetPDClass(&T::staticMetaObject); }
    const QMetaObject *DefaultPDClass() const override { return &T::staticMetaObject; }
    T *Items(int Index) override { return static_cast<T *>(TPDList::Items(Index)); }
    T *Current() const { return static_cast<T *>(TPDList::Current()); }
    T *New() { return static_cast<T *>(TPDList::New()); }
    T *First() { return static_cast<T *>(TPDList::First()); }
    T *Next() { return static_cast<T *>(TPDList::Next()); }
    T *Last() { return static_cast<T *>(TPDList::Last()); }
};

// Typed named constructors: TPDListCreate<TpdOrgList>::All(owner).
template <class L> struct TPDListCreate
{
    static L *All(TFWObject *AOwner, const QMetaObject *PDClass = nullptr)
    {
        return static_cast<L *>(TPDList::CreateAll(&L::staticMetaObject, AOwner, PDClass));
    }
    static L *Where(TFWObject *AOwner, const QString &Filter, const QMetaObject *PDClass = nullptr)
    {
        return static_cast<L *>(TPDList::CreateWhere(&L::staticMetaObject, AOwner, PDClass, Filter));
    }
    static L *ByFilterValues(TFWObject *AOwner, const QString &PropNames, const QVariant &Values,
                             const QMetaObject *PDClass = nullptr)
    {
        return static_cast<L *>(TPDList::CreateByFilterValues(&L::staticMetaObject, AOwner, PDClass, PropNames, Values));
    }
    static L *Empty(TFWObject *AOwner)
    {
        return static_cast<L *>(TPDList::CreateFor(&L::staticMetaObject, AOwner, nullptr, nullptr));
    }
    // A list filled from the rows that Open leaves on the mapper of the list's
    // class (or of PDClass), reached through the mapper's query interface Q
    // (named Interface).
    template <class Q, class F>
    static L *Opened(TFWObject *AOwner, const char *Interface, F &&Open, const QMetaObject *PDClass = nullptr)
    {
        std::unique_ptr<L> l(Empty(AOwner));
        const QMetaObject *c = PDClass ? PDClass : l->DefaultPDClass();
        IDMObject *dm = l->DMObject(c);
        auto *q = dynamic_cast<Q *>(dm);
        if (!q)
            throw EVeltraError(QLatin1String(L::staticMetaObject.className()) + QStringLiteral(": the mapper has no ") +
                               QLatin1String(Interface));
        Open(q);
        l->LoadFrom(c, dm);
        return l.release();
    }
};
