// The rate browser opened from its task-tree node: the page address of the
// node and the date, and the load of a date's rates through a loader program
// (a shell script printing a bulletin in the DOS code page) into a real
// database, its log kept across loads.
#include "books_ui_fixture.h"
#include "refbooks_constants.h"
#include "refbooks_ui_register.h"
#include "sprstd_browser_kurs.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_currency_kurs.h"
#include "sys_helpers.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Takes the addresses that would go to the user's web browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Qt looks the slot up by its name "open" and passes the QUrl, so the name, the slot
    // declaration and Q_OBJECT must stay in step. Handlers apply to the whole process, which is
    // why the catcher has to exist before the window: the first page is opened while the node is
    // being opened.
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    // The handlers point at this object, so they are removed before it dies. Tests declare the
    // catcher ahead of the window, and locals are destroyed in reverse order, so it outlives the
    // window.
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QStringList urls;
public slots:
    void open(const QUrl &Url) { urls << Url.toString(); }
};

// One row of the daily bulletin. The rate is padded on the left to 15 characters, so "2150" gets
// 11 spaces before it. The constant last column, 12,3400, differs from the rates used, so a test
// would notice the wrong column being stored.
QString rateLine(const QString &name, const QString &code, const QString &rate)
{
    return QStringLiteral("    1 ") + name + QStringLiteral("  ") + code + QLatin1Char(' ') + rate.rightJustified(15) +
           QStringLiteral("  12,3400");
}

// A daily bulletin as a loader prints it: its data end at a short line.
QByteArray rateBulletin(const QStringList &lines)
{
    // Four heading lines precede the rows. The date here stays 1 April even when a test loads
    // another day, which shows that rates are stored under the date in the box.
    QStringList all{QStringLiteral("НАЦИОНАЛЬНЫЙ БАНК"), QStringLiteral("Официальные курсы"),
                    QStringLiteral(" 01 Апреля 2008 г."), QStringLiteral("----------------")};
    // The closing empty string makes the join end the stop line with its own line break.
    all << lines << QStringLiteral("--") << QString();
    // encode() returns a lazy result that refers to the temporary encoder; converting it to
    // QByteArray within the return statement keeps that valid.
    return QStringEncoder("CP866").encode(all.join(QStringLiteral("\r\n")));
}

// The monthly layout differs from the daily one: the date is on the sixth line, the rows start on
// the ninth, and an empty line follows them instead of dashes.
QByteArray monthlyBulletin(const QStringList &lines)
{
    QStringList all{QStringLiteral("НАЦИОНАЛЬНЫЙ БАНК"), QString(), QString(), QString(), QString(),
                    QStringLiteral("  01.04.2008"), QString(), QString()};
    all << lines << QString() << QString();
    return QStringEncoder("CP866").encode(all.join(QStringLiteral("\r\n")));
}

TDateTime firstOfApril() { return dt::encodeDate(2008, 4, 1); }

// The database and the tree node are made once for the suite, while SetUp renews currencies, rates
// and constants before each test. Loads run real shell scripts written by loader() into a folder
// that belongs to the single test.
class RateBrowser : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdKursType::staticMetaObject,
                      &TpdCurrencyKurs::staticMetaObject, &TpdTree::staticMetaObject});
        registerRefbooksUiModule();
        std::unique_ptr<TSDSession> s(BooksTest::open());
        testfx::addAdministrator(s.get());
        TpdTree n(s.get());
        n.SetParentID(-1);
        n.SetNum(6066);
        n.SetName(QStringLiteral("Браузер - курсы валют"));
        n.SetForm(QStringLiteral("TFormBrowserKurs"));
        // The window appends the date as year-month-day to this text, so it must end right where
        // the date belongs.
        n.SetFilterName(QStringLiteral("http://bank.example/rates?ondate="));
        n.Save();
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // Rates refer to currencies by currency_id, so they are wiped before them.
        wipe({"currency_kurs", "kurs_types", "currency"});
        byn = currency("BYR", "Белорусский рубль", 1);
        usd = currency("USD", "Доллар США", 1);
        eur = currency("EUR", "Евро", 1);
        // The currencies are saved anew for each test, so the base currency has to be pointed at
        // the new identifier.
        ASSERT_TRUE(SetBaseCurrencyID(byn));
        // A monthly load writes this constant and the daily test expects it empty, so a value left
        // by an earlier test must go.
        ASSERT_TRUE(SetConstValue(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT"), QString()));
        session->Commit();
        login(QStringLiteral("Chief"));
        ASSERT_TRUE(SetDateWork(firstOfApril()));
        session->Commit();
        LoadTaskTree();
    }

    // Saves without committing; SetUp commits the three currencies together with the constants.
    TObjectID currency(const QString &kod, const QString &name, int koef)
    {
        TpdCurrency c(session);
        c.SetKod(kod);
        c.SetName(name);
        c.SetKoef(koef);
        c.Save();
        return c.GetID();
    }

    // The loader of the kind: it records its arguments and prints Output.
    void loader(bool Monthly, const QByteArray &Output)
    {
        const QString name = Monthly ? QStringLiteral("monthly") : QStringLiteral("daily");
        QFile out(dir.filePath(name + QStringLiteral(".txt")));
        // A failed ASSERT leaves only this helper, and the calling test goes on. Opening for
        // writing truncates, so a second call for the same kind replaces the earlier output.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Output);
        out.close();
        const QString path = dir.filePath(name + QStringLiteral(".sh"));
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The file names are relative, so the script works only when it is started with its own
        // folder as the working directory. Each argument goes on its own line, and args.txt is
        // overwritten by each run.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\ncat %1.txt\n").arg(name).toUtf8());
        script.close();
        // The script is started as a program through its first line, which needs the execute
        // permission.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // SetUp does not reset this path, and the folder goes away with its test, so each test
        // sets the path before it loads.
        ASSERT_TRUE(SetConstValue(Monthly ? QStringLiteral("LoaderKursMonthPath") : QStringLiteral("LoaderKursDailyPath"),
                                  path));
    }
    // Arguments of the latest run, each ended by a line break; empty when no loader has run in
    // this test.
    QString args()
    {
        QFile f(dir.filePath(QStringLiteral("args.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The query does not pick a date, so it suits tests that store a single rate for the currency.
    static QVariant rateOf(TObjectID cur)
    {
        return valueOf(QStringLiteral("select kurs from currency_kurs where currency_id = %1").arg(cur));
    }
    static int rates() { return valueOf(QStringLiteral("select count(*) from currency_kurs")).toInt(); }

    QTemporaryDir dir;
    TObjectID byn = 0, usd = 0, eur = 0;
};

TEST_F(RateBrowser, PageOfTheNodeFollowsTheDateAndTheLoadUsesTheDateInTheBox)
{
    ScriptedUi ui;
    UrlCatcher pages;
    auto w = testfx::openNode<TFormBrowserKurs>(6066);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Курсы валют"));
    EXPECT_EQ(w->edDate->date(), QDate(2008, 4, 1)) << "the work date";
    EXPECT_EQ(pages.urls, QStringList{QStringLiteral("http://bank.example/rates?ondate=2008-04-01")});
    EXPECT_EQ(w->edUrl->text(), QStringLiteral("http://bank.example/rates?ondate=2008-04-01"));
    EXPECT_FALSE(w->btBack->isEnabled());
    EXPECT_FALSE(w->btForward->isEnabled());

    // Another day typed into the box opens its page at once.
    w->edDate->setFocus();
    // The Up key steps the current section, so the day is selected first; otherwise the month or
    // year might change instead of 1 becoming 2 April.
    w->edDate->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(w->edDate, Qt::Key_Up);
    EXPECT_EQ(w->edDate->date(), QDate(2008, 4, 2));
    // value(1) gives an empty string when no second page was opened, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(pages.urls.value(1), QStringLiteral("http://bank.example/rates?ondate=2008-04-02"));

    loader(false, rateBulletin({rateLine(QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150")),
                                 rateLine(QStringLiteral("Евро"), QStringLiteral("EUR"), QStringLiteral("3300"))}));
    w->dxBarButton1->trigger();
    // The loader gets the date as day.month.two-digit year, unlike the page address. The checks
    // follow the trigger directly, so the load has to be finished when trigger() returns.
    EXPECT_EQ(args(), QStringLiteral("-date=02.04.08\n"));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Импорт курсов завершён успешно")});
    EXPECT_TRUE(w->mViewResult->toPlainText().endsWith(QStringLiteral("Курсы успешно загружены!")))
        << qPrintable(w->mViewResult->toPlainText());
    EXPECT_DOUBLE_EQ(rateOf(usd).toDouble(), 2150);
    EXPECT_EQ(valueOf(QStringLiteral("select dat from currency_kurs where currency_id = %1").arg(usd)).toDate(),
              QDate(2008, 4, 2));
    EXPECT_TRUE(GetConstValue(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")).isEmpty()) << "daily loads leave it";
    w->grab().save(QStringLiteral("/tmp/rb42b_rate_browser.png"));
}

// The output replaces the log's first line and the earlier lines stay below
// it; the bulletin ends at its stop line, so only its own rows are imported.
TEST_F(RateBrowser, SecondLoadKeepsTheEarlierLogAndImportsOnlyItsOwnBulletin)
{
    ScriptedUi ui;
    UrlCatcher pages;
    auto w = testfx::openNode<TFormBrowserKurs>(6066);
    ASSERT_TRUE(w);
    loader(false, rateBulletin({rateLine(QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150"))}));
    w->dxBarButton1->trigger();
    const QString first = w->mViewResult->toPlainText();
    ASSERT_TRUE(first.endsWith(QStringLiteral("Курсы успешно загружены!"))) << qPrintable(first);
    EXPECT_EQ(rates(), 1);

    w->edDate->setDate(QDate(2008, 4, 3));
    loader(false, rateBulletin({rateLine(QStringLiteral("Евро"), QStringLiteral("EUR"), QStringLiteral("3300"))}));
    w->dxBarButton1->trigger();
    const QString second = w->mViewResult->toPlainText();
    EXPECT_TRUE(second.contains(QStringLiteral("Евро")));
    // section() from index 1 drops the first line of the earlier log: "A\nB\nC" becomes "B\nC".
    // The new log must therefore end with those lines followed by a fresh success line.
    EXPECT_TRUE(second.endsWith(first.section(QLatin1Char('\n'), 1) + QStringLiteral("\nКурсы успешно загружены!")))
        << "the first load below the new output:\n" << qPrintable(second);
    EXPECT_EQ(rates(), 2);
    // The dollar row of the first bulletin still stands in the log below the new output. Reading
    // on past the stop line would store it again under 3 April and make this 2.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from currency_kurs where currency_id = %1").arg(usd)).toInt(), 1)
        << "the earlier bulletin is not imported again";
    EXPECT_EQ(valueOf(QStringLiteral("select dat from currency_kurs where currency_id = %1").arg(eur)).toDate(),
              QDate(2008, 4, 3));
}

TEST_F(RateBrowser, OutputTooShortIsAFailureEvenBelowAnEarlierLoad)
{
    ScriptedUi ui;
    UrlCatcher pages;
    auto w = testfx::openNode<TFormBrowserKurs>(6066);
    ASSERT_TRUE(w);
    loader(false, rateBulletin({rateLine(QStringLiteral("Доллар США"), QStringLiteral("USD"), QStringLiteral("2150"))}));
    w->dxBarButton1->trigger();
    ASSERT_EQ(rates(), 1);

    // Drops the success message of the first load, so that only the failure is compared below.
    ui.clear();
    // Two lines are fewer than the bulletin's heading. The earlier bulletin is still in the log,
    // so the failure shows only if the new output is judged by itself.
    loader(false, QStringEncoder("CP866").encode(QStringLiteral("Ошибка связи\r\nнет данных\r\n")));
    w->dxBarButton1->trigger();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Плохой формат даты в файле")});
    EXPECT_TRUE(w->mViewResult->toPlainText().endsWith(QStringLiteral("Ошибка загрузки")));
    EXPECT_EQ(rates(), 1);
}

// A loader that cannot be started is reported as the load is clicked; the
// window stays and nothing is imported.
TEST_F(RateBrowser, LoaderThatCannotStartIsReportedAndImportsNothing)
{
    ScriptedUi ui;
    UrlCatcher pages;
    auto w = testfx::openNode<TFormBrowserKurs>(6066);
    ASSERT_TRUE(w);
    // The folder is new for this test and nothing writes this file, so the start is bound to fail.
    ASSERT_TRUE(SetConstValue(QStringLiteral("LoaderKursDailyPath"), dir.filePath(QStringLiteral("missing.sh"))));
    // The queued call returns at once and the click runs inside processEvents(), so the message
    // has to appear within that one pass.
    QMetaObject::invokeMethod(w->dxBarButton1, &QAction::trigger, Qt::QueuedConnection);
    QApplication::processEvents();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Could not execute command line!")});
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->mViewResult->toPlainText().contains(QStringLiteral("Курсы успешно загружены!")));
    EXPECT_EQ(rates(), 0);
}

TEST_F(RateBrowser, MonthlyLoadRecordsItsDate)
{
    ScriptedUi ui;
    UrlCatcher pages;
    auto w = testfx::openNode<TFormBrowserKurs>(6066);
    ASSERT_TRUE(w);
    // Index 1 selects the monthly kind and with it LoaderKursMonthPath; the other tests leave the
    // box alone and get the daily loader.
    w->dxBarListKursTypes->setCurrentIndex(1);
    // This row has no currency code, so the dollar can be found only by the name saved in SetUp.
    // The rate has a decimal comma and must be read as 2150.
    loader(true, monthlyBulletin({QStringLiteral("1 Доллар США  2150,0000")}));
    w->dxBarButton1->trigger();
    EXPECT_TRUE(w->mViewResult->toPlainText().endsWith(QStringLiteral("Курсы успешно загружены!")))
        << qPrintable(w->mViewResult->toPlainText());
    EXPECT_DOUBLE_EQ(rateOf(usd).toDouble(), 2150);
    EXPECT_EQ(GetConstValue(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")), dt::dateToStr(firstOfApril()));
}

} // namespace

#include "test_rate_browser.moc"
