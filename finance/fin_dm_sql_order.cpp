/*
 * Maps the order's own columns on top of the base document mapping and adds no queries of its own.
 */
#include "fin_dm_sql_order.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// The base constructor runs first, so this list holds just what an order adds to a dated, numbered
// document. PdrId is the one link that names a target class; OrgID, EmployesID, ContractID and
// MemberID are registered without one. The planned day and PlanTime are separate columns, the
// latter a text of its own. PSumForDiscount and PSumForDiscountCalc also have a column each, so
// neither can stand in for the other.
TdmFinOrder::TdmFinOrder(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    const QMetaObject *c = &TpdFinOrder::staticMetaObject;
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    MapProperty(c, S("DatSettling"), 0, 0, QString(), S("dat_settling"));
    MapProperty(c, S("OrgID"), 0, 0, QString(), S("org_id"));
    MapProperty(c, S("EmployesID"), 0, 0, QString(), S("employes_id"));
    MapProperty(c, S("ContractID"), 0, 0, QString(), S("contract_id"));
    MapProperty(c, S("Folder"), 0, 250, QString(), S("Folder"));
    MapProperty(c, S("Rem"), 0, 2000, QString(), S("rem"));
    MapProperty(c, S("Discount"), 0, 0, QString(), S("Discount"));
    MapProperty(c, S("PSumPrice"), 0, 0, QString(), S("psum_price"));
    MapProperty(c, S("PSumDiscount"), 0, 0, QString(), S("psum_discount"));
    MapProperty(c, S("PSumOpl"), 0, 0, QString(), S("psum_opl"));
    MapProperty(c, S("PSumForDiscount"), 0, 0, QString(), S("psum_for_discount"));
    MapProperty(c, S("PSumForDiscountCalc"), 0, 0, QString(), S("psum_for_discount_calc"));
    MapProperty(c, S("X"), 0, 0, QString(), S("X"));
    MapProperty(c, S("PSumPaid"), 0, 0, QString(), S("psum_paid"));
    MapProperty(c, S("ClientName"), 0, 250, QString(), S("client_name"));
    MapProperty(c, S("ClientPhone"), 0, 250, QString(), S("client_phone"));
    MapProperty(c, S("MemberID"), 0, 0, QString(), S("member_id"));
    MapProperty(c, S("DatPlan"), 0, 0, QString(), S("dat_plan"));
    MapProperty(c, S("DatFakt"), 0, 0, QString(), S("dat_fakt"));
    MapProperty(c, S("PlanTime"), 0, 250, QString(), S("plan_time"));
    MapProperty(c, S("PdrId"), 0, 0, S("PDR"), S("pdr_id"));
}
