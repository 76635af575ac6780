#pragma once
// The rental fixture with what building costs start from: units, services
// offered in a building, leases taking them, an April cost document and
// cost invoices of the buyer.
#include "jkk_pd_costs_doc.h"
#include "rental_fixture.h"

namespace rentfx {

class CostsTest : public RentalTest
{
protected:
    void SetUp() override
    {
        RentalTest::SetUp();
        m2 = unit(QStringLiteral("м2"));
        piece = unit(QStringLiteral("шт"));
        house = building(QStringLiteral("ул. Садовая, 1"), 1);
        exec(QStringLiteral("update jkk_building set ediz_id = %1 where jkk_building_id = %2").arg(m2).arg(house));
        office = purpose(QStringLiteral("Офис"), 10, rub);
        heat = service(QStringLiteral("Отопление"), m2);
        water = service(QStringLiteral("Вода"), m2);
        bins = service(QStringLiteral("Контейнеры"), piece);
        session->ClearCache();
    }

    // A rent contract of the buyer over one room of Area m² taking Services.
    TpdJkkContractDoc *lease(double Area, TDateTime Beg, const QList<TObjectID> &Services, double Quantity = 0)
    {
        const TObjectID r = room(house, QStringLiteral("R%1").arg(++rooms), Area);
        TpdJkkContractDoc *c = rentContract(buyer, house, Beg, date(31, 12), {{r, office}});
        for (TObjectID s : Services)
            take(c, s, Quantity);
        return c;
    }

    // The April cost document of the building, dated Day, with one line of
    // Service costing Total with 20 % VAT inside, spread over Kol.
    TpdJkkCostsDoc *costs(TObjectID Service, double Total, double Kol, int Day = 1)
    {
        auto *d = new TpdJkkCostsDoc(session);
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        d->SetCurrencyId(rub);
        d->SetDat(date(Day, 4));
        d->SetNum(1);
        auto *l = static_cast<TpdJkkCostsLine *>(d->Lines()->New());
        l->SetFinRabotyId(Service);
        l->SetPercentNds(20);
        l->SetPsumSNdsCurr(Total);
        l->SetKol(Kol);
        {
            // The building after the line: choosing it would replace the lines.
            TPDLoadingGuard quiet(d);
            d->SetJkkBuildingId(house);
        }
        d->SetModified(true);
        d->Save();
        return d;
    }

    // An April cost invoice of the buyer under Contract.
    TpdJkkAccountCostsDoc *invoice(TObjectID Contract)
    {
        auto *d = new TpdJkkAccountCostsDoc(session);
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        d->SetCurrencyId(rub);
        d->SetAccDat(date(30, 4));
        d->SetDat(date(1, 5));
        d->SetNum(3);
        d->SetOrgId(buyer);
        d->SetContractId(Contract);
        d->SetJkkBuildingId(house);
        return d;
    }
    TpdJkkAccountCostsLine *lineOf(TpdJkkAccountCostsDoc *D, TObjectID Service)
    {
        auto *l = static_cast<TpdJkkAccountCostsLine *>(D->Lines()->New());
        l->SetFinRabotyId(Service);
        return l;
    }

    TObjectID m2 = 0, piece = 0, house = 0, office = 0, heat = 0, water = 0, bins = 0;
    int rooms = 0;
};

} // namespace rentfx
