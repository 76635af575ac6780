// The money documents' export routes on Firebird that make no primary
// documents: a closed cash document entered into the cashier report of its
// day (opened with the previous report's rest when there is none), the cash
// order made from a bank document and the mirror of an outgoing cash move.
#include "error_of.h"
#include "fin_alloc_fixture.h"
#include "fin_pd_process_in.h"
#include "fin_settings.h"
#include "flow_pd_processes.h"

namespace {

using finfx::AllocTest;

// Stores the processes whose export routes run when a money document closes, then checks what each
// route left in the database. SetUp saves a report process KR and a cash process CASH whose route
// leads to KR, while outProcess adds processes of outgoing documents that lead to CASH. A route
// finds its target by the process code, so the codes passed to SetKod and SetKodNextProcess must
// agree. A test saves and commits a document, closes it, and reads the result through tiedTo and
// lineOf for cashier lines or madeFrom for made documents. The ids and the last error text are
// shared through the members at the end of the class.
class KassirExport : public AllocTest
{
protected:
    void SetUp() override
    {
        AllocTest::SetUp();
        cashier = employee(QStringLiteral("Кассир"));
        // With the period at 0 a report covers a single day: the first test closes a document of
        // day 5 and expects a report that both begins and ends on day 5.
        SetKassirPeriod(session, 0);
        TpdFinProcessIn r(session);
        r.SetKod(QStringLiteral("KR"));
        r.SetName(QStringLiteral("Отчёт кассира"));
        r.SetPDSClass(QStringLiteral("TpdFinKassirDoc"));
        r.Save();
        reportProcess = r.GetID();
        TpdFinProcessIn c(session);
        c.SetKod(QStringLiteral("CASH"));
        c.SetName(QStringLiteral("Касса"));
        c.SetPDSClass(QStringLiteral("TpdFinMoneyDoc2"));
        TpdProcessOut *e = c.ProcessList()->New();
        e->TypeObject()->SetValueIndex(ekExport);
        e->SetProcExport(QStringLiteral("ExportFinMoneyDoc2ToKassirDoc"));
        e->SetName(QStringLiteral("В отчёт кассира"));
        e->SetInExt(1);
        // This is the code given to the report process above. The first test confirms the link by
        // comparing the made report's process with reportProcess.
        e->SetKodNextProcess(QStringLiteral("KR"));
        // The report is not made from the document: a reopen leaves it.
        e->SetNotStartAntiExport(1);
        c.Save();
        cashProcess = c.GetID();
    }
    // A cash document of the cashier on Day, closed through the route.
    TObjectID close(int Day, double Sum, bool Out = false, int X = 0)
    {
        std::unique_ptr<TpdFinMoneyDoc2> d = Out ? std::unique_ptr<TpdFinMoneyDoc2>(std::make_unique<TpdFinMoneyDoc2Out>(session))
                                                 : std::make_unique<TpdFinMoneyDoc2>(session);
        d->SetMolTgtId(cashier);
        d->SetFlowProcessInID(cashProcess);
        initDoc(d.get(), QStringLiteral("F"), 0, Sum, Day);
        // X must be set before the close, because the close is what runs the route, and a document
        // with X = 1 gets no cashier line.
        d->SetX(X);
        d->CalcSums();
        d->Save();
        // Committing before the close limits the rollback below to the close itself: after a
        // refusal the saved document is still in the table, just not closed.
        session->Commit();
        // errorOf turns a failure of the close into text, and an empty text means success.
        const QString error = errorOf([&] { d->Close(); });
        if (!error.isEmpty()) {
            session->Rollback();
            last = error;
            // Callers take 0 as a refused close and find its reason in last.
            return 0;
        }
        session->Commit();
        last.clear();
        return d->GetID();
    }
    // A process of the outgoing documents exporting through Proc into the
    // cash documents' process, the route's Info given.
    TObjectID outProcess(const QString &Kod, const QString &Proc, const QString &Info = QString())
    {
        TpdFinProcessIn c(session);
        c.SetKod(Kod);
        c.SetName(Kod);
        c.SetPDSClass(QStringLiteral("TpdFinMoneyDoc2Out"));
        TpdProcessOut *e = c.ProcessList()->New();
        e->TypeObject()->SetValueIndex(ekExport);
        e->SetProcExport(Proc);
        e->SetName(Kod);
        e->SetInExt(1);
        e->SetInfo(Info);
        e->SetKodNextProcess(QStringLiteral("CASH"));
        c.Save();
        return c.GetID();
    }
    // Finds the document made by a route through its parent_doc_id, which holds the id of the
    // source document. The caller owns the returned object.
    std::unique_ptr<TpdFinMoneyDoc2> madeFrom(TObjectID Source)
    {
        const TObjectID id =
            value(QStringLiteral("select money_doc_id from fin_money_doc where parent_doc_id = %1").arg(Source)).toLongLong();
        EXPECT_NE(id, 0);
        return std::unique_ptr<TpdFinMoneyDoc2>(TPDObject::CreateById<TpdFinMoneyDoc2>(session, id));
    }
    TObjectID tiedTo(TObjectID Doc)
    {
        // A document that entered no report has no line id, which reads as 0 here.
        return value(QStringLiteral("select fin_kassir_line_id from fin_money_doc where money_doc_id = %1").arg(Doc))
            .toLongLong();
    }
    // "in/oborot in/oborot out/out #num" of a cashier line.
    QString lineOf(TObjectID Line)
    {
        std::unique_ptr<TpdFinKassirLine> l(TPDObject::CreateById<TpdFinKassirLine>(session, Line));
        return QStringLiteral("%1/%2/%3/%4 #%5")
            .arg(l->PsumCurrIn())
            .arg(l->PsumCurrOborotIn())
            .arg(l->PsumCurrOborotOut())
            .arg(l->PsumCurrOut())
            .arg(l->Num());
    }

    TObjectID cashier = 0, reportProcess = 0, cashProcess = 0;
    // Error text of the latest close(), empty again after a successful one.
    QString last;
};

TEST_F(KassirExport, ACashDocumentEntersTheReportOfItsDayOpenedWithTheCarriedRest)
{
    // The report of the first days ends with 500.
    TpdFinKassirDoc prev(session);
    prev.SetCurrencyId(rub);
    prev.SetMolId(cashier);
    // The previous report covers days 1 to 3, so day 4 belongs to no report. The rest must still
    // carry over this gap to day 5.
    prev.SetDatBeg(day(1));
    prev.SetDat(day(3));
    prev.SetNum(1);
    prev.SetProcessStatusID(TpdFlowDoc::psClosed);
    auto *p = static_cast<TpdFinKassirLine *>(prev.Lines()->New());
    p->SetCurrencyId(rub);
    p->SetMolId(cashier);
    p->SetPsumCurrOut(500);
    p->SetNum(4);
    p->SetDat(day(3));
    prev.Save();
    session->Commit();

    const TObjectID first = close(5, 100);
    ASSERT_NE(first, 0) << last.toStdString();
    const TObjectID line = tiedTo(first);
    ASSERT_NE(line, 0);
    // The opening 500 is the closing sum of the earlier line, 500 + 100 - 0 gives 600, and the
    // number follows the earlier line's 4.
    EXPECT_EQ(lineOf(line), QStringLiteral("500/100/0/600 #5")) << "opened with the previous report's rest";
    std::unique_ptr<TpdFinKassirLine> l(TPDObject::CreateById<TpdFinKassirLine>(session, line));
    std::unique_ptr<TpdFinKassirDoc> r(TPDObject::CreateById<TpdFinKassirDoc>(session, l->DocId()));
    EXPECT_EQ(r->ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_EQ(r->FlowProcessInID(), reportProcess);
    EXPECT_EQ(r->MolId(), cashier);
    // The new report starts on the document's own day and does not reach back to day 4.
    EXPECT_DOUBLE_EQ(r->DatBeg(), day(5));
    EXPECT_DOUBLE_EQ(r->Dat(), day(5));

    // The same day's receipt and payout go to the same line; X = 1 stays out.
    const TObjectID second = close(5, 40), payout = close(5, 30, true), marked = close(5, 7, false, 1);
    EXPECT_EQ(tiedTo(second), line);
    EXPECT_EQ(tiedTo(payout), line);
    EXPECT_EQ(tiedTo(marked), 0);
    // Receipts are 100 + 40 = 140 and the payout is 30, so 500 + 140 - 30 = 610. The marked 7 is
    // not counted, and the line keeps its number.
    EXPECT_EQ(lineOf(line), QStringLiteral("500/140/30/610 #5"));
    // The two reports are the one stored by hand and the one made by the first close, so the later
    // documents opened none.
    EXPECT_EQ(count(QStringLiteral("fin_kassir_doc")), 2);

    // A closed report takes no more documents of its day: the close is undone.
    exec(QStringLiteral("update fin_kassir_doc set status = 2 where fin_kassir_doc_id = %1").arg(r->GetID()));
    session->Commit();
    EXPECT_EQ(close(5, 9), 0);
    EXPECT_EQ(last, QStringLiteral("Дата попадает в период закрытого отчета"));
    EXPECT_EQ(lineOf(line), QStringLiteral("500/140/30/610 #5"));
    // The document of 9 was committed before its close, so its row may exist. What must not exist
    // is that row with the closed status.
    EXPECT_EQ(count(QStringLiteral("fin_money_doc"), QStringLiteral("status = 2 and psum = 9")), 0);
}

TEST_F(KassirExport, ABankDocumentGivesACashOrderWithItsLinesWhichPayNoDebtAgain)
{
    const TObjectID acc = account(QStringLiteral("50")), bankAcc = account(QStringLiteral("51"));
    const TObjectID contract = rubContract(QStringLiteral("7"));
    const TObjectID record = invoiceDebt(contract, 100, tdkCredit);
    struct Case
    {
        // The info text goes into the route's Info, and balance is the account expected on the
        // made document. Code 99 matches neither account created above, so 0 is expected.
        const char *what, *info;
        TObjectID balance;
    } cases[] = {{"no code keeps the account", "", bankAcc}, {"a code takes its account", "50", acc}, {"an unknown code none", "99", 0}};
    // Numbers the process codes, BANK1 to BANK3, so that each case has a process and a route of
    // its own.
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<TpdFinMoneyDoc2Out> d = doc<TpdFinMoneyDoc2Out>(QStringLiteral("F"), 1, 60);
        d->SetFlowProcessInID(outProcess(QStringLiteral("BANK%1").arg(++n), QStringLiteral("ExportBankToCash"), QString::fromUtf8(k.info)));
        d->SetFinBalanceID(bankAcc);
        TpdFinMoneyLine2Org *l = payLine(d.get(), record);
        l->SetOrgId(buyer);
        l->SetContractId(contract);
        l->SetPsumOut(60);
        d->Save();
        session->Commit();
        ASSERT_EQ(errorOf([&] { d->Close(); }), QString());
        session->Commit();
        std::unique_ptr<TpdFinMoneyDoc2> made = madeFrom(d->GetID());
        EXPECT_EQ(made->FinBalanceID(), k.balance);
        EXPECT_EQ(made->ProcessStatusID(), TpdFlowDoc::psImported);
        EXPECT_EQ(made->TypeOplIndex(), 0);
        EXPECT_DOUBLE_EQ(made->Psum(), 60);
        ASSERT_EQ(made->Lines()->Count(), 1);
        auto *copy = static_cast<TpdFinMoneyLine2Org *>(made->Lines()->Items(0));
        EXPECT_DOUBLE_EQ(copy->PsumOut(), 60);
        EXPECT_EQ(copy->ContractId(), contract) << "the copy keeps its contract";
        // The copied line must hold no link to the debt record. With such a link the same payment
        // could count against the debt a second time.
        EXPECT_EQ(value(QStringLiteral("select money_control_id from fin_money_doc_contract where money_doc_contract_id = %1")
                            .arg(copy->GetID()))
                      .toLongLong(),
                  0);
    }
    // Three closes of 60 take the debt of 100 to -80. A cash copy that also paid would push the
    // rest lower still.
    EXPECT_DOUBLE_EQ(rest(record), 100 - 3 * 60) << "paid by the bank documents only";
}

TEST_F(KassirExport, AnOutgoingCashMoveGetsItsIncomingMirror)
{
    const TObjectID second = employee(QStringLiteral("Второй"));
    std::unique_ptr<TpdFinMoneyDoc2Out> d = doc<TpdFinMoneyDoc2Out>(QStringLiteral("F"), 0, 250);
    d->SetFlowProcessInID(outProcess(QStringLiteral("MOVE"), QStringLiteral("ExportCashIn2Out")));
    d->SetMolSrcId(cashier);
    d->SetMolTgtId(second);
    d->SetOrgSobstvID(own);
    d->SetRem(QStringLiteral("Передача"));
    TpdFinMoneyLine2Org *l = d->NewLine();
    l->SetPsumOut(250);
    d->Save();
    session->Commit();
    ASSERT_EQ(errorOf([&] { d->Close(); }), QString());
    session->Commit();
    std::unique_ptr<TpdFinMoneyDoc2> m = madeFrom(d->GetID());
    // Source and target persons change places: the cashier was the source of the outgoing document
    // and is the target of its mirror.
    EXPECT_EQ(m->MolTgtId(), cashier);
    EXPECT_EQ(m->MolSrcId(), second);
    EXPECT_EQ(m->OrgSobstvID(), buyer);
    // The organisations change places too, since own was the OrgSobstvID of the outgoing document.
    EXPECT_EQ(m->OrgId(), own);
    EXPECT_DOUBLE_EQ(m->Psum(), 250);
    EXPECT_DOUBLE_EQ(m->PsumDoc(), 250) << "incoming";
    EXPECT_EQ(m->Rem(), QStringLiteral("Передача"));
    EXPECT_EQ(m->ProcessStatusID(), TpdFlowDoc::psImported);
    // The source had one line of 250, but the mirror carries the sum in its head alone, unlike the
    // cash order made from a bank document.
    EXPECT_EQ(m->Lines()->Count(), 0);
}

} // namespace
