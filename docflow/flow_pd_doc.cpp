#include "flow_pd_doc.h"
#include "flow_entry_cache.h"
#include "flow_pd_doc_log.h"
#include "flow_pd_export.h"
#include "flow_pd_pattern.h"
#include "flow_pd_process_update.h"
#include "flow_proc_factory.h"
#include "form_services.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "fw_sql_object.h"
#include "fw_sql_script.h"
#include "fw_undo_step.h"
#include "refbooks_constants.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include <QPointer>
#include <QSqlQuery>
#include <cmath>
#include <memory>

namespace {

const int kRoutesBook = 6049; // the window of a process's routes

// Whether an object and the objects it holds had rows and unsaved changes,
// so that an undone step can give them back.
class TSavedState
{
public:
    explicit TSavedState(TFWObject *Root) { collect(Root); }
    // The rows the step gave are gone again, and what was unsaved is so again.
    void Restore()
    {
        for (const Entry &e : std::as_const(m_entries)) {
            if (!e.Object)
                continue;
            if (!e.HadID)
                e.Object->DMObjectInstance()->SetID(e.Object, 0);
            if (e.Modified)
                e.Object->SetModified(true);
        }
    }

private:
    struct Entry
    {
        QPointer<TPDObject> Object;
        bool HadID, Modified;
    };
    void collect(TFWObject *Node)
    {
        if (auto *o = qobject_cast<TPDObject *>(Node))
            m_entries.append({o, o->HasID(), o->GetModified()});
        for (TFWObject *c : Node->ChildList())
            collect(c);
    }
    QList<Entry> m_entries;
};

// Runs Steps as one undoable step: kept when it gives true, undone when it
// gives false or raises. The document then matches the database again: read
// again when it was saved and unchanged before; otherwise its status is put
// back and it (with its lines) is as unsaved as before, so that its next
// save writes it.
bool asOneStep(TpdFlowDoc *Doc, const std::function<bool()> &Steps)
{
    const qint64 status = Doc->ProcessStatusID();
    const bool clean = Doc->HasID() && !Doc->GetModified();
    TSavedState before(Doc);
    // Close and Open undo their own writes when they fail or are stopped. They
    // nest (a reopen reopens the documents its routes made).
    TUndoStep point(Doc->Session(), "FLOW_DOC_");
    auto restore = [&] {
        // The identity caches may hold what was undone.
        Doc->Session()->ClearCache();
        if (clean) {
            Doc->Load(Doc->GetID());
        } else {
            {
                TPDLoadingGuard quiet(Doc);
                Doc->SetProcessStatusID(status);
            }
            before.Restore();
        }
    };
    bool done = false;
    try {
        done = Steps();
    } catch (...) {
        point.Undo();
        try {
            restore();
        } catch (...) {
            // The first failure is the one to report.
            TPDLoadingGuard quiet(Doc);
            Doc->SetProcessStatusID(status);
        }
        throw;
    }
    if (done) {
        point.Keep();
    } else {
        point.Undo();
        restore();
    }
    return done;
}

QList<TObjectID> chosenIDs(const QVariant &Value)
{
    QList<TObjectID> ids;
    if (Value.typeId() == QMetaType::QVariantList || Value.typeId() == QMetaType::QStringList) {
        for (const QVariant &v : Value.toList())
            ids << v.toLongLong();
    } else {
        ids << Value.toLongLong();
    }
    return ids;
}

} // namespace

// ---- record state

void TpdFlowDoc::SetConditionID(qint64 Value)
{
    if (!SetLinkedID(m_conditionID, m_condition.Ptr(), Value) || !IsIdle())
        return;
    const QString name = ConditionName();
    WriteDocLog(1, name, ProcessStatusID(), name);
}

// ---- close

bool TpdFlowDoc::Close()
{
    return asOneStep(this, [this] { return closeSteps(); });
}

bool TpdFlowDoc::closeSteps()
{
    // The process's entries as they stand now, disabled ones included: the
    // close procedures and the routes come from them.
    const std::shared_ptr<TpdProcessOutList> entries = CachedProcessEntries(Session(), FlowProcessInID());
    for (int i = 0; i < entries->Count(); ++i) {
        TpdProcessOut *e = entries->Items(i);
        if (e->Kind() != ekClose || e->Disable() == 1)
            continue;
        TFlowCloseArgs args;
        args.Doc = this;
        args.ProcessInID = FlowProcessInID();
        TFlowCloseFactory::Instance()->RunProc(e->ProcExport(), args);
        if (args.Stop)
            return false;
    }
    QList<TpdProcessOut *> remaining;
    for (int i = 0; i < entries->Count(); ++i) {
        TpdProcessOut *r = entries->Items(i);
        if (r->Kind() != ekExport)
            continue;
        if (r->CheckProcID() != 0 && !RunCheckProcs(3))
            continue;
        if (r->InExt() == 1 && r->Disable() != 1 && !r->ProcExport().isEmpty())
            runExportRoute(r);
        remaining << r;
    }
    bool queued = false;
    std::unique_ptr<TpdProcessOutList> holder;
    // Saved once below, with the new status.
    if (pickRoutes(remaining, holder))
        queueRoutes(remaining, queued, false);
    if (ProcessStatusID() != psPosted)
        SetProcessStatusID(queued ? psQueued : psClosed);
    Save();
    return true;
}

void TpdFlowDoc::runExportRoute(TpdProcessOut *Kept)
{
    // The procedure gets the route as the database has it now, with its
    // address and the rest read afresh, never the close's kept copy.
    auto fresh = std::make_unique<TpdProcessOut>(Session());
    fresh->Load(Kept->GetID());
    TpdProcessOut *Route = fresh->HasID() ? fresh.get() : Kept;
    TObjectID nextID = 0;
    if (!Route->KodNextProcess().isEmpty()) {
        std::unique_ptr<TpdProcessIn> next(TpdProcessIn::CreateByKod(Session(), Route->KodNextProcess()));
        // A document made for a process that does not exist could never be
        // reopened: the reopen looks the process up by the same code.
        if (!next->HasID())
            throw EVeltraError(QStringLiteral("Не найден бизнес процесс по коду следующего б/п"));
        nextID = next->GetID();
    }
    Save();
    TFlowExportArgs args;
    args.Session = Session();
    args.Info = Route->Info();
    args.Doc = this;
    args.DocID = GetID();
    args.TargetID = nextID;
    args.Route = Route;
    TFlowExportFactory::Instance()->RunProc(Route->ProcExport(), args);
    // The procedure may have changed the document.
    Load(GetID());
}

// ---- queued exports

void TpdFlowDoc::QueueExports(TpdProcessOutList *Routes, bool &Queued)
{
    Queued = false;
    QList<TpdProcessOut *> routes;
    for (int i = 0; i < Routes->Count(); ++i)
        routes << Routes->Items(i);
    std::unique_ptr<TpdProcessOutList> holder;
    if (!pickRoutes(routes, holder))
        return;
    queueRoutes(routes, Queued);
}

bool TpdFlowDoc::pickRoutes(QList<TpdProcessOut *> &Routes, std::unique_ptr<TpdProcessOutList> &Holder)
{
    int bare = 0;
    for (TpdProcessOut *r : std::as_const(Routes))
        if (r->InExt() != 1 && r->Info().isEmpty() && r->Disable() != 1)
            ++bare;
    if (bare < 2)
        return true;
    QVariant value;
    if (!ChooseFromRefBook(QStringLiteral("ID"), value, kRoutesBook, 1, QVariant(qint64(FlowProcessInID())), true, true))
        return false;
    Holder.reset(TPDListCreate<TpdProcessOutList>::Empty(Session()));
    Routes.clear();
    for (TObjectID id : chosenIDs(value)) {
        TpdProcessOut *r = Holder->New();
        r->Load(id);
        Routes << r;
    }
    return true;
}

void TpdFlowDoc::queueRoutes(const QList<TpdProcessOut *> &Routes, bool &Queued, bool SaveAfter)
{
    Queued = false;
    QList<TpdProcessOut *> passed;
    for (TpdProcessOut *r : Routes)
        if (!(r->CheckProcID() != 0 && !RunCheckProcs(3)) && r->Disable() != 1)
            passed << r;
    // The queued rows refer to the document: a new one gets its row first.
    if (!HasID())
        Save();
    for (TpdProcessOut *r : std::as_const(passed)) {
        if (r->InExt() == 1)
            continue;
        Queued = true;
        TpdExport e(Session());
        e.SetProcessOutID(r->GetID());
        e.SetDocID(GetID());
        e.SetDescription(GetExportDescription());
        e.Save();
    }
    if (SaveAfter)
        Save();
}

bool TpdFlowDoc::HasExternalExports()
{
    TpdProcessOutList *routes = FlowProcessIn()->ProcessOutList();
    for (int i = 0; i < routes->Count(); ++i)
        if (routes->Items(i)->InExt() != 1 && routes->Items(i)->Disable() != 1)
            return true;
    return false;
}

void TpdFlowDoc::RunUpdateJobs()
{
    TpdFlowProcessUpdateList *links = FlowProcessIn()->FlowProcessUpdateList();
    for (int i = 0; i < links->Count(); ++i)
        links->Items(i)->VeltraUpdate()->Run();
}

// ---- open

void TpdFlowDoc::Open()
{
    if (ProcessStatusID() == psInWork)
        return;
    if (!CanOpen())
        raiseAbort();
    asOneStep(this, [this] { return openSteps(); });
}

bool TpdFlowDoc::openSteps()
{
    TpdProcessOutList *openers = FlowProcessIn()->ProcessOpenList();
    for (int i = 0; i < openers->Count(); ++i) {
        TpdProcessOut *e = openers->Items(i);
        if (e->Disable() == 1)
            continue;
        TFlowOpenArgs args;
        args.Doc = this;
        args.ProcessInID = FlowProcessInID();
        TFlowOpenFactory::Instance()->RunProc(e->ProcExport(), args);
        if (args.Stop)
            return false;
    }
    TpdExportList::DeleteByDocID(Session(), GetID());
    ReopenChainedDocs();
    SetProcessStatusID(psInWork);
    Save();
    return true;
}

void TpdFlowDoc::ReopenChainedDocs()
{
    TpdProcessOutList *routes = FlowProcessIn()->ProcessOutList();
    for (int i = 0; i < routes->Count(); ++i) {
        TpdProcessOut *r = routes->Items(i);
        if (r->NotStartAntiExport() == 1 || r->Disable() == 1 || r->InExt() != 1 || r->KodNextProcess().isEmpty())
            continue;
        std::unique_ptr<TpdProcessIn> next(TpdProcessIn::CreateByKod(Session(), r->KodNextProcess()));
        if (!next->HasID())
            throw EVeltraError(QStringLiteral("Не найден бизнес процесс по коду следующего б/п"));
        // Left alone, the made documents would stay while their source is
        // back in work.
        const QMetaObject *cls = FindPDClass(next->PDSClass());
        if (!cls)
            throw EVeltraError(QStringLiteral("Класс %1 следующего б/п %2 не найден. Документы, созданные по маршруту, "
                                              "не могут быть возвращены в работу.")
                                   .arg(next->PDSClass(), next->Kod()));
        if (!InheritsClass(cls, &TpdFlowDoc::staticMetaObject))
            throw EVeltraError(QStringLiteral("Класс ") + QLatin1String(cls->className()) +
                               QStringLiteral(" должен наследоваться от TpdFlowDoc."));
        std::unique_ptr<TpdFlowDocList> made(TpdFlowDocList::CreateByDocID(Session(), GetID(), cls));
        for (int j = 0; j < made->Count(); ++j)
            if (made->Items(j)->ProcessStatusID() != psImported)
                throw EVeltraError(QStringLiteral("Документ ") + made->Items(j)->FlowProcessName() +
                                   QStringLiteral(" имеет статус отличный от импортирован."));
        for (int j = 0; j < made->Count(); ++j) {
            made->Items(j)->Open();
            made->Items(j)->Save();
        }
        for (int j = 0; j < made->Count(); ++j)
            made->Items(j)->Delete();
    }
}

// ---- checks and updates

bool TpdFlowDoc::RunCheckProcs(int TypeCheck)
{
    // A check that only warns (false) must not keep a later one from
    // refusing by its error; a route is decided by its first failing check.
    const bool firstFailureDecides = TypeCheck == 3;
    TpdProcessOutList *checks = FlowProcessIn()->ProcessCheckList();
    bool ran = false, passed = true;
    for (int i = 0; i < checks->Count(); ++i) {
        TpdProcessOut *e = checks->Items(i);
        if (e->Disable() == 1 || e->TypeCheck()->ValueIndex() != TypeCheck)
            continue;
        TFlowCheckArgs args;
        args.Session = Session();
        args.Info = e->Info();
        args.Doc = this;
        args.DocID = GetID();
        args.Entry = e;
        args.Silent = e->NotStartAntiExport() == 1;
        ran = true;
        if (!TFlowCheckFactory::Instance()->RunProc(e->ProcExport(), args)) {
            passed = false;
            if (firstFailureDecides)
                return false;
        }
    }
    return ran && passed;
}

bool TpdFlowDoc::RunUpdateProcs(int Type, const QVariant &Param)
{
    TpdProcessOutList *updates = FlowProcessIn()->ProcessUpdateList();
    bool result = false;
    for (int i = 0; i < updates->Count(); ++i) {
        TpdProcessOut *e = updates->Items(i);
        if (e->Disable() == 1 || e->TypeCheck()->ValueIndex() != Type)
            continue;
        TFlowUpdateDocArgs args;
        args.Session = Session();
        args.Param = Param;
        args.Info = e->Info();
        args.Doc = this;
        args.Entry = e;
        result = TFlowUpdateDocFactory::Instance()->RunProc(e->ProcExport(), args);
    }
    return result;
}

// ---- numbers

double TpdFlowDoc::GetNextNum() { return TakeNumbers(1).constFirst(); }

QList<double> TpdFlowDoc::TakeNumbers(int Count)
{
    QList<double> numbers;
    if (Count <= 0)
        return numbers;
    const QString name = FlowProcessIn()->SequenceName();
    // The first alone: a counter row made by it starts at 1 whatever the
    // step. The rest in one move; another user's number may fall between.
    numbers << double(Session()->IncSequence(name, 1));
    if (Count > 1) {
        const TObjectID last = Session()->IncSequence(name, Count - 1);
        for (int i = Count - 2; i >= 0; --i)
            numbers << (name.isEmpty() ? double(last) : double(last - i));
    }
    return numbers;
}

void TpdFlowDoc::ReleaseNum()
{
    const double num = GetNumValue();
    // Only a whole number can have come from the numerator.
    if (num == 0 || num != std::trunc(num))
        return;
    const QString name = FlowProcessIn()->SequenceName();
    if (!name.isEmpty())
        Session()->DecSequence(name, 1, TObjectID(num));
}

bool TpdFlowDoc::NumExists(const QVariant &Num, const QVariant &Extra)
{
    auto *dm = dynamic_cast<IDMFlowDoc *>(DMObject());
    if (!dm)
        throw EVeltraError(QString::fromLatin1(metaObject()->className()) + QStringLiteral(": the mapper has no IDMFlowDoc"));
    TpdSequences *seq = FlowProcessIn()->Sequence();
    return dm->NumExists(Num, Extra, seq->DatBeg(), seq->DatEnd(), GetID(), seq->GetID());
}

void TpdFlowDoc::CheckUniqueNum(const QVariant &Num)
{
    if (NumExists(Num))
        throw EVeltraError(QStringLiteral("Номер документа должен быть уникален"));
}

// ---- the rest

void TpdFlowDoc::AssignAsNew(TPDObject *Source)
{
    Assign(Source);
    SetProcessStatusID(psInWork);
}

QString TpdFlowDoc::TableNameUpper() { return DMObjectInstance()->TableName().toUpper(); }

void TpdFlowDoc::CheckAll()
{
    const QString relative = QStringLiteral("SQL\\") + TableNameUpper() + QStringLiteral("\\CheckAll.sql");
    QString text;
    QString path = relative;
    if (!UseVeltraStore()) {
        QString folder = GetReportsFolder();
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('\\');
        path = folder + relative;
    }
    // Only the plain file counts; with it, the variant of the database kind
    // is preferred as for every SQL script file.
    if (!StoreFileExists(path))
        return;
    const bool firebird = Session()->inherits("TSDIBSession");
    const QString variant = path + (firebird ? QStringLiteral("ib") : QStringLiteral("ora"));
    if (!ReadStoreFileText(StoreFileExists(variant) ? variant : path, text))
        return;
    QSqlQuery *q = OpenSQLScriptText(Session(), metaObject(), text, QStringLiteral("DocID"), QVariant(qint64(GetID())));
    QStringList findings;
    auto *sql = qobject_cast<TSQLSession *>(Session());
    try {
        while (q && q->isValid()) {
            findings << q->value(0).toString();
            if (!sql || !sql->NextRow(q))
                break;
        }
    } catch (...) {
        q->finish();
        throw;
    }
    if (q)
        q->finish();
    if (findings.isEmpty())
        return;
    QString message = QStringLiteral("Внимание!!! Проверьте документ!!!\r\n");
    for (const QString &f : std::as_const(findings))
        message += QStringLiteral("\r\n") + f;
    OutputMessage(message);
}

void TpdFlowDoc::WriteDocLog(int ChangeType, const QString &Text, qint64 Status, const QString &ConditionText)
{
    if (FlowProcessIn()->IsLoged() != 1)
        return;
    TpdFlowDocLog log(Session());
    TpdUserGroup *user = LoginContext().User;
    log.SetUserName(user ? user->Name() : Session()->UserName);
    log.SetDocId(GetID());
    log.SetDat(dt::now());
    log.SetInfo(FlowProcessIn()->Name() + QLatin1Char(' ') + GetDocCaption() + QStringLiteral("\r\n") + Text);
    log.ChangeType()->SetValueIndex(ChangeType);
    log.SetCondition(ConditionText);
    log.SetStatus(int(Status));
    log.SetTableName(TableNameUpper());
    log.Save();
}

TpdFlowDoc::TpdFlowDoc(TFWObject *AOwner) : TPDObject(AOwner) {}

TpdFlowDoc::~TpdFlowDoc() = default;

TpdProcessIn *TpdFlowDoc::FlowProcessIn()
{
    if (!IsMonitorDoc())
        return GetLinkedObject(m_process.Ptr(), m_processID);
    if (!m_process.Get()) {
        auto process = std::make_unique<TpdProcessIn>(this);
        TpdFlowMonitorLine *line = MonitorLine();
        TpdFlowObject *step = line->FlowPatternObject()->FlowObject();
        process->SetName(QStringLiteral("Ходилка - ") + step->Name());
        process->SetKod(line->Name());
        // The list's commands make the document of the process's class and
        // show it in the dialog of its step's process.
        process->SetPDSClass(QString::fromLatin1(metaObject()->className()));
        if (step->ProcessInID() != 0)
            process->SetForm(step->ProcessIn()->Form());
        process->SetModified(false);
        m_process.Ptr() = process.release();
    }
    return m_process.Get();
}

TpdProcessStatus *TpdFlowDoc::ProcessStatus()
{
    if (!IsMonitorDoc())
        return GetLinkedObject(m_status.Ptr(), m_statusID);
    // The line moves on by itself: the status row follows it.
    const qint64 id = ProcessStatusID();
    if (m_status.Get() && m_status.Get()->GetID() != id)
        m_status.Free();
    return GetLinkedObject(m_status.Ptr(), id);
}

qint64 TpdFlowDoc::ProcessStatusID() const
{
    if (!IsMonitorDoc())
        return m_status.Get() ? m_status.Get()->GetID() : m_statusID;
    switch (const_cast<TpdFlowDoc *>(this)->MonitorLine()->MonitorStatusInt()) {
    case lsInWork: return psInWork;
    case lsDone: return psClosed;
    case lsImported: return psImported;
    default: return 0;
    }
}

TpdFlowMonitorLine *TpdFlowDoc::MonitorLine() { return GetLinkedObject(m_monitorLine.Ptr(), m_monitorLineID); }

qint64 TpdFlowDoc::MonitorLineID() const
{
    return m_monitorLine.Get() ? m_monitorLine.Get()->GetID() : m_monitorLineID;
}

void TpdFlowDoc::SetMonitorLineID(qint64 Value) { SetLinkedID(m_monitorLineID, m_monitorLine.Ptr(), Value); }

void TpdFlowDoc::SaveChildren()
{
    if (IsMonitorDoc() && m_process.Get())
        m_process.Get()->SetModified(false);
    TPDObject::SaveChildren();
}

void TpdFlowDoc::Delete()
{
    // Only a number whose document is gone is given back: a delete that
    // fails keeps it with the document.
    TPDObject::Delete();
    ReleaseNum();
}

void TpdFlowDoc::CopyChildren(TPDObject *Source, const QMetaObject *TypeInfo, bool SkipLists, bool AsNew)
{
    // The process is not carried over: the importing procedure sets the
    // receiving one.
    auto *source = qobject_cast<TpdFlowDoc *>(Source);
    const qint64 sourceProcess = source ? source->FlowProcessInID() : 0;
    auto restore = [&] {
        if (source) {
            TPDLoadingGuard quiet(source);
            source->SetFlowProcessInID(sourceProcess);
        }
    };
    {
        TPDLoadingGuard quiet(this);
        SetFlowProcessInID(0);
    }
    if (source) {
        TPDLoadingGuard quiet(source);
        source->SetFlowProcessInID(0);
    }
    try {
        TPDObject::CopyChildren(Source, TypeInfo, SkipLists, AsNew);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    TpdProcessStatus imported(Session());
    imported.Load(psImported);
    if (!imported.HasID()) {
        imported.SetID(psImported);
        imported.SetName(QStringLiteral("Импортирован"));
        imported.DMObject()->Save(&imported, true);
    }
    SetProcessStatusID(psImported);
}

// ---- list

TpdFlowDocList *TpdFlowDocList::CreateByDocID(TFWObject *AOwner, TObjectID DocID, const QMetaObject *PDClass)
{
    return TPDListCreate<TpdFlowDocList>::Opened<IDMFlowDoc>(
        AOwner, "IDMFlowDoc", [&](IDMFlowDoc *q) { q->OpenByDocID(DocID); }, PDClass);
}

QString BuildPeriodFilter(TDMSession *Session, const QString &FieldName, const QString &Extra)
{
    const TDateTime begin = GetDateWPeriodBegin(), end = GetDateWPeriodEnd();
    QString r;
    if (begin > 0)
        r = FieldName + QStringLiteral(" >= '") + Session->FormatSQLDate(begin) + QLatin1Char('\'');
    if (end > 0)
        r += (r.isEmpty() ? QString() : QStringLiteral(" and  ")) + FieldName + QStringLiteral(" <= '") +
             Session->FormatSQLDate(end) + QLatin1Char('\'');
    if (r.isEmpty())
        r = QStringLiteral("0=0");
    return r + QStringLiteral(" and ") + Extra;
}
