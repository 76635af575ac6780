// Currency rates from bank bulletins in the DOS code page: the fixed-position
// reading, the import into a real database with its questions, and a rate
// loader run as a separate program.
#include "books_fixture.h"
#include "modal_driver.h"
#include "refbooks_constants.h"
#include "sprstd_kurs_import.h"
#include "sprstd_kurs_import_form.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_currency_kurs.h"
#include "ui_service.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QLabel>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

// Builds small bulletins from text helpers and drives them through three levels: the line readers
// on plain strings, the importer given its lines, rate type and date directly, and the window or
// an outside program that supplies the text itself. A bulletin goes from dailyLine through
// dailyBulletin, then to cp866 when it must be bytes or is split straight into lines for SetLines.
// The database is made once and refilled with three currencies before each database test, so rate
// counts start at zero. ScriptedUi catches messages and questions and driveModal the
// missing-currency dialog; both must be in place before the call that raises them. Results are
// read back by SQL rather than from the importer.
TDateTime april1() { return dt::encodeDate(2008, 4, 1); }

// A daily data line: number, name, code, the rate right-aligned in 15
// characters, then a second figure the import ignores.
QString dailyLine(const QString &name, const QString &code, const QString &rate)
{
    // The padding is part of the format: "2150" becomes eleven blanks and four digits, so the rate
    // ends exactly 15 characters after the blank that follows the code. rightJustified does not
    // cut longer text, so a rate of more than 15 characters would shift the second figure and
    // break the layout.
    return QStringLiteral("    1 ") + name + QStringLiteral("  ") + code + QLatin1Char(' ') + rate.rightJustified(15) +
           QStringLiteral("  12,3400");
}

QString dailyBulletin(const QStringList &lines)
{
    // The order of the header is relied on elsewhere: the date stands at index 2, where
    // lines.value(2) reads it, and the first data line at index 4, where the overwrite test
    // replaces it. An empty list still gives a header with a date.
    QStringList all{QStringLiteral("НАЦИОНАЛЬНЫЙ БАНК"), QStringLiteral("Официальные курсы"),
                    QStringLiteral(" 01 Апреля 2008 г."), QStringLiteral("----------------")};
    all << lines;
    // Split at the line ends, this leaves an empty line, the closing word and one more empty
    // string after the data. The importer has to pass over them without a question or a row,
    // otherwise the exact counts in the tests would not hold.
    return all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\nКонец\r\n");
}

QByteArray cp866(const QString &text)
{
    // CP866 is not one of QStringConverter's fixed encodings, so it is looked up by name and
    // depends on the codecs that the Qt build offers.
    QStringEncoder e("CP866");
    // encode gives a proxy that refers to the encoder; the conversion to the QByteArray return
    // type does the encoding while e still exists.
    return e.encode(text);
}

// Shared state for the database tests: three committed currencies, one of them the base, and no
// rates. The helpers read the tables directly, so a test sees what was stored and not what the
// importer reports.
class KursImport : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdKursType::staticMetaObject,
                      &TpdCurrencyKurs::staticMetaObject});
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // Rates go first because their rows carry the currency_id of the rows removed last. No
        // rate type is put back, so the tests use type codes that have no row of their own from
        // this fixture.
        wipe({"currency_kurs", "kurs_types", "currency"});
        byn = currency("BYR", "Белорусский рубль", 1);
        usd = currency("USD", "Доллар США", 1);
        // The scale of 100 differs from the other two currencies, so a rate divided by the wrong
        // scale shows up: 9100 for 100 units is 91 for one.
        rub = currency("RUB", "Российский рубль", 100);
        ASSERT_TRUE(SetBaseCurrencyID(byn));
        // The currencies must be committed before a test starts, because a cancelled import rolls
        // the session back and would take them with it.
        session->Commit();
    }

    TObjectID currency(const QString &kod, const QString &name, int koef)
    {
        // Saves without a commit; SetUp commits the three currencies together. The key is read
        // after Save, when the record has been stored.
        TpdCurrency c(session);
        c.SetKod(kod);
        c.SetName(name);
        c.SetKoef(koef);
        c.Save();
        return c.GetID();
    }

    static QVariant rateOf(TObjectID cur, const char *column = "kurs")
    {
        // There is no condition on date or rate type, so the answer is definite just for a
        // currency with a single rate row. The column name is pasted into the SQL text, which is
        // why callers pass fixed names.
        return valueOf(QStringLiteral("select %1 from currency_kurs where currency_id = %2")
                           .arg(QLatin1String(column))
                           .arg(cur));
    }
    static int rates() { return valueOf(QStringLiteral("select count(*) from currency_kurs")).toInt(); }
    // A daily bulletin file with the dollar's line alone, in the DOS code page.
    static QString usdBulletinFile(const QTemporaryDir &Dir)
    {
        QFile f(Dir.filePath(QStringLiteral("kurs.txt")));
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a QString.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cp866(dailyBulletin({dailyLine(QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150"))})));
        // The name is copied out before the local QFile is destroyed; its destructor then flushes
        // and closes the file, so the caller gets a path to complete contents.
        return f.fileName();
    }

    TObjectID byn = 0, usd = 0, rub = 0;
};

TEST(KursBulletin, DatesLinesAndRatesAreReadByPosition)
{
    struct DateCase
    {
        const char *line;
        bool ok;
        int day, month;
    };
    // The month must begin with a capital and the year must be followed by the year mark: "05 Мая"
    // and "05 Май" both give month 5, while "05 мая" and a line ending at 2008 are refused. For
    // refused lines the value left in d is not checked.
    for (const DateCase &c : {DateCase{" 01 Апреля 2008 г.", true, 1, 4}, DateCase{" 05 Мая 2008 г.", true, 5, 5},
                              DateCase{" 05 Май 2008 г.", true, 5, 5}, DateCase{" 05 мая 2008 г.", false, 0, 0},
                              DateCase{" 01 Апреля 2008", false, 0, 0}}) {
        TDateTime d = 0;
        EXPECT_EQ(kursbulletin::ReadDailyDate(QString::fromUtf8(c.line), d), c.ok) << c.line;
        if (c.ok)
            EXPECT_EQ(d, dt::encodeDate(2008, c.month, c.day)) << c.line;
    }
    TDateTime m = 0;
    // The monthly form writes the date in figures and may have other text after it, so it has a
    // reader of its own.
    ASSERT_TRUE(kursbulletin::ReadMonthlyDate(QStringLiteral("  01.04.2008 курсы"), m));
    EXPECT_EQ(m, april1());

    // The rate has a blank between thousands and a decimal comma: "2 150,5000" must come out as
    // 2150.5. The name contains a blank too, so it cannot be cut at the first one.
    const auto daily = kursbulletin::ReadDailyLine(dailyLine(QStringLiteral("Доллар США"), QStringLiteral("USD"),
                                                             QStringLiteral("2 150,5000")));
    EXPECT_EQ(daily.Key, QStringLiteral("USD"));
    EXPECT_EQ(daily.Name, QStringLiteral("Доллар США"));
    EXPECT_DOUBLE_EQ(daily.Rate, 2150.5);
    // The rate and the next figure both inside the rate's 15 characters: no number.
    const auto joined = kursbulletin::ReadDailyLine(QStringLiteral("    1 Евро  EUR 3150,00 12,34 77"));
    EXPECT_EQ(joined.Key, QStringLiteral("EUR"));
    EXPECT_EQ(joined.Rate, 0);

    // A monthly line has no currency code, so the name is what identifies the currency here, and
    // it must come back without the leading number and the blanks around it.
    const auto monthly = kursbulletin::ReadMonthlyLine(QStringLiteral("1 Доллар США  2150,0000"));
    EXPECT_EQ(monthly.Name, QStringLiteral("Доллар США"));
    EXPECT_DOUBLE_EQ(monthly.Rate, 2150);
    // Text that is no number gives 0 instead of an error, so a caller has to treat 0 as "no rate".
    // A decimal point is accepted as well as a comma.
    EXPECT_EQ(kursbulletin::ReadRate(QStringLiteral("abc")), 0);
    EXPECT_DOUBLE_EQ(kursbulletin::ReadRate(QStringLiteral("2.5")), 2.5);
}

TEST_F(KursImport, DailyFileInTheDosCodePageIsImportedWithTheBulletinsBaseRate)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("kurs.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The base currency's line is put last on purpose: the rates above it must still be expressed
    // against it, so the base rate cannot be taken just from the lines already passed.
    f.write(cp866(dailyBulletin({dailyLine(QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150,0000")),
                                 dailyLine(QStringLiteral("Российский рубль"), QStringLiteral("RUB"), QStringLiteral("9100,00")),
                                 dailyLine(QStringLiteral("Белорусский рубль"), QStringLiteral("BYR"), QStringLiteral("2,0000"))})));
    // Closing writes the buffered bytes out, and the same object is then opened again for reading.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = kursbulletin::DecodeOem(f.readAll());
    TDateTime date = 0;
    // value(2) gives an empty string when there are fewer than three lines, so a badly split text
    // fails the date check instead of reading outside the list.
    ASSERT_TRUE(kursbulletin::ReadDailyDate(lines.value(2), date));

    ScriptedUi ui;
    TKursImport import(session);
    import.SetLines(lines);
    // The arguments are the rate type's code, which ends up in kurs_type_kod, a flag that the
    // tests expecting the missing-currency dialog set to true, and the date for the rows.
    ASSERT_TRUE(import.ImportKursDaily(1, false, date));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Импорт курсов завершён успешно")});
    EXPECT_EQ(rates(), 3);
    EXPECT_DOUBLE_EQ(rateOf(usd).toDouble(), 2150);
    EXPECT_EQ(rateOf(rub, "koef").toInt(), 100) << "the scale comes from the book";
    EXPECT_DOUBLE_EQ(rateOf(byn, "kurs_base").toDouble(), 1);
    // Against the bulletin's own base rate (2 per unit), not rounded.
    EXPECT_DOUBLE_EQ(rateOf(usd, "kurs_base").toDouble(), 1075);
    // Scale and base rate both count: 9100 / 100 = 91 for one unit, and 91 / 2 = 45.5.
    EXPECT_DOUBLE_EQ(rateOf(rub, "kurs_base").toDouble(), 45.5);
    EXPECT_EQ(valueOf(QStringLiteral("select kurs_type_kod from currency_kurs where currency_id = %1").arg(usd)).toInt(), 1);
}

TEST_F(KursImport, WithoutTheBaseLineTheStoredBaseRateIsUsedRoundedToFiveDecimals)
{
    {
        TpdCurrencyKurs r(session);
        r.SetCurrencyID(byn);
        r.SetKursTypeKod(1);
        // The stored base rate is three days older than the bulletin, so the importer has to
        // accept an earlier rate and not just one of the same day.
        r.SetDat(april1() - 3);
        r.SetKurs(3);
        r.SetKoef(1);
        // Committed, so the importer works from a stored rate in the same state as one left by an
        // earlier session.
        r.Save();
        session->Commit();
    }
    ScriptedUi ui;
    // The code is written in small letters here while the book holds "USD"; the line must still
    // find its currency.
    TKursImport import(session);
    import.SetLines(dailyBulletin({dailyLine(QStringLiteral("Доллар США"), QStringLiteral("usd"), QStringLiteral("2150"))})
                        .split(QStringLiteral("\r\n")));
    ASSERT_TRUE(import.ImportKursDaily(1, false, april1()));
    // 2150 / 3 = 716.6666..., stored as 716.66667. The comparison is as strict as for equal
    // doubles, so an unrounded quotient would fail.
    EXPECT_DOUBLE_EQ(rateOf(usd, "kurs_base").toDouble(), 716.66667);
}

TEST_F(KursImport, RunsWithoutADateOrWithAnUnusableBaseRateWriteNoBrokenRows)
{
    ScriptedUi ui;
    const QStringList lines =
        dailyBulletin({dailyLine(QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150")),
                       dailyLine(QStringLiteral("Белорусский рубль"), QStringLiteral("BYR"), QStringLiteral("2"))})
            .split(QStringLiteral("\r\n"));
    TKursImport import(session);
    import.SetLines(lines);
    // A zero date means that no date was given. The run stops before writing, and the lines stay
    // in the importer, which is used again below without another SetLines.
    EXPECT_FALSE(import.ImportKursDaily(1, false, 0));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Не указана дата курсов")});
    EXPECT_EQ(rates(), 0);

    // A base currency of scale 0: its line gives no rate per unit to divide by.
    exec(QStringLiteral("update currency set koef = 0 where currency_id = %1").arg(byn));
    // The scale is changed by plain SQL, so it is committed before the importer looks the currency
    // up.
    session->Commit();
    ASSERT_TRUE(import.ImportKursDaily(1, false, april1()));
    // Both lines are still stored: without a usable base rate the dollar gets 0 in kurs_base,
    // while the base currency keeps 1 against itself.
    EXPECT_EQ(rates(), 2);
    EXPECT_EQ(rateOf(usd, "kurs_base").toDouble(), 0);
    EXPECT_DOUBLE_EQ(rateOf(byn, "kurs_base").toDouble(), 1);
}

TEST_F(KursImport, MissingCurrencyDialogAnswersAndACancelledRunLeavesTheNextRunClean)
{
    ScriptedUi ui;
    // The unknown code comes after a known one, so the dollar's row is already handled when the
    // dialog opens, and it comes twice, so a repeated question can be noticed.
    const QStringList lines =
        dailyBulletin({dailyLine(QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150")),
                       dailyLine(QStringLiteral("Йена"), QStringLiteral("JPY"), QStringLiteral("20")),
                       dailyLine(QStringLiteral("Йена"), QStringLiteral("JPY"), QStringLiteral("21"))})
            .split(QStringLiteral("\r\n"));
    TKursImport import(session);
    import.SetLines(lines);
    QString shown;
    // The handler is registered before the import because the dialog runs its own event loop
    // inside ImportKursDaily; the test gets control back after the dialog has closed.
    testfx::driveModal<TFormKursImportChoose>([&shown](TFormKursImportChoose &d) {
        shown = d.findChild<QLabel *>(QStringLiteral("lblMessage"))->text();
        d.findChild<QPushButton *>(QStringLiteral("btnN4"))->click();
    });
    // Cancelling ends the whole run with false. The dollar's line before the unknown code is
    // undone too, which the zero count below shows.
    EXPECT_FALSE(import.ImportKursDaily(1, true, april1()));
    EXPECT_EQ(shown, QStringLiteral("В справочнике валют не найдена валюта с кодом JPY"));
    EXPECT_EQ(rates(), 0) << "rolled back";

    // The same file again: the question comes back; "Пропустить" skips the
    // code for the rest of the file without asking twice.
    int asked = 0;
    testfx::driveModal<TFormKursImportChoose>([&asked](TFormKursImportChoose &d) {
        ++asked;
        d.findChild<QPushButton *>(QStringLiteral("btnN0"))->click();
    });
    ui.clear();
    // The same importer object is run again, so a cancel remembered from the first run would stop
    // this one. Of the three lines, the dollar's is stored and both JPY lines are passed over.
    EXPECT_TRUE(import.ImportKursDaily(1, true, april1()));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Импорт курсов завершён успешно")});
    EXPECT_EQ(rates(), 1);

    // "Завести новый" makes the currency with the code and name read.
    TKursImport fresh(session);
    fresh.SetLines(dailyBulletin({dailyLine(QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150")),
                                  dailyLine(QStringLiteral("Фунт"), QStringLiteral("GBP"), QStringLiteral("2800"))})
                       .split(QStringLiteral("\r\n")));
    testfx::driveModal<TFormKursImportChoose>(
        [](TFormKursImportChoose &d) { d.findChild<QPushButton *>(QStringLiteral("btnN3"))->click(); });
    // The dollar already has a rate for this date from the run above, so the overwrite question
    // comes first and is answered with No. The count then grows from 1 to 2 by the new currency's
    // rate alone.
    ui.answers = {UiButton::No};
    EXPECT_TRUE(fresh.ImportKursDaily(1, true, april1()));
    EXPECT_EQ(valueOf(QStringLiteral("select name from currency where kod = 'GBP'")).toString(), QStringLiteral("Фунт"));
    EXPECT_EQ(rates(), 2);
}

TEST_F(KursImport, StoredRatesAreOverwrittenOnlyWhenTheUserAgrees)
{
    ScriptedUi ui;
    const QStringList lines =
        dailyBulletin({dailyLine(QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150")),
                       dailyLine(QStringLiteral("Российский рубль"), QStringLiteral("RUB"), QStringLiteral("9100"))})
            .split(QStringLiteral("\r\n"));
    {
        TKursImport first(session);
        first.SetLines(lines);
        ASSERT_TRUE(first.ImportKursDaily(1, false, april1()));
    }
    // The indexes follow from the four header lines: 4 is the dollar and 5 the rouble. Both rates
    // differ from the stored ones, so an overwrite can be told from a row left alone.
    QStringList changed = lines;
    changed[4] = dailyLine(QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2200"));
    changed[5] = dailyLine(QStringLiteral("Российский рубль"), QStringLiteral("RUB"), QStringLiteral("9200"));

    struct Case
    {
        std::deque<UiButton> answers;
        bool result;
        int questions;
        double usdRate, rubRate;
    };
    // The cases build on each other's stored rows and must keep this order. No then Yes leaves
    // 2150 and turns 9100 into 9200; Cancel at the first question changes nothing; YesToAll asks
    // once and brings the dollar to 2200.
    for (const Case &c : {Case{{UiButton::No, UiButton::Yes}, true, 2, 2150, 9200},
                          Case{{UiButton::Cancel}, false, 1, 2150, 9200},
                          Case{{UiButton::YesToAll}, true, 1, 2200, 9200}}) {
        // Questions pile up in the scripted UI, so they are dropped before each case to make the
        // count belong to one run.
        ui.clear();
        ui.answers = c.answers;
        TKursImport again(session);
        again.SetLines(changed);
        EXPECT_EQ(again.ImportKursDaily(1, false, april1()), c.result);
        // The rollback throws away anything not committed, so the rates read below are those that
        // the importer committed itself.
        session->Rollback();
        // An assertion, because first() on an empty list is not allowed.
        ASSERT_EQ(ui.questions().size(), c.questions);
        EXPECT_EQ(ui.questions().first(), QStringLiteral("Курс по валюте Доллар США на 01.04.2008 уже есть в базе, обновить?"));
        EXPECT_DOUBLE_EQ(rateOf(usd).toDouble(), c.usdRate);
        EXPECT_DOUBLE_EQ(rateOf(rub).toDouble(), c.rubRate);
    }
    // Agreeing to an overwrite changes the row in place; a second row for the same currency and
    // date would raise this count.
    EXPECT_EQ(rates(), 2);
}

TEST_F(KursImport, WindowReadsTheFileAndRunsTheImportOnF9)
{
    QTemporaryDir dir;
    const auto file = [&dir](const QString &name, const QString &text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cp866(text));
        return f.fileName();
    };
    const QString good = file(QStringLiteral("good.txt"),
                              dailyBulletin({dailyLine(QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150"))}));
    QString broken = dailyBulletin({});
    // One small letter is enough to make the date unreadable, as the date cases above show, while
    // the rest of the header stays as it was.
    broken.replace(QStringLiteral("Апреля"), QStringLiteral("апреля"));
    const QString bad = file(QStringLiteral("bad.txt"), broken);
    // The work date is one day after the bulletin's, so the date field shows which of the two it
    // was filled from.
    ASSERT_TRUE(SetDateWork(dt::encodeDate(2008, 4, 2)));

    ScriptedUi ui;
    TFormKursImport w(nullptr, session, 0);
    w.show();
    QApplication::setActiveWindow(&w);
    // The scripted UI hands out this path in answer to the file question that the button raises.
    ui.files = {bad};
    QTest::mouseClick(w.btFile, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Плохой формат даты в файле")});
    // A refused file returns the window to its starting state: no text, nothing to run, and the
    // layout still open to choice, since another layout may fit the file.
    EXPECT_FALSE(w.RunImport->isEnabled());
    EXPECT_TRUE(w.ComboBoxFun->isEnabled());
    EXPECT_TRUE(w.Memo->toPlainText().isEmpty());
    EXPECT_EQ(w.EdDate->text(), QStringLiteral("02.04.2008")) << "the work date in place of none";

    ui.clear();
    ui.files = {good};
    QTest::mouseClick(w.btFile, Qt::LeftButton);
    EXPECT_EQ(w.EdDate->text(), QStringLiteral("01.04.2008"));
    EXPECT_TRUE(w.RunImport->isEnabled());
    // After a successful read the layout is locked, because the text and date shown were read by
    // that layout.
    EXPECT_FALSE(w.ComboBoxFun->isEnabled());
    EXPECT_TRUE(w.Memo->toPlainText().contains(QStringLiteral("Доллар США")));
    // The rate type is still empty, so the key reaches the import but stops at the check and
    // writes no row.
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Не указан тип курсов")});
    EXPECT_EQ(rates(), 0);

    ui.clear();
    w.edKod->setText(QStringLiteral("1"));
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Импорт курсов завершён успешно")});
    EXPECT_DOUBLE_EQ(rateOf(usd).toDouble(), 2150);
    // A picture for looking at; the result of save is not checked, so a path that cannot be
    // written does not fail the test.
    w.grab().save(QStringLiteral("/tmp/rb42_kurs_import.png"));
}

// The layout and the rate-type code are the user's own and come back in
// the next window; Enter walks the fields instead of starting the import.
TEST_F(KursImport, WindowKeepsLayoutAndCodePerUserAndEnterMovesToTheNextField)
{
    QTemporaryDir config;
    const QByteArray before = qgetenv("VELTRA_CONFIG_DIR");
    // Set before the first window is made, so that the settings start empty and the user's own are
    // left alone. The folder lives as long as the test, because three windows in turn use it.
    qputenv("VELTRA_CONFIG_DIR", config.path().toUtf8());
    QTemporaryDir dir;
    const QString file = usdBulletinFile(dir);

    ScriptedUi ui;
    {
        TFormKursImport w(nullptr, session, 0);
        w.show();
        // focusWidget gives null while no window of the program is active, so the focus checks
        // below depend on this call.
        QApplication::setActiveWindow(&w);
        EXPECT_EQ(w.ComboBoxFun->currentIndex(), 0);
        EXPECT_TRUE(w.edKod->text().isEmpty());
        ui.files = {file};
        QTest::mouseClick(w.btFile, Qt::LeftButton);
        // The import is ready to run at this point; otherwise the absence of rates after Enter
        // would prove nothing.
        ASSERT_TRUE(w.RunImport->isEnabled());
        w.EdDate->setFocus();
        QTest::keyClick(w.EdDate, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), w.edKod);
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('|')).toStdString();
        QTest::keyClicks(w.edKod, QStringLiteral("5"));
        // Key_Enter is the keypad's key and Key_Return the main one; the test uses both because Qt
        // reports them as different keys.
        QTest::keyClick(w.edKod, Qt::Key_Enter);
        EXPECT_NE(QApplication::focusWidget(), w.edKod);
        EXPECT_TRUE(ui.messages().isEmpty());
        EXPECT_EQ(rates(), 0) << "Enter never runs the import";
        // A check box is a field: Enter moves on and leaves it as it is.
        w.cbAddNew->setFocus();
        QTest::keyClick(w.cbAddNew, Qt::Key_Return);
        EXPECT_FALSE(w.cbAddNew->isChecked());
        EXPECT_NE(QApplication::focusWidget(), w.cbAddNew);
        // On a button Enter presses it.
        w.RunImport->setFocus();
        QTest::keyClick(w.RunImport, Qt::Key_Return);
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Импорт курсов завершён успешно")});
        EXPECT_EQ(rates(), 1);
        // This window is closed with Escape and the next by close(); the code typed here must be
        // kept in this case as well.
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    }
    {
        TFormKursImport w(nullptr, session, 0);
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_EQ(w.edKod->text(), QStringLiteral("5"));
        w.ComboBoxFun->setFocus();
        // No file has been read in this window, so the layout is not locked and the arrow key can
        // change it.
        QTest::keyClick(w.ComboBoxFun, Qt::Key_Down);
        ASSERT_EQ(w.ComboBoxFun->currentIndex(), 1);
        w.close();
    }
    TFormKursImport again(nullptr, session, 0);
    again.show();
    EXPECT_EQ(again.ComboBoxFun->currentIndex(), 1);
    EXPECT_EQ(again.edKod->text(), QStringLiteral("5"));
    again.close();
    // Puts the variable back for the tests that follow in the same process.
    qputenv("VELTRA_CONFIG_DIR", before);
}

// A file that cannot be read leaves nothing of the file read before it to import.
TEST_F(KursImport, UnreadableFileLeavesNothingToImport)
{
    QTemporaryDir dir;
    const QString file = usdBulletinFile(dir);

    ScriptedUi ui;
    TFormKursImport w(nullptr, session, 0);
    w.show();
    QApplication::setActiveWindow(&w);
    // The type is filled in beforehand, so that F9 cannot stop at the missing type and has to
    // reach the check for lines.
    w.edKod->setText(QStringLiteral("1"));
    ui.files = {file};
    QTest::mouseClick(w.btFile, Qt::LeftButton);
    // Makes sure that the first file was really read; otherwise an empty text later would say
    // nothing about clearing it.
    ASSERT_TRUE(w.Memo->toPlainText().contains(QStringLiteral("Доллар США")));
    // The name was not created in the temporary folder, so opening it fails.
    ui.files = {dir.filePath(QStringLiteral("missing.txt"))};
    QTest::mouseClick(w.btFile, Qt::LeftButton);
    ASSERT_EQ(ui.messages().size(), 1) << "the file's error";
    EXPECT_TRUE(w.Memo->toPlainText().isEmpty());
    ui.clear();
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Для импорта курсов нет информации")});
    EXPECT_EQ(rates(), 0);
}

class KursLoader : public KursImport
{
protected:
    // A loader that records its arguments and prints the bulletin file.
    QString loader(const QByteArray &output)
    {
        QFile out(dir.filePath(QStringLiteral("bulletin.txt")));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(output);
        out.close();
        const QString path = dir.filePath(QStringLiteral("loader.sh"));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes each argument on a line of its own and then copies the bulletin's bytes unchanged
        // to standard output. Both file names are relative, so the script works when it is started
        // with its own folder as the working directory.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\ncat bulletin.txt\n");
        // Closed before the script is started, so its text is complete on disk.
        script.close();
        // A new file has no execute permission, and without it the system refuses to start the
        // script.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString args()
    {
        QFile f(dir.filePath(QStringLiteral("args.txt")));
        // Gives an empty string when there is no file, so a loader that did not run shows as a
        // mismatch in the arguments.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir dir;
};

TEST_F(KursLoader, LoaderOutputInTheDosCodePageIsImportedForTheBrowsersDate)
{
    ScriptedUi ui;
    QString log;
    const QString path = loader(cp866(dailyBulletin(
        {dailyLine(QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150")),
         dailyLine(QStringLiteral("Белорусский рубль"), QStringLiteral("BYR"), QStringLiteral("1"))})));
    // The log is filled by the call: it holds the loader's decoded output and ends with a line
    // telling the outcome.
    ASSERT_TRUE(LoadKursByLoader(session, path, false, false, april1(), log));
    // The comparison is exact: one argument, day first, with a two-digit year. A further argument
    // would add a line.
    EXPECT_EQ(args(), QStringLiteral("-date=01.04.08\n"));
    EXPECT_TRUE(log.contains(QStringLiteral("Доллар США"))) << qPrintable(log);
    EXPECT_TRUE(log.endsWith(QStringLiteral("Курсы успешно загружены!")));
    EXPECT_EQ(rates(), 2);
    EXPECT_EQ(rateOf(usd, "dat").toDate(), QDate(2008, 4, 1));
}

TEST_F(KursLoader, OutputTooShortToBeABulletinIsAFailureWithoutSuccessMessage)
{
    ScriptedUi ui;
    QString log;
    // The output has two lines of text, so the place where the date is looked for is empty. The
    // failure shows in the result, the message and the end of the log together.
    ASSERT_FALSE(LoadKursByLoader(session, loader(cp866(QStringLiteral("Ошибка связи\r\nнет данных\r\n"))), false,
                                  false, april1(), log));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Плохой формат даты в файле")});
    EXPECT_TRUE(log.endsWith(QStringLiteral("Ошибка загрузки")));
    EXPECT_EQ(rates(), 0);
}

} // namespace
