#pragma once
// The finance fixture with money: the national currency RUB (constant
// CURRENCY, rate 1) and USD, the own organisation (constant ORG), the
// process statuses, and makers of debt records and of money documents with
// lines that pay them, written through the program's own classes.
#include "fin_fixture.h"
#include "fin_pd_money_doc.h"
#include "fin_test_invoice.h"

namespace finfx {

class MoneyTest : public FinanceTest
{
protected:
    void SetUp() override;

    static TDateTime day(int Day) { return dt::encodeDate(2024, 3, Day); }
    // A rate of Currency from Day on.
    void rate(TObjectID Currency, int Day, double Kurs);
    // A stored debt record, as a closed document leaves it.
    TObjectID debt(TTypeDK Side, double Amount, TObjectID Org, TObjectID Currency = 0, TObjectID Contract = 0,
                   TObjectID Parent = 0, int Day = 1);
    // A saved money document posted on Day with one line paying Record
    // (In - Out), made against the balance Seen; the line's identifier.
    TObjectID pay(TObjectID Record, double In, double Out = 0, int Day = 2, double Seen = 0);
    // A process of the finance documents.
    TObjectID process(const QString &Kod, TObjectID TaskID = 0);
    // A saved invoice of Org in RUB under Process.
    TpdFinTestInvoice *invoice(TObjectID Org, TObjectID Process = 0);
    // One value of a query in this session's transaction.
    QVariant value(const QString &Sql);
    // The stored record, read afresh.
    std::unique_ptr<TpdMoneyControl> record(TObjectID ID);

    TObjectID rub = 0, usd = 0, own = 0, buyer = 0;
};

} // namespace finfx
