/*
 * Rounds amounts by a currency's own rules, writes them in words, and works out rates between
 * currencies on a date. Rounding and wording use the fields of the loaded currency, while rates
 * and lookups go to the mapper. Rounding leaves the amount alone for a currency without an
 * identifier, whose CourseOnDate is 1. CourseOnDate adds such fixed cases to the raw rate, and
 * CrossCourse divides two of its results. Two report-script functions reach the same rounding by
 * loading a currency from its identifier.
 */
#include "sprstd_pd_currency.h"
#include "conventions.h"
#include "fs_script.h"
#include "fw_dm_object.h"
#include "fw_functions.h"
#include "fw_main_session.h"
#include "refbooks_constants.h"
#include "veltra_error.h"
#include <cmath>
#include <memory>

namespace {

bool isMarker(const QString &Value, QChar Upper)
{
    return Value.size() == 1 && Value.at(0).toUpper() == Upper;
}

// The form (1, 2 or 3) of the word after a group of three digits.
int wordForm(qint64 N)
{
    // AmountForm answers 5 for the third form; turned into 3 it can index a triple, where 5 would
    // run past the end.
    const int f = AmountForm(N);
    return f == 5 ? 3 : f;
}

const QString &formOf(const QString (&Triple)[3], qint64 N)
{
    return Triple[wordForm(N) - 1];
}

} // namespace

QString TpdCurrency::CurrencyType() const
{
    const bool nde = isMarker(m_Nde, QChar(0x041D)), base = isMarker(m_Base, QChar(0x0411)); // Н, Б
    if (nde && base)
        return QStringLiteral("Н,Б");
    if (nde)
        return QStringLiteral("Н");
    if (base)
        return QStringLiteral("Б");
    return m_ToBase == 1 ? QStringLiteral("Пересчёт к базовой") : QString();
}

double TpdCurrency::Round(double Value) const
{
    return HasID() ? fwRoundTo(m_RoundTo, Value) : Value;
}

double TpdCurrency::RoundDigit(int TypeOpl, double Value) const
{
    // Only TypeOpl 0 with a bound set gets step rounding; the rest round to the currency's
    // decimals.
    if (m_RoundBound == 0 || TypeOpl != 0)
        return Round(Value);
    if (!HasID())
        return Value;
    const double step = m_RoundBound >= Value ? m_RoundD1 : m_RoundD2;
    // In millionths, the columns' scale: a binary step such as 0.07 never
    // becomes 0.07000000000000001 here, and amounts keep every stored digit.
    const auto micro = [](double v) { return static_cast<__int128>(std::round(v * 1e6)); };
    const __int128 s = micro(step);
    // A step below half a millionth becomes 0 and would divide by zero below, so the amount goes
    // to whole units instead.
    if (s == 0)
        return fwRoundTo(0, Value);
    const __int128 v = micro(Value);
    // Step 0.1 and 12.35: s is 100000, v 12350000, floor 12300000, remainder 50000; twice that is
    // not below s, so the result is 12.4. For -12.37 the remainder is negative, s is greater, and
    // -12.3 stays.
    const __int128 floor = s * (v / s); // toward zero
    const __int128 remainder = v - floor;
    const __int128 r = s > 2 * remainder ? floor : floor + s;
    return double(r) / 1e6;
}

QString TpdCurrency::PSumToText(double PSum, bool Bracket, bool English, const QString &Delimiter, bool ShowZero) const
{
    return ::PSumToText(PSum, m_RoundTo, m_Inword1, m_Inword3, m_Inword5, m_Inword1_100, m_Inword3_100, m_Inword5_100,
                        Bracket, English, Delimiter, ShowZero);
}

QString TpdCurrency::SumPropis(bool HundredthsInDigits, double Sum) const
{
    const QString units[3] = {m_Inword1, m_Inword3, m_Inword5};
    const QString hundredths[3] = {m_Inword1_100, m_Inword3_100, m_Inword5_100};
    // Counted in ten-thousandths: 1234.5678 becomes 12345678. The loop below takes 1 thousand and
    // 234 units, leaving 5678 for the hundredths.
    qint64 r = std::llround(std::fabs(Sum) * 10000.0);
    // A negative amount is read as its size after a minus word, once it comes
    // to a hundredth at least: hundredths are cut, and "минус ноль ... 00" says nothing.
    const bool negative = Sum < 0 && r >= 100;
    const bool belowOne = r < 10000;
    QString text;
    // Trillions down to units: each group of three digits with its group word.
    qint64 divisor = 10000000000000000LL;
    for (int kind = 5; kind >= 1; --kind, divisor /= 1000) {
        const qint64 g = r / divisor;
        if (g > 0) {
            if (kind == 1)
                text += TriadToWords(int(g), 1, false, false) + formOf(units, g);
            else
                text += TriadToWords(int(g), kind, false, false);
            r -= g * divisor;
        } else if (kind == 1) {
            // An empty last group still needs the unit word: 5000 reads as five thousand and then
            // the third form.
            text += units[2];
        }
    }
    // A rest of 5678 gives 56; the division drops what is left.
    const qint64 c = r * 100 / 10000;
    QString cents;
    if (HundredthsInDigits)
        cents = (c < 10 ? QStringLiteral("0") : QString()) + QString::number(c) + QLatin1Char(' ') + formOf(hundredths, c);
    else if (c > 0)
        cents = TriadToWords(int(c), 1, true, false) + formOf(hundredths, c); // hundredths are feminine
    text += QLatin1Char(' ') + cents;
    if (belowOne)
        text = QStringLiteral(" ноль ") + text;
    if (negative)
        text = (text.startsWith(QLatin1Char(' ')) ? QStringLiteral("минус") : QStringLiteral("минус ")) + text;
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

QString TpdCurrency::PSumToPSumName(double Value) const
{
    // A fraction takes the third form whatever its digits; a whole number is matched by its size,
    // so -1 takes the form of 1.
    if (Value != std::trunc(Value))
        return FloatToStr(Value) + m_Inword5;
    const qint64 n = qint64(std::trunc(std::fabs(Value)));
    const QString forms[3] = {m_Inword1, m_Inword3, m_Inword5};
    return FloatToStr(Value) + formOf(forms, n);
}

IDMCurrency *TpdCurrency::CurrencyMapper()
{
    // The currency queries sit on an interface of their own, hence the cast; failure throws, so
    // callers need no null check.
    auto *dm = dynamic_cast<IDMCurrency *>(DMObject());
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdCurrency: the mapper is not a currency mapper"));
    return dm;
}

double TpdCurrency::GetCourse(int Kind, TDateTime Date)
{
    Q_UNUSED(Kind);
    return CurrencyMapper()->GetCourse(Date, GetID());
}

double TpdCurrency::CourseOnDate(int Kind, TDateTime Date)
{
    // Rates are counted in the currency of GetCurrencyID(), so its own rate is 1 with no query.
    if (!HasID() || GetID() == GetCurrencyID())
        return 1;
    return GetCourse(Kind, Date);
}

double TpdCurrency::CrossCourse(TpdCurrency *Other, int Kind, TDateTime Date)
{
    if (Other->GetID() == GetID())
        return 1;
    // Rates of 90 here and 30 for Other give 3; a missing rate for Other gives 0 instead of a
    // division by zero.
    const double k = Other->CourseOnDate(Kind, Date);
    return k == 0 ? 0 : CourseOnDate(Kind, Date) / k;
}

double TpdCurrency::GetKursBase(int Kind, TDateTime Date)
{
    double r = CurrencyMapper()->GetKursBase(Date, GetID());
    // For the currency of GetCurrencyID() the rate to base is the inverse of the base currency's
    // rate: 80 gives 0.0125. Without that rate the mapper's answer stands.
    if (HasID() && GetID() == GetCurrencyID()) {
        std::unique_ptr<TpdCurrency> base(new TpdCurrency(Session()));
        base->Load(GetBaseCurrencyID());
        const double k = base->GetCourse(Kind, Date);
        if (k != 0)
            r = 1 / k;
    }
    return r;
}

TDateTime TpdCurrency::NextKursDat(TObjectID KursTypeID)
{
    return CurrencyMapper()->NextKursDat(GetID(), KursTypeID);
}

bool TpdCurrency::LoadByKod(const QString &Kod)
{
    NsiMapper()->SelectByKod(Kod);
    return DMObject()->Fetch(this);
}

TpdCurrency *TpdCurrency::CreateNDE(TFWObject *AOwner)
{
    std::unique_ptr<TpdCurrency> c(new TpdCurrency(AOwner));
    c->Load(GetCurrencyID());
    return c.release();
}

TpdCurrency *TpdCurrency::CreateByKod(TFWObject *AOwner, const QString &Kod)
{
    std::unique_ptr<TpdCurrency> c(new TpdCurrency(AOwner));
    // The lookup result is dropped: an unknown code still returns an object, without an
    // identifier, so callers check HasID() rather than null. Until release the pointer frees it if
    // the query throws.
    c->LoadByKod(Kod);
    return c.release();
}

TpdCurrency *TpdCurrency::CreateByName(TFWObject *AOwner, const QString &Text)
{
    std::unique_ptr<TpdCurrency> c(new TpdCurrency(AOwner));
    c->CurrencyMapper()->SelectByName(Text);
    c->DMObject()->Fetch(c.get());
    return c.release();
}

bool TpdCurrency::KodExists(TDMSession *Session, const QString &Kod, TObjectID ID)
{
    auto *dm = dynamic_cast<IDMBaseNsi *>(Session->GetDMObject(&TpdCurrency::staticMetaObject));
    return dm && dm->KodExists(Kod, ID);
}

TpdCurrencyList *TpdCurrencyList::CreateIsModel(TFWObject *AOwner)
{
    return TPDListCreate<TpdCurrencyList>::Opened<IDMCurrency>(AOwner, "IDMCurrency",
                                                               [](IDMCurrency *dm) { dm->SelectIsModel(); });
}

TpdCurrencyList *TpdCurrencyList::CreateNotInIds(TFWObject *AOwner, const QString &IdList)
{
    return TPDListCreate<TpdCurrencyList>::Opened<IDMCurrency>(
        AOwner, "IDMCurrency", [&](IDMCurrency *dm) { dm->SelectNotInIds(IdList); });
}

double CalcCrossCourse(TDMSession *Session, double Rate1, double Rate2)
{
    Q_UNUSED(Session);
    if (GetUseReverseCourse())
        return Rate1 == 0 ? 0 : Rate2 / Rate1;
    return Rate2 == 0 ? 0 : Rate1 / Rate2;
}

double CalcPayCrossCourse(double Course, double CoursePay)
{
    // Course 1 returns CoursePay itself, not its inverse: 1 and 30 give 30, while 90 and 30 give
    // 3.
    if (Course == 1)
        return CoursePay;
    return CoursePay != 0 ? Course / CoursePay : 1;
}

// ---- report-script functions

namespace {
const char *const kCurrencyModule = "TFunctionsCurrency";
} // namespace

QVariant TFunctionsCurrencyCallMethod(const QString &MethodName, const QVariantList &Args)
{
    // Names are matched in upper case exactly; another name returns an invalid QVariant before a
    // session is needed.
    const bool digit = MethodName == QLatin1String("ROUNDCURDIGIT");
    if (!digit && MethodName != QLatin1String("ROUNDCUR"))
        return QVariant();
    TDMSession *session = MainSession();
    if (!session)
        raiseError(QStringLiteral("TFunctionsCurrency: MainSession is nil"));
    const double e = Args.value(0).toDouble();
    std::unique_ptr<TpdCurrency> c(
        TPDObject::CreateById<TpdCurrency>(session, StrToID(Args.value(1).toString())));
    // A missing third argument reads as 0, the default declared for TypeOpl.
    return digit ? c->RoundDigit(Args.value(2).toInt(), e) : c->Round(e);
}

void RegisterCurrencyFunctionsModule()
{
    fsAddModule(QString::fromLatin1(kCurrencyModule), [](TfsScript &unit) {
        const QString category = QStringLiteral("Veltra");
        unit.addMethod(QStringLiteral("function RoundCur(e: Extended, CurrencyID: String): Extended"),
                       TFunctionsCurrencyCallMethod, category, QStringLiteral("Округление по валюте"));
        unit.addMethod(QStringLiteral("function RoundCurDigit(e: Extended, CurrencyID: String, TypeOpl: integer = 0): Extended"),
                       TFunctionsCurrencyCallMethod, category, QStringLiteral("Округление по валюте по цифрам"));
    });
}

void UnregisterCurrencyFunctionsModule()
{
    fsRemoveModule(QString::fromLatin1(kCurrencyModule));
}
