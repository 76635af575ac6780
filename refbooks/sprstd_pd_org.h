#pragma once
// Organisations, the tree of their kinds and the details an installation
// keeps about them as parameters: a node of the tree, the link placing an
// organisation in a node, a parameter, the row asking a parameter for a
// node's organisations, and the value of a parameter for one organisation.
#include "sprstd_pd_country.h"
#include "sys_user_group.h"
#include <QPointer>

class TpdOrg;
class TpdOrgList;
class TpdOrgTreeList;
class TpdOrgTreeRefList;
class TpdOrgParamsValuesList;
class TpdOrgBankAccList;
class TpdPeopleList;

// ---- parameters

class TpdOrgParams : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(NameRus)
    V_INT(FlClose)
    V_INT(NumForKod)
    V_STR(Parameter)
    V_FLOAT(OrderNum)
    Q_PROPERTY(TPickObject *TypeEdit READ TypeEdit)
    V_STR(EditParams)
    V_INT(FlReadonly)
    V_INT(FlComposite)
    V_STR(CompositeParams)
public:
    Q_INVOKABLE explicit TpdOrgParams(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    TPickObject *TypeEdit();
    // Run by the editor before saving: a parameter needs its caption and code.
    void CheckFilled() const;
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral("$Revision:1.0$"); }

private:
    TPickObject *m_typeEdit = nullptr;
};

class TpdOrgParamsList : public TPDListT<TpdOrgParams>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdOrgParamsList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// ---- the tree

class IDMOrgTree
{
public:
    virtual ~IDMOrgTree() = default;
    virtual void SelectChildren(TObjectID NodeID) = 0;
    virtual void SelectRoot() = 0;
    virtual void SelectByName(const QString &Name) = 0;
    virtual void SelectByCode(int Code) = 0;
    virtual bool TypeObjectExists(int TypeObject, TObjectID ExceptID) = 0;
};

class TpdOrgTree : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(TpdOrgTree *Parent READ Parent)
    Q_PROPERTY(qint64 ParentID READ ParentID WRITE SetParentID)
    V_STR(Name)
    V_INT(Code)
    Q_PROPERTY(QStringList Params READ Params WRITE SetParams)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(qint64 UserGroupsId READ UserGroupsId WRITE SetUserGroupsId)
    Q_PROPERTY(TpdUserGroup *UserGroups READ UserGroups)
    V_INT(SettAccount)
    V_INT(People)
    V_INT(Group)
    V_STR(Kod)
public:
    Q_INVOKABLE explicit TpdOrgTree(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    TpdOrgTree *Parent() { return GetLinkedObject(m_parent.Ptr(), m_parentID); }
    // A child taken from its parent's Children answers the parent's identifier.
    qint64 ParentID();
    void SetParentID(qint64 Value) { SetLinkedID(m_parentID, m_parent.Ptr(), Value); }
    QStringList Params() const { return m_params; }
    // Always a change: the lines are copied in.
    void SetParams(const QStringList &Value);
    // Choosing a kind by name (not by index, as loading does) names the node and gives its code.
    TPickObject *TypeObject();
    qint64 UserGroupsId() const { return m_userGroups.Get() ? m_userGroups.Get()->GetID() : m_userGroupsID; }
    void SetUserGroupsId(qint64 Value);
    // Never copied to another database.
    TpdUserGroup *UserGroups();

    TpdOrgTreeList *Children();
    TpdOrgList *Orgs();

    static TpdOrgTree *CreateRoot(TFWObject *AOwner);
    static TpdOrgTree *CreateByCode(TFWObject *AOwner, int Code);

    void GetKodValue(QVariant &Value) const override { Value = m_Name; }
    void SetKodValue(const QVariant &Value) override { SetName(Value.toString()); }
    bool LoadByKodValue(const QVariant &Value) override;
    void GetDisplayName(QString &Name) const override { Name = m_Name; }
    int GetTreeNum() const override { return 6004; }
    // A node without a parent copies none; parents that run in a circle are refused.
    void CopyChildren(TPDObject *Source, const QMetaObject *TypeInfo, bool SkipLists, bool AsNew) override;

    // The kinds: name and code by the pick's index.
    static const QStringList &KindNames();
    static int KindCode(int Index);

private:
    IDMOrgTree *TreeMapper();

    qint64 m_parentID = 0, m_userGroupsID = 0;
    TLinkCache<TpdOrgTree> m_parent;
    TLinkCache<TpdUserGroup> m_userGroups;
    QStringList m_params;
    TPickObject *m_typeObject = nullptr;
    TpdOrgTreeList *m_children = nullptr;
    TpdOrgList *m_orgs = nullptr;
};

class TpdOrgTreeList : public TPDListT<TpdOrgTree>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdOrgTreeList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdOrgTreeList *CreateByParent(TFWObject *AOwner, TpdOrgTree *Node);
};

// ---- organisations

class IDMOrg
{
public:
    virtual ~IDMOrg() = default;
    virtual void SelectByName(const QString &Name) = 0;
    virtual void SelectByTree(TpdOrgTree *Node) = 0;
    virtual bool IsKodUnique(const QString &Kod, TObjectID ExceptID) = 0;
    virtual bool IsNameUnique(const QString &Name, TObjectID ExceptID) = 0;
    virtual void SelectByIDs(TPDList *List) = 0;
    // The organisations owning a department; with PdrID only that department's.
    virtual void SelectWithPdr(TObjectID PdrID) = 0;
};

// The details kept as parameter values, one property per parameter code.
#define ORG_PARAM(Prop, Code)                                                                         \
    Q_PROPERTY(QString Prop READ Prop WRITE Set##Prop)                                               \
public:                                                                                              \
    QString Prop() { return ParamValue(QStringLiteral(Code)); }                                      \
    void Set##Prop(const QString &v) { SetParamValue(QStringLiteral(Code), v); }                     \
                                                                                                     \
private:

class TpdOrg : public TpdBaseNsi
{
    Q_OBJECT
    V_LINK(TpdCountry, Country)
    V_LINK(TpdCity, City)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString CountryName READ CountryName)
    Q_PROPERTY(QString CityName READ CityName)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    ORG_PARAM(WholeName, "OrgName")
    ORG_PARAM(UNN, "UNN")
    ORG_PARAM(OKPO, "OKPO")
    ORG_PARAM(ZipCode, "ZipCode")
    ORG_PARAM(MailAddress, "MailAddress")
    ORG_PARAM(PhoneFax, "PhoneFax")
    ORG_PARAM(Email, "Email")
    ORG_PARAM(InfoContakt1, "InfoContakt")
    ORG_PARAM(InfoContakt2, "InfoContakt2")
    ORG_PARAM(InfoContakt3, "InfoContakt3")
    ORG_PARAM(InfoContakt4, "InfoContakt4")
    ORG_PARAM(Licence, "Licence")
public:
    Q_INVOKABLE explicit TpdOrg(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    ~TpdOrg() override;

    QString Name() const { return m_name; }
    // Stored upper-cased and trimmed; a held reference loads the organisation of that name.
    void SetName(const QString &Value);
    QString CountryName() { return Country()->Name(); }
    QString CityName() { return City()->Name(); }
    // A plain code: never a lookup, never checked.
    void SetKod(const QString &Value) { StoreKod(Value); }
    void CheckKod() override {}

    TpdOrgTreeRefList *TreeRefs();
    TpdOrgParamsValuesList *ParamsValues();
    // The values of organisation OrgID as ParamsValues holds them, in a list of AOwner.
    static TpdOrgParamsValuesList *CreateParamsValues(TFWObject *AOwner, TObjectID OrgID);
    QString ParamValue(const QString &Code);
    void SetParamValue(const QString &Code, const QString &Value);

    bool LoadByKod(const QString &Kod);
    bool LoadByName(const QString &Name);
    static TpdOrg *CreateByKod(TFWObject *AOwner, const QString &Kod);
    static bool IsNameUnique(TDMSession *Session, const QString &Name, TObjectID ExceptID);

    // Its bank accounts (none in the deleted state) and its people, read on
    // first use under the session, so that saving the organisation leaves them.
    TpdOrgBankAccList *BankAccs();
    TpdPeopleList *PeopleList();

    void GetKodValue(QVariant &Value) const override { Value = QVariantList{m_name, Kod()}; }
    void SetKodValue(const QVariant &Value) override { SetName(Value.toString()); }
    bool LoadByKodValue(const QVariant &Value) override;
    bool GetPropertyCaption(const QString &PropName, QString &Caption) const override;
    // Its tree links, bank accounts and parameter values go first; a refused
    // delete of an imported organisation keeps them all.
    void Delete() override;
    void CopyChildren(TPDObject *Source, const QMetaObject *TypeInfo, bool SkipLists, bool AsNew) override;
    void GetDisplayName(QString &Name) const override { Name = m_name; }
    int GetTreeNum() const override { return 6001; }

private:
    IDMOrg *OrgMapper();

    QString m_name;
    TpdOrgTreeRefList *m_treeRefs = nullptr;
    TpdOrgParamsValuesList *m_paramsValues = nullptr;
    // Owned by the session, which may free them first.
    QPointer<TpdOrgBankAccList> m_bankAccs;
    QPointer<TpdPeopleList> m_peopleList;
};

class TpdOrgList : public TPDListT<TpdOrg>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdOrgList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdOrgList *CreateByTree(TFWObject *AOwner, TpdOrgTree *Node);
    static TpdOrgList *CreateByPdrId(TFWObject *AOwner, TObjectID PdrID);
};

// ---- links, configuration rows and values

class IDMOrgTreeRef
{
public:
    virtual ~IDMOrgTreeRef() = default;
    virtual void SelectByNodeCode(int Code) = 0;
    virtual void SelectByOrg(TObjectID OrgID) = 0;
    virtual void SelectByOrgKodAndNodeName(const QString &Kod, const QString &Name) = 0;
};

class TpdOrgTreeRef : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(TpdOrgTree *OrgTree READ OrgTree)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(qint64 OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(qint64 TreeID READ TreeID WRITE SetTreeID)
    Q_PROPERTY(QString OrgTreeName READ OrgTreeName)
    Q_PROPERTY(QStringList OrgTreeParams READ OrgTreeParams)
public:
    Q_INVOKABLE explicit TpdOrgTreeRef(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    TpdOrgTree *OrgTree() { return GetLinkedObject(m_tree.Ptr(), m_treeID); }
    // In an organisation's own list, that organisation.
    TpdOrg *Org();
    qint64 OrgID() const;
    qint64 TreeID() const { return m_tree.Get() ? m_tree.Get()->GetID() : m_treeID; }
    void SetOrgID(qint64 Value);
    void SetTreeID(qint64 Value);
    QString OrgTreeName() { return OrgTree()->Name(); }
    QStringList OrgTreeParams() { return OrgTree()->Params(); }

    void GetKodValue(QVariant &Value) const override;
    bool LoadByKodValue(const QVariant &Value) override;

private:
    TpdOrg *owningOrg() const;

    qint64 m_orgID = 0, m_treeID = 0;
    TLinkCache<TpdOrg> m_org;
    TLinkCache<TpdOrgTree> m_tree;
};

class TpdOrgTreeRefList : public TPDListT<TpdOrgTreeRef>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdOrgTreeRefList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdOrgTreeRefList *CreateByOrg(TFWObject *AOwner, TObjectID OrgID);
};

class TpdOrgParamsAndTree : public TPDObject
{
    Q_OBJECT
    V_LINK(TpdOrgParams, OrgParams)
    V_LINK(TpdOrgTree, OrgTree)
    V_INT(FlOb)
    V_INT(FlUniq)
public:
    Q_INVOKABLE explicit TpdOrgParamsAndTree(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    void CheckFilled() const;
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TpdOrgParamsAndTreeList : public TPDListT<TpdOrgParamsAndTree>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdOrgParamsAndTreeList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdOrgParamsValues : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 OrgParamsID READ OrgParamsID WRITE SetOrgParamsID)
    Q_PROPERTY(TpdOrgParams *OrgParams READ OrgParams)
    Q_PROPERTY(qint64 OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdOrg *Org READ Org)
    V_STR(Fvalue)
    V_ID(FvalueID)
    V_STR(InsertUser)
    V_STR(CommitUser)
    Q_PROPERTY(int IsClosed READ IsClosed WRITE SetIsClosed)
public:
    Q_INVOKABLE explicit TpdOrgParamsValues(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    // The loaded parameter is followed: copied into another database it gives its identifier there.
    qint64 OrgParamsID() const { return m_params.Get() ? m_params.Get()->GetID() : m_paramsID; }
    void SetOrgParamsID(qint64 Value);
    TpdOrgParams *OrgParams() { return GetLinkedObject(m_params.Ptr(), m_paramsID); }
    qint64 OrgID() const { return m_org.Get() ? m_org.Get()->GetID() : m_orgID; }
    void SetOrgID(qint64 Value);
    // Never copied along with a value: the organisation copies its values.
    TpdOrg *Org();
    int IsClosed() const { return m_CommitUser.isEmpty() ? 0 : 1; }
    // While idle: closing names the logged-in user, opening clears the name.
    void SetIsClosed(int Value);
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral("$Revision:1.0$"); }

private:
    qint64 m_paramsID = 0, m_orgID = 0;
    TLinkCache<TpdOrgParams> m_params;
    TLinkCache<TpdOrg> m_org;
};

class TpdOrgParamsValuesList : public TPDListT<TpdOrgParamsValues>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdOrgParamsValuesList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
