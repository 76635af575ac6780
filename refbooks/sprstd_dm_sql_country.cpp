/*
 * Ties countries and cities to their tables and builds their lookups. Text searches bind an
 * upper-cased value and compare it with the upper-cased column, while identifiers are written into
 * the statement as numbers. ByTaeCalcDoc and SelectByValue fall back to the whole table when they
 * have nothing to narrow it by.
 */
#include "sprstd_dm_sql_country.h"
#include "codepage.h"
#include <QSqlQuery>

namespace {
// Reads the literal as Latin-1, so text outside that set must not be passed through it.
const QString S(const char *t) { return QString::fromLatin1(t); }
} // namespace

TSQLpdCountry::TSQLpdCountry(TDMSession *Session) : TdmBaseNsi(Session, S("country"), S("country_id"))
{
    const QMetaObject *c = &TpdCountry::staticMetaObject;
    MapProperty(c, S("KodDigital"), 0, 3, QString(), S("kod_digital"));
    MapProperty(c, S("KodAlpha3"), 0, 3, QString(), S("kod_alpha3"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("NameFull"), 0, 250, QString(), S("NameFull"));
    MapProperty(c, S("NameLat"), 0, 250, QString(), S("name_lat"));
    MapProperty(c, S("CurrencyID"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("BaseNsiPartOfWorldID"), 0, 0, S("BASE_NSI"), S("base_nsi_part_world_id"));
    MapProperty(c, S("BaseNsiLocationID"), 0, 0, S("BASE_NSI"), S("base_nsi_location_id"));
}

void TSQLpdCountry::SelectByKod(const QString &Kod)
{
    // One parameter serves both columns, so the caller need not say which kind of code it holds:
    // "ru" is matched as "RU", and "643" is matched as digits.
    Params().ParamByName(S("Kod"))->Value = upperWin1251(Kod);
    RunSQL(SelectSQL() + S(" where upper(Kod)=:Kod or upper(kod_digital)=:Kod"), nullptr, S("SelectByKod"));
}

void TSQLpdCountry::SelectByName(const QString &Text)
{
    Params().ParamByName(S("Name"))->Value = upperWin1251(Text);
    RunSQL(SelectSQL() + S(" where upper(name)=:Name"), nullptr, S("SelectByName"));
}

void TSQLpdCountry::ByTaeCalcDoc(TObjectID DocID)
{
    RunSQL(SelectSQL() + S(" where country_id in (select country_id from tae_calc_ano ") +
               S(" where tae_calc_doc_id = ") + IDToStr(DocID) + S(" )"),
           nullptr, S("ByTaeCalcDoc"));
    // RunSQL leaves the result on its first row, so an invalid position means that no row came. A
    // document without countries then gives the full list instead of an empty one.
    if (!DataSet()->isValid())
        RunSQL(SelectSQL(), nullptr, S("ByTaeCalcDoc"));
}

TdmCity::TdmCity(TDMSession *Session) : TdmBaseNsi(Session, S("city"), S("city_id"))
{
    const QMetaObject *c = &TpdCity::staticMetaObject;
    MapProperty(c, S("CodeSim"), 0, 3, QString(), S("code_sim"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("NameLat"), 0, 250, QString(), S("Name_lat"));
    MapProperty(c, S("CountryID"), 0, 0, S("COUNTRY"), S("country_id"));
}

void TdmCity::SelectByValue(const QVariant &Value)
{
    // A null value or text that is not a number converts to 0, and 0 selects all cities; 12 or
    // "12" selects the city with that identifier.
    const TObjectID id = Value.toLongLong();
    RunSQL(id != 0 ? SelectSQL() + S(" where city_id=") + IDToStr(id) : SelectSQL(), nullptr, S("SelectByValue"));
}
