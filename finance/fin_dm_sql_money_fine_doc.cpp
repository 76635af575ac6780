/*
 * Maps penalty documents and their lines to columns and opens them by ready-made selections. The
 * constructors register the mapping; the Open methods append a where clause to SelectSQL() and
 * pass the text to RunSQL, or give a bare condition to the inherited OpenInPeriod. The two classes
 * meet in fin_money_fine_doc_id, the document's key and the line's link to its document.
 */
#include "fin_dm_sql_money_fine_doc.h"
#include "refbooks_constants.h"
#include "sprstd_query.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// Property and column names are plain strings the compiler cannot check, so a rename on either
// side must be repeated here. PrDocIndex is stored under a different name, pr_doc.
TdmFinMoneyFineDoc::TdmFinMoneyFineDoc(TDMSession *Session) : TdmFlowDocCur3(Session)
{
    const QMetaObject *c = &TpdFinMoneyFineDoc::staticMetaObject;
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("info"));
    MapProperty(c, S("PsumFine"), 0, 0, QString(), S("psum_fine"));
    MapProperty(c, S("PsumInvoice"), 0, 0, QString(), S("psum_invoice"));
    MapProperty(c, S("DatInvoice"), 0, 0, QString(), S("dat_invoice"));
    MapProperty(c, S("Fine"), 0, 0, QString(), S("fine"));
    MapProperty(c, S("FineDat"), 0, 0, QString(), S("fine_dat"));
    MapProperty(c, S("FineMax"), 0, 0, QString(), S("fine_max"));
    MapProperty(c, S("PsumOpl"), 0, 0, QString(), S("psum_opl"));
    MapProperty(c, S("NumInvoice"), 0, 250, QString(), S("num_invoice"));
    MapProperty(c, S("DocId"), 0, 18, QString(), S("doc_id"));
    MapProperty(c, S("PrDocIndex"), 0, 1, QString(), S("pr_doc"));
    MapProperty(c, S("MoneyControlId"), 0, 0, S("MONEY_CONTROL"), S("money_control_id"));
}

// Mode 1 sets no period and leaves out status 2; a null status drops out as well, since SQL does
// not count a comparison with null as true. Mode 2 narrows the period by a strict bound: with a
// working date of 10 March, a document dated 10 March is excluded.
void TdmFinMoneyFineDoc::OpenByMode(int Mode, const QString &Condition)
{
    // The text goes straight after an AND, so a blank one must become a true term; a condition
    // with OR at its top level has to bring its own brackets.
    const QString cond = Condition.trimmed().isEmpty() ? S("0=0") : Condition;
    switch (Mode) {
    case 1: RunSQL(SelectSQL() + S(" where status <> 2 and ") + cond, nullptr, S("OpenByMode")); break;
    case 2:
        OpenInPeriod(S("dat < ") + SqlDateLiteral(Session(), GetDateWork()) + S(" and ") + cond);
        break;
    case 3: OpenInPeriod(cond); break;
    // An unknown mode still runs a query, one that matches no row, so the caller gets an empty
    // list instead of rows from an earlier call.
    default: RunSQL(SelectSQL() + S(" where 1=0"), nullptr, S("OpenByMode"));
    }
}

void TdmFinMoneyFineDoc::OpenByDocId(TObjectID DocID)
{
    // The key as second sort field fixes the order of documents with the same date.
    RunSQL(SelectSQL() + S(" where doc_id = ") + QString::number(DocID) + S(" order by dat, fin_money_fine_doc_id"),
           nullptr, S("OpenByDocId"));
}

TdmFinMoneyFineLine::TdmFinMoneyFineLine(TDMSession *Session)
    : TdmFlowLineCur3(Session, S("fin_money_fine_doc_id"), S("FIN_MONEY_FINE_DOC"))
{
    const QMetaObject *c = &TpdFinMoneyFineLine::staticMetaObject;
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("MoneyDocContractId"), 0, 0, S("FIN_MONEY_DOC_CONTRACT"), S("money_doc_contract_id"));
    MapProperty(c, S("MoneyControlId"), 0, 0, S("MONEY_CONTROL"), S("money_control_id"));
    MapProperty(c, S("DatFineBeg"), 0, 0, QString(), S("dat_fine_beg"));
    MapProperty(c, S("FineDay"), 0, 0, QString(), S("fine_day"));
    MapProperty(c, S("Fine"), 0, 0, QString(), S("fine"));
    MapProperty(c, S("PsumFine"), 0, 0, QString(), S("psum_fine"));
    MapProperty(c, S("DatOpl"), 0, 0, QString(), S("dat_opl"));
    MapProperty(c, S("PsumOpl"), 0, 0, QString(), S("psum_opl"));
    MapProperty(c, S("PsumFineMax"), 0, 0, QString(), S("psum_fine_max"));
    MapProperty(c, S("PsumRest"), 0, 0, QString(), S("psum_rest"));
}

// A line without a document may hold 0 or null in its link; testing for one would miss the other.
void TdmFinMoneyFineLine::OpenFree()
{
    RunSQL(SelectSQL() + S(" where fin_money_fine_doc_id = 0 or fin_money_fine_doc_id is null"), nullptr,
           S("OpenFree"));
}

// Organisation and invoice date are tested on the parent document, not on the line's own org_id.
// Both ends of the range are included.
void TdmFinMoneyFineLine::OpenByOrgPeriod(TObjectID OrgID, TDateTime DatTo, TDateTime DatFrom)
{
    RunSQL(SelectSQL() + S(" where fin_money_fine_doc_id in (select d.fin_money_fine_doc_id from fin_money_fine_doc d"
                           " where d.dat_invoice between ") +
               SqlDateLiteral(Session(), DatFrom) + S(" and ") + SqlDateLiteral(Session(), DatTo) +
               S(" and d.org_id = ") + QString::number(OrgID) + S(")"),
           nullptr, S("OpenByOrgPeriod"));
}
