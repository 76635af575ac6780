// Bank statements and their lines on a real database: one side per line,
// national equivalents at the statement date's rate, the chained opening
// balance, the export marks, and loose lines made from payment orders.
#include "bank_fixture.h"
#include "bank_dm_sql_money_doc.h"
#include "fin_pd_bank_serv.h"
#include "fin_pd_money_doc2_kinds.h"
#include "fin_pd_money_doc.h"
#include "fin_settings.h"
#include "sprstd_pd_currency_kurs.h"
#include "sql_recording_driver.h"

namespace {

using bankfx::BankTest;

// The tests change statement objects in memory and read the tables back with raw SQL, so a value
// that changed only in the object does not pass as saved. These helpers build on the session,
// currencies and accounts that the base fixture provides.
class BankStatement : public BankTest
{
protected:
    // Sets both sides one after the other, which works only while at least one of them is zero: a
    // line refuses a second non-zero amount. The line is created through the statement's own
    // collection, so callers use the pointer while Doc lives and do not delete it.
    TpdBankMoneyLine *line(TpdBankMoneyDoc *Doc, double In, double Out = 0)
    {
        auto *l = static_cast<TpdBankMoneyLine *>(Doc->Lines()->New());
        l->SetPsumObDt(In);
        l->SetPsumObKt(Out);
        return l;
    }
    std::unique_ptr<TpdBankMoneyDoc> reload(TObjectID ID)
    {
        // The cache is emptied first so that the new object is built from the stored rows and not
        // from what earlier objects left behind. The caller owns the result.
        session->ClearCache();
        return std::unique_ptr<TpdBankMoneyDoc>(TPDObject::CreateById<TpdBankMoneyDoc>(session, ID));
    }
    // A rate of Currency on a date of any month.
    void rateOn(TObjectID Currency, TDateTime Date, double Kurs)
    {
        TpdCurrencyKurs k(session);
        k.SetCurrencyID(Currency);
        k.SetDat(Date);
        k.SetKurs(Kurs);
        // With a coefficient of 1 the rate applies to a single unit, so 10 at a rate of 2.5 gives
        // 25.
        k.SetKoef(1);
        k.Save();
    }
    // A line made from a payment order, loose (in no statement).
    TObjectID looseLine(TObjectID Order, double Out)
    {
        // The order is the line's parent and no statement is set, which is what makes the line
        // loose. Currency and account match a statement on ownAcc, so AttachAllLines can pick it
        // up later.
        TpdBankMoneyLine l(session);
        l.SetParentID(Order);
        l.SetCurrencyID(rub);
        l.SetBankAccId(ownAcc);
        l.SetPsumObKt(Out);
        l.Save();
        return l.GetID();
    }
    QVariant cell(const QString &Column, TObjectID LineID)
    {
        // Column is pasted into the query as text, so an expression such as
        // coalesce(fin_money_bank_doc_id, 0) works as well as a plain column name.
        return value(QStringLiteral("select %1 from fin_money_bank_line where fin_money_bank_line_id = %2").arg(Column).arg(LineID));
    }
};

TEST_F(BankStatement, ALineCarriesMoneyInOrMoneyOutNeverBoth)
{
    std::unique_ptr<TpdBankMoneyDoc> doc(statement(ownAcc, 2));
    TpdBankMoneyLine *l = line(doc.get(), 100);
    EXPECT_DOUBLE_EQ(l->PsumDoc(), 100);
    EXPECT_EQ(errorOf([&] { l->SetPsumObKt(5); }), QStringLiteral("Не могут быть заполнены две суммы одновременно."));
    // The refused setter must leave nothing behind: neither the amount nor its national equivalent
    // may have changed when the error is raised, and the first side keeps its 100.
    EXPECT_DOUBLE_EQ(l->PsumObKt(), 0);
    EXPECT_DOUBLE_EQ(l->PsumObKtNde(), 0);
    EXPECT_DOUBLE_EQ(l->PsumObDt(), 100);
    // Zeroing the filled side is what frees the other one; the next setter would be refused
    // without it.
    l->SetPsumObDt(0);
    EXPECT_DOUBLE_EQ(l->PsumDoc(), 0);
    l->SetPsumObKt(5.555);
    EXPECT_DOUBLE_EQ(l->PsumObKt(), 5.56) << "rounded by the line's currency";
    EXPECT_DOUBLE_EQ(l->PsumDoc(), 5.56);
    EXPECT_EQ(l->CurrencyID(), rub) << "a line without currency takes the statement's";
}

TEST_F(BankStatement, NationalAmountsTakeTheRateOfTheStatementDate)
{
    const TObjectID acc = bankAcc(own, usd, QStringLiteral("BY00USD"));
    const TDateTime feb28 = dt::encodeDate(2024, 2, 28);
    // Two different rates tell the dates apart: 10 comes to 25 at the rate of 28 February and to
    // 30 at the rate of the statement's day.
    rateOn(usd, feb28, 2.5);
    rate(usd, 2, 3);
    std::unique_ptr<TpdBankMoneyDoc> doc(statement(acc, 2));
    ASSERT_EQ(doc->CurrencyId(), usd) << "the account brings its currency";
    TpdBankMoneyLine *l = static_cast<TpdBankMoneyLine *>(doc->Lines()->New());
    // The line's date is set before the amount, so it is already there to compete with the
    // statement's date when the amount is converted.
    l->SetDocDat(feb28);
    l->SetPsumObDt(10);
    EXPECT_DOUBLE_EQ(l->PsumObDtNde(), 30) << "the statement's date beats the line's";

    // No date is set on this statement, so only the line's date can lead to a rate: 10 at 2.5 is
    // 25.
    TpdBankMoneyDoc undated(session);
    undated.SetCurrencyId(usd);
    auto *u = static_cast<TpdBankMoneyLine *>(undated.Lines()->New());
    u->SetDocDat(feb28);
    u->SetPsumObKt(10);
    EXPECT_DOUBLE_EQ(u->PsumObKtNde(), 25) << "without a statement date, the line's";

    // This currency gets no rate row at all, unlike the next case, where a row exists but holds 0.
    // Both must leave the amount as it is; multiplying by 0 would wipe it out.
    const TObjectID eur = currency(QStringLiteral("EUR"));
    TpdBankMoneyDoc noRate(session);
    noRate.SetCurrencyId(eur);
    noRate.SetDat(day(2));
    auto *n = static_cast<TpdBankMoneyLine *>(noRate.Lines()->New());
    n->SetPsumObDt(12.34);
    EXPECT_DOUBLE_EQ(n->PsumObDtNde(), 12.34) << "no rate counts as 1";

    const TObjectID gbp = currency(QStringLiteral("GBP"));
    rate(gbp, 2, 0);
    TpdBankMoneyDoc zeroRate(session);
    zeroRate.SetCurrencyId(gbp);
    zeroRate.SetDat(day(2));
    auto *z = static_cast<TpdBankMoneyLine *>(zeroRate.Lines()->New());
    z->SetPsumObKt(7.5);
    EXPECT_DOUBLE_EQ(z->PsumObKtNde(), 7.5) << "a stored rate of 0 counts as 1";
}

TEST_F(BankStatement, TheOpeningBalanceIsThePreviousStatementsClosingBalance)
{
    const TObjectID other = account(QStringLiteral("51.2"));
    std::unique_ptr<TpdBankMoneyDoc> first(statement(ownAcc, 1));
    first->RecalcOstIn();
    EXPECT_DOUBLE_EQ(first->PsumOstIn(), 0) << "the first statement of an account";
    // From an opening balance of 0, 1200 in and 200 out close the statement at 1000, the figure
    // the next statement must open with.
    line(first.get(), 1200);
    line(first.get(), 0, 200);
    // A different balance account on the first statement proves that the chain follows the bank
    // account alone.
    first->SetBalArtId(other);
    first->CalcSums();
    EXPECT_DOUBLE_EQ(first->PsumOstOut(), 1000);
    // The next statement finds its predecessor in the database, so the closing balance has to be
    // stored before it is looked up.
    first->Save();

    // The statement of day 5 is created before that of day 3, so ids run against dates and a
    // search that followed ids would pick the wrong neighbour.
    std::unique_ptr<TpdBankMoneyDoc> third(statement(ownAcc, 5));
    std::unique_ptr<TpdBankMoneyDoc> second(statement(ownAcc, 3));
    second->RecalcOstIn();
    EXPECT_DOUBLE_EQ(second->PsumOstIn(), 1000) << "another balance account counts as well";
    EXPECT_DOUBLE_EQ(second->PsumOstInNde(), 1000);
    std::unique_ptr<TpdBankMoneyDoc> next(TpdBankMoneyDoc::CreateNext(session, second->GetID(), ownAcc, day(3)));
    EXPECT_EQ(next->GetID(), third->GetID());
    // The search includes the given day, so only the excluded id keeps the first statement from
    // finding itself. When nothing is found the result is an object without an id, not a null
    // pointer.
    std::unique_ptr<TpdBankMoneyDoc> self(TpdBankMoneyDoc::CreatePrevious(session, first->GetID(), ownAcc, day(1)));
    EXPECT_FALSE(self->HasID()) << "a statement is not its own predecessor";
}

TEST_F(BankStatement, TheStatementSqlNamesTheNeighbourOfTheAccount)
{
    // Oracle reads the same text under the session's date format.
    auto log = std::make_shared<testfx::RecordingLog>();
    // A second session speaks the Oracle dialect through a recording driver, so its SQL can be
    // compared without a server. The driver has to be in place before Connect.
    std::unique_ptr<TSDSession> ora(static_cast<TSDSession *>(TSDOraObjectFactory::Instance()->CreateSession()));
    ora->Params = {QStringLiteral("USER NAME=u"), QStringLiteral("PASSWORD=p"), QStringLiteral("REMOTE DATABASE=db")};
    ora->UseDriver([log] { return new testfx::RecordingDriver(log); });
    ora->Connect();
    TdmBankMoneyDoc fb(session), oracle(ora.get());
    for (TdmBankMoneyDoc *dm : {&fb, &oracle}) {
        // The previous statement is the latest date up to the bound, the next one the earliest
        // date from it. Both bounds include the day itself, so another statement of the same day
        // counts as a neighbour.
        for (auto [next, bound, pick] : {std::tuple{false, "<=", "max"}, std::tuple{true, ">=", "min"}}) {
            const QString b = QStringLiteral("dat %1 '03.03.2024'").arg(QLatin1String(bound));
            // Section 1 onward keeps everything after the first " where ", including the nested
            // one, so the selected columns are not compared. Document 5 is excluded in the inner
            // query too: otherwise its own date could be the maximum, and the outer query would
            // then find no row.
            EXPECT_EQ(dm->NearSQL(5, 7, day(3), next).section(QStringLiteral(" where "), 1),
                      QStringLiteral("bank_acc_id = 7 and %1 and fin_money_bank_doc_id <> 5 and dat = (select %2(dat) "
                                     "from fin_money_bank_doc where bank_acc_id = 7 and %1 and fin_money_bank_doc_id <> 5) "
                                     "order by fin_money_bank_doc_id")
                          .arg(b, QLatin1String(pick)))
                << (dm == &fb ? "Firebird " : "Oracle ") << pick;
        }
    }
    ora->Disconnect();
}

TEST_F(BankStatement, AnAccountBringsItsCurrencyAndBalanceAccountOnce)
{
    const TObjectID acc51 = account(QStringLiteral("51")), acc52 = account(QStringLiteral("52"));
    const TObjectID usdAcc = bankAcc(own, usd, QStringLiteral("BY00USD"));
    // Each own account gets its own balance account in the settings, so the checks below can tell
    // which account a value came from.
    for (auto [acc, bal] : {std::pair{ownAcc, acc51}, std::pair{usdAcc, acc52}}) {
        TpdBankServ s(session);
        s.SetBankAccId(acc);
        s.SetBalanceArticleId(bal);
        s.Save();
    }
    TpdBankMoneyDoc doc(session);
    doc.SetBankAccId(ownAcc);
    EXPECT_EQ(doc.BalArtId(), acc51);
    EXPECT_EQ(doc.CurrencyId(), rub);
    doc.SetBankAccId(usdAcc);
    EXPECT_EQ(doc.BalArtId(), acc51) << "a balance account once set stays";
    EXPECT_EQ(doc.CurrencyId(), usd) << "the currency follows the account";

    TpdBankMoneyDoc taken(session);
    // The fixture's account and the dollar account both belong to the own organisation, so the
    // choice is ambiguous and the account stays 0.
    taken.TakeOwnBankAcc();
    EXPECT_EQ(taken.BankAccId(), 0) << "two own accounts: none is taken";
}

TEST_F(BankStatement, TheExportMarkOfAllLinesMarksTheStatement)
{
    std::unique_ptr<TpdBankMoneyDoc> doc(statement(ownAcc, 2));
    TpdBankMoneyLine *a = line(doc.get(), 10);
    TpdBankMoneyLine *b = line(doc.get(), 20);
    // The export code is set while the line is still unmarked; once the mark is on, later changes
    // to it are ignored without an error.
    a->SetKodExp(QStringLiteral("62"));
    // Saving first gives the statement and its lines the rows that the marks are written to.
    doc->Save();
    a->SetIsExported(1);
    EXPECT_EQ(doc->IsExported(), 0);
    b->SetIsExported(1);
    EXPECT_EQ(doc->IsExported(), 1);
    // There was no further Save on the statement, so setting the last line's mark must itself have
    // stored the statement's mark.
    EXPECT_EQ(value(QStringLiteral("select is_exported from fin_money_bank_doc where fin_money_bank_doc_id = %1").arg(doc->GetID())).toInt(), 1);
    a->SetKodExp(QStringLiteral("60"));
    EXPECT_EQ(a->KodExp(), QStringLiteral("62")) << "an exported line keeps its export code";
    a->SetFinBalanceId(account(QStringLiteral("76")));
    EXPECT_EQ(a->KodExp(), QStringLiteral("62")) << "nor does a balance account change it";
    // Undoing one line also takes the mark off the whole statement, in the table as well, although
    // the other line stays exported.
    a->UndoExport();
    EXPECT_EQ(a->IsExported(), 0);
    EXPECT_EQ(cell(QStringLiteral("is_exported"), a->GetID()).toInt(), 0) << "the undone line is saved";
    EXPECT_EQ(value(QStringLiteral("select is_exported from fin_money_bank_doc where fin_money_bank_doc_id = %1").arg(doc->GetID())).toInt(), 0);
    a->SetFinBalanceId(account(QStringLiteral("60.1")));
    EXPECT_EQ(a->KodExp(), QStringLiteral("60.1")) << "a line no longer exported takes the account's code";
}

// Marks taken back anywhere, before or after the line marked last, keep the
// statement unmarked until every line carries the mark again.
TEST_F(BankStatement, AMarkTakenBackAnywhereKeepsTheStatementUnmarked)
{
    std::unique_ptr<TpdBankMoneyDoc> doc(statement(ownAcc, 2));
    TpdBankMoneyLine *l[4] = {line(doc.get(), 10), line(doc.get(), 20), line(doc.get(), 30), line(doc.get(), 40)};
    doc->Save();
    for (TpdBankMoneyLine *x : l)
        x->SetIsExported(1);
    ASSERT_EQ(doc->IsExported(), 1);
    struct Case
    {
        // Both are indexes into l: the line that loses its mark, and another line that is unmarked
        // and marked again meanwhile.
        int takenBack, markedAgain;
    };
    // The cases put the missing mark before the line marked last (0 and 3, 1 and 2) and after it
    // (3 and 1), so a check that looks only at the lines on one side would fail.
    for (const Case c : {Case{0, 3}, Case{3, 1}, Case{1, 2}}) {
        SCOPED_TRACE(c.takenBack);
        l[c.takenBack]->SetIsExported(0);
        EXPECT_EQ(doc->IsExported(), 0);
        // Marking another line again makes the statement work out its mark anew while takenBack is
        // still unmarked. The answer must stay 0.
        l[c.markedAgain]->SetIsExported(0);
        l[c.markedAgain]->SetIsExported(1);
        EXPECT_EQ(doc->IsExported(), 0) << "line " << c.takenBack << " is still unmarked";
        // This brings back the state with every line marked, which the next case starts from.
        l[c.takenBack]->SetIsExported(1);
        EXPECT_EQ(doc->IsExported(), 1);
        EXPECT_EQ(value(QStringLiteral("select is_exported from fin_money_bank_doc where fin_money_bank_doc_id = %1")
                            .arg(doc->GetID()))
                      .toInt(),
                  1);
    }
}

TEST_F(BankStatement, UndoingAnExportDeletesAnImportedMoneyDocumentAndRefusesAProcessedOne)
{
    const TObjectID process = bankProcess(QStringLiteral("BV"), QStringLiteral("TpdFinMoneyDoc2Bank"));
    std::unique_ptr<TpdBankMoneyDoc> doc(statement(ownAcc, 2));
    TpdBankMoneyLine *imported = line(doc.get(), 10);
    TpdBankMoneyLine *processed = line(doc.get(), 20);
    doc->Save();
    // Marks the line as exported and stores a money document whose parent is that line, the link
    // by which UndoExport finds it. The status decides whether the undo may delete the document.
    auto madeFrom = [&](TpdBankMoneyLine *l, qint64 Status, double Num) {
        l->SetIsExported(1);
        TpdFinMoneyDoc2Bank m(session);
        m.SetFlowProcessInID(process);
        m.SetProcessStatusID(Status);
        m.SetNum(Num);
        m.SetParentDocId(l->GetID());
        m.Save();
        return m.GetID();
    };
    const TObjectID first = madeFrom(imported, TpdFlowDoc::psImported, 31);
    const TObjectID second = madeFrom(processed, TpdFlowDoc::psClosed, 32);
    auto exists = [&](TObjectID ID) {
        return value(QStringLiteral("select count(*) from fin_money_doc where money_doc_id = %1").arg(ID)).toInt() == 1;
    };

    imported->UndoExport();
    EXPECT_FALSE(exists(first)) << "an untouched money document goes with the mark";
    EXPECT_EQ(cell(QStringLiteral("is_exported"), imported->GetID()).toInt(), 0);

    // Clearing the mark beside a processed document would let the next
    // export book the payment a second time.
    EXPECT_EQ(errorOf([&] { processed->UndoExport(); }),
              QStringLiteral("Статус документа 0/BV №32 отличается от импортированный. Отмена экспорта невозможна."));
    // The refusal must change nothing: the document stays, and the mark stays both in the object
    // and in the table.
    EXPECT_TRUE(exists(second));
    EXPECT_EQ(processed->IsExported(), 1);
    EXPECT_EQ(cell(QStringLiteral("is_exported"), processed->GetID()).toInt(), 1);
}

TEST_F(BankStatement, ACounterpartyAccountBringsItsOwnerAndAnOwnerlessOneGetsTheLinesCounterparty)
{
    TpdBanks bank(session);
    bank.SetName(QStringLiteral("Банк"));
    bank.SetKod(QStringLiteral("153001"));
    bank.Save();
    // No organisation is set on this account, so the first counterparty chosen on a line using it
    // can become its owner.
    TpdOrgBankAcc ownerless(session);
    ownerless.SetBankAcc(QStringLiteral("BY11ABC"));
    ownerless.SetBankId(bank.GetID());
    ownerless.SetCurrencyId(rub);
    ownerless.Save();
    std::unique_ptr<TpdBankMoneyDoc> doc(statement(ownAcc, 2));
    TpdBankMoneyLine *l = line(doc.get(), 10);
    // The bank's code is set before the number because the lookup that the number starts needs
    // both.
    l->SetBankKodOrg(QStringLiteral("153001"));
    l->SetBankAccOrgName(QStringLiteral("by11abc "));
    EXPECT_EQ(l->BankAccOrgId(), ownerless.GetID()) << "found by number in any case and the bank's code";
    l->SetOrgId(buyer);
    // Choosing the counterparty writes through to the stored account, not just to the line.
    EXPECT_EQ(value(QStringLiteral("select org_id from org_bank_acc where bank_acc_id = %1").arg(ownerless.GetID())).toLongLong(), buyer);
    l->SetBankAccOrgName(QString());
    EXPECT_EQ(l->BankAccOrgId(), 0);
    EXPECT_EQ(l->OrgId(), 0) << "clearing the number clears the counterparty";
    // The opposite direction: choosing the account by id fills in its number and the owner it was
    // given above.
    l->SetBankAccOrgId(ownerless.GetID());
    EXPECT_EQ(l->OrgId(), buyer);
    EXPECT_EQ(l->BankAccOrgName(), QStringLiteral("BY11ABC"));
}

TEST_F(BankStatement, OneStatementPerAccountAndDay)
{
    std::unique_ptr<TpdBankMoneyDoc> first(statement(ownAcc, 2));
    // A statement must not clash with itself; an error here would escape and fail the test.
    first->CheckUniqueDate();
    std::unique_ptr<TpdBankMoneyDoc> second(statement(ownAcc, 2));
    EXPECT_EQ(errorOf([&] { second->CheckUniqueDate(); }), QStringLiteral("Документ с такой датой уже существует"));
    // The new date is not saved, so the check has to use the date held in the object.
    second->SetDat(day(3));
    EXPECT_EQ(errorOf([&] { second->CheckUniqueDate(); }), QString());
}

TEST_F(BankStatement, OrderLinesAreTakenInAndGiveTheOrderBackWhenDeleted)
{
    const TObjectID process = bankProcess(QStringLiteral("PP"), QStringLiteral("TpdBankPdDoc"));
    const TObjectID o1 = order(QStringLiteral("1"), 300, process), o2 = order(QStringLiteral("2"), 50, process);
    // The dearer line is created first, so finding l2 at the front shows sorting by amount and not
    // by id.
    const TObjectID l1 = looseLine(o1, 300), l2 = looseLine(o2, 50);
    std::unique_ptr<TpdBankMoneyDoc> doc(statement(ownAcc, 4));
    doc->AttachAllLines();
    ASSERT_EQ(doc->Lines()->Count(), 2);
    EXPECT_EQ(static_cast<TpdBankMoneyLine *>(doc->Lines()->Items(0))->GetID(), l2) << "the cheaper line first";
    for (TObjectID l : {l1, l2})
        EXPECT_EQ(cell(QStringLiteral("fin_money_bank_doc_id"), l).toLongLong(), doc->GetID());
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_money_bank_line")).toInt(), 2) << "taken in, not copied";
    // Both orders are moved to status 6 behind the objects' back, so the 2 expected at the end can
    // only come from DetachOrderLines.
    exec(QStringLiteral("update bank_pd_doc set status = 6, status_id = 6"));

    doc->DetachOrderLines(doc->Lines());
    EXPECT_EQ(doc->Lines()->Count(), 0);
    for (TObjectID l : {l1, l2})
        EXPECT_EQ(cell(QStringLiteral("coalesce(fin_money_bank_doc_id, 0)"), l).toLongLong(), 0) << "loose again";
    // The list holds distinct values, so a bare "2" means that both orders were reset.
    EXPECT_EQ(value(QStringLiteral("select list(distinct status) from bank_pd_doc")).toString(), QStringLiteral("2"));
}

TEST_F(BankStatement, AnOrderThatCannotBeResetKeepsItsLineInTheStatement)
{
    const TObjectID process = bankProcess(QStringLiteral("PP"), QStringLiteral("TpdBankPdDoc"));
    const TObjectID o = order(QStringLiteral("1"), 300, process, 6);
    const TObjectID l = looseLine(o, 300);
    std::unique_ptr<TpdBankMoneyDoc> doc(statement(ownAcc, 4));
    // No condition is needed, as the loose line is the only one in the table.
    exec(QStringLiteral("update fin_money_bank_line set fin_money_bank_doc_id = %1").arg(doc->GetID()));
    // The commit lets the second connection see the order and leaves this session with no open
    // change on it.
    session->Commit();
    // Another user holds the order.
    std::unique_ptr<TSDSession> other(open());
    other->CheckTransaction();
    std::unique_ptr<QSqlQuery> q(other->CreateQuery());
    // The update is left uncommitted, so the order's row stays locked and deleting the line cannot
    // reset the order.
    other->ExecSQL(q.get(), QStringLiteral("update bank_pd_doc set info = 'занят' where pd_doc_id = %1").arg(o), nullptr, nullptr);
    // The query goes back to its session, so the smart pointer has to let go of it or it would be
    // freed twice.
    other->ReleaseQuery(q.release());

    std::unique_ptr<TpdBankMoneyDoc> held(reload(doc->GetID()));
    ASSERT_EQ(held->Lines()->Count(), 1);
    auto *line = static_cast<TpdBankMoneyLine *>(held->Lines()->Items(0));
    // Any message will do, since the text comes from the database; what matters is that the error
    // is not swallowed.
    EXPECT_NE(errorOf([&] { line->Delete(); }), QString()) << "the failure reaches the user";
    EXPECT_EQ(line->DocId(), doc->GetID());
    EXPECT_EQ(cell(QStringLiteral("fin_money_bank_doc_id"), l).toLongLong(), doc->GetID()) << "rolled back together";
    // The lock is held until all checks are done and only then released.
    other->Rollback();
    other->Disconnect();
}

TEST_F(BankStatement, ReopeningRefusesProcessedMoneyDocumentsAndClearsTheMarks)
{
    const TObjectID process = bankProcess(QStringLiteral("VB"), QStringLiteral("TpdBankMoneyDoc"));
    std::unique_ptr<TpdBankMoneyDoc> doc(statement(ownAcc, 4));
    doc->SetFlowProcessInID(process);
    line(doc.get(), 10)->SetIsExported(1);
    doc->SetProcessStatusID(TpdFlowDoc::psClosed);
    doc->SetIsExported(1);
    doc->Save();
    // This document points at the statement itself through DocRemID, and its closed status is what
    // blocks reopening.
    TpdFinMoneyDoc made(session);
    made.SetDocRemID(doc->GetID());
    made.SetProcessStatusID(TpdFlowDoc::psClosed);
    made.Save();

    EXPECT_EQ(errorOf([&] { doc->Open(); }), QStringLiteral("Созданный документ имеет статус отличный от импортирован."));
    EXPECT_EQ(doc->ProcessStatusID(), TpdFlowDoc::psClosed);

    // Status 5 lets the reopening go ahead. It is written by SQL, so the statement is loaded
    // afresh before the second attempt.
    exec(QStringLiteral("update fin_money_doc set status = 5"));
    std::unique_ptr<TpdBankMoneyDoc> again(reload(doc->GetID()));
    again->Open();
    EXPECT_EQ(again->ProcessStatusID(), TpdFlowDoc::psInWork);
    // Reopening deletes the money document made from the statement. It was the only one, so the
    // whole table is counted.
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_money_doc")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select sum(is_exported) from fin_money_bank_line")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select is_exported from fin_money_bank_doc")).toInt(), 0);

    TpdBankMoneyDoc copy(session);
    // A copy starts as a new document: it takes neither the number nor the date of day 4, but an
    // empty number and the current working date.
    copy.AssignAsNew(again.get());
    EXPECT_EQ(copy.NumStr(), QString());
    EXPECT_DOUBLE_EQ(copy.Dat(), GetDateWork());
}

} // namespace
