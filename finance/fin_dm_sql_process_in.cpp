/*
 * Adds calculation type and article links to the process mapping, which the base constructor has
 * set up by then.
 */
#include "fin_dm_sql_process_in.h"

TSQLpdFinProcessIn::TSQLpdFinProcessIn(TDMSession *Session) : TSQLpdProcessIn(Session)
{
    const QMetaObject *c = &TpdFinProcessIn::staticMetaObject;
    MapProperty(c, QStringLiteral("TypeCalcId"), 0, 0, QStringLiteral("FIN_TYPE_CALC"), QStringLiteral("type_calc_id"));
    MapProperty(c, QStringLiteral("ArticleID"), 0, 0, QStringLiteral("FIN_ARTICLE"), QStringLiteral("fin_article_id"));
}
