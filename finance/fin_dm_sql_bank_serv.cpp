/*
 * Maps bank service rows, which link an account of the chart to a bank account or to a currency
 * and MolID, and opens them by either link.
 */
#include "fin_dm_sql_bank_serv.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmBankServ::TdmBankServ(TDMSession *Session) : TdmBaseNsi(Session, S("bank_service"), S("bank_service_id"))
{
    const QMetaObject *c = &TpdBankServ::staticMetaObject;
    MapProperty(c, S("OrgID"), 0, 0, S("ORG"), S("ORG_ID"));
    MapProperty(c, S("CurrencyID"), 0, 0, S("CURRENCY"), S("CURRENCY_ID"));
    MapProperty(c, S("BalanceArticleId"), 0, 0, S("fin_balance_article"), S("balance_article_id"));
    MapProperty(c, S("BankAccId"), 0, 0, S("org_bank_acc"), S("bank_acc_id"));
    MapProperty(c, S("TypeZap"), 0, 0, QString(), S("type_zap"));
    MapProperty(c, S("MolID"), 0, 0, QString(), S("MOL_ID"));
}

void TdmBankServ::SelectByBankAccId(TObjectID BankAccID)
{
    // There is no type_zap test here: a row of either kind is returned if it carries the bank
    // account.
    RunSQL(SelectSQL() + S(" where bank_acc_id=") + QString::number(BankAccID), nullptr, S("SelectByBankAccId"));
}

void TdmBankServ::SelectCashByCurrencyMol(TObjectID CurrencyID, TObjectID MolID)
{
    // Only rows with type_zap 1 qualify, the same mark that SelectByCashCurrency tests in the
    // mapper of the chart.
    RunSQL(SelectSQL() + S(" where currency_id=") + QString::number(CurrencyID) + S(" and type_zap=1 and mol_id=") +
               QString::number(MolID),
           nullptr, S("SelectCashByCurrencyMol"));
}
