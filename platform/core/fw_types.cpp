/*
 * Converts between Qt dates and a double that counts days, with the time of day as its fraction,
 * and rounds and compares floats. Building a value goes through fromDate, with the time added as a
 * fraction; taking one apart goes through toDate and toTime, which must agree on where a day
 * begins. An invalid Qt date becomes 0, the same number that stands for no date.
 */
#include "fw_types.h"
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace dt {

TDateTime fromDate(const QDate &d)
{
    if (!d.isValid())
        return 0;
    return double(d.toJulianDay() - kBaseJulianDay);
}

TDateTime fromDateTime(const QDateTime &d)
{
    if (!d.isValid())
        return 0;
    const QTime t = d.time();
    return fromDate(d.date()) + t.msecsSinceStartOfDay() / 86400000.0;
}

QDate toDate(TDateTime v)
{
    // The nudge, about 0.09 ms, lets a sum that fell just short of midnight count as the new day.
    // toTime uses the same nudge, so date and time switch days together.
    return QDate::fromJulianDay(qint64(std::floor(v + 1e-9)) + kBaseJulianDay);
}

QTime toTime(TDateTime v)
{
    const double day = std::floor(v + 1e-9);
    // A fraction of 0.999999998 rounds to 86400000 ms. It is held at 23:59:59.999, because toDate
    // still gives the old day and 00:00 would jump back almost 24 hours.
    qint64 ms = qint64(std::llround((v - day) * 86400000.0));
    if (ms >= 86400000)
        ms = 86399999;
    if (ms < 0)
        ms = 0;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime toDateTime(TDateTime v)
{
    return QDateTime(toDate(v), toTime(v));
}

TDateTime now()
{
    // Every change of a domain object is stamped with the time: asking the C
    // library for the local time each time re-reads the time-zone file, so the
    // offset from UTC is taken again only once a minute.
    static qint64 offsetMs = 0;
    static qint64 offsetTakenAt = std::numeric_limits<qint64>::min();
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    if (utcMs - offsetTakenAt > 60000 || utcMs < offsetTakenAt) {
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()) * 1000;
        offsetTakenAt = utcMs;
    }
    constexpr double kUnixEpochDay = 25569.0; // 01.01.1970
    return kUnixEpochDay + double(utcMs + offsetMs) / 86400000.0;
}
TDateTime today() { return fromDate(QDate::currentDate()); }

TDateTime encodeDate(int year, int month, int day)
{
    const QDate d(year, month, day);
    return d.isValid() ? fromDate(d) : 0;
}

TDateTime encodeTime(int hour, int minute, int second, int msec)
{
    // No range check here, so tryStrToDate tests the parts first. 6:00 gives 21600000 / 86400000 =
    // 0.25.
    return (((hour * 60 + minute) * 60 + second) * 1000 + msec) / 86400000.0;
}

void decodeDate(TDateTime v, int &year, int &month, int &day)
{
    toDate(v).getDate(&year, &month, &day);
}

TDateTime incMonth(TDateTime v, int months)
{
    const double frac = v - std::floor(v);
    // addMonths shortens the day to fit the month: 31 January plus one month is 28 or 29 February.
    return fromDate(toDate(v).addMonths(months)) + frac;
}

QString dateToStr(TDateTime v)
{
    if (v == 0)
        return QString();
    return toDate(v).toString(QStringLiteral("dd.MM.yyyy"));
}

QString dateTimeToStr(TDateTime v)
{
    return toDateTime(v).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

bool tryStrToDate(const QString &s, TDateTime &out)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{2}|\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return false;
    int y = m.captured(3).toInt();
    // 49 becomes 2049 and 50 becomes 1950.
    if (m.captured(3).size() == 2)
        y += y < 50 ? 2000 : 1900;
    const QDate d(y, m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return false;
    double r = fromDate(d);
    if (!m.captured(4).isEmpty()) {
        // Omitted seconds are an empty capture, which toInt turns into 0.
        const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), se = m.captured(6).toInt();
        if (h > 23 || mi > 59 || se > 59)
            return false;
        r += encodeTime(h, mi, se);
    }
    out = r;
    return true;
}

} // namespace dt

double roundTo(double value, int decimals)
{
    const double f = std::pow(10.0, decimals);
    const double scaled = value * f;
    // A small nudge keeps values such as 1.005 (stored as 1.00499999...) from rounding down.
    const double r = std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9));
    return r / f;
}

bool sameFloat(double a, double b)
{
    // Values are compared on a grid, not by distance: 0.0000004 and 0.0000006 differ, rounding to
    // 0 and 0.000001.
    return roundTo(a, 6) == roundTo(b, 6);
}
