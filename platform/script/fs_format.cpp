/*
 * Turns numbers, dates and times into text by pattern, and reads numbers and times back from text,
 * with the separators taken from one shared settings object. Numeric output goes through a few
 * helpers: decimalDigits rounds on decimal text, and the fixed and section formatters build their
 * result from its two digit strings, adding grouping, sign and literals. The scientific form first
 * scales the value to a mantissa and then uses the same rounding. The printf-like formatter scans
 * its pattern once and raises a script error on a bad specifier or argument, while the readers
 * report failure by returning false.
 */
#include "fs_format.h"
#include "fs_script.h"
#include "fw_types.h"
#include "veltra_error.h"
#include <QDate>
#include <QLocale>
#include <cmath>

// The object is built on the first call, and later calls return a reference to that same object,
// so a change made through it affects all later formatting. Only the decimal separator comes from
// the system locale, with a dot if the locale gives none; the other fields keep the defaults of
// the type.
TfsFormatSettings &fsFormatSettings()
{
    static TfsFormatSettings settings = [] {
        TfsFormatSettings s;
        const QString dp = QLocale::system().decimalPoint();
        s.decimalSeparator = dp.isEmpty() ? QLatin1Char('.') : dp.at(0);
        return s;
    }();
    return settings;
}

namespace {

// The month tables are indexed by month() - 1 and hold UTF-8 bytes, so they go through
// QString::fromUtf8 before use.
const char *const kShortMonths[12] = {"янв", "фев", "мар", "апр", "май", "июн",
                                      "июл", "авг", "сен", "окт", "ноя", "дек"};
const char *const kLongMonths[12] = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
                                     "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
// Used in the long date form, where the month follows the day number and Russian needs the
// genitive case.
const char *const kGenitiveMonths[12] = {"января", "февраля", "марта", "апреля", "мая", "июня",
                                         "июля", "августа", "сентября", "октября", "ноября", "декабря"};
// The day tables start with Sunday. Qt numbers Monday 1 to Sunday 7, so dayOfWeek() % 7 gives the
// index: Sunday 7 becomes 0, Monday stays 1.
const char *const kShortDays[7] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
const char *const kLongDays[7] = {"воскресенье", "понедельник", "вторник", "среда",
                                  "четверг", "пятница", "суббота"};

// Since this never returns, callers may go on as if the condition they tested cannot hold, and
// lambdas need no value to return on the failing path.
[[noreturn]] void formatError(const QString &pattern)
{
    raiseError(QStringLiteral("Неверный формат '%1'").arg(pattern));
}

// The decimal digits of |value| rounded half away from zero to `decimals`
// places, from its 17 significant digits: integer digits (no leading zeros,
// "0" for none) and exactly `decimals` fraction digits.
void decimalDigits(double value, int decimals, QString &intPart, QString &fracPart)
{
    value = std::fabs(value);
    if (decimals < 0)
        decimals = 0;
    QString digits;
    int pointPos = 0;
    if (value != 0 && std::isfinite(value)) {
        // Sixteen places after the first digit make 17 significant digits, enough to tell any two
        // doubles apart. The rounding below then works on characters and adds no binary error of
        // its own.
        const QString e = QString::number(value, 'e', 16); // d.dddddddddddddddde+XX
        const int ePos = e.indexOf(QLatin1Char('e'));
        digits = e.left(1) + e.mid(2, ePos - 2);
        // pointPos is the number of digits before the decimal point: 1234.5 has exponent 3 and
        // gives 4, while 0.05 has exponent -2 and gives -1, meaning one zero between the point and
        // the first digit.
        pointPos = e.mid(ePos + 1).toInt() + 1;
        // The number of leading digits that survive. For 0.004 with one decimal pointPos is -2 and
        // keep is -1, so the value lies below the rounding digit and becomes zero. For 0.05 with
        // one decimal keep is 0, and the first digit, 5, still rounds up to 0.1.
        const int keep = pointPos + decimals;
        if (keep < 0) {
            digits.clear();
        } else if (keep < digits.size()) {
            const bool up = digits.at(keep) >= QLatin1Char('5');
            digits.truncate(keep);
            if (up) {
                // Carries through trailing nines from the right. The index ends at -1 when every
                // kept digit was 9 or when no digit was kept.
                int i = digits.size() - 1;
                while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
                    digits[i] = QLatin1Char('0');
                    --i;
                }
                if (i >= 0) {
                    digits[i] = QChar(digits.at(i).unicode() + 1);
                } else {
                    // The carry ran off the front, so the number gains a digit and the point moves
                    // with it: 9.99 with one decimal keeps "99", turns it to "00", then to "100"
                    // with pointPos 2, which reads as 10.0.
                    digits.prepend(QLatin1Char('1'));
                    ++pointPos;
                }
            }
        }
    }
    // Reached for zero, for values that rounded away and for infinity and NaN, which were given no
    // digits above. Callers that must show non-finite values as such have to test for them first.
    if (digits.isEmpty()) {
        intPart = QStringLiteral("0");
        fracPart = QString(decimals, QLatin1Char('0'));
        return;
    }
    if (pointPos > 0) {
        intPart = digits.left(pointPos);
        // Large values have more integer places than the 17 digits available: 1e20 needs 21, so
        // four zeros are added.
        if (intPart.size() < pointPos)
            intPart += QString(pointPos - intPart.size(), QLatin1Char('0'));
        fracPart = digits.mid(pointPos);
    } else {
        intPart = QStringLiteral("0");
        // The zeros skipped by a negative pointPos are put back: 0.05 with two decimals has
        // pointPos -1 and the digit "5", giving "05".
        fracPart = QString(-pointPos, QLatin1Char('0')) + digits;
    }
    while (!intPart.isEmpty() && intPart.size() > 1 && intPart.at(0) == QLatin1Char('0'))
        intPart.remove(0, 1);
    if (fracPart.size() > decimals)
        fracPart.truncate(decimals);
    // Keeps the promise of exactly the requested number of places when the significant digits run
    // out first.
    if (fracPart.size() < decimals)
        fracPart += QString(decimals - fracPart.size(), QLatin1Char('0'));
}

// Puts a separator before each position that has a multiple of three digits left: "1234567" is
// split before its second and fifth digits. A null separator turns grouping off. The input must be
// bare digits, without a sign.
QString groupThousands(const QString &intPart)
{
    const QChar sep = fsFormatSettings().thousandSeparator;
    if (sep.isNull())
        return intPart;
    QString r;
    const int n = intPart.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            r += sep;
        r += intPart.at(i);
    }
    return r;
}

// Tells the formatters that a value rounded to zero, so that they can leave out its minus sign.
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
        r += fsFormatSettings().decimalSeparator + fp;
    // The test looks at the rounded digits and not at v: -0.004 with two decimals comes out as
    // zero without a minus.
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
    // Zero has no logarithm, so its digits are written directly with exponent 0.
    if (v != 0) {
        exp = int(std::floor(std::log10(std::fabs(v))));
        double m = std::fabs(v) / std::pow(10.0, exp);
        decimalDigits(m, digits - 1, ip, fp);
        if (ip.size() > 1) { // 9.99 rounded to 10.0
            // Rounding produced a two-digit integer part, so the mantissa is computed again one
            // power higher. With two digits 9.99 becomes 0.999, which rounds to 1.0 with exponent
            // 1.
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
        r += fsFormatSettings().decimalSeparator + fp;
    r += eChar;
    if (exp < 0)
        r += QLatin1Char('-');
    else if (plusSign)
        r += QLatin1Char('+');
    QString e = QString::number(std::abs(exp));
    // expDigits is a minimum width, so a longer exponent is kept whole.
    if (e.size() < expDigits)
        e.prepend(QString(expDigits - e.size(), QLatin1Char('0')));
    r += e;
    if (v < 0)
        r.prepend(QLatin1Char('-'));
    return r;
}

// Cuts a pattern at its semicolons into at most three sections; further semicolons stay in the
// third. Semicolons inside quotes do not cut, and the quotes are kept because formatSection parses
// them again. The list has at least one entry, even for an empty pattern.
QStringList splitSections(const QString &pattern)
{
    QStringList r;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';') && r.size() < 2) {
            r << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    r << cur;
    return r;
}

// Works in two passes: the loop collects the placeholder counts and the literal text around them,
// then the number is rendered to fit. withSign is false when the section itself is expected to
// show that the value is negative.
QString formatSection(const QString &sec, double v, bool withSign)
{
    int intPh = 0, minInt = 0, fracPh = 0, minFrac = 0, expDigits = -1;
    bool point = false, thousands = false, expPlus = false, anyPh = false;
    QChar eChar = QLatin1Char('E');
    QString prefix, suffix;
    // From the first '0' on, each integer placeholder counts as a required digit, even a '#':
    // "#,##0" requires one digit and "#00#" requires three.
    bool firstZeroSeen = false;
    for (int i = 0; i < sec.size(); ++i) {
        const QChar c = sec.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = sec.indexOf(c, i + 1);
            const QString lit = end < 0 ? sec.mid(i + 1) : sec.mid(i + 1, end - i - 1);
            (anyPh ? suffix : prefix) += lit;
            // An unclosed quote takes the rest of the section as literal text.
            i = end < 0 ? sec.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            // Once the exponent has begun, placeholders only set its minimum width.
            if (expDigits >= 0) {
                ++expDigits;
                continue;
            }
            anyPh = true;
            // Literal text between two digit placeholders is dropped, since the number is printed
            // in one piece: "0-0" shows 12 as "12".
            if (!suffix.isEmpty())
                suffix.clear();
            if (!point) {
                ++intPh;
                if (c == QLatin1Char('0'))
                    firstZeroSeen = true;
                if (firstZeroSeen)
                    ++minInt;
            } else {
                ++fracPh;
                // Fraction digits are required up to the last '0': "0.0#0" requires three and
                // "0.0#" requires one.
                if (c == QLatin1Char('0'))
                    minFrac = fracPh;
            }
        } else if (c == QLatin1Char('.') && !point && expDigits < 0) {
            point = true;
            anyPh = true;
        } else if (c == QLatin1Char(',') && expDigits < 0) {
            // A comma at any place before the exponent switches grouping on for the whole integer
            // part and prints nothing itself.
            thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < sec.size()
                   && (sec.at(i + 1) == QLatin1Char('+') || sec.at(i + 1) == QLatin1Char('-'))
                   && anyPh && expDigits < 0) {
            // The letter starts an exponent only after a placeholder and before a sign; otherwise
            // the E is ordinary text. The sign is skipped here so that it does not end up in the
            // suffix.
            eChar = c.toUpper();
            expPlus = sec.at(i + 1) == QLatin1Char('+');
            expDigits = 0;
            ++i;
        } else {
            (anyPh ? suffix : prefix) += c;
        }
    }
    // A section of text alone replaces the number: with "0;-0;'none'" a zero is shown as none.
    if (!anyPh)
        return prefix + suffix;
    QString body;
    if (expDigits >= 0) {
        // All digit placeholders add up to the number of significant digits, and the mantissa has
        // one digit before the point. "0.00E+00" asks for three, so 1234.5 becomes 1.23E+03,
        // written with the configured separator.
        body = scientificText(std::fabs(v), std::max(1, intPh) + fracPh, expDigits, expPlus, eChar);
        if (minFrac < fracPh) {
            // trailing optional digits of the mantissa
            const int e = body.indexOf(eChar);
            QString mant = body.left(e);
            const int dp = mant.indexOf(fsFormatSettings().decimalSeparator);
            if (dp >= 0) {
                // Drops zeros that only '#' asked for: under "0.0#E+0" the value 1200 goes from
                // 1.20E+3 to 1.2E+3.
                while (mant.size() > dp + 1 + minFrac && mant.endsWith(QLatin1Char('0')))
                    mant.chop(1);
                if (mant.endsWith(fsFormatSettings().decimalSeparator))
                    mant.chop(1);
            }
            body = mant + body.mid(e);
        }
        // No test for zero is needed as in the plain form, because the mantissa of a nonzero value
        // does not round to zero.
        if (withSign && v < 0)
            body.prepend(QLatin1Char('-'));
        return prefix + body + suffix;
    }
    QString ip, fp;
    decimalDigits(v, fracPh, ip, fp);
    const bool zero = allZero(ip, fp);
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // A lone integer zero appears only if a '0' placeholder brings it back below: 0.5 is ".5"
    // under "#.##" and "0.5" under "0.##". Zero under "#" gives no digits at all.
    if (ip == QLatin1String("0"))
        ip.clear();
    if (ip.size() < minInt)
        ip.prepend(QString(minInt - ip.size(), QLatin1Char('0')));
    // Grouping comes after the padding so that the added zeros are grouped too: "0,000" turns 5
    // into 0005 and then splits it after the first zero.
    if (thousands)
        ip = groupThousands(ip);
    body = ip;
    if (!fp.isEmpty())
        body += fsFormatSettings().decimalSeparator + fp;
    QString r = prefix + body + suffix;
    // The minus stands before the literal prefix: "(0)" shows -5 as "-(5)".
    if (withSign && v < 0 && !zero)
        r.prepend(QLatin1Char('-'));
    return r;
}

QString pad2(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

} // namespace

QString fsFloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero compares equal to zero as well, so it too comes out without a sign.
    if (value == 0)
        return QStringLiteral("0");
    QString s = QString::number(value, 'g', 15);
    const int e = s.indexOf(QLatin1Char('e'));
    // Passing the exponent through toInt removes its plus sign and leading zeros: 1e+20 becomes
    // 1E20 and 1e-07 becomes 1E-7.
    if (e >= 0)
        s = s.left(e) + QLatin1Char('E') + QString::number(s.mid(e + 1).toInt());
    const QChar dp = fsFormatSettings().decimalSeparator;
    if (dp != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), dp);
    return s;
}

bool fsTryStrToFloat(const QString &text, double &value)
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
    // isDigit also accepts digits of other scripts; the bound of 128 limits the input to ASCII.
    while (i < n && t.at(i).isDigit() && t.at(i).unicode() < 128) {
        norm += t.at(i++);
        ++digits;
    }
    // Dot and comma both count as the decimal point, whatever the settings say. A comma is thus
    // not a thousands mark: "1,234" reads as 1.234, and "1,234.5" fails because of the second
    // mark.
    if (i < n && (t.at(i) == QLatin1Char('.') || t.at(i) == QLatin1Char(','))) {
        norm += QLatin1Char('.');
        ++i;
        while (i < n && t.at(i).isDigit() && t.at(i).unicode() < 128) {
            norm += t.at(i++);
            ++digits;
        }
    }
    // One digit on either side of the point is enough, so ".5" passes while "-" and "." do not.
    if (digits == 0)
        return false;
    if (i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        norm += QLatin1Char('e');
        ++i;
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            norm += t.at(i++);
        int ed = 0;
        while (i < n && t.at(i).isDigit() && t.at(i).unicode() < 128) {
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
    // A number too large for a double, such as 1e999, counts as a failure and does not become
    // infinity.
    if (!ok || !std::isfinite(d))
        return false;
    value = d;
    return true;
}

// Picks the section by the sign of the value: positive, negative, zero. A missing or empty section
// falls back to the first. An empty pattern and non-finite values take the general form, since
// formatSection expects a finite number.
QString fsFormatFloat(const QString &pattern, double value)
{
    if (pattern.isEmpty())
        return fsFloatToStr(value);
    if (!std::isfinite(value))
        return fsFloatToStr(value);
    const QStringList sec = splitSections(pattern);
    // The negative section receives the magnitude and must show the sign itself: "0.00;(0.00)"
    // writes -5 as 5.00 in brackets.
    if (value < 0 && sec.size() >= 2 && !sec.at(1).isEmpty())
        return formatSection(sec.at(1), std::fabs(value), false);
    // Only an exact zero takes the third section; a value such as 0.001 that merely rounds to zero
    // still uses the first.
    if (value == 0 && sec.size() >= 3 && !sec.at(2).isEmpty())
        return formatSection(sec.at(2), value, false);
    return formatSection(sec.at(0), value, true);
}

// Expands the percent specifiers of the pattern with args, moving argIndex on by one for each
// value used. Bad patterns, missing arguments and arguments of the wrong kind raise an error, so
// no partial text is returned.
QString fsFormat(const QString &pattern, const QVariantList &args)
{
    QString r;
    int argIndex = 0;
    const int n = pattern.size();
    auto nextArg = [&](int idx) -> QVariant {
        if (idx < 0 || idx >= args.size())
            formatError(pattern);
        return args.at(idx);
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('%')) {
            r += c;
            continue;
        }
        ++i;
        if (i >= n)
            formatError(pattern);
        if (pattern.at(i) == QLatin1Char('%')) {
            r += QLatin1Char('%');
            continue;
        }
        // [index:][-][width][.prec]type
        auto readNum = [&](int &out) -> bool {
            if (i < n && pattern.at(i) == QLatin1Char('*')) {
                out = nextArg(argIndex++).toInt();
                ++i;
                return true;
            }
            bool any = false;
            qint64 v = 0;
            while (i < n && pattern.at(i).isDigit() && pattern.at(i).unicode() < 128) {
                v = v * 10 + pattern.at(i).digitValue();
                // Tested after each digit, so v cannot overflow and a number written in the
                // pattern stays at 100000 or less.
                if (v > 100000)
                    formatError(pattern);
                ++i;
                any = true;
            }
            out = int(v);
            return any;
        };
        int num = -1;
        bool left = false;
        int width = -1, prec = -1;
        // Digits here may be an index or a width, and only a following colon tells which. In
        // "%10d" there is none, so the position goes back and the same digits are read as the
        // width.
        const int save = i;
        if (readNum(num) && i < n && pattern.at(i) == QLatin1Char(':')) {
            // An explicit index also moves the place where later specifiers continue: "%1:s %s"
            // prints the second and then the third argument.
            argIndex = num;
            ++i;
        } else {
            i = save;
        }
        if (i < n && pattern.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        readNum(width);
        if (i < n && pattern.at(i) == QLatin1Char('.')) {
            ++i;
            // A dot without digits means precision 0, which differs from -1, the mark for no
            // precision given.
            if (!readNum(prec))
                prec = 0;
        }
        if (i >= n)
            formatError(pattern);
        const QChar type = pattern.at(i).toLower();
        const QVariant arg = nextArg(argIndex++);
        QString piece;
        // Booleans count as numbers here, so the cases that must refuse them test for Bool
        // separately.
        auto isNumberArg = [&](const QVariant &a) {
            const int t = a.metaType().id();
            return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt
                || t == QMetaType::ULongLong || t == QMetaType::Double || t == QMetaType::Float
                || t == QMetaType::Long || t == QMetaType::ULong || t == QMetaType::Short
                || t == QMetaType::UShort || t == QMetaType::Bool;
        };
        // A floating-point argument passes as an integer if it has no fraction: 3.0 is accepted
        // and 3.5 raises an error. The bound of 9.2e18 lies just inside the qint64 range, which
        // keeps the later conversion defined.
        auto isIntArg = [&](const QVariant &a) {
            const int t = a.metaType().id();
            if (t == QMetaType::Double || t == QMetaType::Float) {
                const double d = a.toDouble();
                return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18;
            }
            return isNumberArg(a) && t != QMetaType::Bool;
        };
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (!isIntArg(arg))
                raiseError(QStringLiteral("Формат '%1' не соответствует аргументу").arg(pattern));
            qint64 v = arg.toLongLong();
            if (arg.metaType().id() == QMetaType::Double || arg.metaType().id() == QMetaType::Float)
                v = qint64(arg.toDouble());
            // Adding 1 before negating avoids overflow for the smallest qint64, whose magnitude
            // does not fit the signed type. For -5 this is -(-4) + 1 = 5.
            QString digits = QString::number(v < 0 ? -(v + 1) + 1ULL : quint64(v));
            // A negative value under 'u' is shown as its low 32 bits: -1 gives 4294967295.
            if (v < 0 && type == QLatin1Char('u'))
                digits = QString::number(quint64(v) & 0xffffffffULL);
            // For integers the precision is the least number of digits, and the sign is added
            // afterwards: "%.5d" turns -42 into -00042.
            if (prec > 0 && digits.size() < prec)
                digits.prepend(QString(prec - digits.size(), QLatin1Char('0')));
            piece = (v < 0 && type == QLatin1Char('d') ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'x': {
            if (!isIntArg(arg))
                raiseError(QStringLiteral("Формат '%1' не соответствует аргументу").arg(pattern));
            // Negative values appear in 64-bit two's complement, so -1 gives sixteen F digits.
            piece = QString::number(quint64(arg.toLongLong()), 16).toUpper();
            if (prec > 0 && piece.size() < prec)
                piece.prepend(QString(prec - piece.size(), QLatin1Char('0')));
            break;
        }
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            if (!isNumberArg(arg) || arg.metaType().id() == QMetaType::Bool)
                raiseError(QStringLiteral("Формат '%1' не соответствует аргументу").arg(pattern));
            const double v = arg.toDouble();
            if (prec > 30)
                prec = 30;
            if (type == QLatin1Char('f'))
                piece = fixedText(v, prec < 0 ? 2 : prec, false);
            else if (type == QLatin1Char('n'))
                piece = fixedText(v, prec < 0 ? 2 : prec, true);
            else if (type == QLatin1Char('m'))
                piece = fixedText(v, prec < 0 ? 2 : prec, true) + QStringLiteral(" р.");
            else if (type == QLatin1Char('e'))
                piece = scientificText(v, prec < 0 ? 15 : std::max(1, prec), 3, true, QLatin1Char('E'));
            else {
                // 'g' counts significant digits, not decimals. Without a precision, or with 0, it
                // uses 15, and more than 17 would add nothing a double can hold.
                const int p = prec <= 0 ? 15 : std::min(prec, 17);
                piece = QString::number(v, 'g', p);
                const int e = piece.indexOf(QLatin1Char('e'));
                if (e >= 0)
                    piece = piece.left(e) + QLatin1Char('E') + QString::number(piece.mid(e + 1).toInt());
                if (fsFormatSettings().decimalSeparator != QLatin1Char('.'))
                    piece.replace(QLatin1Char('.'), fsFormatSettings().decimalSeparator);
            }
            break;
        }
        case 's': {
            if (arg.metaType().id() == QMetaType::QVariantList)
                raiseError(QStringLiteral("Формат '%1' не соответствует аргументу").arg(pattern));
            piece = arg.toString();
            // For strings the precision is a maximum length: "%.3s" cuts "abcdef" to "abc".
            if (prec >= 0 && piece.size() > prec)
                piece.truncate(prec);
            break;
        }
        default:
            formatError(pattern);
        }
        // The width is a minimum: shorter text is filled with spaces, on the right after '-', and
        // longer text is not cut.
        if (width > 0 && piece.size() < width) {
            const QString fill(width - piece.size(), QLatin1Char(' '));
            piece = left ? piece + fill : fill + piece;
        }
        r += piece;
        // The total is tested after every specifier, so a pattern repeating wide fields cannot
        // grow the result without limit.
        if (r.size() > 64 * 1024 * 1024)
            formatError(pattern);
    }
    return r;
}

// Walks the pattern in runs of the same letter, ignoring case, and the length of a run selects the
// form: "d" is the bare day, "dd" has two digits, "ddd" is the short name. Quoted text and
// characters without a meaning are copied.
QString fsFormatDateTime(const QString &pattern, double value)
{
    const QDateTime dtm = dt::toDateTime(value);
    const QDate date = dtm.date();
    const QTime time = dtm.time();
    const TfsFormatSettings &fs = fsFormatSettings();
    // Looked up before the loop because the hour normally precedes the marker and must already
    // know whether to use the 12-hour clock.
    const bool hasAmPm = pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
        || pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
        || pattern.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    auto shortDate = [&] {
        return pad2(date.day()) + fs.dateSeparator + pad2(date.month()) + fs.dateSeparator
            + QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    };
    auto longTime = [&] {
        return pad2(time.hour()) + fs.timeSeparator + pad2(time.minute()) + fs.timeSeparator
            + pad2(time.second());
    };
    QString r;
    const int n = pattern.size();
    // Lets a following "m" mean minutes. Separators and plain characters leave it set, so it lasts
    // across the colon in "hh:mm".
    bool lastWasHour = false;
    auto count = [&](int i, QChar c) {
        int k = 0;
        while (i + k < n && pattern.at(i + k).toLower() == c)
            ++k;
        return k;
    };
    for (int i = 0; i < n;) {
        const QChar c = pattern.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = pattern.indexOf(c, i + 1);
            r += end < 0 ? pattern.mid(i + 1) : pattern.mid(i + 1, end - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            const int k = count(i, lc);
            switch (k) {
            case 1: r += QString::number(date.day()); break;
            case 2: r += pad2(date.day()); break;
            case 3: r += QString::fromUtf8(kShortDays[date.dayOfWeek() % 7]); break;
            case 4: r += QString::fromUtf8(kLongDays[date.dayOfWeek() % 7]); break;
            case 5: r += shortDate(); break;
            // Six or more letters give the full Russian date, with the month in the genitive.
            default:
                r += QString::number(date.day()) + QLatin1Char(' ')
                    + QString::fromUtf8(kGenitiveMonths[date.month() - 1]) + QLatin1Char(' ')
                    + QString::number(date.year()) + QStringLiteral(" г.");
                break;
            }
            i += k;
            lastWasHour = false;
        } else if (lc == QLatin1Char('y')) {
            const int k = count(i, lc);
            if (k <= 2)
                r += pad2(date.year() % 100);
            else
                r += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            i += k;
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            const int k = count(i, lc);
            // After an hour one or two letters are minutes, so "hh:mm" shows the time while
            // "dd/mm" shows the month. Three or more still name the month.
            if (lastWasHour && k <= 2) {
                r += k == 1 ? QString::number(time.minute()) : pad2(time.minute());
            } else if (k == 1) {
                r += QString::number(date.month());
            } else if (k == 2) {
                r += pad2(date.month());
            } else if (k == 3) {
                r += QString::fromUtf8(kShortMonths[date.month() - 1]);
            } else {
                r += QString::fromUtf8(kLongMonths[date.month() - 1]);
            }
            i += k;
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            const int k = count(i, lc);
            int h = time.hour();
            if (hasAmPm) {
                // Maps the 24-hour value to the 12-hour clock: 0 and 12 become 12, and 13 becomes
                // 1.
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
            r += k >= 3 ? QString::number(time.msec()).rightJustified(3, QLatin1Char('0'))
                        : QString::number(time.msec());
            i += k;
        } else if (lc == QLatin1Char('t')) {
            const int k = count(i, lc);
            if (k == 1)
                r += pad2(time.hour()) + fs.timeSeparator + pad2(time.minute());
            else
                r += longTime();
            i += k;
            lastWasHour = false;
        } else if (lc == QLatin1Char('c')) {
            r += shortDate();
            // Midnight counts as no time part, so a pure date is shown without zeros after it.
            if (time.msecsSinceStartOfDay() != 0)
                r += QLatin1Char(' ') + longTime();
            ++i;
        } else if (lc == QLatin1Char('a')) {
            const bool pm = time.hour() >= 12;
            // The marker takes its case from its first letter, except "ampm", which is written in
            // capitals. An 'a' that starts none of the three forms is copied.
            if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                const QString t = pm ? QStringLiteral("pm") : QStringLiteral("am");
                r += c.isUpper() ? t.toUpper() : t;
                i += 5;
            } else if (pattern.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                const QString t = pm ? QStringLiteral("p") : QStringLiteral("a");
                r += c.isUpper() ? t.toUpper() : t;
                i += 3;
            } else if (pattern.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                r += pm ? QStringLiteral("PM") : QStringLiteral("AM");
                i += 4;
            } else {
                r += c;
                ++i;
            }
        } else if (c == QLatin1Char('/')) {
            // In a pattern '/' and ':' stand for the configured separators; a literal one has to
            // be quoted.
            r += fs.dateSeparator;
            ++i;
        } else if (c == QLatin1Char(':')) {
            r += fs.timeSeparator;
            ++i;
        } else {
            r += c;
            ++i;
        }
    }
    return r;
}

QString fsDateTimeToStr(double value)
{
    // Zero stands for no date and gives an empty string.
    if (value == 0)
        return QString();
    const QDateTime d = dt::toDateTime(value);
    if (d.time().msecsSinceStartOfDay() == 0)
        return fsFormatDateTime(QStringLiteral("dd/mm/yyyy"), value);
    return fsFormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), value);
}

QString fsTimeToStr(double value)
{
    return fsFormatDateTime(QStringLiteral("hh:nn:ss"), value);
}

// Accepts hours and minutes with optional seconds, split at the configured time separator. value
// is written only when every part is valid.
bool fsTryStrToTime(const QString &text, double &value)
{
    const QString t = text.trimmed();
    const QStringList parts = t.split(fsFormatSettings().timeSeparator);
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
                bool ok = false;
                // Treats the digits after the point as a fraction of a second, padded or cut to
                // three places: ".5" is 500 ms and ".1234" is 123 ms.
                ms = p.mid(dot + 1).left(3).leftJustified(3, QLatin1Char('0')).toInt(&ok);
                if (!ok)
                    return false;
                p = p.left(dot);
            }
        }
        bool ok = false;
        v[i] = p.toInt(&ok);
        if (!ok || p.isEmpty() || v[i] < 0)
            return false;
    }
    // Hours stop at 23, so 24:00 is refused. Negative parts were already rejected in the loop.
    if (v[0] > 23 || v[1] > 59 || v[2] > 59)
        return false;
    value = dt::encodeTime(v[0], v[1], v[2], ms);
    return true;
}

// The date reading goes first; text it does not accept gets a second try as a bare time.
bool fsTryStrToDateTime(const QString &text, double &value)
{
    if (dt::tryStrToDate(text, value))
        return true;
    return fsTryStrToTime(text, value);
}
