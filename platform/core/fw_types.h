#pragma once
// Basic value types shared by every module.
#include <QtGlobal>
#include <QDate>
#include <QDateTime>
#include <QString>

// Database identifiers: 64-bit integers end to end, never floating point.
using TObjectID = qint64;

// Days since 30.12.1899, the fraction being the time of day; 0 means "no date".
using TDateTime = double;

namespace dt {
constexpr qint64 kBaseJulianDay = 2415019; // QDate(1899, 12, 30).toJulianDay()

TDateTime fromDate(const QDate &d);
TDateTime fromDateTime(const QDateTime &d);
QDate toDate(TDateTime v);
// The time of day of v, to the millisecond.
QTime toTime(TDateTime v);
QDateTime toDateTime(TDateTime v);
TDateTime now();
TDateTime today();
TDateTime encodeDate(int year, int month, int day);
TDateTime encodeTime(int hour, int minute, int second, int msec = 0);
void decodeDate(TDateTime v, int &year, int &month, int &day);
TDateTime incMonth(TDateTime v, int months);
// "DD.MM.YYYY", the program's date format; empty for 0.
QString dateToStr(TDateTime v);
// "DD.MM.YYYY hh:mm:ss".
QString dateTimeToStr(TDateTime v);
// Parses "D.M.YYYY" (also "YY", also with a time); false when it is no date.
bool tryStrToDate(const QString &s, TDateTime &out);
} // namespace dt

// Rounds like the framework's float comparisons: half away from zero.
double roundTo(double value, int decimals);
// Equality of two floats after rounding both to 6 decimals.
bool sameFloat(double a, double b);
