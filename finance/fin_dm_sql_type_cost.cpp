/*
 * Maps the price types and the service prices to their tables. A price row joins a service, a
 * price type and a currency, and OpenByKeys selects by these three IDs together.
 */
#include "fin_dm_sql_type_cost.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(TObjectID ID) { return QString::number(ID); }
} // namespace

TdmFinTypeCost::TdmFinTypeCost(TDMSession *Session) : TdmBaseNsi(Session, S("fin_type_cost"), S("fin_type_cost_id"))
{
    MapProperty(&TpdFinTypeCost::staticMetaObject, S("Name"), 0, 250, QString(), S("name"));
}

TdmFinUslugiCost::TdmFinUslugiCost(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinUslugiCost::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("CostCur"), 0, 0, QString(), S("cost_curr"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("TypeCostId"), 0, 0, S("fin_type_cost"), S("fin_type_cost_id"));
    MapProperty(c, S("UslugiId"), 0, 0, S("fin_uslugi"), S("fin_uslugi_id"));
}

void TdmFinUslugiCost::OpenByKeys(TObjectID CurrencyID, TObjectID TypeCostID, TObjectID UslugiID)
{
    // The three conditions are joined by "and", so a row must match each ID; 0 is compared like
    // any other value and does not mean "any". The IDs are integers written as digits, so no
    // parameters are bound.
    RunSQL(SelectSQL() + S(" where currency_id=") + N(CurrencyID) + S(" and fin_type_cost_id=") + N(TypeCostID) +
               S(" and fin_uslugi_id=") + N(UslugiID),
           nullptr, S("OpenByKeys"));
}
