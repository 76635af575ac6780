#include "grid_format.h"
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

GridFormatSettings &gridFormatSettings()
{
    static GridFormatSettings s;
    return s;
}

namespace {

QStringList splitSections(const QString &format)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Decimal digits of a >= 0 rounded half up to frac decimals, from its 15
// significant digits (so 2.675 gives 2.68 as a person expects).
void roundDecimal(double a, int frac, QString &intPart, QString &fracPart)
{
    intPart = QStringLiteral("0");
    fracPart = QString(frac, QLatin1Char('0'));
    if (a == 0 || !std::isfinite(a))
        return;
    const QString e = QString::number(a, 'e', 14);
    QString digits = e.left(1) + e.mid(2, 14);
    const int exp = e.mid(e.indexOf(QLatin1Char('e')) + 1).toInt();
    int point = exp + 1;
    const int keep = point + frac;
    if (keep < 0)
        return;
    if (keep < digits.size()) {
        const bool up = digits.at(keep) >= QLatin1Char('5');
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0) {
                if (digits.at(i) == QLatin1Char('9')) {
                    digits[i] = QLatin1Char('0');
                    --i;
                } else {
                    digits[i] = QChar(digits.at(i).unicode() + 1);
                    break;
                }
            }
            if (i < 0) {
                digits.prepend(QLatin1Char('1'));
                ++point;
            }
        }
    } else {
        digits += QString(keep - digits.size(), QLatin1Char('0'));
    }
    if (point <= 0) {
        intPart = QStringLiteral("0");
        fracPart = QString(-point, QLatin1Char('0')) + digits;
    } else {
        intPart = digits.left(point);
        if (intPart.size() < point)
            intPart += QString(point - intPart.size(), QLatin1Char('0'));
        fracPart = digits.mid(point);
    }
    fracPart = fracPart.left(frac);
    if (fracPart.size() < frac)
        fracPart += QString(frac - fracPart.size(), QLatin1Char('0'));
}

// Literal text of a format: quotes removed; an unquoted "," only switches
// thousand separators on and is not shown.
QString unquote(const QString &lit)
{
    QString out;
    QChar quote;
    for (QChar c : lit) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c != QLatin1Char(',')) {
            out += c;
        }
    }
    return out;
}

QString formatSection(const QString &sec, double a, bool withMinus)
{
    // Find the placeholders outside quotes.
    int first = -1, last = -1, point = -1;
    bool thousands = false;
    QChar quote;
    for (int i = 0; i < sec.size(); ++i) {
        const QChar c = sec.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
        } else if (c == QLatin1Char('.')) {
            if (point < 0)
                point = i;
        } else if (c == QLatin1Char(',')) {
            thousands = true;
        }
    }
    if (first < 0) // no digits at all: the text alone
        return unquote(sec);
    if (point >= 0 && point < first)
        first = point; // ".##" begins at the point
    int intMin = 0, fracMin = 0, fracMax = 0;
    bool seenZero = false;
    for (int i = first; i <= last; ++i) {
        const QChar c = sec.at(i);
        const bool afterPoint = point >= 0 && i > point;
        if (c == QLatin1Char('0')) {
            if (afterPoint) {
                ++fracMax;
                fracMin = fracMax;
            } else {
                seenZero = true;
                ++intMin;
            }
        } else if (c == QLatin1Char('#')) {
            if (afterPoint)
                ++fracMax;
            else if (seenZero)
                ++intMin;
        }
    }
    QString ip, fp;
    roundDecimal(a, fracMax, ip, fp);
    while (fp.size() > fracMin && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    while (ip.size() > 1 && ip.startsWith(QLatin1Char('0')))
        ip.remove(0, 1);
    if (ip == QLatin1String("0") && intMin == 0)
        ip.clear();
    if (ip.size() < intMin)
        ip.prepend(QString(intMin - ip.size(), QLatin1Char('0')));
    const GridFormatSettings &fs = gridFormatSettings();
    if (thousands && ip.size() > 3) {
        QString g;
        const int n = ip.size();
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                g += fs.thousandSeparator;
            g += ip.at(i);
        }
        ip = g;
    }
    QString number = ip;
    if (!fp.isEmpty())
        number += fs.decimalSeparator + fp;
    const bool zero = !ip.contains(QRegularExpression(QStringLiteral("[1-9]")))
        && !fp.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (withMinus && !zero)
        number.prepend(QLatin1Char('-'));
    return unquote(sec.left(first)) + number + unquote(sec.mid(last + 1));
}

} // namespace

QString formatFloat(const QString &format, double value)
{
    if (format.isEmpty()) {
        QString s = QString::number(value, 'g', 15);
        s.replace(QLatin1Char('.'), gridFormatSettings().decimalSeparator);
        return s;
    }
    const QStringList secs = splitSections(format);
    if (value == 0 && secs.size() > 2 && !secs.at(2).isEmpty())
        return formatSection(secs.at(2), 0, false);
    if (value < 0 && secs.size() > 1 && !secs.at(1).isEmpty())
        return formatSection(secs.at(1), -value, false);
    return formatSection(secs.at(0), std::fabs(value), value < 0);
}

QString formatDateTime(const QString &format, const QDateTime &value)
{
    static const char *const longMonths[] = {"января", "февраля", "марта", "апреля", "мая", "июня",
        "июля", "августа", "сентября", "октября", "ноября", "декабря"};
    const QLocale ru(QLocale::Russian);
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool afterHour = false;
    int i = 0;
    const int n = format.size();
    auto run = [&](QChar c) {
        int k = i;
        while (k < n && format.at(k).toLower() == c)
            ++k;
        return k - i;
    };
    while (i < n) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            const int k = run(lc);
            out += k <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'))
                          : QString::number(d.year());
            i += k;
        } else if (lc == QLatin1Char('m')) {
            const int k = run(lc);
            if (afterHour && k <= 2) {
                out += k == 2 ? QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'))
                              : QString::number(t.minute());
                afterHour = false;
            } else if (k >= 4) {
                out += QString::fromUtf8(longMonths[d.month() - 1]);
            } else if (k == 3) {
                out += ru.monthName(d.month(), QLocale::ShortFormat);
            } else {
                out += k == 2 ? QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'))
                              : QString::number(d.month());
            }
            i += k;
        } else if (lc == QLatin1Char('d')) {
            const int k = run(lc);
            if (k >= 4)
                out += ru.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (k == 3)
                out += ru.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += k == 2 ? QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'))
                              : QString::number(d.day());
            i += k;
        } else if (lc == QLatin1Char('h')) {
            const int k = run(lc);
            out += k >= 2 ? QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0'))
                          : QString::number(t.hour());
            afterHour = true;
            i += k;
            continue;
        } else if (lc == QLatin1Char('n')) {
            const int k = run(lc);
            out += k >= 2 ? QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'))
                          : QString::number(t.minute());
            i += k;
        } else if (lc == QLatin1Char('s')) {
            const int k = run(lc);
            out += k >= 2 ? QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'))
                          : QString::number(t.second());
            i += k;
        } else if (lc == QLatin1Char('z')) {
            const int k = run(lc);
            out += k >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'))
                          : QString::number(t.msec());
            i += k;
        } else if (c == QLatin1Char('/')) {
            out += QLatin1Char('.');
            ++i;
        } else {
            out += c;
            ++i;
        }
        if (lc != QLatin1Char(':') && lc != QLatin1Char(' '))
            afterHour = afterHour && (lc == QLatin1Char(':') || lc == QLatin1Char(' '));
    }
    return out;
}

QString formatValue(const QVariant &value, FieldType type, const QString &displayFormat)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (type == FieldType::Unknown)
        type = fieldTypeOf(value.metaType());
    const GridFormatSettings &fs = gridFormatSettings();
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
        if (!displayFormat.isEmpty())
            return formatFloat(displayFormat, value.toDouble());
        return QString::number(value.toLongLong());
    case FieldType::Float:
    case FieldType::Currency: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok)
            return value.toString();
        return formatFloat(displayFormat, v);
    }
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date: {
        const QDate d = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        return formatDateTime(displayFormat.isEmpty() ? fs.shortDateFormat : displayFormat, QDateTime(d, QTime(0, 0)));
    }
    case FieldType::Time: {
        const QTime t = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        return formatDateTime(displayFormat.isEmpty() ? fs.longTimeFormat : displayFormat, QDateTime(QDate(1899, 12, 30), t));
    }
    case FieldType::DateTime: {
        const QDateTime v = value.metaType().id() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0))
                                                                     : value.toDateTime();
        if (!displayFormat.isEmpty())
            return formatDateTime(displayFormat, v);
        // As the program shows date-times: the time only when there is one.
        if (v.time() == QTime(0, 0))
            return formatDateTime(fs.shortDateFormat, v);
        return formatDateTime(fs.shortDateFormat + QLatin1Char(' ') + fs.longTimeFormat, v);
    }
    case FieldType::Blob:
        return QString();
    default:
        return value.toString();
    }
}
