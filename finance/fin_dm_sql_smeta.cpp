/*
 * Maps the yearly expense estimates and finds them by year, article and currency. The Open methods
 * extend the mapped select and run it on the object, whereas ExistsOther and MaxYear only return
 * an answer.
 */
#include "fin_dm_sql_smeta.h"
#include "fin_sql_lists.h"
#include "flow_dm_sql_doc.h"
#include <QSqlQuery>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(qint64 Value) { return QString::number(Value); }
} // namespace

TdmFinSmeta::TdmFinSmeta(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinSmeta::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("FinArticleId"), 0, 0, S("FIN_ARTICLE"), S("fin_article_id"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    // The property Year lives in the column years, which is why the conditions below are written
    // against years.
    MapProperty(c, S("Year"), 0, 9, QString(), S("years"));
    MapProperty(c, S("PSum1"), 0, 0, QString(), S("p_sum1"));
    MapProperty(c, S("PSum2"), 0, 0, QString(), S("p_sum2"));
    MapProperty(c, S("PSum3"), 0, 0, QString(), S("p_sum3"));
    MapProperty(c, S("PSum4"), 0, 0, QString(), S("p_sum4"));
}

void TdmFinSmeta::OpenByYear(int Year) { RunSQL(SelectSQL() + S(" where years = ") + N(Year), nullptr, S("OpenByYear")); }

void TdmFinSmeta::OpenByYearAndArticle(int Year, TObjectID ArticleID)
{
    RunSQL(SelectSQL() + S(" where years = ") + N(Year) + S(" and fin_article_id = ") + N(ArticleID), nullptr,
           S("OpenByYearAndArticle"));
}

// Leaving out OwnID keeps an estimate from being reported as a duplicate of itself while it is
// edited.
bool TdmFinSmeta::ExistsOther(int Year, TObjectID ArticleID, TObjectID CurrencyID, TObjectID OwnID)
{
    return SQLRowExists(this,
                        SelectSQL() + S(" where years = ") + N(Year) + S(" and fin_article_id = ") + N(ArticleID) +
                            S(" and currency_id = ") + N(CurrencyID) + S(" and smetal_id <> ") + N(OwnID),
                        TSQLParams(), S("ExistsOther"));
}

// An empty article list adds no condition and so opens the whole year, not nothing. Tail is joined
// to the statement as it stands and, with an empty list, comes right after the year's digits, so
// it has to bring its own leading space.
void TdmFinSmeta::OpenByYearArticles(int Year, const QList<TObjectID> &ArticleIDs, const QString &Tail)
{
    QString sql = SelectSQL() + S(" where years = ") + N(Year);
    if (!ArticleIDs.isEmpty())
        sql += S(" and ") + IDListCondition(S("fin_article_id"), ArticleIDs, true) + S(" ");
    RunSQL(sql + Tail, nullptr, S("OpenByYearArticles"));
}

// With no estimates, max gives one row holding null, which toInt turns into 0; callers should read
// 0 as no year found.
int TdmFinSmeta::MaxYear()
{
    TSQLSession *s = SQLSession();
    s->CheckTransaction();
    const QString sql = S("select max(years) from fin_smeta");
    NotifySQLMonitor(s, sql, S("MaxYear"), nullptr);
    std::unique_ptr<QSqlQuery> q(s->CreateQuery());
    int year = 0;
    try {
        s->ExecSQL(q.get(), sql, nullptr, nullptr);
        year = q->isValid() ? q->value(0).toInt() : 0;
    } catch (...) {
        s->ReleaseQuery(q.release());
        throw;
    }
    q->finish();
    s->ReleaseQuery(q.release());
    return year;
}
