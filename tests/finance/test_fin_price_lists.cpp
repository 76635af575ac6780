// Price lists on Firebird: closing one publishes its lines as the current
// prices of its department until 01.01.3000 and replaces only that
// department's; only a department's latest list reopens, which takes its
// prices back; a copy leaves out the lines without a work; prices carry
// their VAT in the national currency; a client's discount is checked
// against the client's turnover.
#include "fin_money_fixture.h"
#include "fin_pd_ent_accounts.h"
#include "fin_pd_ent_price.h"
#include "sprstd_pd_sequences.h"

namespace {

using finfx::MoneyTest;

// Saves price lists to the database, closes, reopens or copies them through their own methods, and
// compares the resulting price rows with expected text. SetUp stores units, works, departments and
// the process for each test; priceList builds a list from them, prices reads a department's
// current rows back, and reread loads a list afresh. A second fixture treats client discounts in
// the same way, with account documents supplying the turnover. Reads through value run in the
// session's open transaction, while those through valueOf come from outside it and need a Commit
// first.
class PriceLists : public MoneyTest
{
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        piece = unit(QStringLiteral("шт"));
        hour = unit(QStringLiteral("час"));
        declaration = work(QStringLiteral("W1"), piece);
        consulting = work(QStringLiteral("W2"), hour);
        east = department(1);
        west = department(2);
        // The sequence carries the id of the east department at the end of its name, so the
        // departments have to be saved before it. The process then refers to the sequence by id,
        // so the sequence comes before the process.
        TpdSequences numerator(session);
        numerator.SetName(QStringLiteral("Прейскуранты %1").arg(east));
        numerator.Save();
        TpdProcessIn p(session);
        p.SetKod(QStringLiteral("PRICE"));
        p.SetName(QStringLiteral("Прейскуранты"));
        p.SetSequenceID(numerator.GetID());
        p.Save();
        processId = p.GetID();
        session->Commit();
    }

    TObjectID unit(const QString &Name)
    {
        TpdEDIZ u(session);
        u.SetNameShort(Name);
        u.Save();
        return u.GetID();
    }
    // The work carries its unit, and a price takes its unit from the work: W2 is measured in
    // hours, so its price rows end in "час".
    TObjectID work(const QString &Kod, TObjectID Unit)
    {
        TpdFinEntRaboty w(session);
        w.SetKod(Kod);
        w.SetName(QStringLiteral("Работа ") + Kod);
        w.SetEdizId(Unit);
        w.Save();
        return w.GetID();
    }
    TObjectID department(int Num)
    {
        TpdPdr d(session);
        d.SetNum(Num);
        d.SetName(QStringLiteral("Отдел %1").arg(Num));
        d.Save();
        return d.GetID();
    }

    // A work of 0 gives a line without a work, which the copy test uses.
    struct Line
    {
        TObjectID work;
        double cost;
    };
    // A saved list of the department from Day on, in work, prices at 20 %.
    std::unique_ptr<TpdFinEntPriceDoc> priceList(TObjectID Pdr, int Day, std::initializer_list<Line> Lines)
    {
        auto d = std::make_unique<TpdFinEntPriceDoc>(session);
        d->SetFlowProcessInID(processId);
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        d->SetPdrId(Pdr);
        d->SetDat(day(Day));
        d->SetDatBeg(day(Day));
        // The number follows the day too, so two lists of one department starting on the same day
        // share a number.
        d->SetNum(Day);
        for (const Line &l : Lines) {
            // New adds the line to the document's own list; the pointer is only borrowed here, and
            // the Save after the loop stores the document together with its lines.
            auto *line = static_cast<TpdFinEntPriceLine *>(d->Lines()->New());
            line->SetFinEntRabotyId(l.work);
            line->SetPercentNds(20);
            line->SetCostNde(l.cost);
            line->SetCostCurr(l.cost / 90);
        }
        d->Save();
        return d;
    }
    // Clears the session's cache before loading, so the checks see what the database holds and not
    // an object still in memory. The result is a second object beside D, and the caller owns it.
    std::unique_ptr<TpdFinEntPriceDoc> reread(const TpdFinEntPriceDoc *D)
    {
        session->ClearCache();
        return std::unique_ptr<TpdFinEntPriceDoc>(TPDObject::CreateById<TpdFinEntPriceDoc>(session, D->GetID()));
    }
    // The department's current prices: "work cost vat unit", sorted.
    QStringList prices(TObjectID Pdr)
    {
        // Selects by department alone, without a date condition, so a row that a later close
        // failed to remove would turn up as an extra entry.
        std::unique_ptr<TpdFinEntPriceList> l(
            TPDListCreate<TpdFinEntPriceList>::Where(session, QStringLiteral("pdr_id = %1").arg(Pdr)));
        QStringList out;
        for (int i = 0; i < l->Count(); ++i) {
            TpdFinEntPrice *p = l->Items(i);
            EXPECT_DOUBLE_EQ(p->DatEnd(), dt::encodeDate(3000, 1, 1));
            // arg prints a double with up to six significant digits and no trailing zeros, hence
            // "50.01" and "20" in the expected texts, not "20.00".
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(p->FinEntRaboty()->Kod())
                       .arg(p->CostNde())
                       .arg(p->PsumNds())
                       .arg(p->Ediz()->NameShort());
        }
        // The select asks for no order, so the entries are sorted before they are compared.
        out.sort();
        return out;
    }

    TObjectID piece = 0, hour = 0, declaration = 0, consulting = 0, east = 0, west = 0, processId = 0;
};

TEST_F(PriceLists, ClosingPublishesTheListUntilTheFarDateAndReplacesOnlyItsDepartmentsPrices)
{
    // The cost 50.005 tests the rounding: it is published with two decimals as 50.01, and its VAT
    // at 20 % comes to 10 after rounding.
    std::unique_ptr<TpdFinEntPriceDoc> eastJan = priceList(east, 1, {{declaration, 100}, {consulting, 50.005}});
    ASSERT_TRUE(eastJan->Close());
    EXPECT_EQ(prices(east), QStringList({QStringLiteral("W1 100 20 шт"), QStringLiteral("W2 50.01 10 час")}));
    EXPECT_EQ(value(QStringLiteral("select status from fin_ent_price_doc where fin_ent_price_doc_id = %1")
                        .arg(eastJan->GetID()))
                  .toInt(),
              int(TpdFlowDoc::psClosed));

    std::unique_ptr<TpdFinEntPriceDoc> westFeb = priceList(west, 5, {{declaration, 120}});
    ASSERT_TRUE(westFeb->Close());
    EXPECT_EQ(prices(west), QStringList({QStringLiteral("W1 120 24 шт")}));
    EXPECT_EQ(prices(east), QStringList({QStringLiteral("W1 100 20 шт"), QStringLiteral("W2 50.01 10 час")}))
        << "another department's list leaves these prices alone";

    // The new list has one line where the old one had two. W2 has to vanish from the prices, so
    // closing replaces the department's whole set and does not merge it work by work.
    std::unique_ptr<TpdFinEntPriceDoc> eastMar = priceList(east, 10, {{declaration, 110}});
    ASSERT_TRUE(eastMar->Close());
    EXPECT_EQ(prices(east), QStringList({QStringLiteral("W1 110 22 шт")}));
    EXPECT_EQ(prices(west), QStringList({QStringLiteral("W1 120 24 шт")}));
    session->Commit();
    // One row is left for each department: W1 at 110 in the east and W1 at 120 in the west.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_ent_price")).toInt(), 2) << "as another user sees it";

    // A list without lines leaves its department without current prices.
    std::unique_ptr<TpdFinEntPriceDoc> eastEmpty = priceList(east, 12, {});
    ASSERT_TRUE(eastEmpty->Close());
    EXPECT_EQ(prices(east), QStringList());
    EXPECT_EQ(prices(west), QStringList({QStringLiteral("W1 120 24 шт")}));
}

TEST_F(PriceLists, OnlyTheDepartmentsLatestListReopensAndTakesItsPricesBack)
{
    std::unique_ptr<TpdFinEntPriceDoc> older = priceList(east, 1, {{declaration, 100}});
    ASSERT_TRUE(older->Close());
    std::unique_ptr<TpdFinEntPriceDoc> latest = priceList(east, 10, {{declaration, 110}});
    ASSERT_TRUE(latest->Close());
    // Starts on the same day as the list before it but is closed after it, so the current prices
    // are now its own: W2 at 70 with VAT 14.
    std::unique_ptr<TpdFinEntPriceDoc> sameDay = priceList(east, 10, {{consulting, 70}});
    ASSERT_TRUE(sameDay->Close());
    // A later list of another department is no reason to refuse.
    std::unique_ptr<TpdFinEntPriceDoc> westLater = priceList(west, 20, {{declaration, 120}});
    ASSERT_TRUE(westLater->Close());
    session->Commit();

    std::unique_ptr<TpdFinEntPriceDoc> o = reread(older.get());
    EXPECT_FALSE(o->IsLatest());
    // The refusal arrives as an error whose text errorOf returns. The status and the prices are
    // checked after it to show that the failed attempt changed neither.
    EXPECT_EQ(errorOf([&] { o->Open(); }), QStringLiteral("Открытие невозможно, существует более поздний прайс"));
    EXPECT_EQ(o->ProcessStatusID(), qint64(TpdFlowDoc::psClosed));
    EXPECT_EQ(prices(east), QStringList({QStringLiteral("W2 70 14 час")}));

    // The same start date as the latest: not later, so it reopens.
    std::unique_ptr<TpdFinEntPriceDoc> l = reread(latest.get());
    EXPECT_TRUE(l->IsLatest());
    // Reopening empties the department's current prices as a whole. The row that was current came
    // from the other list of day 10; it goes too, and the prices of day 1 do not come back.
    l->Open();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select status from fin_ent_price_doc where fin_ent_price_doc_id = %1")
                          .arg(latest->GetID()))
                  .toInt(),
              int(TpdFlowDoc::psInWork));
    EXPECT_EQ(prices(east), QStringList());
    EXPECT_EQ(prices(west), QStringList({QStringLiteral("W1 120 24 шт")}));
}

TEST_F(PriceLists, PricesKeepTheirVatInTheNationalCurrencyAndTheWorksUnit)
{
    struct Case
    {
        double cost, percent, vat, withVat;
    };
    // At 10.005 and 20 % the VAT of 2.001 is rounded to 2 and the sum with VAT is 12.01. At 33.333
    // and 18 % the VAT of 5.99994 becomes 6 and the sum 39.33.
    for (const Case &c : {Case{100, 20, 20, 120}, Case{10.005, 20, 2, 12.01}, Case{33.333, 18, 6, 39.33}}) {
        SCOPED_TRACE(c.cost);
        TpdFinEntPriceLine l(session);
        // The line gets its rate before its cost, the price below its cost before its rate. The
        // VAT must come out the same, so it cannot depend on which setter is called last.
        l.SetPercentNds(c.percent);
        l.SetCostNde(c.cost);
        EXPECT_DOUBLE_EQ(l.PsumNds(), c.vat);
        EXPECT_DOUBLE_EQ(l.PsumSNds(), c.withVat);
        TpdFinEntPrice p(session);
        p.SetCostNde(c.cost);
        p.SetPercentNds(c.percent);
        EXPECT_DOUBLE_EQ(p.PsumNds(), c.vat) << "the rate set after the price";
        EXPECT_DOUBLE_EQ(p.PsumSNds(), c.withVat);
    }

    TpdFinEntPrice p(session);
    p.SetFinEntRabotyId(consulting);
    EXPECT_EQ(p.EdizId(), hour);
    p.SetEdizId(piece);
    EXPECT_EQ(p.EdizId(), hour) << "while edited the unit stays the work's";
    {
        // Until the inner braces end, the guard marks the object as being loaded, and the setters
        // take values as they come: the unit may differ from the work's, and the cost keeps its
        // third decimal.
        TPDLoadingGuard loading(&p);
        p.SetEdizId(piece);
        p.SetCostNde(10.005);
    }
    EXPECT_EQ(p.EdizId(), piece) << "a read unit is kept as stored";
    EXPECT_DOUBLE_EQ(p.CostNde(), 10.005);
}

TEST_F(PriceLists, ACopyTakesANewNumberAndLeavesOutTheLinesWithoutAWork)
{
    // The middle line has work 0; the copy must drop it and keep the two around it.
    std::unique_ptr<TpdFinEntPriceDoc> source = priceList(east, 1, {{declaration, 100}, {0, 5}, {consulting, 50}});
    ASSERT_TRUE(source->Close());
    session->Commit();
    TpdFinEntPriceDoc copy(session);
    copy.AssignAsNew(source.get());
    copy.SetDatBeg(day(15));
    copy.Save();
    session->Commit();

    EXPECT_NE(copy.GetID(), source->GetID());
    EXPECT_DOUBLE_EQ(copy.Num(), 1) << "the numerator's first number";
    // The source is closed, but its status is not carried over: the copy starts in work.
    EXPECT_EQ(copy.ProcessStatusID(), qint64(TpdFlowDoc::psInWork));
    EXPECT_EQ(copy.PdrId(), east);
    std::unique_ptr<TpdFinEntPriceDoc> stored = reread(&copy);
    ASSERT_EQ(stored->Lines()->Count(), 2);
    QStringList works;
    for (int i = 0; i < 2; ++i) {
        works << stored->Line(i)->FinEntRaboty()->Kod();
        // A fifth of the cost is the VAT at 20 %, so 100 gives 20 and 50 gives 10. The rate has
        // therefore come across with the lines.
        EXPECT_DOUBLE_EQ(stored->Line(i)->PsumNds(), stored->Line(i)->CostNde() / 5);
    }
    works.sort();
    EXPECT_EQ(works, QStringList({QStringLiteral("W1"), QStringLiteral("W2")}));
    EXPECT_EQ(reread(source.get())->Lines()->Count(), 3) << "the source keeps its lines";
}

// The client discounts read the turnover from the accounts documents.
class OrgDiscounts : public MoneyTest
{
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        // Documents already in the table would add to the turnover, so it is emptied before the
        // test adds its own.
        exec(QStringLiteral("delete from fin_ent_accounts_doc"));
        // The types start at a turnover of 0, 1000 and 5000 and grant 0, 1 and 5 percent. The test
        // names them by their index in types, so this order matters.
        for (const double sum : {0.0, 1000.0, 5000.0})
            types << type(sum);
        // The check takes its period from these two user constants, and the last day still counts.
        SetUserConstValue(QStringLiteral("BAR_FILTER_FROM"), QStringLiteral("01.03.2024"));
        SetUserConstValue(QStringLiteral("BAR_FILTER_TO"), QStringLiteral("31.03.2024"));
        session->Commit();
    }
    void TearDown() override
    {
        // Runs before the base TearDown, while the session can still be used, and is skipped if
        // there is no session.
        if (session)
            exec(QStringLiteral("delete from fin_ent_accounts_doc"));
        MoneyTest::TearDown();
    }

    TObjectID type(double Sum)
    {
        TpdFinDiscountType t(session);
        t.DiscountType()->SetName(QStringLiteral("Клиентам"));
        t.SetKod(QStringLiteral("T%1").arg(Sum));
        t.SetPSum(Sum);
        t.SetPercent(Sum / 1000);
        t.Save();
        return t.GetID();
    }
    void accounts(TObjectID Org, double Sum, int Status, TDateTime Dat)
    {
        TpdFinEntAccountsDoc d(session);
        d.SetDat(Dat);
        d.SetOrgId(Org);
        d.SetPsumSNds(Sum);
        d.SetProcessStatusID(Status);
        d.Save();
    }
    TObjectID discount(TObjectID Org, TObjectID Type, int Active)
    {
        TpdFinEntOrgDiscount d(session);
        d.SetOrgId(Org);
        d.SetFinDiscountTypeId(Type);
        d.SetIsActiveIndex(Active);
        // No turnover in the test comes to -1, so a discount still holding it afterwards was left
        // uncalculated.
        d.SetPsumMonth(-1);
        d.Save();
        return d.GetID();
    }

    QList<TObjectID> types;
};

TEST_F(OrgDiscounts, TheCheckComparesTheGrantedTypeWithTheOneTheTurnoverReaches)
{
    const TObjectID quiet = org(QStringLiteral("B2"), QStringLiteral("Без оборота"));
    // The buyer's turnover is 800 + 700 = 1500: an exported document counts like a closed one, and
    // day 31 is inside the period. The 10000 is still in work and the 5000 falls on 1 April. The
    // other client's 9000 is dated 29 February, which leaves that client at 0.
    accounts(buyer, 800, TpdFlowDoc::psClosed, day(5));
    accounts(buyer, 700, TpdFlowDoc::psExported, day(31));
    accounts(buyer, 10000, TpdFlowDoc::psInWork, day(6));
    accounts(buyer, 5000, TpdFlowDoc::psClosed, dt::encodeDate(2024, 4, 1));
    accounts(quiet, 9000, TpdFlowDoc::psClosed, dt::encodeDate(2024, 2, 29));
    struct Case
    {
        TObjectID org;
        int granted, active;
        int state;
        double turnover;
    };
    // A turnover of 1500 reaches type 1. Granting type 1 gives state 1, the higher type 2 gives
    // state 2 and the lower type 0 gives state 3. A discount with state 0 is passed over and keeps
    // both its state and the -1.
    for (const Case &c : {Case{buyer, 1, 1, 1, 1500}, Case{buyer, 2, 1, 2, 1500}, Case{buyer, 0, 3, 3, 1500},
                          Case{quiet, 1, 1, 2, 0}, Case{quiet, 0, 2, 1, 0}, Case{buyer, 2, 0, 0, -1}}) {
        SCOPED_TRACE(QStringLiteral("org %1 type %2 active %3").arg(c.org).arg(c.granted).arg(c.active).toStdString());
        const TObjectID id = discount(c.org, types.at(c.granted), c.active);
        session->Commit();
        session->ClearCache();
        std::unique_ptr<TpdFinEntOrgDiscount> d(TPDObject::CreateById<TpdFinEntOrgDiscount>(session, id));
        d->CheckByTurnover();
        session->Commit();
        // arg replaces the lowest-numbered marker, so the id goes into %1 here and %2 stays free
        // for the column name in the checks below.
        const QString row = QStringLiteral("select %2 from fin_ent_org_discount where fin_ent_org_discount_id = %1").arg(id);
        EXPECT_EQ(valueOf(row.arg(QStringLiteral("is_active"))).toInt(), c.state);
        EXPECT_DOUBLE_EQ(valueOf(row.arg(QStringLiteral("psum_month"))).toDouble(), c.turnover);
        if (c.active != 0) {
            EXPECT_EQ(valueOf(row.arg(QStringLiteral("dat_beg"))).toDate(), QDate(2024, 3, 1));
            EXPECT_EQ(valueOf(row.arg(QStringLiteral("dat_end"))).toDate(), QDate(2024, 3, 31));
        }
    }
}

} // namespace
