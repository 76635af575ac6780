/*
 * Adds an account column to a document mapper and to a line mapper, and gives statement lines a
 * lookup by money-control record. The line mapper with the account column inherits that lookup.
 */
#include "fin_dm_sql_bank_docs.h"

TdmBankDK::TdmBankDK(TDMSession *Session) : TdmFinMoneyDoc(Session)
{
    MapProperty(&TpdBankDK::staticMetaObject, QStringLiteral("BalanceArticleId"), 0, 0,
                QStringLiteral("FIN_BALANCE_ARTICLE"), QStringLiteral("balance_article_id"));
}

void TDMBankSrcContract::OpenByMoneyControl(TObjectID MoneyControlId, TObjectID ExcludeLineId)
{
    // Highest key first; one line is left out so that a caller can see the other lines of the same
    // record.
    RunSQL(SelectSQL() + QStringLiteral(" where MONEY_CONTROL_ID = ") + QString::number(MoneyControlId) +
               QStringLiteral(" and money_doc_contract_id <> ") + QString::number(ExcludeLineId) +
               QStringLiteral(" order by money_doc_contract_id desc "),
           nullptr, QStringLiteral("OpenByMoneyControl"));
}

TdmBankDKContract::TdmBankDKContract(TDMSession *Session) : TDMBankSrcContract(Session)
{
    MapProperty(&TpdBankDKContract::staticMetaObject, QStringLiteral("BalanceArticleId"), 0, 0,
                QStringLiteral("FIN_BALANCE_ARTICLE"), QStringLiteral("balance_article_id"));
}
