#include "fin_dm_sql_bank_docs.h"

TdmBankDK::TdmBankDK(TDMSession *Session) : TdmFinMoneyDoc(Session)
{
    MapProperty(&TpdBankDK::staticMetaObject, QStringLiteral("BalanceArticleId"), 0, 0,
                QStringLiteral("FIN_BALANCE_ARTICLE"), QStringLiteral("balance_article_id"));
}

TdmBankDKContract::TdmBankDKContract(TDMSession *Session) : TdmFinMoneyDocContract(Session)
{
    MapProperty(&TpdBankDKContract::staticMetaObject, QStringLiteral("BalanceArticleId"), 0, 0,
                QStringLiteral("FIN_BALANCE_ARTICLE"), QStringLiteral("balance_article_id"));
}
