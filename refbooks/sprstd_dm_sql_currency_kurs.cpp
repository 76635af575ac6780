/*
 * Ties rate types, rates and monthly rates to their tables and builds the rate lookups. The
 * lookups differ in how they treat the date: the latest one not after a given day, a range, or an
 * exact match. ForDat and ByPeriod extend the mapper's own select, while LastByDat and
 * ByCurrencyTypeDat write out their columns. Apart from DuplicateExists, which reads its answer
 * and closes the result, they leave the rows in the mapper.
 */
#include "sprstd_dm_sql_currency_kurs.h"
#include "codepage.h"
#include <QSqlQuery>

namespace {
const QString S(const char *t) { return QString::fromLatin1(t); }
} // namespace

TSQLpdKursType::TSQLpdKursType(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdKursType::staticMetaObject;
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("CurrencyID"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("Kod"), 0, 0, QString(), S("Kod"));
    MapProperty(c, S("Owner"), 0, 250, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
}

void TSQLpdKursType::SelectByName(const QString &Text)
{
    Params().ParamByName(S("Name"))->Value = upperWin1251(Text);
    RunSQL(SelectSQL() + S(" where upper(name)=:Name"), nullptr, S("SelectByName"));
}

TSQLpdCurrencyKurs::TSQLpdCurrencyKurs(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdCurrencyKurs::staticMetaObject;
    // A rate carries both a type code and a type identifier. DuplicateExists and ByPeriod filter
    // by the code, ByCurrencyTypeDat by the identifier, so the two are not interchangeable in
    // calls.
    MapProperty(c, S("KursTypeKod"), 0, 0, QString(), S("kurs_type_kod"));
    MapProperty(c, S("CurrencyID"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("KursTypeID"), 0, 0, QString(), S("kurs_type_id"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("Dat"));
    MapProperty(c, S("Kurs"), 0, 0, QString(), S("Kurs"));
    MapProperty(c, S("KursBase"), 0, 0, QString(), S("kurs_base"));
    MapProperty(c, S("Koef"), 0, 0, QString(), S("Koef"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
}

// Adds the quotes itself, so the statements below must not put their own around it.
QString TSQLpdCurrencyKurs::date(TDateTime Dat) const { return QLatin1Char('\'') + Session()->FormatSQLDate(Dat) + QLatin1Char('\''); }

bool TSQLpdCurrencyKurs::DuplicateExists(int KursTypeKod, TObjectID &ID, TDateTime Dat, TObjectID CurrencyID)
{
    // ID is read here as the record to leave out, and is overwritten only after the run. Grouping
    // by id gives one row with a count for each clashing record, and no row at all when there is
    // none.
    RunSQL(S("select id, count(id) from currency_kurs where dat=") + date(Dat) + S(" and kurs_type_kod=") +
               QString::number(KursTypeKod) + S(" and id <> ") + IDToStr(ID) + S(" and currency_id=") +
               IDToStr(CurrencyID) + S(" group by id"),
           nullptr, S("DuplicateExists"));
    const bool valid = DataSet()->isValid();
    // On return ID names the clashing record, or is 0: called with 12 while record 15 has the same
    // date, type code and currency, it gives true and 15. The caller must keep its own identifier
    // elsewhere. Both values are read before finish closes the result.
    ID = valid ? DataSet()->value(0).toLongLong() : 0;
    const bool found = valid && DataSet()->value(1).toLongLong() != 0;
    DataSet()->finish();
    return found;
}

void TSQLpdCurrencyKurs::ForDat(TDateTime Dat)
{
    // Both forms join each rate to its currency's latest date not after Dat: with rates on 1 and 8
    // May, 5 May gives the row of 1 May, and a currency whose rates are all later is absent. The
    // alias "a" directly follows SelectSQL, which must therefore end with the table name. The
    // latest date is found per currency, not per rate type. The second form also requires the
    // currency's own row to exist.
    if (IsInterBaseSession())
        RunSQL(SelectSQL() + S(" a left outer join kurs_types b on a.kurs_type_id = b.id ") + S(" join ") +
                   S(" (select max(c.dat) dat, c.currency_id from currency_kurs c ") + S(" where c.dat <= ") +
                   date(Dat) + S(" group by c.currency_id) bb ") +
                   S(" on a.dat=bb.dat and a.currency_id=bb.currency_id  ") + S(" where a.dat <= ") + date(Dat),
               nullptr, S("ForDat"));
    else
        RunSQL(SelectSQL() + S(" a , currency b, (SELECT MAX (dat) DATA, currency_id FROM ") +
                   S(" currency_kurs c WHERE dat <= ") + date(Dat) + S(" GROUP BY currency_id) d ") +
                   S(" WHERE a.currency_id = b.currency_id AND b.currency_id = d.currency_id AND ") +
                   S(" a.dat = d.DATA"),
               nullptr, S("ForDat"));
}

void TSQLpdCurrencyKurs::ByPeriod(int KursTypeKod, TDateTime DatBeg, TDateTime DatEnd, TObjectID CurrencyID)
{
    QString sql = SelectSQL() + S(" where currency_id=") + IDToStr(CurrencyID) + S(" and kurs_type_kod=") +
                  QString::number(KursTypeKod);
    // A zero bound is left out, and given bounds are inclusive. With both at zero the whole
    // history of this currency and type code is selected.
    if (DatBeg > 0)
        sql += S(" and dat>=") + date(DatBeg);
    if (DatEnd > 0)
        sql += S(" and dat<=") + date(DatEnd);
    RunSQL(sql, nullptr, S("ByPeriod"));
}

void TSQLpdCurrencyKurs::LastByDat(TObjectID CurrencyID, TDateTime Dat)
{
    // The currency condition sits inside the subquery yet limits the outer rows too: for a row of
    // another currency the subquery matches nothing, its maximum is NULL, and "dat in (NULL)" does
    // not hold. Moving or dropping a.currency_id=… would let other currencies in.
    RunSQL(S("select id id, currency_id, dat, kurs, kurs_base, koef, owner, changetime, kurs_type_id   from "
             "currency_kurs a where dat in     (select max(dat)        from currency_kurs where "
             "currency_id=a.currency_id and a.currency_id=") +
               IDToStr(CurrencyID) + S(" and ") + S("        dat <= ") + date(Dat) + S(")"),
           nullptr, S("LastByDat"));
}

void TSQLpdCurrencyKurs::ByCurrencyTypeDat(TObjectID CurrencyID, TObjectID KursTypeID, TDateTime Dat)
{
    // The date must match exactly; there is no step back to an earlier rate as in LastByDat. The
    // columns are written out, so a change in the mapping does not reach this statement.
    RunSQL(S("select id, currency_id, dat, kurs, kurs_base, koef, owner, changetime, kurs_type_id   from "
             "currency_kurs where dat=") +
               date(Dat) + S(" and kurs_type_id=") + IDToStr(KursTypeID) + S(" and currency_id=") +
               IDToStr(CurrencyID),
           nullptr, S("ByCurrencyTypeDat"));
}

TSQLpdCurrencyKursMonth::TSQLpdCurrencyKursMonth(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdCurrencyKursMonth::staticMetaObject;
    // No table is named for the currency here, unlike in the two mappers above.
    MapProperty(c, S("CurrencyID"), 0, 0, QString(), S("currency_id"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
    MapProperty(c, S("Kurs"), 0, 0, QString(), S("kurs"));
    MapProperty(c, S("KursBase"), 0, 0, QString(), S("kurs_base"));
    MapProperty(c, S("Koef"), 0, 0, QString(), S("koef"));
}
