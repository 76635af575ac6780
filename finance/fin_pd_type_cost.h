/*
 * Models one price record and the query that finds such records by currency, price type and
 * service. The record keeps its currency and its service each as a number plus a cached object;
 * the identifier getters prefer the cached object, and the object getters start from the number.
 * All changes to these two links pass through the identifier setters, which hand number and cache
 * to SetLinkedID together.
 */
#pragma once
// The finance module's price types ("Типы цен"), and the price of a service
// for a price type in a currency ("Расценки за услуги").
#include "fin_pd_services.h"

class TpdFinTypeCost : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Name)
public:
    Q_INVOKABLE explicit TpdFinTypeCost(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinTypeCostList : public TPDListT<TpdFinTypeCost>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinTypeCostList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// Reached by the list's Create under its class name given as a string, so renaming the interface
// means changing that string too.
class IdmFinUslugiCost
{
public:
    virtual ~IdmFinUslugiCost() = default;
    virtual void OpenAllCosts() = 0;
    virtual void OpenByKeys(TObjectID CurrencyID, TObjectID TypeCostID, TObjectID UslugiID) = 0;
};

class TpdFinUslugiCost : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(double CostCur READ CostCur WRITE SetCostCur)
    Q_PROPERTY(qint64 CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency WRITE SetCurrency)
    V_LINK_AS(TpdFinTypeCost, TypeCost, TypeCostId)
    Q_PROPERTY(qint64 UslugiId READ UslugiId WRITE SetUslugiId)
    Q_PROPERTY(TpdFinUslugi *Uslugi READ Uslugi WRITE SetUslugi)
public:
    Q_INVOKABLE explicit TpdFinUslugiCost(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    double CostCur() const { return m_costCur; }
    // Compared exactly: a price is never rounded here.
    void SetCostCur(double Value) { storeIfChanged(m_costCur, Value, false, m_costCur == Value); }
    // A cached object's own identifier wins over m_currencyId; the number counts only while
    // nothing is cached. Reading the identifier loads nothing.
    qint64 CurrencyId() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyId; }
    void SetCurrencyId(qint64 Value) { SetLinkedID(m_currencyId, m_currency.Ptr(), Value); }
    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyId); }
    // Only the identifier is passed on, not the object; null becomes 0.
    void SetCurrency(TpdCurrency *Value) { SetCurrencyId(Value ? Value->GetID() : 0); }
    // The same precedence as in CurrencyId: cached object first, stored number otherwise.
    qint64 UslugiId() const { return m_uslugi.Get() ? m_uslugi.Get()->GetID() : m_uslugiId; }
    void SetUslugiId(qint64 Value) { SetLinkedID(m_uslugiId, m_uslugi.Ptr(), Value); }
    TpdFinUslugi *Uslugi() { return GetLinkedObject(m_uslugi.Ptr(), m_uslugiId); }
    void SetUslugi(TpdFinUslugi *Value) { SetUslugiId(Value ? Value->GetID() : 0); }
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    double m_costCur = 0;
    // Change these only together with their caches below, through SetLinkedID: a number altered
    // alone stays hidden behind a cached object.
    qint64 m_currencyId = 0, m_uslugiId = 0;
    TLinkCache<TpdCurrency> m_currency;
    TLinkCache<TpdFinUslugi> m_uslugi;
};

class TpdFinUslugiCostList : public TPDListT<TpdFinUslugiCost>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinUslugiCostList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The prices of a service for a price type in a currency.
    static TpdFinUslugiCostList *Create(TFWObject *AOwner, TObjectID CurrencyID, TObjectID TypeCostID,
                                        TObjectID UslugiID);
};
