// Banks, accounts of organisations and correspondent accounts on a real database.
#include "books_fixture.h"
#include "sprstd_pd_banks.h"
#include "sys_condition.h"

namespace {

class Banks : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdBanks::staticMetaObject, &TpdOrgBankAcc::staticMetaObject,
                      &TpdBankAccCorr::staticMetaObject});
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // The accounts go before the banks they refer to. wipe() commits, so each test starts from
        // empty tables.
        wipe({"bank_acc_corr", "org_bank_acc", "bank"});
    }

    // Saves without committing: the row is visible to this session, while another session needs a
    // commit first. The tests take the returned object into a unique_ptr.
    TpdBanks *bank(const QString &kod, const QString &swift = QString())
    {
        auto *b = new TpdBanks(session);
        b->SetKod(kod);
        b->SetSwift(swift);
        b->SetName(QStringLiteral("Банк ") + kod);
        b->Save();
        return b;
    }

    // A currency of 0 means an account without a currency, which the queries below treat in
    // different ways.
    TpdOrgBankAcc *account(const QString &number, TObjectID bankId, TObjectID org, TObjectID currency = 0)
    {
        auto *a = new TpdOrgBankAcc(session);
        a->SetBankAcc(number);
        a->SetBankId(bankId);
        a->SetOrgId(org);
        a->SetCurrencyId(currency);
        a->Save();
        return a;
    }

    TObjectID currency(const QString &kod)
    {
        TpdCurrency c(session);
        c.SetKod(kod);
        c.Save();
        // Only the id leaves the function; the object ends here, while its row stays in the
        // session's transaction.
        return c.GetID();
    }

    QList<TObjectID> ids(TPDList *l)
    {
        // Takes over the list and deletes it. Sorting makes the comparison independent of the
        // query's order, so the expected lists must name ids in ascending order, which here is the
        // order of creation.
        std::unique_ptr<TPDList> owned(l);
        QList<TObjectID> r;
        for (int i = 0; i < l->Count(); ++i)
            r << l->Items(i)->GetID();
        std::sort(r.begin(), r.end());
        return r;
    }
};

TEST_F(Banks, BankRoundTripKeepsItsCodeAndForgetsTheBik)
{
    std::unique_ptr<TpdBanks> b(new TpdBanks(session));
    b->SetKod(QStringLiteral("bik-1"));
    b->SetName(QStringLiteral("Первый банк"));
    b->SetNameEng(QStringLiteral("First bank"));
    b->SetSwift(QStringLiteral("FIRSBY2X"));
    b->SetIsKorrBank(1);
    b->SetBik(QStringLiteral("153001"));
    b->Save();
    // login() rolls the old session back, so without this commit Bob would find no bank.
    session->Commit();

    login(QStringLiteral("Bob"));
    // b belongs to Ann's session, which login() has closed but not yet deleted, so its id can
    // still be read.
    std::unique_ptr<TpdBanks> again(TPDObject::CreateById<TpdBanks>(session, b->GetID()));
    EXPECT_EQ(again->Kod(), QStringLiteral("bik-1"));
    EXPECT_EQ(again->NameEng(), QStringLiteral("First bank"));
    EXPECT_EQ(again->Swift(), QStringLiteral("FIRSBY2X"));
    EXPECT_EQ(again->IsKorrBank(), 1);
    EXPECT_EQ(again->Bik(), QString()) << "held in memory only";
    TpdBanks byKey(session);
    // The code is found whatever its letter case: it was saved as "bik-1".
    ASSERT_TRUE(byKey.LoadByKodValue(QStringLiteral("BIK-1")));
    EXPECT_EQ(byKey.GetID(), b->GetID());
}

TEST_F(Banks, AccountCodeFollowsNumberAndBank)
{
    std::unique_ptr<TpdBanks> b(bank(QStringLiteral("B"))), c(bank(QStringLiteral("C")));
    std::unique_ptr<TpdOrgBankAcc> a(account(QStringLiteral("3012"), b->GetID(), 1));
    // The code is built as number/bank code and follows a change of either part: 3012/B, then
    // 3012/C, then 3013/C.
    EXPECT_EQ(a->Kod(), QStringLiteral("3012/B"));
    a->SetBankId(c->GetID());
    EXPECT_EQ(a->Kod(), QStringLiteral("3012/C"));
    a->SetBankAcc(QStringLiteral("3013"));
    EXPECT_EQ(a->Kod(), QStringLiteral("3013/C"));
    a->Save();
    // The bank is renamed after the account was saved, so the account's row still carries the code
    // made from "C".
    c->SetKod(QStringLiteral("C2"));
    c->Save();
    session->Commit();

    std::unique_ptr<TpdOrgBankAcc> again(TPDObject::CreateById<TpdOrgBankAcc>(session, a->GetID()));
    EXPECT_EQ(again->Kod(), QStringLiteral("3013/C")) << "a bank's new code leaves its accounts' codes";
    EXPECT_EQ(again->Bank()->Kod(), QStringLiteral("C2"));
    // The key for lookups is not the code text but a list, here the number and a 0, and
    // LoadByKodValue takes the same form.
    EXPECT_EQ(again->KodValue().toList(), (QVariantList{QStringLiteral("3013"), qint64(0)}));
    TpdOrgBankAcc byKey(session);
    ASSERT_TRUE(byKey.LoadByKodValue(QVariantList{QStringLiteral("3013"), qint64(0)}));
    EXPECT_EQ(byKey.GetID(), a->GetID());
}

TEST_F(Banks, AccountQueriesLeaveOutDeletedAccounts)
{
    auto *deleted = new TpdCondition(session);
    deleted->SetName(QStringLiteral("Удален"));
    // Both settings matter: the state is of the deleted type and belongs to reference books.
    deleted->TypeCondition()->SetValueIndex(TpdCondition::tcDeleted);
    deleted->TypeObject()->SetValueIndex(TpdCondition::toRefBook);
    deleted->Save();
    std::unique_ptr<TpdBanks> b(bank(QStringLiteral("B"))), blank(bank(QString()));
    // The organisation ids are bare numbers; the test creates no organisations for them.
    const TObjectID org = 7, other = 8, usd = currency(QStringLiteral("USD")), eur = currency(QStringLiteral("EUR"));
    std::unique_ptr<TpdOrgBankAcc> plain(account(QStringLiteral("1"), b->GetID(), org));
    std::unique_ptr<TpdOrgBankAcc> dollars(account(QStringLiteral("2"), b->GetID(), org, usd));
    std::unique_ptr<TpdOrgBankAcc> euros(account(QStringLiteral("3"), blank->GetID(), org, eur));
    std::unique_ptr<TpdOrgBankAcc> noNumber(account(QString(), blank->GetID(), other));
    std::unique_ptr<TpdOrgBankAcc> gone(account(QStringLiteral("4"), b->GetID(), org));
    gone->SetConditionID(deleted->GetID());
    gone->Save();
    session->Commit();

    using L = TpdOrgBankAccList;
    EXPECT_EQ(ids(L::CreateByOrgId(session, org)), (QList<TObjectID>{plain->GetID(), dollars->GetID(), euros->GetID()}));
    // Currency 0 sets no limit here and gives the same three accounts as the query by
    // organisation.
    EXPECT_EQ(ids(L::CreateByOrgIdCurrencyId(session, org, 0)),
              (QList<TObjectID>{plain->GetID(), dollars->GetID(), euros->GetID()}));
    // With a currency given, accounts without one are included too: plain as well as dollars, but
    // not euros.
    EXPECT_EQ(ids(L::CreateByOrgIdCurrencyId(session, org, usd)), (QList<TObjectID>{plain->GetID(), dollars->GetID()}));
    EXPECT_EQ(ids(L::CreateByBankId(session, b->GetID())), (QList<TObjectID>{plain->GetID(), dollars->GetID()}));
    // The query by bank code is stricter: plain has no currency and is left out when dollars are
    // asked for.
    EXPECT_EQ(ids(L::CreateByBankKod(session, QStringLiteral("B"), usd, org)), QList<TObjectID>{dollars->GetID()});
    // An empty code and organisation 0 set no limit, since plain is at bank B and the two accounts
    // belong to organisations 7 and 8. Currency 0 does limit: dollars and euros are missing.
    EXPECT_EQ(ids(L::CreateByBankKod(session, QString(), 0, 0)), (QList<TObjectID>{plain->GetID(), noNumber->GetID()}));
    EXPECT_EQ(TpdOrgBankAcc::GetFirstAccId(session, 99, 0), 0) << "an organisation without accounts";

    TpdOrgBankAcc probe(session);
    EXPECT_FALSE(probe.LoadByBankAcc(QStringLiteral("4"))) << "deleted";
    // Blanks around the number are ignored. Unlike in CreateByBankKod, an empty bank code here
    // means the bank whose code is empty.
    EXPECT_TRUE(probe.LoadByBankAccBankKod(QStringLiteral(" 3 "), QString(), eur)) << "a bank without a code";
    EXPECT_EQ(probe.GetID(), euros->GetID());
    EXPECT_TRUE(probe.LoadByBankAccBankKod(QString(), QString(), 0)) << "an account without a number";
    EXPECT_EQ(probe.GetID(), noNumber->GetID());
    // Account 2 in dollars exists at bank "B", so the lower-case "b" alone makes the search fail.
    EXPECT_FALSE(probe.LoadByBankAccBankKod(QStringLiteral("2"), QStringLiteral("b"), usd)) << "bank codes exactly";
    std::unique_ptr<TpdOrgBankAcc> first(TpdOrgBankAcc::CreateByOrgIdCurrencyId(session, other, 0));
    EXPECT_EQ(first->GetID(), noNumber->GetID());
}

TEST_F(Banks, NumberTypedIntoAHeldAccountRepointsIt)
{
    std::unique_ptr<TpdBanks> b(bank(QStringLiteral("B")));
    std::unique_ptr<TpdOrgBankAcc> first(account(QStringLiteral("111"), b->GetID(), 1));
    std::unique_ptr<TpdOrgBankAcc> second(account(QStringLiteral("222"), b->GetID(), 1));
    std::unique_ptr<TpdBankAccCorr> holder(new TpdBankAccCorr(session));
    holder->SetBankAccID(first->GetID());
    holder->Save();

    // The holder's account object acts as an input field: a number set on it is looked up, and the
    // holder moves to the account found. The account's own number is not being edited.
    holder->BankAcc()->SetBankAcc(QStringLiteral("999"));
    EXPECT_EQ(holder->BankAccID(), first->GetID()) << "an unknown number changes nothing";
    EXPECT_FALSE(holder->GetModified());
    holder->BankAcc()->SetBankAcc(QStringLiteral("222"));
    EXPECT_EQ(holder->BankAccID(), second->GetID());
    EXPECT_TRUE(holder->GetModified());
    // An empty number clears the link, whereas an unknown one leaves it.
    holder->BankAcc()->SetBankAcc(QString());
    EXPECT_EQ(holder->BankAccID(), 0);
}

TEST_F(Banks, CorrespondentAccountCodeAndItsBank)
{
    std::unique_ptr<TpdBanks> b(bank(QStringLiteral("B"))), s(bank(QStringLiteral("K"), QStringLiteral("S")));
    std::unique_ptr<TpdBanks> t(bank(QStringLiteral("T"), QStringLiteral("T2")));
    std::unique_ptr<TpdOrgBankAcc> a(account(QStringLiteral("N0"), b->GetID(), 1));
    std::unique_ptr<TpdBankAccCorr> corr(new TpdBankAccCorr(session));
    corr->SetBankCorrID(s->GetID());
    corr->SetBankAccID(a->GetID());
    // No bank was set on corr; the id comes through the account chosen in the line above.
    EXPECT_EQ(corr->BankID(), b->GetID()) << "the account's bank";
    corr->SetAccCorr(QStringLiteral("N"));
    // The parts are the correspondent account, the code of the account's bank and the SWIFT of the
    // correspondent bank: "S" is the SWIFT of the bank whose code is "K".
    EXPECT_EQ(corr->Kod(), QStringLiteral("N/B/S"));
    corr->SetBankCorrID(t->GetID());
    EXPECT_EQ(corr->Kod(), QStringLiteral("N/B/S")) << "another correspondent bank alone keeps the code";
    corr->Save();
    session->Commit();

    std::unique_ptr<TpdBankAccCorr> again(TPDObject::CreateById<TpdBankAccCorr>(session, corr->GetID()));
    EXPECT_EQ(again->Kod(), QStringLiteral("N/B/S"));
    EXPECT_EQ(again->AccCorr(), QStringLiteral("N"));
    // The link was saved with the new bank although the code still ends in the old bank's "S", so
    // the code cannot be used to tell the bank.
    EXPECT_EQ(again->BankCorr()->Swift(), QStringLiteral("T2"));
    EXPECT_EQ(again->BankAcc()->BankAcc(), QStringLiteral("N0"));
}

} // namespace
