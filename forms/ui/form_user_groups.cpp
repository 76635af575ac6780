#include "form_user_groups.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sys_admin.h"
#include "sys_functions.h"
#include "sys_register.h"
#include "sys_rights.h"
#include "ui_service.h"
#include <QAction>
#include <QMenu>

TFormUserGroups::TFormUserGroups(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Пользователи и группы"));
    resize(560, 420);
    const struct { const char *field, *caption; int width; } columns[] = {
        {"Name", "Имя", 140}, {"GTypeName", "Тип", 100}, {"Description", "Описание", 240}};
    for (const auto &c : columns) {
        GridColumn col;
        col.name = col.fieldName = QString::fromLatin1(c.field);
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        col.readOnly = true;
        Grid->columns()->addColumn(col);
    }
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

namespace {
// A deleted user or group keeps its row (its name stays taken) but is no
// longer listed: not at the next start either.
void dropDeleted(TPDList *List)
{
    for (int i = List->Count() - 1; i >= 0; --i)
        if (auto *u = qobject_cast<TpdUserGroup *>(List->Items(i)); u && u->StatusIndex() == TpdUserGroup::stDeleted)
            delete u;
}
} // namespace

void TFormUserGroups::CreateListByFilter()
{
    TFormBaseDBGrid::CreateListByFilter();
    dropDeleted(List);
}

void TFormUserGroups::CreateListForMode()
{
    // Mode 2 offers groups only (what may be given access to something);
    // the others every user and group that is not blocked.
    auto *list = ListMode == 2 ? TpdUserGroupList::CreateByType(GetSession(), 1)
                           : TpdUserGroupList::CreateAllButBlocked(GetSession());
    list->Sort();
    List = list;
    dropDeleted(List);
}

void TFormUserGroups::FormShow()
{
    TFormBaseDBGrid::FormShow();
    // Users are added and changed by administrators only, whoever chooses here.
    if (!IsAdministrator() && !IsTreeAdmin(Tree))
        SetListReadOnly(true);
}

void TFormUserGroups::AfterPostRecord()
{
    TFormBaseDBGrid::AfterPostRecord();
    auto *user = qobject_cast<TpdUserGroup *>(CurrentObject());
    if (!m_newUser || !user || !user->HasID())
        return;
    m_newUser = false;
    // One of everybody, with the empty password until he sets his own.
    TpdUserGroupMember everyone(GetSession());
    everyone.SetGroupID(kEveryoneID);
    everyone.SetMemberID(user->GetID());
    everyone.Save();
    user->SetGType(QStringLiteral("0"));
    user->SetCanChangePass(1);
    user->SetPasswordText(QString());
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
        if (!me || u->GetOwner().compare(me->Name(), Qt::CaseInsensitive) != 0 || u->Groups()->Count() > 1)
            throw EVeltraError(QStringLiteral("нет прав на удаление пользователя."));
    });
    return true;
}

void TFormUserGroups::ChangePass(TpdUserGroup *Target)
{
    CheckCanSetPasswordOf(Target, Tree);
    QString password, confirm;
    if (!Ui().inputBox(QStringLiteral("Изменить пароль"), QStringLiteral("Новый пароль "), password, true))
        return;
    if (!Ui().inputBox(QStringLiteral("Изменить пароль"), QStringLiteral("Подтверждение пароля "), confirm, true))
        return;
    if (password != confirm)
        throw EVeltraError(QStringLiteral("Неправильно"));
    CheckNewPassword(password, false);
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
    RegisterFormClass(TFormClassOf<TFormUserGroups>(), QStringLiteral("Пользователи и группы"));
}
