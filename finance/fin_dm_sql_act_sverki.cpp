/*
 * Stores reconciliation acts, their lines and their turnover records, and answers questions about
 * them with SQL put together from text. An act is looked up by counterparty, alone or widened to
 * the organisations of a tree node, and its lines are then opened in groups according to which
 * reference columns are filled. The direct queries borrow a query object from the session after
 * CheckTransaction() and must hand it back on success and on failure alike. An ID of 0 means
 * "none" in the parameters, but its effect on the SQL differs between methods.
 */
#include "fin_dm_sql_act_sverki.h"
#include "fw_types.h"
#include "fw_sql_object.h"
#include <cmath>
#include "sprstd_query.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(TObjectID ID) { return QString::number(ID); }

// The acts of the counterparty, or of the tree node's organisations too.
QString orgCondition(TObjectID TreeID, TObjectID OrgID)
{
    // The outer brackets let callers join the result with "and" without the "or" escaping. Tree 7
    // and organisation 12 give " (org_id = 12 or org_id in (select org_id from org_tree_ref where
    // tree_id=7))"; with tree 0 only " (org_id = 12)" remains.
    QString c = S(" (org_id = ") + N(OrgID);
    if (TreeID != 0)
        c += S(" or org_id in (select org_id from org_tree_ref where tree_id=") + N(TreeID) + S(")");
    return c + S(")");
}
} // namespace

TdmActSverkiDoc::TdmActSverkiDoc(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    const QMetaObject *c = &TpdActSverkiDoc::staticMetaObject;
    MapProperty(c, S("DatBeg"), 0, 0, QString(), S("dat_beg"));
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("DatDolgEnd"), 0, 0, QString(), S("dat_dolg_end"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("EmployesID"), 0, 0, S("EMPLOYES"), S("employes_id"));
    MapProperty(c, S("OrgTreeId"), 0, 0, S("ORG_TREE"), S("org_tree_id"));
}

// Finds the latest closing date before Dat and opens the acts that end on it. With acts ending on
// 31 January and 28 February and Dat of 31 March, the February one is opened; an act ending on Dat
// itself does not count. Several acts of that date come with the highest ID first. ContractID 0
// leaves the contract out of the filter, so acts of any contract qualify.
void TdmActSverkiDoc::OpenPrevious(TObjectID TreeID, TObjectID OrgID, TObjectID ContractID, TDateTime Dat)
{
    QString c = orgCondition(TreeID, OrgID) + S(" and dat_end < ") + SqlDateLiteral(Session(), Dat);
    if (ContractID != 0)
        c += S(" and contract_id = ") + N(ContractID);
    // The condition is needed twice: inside it picks the date, outside it keeps out acts of other
    // counterparties that happen to end on the same day.
    RunSQL(SelectSQL() + S(" where dat_end in (select MAX(dat_end) from act_sverki_doc where ") + c + S(" ) and ") + c +
               S(" order by act_sverki_doc_id desc"),
           nullptr, S("OpenPrevious"));
}

// Returns one column of the row on which ExecSQL() leaves the query, or an invalid QVariant when
// there is no row. The value is copied before finish() closes the result.
QVariant TdmActSverkiDoc::value(const QString &SQL, int Column)
{
    TSQLSession *session = SQLSession();
    session->CheckTransaction();
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    QVariant v;
    try {
        session->ExecSQL(q.get(), SQL, nullptr, nullptr);
        if (q->isValid())
            v = q->value(Column);
    } catch (...) {
        // release() gives up the pointer before the session takes the query back, so the
        // unique_ptr does not delete it as well.
        session->ReleaseQuery(q.release());
        throw;
    }
    q->finish();
    session->ReleaseQuery(q.release());
    return v;
}

bool TdmActSverkiDoc::NumExistsInYear(double Num, TDateTime Dat, TObjectID ContractID, TObjectID TreeID,
                                      TObjectID OrgID, TObjectID ProcessID, TObjectID ActID)
{
    const QDate d = dt::toDate(Dat);
    // The act's own ID is excluded, so saving it again does not clash with itself. A null process
    // is compared as 0, so ProcessID 0 matches acts without a process. Here ContractID 0 means
    // acts with no contract at all, unlike in OpenPrevious(). The number is written with a decimal
    // point whatever the locale.
    QString sql = S("select count(*) from act_sverki_doc where num = ") + QString::number(Num, 'f', 6) +
                  S(" and act_sverki_doc_id <> ") + N(ActID) + S(" and coalesce(flow_process_in_id, 0) = ") +
                  N(ProcessID) + S(" and") + orgCondition(TreeID, OrgID) +
                  (ContractID != 0 ? S(" and contract_id = ") + N(ContractID) : S(" and contract_id is null")) +
                  S(" and dat >= ") + SqlDateLiteral(Session(), dt::encodeDate(d.year(), 1, 1));
    return value(sql, 0).toInt() > 0;
}

// Adds up one side of the act in one contract currency. Kind 1 takes negative psum_account and
// positive psum_opl_curr_dog; another value takes the opposite signs. The absolute value is
// applied to each column's total and not to single rows: totals of -100 and 40 give 140. Lines
// with just one of money_doc_contract_id and money_doc_id filled match none of the three branches.
double TdmActSverkiDoc::SumTurnover(int Kind, TObjectID CurrencyID, TObjectID ActID)
{
    const QString r1 = Kind == 1 ? S("<") : S(">"), r2 = Kind == 1 ? S(">") : S("<");
    const QString sql = S("SELECT Sum(psum_account),Sum(psum_opl_curr_dog) FROM act_sverki_line where act_sverki_doc_id=") +
                        N(ActID) + S(" and CURRENCY_DOG_ID=") + N(CurrencyID) + S(" and (") + S(" ( psum_account") +
                        r1 + S("0 and money_doc_contract_id is null and money_doc_id is null and money_control_id <> 0)") +
                        S(" or (psum_opl_curr_dog") + r2 +
                        S("0 and money_doc_contract_id is null and money_doc_id is null )") + S(" or (psum_opl_curr_dog") +
                        r2 + S("0 and money_doc_contract_id is not null and money_doc_id is not null ))");
    TSQLSession *session = SQLSession();
    session->CheckTransaction();
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    double sum = 0;
    try {
        session->ExecSQL(q.get(), sql, nullptr, nullptr);
        // Sum() over no lines still returns a row, with nulls that convert to 0. Two columns are
        // needed from that row, which value() cannot deliver in one call.
        if (q->isValid())
            sum = std::abs(q->value(0).toDouble()) + std::abs(q->value(1).toDouble());
    } catch (...) {
        session->ReleaseQuery(q.release());
        throw;
    }
    q->finish();
    session->ReleaseQuery(q.release());
    return sum;
}

TdmActSverkiLine::TdmActSverkiLine(TDMSession *Session)
    : TdmFlowLineCur3(Session, S("act_sverki_doc_id"), S("ACT_SVERKI_DOC"))
{
    const QMetaObject *c = &TpdActSverkiLine::staticMetaObject;
    MapProperty(c, S("Info"), 0, 500, QString(), S("info"));
    MapProperty(c, S("MoneyDocId"), 0, 0, S("FIN_MONEY_DOC"), S("money_doc_id"));
    MapProperty(c, S("MoneyControlId"), 0, 0, S("MONEY_CONTROL"), S("money_control_id"));
    MapProperty(c, S("MoneyDocContractId"), 0, 0, S("FIN_MONEY_DOC_CONTRACT"), S("money_doc_contract_id"));
    MapProperty(c, S("PsumAccount"), 0, 0, QString(), S("psum_account"));
    MapProperty(c, S("PsumOplCurrDog"), 0, 0, QString(), S("psum_opl_curr_dog"));
    MapProperty(c, S("PsumOplCurr"), 0, 0, QString(), S("psum_opl_curr"));
    MapProperty(c, S("CurrencyOplId"), 0, 0, S("CURRENCY"), S("currency_opl_id"));
    MapProperty(c, S("DatLine"), 0, 0, QString(), S("dat_line"));
    MapProperty(c, S("PsumAccountNds"), 0, 0, QString(), S("psum_account_nds"));
    MapProperty(c, S("PercentAccountNds"), 0, 0, QString(), S("percent_account_nds"));
    MapProperty(c, S("NumDoc"), 0, 250, QString(), S("num_doc"));
    // This is the currency SumTurnover() filters by; the payment's own currency is kept apart in
    // currency_opl_id.
    MapProperty(c, S("CurrencyDogId"), 0, 0, S("CURRENCY"), S("currency_dog_id"));
    MapProperty(c, S("CourseOplDog"), 0, 0, QString(), S("course_opl_dog"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    // The ledger's postings live outside this database: no reference.
    MapProperty(c, S("WireID"), 0, 18, QString(), S("wire_id"));
}

// Opens only the lines tied to a money control and not to a contract payment, so it does not
// return the whole act; the other groups come from OpenByKind(). The line ID in the ordering keeps
// lines of one date in a fixed order.
void TdmActSverkiLine::OpenByDocID(TObjectID DocID)
{
    RunSQL(SelectSQL() + S(" where act_sverki_doc_id = ") + N(DocID) +
               S(" and money_doc_contract_id is null and money_control_id is not null and money_control_id <> 0"
                 " order by dat_line, act_sverki_line_id"),
           nullptr, S("OpenByDocID"));
}

void TdmActSverkiLine::OpenByKind(TObjectID ActID, int Kind)
{
    // Kind must be 1, 2 or 3, as it picks the entry at Kind - 1: contract payments, lines with
    // none of the three references, and lines with a ledger posting. Groups 1 and 3 may overlap,
    // because neither tests the other's column.
    static const char *const conditions[] = {
        " and money_doc_contract_id is not null",
        " and money_doc_contract_id is null and money_control_id is null and wire_id is null ",
        " and wire_id is not null"};
    RunSQL(SelectSQL() + S(" where act_sverki_doc_id = ") + N(ActID) + S(conditions[Kind - 1]) +
               S(" order by dat_line, act_sverki_line_id"),
           nullptr, S("OpenByKind"));
}

// The base here is the plain object mapper, so the link to the act is mapped as an ordinary
// property, whereas TdmActSverkiLine passes its owner's column to the base constructor. The
// balances and turnovers are stored as given; this mapper does not derive one from another.
TdmFinActSverkiDocOborot::TdmFinActSverkiDocOborot(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinActSverkiDocOborot::staticMetaObject;
    MapProperty(c, S("ActSverkiDocId"), 0, 0, S("ACT_SVERKI_DOC"), S("act_sverki_doc_id"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("BalanceIn"), 0, 0, QString(), S("balance_in"));
    MapProperty(c, S("OborotDt"), 0, 0, QString(), S("oborot_dt"));
    MapProperty(c, S("OborotKt"), 0, 0, QString(), S("oborot_kt"));
    MapProperty(c, S("BalanceOut"), 0, 0, QString(), S("balance_out"));
}
