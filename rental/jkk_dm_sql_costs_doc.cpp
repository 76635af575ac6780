/*
 * Maps the monthly cost documents of a building and the invoices made from them, with the lines of
 * both. The cost-line mapper adds a search for one service on one day. The two document mappers
 * rest on different bases: the cost document on the dated flow document, the invoice on TdmFinDoc,
 * which takes its table and key names through the constructor.
 */
#include "jkk_dm_sql_costs_doc.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(TObjectID ID) { return QString::number(ID); }
} // namespace

TdmJkkCostsDoc::TdmJkkCostsDoc(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    const QMetaObject *c = &TpdJkkCostsDoc::staticMetaObject;
    MapProperty(c, S("DatBeg"), 0, 0, QString(), S("dat_beg"));
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("PsumCurr"), 0, 0, QString(), S("psum_curr"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("JkkBuildingId"), 0, 0, S("JKK_BUILDING"), S("jkk_building_id"));
    // The three penalty terms have the same names in the cost document and in the invoice; the
    // export copies them from one to the other.
    MapProperty(c, S("Fine"), 0, 0, QString(), S("Fine"));
    MapProperty(c, S("FineDat"), 0, 0, QString(), S("fine_dat"));
    MapProperty(c, S("FineMax"), 0, 0, QString(), S("fine_max"));
}

TdmJkkCostsLine::TdmJkkCostsLine(TDMSession *Session)
    : TdmFlowLineDatNum3(Session, S("jkk_costs_doc_id"), S("JKK_COSTS_DOC"))
{
    // The link to the cost document is passed to the base constructor and has no property in this
    // list.
    const QMetaObject *c = &TpdJkkCostsLine::staticMetaObject;
    MapProperty(c, S("FinRabotyId"), 0, 0, S("FIN_RABOTY"), S("fin_raboty_id"));
    MapProperty(c, S("Kol"), 0, 0, QString(), S("Kol"));
    MapProperty(c, S("PsumCurr"), 0, 0, QString(), S("psum_curr"));
    MapProperty(c, S("PercentNds"), 0, 0, QString(), S("percent_nds"));
    MapProperty(c, S("PsumNdsCurr"), 0, 0, QString(), S("psum_nds_curr"));
    MapProperty(c, S("PsumSNdsCurr"), 0, 0, QString(), S("psum_s_nds_curr"));
    MapProperty(c, S("PCost"), 0, 0, QString(), S("PCost"));
}

void TdmJkkCostsLine::OpenForService(TObjectID RabotyID, TDateTime Day, TObjectID CurrencyID, TObjectID BuildingID)
{
    // The day is bound; the document's date is compared by calendar day.
    SetParamDateTime(S("day_from"), Day);
    // The interval is half open: a document dated at any time on the day matches, one at the next
    // midnight does not. Day itself must carry no time; with 12:00 in it the window would run from
    // noon to noon.
    SetParamDateTime(S("day_to"), Day + 1);
    // Building, currency and date belong to the document, the service to the line, hence the
    // subquery. Several lines may fit; the order by id makes the first one the same on each call.
    RunSQL(SelectSQL() + S(" where fin_raboty_id = ") + N(RabotyID) +
               S(" and jkk_costs_doc_id in (select jkk_costs_doc_id from jkk_costs_doc where jkk_building_id = ") +
               N(BuildingID) + S(" and currency_id = ") + N(CurrencyID) +
               S(" and dat >= :day_from and dat < :day_to) order by jkk_costs_line_id"),
           nullptr, S("OpenForService"));
}

TdmJkkAccountCostsDoc::TdmJkkAccountCostsDoc(TDMSession *Session)
    : TdmFinDoc(Session, S("jkk_account_costs_doc"), S("jkk_account_costs_doc_id"))
{
    // Unlike the rent invoice's list, this one has no currency, organisation or contract, although
    // the export sets all three on a cost invoice. The two mappers have different bases.
    const QMetaObject *c = &TpdJkkAccountCostsDoc::staticMetaObject;
    MapProperty(c, S("AccDat"), 0, 0, QString(), S("acc_dat"));
    MapProperty(c, S("JkkBuildingId"), 0, 0, S("JKK_BUILDING"), S("jkk_building_id"));
    MapProperty(c, S("PsumSNdsCurr"), 0, 0, QString(), S("psum_s_nds_curr"));
    // Spelled with a capital ID, as in SetJkkCostsDocID, while the neighbouring names end in Id.
    MapProperty(c, S("JkkCostsDocID"), 0, 0, S("JKK_COSTS_DOC"), S("jkk_costs_doc_id"));
    MapProperty(c, S("Fine"), 0, 0, QString(), S("Fine"));
    MapProperty(c, S("FineDat"), 0, 0, QString(), S("fine_dat"));
    MapProperty(c, S("FineMax"), 0, 0, QString(), S("fine_max"));
}

TdmJkkAccountCostsLine::TdmJkkAccountCostsLine(TDMSession *Session)
    : TdmFlowLineDatNum3(Session, S("jkk_account_costs_doc_id"), S("JKK_ACCOUNT_COSTS_DOC"))
{
    // An invoice line has both a quantity and a number of days, where the cost line has just the
    // quantity.
    const QMetaObject *c = &TpdJkkAccountCostsLine::staticMetaObject;
    MapProperty(c, S("Num"), 0, 250, QString(), S("Num"));
    MapProperty(c, S("FinRabotyId"), 0, 0, S("FIN_RABOTY"), S("fin_raboty_id"));
    MapProperty(c, S("CostCurr"), 0, 0, QString(), S("cost_curr"));
    MapProperty(c, S("Kol"), 0, 0, QString(), S("Kol"));
    MapProperty(c, S("KolDay"), 0, 0, QString(), S("kol_day"));
    MapProperty(c, S("PsumCurr"), 0, 0, QString(), S("psum_curr"));
    MapProperty(c, S("PercentNds"), 0, 0, QString(), S("percent_nds"));
    MapProperty(c, S("PsumNdsCurr"), 0, 0, QString(), S("psum_nds_curr"));
    MapProperty(c, S("PsumSNdsCurr"), 0, 0, QString(), S("psum_s_nds_curr"));
}
