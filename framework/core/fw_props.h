#pragma once
// One line per persistent property of a domain class. moc expands these, so a
// line gives the published property, its getter, its setter through the typed
// field setters of TPDObject (which mark the object modified), the member, and
// for dates and times the kind beside the property, so a date can never turn
// into a plain number unnoticed.
//
// Put them right after Q_OBJECT, then `public:`:
//
//   class TpdRoom : public TPDObject {
//       Q_OBJECT
//       V_STR(Name)
//       V_DATE(Dat)
//       V_LINK(TpdBuilding, Building)
//   public:
//       ...
//
// A property whose setter has logic of its own keeps the long form.
#include <QtGlobal>

// A cached referenced object that frees itself with its owner, so that a class
// needs no destructor only to free its links. It is deleted before the owner's
// base part is destroyed, as an explicit delete in the destructor would be.
template <class T> class TLinkCache
{
public:
    TLinkCache() = default;
    ~TLinkCache() { delete m_obj; }
    TLinkCache(const TLinkCache &) = delete;
    TLinkCache &operator=(const TLinkCache &) = delete;

    T *&Ptr() { return m_obj; }
    T *Get() const { return m_obj; }
    void Free() { delete m_obj; m_obj = nullptr; }

private:
    T *m_obj = nullptr;
};

#define V_FIELD_(Type, ArgType, Name, Setter, Init)                                                  \
    Q_PROPERTY(Type Name READ Name WRITE Set##Name)                                                  \
public:                                                                                              \
    Type Name() const { return m_##Name; }                                                           \
    void Set##Name(ArgType v) { Setter(m_##Name, v); }                                               \
                                                                                                     \
private:                                                                                             \
    Type m_##Name = Init;

#define V_STR(Name) V_FIELD_(QString, const QString &, Name, SetStrField, QString())
#define V_INT(Name) V_FIELD_(int, int, Name, SetIntField, 0)
#define V_FLOAT(Name) V_FIELD_(double, double, Name, SetFloatField, 0)
#define V_BOOL(Name) V_FIELD_(bool, bool, Name, SetBoolField, false)
// A 64-bit whole number: an identifier to the mappers and the windows.
#define V_ID(Name) V_FIELD_(qint64, qint64, Name, SetIDField, 0)

// Dates and times are TDateTime (days since 30.12.1899, 0 for none); the kind
// tells the mappers, editors and exports which part counts.
#define V_DATETIME_KIND_(Name, Kind)                                                                 \
    Q_CLASSINFO("Type." #Name, Kind)                                                                 \
    V_FIELD_(double, double, Name, SetDateField, 0)
#define V_DATE(Name) V_DATETIME_KIND_(Name, "TDate")
#define V_DATETIME(Name) V_DATETIME_KIND_(Name, "TDateTime")
#define V_TIME(Name) V_DATETIME_KIND_(Name, "TTime")

// A reference: the identifier property NameID and the object property Name,
// loaded on first use and never null. Setting the identifier drops the cached
// object and marks the owner modified. The identifier read is that of the
// loaded object when there is one, so that a reference object re-pointed by a
// code typed into it, or saved meanwhile, is followed.
#define V_LINK(Class, Name) V_LINK_AS(Class, Name, Name##ID)
// The same with the identifier property named IdName ("UserGetId").
#define V_LINK_AS(Class, Name, IdName)                                                               \
    Q_PROPERTY(qint64 IdName READ IdName WRITE Set##IdName)                                          \
    Q_PROPERTY(Class *Name READ Name)                                                                \
public:                                                                                              \
    qint64 IdName() const { return m_##Name.Get() ? m_##Name.Get()->GetID() : m_##IdName; }         \
    void Set##IdName(qint64 v) { SetLinkedID(m_##IdName, m_##Name.Ptr(), v); }                      \
    Class *Name() { return GetLinkedObject(m_##Name.Ptr(), m_##IdName); }                           \
                                                                                                     \
private:                                                                                             \
    qint64 m_##IdName = 0;                                                                           \
    TLinkCache<Class> m_##Name;
