#pragma once
// Administration of users and groups: the list window (task-tree number
// 6105), the properties dialog of one user or group, the two-list picker of
// users and groups, and the password dialog. What a user may do is decided in
// sys_admin; the windows only offer it.
#include "form_base.h"
#include "form_change_password.h"
#include "sys_user_group.h"
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// "Группы": candidates above, the chosen below.
class TFormUserGroupSelect : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormUserGroupSelect)
public:
    TFormUserGroupSelect(QWidget *AOwner, const QString &Section);
    ~TFormUserGroupSelect() override;
    // Selected is edited in place; it holds the choice when the result is true.
    static bool SelectUserGroups(const QList<TObjectID> &Excluded, TpdUserGroupList *Selected, bool AllowRemove);

    void SetUp(const QList<TObjectID> &Excluded, TpdUserGroupList *Selected, bool AllowRemove);
    void AddClick();
    void RemoveClick();

    QTreeWidget *lvCandidates, *lvSelected;
    QPushButton *btAdd, *btRemove, *btOK, *btCancel;

private:
    void refill();
    // Lists live in the session: a session closed first frees them.
    QPointer<TpdUserGroupList> m_candidates;
    QPointer<TpdUserGroupList> m_selected;
};

// "Свойства пользователей и групп".
class TFormUserGroupDetail : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormUserGroupDetail)
public:
    TFormUserGroupDetail(QWidget *AOwner, const QString &Section);
    ~TFormUserGroupDetail() override;
    // Works on UserGroup itself (the caller's); a new record is saved, with its
    // membership of EVERYONE for a user, before the dialog shows, and goes
    // again with the rollback of "Отмена". QDialog::Accepted or Rejected.
    static int ShowUserGroupDetail(bool IsGroup, TpdUserGroup *UserGroup, bool AllowEdit, bool Existing,
                                   TpdUserGroupMemberList *Memberships);

    void LoadData();
    // Saves when modified; false (with the message shown) keeps the dialog open.
    bool SaveData();
    void OKClick();
    void ApplyClick();
    void CancelClick();
    void GroupAddClick();
    void GroupRemoveClick();
    void MemberAddClick();
    void MemberRemoveClick();

    QTabWidget *pcPages;
    QWidget *tsMain, *tsGroups, *tsMembers;
    QLabel *lbPassword;
    QLineEdit *edName, *edDescription, *edPassword, *edConfirm, *edServerLogin, *edServerPass, *edServerConfirm;
    QCheckBox *cbCanChangePass;
    // "Сотрудник": the employee the user stands for, chosen from the employees (6039).
    QLineEdit *edEmployee;
    QPushButton *btEmployee;
    void ChooseEmployee();
    QTreeWidget *lvGroups, *lvMembers;
    QPushButton *btGroupAdd, *btGroupRemove, *btMemberAdd, *btMemberRemove;
    QPushButton *btOK, *btApply, *btCancel;

private:
    void setModified(bool On);
    void refillLists();
    TpdUserGroup *m_record = nullptr;
    QPointer<TpdUserGroupMemberList> m_memberships;
    QPointer<TpdUserGroupList> m_groups, m_members;
    TObjectID m_employeeID = 0;
    bool m_existing = false, m_allowEdit = false;
    bool m_modified = false, m_applied = false, m_loading = false;
};

// "Пользователи и группы".
class TFormUserGroupDetails : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormUserGroupDetails)
public:
    TFormUserGroupDetails(QWidget *AOwner, const QString &Section);
    ~TFormUserGroupDetails() override;
    static int GetTreeNum() { return 6105; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Fills the view from the list; with Fresh the list is read again first.
    void RefreshUserGroupList(bool Fresh);
    void AddUserClick();
    void AddGroupClick();
    void DeleteClick();
    void ChangePasswordClick();
    void PropertiesClick();
    // The record of the current row (nullptr when none).
    TpdUserGroup *Current() const;
    bool IsAdmin() const { return m_admin; }

    QTreeWidget *lvUsers;
    QAction *aAddUser, *aAddGroup, *aDelete, *aSeparator, *aChangePass, *aProperties;

protected:
    void FormShow() override;

private:
    void addRecord(bool IsGroup);
    void updateCommands();
    QPointer<TpdUserGroupList> m_list;
    QPointer<TpdUserGroupMemberList> m_memberships;
    bool m_admin = false;
};

void registerAdministrationWindows();
