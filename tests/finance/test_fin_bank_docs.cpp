// The bank kinds of the money document on Firebird: the outgoing statement's
// lines closing into debt records, the bank document's turnover rows, the
// debt link of a line, the correspondent account and the salary's sum.
#include "error_of.h"
#include "fin_money_fixture.h"
#include "fin_pd_bank_docs.h"
#include "fin_pd_kassa.h"

namespace {

using finfx::MoneyTest;

// Saves bank documents with incoming and outgoing lines and checks what they leave behind in the
// debt records and the account's turnover. statement() builds and stores a document of the wanted
// class, after which a test closes it, posts its turnover or links its lines to debts. Some
// results are read by plain SQL and others through fresh objects, with the session's cache cleared
// where stored data must be seen. The last test works on a cash document in memory and saves
// nothing.
class BankDocs : public MoneyTest
{
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        statementProcess = process(QStringLiteral("BS"));
        ownAcc = bankAcc(own, rub, QStringLiteral("40702810"));
    }
    // A saved statement of Doc's class with lines of (in, out).
    template <class Doc> std::unique_ptr<Doc> statement(const QList<std::pair<double, double>> &Lines)
    {
        // The template serves the bank document classes alike, as they share these setters. The
        // process and the number 17 matter to the tests: a debt record made on closing takes both
        // over, and one test looks a document up by that number.
        auto d = std::make_unique<Doc>(session);
        d->SetFlowProcessInID(statementProcess);
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        d->SetBankAccId(ownAcc);
        d->SetCurrencyId(rub);
        d->SetOrgId(buyer);
        d->SetDat(day(6));
        d->SetDatWire(day(6));
        d->SetNum(17);
        for (const auto &[in, out] : Lines) {
            // The document's list creates the line and keeps it, so the pointer must not be
            // deleted here. The line is of the document's own line class, which the tests rely on
            // when they cast it.
            TpdFinMoneyDocContract *l = d->MoneyDocContractList()->New();
            l->SetPsumIn(in);
            l->SetPsumOut(out);
        }
        d->Save();
        return d;
    }
    int count(const QString &Sql) { return value(Sql).toInt(); }

    TObjectID statementProcess = 0, ownAcc = 0;
};

TEST_F(BankDocs, ALinePaidWithoutAnInvoiceMakesItsOwnDebtRecordOnce)
{
    std::unique_ptr<TpdBankSrc> d = statement<TpdBankSrc>({{50, 0}, {0, 50}});
    ASSERT_TRUE(d->Close());
    auto *lines = d->MoneyDocContractList();
    // The expected sides follow the lines: 50 in gives a debit record, 50 out a credit one.
    const QList<TTypeDK> sides = {tdkDebet, tdkCredit};
    for (int i = 0; i < 2; ++i) {
        auto *line = static_cast<TpdBankSrcContract *>(lines->Items(i));
        ASSERT_NE(line->MoneyControlId(), 0);
        std::unique_ptr<TpdMoneyControl> r(record(line->MoneyControlId()));
        EXPECT_EQ(r->TypeDK(), sides.at(i));
        // Without an invoice there is no invoiced amount, so the record is made with zero and
        // exists to carry the payment.
        EXPECT_DOUBLE_EQ(r->PsumAccount(), 0);
        EXPECT_EQ(r->OrgID(), buyer);
        EXPECT_EQ(r->NumDoc(), QStringLiteral("17"));
        EXPECT_EQ(r->FlowProcessInId(), statementProcess);
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from money_control")), 2);
    // Stored with the document: read afresh, the lines keep their records.
    session->ClearCache();
    // A second object stands for a later session of work. Had the link not been stored with the
    // lines, closing again would find them unlinked and make two more records.
    std::unique_ptr<TpdBankSrc> back(TPDObject::CreateById<TpdBankSrc>(session, d->GetID()));
    back->Open();
    ASSERT_TRUE(back->Close());
    EXPECT_EQ(count(QStringLiteral("select count(*) from money_control")), 2);
}

TEST_F(BankDocs, ALineWithoutAmountStopsTheCloseAndUndoesTheRecordsBeforeIt)
{
    // The good line stands first on purpose: its record is already made when the empty line stops
    // the close, so there is something to take back.
    std::unique_ptr<TpdBankSrc> d = statement<TpdBankSrc>({{50, 0}, {0, 0}});
    EXPECT_EQ(errorOf([&] { d->Close(); }), QStringLiteral("Не введено суммы"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from money_control")), 0);
    // The stored status must stay in work, so that the document can be corrected and closed again.
    EXPECT_EQ(count(QStringLiteral("select status from fin_money_doc where money_doc_id = ") + QString::number(d->GetID())),
              TpdFlowDoc::psInWork);
}

TEST_F(BankDocs, TheBankDocumentMovesItsAccountPerLineAndALineTakesItsRowAlong)
{
    std::unique_ptr<TpdBank> d = statement<TpdBank>({{120, 0}, {0, 45}});
    d->MakeMoneyOborot();
    // Both rows are joined into one text, larger income first, so a single comparison checks the
    // number of rows, their amounts and the account.
    EXPECT_EQ(value(QStringLiteral("select list(cast(psum_in as integer) || '/' || cast(psum_out as integer), ' ') from (select psum_in, psum_out from "
                                   "fin_money_oborot where pr_oborot = 1 and doc_id = ") +
                    QString::number(d->GetID()) + QStringLiteral(" and bank_racc_id = ") + QString::number(ownAcc) +
                    QStringLiteral(" order by psum_in desc)"))
                  .toString(),
              QStringLiteral("120/0 0/45"));
    // The account's balance just before a later document of the day counts them.
    TpdBank later(session);
    // The object is never saved. Its larger id alone places it after the stored document on the
    // same day, and LeaveDB then gives 120 - 45 = 75.
    later.SetID(d->GetID() + 1000);
    later.SetBankAccId(ownAcc);
    later.SetDatWire(day(6));
    EXPECT_DOUBLE_EQ(later.LeaveDB(), 75);

    // Removing the line takes effect in the database with Save. Its turnover row has to go along,
    // or the account would keep 120 that no line explains.
    d->MoneyDocContractList()->DeleteAt(0);
    d->Save();
    EXPECT_EQ(count(QStringLiteral("select count(*) from fin_money_oborot where doc_id = ") + QString::number(d->GetID())), 1);
}

TEST_F(BankDocs, LinkingALineToADebtTakesItsContractAndRest)
{
    const TObjectID c = contract(buyer, QStringLiteral("12"));
    const TObjectID r = debt(tdkDebet, -300, buyer, rub, c);
    const TObjectID noCurrency = debt(tdkDebet, -10, buyer, rub);
    // The currency is removed behind the objects' back, so the cache has to be cleared before the
    // record is read again.
    exec(QStringLiteral("update money_control set currency_id = null where money_control_id = ") + QString::number(noCurrency));
    session->ClearCache();

    TpdBankSrc d(session);
    d.SetCurrencyId(rub);
    auto *line = static_cast<TpdBankSrcContract *>(d.MoneyDocContractList()->New());
    // Setting the debt is more than storing an id: the line also takes over the record's contract
    // and its open rest, with the sign of the debit record.
    line->SetMoneyControlId(r);
    EXPECT_DOUBLE_EQ(line->PsumMoneyControlIn(), -300);
    EXPECT_EQ(line->ContractId(), c);
    EXPECT_DOUBLE_EQ(line->SumSrc(), -300);
    // Unlinking clears the rest but keeps the contract, which may still be right for the payment.
    line->SetMoneyControlId(0);
    EXPECT_DOUBLE_EQ(line->PsumMoneyControlIn(), 0);
    EXPECT_EQ(line->ContractId(), c);
    // Without a currency the rest cannot be brought into the document's currency, so the sum is 0
    // and no error is raised.
    line->SetMoneyControlId(noCurrency);
    EXPECT_DOUBLE_EQ(line->SumSrc(), 0);
}

TEST_F(BankDocs, TheRecordFindsTheOtherLinesThatPayItNewestFirst)
{
    const TObjectID r = debt(tdkDebet, -300, buyer, rub);
    QList<TObjectID> lines;
    for (int i = 0; i < 3; ++i) {
        // Each round makes a document of its own with one line. The second Save stores the link,
        // and the ids grow from round to round, which gives "newest" its meaning below.
        std::unique_ptr<TpdBankSrc> d = statement<TpdBankSrc>({{50, 0}});
        auto *line = static_cast<TpdBankSrcContract *>(d->MoneyDocContractList()->Items(0));
        line->SetMoneyControlId(r);
        d->Save();
        lines << line->GetID();
    }
    // The last argument is the line to leave out, here the newest, so the other two remain in
    // falling order of id.
    std::unique_ptr<TpdBankSrcContractList> others(
        TpdBankSrcContractList::CreateByMoneyControl(nullptr, session, r, lines.at(2)));
    ASSERT_EQ(others->Count(), 2);
    EXPECT_EQ(others->Items(0)->GetID(), lines.at(1));
    EXPECT_EQ(others->Items(1)->GetID(), lines.at(0));
    // A 0 as the line to leave out excludes nothing, and the newest line itself is found.
    std::unique_ptr<TpdBankSrcContract> last(TpdBankSrcContract::CreateLastByMoneyControl(nullptr, session, r, 0));
    EXPECT_EQ(last->GetID(), lines.at(2));
    std::unique_ptr<TpdBankSrcContract> none(
        TpdBankSrcContract::CreateLastByMoneyControl(nullptr, session, debt(tdkDebet, -5, buyer, rub), 0));
    // A debt nobody pays gives an empty object with id 0, not a null pointer.
    EXPECT_EQ(none->GetID(), 0);
}

TEST_F(BankDocs, TheCorrespondentStatementIsFoundByNumberAndKeepsItsAccount)
{
    const TObjectID acc = account(QStringLiteral("62.1"));
    std::unique_ptr<TpdBankDK> d = statement<TpdBankDK>({{10, 0}});
    d->SetBalanceArticleId(acc);
    auto *line = static_cast<TpdBankDKContract *>(d->MoneyDocContractList()->Items(0));
    // The line is given its account by code, and the setter looks up the id.
    line->SetBalanceArticleKod(QStringLiteral("62.1"));
    d->Save();
    EXPECT_EQ(line->BalanceArticleId(), acc);
    // An unknown code leaves the account that was set before, so a typing error does not clear it.
    line->SetBalanceArticleKod(QStringLiteral("нет"));
    EXPECT_EQ(line->BalanceArticleId(), acc);

    session->ClearCache();
    TpdBankDK found(session);
    EXPECT_TRUE(found.LoadByKodValue(QStringLiteral("17")));
    EXPECT_EQ(found.GetID(), d->GetID());
    EXPECT_EQ(found.BalanceArticleId(), acc);
    EXPECT_EQ(static_cast<TpdBankDKContract *>(found.MoneyDocContractList()->Items(0))->BalanceArticleId(), acc);
    // Read into the same object, another statement brings its own lines.
    std::unique_ptr<TpdBankDK> second = statement<TpdBankDK>({{1, 0}, {2, 0}});
    // The object already holds one line from the first statement. Load must replace that list: two
    // lines are expected, not three.
    found.Load(second->GetID());
    EXPECT_EQ(found.MoneyDocContractList()->Count(), 2);
    TpdBankDK none(session);
    EXPECT_FALSE(none.LoadByKodValue(QStringLiteral("18")));
    // A text that is no number is simply not found; it must not end in a conversion error,
    // although the number is stored as a number.
    EXPECT_FALSE(none.LoadByKodValue(QStringLiteral("семнадцать")));
}

TEST_F(BankDocs, TheSalaryTakesItsSumFromTheIncomingOrElseTheOutgoingLines)
{
    struct Case
    {
        QList<std::pair<double, double>> Lines;
        double Psum;
    };
    // Income comes first: 10 + 20 = 30. Without any, the outgoing lines count, 5 + 7 = 12. In the
    // mixed case the 3 received wins and the 5 paid out is ignored, neither added nor subtracted.
    for (const Case &c : {Case{{{10, 0}, {20, 0}}, 30}, Case{{{0, 5}, {0, 7}}, 12}, Case{{{0, 5}, {3, 0}}, 3}}) {
        TpdFinKassa k(session);
        for (const auto &[in, out] : c.Lines) {
            TpdFinMoneyDocContract *l = k.MoneyDocContractList()->New();
            l->SetPsumIn(in);
            l->SetPsumOut(out);
        }
        k.SetPsumFromLines();
        EXPECT_DOUBLE_EQ(k.Psum(), c.Psum);
        // Setting the document's date moves the posting date along, so both agree without a second
        // call.
        k.SetDat(day(8));
        EXPECT_DOUBLE_EQ(k.DatWire(), day(8));
    }
}

} // namespace
