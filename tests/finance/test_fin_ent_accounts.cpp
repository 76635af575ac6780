// Work lines, service orders and accounts documents on Firebird: list prices
// by department and date, the client's and the quantity discounts, typed
// prices, the national currency's rounding, the order's total, lines joining
// and leaving documents, copies, payments, the non-cash debt and deletion.
#include "fin_ent_fixture.h"
#include "fin_pd_process_in.h"
#include "sys_tree.h"
#include "sprstd_pd_sequences.h"

namespace {

// Runs work lines, service orders and accounts documents against a Firebird database and checks
// the sums and links they end up with. Price lists and discount rows are stored first; a line
// takes its price, tax percent and discount from them when its work is chosen, and its sums follow
// the quantity. Stored lines feed the order's total, and an order hands its lines to an accounts
// document. The tests share the fixture's session, and commit before reading back what other
// objects wrote. The work date and the base currency are set outside the session, so the tests
// that change them put them back to 0.
class EntAccounts : public finfx::EntTest
{
protected:
    // Gives a saved document, so it already has an id that orders, lines and SQL conditions can
    // refer to. It has a date and a department but no client, which leaves client discounts out of
    // its lines until a test sets one. The non-cash kind comes back through the base pointer, and
    // tests needing its own methods cast it down.
    std::unique_ptr<TpdFinEntAccountsDoc> document(TDateTime Dat, TObjectID Pdr, bool NonCash = false)
    {
        std::unique_ptr<TpdFinEntAccountsDoc> d(NonCash ? new TpdFinEntAccountsDocBn(session)
                                                        : new TpdFinEntAccountsDoc(session));
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        d->SetDat(Dat);
        d->SetPdrId(Pdr);
        d->SetNum(1);
        d->Save();
        return d;
    }

    // Loads the line by id on each call and hands ownership to the caller. In a chained call such
    // as line(id)->Kol() the object lives until the end of that full expression, so no pointer
    // into it may be kept.
    std::unique_ptr<TpdFinEntAccountsLine> line(TObjectID ID)
    {
        return std::unique_ptr<TpdFinEntAccountsLine>(TPDObject::CreateById<TpdFinEntAccountsLine>(session, ID));
    }

    std::unique_ptr<TpdFinEntOrder> loadOrder(TObjectID ID)
    {
        return std::unique_ptr<TpdFinEntOrder>(TPDObject::CreateById<TpdFinEntOrder>(session, ID));
    }

    int count(const QString &Sql) { return value(Sql).toInt(); }
};

TEST_F(EntAccounts, ALineTakesThePriceOfItsDepartmentValidAtItsDate)
{
    const TObjectID w = work(workType(0), QStringLiteral("W"));
    price(pdrA, day(1) - 60, w, 100, 20);
    price(pdrA, day(1), w, 120, 10);
    price(pdrB, day(1), w, 999, 0);
    struct Case
    {
        const char *what;
        TDateTime dat;
        TObjectID pdr;
        double costPrice, percentNds;
    } cases[] = {
        {"the later list", day(15), pdrA, 120, 10},
        {"the earlier list", day(1) - 15, pdrA, 100, 20},
        {"another department", day(15), pdrB, 999, 0},
        {"before every list: the line keeps what it had", day(1) - 90, pdrA, 7, 5},
    };
    // Day 15 falls after both lists of the first department, so the later one wins with 120.
    // Fifteen days before day 1 only the list that starts 60 days earlier is valid, giving 100.
    // Ninety days before day 1 no list has started yet.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TpdFinEntAccountsDoc> d = document(c.dat, c.pdr);
        auto *l = static_cast<TpdFinEntAccountsLine *>(d->Lines()->New());
        {
            // These values stand for what the line held before a work was chosen. Each differs
            // from the lists' figures, so the checks can tell a value that was kept from one that
            // was taken.
            TPDLoadingGuard typed(l);
            l->SetCostPrice(7);
            l->SetPercentNds(5);
            l->SetDiscount(3);
        }
        l->SetFinEntRabotyId(w);
        EXPECT_DOUBLE_EQ(l->CostPrice(), c.costPrice);
        EXPECT_DOUBLE_EQ(l->PercentNds(), c.percentNds);
        // A price of 7 marks the case without a valid list, where the discount of 3 must survive
        // as well. In the other cases choosing the work also replaces the discount: at 120 the
        // line costs 120, not the 116.4 that 3 percent off would give.
        if (c.costPrice == 7) {
            EXPECT_DOUBLE_EQ(l->Discount(), 3);
            continue;
        }
        // For the later list, 2 pieces at 120 make 240, the tax of 10 percent is 24, and the sum
        // with tax is 264.
        l->SetKol(2);
        EXPECT_DOUBLE_EQ(l->Cost(), c.costPrice);
        EXPECT_DOUBLE_EQ(l->Psum(), 2 * c.costPrice);
        EXPECT_DOUBLE_EQ(l->PsumNds(), 2 * c.costPrice * c.percentNds / 100);
        EXPECT_DOUBLE_EQ(l->PsumSNds(), l->Psum() + l->PsumNds());
    }
}

TEST_F(EntAccounts, TheDiscountIsTheGreaterOfTheClientsAndTheQuantitys)
{
    const TObjectID clients = discountType(1, 0);
    const TObjectID w = work(workType(clients, 0, 1), QStringLiteral("W"));
    price(pdrA, day(1), w, 100);
    struct Case
    {
        const char *what;
        double client, quantity, orderDiscount, expected;
    } cases[] = {
        {"the quantity's is greater", 5, 10, 0, 10},
        {"the client's is greater", 15, 10, 0, 15},
        {"an order discount of 10 leaves the quantity's out", 5, 10, 10, 5},
        {"an order discount above the quantity's", 0, 10, 12, 0},
    };
    // The quantity's discount counts only while it is above the order's: at 10 against 10 it
    // already drops out and the client's 5 remains. In the last case the client has 0 and the
    // quantity's 10 is below the order's 12, so the line's own discount is 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Rows left from the previous case would match the same client and the same work, so each
        // case starts with both tables empty.
        exec(QStringLiteral("delete from fin_ent_org_discount"));
        exec(QStringLiteral("delete from fin_ent_discount_ref"));
        TpdFinEntOrgDiscount od(session);
        od.SetOrgId(buyer);
        od.SetIsActiveIndex(1);
        od.SetFinDiscountTypeId(discountType(1, c.client));
        od.Save();
        TpdFinEntDiscountRef q(session);
        q.SetFinEntRabotyId(w);
        // The quantity discount starts at 3 pieces, and the line below reaches exactly that
        // number, so the threshold itself counts.
        q.SetKol(3);
        q.SetFinDiscountTypeId(discountType(2, c.quantity));
        q.Save();
        std::unique_ptr<TpdFinEntOrder> o = order(buyer, day(10), pdrA);
        {
            TPDLoadingGuard stored(o.get());
            o->SetDiscount(c.orderDiscount);
        }
        // The discount was set under the loading guard, so the order is marked as modified by hand
        // to make sure that Save writes it.
        o->SetModified(true);
        o->Save();

        TpdFinEntAccountsLine l(session);
        l.SetFinOrderId(o->GetID());
        l.SetFinEntRabotyId(w);
        EXPECT_DOUBLE_EQ(l.Discount(), c.client) << "below the quantity's threshold";
        l.SetKol(3);
        EXPECT_DOUBLE_EQ(l.Discount(), c.expected) << "the quantity is looked up before the sums";
        // A line without a discount of its own is priced with the order's. In the last case that
        // gives 100 - 12 = 88 for a piece and 264 for three, although the line's discount reads 0.
        const double d = c.expected != 0 ? c.expected : c.orderDiscount;
        EXPECT_DOUBLE_EQ(l.Cost(), 100 - d);
        EXPECT_DOUBLE_EQ(l.Psum(), 3 * (100 - d));
    }
}

TEST_F(EntAccounts, AnUrgentOrdersLinesKeepTheMarkup)
{
    // The returned id is not needed: the row only has to exist, because SetExtra below finds it
    // and makes its -20 the order's discount.
    discountType(4, -20);
    const TObjectID extra = work(workType(discountType(1, 0), 0, 0, 1), QStringLiteral("E"));
    const TObjectID plain = work(workType(discountType(1, 0)), QStringLiteral("P"));
    price(pdrA, day(1), extra, 100);
    price(pdrA, day(1), plain, 50);
    TpdFinEntOrgDiscount od(session);
    od.SetOrgId(buyer);
    od.SetIsActiveIndex(1);
    // The client's 5 percent is there to be ignored. If it reached the urgent order, the plain
    // work would cost 47.5 instead of 60.
    od.SetFinDiscountTypeId(discountType(1, 5));
    od.Save();
    std::unique_ptr<TpdFinEntOrder> o = order(buyer, day(10), pdrA);
    o->SetExtra(1);
    EXPECT_DOUBLE_EQ(o->Discount(), -20) << "the markup's percent";
    o->Save();

    TpdFinEntAccountsLine marked(session);
    marked.SetFinOrderId(o->GetID());
    marked.SetFinEntRabotyId(extra);
    marked.SetKol(1);
    EXPECT_DOUBLE_EQ(marked.Discount(), -20);
    EXPECT_DOUBLE_EQ(marked.Cost(), 120) << "a negative discount raises the price";
    // This work's type lacks the mark that the first one has, so the line shows a discount of 0.
    // Its price still follows the order: 50 raised by 20 percent is 60.
    TpdFinEntAccountsLine own(session);
    own.SetFinOrderId(o->GetID());
    own.SetFinEntRabotyId(plain);
    own.SetKol(2);
    EXPECT_DOUBLE_EQ(own.Discount(), 0) << "the client's discount does not reach an urgent order";
    EXPECT_DOUBLE_EQ(own.Cost(), 60) << "priced with the order's discount";
}

TEST_F(EntAccounts, ATypedPriceStaysWhileTheSumsFollow)
{
    const TObjectID w = work(workType(0), QStringLiteral("W")), w2 = work(workType(0), QStringLiteral("W2"));
    price(pdrA, day(1), w, 100);
    price(pdrA, day(1), w2, 300);
    std::unique_ptr<TpdFinEntAccountsDoc> d = document(day(10), pdrA);
    auto *l = static_cast<TpdFinEntAccountsLine *>(d->Lines()->New());
    l->SetFinEntRabotyId(w);
    // The flag marks the price as typed. From here on the discount and the change of work leave 77
    // alone, while CostPrice still moves to the new list's 300.
    l->SetCostModified(1);
    l->SetCost(77);
    l->SetKol(3);
    EXPECT_DOUBLE_EQ(l->Psum(), 231);
    l->SetDiscount(50);
    l->SetFinEntRabotyId(w2);
    EXPECT_DOUBLE_EQ(l->CostPrice(), 300);
    // The percent is set after the work because choosing a work brings the list's own percent with
    // it. The tax then comes from the typed price: 3 * 77 = 231, and 10 percent of that is 23.1.
    l->SetPercentNds(10);
    EXPECT_DOUBLE_EQ(l->Cost(), 77);
    EXPECT_DOUBLE_EQ(l->Psum(), 231);
    EXPECT_DOUBLE_EQ(l->PsumNds(), 23.1);
}

TEST_F(EntAccounts, SumsAndPricesFollowTheNationalCurrencysRounding)
{
    const TObjectID w = work(workType(0), QStringLiteral("W"));
    price(pdrA, day(1), w, 33.3, 18);
    struct Case
    {
        const char *what;
        int bound;
        double psum, psumNds;
    } cases[] = {{"to the decimals", 0, 99.9, 17.98}, {"by the cash steps", 1000, 100.5, 18}};
    // With a bound of 0 the sums keep two decimals: 3 * 33.3 = 99.9, and 18 percent of it, 17.982,
    // becomes 17.98. With a bound of 1000 they go to steps of 0.5: the price 33.3 becomes 33.5,
    // three of them make 100.5, and the tax of 18.09 becomes 18. The step of 10 does not show, as
    // the sums here stay far below the bound.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("update currency set round_bound = %1, round_d1 = 0.5, round_d2 = 10 where currency_id = %2")
                 .arg(c.bound)
                 .arg(rub));
        session->Commit();
        std::unique_ptr<TpdFinEntAccountsDoc> d = document(day(10), pdrA);
        auto *l = static_cast<TpdFinEntAccountsLine *>(d->Lines()->New());
        l->SetFinEntRabotyId(w);
        l->SetKol(3);
        EXPECT_DOUBLE_EQ(l->Cost(), c.bound ? 33.5 : 33.3);
        EXPECT_DOUBLE_EQ(l->Psum(), c.psum);
        EXPECT_DOUBLE_EQ(l->PsumNds(), c.psumNds);
        // Ten percent off 33.3 is 29.97, which stays as it is with two decimals and becomes 30
        // with steps of 0.5.
        l->SetDiscount(10);
        EXPECT_DOUBLE_EQ(l->Cost(), c.bound ? 30 : 29.97) << "the price after discount is rounded too";
    }
}

TEST_F(EntAccounts, AnOrdersLinesMakeItsTotalJoinADocumentAndLeaveIt)
{
    const TObjectID w = work(workType(0), QStringLiteral("W"));
    price(pdrA, day(1), w, 100);
    std::unique_ptr<TpdFinEntOrder> o = order(buyer, day(10), pdrA);
    const TObjectID l1 = orderLine(o->GetID(), w, 2), l2 = orderLine(o->GetID(), w, 1);
    session->Commit();
    EXPECT_DOUBLE_EQ(loadOrder(o->GetID())->PSumPrice(), 300) << "the total follows the stored lines";

    // Reading a line never writes its order.
    exec(QStringLiteral("update fin_order set psum_price = 1 where fin_order_id = %1").arg(o->GetID()));
    session->Commit();
    // The loaded line is dropped at once. The total of 1 was planted by SQL and disagrees with the
    // lines, so a load that recalculated the order would turn it back into 300.
    line(l1);
    EXPECT_DOUBLE_EQ(loadOrder(o->GetID())->PSumPrice(), 1);

    std::unique_ptr<TpdFinEntAccountsDoc> d = document(day(12), pdrA);
    // The order is the side that makes the link: saving it with the document's id moves both of
    // its lines into the document and makes the order posted.
    std::unique_ptr<TpdFinEntOrder> held = loadOrder(o->GetID());
    held->SetAccountsID(d->GetID());
    held->Save();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_ent_accounts_line where fin_ent_accounts_doc_id = %1")
                        .arg(d->GetID())),
              2);
    EXPECT_EQ(loadOrder(o->GetID())->ProcessStatusID(), TpdFlowDoc::psPosted);

    std::unique_ptr<TpdFinEntAccountsDoc> read(TPDObject::CreateById<TpdFinEntAccountsDoc>(session, d->GetID()));
    ASSERT_EQ(read->Lines()->Count(), 2);
    // Deleting through the document's list only takes the line out of the document. The row stays
    // with its order, the order falls back from posted to closed, and the document is left
    // modified, still to be saved.
    read->Lines()->Items(0)->Delete();
    session->Commit();
    EXPECT_EQ(loadOrder(o->GetID())->ProcessStatusID(), TpdFlowDoc::psClosed);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_ent_accounts_line where fin_order_id = %1").arg(o->GetID())), 2)
        << "the line stays with its order";
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_ent_accounts_line where fin_ent_accounts_doc_id = %1")
                        .arg(d->GetID())),
              1);
    EXPECT_TRUE(read->GetModified());

    // A line of no document is deleted, and the order's total follows.
    const TObjectID off = line(l1)->DocId() == 0 ? l1 : l2;
    // The order of the document's list is not fixed here, so the detached line is recognised by
    // its document id of 0. Deleting l1, which has 2 pieces, leaves a total of 100; deleting l2
    // leaves 200.
    line(off)->Delete();
    session->Commit();
    std::unique_ptr<TpdFinEntOrder> left = loadOrder(o->GetID());
    EXPECT_EQ(left->GetAccountsLines()->Count(), 1);
    EXPECT_DOUBLE_EQ(left->PSumPrice(), off == l1 ? 100 : 200);
}

TEST_F(EntAccounts, ACopiedOrderHasTheWorksWithoutQuantitiesPricedAtItsDate)
{
    TpdSequences numerator(session);
    numerator.SetName(QStringLiteral("FIN_ENT_ORDER_NUM"));
    // The copy takes its number from this sequence, reached through the source's process: the
    // stored 70 gives 71.
    numerator.SetVal(70);
    numerator.Save();
    session->Commit();
    TpdFinProcessIn p(session);
    p.SetKod(QStringLiteral("ORD"));
    p.SetSequenceID(numerator.GetID());
    p.Save();
    const TObjectID w = work(workType(0), QStringLiteral("W"));
    price(pdrA, day(1), w, 100);
    price(pdrA, day(20), w, 150);
    std::unique_ptr<TpdFinEntOrder> source = order(buyer, day(10), pdrA);
    source->SetFlowProcessInID(p.GetID());
    source->SetFolder(QStringLiteral("order.txt"));
    source->Save();
    const TObjectID sourceLine = orderLine(source->GetID(), w, 4, QStringLiteral("примечание"));
    session->Commit();

    // The copy is dated by the work date, not by its source. Day 25 lies past the second list's
    // start on day 20, so the work costs 150, while the source of day 10 falls under the list with
    // 100.
    SetDateWork(day(25));
    TpdFinEntOrder copy(session);
    copy.AssignAsNew(source.get());
    session->Commit();
    EXPECT_DOUBLE_EQ(copy.Num(), 71);
    EXPECT_DOUBLE_EQ(copy.Dat(), day(25));
    EXPECT_EQ(copy.Folder(), QString());
    EXPECT_EQ(copy.OrgID(), buyer);
    TpdFinEntAccountsLineList *works = copy.GetAccountsLines();
    ASSERT_EQ(works->Count(), 1);
    EXPECT_EQ(works->Items(0)->FinEntRabotyId(), w);
    // Quantity, note and folder belong to the old order and come out empty. The client and the
    // works are what the copy carries over.
    EXPECT_DOUBLE_EQ(works->Items(0)->Kol(), 0);
    EXPECT_EQ(works->Items(0)->Info(), QString());
    EXPECT_DOUBLE_EQ(works->Items(0)->CostPrice(), 150) << "priced at the copy's date";
    EXPECT_DOUBLE_EQ(line(sourceLine)->Kol(), 4) << "the source's line is left alone";
    SetDateWork(0);
}

TEST_F(EntAccounts, TheFactDateRegistersTheOrdersOpenWorks)
{
    TpdEmployes member(session);
    member.SetPdrID(pdrA);
    member.Save();
    const TObjectID w = work(workType(0), QStringLiteral("W"));
    std::unique_ptr<TpdFinEntOrder> o = order(buyer, day(10), pdrA);
    const TObjectID open = orderLine(o->GetID(), w, 1);
    const TObjectID done = orderLine(o->GetID(), w, 1);
    // This line is registered before the order gets its fact date. It must keep both its own date
    // and its missing employee.
    exec(QStringLiteral("update fin_ent_accounts_line set reg_dat = '2024-03-02' where fin_ent_accounts_line_id = %1").arg(done));
    session->Commit();
    std::unique_ptr<TpdFinEntOrder> held = loadOrder(o->GetID());
    // The member is set before the fact date, because setting the date is what registers the open
    // lines, and they take the order's member as their employee. The test does not save the order
    // afterwards, yet expects the lines to be changed.
    held->SetMemberID(member.GetID());
    held->SetDatFakt(day(11));
    session->Commit();
    EXPECT_DOUBLE_EQ(line(open)->RegDat(), day(11));
    EXPECT_EQ(line(open)->EmployesId(), member.GetID());
    EXPECT_DOUBLE_EQ(line(done)->RegDat(), day(2));
    EXPECT_EQ(line(done)->EmployesId(), 0);
}

TEST_F(EntAccounts, AClientsDiscountRowsAddUpAndACopyStartsAfresh)
{
    // The three rows carry 2, 3 and 5 percent and start on day 1, 400 days earlier and 1200 days
    // earlier. They differ in state and age, so a filter on either would change the sum of 10.
    for (int active : {0, 1, 3}) {
        TpdFinEntOrgDiscount od(session);
        od.SetOrgId(buyer);
        od.SetIsActiveIndex(active);
        od.SetPercent(active + 2);
        od.SetDatBeg(day(1) - 400 * active);
        od.Save();
    }
    TpdSequences numerator(session);
    numerator.SetName(QStringLiteral("FIN_ENT_ACCOUNTS_NUM"));
    numerator.SetVal(9);
    numerator.Save();
    session->Commit();
    TpdFinProcessIn p(session);
    p.SetKod(QStringLiteral("ACC"));
    p.SetSequenceID(numerator.GetID());
    p.Save();

    std::unique_ptr<TpdFinEntAccountsDoc> d = document(day(10), pdrA);
    d->SetFlowProcessInID(p.GetID());
    // The contract is set before the client on purpose: changing the client clears the contract,
    // which would otherwise belong to someone else.
    d->SetContractId(contract(buyer, QStringLiteral("1")));
    d->SetOrgId(buyer);
    EXPECT_EQ(d->ContractId(), 0);
    EXPECT_DOUBLE_EQ(d->Discount(), 2 + 3 + 5) << "every row of the client, on or off, old or current";
    // The debt record and the closed status are set so that the copy has something to drop: it
    // must start in work, with no debt record and with the next number, 10.
    d->SetMoneyControlId(debt(tdkDebet, -10, buyer));
    d->SetProcessStatusID(TpdFlowDoc::psClosed);
    d->Save();

    TpdFinEntAccountsDoc copy(session);
    copy.AssignAsNew(d.get());
    copy.Save();
    session->Commit();
    EXPECT_EQ(copy.ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_DOUBLE_EQ(copy.Num(), 10);
    EXPECT_EQ(copy.MoneyControlId(), 0);
    EXPECT_EQ(copy.OrgId(), buyer);

    TFinEntAccountsDocParam none;
    none.ID = copy.GetID();
    // When nothing is found the caller still gets an object, with an id of 0, so the result is
    // tested by its id and not for null.
    std::unique_ptr<TpdFinEntAccountsDoc> latest(TpdFinEntAccountsDoc::CreateLatestWithBlank(session, none));
    EXPECT_EQ(latest->GetID(), 0) << "no document has a blank yet";
    d->SetBlankSerie(QStringLiteral("АБ"));
    d->SetBlankNum(QStringLiteral("0041"));
    d->Save();
    latest.reset(TpdFinEntAccountsDoc::CreateLatestWithBlank(session, none));
    EXPECT_EQ(latest->GetID(), d->GetID());
    EXPECT_EQ(latest->BlankNum(), QStringLiteral("0041"));
    TFinEntAccountsDocParam other = none;
    // The apostrophe would end an SQL string literal early if it went into the statement as it
    // stands. The search has to run with it and find no document.
    other.BlankSerie = QStringLiteral("ВГ'");
    latest.reset(TpdFinEntAccountsDoc::CreateLatestWithBlank(session, other));
    EXPECT_EQ(latest->GetID(), 0);
}

TEST_F(EntAccounts, ANonCashDocumentsDebtCoversEveryOpenRecordOfTheClient)
{
    // Of these records only the first two count, -100 and -50. The others are in dollars, fully
    // paid, or owed by another client.
    debt(tdkDebet, -100, buyer, rub);
    debt(tdkDebet, -50, buyer, rub);
    debt(tdkDebet, -70, buyer, usd);
    const TObjectID paid = debt(tdkDebet, -30, buyer, rub);
    pay(paid, 30);
    debt(tdkDebet, -1000, org(QStringLiteral("X")), rub);
    session->Commit();
    std::unique_ptr<TpdFinEntAccountsDoc> d = document(day(10), pdrA, true);
    d->SetOrgId(buyer);
    EXPECT_DOUBLE_EQ(d->Dolg(), -150);
    // The new record changes the debt in the table, but the document keeps the -150 it has worked
    // out. Code that needs the current figure has to call ClearDebtCache first, and then gets
    // -175.
    debt(tdkDebet, -25, buyer, rub);
    EXPECT_DOUBLE_EQ(d->Dolg(), -150) << "kept until the cache is cleared";
    d->ClearDebtCache();
    EXPECT_DOUBLE_EQ(d->Dolg(), -175);
}

TEST_F(EntAccounts, ANonCashDocumentWithLinesIsNotDeleted)
{
    const TObjectID w = work(workType(0), QStringLiteral("W"));
    price(pdrA, day(1), w, 100);
    const TObjectID k = contract(buyer, QStringLiteral("7"));
    std::unique_ptr<TpdFinEntAccountsDoc> d = document(day(10), pdrA, true);
    auto *l = static_cast<TpdFinEntAccountsLine *>(d->Lines()->New());
    l->SetFinEntRabotyId(w);
    l->SetKol(2);
    // Two pieces at 100 make 200, and the price list's tax of 20 percent brings the sum to 240,
    // the amount of the debt record below.
    d->RecalcSums();
    EXPECT_DOUBLE_EQ(d->Psum(), 200);
    EXPECT_DOUBLE_EQ(d->PsumSNds(), 240);
    d->Save();
    const TObjectID record = debt(tdkDebet, -240, buyer, rub, k);
    // The link between document and debt record has two ends: the record's id_account, written
    // here by SQL, and the document's own reference, set next.
    exec(QStringLiteral("update money_control set id_account = %1 where money_control_id = %2").arg(d->GetID()).arg(record));
    d->SetMoneyControlId(record);
    d->Save();
    session->Commit();
    // The contract's total is remembered now, while it includes the document, so that the last
    // check can look at the difference alone.
    const double invoiced = value(QStringLiteral("select psum_doc from fin_contract where contract_id = %1").arg(k)).toDouble();

    std::unique_ptr<TpdFinEntAccountsDocBn> held(TPDObject::CreateById<TpdFinEntAccountsDocBn>(session, d->GetID()));
    EXPECT_EQ(errorOf([&] { held->Delete(); }), QStringLiteral("Документ содержит линии, удаление невозможно"));
    // The commit after the refusal would make any half-done deletion permanent, so the checks
    // below prove that neither the document nor its debt was touched.
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_ent_accounts_doc")), 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select psum_account from money_control where money_control_id = %1").arg(record)).toDouble(),
                     -240);

    exec(QStringLiteral("delete from fin_ent_accounts_line"));
    session->Commit();
    // The lines were removed by SQL, past the loaded object, so the document is loaded again
    // before the second attempt.
    held.reset(TPDObject::CreateById<TpdFinEntAccountsDocBn>(session, d->GetID()));
    held->Delete();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_ent_accounts_doc")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from money_control where money_control_id = %1 and "
                                   "coalesce(psum_account, 0) = 0 and id_account is null and dat_invoice is null")
                        .arg(record)),
              1)
        << "the record is detached, not deleted";
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select psum_doc from fin_contract where contract_id = %1").arg(k)).toDouble(),
                     invoiced - 240)
        << "the contract no longer counts the document as invoiced";
}

TEST_F(EntAccounts, APaymentTakesTheRateAndTheBaseAmount)
{
    rate(usd, 1, 90.5);
    SetBaseCurrencyID(rub);
    std::unique_ptr<TpdFinEntAccountsDoc> d = document(day(10), pdrA);
    auto *p = static_cast<TpdFinEntAccountsDocOpl *>(d->LinesOplata()->New());
    // Choosing the currency fills in its rate. The amount in the base currency then follows: 10.01
    // * 90.5 = 905.905, rounded to 905.91.
    p->SetCurrencyId(usd);
    EXPECT_DOUBLE_EQ(p->Course(), 90.5);
    p->SetPsumOplCurr(10.01);
    EXPECT_DOUBLE_EQ(p->PsumOplNde(), 905.91);
    // Going back to the base currency sets the rate to 1 and recalculates the base amount at once,
    // without the amount being entered again.
    p->SetCurrencyId(rub);
    EXPECT_DOUBLE_EQ(p->Course(), 1);
    EXPECT_DOUBLE_EQ(p->PsumOplNde(), 10.01);
    d->LinesOplata()->Save();
    session->Commit();

    // Deleting the document takes its payments along.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_ent_accounts_doc_opl")), 1);
    std::unique_ptr<TpdFinEntAccountsDoc> read(TPDObject::CreateById<TpdFinEntAccountsDoc>(session, d->GetID()));
    read->Delete();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_ent_accounts_doc_opl")), 0);
    SetBaseCurrencyID(0);
}

TEST_F(EntAccounts, AnOrdersDiscountComesFromTheSumOfItsCountedLines)
{
    const TObjectID perOrder = discountType(2, 0);
    const TObjectID counted = work(workType(perOrder, 1), QStringLiteral("C"));
    const TObjectID other = work(workType(0), QStringLiteral("O"));
    price(pdrA, day(1), counted, 100);
    price(pdrA, day(1), other, 40);
    discountType(2, 5, 200);
    discountType(2, 8, 500);
    // The order has no client, so no client discount can mix with the one found from the sum.
    std::unique_ptr<TpdFinEntOrder> o = order(0, day(10), pdrA);
    orderLine(o->GetID(), counted, 3);
    orderLine(o->GetID(), other, 10);
    session->Commit();

    std::unique_ptr<TpdFinEntOrder> held = loadOrder(o->GetID());
    // The counted line makes 3 * 100 = 300, which reaches the 200 threshold but not 500, so the
    // discount is 5 percent, or 15. The other line's 400 would lift the sum to 700 and give 8
    // percent if it were counted. The result is in the table after the commit, with no Save by the
    // test.
    held->RecalcDiscount();
    EXPECT_DOUBLE_EQ(held->PSumForDiscountCalc(), 300) << "the lines of the per-order kind only";
    EXPECT_DOUBLE_EQ(held->PSumForDiscount(), 300);
    EXPECT_DOUBLE_EQ(held->Discount(), 5) << "the highest amount the sum reaches";
    EXPECT_DOUBLE_EQ(held->PSumDiscount(), 15) << "of the sum the discount applies to";
    session->Commit();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select discount from fin_order where fin_order_id = %1").arg(o->GetID())).toDouble(), 5);
}

TEST_F(EntAccounts, ANonCashDocumentFindsItsContractAndPriceListAndClosesWithItsLines)
{
    const TObjectID w = work(workType(0), QStringLiteral("W"));
    price(pdrA, day(1) - 30, w, 90);
    // Of the three lists this is the one to be found: the first is older, and the third belongs to
    // another department.
    const TObjectID current = price(pdrA, day(1), w, 100);
    price(pdrB, day(5), w, 200);
    TpdFinEntContract service(session);
    service.SetProcessStatusID(TpdFlowDoc::psInWork);
    service.Contract()->InitNew(QVariant());
    service.Contract()->SetOrgKontrID(buyer);
    service.SetOrgId(buyer);
    service.Save();

    TpdTree node(session);
    node.SetParentID(-1);
    node.SetNum(97601);
    node.SetName(QStringLiteral("Счета за работу (б/н)"));
    node.Save();
    TpdFinProcessIn p(session);
    p.SetKod(QStringLiteral("BN"));
    {
        // Only the node: the window class of a node is the task tree's business.
        TPDLoadingGuard stored(&p);
        p.SetTreeID(node.GetID());
    }
    p.SetModified(true);
    p.Save();
    std::unique_ptr<TpdFinEntAccountsDoc> d = document(day(10), pdrA, true);
    // The process ties the document to the tree node, and the lookup by tree at the end depends on
    // this link.
    d->SetFlowProcessInID(p.GetID());
    d->SetContractId(service.ContractId());
    // The cast is valid because the document was created as the non-cash kind.
    auto *bn = static_cast<TpdFinEntAccountsDocBn *>(d.get());
    EXPECT_EQ(bn->FinEntContract()->GetID(), service.GetID());
    ASSERT_NE(bn->FinEntPriceDoc(), nullptr);
    EXPECT_EQ(bn->FinEntPriceDoc()->GetID(), current);
    EXPECT_EQ(bn->CurrentOrg()->GetID(), own);
    auto *l = static_cast<TpdFinEntAccountsLine *>(d->Lines()->New());
    l->SetFinEntRabotyId(w);
    l->SetKol(1);
    d->Save();
    // The note changes after the document was saved and is not saved separately. Close has to
    // write the lines too, or the text would be missing from the table.
    l->SetInfo(QStringLiteral("после сохранения"));
    ASSERT_TRUE(d->Close());
    session->Commit();
    EXPECT_EQ(value(QStringLiteral("select info from fin_ent_accounts_line where fin_ent_accounts_doc_id = %1").arg(d->GetID()))
                  .toString(),
              QStringLiteral("после сохранения"));

    // The extra condition narrows the node's documents further. This one meets it, since the test
    // gives the document a contract but never sets its client.
    std::unique_ptr<TpdFinEntAccountsDocList> byTree(
        TpdFinEntAccountsDocList::CreateByTree(session, node.GetID(), QStringLiteral("org_id is null")));
    ASSERT_EQ(byTree->Count(), 1);
    EXPECT_EQ(byTree->Items(0)->GetID(), d->GetID());
    byTree.reset(TpdFinEntAccountsDocList::CreateByTree(session, node.GetID() + 1, QString()));
    EXPECT_EQ(byTree->Count(), 0);
}

} // namespace
