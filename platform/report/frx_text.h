#pragma once
// Text measurement of the report engine. Texts are broken into lines at 96
// units per inch when a report is prepared; drawing at any resolution keeps
// those lines.
#include <QFont>
#include <QStringList>

// Lines of text in the given width (units); without word wrap only the line
// breaks of the text count.
QStringList frxBreakText(const QString &text, const QFont &font, double width, bool wordWrap);
// Height of that many lines (units).
double frxTextHeight(qsizetype lines, const QFont &font);
// Width of one line (units).
double frxTextWidth(const QString &line, const QFont &font);

// The most one text object holds: a longer text is cut there and ends with
// kFrxCutMark (a million characters make some two hundred pages).
constexpr qsizetype kFrxMaxTextLength = 1'000'000;
extern const QString kFrxCutMark;
// Cuts a text longer than kFrxMaxTextLength, marking the cut; true when cut.
bool frxBoundText(QString &text);
