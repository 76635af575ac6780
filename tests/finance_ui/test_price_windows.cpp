// The price references as their users see them: a work not registered yet
// stays out of an ordinary user's catalogue and short-name search, while the
// node's administrator sees it; the price list takes no edits; a price list
// entered in its dialog, printed and closed becomes the current prices; the
// discounts of a work follow the catalogue's row; the organisations'
// discounts are checked against their turnover.
#include "fin_account_rep.h"
#include "fin_ent_price_windows.h"
#include "fin_pd_discount_type.h"
#include "fin_pd_ent_accounts.h"
#include "flow_pd_processes.h"
#include "form_registry.h"
#include "frx_preview.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include "qdl_controls.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "shipped_store.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_pdr.h"
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>

namespace {

using namespace finfx;

// The windows are opened on task-tree nodes as a user's windows are, with chooser picks, answers
// and file names scripted. Rows are committed before a window reads them, and results are mostly
// checked in the database or in a window opened afresh, not only in the one that made the change.
class PriceWindows : public MoneyDlgTest
{
protected:
    static void SetUpTestSuite()
    {
        MoneyDlgTest::SetUpTestSuite();
        registerReportsModule();
        registerReportsUiModule();
        // Emptied first, so that the store holds what the next line loads and nothing left by an
        // earlier suite.
        VeltraStore().Clear();
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
        // The tests below find 18001 and 19137 again as the book numbers the choosers are called
        // with, for works and for discount types.
        for (int book : {6004, 18001, 19137})
            claimBookNode(book, S("TFormEmployesq"));
    }
    void TearDown() override
    {
        // The parameters point to the nodes, so they go first; both go before the base tear-down
        // closes what they were built on.
        listParams.clear();
        nodes.clear();
        MoneyDlgTest::TearDown();
    }
    TObjectID work(const char *Kod, const char *Name, const char *Short, int IsReg)
    {
        TpdFinEntRaboty w(session);
        w.SetKod(S(Kod));
        w.SetName(S(Name));
        w.SetShortName(S(Short));
        w.SetIsReg(IsReg);
        w.Save();
        return w.GetID();
    }
    // The names a window of class W lists, opened on a node of Ann's (its administrator or not).
    template <class W> QStringList names(bool Admin, int ListMode = -100, const QVariant &ModeValue = QVariant())
    {
        // The node is added before the task tree is loaded and the login follows, so that the
        // window opens on a tree that already has it.
        const TObjectID n = documentNode(Admin);
        LoadTaskTree();
        LoginAndSetUp();
        nodes.emplace_back(TPDObject::CreateById<TpdTree>(session, n));
        // Declared before the window, hence destroyed after it: the window holds a pointer to it.
        TParamsDBGrid params;
        params.Session = session;
        params.Tree = nodes.back().get();
        // The mode and its value have to be in place before SetParams hands them to the window.
        params.ListMode = ListMode;
        params.ModeValue = ModeValue;
        W w(nullptr, S("DEF"));
        w.SetParams(&params);
        w.show();
        QApplication::processEvents();
        QStringList out;
        for (int r = 0; r < w.FDataset->RecordCount(); ++r)
            out << w.FDataset->FieldValue(r, w.FDataset->FieldByName(S("Name"))).toString();
        // Makes the result independent of the grid's order; expected lists have to be written in
        // sorted order too.
        out.sort();
        return out;
    }
    // A list window of class W on a node of Ann's, shown.
    template <class W> std::unique_ptr<W> open(TObjectID Node = 0)
    {
        // A given node is used as it is, for instance to reopen the list of a process; zero makes
        // a new one with administrator's rights.
        const TObjectID n = Node ? Node : documentNode(true);
        LoadTaskTree();
        LoginAndSetUp();
        nodes.emplace_back(TPDObject::CreateById<TpdTree>(session, n));
        // Held by pointer, so the vector can grow with further windows without moving the object
        // an open window refers to.
        listParams.push_back(std::make_unique<TParamsDBGrid>());
        listParams.back()->Session = session;
        listParams.back()->Tree = nodes.back().get();
        auto w = std::make_unique<W>(nullptr, S("DEF"));
        w->SetParams(listParams.back().get());
        w->show();
        QApplication::processEvents();
        return w;
    }
    TObjectID discountType(double Sum, double Percent)
    {
        TpdFinDiscountType t(session);
        // The name goes to the nested DiscountType object; code, sum and percent go to the type
        // itself.
        t.DiscountType()->SetName(S("Клиентам"));
        // The code is built from the sum, as T100 for 100, so two types with the same sum would
        // share a code.
        t.SetKod(S("T%1").arg(Sum));
        t.SetDescription(S("Скидка %1%").arg(Percent));
        t.SetPSum(Sum);
        t.SetPercent(Percent);
        t.Save();
        return t.GetID();
    }
    static QString pdfText(const QString &File)
    {
        QProcess p;
        // The layout option keeps a table row on one text line, which the row checks rely on, and
        // the final dash sends the text to standard output. If the tool cannot run, the result is
        // an empty string.
        p.start(S("pdftotext"), {S("-layout"), File, S("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static void look(QWidget *W, const char *Name)
    {
        QDir().mkpath(S("/tmp/shots-r"));
        // The outcome of the save is not checked, so a picture that could not be written does not
        // fail a test.
        W->grab().save(S("/tmp/shots-r/%1.png").arg(S(Name)));
    }
    static int column(GridView *Grid, const char *Field) { return Grid->columns()->indexOfField(S(Field)); }

    std::vector<std::unique_ptr<TpdTree>> nodes;
    // The windows' parameters, freed after the windows (declared after them in the tests).
    std::vector<std::unique_ptr<TParamsDBGrid>> listParams;
};

TEST_F(PriceWindows, AWorkNotRegisteredIsSeenByTheNodesAdministratorOnly)
{
    work("01", "Печать визиток", "ПЕЧАТЬ", 1);
    work("02", "Переплет", "ПЕРЕПЛЕТ", 0);
    work("03", "Ламинирование", "ЛАМИН", 1);
    session->Commit();
    ScriptedUi ui;
    EXPECT_EQ(names<TFormFinEntRaboty>(false), (QStringList{S("Ламинирование"), S("Печать визиток")}));
    EXPECT_EQ(names<TFormFinEntRaboty>(true), (QStringList{S("Ламинирование"), S("Переплет"), S("Печать визиток")}));
    // The short-name search, typed in lower case.
    EXPECT_EQ(names<TFormFinEntRaboty>(false, 2, S("пе")), QStringList{S("Печать визиток")});
    // ПЕЧАТЬ and ПЕРЕПЛЕТ begin with the typed letters and ЛАМИН does not. Compared with the
    // ordinary user, the administrator gains just the unregistered work.
    EXPECT_EQ(names<TFormFinEntRaboty>(true, 2, S("пе")), (QStringList{S("Переплет"), S("Печать визиток")}));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
}

TEST_F(PriceWindows, ThePriceListTakesNoEdits)
{
    const TObjectID w = work("01", "Печать визиток", "ПЕЧАТЬ", 1);
    TpdFinEntPrice price(session);
    price.SetFinEntRabotyId(w);
    price.SetCostNde(10);
    price.SetPercentNds(20);
    price.Save();
    session->Commit();
    ScriptedUi ui;
    // Opened with administrator's rights on the node, so the refusal to edit cannot come from a
    // lack of them.
    const TObjectID n = documentNode(true);
    LoadTaskTree();
    LoginAndSetUp();
    std::unique_ptr<TpdTree> node(TPDObject::CreateById<TpdTree>(session, n));
    TParamsDBGrid params;
    params.Session = session;
    params.Tree = node.get();
    TFormFinEntPrice win(nullptr, S("DEF"));
    win.SetParams(&params);
    win.show();
    QApplication::processEvents();
    ASSERT_EQ(win.FDataset->RecordCount(), 1);
    EXPECT_FALSE(win.aInsert->isEnabled());
    win.Grid->setFocus();
    // The keys are tried as well as the action, because a disabled action alone would not show
    // that the grid ignores the keyboard.
    QTest::keyClick(win.Grid, Qt::Key_Insert);
    QTest::keyClick(win.Grid, Qt::Key_Delete);
    EXPECT_EQ(win.FDataset->RecordCount(), 1);
    EXPECT_FALSE(win.FDataset->Editing());
    // Counts the stored rows too; the condition holds for every row, so nothing is filtered out.
    std::unique_ptr<TPDList> stored(TPDList::CreateWhere(&TpdFinEntPriceList::staticMetaObject, session,
                                                         &TpdFinEntPrice::staticMetaObject, S("0=0")));
    EXPECT_EQ(stored->Count(), 1);
}

TEST_F(PriceWindows, APriceListEnteredInItsDialogIsPrintedAndClosedIntoTheCurrentPrices)
{
    const TObjectID cards = work("01", "Печать визиток", "ПЕЧАТЬ", 1), binding = work("02", "Переплет", "ПЕРЕПЛЕТ", 1);
    TpdPdr east(session), west(session);
    east.SetName(S("Восточный"));
    east.SetOrgId(own);
    east.Save();
    west.SetName(S("Западный"));
    west.SetOrgId(own);
    west.Save();
    // The department's old price goes at the close; the other department's stays.
    for (TpdPdr *pdr : {&east, &west}) {
        // Both departments start with the same work at the same price, 5 plus 20 % = 6, so only
        // the department tells the two rows apart when the close replaces one of them.
        TpdFinEntPrice old(session);
        old.SetPdrId(pdr->GetID());
        old.SetFinEntRabotyId(cards);
        old.SetCostNde(5);
        old.SetPercentNds(20);
        old.Save();
    }
    const TObjectID p = dialogProcess("TFormFinEntPriceDocDlg", "TpdFinEntPriceDoc", true);
    {
        // Gives the process a print entry that names the report form; the dialog's print button is
        // clicked further down. The entry has no save of its own here and goes in with the
        // process.
        std::unique_ptr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, p));
        TpdProcessOut *e = process->ProcessList()->New();
        e->TypeObject()->SetValueIndex(ekPrint);
        e->SetProcExport(S("TFormFinEntPriceDocReport"));
        e->SetName(S("Прейскурант"));
        process->Save();
    }
    session->Commit();
    const QString pdf = QDir(m_forms).filePath(S("price.pdf"));
    ScriptedUi ui;
    TObjectID docID = 0;
    ASSERT_TRUE(insert<TFormFinEntPriceDocDlg>(p, [&](TFormFinEntPriceDocDlg &D) {
        type(D.edDatBeg->lineEdit(), S("10.03.2024"));
        ui.choices = {QVariant(qint64(east.GetID()))};
        D.edpPdr->click(0);
        EXPECT_EQ(D.edpPdr->lineEdit()->text(), S("Восточный"));
        // Each line's work comes from the catalogue by the code cell's button.
        for (const auto &[w, cost, rate] : {std::tuple{binding, 33.33, 10.0}, std::tuple{cards, 10.5, 20.0}}) {
            // Переплет with code 02 is entered before code 01, so the printed order by code can be
            // told from the order of entry.
            D.Grid->setFocus();
            D.aInsert->trigger();
            // A failed assertion leaves only this script, not the whole test.
            ASSERT_TRUE(D.FDataset->Editing());
            ui.choices = {QVariant(qint64(w))};
            // The signal stands in for a click on the button in the code cell; the column is
            // looked up by its field, so moving columns does not matter.
            emit D.Grid->editButtonClicked(D.Grid->controller()->focusedRow(), column(D.Grid, "FinEntRaboty.Kod"), 0);
            D.FDataset->FieldByName(S("CostNde"))->SetValue(cost);
            D.FDataset->FieldByName(S("PercentNds"))->SetValue(rate);
            D.FDataset->Post();
        }
        // One call for the department and one for each of the two works, so index 1 is the first
        // work's chooser.
        ASSERT_EQ(ui.chooserCalls.size(), 3);
        EXPECT_EQ(ui.chooserCalls.at(1).book, 18001);
        ASSERT_EQ(D.FDataset->RecordCount(), 2);
        EXPECT_EQ(D.FDataset->FieldByName(S("FinEntRaboty.Name"))->AsString(), S("Печать визиток"));
        // The VAT in the national currency's decimals.
        EXPECT_DOUBLE_EQ(D.PriceDoc()->Line(0)->PsumNds(), 3.33);
        EXPECT_DOUBLE_EQ(D.PriceDoc()->Line(1)->PsumSNds(), 12.6);
        docID = D.PriceDoc()->GetID();
        look(&D, "price_doc_dialog");
        ui.clear();
        // Prepared before the click on the print button, because the report opens as a modal
        // window inside that click. The file name is queued before the export that asks for it.
        testfx::driveModal<TFormFinEntPriceDocReport>([&](TFormFinEntPriceDocReport &R) {
            ui.files = {pdf};
            R.frPreview->exportAs(S("pdf"), false);
            R.QDialog::done(2);
        });
        D.Doc->btPrint->click();
        EXPECT_EQ(ui.messages(), QStringList());
        ok(D);
    }));
    ASSERT_NE(docID, 0);
    ASSERT_TRUE(QFile::exists(pdf));
    // Without the tool only the existence of the file is checked. The text is simplified because
    // the layout option pads columns with runs of spaces, while the expected rows have single
    // ones.
    if (!QStandardPaths::findExecutable(S("pdftotext")).isEmpty()) {
        const QString text = pdfText(pdf).simplified();
        for (const QString &part : {S("ПРЕЙСКУРАНТ ЦЕН"), S("действует с 10.03.2024"),
                                    S("01 Печать визиток 10,50 20 2,10 12,60"), S("02 Переплет 33,33 10 3,33 36,66")})
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        // By work code, whatever the order of entry.
        EXPECT_LT(text.indexOf(S("Печать визиток")), text.indexOf(S("Переплет")));
        QProcess::execute(S("pdftoppm"), {S("-png"), S("-r"), S("80"), S("-singlefile"), pdf, S("/tmp/shots-r/price_print")});
    }

    // Closed from its list: the department's prices are the list's now.
    auto list = open<TFormFinEntPriceDoc>(m_processNodes.value(p));
    // Opened on the process's own node, the list has to show just the one document entered above.
    ASSERT_EQ(list->FDataset->RecordCount(), 1);
    ui.clear();
    ui.answers = {UiButton::Yes};
    list->ActCloseDoc->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    // Makes the next load read the stored row and not an object kept from before the close.
    session->ClearCache();
    std::unique_ptr<TpdFinEntPriceDoc> closed(TPDObject::CreateById<TpdFinEntPriceDoc>(session, docID));
    EXPECT_NE(closed->ProcessStatusID(), TpdFlowDoc::psInWork);
    auto prices = open<TFormFinEntPrice>();
    QStringList rows;
    for (int r = 0; r < prices->FDataset->RecordCount(); ++r) {
        const auto f = [&](const char *Field) { return prices->FDataset->FieldValue(r, prices->FDataset->FieldByName(S(Field))); };
        rows << S("%1 %2 %3").arg(f("FinEntRaboty.Kod").toString()).arg(f("CostNde").toDouble()).arg(f("PsumSNds").toDouble());
    }
    rows.sort();
    // Two new prices and the other department's old 5 with 6. As text, 01 10.5 sorts before 01 5.
    EXPECT_EQ(rows, (QStringList{S("01 10.5 12.6"), S("01 5 6"), S("02 33.33 36.66")}));
    // The lines above do not name the department, so these counts settle it: two prices for the
    // one whose list was closed, one for the other.
    EXPECT_EQ(valueOf(S("select count(*) from fin_ent_price where pdr_id = %1").arg(east.GetID())).toInt(), 2);
    EXPECT_EQ(valueOf(S("select count(*) from fin_ent_price where pdr_id = %1").arg(west.GetID())).toInt(), 1);
}

TEST_F(PriceWindows, TheDiscountsOfTheCurrentWorkAreDockedUnderTheCatalogueAndCommittedAtOnce)
{
    const TObjectID cards = work("01", "Печать визиток", "ПЕЧАТЬ", 1), binding = work("02", "Переплет", "ПЕРЕПЛЕТ", 1);
    const TObjectID five = discountType(100, 5), ten = discountType(500, 10);
    // The first work has both discounts and the second only the 10 %, so the docked list has to
    // change visibly when the row does.
    for (const auto &[w, t] : {std::pair{cards, five}, std::pair{cards, ten}, std::pair{binding, ten}}) {
        TpdFinEntDiscountRef r(session);
        r.SetFinEntRabotyId(w);
        r.SetFinDiscountTypeId(t);
        r.SetKol(1);
        r.Save();
    }
    session->Commit();
    ScriptedUi ui;
    auto works = open<TFormFinEntRaboty>();
    ASSERT_TRUE(works->Discounts);
    // Belongs to the catalogue window, so it is not used once works has been reset.
    TFormFinEntDiscountRef *d = works->Discounts->Window;
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisibleTo(works.get())) << "shown until switched off";
    // Pending events are run first so that the docked list can catch up with the catalogue's row;
    // sorting makes the order of its rows irrelevant.
    const auto percents = [&] {
        QApplication::processEvents();
        QList<double> out;
        for (int r = 0; r < d->FDataset->RecordCount(); ++r)
            out << d->FDataset->FieldValue(r, d->FDataset->FieldByName(S("FinDiscountType.Percent"))).toDouble();
        std::sort(out.begin(), out.end());
        return out;
    };
    works->Grid->setFocus();
    // The catalogue's order is not assumed: which work comes first is found here, and the expected
    // values below follow from it.
    const bool cardsFirst = works->CurrentRowID() == cards;
    EXPECT_EQ(percents(), cardsFirst ? QList<double>({5, 10}) : QList<double>{10});
    QTest::keyClick(works->Grid, Qt::Key_Down);
    EXPECT_EQ(percents(), cardsFirst ? QList<double>{10} : QList<double>({5, 10}));
    // The work of the second row, the one the new discount has to be attached to.
    const TObjectID current = works->CurrentRowID();
    look(works.get(), "works_with_discounts");

    // A new row: its type chosen first, for the current work; kept without a save.
    ui.choices = {QVariant(qint64(five))};
    d->Grid->setFocus();
    d->aInsert->trigger();
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 19137);
    EXPECT_EQ(ui.chooserCalls.at(0).listMode, 3);
    EXPECT_EQ(ui.chooserCalls.at(0).modeValue.toList(), (QVariantList{3, QVariant(qint64(current))}));
    // The row is not left open for editing: the choice of a type alone completes it.
    EXPECT_FALSE(d->FDataset->Editing());
    const QString count = S("select count(*) from fin_ent_discount_ref where fin_ent_raboty_id = %1").arg(current);
    // One row more than before: the binding goes from 1 to 2, the cards from 2 to 3.
    EXPECT_EQ(valueOf(count).toInt(), cardsFirst ? 2 : 3);
    // When the current work is the cards, the 5 % type is given a second time and both rows stay.
    EXPECT_EQ(percents(), cardsFirst ? QList<double>({5, 10}) : QList<double>({5, 5, 10})) << "the chosen type's percent";
    // Cancelling the choice adds nothing.
    ui.choices = {QVariant()};
    d->aInsert->trigger();
    // An empty choice stands for a cancelled chooser, so the count has to be the same as before.
    EXPECT_EQ(valueOf(count).toInt(), cardsFirst ? 2 : 3);
    // A deletion is committed at once too.
    ui.answers = {UiButton::Yes};
    d->Grid->setFocus();
    QTest::keyClick(d->Grid, Qt::Key_Delete);
    EXPECT_EQ(valueOf(count).toInt(), cardsFirst ? 1 : 2);
    // Switched off, the window stays hidden when the catalogue opens again.
    works->Discounts->ShowItem->trigger();
    EXPECT_FALSE(d->isVisibleTo(works.get()));
    // The window is closed and freed before the next one opens, so the hidden state can only come
    // from what was stored.
    works->close();
    works.reset();
    auto again = open<TFormFinEntRaboty>();
    EXPECT_FALSE(again->Discounts->Window->isVisibleTo(again.get()));
    // Switched on again, so that the hidden state does not carry over to later openings.
    again->Discounts->ShowItem->trigger();
    again->close();
}

TEST_F(PriceWindows, TheOrganisationDiscountsAreCheckedOverTheSelectedRowsAndTheOtherColumnStepsAside)
{
    // Invoices left by other tests would add to the turnover, which has to be exactly the 1500
    // entered below.
    exec(S("delete from fin_ent_accounts_doc"));
    const TObjectID none = discountType(0, 0), thousand = discountType(1000, 3);
    SetUserConstValue(S("BAR_FILTER_FROM"), S("01.03.2024"));
    SetUserConstValue(S("BAR_FILTER_TO"), S("31.03.2024"));
    TpdFinEntAccountsDoc a(session);
    a.SetDat(day(5));
    a.SetOrgId(buyer);
    a.SetPsumSNds(1500);
    a.SetProcessStatusID(TpdFlowDoc::psClosed);
    a.Save();
    TpdOrgTree group(session);
    group.SetName(S("Постоянные"));
    group.Save();
    // A row belongs either to an organisation or to a group; the other id is passed as 0.
    const auto row = [&](TObjectID Org, TObjectID Group, TObjectID Type) {
        TpdFinEntOrgDiscount d(session);
        d.SetOrgId(Org);
        d.SetOrgTreeId(Group);
        d.SetFinDiscountTypeId(Type);
        d.SetIsActiveIndex(1);
        d.Save();
        return d.GetID();
    };
    // With a turnover of 1500 the 3 % from 1000 is due. The first row has it, the second has the
    // type of 0 %, and the third is like the second but will not be selected.
    const TObjectID granted = row(buyer, 0, thousand), short_ = row(buyer, 0, none), left = row(buyer, 0, none);
    const TObjectID byGroup = row(0, group.GetID(), none);
    session->Commit();
    ScriptedUi ui;
    auto w = open<TFormFinEntOrgDiscount>();
    ASSERT_EQ(w->FDataset->RecordCount(), 4);
    GridView *g = w->Grid;
    // Looks the row up by key because the grid's order is not known; -1 means that it is not
    // listed.
    const auto rowOf = [&](TObjectID ID) {
        for (int r = 0; r < w->FDataset->RecordCount(); ++r)
            if (g->controller()->keyOfSource(r).toLongLong() == ID)
                return r;
        return -1;
    };
    const int orgCol = column(g, "Org.Name"), groupCol = column(g, "OrgTree.Name");
    // Moving onto a row of a group and onto one of an organisation.
    g->setFocus();
    for (const auto &[id, hasGroup] : {std::pair{byGroup, true}, std::pair{granted, false}}) {
        g->controller()->locateSourceRow(rowOf(id));
        QApplication::processEvents();
        SCOPED_TRACE(hasGroup ? "group" : "organisation");
        // In a group's row the group column is read-only and a tab stop and the organisation
        // column is neither; in an organisation's row it is the other way round.
        EXPECT_EQ(g->columns()->at(orgCol).readOnly, !hasGroup);
        EXPECT_EQ(g->columns()->at(orgCol).tabStop, !hasGroup);
        EXPECT_EQ(g->columns()->at(groupCol).readOnly, hasGroup);
        EXPECT_EQ(g->columns()->at(groupCol).tabStop, hasGroup);
    }
    // The group's chooser works in a row of an organisation, and the columns follow the choice.
    ui.choices = {QVariant(qint64(group.GetID()))};
    emit g->editButtonClicked(g->focusedRow(), groupCol, 0);
    EXPECT_EQ(ui.chooserCalls.size(), 1);
    // The row belonged to an organisation, but with a group chosen the columns already behave as
    // in a group's row.
    EXPECT_FALSE(g->columns()->at(orgCol).readOnly);
    // Drops the choice just made, so that the check below sees this row as it was stored.
    if (w->FDataset->Editing())
        w->FDataset->Cancel();

    look(w.get(), "org_discounts");
    // "Проверка скидки" over two selected rows, committed.
    w->SetMultiSelect(true);
    // Moving through the grid may have left a row selected; only the two chosen next should be
    // checked.
    g->controller()->clearSelection();
    for (TObjectID id : {granted, short_})
        g->controller()->selectSourceRow(rowOf(id));
    ui.clear();
    w->aCheckDiscount->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    const auto state = [&](TObjectID ID) {
        // Filled in two steps: arg replaces the lowest placeholder first, so the id goes in here
        // and the column name with the second arg below.
        const QString row = S("select %2 from fin_ent_org_discount where fin_ent_org_discount_id = %1").arg(ID);
        return S("%1 %2").arg(valueOf(row.arg(S("is_active"))).toInt()).arg(valueOf(row.arg(S("psum_month"))).toDouble());
    };
    EXPECT_EQ(state(granted), S("1 1500"));
    EXPECT_EQ(state(short_), S("3 1500")) << "granted less than the turnover reaches";
    EXPECT_EQ(state(left), S("1 0")) << "not selected";
    // This test commits its rows, so they are removed and the removal committed, or later tests
    // would find them.
    exec(S("delete from fin_ent_org_discount"));
    exec(S("delete from fin_ent_accounts_doc"));
    session->Commit();
}

TEST_F(PriceWindows, TheInvoicePrintFormHasItsSumsInEnglishWordsToo)
{
    rate(usd, 1, 3.2);
    TpdFinAccountSale d(session);
    d.SetProcessStatusID(TpdFlowDoc::psInWork);
    d.SetCurrencyId(usd);
    d.SetDat(day(3));
    d.SetOrgFromId(own);
    d.SetOrgToId(buyer);
    // The amounts are chosen for their fractions: 121.5 has to read as 50 hundredths, 24.3 as 30,
    // and their sum 145.8 as 80.
    d.SetPsum(121.5);
    d.SetPsumNds(24.3);
    d.Save();
    session->Commit();
    TFormAccountReport r(nullptr, S("DEF"));
    // The report is used without its dialog: session, document and mode have to be set before
    // RefreshData fills the dataset.
    r.Session = session;
    r.DocIds = QVariant(qint64(d.GetID()));
    r.RunMode = 1;
    r.RefreshData();
    ASSERT_EQ(r.FDataset->RecordCount(), 1);
    ASSERT_DOUBLE_EQ(r.FDataset->FieldValue(0, r.FDataset->FieldByName(S("Psum"))).toDouble(), 121.5);
    const auto field = [&](const char *Name) { return r.FDataset->FieldValue(0, r.FDataset->FieldByName(S(Name))).toString().simplified(); };
    EXPECT_EQ(field("PSumPropisUSD"), S("One hundred twenty one 50"));
    EXPECT_EQ(field("PSumNdsPropisUSD"), S("Twenty four 30"));
    EXPECT_EQ(field("PSumWithNdsPropisUSD"), S("One hundred forty five 80"));
    // Compares with the other wording field only to show that the two differ; its text is not
    // checked.
    EXPECT_NE(field("PSumPropis"), field("PSumPropisUSD"));
}

TEST_F(PriceWindows, ThePriceTypesAndServiceRatesLeaveTheFormRegistryAtTheEnd)
{
    // The classes have to be registered first, or not finding two of them after the call would
    // prove nothing.
    for (const char *name : {"TFormFinTypeCost", "TFormFinUslugiCost", "TFormFinEntPrice"})
        ASSERT_TRUE(FindFormClass(S(name))) << name;
    unregisterFinEntPriceWindows();
    EXPECT_FALSE(FindFormClass(S("TFormFinTypeCost")));
    EXPECT_FALSE(FindFormClass(S("TFormFinUslugiCost")));
    // The call withdraws only part of the price windows: these two have to stay registered.
    EXPECT_TRUE(FindFormClass(S("TFormFinEntPrice")));
    EXPECT_TRUE(FindFormClass(S("TFormFinEntTypeCost")));
    // Back for the rest of the run.
    RegisterFormClass(TFormClassOf<TFormFinTypeCost>(), S("Типы цен"));
    RegisterFormClass(TFormClassOf<TFormFinUslugiCost>(), S("Расценки за услуги"));
}

} // namespace
