// The kinds of the allocation document on Firebird: the sign of the cash
// amount, bank accounts, card checks, the transfer, conversions and moves,
// and the cash balance after a document.
#include "error_of.h"
#include "fin_alloc_fixture.h"
#include "fin_settings.h"
#include "refbooks_constants.h"

namespace {

using finfx::AllocTest;

// Puts one amount, account or cash balance through the different kinds of money document and
// checks what comes out. A test builds its documents with the fixture's helpers on a shared
// session, drives them through setters and then reads the getters, a copy reread by id, or the
// tables through SQL. Balances and debts count stored documents, so what should count is saved
// first, and ClearCache comes before a reread. Rates, accounts and settings are in place before
// the call that looks them up.
class AllocKinds : public AllocTest
{
};

TEST_F(AllocKinds, EachKindSignsTheCashAmountByItsDirection)
{
    struct Case
    {
        const char *kind;
        std::unique_ptr<TpdFinMoneyDoc2> d;
        int direction;
        double psumDoc;
    };
    // The two expected columns are independent. Direction 2 goes with a negative amount in each
    // row that has it, but the move between persons reports direction 1 and still gives -100, so
    // the sign can't be worked out from the direction.
    Case cases[] = {
        {"receipt", std::make_unique<TpdFinMoneyDoc2>(session), 1, 100},
        {"payout", std::make_unique<TpdFinMoneyDoc2Out>(session), 2, -100},
        {"payout of goods", std::make_unique<TpdFinMoneyDoc2OutTov>(session), 2, -100},
        {"bank statement", std::make_unique<TpdFinMoneyDoc2Bank>(session), 1, 100},
        {"bank credit", std::make_unique<TpdFinMoneyDoc2BankCredit>(session), 2, -100},
        {"card checks", std::make_unique<TpdFinMoneyDoc2CrCheck>(session), 1, 100},
        {"transfer", std::make_unique<TpdFinMoneyDoc2Transfer>(session), 1, 100},
        {"conversion", std::make_unique<TpdFinMoneyConv>(session), 2, -100},
        {"move between persons", std::make_unique<TpdFinMoneyConvMol>(session), 1, -100},
    };
    // By reference, because a Case owns its document through a unique_ptr and can't be copied.
    for (Case &c : cases) {
        SCOPED_TRACE(c.kind);
        initDoc(c.d.get(), QStringLiteral("F"), 1, 100, 5);
        c.d->CalcSums();
        EXPECT_EQ(c.d->GetDirection(), c.direction);
        EXPECT_DOUBLE_EQ(c.d->PsumDoc(), c.psumDoc);
        // Run on an amount that already has its sign: a recalculation that negated the present
        // value would turn -100 into 100 here.
        c.d->UpdatePsumDoc();
        EXPECT_DOUBLE_EQ(c.d->PsumDoc(), c.psumDoc) << "one sign rule";
    }
}

TEST_F(AllocKinds, CardChecksTakeTheBankCommissionAndLeaveNothingFree)
{
    std::unique_ptr<TpdFinMoneyDoc2CrCheck> d = doc<TpdFinMoneyDoc2CrCheck>(QStringLiteral("F"), 1, 1000);
    TpdFinMoneyLine2Org *l = d->NewLine();
    l->SetPsumIn(1000);
    // The commission comes after the line is filled, so it has to reach a line that already
    // exists: 2 percent of 1000 is 20, which leaves 980, on the document and on its line alike.
    d->SetBankCom(2);
    EXPECT_DOUBLE_EQ(d->PSumBankCom(), 20);
    EXPECT_DOUBLE_EQ(d->PSumIn(), 980);
    EXPECT_DOUBLE_EQ(l->PsumBankPercent(), 20);
    EXPECT_DOUBLE_EQ(l->PSumOst(), 980) << "the line's net amount";
    EXPECT_DOUBLE_EQ(d->GetPsumFree(), 0);
    d->Save();
    session->ClearCache();
    std::unique_ptr<TpdFinMoneyDoc2CrCheck> read(TPDObject::CreateById<TpdFinMoneyDoc2CrCheck>(session, d->GetID()));
    EXPECT_DOUBLE_EQ(read->BankCom(), 2);
    EXPECT_DOUBLE_EQ(read->PSumBankCom(), 20);

    // The commission line of the entry: the commission article, a negative amount.
    TpdArticle kom(session);
    kom.SetKod(QStringLiteral("КОМ"));
    kom.SetName(QStringLiteral("Комиссия"));
    kom.Save();
    // The setting has to name the article before AddNdsLine runs, because the new line takes its
    // text from the article's name. The card line stays at index 0 and the commission arrives at
    // index 1.
    SetArticleBankKom(session, &kom);
    read->Lines()->SetCurrentIndex(0);
    read->AddNdsLine(true);
    ASSERT_EQ(read->Lines()->Count(), 2);
    EXPECT_DOUBLE_EQ(read->CommissionLineSum(), -20);
    EXPECT_EQ(static_cast<TpdFinMoneyLine2Org *>(read->Lines()->Items(1))->Info(), QStringLiteral("Комиссия"));
}

TEST_F(AllocKinds, TheBankStatementKeepsItsAccountsInStepWithCurrencyAndParties)
{
    const TObjectID ownRub = bankAcc(own, rub, QStringLiteral("40702810")), ownUsd = bankAcc(own, usd, QStringLiteral("40702840"));
    const TObjectID other = org(QStringLiteral("B2"));
    const TObjectID buyerRub = bankAcc(buyer, rub, QStringLiteral("111")), otherRub = bankAcc(other, rub, QStringLiteral("222"));
    std::unique_ptr<TpdFinMoneyDoc2Bank> d = doc<TpdFinMoneyDoc2Bank>(QStringLiteral("F"), 1, 100);
    d->SetOrgSobstvID(own);
    d->SetBankAccId(ownRub);
    d->SetBankAccOrgId(buyerRub);
    EXPECT_EQ(d->OrgId(), buyer) << "the counterparty of the account";

    d->SetCurrencyId(usd);
    EXPECT_EQ(d->BankAccId(), ownUsd) << "the own account in the new currency";
    d->SetCurrencyId(rub);
    EXPECT_EQ(d->BankAccId(), ownRub);
    const TObjectID eur = currency(QStringLiteral("EUR"));
    d->SetCurrencyId(eur);
    EXPECT_EQ(d->BankAccId(), 0) << "no own account in EUR";
    // Back to the currency of the counterparties' accounts, so that from here on the party alone
    // changes.
    d->SetCurrencyId(rub);

    d->SetOrgId(other);
    EXPECT_EQ(d->BankAccOrgId(), otherRub) << "the new counterparty's account";
    d->SetOrgId(buyer);
    EXPECT_EQ(d->BankAccOrgId(), buyerRub);
    const TObjectID third = org(QStringLiteral("B3"));
    // A party without an account clears the account and has to keep itself. Since an account also
    // determines its party, clearing it must not reset OrgId on the way back.
    d->SetOrgId(third);
    EXPECT_EQ(d->BankAccOrgId(), 0);
    EXPECT_EQ(d->OrgId(), third);
}

// The transfer takes over its parent's debts when it is saved, in one step:
// the debts stay paid, now by the transfer's lines.
TEST_F(AllocKinds, ATransferMovesItsParentsDebtLinksWhenSaved)
{
    const TObjectID c = rubContract(QStringLiteral("1"));
    const TObjectID first = invoiceDebt(c, 100), second = invoiceDebt(c, 200);
    std::unique_ptr<TpdFinMoneyDoc2> parent = doc<TpdFinMoneyDoc2>(QStringLiteral("T"), 1, 300);
    payLine(parent.get(), first);
    payLine(parent.get(), second);
    parent->Save();
    session->Commit();

    // Created with amount 0 and distribution F, so the 300 and the T seen below can have come from
    // the parent alone.
    std::unique_ptr<TpdFinMoneyDoc2Transfer> t = doc<TpdFinMoneyDoc2Transfer>(QStringLiteral("F"), 1, 0);
    t->SetMoneyDocParentId(parent->GetID());
    EXPECT_DOUBLE_EQ(t->Psum(), 300);
    EXPECT_EQ(t->Distrib(), QStringLiteral("T"));
    // Counts lines that still have a link, not lines as such: the parent keeps its lines after the
    // save and loses just their money_control_id.
    EXPECT_EQ(count(QStringLiteral("fin_money_doc_contract"),
                    QStringLiteral("money_doc_id = %1 and money_control_id is not null").arg(parent->GetID())),
              2)
        << "nothing changes before the transfer is saved";
    t->Save();
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("fin_money_doc_contract"),
                    QStringLiteral("money_doc_id = %1 and money_control_id is not null").arg(parent->GetID())),
              0);
    EXPECT_EQ(value(QStringLiteral("select distrib from fin_money_doc where money_doc_id = %1").arg(parent->GetID()))
                  .toString(),
              QStringLiteral("F"));
    EXPECT_EQ(count(QStringLiteral("fin_money_doc_contract"),
                    QStringLiteral("money_doc_id = %1 and money_control_id is not null").arg(t->GetID())),
              2);
    // A balance of 0 shows that the debt is paid once. If the parent's line still counted beside
    // the transfer's, the first debt would be overpaid by 100; if neither counted, 100 would be
    // owed again.
    EXPECT_DOUBLE_EQ(rest(first), 0);
    EXPECT_DOUBLE_EQ(rest(second), 0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sum(psum_in) from fin_money_doc_contract where money_doc_id = %1")
                               .arg(parent->GetID()))
                         .toDouble(),
                     300)
        << "the parent's lines keep their amounts";
    // A repeated save has to find nothing left to take over, otherwise the transfer would end up
    // with more than its two lines.
    t->Save();
    EXPECT_EQ(count(QStringLiteral("fin_money_doc_contract"), QStringLiteral("money_doc_id = %1").arg(t->GetID())), 2)
        << "taken over once";
}

// Follows the arriving amount as currencies and rates change. It is the amount times the source
// rate over the target rate: 100 * 30 / 40 = 75.
TEST_F(AllocKinds, AConversionGivesTheArrivingAmountAtTheCrossRate)
{
    rate(usd, 1, 30);
    TpdCurrency euro(session);
    euro.SetKod(QStringLiteral("EUR"));
    euro.SetRoundTo(2);
    euro.Save();
    const TObjectID eur = euro.GetID();
    rate(eur, 1, 40);
    std::unique_ptr<TpdFinMoneyConv> d = doc<TpdFinMoneyConv>(QStringLiteral("F"), 0, 0);
    d->SetCurrencyId(usd);
    EXPECT_DOUBLE_EQ(d->Course(), 30);
    d->SetCurrToID(eur);
    EXPECT_DOUBLE_EQ(d->CourseTo(), 40) << "the target's rate of the document date";
    d->SetPsum(100);
    EXPECT_DOUBLE_EQ(d->PsumNds(), 75);
    // The target rate is a divisor, so at 0 the cross rate and the arriving amount become 0
    // instead of dividing by it.
    d->SetCourseTo(0);
    EXPECT_DOUBLE_EQ(d->CrossCourse(), 0);
    EXPECT_DOUBLE_EQ(d->PsumNds(), 0);
    // Choosing roubles replaces the zero rate by 1 and brings the amount back without a new
    // SetPsum: 100 * 30 / 1 = 3000.
    d->SetCurrToID(rub);
    EXPECT_DOUBLE_EQ(d->CourseTo(), 1);
    EXPECT_DOUBLE_EQ(d->PsumNds(), 3000);
    d->Save();
    session->ClearCache();
    std::unique_ptr<TpdFinMoneyConv> read(TPDObject::CreateById<TpdFinMoneyConv>(session, d->GetID()));
    EXPECT_DOUBLE_EQ(read->PsumNds(), 3000) << "psum_nds holds the arriving amount";
    EXPECT_EQ(read->CurrToID(), rub);

    // Imported: reopened only by a list that holds it.
    exec(QStringLiteral("update fin_money_doc set status = 5 where money_doc_id = %1").arg(d->GetID()));
    // The status was written by SQL behind the loaded objects, so a cached document could still
    // show the old one.
    session->ClearCache();
    std::unique_ptr<TpdFinMoneyConv> imported(TPDObject::CreateById<TpdFinMoneyConv>(session, d->GetID()));
    EXPECT_EQ(errorOf([&] { imported->CanOpen(); }),
              QStringLiteral("Данный документ импортирован. Возобновление работы не возможно."));
}

TEST_F(AllocKinds, TheCashAfterADocumentStartsFromTheLastClosedReport)
{
    const TObjectID cashier = employee(QStringLiteral("Кассир"));
    auto cashDoc = [&](int Day, double Sum, bool Out, qint64 Status) {
        std::unique_ptr<TpdFinMoneyDoc2> d = Out ? std::unique_ptr<TpdFinMoneyDoc2>(std::make_unique<TpdFinMoneyDoc2Out>(session))
                                                 : std::make_unique<TpdFinMoneyDoc2>(session);
        d->SetMolTgtId(cashier);
        initDoc(d.get(), QStringLiteral("F"), 0, Sum, Day);
        d->CalcSums();
        // Writes the status directly instead of calling Close, so a document can be put in either
        // state the sum has to tell apart.
        d->SetProcessStatusID(Status);
        d->Save();
        return d;
    };
    // A closed report to the 3rd with a rest of 1000.
    TpdFinKassirDoc report(session);
    report.SetCurrencyId(rub);
    report.SetMolId(cashier);
    report.SetDatBeg(day(1));
    report.SetDat(day(3));
    report.SetProcessStatusID(TpdFlowDoc::psClosed);
    report.Save();
    auto *line = static_cast<TpdFinKassirLine *>(report.Lines()->New());
    line->SetCurrencyId(rub);
    line->SetPsumCurrOut(1000);
    report.Save();
    cashDoc(2, 999, false, TpdFlowDoc::psClosed); // in the report's period: already in its rest
    cashDoc(4, 100, false, TpdFlowDoc::psClosed);
    cashDoc(5, 30, true, TpdFlowDoc::psClosed);
    cashDoc(6, 7, false, TpdFlowDoc::psInWork);
    std::unique_ptr<TpdFinMoneyDoc2> self = cashDoc(6, 50, true, TpdFlowDoc::psInWork);
    // The sum is 1027. The 7 is on the same day as the document and still counts, although it is
    // in work.
    EXPECT_DOUBLE_EQ(self->CalcSumInKassa(), 1000 + 100 - 30 + 7 - 50);
    // With the setting on, the 7 in work drops out and 1027 becomes 1020. The document's own -50
    // stays in, although it is in work as well.
    SetOstByStatus(session, true);
    EXPECT_DOUBLE_EQ(self->CalcSumInKassa(), 1000 + 100 - 30 - 50) << "only closed documents count";
}

// The balance a new account asks for is worked out when it is read, so it
// counts what was saved in between; a value written stands, and a statement
// read from the database asks for none.
TEST_F(AllocKinds, TheBankBalanceIsWorkedOutWhenRead)
{
    const TObjectID ownRub = bankAcc(own, rub, QStringLiteral("40702810"));
    auto bankDoc = [&](int Day, double Sum) {
        std::unique_ptr<TpdFinMoneyDoc2Bank> d = doc<TpdFinMoneyDoc2Bank>(QStringLiteral("F"), 1, Sum, Day);
        d->SetBankAccId(ownRub);
        d->CalcSums();
        d->Save();
        return d;
    };
    bankDoc(2, 100);
    std::unique_ptr<TpdFinMoneyDoc2Bank> d = doc<TpdFinMoneyDoc2Bank>(QStringLiteral("F"), 1, 50, 6);
    d->SetBankAccId(ownRub);
    bankDoc(4, 30);
    // This document has not been saved, so its own 50 comes from the object, while the 100 and the
    // 30 come from stored statements.
    EXPECT_DOUBLE_EQ(d->SumInKassa(), 100 + 30 + 50);
    bankDoc(5, 20);
    EXPECT_DOUBLE_EQ(d->SumInKassa(), 180) << "worked out once, on the first read";
    // Calling the calculation directly bypasses the value kept from the first read and picks up
    // the 20: 100 + 30 + 20 + 50 = 200.
    EXPECT_DOUBLE_EQ(d->CalcSumInKassa(), 200);

    std::unique_ptr<TpdFinMoneyDoc2Bank> written = doc<TpdFinMoneyDoc2Bank>(QStringLiteral("F"), 1, 50, 6);
    written->SetBankAccId(ownRub);
    // Written while the balance asked for by SetBankAccId is still pending, so the write has to
    // cancel that request too; otherwise the next read would replace the 7.
    written->SetSumInKassa(7);
    EXPECT_DOUBLE_EQ(written->SumInKassa(), 7) << "a value written stands";

    d->Save();
    session->ClearCache();
    std::unique_ptr<TpdFinMoneyDoc2Bank> read(TPDObject::CreateById<TpdFinMoneyDoc2Bank>(session, d->GetID()));
    EXPECT_EQ(read->BankAccId(), ownRub);
    EXPECT_DOUBLE_EQ(read->SumInKassa(), 0);
}

TEST_F(AllocKinds, AMoveTakesTheCashOfThePersonFromTheScript)
{
    const TObjectID cashier = employee(QStringLiteral("Кассир"));
    for (double sum : {100.0, 40.0}) {
        std::unique_ptr<TpdFinMoneyDoc2> d = std::make_unique<TpdFinMoneyDoc2>(session);
        d->SetMolTgtId(cashier);
        initDoc(d.get(), QStringLiteral("F"), 0, sum, 3);
        d->CalcSums();
        d->SetProcessStatusID(TpdFlowDoc::psClosed);
        d->Save();
    }
    std::unique_ptr<TpdFinMoneyConvMol> move = std::make_unique<TpdFinMoneyConvMol>(session);
    move->SetMolTgtId(cashier);
    initDoc(move.get(), QStringLiteral("F"), 0, 10, 4);
    // 100 + 40 = 140, both closed on the 3rd. The move's own 10 is not part of it, unlike in the
    // cash and bank balances above, where the document's own amount counts.
    EXPECT_DOUBLE_EQ(move->CalcSumInKassa(), 140);
}

} // namespace
