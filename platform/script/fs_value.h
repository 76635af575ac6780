#pragma once
// Values of the script engine (internal): a small tagged value that is cheaper
// than QVariant, with the language's conversions.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <vector>

class QObject;

namespace fs {

struct ArrayData;
struct TypeInfo;

// Null of the language (a database NULL); distinct from an unset value.
struct NullT
{
};
// A TDateTime (days since 30.12.1899).
struct DateT
{
    double v;
};

// A reference to an object. A script-created object is owned: it is freed with
// the last reference or by Free. A program object is only observed.
struct ObjectHandle
{
    QPointer<QObject> obj;
    bool owned = false;
    ObjectHandle(QObject *o, bool own) : obj(o), owned(own) {}
    ~ObjectHandle();
    void free();
};

using ArrayPtr = std::shared_ptr<ArrayData>;
using ObjPtr = std::shared_ptr<ObjectHandle>; // a null pointer is nil

// Limits that keep a bad script from exhausting the memory.
constexpr qsizetype kMaxStringLength = 64 * 1024 * 1024;
constexpr qsizetype kMaxArrayLength = 1024 * 1024;
// Comparing and handing over arrays inside arrays goes at most this deep.
constexpr int kMaxArrayNesting = 64;

class Value
{
public:
    enum Type : quint8 { Empty, Null, Bool, Int, Double, Date, String, Array, Object };

    Value() noexcept = default;
    Value(bool b) noexcept : m_type(Bool) { m_u.b = b; }
    Value(int i) noexcept : m_type(Int) { m_u.i = i; }
    Value(qint64 i) noexcept : m_type(Int) { m_u.i = i; }
    Value(double d) noexcept : m_type(Double) { m_u.d = d; }
    Value(const QString &s) : m_type(String) { new (&m_u.s) QString(s); }
    Value(QString &&s) noexcept : m_type(String) { new (&m_u.s) QString(std::move(s)); }
    Value(DateT d) noexcept : m_type(Date) { m_u.d = d.v; }
    Value(NullT) noexcept : m_type(Null) {}
    Value(ArrayPtr a) noexcept : m_type(Array) { new (&m_u.a) ArrayPtr(std::move(a)); }
    Value(ObjPtr o) noexcept : m_type(Object) { new (&m_u.o) ObjPtr(std::move(o)); }
    static Value null() { return Value(NullT{}); }
    static Value date(double d) { return Value(DateT{d}); }
    static Value nil() { return Value(ObjPtr()); }

    // Numbers, dates and flags are copied as plain bytes: the loops of every
    // script copy them, and only texts, arrays and objects need more.
    Value(const Value &o) : m_type(o.m_type)
    {
        if (m_type < String)
            m_u.raw = o.m_u.raw;
        else
            copyFrom(o);
    }
    Value(Value &&o) noexcept : m_type(o.m_type)
    {
        if (m_type < String)
            m_u.raw = o.m_u.raw;
        else
            moveFrom(o);
    }
    Value &operator=(const Value &o)
    {
        if (this == &o)
            return *this;
        if (m_type < String && o.m_type < String) {
            m_type = o.m_type;
            m_u.raw = o.m_u.raw;
            return *this;
        }
        Value tmp(o); // o may live inside what this value holds
        return *this = std::move(tmp);
    }
    Value &operator=(Value &&o) noexcept
    {
        if (this == &o)
            return *this;
        if (m_type < String) {
            take(o);
            return *this;
        }
        // o may live inside what this value holds (an element of its array):
        // that is kept until o has been moved
        Value old(std::move(*this));
        destroy();
        take(o);
        return *this;
    }
    ~Value()
    {
        if (m_type >= String)
            destroy();
    }

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Empty; }
    bool isNull() const { return m_type == Null; }
    bool isString() const { return m_type == String; }
    bool isInt() const { return m_type == Int; }
    bool isNumber() const { return m_type == Int || m_type == Double || m_type == Date; }
    bool isArray() const { return m_type == Array; }
    bool isObject() const { return m_type == Object; }

    // Reading a value as another type is a fault of the engine, never of a
    // script: it raises (as a wrong alternative of a variant would) instead
    // of reading the wrong bytes.
    bool b() const { return get(Bool).b; }
    qint64 i() const { return get(Int).i; }
    double d() const { return get(Double).d; }
    double dt() const { return get(Date).d; }
    const QString &s() const { return get(String).s; }
    QString &s() { return get(String).s; }
    const ArrayPtr &arr() const { return get(Array).a; }
    ArrayPtr &arr() { return get(Array).a; }
    const ObjPtr &obj() const { return get(Object).o; }

private:
    union U
    {
        U() : raw(0) {}
        ~U() {}
        quint64 raw;
        qint64 i;
        double d;
        bool b;
        QString s;
        ArrayPtr a;
        ObjPtr o;
    };
    const U &get(Type t) const
    {
        if (m_type != t) [[unlikely]]
            wrongType();
        return m_u;
    }
    U &get(Type t)
    {
        if (m_type != t) [[unlikely]]
            wrongType();
        return m_u;
    }
    [[noreturn]] static void wrongType();
    void copyFrom(const Value &o);
    void moveFrom(Value &o) noexcept;
    void take(Value &o) noexcept
    {
        m_type = o.m_type;
        if (m_type < String)
            m_u.raw = o.m_u.raw;
        else
            moveFrom(o);
    }
    void destroy() noexcept;

    U m_u;
    Type m_type = Empty;
};

// Arrays, records and sets share one representation: a record keeps its
// fields in declaration order (recordType names them), a set its distinct
// elements in the order they came.
struct ArrayData
{
    std::vector<Value> items;
    qint64 low = 0;
    std::shared_ptr<const TypeInfo> elemType;   // null: Variant elements
    std::shared_ptr<const TypeInfo> recordType; // set for a record
    bool isSet = false;

    ArrayData() = default;
    ArrayData(const ArrayData &) = default;
    // Frees arrays nested in arrays without recursion, however deep they are.
    ~ArrayData();
};

// The declared type of a variable, parameter or result.
struct TypeInfo : std::enable_shared_from_this<TypeInfo>
{
    enum Kind { Variant, Integer, Float, Currency, String, Boolean, DateTime, Array, Object, Record, Set };
    Kind kind = Variant;
    QString name;                          // as written
    std::shared_ptr<const TypeInfo> elem;  // arrays and sets
    bool staticArray = false;
    qint64 low = 0, high = -1;             // static arrays
    // A range (1..10, 'a'..'f'): the elements a set of it may hold, the
    // first and last character codes for characters.
    bool subrange = false;
    qint64 rangeLow = 0, rangeHigh = -1;
    struct Field
    {
        QString name;
        QString upper;
        std::shared_ptr<const TypeInfo> type;
    };
    std::vector<Field> fields;             // records
    int fieldIndex(const QString &upper) const;

    static std::shared_ptr<const TypeInfo> variant();
    static TypeInfo of(Kind k)
    {
        TypeInfo t;
        t.kind = k;
        return t;
    }
};
using TypePtr = std::shared_ptr<const TypeInfo>;

// A simple type by name (Integer, string, TDateTime ...); null when unknown.
TypePtr typeByName(const QString &name);
bool isClassTypeName(const QString &upperName);

// A run-time error of a script (caught by try..except); className is the
// exception class that "on E: EConvertError do" matches, empty for Exception.
struct RuntimeError
{
    QString msg;
    QString className;
};
// An error that ends the script whatever it does (budget, recursion).
struct FatalError
{
    QString msg;
};
[[noreturn]] void rtError(const QString &msg);
[[noreturn]] void rtError(const QString &msg, const char *className);

// Conversions with the language's rules; they raise RuntimeError.
QString toText(const Value &v);
double toDouble(const Value &v);
qint64 toInt(const Value &v);   // doubles round half to even, like a variant
bool toBool(const Value &v);
bool tryTextToDouble(const QString &s, double &out);
bool tryTextToInt(const QString &s, qint64 &out);
QString typeName(const Value &v);

Value defaultValue(const TypeInfo &t);
Value coerce(const TypeInfo &t, Value v);           // raises on failure
// True when v already is of the type t asks for: coerce would hand it back as it is.
inline bool fitsType(const TypeInfo &t, const Value &v)
{
    switch (t.kind) {
    case TypeInfo::Variant: return true;
    case TypeInfo::Integer: return v.type() == Value::Int;
    case TypeInfo::Float: return v.type() == Value::Double;
    case TypeInfo::String: return v.type() == Value::String;
    case TypeInfo::Boolean: return v.type() == Value::Bool;
    case TypeInfo::DateTime: return v.type() == Value::Date;
    default: return false;
    }
}
Value coerceLenient(const TypeInfo &t, const Value &v); // the type's empty value on failure

Value fromQVariant(const QVariant &q);
QVariant toQVariant(const Value &v, int depth = 0);

// A copy of an element (safe to assign to the value that holds the array).
Value elementCopy(const ArrayData &a, size_t index);
// Detaches a shared array before it is changed.
ArrayData &mutableArray(Value &v);
ArrayPtr makeArray(std::vector<Value> items, qint64 low = 0, TypePtr elem = nullptr);
// A set of the distinct items (converted to elem when given).
ArrayPtr makeSet(const std::vector<Value> &items, TypePtr elem = nullptr);
// v converted to the element type of a set; an ERangeError when it lies
// outside the range the set was declared over.
Value setElement(const TypeInfo &elem, const Value &v);
// Membership of set elements without comparing each with each.
class SetIndex
{
public:
    SetIndex() = default;
    explicit SetIndex(const std::vector<Value> &items)
    {
        for (const Value &e : items)
            add(e);
    }
    void add(const Value &e);
    bool contains(const Value &e) const;

private:
    QSet<qint64> m_ints;
    QSet<QString> m_texts;
    std::vector<Value> m_other;
};

// Comparison: -1, 0, 1; "unordered" when the values cannot be ordered (Null).
enum class Cmp { Less, Equal, Greater, Unordered };
Cmp compare(const Value &a, const Value &b, int depth = 0);
bool equals(const Value &a, const Value &b);

// Guards the length of a string that a script builds, and counts it against
// the running script's memory cap.
void checkLength(qsizetype n);

// The memory a running script takes, counted as its texts and arrays grow.
// Growth is added up as it happens; when it reaches a step, the values the
// script can still reach are measured, and over the cap the script ends. The
// step grows with the number of values a measurement walks, so that walking
// stays a small part of the work (a script may pass the cap by at most a step).
class MemoryMeter
{
public:
    virtual ~MemoryMeter() = default;
    void charge(qint64 bytes)
    {
        m_pending += bytes;
        if (m_pending >= m_step)
            measure();
    }
    qint64 limit() const { return m_limit; }

protected:
    explicit MemoryMeter(qint64 limit) : m_limit(limit), m_step(minStep()) {}
    // The bytes of everything the script still reaches; `values` counts what
    // was walked.
    virtual qint64 reachable(qint64 &values) const = 0;

private:
    qint64 minStep() const { return std::max<qint64>(m_limit / 8, 1 << 20); }
    void measure();
    qint64 m_limit;
    qint64 m_step;
    qint64 m_pending = 0;
};
// The meter of the script running on this thread (none outside a run).
MemoryMeter *&currentMeter();
inline void chargeMemory(qint64 bytes)
{
    if (MemoryMeter *m = currentMeter())
        m->charge(bytes);
}
// The bytes a value holds (texts, arrays, records, sets and the texts of
// string lists it reaches); data shared by several values counts once, through
// `seen`.
qint64 sizeOf(const Value &v, QSet<const void *> &seen, qint64 &values);

// What storing the value adds at most: its text, or its own list of items.
inline qint64 storedSize(const Value &v)
{
    // data shared with another value takes nothing new
    if (v.isString())
        return v.s().isDetached() ? qint64(v.s().size()) * 2 + 32 : 0;
    if (v.isArray())
        return v.arr().use_count() == 1 ? qint64(v.arr()->items.size()) * qint64(sizeof(Value)) + 64 : 0;
    return 0;
}

} // namespace fs
