#pragma once
// The works (services) the enterprise services sell, their types, the price
// types of the contracts' agreed prices, the quantity discounts of works and the
// discounts granted to client organisations.
#include "fin_pd_discount_type.h"
#include "sprstd_pd_base_nsi.h"
#include "sprstd_pd_ediz.h"
#include "sprstd_pd_org.h"

class TpdFinEntDiscountRefList;

// Which discounts the works of a type take.
class TpdFinEntTypeRaboty : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Name)
    V_LINK_AS(TpdFinDiscountType, FinDiscountType, FinDiscountTypeId)
    V_INT(Discount1)
    V_INT(Discount2)
    V_INT(Extra)
public:
    Q_INVOKABLE explicit TpdFinEntTypeRaboty(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinEntTypeRabotyList : public TPDListT<TpdFinEntTypeRaboty>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntTypeRabotyList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFinEntRaboty : public TpdBaseNsi
{
    Q_OBJECT
    V_LINK_AS(TpdEDIZ, Ediz, EdizId)
    V_STR(ShortName)
    V_STR(Name)
    V_INT(IsReg)
    V_LINK_AS(TpdFinEntTypeRaboty, FinEntTypeRaboty, FinEntTypeRabotyId)
    Q_PROPERTY(TpdFinEntDiscountRefList *DiscountRefs READ DiscountRefs)
public:
    Q_INVOKABLE explicit TpdFinEntRaboty(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    // The work's quantity discounts, read on first use and kept.
    TpdFinEntDiscountRefList *DiscountRefs();
    // The code of a work is taken as typed.
    void CheckKod() override {}
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    TpdFinEntDiscountRefList *m_discountRefs = nullptr;
};

class TpdFinEntRabotyList : public TPDListT<TpdFinEntRaboty>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntRabotyList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// A discount of a work from a quantity on; its type's Percent is the discount.
class TpdFinEntDiscountRef : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdFinDiscountType, FinDiscountType, FinDiscountTypeId)
    V_LINK_AS(TpdFinEntRaboty, FinEntRaboty, FinEntRabotyId)
    V_FLOAT(Kol)
public:
    Q_INVOKABLE explicit TpdFinEntDiscountRef(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TpdFinEntDiscountRefList : public TPDListT<TpdFinEntDiscountRef>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntDiscountRefList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFinEntTypeCost : public TpdBaseNsi
{
    Q_OBJECT
    Q_PROPERTY(TPickObject *TypeCost READ TypeCost)
    Q_PROPERTY(int TypeCostIndex READ TypeCostIndex WRITE SetTypeCostIndex)
    V_STR(Name)
    V_STR(Info)
    V_FLOAT(PercentUp)
    V_INT(IsBase)
    V_LINK_AS(TpdOrgTree, OrgTree, OrgTreeId)
    V_INT(RoundTo)
public:
    Q_INVOKABLE explicit TpdFinEntTypeCost(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    static const QStringList &TypeCostNames();
    TPickObject *TypeCost();
    int TypeCostIndex() const { return m_typeCostPick ? m_typeCostPick->ValueIndex() : m_typeCost; }
    void SetTypeCostIndex(int Value);
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    int m_typeCost = 0;
    TPickObject *m_typeCostPick = nullptr;
};

class TpdFinEntTypeCostList : public TPDListT<TpdFinEntTypeCost>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntTypeCostList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// A discount granted to a client, checked now and then against the client's
// turnover of the filter bar's period.
class TpdFinEntOrgDiscount : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_FLOAT(Percent)
    V_FLOAT(PsumMonth)
    V_LINK_AS(TpdFinDiscountType, FinDiscountType, FinDiscountTypeId)
    V_FLOAT(Coefficient)
    V_LINK_AS(TpdOrgTree, OrgTree, OrgTreeId)
    Q_PROPERTY(TPickObject *IsActive READ IsActive)
    Q_PROPERTY(int IsActiveIndex READ IsActiveIndex WRITE SetIsActiveIndex)
    V_DATE(DatBeg)
    V_DATE(DatEnd)
public:
    Q_INVOKABLE explicit TpdFinEntOrgDiscount(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    enum { daOff = 0, daOn = 1, daMore = 2, daLess = 3 };
    static const QStringList &IsActiveNames();
    TPickObject *IsActive();
    int IsActiveIndex() const { return m_isActivePick ? m_isActivePick->ValueIndex() : m_isActive; }
    void SetIsActiveIndex(int Value);
    // For a discount that is on, of a client: compares the granted type with
    // the one the client's turnover of the period reaches, and keeps the
    // turnover and the period; saved keeping the modified mark.
    void CheckByTurnover();
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    int m_isActive = 0;
    TPickObject *m_isActivePick = nullptr;
};

class TpdFinEntOrgDiscountList : public TPDListT<TpdFinEntOrgDiscount>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntOrgDiscountList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
