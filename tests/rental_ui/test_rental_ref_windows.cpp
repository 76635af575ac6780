// The rental reference books as a landlord keeps them: a building entered
// in its grid, its rooms through the room dialog, a purpose of use priced
// in the base currency, a building's extra service, and the list modes the
// contract dialog's pickers open.
#include "jkk_building_forms.h"
#include "qdl_controls.h"
#include "test_rental_ref_windows_fixture.h"
#include <QGroupBox>
#include <QPushButton>

using namespace rentuifx;

namespace {

// Works through the rental reference books as windows: buildings, rooms, purposes of use and
// building services. Grid books are filled through the dataset of the open window, with an emitted
// signal standing in for a press on a cell's button, while rooms go through a dialog driven by
// roomDialog(). What was saved is then read back with SQL. ScriptedUi hands out the queued choices
// and records the calls to the choosers, and one test opens the windows directly with list modes
// and compares the rows shown.
class RentalRefWindows : public RentalWindows
{
protected:
    // Runs the room dialog that Command opens; Act drives it.
    void roomDialog(QAction *Command, std::function<void(TFormJKKRoomDlg &)> Act)
    {
        // The driver has to be in place before the trigger opens the dialog, because the test's
        // own code does not run on until the dialog is done.
        testfx::driveModal<TFormJKKRoomDlg>(std::move(Act));
        Command->trigger();
        // Lets the events left behind by the closed dialog run before the test looks at the list
        // or the table.
        QApplication::processEvents();
    }
};

TEST_F(RentalRefWindows, ABuildingIsEnteredInItsGridAndItsRoomsThroughTheRoomDialog)
{
    const TObjectID m2 = unit(S("м2"));
    session->Commit();
    ScriptedUi ui;
    auto buildings = testfx::openNode<TFormJkkBuilding>(8001);
    ASSERT_TRUE(buildings);
    EXPECT_EQ(buildings->windowTitle(), S("Здания"));
    EXPECT_TRUE(buildings->Grid->columns()->showBands());
    // A caption is the band and the column joined by a slash.
    const QStringList bands = captions(buildings->Grid);
    for (const char *c : {"Здание/Адрес", "Здание/Этажей", "Здание/Общая S", "Здание/Коэф. здания", "Здание/Ед. изм.",
                          "Прочее/Примечание"})
        EXPECT_TRUE(bands.contains(S(c))) << c;

    buildings->aInsert->trigger();
    TPDListDataset *ds = buildings->FDataset;
    ASSERT_TRUE(ds->Editing());
    ds->FieldByName(S("Kod"))->SetValue(S("B-1"));
    ds->FieldByName(S("Adress"))->SetValue(S("ул. Садовая, 5"));
    ds->FieldByName(S("Floor"))->SetValue(S("3"));
    ds->FieldByName(S("Space"))->SetValue(500.0);
    ds->FieldByName(S("KoefBuilding"))->SetValue(1.5);
    // Queued before the button signal, whose handlers run at once and ask for the unit.
    ui.choices = {QVariant(qint64(m2))};
    const int row = buildings->Grid->controller()->focusedRow();
    emit buildings->Grid->editButtonClicked(row, buildings->Grid->columns()->indexOfField(S("EDIZ.NameShort")), 0);
    // Asserted rather than expected, since at(0) below needs the call to exist.
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 7011);
    EXPECT_EQ(ds->FieldByName(S("EDIZ.NameShort"))->Value().toString(), S("м2")) << "the unit is shown at once";
    buildings->aSave->trigger();
    QApplication::processEvents();
    // A missing row gives 0 here. The test then stops at the next line, because the later queries
    // and the room dialog all need this id.
    const TObjectID b = valueOf(S("select jkk_building_id from jkk_building where kod = 'B-1'")).toLongLong();
    ASSERT_NE(b, 0) << ui.messages().join(S("|")).toStdString();
    EXPECT_EQ(valueOf(S("select ediz_id from jkk_building where jkk_building_id = %1").arg(b)).toLongLong(), m2);
    EXPECT_DOUBLE_EQ(valueOf(S("select koef_building from jkk_building where jkk_building_id = %1").arg(b)).toDouble(), 1.5);
    saveLook(buildings.get(), S("buildings"));
    buildings.reset();

    auto rooms = testfx::openNode<TFormJKKRoom>(8002);
    ASSERT_TRUE(rooms);
    // Only the first three columns are compared, those of the building the room belongs to.
    EXPECT_EQ(captions(rooms->Grid).mid(0, 3),
              (QStringList{S("Здание/№пп"), S("Здание/Адрес"), S("Здание/К-т")}));
    const auto addRoom = [&](const char *Num, const char *Norm) {
        roomDialog(rooms->aInsert, [&](TFormJKKRoomDlg &d) {
            EXPECT_EQ(d.gbBuilding->title(), S("Здание"));
            // Queued anew for every room, as each dialog asks for its building again.
            ui.choices = {QVariant(qint64(b))};
            d.edAdress->ChooseRecord();
            EXPECT_EQ(d.edAdress->lineEdit()->text(), S("ул. Садовая, 5"));
            // Numbers are shown with a decimal comma, and the norm of 30,5 below is typed the same
            // way.
            EXPECT_EQ(d.edKoefBuilding->text(), S("1,5")) << "the building's values come with it";
            EXPECT_TRUE(d.edKoefBuilding->isReadOnly());
            type(d.edNum, S(Num));
            type(d.edNormSpace, S(Norm));
            type(d.edDopKoef, S("2"));
            saveLook(&d, S("room_dialog"));
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
    };
    addRoom("101", "20");
    addRoom("102", "30,5");
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(shown(rooms.get(), "Num"), (QStringList{S("101"), S("102")}));
    EXPECT_EQ(count(S("jkk_room"), S("jkk_building_id = %1").arg(b)), 2);
    // The rented area is the norm times the room's coefficient.
    EXPECT_DOUBLE_EQ(valueOf(S("select rent_space from jkk_room where num = '102'")).toDouble(), 61);
}

TEST_F(RentalRefWindows, TheRoomDialogRefusesANegativeAreaAndShowsARoomReadOnlyInViewMode)
{
    const TObjectID b = building(S("ул. Ленина, 1"));
    // The only room in the table, so the later queries can read it without a condition.
    room(b, S("7"), 12);
    session->Commit();
    ScriptedUi ui;
    auto rooms = testfx::openNode<TFormJKKRoom>(8002);
    ASSERT_TRUE(rooms);
    roomDialog(rooms->aInsert, [&](TFormJKKRoomDlg &d) {
        ui.choices = {QVariant(qint64(b))};
        d.edAdress->ChooseRecord();
        type(d.edNum, S("8"));
        type(d.edNormSpace, S("-5"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "the dialog stays for a correction";
        EXPECT_EQ(ui.messages(), QStringList{S("Площадь не может быть отрицательной.")});
        // The refused dialog is still open and has to be closed for the test to go on. The
        // qualified call goes straight to QDialog::done, past any override in the dialog class.
        d.QDialog::done(mrCancel);
    });
    EXPECT_EQ(count(S("jkk_room")), 1) << "nothing of the refused room is kept";

    rooms->Grid->setFocus();
    roomDialog(rooms->aForm, [&](TFormJKKRoomDlg &d) {
        EXPECT_EQ(d.edNum->text(), S("7"));
        // The casts give the braced list a single element type.
        for (QLineEdit *e : {static_cast<QLineEdit *>(d.edNum), static_cast<QLineEdit *>(d.edNormSpace)})
            EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
        // Typing into the read-only field and pressing OK must leave the stored number as it was,
        // which the query below confirms.
        type(d.edNum, S("99"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(valueOf(S("select num from jkk_room")).toString(), S("7"));
    // The edit command opens the same room with its fields unlocked, so the read-only state
    // belongs to the view command and not to the room.
    roomDialog(rooms->aEdit, [&](TFormJKKRoomDlg &d) {
        EXPECT_FALSE(d.edNum->isReadOnly());
        type(d.edNum, S("7а"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(valueOf(S("select num from jkk_room")).toString(), S("7а"));
}

TEST_F(RentalRefWindows, ListModesGiveTheRoomsAndBuildingsThePickersAskFor)
{
    const TObjectID b1 = building(S("Корпус 1")), b2 = building(S("Корпус 2"));
    // Room 12 is in the first building but not in the contract, which lets mode 3 be told apart
    // from mode 2.
    const TObjectID r1 = room(b1, S("11"), 10), r2 = room(b1, S("12"), 10);
    room(b2, S("21"), 10);
    const TObjectID p = purpose(S("Офис"), 10);
    TpdJkkContractDoc *c = rentContract(buyer, b1, date(1, 1), date(31, 12), {{r1, p}});
    Q_UNUSED(r2);
    session->Commit();
    // The modes are given the id from ContractId(), not that of the rental document.
    const TObjectID fin = c->ContractId();
    struct Case
    {
        int book, mode;
        QVariant value;
        const char *field;
        QStringList expected;
    };
    // For rooms, mode 2 lists those of the building given first, and the extra 12345 changes
    // nothing. Mode 3 keeps only the rooms under the contract, so the first building gives 11
    // without 12 and the second gives none. For buildings, mode 2 follows the contract and is
    // empty for an organisation it is not matched with, and mode 100 leaves out the building
    // given.
    const Case cases[] = {
        {8002, 2, QVariantList{qint64(b1), qint64(12345)}, "Num", {S("11"), S("12")}},
        {8002, 2, QVariantList{qint64(b2)}, "Num", {S("21")}},
        {8002, 3, QVariantList{qint64(buyer), qint64(fin), qint64(b1)}, "Num", {S("11")}},
        {8002, 3, QVariantList{qint64(buyer), qint64(fin), qint64(b2)}, "Num", {}},
        {8001, 2, QVariantList{qint64(buyer), qint64(fin)}, "Adress", {S("Корпус 1")}},
        {8001, 2, QVariantList{qint64(own), qint64(fin)}, "Adress", {}},
        {8001, 100, qint64(b1), "Adress", {S("Корпус 2")}},
    };
    for (const Case &k : cases) {
        // Declared ahead of the window in the loop body, so it is destroyed after the window that
        // was given its address.
        TParamsCxGrid params;
        params.Session = session;
        params.Tree = FindRefBookNode(k.book);
        params.ListMode = k.mode;
        params.ModeValue = k.value;
        // One branch is cast to the base class because the two window classes have no common type
        // of their own for the conditional.
        std::unique_ptr<TFormBaseCxGrid> w(k.book == 8002 ? static_cast<TFormBaseCxGrid *>(new TFormJKKRoom(nullptr, S("DEF")))
                                                          : new TFormJkkBuilding(nullptr, S("DEF")));
        w->SetParams(&params);
        w->show();
        QApplication::processEvents();
        EXPECT_EQ(shown(w.get(), k.field), k.expected) << k.book << " mode " << k.mode;
    }
}

TEST_F(RentalRefWindows, ANewPurposeStartsInTheBaseCurrencyAndAServiceIsOfferedInABuilding)
{
    // The national currency is roubles; prices are kept in dollars.
    SetBaseCurrencyID(usd);
    const TObjectID b = building(S("Корпус 3"));
    const TObjectID water = service(S("Вода"), unit(S("м3")));
    session->Commit();
    ScriptedUi ui;
    auto purposes = testfx::openNode<TFormJkkObjectRent>(8004);
    ASSERT_TRUE(purposes);
    EXPECT_TRUE(captions(purposes->Grid).contains(S("Ставка/Ставка за 1 м2")));
    purposes->aInsert->trigger();
    TPDListDataset *ds = purposes->FDataset;
    ASSERT_TRUE(ds->Editing());
    EXPECT_EQ(ds->FieldByName(S("Currency.Kod"))->Value().toString(), S("USD"));
    ds->FieldByName(S("Name"))->SetValue(S("Склад"));
    ds->FieldByName(S("Cost1m2"))->SetValue(7.5);
    purposes->aSave->trigger();
    QApplication::processEvents();
    EXPECT_EQ(valueOf(S("select currency_id from jkk_object_rent where name = 'Склад'")).toLongLong(), usd);

    // The currency button changes it.
    ui.choices = {QVariant(qint64(rub))};
    emit purposes->Grid->editButtonClicked(purposes->Grid->controller()->focusedRow(),
                                           purposes->Grid->columns()->indexOfField(S("Currency.Kod")), 0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 6009);
    purposes->aSave->trigger();
    QApplication::processEvents();
    EXPECT_EQ(valueOf(S("select currency_id from jkk_object_rent where name = 'Склад'")).toLongLong(), rub);
    purposes.reset();

    auto services = testfx::openNode<TFormJkkServiceRabot>(8003);
    ASSERT_TRUE(services);
    EXPECT_EQ(services->windowTitle(), S("Сервис доп. услуг"));
    services->aInsert->trigger();
    const int row = services->Grid->controller()->focusedRow();
    // The choices are used up in order, so the service comes before the building, just like the
    // two button signals below.
    ui.choices = {QVariant(qint64(water)), QVariant(qint64(b))};
    emit services->Grid->editButtonClicked(row, services->Grid->columns()->indexOfField(S("FinRaboty.Kod")), 0);
    emit services->Grid->editButtonClicked(row, services->Grid->columns()->indexOfField(S("JkkBuilding.Adress")), 0);
    // The calls add up over the whole test: the currency was call 0, so the service and the
    // building are calls 1 and 2.
    ASSERT_EQ(ui.chooserCalls.size(), 3);
    EXPECT_EQ(ui.chooserCalls.at(1).book, 12063);
    EXPECT_EQ(ui.chooserCalls.at(2).book, 8001);
    // The choice was made in the code column, and the name of the same service must appear with
    // it.
    EXPECT_EQ(services->FDataset->FieldByName(S("FinRaboty.Name"))->Value().toString(), S("Вода"));
    services->aSave->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(count(S("jkk_service_rabot"), S("fin_raboty_id = %1 and jkk_building_id = %2").arg(water).arg(b)), 1);
}

} // namespace
