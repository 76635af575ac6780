#pragma once
// Kinds of discount: a percentage granted from an amount on, optionally to
// one group of the counterparty tree. Orders take their discount from them,
// and the discounts of the enterprise services name them.
#include "sprstd_pd_base_nsi.h"
#include "sprstd_pd_org.h"
#include <functional>

// A pick over Names standing on the stored index Index, made once into Pick
// under Owner; choosing a name stores its index through Store.
TPickObject *StoredIndexPick(TFWObject *Owner, TPickObject *&Pick, const QStringList &Names, int Index,
                             const std::function<void(int)> &Store);

class TpdFinDiscountType : public TpdBaseNsi
{
    Q_OBJECT
    Q_PROPERTY(TPickObject *DiscountType READ DiscountType)
    Q_PROPERTY(int DiscountTypeIndex READ DiscountTypeIndex WRITE SetDiscountTypeIndex)
    V_STR(Description)
    V_FLOAT(Percent)
    V_FLOAT(PSum)
    V_LINK_AS(TpdOrgTree, OrgTree, OrgTreeId)
public:
    Q_INVOKABLE explicit TpdFinDiscountType(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}

    static const QStringList &DiscountTypeNames();
    // The kind as a pick over DiscountTypeNames, made on first use.
    TPickObject *DiscountType();
    int DiscountTypeIndex() const { return m_discountTypePick ? m_discountTypePick->ValueIndex() : m_discountType; }
    void SetDiscountTypeIndex(int Value);

private:
    int m_discountType = 0;
    TPickObject *m_discountTypePick = nullptr;
};

class TpdFinDiscountTypeList : public TPDListT<TpdFinDiscountType>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinDiscountTypeList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
