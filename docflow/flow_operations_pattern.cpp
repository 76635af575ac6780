/*
 * Runs one command on a process line and keeps the shown list in step with the database. Execute
 * wraps run in the transaction handling, and run sends the command to the method that does the
 * work. Lines form a chain through ParentId and ChildID: forward finishes a line and makes its
 * followers, going on by itself until it meets operations, while back and removeStep call each
 * other to take the chain apart. Along the way m_refresh and m_created collect the lines touched,
 * from which afterOperation or dropCreated brings List up to date.
 */
#include "flow_operations_pattern.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "list_core.h"
#include "sys_rights.h"
#include "ui_service.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

bool askDelete() { return AskYesNo(S("Удалить запись?")); }

// The state a new line of a step starts in: an operation waits for its
// document, an export is passed at once by the move that made it.
int defaultState(TpdFlowObject *Step)
{
    const int kind = Step->ObjectTypeInt();
    return kind == okOperation || kind == okExport ? lsNew : lsInWork;
}
} // namespace

std::unique_ptr<TpdFlowMonitorLine> TProcOperationsPattern::loadLine(TObjectID ID)
{
    return std::unique_ptr<TpdFlowMonitorLine>(TPDObject::CreateById<TpdFlowMonitorLine>(m_session, ID));
}

// Keeps one entry per line, and a deletion is not undone by a later plain refresh. Stepping back
// needs this: a parent is first noted as changed when its child goes, and may then be removed
// itself.
void TProcOperationsPattern::refresh(TObjectID ID, bool Deleted)
{
    for (TRefreshItem &r : m_refresh)
        if (r.ID == ID) {
            r.Deleted = r.Deleted || Deleted;
            return;
        }
    m_refresh << TRefreshItem{ID, Deleted};
}

bool TProcOperationsPattern::Execute(int Operation)
{
    // What these hold belongs to a single command, so the results of the last one are dropped
    // before anything can fail.
    m_refresh.clear();
    m_created.clear();
    m_started = 0;
    if (Operation != opCustom) {
        if (CurrentID == 0)
            return false;
        // "Вперед" on an operation whose document is not made yet makes it.
        if (Operation == opClose && loadLine(CurrentID)->MonitorStatusInt() == lsNew)
            Operation = opInsert;
    }
    bool ok = false;
    try {
        ok = run(Operation);
    } catch (...) {
        // The rollback must precede dropCreated, which loads rows again and has to read their
        // restored state. Without AutoCommit the transaction is left to the caller.
        if (AutoCommit)
            m_session->Rollback();
        dropCreated();
        throw;
    }
    // A plain false is rolled back as well: editDocument, for one, has already saved a new
    // document when its dialog is cancelled.
    if (AutoCommit) {
        if (ok)
            m_session->Commit();
        else
            m_session->Rollback();
    }
    // A start is left out of the reload because it was given List directly and records nothing in
    // m_refresh.
    if (!ok)
        dropCreated();
    else if (Operation != opCustom)
        afterOperation();
    return ok;
}

bool TProcOperationsPattern::run(int Operation)
{
    if (Operation == opCustom)
        return startPattern();
    // Viewing needs no edit rights. For the other commands a false here ends the operation without
    // changes.
    if (Operation != opView && !CheckEditRights(Operation))
        return false;
    switch (Operation) {
    case opInsert:
    case opEdit:
    case opView:
        return editDocument(Operation);
    case opClose: {
        QList<TObjectID> chain;
        forward(CurrentID, chain);
        return true;
    }
    case opReopen:
        back(CurrentID, false);
        return true;
    case opDelete:
        return deleteDoc();
    default:
        return false;
    }
}

// The command matters only for a start, which has no current line. A line without a tree node
// passes with no further check; otherwise missing rights raise an error, while the lock check
// answers with true or false.
bool TProcOperationsPattern::CheckEditRights(int Operation)
{
    if (Operation == opCustom)
        return true;
    std::unique_ptr<TpdFlowMonitorLine> line(loadLine(CurrentID));
    TpdTree *node = MonitorLineNode(line.get());
    if (!node)
        return true;
    if (!CanEditOwnerRecord(node, line->GetOwner()))
        throw EVeltraError(S("Нет прав на редактирование данной записи"));
    return CheckLockState(line->Lock());
}

bool TProcOperationsPattern::startPattern()
{
    TObjectID id = PatternID;
    if (id == 0) {
        QVariant chosen;
        if (!ChooseFromRefBook(S("ID"), chosen, 1018, 0, QVariant(), true, false))
            return false;
        id = chosen.toLongLong();
    }
    std::unique_ptr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(m_session, id));
    // A PatternID of 0 has been replaced by the user's choice here; a cancelled choice returned
    // false before anything was started.
    m_started = pattern->Start(List, OrgID);
    return true;
}

// An insert creates the document, the other commands find the line's own. Document and line are
// linked before the dialog opens, and the line's state is set only after it was accepted. Steps
// that are not operations have no document to edit.
bool TProcOperationsPattern::editDocument(int Operation)
{
    std::unique_ptr<TpdFlowMonitorLine> line(loadLine(CurrentID));
    if (!line->StepObject()->IsOperation())
        return false;
    std::unique_ptr<TpdFlowDoc> doc;
    if (Operation == opInsert) {
        TpdProcessIn *process = line->StepObject()->ProcessIn();
        const QMetaObject *cls = FindPDClass(process->PDSClass());
        // The class is looked up by name at run time, so its descent must be checked before the
        // static_cast below relies on it.
        if (!cls || !InheritsClass(cls, &TpdFlowDoc::staticMetaObject))
            throw EVeltraError(S("Класс ") + process->PDSClass() + S(" не найден"));
        doc.reset(static_cast<TpdFlowDoc *>(TPDObject::Create(cls, m_session)));
        doc->SetFlowProcessInID(process->GetID());
        doc->SetProcessStatusID(TpdFlowDoc::psInWork);
        // Saved before the dialog because the line is linked to the document by its identifier.
        doc->Save();
    } else {
        const int state = line->MonitorStatusInt();
        if (state == lsNew)
            throw EVeltraError(S("Редактирование невозможно. Документ не готов."));
        if (state == lsDone && Operation == opEdit) {
            UiQuestion q;
            q.text = S("Документ закрыт. Редактирование или удаление невозможно.\nПоказать документ в режиме просмотра?");
            q.caption = S("Подтверждение");
            if (Ui().ask(q) != UiButton::Yes)
                return false;
            // From here the command is a view, so the blocks that write to the line and the
            // document are passed over.
            Operation = opView;
        }
        doc.reset(line->FindDocument());
    }
    if (Operation != opView) {
        line->SetIdDoc(doc->GetID());
        line->Save();
        doc->SetMonitorLineID(line->GetID());
        doc->Save();
    }
    if (Dialog && !Dialog(doc.get(), Operation))
        return false;
    if (Operation == opView)
        return true;
    doc->Save();
    // The line is read again after the dialog, so the save below starts from its stored state and
    // not from the copy loaded before it.
    line = loadLine(CurrentID);
    line->SetIdDoc(doc->GetID());
    // Applies to an insert and to an edit alike, so an imported line that is edited becomes one in
    // work.
    line->SetMonitorStatusInt(lsInWork);
    const QString description = doc->GetExportDescription();
    // An empty description leaves the info the line already has, for instance the one taken over
    // from its parent.
    if (!description.isEmpty())
        line->SetInfo(description);
    line->Save();
    refresh(line->GetID());
    return true;
}

// Makes the line that follows From and returns its identifier. A negative State picks the default
// for the kind of step; zero or above is used as given. The caller still has to write the result
// into the parent's ChildID.
TObjectID TProcOperationsPattern::nextLine(TpdFlowMonitorLine *From, TObjectID PatternObjectID, int State,
                                           TObjectID DocID)
{
    std::unique_ptr<TpdFlowMonitorLine> own;
    TpdFlowMonitorLine *line = nullptr;
    // A line made by List stays there as a shown row. Without a list, or when it yields another
    // class, own holds a temporary line that is freed on return.
    if (List)
        line = qobject_cast<TpdFlowMonitorLine *>(List->New());
    if (!line)
        line = (own = std::make_unique<TpdFlowMonitorLine>(m_session)).get();
    // The pattern and its object are set first, because defaultState asks the new line for its
    // step.
    line->SetFlowPatternId(From->FlowPatternId());
    line->SetFlowPatternObjectId(PatternObjectID);
    line->SetMonitorStatusInt(State >= 0 ? State : defaultState(line->StepObject()));
    line->SetName(From->Name());
    line->SetInfo(From->Info());
    line->SetParentId(From->GetID());
    if (DocID != 0)
        line->SetIdDoc(DocID);
    line->Save();
    // Noted after the save, when the line has its identifier, so that dropCreated can find its row
    // if the operation fails later.
    m_created << line->GetID();
    refresh(line->GetID());
    return line->GetID();
}

// Marks the line done, carries out its step and makes the lines after it. Followers that are not
// operations are moved on at once by recursion; an operation is left waiting for the user. Chain
// holds the pattern objects passed on the current path.
void TProcOperationsPattern::forward(TObjectID LineID, QList<TObjectID> &Chain)
{
    std::unique_ptr<TpdFlowMonitorLine> line(loadLine(LineID));
    // A finished line is left alone, so its step is not run twice and it gets no second set of
    // followers.
    if (line->MonitorStatusInt() == lsDone)
        return;
    std::unique_ptr<TpdFlowObject> step(
        TPDObject::CreateById<TpdFlowObject>(m_session, line->FlowPatternObject()->FlowObjectId()));
    const int kind = step->ObjectTypeInt();
    const TObjectID patternObject = line->FlowPatternObjectId();
    // Steps without an operation pass at once; a circle of them would never end.
    if (kind != okOperation) {
        // Each pass makes a new line, so its state cannot reveal a circle; the pattern object can.
        // With 5 and 7 in Chain, reaching 5 again raises the error.
        if (Chain.contains(patternObject))
            throw EVeltraError(S("Бизнес процесс зациклен: объект ") + step->Name() +
                               S(" повторяется без бизнес операции между ними."));
        Chain << patternObject;
    }
    line->SetMonitorStatusInt(lsDone);
    line->Save();
    refresh(LineID);
    std::unique_ptr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(m_session, line->FlowPatternId()));
    TpdFlowLinkList *links = pattern->Lines();
    bool deleted = false;

    // Links a new follower to this line before moving on. With several followers ChildID ends up
    // naming the last one made.
    auto follow = [&](TObjectID ChildID) {
        line->SetChildID(ChildID);
        line->Save();
        std::unique_ptr<TpdFlowMonitorLine> child(loadLine(ChildID));
        if (!child->StepObject()->IsOperation())
            forward(ChildID, Chain);
        // Recursion works on objects of its own, so the stored line is read again for the next
        // round.
        line = loadLine(LineID);
    };

    if (kind == okExport) {
        TpdFlowPatternObject *target = nullptr;
        for (int i = 0; i < links->Count() && !target; ++i)
            if (links->Items(i)->FlowObjectInId() == patternObject)
                target = links->Items(i)->FlowObjectOut();
        // The document the export makes is filed under this operation's process, so an operation
        // must come directly after the export. Only the first outgoing link is used.
        if (!target || !target->FlowObject()->IsOperation())
            throw EVeltraError(S("Неверный бизнес процесс. После процедуры экспорта нет операции."));
        const TObjectID made = line->RunStep(true, deleted, target->FlowObject()->ProcessInID());
        // The follower already has its document, so it starts as imported and not as new; closing
        // it later is then not turned into an insert by Execute.
        line->SetChildID(nextLine(line.get(), target->GetID(), lsImported, made));
        line->Save();
    } else {
        // Only operations and closing steps have something to run here; for the other kinds only
        // the followers are made.
        if (kind == okOperation || kind == okClose)
            line->RunStep(true, deleted, 0);
        if (kind == okChoice) {
            QVariant chosen;
            // A cancelled choice raises instead of returning, because the line is already saved as
            // done and Execute has to undo that.
            if (!ChooseFromRefBook(S("ID"), chosen, 1019, 1, QVariantList{line->FlowPatternId(), patternObject}, true,
                                   false))
                throw EVeltraError(S("Операция отменена пользователем."));
            follow(nextLine(line.get(), chosen.toLongLong(), -1, 0));
        } else {
            // Every outgoing link gets a line of its own. Without a link no follower is made, and
            // the line stays done as the end of its branch.
            for (int i = 0; i < links->Count(); ++i)
                if (links->Items(i)->FlowObjectInId() == patternObject)
                    follow(nextLine(line.get(), links->Items(i)->FlowObjectOutId(), -1, 0));
        }
    }
    // Keeps Chain to the current path. When two branches of a fork lead to the same step, the
    // first has removed it again before the second arrives, so this is not taken for a circle.
    if (kind != okOperation)
        Chain.removeLast();
}

// Undoes one line. Unwinding is false for the line the user chose and true for the parents reached
// through removeStep. Example: reopening an imported operation behind an export deletes its
// document and line, then undoes and removes the export, and last reopens the operation before it
// if that was closed.
void TProcOperationsPattern::back(TObjectID LineID, bool Unwinding)
{
    std::unique_ptr<TpdFlowMonitorLine> line(loadLine(LineID));
    // Only the end of a chain may be undone. While unwinding this passes, because removeStep has
    // cleared the parent's ChildID beforehand.
    if (line->ChildID() != 0)
        throw EVeltraError(S("Открытие не возможно. Операция не последняя."));
    std::unique_ptr<TpdFlowObject> step(
        TPDObject::CreateById<TpdFlowObject>(m_session, line->FlowPatternObject()->FlowObjectId()));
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
            if (!askDelete())
                throw EAbort();
        }
        // Reverses the step and reports through deleted whether the document went with it. If it
        // did not, the line is in work again and the unwinding ends here; if it did, the line goes
        // too.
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
        // A choice ran nothing on the way forward, so removing its line is enough.
        removeStep(line.get());
        return;
    default:
        return; // stepping back stops at a condition
    }
}

// Deletes a line and continues with its parent through back, until that stops or a line has no
// parent. The parent's link is cleared and saved first, or back would refuse it as not being the
// last.
void TProcOperationsPattern::removeStep(TpdFlowMonitorLine *Line)
{
    const TObjectID parentID = Line->ParentId();
    if (parentID != 0) {
        std::unique_ptr<TpdFlowMonitorLine> parent(loadLine(parentID));
        parent->SetChildID(0);
        parent->Save();
        refresh(parentID);
    }
    // Read before the deletion, since the refresh entry needs it afterwards.
    const TObjectID id = Line->GetID();
    Line->Delete();
    refresh(id, true);
    if (parentID != 0)
        back(parentID, true);
}

// Removes the last operation with its document, if one was made. Through removeStep the steps
// before it that ran by themselves are undone as well, and a closed operation before them is
// opened again.
bool TProcOperationsPattern::deleteDoc()
{
    std::unique_ptr<TpdFlowMonitorLine> line(loadLine(CurrentID));
    if (!line->StepObject()->IsOperation() || !askDelete())
        return false;
    if (line->ChildID() != 0)
        throw EVeltraError(S("Удаление не возможно. Операция не последняя."));
    if (line->MonitorStatusInt() == lsDone)
        throw EVeltraError(S("Удаление не возможно. Документ закрыт."));
    if (line->IdDoc() != 0) {
        std::unique_ptr<TpdFlowDoc> doc(line->FindDocument());
        doc->Delete();
    }
    removeStep(line.get());
    return true;
}

void TProcOperationsPattern::afterOperation()
{
    if (!List)
        return;
    // Lines the list does not hold are skipped. Locating moves the list's current row, so it ends
    // on the last line found.
    for (const TRefreshItem &r : m_refresh) {
        if (!List->LocateByID(r.ID))
            continue;
        TPDObject *item = List->Current();
        if (r.Deleted)
            delete item;
        else
            item->Load(r.ID);
    }
}

void TProcOperationsPattern::dropCreated()
{
    // The rows of the lines made by a failed operation are gone with it.
    if (!List)
        return;
    for (TObjectID id : m_created)
        if (List->LocateByID(id))
            delete List->Current();
    // The remaining lines are loaded from the database again, including those marked as deleted,
    // because a rollback has brought them back.
    for (const TRefreshItem &r : m_refresh)
        if (!m_created.contains(r.ID) && List->LocateByID(r.ID))
            List->Current()->Load(r.ID);
}
