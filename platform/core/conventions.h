#pragma once
// The program's one set of number and date conventions. The grid, the script
// engine, the reports and the exports format and read numbers and dates only
// through these functions, so the same value reads the same everywhere.
//
// InitFormatSettings() runs once at start-up (the program and every test
// program): QLocale's default becomes Russian and FormatSettings() gets the
// program's values: decimal separator ",", thousand separator " ", date
// separator ".", time separator ":", Russian month and day names.
//
// Code that must write numbers or dates another way for a while (a file with
// "." as the decimal separator) changes FormatSettings() under a
// TFormatSettingsSaver, which puts the settings back on every way out.
#include "fw_types.h"
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct TFormatSettings
{
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QChar DateSeparator;    // what "/" in a date format writes
    QChar TimeSeparator;    // what ":" in a date format writes
    QString ShortDateFormat; // "dd.mm.yyyy"
    QString LongDateFormat;  // "d mmmm yyyy 'г.'"
    QString ShortTimeFormat; // "hh:nn"
    QString LongTimeFormat;  // "hh:nn:ss"
    QString CurrencyString;  // "р.", after the amount of Format's %m
    QStringList LongMonthNames;     // nominative, "Январь" … "Декабрь"
    QStringList GenitiveMonthNames; // "января" … "декабря"
    QStringList ShortMonthNames;    // "янв" … "дек"
    QStringList LongDayNames;       // Sunday first: "воскресенье" …
    QStringList ShortDayNames;      // Sunday first: "Вс" …

    static TFormatSettings russian();
};

// The settings in force (Russian until something changes them).
TFormatSettings &FormatSettings();
// Start-up: QLocale's default becomes Russian, the settings the program's.
void InitFormatSettings();

class TFormatSettingsSaver
{
public:
    TFormatSettingsSaver() : m_saved(FormatSettings()) {}
    ~TFormatSettingsSaver() { FormatSettings() = m_saved; }
    TFormatSettingsSaver(const TFormatSettingsSaver &) = delete;
    TFormatSettingsSaver &operator=(const TFormatSettingsSaver &) = delete;

private:
    TFormatSettings m_saved;
};

// ---- numbers ----------------------------------------------------------------

// The shortest general form with up to 15 significant digits: "2,5", "1E20".
QString FloatToStr(double value);
// Accepts "." or "," as the decimal point, blanks around and an exponent.
bool TryStrToFloat(const QString &text, double &value);
// Number format: "0" a digit always shown, "#" a digit shown when significant,
// the first "." the decimal separator, "," anywhere turns thousand separators
// on, "E+"/"E-" scientific, quoted texts and other characters copied, up to
// three sections "positive;negative;zero". Ties round away from zero on the
// value's 15 significant digits: FormatFloat("0.00", 1.005) is "1,01". An
// empty format gives FloatToStr.
QString FormatFloat(const QString &format, double value);
// FloatToStrF: ffGeneral the shortest form with up to `precision` significant
// digits (scientific when the exponent reaches the precision or the value is
// below 0.0001); ffExponent "d,dddE+dd" with `precision` digits and at least
// `digits` exponent digits; ffFixed, ffNumber (thousands grouped) and
// ffCurrency (with CurrencyString) with `digits` decimals, scientific when the
// whole part has more than `precision` digits.
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// Format("%d %s %.2f %n %m %e %g %x %u", args): "%[index:][-][width][.precision]type";
// %n and %m group thousands, %m adds CurrencyString. Raises EVeltraError on a
// bad format or an argument of the wrong kind.
QString Format(const QString &format, const QVariantList &args);

// ---- dates ------------------------------------------------------------------

// Date format: d dd ddd dddd ddddd (short date) dddddd (long date), m mm mmm
// mmmm, yy yyyy, h hh, n nn, s ss, z zzz, t (short time) tt (long time), c
// (date, and the time when there is one), am/pm a/p ampm, "/" and ":" the
// separators, quoted texts. "m"/"mm" right after an hour means minutes. "mmmm"
// is the genitive name when the format shows the day of the month
// ("5 марта 2024"), the nominative otherwise ("Март 2024").
QString FormatDateTime(const QString &format, const QDateTime &value);
QString FormatDateTime(const QString &format, TDateTime value);
// The short date; the date and the long time when there is a time. Both are
// empty for 0 (no date).
QString DateToStr(TDateTime value);
QString DateTimeToStr(TDateTime value);
QString TimeToStr(TDateTime value);
// A date in the order of the short date format, parts split by the date
// separator, a two-digit year in 1950..2049, optionally followed by a time.
bool TryStrToDate(const QString &text, TDateTime &value);
// "h:n", "h:n:s" or "h:n:s.zzz" with the time separator.
bool TryStrToTime(const QString &text, TDateTime &value);
// A date (with or without a time) or a time alone.
bool TryStrToDateTime(const QString &text, TDateTime &value);
// The month's name (1..12), in the genitive when asked; empty otherwise.
QString MonthName(int month, bool genitive = false);
