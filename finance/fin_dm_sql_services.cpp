/*
 * Sets up three reference-book mappers by handing table and key names to the common base and
 * registering the columns each book adds. No queries are written here; the books differ only in
 * their tables and column maps.
 */
#include "fin_dm_sql_services.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmFinUslugi::TdmFinUslugi(TDMSession *Session) : TdmBaseNsi(Session, S("fin_uslugi"), S("fin_uslugi_id"))
{
    const QMetaObject *c = &TpdFinUslugi::staticMetaObject;
    MapProperty(c, S("Name"), 0, 500, QString(), S("name"));
    MapProperty(c, S("EdIzId"), 0, 0, S("EDIZ"), S("ediz_id"));
    MapProperty(c, S("PercentNDS"), 0, 0, QString(), S("percent_nds"));
}

// Beyond name, unit and VAT percentage this book stores a tax percentage and a sum with its
// currency, and its Name is limited to 250 where fin_uslugi allows 500.
TdmScsSpUslugi::TdmScsSpUslugi(TDMSession *Session) : TdmBaseNsi(Session, S("scs_sp_uslugi"), S("scs_sp_uslugi_id"))
{
    const QMetaObject *c = &TpdScsSpUslugi::staticMetaObject;
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("PercentNds"), 0, 0, QString(), S("percent_nds"));
    MapProperty(c, S("PercentTax"), 0, 0, QString(), S("percent_tax"));
    MapProperty(c, S("EdizId"), 0, 0, S("EDIZ"), S("ediz_id"));
    MapProperty(c, S("PSum"), 0, 0, QString(), S("psum"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("currency"), S("currency_id"));
}

TdmFinFoundation::TdmFinFoundation(TDMSession *Session) : TdmBaseNsi(Session, S("fin_foundation"), S("fin_foundation_id"))
{
    MapProperty(&TpdFinFoundation::staticMetaObject, S("Name"), 0, 500, QString(), S("name"));
}
