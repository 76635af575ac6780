/*
 * Maps primary documents, their lines and the book of line types, and runs the selections for
 * lines and line types. The constructors register columns, with links naming the class they point
 * to. The report selection starts from the lines and reaches the contract through the document,
 * while the book is searched by code or short name. User text is upper-cased by upperWin1251 and
 * bound as a parameter before the query runs.
 */
#include "fin_dm_sql_primary_doc.h"
#include "codepage.h"
#include "fin_sql_lists.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// Two date and number pairs are kept apart: Dat with Num, and DatReg with NumReg. OpenForReport
// goes by dat_reg, so changing dat does not move a document in or out of it.
TdmPrimaryDoc::TdmPrimaryDoc(TDMSession *Session) : TSQLpdFlowDoc3(Session)
{
    const QMetaObject *c = &TpdPrimaryDoc::staticMetaObject;
    MapProperty(c, S("DocID"), 0, 0, QString(), S("doc_id"));
    MapProperty(c, S("DatReg"), 0, 0, QString(), S("dat_reg"));
    MapProperty(c, S("NumReg"), 0, 0, QString(), S("num_reg"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
    MapProperty(c, S("Num"), 0, 0, QString(), S("num"));
    MapProperty(c, S("OrgRecID"), 0, 0, S("ORG"), S("org_rec_id"));
    MapProperty(c, S("OrgSupID"), 0, 0, S("ORG"), S("org_sup_id"));
    MapProperty(c, S("Rem"), 0, 2000, QString(), S("rem"));
    MapProperty(c, S("TypeDoc"), 0, 0, QString(), S("type_doc"));
    MapProperty(c, S("ContractID"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("MolTgtID"), 0, 0, S("EMPLOYES"), S("mol_tgt_id"));
    MapProperty(c, S("MolSrcID"), 0, 0, S("EMPLOYES"), S("mol_src_id"));
}

// Amounts come in pairs, a column and its _nde twin, so a new amount needs both entries. The
// property spelling varies (PSumNDE but Psum2Nde), and Tax1 to Tax4 are stored as nalog1 to
// nalog4.
TdmPrimaryDocDetail::TdmPrimaryDocDetail(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdPrimaryDocDetail::staticMetaObject;
    MapProperty(c, S("PrimaryDocArticleID"), 0, 0, S("FIN_PRIMARY_DOC_ARTICLE"), S("primary_doc_article_id"));
    MapProperty(c, S("PSum"), 0, 0, QString(), S("psum"));
    MapProperty(c, S("PSumUch"), 0, 0, QString(), S("psum_uch"));
    MapProperty(c, S("PSumNDS"), 0, 0, QString(), S("psum_nds"));
    MapProperty(c, S("Tax1"), 0, 0, QString(), S("nalog1"));
    MapProperty(c, S("Tax2"), 0, 0, QString(), S("nalog2"));
    MapProperty(c, S("Tax3"), 0, 0, QString(), S("nalog3"));
    MapProperty(c, S("Tax4"), 0, 0, QString(), S("nalog4"));
    MapProperty(c, S("PSumNDE"), 0, 0, QString(), S("psum_nde"));
    MapProperty(c, S("PSumUchNDE"), 0, 0, QString(), S("psum_uch_nde"));
    MapProperty(c, S("PSumNDSNDE"), 0, 0, QString(), S("psum_nds_nde"));
    MapProperty(c, S("Tax1NDE"), 0, 0, QString(), S("nalog1_nde"));
    MapProperty(c, S("Tax2NDE"), 0, 0, QString(), S("nalog2_nde"));
    MapProperty(c, S("Tax3NDE"), 0, 0, QString(), S("nalog3_nde"));
    MapProperty(c, S("Tax4NDE"), 0, 0, QString(), S("nalog4_nde"));
    MapProperty(c, S("PrimaryDocID"), 0, 0, S("FIN_PRIMARY_DOC"), S("primary_doc_id"));
    MapProperty(c, S("FinArticleID"), 0, 0, S("FIN_ARTICLE"), S("fin_article_id"));
    MapProperty(c, S("CurrencyID"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("BalanceArticleObID"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("balance_article_ob_id"));
    MapProperty(c, S("BalanceArticleSrID"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("balance_article_sr_id"));
    MapProperty(c, S("FinAnaliticaId"), 0, 0, S("FIN_ANALITICA"), S("fin_analitica_id"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Info"), 0, 2000, QString(), S("Info"));
    MapProperty(c, S("TypeDK"), 0, 0, QString(), S("type_dk"));
    MapProperty(c, S("Psum2"), 0, 0, QString(), S("psum2"));
    MapProperty(c, S("Psum2Nde"), 0, 0, QString(), S("psum2_nde"));
    MapProperty(c, S("Psum3"), 0, 0, QString(), S("psum3"));
    MapProperty(c, S("Psum3Nde"), 0, 0, QString(), S("psum3_nde"));
}

// Selects the lines of contract documents registered up to DatTo, that day's value included and
// with no lower bound. The joins are inner ones, so a document without a contract, or with one
// that is not found, brings no lines. An empty FormulaOrg leaves the role open.
void TdmPrimaryDocDetail::OpenForReport(TDateTime DatTo, const QString &FormulaOrg)
{
    // Declared ahead of the binding and destroyed on return, so it spans both SetParamString and
    // RunSQL.
    TQueryParams extra(this);
    QString sql = S(" select l.* from fin_primary_doc_detail l, fin_primary_doc d, fin_contract c "
                    " where     l.primary_doc_id = d.primary_doc_id and     d.contract_id is not null and"
                    "     c.contract_id = d.contract_id and     d.dat_reg <= '") +
                  Session()->FormatSQLDate(DatTo) + S("'");
    // The role is a user's text: bound, never written into the statement.
    if (!FormulaOrg.isEmpty()) {
        // Both sides are upper-cased, so Buyer finds BUYER. The parameter is set together with the
        // clause that uses it; without a role the SQL has no such placeholder.
        SetParamString(S("formula_org_find"), upperWin1251(FormulaOrg));
        sql += S(" and UPPER( c.formula_org ) = :formula_org_find");
    }
    RunSQL(sql, nullptr, S("OpenForReport"));
}

// ParentId points to the same class, which makes the book a tree of its own rows.
TdmPrimaryDocArticle::TdmPrimaryDocArticle(TDMSession *Session) : TdmFinTreeBook(Session, false)
{
    const QMetaObject *c = &TpdPrimaryDocArticle::staticMetaObject;
    MapProperty(c, S("ParentId"), 0, 0, S("FIN_PRIMARY_DOC_ARTICLE"), S("parent_id"));
    MapProperty(c, S("TypeZap"), 0, 0, QString(), S("type_zap"));
    MapProperty(c, S("Kod"), 0, 0, QString(), S("kod"));
    MapProperty(c, S("ShortName"), 0, 250, QString(), S("short_name"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("name"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
}

// The code is compared for exact equality, with no tolerance for rounding of the double.
void TdmPrimaryDocArticle::SelectByKod(double Kod)
{
    Params().ParamByName(S("kod"))->Value = Kod;
    RunSQL(SelectSQL() + S(" where kod=:kod"), nullptr, S("SelectByKod"));
}

// Matches the whole short name regardless of case, not a part of it; rows sharing a name are all
// returned, in no set order.
void TdmPrimaryDocArticle::SelectByShortName(const QString &Name)
{
    Params().ParamByName(S("short_name"))->Value = upperWin1251(Name);
    RunSQL(SelectSQL() + S(" where upper(short_name)=:short_name"), nullptr, S("SelectByShortName"));
}
