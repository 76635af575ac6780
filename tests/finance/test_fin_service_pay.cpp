// Service payments and the books they read, on a real database: the rates
// and sums of a payment, its paid state through the fiscal checks, the card
// transactions and their free part, the payment types found by name or code,
// the cash system's services found by code, and the service prices.
#include "error_of.h"
#include "fin_money_fixture.h"
#include "fin_pd_credit_check.h"
#include "fin_pd_fin_pay.h"
#include "fin_pd_fiscal_ops.h"
#include "fin_pd_type_cost.h"
#include "fw_sql_object.h"
#include "refbooks_constants.h"
#include "ui_service.h"

namespace {

// Prepares the rates, rouble rounding and cash desk setting that the payment tests count on, and
// offers short ways to make services, payment types and payments. The services and payment types
// are saved and handed on as ids, while a payment comes back unsaved so that a test can still
// change it. The tests then set one property and look at those derived from it, or save and search
// through the list classes. Where a stored value matters, they commit and clear the session's
// cache or read the row by SQL. Expected sums follow from the dollar rate of 30 roubles set here.
class ServicePay : public finfx::MoneyTest
{
protected:
    void SetUp() override
    {
        // The base class comes first: the session and the currency ids used below are its own.
        MoneyTest::SetUp();
        // The rate is of day 1 and the payments are of day 2, so a payment has to pick up the rate
        // still in force on its date.
        rate(usd, 1, 30);
        // Gives the rouble whole steps for cash; the test with the price of 10.01 depends on it.
        exec(QStringLiteral("update currency set round_d1 = 1, round_d2 = 1, round_bound = 1000000000 where currency_id = %1")
                 .arg(rub));
        // The test of the paid state switches this constant, so it gets its starting value before
        // each test.
        StoreConstValue(QStringLiteral("SCS_USE_KASSA"), QString());
        session->Commit();
        // The update above went by plain SQL, past the objects, so whatever the session has cached
        // of the rouble must not be used again.
        session->ClearCache();
    }
    // Saves a service priced in the given currency; 0 stands for no currency. The code is repeated
    // in the name, so "A1" can be recognised in "Услуга A1".
    TObjectID service(const char *Kod, TObjectID Currency, double Price)
    {
        TpdScsSpUslugi u(session);
        u.SetKod(QLatin1String(Kod));
        u.SetName(QStringLiteral("Услуга ") + QLatin1String(Kod));
        u.SetCurrencyId(Currency);
        u.SetPSum(Price);
        u.Save();
        return u.GetID();
    }
    // The short name is read as Latin-1 and the name as UTF-8, so Cyrillic text can be passed only
    // as the name.
    TObjectID typePay(const char *ShortName, double Code, const char *Name = "Тип")
    {
        TpdTypePay t(session);
        t.SetShortName(QLatin1String(ShortName));
        t.SetName(QString::fromUtf8(Name));
        t.SetCode(Code);
        t.Save();
        return t.GetID();
    }
    // A payment in roubles on day 2 of the service, by the payment type.
    std::unique_ptr<TpdFinPay> payment(TObjectID Service, TObjectID Type = 0)
    {
        // The service is set last, when the type, date and currency are known, because setting it
        // fills in the price and the sums. The payment has no row until a test saves it.
        auto p = std::make_unique<TpdFinPay>(session);
        p->SetTypePayId(Type);
        p->SetAddDat(day(2));
        p->SetCurrencyId(rub);
        p->SetScsSpUslugiId(Service);
        return p;
    }
};

// One service at 10 dollars, paid in roubles: 1 × 10 × 30 gives 300, and with a quantity of 3 the
// sums become 30 dollars and 900 roubles.
TEST_F(ServicePay, AServiceBringsItsCurrencyPriceAndCountAndTheRatesGiveThePaidSum)
{
    std::unique_ptr<TpdFinPay> p = payment(service("S1", usd, 10));
    EXPECT_EQ(p->CurFareId(), usd);
    EXPECT_DOUBLE_EQ(p->PCount(), 1);
    EXPECT_DOUBLE_EQ(p->PCost(), 10);
    // The cross rate leads from the service's currency to the payment's, 30 / 1 here, while Course
    // is the rate of the payment's own currency.
    EXPECT_DOUBLE_EQ(p->CrossCourse(), 30);
    EXPECT_DOUBLE_EQ(p->Course(), 1);
    EXPECT_DOUBLE_EQ(p->Psum(), 10);
    EXPECT_DOUBLE_EQ(p->PsumCurrOpl(), 300);
    p->SetPCount(0);
    EXPECT_DOUBLE_EQ(p->PCount(), 1) << "a quantity is never 0";
    p->SetPCount(3);
    EXPECT_DOUBLE_EQ(p->Psum(), 30);
    EXPECT_DOUBLE_EQ(p->PsumCurrOpl(), 900);
    EXPECT_DOUBLE_EQ(p->PsumReadOnly(), 30);
    // FullInfo trims the text and joins the reason to it with a single space.
    p->SetInfo(QStringLiteral("  Виза  "));
    p->SetReason(QStringLiteral("срочно"));
    EXPECT_EQ(p->FullInfo(), QStringLiteral("Виза срочно"));
    p->Save();
    // Without the cleared cache the payment could come back from memory, and the test would not
    // prove what was stored.
    session->Commit();
    session->ClearCache();
    std::unique_ptr<TpdFinPay> back(TPDObject::CreateById<TpdFinPay>(session, p->GetID()));
    EXPECT_DOUBLE_EQ(back->PsumCurrOpl(), 900);
    EXPECT_DOUBLE_EQ(back->CrossCourse(), 30);
    EXPECT_EQ(back->ScsSpUslugiId(), p->ScsSpUslugiId());
    EXPECT_DOUBLE_EQ(back->AddDat(), day(2));
}

// The service is taken over, but the currency and price set by hand stay. The quantity remains 0
// as well: the default of 1 arrives with a service that has a currency.
TEST_F(ServicePay, AServiceWithoutCurrencyChangesNothingElse)
{
    std::unique_ptr<TpdFinPay> p = payment(0);
    p->SetCurFareId(usd);
    p->SetPCost(5);
    const TObjectID bare = service("S0", 0, 0);
    p->SetScsSpUslugiId(bare);
    EXPECT_EQ(p->ScsSpUslugiId(), bare);
    EXPECT_EQ(p->CurFareId(), usd);
    EXPECT_DOUBLE_EQ(p->PCost(), 5);
    EXPECT_DOUBLE_EQ(p->PCount(), 0);
}

// The rouble stands at 1 and the euro at 3, so the cross rate is 1 / 3, cut to 0.33333. A price of
// 100 then gives 33.333, which the euro's two decimals make 33.33.
TEST_F(ServicePay, ACrossRateKeepsFiveDecimals)
{
    TpdCurrency eur(session);
    eur.SetKod(QStringLiteral("EUR"));
    eur.SetRoundTo(2);
    eur.Save();
    rate(eur.GetID(), 1, 3);
    std::unique_ptr<TpdFinPay> p = payment(service("S2", rub, 100));
    // The currency changes after the service was set, so the rates and the paid sum must be worked
    // out again.
    p->SetCurrencyId(eur.GetID());
    EXPECT_DOUBLE_EQ(p->CrossCourse(), 0.33333);
    EXPECT_DOUBLE_EQ(p->Course(), 3);
    EXPECT_DOUBLE_EQ(p->PsumCurrOpl(), 33.33);
}

// Both payments come to 10.01 × 30 = 300.3 roubles. Cash is rounded to the whole rouble, 300, and
// the bank payment keeps 300.3.
TEST_F(ServicePay, CashPaymentsFollowTheCashStepsOthersTheDecimals)
{
    const TObjectID cash = typePay("CA", 1), bank = typePay("BN", 2);
    for (const auto &[type, paid] : {std::pair{cash, 300.0}, std::pair{bank, 300.3}}) {
        std::unique_ptr<TpdFinPay> p = payment(service(type == cash ? "C1" : "B1", usd, 10.01), type);
        EXPECT_DOUBLE_EQ(p->PsumCurrOpl(), paid);
    }
}

// Walks through the states 0, 1 and 2 on one object. Payed() follows the setting and the check
// lines as they are at the moment of the call, so the payment is never reloaded.
TEST_F(ServicePay, APaymentIsPaidWhileACheckLinePaysIt)
{
    std::unique_ptr<TpdFinPay> p = payment(service("S3", rub, 100));
    p->Save();
    EXPECT_EQ(p->Payed(), 2) << "without the cash desk an amount paid counts";
    // The price stays 0 from here on, so the state 1 further down can come only from the check
    // line, not from an amount.
    p->SetPCost(0);
    EXPECT_EQ(p->Payed(), 0);

    StoreConstValue(QStringLiteral("SCS_USE_KASSA"), QStringLiteral("True"));
    EXPECT_EQ(p->Payed(), 0);
    TpdFinCheck check(session);
    check.SetCurrencyId(rub);
    // The line is the check's own: it is neither saved nor deleted here, and saving the check
    // writes it too.
    TpdFinCheckLine *l = check.NewLine();
    l->SetPsum(100);
    // The id and the table name together tie the line to the payment.
    l->SetSaleID(p->GetID());
    l->SetSaleTable(QStringLiteral("FIN_PAY"));
    check.Save();
    EXPECT_EQ(p->Payed(), 1);
    // With the number filled in, a payment covered by a check moves from 1 to 2.
    p->SetAddNum(QStringLiteral("БСО-1"));
    EXPECT_EQ(p->Payed(), 2);
    // Deleting the check gives the payment free.
    ScriptedUi ui;
    // Delete() asks for confirmation, so the answer has to be waiting before the call.
    ui.answers.push_back(UiButton::Yes);
    check.Delete();
    // The number is still filled in, yet without a check line it does not make the payment paid.
    EXPECT_EQ(p->Payed(), 0);
    StoreConstValue(QStringLiteral("SCS_USE_KASSA"), QString());
}

TEST_F(ServicePay, TheReceiptNumberReachesThePaidPayment)
{
    std::unique_ptr<TpdFinPay> p = payment(service("S4", rub, 100));
    p->Save();
    UpdatePayedDoc(session, QStringLiteral("fin_pay"), p->GetID(), 321);
    // Read by SQL and not from p, so it is the row that is proved to have changed.
    EXPECT_EQ(value(QStringLiteral("select num_doc from fin_pay where fin_pay_id = %1").arg(p->GetID())).toString(),
              QStringLiteral("321"));
}

TEST_F(ServicePay, TypingACodeIntoThePaymentsServiceFindsThatService)
{
    const TObjectID a1 = service("A1", usd, 10);
    service("B2", usd, 20);
    std::unique_ptr<TpdFinPay> p = payment(0);
    // A payment without a service still returns an object to type into. Setting its name works as
    // a search, here regardless of case, and the typed code gives way to the name of the service
    // found.
    p->ScsSpUslugi()->SetName(QStringLiteral("a1"));
    EXPECT_EQ(p->ScsSpUslugiId(), a1);
    EXPECT_EQ(p->ScsSpUslugi()->Name(), QStringLiteral("Услуга A1"));
}

TEST_F(ServicePay, PaymentTypesAreFoundByShortNameOrNameThenByCode)
{
    const TObjectID nal = typePay("NAL", 3, "Наличные"), seven = typePay("CARD", 7, "Карта");
    // A decoy: its short name begins with 7, but typing "7" must find the type whose code is 7.
    typePay("7X", 8);
    struct Case
    {
        const char *typed;
        TObjectID found;
    };
    // The whole text has to match. "7 or 1=1" is not read as the code 7, and text that matches
    // nothing returns false and leaves the id 0.
    for (const Case &c : {Case{"nal", nal}, Case{"наличные", nal}, Case{"7", seven}, Case{"7 or 1=1", 0}, Case{"x", 0}}) {
        SCOPED_TRACE(c.typed);
        TpdTypePay t(session);
        EXPECT_EQ(t.LoadByKodValue(QString::fromUtf8(c.typed)), c.found != 0);
        EXPECT_EQ(t.GetID(), c.found);
    }
}

TEST_F(ServicePay, RaisingATransactionsAmountFreesOnlyTheDifference)
{
    TpdScsSpCreditCheck t(session);
    EXPECT_EQ(t.Info(), QString());
    t.SetNumCreditCheck(QStringLiteral("77"));
    t.SetDatOper(day(5));
    t.SetCurrencyId(usd);
    t.SetPsumCurr(100);
    EXPECT_DOUBLE_EQ(t.PsumOstCurr(), 100);
    // 60 of it allocated against a debt, then a second statement line adds 50.
    t.SetPsumOstCurr(40);
    // The free part moves by the change in the amount: 40 + (150 - 100) = 90.
    t.SetPsumCurr(150);
    EXPECT_DOUBLE_EQ(t.PsumOstCurr(), 90);
    t.SetLastName(QStringLiteral("Иванов"));
    t.SetApprovalCode(QStringLiteral("AP1"));
    t.Save();
    EXPECT_EQ(t.Info(), QStringLiteral("№ 77 на 05.03.2024 USD"));

    // The second class loads the same id, so both classes work on the same rows and must agree on
    // the free part and the text.
    TpdFinCreditCheck old(session);
    old.Load(t.GetID());
    EXPECT_DOUBLE_EQ(old.PsumOstCurr(), 90);
    EXPECT_EQ(old.Info(), t.Info());
    // Amounts are compared without tolerance: a difference of 0.0000001 already marks the object
    // as modified.
    old.SetPsumCurr(150.0000001);
    EXPECT_TRUE(old.GetModified());
    // Lowering works the same way: the amount falls by 10 and the free part goes from 90 to 80.
    old.SetPsumCurr(140);
    EXPECT_DOUBLE_EQ(old.PsumOstCurr(), 80);
}

TEST_F(ServicePay, CardTransactionsAreFoundByCurrencyDateNumberAndApprovalCode)
{
    const TObjectID debt1 = debt(tdkDebet, -100, buyer);
    struct Row
    {
        const char *num;
        TObjectID currency;
        double psum, free;
        const char *approval;
    };
    QList<TObjectID> ids;
    // Row 1 is free in dollars, row 2 is used up and tied to the debt, and row 3 is free in
    // roubles, so each search below has exactly one right answer.
    for (const Row &r : {Row{"1", usd, 100, 100, "A"}, Row{"2", usd, 50, 0, "B"}, Row{"3", rub, 10, 10, "C"}}) {
        TpdScsSpCreditCheck t(session);
        t.SetNumCreditCheck(QLatin1String(r.num));
        t.SetDatOper(day(5));
        t.SetCurrencyId(r.currency);
        t.SetPsumCurr(r.psum);
        // Must follow SetPsumCurr, which raises the free part by the whole amount. In the other
        // order row 2 would end with 50 free and not 0.
        t.SetPsumOstCurr(r.free);
        t.SetApprovalCode(QLatin1String(r.approval));
        t.SetMoneyControlId(QLatin1String(r.num) == QLatin1String("2") ? debt1 : 0);
        t.Save();
        ids << t.GetID();
    }
    std::unique_ptr<TpdScsSpCreditCheckList> free(TpdScsSpCreditCheckList::CreateWithRestByCurrency(session, usd));
    ASSERT_EQ(free->Count(), 1);
    EXPECT_EQ(free->Items(0)->GetID(), ids.at(0));
    std::unique_ptr<TpdFinCreditCheckList> oldFree(TpdFinCreditCheckList::CreateWithRestByCurrency(session, rub));
    ASSERT_EQ(oldFree->Count(), 1);
    EXPECT_EQ(oldFree->Items(0)->GetID(), ids.at(2));
    std::unique_ptr<TpdFinCreditCheckList> paying(TpdFinCreditCheckList::CreateByMoneyControl(session, debt1));
    ASSERT_EQ(paying->Count(), 1);
    EXPECT_EQ(paying->Items(0)->GetID(), ids.at(1));

    struct Find
    {
        const char *num;
        TObjectID currency;
        int day;
        TObjectID found;
    };
    // Number, currency and date must all match. A number with quotes in it is compared as plain
    // text and finds nothing.
    for (const Find &f : {Find{"2", usd, 5, ids.at(1)}, Find{"2", rub, 5, 0}, Find{"2", usd, 6, 0}, Find{"2' or '1'='1", usd, 5, 0}}) {
        std::unique_ptr<TpdScsSpCreditCheck> t(TpdScsSpCreditCheck::CreateByDateNumCurrency(session, QLatin1String(f.num),
                                                                                           f.currency, day(f.day)));
        std::unique_ptr<TpdFinCreditCheck> o(TpdFinCreditCheck::CreateByDateNumCurrency(session, QLatin1String(f.num),
                                                                                       f.currency, day(f.day)));
        // A search without a result still returns an object, with the id 0, so it can be read
        // without a null check.
        EXPECT_EQ(t->GetID(), f.found) << f.num;
        EXPECT_EQ(o->GetID(), f.found) << f.num;
    }
    // The time given is half a day past the stored one, so the search goes by the day and not by
    // the exact moment.
    std::unique_ptr<TpdScsSpCreditCheckList> byCode(
        TpdScsSpCreditCheckList::CreateByInfoApprovalCode(session, QStringLiteral("3"), QStringLiteral("C"), day(5) + 0.5));
    ASSERT_EQ(byCode->Count(), 1);
    EXPECT_EQ(byCode->Items(0)->GetID(), ids.at(2));
}

TEST_F(ServicePay, TheCardHoldersDataIsHiddenFromTheSqlMonitors)
{
    // The flags sit on the parameters of the class's mapper. A mapper of another type would give
    // null here, and the assertion stops the test before it is used.
    auto *mapper = dynamic_cast<TSQLObjectBase *>(session->GetDMObject(&TpdScsSpCreditCheck::staticMetaObject));
    ASSERT_NE(mapper, nullptr);
    for (const char *column : {"last_name", "first_name", "middle_name", "address", "email", "ipaddress"})
        EXPECT_TRUE(mapper->Params().ParamByName(QLatin1String(column))->Private) << column;
    // The approval code stays visible, which shows that the flag is set column by column.
    EXPECT_FALSE(mapper->Params().ParamByName(QStringLiteral("approval_code"))->Private);
}

TEST_F(ServicePay, ServicePricesAreFoundByCurrencyPriceTypeAndService)
{
    TpdFinUslugi visa(session);
    visa.SetKod(QStringLiteral("V"));
    visa.SetName(QStringLiteral("Виза"));
    visa.SetPercentNDS(20);
    visa.Save();
    TpdFinTypeCost retail(session), bulk(session);
    retail.SetKod(QStringLiteral("R"));
    retail.SetName(QStringLiteral("Розница"));
    retail.Save();
    bulk.SetKod(QStringLiteral("O"));
    bulk.SetName(QStringLiteral("Опт"));
    bulk.Save();
    // The two prices differ in price type and amount only, so the search for the bulk type has to
    // return 8.5 and not 10.
    for (TpdFinTypeCost *type : {&retail, &bulk}) {
        TpdFinUslugiCost price(session);
        price.SetUslugi(&visa);
        price.SetTypeCostId(type->GetID());
        price.SetCurrencyId(usd);
        price.SetCostCur(type == &retail ? 10 : 8.5);
        price.Save();
    }
    std::unique_ptr<TpdFinUslugiCostList> found(TpdFinUslugiCostList::Create(session, usd, bulk.GetID(), visa.GetID()));
    ASSERT_EQ(found->Count(), 1);
    EXPECT_DOUBLE_EQ(found->Items(0)->CostCur(), 8.5);
    EXPECT_EQ(found->Items(0)->Uslugi()->Name(), QStringLiteral("Виза"));
    std::unique_ptr<TpdFinUslugiCostList> none(TpdFinUslugiCostList::Create(session, rub, bulk.GetID(), visa.GetID()));
    EXPECT_EQ(none->Count(), 0);
    std::unique_ptr<TpdFinTypeCostList> types(TPDListCreate<TpdFinTypeCostList>::All(session));
    EXPECT_EQ(types->Count(), 2);

    // Prices and VAT percentages are compared exactly.
    TpdFinUslugiCost &price = *found->Items(0);
    // The flag is cleared first so that what follows shows the effect of the setter alone: the
    // same price leaves it clear, a slightly different one sets it.
    price.SetModified(false);
    price.SetCostCur(8.5);
    EXPECT_FALSE(price.GetModified());
    price.SetCostCur(8.5000001);
    EXPECT_TRUE(price.GetModified());
    visa.SetModified(false);
    visa.SetPercentNDS(20.0000001);
    EXPECT_TRUE(visa.GetModified());
    // A null service clears the reference, and the id reads as 0.
    price.SetUslugi(nullptr);
    EXPECT_EQ(price.UslugiId(), 0);
}

} // namespace
