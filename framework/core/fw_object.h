#pragma once
// The composite base object of the framework, its iterator, the sorted keyed
// arrays and the enumeration value.
#include "fw_types.h"
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class TFWObject;
using TNotifyEvent = std::function<void(TFWObject *Sender)>;

// An event handler slot that costs one pointer until a handler is set: most
// objects never get one, and a list of 100,000 rows should not carry an empty
// std::function in each. Set it as a std::function (a lambda, or nullptr to
// clear), test it as a bool, call it as the handler.
template <class Signature> class TEvent;
template <class R, class... Args> class TEvent<R(Args...)>
{
public:
    using Function = std::function<R(Args...)>;

    TEvent() = default;
    TEvent(const TEvent &Other) { *this = Other; }
    TEvent &operator=(const TEvent &Other)
    {
        if (this != &Other)
            m_f = Other.m_f ? std::make_unique<Function>(*Other.m_f) : nullptr;
        return *this;
    }
    TEvent &operator=(std::nullptr_t)
    {
        m_f.reset();
        return *this;
    }
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TEvent>>> TEvent &operator=(F &&Handler)
    {
        Function f(std::forward<F>(Handler));
        m_f = f ? std::make_unique<Function>(std::move(f)) : nullptr;
        return *this;
    }
    explicit operator bool() const { return m_f != nullptr; }
    R operator()(Args... args) const { return (*m_f)(std::forward<Args>(args)...); }

private:
    std::unique_ptr<Function> m_f;
};

// A position over a list the iterator does not own. The position may stand one
// before the first item (-1) or one past the last (Count).
class TListIterator
{
public:
    explicit TListIterator(const QList<TFWObject *> *list) : m_list(list) {}

    TFWObject *First();
    TFWObject *Last();
    TFWObject *Next();
    TFWObject *Prior();
    bool IsDone() const;
    TFWObject *CurrentItem() const;
    int Position() const { return m_pos; }
    void SetPosition(int pos) { m_pos = pos; }

private:
    enum State { OnItem = 0, BeforeFirst = 1, PastLast = 2, Empty = 3 };
    State step(int delta);
    const QList<TFWObject *> *m_list;
    int m_pos = 0;
};

// Root of the framework's classes. It derives from QObject for the meta-object
// only (published properties, class references, virtual constructors); the
// ownership tree is its own, ordered, with the hooks below.
class TFWObject : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFWObject(TFWObject *AParent = nullptr);
    ~TFWObject() override;

    TFWObject *Parent() const { return m_parent; }
    int ChildCount() const { return m_children.size(); }
    TFWObject *Children(int Index) const;
    const QList<TFWObject *> &ChildList() const { return m_children; }
    TListIterator &ChildIterator() { return m_iterator; }
    const TListIterator &ChildIterator() const { return m_iterator; }

    virtual bool GetModified() const { return m_modified; }
    virtual void SetParent(TFWObject *P);
    virtual void ChildAdded(TFWObject *Child) {}
    virtual void ChildRemoved(TFWObject *Child) {}
    virtual TFWObject *AddChild(TFWObject *Child);
    virtual TFWObject *RemoveChild(TFWObject *Child);
    virtual void SetModified(bool Value);

    bool Modified() const { return GetModified(); }
    void FreeChildren();
    int IndexOfChild(const TFWObject *Child) const { return m_children.indexOf(const_cast<TFWObject *>(Child)); }

    // First object up the parent chain (this one included) of class T.
    template <class T> T *FindUp()
    {
        for (TFWObject *p = this; p; p = p->m_parent)
            if (auto t = qobject_cast<T *>(p))
                return t;
        return nullptr;
    }

    TEvent<void(TFWObject *Sender)> OnChange;
    bool SkipCopy = false;

protected:
    // Moves a child to another position of the children list (used by sorting).
    void reorderChildren(const QList<TFWObject *> &order);

private:
    TFWObject *m_parent = nullptr;
    QList<TFWObject *> m_children;
    TListIterator m_iterator;
    bool m_modified = false;
};

// Keyed arrays: one list sorted ascending by key, binary search, and the
// index of the last key found remembered.
template <class K, class V> class TKeyedArray
{
public:
    int Count() const { return int(m_items.size()); }
    const K &KeyAt(int i) const { return m_items[size_t(i)].first; }
    const V &ValueAt(int i) const { return m_items[size_t(i)].second; }

protected:
    struct Pos { bool found; int index; };

    Pos find(const K &key) const
    {
        if (m_cached >= 0 && m_cached < Count() && m_items[size_t(m_cached)].first == key)
            return {true, m_cached};
        m_cached = -1;
        int lo = 0, hi = Count() - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const K &k = m_items[size_t(mid)].first;
            if (key < k)
                hi = mid - 1;
            else if (k < key)
                lo = mid + 1;
            else {
                m_cached = mid;
                return {true, mid};
            }
        }
        return {false, lo};
    }

    std::vector<std::pair<K, V>> m_items;
    mutable int m_cached = -1;
};

// Keyed array that owns its objects: freed when replaced, removed or cleared.
template <class K, class T> class TOwningKeyedArray : public TKeyedArray<K, T *>
{
    using Base = TKeyedArray<K, T *>;

public:
    TOwningKeyedArray() = default;
    TOwningKeyedArray(const TOwningKeyedArray &) = delete;
    TOwningKeyedArray &operator=(const TOwningKeyedArray &) = delete;
    ~TOwningKeyedArray() { Clear(); }

    T *Get(const K &key) const
    {
        const auto p = this->find(key);
        return p.found ? this->m_items[size_t(p.index)].second : nullptr;
    }

    void Put(const K &key, T *value)
    {
        const auto p = this->find(key);
        if (p.found) {
            T *&slot = this->m_items[size_t(p.index)].second;
            if (value) {
                if (slot != value)
                    delete slot;
                slot = value;
            } else {
                delete slot;
                this->m_items.erase(this->m_items.begin() + p.index);
                this->m_cached = -1;
            }
        } else if (value) {
            this->m_items.insert(this->m_items.begin() + p.index, {key, value});
        }
    }

    void Remove(const K &key) { Put(key, nullptr); }

    // Takes the value out without freeing it.
    T *Take(const K &key)
    {
        const auto p = this->find(key);
        if (!p.found)
            return nullptr;
        T *v = this->m_items[size_t(p.index)].second;
        this->m_items.erase(this->m_items.begin() + p.index);
        this->m_cached = -1;
        return v;
    }

    void Clear()
    {
        while (!this->m_items.empty()) {
            T *v = this->m_items.back().second;
            this->m_items.pop_back();
            delete v;
        }
        this->m_cached = -1;
    }
};

// Identifier -> owned object (the identity cache of a mapper).
template <class T = TFWObject> using TSparseOIDArray = TOwningKeyedArray<TObjectID, T>;
// Text (ordinal, case-sensitive) -> owned object (the mapper table of a session).
template <class T = TFWObject> using TSparseStringArray = TOwningKeyedArray<QString, T>;

// Text -> class reference, not owned (the class table of the mapper factory).
class TSparseStringCArray : public TKeyedArray<QString, const QMetaObject *>
{
public:
    const QMetaObject *Get(const QString &key) const;
    void Put(const QString &key, const QMetaObject *value);
    void Clear() { m_items.clear(); m_cached = -1; }
};

// Text -> text; an empty text stands for "absent".
class TStringHash : public TKeyedArray<QString, QString>
{
public:
    virtual ~TStringHash() = default;
    QString Get(const QString &key) const;
    void Put(const QString &key, const QString &value);
    void Clear() { m_items.clear(); m_cached = -1; }
};

// An enumeration value held by domain objects.
class TPickObject : public TFWObject
{
    Q_OBJECT
    Q_PROPERTY(int ValueIndex READ ValueIndex WRITE SetValueIndex)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
public:
    Q_INVOKABLE explicit TPickObject(TFWObject *AOwner = nullptr);
    static TPickObject *CreateByNames(TFWObject *AOwner, const QStringList &Names);

    int ValueIndex() const { return m_valueIndex; }
    void SetValueIndex(int Value);
    QString Name() const;
    void SetName(const QString &Value);
    const QStringList &Names() const { return m_names; }

    std::function<void(int OldIndex, int NewIndex)> OnSetName;

private:
    QStringList m_names;
    int m_valueIndex = 0;
};
