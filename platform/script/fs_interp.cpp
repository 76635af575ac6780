// Evaluation of the compiled tree.
#include "fs_nodes.h"
#include "conventions.h"
#include "fs_exception.h"
#include "fs_stringlist.h"
#include <QObject>
#include <cmath>
#include <limits>
#include <cstdint>
#include <pthread.h>

namespace fs {

// ---- errors and limits ----------------------------------------------------------

void fatal(const QString &msg)
{
    // Throws a type of its own, so that TryExceptStmt::exec can tell it from ordinary script
    // errors and rethrow it ahead of its other clauses: a script's except block cannot swallow a
    // limit error.
    throw FatalError{msg};
}

// Goes through fatal, not rtError, so that a loop wrapped in try..except cannot catch the step
// limit and keep running.
void Exec::budgetExceeded()
{
    fatal(QStringLiteral("Превышен предел числа шагов скрипта (%1): возможно, бесконечный цикл").arg(maxSteps));
}

void Exec::checkStack()
{
    // The address of a local stands for the current stack depth. The stack grows towards lower
    // addresses, so a probe below the limit means that the reserve is being used. A null limit
    // turns the check off.
    char probe = 0;
    if (stackLimit && &probe < stackLimit)
        fatal(QStringLiteral("Слишком глубокая рекурсия: не хватает стека"));
}

namespace {

// The stack bounds of the thread (reading them costs a look at /proc for the
// main thread, so each thread does it once).
const char *computeStackLimit()
{
    // Marks where the calling thread stands on its stack now; it checks the bounds reported by
    // pthread and is the base of the fallback.
    char here = 0;
    const auto hereAddr = reinterpret_cast<std::uintptr_t>(&here);
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void *addr = nullptr;
        size_t size = 0;
        const int rc = pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
        const auto low = reinterpret_cast<std::uintptr_t>(addr);
        // The reported bounds count only if the current frame lies inside them. Code running on
        // some other stack would otherwise be measured against the wrong range.
        if (rc == 0 && addr && size > 0 && hereAddr > low && hereAddr < low + size) {
            // The reserve is what remains for reporting the error and for native calls made
            // between two checks. An 8 MB stack keeps 256 KB, a 512 KB stack keeps a quarter of
            // it, 128 KB.
            const size_t reserve = std::min<size_t>(256 * 1024, size / 4);
            return reinterpret_cast<const char *>(low + reserve);
        }
    }
    // Without usable bounds, 512 KB below the present frame is allowed. An address too low for
    // that gives 0, hence a null limit, which checkStack takes as no limit.
    const std::uintptr_t fallback = hereAddr > 512 * 1024 ? hereAddr - 512 * 1024 : 0;
    return reinterpret_cast<const char *>(fallback);
}

} // namespace

const char *stackLimitForThisThread()
{
    // Worked out on the first call in each thread and kept for the life of that thread; the limit
    // of one thread means nothing to another, so the value must not be shared between them.
    thread_local const char *const limit = computeStackLimit();
    return limit;
}

// The base behaviour for expressions that are no assignment target: node types that can be written
// to override it, and the rest end in this script error.
void Expr::assign(Exec &, Value) const
{
    rtError(QStringLiteral("Левая часть не может быть присвоена"));
}

// Finds the position after the last parameter without a default, not the number of such
// parameters. For (a, b = 1, c) the result is 3, because arguments are matched by position and c
// cannot be given without b. No parameters, or defaults for all, give 0.
int FunctionDef::minArgs() const
{
    int n = 0;
    for (size_t i = 0; i < params.size(); ++i)
        if (!params[i].hasDefault)
            n = int(i) + 1;
    return n;
}

// Same rule as FunctionDef::minArgs: the last parameter without a default decides, even when
// earlier ones have defaults.
int MethodDef::minArgs() const
{
    int n = 0;
    for (size_t i = 0; i < params.size(); ++i)
        if (!params[i].hasDefault)
            n = int(i) + 1;
    return n;
}

// ---- operators --------------------------------------------------------------------

namespace {

[[noreturn]] void incompatible(Op op, const Value &a, const Value &b)
{
    // Indexed by the numeric value of the operator, so the order must follow the Op enumeration. A
    // new operator needs its name at the matching place, or messages will name the wrong one and
    // the last values will read past the table.
    static const char *const names[] = {"+", "-", "*", "/", "div", "mod", "and", "or", "xor", "shl", "shr",
                                        "=", "<>", "<", ">", "<=", ">=", "in", "-", "+", "not"};
    rtError(QStringLiteral("Несовместимые типы для операции '%1': %2 и %3")
                .arg(QString::fromLatin1(names[int(op)]), typeName(a), typeName(b)));
}

// Tells which types may enter arithmetic at all. A text passes here whatever it contains; whether
// it holds a number is found out later, when it is converted. Booleans, Null, arrays and objects
// are refused.
bool numericLike(const Value &v)
{
    switch (v.type()) {
    case Value::Empty:
    case Value::Int:
    case Value::Double:
    case Value::Date:
    case Value::String: return true;
    default: return false;
    }
}

bool isNumberType(const Value &v)
{
    return v.type() == Value::Int || v.type() == Value::Double || v.type() == Value::Date;
}

// A text beside a date may be a date ('05.03.2024' - d).
double dateOperand(const Value &v)
{
    double d = 0;
    // A text that reads as a number is taken as a number even beside a date, so d - '2' moves the
    // date by two days; only a text that is no number is tried as a date.
    if (v.isString() && !tryTextToDouble(v.s(), d)) {
        if (!TryStrToDateTime(v.s(), d))
            rtError(QStringLiteral("'%1' не является допустимой датой").arg(v.s().left(100)), "EConvertError");
        return d;
    }
    return toDouble(v);
}

// Adds, subtracts, multiplies and divides two scalar values. Two whole numbers stay whole as long
// as the result fits; otherwise both sides become doubles, and the result is a date or a plain
// number depending on which sides are dates. binaryOp settles Null, arrays and joining of texts
// before it calls this.
Value arith(Op op, const Value &a, const Value &b)
{
    if (!numericLike(a) || !numericLike(b))
        incompatible(op, a, b);
    const bool ia = a.type() == Value::Int || a.type() == Value::Empty;
    const bool ib = b.type() == Value::Int || b.type() == Value::Empty;
    // An empty value counts as the whole number 0 here. FDiv is kept out so that 7 / 2 gives 3.5
    // and not a whole number.
    if (ia && ib && op != Op::FDiv) {
        const qint64 x = a.isEmpty() ? 0 : a.i(), y = b.isEmpty() ? 0 : b.i();
        qint64 r = 0;
        switch (op) {
        case Op::Add:
            // The builtin reports overflow instead of running into undefined signed overflow. A
            // sum outside 64 bits is then computed as a double, which gives up exactness but keeps
            // the magnitude. Sub and Mul follow the same rule.
            if (!__builtin_add_overflow(x, y, &r))
                return Value(r);
            return Value(double(x) + double(y));
        case Op::Sub:
            if (!__builtin_sub_overflow(x, y, &r))
                return Value(r);
            return Value(double(x) - double(y));
        case Op::Mul:
            if (!__builtin_mul_overflow(x, y, &r))
                return Value(r);
            return Value(double(x) * double(y));
        default: break;
        }
    }
    double scratch = 0;
    // a date text beside a date counts as a date (d - '01.03.2024' is a number of days)
    const bool da = a.type() == Value::Date || (b.type() == Value::Date && a.isString() && !tryTextToDouble(a.s(), scratch));
    const bool db = b.type() == Value::Date || (a.type() == Value::Date && b.isString() && !tryTextToDouble(b.s(), scratch));
    const double x = db ? dateOperand(a) : toDouble(a), y = da ? dateOperand(b) : toDouble(b);
    switch (op) {
    case Op::Add:
        if (da || db)
            return Value::date(x + y);
        return Value(x + y);
    case Op::Sub:
        // Date minus date is a number of days: 05.03.2024 - 01.03.2024 gives 4. Date minus number
        // remains a date. Number minus date falls through to the plain number below.
        if (da && db)
            return Value(x - y);
        if (da)
            return Value::date(x - y);
        return Value(x - y);
    case Op::Mul: return Value(x * y);
    case Op::FDiv:
        // Tested by hand because floating division by zero would quietly give an infinity or NaN
        // instead of a script error.
        if (y == 0)
            rtError(QStringLiteral("Деление на ноль"), "EZeroDivide");
        return Value(x / y);
    default: break;
    }
    return Value();
}

// Union, difference and intersection of sets (and of arrays taken as sets).
Value setOp(Op op, const Value &a, const Value &b)
{
    const auto &x = a.arr()->items, &y = b.arr()->items;
    // Records are stored as arrays too, but their items are fields, so set operations on them are
    // refused.
    if (a.arr()->recordType || b.arr()->recordType)
        incompatible(op, a, b);
    std::vector<Value> out;
    if (op == Op::Add) {
        // Checked on the sum of both lengths before anything is copied, so that an oversized union
        // fails without first taking the memory. Elements present on both sides are counted twice
        // here.
        if (x.size() + y.size() > size_t(kMaxArrayLength))
            rtError(QStringLiteral("Слишком большое множество"));
        out = x;
        out.insert(out.end(), y.begin(), y.end());
    } else {
        // One index over the right side serves every lookup. The comparison below covers both
        // operators: Mul keeps the elements found in y, Sub those not found. With [1, 2, 3] and
        // [2, 3, 4], Mul gives [2, 3] and Sub gives [1].
        const SetIndex inY(y);
        for (const Value &e : x)
            if (inY.contains(e) == (op == Op::Mul))
                out.push_back(e);
    }
    // The element type of the left side wins; the right one is used when the left has none.
    return Value(makeSet(out, a.arr()->elemType ? a.arr()->elemType : b.arr()->elemType));
}

// a <= b: every element of a is in b.
bool subset(const Value &a, const Value &b)
{
    // An empty a is a subset of anything, since there is no element to fail the test. Repeated
    // elements do not matter, as only membership is asked.
    const SetIndex inB(b.arr()->items);
    return std::all_of(a.arr()->items.begin(), a.arr()->items.end(), [&](const Value &e) { return inB.contains(e); });
}

// Whole number division, remainder and shifts. Both operands are brought to 64-bit integers first,
// so a zero divisor is judged after that conversion and not on the original value.
Value intOp(Op op, const Value &a, const Value &b)
{
    if (!numericLike(a) || !numericLike(b))
        incompatible(op, a, b);
    const qint64 x = toInt(a), y = toInt(b);
    switch (op) {
    case Op::IDiv:
        if (y == 0)
            rtError(QStringLiteral("Деление на ноль"), "EDivByZero");
        // The smallest 64-bit number divided by -1 has no 64-bit result, and the machine division
        // may trap on it. That one case is answered as a double; any other x is simply negated.
        if (y == -1)
            return x == std::numeric_limits<qint64>::min() ? Value(-double(x)) : Value(-x);
        return Value(x / y);
    case Op::Mod:
        if (y == 0)
            rtError(QStringLiteral("Деление на ноль"), "EDivByZero");
        // The remainder by -1 is 0 for every x. Answering it directly avoids x % -1 for the
        // smallest number, which is undefined just as the division is.
        if (y == -1)
            return Value(qint64(0));
        return Value(x % y);
    // Shifting the unsigned form keeps negative numbers defined, and the mask keeps the count in
    // 0..63: a shift by 64 acts as a shift by 0, where C++ would leave the result undefined.
    case Op::Shl: return Value(qint64(quint64(x) << (y & 63)));
    // The shift is logical, filling with zeros from the left: -1 shr 1 gives 9223372036854775807
    // and not -1.
    case Op::Shr: return Value(qint64(quint64(x) >> (y & 63)));
    default: break;
    }
    return Value();
}

// And, Or and Xor have two meanings, chosen by the operand types. If either side is Bool or Null,
// both are taken as truth values and the result is a Bool; otherwise both become integers and the
// bits are combined, so 6 and 3 gives 2. Both default branches stand for Xor.
Value logic(Op op, const Value &a, const Value &b)
{
    const Value::Type ta = a.type(), tb = b.type();
    if (ta == Value::Array || ta == Value::Object || tb == Value::Array || tb == Value::Object)
        incompatible(op, a, b);
    if (ta == Value::Bool || tb == Value::Bool || ta == Value::Null || tb == Value::Null) {
        const bool x = toBool(a), y = toBool(b);
        switch (op) {
        case Op::And: return Value(x && y);
        case Op::Or: return Value(x || y);
        default: return Value(x != y);
        }
    }
    const qint64 x = toInt(a), y = toInt(b);
    switch (op) {
    case Op::And: return Value(x & y);
    case Op::Or: return Value(x | y);
    default: return Value(x ^ y);
    }
}

} // namespace

// The general rules for two operands, used directly and as the slow path of BinaryExpr and
// LogicExpr. The order of the tests inside each case matters, because the first one that fits
// decides between joining, Null, set operations and arithmetic.
Value binaryOp(Op op, const Value &a, const Value &b)
{
    switch (op) {
    case Op::Add:
        if (a.isString() && b.isString()) {
            // The length is checked before joining, so that a text which doubles on every turn of
            // a loop is stopped before the large copy is made.
            checkLength(a.s().size() + b.s().size());
            return Value(a.s() + b.s());
        }
        if (a.isString() || b.isString()) {
            // A text and a number add as numbers, as variants do ('5' + 1 is 6);
            // with anything else the text joins.
            if (isNumberType(a.isString() ? b : a))
                return arith(op, a, b);
            QString x = toText(a), y = toText(b);
            checkLength(x.size() + y.size());
            return Value(x + y);
        }
        // Comes after the text tests on purpose: a text plus Null joins as text, while Null plus a
        // number or an array gives Null.
        if (a.isNull() || b.isNull())
            return Value::null();
        if (a.isArray() && b.isArray())
            return setOp(op, a, b);
        return arith(op, a, b);
    case Op::Sub:
    case Op::Mul:
        if (a.isArray() && b.isArray())
            return setOp(op, a, b);
        [[fallthrough]];
    case Op::FDiv:
        // Null spreads through arithmetic: the result is Null even when the other side is a zero
        // divisor, since this test precedes the division.
        if (a.isNull() || b.isNull())
            return Value::null();
        return arith(op, a, b);
    case Op::IDiv:
    case Op::Mod:
    case Op::Shl:
    case Op::Shr:
        if (a.isNull() || b.isNull())
            return Value::null();
        return intOp(op, a, b);
    case Op::And:
    case Op::Or:
    case Op::Xor: return logic(op, a, b);
    case Op::Eq: return Value(compare(a, b) == Cmp::Equal);
    // True for every result of compare other than Equal, while the order operators each ask for
    // particular results. A comparison that yields neither Less nor Equal therefore makes <=
    // False, and > is not simply its negation.
    case Op::Ne: return Value(compare(a, b) != Cmp::Equal);
    case Op::Lt: return Value(compare(a, b) == Cmp::Less);
    case Op::Gt: return Value(compare(a, b) == Cmp::Greater);
    case Op::Le: {
        // For plain arrays <= asks for inclusion, not order: [1] <= [1, 2] is True, and [1] <= [2]
        // and [2] <= [1] are both False. Records go to compare instead.
        if (a.isArray() && b.isArray() && !a.arr()->recordType && !b.arr()->recordType)
            return Value(subset(a, b));
        const Cmp c = compare(a, b);
        return Value(c == Cmp::Less || c == Cmp::Equal);
    }
    case Op::Ge: {
        // The same inclusion test with the sides exchanged: a >= b holds when every element of b
        // is in a.
        if (a.isArray() && b.isArray() && !a.arr()->recordType && !b.arr()->recordType)
            return Value(subset(b, a));
        const Cmp c = compare(a, b);
        return Value(c == Cmp::Greater || c == Cmp::Equal);
    }
    case Op::In:
        if (!b.isArray())
            rtError(QStringLiteral("Справа от 'in' ожидается множество или массив"));
        // A linear search using the script's own equality; an empty set gives False.
        for (const Value &e : b.arr()->items)
            if (compare(a, e) == Cmp::Equal)
                return Value(true);
        return Value(false);
    default: break;
    }
    return Value();
}

// Negation, unary plus and not for one value. Null passes through all three unchanged, an empty
// value counts as 0 for the signs and as False for not, and a text given a sign becomes a number.
Value unaryOp(Op op, const Value &a)
{
    switch (op) {
    case Op::Neg:
        switch (a.type()) {
        case Value::Empty: return Value(qint64(0));
        case Value::Null: return a;
        case Value::Int:
            // The smallest 64-bit number has no positive counterpart in 64 bits, so its negation
            // is given as a double.
            if (a.i() == std::numeric_limits<qint64>::min())
                return Value(-double(a.i()));
            return Value(-a.i());
        case Value::Double: return Value(-a.d());
        case Value::Date: return Value::date(-a.dt());
        case Value::String: return Value(-toDouble(a));
        default: incompatible(op, a, a);
        }
    case Op::Plus:
        switch (a.type()) {
        case Value::Empty: return Value(qint64(0));
        case Value::Null:
        case Value::Int:
        case Value::Double:
        case Value::Date: return a;
        case Value::String: return Value(toDouble(a));
        default: incompatible(op, a, a);
        }
    case Op::Not:
        switch (a.type()) {
        case Value::Bool: return Value(!a.b());
        // For whole numbers, not inverts the bits: not 5 is -6 and not 0 is -1, so the result is a
        // number and not a truth value.
        case Value::Int: return Value(~a.i());
        case Value::Null: return a;
        case Value::Empty: return Value(true);
        case Value::Array:
        case Value::Object: incompatible(op, a, a);
        default: return Value(!toBool(a));
        }
    default: break;
    }
    return Value();
}

// ---- variables -------------------------------------------------------------------------


void GlobalVarExpr::assign(Exec &ex, Value v) const
{
    // Checked at run time as well, since every write to a global through this node passes here,
    // including the copying back of by-reference arguments after a call.
    if (slot->isConst)
        rtError(QStringLiteral("Нельзя присвоить значение константе '%1'").arg(slot->name));
    store(ex, slot->value, *slot->type, std::move(v));
}

// ---- records, with, is/as ------------------------------------------------------------------

namespace {

// Declared ahead because the with expressions below index fields before these helpers are defined
// in the indexing part.
size_t arrayIndex(const ArrayData &a, const Value &idx);
[[noreturn]] void notIndexable(const Value &v);

[[noreturn]] void notARecord(const QString &field)
{
    rtError(QStringLiteral("Поле '%1' запрошено не у записи").arg(field));
}

} // namespace

// Reads a record field by its position, with no lookup by name. The position is meaningful only
// for a record, so the kind of value and the range are checked on each read; the name serves the
// error message alone.
Value FieldExpr::eval(Exec &ex) const
{
    const Value b = base->eval(ex);
    if (!b.isArray() || !b.arr()->recordType || size_t(index) >= b.arr()->items.size()) {
        ex.pos = pos;
        notARecord(name);
    }
    return b.arr()->items[size_t(index)];
}

// Gives the address of the field inside its record, so that nested fields and elements can be
// changed in place. Null means that there is no storage to write to, and callers must test for it.
Value *FieldExpr::ref(Exec &ex) const
{
    Value *p = base->ref(ex);
    if (!p || !p->isArray() || !p->arr()->recordType || size_t(index) >= p->arr()->items.size())
        return nullptr;
    return &mutableArray(*p).items[size_t(index)];
}

void FieldExpr::assign(Exec &ex, Value v) const
{
    Value *p = ref(ex);
    // Set after ref, because evaluating the base may have moved the position to another place in
    // the script; errors from here on belong to this assignment.
    ex.pos = pos;
    if (!p)
        rtError(QStringLiteral("Левая часть не может быть присвоена"));
    store(ex, *p, *type, std::move(v));
}

// Looks for the first scope that has the member, in the order of the list, evaluating scopes until
// one fits. The result points at holder, so the caller must keep holder alive while using it. Null
// means that no scope has the name.
const Value *WithMemberExpr::owner(Exec &ex, Value &holder) const
{
    for (const Expr *sc : scopes) {
        holder = sc->eval(ex);
        ex.pos = pos;
        if (hasMember(holder, name))
            return &holder;
    }
    return nullptr;
}

// Resolves a bare name inside with statements. A scope that has the member wins; only then does
// the fallback, the meaning of the name without the scopes, get its turn. The owner may be a
// record, whose fields are read directly, or an object, which goes through the member functions.
Value WithMemberExpr::eval(Exec &ex) const
{
    Value holder;
    if (const Value *b = owner(ex, holder)) {
        if (!index.empty()) {
            std::vector<Value> idx;
            for (const Expr *i : index)
                idx.push_back(i->eval(ex));
            ex.pos = pos;
            if (!b->isArray())
                return getIndexed(ex, *b, name, idx);
            // A field of a record may itself hold arrays, so the indexes are applied one after
            // another, each to the result of the one before. An object instead receives all
            // indexes in one call.
            Value v = recordField(*b, name);
            for (const Value &i : idx) {
                if (!v.isArray())
                    notIndexable(v);
                v = elementCopy(*v.arr(), arrayIndex(*v.arr(), i));
            }
            return v;
        }
        if (b->isArray()) {
            if (call)
                rtError(QStringLiteral("Поле '%1' не является методом").arg(name));
            return recordField(*b, name);
        }
        if (!call)
            return getMember(ex, *b, name, cache);
        std::vector<Value> argv;
        argv.reserve(args.size());
        for (const Expr *a : args)
            argv.push_back(a->eval(ex));
        ex.pos = pos;
        return callMember(ex, *b, name, argv, cache);
    }
    if (fallback)
        return fallback->eval(ex);
    rtError(QStringLiteral("Неизвестный идентификатор: '%1'").arg(name));
}

void WithMemberExpr::assign(Exec &ex, Value v) const
{
    for (const Expr *sc : scopes) {
        Value b = sc->eval(ex);
        ex.pos = pos;
        if (!hasMember(b, name))
            continue;
        // Evaluated before the address of the record is taken: an index expression may run script
        // code that changes the very arrays the address would point into.
        std::vector<Value> idx;
        for (const Expr *i : index)
            idx.push_back(i->eval(ex));
        ex.pos = pos;
        if (b.isArray()) {
            // The value b came from eval and served to find the owner. Writing a field needs the
            // variable's own storage, so the scope is asked again for a reference; for objects b
            // itself is enough.
            Value *p = sc->ref(ex);
            if (!p || !p->isArray())
                rtError(QStringLiteral("Левая часть не может быть присвоена"));
            ArrayData &rec = mutableArray(*p);
            const int i = rec.recordType->fieldIndex(name.toUpper());
            Value *to = &rec.items[size_t(i)];
            // Follows the declared type along with the address, one step per index, so that store
            // converts to the type of the final element. An array without an element type is
            // treated as holding variants.
            TypePtr type = rec.recordType->fields[size_t(i)].type;
            for (const Value &k : idx) {
                if (!to->isArray())
                    notIndexable(*to);
                ArrayData &a = mutableArray(*to);
                to = &a.items[arrayIndex(a, k)];
                type = a.elemType ? a.elemType : TypeInfo::variant();
            }
            store(ex, *to, *type, std::move(v));
            return;
        }
        if (!idx.empty())
            setIndexed(ex, b, name, idx, v);
        else
            setMember(ex, b, name, v, cache);
        return;
    }
    if (fallback && fallback->assignable()) {
        fallback->assign(ex, std::move(v));
        return;
    }
    rtError(fallback ? QStringLiteral("Левая часть не может быть присвоена")
                     : QStringLiteral("Неизвестный идентификатор: '%1'").arg(name));
}

// Serves both is and as. For a nil value, is gives False, while as lets it through unchanged:
// casting nil is no error. A value of the wrong class makes as raise EInvalidCast, naming the
// actual class or type.
Value IsExpr::eval(Exec &ex) const
{
    Value v = e->eval(ex);
    ex.pos = pos;
    const bool nil = v.isEmpty() || v.isNull() || (v.isObject() && !v.obj());
    const QString upper = className.toUpper();
    if (!cast)
        return Value(!nil && v.isObject() && objectIs(v, upper));
    if (nil || (v.isObject() && objectIs(v, upper)))
        return v;
    const QString what = v.isObject() ? scriptClassName(v.obj()->obj.data()) : typeName(v);
    rtError(QStringLiteral("Неверное приведение типа: %1 не является %2").arg(what, className), "EInvalidCast");
}

Value ExceptionCreateExpr::eval(Exec &ex) const
{
    return Value(std::make_shared<ObjectHandle>(new TfsException(message(ex), className), true));
}

// Builds the text of the exception, formatting it when arguments were given. It is separate from
// eval so that RaiseStmt can obtain the text without creating an object.
QString ExceptionCreateExpr::message(Exec &ex) const
{
    QString text = toText(msg->eval(ex));
    if (fmtArgs) {
        const Value a = fmtArgs->eval(ex);
        ex.pos = pos;
        try {
            text = Format(text, formatArgs(a));
        } catch (const EVeltraError &e) {
            // A bad pattern becomes an ordinary runtime error at this position; the formatter
            // itself knows nothing of the script.
            rtError(e.message());
        }
    }
    return text;
}

Value UnaryExpr::eval(Exec &ex) const
{
    Value a = e->eval(ex);
    // Evaluating the operand may leave the position inside a called function or a nested
    // expression. It is put back before the operator runs, so that its errors point here; the
    // other nodes do the same.
    ex.pos = pos;
    return unaryOp(op, a);
}

Value BinaryExpr::eval(Exec &ex) const
{
    // Deeply nested expressions recurse through eval without passing callUser, so its stack check
    // would not see them. Trees of depth up to 32 skip the test to keep common expressions fast.
    if (depth > 32)
        ex.checkStack();
    Value a = l->eval(ex);
    Value b = r->eval(ex);
    if (a.isInt() && b.isInt()) {
        // whole numbers without overflow or a zero divisor: the general
        // rules below give the same, only slower
        const qint64 x = a.i(), y = b.i();
        qint64 res;
        switch (op) {
        case Op::Add:
            if (!__builtin_add_overflow(x, y, &res))
                return Value(res);
            break;
        case Op::Sub:
            if (!__builtin_sub_overflow(x, y, &res))
                return Value(res);
            break;
        case Op::Mul:
            if (!__builtin_mul_overflow(x, y, &res))
                return Value(res);
            break;
        case Op::Mod:
            // A positive divisor rules out both zero and -1, the two that need special care. Other
            // negative divisors also leave the fast path and get the same answer from intOp.
            if (y > 0)
                return Value(x % y);
            break;
        case Op::IDiv:
            if (y > 0)
                return Value(x / y);
            break;
        case Op::Eq: return Value(x == y);
        case Op::Ne: return Value(x != y);
        case Op::Lt: return Value(x < y);
        case Op::Gt: return Value(x > y);
        case Op::Le: return Value(x <= y);
        case Op::Ge: return Value(x >= y);
        default: break;
        }
    }
    ex.pos = pos;
    return binaryOp(op, a, b);
}

// Stops early only when the left side is a Bool that settles the result: False for and, True for
// or. With any other type on the left both sides are evaluated, since the operator may work on
// bits and need both.
Value LogicExpr::eval(Exec &ex) const
{
    Value a = l->eval(ex);
    if (a.type() == Value::Bool) {
        if (isAnd && !a.b())
            return Value(false);
        if (!isAnd && a.b())
            return Value(true);
        // Here the left side did not settle the result, so the answer equals the right side: True
        // and b is b, False or b is b.
        Value b = r->eval(ex);
        if (b.type() == Value::Bool)
            return b;
        ex.pos = pos;
        return binaryOp(isAnd ? Op::And : Op::Or, a, b);
    }
    Value b = r->eval(ex);
    ex.pos = pos;
    return binaryOp(isAnd ? Op::And : Op::Or, a, b);
}

// ---- indexing ------------------------------------------------------------------------------

namespace {

// Turns a script index into a position in items, taking the array's lower bound into account. With
// low = 1 and three items, index 3 gives position 2, and index 4 raises an error naming the range
// 1..3. An empty array has no valid index.
size_t arrayIndex(const ArrayData &a, const Value &idx)
{
    const qint64 i = toInt(idx);
    const qint64 n = qint64(a.items.size());
    if (i < a.low || i - a.low >= n)
        rtError(QStringLiteral("Индекс %1 вне границ массива (%2..%3)").arg(i).arg(a.low).arg(a.low + n - 1));
    return size_t(i - a.low);
}

// Texts count from 1 in the script and from 0 in QString: index 1 gives position 0, and the index
// equal to the length gives the last character. An empty text refuses every index.
qsizetype stringIndex(const QString &s, const Value &idx)
{
    const qint64 i = toInt(idx);
    if (i < 1 || i > s.size())
        rtError(QStringLiteral("Индекс %1 вне границ строки (длина %2)").arg(i).arg(s.size()));
    return qsizetype(i - 1);
}

[[noreturn]] void notIndexable(const Value &v)
{
    rtError(QStringLiteral("Значение типа %1 нельзя индексировать").arg(typeName(v)));
}

} // namespace

// Applies the indexes from left to right, v being the value reached so far. Arrays and texts use
// up one index each; an object takes all the remaining ones at once and ends the walk.
Value IndexExpr::eval(Exec &ex) const
{
    Value v = base->eval(ex);
    ex.pos = pos;
    for (size_t k = 0; k < index.size(); ++k) {
        Value idx = index[k]->eval(ex);
        ex.pos = pos;
        switch (v.type()) {
        case Value::Array: {
            const ArrayData &a = *v.arr();
            v = elementCopy(a, arrayIndex(a, idx));
            break;
        }
        case Value::String: {
            const qsizetype i = stringIndex(v.s(), idx);
            v = Value(QString(v.s().at(i)));
            break;
        }
        case Value::Object: {
            std::vector<Value> rest;
            rest.push_back(std::move(idx));
            // The remaining indexes are evaluated here, in order, because returning from this case
            // skips the outer loop that would have done it.
            for (size_t j = k + 1; j < index.size(); ++j)
                rest.push_back(index[j]->eval(ex));
            ex.pos = pos;
            return getIndexed(ex, v, QString(), rest);
        }
        default: notIndexable(v);
        }
    }
    return v;
}

// Walks down nested arrays and returns the address of the element. Null is returned when the base
// has no storage or something on the way is no array, for instance a text or an object; an index
// out of range still raises an error.
Value *IndexExpr::ref(Exec &ex) const
{
    // the indexes first: evaluating one may change the arrays
    std::vector<Value> idx;
    idx.reserve(index.size());
    for (const ExprPtr &e : index)
        idx.push_back(e->eval(ex));
    ex.pos = pos;
    Value *p = base->ref(ex);
    if (!p)
        return nullptr;
    for (const Value &i : idx) {
        if (!p->isArray())
            return nullptr;
        // Taken at every level and not just the last, because the address of the next element must
        // lie in data that this variable may change.
        ArrayData &a = mutableArray(*p);
        p = &a.items[arrayIndex(a, i)];
    }
    return p;
}

// Writes to an element, a character or an indexed member of an object, depending on what the
// indexes lead to. It cannot simply use ref, which gives null for texts and objects.
void IndexExpr::assign(Exec &ex, Value v) const
{
    std::vector<Value> idx;
    idx.reserve(index.size());
    for (const ExprPtr &e : index)
        idx.push_back(e->eval(ex));
    ex.pos = pos;
    Value *p = base->ref(ex);
    if (!p) {
        // No storage to write to. An object can still be changed through its handle, so the base
        // is evaluated for that case; a write into a temporary array would be lost and is refused.
        Value b = base->eval(ex);
        ex.pos = pos;
        if (b.isObject()) {
            setIndexed(ex, b, QString(), idx, v);
            return;
        }
        rtError(QStringLiteral("Левая часть не может быть присвоена"));
    }
    for (size_t k = 0; k < idx.size(); ++k) {
        const bool last = k + 1 == idx.size();
        switch (p->type()) {
        case Value::Array: {
            ArrayData &a = mutableArray(*p);
            const size_t i = arrayIndex(a, idx[k]);
            if (last) {
                // Conversion and memory accounting come before the element is replaced, so an
                // error in either leaves the old element in place.
                if (a.elemType)
                    v = coerce(*a.elemType, std::move(v));
                ex.charge(v);
                a.items[i] = std::move(v);
                return;
            }
            p = &a.items[i];
            break;
        }
        case Value::String: {
            // A character has no parts, so a text can be written to only by the last index.
            if (!last)
                notIndexable(Value(QString()));
            const qsizetype i = stringIndex(p->s(), idx[k]);
            // A whole number is taken as a character code, so assigning 65 writes 'A'; other
            // values are turned into text, which must be exactly one character long. The length of
            // the target text does not change.
            QString c = v.isInt() ? QString(QChar(char16_t(v.i()))) : toText(v);
            if (c.size() != 1)
                rtError(QStringLiteral("Ожидается один символ"));
            p->s()[i] = c.at(0);
            return;
        }
        case Value::Object: {
            // Hands over this index and all that follow; the object deals with them in one call,
            // and the loop ends here.
            std::vector<Value> rest(idx.begin() + qsizetype(k), idx.end());
            setIndexed(ex, *p, QString(), rest, v);
            return;
        }
        default: notIndexable(*p);
        }
    }
}

// Peels off one array level per index: two indexes on an array of arrays of integers give the
// integer type. Null means that the type is not known before the script runs, as with variants or
// objects.
TypePtr IndexExpr::staticType() const
{
    TypePtr t = base->staticType();
    for (size_t k = 0; k < index.size() && t; ++k)
        t = t->kind == TypeInfo::Array ? t->elem : nullptr;
    return t;
}

// ---- members -------------------------------------------------------------------------------

Value MemberExpr::eval(Exec &ex) const
{
    Value b = base->eval(ex);
    ex.pos = pos;
    if (b.isArray())
        return recordField(b, name);
    return getMember(ex, b, name, cache);
}

// Only record fields have an address; for an object member the result is null, and callers fall
// back on assign, which uses setMember. An unknown field name gives null too.
Value *MemberExpr::ref(Exec &ex) const
{
    Value *p = base->ref(ex);
    if (!p || !p->isArray() || !p->arr()->recordType)
        return nullptr;
    const int i = p->arr()->recordType->fieldIndex(name.toUpper());
    return i < 0 ? nullptr : &mutableArray(*p).items[size_t(i)];
}

void MemberExpr::assign(Exec &ex, Value v) const
{
    // Storage holding an array means a record, whose field must be changed in place. Any other
    // base, objects above all, is evaluated and written through setMember.
    if (Value *p = base->ref(ex); p && p->isArray()) {
        ex.pos = pos;
        const TypePtr rt = p->arr()->recordType;
        const int i = rt ? rt->fieldIndex(name.toUpper()) : -1;
        if (i < 0)
            notARecord(name);
        store(ex, mutableArray(*p).items[size_t(i)], *rt->fields[size_t(i)].type, std::move(v));
        return;
    }
    Value b = base->eval(ex);
    ex.pos = pos;
    setMember(ex, b, name, v, cache);
}

Value MemberCallExpr::eval(Exec &ex) const
{
    // The object comes first and the arguments after it, from left to right; scripts can notice
    // this order when the expressions have side effects.
    Value b = base->eval(ex);
    std::vector<Value> argv;
    argv.reserve(args.size());
    for (const ExprPtr &a : args)
        argv.push_back(a->eval(ex));
    ex.pos = pos;
    return callMember(ex, b, name, argv, cache);
}

Value MemberIndexExpr::eval(Exec &ex) const
{
    Value b = base->eval(ex);
    std::vector<Value> idx;
    for (const ExprPtr &e : index)
        idx.push_back(e->eval(ex));
    ex.pos = pos;
    return getIndexed(ex, b, name, idx);
}

void MemberIndexExpr::assign(Exec &ex, Value v) const
{
    Value b = base->eval(ex);
    std::vector<Value> idx;
    for (const ExprPtr &e : index)
        idx.push_back(e->eval(ex));
    ex.pos = pos;
    setIndexed(ex, b, name, idx, v);
}

// ---- calls -------------------------------------------------------------------------------------

Value CallBuiltinExpr::eval(Exec &ex) const
{
    const int n = int(args.size());
    // Up to eight arguments live on the native stack, so that ordinary calls need no allocation;
    // longer lists go to the vector.
    Value small[8];
    std::vector<Value> big;
    Value *argv = small;
    if (n > 8) {
        big.resize(size_t(n));
        argv = big.data();
    }
    for (int i = 0; i < n; ++i)
        argv[i] = args[size_t(i)]->eval(ex);
    ex.pos = pos;
    Value r = b->fn(ex, argv, n);
    if (b->varMask) {
        // Bit i of the mask marks argument i as written back: a mask of 5 stands for arguments 0
        // and 2. The bound of 32 keeps the shift within the width of the mask.
        for (int i = 0; i < n && i < 32; ++i)
            if (b->varMask & (1u << i)) {
                ex.pos = pos;
                args[size_t(i)]->assign(ex, std::move(argv[i]));
            }
    }
    return r;
}

// Runs a script function in a frame of its own. Value arguments are moved out of args, so the
// caller must not read them afterwards. By-reference ones are copied in and, after the body, back
// into args; CallUserExpr then assigns them to the variables. An exception in the body skips the
// copying back.
Value callUser(Exec &ex, const FunctionDef &fn, Value *args, size_t n)
{
    ex.tick();
    // Two limits guard recursion: this one counts nested calls, and the stack check after it
    // catches calls that use much native stack before the count is reached.
    if (ex.depth >= ex.maxDepth)
        fatal(QStringLiteral("Слишком глубокая рекурсия (более %1 вложенных вызовов)").arg(ex.maxDepth));
    ex.checkStack();
    SmallValues<8> frame(size_t(fn.frameSize));
    // A value argument moves into the frame, so that a text or array made for
    // the call alone is owned by the frame and counts as new when charged.
    for (size_t i = 0; i < fn.params.size(); ++i) {
        const ParamDef &p = fn.params[i];
        // Missing trailing arguments take the default of their parameter; whether enough were
        // given is not checked here.
        if (i < n) {
            if (p.byRef)
                frame[i] = args[i];
            else if (fitsType(*p.type, args[i]))
                frame[i] = std::move(args[i]);
            else
                frame[i] = coerce(*p.type, std::move(args[i]));
        } else {
            frame[i] = p.defaultValue;
        }
    }
    // Slots of locals with an initial value are filled after the parameters and anew for each
    // call, so nothing carries over from an earlier one.
    for (const auto &init : fn.localInits)
        frame[size_t(init.first)] = init.second;
    // Puts the caller's frame, display entry and depth back on every way out, exceptions included.
    // It is declared after frame and so destroyed before it, which means that ex does not keep
    // pointing at a frame already gone.
    struct Guard
    {
        Exec &ex;
        Value *saved;
        Value *savedLevel;
        int level;
        ~Guard()
        {
            ex.frame = saved;
            ex.display[level] = savedLevel;
            ex.frames.pop_back();
            --ex.depth;
        }
    } guard{ex, ex.frame, ex.display[fn.level], fn.level};
    ex.frame = frame.data();
    // The display holds the current frame for each nesting level. In recursion the inner call
    // replaces the entry of its own level, and the guard brings back the outer one.
    ex.display[fn.level] = ex.frame;
    ex.frames.emplace_back(ex.frame, fn.frameSize);
    ++ex.depth;
    // Bound arguments and initialised locals count against the memory cap as
    // a store does; the frame is already among those measured.
    for (size_t i = 0; i < fn.params.size(); ++i)
        if (!fn.params[i].byRef)
            ex.charge(frame[i]);
    for (const auto &init : fn.localInits)
        ex.charge(frame[size_t(init.first)]);
    if (fn.body)
        runStmt(ex, fn.body.get());
    for (size_t i = 0; i < fn.params.size() && i < n; ++i)
        if (fn.params[i].byRef)
            args[i] = std::move(frame[i]);
    if (fn.isFunction)
        return std::move(frame[size_t(fn.resultSlot)]);
    return Value();
}

Value CallUserExpr::eval(Exec &ex) const
{
    // The values for by-reference parameters are read here like the others; after the call the
    // loop below assigns the changed values back through the argument expressions.
    SmallValues<4> argv(args.size());
    for (size_t i = 0; i < args.size(); ++i)
        argv[i] = args[i]->eval(ex);
    ex.pos = pos;
    Value r = callUser(ex, *fn, argv.data(), argv.size());
    for (size_t i = 0; i < fn->params.size() && i < args.size(); ++i)
        if (fn->params[i].byRef) {
            ex.pos = pos;
            args[i]->assign(ex, std::move(argv[i]));
        }
    return r;
}

// Calls a method supplied by the program. Arguments are converted to the declared parameter types
// and handed over as QVariants, missing ones are filled from the defaults, and the result is
// converted back to the declared type so that the script sees what the declaration promises.
Value CallMethodExpr::eval(Exec &ex) const
{
    QVariantList list;
    list.reserve(qsizetype(m->params.size()));
    for (size_t i = 0; i < m->params.size(); ++i) {
        const ParamDef &p = m->params[i];
        if (i < args.size()) {
            Value v = args[i]->eval(ex);
            ex.pos = pos;
            list << toQVariant(coerce(*p.type, std::move(v)));
        } else {
            list << toQVariant(p.defaultValue);
        }
    }
    ex.pos = pos;
    ex.tick();
    const QVariant r = m->call ? m->call(m->upper, list) : QVariant();
    if (!m->isFunction)
        return Value();
    ex.pos = pos;
    return coerce(*m->result, fromQVariant(r));
}

// Builds the elements of a set literal, spelling out each range: 1..3 adds three numbers and
// 'a'..'c' three one-character texts. A range whose end lies before its start adds nothing.
Value SetExpr::eval(Exec &ex) const
{
    std::vector<Value> out;
    for (const auto &it : items) {
        Value lo = it.first->eval(ex);
        if (!it.second) {
            out.push_back(std::move(lo));
            continue;
        }
        Value hi = it.second->eval(ex);
        ex.pos = pos;
        const bool chars = lo.isString() && hi.isString();
        qint64 a, b;
        if (chars) {
            if (lo.s().size() != 1 || hi.s().size() != 1)
                rtError(QStringLiteral("Диапазон символов задаётся одиночными символами"));
            a = lo.s().at(0).unicode();
            b = hi.s().at(0).unicode();
        } else {
            a = toInt(lo);
            b = toInt(hi);
        }
        // Limits one range to 65536 elements, enough for every UTF-16 code unit, so that a literal
        // such as 1..1000000000 fails before it fills the memory.
        if (b >= a && b - a >= 65536)
            rtError(QStringLiteral("Слишком большой диапазон множества"));
        for (qint64 i = a; i <= b; ++i)
            out.push_back(chars ? Value(QString(QChar(char16_t(i)))) : Value(i));
    }
    return Value(makeArray(std::move(out)));
}

Value CreateObjectExpr::eval(Exec &ex) const
{
    ex.pos = pos;
    QObject *o = createObject(className);
    if (!o)
        rtError(QStringLiteral("Неизвестный класс '%1'").arg(className));
    return Value(std::make_shared<ObjectHandle>(o, true));
}

// ---- statements ----------------------------------------------------------------------------------

Flow AssignStmt::exec(Exec &ex) const
{
    // The right side is evaluated before the target is looked at, so a function called there may
    // still change the variable or array being assigned to.
    Value v = value->eval(ex);
    ex.pos = pos;
    target->assign(ex, std::move(v));
    return Flow::Normal;
}

// Adds to a variable, growing a text in place where possible, so that building a long text in a
// loop does not copy it on each turn. The right side is evaluated before the address is taken, as
// it may move or replace the target.
Flow AppendStmt::exec(Exec &ex) const
{
    Value r = add->eval(ex);
    ex.pos = pos;
    Value *p = target->ref(ex);
    // a number added to a text adds as a number: only texts join in place
    if (p && p->isString() && (r.isString() || r.isEmpty() || r.isNull() || r.type() == Value::Bool)) {
        const QString t = toText(r);
        checkLength(p->s().size() + t.size());
        // Charges just the added part, two bytes per UTF-16 unit: ten characters count as 20
        // bytes. It happens before the append, so a refused charge leaves the text as it was.
        if (ex.meter)
            ex.meter->charge(qint64(t.size()) * 2);
        p->s().append(t);
        return Flow::Normal;
    }
    Value cur = target->eval(ex);
    target->assign(ex, binaryOp(Op::Add, cur, r));
    return Flow::Normal;
}

// Appends pieces to the text of a string list without joining and splitting all its lines again.
// The pieces are gathered in tail and added in one go if the list is still as it was at the start.
// When that does not hold, or when a piece is no text, it computes the full value and assigns it.
Flow TextAppendStmt::exec(Exec &ex) const
{
    const Value l = list->eval(ex);
    auto *sl = l.isObject() && l.obj() ? qobject_cast<TfsStringList *>(l.obj()->obj.data()) : nullptr;
    // Not a string list after all, so the statement runs as the plain assignment it stands for.
    if (!sl) {
        Value v = value->eval(ex);
        ex.pos = pos;
        target->assign(ex, std::move(v));
        return Flow::Normal;
    }
    // The lines as they were before the right side ran, shared (no copy).
    QStringList before = sl->items();
    QString tail;
    size_t k = 0;
    for (; k < adds.size(); ++k) {
        Value v = adds[k]->r->eval(ex);
        // a number beside the text adds as a number: the general rules decide
        const Value::Type t = v.type();
        if (t != Value::String && t != Value::Empty && t != Value::Null && t != Value::Bool) {
            ex.pos = adds[k]->pos;
            // Takes up the sum from the point reached: the original lines plus the tail form the
            // left operand, and the remaining pieces follow one by one, from left to right. Pieces
            // already evaluated are not evaluated again, so their side effects happen once.
            Value cur = binaryOp(Op::Add, Value(TfsStringList::joinLines(before) + tail), v);
            for (++k; k < adds.size(); ++k) {
                Value next = adds[k]->r->eval(ex);
                ex.pos = adds[k]->pos;
                cur = binaryOp(Op::Add, cur, next);
            }
            ex.pos = pos;
            target->assign(ex, std::move(cur));
            return Flow::Normal;
        }
        const QString piece = toText(v);
        ex.pos = adds[k]->pos;
        checkLength(tail.size() + piece.size());
        tail += piece;
    }
    ex.pos = pos;
    // The right side may have changed the list, freed it or put another in
    // the variable: then the text it read is assigned as a whole.
    const Value now = list->eval(ex);
    // The identity test comes first, so sl is used only once it is known to be the object still in
    // the variable. The copy in before keeps the old data shared, and any change to the list would
    // have detached it; still being shared therefore proves that the lines are untouched.
    if (now.isObject() && now.obj() && now.obj()->obj.data() == sl && sl->items().isSharedWith(before)) {
        before = QStringList(); // lets the list grow in place
        sl->appendText(tail);
        return Flow::Normal;
    }
    target->assign(ex, Value(TfsStringList::joinLines(before) + tail));
    return Flow::Normal;
}

Flow BlockStmt::exec(Exec &ex) const
{
    for (const StmtPtr &s : list) {
        const Flow f = runStmt(ex, s.get());
        // A flow other than Normal ends the block and goes up unchanged, until a loop or the
        // function call deals with it.
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

Flow IfStmt::exec(Exec &ex) const
{
    const Value c = cond->eval(ex);
    ex.pos = pos;
    if (c.type() == Value::Bool ? c.b() : toBool(c)) {
        if (then)
            return runStmt(ex, then.get());
    } else if (otherwise) {
        return runStmt(ex, otherwise.get());
    }
    return Flow::Normal;
}

Flow WhileStmt::exec(Exec &ex) const
{
    for (;;) {
        // Counted on every turn, even without a body, so an empty endless loop still runs into the
        // step limit.
        ex.tick();
        const Value c = cond->eval(ex);
        ex.pos = pos;
        if (!(c.type() == Value::Bool ? c.b() : toBool(c)))
            break;
        if (!body)
            continue;
        const Flow f = runStmt(ex, body.get());
        // Break ends here and is not passed on, so it leaves just the innermost loop. Exit goes up
        // to end the whole function, and anything else moves on to the next test of the condition.
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
    }
    return Flow::Normal;
}

Flow RepeatStmt::exec(Exec &ex) const
{
    for (;;) {
        ex.tick();
        // The body runs before the first test, so it is executed at least once; the loop ends when
        // the condition becomes True, the reverse of while.
        const Flow f = body->exec(ex);
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        const Value c = cond->eval(ex);
        ex.pos = pos;
        if (c.type() == Value::Bool ? c.b() : toBool(c))
            break;
    }
    return Flow::Normal;
}

// Both bounds are evaluated once, before the first turn. Counting uses i and not the script
// variable, so the body may assign to the variable without changing the number of turns. When the
// range is empty the variable is left untouched.
Flow ForStmt::exec(Exec &ex) const
{
    const Value a = from->eval(ex);
    const Value b = to->eval(ex);
    ex.pos = pos;
    const qint64 x = toInt(a), y = toInt(b);
    if (!down) {
        for (qint64 i = x; i <= y; ++i) {
            ex.tick();
            ex.pos = pos;
            var->assign(ex, Value(i));
            if (body) {
                const Flow f = runStmt(ex, body.get());
                if (f == Flow::Break)
                    break;
                if (f == Flow::Exit)
                    return f;
            }
            // With the upper bound at the largest 64-bit number, i <= y would hold forever and ++i
            // would overflow; leaving here ends the loop after that last value. Counting down does
            // the same at the smallest number.
            if (i == std::numeric_limits<qint64>::max())
                break;
        }
    } else {
        for (qint64 i = x; i >= y; --i) {
            ex.tick();
            ex.pos = pos;
            var->assign(ex, Value(i));
            if (body) {
                const Flow f = runStmt(ex, body.get());
                if (f == Flow::Break)
                    break;
                if (f == Flow::Exit)
                    return f;
            }
            if (i == std::numeric_limits<qint64>::min())
                break;
        }
    }
    return Flow::Normal;
}

// Tries the labels in the order written and runs the first that fits, without falling into the
// next branch. The selector is evaluated once, while labels are evaluated one by one until there
// is a hit. Ranges include both ends.
Flow CaseStmt::exec(Exec &ex) const
{
    const Value sel = selector->eval(ex);
    for (const Branch &br : branches) {
        for (const auto &lab : br.labels) {
            const Value lo = lab.first->eval(ex);
            ex.pos = pos;
            bool hit;
            if (lab.second) {
                const Value hi = lab.second->eval(ex);
                ex.pos = pos;
                const Cmp c1 = compare(sel, lo), c2 = compare(sel, hi);
                hit = (c1 == Cmp::Greater || c1 == Cmp::Equal) && (c2 == Cmp::Less || c2 == Cmp::Equal);
            } else {
                hit = compare(sel, lo) == Cmp::Equal;
            }
            if (hit)
                return br.body ? runStmt(ex, br.body.get()) : Flow::Normal;
        }
    }
    if (otherwise)
        return runStmt(ex, otherwise.get());
    return Flow::Normal;
}

// Runs the finally part on every way out of the body, for any kind of exception. After an
// exception the flow of the finally part is dropped and the exception goes on. Otherwise a Break
// or Exit from the finally part replaces that of the body, and a Normal one leaves it in force.
Flow TryFinallyStmt::exec(Exec &ex) const
{
    Flow f;
    try {
        f = body->exec(ex);
    } catch (...) {
        fin->exec(ex);
        throw;
    }
    const Flow f2 = fin->exec(ex);
    return f2 != Flow::Normal ? f2 : f;
}

// Must be called from inside a catch block: the bare throw below passes on the exception being
// handled, and so does a raise without operand in the handler body.
Flow TryExceptStmt::handle(Exec &ex, const QString &msg, const QString &className) const
{
    const Stmt *run = handler.get();
    const On *on = nullptr;
    if (!ons.empty()) {
        // The first matching clause wins, so a clause for a general class placed before one for a
        // class derived from it takes both.
        for (const On &o : ons)
            if (exceptionIs(className, o.className)) {
                on = &o;
                break;
            }
        if (!on && !otherwise)
            throw; // no clause for it: it goes on
        run = on ? on->body.get() : otherwise.get();
    }
    struct Guard
    {
        Exec &ex;
        ~Guard()
        {
            ex.exceptionMessages.pop_back();
            --ex.exceptDepth;
        }
    };
    // The message and the depth are in place before the handler runs, since RaiseStmt uses the
    // depth to see whether there is something to raise again. The guard removes both even if the
    // handler throws; nested handlers stack up.
    ex.exceptionMessages.push_back(msg);
    ++ex.exceptDepth;
    Guard g{ex};
    // The handler's variable gets a new exception object built from the message and class name.
    // Errors that came without a class name appear as Exception.
    if (on && on->var)
        on->var->assign(ex, Value(std::make_shared<ObjectHandle>(
                                new TfsException(msg, className.isEmpty() ? QStringLiteral("Exception") : className), true)));
    return run ? run->exec(ex) : Flow::Normal;
}

// Runs the body and turns each kind of error into a message and a class name for handle. The order
// of the clauses matters: limit errors and lack of memory are rethrown first, and bad_alloc would
// otherwise be taken by the std::exception clause.
Flow TryExceptStmt::exec(Exec &ex) const
{
    const Value *savedFrame = ex.frame;
    const int savedDepth = ex.depth;
    try {
        return body->exec(ex);
    } catch (const FatalError &) {
        throw;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const RuntimeError &e) {
        // By now the guards in callUser must have unwound every call made by the body; a handler
        // running with another function's frame would read and write the wrong variables.
        Q_ASSERT(ex.frame == savedFrame && ex.depth == savedDepth);
        return handle(ex, e.msg, e.className);
    } catch (const EAbort &e) {
        return handle(ex, e.message(), QStringLiteral("EAbort"));
    } catch (const EVeltraError &e) {
        return handle(ex, e.message(), QString());
    } catch (const std::exception &e) {
        return handle(ex, QString::fromUtf8(e.what()), QString());
    }
    Q_UNUSED(savedFrame);
    Q_UNUSED(savedDepth);
}

Flow RaiseStmt::exec(Exec &ex) const
{
    if (e) {
        if (const auto *create = dynamic_cast<const ExceptionCreateExpr *>(e.get())) {
            // raise EClass.Create(...) needs no object
            QString text = create->message(ex);
            ex.pos = pos;
            throw RuntimeError{std::move(text), create->className};
        }
        const Value v = e->eval(ex);
        ex.pos = pos;
        // An exception object is raised again under its own message and class, so that on clauses
        // can match it. Any other value raises an ordinary runtime error with the value as its
        // text.
        if (v.isObject() && v.obj())
            if (const auto *x = qobject_cast<const TfsException *>(v.obj()->obj.data()))
                throw RuntimeError{x->message(), x->className()};
        rtError(toText(v));
    }
    // A bare throw with no exception being handled would terminate the program, so the depth kept
    // by TryExceptStmt::handle is asked first.
    if (ex.exceptDepth == 0)
        rtError(QStringLiteral("raise без исключения вне блока except"));
    throw;
}

Flow WithStmt::exec(Exec &ex) const
{
    // Without a hidden variable there is nothing to store or release, and the body runs as it is.
    if (!temp)
        return body ? runStmt(ex, body.get()) : Flow::Normal;
    temp->assign(ex, target->eval(ex));
    // the hidden variable lets go of the object afterwards, so that an object
    // made for the with statement alone goes with it
    struct Release
    {
        Exec &ex;
        const Expr *temp;
        ~Release()
        {
            if (Value *p = temp->ref(ex))
                *p = Value();
        }
    } release{ex, temp.get()};
    return body ? runStmt(ex, body.get()) : Flow::Normal;
}

// Evaluates the collection once and runs the body for each element. Arrays give their elements,
// texts their characters, string lists their lines, and other objects the items 0 to Count - 1. An
// empty value or Null gives no turns at all.
Flow ForInStmt::exec(Exec &ex) const
{
    const Value c = collection->eval(ex);
    ex.pos = pos;
    Flow result = Flow::Normal;
    auto turn = [&](Value item) -> bool { // false: leave the loop
        ex.tick();
        ex.pos = pos;
        var->assign(ex, std::move(item));
        if (!body)
            return true;
        const Flow f = runStmt(ex, body.get());
        // Exit is kept in result, because turn itself can only say whether to go on; Break just
        // ends the loop, and the statement then finishes as Normal.
        if (f == Flow::Exit)
            result = f;
        return f != Flow::Break && f != Flow::Exit;
    };
    switch (c.type()) {
    case Value::Empty:
    case Value::Null: return Flow::Normal;
    case Value::Array: {
        const ArrayPtr keep = c.arr(); // the loop sees the elements as they were
        for (const Value &item : keep->items)
            if (!turn(item))
                break;
        break;
    }
    case Value::String: {
        const QString text = c.s();
        for (QChar ch : text)
            if (!turn(Value(QString(ch))))
                break;
        break;
    }
    case Value::Object: {
        QObject *o = objectOf(c, QStringLiteral("in"));
        if (auto *list = qobject_cast<TfsStringList *>(o)) {
            // The lines are held as a separate list value, so the body may add or delete lines
            // without disturbing the loop.
            const QStringList items = list->items();
            for (const QString &item : items)
                if (!turn(Value(item)))
                    break;
            break;
        }
        MemberCache countCache;
        // The number of items is read once, before the first turn, but each item is fetched on its
        // own turn; changes made by the body show in the items and not in the number of turns.
        const qint64 n = toInt(getMember(ex, c, QStringLiteral("Count"), countCache));
        for (qint64 i = 0; i < n; ++i) {
            ex.pos = pos;
            if (!turn(getIndexed(ex, c, QString(), {Value(i)})))
                break;
        }
        break;
    }
    default: rtError(QStringLiteral("Значение типа %1 нельзя перебрать в цикле for..in").arg(typeName(c)));
    }
    return result;
}

// A value given to exit is stored in the result variable first; callUser takes the function's
// result from that slot once the flow has gone up through the enclosing statements.
Flow ExitStmt::exec(Exec &ex) const
{
    if (value) {
        Value v = value->eval(ex);
        ex.pos = pos;
        result->assign(ex, std::move(v));
    }
    return Flow::Exit;
}

} // namespace fs
