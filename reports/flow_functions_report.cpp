/*
 * Adds a set of report functions to the script engine and carries out the calls the scripts make
 * to them. RegisterReportFunctionsModule hands the engine a table of declarations, and each row
 * names the same handler, TFunctionsReportCallMethod. The handler picks a branch by method name,
 * converts the variant arguments and calls one of the functions above it, a constant lookup or a
 * currency object. The functions that read the database go through mainSession(), so a session
 * must exist before a script calls them.
 */
#include "flow_functions_report.h"
#include "conventions.h"
#include "fs_script.h"
#include "fw_dm_object.h"
#include "fw_functions.h"
#include "fw_main_session.h"
#include "fw_pd_object.h"
#include "refbooks_constants.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_org.h"
#include "sprstd_script_lists.h"
#include "veltra_error.h"
#include <QSqlQuery>
#include <cmath>
#include <memory>

namespace {
// Registration and removal must use the same name, so both take it from here.
const char kModuleName[] = "TFunctionsReport";

// Raises instead of returning null, so callers pass the result on without a check.
TDMSession *mainSession()
{
    TDMSession *s = MainSession();
    if (!s)
        raiseError(QStringLiteral("TFunctionsReport: MainSession is nil"));
    return s;
}

// Run before a date is built: QDate(2024, 13, 1), for example, is invalid and reports 0 days in
// the month.
void checkMonth(int Year, int Month)
{
    if (Month < 1 || Month > 12 || Year < 1 || Year > 9999)
        throw EVeltraError(QStringLiteral("Неверный месяц %1.%2").arg(Month).arg(Year));
}
} // namespace

QString FormatSum(const QString &aSum, int aRoundTo, bool aShowZero)
{
    // The separator is changed for this call only; the saver puts the program's settings back on
    // every return.
    TFormatSettingsSaver saver;
    const QChar separator = FormatSettings().DecimalSeparator;
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    QString text = aSum;
    if (separator != QLatin1Char('.')) {
        // Only the first separator is turned into a point. With a comma as separator "1,5" becomes
        // "1.5", while "1,234,5" keeps a comma and comes back unchanged.
        const qsizetype at = text.indexOf(separator);
        if (at >= 0)
            text[at] = QLatin1Char('.');
    }
    double value = 0;
    // Only "." may stand for the decimal point now: "1,234.5" is no number.
    if (text.contains(QLatin1Char(',')) || !TryStrToFloat(text, value))
        return aSum;
    // The test is made before rounding: 0.001 with two decimals is not empty.
    if (!aShowZero && value == 0)
        return QString();
    // arg() replaces the lowest marker, %1, and leaves "%2." alone: aRoundTo 2 gives the pattern
    // "%2.2n".
    return Format(QStringLiteral("%2.%1n").arg(qMax(0, aRoundTo)), {value});
}

QString ParseText(const QString &aStr, const QString &aDelimiter)
{
    // "a;b;" cut at ";" gives "a", "b" and an empty piece, so three lines. An empty aStr still
    // gives one empty line.
    const QStringList pieces = aDelimiter.isEmpty() ? QStringList{aStr} : aStr.split(aDelimiter.at(0));
    QString out;
    for (const QString &p : pieces)
        out += p + QStringLiteral("\r\n");
    return out;
}

TDateTime StartOfAMonth(int AYear, int AMonth)
{
    checkMonth(AYear, AMonth);
    return dt::encodeDate(AYear, AMonth, 1);
}

TDateTime EndOfAMonth(int AYear, int AMonth)
{
    checkMonth(AYear, AMonth);
    // The length of the month comes from the calendar, so February 2024 ends on the 29th.
    return dt::encodeDate(AYear, AMonth, QDate(AYear, AMonth, 1).daysInMonth()) + dt::encodeTime(23, 59, 59, 999);
}

int DayOfTheYear(TDateTime AValue) { return dt::toDate(AValue).dayOfYear(); }

QString GetOrgParam(TObjectID OrgID, const QString &ParamNameEng)
{
    QSqlQuery *q = OpenBoundScript(mainSession(), &TpdOrg::staticMetaObject, QStringLiteral("GetOrgParam"),
                                   {QStringLiteral("OrgID"), QStringLiteral("ParamNameEng")}, {OrgID, ParamNameEng});
    // isValid() is true only while the query stands on a row; without one the answer is empty.
    return q && q->isValid() ? q->value(0).toString() : QString();
}

QVariant TFunctionsReportCallMethod(const QString &MethodName, const QVariantList &Args)
{
    // value(i) gives an invalid variant past the end of the list, so an omitted argument reads as
    // 0, false or empty text.
    const auto arg = [&](int i) { return Args.value(i); };
    if (MethodName == QLatin1String("GETORGPARAM"))
        return GetOrgParam(qRound64(arg(0).toDouble()), arg(1).toString());
    if (MethodName == QLatin1String("PSUMTOTEXTCURRENCY")) {
        std::unique_ptr<TpdCurrency> c(new TpdCurrency(mainSession()));
        const TObjectID id = StrToID(arg(1).toString());
        // With ID 0 nothing is loaded and the words come from a new, blank currency object.
        if (id != 0)
            c->Load(id);
        return c->PSumToText(arg(0).toDouble(), arg(2).toBool(), arg(3).toBool(), arg(4).toString(), arg(5).toBool());
    }
    if (MethodName == QLatin1String("INTTOTEXT")) {
        // The currency only decides whether there is a result; the words themselves do not depend
        // on it.
        if (StrToID(arg(1).toString()) == 0)
            return QString();
        // The fraction is cut off, not rounded: 12.9 is written as 12 and -12.9 as -12.
        return NumToWords(false, qint64(std::trunc(arg(0).toDouble())));
    }
    if (MethodName == QLatin1String("FORMATSUM"))
        return FormatSum(arg(0).toString(), arg(1).toInt(), arg(2).toBool());
    if (MethodName == QLatin1String("GETCONST"))
        return arg(1).toBool() ? GetConstValue(arg(0).toString()) : GetUserConstValue(arg(0).toString());
    if (MethodName == QLatin1String("PARSETEXT"))
        return ParseText(arg(0).toString(), arg(1).toString());
    if (MethodName == QLatin1String("STARTOFAMONTH"))
        return StartOfAMonth(arg(0).toInt(), arg(1).toInt());
    if (MethodName == QLatin1String("ENDOFAMONTH"))
        return EndOfAMonth(arg(0).toInt(), arg(1).toInt());
    if (MethodName == QLatin1String("DAYOFTHEYEAR"))
        return DayOfTheYear(arg(0).toDouble());
    // A name without a branch gives an invalid variant, not an error.
    return QVariant();
}

void RegisterReportFunctionsModule()
{
    fsAddModule(QString::fromLatin1(kModuleName), [](TfsScript &unit) {
        const QString category = QStringLiteral("Veltra");
        struct Declaration
        {
            const char *text;
            const char *description;
        };
        // The order of the parameters in a declaration is the index order the handler reads them
        // in. A new function needs a row here and a branch there, compared with its name in
        // capitals.
        static const Declaration declarations[] = {
            {"function GetOrgParam(aID: double; aParamNameEng: string): String",
             "Параметр организации aID - ид организации, aParamNameEng - наименование параметра англ."},
            {"function PSumToTextCurrency (PSum: double; aCurrencyID: TObjectID; bracket: boolean = True; "
             "aUSD: Boolean = False; aDelimiter: string; aShowZero: Boolean = False ): string;",
             "Сумма в валюте прописью. PSum -сумма, CurrencyID - ИД валюты, bracket - в скобках; aUSD - англ., "
             "aDelimiter - разделитель, aShowZero - выводить 0 "},
            {"function IntToText (PSum: double; aCurrencyID: TObjectID): string;",
             "Сумма прописью. PSum -сумма, CurrencyID - ИД валюты"},
            {"function FormatSum(aSum: string; aRoundTo: integer; aShowZero: Boolean = False ): string;",
             "Формат для сумм RoundTo - кол-во знаков после запятой"},
            {"function GetConst(aName: string; aIsGlobal: Boolean = False ): string;",
             "Получение значения константы. aName - название константы, aIsGlobal - признак глобальной константы "},
            {"function ParseText(aStr: string; aDelimiter: string;)",
             "Разбиение текста на строки. aStr - строка, aDelimiter - разделитель (1 символ)"},
            {"function StartOfAMonth(Const AYear: Word; Const AMonth: Word): TDateTime;", "Первый день месяца "},
            {"function EndOfAMonth(Const AYear: Word; Const AMonth: Word): TDateTime;", "Последний день месяца "},
            {"function DayOfTheYear(const AValue: TDateTime): Word;", "Номер дня в году "},
        };
        for (const Declaration &d : declarations)
            unit.addMethod(QString::fromUtf8(d.text), TFunctionsReportCallMethod, category,
                           QString::fromUtf8(d.description));
    });
}

void UnregisterReportFunctionsModule() { fsRemoveModule(QString::fromLatin1(kModuleName)); }
