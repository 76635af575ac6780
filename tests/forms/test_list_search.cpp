// The wildcard matcher of the list search and its walk over the rows.
#include "list_search.h"
#include <gtest/gtest.h>

// With wildcards on, the pattern has to use up the whole text. The piece after "%" is taken at its
// first occurrence: in "abab" the pattern "%b" stops at the first "b", "ab" is left over and the
// match fails, while "ab" ends right there and matches. Trailing control characters don't count as
// leftover text.
TEST(ListSearch, WildcardsMatchLeftToRightWithoutGoingBack)
{
    const struct { const char *text, *pattern; bool macros, caseSensitive, match; } cases[] = {
        // "%" stands for any text, "_" for one character.
        {"Касса", "Кас%", true, false, true},
        {"Каспий", "Кас%", true, false, true},
        {"Банк", "Кас%", true, false, false},
        {"Главная касса", "%касса", true, false, true},
        {"касса\r\n", "%касса", true, false, true},
        {"касса и касса", "%касса", true, false, false}, // only the first occurrence is tried
        {"ab", "%b", true, false, true},
        {"abab", "%b", true, false, false},
        {"кот", "к_т", true, false, true},
        {"кит", "к_т", true, false, true},
        {"кт", "к_т", true, false, false},
        {"крот", "к_т", true, false, false},
        {"что угодно", "%", true, false, true},
        {"", "%", true, false, true},
        {"", "", true, false, true},
        {"", "а", true, false, false},
        {"абв", "", true, false, false},
        {"абв", "аб", true, false, false},
        {"Иванов Иван", "%ов%ан", true, false, true},
        {"Иванов Петр", "%ов%ан", true, false, false},
        {"x12y", "x__y", true, false, true},
        {"x1y", "x__y", true, false, false},
        // Without macros the pattern need only occur; letter case only when asked.
        {"Главная касса", "КАСС", false, false, true},
        {"Главная касса", "КАСС", false, true, false},
        {"Главная касса", "касс", false, true, true},
        {"Главная касса", "к%с", false, false, false},
        {"КАССА", "касса", true, false, true},
        {"КАССА", "касса", true, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchText(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), c.caseSensitive, c.macros), c.match)
            << c.text << " / " << c.pattern << (c.macros ? " macros" : "") << (c.caseSensitive ? " case" : "");
    EXPECT_TRUE(HasWildcards(QStringLiteral("a_b")));
    EXPECT_TRUE(HasWildcards(QStringLiteral("%")));
    EXPECT_FALSE(HasWildcards(QStringLiteral("ab")));
    EXPECT_EQ(CutTrailingControls(QStringLiteral("ab\r\n\t")), QStringLiteral("ab"));
}

// The search knows its rows through four functions, given in this order: count, current row, move
// to a row, text of a row. That lets a plain list and an integer stand in for the grid.
TEST(ListSearch, FindStopsOnAMatchAndContinuesFromTheNextRow)
{
    const QStringList texts = {QStringLiteral("Касса 1"), QStringLiteral("Банк"), QStringLiteral("Касса 2"),
                               QStringLiteral("Склад")};
    int current = 0;
    TListSearch s({[&] { return int(texts.size()); }, [&] { return current; }, [&](int R) { current = R; },
                   [&](int R) { return texts.at(R); }});
    s.Pattern = QStringLiteral("касса%");
    EXPECT_TRUE(s.Find(true)) << "the current row itself matches";
    EXPECT_EQ(current, 0);
    EXPECT_TRUE(s.ContinueFind(true));
    EXPECT_EQ(current, 2);
    EXPECT_FALSE(s.ContinueFind(true));
    EXPECT_EQ(current, 2) << "nothing further: the row stays";
    EXPECT_TRUE(s.ContinueFind(false));
    EXPECT_EQ(current, 0);
    EXPECT_FALSE(s.ContinueFind(false)) << "before the first row";

    // Searching forward from the last row doesn't wrap round to "Банк" in row 1. Searching
    // backward from the same row passes rows 3 and 2 and finds it.
    current = 3;
    s.Pattern = QStringLiteral("Банк");
    EXPECT_FALSE(s.Find(true));
    EXPECT_EQ(current, 3);
    EXPECT_TRUE(s.Find(false));
    EXPECT_EQ(current, 1);

    // An empty pattern finds nothing but still moves the current row: a backward search goes to
    // the last row, 3, and a forward one to the first, 0.
    s.Pattern.clear();
    EXPECT_FALSE(s.Find(false));
    EXPECT_EQ(current, 3);
    EXPECT_FALSE(s.Find(true));
    EXPECT_EQ(current, 0);
}
