/*
 * Declares the database access for organisations and everything attached to them. Organisations
 * and parameters take their table and key names through the TdmBaseNsi constructor, while the
 * other classes return them from overrides. The tree and its links are separate tables, so placing
 * an organisation under a node is a row of org_tree_ref and leaves the organisation's own row
 * alone. TSQLpdOrgTreeRef depends on the other two at run time, since it asks the session for
 * their mappers in one of its searches.
 */
#pragma once
// Mappers of the organisations, the organisation tree, its links, the
// organisation parameters, their configuration rows and their values.
#include "sprstd_dm_base_nsi.h"
#include "sprstd_pd_org.h"

class TSQLpdOrg : public TdmBaseNsi, public IDMOrg
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdOrg(TDMSession *Session);
    // A copy takes the columns: the details are parameter values, which
    // reading would fetch from the database for every copy.
    void InternalAssign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo) override
    {
        Q_UNUSED(TypeInfo);
        // The qualified call skips the versions of the classes in between, and the null type
        // information is passed on purpose in place of TypeInfo.
        TSQLObjectBase::InternalAssign(Dst, Src, nullptr);
    }
    void SelectByName(const QString &Name) override;
    void SelectByTree(TpdOrgTree *Node) override;
    // Answers true when no other row has the code; both uniqueness checks run a query and close
    // it, so they replace whatever selection this mapper had open.
    bool IsKodUnique(const QString &Kod, TObjectID ExceptID) override;
    bool IsNameUnique(const QString &Name, TObjectID ExceptID) override;
    void SelectByIDs(TPDList *List) override;
    void SelectWithPdr(TObjectID PdrID) override;

private:
    // Must directly follow a RunSQL of this mapper and leaves no rows to read.
    bool anyRowAndClose();
};

class TSQLpdOrgTree : public TSQLObject3, public IDMOrgTree
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdOrgTree(TDMSession *Session);
    // Only the table is named here; the statements of this class use id as the key column.
    void GetTableName(QString &Name) const override { Name = QStringLiteral("org_tree"); }
    void InternalOpenAll() override;
    void SelectChildren(TObjectID NodeID) override;
    void SelectRoot() override;
    void SelectByName(const QString &Name) override;
    void SelectByCode(int Code) override;
    // The sense is the reverse of the uniqueness checks of TSQLpdOrg: true means that another node
    // already has this type.
    bool TypeObjectExists(int TypeObject, TObjectID ExceptID) override;
};

class TSQLpdOrgTreeRef : public TSQLObject3, public IDMOrgTreeRef
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdOrgTreeRef(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("org_tree_ref"); }
    // Takes the node's code, not its identifier.
    void SelectByNodeCode(int Code) override;
    void SelectByOrg(TObjectID OrgID) override;
    void SelectByOrgKodAndNodeName(const QString &Kod, const QString &Name) override;
};

class TdmOrgParams : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmOrgParams(TDMSession *Session);
};

class TdmOrgParamsAndTree : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmOrgParamsAndTree(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("org_params_and_tree"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("org_params_and_tree_id"); }
};

class TdmOrgParamsValues : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmOrgParamsValues(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("org_params_values"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("org_params_values_id"); }
};
