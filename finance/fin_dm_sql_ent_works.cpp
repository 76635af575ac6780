/*
 * Describes to the base mappers how works, work types, price types and discounts are stored. Each
 * constructor takes the static meta-object of its data class and pairs property names with
 * columns. The directory mappers give table and key to TdmBaseNsi; the two discount mappers name
 * them in the header and add the stamps through MapEntStamps.
 */
#include "fin_dm_sql_ent_works.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// Has external linkage because the current-price mapper calls it too. The class passed in must
// have both the Owner and ChangeTime properties.
void MapEntStamps(TSQLObject3 *Mapper, const QMetaObject *Class)
{
    Mapper->MapProperty(Class, S("Owner"), 0, 32, QString(), S("owner"));
    Mapper->MapProperty(Class, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
}

TdmFinEntTypeRaboty::TdmFinEntTypeRaboty(TDMSession *Session)
    : TdmBaseNsi(Session, S("fin_ent_type_raboty"), S("fin_ent_type_raboty_id"))
{
    const QMetaObject *c = &TpdFinEntTypeRaboty::staticMetaObject;
    MapProperty(c, S("Kod"), 0, 250, QString(), S("Kod"));
    MapProperty(c, S("Name"), 0, 500, QString(), S("name"));
    // Passed without a table name, so the column is mapped as a plain value here, whereas
    // TdmFinEntDiscountRef names FIN_DISCOUNT_TYPE for the same column.
    MapProperty(c, S("FinDiscountTypeId"), 0, 0, QString(), S("fin_discount_type_id"));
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
    // Leads from the work to its type, whose row holds the discount type and the discounts.
    MapProperty(c, S("FinEntTypeRabotyId"), 0, 0, S("FIN_ENT_TYPE_RABOTY"), S("fin_ent_type_raboty_id"));
    MapProperty(c, S("Kod"), 0, 250, QString(), S("Kod"));
}

// The class name differs from what it maps: the data class is TpdFinEntTypeCost and the table
// fin_ent_type_cost.
TdmTovTypeCost::TdmTovTypeCost(TDMSession *Session) : TdmBaseNsi(Session, S("fin_ent_type_cost"), S("fin_ent_type_cost_id"))
{
    const QMetaObject *c = &TpdFinEntTypeCost::staticMetaObject;
    // The kind of price is kept as an index, so reordering the values behind TypeCostIndex would
    // change the meaning of stored rows.
    MapProperty(c, S("TypeCostIndex"), 0, 1, QString(), S("type_cost"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("PercentUp"), 2, 4, QString(), S("percent_up"));
    MapProperty(c, S("IsBase"), 0, 1, QString(), S("is_base"));
    MapProperty(c, S("OrgTreeId"), 0, 0, S("org_tree"), S("org_tree_id"));
    MapProperty(c, S("RoundTo"), 0, 0, QString(), S("round_to"));
    MapProperty(c, S("Kod"), 0, 50, QString(), S("kod"));
}

TdmFinEntOrgDiscount::TdmFinEntOrgDiscount(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinEntOrgDiscount::staticMetaObject;
    // This class stands on TSQLObject3 and not on the directory base, so the stamps are added
    // explicitly.
    MapEntStamps(this, c);
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("Percent"), 0, 0, QString(), S("Percent"));
    MapProperty(c, S("PsumMonth"), 0, 0, QString(), S("psum_month"));
    MapProperty(c, S("FinDiscountTypeId"), 0, 0, QString(), S("fin_discount_type_id"));
    MapProperty(c, S("Coefficient"), 0, 0, QString(), S("Coefficient"));
    MapProperty(c, S("OrgTreeId"), 0, 0, S("org_tree"), S("org_tree_id"));
    // The index is stored as it is; this map turns nothing into a yes or no.
    MapProperty(c, S("IsActiveIndex"), 0, 0, QString(), S("is_active"));
    MapProperty(c, S("DatBeg"), 0, 0, QString(), S("dat_beg"));
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
}

TdmFinEntDiscountRef::TdmFinEntDiscountRef(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinEntDiscountRef::staticMetaObject;
    MapEntStamps(this, c);
    MapProperty(c, S("FinDiscountTypeId"), 0, 0, S("FIN_DISCOUNT_TYPE"), S("fin_discount_type_id"));
    MapProperty(c, S("FinEntRabotyId"), 0, 0, S("FIN_ENT_RABOTY"), S("fin_ent_raboty_id"));
    // Kol belongs to the pair of discount type and work above, not to either of them alone.
    MapProperty(c, S("Kol"), 0, 0, QString(), S("Kol"));
}
