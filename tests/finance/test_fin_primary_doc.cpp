// Primary documents and balance records on Firebird: the lines' round trip,
// the counterparty text, reopening and deleting with what hangs on the lines,
// the line-type book, entries viewed through an account and the account's
// opening sums, and the turnover statement of other database kinds.
#include "error_of.h"
#include "fin_dm_sql_balance.h"
#include "fin_money_fixture.h"
#include "fin_pd_balance.h"
#include "sql_recording_driver.h"

namespace {

using finfx::MoneyTest;

// Builds primary documents with lines and balance entries in the database, runs the objects'
// operations on them and checks the rows and lists that result. The helpers depend on one another:
// doc saves the header, line adds to that document and saves it again, and entry takes the id that
// line returns. Checks through count and value see the session's uncommitted changes, so these
// tests need no Commit. The last test stands apart from the fixture: it composes a statement for
// an Oracle session over a recording driver.
class PrimaryDoc : public MoneyTest
{
protected:
    std::unique_ptr<TpdPrimaryDoc> doc(TObjectID Sup, TObjectID Rec, int Status = TpdFlowDoc::psClosed)
    {
        auto d = std::make_unique<TpdPrimaryDoc>(session);
        d->SetOrgSupID(Sup);
        d->SetOrgRecID(Rec);
        d->SetProcessStatusID(Status);
        d->SetNum(3);
        d->SetNumReg(12);
        // The document is dated day 4 and registered on day 5. The report test depends on the
        // difference, because its limit goes by the registration date.
        d->SetDat(day(4));
        d->SetDatReg(day(5));
        d->Save();
        return d;
    }
    TObjectID line(TpdPrimaryDoc *Doc, double Sum, TObjectID Analitica = 0)
    {
        TpdPrimaryDocDetail *l = Doc->PrimaryDocDetail()->New();
        l->SetCurrencyID(rub);
        l->SetPSum(Sum);
        l->SetFinAnaliticaId(Analitica);
        // Saves the whole document, which stores the new line with it; the id is read after that.
        // The line object stays with the document's list.
        Doc->Save();
        return l->GetID();
    }
    TObjectID entry(TObjectID Line, TObjectID Sr, TObjectID Ob, double Sum, int Day, TObjectID Currency = 0)
    {
        TpdBalance b(session);
        b.SetPrimaryDocDetailID(Line);
        b.SetBalanceArticleSrID(Sr);
        b.SetBalanceArticleObID(Ob);
        b.SetCurrencyID(Currency ? Currency : rub);
        b.SetDat(day(Day));
        // The national amount is twice the currency amount, so a check can tell them apart: 100
        // goes in beside 200. Both are given as positive numbers, and the stored sign depends on
        // the accounts. No organisation is set, which matters to the account card below.
        b.SetAmounts(Sum, Sum * 2);
        b.Save();
        return b.GetID();
    }
    // An account of the chart with its side of the balance.
    TObjectID typedAccount(const QString &Kod, int TypeBal)
    {
        TpdBalanceArticle a(session);
        a.SetKod(Kod);
        a.SetShortName(Kod);
        // The tests below pass 1 for an active account, 2 for a passive one and 0 for a mixed one.
        a.SetTypeBal(TypeBal);
        a.Save();
        return a.GetID();
    }
    int count(const QString &Sql) { return value(Sql).toInt(); }
};

TEST_F(PrimaryDoc, ALineReadsBackEveryAmountItWasSavedWith)
{
    std::unique_ptr<TpdPrimaryDoc> d = doc(buyer, own);
    TpdPrimaryDocDetail *l = d->PrimaryDocDetail()->New();
    // The amounts are reached by property name. A name the class does not have would only create a
    // dynamic property on this one object, and the line read back would then give 0 and fail the
    // check.
    const QStringList amounts = {"PSum",    "PSumUch",  "PSumNDS",  "Tax1",    "Tax2",     "Tax3",
                                 "Tax4",    "PSumNDE",  "PSumUchNDE", "PSumNDSNDE", "Tax1NDE", "Tax2NDE",
                                 "Tax3NDE", "Tax4NDE",  "Psum2",    "Psum2Nde", "Psum3",   "Psum3Nde"};
    // Each amount gets its own value, from 10.25 up to 27.25, so two columns swapped on saving or
    // reading would show. Quarters are exact in binary, so storage as a double loses nothing.
    for (int i = 0; i < amounts.size(); ++i)
        l->setProperty(amounts.at(i).toLatin1(), 10.25 + i);
    l->SetTypeDK(int(tdkCredit));
    l->SetInfo(QStringLiteral("Аренда за март"));
    d->Save();
    // Without this the list could hand back the object still in memory, and the check would not
    // prove that the columns were stored.
    session->ClearCache();

    std::unique_ptr<TpdPrimaryDocDetailList> back(TpdPrimaryDocDetailList::CreateByPrimaryDoc(session, d->GetID()));
    ASSERT_EQ(back->Count(), 1);
    for (int i = 0; i < amounts.size(); ++i)
        EXPECT_DOUBLE_EQ(back->Items(0)->property(amounts.at(i).toLatin1()).toDouble(), 10.25 + i) << amounts.at(i).toStdString();
    EXPECT_EQ(back->Items(0)->TypeDK(), int(tdkCredit));
    EXPECT_EQ(back->Items(0)->Info(), QStringLiteral("Аренда за март"));
    EXPECT_EQ(back->Items(0)->PrimaryDocID(), d->GetID());
    // The text comes from the document's number, which doc sets to 3.
    EXPECT_EQ(back->Items(0)->DocNum(), QStringLiteral("3"));
}

TEST_F(PrimaryDoc, TheCounterpartyIsTheSideThatIsNotTheOwnOrganisation)
{
    const TObjectID second = org(QStringLiteral("B2"), QStringLiteral("Второй"));
    struct Case
    {
        TObjectID Sup, Rec;
        QString Expected;
    };
    auto name = [&](TObjectID ID) {
        std::unique_ptr<TpdOrg> o(TPDObject::CreateById<TpdOrg>(session, ID));
        return o->Name();
    };
    // With equal names the third case could not tell the supplier from the receiver.
    ASSERT_NE(name(buyer), name(second));
    // Both others: the supplier wins.
    const QList<Case> cases = {
        {buyer, own, name(buyer)}, {own, buyer, name(buyer)}, {buyer, second, name(buyer)}, {own, own, QString()}};
    for (const Case &c : cases) {
        // The document is not saved: setting the two ids is enough for the text. With the own
        // organisation on both sides there is no counterparty, and the text is empty.
        TpdPrimaryDoc d(session);
        d.SetOrgSupID(c.Sup);
        d.SetOrgRecID(c.Rec);
        EXPECT_EQ(d.OrgKontrName(), c.Expected);
    }
}

TEST_F(PrimaryDoc, OnlyADocumentInWorkIsEditableFromADate)
{
    struct Case
    {
        int Status;
        TDateTime From;
        bool Editable;
    };
    // A start of 0 sets no limit, so the status alone decides. With the registration on day 5, a
    // limit of day 5 still allows editing and day 6 does not; a closed document stays locked even
    // when the limit lies before its date.
    const QList<Case> cases = {{TpdFlowDoc::psInWork, 0, true},          {TpdFlowDoc::psClosed, 0, false},
                               {TpdFlowDoc::psImported, 0, false},       {TpdFlowDoc::psInWork, day(5), true},
                               {TpdFlowDoc::psInWork, day(6), false},    {TpdFlowDoc::psClosed, day(1), false}};
    for (const Case &c : cases) {
        TpdPrimaryDoc d(session);
        d.SetProcessStatusID(c.Status);
        d.SetDatReg(day(5));
        EXPECT_EQ(TpdPrimaryDocList::IsEditableFrom(&d, c.From), c.Editable) << c.Status << " " << c.From;
    }
}

TEST_F(PrimaryDoc, ReopeningRemovesTheEntriesOfItsOwnLinesOnly)
{
    const TObjectID a = typedAccount(QStringLiteral("51"), 1), b = typedAccount(QStringLiteral("62"), 0);
    std::unique_ptr<TpdPrimaryDoc> d = doc(buyer, own), kept = doc(buyer, own);
    // Two entries hang on the lines of d and one on a line of kept. Each is tied to its document
    // through the line, so reopening has to find the entries by way of the lines.
    entry(line(d.get(), 100), a, b, 100, 5);
    entry(line(d.get(), 40), b, a, 40, 5);
    entry(line(kept.get(), 7), a, b, 7, 5);

    d->Open();
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psInWork);
    // Of three entries one is left, and the join below shows that it belongs to kept. The three
    // lines stay, since reopening takes away the entries and not what they were made from.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_balance")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_balance b join fin_primary_doc_detail l on "
                                   "l.primary_doc_detail_id = b.primary_doc_detail_id where l.primary_doc_id = ") +
                    QString::number(kept->GetID())),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_primary_doc_detail")), 3);
    EXPECT_EQ(value(QStringLiteral("select status from fin_primary_doc where primary_doc_id = ") +
                    QString::number(d->GetID()))
                  .toInt(),
              TpdFlowDoc::psInWork);
}

TEST_F(PrimaryDoc, DeletingTakesTheLinesAndTheirUnsharedAnalytics)
{
    auto analitica = [&](const QString &Kod) {
        TpdFinAnalitica a(session);
        a.SetKod(Kod);
        a.SetName(Kod);
        a.Save();
        return a.GetID();
    };
    const TObjectID own1 = analitica(QStringLiteral("A1")), shared = analitica(QStringLiteral("A2"));
    std::unique_ptr<TpdPrimaryDoc> d = doc(buyer, own), other = doc(buyer, own), empty = doc(buyer, own);
    // A1 is used by one line of d. A2 is used by a line of d and a line of other, so deleting d
    // may take the first and must leave the second.
    line(d.get(), 10, own1);
    line(d.get(), 20, shared);
    line(other.get(), 30, shared);

    d->Delete();
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_primary_doc_detail")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_analitica where fin_analitica_id = ") + QString::number(own1)), 0);
    // Still used by the other document's line.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_analitica where fin_analitica_id = ") + QString::number(shared)), 1);

    // A document without lines has no analytics to look for, and its deletion must still work. The
    // one document left is other.
    empty->Delete();
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_primary_doc")), 1);
}

TEST_F(PrimaryDoc, ALineTypeIsFoundByItsNumberOrItsShortName)
{
    for (const auto &[kod, name] : QList<std::pair<double, QString>>{{12, QStringLiteral("НДС")}, {0, QStringLiteral("Без кода")}}) {
        TpdPrimaryDocArticle a(session);
        a.SetKod(kod);
        a.SetShortName(name);
        a.SetName(name);
        a.Save();
    }
    TpdPrimaryDocArticle a(session);
    // The code is a number in the table but is searched for and returned as text: "12" finds 12,
    // and KodValue gives "12" without decimals.
    EXPECT_TRUE(a.LoadByKodValue(QStringLiteral("12")));
    EXPECT_EQ(a.ShortName(), QStringLiteral("НДС"));
    EXPECT_EQ(a.KodValue().toString(), QStringLiteral("12"));
    // A text that is no number looks for code 0.
    EXPECT_TRUE(a.LoadByKodValue(QStringLiteral("abc")));
    EXPECT_EQ(a.ShortName(), QStringLiteral("Без кода"));
    // The stored name is in capitals and the search text is not, so the lookup ignores letter
    // case.
    EXPECT_TRUE(a.LoadByShortName(QStringLiteral("ндс")));
    EXPECT_DOUBLE_EQ(a.Kod(), 12);
    // A failed lookup returns false and leaves the object as it was. The setting below relies on
    // this: it takes the id of the record found before.
    EXPECT_FALSE(a.LoadByKodValue(QStringLiteral("13")));

    // A balance setting names its line type.
    TpdBalanceSetting s(session);
    s.SetPrimaryDocArticleID(a.GetID());
    EXPECT_EQ(s.PrimaryDocArticleShortName(), QStringLiteral("НДС"));
    // Clearing the name clears the reference as well; the id goes back to 0.
    s.SetPrimaryDocArticleShortName(QString());
    EXPECT_EQ(s.PrimaryDocArticleID(), 0);
}

TEST_F(PrimaryDoc, AnEntryShowsItsSidesAsSeenFromTheAccount)
{
    const TObjectID active = typedAccount(QStringLiteral("51"), 1), passive = typedAccount(QStringLiteral("60"), 2),
                    mixed = typedAccount(QStringLiteral("62"), 0), unrelated = typedAccount(QStringLiteral("90"), 0);
    std::unique_ptr<TpdPrimaryDoc> d = doc(buyer, own);
    const TObjectID l = line(d.get(), 100);
    // Paying a supplier from the bank: debit the passive account, credit the active one.
    entry(l, passive, active, 100, 5);
    // Both stored sides lower their accounts.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select psum_sr from fin_balance")).toDouble(), -100);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select psum_ob_nde from fin_balance")).toDouble(), -200);
    entry(l, mixed, mixed, 30, 6);

    struct Case
    {
        TObjectID Account;
        double Sr, Ob, SrNde, Current;
        TObjectID Cor;
    };
    // Through its passive debit account the debit shows as it is turned, the
    // credit as 0; through an account of neither side every amount is 0.
    const QList<Case> cases = {{passive, 100, 0, 200, -100, active},
                               {active, 0, 100, 0, -100, passive},
                               {unrelated, 0, 0, 0, 0, active}};
    std::unique_ptr<TpdBalanceList> all(TpdBalanceList::CreateByDetailIDs(session, {l}));
    // The sort puts the entry of day 5 first, so Items(0) is the payment and not the entry of day
    // 6.
    all->Sort(QStringLiteral("Dat"));
    ASSERT_EQ(all->Count(), 2);
    TpdBalance *b = all->Items(0);
    // The same object is viewed through one account after another. The account is a matter of
    // display: changing it must not alter the movement or mark the entry as modified.
    for (const Case &c : cases) {
        b->SetCurrentArticleID(c.Account);
        EXPECT_DOUBLE_EQ(b->CurrentPsumSr(), c.Sr) << c.Account;
        EXPECT_DOUBLE_EQ(b->CurrentPsumOb(), c.Ob);
        EXPECT_DOUBLE_EQ(b->CurrentPsumSrNde(), c.SrNde);
        EXPECT_DOUBLE_EQ(b->CurrentPsum(), c.Current);
        // From one side the corresponding account is the other side. For an account on neither
        // side it is the credit account.
        EXPECT_EQ(b->BalanceArticleCorID(), c.Cor);
        // Read whichever way, the entry is a movement of 100.
        EXPECT_DOUBLE_EQ(b->Psum(), 100);
        EXPECT_FALSE(b->GetModified());
    }
    // The account card of a period views every entry through its account.
    std::unique_ptr<TpdBalanceList> card(
        TpdBalanceList::CreateForAccount(session, day(1), day(5), passive, rub, {buyer}, {}, QString()));
    // The entries have no organisation yet, so a card limited to the buyer is empty. After the
    // update the list is created again, because it was filled before the change.
    EXPECT_EQ(card->Count(), 0);
    exec(QStringLiteral("update fin_balance set org_id = ") + QString::number(buyer));
    card.reset(TpdBalanceList::CreateForAccount(session, day(1), day(5), passive, rub, {buyer}, {}, QString()));
    ASSERT_EQ(card->Count(), 1);
    EXPECT_EQ(card->Items(0)->CurrentArticleID(), passive);
    EXPECT_DOUBLE_EQ(card->Items(0)->CurrentPsumSr(), 100);
    EXPECT_EQ(card->Items(0)->OrgID(), buyer);
    // An empty list of ids would make "in ()", which is not valid SQL. The call has to give an
    // empty list without an error, and errorOf returns an empty text when nothing was raised.
    EXPECT_EQ(errorOf([&] {
                  std::unique_ptr<TpdBalanceList> none(TpdBalanceList::CreateByDetailIDs(session, {}));
                  EXPECT_EQ(none->Count(), 0);
              }),
              QString());
}

TEST_F(PrimaryDoc, OpeningSumsCountTheEntriesBeforeTheDate)
{
    const TObjectID bank = typedAccount(QStringLiteral("51"), 1), buyers = typedAccount(QStringLiteral("62"), 0);
    std::unique_ptr<TpdPrimaryDoc> d = doc(buyer, own);
    const TObjectID l = line(d.get(), 100);
    // Every entry here touches the bank: debits of 100 on day 2, 40 in dollars on day 3 and 5 on
    // day 9, and a credit of 25 on day 3. The last debit falls on the limit used below and is left
    // out.
    entry(l, bank, buyers, 100, 2);
    entry(l, bank, buyers, 40, 3, usd);
    entry(l, bank, buyers, 5, 9);
    entry(l, buyers, bank, 25, 3);

    auto *m = dynamic_cast<IDMBalance *>(session->GetDMObject(&TpdBalance::staticMetaObject));
    // Both start at -1, so a sum of 0 has to be written by the call and cannot be a value left
    // over.
    double cur = -1, nde = -1;
    // With currency 0 the entries of both currencies count. Their national amounts add up to 200 +
    // 80 = 280, while the currency sum is given as 0.
    m->GetOpeningSr(cur, nde, day(9), bank, 0, QString());
    EXPECT_DOUBLE_EQ(cur, 0);
    EXPECT_DOUBLE_EQ(nde, 280);
    m->GetOpeningSr(cur, nde, day(9), bank, usd, QString());
    EXPECT_DOUBLE_EQ(cur, 40);
    EXPECT_DOUBLE_EQ(nde, 80);
    // The bank's credit lowers an active account: it is stored negative.
    m->GetOpeningOb(cur, nde, day(9), bank, rub, QString());
    EXPECT_DOUBLE_EQ(cur, -25);
    EXPECT_DOUBLE_EQ(nde, -50);
    m->GetOpeningSr(cur, nde, day(1), bank, rub, QString());
    EXPECT_DOUBLE_EQ(nde, 0);

    // The turnover rows of the bank account in the period, with their process.
    std::unique_ptr<TpdBalanceList> rows(
        TpdBalanceList::CreateTurnover(session, QStringLiteral("fb.dat <= '") + session->FormatSQLDate(day(3)) + QStringLiteral("'"),
                                       {}, {bank}, {}, rub));
    EXPECT_EQ(rows->Count(), 2);
    for (int i = 0; i < rows->Count(); ++i)
        EXPECT_NE(qobject_cast<TpdBalanceExt *>(rows->Items(i)), nullptr);
}

TEST_F(PrimaryDoc, ReportLinesCarryTheirContractsRatesAndRoles)
{
    // A buyer's contract with a dated enclosure, and a supplier's contract.
    auto contractOf = [&](const QString &Role, TObjectID Parent, TDateTime Dat, double Delive, double Pay) {
        TpdContract c(session);
        c.SetParentId(Parent);
        c.InitNew(QVariant());
        c.SetOrgKontrID(buyer);
        // An empty role marks an enclosure, which gets its own number and name; its parent is the
        // contract passed in.
        c.SetNumContract(Role.isEmpty() ? QStringLiteral("1-П") : QStringLiteral("1"));
        c.SetName(Role.isEmpty() ? QStringLiteral("Приложение") : QStringLiteral("Договор ") + Role);
        c.SetFormulaOrg(Role);
        c.SetDat(Dat);
        c.SetDeliveShtraf(Delive);
        c.SetPayShtraf(Pay);
        c.Save();
        return c.GetID();
    };
    const TObjectID buyers = contractOf(QStringLiteral("Покупатель"), 0, day(1), 0, 0);
    const TObjectID sellers = contractOf(QStringLiteral("Поставщик"), 0, day(1), 0, 0);
    // The enclosures carry the rates, and their parents the roles. The documents below refer to
    // the enclosures, so the report has to climb to the parent to tell a delivery from a payment.
    const TObjectID delivery = contractOf(QString(), buyers, day(10), 2, 3);
    const TObjectID payment = contractOf(QString(), sellers, day(1), 0, 0.5);
    auto docOn = [&](TObjectID Contract, TObjectID Sup, TObjectID Rec, double Sum) {
        std::unique_ptr<TpdPrimaryDoc> d = doc(Sup, Rec);
        d->SetContractID(Contract);
        d->Save();
        line(d.get(), Sum);
    };
    docOn(delivery, 0, buyer, 100);  // to the buyer: a delivery
    docOn(payment, 0, buyer, 40);    // to a supplier's contract's counterparty: a payment
    docOn(0, buyer, own, 999);       // no contract: never reported

    std::unique_ptr<TpdPrimaryDocDetailRepList> all(
        TpdPrimaryDocDetailRepList::CreateForReport(session, day(5), 0, QString()));
    // Sorted by sum, the payment of 40 comes before the delivery of 100, which fixes the two
    // indexes below.
    all->Sort(QStringLiteral("PSum"));
    ASSERT_EQ(all->Count(), 2);
    TpdPrimaryDocDetailRep *pay = all->Items(0), *delive = all->Items(1);
    EXPECT_DOUBLE_EQ(delive->SumDelive(), 100);
    EXPECT_DOUBLE_EQ(delive->SumPay(), 0);
    EXPECT_DOUBLE_EQ(pay->SumDelive(), 0);
    EXPECT_DOUBLE_EQ(pay->SumPay(), 40);
    // The line names the parent as its contract and the document's own contract as the enclosure.
    EXPECT_EQ(delive->ContractID(), buyers);
    EXPECT_EQ(delive->EnclosureID(), delivery);
    // Enclosure dated 5 days after the operation: the delivery rate wins
    // while it is not 0; an earlier enclosure gives a negative rate.
    delive->SetPretenzSum(1000);
    // Day 10 less the registration on day 5 is 5 days; at a rate of 2 that makes 10, not the 15 of
    // the payment rate 3. Ten percent of 1000 is 100.
    EXPECT_DOUBLE_EQ(delive->DeliveDayRate(), 10);
    EXPECT_DOUBLE_EQ(delive->Peni(), 100);
    pay->SetPretenzSum(1000);
    // Day 1 less day 5 is -4 days; at 0.5 that makes -2, and -2 percent of 1000 is -20. The
    // delivery rate is 0 here, so the payment rate is the one used.
    EXPECT_DOUBLE_EQ(pay->RecipeDayRate(), -2);
    EXPECT_DOUBLE_EQ(pay->Peni(), -20);
    EXPECT_TRUE(delive->WholeInfoContract().startsWith(QStringLiteral("Договор Покупатель № 1 от ")));

    // The role of the document's own contract counts, letter case aside, and
    // reaches the statement as a value.
    exec(QStringLiteral("update fin_contract set formula_org = 'Покупатель' where contract_id = ") +
         QString::number(delivery));
    // The enclosure of the delivery now has a role of its own, and that of the payment has none,
    // so one line matches. The second text equals no stored role and finds nothing. Inside the
    // loop count is the expected number and hides the helper.
    for (const auto &[role, count] : QList<std::pair<QString, int>>{
             {QStringLiteral("покупатель"), 1}, {QStringLiteral("x' or '1'='1"), 0}}) {
        std::unique_ptr<TpdPrimaryDocDetailRepList> some(
            TpdPrimaryDocDetailRepList::CreateForReport(session, day(5), 0, role));
        EXPECT_EQ(some->Count(), count) << role.toStdString();
    }
    std::unique_ptr<TpdPrimaryDocDetailRepList> before(
        TpdPrimaryDocDetailRepList::CreateForReport(session, day(4), 0, QString()));
    // The documents are dated day 4 but registered on day 5, so a limit of day 4 leaves them out.
    EXPECT_EQ(before->Count(), 0);
}

TEST_F(PrimaryDoc, TheConnectedFilterChoosesTheBalancesAccounts)
{
    const TObjectID a = typedAccount(QStringLiteral("01"), 1), b = typedAccount(QStringLiteral("02"), 1),
                    c = typedAccount(QStringLiteral("03"), 2);
    // Two of the accounts are connected under tree number 12024 and the third under another, so
    // the third must not appear in the lists below.
    for (const auto &[acc, tree] : QList<std::pair<TObjectID, int>>{{a, 12024}, {b, 12024}, {c, 999}}) {
        TpdConnectedFilter f(session);
        f.SetArticleId(acc);
        f.SetNumTree(tree);
        f.Save();
    }
    // The given accounts are taken out of those connected under 12024: without a there is b, and
    // with nothing taken out there are both.
    std::unique_ptr<TpdBalanceArticleList> rest(TpdBalanceArticleList::CreateNotInFilter(session, {a}));
    ASSERT_EQ(rest->Count(), 1);
    EXPECT_EQ(rest->Items(0)->GetID(), b);
    rest.reset(TpdBalanceArticleList::CreateNotInFilter(session, {}));
    EXPECT_EQ(rest->Count(), 2);

    std::unique_ptr<TpdPrimaryDoc> d = doc(buyer, own);
    const TObjectID l = line(d.get(), 10);
    // Of the accounts in the filter, a has an entry on day 3 and b one on day 9, outside the
    // period, so the empty list finds one. Account c is on three entries, two of them inside the
    // period.
    entry(l, a, c, 10, 3);
    // Has c on both sides and still counts as one entry.
    entry(l, c, c, 20, 3);
    entry(l, b, c, 30, 9);
    auto byAccounts = [&](const QList<TObjectID> &Accounts) {
        std::unique_ptr<TpdBalanceList> r(TPDListCreate<TpdBalanceList>::Opened<IDMBalance>(
            session, "IDMBalance", [&](IDMBalance *q) { q->OpenForPeriodByAccounts(Accounts, QString(), day(1), day(5)); }));
        return r->Count();
    };
    // Without accounts, those of the filter; the period holds.
    EXPECT_EQ(byAccounts({}), 1);
    EXPECT_EQ(byAccounts({c}), 2);
}

TEST(BalanceTexts, TheOracleTurnoverJoinsTheArticleWithPlus)
{
    // This test runs without the fixture, so it registers the modules itself before it asks the
    // factory for a session.
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    auto log = std::make_shared<testfx::RecordingLog>();
    std::unique_ptr<TSDSession> ora(static_cast<TSDSession *>(TSDOraObjectFactory::Instance()->CreateSession()));
    ora->Params = {QStringLiteral("USER NAME=u"), QStringLiteral("PASSWORD=p"), QStringLiteral("REMOTE DATABASE=db")};
    // The driver has to be in place before Connect, which then opens the recording one and needs
    // no Oracle server. The log is captured by value, so the function keeps it alive.
    ora->UseDriver([log] { return new testfx::RecordingDriver(log); });
    ora->Connect();
    auto *m = dynamic_cast<TdmBalance *>(ora->GetDMObject(&TpdBalance::staticMetaObject));
    ASSERT_NE(m, nullptr);
    // The statement is only composed, not run. The arguments are an empty condition, organisation
    // 3, accounts 5 and 6, an empty list and currency 7; the checks below look for each of them in
    // the text.
    const QString sql = m->TurnoverSQL(QString(), {3}, {5, 6}, {}, 7);
    EXPECT_TRUE(sql.contains(QStringLiteral(", fin_article fa "))) << sql.toStdString();
    // Oracle's own outer join puts (+) on the side that may have no row, so a line without an
    // article stays in the turnover. The article table is then listed after a comma, and the
    // standard join words must be absent.
    EXPECT_TRUE(sql.contains(QStringLiteral(" and ( pdd.FIN_ARTICLE_ID = fa.FIN_ARTICLE_ID(+)) ")));
    EXPECT_FALSE(sql.contains(QStringLiteral("left outer join")));
    // The empty condition becomes one that is always true, so the parts that follow can each begin
    // with "and".
    EXPECT_TRUE(sql.contains(QStringLiteral(" ( 0 = 0 ) ")));
    EXPECT_TRUE(sql.contains(QStringLiteral(" and (fb.org_id in (3))")));
    EXPECT_TRUE(sql.contains(QStringLiteral("fb.balance_article_ob_id in (5,6)")));
    EXPECT_TRUE(sql.contains(QStringLiteral(" and fb.currency_id = 7")));
    ora->Disconnect();
}

} // namespace
