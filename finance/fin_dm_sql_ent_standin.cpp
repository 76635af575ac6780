/*
 * Records, constructor by constructor, which column holds each property of the discounts, works,
 * price lists and orders. Mappers built on TdmBaseNsi hand their table and key to that base, while
 * the others name them in header overrides. Properties are given as strings beside the class's
 * meta-object, so the compiler does not catch a misspelt or renamed one. No query is run here; the
 * maps only prepare what the base classes use.
 */
#include "fin_dm_sql_ent_standin.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// Shared by the organisation discount and the discount reference, the two mappers here that stand
// directly on TSQLObject3.
void mapOwner(TSQLObject3 *Mapper, const QMetaObject *Class)
{
    Mapper->MapProperty(Class, S("Owner"), 0, 32, QString(), S("owner"));
    Mapper->MapProperty(Class, S("ChangeTime"), 0, 0, QString(), S("changetime"));
}
} // namespace

TdmFinDiscountType::TdmFinDiscountType(TDMSession *Session)
    : TdmBaseNsi(Session, S("fin_discount_type"), S("fin_discount_type_id"))
{
    const QMetaObject *c = &TpdFinDiscountType::staticMetaObject;
    MapProperty(c, S("Description"), 0, 250, QString(), S("Description"));
    // The dotted name reaches into the DiscountType member: the column holds that member's
    // ValueIndex, not the member itself.
    MapProperty(c, S("DiscountType.ValueIndex"), 0, 1, QString(), S("discount_type"));
    MapProperty(c, S("Percent"), 0, 0, QString(), S("Percent"));
    MapProperty(c, S("PSum"), 0, 0, QString(), S("PSum"));
    // The fifth argument names the table an id points to; plain values such as the percent above
    // pass an empty string.
    MapProperty(c, S("OrgTreeId"), 0, 0, S("ORG_TREE"), S("org_tree_id"));
}

TdmFinEntTypeRaboty::TdmFinEntTypeRaboty(TDMSession *Session)
    : TdmBaseNsi(Session, S("fin_ent_type_raboty"), S("fin_ent_type_raboty_id"))
{
    const QMetaObject *c = &TpdFinEntTypeRaboty::staticMetaObject;
    MapProperty(c, S("Name"), 0, 500, QString(), S("name"));
    // Links the type of work to its discount type; the two discounts and the extra below are
    // columns of the type's own row.
    MapProperty(c, S("FinDiscountTypeId"), 0, 0, S("FIN_DISCOUNT_TYPE"), S("fin_discount_type_id"));
    MapProperty(c, S("Discount1"), 0, 0, QString(), S("discount_1"));
    MapProperty(c, S("Discount2"), 0, 0, QString(), S("discount_2"));
    MapProperty(c, S("Extra"), 0, 0, QString(), S("Extra"));
}

TdmFinEntRaboty::TdmFinEntRaboty(TDMSession *Session) : TdmBaseNsi(Session, S("fin_ent_raboty"), S("fin_ent_raboty_id"))
{
    const QMetaObject *c = &TpdFinEntRaboty::staticMetaObject;
    MapProperty(c, S("EdizId"), 0, 0, S("EDIZ"), S("ediz_id"));
    MapProperty(c, S("ShortName"), 0, 250, QString(), S("short_name"));
    MapProperty(c, S("Name"), 0, 500, QString(), S("name"));
    MapProperty(c, S("IsReg"), 0, 1, QString(), S("is_reg"));
    // Together with the mapping of the work type this forms a chain: a work leads to its type by
    // fin_ent_type_raboty_id, and the type to a discount type by fin_discount_type_id.
    MapProperty(c, S("FinEntTypeRabotyId"), 0, 0, S("FIN_ENT_TYPE_RABOTY"), S("fin_ent_type_raboty_id"));
}

// Only the start date and the department are mapped here; the rest of the document is left to the
// dated document base.
TdmFinEntPriceDoc::TdmFinEntPriceDoc(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    const QMetaObject *c = &TpdFinEntPriceDoc::staticMetaObject;
    MapProperty(c, S("DatBeg"), 0, 0, QString(), S("dat_beg"));
    MapProperty(c, S("PdrId"), 0, 0, S("PDR"), S("pdr_id"));
}

// The line base receives the link column and the table of the owning price list, so the link is
// not mapped again in the body.
TdmFinEntPriceLine::TdmFinEntPriceLine(TDMSession *Session)
    : TdmFlowLineDatNum3(Session, S("fin_ent_price_doc_id"), S("FIN_ENT_PRICE_DOC"))
{
    const QMetaObject *c = &TpdFinEntPriceLine::staticMetaObject;
    MapProperty(c, S("FinEntRabotyId"), 0, 0, S("FIN_ENT_RABOTY"), S("fin_ent_raboty_id"));
    MapProperty(c, S("CostNde"), 0, 0, QString(), S("cost_nde"));
    MapProperty(c, S("PercentNds"), 0, 0, QString(), S("percent_nds"));
    MapProperty(c, S("PsumNds"), 0, 0, QString(), S("psum_nds"));
}

// A row carries its own percent, monthly sum and coefficient beside the link to a discount type,
// so both ways of describing a discount can stand in one record.
TdmFinEntOrgDiscount::TdmFinEntOrgDiscount(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinEntOrgDiscount::staticMetaObject;
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("Percent"), 0, 0, QString(), S("Percent"));
    MapProperty(c, S("PsumMonth"), 0, 0, QString(), S("psum_month"));
    MapProperty(c, S("FinDiscountTypeId"), 0, 0, S("FIN_DISCOUNT_TYPE"), S("fin_discount_type_id"));
    MapProperty(c, S("Coefficient"), 0, 0, QString(), S("Coefficient"));
    MapProperty(c, S("OrgTreeId"), 0, 0, S("ORG_TREE"), S("org_tree_id"));
    // The property is an index, and the index itself is what goes to is_active.
    MapProperty(c, S("IsActiveIndex"), 0, 1, QString(), S("is_active"));
    MapProperty(c, S("DatBeg"), 0, 0, QString(), S("dat_beg"));
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    mapOwner(this, c);
}

// Each row joins one discount type to one work and keeps Kol for that pair, so both ids name their
// tables.
TdmFinEntDiscountRef::TdmFinEntDiscountRef(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinEntDiscountRef::staticMetaObject;
    MapProperty(c, S("FinDiscountTypeId"), 0, 0, S("FIN_DISCOUNT_TYPE"), S("fin_discount_type_id"));
    MapProperty(c, S("FinEntRabotyId"), 0, 0, S("FIN_ENT_RABOTY"), S("fin_ent_raboty_id"));
    MapProperty(c, S("Kol"), 0, 0, QString(), S("Kol"));
    mapOwner(this, c);
}

TdmFinOrder::TdmFinOrder(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    const QMetaObject *c = &TpdFinOrder::staticMetaObject;
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    MapProperty(c, S("DatSettling"), 0, 0, QString(), S("dat_settling"));
    // The organisation, employee and contract ids name no table, unlike PdrId at the end, so this
    // map alone does not tell where they point.
    MapProperty(c, S("OrgID"), 0, 0, QString(), S("org_id"));
    MapProperty(c, S("EmployesID"), 0, 0, QString(), S("employes_id"));
    MapProperty(c, S("ContractID"), 0, 0, QString(), S("contract_id"));
    MapProperty(c, S("Folder"), 0, 250, QString(), S("Folder"));
    MapProperty(c, S("Rem"), 0, 2000, QString(), S("rem"));
    MapProperty(c, S("Discount"), 0, 0, QString(), S("Discount"));
    MapProperty(c, S("PSumPrice"), 0, 0, QString(), S("psum_price"));
    MapProperty(c, S("PSumDiscount"), 0, 0, QString(), S("psum_discount"));
    MapProperty(c, S("PSumOpl"), 0, 0, QString(), S("psum_opl"));
    // This sum and the one ending in Calc go to separate columns. Keep the pairs matched, for a
    // swap would still compile.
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
