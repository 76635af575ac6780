// The accounts documents for works: the blank dialog continues the latest
// blank's number, the non-cash dialog takes the main window's department
// and refuses a line without a work, and the list keeps marked documents
// out until aX shows them in the X colour.
#include "fin_ent_accounts_doc.h"
#include "fin_ent_accounts_doc_dlg.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include "refbooks_constants.h"
#include "sprstd_pd_pdr.h"
#include "sys_functions.h"
#include "error_of.h"

namespace {

using namespace finfx;

// Checks the two invoice dialogs and the non-cash list against documents stored straight in the
// database. The helper document() writes them without a dialog, the session is committed, and then
// a dialog is run through insert or a list window is built from params. The params carry either a
// tree node or a list mode with its value, which decides what the list loads. The selected
// department is global state that the non-cash dialog reads, so it is reset after the test.
class EntAccountsWindows : public MoneyDlgTest
{
protected:
    // The order follows the pointers: the list was given params, and params points at the tree
    // node, so the window goes first and the node last. The department is global and would
    // otherwise leak into the next test.
    void TearDown() override
    {
        SetCurrentPdrID(0);
        list.reset();
        params.reset();
        nodeOfList.reset();
        MoneyDlgTest::TearDown();
    }
    // Stores a document in work and returns its identifier, which stays usable after the object is
    // gone. NonCash picks the class. Date and number are the same for all of them, so documents
    // differ by serie, blank number, X and process.
    TObjectID document(TObjectID Process, const QString &Serie, const QString &Num, int X = 0, bool NonCash = false)
    {
        std::unique_ptr<TpdFinEntAccountsDoc> d(NonCash ? new TpdFinEntAccountsDocBn(session)
                                                        : new TpdFinEntAccountsDoc(session));
        d->SetFlowProcessInID(Process);
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        d->SetDat(day(2));
        d->SetNum(7);
        d->SetBlankSerie(Serie);
        d->SetBlankNum(Num);
        d->SetX(X);
        d->Save();
        return d->GetID();
    }
    // Members are destroyed in reverse order of declaration, so with the list declared last the
    // window would also go before what it points at if TearDown did not run.
    std::unique_ptr<TParamsCxGrid> params;
    std::unique_ptr<TpdTree> nodeOfList;
    std::unique_ptr<TFormFinEntAccountsDocBN> list;
};

TEST_F(EntAccountsWindows, ANewBlankContinuesTheNumberOfTheLatestBlank)
{
    using Dlg = TFormFinEntAccountsDocDlg;
    const TObjectID p = dialogProcess("TFormFinEntAccountsDocDlg", "TpdFinEntAccountsDoc");
    struct Case
    {
        const char *what;
        QStringList before; // serie, number of earlier documents, oldest first
        // The number is read as a whole number and raised by one: "0099" gives "100" without its
        // zeros, and "12a" cannot be read, so counting starts again at "1" while the serie stays.
        // The serie comes from the same document as the number.
        const char *serie, *num;
    } cases[] = {
        {"the first blank of the database", {}, "", "1"},
        {"leading zeros", {"АБ", "0099"}, "АБ", "100"},
        {"the latest blank counts, not the largest", {"АБ", "500", "ВГ", "7"}, "ВГ", "8"},
        {"a number that is no whole number", {"АБ", "12a"}, "АБ", "1"},
        {"a document without a number is passed over", {"АБ", "41", "ВГ", ""}, "АБ", "42"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The latest blank is sought in the database, so documents left by the previous case would
        // decide the number of this one.
        exec(S("delete from fin_ent_accounts_doc"));
        // The list holds pairs of serie and number. The documents share one date, so nothing but
        // the order of creation makes the last pair the latest: after 500 and then 7 the next
        // number is 8.
        for (int i = 0; i + 1 < c.before.size(); i += 2)
            document(p, c.before[i], c.before[i + 1]);
        session->Commit();
        ScriptedUi ui;
        QString serie = S("?"), num = S("?");
        TObjectID docID = 0;
        ASSERT_TRUE(insert<Dlg>(p, [&](Dlg &D) {
            serie = D.edBlankSerie->text();
            num = D.edBlankNum->text();
            docID = D.AccountsDoc()->GetID();
            EXPECT_FALSE(D.Grid->isVisible()) << "the blank dialog shows no lines";
            EXPECT_DOUBLE_EQ(D.AccountsDoc()->Dat(), GetDateWork());
            ok(D);
        }));
        EXPECT_EQ(serie, S(c.serie));
        EXPECT_EQ(num, S(c.num));
        // Reading the row back proves that the number shown in the dialog is also the one saved by
        // ok.
        EXPECT_EQ(value(S("select blank_num from fin_ent_accounts_doc where fin_ent_accounts_doc_id = %1").arg(docID))
                      .toString(),
                  S(c.num));
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    }
}

TEST_F(EntAccountsWindows, ANonCashInvoiceTakesTheSelectedDepartmentAndRefusesALineWithoutAWork)
{
    using Dlg = TFormFinEntAccountsDocDlgBn;
    const TObjectID p = dialogProcess("TFormFinEntAccountsDocDlgBn", "TpdFinEntAccountsDocBn");
    TpdPdr pdr(session);
    pdr.SetName(S("Сервис"));
    pdr.Save();
    TpdEmployes mol(session);
    mol.Load(cashier);
    // The cashier becomes the current employee; the new line below is expected to take him as its
    // employee.
    SetCurrentMol(session, &mol);
    session->Commit();
    // The second pass selects no department: the document must then hold 0 and the field must be
    // blank, not keep what the first pass chose.
    for (const TObjectID selected : {pdr.GetID(), TObjectID(0)}) {
        SCOPED_TRACE(selected ? "a department selected" : "none selected");
        SetCurrentPdrID(selected);
        ScriptedUi ui;
        // Zero is a valid answer for the department in the second pass, so the start value is -1.
        TObjectID docPdr = -1, lineEmployee = -1;
        double num = 0, regDat = 0;
        QString refused, pdrText;
        ASSERT_TRUE(insert<Dlg>(p, [&](Dlg &D) {
            docPdr = D.AccountsDoc()->PdrId();
            num = D.AccountsDoc()->Num();
            pdrText = D.edPdr->text();
            D.aInsert->trigger();
            QApplication::processEvents();
            // If the current object is no line the cast gives null, the start values stay, and the
            // checks after the dialog fail instead of the test crashing.
            auto *line = qobject_cast<TpdFinEntAccountsLine *>(D.FDataset->CurrentObject());
            if (line) {
                regDat = line->RegDat();
                lineEmployee = line->EmployesId();
            }
            // Post is expected to refuse the line, and errorOf catches the text. The line must
            // then be cancelled, so that ok saves the document with no lines, as the count of 0
            // confirms.
            refused = errorOf([&] { D.FDataset->Post(); });
            D.FDataset->Cancel();
            ok(D);
        }));
        EXPECT_EQ(docPdr, selected);
        EXPECT_EQ(pdrText, selected ? S("Сервис") : QString());
        EXPECT_GT(num, 0) << "the next number of the process";
        EXPECT_DOUBLE_EQ(regDat, GetDateWork());
        EXPECT_EQ(lineEmployee, cashier);
        EXPECT_EQ(refused, S("Не заполнено наименование работы"));
        EXPECT_EQ(value(S("select count(*) from fin_ent_accounts_line")).toInt(), 0);
    }
}

TEST_F(EntAccountsWindows, MarkedInvoicesStayOutUntilCtrlAltYShowsThemInSilver)
{
    const TObjectID p = dialogProcess("TFormFinEntAccountsDocDlgBn", "TpdFinEntAccountsDocBn");
    document(p, S("А"), S("1"), 0, true);
    document(p, S("А"), S("2"), 0, true);
    const TObjectID marked = document(p, S("А"), S("3"), 1, true);
    // Another node's document is no part of this list.
    document(dialogProcess("TFormFinEntAccountsDocDlg", "TpdFinEntAccountsDoc"), S("Б"), S("9"));
    session->Commit();
    ScriptedUi ui;
    params = std::make_unique<TParamsCxGrid>();
    params->Session = session;
    nodeOfList.reset(TPDObject::CreateById<TpdTree>(session, m_processNodes.value(p)));
    params->Tree = nodeOfList.get();
    list = std::make_unique<TFormFinEntAccountsDocBN>(nullptr, S("DEF"));
    list->SetParams(params.get());
    list->show();
    // Qt delivers a shortcut only to the active window, so the list is activated before the keys
    // are sent.
    QApplication::setActiveWindow(list.get());
    QApplication::processEvents();
    // Collects the blank numbers the grid displays now. Sorting makes the comparison independent
    // of the list's order.
    const auto shown = [this] {
        GridDataController *c = list->Grid->controller();
        const int num = list->Grid->columns()->indexOfField(S("BlankNum"));
        QStringList rows;
        for (int r = 0; r < c->dataRowCount(); ++r)
            rows << c->sourceDisplayText(c->sourceRowAt(r), num);
        rows.sort();
        return rows;
    };
    EXPECT_EQ(shown(), (QStringList{S("1"), S("2")}));
    QTest::keyClick(list.get(), Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_TRUE(list->aX->isChecked());
    EXPECT_EQ(shown(), (QStringList{S("1"), S("2"), S("3")}));
    GridDataController *c = list->Grid->controller();
    for (int r = 0; r < c->dataRowCount(); ++r) {
        // Grid rows and dataset items may be ordered differently, so the row is mapped to its
        // source index before the identifier is compared.
        const bool isMarked = list->FDataset->PDList()->Items(c->sourceRowAt(r))->GetID() == marked;
        EXPECT_EQ(list->Grid->cellStyle(r, 0).background, isMarked ? QColor(192, 192, 192) : QColor(Qt::white));
    }
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
}

TEST_F(EntAccountsWindows, ListMode3ShowsTheClientsInvoicesStillInWork)
{
    const TObjectID p = dialogProcess("TFormFinEntAccountsDocDlgBn", "TpdFinEntAccountsDocBn");
    const TObjectID other = org(S("ДРУГ"), S("Другой"));
    struct Doc
    {
        TObjectID org;
        int status;
        const char *num;
    } docs[] = {{buyer, TpdFlowDoc::psInWork, "1"}, {buyer, TpdFlowDoc::psClosed, "2"}, {other, TpdFlowDoc::psInWork, "3"}};
    for (const Doc &d : docs) {
        TpdFinEntAccountsDocBn doc(session);
        // The helper stores the document in work and without a client, so it is loaded again to
        // set both.
        doc.Load(document(p, S("А"), S(d.num), 0, true));
        doc.SetOrgId(d.org);
        doc.SetProcessStatusID(d.status);
        doc.Save();
    }
    session->Commit();
    ScriptedUi ui;
    params = std::make_unique<TParamsCxGrid>();
    params->Session = session;
    // No tree node is given here; the mode and the client in ModeValue take its place as the
    // filter.
    params->ListMode = 3;
    params->ModeValue = QVariant::fromValue<qint64>(buyer);
    list = std::make_unique<TFormFinEntAccountsDocBN>(nullptr, S("DEF"));
    list->SetParams(params.get());
    list->show();
    QApplication::processEvents();
    GridDataController *c = list->Grid->controller();
    const int num = list->Grid->columns()->indexOfField(S("BlankNum"));
    ASSERT_EQ(c->dataRowCount(), 1);
    EXPECT_EQ(c->sourceDisplayText(c->sourceRowAt(0), num), S("1"));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
}

} // namespace
