// Service contracts on Firebird: the dates and the finance contract that
// follows them, the client's account, the basis and number texts, a
// continued contract, the copy with its new finance contract and
// agreed prices, and a deletion that either removes everything or nothing.
#include "fin_money_fixture.h"
#include "fin_pd_ent_contract.h"
#include "fin_pd_process_in.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_sequences.h"

namespace {

using finfx::MoneyTest;

// Fixture for the service contract tests. Its builders save but leave the commit to the test, so a
// test commits wherever it wants rows to outlast a later rollback.
class EntContracts : public MoneyTest
{
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        // Books the finance tables leave alone; nothing refers to them now.
        for (const char *table : {"bank", "city", "pdr"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
        // Committed at once, so that a rollback inside a test cannot bring the deleted rows back.
        session->Commit();
    }

    static TDateTime date(int Year, int Month, int Day) { return dt::encodeDate(Year, Month, Day); }

    // A stored contract of the client Org with a finance contract named Name.
    std::unique_ptr<TpdFinEntContract> contract(TObjectID Org, const QString &Name, TObjectID Process = 0)
    {
        auto c = std::make_unique<TpdFinEntContract>(session);
        c->SetFlowProcessInID(Process);
        c->SetProcessStatusID(TpdFlowDoc::psInWork);
        c->SetNum(15);
        c->SetOrgId(Org);
        c->Contract()->InitNew(QVariant());
        c->Contract()->SetOrgKontrID(Org);
        c->Contract()->SetName(Name);
        // With no end set, the start also fixes the end: 10.01.2024 gives 31.12.2024, on this
        // contract and on its finance contract. Tests that move the start later rely on this.
        c->SetDatBeg(date(2024, 1, 10));
        c->Save();
        return c;
    }

    // An agreed price row of the contract. The sum is not passed in: the row derives it from
    // quantity and price, so 2 at 100 is stored as 200, which the copy test reads back.
    TObjectID specRow(TObjectID Contract, const QString &Name, double Quantity, double Price)
    {
        TpdFinEntAgreementPricingUslugi r(session);
        r.SetFinEntContractId(Contract);
        r.SetName(Name);
        r.SetQuantity(Quantity);
        r.SetPrice(Price);
        r.Save();
        return r.GetID();
    }

    // CreateById hands over a raw pointer that the caller has to free, hence the wrapping here.
    std::unique_ptr<TpdFinEntContract> load(TObjectID ID)
    {
        return std::unique_ptr<TpdFinEntContract>(TPDObject::CreateById<TpdFinEntContract>(session, ID));
    }

    int count(const QString &Sql) { return value(Sql).toInt(); }
};

// The year rule: a missing end, or one in a year before the start's, becomes 31 December of the
// start's year, while a later end within the same year stays. Each case is checked on the object,
// on its finance contract and again after loading.
TEST_F(EntContracts, StartAndEndDatesFollowTheYearRuleAndReachTheFinanceContract)
{
    struct Case
    {
        const char *what;
        // Dates count days and the fraction is the time of day, so 0.4375 is 10:30. In endBefore,
        // 0 means that the contract has no end yet.
        TDateTime endBefore, begin, end;
    } cases[] = {
        {"no end yet", 0, date(2024, 3, 15) + 0.4375, date(2024, 12, 31)},
        {"end in an earlier year", date(2023, 6, 30), date(2024, 2, 1), date(2024, 12, 31)},
        {"end later in the same year", date(2024, 6, 30), date(2024, 2, 1), date(2024, 6, 30)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TpdFinEntContract k(session);
        k.SetProcessStatusID(TpdFlowDoc::psInWork);
        k.Contract()->InitNew(QVariant());
        k.Contract()->SetOrgKontrID(buyer);
        // Half a day is added so that the third case also shows the end losing its time:
        // 30.06.2024 12:00 has to come back as 30.06.2024 00:00.
        if (c.endBefore > 0)
            k.SetDatEnd(c.endBefore + 0.5);
        // The start is set after the end, because the rule under test is what the start does to an
        // end that is already there.
        k.SetDatBeg(c.begin);
        k.SetDatReg(date(2024, 3, 5) + 0.75);
        EXPECT_DOUBLE_EQ(k.DatBeg(), std::floor(c.begin)) << "stored at 00:00";
        EXPECT_DOUBLE_EQ(k.DatEnd(), c.end);
        EXPECT_DOUBLE_EQ(k.Contract()->DatBeg(), std::floor(c.begin));
        EXPECT_DOUBLE_EQ(k.Contract()->DatEnd(), c.end);
        k.Save();
        session->Commit();
        std::unique_ptr<TpdFinEntContract> read = load(k.GetID());
        EXPECT_DOUBLE_EQ(read->DatBeg(), std::floor(c.begin));
        EXPECT_DOUBLE_EQ(read->DatEnd(), c.end);
        // Compared with a tolerance because the time of day passes through the database; 1e-6 of a
        // day is less than a tenth of a second.
        EXPECT_NEAR(read->DatReg(), date(2024, 3, 5) + 0.75, 1e-6) << "the registration keeps its time";
        EXPECT_DOUBLE_EQ(read->Contract()->DatEnd(), c.end) << "the finance contract is stored with it";
    }

    // A start after the end of the same year reaches the finance contract's own check.
    TpdFinEntContract late(session);
    // Both dates lie in 2024, so the year rule leaves the end at 1 February and the start of 1
    // March really does come after it.
    late.SetDatEnd(date(2024, 2, 1));
    EXPECT_EQ(errorOf([&] { late.SetDatBeg(date(2024, 3, 1)); }),
              QStringLiteral("Начальная дата должна быть меньше конечной"));
    // The refused start must not have moved the end as a side effect.
    EXPECT_DOUBLE_EQ(late.DatEnd(), date(2024, 2, 1));
}

// Choosing the client replaces the contract's bank account only when the client has exactly one
// account in the national currency. With none or with several there is no clear choice, and the
// account set before stays.
TEST_F(EntContracts, AClientWithExactlyOneNationalAccountGivesIt)
{
    const TObjectID none = org(QStringLiteral("N0")), one = org(QStringLiteral("N1")), two = org(QStringLiteral("N2"));
    const TObjectID oneRub = bankAcc(one, rub, QStringLiteral("40702810000000000001"));
    // A second account of N1 in dollars: it must not count, or N1 would look like a client with
    // two accounts and get nothing.
    bankAcc(one, usd, QStringLiteral("40702840000000000001"));
    bankAcc(two, rub, QStringLiteral("40702810000000000002"));
    bankAcc(two, rub, QStringLiteral("40702810000000000003"));
    // Belongs to none of the three clients, so finding it on the contract afterwards can only mean
    // that it was left alone.
    const TObjectID earlier = bankAcc(buyer, usd, QStringLiteral("40702840000000000009"));
    struct Case
    {
        TObjectID org, expected;
    } cases[] = {{none, earlier}, {one, oneRub}, {two, earlier}};
    for (const Case &c : cases) {
        TpdFinEntContract k(session);
        // Set before the client, since it is the client's setter that may replace it.
        k.SetBankAccId(earlier);
        k.SetOrgId(c.org);
        EXPECT_EQ(k.BankAccId(), c.expected) << "client " << c.org;
    }
}

TEST_F(EntContracts, BasisNumberAndBankTexts)
{
    TpdFinEntContract k(session);
    // Index 2 gives the power of attorney, whose text is built from the basis number, its date and
    // its period.
    k.SetReasonContractIndex(2);
    k.SetDocOsnNum(QStringLiteral("15"));
    k.SetDocOsnDat(date(2024, 2, 1));
    k.SetDocOsnDatBeg(date(2024, 2, 1));
    k.SetDocOsnDatEnd(date(2024, 12, 31));
    EXPECT_EQ(k.ReasonContractStr(), QStringLiteral("Доверенности №15 от 01.02.2024г. действует с 01.02.2024 по 31.12.2024г."));
    // Without an end date the text drops the closing part of the period but still names the start.
    k.SetDocOsnDatEnd(0);
    EXPECT_EQ(k.ReasonContractStr(), QStringLiteral("Доверенности №15 от 01.02.2024г. действует с 01.02.2024г."));

    // Set as stored, the index clears nothing; chosen by name, the charter clears the basis.
    k.SetReasonContractIndex(0);
    EXPECT_EQ(k.DocOsnNum(), QStringLiteral("15"));
    // Moved away from 0 first, so that choosing the charter by name is a real change of the index
    // and not a repeat of the value it already has.
    k.SetReasonContractIndex(1);
    k.ReasonContract()->SetName(QStringLiteral("Устава"));
    EXPECT_EQ(k.ReasonContractIndex(), 0);
    EXPECT_EQ(k.DocOsnNum(), QString());
    // Dates of this period are positive numbers, so the sum is zero only when both have been
    // cleared.
    EXPECT_DOUBLE_EQ(k.DocOsnDat() + k.DocOsnDatBeg(), 0);
    EXPECT_EQ(k.ReasonContractStr(), QStringLiteral("Устава"));

    TpdPdr pdr(session);
    pdr.SetName(QStringLiteral("Отдел"));
    pdr.SetNum(3);
    pdr.Save();
    k.SetPdrId(pdr.GetID());
    k.SetNum(15);
    // The year in the full number comes from this date: department 3, year 2024 and contract
    // number 15 give (3)-2024-15. The time of 12:00 must not show up in the texts.
    k.SetDatReg(date(2024, 3, 5) + 0.5);
    EXPECT_EQ(k.NumFull(), QStringLiteral("(3)-2024-15"));
    EXPECT_EQ(k.NumContract(), QStringLiteral("15/3"));
    EXPECT_EQ(k.DatNum(), QStringLiteral("№ 15 от 05.03.2024"));

    TpdCity city(session);
    city.SetName(QStringLiteral("Москва"));
    city.Save();
    TpdBanks bank(session);
    bank.SetKod(QStringLiteral("044525225"));
    bank.SetName(QStringLiteral("Сбербанк"));
    bank.SetAdress(QStringLiteral("ул. Вавилова, 19"));
    bank.SetCityId(city.GetID());
    bank.Save();
    // Captures the bank by reference, so the bank has to be saved before the first call for its id
    // to be valid.
    const auto account = [&](TObjectID Org, const QString &Number) {
        TpdOrgBankAcc a(session);
        a.SetOrgId(Org);
        a.SetCurrencyId(rub);
        a.SetBankAcc(Number);
        a.SetBankId(bank.GetID());
        a.Save();
        return a.GetID();
    };
    k.SetBankAccId(account(buyer, QStringLiteral("40702810000000000001")));
    // This account of the own organisation is never set on the contract; CurrentBankAccInfo has to
    // find it by itself, whereas BankAccInfo describes the account chosen above.
    account(own, QStringLiteral("40702810000000000777"));
    EXPECT_EQ(k.BankAccInfo(),
              QStringLiteral("р/с №40702810000000000001, в Сбербанк, в городе Москва код 044525225, ул. Вавилова, 19"));
    EXPECT_EQ(k.CurrentBankAccInfo(),
              QStringLiteral("р/с №40702810000000000777, в Сбербанк, в городе Москва код 044525225, ул. Вавилова, 19"));
}

TEST_F(EntContracts, AContinuedContractTakesOverTheClientAndTheBasis)
{
    // A dollar account, which the client's own rule would not pick, so finding it on the new
    // contract shows that it came from the parent.
    const TObjectID acc = bankAcc(buyer, usd, QStringLiteral("40702840000000000001"));
    std::unique_ptr<TpdFinEntContract> parent = contract(buyer, QStringLiteral("Основной"));
    parent->Contract()->SetOrgID(own);
    parent->SetBankAccId(acc);
    parent->SetPersonalInfo(QStringLiteral("паспорт"));
    parent->SetReasonContractIndex(1);
    parent->SetDirector(QStringLiteral("Петров"));
    parent->SetDocOsnNum(QStringLiteral("7"));
    parent->SetDocOsnDat(date(2024, 1, 9));
    parent->SetInfoContact(QStringLiteral("+7 900"));
    parent->Save();
    // The new contract is given only the parent's id, so everything it takes over has to be stored
    // by now.
    session->Commit();

    TpdFinEntContract next(session);
    next.SetParentContractId(parent->GetID());
    EXPECT_EQ(next.OrgId(), buyer);
    EXPECT_EQ(next.Contract()->OrgKontrID(), buyer);
    EXPECT_EQ(next.Contract()->OrgID(), own);
    // The finance contracts form the same chain as the service contracts: the new one's parent is
    // the parent's finance contract, not the parent service contract itself.
    EXPECT_EQ(next.Contract()->ParentId(), parent->ContractId());
    EXPECT_EQ(next.BankAccId(), acc);
    EXPECT_EQ(next.PersonalInfo(), QStringLiteral("паспорт"));
    EXPECT_EQ(next.ReasonContractIndex(), 1);
    EXPECT_EQ(next.Director(), QStringLiteral("Петров"));
    EXPECT_EQ(next.DocOsnNum(), QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(next.DocOsnDat(), date(2024, 1, 9));
    EXPECT_EQ(next.InfoContact(), QStringLiteral("+7 900"));
}

TEST_F(EntContracts, TheLatestOtherContractAndTheWorkingPeriod)
{
    // Never saved and run before any contract is stored, so the search for another contract finds
    // nothing and the department stays 0.
    TpdFinEntContract lone(session);
    lone.SetPdrId(0);
    lone.TakePdrFromLatest();
    EXPECT_EQ(lone.PdrId(), 0) << "no other contract: nothing taken";

    TpdPdr a(session), b(session);
    a.SetName(QStringLiteral("A"));
    a.Save();
    b.SetName(QStringLiteral("B"));
    b.Save();
    std::unique_ptr<TpdFinEntContract> first = contract(buyer, QStringLiteral("1"));
    first->SetPdrId(a.GetID());
    first->Save();
    std::unique_ptr<TpdFinEntContract> second = contract(buyer, QStringLiteral("2"));
    second->SetPdrId(b.GetID());
    // The end of 31.12.2024 now lies in an earlier year than the start, so it moves to 31.12.2025.
    // The two contracts therefore cover separate years, which the period checks below depend on.
    second->SetDatBeg(date(2025, 1, 10));
    second->Save();
    // The second contract is the later one both by start and by order of saving. Asked for itself
    // it has to skip its own row and take department A; the unsaved one below gets B.
    second->TakePdrFromLatest();
    EXPECT_EQ(second->PdrId(), a.GetID()) << "itself left out";
    TpdFinEntContract fresh(session);
    fresh.TakePdrFromLatest();
    EXPECT_EQ(fresh.PdrId(), b.GetID());

    // Lists the buyer's contracts that fall in the given working period. The ids are sorted
    // because the order of the list is not what is being tested.
    const auto inPeriod = [&](TDateTime Begin, TDateTime End) {
        SetWorkPeriod(Begin, End);
        std::unique_ptr<TpdFinEntContractList> l(
            TpdFinEntContractList::CreateInWorkPeriod(session, QStringLiteral("org_id = %1").arg(buyer)));
        QList<TObjectID> ids;
        for (int i = 0; i < l->Count(); ++i)
            ids << l->Items(i)->GetID();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(inPeriod(date(2024, 6, 1), date(2024, 6, 30)), QList<TObjectID>{first->GetID()});
    // An end of 0 leaves the period open: from 01.06.2025 on, only the second contract is still
    // running. With both bounds 0, nothing is filtered out.
    EXPECT_EQ(inPeriod(date(2025, 6, 1), 0), QList<TObjectID>{second->GetID()});
    EXPECT_EQ(inPeriod(0, 0), (QList<TObjectID>{first->GetID(), second->GetID()}));
    // The working period is not part of a contract or a list, so it is put back to unlimited for
    // whatever runs next.
    SetWorkPeriod(0, 0);
}

TEST_F(EntContracts, AnAgreedPriceKeepsItsUnroundedSumAndTheServicesUnit)
{
    TpdEDIZ unit(session);
    unit.SetKod(QStringLiteral("ч"));
    unit.Save();
    TpdFinUslugi service(session);
    service.SetKod(QStringLiteral("U1"));
    service.SetName(QStringLiteral("Уборка"));
    service.SetEdIzId(unit.GetID());
    service.Save();
    TpdFinEntTypeCost retail(session);
    retail.SetKod(QStringLiteral("Р"));
    retail.SetName(QStringLiteral("Розничная"));
    retail.Save();
    std::unique_ptr<TpdFinEntContract> k = contract(buyer, QStringLiteral("Уборка"));

    TpdFinEntAgreementPricingUslugi row(session);
    row.SetFinEntContractId(k->GetID());
    // The unit is never set on the row; it has to arrive from the service chosen here.
    row.SetFinUslugiId(service.GetID());
    row.SetTypeCostId(retail.GetID());
    row.SetQuantity(1.5);
    // 1.5 × 10.005 = 15.0075. Rounded to two places it would be 15.01, so the exact value proves
    // that no rounding took place, either here or in the stored row.
    row.SetPrice(10.005);
    EXPECT_DOUBLE_EQ(row.PSum(), 15.0075);
    EXPECT_EQ(row.EdizId(), unit.GetID());
    row.Save();
    session->Commit();
    std::unique_ptr<TpdFinEntAgreementPricingList> rows(
        TpdFinEntAgreementPricingList::CreateByFinEntContractId(session, k->GetID()));
    ASSERT_EQ(rows->Count(), 1);
    // The list hands out its items by a more general type; the cast is valid because the only row
    // was saved as this class.
    auto *read = static_cast<TpdFinEntAgreementPricingUslugi *>(rows->Items(0));
    EXPECT_DOUBLE_EQ(read->PSum(), 15.0075);
    EXPECT_EQ(read->FinUslugiId(), service.GetID());
    EXPECT_EQ(read->EdizId(), unit.GetID());
    EXPECT_EQ(read->TypeCost()->Name(), QStringLiteral("Розничная")) << "the price type of the book";
}

TEST_F(EntContracts, ACopyHasANewNumberFinanceContractAndAgreedPrices)
{
    TpdSequences numerator(session);
    numerator.SetName(QStringLiteral("FIN_ENT_CONTRACT_NUM"));
    // The last number given out. The copy has to draw 41 from here and not repeat the source's 15.
    numerator.SetVal(40);
    numerator.Save();
    session->Commit();
    TpdFinProcessIn p(session);
    p.SetKod(QStringLiteral("ENT"));
    p.SetSequenceID(numerator.GetID());
    p.Save();
    std::unique_ptr<TpdFinEntContract> source = contract(buyer, QStringLiteral("Уборка"), p.GetID());
    // A paid sum on the source, there only to show that the copy does not inherit it.
    source->Contract()->SetPSumOpl(500);
    source->Save();
    specRow(source->GetID(), QStringLiteral("Офис"), 2, 100);
    specRow(source->GetID(), QStringLiteral("Склад"), 1, 50);
    session->Commit();
    const TObjectID sourceFin = source->ContractId();

    TpdFinEntContract copy(session);
    copy.AssignAsNew(source.get());
    copy.Save();
    session->Commit();
    EXPECT_EQ(copy.ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_DOUBLE_EQ(copy.Num(), 41);
    EXPECT_EQ(copy.OrgId(), buyer);
    EXPECT_NE(copy.ContractId(), 0);
    EXPECT_NE(copy.ContractId(), sourceFin);
    // Read by SQL and not through the object, so the check is on what was stored for the new
    // finance contract.
    EXPECT_EQ(value(QStringLiteral("select name from fin_contract where contract_id = %1").arg(copy.ContractId())).toString(),
              QStringLiteral("Копия Уборка"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select coalesce(psum_opl, 0) from fin_contract where contract_id = %1")
                               .arg(copy.ContractId()))
                         .toDouble(),
                     0)
        << "nothing has paid the new contract yet";
    // Name and sum have to match together: 2 × 100 = 200 for one row and 1 × 50 = 50 for the
    // other.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_agreement_pricing where fin_ent_contract_id = %1 and "
                                   "((name = 'Офис' and psum = 200) or (name = 'Склад' and psum = 50))")
                        .arg(copy.GetID())),
              2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_agreement_pricing where fin_ent_contract_id = %1")
                        .arg(source->GetID())),
              2)
        << "the source keeps its rows";
    EXPECT_EQ(load(source->GetID())->Contract()->Name(), QStringLiteral("Уборка"));
}

TEST_F(EntContracts, CloseReopensTheFinanceContractAndDeleteTakesEverythingOrNothing)
{
    std::unique_ptr<TpdFinEntContract> k = contract(buyer, QStringLiteral("Уборка"), process(QStringLiteral("ENT")));
    // Given a closing date beforehand, so that its disappearance after Close is visible.
    k->Contract()->SetDatClose(date(2024, 5, 1));
    k->Save();
    session->Commit();
    ASSERT_TRUE(k->Close());
    session->Commit();
    EXPECT_EQ(value(QStringLiteral("select status from fin_ent_contract where fin_ent_contract_id = %1").arg(k->GetID())).toInt(),
              TpdFlowDoc::psClosed);
    EXPECT_TRUE(value(QStringLiteral("select dat_close from fin_contract where contract_id = %1").arg(k->ContractId())).isNull());

    // A debt on the finance contract keeps it, and so the whole contract.
    const TObjectID fin = k->ContractId();
    specRow(k->GetID(), QStringLiteral("Офис"), 1, 10);
    // Tied to the finance contract, which is what makes it impossible to delete.
    const TObjectID debtID = debt(tdkDebet, -100, buyer, rub, fin);
    session->Commit();
    std::unique_ptr<TpdFinEntContract> held = load(k->GetID());
    EXPECT_EQ(errorOf([&] { held->Delete(); }),
              QStringLiteral("Финансовый договор используется в других документах. Удаление договора невозможно."));
    // A commit and not a rollback: had the refused Delete removed anything before its error, the
    // loss would become permanent here and the checks below would see it.
    session->Commit();
    EXPECT_EQ(held->ContractId(), fin);
    EXPECT_EQ(value(QStringLiteral("select contract_id from fin_ent_contract where fin_ent_contract_id = %1").arg(k->GetID())).toLongLong(),
              fin);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_agreement_pricing where fin_ent_contract_id = %1").arg(k->GetID())), 1);

    // With the debt gone nothing else uses the finance contract, and the same deletion has to
    // succeed on a newly loaded object.
    exec(QStringLiteral("delete from money_control where money_control_id = %1").arg(debtID));
    session->Commit();
    load(k->GetID())->Delete();
    session->Commit();
    // The whole tables are counted, which works because this test stores a single contract.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_ent_contract")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_agreement_pricing")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_contract where contract_id = %1").arg(fin)), 0);
}

} // namespace
