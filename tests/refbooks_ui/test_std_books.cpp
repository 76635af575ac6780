// The standard books (banks, buildings, cities, countries, currencies,
// posts) on a real database, opened from their task-tree nodes and driven
// through their actions and dialogs: adding, editing, copying and deleting
// with the questions asked, the list modes pickers use (typed texts bound,
// narrowing conditions as field values), the currency code that must be
// unique and the building added in a city's list.
#include "books_ui_fixture.h"
#include "form_base_db.h"
#include "form_base_nsi.h"
#include "forms_register.h"
#include "form_services_ui.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_editors.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_ui_register.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_building.h"
#include "sprstd_pd_pdr.h"
#include "sprstd_std_book_dlgs.h"
#include "sprstd_std_books.h"
#include "sys_helpers.h"
#include "ui_service.h"
#include "utf8_text.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTimer>
#include <functional>

namespace {

class StdBooks : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject, &TpdBanks::staticMetaObject,
                      &TpdBuilding::staticMetaObject, &TpdPost::staticMetaObject});
        // As the program does: the framework's windows and lookup services first.
        registerFormsModule();
        registerFormsUiModule();
        // The generic book's window, which the program registers with the document flow's windows.
        registerNsiForms();
        registerRefbooksUiModule();
        std::unique_ptr<TSDSession> s(BooksTest::open());
        testfx::addAdministrator(s.get());
        for (auto [num, form] : {std::pair{6021, "TFormBanks"}, std::pair{6067, "TFormBaseBuilding"},
                                 std::pair{6028, "TFormCity"}, std::pair{6026, "TFormCountry"},
                                 std::pair{6009, "TFormCurrency"}, std::pair{6023, "TFormPost"}})
            testfx::addNode(s.get(), num, QLatin1String(form));
        // The generic book's node of hotel categories.
        std::unique_ptr<TpdTree> categories(new TpdTree(s.get()));
        categories->SetParentID(-1);
        categories->SetName(S("Категории отелей"));
        categories->SetNum(1000);
        categories->SetForm(S("TFormBaseNSI2"));
        categories->SetFilterName(S("HOTEL_TYPE"));
        categories->Save();
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        exec(S("update country set link_id = null"));
        session->Commit();
        wipe({"building", "bank", "city", "country", "post", "base_nsi"});
        exec(S("delete from currency where kod in ('AAA', 'BBB', 'usd', 'EUR')"));
        session->Commit();
        login(QStringLiteral("Chief"));
        LoadTaskTree();
    }

    // The window of book Num as its node opens it, shown; its class is Form.
    static std::unique_ptr<TFormBaseCxGrid> openBook(int Num, const char *Form)
    {
        TpdTree *node = FindRefBookNode(Num);
        EXPECT_TRUE(node) << Num;
        const TFormClass *cls = node ? GetTreeNodeFormClass(node) : nullptr;
        EXPECT_TRUE(cls && cls->ClassName() == QLatin1String(Form)) << Num;
        if (!cls)
            return nullptr;
        std::unique_ptr<TFormBaseCxGrid> w(qobject_cast<TFormBaseCxGrid *>(cls->CreateMDI(nullptr, node, QString())));
        w->resize(800, 420);
        w->show();
        QApplication::processEvents();
        return w;
    }

    // A window of class W opened as a picker in a list mode.
    template <class W> std::unique_ptr<W> openInMode(int Num, int Mode, const QVariant &Value)
    {
        auto *params = new TParamsCxGrid;
        m_params.emplace_back(params);
        params->Session = session;
        params->Tree = FindTreeNode(Num);
        params->ListMode = Mode;
        params->ModeValue = Value;
        auto w = std::make_unique<W>(nullptr, S("DEF"));
        w->SetParams(params);
        w->show();
        QApplication::processEvents();
        return w;
    }

    static void typeText(QWidget *Editor, const QString &Text)
    {
        Editor->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(Editor))
            line->selectAll();
        QTest::keyClick(Editor, Qt::Key_Delete);
        for (const QChar c : Text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Editor, &press);
        }
    }

    // Action opens a dialog: Fill types into it, then OK; Inspect sees the
    // dialog after OK (still open when refused, then it is cancelled).
    static bool throughDialog(QAction *Action, const std::function<void(TFormBaseDB *)> &Fill,
                              const std::function<void(TFormBaseDB *)> &Inspect = {})
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TFormBaseDB *>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            if (Fill)
                Fill(d);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            if (Inspect)
                Inspect(d);
            if (d->isVisible()) {
                ScriptedUi close;
                close.answers.push_back(UiButton::No);
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
            }
        });
        Action->trigger();
        return seen;
    }

    static void typeInto(TFormBaseDB *D, const char *Editor, const QString &Text)
    {
        auto *e = D->findChild<QLineEdit *>(QLatin1String(Editor));
        ASSERT_TRUE(e) << Editor;
        typeText(e, Text);
    }

    static QStringList shownNames(TFormBaseCxGrid *W)
    {
        QStringList out;
        for (int i = 0; W->List && i < W->List->Count(); ++i)
            out << W->List->Items(i)->property("Name").toString();
        out.sort();
        return out;
    }

    static QStringList names(TPDList *List)
    {
        QStringList out;
        for (int i = 0; List && i < List->Count(); ++i)
            out << List->Items(i)->property("Name").toString();
        out.sort();
        return out;
    }

    static int count(const char *Table, const QString &Where)
    {
        return valueOf(S("select count(*) from %1 where %2").arg(QLatin1String(Table), Where)).toInt();
    }

    TObjectID addCountry(const QString &Name, const QString &Kod, TObjectID LinkID = 0)
    {
        std::unique_ptr<TpdCountry> c(new TpdCountry(session));
        c->SetName(Name);
        c->SetKod(Kod);
        c->SetLinkID(LinkID);
        c->Save();
        session->Commit();
        return c->GetID();
    }

    TObjectID addCity(const QString &Name, TObjectID Country)
    {
        std::unique_ptr<TpdCity> c(new TpdCity(session));
        c->SetName(Name);
        c->SetCountryID(Country);
        c->Save();
        session->Commit();
        return c->GetID();
    }

    // Alive as long as the test: each window keeps pointing at its own.
    std::vector<std::unique_ptr<TParamsCxGrid>> m_params;
};

// Every book opens from its node, lists what it holds, adds, edits and
// copies (through its dialog or in the grid) and deletes only after the
// user agreed.
TEST_F(StdBooks, EachBookAddsEditsCopiesAndDeletesFromItsNode)
{
    struct Book
    {
        int num;
        const char *form, *table;
        bool dialog;
        const char *code; // the unique code a dialog's record needs, typed into "edKod"
    };
    const Book books[] = {
        {6021, "TFormBanks", "bank", true, nullptr},     {6067, "TFormBaseBuilding", "building", true, nullptr},
        {6028, "TFormCity", "city", true, nullptr},      {6026, "TFormCountry", "country", false, nullptr},
        {6009, "TFormCurrency", "currency", true, "AAA"}, {6023, "TFormPost", "post", false, nullptr},
    };
    for (const Book &b : books) {
        SCOPED_TRACE(b.form);
        auto w = openBook(b.num, b.form);
        ASSERT_TRUE(w);
        const auto named = [&](const char *Name) { return count(b.table, S("name = '%1'").arg(S(Name))); };
        // Adding.
        if (b.dialog) {
            EXPECT_TRUE(throughDialog(w->aInsert, [&](TFormBaseDB *d) {
                typeInto(d, "edName", S("Альфа"));
                if (b.code)
                    typeInto(d, "edKod", QLatin1String(b.code));
            }));
        } else {
            w->aInsert->trigger();
            ASSERT_TRUE(w->FDataset->Editing());
            w->FDataset->FieldByName(S("Name"))->SetValue(S("Альфа"));
            w->aSave->trigger();
        }
        session->Commit();
        EXPECT_EQ(named("Альфа"), 1);
        w->RefreshExecute(true);
        EXPECT_TRUE(shownNames(w.get()).contains(S("Альфа")));

        // Editing the current row.
        ASSERT_TRUE(w->LocateValue(S("Name"), S("Альфа")));
        if (b.dialog) {
            EXPECT_TRUE(throughDialog(w->aEdit, [](TFormBaseDB *d) { typeInto(d, "edName", S("Бета")); }));
        } else {
            w->FDataset->Edit();
            w->FDataset->FieldByName(S("Name"))->SetValue(S("Бета"));
            w->aSave->trigger();
        }
        session->Commit();
        EXPECT_EQ(named("Альфа"), 0);
        EXPECT_EQ(named("Бета"), 1);

        // Copying through the dialog: the copy is a record of its own.
        if (b.dialog) {
            w->RefreshExecute(true);
            ASSERT_TRUE(w->LocateValue(S("Name"), S("Бета")));
            EXPECT_TRUE(throughDialog(w->aCopy, [&](TFormBaseDB *d) {
                typeInto(d, "edName", S("Гамма"));
                if (b.code)
                    typeInto(d, "edKod", S("BBB"));
            }));
            session->Commit();
            EXPECT_EQ(named("Бета"), 1);
            EXPECT_EQ(named("Гамма"), 1);
        }

        // Deleting: No keeps the record, Yes deletes it.
        w->RefreshExecute(true);
        ASSERT_TRUE(w->LocateValue(S("Name"), S("Бета")));
        {
            ScriptedUi ui;
            ui.answers = {UiButton::No};
            w->aDelete->trigger();
            EXPECT_FALSE(ui.questions().isEmpty()) << "the delete is asked first";
        }
        session->Commit();
        EXPECT_EQ(named("Бета"), 1);
        w->RefreshExecute(true);
        ASSERT_TRUE(w->LocateValue(S("Name"), S("Бета")));
        {
            ScriptedUi ui;
            ui.answers = {UiButton::Yes};
            w->aDelete->trigger();
        }
        session->Commit();
        EXPECT_EQ(named("Бета"), 0);
        w->close();
    }
}

// A currency code another currency has, in whatever letter case, is refused
// with a message naming it and the dialog stays open; the currency saved
// again with its own code is accepted.
TEST_F(StdBooks, CurrencyCodeIsUniqueWhateverTheLetterCase)
{
    exec(S("insert into currency (currency_id, kod, name, owner) values (9101, 'usd', 'Доллар', 'Chief')"));
    session->Commit();
    auto w = openBook(6009, "TFormCurrency");
    ScriptedUi ui;
    bool openAfterOk = false;
    EXPECT_TRUE(throughDialog(
        w->aInsert,
        [](TFormBaseDB *d) {
            typeInto(d, "edKod", S("USD"));
            typeInto(d, "edName", S("Ещё доллар"));
        },
        [&](TFormBaseDB *d) { openAfterOk = d->isVisible(); }));
    EXPECT_TRUE(openAfterOk) << "the refused dialog stays open";
    EXPECT_EQ(ui.messages(), QStringList{S("Валюта USD уже содержится в справочнике")});
    session->Commit();
    EXPECT_EQ(count("currency", S("upper(kod) = 'USD'")), 1);

    ui.clear();
    w->RefreshExecute(true);
    ASSERT_TRUE(w->LocateValue(S("Name"), S("Доллар")));
    EXPECT_TRUE(throughDialog(w->aEdit, [](TFormBaseDB *d) { typeInto(d, "edName", S("Доллар США")); }));
    session->Commit();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(count("currency", S("currency_id = 9101 and name = 'Доллар США'")), 1);
    w->close();
}

// A building added in the list of a city (mode 4) gets that city and shows
// the city's country; a blank name is refused.
TEST_F(StdBooks, BuildingAddedInACitysListGetsTheCityAndItsCountry)
{
    const TObjectID france = addCountry(S("Франция"), S("FR"));
    const TObjectID nice = addCity(S("Ницца"), france);
    const TObjectID paris = addCity(S("Париж"), france);
    exec(S("insert into building (building_id, name, city_id) values (9201, 'Лувр', %1)").arg(paris));
    session->Commit();

    auto w = openInMode<TFormBaseBuilding>(6067, 4, qint64(nice));
    EXPECT_TRUE(shownNames(w.get()).isEmpty()) << "only the city's buildings";
    ScriptedUi ui;
    QString countryShown, cityShown;
    EXPECT_TRUE(throughDialog(
        w->aInsert, [](TFormBaseDB *d) { typeInto(d, "edName", S("  ")); },
        [](TFormBaseDB *d) { EXPECT_TRUE(d->isVisible()) << "a blank name is refused"; }));
    EXPECT_EQ(ui.messages(), QStringList{S("Укажите название")});
    EXPECT_TRUE(throughDialog(w->aInsert, [&](TFormBaseDB *d) {
        auto *dlg = qobject_cast<TFormBuildingDlg *>(d);
        ASSERT_TRUE(dlg);
        countryShown = dlg->edCountry->Combo()->currentText();
        cityShown = dlg->edCity->Combo()->currentText();
        typeInto(d, "edName", S("Негреско"));
    }));
    session->Commit();
    EXPECT_EQ(countryShown, S("Франция"));
    EXPECT_EQ(cityShown, S("Ницца"));
    EXPECT_EQ(valueOf(S("select city_id from building where name = 'Негреско'")).toLongLong(), nice);
    EXPECT_EQ(shownNames(w.get()), QStringList{S("Негреско")});
    w->close();
}

// In the building list the city is changed by its cell's button, through the
// reference-book chooser, and the description is the grid's hint.
TEST_F(StdBooks, BuildingsCityIsChosenByItsCellButton)
{
    const TObjectID france = addCountry(S("Франция"), S("FR"));
    const TObjectID nice = addCity(S("Ницца"), france);
    const TObjectID paris = addCity(S("Париж"), france);
    exec(S("insert into building (building_id, name, city_id, info, owner) values (9202, 'Ритц', %1, 'У сада', 'Chief')")
             .arg(paris));
    session->Commit();

    ScriptedUi ui;
    auto w = openBook(6067, "TFormBaseBuilding");
    ASSERT_EQ(shownNames(w.get()), QStringList{S("Ритц")}) << ui.messages().join(u'|').toStdString();
    EXPECT_EQ(w->Grid->toolTip(), S("У сада"));
    ui.choices.push_back(QVariant(qint64(nice)));
    const int city = w->Grid->columns()->indexOfField(S("City.Name"));
    ASSERT_GE(city, 0);
    emit w->Grid->editButtonClicked(0, city, 0);
    ASSERT_EQ(ui.chooserCalls.size(), 1) << ui.messages().join(u'|').toStdString();
    EXPECT_EQ(ui.chooserCalls.at(0).book, 6028);
    w->aSave->trigger();
    session->Commit();
    EXPECT_EQ(valueOf(S("select city_id from building where building_id = 9202")).toLongLong(), nice);
    w->close();
}

// The building's cell buttons, pressed through its editor: the category's
// chooses from the generic book's hotel categories into the building, the
// description's edits the text in a window of its own (cancelling it keeps
// the text).
TEST_F(StdBooks, BuildingsCategoryIsChosenAndDescriptionEditedByCellButtons)
{
    const TObjectID france = addCountry(S("Франция"), S("FR"));
    const TObjectID paris = addCity(S("Париж"), france);
    std::unique_ptr<TpdFormBaseNsi> stars(new TpdFormBaseNsi(session));
    stars->SetTableName(S("HOTEL_TYPE"));
    stars->SetKod(S("5"));
    stars->SetName(S("Пять звёзд"));
    stars->Save();
    exec(S("insert into building (building_id, name, city_id, info, owner) values (9203, 'Ритц', %1, 'У сада', 'Chief')")
             .arg(paris));
    session->Commit();

    ScriptedUi ui;
    auto w = openBook(6067, "TFormBaseBuilding");
    ASSERT_EQ(shownNames(w.get()), QStringList{S("Ритц")}) << ui.messages().join(u'|').toStdString();
    GridView *g = w->Grid;
    g->setFocusedRow(0);
    // The cell's editor and its button, as the user opens and presses them.
    const auto pressButton = [&](const char *Field) {
        const int col = g->columns()->indexOfField(S(Field));
        g->setFocusedColumn(col);
        g->setFocus();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->cellRect(g->focusedRow(), col).center());
        auto *editor = qobject_cast<GridButtonEdit *>(g->activeEditor());
        if (!editor)
            return false;
        QTest::mouseClick(editor->button(0), Qt::LeftButton);
        return true;
    };

    ui.choices.push_back(QVariant(qint64(stars->GetID())));
    ASSERT_TRUE(pressButton("BaseNsiHotelType.Name"));
    ASSERT_EQ(ui.chooserCalls.size(), 1) << ui.messages().join(u'|').toStdString();
    EXPECT_EQ(ui.chooserCalls.at(0).book, 1000);
    EXPECT_EQ(w->CurrentObject()->property("BaseNsiHotelTypeID").toLongLong(), stars->GetID());

    // The description's window: cancelled first, then given a new text.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        QString seen;
        QSize size;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            auto *memo = d->findChild<QPlainTextEdit *>();
            seen = memo ? memo->toPlainText() : QString();
            size = d->size();
            if (memo) {
                memo->selectAll();
                QTest::keyClicks(memo, QStringLiteral("New text"));
            }
            auto *box = d->findChild<QDialogButtonBox *>();
            QTest::mouseClick(box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        g->cancelEditor();
        ASSERT_TRUE(pressButton("Info"));
        EXPECT_EQ(seen, S("У сада")) << "the window opens on the building's text";
        EXPECT_EQ(size, QSize(500, 400));
        EXPECT_EQ(w->CurrentObject()->property("Info").toString(), accept ? S("New text") : S("У сада"));
    }
    g->cancelEditor();
    w->aSave->trigger();
    session->Commit();
    EXPECT_EQ(valueOf(S("select base_nsi_hotel_type_id from building where building_id = 9203")).toLongLong(),
              stars->GetID());
    EXPECT_EQ(valueOf(S("select info from building where building_id = 9203")).toString(), S("New text"));
    EXPECT_EQ(w->Grid->toolTip(), S("New text")) << "the hint follows the description";
    w->close();
}

// The building dialog's country and city are lookups: the cities offered
// are those of the building's country, and leaving the country field after
// choosing another offers that country's cities (a city added there gets it).
TEST_F(StdBooks, BuildingDialogOffersTheCitiesOfTheChosenCountry)
{
    const TObjectID france = addCountry(S("Франция"), S("FR"));
    const TObjectID italy = addCountry(S("Италия"), S("IT"));
    const TObjectID paris = addCity(S("Париж"), france);
    addCity(S("Ницца"), france);
    addCity(S("Рим"), italy);
    addCity(S("Милан"), italy);
    // Owned by the user, as the list shows by default.
    exec(S("insert into building (building_id, name, city_id, owner) values (9202, 'Лувр', %1, 'Chief')").arg(paris));
    session->Commit();

    auto w = openBook(6067, "TFormBaseBuilding");
    ASSERT_TRUE(w);
    w->aRefresh->trigger();
    auto listed = [](TqdlDBLookupEdit *E) {
        QStringList out;
        for (int r = 0; r < E->List().rowCount(); ++r)
            out << E->List().value(r, 1).toString();
        out.sort();
        return out;
    };
    QStringList countries, firstCities, laterCities;
    QVariant cityInsertValue;
    bool countryButtons = true, cityButtons = false;
    EXPECT_TRUE(throughDialog(w->aEdit, [&](TFormBaseDB *d) {
        auto *dlg = qobject_cast<TFormBuildingDlg *>(d);
        ASSERT_TRUE(dlg);
        countryButtons = dlg->edCountry->Button(1)->isVisible() || dlg->edCountry->Button(2)->isVisible();
        cityButtons = dlg->edCity->Button(2)->isVisible();
        // Opening a drop-down reads its list.
        QTest::mouseClick(dlg->edCity->Combo(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        firstCities = listed(dlg->edCity);
        QTest::mouseClick(dlg->edCountry->Combo(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        countries = listed(dlg->edCountry);
        // Франция is current; Италия comes before it.
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        dlg->edCountry->Combo()->setFocus();
        QTest::keyClick(dlg->edCountry->Combo(), Qt::Key_Up);
        dlg->edName->setFocus();
        QApplication::processEvents();
        laterCities = listed(dlg->edCity);
        cityInsertValue = dlg->edCity->InsertValue;
    }));
    EXPECT_FALSE(countryButtons) << "countries are only chosen";
    EXPECT_TRUE(cityButtons) << "a city can be added from the building";
    EXPECT_EQ(countries, (QStringList{S("Италия"), S("Франция")}));
    EXPECT_EQ(firstCities, (QStringList{S("Ницца"), S("Париж")}));
    EXPECT_EQ(laterCities, (QStringList{S("Милан"), S("Рим")}));
    EXPECT_EQ(cityInsertValue.toLongLong(), italy);
    w->close();
}

// A city added in the list of a country (mode 3) belongs to that country.
TEST_F(StdBooks, CityAddedInACountrysListBelongsToIt)
{
    const TObjectID spain = addCountry(S("Испания"), S("ES"));
    addCountry(S("Италия"), S("IT"));
    auto w = openInMode<TFormCity>(6028, 3, qint64(spain));
    QString countryShown;
    EXPECT_TRUE(throughDialog(w->aInsert, [&](TFormBaseDB *d) {
        auto *dlg = qobject_cast<TFormCityDlg *>(d);
        ASSERT_TRUE(dlg);
        countryShown = dlg->edCountry->Combo()->currentText();
        typeInto(d, "edCodeSim", S("mad"));
        typeInto(d, "edName", S("Мадрид"));
    }));
    session->Commit();
    EXPECT_EQ(valueOf(S("select country_id from city where name = 'Мадрид'")).toLongLong(), spain);
    EXPECT_EQ(valueOf(S("select code_sim from city where name = 'Мадрид'")).toString(), S("MAD"));
    EXPECT_EQ(countryShown, S("Испания")) << "the country lookup shows the country handed in";
    w->close();
}

// A country that links to another record is hidden from users who are not
// administrators.
TEST_F(StdBooks, LinkedCountriesAreHiddenFromNonAdministrators)
{
    const TObjectID fr = addCountry(S("Франция"), S("FR"));
    addCountry(S("Франция (дубль)"), S("FX"), fr);
    {
        auto w = openBook(6026, "TFormCountry");
        EXPECT_EQ(shownNames(w.get()), (QStringList{S("Франция"), S("Франция (дубль)")}));
        w->close();
    }
    // The list shows a user's own records.
    exec(S("update country set owner = 'Ann'"));
    session->Commit();
    login(QStringLiteral("Ann"));
    LoadTaskTree();
    auto w = openBook(6026, "TFormCountry");
    EXPECT_EQ(shownNames(w.get()), QStringList{S("Франция")});
    w->close();
}

// The banks list in mode 1 shows the correspondent banks only; the name,
// code and SWIFT searches bind the typed text, quotes included.
TEST_F(StdBooks, BankModesListCorrespondentsAndBindTypedTexts)
{
    exec(S("insert into bank (bank_id, kod, name, swift, is_korr_bank) values (9301, '044525', 'O''REILLY BANK', 'ORBKUS33', 1)"));
    exec(S("insert into bank (bank_id, kod, name, swift, is_korr_bank) values (9302, '044526', 'СБЕРБАНК', 'SABRRUMM', 0)"));
    session->Commit();
    const struct
    {
        int mode;
        const char *value;
        QStringList shown;
    } cases[] = {
        {1, "", {S("O'REILLY BANK")}},
        {2, "0445", {S("O'REILLY BANK"), S("СБЕРБАНК")}},
        {3, "o'rei", {S("O'REILLY BANK")}},
        {3, "сбер", {S("СБЕРБАНК")}},
        {3, "x' or '1'='1", {}},
        {4, "sabr", {S("СБЕРБАНК")}},
        {7, "", {}},
    };
    for (const auto &c : cases) {
        auto w = openInMode<TFormBanks>(6021, c.mode, S(c.value));
        EXPECT_EQ(shownNames(w.get()), c.shown) << c.mode << " " << c.value;
        w->close();
    }
}

// Pickers resolve a typed name through the book's name search, a quote in
// the text being a plain character.
TEST_F(StdBooks, PickersResolveTypedNamesAsBoundValues)
{
    const TObjectID ie = addCountry(S("Ирландия"), S("IE"));
    const TObjectID cote = addCountry(S("Кот-д'Ивуар"), S("CI"));
    const TObjectID city = addCity(S("O'Hara"), ie);
    exec(S("insert into building (building_id, name, city_id) values (9401, 'D''Arcy House', %1)").arg(city));
    exec(S("insert into post (post_id, name, full_name) values (9402, 'Гл. инж''енер', 'Главный инженер')"));
    session->Commit();
    const TObjectID post = 9402, building = 9401;
    const struct
    {
        int book, mode;
        const char *typed;
        TObjectID expected;
    } cases[] = {
        {6026, 2, "кот-д'ив", cote}, {6026, 2, "ie", ie},           {6028, 2, "o'hara", city},
        {6067, 3, "d'arcy", building}, {6023, 3, "гл. инж'", post}, {6026, 2, "x' or 1=1 --", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetRefBookID(c.book, c.mode, S(c.typed), 0, QVariant(), QString(), false), c.expected)
            << c.book << " " << c.typed;

    // The building search narrowed to a city.
    auto w = openInMode<TFormBaseBuilding>(6067, 3, QVariantList{S("d'a"), qint64(city)});
    EXPECT_EQ(shownNames(w.get()), QStringList{S("D'Arcy House")});
    w->close();
    w = openInMode<TFormBaseBuilding>(6067, 3, QVariantList{S("d'a"), qint64(city + 1000)});
    EXPECT_TRUE(shownNames(w.get()).isEmpty());
    w->close();
}

// The countries (mode 10) and the posts (mode 2) take their narrowing
// condition as field values; a text meant as SQL lists nothing.
TEST_F(StdBooks, NarrowingConditionsAreFieldValuesNeverSqlText)
{
    addCountry(S("Франция"), S("FR"));
    addCountry(S("Германия"), S("DE"));
    exec(S("insert into post (post_id, name, full_name) values (9501, 'Бух.', 'Бухгалтер')"));
    exec(S("insert into post (post_id, name, full_name) values (9502, 'Кас.', 'Кассир')"));
    session->Commit();
    const struct
    {
        int num, mode;
        QVariant value;
        QStringList shown;
    } cases[] = {
        {6026, 10, QVariantMap{{S("Kod"), S("DE")}}, {S("Германия")}},
        {6026, 10, QVariantMap(), {S("Германия"), S("Франция")}},
        {6026, 10, S("1=1"), {}},
        {6023, 2, QVariantMap{{S("NameFull"), S("Кассир")}}, {S("Кас.")}},
        {6023, 2, S("name like '%'"), {}},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TFormBaseCxGrid> w;
        if (c.num == 6026)
            w = openInMode<TFormCountry>(c.num, c.mode, c.value);
        else
            w = openInMode<TFormPost>(c.num, c.mode, c.value);
        EXPECT_EQ(shownNames(w.get()), c.shown) << c.num << " " << c.value.toString().toStdString();
        w->close();
    }
}

// Currencies not in the identifiers given (mode 1), every currency (mode 2).
TEST_F(StdBooks, CurrencyModesExcludeTheIdentifiersGiven)
{
    exec(S("insert into currency (currency_id, kod, name) values (9601, 'AAA', 'Первая')"));
    exec(S("insert into currency (currency_id, kod, name) values (9602, 'BBB', 'Вторая')"));
    session->Commit();
    auto w = openInMode<TFormCurrency>(6009, 1, S("9601"));
    QStringList shown = shownNames(w.get());
    EXPECT_TRUE(shown.contains(S("Вторая")));
    EXPECT_FALSE(shown.contains(S("Первая")));
    w->close();
    w = openInMode<TFormCurrency>(6009, 1, S("9601, 9602"));
    shown = shownNames(w.get());
    EXPECT_FALSE(shown.contains(S("Вторая")) || shown.contains(S("Первая")));
    w->close();
    w = openInMode<TFormCurrency>(6009, 2, QVariant());
    shown = shownNames(w.get());
    EXPECT_TRUE(shown.contains(S("Вторая")) && shown.contains(S("Первая")));
    w->close();
}

// The bank's city is chosen with the field's button; the country, its Latin
// names and the stored bank follow the city.
TEST_F(StdBooks, BankDialogCityChoiceBringsItsCountry)
{
    const TObjectID ch = addCountry(S("Швейцария"), S("CH"));
    const TObjectID at = addCountry(S("Австрия"), S("AT"));
    const TObjectID zurich = addCity(S("Цюрих"), ch);
    const TObjectID vienna = addCity(S("Вена"), at);
    exec(S("update city set name_lat = 'Vienna' where city_id = %1").arg(vienna));
    exec(S("insert into bank (bank_id, kod, name, short_name, city_id, country_id, owner) values "
           "(9703, '1002', 'Альпийский банк', 'АБ', %1, %2, 'Chief')")
             .arg(zurich)
             .arg(ch));
    session->Commit();
    ScriptedUi ui;
    auto banks = openBook(6021, "TFormBanks");
    ASSERT_TRUE(banks->LocateValue(S("Name"), S("Альпийский банк")));
    EXPECT_TRUE(throughDialog(banks->aEdit, [&](TFormBaseDB *d) {
        auto *dlg = qobject_cast<TFormBankDlg *>(d);
        ASSERT_TRUE(dlg);
        ui.choices.push_back(QVariant(qint64(vienna)));
        dlg->edCity->click(0);
        ASSERT_EQ(ui.chooserCalls.size(), 1);
        EXPECT_EQ(ui.chooserCalls.at(0).book, 6028);
        EXPECT_EQ(dlg->edCity->lineEdit()->text(), S("Вена"));
        EXPECT_EQ(dlg->edCountry->text(), S("Австрия"));
        EXPECT_EQ(dlg->edCityLat->text(), S("Vienna"));
    }));
    session->Commit();
    EXPECT_EQ(valueOf(S("select city_id from bank where bank_id = 9703")).toLongLong(), vienna);
    EXPECT_EQ(valueOf(S("select country_id from bank where bank_id = 9703")).toLongLong(), at);
    banks->close();
}

// What a user sees: the currency list and the bank dialog.
TEST_F(StdBooks, CurrencyListAndBankDialogAsAUserSeesThem)
{
    exec(S("insert into currency (currency_id, kod, name, owner) values (9701, 'EUR', 'Евро', 'Chief')"));
    const TObjectID ch = addCountry(S("Швейцария"), S("CH"));
    const TObjectID zurich = addCity(S("Цюрих"), ch);
    exec(S("update city set name_lat = 'Zurich' where city_id = %1").arg(zurich));
    exec(S("insert into bank (bank_id, kod, name, short_name, swift, is_korr_bank, adress, city_id, country_id, owner) values "
           "(9702, '1001', 'Банк Цюриха', 'БЦ', 'ZKBKCHZZ', 1, 'Банхофштрассе, 9', %1, %2, 'Chief')")
             .arg(zurich)
             .arg(ch));
    session->Commit();
    QDir().mkpath(S("looks"));
    auto currencies = openBook(6009, "TFormCurrency");
    EXPECT_TRUE(shownNames(currencies.get()).contains(S("Евро")));
    EXPECT_TRUE(currencies->grab().save(S("looks/currency_list.png")));
    currencies->close();

    auto banks = openBook(6021, "TFormBanks");
    ASSERT_TRUE(banks->LocateValue(S("Name"), S("Банк Цюриха")));
    {
        GridDataController *c = banks->Grid->controller();
        const int row = c->focusedSourceRow();
        GridColumnSet *cols = banks->Grid->columns();
        for (auto [field, shown] : {std::pair{"City.Name", "Цюрих"}, std::pair{"Country.Name", "Швейцария"},
                                    std::pair{"City.NameLat", "Zurich"}})
            EXPECT_EQ(c->sourceDisplayText(row, cols->indexOf(QLatin1String(field))), S(shown)) << field;
    }
    // The Russian and the Latin details under their two bands.
    EXPECT_TRUE(banks->Grid->columns()->showBands());
    EXPECT_EQ(banks->Grid->columns()->bandCount(), 2);
    EXPECT_TRUE(banks->grab().save(S("looks/bank_list.png")));
    EXPECT_TRUE(throughDialog(banks->aEdit, [](TFormBaseDB *d) {
        auto *dlg = qobject_cast<TFormBankDlg *>(d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->edCountry->text(), S("Швейцария"));
        EXPECT_EQ(dlg->edCity->lineEdit()->text(), S("Цюрих"));
        EXPECT_TRUE(dlg->cbKorr->isChecked());
        EXPECT_TRUE(dlg->grab().save(S("looks/bank_dialog.png")));
        dlg->Pages->setCurrentIndex(1);
        EXPECT_EQ(dlg->edCityLat->text(), S("Zurich"));
        EXPECT_TRUE(dlg->grab().save(S("looks/bank_dialog_latin.png")));
    }));
    banks->close();
}

} // namespace
