/*
 * Moves a process along its pattern for one command; each monitor line stands for one step and
 * names its parent and child lines. Execute(int) clears the last run's state and hands over to the
 * base class, for which the overrides here supply the process, the document and the work. Forward
 * marks a line done and makes the lines after it; back undoes the last line and unwinds its
 * parents; both recurse until they meet an operation step. Existing lines are loaded as separate
 * copies, so touched IDs are gathered in RefreshItems, from which AfterOperation updates List.
 */
#include "flow_operations_pattern.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "list_core.h"
#include "sys_rights.h"
#include "ui_service.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The state a new line of a step starts in: an operation waits for its
// document, an export is passed at once by the move that made it.
int defaultState(TpdFlowObject *Step)
{
    const int kind = Step->ObjectTypeInt();
    return kind == okOperation || kind == okExport ? lsNew : lsInWork;
}
} // namespace

TProcOperationsPattern::TProcOperationsPattern(TDMSession *ASession) : TProcOperationsBase(TGridFamily::Older)
{
    Session = ASession;
    // A run closes documents only by moving forward: no close question after a dialog.
    KeepOpen = true;
    // Lines name their documents by identifier.
    FastMode = true;
    AutoCommit = true;
}

TProcOperationsPattern::~TProcOperationsPattern()
{
    // The document goes before the line whose process made it.
    Doc.reset();
}

std::unique_ptr<TpdFlowMonitorLine> TProcOperationsPattern::loadLine(TObjectID ID)
{
    return std::unique_ptr<TpdFlowMonitorLine>(TPDObject::CreateById<TpdFlowMonitorLine>(Session, ID));
}

// The copy is kept for the whole command and is not renewed by forward or back, which load their
// own; ShowEditDialog drops it when it needs the stored state.
TpdFlowMonitorLine *TProcOperationsPattern::currentLine()
{
    if (!m_line)
        m_line = loadLine(CurrentID);
    return m_line.get();
}

bool TProcOperationsPattern::Execute(int AOperation)
{
    RefreshItems.clear();
    m_created.clear();
    m_started = 0;
    Cancelled = false;
    Operation = AOperation;
    // A start has no line yet; for the other operations the check comes before anything calls
    // currentLine, which would load ID 0.
    if (Operation != foCustom && CurrentID == 0)
        return false;
    // A cancelled dialog comes out of ShowEditDialog as true with Cancelled set, so both are
    // needed to report that nothing was done.
    return Execute() && !Cancelled;
}

void TProcOperationsPattern::BeforeExecute()
{
    // "Вперед" on an operation whose document is not made yet makes it.
    if (Operation == foClose && currentLine()->MonitorStatusInt() == lsNew)
        Operation = foInsert;
}

TpdProcessIn *TProcOperationsPattern::GetProcessIn() { return currentLine()->StepObject()->ProcessIn(); }

TObjectID TProcOperationsPattern::GetDocID()
{
    return Operation == foInsert || Operation == foCopy ? 0 : currentLine()->IdDoc();
}

QString TProcOperationsPattern::GetDialogFormName() { return GetProcessIn()->Form(); }

void TProcOperationsPattern::RefreshDataset()
{
    if (!Dataset)
        return;
    TPDListDataset::ReopenDataSet(Dataset);
    Dataset->Locate(S("ID"), m_started ? m_started : CurrentID);
}

bool TProcOperationsPattern::CheckEditRights()
{
    if (Operation == foCustom)
        return true;
    TpdFlowMonitorLine *line = currentLine();
    TpdTree *node = MonitorLineNode(line);
    if (!node)
        return true;
    if (!CanEditOwnerRecord(node, line->GetOwner()))
        throw EVeltraError(S("Нет прав на редактирование данной записи"));
    return CheckLockState(line->Lock());
}

void TProcOperationsPattern::RunCustomOperation()
{
    TObjectID id = PatternID;
    if (id == 0) {
        QVariant chosen;
        if (!ChooseFromRefBook(S("ID"), chosen, 1018, 0, QVariant(), true, false))
            throw TFlowCancelException();
        id = chosen.toLongLong();
    }
    std::unique_ptr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(Session, id));
    m_started = pattern->Start(List, OrgID);
    // AfterOperation leaves foCustom out, so the list is reopened here, once m_started is known.
    RefreshDataset();
}

bool TProcOperationsPattern::CanEdit()
{
    const int state = currentLine()->MonitorStatusInt();
    if (state == lsNew)
        throw EVeltraError(S("Редактирование невозможно. Документ не готов."));
    if (state == lsDone) {
        UiQuestion q;
        q.text = S("Документ закрыт. Редактирование или удаление невозможно.\nПоказать документ в режиме просмотра?");
        q.caption = S("Подтверждение");
        if (Ui().ask(q) != UiButton::Yes)
            return false;
        // Yes turns the edit into a view, so a caller must read Operation again after this method.
        Operation = foView;
    }
    return true;
}

bool TProcOperationsPattern::ShowEditDialog()
{
    if (!currentLine()->StepObject()->IsOperation())
        return false;
    // Asked here, before the line is bound; afterwards an edit is still an edit only on a line in work.
    if (Operation == foEdit && !CanEdit()) {
        Cancelled = true;
        return true;
    }
    // Worked out after CanEdit, which may have changed foEdit to foView: a closed document shown
    // for viewing must not be bound, nor its line set back to lsInWork.
    const bool binds = Operation == foInsert || Operation == foEdit;
    const TObjectID lineID = CurrentID;
    if (binds) {
        TpdFlowDoc *doc = GetDoc();
        TpdFlowMonitorLine *line = currentLine();
        line->SetIdDoc(doc->GetID());
        line->Save();
        doc->SetMonitorLineID(lineID);
        doc->Save();
    }
    TProcOperationsBase::ShowEditDialog();
    m_line.reset();
    if (Cancelled || !binds)
        return true;
    TpdFlowDoc *doc = GetDoc();
    TpdFlowMonitorLine *line = currentLine();
    line->SetIdDoc(doc->GetID());
    // Holds for every accepted dialog that binds: an lsNew line of an insert and an lsImported
    // line of an edit both become lsInWork.
    line->SetMonitorStatusInt(lsInWork);
    const QString description = doc->GetExportDescription();
    if (!description.isEmpty())
        line->SetInfo(description);
    line->Save();
    refresh(lineID);
    return true;
}

bool TProcOperationsPattern::CloseDoc()
{
    QList<TObjectID> chain;
    forward(CurrentID, chain);
    return true;
}

bool TProcOperationsPattern::ReopenDoc()
{
    back(CurrentID, false);
    return true;
}

TObjectID TProcOperationsPattern::nextLine(TpdFlowMonitorLine *From, TObjectID PatternObjectID, int State,
                                           TObjectID DocID)
{
    std::unique_ptr<TpdFlowMonitorLine> own;
    TpdFlowMonitorLine *line = nullptr;
    if (List)
        line = qobject_cast<TpdFlowMonitorLine *>(List->New());
    if (!line)
        line = (own = std::make_unique<TpdFlowMonitorLine>(Session)).get();
    line->SetFlowPatternId(From->FlowPatternId());
    line->SetFlowPatternObjectId(PatternObjectID);
    // The pattern object must be set before this, as defaultState asks the line for its step. A
    // State of -1 means the default: lsNew for an operation or export, lsInWork for the rest.
    line->SetMonitorStatusInt(State >= 0 ? State : defaultState(line->StepObject()));
    line->SetName(From->Name());
    line->SetInfo(From->Info());
    line->SetParentId(From->GetID());
    if (DocID != 0)
        line->SetIdDoc(DocID);
    line->Save();
    m_created << line->GetID();
    refresh(line->GetID());
    return line->GetID();
}

// Chain holds the non-operation steps on the path being walked, and each takes itself off at the
// end. With A leading to B and B back to A it grows to A, B and the second A raises; two branches
// that meet in one step do not, because the first has left the chain by then.
void TProcOperationsPattern::forward(TObjectID LineID, QList<TObjectID> &Chain)
{
    std::unique_ptr<TpdFlowMonitorLine> line(loadLine(LineID));
    if (line->MonitorStatusInt() == lsDone)
        return;
    std::unique_ptr<TpdFlowObject> step(
        TPDObject::CreateById<TpdFlowObject>(Session, line->FlowPatternObject()->FlowObjectId()));
    const int kind = step->ObjectTypeInt();
    const TObjectID patternObject = line->FlowPatternObjectId();
    // Steps without an operation pass at once; a circle of them would never end.
    if (kind != okOperation) {
        if (Chain.contains(patternObject))
            throw EVeltraError(S("Бизнес процесс зациклен: объект ") + step->Name() +
                               S(" повторяется без бизнес операции между ними."));
        Chain << patternObject;
    }
    line->SetMonitorStatusInt(lsDone);
    line->Save();
    refresh(LineID);
    std::unique_ptr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(Session, line->FlowPatternId()));
    TpdFlowLinkList *links = pattern->Lines();
    bool deleted = false;

    // The child's ID is saved before the child itself runs, since back and DeleteDoc take a
    // non-zero ChildID as proof that the line is not the last. With several links each overwrites
    // it, so the line made last stays.
    auto follow = [&](TObjectID ChildID) {
        line->SetChildID(ChildID);
        line->Save();
        std::unique_ptr<TpdFlowMonitorLine> child(loadLine(ChildID));
        if (!child->StepObject()->IsOperation())
            forward(ChildID, Chain);
        line = loadLine(LineID);
    };

    // An export makes the document of the next operation, so the first link out must lead to one;
    // its process is passed to RunStep, and the new line gets the document made and the state
    // lsImported. The run ends here and waits for the user.
    if (kind == okExport) {
        TpdFlowPatternObject *target = nullptr;
        for (int i = 0; i < links->Count() && !target; ++i)
            if (links->Items(i)->FlowObjectInId() == patternObject)
                target = links->Items(i)->FlowObjectOut();
        if (!target || !target->FlowObject()->IsOperation())
            throw EVeltraError(S("Неверный бизнес процесс. После процедуры экспорта нет операции."));
        const TObjectID made = line->RunStep(true, deleted, target->FlowObject()->ProcessInID());
        line->SetChildID(nextLine(line.get(), target->GetID(), lsImported, made));
        line->Save();
    } else {
        // Other kinds run nothing: a choice takes the one link the user picks, the rest get a line
        // for every link out.
        if (kind == okOperation || kind == okClose)
            line->RunStep(true, deleted, 0);
        if (kind == okChoice) {
            QVariant chosen;
            if (!ChooseFromRefBook(S("ID"), chosen, 1019, 1, QVariantList{line->FlowPatternId(), patternObject}, true,
                                   false))
                throw EVeltraError(S("Операция отменена пользователем."));
            follow(nextLine(line.get(), chosen.toLongLong(), -1, 0));
        } else {
            for (int i = 0; i < links->Count(); ++i)
                if (links->Items(i)->FlowObjectInId() == patternObject)
                    follow(nextLine(line.get(), links->Items(i)->FlowObjectOutId(), -1, 0));
        }
    }
    if (kind != okOperation)
        Chain.removeLast();
}

// Take operation A, an export and operation B with an imported document. Back on B asks, and if
// RunStep deletes the document, B's line goes and the export is unwound and removed; then A, whose
// document is closed, is run backwards, and if that leaves the document in place its line returns
// to lsInWork and the walk ends.
void TProcOperationsPattern::back(TObjectID LineID, bool Unwinding)
{
    std::unique_ptr<TpdFlowMonitorLine> line(loadLine(LineID));
    if (line->ChildID() != 0)
        throw EVeltraError(S("Открытие не возможно. Операция не последняя."));
    std::unique_ptr<TpdFlowObject> step(
        TPDObject::CreateById<TpdFlowObject>(Session, line->FlowPatternObject()->FlowObjectId()));
    bool deleted = false;
    switch (step->ObjectTypeInt()) {
    case okOperation: {
        if (line->IdDoc() == 0) {
            // No document made yet: only the line goes.
            if (!Unwinding)
                removeStep(line.get());
            return;
        }
        std::unique_ptr<TpdFlowDoc> doc(line->FindDocument());
        const qint64 status = doc->ProcessStatusID();
        if (status == TpdFlowDoc::psInWork || status == TpdFlowDoc::psImported) {
            // Unwinding stops at the first operation: a document still in
            // work there is the user's, not the unwinding's, to delete.
            if (Unwinding)
                return;
            if (!AskYesNo(S("Удалить запись?")))
                throw EAbort();
        }
        line->RunStep(false, deleted, 0);
        if (!deleted) {
            line->SetMonitorStatusInt(lsInWork);
            line->Save();
            refresh(LineID);
            return;
        }
        removeStep(line.get());
        return;
    }
    case okClose:
    case okExport:
        line->RunStep(false, deleted, 0);
        removeStep(line.get());
        return;
    case okChoice:
        removeStep(line.get());
        return;
    default:
        return; // stepping back stops at a condition
    }
}

void TProcOperationsPattern::removeStep(TpdFlowMonitorLine *Line)
{
    const TObjectID parentID = Line->ParentId();
    // The parent's ChildID is cleared and saved first: the call of back at the end reloads the
    // parent and would refuse a line that still has a child.
    if (parentID != 0) {
        std::unique_ptr<TpdFlowMonitorLine> parent(loadLine(parentID));
        parent->SetChildID(0);
        parent->Save();
        refresh(parentID);
    }
    const TObjectID id = Line->GetID();
    Line->Delete();
    refresh(id, true);
    if (parentID != 0)
        back(parentID, true);
}

bool TProcOperationsPattern::CanDelete()
{
    return currentLine()->StepObject()->IsOperation() && AskYesNo(S("Удалить запись?"));
}

bool TProcOperationsPattern::DeleteDoc()
{
    if (!CanDelete())
        return false;
    TpdFlowMonitorLine *line = currentLine();
    if (line->ChildID() != 0)
        throw EVeltraError(S("Удаление не возможно. Операция не последняя."));
    if (line->MonitorStatusInt() == lsDone)
        throw EVeltraError(S("Удаление не возможно. Документ закрыт."));
    if (line->IdDoc() != 0) {
        std::unique_ptr<TpdFlowDoc> doc(line->FindDocument());
        doc->Delete();
    }
    AfterDelete();
    removeStep(line);
    return true;
}

void TProcOperationsPattern::AfterOperation()
{
    if (Cancelled) {
        dropCreated();
    } else if (List && Operation != foCustom) {
        for (const TRefreshItem &r : RefreshItems) {
            if (!List->LocateByID(r.ID))
                continue;
            // The operation changed separate copies, so List's object is either deleted with its
            // line or loaded anew. Lines not in List are skipped.
            TPDObject *item = List->Current();
            if (r.Deleted)
                delete item;
            else
                item->Load(r.ID);
        }
    }
    if (Operation != foCustom)
        RefreshDataset();
}

void TProcOperationsPattern::dropCreated()
{
    // The rows of the lines made by a failed operation are gone with it.
    if (!List)
        return;
    for (TObjectID id : m_created)
        if (List->LocateByID(id))
            delete List->Current();
    // Lines that were there before are read back, so List does not keep values of the cancelled
    // operation; created ones are already gone.
    for (const TRefreshItem &r : RefreshItems)
        if (!m_created.contains(r.ID) && List->LocateByID(r.ID))
            List->Current()->Load(r.ID);
}
