/*
 * Adds folders to a list window by attaching to it from outside: the window's filter, actions, key
 * handler, menu and caption are wrapped or replaced. Each tab of the window has its own record
 * with the open folder and the names on the path to it. Moving through folders follows one
 * pattern: remember the selection, change ParentID, refresh the list, restore the selection, then
 * rebuild the caption and the tree position. The filter is computed from the current folder, so
 * ParentID must be set before the refresh. Attach does the wiring once; m_restoring silences the
 * selection handlers while code moves a selection itself.
 */
#include "form_base_parent.h"
#include "form_group_tree.h"
#include "form_base_dbgrid.h"
#include "form_base_parameter.h"
#include "form_params.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "fw_sql_script.h"
#include "grid_source.h"
#include "grid_view.h"
#include "sprstd_pd_object_parent.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "tree_list.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// The names a field of the tree records goes by in object lists and in SQL rows.
QStringList fieldNames(const QString &Field)
{
    // The order matters: rowValue takes the first of these names that exists as a column of the
    // grid's model.
    if (Field == QLatin1String("ParentId"))
        return {Field, QStringLiteral("PARENT_ID"), QStringLiteral("PARENTID")};
    if (Field == QLatin1String("TypeZap"))
        return {Field, QStringLiteral("TYPE_ZAP"), QStringLiteral("TYPEZAP")};
    return {Field};
}

// Objects of neither class count as childless, so DeleteRecord and DeleteFolder treat them as
// plain records.
bool hasChildren(TPDObject *Obj)
{
    if (auto *p = qobject_cast<TpdObjectParent *>(Obj))
        return p->Children()->Count() > 0;
    if (auto *p = qobject_cast<TpdObjectParented *>(Obj))
        return p->Children()->Count() > 0;
    return false;
}

QAction *menuAction(QWidget *Window, const QString &Name, const QString &Caption, const QKeySequence &Key = {})
{
    auto *a = new QAction(Caption, Window);
    a->setObjectName(Name);
    // A shortcut with this context fires only through a widget that holds the action, hence
    // addAction on the window. An action without a key is merely owned by the window.
    if (!Key.isEmpty()) {
        a->setShortcut(Key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Window->addAction(a);
    }
    return a;
}

// Position counts the entries present at the time of the call, so the order of calls shapes the
// menu: an action put at 3 moves to 4 when another is then inserted at 2. A position past the end
// appends, because insertAction with a null anchor does so.
void insertAt(QMenu *Menu, int Position, QAction *Action)
{
    const QList<QAction *> actions = Menu->actions();
    Menu->insertAction(Position < actions.size() ? actions.at(Position) : nullptr, Action);
}

} // namespace

// Being a child of ListForm, this object is deleted together with the window.
TFormBaseParent::TFormBaseParent(TFormBaseDBGrid *ListForm) : QObject(ListForm), ListForm(ListForm)
{
    // The folder condition joins the window's own condition.
    std::function<QString()> own = ListForm->OnGetFilter();
    // The previous filter function is copied into own before it is replaced; calling OnGetFilter()
    // from inside the lambda would reach the lambda itself. A window condition "A = 1" and a
    // folder condition "B = 2" give "(A = 1) and (B = 2)"; the brackets keep an "or" inside either
    // part from spilling over.
    ListForm->OnGetFilter() = [this, own] {
        const QString mine = FolderCondition();
        const QString theirs = own ? own() : QString();
        if (theirs.trimmed().isEmpty())
            return mine;
        return QStringLiteral("(") + theirs + QStringLiteral(") and (") + mine + QStringLiteral(")");
    };
}

TFormBaseParent::~TFormBaseParent() = default;

// ---- state

bool TFormBaseParent::IsParented()
{
    // A negative m_isParented means the setting has not been read yet. While the window has no
    // storage the default is returned without being cached, so the stored value is still picked up
    // later.
    if (m_isParented < 0) {
        if (!ListForm->Storage())
            return true; // not shown yet: the default
        m_isParented = ListForm->Storage()->Value(QStringLiteral("Config\\IsParented"), true).toBool() ? 1 : 0;
    }
    return m_isParented == 1;
}

// Keeps the cached mode, the stored setting, the menu entry and the tree button in step. The two
// controls are connected through triggered and clicked, which setChecked does not emit, so
// updating them here does not start SwitchMode again.
void TFormBaseParent::setIsParented(bool Value)
{
    m_isParented = Value ? 1 : 0;
    if (ListForm->Storage())
        ListForm->Storage()->SetValue(QStringLiteral("Config\\IsParented"), Value);
    if (pmIsParented)
        pmIsParented->setChecked(Value);
    if (TreeButton)
        TreeButton->setChecked(Value);
}

// A tab bar without tabs reports -1; that case uses sheet 0.
int TFormBaseParent::SheetIndex() const { return qMax(0, ListForm->ListSet->currentIndex()); }

// Records are created on first use: asking for tab 2 with one record present grows the list to
// three. Growing may move the records, so use the reference at once and do not keep it across a
// change of tab.
TParentIDItem &TFormBaseParent::Sheet()
{
    const size_t i = size_t(SheetIndex());
    if (m_sheets.size() <= i)
        m_sheets.resize(i + 1);
    return m_sheets[i];
}

// In hierarchical mode the condition depends on the current folder, otherwise it comes from
// GetTreeNotFilter and no folder is passed.
QString TFormBaseParent::FolderCondition()
{
    QString f;
    if (IsParented())
        TpdObjectParent::GetTreeFilter(ListForm->GetSession(), f, CurrentFolder());
    else
        TpdObjectParent::GetTreeNotFilter(ListForm->GetSession(), f);
    return f;
}

// Reads the focused row, not the selected ones. Without a grid, a model, a focused row or a
// matching column the result is a null QVariant, which callers turn into 0: for TypeZap that reads
// as a plain record.
QVariant TFormBaseParent::rowValue(const QString &Field) const
{
    QAbstractItemModel *m = Grid ? Grid->model() : nullptr;
    const int row = Grid ? Grid->controller()->focusedSourceRow() : -1;
    if (!m || row < 0)
        return QVariant();
    for (const QString &name : fieldNames(Field)) {
        const int col = gridSourceColumn(m, name);
        if (col >= 0)
            return m->index(row, col).data(Qt::EditRole);
    }
    return QVariant();
}

// Returns nullptr for ID 0 and for an object that has no ID after loading. A loaded object belongs
// to Keeper, so the pointer is good only as long as Keeper lives; until that handover the
// unique_ptr frees it, also when Load throws.
TPDObject *TFormBaseParent::load(TObjectID ID, QObject *Keeper) const
{
    if (ID == 0)
        return nullptr;
    std::unique_ptr<TPDObject> o(TPDObject::Create(ListForm->FormClass()->GetPDClass(), ListForm->GetSession()));
    o->Load(ID);
    if (!o->HasID())
        return nullptr;
    o->setParent(Keeper);
    return o.release();
}

// Climbs from Folder through ParentId and returns the objects topmost first, Folder last. With
// folder 7 inside 3 and 3 at the root, it loads 7, then 3, stops at parent 0 and returns 3, 7. The
// seen set ends the climb if the parents form a loop, and an ID that cannot be loaded ends it with
// what was found so far.
QList<TPDObject *> TFormBaseParent::chain(TObjectID Folder, QObject *Keeper) const
{
    QList<TPDObject *> folders;
    QSet<TObjectID> seen;
    for (TObjectID id = Folder; id != 0 && !seen.contains(id);) {
        seen.insert(id);
        TPDObject *f = load(id, Keeper);
        if (!f)
            break;
        folders.prepend(f);
        id = f->property("ParentId").toLongLong();
    }
    return folders;
}

// For folder 7 inside root folder 3 the result is 3. An ID that itself lies at the root gives
// itself, and 0 or an ID that cannot be loaded gives 0.
TObjectID TFormBaseParent::topFolder(TObjectID ID) const
{
    QObject keeper;
    const QList<TPDObject *> folders = chain(ID, &keeper);
    return folders.isEmpty() ? 0 : folders.first()->GetID();
}

bool TFormBaseParent::TreeVisible() const { return TreePanel && !TreePanel->isHidden(); }

// ---- selection across folders

void TFormBaseParent::rememberSelection()
{
    if (!Grid->multiSelect())
        return;
    GridDataController *c = Grid->controller();
    for (int row : c->selectedSourceRows())
        RememberedIDs.insert(c->keyOfSource(row).toLongLong());
}

// Selects the rows of the current list whose IDs were remembered and takes those IDs out of the
// set, which leaves only the ones not shown here. With 5 and 9 remembered and only 9 in the list,
// row 9 is selected and 5 stays remembered. Without multiple selection the grid just ends up with
// nothing selected.
void TFormBaseParent::restoreSelection()
{
    GridDataController *c = Grid->controller();
    // Clearing and selecting raise selectionChanged; the flag makes the handler set up in Attach
    // ignore it.
    TFlagHold restoring(m_restoring, true);
    c->clearSelection();
    if (!Grid->multiSelect() || !Grid->model())
        return;
    const int rows = Grid->model()->rowCount();
    for (int row = 0; row < rows; ++row) {
        const TObjectID id = c->keyOfSource(row).toLongLong();
        if (RememberedIDs.remove(id))
            c->selectSourceRow(row);
    }
}

// Joins the selection visible now with the IDs remembered from other folders. If both are empty,
// the focused row's ID is the single value.
QVariant TFormBaseParent::SelectedValues()
{
    const QVariantList selected = ListForm->SelectedKeys(QStringLiteral("ID"));
    if (selected.isEmpty() && RememberedIDs.isEmpty())
        return QVariantList{rowValue(QStringLiteral("ID"))};
    QVariantList values = selected;
    QList<TObjectID> remembered(RememberedIDs.begin(), RememberedIDs.end());
    // Sorting makes the result independent of the order in which the set is walked.
    std::sort(remembered.begin(), remembered.end());
    for (TObjectID id : remembered)
        values << QVariant::fromValue<qint64>(id);
    return values;
}

// ---- moving through the folders

void TFormBaseParent::RefreshList()
{
    // Going through the action runs everything connected to it, including OnRefreshed.
    ListForm->aRefresh->trigger();
}

void TFormBaseParent::rebuildPath()
{
    QObject keeper;
    QStringList names;
    for (TPDObject *f : chain(CurrentFolder(), &keeper))
        names << f->property("Name").toString();
    // The names are kept per tab, so a change of tab needs only UpdateCaption and no reloading of
    // the folder chain.
    Sheet().Names = names;
    UpdateCaption();
}

void TFormBaseParent::UpdateCaption()
{
    // Starts from the title saved in Attach, so paths do not pile up. For folder "B" inside "A"
    // the title is the saved one, four spaces and "\A\B".
    QString caption = SavedCaption + QStringLiteral("    ");
    for (const QString &name : std::as_const(Sheet().Names))
        caption += QLatin1Char('\\') + name;
    ListForm->setWindowTitle(caption);
}

// Opens a folder directly and leaves the selection alone; callers that must carry it over do so
// themselves.
void TFormBaseParent::ShowFolder(TObjectID Folder)
{
    Sheet().ParentID = Folder;
    RefreshList();
    rebuildPath();
    locateInTree();
}

// Opens the focused row if it is a folder and tells whether it did. On a plain record the list is
// not refreshed and false is returned, which lets keyDown pass Enter on.
bool TFormBaseParent::EnterFolder()
{
    rememberSelection();
    bool done = false;
    if (rowValue(QStringLiteral("TypeZap")).toInt() >= 1) {
        Sheet().ParentID = rowID();
        RefreshList();
        rebuildPath();
        done = true;
    }
    restoreSelection();
    locateInTree();
    return done;
}

// Does nothing at the root. After the move the focus is put on the folder just left, so that going
// up and entering again returns to the same place.
void TFormBaseParent::GoUp()
{
    const TObjectID folder = CurrentFolder();
    if (folder == 0)
        return;
    rememberSelection();
    QObject keeper;
    TPDObject *f = load(folder, &keeper);
    if (!f)
        return;
    Sheet().ParentID = f->property("ParentId").toLongLong();
    RefreshList();
    restoreSelection();
    ListForm->LocateValue(QStringLiteral("ID"), folder);
    rebuildPath();
    locateInTree();
}

// ---- commands

void TFormBaseParent::InsertRecord()
{
    // The window's right to add records holds for folders and records alike.
    if (ListForm->ReadOnly() || !ListForm->CheckCanInsert())
        return;
    // Only a new entry at the root needs a confirmation. Any answer but Yes ends the command
    // before anything is created.
    if (CurrentFolder() == 0) {
        UiQuestion q;
        q.text = QStringLiteral("Вы уверены, что хотите добавить запись в корневой узел?");
        q.caption = QStringLiteral("Подтверждение");
        q.defaultButton = UiButton::Yes;
        if (Ui().ask(q) != UiButton::Yes)
            return;
    }
    // Checked before the object is created, so a missing dialog leaves no saved row behind.
    if (!DialogClass)
        throw EVeltraError(QStringLiteral("Не подвязана диалоговая форма."));
    TDMSession *session = ListForm->GetSession();
    const bool autoCommit = ListForm->GetParams() && ListForm->GetParams()->AutoCommit;
    std::unique_ptr<TPDObject> o(TPDObject::Create(ListForm->FormClass()->GetPDClass(), session));
    o->setProperty("ParentId", QVariant::fromValue<qint64>(CurrentFolder()));
    // CreateFolder raises this flag around the insert action; the same code then stores a folder
    // instead of a record.
    if (CreatingFolder)
        o->setProperty("TypeZap", 1);
    o->SetModified(true);
    o->Save();
    o->SetModified(true);
    o->InitNew(QVariant());
    o->Save();
    // The object has already been saved when the dialog opens. With AutoCommit a cancelled dialog
    // is therefore followed by a rollback, which takes the new row back.
    if (ExecEditDialog(DialogClass, o.get(), emInsert, Value) != mrOk) {
        if (autoCommit)
            session->Rollback();
        return;
    }
    o->BeforeSave(QVariant());
    o->Save();
    if (autoCommit)
        session->Commit();
    const TObjectID id = o->GetID();
    RefreshList();
    ListForm->LocateValue(QStringLiteral("ID"), id);
}

void TFormBaseParent::DeleteRecord()
{
    if (ListForm->ReadOnly() || ListForm->FDataset->Editing())
        return;
    // Read before the deletion, because afterwards the focused row is a different one or none.
    const TObjectID parent = rowValue(QStringLiteral("ParentId")).toLongLong();
    QObject keeper;
    TPDObject *current = load(rowID(), &keeper);
    if (!current)
        return;
    if (!hasChildren(current)) {
        ListForm->DeleteExecute();
    } else {
        if (!AskDeleteFolderWithContents())
            return;
        // The question about the folder's contents has just been answered, so the window's own
        // confirmation is switched off for this one deletion.
        TFlagHold confirm(ListForm->ConfirmDelete, false);
        ListForm->DeleteExecute();
    }
    // The last record gone: the folder's own level is shown.
    if (Grid->model() && Grid->model()->rowCount() == 0 && parent != 0) {
        // If folder 7 inside 3 has become empty, the list shows the contents of 3 with the focus
        // on 7. At the root parent is 0 and the empty list stays.
        TPDObject *folder = load(parent, &keeper);
        if (folder) {
            ShowFolder(folder->property("ParentId").toLongLong());
            Grid->controller()->clearSelection();
            ListForm->LocateValue(QStringLiteral("ID"), parent);
        }
    }
    if (FolderTree)
        ReloadTree();
}

// Opens the focused row's folder first, since InsertRecord puts the new record into the current
// folder. trigger() returns only after the insert has run, so an empty list at that point means
// nothing was added and the view goes back up.
void TFormBaseParent::AddToFolder()
{
    const TObjectID folder = rowID();
    if (folder == 0)
        return;
    ShowFolder(folder);
    ListForm->aInsert->trigger();
    if (Grid->model() && Grid->model()->rowCount() == 0)
        GoUp();
}

void TFormBaseParent::CreateFolder()
{
    {
        // InsertRecord runs inside trigger() and sees the flag there. The inner block drops the
        // flag before the list and the tree are brought up to date.
        TFlagHold creating(CreatingFolder, true);
        ListForm->aInsert->trigger();
    }
    if (Grid->model() && Grid->model()->rowCount() == 0)
        GoUp();
    if (FolderTree)
        ReloadTree();
}

// Deletes the folder that is open, not the focused row. A folder with children is refused with an
// error; otherwise the sheet is switched to the parent folder, so that the refresh does not filter
// by a deleted ID.
void TFormBaseParent::DeleteFolder()
{
    const TObjectID folder = CurrentFolder();
    if (folder == 0)
        return;
    QObject keeper;
    TPDObject *f = load(folder, &keeper);
    if (!f)
        return;
    if (hasChildren(f))
        throw EVeltraError(QStringLiteral("Папка не пустая."));
    Sheet().ParentID = f->property("ParentId").toLongLong();
    f->Delete();
    if (ListForm->GetParams() && ListForm->GetParams()->AutoCommit)
        ListForm->GetSession()->Commit();
    RefreshList();
    rebuildPath();
    ReloadTree();
}

// Moves the selected records under Target, where 0 stands for the root. Each object is checked and
// saved one by one, so an error in one of them does not undo the earlier ones.
void TFormBaseParent::moveTo(TObjectID Target)
{
    if (!Grid->model() || Grid->model()->rowCount() == 0)
        return;
    GridDataController *c = Grid->controller();
    const QList<int> selected = c->selectedSourceRows();
    const TObjectID moved = ListForm->GetMultiSelect() && !selected.isEmpty() ? c->keyOfSource(selected.first()).toLongLong()
                                                                              : rowID();
    // Has to be found before the move, because afterwards the parents of the moved record lead to
    // its new place. Only the first selected row, or the focused one, decides the old top folder.
    const TObjectID oldTop = topFolder(moved);
    const TObjectID newTop = Target == 0 ? 0 : topFolder(Target);
    const bool autoCommit = ListForm->GetParams() && ListForm->GetParams()->AutoCommit;
    try {
        ListForm->ForEachSelected(QVariant::fromValue<qint64>(Target), false, false, [](TPDObject *Obj, const QVariant &To) {
            const TObjectID target = To.toLongLong();
            // Tested ahead of the chain check so that choosing the record itself as the target
            // gets its own message.
            if (Obj->GetID() == target)
                throw EVeltraError(QStringLiteral("Добавление записи в себя невозможно."));
            // A folder never goes under one of its own descendants.
            CheckParentChain(Obj, target);
            Obj->setProperty("ParentId", QVariant::fromValue<qint64>(target));
            Obj->BeforeSave(QVariant());
            Obj->Save();
        });
    } catch (...) {
        // The records moved before the refused one stay moved.
        if (autoCommit)
            ListForm->GetSession()->Commit();
        RefreshList();
        throw;
    }
    // Called only when every record was moved, and before the commit.
    if (OnMoved)
        OnMoved(newTop, oldTop);
    if (autoCommit)
        ListForm->GetSession()->Commit();
    RefreshList();
    if (FolderTree)
        ReloadTree();
}

void TFormBaseParent::MoveToFolder()
{
    if (!Grid->model() || Grid->model()->rowCount() == 0)
        return;
    QVariant chosen;
    if (!ChooseFromRefBook(QStringLiteral("ID"), chosen, ListForm->Tree ? int(ListForm->Tree->Num()) : 0, -100,
                           QVariant(), false, false, QString(), false, nullptr, QStringLiteral(" type_zap = 1 ")))
        return;
    // The reference book may return one value or a list; of a list only the first counts. An empty
    // choice or 0 cancels the command, and the root is reached through MoveToRoot.
    const QVariant target = chosen.typeId() == QMetaType::QVariantList ? chosen.toList().value(0) : chosen;
    if (target.isNull() || target.toLongLong() == 0)
        return;
    moveTo(target.toLongLong());
}

void TFormBaseParent::MoveToRoot() { moveTo(0); }

void TFormBaseParent::FindInGroups()
{
    QString key;
    if (TFormBaseParameter::InputParameter(QStringLiteral("Введите ключ поиска"), key, false, false) != mrOk)
        return;
    QObject keeper;
    std::unique_ptr<TPDObject> o(TPDObject::Create(ListForm->FormClass()->GetPDClass(), ListForm->GetSession()));
    if (!o->LoadByKodValue(key) || !o->HasID()) {
        RefreshList();
        throw EVeltraError(QStringLiteral("Объект не найден."));
    }
    // The folder that holds the object has to be listed first; LocateValue then looks for the
    // object among its rows.
    ShowFolder(o->property("ParentId").toLongLong());
    ListForm->LocateValue(QStringLiteral("ID"), o->GetID());
}

// The selection is remembered and cleared before the mode changes, because the refresh after it
// fills the grid by another condition. Leaving hierarchical mode resets the current tab's folder
// to 0, so switching back on starts at the root.
void TFormBaseParent::SwitchMode()
{
    const bool on = !IsParented();
    rememberSelection();
    Grid->controller()->clearSelection();
    setIsParented(on);
    if (!on)
        Sheet().ParentID = 0;
    RefreshList();
    restoreSelection();
    rebuildPath();
    locateInTree();
}

// ---- attaching

bool TFormBaseParent::keyDown(QKeyEvent *Event)
{
    QWidget *focus = QApplication::focusWidget();
    const bool onGrid = focus && (focus == Grid || focus == Grid->viewport());
    // Keys are taken over only when the grid itself has the focus, no edit is under way and no
    // modifier is held. A cell editor thus keeps its Backspace and Enter.
    if (onGrid && IsParented() && !ListForm->FDataset->Editing() && Event->modifiers() == Qt::NoModifier) {
        // Backspace counts as handled even at the root, where GoUp does nothing.
        if (Event->key() == Qt::Key_Backspace) {
            GoUp();
            return true;
        }
        const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
        if (enter && rowValue(QStringLiteral("TypeZap")).toInt() > 0 && EnterFolder())
            return true;
    }
    // Everything else, including Enter on a plain record, goes to the handler the window had
    // before Attach.
    return m_savedKeyDown ? m_savedKeyDown(Event) : false;
}

void TFormBaseParent::Attach()
{
    if (m_attached)
        return;
    m_attached = true;
    TFormBaseDBGrid *w = ListForm;
    // Taken before rebuildPath at the end of this method adds the folder path to the title.
    SavedCaption = w->windowTitle();
    Grid = w->Grid;
    // A folder cannot be chosen with records while the grid keeps its selection.
    connect(Grid->controller(), &GridDataController::selectionChanged, this, [this] {
        if (m_restoring || !Grid->multiSelect() || !Grid->model())
            return;
        GridDataController *c = Grid->controller();
        QAbstractItemModel *m = Grid->model();
        int col = -1;
        for (const QString &name : fieldNames(QStringLiteral("TypeZap")))
            if ((col = gridSourceColumn(m, name)) >= 0)
                break;
        if (col < 0)
            return;
        // Deselecting a folder row raises selectionChanged again; the flag stops this handler from
        // calling itself.
        TFlagHold restoring(m_restoring, true);
        for (int row : c->selectedSourceRows())
            if (m->index(row, col).data(Qt::EditRole).toInt() == 1)
                c->selectSourceRow(row, false);
    });
    w->OnGetSelectedValues = [this] { return SelectedValues(); };
    connect(w->ListSet, &QTabBar::currentChanged, this, [this] { UpdateCaption(); });
    m_savedKeyDown = w->OnKeyDown;
    w->OnKeyDown = [this](QKeyEvent *Event) {
        bool used = false;
        RunGuarded([&] { used = keyDown(Event); });
        return used;
    };

    // Insert and delete work through the folders; a read-only window has none.
    if (ReadOnly) {
        // The three actions lose the window's handlers and are disabled, and none from here are
        // connected instead.
        for (QAction *a : {w->aEdit, w->aDelete, w->aInsert}) {
            disconnect(a, &QAction::triggered, w, nullptr);
            a->setProperty("Tag", 1);
            a->setEnabled(false);
        }
    } else {
        // The window's handlers must go first, otherwise one trigger would run both its command
        // and the one here.
        disconnect(w->aDelete, &QAction::triggered, w, nullptr);
        disconnect(w->aInsert, &QAction::triggered, w, nullptr);
        connect(w->aDelete, &QAction::triggered, this, [this] { RunGuarded([this] { DeleteRecord(); }); });
        connect(w->aInsert, &QAction::triggered, this, [this] { RunGuarded([this] { InsertRecord(); }); });
    }
    // A double click opens a record through the window, a folder here.
    disconnect(Grid, &GridView::cellDoubleClicked, w, nullptr);
    connect(Grid, &GridView::cellDoubleClicked, this, [this] {
        RunGuarded([this] {
            if (rowValue(QStringLiteral("TypeZap")).toInt() == 0)
                ListForm->TableView1CellDblClick();
            // The record's double click may have hidden the window, hence the visibility test. For
            // a plain record EnterFolder leaves the folder unchanged.
            if (IsParented() && ListForm->isVisible())
                EnterFolder();
        });
    });
    connect(w->aRefresh, &QAction::triggered, this, [this] {
        if (OnRefreshed)
            OnRefreshed(this);
    });

    // The folder mark as an image in front of the other columns.
    GridColumnSet *cols = Grid->columns();
    const int old = cols->indexOf(QStringLiteral("DBGridTypeZap111"));
    if (old >= 0) {
        cols->removeColumn(old);
        QList<QIcon> images = Grid->images();
        // Pads the list with empty icons so that indexes 11 and 12 exist, while the window's own
        // icons keep their places: a list of 4 gets 9 empty ones. Those two slots are then
        // overwritten.
        while (images.size() < 13)
            images << QIcon();
        images[11] = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        images[12] = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        Grid->setImages(images);
        GridColumn c;
        c.name = QStringLiteral("DBGridTypeZap111");
        c.fieldName = QStringLiteral("TypeZap");
        c.caption = QStringLiteral(" "); // no caption (an empty one shows the name)
        c.width = 60;
        c.minWidth = 16;
        c.editorKind = GridEditorKind::Image;
        // TypeZap 1 shows image 11, the folder; 0 and a missing value show image 12, the file.
        c.imageItems = {GridImageItem{1, 11, QString()}, GridImageItem{0, 12, QString()},
                        GridImageItem{QVariant(), 12, QString()}};
        c.readOnly = true;
        c.tabStop = c.groupable = c.sortable = false;
        c.tag = 1;
        cols->moveColumn(cols->addColumn(c), 0, 0, 0);
    }

    // The menu.
    QMenu *menu = w->pmMainMenu;
    pmIsParented = menuAction(w, QStringLiteral("pmIsParented"), QStringLiteral("Иерархический"),
                              QKeySequence(QStringLiteral("Ctrl+H")));
    pmIsParented->setCheckable(true);
    pmIsParented->setChecked(IsParented());
    connect(pmIsParented, &QAction::triggered, this, [this] { RunGuarded([this] { SwitchMode(); }); });
    insertAt(menu, 3, pmIsParented);
    if (!ShowTree) {
        pmFind = menuAction(w, QStringLiteral("pmFind"), QStringLiteral("Поиск в группах"),
                            QKeySequence(QStringLiteral("Ctrl+F")));
        connect(pmFind, &QAction::triggered, this, [this] { RunGuarded([this] { FindInGroups(); }); });
        insertAt(menu, 2, pmFind);
    } else {
        // Must come before the read-only test below, since the context menu built there belongs to
        // FolderTree.
        buildTreePane();
    }
    if (!ReadOnly) {
        // Moving between folders is offered only to administrators and to users with administrator
        // rights on this window's tree node.
        if (IsAdministrator() || (w->Tree && IsNodeTreeAdmin(LoginContext().Rights, w->Tree))) {
            pmAddToDefinedGroup =
                menuAction(w, QStringLiteral("pmAddToDefinedGroup"), QStringLiteral("Переместить в папку"));
            connect(pmAddToDefinedGroup, &QAction::triggered, this, [this] { RunGuarded([this] { MoveToFolder(); }); });
            insertAt(menu, 4, pmAddToDefinedGroup);
            pmAddToRoute = menuAction(w, QStringLiteral("pmAddToRoute"), QStringLiteral("Переместить в корневой узел"));
            connect(pmAddToRoute, &QAction::triggered, this, [this] { RunGuarded([this] { MoveToRoot(); }); });
            insertAt(menu, 5, pmAddToRoute);
        }
        if (!ShowTree) {
            pmAddGroup = menuAction(w, QStringLiteral("pmAddGroup"), QStringLiteral("Добавить в папку"),
                                    QKeySequence(QStringLiteral("Ctrl+Ins")));
            connect(pmAddGroup, &QAction::triggered, this, [this] { RunGuarded([this] { AddToFolder(); }); });
            insertAt(menu, 3, pmAddGroup);
        }
        pmAddRoute = menuAction(w, QStringLiteral("pmAddRoute"), QStringLiteral("Создать папку"));
        connect(pmAddRoute, &QAction::triggered, this, [this] { RunGuarded([this] { CreateFolder(); }); });
        if (!ShowTree) {
            insertAt(menu, 6, pmAddRoute);
        } else {
            // With the tree pane shown, creating and deleting folders sit in the tree's context
            // menu instead of the main one.
            auto *treeMenu = new QMenu(FolderTree);
            treeMenu->addAction(pmAddRoute);
            pmDeleteFolter = menuAction(w, QStringLiteral("pmDeleteFolter"), QStringLiteral("Удалить папку"));
            connect(pmDeleteFolter, &QAction::triggered, this, [this] { RunGuarded([this] { DeleteFolder(); }); });
            treeMenu->addAction(pmDeleteFolter);
            FolderTree->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(FolderTree, &QWidget::customContextMenuRequested, treeMenu,
                    [this, treeMenu](const QPoint &At) { treeMenu->popup(FolderTree->viewport()->mapToGlobal(At)); });
        }
    }
    rebuildPath();
}

// ---- the tree pane

void TFormBaseParent::buildTreePane()
{
    TFormBaseDBGrid *w = ListForm;
    auto *host = w->Splitter->parentWidget();
    auto *layout = host ? host->layout() : nullptr;
    TreeSplitter = new QSplitter(Qt::Horizontal, host);
    TreeSplitter->setObjectName(QStringLiteral("TreeSplitter"));
    TreeSplitter->setHandleWidth(7);
    // The new splitter takes the old one's place in the layout. The old splitter is then added to
    // it as its second pane, so the grid part moves over whole.
    if (layout)
        layout->replaceWidget(w->Splitter, TreeSplitter);
    TreePanel = new QWidget(TreeSplitter);
    TreePanel->setObjectName(QStringLiteral("TreePanel"));
    auto *lay = new QVBoxLayout(TreePanel);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto *bar = new QWidget(TreePanel);
    bar->setObjectName(QStringLiteral("TreeTopPanel"));
    bar->setFixedHeight(25);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(2);
    const auto button = [bar, row](const char *Name, const QString &Caption, QStyle::StandardPixmap Picture) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1String(Name));
        b->setText(Caption);
        b->setToolTip(Caption);
        b->setIcon(QApplication::style()->standardIcon(Picture));
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    ButtonBack = button("ButtonBack", QStringLiteral("Назад"), QStyle::SP_ArrowUp);
    TreeButton = button("TreeButton", QStringLiteral("Иерархический"), QStyle::SP_FileDialogListView);
    TreeButton->setCheckable(true);
    TreeButton->setChecked(IsParented());
    ButttonTree = button("ButttonTree", QStringLiteral("Показать дерево"), QStyle::SP_FileDialogDetailedView);
    ButttonTree->setCheckable(true);
    ButttonTree->setChecked(true);
    row->addStretch(1);
    lay->addWidget(bar);
    FolderTree = new TreeList(TreePanel);
    FolderTree->setObjectName(QStringLiteral("DBTreeList"));
    FolderTree->setHeaderHidden(true);
    TreeListColumn name;
    name.name = QStringLiteral("DBTreeListName111");
    name.width = 500;
    name.readOnly = true;
    FolderTree->treeModel()->addColumn(name);
    FolderTree->treeModel()->setImages({QApplication::style()->standardIcon(QStyle::SP_FileIcon),
                                        QApplication::style()->standardIcon(QStyle::SP_DirIcon)});
    FolderTree->applyColumns();
    FolderTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(FolderTree, 1);
    TreeSplitter->addWidget(TreePanel);
    TreeSplitter->addWidget(w->Splitter);
    // Only the list side grows with the window; the tree keeps its width.
    TreeSplitter->setStretchFactor(1, 1);
    // The 207 is the tree's 200 plus the 7 of the handle: a window 1000 wide gives 200 and 793. In
    // a narrow one the list side is still asked to take 200.
    TreeSplitter->setSizes({200, qMax(200, w->width() - 207)});
    connect(ButtonBack, &QToolButton::clicked, this, [this] { RunGuarded([this] { GoUp(); }); });
    connect(TreeButton, &QToolButton::clicked, this, [this] { RunGuarded([this] { SwitchMode(); }); });
    // Hides only the tree; the button bar above it stays, so the tree can be shown again.
    connect(ButttonTree, &QToolButton::toggled, this, [this](bool On) { FolderTree->setVisible(On); });
    connect(FolderTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &Now) {
        // Only a move made by the user opens a folder. ReloadTree and locateInTree change the
        // current node with m_restoring set.
        if (m_restoring || !Now.isValid())
            return;
        const TObjectID id = FolderTree->treeModel()->nodeData(Now.siblingAtColumn(0)).toLongLong();
        RunGuarded([this, id] { TreeFolderChosen(id); });
    });
    ReloadTree();
}

void TFormBaseParent::ReloadTree()
{
    if (!FolderTree)
        return;
    // Clearing and refilling the model moves the current node, which would otherwise open folders
    // in the list.
    TFlagHold restoring(m_restoring, true);
    TreeListModel *m = FolderTree->treeModel();
    m->clear();
    TDMSession *s = ListForm->GetSession();
    const QMetaObject *cls = ListForm->FormClass()->GetPDClass();
    // The mapper's own dataset: it keeps it.
    QSqlQuery *q = OpenSQLScript(s, cls, QStringLiteral("CreateTree"), QVariant(), QVariant());
    QList<TGroupRow> rows;
    if (q) {
        const QSqlRecord rec = q->record();
        const int id = rec.indexOf(QStringLiteral("ID")), parent = rec.indexOf(QStringLiteral("PARENT_ID")),
                  typeZap = rec.indexOf(QStringLiteral("TYPE_ZAP")), name = rec.indexOf(QStringLiteral("NAME"));
        // Starts at the current row if the query already stands on one, else at the first. Without
        // a query or without rows the tree is filled from an empty list.
        for (bool more = q->isValid() || q->first(); more; more = q->next())
            rows << TGroupRow{q->value(id).toLongLong(), q->value(parent).toLongLong(), q->value(name).toString(),
                              q->value(typeZap).toInt() == 1 ? 1 : 0};
    }
    FillGroupTree(m, rows);
    locateInTree();
}

void TFormBaseParent::locateInTree()
{
    if (!FolderTree)
        return;
    TFlagHold restoring(m_restoring, true);
    const QModelIndex node = FolderTree->treeModel()->findNodeByData(QVariant::fromValue<qint64>(CurrentFolder()));
    // A folder that is not in the tree leaves the tree's current node as it was.
    if (!node.isValid())
        return;
    FolderTree->setCurrentIndex(node);
    FolderTree->expand(node);
}

void TFormBaseParent::TreeFolderChosen(TObjectID Folder)
{
    // Choosing a folder in the tree makes sense only in hierarchical mode, so that mode is
    // switched on first. The tree is not repositioned afterwards, because its current node is what
    // led here.
    if (!IsParented())
        setIsParented(true);
    rememberSelection();
    Sheet().ParentID = Folder;
    RefreshList();
    restoreSelection();
    rebuildPath();
}
