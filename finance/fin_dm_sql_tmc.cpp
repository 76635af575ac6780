/*
 * Maps the goods book onto the shared tree-book base and adds a lookup by number.
 */
#include "fin_dm_sql_tmc.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmTmc::TdmTmc(TDMSession *Session) : TdmFinTreeBook(Session, false)
{
    const QMetaObject *c = &TpdTmc::staticMetaObject;
    MapProperty(c, S("Num"), 0, 250, QString(), S("num"));
    MapProperty(c, S("ShortName"), 0, 250, QString(), S("short_name"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("name"));
    MapProperty(c, S("TypeZap"), 0, 0, QString(), S("type_zap"));
    MapProperty(c, S("EdizId"), 0, 0, QString(), S("ediz_id"));
    MapProperty(c, S("ParentId"), 0, 0, QString(), S("parent_id"));
    MapProperty(c, S("BalanceArticleID"), 0, 0, QString(), S("article_id"));
    MapProperty(c, S("AverageCost"), 0, 1, QString(), S("average_cost"));
}

// The number is bound as a parameter and compared exactly, case included, unlike the base's lookup
// by code. Folders are not excluded, so a folder with this number is found too.
void TdmTmc::SelectByNum(const QString &Num)
{
    Params().ParamByName(S("num"))->Value = Num;
    RunSQL(SelectSQL() + S(" where num = :num"), nullptr, S("SelectByNum"));
}
