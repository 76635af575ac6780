// Rent invoices on Firebird: a line takes its days, area and price from the
// contract that covers its room in the month, and its amount contains the
// VAT; the month picks the invoice date; closing opens the debt record that
// payments close; reopening withdraws it unless it was paid.
#include "fin_pd_primary_doc.h"
#include "flow_proc_factory.h"
#include "rental_fixture.h"

namespace {

using rentfx::RentalTest;

// The shared setting is one room of 20 at a price of 10, so a full month's rent is 200 and the
// expected amounts are day shares of it. Each test makes its own contract, since its dates decide
// the days.
class RentInvoice : public RentalTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the helpers below work on what it prepares, among it the
        // currency rub passed to the purpose.
        RentalTest::SetUp();
        house = building(QStringLiteral("ул. Садовая, 1"), 1);
        r1 = room(house, QStringLiteral("101"), 20);
        office = purpose(QStringLiteral("Офис"), 10, rub);
    }

    // A March invoice of the buyer under the contract's finance contract.
    TpdJkkAccountRentDoc *invoiceOf(TpdJkkContractDoc *C, TDateTime AccDat = 0)
    {
        // The caller owns the invoice, which is neither saved nor given lines yet. A test adds
        // lines, calls RecalcTotal and then saves.
        auto *d = new TpdJkkAccountRentDoc(session);
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        // The id is copied now, so a test that closes its invoice must assign process from
        // rentProcess() before calling invoiceOf; otherwise the invoice carries 0.
        d->SetFlowProcessInID(process);
        d->SetCurrencyId(rub);
        // Zero stands for "not given" and yields 31 March. This date picks the month that lines
        // are computed for, while Dat below is the document's own date.
        d->SetAccDat(AccDat ? AccDat : date(31, 3));
        d->SetDat(date(1, 4));
        d->SetNum(5);
        d->SetOrgId(buyer);
        d->SetContractId(C->ContractId());
        // The building comes after the tenant and the finance contract, because changing either of
        // those clears it.
        d->SetJkkBuildingId(house);
        d->SetInfo(QStringLiteral("Аренда"));
        return d;
    }
    TpdJkkAccountRentLine *lineOf(TpdJkkAccountRentDoc *D, TObjectID Room, double Nds = 20)
    {
        // The list creates the line as its own member and returns it, so the caller must not
        // delete it. The rate and the room are all a test gives; days, area, price and amount
        // follow from the contract found for that room in the document's month.
        auto *l = static_cast<TpdJkkAccountRentLine *>(D->Lines()->New());
        l->SetPercentNds(Nds);
        l->SetJkkRoomId(Room);
        return l;
    }
    double contractTotal(TObjectID Contract)
    {
        return value(QStringLiteral("select psum_doc from fin_contract where contract_id = ") + QString::number(Contract))
            .toDouble();
    }

    // process stays 0 in tests that never close an invoice.
    TObjectID house = 0, r1 = 0, office = 0, process = 0;
};

TEST_F(RentInvoice, ALineTakesItsMonthFromTheContractAndContainsItsVat)
{
    TpdJkkContractDoc *c = rentContract(buyer, house, date(15, 3), date(31, 12), {{r1, office}});
    std::unique_ptr<TpdJkkAccountRentDoc> d(invoiceOf(c));
    TpdJkkAccountRentLine *l = lineOf(d.get(), r1);
    // Both ends count: 15 to 31 March is 17 days.
    EXPECT_DOUBLE_EQ(l->KolDay(), 17);
    EXPECT_DOUBLE_EQ(l->RentSpace(), 20);
    EXPECT_DOUBLE_EQ(l->Cost1m2(), 10);
    EXPECT_DOUBLE_EQ(l->PsumSNdsCurr(), 109.68) << "17 ÷ 31 × 20 × 10";
    EXPECT_DOUBLE_EQ(l->PsumNdsCurr(), 18.28) << "contained: 109.68 × 20 ÷ 120";
    l->SetPercentNds(10);
    // The amount stays 109.68 and only the part contained in it changes: 109.68 × 10 ÷ 110 = 9.97.
    EXPECT_DOUBLE_EQ(l->PsumNdsCurr(), 9.97);
    // The header's sum is brought up to date from the lines before saving, as the stored 109.68 is
    // checked below.
    d->RecalcTotal();
    d->Save();
    session->Commit();

    // Read back as stored, nothing recomputed.
    session->ClearCache();
    std::unique_ptr<TpdJkkAccountRentDoc> stored(TPDObject::CreateById<TpdJkkAccountRentDoc>(session, d->GetID()));
    ASSERT_EQ(stored->Lines()->Count(), 1);
    EXPECT_DOUBLE_EQ(stored->PsumSNdsCurr(), 109.68);
    EXPECT_DOUBLE_EQ(stored->Line(0)->PsumNdsCurr(), 9.97);
    EXPECT_DOUBLE_EQ(stored->Line(0)->KolDay(), 17);
    // The two texts use different dates: DocInfo shows Dat, 1 April, while MonthDate shows the
    // month of AccDat, March.
    EXPECT_EQ(stored->DocInfo(), QStringLiteral("№ 5 от 01.04.2024"));
    EXPECT_EQ(stored->MonthDate(), QStringLiteral("03 Март"));
    EXPECT_EQ(TpdJkkAccountRentDoc(session).DocInfo(), QString()) << "a new invoice has none";
}

TEST_F(RentInvoice, AContractEndingWithinTheMonthIsFoundForItsDays)
{
    // By calendar day: a contract ending on the 20th covers 20 days of the
    // invoice's month, even for an invoice dated at the month's last moment.
    TpdJkkContractDoc *c = rentContract(buyer, house, date(1, 1), date(20, 3), {{r1, office}});
    // A date is a number of days with the time as its fraction, so adding the time gives the last
    // millisecond of 31 March. Compared as plain numbers, this moment lies well past the
    // contract's end on the 20th.
    std::unique_ptr<TpdJkkAccountRentDoc> d(invoiceOf(c, date(31, 3) + dt::encodeTime(23, 59, 59, 999)));
    TpdJkkAccountRentLine *l = lineOf(d.get(), r1);
    EXPECT_DOUBLE_EQ(l->KolDay(), 20);
    EXPECT_DOUBLE_EQ(l->PsumSNdsCurr(), 129.03) << "20 ÷ 31 × 20 × 10";

    // A room no contract covers that month leaves the line as it was.
    std::unique_ptr<TpdJkkAccountRentDoc> april(invoiceOf(c, date(30, 4)));
    // The contract ended on 20 March, so April has no day in common with it and the line keeps its
    // zeros.
    TpdJkkAccountRentLine *none = lineOf(april.get(), r1);
    EXPECT_DOUBLE_EQ(none->KolDay(), 0);
    EXPECT_DOUBLE_EQ(none->PsumSNdsCurr(), 0);
}

TEST_F(RentInvoice, TheMonthAndYearPutTheDateOnTheMonthsLastDay)
{
    TpdJkkAccountRentDoc d(session);
    d.SetAccDat(date(10, 7, 2023));
    EXPECT_EQ(d.Month()->Name(), QStringLiteral("Июль"));
    // Setting the year also moves the day: 10 July 2023 becomes 31 July 2024, not 10 July 2024.
    d.SetYear(2024);
    EXPECT_DOUBLE_EQ(d.AccDat(), date(31, 7, 2024));
    d.Month()->SetName(QStringLiteral("Февраль"));
    // The last day is taken from the new month: the 31st becomes the 29th, 2024 being a leap year.
    EXPECT_DOUBLE_EQ(d.AccDat(), date(29, 2, 2024));
    EXPECT_EQ(d.MonthDate(), QStringLiteral("02 Февраль"));
    d.SetAccDat(date(15, 11, 2024));
    // Month indexes count from zero, so November is 10.
    EXPECT_EQ(d.Month()->ValueIndex(), 10) << "a date moves the month";

    // The tenant or the finance contract changing clears the building.
    d.SetJkkBuildingId(house);
    // The building is set again before each change, so that each of the two setters is shown to
    // clear it by itself.
    d.SetOrgId(buyer);
    EXPECT_EQ(d.JkkBuildingId(), 0);
    d.SetJkkBuildingId(house);
    d.SetContractId(contract(buyer));
    EXPECT_EQ(d.JkkBuildingId(), 0);
}

TEST_F(RentInvoice, ClosingOpensTheDebtAndReopeningWithdrawsItUnlessPaid)
{
    // This has to come before invoiceOf, which copies process into the invoice.
    process = rentProcess();
    TpdJkkContractDoc *c = rentContract(buyer, house, date(15, 3), date(31, 12), {{r1, office}});
    std::unique_ptr<TpdJkkAccountRentDoc> d(invoiceOf(c));
    lineOf(d.get(), r1);
    d->RecalcTotal();
    d->SetFine(0.1);
    d->SetFineMax(10);
    d->SetFineDat(date(10, 4));
    d->Save();
    session->Commit();

    ASSERT_TRUE(d->Close());
    session->Commit();
    const TObjectID id = d->MoneyControlId();
    ASSERT_NE(id, 0);
    std::unique_ptr<TpdMoneyControl> r = record(id);
    // A debt is recorded with a minus sign, the opposite of the invoice's own total.
    EXPECT_DOUBLE_EQ(r->PsumAccount(), -109.68);
    EXPECT_EQ(r->TypeDKFull(), 1);
    // The text joins the invoice's Info and its MonthDate with a space.
    EXPECT_EQ(r->Info(), QStringLiteral("Аренда 03 Март"));
    EXPECT_EQ(r->NumDoc(), QStringLiteral("5"));
    // The id and the table name together lead from the record back to the invoice.
    EXPECT_EQ(r->IdAccount(), d->GetID());
    EXPECT_EQ(r->TableName(), QStringLiteral("JKK_ACCOUNT_RENT_DOC"));
    EXPECT_EQ(r->ContractId(), c->ContractId());
    // The invoice was dated at midnight of 31 March; the record carries the last moment of that
    // day.
    EXPECT_DOUBLE_EQ(r->DatInvoice(), date(31, 3) + dt::encodeTime(23, 59, 59, 999));
    EXPECT_DOUBLE_EQ(r->Fine(), 0.1);
    EXPECT_DOUBLE_EQ(r->FineMax(), 10);
    EXPECT_DOUBLE_EQ(r->FineDatEnd(), date(10, 4));
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psClosed);
    EXPECT_DOUBLE_EQ(contractTotal(c->ContractId()), 109.68);
    // A changed rent is written to the finance contract, and its invoiced
    // total stays what the closed invoice made it.
    c->Line(0)->SetDopKoef(2);
    c->RecalcTotals();
    c->SyncFinContract();
    session->Commit();
    // The doubled coefficient gives 20 × 10 × 2 = 400 as the contract's monthly rent. Psum holds
    // this rent and psum_doc the invoiced total, so a sync must write the first and leave the
    // second alone.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select Psum from fin_contract where contract_id = ") +
                           QString::number(c->ContractId()))
                         .toDouble(),
                     400);
    EXPECT_DOUBLE_EQ(contractTotal(c->ContractId()), 109.68);

    // Paid in part: the reopen is refused and changes nothing.
    pay(id, 50, 0, 5, -109.68);
    session->Commit();
    EXPECT_EQ(errorOf([&] { d->Open(); }),
              QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
    // Committing after the refusal, instead of rolling back, lets the checks below see anything
    // the refused Open might have left written.
    session->Commit();
    const QString key = QString::number(d->GetID());
    EXPECT_EQ(valueOf(QStringLiteral("select status from jkk_account_rent_doc where jkk_account_rent_doc_id = ") + key)
                  .toInt(),
              TpdFlowDoc::psClosed);
    EXPECT_EQ(valueOf(QStringLiteral("select money_control_id from jkk_account_rent_doc "
                                     "where jkk_account_rent_doc_id = ") +
                      key)
                  .toLongLong(),
              id);
    // The object in memory must keep its link too, not just the stored row.
    EXPECT_EQ(d->MoneyControlId(), id);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control")).toInt(), 1);
    EXPECT_DOUBLE_EQ(valueOf(QStringLiteral("select psum_doc from fin_contract where contract_id = ") +
                             QString::number(c->ContractId()))
                         .toDouble(),
                     109.68);

    // Without the payment, a primary document made from the invoice that has
    // moved on still keeps it closed, the record with it.
    exec(QStringLiteral("delete from fin_money_doc_contract"));
    exec(QStringLiteral("delete from fin_money_doc"));
    session->Commit();
    // DocID ties this primary document to the invoice, and its closed status is what makes Open
    // refuse.
    TpdPrimaryDoc made(session);
    made.SetDocID(d->GetID());
    made.SetProcessStatusID(TpdFlowDoc::psClosed);
    made.Save();
    session->Commit();
    EXPECT_EQ(errorOf([&] { d->Open(); }),
              QStringLiteral("Возобновление работы невозможно. \r\n Созданный первичный документ имеет статус "
                             "отличный от импортирован."));
    session->Commit();
    EXPECT_EQ(d->MoneyControlId(), id);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control")).toInt(), 1);

    // Imported, it goes with the record and the contract's total.
    exec(QStringLiteral("update fin_primary_doc set status = 5"));
    session->Commit();
    d->Open();
    session->Commit();
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_EQ(d->MoneyControlId(), 0);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control")).toInt(), 0);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_primary_doc")).toInt(), 0);
    // Reopening takes the invoice's amount off again: 109.68 − 109.68 = 0.
    EXPECT_DOUBLE_EQ(valueOf(QStringLiteral("select psum_doc from fin_contract where contract_id = ") +
                             QString::number(c->ContractId()))
                         .toDouble(),
                     0);
}

TEST_F(RentInvoice, ATenantOffTheContractOrAProcessWithoutTaskStopsTheClose)
{
    process = rentProcess();
    TpdJkkContractDoc *c = rentContract(buyer, house, date(15, 3), date(31, 12), {{r1, office}});
    std::unique_ptr<TpdJkkAccountRentDoc> d(invoiceOf(c));
    // The finance contract belongs to the buyer, so any other organisation on the invoice is a
    // mismatch.
    d->SetOrgId(org(QStringLiteral("B9")));
    // The invoice has no lines here, so its total is set by hand.
    d->SetPsumSNdsCurr(100);
    d->Save();
    session->Commit();
    EXPECT_EQ(errorOf([&] { d->Close(); }), QStringLiteral("Организация счёта не совпадает с организацией договора."));
    EXPECT_EQ(d->MoneyControlId(), 0);
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psInWork);
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control")).toInt(), 0);

    exec(QStringLiteral("update flow_process_in set task_id = null"));
    session->Commit();
    // The task was removed by SQL behind the objects' back. Without clearing the cache, a process
    // loaded earlier could still show its task.
    session->ClearCache();
    // With the tenant put right, the missing task is the one reason left for the close to be
    // refused.
    d->SetOrgId(buyer);
    d->Save();
    // The argument is evaluated before reset deletes the old invoice, so its id can still be read
    // from it.
    d.reset(TPDObject::CreateById<TpdJkkAccountRentDoc>(session, d->GetID()));
    EXPECT_EQ(errorOf([&] { d->Close(); }), QStringLiteral("Не определена задача в Счета за аренду"));
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control")).toInt(), 0);
    EXPECT_EQ(valueOf(QStringLiteral("select status from jkk_account_rent_doc")).toInt(), TpdFlowDoc::psInWork);
}

// The debt record and the engine's close are one step: a close procedure that
// stops or fails once the record is written leaves no record, the contract's
// total as it was and the invoice in work, and the next close goes through.
TEST_F(RentInvoice, AStoppedOrFailedCloseLeavesNoDebtRecord)
{
    // The procedure stays registered in the factory after this test returns, so what it shares
    // with the test must be static. That also lets the lambda use both variables without a
    // capture.
    static int s_mode = 0; // 1 stops, 2 fails
    static int s_recordsSeen = -1;
    // The static initialiser runs once per program, so repeating the test does not register the
    // name again.
    static const bool registered = [] {
        TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("TestRentClose"), [](TFlowCloseArgs &A) {
            TSDSession *s = static_cast<TSDSession *>(A.Doc->Session());
            // The query runs on the document's own connection, inside the transaction of the
            // close, and so it can count a record that is not committed yet.
            QSqlQuery q(s->DataConnection());
            // A failed query gives -1, which cannot be mistaken for a real count.
            s_recordsSeen = q.exec(QStringLiteral("select count(*) from money_control")) && q.next() ? q.value(0).toInt() : -1;
            if (s_mode == 1)
                A.Stop = true;
            else if (s_mode == 2)
                throw EVeltraError(QStringLiteral("Сбой процедуры"));
            // The result is true even when stopping: the refusal travels through A.Stop alone.
            return true;
        });
        return true;
    }();
    Q_UNUSED(registered);
    process = rentProcess();
    // This row ties the procedure's registered name to the process, which is how closing the
    // invoice comes to run it.
    exec(QStringLiteral("insert into flow_process_out (id, process_in_id, type_object, proc_export) "
                        "values (987654321, %1, 4, 'TestRentClose')").arg(process));
    session->Commit();
    TpdJkkContractDoc *c = rentContract(buyer, house, date(15, 3), date(31, 12), {{r1, office}});
    std::unique_ptr<TpdJkkAccountRentDoc> d(invoiceOf(c));
    lineOf(d.get(), r1);
    d->RecalcTotal();
    d->Save();
    session->Commit();

    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        s_mode = mode;
        // Resetting the count keeps the second round from passing on the first round's value if
        // the procedure does not run.
        s_recordsSeen = -1;
        // The two modes surface differently: a stop makes Close return false, while a failure lets
        // the procedure's exception through to the caller.
        if (mode == 1)
            EXPECT_FALSE(d->Close());
        else
            EXPECT_EQ(errorOf([&] { d->Close(); }), QStringLiteral("Сбой процедуры"));
        EXPECT_EQ(s_recordsSeen, 1) << "the record was written before the procedure ran";
        // The invoice object must be put back as well as the database, since the same object is
        // closed again later.
        EXPECT_EQ(d->MoneyControlId(), 0);
        EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psInWork);
        // A commit and not a rollback: Close has to have withdrawn its own writes, or they would
        // become permanent here.
        session->Commit();
        EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control")).toInt(), 0);
        EXPECT_DOUBLE_EQ(contractTotal(c->ContractId()), 0);
        EXPECT_EQ(valueOf(QStringLiteral("select status from jkk_account_rent_doc")).toInt(), TpdFlowDoc::psInWork);
    }
    // In mode 0 the procedure neither stops nor throws, so the close can finish.
    s_mode = 0;
    ASSERT_TRUE(d->Close());
    session->Commit();
    EXPECT_NE(d->MoneyControlId(), 0);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control")).toInt(), 1);
    // One invoice's amount, 109.68, shows that the two broken attempts added nothing to the total.
    EXPECT_DOUBLE_EQ(contractTotal(c->ContractId()), 109.68);
    EXPECT_EQ(valueOf(QStringLiteral("select status from jkk_account_rent_doc")).toInt(), TpdFlowDoc::psClosed);
}

} // namespace

