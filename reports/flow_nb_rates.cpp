/*
 * Imports exchange rates and missing currencies from an XML service into the database. The daily
 * and monthly procedures read the settings, check the address, list the request dates and describe
 * their differences in a RatesRun; importRates then loads, parses and stores date by date. Its
 * Done callback, which moves the state constant, runs only after the last date has been handled.
 * The currency import shares the loading and parsing helpers but has its own loop. All of them do
 * their database work inside oneTransaction, so a run that fails leaves none of its rates or
 * currencies behind.
 */
#include "flow_nb_rates.h"
#include "conventions.h"
#include "flow_exchange_procs.h"
#include "flow_service.h"
#include "fw_xml.h"
#include "refbooks_constants.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_currency_kurs.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDomDocument>
#include <cmath>
#include <functional>
#include <memory>

namespace {

const QString kDailyTitle = QStringLiteral("Импорт ежедневных курсов валют");
const QString kMonthlyTitle = QStringLiteral("Импорт ежемесячных курсов валют");
const QString kCurrencyTitle = QStringLiteral("Загрузка справочника валют");
const QString kRatesError = QStringLiteral("Ошибка импорта курсов валют. ");
// The state constants: the daily one receives the end date of the run, the monthly one the first
// day of the month of the last reply.
const QString kLastDat = QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT");
const QString kMonthlyLastDat = QStringLiteral("SPRSTD_CURRENCY_KURS_MONTHLY_LAST_DAT");

// An empty stored value counts as not set, so a setting cannot be blanked on purpose: the default
// comes back.
QString setting(const QString &Code, const QString &Default)
{
    const QString v = GetUserConstValueOrCommon(Code);
    return v.isEmpty() ? Default : v;
}

// The default goes through the same text conversion as a stored value. A stored " 5 " reads as 5,
// but a value of blanks only is not empty for setting() and raises here.
int wholeSetting(const QString &Code, int Default)
{
    const QString v = setting(Code, QString::number(Default)).trimmed();
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok)
        raiseError(QStringLiteral("'%1' не является целым числом").arg(v));
    return n;
}

// The settings are read once per run, so every request and reply of the run is handled by the same
// tags and formats. LongDateFormat writes the dates of requests, DateFormat reads those of
// replies.
struct RateSettings
{
    int KursKod = 1;
    TObjectID KursType = 1;
    QString OnDate, DailyRoot, MonthlyRoot, RateTag, ScaleTag;
    QChar Separator;
    QString DateFormat, LongDateFormat;

    // Raises the conversion error when a rate-type setting is no whole number.
    static RateSettings read()
    {
        RateSettings s;
        s.KursKod = wholeSetting(QStringLiteral("KursKod"), 1);
        s.KursType = wholeSetting(QStringLiteral("KursType"), 1);
        s.OnDate = setting(QStringLiteral("SPRSTD_CURRENCY_KURS_TAG_ON_DATE"), QStringLiteral("?ondate="));
        s.DailyRoot = setting(QStringLiteral("SPRSTD_CURRENCY_KURS_TAG_ROOT"), QStringLiteral("/DailyExRates"));
        s.MonthlyRoot = setting(QStringLiteral("SPRSTD_CURRENCY_KURS_MONTHLY_TAG_ROOT"), QStringLiteral("/MonthlyExRates"));
        s.RateTag = setting(QStringLiteral("SPRSTD_CURRENCY_KURS_TAG_RATE"), QStringLiteral("Rate"));
        s.ScaleTag = setting(QStringLiteral("SPRSTD_CURRENCY_KURS_TAG_SCALE"), QStringLiteral("Scale"));
        // at(0) needs a non-empty text; setting() guarantees it because the default is not empty.
        // Further characters are ignored.
        s.Separator = setting(QStringLiteral("SPRSTD_CURRENCY_KURS_DATE_SEPARATOR"), QStringLiteral("/")).at(0);
        s.DateFormat = setting(QStringLiteral("SPRSTD_CURRENCY_KURS_DATE_FORMAT"), QStringLiteral("m/d/y"));
        s.LongDateFormat = setting(QStringLiteral("SPRSTD_CURRENCY_KURS_LONG_DATE_FORMAT"), QStringLiteral("mm/dd/yyyy"));
        return s;
    }

    // The date as the service's requests write it.
    QString requestDate(TDateTime Date) const
    {
        // The separator is set because "/" in a format stands for the current date separator. With
        // the default settings 5 March 2024 becomes "03/05/2024". The saver restores the program's
        // settings on return.
        TFormatSettingsSaver keep;
        FormatSettings().DateSeparator = Separator;
        return FormatDateTime(LongDateFormat, Date);
    }

    // A date of a reply, in the service's short date format.
    bool replyDate(const QString &Text, TDateTime &Date) const
    {
        // With the default "m/d/y" the text "3/5/2024" is 5 March, whatever order of day and month
        // the program itself uses.
        TFormatSettingsSaver keep;
        FormatSettings().DateSeparator = Separator;
        FormatSettings().ShortDateFormat = DateFormat;
        return TryStrToDate(Text, Date);
    }
};

// The rates and the currency list are data the program acts on: they come
// only over https, or over plain http from this machine.
void requireSecure(const QString &Url)
{
    if (!IsSecureOrLocalUrl(Url))
        raiseError(QStringLiteral("Адрес %1 не защищен: данные принимаются только по https").arg(Url));
}

// The body of Url; false when it cannot be loaded.
bool load(const QString &Url, QByteArray &Body)
{
    // An abort must leave as an abort, so its handler stands first; otherwise it could be taken
    // for a page that did not load. Other program errors become false, which ends the run without
    // a message.
    try {
        Body = HttpGet(Url);
        return true;
    } catch (const EAbort &) {
        throw;
    } catch (const EVeltraError &) {
        return false;
    }
}

QDomDocument parse(const QByteArray &Body)
{
    QDomDocument doc;
    QString reason;
    int line = 0, column = 0;
    // A body that arrived but is not well-formed XML is an error with its position, which the
    // job's user can be told about, unlike a failed load.
    if (!doc.setContent(Body, &reason, &line, &column))
        raiseError(QStringLiteral("Ошибка разбора XML в строке %1, позиция %2: %3").arg(line).arg(column).arg(reason));
    return doc;
}

// The elements a path of element names ("/DailyExRates") selects.
QList<QDomElement> elementsAt(const QDomDocument &Doc, const QString &Path)
{
    // Each step replaces the current nodes by their children of that name, so several matching
    // branches are all followed. "/DailyExRates" is one step from the document to its root
    // element. An empty path leaves only the document, which is no element, and so finds nothing.
    QList<QDomNode> nodes{Doc};
    for (const QString &step : Path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString name = step.trimmed();
        QList<QDomNode> next;
        for (const QDomNode &n : std::as_const(nodes))
            for (QDomElement c = n.firstChildElement(name); !c.isNull(); c = c.nextSiblingElement(name))
                next << c;
        nodes = next;
    }
    QList<QDomElement> found;
    for (const QDomNode &n : std::as_const(nodes))
        if (n.isElement())
            found << n.toElement();
    return found;
}

// Text and comments between the elements are passed over. Names are not checked: callers treat
// each child element as a currency.
QList<QDomElement> childElements(const QDomElement &E)
{
    QList<QDomElement> children;
    for (QDomElement c = E.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        children << c;
    return children;
}

// A rate: blanks dropped, "." or "," before the decimals. A rate that is no
// number, or not above 0, would turn every amount in the currency into
// nonsense: the reply is refused.
double rateOf(const QDomElement &Currency, const RateSettings &S, const QString &Code, const QString &DateText)
{
    const QString text = XmlStripBlanks(XmlGetElementText(Currency, S.RateTag));
    double rate = 0;
    // The finite test is needed beside the last one: infinity is above 0, and a comparison with
    // NaN is false, so both would get past "rate <= 0".
    if (!TryStrToFloat(text, rate) || !std::isfinite(rate) || rate <= 0)
        raiseError(QStringLiteral("Неверный курс валюты %1 на дату %2: \"%3\"").arg(Code, DateText, text.left(50)));
    return rate;
}

// The units a rate is for: a whole number above 0.
int scaleOf(const QDomElement &Currency, const QString &Tag, const QString &Code)
{
    const QString text = XmlStripBlanks(XmlGetElementText(Currency, Tag));
    bool ok = false;
    const int scale = text.toInt(&ok);
    // toInt takes whole numbers only, so "100" passes while "1.0" and an empty text are refused.
    if (!ok || scale <= 0)
        raiseError(QStringLiteral("Неверное количество единиц валюты %1: \"%2\"").arg(Code, text.left(50)));
    return scale;
}

// One rate of a currency, type and date, written as the service gives it.
void storeRate(TDMSession *Session, const RateSettings &S, TObjectID CurrencyID, TDateTime Dat, double Kurs, int Koef)
{
    std::unique_ptr<TpdCurrencyKurs> r(new TpdCurrencyKurs(Session));
    {
        // The rate type and its code are the settings' own: the lookups a
        // user's edit triggers must not replace them.
        TPDLoadingGuard loading(r.get());
        r->SetCurrencyID(CurrencyID);
        r->SetKursTypeID(S.KursType);
        r->SetKursTypeKod(S.KursKod);
        r->SetDat(Dat);
        r->SetKurs(Kurs);
        r->SetKoef(Koef);
    }
    // Set by hand because the values went in under the loading guard, which has ended by now.
    r->SetModified(true);
    r->Save();
}

// Looks by rate type, currency and day only. A stored rate counts as present even when its value
// or units differ from the reply, which is what keeps stored rates unchanged.
bool rateExists(TDMSession *Session, const RateSettings &S, TpdCurrency *Currency, TDateTime Dat)
{
    std::unique_ptr<TpdCurrencyKursList> l(TpdCurrencyKursList::CreateByCurrencyTypeDat(Session, S.KursType, Currency, Dat));
    return l->Count() > 0;
}

// What differs between a daily and a monthly run. A pointer returned by Find still belongs to the
// procedure that set Find up, and may last only until the next call, so importRates uses it at
// once and does not keep it.
struct RatesRun
{
    QString Title, Root;
    bool Monthly = false;
    TDateTime ReceiveDate = 0;
    QList<TDateTime> Dates;
    // The currency of a code, or null when the book has none.
    std::function<TpdCurrency *(const QString &Code)> Find;
    // After the last request date: whether a currency of the book was found,
    // how many rates were added, and the date of the last reply.
    std::function<void(bool Found, int Added, TDateTime LastDat, const QString &LastDatText)> Done;
};

// Runs Work as one transaction: committed when it succeeds, rolled back when
// a request could not be loaded (Work answers false) or the run failed; a
// failure is told to the job's user or group only, and that message is kept.
template <class F>
bool oneTransaction(TFlowTimerArgs &Args, const QString &Title, const QString &ErrorPrefix, TDateTime ReceiveDate, F &&Work)
{
    TDMSession *session = Args.Session;
    try {
        if (!Work()) {
            // No message here: a request that did not load only makes the run answer false.
            session->Rollback();
            return false;
        }
        session->Commit();
        return true;
    } catch (const EAbort &) {
        session->Rollback();
        throw;
    } catch (const EVeltraError &e) {
        // The order matters. The rollback removes what the failed run stored; the message is saved
        // after it in the same session, and the commit then keeps the message alone. Telling first
        // would lose the message with the rates.
        session->Rollback();
        // With NotifyID 0 ExchangeTell would show a balloon, so it is not called and the failure
        // shows only in the result.
        if (Args.NotifyID != 0)
            ExchangeTell(Args, Title, ErrorPrefix + e.message(), false, ReceiveDate);
        session->Commit();
        return false;
    }
}

// Fetches every request date of Run and stores the rates that are not there
// yet. False when a request could not be loaded: the rates of the earlier
// dates go too, the state constant has not moved and the next run fetches
// them again.
bool importRates(TFlowTimerArgs &Args, const RateSettings &S, const RatesRun &Run)
{
    TDMSession *session = Args.Session;
    bool found = false;
    int added = 0;
    TDateTime lastDat = 0;
    QString lastDatText;
    {
        // The guard lives in this inner block so that the wait window is gone before Done runs; an
        // early return or an error ends it too.
        TExchangeProgress progress(session);
        for (TDateTime date : Run.Dates) {
            const QString dateText = S.requestDate(date);
            // With the default settings a monthly request for 1 March 2024 is the job's URL
            // followed by "?ondate=03/01/2024&period=1".
            const QString url = Args.URL + S.OnDate + dateText + (Run.Monthly ? QStringLiteral("&period=1") : QString());
            QByteArray body;
            if (!load(url, body))
                return false;
            const QDomDocument doc = parse(body);
            const QList<QDomElement> roots = elementsAt(doc, Run.Root);
            if (roots.isEmpty())
                raiseError(QStringLiteral("Курсы на дату %1 не найдены").arg(dateText));
            for (const QDomElement &root : roots) {
                // Rates are stored under the date the reply states, not the one requested. If the
                // service answers with an earlier day, its rates go to that day, and those already
                // there are skipped.
                const QString datText = XmlGetAttribute(root, QStringLiteral("Date"));
                TDateTime dat = 0;
                if (!S.replyDate(datText, dat))
                    raiseError(QStringLiteral("'%1' не является допустимой датой").arg(datText.left(50)));
                // Rates are kept per day, whatever time a reply adds.
                dat = std::floor(dat);
                const QList<QDomElement> currencies = childElements(root);
                if (currencies.isEmpty())
                    raiseError(QStringLiteral("Курсы на дату %1 не найдены").arg(dateText));
                // Overwritten by each root element, so Done gets the date of the last one handled.
                lastDat = dat;
                lastDatText = datText;
                for (int i = 0; i < currencies.size(); ++i) {
                    const QDomElement &e = currencies.at(i);
                    const QString code = XmlGetElementText(e, QStringLiteral("CharCode"));
                    TpdCurrency *currency = Run.Find(code);
                    // Unknown currencies are left out before their rate is read, so a bad value in
                    // one of them does not stop the run.
                    if (!currency)
                        continue;
                    // Set before the check for a stored rate: a daily run that finds everything
                    // present still counts as successful and moves its constant.
                    found = true;
                    if (rateExists(session, S, currency, dat))
                        continue;
                    // Both values are checked before anything is stored. An error here rolls back
                    // the whole run, including earlier dates.
                    const double rate = rateOf(e, S, code, dateText);
                    const int scale = scaleOf(e, S.ScaleTag, code);
                    // The index is that of the currency within this reply: the sixth of ten (i =
                    // 5) shows 50 per cent, and each reply starts from 0 again.
                    progress.Progress(QStringLiteral("Импорт курсов валют на ") + datText + QStringLiteral(". ") + code +
                                          QStringLiteral(" Курс ") + XmlGetElementText(e, S.RateTag),
                                      i, int(currencies.size()));
                    storeRate(session, S, currency->GetID(), dat, rate, scale);
                    ++added;
                }
            }
        }
    }
    // Reached only when every date was loaded and read; a failed load or an error leaves the state
    // constant where it was.
    Run.Done(found, added, lastDat, lastDatText);
    return true;
}

// An empty or unreadable constant gives Default, so a first run starts at its own end date and
// fetches one day or month, not a history.
TDateTime dateConst(const QString &Code, TDateTime Default)
{
    TDateTime d = 0;
    return dt::tryStrToDate(GetConstValue(Code).trimmed(), d) ? std::floor(d) : Default;
}

TDateTime firstOfMonth(TDateTime Date)
{
    int y = 0, m = 0, d = 0;
    dt::decodeDate(Date, y, m, d);
    return dt::encodeDate(y, m, 1);
}

// Writes only when the text changes, so a repeated run over the same dates leaves the constant
// untouched.
void setDateConst(const QString &Code, TDateTime Date)
{
    const QString text = dt::dateToStr(Date);
    if (GetConstValue(Code) != text)
        SetConstValue(Code, text);
}

} // namespace

bool ImportDailyRates(TFlowTimerArgs &Args, TDateTime UpTo)
{
    if (Args.URL.isEmpty())
        return false;
    // The settings and the address are checked before oneTransaction starts, so an error here
    // reaches the caller instead of becoming a message to the job's user.
    const RateSettings s = RateSettings::read();
    requireSecure(Args.URL);
    // The time of day is dropped so that the loop below compares whole days.
    const TDateTime upTo = std::floor(UpTo);
    RatesRun run;
    run.Title = kDailyTitle;
    run.Root = s.DailyRoot;
    run.ReceiveDate = upTo;
    // A constant of 3 March and an end date of 5 March give the 3rd, 4th and 5th. A constant later
    // than upTo gives no dates, and the run ends with false.
    for (TDateTime d = dateConst(kLastDat, upTo); d <= upTo; d += 1)
        run.Dates << d;
    if (run.Dates.isEmpty())
        return false;
    // The whole currency book is loaded once and searched in memory for each code of each reply.
    // The list owns the currencies Find returns, so it has to outlive the import below.
    std::unique_ptr<TpdCurrencyList> all(TPDListCreate<TpdCurrencyList>::All(Args.Session));
    run.Find = [&all](const QString &Code) -> TpdCurrency * {
        for (int i = 0; i < all->Count(); ++i)
            if (all->Items(i)->Kod() == Code)
                return all->Items(i);
        return nullptr;
    };
    run.Done = [upTo](bool Found, int, TDateTime LastDat, const QString &) {
        // The constant moves to the end date even if no rate was new. If no currency of the
        // replies is in the book it stays, and the next run asks for the same days again.
        if (Found && LastDat > 0)
            setDateConst(kLastDat, upTo);
    };
    return oneTransaction(Args, run.Title, kRatesError, run.ReceiveDate,
                          [&] { return importRates(Args, s, run); });
}

bool RunCurrencyRatesImportDailyWorkDat(TFlowTimerArgs &Args) { return ImportDailyRates(Args, GetDateWork()); }

bool RunCurrencyRatesImportDailySystemDat(TFlowTimerArgs &Args) { return ImportDailyRates(Args, dt::today()); }

bool RunCurrencyRatesImportMonthly(TFlowTimerArgs &Args)
{
    if (Args.URL.isEmpty())
        return false;
    const RateSettings s = RateSettings::read();
    requireSecure(Args.URL);
    const TDateTime today = dt::today();
    RatesRun run;
    run.Title = kMonthlyTitle;
    run.Root = s.MonthlyRoot;
    run.Monthly = true;
    run.ReceiveDate = today;
    const TDateTime last = firstOfMonth(today);
    // Both ends are first days of a month, so stepping by a month keeps the day at 1. A constant
    // of 15 January and a current date of 10 March give 1 January, 1 February and 1 March.
    for (TDateTime d = firstOfMonth(dateConst(kMonthlyLastDat, today)); d <= last; d = dt::incMonth(d, 1))
        run.Dates << d;
    if (run.Dates.isEmpty())
        return false;
    std::unique_ptr<TpdCurrency> current;
    // Looks up one code at a time. CreateByKod gives an object for an unknown code too, so HasID
    // decides; the object is replaced at the next call.
    run.Find = [&Args, &current](const QString &Code) -> TpdCurrency * {
        current.reset(TpdCurrency::CreateByKod(Args.Session, Code));
        return current->HasID() ? current.get() : nullptr;
    };
    const TObjectID notify = Args.NotifyID;
    run.Done = [notify](bool, int Added, TDateTime LastDat, const QString &LastDatText) {
        // Unlike the daily run, one that adds nothing leaves the constant alone, so the next run
        // asks for the same months again.
        if (Added == 0)
            return;
        // The month comes from the last reply, not from today, so the constant does not pass what
        // the service has delivered.
        setDateConst(kMonthlyLastDat, firstOfMonth(LastDat));
        if (notify != 0)
            ShowTrayBalloon(kMonthlyTitle, QStringLiteral("Курсы на дату ") + LastDatText + QStringLiteral(" успешно загружены."),
                            BalloonKind::Info);
    };
    return oneTransaction(Args, run.Title, kRatesError, run.ReceiveDate,
                          [&] { return importRates(Args, s, run); });
}

bool RunCurrencyImport(TFlowTimerArgs &Args)
{
    if (Args.URL.isEmpty())
        return false;
    requireSecure(Args.URL);
    return oneTransaction(Args, kCurrencyTitle, QStringLiteral("Ошибка загрузки справочника валют. "), dt::now(), [&] {
        TExchangeProgress progress(Args.Session);
        QByteArray body;
        if (!load(Args.URL, body))
            return false;
        const QDomDocument doc = parse(body);
        // The root element is fixed here, while the name of the units element follows the same
        // setting as the rate import.
        const QList<QDomElement> roots = elementsAt(doc, QStringLiteral("/DailyExRates"));
        if (roots.isEmpty())
            raiseError(QStringLiteral("Коды валют не найдены"));
        const QString scaleTag = setting(QStringLiteral("SPRSTD_CURRENCY_KURS_TAG_SCALE"), QStringLiteral("Scale"));
        for (const QDomElement &root : roots) {
            const QList<QDomElement> currencies = childElements(root);
            if (currencies.isEmpty())
                raiseError(QStringLiteral("Коды валют не найдены"));
            for (const QDomElement &e : currencies) {
                const QString code = XmlGetElementText(e, QStringLiteral("CharCode")).trimmed();
                // One entry without a code refuses the whole list, and currencies added before it
                // are rolled back as well.
                if (code.isEmpty())
                    raiseError(QStringLiteral("Не указан код валюты %1").arg(XmlGetElementText(e, QStringLiteral("Name")).left(100)));
                std::unique_ptr<TpdCurrency> c(TpdCurrency::CreateByKod(Args.Session, code));
                // A currency with an ID is already in the book and is skipped before its other
                // fields are read. Otherwise the same blank object is filled in and saved as the
                // new currency.
                if (c->HasID())
                    continue;
                c->SetKod(code);
                c->SetKodDigital(int(XmlGetElementInt(e, QStringLiteral("NumCode"))));
                // Raises when the units are not a whole number above 0, so the currency is not
                // saved.
                c->SetKoef(scaleOf(e, scaleTag, code));
                c->SetName(XmlGetElementText(e, QStringLiteral("Name")));
                c->Save();
            }
        }
        return true;
    });
}
