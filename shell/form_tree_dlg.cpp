/*
 * The properties dialog of a task-tree node: its own fields on one page, the rights to it on the
 * other. Fields are held in the widgets until SaveData writes them to the node, while rights
 * commands act at once and then rebuild the lists from storage. Each command on the rights lists
 * goes through change, which first settles what to do about rights inherited from an ancestor.
 * m_filling tells the list handlers that a change comes from a refill and not from the user.
 * EditNode frames it all: commit on OK, rollback otherwise.
 */
#include "form_tree_dlg.h"
#include "form_icon_select.h"
#include "form_services.h"
#include "form_user_group_details.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "shell_catalogue.h"
#include "sys_condition.h"
#include "sys_admin.h"
#include "sys_functions.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {
// Both are kept in column 0. A rights row carries the identifier of its entry and that of its user
// or group; an owner row carries only the second. Commands work with these identifiers because the
// rows themselves are replaced at each refill.
enum { EntryRole = Qt::UserRole, GroupRole };
// The rights flags are texts; anything but "1", an empty value included, shows as not ticked.
const QString kOne = QStringLiteral("1");
TDMSession *session() { return MainSession(); }

void setTick(QTreeWidgetItem *Row, int Column, bool On) { Row->setCheckState(Column, On ? Qt::Checked : Qt::Unchecked); }
bool ticked(QTreeWidgetItem *Row, int Column) { return Row->checkState(Column) == Qt::Checked; }

QPushButton *button(QWidget *Parent, const QString &Name, const QString &Text)
{
    auto *b = new QPushButton(Text, Parent);
    b->setObjectName(Name);
    // In a dialog a push button is an auto-default one unless told otherwise, and Enter in an edit
    // field would press it.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TFormTreeDlg::TFormTreeDlg(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Свойства"));
    pcPages = new QTabWidget(this);
    auto *main = new QWidget(pcPages);
    auto *mainLay = new QVBoxLayout(main);
    lbTitle = new QLabel(main);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont bold = lbTitle->font();
    bold.setBold(true);
    lbTitle->setFont(bold);
    mainLay->addWidget(lbTitle);
    auto *form = new QFormLayout;
    mainLay->addLayout(form);
    const auto edit = [main](const char *Name) {
        auto *e = new QLineEdit(main);
        e->setObjectName(QString::fromLatin1(Name));
        return e;
    };
    // An editor with its "..." button on one row.
    const auto withButton = [main](QLineEdit *Edit, QToolButton *&Button, const char *Name) {
        // Button is a reference to the member pointer, so the call both makes the button and fills
        // the member that the connections below use.
        Button = new QToolButton(main);
        Button->setObjectName(QString::fromLatin1(Name));
        Button->setText(QStringLiteral("..."));
        auto *row = new QHBoxLayout;
        row->addWidget(Edit);
        row->addWidget(Button);
        return row;
    };
    edID = edit("edID");
    edID->setReadOnly(true);
    edName = edit("edName");
    edNum = edit("edNum");
    // With a validator the field reports the end of editing only for a complete number, so an
    // emptied field does not start NumValidate.
    edNum->setValidator(new QIntValidator(edNum));
    edDll = edit("edDll");
    edForm = edit("edForm");
    edFormSettings = edit("edFormSettings");
    edFilterName = edit("edFilterName");
    edFilterSQL = edit("edFilterSQL");
    edOrder = edit("edOrder");
    edCondition = edit("edCondition");
    // The field shows a name, but what is saved is m_conditionID; typing here would have no effect
    // on it.
    edCondition->setReadOnly(true);
    edSyncURL = edit("edSyncURL");
    edHelpURL = edit("edHelpURL");
    cbShowToolbar = new QCheckBox(QStringLiteral("Скрыть панель инструментов"), main);
    cbShowToolbar->setObjectName(QStringLiteral("cbShowToolbar"));
    cbIsClone = new QCheckBox(QStringLiteral("Клонирован"), main);
    cbIsClone->setObjectName(QStringLiteral("cbIsClone"));
    lbIcon = new QLabel(main);
    lbIcon->setObjectName(QStringLiteral("lbIcon"));
    btIcon = button(main, QStringLiteral("btIcon"), QStringLiteral("Изменить иконку"));
    auto *icon = new QHBoxLayout;
    icon->addWidget(lbIcon);
    icon->addWidget(btIcon);
    icon->addStretch();
    form->addRow(QStringLiteral("ID"), edID);
    form->addRow(QStringLiteral("Иконка"), icon);
    form->addRow(QStringLiteral("Название"), withButton(edName, btName, "btName"));
    form->addRow(QStringLiteral("Номер"), edNum);
    form->addRow(QStringLiteral("Библиотека"), edDll);
    form->addRow(QStringLiteral("Форма"), edForm);
    form->addRow(QStringLiteral("Настройка колонок"), withButton(edFormSettings, btFormSettings, "btFormSettings"));
    form->addRow(QStringLiteral("Фильтр"), edFilterName);
    form->addRow(QStringLiteral("Фильтр SQL"), edFilterSQL);
    form->addRow(QStringLiteral("Вес"), edOrder);
    form->addRow(QStringLiteral("Состояние"), withButton(edCondition, btCondition, "btCondition"));
    form->addRow(QStringLiteral("Ссылка обновление"), edSyncURL);
    form->addRow(QStringLiteral("Ссылка помощь"), edHelpURL);
    form->addRow(QString(), cbShowToolbar);
    form->addRow(QString(), cbIsClone);
    mainLay->addStretch();
    pcPages->addTab(main, QStringLiteral("Главное"));
    // Module names are kept in lower case, as the loader looks them up.
    connect(edDll, &QLineEdit::textEdited, this, [this](const QString &Text) {
        // Setting the text moves the cursor to the end, so its place is taken before and put back
        // after. The signal is for typing only, so the setText below does not call this again.
        const int at = edDll->cursorPosition();
        edDll->setText(Text.toLower());
        edDll->setCursorPosition(at);
    });
    connect(btName, &QToolButton::clicked, this, &TFormTreeDlg::NameButtonClick);
    connect(btCondition, &QToolButton::clicked, this, &TFormTreeDlg::ConditionButtonClick);
    connect(btFormSettings, &QToolButton::clicked, this, &TFormTreeDlg::FormSettingsButtonClick);

    auto *rights = new QWidget(pcPages);
    InheritedFromParent = new QLabel(rights);
    InheritedFromParent->setObjectName(QStringLiteral("InheritedFromParent"));
    lvRights = new QTreeWidget(rights);
    lvRights->setObjectName(QStringLiteral("lvRights"));
    lvRights->setRootIsDecorated(false);
    lvRights->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvRights->setHeaderLabels({QStringLiteral("Пользователи"), QStringLiteral("Включено"),
                               QStringLiteral("Администратор"), QStringLiteral("Только свои")});
    lvRights->setColumnWidth(colName, 170);
    lvRights->setColumnWidth(colEnabled, 90);
    lvRights->setColumnWidth(colAdmin, 110);
    lvOwners = new QTreeWidget(rights);
    lvOwners->setObjectName(QStringLiteral("lvOwners"));
    lvOwners->setRootIsDecorated(false);
    lvOwners->setHeaderLabels({QStringLiteral("Владельцы"), QStringLiteral("Просмотр"), QStringLiteral("Редактирование")});
    lvOwners->setColumnWidth(0, 170);
    btRightsAdd = button(rights, QStringLiteral("btRightsAdd"), QStringLiteral("Добавить"));
    btRightsDelete = button(rights, QStringLiteral("btRightsDelete"), QStringLiteral("Удалить"));
    auto *rightsButtons = new QHBoxLayout;
    rightsButtons->addWidget(btRightsAdd);
    rightsButtons->addWidget(btRightsDelete);
    rightsButtons->addStretch();
    auto *rightsLay = new QVBoxLayout(rights);
    rightsLay->addWidget(InheritedFromParent);
    rightsLay->addWidget(lvRights, 2);
    rightsLay->addLayout(rightsButtons);
    rightsLay->addWidget(lvOwners, 1);
    btOwnersAdd = button(rights, QStringLiteral("btOwnersAdd"), QStringLiteral("Добавить"));
    btOwnersDelete = button(rights, QStringLiteral("btOwnersDelete"), QStringLiteral("Удалить"));
    auto *ownersButtons = new QHBoxLayout;
    ownersButtons->addWidget(btOwnersAdd);
    ownersButtons->addWidget(btOwnersDelete);
    ownersButtons->addStretch();
    rightsLay->addLayout(ownersButtons);
    pcPages->addTab(rights, QStringLiteral("Права"));

    btOK = button(this, QStringLiteral("btOK"), QStringLiteral("OK"));
    btCancel = button(this, QStringLiteral("btCancel"), QStringLiteral("Отмена"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pcPages);
    lay->addLayout(buttons);

    connect(btRightsAdd, &QPushButton::clicked, this, &TFormTreeDlg::RightsAddClick);
    connect(btRightsDelete, &QPushButton::clicked, this, &TFormTreeDlg::RightsDeleteClick);
    connect(btIcon, &QPushButton::clicked, this, &TFormTreeDlg::IconClick);
    connect(edNum, &QLineEdit::editingFinished, this, &TFormTreeDlg::NumValidate);
    connect(btOwnersAdd, &QPushButton::clicked, this, &TFormTreeDlg::OwnersAddClick);
    connect(btOwnersDelete, &QPushButton::clicked, this, &TFormTreeDlg::OwnersDeleteClick);
    connect(lvOwners, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Row, int Column) {
        // Column 0 holds the name, not a tick. The call is queued for the same reason as for the
        // rights list below: it ends in a refill that deletes the row being reported.
        if (!m_filling && Column != 0)
            QMetaObject::invokeMethod(this, [this, Row] { ownerEdited(Row); }, Qt::QueuedConnection);
    });
    connect(lvRights, &QTreeWidget::currentItemChanged, this, [this] {
        // During a refill the current row changes several times; ShowNodeDlgRights shows the
        // owners once, when it is done.
        if (!m_filling)
            showOwners();
    });
    connect(lvRights, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Row, int Column) {
        // Handled once the view is done with the row: the change refills the list.
        if (!m_filling && Column != colName)
            QMetaObject::invokeMethod(this, [this, Row] { entryEdited(Row); }, Qt::QueuedConnection);
    });
    connect(btOK, &QPushButton::clicked, this, [this] {
        // When the save fails or is cancelled the dialog stays open with everything the user
        // typed.
        if (SaveData())
            accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &TFormTreeDlg::reject);
    resize(560, 560);
}

// The rights list is the dialog's own and is freed with it; the node belongs to the caller of
// SetUp.
TFormTreeDlg::~TFormTreeDlg() { delete m_rights.data(); }

// Loads the node into the widgets. Has to run before the dialog is shown, as the handlers use
// m_node. The rights page shows the node the rights come from, which may be an ancestor; the
// fields are those of Node itself.
void TFormTreeDlg::SetUp(TpdTree *Node)
{
    m_node = Node;
    TpdUserGroup *me = LoginContext().User;
    if (me)
        me->ResetLists();
    m_admin = IsAdministrator();
    edID->setText(QString::number(Node->GetID()));
    edName->setText(Node->Name());
    edNum->setText(QString::number(Node->Num()));
    // The number the node came with counts as checked, so leaving the field untouched does not
    // look for another node and copy its rights.
    m_checkedNum = Node->Num();
    edDll->setText(Node->Dll());
    edForm->setText(Node->Form());
    edFormSettings->setText(Node->FormSettings());
    edFilterName->setText(Node->FilterName());
    edFilterSQL->setText(Node->FilterSQL());
    edOrder->setText(QString::number(Node->Order()));
    edSyncURL->setText(Node->SyncURL());
    edHelpURL->setText(Node->HelpURL());
    cbShowToolbar->setChecked(Node->ShowToolbar() == 1);
    cbIsClone->setChecked(Node->IsClone() == 1);
    m_conditionID = Node->ConditionID();
    showCondition();
    // Zero stands for no icon. The picture and the title are then left empty, because the title is
    // the icon's description.
    m_iconID = Node->IconID();
    if (m_iconID)
        showIcon(Node->Icon());
    // The node's own properties are the administrators'; its rights also its tree administrators'.
    for (QLineEdit *e : {edName, edNum, edDll, edForm, edFormSettings, edFilterName, edFilterSQL, edOrder, edSyncURL,
                         edHelpURL})
        e->setReadOnly(!m_admin);
    for (QWidget *w : std::initializer_list<QWidget *>{cbShowToolbar, cbIsClone, btIcon, btName, btFormSettings,
                                                       btCondition})
        w->setEnabled(m_admin);
    TpdTree *source = RightsSourceNode(Node);
    ShowNodeDlgRights(source ? source : Node);
}

void TFormTreeDlg::showIcon(TpdIcon *Icon)
{
    QPixmap p;
    p.loadFromData(Icon->Icon());
    lbIcon->setPixmap(p);
    lbIcon->setToolTip(Icon->Description());
    lbTitle->setText(Icon->Description());
}

// Turns m_conditionID into the name shown; zero means no condition and empties the field.
void TFormTreeDlg::showCondition()
{
    if (m_conditionID == 0) {
        edCondition->clear();
        return;
    }
    std::unique_ptr<TpdCondition> c(TPDObject::CreateById<TpdCondition>(session(), m_conditionID));
    edCondition->setText(c->Name());
}

// Fills number, module, form and name from one row of the reference book. The values come in the
// order of the field list: for (15, "Shell", "FormA") the number is 15, the module "shell" and the
// form "FormA". A short row or one without a form name changes nothing.
void TFormTreeDlg::NameButtonClick()
{
    if (!m_admin)
        return;
    try {
        QVariant chosen;
        if (!ChooseFromRefBook(QStringLiteral("TreeNum;LibraryName;Name"), chosen, 6100))
            return;
        const QVariantList v = chosen.toList();
        if (v.size() < 3 || v.value(2).toString().isEmpty())
            return;
        edNum->setText(QString::number(v.value(0).toLongLong()));
        edDll->setText(v.value(1).toString().toLower());
        edForm->setText(v.value(2).toString());
        edName->setText(TpdVeltraObjectList::FindFormCaption(v.value(2).toString()));
        // Setting a text from code does not count as finished editing, so the new number is
        // checked by a direct call.
        NumValidate();
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

void TFormTreeDlg::ConditionButtonClick()
{
    if (!m_admin)
        return;
    try {
        // The present condition goes in as the preselected value and the chosen one comes out in
        // the same variable. The node gets it in SaveData, so cancelling the dialog drops it.
        QVariant chosen = QVariant::fromValue<qint64>(m_conditionID);
        if (!ChooseFromRefBook(QStringLiteral("ID"), chosen, 1030, 1,
                               QVariantList{QVariant::fromValue<qint64>(edNum->text().toLongLong()), 0, 0}))
            return;
        m_conditionID = chosen.toLongLong();
        showCondition();
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

void TFormTreeDlg::FormSettingsButtonClick()
{
    if (!m_admin)
        return;
    const QString file = Ui().chooseOpenFile(QStringLiteral("Настройка колонок"), resolveFile(GetReportsFolder()),
                                             QStringLiteral("*.column"));
    // Folder and last extension are cut off: "sales.main.column" is kept as "sales.main".
    if (!file.isEmpty())
        edFormSettings->setText(QFileInfo(file).completeBaseName());
}

// Rebuilds the rights page for N, which is the edited node or the ancestor its rights come from.
// The old list is deleted and the rights are read again, so pointers to entries and rows taken
// before this call must not be used after it. The first row becomes current; a caller that wants
// another one selects it afterwards.
void TFormTreeDlg::ShowNodeDlgRights(TpdTree *N)
{
    m_filling = true;
    delete m_rights.data();
    m_rights = CreateStoredNodeRights(session(), N);
    m_rights->Sort(QStringLiteral("Group.Name"));
    lvRights->clear();
    for (int i = 0; i < m_rights->Count(); ++i) {
        TpdTreeRights *e = m_rights->Items(i);
        auto *row = new QTreeWidgetItem(lvRights);
        row->setText(colName, e->Group()->Name());
        row->setIcon(colName, style()->standardIcon(e->Group()->IsGroup() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        row->setData(colName, EntryRole, e->GetID());
        row->setData(colName, GroupRole, e->GroupId());
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        setTick(row, colEnabled, e->Enabled() == kOne);
        setTick(row, colAdmin, e->TreeAdmin() == kOne);
        setTick(row, colOnlyOwn, e->OnlyOwn() == kOne);
    }
    // More than a caption: ConfirmOwnRights takes an empty text as the sign that the rights shown
    // are the node's own.
    InheritedFromParent->setText(N->GetID() != m_node->GetID()
                                     ? QStringLiteral("Права наследованы от родительского узла:  ") + N->Name()
                                     : QString());
    if (lvRights->topLevelItemCount() > 0)
        lvRights->setCurrentItem(lvRights->topLevelItem(0));
    m_filling = false;
    // The selection above was made with the handlers off, so the owners are filled here; with no
    // entries this just clears their list.
    showOwners();
}

// Lists the owners of the current entry. The entry is found by its identifier, not by the row's
// position. The guard puts the old value of m_filling back on every return, the early one
// included.
void TFormTreeDlg::showOwners()
{
    const QScopedValueRollback<bool> filling(m_filling, true);
    lvOwners->clear();
    QTreeWidgetItem *row = lvRights->currentItem();
    if (!row || !m_rights)
        return;
    for (int i = 0; i < m_rights->Count(); ++i) {
        TpdTreeRights *e = m_rights->Items(i);
        if (e->GetID() != row->data(colName, EntryRole).toLongLong())
            continue;
        TpdTreeRightsAddList *rows = e->TreeRightsAdd();
        rows->Sort(QStringLiteral("Group.Name"));
        for (int j = 0; j < rows->Count(); ++j) {
            auto *o = new QTreeWidgetItem(lvOwners);
            o->setText(0, rows->Items(j)->Group()->Name());
            o->setData(0, GroupRole, rows->Items(j)->GroupId());
            o->setFlags(o->flags() | Qt::ItemIsUserCheckable);
            setTick(o, 1, rows->Items(j)->CanRead() == kOne);
            setTick(o, 2, rows->Items(j)->CanWrite() == kOne);
        }
    }
}

// Zero means that no row is current; the owner commands stop on it.
TObjectID TFormTreeDlg::focusedEntryGroup() const
{
    QTreeWidgetItem *row = lvRights->currentItem();
    return row ? row->data(colName, GroupRole).toLongLong() : 0;
}

// Lets the user edit the set of owners of the current entry and applies the difference. The
// present owners are read before change starts, since change may rebuild both lists before the
// command runs.
void TFormTreeDlg::OwnersAddClick()
{
    const TObjectID entry = focusedEntryGroup();
    if (!entry) {
        Ui().message(QStringLiteral("Добавьте вначале пользователей"), UiMessageKind::Error);
        return;
    }
    QList<TObjectID> owners;
    for (int i = 0; i < lvOwners->topLevelItemCount(); ++i)
        owners << lvOwners->topLevelItem(i)->data(0, GroupRole).toLongLong();
    change([&] {
        // The chooser starts with copies of the present owners and returns the set wanted. From
        // owners 4 and 7 and a result of 7 and 9, owner 9 is added and 4 removed; 7 is not touched
        // and keeps its flags.
        std::unique_ptr<TpdUserGroupList> chosen(TPDListCreate<TpdUserGroupList>::Empty(session()));
        for (TObjectID id : owners) {
            std::unique_ptr<TpdUserGroup> g(TPDObject::CreateById<TpdUserGroup>(session(), id));
            chosen->AppendCopy(g.get());
        }
        if (!TFormUserGroupSelect::SelectUserGroups(owners, chosen.get(), true))
            throw EAbort();
        QList<TObjectID> after;
        for (int i = 0; i < chosen->Count(); ++i) {
            after << chosen->Items(i)->GetID();
            if (!owners.contains(chosen->Items(i)->GetID()))
                AddOwnerRow(m_node, entry, chosen->Items(i)->GetID(), false);
        }
        for (TObjectID id : owners)
            if (!after.contains(id))
                RemoveOwnerRow(m_node, entry, id);
    });
    // The refill has made the first entry current; this goes back to the one whose owners were
    // edited.
    focusEntry(entry);
}

// The selected owners are taken as identifiers first, because the rows may be gone by the time the
// command runs.
void TFormTreeDlg::OwnersDeleteClick()
{
    const TObjectID entry = focusedEntryGroup();
    QList<TObjectID> owners;
    for (QTreeWidgetItem *row : lvOwners->selectedItems())
        owners << row->data(0, GroupRole).toLongLong();
    if (!entry || owners.isEmpty())
        return;
    change([&] {
        for (TObjectID id : owners)
            RemoveOwnerRow(m_node, entry, id);
    });
    focusEntry(entry);
}

// Called from the event queue, when a refill may already have deleted Row. The lookup compares
// pointers without reading the row, and a row no longer in the list is ignored. The ticks are
// copied before change for the same reason.
void TFormTreeDlg::ownerEdited(QTreeWidgetItem *Row)
{
    if (lvOwners->indexOfTopLevelItem(Row) < 0)
        return;
    const TObjectID entry = focusedEntryGroup(), owner = Row->data(0, GroupRole).toLongLong();
    const bool read = ticked(Row, 1), write = ticked(Row, 2);
    change([&] { SetOwnerFlags(m_node, entry, owner, read, write); });
    focusEntry(entry);
}

// Outside a refill a new current row also brings up its owners through the signal. If the group
// has no entry any more, the current row stays.
void TFormTreeDlg::focusEntry(TObjectID GroupID)
{
    for (int i = 0; i < lvRights->topLevelItemCount(); ++i)
        if (lvRights->topLevelItem(i)->data(colName, GroupRole).toLongLong() == GroupID)
            lvRights->setCurrentItem(lvRights->topLevelItem(i));
}

// Decides whether a command may go on, and asks only while inherited rights are shown. Yes goes on
// after MaterialiseInheritedRights has run for the node; No goes on after the check that the user
// may edit its rights. Both then show the node's own list, which clears the caption, so the next
// command does not ask again.
bool TFormTreeDlg::ConfirmOwnRights()
{
    if (InheritedFromParent->text().isEmpty())
        return true;
    UiQuestion q;
    q.text = kInheritedRightsQuestion;
    q.caption = QStringLiteral("Вопрос");
    q.withCancel = true;
    q.defaultButton = UiButton::Yes;
    const UiButton answer = Ui().ask(q);
    // Cancel stops the change: going on would change the ancestor's rights.
    if (answer == UiButton::Cancel || answer == UiButton::None)
        return false;
    if (answer == UiButton::Yes)
        MaterialiseInheritedRights(m_node);
    else
        CheckCanEditTreeRights(m_node);
    ShowNodeDlgRights(m_node);
    return true;
}

// Runs one rights command: settle inheritance, do the command, mark the rights as changed, show
// the result. It returns true only if the command ran to its end. Command may run after the lists
// have been rebuilt, so it must not hold rows or entries taken earlier.
template <class F> bool TFormTreeDlg::change(F &&Command)
{
    try {
        if (!ConfirmOwnRights()) {
            // The user's click may have changed a tick on the screen already; drawing the list
            // again takes it back.
            ShowNodeDlgRights(RightsSourceNode(m_node) ? RightsSourceNode(m_node) : m_node.data());
            return false;
        }
        Command();
        RightsChanged = true;
        ShowNodeDlgRights(m_node);
        return true;
    } catch (const EAbort &) {
        // An abort, such as a cancelled chooser, gives no message. By then the question about
        // inheritance has been answered, so the node's own list is shown.
        ShowNodeDlgRights(m_node);
        return false;
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
        // The error may have come before or after the node got rights of its own, so the source is
        // looked up again.
        TpdTree *source = RightsSourceNode(m_node);
        ShowNodeDlgRights(source ? source : m_node.data());
        return false;
    }
}

// Lets the user edit the set of users and groups with an entry and applies the difference. Unlike
// the owners, the present set is read inside the command: answering the question about inheritance
// can replace m_rights, and the comparison has to be made with the list that is in force then.
void TFormTreeDlg::RightsAddClick()
{
    change([this] {
        QList<TObjectID> current;
        std::unique_ptr<TpdUserGroupList> chosen(TPDListCreate<TpdUserGroupList>::Empty(session()));
        for (int i = 0; i < m_rights->Count(); ++i) {
            current << m_rights->Items(i)->GroupId();
            chosen->AppendCopy(m_rights->Items(i)->Group());
        }
        if (!TFormUserGroupSelect::SelectUserGroups(current, chosen.get(), true))
            throw EAbort();
        QList<TObjectID> after;
        for (int i = 0; i < chosen->Count(); ++i) {
            after << chosen->Items(i)->GetID();
            // With entries for 2 and 5 and a result of 5 and 8, an entry for 8 is added and those
            // of 2 are removed further down. AddGroupEntry hands over an object that is freed at
            // once; the refill reads the new entry from storage.
            if (!current.contains(chosen->Items(i)->GetID()))
                delete AddGroupEntry(m_node, chosen->Items(i)->GetID(), false);
        }
        for (TObjectID id : current)
            if (!after.contains(id))
                RemoveGroupEntries(m_node, id);
    });
}

// Identifiers still mean the same groups after an inherited list has been replaced by the node's
// own; the selected rows would not survive that.
void TFormTreeDlg::RightsDeleteClick()
{
    QList<TObjectID> groups;
    for (QTreeWidgetItem *row : lvRights->selectedItems())
        groups << row->data(colName, GroupRole).toLongLong();
    if (groups.isEmpty())
        return;
    change([&] {
        for (TObjectID g : groups)
            RemoveGroupEntries(m_node, g);
    });
}

// The queued answer to a tick in the rights list, with the same care as ownerEdited: a row that
// has left the list is ignored, and all three ticks are read before change can delete it.
void TFormTreeDlg::entryEdited(QTreeWidgetItem *Row)
{
    if (lvRights->indexOfTopLevelItem(Row) < 0)
        return;
    const TObjectID group = Row->data(colName, GroupRole).toLongLong();
    const bool enabled = ticked(Row, colEnabled), admin = ticked(Row, colAdmin), own = ticked(Row, colOnlyOwn);
    change([&] { SetEntryFlags(m_node, group, enabled, admin, own); });
}

// Looks for another node with the number entered and, if there is one, takes over its rights and
// shows its icon. Zero, an unchanged number and the node's own number do nothing. The rights are
// copied at once, without waiting for OK.
void TFormTreeDlg::NumValidate()
{
    const qint64 num = edNum->text().toLongLong();
    if (!m_admin || num == 0 || num == m_checkedNum)
        return;
    // Noted before the search, so that a number whose check failed is not tried again each time
    // the field is left.
    m_checkedNum = num;
    try {
        std::unique_ptr<TpdTree> taken(TpdTree::CreateByNum(session(), num));
        if (!taken || !taken->HasID() || taken->GetID() == m_node->GetID())
            return;
        if (taken->IconID())
            showIcon(taken->Icon());
        CopyNodeRights(taken.get(), m_node);
        RightsChanged = true;
        ShowNodeDlgRights(m_node);
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

// Works on a separate icon object, so cancelling leaves the present icon alone. The choice is kept
// in m_iconID and reaches the node in SaveData.
void TFormTreeDlg::IconClick()
{
    if (!m_admin)
        return;
    std::unique_ptr<TpdIcon> icon(new TpdIcon(session()));
    if (m_iconID)
        icon->Load(m_iconID);
    if (TFormIconSelect::SelectIcon(icon.get()) != QDialog::Accepted)
        return;
    m_iconID = icon->GetID();
    showIcon(icon.get());
}

// Deals with the children first and the node's fields second, so Cancel in the question leaves
// before a field is written. A user who is not an administrator gets only the first part; the
// rights themselves were changed by the earlier commands.
bool TFormTreeDlg::SaveData()
{
    try {
        if (RightsChanged && m_node->Children()->Count() > 0) {
            UiQuestion q;
            q.text = kApplyToChildrenQuestion;
            q.caption = QStringLiteral("Вопрос");
            q.withCancel = true;
            q.defaultButton = UiButton::No;
            const UiButton answer = Ui().ask(q);
            if (answer == UiButton::Cancel || answer == UiButton::None)
                return false;
            if (answer == UiButton::Yes)
                ApplyRightsToChildren(m_node);
        }
        if (m_admin) {
            m_node->SetName(edName->text());
            m_node->SetNum(edNum->text().toLongLong());
            m_node->SetDll(edDll->text().toLower());
            m_node->SetForm(edForm->text());
            m_node->SetFormSettings(edFormSettings->text());
            m_node->SetFilterName(edFilterName->text());
            m_node->SetFilterSQL(edFilterSQL->text());
            // The conversion expects a point whatever the system's language, so "1,5" is read as
            // 1.5. Text that is not a number gives 0.
            m_node->SetOrder(QString(edOrder->text()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
            m_node->SetShowToolbar(cbShowToolbar->isChecked() ? 1 : 0);
            m_node->SetIsClone(cbIsClone->isChecked() ? 1 : 0);
            m_node->SetConditionID(m_conditionID);
            m_node->SetSyncURL(edSyncURL->text());
            m_node->SetHelpURL(edHelpURL->text());
            m_node->SetIconID(m_iconID);
            m_node->Save();
        }
        return true;
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
        return false;
    }
}

// Edits a node that is already stored; null or a node without an identifier is refused. Commit and
// rollback act on the whole main session, so work left open there before the call is settled along
// with the dialog's.
bool TFormTreeDlg::EditNode(TpdTree *Node)
{
    if (!Node || !Node->HasID())
        return false;
    TFormTreeDlg d(QApplication::activeWindow(), QStringLiteral("DEF"));
    d.SetUp(Node);
    const bool ok = d.exec() == QDialog::Accepted;
    if (ok)
        session()->Commit();
    else
        session()->Rollback();
    return ok;
}
