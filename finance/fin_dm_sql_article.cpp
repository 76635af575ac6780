/*
 * Maps finance articles to their table and opens filtered lists of them. The constructor ties the
 * stored columns to properties; ReadRow lets the base fill those and then adds report values when
 * the current statement returned them, so one row class serves both plain and report queries.
 */
#include "fin_dm_sql_article.h"
#include <QSqlRecord>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TSQLArticle::TSQLArticle(TDMSession *Session) : TdmFinTreeBook(Session, true)
{
    const QMetaObject *c = &TpdArticle::staticMetaObject;
    MapProperty(c, S("ParentId"), 0, 0, S("FIN_ARTICLE"), S("parent_id"));
    MapProperty(c, S("TypeZap"), 0, 0, QString(), S("type_zap"));
    MapProperty(c, S("Kod"), 0, 50, QString(), S("kod"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("name"));
    MapProperty(c, S("ShortName"), 0, 50, QString(), S("short_name"));
    MapProperty(c, S("Sign"), 0, 0, QString(), S("znak"));
    // The chart of accounts joins its accounts through this column; no key,
    // since the chart's table comes with another class.
    MapProperty(c, S("BalanceArticleId"), 0, 0, QString(), S("balance_article_id"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
}

void TSQLArticle::ReadRow(TPDObject *Obj)
{
    TSQLObject3::ReadRow(Obj);
    if (!Reading())
        return;
    // The cast is unchecked, so an object read through this mapper must be a TpdArticle.
    auto *a = static_cast<TpdArticle *>(Obj);
    const QSqlRecord r = DataSet()->record();
    // QSqlRecord::indexOf ignores case and gives -1 for an absent column; a property whose column
    // is absent is not set here, so it is not zeroed.
    auto has = [&r](const char *Column) { return r.indexOf(QLatin1String(Column)) >= 0; };
    if (has("SumBank"))
        a->SetSumBank(FieldAsFloat(S("SumBank")));
    if (has("SumKassa"))
        a->SetSumKassa(FieldAsFloat(S("SumKassa")));
    if (has("dat"))
        a->SetDat(FieldAsDateTime(S("dat")));
    if (has("rem"))
        a->SetRem(FieldAsString(S("rem")));
    if (has("BankRaccID"))
        a->SetBankRaccID(FieldAsID(S("BankRaccID")));
    if (has("MolID"))
        a->SetMolID(FieldAsID(S("MolID")));
    if (has("DocNum"))
        a->SetDocNum(FieldAsFloat(S("DocNum")));
    if (has("DocDat"))
        a->SetDocDat(FieldAsDateTime(S("DocDat")));
    if (has("DocProcessName"))
        a->SetDocProcessName(FieldAsString(S("DocProcessName")));
}

void TSQLArticle::SelectNotInBudgetService()
{
    // The inner null test matters: a single null in a "not in" list makes the comparison unknown
    // for the articles that are not in the list, and the query would return nothing.
    RunSQL(SelectSQL() + S(" where fin_article_id not in (select fin_article_id ") +
               S(" from fin_budget_article_service where fin_article_id is not null)"),
           nullptr, S("SelectNotInBudgetService"));
}

void TSQLArticle::SelectIncomeByParent(TObjectID ParentID)
{
    // Takes direct children only; deeper levels of the tree are not walked.
    RunSQL(SelectSQL() + S(" where parent_id = ") + QString::number(ParentID) + S(" and znak = 1  order by kod "), nullptr,
           S("SelectIncomeByParent"));
}
