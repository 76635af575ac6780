// The landlord's month on a new database, from the task tree: a building and
// its rooms, a tenant, a contract with two lines, the month's invoices, one
// of them printed and closed, its payment, and the balance window before and
// after. Each step is checked for what it wrote, and for nothing else.
#include "fin_debt.h"
#include "fin_money_doc2_org_dlg.h"
#include "fin_money_lists.h"
#include "fin_pd_process_in.h"
#include "first_day_fixture.h"
#include "flow_pd_processes.h"
#include "frx_preview.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "jkk_account_rent_windows.h"
#include "jkk_building_forms.h"
#include "jkk_contract_doc_forms.h"
#include "jkk_rep_account_docs.h"
#include "qdl_controls.h"
#include "sprstd_form_org.h"
#include "sprstd_form_org_dlg.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_sequences.h"
#include "refbooks_constants.h"
#include "fw_main_session.h"
#include "flow_pd_task.h"
#include "jkk_pd_building.h"
#include "utf8_text.h"
#include <QDate>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace firstday;

namespace {

// Table goes into the query as it stands, so a name that needs quoting must come already quoted,
// as jobTableRows passes it. An invalid value from scalar would count as 0.
int rowsOf(const QString &Table) { return scalar(QStringLiteral("select count(*) from ") + Table).toInt(); }

// Rows of every table, by table.
QMap<QString, int> jobTableRows()
{
    // The names come from Firebird's own catalogue: system tables are left out by their flag, and
    // views because they have a rdb$view_blr. trim is needed because the catalogue pads names with
    // blanks. The keys are lower case, so expectations must name tables in lower case too.
    QMap<QString, int> out;
    for (const QString &t : rows(QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                                "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null")))
        out.insert(t.toLower(), rowsOf(QStringLiteral("\"%1\"").arg(t)));
    return out;
}

// The tables whose row counts changed since Before, with the change.
QMap<QString, int> grown(const QMap<QString, int> &Before)
{
    // Walks the tables that exist now; one missing from Before counts from 0. Tables with an
    // unchanged count are left out, so comparing the whole map also proves that no other table
    // gained or lost rows on balance. An update, or an insert matched by a delete in the same
    // table, does not show here.
    QMap<QString, int> out;
    const QMap<QString, int> now = jobTableRows();
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (const int d = it.value() - Before.value(it.key()); d != 0)
            out.insert(it.key(), d);
    return out;
}

// Types Text into an editor as a user does, then leaves it by Tab.
void type(QWidget *Edit, const QString &Text)
{
    // Edit may be a line edit itself or a composite control that holds one; in the second case the
    // inner line edit gets the keys. When there is none, the assertion ends only this function and
    // the caller runs on with the failure recorded.
    QLineEdit *line = qobject_cast<QLineEdit *>(Edit);
    if (!line)
        line = Edit->findChild<QLineEdit *>();
    ASSERT_TRUE(line) << Edit->objectName().toStdString();
    QApplication::setActiveWindow(line->window());
    // Focus comes before the selection, and everything is selected before Delete, so that the old
    // text is gone and the typed text replaces it instead of joining it.
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    typeText(line, Text);
    QTest::keyClick(line, Qt::Key_Tab);
    // Lets handlers queued by leaving the editor run before the caller reads or presses anything.
    QCoreApplication::processEvents();
}

// Runs Open, which shows a modal window of class D, and Step on it; a window
// still open afterwards is cancelled.
template <class D> bool modal(const std::function<void()> &Open, const std::function<void(D *)> &Step)
{
    // The step is armed before Open because Open does not return while the dialog runs its own
    // event loop; the timer of onModal fires inside that loop. Open must therefore block until the
    // dialog closes, since the step refers to locals of this call. The result is false when no
    // window of class D came up, which callers check, as the expectations inside Step would
    // otherwise be skipped unnoticed.
    bool seen = false;
    onModal<D>([&](D *d) {
        seen = true;
        Step(d);
        // A dialog that refused to close would keep Open from returning; rejecting it turns a hang
        // into an ordinary test failure.
        if (d->isVisible())
            d->reject();
    });
    Open();
    QCoreApplication::processEvents();
    return seen;
}

// What the column of Field shows in every row of the window's grid.
QStringList shown(TFormBaseCxGrid *W, const char *Field)
{
    // Goes by position on the screen and maps each position to its source row, so the list has the
    // order the user sees. The values are display texts, which is why amounts are compared as
    // strings such as "500".
    GridDataController *c = W->Grid->controller();
    const int col = W->Grid->columns()->indexOfField(S(Field));
    QStringList out;
    for (int p = 0; p < c->dataRowCount(); ++p)
        out << c->sourceDisplayText(c->sourceRowAt(p), col);
    return out;
}

// Shared ground of both tests: configure() must run first, since it fills the IDs below and ends
// with the administrator logged in. The IDs then serve as scripted choices and as field values in
// the tests.
class CentralJob : public FirstDay
{
protected:
    // What the administrator sets up before the landlord's first month: the
    // own organisation with its bank account, the rouble, a purpose with its
    // rate, a cashier, and the business processes of the contracts, the
    // invoices (printed and raising debts), the generator and the payments.
    void configure()
    {
        // An ASSERT in configureBooks returns from that function only, so the fatal failure is
        // asked for here; otherwise the processes would be set up on half-made books.
        configureBooks();
        if (!HasFatalFailure())
            configureProcesses();
    }
    void configureBooks()
    {
        auto s = otherSession();
        TSDSession *ss = s.get();
        TpdCurrency rub(ss);
        // A currency with the code RUB that is already in the database is taken as it is; only a
        // missing one is created. Either way rubID is valid afterwards.
        if (!rub.LoadByKodValue(S("RUB"))) {
            rub.SetKod(S("RUB"));
            rub.SetName(S("Российский рубль"));
            rub.SetRoundTo(2);
            rub.Save();
        }
        rubID = rub.GetID();
        TpdOrg own(ss);
        own.SetName(S("ООО Наймодатель"));
        own.SetKod(S("OWN"));
        own.Save();
        ownID = own.GetID();
        TpdBanks bank(ss);
        bank.SetKod(S("B1"));
        bank.SetName(S("Банк Один"));
        bank.Save();
        TpdOrgBankAcc acc(ss);
        acc.SetOrgId(ownID);
        acc.SetCurrencyId(rubID);
        acc.SetBankAcc(S("BY00OWN0000000000001"));
        acc.SetBankId(bank.GetID());
        acc.Save();
        TpdJkkObjectRent office(ss);
        office.SetKod(S("Офис"));
        office.SetName(S("Офис"));
        office.SetCurrencyId(rubID);
        // The price per square metre behind every amount of the month: rooms of 20 and 30 at 10
        // give 200 + 300 = 500, with the building's and the rooms' coefficients typed as 1.
        office.SetCost1m2(10);
        office.Save();
        officeID = office.GetID();
        // The organisation and the currency are committed before the constants that hold their IDs
        // are stored, so the constants point at rows that other transactions can see.
        s->Commit();
        s->Disconnect();
        ASSERT_TRUE(StoreConstValue(S("ORG"), QString::number(ownID)));
        ASSERT_TRUE(StoreConstValue(S("CURRENCY"), QString::number(rubID)));
        MainSession()->Commit();
        cashierID = addEmployee(S("Кассирова"), S("Анна"));
    }
    void configureProcesses()
    {
        auto s = otherSession();
        TSDSession *ss = s.get();
        // Makes one business process with a numerator of its own and returns its ID. The numerator
        // is yearly and runs from 1 January to 31 December of the test's year, so documents dated
        // in that year fall within it. Each object is saved before its ID is handed to the next
        // one.
        const auto process = [&](const char *Kod, const char *Class, const char *Form, int Node, bool Task) {
            TpdSequences numerator(ss);
            numerator.SetName(S(Kod));
            numerator.TypeObject()->SetValueIndex(TpdSequences::ptYear);
            numerator.SetDatBeg(dt::encodeDate(year, 1, 1));
            numerator.SetDatEnd(dt::encodeDate(year, 12, 31));
            numerator.Save();
            TpdFinProcessIn p(ss);
            p.SetKod(S(Kod));
            p.SetName(S(Kod));
            p.SetPDSClass(S(Class));
            p.SetForm(S(Form));
            p.SetSequenceID(numerator.GetID());
            // Only JKK_RENT and MONEY_IN get a task: the processes of the documents that raise the
            // debt and settle it.
            if (Task) {
                TpdTask task(ss);
                task.SetName(S(Kod));
                task.Save();
                p.SetTaskID(task.GetID());
            }
            // A node number can stand in the tree more than once, so the smallest tree_id is taken
            // to get one definite row. A number that is not there would give 0.
            p.SetTreeID(scalar(QStringLiteral("select min(tree_id) from tree where num = %1").arg(Node)).toLongLong());
            p.SetModified(true);
            p.Save();
            return p.GetID();
        };
        process("JKK_CONTRACT", "TpdJkkContractDoc", "TFormJkkContractDocDlg", 8005, false);
        const TObjectID rent = process("JKK_RENT", "TpdJkkAccountRentDoc", "TFormJkkAccountRentDocDlg", 8007, true);
        process("JKK_GEN", "TpdJkkGeneratorAccRentDoc", "TFormJkkGeneratorAccRentDocDlg", 8009, false);
        process("MONEY_IN", "TpdFinMoneyDoc2", "TFormFinMoneyDoc2OrgDlg", 12085, true);
        // The lambda's own object is gone by now, so the invoice process is loaded again by its
        // ID, through the same session because nothing is committed yet. The print form is added
        // to its list and stored by saving the process.
        std::unique_ptr<TpdProcessIn> p(TPDObject::CreateById<TpdProcessIn>(ss, rent));
        TpdProcessOut *e = p->ProcessList()->New();
        e->TypeObject()->SetValueIndex(ekPrint);
        // The class name must match the preview window that the first test waits for after
        // pressing btPrint.
        e->SetProcExport(S("TFormJkkRepAccountRentDoc"));
        e->SetName(S("Счёт за аренду"));
        p->Save();
        s->Commit();
        s->Disconnect();
        // The processes and constants are read at login.
        start(shellfx::kAdmin, shellfx::kAdminPassword);
    }

    // The last "-" sends the text to standard output. simplified() folds the runs of blanks and
    // line breaks that -layout produces into single spaces, so a phrase can be searched for
    // whatever its spacing on the page. The text is empty if the tool cannot be started; the
    // caller looks for it first.
    static QString pdfText(const QString &File)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), File, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    // Taken once for each test, so the numerators, the contract's dates and the sample payments
    // agree on the year.
    const int year = QDate::currentDate().year();
    TObjectID rubID = 0, ownID = 0, officeID = 0, cashierID = 0;
};

// The steps form a chain: house goes into the rooms, the contract and the generator, tenant into
// the contract and the payment, and debt into the payment's line. A snapshot in before is taken
// ahead of each writing step, so a difference belongs to that step alone.
TEST_F(CentralJob, ALandlordsMonthFromTheTreeOfANewDatabase)
{
    configure();
    const QString Y = QString::number(year);

    // A building typed into its grid.
    auto before = jobTableRows();
    auto *buildings = open<TFormJkkBuilding>(8001);
    ASSERT_TRUE(buildings);
    // The insert action has to put the dataset into editing before its fields can be set; the
    // values stay in the new row until aSave stores it.
    buildings->aInsert->trigger();
    TPDListDataset *ds = buildings->FDataset;
    ASSERT_TRUE(ds->Editing());
    ds->FieldByName(S("Kod"))->SetValue(S("B-1"));
    ds->FieldByName(S("Adress"))->SetValue(S("ул. Садовая, 1"));
    ds->FieldByName(S("KoefBuilding"))->SetValue(1.0);
    buildings->aSave->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->messages(), QStringList());
    EXPECT_EQ(grown(before), (QMap<QString, int>{{S("jkk_building"), 1}}));
    // Without a condition this reads the first row, which is the right one only because the new
    // database holds no other building.
    const TObjectID house = scalar(S("select jkk_building_id from jkk_building")).toLongLong();
    ASSERT_NE(house, 0);
    closeWindows();

    // Two rooms through the room dialog; a negative area is refused and the program goes on.
    before = jobTableRows();
    auto *rooms = open<TFormJKKRoom>(8002);
    ASSERT_TRUE(rooms);
    // Each pass tries -5 first and then the real area in the same open dialog, so it also shows
    // that a refusal leaves the other entries usable. The areas 20 and 30 feed the invoice total.
    for (const auto &[num, area] : {std::pair{"101", "20"}, std::pair{"102", "30"}}) {
        EXPECT_TRUE(modal<TFormJKKRoomDlg>([&] { rooms->aInsert->trigger(); }, [&](TFormJKKRoomDlg *d) {
            // Scripted answers must be in place before the control that asks for them is used, as
            // nobody is there to answer a chooser.
            ui->choices = {QVariant(qint64(house))};
            d->edAdress->ChooseRecord();
            type(d->edNum, S(num));
            type(d->edNormSpace, S("-5"));
            type(d->edDopKoef, S("1"));
            ui->clear();
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            EXPECT_TRUE(d->isVisible()) << "a negative area is taken";
            EXPECT_EQ(ui->messages(), QStringList{S("Площадь не может быть отрицательной.")});
            type(d->edNormSpace, S(area));
            // Drops the refusal just checked, so a failure of the second attempt reports only its
            // own messages.
            ui->clear();
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            EXPECT_FALSE(d->isVisible()) << ui->messages().join(S("|")).toStdString();
        }));
    }
    // Exactly two rows after four presses of OK: the refused attempts stored nothing.
    EXPECT_EQ(grown(before), (QMap<QString, int>{{S("jkk_room"), 2}}));
    closeWindows();

    // The tenant in the counterparties.
    before = jobTableRows();
    auto *orgs = open<TFormOrg>(6001);
    ASSERT_TRUE(orgs);
    EXPECT_TRUE(modal<TFormOrgDlg>([&] { orgs->aInsert->trigger(); }, [&](TFormOrgDlg *d) {
        type(d->edName, S("ООО Арендатор"));
        ui->clear();
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_FALSE(d->isVisible()) << ui->messages().join(S("|")).toStdString();
    }));
    // Compared in upper case, so the row is found whether the name was stored as typed or in
    // capitals; the invoice list and the balance window later show it in capitals.
    const TObjectID tenant = scalar(S("select org_id from org where upper(name) = 'ООО АРЕНДАТОР'")).toLongLong();
    ASSERT_NE(tenant, 0);
    EXPECT_EQ(grown(before), (QMap<QString, int>{{S("org"), 1}, {S("org_tree_ref"), 1}})) << "the tenant under the root group";
    closeWindows();

    // The contract with two lines, over the year.
    before = jobTableRows();
    auto *contracts = open<TFormJkkContractDoc>(8005);
    ASSERT_TRUE(contracts);
    EXPECT_TRUE(modal<TFormJkkContractDocDlg>([&] { contracts->aInsert->trigger(); }, [&](TFormJkkContractDocDlg *d) {
        // The choices are used up in the order of the ChooseRecord calls below: organisation,
        // currency, building. Moving one of those calls means moving its value here.
        ui->choices = {QVariant(qint64(tenant)), QVariant(qint64(rubID)), QVariant(qint64(house))};
        d->edOrg->ChooseRecord();
        // Only the digits are typed, day and month before the year: for 2025 the two dates go in
        // as 01012025 and 31122025.
        type(d->edDatBeg, S("0101") + Y);
        type(d->edDatEnd, S("3112") + Y);
        d->edCurrency->ChooseRecord();
        d->edAdress->ChooseRecord();
        const TObjectID r101 = scalar(S("select jkk_room_id from jkk_room where num = '101'")).toLongLong();
        const TObjectID r102 = scalar(S("select jkk_room_id from jkk_room where num = '102'")).toLongLong();
        const GridColumnSet *cols = d->Grid->columns();
        for (TObjectID room : {r101, r102}) {
            d->aInsert->trigger();
            const int row = d->Grid->controller()->focusedRow();
            // Two choosers open for each line, so the room comes first and the rent object second,
            // like the two button signals that follow.
            ui->choices = {QVariant(qint64(room)), QVariant(qint64(officeID))};
            emit d->Grid->editButtonClicked(row, cols->indexOfField(S("JkkRoom.Num")), 0);
            emit d->Grid->editButtonClicked(row, cols->indexOfField(S("JkkObjectRent.Name")), 0);
            // Posts the line before the next pass inserts another, so that each room ends up in a
            // row of its own.
            d->PostRow();
        }
        ui->clear();
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_FALSE(d->isVisible()) << ui->messages().join(S("|")).toStdString();
    }));
    {
        // With its finance contract; the contracts' numerator counts its first number.
        EXPECT_EQ(grown(before), (QMap<QString, int>{{S("fin_contract"), 1}, {S("jkk_contract_doc"), 1},
                                                     {S("jkk_contract_line"), 2}, {S("sequences"), 1}}));
    }
    closeWindows();

    // The month's invoices from the generator.
    before = jobTableRows();
    auto *gens = open<TFormJkkGeneratorAccDoc>(8009);
    ASSERT_TRUE(gens);
    EXPECT_TRUE(modal<TFormJkkGeneratorAccRentDocDlg>([&] { gens->aInsert->trigger(); },
                                                      [&](TFormJkkGeneratorAccRentDocDlg *d) {
        ui->choices = {QVariant(qint64(house))};
        d->edpJkkBuildingAdress->ChooseRecord();
        type(d->edPercentNds, S("20"));
        // The quotes keep 02 as literal text while month and year come from today: in March 2025
        // the typed text is 02032025. The contract covers the whole year, so the date lies within
        // it in any month.
        type(d->edDatProv, QDate::currentDate().toString(S("'02'MMyyyy")));
        ui->clear();
        d->btGenerate->click();
        EXPECT_EQ(ui->messages(), QStringList());
        // Queued before OK is pressed, because a question asked during the click has to find its
        // answer waiting.
        ui->answers = {UiButton::No};
        d->btnOk->click();
        EXPECT_FALSE(d->isVisible()) << ui->messages().join(S("|")).toStdString();
    }));
    {
        // One invoice for the one tenant, a line a room; no debt before it is closed.
        EXPECT_EQ(grown(before), (QMap<QString, int>{{S("jkk_account_rent_doc"), 1}, {S("jkk_account_rent_line"), 2},
                                                     {S("jkk_generator_acc_rent_doc"), 1}}));
    }
    closeWindows();

    // The invoice opened, printed to PDF and closed.
    QTemporaryDir print;
    // The file lies in a temporary directory that is removed with the print object at the end of
    // the test, so the PDF can be read only until then.
    const QString pdf = print.filePath(S("invoice.pdf"));
    before = jobTableRows();
    auto *invoices = open<TFormAccountRentDoc>(8007);
    ASSERT_TRUE(invoices);
    // Fatal on purpose: the double click below opens a row of this list, and there must be just
    // the tenant's invoice to open.
    ASSERT_EQ(shown(invoices, "Org.Name"), QStringList{S("ООО АРЕНДАТОР")});
    EXPECT_TRUE(modal<TFormJkkAccountRentDocDlg>([&] { invoices->TableView1CellDblClick(); },
                                                 [&](TFormJkkAccountRentDocDlg *d) {
        // A modal inside a modal: the preview opens over the invoice dialog. The inner step waits
        // for its own window class, so it passes over the invoice dialog that is still active at
        // first. The preview is rejected after the export, which lets the print click return.
        EXPECT_TRUE(modal<TFormJkkRepAccountRentDoc>([&] { d->Doc->btPrint->click(); }, [&](TFormJkkRepAccountRentDoc *r) {
            ui->files = {pdf};
            r->frPreview->exportAs(S("pdf"), false);
        }));
        EXPECT_EQ(ui->messages(), QStringList());
        ui->answers = {UiButton::No};
        d->btnOk->click();
        EXPECT_FALSE(d->isVisible()) << ui->messages().join(S("|")).toStdString();
    }));
    ASSERT_TRUE(QFile::exists(pdf));
    // The content is checked only where pdftotext is installed; that the PDF exists is checked
    // everywhere.
    if (!QStandardPaths::findExecutable(S("pdftotext")).isEmpty()) {
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(S("Плательщик: ООО АРЕНДАТОР"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Р/с BY00OWN0000000000001 в Банк Один"))) << text.toStdString();
        // The two lines together, 20 × 10 + 30 × 10 = 500. The 20 typed as the NDS percentage in
        // the generator is not added on top of it.
        EXPECT_TRUE(text.contains(S("Всего к оплате: 500 (Пятьсот"))) << text.toStdString();
    }
    ui->clear();
    ui->answers = {UiButton::Yes};
    // Reads the list again after the dialog, so the close command works on the invoice as the
    // dialog left it.
    invoices->RefreshList();
    invoices->ActCloseDoc->trigger();
    EXPECT_EQ(ui->messages(), QStringList());
    EXPECT_EQ(scalar(S("select status from jkk_account_rent_doc")).toInt(), int(TpdFlowDoc::psClosed));
    // The snapshot dates from before the invoice was opened, so this also shows that opening,
    // printing and saving it added no rows in any table.
    EXPECT_EQ(grown(before), (QMap<QString, int>{{S("money_control"), 1}})) << "closing raises the debt";
    const TObjectID debt = scalar(S("select money_control_id from money_control")).toLongLong();
    closeWindows();

    // The balance window shows the tenant's debt.
    auto *balance = open<TFormFinDebt>(12032);
    ASSERT_TRUE(balance);
    EXPECT_EQ(shown(balance, "Org.Name"), QStringList{S("ООО АРЕНДАТОР")});
    EXPECT_EQ(shown(balance, "SaldoDCur"), QStringList{S("500")});
    closeWindows();

    // The payment, from "Денежные операции".
    before = jobTableRows();
    auto *money = open<TFormFinMoneyDocAll>(12085);
    ASSERT_TRUE(money);
    // The expected words are 17 characters long; only the start of the title is compared, so
    // whatever follows them does not matter.
    EXPECT_EQ(money->windowTitle().left(17), S("Денежные операции"));
    EXPECT_TRUE(modal<TFormFinMoneyDoc2OrgDlg>([&] { money->aInsert->trigger(); }, [&](TFormFinMoneyDoc2OrgDlg *d) {
        // The cashier is asked for first and the tenant second, in the order of the two clicks.
        ui->choices = {QVariant(qint64(cashierID)), QVariant(qint64(tenant))};
        d->edpMol->click(0);
        d->OrgName->click(0);
        type(d->Psum, S("500"));
        d->cbAuto->setChecked(true);
        // This chooser can return several records, so its answer is a list, here with the single
        // debt raised by the invoice.
        ui->choices = {QVariantList{qint64(debt)}};
        d->Grid->setFocus();
        d->aInsert->trigger();
        ui->clear();
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_FALSE(d->isVisible()) << ui->messages().join(S("|")).toStdString();
    }));
    {
        // The payment and its line; it settles the debt and makes no new one.
        EXPECT_EQ(grown(before), (QMap<QString, int>{{S("fin_money_doc"), 1}, {S("fin_money_doc_contract"), 1}}));
    }
    // No close command is given for the payment: with cbAuto ticked, OK alone has to leave it
    // closed, with the full 500.
    EXPECT_EQ(rows(S("select status, psum from fin_money_doc")), QStringList{S("%1|500").arg(int(TpdFlowDoc::psClosed))});
    EXPECT_EQ(shown(money, "ContrAgentName").join(S("|")).toUpper(), S("ООО АРЕНДАТОР"));
    closeWindows();

    // And the balance window shows no debt any more.
    balance = open<TFormFinDebt>(12032);
    ASSERT_TRUE(balance);
    // The tenant's row stays in the list after payment: 500 owed less 500 paid leaves 0, and the
    // paid sum stands in its own column.
    EXPECT_EQ(shown(balance, "SaldoDCur"), QStringList{S("0")});
    EXPECT_EQ(shown(balance, "PsumOpl"), QStringList{S("500")});
}

} // namespace

namespace {

// Payments marked X stay out of "Денежные операции" until Ctrl+Alt+P shows
// them, and a second Ctrl+Alt+P hides them again.
TEST_F(CentralJob, MarkedPaymentsShowOnlyWhileCtrlAltPIsOn)
{
    configure();
    const TObjectID process = scalar(S("select id from flow_process_in where kod = 'MONEY_IN'")).toLongLong();
    {
        // Written and committed by another session before the window is opened, so both payments
        // are there when the list is first read.
        auto s = otherSession();
        for (const char *rem : {"обычный", "помеченный"}) {
            TpdFinMoneyDoc2 d(s.get());
            d.SetFlowProcessInID(process);
            d.SetProcessStatusID(TpdFlowDoc::psInWork);
            d.SetNum(1);
            d.SetDat(dt::encodeDate(year, 1, 10));
            d.SetCurrencyId(rubID);
            d.SetRem(S(rem));
            // The payments share number, date and currency and differ only in remark and mark, so
            // the mark alone can explain which one is hidden. The std::string is needed because
            // comparing the bare character pointers would compare addresses, not text.
            d.SetX(rem == std::string("обычный") ? 0 : 1);
            d.Save();
        }
        s->Commit();
        s->Disconnect();
    }
    auto *money = open<TFormFinMoneyDocAll>(12085);
    ASSERT_TRUE(money);
    EXPECT_EQ(shown(money, "Rem"), QStringList{S("обычный")});
    money->Grid->setFocus();
    key(money->Grid, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    QStringList both = shown(money, "Rem");
    // The order of the rows is not what is tested, so the remarks are sorted before they are
    // compared.
    both.sort();
    EXPECT_EQ(both, (QStringList{S("обычный"), S("помеченный")}));
    look(money->window(), S("money_operations"));
    // The same keys again must bring back the first state, which proves a switch rather than a
    // one-way command.
    key(money->Grid, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(shown(money, "Rem"), QStringList{S("обычный")});
    EXPECT_EQ(ui->messages(), QStringList());
}

} // namespace
