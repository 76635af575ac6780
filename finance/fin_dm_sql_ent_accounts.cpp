/*
 * Maps service orders, accounts documents, their work lines and their payments, and runs two
 * searches over the documents. Work lines and payments both hang on fin_ent_accounts_doc through
 * fin_ent_accounts_doc_id. The searches build their SQL step by step from the values that are
 * given and leave the rows open in the mapper's data set: one looks for documents by blank series
 * and number, the other lists those of a process tree within the working period.
 */
#include "fin_dm_sql_ent_accounts.h"
#include "refbooks_constants.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

TFlowDocMapping withoutNum()
{
    TFlowDocMapping m;
    // The document constructor maps Num itself, so the base is told to leave it out and the
    // property is not mapped twice.
    m.Num = false;
    return m;
}
} // namespace

TdmFinEntOrder::TdmFinEntOrder(TDMSession *Session) : TdmFinOrder(Session)
{
    const QMetaObject *c = &TpdFinEntOrder::staticMetaObject;
    // No referenced table is named for this ID, unlike most IDs in these maps.
    MapProperty(c, S("AccountsID"), 0, 0, QString(), S("accounts_id"));
    MapProperty(c, S("Extra"), 0, 0, QString(), S("Extra"));
}

// The same parent column and table are given to the payments mapper below; both must match the key
// and table of TdmFinEntAccountsDoc.
TdmFinEntAccountsLine::TdmFinEntAccountsLine(TDMSession *Session)
    : TdmFlowLineDatNum3(Session, S("fin_ent_accounts_doc_id"), S("FIN_ENT_ACCOUNTS_DOC"))
{
    const QMetaObject *c = &TpdFinEntAccountsLine::staticMetaObject;
    MapProperty(c, S("FinEntRabotyId"), 0, 0, S("FIN_ENT_RABOTY"), S("fin_ent_raboty_id"));
    MapProperty(c, S("RegNum"), 0, 250, QString(), S("reg_num"));
    MapProperty(c, S("RegDat"), 0, 0, QString(), S("reg_dat"));
    // Two separate links to EMPLOYES, so one line can name two employees.
    MapProperty(c, S("EmployesId"), 0, 0, S("EMPLOYES"), S("employes_id"));
    MapProperty(c, S("Employes2Id"), 0, 0, S("EMPLOYES"), S("employes2_id"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("Cost"), 0, 0, QString(), S("Cost"));
    MapProperty(c, S("Kol"), 0, 0, QString(), S("Kol"));
    MapProperty(c, S("Psum"), 0, 0, QString(), S("Psum"));
    MapProperty(c, S("PercentNds"), 0, 0, QString(), S("percent_nds"));
    MapProperty(c, S("PsumNds"), 0, 0, QString(), S("psum_nds"));
    MapProperty(c, S("PayDat"), 0, 0, QString(), S("pay_dat"));
    MapProperty(c, S("ProizvLineId"), 0, 0, QString(), S("proizv_line_id"));
    // Links the line to an order as well as to its accounts document.
    MapProperty(c, S("FinOrderId"), 0, 0, S("FIN_ORDER"), S("fin_order_id"));
    MapProperty(c, S("CostPrice"), 0, 0, QString(), S("cost_price"));
    MapProperty(c, S("Discount"), 0, 0, QString(), S("Discount"));
    MapProperty(c, S("CostModified"), 0, 0, QString(), S("CostModified"));
}

TdmFinEntAccountsDoc::TdmFinEntAccountsDoc(TDMSession *Session) : TdmFlowDocDatNum3(Session, withoutNum())
{
    const QMetaObject *c = &TpdFinEntAccountsDoc::staticMetaObject;
    MapProperty(c, S("BlankSerie"), 0, 250, QString(), S("blank_serie"));
    MapProperty(c, S("BlankNum"), 0, 250, QString(), S("blank_num"));
    // Takes the place of the base's Num entry, which withoutNum switches off.
    MapProperty(c, S("Num"), 0, 0, QString(), S("num"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("Discount"), 0, 0, QString(), S("Discount"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("Psum"), 0, 0, QString(), S("Psum"));
    MapProperty(c, S("PsumNds"), 0, 0, QString(), S("psum_nds"));
    MapProperty(c, S("PsumSNds"), 0, 0, QString(), S("psum_s_nds"));
    MapProperty(c, S("MoneyControlId"), 0, 0, S("MONEY_CONTROL"), S("money_control_id"));
    MapProperty(c, S("PsumNal"), 0, 0, QString(), S("psum_nal"));
    MapProperty(c, S("X"), 0, 1, QString(), S("X"));
    MapProperty(c, S("DatReg"), 0, 0, QString(), S("dat_reg"));
    MapProperty(c, S("PayDat"), 0, 0, QString(), S("pay_dat"));
    MapProperty(c, S("PdrId"), 0, 0, S("PDR"), S("pdr_id"));
    MapProperty(c, S("WarrantyDoc"), 0, 250, QString(), S("warranty_doc"));
    MapProperty(c, S("WarrantyFio"), 0, 250, QString(), S("warranty_fio"));
    MapProperty(c, S("BaseNsiPurposeId"), 0, 0, S("BASE_NSI"), S("base_nsi_purpose_id"));
}

// Looks for other documents by blank. A part left empty in Param does not mean "any row" but "any
// row where it is filled": series "AB" with no number selects rows with blank_serie = 'AB' and
// some blank_num. With both parts empty, rows that have both filled are selected.
void TdmFinEntAccountsDoc::OpenLatestWithBlank(const TFinEntAccountsDocParam &Param)
{
    // Leaves out the document being asked about, so it cannot find itself.
    QString sql = SelectSQL() + S(" where ") + KeyField() + S("<>") + QString::number(Param.ID);
    if (!Param.BlankSerie.isEmpty()) {
        SetParamString(S("blank_serie_seek"), Param.BlankSerie);
        sql += S(" and blank_serie = :blank_serie_seek");
    } else {
        // coalesce makes NULL and empty text fail this test alike.
        sql += S(" and coalesce(blank_serie, '') <> ''");
    }
    if (!Param.BlankNum.isEmpty()) {
        SetParamString(S("blank_num_seek"), Param.BlankNum);
        sql += S(" and blank_num = :blank_num_seek");
    } else {
        sql += S(" and coalesce(blank_num, '') <> ''");
    }
    // Puts the highest key first, so "latest" goes by key and not by the document's date. The
    // number of rows is not limited; the caller takes the first.
    RunSQL(sql + S(" order by ") + KeyField() + S(" desc"), nullptr, S("OpenLatestWithBlank"));
}

// Reads whole rows from the table by name instead of using SelectSQL. The condition 0 = 0 is
// always true and lets every later part begin with "and".
void TdmFinEntAccountsDoc::OpenByTree(TObjectID TreeId, const QString &Filter)
{
    const TDateTime begin = GetDateWPeriodBegin(), end = GetDateWPeriodEnd();
    QString sql = S("SELECT * FROM ") + TableName() + S(" where 0 = 0 ");
    // A bound of 0 leaves that side of the period open. Both comparisons include the bound: for 1
    // to 31 March, documents dated exactly 1 or 31 March are not cut off by them.
    if (begin > 0)
        sql += S(" and dat >= '") + Session()->FormatSQLDate(begin) + S("'");
    if (end > 0)
        sql += S(" and dat <= '") + Session()->FormatSQLDate(end) + S("'");
    // Goes from the tree to its processes and from them to the documents. A document with no
    // process has NULL here and is not listed.
    sql += S(" and flow_process_in_id in ") + S("  (select id  from  flow_process_in where tree_id = ") +
           QString::number(TreeId) + S(")");
    // Filter is a ready SQL condition without a leading "and". It is joined without brackets, so a
    // condition that uses "or" has to bring its own.
    if (!Filter.isEmpty())
        sql += S(" and ") + Filter;
    RunSQL(sql, nullptr, S("OpenByTree"));
}

// One document can have several payment rows, each with its own currency and course.
TdmFinEntAccountsDocOpl::TdmFinEntAccountsDocOpl(TDMSession *Session)
    : TdmFlowLineDatNum3(Session, S("fin_ent_accounts_doc_id"), S("FIN_ENT_ACCOUNTS_DOC"))
{
    const QMetaObject *c = &TpdFinEntAccountsDocOpl::staticMetaObject;
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("PsumOplCurr"), 0, 0, QString(), S("psum_opl_curr"));
    MapProperty(c, S("PsumOplNde"), 0, 0, QString(), S("psum_opl_nde"));
    MapProperty(c, S("Course"), 0, 0, QString(), S("Course"));
}
