/*
 * Ties the discount type properties to the columns of fin_discount_type, whose name and key go to
 * the base constructor.
 */
#include "fin_dm_sql_discount_type.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmFinDiscountType::TdmFinDiscountType(TDMSession *Session)
    : TdmBaseNsi(Session, S("fin_discount_type"), S("fin_discount_type_id"))
{
    const QMetaObject *c = &TpdFinDiscountType::staticMetaObject;
    MapProperty(c, S("Description"), 0, 250, QString(), S("Description"));
    // Stored in discount_type, which is not the row's key; that is fin_discount_type_id.
    MapProperty(c, S("DiscountTypeIndex"), 0, 0, QString(), S("discount_type"));
    MapProperty(c, S("Percent"), 0, 0, QString(), S("Percent"));
    MapProperty(c, S("PSum"), 0, 0, QString(), S("PSum"));
    MapProperty(c, S("OrgTreeId"), 0, 0, S("org_tree"), S("org_tree_id"));
}
