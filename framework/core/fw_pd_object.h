#pragma once
// The persistent domain object, the domain-class registry and the helpers on
// identifiers and property paths shared by lists, mappers and windows.
#include "fw_heap.h"
#include "fw_object.h"
#include "fw_props.h"
#include <QMetaProperty>
#include <QVariant>
#include <memory>
#include <vector>

class TDMSession;
class TDMObject;
class IDMObject;
class TPDObject;
class TPDList;

// Notification codes passed through OnNotify.
enum TNotifyCode { ncCreated = 0, ncAdded = 1, ncModified = 2, ncDeleted = 3 };
using TPDNotifyEvent = std::function<void(TFWObject *Sender, TPDObject *Obj, int Code)>;

// Published properties whose Qt type does not tell their kind (dates and times
// are doubles) carry it in a class info entry "Type.<property>" (the V_DATE,
// V_DATETIME and V_TIME lines of fw_props.h write it; a long-form property
// writes Q_CLASSINFO("Type.Dat", "TDate") itself). 64-bit integer properties
// are always identifiers (TObjectID).
QString PropTypeName(const QMetaObject *cls, const QMetaProperty &prop);
QString PropTypeName(const QMetaObject *cls, const char *propName);
// Throws when a "Type.<property>" entry names no date property of the class;
// the domain-class registry runs it for every class it registers.
void CheckPropTypes(const QMetaObject *cls);

// The mapped columns of an object's row as the database held them when the
// object last read or wrote it, taken by its mapper, so that an update
// writes only what the program changed since. Valid only for the same
// mapper, identifier and undo count of the session (a rollback may have
// taken back what was written).
struct TStoredRow
{
    const void *Mapper = nullptr;
    TObjectID ID = 0;
    quint64 UndoCount = 0;
    std::vector<QVariant> Values; // by parameter; invalid: not known
};

class TPDObject : public TFWObject
{
    Q_OBJECT
    Q_CLASSINFO("Type.ChangeTime", "TDateTime")
    Q_PROPERTY(qint64 ID READ GetID)
    Q_PROPERTY(QString Owner READ GetOwner WRITE SetOwner)
    Q_PROPERTY(double ChangeTime READ GetChangeTime WRITE SetChangeTime)
public:
    Q_INVOKABLE explicit TPDObject(TFWObject *AOwner = nullptr);
    ~TPDObject() override;

    // Domain objects come by the hundred thousand in a list: their memory is
    // kept by size in runs of its own (fw_heap.h).
    static void *operator new(std::size_t Size) { return AllocObjectMemory(Size); }
    static void operator delete(void *Ptr, std::size_t Size) { FreeObjectMemory(Ptr, Size); }
    // Construction in place (the meta-type system's) stays as it is.
    static void *operator new(std::size_t, void *Where) noexcept { return Where; }
    static void operator delete(void *, void *) noexcept {}

    // Virtual constructors through a class reference.
    static TPDObject *Create(const QMetaObject *PDClass, TFWObject *AOwner);
    static TPDObject *CreateById(const QMetaObject *PDClass, TFWObject *AOwner, TObjectID ID);
    static TPDObject *CreateByKodValue(const QMetaObject *PDClass, TFWObject *AOwner, const QVariant &Value);
    static TPDObject *CreateByFilterValues(const QMetaObject *PDClass, TFWObject *AOwner,
                                           const QString &PropNames, const QVariant &Values);
    template <class T> static T *CreateById(TFWObject *AOwner, TObjectID ID)
    {
        return static_cast<T *>(CreateById(&T::staticMetaObject, AOwner, ID));
    }

    // ---- identity and stamps
    virtual TObjectID GetID() const { return m_id; }
    TObjectID ID() const { return GetID(); }
    bool HasID() const { return GetID() != 0; }
    void SetID(TObjectID ID) { m_id = ID; }
    QString GetOwner() const { return m_owner; }
    void SetOwner(const QString &v) { m_owner = v; }
    TDateTime GetChangeTime() const { return m_changeTime; }
    void SetChangeTime(TDateTime v) { m_changeTime = v; }
    TStoredRow *StoredRow() const { return m_storedRow.get(); }
    void SetStoredRow(std::unique_ptr<TStoredRow> Row) { m_storedRow = std::move(Row); }
    void ForgetStoredRow() { m_storedRow.reset(); }

    virtual void GetKodValue(QVariant &Value) const;
    QVariant KodValue() const { QVariant v; GetKodValue(v); return v; }
    virtual void SetKodValue(const QVariant &Value) {}
    virtual QString GetRevision() const { return QStringLiteral("$Revision:1.5$"); }
    virtual void IDChanged() {}
    virtual bool GetPropertyCaption(const QString &PropName, QString &Caption) const;
    virtual QString GetClassDisplayName() const { return QString::fromLatin1(metaObject()->className()); }
    virtual QString GetClassDescription() const { return QString(); }
    virtual int GetTreeNum() const { return 0; }
    virtual TPDObject *Clone() const;

    virtual void Load(TObjectID ID);
    virtual bool LoadByKodValue(const QVariant &Value);
    bool LoadByFilterValues(const QString &PropNames, const QVariant &Values);
    virtual void Save();
    virtual void SaveKeepModified();
    virtual void Delete();
    virtual int Lock();
    virtual void Assign(const TPDObject *Source);
    virtual void AssignTyped(const TPDObject *Source, const QMetaObject *TypeInfo);
    virtual void CopyFrom(TPDObject *Source, bool Import, bool AsNew);
    virtual void DoCopyFrom(TPDObject *Source, const QMetaObject *TypeInfo, bool Import, bool SkipLists, bool AsNew);
    virtual void CopyChildren(TPDObject *Source, const QMetaObject *TypeInfo, bool SkipLists, bool AsNew);
    virtual bool CanEdit() const { return true; }
    virtual bool CanDelete() const { return true; }
    virtual void Reset();
    virtual void InitNew(const QVariant &Param) {}
    virtual void BeforeSave(const QVariant &Param) {}
    virtual void BeforeDelete() {}
    virtual void AfterLoad() {}
    virtual void AfterSave() {}
    virtual void AfterDelete() {}
    virtual bool KeepOwner() const { return false; }
    virtual void GetDisplayName(QString &Name) const {}
    QString DisplayName() const { QString n; GetDisplayName(n); return n; }

    void SetParent(TFWObject *P) override;
    void SetModified(bool Value) override;

    // ---- session and mapper
    TDMSession *Session() const;
    TDMSession *SessionOrNull() const { return m_session; }
    TDMObject *DMObjectInstance();
    IDMObject *DMObject();

    void NotifyState(int Code);
    bool IsIdle() const { return !m_loading && !m_assigning && !m_saving && !m_copying; }
    bool IsLinkedIdle() const { return IsIdle() && m_linked; }
    void SetLoading(bool Value) { m_loading = Value; }
    bool Loading() const { return m_loading; }
    void SetAssigning(bool Value) { m_assigning = Value; }
    bool Linked() const { return m_linked; }
    void SetLinked(bool Value) { m_linked = Value; }

    TPDNotifyEvent OnNotify;
    TEvent<void()> OnKodReload;

    // ---- typed setters: true when the value differed
    bool SetIntField(int &Field, int Value, bool IsKod = false);
    bool SetFloatField(double &Field, double Value, bool IsKod = false);
    bool SetStrField(QString &Field, const QString &Value, bool IsKod = false);
    bool SetDateField(TDateTime &Field, TDateTime Value, bool IsKod = false);
    bool SetBoolField(bool &Field, bool Value, bool IsKod = false);
    bool SetIDField(TObjectID &Field, TObjectID ID);
    template <class T> bool SetLinkedID(TObjectID &FieldID, T *&Cache, TObjectID ID)
    {
        if (FieldID == ID)
            return false;
        FieldID = ID;
        delete Cache;
        Cache = nullptr;
        SetModified(true);
        return true;
    }
    template <class T> T *GetLinkedObject(T *&Cache, TObjectID ID)
    {
        TPDObject *c = Cache;
        GetLinkedObjectImpl(&T::staticMetaObject, c, ID);
        Cache = static_cast<T *>(c);
        return Cache;
    }
    void GetLinkedObjectImpl(const QMetaObject *PDClass, TPDObject *&Cache, TObjectID ID);
    bool ReloadByKod(const QVariant &Value);

protected:
    // What Save writes before the object itself: its child objects and lists.
    virtual void SaveChildren();
    template <class T> bool storeIfChanged(T &field, const T &value, bool isKod, bool equal)
    {
        if (equal)
            return false;
        if (isKod && ReloadByKod(QVariant::fromValue(value)))
            return true;
        field = value;
        SetModified(true);
        return true;
    }

private:
    void cacheSession();

    TObjectID m_id = 0;
    QString m_owner;
    TDateTime m_changeTime = 0;
    bool m_linked = false;
    bool m_loading = false, m_assigning = false, m_saving = false, m_copying = false;
    TDMSession *m_session = nullptr;
    TDMObject *m_dm = nullptr;
    std::unique_ptr<TStoredRow> m_storedRow;
};

// Scoped activity flag.
class TPDLoadingGuard
{
public:
    explicit TPDLoadingGuard(TPDObject *o) : m_o(o) { m_o->SetLoading(true); }
    ~TPDLoadingGuard() { m_o->SetLoading(false); }
private:
    TPDObject *m_o;
};

// ---- object creation through class references

// Makes an object of a class through its virtual constructor (AOwner argument).
TFWObject *CreateFWObject(const QMetaObject *Class, TFWObject *AOwner);
// The factory CreateFWObject uses for Class, looked up once to make many
// objects of one class (the rows of a list).
using TFWFactory = std::function<TFWObject *(TFWObject *)>;
TFWFactory FactoryOf(const QMetaObject *Class);
// Registers a fast factory for a class (RegisterPDClass does it for domain classes).
void RegisterFactory(const QMetaObject *Class, std::function<TFWObject *(TFWObject *)> Factory);
template <class T> void RegisterFactory()
{
    RegisterFactory(&T::staticMetaObject, [](TFWObject *o) -> TFWObject * { return new T(o); });
}
// A shared instance of a class made without a session: the receiver of the
// class's class functions (captions, revision, tree number).
const TPDObject *PDClassPrototype(const QMetaObject *PDClass);
bool InheritsClass(const QMetaObject *Class, const QMetaObject *Base);

// ---- domain-class registry

void RegisterPDClass(const QMetaObject *PDClass, const QString &Caption,
                     std::function<TFWObject *(TFWObject *)> Factory = {});
template <class T> void RegisterPDClass(const QString &Caption)
{
    RegisterPDClass(&T::staticMetaObject, Caption, [](TFWObject *o) -> TFWObject * { return new T(o); });
}
const QMetaObject *FindPDClass(const QString &Name);
void UnregisterPDClass(const QMetaObject *PDClass);
QList<const QMetaObject *> GetPDClassList();
QString GetPDClassCaption(const QString &ClassName);
// "$Revision:1.5$.$Revision:1.1$" -> "1.5.1.1"
QString GetPDClassVersion(const QMetaObject *PDClass);

// ---- process-wide settings

void SetInstanceCounting(bool On);
bool InstanceCounting();
int InstanceTotal();
QList<QPair<QString, int>> InstanceCounts();
void SetImportTrace(bool On);
bool ImportTrace();
// While a sink is set, the import trace lines go to it instead of standard output.
using TImportTraceSink = std::function<void(const QString &Line)>;
void SetImportTraceSink(TImportTraceSink Sink);
// Answers 1 keep the local record, 2 overwrite it, 3 add the source as new.
using TImportConflictHandler = std::function<int(TPDObject *Local, TPDObject *Source, bool &Remember)>;
using TImportMatchHandler = std::function<TObjectID(TPDObject *Local, TPDObject *Source)>;
void SetImportConflictHandler(TImportConflictHandler h);
void SetImportMatchHandler(TImportMatchHandler h);

// ---- helpers on identifiers and texts

QString IDToStr(TObjectID ID);
TObjectID StrToID(const QString &Text);
TObjectID IDOf(const TPDObject *Obj, TObjectID DefaultID = 0);
int IndexOfText(const QString &Text, const QStringList &Values);
// A class's own captions: the one of PropName (letter case aside) into Caption.
using TPropCaptions = QList<QPair<QString, QString>>;
bool FindPropCaption(const TPropCaptions &Captions, const QString &PropName, QString &Caption);
inline QString IfThenStr(bool c, const QString &t, const QString &f) { return c ? t : f; }
inline double IfThenFloat(bool c, double t, double f) { return c ? t : f; }
QString TextAfterPrefix(const QString &S, const QString &Prefix);

// ---- helpers on property paths ("Org.Name"; field lists "A;B.C")

void ExtractFieldNames(const QString &Fields, QStringList &List);
QString ResolvePropPath(QObject *&Obj, const QString &Path);
// The object holding the last property of Path (Obj on return) and that
// property, found without regard to letter case; invalid when the path breaks.
QMetaProperty ResolvePropPathProperty(QObject *&Obj, const QString &Path);
bool GetPropPathValue(QObject *Obj, const QString &Path, QVariant &Value);
QVariant PropPathValue(QObject *Obj, const QString &Path);
bool SetPropPathValue(QObject *Obj, const QString &Path, const QVariant &Value);
QMetaProperty GetPropPathInfo(const QMetaObject *Class, const QString &Path);
int CompareVariants(const QVariant &a, const QVariant &b);
int CompareByFields(QObject *Obj1, QObject *Obj2, const QString &Fields);
// A QObject pointer held by a property value, or null.
QObject *VariantObject(const QVariant &v);
