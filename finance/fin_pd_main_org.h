#pragma once
// The user's own organisations (main_org): an organisation of the
// counterparty book with its trading defaults; at most one row for each.
#include "sprstd_pd_currency.h"
#include "sprstd_pd_org.h"

class IDMMainOrg
{
public:
    virtual ~IDMMainOrg() = default;
    // Another row (key not ExceptID) is of the organisation.
    virtual bool OrgTaken(TObjectID OrgID, TObjectID ExceptID) = 0;
};

class TpdMainOrg : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_INT(StorageNum)
    V_INT(UseNds)
    V_LINK(TpdCurrency, Currency)
    V_INT(TypeMessage)
    V_STR(NumPrice)
    V_STR(NumPriceOpt)
    V_FLOAT(Course)
    V_INT(Dostavka)
    V_INT(UseVed)
public:
    Q_INVOKABLE explicit TpdMainOrg(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    // Before a row is posted: it names an organisation no other row has.
    void CheckUnique();
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdMainOrgList : public TPDListT<TpdMainOrg>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdMainOrgList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
