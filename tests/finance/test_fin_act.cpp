// Reconciliation acts on Firebird: the chain of a counterparty's acts
// (period and number), the lines filled from its debts and payments, and the
// turnover rows per currency whose closing balance carries over to the next
// act or, without the chain, comes from the records before the period.
#include "fin_alloc_fixture.h"
#include "fin_pd_act_sverki.h"
#include "fin_settings.h"
#include "fw_quiet_errors.h"
#include "ui_service.h"

namespace {

using finfx::AllocTest;

class Act : public AllocTest
{
protected:
    void SetUp() override
    {
        AllocTest::SetUp();
        SetKassirData(session, day(1));
        SetFinActNotUseApplyed(session, false);
        rate(usd, 1, 90);
        session->Commit();
    }

    // A saved act of the buyer dated Day covering the chain's period up to DatEnd.
    std::unique_ptr<TpdActSverkiDoc> act(int Day, int DatEnd, TObjectID Contract = 0)
    {
        auto a = std::make_unique<TpdActSverkiDoc>(session);
        a->SetProcessStatusID(TpdFlowDoc::psInWork);
        a->SetDat(day(Day));
        a->SetOrgId(buyer);
        if (Contract)
            a->SetContractId(Contract);
        a->SetDatEnd(day(DatEnd));
        a->Save();
        return a;
    }

    // Debt dated Day.
    TObjectID debtOn(TObjectID Contract, double Amount, int Day, TObjectID Currency = 0)
    {
        const TObjectID id = invoiceDebt(Contract, Amount, tdkDebet, Currency);
        exec(QStringLiteral("update money_control set dat_invoice = '%1' where money_control_id = %2")
                 .arg(dt::toDate(day(Day)).toString(QStringLiteral("yyyy-MM-dd")))
                 .arg(id));
        return id;
    }

    // A payment of Amount against Record on Day.
    void paid(TObjectID Record, double Amount, int Day)
    {
        std::unique_ptr<TpdFinMoneyDoc2> d = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, Amount, Day);
        payLine(d.get(), Record);
        d->Save();
    }

    struct Row
    {
        TObjectID currency;
        double in, dt, kt, out;
    };
    void expectRows(TObjectID ActID, const QList<Row> &Rows)
    {
        session->ClearCache();
        std::unique_ptr<TpdFinActSverkiDocOborotList> rows(TpdFinActSverkiDocOborotList::CreateByAct(session, ActID));
        ASSERT_EQ(rows->Count(), Rows.size());
        for (const Row &r : Rows) {
            SCOPED_TRACE(testing::Message() << "currency " << (r.currency == rub ? "RUB" : "USD"));
            TpdFinActSverkiDocOborot *row = nullptr;
            for (int i = 0; i < rows->Count(); ++i)
                if (rows->Items(i)->CurrencyId() == r.currency)
                    row = rows->Items(i);
            ASSERT_NE(row, nullptr);
            EXPECT_DOUBLE_EQ(row->BalanceIn(), r.in);
            EXPECT_DOUBLE_EQ(row->OborotDt(), r.dt);
            EXPECT_DOUBLE_EQ(row->OborotKt(), r.kt);
            EXPECT_DOUBLE_EQ(row->BalanceOut(), r.out);
            EXPECT_DOUBLE_EQ(row->BalanceIn() + row->OborotDt() - row->OborotKt(), row->BalanceOut());
        }
    }
};

TEST_F(Act, ChainGivesPeriodAndNumber)
{
    std::unique_ptr<TpdActSverkiDoc> first = act(20, 15);
    EXPECT_DOUBLE_EQ(first->DatBeg(), day(1)) << "the cash book's start";
    EXPECT_DOUBLE_EQ(first->Num(), 1);

    std::unique_ptr<TpdActSverkiDoc> second = act(31, 31);
    EXPECT_DOUBLE_EQ(second->DatBeg(), day(16)) << "the day after the first act";
    EXPECT_DOUBLE_EQ(second->Num(), 2);

    // Another counterparty starts its own chain.
    TpdActSverkiDoc other(session);
    other.SetDat(day(31));
    other.SetOrgId(org(QStringLiteral("B9")));
    EXPECT_DOUBLE_EQ(other.DatBeg(), day(1));
    EXPECT_DOUBLE_EQ(other.Num(), 1);

    // A start the user set stays; a contract starting later moves it forward.
    TpdActSverkiDoc own(session);
    own.SetDat(day(31));
    own.SetDatBeg(day(5));
    own.SetOrgId(buyer);
    EXPECT_DOUBLE_EQ(own.DatBeg(), day(5));
    TpdContract c(session);
    c.InitNew(QVariant());
    c.SetOrgKontrID(buyer);
    c.SetNumContract(QStringLiteral("Д-9"));
    c.SetCurrencyID(rub);
    c.SetDatBeg(day(10));
    c.Save();
    own.SetContractId(c.GetID());
    EXPECT_DOUBLE_EQ(own.DatBeg(), day(10));

    // The first act on a contract starts with the contract.
    TpdActSverkiDoc onContract(session);
    onContract.SetDat(day(31));
    onContract.SetContractId(c.GetID());
    onContract.SetOrgId(buyer);
    EXPECT_DOUBLE_EQ(onContract.DatBeg(), day(10));
    EXPECT_DOUBLE_EQ(onContract.Num(), 1);
}

TEST_F(Act, TurnoversCarryOverToTheNextActPerCurrency)
{
    const TObjectID c = rubContract(QStringLiteral("Д-1"));
    const TObjectID rubDebt = debtOn(c, 1000, 3);
    debtOn(0, 50, 4, usd);
    paid(rubDebt, 400, 5);
    session->Commit();

    std::unique_ptr<TpdActSverkiDoc> first = act(20, 15);
    first->LoadLines(true);
    ASSERT_EQ(first->Lines()->Count(), 2);
    ASSERT_EQ(first->LinesVyp()->Count(), 1);
    TpdActSverkiLine *payment = first->LinesVyp()->Items(0);
    EXPECT_DOUBLE_EQ(payment->PsumOplCurrDog(), 400);
    EXPECT_DOUBLE_EQ(payment->OplDt(), 400) << "a payment in is debit";
    EXPECT_DOUBLE_EQ(payment->DatLine(), day(5));
    EXPECT_EQ(payment->CurrencyDogId(), rub);
    for (int i = 0; i < first->Lines()->Count(); ++i) {
        TpdActSverkiLine *l = first->Line(i);
        EXPECT_GT(l->PsumAccount(), 0) << "a debt of the counterparty is credit";
        EXPECT_DOUBLE_EQ(l->AccountKt(), l->PsumAccount());
    }
    expectRows(first->GetID(), {{rub, 0, 400, 1000, -600}, {usd, 0, 0, 50, -50}});

    // The next act: the rest of the rouble debt is paid; the dollars only the first act had.
    paid(rubDebt, 600, 20);
    session->Commit();
    std::unique_ptr<TpdActSverkiDoc> second = act(31, 31);
    second->LoadLines(true);
    EXPECT_EQ(second->Lines()->Count(), 0);
    EXPECT_EQ(second->LinesVyp()->Count(), 1);
    expectRows(second->GetID(), {{rub, -600, 600, 0, 0}, {usd, -50, 0, 0, -50}});

    // Without the chain the records before the period give the same openings, per currency.
    SetFinActNotUseApplyed(session, true);
    second->RecalcTurnovers(true);
    expectRows(second->GetID(), {{rub, -600, 600, 0, 0}, {usd, -50, 0, 0, -50}});
    SetFinActNotUseApplyed(session, false);

    // A manual line counts by its paid amount; a changed opening is kept unless asked.
    auto *manual = static_cast<TpdActSverkiLine *>(second->LinesManual()->New());
    manual->SetDocId(second->GetID());
    manual->SetCurrencyDogId(rub);
    manual->SetPsumOplCurrDog(-25);
    manual->Save();
    second->RecalcTurnovers(false);
    expectRows(second->GetID(), {{rub, -600, 600, 25, -25}, {usd, -50, 0, 0, -50}});

    // Deleting an act takes every kind of its lines and its rows with it.
    const TObjectID secondID = second->GetID();
    second->Delete();
    EXPECT_EQ(count(QStringLiteral("act_sverki_line"), QStringLiteral("act_sverki_doc_id = ") + QString::number(secondID)), 0);
    EXPECT_EQ(count(QStringLiteral("act_sverki_doc_oborot"),
                    QStringLiteral("act_sverki_doc_id = ") + QString::number(secondID)),
              0);
    EXPECT_EQ(count(QStringLiteral("act_sverki_line")), 3) << "the first act keeps its lines";
}

TEST_F(Act, HeaderIsCheckedAndAGapNeedsTheUsersYes)
{
    std::unique_ptr<TpdActSverkiDoc> first = act(20, 15);
    TpdActSverkiDoc a(session);
    EXPECT_EQ(errorOf([&] { a.CheckHeader(); }), QStringLiteral("Документ не заполнен."));
    a.SetDat(day(31));
    a.SetNum(2);
    a.SetDatBeg(day(16));
    a.SetDatEnd(day(31));
    EXPECT_EQ(errorOf([&] { a.CheckHeader(); }), QStringLiteral("Контрагент не задан."));
    a.SetOrgId(buyer);
    a.SetDatBeg(day(16));
    ScriptedUi ui;
    a.CheckHeader();
    EXPECT_TRUE(ui.questions().isEmpty()) << "the period follows the first act";

    a.SetDatBeg(day(18));
    ui.answers = {UiButton::No};
    EXPECT_THROW(a.CheckHeader(), EAbort);
    EXPECT_EQ(ui.questions(),
              QStringList({QStringLiteral(" Дата начала периода не совпадает с датой предыдущего акта конца периода. "
                                          "(15.03.2024)\nСохранить документ?")}));
    ui.answers = {UiButton::Yes};
    a.CheckHeader();

    SetFinActNotUseApplyed(session, true);
    ui.clear();
    a.CheckHeader();
    EXPECT_TRUE(ui.questions().isEmpty()) << "without the chain nothing is asked";
    SetFinActNotUseApplyed(session, false);

    // The number of the year: the first act's number is taken.
    a.SetNum(1);
    EXPECT_TRUE(a.NumExistsInYear());
    a.SetNum(2);
    EXPECT_FALSE(a.NumExistsInYear());
}

TEST_F(Act, PaymentLinesMergePerCurrencyAndMoneyDocument)
{
    std::unique_ptr<TpdActSverkiLineList> l(TPDListCreate<TpdActSverkiLineList>::Empty(session));
    struct Made
    {
        TObjectID currency, doc;
        double sum;
    };
    for (const Made m : {Made{rub, 7, 10}, Made{usd, 7, 1}, Made{rub, 7, 5}, Made{rub, 8, 2}}) {
        auto *line = static_cast<TpdActSverkiLine *>(l->New());
        line->SetCurrencyDogId(m.currency);
        line->SetMoneyDocId(m.doc);
        line->SetPsumAccount(m.sum);
        line->SetPsumOplCurrDog(m.sum);
        line->SetPsumOplCurr(m.sum);
    }
    l->MergeByMoneyDoc();
    ASSERT_EQ(l->Count(), 3);
    QList<double> sums;
    for (int i = 0; i < l->Count(); ++i) {
        sums << l->Items(i)->PsumOplCurrDog();
        EXPECT_DOUBLE_EQ(l->Items(i)->PsumAccount(), l->Items(i)->PsumOplCurr());
    }
    std::sort(sums.begin(), sums.end());
    EXPECT_EQ(sums, QList<double>({1, 2, 15}));
}

} // namespace
