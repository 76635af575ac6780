// One day's rates entered at once from the rate list ("Добавить") on a real
// database: rows left at 0 store nothing, a currency that already has a rate
// that day is replaced only after Yes, a missing date keeps the dialog open,
// and choosing the rate type changes only the rows shown.
#include "books_ui_fixture.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "modal_driver.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "refbooks_ui_register.h"
#include "sprstd_currency_kurs.h"
#include "sprstd_currency_kurs_day_add_dlg.h"
#include "sprstd_pd_currency.h"
#include "sys_helpers.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Every date in these tests falls in March 2024, so a day number is enough: marchDay(12) is the
// date that the tests type or query as 12.03.2024.
TDateTime marchDay(int d) { return dt::encodeDate(2024, 3, d); }

// Each test starts from the same rows: USD and EUR flagged as model currencies, GBP not flagged,
// one rate type, and one stored rate of 2.6 for USD on 12 March. The tests' counts and questions
// are all worked out from that single rate, so another row added in SetUp would shift them.
class DayEntry : public testfx::BooksTest
{
protected:
    // Runs once for the suite. The tables, the administrator and the two tree nodes are committed
    // before this session disconnects, because each test works through a session of its own.
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdKursType::staticMetaObject,
                      &TpdCurrencyKurs::staticMetaObject, &TpdTree::staticMetaObject});
        registerRefbooksUiModule();
        std::unique_ptr<TSDSession> s(BooksTest::open());
        testfx::addAdministrator(s.get());
        testfx::addNode(s.get(), 6024, QStringLiteral("TFormCurrencyKurs"));
        // The rate types' node; the test answers its chooser.
        testfx::addNode(s.get(), 6065, QStringLiteral("TFormCurrencyDetails"));
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // The rates are listed before the types and currencies whose ids they hold.
        wipe({"currency_kurs", "kurs_types", "currency"});
        usd = currency("USD", "Доллар США", true);
        eur = currency("EUR", "Евро", true);
        gbp = currency("GBP", "Фунт", false);
        // While this is the only type, the dialog fills it in by itself. Tests that need the type
        // field to start empty add a second one.
        type = kursType(QStringLiteral("Нацбанк"), 77);
        {
            TpdCurrencyKurs r(session);
            // USD gets a rate on the work date and EUR gets none, so at first only a USD entry for
            // 12.03 can raise the replace question.
            r.SetCurrencyID(usd);
            r.SetKursTypeID(type);
            r.SetDat(marchDay(12));
            r.SetKurs(2.6);
            r.SetKoef(1);
            r.Save();
        }
        session->Commit();
        login(QStringLiteral("Chief"));
        // The dialog opens with the work date, so an entry made without touching the date field
        // lands on the day of the stored USD rate.
        ASSERT_TRUE(SetDateWork(marchDay(12)));
        session->Commit();
        LoadTaskTree();
    }

    // Saves the row without committing and returns its new id; the caller commits.
    TObjectID currency(const QString &kod, const QString &name, bool model)
    {
        TpdCurrency c(session);
        c.SetKod(kod);
        c.SetName(name);
        c.SetKoef(1);
        c.SetIsModel(model ? 1 : 0);
        c.Save();
        return c.GetID();
    }
    // As with currency(), the commit is left to the caller, so a test that adds a type commits it
    // before opening the window.
    TObjectID kursType(const QString &name, int kod)
    {
        TpdKursType t(session);
        t.SetName(name);
        t.SetKod(kod);
        t.Save();
        return t.GetID();
    }

    // The rate typed for the currency's row of the dialog.
    static void enter(TFormCurrencyKursDayAdd &d, const QString &kod, double kurs)
    {
        // A failed assertion here leaves only this helper, and the calling steps go on. Locate
        // also makes the found row current, which is the object that CurrentObject then returns.
        ASSERT_TRUE(d.FDataset->Locate(QStringLiteral("CurrencyKod"), kod)) << qPrintable(kod);
        d.FDataset->Edit();
        qobject_cast<TpdCurrencyKurs *>(d.FDataset->CurrentObject())->SetKurs(kurs);
        d.FDataset->Post();
    }

    // Joins the currency's rates in date order with two decimals, so 2.9 on 12.03 and 2.8 on 13.03
    // read "2.90;2.80". The position in the string therefore tells which day a rate belongs to.
    static QString stored(TObjectID cur)
    {
        return valueOf(QStringLiteral("select list(kurs, ';') from (select cast(kurs as numeric(9, 2)) kurs from currency_kurs where currency_id = "
                                      "%1 order by dat)")
                           .arg(cur))
            .toString();
    }
    static int rates() { return valueOf(QStringLiteral("select count(*) from currency_kurs")).toInt(); }

    TObjectID usd = 0, eur = 0, gbp = 0, type = 0;
};

// The dialog is opened three times over the same list, and each pass builds on the rates left by
// the one before: one rate at the start, two after the first pass, three after the second, and
// still three after the third, which only replaces.
TEST_F(DayEntry, RowsOfModelCurrenciesAreStoredUnlessLeftAtZeroOrRefusedForAnExistingRate)
{
    ScriptedUi ui;
    auto w = testfx::openNode<TFormCurrencyKurs>(6024);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->aInsert->isVisible());
    bool seen = false;
    // The steps are handed over before the action is triggered, since the dialog is modal and
    // trigger() returns only after it closes. The seen flag turns a dialog that never opened into
    // a failure.
    testfx::driveModal<TFormCurrencyKursDayAdd>([&](TFormCurrencyKursDayAdd &d) {
        seen = true;
        EXPECT_TRUE(d.windowTitle().startsWith(QStringLiteral("Ежедневные курсы валют")))
            << "no change marked at the start: " << qPrintable(d.windowTitle());
        EXPECT_EQ(d.EdDat->Date(), marchDay(12));
        EXPECT_EQ(d.edKursType->lineEdit()->text(), QStringLiteral("Нацбанк")) << "the only rate type";
        ASSERT_EQ(d.FDataset->RecordCount(), 2) << "the model currencies only";
        enter(d, QStringLiteral("USD"), 2.7);
        enter(d, QStringLiteral("EUR"), 3.1);
        d.grab().save(QStringLiteral("/tmp/rb42b_kurs_day_add.png"));
        // One answer is enough: USD already has a rate on 12.03, EUR does not.
        ui.answers = {UiButton::No};
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    w->aInsert->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(ui.questions(),
              QStringList{QStringLiteral("По валюте Доллар США\n найден курс на указанную дату. Заменить?")});
    EXPECT_EQ(stored(usd), QStringLiteral("2.60")) << "No keeps the stored rate";
    EXPECT_EQ(stored(eur), QStringLiteral("3.10"));
    EXPECT_EQ(valueOf(QStringLiteral("select dat from currency_kurs where currency_id = %1").arg(eur)).toDate(),
              QDate(2024, 3, 12));
    EXPECT_EQ(valueOf(QStringLiteral("select kurs_type_id from currency_kurs where currency_id = %1").arg(eur)).toLongLong(),
              type);

    // Yes replaces the stored rate; a row put back to 0 is not stored.
    ui.clear();
    testfx::driveModal<TFormCurrencyKursDayAdd>([&](TFormCurrencyKursDayAdd &d) {
        enter(d, QStringLiteral("USD"), 2.8);
        enter(d, QStringLiteral("EUR"), 1);
        enter(d, QStringLiteral("EUR"), 0);
        d.EdDat->setFocus();
        d.EdDat->lineEdit()->setText(QStringLiteral("13.03.2024"));
        // This Yes should stay unused, as the date is now 13.03; a question asked by mistake would
        // show up in the check after the dialog.
        ui.answers = {UiButton::Yes};
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    w->aInsert->trigger();
    EXPECT_TRUE(ui.questions().isEmpty()) << "no USD rate on 13.03";
    EXPECT_EQ(stored(usd), QStringLiteral("2.60;2.80"));
    EXPECT_EQ(stored(eur), QStringLiteral("3.10"));

    ui.clear();
    testfx::driveModal<TFormCurrencyKursDayAdd>([&](TFormCurrencyKursDayAdd &d) {
        enter(d, QStringLiteral("USD"), 2.9);
        ui.answers = {UiButton::Yes};
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    w->aInsert->trigger();
    // EUR has had a rate on 12.03 since the first pass, so a row at 0 that was not skipped would
    // have raised a second question.
    EXPECT_EQ(ui.questions().size(), 1) << "the EUR row left at 0 does not ask to replace its rate";
    EXPECT_EQ(stored(usd), QStringLiteral("2.90;2.80")) << "the rate of 12.03 replaced in place";
    // Two for USD, on 12.03 and 13.03, and one for EUR.
    EXPECT_EQ(rates(), 3);
}

TEST_F(DayEntry, EntryWithoutDateStaysOpenAndChoosingTheRateTypeStoresNothing)
{
    ScriptedUi ui;
    const TObjectID other = kursType(QStringLiteral("Коммерческий"), 5);
    session->Commit();
    auto w = testfx::openNode<TFormCurrencyKurs>(6024);
    ASSERT_TRUE(w);
    bool seen = false;
    testfx::driveModal<TFormCurrencyKursDayAdd>([&](TFormCurrencyKursDayAdd &d) {
        seen = true;
        EXPECT_TRUE(d.edKursType->lineEdit()->text().isEmpty()) << "two rate types and no default";
        // The two clicks take these in order, so the second choice has to override the first both
        // in the field and in the rows.
        ui.choices = {QVariant::fromValue<qint64>(other), QVariant::fromValue<qint64>(type)};
        d.edKursType->click(0);
        d.edKursType->click(0);
        ASSERT_EQ(ui.chooserCalls.size(), 2);
        EXPECT_EQ(ui.chooserCalls[0].book, 6065);
        EXPECT_EQ(d.edKursType->lineEdit()->text(), QStringLiteral("Нацбанк"));
        for (int i = 0; i < d.Entries()->Count(); ++i)
            EXPECT_EQ(d.Entries()->Items(i)->KursTypeID(), type);
        EXPECT_EQ(rates(), 1) << "nothing stored before OK";

        enter(d, QStringLiteral("EUR"), 3.1);
        d.EdDat->setFocus();
        d.EdDat->lineEdit()->clear();
        // Drops what the chooser steps recorded, so the messages checked next come from the OK
        // click alone.
        ui.clear();
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Не введена дата!")});
        EXPECT_TRUE(d.isVisible());
        ui.answers = {UiButton::No};
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    w->aInsert->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(rates(), 1);
}

// The rate-type column's button sets the type of one row; that row is
// stored with it, the others with the dialog's type.
TEST_F(DayEntry, RateTypeOfOneRowIsChosenByItsColumnButton)
{
    ScriptedUi ui;
    const TObjectID other = kursType(QStringLiteral("Коммерческий"), 5);
    session->Commit();
    auto w = testfx::openNode<TFormCurrencyKurs>(6024);
    ASSERT_TRUE(w);
    testfx::driveModal<TFormCurrencyKursDayAdd>([&](TFormCurrencyKursDayAdd &d) {
        // The dialog's type is set first, giving the rows a common value from which the EUR row
        // can then differ.
        ui.choices = {QVariant::fromValue<qint64>(type)};
        d.edKursType->click(0);
        const int column = d.Grid->columns()->indexOfField(QStringLiteral("KursType.Name"));
        ASSERT_GE(column, 0);
        EXPECT_EQ(d.Grid->columns()->at(column).editorKind, GridEditorKind::Button);
        ASSERT_TRUE(d.FDataset->Locate(QStringLiteral("CurrencyKod"), QStringLiteral("EUR")));
        ui.choices = {QVariant::fromValue<qint64>(other)};
        // The signal is emitted directly with the current row, which is why EUR is located just
        // before it.
        emit d.Grid->editButtonClicked(d.FDataset->CurrentRow(), column, 0);
        ASSERT_EQ(ui.chooserCalls.size(), 2);
        EXPECT_EQ(ui.chooserCalls[1].book, 6065);
        EXPECT_EQ(d.FDataset->FieldByName(QStringLiteral("KursType.Name"))->Value().toString(),
                  QStringLiteral("Коммерческий"));
        enter(d, QStringLiteral("EUR"), 3.1);
        d.EdDat->setFocus();
        // USD has no rate on this day, so OK needs no scripted answer.
        d.EdDat->lineEdit()->setText(QStringLiteral("13.03.2024"));
        enter(d, QStringLiteral("USD"), 2.7);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    w->aInsert->trigger();
    EXPECT_EQ(valueOf(QStringLiteral("select kurs_type_id from currency_kurs where currency_id = %1").arg(eur)).toLongLong(),
              other);
    // USD now has rates on two days, so the query names the date; EUR has a single rate and needs
    // none.
    EXPECT_EQ(valueOf(QStringLiteral("select kurs_type_id from currency_kurs where currency_id = %1 and dat = '2024-03-13'")
                          .arg(usd))
                  .toLongLong(),
              type);
}

} // namespace
