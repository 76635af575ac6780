#include "form_user_groups.h"
#include "form_registry.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sys_admin.h"
#include "sys_functions.h"
#include "sys_register.h"
#include "sys_rights.h"
#include "ui_service.h"
#include "form_services.h"
#include "form_change_password.h"
#include "sys_login.h"
#include "fw_sql_script.h"
#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>

TFormUserGroups::TFormUserGroups(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Пользователи"));
    resize(760, 420);
    const struct
    {
        const char *field, *caption;
        int width;
        bool readOnly;
        FieldType type;
    } columns[] = {{"Name", "Имя", 168, true, FieldType::String},
                   {"Description", "Описание", 200, false, FieldType::String},
                   {"ServerLogin", "Web логин", 100, false, FieldType::String},
                   {"ServerPass", "Web пароль", 80, false, FieldType::String},
                   {"IsGroup", "Группа", 50, true, FieldType::Boolean},
                   {"IsAdmin", "Админ", 50, true, FieldType::Boolean},
                   {"GTypeName", "Тип", 80, true, FieldType::String},
                   {"Status.ValueIndex", "Статус", 100, false, FieldType::Integer},
                   {"MolID", "Сотрудник", 160, false, FieldType::LargeInt},
                   {"Owner", "Владелец", 90, true, FieldType::String},
                   {"ChangeTime", "Время изменения", 120, true, FieldType::DateTime},
                   {"LoginTime", "Вход", 120, true, FieldType::DateTime},
                   {"ID", "ID", 60, true, FieldType::LargeInt}};
    for (const auto &c : columns) {
        GridColumn col;
        col.name = col.fieldName = QString::fromLatin1(c.field);
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        col.readOnly = c.readOnly;
        Grid->columns()->addColumn(col);
        // The status is a path into the user's pick object: declared, and
        // written through (Tag 1), as a path is read-only otherwise.
        const bool path = col.fieldName.contains(QLatin1Char('.'));
        FDataset->AddField(col.fieldName, c.type, 0, path ? 1 : 0);
    }
    GridColumnSet *cols = Grid->columns();
    cols->edit(cols->indexOf(QStringLiteral("ID"))).visible = false;
    // The web password is typed masked and never shown as its text.
    cols->edit(cols->indexOf(QStringLiteral("ServerPass"))).password = true;
    GridColumn &status = cols->edit(cols->indexOf(QStringLiteral("Status.ValueIndex")));
    status.editorKind = GridEditorKind::Image;
    status.imageItems = {GridImageItem{TpdUserGroup::stActive, TpdUserGroup::stActive, QStringLiteral("Активен")},
                         GridImageItem{TpdUserGroup::stDeleted, TpdUserGroup::stDeleted, QStringLiteral("Удален")},
                         GridImageItem{TpdUserGroup::stBlocked, TpdUserGroup::stBlocked,
                                       QStringLiteral("Заблокирован")}};
    setupEmployees();
    cols->changed(false);
    pmChangePass = new QAction(QStringLiteral("Изменить пароль"), this);
    pmChangePass->setObjectName(QStringLiteral("pmChangePass"));
    addAction(pmChangePass);
    pmMainMenu->addAction(pmChangePass);
    connect(pmChangePass, &QAction::triggered, this, [this] { ChangePassExecute(); });
    // A row added here is a new user until it is first posted (or edited).
    auto created = FDataset->OnNewRecord;
    FDataset->OnNewRecord = [this, created](TDataSet *D) {
        if (created)
            created(D);
        m_newUser = true;
    };
    // A new user gets his first password from the administrator who adds him,
    // before his row is stored.
    auto posting = FDataset->BeforePost;
    FDataset->BeforePost = [this, posting](TDataSet *D) {
        if (posting)
            posting(D);
        auto *u = qobject_cast<TpdUserGroup *>(FDataset->CurrentObject());
        // A row without a name is refused as it is; a named one asks first.
        if (m_newUser && u && !u->HasID() && !u->Name().trimmed().isEmpty())
            AskFirstPassword(u);
    };
    auto editing = FDataset->BeforeEdit;
    FDataset->BeforeEdit = [this, editing](TDataSet *D) {
        m_newUser = false;
        if (editing)
            editing(D);
    };
    // A new user's name is typed in its row; afterwards it is the login, which stays.
    connect(FDataset, &TDataSet::stateChanged, this, [this](TDataSetState State) {
        const int name = Grid->columns()->indexOf(QStringLiteral("Name"));
        Grid->columns()->edit(name).readOnly = State != TDataSetState::Insert;
        Grid->columns()->changed(false);
    });
}

void TFormUserGroups::setupEmployees()
{
    // Not every database keeps employees: without them the column stays a
    // plain number and the window opens all the same.
    auto *employees = new QStandardItemModel(this);
    try {
        ForEachRefBookRow(GetSession(), QStringLiteral("TpdUserGroup"),
                          QStringLiteral("select a.id, (select name from people where id=a.people_id) name, "
                                         "(select name from pdr where pdr_id=a.pdr_id) pdr from employes a"),
                          [employees](const QSqlQuery &q) {
                              const QSqlRecord rec = q.record();
                              if (employees->columnCount() == 0)
                                  for (int c = 0; c < rec.count(); ++c)
                                      employees->setHorizontalHeaderItem(
                                          c, new QStandardItem(rec.fieldName(c).toUpper()));
                              QList<QStandardItem *> row;
                              for (int c = 0; c < rec.count(); ++c) {
                                  auto *item = new QStandardItem;
                                  item->setData(q.value(c), Qt::EditRole);
                                  row << item;
                              }
                              employees->appendRow(row);
                          });
    } catch (const EVeltraError &) {
        delete employees;
        return;
    }
    GridColumn &c = Grid->columns()->edit(Grid->columns()->indexOf(QStringLiteral("MolID")));
    c.editorKind = GridEditorKind::Lookup;
    c.lookup.model = employees;
    c.lookup.listFields = {QStringLiteral("NAME"), QStringLiteral("PDR")};
    c.lookup.captions = {QStringLiteral("Сотрудник"), QStringLiteral("Подразделение")};
    c.lookup.keyFields = {QStringLiteral("ID")};
    c.lookup.dropDownWidth = 300;
    // A user bound to no employee shows nothing, not his 0.
    c.lookup.showUnknownKeys = false;
}

namespace {
// A member of ADMINISTRATORS, directly or through groups (or the group itself).
bool isAdministratorRecord(TpdUserGroup *U)
{
    U->ResetLists();
    return U->GetID() == kAdministratorsID || U->IsMemberOfName(SysGroups::Administrators);
}

// A deleted user or group keeps its row (its name stays taken) but is no
// longer listed: not at the next start either.
void dropDeleted(TPDList *List)
{
    for (int i = List->Count() - 1; i >= 0; --i)
        if (auto *u = qobject_cast<TpdUserGroup *>(List->Items(i)); u && u->StatusIndex() == TpdUserGroup::stDeleted)
            delete u;
}
} // namespace

QString TFormUserGroups::GetFilterSQL()
{
    if (IsAdministrator()) {
        // Administrators see every user and group, whoever added them: the
        // owner of a user's record is no reason to hide him from them.
        PrepareCore();
        TListWhere where = Core.WhereParts();
        where.OwnerFilter.clear();
        Core.LikeFilter.clear();
        return where.Compose();
    }
    QString sql = TFormBaseDBGrid::GetFilterSQL();
    // Others see neither the administrators nor the deleted; the script's
    // fragment continues a condition, so an empty one gets a true start.
    // A store without the script (a bare installation) adds no condition.
    const QString script = QStringLiteral("SQL\\USER_GROUPS\\FilterAdmin.sql");
    if (!VeltraStore().Exists(script))
        return sql;
    if (sql.trimmed().isEmpty())
        sql = QStringLiteral("1=1");
    return sql + RunSQLScriptFile(GetSession(), script, QVariant(), QVariant());
}

void TFormUserGroups::CreateListByFilter()
{
    TFormBaseDBGrid::CreateListByFilter();
    dropDeleted(List);
    // Administrators through a nested group are hidden and protected as the
    // direct members, whom the condition leaves out.
    if (!IsAdministrator())
        for (int i = List->Count() - 1; i >= 0; --i)
            if (auto *u = qobject_cast<TpdUserGroup *>(List->Items(i)); u && isAdministratorRecord(u))
                delete u;
}

void TFormUserGroups::CreateListForMode()
{
    TDMSession *s = GetSession();
    TpdUserGroupList *list = nullptr;
    switch (ListMode) {
    case 1:
        list = TpdUserGroupList::CreateByType(s, 0);
        break;
    case 2:
        list = TpdUserGroupList::CreateByType(s, 1);
        break;
    case 3:
        list = static_cast<TpdUserGroupList *>(CreateBySQLScript(&TpdUserGroupList::staticMetaObject, s,
                                                                 &TpdUserGroup::staticMetaObject,
                                                                 QStringLiteral("CreateByLogin"), QVariant(), QVariant()));
        break;
    default:
        list = TpdUserGroupList::CreateAllButBlocked(s);
        break;
    }
    list->Sort();
    List = list;
    dropDeleted(List);
}

void TFormUserGroups::FormShow()
{
    TFormBaseDBGrid::FormShow();
    // Users are added and changed by administrators only, whoever chooses here;
    // the list of who may log in is only looked at.
    if ((!IsAdministrator() && !IsTreeAdmin(Tree)) || ListMode == 3)
        SetListReadOnly(true);
    if (ListMode == 3) {
        GridColumnSet *cols = Grid->columns();
        for (const char *name : {"ServerLogin", "ServerPass", "IsAdmin", "IsGroup", "GTypeName", "Status.ValueIndex",
                                 "ChangeTime", "Owner", "LoginTime"})
            cols->edit(cols->indexOf(QString::fromLatin1(name))).visible = false;
        cols->changed(false);
        // Only the names to choose from: no commands about the list itself.
        for (QAction *a : pmMainMenu->actions())
            if (a->isSeparator())
                a->setVisible(false);
        for (QAction *a : {aForm, aRefresh, pmGridList->menuAction(), btAdmin->menuAction()})
            a->setVisible(false);
        const bool builtIn = LoginContext().User && LoginContext().User->GetID() < 0;
        for (QAction *a : {aLikeFind, aCancelSel, aSelectAll})
            a->setVisible(builtIn);
        if (auto *tools = findChild<QFrame *>(QStringLiteral("ToolButtonsPanel")))
            tools->setVisible(false);
    }
}

void TFormUserGroups::AfterPostRecord()
{
    TFormBaseDBGrid::AfterPostRecord();
    auto *user = qobject_cast<TpdUserGroup *>(CurrentObject());
    if (!m_newUser || !user || !user->HasID())
        return;
    m_newUser = false;
    // One of everybody, with the password the administrator gave him.
    TpdUserGroupMember everyone(GetSession());
    everyone.SetGroupID(kEveryoneID);
    everyone.SetMemberID(user->GetID());
    everyone.Save();
    user->SetGType(QStringLiteral("0"));
    user->SetCanChangePass(1);
    user->SetPasswordText(m_firstPassword);
    m_firstPassword.clear();
    user->Save();
    GetSession()->Commit();
}

bool TFormUserGroups::AllowDelete()
{
    ForEachSelected(QVariant(), true, false, [](TPDObject *Obj, const QVariant &) {
        auto *u = qobject_cast<TpdUserGroup *>(Obj);
        if (!u)
            return;
        if (IsSystemUserGroup(u->GetID()))
            throw EVeltraError(kSystemRecordsText);
        TpdUserGroup *me = LoginContext().User;
        u->ResetLists();
        if (!me || u->GetOwner().compare(me->Name(), Qt::CaseInsensitive) != 0 || u->Groups()->Count() != 1)
            throw EVeltraError(QStringLiteral("нет прав на удаление пользователя."));
    });
    return true;
}

void TFormUserGroups::AskFirstPassword(TpdUserGroup *User)
{
    CheckUserAdministration();
    const QString caption = QStringLiteral("Пароль пользователя ") + User->Name();
    QString password, confirm;
    if (!Ui().inputBox(caption, QStringLiteral("Новый пароль "), password, true)
        || !Ui().inputBox(caption, QStringLiteral("Подтверждение пароля "), confirm, true))
        throw EAbort();
    if (password != confirm)
        throw EVeltraError(kPasswordMismatchText);
    CheckNewPassword(password);
    m_firstPassword = password;
}

void TFormUserGroups::ChangePass(TpdUserGroup *Target)
{
    // His own password takes the one way, and the one rule, of every user's.
    if (TpdUserGroup *me = LoginContext().User; me && Target->GetID() == me->GetID()) {
        ChangeOwnPasswordByDialog();
        return;
    }
    CheckCanSetPasswordOf(Target, Tree);
    QString password, confirm;
    if (!Ui().inputBox(QStringLiteral("Изменить пароль"), QStringLiteral("Новый пароль "), password, true))
        return;
    if (!Ui().inputBox(QStringLiteral("Изменить пароль"), QStringLiteral("Подтверждение пароля "), confirm, true))
        return;
    if (password != confirm)
        throw EVeltraError(QStringLiteral("Неправильно"));
    CheckNewPassword(password);
    Target->SetPasswordText(password);
    Target->Save();
}

void TFormUserGroups::ChangePassExecute()
{
    try {
        ForEachSelected(QVariant(), true, false, [this](TPDObject *Obj, const QVariant &) {
            if (auto *u = qobject_cast<TpdUserGroup *>(Obj))
                ChangePass(u);
        });
        GetSession()->Commit();
    } catch (const EVeltraError &e) {
        GetSession()->Rollback();
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

void registerUserGroupsForm()
{
    RegisterFormClass(TFormClassOf<TFormUserGroups>(), QStringLiteral("Пользователи"));
}
