// The finance report windows from their task-tree nodes over a small set of
// debt records: settings typed and chosen as a user does, the data read back
// from the shown lists.
#include "fin_report_fixture.h"
#include "fin_rep_balance2_int.h"
#include "fin_rep_money_control.h"
#include "fin_rep_money_control_nde.h"
#include "finance_ui_register.h"
#include "forms_register.h"
#include "form_services_ui.h"
#include "fs_script.h"
#include "list_sql_model.h"
#include "mapper_tables.h"
#include "sprstd_pd_org.h"
#include "shipped_store.h"
#include "sprstd_filter_frames.h"
#include "fw_pd_list_dataset.h"
#include "grid_editors.h"
#include "grid_view.h"
#include "refbooks_ui_register.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "ui_service.h"
#include "utf8_text.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives four finance report windows through their settings pages and compares the rows they show
// with debts and payments written to the database beforehand. A test commits its records, opens a
// window by its task-tree node number, sets the period and clicks the report tab, which either
// builds the report or leaves the settings page open with a message. ScriptedUi hands queued
// choices to the choosers and collects the messages. The debt windows are read back through
// ReportList, the balance windows through their first master dataset.
class FinReportWindows : public finrepfx::ReportWindowsTest
{
protected:
    static void SetUpTestSuite()
    {
        // 6001 is no report: it is the organisation book that the debt window's edOrg asks for, so
        // it needs a node as well.
        SetUpReportWindows({{6001, "TFormOrg"},
                            {51032, "TFormFinRepMoneyControl"},
                            {51033, "TFormFinRepMoneyControlNde"},
                            {12078, "TFormFinBalanceRepInt"},
                            {12079, "TFormFinBalanceRep2Int"}});
    }
    // The rows of a report list as (record, debit balance, credit balance).
    static QList<std::tuple<TObjectID, double, double>> saldo(TPDList *List)
    {
        QList<std::tuple<TObjectID, double, double>> rows;
        // A null list gives no rows instead of a crash, so a report that was never built fails the
        // comparison with the expected rows.
        for (int i = 0; List && i < List->Count(); ++i) {
            // The cast is unchecked: the list passed in must hold TpdMoneyControl objects.
            auto *r = static_cast<TpdMoneyControl *>(List->Items(i));
            rows << std::tuple{r->GetID(), r->SaldoDCur(), r->SaldoKCur()};
        }
        // Tuples compare by their first member, so the rows end up in order of record id whatever
        // order the report shows. The expected lists name the records in the order they were
        // created.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(FinReportWindows, TheDebtTableShowsTheRecordsOfThePeriodWithTheirBalances)
{
    const TObjectID supplier = org(S("S1"), S("Поставщик"));
    // The last argument is the day in March 2024. The debt enters as -1000 and the 400 paid below
    // brings it to -600, shown as a debit balance of 600.
    const TObjectID owed = debt(tdkDebet, -1000, buyer, rub, 0, 0, 3);
    pay(owed, 400, 0, 5);
    // A credit record has the opposite signs: 800 less the 300 paid leaves 500 in the credit
    // column.
    const TObjectID due = debt(tdkCredit, 800, supplier, rub, 0, 0, 5);
    pay(due, 0, 300, 10);
    const TObjectID settled = debt(tdkDebet, -200, buyer, rub, 0, 0, 6);
    pay(settled, 200, 0, 7);
    // Invoiced and paid after the period: not in it.
    const TObjectID later = debt(tdkDebet, -70, buyer, rub, 0, 0, 1);
    pay(later, 70, 0, 2);
    // The invoice date is moved by SQL to 2 April, past the 31.03.2024 end of the period, so this
    // record must be missing from the three rows expected below.
    exec(S("update money_control set dat_invoice = '2024-04-02' where money_control_id = %1").arg(later));
    session->Commit();

    // Declared before the window, so it is destroyed after it and is still there for whatever the
    // window asks while closing.
    ScriptedUi ui;
    std::unique_ptr<TFormFinRepMoneyControl> w = testfx::openNode<TFormFinRepMoneyControl>(51032);
    ASSERT_TRUE(w);
    // Qt gives keyboard focus only inside the active window, and the dates below are typed.
    QApplication::setActiveWindow(w.get());
    // Only the grid page is offered.
    EXPECT_TRUE(w->PageControl->isTabVisible(TFormBaseReport::pgReport));
    EXPECT_FALSE(w->PageControl->isTabVisible(TFormBaseReport::pgFastReport));

    // A period that ends before it begins keeps the settings page.
    type(w->edDatBeg, "31.03.2024");
    type(w->edDatEnd, "01.03.2024");
    clickTab(w->PageControl, TFormBaseReport::pgReport);
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgSetting);
    EXPECT_EQ(ui.messages(), QStringList{S("Начальная дата должна быть меньше конечной")});
    // Drops the refusal just checked, so that the empty message list expected after the next click
    // speaks for that click alone.
    ui.clear();

    type(w->edDatBeg, "01.03.2024");
    type(w->edDatEnd, "31.03.2024");
    clickTab(w->PageControl, TFormBaseReport::pgReport);
    ASSERT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgReport);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    using Row = std::tuple<TObjectID, double, double>;
    // The settled record stays in the list with 0 on both sides, since -200 and 200 cancel out. It
    // leaves only when cbOnlyOpen is set further down.
    EXPECT_EQ(saldo(w->ReportList.get()), (QList<Row>{{owed, 600, 0}, {due, 0, 500}, {settled, 0, 0}}));
    EXPECT_EQ(w->DBGrid->model()->rowCount(), 3);
    EXPECT_EQ(w->ExpandTitle(), S("Таблица баланса с 01.03.2024 по 31.03.2024"));

    // The buyer's unclosed records only.
    ui.choices = {QVariantList{QVariant::fromValue<qint64>(buyer), S("Покупатель")}};
    clickTab(w->PageControl, TFormBaseReport::pgSetting);
    // The click opens the chooser, which takes the answer queued in ui.choices. The answer has two
    // values because the chooser is asked for id;name: the buyer's id and the text that then
    // stands in the edit.
    w->edOrg->click(0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.first().book, 6001);
    EXPECT_EQ(ui.chooserCalls.first().keyField, S("id;name"));
    EXPECT_EQ(w->edOrg->lineEdit()->text(), S("Покупатель"));
    // QTest clicks the middle of a widget by default, and a check box wider than its caption does
    // not react there. Five pixels from the left at half height hits the box itself.
    QTest::mouseClick(w->cbOnlyOpen, Qt::LeftButton, {}, QPoint(5, w->cbOnlyOpen->height() / 2));
    ASSERT_TRUE(w->cbOnlyOpen->isChecked());
    clickTab(w->PageControl, TFormBaseReport::pgReport);
    // Each filter removes one row: the organisation drops the supplier's 500 and the open-only box
    // drops the buyer's settled record.
    EXPECT_EQ(saldo(w->ReportList.get()), (QList<Row>{{owed, 600, 0}}));
}

TEST_F(FinReportWindows, TheDebtTableInNationalCurrencyConvertsAtTheRatesOfTheDates)
{
    // A rate holds from its day until the next one: the debt of the 3rd takes 90, the payment of
    // the 9th takes 100.
    rate(usd, 1, 90);
    rate(usd, 8, 100);
    const TObjectID owed = debt(tdkDebet, -100, buyer, usd, 0, 0, 3);
    pay(owed, 40, 0, 9);
    session->Commit();

    ScriptedUi ui;
    std::unique_ptr<TFormFinRepMoneyControlNde> w = testfx::openNode<TFormFinRepMoneyControlNde>(51033);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    type(w->edDatBeg, "01.03.2024");
    type(w->edDatEnd, "31.03.2024");
    clickTab(w->PageControl, TFormBaseReport::pgReport);
    ASSERT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgReport);
    ASSERT_EQ(w->ReportList->Count(), 1);
    QStringList captions;
    for (const GridColumn &c : w->DBGrid->columns()->columns())
        captions << c.caption;
    for (const char *c : {"Сумма в НДЕ", "Д-т в НДЕ", "К-т в НДЕ", "Д-т", "Сумма оплаты"})
        EXPECT_TRUE(captions.contains(S(c))) << c << ": " << captions.join(S(", ")).toStdString();
    auto *r = static_cast<TpdMoneyControl *>(w->ReportList->Items(0));
    // The balance in the record's own currency needs no rate: 100 less 40 is 60.
    EXPECT_DOUBLE_EQ(r->SaldoDCur(), 60);
    EXPECT_DOUBLE_EQ(r->KursAccount(), 90);
    EXPECT_DOUBLE_EQ(r->KursOpl(), 100);
    // -100 at 90 and 40 paid at 100: 5000 left, on one side only.
    EXPECT_DOUBLE_EQ(r->PsumAccountNde(), -9000);
    EXPECT_DOUBLE_EQ(r->PsumOplNde(), 4000);
    // The 5000 is 9000 less 4000, each part at its own rate. Converting the remaining 60 at a
    // single rate would give 5400 or 6000, so this number tells the two methods apart.
    EXPECT_DOUBLE_EQ(r->SaldoDNde() + r->SaldoKNde(), 5000);
    // With a sum of 5000, a minimum of 0 means that one side holds the whole amount, whichever
    // side it is.
    EXPECT_DOUBLE_EQ(std::min(r->SaldoDNde(), r->SaldoKNde()), 0);
}

// The balance rows of the report's master query: organisation, opening,
// debit, credit, closing.
QList<std::tuple<TObjectID, double, double, double, double>> balanceRows(TFormFinBalanceRepInt *W)
{
    QList<std::tuple<TObjectID, double, double, double, double>> rows;
    // No master dataset gives an empty list, the same result as a query that finds nothing.
    if (W->MasterDatasets.isEmpty())
        return rows;
    TSqlListModel *m = W->MasterDatasets.first();
    // Looks a column up by its header. Case is ignored, so the names match however the database
    // spells them; an absent column gives -1.
    const auto col = [m](const char *Name) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString().compare(QLatin1String(Name), Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    const int org = col("ORG_ID"), beg = col("PSUM_BEG"), deb = col("PSUM_DEBET"), cred = col("PSUM_CREDIT"),
              end = col("PSUM_END");
    // The rows keep the order of the query, unlike those of saldo, so comparing them also checks
    // the report's sorting.
    for (int r = 0; r < m->rowCount(); ++r) {
        // A null amount reads as 0, because QVariant converts null to 0.
        const auto v = [m, r](int C) { return m->data(m->index(r, C)).toDouble(); };
        rows << std::tuple{m->data(m->index(r, org)).toLongLong(), v(beg), v(deb), v(cred), v(end)};
    }
    return rows;
}

TEST_F(FinReportWindows, TheBalanceReportOfAMonthGivesOpeningTurnoverAndClosingPerOrganisation)
{
    const TObjectID supplier = org(S("S1"), S("Поставщик"));
    // Before the period: 300 owed, 100 of it paid.
    const TObjectID old = debt(tdkDebet, -300, buyer, rub, 0, 0, 1);
    pay(old, 100, 0, 2);
    exec(S("update money_control set dat_invoice = '2024-02-20' where money_control_id = %1").arg(old));
    // The payment is found by its date, not its id, so this has to run while the one just made is
    // the only payment this test has put on 2 March.
    exec(S("update fin_money_doc set dat = '2024-02-25' where dat = '2024-03-02'"));
    // With the 200 still open from February, the buyer's closing balance is 200 + 1000 - 400 =
    // 800.
    const TObjectID owed = debt(tdkDebet, -1000, buyer, rub, 0, 0, 3);
    pay(owed, 400, 0, 5);
    // For the supplier the invoice counts as credit and the payment as debit: 0 + 300 - 800 =
    // -500, a negative closing balance.
    const TObjectID due = debt(tdkCredit, 800, supplier, rub, 0, 0, 5);
    pay(due, 0, 300, 10);
    // Another currency and a later month stay out.
    debt(tdkDebet, -55, buyer, usd, 0, 0, 6);
    const TObjectID later = debt(tdkDebet, -70, buyer, rub, 0, 0, 7);
    exec(S("update money_control set dat_invoice = '2024-04-02' where money_control_id = %1").arg(later));
    session->Commit();

    ScriptedUi ui;
    std::unique_ptr<TFormFinBalanceRepInt> w = testfx::openNode<TFormFinBalanceRepInt>(12078);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    // The currency is already filled in when the window opens. The test leaves it so, and this is
    // what keeps the usd debt out of the rows.
    EXPECT_EQ(w->edCurrency->lineEdit()->text(), S("RUB"));
    type(w->edDatBeg, "01.03.2024");
    type(w->edDatEnd, "31.03.2024");
    clickTab(w->PageControl, w->PageControl->indexOf(w->TabSheetReport));
    ASSERT_EQ(w->PageControl->currentIndex(), w->PageControl->indexOf(w->TabSheetReport))
        << ui.messages().join(S("; ")).toStdString();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    using Row = std::tuple<TObjectID, double, double, double, double>;
    // Sorted by name: "Покупатель" before "Поставщик".
    EXPECT_EQ(balanceRows(w.get()), (QList<Row>{{buyer, 200, 1000, 400, 800}, {supplier, 0, 300, 800, -500}}));

    // Only the debtors.
    clickTab(w->PageControl, w->PageControl->indexOf(w->TabSheetSetting));
    w->cbDebtor->setChecked(true);
    clickTab(w->PageControl, w->PageControl->indexOf(w->TabSheetReport));
    // A debtor is an organisation with a positive closing balance: 800 stays, -500 goes.
    EXPECT_EQ(balanceRows(w.get()), (QList<Row>{{buyer, 200, 1000, 400, 800}}));

    // An owner's text is a value, never SQL: a quote in it finds nobody.
    clickTab(w->PageControl, w->PageControl->indexOf(w->TabSheetSetting));
    w->cbDebtor->setChecked(false);
    QTest::keyClicks(w->edOwner->lineEdit(), S("x' or '1'='1"));
    clickTab(w->PageControl, w->PageControl->indexOf(w->TabSheetReport));
    // The two checks tell two failures apart: a message would mean that the quote broke the query,
    // rows would mean that the text after it was run as a condition.
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    EXPECT_TRUE(balanceRows(w.get()).isEmpty());

    // A period that ends before it begins, or no currency: the settings stay.
    clickTab(w->PageControl, w->PageControl->indexOf(w->TabSheetSetting));
    type(w->edDatBeg, "01.04.2024");
    clickTab(w->PageControl, w->PageControl->indexOf(w->TabSheetReport));
    EXPECT_EQ(w->PageControl->currentIndex(), w->PageControl->indexOf(w->TabSheetSetting));
    EXPECT_EQ(ui.messages(), QStringList{S("Начальная дата должна быть меньше конечной")});
    ui.clear();
    // The start date is put right first, so that the missing currency is the one thing left to
    // stop the report.
    type(w->edDatBeg, "01.03.2024");
    w->CurrencyID = 0;
    clickTab(w->PageControl, w->PageControl->indexOf(w->TabSheetReport));
    EXPECT_EQ(w->PageControl->currentIndex(), w->PageControl->indexOf(w->TabSheetSetting));
    EXPECT_EQ(ui.messages(), QStringList{S("Не выбрана валюта отчета.")});
}

TEST_F(FinReportWindows, TheBalanceReportsHandTheirSettingsToTheScriptAsTypedVariables)
{
    const TObjectID supplier = org(S("S1"), S("Поставщик"));
    const TObjectID due = debt(tdkCredit, 800, supplier, rub, 0, 0, 5);
    const TObjectID owed = debt(tdkDebet, -1000, buyer, rub, 0, 0, 3);
    (void)due;
    (void)owed;
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormFinBalanceRep2Int> w = testfx::openNode<TFormFinBalanceRep2Int>(12079);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    type(w->edDatBeg, "01.03.2024");
    type(w->edDatEnd, "31.03.2024");
    // No records with the ids 17 and 23 are made here. They only have to reach the script as text
    // and are set back to 0 before the report is built.
    w->OrgTreeID = 17;
    w->TaskID = 23;
    w->edOwner->lineEdit()->setText(S("Chief"));
    w->cbDebtor->setChecked(true);
    w->cbTypeX->setCurrentIndex(2);
    w->cbTypeContract->setCurrentIndex(2);
    ui.choices = {QVariantList{QVariant::fromValue<qint64>(supplier)}, QVariantList{QVariant::fromValue<qint64>(buyer)}};
    // Each trigger takes one queued choice, so the filter ends up with the supplier and then the
    // buyer.
    w->OrgFilter->pmInsert->trigger();
    w->OrgFilter->pmInsert->trigger();

    TfsScript script;
    // The variables can be handed over without building the report, so the window is still on its
    // settings page here.
    w->AddSystemVariables(script);
    struct Var
    {
        const char *name, *type;
        QVariant value;
    } vars[] = {{"DatBeg", "TDateTime", dt::encodeDate(2024, 3, 1)},
                {"DatEnd", "TDateTime", dt::encodeDate(2024, 3, 31)},
                {"CurrencyId", "string", QString::number(rub)},
                {"CurrencyKod", "string", S("RUB")},
                {"TaskID", "string", S("23")},
                {"OrgTreeID", "string", S("17")},
                {"Owner", "string", S("Chief")},
                {"OrgID", "string", w->OrgFilter->GetIDList()},
                {"TypeX", "integer", 2},
                {"Debtor", "boolean", true},
                {"TypeContract", "integer", 2}};
    const QList<TfsScript::VariableInfo> declared = script.hostVariables();
    // Equal counts together with the lookup of each name below mean that the script gets these
    // variables and no others.
    EXPECT_EQ(declared.size(), int(std::size(vars)));
    for (const Var &v : vars) {
        SCOPED_TRACE(v.name);
        const auto it = std::find_if(declared.begin(), declared.end(),
                                     [&](const TfsScript::VariableInfo &d) { return d.name == QLatin1String(v.name); });
        // Stops the test at a missing variable, because the iterator is dereferenced on the next
        // lines.
        ASSERT_NE(it, declared.end());
        EXPECT_EQ(it->typeName.toLower(), QString::fromLatin1(v.type).toLower());
        // Doubles are compared as numbers, since their text may be rounded. The rest is compared
        // as text, so 2 must read as "2" and true as "true".
        if (v.value.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(script.variable(S(v.name)).toDouble(), v.value.toDouble());
        else
            EXPECT_EQ(script.variable(S(v.name)).toString(), v.value.toString());
    }
    // The parentheses and both ids are checked; the order of the ids and the separator are left
    // open.
    const QString ids = w->OrgFilter->GetIDList();
    EXPECT_TRUE(ids.startsWith(QLatin1Char('(')) && ids.endsWith(QLatin1Char(')'))) << ids.toStdString();
    EXPECT_TRUE(ids.contains(QString::number(supplier)) && ids.contains(QString::number(buyer))) << ids.toStdString();

    // The suppliers' side only, of the two chosen organisations, over every record kind.
    w->OrgTreeID = 0;
    w->TaskID = 0;
    w->edOwner->lineEdit()->clear();
    w->cbDebtor->setChecked(false);
    // OrgTreeID and TaskID were written straight into the window's members, which raises no event,
    // so the window is told explicitly that its settings changed.
    w->MarkChanged();
    clickTab(w->PageControl, w->PageControl->indexOf(w->TabSheetReport));
    ASSERT_EQ(w->PageControl->currentIndex(), w->PageControl->indexOf(w->TabSheetReport))
        << ui.messages().join(S("; ")).toStdString();
    using Row = std::tuple<TObjectID, double, double, double, double>;
    // The buyer is one of the two chosen organisations, so it is not the organisation filter that
    // removes its debt but the combo settings still standing from above. The supplier closes at 0
    // + 0 - 800 = -800.
    EXPECT_EQ(balanceRows(w.get()), (QList<Row>{{supplier, 0, 0, 800, -800}}));
}

} // namespace
