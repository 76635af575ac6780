/*
 * Cuts a script in one pass over its characters, gathering the current statement as it goes.
 * Quoted texts and comments are copied in one piece, so a terminator inside them is never tested.
 * Each terminator, and the end of the script, closes the gathered text, which becomes a statement,
 * changes the terminator or is dropped.
 */
#include "fw_sql_split.h"
#include <QRegularExpression>

QStringList SplitSqlScript(const QString &Script)
{
    // Sees the text after the old terminator has been cut off: "SET TERM ^ ;" arrives as "SET TERM
    // ^", and "^" is captured.
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString term = QStringLiteral(";");
    QString current;
    bool code = false; // the statement holds more than blanks and comments
    const auto finish = [&] {
        const QString s = current.trimmed();
        const QRegularExpressionMatch m = setTerm.match(s);
        if (m.hasMatch())
            term = m.captured(1);
        else if (code)
            statements << s;
        current.clear();
        code = false;
    };
    const int n = int(Script.size());
    int i = 0;
    while (i < n) {
        const QChar c = Script.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote inside is written twice: the text goes on after it.
            int j = i + 1;
            // In 'a'';b' the doubled quote is skipped as a pair, so the semicolon stays inside the
            // text. An unclosed quote takes the rest of the script.
            while (j < n) {
                if (Script.at(j) == c) {
                    if (j + 1 < n && Script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            current += Script.mid(i, j + 1 - i);
            code = true;
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && Script.at(i + 1) == QLatin1Char('-')) {
            // The line break is left for the next round, which adds it to the statement; without
            // it the following line would become part of the comment.
            int j = Script.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            current += Script.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && Script.at(i + 1) == QLatin1Char('*')) {
            int j = Script.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            current += Script.mid(i, j - i);
            i = j;
        } else if (QStringView(Script).mid(i, term.size()) == term) {
            finish();
            i += int(term.size());
        } else {
            current += c;
            if (!c.isSpace())
                code = true;
            ++i;
        }
    }
    // The last statement may come without a terminator.
    finish();
    return statements;
}
