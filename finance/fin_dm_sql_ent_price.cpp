/*
 * Maps price lists, their lines and the current prices to columns, and picks them by date. The
 * constructors fill the maps; each query method then adds its own where clause to SelectSQL().
 * IsLatestPriceDoc closes its result itself, while the two Open methods return with theirs open
 * for the caller to read.
 */
#include "fin_dm_sql_ent_price.h"
#include "fin_dm_sql_ent_works.h"
#include <QSqlQuery>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The line and the current price keep these five amounts in columns of the same names, so a change
// here reaches both mappers.
void mapVat(TSQLObject3 *Mapper, const QMetaObject *Class)
{
    Mapper->MapProperty(Class, S("CostNde"), 0, 0, QString(), S("cost_nde"));
    Mapper->MapProperty(Class, S("PercentNds"), 0, 0, QString(), S("percent_nds"));
    Mapper->MapProperty(Class, S("PsumNds"), 0, 0, QString(), S("psum_nds"));
    Mapper->MapProperty(Class, S("PsumCurrSprecl"), 0, 0, QString(), S("psum_curr_sprecl"));
    Mapper->MapProperty(Class, S("CostCurr"), 0, 0, QString(), S("cost_curr"));
}
} // namespace

TdmFinEntPriceDoc::TdmFinEntPriceDoc(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    const QMetaObject *c = &TpdFinEntPriceDoc::staticMetaObject;
    MapProperty(c, S("DatBeg"), 0, 0, QString(), S("dat_beg"));
    MapProperty(c, S("PdrId"), 0, 0, S("PDR"), S("pdr_id"));
}

// Looks for a list of the same department with a strictly later dat_beg and returns true when
// there is none. With lists of 1 March and 5 March in one department, the first gives false and
// the second true; two lists of the same day do not outdate each other. An unknown ID also gives
// true, because its null date matches no row.
bool TdmFinEntPriceDoc::IsLatestPriceDoc(TObjectID ID)
{
    // Each department's prices are its own: only its later lists count.
    const QString id = QString::number(ID);
    // The coalesce lets lists without a department be compared with one another, since in SQL null
    // = null is not true.
    RunSQL(SelectSQL() + S(" where dat_beg > (select dat_beg from fin_ent_price_doc where fin_ent_price_doc_id=") + id +
               S(") and coalesce(pdr_id, 0) = (select coalesce(pdr_id, 0) from fin_ent_price_doc where "
                 "fin_ent_price_doc_id=") +
               id + S(")"),
           nullptr, S("IsLatestPriceDoc"));
    // The position has to be read before finish(), which takes the query off its record.
    const bool later = DataSet()->isValid();
    DataSet()->finish();
    return !later;
}

// Lists that began on Date or earlier come newest first, so the answer is the first row and older
// lists follow it. The department is not part of the condition.
void TdmFinEntPriceDoc::OpenLatestOnDate(TDateTime Date)
{
    SetParamDateTime(S("dat_beg"), Date);
    RunSQL(SelectSQL() + S(" where dat_beg <= :dat_beg order by dat_beg desc"), nullptr, S("OpenLatestOnDate"));
}

TdmFinEntPriceLine::TdmFinEntPriceLine(TDMSession *Session)
    : TdmFlowLineDatNum3(Session, S("fin_ent_price_doc_id"), S("FIN_ENT_PRICE_DOC"))
{
    const QMetaObject *c = &TpdFinEntPriceLine::staticMetaObject;
    MapProperty(c, S("FinEntRabotyId"), 0, 0, S("FIN_ENT_RABOTY"), S("fin_ent_raboty_id"));
    mapVat(this, c);
}

TdmFinEntPrice::TdmFinEntPrice(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinEntPrice::staticMetaObject;
    MapEntStamps(this, c);
    MapProperty(c, S("FinEntRabotyId"), 0, 0, S("FIN_ENT_RABOTY"), S("fin_ent_raboty_id"));
    MapProperty(c, S("EdizId"), 0, 0, S("EDIZ"), S("ediz_id"));
    mapVat(this, c);
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    MapProperty(c, S("PdrId"), 0, 0, S("PDR"), S("pdr_id"));
}

// Selects the work's prices whose dat_end is Date or later; a null dat_end fails the comparison.
// No order is requested, so callers cannot count on one.
void TdmFinEntPrice::OpenByRabotyDate(TObjectID RabotyID, TDateTime Date)
{
    SetParamDateTime(S("dat_end"), Date);
    RunSQL(SelectSQL() + S(" where fin_ent_raboty_id=") + QString::number(RabotyID) + S(" and dat_end >= :dat_end"),
           nullptr, S("OpenByRabotyDate"));
}
