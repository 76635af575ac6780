// Contracts and enclosures on a real database: numbering and codes, the sums
// and VAT, date checks before anything is stored, moves between contracts,
// the display texts, and the look-ups through codes and names.
#include "fin_fixture.h"
#include "sql_recording_driver.h"

namespace {

// Tests one contract object at a time against the database of the finance fixture. The usual
// pattern is to set fields, save, commit and then compare a fresh copy from load() or a direct
// query, so that a value living only in memory is not mistaken for a stored one.
class Contracts : public finfx::FinanceTest
{
protected:
    // Reads the row into a new object that the caller owns, independent of any copy the test
    // already holds.
    std::unique_ptr<TpdContract> load(TObjectID ID) { return std::unique_ptr<TpdContract>(TPDObject::CreateById<TpdContract>(session, ID)); }
};

TEST_F(Contracts, NumbersAndCodesOfContractsAndEnclosures)
{
    const TObjectID kontr = org(QStringLiteral("K1"));
    TpdContract first(session);
    first.InitNew(QVariant());
    EXPECT_DOUBLE_EQ(first.Num(), 1);
    first.SetOrgKontrID(kontr);
    // Saved before the second contract is initialised, because InitNew numbers from the contracts
    // already there.
    first.Save();
    TpdContract second(session);
    second.InitNew(QVariant());
    EXPECT_DOUBLE_EQ(second.Num(), 2);
    second.SetOrgKontrID(kontr);
    second.Save();

    TpdContract enclosure(session);
    // The parent has to be set before InitNew: the counterparty and the number both depend on it.
    // Enclosures count from 1 within their contract, and the code joins both numbers, 2 and 1
    // giving "2.1".
    enclosure.SetParentId(second.GetID());
    enclosure.InitNew(QVariant());
    EXPECT_EQ(enclosure.OrgKontrID(), kontr) << "an enclosure takes its contract's counterparty";
    EXPECT_DOUBLE_EQ(enclosure.Num(), 1);
    EXPECT_EQ(enclosure.Kod(), QStringLiteral("2.1"));
    enclosure.Save();
    session->Commit();
    EXPECT_EQ(load(second.GetID())->TypeZap(), 1) << "a contract with enclosures is a folder";
    EXPECT_EQ(load(contract(kontr, QString(), second.GetID()))->Kod(), QStringLiteral("2.2"));

    // A record numbered meanwhile by someone else is passed over on saving.
    TpdContract late(session);
    // The number shown after InitNew is only a proposal. Contracts 1 and 2 exist, so it is 3; the
    // helper then stores a contract that takes 3, and Save has to move on to 4 and show that in
    // the object as well as in the row.
    late.InitNew(QVariant());
    EXPECT_DOUBLE_EQ(late.Num(), 3);
    contract(kontr);
    late.Save();
    EXPECT_DOUBLE_EQ(late.Num(), 4);
    EXPECT_DOUBLE_EQ(load(late.GetID())->Num(), 4);

    // Back among the contracts: numbered there.
    std::unique_ptr<TpdContract> moved = load(enclosure.GetID());
    // Parent 0 means no parent. Numbers 1 to 4 are in use at the top level, so the former
    // enclosure gets 5 at once, before saving, and its code loses the "2." prefix.
    moved->SetParentId(0);
    EXPECT_DOUBLE_EQ(moved->Num(), 5);
    EXPECT_EQ(moved->Kod(), QStringLiteral("5"));
    moved->Save();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select num from fin_contract where contract_id = %1").arg(moved->GetID())).toInt(), 5);
    // The five are the first two contracts, the helper's number 3, the late one and the moved one.
    // The enclosure 2.2 still has a parent and is not counted.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_contract where parent_id is null")).toInt(), 5);
}

TEST_F(Contracts, EnclosureMovesOnlyToAContractOfItsCounterparty)
{
    const TObjectID k1 = org(QStringLiteral("K1")), k2 = org(QStringLiteral("K2"));
    const TObjectID c1 = contract(k1, QStringLiteral("1")), c2 = contract(k2, QStringLiteral("2")),
                    c3 = contract(k1, QStringLiteral("3"));
    const TObjectID e = contract(k1, QStringLiteral("1-1"), c1);
    session->Commit();
    std::unique_ptr<TpdContract> enc = load(e);
    // c2 belongs to K2 while the enclosure belongs to K1. The setter must throw before it touches
    // the parent, the number or the modified flag, which the next three checks confirm.
    EXPECT_EQ(errorOf([&] { enc->SetParentId(c2); }), QStringLiteral("Не совпадает организация."));
    EXPECT_EQ(enc->ParentId(), c1);
    EXPECT_DOUBLE_EQ(enc->Num(), 1);
    EXPECT_FALSE(enc->GetModified()) << "a refused move changes nothing";
    // c3 has the same counterparty and no enclosures yet, so the moved one becomes its number 1.
    enc->SetParentId(c3);
    EXPECT_DOUBLE_EQ(enc->Num(), 1);
    enc->Save();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select parent_id from fin_contract where contract_id = %1").arg(e)).toLongLong(), c3);
    EXPECT_EQ(load(c3)->TypeZap(), 1);

    // Deleting a contract takes its enclosures along.
    load(c3)->Delete();
    session->Commit();
    // Counts both rows, the contract and the enclosure moved into it, so an orphan left behind
    // would show up as 1.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_contract where contract_id in (%1, %2)").arg(c3).arg(e)).toInt(), 0);
}

TEST_F(Contracts, SumsAndVat)
{
    TpdContract c(session);
    // Setting the net sum or the percentage recalculates the VAT and the total: 20% of 1000 is
    // 200, total 1200; at 10% it is 100 and 1100.
    c.SetPercentNds(20);
    c.SetPSum(1000);
    EXPECT_DOUBLE_EQ(c.PSumNds(), 200);
    EXPECT_DOUBLE_EQ(c.PSumAccount(), 1200);
    c.SetPercentNds(10);
    EXPECT_DOUBLE_EQ(c.PSumNds(), 100);
    EXPECT_DOUBLE_EQ(c.PSumAccount(), 1100);
    // VAT entered by hand replaces the calculated 100 and only the total follows, 1000 + 150. The
    // next change of the net sum calculates it from the 10% again, so the 150 does not last.
    c.SetPSumNds(150);
    EXPECT_DOUBLE_EQ(c.PSumAccount(), 1150);
    // Sums are kept to six decimals. 333.3333333 becomes 333.333333, its VAT 33.333333, and the
    // total is the sum of the two rounded figures, 366.666666.
    c.SetPSum(333.3333333);
    EXPECT_DOUBLE_EQ(c.PSum(), 333.333333);
    EXPECT_DOUBLE_EQ(c.PSumNds(), 33.333333);
    EXPECT_DOUBLE_EQ(c.PSumAccount(), 366.666666);
    c.SetPSumOpl(400);
    // The remainder is paid minus invoiced, so a positive value means more was paid than invoiced.
    EXPECT_DOUBLE_EQ(c.PSumOst(), 400 - 366.666666);
    c.Save();
    // Stored by another program: the invoiced total is read as it stands.
    exec(QStringLiteral("update fin_contract set psum_doc = 1500, psum = 1000, psum_nds = 200 where contract_id = %1")
             .arg(c.GetID()));
    session->Commit();
    std::unique_ptr<TpdContract> r = load(c.GetID());
    EXPECT_DOUBLE_EQ(r->PSumAccount(), 1500);
    EXPECT_DOUBLE_EQ(r->PSum(), 1000);
    EXPECT_FALSE(r->GetModified());
}

TEST_F(Contracts, DatesAreCheckedBeforeTheyAreStored)
{
    const TDateTime jan = dt::encodeDate(2024, 1, 1), dec = dt::encodeDate(2024, 12, 31);
    TpdContract c(session);
    c.SetDatBeg(jan);
    c.SetDatEnd(dec);
    // The end is compared with the start already set, and the setter throws before assigning, so
    // the old date survives.
    EXPECT_EQ(errorOf([&] { c.SetDatEnd(dt::encodeDate(2023, 12, 31)); }),
              QStringLiteral("Конечная дата должна быть больше начальной"));
    EXPECT_DOUBLE_EQ(c.DatEnd(), dec) << "the refused date is not stored";
    EXPECT_EQ(errorOf([&] { c.SetDatBeg(dt::encodeDate(2025, 1, 1)); }),
              QStringLiteral("Начальная дата должна быть меньше конечной"));
    EXPECT_DOUBLE_EQ(c.DatBeg(), jan);
    // A negative date is turned into 0, which stands for no date. It also lifts the bound on the
    // start, so 2030 is accepted next.
    c.SetDatEnd(-5);
    EXPECT_DOUBLE_EQ(c.DatEnd(), 0);
    c.SetDatBeg(dt::encodeDate(2030, 1, 1));
    EXPECT_DOUBLE_EQ(c.DatBeg(), dt::encodeDate(2030, 1, 1)) << "no end date, no bound";
    c.SetDatClose(-1);
    EXPECT_DOUBLE_EQ(c.DatClose(), 0);
    // The start goes back first: while it is still in 2030, an end in 2024 would be refused.
    c.SetDatBeg(jan);
    c.SetDatEnd(dec);
    c.Save();
    // Contradicting dates stored by another program are read without a word.
    exec(QStringLiteral("update fin_contract set dat_end = '2023-06-01' where contract_id = %1").arg(c.GetID()));
    session->Commit();
    std::unique_ptr<TpdContract> r;
    EXPECT_EQ(errorOf([&] { r = load(c.GetID()); }), QString());
    EXPECT_DOUBLE_EQ(r->DatEnd(), dt::encodeDate(2023, 6, 1));
}

TEST_F(Contracts, DisplayTexts)
{
    const TDateTime jan10 = dt::encodeDate(2024, 1, 10), feb1 = dt::encodeDate(2024, 2, 1);
    TpdContract c(session);
    c.SetRem(QStringLiteral("Аренда"));
    EXPECT_EQ(c.ContractInfo(), QStringLiteral("Аренда")) << "type alone without number and date";
    c.SetNumContract(QStringLiteral("15"));
    c.SetDat(jan10);
    c.SetName(QStringLiteral("Офис"));
    c.Save();
    TpdContract e(session);
    e.SetParentId(c.GetID());
    e.SetName(QStringLiteral("Склад"));
    e.SetNumContract(QStringLiteral("2"));
    // The time of day makes the difference to the contract's own date: at midnight only the date
    // is printed, otherwise hours, minutes and seconds follow.
    e.SetDat(feb1 + dt::encodeTime(9, 15, 0));
    e.Save();
    session->Commit();
    std::unique_ptr<TpdContract> enc = load(e.GetID());
    std::unique_ptr<TpdContract> con = load(c.GetID());
    struct Case
    {
        QString actual, expected;
    };
    // The comparison is exact, blanks included: the contract's full name starts with one, the
    // enclosure's report text ends with one, and three stand between contract and enclosure. The
    // number chain runs from the enclosure outwards to its contract. A contract without a parent
    // gives an empty parent text.
    const Case cases[] = {
        {con->ContractInfo(), QStringLiteral("Аренда № 15 от 10.01.2024")},
        {con->EnclosureOnlyInfo(), QStringLiteral("№ 15 от 10.01.2024")},
        {enc->EnclosureOnlyInfo(), QStringLiteral("№ 2 от 01.02.2024 09:15:00")},
        {con->ContractName(), QStringLiteral(" Аренда № 15 от 10.01.2024 Офис")},
        {enc->ContractName(), QStringLiteral("Аренда № 15 от 10.01.2024   № 2 от 01.02.2024 09:15:00 Склад")},
        {enc->ContractEnclosureName(), QStringLiteral("Склад. Офис")},
        {con->ContractEnclosureName(), QStringLiteral("Офис")},
        {enc->GetParentContractInfo(), QStringLiteral("№ 15 от 10.01.2024")},
        {enc->GetParentContractReportInfo(), QStringLiteral("№ 15 от 10.01.2024 Офис")},
        {enc->GetEnclosureReportInfo(), QStringLiteral("Склад № 2 от 01.02.2024 09:15:00 ")},
        {enc->GetNumberChain(), QStringLiteral("№ 2 от 01.02.2024 09:15:00/№ 15 от 10.01.2024")},
        {con->GetParentContractInfo(), QString()},
    };
    for (const Case &k : cases)
        EXPECT_EQ(k.actual, k.expected);
}

TEST_F(Contracts, ListTextsAndPickNames)
{
    TpdContract c(session);
    c.SetConditionPayName(QStringLiteral("По факту"));
    EXPECT_DOUBLE_EQ(c.ConditionPay(), 2);
    // A name that is not found leaves the index as it was, here 2, instead of clearing it.
    c.SetConditionPayName(QStringLiteral("по факту"));
    EXPECT_DOUBLE_EQ(c.ConditionPay(), 2) << "condition names keep their letter case";
    c.SetConditionPay(7);
    EXPECT_EQ(c.ConditionPayName(), QString()) << "an index outside the list reads as nothing";
    // Periods behave differently from conditions: letter case is ignored, and an unknown text sets
    // the index to -1, which reads back as empty.
    c.SetPayPeriodText(QStringLiteral("ЕЖЕМЕСЯЧНО"));
    EXPECT_EQ(c.PayPeriod(), 3);
    c.SetDelivePeriodText(QStringLiteral("никогда"));
    EXPECT_EQ(c.DelivePeriod(), -1);
    EXPECT_EQ(c.DelivePeriodText(), QString());
    EXPECT_EQ(c.PeriodTextList().split(QStringLiteral("\r\n")).size(), 6);
    // The data set and the contract share one value, so a name set on the one changes the index on
    // the other, and the reverse. "По факту" is index 0 in this list but 2 among the payment
    // conditions, so the two must not be mixed up.
    c.TypeOplDataSet()->SetName(QStringLiteral("Предоплата"));
    EXPECT_EQ(c.TypeOpl(), 1);
    c.SetTypeOpl(0);
    EXPECT_EQ(c.TypeOplDataSet()->Name(), QStringLiteral("По факту"));
    // Goes through the Qt property system by name, so renaming the property breaks this without a
    // compile error.
    c.setProperty("Content", QStringLiteral("Текст договора"));
    EXPECT_EQ(c.Text(), QStringLiteral("Текст договора"));
}

TEST_F(Contracts, LookUpsThroughCodesAndNames)
{
    const TObjectID k = org(QStringLiteral("КОНТР"), QStringLiteral("Контрагент")), own = org(QStringLiteral("Я"));
    const TObjectID rub = currency(QStringLiteral("RUB"));
    const TObjectID art = article(QStringLiteral("01:02"));
    TpdContract c(session);
    // The setter is given the organisation's code, in another letter case, while the getter
    // returns the organisation's name. The two are therefore not expected to match.
    c.SetOrgKontrName(QStringLiteral("контр"));
    EXPECT_EQ(c.OrgKontrID(), k);
    EXPECT_EQ(c.OrgKontrName(), std::unique_ptr<TpdOrg>(TPDObject::CreateById<TpdOrg>(session, k))->Name());
    c.SetOrgName(QStringLiteral("Я"));
    EXPECT_EQ(c.OrgID(), own);
    c.SetCurrencyKod(QStringLiteral("rub"));
    EXPECT_EQ(c.CurrencyID(), rub);
    c.SetFinArticleShortName(QStringLiteral("01:02"));
    EXPECT_EQ(c.FinArticleID(), art);
    c.SetNumContract(QStringLiteral("AB-7"));
    c.Save();
    session->Commit();
    std::unique_ptr<TpdContract> r = load(c.GetID());
    EXPECT_EQ(r->OrgKontrID(), k);
    EXPECT_EQ(r->CurrencyKod(), QStringLiteral("RUB"));
    // An empty code clears the currency to 0 rather than failing as an unknown one.
    r->SetCurrencyKod(QString());
    EXPECT_EQ(r->CurrencyID(), 0);

    TpdContract found(session);
    // The contract number is matched without regard to letter case. Once the contract has an
    // enclosure, the same number no longer finds it.
    EXPECT_TRUE(found.LoadByKodValue(QStringLiteral("ab-7")));
    EXPECT_EQ(found.GetID(), c.GetID());
    contract(k, QString(), c.GetID());
    EXPECT_FALSE(TpdContract(session).LoadByKodValue(QStringLiteral("AB-7"))) << "a contract with enclosures";

    // The organisation is counterparty of this contract and the own organisation of the first, so
    // its list holds both, each matched through a different column.
    contract(own, QStringLiteral("X"));
    std::unique_ptr<TpdContractList> ofK(TpdContractList::CreateByOrg(session, k));
    EXPECT_EQ(ofK->Count(), 2) << "the contract and its enclosure";
    std::unique_ptr<TpdContractList> ofOwn(TpdContractList::CreateByOrg(session, own));
    EXPECT_EQ(ofOwn->Count(), 2) << "as own organisation and as counterparty";
}

// The totals add to what the row holds now, whoever wrote it, and the
// contract shows what was stored; an undone transaction takes them back; a
// contract deleted meanwhile is reported and nothing is written.
TEST_F(Contracts, TotalsAddToTheStoredRowAndAreReadBack)
{
    const TObjectID id = contract(org(QStringLiteral("K1")), QStringLiteral("7"));
    session->Commit();
    std::unique_ptr<TpdContract> c = load(id);
    // Changed after the object was loaded, so the object's own totals are out of date. Adding to
    // those instead of to the row would give other figures below. The null checks that an empty
    // total counts as 0.
    exec(QStringLiteral("update fin_contract set psum_doc = 100, psum_opl = null where contract_id = %1").arg(id));
    session->Commit();
    auto stored = [&](const char *Column) {
        return valueOf(QStringLiteral("select %1 from fin_contract where contract_id = %2").arg(QLatin1String(Column)).arg(id));
    };
    struct Step
    {
        double account, opl, wantAccount, wantOpl;
    };
    // The steps build on each other: 100 + 50.25 = 150.25, then back to 100; paid runs 0 + 20 =
    // 20, 15, 22.5. Reordering them changes the expected values.
    for (const Step &t : {Step{50.25, 20, 150.25, 20}, Step{-50.25, -5, 100, 15}, Step{0, 7.5, 100, 22.5}}) {
        c->AddToTotals(t.account, t.opl);
        EXPECT_DOUBLE_EQ(c->PSumAccount(), t.wantAccount);
        EXPECT_DOUBLE_EQ(c->PSumOpl(), t.wantOpl);
        EXPECT_FALSE(c->GetModified()) << "the totals shown are the stored ones";
        // A copy read in the same transaction shows them too.
        std::unique_ptr<TpdContract> again = load(id);
        EXPECT_DOUBLE_EQ(again->PSumAccount(), t.wantAccount);
        EXPECT_DOUBLE_EQ(again->PSumOpl(), t.wantOpl);
    }
    session->Commit();
    EXPECT_DOUBLE_EQ(stored("psum_doc").toDouble(), 100);
    EXPECT_DOUBLE_EQ(stored("psum_opl").toDouble(), 22.5);

    // This addition is never committed, so after the rollback the row must hold the figures of the
    // last commit.
    c->AddToTotals(1, 1);
    session->Rollback();
    EXPECT_DOUBLE_EQ(stored("psum_doc").toDouble(), 100);
    EXPECT_DOUBLE_EQ(stored("psum_opl").toDouble(), 22.5);

    exec(QStringLiteral("delete from fin_contract where contract_id = %1").arg(id));
    session->Commit();
    // The message uses the contract's text from memory, as the row is gone. The count afterwards
    // shows that the failed addition did not create the row again.
    EXPECT_EQ(errorOf([&] { c->AddToTotals(10, 0); }),
              QStringLiteral("Договор ") + c->ContractInfo() + QStringLiteral(" удалён другим пользователем."));
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_contract where contract_id = %1").arg(id)).toInt(), 0);
}

// A kind without one statement that updates and returns the row holds it,
// updates it and reads it back.
TEST(ContractTotalsTexts, OtherKindsHoldUpdateAndReadBack)
{
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    auto log = std::make_shared<testfx::RecordingLog>();
    // Scripted replies in place of a database: column names first, then rows. The locking
    // statement finds contract 5, the read-back returns 150 and 20, and anything else gets an
    // empty result. The matching is case-sensitive, so it depends on how the statements are
    // written.
    log->answer = [](const QString &Sql) -> QPair<QStringList, QList<QVariantList>> {
        if (Sql.contains(QLatin1String("for update")))
            return {{QStringLiteral("CONTRACT_ID")}, {{qint64(5)}}};
        if (Sql.startsWith(QLatin1String("select psum_doc")))
            return {{QStringLiteral("PSUM_DOC"), QStringLiteral("PSUM_OPL")}, {{150.0, 20.0}}};
        return {};
    };
    std::unique_ptr<TSDSession> ora(static_cast<TSDSession *>(TSDOraObjectFactory::Instance()->CreateSession()));
    ora->Params = {QStringLiteral("USER NAME=u"), QStringLiteral("PASSWORD=p"), QStringLiteral("REMOTE DATABASE=db")};
    // The driver has to be set before Connect, so that the session talks to the recorder and no
    // server is needed.
    ora->UseDriver([log] { return new testfx::RecordingDriver(log); });
    ora->Connect();
    {
        TpdContract c(ora.get());
        // Only the ID is set, nothing is loaded. The 150 expected below can therefore come only
        // from the read-back; adding 50 to the object's own figure would not give it.
        c.SetID(5);
        c.AddToTotals(50, 20);
        EXPECT_DOUBLE_EQ(c.PSumAccount(), 150);
        EXPECT_DOUBLE_EQ(c.PSumOpl(), 20);
    }
    QStringList totals;
    for (const QString &t : log->texts())
        if (t.contains(QLatin1String("fin_Contract"), Qt::CaseInsensitive))
            totals << t;
    // Exactly three statements, in this order: the lock comes first so that the row cannot change
    // between the update and the read-back.
    ASSERT_EQ(totals.size(), 3) << totals.join(QLatin1String(" | ")).toStdString();
    EXPECT_TRUE(totals.at(0).contains(QLatin1String("for update"))) << totals.at(0).toStdString();
    EXPECT_TRUE(totals.at(1).startsWith(QLatin1String("update fin_Contract set psum_doc"))) << totals.at(1).toStdString();
    EXPECT_TRUE(totals.at(2).startsWith(QLatin1String("select psum_doc, psum_opl"))) << totals.at(2).toStdString();
    EXPECT_FALSE(totals.join(QLatin1Char(' ')).contains(QLatin1String("returning"), Qt::CaseInsensitive));
    ora->Disconnect();
}

} // namespace
