// Routing statement lines: the route conditions, and the close and open
// procedures of statements, payment orders and bank credit documents, run by
// the engine from the processes that list them.
#include "bank_fixture.h"
#include "bank_pd_doc_and_fin_contract.h"
#include "fin_pd_bank_docs.h"
#include "fin_pd_money_doc2_kinds.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "ui_service.h"

namespace {

using bankfx::BankTest;

class RouteCondition : public BankTest
{
};

TEST_F(RouteCondition, TheGrammarOfRouteConditions)
{
    // A condition is a property in brackets, = or !=, and a value. Without a star the text must be
    // equal, letter case included. With a star, the part before it may stand anywhere in the text
    // and what follows it is ignored, as is the space around the value. A star alone matches
    // nothing, and an empty condition holds for any line.
    struct Case
    {
        const char *condition;
        bool withOrg;
        const char *rem, *kodExp;
        bool match;
    };
    // KodExp is compared as two lists parted by semicolons: = holds when they share an entry, !=
    // when they share none. 12;15 and 3;15; meet in 15. 1;;2 and 7;;8 meet in the empty entry in
    // the middle, while the semicolon at the end of 1;2; adds no empty entry.
    const Case cases[] = {
        {"", true, "", "", true},
        {"[OrgId]=0", false, "", "", true},
        {"[OrgId]=0", true, "", "", false},
        {"[Rem]!=", true, "Оплата", "", true},
        {"[Rem]!=", true, "", "", false},
        {"[Rem]=", true, "", "", true},
        {"[Rem]=", true, "Оплата", "", false},
        {"[Rem]=аренд*", true, "Оплата аренды за май", "", true},
        {"[Rem]=аренд*", true, "Оплата услуг", "", false},
        {"[Rem]= аренд*хвост ", true, "аренда", "", true},
        {"[Rem]=*", true, "Оплата", "", false},
        {"[Rem]=оплата", true, "Оплата", "", false},
        {"[Rem]=Оплата", true, "Оплата", "", true},
        {"[KodExp]=12;15", true, "", "3;15;", true},
        {"[KodExp]!=12;15", true, "", "3;15;", false},
        {"[KodExp]=12;15", true, "", "3;7;", false},
        {"[KodExp]=3;15;", true, "", "12;15", true},
        {"[KodExp]=1;;2", true, "", "7;;8", true},
        {"[KodExp]=1;2;", true, "", "7;;8", false},
        // Names of organisations are kept in capitals.
        {"[Org.Name]=ПОКУП*", true, "", "", true},
        {"[Org.Name]=Покуп*", true, "", "", false},
        {"[Org.Name]!=ПОКУП*", false, "", "", true},
    };
    for (const Case &c : cases) {
        TpdBankMoneyLine l(session);
        l.SetOrgId(c.withOrg ? buyer : 0);
        l.SetRem(QString::fromUtf8(c.rem));
        l.SetKodExp(QString::fromUtf8(c.kodExp));
        EXPECT_EQ(TpdBankMoneyLine::MatchCondition(QString::fromUtf8(c.condition), &l), c.match)
            << c.condition << " on Rem \"" << c.rem << "\", KodExp \"" << c.kodExp << "\"";
    }
    TpdBankMoneyLine l(session);
    // A property the line does not have is an error that names it, and not a condition that fails
    // quietly.
    EXPECT_EQ(errorOf([&] { TpdBankMoneyLine::MatchCondition(QStringLiteral("[Nope]=1"), &l); }),
              QStringLiteral("Свойство Nope для TpdBankMoneyLine не найдено."));
}

// Helpers for running procedures the way the program does: a process names them in its entries,
// and closing or opening a document of that process calls them. The other helpers look at the bank
// lines a document produced, found by parent_id.
class BankProcedures : public BankTest
{
protected:
    // A saved process of PDSClass whose entries run the named procedures.
    TObjectID processWith(const QString &Kod, const QString &PDSClass, std::initializer_list<std::pair<int, const char *>> Entries)
    {
        // The entries are added to the process's own list and go to the database with the one Save
        // at the end. Kind tells when the entry runs, ekClose or ekOpen in the callers, and the
        // procedure's name also serves as the entry's name.
        TpdProcessIn p(session);
        p.SetKod(Kod);
        p.SetName(QStringLiteral("Процесс ") + Kod);
        p.SetPDSClass(PDSClass);
        for (auto [kind, proc] : Entries) {
            TpdProcessOut *e = p.ProcessList()->New();
            e->TypeObject()->SetValueIndex(kind);
            e->SetProcExport(QString::fromUtf8(proc));
            e->SetName(QString::fromUtf8(proc));
        }
        p.Save();
        return p.GetID();
    }
    std::unique_ptr<TpdBankMoneyDoc> reload(TObjectID ID)
    {
        // Clearing the cache makes the new object show what is stored and not what an earlier
        // object still holds in memory. The caller owns the result.
        session->ClearCache();
        return std::unique_ptr<TpdBankMoneyDoc>(TPDObject::CreateById<TpdBankMoneyDoc>(session, ID));
    }
    QVariant lineOf(TObjectID Parent, const QString &Column)
    {
        // Meant for a parent with a single line, since one value is read from the result.
        return value(QStringLiteral("select %1 from fin_money_bank_line where parent_id = %2").arg(Column).arg(Parent));
    }
    int linesOf(TObjectID Parent)
    {
        return value(QStringLiteral("select count(*) from fin_money_bank_line where parent_id = %1").arg(Parent)).toInt();
    }
    // The loose lines of Parent go into a new statement of Day in Status.
    TObjectID takeIn(TObjectID Parent, int Day, qint64 Status)
    {
        std::unique_ptr<TpdBankMoneyDoc> doc(statement(ownAcc, Day));
        doc->SetProcessStatusID(Status);
        // Saved before the update, which writes the statement's ID into the lines.
        doc->Save();
        exec(QStringLiteral("update fin_money_bank_line set fin_money_bank_doc_id = %1 where parent_id = %2").arg(doc->GetID()).arg(Parent));
        return doc->GetID();
    }
};

// The order's loose line, made by its close and taken back by its reopening.
class OrderCloseLine : public BankProcedures
{
};

// Goes through three reopenings: of a line in no statement, of one in a statement still in work,
// and of one in a closed statement. The first two delete the line, the last is refused.
TEST_F(OrderCloseLine, ClosingAnOrderMakesItsLooseLineAndReopeningTakesItBack)
{
    const TObjectID process = processWith(QStringLiteral("PP"), QStringLiteral("TpdBankPdDoc"),
                                          {{ekClose, "CreateMoneyBankLine"}, {ekOpen, "DeleteMoneyBankLine"}});
    const TObjectID tgt = bankAcc(buyer, rub, QStringLiteral("BY22BUY"));
    const TObjectID credit = account(QStringLiteral("51"));
    TpdBankPdDoc o(session);
    o.SetFlowProcessInID(process);
    o.SetProcessStatusID(TpdFlowDoc::psInWork);
    o.SetCurrencyId(rub);
    o.SetNum(QStringLiteral("17"));
    o.SetDat(day(4));
    // Three decimals on purpose: the order rounds by its currency, and the line must carry 300.46.
    o.SetSumma(300.456);
    o.SetBankSrcId(ownAcc);
    // No organisation is set on the order. The buyer expected in the line can be reached only
    // through this account.
    o.SetBankTgtId(tgt);
    o.SetBalanceArticleId(credit);
    o.SetDescription(QStringLiteral("Оплата"));
    o.SetDescriptionAdd(QStringLiteral("по счёту 5"));
    o.SetFoundation(QStringLiteral("Счёт 5"));
    o.Save();

    ASSERT_TRUE(o.Close());
    EXPECT_EQ(o.ProcessStatusID(), TpdFlowDoc::psClosed);
    ASSERT_EQ(linesOf(o.GetID()), 1);
    // In SQL a null makes the whole concatenation null, so the statement ID, null in a loose line,
    // is turned into 0. The other columns are left bare, and a null in one of them would make the
    // comparison fail.
    EXPECT_EQ(value(QStringLiteral("select list(coalesce(fin_money_bank_doc_id, 0) || '|' || psum_ob_kt || '|' || psum_ob_dt || '|' || "
                                   "org_id || '|' || bank_acc_org_id || '|' || bank_acc_id || '|' || fin_balance_account_id || '|' "
                                   "|| num || '|' || rem || '|' || doc_name || '|' || doc_foundation || '|' || currency_id) "
                                   "from fin_money_bank_line where parent_id = %1").arg(o.GetID())).toString(),
              QStringLiteral("0|300.460000|0.000000|%1|%2|%3|%4|17|Оплата по счёту 5|Процесс PP|Счёт 5|%5")
                  .arg(buyer).arg(tgt).arg(ownAcc).arg(credit).arg(rub))
        << "a loose money-out line of the order's sum, counterparty from its account";

    o.Open();
    EXPECT_EQ(o.ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_EQ(linesOf(o.GetID()), 0);

    // In a statement still in work the line goes with the reopening.
    ASSERT_TRUE(o.Close());
    takeIn(o.GetID(), 5, TpdFlowDoc::psInWork);
    o.Open();
    EXPECT_EQ(linesOf(o.GetID()), 0);

    // Closing again makes a new line, because the reopening above deleted the one before it.
    ASSERT_TRUE(o.Close());
    takeIn(o.GetID(), 6, TpdFlowDoc::psClosed);
    EXPECT_EQ(errorOf([&] { o.Open(); }), QStringLiteral("Документ внесен в выписку №6 за 06.03.2024"));
    EXPECT_EQ(linesOf(o.GetID()), 1);
    // The refusal must come before the status is stored: the order is still closed in the table
    // and its line is still there.
    EXPECT_EQ(value(QStringLiteral("select status from bank_pd_doc where pd_doc_id = %1").arg(o.GetID())).toLongLong(),
              TpdFlowDoc::psClosed);
}

TEST_F(BankProcedures, ABankCreditDocumentGivesAMoneyOutLineForItsOutgoingSum)
{
    const TObjectID process = processWith(QStringLiteral("BK"), QStringLiteral("TpdFinMoneyDoc2BankCredit"),
                                          {{ekClose, "CreateMoneyDoc2BankLine"}, {ekOpen, "DeleteMoneyDoc2BankLine"}});
    const TObjectID other = account(QStringLiteral("60")), bank = account(QStringLiteral("51"));
    // The sign of PsumDoc picks the side. For -500 the line gets 500 in Kt with other as the
    // article and bank as the account; for 200 it gets 200 in Dt with the two exchanged.
    struct Case
    {
        double PsumDoc, Kt, Dt;
        TObjectID Balance, BalanceAccount;
    };
    // An outgoing document stores its sum negated; a positive one comes back in.
    const Case cases[] = {{-500, 500, 0, other, bank}, {200, 0, 200, bank, other}};
    for (const Case &c : cases) {
        TpdFinMoneyDoc2BankCredit d(session);
        d.SetFlowProcessInID(process);
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        d.SetDat(day(7));
        d.SetBankAccId(ownAcc);
        d.SetFinBalanceID(other);
        d.SetFinBalanceMolID(bank);
        d.SetRem(QStringLiteral("Комиссия"));
        d.Save();
        // The sum is set after the save and the procedure is called straight from the factory. The
        // line is therefore made from the object in memory, without closing the document or saving
        // it again.
        d.SetPsumDoc(c.PsumDoc);
        TFlowCloseArgs args;
        args.Doc = &d;
        TFlowCloseFactory::Instance()->RunProc(QStringLiteral("CreateMoneyDoc2BankLine"), args);
        EXPECT_EQ(value(QStringLiteral("select psum_ob_kt || '|' || psum_ob_dt || '|' || fin_balance_article_id || '|' || "
                                       "fin_balance_account_id || '|' || rem || '|' || bank_acc_id || '|' || cast(doc_dat as date) from "
                                       "fin_money_bank_line where parent_id = %1").arg(d.GetID())).toString(),
                  QStringLiteral("%1|%2|%3|%4|Комиссия|%5|2024-03-07")
                      .arg(c.Kt, 0, 'f', 6).arg(c.Dt, 0, 'f', 6).arg(c.Balance).arg(c.BalanceAccount).arg(ownAcc))
            << c.PsumDoc;
    }

    // Reopening: the line in a closed statement refuses, in lower case.
    TpdFinMoneyDoc2BankCredit d(session);
    d.SetFlowProcessInID(process);
    d.SetProcessStatusID(TpdFlowDoc::psInWork);
    d.SetDat(day(8));
    d.SetBankAccId(ownAcc);
    // Here both sums are set before the save, and the line is made by a real Close through the
    // process, which gives the reopening something to refuse.
    d.SetPsum(40);
    d.SetPsumDoc(-40);
    d.Save();
    ASSERT_TRUE(d.Close());
    ASSERT_EQ(linesOf(d.GetID()), 1);
    EXPECT_DOUBLE_EQ(lineOf(d.GetID(), QStringLiteral("psum_ob_kt")).toDouble(), 40);
    takeIn(d.GetID(), 9, TpdFlowDoc::psClosed);
    EXPECT_EQ(errorOf([&] { d.Open(); }), QStringLiteral("документ внесен в выписку №9 за 09.03.2024"));
    EXPECT_EQ(linesOf(d.GetID()), 1);
}

// Closing first takes the opening balance over from the statement before, then compares the
// closing balance with the opening one of the next statement. A mismatch is a warning while the
// next one is in work and an error once it is closed.
TEST_F(BankProcedures, ClosingAStatementChainsItsBalancesAndChecksTheNextOne)
{
    const TObjectID process = processWith(QStringLiteral("VB"), QStringLiteral("TpdBankMoneyDoc"),
                                          {{ekClose, "RecalcOstByMoneyBankDoc"}, {ekClose, "CalcOstByMoneyBankDoc"},
                                           {ekOpen, "DeleteExportBankToMoneyDoc2"}});
    std::vector<std::unique_ptr<TpdBankMoneyDoc>> docs;
    // Three statements on the same account, on 1, 2 and 3 March, so that each has a definite
    // neighbour.
    for (int d : {1, 2, 3}) {
        docs.emplace_back(statement(ownAcc, d));
        docs.back()->SetFlowProcessInID(process);
    }
    // Adds a line to the statement's list without saving it; the Save of the statement stores it.
    auto add = [&](TpdBankMoneyDoc *Doc, double In, double Out) {
        auto *l = static_cast<TpdBankMoneyLine *>(Doc->Lines()->New());
        l->SetPsumObDt(In);
        l->SetPsumObKt(Out);
        return l;
    };
    // 1200 in and 200 out leave a closing balance of 1000, the figure that the second statement
    // must open with.
    add(docs[0].get(), 1200, 0);
    add(docs[0].get(), 0, 200);
    docs[0]->Save();
    // A wrong opening balance two statements ahead. If the check looked further than the next
    // statement, 3 March would turn up in the messages.
    docs[2]->SetPsumOstIn(999);
    docs[2]->Save();
    // Collects the messages that Close would show to a user, so that they can be compared.
    ScriptedUi ui;
    ASSERT_TRUE(docs[0]->Close());
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Необходимо пересчитать начальные остатки. Выписка за 02.03.2024")})
        << "the successor of 2 March is compared, not that of 3 March, and it is in work: a warning";
    ASSERT_TRUE(docs[1]->Close());
    EXPECT_DOUBLE_EQ(reload(docs[1]->GetID())->PsumOstIn(), 1000) << "the balance is recalculated and stored";

    // A change of the first statement no longer fits the closed successor.
    ui.clear();
    // The extra 50 raises the closing balance to 1050, while the second statement is by now closed
    // with an opening balance of 1000.
    docs[0]->Open();
    add(docs[0].get(), 50, 0);
    docs[0]->Save();
    EXPECT_EQ(errorOf([&] { docs[0]->Close(); }), QStringLiteral("Необходимо пересчитать начальные остатки. Выписка за 02.03.2024"));
    // Reloaded to see that the error kept the first statement in work in the database too.
    EXPECT_EQ(reload(docs[0]->GetID())->ProcessStatusID(), TpdFlowDoc::psInWork);

    // Without an account nothing is recalculated, and no successor is found.
    TpdBankMoneyDoc lone(session);
    lone.SetFlowProcessInID(process);
    lone.SetProcessStatusID(TpdFlowDoc::psInWork);
    lone.SetDat(day(1));
    // Left at 5 to show that the opening balance is neither recalculated nor reset when there is
    // no account to search by.
    lone.SetPsumOstIn(5);
    lone.Save();
    ui.clear();
    ASSERT_TRUE(lone.Close());
    EXPECT_DOUBLE_EQ(lone.PsumOstIn(), 5);
    EXPECT_EQ(ui.messages(), QStringList());
}

TEST_F(BankProcedures, ReopeningAStatementDeletesTheMoneyDocumentsOfItsLines)
{
    const TObjectID process = processWith(QStringLiteral("VB"), QStringLiteral("TpdBankMoneyDoc"),
                                          {{ekOpen, "DeleteExportBankToMoneyDoc2"}});
    std::unique_ptr<TpdBankMoneyDoc> doc(statement(ownAcc, 4));
    doc->SetFlowProcessInID(process);
    auto *l = static_cast<TpdBankMoneyLine *>(doc->Lines()->New());
    l->SetPsumObDt(10);
    // The status is set directly, so no close procedure runs and the money document below can be
    // made by hand.
    doc->SetProcessStatusID(TpdFlowDoc::psClosed);
    doc->Save();
    l->SetIsExported(1);
    TpdFinMoneyDoc2Bank m(session);
    m.SetProcessStatusID(TpdFlowDoc::psImported);
    // A money document made from a statement points to the line and not to the statement, and
    // reopening finds it by that ID. The line has its ID from the save above.
    m.SetParentDocId(l->GetID());
    m.Save();

    std::unique_ptr<TpdBankMoneyDoc> back(reload(doc->GetID()));
    back->Open();
    EXPECT_EQ(back->ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_money_doc where money_doc_id = %1").arg(m.GetID())).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select is_exported from fin_money_bank_line where fin_money_bank_line_id = %1").arg(l->GetID())).toInt(), 0);
}

// Statements whose lines are routed into money documents. The set-up gives the user a cashier and
// makes two target processes, MD1 as targets[0] and MD2 as targets[1].
class StatementUnload : public BankProcedures
{
protected:
    void SetUp() override
    {
        BankProcedures::SetUp();
        cashier(true);
        for (const char *kod : {"MD1", "MD2"})
            targets << processWith(QString::fromLatin1(kod), QStringLiteral("TpdFinMoneyDoc2Bank"), {});
    }
    void TearDown() override
    {
        // The session may be missing if the set-up of the base failed. The cashier is taken away
        // while the session still exists, before the base tears it down.
        if (session)
            cashier(false);
        BankProcedures::TearDown();
    }
    // The user's cashier (constant MOL), or none.
    void cashier(bool Set)
    {
        // An employee that was not saved stands for no cashier. The ID is kept in molId because
        // the documents made must name it.
        TpdEmployes mol(session);
        if (Set) {
            mol.SetTabNum(QStringLiteral("7"));
            mol.Save();
        }
        SetCurrentMol(session, &mol);
        molId = mol.GetID();
    }
    // A statement process whose routes run when it closes.
    TObjectID statementProcess(std::initializer_list<std::tuple<const char *, const char *, const char *>> Routes)
    {
        // A route is an entry of kind ekExport: the procedure to run, the code of the process for
        // the new document and, in Info, the condition a line must meet. Routes are added in the
        // order given, which decides between two that both match.
        TpdProcessIn p(session);
        p.SetKod(QStringLiteral("VB"));
        p.SetName(QStringLiteral("Выписки"));
        p.SetPDSClass(QStringLiteral("TpdBankMoneyDoc"));
        for (auto [proc, next, info] : Routes) {
            TpdProcessOut *r = p.ProcessList()->New();
            r->TypeObject()->SetValueIndex(ekExport);
            r->SetProcExport(QString::fromUtf8(proc));
            r->SetName(QString::fromUtf8(proc));
            r->SetKodNextProcess(QString::fromUtf8(next));
            r->SetInfo(QString::fromUtf8(info));
            r->SetInExt(1);
        }
        p.Save();
        return p.GetID();
    }
    std::unique_ptr<TpdBankMoneyDoc> statementOf(TObjectID Process, int Day)
    {
        std::unique_ptr<TpdBankMoneyDoc> doc(statement(ownAcc, Day));
        // The process is set on the object and not yet saved; the tests save the statement after
        // adding its lines.
        doc->SetFlowProcessInID(Process);
        return doc;
    }
    // The line belongs to the statement's list, so the pointer is good while the statement lives.
    // Its document date is the 5th and the statements are dated the 6th, which shows whose date an
    // export takes.
    TpdBankMoneyLine *add(TpdBankMoneyDoc *Doc, double In, double Out, const QString &Rem = QString())
    {
        auto *l = static_cast<TpdBankMoneyLine *>(Doc->Lines()->New());
        l->SetPsumObDt(In);
        l->SetPsumObKt(Out);
        l->SetRem(Rem);
        l->SetNum(QStringLiteral("41"));
        l->SetDocDat(day(5));
        return l;
    }
    QString moneyDocs()
    {
        // Puts the money documents into one text, sorted by the line they came from. It is empty
        // when there are none, and a document with a null in one of these columns would drop out
        // of the list.
        return value(QStringLiteral("select list(parent_doc_id || ':' || flow_process_in_id || ':' || status || ':' || "
                                    "cast(dat as date) || ':' || psum || ':' || psum_doc || ':' || mol_tgt_id, ',') from "
                                    "(select * from fin_money_doc order by parent_doc_id)"))
            .toString();
    }

    QList<TObjectID> targets;
    TObjectID molId = 0;
};

TEST_F(StatementUnload, TheFirstMatchingRouteMakesTheLinesOneMoneyDocument)
{
    // The first line has no counterparty, so both incoming routes hold for it, and MD1 must win
    // because it is listed first. The second line contains "комисс", the third equals "закрыть",
    // and the fourth meets no condition.
    const TObjectID process = statementProcess({{"ExportBankToMoneyDoc2In", "MD1", "[OrgId]=0"},
                                                {"ExportBankToMoneyDoc2In", "MD2", ""},
                                                {"ExportBankToMoneyDoc2Out", "MD2", "[Rem]=комисс*"},
                                                {"ExportBankToEmpty", "", "[Rem]=закрыть"}});
    std::unique_ptr<TpdBankMoneyDoc> doc(statementOf(process, 6));
    TpdBankMoneyLine *in = add(doc.get(), 100, 0);
    TpdBankMoneyLine *out = add(doc.get(), 0, 25, QStringLiteral("Банку комиссия"));
    TpdBankMoneyLine *idle = add(doc.get(), 0, 0, QStringLiteral("закрыть"));
    TpdBankMoneyLine *left = add(doc.get(), 0, 30, QStringLiteral("прочее"));
    doc->Save();
    // The IDs are read after the save and kept, since the checks below look the lines up in the
    // table.
    const TObjectID inID = in->GetID(), outID = out->GetID(), idleID = idle->GetID(), leftID = left->GetID();
    ScriptedUi ui;
    ASSERT_TRUE(doc->Close());
    // Incoming 100 is stored as 100 in both sums, outgoing 25 as 25 in psum and -25 in psum_doc.
    EXPECT_EQ(moneyDocs(), QStringLiteral("%1:%2:5:2024-03-06:100.000000:100.000000:%5,%3:%4:5:2024-03-06:25.000000:-25.000000:%5")
                               .arg(inID).arg(targets[0]).arg(outID).arg(targets[1]).arg(molId))
        << "one document a line, from the first route, on the statement's date";
    auto mark = [&](TObjectID l) {
        return value(QStringLiteral("select is_exported from fin_money_bank_line where fin_money_bank_line_id = %1").arg(l)).toInt();
    };
    EXPECT_EQ(mark(inID), 1);
    EXPECT_EQ(mark(outID), 1);
    EXPECT_EQ(mark(idleID), 1) << "closed without a document";
    EXPECT_EQ(mark(leftID), 0) << "no route holds for it";
    ASSERT_EQ(ui.records.size(), 2);
    EXPECT_EQ(ui.records.value(0).what, QStringLiteral("balloon"));
    EXPECT_EQ(ui.records.value(0).caption, QStringLiteral("Экспорт выписки"));

    // Undone, the line is routed again by its statement's routes, once.
    std::unique_ptr<TpdBankMoneyDoc> back(reload(doc->GetID()));
    auto *again = static_cast<TpdBankMoneyLine *>(back->Lines()->Items(0));
    // The rest speaks of the incoming line, so its place at the head of the reloaded list is made
    // sure of first.
    ASSERT_EQ(again->GetID(), inID);
    again->UndoExport();
    EXPECT_EQ(mark(inID), 0);
    // The second call finds the line already exported and does nothing. The count of one also
    // shows that UndoExport deleted the document made at the close.
    again->ExportByRoutes();
    again->ExportByRoutes();
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_money_doc where parent_doc_id = %1").arg(inID)).toInt(), 1);
    EXPECT_EQ(mark(inID), 1);
}

TEST_F(StatementUnload, WithoutACashierNothingIsMadeAndTheLineStaysUnexported)
{
    const TObjectID process = statementProcess({{"ExportBankToMoneyDoc2In", "MD1", ""}});
    std::unique_ptr<TpdBankMoneyDoc> doc(statementOf(process, 6));
    TpdBankMoneyLine *in = add(doc.get(), 100, 0);
    doc->Save();
    const TObjectID inID = in->GetID();
    // Fixes the statement and its line in the database, so that undoing the failed close cannot
    // take them away.
    session->Commit();
    cashier(false);
    EXPECT_EQ(errorOf([&] { doc->Close(); }),
              QStringLiteral(" Нельзя создать документ разноски.\rНе установлен кассир .\r Обратитесь к администратору."));
    // Nothing may remain of the attempt: no money document, no mark on the line, and the statement
    // still in work.
    EXPECT_EQ(moneyDocs(), QString());
    EXPECT_EQ(value(QStringLiteral("select is_exported from fin_money_bank_line where fin_money_bank_line_id = %1").arg(inID)).toInt(), 0);
    EXPECT_EQ(reload(doc->GetID())->ProcessStatusID(), TpdFlowDoc::psInWork);
}

TEST_F(StatementUnload, ALineRoutedToAMissingProcessIsRefused)
{
    const TObjectID process = statementProcess({{"ExportBankToMoneyDoc2Out", "NOPE", ""}});
    std::unique_ptr<TpdBankMoneyDoc> doc(statementOf(process, 6));
    TpdBankMoneyLine *out = add(doc.get(), 0, 10);
    doc->Save();
    // The line is exported directly, without closing the statement. The process code in a route is
    // looked up when a line reaches it, so saving a route with an unknown code raises no error
    // before this.
    EXPECT_EQ(errorOf([&] { out->ExportByRoutes(); }), QStringLiteral("Не найден бп по коду NOPE"));
    EXPECT_EQ(moneyDocs(), QString());
    EXPECT_EQ(out->IsExported(), 0);
}

TEST_F(StatementUnload, AnExportedOrderBecomesABankMoneyDocument)
{
    const TObjectID process = bankProcess(QStringLiteral("PP"), QStringLiteral("TpdBankPdDoc"));
    const TObjectID o = order(QStringLiteral("12"), 250, process);
    TFlowExportArgs args;
    args.Session = session;
    args.DocID = o;
    // No target has been set yet, and the procedure refuses to run without one.
    EXPECT_EQ(errorOf([&] { TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportDoc2PP"), args); }),
              QStringLiteral("Неправильно задан код бизнес-процесса!"));
    args.TargetID = targets[0];
    const TObjectID made = TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportDoc2PP"), args);
    // The sum follows the rule for outgoing money: 250 in psum and -250 in psum_doc. The parent is
    // the order itself here, as no statement line is involved.
    EXPECT_EQ(value(QStringLiteral("select parent_doc_id || ':' || status || ':' || psum || ':' || psum_doc || ':' || org_id "
                                   "from fin_money_doc where money_doc_id = %1").arg(made)).toString(),
              QStringLiteral("%1:5:250.000000:-250.000000:%2").arg(o).arg(buyer));
    // The link goes both ways: the order's doc_id names the new document, which is what a later
    // reopening of the order looks at.
    EXPECT_EQ(value(QStringLiteral("select doc_id from bank_pd_doc where pd_doc_id = %1").arg(o)).toLongLong(), made);
}

TEST_F(StatementUnload, AnOrderBecomesAnOutgoingBankDocumentWithALinePerContract)
{
    const TObjectID process = bankProcess(QStringLiteral("PP"), QStringLiteral("TpdBankPdDoc"));
    const TObjectID o = order(QStringLiteral("12"), 300, process);
    const TObjectID tgt = bankAcc(buyer, rub, QStringLiteral("BY22BUY"));
    const TObjectID contracts[] = {contract(buyer, QStringLiteral("К-1")), contract(buyer, QStringLiteral("К-2"))};
    {
        // The order is completed inside this block so that the object is gone before the export
        // reads the order by its ID.
        std::unique_ptr<TpdBankPdDoc> d(TPDObject::CreateById<TpdBankPdDoc>(session, o));
        d->SetBankSrcId(ownAcc);
        d->SetBankTgtId(tgt);
        d->SetPercentNds(20);
        d->SetDescription(QStringLiteral("Оплата по договорам"));
        d->Save();
        // The two parts make up the order's 300, one for each contract.
        const double sums[] = {100, 200};
        for (int i = 0; i < 2; ++i) {
            TpdBankDocAndFinContract link(session);
            link.SetPdDocId(o);
            link.SetContractId(contracts[i]);
            link.SetRndTo(2);
            link.SetPercentNds(20);
            link.SetPsumCur(sums[i]);
            link.Save();
        }
    }
    // Sets the point that the rollback below returns to; without it the order and its links would
    // be undone as well.
    session->Commit();
    TFlowExportArgs args;
    args.Session = session;
    args.DocID = o;
    args.TargetID = targets[0];

    // The caller's rollback takes the document, its lines and the order's mark together.
    TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportDocPP"), args);
    // Works only if the procedure does not commit by itself. The three checks that follow would
    // find rows or a mark left behind if it did.
    session->Rollback();
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_money_doc")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_money_doc_contract")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select coalesce(doc_id, 0) from bank_pd_doc where pd_doc_id = %1").arg(o)).toLongLong(), 0);

    // The same arguments again: after the rollback the order counts as not exported, so the second
    // run makes a document, and this time it is committed.
    const TObjectID made = TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportDocPP"), args);
    ASSERT_NE(made, 0);
    session->Commit();
    EXPECT_EQ(value(QStringLiteral("select doc_id from bank_pd_doc where pd_doc_id = %1").arg(o)).toLongLong(), made);
    std::unique_ptr<TpdBankDK> m(TPDObject::CreateById<TpdBankDK>(session, made));
    EXPECT_EQ(m->GetNumValue(), 12);
    EXPECT_EQ(m->Dat(), day(4));
    EXPECT_DOUBLE_EQ(m->Psum(), 300);
    EXPECT_DOUBLE_EQ(m->RateNds(), 20);
    EXPECT_EQ(m->Rem(), QStringLiteral("Оплата по договорам"));
    EXPECT_EQ(m->OrgId(), buyer);
    EXPECT_EQ(m->FlowProcessInID(), targets[0]);
    EXPECT_EQ(m->ProcessStatusID(), TpdFlowDoc::psImported);
    EXPECT_EQ(m->BankAccId(), ownAcc);
    EXPECT_EQ(m->BankAccOrgId(), tgt);
    // Sorted by sum to give the two lines a fixed order. Their VAT is taken from each part: 100 ×
    // 20 ÷ 120 = 16.67 and 200 × 20 ÷ 120 = 33.33.
    EXPECT_EQ(value(QStringLiteral("select list(contract_id || ':' || psum_out || ':' || percent_nds || ':' || psum_nds, ',') from "
                                   "(select * from fin_money_doc_contract where money_doc_id = %1 order by psum_out)")
                        .arg(made))
                  .toString(),
              QStringLiteral("%1:100.000000:20.000000:16.670000,%2:200.000000:20.000000:33.330000").arg(contracts[0]).arg(contracts[1]))
        << "one line a contract, with the VAT of its part";
}

} // namespace
