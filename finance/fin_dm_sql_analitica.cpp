/*
 * Lets two similar books share one base: the base constructor maps the common name and type
 * columns onto whichever class it is handed, and each subclass supplies its own table, key and
 * meta-object.
 */
#include "fin_dm_sql_analitica.h"
#include "codepage.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmFinAnalyticBook::TdmFinAnalyticBook(TDMSession *Session, const QString &Table, const QString &KeyField,
                                       const QMetaObject *Class)
    : TdmBaseNsi(Session, Table, KeyField)
{
    MapProperty(Class, S("Name"), 0, 250, QString(), S("name"));
    MapProperty(Class, S("Ftype"), 0, 250, QString(), S("ftype"));
}

void TdmFinAnalyticBook::SelectByName(const QString &Name)
{
    // The statement compares with upper(name), so the value must be uppercased too: "Rent" is
    // bound as "RENT". It has to be set before RunSQL runs the statement.
    Params().ParamByName(S("name"))->Value = upperWin1251(Name);
    RunSQL(SelectSQL() + S(" where upper(name) = :name"), nullptr, S("SelectByName"));
}

TdmFinAnalitica::TdmFinAnalitica(TDMSession *Session)
    : TdmFinAnalyticBook(Session, S("fin_analitica"), S("fin_analitica_id"), &TpdFinAnalitica::staticMetaObject)
{
}

TdmFinAnalytics::TdmFinAnalytics(TDMSession *Session)
    : TdmFinAnalyticBook(Session, S("fin_analytics"), S("fin_analytics_id"), &TpdFinAnalytics::staticMetaObject)
{
    MapProperty(&TpdFinAnalytics::staticMetaObject, S("FinArticleID"), 0, 0, S("fin_article"), S("fin_article_id"));
}
