#pragma once
// Registries of named procedures, one per kind. Business processes and
// scheduler jobs name the procedures that the modules register at start-up;
// the engine finds them by name (letter case aside, the first registration
// wins) and calls them with the arguments of their kind. Every kind takes one
// struct of named arguments: the pieces of the system pass the identifiers of
// an export in three different orders, and names cannot be swapped unnoticed.
#include "fw_types.h"
#include "veltra_error.h"
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

class TDMSession;
class TPDList;
class TpdFlowDoc;
class TpdProcessOut;
struct QMetaObject;

// ---- the arguments of each kind

// Import: a document queued in the exchange session, into the importing process.
struct TFlowImportArgs
{
    TDMSession *Session = nullptr; // the exchange session
    TObjectID DocID = 0;       // the document in the exchange session
    TObjectID ProcessInID = 0; // the importing process
};

// Create: a new document of a process, or one made from a source document.
// Callers treat a set Failed, or a missing or unsaved Doc, as a failure.
struct TFlowCreateArgs
{
    TpdFlowDoc *Doc = nullptr; // in and out: the document, or none for the procedure to make
    bool Failed = false;       // out
    TObjectID SourceDocID = 0; // 0 for a new document
    TObjectID ProcessInID = 0;
};

// Close: a set Stop ends the close of the document quietly.
struct TFlowCloseArgs
{
    TpdFlowDoc *Doc = nullptr;
    bool Stop = false;         // in and out, false on entry
    TObjectID ProcessInID = 0; // the document's process
};

// Open (reopen): a set Stop ends the reopen quietly.
struct TFlowOpenArgs
{
    TpdFlowDoc *Doc = nullptr;
    bool Stop = false;
    TObjectID ProcessInID = 0;
};

// Export along a route. Closing a document passes the document, its own
// session and the next process as TargetID; the export run passes the
// exchange session, no document (the procedure loads it by DocID) and the
// route's identifier as TargetID.
struct TFlowExportArgs
{
    TDMSession *Session = nullptr;
    QString Info;              // the route's Info
    TpdFlowDoc *Doc = nullptr; // may be absent
    TObjectID DocID = 0;
    TObjectID TargetID = 0;
    TpdProcessOut *Route = nullptr;
};

// Check of a document at one moment (close, save, print ...).
struct TFlowCheckArgs
{
    TDMSession *Session = nullptr; // the document's session
    QString Info;                  // the check entry's Info
    TpdFlowDoc *Doc = nullptr;
    TObjectID DocID = 0;
    TpdProcessOut *Entry = nullptr;
    bool Silent = false;           // the entry's NotStartAntiExport is 1
};

// Update of a document by an update entry of its process.
struct TFlowUpdateDocArgs
{
    TDMSession *Session = nullptr;
    QVariant Param;
    QString Info;
    TpdFlowDoc *Doc = nullptr;
    TpdProcessOut *Entry = nullptr;
};

// A scheduler (timer) procedure, with the settings of its job.
struct TFlowTimerArgs
{
    TDMSession *Session = nullptr; // the session the job runs in
    QString URL, Path, Params;
    bool OnlyError = false;        // report only failures
    TObjectID MailListID = 0;      // the mailing list that gets the report; 0 none
    TObjectID NotifyID = 0;        // the user or group to notify; 0 nobody
};

// A posting procedure: a document and the list of its lines.
struct TFlowWireArgs
{
    TpdFlowDoc *Doc = nullptr;
    TPDList *Lines = nullptr;
};

using TFlowImportProc = std::function<void(TFlowImportArgs &)>;
using TFlowCreateProc = std::function<void(TFlowCreateArgs &)>;
using TFlowCloseProc = std::function<bool(TFlowCloseArgs &)>;
using TFlowOpenProc = std::function<void(TFlowOpenArgs &)>;
using TFlowExportProc = std::function<TObjectID(TFlowExportArgs &)>;
using TFlowCheckProc = std::function<bool(TFlowCheckArgs &)>;
using TFlowUpdateDocProc = std::function<bool(TFlowUpdateDocArgs &)>;
using TFlowTimerProc = std::function<bool(TFlowTimerArgs &)>;
using TFlowWireProc = std::function<bool(TFlowWireArgs &)>;

// ---- the registries

// One registered procedure; the typed entry of its kind holds the procedure.
class TFlowItem
{
public:
    virtual ~TFlowItem() = default;
    QString Caption;                      // "Проверка документа", may be empty
    const QMetaObject *PDClass = nullptr; // the class of documents it is meant for, may be absent
    QString Revision;                     // "$Revision:1.1$", may be empty
};

// The entries of one kind in registration order. A name may be registered
// twice; a lookup finds the first.
class TFlowProcFactory
{
public:
    TFlowProcFactory(const TFlowProcFactory &) = delete;
    TFlowProcFactory &operator=(const TFlowProcFactory &) = delete;
    // The stored instance of a kind, once destroyed, is forgotten by its kind.
    virtual ~TFlowProcFactory();

    int Count() const { return int(m_items.size()); }
    QString Names(int Index) const { return m_items.at(Index).first; }
    const TFlowItem *Items(int Index) const { return m_items.at(Index).second; }
    // The first entry of that name, letter case aside; null when there is none.
    const TFlowItem *FindItem(const QString &Name) const;
    // FindItem, raising "Процедура <Name> не найдена. Проверьте настройку операции."
    const TFlowItem *GetItem(const QString &Name) const;
    const QString &ClassName() const { return m_className; }

protected:
    // Raises "Access class <class> through Instance only" unless the kind's
    // AccessInstance is making the instance.
    explicit TFlowProcFactory(const char *ConcreteClass);
    void addItem(const QString &Name, TFlowItem *Item) { m_items.append({Name, Item}); }

    static inline bool s_constructing = false;
    TFlowProcFactory **m_slot = nullptr;

private:
    QString m_className;
    QList<QPair<QString, TFlowItem *>> m_items;
};

// A kind: its own stored instance and its procedure type.
template <class Derived, class Proc> class TFlowProcFactoryT : public TFlowProcFactory
{
public:
    class TItem : public TFlowItem
    {
    public:
        Proc P;
    };

    // 0 the stored instance (possibly none), 1 the same made when there is
    // none, 2 forgets it (it is not freed); any other request raises.
    static Derived *AccessInstance(int Request)
    {
        static Derived *storage = nullptr;
        switch (Request) {
        case 0:
            return storage;
        case 1:
            if (!storage) {
                s_constructing = true;
                try {
                    storage = new Derived();
                } catch (...) {
                    s_constructing = false;
                    throw;
                }
                storage->m_slot = reinterpret_cast<TFlowProcFactory **>(&storage);
            }
            return storage;
        case 2:
            storage = nullptr;
            return nullptr;
        default:
            throw EVeltraError(QStringLiteral("Illegal request %1 in AccessInstance").arg(Request));
        }
    }
    static Derived *Instance() { return AccessInstance(1); }

    // Appends the procedure under Name; an existing name is not looked for.
    void RegisterProc(const QString &Name, Proc P, const QString &Caption = QString(),
                      const QMetaObject *PDClass = nullptr, const QString &Revision = QString())
    {
        auto *item = new TItem;
        item->P = std::move(P);
        item->Caption = Caption;
        item->PDClass = PDClass;
        item->Revision = Revision;
        addItem(Name, item);
    }
    const Proc &GetProc(const QString &Name) const { return static_cast<const TItem *>(GetItem(Name))->P; }
    // Looks the procedure up and calls it; lookup failures and the
    // procedure's exceptions reach the caller unchanged.
    template <class Args> auto RunProc(const QString &Name, Args &A) const { return GetProc(Name)(A); }

protected:
    explicit TFlowProcFactoryT(const char *ConcreteClass) : TFlowProcFactory(ConcreteClass) {}
};

#define VELTRA_FLOW_FACTORY(Class, Proc)                                                                     \
    class Class : public TFlowProcFactoryT<Class, Proc>                                                      \
    {                                                                                                        \
    public:                                                                                                  \
        Class() : TFlowProcFactoryT(#Class) {}                                                               \
    };

VELTRA_FLOW_FACTORY(TFlowImportFactory, TFlowImportProc)
VELTRA_FLOW_FACTORY(TFlowCreateFactory, TFlowCreateProc)
VELTRA_FLOW_FACTORY(TFlowCloseFactory, TFlowCloseProc)
VELTRA_FLOW_FACTORY(TFlowOpenFactory, TFlowOpenProc)
VELTRA_FLOW_FACTORY(TFlowExportFactory, TFlowExportProc)
VELTRA_FLOW_FACTORY(TFlowCheckFactory, TFlowCheckProc)
VELTRA_FLOW_FACTORY(TFlowUpdateDocFactory, TFlowUpdateDocProc)
VELTRA_FLOW_FACTORY(TFlowUpdateFactory, TFlowTimerProc)
VELTRA_FLOW_FACTORY(TFlowWireFactory, TFlowWireProc)

// The factory whose procedures a process entry of that kind names: 0 export,
// 3 open, 4 close, 5 import, 7 create, 9 check, 10 update; null for the
// other kinds (dialog form, class, form, print form).
TFlowProcFactory *FlowFactoryOfEntryKind(int TypeObject);

// The common system constant IS_FIN_PROCESS_IN ("Использование финансов в
// бизнес процесах"): true when its value is "1".
bool IsFinProcessIn();
// Stores "1" or "0" as the common value; false when another user holds the row.
bool SetFinProcessIn(bool Value);
