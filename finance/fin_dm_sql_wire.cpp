/*
 * Maps the analytics tree and adds the five analytics references to the account mapper it inherits
 * from. Both classes do their work in the constructor; the account mapper keeps the columns its
 * base has mapped.
 */
#include "fin_dm_sql_wire.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmWireNsi::TdmWireNsi(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdWireNsi::staticMetaObject;
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("ParentId"), 0, 0, QString(), S("parent_id"));
    MapProperty(c, S("Kod"), 0, 250, QString(), S("Kod"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("IdIn"), 0, 0, QString(), S("id_in"));
    MapProperty(c, S("LinkID"), 0, 0, QString(), S("link_id"));
    MapProperty(c, S("NotActive"), 0, 0, QString(), S("not_active"));
    MapProperty(c, S("TableName"), 0, 250, QString(), S("table_name"));
}

TdmWireBalanceArticle::TdmWireBalanceArticle(TDMSession *Session) : TSQLBalanceArticle(Session)
{
    const QMetaObject *c = &TpdWireBalanceArticle::staticMetaObject;
    // The column name comes from the property name: "An1ID" is cut to "An1", lowered to "an1" and
    // becomes "an1_id". A property added here must follow the same pattern.
    for (const char *p : {"An1ID", "An2ID", "An3ID", "An4ID", "An5ID"})
        MapProperty(c, S(p), 0, 0, QString(), QString::fromLatin1(p).left(3).toLower() + S("_id"));
}
