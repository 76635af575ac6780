/*
 * Answers the script functions that read the user's working context. RegisterConstFunctionsModule
 * declares them under one module name and gives them a common handler, TFunctionsConstCallMethod,
 * which tells them apart by name. Dates are formatted by the main session and objects are reduced
 * to their identifiers, so both reach the script as text.
 */
#include "veltra_functions_const.h"
#include "fs_script.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_object.h"
#include "refbooks_constants.h"
#include "veltra_error.h"

namespace {
const char kModuleName[] = "TFunctionsConst";

// Raises an error when there is no main session, so callers use the result without a check of
// their own.
TDMSession *mainSession()
{
    TDMSession *s = MainSession();
    if (!s)
        raiseError(QStringLiteral("TFunctionsConst: MainSession is nil"));
    return s;
}

// A missing object yields the text of identifier 0 instead of a null access.
QString idOf(TPDObject *Obj) { return IDToStr(Obj ? Obj->GetID() : 0); }
} // namespace

// The comparison is case-sensitive and expects capitals: "DATEWORK" matches, while "DateWork"
// falls through to the empty QVariant at the end. A new function needs a branch here and a row in
// the declarations table.
QVariant TFunctionsConstCallMethod(const QString &MethodName, const QVariantList &)
{
    if (MethodName == QLatin1String("DATEWPERIODBEGIN"))
        return mainSession()->FormatSQLDate(GetDateWPeriodBegin());
    if (MethodName == QLatin1String("DATEWPERIODEND"))
        return mainSession()->FormatSQLDate(GetDateWPeriodEnd());
    if (MethodName == QLatin1String("DATEWORK"))
        return mainSession()->FormatSQLDate(GetDateWork());
    if (MethodName == QLatin1String("CURRENTMOL"))
        return idOf(GetCurrentMol(mainSession()));
    if (MethodName == QLatin1String("CURRENTPDR"))
        return idOf(GetCurrentPdr(mainSession()));
    if (MethodName == QLatin1String("CURRENTORG"))
        return idOf(GetCurrentOrg(mainSession()));
    if (MethodName == QLatin1String("BASECURRENCYID"))
        return IDToStr(GetBaseCurrencyID());
    return QVariant();
}

void RegisterConstFunctionsModule()
{
    fsAddModule(QString::fromLatin1(kModuleName), [](TfsScript &unit) {
        const QString category = QStringLiteral("Veltra");
        static const char *const declarations[][2] = {
            {"function DateWPeriodBegin: String", "Начало рабочего периода"},
            {"function DateWPeriodEnd: String", "Конец рабочего периода"},
            {"function DateWork: String", "Рабочая дата"},
            {"function CurrentMol: String", "Текущий пользователь"},
            {"function CurrentPdr: String", "Текущее подразделение"},
            {"function CurrentOrg: String", "Собственная организация"},
            {"function BaseCurrencyID: String", "Базовая валюта"},
        };
        // The table is UTF-8 text, hence fromUtf8 for the Russian descriptions.
        for (const auto &d : declarations)
            unit.addMethod(QString::fromUtf8(d[0]), TFunctionsConstCallMethod, category, QString::fromUtf8(d[1]));
    });
}

void UnregisterConstFunctionsModule() { fsRemoveModule(QString::fromLatin1(kModuleName)); }
