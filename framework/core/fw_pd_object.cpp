/*
 * Ties domain objects to their stored rows and reaches their published properties by name. An
 * object finds its session by walking up its parents, takes a mapper from that session on first
 * need, and loads, saves, deletes and assigns through it; setters mark the object modified, and
 * Save skips an unmodified one. Import uses the same calls: it looks for an existing object by its
 * code, settles a conflict, then goes down into child objects and lists. The free functions hold
 * process-wide state (factories, class registry, instance set, import handlers) and resolve
 * property paths and compare variants.
 */
#include "fw_pd_object.h"
#include "fw_dm_object.h"
#include "fw_functions.h"
#include "fw_pd_list.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <cstdio>

namespace {

QString clsName(const QObject *o) { return QString::fromLatin1(o->metaObject()->className()); }

// ---- instance counting: live objects are kept, counts per class made on demand
struct InstanceCounter
{
    // Only objects constructed while this is true enter the set, so the figures cover the time
    // since counting was last switched, not the whole process.
    bool on = false;
    QSet<const TPDObject *> live;
};
InstanceCounter &counter()
{
    static InstanceCounter c;
    return c;
}

bool g_importTrace = false;
TImportTraceSink g_traceSink;
TImportConflictHandler g_conflictHandler;
TImportMatchHandler g_matchHandler;

void trace(const QString &line)
{
    if (!g_importTrace)
        return;
    if (g_traceSink)
        g_traceSink(line);
    else
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
}

// ---- class factories and prototypes
QHash<const QMetaObject *, std::function<TFWObject *(TFWObject *)>> &factories()
{
    // A local static is built on the first call, so a registration that runs during static
    // initialisation already finds the table.
    static QHash<const QMetaObject *, std::function<TFWObject *(TFWObject *)>> f;
    return f;
}

// ---- domain-class registry
struct PDRegistry
{
    // Held for each access to the two containers below. The registry functions hand out copies or
    // class pointers, so nothing refers into the containers once the lock is released.
    QMutex lock;
    QList<const QMetaObject *> classes;
    QHash<QString, QString> captions;
};
PDRegistry &registry()
{
    static PDRegistry r;
    return r;
}

bool isArray(const QVariant &v) { return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList; }

// Bool and the character types count as numbers too, so true compares equal to 1 and false passes
// for an empty code in ReloadByKod.
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isIntegral(const QVariant &v)
{
    return isNumeric(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

} // namespace

// ---- property kinds

QString PropTypeName(const QMetaObject *cls, const QMetaProperty &prop)
{
    // A class info named "Type." plus the property name overrides the C++ type. This gives a date
    // kept as a double a kind of its own; without such an entry a 64-bit integer is reported as an
    // identifier and the rest by their Qt type name.
    const QByteArray key = QByteArrayLiteral("Type.") + prop.name();
    const int i = cls->indexOfClassInfo(key.constData());
    if (i >= 0)
        return QString::fromLatin1(cls->classInfo(i).value());
    if (prop.metaType().id() == QMetaType::LongLong)
        return QStringLiteral("TObjectID");
    return QString::fromLatin1(prop.metaType().name());
}

// Checks each "Type.X" class info, inherited ones included: X must be a property of type double. A
// misspelt X would otherwise go unnoticed, because PropTypeName would simply not find the entry
// and would answer "double".
void CheckPropTypes(const QMetaObject *cls)
{
    for (int i = 0; i < cls->classInfoCount(); ++i) {
        const QMetaClassInfo ci = cls->classInfo(i);
        if (qstrncmp(ci.name(), "Type.", 5) != 0)
            continue;
        // Skips the five characters of "Type.", so "Type.Start" leaves "Start".
        const char *prop = ci.name() + 5;
        const int p = cls->indexOfProperty(prop);
        if (p < 0 || cls->property(p).metaType().id() != QMetaType::Double)
            throw EVeltraError(QStringLiteral("%1: the kind %2 names no date property %3")
                                   .arg(QLatin1String(cls->className()), QLatin1String(ci.value()),
                                        QLatin1String(prop)));
    }
}

QString PropTypeName(const QMetaObject *cls, const char *propName)
{
    const int i = cls->indexOfProperty(propName);
    return i < 0 ? QString() : PropTypeName(cls, cls->property(i));
}

// ---- TPDObject

TPDObject::TPDObject(TFWObject *AOwner) : TFWObject(AOwner)
{
    // Finds the session first, so that the parent told below can already ask this object for it.
    cacheSession();
    // The base constructor announced a bare object; the parent sees the domain object now.
    if (Parent())
        Parent()->ChildAdded(this);
    if (counter().on)
        counter().live.insert(this);
    m_linked = false;
    NotifyState(ncCreated);
}

TPDObject::~TPDObject()
{
    if (counter().on)
        counter().live.remove(this);
}

// A registered factory wins over the meta-object constructor. The lookup is by the exact class, so
// a factory registered for a base class does not serve its descendants. Without a factory the
// class needs an invokable constructor taking TFWObject*, and it must descend from TFWObject,
// since the cast at the end is unchecked.
TFWObject *CreateFWObject(const QMetaObject *Class, TFWObject *AOwner)
{
    if (!Class)
        throw EVeltraError(QStringLiteral("CreateFWObject: no class"));
    const auto it = factories().constFind(Class);
    if (it != factories().constEnd())
        return it.value()(AOwner);
    QObject *o = Class->newInstance(Q_ARG(TFWObject *, AOwner));
    if (!o)
        throw EVeltraError(QStringLiteral("%1 has no constructor (TFWObject*)").arg(QLatin1String(Class->className())));
    return static_cast<TFWObject *>(o);
}

TFWFactory FactoryOf(const QMetaObject *Class)
{
    if (Class) {
        const auto it = factories().constFind(Class);
        if (it != factories().constEnd())
            return it.value();
    }
    // The class is looked up again when the function is called, so a factory registered after this
    // point still takes effect. A null class also gets this function, and it throws on use rather
    // than here.
    return [Class](TFWObject *AOwner) { return CreateFWObject(Class, AOwner); };
}

void RegisterFactory(const QMetaObject *Class, std::function<TFWObject *(TFWObject *)> Factory)
{
    factories().insert(Class, std::move(Factory));
}

// A class counts as inheriting from itself; a null Class gives false unless there is nothing to
// walk, which is the same answer.
bool InheritsClass(const QMetaObject *Class, const QMetaObject *Base)
{
    for (const QMetaObject *m = Class; m; m = m->superClass())
        if (m == Base)
            return true;
    return false;
}

// Makes one instance per class on first request and keeps it for the rest of the process, so
// callers must neither delete nor change it.
const TPDObject *PDClassPrototype(const QMetaObject *PDClass)
{
    static QHash<const QMetaObject *, TPDObject *> prototypes;
    auto it = prototypes.find(PDClass);
    if (it == prototypes.end()) {
        // Under a bare session of its own, so that classes which make owned lists
        // in their constructors can be made too; it never reaches a database.
        static TDMSession *prototypeSession = new TDMSession(nullptr);
        auto *o = static_cast<TPDObject *>(CreateFWObject(PDClass, prototypeSession));
        // Stored only after construction succeeded: a constructor that throws leaves no entry, and
        // the next request tries again.
        it = prototypes.insert(PDClass, o);
    }
    return it.value();
}

TPDObject *TPDObject::Create(const QMetaObject *PDClass, TFWObject *AOwner)
{
    return static_cast<TPDObject *>(CreateFWObject(PDClass, AOwner));
}

// Returns an object the caller can rely on having found. The unique_ptr frees the half-made object
// when loading throws. An ID of 0 is allowed and gives an object with default values.
TPDObject *TPDObject::CreateById(const QMetaObject *PDClass, TFWObject *AOwner, TObjectID ID)
{
    std::unique_ptr<TPDObject> o(Create(PDClass, AOwner));
    o->Load(ID);
    // Load sets the identifier before the mapper runs, so a zero here means that loading took it
    // away again: the row was not found.
    if (ID != 0 && o->GetID() == 0)
        throw EVeltraError(QStringLiteral("%1.CreateById(%2) object not found").arg(clsName(o.get())).arg(ID));
    return o.release();
}

// The result of the lookup is not passed on: an object comes back whether or not the code was
// found, and the caller has to look at its contents.
TPDObject *TPDObject::CreateByKodValue(const QMetaObject *PDClass, TFWObject *AOwner, const QVariant &Value)
{
    std::unique_ptr<TPDObject> o(Create(PDClass, AOwner));
    o->LoadByKodValue(Value);
    return o.release();
}

TPDObject *TPDObject::CreateByFilterValues(const QMetaObject *PDClass, TFWObject *AOwner, const QString &PropNames,
                                           const QVariant &Values)
{
    std::unique_ptr<TPDObject> o(Create(PDClass, AOwner));
    o->LoadByFilterValues(PropNames, Values);
    return o.release();
}

void TPDObject::cacheSession()
{
    TDMSession *s = nullptr;
    for (TFWObject *p = Parent(); p; p = p->Parent())
        if ((s = qobject_cast<TDMSession *>(p)))
            break;
    // The mapper was obtained from the old session, so it is dropped when the session changes;
    // DMObjectInstance fetches another on the next use.
    if (s != m_session)
        m_dm = nullptr;
    m_session = s;
}

void TPDObject::SetParent(TFWObject *P)
{
    // The base class must take the new parent first, because cacheSession starts its walk from
    // Parent().
    TFWObject::SetParent(P);
    cacheSession();
}

// By default the code is the identifier as text. LoadByKodValue and the import rely on this form,
// and DoCopyFrom tests for it to learn whether a class has a code of its own.
void TPDObject::GetKodValue(QVariant &Value) const { Value = IDToStr(GetID()); }

bool TPDObject::GetPropertyCaption(const QString &PropName, QString &Caption) const
{
    if (PropName.compare(QLatin1String("Owner"), Qt::CaseInsensitive) == 0) {
        Caption = QStringLiteral("Владелец");
        return true;
    }
    if (PropName.compare(QLatin1String("ChangeTime"), Qt::CaseInsensitive) == 0) {
        Caption = QStringLiteral("Время изменения");
        return true;
    }
    return false;
}

TDMSession *TPDObject::Session() const
{
    if (!m_session)
        throw EVeltraError(clsName(this) + QStringLiteral(".Session is nil"));
    return m_session;
}

// Asks the session for the mapper once and keeps it until cacheSession sees another session.
// Throws without a session, so loading, saving and assigning all need one.
TDMObject *TPDObject::DMObjectInstance()
{
    if (!m_dm) {
        if (!m_session)
            throw EVeltraError(clsName(this) + QStringLiteral(".Cannot get DMObject if Session=nil"));
        m_dm = m_session->GetDMObjectByObject(this);
    }
    return m_dm;
}

IDMObject *TPDObject::DMObject() { return DMObjectInstance(); }

void TPDObject::NotifyState(int Code)
{
    if (OnNotify)
        OnNotify(this, this, Code);
}

void TPDObject::SetModified(bool Value)
{
    // Values put in by a load go through the same setters; they must not mark the object as
    // changed or replace its stored change time and owner.
    if (m_loading)
        return;
    TFWObject::SetModified(Value);
    if (Value) {
        m_changeTime = dt::now();
        // With KeepOwner an owner once set stays; an empty one is still filled in. Otherwise the
        // last user to change the object becomes its owner, which needs a session.
        if (!(KeepOwner() && !m_owner.isEmpty())) {
            // Each setter passes here: the user's name already held is not
            // taken again (a shared text is counted in and out atomically).
            const QString &user = Session()->UserName;
            if (m_owner.constData() != user.constData() || m_owner.size() != user.size())
                m_owner = user;
        }
        NotifyState(ncModified);
    }
}

bool TPDObject::SetIntField(int &Field, int Value, bool IsKod) { return storeIfChanged(Field, Value, IsKod, Field == Value); }

bool TPDObject::SetFloatField(double &Field, double Value, bool IsKod)
{
    // The value is rounded before it is stored, and the old value is rounded the same way for the
    // comparison, so a difference that rounding removes does not mark the object modified.
    const double v = fwRoundTo(6, Value);
    return storeIfChanged(Field, v, IsKod, fwRoundTo(6, Field) == v);
}

bool TPDObject::SetStrField(QString &Field, const QString &Value, bool IsKod)
{
    return storeIfChanged(Field, Value, IsKod, Field == Value);
}

bool TPDObject::SetDateField(TDateTime &Field, TDateTime Value, bool IsKod)
{
    return storeIfChanged(Field, Value, IsKod, Field == Value);
}

bool TPDObject::SetBoolField(bool &Field, bool Value, bool IsKod)
{
    return storeIfChanged(Field, Value, IsKod, Field == Value);
}

bool TPDObject::SetIDField(TObjectID &Field, TObjectID ID)
{
    if (Field == ID)
        return false;
    Field = ID;
    SetModified(true);
    return true;
}

void TPDObject::GetLinkedObjectImpl(const QMetaObject *PDClass, TPDObject *&Cache, TObjectID ID)
{
    if (!Cache) {
        // Created with this object as owner, so the linked object finds its session through this
        // one. A zero ID leaves it as constructed, without a load.
        Cache = Create(PDClass, this);
        Cache->m_linked = true;
        if (ID != 0)
            Cache->Load(ID);
    } else if (ID != 0 && !Cache->GetModified() && Cache->GetID() == ID) {
        Cache->Load(ID);
    }
}

// Points a linked object at another row by its code. An empty text or a numeric zero empties the
// link, an array never counts as empty, and a code that is not found aborts. The parent is marked
// modified and OnKodReload runs only after success, since the link is part of the parent's data.
bool TPDObject::ReloadByKod(const QVariant &Value)
{
    if (!IsLinkedIdle())
        return false;
    bool empty = false;
    if (!isArray(Value)) {
        if (Value.typeId() == QMetaType::QString)
            empty = Value.toString().isEmpty();
        else if (isNumeric(Value))
            empty = Value.toDouble() == 0;
    }
    if (empty) {
        Reset();
        // Clearing the link is no edit of the linked object itself; without this line the parent's
        // save could try to write an empty row for it.
        SetModified(false);
    } else if (!LoadByKodValue(Value)) {
        throw EAbort();
    }
    if (auto *p = qobject_cast<TPDObject *>(Parent()))
        p->SetModified(true);
    if (OnKodReload)
        OnKodReload();
    return true;
}

void TPDObject::Load(TObjectID ID)
{
    IDMObject *dm = DMObject();
    if (!dm)
        throw EVeltraError(clsName(this) + QStringLiteral(".Load: no IDMObject assigned!"));
    if (ID != 0) {
        // The change time belongs to the row held before; it is kept only when the same row is
        // read again.
        if (ID != m_id)
            m_changeTime = 0;
        // The mapper receives just the object, so the identifier has to be in place before the
        // call.
        m_id = ID;
        dm->Load(this);
    } else {
        Reset();
    }
    SetModified(false);
}

// Treats the code as an identifier, which suits the default KodValue. Holding "5" and asked for
// 17, it loads row 17 and then compares "17" with 17, which are equal. Asked for "abc", StrToID
// gives 0, Load resets the object, and "0" against "abc" yields false. A failed lookup therefore
// does not leave the former contents in place.
bool TPDObject::LoadByKodValue(const QVariant &Value)
{
    if (CompareVariants(KodValue(), Value) == 0)
        return true;
    Load(StrToID(Value.toString()));
    return CompareVariants(KodValue(), Value) == 0;
}

bool TPDObject::LoadByFilterValues(const QString &PropNames, const QVariant &Values)
{
    IDMObject *dm = DMObject();
    // Prepares the query in the mapper; Fetch then reads its result into this object, so the two
    // calls belong together.
    dm->CreateByFilterValues(PropNames, Values);
    return dm->Fetch(this);
}

void TPDObject::Save()
{
    IDMObject *dm = DMObject();
    if (!dm)
        throw EVeltraError(clsName(this) + QStringLiteral(".Save: no IDMObject assigned!"));
    // Returns before the children are visited: a changed child is saved from here only when this
    // object is marked modified too.
    if (!GetModified())
        return;
    m_saving = true;
    try {
        // Children go first; if one of them throws, this object's own row is not written and it
        // stays modified.
        SaveChildren();
        dm->Save(this, false);
        SetModified(false);
    } catch (...) {
        m_saving = false;
        throw;
    }
    m_saving = false;
}

void TPDObject::SaveChildren()
{
    // Save calls this with the flag already set, so the former value is put back instead of false;
    // otherwise the flag would be down while the own row is written.
    const bool was = m_saving;
    m_saving = true;
    auto back = qScopeGuard([&] { m_saving = was; });
    // Works on a copy of the list, so that a save which adds or removes children does not disturb
    // the loop.
    const QList<TFWObject *> children = ChildList();
    for (TFWObject *c : children) {
        if (auto *o = qobject_cast<TPDObject *>(c))
            o->Save();
        else if (auto *l = qobject_cast<TPDList *>(c))
            l->Save();
    }
}

void TPDObject::SaveKeepModified()
{
    const bool was = GetModified();
    Save();
    // When the object was modified, this counts as a fresh change: time and owner are stamped
    // again and ncModified is announced.
    SetModified(was);
}

void TPDObject::Delete()
{
    // Listeners are told first, while the row still exists, and also for an object that was never
    // stored. The object itself is not freed.
    NotifyState(ncDeleted);
    if (HasID())
        DMObject()->Delete(this);
}

int TPDObject::Lock() { return HasID() ? DMObject()->Lock(this) : 0; }

void TPDObject::Assign(const TPDObject *Source) { AssignTyped(Source, Source->metaObject()); }

void TPDObject::AssignTyped(const TPDObject *Source, const QMetaObject *TypeInfo)
{
    const TObjectID own = m_id;
    DMObject()->Assign(this, Source, TypeInfo);
    // Only the contents are taken over: the target goes on standing for its own row whatever the
    // mapper copied.
    m_id = own;
}

// The copy belongs to the session, not to this object's parent. Unlike AssignTyped, nothing here
// puts an identifier back, so the mapper's Assign decides what the copy holds.
TPDObject *TPDObject::Clone() const
{
    auto *self = const_cast<TPDObject *>(this);
    TPDObject *c = Create(metaObject(), Session());
    try {
        self->DMObject()->Assign(c, this, metaObject());
    } catch (...) {
        delete c;
        throw;
    }
    return c;
}

// Takes the values of a newly constructed object, so constructor defaults return rather than plain
// zeros. The identifier is not preserved here, and Load(0) relies on that.
void TPDObject::Reset()
{
    std::unique_ptr<TPDObject> fresh(Create(metaObject(), Session()));
    DMObject()->Assign(this, fresh.get(), metaObject());
}

void TPDObject::CopyFrom(TPDObject *Source, bool Import, bool AsNew)
{
    DoCopyFrom(Source, Source->metaObject(), Import, false, AsNew);
}

void TPDObject::DoCopyFrom(TPDObject *Source, const QMetaObject *TypeInfo, bool Import, bool SkipLists, bool AsNew)
{
    // Lowers m_copying on each of the many ways out below, exceptions included.
    struct Flag
    {
        bool &f;
        explicit Flag(bool &x) : f(x) { f = true; }
        ~Flag() { f = false; }
    } copying(m_copying);

    IDMObject *dm = DMObject();
    // A plain copy first reads the source's row, if it has one, and then lays the source's current
    // values over it, unsaved edits included.
    if (!Import) {
        if (Source->HasID())
            Load(Source->GetID());
        dm->Assign(this, Source, TypeInfo);
        return;
    }
    if (!Source->HasID()) {
        dm->Assign(this, Source, TypeInfo);
        return;
    }

    const QString srcClass = clsName(Source);
    const QVariant code = Source->KodValue();
    const bool codeIsArray = isArray(code);
    if (!codeIsArray)
        trace(srcClass + QStringLiteral("_LoadByKodValue_") + code.toString());
    bool found = false;
    // An empty code or "0" names no object, so it is not searched for; an array is passed on
    // without this test.
    if (codeIsArray || (!code.toString().isEmpty() && code.toString() != QLatin1String("0")))
        found = LoadByKodValue(code);
    if (!found) {
        trace(srcClass + QStringLiteral("_not Loaded"));
        const QVariant own = KodValue();
        // The second try by identifier is only for classes with a code of their own. Where the
        // code is the identifier, as with "42" for row 42, the lookup above has already tried it.
        if (isArray(own) || own.toString() != IDToStr(GetID()))
            Load(Source->GetID());
    }

    if (HasID()) {
        TDMObject *mapper = DMObjectInstance();
        // 0 means undecided and leads to the handler, or to 1 when there is none. 1 leaves the
        // existing object as it is, 2 overwrites it and its children, 3 first obtains another
        // identifier and then goes on as 2.
        int answer = mapper->ImportMode();
        if (answer == 0) {
            answer = 1;
            if (g_conflictHandler) {
                bool remember = false;
                answer = g_conflictHandler(this, Source, remember);
                if (remember)
                    mapper->SetImportMode(answer);
            }
        }
        if (answer == 3) {
            // Saving an empty object is the way to obtain a new identifier; the object is then
            // only needed for that number.
            std::unique_ptr<TPDObject> fresh(Create(metaObject(), Session()));
            dm->Save(fresh.get(), false);
            dm->SetID(this, fresh->GetID());
            answer = 2;
        }
        if (answer == 2) {
            Assign(Source);
            CopyChildren(Source, TypeInfo, SkipLists, false);
        }
        return;
    }

    // No existing object was found. As a new one, it takes the values but keeps its own
    // identifier, because Assign restores it.
    if (AsNew) {
        Assign(Source);
    } else {
        bool matched = false;
        if (GetTreeNum() != 0 && g_matchHandler) {
            const TObjectID id = g_matchHandler(this, Source);
            if (id != 0) {
                Load(id);
                if (HasID()) {
                    matched = true;
                    const QVariant ownCode = KodValue();
                    // In loading state SetModified does nothing, so setting the code does not
                    // stamp the source; the one explicit call afterwards does, and lets Save write
                    // it. The flag must come down on an exception as well, or the source would
                    // ignore later edits.
                    Source->SetLoading(true);
                    try {
                        Source->SetKodValue(ownCode);
                    } catch (...) {
                        Source->SetLoading(false);
                        throw;
                    }
                    Source->SetLoading(false);
                    Source->SetModified(true);
                    Source->Save();
                }
            }
        }
        if (!matched) {
            // With no match the object takes over the source's identifier and is written under it
            // before the values are assigned. Those values are then held in memory until a later
            // save.
            m_id = Source->GetID();
            dm->Save(this, true);
            dm->Assign(this, Source, TypeInfo);
        }
    }
    CopyChildren(Source, TypeInfo, SkipLists, AsNew);
}

// Pairs the children of both objects property by property. TypeInfo must be a class that both
// sides share, since each property is read from both. SkipCopy on either side leaves a child out.
void TPDObject::CopyChildren(TPDObject *Source, const QMetaObject *TypeInfo, bool SkipLists, bool AsNew)
{
    for (int i = 0; i < TypeInfo->propertyCount(); ++i) {
        const QMetaProperty p = TypeInfo->property(i);
        // Tested before reading, so getters of plain fields are not run.
        if (!(p.metaType().flags() & QMetaType::PointerToQObject))
            continue;
        QObject *own = VariantObject(p.read(this));
        QObject *src = VariantObject(p.read(Source));
        if (!own || !src)
            continue;
        if (auto *o = qobject_cast<TPDObject *>(own)) {
            auto *s = qobject_cast<TPDObject *>(src);
            // Each child goes through the whole import again, with its own lookup by code and its
            // own conflict answer.
            if (s && !o->SkipCopy && !s->SkipCopy)
                o->CopyFrom(s, true, AsNew);
        } else if (auto *l = qobject_cast<TPDList *>(own)) {
            auto *s = qobject_cast<TPDList *>(src);
            if (!SkipLists && s && !l->SkipCopy && !s->SkipCopy) {
                // The old items wait in the deleted-items holder, so the next save deletes their rows.
                l->Clear();
                l->Assign(s, true, AsNew);
            }
        }
    }
}

// ---- registry

void RegisterPDClass(const QMetaObject *PDClass, const QString &Caption, std::function<TFWObject *(TFWObject *)> Factory)
{
    // Runs before anything is stored, so a class with a wrong kind is not left half registered.
    CheckPropTypes(PDClass);
    if (Factory)
        RegisterFactory(PDClass, std::move(Factory));
    auto &r = registry();
    QMutexLocker lock(&r.lock);
    const QString name = QString::fromLatin1(PDClass->className());
    for (const QMetaObject *c : std::as_const(r.classes))
        if (QString::fromLatin1(c->className()) == name) {
            qWarning("%s", qPrintable(QStringLiteral("Класс %1 уже зарегистрирован.").arg(name)));
            break;
        }
    // A name already present only causes a warning. FindPDClass then returns the class registered
    // first, while the caption is replaced by the latest.
    r.classes.append(PDClass);
    r.captions.insert(name, Caption);
}

const QMetaObject *FindPDClass(const QString &Name)
{
    if (Name.isEmpty())
        return nullptr;
    auto &r = registry();
    QMutexLocker lock(&r.lock);
    for (const QMetaObject *c : std::as_const(r.classes))
        if (QString::fromLatin1(c->className()).compare(Name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// Takes out the class pointer only; its caption and factory remain.
void UnregisterPDClass(const QMetaObject *PDClass)
{
    auto &r = registry();
    QMutexLocker lock(&r.lock);
    r.classes.removeAll(PDClass);
}

QList<const QMetaObject *> GetPDClassList()
{
    auto &r = registry();
    QMutexLocker lock(&r.lock);
    return r.classes;
}

// Unlike FindPDClass, this needs the exact letter case; an unknown name gives an empty string.
QString GetPDClassCaption(const QString &ClassName)
{
    auto &r = registry();
    QMutexLocker lock(&r.lock);
    return r.captions.value(ClassName);
}

// Strips the keyword and the dollar signs: "$Revision: 12 $" becomes " 12 ", with the spaces kept.
QString GetPDClassVersion(const QMetaObject *PDClass)
{
    QString s = PDClassPrototype(PDClass)->GetRevision();
    s.remove(QStringLiteral("Revision:"), Qt::CaseInsensitive);
    s.remove(QLatin1Char('$'));
    return s;
}

// ---- process-wide settings

void SetInstanceCounting(bool On)
{
    counter().on = On;
    // Emptied on each switch, because destructors do not take objects out while counting is off
    // and the set would keep dangling pointers.
    counter().live.clear();
}
bool InstanceCounting() { return counter().on; }
int InstanceTotal() { return int(counter().live.size()); }

QList<QPair<QString, int>> InstanceCounts()
{
    // An ordered map, so the result comes sorted by class name.
    QMap<QString, int> m;
    for (const TPDObject *o : std::as_const(counter().live))
        ++m[clsName(o)];
    QList<QPair<QString, int>> r;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        r.append({it.key(), it.value()});
    return r;
}

void SetImportTrace(bool On) { g_importTrace = On; }
bool ImportTrace() { return g_importTrace; }
void SetImportTraceSink(TImportTraceSink Sink) { g_traceSink = std::move(Sink); }
void SetImportConflictHandler(TImportConflictHandler h) { g_conflictHandler = std::move(h); }
void SetImportMatchHandler(TImportMatchHandler h) { g_matchHandler = std::move(h); }

// ---- helpers

QString IDToStr(TObjectID ID) { return QString::number(ID); }

// Outer spaces are allowed, other characters are not: " 42 " gives 42, "42a" and "" give 0. A
// result of 0 therefore means either a zero or no number.
TObjectID StrToID(const QString &Text)
{
    bool ok = false;
    const qint64 v = Text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

TObjectID IDOf(const TPDObject *Obj, TObjectID DefaultID) { return Obj ? Obj->GetID() : DefaultID; }

bool FindPropCaption(const TPropCaptions &Captions, const QString &PropName, QString &Caption)
{
    for (const auto &c : Captions)
        if (PropName.compare(c.first, Qt::CaseInsensitive) == 0) {
            Caption = c.second;
            return true;
        }
    return false;
}

int IndexOfText(const QString &Text, const QStringList &Values)
{
    const QString t = Text.toUpper();
    for (int i = 0; i < Values.size(); ++i)
        if (Values.at(i).toUpper() == t)
            return i;
    return -1;
}

// Letter case matters. An empty result stands both for a missing prefix and for a text that ends
// with it.
QString TextAfterPrefix(const QString &S, const QString &Prefix)
{
    return S.startsWith(Prefix) ? S.mid(Prefix.size()) : QString();
}

// Appends to List without clearing it. "Name; Code" adds "Name" and "Code"; empty parts are added
// too, and an empty Fields adds one empty entry, which CompareByFields skips.
void ExtractFieldNames(const QString &Fields, QStringList &List)
{
    const QStringList parts = Fields.split(QLatin1Char(';'));
    for (const QString &p : parts)
        List.append(p.trimmed());
}

namespace {
// Published property names are found without regard to letter case, as the
// settings files and scripts write them.
int findProperty(const QMetaObject *m, const QString &name)
{
    const QByteArray n = name.toLatin1();
    // The exact spelling is tried first, so it wins over a property that differs only in letter
    // case and usually spares the scan.
    int i = m->indexOfProperty(n.constData());
    if (i >= 0)
        return i;
    for (i = 0; i < m->propertyCount(); ++i)
        if (qstricmp(m->property(i).name(), n.constData()) == 0)
            return i;
    return -1;
}
} // namespace

QObject *VariantObject(const QVariant &v)
{
    // The flag guarantees that the variant's storage holds a QObject pointer, which the cast below
    // depends on.
    if (!(v.metaType().flags() & QMetaType::PointerToQObject))
        return nullptr;
    return *static_cast<QObject *const *>(v.constData());
}

// Moves Obj along all but the last part and returns that part. For "Org.City.Name" Obj ends at the
// city and "Name" is returned. Obj becomes null when a part is missing, is no object or is a null
// pointer, so callers must test it before use.
QString ResolvePropPath(QObject *&Obj, const QString &Path)
{
    const QStringList parts = Path.split(QLatin1Char('.'));
    for (int i = 0; i < parts.size() - 1 && Obj; ++i) {
        const int idx = findProperty(Obj->metaObject(), parts.at(i));
        Obj = idx < 0 ? nullptr : VariantObject(Obj->metaObject()->property(idx).read(Obj));
    }
    return parts.last();
}

QMetaProperty ResolvePropPathProperty(QObject *&Obj, const QString &Path)
{
    const QString last = ResolvePropPath(Obj, Path);
    const int idx = Obj ? findProperty(Obj->metaObject(), last) : -1;
    return idx < 0 ? QMetaProperty() : Obj->metaObject()->property(idx);
}

// The result tells a broken path from a property that holds null; Value is left untouched on
// failure. PropPathValue gives that distinction up and returns an invalid variant.
bool GetPropPathValue(QObject *Obj, const QString &Path, QVariant &Value)
{
    const QString last = ResolvePropPath(Obj, Path);
    if (!Obj)
        return false;
    const int idx = findProperty(Obj->metaObject(), last);
    if (idx < 0)
        return false;
    Value = Obj->metaObject()->property(idx).read(Obj);
    return true;
}

QVariant PropPathValue(QObject *Obj, const QString &Path)
{
    QVariant v;
    GetPropPathValue(Obj, Path, v);
    return v;
}

bool SetPropPathValue(QObject *Obj, const QString &Path, const QVariant &Value)
{
    const QString last = ResolvePropPath(Obj, Path);
    if (!Obj)
        return false;
    const int idx = findProperty(Obj->metaObject(), last);
    if (idx < 0)
        return false;
    QMetaProperty p = Obj->metaObject()->property(idx);
    QVariant v = Value;
    // A null becomes the default of the property's type, such as 0 for an int or an empty string,
    // so that the setter still runs. A property of type QVariant receives the value unchanged.
    if (v.isNull() && p.metaType().id() != QMetaType::QVariant)
        v = QVariant(p.metaType());
    else if (v.metaType() != p.metaType() && p.metaType().id() != QMetaType::QVariant)
        v.convert(p.metaType());
    return p.write(Obj, v);
}

// Follows the declared types, with no object at hand. A property that only a descendant of the
// declared class has is therefore not found here, though GetPropPathValue finds it on a live item.
// A broken path throws instead of giving an empty result.
QMetaProperty GetPropPathInfo(const QMetaObject *Class, const QString &Path)
{
    const QStringList parts = Path.split(QLatin1Char('.'));
    const QMetaObject *m = Class;
    for (int i = 0; i < parts.size() - 1; ++i) {
        const int idx = findProperty(m, parts.at(i));
        const QMetaObject *next = idx < 0 ? nullptr : m->property(idx).metaType().metaObject();
        if (!next)
            throw EVeltraError(QStringLiteral("Свойство %1 для %2 не найдено.").arg(Path, QLatin1String(Class->className())));
        m = next;
    }
    const int idx = findProperty(m, parts.last());
    if (idx < 0)
        throw EVeltraError(QStringLiteral("Не могу получить PropInfo для %1.%2").arg(QLatin1String(m->className()), parts.last()));
    return m->property(idx);
}

// Returns -1, 0 or 1. Nulls come first and equal each other; arrays compare item by item, and the
// shorter one comes first when the common part is equal; texts compare with regard to letter case.
int CompareVariants(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isArray(a) || isArray(b)) {
        const QVariantList la = a.toList(), lb = b.toList();
        for (int i = 0; i < qMin(la.size(), lb.size()); ++i)
            if (int c = CompareVariants(la.at(i), lb.at(i)))
                return c;
        return la.size() == lb.size() ? 0 : (la.size() < lb.size() ? -1 : 1);
    }
    if (isNumeric(a) && isNumeric(b)) {
        // Whole numbers are compared as 64-bit integers, since a double would make large
        // neighbouring identifiers equal.
        if (isIntegral(a) && isIntegral(b)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x == y ? 0 : (x < y ? -1 : 1);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    // So the text "10" is greater than the number 9, while "10" against the text "9" goes to the
    // text comparison below and is less. A text that is no number also ends there.
    if (isNumeric(a) != isNumeric(b)) {
        // A number against a text: compare as numbers when the text is one.
        bool ok = false;
        const QVariant &txt = isNumeric(a) ? b : a;
        const double t = txt.toString().trimmed().toDouble(&ok);
        if (ok) {
            const double n = (isNumeric(a) ? a : b).toDouble();
            const double x = isNumeric(a) ? n : t, y = isNumeric(a) ? t : n;
            return x == y ? 0 : (x < y ? -1 : 1);
        }
    }
    const int c = QString::compare(a.toString(), b.toString());
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

// The first field that differs decides. A null object or a missing property reads as an invalid
// value and so sorts before a real one.
int CompareByFields(QObject *Obj1, QObject *Obj2, const QString &Fields)
{
    QStringList names;
    ExtractFieldNames(Fields, names);
    for (const QString &f : std::as_const(names)) {
        if (f.isEmpty())
            continue;
        if (int c = CompareVariants(PropPathValue(Obj1, f), PropPathValue(Obj2, f)))
            return c;
    }
    return 0;
}
