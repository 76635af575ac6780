#pragma once
// Users and groups of users (one record kind told apart by a type code), their
// membership records, and the stored password forms.
#include "fw_pd_list.h"
#include <QMultiHash>
#include <QPointer>

class TpdUserGroup;
class TpdUserGroupList;

// Names of the well-known groups.
namespace SysGroups {
inline const QString Everyone = QStringLiteral("EVERYONE");
inline const QString Administrators = QStringLiteral("ADMINISTRATORS");
inline const QString Accountant = QStringLiteral("ACCOUNTANT");
inline const QString FRAdministrators = QStringLiteral("FRADMINISTRATORS");
inline const QString FRPowerUsers = QStringLiteral("FRPOWERUSERS");
QStringList All();
} // namespace SysGroups

// Queries of the users-and-groups mapper; each opens rows to fetch.
class IDMUserGroup
{
public:
    virtual ~IDMUserGroup() = default;
    virtual void OpenByLogin(const QString &Name, const QString &PasswordForm) = 0;
    virtual void OpenByName(const QString &Name) = 0;
    virtual void OpenMembersOf(TpdUserGroup *Group) = 0;
    virtual void OpenGroupsOf(TpdUserGroup *UserOrGroup) = 0;
    virtual void OpenByType(int Type) = 0;
    virtual void OpenAllUsers() = 0;
    // Every row whose name, in upper case, equals Name in upper case (any type and status).
    virtual void OpenAllByName(const QString &Name) = 0;
};

class TpdUserGroup : public TPDObject
{
    Q_OBJECT
    V_DATETIME(LoginTime)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    V_STR(Password)
    V_STR(GType)
    Q_PROPERTY(TPickObject *Status READ Status)
    V_STR(Description)
    V_ID(MolID)
    V_INT(CanChangePass)
    V_STR(ServerLogin)
    Q_PROPERTY(QString ServerPass READ ServerPass WRITE SetServerPass)
    // The stored form of ServerPass: what the mapper writes and reads.
    Q_PROPERTY(QString ServerPassStored READ ServerPassStored WRITE SetServerPassStored STORED false DESIGNABLE false)
    Q_PROPERTY(QString GTypeName READ GTypeName)
    Q_PROPERTY(bool IsGroup READ IsGroup)
    Q_PROPERTY(bool IsDeleted READ IsDeleted)
    Q_PROPERTY(bool IsAdmin READ IsAdmin)
    Q_PROPERTY(TpdUserGroupList *Members READ Members)
    Q_PROPERTY(TpdUserGroupList *Groups READ Groups)
    Q_PROPERTY(TpdUserGroupList *AllMembers READ AllMembers)
    Q_PROPERTY(TpdUserGroupList *AllGroups READ AllGroups)
public:
    Q_INVOKABLE explicit TpdUserGroup(TFWObject *AOwner = nullptr);
    ~TpdUserGroup() override;

    enum { stActive = 0, stDeleted = 1, stBlocked = 2 };

    static TpdUserGroup *CreateByLogin(TFWObject *AOwner, const QString &Name, const QString &PasswordForm);
    QString Name() const { return m_name; }
    void SetName(const QString &v);
    TPickObject *Status();

    QString GTypeName() const;
    bool IsGroup() const { return m_GType == QLatin1String("1"); }
    bool IsDeleted();
    bool IsAdmin();
    int StatusIndex();

    TpdUserGroupList *Members();
    TpdUserGroupList *Groups();
    TpdUserGroupList *AllMembers();
    TpdUserGroupList *AllGroups();
    // Drops the loaded lists (after a change of membership).
    void ResetLists();

    bool IsMemberOf(TpdUserGroup *Group);
    bool IsMemberOfName(const QString &GroupName);

    // The password of the user's web-server login, as typed (up to 32 characters).
    QString ServerPass() const { return m_serverPass; }
    void SetServerPass(const QString &v) { SetStrField(m_serverPass, v.left(kServerPassLength)); }
    // Kept scrambled at rest ("~" and the scrambled text); a value stored in
    // plain by an older version is read as it is.
    QString ServerPassStored() const;
    void SetServerPassStored(const QString &v);
    static constexpr int kServerPassLength = 32;

    // Sets Password to the salted hash of the login text of Name and the password.
    void SetPasswordText(const QString &Plain);
    enum TPasswordCheck { pcWrong = 0, pcHash = 1, pcLegacy = 2 };
    // Compares a typed password with the stored form (hash or the older scrambled form).
    TPasswordCheck CheckPassword(const QString &Plain) const;

    // A new record without a name is refused ("Не введено имя пользователя или
    // группы"); a new or renamed record is refused when another one has the
    // same name without regard to letter case ("Имя <name> уже занято.").
    void Save() override;
    void Delete() override;
    void GetKodValue(QVariant &Value) const override { Value = m_name; }
    bool LoadByKodValue(const QVariant &Value) override;
    void GetDisplayName(QString &Name) const override { Name = m_name; }

    // Groups before users, then by name (ordinal), then by identifier.
    static int CompareForSort(TpdUserGroup *A, TpdUserGroup *B);

private:
    TpdUserGroupList *makeList();
    void collect(TpdUserGroupList *Target, bool Groups, QList<TObjectID> &Path);
    QString m_name;
    QString m_serverPass;
    bool m_nameChanged = false;
    TPickObject *m_status = nullptr;
    QPointer<TpdUserGroupList> m_members, m_groups, m_allMembers, m_allGroups;
};

class TpdUserGroupList : public TPDListT<TpdUserGroup>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdUserGroupList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    static TpdUserGroupList *CreateMembers(TFWObject *AOwner, TpdUserGroup *Group);
    static TpdUserGroupList *CreateGroupsOf(TFWObject *AOwner, TpdUserGroup *UserOrGroup);
    static TpdUserGroupList *CreateByType(TFWObject *AOwner, int Type);
    static TpdUserGroupList *CreateAllButBlocked(TFWObject *AOwner);

    void Sort();
    TpdUserGroup *FindByName(const QString &Name);
    TpdUserGroup *FindByID(TObjectID ID);
    // A copy of the row (fields and identifier) appended as an unmodified item.
    TpdUserGroup *AppendCopy(TpdUserGroup *Source);

private:
    static TpdUserGroupList *open(TFWObject *AOwner, const std::function<void(IDMUserGroup *)> &Query);
};

class TpdUserGroupMember : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 GroupID READ GroupID WRITE SetGroupID)
    Q_PROPERTY(qint64 MemberID READ MemberID WRITE SetMemberID)
    Q_PROPERTY(TpdUserGroup *Group READ Group)
    Q_PROPERTY(TpdUserGroup *Member READ Member)
public:
    Q_INVOKABLE explicit TpdUserGroupMember(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    ~TpdUserGroupMember() override;

    qint64 GroupID() const { return m_groupID; }
    void SetGroupID(qint64 v) { SetLinkedID(m_groupID, m_group, v); }
    qint64 MemberID() const { return m_memberID; }
    void SetMemberID(qint64 v) { SetLinkedID(m_memberID, m_member, v); }
    TpdUserGroup *Group() { return GetLinkedObject(m_group, m_groupID); }
    TpdUserGroup *Member() { return GetLinkedObject(m_member, m_memberID); }

private:
    qint64 m_groupID = 0, m_memberID = 0;
    TpdUserGroup *m_group = nullptr, *m_member = nullptr;
};

class IDMUserGroupMember
{
public:
    virtual ~IDMUserGroupMember() = default;
    virtual void OpenForUserOrGroup(TpdUserGroup *UserOrGroup) = 0;
};

class TpdUserGroupMemberList : public TPDListT<TpdUserGroupMember>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdUserGroupMemberList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    static TpdUserGroupMemberList *CreateForUserOrGroup(TFWObject *AOwner, TpdUserGroup *UserOrGroup);

    // Adding a membership that would make a group a member of itself, directly
    // or through other groups, is refused with an error.
    void AddMember(TpdUserGroup *Group, TpdUserGroup *Member, bool SaveNow);
    void RemoveMember(TpdUserGroup *Group, TpdUserGroup *Member, bool SaveNow);
    bool FindMembership(TObjectID MemberID, TObjectID GroupID);
};

// The login text "<name> <password>" in upper case, scrambled: the older stored form.
QString EncodePassword(const QString &Text);
// Salted PBKDF2-SHA256 of the upper-cased login text in the system's code page:
// "pbkdf2-sha256$<iterations>$<salt>$<hash>" (Base64).
QString HashPassword(const QString &LoginText);
bool IsPasswordHash(const QString &Stored);
bool VerifyPasswordHash(const QString &Stored, const QString &LoginText);
// A check of the same cost as one VerifyPasswordHash, for logins that have no
// stored hash to check, so that the time of a refusal tells nothing.
void SpendPasswordCheck(const QString &LoginText);
// How many password keys were derived in this process (hashing and checking).
int PasswordKeyDerivations();

// True when To is From or is reached from From along the rows group -> member.
bool MembershipReaches(const QMultiHash<TObjectID, TObjectID> &GroupMembers, TObjectID From, TObjectID To);
