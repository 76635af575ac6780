/*
 * Registers the columns of accounting certificates and their lines. The document adds just its
 * info text to the dated, numbered base, and each line is tied to its document by spravka_doc_id.
 * A line describes one posting with a debit (Sr) and a credit (Ob) side, so most attributes come
 * in pairs.
 */
#include "fin_dm_sql_spravka_doc.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmFinSpravkaDoc::TdmFinSpravkaDoc(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    MapProperty(&TpdFinSpravkaDoc::staticMetaObject, S("Info"), 0, 0, QString(), S("info"));
}

TdmFinSpravkaLine::TdmFinSpravkaLine(TDMSession *Session)
    : TdmFlowLineCur3(Session, S("spravka_doc_id"), S("FIN_SPRAVKA_DOC"))
{
    const QMetaObject *c = &TpdFinSpravkaLine::staticMetaObject;
    MapProperty(c, S("Dat"), 0, 0, QString(), S("Dat"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("PrBalance"), 0, 5, QString(), S("pr_balance"));
    MapProperty(c, S("Psum"), 0, 0, QString(), S("Psum"));
    MapProperty(c, S("PsumNde"), 0, 0, QString(), S("psum_nde"));
    MapProperty(c, S("Kurs"), 0, 0, QString(), S("Kurs"));
    // Column names are uneven: the debit organisation sits in plain org_id and the credit one in
    // org_ob_id. Article, analytics and info follow the same pattern, while the employee, contract
    // and balance account columns carry sr or ob on both sides. Check the column, not just the
    // property, when writing SQL for this table.
    MapProperty(c, S("OrgSrId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("OrgObId"), 0, 0, S("ORG"), S("org_ob_id"));
    MapProperty(c, S("MolSrId"), 0, 0, S("EMPLOYES"), S("mol_sr_id"));
    MapProperty(c, S("MolObId"), 0, 0, S("EMPLOYES"), S("mol_ob_id"));
    MapProperty(c, S("FinContractSrId"), 0, 0, S("FIN_CONTRACT"), S("fin_contract_sr_id"));
    MapProperty(c, S("FinContractObId"), 0, 0, S("FIN_CONTRACT"), S("fin_contract_ob_id"));
    MapProperty(c, S("BalanceArticleObId"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("balance_article_ob_id"));
    MapProperty(c, S("BalanceArticleSrId"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("balance_article_sr_id"));
    MapProperty(c, S("FinArticleSrId"), 0, 0, S("FIN_ARTICLE"), S("fin_article_id"));
    MapProperty(c, S("FinArticleObId"), 0, 0, S("FIN_ARTICLE"), S("fin_article_ob_id"));
    MapProperty(c, S("FinAnaliticaSrId"), 0, 0, S("FIN_ANALITICA"), S("fin_analitica_id"));
    MapProperty(c, S("FinAnaliticaObId"), 0, 0, S("FIN_ANALITICA"), S("fin_analitica_ob_id"));
    MapProperty(c, S("InfoSr"), 0, 0, QString(), S("info"));
    MapProperty(c, S("InfoOb"), 0, 0, QString(), S("info_ob"));
}
