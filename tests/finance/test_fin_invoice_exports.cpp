// The invoices' export routes on Firebird, run by the engine when an invoice
// or a pro-forma closes: a received or issued invoice gives one primary
// document with a detail of summed lines per finance article, the issued
// one with its accounts the other way round; a pro-forma gives an issued
// invoice dated at the end of its month that takes its lines and is put on
// the balance under the pro-forma's debt.
#include "error_of.h"
#include "fin_alloc_fixture.h"
#include "fin_pd_account.h"
#include "fin_pd_primary_doc.h"
#include "fin_pd_process_in.h"
#include "fin_pd_proforma.h"
#include "flow_pd_processes.h"
#include "flow_pd_task.h"
#include "flow_proc_factory.h"
#include "ui_service.h"

namespace {

using finfx::AllocTest;

// Closes invoices and a pro-forma through real process routes and reads back the documents the
// exports made. SetUp prepares the process PD, which receives the primary documents, plus two
// articles and two accounts that the checks recognise by ID. closedInvoice builds an invoice in a
// fresh process made by routed, closes it and returns its ID; detailsOf then turns the resulting
// primary document into one comparable text. The last test calls the export procedure directly,
// because it needs routes that are incomplete or point nowhere.
class FinInvoiceExports : public AllocTest
{
protected:
    void SetUp() override
    {
        AllocTest::SetUp();
        primaryProcess(QStringLiteral("PD"), QStringLiteral("TpdPrimaryDoc"));
        x = article(QStringLiteral("X"));
        y = article(QStringLiteral("Y"));
        invoiceAccount = account(QStringLiteral("60"));
        lineAccount = account(QStringLiteral("20"));
        session->Commit();
    }

    // The task is saved first because the process is created with its ID. The process is then
    // loaded as TpdFinProcessIn so that the class of the documents it makes can be set; an empty
    // PDClass leaves it without one, which is enough for a process that only starts a route.
    TObjectID primaryProcess(const QString &Kod, const QString &PDClass)
    {
        TpdTask task(session);
        task.SetName(QStringLiteral("Задача ") + Kod);
        task.Save();
        std::unique_ptr<TpdFinProcessIn> p(TPDObject::CreateById<TpdFinProcessIn>(session, process(Kod, task.GetID())));
        p->SetPDSClass(PDClass);
        p->Save();
        return p->GetID();
    }

    // A process whose immediate route runs Proc into the process Next.
    TObjectID routed(const QString &Kod, const QString &Proc, const QString &Next)
    {
        const TObjectID id = primaryProcess(Kod, QString());
        std::unique_ptr<TpdFinProcessIn> p(TPDObject::CreateById<TpdFinProcessIn>(session, id));
        // The route is made by the process's own list, so it is stored by the p->Save() below and
        // needs no save of its own.
        TpdProcessOut *r = p->ProcessList()->New();
        r->TypeObject()->SetValueIndex(ekExport);
        r->SetProcExport(Proc);
        r->SetName(Proc);
        r->SetInExt(1);
        // Next is kept as a code, not as an ID, so the next process is looked up only when the
        // route runs.
        r->SetKodNextProcess(Next);
        p->Save();
        session->Commit();
        return id;
    }

    struct Line
    {
        TObjectID article;
        double withNds, nds, uch;
    };
    // A closed invoice numbered NumReg whose lines export through Proc.
    template <class Doc> TObjectID closedInvoice(const QString &Proc, const QString &NumReg, const QList<Line> &Lines)
    {
        Doc d(session);
        // The counter gives every invoice a process of its own, coded I1, I2 and so on, so one
        // test can close several invoices without two processes sharing a code or a route.
        d.SetFlowProcessInID(routed(QStringLiteral("I%1").arg(++processes), Proc, QStringLiteral("PD")));
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        d.SetCurrencyId(rub);
        d.SetDat(day(3));
        d.SetDatWire(day(4));
        d.SetNum(1);
        d.SetNumReg(NumReg);
        d.SetOrgFromId(buyer);
        d.SetOrgToId(own);
        d.SetFinBalanceID(invoiceAccount);
        for (const Line &l : Lines) {
            auto *line = static_cast<TpdFinAccountLine *>(d.AccountLineList()->New());
            line->SetFinArticleId(l.article);
            line->SetFinBalanceID(lineAccount);
            line->SetRateNds(20);
            // The two kinds of line calculate in opposite directions. A received invoice's line
            // starts from the amount with VAT, 120, and works back to the net sum; the other
            // starts from quantity 1 and the net price 120 - 20 = 100. Both must arrive at the
            // same VAT.
            if (qobject_cast<TpdFinAccountByLine *>(line)) {
                line->SetSumWithNDSInCur(l.withNds);
            } else {
                line->SetKol(1);
                line->SetPriceInCur(l.withNds - l.nds);
            }
            // Guards the test data itself: at 20 % an amount of 120 holds a VAT of 20, and a table
            // row that disagrees with the line's calculation shows up here, not in the export's
            // sums.
            EXPECT_DOUBLE_EQ(line->PsumNds(), l.nds);
            // The guard lives until the end of the loop body, so it covers SetPSumUch only; the
            // setters above have to run outside it, since their recalculation is wanted.
            TPDLoadingGuard asTyped(line);
            line->SetPSumUch(l.uch);
        }
        d.CalcSums();
        d.Save();
        // errorOf gives an empty text when nothing was thrown, so a refused close fails with its
        // message, and the inner check covers a close that merely returns false.
        EXPECT_EQ(errorOf([&] { EXPECT_TRUE(d.Close()); }), QString());
        session->Commit();
        return d.GetID();
    }

    // "article withNds/nds/uch debit>credit, ..." of the single primary
    // document made from Source.
    QString detailsOf(TObjectID Source, std::unique_ptr<TpdPrimaryDocList> &Docs)
    {
        // Clearing the cache makes the list come from the database and not from objects left by
        // the export.
        session->ClearCache();
        Docs.reset(TpdPrimaryDocList::CreateByDocID(session, Source));
        EXPECT_EQ(Docs->Count(), 1);
        // EXPECT_EQ does not stop the function, so this return keeps Items(0) from being asked of
        // an empty list.
        if (Docs->Count() != 1)
            return QString();
        TpdPrimaryDocDetailList *l = Docs->Items(0)->PrimaryDocDetail();
        // Sorting by ID fixes the order of the details, without which the joined text could differ
        // from run to run.
        l->Sort(QStringLiteral("ID"));
        QStringList out;
        for (int j = 0; j < l->Count(); ++j) {
            TpdPrimaryDocDetail *e = l->Items(j);
            out << QStringLiteral("%1 %2/%3/%4 %5>%6")
                       .arg(e->FinArticleID() == x ? QStringLiteral("X") : QStringLiteral("Y"))
                       .arg(e->PSum())
                       .arg(e->PSumNDS())
                       .arg(e->PSumUch())
                       .arg(e->BalanceArticleSrID() == invoiceAccount ? QStringLiteral("60") : QStringLiteral("20"))
                       .arg(e->BalanceArticleObID() == invoiceAccount ? QStringLiteral("60") : QStringLiteral("20"));
        }
        return out.join(QStringLiteral(", "));
    }

    int processes = 0;
    TObjectID x = 0, y = 0, invoiceAccount = 0, lineAccount = 0;
};

TEST_F(FinInvoiceExports, ADetailSumsEachArticlesLinesAndAnIssuedInvoiceSwapsTheAccounts)
{
    // Y comes twice and around X, so summing only neighbouring lines would fail: 120 + 36 = 156
    // with VAT, 20 + 6 = 26 VAT and 100 + 30 = 130. X keeps its 60/10/50 and comes first in the
    // result although Y opens the list.
    const QList<Line> lines = {{y, 120, 20, 100}, {x, 60, 10, 50}, {y, 36, 6, 30}};
    std::unique_ptr<TpdPrimaryDocList> docs;

    const TObjectID received = closedInvoice<TpdFinAccountBy>(QStringLiteral("ExportAccount"), QStringLiteral("125"), lines);
    EXPECT_EQ(detailsOf(received, docs), QStringLiteral("X 60/10/50 20>60, Y 156/26/130 20>60"));
    TpdPrimaryDoc *pd = docs->Items(0);
    // closedInvoice sets Num to 1, so 125 can only have come from the text of NumReg.
    EXPECT_DOUBLE_EQ(pd->Num(), 125);
    EXPECT_DOUBLE_EQ(pd->NumReg(), 125);
    EXPECT_DOUBLE_EQ(pd->Dat(), day(3));
    EXPECT_DOUBLE_EQ(pd->DatReg(), day(4));
    EXPECT_EQ(pd->OrgSupID(), buyer);
    EXPECT_EQ(pd->OrgRecID(), own);
    EXPECT_EQ(pd->DocID(), received);

    const TObjectID issued = closedInvoice<TpdFinAccountSale>(QStringLiteral("ExportAccountSale"), QStringLiteral("A12"), lines);
    EXPECT_EQ(detailsOf(issued, docs), QStringLiteral("X 60/10/50 60>20, Y 156/26/130 60>20"));
    EXPECT_DOUBLE_EQ(docs->Items(0)->Num(), 0) << "a number with letters is no number";
    EXPECT_DOUBLE_EQ(docs->Items(0)->NumReg(), 0);
}

TEST_F(FinInvoiceExports, AnInvoiceWithoutLinesExportsNothing)
{
    // The route is there and runs, yet without lines no empty primary document may appear, and the
    // invoice must still end up closed.
    const TObjectID id = closedInvoice<TpdFinAccountBy>(QStringLiteral("ExportAccount"), QStringLiteral("1"), {});
    std::unique_ptr<TpdPrimaryDocList> docs(TpdPrimaryDocList::CreateByDocID(session, id));
    EXPECT_EQ(docs->Count(), 0);
    EXPECT_EQ(value(QStringLiteral("select status from fin_account where acc_id = %1").arg(id)).toInt(),
              TpdFlowDoc::psClosed);
}

TEST_F(FinInvoiceExports, AProformaBecomesAnIssuedInvoiceAtTheEndOfItsMonth)
{
    const TObjectID sales = primaryProcess(QStringLiteral("SALE"), QStringLiteral("TpdFinAccountSale"));
    const TObjectID c = rubContract(QStringLiteral("П-1"));
    TpdFinProforma pf(session);
    // The route names the process as "sale" while its code is SALE, so the test also requires that
    // case does not matter in finding it.
    pf.SetFlowProcessInID(routed(QStringLiteral("PF"), QStringLiteral("ExportAccountSaleFromProforma"),
                                 QStringLiteral("sale")));
    pf.SetProcessStatusID(TpdFlowDoc::psInWork);
    pf.SetCurrencyId(rub);
    pf.SetDat(day(14));
    pf.SetNum(3);
    pf.SetOrgId(buyer);
    pf.SetContractId(c);
    pf.SetInfo(QStringLiteral("Аренда за март"));
    // The pro-forma is already on the balance before it closes. The amount is its line's 2 × 100
    // plus 20 % VAT, 240, negative as a debt on the debit side.
    pf.SetMoneyControlID(debt(tdkDebet, -240, buyer, 0, c));
    auto *pl = static_cast<TpdFinProformaLine *>(pf.Lines()->New());
    pl->SetUslugaInfo(QStringLiteral("Уборка помещений"));
    pl->Sum()->SetNds(20);
    pl->Sum()->SetKol(2);
    pl->Sum()->SetPCost(100);
    pf.CalcSums();
    pf.Save();
    session->Commit();
    const TObjectID pfDebt = pf.MoneyControlID();

    // Has to exist before Close, because the message about the created invoice is shown while the
    // export runs and is read from its records below.
    ScriptedUi ui;
    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(pf.Close()); }), QString());
    session->Commit();

    // Close does not hand back the new invoice, so it is found by the process SALE, which belongs
    // to this test alone.
    const QVariant made = value(QStringLiteral("select acc_id from fin_account where process_in_id = %1")
                                    .arg(sales));
    ASSERT_TRUE(made.isValid());
    session->ClearCache();
    std::unique_ptr<TpdFinAccountSale> inv(TPDObject::CreateById<TpdFinAccountSale>(session, made.toLongLong()));
    EXPECT_EQ(inv->ProformaId(), pf.GetID());
    EXPECT_EQ(inv->OrgFromId(), own);
    EXPECT_EQ(inv->OrgToId(), buyer);
    EXPECT_EQ(inv->ContractId(), c);
    EXPECT_EQ(inv->CurrencyId(), rub);
    EXPECT_EQ(inv->Rem(), QStringLiteral("Аренда за март"));
    EXPECT_EQ(inv->ProcessStatusID(), TpdFlowDoc::psImported);
    // From day 14 of March 2024 the invoice moves to the last millisecond of the month, 31.03.2024
    // 23:59:59.999, not to midnight of the 31st.
    EXPECT_EQ(dt::toDateTime(inv->Dat()), QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59, 999)));
    // Num is a double; going through qint64 gives the plain digits that NumReg must hold.
    EXPECT_EQ(inv->NumReg(), QString::number(qint64(inv->Num())));
    // The export only creates the invoice. Its own debt record appears when the invoice is closed
    // further down.
    EXPECT_EQ(inv->MoneyControlID(), 0);
    ASSERT_EQ(inv->AccountLineList()->Count(), 1);
    auto *l = inv->AccountLine(0);
    EXPECT_DOUBLE_EQ(l->Kol(), 2);
    EXPECT_DOUBLE_EQ(l->PriceInCur(), 100);
    EXPECT_DOUBLE_EQ(l->SumWithNDSInCur(), 240);
    EXPECT_EQ(l->JobName(), QStringLiteral("Уборка помещений"));
    EXPECT_DOUBLE_EQ(inv->PsumWithNds(), 240);
    ASSERT_FALSE(ui.records.isEmpty());
    EXPECT_EQ(ui.records.last().what, QStringLiteral("balloon"));
    EXPECT_EQ(ui.records.last().text, QStringLiteral("Счет №") + inv->NumReg() + QStringLiteral(" дата 31.03.2024 успешно создан"));

    // Closed, the invoice replaces the pro-forma's debt with its own.
    inv->SetMoneyControlID(0);
    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(inv->Close()); }), QString());
    session->Commit();
    std::unique_ptr<TpdMoneyControl> mine = record(inv->MoneyControlID());
    EXPECT_EQ(mine->ParentID(), pfDebt);
    EXPECT_DOUBLE_EQ(mine->PsumAccount(), -240);
    // The old record is not deleted: it turns into a parent, and the new one, again of -240, hangs
    // below it.
    EXPECT_EQ(record(pfDebt)->DocType(), int(TpdMoneyControl::dtParent));
}

TEST_F(FinInvoiceExports, ARouteWithoutAKnownNextProcessIsRefused)
{
    TpdFinProforma pf(session);
    pf.SetCurrencyId(rub);
    pf.SetDat(day(14));
    // The save gives the pro-forma the ID passed in DocID. It is never committed, so the rollback
    // at the end removes it.
    pf.Save();
    TpdProcessOut route(session);
    TFlowExportArgs a;
    a.Session = session;
    a.DocID = pf.GetID();
    // The arguments hold the address of the route and the lambda captures by reference, so setting
    // the code below changes what the second run sees.
    a.Route = &route;
    const auto run = [&] { TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportAccountSaleFromProforma"), a); };
    EXPECT_EQ(errorOf(run), QStringLiteral("Не установлена код следующего процесса"));
    route.SetKodNextProcess(QStringLiteral("NOWHERE"));
    EXPECT_EQ(errorOf(run), QStringLiteral("Не найден бп по коду NOWHERE"));
    session->Rollback();
}

} // namespace
