#pragma once
// Administration of users, groups and rights: the checks and the changes
// behind the administration windows. Every change here checks the logged-in
// user's standing itself, so that no window can skip it.
#include "fw_types.h"
#include <QString>

class TFWObject;
class TpdTree;
class TpdTreeRights;
class TpdTreeRightsList;
class TpdUserGroup;
class TpdUserGroupMemberList;

inline const QString kSystemRecordsText =
    QStringLiteral("Группы EVERYONE, ADMINISTRATORS и пользователь ADMINISTRATOR являются системными и не могут быть удалены");
inline const QString kNotAdministratorText =
    QStringLiteral("Администрирование пользователей и групп доступно только администраторам.");
inline const QString kFiscalPasswordText = QStringLiteral("Пароль в фискальном режиме минимум 4 символа!");
inline const QString kEmptyPasswordText = QStringLiteral("Пароль не может быть пустым.");
inline const QString kCannotChangePasswordText =
    QStringLiteral("Вы не имеете права изменять пароль. Обратитесь к администратору.");
inline const QString kWrongCurrentPasswordText = QStringLiteral("Текущий пароль введен неверно.");
inline const QString kNoPasswordRightText = QStringLiteral("Нет прав на данную операцию  \"Изменить пароль\"");
inline const QString kNoEveryoneText = QStringLiteral("Ошибка. Нет группы EVERYONE");
inline const QString kKeepEveryoneText = QStringLiteral("Нельзя исключать из группы EVERYONE");
inline const QString kGroupPasswordText = QStringLiteral("Пароль задается только пользователю.");

// EVERYONE (-1), ADMINISTRATORS (-2), ADMINISTRATOR (-3) and records without an identifier.
bool IsSystemUserGroup(TObjectID ID);
// Reads the logged-in user's groups again and raises kNotAdministratorText
// unless he is an administrator.
void CheckUserAdministration();

// Deletes a user or group as administration does: its own constants, its
// rights entries (with their owners rows), the owners rows naming it and its
// membership rows go; the record itself stays, marked deleted. System records
// are refused with kSystemRecordsText. Memberships, when given, is the
// caller's list of every membership row and is saved; the caller commits.
void DeleteUserGroupRecord(TpdUserGroup *Record, TpdUserGroupMemberList *Memberships);

// The process-wide fiscal mode of the password rules; every login clears it.
bool &FiscalMode();
// The rules of a new password: not empty; in fiscal mode at least 4 characters.
void CheckNewPassword(const QString &Password);
// An administrator sets the password of a user (not a group); saved, not committed.
void SetUserPassword(TpdUserGroup *User, const QString &Password);
// Whether the logged-in user may set Target's password in the users list of
// Node: his own always; a member of ADMINISTRATORS (directly or through
// groups) only by himself; others by administrators and tree administrators
// of Node. Raises kNoPasswordRightText otherwise.
void CheckCanSetPasswordOf(TpdUserGroup *Target, TpdTree *Node);
// Raises kCannotChangePasswordText unless the logged-in user may change his
// own password: administrators, and users whose stored CanChangePass is 1.
void CheckCanChangeOwnPassword();
// The logged-in user changes his own password: allowed as CheckCanChangeOwnPassword
// says, and only with the right current password. Saved and committed.
void ChangeOwnPassword(const QString &Current, const QString &Password);

// Reads the logged-in user's record, groups and rights again from the
// database, so that a right revoked meanwhile counts at once. A user who was
// blocked or deleted meanwhile is refused (kUserBlockedText).
void RefreshLoginRights();
// True when the logged-in user may change the rights of Node: a member of
// ADMINISTRATORS (also through groups, or in developer mode), or an
// administrator of that node.
bool CanEditTreeRights(TpdTree *Node);
// Reads the rights again and raises a refusal naming the node unless CanEditTreeRights.
void CheckCanEditTreeRights(TpdTree *Node);
// Reads the rights again and raises a refusal naming the node unless the
// logged-in user may open it.
void CheckCanOpenTreeNode(TpdTree *Node);

// ---- editing the rights of a node. Each call checks CheckCanEditTreeRights
// on the node first; rows are saved in the session's transaction, which the
// caller commits. Values are always the stored ones, never the evaluated
// values of the logged-in user's rights list.

// The entries of Node as stored.
TpdTreeRightsList *CreateStoredNodeRights(TFWObject *Owner, TpdTree *Node);
// Node itself when it has entries, else its nearest ancestor that has some;
// nullptr when none has.
TpdTree *RightsSourceNode(TpdTree *Node);
// When Node has no entries of its own, copies the stored entries of the node
// it inherits from, with their owners rows, onto Node. Returns the number of
// entries copied.
int MaterialiseInheritedRights(TpdTree *Node);
// A new entry of Node for the user or group (Enabled "1", not administrator,
// not only own records), with WithOwnersRow one owners row (EVERYONE may read
// and write).
TpdTreeRights *AddGroupEntry(TpdTree *Node, TObjectID GroupID, bool WithOwnersRow = true);
// Deletes every entry of Node for the user or group, with its owners rows.
void RemoveGroupEntries(TpdTree *Node, TObjectID GroupID);
// Takes the right to open Node away from the user or group: the entries it
// inherits become its own first, then the holder's go. A node left without
// entries would inherit the right again, so it keeps one entry of
// ADMINISTRATORS (who open every node anyway) and stays closed to the others.
void RevokeNodeRight(TpdTree *Node, TObjectID GroupID);
// Writes the three flags ("0" or "1") into Node's entry for the user or group.
void SetEntryFlags(TpdTree *Node, TObjectID GroupID, bool Enabled, bool TreeAdmin, bool OnlyOwn);
// The owners rows of Node's entry for EntryGroupID: Owner's row is added
// (reading allowed, writing as CanWrite), removed, or given its two flags.
void AddOwnerRow(TpdTree *Node, TObjectID EntryGroupID, TObjectID Owner, bool CanWrite = true);
void RemoveOwnerRow(TpdTree *Node, TObjectID EntryGroupID, TObjectID Owner);
void SetOwnerFlags(TpdTree *Node, TObjectID EntryGroupID, TObjectID Owner, bool CanRead, bool CanWrite);
// Deletes the entries of every node below Node, so that they inherit Node's.
// Refused when a node below has entries the user may not change.
void ApplyRightsToChildren(TpdTree *Node);
// Deletes the entries of Node and of every node below it.
void DeleteSubtreeRights(TpdTree *Node);
// Replaces the entries of To by copies (with owners rows) of the entries
// From has or inherits. Returns the number of entries copied.
int CopyNodeRights(TpdTree *From, TpdTree *To);
// Replaces every entry of the user or group To by copies of From's entries
// (stored values, with their owners rows). Refused, with nothing changed,
// when one of the nodes concerned is not the logged-in user's to change.
void CopyUserRights(TObjectID From, TObjectID To);
