/*
 * Shows one user's rights over the task tree and lets an administrator change them. FormShow loads
 * the users, and ShowNodeRights then reads all rights entries and the node tree and builds one row
 * per node, each taking its rights from its own entries or from its parent row. The current row
 * decides which entries appear below, and the current entry decides which owners appear beside it.
 * Every edit runs through change, which commits or rolls back and then queues a full re-read, so
 * the widgets are never patched by hand. The flag m_filling tells the signal handlers that the
 * code, not the user, is altering the widgets.
 */
#include "form_veltra_tree_rights.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "form_services.h"
#include "sprstd_pd_employes.h"
#include "main_form.h"
#include "sys_admin.h"
#include "sys_tree.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <memory>

namespace {
// Rows carry identifiers, not pointers, so they can be matched again after a re-read. In the node
// tree EntryRole is the entry that ticks the row (0 for none), and in the entry list it is the
// entry's own ID. InheritedRole is the node the rights come from, with 0 meaning that the row does
// not inherit. GroupRole is the user or group behind an entry or owner row.
enum { NodeRole = Qt::UserRole, EntryRole, InheritedRole, GroupRole };
// The rights flags are compared as text: "1" is on and any other value counts as off.
const QString kOne = QStringLiteral("1");

TDMSession *session() { return MainSession(); }

// Setting a check state makes the tree emit itemChanged, so callers keep m_filling set while they
// use this; otherwise filling a row would be taken for an edit and written to the database.
void setTick(QTreeWidgetItem *Row, int Column, bool On) { Row->setCheckState(Column, On ? Qt::Checked : Qt::Unchecked); }
bool ticked(QTreeWidgetItem *Row, int Column) { return Row->checkState(Column) == Qt::Checked; }
} // namespace

// Builds the widgets and wires the signals but loads no data; that waits for FormShow. The initial
// tick of cbExpanded is set before its signal is connected, so it does not start ShowNodeRights
// while there are no users yet.
TFormVeltraTreeRights::TFormVeltraTreeRights(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Настройка прав"));
    cbUser = new QComboBox(this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->setMinimumWidth(220);
    cbOnlyVisible = new QCheckBox(QStringLiteral("Только то что видит"), this);
    cbExpanded = new QCheckBox(QStringLiteral("Открытые папки"), this);
    cbExpanded->setChecked(true);
    cbSimple = new QCheckBox(QStringLiteral("Упрощенный режим"), this);
    cbSimple->setObjectName(QStringLiteral("cbSimple"));
    edEmployes = new QLineEdit(this);
    edEmployes->setObjectName(QStringLiteral("edEmployes"));
    edEmployes->setReadOnly(true);
    edEmployes->setMinimumWidth(200);
    btEmployes = new QToolButton(this);
    btEmployes->setObjectName(QStringLiteral("btEmployes"));
    btEmployes->setText(QStringLiteral("…"));
    btEmployes->setToolTip(QStringLiteral("Выбрать сотрудника"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Сотрудник"), this));
    top->addWidget(edEmployes);
    top->addWidget(btEmployes);
    top->addWidget(new QLabel(QStringLiteral("Пользователь"), this));
    top->addWidget(cbUser);
    top->addWidget(cbOnlyVisible);
    top->addWidget(cbExpanded);
    top->addWidget(cbSimple);
    top->addStretch();

    tvTree = new QTreeWidget(this);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setHeaderLabels({QStringLiteral("Узел"), QStringLiteral("Просмотр"), QStringLiteral("Только свои"),
                             QStringLiteral("Права группы"), QStringLiteral("Права наследованы от")});
    tvTree->setColumnWidth(colName, 260);
    tvTree->setColumnWidth(colView, 80);
    tvTree->setColumnWidth(colOnlyOwn, 90);
    tvTree->setColumnWidth(colGroup, 140);
    lvEntries = new QTreeWidget(this);
    lvEntries->setObjectName(QStringLiteral("lvEntries"));
    lvEntries->setRootIsDecorated(false);
    lvEntries->setHeaderLabels({QStringLiteral("Пользователи"), QStringLiteral("Включено"),
                                QStringLiteral("Администратор"), QStringLiteral("Только свои")});
    lvEntries->setColumnWidth(colEntryName, 180);
    lvOwners = new QTreeWidget(this);
    lvOwners->setObjectName(QStringLiteral("lvOwners"));
    lvOwners->setRootIsDecorated(false);
    lvOwners->setHeaderLabels({QStringLiteral("Владельцы"), QStringLiteral("Просмотр"), QStringLiteral("Редактирование")});
    lvOwners->setColumnWidth(0, 180);
    lbInherited = new QLabel(this);
    lbInherited->setObjectName(QStringLiteral("lbInherited"));

    auto *lower = LowerPanel = new QWidget(this);
    auto *lowerLay = new QVBoxLayout(lower);
    lowerLay->setContentsMargins(0, 0, 0, 0);
    lowerLay->addWidget(lbInherited);
    auto *grids = new QHBoxLayout;
    grids->addWidget(lvEntries);
    grids->addWidget(lvOwners);
    lowerLay->addLayout(grids);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(tvTree);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(split);

    aRefresh = new QAction(QStringLiteral("Обновить"), this);
    aRefresh->setObjectName(QStringLiteral("aRefresh"));
    aRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    aDeleteSubtree = new QAction(QStringLiteral("Удалить права с вложенных узлов"), this);
    aDeleteSubtree->setObjectName(QStringLiteral("aDeleteSubtree"));
    aCopyRights = new QAction(QStringLiteral("Копировать права пользователя"), this);
    aCopyRights->setObjectName(QStringLiteral("aCopyRights"));
    // With this context F5 works wherever the focus is inside the window, not only in the tree.
    for (QAction *a : {aRefresh, aDeleteSubtree, aCopyRights}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        tvTree->addAction(a);
    }
    tvTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    aUserAdd = new QAction(QStringLiteral("Добавить"), this);
    aUserAdd->setObjectName(QStringLiteral("aUserAdd"));
    aUserAdd->setShortcut(Qt::Key_Insert);
    aUserDelete = new QAction(QStringLiteral("Удалить"), this);
    aUserDelete->setObjectName(QStringLiteral("aUserDelete"));
    aUserDelete->setShortcut(Qt::Key_Delete);
    // Insert and Delete are assigned twice, here for the entries and below for the owners. The
    // widget-only context lets a key act just in the list that has the focus; a wider context
    // would make the two assignments ambiguous.
    for (QAction *a : {aUserAdd, aUserDelete}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        lvEntries->addAction(a);
    }
    lvEntries->setContextMenuPolicy(Qt::ActionsContextMenu);
    aOwnerAdd = new QAction(QStringLiteral("Добавить"), this);
    aOwnerAdd->setObjectName(QStringLiteral("aOwnerAdd"));
    aOwnerAdd->setShortcut(Qt::Key_Insert);
    aOwnerDelete = new QAction(QStringLiteral("Удалить"), this);
    aOwnerDelete->setObjectName(QStringLiteral("aOwnerDelete"));
    aOwnerDelete->setShortcut(Qt::Key_Delete);
    for (QAction *a : {aOwnerAdd, aOwnerDelete}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        lvOwners->addAction(a);
    }
    lvOwners->setContextMenuPolicy(Qt::ActionsContextMenu);
    aUsers = new QAction(QStringLiteral("Пользователи"), this);
    aUsers->setObjectName(QStringLiteral("aUsers"));
    addAction(aUsers);
    tvTree->addAction(aUsers);
    connect(aUsers, &QAction::triggered, this, [this] {
        try {
            if (TMainForm *m = MainForm())
                m->OpenNodeForm(FindRefBookNode(6105));
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
    connect(aOwnerAdd, &QAction::triggered, this, [this] { OwnerAddClick(); });
    connect(aOwnerDelete, &QAction::triggered, this, [this] { OwnerDeleteClick(); });
    // itemChanged also fires for text, icon and role changes, so only a change outside the name
    // column and outside a refill counts as a tick by the user.
    connect(lvOwners, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Row, int Column) {
        if (!m_filling && Column != 0)
            ownerChanged(Row);
    });
    // Only who sees what, without groups, inheritance and the entries below.
    connect(cbSimple, &QCheckBox::toggled, this, [this](bool On) {
        for (int c : {colOnlyOwn, colGroup, colInherited})
            tvTree->setColumnHidden(c, On);
        LowerPanel->setVisible(!On);
    });
    connect(aCopyRights, &QAction::triggered, this, [this] { CopyRightsClick(); });
    connect(aUserAdd, &QAction::triggered, this, [this] { UserAddClick(); });
    connect(aUserDelete, &QAction::triggered, this, [this] { UserDeleteClick(); });

    connect(aRefresh, &QAction::triggered, this, [this] { ShowNodeRights(); });
    connect(aDeleteSubtree, &QAction::triggered, this, [this] { deleteSubtree(); });
    // The employee field follows every change of index, even during filling, but the costly
    // rebuild of the tree is held back until FormShow starts it once.
    connect(cbUser, &QComboBox::currentIndexChanged, this, [this] {
        showEmployee();
        if (!m_filling)
            ShowNodeRights();
    });
    connect(btEmployes, &QToolButton::clicked, this, [this] { ChooseEmployee(); });
    connect(cbOnlyVisible, &QCheckBox::toggled, this, [this] { ShowNodeRights(); });
    connect(cbExpanded, &QCheckBox::toggled, this, [this] { ShowNodeRights(); });
    connect(tvTree, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_filling)
            showNodeEntries();
    });
    connect(tvTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Row, int Column) {
        if (!m_filling && Column == colView)
            viewChanged(Row);
    });
    connect(lvEntries, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_filling)
            showOwners();
    });
    connect(lvEntries, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Row, int Column) {
        if (!m_filling && Column != colEntryName)
            entryChanged(Row);
    });
    resize(900, 600);
}

// The form owns the user list, the entries and the node tree. The rows hold only identifiers, so
// they do not depend on these objects while the child widgets are destroyed later.
TFormVeltraTreeRights::~TFormVeltraTreeRights()
{
    delete m_users.data();
    delete m_entries.data();
    delete m_root.data();
}

// Reloads the users and preselects the logged-in one, or the first in the list if that user is
// absent. The combo box is filled under m_filling, so the tree is built once at the end and not on
// each index change.
void TFormVeltraTreeRights::FormShow()
{
    TFormBaseMDI::FormShow();
    m_filling = true;
    delete m_users.data();
    std::unique_ptr<TpdUserGroupList> users(TPDListCreate<TpdUserGroupList>::All(session()));
    // Counts down because a deleted item is expected to leave the list: with items 0 to 4,
    // removing item 3 shifts only item 4, which has been checked already.
    for (int i = users->Count() - 1; i >= 0; --i)
        if (users->Items(i)->StatusIndex() == TpdUserGroup::stDeleted || users->Items(i)->GType() == QLatin1String("8"))
            delete users->Items(i);
    users->Sort();
    m_users = users.release();
    cbUser->clear();
    for (int i = 0; i < m_users->Count(); ++i)
        cbUser->addItem(m_users->Items(i)->Name(), m_users->Items(i)->GetID());
    const TpdUserGroup *me = LoginContext().User;
    const int mine = me ? cbUser->findData(me->GetID()) : -1;
    cbUser->setCurrentIndex(mine >= 0 ? mine : 0);
    m_filling = false;
    showEmployee();
    ShowNodeRights();
}

// Shows the employee linked to the selected user. A MolID of 0 means no link and empties the
// field, as does a selection that is not in m_users.
void TFormVeltraTreeRights::showEmployee()
{
    TpdUserGroup *u = m_users ? m_users->FindByID(SelectedGroupID()) : nullptr;
    QString name;
    if (u && u->MolID() != 0) {
        TpdEmployes e(session());
        e.Load(u->MolID());
        name = e.Name();
    }
    edEmployes->setText(name);
}

// Picks a user by way of the employee. The search covers only the users FormShow kept, skips
// groups and takes the first one with the chosen MolID; if none is found, a message names the
// employee and the selection stays as it was.
void TFormVeltraTreeRights::ChooseEmployee()
{
    TpdUserGroup *current = m_users ? m_users->FindByID(SelectedGroupID()) : nullptr;
    QVariant chosen = QVariant::fromValue<qint64>(current ? current->MolID() : 0);
    try {
        if (!ChooseFromRefBook(QStringLiteral("ID"), chosen, 6039))
            return;
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
        return;
    }
    const QVariant v = chosen.typeId() == QMetaType::QVariantList ? chosen.toList().value(0) : chosen;
    // The test against 0 matters because users without an employee have MolID 0 and would
    // otherwise match an empty choice.
    for (int i = 0; m_users && i < m_users->Count(); ++i)
        if (!m_users->Items(i)->IsGroup() && m_users->Items(i)->MolID() == v.toLongLong() && v.toLongLong() != 0) {
            SelectUserGroup(m_users->Items(i)->GetID());
            return;
        }
    TpdEmployes e(session());
    e.Load(v.toLongLong());
    Ui().message(QStringLiteral("Сотрудник %1 не связан ни с одним пользователем.").arg(e.Name()),
                 UiMessageKind::Information);
}

// Gives 0 when nothing is selected, since an empty variant converts to 0.
TObjectID TFormVeltraTreeRights::SelectedGroupID() const { return cbUser->currentData().toLongLong(); }

// The tree is refreshed by the combo box's index signal. An unknown ID leaves the selection alone,
// and choosing the user already shown triggers no refresh.
void TFormVeltraTreeRights::SelectUserGroup(TObjectID ID)
{
    const int i = cbUser->findData(ID);
    if (i >= 0)
        cbUser->setCurrentIndex(i);
}

// Gives the entries stored on this very node, without looking at its ancestors. The pointers
// belong to m_entries and die at the next ShowNodeRights.
QList<TpdTreeRights *> TFormVeltraTreeRights::entriesOf(TObjectID NodeID) const
{
    QList<TpdTreeRights *> out;
    for (int i = 0; m_entries && i < m_entries->Count(); ++i)
        if (m_entries->Items(i)->TreeId() == NodeID)
            out << m_entries->Items(i);
    return out;
}

// Finds the entry that gives G a right on the node. G's own entry wins; otherwise its groups are
// searched depth first, in list order, and the first hit is taken. For a user in groups A and B,
// where A belongs to C, the order is user, A, C, B. Seen must start empty for each search; it
// stops endless recursion when groups contain each other and spares a second visit to a shared
// group.
TpdTreeRights *TFormVeltraTreeRights::entryFor(TObjectID NodeID, TpdUserGroup *G, QSet<TObjectID> &Seen)
{
    if (!G || Seen.contains(G->GetID()))
        return nullptr;
    Seen.insert(G->GetID());
    for (TpdTreeRights *e : entriesOf(NodeID))
        if (e->GroupId() == G->GetID())
            return e;
    TpdUserGroupList *groups = G->Groups();
    for (int i = 0; i < groups->Count(); ++i)
        if (TpdTreeRights *e = entryFor(NodeID, groups->Items(i), Seen))
            return e;
    return nullptr;
}

// Works out one row's rights from the node's entries or from the parent row, so the parent must
// have been filled before. The role values are reset to 0 first, which leaves a root without
// entries unticked and not inheriting.
void TFormVeltraTreeRights::fillRow(QTreeWidgetItem *Row, TpdTree *Node, QTreeWidgetItem *ParentRow)
{
    Row->setText(colName, Node->Name());
    Row->setData(colName, NodeRole, Node->GetID());
    Row->setFlags(Row->flags() | Qt::ItemIsUserCheckable);
    setTick(Row, colView, false);
    Row->setText(colOnlyOwn, QString());
    Row->setFlags(Row->flags() & ~Qt::ItemIsEditable);
    Row->setText(colGroup, QString());
    Row->setText(colInherited, QString());
    Row->setData(colName, EntryRole, 0);
    Row->setData(colName, InheritedRole, 0);
    TpdUserGroup *g = m_users ? m_users->FindByID(SelectedGroupID()) : nullptr;
    // Entries for anybody cut off inheritance, not just entries for the selected user. If the
    // parent is ticked for user 7 and this node has a single entry, for user 5, who is not a group
    // of user 7, then user 7's row stays unticked.
    if (!entriesOf(Node->GetID()).isEmpty()) {
        QSet<TObjectID> seen;
        // Presence of an entry ticks the row; "Включено" shows below whether it opens the node.
        if (TpdTreeRights *e = entryFor(Node->GetID(), g, seen)) {
            setTick(Row, colView, true);
            Row->setText(colOnlyOwn, e->OnlyOwn() == kOne ? QStringLiteral("Да") : QString());
            if (g && e->GroupId() != g->GetID())
                Row->setText(colGroup, e->Group()->Name());
            Row->setData(colName, EntryRole, e->GetID());
        }
        return;
    }
    if (!ParentRow)
        return;
    setTick(Row, colView, ticked(ParentRow, colView));
    Row->setText(colOnlyOwn, ParentRow->text(colOnlyOwn));
    Row->setText(colGroup, ParentRow->text(colGroup));
    Row->setData(colName, EntryRole, ParentRow->data(colName, EntryRole));
    // InheritedRole names the node where the rights are stored, not the nearest parent. If A has
    // entries and B under it and C under B have none, B records A because A's own value is 0, and
    // C copies A from B. A root ID of -1 works too, because the test is only for nonzero.
    const TObjectID parentInherits = ParentRow->data(colName, InheritedRole).toLongLong();
    if (parentInherits) {
        Row->setText(colInherited, ParentRow->text(colInherited));
        Row->setData(colName, InheritedRole, parentInherits);
    } else {
        Row->setText(colInherited, ParentRow->text(colName));
        Row->setData(colName, InheritedRole, ParentRow->data(colName, NodeRole));
    }
}

// Adds the rows from the top down, because fillRow reads the finished parent row.
void TFormVeltraTreeRights::addChildren(QTreeWidgetItem *ParentRow, TpdTree *Node)
{
    TpdTreeList *children = Node->Children();
    for (int i = 0; i < children->Count(); ++i) {
        TpdTree *child = children->Items(i);
        auto *row = new QTreeWidgetItem(ParentRow);
        fillRow(row, child, ParentRow);
        // The tick is known only after fillRow, so the row is made first and dropped again if
        // needed; deleting it also takes it out of its parent. The whole branch goes with it: a
        // node the user sees beneath one he does not see is not listed in this mode.
        if (cbOnlyVisible->isChecked() && !ticked(row, colView)) {
            delete row;
            continue;
        }
        addChildren(row, child);
    }
}

// Rebuilds everything from the database and returns to the node that was current. All TpdTree and
// TpdTreeRights pointers taken earlier are invalid afterwards, as m_root and m_entries are
// replaced.
void TFormVeltraTreeRights::ShowNodeRights()
{
    // Must be read before the tree is cleared, since it is looked up through the current row and
    // m_root.
    const TObjectID current = currentNode() ? currentNode()->GetID() : -1;
    m_filling = true;
    tvTree->clear();
    delete m_entries.data();
    delete m_root.data();
    // Stored values, never the logged-in user's evaluated ones.
    m_entries = TPDListCreate<TpdTreeRightsList>::All(session());
    auto *root = new TpdTree(session());
    root->Load(-1);
    root->LoadSubtree();
    m_root = root;
    if (TpdUserGroup *g = m_users ? m_users->FindByID(SelectedGroupID()) : nullptr)
        g->ResetLists();
    auto *rootRow = new QTreeWidgetItem(tvTree);
    fillRow(rootRow, root, nullptr);
    addChildren(rootRow, root);
    if (cbExpanded->isChecked()) {
        tvTree->expandAll();
    } else {
        tvTree->collapseAll();
        rootRow->setExpanded(true);
    }
    // The former node may have no row now, for example when the visibility filter left it out; the
    // root row is then made current.
    QTreeWidgetItem *row = RowOf(current);
    tvTree->setCurrentItem(row ? row : rootRow);
    m_filling = false;
    // currentItemChanged was ignored while m_filling was set, so the lower lists are filled by
    // this explicit call, after the flag is cleared.
    showNodeEntries();
}

QTreeWidgetItem *TFormVeltraTreeRights::RowOf(TObjectID NodeID) const
{
    for (QTreeWidgetItemIterator it(tvTree); *it; ++it)
        if ((*it)->data(colName, NodeRole).toLongLong() == NodeID)
            return *it;
    return nullptr;
}

// Gives null without a row or a loaded tree. The result lives only until the next ShowNodeRights.
TpdTree *TFormVeltraTreeRights::nodeOf(QTreeWidgetItem *Row) const
{
    return Row && m_root ? FindTreeNodeByID(m_root, Row->data(colName, NodeRole).toLongLong()) : nullptr;
}

TpdTree *TFormVeltraTreeRights::currentNode() const { return nodeOf(tvTree->currentItem()); }

// Lists the entries that govern the current row. It sets and clears m_filling itself and leaves it
// false, so a caller that is still filling widgets must finish before calling it.
void TFormVeltraTreeRights::showNodeEntries()
{
    m_filling = true;
    lvEntries->clear();
    lvOwners->clear();
    lbInherited->clear();
    QTreeWidgetItem *row = tvTree->currentItem();
    if (row) {
        const TObjectID inherited = row->data(colName, InheritedRole).toLongLong();
        // For an inheriting row the entries listed are those of the ancestor that holds them,
        // while currentNode still gives the row's own node. The editing commands therefore call
        // MaterialiseInheritedRights on that node first.
        const TObjectID node = inherited ? inherited : row->data(colName, NodeRole).toLongLong();
        if (inherited)
            lbInherited->setText(QStringLiteral("Права наследованы!"));
        for (TpdTreeRights *e : entriesOf(node)) {
            auto *item = new QTreeWidgetItem(lvEntries);
            item->setText(colEntryName, e->Group()->Name());
            item->setIcon(colEntryName, style()->standardIcon(e->Group()->IsGroup() ? QStyle::SP_DirIcon
                                                                                    : QStyle::SP_FileIcon));
            item->setData(colEntryName, EntryRole, e->GetID());
            item->setData(colEntryName, GroupRole, e->GroupId());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            setTick(item, colEnabled, e->Enabled() == kOne);
            setTick(item, colAdmin, e->TreeAdmin() == kOne);
            setTick(item, colEntryOnlyOwn, e->OnlyOwn() == kOne);
            // The first entry becomes current as a fallback and the one that ticks the tree row
            // replaces it. With entries 11, 12 and 13 and an EntryRole of 12, the selection goes
            // from 11 to 12 and stays there.
            if (!lvEntries->currentItem() || e->GetID() == row->data(colName, EntryRole).toLongLong())
                lvEntries->setCurrentItem(item);
        }
    }
    m_filling = false;
    // What the row's right grants is shown at once: whose records it reads and changes.
    showOwners();
}

// Fills the owner list from the current entry's additional rows. Without a current entry the ID is
// 0, the loop does not run and the list stays empty.
void TFormVeltraTreeRights::showOwners()
{
    m_filling = true;
    lvOwners->clear();
    QTreeWidgetItem *item = lvEntries->currentItem();
    const TObjectID id = item ? item->data(colEntryName, EntryRole).toLongLong() : 0;
    for (int i = 0; id && m_entries && i < m_entries->Count(); ++i) {
        TpdTreeRights *e = m_entries->Items(i);
        if (e->GetID() != id)
            continue;
        TpdTreeRightsAddList *rows = e->TreeRightsAdd();
        for (int j = 0; j < rows->Count(); ++j) {
            auto *o = new QTreeWidgetItem(lvOwners);
            o->setText(0, rows->Items(j)->Group()->Name());
            o->setData(0, GroupRole, rows->Items(j)->GroupId());
            o->setFlags(o->flags() | Qt::ItemIsUserCheckable);
            setTick(o, 1, rows->Items(j)->CanRead() == kOne);
            setTick(o, 2, rows->Items(j)->CanWrite() == kOne);
        }
    }
    m_filling = false;
}

// Returns 0 when no entry is current, which the owner commands take as nothing to do.
TObjectID TFormVeltraTreeRights::currentEntryGroup() const
{
    QTreeWidgetItem *item = lvEntries->currentItem();
    return item ? item->data(colEntryName, GroupRole).toLongLong() : 0;
}

// Passes both flags together, because SetOwnerFlags takes the full state of the row. The signal
// comes after the tick has changed, so the values read here are the new ones.
void TFormVeltraTreeRights::ownerChanged(QTreeWidgetItem *Row)
{
    TpdTree *node = currentNode();
    const TObjectID entry = currentEntryGroup(), owner = Row->data(0, GroupRole).toLongLong();
    const bool read = ticked(Row, 1), write = ticked(Row, 2);
    if (!node || !entry)
        return;
    change([&] {
        MaterialiseInheritedRights(node);
        SetOwnerFlags(node, entry, owner, read, write);
    });
}

// The choice is made before change starts, so cancelling the chooser or getting 0 from it causes
// neither a commit nor a rebuild of the tree.
void TFormVeltraTreeRights::OwnerAddClick()
{
    TpdTree *node = currentNode();
    const TObjectID entry = currentEntryGroup();
    if (!node || !entry)
        return;
    QVariant chosen;
    try {
        if (!ChooseFromRefBook(QStringLiteral("ID"), chosen, 6060))
            return;
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
        return;
    }
    const QVariant v = chosen.typeId() == QMetaType::QVariantList ? chosen.toList().value(0) : chosen;
    if (v.toLongLong() == 0)
        return;
    change([&] {
        MaterialiseInheritedRights(node);
        AddOwnerRow(node, entry, v.toLongLong());
    });
}

void TFormVeltraTreeRights::OwnerDeleteClick()
{
    TpdTree *node = currentNode();
    const TObjectID entry = currentEntryGroup();
    QTreeWidgetItem *row = lvOwners->currentItem();
    if (!node || !entry || !row)
        return;
    const TObjectID owner = row->data(0, GroupRole).toLongLong();
    change([&] {
        MaterialiseInheritedRights(node);
        RemoveOwnerRow(node, entry, owner);
    });
}

// Runs one edit as a transaction. EAbort rolls back silently and EVeltraError rolls back with a
// message; other exceptions pass through. The re-read is queued after a failure too, which puts a
// tick the user has just changed back to its stored value.
template <class F> void TFormVeltraTreeRights::change(F &&Command)
{
    try {
        Command();
        session()->Commit();
    } catch (const EAbort &) {
        session()->Rollback();
    } catch (const EVeltraError &e) {
        session()->Rollback();
        Ui().message(e.message(), UiMessageKind::Error);
    }
    // Re-read after the event that started the change has been handled.
    QMetaObject::invokeMethod(this, [this] { ShowNodeRights(); }, Qt::QueuedConnection);
}

// Ticking gives the selected user an entry of his own on the node; unticking revokes the entry the
// tick came from, which may belong to a group.
void TFormVeltraTreeRights::viewChanged(QTreeWidgetItem *Row)
{
    TpdTree *node = nodeOf(Row);
    const bool on = ticked(Row, colView);
    const TObjectID keptEntry = Row->data(colName, EntryRole).toLongLong();
    const TObjectID group = SelectedGroupID();
    if (!node)
        return;
    change([&] {
        // The right given through a group is that group's entry.
        TObjectID holder = group;
        // If user 7 sees the node through group 3, keptEntry is the entry of group 3, so holder
        // becomes 3 and the revocation is made for the group. Without a match holder remains the
        // selected user.
        for (int i = 0; m_entries && i < m_entries->Count(); ++i)
            if (m_entries->Items(i)->GetID() == keptEntry)
                holder = m_entries->Items(i)->GroupId();
        if (on) {
            MaterialiseInheritedRights(node);
            // The object AddGroupEntry returns belongs to the caller, and only its stored effect
            // is wanted, so it is deleted at once.
            delete AddGroupEntry(node, group);
            return;
        }
        // Throwing inside the command makes change roll back, show the message and restore the
        // tick by the re-read.
        if (!keptEntry)
            throw EVeltraError(QStringLiteral("Ошибка"));
        RevokeNodeRight(node, holder);
    });
}

// Writes all three flags of the entry at once, whichever of them was ticked. The entry is
// addressed by node and group, not by its ID, because an inherited row shows entries that belong
// to another node.
void TFormVeltraTreeRights::entryChanged(QTreeWidgetItem *Row)
{
    TpdTree *node = currentNode();
    if (!node)
        return;
    const TObjectID group = Row->data(colEntryName, GroupRole).toLongLong();
    const bool enabled = ticked(Row, colEnabled), admin = ticked(Row, colAdmin), own = ticked(Row, colEntryOnlyOwn);
    change([&] {
        MaterialiseInheritedRights(node);
        SetEntryFlags(node, group, enabled, admin, own);
    });
}

void TFormVeltraTreeRights::deleteSubtree()
{
    TpdTree *node = currentNode();
    if (!node)
        return;
    change([&] { DeleteSubtreeRights(node); });
}

namespace {
// The identifier a chooser gave (one value, or the first of a list).
TObjectID chosenID(const QVariant &Value)
{
    // An empty variant and an empty list both come out as 0, which callers treat as no choice.
    const QVariant v = Value.typeId() == QMetaType::QVariantList ? Value.toList().value(0) : Value;
    return v.toLongLong();
}
} // namespace

// Replaces the selected user's rights with those of a user picked in the chooser. The question
// comes first and defaults to No; after that, leaving the chooser or choosing nothing still ends
// without a change.
void TFormVeltraTreeRights::CopyRightsClick()
{
    UiQuestion q;
    q.text = QStringLiteral("Текущие права пользователя будут удалены. Продолжить?");
    q.caption = QStringLiteral("Вопрос");
    q.defaultButton = UiButton::No;
    if (Ui().ask(q) != UiButton::Yes) {
        Ui().message(QStringLiteral("Отменено пользователем"), UiMessageKind::Error);
        return;
    }
    QVariant from;
    try {
        if (!ChooseFromRefBook(QStringLiteral("ID"), from, 6060))
            return;
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
        return;
    }
    const TObjectID to = SelectedGroupID(), source = chosenID(from);
    if (source == 0)
        return;
    change([&] { CopyUserRights(source, to); });
}

void TFormVeltraTreeRights::UserAddClick()
{
    TpdTree *node = currentNode();
    if (!node)
        return;
    QVariant chosen;
    try {
        if (!ChooseFromRefBook(QStringLiteral("ID"), chosen, 6060))
            return;
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
        return;
    }
    change([&] {
        MaterialiseInheritedRights(node);
        if (chosenID(chosen) != 0)
            delete AddGroupEntry(node, chosenID(chosen));
    });
}

void TFormVeltraTreeRights::UserDeleteClick()
{
    TpdTree *node = currentNode();
    const QList<QTreeWidgetItem *> rows = lvEntries->selectedItems();
    // The selected row is preferred; the current row serves when nothing is selected, since a tree
    // can have a current item without a selection.
    QTreeWidgetItem *row = rows.isEmpty() ? lvEntries->currentItem() : rows.first();
    if (!node || !row)
        return;
    const TObjectID group = row->data(colEntryName, GroupRole).toLongLong();
    change([&] {
        MaterialiseInheritedRights(node);
        RemoveGroupEntries(node, group);
    });
}

void registerTreeRightsWindow()
{
    RegisterFormClass(TFormClassOf<TFormVeltraTreeRights>(), QStringLiteral("Настройка прав"));
}
