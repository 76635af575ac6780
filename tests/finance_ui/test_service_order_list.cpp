// The service-order list: billing closed orders of client organisations into
// a services invoice, recalculating line sums and removing empty lines,
// every command through its action on a real database.
#include "fin_ent_order.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include "service_fixture.h"

namespace {

using namespace finfx;

class ServiceOrderList : public MoneyDlgTest
{
protected:
    static void SetUpTestSuite()
    {
        MoneyDlgTest::SetUpTestSuite();
        // The process book and the invoice chooser answer through the scripted Ui.
        for (int book : {6032, 18008})
            claimBookNode(book, S("TFormEmployesq"));
    }
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        orderProcess = dialogProcess("TFormFinMoneyDoc2OrgDlg", "TpdFinEntOrder");
        invoiceProcess = process(S("SVC_INV"));
        pdr = servicePdr(session, S("Сервис"));
        session->Commit();
    }
    void TearDown() override
    {
        // The form goes first because it was handed raw pointers to the parameters and, through
        // them, to the node. The base comes last, after the objects created on its session are
        // gone.
        w.reset();
        nodeOfList.reset();
        params.reset();
        MoneyDlgTest::TearDown();
    }

    // Saved but not committed; the tests commit once their data is complete.
    TObjectID org(const char *Name)
    {
        TpdOrg o(session);
        o.SetName(S(Name));
        o.Save();
        return o.GetID();
    }
    // Org may be 0, which gives a walk-in order without a client. The dates are days 2, 3 and 4,
    // each different, so that a day found in a result tells which of them was used.
    TObjectID order(TObjectID Org, int Status, double Num)
    {
        TpdFinEntOrder o(session);
        o.SetFlowProcessInID(orderProcess);
        o.SetProcessStatusID(Status);
        {
            // The guard lives only for this block, so the client is set under it and the setters
            // that follow run normally.
            TPDLoadingGuard typed(&o);
            o.SetOrgID(Org);
        }
        o.SetNum(Num);
        o.SetDat(day(2));
        o.SetDatEnd(day(3));
        o.SetDatFakt(day(4));
        o.SetPdrId(pdr);
        o.SetModified(true);
        o.Save();
        return o.GetID();
    }
    TObjectID line(TObjectID Order, const char *Info, double Kol = 1, TObjectID Work = 0)
    {
        TpdFinEntAccountsLine l(session);
        l.SetFinOrderId(Order);
        // Work 0 means a line without a work, holding just a quantity and a note.
        if (Work)
            l.SetFinEntRabotyId(Work);
        l.SetKol(Kol);
        l.SetInfo(S(Info));
        l.Save();
        return l.GetID();
    }
    // Despite the name, the status can be passed in to get a closed invoice as well. The numbers
    // run 40, 41 and so on within one test, so two invoices never share one.
    TObjectID openInvoice(TObjectID Org, int Status = TpdFlowDoc::psInWork)
    {
        TpdFinEntAccountsDoc d(session);
        d.SetFlowProcessInID(invoiceProcess);
        d.SetProcessStatusID(Status);
        d.SetOrgId(Org);
        d.SetDat(day(1));
        d.SetNum(40 + m_invoices++);
        d.SetModified(true);
        d.Save();
        return d.GetID();
    }
    // The list of the orders' node, shown, every row selected.
    void showList()
    {
        params = std::make_unique<TParamsCxGrid>();
        params->Session = session;
        // The node is owned by the fixture, since the parameters and through them the form keep
        // only a plain pointer to it.
        nodeOfList.reset(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(orderProcess)));
        params->Tree = nodeOfList.get();
        w = std::make_unique<TFormFinEntOrder>(nullptr, S("DEF"));
        w->SetParams(params.get());
        w->show();
        QApplication::processEvents();
        // The commands work on the selected rows, so each test decides by its data, not by the
        // selection, which orders qualify.
        w->aSelectAll->trigger();
    }
    // Status, invoice, settlement day and the lines' invoice and note, as stored.
    QString state(TObjectID Order)
    {
        // Gives one string to compare, such as "6 12 5 | 12:15 замена": status 6, invoice 12,
        // settled on day 5, then each line as invoice:note. The coalesce calls are needed because
        // one NULL in a concatenation would make the whole result NULL.
        QString r = value(S("select status || ' ' || coalesce(accounts_id, 0) || ' ' || "
                            "coalesce(extract(day from dat_settling), 0) from fin_order where fin_order_id = %1")
                              .arg(Order))
                        .toString();
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        session->ExecSQL(q.get(),
                         S("select coalesce(fin_ent_accounts_doc_id, 0), info from fin_ent_accounts_line "
                           "where fin_order_id = %1 order by fin_ent_accounts_line_id")
                             .arg(Order),
                         nullptr, nullptr);
        // The loop reads a row before it calls next, so it counts on ExecSQL leaving the query on
        // its first row.
        for (; q->isValid(); q->next())
            r += S(" | ") + q->value(0).toString() + S(":") + q->value(1).toString();
        // The query is given back to the session, and release keeps the unique_ptr from deleting
        // it as well.
        session->ReleaseQuery(q.release());
        return r;
    }
    static QString id(TObjectID ID) { return QString::number(ID); }

    TObjectID orderProcess = 0, invoiceProcess = 0, pdr = 0;
    int m_invoices = 0;
    std::unique_ptr<TParamsCxGrid> params;
    std::unique_ptr<TpdTree> nodeOfList;
    std::unique_ptr<TFormFinEntOrder> w;
};

TEST_F(ServiceOrderList, ClosedOrdersGoIntoTheOnlyOpenInvoiceANewOneOrTheChosenOne)
{
    // One client for each way to an invoice: a single open one is taken without asking, none leads
    // to a new one, and two make the user choose.
    const TObjectID one = org("Один счет"), none = org("Без счетов"), many = org("Два счета");
    const TObjectID only = openInvoice(one);
    openInvoice(one, TpdFlowDoc::psClosed); // a closed invoice is no choice
    const TObjectID first = openInvoice(many), second = openInvoice(many);
    const TObjectID toOnly = order(one, TpdFlowDoc::psClosed, 15);
    line(toOnly, "замена");
    // An empty note is billed too; it becomes the order number and a space, "15 ".
    line(toOnly, "");
    const TObjectID toNew = order(none, TpdFlowDoc::psClosed, 16);
    line(toNew, "мойка");
    const TObjectID walkIn = order(0, TpdFlowDoc::psClosed, 17);
    line(walkIn, "частный");
    const TObjectID inWork = order(one, TpdFlowDoc::psInWork, 18);
    line(inWork, "в работе");
    session->Commit();
    // Taken before the command, so that the orders left out can be compared as a whole, lines
    // included.
    const QString walkInBefore = state(walkIn), inWorkBefore = state(inWork);

    ScriptedUi ui;
    // One answer is enough, since only the client without an invoice leads to a question in this
    // first run.
    ui.choices = {QVariant(qint64(invoiceProcess))};
    showList();
    w->aAddToAccount->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    // Only the client without an invoice is asked, and for a process of the services invoices.
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls[0].book, 6032);
    EXPECT_EQ(ui.chooserCalls[0].listMode, 19);
    EXPECT_EQ(ui.chooserCalls[0].modeValue.toString(), S("TpdFinEntAccountsDocBn"));

    // Both lines point to the single open invoice and carry the order number 15 before their
    // notes.
    EXPECT_EQ(state(toOnly), S("6 %1 5 | %1:15 замена | %1:15 ").arg(id(only)));
    const TObjectID made = value(S("select accounts_id from fin_order where fin_order_id = %1").arg(toNew)).toLongLong();
    ASSERT_NE(made, 0);
    EXPECT_EQ(state(toNew), S("6 %1 5 | %1:16 мойка").arg(id(made)));
    // The new invoice belongs to the client and the chosen process. Its registration day 3 equals
    // the end date of the order, and it is numbered 1 although the other invoices of the process
    // start at 40.
    EXPECT_EQ(value(S("select org_id || ' ' || status || ' ' || flow_process_in_id || ' ' || extract(day from dat) || ' ' || "
                      "extract(day from dat_reg) || ' ' || blank_num || ' ' || cast(num as integer) from fin_ent_accounts_doc "
                      "where fin_ent_accounts_doc_id = %1")
                      .arg(made))
                  .toString(),
              S("%1 1 %2 5 3 1 1").arg(id(none), id(invoiceProcess)));
    EXPECT_EQ(state(walkIn), walkInBefore) << "a walk-in client is not billed";
    EXPECT_EQ(state(inWork), inWorkBefore) << "an order still in work is not billed";

    // A client with several open invoices chooses one of his own.
    const TObjectID toChosen = order(many, TpdFlowDoc::psClosed, 19);
    line(toChosen, "шины");
    session->Commit();
    ui.chooserCalls.clear();
    ui.choices = {QVariant(qint64(second))};
    // The order was stored after the list had been read, so the list is refreshed and the rows
    // selected again before the command can reach it.
    w->RefreshExecute(true);
    w->aSelectAll->trigger();
    w->aAddToAccount->trigger();
    QApplication::processEvents();
    ASSERT_EQ(ui.chooserCalls.size(), 1) << "billed orders are not billed again";
    EXPECT_EQ(ui.chooserCalls[0].book, 18008);
    EXPECT_EQ(ui.chooserCalls[0].filter, S("org_id = %1").arg(many));
    // The second invoice was chosen, so a command that simply took the first open one would fail
    // here and in the count below.
    EXPECT_EQ(state(toChosen), S("6 %1 5 | %1:19 шины").arg(id(second)));
    EXPECT_EQ(value(S("select count(*) from fin_ent_accounts_line where fin_ent_accounts_doc_id = %1").arg(first)).toInt(), 0);
}

TEST_F(ServiceOrderList, AnOrderLeftWithoutAnInvoiceStaysUnbilled)
{
    const TObjectID none = org("Без счетов"), many = org("Два счета");
    // With two open invoices this client leads to the invoice chooser, while the one without any
    // leads to the process chooser; both ways out are cancelled in one run.
    openInvoice(many);
    openInvoice(many);
    const TObjectID noProcess = order(none, TpdFlowDoc::psClosed, 21);
    line(noProcess, "мойка");
    const TObjectID noInvoice = order(many, TpdFlowDoc::psClosed, 22);
    line(noInvoice, "шины");
    session->Commit();
    const QString before1 = state(noProcess), before2 = state(noInvoice);
    // Confirms the starting point, closed with status 2, no invoice and no settlement day;
    // otherwise "unchanged" below would prove little.
    ASSERT_TRUE(before1.startsWith(S("2 0 0 | 0:мойка"))) << before1.toStdString();

    ScriptedUi ui;
    // Both choosers are cancelled.
    ui.choices = {QVariant(), QVariant()};
    showList();
    w->aAddToAccount->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ui.chooserCalls.size(), 2);
    EXPECT_EQ(state(noProcess), before1);
    EXPECT_EQ(state(noInvoice), before2);
    // The cancel must come before an invoice is stored, so no empty one is left for the client.
    EXPECT_EQ(value(S("select count(*) from fin_ent_accounts_doc where org_id = %1").arg(none)).toInt(), 0);
}

TEST_F(ServiceOrderList, RecalculationPricesEveryLineAgainAndEmptyLinesGo)
{
    const TObjectID work = serviceWork(session, serviceType(session, S("02"), S("Ремонт")), S("ТО"));
    // Stores a price for the work from day 1 and returns the ID of its price document, which is
    // needed to remove that price later.
    const auto price = [&](double Cost) { return servicePrice(session, pdr, day(1), work, Cost); };
    const TObjectID oldPrice = price(10);
    const TObjectID o = order(org("Клиент"), TpdFlowDoc::psClosed, 31);
    const TObjectID two = line(o, "два", 2, work);
    // Quantity 0 is what makes a line empty for the delete command; its note and its work do not
    // save it.
    line(o, "пусто", 0, work);
    const TObjectID three = line(o, "три", 3, work);
    // The price is copied into the line when it is saved, which is why a later change of the price
    // list needs a recalculation.
    ASSERT_DOUBLE_EQ(value(S("select cost_price from fin_ent_accounts_line where fin_ent_accounts_line_id = %1").arg(two)).toDouble(), 10);
    // The price goes up after the lines were written.
    exec(S("delete from fin_ent_price_line where fin_ent_price_doc_id = %1").arg(oldPrice));
    // The document goes after its lines. The price of 12 then takes the same day 1, with no older
    // price of 10 left to be picked up.
    exec(S("delete from fin_ent_price_doc where fin_ent_price_doc_id = %1").arg(oldPrice));
    price(12);
    // The stored total is zeroed, so a right total afterwards can only come from the
    // recalculation.
    exec(S("update fin_order set psum_price = 0 where fin_order_id = %1").arg(o));
    session->Commit();

    ScriptedUi ui;
    showList();
    w->aRecalcLines->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    // Counts the lines that break either condition, so 0 is the good result. The empty line is
    // still there at this point and has to meet both as well.
    EXPECT_EQ(value(S("select count(*) from fin_ent_accounts_line where fin_order_id = %1 and "
                      "(cost_price <> 12 or extract(day from reg_dat) <> 4)")
                      .arg(o))
                  .toInt(),
              0)
        << "every line priced at 12 and dated the order's actual date";
    // The order's total is compared with what its lines add up to, and the check above zero keeps
    // two zeros from passing as equal.
    const double sum = value(S("select sum(psum) from fin_ent_accounts_line where fin_order_id = %1").arg(o)).toDouble();
    EXPECT_GT(sum, 0);
    EXPECT_DOUBLE_EQ(value(S("select psum_price from fin_order where fin_order_id = %1").arg(o)).toDouble(), sum);

    w->aDeleteEmpty->trigger();
    QApplication::processEvents();
    // The inner query sorts the IDs before list joins them, so the text can be compared directly;
    // the lines with quantities 2 and 3 remain.
    EXPECT_EQ(value(S("select list(fin_ent_accounts_line_id) from (select fin_ent_accounts_line_id from fin_ent_accounts_line "
                      "where fin_order_id = %1 order by fin_ent_accounts_line_id)")
                      .arg(o))
                  .toString(),
              S("%1,%2").arg(id(two), id(three)));
}

} // namespace
