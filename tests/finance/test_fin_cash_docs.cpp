// The cash-desk and advance kinds of the money document on Firebird: lines
// tied to debts that block a deletion, the default cash account of a
// currency, the cashier's rest before a document, and the cash order's texts.
#include "error_of.h"
#include "fin_money_fixture.h"
#include "fin_pd_bank_serv.h"
#include "fin_pd_kassa.h"
#include "fin_pd_money_oborot.h"

namespace {

using finfx::MoneyTest;

// The helpers save through the session right away and hand back identifiers or saved objects, so a
// test can tie a later record to an earlier one. A debt record takes its contract from
// contractWithPayment, and cashDoc then takes the debt records for its lines.
class CashDocs : public MoneyTest
{
protected:
    // A cash row of the bank and cash services: Account for cash in Currency.
    void cashRow(TObjectID Currency, TObjectID Account)
    {
        // These rows are where a document finds its default account. A currency with one cash row
        // gives that row's account, and with two rows there is no single answer.
        TpdBankServ r(session);
        r.SetTypeZap(1);
        r.SetCurrencyID(Currency);
        r.SetBalanceArticleId(Account);
        r.Save();
    }
    TObjectID contractWithPayment(int TypeOpl, const QString &Num)
    {
        // The payment type decides whether a debt under this contract can block a deletion: 1 is
        // the prepaid case, 0 the plain one. The name is built from the number because the cash
        // order test expects texts such as "Договор 7".
        TpdContract c(session);
        c.InitNew(QVariant());
        c.SetOrgKontrID(buyer);
        c.SetNumContract(Num);
        c.SetName(QStringLiteral("Договор ") + Num);
        c.SetTypeOpl(TypeOpl);
        c.SetCurrencyID(rub);
        c.Save();
        return c.GetID();
    }
    // A saved cash document with one line per debt record (0: none).
    template <class Doc> std::unique_ptr<Doc> cashDoc(const QList<TObjectID> &Records, int Day = 5)
    {
        // Day serves as both the date and the number. The header is filled before the lines, and
        // the single Save at the end stores both, which the count of line rows after a refused
        // deletion relies on.
        auto d = std::make_unique<Doc>(session);
        d->SetCurrencyId(rub);
        d->SetDat(day(Day));
        d->SetNum(Day);
        d->SetOrgId(buyer);
        for (TObjectID r : Records) {
            // The cast is unchecked, so Doc must be a kind whose list creates TpdKassaDKContract
            // lines. The new line already belongs to the document's list and must not be freed
            // here.
            auto *line = static_cast<TpdKassaDKContract *>(d->MoneyDocContractList()->New());
            line->SetMoneyControlId(r);
            line->SetPsumIn(10);
        }
        d->Save();
        return d;
    }
    // Counts the whole table. Refused documents stay behind from one case to the next, so callers
    // compare the count before and after instead of expecting a fixed number.
    int docs() { return value(QStringLiteral("select count(*) from fin_money_doc")).toInt(); }
};

TEST_F(CashDocs, ALineTiedToAPrepaymentOrAContinuationBlocksTheDeletion)
{
    // The three debts differ just in what hangs on them: a contract of payment type 0, a contract
    // of payment type 1, and no contract but a link to the first debt as the one it continues.
    const TObjectID plain = debt(tdkDebet, -100, buyer, rub, contractWithPayment(0, QStringLiteral("1")));
    const TObjectID prepaid = debt(tdkDebet, -100, buyer, rub, contractWithPayment(1, QStringLiteral("2")));
    const TObjectID continued = debt(tdkDebet, -100, buyer, rub, 0, plain);
    const QString refused = QStringLiteral("Документ содержит нередактируемые линии\r\nУдаление невозможно");
    struct Case
    {
        QList<TObjectID> Records;
        bool Deleted;
    };
    // One blocking line is enough, as {0, prepaid} shows with its untied first line. The direction
    // of a continuation matters too: plain is continued by another debt and still lets its
    // document go, while the continuing debt blocks.
    const QList<Case> cases = {{{0, 0}, true}, {{plain}, true}, {{0, prepaid}, false}, {{continued}, false}};
    for (const Case &c : cases) {
        std::unique_ptr<TpdKassaDK> d = cashDoc<TpdKassaDK>(c.Records);
        // Taken after the document is saved, so a successful deletion gives exactly one less and a
        // refusal gives the same number.
        const int before = docs();
        const QString error = errorOf([&] { d->Delete(); });
        EXPECT_EQ(error, c.Deleted ? QString() : refused);
        EXPECT_EQ(docs(), c.Deleted ? before - 1 : before);
        // A refusal must not leave a half-deleted document. For {0, prepaid} both line rows have
        // to be there still, including the one that blocks nothing.
        if (!c.Deleted)
            EXPECT_EQ(value(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = ") +
                            QString::number(d->GetID()))
                          .toInt(),
                      c.Records.size());
    }
}

TEST_F(CashDocs, TheOnlyCashAccountOfTheCurrencyIsTheDocumentsDefault)
{
    const TObjectID cashRub = account(QStringLiteral("50.1")), cashUsd1 = account(QStringLiteral("50.2")),
                    cashUsd2 = account(QStringLiteral("50.3")), other = account(QStringLiteral("51"));
    // Roubles get one cash row and dollars get two, so the first currency has a clear default and
    // the second has none.
    cashRow(rub, cashRub);
    cashRow(usd, cashUsd1);
    cashRow(usd, cashUsd2);

    TpdKassaDK k(session);
    // Dollars come first, while the account is still empty: with two candidates it stays 0 and
    // neither is picked. Changing to roubles then fills in cashRub.
    k.SetCurrencyId(usd);
    EXPECT_EQ(k.BalanceArticleId(), 0);
    k.SetCurrencyId(rub);
    EXPECT_EQ(k.BalanceArticleId(), cashRub);
    TpdAvansReportNew a(session);
    a.SetCurrencyId(rub);
    EXPECT_EQ(a.BalanceArticleID(), cashRub);
    // A currency without a single cash account does not clear what is there. The rouble account
    // set a moment ago survives the change to dollars.
    a.SetCurrencyId(usd);
    EXPECT_EQ(a.BalanceArticleID(), cashRub);

    // A stored account other than the default is read back as stored.
    k.SetDat(day(3));
    // The account goes in after the currency, since setting the currency can put the default in
    // its place. The same order is kept for the advance report below.
    k.SetBalanceArticleId(other);
    k.Save();
    a.SetDat(day(3));
    a.SetCurrencyId(rub);
    a.SetBalanceArticleID(other);
    a.Save();
    // Without this the objects read back could come from the session's cache, and the test would
    // not show that loading leaves the stored account alone instead of applying the rouble default
    // again.
    session->ClearCache();
    std::unique_ptr<TpdKassaDK> back(TPDObject::CreateById<TpdKassaDK>(session, k.GetID()));
    EXPECT_EQ(back->BalanceArticleId(), other);
    EXPECT_EQ(back->CurrencyId(), rub);
    std::unique_ptr<TpdAvansReportNew> backA(TPDObject::CreateById<TpdAvansReportNew>(session, a.GetID()));
    EXPECT_EQ(backA->BalanceArticleID(), other);
    // The advance report's posting date follows its date.
    backA->SetDat(day(9));
    EXPECT_DOUBLE_EQ(backA->DatWire(), day(9));
}

TEST_F(CashDocs, AccountCodesRepointClearOrLeaveTheAccount)
{
    const TObjectID cash = account(QStringLiteral("50")), mol = account(QStringLiteral("71"));
    TpdKassaDK k(session);
    // A code is resolved to an account at once. The three steps build on each other: a known code
    // sets account 71, an unknown one keeps it, and an empty one resets it to 0.
    k.SetBalanceArticleMolKod(QStringLiteral("71"));
    EXPECT_EQ(k.BalanceArticleMolId(), mol);
    k.SetBalanceArticleMolKod(QStringLiteral("нет такого"));
    EXPECT_EQ(k.BalanceArticleMolId(), mol);
    k.SetBalanceArticleMolKod(QString());
    EXPECT_EQ(k.BalanceArticleMolId(), 0);
    k.SetBalanceArticleKod(QStringLiteral("50"));
    EXPECT_EQ(k.BalanceArticleId(), cash);
    // A document line resolves codes in the same way as its document, and gives the code back from
    // the account it found.
    auto *line = static_cast<TpdKassaDKContract *>(k.MoneyDocContractList()->New());
    line->SetBalanceArticleKod(QStringLiteral("71"));
    EXPECT_EQ(line->BalanceArticleId(), mol);
    EXPECT_EQ(line->BalanceArticleKod(), QStringLiteral("71"));
}

TEST_F(CashDocs, TheCashierRestCountsTheSameDaysEarlierDocumentsOnly)
{
    TpdEmployes cashier(session);
    cashier.SetTabNum(QStringLiteral("77"));
    cashier.Save();
    // Builds a saved cash document for the one cashier. It has to be saved because its identifier
    // places it among the documents of the same day.
    auto kassa = [&](int Day) {
        auto d = std::make_unique<TpdKassa>(session);
        d->SetCurrencyId(rub);
        d->SetDat(day(Day));
        d->SetMolSrcId(cashier.GetID());
        d->Save();
        return d;
    };
    // Writes the turnover row directly, tied to a document by Doc. The rest is summed from these
    // rows, so the documents themselves need no amounts.
    auto movement = [&](int Day, double In, double Out, TObjectID Doc) {
        TpdFinMoneyOborot m(session);
        m.SetPrOborot(TpdFinMoneyOborot::poMovement);
        m.SetDat(day(Day));
        m.SetPsumIn(In);
        m.SetPsumOut(Out);
        m.SetCurrencyID(rub);
        m.SetMolId(cashier.GetID());
        m.SetDocId(Doc);
        m.Save();
    };
    // Declarators are initialised from left to right, so earlier is saved first and gets the lower
    // identifier. The assertion guards this, because identifiers decide the order within day 3.
    std::unique_ptr<TpdKassa> earlier = kassa(3), later = kassa(3);
    ASSERT_LT(earlier->GetID(), later->GetID());
    movement(2, 100, 0, 1);
    movement(3, 40, 0, earlier->GetID());
    movement(3, 0, 15, later->GetID());
    // The first document sees just day 2, which is 100. The second adds the first one's 40 and
    // gets 140. Neither counts its own movement, so the 15 paid out under the second is missing
    // from both.
    EXPECT_DOUBLE_EQ(earlier->LeaveDB(), 100);
    EXPECT_DOUBLE_EQ(later->LeaveDB(), 140);
    // The advance report shows the person's rest and keeps its own amount.
    TpdAvansReport a(session);
    a.SetCurrencyId(rub);
    a.SetDat(day(4));
    a.SetMolSrcId(cashier.GetID());
    a.SetPsum(7);
    // Day 4 lies after all three movements: 100 + 40 - 15 = 125. Reading the rest must not
    // overwrite the amount of 7 entered above.
    EXPECT_DOUBLE_EQ(a.LeaveDB(), 125);
    EXPECT_DOUBLE_EQ(a.Psum(), 7);
}

TEST_F(CashDocs, TheCashOrderReadsItsGroundsAmountsAndMonthInWords)
{
    {
        // The amounts in words are put together from these forms, for roubles and for kopecks: one
        // for 1, one for 2 to 4, one for 5 and up. The block ends the object's life before the
        // cache is cleared, so the order reads the currency afresh.
        TpdCurrency c(session);
        c.Load(rub);
        c.SetName(QStringLiteral("Российский рубль"));
        c.SetInword1(QStringLiteral("рубль"));
        c.SetInword3(QStringLiteral("рубля"));
        c.SetInword5(QStringLiteral("рублей"));
        c.SetInword1_100(QStringLiteral("копейка"));
        c.SetInword3_100(QStringLiteral("копейки"));
        c.SetInword5_100(QStringLiteral("копеек"));
        c.Save();
    }
    session->ClearCache();
    const TObjectID first = contractWithPayment(0, QStringLiteral("7")), last = contractWithPayment(0, QStringLiteral("8"));
    const TObjectID acc = account(QStringLiteral("62"));

    TpdKassaDKOrder order(session);
    // An order without lines is a valid state: the grounds are empty text and the corresponding
    // account is a null pointer, which callers have to check for.
    EXPECT_EQ(order.Osnovanie(), QString());
    EXPECT_EQ(order.BalanceArticleCorrespondent(), nullptr);
    order.SetCurrencyId(rub);
    order.SetDat(dt::encodeDate(2024, 5, 15));
    order.SetPsum(2000);
    order.SetPsumNds(11.21);
    // The middle line has no contract on purpose. It still takes its place in the grounds, which
    // gives the empty piece in "Договор 7; ; Договор 8". The three lines share one account, so the
    // corresponding account is the same whichever line it is taken from.
    for (TObjectID c : {first, TObjectID(0), last}) {
        auto *line = static_cast<TpdKassaDKContract *>(order.MoneyDocContractList()->New());
        line->SetContractId(c);
        line->SetBalanceArticleId(acc);
    }
    order.Save();
    session->ClearCache();
    std::unique_ptr<TpdKassaDKOrder> back(TPDObject::CreateById<TpdKassaDKOrder>(session, order.GetID()));
    EXPECT_EQ(back->Osnovanie(), QStringLiteral("Договор 7; ; Договор 8"));
    EXPECT_EQ(back->MonthPropis(), QStringLiteral("мая"));
    // With no kopecks their part is left out, but the space before it stays, so the expected text
    // ends in a space.
    EXPECT_EQ(back->PSumPropis(), QStringLiteral("Две тысячи рублей "));
    // 2000 + 11.21 = 2011.21. Eleven takes the form for many, "рублей", while twenty-one takes the
    // form for one, "копейка", so both branches of the Russian rule are covered.
    EXPECT_EQ(back->PSumWithNDSPropis(), QStringLiteral("Две тысячи одиннадцать рублей двадцать одна копейка"));
    EXPECT_EQ(back->CurrencyWholeName(), QStringLiteral("Российский рубль"));
    ASSERT_NE(back->BalanceArticleCorrespondent(), nullptr);
    EXPECT_EQ(back->BalanceArticleCorrespondent()->GetID(), acc);

    struct Case
    {
        int Month, Day;
        const char *Text;
    };
    for (const Case &c : {Case{1, 1, "января"}, Case{2, 29, "февраля"}, Case{12, 31, "декабря"}})
        EXPECT_EQ(MonthGenitive(dt::encodeDate(2024, c.Month, c.Day)), QString::fromUtf8(c.Text));
    // A date of 0 stands for no date and gives empty text, not the month of the calendar's first
    // day.
    EXPECT_EQ(MonthGenitive(0), QString());
}

} // namespace
