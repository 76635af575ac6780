// The penalty run of allocation documents on Firebird, through the engine:
// a late payment of an invoice with a penalty document gets a penalty line
// there, capped by the record's ceiling rate, taken back on reopen and made
// once on the next close; a closed penalty document keeps the payment
// closed; the penalty document's export gives a primary document.
#include "error_of.h"
#include "fin_alloc_fixture.h"
#include "fin_pd_money_fine_doc.h"
#include "fin_pd_primary_doc.h"
#include "fin_pd_process_in.h"
#include "flow_pd_processes.h"

namespace {

using finfx::AllocTest;

// Gives every test a contract in c and a process in payments whose close and open entries name the
// penalty procedures. A document placed under that process runs them from its own Close and Open,
// so the tests never call a procedure directly. The helpers commit what they save, which lets a
// later Rollback undo only the step under test.
class FinPenaltyProcs : public AllocTest
{
protected:
    void SetUp() override
    {
        AllocTest::SetUp();
        c = rubContract(QStringLiteral("П-1"));
        payments = process(QStringLiteral("PAY"));
        std::unique_ptr<TpdFinProcessIn> p(TPDObject::CreateById<TpdFinProcessIn>(session, payments));
        // One entry for each kind, so that what the close procedure writes has a counterpart that
        // takes it back on reopen.
        for (int kind : {int(ekClose), int(ekOpen)}) {
            TpdProcessOut *e = p->ProcessList()->New();
            e->TypeObject()->SetValueIndex(kind);
            e->SetProcExport(kind == ekClose ? QStringLiteral("CloseFinMoneyDoc2Org4FineLine")
                                             : QStringLiteral("OpenFinMoneyDoc2Org4FineLine"));
            e->SetName(e->ProcExport());
        }
        p->Save();
        session->Commit();
    }

    // A debt of 1000 with 0.1 % a day from FineEnd (0: no penalty period),
    // at most FineMax % a day; with a penalty document when Fined.
    TObjectID fineDebt(double FineMax, int FineEnd, bool Fined, TObjectID *FineDoc = nullptr)
    {
        // The qualified name is needed: this overload hides the base one, and an unqualified call
        // would look only here and not match the six arguments.
        const TObjectID id = AllocTest::fineDebt(c, 0.1, FineMax, FineEnd, Fined, FineDoc);
        session->Commit();
        return id;
    }
    // A saved payment of the whole debt on Day under the penalty process.
    std::unique_ptr<TpdFinMoneyDoc2> payment(TObjectID Debt, int Day)
    {
        std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 1000, Day);
        // Set before Save, so the stored payment already belongs to the process when it is closed.
        d->SetFlowProcessInID(payments);
        payLine(d.get(), Debt);
        d->Save();
        session->Commit();
        return d;
    }
    // Counts by the payment's line and not by the penalty document, so 0 means that nothing
    // charged for this very payment is left.
    int fineLines(TObjectID PayLine)
    {
        return count(QStringLiteral("fin_money_fine_line"), QStringLiteral("money_doc_contract_id = %1").arg(PayLine));
    }
    std::unique_ptr<TpdFinMoneyFineDoc> stored(TObjectID ID)
    {
        // The cache is dropped first so that the document is built from its rows and not taken
        // from an object loaded earlier. The caller owns the result.
        session->ClearCache();
        return std::unique_ptr<TpdFinMoneyFineDoc>(TPDObject::CreateById<TpdFinMoneyFineDoc>(session, ID));
    }
    // Reads the column itself, so it shows what was stored whatever the document object in memory
    // says.
    int status(TObjectID Doc)
    {
        return value(QStringLiteral("select status from fin_money_doc where money_doc_id = %1").arg(Doc)).toInt();
    }

    TObjectID c = 0, payments = 0;
};

// Each case makes its own debt and penalty document, so the line counts and totals of one case
// cannot leak into the next. The payment is closed and reopened twice, and both closes must give
// the same figures.
TEST_F(FinPenaltyProcs, ALatePaymentIsChargedOnceAcrossReopenAndCapped)
{
    struct Case
    {
        const char *what;
        // The ceiling in % a day; 0 means no ceiling, as the first case shows by charging the full
        // 10.
        double fineMax;
        int fineEnd, payDay;
        bool fined;
        int lines;
        // Expected on the penalty line: days late, the penalty charged, and the amount the ceiling
        // allows, which stays 0 without a ceiling.
        double days, fine, cap;
    };
    // Days late are payDay less fineEnd: 15 - 5 = 10. They do not go below 0, so 15 - 20 gives 0
    // and not -5. A payment in time still gets a penalty line, with zero days and a zero sum; only
    // an invoice without a penalty document gets no line.
    const Case cases[] = {
        {"ten days late", 0, 5, 15, true, 1, 10, 10, 0},            // 1000 x 0.1 % x 10
        {"capped at 0.05 % a day", 0.05, 5, 15, true, 1, 10, 5, 5}, // 1000 x 0.05 % x 10
        {"paid on the day the penalty starts", 0, 15, 15, true, 1, 0, 0, 0},
        {"paid before it", 0, 20, 15, true, 1, 0, 0, 0},
        {"no penalty period", 0, 0, 15, true, 1, 0, 0, 0},
        {"an invoice without a penalty document", 0, 5, 15, false, 0, 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        TObjectID fineDoc = 0;
        const TObjectID debt = fineDebt(k.fineMax, k.fineEnd, k.fined, &fineDoc);
        std::unique_ptr<TpdFinMoneyDoc2> d = payment(debt, k.payDay);
        const TObjectID payLineID = d->Lines()->Items(0)->GetID();

        // The second round would find two lines, or doubled totals, if the reopen had left
        // anything of the first close behind.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first close" : "closed again after a reopen");
            // The inner ASSERT_TRUE leaves only the lambda when it fails; the outer check is for
            // an error raised by Close, where an empty string stands for none.
            ASSERT_EQ(errorOf([&] { ASSERT_TRUE(d->Close()); }), QString());
            session->Commit();
            ASSERT_EQ(fineLines(payLineID), k.lines);
            // There is no penalty document to load here, so the case ends once the absence of
            // lines is checked.
            if (!k.fined)
                break;
            std::unique_ptr<TpdFinMoneyFineDoc> s = stored(fineDoc);
            ASSERT_EQ(s->Lines()->Count(), 1);
            TpdFinMoneyFineLine *l = s->Line(0);
            EXPECT_EQ(l->MoneyControlId(), debt);
            EXPECT_EQ(l->ContractId(), c);
            EXPECT_EQ(l->OrgId(), buyer);
            // Without a penalty period the start date is stored as 0, not as day(0).
            EXPECT_DOUBLE_EQ(l->DatFineBeg(), k.fineEnd ? day(k.fineEnd) : 0);
            EXPECT_DOUBLE_EQ(l->Fine(), 0.1);
            EXPECT_DOUBLE_EQ(l->DatOpl(), day(k.payDay));
            EXPECT_DOUBLE_EQ(l->PsumOpl(), 1000);
            EXPECT_DOUBLE_EQ(l->FineDay(), k.days);
            EXPECT_DOUBLE_EQ(l->PsumFine(), k.fine);
            EXPECT_DOUBLE_EQ(l->PsumFineMax(), k.cap);
            // With a single line the document's totals must equal the figures of that line.
            EXPECT_DOUBLE_EQ(s->PsumFine(), k.fine);
            EXPECT_DOUBLE_EQ(s->PsumOpl(), 1000);

            ASSERT_EQ(errorOf([&] { d->Open(); }), QString());
            session->Commit();
            EXPECT_EQ(status(d->GetID()), TpdFlowDoc::psInWork);
            EXPECT_EQ(fineLines(payLineID), 0);
            // Loaded again, because s still holds the lines and totals read before the reopen.
            std::unique_ptr<TpdFinMoneyFineDoc> after = stored(fineDoc);
            EXPECT_EQ(after->Lines()->Count(), 0);
            EXPECT_DOUBLE_EQ(after->PsumFine(), 0);
            EXPECT_DOUBLE_EQ(after->PsumOpl(), 0);
        }
    }
}

// The payment is closed once and then refused a reopen under each of two statuses of the penalty
// document. The second pass can use the same payment only because the first left it closed.
TEST_F(FinPenaltyProcs, AClosedPenaltyDocumentKeepsThePaymentClosed)
{
    TObjectID fineDoc = 0;
    const TObjectID debt = fineDebt(0, 5, true, &fineDoc);
    std::unique_ptr<TpdFinMoneyDoc2> d = payment(debt, 15);
    const TObjectID payLineID = d->Lines()->Items(0)->GetID();
    ASSERT_TRUE(d->Close());
    session->Commit();
    for (int closed : {int(TpdFlowDoc::psClosed), int(TpdFlowDoc::psExported)}) {
        SCOPED_TRACE(closed);
        // The status is written by SQL, so no procedure of the penalty document itself runs and
        // the status alone is put to the test.
        exec(QStringLiteral("update fin_money_fine_doc set status = %1 where fin_money_fine_doc_id = %2").arg(closed).arg(fineDoc));
        session->Commit();
        // Without this the reopen could work with a penalty document loaded before the update and
        // miss its new status.
        session->ClearCache();
        EXPECT_EQ(errorOf([&] { d->Open(); }), QStringLiteral("Документ по пени закрыт. Возобновление невозможно."));
        // Drops whatever the refused reopen had begun, so the checks below read the last committed
        // state.
        session->Rollback();
        EXPECT_EQ(status(d->GetID()), TpdFlowDoc::psClosed);
        EXPECT_EQ(fineLines(payLineID), 1);
        // Still 1000 x 0.1 % x 10 = 10: the refusal left the penalty as it was.
        EXPECT_DOUBLE_EQ(stored(fineDoc)->PsumFine(), 10);
    }
}

// Builds the whole chain: a process for primary documents, a penalty process exporting into it,
// two late payments that fill the penalty document, and the close of that document, which runs the
// export.
TEST_F(FinPenaltyProcs, APenaltyDocumentExportsOnePrimaryDocumentWithADetailPerLine)
{
    TpdFinProcessIn pd(session);
    pd.SetKod(QStringLiteral("PD"));
    pd.SetName(QStringLiteral("Первичные документы"));
    pd.SetPDSClass(QStringLiteral("TpdPrimaryDoc"));
    pd.Save();
    const TObjectID fines = process(QStringLiteral("FINE"));
    std::unique_ptr<TpdFinProcessIn> p(TPDObject::CreateById<TpdFinProcessIn>(session, fines));
    p->SetName(QStringLiteral("Пеня"));
    TpdProcessOut *r = p->ProcessList()->New();
    r->TypeObject()->SetValueIndex(ekExport);
    r->SetProcExport(QStringLiteral("ExportFinMoneyFine"));
    r->SetName(QStringLiteral("Первичные документы"));
    r->SetInExt(1);
    // The target is named by its code, so this must match the code given to pd above.
    r->SetKodNextProcess(QStringLiteral("PD"));
    p->Save();
    session->Commit();

    // Two late payments of the same invoice: 10 and 5 days late.
    TObjectID fineDoc = 0;
    const TObjectID debt = fineDebt(0, 5, true, &fineDoc);
    // The payments come to 800 of the 1000 owed, and each is charged on its own 400 for its own
    // days late.
    for (int payDay : {15, 10}) {
        std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 400, payDay);
        d->SetFlowProcessInID(payments);
        payLine(d.get(), debt);
        d->Save();
        ASSERT_TRUE(d->Close());
        session->Commit();
    }
    // Loaded only after both payments are closed, so that it holds the line each of them added.
    std::unique_ptr<TpdFinMoneyFineDoc> f = stored(fineDoc);
    ASSERT_EQ(f->Lines()->Count(), 2);
    f->SetFlowProcessInID(fines);
    f->SetPrDocIndex(TpdFinMoneyFineDoc::pdEmpty);
    f->SetDat(day(20));
    f->SetNum(7);
    f->Save();
    session->Commit();
    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(f->Close()); }), QString());
    session->Commit();

    std::unique_ptr<TpdPrimaryDocList> docs(TpdPrimaryDocList::CreateByDocID(session, fineDoc));
    ASSERT_EQ(docs->Count(), 1);
    TpdPrimaryDoc *d = docs->Items(0);
    // The primary document is dated by the invoice, while its registration date is the penalty
    // document's own, day(20). The number 7 serves as both its number and its registration number.
    EXPECT_DOUBLE_EQ(d->Dat(), f->DatInvoice());
    EXPECT_DOUBLE_EQ(d->DatReg(), day(20));
    EXPECT_DOUBLE_EQ(d->Num(), 7);
    EXPECT_DOUBLE_EQ(d->NumReg(), 7);
    EXPECT_EQ(d->OrgSupID(), buyer);
    EXPECT_EQ(d->OrgRecID(), buyer);
    EXPECT_EQ(d->ContractID(), c);
    // The sum in the text is the invoice's 1000, not the 800 paid or the penalty of 6.
    EXPECT_EQ(d->Rem(), QStringLiteral("Пеня по счету (Пеня) №") + f->NumInvoice() + QStringLiteral(" от ") +
                            dt::dateToStr(f->DatInvoice()) + QStringLiteral(" на сумму 1000. Дата начала пени ") +
                            dt::dateToStr(day(5)));
    TpdPrimaryDocDetailList *l = d->PrimaryDocDetail();
    // Sorted by sum so that the checks do not depend on the order of export: the payment ten days
    // late, with the larger penalty, was closed first.
    l->Sort(QStringLiteral("PSum"));
    ASSERT_EQ(l->Count(), 2);
    EXPECT_DOUBLE_EQ(l->Items(0)->PSum(), 2); // 400 x 0.1 % x 5
    EXPECT_DOUBLE_EQ(l->Items(1)->PSum(), 4); // 400 x 0.1 % x 10
    for (int i = 0; i < l->Count(); ++i) {
        EXPECT_EQ(l->Items(i)->CurrencyID(), rub);
        EXPECT_DOUBLE_EQ(l->Items(i)->PSumNDS(), 0);
    }
}

} // namespace
