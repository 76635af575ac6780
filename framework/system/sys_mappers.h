/*
 * Ties the system tables to the classes that read and write their rows. Each mapper names its
 * table and, where the method is overridden, its key field, and the base classes TSQLObject and
 * TSQLObject3 work from these names. All but TSQLpdIcon and TdmFlowCondition also implement an IDM
 * interface, through which a caller such as LoginUser opens a list without depending on the SQL
 * class.
 */
#pragma once
// Mappers of the system objects: users and groups, membership, task tree,
// icons, record states, rights and their refinements, system constants.
#include "fw_sql_object3.h"
#include "sys_constants.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"

// Users and groups are rows of the same table, so group_id is the identifier of a user as well.
class TSQLpdUserGroup : public TSQLObject3, public IDMUserGroup
{
    Q_OBJECT
public:
    // Q_INVOKABLE puts the constructor into the meta-object, so that Qt can create the mapper by
    // QMetaObject::newInstance; without it that call returns null.
    Q_INVOKABLE explicit TSQLpdUserGroup(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("user_groups"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("group_id"); }

    void OpenByLogin(const QString &Name, const QString &PasswordForm) override;
    void OpenByName(const QString &Name) override;
    void OpenMembersOf(TpdUserGroup *Group) override;
    void OpenGroupsOf(TpdUserGroup *UserOrGroup) override;
    void OpenByType(int Type) override;
    void OpenAllUsers() override;
    void OpenAllByName(const QString &Name) override;
};

// Each row pairs a group with a member, and the member may itself be a group. The rows are keyed
// by id, as the statement of OpenForUserOrGroup shows.
class TSQLpdUserGroupMember : public TSQLObject, public IDMUserGroupMember
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdUserGroupMember(TDMSession *Session) : TSQLObject(Session) {}
    void GetTableName(QString &Name) const override { Name = QStringLiteral("user_group_members"); }
    void ReadRow(TPDObject *Obj) override;
    void WriteParams(TPDObject *Obj) override;
    void OpenForUserOrGroup(TpdUserGroup *UserOrGroup) override;
};

class TSQLpdTree : public TSQLObject3, public IDMTree
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdTree(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("tree"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("tree_id"); }

    void SelectChildren(TpdTree *Parent) override;
    void SelectNumbered() override;
    // Closes its result before returning, so unlike the Select methods it leaves no rows to read.
    bool NumExists(qint64 Num, TObjectID ExceptID) override;
    void SelectNumExcept(qint64 Num, TObjectID ExceptID) override;
    void SelectByNum(qint64 Num) override;
    void SelectTree() override;
};

class TSQLpdIcon : public TSQLObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdIcon(TDMSession *Session) : TSQLObject(Session) {}
    void GetTableName(QString &Name) const override { Name = QStringLiteral("icon"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("icon_id"); }
    void ReadRow(TPDObject *Obj) override;
    void WriteParams(TPDObject *Obj) override;
    void InternalOpenAll() override;
};

class TdmFlowCondition : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowCondition(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_condition"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("flow_condition_id"); }
};

class TSQLpdTreeRights : public TSQLObject3, public IDMTreeRights
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdTreeRights(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("tree_rights"); }
    // Also returns rows that belong to other groups, marked as not enabled. Finding a row for a
    // node therefore does not mean the user has the right; enabled must be tested.
    void OpenForUser(TpdUserGroup *User) override;
    void OpenForTree(TpdTree *Node) override;
    // The statement of OpenForUser (tests read it).
    QString ForUserSQL(TpdUserGroup *User);
};

// Refines a row of tree_rights, which parent_id points to, with separate read and write marks for
// a group.
class TSQLpdTreeRightsAdd : public TSQLObject, public IDMTreeRightsAdd
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdTreeRightsAdd(TDMSession *Session) : TSQLObject(Session) {}
    void GetTableName(QString &Name) const override { Name = QStringLiteral("tree_rights_add"); }
    void ReadRow(TPDObject *Obj) override;
    void WriteParams(TPDObject *Obj) override;
    void OpenForRights(TObjectID RightsID) override;
};

// Common rows (indication 0) and users' own rows share this table. SelectForUser reads both kinds
// together, the ByKod methods one kind at a time.
class TSQLpdConstants : public TSQLObject3, public IDMConstants
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdConstants(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("constants"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("id"); }

    void SelectForUser(TObjectID UserID) override;
    void SelectCommon() override;
    void SelectUserByKod(const QString &Kod, TObjectID UserID) override;
    void SelectCommonByKod(const QString &Kod) override;
};
