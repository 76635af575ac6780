// Rent contracts on Firebird: the days of a month a contract covers, which
// contracts run in a month, the rent of a line, the finance contract kept in
// step, and the guarded delete.
#include "rental_fixture.h"

namespace {

using rentfx::RentalTest;

// The numbers are chosen for easy sums: with the building's coefficient 1.1, the rooms of 20 and
// 30 m² are let as 22 and 33 m², at a price of 10 per m².
class RentContract : public RentalTest
{
protected:
    void SetUp() override
    {
        RentalTest::SetUp();
        house = building(QStringLiteral("ул. Садовая, 1"), 1.1);
        r1 = room(house, QStringLiteral("101"), 20);
        r2 = room(house, QStringLiteral("102"), 30);
        office = purpose(QStringLiteral("Офис"), 10, rub);
    }
    TObjectID house = 0, r1 = 0, r2 = 0, office = 0;
};

// RentDays counts the days of the asked day's month that lie within the contract, first and last
// day included: 15 to 31 March is 17, and 5 to 20 February is 16. The asked day only names the
// month, so 1 March gives 17 even though the contract has not begun by then.
TEST_F(RentContract, RentDaysOfAMonth)
{
    struct Case
    {
        const char *what;
        TDateTime beg, end, day;
        double days;
    };
    const Case cases[] = {
        {"the starting month, from the 15th", date(15, 3), date(31, 12), date(20, 3), 17},
        {"any day of it", date(15, 3), date(31, 12), date(1, 3), 17},
        {"a whole month between", date(15, 3), date(31, 12), date(10, 4), 30},
        {"the last month, to its end", date(15, 3), date(31, 12), date(5, 12), 31},
        {"from the 10th to the end of a 30-day month", date(10, 6), date(31, 12), date(1, 6), 21},
        {"ending on the 15th of a later month", date(1, 1), date(15, 5), date(31, 5), 15},
        {"begun and ended in one month", date(5, 2), date(20, 2), date(1, 2), 16},
        {"February of a leap year", date(1, 1), date(31, 12), date(1, 2), 29},
    };
    // One unsaved contract serves all cases, since only its two dates are set before each call.
    TpdJkkContractDoc c(session);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        c.SetDatBeg(k.beg);
        c.SetDatEnd(k.end);
        EXPECT_DOUBLE_EQ(c.RentDays(k.day), k.days);
    }
}

// A contract runs in a month if it covers at least one day of it, even when that day is before or
// after the day asked about.
TEST_F(RentContract, RunsInAMonthByCalendarDay)
{
    struct Case
    {
        const char *what;
        TDateTime beg, end, on;
        bool active;
    };
    // A date is a number of days with the time as its fraction, so this moment is greater than the
    // plain date 31 May. Comparing the two directly would call a contract ending on 31 May already
    // over; the case below requires that it still runs.
    const TDateTime lastMoment = date(31, 5) + dt::encodeTime(23, 59, 59, 999);
    const Case cases[] = {
        {"begins on the 20th: runs from the 1st", date(20, 5), date(31, 12), date(1, 5), true},
        {"begins next month", date(1, 6), date(31, 12), date(1, 5), false},
        {"ended on the 10th, asked on the 15th", date(1, 1), date(10, 5), date(15, 5), true},
        {"ended on the 10th, asked at the month's last moment", date(1, 1), date(10, 5), lastMoment, true},
        {"ends on the month's last day", date(1, 1), date(31, 5), lastMoment, true},
        {"ended the month before", date(1, 1), date(30, 4), date(1, 5), false},
    };
    TpdJkkContractDoc c(session);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        c.SetDatBeg(k.beg);
        c.SetDatEnd(k.end);
        EXPECT_EQ(c.IsActiveOn(k.on), k.active);
    }
}

TEST_F(RentContract, SelectionOfTheMonthAndOfATenant)
{
    const TObjectID other = org(QStringLiteral("B2"));
    // The contracts surround May: one starts within it, one on 1 June, one on 5 June, one ended on
    // 30 April, and one covers the whole year.
    TpdJkkContractDoc *may20 = rentContract(buyer, house, date(20, 5), date(31, 12), {{r1, office}});
    TpdJkkContractDoc *june1 = rentContract(buyer, house, date(1, 6), date(31, 12), {{r2, office}});
    rentContract(buyer, house, date(5, 6), date(31, 12), {{r2, office}});
    rentContract(other, house, date(1, 1), date(30, 4), {{r2, office}});
    // A contract without a finance contract.
    TpdJkkContractDoc *bare = rentContract(other, house, date(1, 1), date(31, 12), {{r2, office}});
    // rentContract makes a finance contract for each rent contract, so the link is taken away by
    // SQL. The object in memory does not learn of this, and only its id is used afterwards.
    exec(QStringLiteral("update jkk_contract_doc set contract_id = null where jkk_contract_doc_id = ") +
         QString::number(bare->GetID()));

    // The list is wider than the month: 1 May plus 31 days is 1 June, so the contract from 1 June
    // is in and the one from 5 June is out. IsActiveOn says no for a contract from 1 June asked
    // about in May, so a caller that needs the exact month has to ask it as well.
    std::unique_ptr<TpdJkkContractDocList> may(TpdJkkContractDocList::CreateActiveInBuilding(session, date(15, 5), house));
    QList<TObjectID> ids;
    for (int i = 0; i < may->Count(); ++i)
        ids << may->Items(i)->GetID();
    EXPECT_TRUE(ids.contains(may20->GetID()));
    EXPECT_TRUE(ids.contains(june1->GetID())) << "a pre-selection: a start within 31 days of the 1st";
    EXPECT_EQ(ids.size(), 3) << "not the one from 5 June, not the one ended in April";

    // The tenant has three contracts in this house, and the finance contract's id narrows them to
    // one.
    std::unique_ptr<TpdJkkContractDocList> byFinContract(
        TpdJkkContractDocList::CreateActiveForTenant(session, may20->ContractId(), buyer, date(1, 5), house));
    ASSERT_EQ(byFinContract->Count(), 1);
    EXPECT_EQ(byFinContract->Items(0)->GetID(), may20->GetID());
    std::unique_ptr<TpdJkkContractDocList> none(
        TpdJkkContractDocList::CreateActiveForTenant(session, 0, other, date(1, 5), house));
    ASSERT_EQ(none->Count(), 1) << "finance contract 0 finds only the contract without one";
    EXPECT_EQ(none->Items(0)->GetID(), bare->GetID());

    // The lookup goes by the id of the finance contract, not of the rent contract, and the line
    // found leads back to its rent contract.
    std::unique_ptr<TpdJkkContractLineList> lines(
        TpdJkkContractLineList::CreateByContractBuildingRoom(session, may20->ContractId(), house, r1));
    ASSERT_EQ(lines->Count(), 1);
    EXPECT_EQ(lines->Items(0)->DocId(), may20->GetID());
}

TEST_F(RentContract, LineRentAndTotals)
{
    TpdJkkContractDoc *c = rentContract(buyer, house, date(1, 1), date(31, 12), {{r1, office}, {r2, office}});
    // Room 101: 20 m² × 1.1 = 22 let; 10 × 22 × 1 × 1.1 = 242.
    EXPECT_DOUBLE_EQ(c->Line(0)->Psum(), 242);
    // Room 102: 30 × 1.1 = 33 let, and 10 × 33 × 1 × 1.1 = 363. The contract's sum is 242 + 363 =
    // 605, and its spaces are 20 + 30 = 50 by norm and 22 + 33 = 55 let.
    EXPECT_DOUBLE_EQ(c->Line(1)->Psum(), 363);
    EXPECT_DOUBLE_EQ(c->PsumCurr(), 605);
    EXPECT_DOUBLE_EQ(c->NormSpace(), 50);
    EXPECT_DOUBLE_EQ(c->RentSpace(), 55);

    TpdJkkContractLine *l = c->Line(0);
    // The line's sum follows at once, without a save: 242 × 1.5 = 363.
    l->SetDopKoef(1.5);
    EXPECT_DOUBLE_EQ(l->Psum(), 363);
    l->SetJkkRoomId(r2);
    EXPECT_DOUBLE_EQ(l->DopKoef(), 1) << "another room starts from coefficient 1";
    // 363 again, but now from 33 m² with coefficient 1. Had the 1.5 stayed, the sum would be
    // 544.50.
    EXPECT_DOUBLE_EQ(l->Psum(), 363);
    const TObjectID odd = purpose(QStringLiteral("Кафе"), 3.333, rub);
    l->SetJkkObjectRentId(odd);
    // The order of rounding shows in the result: with the price left at 3.333 the sum would be
    // 120.9879, rounded to 120.99.
    EXPECT_DOUBLE_EQ(l->Psum(), 120.88) << "3.33 (the price in its currency) × 33 × 1 × 1.1 = 120.879";
}

TEST_F(RentContract, TwoSavesKeepOneFinanceContractInStep)
{
    TpdJkkContractDoc *c = rentContract(buyer, house, date(15, 3), date(31, 12), {{r1, office}});
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("fin_contract")), 1);
    const TObjectID fin = c->ContractId();
    ASSERT_NE(fin, 0);

    // The new end date and number reach the finance contract through SyncFinContract, which is
    // called before the save as in rentContract.
    c->SetDatEnd(date(30, 11));
    c->SetNum(77);
    c->SyncFinContract();
    c->Save();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("fin_contract")), 1) << "the second save keeps the same finance contract";
    EXPECT_EQ(c->ContractId(), fin);

    // Without this, Load might be answered from objects in memory; the checks are meant for what
    // was stored. c belongs to the session and is not used from here on.
    session->ClearCache();
    TpdContract f(session);
    f.Load(fin);
    EXPECT_EQ(f.Name(), QStringLiteral("Договор аренды ул. Садовая, 1"));
    EXPECT_EQ(f.Rem(), QStringLiteral("Договор"));
    EXPECT_EQ(f.NumContract(), QStringLiteral("77"));
    EXPECT_EQ(f.FormulaOrg(), QStringLiteral("Покупатель"));
    EXPECT_EQ(f.OrgKontrID(), buyer);
    EXPECT_EQ(f.CurrencyID(), rub);
    EXPECT_DOUBLE_EQ(f.DatBeg(), date(15, 3));
    EXPECT_DOUBLE_EQ(f.DatEnd(), date(30, 11));
    // This is the full monthly rent of room 101, not cut down for the start on 15 March.
    EXPECT_DOUBLE_EQ(f.PSum(), 242);
    EXPECT_EQ(f.ParentId(), 0);
}

TEST_F(RentContract, DeleteIsRefusedWhileTheFinanceContractHasAnEnclosure)
{
    TpdJkkContractDoc *c = rentContract(buyer, house, date(1, 1), date(31, 12), {{r1, office}});
    // The service gives the contract a row in a second child table, so the test can see that a
    // refused delete leaves both kinds of rows alone.
    TpdJkkServiceContract *s = c->LinesRaboty()->New();
    s->SetQuantity(2);
    c->Save();
    const TObjectID fin = c->ContractId(), id = c->GetID();
    // The enclosure is a finance contract whose parent is the one made for the rent contract.
    const TObjectID enclosure = contract(buyer, QStringLiteral("П-1"), fin);
    session->Commit();

    EXPECT_EQ(errorOf([&] { c->Delete(); }), QStringLiteral("Договор не может быть удалён."));
    EXPECT_EQ(c->ContractId(), fin) << "the contract keeps its link";
    // Nothing of the refused delete is left in the transaction: a caller
    // that commits after the refusal loses nothing.
    session->Commit();
    const QString key = QString::number(id);
    EXPECT_EQ(valueOf(QStringLiteral("select contract_id from jkk_contract_doc where jkk_contract_doc_id = ") + key)
                  .toLongLong(),
              fin);
    // The two are the rent contract's own finance contract and the enclosure.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_contract")).toInt(), 2);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from jkk_service_contract")).toInt(), 1);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from jkk_contract_line")).toInt(), 1);

    // Without the enclosure both go, with the lines and services.
    exec(QStringLiteral("delete from fin_contract where contract_id = ") + QString::number(enclosure));
    session->Commit();
    session->ClearCache();
    // The contract is loaded anew after the cache is cleared, so this delete works from the stored
    // state and not from the object whose delete was refused.
    std::unique_ptr<TpdJkkContractDoc> again(TPDObject::CreateById<TpdJkkContractDoc>(session, id));
    again->Delete();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from jkk_contract_doc")).toInt(), 0);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from jkk_contract_line")).toInt(), 0);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from jkk_service_contract")).toInt(), 0);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_contract")).toInt(), 0);
}

} // namespace
