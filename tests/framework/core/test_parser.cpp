// The formula evaluator of the accounting postings.
#include "fw_parser.h"
#include "conventions.h"
#include "fs_script.h"
#include "veltra_error.h"
#include <QDateTime>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Sets the decimal separator for one scope. The saver member is constructed before the constructor
// body runs, so it meets the old settings before the separator is overwritten, and it is destroyed
// with the scope.
class SeparatorScope
{
public:
    explicit SeparatorScope(QChar c) { FormatSettings().DecimalSeparator = c; }

private:
    TFormatSettingsSaver m_saved;
};

// Uses a fresh parser with no events assigned, so a result depends only on the formula and the
// global format settings. Exceptions pass through to the test.
QVariant calc(const QString &formula)
{
    TParser p;
    return p.Calculate(formula);
}

// Catches EVeltraError only, so an exception of another type still fails the test. The placeholder
// text makes a formula that unexpectedly succeeds show up as a mismatch. Pass a parser to look at
// its behaviour after the error.
QString formulaError(const QString &formula, TParser *parser = nullptr)
{
    TParser local;
    TParser &p = parser ? *parser : local;
    try {
        p.Calculate(formula);
    } catch (const EVeltraError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

struct NumberCase
{
    const char *formula;
    double value;
};

class ParserNumbers : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(ParserNumbers, Evaluates)
{
    // Pinned for every row, so that none depends on the separator in force when the test starts.
    SeparatorScope sep(QLatin1Char('.'));
    const NumberCase &c = GetParam();
    const QVariant r = calc(QString::fromUtf8(c.formula));
    // An invalid QVariant converts to 0, so without this check the rows expecting 0, such as 5/0,
    // would pass with no result at all.
    ASSERT_TRUE(r.isValid()) << c.formula;
    EXPECT_DOUBLE_EQ(r.toDouble(), c.value) << c.formula;
}

// Pins several rules that are easy to miss. OR adds and AND multiplies: 1 OR 1 is 2, 2 AND 3 is 6.
// Dividing by zero with / gives 0. INT and FRAC treat a value a hair below an integer as that
// integer. ROUND takes halves to the even neighbour: 2.5 gives 2, 3.5 gives 4. Literals accept
// both comma and point, a semicolon ends the formula, and COPY counts from 1, so COPY('12345', 2,
// 3) is '234'.
const NumberCase kNumbers[] = {
    {"2+3*4", 14},
    {"(2+3)*4", 20},
    {"10-2-3", 5},
    {"2*3+4*5", 26},
    {"100/4/5", 5},
    {"1 OR 1", 2},
    {"2 AND 3", 6},
    {"NOT 0", 1},
    {"NOT 5", 0},
    {"not(1-1)", 1},
    {"5/0", 0},
    {"0/0", 0},
    {"INT(2.9999999999999)", 3},
    {"INT 2.5", 2},
    {"INT(-2.5)", -2},
    {"FRAC(2.75)", 0.75},
    {"FRAC(2.99999999999999)", 0},
    {"ROUND 2.5", 2},
    {"ROUND 3.5", 4},
    {"ROUND(2.6)", 3},
    {"round(-2.5)", -2},
    {"7 MOD 3", 1},
    {"3 >= 3", 1},
    {"3 > 3", 0},
    {"2 <= 1", 0},
    {"2 < 10", 1},
    {"2 = 2", 1},
    {"1 <> 1", 0},
    {"'x' <> 'y'", 1},
    {"'abc' = 'abc'", 1},
    {"2,5 + 1", 3.5},
    {"2.5 + 1", 3.5},
    {",5 + .5", 1},
    {"2*(-3)", -6},
    {"-2*3", -6},
    {"-(2+3)", -5},
    {"+4", 4},
    {"1+2 ; the rest is a comment", 3},
    {"1+2;3*", 3},
    {"  \r 7 \r\n * 6 ", 42},
    {"(((((1)))))+1", 2},
    {"IF(1>2, 10, 20)", 20},
    {"IF(2>1, 10, 20)", 10},
    {"IF(0.5, 1, 2)", 2},
    {"IF(1, 2+3, 0)*2", 10},
    {"(1 > 0) * 100 + (1 < 0) * 5", 100},
    {"'5' + 1", 6},
    {"COPY('12345', 2, 3) * 1", 234},
};

// Each row becomes a test of its own, named by its index, so a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, ParserNumbers, ::testing::ValuesIn(kNumbers));

TEST(Parser, ComparisonsAndNotGiveIntegers)
{
    EXPECT_EQ(calc(QStringLiteral("3 >= 3")).metaType().id(), QMetaType::Int);
    EXPECT_EQ(calc(QStringLiteral("NOT 0")).metaType().id(), QMetaType::Int);
    EXPECT_EQ(calc(QStringLiteral("ROUND 2.5")).toLongLong(), 2);
}

TEST(Parser, Texts)
{
    SeparatorScope sep(QLatin1Char('.'));
    EXPECT_EQ(calc(QStringLiteral("IF(1>2, 'a', 'b')")).toString(), QStringLiteral("b"));
    // A doubled quote inside a text stands for one quote.
    EXPECT_EQ(calc(QStringLiteral("'it''s'")).toString(), QStringLiteral("it's"));
    EXPECT_EQ(calc(QStringLiteral("'a''''b'")).toString(), QStringLiteral("a'b"));
    EXPECT_EQ(calc(QStringLiteral("'Дог. ' + 'N 5'")).toString(), QStringLiteral("Дог. N 5"));
    EXPECT_EQ(calc(QStringLiteral("STR 5")).toString(), QStringLiteral("5"));
    EXPECT_EQ(calc(QStringLiteral("STR(2.5)")).toString(), QStringLiteral("2.5"));
    EXPECT_EQ(calc(QStringLiteral("'Сумма: ' + STR(10/4)")).toString(), QStringLiteral("Сумма: 2.5"));
    EXPECT_EQ(calc(QStringLiteral("COPY('abcdef', 2, 3)")).toString(), QStringLiteral("bcd"));
    // A count past the end is clipped: from position 2 of 'abc' only two characters remain.
    EXPECT_EQ(calc(QStringLiteral("COPY('abc', 2, 100)")).toString(), QStringLiteral("bc"));
    // The comma inside the quotes does not split the arguments, and an argument may itself be an
    // expression: 1+1 asks for two characters.
    EXPECT_EQ(calc(QStringLiteral("COPY('a,b', 1, 1+1)")).toString(), QStringLiteral("a,"));
    EXPECT_EQ(calc(QStringLiteral("TRUE")).toBool(), true);
    EXPECT_EQ(calc(QStringLiteral("false")).metaType().id(), QMetaType::Bool);
    // An empty formula is no error; it gives an invalid value.
    EXPECT_FALSE(calc(QString()).isValid());
}

TEST(Parser, StrUsesTheDecimalSeparator)
{
    SeparatorScope sep(QLatin1Char(','));
    EXPECT_EQ(calc(QStringLiteral("STR(2.5)")).toString(), QStringLiteral("2,5"));
    // The setting governs only what STR writes; literals with either sign are still read.
    EXPECT_DOUBLE_EQ(calc(QStringLiteral("2,5 + 2.5")).toDouble(), 5.0);
}

TEST(Parser, Dates)
{
    const QVariant d = calc(QStringLiteral("STRTODATE('05.03.2024')"));
    EXPECT_EQ(d.toDateTime().date(), QDate(2024, 3, 5));
    // A date plus a number stays a date, moved by that many days, while the difference of two
    // dates is a plain number of days.
    EXPECT_EQ(calc(QStringLiteral("STRTODATE('05.03.2024') + 1")).toDateTime().date(), QDate(2024, 3, 6));
    EXPECT_DOUBLE_EQ(calc(QStringLiteral("STRTODATE('10.03.2024') - STRTODATE('05.03.2024')")).toDouble(), 5.0);
    EXPECT_EQ(calc(QStringLiteral("STRTODATE('10.03.2024') > STRTODATE('05.03.2024')")).toInt(), 1);
    EXPECT_EQ(calc(QStringLiteral("STRTOTIME('12:30')")).toDateTime().time(), QTime(12, 30));
    // A date that does not exist is reported with its own message, without the formula error's
    // prefix.
    EXPECT_EQ(formulaError(QStringLiteral("STRTODATE('31.02.2024')")), QStringLiteral("'31.02.2024' не является допустимой датой"));
}

TEST(Parser, IfEvaluatesOnlyTheChosenBranch)
{
    TParser p;
    QStringList called;
    p.OnFunction = [&](const QString &name, const QString &, const QString &, const QString &, QVariant &r) {
        called << name;
        r = 7;
    };
    EXPECT_EQ(p.Calculate(QStringLiteral("IF(1>2, Boom(1), 'b')")).toString(), QStringLiteral("b"));
    // Boom stands in the branch not taken, so the event must not fire even though the name is in
    // the formula.
    EXPECT_TRUE(called.isEmpty());
    EXPECT_EQ(p.Calculate(QStringLiteral("IF(2>1, Boom(1), 'b')")).toInt(), 7);
    EXPECT_EQ(called, QStringList{QStringLiteral("BOOM")});
}

TEST(Parser, VariablesAndFunctionsComeFromTheOwner)
{
    TParser p;
    QStringList asked;
    // Plain names arrive in upper case, bracketed ones exactly as written, so the handler compares
    // against "SUMMA" but "Doc.Sum Nds".
    p.OnGetVariable = [&](const QString &name, QVariant &v) {
        asked << name;
        if (name == QLatin1String("SUMMA"))
            v = 100.0;
        else if (name == QLatin1String("Doc.Sum Nds"))
            v = 20.0;
        else if (name == QLatin1String("RATE"))
            v = 0.5;
    };
    QStringList calls;
    p.OnFunction = [&](const QString &name, const QString &a1, const QString &a2, const QString &a3, QVariant &r) {
        calls << name + QLatin1Char('|') + a1 + QLatin1Char('|') + a2 + QLatin1Char('|') + a3;
        if (name == QLatin1String("GETARRAY"))
            r = 3.0;
        else
            r = 1.0;
    };
    // 100 * 0.5 + 20 = 70. The recorded names also show that each variable is asked for once, from
    // left to right.
    EXPECT_DOUBLE_EQ(p.Calculate(QStringLiteral("Summa * Rate + [Doc.Sum Nds]")).toDouble(), 70.0);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("SUMMA"), QStringLiteral("RATE"), QStringLiteral("Doc.Sum Nds")}));
    // Indexing is turned into a call of GETARRAY with the array name, its case kept, and the
    // index: 3 * 2 = 6.
    EXPECT_DOUBLE_EQ(p.Calculate(QStringLiteral("Lines[2] * 2")).toDouble(), 6.0);
    // Arguments reach the handler as unevaluated text. Commas within quotes or inner parentheses
    // do not split them, so (1,2) arrives whole as the third; d and then e replace 'b, c'.
    EXPECT_DOUBLE_EQ(p.Calculate(QStringLiteral("MyFunc(a, 'b, c', (1,2), d, e) + 1")).toDouble(), 2.0);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(0), QStringLiteral("GETARRAY|Lines|2|"));
    // more than three arguments: the later ones overwrite the second
    EXPECT_EQ(calls.at(1), QStringLiteral("MYFUNC|a|e|(1,2)"));
}

TEST(Parser, PercentNamesKeepTheirNextCharacter)
{
    TParser p;
    QStringList asked;
    p.OnGetVariable = [&](const QString &name, QVariant &v) {
        asked << name;
        v = 2.0;
    };
    // The character after the percent sign belongs to the name, so the minus is not an operator
    // here: 2 * 3 = 6.
    EXPECT_DOUBLE_EQ(p.Calculate(QStringLiteral("%-rate * 3")).toDouble(), 6.0);
    EXPECT_EQ(asked, QStringList{QStringLiteral("%-RATE")});
}

TEST(Parser, UnassignedEventsGiveUnassignedValues)
{
    TParser p;
    EXPECT_FALSE(p.Calculate(QStringLiteral("Unknown")).isValid());
    EXPECT_FALSE(p.Calculate(QStringLiteral("F(1)")).isValid());
    // An unassigned value counts as 0 in arithmetic.
    EXPECT_DOUBLE_EQ(p.Calculate(QStringLiteral("Unknown + 2")).toDouble(), 2.0);
}

TEST(Parser, PostfixForm)
{
    TParser p;
    // A space follows each operand but no operator, hence "*+" without a gap.
    EXPECT_EQ(p.ToPostfix(QStringLiteral("2+3*4")), QStringLiteral("2 3 4 *+"));
    EXPECT_EQ(p.ToPostfix(QStringLiteral("(2+3)*4")), QStringLiteral("2 3 +4 *"));
    EXPECT_EQ(p.ToPostfix(QStringLiteral("10-2-3")), QStringLiteral("10 2 -3 -"));
    // Operators of more than one character and the unary minus are each written as a single
    // control character.
    EXPECT_EQ(p.ToPostfix(QStringLiteral("a>=b")), QStringLiteral("a b ") + QChar(1));
    EXPECT_EQ(p.ToPostfix(QStringLiteral("-x")), QStringLiteral("x ") + QChar(9));
    // A function call with its arguments is carried over verbatim as one operand.
    EXPECT_EQ(p.ToPostfix(QStringLiteral("COPY('a', 1, 1) + 1")), QStringLiteral("COPY('a', 1, 1) 1 +"));
    QVariant r;
    p.EvaluatePostfix(QStringLiteral("2 3 4 *+"), r);
    EXPECT_DOUBLE_EQ(r.toDouble(), 14.0);
}

// The message repeats the formula unchanged after the prefix. A sign directly after another
// operator is refused, so 2*-3 fails where 2*(-3) is accepted.
TEST(Parser, MalformedFormulasRaiseTheFormulaError)
{
    const char *const bad[] = {
        "2*-3", "2+-3", "*", "1 +", "+", "(", ")", "(1+2", "1+2)", "((1)", "NOT", "INT()", "1 * * 2",
        "COPY('a', 1", "F(1, (2)", "'unclosed", "[unclosed", "a[1", "]", "2 * (+)",
    };
    for (const char *f : bad)
        EXPECT_EQ(formulaError(QString::fromUtf8(f)), QStringLiteral("Ошибка в формуле  ") + QString::fromUtf8(f)) << f;
}

// Brackets the nesting limit: 30 levels still compute, 40 are refused. The accepted formula adds
// 30 ones and the innermost one, giving 31.
TEST(Parser, StackOverflowIsAFormulaError)
{
    QString f;
    for (int i = 0; i < 40; ++i)
        f += QStringLiteral("1+(");
    f += QStringLiteral("1");
    f += QString(40, QLatin1Char(')'));
    EXPECT_EQ(formulaError(f), QStringLiteral("Ошибка в формуле  ") + f);

    QString ok;
    for (int i = 0; i < 30; ++i)
        ok += QStringLiteral("1+(");
    ok += QStringLiteral("1");
    ok += QString(30, QLatin1Char(')'));
    EXPECT_DOUBLE_EQ(calc(ok).toDouble(), 31.0);

    // Nesting through function arguments is bounded as well, not only nesting by parentheses.
    QString nested = QStringLiteral("1");
    for (int i = 0; i < 40; ++i)
        nested = QStringLiteral("COPY(") + nested + QStringLiteral(", 1, 1)");
    EXPECT_EQ(formulaError(nested), QStringLiteral("Ошибка в формуле  ") + nested);
}

TEST(Parser, ConversionErrorsReachTheCaller)
{
    EXPECT_EQ(formulaError(QStringLiteral("2x + 1")), QStringLiteral("'2x' не является допустимым числом"));
    EXPECT_EQ(formulaError(QStringLiteral("IF(TRUE, 1, 2)")), QStringLiteral("'True' не является допустимым числом"));
    // The formula has a point but the message a comma, because no SeparatorScope is active and the
    // number is printed with the current separator.
    EXPECT_EQ(formulaError(QStringLiteral("COPY('abc', 1.5, 1)")), QStringLiteral("'1,5' не является допустимым целым числом"));
    EXPECT_EQ(formulaError(QStringLiteral("'a' * 2")), QStringLiteral("'a' не является допустимым числом"));
    // Unlike division with /, which yields 0, MOD by zero raises an error.
    EXPECT_EQ(formulaError(QStringLiteral("5 MOD 0")), QStringLiteral("Деление на ноль"));
}

// Operands and operators left from a failed formula must not leak into the next one, whether that
// one succeeds or fails.
TEST(Parser, TheParserIsReusableAfterAnError)
{
    TParser p;
    EXPECT_EQ(formulaError(QStringLiteral("2*-3"), &p), QStringLiteral("Ошибка в формуле  2*-3"));
    EXPECT_DOUBLE_EQ(p.Calculate(QStringLiteral("2*3")).toDouble(), 6.0);
    EXPECT_EQ(formulaError(QStringLiteral("(1"), &p), QStringLiteral("Ошибка в формуле  (1"));
}

TEST(Parser, RandomFormulasNeverCrash)
{
    const QString alphabet = QStringLiteral("0123456789.,+-*/<>=()[]'\" ;%abcINTFRACROUNDSTRNOTMODANDORIFCOPY\r\n\t");
    // The fixed seed repeats the same formulas on each run, so a failure can be reproduced.
    QRandomGenerator rng(12345);
    TParser p;
    p.OnGetVariable = [](const QString &, QVariant &v) { v = 1.0; };
    // Calls the parser that is still evaluating, so its state has to survive re-entry. Arguments
    // of 20 or more characters are answered with 0 instead.
    p.OnFunction = [&p](const QString &, const QString &a1, const QString &, const QString &, QVariant &r) {
        r = a1.size() < 20 ? p.Calculate(a1.isEmpty() ? QStringLiteral("0") : a1) : QVariant(0);
    };
    // Any outcome but a crash or a foreign exception is fine; both outcomes must occur.
    int computed = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        QString f;
        // The upper bound is exclusive: lengths run from 1 to 29.
        const int len = int(rng.bounded(1, 30));
        for (int i = 0; i < len; ++i)
            f += alphabet.at(int(rng.bounded(int(alphabet.size()))));
        try {
            p.Calculate(f);
            ++computed;
        } catch (const EVeltraError &e) {
            EXPECT_FALSE(e.message().isEmpty()) << f.toStdString();
            ++refused;
        }
    }
    EXPECT_GT(computed, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
