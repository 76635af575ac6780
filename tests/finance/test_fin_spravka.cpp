// Accounting certificates on Firebird: the rate and national amount a line
// takes while edited (never when read), the primary documents its close
// makes, one per line with a detail per side, and a reopening that takes
// them back only while none has moved on.
#include "fin_money_fixture.h"
#include "fin_pd_primary_doc.h"
#include "fin_pd_spravka_doc.h"
#include "fw_quiet_errors.h"

namespace {

using finfx::MoneyTest;

// Takes accounting certificates through editing, saving, closing and reopening against the
// database, and checks the objects as well as the rows they leave. SetUp provides two dollar rates
// and the two accounts. certificate() returns a saved document in work, and line() adds a filled
// line to it without saving, so a test that needs its lines stored saves the document again.
// Values read back after a direct SQL change come from a new object, made once the session cache
// has been cleared.
class Spravka : public MoneyTest
{
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        // A line takes the latest rate not after its own date: day 25 gives 95, day 10 gives 90.
        rate(usd, 1, 90);
        rate(usd, 20, 95);
        debit = account(QStringLiteral("62"));
        credit = account(QStringLiteral("90"));
        session->Commit();
    }

    std::unique_ptr<TpdFinSpravkaDoc> certificate()
    {
        auto d = std::make_unique<TpdFinSpravkaDoc>(session);
        d->SetFlowProcessInID(process(QStringLiteral("SPR")));
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        d->SetDat(day(25));
        d->SetNum(4);
        d->Save();
        return d;
    }

    TpdFinSpravkaLine *line(TpdFinSpravkaDoc *D, double Psum, TObjectID ContractSr, TObjectID ContractOb)
    {
        // The line stays in the document's list and nothing here deletes it, so the pointer is
        // good only while D lives.
        auto *l = static_cast<TpdFinSpravkaLine *>(D->Lines()->New());
        l->SetDat(day(25));
        // Set before the sum, because the currency decides how the sum is rounded.
        l->SetCurrencyId(usd);
        l->SetPsum(Psum);
        l->SetBalanceArticleSrId(debit);
        l->SetBalanceArticleObId(credit);
        l->SetOrgSrId(buyer);
        l->SetFinContractSrId(ContractSr);
        l->SetFinContractObId(ContractOb);
        l->SetInfoSr(QStringLiteral("дебет"));
        l->SetInfoOb(QStringLiteral("кредит"));
        return l;
    }

    // Also reads a single status below, which works because the test has just one certificate in
    // the table.
    int count(const QString &Sql) { return value(Sql).toInt(); }

    TObjectID debit = 0, credit = 0;
};

TEST_F(Spravka, ALineTakesTheRateWhileEditedAndKeepsItWhenRead)
{
    std::unique_ptr<TpdFinSpravkaDoc> d = certificate();
    // 10.005 becomes 10.01 first, and the national amount is taken from the rounded sum: 10.01 *
    // 95 = 950.95.
    TpdFinSpravkaLine *l = line(d.get(), 10.005, 0, 0);
    EXPECT_DOUBLE_EQ(l->Kurs(), 95);
    EXPECT_DOUBLE_EQ(l->Psum(), 10.01) << "rounded by the dollar";
    EXPECT_DOUBLE_EQ(l->PsumNde(), 950.95);
    // A change of date looks the rate up again and recomputes the amount: 10.01 * 90 = 900.9.
    l->SetDat(day(10));
    EXPECT_DOUBLE_EQ(l->Kurs(), 90);
    EXPECT_DOUBLE_EQ(l->PsumNde(), 900.9);
    // Back to day 25, so the line is stored with 95, the rate that the update below replaces.
    l->SetDat(day(25));
    d->Save();

    // The rate changes afterwards; reading the line recomputes nothing.
    exec(QStringLiteral("update currency_kurs set kurs = 100 where kurs = 95"));
    // Without this the load could be answered from memory and would prove nothing about reading
    // the row.
    session->ClearCache();
    std::unique_ptr<TpdFinSpravkaDoc> stored(TPDObject::CreateById<TpdFinSpravkaDoc>(session, d->GetID()));
    ASSERT_EQ(stored->Lines()->Count(), 1);
    // Had reading looked the rate up again, these would be 100 and 1001.
    EXPECT_DOUBLE_EQ(stored->Line(0)->Kurs(), 95);
    EXPECT_DOUBLE_EQ(stored->Line(0)->PsumNde(), 950.95);
}

TEST_F(Spravka, CloseMakesAPrimaryDocumentPerLineAndReopeningTakesThemBack)
{
    const TObjectID c1 = contract(buyer, QStringLiteral("Д-1")), c2 = contract(buyer, QStringLiteral("Д-2"));
    std::unique_ptr<TpdFinSpravkaDoc> d = certificate();
    // The three lines cover the choice of contract: both sides have one and the debit's wins (c1),
    // only the credit side has one (c2), neither has (0).
    line(d.get(), 10, c1, c2);
    line(d.get(), 20, 0, c2);
    line(d.get(), 30, 0, 0);
    d->Save();
    ASSERT_TRUE(d->Close());

    std::unique_ptr<TpdPrimaryDocList> made(TpdPrimaryDocList::CreateByDocID(session, d->GetID()));
    ASSERT_EQ(made->Count(), 3);
    const TObjectID contracts[] = {c1, c2, 0};
    const double sums[] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The order of the made documents is not relied on. Each is found by the sum of its first
        // detail, which works because 10, 20 and 30 differ and are exact as doubles.
        TpdPrimaryDoc *pd = nullptr;
        for (int k = 0; k < made->Count(); ++k) {
            std::unique_ptr<TpdPrimaryDocDetailList> dl(
                TpdPrimaryDocDetailList::CreateByPrimaryDoc(session, made->Items(k)->GetID()));
            if (dl->Count() > 0 && dl->Items(0)->PSum() == sums[i])
                pd = made->Items(k);
        }
        ASSERT_NE(pd, nullptr);
        EXPECT_EQ(pd->ProcessStatusID(), qint64(TpdFlowDoc::psImported));
        EXPECT_EQ(pd->ContractID(), contracts[i]) << "the debit side's contract, else the credit side's";
        EXPECT_EQ(pd->OrgRecID(), buyer);
        EXPECT_DOUBLE_EQ(pd->Num(), 4);
        EXPECT_DOUBLE_EQ(pd->Dat(), day(25));
        std::unique_ptr<TpdPrimaryDocDetailList> details(TpdPrimaryDocDetailList::CreateByPrimaryDoc(session, pd->GetID()));
        ASSERT_EQ(details->Count(), 2);
        // Details may come in either order, so the sides are collected and sorted: one of type 1
        // with the debit text, one of type 2 with the credit text. Both carry both accounts.
        QList<int> sides;
        for (int k = 0; k < 2; ++k) {
            TpdPrimaryDocDetail *det = details->Items(k);
            sides << det->TypeDK();
            EXPECT_EQ(det->BalanceArticleSrID(), debit);
            EXPECT_EQ(det->BalanceArticleObID(), credit);
            EXPECT_DOUBLE_EQ(det->PSumNDE(), sums[i] * 95);
            EXPECT_EQ(det->Info(), det->TypeDK() == 1 ? QStringLiteral("дебет") : QStringLiteral("кредит"));
        }
        std::sort(sides.begin(), sides.end());
        EXPECT_EQ(sides, QList<int>({1, 2}));
    }
    session->Commit();

    // Postings formed for one of them: the certificate stays closed and keeps them all.
    exec(QStringLiteral("update fin_primary_doc set status = 6 where primary_doc_id = ") +
         QString::number(made->Items(0)->GetID()));
    session->Commit();
    session->ClearCache();
    std::unique_ptr<TpdFinSpravkaDoc> s(TPDObject::CreateById<TpdFinSpravkaDoc>(session, d->GetID()));
    EXPECT_EQ(errorOf([&] { s->Open(); }), QStringLiteral("Возобновление работы невозможно. \r\n Созданный первичный "
                                                         "документ имеет статус отличный от импортирован."));
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_primary_doc")), 3);
    EXPECT_EQ(count(QStringLiteral("select status from fin_spravka_doc")), int(TpdFlowDoc::psClosed));

    // Puts the documents back into the imported status, the one in which they were made and may be
    // taken back.
    exec(QStringLiteral("update fin_primary_doc set status = 5"));
    session->Commit();
    session->ClearCache();
    // The object whose Open() failed is dropped, and a new one reads the present state.
    s.reset(TPDObject::CreateById<TpdFinSpravkaDoc>(session, d->GetID()));
    s->Open();
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_primary_doc")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_primary_doc_detail")), 0);
    EXPECT_EQ(count(QStringLiteral("select status from fin_spravka_doc")), int(TpdFlowDoc::psInWork));
}

TEST_F(Spravka, ACertificateWithoutLinesMakesNothing)
{
    std::unique_ptr<TpdFinSpravkaDoc> d = certificate();
    // Closing without lines succeeds. UsePrimaryDoc() is true all the same, so it does not tell
    // whether documents were made.
    ASSERT_TRUE(d->Close());
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_primary_doc")), 0);
    EXPECT_TRUE(d->UsePrimaryDoc());
}

} // namespace
