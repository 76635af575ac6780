// The standard functions of the script language.
#include "fs_engine.h"
#include "conventions.h"
#include "fw_types.h"
#include "ui_service.h"
#include <QDate>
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
        if (!TryStrToDateTime(v.s(), d))
            rtError(QStringLiteral("'%1' не является допустимой датой").arg(v.s().left(100)));
        return d;
    }
    if (v.isNull())
        return 0;
    return toDouble(v);
}

qint64 checkedCount(qint64 n)
{
    if (n > kMaxStringLength)
        rtError(QStringLiteral("Слишком длинная строка (более %1 символов)").arg(kMaxStringLength));
    return n;
}

QVariantList argsList(const Value &v)
{
    QVariantList l;
    if (v.isArray()) {
        for (const Value &e : v.arr()->items) {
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

// ---- strings ----

Value fIntToStr(Exec &, A a, int) { return Value(QString::number(toInt(a[0]))); }

Value fStrToInt(Exec &, A a, int)
{
    qint64 v = 0;
    const QString t = str(a[0]);
    if (!tryTextToInt(t, v))
        rtError(QStringLiteral("'%1' не является допустимым целым числом").arg(t.left(100)));
    return Value(v);
}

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
        rtError(QStringLiteral("'%1' не является допустимым числом").arg(t.left(100)));
    return Value(d);
}

Value fStrToFloatDef(Exec &, A a, int)
{
    double d = 0;
    if (!TryStrToFloat(str(a[0]), d))
        return Value(toDouble(a[1]));
    return Value(d);
}

Value fSqlFloat(Exec &, A a, int)
{
    const double d = toDouble(a[0]);
    if (!std::isfinite(d))
        rtError(QStringLiteral("Недопустимое число"));
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return Value(QString::number(qint64(d)));
    return Value(QString::number(d, 'g', 15));
}

Value fFormatFloat(Exec &, A a, int) { return Value(FormatFloat(str(a[0]), toDouble(a[1]))); }

Value fFormat(Exec &, A a, int)
{
    try {
        return Value(Format(str(a[0]), argsList(a[1])));
    } catch (const EVeltraError &e) {
        rtError(e.message());
    }
}

Value fIntToHex(Exec &, A a, int n)
{
    QString s = QString::number(quint64(toInt(a[0])), 16).toUpper();
    const qint64 digits = n > 1 ? std::clamp<qint64>(toInt(a[1]), 0, 32) : 0;
    if (s.size() < digits)
        s.prepend(QString(digits - s.size(), QLatin1Char('0')));
    return Value(s);
}

Value fCopy(Exec &, A a, int n)
{
    if (a[0].isArray()) {
        const ArrayData &arr = *a[0].arr();
        const qint64 size = qint64(arr.items.size());
        qint64 from = toInt(a[1]);
        qint64 count = n > 2 ? toInt(a[2]) : size;
        if (from < 0)
            from = 0;
        if (from > size || count <= 0)
            return Value(makeArray({}, 0, arr.elemType));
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
    count = std::min<qint64>(count, s.size() - from + 1);
    return Value(s.mid(qsizetype(from - 1), qsizetype(count)));
}

Value fPos(Exec &, A a, int)
{
    const QString sub = str(a[0]);
    if (sub.isEmpty())
        return Value(qint64(0));
    return Value(qint64(str(a[1]).indexOf(sub) + 1));
}

Value fPosEx(Exec &, A a, int n)
{
    const QString sub = str(a[0]);
    const QString s = str(a[1]);
    const qint64 offset = n > 2 ? toInt(a[2]) : 1;
    if (sub.isEmpty() || offset < 1 || offset > s.size())
        return Value(qint64(0));
    return Value(qint64(s.indexOf(sub, qsizetype(offset - 1)) + 1));
}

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

bool isTrimmed(QChar c) { return c.unicode() <= 32; }

Value fTrim(Exec &, A a, int)
{
    const QString s = str(a[0]);
    qsizetype b = 0, e = s.size();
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

Value fQuotedStr(Exec &, A a, int)
{
    QString s = str(a[0]);
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    checkLength(s.size() + 2);
    return Value(QLatin1Char('\'') + s + QLatin1Char('\''));
}

Value fStringReplace(Exec &, A a, int)
{
    const QString s = str(a[0]);
    const QString from = str(a[1]);
    const QString to = str(a[2]);
    bool all = false, ignoreCase = false;
    if (a[3].isArray()) {
        for (const Value &f : a[3].arr()->items) {
            const qint64 v = toInt(f);
            all = all || v == 1;
            ignoreCase = ignoreCase || v == 2;
        }
    } else if (!a[3].isEmpty()) {
        const qint64 v = toInt(a[3]);
        all = v & 1;
        ignoreCase = v & 2;
    }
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
    const qsizetype count = s.count(from, cs);
    checkLength(s.size() + count * (to.size() - from.size()));
    QString r = s;
    r.replace(from, to, cs);
    return Value(r);
}

Value fStringOfChar(Exec &, A a, int)
{
    const QString c = a[0].isInt() ? QString(QChar(char16_t(a[0].i()))) : str(a[0]);
    const qint64 n = checkedCount(toInt(a[1]));
    if (n <= 0 || c.isEmpty())
        return Value(QString());
    return Value(QString(qsizetype(n), c.at(0)));
}

Value fDelete(Exec &, A a, int)
{
    QString s = str(a[0]);
    const qint64 from = toInt(a[1]);
    qint64 count = toInt(a[2]);
    if (from >= 1 && from <= s.size() && count > 0) {
        count = std::min<qint64>(count, s.size() - from + 1);
        s.remove(qsizetype(from - 1), qsizetype(count));
    }
    a[0] = Value(s);
    return Value();
}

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
    const qint64 c = toInt(a[0]);
    if (c < 0 || c > 0xFFFF)
        rtError(QStringLiteral("Недопустимый код символа %1").arg(c));
    return Value(QString(QChar(char16_t(c))));
}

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

Value fStrToBool(Exec &, A a, int) { return Value(toBool(Value(str(a[0])))); }

Value fSetLength(Exec &, A a, int)
{
    const qint64 n = toInt(a[1]);
    if (n < 0)
        rtError(QStringLiteral("Отрицательная длина"));
    if (a[0].isArray()) {
        if (n > kMaxArrayLength)
            rtError(QStringLiteral("Слишком большой массив"));
        ArrayData &arr = mutableArray(a[0]);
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
    s.resize(qsizetype(n), QLatin1Char(' '));
    a[0] = Value(s);
    return Value();
}

// ---- dates ----

Value fDate(Exec &, A, int) { return mkDate(dt::today()); }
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
        rtError(QStringLiteral("'%1' не является допустимой датой").arg(t.left(100)));
    return mkDate(d);
}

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
        rtError(QStringLiteral("'%1' не является допустимым временем").arg(t.left(100)));
    return mkDate(d);
}

Value fStrToDateTime(Exec &, A a, int)
{
    double d = 0;
    const QString t = str(a[0]);
    if (!TryStrToDateTime(t, d))
        rtError(QStringLiteral("'%1' не является допустимой датой").arg(t.left(100)));
    return mkDate(d);
}

Value fFormatDateTime(Exec &, A a, int) { return Value(FormatDateTime(str(a[0]), dateArg(a[1]))); }

Value fEncodeDate(Exec &, A a, int)
{
    const qint64 y = toInt(a[0]), m = toInt(a[1]), d = toInt(a[2]);
    const QDate date(int(std::clamp<qint64>(y, -1, 10000)), int(std::clamp<qint64>(m, 0, 13)),
                     int(std::clamp<qint64>(d, 0, 32)));
    if (y < 1 || y > 9999 || !date.isValid())
        rtError(QStringLiteral("Неверные аргументы EncodeDate: %1, %2, %3").arg(y).arg(m).arg(d));
    return mkDate(dt::fromDate(date));
}

Value fEncodeTime(Exec &, A a, int)
{
    const qint64 h = toInt(a[0]), m = toInt(a[1]), s = toInt(a[2]), ms = toInt(a[3]);
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        rtError(QStringLiteral("Неверные аргументы EncodeTime"));
    return mkDate(dt::encodeTime(int(h), int(m), int(s), int(ms)));
}

Value fDecodeDate(Exec &, A a, int)
{
    int y = 0, m = 0, d = 0;
    dt::decodeDate(dateArg(a[0]), y, m, d);
    a[1] = Value(qint64(y));
    a[2] = Value(qint64(m));
    a[3] = Value(qint64(d));
    return Value();
}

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
    return Value(qint64(dt::toDate(dateArg(a[0])).dayOfWeek() % 7 + 1));
}

Value fIncMonth(Exec &, A a, int n)
{
    const qint64 k = n > 1 ? toInt(a[1]) : 1;
    if (k > 120000 || k < -120000)
        rtError(QStringLiteral("Слишком большое число месяцев"));
    return mkDate(dt::incMonth(dateArg(a[0]), int(k)));
}

Value fIncDay(Exec &, A a, int n) { return mkDate(dateArg(a[0]) + (n > 1 ? toDouble(a[1]) : 1.0)); }
Value fYearOf(Exec &, A a, int) { return Value(qint64(dt::toDate(dateArg(a[0])).year())); }
Value fMonthOf(Exec &, A a, int) { return Value(qint64(dt::toDate(dateArg(a[0])).month())); }
Value fDayOf(Exec &, A a, int) { return Value(qint64(dt::toDate(dateArg(a[0])).day())); }
Value fDaysInMonth(Exec &, A a, int) { return Value(qint64(dt::toDate(dateArg(a[0])).daysInMonth())); }
Value fIsLeapYear(Exec &, A a, int) { return Value(QDate::isLeapYear(int(toInt(a[0])))); }

// ---- numbers ----

double num(const Value &v)
{
    if (v.isNull())
        rtError(QStringLiteral("Нельзя преобразовать Null в число"));
    return toDouble(v);
}

Value intResult(double r)
{
    if (!std::isfinite(r) || r >= 9223372036854775807.0 || r < -9223372036854775808.0)
        rtError(QStringLiteral("Число вне допустимого диапазона целых"));
    return Value(qint64(r));
}

Value fRound(Exec &, A a, int)
{
    if (a[0].isInt())
        return a[0];
    return intResult(std::nearbyint(num(a[0])));
}

Value fTrunc(Exec &, A a, int)
{
    if (a[0].isInt())
        return a[0];
    return intResult(std::trunc(num(a[0])));
}

Value fFrac(Exec &, A a, int)
{
    const double d = num(a[0]);
    return Value(d - std::trunc(d));
}

Value fInt(Exec &, A a, int) { return Value(std::trunc(num(a[0]))); }

Value fAbs(Exec &, A a, int)
{
    if (a[0].isInt()) {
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
    if (d <= 0)
        rtError(QStringLiteral("Логарифм неположительного числа"));
    return Value(std::log(d));
}

Value fMin(Exec &, A a, int) { return compare(a[1], a[0]) == Cmp::Less ? a[1] : a[0]; }
Value fMax(Exec &, A a, int) { return compare(a[1], a[0]) == Cmp::Greater ? a[1] : a[0]; }
Value fOdd(Exec &, A a, int) { return Value((toInt(a[0]) & 1) != 0); }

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
    if (hi < lo - 1 || hi - lo + 1 > kMaxArrayLength)
        rtError(QStringLiteral("Неверные границы массива"));
    std::vector<Value> items(static_cast<size_t>(hi - lo + 1));
    return Value(makeArray(std::move(items), lo));
}

const ArrayData &arrayArg(const Value &v)
{
    if (!v.isArray())
        rtError(QStringLiteral("Ожидается массив"));
    return *v.arr();
}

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
    if (a[0].isObject())
        return Value(a[0].obj() && a[0].obj()->obj);
    return Value(!a[0].isEmpty() && !a[0].isNull());
}

Value fFreeAndNil(Exec &, A a, int)
{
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
    return Value(ex.exceptionMessages.empty() ? QString() : ex.exceptionMessages.back());
}

Value fRaiseException(Exec &, A a, int) { rtError(str(a[0])); }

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
};

} // namespace

const Builtin *findBuiltin(const QString &upper)
{
    static const QHash<QString, const Builtin *> table = [] {
        QHash<QString, const Builtin *> h;
        for (const Builtin &b : kBuiltins)
            h.insert(QString::fromLatin1(b.name), &b);
        return h;
    }();
    return table.value(upper, nullptr);
}

bool findBuiltinConstant(const QString &upper, Value &out)
{
    static const QHash<QString, Value> table = [] {
        QHash<QString, Value> h;
        h.insert(QStringLiteral("TRUE"), Value(true));
        h.insert(QStringLiteral("FALSE"), Value(false));
        h.insert(QStringLiteral("NULL"), Value::null());
        h.insert(QStringLiteral("UNASSIGNED"), Value());
        h.insert(QStringLiteral("RFREPLACEALL"), Value(qint64(1)));
        h.insert(QStringLiteral("RFIGNORECASE"), Value(qint64(2)));
        h.insert(QStringLiteral("DUPIGNORE"), Value(qint64(0)));
        h.insert(QStringLiteral("DUPACCEPT"), Value(qint64(1)));
        h.insert(QStringLiteral("DUPERROR"), Value(qint64(2)));
        h.insert(QStringLiteral("SLINEBREAK"), Value(QStringLiteral("\r\n")));
        h.insert(QStringLiteral("CRLF"), Value(QStringLiteral("\r\n")));
        h.insert(QStringLiteral("MAXINT"), Value(qint64(2147483647)));
        h.insert(QStringLiteral("PI"), Value(M_PI));
        h.insert(QStringLiteral("VARVARIANT"), Value(qint64(12)));
        return h;
    }();
    auto it = table.constFind(upper);
    if (it == table.constEnd())
        return false;
    out = it.value();
    return true;
}

} // namespace fs
