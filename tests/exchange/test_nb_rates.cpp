// The national bank's rates and currency list: the requests a run makes,
// the rates it stores through the rate book's mapper, the state constants,
// and the replies it refuses, against a rate service on this machine.
#include "conventions.h"
#include "flow_nb_rates.h"
#include "flow_pd_update.h"
#include "local_peer.h"
#include "reports_fixture.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_currency_kurs.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_rights.h"
#include <QUrlQuery>
#include <mutex>

namespace {

// The rate service: every GET is kept and answered by Answer from its
// target (path and query); a status of 0 closes the connection unanswered.
struct RatePeer
{
    struct Reply
    {
        int Status = 200;
        QByteArray Body;
    };
    // Called with Lock held, so an Answer must not call targets(): a std::mutex cannot be taken
    // twice by one thread. It has to be set before the first request, since the handler calls it
    // without a check.
    std::function<Reply(const QString &Target)> Answer;
    std::mutex Lock;
    QStringList Targets;

    // Has to stay the last member. Its handler uses Answer, Lock and Targets, and members are
    // built in order and destroyed in reverse, so those three exist before the peer starts and
    // until it is gone.
    flowfx::LocalPeer Peer{[this](QTcpSocket &S) {
        using flowfx::LocalPeer;
        const QByteArray first = LocalPeer::readLine(S);
        // Reads the header lines away up to the blank line that ends them; the request line
        // already holds what Answer needs. An empty read ends the loop just as the blank line
        // does.
        for (QByteArray l = LocalPeer::readLine(S); !l.isEmpty() && l != "\r\n"; l = LocalPeer::readLine(S)) {
        }
        // "GET /ExRates?ondate=03/10/2024 HTTP/1.1" split at blanks has the target as part 1. For
        // a shorter line value() gives an empty target, where at() would be out of range.
        const QString target = QString::fromUtf8(first.split(' ').value(1));
        Reply r;
        {
            // One lock covers keeping the target and making the answer, so a request is in Targets
            // before its reply goes out and can be counted once a run has ended. The sending stays
            // outside the lock.
            std::lock_guard<std::mutex> g(Lock);
            Targets << target;
            r = Answer(target);
        }
        if (r.Status == 0)
            return;
        // Content-Length counts the bytes of the UTF-8 body, not its letters: the Cyrillic
        // currency names take two bytes a letter, and a smaller count would make the client stop
        // early.
        LocalPeer::send(S, "HTTP/1.1 " + QByteArray::number(r.Status) + " X\r\nConnection: close\r\nContent-Type: text/xml\r\n"
                               "Content-Length: " + QByteArray::number(r.Body.size()) + "\r\n\r\n" + r.Body);
    }};

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/ExRates").arg(Peer.port()); }
    QStringList targets()
    {
        std::lock_guard<std::mutex> g(Lock);
        return Targets;
    }
};

struct Rate
{
    // Text and not numbers, so that a row can also hold a bad value such as "3,1a" or an empty
    // scale. The pointers own nothing: what they point to must live until ratesXml has returned.
    const char *NumCode, *Code, *Scale, *Value;
};

QByteArray ratesXml(const QString &Root, const QString &Date, const QList<Rate> &Rates)
{
    // Root names both the opening and the closing tag. Nothing is escaped, so a value with & or <
    // would break the XML. Giving the values to one arg() call keeps a "%1" inside them from being
    // replaced.
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><%1 Date=\"%2\">").arg(Root, Date);
    for (const Rate &r : Rates)
        x += QStringLiteral("<Currency><NumCode>%1</NumCode><CharCode>%2</CharCode><Scale>%3</Scale>"
                            "<Name>Валюта %2</Name><Rate>%4</Rate></Currency>")
                 .arg(QLatin1String(r.NumCode), QLatin1String(r.Code), QLatin1String(r.Scale), QString::fromUtf8(r.Value));
    return (x + QStringLiteral("</%1>").arg(Root)).toUtf8();
}

QString queryDate(const QString &Target)
{
    // Takes "03/09/2024" out of "/ExRates?ondate=03/09/2024", also when "&period=1" follows. A
    // target without ondate gives an empty string.
    return QUrlQuery(QUrl(Target).query()).queryItemValue(QStringLiteral("ondate"));
}

// A day's reply as the service gives it: the rates of USD and GBP (not in
// the book) change with the day; EUR's has a blank and a comma.
RatePeer::Reply dailyOf(const QString &Target)
{
    const QString date = queryDate(Target);
    // The date has the month first, so the two characters from position 3 are the day:
    // "03/09/2024" gives 3.09 for USD and 4.09 for GBP. A rate stored under a wrong day thus shows
    // in its value.
    const QByteArray day = date.mid(3, 2).toLatin1();
    const QByteArray usd = "3." + day, gbp = "4." + day;
    return {200, ratesXml(QStringLiteral("DailyExRates"), date,
                          {{"840", "USD", "1", usd.constData()}, {"978", "EUR", "1", "2 150,5"}, {"826", "GBP", "1", gbp.constData()}})};
}

TDateTime march(int Day) { return dt::encodeDate(2024, 3, Day); }

class NbRates : public reportsfx::ReportsTest
{
protected:
    static void SetUpTestSuite()
    {
        ReportsTest::SetUpTestSuite();
        makeDatabase({&TpdVeltraMessage::staticMetaObject, &TpdVeltraMessageRecipient::staticMetaObject,
                      &TpdVeltraUpdate::staticMetaObject});
    }

    void SetUp() override
    {
        ReportsTest::SetUp();
        useShippedStore();
        // Rates go before the currencies they point to by id, and recipients before their
        // messages. The book is then filled with three currencies, so GBP, KZT and JPY in a reply
        // are unknown to it.
        wipe({"veltra_message_recipient", "veltra_message", "currency_kurs", "currency"});
        usd = currency("USD", 1);
        eur = currency("EUR", 1);
        rub = currency("RUB", 100);
        // Tests commit the settings they change, so these are emptied here: a KursType of "x1"
        // left by one test would make the next import fail. With empty settings the rates get type
        // 1/1 and the requests carry month-first dates.
        for (const char *code : {"SPRSTD_CURRENCY_KURS_LAST_DAT", "SPRSTD_CURRENCY_KURS_MONTHLY_LAST_DAT", "KursKod",
                                 "KursType", "SPRSTD_CURRENCY_KURS_TAG_ON_DATE", "SPRSTD_CURRENCY_KURS_DATE_SEPARATOR",
                                 "SPRSTD_CURRENCY_KURS_DATE_FORMAT", "SPRSTD_CURRENCY_KURS_LONG_DATE_FORMAT"})
            ASSERT_TRUE(SetConstValue(QString::fromLatin1(code), QString()));
        ASSERT_TRUE(SetDateWork(march(10)));
        session->Commit();
        peer.Answer = dailyOf;
    }

    TObjectID currency(const QString &Kod, int Koef)
    {
        // KodDigital is left unset and reads as 0 in the list test, which tells a currency of this
        // fixture from one the import added with its number.
        TpdCurrency c(session);
        c.SetKod(Kod);
        c.SetName(QStringLiteral("Валюта ") + Kod);
        c.SetKoef(Koef);
        c.Save();
        return c.GetID();
    }

    bool run(const QString &Proc, TObjectID NotifyID = 0, const QString &Url = QString())
    {
        TFlowTimerArgs args;
        args.Session = session;
        // A null Url stands for the peer's address, while an empty but non-null one is passed on
        // as it is, which lets a test run a procedure without an address. A NotifyID of 0 means
        // that there is no user to tell of a failure.
        args.URL = Url.isNull() ? peer.url() : Url;
        args.NotifyID = NotifyID;
        return TFlowUpdateFactory::Instance()->RunProc(Proc, args);
    }

    // "USD 09.03.2024 3.09 1 type 1/1" for every stored rate, as another session sees them.
    static QStringList storedRates()
    {
        // A second session sees what has been committed, so rates still in an open transaction of
        // the tested session do not show up here.
        std::unique_ptr<TSDSession> other(open());
        std::unique_ptr<TpdCurrencyKursList> l(TPDListCreate<TpdCurrencyKursList>::All(other.get()));
        QStringList rows;
        for (int i = 0; i < l->Count(); ++i) {
            TpdCurrencyKurs *r = l->Items(i);
            // Ten significant digits without trailing zeros: a rate received as "3.10" reads 3.1.
            // In "type 7/3" the 7 is the rate type's code and the 3 its id.
            rows << QStringLiteral("%1 %2 %3 %4 type %5/%6")
                        .arg(r->CurrencyKod(), dt::dateToStr(r->Dat()))
                        .arg(r->Kurs(), 0, 'g', 10)
                        .arg(r->Koef())
                        .arg(r->KursTypeKod())
                        .arg(r->KursTypeID());
        }
        // Sorted as text, so that the comparison does not depend on the order in which the list
        // loads; the expected rows have to follow the same text order.
        rows.sort();
        other->Disconnect();
        return rows;
    }

    static QString committedConst(const QString &Code)
    {
        // max() makes the query give one row even when the constant is missing; its null then
        // becomes an empty string here.
        return valueOf(QStringLiteral("select max(fvalue) from constants where kod = '%1' and indication = 0").arg(Code)).toString();
    }

    // The internal messages: "title | text | kind | receive date".
    QStringList messages()
    {
        std::unique_ptr<TpdVeltraMessageList> l(TPDListCreate<TpdVeltraMessageList>::All(session));
        QStringList texts;
        for (int i = 0; i < l->Count(); ++i)
            texts << l->Items(i)->Info() + QStringLiteral(" | ") + l->Items(i)->Content() + QStringLiteral(" | ") +
                         QString::number(l->Items(i)->Gtype()) + QStringLiteral(" | ") + dt::dateToStr(l->Items(i)->DatReceive());
        texts.sort();
        return texts;
    }

    QStringList balloons() const
    {
        QStringList texts;
        for (const ScriptedUi::Record &r : ui->records)
            if (r.what == QLatin1String("balloon"))
                texts << r.caption + QStringLiteral(" | ") + r.text;
        return texts;
    }

    TObjectID ann() const { return LoginContext().User->GetID(); }

    // Part of the fixture, so gtest makes a new peer for each test and the list of targets starts
    // empty.
    RatePeer peer;
    TObjectID usd = 0, eur = 0, rub = 0;
};

} // namespace

TEST_F(NbRates, DailyRatesComeForEveryDayFromTheLastImportedOneAndAreNeverFetchedIntoAChange)
{
    // The last imported day is asked for again, so a start of 8 March with the work date of 10
    // March makes three requests: for 8, 9 and 10 March.
    ASSERT_TRUE(SetConstValue(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT"), QStringLiteral("08.03.2024")));
    {
        // A rate somebody keyed in stays as it is.
        TpdCurrencyKurs keyed(session);
        {
            TPDLoadingGuard typed(&keyed);
            keyed.SetCurrencyID(usd);
            keyed.SetKursTypeID(1);
            keyed.SetKursTypeKod(1);
            keyed.SetDat(march(9));
            keyed.SetKurs(9.99);
            keyed.SetKoef(1);
        }
        keyed.SetModified(true);
        keyed.Save();
    }
    session->Commit();
    QStringList progress;
    session->OnProgress = [&](TFWObject *, const QString &Text, int, int Percent, bool &) {
        progress << QStringLiteral("%1 %2%").arg(Text).arg(Percent);
    };

    EXPECT_TRUE(run(QStringLiteral("RunCurrencyRatesImportDailyWorkDat")));
    // The callback refers to a local list, so it must not stay on the session; the second run
    // below then adds nothing to the list either.
    session->OnProgress = nullptr;
    // The percentage counts the rows of the reply, known or not: EUR follows one row of three,
    // hence 33%. USD is missing for 9 March because a rate is already stored, and GBP because it
    // is not in the book. The last entry, with no text and 0%, closes the progress.
    EXPECT_EQ(progress, (QStringList{QStringLiteral("Импорт курсов валют на 03/08/2024. USD Курс 3.08 0%"),
                                     QStringLiteral("Импорт курсов валют на 03/08/2024. EUR Курс 2 150,5 33%"),
                                     QStringLiteral("Импорт курсов валют на 03/09/2024. EUR Курс 2 150,5 33%"),
                                     QStringLiteral("Импорт курсов валют на 03/10/2024. USD Курс 3.10 0%"),
                                     QStringLiteral("Импорт курсов валют на 03/10/2024. EUR Курс 2 150,5 33%"),
                                     QStringLiteral(" 0%")}));
    EXPECT_EQ(peer.targets(), (QStringList{QStringLiteral("/ExRates?ondate=03/08/2024"), QStringLiteral("/ExRates?ondate=03/09/2024"),
                                           QStringLiteral("/ExRates?ondate=03/10/2024")}));
    const QStringList expected{
        QStringLiteral("EUR 08.03.2024 2150.5 1 type 1/1"), QStringLiteral("EUR 09.03.2024 2150.5 1 type 1/1"),
        QStringLiteral("EUR 10.03.2024 2150.5 1 type 1/1"), QStringLiteral("USD 08.03.2024 3.08 1 type 1/1"),
        QStringLiteral("USD 09.03.2024 9.99 1 type 1/1"),   QStringLiteral("USD 10.03.2024 3.1 1 type 1/1")};
    EXPECT_EQ(storedRates(), expected) << "GBP is not in the book; the keyed-in rate of 9 March stays";
    EXPECT_EQ(committedConst(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")), QStringLiteral("10.03.2024"));
    EXPECT_TRUE(balloons().isEmpty());
    EXPECT_EQ(ui->waitDepth, 0);

    // The same day again: the last day is fetched once more and adds nothing.
    EXPECT_TRUE(run(QStringLiteral("RunCurrencyRatesImportDailyWorkDat")));
    EXPECT_EQ(peer.targets().size(), 4);
    EXPECT_EQ(peer.targets().last(), QStringLiteral("/ExRates?ondate=03/10/2024"));
    EXPECT_EQ(storedRates(), expected);
}

TEST_F(NbRates, TheDaysFetchedRunFromTheStateConstantToTheWorkDateOrToday)
{
    const QString today = dt::toDate(dt::today()).toString(QStringLiteral("MM/dd/yyyy"));
    // An empty or unreadable start leaves just the end day to fetch. A start after the end, 11
    // March against 10 March, makes no request, gives false and leaves the constant alone. A
    // LastDatAfter of nullptr stands for today, which no literal can name.
    const struct
    {
        const char *LastDat;
        const char *Proc;
        QStringList Dates;
        bool Result;
        const char *LastDatAfter;
    } cases[] = {
        {"", "RunCurrencyRatesImportDailyWorkDat", {QStringLiteral("03/10/2024")}, true, "10.03.2024"},
        {"не дата", "RunCurrencyRatesImportDailyWorkDat", {QStringLiteral("03/10/2024")}, true, "10.03.2024"},
        {"11.03.2024", "RunCurrencyRatesImportDailyWorkDat", {}, false, "11.03.2024"},
        {"", "RunCurrencyRatesImportDailySystemDat", {today}, true, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 from \"%2\"").arg(QLatin1String(c.Proc), QString::fromUtf8(c.LastDat)).toStdString());
        wipe({"currency_kurs"});
        ASSERT_TRUE(SetConstValue(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT"), QString::fromUtf8(c.LastDat)));
        session->Commit();
        // FormatSettings is shared with the rest of the program, while the service writes dates
        // and decimals in its own way. The values are kept to check that a run leaves them as it
        // found them; otherwise later dates would be read wrongly.
        const QChar decimal = FormatSettings().DecimalSeparator, separator = FormatSettings().DateSeparator;
        const QString shortFormat = FormatSettings().ShortDateFormat;
        // The peer's list grows from case to case, so a case looks only at the targets from this
        // position on.
        const qsizetype before = peer.targets().size();

        EXPECT_EQ(run(QString::fromLatin1(c.Proc)), c.Result);
        QStringList dates;
        for (const QString &t : peer.targets().mid(before))
            dates << queryDate(t);
        EXPECT_EQ(dates, c.Dates);
        EXPECT_EQ(committedConst(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")),
                  c.LastDatAfter ? QString::fromUtf8(c.LastDatAfter) : dt::dateToStr(dt::today()));
        EXPECT_EQ(storedRates().size(), c.Result ? 2 : 0);
        EXPECT_EQ(FormatSettings().DecimalSeparator, decimal);
        EXPECT_EQ(FormatSettings().DateSeparator, separator);
        EXPECT_EQ(FormatSettings().ShortDateFormat, shortFormat);
    }
}

TEST_F(NbRates, TheServicesFormatsAndTheRateTypeComeFromTheSettings)
{
    // The first character of the separator setting, "-" out of "-x", takes the place of the "/" in
    // both date formats. So "yyyy/mm/dd" makes the request ask for 2024-03-10, and "d/m/y" reads
    // the reply's "10-3-24" as 10 March 2024.
    const struct
    {
        const char *Code, *Value;
    } settings[] = {{"KursKod", "7"},
                    {"KursType", "3"},
                    {"SPRSTD_CURRENCY_KURS_TAG_ON_DATE", "?ondate="},
                    {"SPRSTD_CURRENCY_KURS_DATE_SEPARATOR", "-x"},
                    {"SPRSTD_CURRENCY_KURS_DATE_FORMAT", "d/m/y"},
                    {"SPRSTD_CURRENCY_KURS_LONG_DATE_FORMAT", "yyyy/mm/dd"}};
    for (const auto &s : settings)
        ASSERT_TRUE(SetConstValue(QString::fromLatin1(s.Code), QString::fromLatin1(s.Value)));
    session->Commit();
    peer.Answer = [](const QString &) {
        return RatePeer::Reply{200, ratesXml(QStringLiteral("DailyExRates"), QStringLiteral("10-3-24"), {{"840", "USD", "10", "31,5"}})};
    };

    EXPECT_TRUE(run(QStringLiteral("RunCurrencyRatesImportDailyWorkDat")));
    EXPECT_EQ(peer.targets(), QStringList{QStringLiteral("/ExRates?ondate=2024-03-10")});
    // The 10 is the scale from the reply, not the 1 the book has for USD; 7/3 comes from KursKod
    // and KursType.
    EXPECT_EQ(storedRates(), QStringList{QStringLiteral("USD 10.03.2024 31.5 10 type 7/3")});

    ASSERT_TRUE(SetConstValue(QStringLiteral("KursType"), QStringLiteral("x1")));
    session->Commit();
    // A setting that is no whole number is not treated as a refused reply: the error leaves the
    // run as an exception before a request is made, and the wait indicator must be closed on that
    // way too.
    EXPECT_EQ(errorOf([&] { run(QStringLiteral("RunCurrencyRatesImportDailyWorkDat")); }),
              QStringLiteral("'x1' не является целым числом"));
    EXPECT_EQ(peer.targets().size(), 1) << "nothing is fetched";
    EXPECT_EQ(ui->waitDepth, 0);
}

TEST_F(NbRates, ARefusedReplyStoresNothingAndTellsOnlyTheJobsUser)
{
    // A usable reply for 9 March, so that in every case the first day succeeds and the second
    // fails. That shows whether the rates of the earlier day are taken back.
    const QByteArray good = dailyOf(QStringLiteral("/ExRates?ondate=03/09/2024")).Body;
    // The body "404" is a marker that Answer below turns into a reply with that status. Its
    // Message is empty, so this is the case that fails without a message even when a user is
    // given.
    const struct
    {
        const char *Label;
        QByteArray Reply;
        QString Message; // empty: the run ends quietly
    } cases[] = {
        {"no currencies", "<DailyExRates Date=\"03/10/2024\"/>",
         QStringLiteral("Ошибка импорта курсов валют. Курсы на дату 03/10/2024 не найдены")},
        {"another document", "<html><body>Сервис недоступен</body></html>",
         QStringLiteral("Ошибка импорта курсов валют. Курсы на дату 03/10/2024 не найдены")},
        {"not XML", "<DailyExRates Date=\"03/10/2024\"><Currency>",
         QStringLiteral("Ошибка импорта курсов валют. Ошибка разбора XML в строке 1")},
        {"not a number", ratesXml(QStringLiteral("DailyExRates"), QStringLiteral("03/10/2024"), {{"840", "USD", "1", "3,1a"}}),
         QStringLiteral("Ошибка импорта курсов валют. Неверный курс валюты USD на дату 03/10/2024: \"3,1a\"")},
        {"no scale", ratesXml(QStringLiteral("DailyExRates"), QStringLiteral("03/10/2024"), {{"840", "USD", "", "3.1"}}),
         QStringLiteral("Ошибка импорта курсов валют. Неверное количество единиц валюты USD: \"\"")},
        {"a date that is none", ratesXml(QStringLiteral("DailyExRates"), QStringLiteral("13/45/2024"), {{"840", "USD", "1", "3.1"}}),
         QStringLiteral("Ошибка импорта курсов валют. '13/45/2024' не является допустимой датой")},
        {"not found", "404", QString()},
    };
    for (const bool notify : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.Label) + (notify ? ", told to Ann" : ", told to nobody"));
            wipe({"veltra_message_recipient", "veltra_message", "currency_kurs"});
            ASSERT_TRUE(SetConstValue(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT"), QStringLiteral("09.03.2024")));
            session->Commit();
            ui->clear();
            peer.Answer = [&](const QString &Target) {
                if (!Target.endsWith(QLatin1String("03/10/2024")))
                    return RatePeer::Reply{200, good};
                return c.Reply == "404" ? RatePeer::Reply{404, "no"} : RatePeer::Reply{200, c.Reply};
            };

            EXPECT_FALSE(run(QStringLiteral("RunCurrencyRatesImportDailyWorkDat"), notify ? ann() : 0));
            // Whatever the session commits next must not bring them in.
            session->Commit();
            EXPECT_EQ(storedRates(), QStringList()) << "the rates of 9 March go with the failed run";
            // With the constant still at 9 March the next run starts from the same day, so no day
            // is lost by the failure.
            EXPECT_EQ(committedConst(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")), QStringLiteral("09.03.2024"));
            const QStringList told = messages();
            if (!notify || c.Message.isEmpty()) {
                EXPECT_EQ(told, QStringList());
            } else {
                ASSERT_EQ(told.size(), 1);
                // startsWith leaves room for what the XML parser may add after its line number;
                // the kind and the date at the end are checked on their own.
                EXPECT_TRUE(told.first().startsWith(QStringLiteral("Импорт ежедневных курсов валют | ") + c.Message)) << told.first().toStdString();
                EXPECT_TRUE(told.first().endsWith(QLatin1String(" | 1 | 10.03.2024"))) << "received on the up-to date";
            }
            EXPECT_EQ(balloons(), QStringList());
            EXPECT_EQ(ui->waitDepth, 0);
        }
    }
}

TEST_F(NbRates, MonthlyRatesComeForEveryMonthUpToTheCurrentOne)
{
    // The run ends at the current month, so the dates are counted back from it. The constant gets
    // the 15th of the month two months ago, yet the requests must name first days: in May 2024 it
    // would be 15.03.2024, and the run would ask for 03/01, 04/01 and 05/01.
    const TDateTime thisMonth = dt::encodeDate(dt::toDate(dt::today()).year(), dt::toDate(dt::today()).month(), 1);
    const TDateTime start = dt::incMonth(thisMonth, -2);
    ASSERT_TRUE(SetConstValue(QStringLiteral("SPRSTD_CURRENCY_KURS_MONTHLY_LAST_DAT"), dt::dateToStr(start + 14)));
    session->Commit();
    QStringList expectedTargets, expectedRates;
    for (int m = 0; m < 3; ++m) {
        const QDate d = dt::toDate(dt::incMonth(start, m));
        expectedTargets << QStringLiteral("/ExRates?ondate=%1&period=1").arg(d.toString(QStringLiteral("MM/dd/yyyy")));
        // Made from the month to match the peer below: for March 3 + 3 / 100 gives 3.03 here, and
        // "3." with "03" gives the same there.
        expectedRates << QStringLiteral("RUB %1 %2 100 type 1/1").arg(dt::dateToStr(dt::incMonth(start, m))).arg(3 + d.month() / 100.0, 0, 'g', 10);
    }
    peer.Answer = [](const QString &Target) {
        const QString date = queryDate(Target);
        const QByteArray rate = "3." + date.left(2).toLatin1();
        // Codes are compared in upper case; KZT is not in the book.
        return RatePeer::Reply{200, ratesXml(QStringLiteral("MonthlyExRates"), date,
                                             {{"643", "rub", "100", rate.constData()}, {"398", "KZT", "1000", "7.1"}})};
    };

    EXPECT_TRUE(run(QStringLiteral("RunCurrencyRatesImportMonthly"), ann()));
    EXPECT_EQ(peer.targets(), expectedTargets);
    EXPECT_EQ(storedRates(), expectedRates);
    EXPECT_EQ(committedConst(QStringLiteral("SPRSTD_CURRENCY_KURS_MONTHLY_LAST_DAT")), dt::dateToStr(thisMonth));
    EXPECT_EQ(balloons(), QStringList{QStringLiteral("Импорт ежемесячных курсов валют | Курсы на дату ") +
                                      dt::toDate(thisMonth).toString(QStringLiteral("MM/dd/yyyy")) +
                                      QStringLiteral(" успешно загружены.")});

    // Again: the current month once more, nothing new, nothing announced.
    ui->clear();
    EXPECT_TRUE(run(QStringLiteral("RunCurrencyRatesImportMonthly"), ann()));
    EXPECT_EQ(peer.targets().size(), 4);
    EXPECT_EQ(storedRates(), expectedRates);
    EXPECT_EQ(balloons(), QStringList());

    // A start month after the current one fetches nothing.
    ASSERT_TRUE(SetConstValue(QStringLiteral("SPRSTD_CURRENCY_KURS_MONTHLY_LAST_DAT"), dt::dateToStr(dt::incMonth(thisMonth, 1))));
    session->Commit();
    EXPECT_FALSE(run(QStringLiteral("RunCurrencyRatesImportMonthly"), ann()));
    EXPECT_EQ(peer.targets().size(), 4);
}

TEST_F(NbRates, TheCurrencyListAddsOnlyTheCurrenciesTheBookLacks)
{
    peer.Answer = [](const QString &) {
        return RatePeer::Reply{200, ratesXml(QStringLiteral("DailyExRates"), QStringLiteral("03/10/2024"),
                                             {{"840", "USD", "5", "3.1"}, {"826", "GBP", "1", "4.1"}, {"392", "JPY", "100", "2.2"}})};
    };
    const QString url = peer.url() + QStringLiteral("?ondate=03/10/2024");
    const auto book = [this] {
        std::unique_ptr<TSDSession> other(open());
        std::unique_ptr<TpdCurrencyList> l(TPDListCreate<TpdCurrencyList>::All(other.get()));
        QStringList rows;
        for (int i = 0; i < l->Count(); ++i)
            rows << QStringLiteral("%1 %2 %3 %4").arg(l->Items(i)->Kod()).arg(l->Items(i)->KodDigital()).arg(l->Items(i)->Koef()).arg(l->Items(i)->Name());
        rows.sort();
        other->Disconnect();
        return rows;
    };
    // EUR and RUB are not in the reply and stay. USD keeps its number 0 and its scale 1, although
    // the reply says 840 and 5, so known currencies are not updated.
    const QStringList expected{QStringLiteral("EUR 0 1 Валюта EUR"), QStringLiteral("GBP 826 1 Валюта GBP"),
                               QStringLiteral("JPY 392 100 Валюта JPY"), QStringLiteral("RUB 0 100 Валюта RUB"),
                               QStringLiteral("USD 0 1 Валюта USD")};

    EXPECT_TRUE(run(QStringLiteral("RunCurrencyImport"), ann(), url));
    EXPECT_EQ(peer.targets(), QStringList{QStringLiteral("/ExRates?ondate=03/10/2024")}) << "the address as it is";
    EXPECT_EQ(book(), expected) << "USD keeps its own scale";
    EXPECT_TRUE(run(QStringLiteral("RunCurrencyImport"), ann(), url));
    EXPECT_EQ(book(), expected);

    // GBP's reply names no scale: nothing is added, Ann hears why.
    wipe({"currency"});
    // JPY is good and comes before the bad GBP, so a run that stored its currencies one by one
    // would leave JPY in the book.
    peer.Answer = [](const QString &) {
        return RatePeer::Reply{200, ratesXml(QStringLiteral("DailyExRates"), QStringLiteral("03/10/2024"),
                                             {{"392", "JPY", "100", "2.2"}, {"826", "GBP", "x", "4.1"}})};
    };
    EXPECT_FALSE(run(QStringLiteral("RunCurrencyImport"), ann(), url));
    EXPECT_EQ(book(), QStringList());
    peer.Answer = [](const QString &) { return RatePeer::Reply{200, "<DailyExRates Date=\"03/10/2024\"></DailyExRates>"}; };
    EXPECT_FALSE(run(QStringLiteral("RunCurrencyImport"), ann(), url));
    // This import has no range of dates, so its messages carry today's date, while those of the
    // daily rates carry the last day of the range.
    const QString now = QStringLiteral(" | 1 | ") + dt::dateToStr(dt::today());
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Загрузка справочника валют | Ошибка загрузки справочника валют. "
                                                      "Коды валют не найдены") + now,
                                       QStringLiteral("Загрузка справочника валют | Ошибка загрузки справочника валют. "
                                                      "Неверное количество единиц валюты GBP: \"x\"") + now}));
    EXPECT_EQ(ui->waitDepth, 0);
}

TEST_F(NbRates, ProceduresWithoutAnAddressDoNothingAndPlainHttpToAnotherHostIsRefused)
{
    for (const char *proc : {"RunCurrencyRatesImportDailyWorkDat", "RunCurrencyRatesImportDailySystemDat",
                             "RunCurrencyRatesImportMonthly", "RunCurrencyImport"}) {
        SCOPED_TRACE(proc);
        // QStringLiteral("") is empty but not null, so run() does not put in the peer's address.
        // The procedure gives false and leaves no message, although a user is named.
        EXPECT_FALSE(run(QString::fromLatin1(proc), ann(), QStringLiteral("")));
        EXPECT_EQ(errorOf([&] { run(QString::fromLatin1(proc), ann(), QStringLiteral("http://nbrb.example/Services")); }),
                  QStringLiteral("Адрес http://nbrb.example/Services не защищен: данные принимаются только по https"));
    }
    EXPECT_TRUE(peer.targets().isEmpty());
    EXPECT_TRUE(storedRates().isEmpty());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(NbRates, ASchedulerJobImportsTheRatesAndRecordsItsRun)
{
    ASSERT_TRUE(SetConstValue(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT"), QStringLiteral("09.03.2024")));
    // An administrator's job, as the scheduler finds it.
    wipe({"veltra_update"});
    // The name column holds the procedure to run, and user_message the user to be told. The row is
    // committed before the job is loaded by its id.
    exec(QStringLiteral("insert into veltra_update (veltra_update_id, name, name_rus, url, user_message) "
                        "values (7001, 'RunCurrencyRatesImportDailyWorkDat', 'Курсы валют', '%1', 'Ann')")
             .arg(peer.url()));
    session->Commit();
    std::unique_ptr<TpdVeltraUpdate> job(TPDObject::CreateById<TpdVeltraUpdate>(session, 7001));

    EXPECT_TRUE(job->Run());
    // The range is 9 and 10 March, so two requests; USD and EUR on both days make the 4 rates.
    EXPECT_EQ(peer.targets().size(), 2);
    EXPECT_EQ(storedRates().size(), 4);
    EXPECT_EQ(committedConst(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")), QStringLiteral("10.03.2024"));
    EXPECT_FALSE(valueOf(QStringLiteral("select date_done from veltra_update where veltra_update_id = %1").arg(job->GetID())).isNull());
}
