/*
 * Turns script text into a list of tokens in one left-to-right pass. tokenize builds a Lexer whose
 * run loop skips blanks and comments, stamps the position of the next token and lets next pick a
 * reader by the first character. The readers share one cursor, pos, and must leave it just past
 * what they consumed, because the loop goes on from there. line and lineStart move only at line
 * feeds and give each token its line and column, both counted from 1. The first error ends the
 * pass, with an Error token as the last entry.
 */
#include "fs_lexer.h"
#include <QHash>
#include <cmath>

namespace fs {

namespace {

// Keys are in upper case because next looks words up by their upper-cased form, which makes
// keywords case-insensitive: "Begin" and "BEGIN" both give KwBegin. A new keyword needs an entry
// here, a Tok value and a case in tokenSpelling.
const QHash<QString, Tok> &keywords()
{
    static const QHash<QString, Tok> k = {
        {QStringLiteral("AND"), Tok::KwAnd},         {QStringLiteral("ARRAY"), Tok::KwArray},
        {QStringLiteral("BEGIN"), Tok::KwBegin},     {QStringLiteral("CASE"), Tok::KwCase},
        {QStringLiteral("CONST"), Tok::KwConst},     {QStringLiteral("DIV"), Tok::KwDiv},
        {QStringLiteral("DO"), Tok::KwDo},           {QStringLiteral("DOWNTO"), Tok::KwDownto},
        {QStringLiteral("ELSE"), Tok::KwElse},       {QStringLiteral("END"), Tok::KwEnd},
        {QStringLiteral("EXCEPT"), Tok::KwExcept},   {QStringLiteral("FINALLY"), Tok::KwFinally},
        {QStringLiteral("FOR"), Tok::KwFor},         {QStringLiteral("FUNCTION"), Tok::KwFunction},
        {QStringLiteral("IF"), Tok::KwIf},           {QStringLiteral("IN"), Tok::KwIn},
        {QStringLiteral("IS"), Tok::KwIs},           {QStringLiteral("MOD"), Tok::KwMod},
        {QStringLiteral("NIL"), Tok::KwNil},         {QStringLiteral("NOT"), Tok::KwNot},
        {QStringLiteral("OF"), Tok::KwOf},           {QStringLiteral("OR"), Tok::KwOr},
        {QStringLiteral("OUT"), Tok::KwOut},         {QStringLiteral("PROCEDURE"), Tok::KwProcedure},
        {QStringLiteral("PROGRAM"), Tok::KwProgram}, {QStringLiteral("RAISE"), Tok::KwRaise},
        {QStringLiteral("RECORD"), Tok::KwRecord},   {QStringLiteral("REPEAT"), Tok::KwRepeat},
        {QStringLiteral("SHL"), Tok::KwShl},         {QStringLiteral("SHR"), Tok::KwShr},
        {QStringLiteral("THEN"), Tok::KwThen},       {QStringLiteral("TO"), Tok::KwTo},
        {QStringLiteral("TRY"), Tok::KwTry},         {QStringLiteral("TYPE"), Tok::KwType},
        {QStringLiteral("UNTIL"), Tok::KwUntil},     {QStringLiteral("USES"), Tok::KwUses},
        {QStringLiteral("VAR"), Tok::KwVar},         {QStringLiteral("WHILE"), Tok::KwWhile},
        {QStringLiteral("WITH"), Tok::KwWith},       {QStringLiteral("XOR"), Tok::KwXor},
    };
    return k;
}

// Letters are tested by Unicode category, so names may be written in Cyrillic as well as Latin.
bool isIdentStart(QChar c)
{
    return c == QLatin1Char('_') || c.isLetter();
}

bool isIdentChar(QChar c)
{
    return c == QLatin1Char('_') || c.isLetterOrNumber();
}

// Only 0 to 9 count. QChar::isDigit would also accept the digits of other scripts, which are not
// part of this number syntax.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Holds the cursor for a single pass; run consumes it, so each text needs a new Lexer.
class Lexer
{
public:
    explicit Lexer(const QString &s) : src(s), n(int(s.size())) {}

    std::vector<Token> run()
    {
        std::vector<Token> out;
        // A guess of one token per three characters, plus a few for short texts. It affects only
        // reallocation, not the result.
        out.reserve(size_t(n / 3 + 4));
        for (;;) {
            // A false result means that an Error token for an unclosed comment is already in the
            // list, so nothing more may be added.
            if (!skipSpaceAndComments(out))
                return out;
            Token t;
            // The position is taken before next moves the cursor, so an error inside a token is
            // reported at the token's first character.
            t.line = line;
            t.col = pos - lineStart + 1;
            // The End token is placed one past the last character; an empty text gives a single
            // End at 1:1.
            if (pos >= n) {
                t.t = Tok::End;
                out.push_back(std::move(t));
                return out;
            }
            // next has already turned t into the Error token, so it is appended as it stands and
            // the pass stops.
            if (!next(t)) {
                out.push_back(std::move(t));
                return out;
            }
            out.push_back(std::move(t));
        }
    }

private:
    // A reference, not a copy: the string must outlive the Lexer. In tokenize the argument does.
    const QString &src;
    int n;
    int pos = 0;
    int line = 1;
    // Index in src of the first character of the current line. A column is pos - lineStart + 1,
    // counted in UTF-16 units: with lineStart 10 and pos 14 it is 5.
    int lineStart = 0;

    // Past the end it gives a null character, which lets the readers look one or two characters
    // ahead without a bounds check. A null in the text looks the same, so loops that consume
    // characters test pos < n as well.
    QChar at(int i) const { return i < n ? src.at(i) : QChar(); }

    // i is the index of the line feed, so the character after it gets column 1. The cursor is not
    // moved here; the caller steps over the line feed.
    void newline(int i)
    {
        ++line;
        lineStart = i + 1;
    }

    // For errors found between tokens, where run has no token yet: it appends one of its own at
    // the given position. Errors inside a token go through error instead.
    bool fail(std::vector<Token> &out, int l, int c, const QString &msg)
    {
        Token t;
        t.t = Tok::Error;
        t.line = l;
        t.col = c;
        t.text = msg;
        out.push_back(std::move(t));
        return false;
    }

    // Must run before next, which knows nothing of comments: otherwise "//" would come out as two
    // Slash tokens and "(*" as LParen and Star. Returns false only for an unclosed comment, after
    // adding the error.
    bool skipSpaceAndComments(std::vector<Token> &out)
    {
        while (pos < n) {
            const QChar c = src.at(pos);
            // Only a line feed starts a new line. The carriage return of a CR LF pair is skipped
            // as a blank below, so such a pair counts once.
            if (c == QLatin1Char('\n')) {
                newline(pos);
                ++pos;
            } else if (c.isSpace() || c.unicode() < 32) {
                ++pos;
            } else if (c == QLatin1Char('/') && at(pos + 1) == QLatin1Char('/')) {
                // Stops on the line feed without consuming it, so the branch above counts the
                // line.
                while (pos < n && src.at(pos) != QLatin1Char('\n'))
                    ++pos;
            } else if (c == QLatin1Char('{')) {
                // The opening position is saved because an unclosed comment runs to the end of the
                // text, and the error should point at where it began.
                const int l = line, col = pos - lineStart + 1;
                ++pos;
                // Comments do not nest: the first closing brace ends this one, whatever was opened
                // inside.
                while (pos < n && src.at(pos) != QLatin1Char('}')) {
                    if (src.at(pos) == QLatin1Char('\n'))
                        newline(pos);
                    ++pos;
                }
                if (pos >= n)
                    return fail(out, l, col, QStringLiteral("Незакрытый комментарий"));
                ++pos;
            } else if (c == QLatin1Char('(') && at(pos + 1) == QLatin1Char('*')) {
                const int l = line, col = pos - lineStart + 1;
                // Both opening characters are passed first, so the star in "(*)" cannot also serve
                // as the start of the closing pair.
                pos += 2;
                while (pos < n && !(src.at(pos) == QLatin1Char('*') && at(pos + 1) == QLatin1Char(')'))) {
                    if (src.at(pos) == QLatin1Char('\n'))
                        newline(pos);
                    ++pos;
                }
                if (pos >= n)
                    return fail(out, l, col, QStringLiteral("Незакрытый комментарий"));
                pos += 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Turns the token being read into the Error token, keeping its line and column. It returns
    // false so that readers can end with "return error(...)".
    bool error(Token &t, const QString &msg)
    {
        t.t = Tok::Error;
        t.text = msg;
        return false;
    }

    // A string constant: quoted parts and #codes, glued together.
    bool readString(Token &t)
    {
        // The loop goes on while a quote or # follows directly: 'a'#13#10'b' is one token of four
        // characters. A space between the parts ends the constant.
        QString value;
        while (pos < n) {
            const QChar c = src.at(pos);
            if (c == QLatin1Char('\'')) {
                ++pos;
                for (;;) {
                    // A quoted part cannot run over a line end, so a forgotten quote is reported
                    // on its own line instead of swallowing the text after it.
                    if (pos >= n || src.at(pos) == QLatin1Char('\n') || src.at(pos) == QLatin1Char('\r'))
                        return error(t, QStringLiteral("Незакрытая строка"));
                    if (src.at(pos) == QLatin1Char('\'')) {
                        // A doubled quote stands for one quote inside the string: 'It''s' gives
                        // It's. It has to be tested before the quote is taken as the closing one.
                        if (at(pos + 1) == QLatin1Char('\'')) {
                            value += QLatin1Char('\'');
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    value += src.at(pos++);
                }
            } else if (c == QLatin1Char('#')) {
                ++pos;
                qint64 code = 0;
                int digits = 0;
                if (at(pos) == QLatin1Char('$')) {
                    ++pos;
                    while (pos < n && isHexDigit(src.at(pos))) {
                        const QChar h = src.at(pos);
                        code = code * 16
                            + (isAsciiDigit(h) ? h.digitValue() : (h.toLower().unicode() - 'a' + 10));
                        ++pos;
                        ++digits;
                        // Checked after each digit, so code stays small however many digits
                        // follow: it is at most $10FFFF, the last Unicode code point, before the
                        // next one is added.
                        if (code > 0x10FFFF)
                            return error(t, QStringLiteral("Неверный код символа"));
                    }
                } else {
                    while (pos < n && isAsciiDigit(src.at(pos))) {
                        code = code * 10 + src.at(pos).digitValue();
                        ++pos;
                        ++digits;
                        if (code > 0x10FFFF)
                            return error(t, QStringLiteral("Неверный код символа"));
                    }
                }
                // A bare # or #$ with no digit after it is an error, not character zero; #0 is
                // allowed.
                if (digits == 0)
                    return error(t, QStringLiteral("Неверный код символа"));
                if (code > 0xFFFF)
                    value += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
                else
                    value += QChar(ushort(code));
            } else {
                break;
            }
        }
        t.t = Tok::Str;
        t.text = value;
        return true;
    }

    // Reads $hex, a decimal integer or a float. No sign is taken: "-5" comes out as Minus and Int.
    bool readNumber(Token &t)
    {
        const int start = pos;
        if (src.at(pos) == QLatin1Char('$')) {
            ++pos;
            quint64 v = 0;
            int digits = 0;
            while (pos < n && isHexDigit(src.at(pos))) {
                const QChar c = src.at(pos);
                const int d = isAsciiDigit(c) ? c.digitValue() : (c.toLower().unicode() - 'a' + 10);
                // If the top four bits are in use, another digit would push them out. Sixteen
                // significant digits therefore fit, while leading zeros cost nothing.
                if (v >> 60)
                    return error(t, QStringLiteral("Слишком большое число"));
                v = v * 16 + quint64(d);
                ++pos;
                ++digits;
            }
            if (digits == 0)
                return error(t, QStringLiteral("Неверное число"));
            t.t = Tok::Int;
            // The 64 bits are reinterpreted as signed, so $FFFFFFFFFFFFFFFF gives -1.
            t.i = qint64(v);
            t.text = src.mid(start, pos - start);
            return true;
        }
        while (pos < n && isAsciiDigit(src.at(pos)))
            ++pos;
        bool isFloat = false;
        // The point belongs to the number only when a digit follows. So "1..5" is read as 1,
        // DotDot and 5, and the range syntax keeps working.
        if (at(pos) == QLatin1Char('.') && isAsciiDigit(at(pos + 1))) {
            isFloat = true;
            ++pos;
            while (pos < n && isAsciiDigit(src.at(pos)))
                ++pos;
        }
        // An exponent needs a digit after the e, or after its sign. In "1e" the letter is left
        // unread and the check for a trailing name character below rejects it.
        if ((at(pos) == QLatin1Char('e') || at(pos) == QLatin1Char('E'))
            && (isAsciiDigit(at(pos + 1))
                || ((at(pos + 1) == QLatin1Char('+') || at(pos + 1) == QLatin1Char('-'))
                    && isAsciiDigit(at(pos + 2))))) {
            isFloat = true;
            // Steps over the e and the character after it, be that a sign or the first digit. In
            // both "1e+5" and "1e5" the loop then takes whatever digits remain.
            pos += 2;
            while (pos < n && isAsciiDigit(src.at(pos)))
                ++pos;
        }
        t.text = src.mid(start, pos - start);
        // A number may not run straight into a name: "12abc" is an error that quotes "12a", rather
        // than 12 followed by abc.
        if (pos < n && isIdentChar(src.at(pos)))
            return error(t, QStringLiteral("Неверное число '%1'").arg(t.text + src.at(pos)));
        if (!isFloat) {
            bool ok = false;
            // Fails when the value does not fit 64 bits. The digits are then read as a double, so
            // 9223372036854775808 becomes a Float token instead of an error.
            const qint64 v = t.text.toLongLong(&ok);
            if (ok) {
                t.t = Tok::Int;
                t.i = v;
                return true;
            }
        }
        bool ok = false;
        t.d = t.text.toDouble(&ok);
        // Refuses values beyond the range of a double, such as 1e999, so a Float token carries a
        // finite number.
        if (!ok || !std::isfinite(t.d))
            return error(t, QStringLiteral("Неверное число '%1'").arg(t.text));
        t.t = Tok::Float;
        return true;
    }

    // Reads one token at pos, which run guarantees is inside the text and not on a blank or
    // comment. Returns false once t has become an Error token.
    bool next(Token &t)
    {
        const QChar c = src.at(pos);
        if (isIdentStart(c)) {
            const int start = pos;
            while (pos < n && isIdentChar(src.at(pos)))
                ++pos;
            t.text = src.mid(start, pos - start);
            // text keeps the spelling of the source while upper is the form to compare names by.
            t.upper = t.text.toUpper();
            auto it = keywords().constFind(t.upper);
            t.t = it == keywords().constEnd() ? Tok::Ident : it.value();
            return true;
        }
        // A $ without a hex digit after it is not a number; it falls through to the illegal
        // character error.
        if (isAsciiDigit(c) || (c == QLatin1Char('$') && isHexDigit(at(pos + 1))))
            return readNumber(t);
        if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
            return readString(t);
        // From here on at(pos) is the second character. The two-character signs are tried first,
        // so "<=" is one Le and not Lt followed by Eq.
        ++pos;
        switch (c.unicode()) {
        case '+': t.t = Tok::Plus; return true;
        case '-': t.t = Tok::Minus; return true;
        case '*': t.t = Tok::Star; return true;
        case '/': t.t = Tok::Slash; return true;
        case '=': t.t = Tok::Eq; return true;
        case '(': t.t = Tok::LParen; return true;
        case ')': t.t = Tok::RParen; return true;
        case '[': t.t = Tok::LBrack; return true;
        case ']': t.t = Tok::RBrack; return true;
        case ',': t.t = Tok::Comma; return true;
        case ';': t.t = Tok::Semi; return true;
        case '^': t.t = Tok::Caret; return true;
        case '@': t.t = Tok::At; return true;
        case '<':
            if (at(pos) == QLatin1Char('>')) {
                ++pos;
                t.t = Tok::Ne;
            } else if (at(pos) == QLatin1Char('=')) {
                ++pos;
                t.t = Tok::Le;
            } else {
                t.t = Tok::Lt;
            }
            return true;
        case '>':
            if (at(pos) == QLatin1Char('=')) {
                ++pos;
                t.t = Tok::Ge;
            } else {
                t.t = Tok::Gt;
            }
            return true;
        case ':':
            if (at(pos) == QLatin1Char('=')) {
                ++pos;
                t.t = Tok::Assign;
            } else {
                t.t = Tok::Colon;
            }
            return true;
        case '.':
            if (at(pos) == QLatin1Char('.')) {
                ++pos;
                t.t = Tok::DotDot;
            } else {
                t.t = Tok::Dot;
            }
            return true;
        default:
            break;
        }
        // Reached by characters that start no token, such as a double quote or a stray closing
        // brace.
        return error(t, QStringLiteral("Недопустимый символ '%1'").arg(c));
    }
};

} // namespace

std::vector<Token> tokenize(const QString &text)
{
    return Lexer(text).run();
}

// Relies on the order of Tok: keywords are the last group and KwAnd the first of them. A new sign
// must be added before KwAnd, a new keyword after it.
bool isKeyword(Tok t)
{
    return t >= Tok::KwAnd;
}

// Names the kind of a token, not its content: any Ident gives the same word, and Int and Float
// share one. The results are string literals, so callers need not copy or free them.
const char *tokenSpelling(Tok t)
{
    switch (t) {
    case Tok::End: return "конец текста";
    case Tok::Error: return "ошибка";
    case Tok::Ident: return "идентификатор";
    case Tok::Int:
    case Tok::Float: return "число";
    case Tok::Str: return "строка";
    case Tok::Plus: return "'+'";
    case Tok::Minus: return "'-'";
    case Tok::Star: return "'*'";
    case Tok::Slash: return "'/'";
    case Tok::Eq: return "'='";
    case Tok::Ne: return "'<>'";
    case Tok::Lt: return "'<'";
    case Tok::Gt: return "'>'";
    case Tok::Le: return "'<='";
    case Tok::Ge: return "'>='";
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::LBrack: return "'['";
    case Tok::RBrack: return "']'";
    case Tok::Comma: return "','";
    case Tok::Semi: return "';'";
    case Tok::Colon: return "':'";
    case Tok::Assign: return "':='";
    case Tok::Dot: return "'.'";
    case Tok::DotDot: return "'..'";
    case Tok::Caret: return "'^'";
    case Tok::At: return "'@'";
    case Tok::KwAnd: return "'and'";
    case Tok::KwArray: return "'array'";
    case Tok::KwBegin: return "'begin'";
    case Tok::KwCase: return "'case'";
    case Tok::KwConst: return "'const'";
    case Tok::KwDiv: return "'div'";
    case Tok::KwDo: return "'do'";
    case Tok::KwDownto: return "'downto'";
    case Tok::KwElse: return "'else'";
    case Tok::KwEnd: return "'end'";
    case Tok::KwExcept: return "'except'";
    case Tok::KwFinally: return "'finally'";
    case Tok::KwFor: return "'for'";
    case Tok::KwFunction: return "'function'";
    case Tok::KwIf: return "'if'";
    case Tok::KwIn: return "'in'";
    case Tok::KwIs: return "'is'";
    case Tok::KwMod: return "'mod'";
    case Tok::KwNil: return "'nil'";
    case Tok::KwNot: return "'not'";
    case Tok::KwOf: return "'of'";
    case Tok::KwOr: return "'or'";
    case Tok::KwOut: return "'out'";
    case Tok::KwProcedure: return "'procedure'";
    case Tok::KwProgram: return "'program'";
    case Tok::KwRaise: return "'raise'";
    case Tok::KwRecord: return "'record'";
    case Tok::KwRepeat: return "'repeat'";
    case Tok::KwShl: return "'shl'";
    case Tok::KwShr: return "'shr'";
    case Tok::KwThen: return "'then'";
    case Tok::KwTo: return "'to'";
    case Tok::KwTry: return "'try'";
    case Tok::KwType: return "'type'";
    case Tok::KwUntil: return "'until'";
    case Tok::KwUses: return "'uses'";
    case Tok::KwVar: return "'var'";
    case Tok::KwWhile: return "'while'";
    case Tok::KwWith: return "'with'";
    case Tok::KwXor: return "'xor'";
    }
    // There is no default in the switch, so compilers can warn about a Tok value without a case.
    // Such a value ends up here.
    return "?";
}

} // namespace fs
