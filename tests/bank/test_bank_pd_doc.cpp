// Payment orders and requests, their contract links, registers and currency
// orders, on a real database through the program's own mappers.
#include "bank_fixture.h"
#include "bank_money_doc_link.h"
#include "bank_pd_doc_and_fin_contract.h"
#include "bank_pd_doc_cur.h"
#include "bank_pd_doc_cur_details.h"
#include "bank_pd_doc_pt.h"
#include "bank_pd_reestr.h"
#include "refbooks_constants.h"
#include "sprstd_pd_people.h"

namespace {

using bankfx::BankTest;

// Adds three ways to look behind the objects: a fresh load, the stored status of an order, and a
// row count for a table and condition.
class BankPdDoc : public BankTest
{
protected:
    std::unique_ptr<TpdBankPdDoc> load(TObjectID ID)
    {
        // Without this the mapper could hand back what the session still holds, and changes made
        // by plain SQL would not be noticed.
        session->ClearCache();
        return std::unique_ptr<TpdBankPdDoc>(TPDObject::CreateById<TpdBankPdDoc>(session, ID));
    }
    qint64 status(TObjectID ID) { return value(QStringLiteral("select status from bank_pd_doc where pd_doc_id = %1").arg(ID)).toLongLong(); }
    int rows(const QString &Table, const QString &Where)
    {
        return value(QStringLiteral("select count(*) from %1 where %2").arg(Table, Where)).toInt();
    }
};

TEST_F(BankPdDoc, VatFollowsTheSumAndTheRateRoundedByTheCurrency)
{
    // StoredRate is the rate after rounding to two digits, and the VAT is taken from that. 120 at
    // 10 gives 1200 ÷ 110 = 10.909, so 10.91; 18.006 is kept as 18.01 and gives 2161.2 ÷ 118.01 =
    // 18.314, so 18.31.
    struct Case
    {
        double Summa, Rate, StoredRate, Nds;
    };
    // The VAT is contained in the sum: Summa × rate ÷ (rate + 100).
    const Case cases[] = {{120, 20, 20, 20.00}, {120, 10, 10, 10.91}, {120, 18.006, 18.01, 18.31},
                          {120, 18.004, 18, 18.31}, {10.006, 20, 20, 1.67}};
    for (const Case &c : cases) {
        TpdBankPdDoc o(session);
        o.SetCurrencyId(rub);
        // The rate goes in before the sum here, so the sum triggers the calculation. The order
        // after the loop is filled the other way round, and there the rate does it.
        o.SetPercentNds(c.Rate);
        o.SetSumma(c.Summa);
        EXPECT_DOUBLE_EQ(o.PercentNds(), c.StoredRate) << c.Rate;
        EXPECT_DOUBLE_EQ(o.Nds(), c.Nds) << c.Summa << " @ " << c.Rate;
    }
    TpdBankPdDoc o(session);
    o.SetCurrencyId(rub);
    o.SetSumma(120);
    o.SetPercentNds(20);
    EXPECT_DOUBLE_EQ(o.Nds(), 20);
    o.SetPercentNds(10);
    EXPECT_DOUBLE_EQ(o.Nds(), 10.91) << "a new rate recomputes the VAT";
    o.SetNds(11);
    EXPECT_DOUBLE_EQ(o.Summa(), 120) << "a VAT typed by hand leaves the sum";
}

TEST_F(BankPdDoc, ALoadKeepsTheStoredVatAndTheMappedTexts)
{
    TpdBankPdDoc o(session);
    o.SetCurrencyId(rub);
    o.SetSumma(120);
    o.SetPercentNds(20);
    o.SetNum(QStringLiteral("15Б"));
    o.SetDescription(QStringLiteral("Оплата"));
    o.SetDescriptionAdd(QStringLiteral("по счёту"));
    o.SetInfo8(QStringLiteral("восемь"));
    o.SetProcessStatusID(TpdFlowDoc::psClosed);
    o.Save();
    // The setters would have made the VAT 20 for 120 at 20. Writing 5 past the object makes a
    // recalculation during the load visible.
    exec(QStringLiteral("update bank_pd_doc set nds = 5 where pd_doc_id = %1").arg(o.GetID()));
    std::unique_ptr<TpdBankPdDoc> back(load(o.GetID()));
    EXPECT_DOUBLE_EQ(back->Nds(), 5) << "loading never recomputes";
    EXPECT_DOUBLE_EQ(back->Summa(), 120);
    EXPECT_EQ(back->Num(), QStringLiteral("15Б"));
    EXPECT_EQ(back->DescriptionFull(), QStringLiteral("Оплата\r\nпо счёту"));
    EXPECT_EQ(back->Info8(), QStringLiteral("восемь"));
    // The status helper reads the column status; this query reads its twin status_id, which
    // SetProcessStatusID must fill as well.
    EXPECT_EQ(value(QStringLiteral("select status_id from bank_pd_doc where pd_doc_id = %1").arg(o.GetID())).toLongLong(),
              TpdFlowDoc::psClosed)
        << "the status is written to both columns";
    EXPECT_DOUBLE_EQ(back->GetNumValue(), 0) << "a number with letters reads as 0";
}

TEST_F(BankPdDoc, ContractLinkVatIsRoundedAsEveryOtherAmount)
{
    // RndTo is the number of decimal places for the VAT. 100 at 20 holds 16.667, kept as 16.67
    // with two places and as 17 with none; 75 at 20 would become 12 instead of 13 if halves went
    // to the even number.
    struct Case
    {
        double Sum, Rate;
        int RndTo;
        double Nds;
    };
    // 75 @ 20 holds exactly 12.5: half away from zero, as the currencies round.
    const Case cases[] = {{100, 20, 2, 16.67}, {100, 20, 0, 17}, {75, 20, 0, 13}, {75, 20, 2, 12.5}};
    for (const Case &c : cases) {
        TpdBankDocAndFinContract link(session);
        // Places and rate are given before the sum, so the VAT that is checked was reached with
        // all three values known.
        link.SetRndTo(c.RndTo);
        link.SetPercentNds(c.Rate);
        link.SetPsumCur(c.Sum);
        EXPECT_DOUBLE_EQ(link.PsumNds(), c.Nds) << c.Sum << " @ " << c.Rate << " to " << c.RndTo;
    }
}

TEST_F(BankPdDoc, ContractsTextListsTheLinksOnceRead)
{
    const TObjectID process = bankProcess(QStringLiteral("PP"), QStringLiteral("TpdBankPdDoc"));
    std::unique_ptr<TpdBankPdDoc> o(load(order(QStringLiteral("1"), 100, process)));
    // This empty answer is not held on to: the same object lists two contracts further down, after
    // the links have been saved. A text that has contents is kept, as the third link shows.
    EXPECT_EQ(o->Contracts(), QString()) << "no links";
    TpdContract c1(session), c2(session);
    for (auto [c, num, date] : {std::tuple{&c1, "15", dt::encodeDate(2024, 1, 10)}, std::tuple{&c2, "16/А", dt::encodeDate(2024, 2, 1)}}) {
        c->InitNew(QVariant());
        c->SetOrgKontrID(buyer);
        c->SetNumContract(QString::fromUtf8(num));
        c->SetDat(date);
        // The contract has to be saved before the link, which stores its ID.
        c->Save();
        TpdBankDocAndFinContract link(session);
        link.SetPdDocId(o->GetID());
        link.SetContractId(c->GetID());
        link.SetPsumCur(50);
        link.Save();
    }
    EXPECT_EQ(o->Contracts(), QStringLiteral("от 10.01.2024 №15;от 01.02.2024 №16/А"));
    TpdBankDocAndFinContract third(session);
    third.SetPdDocId(o->GetID());
    third.SetContractId(c1.GetID());
    third.Save();
    EXPECT_EQ(o->Contracts(), QStringLiteral("от 10.01.2024 №15;от 01.02.2024 №16/А")) << "kept once made";

    // Choosing a contract on the order is separate from the link rows: it copies the contract's
    // name into Info7 and needs no save to do so.
    o->SetContractId(c2.GetID());
    EXPECT_EQ(o->Info7(), c2.ContractName()) << "a chosen contract names itself in Info7";
}

TEST_F(BankPdDoc, NumberTakenComparesUpperCaseOnBothSides)
{
    const TObjectID process = bankProcess(QStringLiteral("PP"), QStringLiteral("TpdBankPdDoc"));
    const TObjectID stored = order(QStringLiteral("12а"), 10, process);
    TpdBankPdDoc o(session);
    // The stored number ends in a Cyrillic letter. The last pair looks the same but ends in a
    // Latin a, which stays a different letter in upper case too, so that number is free.
    for (auto [num, taken] : {std::pair{"12А", true}, std::pair{"12а", true}, std::pair{"12б", false}, std::pair{"12a", false}}) {
        o.SetNum(QString::fromUtf8(num));
        EXPECT_EQ(o.IsNumTaken(), taken) << num;
    }
    // The check has to leave out the order's own row, otherwise a saved order could not pass it
    // with its number unchanged.
    std::unique_ptr<TpdBankPdDoc> self(load(stored));
    EXPECT_FALSE(self->IsNumTaken()) << "an order does not take its own number";
}

// The order stores a position in the list of five names. Setting by name ignores letter case,
// reading gives the spelling of the list, an unknown name leaves the position alone and an empty
// one sets it to 0.
TEST_F(BankPdDoc, TransferChargesAreNamedByIndex)
{
    TpdBankPdDoc o(session);
    QStringList names;
    TpdBankPdDoc::PerevodZaShetNames(names);
    ASSERT_EQ(names.size(), 5);
    o.SetPerevodZaShetName(QStringLiteral("за счёт БЕНЕФИЦИАРА"));
    EXPECT_EQ(o.PerevodZaShet(), 2);
    EXPECT_EQ(o.PerevodZaShetName(), QStringLiteral("За счёт бенефициара"));
    o.SetPerevodZaShetName(QStringLiteral("за счёт банка"));
    EXPECT_EQ(o.PerevodZaShet(), 2) << "an unknown name changes nothing";
    o.SetPerevodZaShetName(QString());
    EXPECT_EQ(o.PerevodZaShet(), 0);
}

// Open looks at the money document the order points to. An imported one is deleted and the link
// cleared; a closed one makes Open throw, and the order and the document stay as they were.
TEST_F(BankPdDoc, ReopeningDeletesAnUnprocessedMoneyDocumentAndRefusesAProcessedOne)
{
    const TObjectID process = bankProcess(QStringLiteral("PP"), QStringLiteral("TpdBankPdDoc"));
    const TObjectID imported = moneyDoc(TpdFlowDoc::psImported), processed = moneyDoc(TpdFlowDoc::psClosed);
    const TObjectID first = order(QStringLiteral("1"), 100, process), second = order(QStringLiteral("2"), 100, process);
    // The link is written by SQL after both orders have been saved, which is why the orders are
    // loaded afresh before they are opened.
    exec(QStringLiteral("update bank_pd_doc set doc_id = %1 where pd_doc_id = %2").arg(imported).arg(first));
    exec(QStringLiteral("update bank_pd_doc set doc_id = %1 where pd_doc_id = %2").arg(processed).arg(second));

    std::unique_ptr<TpdBankPdDoc> o(load(first));
    o->Open();
    EXPECT_EQ(o->ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_EQ(o->DocID(), 0);
    EXPECT_EQ(rows(QStringLiteral("fin_money_doc"), QStringLiteral("money_doc_id = %1").arg(imported)), 0);
    // A null reads as 0 here, so the check holds for a cleared link whether it is stored as null
    // or as 0.
    EXPECT_EQ(value(QStringLiteral("select doc_id from bank_pd_doc where pd_doc_id = %1").arg(first)).toLongLong(), 0);

    std::unique_ptr<TpdBankPdDoc> refused(load(second));
    EXPECT_EQ(errorOf([&] { refused->Open(); }),
              QStringLiteral("Возобновить работу невозможно.\r\n Произведена разноска выписки."));
    // Read from the table and not from the refused object, so it shows that the failed reopening
    // stored nothing.
    EXPECT_EQ(status(second), TpdFlowDoc::psClosed);
    EXPECT_EQ(rows(QStringLiteral("fin_money_doc"), QStringLiteral("money_doc_id = %1").arg(processed)), 1);
}

// The register is a stronger lock than the money document: a request is refused while it has a
// register ID, and deleting the register clears that ID without deleting the request.
TEST_F(BankPdDoc, ARequestInARegisterIsNotReopenedAndDeletingTheRegisterFreesIt)
{
    const TObjectID process = bankProcess(QStringLiteral("PT"), QStringLiteral("TpdBankPdDocPT"));
    TpdBankReestr reestr(session);
    reestr.SetNum(7);
    reestr.SetProcessStatusID(TpdFlowDoc::psInWork);
    reestr.Save();
    // Recalculated once while the register is still empty, which must give zeros and not fail on a
    // sum over no rows.
    reestr.RecalcTotals();
    EXPECT_EQ(reestr.KolPT(), 0);
    EXPECT_DOUBLE_EQ(reestr.SummaPT(), 0);
    const TObjectID money = moneyDoc(TpdFlowDoc::psImported);
    QList<TObjectID> requests;
    for (double sum : {100.5, 20.25}) {
        TpdBankPdDocPT r(session);
        r.SetFlowProcessInID(process);
        r.SetProcessStatusID(TpdFlowDoc::psClosed);
        r.SetCurrencyId(rub);
        r.SetSumma(sum);
        r.SetBankReestrID(reestr.GetID());
        // Both requests point to one money document that is merely imported. That alone would
        // allow the reopening, so the refusal below can come only from the register.
        r.SetDocID(money);
        r.Save();
        requests << r.GetID();
    }
    // The totals are taken by a register object created from the ID after the requests were saved:
    // 100.5 + 20.25 = 120.75.
    std::unique_ptr<TpdBankReestr> held(TPDObject::CreateById<TpdBankReestr>(session, reestr.GetID()));
    held->RecalcTotals();
    EXPECT_EQ(held->KolPT(), 2);
    EXPECT_DOUBLE_EQ(held->SummaPT(), 120.75);
    // This register is not saved; it asks whether the number 7 of the stored one may be used
    // again.
    TpdBankReestr other(session);
    other.SetNum(7);
    EXPECT_TRUE(other.IsNumTaken()) << "register numbers are unique";

    TpdBankPdDocPT r(session);
    r.Load(requests.first());
    EXPECT_EQ(errorOf([&] { r.Open(); }),
              QStringLiteral("Возобновление работы невозможно. Платежное требование включено в реестр!"))
        << "even though its money document would allow it";
    EXPECT_EQ(rows(QStringLiteral("fin_money_doc"), QStringLiteral("money_doc_id = %1").arg(money)), 1);

    held->Delete();
    // The condition 0=0 holds for any row, so this counts the whole table.
    EXPECT_EQ(rows(QStringLiteral("bank_reestr"), QStringLiteral("0=0")), 0);
    EXPECT_EQ(rows(QStringLiteral("bank_pd_doc"), QStringLiteral("coalesce(bank_reestr_id, 0) = 0")), 2)
        << "the requests stay, free for another register";
    // The request changed in the database when its register was deleted, so it is read again
    // before the second attempt to open it.
    session->ClearCache();
    r.Load(requests.first());
    r.Open();
    EXPECT_EQ(r.ProcessStatusID(), TpdFlowDoc::psInWork);
}

// Choosing a conversion currency sets the rate to 1 while there is none, but leaves a rate already
// entered. The type and language names are matched without regard to case, and the print key is
// built from the two choices.
TEST_F(BankPdDoc, CurrencyOrderRulesNamesAndPrintKey)
{
    TpdBankPdDocCur o(session);
    o.SetCurrencyKonvID(usd);
    EXPECT_DOUBLE_EQ(o.KursKonv(), 1) << "a conversion needs a rate";
    o.SetKursKonv(2.5);
    o.SetCurrencyKonvID(rub);
    EXPECT_DOUBLE_EQ(o.KursKonv(), 2.5);

    o.SetDocTypeName(QStringLiteral("C ПОКУПКОЙ"));
    EXPECT_EQ(o.DocType(), 3) << "Latin C in capitals";
    // The first letter looks like the one above but is Cyrillic, so the name is not found and the
    // type set before stays. The next call uses the Latin letter and is accepted.
    o.SetDocTypeName(QStringLiteral("С ПРОДАЖЕЙ(СВОБ.)"));
    EXPECT_EQ(o.DocType(), 3) << "a Cyrillic С is no name";
    o.SetDocTypeName(QStringLiteral("c продажей(своб.)"));
    o.SetDocLangName(QStringLiteral("РУС."));
    EXPECT_EQ(o.GetPrintKey(), QStringLiteral("1 0"));

    TpdPeople person(session);
    person.SetName(QStringLiteral("Иванов"));
    person.SetDocType(QStringLiteral("Паспорт"));
    person.SetPassport(QStringLiteral("MP1234567"));
    person.SetDocIssue(QStringLiteral("РОВД"));
    person.SetDocDat(dt::encodeDate(2015, 6, 1));
    person.Save();
    TpdEmployes employee(session);
    employee.SetPeopleID(person.GetID());
    employee.Save();
    // The employee holds just the ID of the person, so filling Info1 to Info4 means following that
    // ID to the person's document: its kind, number, issuer and date. Both must be saved before
    // this call.
    o.SetMolCurId(employee.GetID());
    EXPECT_EQ(QStringList({o.Info1(), o.Info2(), o.Info3(), o.Info4()}),
              QStringList({QStringLiteral("Паспорт"), QStringLiteral("MP1234567"), QStringLiteral("РОВД"),
                           QStringLiteral("01.06.2015")}));
}

// AssignAsNew has to bring over the detail rows as well as the fields, and the copy's rows must be
// its own: deleting the copy takes its rows and its order.
TEST_F(BankPdDoc, CopyingACurrencyOrderCopiesItsDealPassportAndDeletingRemovesIt)
{
    TpdBankPdDocCur o(session);
    o.SetCurrencyId(usd);
    o.SetSumma(500);
    o.SetDocType(4);
    for (auto [num, amount] : {std::pair{"ПС-1", 300.0}, std::pair{"ПС-2", 200.0}}) {
        TpdBankPdDocCurDetails *row = o.DetailList()->New();
        row->SetPsNumber(QString::fromUtf8(num));
        row->SetPsDate(dt::encodeDate(2024, 3, 1));
        row->SetGoodsCode(QStringLiteral("10100"));
        row->SetAmount(amount);
        row->SetPaymentCode(QStringLiteral("20200"));
    }
    o.Save();
    EXPECT_EQ(rows(QStringLiteral("bank_pd_doc_details"), QStringLiteral("pd_doc_id = %1").arg(o.GetID())), 2)
        << "a new order is written before its rows";

    TpdEmployes clerk(session);
    clerk.SetTabNum(QStringLiteral("7"));
    clerk.Save();
    ASSERT_NE(clerk.GetID(), 0);
    // Set before the copy is made, because AssignAsNew and Save are where the copy gets its MolId.
    ASSERT_TRUE(SetCurrentMol(session, &clerk));
    session->ClearCache();
    // The source is a fresh object whose rows were not filled in by this test, so copying has to
    // get them from the database.
    std::unique_ptr<TpdBankPdDocCur> source(TPDObject::CreateById<TpdBankPdDocCur>(session, o.GetID()));
    TpdBankPdDocCur copy(session);
    copy.AssignAsNew(source.get());
    copy.Save();
    ASSERT_NE(copy.GetID(), o.GetID());
    EXPECT_EQ(copy.DocType(), 4);
    EXPECT_EQ(copy.MolId(), clerk.GetID()) << "the copy is entered by the current user's person";
    TpdEmployes nobody(session);
    SetCurrentMol(session, &nobody);
    // The inner query orders by row ID, so the text also shows that the copied rows keep the
    // sequence of the source. The cast drops the decimals of the amounts.
    EXPECT_EQ(value(QStringLiteral("select list(ps_number || ':' || cast(amount as integer), ',') from "
                                   "(select ps_number, amount from bank_pd_doc_details where pd_doc_id = %1 "
                                   "order by bank_pd_doc_details_id)")
                        .arg(copy.GetID()))
                  .toString(),
              QStringLiteral("ПС-1:300,ПС-2:200"));
    EXPECT_EQ(rows(QStringLiteral("bank_pd_doc_details"), QStringLiteral("pd_doc_id = %1").arg(o.GetID())), 2)
        << "the source keeps its rows";

    copy.Delete();
    EXPECT_EQ(rows(QStringLiteral("bank_pd_doc_details"), QStringLiteral("pd_doc_id = %1").arg(copy.GetID())), 0);
    EXPECT_EQ(rows(QStringLiteral("bank_pd_doc"), QStringLiteral("pd_doc_id = %1").arg(copy.GetID())), 0);
}

} // namespace
