/*
 * Builds and runs the SQL that sums debts from money_control and payments from
 * fin_money_doc_contract joined with fin_money_doc, per organisation. A pass number picks the
 * slice: 0 is what lies before DatBeg, 1 and 2 are the two sides of the turnover within the
 * period. OpenDebts and OpenPayments run one pass through the object's own parameter list, while
 * SheetSums fetches the three passes of both sources in one statement. Both ways share the
 * condition builders, so their figures rest on the same filters. MoneyRests stands apart and sums
 * fin_money_doc up to a date.
 */
#include "fin_dm_sql_rep_mcosv_saldo.h"
#include "fin_sql_lists.h"
#include "sprstd_query.h"
#include <QSqlQuery>
#include <cmath>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(TObjectID ID) { return QString::number(ID); }

QString treeOrgs(TObjectID TreeID)
{
    return S(" (select org_id from org_tree_ref where tree_id=") + N(TreeID) + S(") ");
}
// The end of a period as the start of the day after it: a record of the
// last day counts whatever its time (closing documents stamp 23:59:59).
QString dayAfterOf(TDMSession *Session, TDateTime DatEnd) { return SqlDateLiteral(Session, std::floor(DatEnd) + 1); }
} // namespace

namespace mcosv {
// Gives the signed amount of one payment row, read through alias a, which the caller's from clause
// supplies. A side gets PSUM_CUR when the opposite column is zero: with PSUM_IN=0, PSUM_OUT=100
// and PSUM_CUR=100 the debit part is 100 and the credit part 0, so pass 0 yields 100 - 0 = 100;
// with the two columns swapped it yields -100. A null amount counts as 0 in both dialects.
QString PaymentExpression(int Pass, bool Firebird)
{
    const QString debit = Firebird ? S(" COALESCE(CASE WHEN a.PSUM_IN=0 THEN a.PSUM_CUR ELSE 0 END,0) ")
                                   : S(" NVL(DECODE(a.PSUM_IN,0,a.PSUM_CUR,0),0) ");
    const QString credit = Firebird ? S(" COALESCE(CASE WHEN a.PSUM_OUT=0 THEN a.PSUM_CUR ELSE 0 END,0) ")
                                    : S(" NVL(DECODE(a.PSUM_OUT,0,a.PSUM_CUR,0),0) ");
    if (Pass == 1)
        return debit;
    if (Pass == 2)
        return credit;
    return debit.chopped(1) + S("- ") + credit;
}
} // namespace mcosv

TdmFinRepMcosvSaldo::TdmFinRepMcosvSaldo(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinRepMCOSVSaldo::staticMetaObject;
    CreateParam(c, S("OrgId"), 0, 0, QString(), S("org_id"));
    CreateParam(c, S("Psum"), 0, 0, QString(), S("psum"));
}

// Adds the value for :aOwner under the same test that makes the condition builders write the
// placeholder; the tests must stay alike, or statement and parameters stop matching.
void TdmFinRepMcosvSaldo::bindOwner(const mcosv::TSaldoParam &P)
{
    if (!P.Owner.isEmpty())
        SetParamString(S("aOwner"), P.Owner);
}

// Every pass takes the records under the same conditions; the turnover
// passes add their period and side.
QString TdmFinRepMcosvSaldo::debtConditions(const mcosv::TSaldoParam &P)
{
    QString sql = S(" from money_control where currency_id=") + N(P.CurrencyID);
    if (P.TaskID != 0)
        sql += S(" and flow_process_in_id in (select id from flow_process_in where task_id=") + N(P.TaskID) + S(")");
    if (P.TypeContract == 1)
        sql += S(" and type_dk=1");
    else if (P.TypeContract == 2)
        sql += S(" and type_dk=2");
    if (!P.OrgFilter.isEmpty())
        sql += S(" and ") + IDListCondition(S("org_id"), P.OrgFilter, true);
    if (P.OrgTreeId != 0)
        sql += S(" and org_id in ") + treeOrgs(P.OrgTreeId);
    if (!P.Owner.isEmpty())
        sql += S(" and owner = :aOwner");
    // A null x counts as 0, which a plain x=0 would miss; a TypeX other than 0 or 1 leaves x
    // unfiltered.
    if (P.TypeX == 0)
        sql += S(" and (x=0 or x is null)");
    else if (P.TypeX == 1)
        sql += S(" and x=1");
    if (P.OrgShow == 1)
        sql += S(" and org_id is null");
    else if (P.OrgShow == 2)
        sql += S(" and org_id is not null");
    return sql;
}

// Passes 0 and 1 turn the sign of psum_account and pass 2 keeps it: records of 100 and 50 sum to
// -150 in pass 1, but to 150 in pass 2. The pass number doubles as the type_dk value, so pass 1
// finds nothing when TypeContract is 2.
QString TdmFinRepMcosvSaldo::DebtsSQL(const mcosv::TSaldoParam &P)
{
    QString sql = S("select 0 id, org_id, sum(") + (P.Pass == 2 ? QString() : S("-")) + S("psum_account) psum ") +
                  debtConditions(P);
    if (P.Pass == 0)
        sql += S(" and ( dat_invoice < ") + SqlDateLiteral(Session(), P.DatBeg) + S(")");
    else
        sql += S(" and ( dat_invoice >= ") + SqlDateLiteral(Session(), P.DatBeg) + S(" and dat_invoice < ") +
               dayAfterOf(Session(), P.DatEnd) + S(")") + S(" and type_dk=") + QString::number(P.Pass);
    return sql + S(" group by org_id");
}

// Aliases a (contract row) and b (money document) are fixed here, and the select lists, date tests
// and group by of PaymentsSQL and SheetSQL depend on them.
QString TdmFinRepMcosvSaldo::paymentConditions(const mcosv::TSaldoParam &P)
{
    QString sql = S(" from fin_money_doc_contract a, fin_money_doc b where a.money_doc_id=b.money_doc_id and ") +
                  S(" a.money_control_id is not null and a.currency_id=") + N(P.CurrencyID);
    if (!P.OrgFilter.isEmpty())
        sql += S(" and ") + IDListCondition(S("b.org_id"), P.OrgFilter, true);
    if (P.OrgTreeId != 0)
        sql += S(" and b.org_id in ") + treeOrgs(P.OrgTreeId);
    if (P.OrgShow == 1)
        sql += S(" and b.org_id is null");
    else if (P.OrgShow == 2)
        sql += S(" and b.org_id is not null");
    if (P.TaskID != 0)
        sql += S(" and b.flow_process_in_id in (select id from flow_process_in where task_id=") + N(P.TaskID) + S(")");
    if (!P.Owner.isEmpty())
        sql += S(" and b.owner = :aOwner");
    if (P.TypeContract == 1)
        sql += S(" and (select TYPE_DK from money_control where money_control_id=a.money_control_id)=1");
    else if (P.TypeContract == 2)
        sql += S(" and (select TYPE_DK from money_control where money_control_id=a.money_control_id)=2");
    if (P.TypeX == 0)
        sql += S(" and (b.x=0 or b.x is null)");
    else if (P.TypeX == 1)
        sql += S(" and b.x=1");
    return sql;
}

// Passes 1 and 2 select the same rows; PaymentExpression settles the side by giving 0 for a
// payment of the other one. An organisation with debit payments alone still gets a pass 2 row with
// sum 0.
QString TdmFinRepMcosvSaldo::PaymentsSQL(const mcosv::TSaldoParam &P)
{
    QString sql = S("select 0 id, b.org_id, sum(") + mcosv::PaymentExpression(P.Pass, IsInterBaseSession()) +
                  S(") psum ") + paymentConditions(P);
    if (P.Pass == 0)
        sql += S(" and (b.dat < ") + SqlDateLiteral(Session(), P.DatBeg) + S(")");
    else
        sql += S(" and (b.dat >= ") + SqlDateLiteral(Session(), P.DatBeg) + S(" and b.dat < ") +
               dayAfterOf(Session(), P.DatEnd) + S(")");
    return sql + S(" group by b.org_id");
}

// Each pass's sum and count of records, for the debts and for the payments.
QString TdmFinRepMcosvSaldo::SheetSQL(const mcosv::TSaldoParam &P)
{
    const QString beg = SqlDateLiteral(Session(), P.DatBeg), after = dayAfterOf(Session(), P.DatEnd);
    const bool fb = IsInterBaseSession();
    const QString invoiced = S("dat_invoice >= ") + beg + S(" and dat_invoice < ") + after;
    // The index is the pass number, and each entry repeats the date and side test of DebtsSQL.
    // Placed inside a case instead of the where clause, the tests let one select fill all three
    // passes.
    const QString debt[3] = {S("dat_invoice < ") + beg, invoiced + S(" and type_dk=1"), invoiced + S(" and type_dk=2")};
    const QString debtSum[3] = {S("-psum_account"), S("-psum_account"), S("psum_account")};
    const QString paid = S("b.dat >= ") + beg + S(" and b.dat < ") + after;
    const QString pay[3] = {S("b.dat < ") + beg, paid, paid};
    QString debts = S("select 0 src, org_id"), payments = S(" union all select 1 src, b.org_id");
    // All sums come before all counts, giving the order src, org_id, three sums, three counts.
    // SheetSums reads by position, and both halves of the union must agree.
    for (int k = 0; k < 3; ++k) {
        debts += S(", sum(case when ") + debt[k] + S(" then ") + debtSum[k] + S(" else 0 end)");
        payments += S(", sum(case when ") + pay[k] + S(" then ") + mcosv::PaymentExpression(k, fb) + S(" else 0 end)");
    }
    for (int k = 0; k < 3; ++k) {
        debts += S(", sum(case when ") + debt[k] + S(" then 1 else 0 end)");
        payments += S(", sum(case when ") + pay[k] + S(" then 1 else 0 end)");
    }
    // Records after the period would add 0 to every column but could still create groups of zeros,
    // so the upper bound shuts them out.
    return debts + debtConditions(P) + S(" and dat_invoice < ") + after + S(" group by org_id") + payments +
           paymentConditions(P) + S(" and b.dat < ") + after + S(" group by b.org_id");
}

// An organisation with both debts and payments comes back as two entries, told apart by Payments;
// a null org_id is read as 0.
QList<TSheetSums> TdmFinRepMcosvSaldo::SheetSums(const mcosv::TSaldoParam &P)
{
    TSQLSession *session = SQLSession();
    session->CheckTransaction();
    TSQLParams params;
    if (!P.Owner.isEmpty()) {
        TSQLParam *o = params.Add(S("aOwner"));
        o->DataType = ftString;
        o->Value = P.Owner;
    }
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    QList<TSheetSums> sums;
    try {
        session->ExecSQL(q.get(), SheetSQL(P), &params, nullptr);
        // The query already stands on its first row after ExecSQL, so the loop tests isValid
        // first; starting with next would skip that row.
        for (bool row = q->isValid(); row; row = q->next()) {
            TSheetSums s;
            s.Payments = q->value(0).toInt() == 1;
            s.OrgID = q->value(1).toLongLong();
            for (int k = 0; k < 3; ++k) {
                s.Pass[k] = q->value(2 + k).toDouble();
                s.Count[k] = q->value(5 + k).toInt();
            }
            sums << s;
        }
    } catch (...) {
        // The unique_ptr lets go before the session takes the query back, so its destructor does
        // not delete it too.
        session->ReleaseQuery(q.release());
        throw;
    }
    q->finish();
    session->ReleaseQuery(q.release());
    return sums;
}

void TdmFinRepMcosvSaldo::OpenDebts(const mcosv::TSaldoParam &P)
{
    // Marks where the object's own parameters end. Truncate returns to this count on success and
    // on failure, so aOwner does not linger for a later statement without that placeholder.
    const int own = Params().Count();
    bindOwner(P);
    const QString sql = DebtsSQL(P);
    try {
        RunSQL(sql, nullptr, S("OpenDebts"));
    } catch (...) {
        Params().Truncate(own);
        throw;
    }
    Params().Truncate(own);
}

void TdmFinRepMcosvSaldo::OpenPayments(const mcosv::TSaldoParam &P)
{
    const int own = Params().Count();
    bindOwner(P);
    const QString sql = PaymentsSQL(P);
    try {
        RunSQL(sql, nullptr, S("OpenPayments"));
    } catch (...) {
        Params().Truncate(own);
        throw;
    }
    Params().Truncate(own);
}

// Takes documents with dat_wire up to and including Dat; a null dat_wire fails the comparison and
// stays out. The coalesce calls keep documents with a null type_opl or status, since null <> 2 is
// not true in SQL. The 4 in order by is the position of the coalesced type_opl.
QList<TMoneyRestGroup> TdmFinRepMcosvSaldo::MoneyRests(TDateTime Dat)
{
    const QString sql =
        S("select org_sobstv_id, mol_tgt_id, currency_id, coalesce(type_opl, 0), sum(psum_doc) from fin_money_doc"
          " where dat_wire <= ") +
        SqlDateLiteral(Session(), Dat) +
        S(" and coalesce(type_opl, 0) <> 2 and coalesce(status, 0) <> 1"
          " group by org_sobstv_id, mol_tgt_id, currency_id, coalesce(type_opl, 0)"
          " order by org_sobstv_id, mol_tgt_id, currency_id, 4");
    TSQLSession *session = SQLSession();
    session->CheckTransaction();
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    QList<TMoneyRestGroup> groups;
    try {
        session->ExecSQL(q.get(), sql, nullptr, nullptr);
        for (bool row = q->isValid(); row; row = q->next()) {
            TMoneyRestGroup g;
            g.OrgSobstvID = q->value(0).toLongLong();
            g.MolTgtID = q->value(1).toLongLong();
            g.CurrencyID = q->value(2).toLongLong();
            g.TypeOpl = q->value(3).toInt();
            g.PSum = q->value(4).toDouble();
            groups << g;
        }
    } catch (...) {
        session->ReleaseQuery(q.release());
        throw;
    }
    q->finish();
    session->ReleaseQuery(q.release());
    return groups;
}
