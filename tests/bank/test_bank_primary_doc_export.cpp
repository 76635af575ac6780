// A statement's lines as primary documents, one per counterparty, through the
// export procedures the document flow runs.
#include "bank_fixture.h"
#include "error_of.h"
#include "fin_pd_primary_doc.h"
#include "flow_proc_factory.h"
#include "utf8_text.h"
#include <gtest/gtest.h>

namespace {

// The statement built in SetUp has four incoming lines and one outgoing. A test runs one export
// procedure on it and reads the resulting documents back from the database.
class StatementPrimaryDocs : public bankfx::BankTest
{
protected:
    void SetUp() override
    {
        // Must run first: the lines below already use the session, the buyer and the own account
        // of the base fixture.
        BankTest::SetUp();
        other = org(S("B2"), S("Второй покупатель"));
        target = bankProcess(S("PD"), S("TpdPrimaryDoc"));
        statementAccount = account(S("51"));
        buyerAccount = account(S("62"));
        doc.reset(statement(ownAcc, 15));
        doc->SetNumStr(S("42"));
        doc->SetBalArtId(statementAccount);
        doc->Save();
        // In from the buyer twice, from a second counterparty, from nobody; one payment out.
        add(buyer, 100, 0);
        add(other, 30, 0);
        add(buyer, 20, 0);
        add(0, 5, 0);
        add(other, 0, 70);
        session->Commit();
    }
    void TearDown() override
    {
        // The statement works on the base fixture's session, so it is let go before that session
        // is torn down.
        doc.reset();
        BankTest::TearDown();
    }
    // Saves one line: In goes to the Dt amount and Out to the Kt amount. A zero side is left
    // unset, and an Org of 0 means a line without a counterparty.
    void add(TObjectID Org, double In, double Out)
    {
        auto *l = static_cast<TpdBankMoneyLine *>(doc->Lines()->New());
        l->SetCurrencyID(rub);
        l->SetOrgId(Org);
        l->SetFinBalanceId(buyerAccount);
        if (In)
            l->SetPsumObDt(In);
        if (Out)
            l->SetPsumObKt(Out);
        l->Save();
    }
    TObjectID run(const char *Proc, TObjectID Target)
    {
        TFlowExportArgs args;
        args.Session = session;
        args.DocID = doc->GetID();
        args.TargetID = Target;
        return TFlowExportFactory::Instance()->RunProc(QLatin1String(Proc), args);
    }
    // Finds the documents by the statement they came from. Sorting by supplier and then receiver
    // puts the one without a supplier first, and the expected arrays rely on buyer having a lower
    // ID than other.
    std::unique_ptr<TpdPrimaryDocList> made()
    {
        std::unique_ptr<TpdPrimaryDocList> l(TpdPrimaryDocList::CreateByDocID(session, doc->GetID()));
        l->Sort(S("OrgSupID;OrgRecID"));
        return l;
    }

    std::unique_ptr<TpdBankMoneyDoc> doc;
    TObjectID other = 0, target = 0, statementAccount = 0, buyerAccount = 0;
};

TEST_F(StatementPrimaryDocs, DebitExportMakesOneDocumentPerCounterparty)
{
    // The procedure returns 0 although it makes three documents, so the result is no document ID.
    EXPECT_EQ(run("ExportFinMoneyBankDocDt", target), 0);
    session->Commit();
    std::unique_ptr<TpdPrimaryDocList> docs(made());
    ASSERT_EQ(docs->Count(), 3) << "nobody, the buyer, the second counterparty";
    // The three arrays run in step with the sorted documents. The buyer's two lines of 100 and 20
    // become one document with two details and a sum of 120; the outgoing 70 is in none of them.
    const TObjectID sup[] = {0, buyer, other};
    const int details[] = {1, 2, 1};
    const double sums[] = {5, 120, 30};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TpdPrimaryDoc *p = docs->Items(i);
        EXPECT_EQ(p->OrgSupID(), sup[i]);
        EXPECT_EQ(p->OrgRecID(), own);
        EXPECT_EQ(p->FlowProcessInID(), target);
        EXPECT_EQ(p->ProcessStatusID(), TpdFlowDoc::psImported);
        EXPECT_EQ(p->Dat(), day(15));
        EXPECT_EQ(p->DatReg(), day(15));
        EXPECT_EQ(p->NumReg(), 42) << "the statement's number";
        ASSERT_EQ(p->PrimaryDocDetail()->Count(), details[i]);
        double sum = 0;
        for (int k = 0; k < details[i]; ++k) {
            TpdPrimaryDocDetail *d = p->PrimaryDocDetail()->Items(k);
            sum += d->PSum();
            EXPECT_EQ(d->BalanceArticleSrID(), statementAccount);
            EXPECT_EQ(d->BalanceArticleObID(), buyerAccount);
            EXPECT_EQ(d->CurrencyID(), rub);
        }
        EXPECT_DOUBLE_EQ(sum, sums[i]);
    }
}

// Of the five lines just the payment of 70 counts. The own organisation becomes the supplier, and
// the two accounts change places compared with the debit export.
TEST_F(StatementPrimaryDocs, CreditExportTakesOutgoingLinesWithTheSidesSwapped)
{
    run("ExportFinMoneyBankDocKt", target);
    std::unique_ptr<TpdPrimaryDocList> docs(made());
    ASSERT_EQ(docs->Count(), 1);
    EXPECT_EQ(docs->Items(0)->OrgSupID(), own);
    EXPECT_EQ(docs->Items(0)->OrgRecID(), other);
    ASSERT_EQ(docs->Items(0)->PrimaryDocDetail()->Count(), 1);
    TpdPrimaryDocDetail *d = docs->Items(0)->PrimaryDocDetail()->Items(0);
    EXPECT_DOUBLE_EQ(d->PSum(), 70);
    EXPECT_EQ(d->BalanceArticleSrID(), buyerAccount);
    EXPECT_EQ(d->BalanceArticleObID(), statementAccount);
}

TEST_F(StatementPrimaryDocs, AProcessOfAnotherDocumentClassLeavesNothing)
{
    const TObjectID wrong = bankProcess(S("PP"), S("TpdBankPdDoc"));
    session->Commit();
    EXPECT_EQ(errorOf([&] { run("ExportFinMoneyBankDocDt", wrong); }),
              S("Бизнес процесс Процесс PP создает не первичный документ."));
    EXPECT_EQ(errorOf([&] { run("ExportFinMoneyBankDocDt", 0); }), S("Ошибка при создании документа."));
    // Committing after both errors would make anything half written permanent, so the count of 0
    // shows that the procedure itself left no document.
    session->Commit();
    EXPECT_EQ(made()->Count(), 0);
}

} // namespace
