// The close and open procedures of rent and cost invoices, run by the
// engine from the invoices' processes on Firebird: a zero line stops the
// close, closing opens one debt record, reopening withdraws it unless paid,
// and a second close leaves one record with the contract's total counted once.
#include "fin_pd_money_fine_doc.h"
#include "flow_pd_processes.h"
#include "rental_costs_fixture.h"
#include "ui_service.h"

namespace {

using rentfx::CostsTest;

// Runs close and open procedures by name: entries() writes the names into a process, a document is
// given that process, and Close() or Open() on the document sets them off. The tests then compare
// the invoice's link to its debt record, the number of records made for it and the contract's
// invoiced total. The heating costs of April and one lease are shared by the tests, and a cost
// invoice for heating comes to 240. Tests that loop over several cases put the links, records and
// total back to nothing before the next round.
class RentalProcs : public CostsTest
{
protected:
    void SetUp() override
    {
        CostsTest::SetUp();
        april.reset(costs(heat, 1200, 250));
        lease1 = lease(50, date(1, 1), {heat, water});
        session->Commit();
    }
    void TearDown() override
    {
        // The document was built on the session, so it goes before the base class takes its own
        // set-up down.
        april.reset();
        CostsTest::TearDown();
    }

    // Adds close and open entries naming the procedures to a process.
    void entries(TObjectID Process, const QStringList &Closes, const QStringList &Opens)
    {
        // The process is loaded into a local object, given its entries and saved. Commit and a
        // cleared cache follow, so that a document made later reads the process with its new
        // entries.
        TpdProcessIn p(session);
        p.Load(Process);
        // Both kinds go through one loop, and names are appended in the order given; a check meant
        // to stop a close is therefore listed ahead of the procedure it guards.
        for (int kind : {int(ekClose), int(ekOpen)})
            for (const QString &name : kind == ekClose ? Closes : Opens) {
                TpdProcessOut *e = p.ProcessList()->New();
                e->TypeObject()->SetValueIndex(kind);
                e->SetProcExport(name);
                e->SetName(name);
            }
        p.Save();
        session->Commit();
        session->ClearCache();
    }
    TObjectID costProcess(const QString &Kod, const QStringList &Closes, const QStringList &Opens)
    {
        const TObjectID p = process(Kod);
        entries(p, Closes, Opens);
        return p;
    }
    // A saved cost invoice of April heating (240 with VAT) under Process.
    TpdJkkAccountCostsDoc *costInvoice(TObjectID Process, const QList<TObjectID> &Services = {})
    {
        // The caller owns the returned document; the tests put it in a unique_ptr at once.
        TpdJkkAccountCostsDoc *d = invoice(lease1->ContractId());
        d->SetFlowProcessInID(Process);
        d->SetInfo(QStringLiteral("Коммунальные"));
        // With no services named the invoice gets one line, for heating. Lines follow the order of
        // the list, so a test can address them by index.
        for (TObjectID s : Services.isEmpty() ? QList<TObjectID>{heat} : Services)
            lineOf(d, s);
        // The sums are calculated once the lines exist and before the save, so the stored invoice
        // already carries its total.
        d->CalcSums();
        d->Save();
        session->Commit();
        return d;
    }
    // Counts by the invoice's id instead of following the invoice's own link, so a record left
    // behind after the link was cleared still shows up.
    int records(TObjectID Doc) { return count(QStringLiteral("money_control"), QStringLiteral("id_account = %1").arg(Doc)); }
    double invoiced()
    {
        return value(QStringLiteral("select psum_doc from fin_contract where contract_id = %1").arg(lease1->ContractId()))
            .toDouble();
    }

    std::unique_ptr<TpdJkkCostsDoc> april;
    TpdJkkContractDoc *lease1 = nullptr;
};

TEST_F(RentalProcs, AZeroLineStopsTheCloseOfACostInvoice)
{
    // The check comes first, so the close stops before a debt record is opened.
    const QStringList closes = {QStringLiteral("CheckCheckSumsInAccountCostsSumsIn"),
                                QStringLiteral("CloseJkkAccountCostsDoc")};
    // Water has no cost line in April: its line stays at 0.
    std::unique_ptr<TpdJkkAccountCostsDoc> d(costInvoice(costProcess(QStringLiteral("JKK_COST"), closes, {}), {heat, water}));
    // Index 1 is water, the second service asked for. If it had an amount, the close would have no
    // reason to fail.
    ASSERT_DOUBLE_EQ(d->Line(1)->PsumCurr(), 0);
    EXPECT_EQ(errorOf([&] { d->Close(); }), QStringLiteral("Сумма не может быть нулевой"));
    // Committed, not rolled back: whatever a failed close had written would now be kept and seen
    // by the checks below.
    session->Commit();
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_EQ(d->MoneyControlId(), 0);
    EXPECT_EQ(count(QStringLiteral("money_control")), 0);
}

TEST_F(RentalProcs, CloseReopenCloseLeavesOneDebtRecordAndTheTotalCountedOnce)
{
    const QString closeDoc = QStringLiteral("CloseJkkAccountCostsDoc"),
                  closeParent = QStringLiteral("CloseJkkAccountCostsProforma"),
                  openCost = QStringLiteral("OpenJkkAccountCost");
    // One row describes a whole close, reopen and close again, with the values expected at each
    // stop.
    struct Case
    {
        const char *name;
        QStringList closes, opens;
        bool rent;
        bool withdrawn; // the reopen withdraws the record
        // Given as a positive amount; the record is expected to hold its negative, so 240 here
        // means -240 there.
        double sum;
        // Equal to the sum except for the parent invoice, whose record holds 240 while the
        // contract's total stays at 0.
        double counted; // on the contract's invoiced total
    };
    const Case cases[] = {
        {"cost invoice", {closeDoc}, {openCost}, false, true, 240, 240},
        {"cost invoice reopened without its open procedure", {closeDoc}, {}, false, false, 240, 240},
        // Its child invoices are what the contract is billed.
        {"parent cost invoice", {closeParent}, {openCost}, false, true, 240, 0},
        {"rent invoice", {}, {QStringLiteral("OpenJkkAccountRent")}, true, true, 100, 100},
    };
    // Numbers the cost processes, JKK_C1 and on, so each case has a code of its own.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TpdFlowDoc> doc;
        if (c.rent) {
            const TObjectID p = rentProcess();
            // The case adds an open entry and no close entry: the process from rentProcess() can
            // close an invoice as it comes, which the payment tests use.
            entries(p, c.closes, c.opens);
            auto *r = new TpdJkkAccountRentDoc(session);
            r->SetProcessStatusID(TpdFlowDoc::psInWork);
            r->SetFlowProcessInID(p);
            r->SetCurrencyId(rub);
            r->SetAccDat(date(30, 4));
            r->SetDat(date(1, 5));
            r->SetNum(9);
            r->SetOrgId(buyer);
            r->SetContractId(lease1->ContractId());
            r->SetPsumSNdsCurr(100);
            r->Save();
            session->Commit();
            doc.reset(r);
        } else {
            doc.reset(costInvoice(costProcess(QStringLiteral("JKK_C%1").arg(++n), c.closes, c.opens)));
        }
        const TObjectID id = doc->GetID();
        // Read by property name because the variable has the common base type of both invoices.
        // The lambda asks anew at each call, and an empty link reads as 0.
        auto link = [&] { return doc->property("MoneyControlId").toLongLong(); };

        ASSERT_TRUE(doc->Close());
        session->Commit();
        const TObjectID first = link();
        ASSERT_NE(first, 0);
        EXPECT_EQ(records(id), 1);
        EXPECT_DOUBLE_EQ(invoiced(), c.counted);
        EXPECT_DOUBLE_EQ(record(first)->PsumAccount(), -c.sum);

        doc->Open();
        session->Commit();
        EXPECT_EQ(doc->ProcessStatusID(), TpdFlowDoc::psInWork);
        // Without an open procedure nothing withdraws the record, so the reopened invoice keeps
        // both its record and its share of the total.
        EXPECT_EQ(records(id), c.withdrawn ? 0 : 1);
        EXPECT_DOUBLE_EQ(invoiced(), c.withdrawn ? 0 : c.counted);
        EXPECT_EQ(link(), c.withdrawn ? 0 : first);

        ASSERT_TRUE(doc->Close());
        session->Commit();
        EXPECT_EQ(records(id), 1) << "no second debt";
        EXPECT_DOUBLE_EQ(invoiced(), c.counted) << "counted once";
        EXPECT_NE(link(), 0);
        // A withdrawn record is made anew and may get another id, so the same id is required just
        // where the record was kept.
        if (!c.withdrawn)
            EXPECT_EQ(link(), first) << "the same record rewritten";

        // Back to nothing for the next document.
        exec(QStringLiteral("update jkk_account_costs_doc set money_control_id = null"));
        exec(QStringLiteral("update jkk_account_rent_doc set money_control_id = null"));
        exec(QStringLiteral("delete from money_control"));
        exec(QStringLiteral("update fin_contract set psum_doc = 0"));
        session->Commit();
    }
}

TEST_F(RentalProcs, AChildInvoiceContinuesItsParentsRecordAndAParentWithAChildOnBalanceGetsNone)
{
    const TObjectID parentProcess = costProcess(QStringLiteral("JKK_PARENT"), {QStringLiteral("CloseJkkAccountCostsProforma")}, {});
    const TObjectID childProcess = costProcess(QStringLiteral("JKK_CHILD"), {QStringLiteral("CloseJkkAccountCostsDoc")}, {});
    std::unique_ptr<TpdJkkAccountCostsDoc> parent(costInvoice(parentProcess));
    std::unique_ptr<TpdJkkAccountCostsDoc> child(costInvoice(childProcess));
    // costInvoice() has already saved the child without a parent, so the link needs a save of its
    // own.
    child->SetParentId(parent->GetID());
    child->Save();
    session->Commit();

    // The parent closes first, because the child's record takes the parent's record as its own
    // parent, and that must exist by then.
    ASSERT_TRUE(parent->Close());
    ASSERT_TRUE(child->Close());
    session->Commit();
    const TObjectID parentRecord = parent->MoneyControlId();
    ASSERT_NE(parentRecord, 0);
    std::unique_ptr<TpdMoneyControl> r = record(child->MoneyControlId());
    EXPECT_EQ(r->ParentID(), parentRecord);
    // The text is the invoice's own info followed by the number and name of the month of its
    // account date, 30 April.
    EXPECT_EQ(r->Info(), QStringLiteral("Коммунальные 04 Апрель"));
    // The date is moved to the last millisecond of the day, 23:59:59.999 on 30 April.
    EXPECT_DOUBLE_EQ(r->DatInvoice(), date(30, 4) + dt::encodeTime(23, 59, 59, 999));
    std::unique_ptr<TpdMoneyControl> p = record(parentRecord);
    EXPECT_EQ(p->TableName(), QStringLiteral("JKK_ACCOUNT_COSTS_DOC"));
    EXPECT_EQ(p->IdAccount(), parent->GetID());
    EXPECT_DOUBLE_EQ(p->PsumAccount(), -240);
    // Both invoices have records of 240, but the parent adds nothing to the total: 0 + 240 = 240,
    // not 480.
    EXPECT_DOUBLE_EQ(invoiced(), 240) << "the child's amount once";

    // A second parent whose child is already on the balance gets no record.
    std::unique_ptr<TpdJkkAccountCostsDoc> other(costInvoice(parentProcess));
    // The child keeps its closed state and its record; only its parent changes, which gives the
    // second parent a child already on the balance.
    child->SetParentId(other->GetID());
    child->Save();
    session->Commit();
    // Put in place before the close, so that the notice is collected here and can be read back.
    ScriptedUi ui;
    ASSERT_TRUE(other->Close());
    session->Commit();
    ASSERT_EQ(ui.records.size(), 1);
    EXPECT_EQ(ui.records.at(0).what, QStringLiteral("balloon"));
    EXPECT_EQ(ui.records.at(0).text, QStringLiteral("Cчёт был поставлен на баланс. Постановка на баланс прервана"));
    EXPECT_EQ(other->MoneyControlId(), 0);
    EXPECT_EQ(records(other->GetID()), 0);
    // The close goes through all the same: the notice tells of the missing record and does not
    // stop the document.
    EXPECT_EQ(other->ProcessStatusID(), TpdFlowDoc::psClosed);
}

TEST_F(RentalProcs, APaidCostInvoiceIsNotReopened)
{
    std::unique_ptr<TpdJkkAccountCostsDoc> d(costInvoice(costProcess(
        QStringLiteral("JKK_COST"), {QStringLiteral("CloseJkkAccountCostsDoc")}, {QStringLiteral("OpenJkkAccountCost")})));
    ASSERT_TRUE(d->Close());
    session->Commit();
    const TObjectID id = d->MoneyControlId();
    // A part is enough to hold the invoice: 100 paid of the 240 owed.
    pay(id, 100, 0, 5, -240);
    session->Commit();
    EXPECT_EQ(errorOf([&] { d->Open(); }),
              QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
    session->Commit();
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psClosed);
    EXPECT_EQ(d->MoneyControlId(), id);
    EXPECT_EQ(records(d->GetID()), 1);
    EXPECT_DOUBLE_EQ(invoiced(), 240);
    // The cache is emptied so that the last two checks read what was stored, not the object that
    // refused to open.
    session->ClearCache();
    std::unique_ptr<TpdJkkAccountCostsDoc> stored(TPDObject::CreateById<TpdJkkAccountCostsDoc>(session, d->GetID()));
    EXPECT_EQ(stored->MoneyControlId(), id);
    EXPECT_EQ(stored->ProcessStatusID(), TpdFlowDoc::psClosed);
}

TEST_F(RentalProcs, AReopenedInvoiceTakesItsPenaltyDocumentsAndTheirLinesAlong)
{
    struct Case
    {
        const char *name;
        bool rent;
    };
    const Case cases[] = {{"cost invoice", false}, {"rent invoice", true}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TpdFlowDoc> doc;
        if (c.rent) {
            const TObjectID p = rentProcess();
            entries(p, {}, {QStringLiteral("OpenJkkAccountRent")});
            auto *r = new TpdJkkAccountRentDoc(session);
            // Handed to its owner straight away, so a failure in the steps below cannot leak it.
            doc.reset(r);
            r->SetProcessStatusID(TpdFlowDoc::psInWork);
            r->SetFlowProcessInID(p);
            r->SetCurrencyId(rub);
            r->SetAccDat(date(30, 4));
            r->SetDat(date(1, 5));
            r->SetNum(9);
            r->SetOrgId(buyer);
            r->SetContractId(lease1->ContractId());
            r->SetPsumSNdsCurr(100);
            r->Save();
        } else {
            doc.reset(costInvoice(costProcess(QStringLiteral("JKK_F%1").arg(++n), {QStringLiteral("CloseJkkAccountCostsDoc")},
                                              {QStringLiteral("OpenJkkAccountCost")})));
        }
        ASSERT_TRUE(doc->Close());
        session->Commit();
        const TObjectID id = doc->GetID();
        std::unique_ptr<TpdMoneyControl> r = record(doc->property("MoneyControlId").toLongLong());
        // The penalty rate is set on the record before the penalty documents are made from that
        // same object.
        r->SetFine(0.1);
        r->Save();

        // The invoice's penalty document, and a newer one continuing it.
        std::unique_ptr<TpdFinMoneyFineDoc> first(TpdFinMoneyFineDoc::CreateForDebt(session, r.get()));
        first->SetNum(1);
        first->Save();
        std::unique_ptr<TpdFinMoneyFineDoc> next(TpdFinMoneyFineDoc::CreateForDebt(session, r.get()));
        next->SetNum(2);
        // Links the newer document to the first one, so the reopen has a chain of two to remove
        // rather than a single document.
        next->SetDocId(first->GetID());
        next->SetDat(date(20, 5));
        next->Save();
        // The invoice's unpaid rest is charged there: its lines refer to the record.
        ASSERT_GE(next->ChargeRests(), 1);
        session->Commit();
        const QString docs = QStringLiteral("fin_money_fine_doc_id in (%1, %2)").arg(first->GetID()).arg(next->GetID());
        ASSERT_EQ(count(QStringLiteral("fin_money_fine_doc"), docs), 2);
        ASSERT_GT(count(QStringLiteral("fin_money_fine_line")), 0);

        ASSERT_EQ(errorOf([&] { doc->Open(); }), QString());
        session->Commit();
        EXPECT_EQ(doc->ProcessStatusID(), TpdFlowDoc::psInWork);
        // Counted over both ids, so a reopen that removed one document of the chain and left the
        // other would fail.
        EXPECT_EQ(count(QStringLiteral("fin_money_fine_doc"), docs), 0);
        EXPECT_EQ(count(QStringLiteral("fin_money_fine_line")), 0) << "no line left without its document";
        EXPECT_EQ(records(id), 0);
        EXPECT_FALSE(TpdFinMoneyFineDoc::FindByDoc(session, id));

        // The invoice is closable again after losing its penalty documents, and gets one new
        // record.
        ASSERT_TRUE(doc->Close());
        session->Commit();
        EXPECT_EQ(records(id), 1);
        exec(QStringLiteral("update jkk_account_costs_doc set money_control_id = null"));
        exec(QStringLiteral("update jkk_account_rent_doc set money_control_id = null"));
        exec(QStringLiteral("delete from money_control"));
        exec(QStringLiteral("update fin_contract set psum_doc = 0"));
        session->Commit();
    }
}

TEST_F(RentalProcs, AClosedPenaltyDocumentKeepsTheInvoiceClosed)
{
    std::unique_ptr<TpdJkkAccountCostsDoc> d(costInvoice(costProcess(
        QStringLiteral("JKK_COST"), {QStringLiteral("CloseJkkAccountCostsDoc")}, {QStringLiteral("OpenJkkAccountCost")})));
    ASSERT_TRUE(d->Close());
    session->Commit();
    const TObjectID rec = d->MoneyControlId();
    std::unique_ptr<TpdFinMoneyFineDoc> f(TpdFinMoneyFineDoc::CreateForDebt(session, record(rec).get()));
    f->SetNum(1);
    // The status is set directly, without running a close; what the reopen has to respect is the
    // closed state itself.
    f->SetProcessStatusID(TpdFlowDoc::psClosed);
    f->Save();
    session->Commit();
    EXPECT_EQ(errorOf([&] { d->Open(); }), QStringLiteral("Документ по пени закрыт. Возобновление невозможно."));
    // The refused reopen is undone before reading, and the invoice is then loaded anew, so the
    // object that took part in the failure is not asked.
    session->Rollback();
    session->ClearCache();
    std::unique_ptr<TpdJkkAccountCostsDoc> stored(TPDObject::CreateById<TpdJkkAccountCostsDoc>(session, d->GetID()));
    EXPECT_EQ(stored->ProcessStatusID(), TpdFlowDoc::psClosed);
    EXPECT_EQ(stored->MoneyControlId(), rec);
    EXPECT_EQ(records(d->GetID()), 1);
    EXPECT_EQ(count(QStringLiteral("fin_money_fine_doc"), QStringLiteral("fin_money_fine_doc_id = %1").arg(f->GetID())), 1);
}

} // namespace
