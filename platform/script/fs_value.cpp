#include "fs_value.h"
#include "fs_engine.h"
#include "fs_stringlist.h"
#include "conventions.h"
#include "fw_types.h"
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <cfenv>
#include <cmath>
#include <stdexcept>

namespace fs {

ObjectHandle::~ObjectHandle()
{
    free();
}

// Deletes the object only if this handle owns it. Calling it again does nothing, so a script may
// free the object early and the destructor still runs without harm.
void ObjectHandle::free()
{
    if (owned && obj) {
        QObject *o = obj.data();
        // Cleared before the delete, so that code run by the object's destructor and coming back
        // here finds nothing left to delete.
        obj = nullptr;
        delete o;
    }
}

void Value::wrongType()
{
    // A logic_error and not a RuntimeError: it marks a mistake in the calling C++ code, and
    // coerceLenient() does not swallow it.
    throw std::logic_error("script value read as another type");
}

// Fills the union only. It neither sets m_type nor destroys what the union held, so the caller
// must have no live member here and must take over the tag itself. Arrays and objects are shared
// with the source, not duplicated.
void Value::copyFrom(const Value &o)
{
    switch (o.m_type) {
    case String: new (&m_u.s) QString(o.m_u.s); break;
    case Array: new (&m_u.a) ArrayPtr(o.m_u.a); break;
    case Object: new (&m_u.o) ObjPtr(o.m_u.o); break;
    default: m_u.raw = o.m_u.raw; break;
    }
}

// The source keeps its tag and a moved-from member that is still constructed, so it must still be
// destroyed in the usual way.
void Value::moveFrom(Value &o) noexcept
{
    switch (o.m_type) {
    case String: new (&m_u.s) QString(std::move(o.m_u.s)); break;
    case Array: new (&m_u.a) ArrayPtr(std::move(o.m_u.a)); break;
    case Object: new (&m_u.o) ObjPtr(std::move(o.m_u.o)); break;
    default: m_u.raw = o.m_u.raw; break;
    }
}

// Leaves m_type as it was. The caller has to set a new tag or build a new member before the value
// is used or destroyed again.
void Value::destroy() noexcept
{
    switch (m_type) {
    case String: m_u.s.~QString(); break;
    case Array: m_u.a.~ArrayPtr(); break;
    case Object: m_u.o.~ObjPtr(); break;
    default: break;
    }
}

std::shared_ptr<const TypeInfo> TypeInfo::variant()
{
    static const TypePtr t = std::make_shared<TypeInfo>();
    return t;
}

namespace {

TypePtr simple(TypeInfo::Kind k, const char *name)
{
    auto t = std::make_shared<TypeInfo>();
    t->kind = k;
    t->name = QString::fromLatin1(name);
    return t;
}

const QHash<QString, TypePtr> &simpleTypes()
{
    // All names of one group share a single TypePtr. coerce() compares element types by pointer,
    // so an array of Byte passes as an array of Integer without being rebuilt; the width in the
    // name makes no difference.
    static const QHash<QString, TypePtr> types = [] {
        QHash<QString, TypePtr> h;
        const TypePtr integer = simple(TypeInfo::Integer, "Integer");
        for (const char *n : {"INTEGER", "LONGINT", "CARDINAL", "WORD", "BYTE", "SMALLINT", "SHORTINT",
                              "LONGWORD", "INT64", "UINT64", "NATIVEINT", "TOBJECTID"})
            h.insert(QString::fromLatin1(n), integer);
        const TypePtr flt = simple(TypeInfo::Float, "Double");
        for (const char *n : {"EXTENDED", "DOUBLE", "SINGLE", "REAL", "REAL48", "COMP"})
            h.insert(QString::fromLatin1(n), flt);
        h.insert(QStringLiteral("CURRENCY"), simple(TypeInfo::Currency, "Currency"));
        const TypePtr str = simple(TypeInfo::String, "String");
        for (const char *n : {"STRING", "ANSISTRING", "WIDESTRING", "UNICODESTRING", "SHORTSTRING",
                              "CHAR", "WIDECHAR", "ANSICHAR", "PCHAR"})
            h.insert(QString::fromLatin1(n), str);
        const TypePtr boolean = simple(TypeInfo::Boolean, "Boolean");
        for (const char *n : {"BOOLEAN", "BYTEBOOL", "WORDBOOL", "LONGBOOL", "BOOL"})
            h.insert(QString::fromLatin1(n), boolean);
        const TypePtr date = simple(TypeInfo::DateTime, "TDateTime");
        for (const char *n : {"TDATETIME", "TDATE", "TTIME"})
            h.insert(QString::fromLatin1(n), date);
        h.insert(QStringLiteral("VARIANT"), TypeInfo::variant());
        h.insert(QStringLiteral("OLEVARIANT"), TypeInfo::variant());
        return h;
    }();
    return types;
}

double bankersRound(double d)
{
    // std::nearbyint honours the current rounding mode, which is to-nearest-even.
    return std::nearbyint(d);
}

qint64 doubleToInt(double d)
{
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = bankersRound(d);
    // The upper literal becomes 2^63 as a double, one more than the largest qint64, hence >= on
    // that side. The lower bound is exact and itself allowed. The check must come before the cast,
    // which is undefined for values out of range and for NaN.
    if (!std::isfinite(r) || r >= 9223372036854775807.0 || r < -9223372036854775808.0)
        rtError(QStringLiteral("Число %1 вне допустимого диапазона целых").arg(FloatToStr(d)), "EConvertError");
    return qint64(r);
}

// Being noreturn, it can end a switch case without a break or a return after it.
[[noreturn]] void cannotConvert(const Value &v, const char *to)
{
    rtError(QStringLiteral("Нельзя преобразовать %1 в %2").arg(typeName(v), QString::fromLatin1(to)), "EConvertError");
}

} // namespace

// Ignores case and outer blanks, and returns null for an unknown name, which callers must check.
// The simple types are tried before the classes.
TypePtr typeByName(const QString &name)
{
    const QString u = name.trimmed().toUpper();
    const auto &h = simpleTypes();
    auto it = h.constFind(u);
    if (it != h.constEnd())
        return it.value();
    if (isClassTypeName(u)) {
        // Made anew on each call, unlike the simple types, so two lookups of the same class give
        // different pointers.
        auto t = std::make_shared<TypeInfo>();
        t->kind = TypeInfo::Object;
        t->name = name.trimmed();
        return t;
    }
    return nullptr;
}

// The name must already be in upper case, since the set is matched exactly.
bool isClassTypeName(const QString &u)
{
    static const QSet<QString> known = {QStringLiteral("TOBJECT"), QStringLiteral("TSTRINGS"),
                                        QStringLiteral("TPERSISTENT"), QStringLiteral("TCOMPONENT"),
                                        QStringLiteral("TSTRINGLIST"), QStringLiteral("EXCEPTION")};
    return known.contains(u) || hasClass(u);
}

void rtError(const QString &msg)
{
    throw RuntimeError{msg, QString()};
}

void rtError(const QString &msg, const char *className)
{
    throw RuntimeError{msg, QString::fromLatin1(className)};
}

void checkLength(qsizetype n)
{
    if (n > kMaxStringLength)
        rtError(QStringLiteral("Слишком длинная строка (более %1 символов)").arg(kMaxStringLength));
}

// Takes the name in upper case and returns the position that also indexes the items of a record's
// ArrayData, or -1 if there is no such field.
int TypeInfo::fieldIndex(const QString &upper) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].upper == upper)
            return int(i);
    return -1;
}

// ---- memory -----------------------------------------------------------------------------

MemoryMeter *&currentMeter()
{
    // One slot per thread, null until set. It is returned by reference so that a caller can
    // install a meter and later put the former one back.
    thread_local MemoryMeter *meter = nullptr;
    return meter;
}

// Walks everything reachable again instead of trusting a running sum, so memory the script has let
// go of no longer counts. The limit is in bytes, and reaching it exactly is still allowed.
void MemoryMeter::measure()
{
    qint64 values = 0;
    const qint64 live = reachable(values);
    m_pending = 0;
    if (live > m_limit)
        fatal(QStringLiteral("Скрипт занял слишком много памяти (более %1 МБ): большие строки или массивы")
                  .arg(m_limit / (1024 * 1024)));
    // The step grows with the number of values just walked, so that large scripts are not walked
    // too often: 100,000 values give 6,400,000, then held between minStep() and the limit.
    m_step = std::clamp<qint64>(values * 64, minStep(), m_limit);
}

// Estimates the bytes held by root. seen is shared between calls by the caller, so an array, list
// or long text reached by several paths counts once; values is increased, not reset.
qint64 sizeOf(const Value &root, QSet<const void *> &seen, qint64 &values)
{
    // Without recursion: arrays may nest however deep.
    qint64 total = 0;
    std::vector<const Value *> pending{&root};
    while (!pending.empty()) {
        const Value &v = *pending.back();
        pending.pop_back();
        ++values;
        switch (v.type()) {
        case Value::String: {
            const QString &s = v.s();
            // Only texts of 64 characters or more are tracked by their buffer, which spares the
            // set many small entries. A shared text of 100 characters counts 232 bytes once, while
            // one of 10 characters counts 52 bytes each time it is met.
            if (s.size() < 64 || !seen.contains(s.constData())) {
                if (s.size() >= 64)
                    seen.insert(s.constData());
                total += qint64(s.size()) * 2 + 32;
            }
            break;
        }
        case Value::Array: {
            const ArrayData *a = v.arr().get();
            if (seen.contains(a))
                break;
            seen.insert(a);
            // Capacity and not size, because reserved but unused slots take memory too.
            total += qint64(a->items.capacity()) * qint64(sizeof(Value)) + 64;
            // Plain numbers, dates and flags live inside the slots counted above, so only elements
            // that own something more are visited.
            for (const Value &e : a->items)
                if (e.isString() || e.isArray() || e.isObject())
                    pending.push_back(&e);
            break;
        }
        case Value::Object: {
            const auto *list = v.obj() ? qobject_cast<const TfsStringList *>(v.obj()->obj.data()) : nullptr;
            if (!list || seen.contains(list))
                break;
            seen.insert(list);
            // Holds a reference to the list's texts during the loop, so their buffers and
            // addresses stay put.
            const QStringList items = list->items();
            values += items.size();
            for (const QString &t : items) {
                total += 32;
                if (t.size() < 64 || !seen.contains(t.constData())) {
                    if (t.size() >= 64)
                        seen.insert(t.constData());
                    total += qint64(t.size()) * 2;
                }
            }
            break;
        }
        default: break;
        }
    }
    return total;
}

QString typeName(const Value &v)
{
    switch (v.type()) {
    case Value::Empty: return QStringLiteral("Unassigned");
    case Value::Null: return QStringLiteral("Null");
    case Value::Bool: return QStringLiteral("Boolean");
    case Value::Int: return QStringLiteral("Integer");
    case Value::Double: return QStringLiteral("Double");
    case Value::Date: return QStringLiteral("TDateTime");
    case Value::String: return QStringLiteral("String");
    case Value::Array:
        // Records are tested before sets and plain arrays, as all three have the tag Array; a
        // record shows its declared name.
        if (v.arr()->recordType)
            return v.arr()->recordType->name;
        return v.arr()->isSet ? QStringLiteral("Set") : QStringLiteral("Array");
    case Value::Object: return QStringLiteral("Object");
    }
    return QString();
}

QString toText(const Value &v)
{
    switch (v.type()) {
    case Value::Empty:
    case Value::Null: return QString();
    case Value::Bool: return v.b() ? QStringLiteral("True") : QStringLiteral("False");
    case Value::Int: return QString::number(v.i());
    case Value::Double: return FloatToStr(v.d());
    case Value::Date: return DateTimeToStr(v.dt());
    case Value::String: return v.s();
    case Value::Array: cannotConvert(v, "String");
    // A nil object reads as empty text, like Null and Empty, whereas a live object or an array
    // raises an error.
    case Value::Object:
        if (!v.obj())
            return QString();
        cannotConvert(v, "String");
    }
    return QString();
}

bool tryTextToDouble(const QString &s, double &out)
{
    return TryStrToFloat(s, out);
}

// Accepts decimal digits, or hexadecimal after $ or 0x: "$FF" gives 255. When it returns false,
// out may already have been overwritten and must not be used.
bool tryTextToInt(const QString &s, qint64 &out)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    if (t.startsWith(QLatin1Char('$'))) {
        // Read as unsigned and then cast, so that all 64 bits can be written: sixteen F digits
        // give -1.
        out = qint64(t.mid(1).toULongLong(&ok, 16));
        return ok && t.size() > 1;
    }
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        out = qint64(t.mid(2).toULongLong(&ok, 16));
        return ok && t.size() > 2;
    }
    out = t.toLongLong(&ok, 10);
    return ok;
}

// Empty counts as 0, but Null falls to the default case and raises an error.
double toDouble(const Value &v)
{
    switch (v.type()) {
    case Value::Empty: return 0;
    case Value::Bool: return v.b() ? 1 : 0;
    case Value::Int: return double(v.i());
    case Value::Double: return v.d();
    case Value::Date: return v.dt();
    case Value::String: {
        double d = 0;
        // Only the first 100 characters go into the message, since a script text may be huge.
        if (!tryTextToDouble(v.s(), d))
            rtError(QStringLiteral("'%1' не является допустимым числом").arg(v.s().left(100)), "EConvertError");
        return d;
    }
    default: cannotConvert(v, "Double");
    }
}

qint64 toInt(const Value &v)
{
    switch (v.type()) {
    case Value::Empty: return 0;
    case Value::Bool: return v.b() ? 1 : 0;
    case Value::Int: return v.i();
    case Value::Double: return doubleToInt(v.d());
    case Value::Date: return doubleToInt(v.dt());
    case Value::String: {
        qint64 i = 0;
        // Whole numbers are tried first because a double cannot hold every 64-bit integer:
        // 9007199254740993 would lose its last digit. Only then is text such as "2.5" read as a
        // double and rounded, here to 2.
        if (tryTextToInt(v.s(), i))
            return i;
        double d = 0;
        if (tryTextToDouble(v.s(), d))
            return doubleToInt(d);
        rtError(QStringLiteral("'%1' не является допустимым целым числом").arg(v.s().left(100)), "EConvertError");
    }
    default: cannotConvert(v, "Integer");
    }
}

bool toBool(const Value &v)
{
    switch (v.type()) {
    case Value::Empty:
    case Value::Null: return false;
    case Value::Bool: return v.b();
    case Value::Int: return v.i() != 0;
    case Value::Double: return v.d() != 0;
    case Value::Date: return v.dt() != 0;
    case Value::String: {
        const QString t = v.s().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (tryTextToDouble(t, d))
            return d != 0;
        rtError(QStringLiteral("'%1' не является допустимым логическим значением").arg(v.s().left(100)), "EConvertError");
    }
    default: cannotConvert(v, "Boolean");
    }
}

// Gives the value a variable of type t starts with. Records and static arrays are filled
// recursively, so their elements have the right type from the start.
Value defaultValue(const TypeInfo &t)
{
    switch (t.kind) {
    case TypeInfo::Variant: return Value();
    case TypeInfo::Integer: return Value(qint64(0));
    case TypeInfo::Float:
    case TypeInfo::Currency: return Value(0.0);
    case TypeInfo::String: return Value(QString());
    case TypeInfo::Boolean: return Value(false);
    case TypeInfo::DateTime: return Value::date(0);
    case TypeInfo::Object: return Value::nil();
    case TypeInfo::Record: {
        std::vector<Value> items;
        items.reserve(t.fields.size());
        for (const TypeInfo::Field &f : t.fields)
            items.push_back(defaultValue(*f.type));
        ArrayPtr a = makeArray(std::move(items));
        // Needs t to be owned by a shared_ptr; for a TypeInfo on the stack shared_from_this()
        // throws.
        a->recordType = t.shared_from_this();
        return Value(std::move(a));
    }
    case TypeInfo::Set: {
        ArrayPtr a = makeArray({}, 0, t.elem);
        a->isSet = true;
        return Value(std::move(a));
    }
    case TypeInfo::Array: {
        std::vector<Value> items;
        if (t.staticArray) {
            // Both bounds are included: 1..3 gives three elements with low 1. If high is below
            // low, the array comes out empty.
            const qint64 n = t.high - t.low + 1;
            items.reserve(size_t(std::max<qint64>(n, 0)));
            for (qint64 i = 0; i < n; ++i)
                items.push_back(t.elem ? defaultValue(*t.elem) : Value());
        }
        return Value(makeArray(std::move(items), t.staticArray ? t.low : 0, t.elem));
    }
    }
    return Value();
}

// Makes v fit type t or raises EConvertError; for sets with a range it may also be ERangeError. A
// value that already fits is returned as it is. Empty turns into the type's default, while Null is
// accepted by some types and refused by others.
Value coerce(const TypeInfo &t, Value v)
{
    switch (t.kind) {
    case TypeInfo::Variant: return v;
    case TypeInfo::Integer:
        if (v.isInt())
            return v;
        if (v.isNull())
            cannotConvert(v, "Integer");
        return Value(toInt(v));
    case TypeInfo::Float:
        if (v.type() == Value::Double)
            return v;
        if (v.isNull())
            cannotConvert(v, "Double");
        return Value(toDouble(v));
    case TypeInfo::Currency: {
        if (v.isNull())
            cannotConvert(v, "Currency");
        const double d = toDouble(v);
        // Currency keeps four decimals: 1.23456 becomes 12345.6, is rounded to 12346 and gives
        // 1.2346.
        return Value(std::nearbyint(d * 10000.0) / 10000.0);
    }
    case TypeInfo::String:
        if (v.isString())
            return v;
        return Value(toText(v));
    case TypeInfo::Boolean:
        if (v.type() == Value::Bool)
            return v;
        return Value(toBool(v));
    case TypeInfo::DateTime:
        switch (v.type()) {
        case Value::Date: return v;
        case Value::Empty:
        // An unset date, Null and blank text all become day 0 instead of an error.
        case Value::Null: return Value::date(0);
        case Value::String: {
            if (v.s().trimmed().isEmpty())
                return Value::date(0);
            double d = 0;
            if (!TryStrToDateTime(v.s(), d))
                rtError(QStringLiteral("'%1' не является допустимой датой").arg(v.s().left(100)), "EConvertError");
            return Value::date(d);
        }
        default: return Value::date(toDouble(v));
        }
    case TypeInfo::Array:
        if (v.isArray()) {
            // Compared by pointer, not by name. On a difference each element is converted into a
            // new array that keeps the source's low, so the source stays untouched and one bad
            // element fails the whole conversion.
            if (t.elem && v.arr()->elemType != t.elem) {
                std::vector<Value> items;
                items.reserve(v.arr()->items.size());
                for (const Value &e : v.arr()->items)
                    items.push_back(coerce(*t.elem, e));
                return Value(makeArray(std::move(items), v.arr()->low, t.elem));
            }
            // Still the same ArrayData as the source; the two part only when one of them is
            // written through mutableArray().
            return v;
        }
        if (v.isEmpty())
            return defaultValue(t);
        cannotConvert(v, "Array");
    case TypeInfo::Object:
        if (v.isObject())
            return v;
        if (v.isEmpty() || v.isNull())
            return Value::nil();
        cannotConvert(v, "Object");
    case TypeInfo::Record:
        // The name is accepted as well as the pointer, so a record whose type was described by
        // another TypeInfo object of the same name still fits.
        if (v.isArray() && v.arr()->recordType
            && (v.arr()->recordType.get() == &t || v.arr()->recordType->name.compare(t.name, Qt::CaseInsensitive) == 0))
            return v;
        if (v.isEmpty())
            return defaultValue(t);
        rtError(QStringLiteral("Нельзя преобразовать %1 в %2").arg(typeName(v), t.name), "EConvertError");
    case TypeInfo::Set:
        if (v.isArray() && !v.arr()->recordType) {
            // a set of another type is checked against this one's range
            if (v.arr()->isSet && (!t.elem || !t.elem->subrange || v.arr()->elemType == t.elem))
                return v;
            // Reached by plain arrays, whose duplicates are dropped, and by sets that must be
            // checked again: a set holding 7 raises ERangeError when put into a set of 1..5.
            return Value(makeSet(v.arr()->items, t.elem));
        }
        if (v.isEmpty())
            return defaultValue(t);
        cannotConvert(v, "Set");
    }
    return v;
}

// Integers and texts are hashed; everything else goes to a list that contains() searches one by
// one. Duplicates are not filtered here, so makeSet() asks contains() first.
void SetIndex::add(const Value &e)
{
    if (e.isInt())
        m_ints.insert(e.i());
    else if (e.isString())
        m_texts.insert(e.s());
    else
        m_other.push_back(e);
}

bool SetIndex::contains(const Value &e) const
{
    if (e.isInt() && m_ints.contains(e.i()))
        return true;
    // Lets 3.0 find the integer 3, while 3.5 does not match. The 9e18 bound keeps the cast within
    // qint64, and NaN fails the first comparison.
    if (e.type() == Value::Double && e.d() == std::floor(e.d()) && std::fabs(e.d()) < 9e18 && m_ints.contains(qint64(e.d())))
        return true;
    if (e.isString() && m_texts.contains(e.s()))
        return true;
    return std::any_of(m_other.begin(), m_other.end(), [&](const Value &x) { return equals(x, e); });
}

// Converts v to the element type first and checks the range on the result. Without a subrange the
// converted value is taken as it is.
Value setElement(const TypeInfo &elem, const Value &v)
{
    Value x = coerce(elem, v);
    if (!elem.subrange)
        return x;
    const bool chars = elem.kind == TypeInfo::String;
    qint64 code = 0;
    bool inside = false;
    if (chars) {
        // An element of a character range must be exactly one UTF-16 unit. For 'a'..'z' the text
        // "b" has code 98, which lies in 97..122 and passes; "ab" and empty text are refused.
        inside = x.s().size() == 1;
        code = inside ? x.s().at(0).unicode() : 0;
    } else {
        code = x.i();
        inside = true;
    }
    if (inside && code >= elem.rangeLow && code <= elem.rangeHigh)
        return x;
    auto show = [chars](const QString &text) { return chars ? QLatin1Char('\'') + text + QLatin1Char('\'') : text; };
    auto bound = [chars](qint64 b) { return chars ? QString(QChar(char16_t(b))) : QString::number(b); };
    // All three texts go in with one arg() call, so a % sign inside the value is not taken for a
    // place to fill.
    rtError(QStringLiteral("Значение %1 вне диапазона множества (%2..%3)")
                .arg(show(toText(x).left(100)), show(bound(elem.rangeLow)), show(bound(elem.rangeHigh))),
            "ERangeError");
}

// Keeps the first of equal elements and the order of arrival: 3, 1, 3 gives 3, 1. With no element
// type the values are taken unconverted.
ArrayPtr makeSet(const std::vector<Value> &items, TypePtr elem)
{
    std::vector<Value> distinct;
    distinct.reserve(items.size());
    SetIndex index;
    for (const Value &e : items) {
        // Duplicates are looked for after the conversion, because different inputs may turn into
        // the same element: "1" and 1 are one member of an integer set.
        const Value x = elem ? setElement(*elem, e) : e;
        if (!index.contains(x)) {
            index.add(x);
            distinct.push_back(x);
        }
    }
    ArrayPtr a = makeArray(std::move(distinct), 0, std::move(elem));
    a->isSet = true;
    return a;
}

// Falls back to the type's default where coerce() raises a RuntimeError: "abc" as an Integer gives
// 0. Other exceptions pass through.
Value coerceLenient(const TypeInfo &t, const Value &v)
{
    try {
        return coerce(t, v);
    } catch (const RuntimeError &) {
        return defaultValue(t);
    }
}

Value fromQVariant(const QVariant &q)
{
    if (!q.isValid())
        return Value();
    const QMetaType mt = q.metaType();
    // Must come before the null check, so that a null object pointer becomes nil and not Null. The
    // handle does not own the object, so a script letting go of it deletes nothing.
    if (mt.flags() & QMetaType::PointerToQObject) {
        QObject *o = qvariant_cast<QObject *>(q);
        return o ? Value(std::make_shared<ObjectHandle>(o, false)) : Value::nil();
    }
    if (q.isNull())
        return Value::null();
    switch (mt.id()) {
    case QMetaType::Bool: return Value(q.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return Value(q.toLongLong());
    case QMetaType::ULongLong: return Value(qint64(q.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return Value(q.toDouble());
    case QMetaType::QString: return Value(q.toString());
    case QMetaType::QChar: return Value(QString(q.toChar()));
    case QMetaType::QByteArray: return Value(QString::fromUtf8(q.toByteArray()));
    case QMetaType::QDate: return Value::date(dt::fromDate(q.toDate()));
    case QMetaType::QDateTime: return Value::date(dt::fromDateTime(q.toDateTime()));
    case QMetaType::QTime: {
        const QTime t = q.toTime();
        // A time is the fraction of a day: 06:00 is 21,600,000 of 86,400,000 milliseconds, that is
        // 0.25. An invalid time becomes 0.
        return Value::date(t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0);
    }
    case QMetaType::QVariantList: {
        const QVariantList l = q.toList();
        std::vector<Value> items;
        items.reserve(size_t(l.size()));
        for (const QVariant &e : l)
            items.push_back(fromQVariant(e));
        return Value(makeArray(std::move(items)));
    }
    case QMetaType::QStringList: {
        const QStringList l = q.toStringList();
        std::vector<Value> items;
        items.reserve(size_t(l.size()));
        for (const QString &e : l)
            items.push_back(Value(e));
        return Value(makeArray(std::move(items)));
    }
    case QMetaType::Nullptr: return Value::null();
    default: break;
    }
    // Enumerations have type ids of their own and so miss the switch. They are caught before the
    // text conversion, which could turn them into a name instead of a number.
    if (mt.flags() & QMetaType::IsEnumeration)
        return Value(q.toLongLong());
    if (q.canConvert<QString>())
        return Value(q.toString());
    return Value();
}

namespace {
// Bounds the recursion of toQVariant() and compare(), which would otherwise use up the native
// stack on deeply nested arrays.
void checkDepth(int depth)
{
    if (depth > kMaxArrayNesting)
        rtError(QStringLiteral("Слишком глубокая вложенность массивов (более %1)").arg(kMaxArrayNesting));
}
} // namespace

QVariant toQVariant(const Value &v, int depth)
{
    switch (v.type()) {
    case Value::Empty: return QVariant();
    case Value::Null: return QVariant::fromValue(nullptr);
    case Value::Bool: return QVariant(v.b());
    case Value::Int: return QVariant(qlonglong(v.i()));
    case Value::Double: return QVariant(v.d());
    // A date leaves as a plain double, so passing it back through fromQVariant() gives a Double
    // and not a Date.
    case Value::Date: return QVariant(v.dt());
    case Value::String: return QVariant(v.s());
    case Value::Array: {
        checkDepth(depth);
        // A record becomes a map keyed by field names, so the order of its fields is lost; other
        // arrays and sets become lists.
        if (const TypePtr &rt = v.arr()->recordType) {
            QVariantMap m;
            for (size_t i = 0; i < rt->fields.size() && i < v.arr()->items.size(); ++i)
                m.insert(rt->fields[i].name, toQVariant(v.arr()->items[i], depth + 1));
            return m;
        }
        QVariantList l;
        l.reserve(qsizetype(v.arr()->items.size()));
        for (const Value &e : v.arr()->items)
            l << toQVariant(e, depth + 1);
        return l;
    }
    case Value::Object:
        // Only the bare pointer is passed on. It does not keep an owned object alive once the last
        // handle is gone.
        return QVariant::fromValue<QObject *>(v.obj() ? v.obj()->obj.data() : nullptr);
    }
    return QVariant();
}

ArrayData::~ArrayData()
{
    // Arrays held only here are taken apart one by one instead of recursively.
    std::vector<ArrayPtr> pending;
    // A use count of 1 means this array is the last holder. Arrays shared with others are left
    // alone and merely lose one reference.
    for (Value &v : items)
        if (v.isArray() && v.arr().use_count() == 1)
            pending.push_back(std::move(v.arr()));
    while (!pending.empty()) {
        // Dies at the end of each pass. Its sole-held children have been moved to pending by then,
        // so its own destructor finds none to collect and the call depth stays constant.
        ArrayPtr a = std::move(pending.back());
        pending.pop_back();
        for (Value &v : a->items)
            if (v.isArray() && v.arr() && v.arr().use_count() == 1)
                pending.push_back(std::move(v.arr()));
    }
}

ArrayPtr makeArray(std::vector<Value> items, qint64 low, TypePtr elem)
{
    auto a = std::make_shared<ArrayData>();
    a->items = std::move(items);
    a->low = low;
    a->elemType = std::move(elem);
    return a;
}

// The index is the position in items counted from 0, regardless of low, and must be below the
// size, as it is not checked here.
Value elementCopy(const ArrayData &a, size_t index)
{
    return a.items[index];
}

// Call this before every change to an array: if others share it, v first gets a copy of its own.
// Only this level is copied; nested arrays stay shared until they are written the same way.
ArrayData &mutableArray(Value &v)
{
    ArrayPtr &a = v.arr();
    if (a.use_count() > 1) {
        // Charged before the copy is made, so that a refusal comes before the memory is taken.
        chargeMemory(qint64(a->items.size()) * qint64(sizeof(Value)) + 64);
        a = std::make_shared<ArrayData>(*a);
    }
    return *a;
}

namespace {

// NaN fails all three tests and comes out as Unordered, even against itself.
Cmp cmpNum(double a, double b)
{
    if (a < b)
        return Cmp::Less;
    if (a > b)
        return Cmp::Greater;
    if (a == b)
        return Cmp::Equal;
    return Cmp::Unordered;
}

Cmp cmpInt(qint64 a, qint64 b)
{
    return a < b ? Cmp::Less : (a > b ? Cmp::Greater : Cmp::Equal);
}

double numOf(const Value &v)
{
    switch (v.type()) {
    case Value::Int: return double(v.i());
    case Value::Double: return v.d();
    case Value::Date: return v.dt();
    case Value::Bool: return v.b() ? 1 : 0;
    default: return 0;
    }
}

} // namespace

// Orders two values of possibly different types; Unordered means neither less, greater nor equal.
// The order of the tests matters: Null and Empty are settled before the mixed cases below, which
// do not expect them.
Cmp compare(const Value &a, const Value &b, int depth)
{
    const Value::Type ta = a.type(), tb = b.type();
    // Integers are not compared as doubles, where neighbours above 2^53 could look equal.
    if (ta == Value::Int && tb == Value::Int)
        return cmpInt(a.i(), b.i());
    if (ta == Value::String && tb == Value::String) {
        const int c = a.s().compare(b.s());
        return c < 0 ? Cmp::Less : (c > 0 ? Cmp::Greater : Cmp::Equal);
    }
    if (ta == Value::Null || tb == Value::Null)
        return ta == tb ? Cmp::Equal : Cmp::Unordered;
    if (ta == Value::Empty && tb == Value::Empty)
        return Cmp::Equal;
    // Empty acts as the default of the other side's type, so it equals 0, empty text, False and
    // nil.
    if (ta == Value::Empty)
        return compare(defaultValue(TypeInfo::of(tb == Value::String ? TypeInfo::String
                                             : tb == Value::Bool ? TypeInfo::Boolean
                                             : tb == Value::Object ? TypeInfo::Object
                                                                   : TypeInfo::Float)),
                       b);
    if (tb == Value::Empty) {
        // Swaps the sides to reuse the branch above, then turns the result round. It cannot loop,
        // because two Empty values were dealt with earlier.
        const Cmp c = compare(b, a);
        return c == Cmp::Less ? Cmp::Greater : (c == Cmp::Greater ? Cmp::Less : c);
    }
    const bool na = ta == Value::Int || ta == Value::Double || ta == Value::Date || ta == Value::Bool;
    const bool nb = tb == Value::Int || tb == Value::Double || tb == Value::Date || tb == Value::Bool;
    if (na && nb)
        return cmpNum(numOf(a), numOf(b));
    // Here c always holds text against number, whichever side the text was on.
    if ((na && tb == Value::String) || (ta == Value::String && nb)) {
        const Value &s = ta == Value::String ? a : b;
        const Value &n = ta == Value::String ? b : a;
        double d = 0;
        Cmp c;
        if (n.type() == Value::Bool) {
            const QString t = s.s().trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                d = 1;
            else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || !tryTextToDouble(t, d))
                d = 0;
            // Text that is neither true, false nor a number counts as false here instead of
            // raising an error.
            c = cmpNum(d, numOf(n));
        } else if (n.type() == Value::Date && !tryTextToDouble(s.s(), d)) {
            if (!TryStrToDateTime(s.s(), d))
                return Cmp::Unordered;
            c = cmpNum(d, numOf(n));
        } else if (tryTextToDouble(s.s(), d)) {
            c = cmpNum(d, numOf(n));
        } else {
            // Text that is no number is compared with the number written as text: "abc" against 5
            // compares "abc" with "5" and gives Greater.
            const int r = s.s().compare(toText(n));
            c = r < 0 ? Cmp::Less : (r > 0 ? Cmp::Greater : Cmp::Equal);
        }
        if (ta == Value::String)
            return c;
        // The text was on the right, so the result is turned round: for 5 against "7", c is
        // Greater and the answer is Less.
        return c == Cmp::Less ? Cmp::Greater : (c == Cmp::Greater ? Cmp::Less : c);
    }
    // Objects are equal only if they are the same one. A handle whose object has been freed equals
    // nil, as both give a null pointer.
    if (ta == Value::Object && tb == Value::Object) {
        const QObject *x = a.obj() ? a.obj()->obj.data() : nullptr;
        const QObject *y = b.obj() ? b.obj()->obj.data() : nullptr;
        return x == y ? Cmp::Equal : Cmp::Unordered;
    }
    if (ta == Value::Array && tb == Value::Array && (a.arr()->isSet || b.arr()->isSet)) {
        // sets: the same elements in any order
        checkDepth(depth);
        const auto &x = a.arr()->items, &y = b.arr()->items;
        // One set is enough to get here, so a plain array 1, 1, 2 equals the set 1, 2. Both
        // directions are checked, since one alone would accept a subset.
        const SetIndex inX(x), inY(y);
        auto within = [](const std::vector<Value> &items, const SetIndex &other) {
            return std::all_of(items.begin(), items.end(), [&](const Value &e) { return other.contains(e); });
        };
        return within(x, inY) && within(y, inX) ? Cmp::Equal : Cmp::Unordered;
    }
    // Plain arrays and records match position by position, with low ignored. They are never Less
    // or Greater, only Equal or Unordered.
    if (ta == Value::Array && tb == Value::Array) {
        const auto &x = a.arr()->items, &y = b.arr()->items;
        if (x.size() != y.size())
            return Cmp::Unordered;
        checkDepth(depth);
        for (size_t i = 0; i < x.size(); ++i)
            if (compare(x[i], y[i], depth + 1) != Cmp::Equal)
                return Cmp::Unordered;
        return Cmp::Equal;
    }
    return Cmp::Unordered;
}

// Unordered counts as not equal, so mixed types that cannot be compared give false without an
// error.
bool equals(const Value &a, const Value &b)
{
    return compare(a, b) == Cmp::Equal;
}

} // namespace fs
