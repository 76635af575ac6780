/*
 * Keeps a tree of groups beside the inherited grid and ties the two together through TreeGroup(),
 * the ID stored in the tree's current node. Each load copies that ID into GroupID, and
 * CreateListByFilter() then reads the children of that group, or the plain filtered list when
 * TreeMode is off. Moving the tree from code goes through LocateGroup(), which raises m_locating
 * so that the selection handler stays quiet; the caller must then refresh the list itself.
 * CreateTreeList() owns and replaces GroupList, and has to run again after a group is added,
 * changed or deleted. Drags start in the grid's viewport and end in the tree's, both watched by
 * eventFilter().
 */
#include "form_base_spr.h"
#include "form_group_tree.h"
#include "form_params.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_pd_object_parent.h"
#include "sys_tree.h"
#include "tree_list.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

namespace {

// The private format that links DragData() to the drop handler: decimal identifiers joined by
// commas, such as "17,12". A drop without this format moves nothing.
const QString kIdsMime = QStringLiteral("application/x-veltra-record-ids");

bool hasChildren(TPDObject *Obj)
{
    // An object of another class, or null, fails the cast and counts as having no children.
    auto *p = qobject_cast<TpdObjectParented *>(Obj);
    return p && p->Children()->Count() > 0;
}

} // namespace

TFormBaseSpr::TFormBaseSpr(QWidget *AOwner, const QString &Section) : TFormBaseList(AOwner, Section)
{
    // Its rows are dragged onto its own group tree.
    RowDragEnabled = false;
    // The grid moves into the centre panel, the group tree beside it.
    auto *lay = static_cast<QVBoxLayout *>(ClientArea->layout());
    PanelCenter = new QWidget(ClientArea);
    PanelCenter->setObjectName(QStringLiteral("PanelCenter"));
    auto *center = new QVBoxLayout(PanelCenter);
    center->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, PanelCenter);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    center->addWidget(Splitter1);
    // The base's Splitter leaves the layout here and is put into Splitter1 further down, so the
    // grid ends up to the right of the tree.
    lay->replaceWidget(Splitter, PanelCenter);
    dxDBTree = new TreeList(Splitter1);
    dxDBTree->setObjectName(QStringLiteral("dxDBTree"));
    dxDBTree->setHeaderHidden(true);
    TreeListColumn name;
    name.name = QStringLiteral("dxDBTreeColumn1");
    name.caption = QStringLiteral("NAME");
    name.readOnly = true;
    name.width = 130;
    dxDBTree->treeModel()->addColumn(name);
    dxDBTree->treeModel()->setImages({QApplication::style()->standardIcon(QStyle::SP_FileIcon),
                                      QApplication::style()->standardIcon(QStyle::SP_DirIcon)});
    dxDBTree->applyColumns();
    dxDBTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dxDBTree->viewport()->setAcceptDrops(true);
    // Mouse and drag events of a scroll area arrive at its viewport, so the filter goes there and
    // not on the view itself.
    dxDBTree->viewport()->installEventFilter(this);
    Splitter1->addWidget(dxDBTree);
    Splitter1->addWidget(Splitter);
    // Only the list, at index 1, grows with the window; the tree keeps its width until the user
    // drags the handle.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({140, 500});

    // Groups first: the folder mark, sorted descending, in the fixed band.
    GridColumnSet *cols = Grid->columns();
    cols->editBand(0).caption = QStringLiteral("fixed");
    GridBand rest;
    rest.caption = QStringLiteral("no fixed");
    // This becomes band 1, the one the column helper below assigns, so it has to exist before
    // those columns are added.
    cols->addBand(rest);
    cols->setShowBands(false);
    QList<QIcon> images = Grid->images();
    // Padding makes indexes 11 and 13 exist without moving the icons already there.
    while (images.size() < 14)
        images << QIcon();
    images[11] = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    images[13] = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    Grid->setImages(images);
    GridColumn typeZap;
    typeZap.name = QStringLiteral("DBGridTYPE_ZAP");
    typeZap.fieldName = QStringLiteral("TYPEZAP");
    typeZap.caption = QStringLiteral(" ");
    typeZap.width = 32;
    typeZap.editorKind = GridEditorKind::Image;
    // TYPEZAP 1 shows icon 11, the folder, and 0 shows icon 13, the file. Descending order
    // therefore puts 1, the groups, above 0, the records.
    typeZap.imageItems = {GridImageItem{1, 11, QString()}, GridImageItem{0, 13, QString()}};
    typeZap.color = QApplication::palette().color(QPalette::Button);
    typeZap.readOnly = true;
    typeZap.tabStop = false;
    typeZap.sortOrder = GridSortOrder::Descending;
    typeZap.sortIndex = 0;
    cols->addColumn(typeZap);
    const auto column = [cols](const char *Name, const char *Field, const QString &Caption, int Width, bool Shown) {
        GridColumn c;
        c.name = QLatin1String(Name);
        c.fieldName = QLatin1String(Field);
        c.caption = Caption;
        c.width = Width;
        c.bandIndex = 1;
        c.visible = Shown;
        // Columns that start hidden are also read-only and tinted, which matters once they are
        // made visible.
        if (!Shown) {
            c.readOnly = true;
            c.color = QApplication::palette().color(QPalette::ToolTipBase);
        }
        cols->addColumn(c);
    };
    column("DBGridNAME", "NAME", QStringLiteral("Название"), 159, true);
    column("DBGridOWNER", "OWNER", QStringLiteral("Владелец"), 80, false);
    column("DBGridCHANGETIME", "CHANGETIME", QStringLiteral("Изменение"), 110, false);

    // The menu.
    aInsertGroup = new QAction(QStringLiteral("Добавить группу"), this);
    aInsertGroup->setObjectName(QStringLiteral("aInsertGroup"));
    aInsertGroup->setShortcut(QKeySequence(QStringLiteral("Ctrl+Ins")));
    // This context looks at the widgets the action was added to, hence the addAction() call on the
    // form: the keys work while the focus is in this window or a child of it.
    aInsertGroup->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(aInsertGroup);
    pmTreeMode = new QAction(QStringLiteral("Иерархический"), this);
    pmTreeMode->setObjectName(QStringLiteral("pmTreeMode"));
    pmTreeMode->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    pmTreeMode->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    pmTreeMode->setCheckable(true);
    pmTreeMode->setChecked(true);
    addAction(pmTreeMode);
    pmMainMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    pmMainMenu->addAction(aInsertGroup);
    pmMainMenu->addAction(pmTreeMode);
    connect(aInsertGroup, &QAction::triggered, this, [this] { RunGuarded([this] { InsertGroup(); }); });
    connect(pmTreeMode, &QAction::triggered, this, [this] { RunGuarded([this] { SwitchTreeMode(); }); });
    // Drops the connections that lead from this signal to the form before adding its own;
    // otherwise one Delete would run both the earlier handler and DeleteRecord().
    disconnect(aDelete, &QAction::triggered, this, nullptr);
    connect(aDelete, &QAction::triggered, this, [this] { RunGuarded([this] { DeleteRecord(); }); });

    // A new row: a group while one is being added, in the group shown.
    const auto inherited = FDataset->OnNewRecord;
    // The earlier handler was copied out first, since calling FDataset->OnNewRecord from inside
    // the replacement would call itself. It runs last, so it sees TypeZap and ParentId already
    // filled in.
    FDataset->OnNewRecord = [this, inherited](TDataSet *Dataset) {
        FDataset->FieldByName(QStringLiteral("TypeZap"))->SetValue(CreatingGroup ? 1 : 0);
        // In the hierarchical mode the parent is the group the list was loaded for; in the flat
        // mode the list has no group, so the tree's current node is used.
        const TObjectID parent = TreeMode ? GroupID : TreeGroup();
        FDataset->FieldByName(QStringLiteral("ParentId"))->SetValue(QVariant::fromValue<qint64>(parent));
        if (inherited)
            inherited(Dataset);
    };
    // A click on the tree (or any change of its node) shows that group.
    connect(dxDBTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Moves made by code are followed by their own refresh, and the flat list does not depend
        // on the node, so neither may start a load here.
        if (m_locating || !TreeMode || !Ready)
            return;
        RunGuarded([this] { RefreshExecute(true); });
    });
    // Records are dragged from the list.
    Grid->viewport()->installEventFilter(this);
}

TFormBaseSpr::~TFormBaseSpr()
{
    dxDBTree->treeModel()->clear();
    // GroupList belongs to the form; if the tree was never built it is null and the delete does
    // nothing.
    delete GroupList;
}

// The && binds tighter than the ?:, so the node's name is used only when the title is empty and
// Tree is set. With neither, the result is an empty string.
QString TFormBaseSpr::GetRootGroupName()
{
    // The caption the main window gave it, else its node's name.
    return windowTitle().isEmpty() && Tree ? Tree->Name() : windowTitle();
}

void TFormBaseSpr::CreateTreeList()
{
    delete GroupList;
    GroupList = TpdObjectParentedList::CreateFolders(GetSession(), QString(), FormClass()->GetPDClass());
    // Clearing and filling the model can change the current node; the flag keeps each such change
    // from reloading the list. The caller chooses the node afterwards with LocateGroup().
    TFlagHold locating(m_locating, true);
    QList<TGroupRow> rows;
    for (int i = 0; i < GroupList->Count(); ++i) {
        TPDObject *g = GroupList->Items(i);
        rows << TGroupRow{g->GetID(), g->property("ParentId").toLongLong(), g->property("Name").toString(), 1};
    }
    dxDBTree->treeModel()->clear();
    FillGroupTree(dxDBTree->treeModel(), rows);
}

void TFormBaseSpr::InitRootGroup(TPDObject *Obj)
{
    if (!RootGroupHasKod())
        return;
    // The code field's name differs by class, so it is asked of the object; one that is not a
    // TpdObjectParented stays unchanged.
    if (auto *p = qobject_cast<TpdObjectParented *>(Obj))
        Obj->setProperty(p->KodFieldName().toLatin1().constData(), 1);
}

TObjectID TFormBaseSpr::TreeGroup() const
{
    // The ID sits in column 0, so the index is moved there whichever column is current.
    const QModelIndex i = dxDBTree->currentIndex();
    return i.isValid() ? dxDBTree->treeModel()->nodeData(i.siblingAtColumn(0)).toLongLong() : 0;
}

// When the group is not found, the current node stays as it was. On success only the tree moves:
// the list still shows the old group until the caller refreshes it.
bool TFormBaseSpr::LocateGroup(TObjectID ID)
{
    const QModelIndex node = dxDBTree->treeModel()->findNodeByData(QVariant::fromValue<qint64>(ID));
    if (!node.isValid())
        return false;
    TFlagHold locating(m_locating, true);
    dxDBTree->setCurrentIndex(node);
    dxDBTree->expand(node);
    return true;
}

TObjectID TFormBaseSpr::treeParent(TObjectID ID) const
{
    // Searches the loaded GroupList, not the database. A top group gives 0 and an unknown one -1,
    // so the two can be told apart; before the tree is built the result is -1.
    for (int i = 0; GroupList && i < GroupList->Count(); ++i)
        if (GroupList->Items(i)->GetID() == ID)
            return GroupList->Items(i)->property("ParentId").toLongLong();
    return -1;
}

void TFormBaseSpr::rebuildTree(TObjectID Group)
{
    // Group must be read before this call, because rebuilding discards the current node. If the
    // group is gone, LocateGroup() fails and nothing is chosen here. The list is not reloaded.
    CreateTreeList();
    if (LocateGroup(Group))
        dxDBTree->expand(dxDBTree->currentIndex());
}

// ---- loading

void TFormBaseSpr::BeforeLoadData()
{
    TFormBaseList::BeforeLoadData();
    // Fixing the group at load time keeps the rows shown and the parent given to new rows in step,
    // even if the tree's node moves before the next load.
    if (TreeMode)
        GroupID = TreeGroup();
}

void TFormBaseSpr::CreateListByFilter()
{
    if (!TreeMode) {
        TFormBaseList::CreateListByFilter();
        return;
    }
    // The user's filter still applies here, narrowed to the children of GroupID.
    List = TpdObjectParentedList::CreateChildren(GetSession(), GetFilterSQL(), GroupID, FormClass()->GetPDClass());
}

void TFormBaseSpr::FormShow()
{
    // Read before the base call below, so that both halves of the method work from the same
    // answer.
    const bool first = !ShownOnce;
    if (first) {
        TreeMode = pmTreeMode->isChecked();
        GroupID = 0;
        setWindowTitle(GetRootGroupName());
        CreateTreeList();
        // A record to preselect: its group is shown.
        TParamsCxGrid *p = GetParams();
        if (p && p->KeyField.toLower().startsWith(QLatin1String("id")) && p->Value.isValid() && !p->Value.isNull()) {
            // A list of values is reduced to its first: (42, 50) preselects 42. An empty list
            // gives ID 0.
            const QVariant v = p->Value.typeId() == QMetaType::QVariantList ? p->Value.toList().value(0) : p->Value;
            std::unique_ptr<TPDObject> o(TPDObject::Create(FormClass()->GetPDClass(), GetSession()));
            o->Load(v.toLongLong());
            // A record that was not found, or one without a parent, gives 0. The requested value
            // is then cleared, so nothing is left to preselect.
            const TObjectID parent = o->HasID() ? o->property("ParentId").toLongLong() : 0;
            if (parent != 0)
                LocateGroup(parent);
            else
                p->Value = QVariant();
        }
    }
    TFormBaseList::FormShow();
    if (!first)
        return;
    // A book without any group gets its root group.
    if (dxDBTree->treeModel()->rowCount() == 0 && !ReadOnly() && !DatasetMode && FDataset->Active()) {
        {
            // Append() runs OnNewRecord, which reads this flag and writes TypeZap 1. The tree is
            // empty, so GroupID is 0 and the new row gets ParentId 0, making it a top group. The
            // flag is needed only until the row is filled in.
            TFlagHold creating(CreatingGroup, true);
            FDataset->Append();
            FDataset->FieldByName(QStringLiteral("Name"))->SetValue(GetRootGroupName());
            InitRootGroup(FDataset->CurrentObject());
        }
        FDataset->Post();
        const TObjectID root = FDataset->CurrentObject() ? FDataset->CurrentObject()->GetID() : 0;
        CreateTreeList();
        LocateGroup(root);
        // LocateGroup() moved the tree silently, so the list must be reloaded to show the new
        // root's contents.
        aRefresh->trigger();
    }
    Grid->setFocus();
}

// ---- keys and clicks

bool TFormBaseSpr::isGroupRow() const
{
    TPDObject *o = CurrentObject();
    return o && o->property("TypeZap").toInt() == 1;
}

void TFormBaseSpr::GoUp()
{
    // The group being left is remembered so that its row can be selected after the reload. With
    // group 12 under group 5, the list shows the children of 5 with the cursor on 12.
    const TObjectID group = TreeGroup();
    const TObjectID parent = treeParent(group);
    if (parent <= 0 || !LocateGroup(parent))
        return; // a top group: the view stays
    RefreshExecute(true);
    LocateValue(QStringLiteral("ID"), group);
}

bool TFormBaseSpr::OpenGroup()
{
    TPDObject *o = CurrentObject();
    // The tree holds only groups, so the ID of an ordinary record is not found and the list stays
    // as it is.
    if (!o || !LocateGroup(o->GetID()))
        return false;
    RefreshExecute(true);
    return true;
}

bool TFormBaseSpr::FormKeyDown(QKeyEvent *Event)
{
    QWidget *focus = QApplication::focusWidget();
    const bool onGrid = focus && (focus == Grid || focus == Grid->viewport());
    const bool ctrl = Event->modifiers() == Qt::ControlModifier;
    const bool plain = Event->modifiers() == Qt::NoModifier;
    if (onGrid && TreeMode) {
        // While a row is being edited, plain Backspace and Enter go to the base handler. Ctrl+Up
        // and Ctrl+Down work in both states.
        const bool browsing = !FDataset->Editing();
        try {
            if ((Event->key() == Qt::Key_Backspace && plain && browsing) || (Event->key() == Qt::Key_Up && ctrl)) {
                GoUp();
                return true;
            }
            const bool enter = (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && plain;
            if (((enter && browsing) || (Event->key() == Qt::Key_Down && ctrl)) && isGroupRow()) {
                OpenGroup();
                return true;
            }
            if (enter && browsing && CurrentObject()) {
                // A record: what a double click does, and no further.
                TFormBaseList::TableView1CellDblClick();
                return true;
            }
        } catch (const EAbort &) {
            // EAbort ends the command without a message. The key still counts as handled, so the
            // base does not act on it as well; other exceptions travel on.
            return true;
        }
    }
    return TFormBaseList::FormKeyDown(Event);
}

void TFormBaseSpr::TableView1CellDblClick()
{
    if (TreeMode) {
        if (isGroupRow()) {
            OpenGroup();
            return;
        }
    } else if (TPDObject *o = CurrentObject()) {
        // In the flat mode the tree follows the record to its group before the usual handling.
        // This does not reload the list.
        LocateGroup(o->property("ParentId").toLongLong());
    }
    TFormBaseList::TableView1CellDblClick();
}

// With multiple selection the group test is skipped and the base alone decides.
bool TFormBaseSpr::CheckBeforeOk()
{
    // A group is not a choice: the list keeps the focus.
    if (CurrentObject() && !GetMultiSelect() && isGroupRow()) {
        Grid->setFocus();
        return false;
    }
    return TFormBaseList::CheckBeforeOk();
}

// ---- commands

void TFormBaseSpr::SwitchTreeMode()
{
    // A checkable action has already toggled when triggered arrives, so this reads the new mode.
    TreeMode = pmTreeMode->isChecked();
    RelocateToParent = true;
    // The tree goes to the group of the record the list shows now.
    if (TPDObject *o = CurrentObject())
        LocateGroup(o->property("ParentId").toLongLong());
    // Taken before the refresh, which replaces the list; the cursor returns to the same record by
    // this ID.
    const TObjectID current = CurrentObject() ? CurrentObject()->GetID() : 0;
    RefreshExecute(true);
    RelocateToParent = false;
    if (current)
        LocateValue(QStringLiteral("ID"), current);
}

void TFormBaseSpr::InsertGroup()
{
    // OnNewRecord reads the flag while the row is being created, so it has to stay up for the
    // whole insert.
    TFlagHold creating(CreatingGroup, true);
    InsertExecute(false);
}

void TFormBaseSpr::DeleteRecord()
{
    if (ReadOnly() || FDataset->Editing())
        return;
    TPDObject *o = CurrentObject();
    if (!o)
        return;
    if (!isGroupRow()) {
        DeleteExecute();
        return;
    }
    // Saved before the deletion so that the rebuilt tree can return to the same node.
    const TObjectID current = TreeGroup();
    if (hasChildren(o)) {
        if (!AskDeleteFolderWithContents())
            return;
        // The question about the contents has just been answered, so the ordinary confirmation is
        // switched off for this one call. An empty group keeps the ordinary one.
        TFlagHold confirm(ConfirmDelete, false);
        DeleteExecute();
    } else {
        DeleteExecute();
    }
    rebuildTree(current);
}

void TFormBaseSpr::AfterPostRecord()
{
    // Only groups appear in the tree, so posting an ordinary record leaves it alone. TreeGroup()
    // is evaluated before the rebuild clears the nodes.
    if (isGroupRow())
        rebuildTree(TreeGroup());
    TFormBaseList::AfterPostRecord();
}

// ---- drag and drop

QMimeData *TFormBaseSpr::DragData()
{
    DraggedIDs.clear();
    GridDataController *c = Grid->controller();
    if (GetMultiSelect() && c->selectedCount() > 0) {
        // Walked backwards: selected rows with keys 3, 8 and 5 give "5,8,3". Without a multiple
        // selection the current record is taken, and with no record the list stays empty.
        const QList<int> rows = c->selectedSourceRows();
        for (auto it = rows.crbegin(); it != rows.crend(); ++it) // the last selected first
            DraggedIDs << QString::number(c->keyOfSource(*it).toLongLong());
    } else if (TPDObject *o = CurrentObject()) {
        DraggedIDs << QString::number(o->GetID());
    }
    auto *data = new QMimeData;
    data->setData(kIdsMime, DraggedIDs.join(QLatin1Char(',')).toLatin1());
    return data;
}

void TFormBaseSpr::startDrag()
{
    DragSource = Grid;
    QMimeData *data = DragData();
    if (DraggedIDs.isEmpty()) {
        // No QDrag has taken the data over yet, so it is freed here.
        delete data;
        return;
    }
    auto *drag = new QDrag(Grid);
    drag->setMimeData(data);
    // Blocks until the button is released; a drop on the tree is handled inside this call, while
    // DragSource is still set.
    drag->exec(Qt::MoveAction);
    DragSource = nullptr;
}

void TFormBaseSpr::DropRecords(const QStringList &IDs)
{
    const TObjectID group = TreeGroup();
    // Without a current group there is nowhere to move the records, so nothing is changed.
    if (group == 0)
        return;
    for (const QString &id : IDs) {
        std::unique_ptr<TPDObject> o(TPDObject::Create(FormClass()->GetPDClass(), GetSession()));
        o->Load(id.toLongLong());
        // A record that can no longer be loaded is passed over and the others still move.
        if (!o->HasID())
            continue;
        o->setProperty("ParentId", QVariant::fromValue<qint64>(group));
        o->Save();
    }
    // Committed once after the loop, so the whole batch goes in together.
    if (GetParams() && GetParams()->AutoCommit)
        GetSession()->Commit();
    aRefresh->trigger();
}

bool TFormBaseSpr::eventFilter(QObject *Object, QEvent *Event)
{
    if (Object == Grid->viewport()) {
        switch (Event->type()) {
        case QEvent::MouseButtonPress: {
            auto *m = static_cast<QMouseEvent *>(Event);
            // Only a left press on a cell can start a drag; a press elsewhere, such as on a
            // header, cannot.
            m_pressed = m->button() == Qt::LeftButton && Grid->hitTest(m->position().toPoint()).area == GridView::HitInfo::Cell;
            m_pressAt = m->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto *m = static_cast<QMouseEvent *>(Event);
            // The distance is the sum of both axes: with a drag distance of 10, moving 6 across
            // and 4 down is enough. Smaller moves remain clicks.
            if (m_pressed && (m->buttons() & Qt::LeftButton) && !Grid->isEditing()
                && (m->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared first because the drag consumes the button release; otherwise the next
                // move could start a second drag.
                m_pressed = false;
                startDrag();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: m_pressed = false; break;
        default: break;
        }
        return TFormBaseList::eventFilter(Object, Event);
    }
    if (Object == dxDBTree->viewport()) {
        switch (Event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The tree takes every drop.
            auto *d = static_cast<QDropEvent *>(Event);
            d->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *d = static_cast<QDropEvent *>(Event);
            d->acceptProposedAction();
            if (!d->mimeData()->hasFormat(kIdsMime))
                return true; // from the tree itself: nothing
            // The group under the records becomes the tree's current one.
            const QModelIndex at = dxDBTree->indexAt(d->position().toPoint());
            // This move is not held by m_locating, so in the hierarchical mode the list loads the
            // target group before the records are moved. A drop on empty space keeps the current
            // group as the target.
            if (at.isValid())
                dxDBTree->setCurrentIndex(at.siblingAtColumn(0));
            // The identifiers are copied out of the event's data and captured by value, so the
            // guarded call does not depend on the event.
            const QStringList ids = QString::fromLatin1(d->mimeData()->data(kIdsMime)).split(QLatin1Char(','), Qt::SkipEmptyParts);
            RunGuarded([this, ids] { DropRecords(ids); });
            return true;
        }
        default: break;
        }
    }
    return TFormBaseList::eventFilter(Object, Event);
}
