/*
 * Converts numbers, dates and times to text and back by one process-wide set of separators, names
 * and patterns with Russian defaults. Rounding is done on decimal digit strings by two helpers,
 * decimalDigits for a number of decimals and significant for a number of digits, and the public
 * number formatters build their text on these or on QString::number. Date and time texts go
 * through formatDateTimeTo, which reads the format letter by letter. The TryStrTo functions return
 * false on bad input and leave the output value untouched, while a bad format string in Format
 * raises an error. InitFormatSettings puts the defaults back, so changes to the shared settings
 * must come after it.
 */
#include "conventions.h"
#include "veltra_error.h"
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

QStringList names(std::initializer_list<const char *> list)
{
    QStringList r;
    for (const char *s : list)
        r << QString::fromUtf8(s);
    return r;
}

} // namespace

TFormatSettings TFormatSettings::russian()
{
    TFormatSettings s;
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char(' ');
    s.DateSeparator = QLatin1Char('.');
    s.TimeSeparator = QLatin1Char(':');
    s.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    // The single "d" makes "mmmm" genitive, and the quoted part is copied as it is: "5 марта 2024
    // г.".
    s.LongDateFormat = QStringLiteral("d mmmm yyyy 'г.'");
    // Minutes are written "nn" because "m" means the month unless it follows an hour.
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.CurrencyString = QStringLiteral("р.");
    s.LongMonthNames = names({"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август", "Сентябрь",
                              "Октябрь", "Ноябрь", "Декабрь"});
    s.GenitiveMonthNames = names({"января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа",
                                  "сентября", "октября", "ноября", "декабря"});
    s.ShortMonthNames = names({"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"});
    // Both day lists start with Sunday, since they are indexed by dayOfWeek() % 7 and Qt numbers
    // Sunday 7. Reordering them would shift every weekday name.
    s.LongDayNames = names({"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"});
    s.ShortDayNames = names({"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"});
    return s;
}

// Created on first use, so it can be called from static initialisers too. The reference is to the
// live settings: a change affects the next conversion anywhere in the process, and nothing here
// locks it.
TFormatSettings &FormatSettings()
{
    static TFormatSettings settings = TFormatSettings::russian();
    return settings;
}

void InitFormatSettings()
{
    // Without TZ the C library looks at the zone file again at every local
    // time conversion: a file status call for each date read or written.
    // Naming the system's own zone file keeps the zone and reads it once.
    if (!qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", ":/etc/localtime");
        // qputenv changes only the environment; tzset makes the C library take the zone from it
        // now. A TZ set by the user is left alone.
        tzset();
    }
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Replaces the whole structure, so any separator or pattern set earlier is lost.
    FormatSettings() = TFormatSettings::russian();
}

// Months count from 1, and a number outside 1 to 12 gives an empty string instead of an error.
QString MonthName(int month, bool genitive)
{
    if (month < 1 || month > 12)
        return QString();
    const TFormatSettings &fs = FormatSettings();
    return (genitive ? fs.GenitiveMonthNames : fs.LongMonthNames).value(month - 1);
}

// ---- numbers ------------------------------------------------------------------------

namespace {

[[noreturn]] void formatError(const QString &format)
{
    raiseError(QStringLiteral("Неверный формат '%1'").arg(format));
}

// The decimal digits of |value| rounded half away from zero to `decimals`
// places, judged on its 15 significant digits (so 1.005, stored as
// 1.00499999999999989…, rounds to 1.01 as a person expects): the integer
// digits ("0" for none) and exactly `decimals` fraction digits.
void decimalDigits(double value, int decimals, QString &intPart, QString &fracPart)
{
    value = std::fabs(value);
    if (decimals < 0)
        decimals = 0;
    QString digits;
    int pointPos = 0;
    if (value != 0 && std::isfinite(value)) {
        // One digit before the point and 14 after it make the 15 significant digits on which the
        // rounding is judged.
        const QString e = QString::number(value, 'e', 14); // d.dddddddddddddde+XX
        const int ePos = e.indexOf(QLatin1Char('e'));
        digits = e.left(1) + e.mid(2, ePos - 2);
        // pointPos is the number of digits before the decimal point, and may be zero or negative:
        // 1234.5 has exponent 3 and gives 4, while 0.05 has exponent -2 and gives -1.
        pointPos = e.mid(ePos + 1).toInt() + 1;
        const int keep = pointPos + decimals;
        // The first digit lies beyond the place that decides the rounding: 0.004 with one decimal
        // has pointPos -2 and keep -1, so it becomes zero. With keep 0 the first digit itself
        // decides, so 0.05 with one decimal still rounds up to 0.1.
        if (keep < 0) {
            digits.clear();
        } else if (keep < digits.size()) {
            const bool up = digits.at(keep) >= QLatin1Char('5');
            digits.truncate(keep);
            if (up) {
                // The carry runs left through the nines. For 9.99 with one decimal the kept "99"
                // turns into "00", a "1" goes in front and the point moves right, which gives "10"
                // and "0".
                int i = digits.size() - 1;
                while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
                    digits[i] = QLatin1Char('0');
                    --i;
                }
                if (i >= 0) {
                    digits[i] = QChar(digits.at(i).unicode() + 1);
                } else {
                    digits.prepend(QLatin1Char('1'));
                    ++pointPos;
                }
            }
        }
    }
    // Covers a zero value, one that rounded away entirely, and an infinity or NaN, which never
    // received digits.
    if (digits.isEmpty()) {
        intPart = QStringLiteral("0");
        fracPart = QString(decimals, QLatin1Char('0'));
        return;
    }
    if (pointPos > 0) {
        intPart = digits.left(pointPos);
        // Large numbers have more integer places than the 15 known digits: 1e20 needs 21, so six
        // zeros are added.
        if (intPart.size() < pointPos)
            intPart += QString(pointPos - intPart.size(), QLatin1Char('0'));
        fracPart = digits.mid(pointPos);
    } else {
        intPart = QStringLiteral("0");
        // Zeros between the point and the first digit are put back: 0.05 with two decimals has
        // digits "5" and pointPos -1, which gives "05".
        fracPart = QString(-pointPos, QLatin1Char('0')) + digits;
    }
    while (intPart.size() > 1 && intPart.at(0) == QLatin1Char('0'))
        intPart.remove(0, 1);
    if (fracPart.size() > decimals)
        fracPart.truncate(decimals);
    if (fracPart.size() < decimals)
        fracPart += QString(decimals - fracPart.size(), QLatin1Char('0'));
}

QString groupThousands(const QString &intPart)
{
    const QChar sep = FormatSettings().ThousandSeparator;
    // A null separator switches grouping off for all callers.
    if (sep.isNull())
        return intPart;
    QString r;
    const int n = intPart.size();
    for (int i = 0; i < n; ++i) {
        // n - i is the number of digits still to come, so groups are counted from the right:
        // "1234567" gets separators before the 2 and the 5.
        if (i > 0 && (n - i) % 3 == 0)
            r += sep;
        r += intPart.at(i);
    }
    return r;
}

bool allZero(const QString &a, const QString &b)
{
    for (QChar c : a)
        if (c != QLatin1Char('0'))
            return false;
    for (QChar c : b)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

QString fixedText(double v, int decimals, bool thousands)
{
    QString ip, fp;
    decimalDigits(v, decimals, ip, fp);
    QString r = thousands ? groupThousands(ip) : ip;
    if (decimals > 0)
        r += FormatSettings().DecimalSeparator + fp;
    // The sign depends on the digits shown, not on the value: -0.004 with two decimals is "0,00",
    // without a minus.
    if (v < 0 && !allZero(ip, fp))
        r.prepend(QLatin1Char('-'));
    return r;
}

// Scientific text with `digits` significant digits and at least `expDigits`
// exponent digits; plusSign shows "+" for positive exponents.
QString scientificText(double v, int digits, int expDigits, bool plusSign, QChar eChar)
{
    if (digits < 1)
        digits = 1;
    int exp = 0;
    QString ip, fp;
    if (v != 0) {
        exp = int(std::floor(std::log10(std::fabs(v))));
        double m = std::fabs(v) / std::pow(10.0, exp);
        decimalDigits(m, digits - 1, ip, fp);
        if (ip.size() > 1) { // 9.99 rounded to 10.0
            // Dividing again by the next power of ten restores a single integer digit: 9.99 with
            // two digits first gives 10.0, then 0.999 rounds to 1.0 with exponent 1.
            ++exp;
            m = std::fabs(v) / std::pow(10.0, exp);
            decimalDigits(m, digits - 1, ip, fp);
        }
    } else {
        ip = QStringLiteral("0");
        fp = QString(digits - 1, QLatin1Char('0'));
    }
    QString r = ip;
    if (!fp.isEmpty())
        r += FormatSettings().DecimalSeparator + fp;
    r += eChar;
    if (exp < 0)
        r += QLatin1Char('-');
    else if (plusSign)
        r += QLatin1Char('+');
    QString e = QString::number(std::abs(exp));
    // Only pads: an exponent longer than expDigits is written in full.
    if (e.size() < expDigits)
        e.prepend(QString(expDigits - e.size(), QLatin1Char('0')));
    r += e;
    if (v < 0)
        r.prepend(QLatin1Char('-'));
    return r;
}

QStringList splitSections(const QString &format)
{
    QStringList r;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        // Quotes stay in the section text, because formatSection needs them to tell literals from
        // placeholders. A ";" inside them does not split.
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';') && r.size() < 2) {
            // At most two splits are made, so a third ";" is ordinary text of the last section.
            r << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece is added even when empty, so the result holds at least one section and
    // FormatFloat may take the first unchecked.
    r << cur;
    return r;
}

bool isDigitPlaceholder(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

// Whether a digit placeholder follows position i outside quotes.
bool placeholderAfter(const QString &sec, int i)
{
    QChar quote;
    for (int k = i + 1; k < sec.size(); ++k) {
        const QChar c = sec.at(k);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (isDigitPlaceholder(c)) {
            return true;
        }
    }
    return false;
}

// One section applied to a value; withSign puts "-" before the digits of a
// negative value that does not round to zero.
QString formatSection(const QString &sec, double v, bool withSign)
{
    // The scan first gathers what the section asks for, and the digits are made afterwards.
    // "#,##0.##" gives intPh 4, minInt 1, fracPh 2, minFrac 0 and grouping, so 1234.5 becomes "1
    // 234,5". An expDigits of -1 means that no exponent mark has been met.
    int intPh = 0, minInt = 0, fracPh = 0, minFrac = 0, expDigits = -1;
    bool point = false, thousands = false, expPlus = false, anyPh = false;
    QChar eChar = QLatin1Char('E');
    QString prefix, suffix;
    bool firstZeroSeen = false;
    for (int i = 0; i < sec.size(); ++i) {
        const QChar c = sec.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = sec.indexOf(c, i + 1);
            const QString lit = end < 0 ? sec.mid(i + 1) : sec.mid(i + 1, end - i - 1);
            (anyPh ? suffix : prefix) += lit;
            // Stands on the closing quote, which the loop then steps over. An unclosed quote makes
            // the rest of the section literal and ends the scan.
            i = end < 0 ? sec.size() : end;
        } else if (isDigitPlaceholder(c)) {
            // After the exponent mark a placeholder only sets the least exponent width: two of
            // them in "0.00E+00".
            if (expDigits >= 0) {
                ++expDigits;
                continue;
            }
            anyPh = true;
            suffix.clear(); // text between digits is not shown
            if (!point) {
                ++intPh;
                if (c == QLatin1Char('0'))
                    firstZeroSeen = true;
                // From the first "0" on, each integer placeholder is required, even a "#": "0##"
                // shows 5 as "005".
                if (firstZeroSeen)
                    ++minInt;
            } else {
                ++fracPh;
                // The last "0" after the point sets how many decimals must stay, so a "#" before
                // it is required as well.
                if (c == QLatin1Char('0'))
                    minFrac = fracPh;
            }
        } else if (c == QLatin1Char('.') && !point && expDigits < 0
                   && (placeholderAfter(sec, i) || (i > 0 && isDigitPlaceholder(sec.at(i - 1))))) {
            // a "." after the text of the unit ("0 руб.") is text
            point = true;
            anyPh = true;
        } else if (c == QLatin1Char(',') && expDigits < 0) {
            // A comma outside quotes switches grouping on wherever it stands before the exponent,
            // and is not itself written.
            thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < sec.size()
                   && (sec.at(i + 1) == QLatin1Char('+') || sec.at(i + 1) == QLatin1Char('-')) && anyPh
                   && expDigits < 0) {
            eChar = c.toUpper();
            // "E+" shows the sign of every exponent, "E-" only that of a negative one. An "E"
            // without a sign after it, or before any digit placeholder, is plain text.
            expPlus = sec.at(i + 1) == QLatin1Char('+');
            expDigits = 0;
            ++i;
        } else {
            (anyPh ? suffix : prefix) += c;
        }
    }
    // A section without placeholders shows its text and not the value: "0;-0;нет" turns zero into
    // "нет".
    if (!anyPh)
        return prefix + suffix;
    const QChar dp = FormatSettings().DecimalSeparator;
    QString body;
    if (expDigits >= 0) {
        // All placeholders count as significant digits, yet one digit stands before the point:
        // "0.00E+00" writes 12345 as "1,23E+04".
        body = scientificText(std::fabs(v), std::max(1, intPh) + fracPh, expDigits, expPlus, eChar);
        // The mantissa is cut apart from the exponent first, so that only its own zeros go: with
        // "0.0##E+0", 12000 is made as "1,200E+4" and ends as "1,2E+4".
        if (minFrac < fracPh) { // trailing optional digits of the mantissa
            const int e = body.indexOf(eChar);
            QString mant = body.left(e);
            const int at = mant.indexOf(dp);
            if (at >= 0) {
                while (mant.size() > at + 1 + minFrac && mant.endsWith(QLatin1Char('0')))
                    mant.chop(1);
                if (mant.endsWith(dp))
                    mant.chop(1);
            }
            body = mant + body.mid(e);
        }
        if (withSign && v < 0)
            body.prepend(QLatin1Char('-'));
        return prefix + body + suffix;
    }
    QString ip, fp;
    decimalDigits(v, fracPh, ip, fp);
    // Taken from the rounded digits before optional zeros are dropped; it keeps the minus off a
    // value such as -0.004 under "0.##".
    const bool zero = allZero(ip, fp);
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // The lone zero is removed and comes back only if the section requires an integer digit: 0.5
    // is ",5" under "#.##" but "0,5" under "0.##".
    if (ip == QLatin1String("0"))
        ip.clear();
    if (ip.size() < minInt)
        ip.prepend(QString(minInt - ip.size(), QLatin1Char('0')));
    // Grouping follows the padding so that added zeros are grouped too: 5 under "0,000" is "0
    // 005".
    if (thousands)
        ip = groupThousands(ip);
    body = ip;
    if (!fp.isEmpty())
        body += dp + fp;
    if (withSign && v < 0 && !zero)
        body.prepend(QLatin1Char('-'));
    return prefix + body + suffix;
}

// Narrower than QChar::isDigit, which also takes digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

} // namespace

QString FloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero also compares equal to 0, so no "-0" is written.
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits hide the binary remainder: the sum of 0.1 and 0.2 reads "0,3",
    // not a 17-digit tail.
    QString s = QString::number(value, 'g', 15);
    const int e = s.indexOf(QLatin1Char('e'));
    // Passing the exponent through an int drops its plus and leading zeros: "1e+20" becomes
    // "1E20".
    if (e >= 0)
        s = s.left(e) + QLatin1Char('E') + QString::number(s.mid(e + 1).toInt());
    const QChar dp = FormatSettings().DecimalSeparator;
    if (dp != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), dp);
    return s;
}

bool TryStrToFloat(const QString &text, double &value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    QString norm;
    norm.reserve(t.size());
    int i = 0;
    const int n = t.size();
    if (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))
        norm += t.at(i++);
    int digits = 0;
    while (i < n && isAsciiDigit(t.at(i))) {
        norm += t.at(i++);
        ++digits;
    }
    if (i < n && (t.at(i) == QLatin1Char('.') || t.at(i) == QLatin1Char(','))) {
        norm += QLatin1Char('.');
        ++i;
        while (i < n && isAsciiDigit(t.at(i))) {
            norm += t.at(i++);
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so ",5" passes here while "-" or ","
    // alone does not.
    if (digits == 0)
        return false;
    if (i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        norm += QLatin1Char('e');
        ++i;
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            norm += t.at(i++);
        int ed = 0;
        while (i < n && isAsciiDigit(t.at(i))) {
            norm += t.at(i++);
            ++ed;
        }
        if (ed == 0)
            return false;
    }
    if (i != n)
        return false;
    bool ok = false;
    const double d = norm.toDouble(&ok);
    // A number too large for a double, such as "1e999", is refused and does not turn into
    // infinity.
    if (!ok || !std::isfinite(d))
        return false;
    value = d;
    return true;
}

QString FormatFloat(const QString &format, double value)
{
    if (format.isEmpty() || !std::isfinite(value))
        return FloatToStr(value);
    const QStringList sec = splitSections(format);
    // The section is chosen by the value before rounding, so a tiny negative number uses the
    // second section even if it shows as zero. An empty section hands the value on to the first.
    if (value == 0 && sec.size() >= 3 && !sec.at(2).isEmpty())
        return formatSection(sec.at(2), 0, false);
    // The section gets the absolute value and no automatic minus, so it must show the sign itself:
    // "0.00;(0.00)" writes -5 as "(5,00)".
    if (value < 0 && sec.size() >= 2 && !sec.at(1).isEmpty())
        return formatSection(sec.at(1), std::fabs(value), false);
    return formatSection(sec.at(0), value, true);
}

namespace {

// The digits of |value| rounded half away from zero to `precision`
// significant digits, trailing zeros kept, and where the decimal point falls
// (1234.5 with 3: "123", 4). Zero gives "0" and 1.
void significant(double value, int precision, QString &digits, int &pointPos)
{
    precision = std::clamp(precision, 1, 15);
    value = std::fabs(value);
    if (value == 0) {
        // Zero yields as many zeros as the precision asks for, "000" for 3, so the length of the
        // digits matches that of other values.
        digits = QString(precision, QLatin1Char('0'));
        pointPos = 1;
        return;
    }
    // The value must be finite, because the text of an infinity has no exponent to take apart;
    // FloatToStrF turns such values away first.
    const QString e = QString::number(value, 'e', 14);
    const int ePos = e.indexOf(QLatin1Char('e'));
    digits = e.left(1) + e.mid(2, ePos - 2);
    pointPos = e.mid(ePos + 1).toInt() + 1;
    // At 15 digits QString::number has already done the rounding, and there is no further digit to
    // look at.
    if (precision >= digits.size())
        return;
    const bool up = digits.at(precision) >= QLatin1Char('5');
    digits.truncate(precision);
    if (up) {
        int i = precision - 1;
        while (i >= 0 && digits.at(i) == QLatin1Char('9'))
            digits[i--] = QLatin1Char('0');
        if (i >= 0) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
        } else {
            // All nines: 999.6 with 3 digits goes from "999" to "000", then "1000". Dropping the
            // last zero keeps the length at the precision, and the point moves to 4, so the number
            // reads 1000.
            digits.prepend(QLatin1Char('1'));
            digits.chop(1);
            ++pointPos;
        }
    }
}

// The mantissa comes as bare digits and the point goes after the first one: "123" with exponent 5
// and no padding gives "1,23E5".
QString exponentText(const QString &mantissa, int exp, int expDigits, bool plus)
{
    QString r = mantissa.left(1);
    if (mantissa.size() > 1)
        r += FormatSettings().DecimalSeparator + mantissa.mid(1);
    r += QLatin1Char('E');
    r += exp < 0 ? QStringLiteral("-") : (plus ? QStringLiteral("+") : QString());
    r += QString::number(std::abs(exp)).rightJustified(std::clamp(expDigits, 0, 4), QLatin1Char('0'));
    return r;
}

} // namespace

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    if (!std::isfinite(value))
        return FloatToStr(value);
    precision = std::clamp(precision, 1, 15);
    digits = std::clamp(digits, 0, 18);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    QString d;
    int point = 0;
    significant(value, precision, d, point);
    const bool zero = value == 0 || d.count(QLatin1Char('0')) == d.size();
    if (format == ffGeneral) {
        while (d.size() > 1 && d.endsWith(QLatin1Char('0')))
            d.chop(1);
        if (zero)
            return QStringLiteral("0");
        // Beyond these limits the general form turns to an exponent, with `digits` as its least
        // width: 0.0001 has point -3 and stays "0,0001", while 0.00001 has -4 and becomes "1E-5".
        if (point > precision || point < -3)
            return sign + exponentText(d, point - 1, digits, false);
        QString r;
        if (point <= 0)
            r = QStringLiteral("0") + FormatSettings().DecimalSeparator + QString(-point, QLatin1Char('0')) + d;
        else if (point >= d.size())
            r = d + QString(point - d.size(), QLatin1Char('0'));
        else
            r = d.left(point) + FormatSettings().DecimalSeparator + d.mid(point);
        return sign + r;
    }
    // Fixed, number and currency forms also end here when the integer part has more digits than
    // the precision can vouch for: 123456 with precision 3 is "1,23E+5".
    if (format == ffExponent || point > precision)
        return sign + exponentText(d, zero ? 0 : point - 1, format == ffExponent ? digits : 0, true);
    // the value as rounded to the precision, then to the decimals
    const double rounded = QString(QStringLiteral("%1e%2")).arg(d).arg(point - d.size()).toDouble() * (value < 0 ? -1 : 1);
    // Rounding happens twice: 1234.567 in fixed form with precision 5 and 2 digits is first
    // 1234.6, then "1234,60". The forms other than fixed group the thousands.
    QString r = fixedText(rounded, digits, format != ffFixed);
    if (format == ffCurrency)
        r += QLatin1Char(' ') + FormatSettings().CurrencyString;
    return r;
}

QString Format(const QString &format, const QVariantList &args)
{
    QString r;
    int argIndex = 0;
    const int n = format.size();
    auto nextArg = [&](int idx) -> QVariant {
        // Too few arguments, or an explicit index outside the list, raises the format error.
        if (idx < 0 || idx >= args.size())
            formatError(format);
        return args.at(idx);
    };
    auto mismatch = [&]() { raiseError(QStringLiteral("Формат '%1' не соответствует аргументу").arg(format)); };
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            r += c;
            continue;
        }
        ++i;
        if (i >= n)
            formatError(format);
        if (format.at(i) == QLatin1Char('%')) {
            r += QLatin1Char('%');
            continue;
        }
        // [index:][-][width][.prec]type
        auto readNum = [&](int &out) -> bool {
            if (i < n && format.at(i) == QLatin1Char('*')) {
                out = nextArg(argIndex++).toInt();
                ++i;
                return true;
            }
            bool any = false;
            qint64 v = 0;
            while (i < n && isAsciiDigit(format.at(i))) {
                v = v * 10 + format.at(i).digitValue();
                // Stops the number long before it could overflow and bounds the padding that a
                // width or precision can ask for.
                if (v > 100000)
                    formatError(format);
                ++i;
                any = true;
            }
            out = int(v);
            return any;
        };
        int num = -1;
        bool left = false;
        int width = -1, prec = -1;
        // Digits here may be an index or a width, and only a ":" after them decides. Without it
        // the position goes back and the same digits are read as the width: "%1:d" picks the
        // second argument, "%10d" pads to ten characters.
        const int save = i;
        if (readNum(num) && i < n && format.at(i) == QLatin1Char(':')) {
            // Later specifiers go on from here: after "%1:s" a plain "%s" takes the argument at
            // index 2.
            argIndex = num;
            ++i;
        } else {
            i = save;
        }
        if (i < n && format.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        readNum(width);
        if (i < n && format.at(i) == QLatin1Char('.')) {
            ++i;
            // A point with no number after it means precision 0, unlike a missing point, which
            // leaves -1 and so the default of the type.
            if (!readNum(prec))
                prec = 0;
        }
        if (i >= n)
            formatError(format);
        const QChar type = format.at(i).toLower();
        const QVariant arg = nextArg(argIndex++);
        const int t = arg.metaType().id();
        const bool isFloat = t == QMetaType::Double || t == QMetaType::Float;
        const bool isNumber = isFloat || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt
            || t == QMetaType::ULongLong || t == QMetaType::Long || t == QMetaType::ULong || t == QMetaType::Short
            || t == QMetaType::UShort;
        auto isWhole = [&] {
            if (isFloat) {
                const double d = arg.toDouble();
                // Whole doubles are accepted for integer types: 5.0 passes, 5.5 does not. The
                // limit lies below the largest qint64, so the later cast cannot overflow.
                return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18;
            }
            return isNumber;
        };
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (!isWhole())
                mismatch();
            const qint64 v = isFloat ? qint64(arg.toDouble()) : arg.toLongLong();
            // Negating the smallest qint64 would overflow, so one is added before and after the
            // change of sign: -5 goes through -4 and 4 to 5.
            QString digits = QString::number(v < 0 ? quint64(-(v + 1)) + 1ULL : quint64(v));
            // A negative value under "u" shows its low 32 bits: -1 gives 4294967295.
            if (v < 0 && type == QLatin1Char('u'))
                digits = QString::number(quint64(v) & 0xffffffffULL);
            if (prec > 0 && digits.size() < prec)
                digits.prepend(QString(prec - digits.size(), QLatin1Char('0')));
            piece = (v < 0 && type == QLatin1Char('d') ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'x': {
            if (!isWhole())
                mismatch();
            // A negative value is written as its 64-bit two's complement: -1 gives sixteen "F".
            piece = QString::number(quint64(isFloat ? qint64(arg.toDouble()) : arg.toLongLong()), 16).toUpper();
            if (prec > 0 && piece.size() < prec)
                piece.prepend(QString(prec - piece.size(), QLatin1Char('0')));
            break;
        }
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            if (!isNumber)
                mismatch();
            const double v = arg.toDouble();
            // The cap leaves a missing precision at -1, which the branches below test for.
            prec = std::min(prec, 30);
            if (type == QLatin1Char('f')) {
                piece = fixedText(v, prec < 0 ? 2 : prec, false);
            } else if (type == QLatin1Char('n')) {
                piece = fixedText(v, prec < 0 ? 2 : prec, true);
            } else if (type == QLatin1Char('m')) {
                piece = fixedText(v, prec < 0 ? 2 : prec, true) + QLatin1Char(' ') + FormatSettings().CurrencyString;
            } else if (type == QLatin1Char('e')) {
                // Here the precision counts significant digits, not decimals: "%.3e" writes 1234.5
                // as "1,23E+003".
                piece = scientificText(v, prec < 0 ? 15 : std::max(1, prec), 3, true, QLatin1Char('E'));
            } else {
                piece = QString::number(v, 'g', prec <= 0 ? 15 : std::min(prec, 17));
                const int e = piece.indexOf(QLatin1Char('e'));
                if (e >= 0)
                    piece = piece.left(e) + QLatin1Char('E') + QString::number(piece.mid(e + 1).toInt());
                piece.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
            }
            break;
        }
        case 's':
            if (t == QMetaType::QVariantList)
                mismatch();
            // Any value but a list is taken as its QVariant text, and the precision is then the
            // greatest length.
            piece = arg.toString();
            if (prec >= 0 && piece.size() > prec)
                piece.truncate(prec);
            break;
        default: formatError(format);
        }
        // The width only pads, with blanks on the left unless "-" was given; a longer piece is not
        // cut.
        if (width > 0 && piece.size() < width) {
            const QString fill(width - piece.size(), QLatin1Char(' '));
            piece = left ? piece + fill : fill + piece;
        }
        r += piece;
        // Many wide fields could otherwise add up to an enormous text, since the limit on each
        // number bounds only one field.
        if (r.size() > 64 * 1024 * 1024)
            formatError(format);
    }
    return r;
}

// ---- dates --------------------------------------------------------------------------

namespace {

QString pad2(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// Whether the format shows the day of the month ("d" or "dd" outside quotes),
// which puts "mmmm" in the genitive.
bool showsDayOfMonth(const QString &format)
{
    const int n = format.size();
    for (int i = 0; i < n;) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = format.indexOf(c, i + 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        int k = 1;
        while (i + k < n && format.at(i + k).toLower() == c.toLower())
            ++k;
        // Runs of three and four are weekday names and do not count, so "mmmm yyyy" gives "Март
        // 2024" and "d mmmm" gives "5 марта". Six letters stand for the long date format.
        if (c.toLower() == QLatin1Char('d') && (k <= 2 || k == 6))
            return true;
        i += k;
    }
    return false;
}

void formatDateTimeTo(QString &r, const QString &format, const QDate &date, const QTime &time, int nesting)
{
    const TFormatSettings &fs = FormatSettings();
    // Asked only when an hour or a month name is written: most formats are
    // dates in figures, and scanning the format for these costs more than the text.
    const auto hasAmPm = [&] {
        return format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
            || format.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
            || format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    };
    // The named formats are expanded once: a short date format that names
    // itself cannot loop.
    auto nested = [&](const QString &f) {
        // At nesting 1 a further named format adds nothing to the text.
        if (nesting < 1)
            formatDateTimeTo(r, f, date, time, nesting + 1);
    };
    const int n = format.size();
    // Lets "mm" mean minutes right after an hour, as in "hh:mm". Separators and quoted text leave
    // the flag set, while date, minute, second and named fields clear it.
    bool lastWasHour = false;
    auto count = [&](int i, QChar c) {
        int k = 0;
        while (i + k < n && format.at(i + k).toLower() == c)
            ++k;
        return k;
    };
    for (int i = 0; i < n;) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = format.indexOf(c, i + 1);
            // An unclosed quote makes the rest of the format literal.
            r += end < 0 ? format.mid(i + 1) : format.mid(i + 1, end - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            const int k = count(i, lc);
            switch (k) {
            case 1: r += QString::number(date.day()); break;
            case 2: r += pad2(date.day()); break;
            case 3: r += fs.ShortDayNames.value(date.dayOfWeek() % 7); break;
            case 4: r += fs.LongDayNames.value(date.dayOfWeek() % 7); break;
            case 5: nested(fs.ShortDateFormat); break;
            default: nested(fs.LongDateFormat); break;
            }
            i += k;
            lastWasHour = false;
        } else if (lc == QLatin1Char('y')) {
            const int k = count(i, lc);
            // One or two letters give the last two digits of the year, three or more give at least
            // four: 2024 is "24" or "2024".
            if (k <= 2)
                r += pad2(date.year() % 100);
            else
                r += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            i += k;
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            const int k = count(i, lc);
            if (lastWasHour && k <= 2)
                r += k == 1 ? QString::number(time.minute()) : pad2(time.minute());
            else if (k == 1)
                r += QString::number(date.month());
            else if (k == 2)
                r += pad2(date.month());
            else if (k == 3)
                r += fs.ShortMonthNames.value(date.month() - 1);
            else
                r += (showsDayOfMonth(format) ? fs.GenitiveMonthNames : fs.LongMonthNames).value(date.month() - 1);
            i += k;
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            const int k = count(i, lc);
            int h = time.hour();
            // The marker is looked for in the whole format, so it may stand before or after the
            // hour. Hour 0 then becomes 12 and 13 becomes 1.
            if (hasAmPm()) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            r += k == 1 ? QString::number(h) : pad2(h);
            i += k;
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            const int k = count(i, lc);
            r += k == 1 ? QString::number(time.minute()) : pad2(time.minute());
            i += k;
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            const int k = count(i, lc);
            r += k == 1 ? QString::number(time.second()) : pad2(time.second());
            i += k;
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            const int k = count(i, lc);
            // Three letters keep the leading zeros that a fraction needs: 5 milliseconds are
            // "005", but "5" with "z".
            r += k >= 3 ? QString::number(time.msec()).rightJustified(3, QLatin1Char('0'))
                        : QString::number(time.msec());
            i += k;
        } else if (lc == QLatin1Char('t')) {
            const int k = count(i, lc);
            nested(k == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat);
            i += k;
            lastWasHour = false;
        } else if (lc == QLatin1Char('c')) {
            nested(fs.ShortDateFormat);
            // The time is left out at exact midnight, so a plain date is written without zeros
            // after it.
            if (time.msecsSinceStartOfDay() != 0) {
                r += QLatin1Char(' ');
                nested(fs.LongTimeFormat);
            }
            ++i;
            lastWasHour = false;
        } else if (lc == QLatin1Char('a')) {
            const bool pm = time.hour() >= 12;
            if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                const QString t = pm ? QStringLiteral("pm") : QStringLiteral("am");
                // The marker's first letter sets the case of the whole: "AM/PM" gives "PM",
                // "am/pm" gives "pm".
                r += c.isUpper() ? t.toUpper() : t;
                i += 5;
            } else if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                const QString t = pm ? QStringLiteral("p") : QStringLiteral("a");
                r += c.isUpper() ? t.toUpper() : t;
                i += 3;
            } else if (format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                r += pm ? QStringLiteral("PM") : QStringLiteral("AM");
                i += 4;
            } else {
                r += c;
                ++i;
            }
        } else if (c == QLatin1Char('/')) {
            // "/" and ":" stand for the current separators: "dd/mm/yyyy" gives "05.03.2024" by
            // default. A literal slash has to be quoted.
            r += fs.DateSeparator;
            ++i;
        } else if (c == QLatin1Char(':')) {
            r += fs.TimeSeparator;
            ++i;
        } else {
            r += c;
            ++i;
        }
    }
}

} // namespace

QString FormatDateTime(const QString &format, const QDateTime &value)
{
    QString r;
    formatDateTimeTo(r, format.isEmpty() ? QStringLiteral("c") : format, value.date(), value.time(), 0);
    return r;
}

QString FormatDateTime(const QString &format, TDateTime value)
{
    // Straight from the day and the time of day: a local QDateTime would ask
    // the time-zone rules for every text, and scripts write dates in loops.
    QString r;
    formatDateTimeTo(r, format.isEmpty() ? QStringLiteral("c") : format, dt::toDate(value), dt::toTime(value), 0);
    return r;
}

QString DateToStr(TDateTime value)
{
    // Zero means that no date is set and gives an empty text.
    if (value == 0)
        return QString();
    // Calculated dates can fall a hair short of a whole day. The added 1e-9 day, under 0.1 ms,
    // lifts 45000.9999999999 to day 45001 before the time is cut off.
    return FormatDateTime(FormatSettings().ShortDateFormat, std::floor(value + 1e-9));
}

QString DateTimeToStr(TDateTime value)
{
    if (value == 0)
        return QString();
    return FormatDateTime(QStringLiteral("c"), value);
}

QString TimeToStr(TDateTime value)
{
    // Zero is not treated as empty here, because for a time it is midnight.
    return FormatDateTime(FormatSettings().LongTimeFormat, value);
}

bool TryStrToTime(const QString &text, TDateTime &value)
{
    const QStringList parts = text.trimmed().split(FormatSettings().TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int v[3] = {0, 0, 0};
    int ms = 0;
    for (int i = 0; i < parts.size(); ++i) {
        QString p = parts.at(i).trimmed();
        if (i == 2) {
            int dot = p.indexOf(QLatin1Char('.'));
            if (dot < 0)
                dot = p.indexOf(QLatin1Char(','));
            if (dot >= 0) {
                // The fraction is padded on the right and cut to three digits: ".5" is 500 ms, and
                // further digits are dropped without rounding.
                const QString frac = p.mid(dot + 1).left(3);
                bool ok = !frac.isEmpty();
                ms = frac.leftJustified(3, QLatin1Char('0')).toInt(&ok);
                if (!ok)
                    return false;
                p = p.left(dot);
            }
        }
        // With at most two characters, checking the first and the last checks them all, so signs
        // and inner blanks are refused.
        if (p.isEmpty() || p.size() > 2 || !isAsciiDigit(p.at(0)) || !isAsciiDigit(p.back()))
            return false;
        v[i] = p.toInt();
    }
    if (v[0] > 23 || v[1] > 59 || v[2] > 59)
        return false;
    value = dt::encodeTime(v[0], v[1], v[2], ms);
    return true;
}

bool TryStrToDate(const QString &text, TDateTime &value)
{
    const TFormatSettings &fs = FormatSettings();
    const QString t = text.trimmed();
    // Whatever follows the first blank must be a valid time, or the whole text is refused.
    const int blank = t.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? t : t.left(blank);
    const QStringList parts = datePart.split(fs.DateSeparator);
    if (parts.size() != 3)
        return false;
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        const QString &p = parts.at(i);
        if (p.isEmpty() || p.size() > 4)
            return false;
        for (QChar c : p)
            if (!isAsciiDigit(c))
                return false;
        numbers[i] = p.toInt();
    }
    // The order of day, month and year is that of the short date format.
    const QString order = fs.ShortDateFormat.toLower();
    int posD = order.indexOf(QLatin1Char('d')), posM = order.indexOf(QLatin1Char('m')),
        posY = order.indexOf(QLatin1Char('y'));
    // A short date format that lacks one of the three letters gives no order, so day, month, year
    // is assumed.
    if (posD < 0 || posM < 0 || posY < 0) {
        posD = 0;
        posM = 1;
        posY = 2;
    }
    // Counts how many of the three letters stand before the given one, which is the index of its
    // number: in "yyyy-mm-dd" the positions are 0, 5 and 8, so the day is number 2.
    auto rank = [&](int pos) { return int(pos > posD) + int(pos > posM) + int(pos > posY); };
    const int day = numbers[rank(posD)], month = numbers[rank(posM)];
    int year = numbers[rank(posY)];
    // The length of the text decides, not the number: "49" is 2049 and "50" is 1950, but "0049"
    // stays year 49.
    if (parts.at(rank(posY)).size() <= 2)
        year += year < 50 ? 2000 : 1900;
    const QDate d(year, month, day);
    // QDate rejects days that do not exist, such as 31 February.
    if (!d.isValid() || year < 1)
        return false;
    TDateTime r = dt::fromDate(d);
    if (blank >= 0) {
        TDateTime time = 0;
        if (!TryStrToTime(t.mid(blank + 1), time))
            return false;
        // A TDateTime counts days, so the time of day is added as a fraction.
        r += time;
    }
    value = r;
    return true;
}

bool TryStrToDateTime(const QString &text, TDateTime &value)
{
    // The date is tried first because it may carry a time; a text with a time alone gives just the
    // fraction of a day.
    return TryStrToDate(text, value) || TryStrToTime(text, value);
}
