#pragma once
// Number and date formatting of the script language, also usable by the
// program: FloatToStr, StrToFloat, FormatFloat, Format, FormatDateTime. They
// follow fsFormatSettings() (fs_script.h).
#include <QString>
#include <QVariant>
#include <QVariantList>

// The shortest general form with up to 15 significant digits ("2.5", "1E20").
QString fsFloatToStr(double value);
// Accepts "." or "," as the decimal point, surrounding blanks and an exponent.
bool fsTryStrToFloat(const QString &text, double &value);
// A number pattern: "0", "#", ".", "," (thousands), "E+"/"E-", quoted texts and
// up to three sections "positive;negative;zero". Rounds half away from zero.
QString fsFormatFloat(const QString &pattern, double value);
// Format("%d %s %.2f %n %x %e %g %u %m", args): "%[index:][-][width][.precision]type".
// Throws EVeltraError on a bad pattern or an argument of the wrong kind.
QString fsFormat(const QString &pattern, const QVariantList &args);
// d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t tt c
// am/pm a/p ampm, "/" and ":" as the separators, quoted texts.
QString fsFormatDateTime(const QString &pattern, double dateTime);
// The date alone when there is no time, else date and time; empty for 0.
QString fsDateTimeToStr(double dateTime);
QString fsTimeToStr(double dateTime);
bool fsTryStrToTime(const QString &text, double &value);
// Date, time or both.
bool fsTryStrToDateTime(const QString &text, double &value);
