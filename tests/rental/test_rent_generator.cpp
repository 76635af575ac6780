// The rent-invoice generator on Firebird: a user's month of invoices, a
// second run that replaces them, the refusals once an invoice has moved on
// or when no business process is set up, and the full monthly rent billed
// for a part month.
#include "fin_pd_process_in.h"
#include "rental_fixture.h"

namespace {

using rentfx::RentalTest;

class RentGenerator : public RentalTest
{
protected:
    void SetUp() override
    {
        RentalTest::SetUp();
        house = building(QStringLiteral("ул. Садовая, 1"), 1);
        r1 = room(house, QStringLiteral("101"), 20);
        r2 = room(house, QStringLiteral("102"), 30);
        r3 = room(house, QStringLiteral("103"), 40);
        office = purpose(QStringLiteral("Офис"), 10, rub);
        tenant2 = org(QStringLiteral("A0"), QStringLiteral("Арендатор"));
    }

    // A stored generator of the building for May 2024, VAT 20%.
    TpdJkkGeneratorAccRentDoc *generator()
    {
        auto *g = new TpdJkkGeneratorAccRentDoc(session);
        g->SetProcessStatusID(TpdFlowDoc::psInWork);
        g->SetNum(1);
        g->SetDat(date(1, 5));
        g->SetJkkBuildingId(house);
        g->SetPercentNds(20);
        g->SetDatProv(date(2, 5));
        g->SetFine(0.1);
        g->SetFineDat(date(15, 6));
        g->Save();
        session->Commit();
        return g;
    }
    // The generated invoices as stored: "org contract num status total", in number order.
    QStringList invoices()
    {
        QStringList rows;
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        session->ExecSQL(q.get(),
                         QStringLiteral("select org_id, contract_id, num, status, psum_s_nds_curr from "
                                        "jkk_account_rent_doc order by num"),
                         nullptr, nullptr);
        for (bool ok = q->isValid(); ok; ok = q->next())
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(q->value(0).toLongLong())
                        .arg(q->value(1).toLongLong())
                        .arg(q->value(2).toLongLong())
                        .arg(q->value(3).toInt())
                        .arg(q->value(4).toDouble());
        session->ReleaseQuery(q.release());
        return rows;
    }

    TObjectID house = 0, r1 = 0, r2 = 0, r3 = 0, office = 0, tenant2 = 0;
};

TEST_F(RentGenerator, AUsersMonthOneSetInTenantAndContractOrder)
{
    rentProcess();
    // The second tenant's contract is made first, the buyer rents from 20
    // May, and a third contract starts on 1 June: the database gives it, the
    // month does not.
    TpdJkkContractDoc *seconds = rentContract(tenant2, house, date(1, 1), date(31, 12), {{r3, office}});
    TpdJkkContractDoc *buyers = rentContract(buyer, house, date(20, 5), date(31, 12), {{r1, office}, {r2, office}});
    rentContract(buyer, house, date(1, 6), date(31, 12), {{r3, office}});
    ASSERT_LT(buyer, tenant2);
    session->Commit();
    std::unique_ptr<TpdJkkGeneratorAccRentDoc> g(generator());

    g->Generate();
    session->Commit();
    const QStringList first = invoices();
    ASSERT_EQ(first.size(), 2) << first.join(" | ").toStdString();
    // Ordered by tenant, then finance contract; numbers follow that order.
    EXPECT_TRUE(first.at(0).startsWith(QStringLiteral("%1 %2 ").arg(buyer).arg(buyers->ContractId())))
        << first.join(" | ").toStdString();
    EXPECT_TRUE(first.at(1).startsWith(QStringLiteral("%1 %2 ").arg(tenant2).arg(seconds->ContractId())))
        << first.join(" | ").toStdString();
    for (const QString &row : first)
        EXPECT_EQ(row.section(QLatin1Char(' '), 3, 3), QStringLiteral("5")) << "generated in status 5";

    // The stored invoice of the buyer: its header and lines.
    session->ClearCache();
    std::unique_ptr<TpdJkkAccountRentDocList> made(TPDListCreate<TpdJkkAccountRentDocList>::ByFilterValues(
        session, QStringLiteral("OrgId"), QVariant(qint64(buyer))));
    ASSERT_EQ(made->Count(), 1);
    TpdJkkAccountRentDoc *inv = made->Items(0);
    EXPECT_DOUBLE_EQ(inv->AccDat(), date(31, 5) + dt::encodeTime(23, 59, 59, 999));
    EXPECT_DOUBLE_EQ(inv->Dat(), date(2, 5));
    EXPECT_EQ(inv->JkkBuildingId(), house);
    EXPECT_EQ(inv->JkkGeneratorAccRentDocId(), g->GetID());
    EXPECT_DOUBLE_EQ(inv->Fine(), 0.1);
    EXPECT_DOUBLE_EQ(inv->FineDat(), date(15, 6));
    ASSERT_EQ(inv->Lines()->Count(), 2);
    // A part month: the line shows its 12 days and bills the month's full rent.
    EXPECT_DOUBLE_EQ(inv->Line(0)->KolDay(), 12);
    EXPECT_DOUBLE_EQ(inv->Line(0)->PsumSNdsCurr(), 200);
    EXPECT_DOUBLE_EQ(inv->Line(0)->PsumNdsCurr(), 33.33);
    EXPECT_DOUBLE_EQ(inv->Line(1)->PsumSNdsCurr(), 300);
    EXPECT_DOUBLE_EQ(inv->PsumSNdsCurr(), 500);

    std::unique_ptr<TpdJkkAccountRentDocList> notInWork(TpdJkkAccountRentDocList::CreateNotInWorkByOrg(session, buyer));
    EXPECT_EQ(notInWork->Count(), 1);

    // A second run gives the same set, not a second one.
    g->Generate();
    session->Commit();
    EXPECT_EQ(invoices(), first);
    EXPECT_EQ(count(QStringLiteral("jkk_account_rent_line")), 3);
}

TEST_F(RentGenerator, ClosingAGeneratedInvoiceOpensItsDebtAndStopsTheNextRun)
{
    rentProcess();
    rentContract(buyer, house, date(1, 1), date(31, 12), {{r1, office}});
    rentContract(tenant2, house, date(1, 1), date(31, 12), {{r2, office}});
    session->Commit();
    std::unique_ptr<TpdJkkGeneratorAccRentDoc> g(generator());
    g->Generate();
    session->Commit();
    const QStringList before = invoices();
    ASSERT_EQ(before.size(), 2);

    session->ClearCache();
    TpdJkkAccountRentDoc *inv = g->Lines()->Items(0);
    const TObjectID invID = inv->GetID();
    ASSERT_TRUE(inv->Close());
    session->Commit();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select psum_account from money_control")).toDouble(), -inv->PsumSNdsCurr());
    EXPECT_EQ(value(QStringLiteral("select money_control_id from jkk_account_rent_doc where jkk_account_rent_doc_id = ") +
                    QString::number(invID))
                  .toLongLong(),
              value(QStringLiteral("select money_control_id from money_control")).toLongLong());
    EXPECT_EQ(value(QStringLiteral("select info from money_control")).toString(), QStringLiteral(" 05 Май"));

    const QString refused = QStringLiteral("Удаление невозможно. Статус созданного счёта отличается от импортирован.");
    EXPECT_EQ(errorOf([&] { g->Generate(); }), refused);
    session->Rollback();
    EXPECT_EQ(errorOf([&] { g->Delete(); }), refused);
    session->Rollback();
    EXPECT_EQ(count(QStringLiteral("jkk_account_rent_doc")), 2);
    EXPECT_EQ(count(QStringLiteral("jkk_generator_acc_rent_doc")), 1);

    // Reopened and deleted by hand, the rest go with the generator.
    session->ClearCache();
    std::unique_ptr<TpdJkkAccountRentDoc> closed(TPDObject::CreateById<TpdJkkAccountRentDoc>(session, invID));
    closed->Open();
    closed->Delete();
    session->Commit();
    g.reset(TPDObject::CreateById<TpdJkkGeneratorAccRentDoc>(session, g->GetID()));
    g->Delete();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("jkk_account_rent_doc")), 0);
    EXPECT_EQ(count(QStringLiteral("jkk_account_rent_line")), 0);
    EXPECT_EQ(count(QStringLiteral("jkk_generator_acc_rent_doc")), 0);
}

// Closed in the transaction that made them, as the generator's window may,
// the invoices add to what their finance contracts had invoiced before, and
// each invoice's contract shows its new total.
TEST_F(RentGenerator, InvoicesClosedWhereTheyWereMadeAddToTheirContractsTotals)
{
    rentProcess();
    const TObjectID finA = rentContract(buyer, house, date(1, 1), date(31, 12), {{r1, office}})->ContractId();
    const TObjectID finB = rentContract(tenant2, house, date(1, 1), date(31, 12), {{r2, office}, {r3, office}})->ContractId();
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    session->ExecSQL(q.get(), QStringLiteral("update fin_contract set psum_doc = 1000 where contract_id = %1").arg(finA),
                     nullptr, nullptr);
    session->ReleaseQuery(q.release());
    session->Commit();
    std::unique_ptr<TpdJkkGeneratorAccRentDoc> g(generator());

    g->Generate();
    TpdJkkAccountRentDocList *made = g->Lines();
    ASSERT_EQ(made->Count(), 2);
    QHash<TObjectID, double> expected = {{finA, 1000 + 200}, {finB, 300 + 400}};
    for (int i = 0; i < made->Count(); ++i) {
        TpdJkkAccountRentDoc *inv = made->Items(i);
        ASSERT_TRUE(inv->Close());
        EXPECT_DOUBLE_EQ(inv->Contract()->PSumAccount(), expected.value(inv->ContractId()));
    }
    session->Commit();

    for (auto e = expected.cbegin(); e != expected.cend(); ++e)
        EXPECT_DOUBLE_EQ(value(QStringLiteral("select psum_doc from fin_contract where contract_id = %1").arg(e.key()))
                             .toDouble(),
                         e.value());
    EXPECT_EQ(count(QStringLiteral("jkk_account_rent_doc"), QStringLiteral("status = 2 and money_control_id is not null")), 2);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sum(psum_account) from money_control")).toDouble(), -900);
}

TEST_F(RentGenerator, WithoutARentInvoiceProcessNothingIsMade)
{
    rentContract(buyer, house, date(1, 1), date(31, 12), {{r1, office}});
    session->Commit();
    std::unique_ptr<TpdJkkGeneratorAccRentDoc> g(generator());
    EXPECT_EQ(errorOf([&] { g->Generate(); }), QStringLiteral("Не настроен бизнес процесс по счетам за аренду."));
    session->Rollback();
    EXPECT_EQ(count(QStringLiteral("jkk_account_rent_doc")), 0);

    // A process of the class with another dialog is not the one.
    TpdFinProcessIn other(session);
    other.SetKod(QStringLiteral("OTHER"));
    other.SetName(QStringLiteral("Другой"));
    other.SetPDSClass(QStringLiteral("TpdJkkAccountRentDoc"));
    other.Save();
    dialogOf(other.GetID(), QStringLiteral("TFormOther"));
    EXPECT_EQ(errorOf([&] { g->Generate(); }), QStringLiteral("Не настроен бизнес процесс по счетам за аренду."));
}

// A line bills its contract line's monthly rent even for a part month, and
// shows the days covered. A contract is active by calendar day: one ending
// before the generator's day, or on the month's last day, is billed too.
TEST_F(RentGenerator, APartMonthBillsTheFullMonthlyRent)
{
    rentProcess();
    const TObjectID tenant3 = org(QStringLiteral("A1"), QStringLiteral("Третий"));
    rentContract(buyer, house, date(1, 1), date(10, 5), {{r1, office}});
    rentContract(tenant2, house, date(1, 1), date(31, 5), {{r2, office}});
    rentContract(tenant3, house, date(1, 1), date(30, 4), {{r3, office}});
    session->Commit();
    std::unique_ptr<TpdJkkGeneratorAccRentDoc> g(generator());
    g->SetDat(date(15, 5));
    g->Save();
    g->Generate();
    session->Commit();

    struct Case
    {
        const char *what;
        TObjectID tenant;
        double days, rent;
    };
    const Case cases[] = {
        {"ended on the 10th", buyer, 10, 200},
        {"ends on the month's last day", tenant2, 31, 300},
    };
    session->ClearCache();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<TpdJkkAccountRentDocList> made(TPDListCreate<TpdJkkAccountRentDocList>::ByFilterValues(
            session, QStringLiteral("OrgId"), QVariant(qint64(k.tenant))));
        ASSERT_EQ(made->Count(), 1);
        TpdJkkAccountRentDoc *inv = made->Items(0);
        ASSERT_EQ(inv->Lines()->Count(), 1);
        EXPECT_DOUBLE_EQ(inv->Line(0)->KolDay(), k.days);
        EXPECT_DOUBLE_EQ(inv->Line(0)->PsumSNdsCurr(), k.rent) << "the contract line's Psum, not its share";
        EXPECT_DOUBLE_EQ(inv->PsumSNdsCurr(), k.rent);
    }
    EXPECT_EQ(count(QStringLiteral("jkk_account_rent_doc"), QStringLiteral("org_id = %1").arg(tenant3)), 0)
        << "ended in April";
}

// One tenant's contracts go by their finance contracts, whatever order the
// rent contracts were made in, and their numbers follow.
TEST_F(RentGenerator, OneTenantsContractsGoByFinanceContract)
{
    rentProcess();
    TpdJkkContractDoc *made1st = rentContract(buyer, house, date(1, 1), date(31, 12), {{r1, office}});
    TpdJkkContractDoc *made2nd = rentContract(buyer, house, date(1, 1), date(31, 12), {{r2, office}});
    const TObjectID low = made1st->ContractId(), high = made2nd->ContractId();
    ASSERT_LT(low, high);
    exec(QStringLiteral("update jkk_contract_doc set contract_id = %1 where jkk_contract_doc_id = %2")
             .arg(high)
             .arg(made1st->GetID()));
    exec(QStringLiteral("update jkk_contract_doc set contract_id = %1 where jkk_contract_doc_id = %2")
             .arg(low)
             .arg(made2nd->GetID()));
    session->Commit();
    std::unique_ptr<TpdJkkGeneratorAccRentDoc> g(generator());
    g->Generate();
    session->Commit();
    const QStringList rows = invoices();
    ASSERT_EQ(rows.size(), 2);
    // In number order: the lower finance contract first.
    EXPECT_TRUE(rows.at(0).startsWith(QStringLiteral("%1 %2 ").arg(buyer).arg(low))) << rows.join(" | ").toStdString();
    EXPECT_TRUE(rows.at(1).startsWith(QStringLiteral("%1 %2 ").arg(buyer).arg(high))) << rows.join(" | ").toStdString();
    EXPECT_EQ(value(QStringLiteral("select jkk_room_id from jkk_account_rent_line l join jkk_account_rent_doc d "
                                   "on d.jkk_account_rent_doc_id = l.jkk_account_rent_doc_id order by d.num"))
                  .toLongLong(),
              r2)
        << "the first number bills the room of the contract under the lower finance contract";
}

TEST_F(RentGenerator, MonthAndYearPutTheDateOnTheFirst)
{
    TpdJkkGeneratorAccRentDoc g(session);
    g.SetDat(date(17, 3));
    EXPECT_EQ(g.Month()->Name(), QStringLiteral("Март"));
    g.Month()->SetName(QStringLiteral("Февраль"));
    EXPECT_DOUBLE_EQ(g.Dat(), date(1, 2));
    g.SetYear(2025);
    EXPECT_DOUBLE_EQ(g.Dat(), date(1, 2, 2025));
    EXPECT_EQ(g.MonthDate(), QStringLiteral("02 Февраль"));
}

} // namespace
