/*
 * Maps a tree book whose rows refer to their parent in the same book; reading and searching are
 * left to the base class.
 */
#include "fin_dm_sql_raboty.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TSQLRaboty::TSQLRaboty(TDMSession *Session) : TdmFinTreeBook(Session, true)
{
    const QMetaObject *c = &TpdRaboty::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("Kod"), 0, 20, QString(), S("kod"));
    MapProperty(c, S("TypeZap"), 0, 18, QString(), S("type_zap"));
    // The property and its column differ in name: Sign is stored as znak.
    MapProperty(c, S("Sign"), 0, 18, QString(), S("znak"));
    MapProperty(c, S("ShortName"), 0, 20, QString(), S("short_name"));
    MapProperty(c, S("EDIZID"), 0, 0, S("EDIZ"), S("ediz_id"));
    MapProperty(c, S("ParentId"), 0, 0, S("FIN_RABOTY"), S("parent_id"));
}
