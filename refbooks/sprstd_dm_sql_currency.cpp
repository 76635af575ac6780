/*
 * Ties currencies to their table and answers questions about them and their rates. The Select
 * methods run a statement over the mapped columns and leave its rows in the mapper, while the date
 * and rate methods go through scalar, which reads one value and closes the result. Both kinds run
 * on the same mapper, so a rate query should not be made while the rows of an earlier selection
 * are still being read. Dates enter the statements as text made by the session's FormatSQLDate.
 */
#include "sprstd_dm_sql_currency.h"
#include "codepage.h"
#include "conventions.h"
#include "fw_sd_session.h"
#include "veltra_error.h"
#include <QSqlQuery>
#include <cmath>

namespace {
const QString S(const char *t) { return QString::fromLatin1(t); }

TDateTime dateOf(const QVariant &v)
{
    // NULL becomes 0, which the callers treat as no date. The type check is needed because the
    // column may arrive as a plain date or as a date with time.
    if (v.isNull())
        return 0;
    return v.typeId() == QMetaType::QDate ? dt::fromDate(v.toDate()) : dt::fromDateTime(v.toDateTime());
}
} // namespace

TSQLpdCurrency::TSQLpdCurrency(TDMSession *Session) : TdmBaseNsi(Session, S("currency"), S("currency_id"))
{
    const QMetaObject *c = &TpdCurrency::staticMetaObject;
    MapProperty(c, S("KodDigital"), 0, 3, QString(), S("kod_digital"));
    MapProperty(c, S("Kod"), 0, 3, QString(), S("kod"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    // The column is the property name in small letters: Inword1_100 goes to inword1_100.
    for (const char *w : {"Inword1", "Inword3", "Inword5", "Inword1_100", "Inword3_100", "Inword5_100"})
        MapProperty(c, S(w), 0, 20, QString(), S(w).toLower());
    MapProperty(c, S("InwordSum"), 0, 20, QString(), S("inwordsum"));
    MapProperty(c, S("InwordSum_100"), 0, 20, QString(), S("inwordsum_100"));
    MapProperty(c, S("ToBase"), 0, 1, QString(), S("tobase"));
    MapProperty(c, S("Nde"), 0, 1, QString(), S("nde"));
    MapProperty(c, S("Base"), 0, 1, QString(), S("base"));
    MapProperty(c, S("RoundTo"), 0, 2, QString(), S("round_to"));
    MapProperty(c, S("IsModel"), 0, 1, QString(), S("is_model"));
    MapProperty(c, S("Koef"), 0, 0, QString(), S("Koef"));
    MapProperty(c, S("RoundD1"), 6, 18, QString(), S("round_d1"));
    MapProperty(c, S("RoundD2"), 6, 18, QString(), S("round_d2"));
    MapProperty(c, S("RoundBound"), 0, 18, QString(), S("round_bound"));
}

bool TSQLpdCurrency::KodExists(const QString &Kod, TObjectID ExceptID)
{
    // Currencies without a code do not clash with one another, so an empty code is answered
    // without a query.
    return !Kod.isEmpty() && TdmBaseNsi::KodExists(Kod, ExceptID);
}

void TSQLpdCurrency::SelectIsModel()
{
    RunSQL(SelectSQL() + S(" where is_model = 1"), nullptr, S("SelectIsModel"));
}

QString IdListSQL(const QString &IdList)
{
    QString inner = IdList.trimmed();
    // Blank text must still give a usable list, because empty brackets after "not in" are not
    // standard SQL.
    if (inner.isEmpty())
        return S("(0)");
    if (!inner.startsWith(QLatin1Char('(')) || !inner.endsWith(QLatin1Char(')')))
        raiseError(S("IdListSQL: the list must be bracketed: ") + IdList);
    inner = inner.mid(1, inner.size() - 2);
    // Each part is parsed and written again as a number, so "( 5,09 )" becomes "(5, 9)" and
    // "(5,x)" is refused. "()" is refused too, as its single part is empty.
    QStringList ids;
    for (const QString &part : inner.split(QLatin1Char(','))) {
        bool ok = false;
        const TObjectID id = part.trimmed().toLongLong(&ok);
        if (!ok)
            raiseError(S("IdListSQL: not an identifier: ") + part.trimmed());
        ids << IDToStr(id);
    }
    return QLatin1Char('(') + ids.join(S(", ")) + QLatin1Char(')');
}

void TSQLpdCurrency::SelectNotInIds(const QString &IdList)
{
    RunSQL(SelectSQL() + S(" where currency_id not in ") + IdListSQL(IdList), nullptr, S("SelectNotInIds"));
}

void TSQLpdCurrency::SelectByName(const QString &Text)
{
    Params().ParamByName(S("Name"))->Value = upperWin1251(Text);
    // The seven conditions share one parameter, so the text may be the currency's name or any of
    // the listed word forms.
    QStringList any;
    for (const char *column : {"name", "inword1", "inword3", "inword5", "inword1_100", "inword3_100", "inword5_100"})
        any << S("upper(%1)=:Name").arg(QLatin1String(column));
    RunSQL(SelectSQL() + S(" where ") + any.join(S(" or ")), nullptr, S("SelectByName"));
}

QVariant TSQLpdCurrency::scalar(const QString &SQL, const QString &Name)
{
    RunSQL(SQL, nullptr, Name);
    // The value is copied out before finish, which gives up the result. No row and a NULL column
    // both come back as a null value, so callers need a single check.
    const QVariant v = DataSet()->isValid() ? DataSet()->value(0) : QVariant();
    DataSet()->finish();
    return v;
}

TDateTime TSQLpdCurrency::NextKursDat(TObjectID CurrencyID, TObjectID KursTypeID)
{
    const QVariant last = scalar(S("select max(dat) from currency_kurs where currency_id=") + IDToStr(CurrencyID) +
                                     S(" and kurs_type_id=") + IDToStr(KursTypeID),
                                 S("NextKursDat"));
    // The time of day is cut off before the day is added: a last rate at 45000.75 gives 45001.
    // max(dat) over no rows is NULL, which dateOf turns into 0, so a currency with no rate of this
    // type starts from today.
    const TDateTime d = std::trunc(dateOf(last));
    return d > 0 ? d + 1 : dt::today();
}

QString TSQLpdCurrency::GetCourseSQL(TDateTime Dat, TObjectID CurrencyID) const
{
    const QString date = Session()->FormatSQLDate(Dat);
    auto *sd = dynamic_cast<TSDSession *>(Session());
    // Oracle calls the function in a select from dual; the other form reads the course column from
    // GetCourse as from a table. A session that is not a TSDSession takes the second form.
    if (sd && sd->Kind() == TSqlDbKind::Oracle)
        return S(" select GetCourse (") + IDToStr(CurrencyID) + S(",'") + date + S("') from dual");
    return S(" select course from GetCourse (") + IDToStr(CurrencyID) + S(",'") + date + S("')");
}

double TSQLpdCurrency::GetCourse(TDateTime Dat, TObjectID CurrencyID)
{
    // A missing or NULL rate comes back as 0, so 0 must be read as no rate.
    return scalar(GetCourseSQL(Dat, CurrencyID), S("GetCourse")).toDouble();
}

double TSQLpdCurrency::GetKursBase(TDateTime Dat, TObjectID CurrencyID)
{
    // The first of two steps finds the latest rate date not after Dat: with rates on 1 and 10
    // March, asking for 5 March gives 1 March. If all rates are later, the maximum is NULL and the
    // result is 0.
    const QVariant last = scalar(S(" select MAX(dat) from currency_kurs  where currency_id = ") + IDToStr(CurrencyID) +
                                     S(" and dat <= '") + Session()->FormatSQLDate(Dat) + QLatin1Char('\''),
                                 S("GetKursBase"));
    if (last.isNull())
        return 0;
    // The second step reads the rate by equality with the date just found, after it has passed
    // through dateOf and FormatSQLDate.
    return scalar(S(" select kurs_base from currency_kurs  where currency_id = ") + IDToStr(CurrencyID) +
                      S(" and dat = '") + Session()->FormatSQLDate(dateOf(last)) +
                      QLatin1Char('\''),
                  S("GetKursBase"))
        .toDouble();
}
