/*
 * Answers what a band report template asks for while it is built: named values and callable
 * functions. BindReport joins a report to the window in two ways: variables go through a resolver
 * to resolveVariable, and functions live in a script scope whose calls all come back to
 * EvalReportFunction. Both look up the session, the organisation and the period at the moment of
 * the call, so a template sees the window's current settings. The report keeps callbacks into the
 * window, which must therefore outlive any run of a report bound to it. CheckPeriod stands apart
 * and judges the two dates it is given.
 */
#include "form_base_report.h"
#include "conventions.h"
#include "frx_report.h"
#include "fs_script.h"
#include "fw_functions.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "refbooks_constants.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_org.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QDateTime>
#include <cmath>

TFormBaseReportBase::TFormBaseReportBase(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("FormBaseReportBase"));
}

TFormBaseReportBase::~TFormBaseReportBase() = default;

void TFormBaseReportBase::GetTreeFilter(QString &SQL) { SQL = GetOwnerFilter(Tree); }

TDMSession *TFormBaseReportBase::GetSession() const { return Session ? Session : MainSession(); }

// The fallback is the main session, not Session: a window given only Session still gets the main
// one here.
TDMSession *TFormBaseReportBase::GetReportSession() const { return ReportSession ? ReportSession : MainSession(); }

bool TFormBaseReportBase::CheckPeriod(TDateTime DateFrom, TDateTime DateTo)
{
    // The tests run in order and the first failure wins: with both dates below 0 the code is -1
    // and only the start is reported. Zero counts as entered, so 0 and 0 pass with code 10. The
    // code is set before the message opens.
    PeriodCheckResult = -10;
    QString error;
    if (DateFrom < 0) {
        error = QStringLiteral("Не введена начальная дата");
        PeriodCheckResult = -1;
    } else if (DateTo < 0) {
        error = QStringLiteral("Не введена конечная дата");
        PeriodCheckResult = -2;
    } else if (DateFrom > DateTo) {
        error = QStringLiteral("Начальная дата должна быть меньше конечной");
        PeriodCheckResult = -3;
    } else {
        PeriodCheckResult = 10;
        return true;
    }
    Ui().message(error, UiMessageKind::Error, QStringLiteral("Ошибка"));
    return false;
}

namespace {

// The name property of an object constant (a responsible person's is its person's).
QString nameOf(QObject *Obj, const char *Property = "Name")
{
    return Obj ? Obj->property(Property).toString() : QString();
}

// A value the engine evaluated as a date: a date, a day number or a date text.
QDate dateOf(const QVariant &V)
{
    // Text that is no date, and an empty variant, which does not convert to a number, give an
    // invalid QDate; callers test isValid.
    switch (V.typeId()) {
    case QMetaType::QDate:
        return V.toDate();
    case QMetaType::QDateTime:
        return V.toDateTime().date();
    case QMetaType::QString: {
        TDateTime d = 0;
        return TryStrToDate(V.toString(), d) ? dt::toDate(d) : QDate();
    }
    default:
        return V.canConvert<double>() ? dt::toDate(V.toDouble()) : QDate();
    }
}

} // namespace

bool TFormBaseReportBase::resolveVariable(const QString &Name, QVariant &Value)
{
    bool known = false;
    TpdOrg *org = nullptr;
    // The organisation is looked up on first need and kept for this call only, so a later change
    // of it shows in the next variable. It stays null when the session's object is not a TpdOrg.
    const auto ownOrg = [&] {
        if (!org)
            org = qobject_cast<TpdOrg *>(GetCurrentOrg(GetSession()));
        return org;
    };
    // An organisation that is absent or has no identifier gives an empty text, and the variable
    // still counts as answered.
    const auto param = [&](const QString &Code) {
        TpdOrg *o = ownOrg();
        return QVariant(o && o->HasID() ? o->ParamValue(Code) : QString());
    };
    // "CURRENTORG.<code>" or "CURRENTORG_<code>": any parameter of the own organisation.
    if (Name.left(10).toUpper() == QLatin1String("CURRENTORG")) {
        // Ten characters of prefix and one separator are skipped: "CURRENTORG.EMail" asks for
        // "EMail". The plain name "CurrentOrg" gets here too, with an empty code, and the chain
        // below then replaces the value with the whole name.
        Value = param(Name.mid(11));
        known = true;
    }
    static const QHash<QString, QString> params = {
        {QStringLiteral("CurrentMail"), QStringLiteral("MailAddress")}, {QStringLiteral("CurrentPhone"), QStringLiteral("PhoneFax")},
        {QStringLiteral("CurrentEMail"), QStringLiteral("EMail")},      {QStringLiteral("CurrentOKPO"), QStringLiteral("OKPO")},
        {QStringLiteral("CurrentIATA"), QStringLiteral("KodAgent")},
    };
    // Marks the name as answered even when the value is empty, as with no logged-in user. The
    // result thus tells whether the name is known, not whether there is something to print.
    const auto known_ = [&](const QVariant &V) {
        Value = V;
        known = true;
    };
    if (params.contains(Name))
        known_(param(params.value(Name)));
    else if (Name == QLatin1String("CurrentOrg"))
        known_(ownOrg() ? ownOrg()->WholeName() : QString());
    else if (Name == QLatin1String("CurrentUNN"))
        known_(ownOrg() ? ownOrg()->UNN() : QString());
    else if (Name == QLatin1String("CurrentUser"))
        known_(LoginContext().User ? LoginContext().User->Name() : QString());
    else if (Name == QLatin1String("CurrentMol"))
        known_(nameOf(GetCurrentMol(GetSession())));
    else if (Name == QLatin1String("BossName"))
        known_(nameOf(GetBoss(GetSession())));
    else if (Name == QLatin1String("BossPost"))
        known_(nameOf(GetBoss(GetSession()), "PostName"));
    else if (Name == QLatin1String("BookKeeperName"))
        known_(nameOf(GetBookKeeper(GetSession())));
    else if (Name == QLatin1String("DatFrom"))
        known_(DateToStr(GetDateFrom()));
    else if (Name == QLatin1String("DatTo"))
        known_(DateToStr(GetDateTo()));
    else if (Name == QLatin1String("DateWork"))
        known_(DateToStr(GetDateWork()));
    else if (Name == QLatin1String("AddDataReport"))
        known_(AddData);
    return known;
}

void TFormBaseReportBase::ResolveReportVariable(const QString &Name, QVariant &Value) { resolveVariable(Name, Value); }

void TFormBaseReportBase::EvalReportFunction(const QString &Name, const QVariant &P1, const QVariant &P2,
                                             const QVariant &P3, QVariant &Value)
{
    Q_UNUSED(P3);
    // Value becomes an empty text only once the name is recognised. An override can call this
    // method first and then answer its own names, for which Value is still untouched.
    const QString name = Name.toUpper();
    if (name == QLatin1String("MONTH")) {
        Value = QString();
        // The templates write "5 марта 2024 г.": the genitive in lower case.
        static const char *const months[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                             "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
        // Months count from 1 and the table from 0: a date in March has month 3 and takes entry 2,
        // "марта". An invalid date has month 0 and must not reach the table.
        const QDate d = dateOf(P1);
        if (d.isValid())
            Value = QString::fromUtf8(months[d.month() - 1]);
        return;
    }
    static const QStringList withCurrency = {QStringLiteral("TOTEXT"), QStringLiteral("TOTEXTUSD"),
                                             QStringLiteral("INTTOTEXT"), QStringLiteral("PSUMTOPSUMNAME")};
    if (!withCurrency.contains(name))
        return;
    Value = QString();
    TpdCurrency currency(GetSession());
    // A missing or non-numeric identifier becomes 0 and loads nothing, so ToText called with the
    // amount alone, whose second parameter defaults to 0, ends with the empty text.
    const TObjectID id = qRound64(P2.toDouble());
    if (id != 0)
        currency.Load(id);
    // This holds for INTTOTEXT as well: its words do not use the currency, yet it needs an
    // existing one. It rounds the amount first, so 1234.6 is read as 1235.
    if (!currency.HasID())
        return;
    const double amount = P1.toDouble();
    if (name == QLatin1String("TOTEXT"))
        Value = currency.PSumToText(amount, true, false, QStringLiteral(" "));
    else if (name == QLatin1String("TOTEXTUSD"))
        Value = currency.PSumToText(amount, true, true, QStringLiteral(" "));
    else if (name == QLatin1String("INTTOTEXT"))
        Value = NumToWords(false, qRound64(amount));
    else
        Value = currency.PSumToPSumName(amount);
}

// Built on first use and kept by the window, so every report bound to it shares one scope,
// including what AddReportFunction adds.
TfsScript *TFormBaseReportBase::reportFunctions()
{
    if (!m_functions) {
        m_functions = std::make_unique<TfsScript>(fsGlobalUnit());
        // One handler serves all the declarations and passes the called name on. Args.value gives
        // an empty variant for an argument that was not passed, so MONTH works with one.
        // EvalReportFunction is virtual, so a descendant's override is reached from here.
        const auto call = [this](const QString &Method, const QVariantList &Args) {
            QVariant value;
            EvalReportFunction(Method, Args.value(0), Args.value(1), Args.value(2), value);
            return value;
        };
        const QString category = QStringLiteral("Функции отчета");
        m_functions->addMethod(QStringLiteral("function MONTH(P1: Variant): String"), call, category,
                               QStringLiteral("Месяц даты в родительном падеже"));
        m_functions->addMethod(QStringLiteral("function ToText(P1: Variant; P2: Variant = 0): String"), call, category,
                               QStringLiteral("Сумма прописью в валюте"));
        m_functions->addMethod(QStringLiteral("function ToTextUSD(P1: Variant; P2: Variant): String"), call, category,
                               QStringLiteral("Сумма прописью в валюте по-английски"));
        m_functions->addMethod(QStringLiteral("function IntToText(P1: Variant; P2: Variant): String"), call, category,
                               QStringLiteral("Целое число прописью"));
        m_functions->addMethod(QStringLiteral("function PSumToPSumName(P1: Variant; P2: Variant): String"), call,
                               category, QStringLiteral("Сумма и название валюты"));
    }
    return m_functions.get();
}

void TFormBaseReportBase::AddReportFunction(const QString &Declaration, const QString &Description)
{
    // Declaring a function is half of the work: the descendant's EvalReportFunction must also
    // recognise its name, or the call returns an empty variant.
    reportFunctions()->addMethod(
        Declaration,
        [this](const QString &Method, const QVariantList &Args) {
            QVariant value;
            EvalReportFunction(Method, Args.value(0), Args.value(1), Args.value(2), value);
            return value;
        },
        QStringLiteral("Функции отчета"), Description);
}

void TFormBaseReportBase::BindReport(TfrxReport *Report)
{
    // The scope is handed over as a plain pointer and remains the window's. The resolver uses
    // resolveVariable rather than ResolveReportVariable because it has to return whether the name
    // was known.
    Report->setScriptParent(reportFunctions());
    Report->setValueResolver([this](const QString &Name, QVariant &Value) { return resolveVariable(Name, Value); });
}
