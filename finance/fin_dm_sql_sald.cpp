/*
 * Computes balances and turnovers of one balance account from fin_balance, where an entry carries
 * a debit account (sr) and a credit account (ob). OpenDebit and OpenCredit each run SaldoSQL for
 * one side, and ReadRow copies a row of that result into a TpdSaldo; the two sides are not netted
 * here. Turnovers uses a query of its own and returns a finished list, split by corresponding
 * account. SaldoSQL stops strictly before its date while Turnovers includes both its dates, so a
 * balance at DatFrom and turnovers from DatFrom do not overlap.
 */
#include "fin_dm_sql_sald.h"
#include "fin_sql_lists.h"
#include "sprstd_query.h"
#include <QSqlQuery>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// Obj has to be a TpdSaldo, since the cast is unchecked. Fields are found by alias, so SaldoSQL
// must supply every one of these names whatever the grouping.
void TdmSaldo::ReadRow(TPDObject *Obj)
{
    auto *s = static_cast<TpdSaldo *>(Obj);
    s->SetCurrencyID(FieldAsID(S("currency_id")));
    s->SetOrgID(FieldAsID(S("org_id")));
    s->SetContractID(FieldAsID(S("contract_id")));
    s->SetEnclosureID(FieldAsID(S("enclosure_id")));
    s->SetFinArticleID(FieldAsID(S("fin_article_id")));
    s->SetSaldo(FieldAsFloat(S("saldo")));
    s->SetSaldoNde(FieldAsFloat(S("saldo_nde")));
    s->SetSaldoType(FieldAsInteger(S("saldo_type")));
    s->SetFinAnaliticaID(FieldAsID(S("fin_analitica_id")));
    s->SetMolID(FieldAsID(S("mol_id")));
}

// Side 1 sums psum_sr where the account is the debit one; another value sums psum_ob where it is
// the credit one. Appending _nde to the chosen name gives the second sum. A key that is not
// grouped is selected as a constant 0, which keeps the column set the same for ReadRow.
QString TdmSaldo::SaldoSQL(const saldo::TSaldoParam &P, int Side)
{
    const QString sum = Side == 1 ? S("psum_sr") : S("psum_ob");
    QString sql = S("select 0 id, sum(") + sum + S(") saldo, sum(") + sum + S("_nde) saldo_nde,") +
                  QString::number(Side) + S(" saldo_type, ") + S("currency_id") + S(",") +
                  (P.GroupByOrg ? S("org_id, contract_id, enclosure_id") : S("0 org_id, 0 contract_id, 0 enclosure_id")) +
                  S(",") + (P.GroupByFinArticle ? S("fin_article_id") : S("0 fin_article_id")) + S(",") +
                  (P.GroupByAnalitica ? S("fin_analitica_id") : S("0 fin_analitica_id")) + S(",") +
                  (P.GroupByMol ? S("mol_id") : S("0 mol_id")) + S(" from fin_balance") + S(" where dat < ") +
                  SqlDateLiteral(Session(), P.Dat) +
                  (Side == 1 ? S(" and balance_article_sr_id=") : S(" and balance_article_ob_id=")) +
                  QString::number(P.BalanceArticleID);
    if (P.CurrencyID != 0)
        sql += S(" and currency_id=") + QString::number(P.CurrencyID);
    if (!P.OrgFilter.isEmpty())
        sql += S(" and ") + IDListCondition(S("org_id"), P.OrgFilter, true);
    if (!P.FinArticleFilter.isEmpty())
        sql += S(" and ") + IDListCondition(S("fin_article_id"), P.FinArticleFilter, true);
    if (!P.MolFilter.isEmpty())
        sql += S(" and ") + IDListCondition(S("mol_id"), P.MolFilter, true);
    if (!P.Filter.trimmed().isEmpty())
        sql += S(" and ") + P.Filter;
    // Must follow the same GroupBy flags as the select list: a column selected but not grouped is
    // an SQL error. Currency is grouped even when a single one is filtered, so amounts in
    // different currencies are never added up.
    QStringList group = {S("currency_id")};
    if (P.GroupByOrg)
        group << S("org_id, contract_id, enclosure_id");
    if (P.GroupByFinArticle)
        group << S("fin_article_id");
    if (P.GroupByAnalitica)
        group << S("fin_analitica_id");
    if (P.GroupByMol)
        group << S("mol_id");
    return sql + S(" group by ") + group.join(S(","));
}

void TdmSaldo::OpenDebit(const saldo::TSaldoParam &P) { RunSQL(SaldoSQL(P, 1), nullptr, S("OpenDebit")); }

void TdmSaldo::OpenCredit(const saldo::TSaldoParam &P) { RunSQL(SaldoSQL(P, 2), nullptr, S("OpenCredit")); }

// Ignores the GroupBy flags and splits by all keys plus cor, the account on the other side of the
// entry. For account 62, an entry with debit 51, credit 62 and psum_ob 100 gives cor 51, sr 0, ob
// 100; one with debit 62, credit 90 and psum_sr 40 gives cor 90, sr 40, ob 0. An entry with 62 on
// both sides gets cor 62 and fills both sums.
QList<saldo::TTurnover> TdmSaldo::Turnovers(const saldo::TSaldoParam &P, TDateTime DatFrom, TDateTime DatTo)
{
    const QString acc = QString::number(P.BalanceArticleID);
    QString inner =
        S("select currency_id, org_id, contract_id, enclosure_id, fin_article_id, fin_analitica_id, mol_id,"
          " case when coalesce(balance_article_ob_id, 0) <> ") +
        acc + S(" then balance_article_ob_id else balance_article_sr_id end cor,") + S(" case when balance_article_sr_id = ") +
        acc + S(" then psum_sr else 0 end sr, case when balance_article_ob_id = ") + acc +
        S(" then psum_ob else 0 end ob, case when balance_article_sr_id = ") + acc +
        S(" then psum_sr_nde else 0 end sr_nde, case when balance_article_ob_id = ") + acc +
        S(" then psum_ob_nde else 0 end ob_nde from fin_balance where dat between ") + SqlDateLiteral(Session(), DatFrom) +
        S(" and ") + SqlDateLiteral(Session(), DatTo) + S(" and (balance_article_ob_id = ") + acc +
        S(" or balance_article_sr_id = ") + acc + S(")");
    if (P.CurrencyID != 0)
        inner += S(" and currency_id=") + QString::number(P.CurrencyID);
    if (!P.OrgFilter.isEmpty())
        inner += S(" and ") + IDListCondition(S("org_id"), P.OrgFilter, true);
    if (!P.FinArticleFilter.isEmpty())
        inner += S(" and ") + IDListCondition(S("fin_article_id"), P.FinArticleFilter, true);
    if (!P.MolFilter.isEmpty())
        inner += S(" and ") + IDListCondition(S("mol_id"), P.MolFilter, true);
    if (!P.Filter.trimmed().isEmpty())
        inner += S(" and ") + P.Filter;
    // The same list serves select and group by, and its order fixes positions 0 to 7 read below;
    // the four sums follow at 8 to 11. The inner select exists so that cor can be grouped by name.
    const QString keys = S("currency_id, org_id, contract_id, enclosure_id, fin_article_id, fin_analitica_id, mol_id, cor");
    const QString sql = S("select ") + keys + S(", sum(sr), sum(ob), sum(sr_nde), sum(ob_nde) from (") + inner +
                        S(") group by ") + keys;
    TSQLSession *session = SQLSession();
    session->CheckTransaction();
    std::unique_ptr<QSqlQuery> q(session->CreateQuery());
    QList<saldo::TTurnover> rows;
    try {
        session->ExecSQL(q.get(), sql, nullptr, nullptr);
        // A null key is read as 0, so an entry without, say, a contract comes back with ContractID
        // 0.
        for (bool row = q->isValid(); row; row = q->next()) {
            saldo::TTurnover t;
            t.CurrencyID = q->value(0).toLongLong();
            t.OrgID = q->value(1).toLongLong();
            t.ContractID = q->value(2).toLongLong();
            t.EnclosureID = q->value(3).toLongLong();
            t.FinArticleID = q->value(4).toLongLong();
            t.FinAnaliticaID = q->value(5).toLongLong();
            t.MolID = q->value(6).toLongLong();
            t.CorID = q->value(7).toLongLong();
            t.Sr = q->value(8).toDouble();
            t.Ob = q->value(9).toDouble();
            t.SrNde = q->value(10).toDouble();
            t.ObNde = q->value(11).toDouble();
            rows << t;
        }
    } catch (...) {
        session->ReleaseQuery(q.release());
        throw;
    }
    q->finish();
    session->ReleaseQuery(q.release());
    return rows;
}
