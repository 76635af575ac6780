/*
 * Starts runs of a process pattern, carries out their steps and saves the pattern's scheme. Start
 * writes a monitor line for each entry step; RunStep on such a line finds the run's document by
 * climbing the parent lines, loads the step's business object and lets its Process act on the
 * document, forward or back. SaveScheme rewrites the links but keeps pattern objects under their
 * identifiers, because monitor lines point to them. Lines and Objects are read on first use and
 * cached in the pattern, so SaveScheme has to drop them before it can trust what they hold.
 */
#include "flow_pd_pattern.h"
#include "flow_proc_factory.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include <QHash>
#include <QSet>

namespace {
// The texts here are Cyrillic and the source is UTF-8, so a Latin-1 conversion would garble them.
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// ---- TpdFlowObject

TPickObject *TpdFlowObject::ObjectType()
{
    // Made on first use. The names must stay in the order of TFlowObjectKind, since ObjectTypeInt
    // is the index into them.
    if (!m_objectType)
        m_objectType = TPickObject::CreateByNames(this, {S("Бизнес операция"), S("Процедура закрытия"),
                                                         S("Процедура экспорта"), S("Процедура условия"), S("Выбор ИЗ")});
    return m_objectType;
}

TObjectID TpdFlowObject::Process(TpdFlowDoc *Document, bool Forward, bool &Deleted, TObjectID ProcessID,
                                 TpdFlowMonitorLine *Line)
{
    Deleted = false;
    const int kind = ObjectTypeInt();
    // Checked before the direction: a close or export object without ProcString is refused on the
    // way back too, even if ProcStringBack is filled.
    if (kind != okOperation && ProcString().isEmpty()) {
        if (kind != okCondition)
            throw EVeltraError(S("Не заполнена процедура в бизнес объекте ") + Name() + S("."));
        // A condition without a procedure: the user picks the branch.
        QStringList outs;
        // The branches are the pattern objects to which links lead from this line's own pattern
        // object.
        TpdFlowLinkList *links = Line->FlowPattern()->Lines();
        for (int i = 0; i < links->Count(); ++i)
            if (links->Items(i)->FlowObjectInId() == Line->FlowPatternObjectId())
                outs << IDToStr(links->Items(i)->FlowObjectOutId());
        if (outs.isEmpty())
            throw EVeltraError(S("Некоректный бизнес процесс. Нет выхода из процедуры условия ") + Name() + S("."));
        // The identifiers narrow the choice to the branches: 12 and 15 give the filter "( 12, 15
        // )". The chosen one is returned as the result of the step.
        QVariant chosen;
        if (!ChooseFromRefBook(S("ID"), chosen, 7706, 1, S("( ") + outs.join(S(", ")) + S(" )"), true, false))
            throw EVeltraError(S("Прервано пользователем."));
        return chosen.toLongLong();
    }
    switch (kind) {
    case okOperation:
        if (Forward) {
            Document->Close();
            Document->Save();
        } else {
            // Going back takes one step at a time: a document past the in-work and imported states
            // is only reopened, while one in either state is deleted, and Deleted tells the caller
            // so.
            const qint64 status = Document->ProcessStatusID();
            if (status != TpdFlowDoc::psInWork && status != TpdFlowDoc::psImported) {
                Document->Open();
                Document->Save();
            } else {
                Document->Delete();
                Deleted = true;
            }
        }
        return 0;
    case okClose:
    case okExport:
        // Both kinds go back through the open factory, an export included. Without ProcStringBack
        // there is nothing to undo and the step passes quietly.
        if (!Forward) {
            if (!ProcStringBack().isEmpty()) {
                TFlowOpenArgs a;
                a.Doc = Document;
                a.ProcessInID = Document->FlowProcessInID();
                TFlowOpenFactory::Instance()->RunProc(ProcStringBack(), a);
            }
            return 0;
        }
        if (kind == okClose) {
            TFlowCloseArgs a;
            a.Doc = Document;
            a.ProcessInID = Document->FlowProcessInID();
            TFlowCloseFactory::Instance()->RunProc(ProcString(), a);
            return 0;
        } else {
            // An export gets the document by identifier, not as an object, and ProcessID names its
            // target. Its result is passed on to the caller.
            TFlowExportArgs a;
            a.Session = Session();
            a.DocID = Document->GetID();
            a.TargetID = ProcessID;
            return TFlowExportFactory::Instance()->RunProc(ProcString(), a);
        }
    default:
        return 0;
    }
}

TpdFlowObjectList *TpdFlowObjectList::CreateForClass(TFWObject *AOwner, const QString &ClassName)
{
    return TPDListCreate<TpdFlowObjectList>::Opened<IDMFlowObject>(
        AOwner, "IDMFlowObject", [&](IDMFlowObject *dm) { dm->OpenForClass(ClassName); });
}

// ---- TpdFlowPattern

void TpdFlowPattern::SetChart(const QByteArray &Value)
{
    // Setting the same drawing again leaves the pattern unmodified.
    if (Value == m_chart)
        return;
    m_chart = Value;
    SetModified(true);
}

TpdFlowLinkList *TpdFlowPattern::Lines()
{
    // Filled by the pattern's identifier on the first call, so a pattern should have one by then;
    // later calls return the same list until SaveScheme drops it.
    if (!m_lines) {
        m_lines = TPDListCreate<TpdFlowLinkList>::ByFilterValues(this, S("FlowPatternId"), GetID());
        m_lines->Sort(S("ID"));
    }
    return m_lines;
}

TpdFlowPatternObjectList *TpdFlowPattern::Objects()
{
    if (!m_objects) {
        m_objects = TPDListCreate<TpdFlowPatternObjectList>::ByFilterValues(this, S("FlowPatternId"), GetID());
        m_objects->Sort(S("ID"));
    }
    return m_objects;
}

TObjectID TpdFlowPattern::Start(TPDList *List, TObjectID OrgID)
{
    TObjectID last = 0;
    auto startLine = [&](TObjectID PatternObjectID) {
        // Owns a line written without a list until it is saved; with a list, the line comes from
        // List->New() and is not freed here.
        std::unique_ptr<TpdFlowMonitorLine> own;
        TpdFlowMonitorLine *line = nullptr;
        if (List)
            line = qobject_cast<TpdFlowMonitorLine *>(List->New());
        else
            line = (own = std::make_unique<TpdFlowMonitorLine>(Session())).get();
        line->SetFlowPatternId(GetID());
        line->SetFlowPatternObjectId(PatternObjectID);
        // StepObject goes through the pattern object, so its identifier must be set before this. A
        // start on an operation waits as new, while any other step is in work at once.
        line->SetMonitorStatusInt(line->StepObject()->IsOperation() ? lsNew : lsInWork);
        line->SetOrgID(OrgID);
        line->Save();
        // The line is named after its own identifier, which is read after the first save; hence
        // the second one.
        line->SetName(IDToStr(line->GetID()));
        line->Save();
        last = line->GetID();
    };

    TpdFlowLinkList *links = Lines();
    // Several objects without links fall to the other branch, where nothing is started and the
    // error below is raised.
    if (links->Count() == 0 && Objects()->Count() == 1) {
        startLine(Objects()->Items(0)->GetID());
    } else {
        QList<TpdFlowLink *> sorted;
        for (int i = 0; i < links->Count(); ++i)
            sorted << links->Items(i);
        // Brings links of one source together, so that comparing with the previous source is
        // enough to start it once.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](TpdFlowLink *a, TpdFlowLink *b) { return a->FlowObjectInId() < b->FlowObjectInId(); });
        // The targets of all links; a source found here is not a start. Links 1-3, 1-4, 2-4 and
        // 3-5 give the targets 3, 4 and 5, so lines start at 1 and 2, and the line of 2 is
        // returned.
        QSet<TObjectID> entered;
        for (TpdFlowLink *l : sorted)
            entered.insert(l->FlowObjectOutId());
        TObjectID previous = 0;
        for (TpdFlowLink *l : sorted) {
            const TObjectID source = l->FlowObjectInId();
            // As previous begins at 0, a link without a source is skipped here too.
            if (source == previous)
                continue;
            previous = source;
            if (!entered.contains(source))
                startLine(source);
        }
    }
    // Also reached when the links only form a ring, such as 1-2 and 2-1, where every source is
    // entered.
    if (last == 0)
        throw EVeltraError(S("Некоректный бизнес процесс."));
    return last;
}

void TpdFlowPattern::SaveScheme(QList<TFlowSchemeNode> &Nodes, const QList<TFlowSchemeLink> &Links)
{
    // All links are checked before the first write, so a bad scheme changes nothing.
    for (const TFlowSchemeLink &l : Links)
        if (l.From < 0 || l.To < 0 || l.From >= Nodes.size() || l.To >= Nodes.size() ||
            Nodes.at(l.From).FlowObjectID == 0 || Nodes.at(l.To).FlowObjectID == 0)
            throw EVeltraError(S("Схема содержит неправильные связи."));
    // The pattern, its objects and links as the database holds them now: what
    // an attempt that was rolled back left in memory is not taken for stored.
    delete m_lines;
    m_lines = nullptr;
    delete m_objects;
    m_objects = nullptr;
    // An identifier in memory does not prove that the row exists, so a second object loads it to
    // find out.
    if (HasID()) {
        TpdFlowPattern stored(Session());
        stored.Load(GetID());
        // Its row went with the rollback: written again under its identifier.
        if (!stored.HasID())
            DMObject()->Save(this, true);
    } else {
        // A new pattern is saved first because the objects and links below store its identifier.
        SetModified(true);
        Save();
    }

    // The links are rebuilt; nothing refers to them.
    Lines()->DeleteAll();

    // Pattern objects named by a node are kept and updated in place, so that
    // the monitor lines of running runs still find their step.
    TpdFlowPatternObjectList *objects = Objects();
    QSet<TObjectID> kept;
    for (TFlowSchemeNode &n : Nodes) {
        TpdFlowPatternObject *o = nullptr;
        // A node gets a new pattern object if it names none, if the named one is not in this
        // pattern, or if an earlier node has already taken it, so two nodes never share one.
        if (n.PatternObjectID != 0 && !kept.contains(n.PatternObjectID) && objects->LocateByID(n.PatternObjectID))
            o = objects->Current();
        if (!o) {
            o = objects->New();
            o->SetFlowPatternId(GetID());
        }
        o->SetFlowObjectId(n.FlowObjectID);
        o->SetTreeNum(n.TreeNum);
        o->Save();
        // Handed back to the caller and needed by the links below, which know their ends only by
        // node index.
        n.PatternObjectID = o->GetID();
        kept.insert(o->GetID());
    }
    // Runs from the end so that a deletion does not shift the indexes still to be visited.
    for (int i = objects->Count() - 1; i >= 0; --i)
        if (!kept.contains(objects->Items(i)->GetID()))
            objects->DeleteAt(i);
    objects->Save();

    TpdFlowLinkList *links = Lines();
    for (const TFlowSchemeLink &l : Links) {
        TpdFlowLink *link = links->New();
        link->SetFlowPatternId(GetID());
        // With nodes standing for pattern objects 7 and 8, a link from 0 to 1 is stored as 7 to 8.
        link->SetFlowObjectInId(Nodes.at(l.From).PatternObjectID);
        link->SetFlowObjectOutId(Nodes.at(l.To).PatternObjectID);
        link->Save();
    }
}

void TpdFlowPattern::Delete()
{
    // Links refer to pattern objects and both refer to the pattern, so the rows go in that order.
    Lines()->DeleteAll();
    Objects()->DeleteAll();
    TPDObject::Delete();
}

// ---- TpdFlowMonitorLine

TPickObject *TpdFlowMonitorLine::MonitorStatus()
{
    // The names follow the order of TFlowLineState, as MonitorStatusInt is the index into them.
    if (!m_status)
        m_status = TPickObject::CreateByNames(this, {S("Новый объект"), S("В обработке"), S("Закрыт"), S("Импортирован")});
    return m_status;
}

TpdFlowDoc *TpdFlowMonitorLine::FindDocument()
{
    // Holds the ancestor reached so far; it stays empty while line is this object, which must not
    // be freed here.
    std::unique_ptr<TpdFlowMonitorLine> walk;
    TpdFlowMonitorLine *line = this;
    // A chain of lines that loops back is a broken run, not an endless walk.
    QSet<TObjectID> seen;
    while (!line->StepObject()->IsOperation()) {
        if (line->ParentId() == 0 || seen.contains(line->ParentId()))
            throw EVeltraError(S("Неверная настройка бизнес процесса."));
        seen.insert(line->GetID());
        // The parent is loaded before walk is replaced, because line may still point into the old
        // walk.
        auto next = std::make_unique<TpdFlowMonitorLine>(Session());
        next->Load(line->ParentId());
        walk = std::move(next);
        line = walk.get();
    }
    const QString className = line->StepObject()->ProcessIn()->PDSClass();
    const QMetaObject *cls = FindPDClass(className);
    if (!cls)
        throw EVeltraError(S("Класс ") + className + S(" не найден"));
    // The cast is not checked at run time, so PDSClass has to name a class derived from
    // TpdFlowDoc.
    return static_cast<TpdFlowDoc *>(TPDObject::CreateById(cls, Session(), line->IdDoc()));
}

TObjectID TpdFlowMonitorLine::RunStep(bool Forward, bool &Deleted, TObjectID ProcessID)
{
    // The document and the business object are loaded anew for this one step and freed on return
    // or on an exception, so the caller gets only the identifier and Deleted. The line itself goes
    // along because a condition looks up its branches through it.
    std::unique_ptr<TpdFlowDoc> doc(FindDocument());
    std::unique_ptr<TpdFlowObject> step(
        TPDObject::CreateById<TpdFlowObject>(Session(), FlowPatternObject()->FlowObjectId()));
    return step->Process(doc.get(), Forward, Deleted, ProcessID, this);
}

TpdFlowMonitorLineList *TpdFlowMonitorLineList::CreateByFlowObject(TFWObject *AOwner, int Status,
                                                                   TObjectID FlowObjectID, TObjectID ExcludeLineID)
{
    return TPDListCreate<TpdFlowMonitorLineList>::Opened<IDMFlowMonitorLine>(
        AOwner, "IDMFlowMonitorLine",
        [&](IDMFlowMonitorLine *dm) { dm->OpenByFlowObject(Status, FlowObjectID, ExcludeLineID); });
}

TpdFlowMonitorLineList *TpdFlowMonitorLineList::CreateByState(TFWObject *AOwner, int Mode)
{
    return TPDListCreate<TpdFlowMonitorLineList>::Opened<IDMFlowMonitorLine>(
        AOwner, "IDMFlowMonitorLine", [&](IDMFlowMonitorLine *dm) { dm->OpenByState(Mode); });
}

TpdTree *MonitorLineNode(TpdFlowMonitorLine *Line)
{
    const int num = Line->FlowPatternObject()->TreeNum();
    // 0 stands for a step bound to no node, which is different from a number whose node cannot be
    // found.
    if (num == 0)
        return nullptr;
    TpdTree *node = FindTreeNode(num);
    if (!node)
        throw EVeltraError(S("Узел дерева ") + QString::number(num) + S(" не найден."));
    return node;
}

void TpdFlowMonitorLineList::FilterByRights()
{
    // Lines of one step share its node: look each step up once.
    QHash<TObjectID, bool> allowed;
    // Going from the end keeps the lower indexes valid as lines are freed.
    for (int i = Count() - 1; i >= 0; --i) {
        TpdFlowMonitorLine *line = Items(i);
        const TObjectID step = line->FlowPatternObjectId();
        if (!allowed.contains(step)) {
            // A missing node raises out of the loop, by which time lines nearer the end may
            // already be gone.
            TpdTree *node = MonitorLineNode(line);
            allowed.insert(step, !node || CanOpenTreeNode(node));
        }
        if (!allowed.value(step))
            delete line;
    }
}
