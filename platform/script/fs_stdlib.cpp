// The standard functions of the script language.
#include "fs_engine.h"
#include "conventions.h"
#include "fw_types.h"
#include "ui_service.h"
#include <QDate>
#include <QDateTime>
#include <climits>
#include <random>
#include <QObject>
#include <cmath>

namespace fs {

namespace {

using A = Value *;

QString str(const Value &v) { return toText(v); }

Value mkDate(double d) { return Value::date(d); }

double dateArg(const Value &v)
{
    if (v.type() == Value::String) {
        double d = 0;
        // The quoted text is cut to 100 characters so that a huge script string does not end up
        // whole in the error message.
        if (!TryStrToDateTime(v.s(), d))
            rtError(QStringLiteral("'%1' не является допустимой датой").arg(v.s().left(100)), "EConvertError");
        return d;
    }
    if (v.isNull())
        return 0;
    return toDouble(v);
}

// Checks a requested length before the text is allocated. Negative counts pass through, so the
// caller has to deal with them: fStringOfChar returns an empty text for them, and fSetLength
// refuses them beforehand.
qint64 checkedCount(qint64 n)
{
    if (n > kMaxStringLength)
        rtError(QStringLiteral("Слишком длинная строка (более %1 символов)").arg(kMaxStringLength));
    return n;
}

} // namespace

// Builds the argument list for Format from a script value. A value that is no array becomes a list
// of one, so a script may leave out the brackets around a single argument.
QVariantList formatArgs(const Value &v)
{
    QVariantList l;
    if (v.isArray()) {
        for (const Value &e : v.arr()->items) {
            // A date is handed on as its plain day number, bypassing toQVariant.
            if (e.type() == Value::Date)
                l << QVariant(e.dt());
            else
                l << toQVariant(e);
        }
    } else {
        l << toQVariant(v);
    }
    return l;
}

namespace {

// ---- strings ----

Value fIntToStr(Exec &, A a, int) { return Value(QString::number(toInt(a[0]))); }

Value fStrToInt(Exec &, A a, int)
{
    qint64 v = 0;
    const QString t = str(a[0]);
    if (!tryTextToInt(t, v))
        rtError(QStringLiteral("'%1' не является допустимым целым числом").arg(t.left(100)), "EConvertError");
    return Value(v);
}

// The default is converted only when the text fails to parse, so a default that cannot be
// converted goes unnoticed as long as the text is good.
Value fStrToIntDef(Exec &, A a, int)
{
    qint64 v = 0;
    if (!tryTextToInt(str(a[0]), v))
        return Value(toInt(a[1]));
    return Value(v);
}

Value fFloatToStr(Exec &, A a, int) { return Value(FloatToStr(toDouble(a[0]))); }

Value fStrToFloat(Exec &, A a, int)
{
    double d = 0;
    const QString t = str(a[0]);
    if (!TryStrToFloat(t, d))
        rtError(QStringLiteral("'%1' не является допустимым числом").arg(t.left(100)), "EConvertError");
    return Value(d);
}

Value fStrToFloatDef(Exec &, A a, int)
{
    double d = 0;
    if (!TryStrToFloat(str(a[0]), d))
        return Value(toDouble(a[1]));
    return Value(d);
}

// QString::number ignores the locale, so the decimal mark is a dot whatever the program's format
// settings say, as SQL text needs.
Value fSqlFloat(Exec &, A a, int)
{
    const double d = toDouble(a[0]);
    // NaN and infinity have no number text that SQL would take, and they must not reach the
    // integer cast below.
    if (!std::isfinite(d))
        rtError(QStringLiteral("Недопустимое число"));
    // Whole numbers print as integers: 1500.0 gives "1500". The 1e15 bound keeps the value well
    // inside qint64, so the cast is defined. Anything else gets up to 15 significant digits, which
    // hides binary noise: 0.1 + 0.2 gives "0.3".
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return Value(QString::number(qint64(d)));
    return Value(QString::number(d, 'g', 15));
}

Value fFormatFloat(Exec &, A a, int) { return Value(FormatFloat(str(a[0]), toDouble(a[1]))); }

Value fFormat(Exec &, A a, int)
{
    // A bad format text reaches us as EVeltraError and is raised again through rtError, like the
    // other errors of these functions. rtError does not return, so no value is needed after the
    // catch.
    try {
        return Value(Format(str(a[0]), formatArgs(a[1])));
    } catch (const EVeltraError &e) {
        rtError(e.message());
    }
}

Value fIntToHex(Exec &, A a, int n)
{
    // The unsigned cast shows a negative number as its 64-bit two's complement: -1 gives sixteen
    // F.
    QString s = QString::number(quint64(toInt(a[0])), 16).toUpper();
    // The digit count is a minimum and does not shorten the result: 255 with 4 digits gives
    // "00FF", with 1 digit "FF". Clamping to 32 bounds the padding.
    const qint64 digits = n > 1 ? std::clamp<qint64>(toInt(a[1]), 0, 32) : 0;
    if (s.size() < digits)
        s.prepend(QString(digits - s.size(), QLatin1Char('0')));
    return Value(s);
}

// Copies part of an array (positions from 0) or of a text (positions from 1). A start before the
// first position moves up to it without shortening the count: Copy('abcdef', -2, 3) gives 'abc'.
Value fCopy(Exec &, A a, int n)
{
    if (a[0].isArray()) {
        const ArrayData &arr = *a[0].arr();
        const qint64 size = qint64(arr.items.size());
        // The position indexes the stored items directly, whatever low bound the array was created
        // with. The copy itself gets the low bound 0 and keeps the element type.
        qint64 from = toInt(a[1]);
        qint64 count = n > 2 ? toInt(a[2]) : size;
        if (from < 0)
            from = 0;
        if (from > size || count <= 0)
            return Value(makeArray({}, 0, arr.elemType));
        // Clipping against what is left, instead of testing from + count, avoids an overflow when
        // a script passes a huge count to mean "up to the end". With 5 items, from 3 and count 10,
        // two items are copied.
        count = std::min(count, size - from);
        std::vector<Value> items(arr.items.begin() + from, arr.items.begin() + from + count);
        return Value(makeArray(std::move(items), 0, arr.elemType));
    }
    const QString s = str(a[0]);
    qint64 from = toInt(a[1]);
    qint64 count = n > 2 ? toInt(a[2]) : qint64(s.size());
    if (from < 1)
        from = 1;
    if (from > s.size() || count <= 0)
        return Value(QString());
    // The + 1 accounts for positions starting at 1: with 6 characters and from 5, two are left (5
    // and 6).
    count = std::min<qint64>(count, s.size() - from + 1);
    return Value(s.mid(qsizetype(from - 1), qsizetype(count)));
}

Value fPos(Exec &, A a, int)
{
    const QString sub = str(a[0]);
    // indexOf finds an empty text at index 0, which would be reported as position 1. The script
    // gets 0, "not found", instead.
    if (sub.isEmpty())
        return Value(qint64(0));
    // indexOf gives -1 when nothing is found, so adding 1 yields both the 1-based position and 0
    // for "not found".
    return Value(qint64(str(a[1]).indexOf(sub) + 1));
}

Value fPosEx(Exec &, A a, int n)
{
    const QString sub = str(a[0]);
    const QString s = str(a[1]);
    // The offset is 1-based and the result counts from the start of the text, not from the offset:
    // PosEx('a', 'banana', 3) searches from index 2, finds index 3 and returns 4.
    const qint64 offset = n > 2 ? toInt(a[2]) : 1;
    if (sub.isEmpty() || offset < 1 || offset > s.size())
        return Value(qint64(0));
    return Value(qint64(s.indexOf(sub, qsizetype(offset - 1)) + 1));
}

// Counts array elements or UTF-16 units of a text. Empty and Null have length 0; other values are
// measured by their text form.
Value fLength(Exec &, A a, int)
{
    switch (a[0].type()) {
    case Value::Array: return Value(qint64(a[0].arr()->items.size()));
    case Value::String: return Value(qint64(a[0].s().size()));
    case Value::Empty:
    case Value::Null: return Value(qint64(0));
    default: return Value(qint64(str(a[0]).size()));
    }
}

// Treats the space and all control characters below it, such as tabs and line breaks, as blanks.
// Unlike QString::trimmed it leaves other Unicode spaces, such as the no-break space (160), in
// place.
bool isTrimmed(QChar c) { return c.unicode() <= 32; }

Value fTrim(Exec &, A a, int)
{
    const QString s = str(a[0]);
    qsizetype b = 0, e = s.size();
    // Both loops are bounded by the other end, so for a text of nothing but blanks b reaches e and
    // the result is empty.
    while (b < e && isTrimmed(s.at(b)))
        ++b;
    while (e > b && isTrimmed(s.at(e - 1)))
        --e;
    return Value(s.mid(b, e - b));
}

Value fTrimLeft(Exec &, A a, int)
{
    const QString s = str(a[0]);
    qsizetype b = 0;
    while (b < s.size() && isTrimmed(s.at(b)))
        ++b;
    return Value(s.mid(b));
}

Value fTrimRight(Exec &, A a, int)
{
    const QString s = str(a[0]);
    qsizetype e = s.size();
    while (e > 0 && isTrimmed(s.at(e - 1)))
        --e;
    return Value(s.left(e));
}

Value fUpperCase(Exec &, A a, int) { return Value(str(a[0]).toUpper()); }
Value fLowerCase(Exec &, A a, int) { return Value(str(a[0]).toLower()); }

// Doubles the apostrophes inside and adds one at each end, so it's becomes 'it''s'. It also serves
// the script name SqlStr.
Value fQuotedStr(Exec &, A a, int)
{
    QString s = str(a[0]);
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    checkLength(s.size() + 2);
    return Value(QLatin1Char('\'') + s + QLatin1Char('\''));
}

// The flags arrive either as a set of rfReplaceAll (1) and rfIgnoreCase (2) or as one number.
// Without flags only the first match is replaced and letter case counts.
Value fStringReplace(Exec &, A a, int)
{
    const QString s = str(a[0]);
    const QString from = str(a[1]);
    const QString to = str(a[2]);
    bool all = false, ignoreCase = false;
    if (a[3].isArray()) {
        for (const Value &f : a[3].arr()->items) {
            // In a set each element is one flag and is compared as a whole; the bit test applies
            // only to the single number below, where 3 means both flags.
            const qint64 v = toInt(f);
            all = all || v == 1;
            ignoreCase = ignoreCase || v == 2;
        }
    } else if (!a[3].isEmpty()) {
        const qint64 v = toInt(a[3]);
        all = v & 1;
        ignoreCase = v & 2;
    }
    // Qt matches an empty pattern at every position, so this case must leave before any search.
    if (from.isEmpty())
        return Value(s);
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (!all) {
        const qsizetype i = s.indexOf(from, 0, cs);
        if (i < 0)
            return Value(s);
        checkLength(s.size() - from.size() + to.size());
        QString r = s;
        r.replace(i, from.size(), to);
        return Value(r);
    }
    // The length is checked before the result is built. Overlapping matches are counted too, so
    // for a longer replacement the figure is an upper bound: 'aaa' with 'aa' replaced by 'bbbb'
    // checks 3 + 2 * 2 = 7, while the result 'bbbba' has 5 characters.
    const qsizetype count = s.count(from, cs);
    checkLength(s.size() + count * (to.size() - from.size()));
    QString r = s;
    r.replace(from, to, cs);
    return Value(r);
}

Value fStringOfChar(Exec &, A a, int)
{
    // An integer is taken as a character code, so StringOfChar(42, 3) gives '***'. Of a longer
    // text only the first character is repeated.
    const QString c = a[0].isInt() ? QString(QChar(char16_t(a[0].i()))) : str(a[0]);
    const qint64 n = checkedCount(toInt(a[1]));
    if (n <= 0 || c.isEmpty())
        return Value(QString());
    return Value(QString(qsizetype(n), c.at(0)));
}

// The result goes back to the script's variable through a[0], which kBuiltins marks as written
// back. The variable holds a text afterwards even when nothing was removed.
Value fDelete(Exec &, A a, int)
{
    QString s = str(a[0]);
    const qint64 from = toInt(a[1]);
    qint64 count = toInt(a[2]);
    // A start outside the text removes nothing, whereas fCopy moves a low start up to 1. A count
    // past the end is clipped: Delete of 'abcdef' from 5 with count 10 leaves 'abcd'.
    if (from >= 1 && from <= s.size() && count > 0) {
        count = std::min<qint64>(count, s.size() - from + 1);
        s.remove(qsizetype(from - 1), qsizetype(count));
    }
    a[0] = Value(s);
    return Value();
}

// The variable being changed is the second argument. The position is pulled into 1..size + 1, so 0
// inserts in front and too large a value appends.
Value fInsert(Exec &, A a, int)
{
    const QString sub = str(a[0]);
    QString s = str(a[1]);
    qint64 at = toInt(a[2]);
    if (at < 1)
        at = 1;
    if (at > s.size() + 1)
        at = s.size() + 1;
    checkLength(s.size() + sub.size());
    s.insert(qsizetype(at - 1), sub);
    a[1] = Value(s);
    return Value();
}

// Only the sign of the result carries meaning. The comparison goes by character codes, not by
// locale order, also when called under the Ansi names.
Value fCompareText(Exec &, A a, int)
{
    return Value(qint64(QString::compare(str(a[0]), str(a[1]), Qt::CaseInsensitive)));
}
Value fCompareStr(Exec &, A a, int) { return Value(qint64(QString::compare(str(a[0]), str(a[1])))); }
Value fSameText(Exec &, A a, int)
{
    return Value(QString::compare(str(a[0]), str(a[1]), Qt::CaseInsensitive) == 0);
}

Value fChr(Exec &, A a, int)
{
    // One UTF-16 unit is produced, so codes above 0xFFFF, which would need two, are refused.
    const qint64 c = toInt(a[0]);
    if (c < 0 || c > 0xFFFF)
        rtError(QStringLiteral("Недопустимый код символа %1").arg(c));
    return Value(QString(QChar(char16_t(c))));
}

// A text must hold exactly one character; an empty one is an error too. True gives 1 here,
// although fBoolToStr writes it as -1.
Value fOrd(Exec &, A a, int)
{
    switch (a[0].type()) {
    case Value::String:
        if (a[0].s().size() != 1)
            rtError(QStringLiteral("Ord ожидает один символ"));
        return Value(qint64(a[0].s().at(0).unicode()));
    case Value::Bool: return Value(qint64(a[0].b() ? 1 : 0));
    default: return Value(toInt(a[0]));
    }
}

Value fBoolToStr(Exec &, A a, int n)
{
    const bool b = toBool(a[0]);
    if (n > 1 && toBool(a[1]))
        return Value(b ? QStringLiteral("True") : QStringLiteral("False"));
    return Value(b ? QStringLiteral("-1") : QStringLiteral("0"));
}

// Converting to text first makes toBool apply its rules for strings, whatever type the argument
// has.
Value fStrToBool(Exec &, A a, int) { return Value(toBool(Value(str(a[0])))); }

// What is resized depends on the value the variable holds now: an array keeps its leading
// elements, an unset or Null variable becomes an array, and anything else is treated as a text.
Value fSetLength(Exec &, A a, int)
{
    const qint64 n = toInt(a[1]);
    if (n < 0)
        rtError(QStringLiteral("Отрицательная длина"));
    if (a[0].isArray()) {
        if (n > kMaxArrayLength)
            rtError(QStringLiteral("Слишком большой массив"));
        ArrayData &arr = mutableArray(a[0]);
        // Added elements get the default value of the element type, or Empty in an untyped array.
        // Shrinking drops elements from the end.
        arr.items.resize(size_t(n), arr.elemType ? defaultValue(*arr.elemType) : Value());
        return Value();
    }
    if (a[0].isEmpty() || a[0].isNull()) {
        if (n > kMaxArrayLength)
            rtError(QStringLiteral("Слишком большой массив"));
        std::vector<Value> items(static_cast<size_t>(n));
        a[0] = Value(makeArray(std::move(items)));
        return Value();
    }
    QString s = str(a[0]);
    checkedCount(n);
    // A longer text is filled up with spaces; a shorter one loses its end.
    s.resize(qsizetype(n), QLatin1Char(' '));
    a[0] = Value(s);
    return Value();
}

// ---- dates ----

Value fDate(Exec &, A, int) { return mkDate(dt::today()); }
// Now minus the start of today leaves the fraction of the day: 18:00 gives 0.75.
Value fTime(Exec &, A, int) { return mkDate(dt::now() - dt::today()); }
Value fNow(Exec &, A, int) { return mkDate(dt::now()); }
Value fDateToStr(Exec &, A a, int) { return Value(DateToStr(dateArg(a[0]))); }
Value fTimeToStr(Exec &, A a, int) { return Value(TimeToStr(dateArg(a[0]))); }
Value fDateTimeToStr(Exec &, A a, int) { return Value(DateTimeToStr(dateArg(a[0]))); }

Value fStrToDate(Exec &, A a, int)
{
    double d = 0;
    const QString t = str(a[0]);
    if (!TryStrToDate(t, d))
        rtError(QStringLiteral("'%1' не является допустимой датой").arg(t.left(100)), "EConvertError");
    return mkDate(d);
}

// The default goes through dateArg, so it may be a text itself. It is looked at only when the
// first text is no date.
Value fStrToDateDef(Exec &, A a, int)
{
    double d = 0;
    if (!TryStrToDate(str(a[0]), d))
        return mkDate(dateArg(a[1]));
    return mkDate(d);
}

Value fStrToTime(Exec &, A a, int)
{
    double d = 0;
    const QString t = str(a[0]);
    if (!TryStrToTime(t, d))
        rtError(QStringLiteral("'%1' не является допустимым временем").arg(t.left(100)), "EConvertError");
    return mkDate(d);
}

Value fStrToDateTime(Exec &, A a, int)
{
    double d = 0;
    const QString t = str(a[0]);
    if (!TryStrToDateTime(t, d))
        rtError(QStringLiteral("'%1' не является допустимой датой").arg(t.left(100)), "EConvertError");
    return mkDate(d);
}

Value fFormatDateTime(Exec &, A a, int) { return Value(FormatDateTime(str(a[0]), dateArg(a[1]))); }

Value fEncodeDate(Exec &, A a, int)
{
    const qint64 y = toInt(a[0]), m = toInt(a[1]), d = toInt(a[2]);
    // The numbers are clamped before narrowing to int, because a plain cast could wrap a huge
    // value into a valid one: year 4294969320 would become 2024. The limits lie just outside the
    // real ranges, so month 15 becomes 13 and stays invalid.
    const QDate date(int(std::clamp<qint64>(y, -1, 10000)), int(std::clamp<qint64>(m, 0, 13)),
                     int(std::clamp<qint64>(d, 0, 32)));
    // QDate itself accepts years such as -1 and 10000, so the year range needs its own test.
    if (y < 1 || y > 9999 || !date.isValid())
        rtError(QStringLiteral("Неверные аргументы EncodeDate: %1, %2, %3").arg(y).arg(m).arg(d));
    return mkDate(dt::fromDate(date));
}

Value fEncodeTime(Exec &, A a, int)
{
    const qint64 h = toInt(a[0]), m = toInt(a[1]), s = toInt(a[2]), ms = toInt(a[3]);
    // Testing the 64-bit values first makes the casts to int below exact. Hour 24 and second 60
    // are refused.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        rtError(QStringLiteral("Неверные аргументы EncodeTime"));
    return mkDate(dt::encodeTime(int(h), int(m), int(s), int(ms)));
}

// Only reads a[0] and returns its results through a[1] to a[3]. These are the bits 2 + 4 + 8 = 14
// of the mask in kBuiltins, which must change together with this code.
Value fDecodeDate(Exec &, A a, int)
{
    int y = 0, m = 0, d = 0;
    dt::decodeDate(dateArg(a[0]), y, m, d);
    a[1] = Value(qint64(y));
    a[2] = Value(qint64(m));
    a[3] = Value(qint64(d));
    return Value();
}

// The same scheme with four results in a[1] to a[4], hence the mask 2 + 4 + 8 + 16 = 30.
Value fDecodeTime(Exec &, A a, int)
{
    const QTime t = dt::toDateTime(dateArg(a[0])).time();
    a[1] = Value(qint64(t.hour()));
    a[2] = Value(qint64(t.minute()));
    a[3] = Value(qint64(t.second()));
    a[4] = Value(qint64(t.msec()));
    return Value();
}

Value fDayOfWeek(Exec &, A a, int)
{
    // Qt counts Monday as 1 to Sunday as 7, scripts expect Sunday as 1 to Saturday as 7: Sunday
    // gives 7 % 7 + 1 = 1, Monday 2, Saturday 7.
    return Value(qint64(dt::toDate(dateArg(a[0])).dayOfWeek() % 7 + 1));
}

Value fIncMonth(Exec &, A a, int n)
{
    const qint64 k = n > 1 ? toInt(a[1]) : 1;
    // 120000 months are 10000 years, and the bound makes the cast to int exact.
    if (k > 120000 || k < -120000)
        rtError(QStringLiteral("Слишком большое число месяцев"));
    return mkDate(dt::incMonth(dateArg(a[0]), int(k)));
}

// The step may be a fraction: 0.5 adds twelve hours. It defaults to one day.
Value fIncDay(Exec &, A a, int n) { return mkDate(dateArg(a[0]) + (n > 1 ? toDouble(a[1]) : 1.0)); }
Value fYearOf(Exec &, A a, int) { return Value(qint64(dt::toDate(dateArg(a[0])).year())); }
Value fMonthOf(Exec &, A a, int) { return Value(qint64(dt::toDate(dateArg(a[0])).month())); }
Value fDayOf(Exec &, A a, int) { return Value(qint64(dt::toDate(dateArg(a[0])).day())); }
Value fDaysInMonth(Exec &, A a, int) { return Value(qint64(dt::toDate(dateArg(a[0])).daysInMonth())); }
// Takes the number of a year, not a date as the functions above do.
Value fIsLeapYear(Exec &, A a, int) { return Value(QDate::isLeapYear(int(toInt(a[0])))); }

// ---- numbers ----

double num(const Value &v)
{
    // A missing value in a calculation is an error here instead of silently counting as 0.
    if (v.isNull())
        rtError(QStringLiteral("Нельзя преобразовать Null в число"));
    return toDouble(v);
}

Value intResult(double r)
{
    // As a double the upper literal is 2^63, the first value that does not fit, hence >=. The
    // lower limit -2^63 fits exactly, hence <. Casting a double outside this range is undefined,
    // so the test must come first.
    if (!std::isfinite(r) || r >= 9223372036854775807.0 || r < -9223372036854775808.0)
        rtError(QStringLiteral("Число вне допустимого диапазона целых"));
    return Value(qint64(r));
}

Value fRound(Exec &, A a, int)
{
    // Integers are returned untouched, because a detour through double would lose digits above
    // 2^53.
    if (a[0].isInt())
        return a[0];
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return intResult(std::nearbyint(num(a[0])));
}

Value fTrunc(Exec &, A a, int)
{
    if (a[0].isInt())
        return a[0];
    // Cuts toward zero: -2.7 gives -2.
    return intResult(std::trunc(num(a[0])));
}

Value fFrac(Exec &, A a, int)
{
    const double d = num(a[0]);
    // The sign stays with the fraction: -2.75 gives -0.75.
    return Value(d - std::trunc(d));
}

// Unlike Trunc the result stays a double, so numbers beyond the integer range are allowed.
Value fInt(Exec &, A a, int) { return Value(std::trunc(num(a[0]))); }

Value fAbs(Exec &, A a, int)
{
    if (a[0].isInt()) {
        // The smallest qint64 has no positive counterpart and negating it would overflow, so this
        // one value is returned as a double.
        if (a[0].i() == std::numeric_limits<qint64>::min())
            return Value(-double(a[0].i()));
        return Value(a[0].i() < 0 ? -a[0].i() : a[0].i());
    }
    return Value(std::fabs(num(a[0])));
}

Value fSqr(Exec &, A a, int)
{
    if (a[0].isInt()) {
        qint64 r;
        // When the square does not fit, the code falls through to the double calculation:
        // 3037000499 still gives an integer, 3037000500 a double.
        if (!__builtin_mul_overflow(a[0].i(), a[0].i(), &r))
            return Value(r);
    }
    const double d = num(a[0]);
    return Value(d * d);
}

Value fSqrt(Exec &, A a, int)
{
    const double d = num(a[0]);
    if (d < 0)
        rtError(QStringLiteral("Корень из отрицательного числа"));
    return Value(std::sqrt(d));
}

Value fPower(Exec &, A a, int)
{
    const double r = std::pow(num(a[0]), num(a[1]));
    // Catches overflow as well as undefined cases: a negative base with a fractional exponent
    // gives NaN, and 0 to the power -1 gives infinity.
    if (!std::isfinite(r))
        rtError(QStringLiteral("Недопустимый результат Power"));
    return Value(r);
}

Value fExp(Exec &, A a, int)
{
    const double r = std::exp(num(a[0]));
    if (!std::isfinite(r))
        rtError(QStringLiteral("Переполнение в Exp"));
    return Value(r);
}

Value fLn(Exec &, A a, int)
{
    const double d = num(a[0]);
    // The logarithm of 0 would be minus infinity and that of a negative number NaN.
    if (d <= 0)
        rtError(QStringLiteral("Логарифм неположительного числа"));
    return Value(std::log(d));
}

// The winning argument is returned as it is, with its own type. When compare reports neither
// order, here and in fMax, the first argument wins, so Min(1, 1.0) gives the integer 1.
Value fMin(Exec &, A a, int) { return compare(a[1], a[0]) == Cmp::Less ? a[1] : a[0]; }
Value fMax(Exec &, A a, int) { return compare(a[1], a[0]) == Cmp::Greater ? a[1] : a[0]; }
// The bit test also works for negative numbers, where % 2 would give -1.
Value fOdd(Exec &, A a, int) { return Value((toInt(a[0]) & 1) != 0); }

// Adds k to a value for Inc and Dec and keeps the type where it can. A date moves by k days, an
// unset value counts as 0, and an integer that would overflow becomes a double.
Value incBy(Value &v, qint64 k)
{
    switch (v.type()) {
    case Value::Int: {
        qint64 r;
        if (!__builtin_add_overflow(v.i(), k, &r))
            return Value(r);
        return Value(double(v.i()) + double(k));
    }
    case Value::Empty: return Value(k);
    case Value::Double: return Value(v.d() + double(k));
    case Value::Date: return Value::date(v.dt() + double(k));
    case Value::String:
        // A text of one character steps through the character codes, so 'a' plus 1 gives 'b'. A
        // longer text is read as a number: '10' plus 5 gives the double 15.
        if (v.s().size() == 1)
            return Value(QString(QChar(char16_t(v.s().at(0).unicode() + k))));
        return Value(toDouble(v) + double(k));
    default: rtError(QStringLiteral("Inc/Dec применимы только к числам"));
    }
}

Value fInc(Exec &, A a, int n)
{
    a[0] = incBy(a[0], n > 1 ? toInt(a[1]) : 1);
    return Value();
}

Value fDec(Exec &, A a, int n)
{
    const qint64 k = n > 1 ? toInt(a[1]) : 1;
    // Dec works by adding -k, and the smallest qint64 cannot be negated, so it is refused before
    // the minus sign is applied.
    if (k == std::numeric_limits<qint64>::min())
        rtError(QStringLiteral("Число вне допустимого диапазона целых"));
    a[0] = incBy(a[0], -k);
    return Value();
}

// ---- variants and arrays ----

Value fVarIsNull(Exec &, A a, int) { return Value(a[0].isNull()); }
Value fVarIsEmpty(Exec &, A a, int) { return Value(a[0].isEmpty()); }
Value fVarIsArray(Exec &, A a, int) { return Value(a[0].isArray()); }
Value fVarToStr(Exec &, A a, int) { return Value(str(a[0])); }

// Builds a new array from the items alone, so the low bound and the element type of the source are
// not carried over. A single value becomes an array of one.
Value fVarArrayOf(Exec &, A a, int)
{
    if (a[0].isArray())
        return Value(makeArray(a[0].arr()->items));
    return Value(makeArray({a[0]}));
}

Value fVarArrayCreate(Exec &, A a, int)
{
    if (!a[0].isArray() || a[0].arr()->items.size() != 2)
        rtError(QStringLiteral("VarArrayCreate ожидает границы [Low, High]"));
    const qint64 lo = toInt(a[0].arr()->items[0]), hi = toInt(a[0].arr()->items[1]);
    // A High one below Low is allowed and gives an empty array: [0, -1] makes 0 elements, [1, 5]
    // makes 5. The size is checked before the vector is allocated.
    if (hi < lo - 1 || hi - lo + 1 > kMaxArrayLength)
        rtError(QStringLiteral("Неверные границы массива"));
    std::vector<Value> items(static_cast<size_t>(hi - lo + 1));
    return Value(makeArray(std::move(items), lo));
}

// The reference points into the data held by v, so it must not be used once v has been changed or
// destroyed.
const ArrayData &arrayArg(const Value &v)
{
    if (!v.isArray())
        rtError(QStringLiteral("Ожидается массив"));
    return *v.arr();
}

// Texts are indexed from 1, so their last index is their length. An array with low bound 1 and 5
// items gives 1 + 5 - 1 = 5. An empty one gives low - 1, so a loop from Low to High does not run.
Value fHigh(Exec &, A a, int)
{
    if (a[0].isString())
        return Value(qint64(a[0].s().size()));
    const ArrayData &arr = arrayArg(a[0]);
    return Value(arr.low + qint64(arr.items.size()) - 1);
}

Value fLow(Exec &, A a, int)
{
    if (a[0].isString())
        return Value(qint64(1));
    return Value(arrayArg(a[0]).low);
}

// ---- objects and messages ----

Value fAssigned(Exec &, A a, int)
{
    // Both the reference and the object pointer inside it must be set. For values that are no
    // objects, anything except Empty and Null counts as assigned.
    if (a[0].isObject())
        return Value(a[0].obj() && a[0].obj()->obj);
    return Value(!a[0].isEmpty() && !a[0].isNull());
}

Value fFreeAndNil(Exec &, A a, int)
{
    // The object must be freed before the variable is overwritten, as a[0] is our way to reach it.
    // A variable that holds no object is simply set to nil.
    if (a[0].isObject() && a[0].obj())
        a[0].obj()->free();
    a[0] = Value::nil();
    return Value();
}

Value fShowMessage(Exec &, A a, int)
{
    ShowMessage(str(a[0]));
    return Value();
}

Value fExceptionMessage(Exec &ex, A, int)
{
    // The list is used as a stack: its last entry is the message reported. With an empty list the
    // script gets an empty text.
    return Value(ex.exceptionMessages.empty() ? QString() : ex.exceptionMessages.back());
}

Value fRaiseException(Exec &, A a, int) { rtError(str(a[0])); }

// ---- added for report and installation scripts ----

double dateOnly(double d) { return std::floor(d + 1e-9); }

// The order of the dates does not matter. Full 24-hour spans are counted, not changes of the
// calendar day: 18:00 to 12:00 on the next day gives 0.
Value fDaysBetween(Exec &, A a, int)
{
    // whole days; half a millisecond keeps 23:59:59.9995 from losing a day
    return Value(qint64(std::trunc(std::fabs(dateArg(a[0]) - dateArg(a[1])) + 0.5 / 86400000.0)));
}

// Whole months from the earlier date to the later: the largest n for which
// IncMonth(earlier, n) does not pass the later (31.01 to 29.02 is a month).
Value fMonthsBetween(Exec &, A a, int)
{
    double lo = dateArg(a[0]), hi = dateArg(a[1]);
    // Sorting first makes the result independent of the argument order and keeps the month
    // difference from being negative.
    if (lo > hi)
        std::swap(lo, hi);
    const QDate from = dt::toDate(lo), to = dt::toDate(hi);
    qint64 months = qint64(to.year() - from.year()) * 12 + to.month() - from.month();
    // The plain difference of calendar months is one too high when the later date has not reached
    // the day or time of the earlier one: 15.01 to 10.03 differs by 2, but two months lead to
    // 15.03, so the result is 1. The 1e-9 absorbs rounding in the day fraction.
    if (months > 0 && dt::incMonth(lo, int(months)) > hi + 1e-9)
        --months;
    return Value(std::max<qint64>(months, 0));
}

Value fIncYear(Exec &, A a, int n)
{
    const qint64 k = n > 1 ? toInt(a[1]) : 1;
    if (k > 10000 || k < -10000)
        rtError(QStringLiteral("Слишком большое число лет"));
    // Years are added as months, so the ends of months are treated as in fIncMonth. The limit
    // above gives at most 10000 * 12 = 120000, the same bound as there.
    return mkDate(dt::incMonth(dateArg(a[0]), int(k * 12)));
}

// dateOnly adds 1e-9 of a day (about 0.09 ms) before rounding down, so a value that lies a hair
// below midnight through rounding counts as the new day.
Value fDateOf(Exec &, A a, int) { return mkDate(dateOnly(dateArg(a[0]))); }
Value fTimeOf(Exec &, A a, int)
{
    const double d = dateArg(a[0]);
    // Because dateOnly may round up to the next day, the difference can be slightly negative; it
    // is then taken as midnight.
    return mkDate(std::max(0.0, d - dateOnly(d)));
}

Value fStartOfTheMonth(Exec &, A a, int)
{
    const QDate d = dt::toDate(dateArg(a[0]));
    return mkDate(dt::encodeDate(d.year(), d.month(), 1));
}

Value fEndOfTheMonth(Exec &, A a, int)
{
    const QDate d = dt::toDate(dateArg(a[0]));
    // The last day at 23:59:59.999, so that a test with <= covers the whole month to the
    // millisecond.
    return mkDate(dt::encodeDate(d.year(), d.month(), d.daysInMonth()) + dt::encodeTime(23, 59, 59, 999));
}

// ValidDate(Text) or ValidDate(Year, Month, Day)
Value fValidDate(Exec &, A a, int n)
{
    // With one argument only the success of parsing matters; the parsed date is dropped.
    if (n == 1) {
        double d = 0;
        return Value(TryStrToDate(str(a[0]), d));
    }
    // kBuiltins can only state a range of 1 to 3 arguments, so a call with two has to be refused
    // here.
    if (n != 3)
        rtError(QStringLiteral("ValidDate ожидает текст или год, месяц и день"));
    const qint64 y = toInt(a[0]), m = toInt(a[1]), d = toInt(a[2]);
    // The simple ranges are tested first and && stops at the first failure, so the casts to int
    // see only small numbers. QDate then rejects days such as 31 April. Bad numbers give False,
    // not an error.
    return Value(y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31
                 && QDate(int(y), int(m), int(d)).isValid());
}

// Stricter than dateArg: Empty becomes day 0, but Null raises an EVariantError.
Value fVarToDateTime(Exec &, A a, int)
{
    switch (a[0].type()) {
    case Value::Date: return a[0];
    case Value::Empty: return mkDate(0);
    case Value::Null: rtError(QStringLiteral("Нельзя преобразовать Null в TDateTime"), "EVariantError");
    case Value::String: {
        double d = 0;
        // The text is tried as a date first and only then as a plain day number.
        if (TryStrToDateTime(a[0].s(), d) || TryStrToFloat(a[0].s(), d))
            return mkDate(d);
        rtError(QStringLiteral("'%1' не является допустимой датой").arg(a[0].s().left(100)), "EConvertError");
    }
    default: return mkDate(toDouble(a[0]));
    }
}

Value fSin(Exec &, A a, int) { return Value(std::sin(num(a[0]))); }
Value fCos(Exec &, A a, int) { return Value(std::cos(num(a[0]))); }
Value fTan(Exec &, A a, int) { return Value(std::tan(num(a[0]))); }
Value fArcTan(Exec &, A a, int) { return Value(std::atan(num(a[0]))); }

// The generator starts from a fixed seed, as the platform's does, until Randomize.
std::mt19937_64 &randomEngine()
{
    // Each thread has its own generator, which lives on between script runs: a later script on the
    // same thread continues the sequence, and Randomize affects only the thread that calls it.
    thread_local std::mt19937_64 engine(0);
    return engine;
}

Value fRandom(Exec &, A a, int n)
{
    // Without an argument the result is a fraction from 0 up to but not including 1; with one it
    // is an integer below it: Random(6) gives 0 to 5.
    if (n == 0)
        return Value(std::uniform_real_distribution<double>(0.0, 1.0)(randomEngine()));
    const qint64 range = toInt(a[0]);
    // The distribution requires its upper limit to be no less than the lower one, so a range of 0
    // or less must not reach it.
    if (range <= 0)
        return Value(qint64(0));
    return Value(std::uniform_int_distribution<qint64>(0, range - 1)(randomEngine()));
}

Value fRandomize(Exec &, A, int)
{
    // Mixing in the clock makes the seed vary even on platforms where random_device is
    // deterministic.
    randomEngine().seed(std::random_device{}() ^ quint64(QDateTime::currentMSecsSinceEpoch()));
    return Value();
}

// The platform's variant type codes.
Value fVarType(Exec &, A a, int)
{
    const Value &v = a[0];
    // Scripts compare these codes with the VAR... constants in findBuiltinConstant, so both lists
    // must agree.
    switch (v.type()) {
    case Value::Empty: return Value(qint64(0));    // varEmpty
    case Value::Null: return Value(qint64(1));     // varNull
    case Value::Bool: return Value(qint64(11));    // varBoolean
    case Value::Int:                               // varInteger, varInt64
        // The code follows the current value, not a declared type: 2147483647 gives 3 and
        // 2147483648 gives 20.
        return Value(qint64(v.i() >= INT_MIN && v.i() <= INT_MAX ? 3 : 20));
    case Value::Double: return Value(qint64(5));   // varDouble
    case Value::Date: return Value(qint64(7));     // varDate
    case Value::String: return Value(qint64(256)); // varString
    case Value::Array: return Value(qint64(0x200C)); // varArray or varVariant
    case Value::Object: return Value(qint64(9));   // varDispatch
    }
    return Value(qint64(0));
}

Value fFloatToStrF(Exec &, A a, int)
{
    const qint64 f = toInt(a[1]);
    // The number must lie within the enumeration before it is cast to it. Precision and digits are
    // pulled into their ranges below instead of being refused.
    if (f < ffGeneral || f > ffCurrency)
        rtError(QStringLiteral("Неверный формат FloatToStrF: %1").arg(f));
    return Value(FloatToStrF(num(a[0]), TFloatFormat(f), int(std::clamp<qint64>(toInt(a[2]), 1, 15)),
                             int(std::clamp<qint64>(toInt(a[3]), 0, 18))));
}

// Rounds to four decimals, halves to the even digit: 1.23456 becomes 12345.6, then 12346, then
// 1.2346.
double currency(double d) { return std::nearbyint(d * 10000.0) / 10000.0; }

Value fCurrToStr(Exec &, A a, int) { return Value(FloatToStr(currency(num(a[0])))); }

Value fStrToCurr(Exec &, A a, int)
{
    double d = 0;
    const QString t = str(a[0]);
    // The limit is the whole part of 2^63 / 10000, the range of a 64-bit currency with four
    // decimals.
    if (!TryStrToFloat(t, d) || std::fabs(d) > 922337203685477.0)
        rtError(QStringLiteral("'%1' не является допустимым числом").arg(t.left(100)), "EConvertError");
    return Value(currency(d));
}

Value fUpCase(Exec &, A a, int) { return Value(str(a[0]).toUpper()); }

// Each word begins with a capital letter, the rest is lower case.
Value fNameCase(Exec &, A a, int)
{
    QString s = str(a[0]).toLower();
    bool start = true;
    for (QChar &c : s) {
        if (start && c.isLetter())
            c = c.toUpper();
        // Any character that is neither letter nor digit starts a new word, so "new-york city"
        // gives "New-York City". A digit does not, so "2nd" stays as it is.
        start = !c.isLetterOrNumber();
    }
    return Value(s);
}

Value fAnsiQuotedStr(Exec &, A a, int)
{
    const QString q = str(a[1]);
    if (q.size() != 1)
        rtError(QStringLiteral("AnsiQuotedStr ожидает один символ кавычки"));
    QString s = str(a[0]);
    // Quotes inside are doubled before the outer ones are added; the other way round the outer
    // ones would be doubled too.
    s.replace(q, q + q);
    checkLength(s.size() + 2);
    return Value(q + s + q);
}

Value fLastDelimiter(Exec &, A a, int)
{
    const QString delims = str(a[0]), s = str(a[1]);
    // The first argument is a set of single characters, not a text to find: '.:' in 'a.b:c' gives
    // 4, the position of the last one present.
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (delims.contains(s.at(i)))
            return Value(qint64(i + 1));
    return Value(qint64(0));
}

Value fExtractFileName(Exec &, A a, int)
{
    const QString s = str(a[0]);
    qsizetype i = s.size() - 1;
    // Both slashes and the drive colon end the search. Without any of them i reaches -1 and the
    // whole text is returned; after a trailing separator the result is empty.
    while (i >= 0 && s.at(i) != QLatin1Char('\\') && s.at(i) != QLatin1Char('/') && s.at(i) != QLatin1Char(':'))
        --i;
    return Value(s.mid(i + 1));
}

// FormatMaskText("mask;save literals;blank", Value), the masks of edit
// fields: 0 9 # digits, L l letters, A a letters and digits, C c any
// character, > < <> letter case, \ the next character as it is, ":" and "/"
// the separators, "_" a blank; other characters are shown as they are. With
// "0" as the second field the value holds only what the user typed and the
// mask's own characters are put in; else the value holds them too.
Value fFormatMaskText(Exec &, A a, int)
{
    QString mask = str(a[0]);
    const QString value = str(a[1]);
    // the fields after the last two unquoted ";"
    QStringList fields;
    {
        QString cur;
        for (qsizetype i = 0; i < mask.size(); ++i) {
            const QChar c = mask.at(i);
            // The backslash stays in the field together with its character, because the loop over
            // the mask below must still see it as a quote. Here it only keeps a quoted ";" from
            // splitting.
            if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
                cur += c;
                cur += mask.at(++i);
            } else if (c == QLatin1Char(';')) {
                fields << cur;
                cur.clear();
            } else {
                cur += c;
            }
        }
        fields << cur;
    }
    // A missing second field means that the value contains the literals; only "0" says that it
    // does not.
    const bool saveLiterals = fields.size() < 2 || fields.at(1).trimmed() != QLatin1String("0");
    const QChar blank = fields.size() >= 3 && !fields.at(2).isEmpty() ? fields.at(2).at(0) : QLatin1Char('_');
    mask = fields.at(0);
    const TFormatSettings &fs = FormatSettings();
    QString out;
    // The next unread character of the value. It moves on its own, since mask and value positions
    // drift apart at case marks, quotes and unsaved literals.
    qsizetype vi = 0;
    int caseMode = 0; // 1 upper, -1 lower
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        QChar literal;
        switch (c.unicode()) {
        case '!': continue;
        case '>':
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('<')) {
                caseMode = 0;
                ++i;
            } else {
                caseMode = 1;
            }
            continue;
        case '<': caseMode = -1; continue;
        case '\\':
            if (i + 1 < mask.size())
                literal = mask.at(++i);
            break;
        case ':': literal = fs.TimeSeparator; break;
        case '/': literal = fs.DateSeparator; break;
        case '_': literal = QLatin1Char(' '); break;
        // These leave literal unset, which marks a place for a character of the value. The kind is
        // not checked against the value here.
        case '0': case '9': case '#': case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': break;
        default: literal = c; break;
        }
        if (!literal.isNull()) {
            out += literal;
            // The mask's literal is shown and the value's character at this place is skipped
            // without comparing. "00/00;1;_" with "12.05" and "00/00;0;_" with "1205" therefore
            // give the same text.
            if (saveLiterals && vi < value.size())
                ++vi;
            continue;
        }
        // Once the value is used up, the remaining places show the blank: "000;0;_" with "12"
        // gives "12_".
        if (vi < value.size()) {
            QChar v = value.at(vi++);
            if (caseMode > 0)
                v = v.toUpper();
            else if (caseMode < 0)
                v = v.toLower();
            out += v;
        } else {
            out += blank;
        }
    }
    return Value(out);
}

// Gives the value as a set to work on. Records are arrays with a recordType and are refused; an
// unset or Null variable counts as the empty set, so Include can start from it.
Value setArg(const Value &v)
{
    if (v.isArray() && !v.arr()->recordType)
        return v;
    if (v.isEmpty() || v.isNull())
        return Value(makeSet({}));
    rtError(QStringLiteral("Ожидается множество"));
}

Value fInclude(Exec &, A a, int)
{
    Value s = setArg(a[0]);
    // An element already present is not added again, which keeps the members unique. In that case
    // isSet is left as it was.
    if (!SetIndex(s.arr()->items).contains(a[1])) {
        if (qint64(s.arr()->items.size()) >= kMaxArrayLength)
            rtError(QStringLiteral("Слишком большое множество"));
        ArrayData &d = mutableArray(s);
        // A typed set passes the new element through setElement; an untyped one takes it as it is.
        d.items.push_back(d.elemType ? setElement(*d.elemType, a[1]) : a[1]);
        d.isSet = true;
    }
    a[0] = std::move(s);
    return Value();
}

Value fExclude(Exec &, A a, int)
{
    Value s = setArg(a[0]);
    auto &items = s.arr()->items;
    // Removing the first match is enough because Include adds no duplicates. An element that is
    // not there is no error.
    const auto it = std::find_if(items.begin(), items.end(), [&](const Value &e) { return equals(e, a[1]); });
    if (it != items.end()) {
        // The place is kept as an index because mutableArray may return other storage than the one
        // the iterator points into.
        const auto at = it - items.begin();
        ArrayData &d = mutableArray(s);
        d.items.erase(d.items.begin() + at);
    }
    a[0] = std::move(s);
    return Value();
}

// Each row holds the name, the least and greatest argument count, a bit mask of the arguments the
// function writes back (bit 0 is a[0]), whether it yields a result, and the function. The lookup
// is exact, so names must be in upper case. A function may read arguments beyond the least count
// only after testing n, as fCopy does.
const Builtin kBuiltins[] = {
    {"INTTOSTR", 1, 1, 0, true, fIntToStr},
    {"STRTOINT", 1, 1, 0, true, fStrToInt},
    {"STRTOINTDEF", 2, 2, 0, true, fStrToIntDef},
    {"FLOATTOSTR", 1, 1, 0, true, fFloatToStr},
    {"STRTOFLOAT", 1, 1, 0, true, fStrToFloat},
    {"STRTOFLOATDEF", 2, 2, 0, true, fStrToFloatDef},
    {"SQLFLOAT", 1, 1, 0, true, fSqlFloat},
    {"FORMATFLOAT", 2, 2, 0, true, fFormatFloat},
    {"FORMAT", 2, 2, 0, true, fFormat},
    {"INTTOHEX", 1, 2, 0, true, fIntToHex},
    {"COPY", 2, 3, 0, true, fCopy},
    {"POS", 2, 2, 0, true, fPos},
    {"POSEX", 2, 3, 0, true, fPosEx},
    {"ANSIPOS", 2, 2, 0, true, fPos},
    {"LENGTH", 1, 1, 0, true, fLength},
    {"TRIM", 1, 1, 0, true, fTrim},
    {"TRIMLEFT", 1, 1, 0, true, fTrimLeft},
    {"TRIMRIGHT", 1, 1, 0, true, fTrimRight},
    {"UPPERCASE", 1, 1, 0, true, fUpperCase},
    {"LOWERCASE", 1, 1, 0, true, fLowerCase},
    {"ANSIUPPERCASE", 1, 1, 0, true, fUpperCase},
    {"ANSILOWERCASE", 1, 1, 0, true, fLowerCase},
    {"QUOTEDSTR", 1, 1, 0, true, fQuotedStr},
    {"SQLSTR", 1, 1, 0, true, fQuotedStr},
    {"STRINGREPLACE", 4, 4, 0, true, fStringReplace},
    {"STRINGOFCHAR", 2, 2, 0, true, fStringOfChar},
    {"DELETE", 3, 3, 1u, false, fDelete},
    {"INSERT", 3, 3, 2u, false, fInsert},
    {"COMPARETEXT", 2, 2, 0, true, fCompareText},
    {"ANSICOMPARETEXT", 2, 2, 0, true, fCompareText},
    {"COMPARESTR", 2, 2, 0, true, fCompareStr},
    {"ANSICOMPARESTR", 2, 2, 0, true, fCompareStr},
    {"SAMETEXT", 2, 2, 0, true, fSameText},
    {"ANSISAMETEXT", 2, 2, 0, true, fSameText},
    {"CHR", 1, 1, 0, true, fChr},
    {"ORD", 1, 1, 0, true, fOrd},
    {"BOOLTOSTR", 1, 2, 0, true, fBoolToStr},
    {"STRTOBOOL", 1, 1, 0, true, fStrToBool},
    {"SETLENGTH", 2, 2, 1u, false, fSetLength},
    {"DATE", 0, 0, 0, true, fDate},
    {"TIME", 0, 0, 0, true, fTime},
    {"NOW", 0, 0, 0, true, fNow},
    {"DATETOSTR", 1, 1, 0, true, fDateToStr},
    {"TIMETOSTR", 1, 1, 0, true, fTimeToStr},
    {"DATETIMETOSTR", 1, 1, 0, true, fDateTimeToStr},
    {"STRTODATE", 1, 1, 0, true, fStrToDate},
    {"STRTODATEDEF", 2, 2, 0, true, fStrToDateDef},
    {"STRTOTIME", 1, 1, 0, true, fStrToTime},
    {"STRTODATETIME", 1, 1, 0, true, fStrToDateTime},
    {"FORMATDATETIME", 2, 2, 0, true, fFormatDateTime},
    {"ENCODEDATE", 3, 3, 0, true, fEncodeDate},
    {"ENCODETIME", 4, 4, 0, true, fEncodeTime},
    {"DECODEDATE", 4, 4, 14u, false, fDecodeDate},
    {"DECODETIME", 5, 5, 30u, false, fDecodeTime},
    {"DAYOFWEEK", 1, 1, 0, true, fDayOfWeek},
    {"INCMONTH", 1, 2, 0, true, fIncMonth},
    {"INCDAY", 1, 2, 0, true, fIncDay},
    {"YEAROF", 1, 1, 0, true, fYearOf},
    {"MONTHOF", 1, 1, 0, true, fMonthOf},
    {"DAYOF", 1, 1, 0, true, fDayOf},
    {"DAYSINMONTH", 1, 1, 0, true, fDaysInMonth},
    {"ISLEAPYEAR", 1, 1, 0, true, fIsLeapYear},
    {"ROUND", 1, 1, 0, true, fRound},
    {"TRUNC", 1, 1, 0, true, fTrunc},
    {"FRAC", 1, 1, 0, true, fFrac},
    {"INT", 1, 1, 0, true, fInt},
    {"ABS", 1, 1, 0, true, fAbs},
    {"SQR", 1, 1, 0, true, fSqr},
    {"SQRT", 1, 1, 0, true, fSqrt},
    {"POWER", 2, 2, 0, true, fPower},
    {"EXP", 1, 1, 0, true, fExp},
    {"LN", 1, 1, 0, true, fLn},
    {"MIN", 2, 2, 0, true, fMin},
    {"MAX", 2, 2, 0, true, fMax},
    {"ODD", 1, 1, 0, true, fOdd},
    {"INC", 1, 2, 1u, false, fInc},
    {"DEC", 1, 2, 1u, false, fDec},
    {"VARISNULL", 1, 1, 0, true, fVarIsNull},
    {"VARISEMPTY", 1, 1, 0, true, fVarIsEmpty},
    {"VARISARRAY", 1, 1, 0, true, fVarIsArray},
    {"VARTOSTR", 1, 1, 0, true, fVarToStr},
    {"VARARRAYOF", 1, 1, 0, true, fVarArrayOf},
    {"VARARRAYCREATE", 2, 2, 0, true, fVarArrayCreate},
    {"VARARRAYHIGHBOUND", 2, 2, 0, true, fHigh},
    {"VARARRAYLOWBOUND", 2, 2, 0, true, fLow},
    {"HIGH", 1, 1, 0, true, fHigh},
    {"LOW", 1, 1, 0, true, fLow},
    {"ASSIGNED", 1, 1, 0, true, fAssigned},
    {"FREEANDNIL", 1, 1, 1u, false, fFreeAndNil},
    {"SHOWMESSAGE", 1, 1, 0, false, fShowMessage},
    {"EXCEPTIONMESSAGE", 0, 0, 0, true, fExceptionMessage},
    {"RAISEEXCEPTION", 1, 1, 0, false, fRaiseException},
    {"DAYSBETWEEN", 2, 2, 0, true, fDaysBetween},
    {"MONTHSBETWEEN", 2, 2, 0, true, fMonthsBetween},
    {"INCYEAR", 1, 2, 0, true, fIncYear},
    {"DATEOF", 1, 1, 0, true, fDateOf},
    {"TIMEOF", 1, 1, 0, true, fTimeOf},
    {"STARTOFTHEMONTH", 1, 1, 0, true, fStartOfTheMonth},
    {"ENDOFTHEMONTH", 1, 1, 0, true, fEndOfTheMonth},
    {"VALIDDATE", 1, 3, 0, true, fValidDate},
    {"VARTODATETIME", 1, 1, 0, true, fVarToDateTime},
    {"SIN", 1, 1, 0, true, fSin},
    {"COS", 1, 1, 0, true, fCos},
    {"TAN", 1, 1, 0, true, fTan},
    {"ARCTAN", 1, 1, 0, true, fArcTan},
    {"RANDOM", 0, 1, 0, true, fRandom},
    {"RANDOMIZE", 0, 0, 0, false, fRandomize},
    {"VARTYPE", 1, 1, 0, true, fVarType},
    {"FLOATTOSTRF", 4, 4, 0, true, fFloatToStrF},
    {"CURRTOSTR", 1, 1, 0, true, fCurrToStr},
    {"STRTOCURR", 1, 1, 0, true, fStrToCurr},
    {"UPCASE", 1, 1, 0, true, fUpCase},
    {"NAMECASE", 1, 1, 0, true, fNameCase},
    {"ANSIQUOTEDSTR", 2, 2, 0, true, fAnsiQuotedStr},
    {"LASTDELIMITER", 2, 2, 0, true, fLastDelimiter},
    {"EXTRACTFILENAME", 1, 1, 0, true, fExtractFileName},
    {"FORMATMASKTEXT", 2, 2, 0, true, fFormatMaskText},
    {"INCLUDE", 2, 2, 1u, false, fInclude},
    {"EXCLUDE", 2, 2, 1u, false, fExclude},
};

} // namespace

// Expects a name that is already upper-cased and returns nullptr for an unknown one. The pointer
// leads into kBuiltins, which lives as long as the program, so callers may keep it.
const Builtin *findBuiltin(const QString &upper)
{
    // Built on the first call; C++ guarantees that this happens once even when several threads
    // arrive together, and afterwards the table is only read.
    static const QHash<QString, const Builtin *> table = [] {
        QHash<QString, const Builtin *> h;
        for (const Builtin &b : kBuiltins)
            h.insert(QString::fromLatin1(b.name), &b);
        return h;
    }();
    return table.value(upper, nullptr);
}

// Looks up an upper-cased name and sets out only when it is found; on false out keeps its old
// value.
bool findBuiltinConstant(const QString &upper, Value &out)
{
    static const QHash<QString, Value> table = [] {
        QHash<QString, Value> h;
        h.insert(QStringLiteral("TRUE"), Value(true));
        h.insert(QStringLiteral("FALSE"), Value(false));
        h.insert(QStringLiteral("NULL"), Value::null());
        h.insert(QStringLiteral("UNASSIGNED"), Value());
        // fStringReplace tests for exactly these two values, both as set elements and as bits, so
        // they must not change on their own.
        h.insert(QStringLiteral("RFREPLACEALL"), Value(qint64(1)));
        h.insert(QStringLiteral("RFIGNORECASE"), Value(qint64(2)));
        h.insert(QStringLiteral("DUPIGNORE"), Value(qint64(0)));
        h.insert(QStringLiteral("DUPACCEPT"), Value(qint64(1)));
        h.insert(QStringLiteral("DUPERROR"), Value(qint64(2)));
        h.insert(QStringLiteral("SLINEBREAK"), Value(QStringLiteral("\r\n")));
        h.insert(QStringLiteral("CRLF"), Value(QStringLiteral("\r\n")));
        // The 32-bit limit, although script integers are held in 64 bits.
        h.insert(QStringLiteral("MAXINT"), Value(qint64(2147483647)));
        h.insert(QStringLiteral("PI"), Value(M_PI));
        // The numeric codes match what fVarType returns and what fFloatToStrF accepts. For an
        // array VarType gives 0x200C: masked with VARTYPEMASK (0xFFF) it leaves 12, VARVARIANT,
        // and the rest is VARARRAY (0x2000).
        const struct
        {
            const char *name;
            qint64 value;
        } codes[] = {{"VAREMPTY", 0},    {"VARNULL", 1},       {"VARSMALLINT", 2}, {"VARINTEGER", 3}, {"VARSINGLE", 4},
                     {"VARDOUBLE", 5},   {"VARCURRENCY", 6},   {"VARDATE", 7},     {"VAROLESTR", 8},  {"VARDISPATCH", 9},
                     {"VARERROR", 10},   {"VARBOOLEAN", 11},   {"VARVARIANT", 12}, {"VARUNKNOWN", 13}, {"VARBYTE", 17},
                     {"VARINT64", 20},   {"VARSTRING", 256},   {"VARARRAY", 0x2000}, {"VARTYPEMASK", 0xFFF},
                     {"FFGENERAL", ffGeneral}, {"FFEXPONENT", ffExponent}, {"FFFIXED", ffFixed},
                     {"FFNUMBER", ffNumber},   {"FFCURRENCY", ffCurrency}};
        for (const auto &c : codes)
            h.insert(QString::fromLatin1(c.name), Value(c.value));
        return h;
    }();
    auto it = table.constFind(upper);
    if (it == table.constEnd())
        return false;
    out = it.value();
    return true;
}

} // namespace fs
