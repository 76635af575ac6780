#pragma once
// Searching a list for a row whose text in one column matches a pattern:
// the wildcard matcher ("%" any text, "_" any one character, the marks of
// SQL LIKE) and the forward and backward walk over the rows. No widgets:
// the search dialog and both list families drive it.
#include <QString>
#include <functional>

// Whether the text holds "%" or "_".
bool HasWildcards(const QString &Text);
// The text without the characters below code 32 at its end.
QString CutTrailingControls(const QString &Text);
// The whole text matches the pattern. Matching goes left to right and never
// goes back: after "%" only the first occurrence of the literal part that
// follows is tried.
bool MatchWildcard(const QString &Text, const QString &Pattern);
// With UseMacros the pattern must match the whole text (MatchWildcard),
// without it the pattern need only occur in the text; letter case counts
// only when CaseSensitive.
bool MatchText(const QString &Text, const QString &Pattern, bool CaseSensitive, bool UseMacros);

// The walk over the rows of a list in the order it shows them.
class TListSearch
{
public:
    struct Rows
    {
        std::function<int()> Count;
        std::function<int()> Current;       // -1 when there is none
        std::function<void(int)> SetCurrent;
        std::function<QString(int)> Text;   // the searched column's text of a row
    };
    explicit TListSearch(Rows R) : m_rows(std::move(R)) {}

    QString Pattern;
    bool CaseSensitive = false;
    bool UseMacros = true;

    // From the current row on (or back): stops on the first row that
    // matches; without one the current row stays. An empty pattern moves to
    // the first (or last) row and counts as not found.
    bool Find(bool Forward);
    // The same from the row after (or before) the current one; false at once
    // when there is none.
    bool ContinueFind(bool Forward);

private:
    Rows m_rows;
};
