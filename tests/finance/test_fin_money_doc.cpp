// The older money document on Firebird: its amounts, VAT and rate, its
// contract lines, closing and reopening against the contracts' paid totals,
// numbers, copies, and the balances of bank accounts and persons it reads.
#include "fin_money_fixture.h"
#include "fin_pd_process_in.h"
#include "sprstd_pd_sequences.h"

namespace {

using finfx::MoneyTest;

// Holds the builders from which the tests assemble documents, contracts and cash movements.
// Figures are often checked by SQL, or after ClearCache and a new load, because many of these
// rules concern what is stored and not what the object in memory says.
class MoneyDoc : public MoneyTest
{
protected:
    // A document in RUB dated Day, with one line of In on Contract.
    std::unique_ptr<TpdFinMoneyDoc> docWithLine(TObjectID Contract, double In, int Day = 5)
    {
        auto d = std::make_unique<TpdFinMoneyDoc>(session);
        d->SetCurrencyId(rub);
        d->SetOrgId(buyer);
        d->SetDat(day(Day));
        d->SetDatWire(day(Day));
        // The number equals the day, so two documents of the same day share a number; the test of
        // unique numbers relies on it.
        d->SetNum(Day);
        d->SetPsum(In);
        auto *line = static_cast<TpdFinMoneyDocContract *>(d->MoneyDocContractList()->New());
        line->SetContractId(Contract);
        line->SetPsumIn(In);
        d->Save();
        return d;
    }
    // A Parent other than 0 makes the contract an enclosure of that one, and it is set before
    // InitNew runs. Dat 0 leaves the contract without a date.
    TObjectID rubContract(const QString &Num, TObjectID Parent = 0, TDateTime Dat = 0)
    {
        TpdContract c(session);
        c.SetParentId(Parent);
        c.InitNew(QVariant());
        c.SetOrgKontrID(buyer);
        c.SetNumContract(Num);
        c.SetDat(Dat);
        c.SetCurrencyID(rub);
        c.Save();
        return c.GetID();
    }
    // Reads the column itself, so a contract object still held in memory cannot hide a total that
    // closing failed to write.
    double paidTotal(TObjectID Contract)
    {
        return value(QStringLiteral("select psum_opl from fin_contract where contract_id = ") + QString::number(Contract))
            .toDouble();
    }
    // A movement of a holding: an own bank account or a person's cash.
    void movement(int Day, double In, double Out, TObjectID BankAcc, TObjectID Mol, TObjectID Pdr, TObjectID Doc)
    {
        // Pass 0 for the holder that is not meant, BankAcc or Mol. Pdr splits the movements into
        // groups, and Doc decides which of two movements on the same day counts as the earlier
        // one.
        TpdFinMoneyOborot m(session);
        m.SetPrOborot(TpdFinMoneyOborot::poMovement);
        m.SetDat(day(Day));
        m.SetPsumIn(In);
        m.SetPsumOut(Out);
        m.SetCurrencyID(rub);
        m.SetBankRaccId(BankAcc);
        m.SetMolId(Mol);
        m.SetPdrId(Pdr);
        m.SetDocId(Doc);
        m.Save();
    }
    TObjectID department(int Num)
    {
        TpdPdr p(session);
        p.SetNum(Num);
        p.SetName(QStringLiteral("Отдел %1").arg(Num));
        p.Save();
        return p.GetID();
    }
};

TEST_F(MoneyDoc, GrossAmountHoldsItsVatAndTheStoredFiguresStand)
{
    TpdFinMoneyDoc d(session);
    d.SetCurrencyId(rub);
    d.SetRateNds(20);
    d.SetPsum(1200);
    // VAT is taken out of the gross amount, not added to it: 1200 * 20 / 120 = 200. Further down,
    // 100 * 18 / 118 = 15.254 is rounded to 15.25.
    EXPECT_DOUBLE_EQ(d.PsumNds(), 200);
    d.SetRateNds(0);
    EXPECT_DOUBLE_EQ(d.PsumNds(), 0);
    d.SetRateNds(18);
    d.SetPsum(100);
    EXPECT_DOUBLE_EQ(d.PsumNds(), 15.25);
    EXPECT_DOUBLE_EQ(d.Course(), 1) << "a new document in the national currency";
    EXPECT_DOUBLE_EQ(d.PSumNDE(), d.Psum());
    // A negative date is stored as 0, the empty date.
    d.SetDatWire(-5);
    EXPECT_DOUBLE_EQ(d.DatWire(), 0);
    d.Save();
    // 14.99 differs from the computed 15.25 on purpose, so that a recalculation during loading
    // would show.
    exec(QStringLiteral("update fin_money_doc set psum_nds = 14.99 where money_doc_id = ") + QString::number(d.GetID()));
    session->ClearCache();
    TpdFinMoneyDoc back(session);
    back.Load(d.GetID());
    EXPECT_DOUBLE_EQ(back.PsumNds(), 14.99) << "read as stored, not computed again";
    EXPECT_DOUBLE_EQ(back.RateNds(), 18);
}

TEST_F(MoneyDoc, TheRateOfAStoredDocumentIsReadBackNotRecomputed)
{
    rate(usd, 1, 90);
    TpdFinMoneyDoc d(session);
    d.SetCurrencyId(usd);
    d.SetDatWire(day(3));
    d.SetPsum(10);
    EXPECT_DOUBLE_EQ(d.Course(), 90);
    EXPECT_DOUBLE_EQ(d.PSumNDE(), 900);
    d.Save();
    // The update changes the dollar rates behind the document's back. Only a document that keeps
    // its own rate can still answer 90 after the load.
    exec(QStringLiteral("update currency_kurs set kurs = 95 where currency_id = ") + QString::number(usd));
    session->ClearCache();
    TpdFinMoneyDoc back(session);
    back.Load(d.GetID());
    EXPECT_DOUBLE_EQ(back.Course(), 90) << "the rate it was posted at";
    // A change of its posting date takes the rate of the new date.
    back.SetDatWire(day(4));
    EXPECT_DOUBLE_EQ(back.Course(), 95);
}

TEST_F(MoneyDoc, ClosingPaysTheContractsReopeningTakesItBack)
{
    const TObjectID c = rubContract(QStringLiteral("15"));
    std::unique_ptr<TpdFinMoneyDoc> d = docWithLine(c, 100);
    auto *free = static_cast<TpdFinMoneyDocContract *>(d->MoneyDocContractList()->New());
    // No contract is set on this second line, so its 30 must be missing from the paid total after
    // closing.
    free->SetPsumIn(30);
    d->Save();
    session->Commit();

    ASSERT_TRUE(d->Close());
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psClosed);
    EXPECT_DOUBLE_EQ(paidTotal(c), 100) << "a line without contract pays nothing";
    d->Open();
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_DOUBLE_EQ(paidTotal(c), 0);
    // A second reopen must not subtract again, which would take the total from 0 to -100.
    d->Open();
    EXPECT_DOUBLE_EQ(paidTotal(c), 0) << "a document in work is not reopened";

    // A line in dollars on a rouble contract pays its amount at the posting date's rate.
    rate(usd, 1, 90);
    // The first document is open again, so the contract's total starts from 0. The line of 180
    // roubles turned into dollars becomes 180 / 90 = 2, and closing pays 2 * 90 = 180 to the
    // rouble contract.
    std::unique_ptr<TpdFinMoneyDoc> dollars = docWithLine(c, 180);
    auto *line = dollars->MoneyDocContractList()->Items(0);
    line->SetCurrencyID(usd);
    EXPECT_DOUBLE_EQ(line->PSumCur(), 2);
    dollars->Save();
    ASSERT_TRUE(dollars->Close());
    EXPECT_DOUBLE_EQ(paidTotal(c), 180);
}

TEST_F(MoneyDoc, ContractLineTextsAndTheLineFollowsItsDocument)
{
    const TObjectID main = rubContract(QStringLiteral("15"), 0, dt::encodeDate(2024, 1, 10));
    const TObjectID encl = rubContract(QStringLiteral("2"), main, dt::encodeDate(2024, 2, 1));
    std::unique_ptr<TpdFinMoneyDoc> d = docWithLine(encl, 100);
    TpdFinMoneyDocContract *line = d->MoneyDocContractList()->Items(0);
    // An enclosure is named first and its parent contract after it, each with its own number and
    // date.
    EXPECT_EQ(line->ContractName(), QStringLiteral("Прил. № 2 от 01.02.2024 Дог. № 15 от 10.01.2024"));
    EXPECT_EQ(line->MoneyDocId(), d->GetID());
    EXPECT_EQ(line->OrgID(), buyer);
    EXPECT_DOUBLE_EQ(line->Dat(), day(5));
    EXPECT_TRUE(line->CanEdit());
    EXPECT_TRUE(line->CanDelete());
    EXPECT_EQ(errorOf([&] { line->GetMoneyControlIDValue(); }),
              QStringLiteral("The function GetMoneyControlIDValue must be defined"));

    // A line whose counterparty no longer is the document's loses its contract when saved.
    {
        // Under the guard the counterparty is changed the way loading would do it. Both modified
        // flags are then set by hand so that Save writes the document and its line, and the
        // mismatch is settled there.
        TPDLoadingGuard quiet(d.get());
        d->SetOrgId(org(QStringLiteral("B9")));
    }
    d->SetModified(true);
    line->SetModified(true);
    d->Save();
    session->ClearCache();
    std::unique_ptr<TpdFinMoneyDocContractList> back(
        TpdFinMoneyDocContractList::CreateByMoneyDoc(nullptr, session, nullptr, d->GetID()));
    ASSERT_EQ(back->Count(), 1);
    EXPECT_EQ(back->Items(0)->ContractId(), 0);
    EXPECT_NE(back->Items(0)->OrgID(), buyer);

    // Without lines the document has no article, and setting one changes nothing.
    TpdFinMoneyDoc empty(session);
    // The article of a document is kept on its lines, so with an empty list there is nothing to
    // read or to change.
    EXPECT_EQ(empty.FinArticleID(), 0);
    empty.SetFinArticleID(article(QStringLiteral("01")));
    EXPECT_FALSE(empty.GetModified());
}

TEST_F(MoneyDoc, NumbersAndCopies)
{
    TpdSequences numerator(session);
    numerator.SetName(QStringLiteral("FIN_TEST_NUM"));
    numerator.SetVal(10);
    numerator.Save();
    // Numbers are taken in a transaction of their own: the numerator must be there.
    session->Commit();
    TpdFinProcessIn p(session);
    p.SetKod(QStringLiteral("BANK"));
    p.SetSequenceID(numerator.GetID());
    p.Save();

    // The debt is negative, and the line pays it with the same sign; its paid amount is expected
    // as a positive 100 at the end of the test.
    const TObjectID debtID = debt(tdkDebet, -100, buyer);
    std::unique_ptr<TpdFinMoneyDoc> a = docWithLine(0, 100, 5);
    a->SetFlowProcessInID(p.GetID());
    a->MoneyDocContractList()->Items(0)->SetMoneyControlId(debtID);
    a->MoneyDocContractList()->Items(0)->SetPsumMoneyControlIn(-100);
    a->Save();
    // Both documents get number 5 from their day. The clash is found on either side, although only
    // the first was given a process.
    std::unique_ptr<TpdFinMoneyDoc> b = docWithLine(0, 50, 5);
    EXPECT_FALSE(a->IsNumUnique());
    EXPECT_FALSE(b->IsNumUnique());
    b->SetNum(6);
    b->Save();
    EXPECT_TRUE(a->IsNumUnique());

    TpdFinMoneyDoc copy(session);
    copy.AssignAsNew(a.get());
    // The numerator stands at 10, so the copy gets 11 and not the source's 5.
    EXPECT_DOUBLE_EQ(copy.Num(), 11) << "the next number of the process's numerator";
    EXPECT_EQ(copy.ProcessStatusID(), TpdFlowDoc::psInWork);
    ASSERT_EQ(copy.MoneyDocContractList()->Count(), 1);
    TpdFinMoneyDocContract *line = copy.MoneyDocContractList()->Items(0);
    EXPECT_DOUBLE_EQ(line->PsumIn(), 100);
    EXPECT_EQ(line->MoneyControlId(), 0) << "a copy does not pay the debt again";
    copy.Save();
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_money_doc_contract")).toInt(), 3)
        << "the source keeps its line beside the copy's";
    // Had the copied line kept its link to the debt, saving the copy would have paid a second 100.
    EXPECT_DOUBLE_EQ(record(debtID)->PsumOpl(), 100);
}

TEST_F(MoneyDoc, BalancesOfAccountsAndPersonsCountEveryGroupAndEarlierDocumentsOfTheDay)
{
    const TObjectID acc = bankAcc(own, rub, QStringLiteral("40702"));
    const TObjectID pdr1 = department(1), pdr2 = department(2);
    movement(1, 100, 0, acc, 0, pdr1, 1);
    movement(2, 0, 30, acc, 0, pdr2, 2); // another department: a group of its own
    movement(3, 50, 0, acc, 0, pdr1, 3);
    movement(3, 7, 0, acc, 0, pdr1, 900000000000); // a later document of the same day
    movement(4, 1000, 0, acc, 0, pdr1, 4);         // after the date

    TpdFinMoneyDoc d(session);
    // The document's own ID draws the line within a day: movements of day 3 with a smaller
    // document ID count, the one with 900000000000 does not. That gives 100 - 30 + 50 = 120,
    // without the 7 and without the 1000 of day 4.
    d.SetID(500000000000);
    EXPECT_DOUBLE_EQ(d.BankAccRest(day(3), acc), 120) << "70 before the day, 50 of earlier documents that day";
    // Through a snapshot: the rows before it are in it.
    MakeBalanceSnapshot(session, day(2));
    EXPECT_DOUBLE_EQ(d.BankAccRest(day(3), acc), 120);

    TpdEmployes cashier(session);
    cashier.SetTabNum(QStringLiteral("77"));
    cashier.Save();
    movement(2, 40, 0, 0, cashier.GetID(), pdr1, 5);
    movement(2, 0, 15, 0, cashier.GetID(), pdr2, 6);
    // Two departments again make two groups, 40 - 15 = 25. Both movements were entered after the
    // snapshot and still count.
    EXPECT_DOUBLE_EQ(d.MolRest(day(3), cashier.GetID(), rub), 25);
}

} // namespace
