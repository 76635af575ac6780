#pragma once
// The books the service windows price their works from: a department, a
// kind of service, works, and a closed price list of the department.
#include "fin_pd_ent_price.h"
#include "fin_pd_ent_works.h"
#include "sprstd_pd_pdr.h"

namespace finfx {

inline TObjectID servicePdr(TFWObject *Session, const QString &Name)
{
    TpdPdr p(Session);
    p.SetName(Name);
    p.Save();
    return p.GetID();
}

inline TObjectID serviceType(TFWObject *Session, const QString &Kod, const QString &Name)
{
    TpdFinEntTypeRaboty t(Session);
    t.SetKod(Kod);
    t.SetName(Name);
    t.SetModified(true);
    t.Save();
    return t.GetID();
}

inline TObjectID serviceWork(TFWObject *Session, TObjectID Type, const QString &Name, int IsReg = 1)
{
    TpdFinEntRaboty w(Session);
    w.SetFinEntTypeRabotyId(Type);
    w.SetShortName(Name);
    w.SetName(Name);
    w.SetIsReg(IsReg);
    w.Save();
    return w.GetID();
}

// A closed price list of Pdr from Dat with one price of Work, 20% VAT; its identifier.
inline TObjectID servicePrice(TFWObject *Session, TObjectID Pdr, TDateTime Dat, TObjectID Work, double CostNde)
{
    TpdFinEntPriceDoc d(Session);
    d.SetProcessStatusID(TpdFlowDoc::psClosed);
    d.SetPdrId(Pdr);
    d.SetDatBeg(Dat);
    d.SetDat(Dat);
    d.Save();
    TpdFinEntPriceLine l(Session);
    l.SetDocId(d.GetID());
    l.SetFinEntRabotyId(Work);
    l.SetCostNde(CostNde);
    l.SetPercentNds(20);
    l.Save();
    return d.GetID();
}

} // namespace finfx
