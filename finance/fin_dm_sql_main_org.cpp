/*
 * Maps the main_org table to its persistent class and answers one question about it, whether an
 * organisation already has a record there.
 */
#include "fin_dm_sql_main_org.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmMainOrg::TdmMainOrg(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdMainOrg::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("StorageNum"), 0, 4, QString(), S("storage_num"));
    MapProperty(c, S("UseNds"), 0, 1, QString(), S("use_nds"));
    MapProperty(c, S("CurrencyID"), 0, 0, S("currency"), S("currency_id"));
    MapProperty(c, S("TypeMessage"), 0, 1, QString(), S("type_message"));
    MapProperty(c, S("NumPrice"), 0, 32, QString(), S("num_price"));
    MapProperty(c, S("NumPriceOpt"), 0, 32, QString(), S("num_price_opt"));
    MapProperty(c, S("Course"), 0, 0, QString(), S("course"));
    MapProperty(c, S("Dostavka"), 0, 0, QString(), S("dostavka"));
    MapProperty(c, S("UseVed"), 0, 1, QString(), S("use_ved"));
}

// ExceptID is the record being checked, left out so that it does not clash with itself. One
// matching row is enough, so the method only looks whether the query stands on a row and then
// closes it; the result is kept in a variable because finish invalidates the query.
bool TdmMainOrg::OrgTaken(TObjectID OrgID, TObjectID ExceptID)
{
    RunSQL(SelectSQL() + S(" where org_id = ") + QString::number(OrgID) + S(" and main_org_id <> ") +
               QString::number(ExceptID),
           nullptr, S("OrgTaken"));
    const bool taken = DataSet()->isValid();
    DataSet()->finish();
    return taken;
}
