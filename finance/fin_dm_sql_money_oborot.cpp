/*
 * Keeps a turnover table in which pr_oborot 0 marks a balance snapshot and 1 a movement, and
 * builds a statement of opening balances, movements and closing balances. A balance is summed from
 * the latest snapshot before the period and the rows that follow it. So OpenStatement and
 * OpenOpeningBalance look up the snapshot date first and build their SQL around it. Lookup and
 * result use the same dataset, so the lookup has to be finished before the result is opened.
 */
#include "fin_dm_sql_money_oborot.h"
#include "fin_sql_lists.h"
#include "sprstd_query.h"
#include <QSqlRecord>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(TObjectID ID) { return QString::number(ID); }

// Column expressions of the statement: Firebird takes the union's column
// types from casts; the other kinds keep the values, dates through TO_DATE.
struct TCasts
{
    bool ib;
    QString text(const QString &x, int n) const
    {
        return ib ? S("cast(") + x + S(" as varchar(") + QString::number(n) + S("))") : x;
    }
    QString id(const QString &x) const { return ib ? S("cast(") + x + S(" as numeric(18,0))") : x; }
    QString amount(const QString &x) const { return ib ? S("cast(") + x + S(" as numeric(18,6))") : x; }
    QString integer(const QString &x) const { return ib ? S("cast(") + x + S(" as Integer)") : x; }
    // TO_DATE gets no format here, so the server reads the text by its session setting, which must
    // accept day.month.year.
    QString date(const QString &x) const { return ib ? S("cast(") + x + S(" as TimeStamp)") : S("TO_DATE(") + x + S(")"); }
    // The second form only names the table. The SQL builders must add the matching (+) condition
    // to the where clause, or each turnover row would pair with every account.
    QString join() const
    {
        return ib ? S(" left outer join org_bank_acc a on        ( l.bank_racc_id = a.bank_acc_id ) ")
                  : S(", org_bank_acc a");
    }
};
} // namespace

TdmFinMoneyOborot::TdmFinMoneyOborot(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinMoneyOborot::staticMetaObject;
    MapProperty(c, S("CurrencyID"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("PrOborot"), 0, 0, QString(), S("pr_oborot"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
    MapProperty(c, S("PsumIn"), 0, 0, QString(), S("psum_in"));
    MapProperty(c, S("PsumOut"), 0, 0, QString(), S("psum_out"));
    MapProperty(c, S("BankRaccId"), 0, 0, S("ORG_BANK_ACC"), S("bank_racc_id"));
    MapProperty(c, S("PdrId"), 0, 0, S("PDR"), S("pdr_id"));
    MapProperty(c, S("MolId"), 0, 0, S("EMPLOYES"), S("mol_id"));
    MapProperty(c, S("StatusMol"), 0, 0, QString(), S("status_mol"));
    MapProperty(c, S("DocId"), 0, 0, QString(), S("doc_id"));
}

void TdmFinMoneyOborot::RunSQL(const QString &SQL, TPDObject *Obj, const QString &Name, QSqlQuery *DataSet)
{
    // -2 means typedoc has not been looked up for the current query. The next statement may hold
    // the column elsewhere or lack it, so the old position cannot be kept.
    m_typeDocCol = -2;
    TSQLObject3::RunSQL(SQL, Obj, Name, DataSet);
}

void TdmFinMoneyOborot::ReadRow(TPDObject *Obj)
{
    TSQLObject3::ReadRow(Obj);
    auto *row = static_cast<TpdFinMoneyOborot *>(Obj);
    // Copied after the base call has filled Dat, so the loaded date stays at hand when Dat is
    // changed later.
    row->SetStoredDat(row->Dat());
    if (!Reading())
        return;
    // indexOf gives -1 for a missing column, so a query without typedoc is searched once and not
    // again for the rows after it.
    if (m_typeDocCol == -2)
        m_typeDocCol = DataSet()->record().indexOf(S("typedoc"));
    if (m_typeDocCol >= 0)
        row->SetTypeDoc(DataSet()->value(m_typeDocCol).toString());
}

QString TdmFinMoneyOborot::date(TDateTime Value) const { return SqlDateLiteral(Session(), Value); }

// The bound is strict: for 10 March, a snapshot dated 10 March is not taken. An aggregate without
// grouping returns one row even when nothing matches, so a missing snapshot arrives as a null
// value.
TDateTime TdmFinMoneyOborot::snapshotBefore(TDateTime Date)
{
    RunSQL(S("select max(dat) from fin_money_oborot  where pr_oborot=0 and dat<") + date(Date), nullptr,
           S("SnapshotBefore"));
    const TDateTime d = DataSet()->isValid() ? SqlDateValue(DataSet()->value(0)) : 0;
    DataSet()->finish();
    return d;
}

// Sums snapshot and movements together over SnapshotDate <= dat < DateBeg. With a snapshot of 100
// on 1 March, 30 in on 5 March and 20 out on 7 March, a start of 10 March gives 110. The net goes
// to psum_in, negative if more went out, and psum_out is 0. Condition must not be empty, because
// an AND follows it; callers pass (0=0) for no restriction.
QString TdmFinMoneyOborot::openingSQL(const QString &Condition, TDateTime DateBeg, TDateTime SnapshotDate) const
{
    const TCasts c{IsInterBaseSession()};
    QString sql = S(" select ") + c.id(S("0")) + S(" money_oborot_id, ") + c.integer(S("0")) + S(" pr_oborot, ") +
                  c.date(S("'30.12.1899'")) + S(" dat, ") + S("   l.pdr_id pdr_id, ") + c.id(S("0")) + S(" doc_id, ") +
                  c.text(S("''"), 32) + S(" owner, max(l.dat) changetime, ") +
                  S("   l.bank_racc_id , l.currency_id currency_id, ") + S("   l.mol_id mol_id, l.status_mol status_mol, ") +
                  c.amount(S("Sum(l.psum_in - l.psum_out)")) + S(" psum_in, ") + c.amount(S("0")) + S(" psum_out,") +
                  S("   ") + c.text(S("'1.Остатки на начало периода'"), 250) + S(" typedoc ") +
                  S(" from fin_money_oborot l") + c.join() + S(" where ") + Condition + S(" and ");
    if (!c.ib)
        sql += S("l.bank_racc_id = a.bank_acc_id(+) and ");
    return sql + S("  l.dat<") + date(DateBeg) + S(" and ") + S("  l.dat >=") + date(SnapshotDate) +
           S(" group by l.pdr_id, l.bank_racc_id, l.currency_id, l.mol_id, l.status_mol ");
}

void TdmFinMoneyOborot::OpenOpeningBalance(TDateTime Date)
{
    const TDateTime snapshot = snapshotBefore(Date);
    RunSQL(openingSQL(S("(0=0)"), Date, snapshot), nullptr, S("OpenOpeningBalance"));
}

// Date itself counts here, unlike in snapshotBefore.
TDateTime TdmFinMoneyOborot::LastBalanceDateUpTo(TDateTime Date)
{
    RunSQL(S(" select MAX(dat) from fin_money_oborot where pr_oborot = 0  and dat <= ") + date(Date), nullptr,
           S("LastBalanceDateUpTo"));
    const TDateTime d = DataSet()->isValid() ? SqlDateValue(DataSet()->value(0)) : 0;
    DataSet()->finish();
    return d;
}

// Removes snapshots from Date on, Date included; movements stay, so balances can still be summed
// from them.
void TdmFinMoneyOborot::DeleteBalanceFrom(TDateTime Date)
{
    RunSQL(S(" delete from fin_money_oborot where pr_oborot = 0 and dat >= ") + date(Date), nullptr,
           S("DeleteBalanceFrom"));
}

void TdmFinMoneyOborot::OpenBalanceFrom(TDateTime Date)
{
    RunSQL(SelectSQL() + S(" where pr_oborot=0 and dat >= ") + date(Date), nullptr, S("OpenBalanceFrom"));
}

void TdmFinMoneyOborot::OpenByDoc(TObjectID DocID)
{
    RunSQL(SelectSQL() + S(" where doc_id=") + N(DocID), nullptr, S("OpenByDoc"));
}

// SnapshotDate must be the last snapshot before DateBeg, as OpenStatement supplies it. A union
// matches columns by position and names them after its first section, so the three selects must
// keep the same column order. No column is taken from the account table; its join lets Filter test
// account fields under the alias a. A CurrencyId of 0 means no currency restriction.
QString TdmFinMoneyOborot::StatementSQL(const QString &Filter, TDateTime DateBeg, TDateTime DateEnd,
                                        TObjectID CurrencyId, TDateTime SnapshotDate)
{
    const TCasts c{IsInterBaseSession()};
    QString w = CurrencyId != 0 ? S("l.currency_id=") + N(CurrencyId) : S("(0=0)");
    if (!Filter.isEmpty())
        w += S(" and ") + Filter;

    QString moves = S(" select l.money_oborot_id money_oborot_id, ") + c.integer(S("1")) + S(" pr_oborot, ") +
                    S(" l.dat dat, l.pdr_id pdr_id, l.doc_id doc_id, l.owner owner, ") +
                    S(" l.changetime changetime, l.bank_racc_id bank_racc_id, ") +
                    S(" l.currency_id, l.mol_id mol_id, l.status_mol status_mol, ") +
                    S(" l.psum_in psumin, l.psum_out psumout ") + S(", ") + c.text(S("'2.Обороты'"), 250) +
                    S(" typedoc ") + S(" from fin_money_oborot l ") + c.join() + S(" where 0=0 ");
    if (!c.ib)
        moves += S(" and l.bank_racc_id = a.bank_acc_id(+)");
    if (!Filter.isEmpty())
        moves += S(" and ") + Filter;
    if (CurrencyId != 0)
        moves += S(" and l.currency_id=") + N(CurrencyId);
    moves += S(" and l.dat<=") + date(DateEnd) + S(" and l.dat>=") + date(DateBeg) + S(" and l.pr_oborot=1");

    // The closing balance repeats the opening range and adds the period's movements. Snapshots
    // inside the period are kept out by pr_oborot=1, as they would count the same money twice: 110
    // at the start, 40 in and 15 out give 135, even if a snapshot was made midway.
    QString closing = S(" select ") + c.id(S("0")) + S(" money_oborot_id, ") + c.integer(S("0")) + S(" pr_oborot, ") +
                      c.date(S("'31.12.1899'")) + S(" dat, ") + S("    l.pdr_id pdr_id, ") + c.id(S("0")) +
                      S(" doc_id, ") + c.text(S("''"), 32) + S(" owner, max(l.dat) changetime, ") +
                      S("    l.bank_racc_id bank_racc_id, l.currency_id currency_id, ") +
                      S("    l.mol_id mol_id, l.status_mol status_mol, ") + c.amount(S("Sum(l.psum_in - l.psum_out)")) +
                      S(" psum_in, ") + c.amount(S("0")) + S(" psum_out, ") + S("    ") +
                      c.text(S("'3.Остатки на конец периода'"), 250) + S(" typedoc ") + S(" from fin_money_oborot l ") +
                      c.join() + S(" where ") + w + S(" and ");
    if (!c.ib)
        closing += S("l.bank_racc_id = a.bank_acc_id(+) and ");
    closing += S(" ((l.dat<") + date(DateBeg) + S(" and ") + S("   l.dat >=") + date(SnapshotDate) + S(") or ") +
               S("  (l.dat<=") + date(DateEnd) + S(" and ") + S("   l.dat>=") + date(DateBeg) + S(" and ") +
               S("   l.pr_oborot=1)) ") + S(" group by l.pdr_id, l.bank_racc_id, l.currency_id, l.mol_id, l.status_mol");

    return openingSQL(w, DateBeg, SnapshotDate) + S(" union ") + moves + S(" union ") + closing;
}

void TdmFinMoneyOborot::OpenStatement(const QString &Filter, TDateTime DateBeg, TDateTime DateEnd, TObjectID CurrencyId)
{
    const TDateTime snapshot = snapshotBefore(DateBeg);
    RunSQL(StatementSQL(Filter, DateBeg, DateEnd, CurrencyId, snapshot), nullptr, S("OpenStatement"));
}
