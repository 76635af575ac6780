/*
 * Loads the newer money documents, their bank, credit check, transfer and conversion variants, and
 * their organisation lines. A variant's constructor runs after that of its base and adds its own
 * columns to those already mapped. The Open methods are defined once on the common document class
 * and inherited by the variants; they pass conditions to OpenWhere or complete queries to RunSQL.
 * Lines have their own mapper, which also calls RememberStored after a row is read.
 */
#include "fin_dm_sql_money_doc2.h"
#include "fin_sql_lists.h"
#include "sprstd_query.h"
#include <cmath>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(TObjectID ID) { return QString::number(ID); }

// A free function, because its result is needed in the constructor's initializer list, before the
// mapper's base exists. Fields other than NumStr keep the defaults of TFlowDocMapping.
TFlowDocMapping docMapping()
{
    TFlowDocMapping m;
    m.NumStr = true;
    return m;
}
} // namespace

TdmFinMoneyDoc2::TdmFinMoneyDoc2(TDMSession *Session) : TdmFlowDocCur3(Session, docMapping())
{
    const QMetaObject *c = &TpdFinMoneyDoc2::staticMetaObject;
    MapProperty(c, S("Distrib"), 0, 1, QString(), S("Distrib"));
    MapProperty(c, S("Psum"), 0, 0, QString(), S("psum"));
    MapProperty(c, S("PsumDoc"), 0, 0, QString(), S("psum_doc"));
    MapProperty(c, S("DatWire"), 0, 0, QString(), S("dat_wire"));
    MapProperty(c, S("OrgSobstvID"), 0, 0, S("ORG"), S("org_sobstv_id"));
    MapProperty(c, S("FinArticleID"), 0, 0, S("FIN_ARTICLE"), S("fin_article_id"));
    MapProperty(c, S("FinAnalyticsID"), 0, 0, S("FIN_ANALYTICS"), S("fin_analytics_id"));
    // OpenNotInKassir compares this column with its TypeOpl argument, where 0 and nonzero also
    // decide what KassaID refers to.
    MapProperty(c, S("TypeOplIndex"), 0, 1, QString(), S("type_opl"));
    MapProperty(c, S("PSumCurr"), 6, 18, QString(), S("psum_curr"));
    MapProperty(c, S("FinBalanceID"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("BALANCE_ARTICLE_ID"));
    MapProperty(c, S("FinBalanceMolID"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("BALANCE_ARTICLE_MOL_ID"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("PSumOst"), 0, 0, QString(), S("psum_ost"));
    MapProperty(c, S("Rem"), 0, 2000, QString(), S("Rem"));
    MapProperty(c, S("Foundation"), 0, 250, QString(), S("Foundation"));
    MapProperty(c, S("MolSrcId"), 0, 0, S("EMPLOYES"), S("mol_src_id"));
    MapProperty(c, S("PdrSrcId"), 0, 0, S("PDR"), S("pdr_src_id"));
    MapProperty(c, S("MolTgtId"), 0, 0, S("EMPLOYES"), S("mol_tgt_id"));
    MapProperty(c, S("PdrTgtId"), 0, 0, S("PDR"), S("pdr_tgt_id"));
    // OpenByPaidDoc searches either this column or doc_id_pay, depending on its flag.
    MapProperty(c, S("ParentDocId"), 0, 18, QString(), S("parent_doc_id"));
    MapProperty(c, S("FinKassirLineId"), 0, 0, S("FIN_KASSIR_LINE"), S("fin_kassir_line_id"));
    MapProperty(c, S("RateNds"), 0, 0, QString(), S("rate_nds"));
    MapProperty(c, S("PsumNds"), 0, 0, QString(), S("psum_nds"));
    MapProperty(c, S("Employes"), 0, 250, QString(), S("employes"));
    MapProperty(c, S("DocIDPay"), 0, 18, QString(), S("doc_id_pay"));
    MapProperty(c, S("X"), 0, 1, QString(), S("x"));
}

void TdmFinMoneyDoc2::OpenByDatWireTo(TDateTime DatTo)
{
    RunSQL(SelectSQL() + S(" where dat_wire <= ") + SqlDateLiteral(Session(), DatTo), nullptr, S("OpenByDatWireTo"));
}

// Gathers the documents attached to any line of the given document, leaving out statuses 5 and 1.
// Sorting by currency first keeps the documents of one currency together. The order clause is part
// of the condition text, so nothing may be appended after it.
void TdmFinMoneyDoc2::OpenByKassirDoc(TObjectID KassirDocID)
{
    OpenWhere(S(" fin_kassir_line_id in (select fin_kassir_line_id from fin_kassir_line where fin_kassir_doc_id=") +
              N(KassirDocID) + S(" ) and status not in (5, 1) order by currency_id, dat"));
}

// Unlike OpenByKassirDoc, this applies no status filter and no order.
void TdmFinMoneyDoc2::OpenByKassirLine(TObjectID KassirLineID)
{
    OpenWhere(S(" fin_kassir_line_id = ") + N(KassirLineID));
}

// Lists documents not yet attached to a line, dated up to and including DatTo. A zero KassaID
// means no restriction, but CurrencyID is always compared, so it must be a real id. The coalesce
// keeps rows where x is null, which a plain x <> 1 would drop.
void TdmFinMoneyDoc2::OpenNotInKassir(int TypeOpl, TObjectID KassaID, TObjectID CurrencyID, TDateTime DatTo)
{
    QString where = S(" fin_kassir_line_id is null ");
    // KassaID is a bank account or an employee depending on TypeOpl: with KassaID 7, TypeOpl 1
    // gives "bank_acc_id = 7" and TypeOpl 0 gives "mol_tgt_id = 7". Passing an id of the wrong
    // kind would match unrelated documents.
    if (KassaID != 0)
        where += (TypeOpl != 0 ? S(" and bank_acc_id = ") : S(" and mol_tgt_id = ")) + N(KassaID);
    where += S(" and currency_id = ") + N(CurrencyID) + S(" and dat <= ") + SqlDateLiteral(Session(), DatTo) +
             S(" and type_opl = ") + QString::number(TypeOpl) +
             S(" and coalesce(x, 0) <> 1 and status not in (5, 1) order by dat, money_doc_id");
    OpenWhere(where);
}

// The flag picks the link column, and DocID is compared with that one only. A FlowProcessInID of 0
// leaves the process out of the search.
void TdmFinMoneyDoc2::OpenByPaidDoc(bool ByDocIDPay, TObjectID DocID, TObjectID FlowProcessInID)
{
    QString sql = SelectSQL() + (ByDocIDPay ? S(" where doc_id_pay = ") : S(" where parent_doc_id = ")) + N(DocID);
    if (FlowProcessInID != 0)
        sql += S(" and flow_process_in_id = ") + N(FlowProcessInID);
    RunSQL(sql, nullptr, S("OpenByPaidDoc"));
}

TdmFinMoneyDoc2Bank::TdmFinMoneyDoc2Bank(TDMSession *Session) : TdmFinMoneyDoc2(Session)
{
    // The base constructor has already mapped the common columns. The base's OpenNotInKassir also
    // uses bank_acc_id, but in its SQL text, so it does not depend on this mapping.
    const QMetaObject *c = &TpdFinMoneyDoc2Bank::staticMetaObject;
    MapProperty(c, S("BankAccOrgId"), 0, 0, S("ORG_BANK_ACC"), S("bank_acc_org_id"));
    MapProperty(c, S("BankAccId"), 0, 0, S("ORG_BANK_ACC"), S("bank_acc_id"));
}

TdmFinMoneyDoc2CrCheck::TdmFinMoneyDoc2CrCheck(TDMSession *Session) : TdmFinMoneyDoc2Bank(Session)
{
    // Derives from the bank mapper, so both bank account columns are mapped as well.
    const QMetaObject *c = &TpdFinMoneyDoc2CrCheck::staticMetaObject;
    MapProperty(c, S("BankCom"), 0, 0, QString(), S("bank_com"));
    MapProperty(c, S("PSumBankCom"), 0, 0, QString(), S("psum_bank_com"));
}

TdmFinMoneyDoc2Transfer::TdmFinMoneyDoc2Transfer(TDMSession *Session) : TdmFinMoneyDoc2(Session)
{
    MapProperty(&TpdFinMoneyDoc2Transfer::staticMetaObject, S("MoneyDocParentId"), 0, 0, S("FIN_MONEY_DOC"),
                S("money_doc_parent_id"));
}

TdmFinMoneyConv::TdmFinMoneyConv(TDMSession *Session) : TdmFinMoneyDoc2(Session)
{
    const QMetaObject *c = &TpdFinMoneyConv::staticMetaObject;
    // The property and column names differ here; a condition on the target currency must use
    // currency1_id.
    MapProperty(c, S("CurrToID"), 0, 0, S("CURRENCY"), S("currency1_id"));
    MapProperty(c, S("CourseTo"), 0, 0, QString(), S("course_to"));
}

// ---- lines

TdmFinMoneyLine2Org::TdmFinMoneyLine2Org(TDMSession *Session)
    : TdmFlowLineCur3(Session, S("money_doc_id"), S("FIN_MONEY_DOC"))
{
    // The base constructor receives money_doc_id as the link to the document, so that column is
    // not mapped again below.
    const QMetaObject *c = &TpdFinMoneyLine2Org::staticMetaObject;
    MapProperty(c, S("Info"), 0, 250, QString(), S("info"));
    MapProperty(c, S("AddInfo"), 0, 250, QString(), S("add_info"));
    MapProperty(c, S("FullInfo"), 0, 250, QString(), S("full_info"));
    MapProperty(c, S("PsumIn"), 0, 0, QString(), S("psum_in"));
    MapProperty(c, S("PsumOut"), 0, 0, QString(), S("psum_out"));
    MapProperty(c, S("PsumNde"), 0, 0, QString(), S("psum_nde"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("Course"), 10, 18, QString(), S("course"));
    MapProperty(c, S("PsumCur"), 0, 0, QString(), S("psum_cur"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
    // The property name differs from its column, money_control_id.
    MapProperty(c, S("StoredMoneyControlId"), 0, 0, S("MONEY_CONTROL"), S("money_control_id"));
    MapProperty(c, S("PsumMoneyControlIn"), 0, 0, QString(), S("psum_money_control_in"));
    MapProperty(c, S("FinArticleID"), 0, 0, S("FIN_ARTICLE"), S("fin_article_id"));
    MapProperty(c, S("TypeOplIndex"), 0, 1, QString(), S("type_opl"));
    MapProperty(c, S("FinBalanceID"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("BALANCE_ARTICLE_ID"));
    MapProperty(c, S("PsumBankPercent"), 0, 0, QString(), S("SUMMA_BANK_PERCENT"));
    MapProperty(c, S("PsumNds"), 0, 0, QString(), S("psum_nds"));
    MapProperty(c, S("PSumOst"), 0, 0, QString(), S("psum_ost"));
    MapProperty(c, S("ParentID"), 0, 18, QString(), S("parent_id"));
    MapProperty(c, S("KursForNde"), 0, 0, QString(), S("kurs_for_nde"));
    MapProperty(c, S("BaseNsiInfoId"), 0, 0, S("BASE_NSI"), S("base_nsi_info_id"));
}

// The base read must come first, so that RememberStored finds the row's values in place. The cast
// is unchecked, so Obj has to be a TpdFinMoneyLine2Org.
void TdmFinMoneyLine2Org::ReadRow(TPDObject *Obj)
{
    TdmFlowLineCur3::ReadRow(Obj);
    static_cast<TpdFinMoneyLine2Org *>(Obj)->RememberStored();
}

void TdmFinMoneyDoc2::OpenForSalary(TDateTime DatBeg, TDateTime DatEnd, const QList<TObjectID> &Articles,
                                    TObjectID OrgID, TObjectID EmployesID)
{
    // The posting date carries a time: the whole last day counts. A manual
    // salary line has no document, and NOT IN over a NULL would drop every row.
    QString where = S(" dat_wire >= ") + SqlDateLiteral(Session(), std::floor(DatBeg)) + S(" and dat_wire < ") +
                    SqlDateLiteral(Session(), std::floor(DatEnd) + 1);
    // An empty list means no restriction by article, not an empty result.
    if (!Articles.isEmpty())
        where += S(" and ") + IDListCondition(S("fin_article_id"), Articles, true);
    where += S(" and ((org_sobstv_id = ") + N(OrgID) +
             S(" and org_id not in (select m.org_id from main_org m where m.org_id is not null))"
               " or org_id = ") +
             N(OrgID) +
             S(") and money_doc_id not in (select l.money_doc_id from fin_salary_line l"
               " join fin_salary s on s.fin_salary_id = l.fin_salary_id where s.employes_id = ") +
             N(EmployesID) + S(" and l.money_doc_id is not null) and (mol_src_id <> ") + N(EmployesID) +
             S(" or mol_src_id is null) order by dat_wire, money_doc_id");
    // The separate null test on mol_src_id is needed because <> is not true for null and would
    // drop documents without a source employee. The id in the order settles ties between equal
    // posting dates.
    OpenWhere(where);
}
