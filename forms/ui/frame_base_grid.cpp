/*
 * Ties a grid to a list dataset: SetList hands the list over, the model shows it, and the grid's
 * focus and the dataset's cursor move each other. The dataset's hooks, not the actions, switch the
 * grid between browsing and editing, so it follows however an edit begins or ends. With AutoCommit
 * on, the same hooks commit after a post or delete and roll back after a cancel. The column layout
 * is read by LoadSettings and written by the destructor, both under a key that is bound while the
 * window still exists in full.
 */
#include "frame_base_grid.h"
#include "form_base_dbgrid.h"
#include "dataset_model.h"
#include "dx_grid_menus.h"
#include "form_base.h"
#include "form_settings.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_layout.h"
#include "grid_view.h"
#include "form_services.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace {
const QString kLayoutValue = QStringLiteral("Config\\DBGrid");

// Holds the grid's signals back and rebuilds it once at the end.
struct GridUpdate
{
    // Tied to the scope, so an early return or an exception ends the hold too.
    explicit GridUpdate(GridView *G) : grid(G) { grid->controller()->beginUpdate(); }
    ~GridUpdate() { grid->controller()->endUpdate(); }
    GridView *grid;
};
} // namespace

TFrameBaseGrid::TFrameBaseGrid(QWidget *AOwner) : QFrame(AOwner)
{
    setProperty("IsFrame", true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    DBGrid = new GridView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->controller()->setKeyField(QStringLiteral("ID"));
    DBGrid->columns()->setShowFooter(true);
    DBGrid->setIncrementalSearch(true);
    lay->addWidget(DBGrid);
    SetDefaultGridFont(DBGrid);
    FDataset = new TPDListDataset(this);
    FDataset->SetStringWidth(100);
    DatasetModel = new TDataSetModel(FDataset, this);

    auto action = [this](const char *Name, const QString &Caption, const QKeySequence &Key) {
        auto *a = new QAction(Caption, this);
        a->setObjectName(QLatin1String(Name));
        a->setShortcut(Key);
        // One window may hold several such frames; with a window-wide context their equal keys
        // would be ambiguous and none would fire.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    aRefresh = action("aRefresh", QStringLiteral("Обновить"), QKeySequence(QStringLiteral("Ctrl+R")));
    aEdit = action("aEdit", QStringLiteral("Редактировать"), QKeySequence(Qt::Key_F4));
    aInsert = action("aInsert", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert));
    aDelete = action("aDelete", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    aCopy = action("aCopy", QStringLiteral("Копировать"), QKeySequence(Qt::Key_F5));
    // A disabled action ignores its shortcut as well. updateMenu does not touch this one, so a
    // frame that allows copying has to enable it itself.
    aCopy->setEnabled(false);
    aForm = action("aForm", QStringLiteral("Подробнее"), QKeySequence(Qt::Key_F3));
    connect(aRefresh, &QAction::triggered, this, [this] { aRefreshExecute(); });
    connect(aEdit, &QAction::triggered, this, [this] { aEditExecute(); });
    connect(aInsert, &QAction::triggered, this, [this] { aInsertExecute(false); });
    connect(aCopy, &QAction::triggered, this, [this] { aInsertExecute(true); });
    connect(aDelete, &QAction::triggered, this, [this] { aDeleteExecute(); });
    connect(aForm, &QAction::triggered, this, [this] {
        if (OnForm)
            OnForm();
    });
    pmMainMenu = new QMenu(this);
    pmMainMenu->setObjectName(QStringLiteral("pmMainMenu"));
    pmMainMenu->addActions({aEdit, aInsert, aDelete});
    // The grid's own filter, its export, and the class information for administrators.
    auto *filter = pmMainMenu->addAction(QStringLiteral("Фильтр"));
    filter->setObjectName(QStringLiteral("btFilter"));
    filter->setCheckable(true);
    filter->setShortcut(QKeySequence(Qt::Key_F11));
    filter->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(filter);
    connect(filter, &QAction::toggled, this, [this](bool On) { DBGrid->setShowFilterRow(On); });
    pmMainMenu->addAction(QStringLiteral("Экспорт..."), this, [this] { ExportDBGrid(DBGrid); })
        ->setObjectName(QStringLiteral("btExport"));
    pmMainMenu->addAction(QStringLiteral("Показать ПД"), this, [this] { btShowPDClick(); })
        ->setObjectName(QStringLiteral("btShowPD"));
    connect(pmMainMenu, &QMenu::aboutToShow, this, [this] { updateMenu(); });
    connect(DBGrid, &GridView::gridContextMenuRequested, this, [this](const GridView::HitInfo &, const QPoint &At) {
        // The menu manager is asked first; the frame's own menu opens only where it shows none.
        if (!TdxDBGridPopupMenuManager::Instance()->ShowGridPopupMenu(DBGrid, DBGrid->viewport()->mapFromGlobal(At), At))
            pmMainMenu->popup(At);
    });
    connect(DBGrid, &GridView::cellDoubleClicked, this, [this](int, int) {
        if (FDataset->Editing())
            return;
        if (OnForm)
            aForm->trigger();
        else
            aEditExecute();
    });

    // The grid's focus and the dataset's cursor follow each other; a row
    // left by Enter in its last cell is posted and the next one edited.
    connect(DBGrid->controller(), &GridDataController::focusedRowChanged, this, [this] {
        // The comparison with CurrentRow stops the echo: GotoBookmark below reports the move to
        // the handler of currentRowChanged, which in turn moves the focus only if it is elsewhere.
        const int row = DBGrid->controller()->focusedSourceRow();
        if (!FDataset->Active() || row < 0 || row == FDataset->CurrentRow())
            return;
        // Must be read before Post: AfterPost calls setEditing(false), which clears m_keepEditing.
        // Leaving row 3 for row 4 during an edit thus posts 3, moves the cursor to 4 and opens 4
        // for editing.
        const bool keepEditing = FDataset->Editing() && m_keepEditing;
        if (FDataset->Editing())
            FDataset->Post();
        FDataset->GotoBookmark(row);
        if (keepEditing)
            aEditExecute();
    });
    connect(FDataset, &TDataSet::currentRowChanged, this, [this](int Row) {
        // The model test keeps the grid out of it while SetList has the model detached.
        if (Row >= 0 && DBGrid->model() == DatasetModel && DBGrid->controller()->focusedSourceRow() != Row)
            DBGrid->controller()->locateSourceRow(Row);
    });
    DBGrid->installEventFilter(this);
    // Rows selected earlier are dropped when an edit begins, so a later delete falls on the
    // current row unless rows are selected anew.
    FDataset->BeforeEdit = FDataset->BeforeInsert = [this](TDataSet *) {
        DBGrid->controller()->clearSelection();
        setEditing(true);
    };
    FDataset->AfterPost = [this](TDataSet *) {
        setEditing(false);
        updateMenu();
        if (AutoCommit)
            if (TPDObject *o = FDataset->CurrentObject())
                o->Session()->Commit();
    };
    FDataset->AfterCancel = [this](TDataSet *) {
        setEditing(false);
        if (AutoCommit)
            if (TPDObject *o = FDataset->CurrentObject())
                o->Session()->Rollback();
    };
    // The deleted object can no longer be asked for its session, and the current one is by now
    // another or none; hence the main session.
    FDataset->AfterDelete = [this](TDataSet *) {
        updateMenu();
        if (AutoCommit && MainSession())
            MainSession()->Commit();
    };
}

// The layout is taken while the columns still exist, and the model is detached before the dataset
// closes, so the grid does not react to rows going away.
TFrameBaseGrid::~TFrameBaseGrid()
{
    storeLayout();
    DBGrid->setModel(nullptr);
    FDataset->Close();
}

// A bound key is final. Before that it is built from the window's class and the frame's name: a
// frame "Lines" in a window of class TFormUserGroups gives the registry root followed by
// "\TFormUserGroups_Lines". A frame that is its own window uses "TFrameBaseGrid" for the class.
QString TFrameBaseGrid::StorageKey() const
{
    if (!m_key.isEmpty())
        return m_key;
    const QWidget *owner = window();
    const QString ownerClass = owner && owner != this ? QString::fromLatin1(owner->metaObject()->className())
                                                      : QStringLiteral("TFrameBaseGrid");
    return FormRegistryRoot() + QLatin1Char('\\') + ownerClass + QLatin1Char('_') + objectName();
}

// Binds the key also for a frame whose LoadSettings did not bind it; without a key storeLayout
// writes nothing.
void TFrameBaseGrid::showEvent(QShowEvent *Event)
{
    bindKey();
    QFrame::showEvent(Event);
}

void TFrameBaseGrid::bindKey()
{
    // Bound once the frame has its name and window: a window that is being
    // destroyed no longer knows its class.
    if (m_key.isEmpty() && !objectName().isEmpty())
        m_key = StorageKey();
}

void TFrameBaseGrid::LoadSettings()
{
    bindKey();
    TFormStorage storage(StorageKey());
    // In this case the stored section is erased and the columns stay as designed.
    if (LoadDefaultLayouts()) {
        storage.EraseSection(QStringLiteral("Config"));
        return;
    }
    GridLayout layout;
    const QByteArray blob = storage.Value(kLayoutValue).toByteArray();
    // A layout that does not fit the frame's columns leaves them as designed.
    if (blob.isEmpty() || !gridLayoutFromBlob(blob, layout))
        return;
    // Columns the stored layout does not name, such as one added to the frame after the layout was
    // saved, are noted before it is applied and then fitted to their content, since it holds no
    // width for them.
    QList<int> unstored;
    for (int c = 0; c < DBGrid->columns()->count(); ++c) {
        bool found = false;
        for (const GridLayoutColumn &lc : layout.columns)
            found = found || lc.name == DBGrid->columns()->at(c).name;
        if (!found)
            unstored << c;
    }
    applyGridLayout(*DBGrid->columns(), layout, DBGrid->controller());
    for (int c : unstored)
        DBGrid->bestFit(c);
}

void TFrameBaseGrid::storeLayout()
{
    if (m_key.isEmpty())
        return;
    TFormStorage storage(m_key);
    storage.SetValue(kLayoutValue, gridLayoutToBlob(captureGridLayout(*DBGrid->columns())));
}

// The model is off the grid while the list is exchanged, so the grid sees only the finished state.
// A null List is accepted and opens nothing here.
void TFrameBaseGrid::SetList(TPDList *List)
{
    DBGrid->setModel(nullptr);
    FDataset->SetPDList(List);
    if (List && !FDataset->Active())
        FDataset->Open();
    DBGrid->setModel(DatasetModel);
    updateMenu();
}

void TFrameBaseGrid::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    updateMenu();
    // False even when Value is false: the cells open only through setEditing, once the dataset
    // begins an edit.
    DBGrid->setEditable(false);
}

void TFrameBaseGrid::SetMultiRows(bool Value)
{
    m_multiRows = Value;
    DBGrid->setMultiSelect(Value);
}

// ColumnIndex is a place in the display order, not a column's own index, and that place is tested
// too. With the tab stops yes, yes, no, IsLast(1) is false and IsLast(2) true.
bool TFrameBaseGrid::IsLast(int ColumnIndex) const
{
    const QList<int> order = DBGrid->columns()->displayOrder(true);
    for (int i = ColumnIndex; i < order.size(); ++i)
        if (DBGrid->columns()->at(order.at(i)).tabStop)
            return false;
    return true;
}

TPDObject *TFrameBaseGrid::CurrentObject() const { return FDataset->Active() ? FDataset->CurrentObject() : nullptr; }

// The switch between browsing and editing. During an edit Enter walks the cells and the
// incremental search is off, so typed letters reach the cell; afterwards they search again. In a
// read-only frame the cells stay closed in both states.
void TFrameBaseGrid::setEditing(bool On)
{
    DBGrid->setEditable(On && !m_readOnly);
    DBGrid->setEnterMovesToNextCell(On);
    DBGrid->setIncrementalSearch(!On);
    // Delete goes to the editor while a row is edited.
    aDelete->setShortcut(On ? QKeySequence() : QKeySequence(Qt::Key_Delete));
    m_keepEditing = On;
}

void TFrameBaseGrid::btShowPDClick()
{
    // Only for a direct member of ADMINISTRATORS.
    bool admin = false;
    // Without a logged-in user admin stays false and the call is refused.
    if (TpdUserGroup *user = LoginContext().User)
        for (int i = 0; i < user->Groups()->Count() && !admin; ++i)
            admin = user->Groups()->Items(i)->Name().compare(SysGroups::Administrators, Qt::CaseInsensitive) == 0;
    if (!admin)
        throw EVeltraError(QStringLiteral("Данная функция доступно только для администратора."));
    TPDObject *o = CurrentObject();
    if (!o)
        return;
    // The choice is not used; the book is opened to show the entries for the classes of the
    // current object and of this frame.
    QVariant value;
    ChooseFromRefBook(QStringLiteral("ID"), value, 6113, 1,
                      QVariantList{QString::fromLatin1(o->metaObject()->className()),
                                   QString::fromLatin1(metaObject()->className())},
                      true, false, QString(), false, DBGrid);
}

// The states also govern the shortcuts, which work without the menu being opened, so they are
// renewed after a post, a delete and a change of list as well.
void TFrameBaseGrid::updateMenu()
{
    const bool empty = !CurrentObject();
    aInsert->setEnabled(!m_readOnly);
    aEdit->setEnabled(!empty && !m_readOnly);
    aDelete->setEnabled(!empty && !m_readOnly);
}

void TFrameBaseGrid::aRefreshExecute()
{
    if (!FDataset->PDList())
        return;
    TPDObject *o = CurrentObject();
    // The key is taken before the reopening, since row numbers may differ afterwards; without a
    // current row 0 is looked for.
    const QVariant id = o ? QVariant(o->GetID()) : QVariant(qint64(0));
    {
        // The inner scope ends the hold before Locate, so the row is focused in a grid that is
        // already rebuilt.
        GridUpdate update(DBGrid);
        TPDListDataset::ReopenDataSet(FDataset);
    }
    FDataset->Locate(QStringLiteral("ID"), id);
}

// Works as a toggle: the first call opens the current row for editing, the next one posts it.
void TFrameBaseGrid::aEditExecute()
{
    if (m_readOnly || !CurrentObject())
        return;
    if (FDataset->Editing()) {
        // Text still in the open cell editor has to be handed over first, or the row would be
        // posted without it.
        if (DBGrid->isEditing())
            DBGrid->postEditor();
        FDataset->Post();
        return;
    }
    FDataset->Edit();
    DBGrid->setFocus();
}

void TFrameBaseGrid::aInsertExecute(bool Copy)
{
    if (m_readOnly || !FDataset->Active())
        return;
    std::unique_ptr<TPDObject> source;
    // A copy without a current row becomes a plain new one. The clone belongs to this method and
    // lives until AppendListRow has returned.
    if (Copy)
        if (TPDObject *o = CurrentObject())
            source.reset(o->Clone());
    AppendListRow(FDataset, source.get(), DBGrid);
}

void TFrameBaseGrid::aDeleteExecute()
{
    // A row under edit blocks deletion unless IsAutoEdit allows it.
    if (m_readOnly || !CurrentObject() || (FDataset->Editing() && !IsAutoEdit()))
        return;
    if (ConfirmDelete) {
        UiQuestion q;
        q.text = QStringLiteral("Удалить строку?");
        q.caption = QStringLiteral("Вопрос");
        q.defaultButton = UiButton::Yes;
        if (Ui().ask(q) != UiButton::Yes)
            return;
    }
    // A selection counts only in multi-row mode; an empty list stands for the current row.
    const QList<int> selected = m_multiRows ? DBGrid->controller()->selectedSourceRows() : QList<int>();
    const int currentRow = FDataset->CurrentRow();
    const QVariant current = FDataset->RowKey(currentRow);
    // No row goes while another user holds one of them; the locks are given
    // back unless the rows go.
    TRowLocks locks;
    const QList<int> rows = selected.isEmpty() ? QList<int>{currentRow} : selected;
    const auto go = [this](int Row) {
        if (FDataset->CurrentRow() != Row)
            FDataset->GotoBookmark(Row);
    };
    // The lock callback takes whichever object is current, so it relies on the first callback
    // having moved the cursor to row i.
    if (!CheckRowsToDelete(
            rows.size(), [&](int i) { go(rows.at(i)); }, [] { return true; },
            [&](int) { return locks.Lock(FDataset->CurrentObject()); }))
        return;
    // The check has moved the cursor over the rows, and FDataset->Delete removes the row it stands
    // on, so it must return first.
    go(currentRow);
    locks.Keep();
    if (selected.isEmpty()) {
        FDataset->Delete();
        aRefreshExecute();
        return;
    }
    {
        GridUpdate update(DBGrid);
        // Source rows move up as rows go: the rows are found again by their keys.
        QVariantList keys;
        // With rows 2 and 5 selected, deleting row 2 makes the old row 5 row 4, so all keys are
        // collected before the first deletion.
        for (int row : selected)
            keys << FDataset->RowKey(row);
        for (const QVariant &key : keys)
            if (FDataset->Locate(QStringLiteral("ID"), key))
                FDataset->Delete();
    }
    aRefreshExecute();
    // Brings the cursor back to the row it stood on, provided that row was not among the deleted.
    FDataset->Locate(QStringLiteral("ID"), current);
}

bool TFrameBaseGrid::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == DBGrid && Event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(Event);
        const bool editing = FDataset->Editing();
        // One press gives up the whole row, not just the cell: the cell editor is closed first,
        // then the dataset cancels, which under AutoCommit also rolls back.
        if (ke->key() == Qt::Key_Escape && editing) {
            if (DBGrid->isEditing())
                DBGrid->cancelEditor();
            FDataset->Cancel();
            return true;
        }
        // Shift+Insert and Ctrl+Insert are left alone, being the customary paste and copy keys.
        if (ke->key() == Qt::Key_Insert && !(ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && !editing) {
            aInsertExecute(false);
            return true;
        }
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && !editing && CurrentObject()
            && !m_readOnly) {
            aEditExecute();
            // The key is passed on although it was used: the grid receives the same Enter when it
            // is already in editing mode.
            return false;
        }
    }
    return QFrame::eventFilter(Watched, Event);
}
