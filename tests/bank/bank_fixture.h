#pragma once
// The money fixture (RUB national, USD, the own organisation, the process
// statuses) with the bank tables, the program's scripts and makers of the
// bank documents the tests start from.
#include "bank_pd_doc.h"
#include "bank_pd_money_doc.h"
#include "bank_pd_money_line.h"
#include "fin_money_fixture.h"

namespace bankfx {

// Every bank table, in the order their keys need them.
QList<const QMetaObject *> bankClasses();
// The finance and bank tables in a new database; commits.
void createBankDatabase(TSDSession *Session);
using finfx::orgParam;

class BankTest : public finfx::MoneyTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    static void wipeBank(TSDSession *Session);

    // A saved process of code Kod for documents of class PDSClass.
    TObjectID bankProcess(const QString &Kod, const QString &PDSClass);
    // A saved order of Summa in RUB under Process, in status Status.
    TObjectID order(const QString &Num, double Summa, TObjectID Process, qint64 Status = TpdFlowDoc::psClosed);
    // A money document on the table the bank documents make, in Status.
    TObjectID moneyDoc(qint64 Status);
    // A saved statement of the account Acc dated Day.
    TpdBankMoneyDoc *statement(TObjectID Acc, int Day);

    TObjectID ownAcc = 0; // the own organisation's RUB account
};

} // namespace bankfx
