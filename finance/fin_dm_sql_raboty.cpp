#include "fin_dm_sql_raboty.h"
#include "codepage.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
QString orTrue(const QString &Filter) { return Filter.isEmpty() ? S("0=0") : QLatin1Char('(') + Filter + QLatin1Char(')'); }
} // namespace

TSQLRaboty::TSQLRaboty(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdRaboty::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("Kod"), 0, 20, QString(), S("kod"));
    MapProperty(c, S("TypeZap"), 0, 18, QString(), S("type_zap"));
    MapProperty(c, S("Sign"), 0, 18, QString(), S("znak"));
    MapProperty(c, S("ShortName"), 0, 20, QString(), S("short_name"));
    MapProperty(c, S("EDIZID"), 0, 0, S("EDIZ"), S("ediz_id"));
    MapProperty(c, S("ParentId"), 0, 0, S("FIN_RABOTY"), S("parent_id"));
}

void TSQLRaboty::SelectByKod(const QString &Kod)
{
    Params().ParamByName(S("kod"))->Value = upperWin1251(Kod);
    RunSQL(SelectSQL() + S(" where upper(kod) = :kod and coalesce(type_zap, 0) = 0"), nullptr, S("SelectByKod"));
}

void TSQLRaboty::SelectChildren(const QString &Filter, TObjectID ParentID)
{
    const QString parent = ParentID != 0 ? S("parent_id = ") + QString::number(ParentID) : S("parent_id is null");
    RunSQL(SelectSQL() + S(" where ") + parent + S(" and ") + orTrue(Filter) + S("  order by kod "), nullptr,
           S("SelectChildren"));
}

void TSQLRaboty::SelectFolders(const QString &Filter)
{
    RunSQL(SelectSQL() + S(" where type_zap = 1 and ") + orTrue(Filter), nullptr, S("SelectFolders"));
}
