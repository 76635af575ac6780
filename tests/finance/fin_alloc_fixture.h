#pragma once
// The allocation documents on the money fixture: invoices closed into debt
// records on contracts, and allocation documents of any kind that pay them.
#include "fin_money_fixture.h"
#include "fin_pd_kassir_doc.h"
#include "fin_pd_money_doc2_kinds.h"

namespace finfx {

class AllocTest : public MoneyTest
{
protected:
    // The settings the allocation reads start empty.
    void SetUp() override;
    // A closed invoice of Amount on Contract: its debt record (debit by
    // default, credit for what the organisation owes).
    TObjectID invoiceDebt(TObjectID Contract, double Amount, TTypeDK Side = tdkDebet, TObjectID Currency = 0);
    TObjectID rubContract(const QString &Num);
    // An invoice's debt of 1000 on Contract at Fine % a day from FineEnd (0:
    // no penalty period), at most FineMax % a day; with a penalty document,
    // its identifier in FineDoc, when Fined.
    TObjectID fineDebt(TObjectID Contract, double Fine, double FineMax, int FineEnd, bool Fined,
                       TObjectID *FineDoc = nullptr);
    // A saved allocation document of class Kind on Day for the buyer.
    template <class Kind> std::unique_ptr<Kind> doc(const QString &Distrib, int TypeOpl, double Psum, int Day = 5)
    {
        auto d = std::make_unique<Kind>(session);
        initDoc(d.get(), Distrib, TypeOpl, Psum, Day);
        return d;
    }
    void initDoc(TpdFinMoneyDoc2 *D, const QString &Distrib, int TypeOpl, double Psum, int Day);
    // A new line of D that takes the debt Record.
    TpdFinMoneyLine2Org *payLine(TpdFinMoneyDoc2 *D, TObjectID Record);
    // A responsible person (cashier).
    TObjectID employee(const QString &Name);
    double rest(TObjectID Record);
    double invoiced(TObjectID Contract);
    int count(const QString &Table, const QString &Where = QString());
};

} // namespace finfx
