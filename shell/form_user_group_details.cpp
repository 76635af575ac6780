/*
 * Shows the users and groups to administrators for editing and to others for viewing. The main
 * window owns the loaded records and the membership links and lends them to a modal property
 * dialog, which edits the chosen record in place and opens a two-list picker for choosing groups
 * or members. Fields reach the record in SaveData, while membership commands are issued at once;
 * both wait in the one main session for a commit or rollback. The dialog's result tells the window
 * whether to redraw. Rows carry record ids, which are looked up again in the record lists.
 */
#include "form_user_group_details.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "form_services.h"
#include "sprstd_pd_employes.h"
#include "sys_admin.h"
#include "sys_functions.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {
// Looked up and compared by name. The code below refuses to take a record out of this group and
// puts new users into it when they are first saved.
const QString kEveryone = SysGroups::Everyone;
constexpr int kNameLength = 250;
// Caps the server login as well as the server password and its confirmation.
constexpr int kServerLength = TpdUserGroup::kServerPassLength;

// Runs a command of a window; a refusal is shown, not thrown into the event loop.
template <class F> bool guarded(F &&Command)
{
    // True means Command ran to its end. EAbort ends it silently, EVeltraError ends it with a
    // message, and other exception types still pass through to the caller. SaveData relies on the
    // result to keep its dialog open.
    try {
        Command();
        return true;
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
    return false;
}

// The methods here share this session, so a commit or rollback in one of them also covers commands
// that another issued earlier, such as membership changes made before SaveData.
TDMSession *session() { return MainSession(); }

// WithType adds a third column. Pass the same value to fillView for this view, because it writes
// the type text into column 2.
QTreeWidget *makeList(QWidget *Parent, const QString &Name, bool WithType)
{
    auto *v = new QTreeWidget(Parent);
    v->setObjectName(Name);
    v->setRootIsDecorated(false);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QStringList headers{QStringLiteral("Имя"), QStringLiteral("Описание")};
    if (WithType)
        headers << QStringLiteral("Тип");
    v->setHeaderLabels(headers);
    v->setColumnWidth(0, 180);
    v->setColumnWidth(1, 220);
    return v;
}

QIcon kindIcon(QWidget *w, bool Group)
{
    return w->style()->standardIcon(Group ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
}

// Rebuilds the view from scratch, so selection and current row are lost and a caller that needs
// them must restore them. A null List leaves the view empty.
void fillView(QTreeWidget *View, TpdUserGroupList *List, bool WithType)
{
    View->clear();
    for (int i = 0; List && i < List->Count(); ++i) {
        TpdUserGroup *u = List->Items(i);
        auto *row = new QTreeWidgetItem(View);
        row->setText(0, u->Name());
        row->setText(1, u->Description());
        if (WithType)
            row->setText(2, u->GTypeName());
        row->setIcon(0, kindIcon(View, u->IsGroup()));
        // The id is the link back to the record. A sorted view may show rows in another order than
        // List, so a row index must not be used as a list index.
        row->setData(0, Qt::UserRole, u->GetID());
    }
}

// The records of the selected rows, in view order.
QList<TpdUserGroup *> selectedOf(QTreeWidget *View, TpdUserGroupList *List)
{
    // The pointers are gathered before the caller acts on them, so callers may delete records
    // while walking the result. A row whose id is no longer in List is skipped.
    QList<TpdUserGroup *> out;
    for (int i = 0; i < View->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = View->topLevelItem(i);
        if (row->isSelected())
            if (TpdUserGroup *u = List->FindByID(row->data(0, Qt::UserRole).toLongLong()))
                out << u;
    }
    return out;
}

// Every user and group that is not deleted.
TpdUserGroupList *loadAll()
{
    // The caller owns the returned list. Until release() the unique_ptr frees it if loading or
    // sorting throws.
    std::unique_ptr<TpdUserGroupList> l(TPDListCreate<TpdUserGroupList>::All(session()));
    // Walks backwards because deleting a record also takes it out of the list. With a forward
    // walk, deleting item 2 would move item 3 into its place and the next step would miss it.
    for (int i = l->Count() - 1; i >= 0; --i)
        if (l->Items(i)->StatusIndex() == TpdUserGroup::stDeleted || l->Items(i)->GType() == QLatin1String("8"))
            delete l->Items(i);
    l->Sort();
    return l.release();
}

QList<TObjectID> idsOf(TpdUserGroupList *List)
{
    QList<TObjectID> ids;
    for (int i = 0; i < List->Count(); ++i)
        ids << List->Items(i)->GetID();
    return ids;
}

// Gives the caller an independent list to own. The picker edits its list directly, so handing it a
// copy keeps the dialog's own list unchanged when the user cancels.
TpdUserGroupList *copyOf(TpdUserGroupList *List)
{
    auto *c = TPDListCreate<TpdUserGroupList>::Empty(session());
    for (int i = 0; i < List->Count(); ++i)
        c->AppendCopy(List->Items(i));
    return c;
}

// Id 0 means no employee is linked; it yields an empty text without a load.
QString employeeName(TObjectID ID)
{
    if (ID == 0)
        return QString();
    TpdEmployes e(session());
    e.Load(ID);
    return e.Name();
}

QPushButton *button(QWidget *Parent, const QString &Name, const QString &Text)
{
    auto *b = new QPushButton(Text, Parent);
    b->setObjectName(Name);
    // Stops Enter in an edit field from pressing a button of the dialog.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *edit(QWidget *Parent, const QString &Name, bool Password = false, int MaxLength = kNameLength)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(Name);
    e->setMaxLength(MaxLength);
    if (Password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// Only the appearance, the buttons and the menu are switched off here. The Insert and Delete
// shortcuts stay attached to the view, but their handlers test whether the button is enabled, so
// disabling the buttons blocks the keys too.
void readOnlyList(QTreeWidget *View, QPushButton *Add, QPushButton *Remove)
{
    QPalette p = View->palette();
    p.setColor(QPalette::Base, View->palette().color(QPalette::ToolTipBase));
    View->setPalette(p);
    Add->setEnabled(false);
    Remove->setEnabled(false);
    View->setContextMenuPolicy(Qt::NoContextMenu);
}
} // namespace

// ---- TFormUserGroupSelect

TFormUserGroupSelect::TFormUserGroupSelect(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Группы"));
    lvCandidates = makeList(this, QStringLiteral("lvCandidates"), true);
    lvSelected = makeList(this, QStringLiteral("lvSelected"), true);
    // Sorting is done by the views, so records moved between the lists appear in name order
    // although AppendCopy does not place them by name.
    for (QTreeWidget *v : {lvCandidates, lvSelected}) {
        v->setSortingEnabled(true);
        v->sortByColumn(0, Qt::AscendingOrder);
        v->setColumnWidth(1, 180);
    }
    btAdd = button(this, QStringLiteral("btAdd"), QStringLiteral("Добавить"));
    btRemove = button(this, QStringLiteral("btRemove"), QStringLiteral("Удалить"));
    btOK = button(this, QStringLiteral("btOK"), QStringLiteral("OK"));
    btCancel = button(this, QStringLiteral("btCancel"), QStringLiteral("Отмена"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lvCandidates);
    auto *mid = new QHBoxLayout;
    mid->addWidget(btAdd);
    mid->addStretch();
    lay->addLayout(mid);
    lay->addWidget(lvSelected);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btRemove);
    bottom->addStretch();
    bottom->addWidget(btOK);
    bottom->addWidget(btCancel);
    lay->addLayout(bottom);
    connect(btAdd, &QPushButton::clicked, this, [this] { guarded([this] { AddClick(); }); });
    connect(btRemove, &QPushButton::clicked, this, [this] { guarded([this] { RemoveClick(); }); });
    connect(lvCandidates, &QTreeWidget::itemDoubleClicked, this, [this] { guarded([this] { AddClick(); }); });
    // A double click bypasses the button, so the handler asks for its state itself; otherwise
    // AllowRemove = false could be got round here.
    connect(lvSelected, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (btRemove->isEnabled())
            guarded([this] { RemoveClick(); });
    });
    connect(btOK, &QPushButton::clicked, this, &TFormUserGroupSelect::accept);
    connect(btCancel, &QPushButton::clicked, this, &TFormUserGroupSelect::reject);
    resize(520, 460);
}

// Frees the candidates only. m_selected belongs to the caller, who reads the result from it after
// the dialog has closed.
TFormUserGroupSelect::~TFormUserGroupSelect() { delete m_candidates.data(); }

// Candidates are what loadAll returns, less Excluded and less what is already selected. With
// records 1 to 5, Excluded {1} and Selected {2, 3}, the upper list offers 4 and 5. Selected must
// not be null and must outlive the dialog, since it is kept by pointer and changed in place.
void TFormUserGroupSelect::SetUp(const QList<TObjectID> &Excluded, TpdUserGroupList *Selected, bool AllowRemove)
{
    m_selected = Selected;
    delete m_candidates.data();
    m_candidates = loadAll();
    const QList<TObjectID> chosen = idsOf(Selected);
    for (int i = m_candidates->Count() - 1; i >= 0; --i) {
        const TObjectID id = m_candidates->Items(i)->GetID();
        if (Excluded.contains(id) || chosen.contains(id))
            delete m_candidates->Items(i);
    }
    // Excluded is applied just once, above. A record removed from the selection later becomes a
    // candidate again even if its id was in Excluded, which lets the user take back a removal.
    btRemove->setEnabled(AllowRemove);
    refill();
}

void TFormUserGroupSelect::refill()
{
    fillView(lvCandidates, m_candidates, true);
    fillView(lvSelected, m_selected, true);
}

// Each chosen record is copied into the selection and then deleted from the candidates, so it
// stands in one list at a time and cannot be added twice.
void TFormUserGroupSelect::AddClick()
{
    for (TpdUserGroup *u : selectedOf(lvCandidates, m_candidates)) {
        m_selected->AppendCopy(u);
        delete u;
    }
    refill();
}

void TFormUserGroupSelect::RemoveClick()
{
    for (TpdUserGroup *u : selectedOf(lvSelected, m_selected)) {
        // The protected group is skipped with a message while the other selected rows are still
        // moved.
        if (u->Name() == kEveryone) {
            OutputMessage(kKeepEveryoneText);
            continue;
        }
        // The copy must be made before the delete, since u is its source.
        m_candidates->AppendCopy(u);
        delete u;
    }
    refill();
    lvSelected->setFocus();
}

// Selected is edited while the dialog is open, so its content is changed even when the result is
// false. Callers pass a copy and use it only after true.
bool TFormUserGroupSelect::SelectUserGroups(const QList<TObjectID> &Excluded, TpdUserGroupList *Selected,
                                            bool AllowRemove)
{
    TFormUserGroupSelect d(QApplication::activeWindow(), QStringLiteral("DEF"));
    d.SetUp(Excluded, Selected, AllowRemove);
    return d.exec() == QDialog::Accepted;
}

// ---- TFormUserGroupDetail

TFormUserGroupDetail::TFormUserGroupDetail(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Свойства пользователей и групп"));
    pcPages = new QTabWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));

    tsMain = new QWidget(pcPages);
    auto *form = new QFormLayout;
    edName = edit(tsMain, QStringLiteral("edName"));
    edDescription = edit(tsMain, QStringLiteral("edDescription"));
    lbPassword = new QLabel(QStringLiteral("Пароль"), tsMain);
    edPassword = edit(tsMain, QStringLiteral("edPassword"), true);
    edConfirm = edit(tsMain, QStringLiteral("edConfirm"), true);
    cbCanChangePass = new QCheckBox(QStringLiteral("Может изменять пароль"), tsMain);
    cbCanChangePass->setObjectName(QStringLiteral("cbCanChangePass"));
    form->addRow(QStringLiteral("Имя"), edName);
    form->addRow(QStringLiteral("Описание"), edDescription);
    form->addRow(lbPassword, edPassword);
    form->addRow(QStringLiteral("Подтверждение пароля"), edConfirm);
    edEmployee = edit(tsMain, QStringLiteral("edEmployee"));
    // The name is display text. The value that gets saved is m_employeeID, which ChooseEmployee
    // sets together with this text.
    edEmployee->setReadOnly(true);
    btEmployee = button(tsMain, QStringLiteral("btEmployee"), QStringLiteral("…"));
    btEmployee->setMaximumWidth(30);
    auto *employee = new QHBoxLayout;
    employee->addWidget(edEmployee, 1);
    employee->addWidget(btEmployee);
    form->addRow(QStringLiteral("Сотрудник"), employee);
    form->addRow(QString(), cbCanChangePass);
    auto *server = new QGroupBox(QStringLiteral("Сервер"), tsMain);
    auto *serverForm = new QFormLayout(server);
    edServerLogin = edit(server, QStringLiteral("edServerLogin"), false, kServerLength);
    edServerPass = edit(server, QStringLiteral("edServerPass"), true, kServerLength);
    edServerConfirm = edit(server, QStringLiteral("edServerConfirm"), true, kServerLength);
    serverForm->addRow(QStringLiteral("Имя"), edServerLogin);
    serverForm->addRow(QStringLiteral("Пароль"), edServerPass);
    serverForm->addRow(QStringLiteral("Подтверждение пароля"), edServerConfirm);
    auto *mainLay = new QVBoxLayout(tsMain);
    mainLay->addLayout(form);
    mainLay->addWidget(server);
    mainLay->addStretch();
    pcPages->addTab(tsMain, QStringLiteral("Главное"));

    // Builds one membership page and hands its view and buttons back through the reference
    // parameters. The same builder serves both pages, so they differ only in the handlers
    // connected to the buttons further down.
    auto page = [this](const QString &Name, QTreeWidget *&View, QPushButton *&Add, QPushButton *&Remove) {
        auto *w = new QWidget(pcPages);
        View = makeList(w, Name, false);
        Add = button(w, Name + QStringLiteral("Add"), QStringLiteral("Добавить"));
        Remove = button(w, Name + QStringLiteral("Remove"), QStringLiteral("Удалить"));
        auto *a = new QAction(QStringLiteral("Добавить"), View);
        a->setShortcut(Qt::Key_Insert);
        // The keys work only while this list has the focus. Both pages can therefore use Insert
        // and Delete, and Delete in an edit field keeps its usual meaning.
        a->setShortcutContext(Qt::WidgetShortcut);
        auto *r = new QAction(QStringLiteral("Удалить"), View);
        r->setShortcut(Qt::Key_Delete);
        r->setShortcutContext(Qt::WidgetShortcut);
        View->addActions({a, r});
        View->setContextMenuPolicy(Qt::ActionsContextMenu);
        // The menu action goes through the button, so the button's enabled state governs mouse,
        // menu and key alike. Add is captured by value, after it was assigned above.
        connect(a, &QAction::triggered, Add, [Add] {
            if (Add->isEnabled())
                Add->click();
        });
        connect(r, &QAction::triggered, Remove, [Remove] {
            if (Remove->isEnabled())
                Remove->click();
        });
        auto *lay = new QVBoxLayout(w);
        lay->addWidget(View);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(Add);
        buttons->addWidget(Remove);
        buttons->addStretch();
        lay->addLayout(buttons);
        return w;
    };
    tsGroups = page(QStringLiteral("lvGroups"), lvGroups, btGroupAdd, btGroupRemove);
    tsMembers = page(QStringLiteral("lvMembers"), lvMembers, btMemberAdd, btMemberRemove);
    pcPages->addTab(tsGroups, QStringLiteral("Входит в"));
    pcPages->addTab(tsMembers, QStringLiteral("Содержит"));

    btOK = button(this, QStringLiteral("btOK"), QStringLiteral("Закрыть"));
    btApply = button(this, QStringLiteral("btApply"), QStringLiteral("&Применить"));
    btCancel = button(this, QStringLiteral("btCancel"), QStringLiteral("Отмена"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btApply);
    buttons->addWidget(btCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pcPages);
    lay->addLayout(buttons);

    // textEdited fires on typing but not on setText, so filling the fields in LoadData does not
    // mark the record as changed.
    for (QLineEdit *e : {edDescription, edPassword, edConfirm, edServerLogin, edServerPass, edServerConfirm, edName})
        connect(e, &QLineEdit::textEdited, this, [this] { setModified(true); });
    // Unlike textEdited, toggled also fires on setChecked. During LoadData the m_loading flag
    // makes setModified ignore it.
    connect(cbCanChangePass, &QCheckBox::toggled, this, [this] { setModified(true); });
    // Names are kept in upper case.
    for (QLineEdit *e : {edName, edServerPass, edServerConfirm})
        connect(e, &QLineEdit::editingFinished, this, [this] { edName->setText(edName->text().toUpper()); });
    // OK and Apply need no guard of their own here, because SaveData runs its database work inside
    // guarded().
    connect(btOK, &QPushButton::clicked, this, &TFormUserGroupDetail::OKClick);
    connect(btApply, &QPushButton::clicked, this, &TFormUserGroupDetail::ApplyClick);
    connect(btCancel, &QPushButton::clicked, this, &TFormUserGroupDetail::CancelClick);
    connect(btEmployee, &QPushButton::clicked, this, [this] { guarded([this] { ChooseEmployee(); }); });
    connect(btGroupAdd, &QPushButton::clicked, this, [this] { guarded([this] { GroupAddClick(); }); });
    connect(btGroupRemove, &QPushButton::clicked, this, [this] { guarded([this] { GroupRemoveClick(); }); });
    connect(btMemberAdd, &QPushButton::clicked, this, [this] { guarded([this] { MemberAddClick(); }); });
    connect(btMemberRemove, &QPushButton::clicked, this, [this] { guarded([this] { MemberRemoveClick(); }); });
    resize(460, 440);
}

// Only the two lists read by this dialog are freed. The record and the membership links are
// borrowed from the caller.
TFormUserGroupDetail::~TFormUserGroupDetail()
{
    delete m_groups.data();
    delete m_members.data();
}

// Runs the dialog on a record of the caller. Accepted means something was saved, even if the user
// finally pressed Cancel. IsGroup matters only for a new record, and UserGroup and Memberships
// must stay alive until exec returns.
int TFormUserGroupDetail::ShowUserGroupDetail(bool IsGroup, TpdUserGroup *UserGroup, bool AllowEdit, bool Existing,
                                              TpdUserGroupMemberList *Memberships)
{
    // The type has to be set before LoadData, which asks the record whether it is a group in order
    // to choose the pages and fields to show.
    if (!Existing)
        UserGroup->SetGType(IsGroup ? QStringLiteral("1") : QStringLiteral("0"));
    TFormUserGroupDetail d(QApplication::activeWindow(), QStringLiteral("DEF"));
    d.m_record = UserGroup;
    d.m_memberships = Memberships;
    d.m_existing = Existing;
    d.m_allowEdit = AllowEdit;
    d.LoadData();
    return d.exec();
}

// Keeps the flag and the caption of the OK button in step: with nothing to save the button reads
// as a plain close. Calls made while LoadData fills the controls are ignored.
void TFormUserGroupDetail::setModified(bool On)
{
    if (m_loading)
        return;
    m_modified = On;
    btOK->setText(On ? QStringLiteral("&OK") : QStringLiteral("Закрыть"));
}

void TFormUserGroupDetail::refillLists()
{
    fillView(lvGroups, m_groups, false);
    fillView(lvMembers, m_members, false);
}

// Fills the controls from the record and then narrows what may be changed. The restrictions add
// up: a new record has no usable membership pages, some built-in records get locked lists, and
// without m_allowEdit the remaining fields are locked too.
void TFormUserGroupDetail::LoadData()
{
    m_loading = true;
    TpdUserGroup *r = m_record;
    const bool group = r->IsGroup();
    // The password fields appear only when a user is being created; the password of a stored user
    // is changed from the main window by ChangePasswordClick.
    const bool newUser = !m_existing && !group;
    lbPassword->setText(FiscalMode() ? QStringLiteral("Пароль (мин. 4 символа)") : QStringLiteral("Пароль"));
    // removeTab takes the page out of the tabs without deleting it, so tsMembers and lvMembers can
    // still be used further down.
    if (!group)
        pcPages->removeTab(pcPages->indexOf(tsMembers));
    delete m_groups.data();
    delete m_members.data();
    // A record that is not stored yet has no links to read, so it starts with empty lists instead
    // of null ones.
    if (m_existing) {
        m_groups = TpdUserGroupList::CreateGroupsOf(session(), r);
        m_members = TpdUserGroupList::CreateMembers(session(), r);
    } else {
        m_groups = TPDListCreate<TpdUserGroupList>::Empty(session());
        m_members = TPDListCreate<TpdUserGroupList>::Empty(session());
    }
    edName->setText(r->Name());
    edName->setReadOnly(m_existing);
    for (QWidget *w : {static_cast<QWidget *>(lbPassword), static_cast<QWidget *>(edPassword),
                       static_cast<QWidget *>(edConfirm)})
        w->setVisible(newUser);
    // The label of the confirmation row was created by addRow from a text and has no member of its
    // own, so it is looked up through the form. This relies on the form being the first item in
    // the layout of tsMain; putting something before it would break the cast.
    if (QWidget *l = static_cast<QFormLayout *>(tsMain->layout()->itemAt(0)->layout())->labelForField(edConfirm))
        l->setVisible(newUser);
    edDescription->setText(r->Description());
    // A new user starts with the right to change his password; for a stored one only the value 1
    // ticks the box.
    cbCanChangePass->setChecked(m_existing ? r->CanChangePass() == 1 : true);
    cbCanChangePass->setVisible(!group);
    m_employeeID = r->MolID();
    edEmployee->setText(employeeName(m_employeeID));
    btEmployee->setEnabled(m_allowEdit);
    edServerLogin->setText(r->ServerLogin());
    edServerPass->setText(r->ServerPass());
    edServerConfirm->setText(r->ServerPass());
    // Membership needs a stored record: a new one gets it after "Применить".
    tsGroups->setEnabled(m_existing);
    tsMembers->setEnabled(m_existing);
    if (m_existing && m_allowEdit) {
        // These two records have both lists locked, while for the administrators group only its
        // own groups are locked and its members can still be changed.
        if (r->Name() == kEveryone || r->Name() == QLatin1String("ADMINISTRATOR")) {
            readOnlyList(lvGroups, btGroupAdd, btGroupRemove);
            readOnlyList(lvMembers, btMemberAdd, btMemberRemove);
            edDescription->setReadOnly(true);
        } else if (r->Name() == SysGroups::Administrators) {
            readOnlyList(lvGroups, btGroupAdd, btGroupRemove);
            edDescription->setReadOnly(true);
        }
    }
    if (!m_allowEdit) {
        for (QLineEdit *e : {edDescription, edServerLogin, edServerPass, edServerConfirm})
            e->setReadOnly(true);
        cbCanChangePass->setEnabled(false);
        readOnlyList(lvGroups, btGroupAdd, btGroupRemove);
        readOnlyList(lvMembers, btMemberAdd, btMemberRemove);
        btApply->setEnabled(false);
    }
    if (m_existing)
        pcPages->setTabText(0, r->Name());
    pcPages->setCurrentWidget(tsMain);
    refillLists();
    // The flag must drop before setModified(false), which would otherwise return early and leave
    // the state and the button caption as they were.
    m_loading = false;
    setModified(false);
}

// Returns true when nothing has to be saved or the save was committed. On false the dialog stays
// open with what the user typed. The callers accept the dialog or set m_applied only after true.
bool TFormUserGroupDetail::SaveData()
{
    if (!m_modified)
        return true;
    if (!m_allowEdit)
        return false;
    TpdUserGroup *r = m_record;
    const bool isNew = !m_existing;
    if (isNew && !r->IsGroup() && edPassword->text() != edConfirm->text()) {
        Ui().message(kPasswordMismatchText, UiMessageKind::Error, QStringLiteral("Ошибка!"));
        return false;
    }
    // The name is normalised again here, so the stored value does not depend on when the edit
    // field lost the focus: " ivanov " becomes "IVANOV", and a name of spaces becomes empty and is
    // refused below.
    const QString name = edName->text().trimmed().toUpper();
    if (isNew && name.isEmpty()) {
        Ui().message(QStringLiteral("Не введено имя пользователя или группы"), UiMessageKind::Error,
                     QStringLiteral("Ошибка сохранения"));
        return false;
    }
    // Two layers handle a failure: the inner catch rolls back and rethrows, then guarded shows the
    // message. The rollback thus comes before the message box, and no open change waits for the
    // user to close it.
    const bool ok = guarded([&] {
        try {
            CheckUserAdministration();
            if (edServerPass->text() != edServerConfirm->text())
                throw EVeltraError(QStringLiteral("Пароль и подтверждение пароля логина на сервер не совпадают!"));
            // A new user gets his first password from the administrator who adds him.
            if (isNew && !r->IsGroup())
                CheckNewPassword(edPassword->text());
            r->SetDescription(edDescription->text());
            if (!r->IsGroup())
                r->SetCanChangePass(cbCanChangePass->isChecked() ? 1 : 0);
            r->SetMolID(m_employeeID);
            // Name and password are written only on the first save. For a stored record both are
            // left alone here.
            if (isNew) {
                r->SetName(name);
                if (!r->IsGroup())
                    r->SetPasswordText(edPassword->text());
            }
            r->SetServerLogin(edServerLogin->text());
            r->SetServerPass(edServerPass->text());
            r->Save();
            // The link follows Save because it needs a stored record, and precedes Commit so that
            // a new user and his membership are kept together. If the group cannot be loaded, the
            // throw undoes the saved user as well.
            if (isNew && !r->IsGroup()) {
                std::unique_ptr<TpdUserGroup> everyone(new TpdUserGroup(session()));
                if (!everyone->LoadByKodValue(kEveryone))
                    throw EVeltraError(kNoEveryoneText);
                m_memberships->AddMember(everyone.get(), r, true);
            }
            // This also makes permanent the membership commands issued since the last commit.
            session()->Commit();
        } catch (...) {
            session()->Rollback();
            if (isNew) {
                // Nothing of it was kept: the record is new again.
                r->SetID(0);
                r->SetModified(true);
                for (int i = m_memberships->Count() - 1; i >= 0; --i)
                    if (m_memberships->Items(i)->MemberID() == 0 || !m_memberships->Items(i)->HasID())
                        delete m_memberships->Items(i);
            }
            throw;
        }
    });
    if (!ok)
        return false;
    // Runs once, after the first successful save. From here the dialog treats the record as
    // stored: a second "Применить" updates it instead of creating it, and the membership pages
    // open up.
    if (isNew) {
        m_existing = true;
        edName->setText(r->Name());
        edName->setReadOnly(true);
        tsGroups->setEnabled(true);
        tsMembers->setEnabled(true);
        pcPages->setTabText(0, r->Name());
        delete m_groups.data();
        // Read again because the save has just made a new user a member of a group, which the
        // empty list from LoadData does not show.
        m_groups = TpdUserGroupList::CreateGroupsOf(session(), r);
        refillLists();
    }
    setModified(false);
    return true;
}

void TFormUserGroupDetail::ChooseEmployee()
{
    // The current employee goes in as the preselected value and the choice comes back in the same
    // variable. A refused choice leaves the field and the modified flag untouched.
    QVariant chosen = QVariant::fromValue<qint64>(m_employeeID);
    if (!ChooseFromRefBook(QStringLiteral("ID"), chosen, 6039))
        return;
    // The reference book may answer with a list, of which the first value counts: {15, 20} gives
    // 15. An empty list gives an invalid value, which turns into 0, that is, no employee.
    const QVariant v = chosen.typeId() == QMetaType::QVariantList ? chosen.toList().value(0) : chosen;
    m_employeeID = v.toLongLong();
    edEmployee->setText(employeeName(m_employeeID));
    setModified(true);
}

// With no changes left, the result still depends on an earlier "Применить": the caller must learn
// that something was saved, although this click saves nothing.
void TFormUserGroupDetail::OKClick()
{
    if (m_modified) {
        if (SaveData())
            accept();
        return;
    }
    if (m_applied)
        accept();
    else
        reject();
}

void TFormUserGroupDetail::ApplyClick()
{
    if (m_modified && SaveData())
        m_applied = true;
}

// Drops what was issued since the last commit, including membership changes, which were sent when
// they were made. After an earlier "Применить" the result is still Accepted; for a new record this
// is vital, because addRecord deletes the record when the dialog is rejected.
void TFormUserGroupDetail::CancelClick()
{
    session()->Rollback();
    if (m_applied)
        accept();
    else
        reject();
}

void TFormUserGroupDetail::GroupAddClick()
{
    CheckUserAdministration();
    TpdUserGroup *r = m_record;
    r->ResetLists();
    // Only groups are offered, and none that the record contains.
    QList<TObjectID> excluded = idsOf(r->AllGroups()) + idsOf(r->Members());
    excluded << r->GetID();
    {
        std::unique_ptr<TpdUserGroupList> all(loadAll());
        for (int i = 0; i < all->Count(); ++i)
            if (!all->Items(i)->IsGroup())
                excluded << all->Items(i)->GetID();
    }
    // The picker works on this copy, so m_groups still holds the state before the choice and can
    // be compared with it below.
    std::unique_ptr<TpdUserGroupList> chosen(copyOf(m_groups));
    if (!TFormUserGroupSelect::SelectUserGroups(excluded, chosen.get(), true))
        return;
    // The difference between the two id lists gives the commands. With groups {1, 2} before and
    // {2, 5} after, 5 is added, 1 is removed and 2 is not touched.
    const QList<TObjectID> before = idsOf(m_groups), after = idsOf(chosen.get());
    for (int i = 0; i < chosen->Count(); ++i)
        if (!before.contains(chosen->Items(i)->GetID()))
            m_memberships->AddMember(chosen->Items(i), r, true);
    for (int i = 0; i < m_groups->Count(); ++i)
        if (!after.contains(m_groups->Items(i)->GetID()) && m_groups->Items(i)->Name() != kEveryone)
            m_memberships->RemoveMember(m_groups->Items(i), r, true);
    // The list is read anew instead of being patched, so the page shows the memberships as the
    // session now has them.
    delete m_groups.data();
    m_groups = TpdUserGroupList::CreateGroupsOf(session(), r);
    r->ResetLists();
    refillLists();
    setModified(true);
}

void TFormUserGroupDetail::GroupRemoveClick()
{
    CheckUserAdministration();
    const QList<TpdUserGroup *> rows = selectedOf(lvGroups, m_groups);
    if (rows.isEmpty())
        return;
    // Set before the loop, so if a command throws halfway, the removals already issued still count
    // as changes and can be saved.
    setModified(true);
    for (TpdUserGroup *g : rows) {
        if (g->Name() == kEveryone) {
            OutputMessage(kKeepEveryoneText);
            continue;
        }
        // The link is removed first, because RemoveMember takes the group record that the next
        // line deletes. Only the dialog's copy of that record goes; the group itself stays.
        m_memberships->RemoveMember(g, m_record, true);
        delete g;
    }
    m_record->ResetLists();
    refillLists();
}

// Mirrors GroupAddClick with the roles swapped: here the record is the container and the chosen
// ones are its members. Users are offered as well as groups.
void TFormUserGroupDetail::MemberAddClick()
{
    CheckUserAdministration();
    TpdUserGroup *r = m_record;
    r->ResetLists();
    // Leaving out the groups that hold this record, and the record itself, keeps a group from
    // becoming a member of its own member.
    QList<TObjectID> excluded = idsOf(r->AllGroups()) + idsOf(r->AllMembers());
    excluded << r->GetID();
    std::unique_ptr<TpdUserGroupList> chosen(copyOf(m_members));
    // For the group of all users the picker's remove command is switched off, and the removal pass
    // below is skipped as well.
    if (!TFormUserGroupSelect::SelectUserGroups(excluded, chosen.get(), r->Name() != kEveryone))
        return;
    const QList<TObjectID> before = idsOf(m_members), after = idsOf(chosen.get());
    for (int i = 0; i < chosen->Count(); ++i)
        if (!before.contains(chosen->Items(i)->GetID()))
            m_memberships->AddMember(r, chosen->Items(i), true);
    if (r->Name() != kEveryone)
        for (int i = 0; i < m_members->Count(); ++i)
            if (!after.contains(m_members->Items(i)->GetID()))
                m_memberships->RemoveMember(r, m_members->Items(i), true);
    delete m_members.data();
    m_members = TpdUserGroupList::CreateMembers(session(), r);
    r->ResetLists();
    refillLists();
    setModified(true);
}

void TFormUserGroupDetail::MemberRemoveClick()
{
    // The protected group is refused as a whole before the selection is read, since none of its
    // members may be taken out, whereas GroupRemoveClick skips just the one protected row.
    CheckUserAdministration();
    if (m_record->Name() == kEveryone) {
        OutputMessage(kKeepEveryoneText);
        return;
    }
    const QList<TpdUserGroup *> rows = selectedOf(lvMembers, m_members);
    if (rows.isEmpty())
        return;
    setModified(true);
    for (TpdUserGroup *m : rows) {
        m_memberships->RemoveMember(m_record, m, true);
        delete m;
    }
    m_record->ResetLists();
    refillLists();
}

// ---- TFormUserGroupDetails

TFormUserGroupDetails::TFormUserGroupDetails(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Пользователи и группы"));
    lvUsers = makeList(this, QStringLiteral("lvUsers"), true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(lvUsers);
    // Registers the action with the window and with the list: the window makes its shortcuts work
    // for the child widgets too, the list shows it in the context menu. The order of the calls
    // below is the order of the menu.
    auto action = [this](const QString &Name, const QString &Text, const QList<QKeySequence> &Keys) {
        auto *a = new QAction(Text, this);
        a->setObjectName(Name);
        a->setShortcuts(Keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        lvUsers->addAction(a);
        return a;
    };
    aAddUser = action(QStringLiteral("aAddUser"), QStringLiteral("Добавить пользователя"),
                      {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Insert)});
    aAddGroup = action(QStringLiteral("aAddGroup"), QStringLiteral("Добавить группу"),
                       {QKeySequence(Qt::CTRL | Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    aDelete = action(QStringLiteral("aDelete"), QStringLiteral("Удалить"),
                     {QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_Delete)});
    aSeparator = new QAction(this);
    aSeparator->setSeparator(true);
    lvUsers->addAction(aSeparator);
    aChangePass = action(QStringLiteral("aChangePass"), QStringLiteral("Изменить пароль"), {});
    aProperties = action(QStringLiteral("aProperties"), QStringLiteral("Свойства"), {QKeySequence(Qt::Key_F4)});
    lvUsers->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(aAddUser, &QAction::triggered, this, [this] { guarded([this] { AddUserClick(); }); });
    connect(aAddGroup, &QAction::triggered, this, [this] { guarded([this] { AddGroupClick(); }); });
    connect(aDelete, &QAction::triggered, this, [this] { guarded([this] { DeleteClick(); }); });
    connect(aChangePass, &QAction::triggered, this, [this] { guarded([this] { ChangePasswordClick(); }); });
    connect(aProperties, &QAction::triggered, this, [this] { guarded([this] { PropertiesClick(); }); });
    connect(lvUsers, &QTreeWidget::itemDoubleClicked, this, [this] { guarded([this] { PropertiesClick(); }); });
    // Whether the password command is available depends on the current row, so it is worked out
    // again on each move.
    connect(lvUsers, &QTreeWidget::currentItemChanged, this, [this] { updateCommands(); });
    resize(560, 420);
}

TFormUserGroupDetails::~TFormUserGroupDetails()
{
    delete m_list.data();
    delete m_memberships.data();
}

// m_admin must be known before the refresh, which already updates the commands. The user's lists
// are reset before the check so that it does not follow lists read earlier. updateCommands stands
// outside the guard and so runs even if loading was refused.
void TFormUserGroupDetails::FormShow()
{
    TFormBaseMDI::FormShow();
    guarded([this] {
        TpdUserGroup *me = LoginContext().User;
        if (me)
            me->ResetLists();
        m_admin = IsAdministrator();
        RefreshUserGroupList(true);
    });
    updateCommands();
}

// Non-administrators keep just the properties command, which opens the dialog read-only for them.
// The password command is narrowed once more: with a group as the current row it is visible but
// disabled.
void TFormUserGroupDetails::updateCommands()
{
    for (QAction *a : {aAddUser, aAddGroup, aDelete, aSeparator, aChangePass}) {
        a->setVisible(m_admin);
        a->setEnabled(m_admin);
    }
    TpdUserGroup *u = Current();
    aChangePass->setEnabled(m_admin && u && !u->IsGroup());
}

// Fresh = true reloads the records and invalidates pointers to the old ones. With false the
// records stay and only the rows and links are renewed, which callers still holding a record need.
void TFormUserGroupDetails::RefreshUserGroupList(bool Fresh)
{
    if (Fresh || !m_list) {
        delete m_list.data();
        m_list = loadAll();
    }
    // Must be read before fillView clears the rows. It already looks in the new list, so a record
    // that has gone gives 0.
    const TObjectID current = Current() ? Current()->GetID() : 0;
    fillView(lvUsers, m_list, true);
    // Row 0 is made current first and then replaced if the former record turns up further down. If
    // it does not, the first row stays current.
    for (int i = 0; i < lvUsers->topLevelItemCount(); ++i)
        if (lvUsers->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == current || i == 0)
            lvUsers->setCurrentItem(lvUsers->topLevelItem(i));
    // The links are always read again, since the property dialog may have added or removed some,
    // or rolled them back.
    delete m_memberships.data();
    m_memberships = TPDListCreate<TpdUserGroupMemberList>::All(session());
    updateCommands();
}

TpdUserGroup *TFormUserGroupDetails::Current() const
{
    QTreeWidgetItem *row = lvUsers->currentItem();
    return row && m_list ? m_list->FindByID(row->data(0, Qt::UserRole).toLongLong()) : nullptr;
}

// Creates the record inside m_list, lets the dialog fill it and removes it again unless it was
// stored. For a user, the group he must join is checked first, so the dialog is not filled in for
// nothing.
void TFormUserGroupDetails::addRecord(bool IsGroup)
{
    if (!m_admin)
        return;
    CheckUserAdministration();
    if (!IsGroup) {
        std::unique_ptr<TpdUserGroup> everyone(new TpdUserGroup(session()));
        if (!everyone->LoadByKodValue(kEveryone)) {
            OutputMessage(kNoEveryoneText);
            return;
        }
    }
    TpdUserGroup *r = m_list->New();
    if (TFormUserGroupDetail::ShowUserGroupDetail(IsGroup, r, true, false, m_memberships) ==
            QDialog::Accepted &&
        r->HasID()) {
        m_list->Sort();
        // Passing false keeps m_list and with it r, whose id is still needed to select the new
        // row.
        RefreshUserGroupList(false);
        for (int i = 0; i < lvUsers->topLevelItemCount(); ++i)
            if (lvUsers->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == r->GetID())
                lvUsers->setCurrentItem(lvUsers->topLevelItem(i));
    } else {
        delete r;
        RefreshUserGroupList(false);
    }
}

void TFormUserGroupDetails::AddUserClick() { addRecord(false); }
void TFormUserGroupDetails::AddGroupClick() { addRecord(true); }

void TFormUserGroupDetails::DeleteClick()
{
    if (!m_admin)
        return;
    // Falls back to the current row when none is selected. The pointers come from m_list, so the
    // list must not be reloaded before the loop has finished.
    QList<TpdUserGroup *> rows = selectedOf(lvUsers, m_list);
    if (rows.isEmpty() && Current())
        rows << Current();
    if (rows.isEmpty())
        return;
    UiQuestion q;
    q.text = QStringLiteral("Вы действительно хотите удалить пользователя или группу?");
    q.caption = QStringLiteral("Подтверждение");
    q.withCancel = true;
    q.defaultButton = UiButton::Cancel;
    // The question offers Cancel as the default, and any answer but Ok or Yes ends the command
    // before something is touched.
    const UiButton answer = Ui().ask(q);
    if (answer != UiButton::Ok && answer != UiButton::Yes)
        return;
    CheckUserAdministration();
    // Built-in records are skipped while the rest of the selection is still deleted. The flag
    // limits the notice to one: with three such records among five, the user sees one message and
    // two records go.
    bool told = false;
    try {
        for (TpdUserGroup *r : rows) {
            if (IsSystemUserGroup(r->GetID())) {
                if (!told)
                    Ui().message(kSystemRecordsText, UiMessageKind::Information);
                told = true;
                continue;
            }
            DeleteUserGroupRecord(r, m_memberships);
            // Frees the loaded record after its stored one was deleted, which also takes it out of
            // m_list, so the refresh at the end needs no reload.
            delete r;
        }
        session()->Commit();
    } catch (...) {
        session()->Rollback();
        // A full reload is needed here: records handled before the failure are already gone from
        // m_list, but the rollback has kept them in the database.
        RefreshUserGroupList(true);
        throw;
    }
    RefreshUserGroupList(false);
}

// The conditions of updateCommands are tested again, so the method does not depend on the action
// being disabled in time. The new password is committed at once, apart from the property dialog.
void TFormUserGroupDetails::ChangePasswordClick()
{
    TpdUserGroup *u = Current();
    if (!m_admin || !u || u->IsGroup())
        return;
    CheckUserAdministration();
    QString password;
    if (!TFormChangePassword::AskNewPassword(password))
        return;
    try {
        SetUserPassword(u, password);
        session()->Commit();
    } catch (...) {
        session()->Rollback();
        // Rethrown after the rollback so that guarded, around the connected handler, can show the
        // reason.
        throw;
    }
}

// Opens for everyone, with m_admin deciding whether changes are allowed. The dialog edits the
// record held in m_list, so after Accepted new texts appear without a reload.
void TFormUserGroupDetails::PropertiesClick()
{
    TpdUserGroup *u = Current();
    if (!u)
        return;
    if (TFormUserGroupDetail::ShowUserGroupDetail(u->IsGroup(), u, m_admin, true, m_memberships) ==
        QDialog::Accepted)
        RefreshUserGroupList(false);
}

// Makes the window class known under its title. It has to be called before the window is to be
// opened by that registration.
void registerAdministrationWindows()
{
    RegisterFormClass(TFormClassOf<TFormUserGroupDetails>(), QStringLiteral("Пользователи и группы"));
}
