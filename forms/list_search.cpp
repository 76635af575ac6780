/*
 * Compares row texts with a search pattern and moves a list's current row to a match. Find walks
 * the rows through the callbacks in Rows and asks MatchText about each, which leads to
 * MatchWildcard when macros are on. The current row is the only memory of the search position, so
 * ContinueFind steps it by one and lets Find go on from there.
 */
#include "list_search.h"

namespace {
const QChar kAnyText = QLatin1Char('%');
const QChar kAnyChar = QLatin1Char('_');

bool isMark(QChar C) { return C == kAnyText || C == kAnyChar; }

// The upper case of the system's code page; letters outside it stay.
QString upper(const QString &Text) { return Text.toUpper(); }
} // namespace

bool HasWildcards(const QString &Text) { return Text.contains(kAnyText) || Text.contains(kAnyChar); }

QString CutTrailingControls(const QString &Text)
{
    int n = Text.size();
    // "abc" followed by CR and LF becomes "abc"; a space, code 32, stays.
    while (n > 0 && Text.at(n - 1).unicode() < 32)
        --n;
    return Text.left(n);
}

bool MatchWildcard(const QString &Text, const QString &Pattern)
{
    QStringView t(Text), p(Pattern);
    for (;;) {
        // This test has to precede the one for empty text: "abc%" on "abc" arrives here with no
        // text left and must still match.
        if (p == QStringView(u"%"))
            return true;
        if (t.isEmpty())
            return p.isEmpty();
        if (p.isEmpty())
            return false;
        if (p.front() != kAnyText) {
            if (p.front() == kAnyChar) {
                while (!p.isEmpty() && p.front() == kAnyChar && !t.isEmpty()) {
                    p = p.mid(1);
                    t = t.mid(1);
                }
                continue;
            }
            if (p.front() != t.front())
                return false;
            while (!p.isEmpty() && !t.isEmpty() && !isMark(p.front()) && p.front() == t.front()) {
                p = p.mid(1);
                t = t.mid(1);
            }
            continue;
        }
        const QStringView rest = p.mid(1);
        qsizetype mark = 0;
        while (mark < rest.size() && !isMark(rest.at(mark)))
            ++mark;
        if (mark == rest.size()) {
            const qsizetype at = t.indexOf(rest);
            if (at < 0)
                return false;
            const qsizetype end = at + rest.size();
            // The last literal must end the text, trailing controls aside: "%ab" on "xab" plus CR
            // LF finds it at 1, ends at 3, and the cut text is 3 long.
            return end == t.size() || end == CutTrailingControls(t.toString()).size();
        }
        const QStringView literal = rest.left(mark);
        const qsizetype at = t.indexOf(literal);
        if (at < 0)
            return false;
        // For "%b_d" on "abcd" the literal "b" is found at 1, leaving "cd" to be matched against
        // "_d".
        t = t.mid(at + literal.size());
        p = rest.mid(mark);
    }
}

bool MatchText(const QString &Text, const QString &Pattern, bool CaseSensitive, bool UseMacros)
{
    const QString t = CaseSensitive ? Text : upper(Text);
    const QString p = CaseSensitive ? Pattern : upper(Pattern);
    return UseMacros ? MatchWildcard(t, p) : t.contains(p);
}

bool TListSearch::Find(bool Forward)
{
    const int count = m_rows.Count();
    const int start = m_rows.Current();
    if (Pattern.isEmpty()) {
        if (count > 0)
            m_rows.SetCurrent(Forward ? 0 : count - 1);
        return false;
    }
    // The walk includes the current row and does not wrap round at the ends. Only the first 255
    // characters of a row's text take part in the match.
    for (int row = start < 0 ? (Forward ? 0 : count - 1) : start; row >= 0 && row < count; row += Forward ? 1 : -1)
        if (MatchText(m_rows.Text(row).left(255), Pattern, CaseSensitive, UseMacros)) {
            m_rows.SetCurrent(row);
            return true;
        }
    if (start >= 0)
        m_rows.SetCurrent(start);
    return false;
}

bool TListSearch::ContinueFind(bool Forward)
{
    const int start = m_rows.Current();
    const int next = start + (Forward ? 1 : -1);
    if (start < 0 || next < 0 || next >= m_rows.Count())
        return false;
    m_rows.SetCurrent(next);
    if (Find(Forward))
        return true;
    // A failed Find leaves the list on the neighbouring row, or on the first or last one for an
    // empty pattern, so the starting row is restored here.
    m_rows.SetCurrent(start);
    return false;
}
