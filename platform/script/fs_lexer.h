#pragma once
// Tokens of the script language (internal).
#include <QString>
#include <vector>

namespace fs {

enum class Tok : unsigned char {
    End, Error, Ident, Int, Float, Str,
    Plus, Minus, Star, Slash, Eq, Ne, Lt, Gt, Le, Ge,
    LParen, RParen, LBrack, RBrack, Comma, Semi, Colon, Assign, Dot, DotDot, Caret, At,
    // keywords
    KwAnd, KwArray, KwBegin, KwCase, KwConst, KwDiv, KwDo, KwDownto, KwElse, KwEnd, KwExcept,
    KwFinally, KwFor, KwFunction, KwIf, KwIn, KwIs, KwMod, KwNil, KwNot, KwOf, KwOr, KwOut,
    KwProcedure, KwProgram, KwRaise, KwRecord, KwRepeat, KwShl, KwShr, KwThen, KwTo, KwTry,
    KwType, KwUntil, KwUses, KwVar, KwWhile, KwWith, KwXor
};

struct Token
{
    Tok t = Tok::End;
    int line = 1;
    int col = 1;
    QString text;  // identifier as written, string value, error message, keyword as written
    QString upper; // identifiers and keywords in upper case
    qint64 i = 0;
    double d = 0;
};

// Splits the text into tokens. Stops at the first error with an Error token
// (its text the message); the list always ends with End or Error.
std::vector<Token> tokenize(const QString &text);

const char *tokenSpelling(Tok t);
bool isKeyword(Tok t);

} // namespace fs
