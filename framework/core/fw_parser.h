#pragma once
// TParser: evaluates a formula written by users in the settings of the
// accounting postings (amounts, conditions, texts built from document fields).
// The infix formula becomes a postfix string with one-character operator codes
// (shunting-yard); the postfix string is evaluated on a stack of variant values.
// Names the evaluator does not know come from the owner through two events.
//
// Values: numbers (double), the integers 0 and 1 (comparisons, NOT), booleans
// (TRUE, FALSE), strings and dates (QDateTime). Built-in functions: INT, FRAC,
// ROUND, STR, NOT, MOD (operators) and COPY, IF, STRTODATE, STRTOTIME (calls);
// Name[Index] is GETARRAY(Name, Index) through OnFunction.
//
// A malformed formula (unbalanced brackets, an operator without its operands,
// more than 32 stack values) raises EVeltraError "Ошибка в формуле  " + the
// formula; conversion errors raise EVeltraError with the conversion message.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TParser
{
public:
    // Name as written between brackets, or upper-cased for plain names.
    using TGetVariableEvent = std::function<void(const QString &Name, QVariant &Value)>;
    // Name upper-cased; the argument texts unevaluated, as written (trimmed).
    using TFunctionEvent = std::function<void(const QString &Name, const QString &Arg1, const QString &Arg2,
                                              const QString &Arg3, QVariant &Result)>;

    TGetVariableEvent OnGetVariable;
    TFunctionEvent OnFunction;

    // Postfix operator codes (one character each in the postfix string).
    enum Code : ushort {
        opGreaterEqual = 1, opLessEqual = 2, opNotEqual = 3, opOr = 4, opAnd = 5, opInt = 6, opFrac = 7,
        opNegate = 9, opUnaryPlus = 10, opStr = 11, opNot = 12, opMod = 13, opRound = 14
    };
    static constexpr int kStackSize = 32;
    static constexpr int kMaxNesting = 32;

    void Calculate(const QString &Formula, QVariant &Result);
    QVariant Calculate(const QString &Formula);
    QString ToPostfix(const QString &Formula);
    void EvaluatePostfix(const QString &Postfix, QVariant &Result);

    // Scanners; Pos is 0-based, on return it stands after what was read.
    // A name or number: starts after any characters of code 32 or less.
    static QString ReadToken(const QString &S, int &Pos);
    // 'text' with '' inside; false when the closing quote is missing.
    static bool ReadQuoted(const QString &S, int &Pos, QString &Quoted);
    // [ ... ] with nested brackets; Inner is the text between the outer ones.
    static bool ExtractBracketed(const QString &S, int &Pos, QString &Inner);
    // ( a, b, c ): the argument texts, split at top-level commas outside quotes.
    static bool ParseArguments(const QString &S, int &Pos, QStringList &Args);
    static int OperatorPriority(QChar Op);

private:
    [[noreturn]] void Fail() const;
    QVariant EvaluateCall(const QString &Name, const QStringList &Args);
    QVariant Nested(const QString &Formula);

    QString m_formula; // the formula of the outermost call, for the message
    int m_depth = 0;
};
