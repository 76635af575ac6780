/*
 * Ties the account properties of four cash-desk classes to their database columns. Each
 * constructor lets its base mapper set up the common columns first and then adds its own, so the
 * order of construction is also the order of the mappings. Nothing else is overridden here:
 * loading and saving stay with the base mappers.
 */
#include "fin_dm_sql_kassa.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// The kind's columns come after the document's: its currency is read before
// its stored account, which so wins over the currency's default account.
TdmKassaDK::TdmKassaDK(TDMSession *Session) : TdmFinMoneyDoc(Session)
{
    const QMetaObject *c = &TpdKassaDK::staticMetaObject;
    MapProperty(c, S("BalanceArticleId"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("balance_article_id"));
    MapProperty(c, S("BalanceArticleMolId"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("balance_article_mol_id"));
}

TdmKassaDKContract::TdmKassaDKContract(TDMSession *Session) : TdmFinMoneyDocContract(Session)
{
    MapProperty(&TpdKassaDKContract::staticMetaObject, S("BalanceArticleId"), 0, 0, S("FIN_BALANCE_ARTICLE"),
                S("balance_article_id"));
}

TdmAvansReportNew::TdmAvansReportNew(TDMSession *Session) : TdmFinMoneyDoc(Session)
{
    // This property ends in a capital ID, unlike in the other three mappers, and Qt matches
    // property names by case.
    MapProperty(&TpdAvansReportNew::staticMetaObject, S("BalanceArticleID"), 0, 0, S("FIN_BALANCE_ARTICLE"),
                S("balance_article_id"));
}

TdmAvansReportNewContract::TdmAvansReportNewContract(TDMSession *Session) : TdmFinMoneyDocContract(Session)
{
    MapProperty(&TpdAvansReportNewContract::staticMetaObject, S("BalanceArticleId"), 0, 0, S("FIN_BALANCE_ARTICLE"),
                S("balance_article_id"));
}
