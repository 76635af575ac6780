/*
 * Binds the properties of invoices, issued invoices and invoice lines to their database columns,
 * and selects the invoices to export. The binding is done in the constructors, base class first,
 * so an issued invoice has the shared columns and then its own. The base mappers work from these
 * bindings, while hand-written SQL has to use the column names.
 */
#include "fin_dm_sql_account.h"
#include "sprstd_query.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
// Returned by value so that it can be built inside the constructor's initialiser list. Settings
// other than Course keep the defaults of TFlowDocMapping.
TFlowDocMapping invoiceMapping()
{
    TFlowDocMapping m;
    m.Course = false;
    return m;
}
} // namespace

TdmFinAccount::TdmFinAccount(TDMSession *Session) : TdmFlowDocCur3(Session, invoiceMapping())
{
    const QMetaObject *c = &TpdFinAccount::staticMetaObject;
    MapProperty(c, S("FinArticleID"), 0, 0, S("FIN_ARTICLE"), S("fin_article_id"));
    // The process is kept in the invoices' own column too.
    MapProperty(c, S("FlowProcessInID"), 0, 0, S("FLOW_PROCESS_IN"), S("process_in_id"));
    MapProperty(c, S("NumReg"), 0, 250, QString(), S("num_reg"));
    MapProperty(c, S("DatWire"), 0, 0, QString(), S("dat_wire"));
    MapProperty(c, S("OrgFromId"), 0, 0, S("ORG"), S("org_from_id"));
    MapProperty(c, S("OrgToId"), 0, 0, S("ORG"), S("org_to_id"));
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("Psum"), 0, 0, QString(), S("psum"));
    MapProperty(c, S("PsumNde"), 0, 0, QString(), S("psum_nde"));
    MapProperty(c, S("RateNds"), 0, 0, QString(), S("rate_nds"));
    MapProperty(c, S("PsumNds"), 0, 0, QString(), S("psum_nds"));
    MapProperty(c, S("PsumNdsNde"), 0, 0, QString(), S("psum_nds_nde"));
    MapProperty(c, S("Rem"), 0, 250, QString(), S("rem"));
    MapProperty(c, S("BlankSeries"), 0, 250, QString(), S("bl_serie"));
    MapProperty(c, S("BlankNum"), 0, 250, QString(), S("bl_num"));
    MapProperty(c, S("MoneyControlID"), 0, 0, S("MONEY_CONTROL"), S("money_control_id"));
    // Two properties refer to the same table through separate columns, so one invoice can point to
    // two different balance articles.
    MapProperty(c, S("FinBalanceID"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("BALANCE_ARTICLE_ID"));
    MapProperty(c, S("FinBalanceKtID"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("BALANCE_ARTICLE_KT_ID"));
    MapProperty(c, S("FinAnalyticsID"), 0, 0, S("fin_analytics"), S("fin_analytics_id"));
}

// Both bounds are inclusive, and an invoice with no dat_wire is left out because a comparison with
// null is not true. The brackets around the two statuses are needed: "and" binds tighter than
// "or", so without them invoices of status 3 would come from any date.
void TdmFinAccount::OpenForExport(TDateTime DatFrom, TDateTime DatTo)
{
    RunSQL(SelectSQL() + S(" where dat_wire <= ") + SqlDateLiteral(Session(), DatTo) + S(" and  dat_wire >= ") +
               SqlDateLiteral(Session(), DatFrom) + S(" and ( status = 4 or status = 3)"),
           nullptr, S("OpenForExport"));
}

TdmFinAccountSale::TdmFinAccountSale(TDMSession *Session) : TdmFinAccount(Session)
{
    // The same column is named by GetDocIdColumn(), so the two must be changed together. It is
    // mapped on the derived class's own meta-object, because the base invoice has no such binding.
    MapProperty(&TpdFinAccountSale::staticMetaObject, S("ProformaId"), 0, 0, QString(), S("fin_proforma_id"));
}

// The two strings are the key column and the table of the owning invoice. They must agree with
// GetKeyField() and GetTableName() of TdmFinAccount.
TdmFinAccountLine::TdmFinAccountLine(TDMSession *Session)
    : TdmFlowLineCur3(Session, S("acc_id"), S("fin_account"))
{
    const QMetaObject *c = &TpdFinAccountLine::staticMetaObject;
    // Kol and PsumNds are read before Psum: a line read derives its price
    // and amount with VAT once its net amount arrives.
    MapProperty(c, S("FinArticleId"), 0, 0, S("FIN_ARTICLE"), S("fin_article_id"));
    MapProperty(c, S("Kol"), 0, 0, QString(), S("Kol"));
    // Here, and for JobName below, the column name cannot be derived from the property name; SQL
    // written by hand needs psum_uh and lines_accounts.
    MapProperty(c, S("PSumUch"), 0, 0, QString(), S("psum_uh"));
    MapProperty(c, S("PsumNdsNde"), 0, 0, QString(), S("psum_nds_nde"));
    MapProperty(c, S("PsumNds"), 0, 0, QString(), S("psum_nds"));
    MapProperty(c, S("Psum"), 0, 0, QString(), S("psum"));
    MapProperty(c, S("PsumNde"), 0, 0, QString(), S("psum_nde"));
    MapProperty(c, S("RateNds"), 0, 0, QString(), S("rate_nds"));
    MapProperty(c, S("PrimaryDocArticleId"), 0, 18, QString(), S("primary_doc_article_id"));
    MapProperty(c, S("JobName"), 0, 250, QString(), S("lines_accounts"));
    MapProperty(c, S("FinBalanceID"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("BALANCE_ARTICLE_ID"));
    // Works and services have a column each, and nothing in this mapper prevents a line from
    // having both or neither.
    MapProperty(c, S("FinRabotyId"), 0, 0, S("FIN_RABOTY"), S("fin_raboty_id"));
    MapProperty(c, S("FinUslugiId"), 0, 0, S("FIN_USLUGI"), S("fin_uslugi_id"));
}
