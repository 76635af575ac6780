// The money report windows from their task-tree nodes: the financial report
// and its register by their scripts, the payment allocation, the operational
// balance over chosen contracts and the penalty reconciliation; settings
// typed and chosen as a user does, the rows and the printed forms read back.
#include "fin_frame_contract.h"
#include "fin_rep_balance2_int.h"
#include "fin_rep_fin_report.h"
#include "fin_rep_fin_report_reestr.h"
#include "fin_rep_money_control_oper_balance.h"
#include "fin_rep_money_line2_org.h"
#include "fin_rep_penalty.h"
#include "fin_report_fixture.h"
#include "fs_script.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "ui_service.h"
#include "utf8_text.h"
#include <QCheckBox>

namespace {

// Fixture for the money report windows. SetUp gives each test a second organisation beside the
// inherited buyer; the debts and payments come either from paymentsOfMarch or from the test
// itself. A test books its records, opens a window by its node number, drives it through
// ScriptedUi and compares the model rows, the record ids or the printed text.
class FinRepMoneyReports : public finrepfx::ReportWindowsTest
{
protected:
    // The first list pairs each node number with the form class the tests later open under that
    // number. The second names the nodes of the books the choosers are expected to ask for: 6001
    // for organisations, 6009 for currencies, 12003 for contracts. A test of another window has to
    // add its node here before openNode can use it.
    static void SetUpTestSuite()
    {
        SetUpReportWindows({{12090, "TFormFinRepFinReport"},
                            {12011, "TFormFinRepFinReportReestr"},
                            {12091, "TFormFinRepMoneyLine2Org"},
                            {12074, "TFormRepFinMoneyControlOperBalance"},
                            {12077, "TFormFinRepPenalty"},
                            {12078, "TFormFinBalanceRepInt"},
                            {12079, "TFormFinBalanceRep2Int"}},
                           {6001, 6009, 12003});
    }
    // The base comes first because the session and the buyer used below are inherited from it.
    void SetUp() override
    {
        ReportWindowsTest::SetUp();
        supplier = org(S("S1"), S("Поставщик"));
        session->Commit();
        // Both names are read back from the table, so the expected rows carry what is really
        // stored and do not depend on how the helper builds a name. The texts scripted as chooser
        // answers are separate and may differ.
        buyerName = value(S("select name from org where org_id = %1").arg(buyer)).toString();
        supplierName = value(S("select name from org where org_id = %1").arg(supplier)).toString();
    }
    // March: the buyer pays 400 of 1000 on the 5th (article "Аренда"), we pay
    // the supplier 300 of 800 on the 10th ("Закупки"), 55 dollars come in on
    // the 6th, and 100 more roubles of the buyer only on 2 April.
    void paymentsOfMarch()
    {
        // A debit debt takes a negative sum and a credit one a positive sum. The reports show the
        // absolute sum as the document number, so this one is found as "С-1000" and the supplier's
        // as "С-800". The last argument is the day of March.
        owed = debt(tdkDebet, -1000, buyer, rub, 0, 0, 3);
        // Arguments two and three of pay are the money in and the money out. The last one is the
        // day and also turns up as the document number: this payment prints as № 5 of 05.03.2024.
        paidIn = pay(owed, 400, 0, 5);
        due = debt(tdkCredit, 800, supplier, rub, 0, 0, 5);
        paidOut = pay(due, 0, 300, 10);
        pay(debt(tdkDebet, -55, buyer, usd, 0, 0, 6), 55, 0, 6);
        // The payment is first booked in March and then moved to April by SQL. pay returns the id
        // of the payment line while the date belongs to the document above it, hence the
        // subselect.
        const TObjectID april = pay(owed, 100, 0, 7);
        exec(S("update fin_money_doc set dat = '2024-04-02' where money_doc_id = "
               "(select money_doc_id from fin_money_doc_contract where money_doc_contract_id = %1)")
                 .arg(april));
        // The helper gets only a short code, while the reports print the article's name, so the
        // names are set by the two updates that follow.
        const TObjectID rent = article(S("R")), goods = article(S("G"));
        exec(S("update fin_article set name = 'Аренда' where fin_article_id = %1").arg(rent));
        exec(S("update fin_article set name = 'Закупки' where fin_article_id = %1").arg(goods));
        // Only the two rouble payments of March are given an article; the dollar and the April
        // lines keep what pay left them with.
        exec(S("update fin_money_doc_contract set fin_article_id = %1 where money_doc_contract_id = %2")
                 .arg(rent)
                 .arg(paidIn));
        exec(S("update fin_money_doc_contract set fin_article_id = %1 where money_doc_contract_id = %2")
                 .arg(goods)
                 .arg(paidOut));
        // The callers open their windows only after this, so the direct updates are committed
        // before any report reads the tables.
        session->Commit();
    }
    // Enters the period as text, day first; the same text is later expected in the script
    // variables and in the report headings.
    static void typeMarch(GridDateEdit *From, GridDateEdit *To)
    {
        type(From, "01.03.2024");
        type(To, "31.03.2024");
    }
    // The script's rows as text, the fields joined by "|".
    static QStringList rows(TSqlListModel *M, const QStringList &Fields)
    {
        // The cells follow the order of Fields, not that of the model's columns, and headers match
        // without regard to case. A field the model lacks adds no cell, so the row comes out
        // shorter and the comparison fails instead of passing unnoticed.
        QStringList out;
        for (int r = 0; r < M->rowCount(); ++r) {
            QStringList cells;
            for (const QString &f : Fields)
                for (int c = 0; c < M->columnCount(); ++c)
                    if (M->headerData(c, Qt::Horizontal).toString().compare(f, Qt::CaseInsensitive) == 0) {
                        // Floating values go through QString::number, which drops trailing zeros:
                        // 400.0 becomes "400". It keeps six significant digits, so 1234567.0 would
                        // become "1.23457e+06"; test sums should stay short.
                        const QVariant v = M->data(M->index(r, c), Qt::EditRole);
                        cells << (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float
                                      ? QString::number(v.toDouble())
                                      : v.toString().trimmed());
                    }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // This overload hides the base's function of the same name, so the call has to be qualified to
    // reach it.
    static QString printedText(TfrxReport *Report) { return ReportWindowsTest::printedText(Report->prepared()); }
    // A null list gives an empty result. The order of the list is kept, so comparing with a
    // literal list checks the sorting along with the contents.
    static QList<TObjectID> ids(TPDList *List)
    {
        QList<TObjectID> out;
        for (int i = 0; List && i < List->Count(); ++i)
            out << List->Items(i)->GetID();
        return out;
    }
    // Apart from supplier, these are filled only by paymentsOfMarch and stay 0 in tests that book
    // their own records.
    TObjectID supplier = 0, owed = 0, due = 0, paidIn = 0, paidOut = 0;
    QString buyerName, supplierName;
};

TEST_F(FinRepMoneyReports, TheFinancialReportTakesATypedCurrencyCodeAndSumsThePeriodByArticle)
{
    paymentsOfMarch();
    ScriptedUi ui;
    std::unique_ptr<TFormFinRepFinReport> w = testfx::openNode<TFormFinRepFinReport>(12090);
    ASSERT_TRUE(w);
    // Qt gives keyboard focus only inside the active window; without this the setFocus calls below
    // would not take effect.
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(w->windowTitle(), S("Финансовый отчет"));
    typeMarch(w->edDatBeg, w->edDatEnd);

    // A code no currency has clears the currency, and the report refuses to run.
    w->edCurrency->lineEdit()->setFocus();
    QTest::keyClicks(w->edCurrency->lineEdit(), S("XYZ"));
    clickTab(w->PageControl, TFormBaseReportFast::pgFastReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReportFast::pgSetting);
    // Zero stands for no currency. The rejected text is removed as well, so the editor never shows
    // a code that CurrencyID does not hold.
    EXPECT_EQ(w->CurrencyID, 0);
    EXPECT_EQ(w->edCurrency->lineEdit()->text(), QString());
    EXPECT_EQ(ui.messages(), QStringList{S("Не все поля заполнены")});
    EXPECT_EQ(ui.records.last().kind, int(UiMessageKind::Warning));
    // Messages pile up until cleared, and the later checks compare the whole list, so each refusal
    // is cleared before the next step.
    ui.clear();
    // A missing date refuses as well.
    w->edDatEnd->lineEdit()->clear();
    w->edCurrency->lineEdit()->setFocus();
    // The code is typed in lower case and still finds the currency. As CurrencyID is set this
    // time, the refusal can only come from the empty end date.
    QTest::keyClicks(w->edCurrency->lineEdit(), S("usd"));
    clickTab(w->PageControl, TFormBaseReportFast::pgFastReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReportFast::pgSetting);
    EXPECT_EQ(w->CurrencyID, usd);
    EXPECT_EQ(ui.messages(), QStringList{S("Не все поля заполнены")});
    ui.clear();

    // The picker's choice: the currency book by "id;kod".
    ui.choices = {QVariantList{QVariant::fromValue<qint64>(rub), S("RUB")}};
    // The scripted answer lists its values in the order of the key field "id;kod": the id first,
    // then the code.
    w->edCurrency->click(0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.first().book, 6009);
    EXPECT_EQ(ui.chooserCalls.first().keyField, S("id;kod"));
    EXPECT_EQ(w->CurrencyID, rub);
    type(w->edDatEnd, "31.03.2024");

    // The script receives all three settings as strings, the currency id and the dates included,
    // so a script must convert them itself before calculating or comparing dates.
    TfsScript script;
    w->AddScriptVariables(script);
    const QList<TfsScript::VariableInfo> declared = script.hostVariables();
    ASSERT_EQ(declared.size(), 3);
    for (const TfsScript::VariableInfo &v : declared)
        EXPECT_EQ(v.typeName.toLower(), S("string")) << v.name.toStdString();
    EXPECT_EQ(script.variable(S("CurrencyID")).toString(), QString::number(rub));
    EXPECT_EQ(script.variable(S("DatBeg")).toString(), S("01.03.2024"));
    EXPECT_EQ(script.variable(S("DatEnd")).toString(), S("31.03.2024"));

    clickTab(w->PageControl, TFormBaseReportFast::pgFastReport);
    ASSERT_EQ(w->PageControl->currentIndex(), TFormBaseReportFast::pgFastReport);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    // The dollars and April stay out.
    EXPECT_EQ(rows(w->Rows, {S("ARTICLE"), S("DOCS"), S("PSUM_IN"), S("PSUM_OUT")}),
              (QStringList{S("Аренда|1|400|0"), S("Закупки|1|0|300")}));
    // The printed form has its own number format: the 400 of the row check appears here as
    // "400,00".
    const QString printed = printedText(w->frReport.get());
    for (const char *t :
         {"ФИНАНСОВЫЙ ОТЧЕТ", "за период с 01.03.2024 по 31.03.2024, валюта RUB", "Итого", "400,00", "300,00"})
        EXPECT_TRUE(printed.contains(S(t))) << t << "\n" << printed.toStdString();
}

TEST_F(FinRepMoneyReports, TheRegisterListsEachPaymentLineOfThePeriodInDateOrder)
{
    paymentsOfMarch();
    ScriptedUi ui;
    std::unique_ptr<TFormFinRepFinReportReestr> w = testfx::openNode<TFormFinRepFinReportReestr>(12011);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(w->windowTitle(), S("Реестр"));
    typeMarch(w->edDatBeg, w->edDatEnd);
    w->edCurrency->lineEdit()->setFocus();
    QTest::keyClicks(w->edCurrency->lineEdit(), S("RUB"));
    clickTab(w->PageControl, TFormBaseReportFast::pgFastReport);
    ASSERT_EQ(w->PageControl->currentIndex(), TFormBaseReportFast::pgFastReport)
        << ui.messages().join(S("; ")).toStdString();
    // The number 5 before 10 also tells date order from text order, since sorting the numbers as
    // text would put "10" first.
    EXPECT_EQ(rows(w->Rows, {S("NUM"), S("ORG_NAME"), S("ARTICLE"), S("PSUM_IN"), S("PSUM_OUT")}),
              (QStringList{S("5|") + buyerName + S("|Аренда|400|0"), S("10|") + supplierName + S("|Закупки|0|300")}));
    const QString printed = printedText(w->frReport.get());
    for (const char *t : {"РЕЕСТР ДЕНЕЖНЫХ ДОКУМЕНТОВ", "05.03.2024", "10.03.2024", "Итого"})
        EXPECT_TRUE(printed.contains(S(t))) << t << "\n" << printed.toStdString();
}

TEST_F(FinRepMoneyReports, ThePaymentAllocationIsOfAllOrganisationsUntilOneIsChosen)
{
    paymentsOfMarch();
    ScriptedUi ui;
    std::unique_ptr<TFormFinRepMoneyLine2Org> w = testfx::openNode<TFormFinRepMoneyLine2Org>(12091);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(w->windowTitle(), S("Разноска платежей"));
    const QStringList fields{S("ORG_NAME"), S("NUM_DOC"), S("CURRENCY"), S("PSUM")};

    // Without a period the check speaks, yet the report runs over every date.
    clickTab(w->PageControl, TFormBaseReportFast::pgFastReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReportFast::pgFastReport);
    EXPECT_EQ(ui.messages(), QStringList{S("Не введена начальная дата")});
    ui.clear();
    // Four payment lines exist in all: 400, 300, 55 dollars and the 100 of April. With March typed
    // in below, the April line drops out and three remain.
    EXPECT_EQ(rows(w->Rows, fields).size(), 4);

    // The report is built on entering its page, so each change of settings goes back to the
    // settings page first and then enters the report again.
    clickTab(w->PageControl, TFormBaseReportFast::pgSetting);
    typeMarch(w->edDatBeg, w->edDatEnd);
    clickTab(w->PageControl, TFormBaseReportFast::pgFastReport);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    // There is no currency setting here, so dollars stand beside roubles. Money paid out is
    // negative: the 300 to the supplier reads -300.
    EXPECT_EQ(rows(w->Rows, fields), (QStringList{buyerName + S("|С-1000|RUB|400"), buyerName + S("|С-55|USD|55"),
                                                  supplierName + S("|С-800|RUB|-300")}));

    ui.choices = {QVariantList{QVariant::fromValue<qint64>(supplier), S("Поставщик")}};
    clickTab(w->PageControl, TFormBaseReportFast::pgSetting);
    w->edOrg->click(0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.first().book, 6001);
    EXPECT_EQ(ui.chooserCalls.first().keyField, S("id;name"));
    // The editor shows the text of the chooser's answer, while the rows below carry the name from
    // the database.
    EXPECT_EQ(w->edOrg->lineEdit()->text(), S("Поставщик"));
    clickTab(w->PageControl, TFormBaseReportFast::pgFastReport);
    EXPECT_EQ(rows(w->Rows, fields), QStringList{supplierName + S("|С-800|RUB|-300")});
    TfsScript script;
    w->AddScriptVariables(script);
    EXPECT_EQ(script.variable(S("OrgID")).toString(), QString::number(supplier));
    const QString printed = printedText(w->frReport.get());
    for (const char *t : {"РАЗНОСКА ПЛАТЕЖЕЙ", "за период с 01.03.2024 по 31.03.2024", "С-800", "-300,00"})
        EXPECT_TRUE(printed.contains(S(t))) << t << "\n" << printed.toStdString();
}

TEST_F(FinRepMoneyReports, TheOperationalBalanceFollowsTheChosenContractsAndShowsThePaymentsOfEachRecord)
{
    // Two contracts of one buyer let the contract filter be told apart from the organisation
    // filter: the latter keeps three records, the former two.
    const TObjectID first = contract(buyer, S("Д-1")), second = contract(buyer, S("Д-2"));
    const TObjectID open = debt(tdkDebet, -1000, buyer, rub, first, 0, 3);
    pay(open, 400, 0, 5);
    // Paid in full, 200 of 200, while the record before it has only 400 of 1000; the "only paid"
    // setting below separates the two.
    const TObjectID closed = debt(tdkDebet, -200, buyer, rub, first, 0, 4);
    pay(closed, 200, 0, 6);
    const TObjectID other = debt(tdkDebet, -70, buyer, rub, second, 0, 7);
    const TObjectID supplierDebt = debt(tdkCredit, 800, supplier, rub, 0, 0, 8);
    session->Commit();

    ScriptedUi ui;
    std::unique_ptr<TFormRepFinMoneyControlOperBalance> w = testfx::openNode<TFormRepFinMoneyControlOperBalance>(12074);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    // The printed form is the only output.
    EXPECT_TRUE(w->PageControl->isTabVisible(TFormBaseReport::pgFastReport));
    EXPECT_FALSE(w->PageControl->isTabVisible(TFormBaseReport::pgReport));

    type(w->edDatBeg, "31.03.2024");
    type(w->edDatEnd, "01.03.2024");
    clickTab(w->PageControl, TFormBaseReport::pgFastReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgSetting);
    EXPECT_EQ(ui.messages(), QStringList{S("Некоректный период.")});
    ui.clear();

    typeMarch(w->edDatBeg, w->edDatEnd);
    clickTab(w->PageControl, TFormBaseReport::pgFastReport);
    ASSERT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgFastReport);
    // The buyer's three records and the supplier's one, as nothing but the period is set yet.
    EXPECT_EQ(ids(w->ReportList.get()).size(), 4);

    // The buyer's records, then only those of the contract chosen among his.
    clickTab(w->PageControl, TFormBaseReport::pgSetting);
    ui.choices = {QVariantList{QVariant::fromValue<qint64>(buyer), S("Покупатель")}};
    w->edOrg->click(0);
    // The condition is compared literally, leading space included.
    EXPECT_EQ(w->ContractFilter->ExtraFilter, S(" org_kontr_id = ") + QString::number(buyer));
    clickTab(w->PageControl, TFormBaseReport::pgFastReport);
    EXPECT_EQ(ids(w->ReportList.get()), (QList<TObjectID>{open, closed, other}));
    EXPECT_TRUE(printedText(w->frReport.get())
                    .contains(S("Балансовый отчет с 01.03.2024 по 31.03.2024 по организации Покупатель")))
        << printedText(w->frReport.get()).toStdString();

    clickTab(w->PageControl, TFormBaseReport::pgSetting);
    // Only the id is supplied here, without a text as for the organisation.
    ui.choices = {QVariantList{QVariant::fromValue<qint64>(first)}};
    w->ContractFilter->pmInsert->trigger();
    // Nothing was cleared since the organisation was chosen, so this is the second call on record.
    ASSERT_EQ(ui.chooserCalls.size(), 2);
    EXPECT_EQ(ui.chooserCalls.last().book, 12003);
    EXPECT_TRUE(ui.chooserCalls.last().filter.contains(S("org_kontr_id = ") + QString::number(buyer)))
        << ui.chooserCalls.last().filter.toStdString();
    clickTab(w->PageControl, TFormBaseReport::pgFastReport);
    EXPECT_EQ(ids(w->ReportList.get()), (QList<TObjectID>{open, closed}));
    // Each record prints with the payment that went to it.
    const QString printed = printedText(w->frReport.get());
    // The four positions must rise in turn: record, its payment, next record, its payment.
    // Payments gathered at the end or put under the wrong record would break the chain.
    const int a = printed.indexOf(S("С-1000")), pa = printed.indexOf(S("оплата № 5 от 05.03.2024")),
              b = printed.indexOf(S("С-200")), pb = printed.indexOf(S("оплата № 6 от 06.03.2024"));
    EXPECT_TRUE(a >= 0 && a < pa && pa < b && b < pb) << printed.toStdString();
    EXPECT_EQ(printed.count(S("Итого")), 1) << printed.toStdString();
    // The current record's payments.
    w->FDataset->SetCurrentIndex(0);
    // CurrentPayments follows the dataset's current record, so the index has to be set first;
    // record 0 is the 1000 debt with its single payment.
    EXPECT_EQ(w->CurrentPayments()->Count(), 1);

    // Only the paid ones.
    clickTab(w->PageControl, TFormBaseReport::pgSetting);
    // The click lands near the left edge because a check box reacts only on its indicator and
    // label; the middle of a wide one may miss both.
    QTest::mouseClick(w->cbOnlyPaid, Qt::LeftButton, {}, QPoint(5, w->cbOnlyPaid->height() / 2));
    ASSERT_TRUE(w->cbOnlyPaid->isChecked());
    clickTab(w->PageControl, TFormBaseReport::pgFastReport);
    EXPECT_EQ(ids(w->ReportList.get()), QList<TObjectID>{closed});
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();

    // Delete clears the organisation; the contract filter keeps his condition.
    clickTab(w->PageControl, TFormBaseReport::pgSetting);
    w->edOrg->lineEdit()->setFocus();
    QTest::keyClick(w->edOrg->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(w->OrgID, 0);
    EXPECT_EQ(w->edOrg->lineEdit()->text(), QString());
    // The next contract chooser would therefore still be limited to the buyer, although OrgID is
    // already 0.
    EXPECT_EQ(w->ContractFilter->ExtraFilter, S(" org_kontr_id = ") + QString::number(buyer));
    clickTab(w->PageControl, TFormBaseReport::pgFastReport);
    EXPECT_FALSE(printedText(w->frReport.get()).contains(S("по организации")))
        << printedText(w->frReport.get()).toStdString();
    (void)supplierDebt;
}

TEST_F(FinRepMoneyReports, ThePenaltyReconciliationNeedsAnOrganisationAndRemembersIt)
{
    const TObjectID fineProcess = process(S("FINE"));
    const TObjectID paidLine = pay(debt(tdkDebet, -1000, buyer, rub, 0, 0, 1), 400, 0, 5);
    // The documents of the period, the later invoice saved first; one of
    // another organisation and one invoiced in April stay out.
    int num = 0;
    // Saves a document with one line and returns the id of the line, not of the document, because
    // the report's list holds lines.
    const auto fineDoc = [&](TObjectID Org, const char *Invoice, TDateTime DatInvoice, double Fine) {
        TpdFinMoneyFineDoc d(session);
        d.SetFlowProcessInID(fineProcess);
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        d.SetOrgId(Org);
        d.SetCurrencyId(rub);
        // All documents bear the same date, 20 March, and differ in the invoice date. The one
        // invoiced on 2 April stays out, which shows that the period is applied to the invoice
        // date.
        d.SetDat(day(20));
        d.SetNum(++num);
        d.SetDatInvoice(DatInvoice);
        d.SetNumInvoice(S(Invoice));
        d.SetPsumInvoice(1000);
        d.SetFine(0.1);
        d.SetFineMax(5);
        d.Save();
        auto *l = static_cast<TpdFinMoneyFineLine *>(d.Lines()->New());
        l->SetOrgId(Org);
        l->SetCurrencyId(rub);
        l->SetMoneyDocContractId(paidLine);
        l->SetDatOpl(day(5));
        l->SetPsumOpl(400);
        l->SetFineDay(4);
        l->SetPsumFine(Fine);
        d.Save();
        return l->GetID();
    };
    const TObjectID later = fineDoc(buyer, "СЧ-12", day(12), 1.6);
    const TObjectID earlier = fineDoc(buyer, "СЧ-3", day(3), 2.4);
    fineDoc(supplier, "СЧ-4", day(4), 9);
    fineDoc(buyer, "СЧ-40", dt::encodeDate(2024, 4, 2), 7);
    session->Commit();

    ScriptedUi ui;
    std::unique_ptr<TFormFinRepPenalty> w = testfx::openNode<TFormFinRepPenalty>(12077);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(w->windowTitle(), S("Cверка пени"));
    EXPECT_FALSE(w->PageControl->isTabVisible(TFormBaseReport::pgReport));
    typeMarch(w->EdDatBeg, w->EdDatEnd);
    clickTab(w->PageControl, TFormBaseReport::pgFastReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgSetting);
    EXPECT_EQ(ui.messages(), QStringList{S("Организация не была заполнена.")});
    EXPECT_EQ(ui.records.last().caption, S("Ошибка"));
    EXPECT_EQ(ui.records.last().kind, int(UiMessageKind::Error));
    ui.clear();

    ui.choices = {QVariantList{QVariant::fromValue<qint64>(buyer), S("Покупатель")}};
    w->edOrg->click(0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.first().book, 6001);
    // The base's period check still applies.
    type(w->EdDatEnd, "01.02.2024");
    // The organisation is filled by now, so the period, ending on 1 February before its start on 1
    // March, is the only reason left to refuse.
    clickTab(w->PageControl, TFormBaseReport::pgFastReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgSetting);
    EXPECT_EQ(ui.messages(), QStringList{S("Начальная дата должна быть меньше конечной")});
    ui.clear();
    type(w->EdDatEnd, "31.03.2024");
    clickTab(w->PageControl, TFormBaseReport::pgFastReport);
    ASSERT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgFastReport);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    // Neither saving order nor invoice numbers sorted as text would give this sequence, since
    // "СЧ-12" comes before "СЧ-3" in both.
    EXPECT_EQ(ids(w->ReportList.get()), (QList<TObjectID>{earlier, later}));
    // The expected "4,00" equals 2.4 + 1.6, the fines of the two listed lines; with the supplier's
    // 9 and April's 7 it would be 20.
    const QString printed = printedText(w->frReport.get());
    const int a = printed.indexOf(S("СЧ-3")), b = printed.indexOf(S("СЧ-12"));
    EXPECT_TRUE(a >= 0 && a < b) << printed.toStdString();
    EXPECT_TRUE(printed.contains(S("Организация: ") + buyerName)) << printed.toStdString();
    for (const char *t : {"СВЕРКА ПЕНИ", "№ 5 от 05.03.2024", "2,40", "4,00"})
        EXPECT_TRUE(printed.contains(S(t))) << t << "\n" << printed.toStdString();

    // The next opening starts with the same organisation; Delete forgets it.
    w.reset();
    w = testfx::openNode<TFormFinRepPenalty>(12077);
    ASSERT_TRUE(w);
    // A fresh window object has the organisation before anything is chosen, so it was kept outside
    // the form.
    EXPECT_EQ(w->OrgID, buyer);
    EXPECT_EQ(w->edOrg->lineEdit()->text(), buyerName);
    QApplication::setActiveWindow(w.get());
    w->edOrg->lineEdit()->setFocus();
    QTest::keyClick(w->edOrg->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(w->OrgID, 0);
    EXPECT_EQ(w->edOrg->lineEdit()->text(), QString());
    // No report is run after Delete, so the cleared organisation has to be remembered without one.
    w.reset();
    w = testfx::openNode<TFormFinRepPenalty>(12077);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->OrgID, 0);
}

TEST_F(FinRepMoneyReports, TheBalanceReportsGridsShowTheirColumnsByName)
{
    paymentsOfMarch();
    ScriptedUi ui;
    std::unique_ptr<TFormFinBalanceRepInt> balance = testfx::openNode<TFormFinBalanceRepInt>(12078);
    std::unique_ptr<TFormFinBalanceRep2Int> sides = testfx::openNode<TFormFinBalanceRep2Int>(12079);
    // The second form derives from the first, and the cast gives both list entries one type. A
    // window that failed to open stays null through the cast and is caught by the assertion.
    for (TFormFinBalanceRepInt *w : {balance.get(), static_cast<TFormFinBalanceRepInt *>(sides.get())}) {
        ASSERT_TRUE(w);
        // Names the form class in a failure, as both windows run through the same checks.
        SCOPED_TRACE(w->metaObject()->className());
        QApplication::setActiveWindow(w);
        typeMarch(w->edDatBeg, w->edDatEnd);
        // The page is looked up by its sheet, not by a fixed index.
        clickTab(w->PageControl, w->PageControl->indexOf(w->TabSheetReport));
        ASSERT_EQ(w->PageControl->currentIndex(), w->PageControl->indexOf(w->TabSheetReport))
            << ui.messages().join(S("; ")).toStdString();
        QStringList captions;
        for (const GridColumn &c : w->cxGrid->columns()->columns())
            if (c.visible && !c.isRowNumber())
                captions << c.caption;
        EXPECT_EQ(captions, (QStringList{S("Организация"), S("Сальдо на начало"), S("Дебет"), S("Кредит"),
                                         S("Сальдо на конец")}));
        // The fixture books three debts in two currencies for two organisations, and the grid
        // still has two rows.
        EXPECT_EQ(w->cxGrid->model()->rowCount(), 2);
    }
}

} // namespace
