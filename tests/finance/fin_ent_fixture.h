#pragma once
// The money fixture with the books of the enterprise services: discount
// types, works and their types, price lists of departments, client and
// quantity discounts, and service orders, written through their classes.
#include "fin_money_fixture.h"
#include "fin_pd_ent_accounts.h"

namespace finfx {

class EntTest : public MoneyTest
{
protected:
    void SetUp() override;

    TObjectID discountType(int Kind, double Percent, double PSum = 0);
    TObjectID workType(TObjectID DiscountType, int Discount1 = 0, int Discount2 = 0, int Extra = 0);
    TObjectID work(TObjectID Type, const QString &ShortName);
    TObjectID department(const QString &Name);
    // A price list of Pdr from DatBeg with one price of Work.
    TObjectID price(TObjectID Pdr, TDateTime DatBeg, TObjectID Work, double CostNde, double PercentNds = 20);
    // A saved order of Org (0: a private client) dated Dat in Pdr.
    std::unique_ptr<TpdFinEntOrder> order(TObjectID Org, TDateTime Dat, TObjectID Pdr);
    // A saved work line of Order.
    TObjectID orderLine(TObjectID Order, TObjectID Work, double Kol, const QString &Info = QString());

    TObjectID pdrA = 0, pdrB = 0;
};

} // namespace finfx
