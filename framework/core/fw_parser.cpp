/*
 * Evaluates text formulas to variant values in two passes over strings. Calculate has ToPostfix
 * reorder the infix text, then hands the postfix text to EvaluatePostfix, which works on a local
 * value stack through the variant helpers above the scanners. Both passes read with the same
 * scanners, so quoted strings, bracketed names and calls are copied verbatim by the first pass and
 * taken apart by the second. Arguments of the built-in calls stay infix until EvaluateCall needs
 * them and sends them through Nested back into Calculate. The passes share m_depth, which limits
 * this recursion, and m_formula, which keeps the text quoted in error messages.
 */
#include "fw_parser.h"
#include "conventions.h"
#include "fs_script.h"
#include "fw_types.h"
#include "veltra_error.h"
#include <QVarLengthArray>
#include <cmath>

namespace {

// A comma, a point and a closing square bracket are not in this list, so 1,5 is read as one token.
// Characters below 32 end a token because operator codes may follow a name directly in postfix
// text.
bool isTokenEnd(QChar c)
{
    switch (c.unicode()) {
    case '\r':
    case ' ':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '[':
    case ';':
        return true;
    default:
        return c.unicode() < 32;
    }
}

// Covers the operator codes that the evaluator's switch handles. Code 10 (opUnaryPlus) is left out
// because EvaluatePostfix deals with it earlier, and 8 is not assigned. A new code must be added
// here as well, or the evaluator fails on it as an empty token.
bool isCode(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 1 && u <= 7) || u == 9 || (u >= 11 && u <= 14);
}

bool isBinaryChar(QChar c)
{
    switch (c.unicode()) {
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
        return true;
    default:
        return false;
    }
}

// ---- variant operations with the rules of the original variants ----

bool isNullVar(const QVariant &v)
{
    return v.isValid() && v.isNull() && v.metaType().id() != QMetaType::QString;
}

bool isText(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QString;
}

bool isDate(const QVariant &v)
{
    const int t = v.metaType().id();
    return t == QMetaType::QDateTime || t == QMetaType::QDate;
}

// Dates are calculated as doubles; dateValue turns the double back. A QDate operand therefore
// comes out of arithmetic as a QDateTime.
double dateNumber(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return dt::fromDate(v.toDate());
    return dt::fromDateTime(v.toDateTime());
}

QVariant dateValue(double d)
{
    return QVariant(dt::toDateTime(d));
}

double textToNumber(const QString &s)
{
    double d = 0;
    if (!TryStrToFloat(s, d))
        raiseError(QStringLiteral("'%1' не является допустимым числом").arg(s));
    return d;
}

// Unassigned gives 0, Null raises, and TRUE gives -1, whereas comparisons yield 1; so TRUE = (1=1)
// evaluates to 0. Strings must hold a number, otherwise the conversion error is raised.
double number(const QVariant &v)
{
    if (!v.isValid())
        return 0;
    if (isNullVar(v))
        raiseError(QStringLiteral("Нельзя преобразовать Null в число"));
    switch (v.metaType().id()) {
    case QMetaType::Bool: return v.toBool() ? -1 : 0;
    case QMetaType::QString: return textToNumber(v.toString());
    case QMetaType::QDateTime:
    case QMetaType::QDate: return dateNumber(v);
    default: break;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        raiseError(QStringLiteral("'%1' не является допустимым числом").arg(v.toString()));
    return d;
}

// Unlike number(), this does not raise on Null: both Null and an unassigned value become an empty
// string.
QString text(const QVariant &v)
{
    if (!v.isValid() || isNullVar(v))
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(v.toDouble());
    case QMetaType::QDateTime:
    case QMetaType::QDate: return DateTimeToStr(dateNumber(v));
    default: return v.toString();
    }
}

qint64 bankersInt(double d)
{
    const double r = std::nearbyint(d);
    // The limit lies just below the largest qint64 (about 9.22e18), so the cast that follows is
    // defined. NaN and infinities are rejected here too.
    if (!std::isfinite(r) || std::fabs(r) >= 9.2e18)
        raiseError(QStringLiteral("Число вне допустимого диапазона"));
    return qint64(r);
}

// -1, 0, 1
int compareVars(const QVariant &a, const QVariant &b)
{
    if (isText(a) && isText(b)) {
        const int c = QString::compare(a.toString(), b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const bool na = isNullVar(a), nb = isNullVar(b);
    if (na || nb)
        return na && nb ? 0 : (na ? -1 : 1);
    const double x = number(a), y = number(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Also serves OR. Two strings are joined, but one string beside a number is converted: '2'+'3'
// gives 23 as text, '2'+3 gives 5. The text test comes first; after it a Null on either side makes
// the result Null.
QVariant add(const QVariant &a, const QVariant &b)
{
    if (isText(a) && isText(b))
        return QVariant(a.toString() + b.toString());
    if (isNullVar(a) || isNullVar(b))
        return QVariant::fromValue(nullptr);
    const double r = number(a) + number(b);
    if (isDate(a) || isDate(b))
        return dateValue(r);
    return QVariant(r);
}

// Date minus number stays a date; date minus date is a plain number, the difference of the two
// date numbers.
QVariant subtract(const QVariant &a, const QVariant &b)
{
    if (isNullVar(a) || isNullVar(b))
        return QVariant::fromValue(nullptr);
    const double r = number(a) - number(b);
    if (isDate(a) && !isDate(b))
        return dateValue(r);
    return QVariant(r);
}

QVariant multiply(const QVariant &a, const QVariant &b)
{
    if (isNullVar(a) || isNullVar(b))
        return QVariant::fromValue(nullptr);
    return QVariant(number(a) * number(b));
}

QVariant divide(const QVariant &a, const QVariant &b)
{
    if (isNullVar(a) || isNullVar(b))
        return QVariant::fromValue(nullptr);
    const double y = number(b);
    // A zero divisor yields 0 instead of an error, so 5/0 is 0; modulo() raises in the same
    // situation. The dividend is not converted in that case.
    if (y == 0)
        return QVariant(0.0);
    return QVariant(number(a) / y);
}

// Both operands are rounded before the remainder is taken: 7.5 MOD 2 becomes 8 % 2, which is 0.
// The sign follows the dividend, so -7 and 3 give -1.
QVariant modulo(const QVariant &a, const QVariant &b)
{
    if (isNullVar(a) || isNullVar(b))
        return QVariant::fromValue(nullptr);
    const qint64 x = bankersInt(number(a)), y = bankersInt(number(b));
    if (y == 0)
        raiseError(QStringLiteral("Деление на ноль"));
    // The remainder for -1 is 0 for every dividend; answering directly keeps the % operator away
    // from the divisor that overflows with the lowest qint64.
    if (y == -1)
        return QVariant(qlonglong(0));
    return QVariant(qlonglong(x % y));
}

// Values within 1e-10 of an integer count as that integer, which absorbs floating-point noise:
// 2.99999999999 gives 3, where plain truncation would give 2. Otherwise the fraction is cut
// towards zero, so -2.5 gives -2.
double intPart(double x)
{
    const double r = std::round(x);
    if (std::fabs(x - r) < 1e-10)
        return r;
    return std::trunc(x);
}

// Uses the same tolerance as intPart, and the two must stay equal: otherwise a value taken as 3 by
// INT could still show a fraction near 1 in FRAC. The sign is kept, so -2.5 gives -0.5.
double fracPart(double x)
{
    if (std::fabs(x - std::round(x)) < 1e-10)
        return 0;
    return x - std::trunc(x);
}

// Goes through the text form, so a string such as '2.5' is rejected rather than rounded. Null and
// unassigned values become empty text and raise as well.
qint64 wholeNumber(const QVariant &v)
{
    const QString t = text(v).trimmed();
    bool ok = false;
    const qint64 r = t.toLongLong(&ok);
    if (!ok)
        raiseError(QStringLiteral("'%1' не является допустимым целым числом").arg(t));
    return r;
}

// Decrements in the destructor, so the depth is restored even when an error is thrown through
// nested calls and the parser object can be used again.
struct DepthGuard
{
    int &depth;
    explicit DepthGuard(int &d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

} // namespace

// ---- scanners ---------------------------------------------------------------------------

QString TParser::ReadToken(const QString &S, int &Pos)
{
    const int n = int(S.size());
    while (Pos < n && S.at(Pos).unicode() <= 32)
        ++Pos;
    const int start = Pos;
    bool inQuotes = false;
    while (Pos < n) {
        const QChar c = S.at(Pos);
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (!inQuotes && isTokenEnd(c))
            break;
        ++Pos;
    }
    return S.mid(start, Pos - start);
}

// Expects Pos on the opening quote. Quoted keeps its outer quotes and doubled inner ones, so the
// first pass can write it to the postfix text and the second can scan it again.
bool TParser::ReadQuoted(const QString &S, int &Pos, QString &Quoted)
{
    const int n = int(S.size());
    const int start = Pos;
    ++Pos; // the opening quote
    while (Pos < n) {
        if (S.at(Pos) == QLatin1Char('\'')) {
            if (Pos + 1 < n && S.at(Pos + 1) == QLatin1Char('\'')) {
                Pos += 2;
                continue;
            }
            ++Pos;
            Quoted = S.mid(start, Pos - start);
            return true;
        }
        ++Pos;
    }
    return false;
}

// Expects Pos on the opening bracket. Brackets inside single or double quotes are not counted, and
// inside one kind of quote the other is ordinary text. For [a[1]] the depth runs 1, 2, 1, 0 and
// Inner is a[1].
bool TParser::ExtractBracketed(const QString &S, int &Pos, QString &Inner)
{
    const int n = int(S.size());
    const int start = Pos;
    int depth = 0;
    QChar quote;
    for (; Pos < n; ++Pos) {
        const QChar c = S.at(Pos);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']')) {
            if (--depth == 0) {
                Inner = S.mid(start + 1, Pos - start - 1);
                ++Pos;
                return true;
            }
        }
    }
    return false;
}

// Round and square brackets share one depth counter, so (a, F(b,c), 'x,y') yields three arguments.
// Single quotes alone protect text here. The texts are not evaluated.
bool TParser::ParseArguments(const QString &S, int &Pos, QStringList &Args)
{
    const int n = int(S.size());
    Args.clear();
    ++Pos; // the opening bracket
    int depth = 0;
    bool inQuote = false;
    QString cur;
    for (; Pos < n; ++Pos) {
        const QChar c = S.at(Pos);
        if (inQuote) {
            cur += c;
            if (c == QLatin1Char('\''))
                inQuote = false;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            inQuote = true;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            if (depth == 0) {
                if (c != QLatin1Char(')'))
                    return false;
                ++Pos;
                // Empty brackets give no arguments, but an empty text after a comma counts: (a,)
                // gives a and an empty string.
                if (!cur.trimmed().isEmpty() || !Args.isEmpty())
                    Args << cur.trimmed();
                return true;
            }
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            Args << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    return false;
}

// A lower number binds tighter. AND and OR rank with multiplication, above the comparisons, so A=1
// AND B=2 groups as (A=(1 AND B))=2; comparisons joined by them need their own brackets. The 5 for
// an opening bracket exceeds every operator, so no operator pops past it.
int TParser::OperatorPriority(QChar Op)
{
    switch (Op.unicode()) {
    case '*':
    case '/':
    case opMod:
    case opAnd:
    case opOr:
    case opNot:
        return 1;
    case '+':
    case '-':
    case opNegate:
    case opUnaryPlus:
        return 2;
    case '<':
    case '=':
    case '>':
    case opGreaterEqual:
    case opLessEqual:
    case opNotEqual:
        return 3;
    case '(':
        return 5;
    default:
        return 0; // INT, FRAC, STR, ROUND and anything else
    }
}

// ---- conversion -------------------------------------------------------------------------------

void TParser::Fail() const
{
    raiseError(QStringLiteral("Ошибка в формуле  ") + m_formula);
}

// Operands go to the output at once, each followed by a blank to separate it from the next;
// operators wait in ops. For 2*(3+4)-5 the output is 2 3 4 +*5 -, because the closing bracket
// releases the plus and the minus releases the multiplication.
QString TParser::ToPostfix(const QString &Formula)
{
    if (m_depth == 0)
        m_formula = Formula;
    const int n = int(Formula.size());
    QString out;
    QVarLengthArray<QChar, 32> ops;
    bool expectOperand = true;
    // Popping on equal priority makes operators left-associative: 8-3-2 is (8-3)-2. Each operator
    // leaves an operand expected, which decides how a following sign is read.
    auto pushOperator = [&](QChar op) {
        const int p = OperatorPriority(op);
        if (!ops.isEmpty() && p >= OperatorPriority(ops.last())) {
            while (!ops.isEmpty() && p >= OperatorPriority(ops.last())) {
                out += ops.last();
                ops.removeLast();
            }
        }
        ops.append(op);
        expectOperand = true;
    };
    int i = 0;
    while (i < n) {
        const QChar c = Formula.at(i);
        // Control characters in the formula are skipped as blanks, so outside quotes, brackets and
        // arguments the operator codes in the output come from pushOperator alone.
        if (c.unicode() <= 32) {
            ++i;
            continue;
        }
        // A semicolon outside quotes and brackets ends the formula; the rest of the text is
        // ignored.
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('(')) {
            ops.append(c);
            expectOperand = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char(')')) {
            bool found = false;
            while (!ops.isEmpty()) {
                const QChar top = ops.last();
                ops.removeLast();
                if (top == QLatin1Char('(')) {
                    found = true;
                    break;
                }
                out += top;
            }
            if (!found)
                Fail();
            expectOperand = false;
            ++i;
            continue;
        }
        // The two-character comparisons must be tried before the single characters, or >= would be
        // split into > and =.
        const QChar next = i + 1 < n ? Formula.at(i + 1) : QChar();
        if (c == QLatin1Char('>') && next == QLatin1Char('=')) {
            pushOperator(QChar(ushort(opGreaterEqual)));
            i += 2;
            continue;
        }
        if (c == QLatin1Char('<') && next == QLatin1Char('=')) {
            pushOperator(QChar(ushort(opLessEqual)));
            i += 2;
            continue;
        }
        if (c == QLatin1Char('<') && next == QLatin1Char('>')) {
            pushOperator(QChar(ushort(opNotEqual)));
            i += 2;
            continue;
        }
        // A sign where an operand is expected is unary. Negation ranks with addition, so -2*3 is
        // computed as -(2*3), and in -5+3 the plus releases the negation first, giving -2.
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            if (expectOperand)
                pushOperator(QChar(ushort(c == QLatin1Char('-') ? opNegate : opUnaryPlus)));
            else
                pushOperator(c);
            ++i;
            continue;
        }
        if (c == QLatin1Char('*') || c == QLatin1Char('/') || c == QLatin1Char('<') || c == QLatin1Char('=')
            || c == QLatin1Char('>')) {
            pushOperator(c);
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            QString q;
            if (!ReadQuoted(Formula, i, q))
                Fail();
            out += q + QLatin1Char(' ');
            expectOperand = false;
            continue;
        }
        if (c == QLatin1Char('[')) {
            QString inner;
            if (!ExtractBracketed(Formula, i, inner))
                Fail();
            out += QLatin1Char('[') + inner + QStringLiteral("] ");
            expectOperand = false;
            continue;
        }
        if (c == QLatin1Char(']'))
            Fail();
        // a number or a name
        const int start = i;
        // A percent sign takes the next character with it, even one that would normally end a
        // token. The check below stops ReadToken from skipping a blank and joining the following
        // word to this token.
        if (c == QLatin1Char('%') && i + 1 < n)
            i += 2;
        if (i < n && Formula.at(i).unicode() > 32)
            ReadToken(Formula, i);
        const QString token = Formula.mid(start, i - start);
        if (token.isEmpty())
            Fail();
        const QChar f = token.at(0);
        if (f.isDigit() || f == QLatin1Char(',') || f == QLatin1Char('.')) {
            out += token + QLatin1Char(' ');
            expectOperand = false;
            continue;
        }
        // Operator words are matched before a bracket is looked for, so INT (x) is an operator and
        // not a call. A variable with such a name can be reached as [MOD].
        const QString upper = token.toUpper();
        if (upper == QLatin1String("INT")) {
            pushOperator(QChar(ushort(opInt)));
            continue;
        }
        if (upper == QLatin1String("FRAC")) {
            pushOperator(QChar(ushort(opFrac)));
            continue;
        }
        if (upper == QLatin1String("ROUND")) {
            pushOperator(QChar(ushort(opRound)));
            continue;
        }
        if (upper == QLatin1String("OR")) {
            pushOperator(QChar(ushort(opOr)));
            continue;
        }
        if (upper == QLatin1String("AND")) {
            pushOperator(QChar(ushort(opAnd)));
            continue;
        }
        if (upper == QLatin1String("NOT")) {
            pushOperator(QChar(ushort(opNot)));
            continue;
        }
        if (upper == QLatin1String("STR")) {
            pushOperator(QChar(ushort(opStr)));
            continue;
        }
        if (upper == QLatin1String("MOD")) {
            pushOperator(QChar(ushort(opMod)));
            continue;
        }
        if (i < n && Formula.at(i) == QLatin1Char('[')) {
            QString inner;
            if (!ExtractBracketed(Formula, i, inner))
                Fail();
            out += token + QLatin1Char('[') + inner + QStringLiteral("] ");
            expectOperand = false;
            continue;
        }
        // Blanks between a name and its bracket are allowed and dropped, so the evaluator finds
        // the bracket directly behind the name. A line feed stops the search, and the name is then
        // a plain operand.
        int j = i;
        while (j < n && Formula.at(j).unicode() <= 32 && Formula.at(j) != QLatin1Char('\n'))
            ++j;
        if (j < n && Formula.at(j) == QLatin1Char('(')) {
            const int paren = j;
            QStringList args;
            if (!ParseArguments(Formula, j, args))
                Fail();
            out += token + Formula.mid(paren, j - paren) + QLatin1Char(' ');
            i = j;
            expectOperand = false;
            continue;
        }
        out += token + QLatin1Char(' ');
        expectOperand = false;
    }
    // An opening bracket still waiting here was never closed.
    while (!ops.isEmpty()) {
        const QChar top = ops.last();
        ops.removeLast();
        if (top == QLatin1Char('('))
            Fail();
        out += top;
    }
    return out;
}

// ---- evaluation ----------------------------------------------------------------------------------

QVariant TParser::Nested(const QString &Formula)
{
    QVariant r;
    Calculate(Formula, r);
    return r;
}

// The built-in names are tested first, so OnFunction is not asked for them. Missing arguments are
// empty texts, which evaluate to an unassigned value; COPY with two arguments therefore raises in
// wholeNumber.
QVariant TParser::EvaluateCall(const QString &Name, const QStringList &Args)
{
    const QString upper = Name.toUpper();
    const QString a1 = Args.value(0), a3 = Args.value(2);
    QString a2 = Args.value(1);
    for (int k = 3; k < Args.size(); ++k)
        a2 = Args.at(k); // later arguments overwrite the second
    if (upper == QLatin1String("COPY")) {
        const QString s = text(Nested(a1));
        const qint64 from = wholeNumber(Nested(a2));
        const qint64 count = wholeNumber(Nested(a3));
        // A start below 1 is moved to 1 without shortening the count: COPY('ABC',0,2) gives AB.
        // The count is cut to what remains, so COPY('ABCDE',4,9) gives DE.
        const qint64 first = std::max<qint64>(from, 1);
        if (first > s.size() || count <= 0)
            return QVariant(QString());
        return QVariant(s.mid(qsizetype(first - 1), qsizetype(std::min<qint64>(count, s.size() - first + 1))));
    }
    if (upper == QLatin1String("IF")) {
        const QString cond = text(Nested(a1));
        const double v = textToNumber(cond);
        // The condition is truncated, so 0.9 counts as false and -1 as true. Just the chosen
        // branch is evaluated; errors in the other one do not surface.
        return std::trunc(v) != 0 ? Nested(a2) : Nested(a3);
    }
    if (upper == QLatin1String("STRTODATE")) {
        const QString s = text(Nested(a1));
        double d = 0;
        if (!dt::tryStrToDate(s, d))
            raiseError(QStringLiteral("'%1' не является допустимой датой").arg(s));
        return dateValue(d);
    }
    if (upper == QLatin1String("STRTOTIME")) {
        const QString s = text(Nested(a1));
        double d = 0;
        if (!TryStrToTime(s, d))
            raiseError(QStringLiteral("'%1' не является допустимым временем").arg(s));
        return dateValue(d);
    }
    QVariant result;
    if (OnFunction)
        OnFunction(upper, a1, a2, a3, result);
    return result;
}

// Result is assigned at the very end, so it keeps its old value when an error is raised. The value
// stack is local, which lets nested evaluations run without disturbing this one. Called directly,
// the method quotes the postfix text in its messages.
void TParser::EvaluatePostfix(const QString &Postfix, QVariant &Result)
{
    if (m_depth == 0)
        m_formula = Postfix;
    const int n = int(Postfix.size());
    QVarLengthArray<QVariant, kStackSize> stack;
    auto push = [&](QVariant v) {
        if (stack.size() >= kStackSize)
            Fail();
        stack.append(std::move(v));
    };
    auto pop = [&]() -> QVariant {
        if (stack.isEmpty())
            Fail();
        QVariant v = std::move(stack.last());
        stack.removeLast();
        return v;
    };
    int i = 0;
    while (i < n) {
        const QChar c = Postfix.at(i);
        if (c == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        if (c.unicode() == opUnaryPlus) { // no effect, but it needs its operand
            if (stack.isEmpty())
                Fail();
            ++i;
            continue;
        }
        if (isCode(c) || isBinaryChar(c)) {
            ++i;
            switch (c.unicode()) {
            case opInt: push(QVariant(intPart(number(pop())))); break;
            case opFrac: push(QVariant(fracPart(number(pop())))); break;
            case opRound: push(QVariant(qlonglong(bankersInt(number(pop()))))); break;
            case opStr: push(QVariant(text(pop()))); break;
            case opNot: {
                const QVariant x = pop();
                push(QVariant(compareVars(x, QVariant(0.0)) == 0 ? 1 : 0));
                break;
            }
            // Null stays Null and a date stays a date; the tests are needed because number()
            // raises on the one and loses the type of the other.
            case opNegate: {
                const QVariant x = pop();
                if (isNullVar(x))
                    push(x);
                else if (isDate(x))
                    push(dateValue(-number(x)));
                else
                    push(QVariant(-number(x)));
                break;
            }
            default: {
                if (stack.size() < 2)
                    Fail();
                // The right operand was pushed last and comes off first: 7 2 - must give 7-2.
                const QVariant b = pop();
                const QVariant a = pop();
                switch (c.unicode()) {
                case '+':
                // OR adds and AND multiplies, so the result is not limited to 0 and 1: (1=1) OR
                // (2=2) yields 2. Test it for nonzero rather than for equality with 1.
                case opOr: push(add(a, b)); break;
                case '-': push(subtract(a, b)); break;
                case '*':
                case opAnd: push(multiply(a, b)); break;
                case '/': push(divide(a, b)); break;
                case opMod: push(modulo(a, b)); break;
                case '<': push(QVariant(compareVars(a, b) < 0 ? 1 : 0)); break;
                case '>': push(QVariant(compareVars(a, b) > 0 ? 1 : 0)); break;
                case '=': push(QVariant(compareVars(a, b) == 0 ? 1 : 0)); break;
                case opGreaterEqual: push(QVariant(compareVars(a, b) >= 0 ? 1 : 0)); break;
                case opLessEqual: push(QVariant(compareVars(a, b) <= 0 ? 1 : 0)); break;
                case opNotEqual: push(QVariant(compareVars(a, b) != 0 ? 1 : 0)); break;
                default: Fail();
                }
            }
            }
            continue;
        }
        if (c == QLatin1Char('\'')) {
            QString q;
            if (!ReadQuoted(Postfix, i, q))
                Fail();
            // every run of adjacent quotes inside becomes one quote
            const QString inner = q.mid(1, q.size() - 2);
            QString v;
            v.reserve(inner.size());
            for (int k = 0; k < inner.size(); ++k) {
                v += inner.at(k);
                if (inner.at(k) == QLatin1Char('\''))
                    while (k + 1 < inner.size() && inner.at(k + 1) == QLatin1Char('\''))
                        ++k;
            }
            push(QVariant(v));
            continue;
        }
        if (c == QLatin1Char('[')) {
            QString inner;
            if (!ExtractBracketed(Postfix, i, inner))
                Fail();
            QVariant v;
            if (OnGetVariable)
                OnGetVariable(inner, v);
            push(v);
            continue;
        }
        const int start = i;
        if (c == QLatin1Char('%') && i + 1 < n)
            i += 2;
        if (i < n && Postfix.at(i).unicode() > 32)
            ReadToken(Postfix, i);
        const QString token = Postfix.mid(start, i - start);
        // Characters the evaluator cannot start an operand with, such as a stray round bracket,
        // give an empty token; failing here also keeps the loop from standing still.
        if (token.isEmpty())
            Fail();
        const QChar f = token.at(0);
        if (f.isDigit() || f == QLatin1Char(',') || f == QLatin1Char('.')) {
            push(QVariant(textToNumber(token)));
            continue;
        }
        if (i < n && Postfix.at(i) == QLatin1Char('[')) {
            QString inner;
            if (!ExtractBracketed(Postfix, i, inner))
                Fail();
            // The index is pasted in as argument text, so M[1,2] becomes GETARRAY(M, 1, 2) and the
            // handler gets 1 and 2 as its second and third arguments.
            push(Nested(QStringLiteral("GETARRAY(") + token + QStringLiteral(", ") + inner + QLatin1Char(')')));
            continue;
        }
        if (i < n && Postfix.at(i) == QLatin1Char('(')) {
            QStringList args;
            if (!ParseArguments(Postfix, i, args))
                Fail();
            push(EvaluateCall(token, args));
            continue;
        }
        // TRUE and FALSE are resolved before the variable event, so a variable of that name has to
        // be written in square brackets. Without a handler a variable stays unassigned and counts
        // as 0 in arithmetic.
        const QString upper = token.toUpper();
        if (upper == QLatin1String("TRUE")) {
            push(QVariant(true));
            continue;
        }
        if (upper == QLatin1String("FALSE")) {
            push(QVariant(false));
            continue;
        }
        QVariant v;
        if (OnGetVariable)
            OnGetVariable(upper, v);
        push(v);
    }
    // The bottom value is the result, so for 5 7 without an operator it is 5. An empty formula
    // gives an unassigned value.
    Result = stack.isEmpty() ? QVariant() : stack.first();
}

void TParser::Calculate(const QString &Formula, QVariant &Result)
{
    if (m_depth == 0)
        m_formula = Formula;
    // Checked before the guard raises the depth, so 32 levels can be active at once. An event
    // handler that calls back into the same parser counts towards the limit too, and does not
    // replace m_formula.
    if (m_depth >= kMaxNesting)
        Fail();
    DepthGuard guard(m_depth);
    const QString postfix = ToPostfix(Formula);
    EvaluatePostfix(postfix, Result);
}

QVariant TParser::Calculate(const QString &Formula)
{
    QVariant r;
    Calculate(Formula, r);
    return r;
}
