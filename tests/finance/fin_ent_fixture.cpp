/*
 * Writes the books that service orders are priced from, one small record maker per kind, and then
 * the orders themselves. The identifiers chain: a discount type goes into a work type, that into a
 * work, and the work into price lists and order lines, so a test makes them in that order. SetUp
 * adds two departments, pdrA and pdrB, for price lists and orders to belong to.
 */
#include "fin_ent_fixture.h"

namespace finfx {

void EntTest::SetUp()
{
    MoneyTest::SetUp();
    // Departments the finance tables leave alone; nothing refers to them now.
    exec(QStringLiteral("delete from pdr"));
    pdrA = department(QStringLiteral("A"));
    pdrB = department(QStringLiteral("B"));
    session->Commit();
}

TObjectID EntTest::discountType(int Kind, double Percent, double PSum)
{
    TpdFinDiscountType t(session);
    t.DiscountType()->SetValueIndex(Kind);
    t.SetPercent(Percent);
    t.SetPSum(PSum);
    t.SetModified(true);
    t.Save();
    return t.GetID();
}

TObjectID EntTest::workType(TObjectID DiscountType, int Discount1, int Discount2, int Extra)
{
    TpdFinEntTypeRaboty t(session);
    t.SetFinDiscountTypeId(DiscountType);
    t.SetDiscount1(Discount1);
    t.SetDiscount2(Discount2);
    t.SetExtra(Extra);
    t.SetModified(true);
    t.Save();
    return t.GetID();
}

TObjectID EntTest::work(TObjectID Type, const QString &ShortName)
{
    TpdFinEntRaboty w(session);
    w.SetFinEntTypeRabotyId(Type);
    w.SetShortName(ShortName);
    // ShortName W1 gives the full name Работа W1.
    w.SetName(QStringLiteral("Работа ") + ShortName);
    w.Save();
    return w.GetID();
}

TObjectID EntTest::department(const QString &Name)
{
    TpdPdr p(session);
    p.SetName(Name);
    p.Save();
    return p.GetID();
}

// Saves the document first, because the line stores its identifier, and returns the document's
// identifier rather than the line's.
TObjectID EntTest::price(TObjectID Pdr, TDateTime DatBeg, TObjectID Work, double CostNde, double PercentNds)
{
    TpdFinEntPriceDoc d(session);
    d.SetProcessStatusID(TpdFlowDoc::psClosed);
    d.SetPdrId(Pdr);
    d.SetDatBeg(DatBeg);
    d.SetDat(DatBeg);
    d.Save();
    TpdFinEntPriceLine l(session);
    l.SetDocId(d.GetID());
    l.SetFinEntRabotyId(Work);
    l.SetCostNde(CostNde);
    l.SetPercentNds(PercentNds);
    l.Save();
    return d.GetID();
}

std::unique_ptr<TpdFinEntOrder> EntTest::order(TObjectID Org, TDateTime Dat, TObjectID Pdr)
{
    auto o = std::make_unique<TpdFinEntOrder>(session);
    o->SetProcessStatusID(TpdFlowDoc::psInWork);
    {
        // As the order window stores them, without the client's rules.
        TPDLoadingGuard typed(o.get());
        o->SetOrgID(Org);
    }
    // The guard has ended, so the date and the department are set with the object no longer in its
    // loading state.
    o->SetDat(Dat);
    o->SetPdrId(Pdr);
    o->SetNum(15);
    o->SetModified(true);
    o->Save();
    return o;
}

TObjectID EntTest::orderLine(TObjectID Order, TObjectID Work, double Kol, const QString &Info)
{
    TpdFinEntAccountsLine l(session);
    l.SetFinOrderId(Order);
    l.SetFinEntRabotyId(Work);
    l.SetKol(Kol);
    l.SetInfo(Info);
    l.Save();
    return l.GetID();
}

} // namespace finfx
