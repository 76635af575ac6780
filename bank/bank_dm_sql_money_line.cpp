/*
 * Maps the lines of a bank statement on top of the general line mapping, which receives the column
 * and table of the owning statement from the constructor. What is added here covers the
 * counterparty, the accounts, the balance articles, the analytic links, the turnovers and the
 * export mark that the export procedures test and set.
 */
#include "bank_dm_sql_money_line.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmBankMoneyLine::TdmBankMoneyLine(TDMSession *Session)
    : TdmFlowLineCur3(Session, S("fin_money_bank_doc_id"), S("fin_money_bank_doc"))
{
    const QMetaObject *c = &TpdBankMoneyLine::staticMetaObject;
    MapProperty(c, S("Num"), 0, 250, QString(), S("num"));
    MapProperty(c, S("DocDat"), 0, 0, QString(), S("doc_dat"));
    MapProperty(c, S("DocName"), 0, 250, QString(), S("doc_name"));
    MapProperty(c, S("DocFoundation"), 0, 250, QString(), S("doc_foundation"));
    MapProperty(c, S("Rem"), 0, 2000, QString(), S("Rem"));
    MapProperty(c, S("OrgId"), 0, 0, S("org"), S("org_id"));
    // Two links lead to org_bank_acc, through bank_acc_org_id here and bank_acc_id below. Swapping
    // the columns would still load valid accounts, so the mistake would raise no error.
    MapProperty(c, S("BankAccOrgId"), 0, 0, S("org_bank_acc"), S("bank_acc_org_id"));
    MapProperty(c, S("BankKodOrg"), 0, 250, QString(), S("bank_kod_org"));
    MapProperty(c, S("BankAccId"), 0, 0, S("org_bank_acc"), S("bank_acc_id"));
    MapProperty(c, S("FinBalanceId"), 0, 0, S("fin_balance_article"), S("fin_balance_article_id"));
    MapProperty(c, S("FinBalanceAccountId"), 0, 0, S("fin_balance_article"), S("fin_balance_account_id"));
    MapProperty(c, S("FinAnaliticaId"), 0, 0, QString(), S("fin_analitica_id"));
    // The number goes into both names: i = 3 binds An3ID to an3_id. A further link needs the
    // property, the column and a higher loop bound together.
    for (int i = 1; i <= 5; ++i)
        MapProperty(c, S("An%1ID").arg(i), 0, 0, QString(), S("an%1_id").arg(i));
    MapProperty(c, S("PsumObDt"), 0, 0, QString(), S("psum_ob_dt"));
    MapProperty(c, S("PsumObDtNde"), 0, 0, QString(), S("psum_ob_dt_nde"));
    MapProperty(c, S("PsumObKt"), 0, 0, QString(), S("psum_ob_kt"));
    MapProperty(c, S("PsumObKtNde"), 0, 0, QString(), S("psum_ob_kt_nde"));
    MapProperty(c, S("PsumDoc"), 0, 0, QString(), S("psum_doc"));
    MapProperty(c, S("SummaBankPercent"), 0, 0, QString(), S("summa_bank_percent"));
    MapProperty(c, S("CurrencyID"), 0, 0, S("currency"), S("currency_id"));
    // Holds the identifier of the document the line came from. The open procedures look lines up
    // by it for payment orders and for bank credit documents alike, and no linked class is named
    // here.
    MapProperty(c, S("ParentID"), 0, 0, QString(), S("parent_id"));
    MapProperty(c, S("KodExp"), 0, 250, QString(), S("kod_exp"));
    MapProperty(c, S("IsExported"), 0, 0, QString(), S("is_exported"));
}
