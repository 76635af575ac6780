#pragma once
// The finance fixture with the rental tables, and makers of the rental
// records the tests start from, written through the program's own classes:
// buildings, rooms, purposes, rent contracts kept in step with their finance
// contracts, and the business process of rent invoices.
#include "fin_money_fixture.h"
#include "jkk_pd_generator_acc_rent_doc.h"

namespace rentfx {

// Every rental table, in the order their keys need them.
QList<const QMetaObject *> rentalClasses();
// The rental tables in a database that has the finance ones; commits.
void createRentalTables(TSDSession *Session);

class RentalTest : public finfx::MoneyTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    static TDateTime date(int Day, int Month, int Year = 2024) { return dt::encodeDate(Year, Month, Day); }
    TObjectID building(const QString &Adress, double Koef = 1);
    TObjectID room(TObjectID Building, const QString &Num, double NormSpace);
    TObjectID purpose(const QString &Name, double Cost1m2, TObjectID Currency = 0);
    // A rent contract of Org in the building over Beg..End with one line per
    // (room, purpose), its totals and finance contract made as the dialog
    // does; saved. Owned by the session.
    TpdJkkContractDoc *rentContract(TObjectID Org, TObjectID Building, TDateTime Beg, TDateTime End,
                                    const QList<QPair<TObjectID, TObjectID>> &Lines);
    // A unit of measure, a service of the works book measured in it, the
    // service offered in a building and taken under a rent contract.
    TObjectID unit(const QString &NameShort);
    TObjectID service(const QString &Name, TObjectID Unit);
    void offer(TObjectID Building, TObjectID Service);
    void take(TpdJkkContractDoc *C, TObjectID Service, double Quantity = 0);
    // The business process of rent invoices (with a task, so that closing
    // may open a debt) numbered by a yearly numerator; committed.
    TObjectID rentProcess();
    // Names the dialog form of a process in its row.
    void dialogOf(TObjectID Process, const QString &Form);
    int count(const QString &Table, const QString &Where = QStringLiteral("0=0"));

private:
    static void wipeRental(TSDSession *Session);
};

} // namespace rentfx
