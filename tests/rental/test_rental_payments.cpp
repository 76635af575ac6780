// Rent and cost payments on Firebird: a line names the invoice it pays and
// takes the invoice's debt record, contract and open balance; a saved
// payment finds its invoices again through the records; the invoice's rest
// and the tenant's balance on the contract follow the payment while it is
// closed.
#include "fin_pd_money_fine_doc.h"
#include "jkk_pd_money_doc.h"
#include "rental_costs_fixture.h"

namespace {

using rentfx::CostsTest;

// Takes payments through save, close, reopen and reload, and checks that three figures move
// together: the rest a debt record reports, the psum_ost column kept in its row, and paid less
// invoiced on the lease's contract. A debt is negative, so a closed invoice of 100 leaves -100 and
// a closed payment of 100 brings it to 0. SetUp prepares the lease and the rent process; the tests
// build invoices with rentInvoice() and unsaved payments with payment(). Where a test reads a
// document back, it commits and clears the session cache first, so the values come from the
// tables.
class RentalPayments : public CostsTest
{
protected:
    void SetUp() override
    {
        CostsTest::SetUp();
        lease1 = lease(50, date(1, 1), {heat});
        rentProc = rentProcess();
    }

    // A rent invoice of the buyer for Sum under the lease, closed when asked.
    TObjectID rentInvoice(double Sum, bool Closed)
    {
        TpdJkkAccountRentDoc d(session);
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        d.SetFlowProcessInID(rentProc);
        d.SetCurrencyId(rub);
        d.SetAccDat(date(30, 4));
        d.SetDat(date(1, 5));
        // The number is the count of saved invoices plus one: 1 for the first, 2 for the second.
        // Numbers stay distinct as long as a test deletes no invoice between two calls.
        d.SetNum(count(QStringLiteral("jkk_account_rent_doc")) + 1);
        d.SetOrgId(buyer);
        d.SetContractId(lease1->ContractId());
        d.SetPsumSNdsCurr(Sum);
        d.Save();
        // Left unclosed, the invoice is saved in work and has no debt record, which the first test
        // relies on.
        if (Closed)
            EXPECT_TRUE(d.Close());
        session->Commit();
        // Just the id survives, since the document object ends here. A test that needs the invoice
        // loads it again by id.
        return d.GetID();
    }
    // Gives back an unsaved payment in work; the caller adds the lines, saves and closes. Each
    // call makes a process of its own, and the counter serves both as the suffix of the process
    // code and as the document's number.
    template <class Doc> std::unique_ptr<Doc> payment()
    {
        auto d = std::make_unique<Doc>(session);
        // The process names the payment's class, as the engine's do.
        const TObjectID p = process(QStringLiteral("JKK_PAY%1").arg(++payments));
        // The name comes from Qt's meta-object, so Doc must be a QObject class that declares
        // Q_OBJECT; without the macro its base's name would be written.
        exec(QStringLiteral("update flow_process_in set pd_class = '%1' where id = %2")
                 .arg(QLatin1String(Doc::staticMetaObject.className()))
                 .arg(p));
        d->SetFlowProcessInID(p);
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        d->SetCurrencyId(rub);
        d->SetDat(date(10, 5));
        d->SetDatWire(date(10, 5));
        d->SetOrgId(buyer);
        d->SetNum(payments);
        return d;
    }
    TObjectID recordOf(TObjectID RentDoc)
    {
        // A null link converts to 0, so an invoice without a debt record answers 0 here.
        return value(QStringLiteral("select money_control_id from jkk_account_rent_doc where jkk_account_rent_doc_id = %1")
                         .arg(RentDoc))
            .toLongLong();
    }
    double rest(TObjectID Record) { return record(Record)->PsumOst(); }
    // The balance kept in the row, which the lists of records read.
    double stored(TObjectID Record)
    {
        // Read by SQL past the record object, so a close that updates the computed rest but not
        // the column would be noticed.
        return value(QStringLiteral("select psum_ost from money_control where money_control_id = %1").arg(Record))
            .toDouble();
    }
    // Paid less invoiced on the lease's finance contract.
    double balance()
    {
        // Negative while the tenant owes: 0 - 100 = -100 after an invoice of 100, and 70 - 0 = 70
        // after a payment of 70 with no invoice.
        return value(QStringLiteral("select psum_opl - psum_doc from fin_contract where contract_id = %1")
                         .arg(lease1->ContractId()))
            .toDouble();
    }

    TpdJkkContractDoc *lease1 = nullptr;
    TObjectID rentProc = 0;
    // Raised before use, so the first payment is number 1. GoogleTest builds a new fixture object
    // for each test, which starts the count again.
    int payments = 0;
};

TEST_F(RentalPayments, ChoosingAnInvoiceTakesItsDebtRecordContractAndOpenBalance)
{
    const TObjectID closed = rentInvoice(100, true), open = rentInvoice(50, false);
    std::unique_ptr<TpdjkkMoneyDocAccountRent> d = payment<TpdjkkMoneyDocAccountRent>();
    // New() is used through a base line type here, so the cast relies on the list making lines of
    // this payment's own class.
    auto *l = static_cast<TpdjkkMoneyDocAccountRentLine *>(d->MoneyDocContractList()->New());
    l->SetAccountID(closed);
    EXPECT_EQ(l->MoneyControlId(), recordOf(closed));
    EXPECT_NE(l->MoneyControlId(), 0);
    EXPECT_EQ(l->ContractId(), lease1->ContractId());
    EXPECT_EQ(l->ContractID(), lease1->ContractId()) << "the paid invoice's contract";
    // The open balance is the record's rest with its sign: nothing is paid yet, so all of the 100
    // is owed.
    EXPECT_DOUBLE_EQ(l->PsumMoneyControlIn(), -100);
    EXPECT_EQ(l->Account()->GetID(), closed);

    // Clearing the invoice drops the record and its open balance but not the contract, because a
    // line may pay on a contract with no invoice at all, as the prepayment test does.
    l->SetAccountID(0);
    EXPECT_EQ(l->MoneyControlId(), 0);
    EXPECT_DOUBLE_EQ(l->PsumMoneyControlIn(), 0);
    EXPECT_EQ(l->ContractId(), lease1->ContractId()) << "the contract stays";

    l->SetAccountID(open);
    EXPECT_EQ(l->MoneyControlId(), 0) << "an invoice never closed has no debt record";
}

TEST_F(RentalPayments, APaymentTakesTheInvoicesRestToZeroAndTheTenantsBalanceFollows)
{
    const TObjectID inv = rentInvoice(100, true);
    const TObjectID rec = recordOf(inv);
    EXPECT_DOUBLE_EQ(rest(rec), -100);
    EXPECT_DOUBLE_EQ(balance(), -100);

    std::unique_ptr<TpdjkkMoneyDocAccountRent> d = payment<TpdjkkMoneyDocAccountRent>();
    auto *l = static_cast<TpdjkkMoneyDocAccountRentLine *>(d->MoneyDocContractList()->New());
    l->SetAccountID(inv);
    l->SetPsumIn(100);
    l->SetPSumCur(100);
    d->Save();
    // Asserted rather than expected, as the figures below mean nothing if the payment did not
    // close.
    ASSERT_TRUE(d->Close());
    session->Commit();
    // -100 + 100 = 0 on the record, computed and stored alike, and 100 paid less 100 invoiced
    // gives 0 on the contract.
    EXPECT_DOUBLE_EQ(rest(rec), 0);
    EXPECT_DOUBLE_EQ(stored(rec), 0);
    EXPECT_DOUBLE_EQ(balance(), 0);
    // A paid invoice stays closed.
    session->ClearCache();
    std::unique_ptr<TpdJkkAccountRentDoc> invoice(TPDObject::CreateById<TpdJkkAccountRentDoc>(session, inv));
    // errorOf() gives the text of the error raised by the call, and an empty string when there is
    // none.
    EXPECT_EQ(errorOf([&] { invoice->Open(); }),
              QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
    session->Commit();

    // Read back: the line finds its invoice through the record, unmodified.
    session->ClearCache();
    std::unique_ptr<TpdjkkMoneyDocAccountRent> back(
        TPDObject::CreateById<TpdjkkMoneyDocAccountRent>(session, d->GetID()));
    ASSERT_EQ(back->MoneyDocContractList()->Count(), 1);
    // The checked cast proves that loading made a line of the right class; for another class it
    // returns null and the next assertion stops the test.
    auto *read = qobject_cast<TpdjkkMoneyDocAccountRentLine *>(back->MoneyDocContractList()->Items(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->AccountID(), inv);
    EXPECT_EQ(read->MoneyControlId(), rec);
    // The invoice is looked up through the record as part of reading, so that lookup must not mark
    // the line as changed.
    EXPECT_FALSE(read->GetModified());
    EXPECT_EQ(read->MoneyDoc(), back.get());

    // Reopened, the payment counts neither on the contract nor on the
    // invoice; closed again, on both once.
    back->Open();
    session->Commit();
    EXPECT_EQ(back->ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_DOUBLE_EQ(balance(), -100);
    EXPECT_DOUBLE_EQ(rest(rec), -100);
    EXPECT_DOUBLE_EQ(stored(rec), -100);
    ASSERT_TRUE(back->Close());
    session->Commit();
    EXPECT_DOUBLE_EQ(rest(rec), 0);
    EXPECT_DOUBLE_EQ(balance(), 0);
    EXPECT_EQ(count(QStringLiteral("money_control")), 1) << "the line pays the invoice's record, makes none";
    back->Open();
    // The reopen has already taken the 100 back, so removing the line must leave both figures at
    // -100; taking it back a second time would show as -200.
    back->MoneyDocContractList()->Clear();
    back->MoneyDocContractList()->Save();
    session->Commit();
    EXPECT_DOUBLE_EQ(rest(rec), -100);
    EXPECT_DOUBLE_EQ(balance(), -100);
    // With its payment gone the invoice may be reopened.
    session->ClearCache();
    invoice.reset(TPDObject::CreateById<TpdJkkAccountRentDoc>(session, inv));
    EXPECT_EQ(errorOf([&] { invoice->Open(); }), QString());
}

TEST_F(RentalPayments, AStatementClosesOnlyWithAmountsAndAPaymentWithoutInvoiceMakesItsOwnRecord)
{
    std::unique_ptr<TpdjkkMoneyDocAccountRent> d = payment<TpdjkkMoneyDocAccountRent>();
    auto *l = static_cast<TpdjkkMoneyDocAccountRentLine *>(d->MoneyDocContractList()->New());
    l->SetContractId(lease1->ContractId());
    d->Save();
    // The unfinished payment is committed before the failing close, so that the rollback undoes
    // the attempt and leaves the document to be loaded again.
    session->Commit();
    EXPECT_EQ(errorOf([&] { d->Close(); }), QStringLiteral("Не введено суммы"));
    session->Rollback();
    EXPECT_EQ(count(QStringLiteral("money_control")), 0);

    session->ClearCache();
    // The id is read before reset() destroys the old document. The line pointer belonged to that
    // document, so it is fetched anew from the loaded one.
    d.reset(TPDObject::CreateById<TpdjkkMoneyDocAccountRent>(session, d->GetID()));
    l = static_cast<TpdjkkMoneyDocAccountRentLine *>(d->MoneyDocContractList()->Items(0));
    l->SetPsumIn(70);
    l->SetPSumCur(70);
    l->Save();
    ASSERT_TRUE(d->Close());
    session->Commit();
    ASSERT_NE(l->MoneyControlId(), 0) << "a prepayment's own record";
    // With no invoice to set against it the 70 stands as a positive rest, in the tenant's favour.
    EXPECT_DOUBLE_EQ(rest(l->MoneyControlId()), 70);
    EXPECT_DOUBLE_EQ(balance(), 70);
    // Reopened and closed again: the same record, counted once.
    d->Open();
    session->Commit();
    // The record outlives the reopen with its rest back at 0, and the next close fills the same
    // row again.
    EXPECT_DOUBLE_EQ(rest(l->MoneyControlId()), 0);
    ASSERT_TRUE(d->Close());
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("money_control")), 1);
    EXPECT_DOUBLE_EQ(rest(l->MoneyControlId()), 70);
    EXPECT_DOUBLE_EQ(balance(), 70);
}

TEST_F(RentalPayments, ACostPaymentFindsItsCostInvoiceAndTheConstantReadsAsAnIdentifier)
{
    // The figures are chosen to come out whole: the lease's 50 out of 250 takes 1200 × 50 / 250 =
    // 240.
    std::unique_ptr<TpdJkkCostsDoc> april(costs(heat, 1200, 250));
    std::unique_ptr<TpdJkkAccountCostsDoc> inv(invoice(lease1->ContractId()));
    lineOf(inv.get(), heat);
    inv->CalcSums();
    inv->Save();
    // A record as the cost invoice's close leaves it.
    TMoneyControlTerms t;
    t.TypeDK = tdkDebet;
    // Entered as a negative, -240, in keeping with the sign of debts elsewhere in these tests.
    t.PsumAccount = -inv->PsumSNdsCurr();
    t.CurrencyID = rub;
    t.OrgID = buyer;
    // The link has to be on the invoice and saved before a payment line names it, because the line
    // takes its record and open balance from there.
    inv->SetMoneyControlId(CreateMoneyControlByDoc(inv->Contract(), inv.get(), t));
    inv->Save();
    session->Commit();

    std::unique_ptr<TpdjkkMoneyDocAccountCost> d = payment<TpdjkkMoneyDocAccountCost>();
    auto *l = static_cast<TpdjkkMoneyDocAccountCostLine *>(d->MoneyDocContractList()->New());
    l->SetAccountID(inv->GetID());
    EXPECT_EQ(l->MoneyControlId(), inv->MoneyControlId());
    EXPECT_DOUBLE_EQ(l->PsumMoneyControlIn(), -240);
    l->SetPsumIn(240);
    d->Save();
    session->Commit();
    EXPECT_DOUBLE_EQ(rest(inv->MoneyControlId()), -240) << "not settled before the payment is closed";
    ASSERT_TRUE(d->Close());
    session->Commit();
    EXPECT_DOUBLE_EQ(rest(inv->MoneyControlId()), 0);
    session->ClearCache();
    std::unique_ptr<TpdjkkMoneyDocAccountCost> back(TPDObject::CreateById<TpdjkkMoneyDocAccountCost>(session, d->GetID()));
    auto *read = qobject_cast<TpdjkkMoneyDocAccountCostLine *>(back->MoneyDocContractList()->Items(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->AccountID(), inv->GetID());

    EXPECT_EQ(GetJkkRaboty(session), 0) << "empty";
    ASSERT_TRUE(SetJkkRaboty(session, heat));
    EXPECT_EQ(GetJkkRaboty(session), heat);
    ASSERT_TRUE(SetJkkRaboty(session, 0));
    // Stored as raw text past SetJkkRaboty(), which takes an identifier and so could not put
    // letters there.
    StoreConstValue(QStringLiteral("JKK_RABOTY"), QStringLiteral("abc"));
    EXPECT_EQ(GetJkkRaboty(session), 0) << "not a number";
}

TEST_F(RentalPayments, AReopenedPaymentTakesBackThePenaltyChargedForItsLine)
{
    // The two rounds share one database but not their rows: each makes its own invoice, record and
    // payment, so what the first leaves behind does not enter the second's figures.
    for (bool claimed : {false, true}) {
        SCOPED_TRACE(claimed ? "its penalty document closed" : "its penalty document in work");
        const TObjectID inv = rentInvoice(100, true);
        const TObjectID rec = recordOf(inv);
        std::unique_ptr<TpdjkkMoneyDocAccountRent> d = payment<TpdjkkMoneyDocAccountRent>();
        auto *l = static_cast<TpdjkkMoneyDocAccountRentLine *>(d->MoneyDocContractList()->New());
        l->SetAccountID(inv);
        l->SetPsumIn(100);
        l->SetPSumCur(100);
        d->Save();
        ASSERT_TRUE(d->Close());

        // The penalty of the payment's lateness, charged for its line.
        std::unique_ptr<TpdFinMoneyFineDoc> f(TpdFinMoneyFineDoc::CreateForDebt(session, record(rec).get()));
        f->SetNum(1);
        auto *fl = static_cast<TpdFinMoneyFineLine *>(f->Lines()->New());
        fl->SetCurrencyId(rub);
        fl->SetOrgId(buyer);
        fl->SetContractId(lease1->ContractId());
        fl->SetMoneyControlId(rec);
        // Ties the charge to the payment's line. The reopen has to find the penalty by this link,
        // and the counts below select on the same column.
        fl->SetMoneyDocContractId(l->GetID());
        fl->SetPsumOpl(100);
        fl->SetPsumFine(3);
        // Brings the line's 3 up into the document's total, which is read back after the reopen.
        f->CalcSums();
        if (claimed)
            f->SetProcessStatusID(TpdFlowDoc::psClosed);
        f->Save();
        session->Commit();
        const QString charged = QStringLiteral("money_doc_contract_id = %1").arg(l->GetID());
        ASSERT_EQ(count(QStringLiteral("fin_money_fine_line"), charged), 1);

        session->ClearCache();
        std::unique_ptr<TpdjkkMoneyDocAccountRent> back(
            TPDObject::CreateById<TpdjkkMoneyDocAccountRent>(session, d->GetID()));
        EXPECT_EQ(errorOf([&] { back->Open(); }),
                  claimed ? QStringLiteral("Документ по пени закрыт. Возобновление невозможно.") : QString());
        // A refused reopen is rolled back, an accepted one is committed; the checks that follow
        // then see the state that stays in the tables.
        if (claimed)
            session->Rollback();
        else
            session->Commit();
        EXPECT_EQ(value(QStringLiteral("select status from fin_money_doc where money_doc_id = %1").arg(d->GetID())).toInt(),
                  claimed ? TpdFlowDoc::psClosed : TpdFlowDoc::psInWork);
        EXPECT_EQ(count(QStringLiteral("fin_money_fine_line"), charged), claimed ? 1 : 0);
        session->ClearCache();
        std::unique_ptr<TpdFinMoneyFineDoc> after(TPDObject::CreateById<TpdFinMoneyFineDoc>(session, f->GetID()));
        EXPECT_DOUBLE_EQ(after->PsumFine(), claimed ? 3 : 0);
        // A refusal leaves the payment counted, -100 + 100 = 0; an accepted reopen puts the debt
        // back to -100.
        EXPECT_DOUBLE_EQ(rest(rec), claimed ? 0 : -100);
    }
}

} // namespace
