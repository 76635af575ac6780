/*
 * Turns amounts into Russian or English words, rounds them, builds SQL conditions for periods and
 * offers these routines to report scripts through one dispatcher. PSumToText rounds once with
 * fwRoundTo, lets NumToWords cut the whole part into triads for TriadToWords, and picks the
 * currency words by AmountForm. Dates are formatted by the main session, which must be set before
 * the script date functions are called; the period filters manage without one.
 * RegisterFunctionsModule hands the script engine declarations whose argument order must match the
 * indexes read in TFunctionsCallMethod.
 */
#include "fw_functions.h"
#include "conventions.h"
#include "fs_script.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "veltra_error.h"
#include <cmath>
#include <iterator>

namespace {

const char *const kModuleName = "TFunctions";

// Row 0 is Russian and row 1 English, matching lang in TriadToWords. The digit tables have no
// entry for zero, so digit d is read at d - 1.
const char *const kHundreds[2][9] = {
    {"сто ", "двести ", "триста ", "четыреста ", "пятьсот ", "шестьсот ", "семьсот ", "восемьсот ", "девятьсот "},
    {"one hundred ", "two hundred ", "three hundred ", "four hundred ", "five hundred ", "six hundred ",
     "seven hundred ", "eight hundred ", "nine hundred "}};
const char *const kUnitsMasculine[9] = {"один ", "два ", "три ", "четыре ", "пять ", "шесть ", "семь ", "восемь ", "девять "};
// Differs from the masculine table only in one and two, the Russian numerals here that change with
// gender.
const char *const kUnitsFeminine[9] = {"одна ", "две ", "три ", "четыре ", "пять ", "шесть ", "семь ", "восемь ", "девять "};
const char *const kUnitsEnglish[9] = {"one ", "two ", "three ", "four ", "five ", "six ", "seven ", "eight ", "nine "};
const char *const kTeens[2][9] = {
    {"одиннадцать ", "двенадцать ", "тринадцать ", "четырнадцать ", "пятнадцать ", "шестнадцать ", "семнадцать ",
     "восемнадцать ", "девятнадцать "},
    {"eleven ", "twelve ", "thirteen ", "fourteen ", "fifteen ", "sixteen ", "seventeen ", "eighteen ", "nineteen "}};
const char *const kTens[2][8] = {
    {"двадцать ", "тридцать ", "сорок ", "пятьдесят ", "шестьдесят ", "семьдесят ", "восемьдесят ", "девяносто "},
    {"twenty ", "thirty ", "forty ", "fifty ", "sixty ", "seventy ", "eighty ", "ninety "}};
// Group words by form 1, 2, 3 for thousands, millions, milliards, trillions.
const char *const kGroupWords[4][3] = {
    {"тысяча ", "тысячи ", "тысяч "},
    {"миллион ", "миллиона ", "миллионов "},
    {"миллиард ", "миллиарда ", "миллиардов "},
    {"триллион ", "триллиона ", "триллионов "}};
const char *const kGroupWordsEnglish[4] = {"thousand ", "million ", "milliard ", "trillion "};

QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

// Falls back to the plain date text without a session, unlike DateToStrSession, which raises an
// error.
QString sqlDate(TDateTime d)
{
    if (TDMSession *s = MainSession())
        return s->FormatSQLDate(d);
    return dt::dateToStr(d);
}

} // namespace

// Looks at the last two digits because 11 to 14 break the rule of the last digit: 21 gives 1 and
// 22 gives 2, but 111 and 112 give 5. Zero gives 5 as well.
int AmountForm(qint64 n)
{
    const qint64 last = n % 10, lastTwo = n % 100;
    if (last == 1 && lastTwo != 11)
        return 1;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return 2;
    return 5;
}

// Works on the absolute value and puts the sign back at the end, so -2.5 and 2.5 round to the same
// distance from zero. With Digits 0, 2.4999995 leaves a rest of about 49999.95 and becomes 3,
// while 2.4999 leaves about 49990 and becomes 2.
double fwRoundTo(int Digits, double Value)
{
    if (Value == 0)
        return 0;
    // Every amount of every loaded row passes here: the powers of ten that
    // are exact doubles come from a table (pow gives the same values).
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Negative Digits and those above 22 are not in the table and go to pow; Digits = -2 rounds to
    // hundreds.
    const double power = Digits >= 0 && Digits < int(std::size(kPowers)) ? kPowers[Digits] : std::pow(10.0, Digits);
    const double scaled = std::fabs(Value) * power;
    const double whole = std::trunc(scaled);
    // The rest in units of 1e-5, rounded half to even, reaches 50000 exactly
    // when it is at least 49999.5. Compared as it is: nearbyint saves and
    // restores the floating-point environment, which is slow.
    const double rest = (scaled - whole) * 100000.0;
    const double r = (rest >= 49999.5 ? whole + 1 : whole) / power;
    return Value < 0 ? -r : r;
}

// Takes the hundreds first, then the remainder as one of four cases: 1 to 9, 10, 11 to 19, or tens
// with an optional unit. A Value of 0 adds no numeral but would still get the group word, so
// NumToWords skips empty triads.
QString TriadToWords(int Value, int Group, bool NoGroupWord, bool English)
{
    QString r;
    const int lang = English ? 1 : 0;
    if (Value < 0 || Value > 999)
        raiseError(QStringLiteral("TriadToWords: value %1 out of range").arg(Value));
    const int h = Value / 100;
    if (h > 0) {
        r += u8(kHundreds[lang][h - 1]);
        Value %= 100;
    }
    // The Russian word for thousand is feminine, so 2000 needs the feminine "две", while 2 million
    // takes the masculine "два". Without a group word the feminine is used for whatever Group is
    // passed.
    const bool feminine = Group == 2 || NoGroupWord;
    auto unit = [&](int u) {
        return u8(English ? kUnitsEnglish[u - 1] : (feminine ? kUnitsFeminine[u - 1] : kUnitsMasculine[u - 1]));
    };
    // Form 3 stays for everything that does not end in a unit from 1 to 9: bare hundreds, 10, 11
    // to 19 and round tens. So 21 gives "двадцать одна тысяча", but 11 gives "одиннадцать тысяч".
    int form = 3;
    if (Value >= 1 && Value <= 9) {
        r += unit(Value);
        form = Value == 1 ? 1 : (Value <= 4 ? 2 : 3);
    } else if (Value == 10) {
        r += English ? QStringLiteral("ten ") : u8("десять ");
    } else if (Value >= 11 && Value <= 19) {
        r += u8(kTeens[lang][Value - 11]);
    } else if (Value >= 20) {
        // The table starts at twenty, hence the - 2: for 47 the index is 2, "сорок ", and the unit
        // 7 follows.
        r += u8(kTens[lang][Value / 10 - 2]);
        const int u = Value % 10;
        if (u > 0) {
            r += unit(u);
            form = u == 1 ? 1 : (u <= 4 ? 2 : 3);
        }
    }
    // Group 1 has no word of its own, and the tables start at thousands, hence Group - 2. English
    // uses one form for all numbers.
    if (!NoGroupWord && Group >= 2 && Group <= 5)
        r += English ? u8(kGroupWordsEnglish[Group - 2]) : u8(kGroupWords[Group - 2][form - 1]);
    return r;
}

QString NumToWords(bool English, qint64 Value)
{
    if (Value <= 0)
        return QString();
    // Five triads hold 15 digits. A larger number would lose its leading digits in the % 1000
    // below, so it is refused.
    if (Value >= 1000000000000000LL)
        raiseError(QStringLiteral("Число %1 слишком велико для записи прописью").arg(Value));
    QString r;
    // Starts at 10^12, the divisor of group 5, and drops by 1000 with each group. For 1234 the
    // first three triads are 0, group 2 yields 1 ("одна тысяча ") and group 1 yields 234 ("двести
    // тридцать четыре ").
    qint64 divisor = 1000000000000LL;
    for (int group = 5; group >= 1; --group) {
        const int triad = int((Value / divisor) % 1000);
        if (triad != 0)
            r += TriadToWords(triad, group, false, English);
        divisor /= 1000;
    }
    return r;
}

// Builds the text from left to right: a blank or bracket, the whole part in words, its currency
// word, then Delimiter and the fraction in digits. Negative and non-finite amounts give an empty
// text, and so does zero unless ShowZero is set.
QString PSumToText(double PSum, int RoundTo, const QString &Inword1, const QString &Inword3, const QString &Inword5,
                   const QString &Inword1_100, const QString &Inword3_100, const QString &Inword5_100, bool Bracket,
                   bool English, const QString &Delimiter, bool ShowZero)
{
    if (!std::isfinite(PSum))
        return QString();
    // Everything below reads the rounded value, so a carry reaches the whole part too: 1.999 at
    // two digits becomes 2.00, giving whole 2 and fraction 0 instead of 1 and 100.
    const double rounded = fwRoundTo(RoundTo, PSum);
    if (!(rounded > 0 || (ShowZero && rounded >= 0)))
        return QString();
    QString result = Bracket ? QStringLiteral("(") : QStringLiteral(" ");
    const QString close = Bracket ? QStringLiteral(") ") : QString();
    const double wholePart = std::trunc(rounded);
    // Must come before the cast, because converting a double outside the range of qint64 is
    // undefined. The limit is the one NumToWords keeps.
    if (wholePart >= 1e15)
        raiseError(QStringLiteral("Число %1 слишком велико для записи прописью").arg(wholePart, 0, 'f', 0));
    const qint64 whole = qint64(wholePart);
    const int form = AmountForm(whole);
    result += NumToWords(English, whole) + close;
    if (!English)
        result += form == 1 ? Inword1 : (form == 2 ? Inword3 : Inword5);
    // NumToWords returns nothing for 0, so the digit is put in front here.
    if (ShowZero && rounded == 0)
        result.prepend(QStringLiteral("0 "));
    if (RoundTo > 0) {
        const double scale = std::pow(10.0, RoundTo);
        // The subtraction is not exact in binary: 1234.56 - 1234 times 100 comes out slightly
        // below 56, and llround restores 56 where a plain cast would give 55.
        const qint64 k = qint64(std::llround((rounded - wholePart) * scale));
        result += Delimiter;
        const int kForm = AmountForm(k);
        if (!English) {
            // A zero fraction shows as "00" with the form used after zero, and only under
            // ShowZero; otherwise nothing follows Delimiter.
            if (ShowZero && k == 0)
                result += QStringLiteral("0") + QStringLiteral("0 ") + Inword5_100;
            else if (k != 0)
                result += QString::number(k) + QLatin1Char(' ')
                    + (kForm == 1 ? Inword1_100 : (kForm == 2 ? Inword3_100 : Inword5_100));
        } else if (k != 0) {
            result += QString::number(k);
        }
    }
    // Index 1 is the first character after the leading blank or bracket. When "0 " was put in
    // front, index 1 is a blank and stays as it is.
    if (result.size() > 2)
        result[1] = result.at(1).toUpper();
    return result;
}

QString GetMonth(int MonthNum, bool Genitive)
{
    // Both cases begin with a capital letter here ("Января").
    QString name = MonthName(MonthNum, Genitive);
    // An empty name, as for a month outside 1 to 12, has no first character to change.
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

QString FilterByPeriod(const QString &Field, TDateTime DatBeg, TDateTime DatEnd)
{
    QString r;
    if (DatBeg > 0)
        r = Field + QStringLiteral(" >= '") + sqlDate(DatBeg) + QLatin1Char('\'');
    if (DatEnd > 0) {
        const QString upper = Field + QStringLiteral(" <= '") + sqlDate(DatEnd) + QLatin1Char('\'');
        r = r.isEmpty() ? upper : r + QStringLiteral(" and  ") + upper;
    }
    // A condition that is always true lets callers join the result with "and" without checking
    // whether a period was given.
    return r.isEmpty() ? QStringLiteral("0=0") : r;
}

QString FilterByPeriodStr(const QString &Field, const QString &DatBeg, const QString &DatEnd)
{
    TDateTime b = 0, e = 0;
    if (!dt::tryStrToDate(DatBeg, b))
        b = 0;
    // Zero means no bound to FilterByPeriod, so whatever a failed parse left in the variable is
    // overwritten.
    if (!dt::tryStrToDate(DatEnd, e))
        e = 0;
    return FilterByPeriod(Field, b, e);
}

QString StringReplace(const QString &S, const QString &OldPattern, const QString &NewPattern)
{
    // Qt matches an empty pattern between all characters, which would scatter NewPattern through
    // the text.
    if (OldPattern.isEmpty())
        return S;
    QString r = S;
    r.replace(OldPattern, NewPattern, Qt::CaseInsensitive);
    return r;
}

QString DateToStrSession(TDateTime Value)
{
    TDMSession *s = MainSession();
    if (!s)
        raiseError(QStringLiteral("TFunctions.DateToStrSession: MainSession is nil"));
    return s->FormatSQLDate(Value);
}

QString DateTimeToStrSession(TDateTime Value)
{
    TDMSession *s = MainSession();
    if (!s)
        raiseError(QStringLiteral("TFunctions.DateTimeToStrSession: MainSession is nil"));
    return s->FormatSQLDateTime(Value);
}

// Names are compared exactly, so they must arrive in upper case. A new script function needs a
// branch here and a declaration in RegisterFunctionsModule; an unknown name returns an invalid
// QVariant.
QVariant TFunctionsCallMethod(const QString &MethodName, const QVariantList &Args)
{
    // QVariantList::value gives an invalid QVariant past the end, which converts to 0, false or an
    // empty text. An omitted aShowZero therefore reads as false.
    auto arg = [&](int i) { return Args.value(i); };
    if (MethodName == QLatin1String("DATETOSTRSESSION"))
        return DateToStrSession(arg(0).toDouble());
    if (MethodName == QLatin1String("DATETIMETOSTRSESSION"))
        return DateTimeToStrSession(arg(0).toDouble());
    // The script passes the value first and the digits second, the reverse of the C++ parameters.
    if (MethodName == QLatin1String("FWROUNDTO"))
        return fwRoundTo(arg(1).toInt(), arg(0).toDouble());
    if (MethodName == QLatin1String("PSUMTOTEXT"))
        return PSumToText(arg(0).toDouble(), arg(1).toInt(), arg(2).toString(), arg(3).toString(), arg(4).toString(),
                          arg(5).toString(), arg(6).toString(), arg(7).toString(), arg(8).toBool(), arg(9).toBool(),
                          arg(10).toString(), arg(11).toBool());
    if (MethodName == QLatin1String("GETMONTH"))
        return GetMonth(arg(0).toInt(), arg(1).toBool());
    if (MethodName == QLatin1String("FILTERBYPERIOD"))
        return FilterByPeriod(arg(0).toString(), arg(1).toDouble(), arg(2).toDouble());
    if (MethodName == QLatin1String("FILTERBYPERIODSTR"))
        return FilterByPeriodStr(arg(0).toString(), arg(1).toString(), arg(2).toString());
    if (MethodName == QLatin1String("STRINGREPLACE"))
        return StringReplace(arg(0).toString(), arg(1).toString(), arg(2).toString());
    return QVariant();
}

void RegisterFunctionsModule()
{
    fsAddModule(QString::fromLatin1(kModuleName), [](TfsScript &unit) {
        const QString category = QStringLiteral("Veltra");
        struct Declaration
        {
            const char *text;
            const char *description;
        };
        // The parameter order in each text fixes the indexes used in TFunctionsCallMethod, so both
        // must change together.
        static const Declaration declarations[] = {
            {"function DateToStrSession(e: Extended): String", "Дата в формате dd.mm.yyyy"},
            {"function DateTimeToStrSession(e: Extended): String", "Дата и время в формате dd.mm.yyyy hh24:mm:ss"},
            {"function fwRoundTo(e: Extended, to: Integer): Extended", "Округление"},
            {"function PSumToText(PSum: double; aRoundTo: Integer; aInword1, aInword3, aInword5, aInword1_100, "
             "aInword3_100, aInword5_100: string; bracket: boolean; aUSD: Boolean; delimiter: string; "
             "aShowZero: Boolean = False): string",
             "Сумма прописью"},
            {"function GetMonth(aMonthNum: integer; aCase: Boolean): String",
             "Название месяца прописью aMonthNum - номер месяца, aCase - в род. падеже"},
            {"function FilterByPeriod(aDatField: string; aDatBeg: TDateTime; aDatEnd: TDateTime): string",
             "Фильтр по периоду"},
            {"function FilterByPeriodStr(aDatField: string; aDatBeg: string; aDatEnd: string): string",
             "Фильтр по периоду"},
            {"function StringReplace(const S, OldPattern, NewPattern: string): string", "StringReplace"},
        };
        for (const Declaration &d : declarations)
            unit.addMethod(QString::fromUtf8(d.text), TFunctionsCallMethod, category, QString::fromUtf8(d.description));
    });
}

void UnregisterFunctionsModule()
{
    // Must be the name used for adding, hence the shared constant.
    fsRemoveModule(QString::fromLatin1(kModuleName));
}
