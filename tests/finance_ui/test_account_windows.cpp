// The invoices as a user works with them: an issued invoice entered with two
// lines in its dialog inside the insert operation, printed to PDF from the
// dialog, closed from "Счета-фактуры" into its debt; the save checks of a
// received invoice in their order; the refusal of an issued invoice without
// date; a print after a failed save; the print form's variables.
#include "fin_account.h"
#include "fin_account_dlg.h"
#include "fin_account_rep.h"
#include "fin_pd_money_control.h"
#include "fin_pd_proforma.h"
#include "flow_pd_processes.h"
#include "flow_pd_task.h"
#include "frx_preview.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "shipped_store.h"
#include "sprstd_pd_org.h"
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

using namespace finfx;

// Drives the invoice dialogs, the invoice list and the print form with scripted user answers, then
// checks the stored invoices. Each test first calls invoiceProcess, because the dialogs, the list
// and the stored invoices all need its process. The insert operation runs a dialog modally while a
// lambda acts inside it, so values needed later are copied out to locals of the test. Choices,
// answers and file names must be queued in ScriptedUi before the click that uses them, and its
// records are read afterwards. The suite set-up adds the report modules and the shipped store,
// which printing relies on.
class AccountWindows : public MoneyDlgTest
{
protected:
    static void SetUpTestSuite()
    {
        // This static method hides the one of the base class, so the base set-up has to be called
        // by name. It comes first because it registers the form modules and creates the tables the
        // rest builds on.
        MoneyDlgTest::SetUpTestSuite();
        registerReportsModule();
        registerReportsUiModule();
        // Emptying the store before loading means that nothing left by an earlier suite mixes with
        // the shipped content.
        VeltraStore().Clear();
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
        std::unique_ptr<TSDSession> s(open());
        testfx::createMapperTables(s.get(), {&TpdOrgParams::staticMetaObject, &TpdOrgParamsValues::staticMetaObject}, false);
        s->Commit();
        // The base class does not claim these books. 12062 is the one the pro-forma chooser asks
        // for in the last test.
        for (int book : {12062, 12063, 12084})
            claimBookNode(book, S("TFormEmployesq"));
    }
    void TearDown() override
    {
        // The list holds a plain pointer to its parameters, and they hold one to the node, so the
        // user goes before what it uses. All three go before the base class tears down its own
        // state.
        list.reset();
        listParams.reset();
        listNode.reset();
        MoneyDlgTest::TearDown();
    }

    // The process of Dialog on documents of Class, with a task (a closed
    // invoice opens its debt under it) and the print form of the invoices.
    TObjectID invoiceProcess(const char *Dialog, const char *Class)
    {
        const TObjectID p = dialogProcess(Dialog, Class);
        TpdTask task(session);
        task.SetName(S("Счета"));
        task.Save();
        // The task is saved first because its id is needed here, and the column is set before the
        // process is loaded for its print route.
        exec(S("update flow_process_in set task_id = %1 where id = %2").arg(task.GetID()).arg(p));
        std::unique_ptr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, p));
        TpdProcessOut *e = process->ProcessList()->New();
        e->TypeObject()->SetValueIndex(ekPrint);
        // For a print route this names the form class to open, the same class the tests wait for
        // after pressing the print button.
        e->SetProcExport(S("TFormAccountReport"));
        e->SetName(S("Счет"));
        process->Save();
        session->Commit();
        return p;
    }
    // A line typed into the grid: added by its command, the cells posted.
    static void addLine(TFormAccountDlg &D, const QString &Job, double Kol, double Price, double Rate)
    {
        D.Grid->setFocus();
        D.aInsert->trigger();
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its
        // own checks.
        ASSERT_TRUE(D.FDataset->Editing());
        D.FDataset->FieldByName(S("JobName"))->SetValue(Job);
        D.FDataset->FieldByName(S("Kol"))->SetValue(Kol);
        D.FDataset->FieldByName(S("PriceInCur"))->SetValue(Price);
        D.FDataset->FieldByName(S("RateNds"))->SetValue(Rate);
        // Posting finishes the edit of the row, and the sums in the dialog's head are compared
        // only after that.
        D.FDataset->Post();
    }
    // The invoice list of the process's node, shown.
    void openList(TObjectID Process)
    {
        // The node is looked up in the map filled by dialogProcess, so Process must come from
        // there or from invoiceProcess.
        listNode.reset(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(Process)));
        listParams = std::make_unique<TParamsCxGrid>();
        listParams->Session = session;
        listParams->Tree = listNode.get();
        list = std::make_unique<TFormAccount>(nullptr, S("DEF"));
        list->SetParams(listParams.get());
        list->show();
        // Lets the window handle its pending show events before a test reads its rows.
        QApplication::processEvents();
    }
    static void look(QWidget *W, const char *Name)
    {
        QDir().mkpath(S("/tmp/shots-r"));
        // The picture is for viewing only. The result of the save is not checked, so a folder that
        // cannot be written fails no test.
        W->grab().save(S("/tmp/shots-r/%1.png").arg(S(Name)));
    }

    // Members are destroyed in reverse order, so this declaration order also releases the list
    // before the parameters and the node.
    std::unique_ptr<TpdTree> listNode;
    std::unique_ptr<TParamsCxGrid> listParams;
    std::unique_ptr<TFormAccount> list;
};

TEST_F(AccountWindows, AnIssuedInvoiceOfTwoLinesIsPrintedWithItsVariablesThenClosedIntoItsDebt)
{
    const TObjectID p = invoiceProcess("TFormAccountSaleDlg", "TpdFinAccountSale");
    const TObjectID c = rubContract(S("Д-7"));
    {
        TpdContract contract(session);
        contract.Load(c);
        // The term of 10 days is expected again in the printed text as the payment term.
        contract.SetDayPay(10);
        contract.SetModified(true);
        contract.Save();
    }
    orgParam(buyer, S("BANKACC"), S("BY20OLMP31350000001000000933"));
    orgParam(own, S("BANKACC"), S("BY86AKBB30120000000040000000"));
    session->Commit();
    const QString pdf = QDir(m_forms).filePath(S("invoice.pdf"));
    ScriptedUi ui;
    // Filled inside the dialog, because the document belongs to the operation and the invoice is
    // loaded again by id later on.
    TObjectID docID = 0;
    ASSERT_TRUE(insert<TFormAccountSaleDlg>(p, [&](TFormAccountSaleDlg &D) {
        TpdFinAccountSale *doc = D.Sale();
        EXPECT_EQ(doc->OrgFromId(), own) << "the own organisation issues it";
        EXPECT_EQ(doc->OrgToId(), 0);
        EXPECT_EQ(doc->CurrencyId(), rub);
        EXPECT_EQ(D.edNumReg->text(), S("1")) << "\"Номер\" of an issued invoice is its own number";
        EXPECT_TRUE(D.gbBlank->isVisibleTo(&D));
        // The choice is queued before the click, because the click opens the chooser and takes the
        // answer at once.
        ui.choices = {QVariant(qint64(buyer))};
        D.edpOrgTo->click(0);
        ui.choices = {QVariant(qint64(c))};
        D.edpContract->click(0);
        ASSERT_EQ(ui.chooserCalls.size(), 2);
        // Call 0 was for the customer and call 1 is for the contract, which must be limited to the
        // customer just chosen.
        EXPECT_EQ(ui.chooserCalls.at(1).book, 12003);
        EXPECT_EQ(ui.chooserCalls.at(1).listMode, 2);
        EXPECT_EQ(ui.chooserCalls.at(1).modeValue.toLongLong(), buyer) << "the customer's contracts";
        addLine(D, S("Уборка помещений"), 2, 100, 20);
        addLine(D, S("Вывоз мусора"), 1, 50, 10);
        // The head follows the lines.
        EXPECT_EQ(D.edPsum->text(), S("250"));
        // The tax is worked out by line: 20 % of 200 is 40 and 10 % of 50 is 5, together 45. With
        // the net 250 that gives 295.
        EXPECT_DOUBLE_EQ(doc->PsumNds(), 45);
        EXPECT_DOUBLE_EQ(doc->PsumWithNds(), 295);
        D.resize(1000, 620);
        look(&D, "invoice_dialog");
        docID = doc->GetID();
        ui.clear();
        // The driver is set before the print button is clicked, because the click does not return
        // until the modal print form is closed.
        testfx::driveModal<TFormAccountReport>([&](TFormAccountReport &R) {
            ui.files = {pdf};
            R.frPreview->exportAs(S("pdf"), false);
            // The qualified call goes straight to Qt's own done and bypasses any override in the
            // form's class.
            R.QDialog::done(2);
        });
        D.btPrint->click();
        EXPECT_EQ(ui.messages(), QStringList());
        EXPECT_EQ(ui.questions(), QStringList());
        ui.answers = {UiButton::No};
        ok(D);
    }));
    ASSERT_TRUE(QFile::exists(pdf));
    // The tool may be absent on a machine. Then only the existence of the PDF is checked, not its
    // text.
    if (!QStandardPaths::findExecutable(S("pdftotext")).isEmpty()) {
        // The layout mode pads columns with spaces, and simplified() reduces each run of white
        // space to one space so that the phrases below can match.
        const QString text = pdfText(pdf).simplified();
        // The printed 15 % is the plain average of the line rates 20 and 10. It is not the share
        // of tax in the sum, which would be 45 / 250 = 18 %.
        for (const QString &part : {S("СЧЕТ № 1"), S("Плательщик: ") + value(S("select name from org where org_id = %1").arg(buyer)).toString(),
                                    S("Р/с плательщика: BY20OLMP31350000001000000933"),
                                    S("Р/с поставщика: BY86AKBB30120000000040000000"),
                                    S("Всего к оплате: 295,00"), S("В том числе НДС (15 %): 45,00"),
                                    S("За: Уборка помещений. Вывоз мусора."), S("Срок оплаты: 10 дн."),
                                    S("Уборка помещений 2 100,00 200,00 20 40,00 240,00")})
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        QProcess::execute(S("pdftoppm"), {S("-png"), S("-r"), S("80"), S("-singlefile"), pdf, S("/tmp/shots-r/invoice_print")});
    }

    // Closed from the list: the customer owes the invoice.
    openList(p);
    ASSERT_EQ(list->FDataset->RecordCount(), 1);
    ui.clear();
    ui.answers = {UiButton::Yes};
    list->ActCloseDoc->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    // Without this the load below could return the object as the session remembers it instead of
    // the row as the close left it.
    session->ClearCache();
    std::unique_ptr<TpdFinAccountSale> closed(TPDObject::CreateById<TpdFinAccountSale>(session, docID));
    EXPECT_NE(closed->ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_EQ(closed->AccountLineList()->Count(), 2);
    ASSERT_NE(closed->MoneyControlID(), 0);
    // The customer's debt reads as a negative rest, and it is the sum with tax, 250 + 45.
    EXPECT_DOUBLE_EQ(rest(closed->MoneyControlID()), -295);
}

// The messages and balloons of a run, in order, as "what: text".
QStringList said(const ScriptedUi &Ui)
{
    // Records of other kinds are skipped, so a comparison covers just what the user was told or
    // asked, in the order it happened.
    QStringList out;
    for (const ScriptedUi::Record &r : Ui.records)
        if (r.what == QLatin1String("message") || r.what == QLatin1String("balloon") || r.what == QLatin1String("ask"))
            out << r.what + S(": ") + r.text;
    return out;
}

TEST_F(AccountWindows, ANewReceivedInvoiceHasItsDefaultsAndItsSaveChecksRunInOrder)
{
    const TObjectID p = invoiceProcess("TFormAccountDlg", "TpdFinAccountBy");
    // Another invoice of the numerator is registered under number 1.
    {
        TpdFinAccountBy other(session);
        other.SetFlowProcessInID(p);
        other.SetProcessStatusID(TpdFlowDoc::psInWork);
        other.SetCurrencyId(rub);
        other.SetDat(day(2));
        // dialogProcess set the numerator back to 0, so the dialog's new invoice also gets number
        // 1. That clash is what brings up the message about a unique number.
        other.SetNum(1);
        other.SetNumReg(S("1"));
        other.SetDatWire(day(2));
        other.SetOrgFromId(buyer);
        other.Save();
    }
    // The fixture's working date is day 5, and the new invoice takes it. A period from day 10 to
    // day 20 therefore leaves the invoice outside and brings up the balloon.
    SetWorkPeriod(day(10), day(20));
    session->Commit();
    ScriptedUi ui;
    QStringList first, second;
    bool stayedOpen = false;
    TObjectID docID = 0;
    ASSERT_TRUE(insert<TFormAccountDlg>(p, [&](TFormAccountDlg &D) {
        TpdFinAccount *doc = D.Invoice();
        EXPECT_EQ(doc->CurrencyId(), rub);
        EXPECT_DOUBLE_EQ(doc->Num(), 1);
        EXPECT_EQ(doc->NumReg(), S("1"));
        EXPECT_EQ(D.edNumReg->text(), S("1"));
        EXPECT_DOUBLE_EQ(doc->Dat(), day(5));
        EXPECT_EQ(doc->OrgToId(), own) << "the own organisation receives it";
        EXPECT_EQ(doc->OrgFromId(), 0);
        EXPECT_FALSE(D.gbBlank->isVisibleTo(&D));
        ui.clear();
        // No supplier is chosen yet, so this first OK must not close the dialog.
        ok(D);
        first = said(ui);
        stayedOpen = D.isVisible();
        ui.choices = {QVariant(qint64(buyer))};
        D.edpOrgFrom->click(0);
        docID = doc->GetID();
        ui.clear();
        ok(D);
        // The second OK repeats the first three remarks but still saves, which shows that only the
        // missing supplier stops a received invoice.
        second = said(ui);
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(first, (QStringList{S("message: Не введена дата проведения"),
                                  S("balloon: Документ не попадает в рабочий период"),
                                  S("message: Номер документа должен быть уникален"),
                                  S("message: Не введён поставщик")}));
    // Only the messages, then the save: the posting date and the number are the user's business.
    EXPECT_EQ(second.mid(0, 3), (QStringList{S("message: Не введена дата проведения"),
                                             S("balloon: Документ не попадает в рабочий период"),
                                             S("message: Номер документа должен быть уникален")}));
    // The supplier is checked on the stored row, not on an object the session may still hold.
    session->ClearCache();
    std::unique_ptr<TpdFinAccountBy> saved(TPDObject::CreateById<TpdFinAccountBy>(session, docID));
    EXPECT_EQ(saved->OrgFromId(), buyer);
}

TEST_F(AccountWindows, AnIssuedInvoiceWithoutDateIsRefusedAndAFailedSaveAnsweredNoPrintsNothing)
{
    const TObjectID p = invoiceProcess("TFormAccountSaleDlg", "TpdFinAccountSale");
    ScriptedUi ui;
    bool printed = false;
    // Any print form that comes up is noted and closed.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // While no print form is up, the active modal window is the invoice dialog, and the cast
        // gives null for it. The timer can fire there because a modal dialog runs an event loop of
        // its own.
        if (auto *r = qobject_cast<TFormAccountReport *>(QApplication::activeModalWidget())) {
            printed = true;
            r->QDialog::done(2);
        }
    });
    watch.start();
    QStringList onPrint, onOk;
    // The starting values are those of a failure. If the lambda stops early, the two modified
    // flags differ and open is false, so the checks at the end fail.
    bool modifiedBefore = false, modifiedAfter = true, open = false;
    insert<TFormAccountSaleDlg>(p, [&](TFormAccountSaleDlg &D) {
        ui.choices = {QVariant(qint64(buyer))};
        D.edpOrgTo->click(0);
        D.edDat->setFocus();
        D.edDat->lineEdit()->clear();
        QTest::keyClick(D.edDat->lineEdit(), Qt::Key_Tab);
        // Pushes the emptied date from the editor into the document. The next line makes sure the
        // date is really gone before the save is tried.
        D.PostPendingEdits();
        ASSERT_FALSE(D.Invoice()->Dat() > 0);
        modifiedBefore = D.Invoice()->GetModified();
        ui.clear();
        // This answers the question whether to print although the document could not be saved.
        ui.answers = {UiButton::No};
        D.btPrint->click();
        onPrint = said(ui);
        modifiedAfter = D.Invoice()->GetModified();
        ui.clear();
        ok(D);
        onOk = said(ui);
        open = D.isVisible();
        // The refused OK leaves the dialog open, so the test has to close it itself or the modal
        // operation would not end.
        D.QDialog::done(mrCancel);
    });
    watch.stop();
    EXPECT_EQ(onPrint, (QStringList{S("message: Не введена дата проведения"),
                                    S("ask: Документ не может быть сохранен. Печатать?")}));
    EXPECT_FALSE(printed);
    // A failed save on the way to printing must leave the modified flag as it was, so that the
    // user's changes still count as unsaved.
    EXPECT_EQ(modifiedAfter, modifiedBefore);
    EXPECT_EQ(onOk, QStringList{S("message: Не введена дата проведения")});
    EXPECT_TRUE(open);
}

TEST_F(AccountWindows, ThePrintFormAnswersTheAverageRateTheWorksAndTheCounterpartiesParameters)
{
    const TObjectID p = invoiceProcess("TFormAccountSaleDlg", "TpdFinAccountSale");
    orgParam(buyer, S("DIRECTOR"), S("Иванов И. И."));
    orgParam(own, S("DIRECTOR"), S("Петров П. П."));
    // Stores an invoice directly, without the dialog. Each line has quantity 1 and price 100, so
    // the lines differ only in work and tax rate, and an empty list gives an invoice without
    // lines.
    const auto invoice = [&](std::initializer_list<std::pair<const char *, double>> Lines) {
        TpdFinAccountSale d(session);
        d.SetFlowProcessInID(p);
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        d.SetCurrencyId(rub);
        d.SetDat(day(3));
        d.SetOrgFromId(own);
        d.SetOrgToId(buyer);
        for (const auto &[job, rate] : Lines) {
            auto *l = static_cast<TpdFinAccountLine *>(d.AccountLineList()->New());
            l->SetJobName(S(job));
            l->SetKol(1);
            l->SetPriceInCur(100);
            l->SetRateNds(rate);
        }
        d.Save();
        return d.GetID();
    };
    const TObjectID two = invoice({{"Уборка", 20}, {"Охрана", 10}}), none = invoice({});
    session->Commit();
    const auto resolve = [&](TObjectID Doc, const char *Name) {
        TFormAccountReport r(nullptr, S("DEF"));
        r.Session = session;
        r.DocIds = QVariant(qint64(Doc));
        r.RunMode = 1;
        // The form gets its session, document and mode first, and then the print list is filled,
        // before any variable is asked for.
        r.FillPrintList();
        QVariant v;
        // Resolve has to report success even for a parameter that the organisation lacks. Such a
        // name gives an empty text, as the last check shows.
        EXPECT_TRUE(r.Resolve(S(Name), v)) << Name;
        return v;
    };
    // (20 + 10) / 2 = 15.
    EXPECT_DOUBLE_EQ(resolve(two, "NDSRate").toDouble(), 15);
    EXPECT_DOUBLE_EQ(resolve(none, "NDSRate").toDouble(), 0) << "no lines, no rate";
    // Each work is followed by a full stop and a space, the last one included.
    EXPECT_EQ(resolve(two, "NameJob").toString(), S("Уборка. Охрана. "));
    EXPECT_EQ(resolve(two, "ORGSRC_DIRECTOR").toString(), S("Иванов И. И.")) << "the recipient";
    // A dot serves as well as the underscore between the prefix and the parameter code, and the
    // prefix may be in lower case.
    EXPECT_EQ(resolve(two, "orgtgt.DIRECTOR").toString(), S("Петров П. П.")) << "the issuer, in any case";
    EXPECT_EQ(resolve(two, "ORGSRC_UNKNOWN").toString(), QString());
}

TEST_F(AccountWindows, AProformaFillsAnIssuedInvoiceWithoutLinesOnly)
{
    const TObjectID p = invoiceProcess("TFormAccountSaleDlg", "TpdFinAccountSale");
    const auto proforma = [&](const char *Service, double Kol) {
        TpdFinProforma pf(session);
        pf.SetFlowProcessInID(process(S("PF")));
        pf.SetProcessStatusID(TpdFlowDoc::psInWork);
        pf.SetCurrencyId(rub);
        pf.SetDat(day(2));
        pf.SetOrgId(buyer);
        auto *pl = static_cast<TpdFinProformaLine *>(pf.Lines()->New());
        // This text becomes the JobName of the invoice line, which is how the test tells the two
        // pro-formas apart.
        pl->SetUslugaInfo(S(Service));
        pl->Sum()->SetNds(20);
        pl->Sum()->SetKol(Kol);
        pl->Sum()->SetPCost(100);
        pf.Save();
        return pf.GetID();
    };
    const TObjectID first = proforma("Уборка помещений", 2), second = proforma("Охрана", 5);
    session->Commit();
    ScriptedUi ui;
    QStringList jobs, after;
    insert<TFormAccountSaleDlg>(p, [&](TFormAccountSaleDlg &D) {
        ui.choices = {QVariant(qint64(buyer))};
        D.edpOrgTo->click(0);
        EXPECT_TRUE(D.edpProforma->lineEdit()->text().isEmpty());
        ui.choices = {QVariant(qint64(first))};
        D.edpProforma->click(0);
        ASSERT_EQ(ui.chooserCalls.size(), 2);
        EXPECT_EQ(ui.chooserCalls.at(1).book, 12062);
        EXPECT_EQ(ui.chooserCalls.at(1).listMode, 2);
        EXPECT_EQ(ui.chooserCalls.at(1).modeValue.toLongLong(), buyer) << "the customer's pro-formas";
        for (int r = 0; r < D.FDataset->RecordCount(); ++r)
            jobs << D.FDataset->FieldValue(r, D.FDataset->FieldByName(S("JobName"))).toString();
        // The sum is the net one, 2 x 100 = 200, without the 20 % tax.
        EXPECT_DOUBLE_EQ(D.Sale()->Psum(), 200);
        // Another pro-forma on an invoice that has lines adds none.
        ui.choices = {QVariant(qint64(second))};
        D.edpProforma->click(0);
        for (int r = 0; r < D.FDataset->RecordCount(); ++r)
            after << D.FDataset->FieldValue(r, D.FDataset->FieldByName(S("JobName"))).toString();
        D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(jobs, QStringList{S("Уборка помещений")});
    // If the second pro-forma had been added, its work would show up here as another row.
    EXPECT_EQ(after, QStringList{S("Уборка помещений")});
}

} // namespace
