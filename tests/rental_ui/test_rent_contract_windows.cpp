// The rent contracts from their task-tree node: a contract of a tenant with
// two rooms made through the contract dialog, a reversed period refused,
// the sheets by the closing date with the colours of ending contracts, and
// a user who only reads the node adding nothing by any command.
#include "jkk_contract_doc_forms.h"
#include "qdl_controls.h"
#include "test_rental_ref_windows_fixture.h"
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

using namespace rentuifx;

namespace {

// Gives the tests one contract process and a store of contracts that share a tenant, building,
// room and purpose. GoogleTest builds a new fixture object for each test, so the ids below start
// at zero every time.
class RentContractWindows : public RentalWindows
{
protected:
    void SetUp() override
    {
        RentalWindows::SetUp();
        process = contractProcess();
    }
    // The index is looked up by field name, so the tests do not depend on the order of the
    // columns.
    int col(GridView *Grid, const char *Field) { return Grid->columns()->indexOfField(S(Field)); }
    // A stored contract of the contracts' process, told apart by Info.
    TObjectID stored(const char *Info, TDateTime Beg, TDateTime End, TDateTime Closed = 0)
    {
        // The first call creates the building, room and purpose, and later calls reuse them. A
        // zero b is the only sign that they are still to be made, so a test that fills b itself
        // would leave r and p at zero here.
        if (!b) {
            b = building(S("ул. Мира, 10"));
            r = room(b, S("1"), 20);
            p = purpose(S("Офис"), 10);
        }
        // The contracts differ only in dates and Info. Nothing is committed here; the callers
        // commit once after storing all they need.
        TpdJkkContractDoc *c = rentContract(buyer, b, Beg, End, {{r, p}});
        c->SetInfo(S(Info));
        c->SetDatClose(Closed);
        c->SetFlowProcessInID(process);
        c->Save();
        return c->GetID();
    }
    // The row of the contract whose Info is Info, as the grid shows it.
    static int rowOf(TFormJkkContractDoc *W, const char *Info)
    {
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOfField(S("Info"));
        // Grid rows and source rows are numbered apart, so each visible row is mapped to its
        // source row before the text is read. A row without a source row gives a negative number
        // and is skipped. The result is the grid row, which is what cellStyle takes, or -1 when
        // nothing matches.
        for (int row = 0; row < c->rowCount(); ++row)
            if (c->sourceRow(row) >= 0 && c->sourceDisplayText(c->sourceRow(row), col) == S(Info))
                return row;
        return -1;
    }
    TObjectID process = 0, b = 0, r = 0, p = 0;
};

TEST_F(RentContractWindows, AContractOfATenantWithTwoRoomsIsMadeThroughTheDialog)
{
    // The base currency is made different from the rub chosen later, so the default of a new
    // contract and the user's choice can be told apart.
    SetBaseCurrencyID(usd);
    // The 1.2 is the building's coefficient and comes back as a literal in the rent check on the
    // stored lines; the two must change together.
    const TObjectID house = building(S("ул. Садовая, 5"), 1.2);
    const TObjectID r1 = room(house, S("101"), 20), r2 = room(house, S("102"), 30);
    const TObjectID office = purpose(S("Офис"), 10), shop = purpose(S("Магазин"), 15);
    const TObjectID water = service(S("Вода"), unit(S("м3")));
    session->Commit();
    ScriptedUi ui;
    auto list = testfx::openNode<TFormJkkContractDoc>(8005);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), S("Договор на аренду"));
    ASSERT_EQ(list->ListSet->count(), 3);
    EXPECT_TRUE(list->ListSet->tabText(0).contains(S("Активные")));
    EXPECT_TRUE(list->ListSet->tabText(1).contains(S("Закрытые")));
    EXPECT_TRUE(list->ListSet->tabText(2).contains(S("Все")));
    EXPECT_EQ(list->ListSet->currentIndex(), 0);
    const QStringList bands = captions(list->Grid);
    for (const char *c : {"Арендатор/Организация", "Документ/Номер", "Площадь/норм.", "Площадь/аренды",
                          "Арендная плата/Вал.", "Арендная плата/Сумма", "Срок действия/с", "Срок действия/по",
                          "Здание/Адрес", "Здание/Инфо"})
        EXPECT_TRUE(bands.contains(S(c))) << c;
    EXPECT_FALSE(bands.contains(S("Арендатор/Договор"))) << "the finance contract's column is hidden";

    // The steps are handed over before the insert is triggered further down, and they run once
    // that command has opened the dialog.
    testfx::driveModal<TFormJkkContractDocDlg>([&](TFormJkkContractDocDlg &d) {
        EXPECT_TRUE(d.windowTitle().contains(S("Расчет стоимости аренды")));
        TpdJkkContractDoc *c = d.Contract();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->CurrencyId(), usd) << "a new contract is in the base currency";
        EXPECT_EQ(d.edCurrency->lineEdit()->text(), S("USD"));
        EXPECT_FALSE(d.edContract->isVisible());
        EXPECT_FALSE(d.Doc->btPrint->isVisible());
        EXPECT_EQ(d.PageControl->tabText(0), S("Аренда"));
        EXPECT_EQ(d.PageControl->tabText(1), S("Коммунальные услуги"));
        EXPECT_EQ(d.PageControl->currentIndex(), 0);
        EXPECT_TRUE(d.PageControl->widget(0)->isAncestorOf(d.Grid)) << "the lines fill the first tab";

        // The scripted choices are taken in the order of the ChooseRecord calls: tenant, currency,
        // building. Moving one of those calls means moving its choice too. Typing the dates takes
        // no choice, hence three chooser calls in all.
        ui.choices = {QVariant(qint64(buyer)), QVariant(qint64(rub)), QVariant(qint64(house))};
        d.edOrg->ChooseRecord();
        type(d.edDatBeg, S("01032024"));
        type(d.edDatEnd, S("28022025"));
        d.edCurrency->ChooseRecord();
        d.edAdress->ChooseRecord();
        ASSERT_EQ(ui.chooserCalls.size(), 3);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 6001);
        EXPECT_EQ(d.edOrg->lineEdit()->text().toUpper(), S("ПОКУПАТЕЛЬ"));
        EXPECT_EQ(d.edAdress->lineEdit()->text(), S("ул. Садовая, 5"));

        // Each pass adds one line and answers two choosers, the room first and then the purpose.
        // The focused row is read after the insert, so both button clicks go to the new line, and
        // the line is posted before the next one is inserted.
        for (const auto &[room, purpose] : {std::pair{r1, office}, std::pair{r2, shop}}) {
            d.aInsert->trigger();
            const int row = d.Grid->controller()->focusedRow();
            ui.choices = {QVariant(qint64(room)), QVariant(qint64(purpose))};
            emit d.Grid->editButtonClicked(row, col(d.Grid, "JkkRoom.Num"), 0);
            emit d.Grid->editButtonClicked(row, col(d.Grid, "JkkObjectRent.Name"), 0);
            d.PostRow();
        }
        // Three choosers for the head and two for each of the two lines make 3 + 2 * 2 = 7. Index
        // 3 is therefore the first line's room and index 4 its purpose.
        ASSERT_EQ(ui.chooserCalls.size(), 7);
        const UiRefBookChoice &rooms = ui.chooserCalls.at(3);
        EXPECT_EQ(rooms.book, 8002);
        EXPECT_EQ(rooms.listMode, 2);
        EXPECT_EQ(rooms.modeValue.toList(), (QVariantList{qint64(house), qint64(c->GetID())}))
            << "the rooms of the contract's building";
        EXPECT_EQ(ui.chooserCalls.at(4).book, 8004);
        EXPECT_EQ(shown(&d, "JkkRoom.Num"), (QStringList{S("101"), S("102")}));
        // The names are expected in alphabetical order and not line by line: room 101 was given
        // Офис, yet Магазин comes first.
        EXPECT_EQ(shown(&d, "JkkObjectRent.Name"), (QStringList{S("Магазин"), S("Офис")}));
        EXPECT_TRUE(d.edDatBeg->lineEdit()->isReadOnly()) << "the head locks once there are lines";
        const QStringList lineBands = captions(d.Grid);
        for (const char *c : {"Комната/Номер", "Комната/Нормир.", "Расчет/Ставка за 1 м2", "Расчет/Коэф. здания",
                              "Расчет/Доп. к-т", "Расчет/Сумма"})
            EXPECT_TRUE(lineBands.contains(S(c))) << c;
        saveLook(&d, S("rent_contract_dialog"));

        d.PageControl->setCurrentIndex(1);
        TFrameJkkServiceContract *services = d.FrameJkkServiceContract;
        services->aInsert->trigger();
        ui.choices = {QVariant(qint64(water))};
        emit services->DBGrid->editButtonClicked(services->DBGrid->controller()->focusedRow(),
                                                 col(services->DBGrid, "FinRaboty.ShortName"), 0);
        // The service is the eighth choice, after the seven of the head and the lines, so its call
        // has index 7.
        ASSERT_EQ(ui.chooserCalls.size(), 8);
        EXPECT_EQ(ui.chooserCalls.at(7).book, 12063);
        services->FDataset->FieldByName(S("Quantity"))->SetValue(3.0);
        services->FDataset->Post();
        // The unit was never entered in the dialog; it comes from the chosen service, which was
        // created with м3.
        EXPECT_EQ(services->FDataset->FieldByName(S("FinRaboty.EDIZ.NameShort"))->Value().toString(), S("м3"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    list->aInsert->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ui.messages(), QStringList());

    ASSERT_EQ(count(S("jkk_contract_doc")), 1);
    EXPECT_EQ(valueOf(S("select org_id from jkk_contract_doc")).toLongLong(), buyer);
    // The chosen rub is stored and not the usd the dialog began with.
    EXPECT_EQ(valueOf(S("select currency_id from jkk_contract_doc")).toLongLong(), rub);
    EXPECT_NE(valueOf(S("select contract_id from jkk_contract_doc")).toLongLong(), 0) << "its finance contract is made";
    EXPECT_EQ(count(S("jkk_contract_line")), 2);
    // Each line's rent is the rate times the rented area, its coefficient and the building's.
    EXPECT_EQ(count(S("jkk_contract_line l join jkk_room r on r.jkk_room_id = l.jkk_room_id"
                      " join jkk_object_rent o on o.jkk_object_rent_id = l.jkk_object_rent_id"),
                    S("abs(cast(l.psum as double precision) - cast(o.cost1m2 as double precision) * r.rent_space * l.dop_koef * 1.2) > 0.005")),
              0);
    EXPECT_NEAR(valueOf(S("select psum_curr from jkk_contract_doc")).toDouble(),
                valueOf(S("select sum(psum) from jkk_contract_line")).toDouble(), 0.005);
    // Without this the comparison above would also pass with both sums at zero.
    EXPECT_GT(valueOf(S("select psum_curr from jkk_contract_doc")).toDouble(), 0);
    EXPECT_EQ(count(S("jkk_service_contract s join jkk_contract_doc c on c.jkk_contract_doc_id = s.jkk_contract_doc_id"),
                    S("s.fin_raboty_id = %1 and s.quantity = 3").arg(water)),
              1)
        << "the service taken belongs to the contract";
    EXPECT_EQ(shown(list.get(), "Org.Name").join(S("")).toUpper(), S("ПОКУПАТЕЛЬ")) << "the list shows the new contract";
    saveLook(list.get(), S("rent_contract_list"));
}

TEST_F(RentContractWindows, AReversedPeriodIsRefusedAndEqualDatesAreTaken)
{
    // Only a building is needed: the contract is saved here without any lines.
    b = building(S("Корпус 1"));
    session->Commit();
    ScriptedUi ui;
    auto list = testfx::openNode<TFormJkkContractDoc>(8005);
    ASSERT_TRUE(list);
    struct Case
    {
        const char *beg, *end;
        bool saved;
    };
    // The dates are typed as day, month, year, so the first case runs from 10 March back to 1
    // March. The refused case has to come first, because the count at the end of each pass covers
    // the whole table: 0 after the refusal, then 1.
    for (const Case &k : {Case{"10032024", "01032024", false}, Case{"01032024", "01032024", true}}) {
        ui.clear();
        testfx::driveModal<TFormJkkContractDocDlg>([&](TFormJkkContractDocDlg &d) {
            ui.choices = {QVariant(qint64(buyer)), QVariant(qint64(b))};
            d.edOrg->ChooseRecord();
            d.edAdress->ChooseRecord();
            type(d.edDatBeg, S(k.beg));
            type(d.edDatEnd, S(k.end));
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
            if (k.saved)
                return;
            EXPECT_TRUE(d.isVisible()) << "the dialog stays for a correction";
            EXPECT_EQ(ui.messages(), QStringList{S("Неверный период.")});
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
            // A cancel of a changed dialog asks first; its default answer closes it.
            QApplication::processEvents();
            // The qualified call runs QDialog's own done and no override of it, so the dialog
            // closes even if the cancel left it open.
            if (d.isVisible())
                d.QDialog::done(mrCancel);
        });
        list->aInsert->trigger();
        QApplication::processEvents();
        EXPECT_EQ(count(S("jkk_contract_doc")), k.saved ? 1 : 0) << k.beg << "-" << k.end;
    }
}

TEST_F(RentContractWindows, TheSheetsFollowTheClosingDateAndEndingContractsAreColoured)
{
    // The work date is 15.03.2024.
    stored("скоро", date(1, 1), date(14, 4));
    // This one ended 14 days before the work date, while the one above ends 30 days after it.
    // Having ended does not close a contract: it stays on the first sheet, in grey.
    stored("истёк", date(1, 1), date(1, 3));
    stored("долгий", date(1, 1), date(31, 12));
    // It has the same period as the one before and differs only in its closing date, which alone
    // moves it to the second sheet.
    stored("закрыт", date(1, 1), date(31, 12), date(1, 3));
    // A zero end date stands for a contract without an end, which must not be taken for one long
    // expired.
    stored("бессрочный", date(1, 1), 0);
    session->Commit();
    auto list = testfx::openNode<TFormJkkContractDoc>(8005);
    ASSERT_TRUE(list);
    EXPECT_EQ(shown(list.get(), "Info"), (QStringList{S("бессрочный"), S("долгий"), S("истёк"), S("скоро")}));
    struct Look
    {
        const char *info;
        QColor background, text;
    };
    for (const Look &l : {Look{"скоро", Qt::red, Qt::white}, Look{"истёк", QColor(192, 192, 192), Qt::black},
                          Look{"долгий", Qt::white, Qt::black}, Look{"бессрочный", Qt::white, Qt::black}}) {
        const int row = rowOf(list.get(), l.info);
        // A missing row stops the test here, before -1 is used as a row number.
        ASSERT_GE(row, 0) << l.info;
        const GridCellStyle s = list->Grid->cellStyle(row, col(list->Grid, "Info"));
        EXPECT_EQ(s.background, l.background) << l.info;
        EXPECT_EQ(s.text, l.text) << l.info;
    }
    saveLook(list.get(), S("rent_contract_sheets"));

    list->ListSet->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(shown(list.get(), "Info"), QStringList{S("закрыт")});
    list->ListSet->setCurrentIndex(2);
    QApplication::processEvents();
    // The four open contracts and the closed one.
    EXPECT_EQ(shown(list.get(), "Info").size(), 5);
    // This contract was red on the first sheet, so white here shows that the colour depends on the
    // sheet and not only on the dates.
    EXPECT_EQ(list->Grid->cellStyle(rowOf(list.get(), "скоро"), col(list->Grid, "Info")).background, QColor(Qt::white))
        << "only the first sheet is coloured";
}

TEST_F(RentContractWindows, AUserWhoOnlyReadsTheNodeAddsNoContractByAnyCommand)
{
    // The contract is stored before the change of user, so there is one row for Bob to see and to
    // try to copy.
    stored("долгий", date(1, 1), date(31, 12));
    session->Commit();
    relogin(S("Bob"));
    ScriptedUi ui;
    auto list = testfx::openNode<TFormJkkContractDoc>(8005);
    ASSERT_TRUE(list);
    ASSERT_EQ(shown(list.get(), "Info"), QStringList{S("долгий")});
    // Qt fires a window's shortcuts only while that window is active, so the Insert key needs both
    // the activation and the focus.
    QApplication::setActiveWindow(list.get());
    list->Grid->setFocus();
    QAction *fromMenu = nullptr;
    // The menu entry is found by comparing action pointers, not captions. If both commands are in
    // the menu the later one is kept; if neither is, the pointer stays null and the menu path
    // fails.
    for (QAction *a : list->pmMainMenu->actions())
        if (a == list->aInsert || a == list->aCopy)
            fromMenu = a;
    // The ASSERT inside the menu entry leaves only its lambda, so the checks in the loop still run
    // for that path.
    const std::vector<std::pair<const char *, std::function<void()>>> paths = {
        {"button", [&] { list->aInsert->trigger(); }},
        {"key", [&] { QTest::keyClick(list->Grid, Qt::Key_Insert); }},
        {"menu", [&] { ASSERT_TRUE(fromMenu); fromMenu->trigger(); }},
        {"copy", [&] { list->aCopy->trigger(); }},
    };
    for (const auto &[path, run] : paths) {
        // Messages of the path before are dropped, so each path has to bring its own refusal.
        ui.clear();
        run();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << path << ": no dialog";
        EXPECT_EQ(count(S("jkk_contract_doc")), 1) << path;
        EXPECT_TRUE(ui.messages().contains(S("Нет прав на добавление записи"))) << path << ": "
                                                                                 << ui.messages().join(S("|")).toStdString();
    }
}

TEST_F(RentContractWindows, TheListKeepsItsLayoutWhenOpenedAgain)
{
    stored("долгий", date(1, 1), date(31, 12));
    // A folder of this test's own, so that the layout it leaves changes no other test's window.
    const QString forms = QDir(testfx::TempFirebird::shared().folder()).filePath(S("forms-layout"));
    QDir().mkpath(forms);
    // The folder is set before the first window opens, so both openings work with the same layout
    // folder.
    SetFormFolder(forms);
    session->Commit();
    auto list = testfx::openNode<TFormJkkContractDoc>(8005);
    ASSERT_TRUE(list);
    GridColumnSet *cols = list->Grid->columns();
    const int info = cols->indexOfField(S("Info"));
    cols->edit(info).width = 321;
    cols->edit(cols->indexOfField(S("DatBeg"))).visible = false;
    cols->changed(false);
    list->close();
    // The first window is gone before the second is made, so the width and visibility checked
    // below can only come from the kept layout.
    list.reset();

    list = testfx::openNode<TFormJkkContractDoc>(8005);
    ASSERT_TRUE(list);
    // The old pointer belonged to the grid of the destroyed window and has to be taken again.
    cols = list->Grid->columns();
    EXPECT_EQ(cols->at(cols->indexOfField(S("Info"))).width, 321);
    EXPECT_FALSE(cols->at(cols->indexOfField(S("DatBeg"))).visible);
    EXPECT_TRUE(cols->showBands());
    // The window goes first, so that nothing it may write on closing lands in a folder already
    // removed.
    list.reset();
    QDir(forms).removeRecursively();
}

} // namespace
