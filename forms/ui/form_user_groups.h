#pragma once
// TFormUserGroups (reference book 6060): the users and groups of the
// system. List modes: 1 the users only (the list windows' "Изменить
// владельца" chooses the new owner's name there), 2 the groups only, 3 the
// users who may log in ("CreateByLogin", read-only, the short columns), 4
// every user and group but those of type 8; 0 the filtered list.
// "Добавить" starts a row whose name is typed in the grid; a user is saved
// only once named. Deleted users and groups are not listed. "Изменить
// пароль" sets passwords of the selected users.
#include "form_base_dbgrid.h"
#include "sys_user_group.h"

class TFormUserGroups : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormUserGroups)
public:
    TFormUserGroups(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdUserGroup::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdUserGroupList::staticMetaObject; }
    static int GetTreeNum() { return 6060; }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // For anyone but administrators the condition leaves out the
    // administrators and the deleted ("FilterAdmin" of the users table).
    QString GetFilterSQL() override;
    // Neither list shows deleted users and groups.
    void CreateListByFilter() override;
    static QList<int> GetListModes() { return {1, 2, 3}; }
    void CreateListForMode() override;
    // Users are deleted here only by who added them, and only while they
    // belong to no more than one group; the built-in records never.
    bool AllowDelete() override;

    // "Изменить пароль": for every selected row, or the current one, asks the
    // new password twice and stores it; then commits. Who may set whose
    // password is decided by CheckCanSetPasswordOf; a refusal rolls back.
    void ChangePassExecute();
    QAction *pmChangePass;

protected:
    // Read-only for anyone but administrators and tree administrators.
    void FormShow() override;
    // A new user joins the group of everybody, may change his password and
    // starts with the empty one.
    void AfterPostRecord() override;

private:
    bool m_newUser = false;
    // "Сотрудник" chooses among the employees, where the database has them.
    void setupEmployees();
    void ChangePass(TpdUserGroup *Target);
};

void registerUserGroupsForm();
