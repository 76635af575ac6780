#pragma once
// TFunctionsReport: the script functions that report scripts and templates
// need beside the standard library (category "Veltra"): organisation
// parameters, amounts in words, number formatting, system constants, text
// splitting and month and day arithmetic. Every script engine of the program
// offers them once the module is registered.
#include "fw_types.h"
#include <QString>
#include <QVariant>

// aSum read as a number ("," or "." as the decimal separator) and written with
// thousands separated by a blank, "." before aRoundTo decimals (none when
// aRoundTo is 0 or less); a zero amount is empty unless aShowZero. A text
// that is no number comes back unchanged.
QString FormatSum(const QString &aSum, int aRoundTo, bool aShowZero = false);
// aStr cut at every occurrence of aDelimiter's first character (empty pieces
// kept), each piece followed by CR LF. An empty aDelimiter cuts nothing.
QString ParseText(const QString &aStr, const QString &aDelimiter);
// The first moment of the month, and the last one (23:59:59.999 of its last day).
TDateTime StartOfAMonth(int AYear, int AMonth);
TDateTime EndOfAMonth(int AYear, int AMonth);
// 1 for 1 January.
int DayOfTheYear(TDateTime AValue);
// The first column of the first row of the script "GetOrgParam" of the
// organisations (SQL\ORG) for that organisation and parameter code, in the
// main session; empty when the organisation has no such parameter.
QString GetOrgParam(TObjectID OrgID, const QString &ParamNameEng);

QVariant TFunctionsReportCallMethod(const QString &MethodName, const QVariantList &Args);

void RegisterReportFunctionsModule();
void UnregisterReportFunctionsModule();
