#pragma once
// TFunctions: the framework's module of report-script functions (category
// "Veltra") and the routines behind them, which other subsystems also call
// directly (amounts in words, rounding, months, period filters).
//
// The module is added to the script engine with RegisterFunctionsModule when
// the framework module starts and removed with UnregisterFunctionsModule when
// it ends. Dates in SQL text come from the main session's FormatSQLDate and
// FormatSQLDateTime; without a main session FilterByPeriod writes DD.MM.YYYY.
#include "fw_types.h"
#include <QString>
#include <QVariant>
#include <QVariantList>

// Rounds half away from zero, judging the fraction at five places, so that
// 2.4999995 rounds like 2.5.
double fwRoundTo(int Digits, double Value);

// The word form a whole number takes: 1 after 1, 21, 31 ... (not 11), 2 after
// 2 to 4, 22 to 24 ... (not 12 to 14), 5 after every other number.
int AmountForm(qint64 n);

// The whole number Value (0 to 10^15 - 1) in words, each word followed by a
// blank; 0 gives the empty text. Larger values raise EVeltraError.
QString NumToWords(bool English, qint64 Value);
// One group of three digits (0 to 999) in words; Group 1 units, 2 thousands,
// 3 millions, 4 milliards, 5 trillions.
QString TriadToWords(int Value, int Group, bool NoGroupWord, bool English);

// An amount in words, for example " Одна тысяча двести тридцать четыре рубля 56 копеек".
// The amount is rounded once to RoundTo digits; its whole part, its fraction and
// every grammatical form are taken from the rounded value.
QString PSumToText(double PSum, int RoundTo, const QString &Inword1, const QString &Inword3, const QString &Inword5,
                   const QString &Inword1_100, const QString &Inword3_100, const QString &Inword5_100, bool Bracket,
                   bool English, const QString &Delimiter, bool ShowZero = false);

// The month's name, in the genitive case when Genitive; empty outside 1..12.
QString GetMonth(int MonthNum, bool Genitive);

// An SQL condition on a date column: Field >= 'd1', with " and  " Field <= 'd2'
// when both are given, "0=0" with neither (dates of 0 or less are no bound).
QString FilterByPeriod(const QString &Field, TDateTime DatBeg, TDateTime DatEnd);
// The same with dates as text; a text that is no date is no bound.
QString FilterByPeriodStr(const QString &Field, const QString &DatBeg, const QString &DatEnd);

// S with every occurrence of OldPattern, compared without regard to letter case,
// replaced by NewPattern.
QString StringReplace(const QString &S, const QString &OldPattern, const QString &NewPattern);

// The date (date and time) as an SQL literal of the main session.
QString DateToStrSession(TDateTime Value);
QString DateTimeToStrSession(TDateTime Value);

// The module's dispatcher: the upper-cased function name and the arguments in
// declaration order.
QVariant TFunctionsCallMethod(const QString &MethodName, const QVariantList &Args);

void RegisterFunctionsModule();
void UnregisterFunctionsModule();
