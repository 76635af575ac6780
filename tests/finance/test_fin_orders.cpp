// Service orders on Firebird: amounts kept to FIN_ENT_ROUND_ORDER decimals,
// the discount and the amount to pay derived from the price, settling that
// pays the order, the discount a new customer brings by the discount types,
// the department of the responsible employee, the marker refused while the
// order's posted stock documents hold it, and the copy of an order.
#include "fin_money_fixture.h"
#include "fin_pd_discount_type.h"
#include "fin_pd_order.h"
#include "fin_settings.h"
#include "sprstd_pd_sequences.h"

namespace {

using finfx::MoneyTest;

// Exercises the money, discount, customer and copying rules of a service order against a real
// database. Setters do much of the work: changing the price, discount, settling date, customer or
// responsible employee makes the order derive other fields, and the tests read those back from the
// object or, through column(), straight from the row. The rounding setting is shared by all orders
// of the session, so SetUp empties it before each test. The order() helper saves its order, so
// every test starts from a stored row with an ID.
class Orders : public MoneyTest
{
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        // An empty setting means whole units, as the first rounding cases show: 12.5 is kept as
        // 13. Without this reset, a digit count stored by one test could change the amounts of the
        // next.
        StoreConstValue(QStringLiteral("FIN_ENT_ROUND_ORDER"), QString());
        session->Commit();
    }

    std::unique_ptr<TpdFinOrder> order(double Price = 0)
    {
        auto o = std::make_unique<TpdFinOrder>(session);
        o->SetProcessStatusID(TpdFlowDoc::psInWork);
        o->SetDat(day(1));
        o->SetNum(1);
        o->SetPSumPrice(Price);
        o->Save();
        return o;
    }
    // Reads the row by SQL, past the object, so a value that was set but not stored shows up as a
    // difference.
    QVariant column(const TpdFinOrder *O, const char *Column)
    {
        return value(QStringLiteral("select %1 from fin_order where fin_order_id = %2").arg(QLatin1String(Column)).arg(O->GetID()));
    }
};

TEST_F(Orders, AmountsRoundToTheOrdersDecimalsAndThePriceToSix)
{
    struct Case
    {
        const char *digits;
        double value, kept;
    };
    // Halves move away from zero on both sides: 12.5 gives 13 and -12.5 gives -13; with two digits
    // 12.345 gives 12.35. The "0" case acts like the empty one, 35.49 becoming 35.
    for (const Case &c : {Case{"", 12.5, 13}, Case{"", -12.5, -13}, Case{"0", 35.49, 35}, Case{"2", 12.345, 12.35},
                          Case{"2", -12.345, -12.35}, Case{"1", 0.05, 0.1}}) {
        SCOPED_TRACE(QStringLiteral("%1 digits, %2").arg(QLatin1String(c.digits)).arg(c.value).toStdString());
        StoreConstValue(QStringLiteral("FIN_ENT_ROUND_ORDER"), QString::fromLatin1(c.digits));
        // The order is created after the setting is stored and is never saved, so only the setters
        // are at work here.
        TpdFinOrder o(session);
        o.SetPSumPrice(c.value);
        EXPECT_DOUBLE_EQ(o.PSumPrice(), c.value) << "the price keeps its decimals";
        EXPECT_DOUBLE_EQ(o.PSumOpl(), c.kept) << "price less no discount";
        // With the price at 0, a negative discount becomes the amount to pay: for 35.49 at no
        // decimals, 0 - (-35) = 35.
        o.SetPSumPrice(0);
        o.SetPSumDiscount(-c.value);
        EXPECT_DOUBLE_EQ(o.PSumDiscount(), -c.kept);
        EXPECT_DOUBLE_EQ(o.PSumOpl(), c.kept);
        // The three setters share one signature, so a list of member pointers puts them all
        // through the same rounding check.
        for (auto set : {&TpdFinOrder::SetPSumPaid, &TpdFinOrder::SetPSumForDiscount, &TpdFinOrder::SetPSumForDiscountCalc})
            (o.*set)(c.value);
        EXPECT_DOUBLE_EQ(o.PSumPaid(), c.kept);
        EXPECT_DOUBLE_EQ(o.PSumForDiscount(), c.kept);
        EXPECT_DOUBLE_EQ(o.PSumForDiscountCalc(), c.kept);
    }
    TpdFinOrder o(session);
    // The price ignores the amounts' setting and has its own limit of six decimals: 1000.1234567
    // becomes 1000.123457.
    o.SetPSumPrice(1000.1234567);
    EXPECT_DOUBLE_EQ(o.PSumPrice(), 1000.123457);
}

TEST_F(Orders, ADiscountDerivesTheAmountToPayAndIsStoredAtOnceAndSettlingPaysTheOrder)
{
    std::unique_ptr<TpdFinOrder> o = order(1000);
    // 3.5 % of 1000 is 35, leaving 965 to pay. No Save follows, yet the row checked below already
    // holds both values.
    o->SetDiscount(3.5);
    EXPECT_DOUBLE_EQ(o->PSumDiscount(), 35);
    EXPECT_DOUBLE_EQ(o->PSumOpl(), 965);
    EXPECT_TRUE(o->GetModified()) << "saved keeping its modified mark";
    EXPECT_DOUBLE_EQ(column(o.get(), "psum_opl").toDouble(), 965);
    EXPECT_DOUBLE_EQ(column(o.get(), "discount").toDouble(), 3.5);

    o->SetPSumPaid(400);
    EXPECT_DOUBLE_EQ(o->PSumDolg(), 565);
    // Setting the settling date raises the paid amount from 400 to the full 965, so the debt drops
    // from 565 to 0.
    o->SetDatSettling(day(9));
    EXPECT_DOUBLE_EQ(o->PSumPaid(), 965);
    EXPECT_DOUBLE_EQ(o->PSumDolg(), 0);
    o->Save();

    // Read back, nothing is derived again.
    exec(QStringLiteral("update fin_order set psum_opl = 1 where fin_order_id = %1").arg(o->GetID()));
    // The row was changed by SQL behind the object's back; clearing the cache makes the next load
    // read it. The 1 must survive, since deriving on load would bring back 965.
    session->ClearCache();
    std::unique_ptr<TpdFinOrder> back(TPDObject::CreateById<TpdFinOrder>(session, o->GetID()));
    EXPECT_DOUBLE_EQ(back->PSumOpl(), 1);
    EXPECT_DOUBLE_EQ(back->PSumPaid(), 965);
    EXPECT_DOUBLE_EQ(back->DatSettling(), day(9));
}

TEST_F(Orders, ANewCustomerDropsThePersonAndTakesTheDiscountOfTheFirstTypeThatApplies)
{
    TpdOrgTree group(session);
    group.SetName(QStringLiteral("Постоянные"));
    group.Save();
    const TObjectID regular = org(QStringLiteral("R1"), QStringLiteral("Постоянный клиент"));
    TpdOrgTreeRef member(session);
    member.SetOrgID(regular);
    member.SetTreeID(group.GetID());
    member.Save();
    struct Type
    {
        int kind;
        double from, percent;
        TObjectID group;
    };
    // For the buyer, 2500 reaches the thresholds 1000 and 2000, and the higher one gives 10 %. The
    // 70 % type is of another kind and never applies, though it starts at 0. The 50 % type is
    // limited to members of the group.
    for (const Type &t : {Type{2, 1000, 5, 0}, Type{2, 2000, 10, 0}, Type{1, 0, 70, 0}, Type{2, 3000, 50, group.GetID()}}) {
        TpdFinDiscountType d(session);
        d.SetKod(QStringLiteral("%1-%2").arg(t.kind).arg(t.from));
        d.SetDiscountTypeIndex(t.kind);
        d.SetPSum(t.from);
        d.SetPercent(t.percent);
        d.SetOrgTreeId(t.group);
        d.Save();
    }
    TpdPeople person(session);
    person.SetSurname(QStringLiteral("Заказчик"));
    person.Save();
    struct Case
    {
        double forDiscount;
        TObjectID customer;
        double discount;
    };
    // 500 reaches no threshold, so the order keeps its 3 %. At 5000 the buyer still gets 10 %,
    // being outside the group, while the regular customer gets 50 %.
    for (const Case &c : {Case{500, buyer, 3}, Case{2500, buyer, 10}, Case{5000, buyer, 10}, Case{5000, regular, 50}}) {
        SCOPED_TRACE(c.forDiscount);
        std::unique_ptr<TpdFinOrder> o = order(2000);
        o->SetDiscount(3);
        o->SetEmployesID(person.GetID());
        o->SetPSumForDiscount(c.forDiscount);
        o->Save();
        // This one call clears the contact person and picks the discount, so the amount the choice
        // depends on has to be set before it.
        o->SetOrgID(c.customer);
        EXPECT_EQ(o->EmployesID(), 0);
        EXPECT_DOUBLE_EQ(o->Discount(), c.discount);
        EXPECT_DOUBLE_EQ(o->PSumDiscount(), 2000 * c.discount / 100);
    }
}

TEST_F(Orders, TheResponsibleEmployeeGivesTheDepartmentAndACopyTakesANewNumberAndTheWorkDate)
{
    TpdPdr pdr(session);
    pdr.SetNum(7);
    pdr.SetName(QStringLiteral("Приёмка"));
    pdr.Save();
    TpdEmployes taker(session);
    taker.People()->SetSurname(QStringLiteral("Приёмщик"));
    taker.SetPdrID(pdr.GetID());
    taker.Save();
    std::unique_ptr<TpdFinOrder> o = order(1000);
    o->SetMemberID(taker.GetID());
    EXPECT_EQ(o->PdrId(), pdr.GetID());

    // The sequence stands at 41, so the copy's number 42 below shows that it was drawn from here
    // and not taken over from the original's 1.
    TpdSequences numerator(session);
    numerator.SetName(QStringLiteral("Заказы %1").arg(pdr.GetID()));
    numerator.SetVal(41);
    numerator.Save();
    TpdProcessIn p(session);
    p.SetKod(QStringLiteral("ORDER"));
    p.SetSequenceID(numerator.GetID());
    p.Save();
    session->Commit();
    o->SetFlowProcessInID(p.GetID());
    o->SetFolder(QStringLiteral("Папка"));
    o->SetDiscount(10);
    o->SetPSumPaid(300);
    o->Save();
    ASSERT_TRUE(SetDateWork(day(20)));
    // The work date is global to the process; the destructor resets it on every way out of the
    // test, also when an exception is thrown.
    struct Restore
    {
        ~Restore() { SetDateWork(0); }
    } restore;

    TpdFinOrder copy(session);
    // The copy keeps the department, discount and paid amount but takes a new ID, number and date,
    // and loses the folder. Its discount is 10 % of 1000, 100.
    copy.AssignAsNew(o.get());
    copy.Save();
    EXPECT_NE(copy.GetID(), o->GetID());
    EXPECT_DOUBLE_EQ(copy.Num(), 42);
    EXPECT_DOUBLE_EQ(copy.Dat(), day(20));
    EXPECT_EQ(copy.Folder(), QString());
    EXPECT_EQ(copy.ProcessStatusID(), qint64(TpdFlowDoc::psInWork));
    EXPECT_DOUBLE_EQ(copy.Discount(), 10);
    EXPECT_DOUBLE_EQ(copy.PSumDiscount(), 100);
    EXPECT_DOUBLE_EQ(copy.PSumPaid(), 300);
    EXPECT_EQ(copy.PdrId(), pdr.GetID());
}

// The stock documents made for orders, where the goods module is not installed yet.
class OrderMarker : public Orders
{
protected:
    void SetUp() override
    {
        Orders::SetUp();
        // Firebird stores unquoted names in upper case, hence the spelling. A table that already
        // exists is used as it is and only emptied.
        if (value(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'TMC_DOC'")).toInt() == 0) {
            session->ExecDDL(QStringLiteral("create table tmc_doc (tmc_doc_id numeric(18,0) not null primary key, "
                                            "fin_ent_order_id numeric(18,0), status numeric(18,0), x integer)"));
            // Firebird lets statements use a new table only after the transaction that created it
            // is committed.
            session->Commit();
        }
        exec(QStringLiteral("delete from tmc_doc"));
        session->Commit();
    }
    void TearDown() override
    {
        // The session may be null if the base SetUp failed. The rows go first because the base
        // teardown comes next.
        if (session)
            exec(QStringLiteral("delete from tmc_doc"));
        Orders::TearDown();
    }
    void stockDoc(int ID, const TpdFinOrder *O, int Status)
    {
        // Values are positional: ID, order, status, marker. The marker starts at 0, so a refused
        // change leaves 0.
        exec(QStringLiteral("insert into tmc_doc values (%1, %2, %3, 0)").arg(ID).arg(O->GetID()).arg(Status));
    }
    // The markers of the stock documents 1 to 4, "-" for none.
    QString markers()
    {
        QStringList out;
        for (int id = 1; id <= 4; ++id) {
            // The null test comes first so that a missing marker is not mistaken for a stored 0.
            const QVariant x = value(QStringLiteral("select x from tmc_doc where tmc_doc_id = %1").arg(id));
            out << (x.isNull() ? QStringLiteral("-") : x.toString());
        }
        return out.join(QLatin1Char(','));
    }
};

TEST_F(OrderMarker, TheMarkerGoesToTheOrdersStockDocumentsUnlessOneIsPosted)
{
    std::unique_ptr<TpdFinOrder> free = order(), posted = order();
    stockDoc(1, free.get(), TpdFlowDoc::psInWork);
    stockDoc(2, free.get(), TpdFlowDoc::psInWork);
    stockDoc(3, posted.get(), TpdFlowDoc::psInWork);
    stockDoc(4, posted.get(), TpdFlowDoc::psClosed);

    free->SetX(1);
    EXPECT_EQ(free->X(), 1);
    EXPECT_EQ(markers(), QStringLiteral("1,1,0,0"));
    free->SetX(0);
    EXPECT_EQ(markers(), QStringLiteral("0,0,0,0")) << "a marker of 0 is written as 0, never as nothing";

    // One closed document is enough to refuse the whole change: document 3 is still in work, yet
    // it stays at 0, and so does the order itself.
    EXPECT_EQ(errorOf([&] { posted->SetX(1); }), QStringLiteral("Преобразование невозможно"));
    EXPECT_EQ(posted->X(), 0);
    EXPECT_EQ(markers(), QStringLiteral("0,0,0,0"));
}

} // namespace
