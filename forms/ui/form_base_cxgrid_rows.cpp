// The rows of the list window: selection, choosing, adding, editing and
// deleting with the rights and lock checks, and the enabling of the commands.
#include "dataset_model.h"
#include "form_base_cxgrid.h"
#include "form_base_dbgrid.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "sys_rights.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <memory>

namespace {

// Holds a flag for the time of a walk over the rows.
struct FlagHold
{
    // A reference to the caller's flag, which must therefore outlive the hold.
    bool &Flag;
    bool Old;
    FlagHold(bool &F, bool Value) : Flag(F), Old(F) { Flag = Value; }
    // Puts back the value found at the start, not the opposite of the one set, so nested holds on
    // one flag unwind correctly.
    ~FlagHold() { Flag = Old; }
};

// Pairs beginUpdate with endUpdate for a scope, so an exception during a walk does not leave the
// grid's updates suspended.
struct UpdateHold
{
    GridDataController *C;
    explicit UpdateHold(GridDataController *Controller) : C(Controller) { C->beginUpdate(); }
    ~UpdateHold() { C->endUpdate(); }
};

} // namespace

// Null in DatasetMode, where the rows have no ready objects; there the callers load one through
// RowObject.
TPDObject *TFormBaseCxGrid::CurrentObject() const { return DatasetMode ? nullptr : FDataset->CurrentObject(); }

// The source rows a command works on: the selection when multiple selection is on and not empty,
// otherwise the focused row. With rows 3 and 5 selected and 7 focused the result is 3 and 5; with
// none selected it is 7. No focus and no selection give an empty list.
QList<int> TFormBaseCxGrid::RowsToProcess() const
{
    QList<int> rows;
    if (GetMultiSelect())
        rows = Grid->controller()->selectedSourceRows();
    if (rows.isEmpty() && Grid->controller()->focusedSourceRow() >= 0)
        rows << Grid->controller()->focusedSourceRow();
    return rows;
}

namespace {

// The source columns of the key fields ("ID;Name": several, ";" between
// them); none when a field is not in the rows.
QList<int> keyColumns(const GridView *Grid, const QString &Fields)
{
    QList<int> cols;
    for (const QString &f : Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int col = Grid->controller()->sourceColumnOfField(f.trimmed());
        // One missing field voids the whole key: a shortened key could match the wrong row.
        if (col < 0)
            return {};
        cols << col;
    }
    return cols;
}

// The key of a row: the value of one key field, an array of several.
QVariant rowKey(const GridView *Grid, int SourceRow, const QList<int> &Columns)
{
    QVariantList values;
    for (int col : Columns)
        values << Grid->model()->index(SourceRow, col).data(Qt::EditRole);
    // A single field gives the plain value, several give an array in the order of the field names.
    // Both callers rule out an empty column list first.
    return Columns.size() == 1 ? values.first() : QVariant(values);
}

} // namespace

// Covers selected rows only, with no fallback to the focused one as in RowsToProcess;
// GetSelectedValues passes the current row's key separately for that reason.
QVariantList TFormBaseCxGrid::SelectedKeys(const QString &Field) const
{
    QVariantList keys;
    const QList<int> cols = keyColumns(Grid, Field);
    if (cols.isEmpty())
        return keys;
    for (int row : Grid->controller()->selectedSourceRows())
        keys << rowKey(Grid, row, cols);
    return keys;
}

QVariant TFormBaseCxGrid::GetSelectedValues()
{
    TParamsCxGrid *p = GetParams();
    const QString key = p ? p->KeyField : QString();
    if (key.isEmpty())
        return QVariant();
    // The window's own callback replaces the standard result only under multiple selection; a
    // single choice goes through the key fields below.
    if (OnGetSelectedValues && GetMultiSelect())
        return OnGetSelectedValues();
    QVariant current;
    const int focused = Grid->controller()->focusedSourceRow();
    const QList<int> cols = keyColumns(Grid, key);
    // Without a focused row, or with a key field that is not in the rows, the current value stays
    // an invalid QVariant.
    if (focused >= 0 && !cols.isEmpty())
        current = rowKey(Grid, focused, cols);
    return SelectedValues(key, GetMultiSelect(), SelectedKeys(key), current);
}

// When the window was opened with parameters, their setting outranks the grid's; SetMultiSelect
// writes both to keep them equal.
bool TFormBaseCxGrid::GetMultiSelect() const { return Params ? Params->MultiSelect : Grid->multiSelect(); }

void TFormBaseCxGrid::SetMultiSelect(bool Value)
{
    Grid->controller()->beginUpdate();
    Grid->setMultiSelect(Value);
    Grid->controller()->endUpdate();
    if (Params)
        Params->MultiSelect = Value;
}

QString TFormBaseCxGrid::GetSelectedIDs(const QString &FieldName) { return SelectedIDsText(SelectedKeys(FieldName)); }

// Loads the object of a row afresh from the database by the row's ID. Returns null for a negative
// row, a list without an ID column, a zero ID or a record that is no longer there. The result
// belongs to Keeper and is destroyed with it.
TPDObject *TFormBaseCxGrid::RowObject(int SourceRow, QObject *Keeper)
{
    const int col = Grid->controller()->sourceColumnOfField(QStringLiteral("ID"));
    if (col < 0 || SourceRow < 0)
        return nullptr;
    const TObjectID id = GridModel()->index(SourceRow, col).data(Qt::EditRole).toLongLong();
    std::unique_ptr<TPDObject> o(TPDObject::Create(GetObjectPDClass(), GetSession()));
    o->Load(id);
    // An object that does not carry the requested ID after loading means the record was not found;
    // the unique_ptr then frees it.
    if (id == 0 || o->GetID() != id)
        return nullptr;
    o->setParent(Keeper);
    return o.release();
}

// Runs Proc on each row of RowsToProcess, moving the dataset's record or, in DatasetMode, loading
// an object per row. Rows without an object are skipped. Selection and refresh are dealt with only
// after the walk.
void TFormBaseCxGrid::ForEachSelected(const QVariant &Param, bool KeepSelection, bool Refresh, const TRowProc &Proc)
{
    // The rows and the several flag are taken before the walk, so that what Proc does to the
    // selection cannot change either.
    const QList<int> rows = RowsToProcess();
    const bool several = GetMultiSelect() && Grid->controller()->selectedCount() > 0;
    {
        // Ready is off while the walk moves the current record and gets its former value back even
        // if Proc throws.
        FlagHold ready(Ready, false);
        UpdateHold update(Grid->controller());
        if (!DatasetMode) {
            for (int row : rows) {
                if (row >= FDataset->RecordCount())
                    continue;
                FDataset->GotoBookmark(row);
                if (TPDObject *o = FDataset->CurrentObject())
                    Proc(o, Param);
            }
        } else {
            for (int row : rows) {
                // Each object lives for one pass of the loop, so Proc must not keep the pointer.
                QObject keeper;
                TPDObject *o = RowObject(row, &keeper);
                if (!o)
                    continue;
                auto *dm = dynamic_cast<TDMObject *>(o->DMObject());
                // An object whose data object is no TDMObject is registered under "ID". The last
                // argument is true when the walk covers just the focused row, not a selection.
                Core.AddDocId(dm ? dm->KeyField() : QStringLiteral("ID"), o->GetID(), !several);
                Proc(o, Param);
            }
        }
    }
    if (!KeepSelection)
        Grid->controller()->clearSelection();
    if (Refresh)
        RefreshExecute(true);
}

bool TFormBaseCxGrid::LocateValue(const QString &KeyFields, const QVariant &Value)
{
    GridDataController *c = Grid->controller();
    // Both steps must succeed: a value that is not found gives false and leaves the focus where it
    // was.
    const int row = c->findSourceRow(KeyFields, Value, true, true);
    return row >= 0 && c->locateSourceRow(row);
}

void TFormBaseCxGrid::SetListReadOnly(bool Value)
{
    // UpdateActions reads this flag too; disabling the actions alone would last only until its
    // next run.
    m_listReadOnly = Value;
    for (QAction *a : {aInsert, aEdit, aDelete})
        a->setEnabled(!Value);
    SetReadOnlyLook(Value);
}

void TFormBaseCxGrid::SetReadOnlyLook(bool On)
{
    GridStyle st = Grid->gridStyle();
    // The normal colour is remembered on the first call, before it is overwritten. Taken later, it
    // could be the read-only colour, and the list would never look writable again.
    if (!m_plainContent.isValid())
        m_plainContent = st.content;
    st.content = On ? gridReadOnlyColor() : m_plainContent;
    Grid->setGridStyle(st);
}

// ---- choosing

bool TFormBaseCxGrid::ShowChooser(const TFormClass *Cls, TParamsCxGrid &Params)
{
    // The window is owned here and destroyed on return, also when the setup throws. It gets a
    // pointer to Params, which therefore has to outlive this call.
    std::unique_ptr<QObject> made(Cls->Create(ApplicationMainWindow(), QStringLiteral("DEF")));
    auto *w = qobject_cast<TFormBaseCxGrid *>(made.get());
    if (!w)
        throw EVeltraError(Cls->ClassName() + QStringLiteral(" is no list window"));
    w->Tree = Params.Tree;
    w->SetParams(&Params);
    // The callback already finds Tree and Params in place. The read-only state, list mode and
    // multiple selection are applied after it, so Params has the last word on them.
    if (Params.OnCreateForm)
        Params.OnCreateForm(w);
    w->SetReadOnly(Params.ReadOnly);
    // -100 means that no mode was asked for, and the window keeps its own.
    if (Params.ListMode != -100)
        w->ListMode = Params.ListMode;
    w->SetMultiSelect(Params.MultiSelect);
    w->aExportExchange->setVisible(false);
    w->aImportExchange->setVisible(false);
    if (auto *multi = w->findChild<QAction *>(QStringLiteral("pmMultiSelect")))
        multi->setVisible(false);
    // Confirming an empty list counts as no choice, so Result is not touched then.
    const bool ok = w->exec() == mrOk && w->GridModel() && w->GridModel()->rowCount() > 0;
    // Read while the window still exists, since the keys come from its grid.
    if (ok)
        Params.Result = w->GetSelectedValues();
    return ok;
}

namespace {

// The open parameters of the window's family: the older list windows read theirs as TParamsDBGrid.
std::unique_ptr<TParamsCxGrid> chooserParams(const TFormClass *Cls)
{
    if (Cls->InheritsFrom("TFormBaseDBGrid"))
        return std::make_unique<TParamsDBGrid>();
    return std::make_unique<TParamsCxGrid>();
}

} // namespace

// Value goes in as the preset and comes out as the choice; after a cancel it still holds what the
// caller passed.
bool TFormBaseCxGrid::Choose(const TFormClass *Cls, const QString &KeyField, QVariant &Value,
                             const QString &NewRecordField, const QVariant &NewRecordValue, bool MultiSelect,
                             const QString &Filter, TpdTree *Tree, TDMSession *Session, bool AutoCommit)
{
    std::unique_ptr<TParamsCxGrid> p = chooserParams(Cls);
    p->KeyField = KeyField;
    p->Value = Value;
    p->NewRecordField = NewRecordField;
    p->NewRecordValue = NewRecordValue;
    p->MultiSelect = MultiSelect;
    p->Filter = Filter;
    p->Tree = Tree;
    p->Session = Session;
    p->AutoCommit = AutoCommit;
    if (!ShowChooser(Cls, *p))
        return false;
    Value = p->Result;
    return true;
}

bool TFormBaseCxGrid::ChooseInMode(const TFormClass *Cls, const QString &KeyField, QVariant &Value, TpdTree *Tree,
                                   int ListMode, const QVariant &ModeValue, const QString &Caption, bool ReadOnly,
                                   bool MultiSelect, const QString &Filter, TDMSession *Session, bool AutoCommit,
                                   QObject *FilterObject)
{
    std::unique_ptr<TParamsCxGrid> p = chooserParams(Cls);
    p->KeyField = KeyField;
    p->Value = Value;
    p->Tree = Tree;
    p->ListMode = ListMode;
    p->ModeValue = ModeValue;
    p->Caption = Caption;
    p->ReadOnly = ReadOnly;
    p->MultiSelect = MultiSelect;
    p->Filter = Filter;
    p->Session = Session;
    p->AutoCommit = AutoCommit;
    p->FilterObject = FilterObject;
    // There is no preset for new records in this form of the call, and the value is an empty
    // string, not an invalid QVariant.
    p->NewRecordField.clear();
    p->NewRecordValue = QString();
    if (!ShowChooser(Cls, *p))
        return false;
    Value = p->Result;
    return true;
}

bool TFormBaseCxGrid::ChooseWithSetup(const TFormClass *Cls, const QString &KeyField, QVariant &Value,
                                      const std::function<void(QObject *Form)> &OnCreateForm)
{
    std::unique_ptr<TParamsCxGrid> p = chooserParams(Cls);
    p->KeyField = KeyField;
    p->Value = Value;
    // Fields not set here keep the defaults of the parameter class; the callback can set up the
    // window before it is shown.
    p->OnCreateForm = OnCreateForm;
    if (!ShowChooser(Cls, *p))
        return false;
    Value = p->Result;
    return true;
}

bool TFormBaseCxGrid::ChooseFromClass(const TFormClass *Cls, TChooseRequest &Request)
{
    // Request.Value is passed by reference, so the choice arrives in the caller's request.
    return ChooseInMode(Cls, Request.KeyField, Request.Value, Request.Tree, Request.ListMode, Request.ModeValue,
                        Request.Caption, Request.ReadOnly, Request.MultiSelect, Request.Filter, Request.Session,
                        Request.AutoCommit, Request.FilterObject);
}

void TFormBaseCxGrid::TableView1CellDblClick()
{
    // In a chooser a double click confirms the choice, unless a row is being edited. Otherwise it
    // opens the viewer, provided the command is enabled and OnForm is set. FormKeyDown sends Enter
    // here too.
    if (!IsMDIChild() && !FDataset->Editing()) {
        btnOkClick();
        return;
    }
    if (aForm->isEnabled() && OnForm)
        aForm->trigger();
}

// ---- rights

bool TFormBaseCxGrid::CanInsert() { return CanWriteTreeNode(Tree); }

// RefuseInsert runs only when the right is missing, and its result then becomes the answer.
bool TFormBaseCxGrid::CheckCanInsert() { return CanInsert() || RefuseInsert(); }

bool TFormBaseCxGrid::CanEditCurrent()
{
    // Without a tree there is no owner rule to apply, and editing is allowed even with no row
    // focused.
    if (!Tree)
        return true;
    const int row = Grid->controller()->focusedSourceRow();
    if (!GridModel() || GridModel()->rowCount() == 0 || row < 0)
        return false;
    QString owner;
    if (DatasetMode) {
        // A list without an OWNER column passes an empty owner on to CanEditOwnerRecord.
        const int col = Grid->controller()->sourceColumnOfField(QStringLiteral("OWNER"));
        if (col >= 0)
            owner = GridModel()->index(row, col).data(Qt::EditRole).toString();
    } else if (TPDObject *o = CurrentObject()) {
        owner = o->GetOwner();
    }
    return CanEditOwnerRecord(Tree, owner);
}

// ---- adding, editing, deleting

void TFormBaseCxGrid::GridEnter()
{
    // Entering the grid starts an edit only in auto-edit windows whose rows come from an open
    // object dataset.
    if (!IsAutoEdit() || DatasetMode || !FDataset->Active())
        return;
    if (!FDataset->IsEmpty()) {
        EditExecute();
        return;
    }
    // No rows: the edit makes a new one.
    FDataset->Edit();
    GridEntered(FDataset->CurrentObject(), EditObject);
    FDataset->ReopenAndEdit();
}

void TFormBaseCxGrid::GridExit()
{
    // Leaving the grid saves the row being edited, it does not discard it.
    if (!DatasetMode && FDataset->Editing())
        PostRow();
}

void TFormBaseCxGrid::SetRowEditing(bool On)
{
    // An auto-edit window stays editable when a row edit ends; in others the grid closes with it.
    Grid->setEditable(On || IsAutoEdit());
    Grid->setEnterMovesToNextCell(On);
    // Search by typing is off during an edit, so that the keys reach the cell.
    Grid->setIncrementalSearch(!On);
    // While a row is typed into, Delete belongs to its cells; a row that is
    // in edit only because the grid was entered (auto-edit) is deleted by it.
    aDelete->setShortcut(On && !IsAutoEdit() ? QKeySequence() : QKeySequence(Qt::Key_Delete));
}

// Appends a row, filled from Source when there is one, and moves the grid to it. The catch turns
// the controls back on before passing the exception along; without it the grid would stay cut off
// from the dataset.
void AppendListRow(TPDListDataset *Dataset, const TPDObject *Source, GridView *Grid)
{
    Dataset->DisableControls();
    try {
        Dataset->Append();
        if (Source)
            Dataset->CurrentObject()->Assign(Source);
    } catch (...) {
        Dataset->EnableControls();
        throw;
    }
    Dataset->EnableControls();
    // Done after the controls are back on, so that the grid can find the new row.
    Grid->controller()->locateSourceRow(Dataset->CurrentRow());
    Grid->setFocus();
}

void TFormBaseCxGrid::InsertExecute(bool Copy)
{
    if (DatasetMode || !FDataset->Active())
        return;
    if (WithChecks() && (ReadOnly() || !CheckCanInsert()))
        return;
    // The copy is made before the append, because appending changes the current record; source
    // owns the clone until the new row has taken its values.
    std::unique_ptr<TPDObject> source;
    if (Copy) {
        FDataset->CheckBrowseMode();
        if (TPDObject *o = CurrentObject())
            source.reset(o->Clone());
    }
    AppendListRow(FDataset, source.get(), Grid);
}

void TFormBaseCxGrid::EditExecute()
{
    if (DatasetMode)
        return;
    // A read-only list lets through one case: edit mode emEdit in a window that allows it through
    // CanEditReadOnly.
    if (ReadOnly() && !(GetEditMode() == emEdit && CanEditReadOnly()))
        return;
    TPDObject *o = CurrentObject();
    if (!o || !o->CanEdit())
        return;
    // Called during an edit, the command ends it by posting, so the same command both opens and
    // closes a row.
    if (FDataset->Editing()) {
        FDataset->Post();
        return;
    }
    // Gives the lock back on every return until Keep is called.
    TRowLocks locks;
    if (WithChecks()) {
        if (!CanEditCurrent())
            RaiseNoEditRights();
        // A refused lock is given back (a row changed by another user was locked all the same).
        if (o->GetID() > 0 && !CheckLockState(locks.Lock(o)))
            return;
    }
    FDataset->Edit();
    // Kept only after Edit has succeeded; if Edit throws, the lock is released.
    locks.Keep();
    Grid->setFocus();
}

void TFormBaseCxGrid::PostRow()
{
    // The open cell editor goes first: posting the dataset before it would save the row without
    // the text just typed.
    if (Grid->isEditing())
        Grid->postEditor();
    if (!DatasetMode && FDataset->Editing())
        FDataset->Post();
}

// Checks and locks all rows, asks, then deletes. Object lists delete through the dataset,
// DatasetMode through objects loaded row by row, in one transaction when AutoCommit is on.
void TFormBaseCxGrid::DeleteExecute()
{
    QList<int> rows = RowsToProcess();
    if (rows.isEmpty() || ReadOnly())
        return;
    // Every row is checked before any goes; their locks are given back
    // unless the rows are deleted.
    TRowLocks locks;
    // Remembered because the checks move the focus from row to row; it is restored before the
    // question is asked.
    const int current = Grid->controller()->focusedSourceRow();
    if (!DatasetMode) {
        TPDObject *o = CurrentObject();
        if (!o || !o->CanDelete() || (FDataset->Editing() && !IsAutoEdit()))
            return;
        if (WithChecks()) {
            const auto go = [this](int Row) {
                if (Row >= 0 && FDataset->CurrentRow() != Row)
                    FDataset->GotoBookmark(Row);
            };
            const bool passed = CheckRowsToDelete(
                rows.size(), [&](int i) { go(rows.at(i)); }, [this] { return CanEditCurrent(); },
                [&](int) { return locks.Lock(FDataset->CurrentObject()); });
            if (!passed)
                return;
            go(current);
        }
        // The user is asked before AllowDelete is called. A refusal by either returns here, and
        // the locks are given back.
        if ((ConfirmDelete && !AskDeleteRows()) || !AllowDelete())
            return;
        locks.Keep();
        {
            UpdateHold update(Grid->controller());
            // Rows go one by one: the later source rows move up as each goes.
            QVariantList keys;
            // All keys are read before the first deletion. With rows 2 and 4 chosen, deleting row
            // 2 moves the other to 3, where row number 4 would hit its neighbour; the key still
            // finds it.
            for (int row : rows)
                keys << FDataset->RowKey(row);
            for (const QVariant &key : keys) {
                // A key that is no longer found has nothing left to delete and is passed over.
                if (!FDataset->Locate(QStringLiteral("ID"), key))
                    continue;
                TPDObject *obj = FDataset->CurrentObject();
                BeforeDeleteObject(obj);
                obj->BeforeDelete();
                FDataset->Delete();
            }
        }
        RefreshList();
        return;
    }
    QObject keeper;
    // With no focused row, current is -1, RowObject gives null and nothing is deleted.
    TPDObject *first = RowObject(current, &keeper);
    if (!first || !first->CanDelete())
        return;
    if (WithChecks()) {
        const bool passed = CheckRowsToDelete(
            rows.size(), [&](int i) { Grid->controller()->locateSourceRow(rows.at(i)); },
            [this] { return CanEditCurrent(); },
            [&](int i) {
                QObject rowKeeper;
                TPDObject *o = RowObject(rows.at(i), &rowKeeper);
                // A record that no longer loads is reported as lrMissing in place of a lock
                // result, so CheckRowsToDelete handles both in one way.
                return o ? locks.Lock(o) : int(lrMissing);
            });
        if (!passed)
            return;
        Grid->controller()->locateSourceRow(current);
    }
    if (ConfirmDelete && !AskDeleteRows())
        return;
    // A refusal by AllowDelete still leads to the refresh at the end, while a "no" from the user
    // returned above.
    if (AllowDelete()) {
        locks.Keep();
        try {
            // Row numbers can be used directly here: the deletion goes to the database, and the
            // grid's rows are not reloaded until the refresh.
            for (int row : rows) {
                QObject rowKeeper;
                TPDObject *o = RowObject(row, &rowKeeper);
                // One vanished record stops the whole deletion; with AutoCommit the rows already
                // deleted come back through the rollback.
                if (!o)
                    throw EVeltraError(QStringLiteral("Запись удалена другим пользователем"));
                o->BeforeDelete();
                o->Delete();
            }
            if (AutoCommit())
                GetSession()->Commit();
        } catch (const EVeltraError &e) {
            // Nothing of the deletion stays, and the user learns why.
            if (AutoCommit())
                GetSession()->Rollback();
            Ui().message(QStringLiteral("Записи не удалены: ") + e.message(), UiMessageKind::Error,
                         QStringLiteral("Ошибка"));
        }
    }
    RefreshExecute(true);
}

void TFormBaseCxGrid::UpdateActions(TDataSet *Dataset)
{
    if (DatasetMode)
        return;
    TDataSet *ds = Dataset ? Dataset : FDataset;
    // For a dataset other than the window's own there is no object, which disables edit, delete,
    // copy and the viewer.
    TPDObject *o = ds == FDataset ? FDataset->CurrentObject() : nullptr;
    const bool inserting = ds->State() == TDataSetState::Insert;
    const bool writable = !ReadOnly() && !m_listReadOnly;
    // The base handles every row command; the viewer is the descendant's.
    auto has = [this](QAction *a) { return a != aForm || bool(OnForm); };
    // A Tag other than zero takes an action out of this method's control, and its enabled state is
    // left as it is. The same holds for the actions below.
    if (aEdit->property("Tag").toInt() == 0)
        aEdit->setEnabled(o && has(aEdit) && (writable || (GetEditMode() == emEdit && CanEditReadOnly())) &&
                          !inserting && o->CanEdit());
    if (aInsert->property("Tag").toInt() == 0)
        aInsert->setEnabled(has(aInsert) && writable && !inserting);
    // Deleting asks for both CanEdit and CanDelete, and unlike editing it has no exception for
    // read-only lists.
    if (aDelete->property("Tag").toInt() == 0)
        aDelete->setEnabled(o && has(aDelete) && writable && !inserting && o->CanEdit() && o->CanDelete());
    if (aForm->property("Tag").toInt() == 0) {
        aForm->setEnabled(o && has(aForm));
        // F3 is bound only while the viewer is available, which leaves the key free otherwise.
        aForm->setShortcut(aForm->isEnabled() ? QKeySequence(Qt::Key_F3) : QKeySequence());
    }
    if (aCopy->property("Tag").toInt() == 0)
        aCopy->setEnabled(writable && o && has(aCopy));
}
