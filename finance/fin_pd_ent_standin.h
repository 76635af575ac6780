/*
 * Declares persistent records whose fields come mostly from property macros, with a typed list
 * class beside each record type. Records refer to one another by linked ids: a price line leads to
 * a work, the work to its unit and type, and the type to a discount type. The order alone has
 * hand-written setters, because changing one of its amounts can change others. Its virtual members
 * let a descendant replace the discount and actual-date behaviour without touching that chain.
 */
#pragma once
// The least of the orders, works, price lists and discount books that the
// service orders and accounts documents read: their tables and columns as
// the books keep them, with only the rules the documents depend on (the
// order's amounts). The books' own windows and rules live with the books.
#include "flow_pd_doc_numdat.h"
#include "sprstd_pd_base_nsi.h"
#include "sprstd_pd_ediz.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_pdr.h"
#include "sprstd_pd_people.h"
#include "fin_pd_contract.h"

// A kind of discount with its percentage.
class TpdFinDiscountType : public TpdBaseNsi
{
    Q_OBJECT
    Q_PROPERTY(TPickObject *DiscountType READ DiscountType)
    V_STR(Description)
    V_FLOAT(Percent)
    V_FLOAT(PSum)
    V_ID(OrgTreeId)
public:
    Q_INVOKABLE explicit TpdFinDiscountType(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    // "", "Клиентам", "На заказ", "На тираж", "Наценка".
    TPickObject *DiscountType();

private:
    // Null until DiscountType() is first called, which builds the choices with this object as
    // owner and returns the same pointer afterwards.
    TPickObject *m_kind = nullptr;
};

class TpdFinDiscountTypeList : public TPDListT<TpdFinDiscountType>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinDiscountTypeList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// A type of work, linked to one kind of discount. Its three integer fields are plain stored values
// on which nothing here acts.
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
};

class TpdFinEntTypeRabotyList : public TPDListT<TpdFinEntTypeRaboty>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntTypeRabotyList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// A work that can be sold. Its unit and type are links, so price lines and quantity discounts need
// only refer to the work.
class TpdFinEntRaboty : public TpdBaseNsi
{
    Q_OBJECT
    V_LINK_AS(TpdEDIZ, Ediz, EdizId)
    V_STR(ShortName)
    V_STR(Name)
    V_INT(IsReg)
    V_LINK_AS(TpdFinEntTypeRaboty, FinEntTypeRaboty, FinEntTypeRabotyId)
public:
    Q_INVOKABLE explicit TpdFinEntRaboty(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
};

class TpdFinEntRabotyList : public TPDListT<TpdFinEntRaboty>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntRabotyList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// A price list of a department from a start date.
class TpdFinEntPriceDoc : public TpdFlowDocDatNum
{
    Q_OBJECT
    V_DATE(DatBeg)
    V_LINK_AS(TpdPdr, Pdr, PdrId)
public:
    Q_INVOKABLE explicit TpdFinEntPriceDoc(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}
    // Defined out of line because the line class is declared further down, and its
    // staticMetaObject can't be named before that.
    const QMetaObject *GetLineClass() const override;
};

class TpdFinEntPriceDocList : public TPDListT<TpdFinEntPriceDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntPriceDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// One work's price within a price list. The three amounts are independent stored fields here:
// setting the price or the percentage does not recompute the VAT.
class TpdFinEntPriceLine : public TpdFlowLineDatNum
{
    Q_OBJECT
    V_LINK_AS(TpdFinEntRaboty, FinEntRaboty, FinEntRabotyId)
    V_FLOAT(CostNde)
    V_FLOAT(PercentNds)
    V_FLOAT(PsumNds)
public:
    Q_INVOKABLE explicit TpdFinEntPriceLine(TFWObject *AOwner = nullptr) : TpdFlowLineDatNum(AOwner) {}
    // The counterpart of GetLineClass(): the two overrides tie document and line together by
    // metaobject, so a change of either class must be made in both. It can be inline because the
    // document class is already complete at this point.
    const QMetaObject *GetDocClass() const override { return &TpdFinEntPriceDoc::staticMetaObject; }
};

class TpdFinEntPriceLineList : public TPDListT<TpdFinEntPriceLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntPriceLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// A discount granted to a client organisation.
class TpdFinEntOrgDiscount : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_FLOAT(Percent)
    V_FLOAT(PsumMonth)
    V_LINK_AS(TpdFinDiscountType, FinDiscountType, FinDiscountTypeId)
    V_FLOAT(Coefficient)
    V_ID(OrgTreeId)
    V_INT(IsActiveIndex)
    V_DATE(DatBeg)
    V_DATE(DatEnd)
public:
    Q_INVOKABLE explicit TpdFinEntOrgDiscount(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TpdFinEntOrgDiscountList : public TPDListT<TpdFinEntOrgDiscount>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntOrgDiscountList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// A quantity discount of a work.
class TpdFinEntDiscountRef : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdFinDiscountType, FinDiscountType, FinDiscountTypeId)
    V_LINK_AS(TpdFinEntRaboty, FinEntRaboty, FinEntRabotyId)
    V_FLOAT(Kol)
public:
    Q_INVOKABLE explicit TpdFinEntDiscountRef(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

// Holds the quantity discounts as separate records, so one work may have several, each with its
// own Kol and discount type.
class TpdFinEntDiscountRefList : public TPDListT<TpdFinEntDiscountRef>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntDiscountRefList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// A customer's order for services. Its amounts other than the price are
// rounded to FIN_ENT_ROUND_ORDER decimals.
class TpdFinOrder : public TpdFlowDocDatNum
{
    Q_OBJECT
    V_DATETIME(DatEnd)
    Q_CLASSINFO("Type.DatSettling", "TDateTime")
    Q_PROPERTY(double DatSettling READ DatSettling WRITE SetDatSettling)
    Q_PROPERTY(qint64 OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdOrg *Org READ Org)
    V_LINK(TpdPeople, Employes)
    V_LINK(TpdContract, Contract)
    V_STR(Folder)
    V_STR(Rem)
    Q_PROPERTY(double Discount READ Discount WRITE SetDiscount)
    Q_PROPERTY(double PSumPrice READ PSumPrice WRITE SetPSumPrice)
    Q_PROPERTY(double PSumDiscount READ PSumDiscount WRITE SetPSumDiscount)
    Q_PROPERTY(double PSumOpl READ PSumOpl WRITE SetPSumOpl)
    Q_PROPERTY(double PSumForDiscount READ PSumForDiscount WRITE SetPSumForDiscount)
    Q_PROPERTY(double PSumForDiscountCalc READ PSumForDiscountCalc WRITE SetPSumForDiscountCalc)
    V_INT(X)
    Q_PROPERTY(double PSumPaid READ PSumPaid WRITE SetPSumPaid)
    V_STR(ClientName)
    V_STR(ClientPhone)
    V_LINK(TpdEmployes, Member)
    V_DATETIME(DatPlan)
    Q_CLASSINFO("Type.DatFakt", "TDateTime")
    Q_PROPERTY(double DatFakt READ DatFakt WRITE SetDatFakt)
    V_STR(PlanTime)
    Q_PROPERTY(double PSumDolg READ PSumDolg)
    V_LINK_AS(TpdPdr, Pdr, PdrId)
public:
    Q_INVOKABLE explicit TpdFinOrder(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}

    // The id comes from the cached organisation when one is loaded, and from the stored number
    // otherwise. Code in this class should call OrgID() instead of reading m_orgID, which need not
    // be the current value while an object is cached.
    qint64 OrgID() const { return m_org.Get() ? m_org.Get()->GetID() : m_orgID; }
    // A new customer has none of the old one's people, and its own discount.
    void SetOrgID(qint64 Value);
    // Resolves the link through the cache and the stored id, so it isn't const, unlike OrgID().
    TpdOrg *Org() { return GetLinkedObject(m_org.Ptr(), m_orgID); }
    double DatSettling() const { return m_datSettling; }
    // Settled: paid in full.
    void SetDatSettling(double Value);
    double Discount() const { return m_discount; }
    // Virtual so that a descendant can change how a percentage is applied. An override that skips
    // this version must itself update the discount amount, since the sum to pay follows from that
    // amount.
    virtual void SetDiscount(double Value);
    double DatFakt() const { return m_datFakt; }
    // Stores the date and nothing more; unlike the settlement date it leaves the amounts alone. An
    // override can add effects.
    virtual void SetDatFakt(double Value) { SetDateField(m_datFakt, Value); }
    // Called by SetOrgID after the customer changes and the contact person is reset. It does
    // nothing at this level; a descendant overrides it to find the new customer's discount.
    virtual void RecalcDiscount() {}
    double PSumPrice() const { return m_psumPrice; }
    // The price is stored as given, without order rounding; rounding first happens when the sum to
    // pay is derived from it.
    void SetPSumPrice(double Value);
    double PSumDiscount() const { return m_psumDiscount; }
    void SetPSumDiscount(double Value);
    double PSumOpl() const { return m_psumOpl; }
    // The end of the chain: it rounds and stores but triggers nothing further, so the price,
    // discount and settlement setters can all call it or SetPSumPaid without looping.
    void SetPSumOpl(double Value) { setRounded(m_psumOpl, Value); }
    double PSumForDiscount() const { return m_psumForDiscount; }
    // This and the calculated variant below are only rounded and stored; no other amount in this
    // class is derived from them.
    void SetPSumForDiscount(double Value) { setRounded(m_psumForDiscount, Value); }
    double PSumForDiscountCalc() const { return m_psumForDiscountCalc; }
    void SetPSumForDiscountCalc(double Value) { setRounded(m_psumForDiscountCalc, Value); }
    double PSumPaid() const { return m_psumPaid; }
    // Can be set directly for a part payment. Setting a new settlement date later overwrites it
    // with the full sum to pay.
    void SetPSumPaid(double Value) { setRounded(m_psumPaid, Value); }
    double PSumDolg() const;

    // A new number, the work date and no folder.
    void AssignAsNew(TPDObject *Source) override;

protected:
    // The number of decimals is read from the settings on each call, so a changed setting affects
    // later calculations but not amounts already stored.
    double roundOrder(double Value) const;
    // Rounds before storing, so the result tells whether the rounded value was stored as a change.
    // Callers use it to decide whether dependent amounts need recalculating.
    bool setRounded(double &Field, double Value);

private:
    // The stored id and the cached object describe one link. They are changed together through
    // SetLinkedID, so assigning m_orgID alone could leave OrgID() returning the old customer.
    qint64 m_orgID = 0;
    TLinkCache<TpdOrg> m_org;
    double m_datSettling = 0, m_datFakt = 0, m_discount = 0;
    // Apart from the price, these are written through setRounded. Assigning one directly would
    // skip both the rounding and the recalculation that hangs on its setter.
    double m_psumPrice = 0, m_psumDiscount = 0, m_psumOpl = 0, m_psumForDiscount = 0, m_psumForDiscountCalc = 0,
           m_psumPaid = 0;
};

class TpdFinOrderList : public TPDListT<TpdFinOrder>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinOrderList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
