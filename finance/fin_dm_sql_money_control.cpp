/*
 * Reads debt records from money_control and works out what has been paid on them from the lines in
 * fin_money_doc_contract. The list methods build a select from optional conditions and leave the
 * rows in the data set; single values go through scalar, which closes its query. RunSQL and
 * ReadRow work as a pair: the first forgets the column positions, the second finds them again on
 * the first row read and hands the stored payments to the object. Stored balances (psum_ost) drive
 * the lists, while the paid method sums the lines afresh.
 */
#include "fin_dm_sql_money_control.h"
#include "fin_locks.h"
#include "fin_sql_lists.h"
#include "sprstd_query.h"
#include <QSqlRecord>
#include <cmath>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(TObjectID ID) { return QString::number(ID); }

// The paid sum of a record: its lines and its parent's; a line counts as
// psum_in - psum_out. The schema triggers keep psum_opl by the same rule.
// The identifiers travel as parameters (:paid_id, :paid_parent_id, which
// the caller sets), so that the text is the same from one record to the next.
QString paidCondition(TpdMoneyControl *Obj)
{
    // With a parent the text holds a bare "or", so the caller must put it in brackets before
    // adding further conditions, as the paid method does.
    QString c = S("money_control_id=:paid_id");
    if (Obj->ParentID() != 0)
        c += S(" or money_control_id=:paid_parent_id");
    return c;
}
} // namespace

TdmMoneyControl::TdmMoneyControl(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdMoneyControl::staticMetaObject;
    MapProperty(c, S("FlowProcessInId"), 0, 0, S("FLOW_PROCESS_IN"), S("flow_process_in_id"));
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("PsumAccount"), 0, 0, QString(), S("psum_account"));
    MapProperty(c, S("IdAccount"), 0, 18, QString(), S("id_account"));
    MapProperty(c, S("IdDoc"), 0, 18, QString(), S("id_doc"));
    MapProperty(c, S("ParentID"), 0, 0, S("MONEY_CONTROL"), S("parent_id"));
    MapProperty(c, S("DatInvoice"), 0, 0, QString(), S("dat_invoice"));
    MapProperty(c, S("NumDoc"), 0, 250, QString(), S("num_doc"));
    MapProperty(c, S("TypeDKFull"), 0, 1, QString(), S("type_dk"));
    MapProperty(c, S("OrgID"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("OrgSobstvID"), 0, 0, S("ORG"), S("org_sobstv_id"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("info"));
    MapProperty(c, S("FineDatEnd"), 0, 0, QString(), S("fine_dat_end"));
    MapProperty(c, S("Fine"), 0, 0, QString(), S("fine"));
    MapProperty(c, S("FineMax"), 0, 0, QString(), S("fine_max"));
    MapProperty(c, S("X"), 0, 0, QString(), S("x"));
    MapProperty(c, S("ArticleID"), 0, 0, S("FIN_ARTICLE"), S("fin_article_id"));
    MapProperty(c, S("TypeOplIndex"), 0, 1, QString(), S("type_opl"));
    MapProperty(c, S("Course"), 0, 0, QString(), S("course"));
    MapProperty(c, S("TableName"), 0, 250, QString(), S("table_name"));
    MapProperty(c, S("DocType"), 0, 0, QString(), S("doc_type"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    // Kept by the database from the payment lines: its trigger computes them
    // afresh on every write of the row, whatever the statement gives.
    MapProperty(c, S("PsumOpl"), 0, 0, QString(), S("psum_opl"));
    MapProperty(c, S("PsumOst"), 0, 0, QString(), S("psum_ost"));
    MapProperty(c, S("DatOpl"), 0, 0, QString(), S("dat_opl"));
}

// Another statement may have other columns or another order, so the remembered positions are
// dropped; -2 means not looked up yet.
void TdmMoneyControl::RunSQL(const QString &SQL, TPDObject *Obj, const QString &Name, QSqlQuery *DataSet)
{
    m_paidCol = m_datOplCol = -2;
    TSQLObject3::RunSQL(SQL, Obj, Name, DataSet);
}

void TdmMoneyControl::ReadRow(TPDObject *Obj)
{
    TSQLObject3::ReadRow(Obj);
    if (!Reading())
        return;
    QSqlQuery *ds = DataSet();
    // Looked up once per statement, not once per row. indexOf gives -1 for a missing column, which
    // differs from -2, so a query without these columns is not searched again on each row.
    if (m_paidCol == -2) {
        const QSqlRecord r = ds->record();
        m_paidCol = r.indexOf(S("psum_opl"));
        m_datOplCol = r.indexOf(S("dat_opl"));
    }
    // A row of a query that has the kept columns gives the balance with it.
    if (m_paidCol >= 0 && m_datOplCol >= 0)
        static_cast<TpdMoneyControl *>(Obj)->SetRowPayments(ds->value(m_paidCol).toDouble(),
                                                            SqlDateValue(ds->value(m_datOplCol)));
}

QString TdmMoneyControl::date(TDateTime Value) const { return SqlDateLiteral(Session(), Value); }

// Midnight after the given day, meant for a strict "less than". floor drops the time first: 5
// March 18:30 gives 6 March, so a record stamped 5 March 23:59:59 still falls inside.
QString TdmMoneyControl::dayAfter(TDateTime Value) const { return date(std::floor(Value) + 1); }

QVariant TdmMoneyControl::scalar(const QString &SQL, const QString &Name)
{
    RunKeptSQL(SQL, nullptr, Name);
    const QVariant v = DataSet()->isValid() ? DataSet()->value(0) : QVariant();
    DataSet()->finish();
    return v;
}

// ---- look-ups

void TdmMoneyControl::openByLink(const QString &Table, const QString &Key, TObjectID ID)
{
    // The document's table is expected to hold a column named like this mapper's key, which points
    // to the debt. If it is null in the document, the "in" matches nothing and the list is empty.
    const QString key = KeyField();
    RunSQL(SelectSQL() + S(" where ") + key + S(" in ( select ") + key + S(" from ") + Table + S(" where ") + Key +
               S(" = ") + N(ID) + S(")") + S(" order by ") + key + S(" desc "),
           nullptr, S("OpenByLink"));
}

// This and the next five methods differ only in the document table and its key; the query itself
// is openByLink's.
void TdmMoneyControl::OpenByScsAccount(TObjectID ID) { openByLink(S("scs_sp_account"), S("scs_sp_account_id"), ID); }
void TdmMoneyControl::OpenByRentDoc(TObjectID ID) { openByLink(S("jkk_account_rent_doc"), S("jkk_account_rent_doc_id"), ID); }
void TdmMoneyControl::OpenByCostsDoc(TObjectID ID) { openByLink(S("jkk_account_costs_doc"), S("jkk_account_costs_doc_id"), ID); }
void TdmMoneyControl::OpenByCreditCheck(TObjectID ID) { openByLink(S("scs_sp_credit_check"), S("scs_sp_credit_check_id"), ID); }
void TdmMoneyControl::OpenByProforma(TObjectID ID) { openByLink(S("scs_sp_proforma"), S("scs_sp_proforma_id"), ID); }
void TdmMoneyControl::OpenByAccountsDoc(TObjectID ID) { openByLink(S("accounts_doc"), S("accounts_doc_id"), ID); }

// Both sides are upper-cased, so the case in which a table name was stored or passed does not
// matter. IdAccount alone would not be enough, since the same number can occur in different
// tables.
void TdmMoneyControl::OpenByDoc(const QString &TableName, TObjectID IdAccount)
{
    TQueryParams extra(this);
    SetParamString(S("doc_table_name"), TableName.toUpper());
    RunSQL(SelectSQL() + S(" where id_account=") + N(IdAccount) + S(" and upper(table_name)=:doc_table_name"), nullptr,
           S("OpenByDoc"));
}

void TdmMoneyControl::OpenByContract(TObjectID ContractID)
{
    RunSQL(SelectSQL() + S(" where contract_id = ") + N(ContractID) + S(" order by ") + KeyField() + S(" desc "),
           nullptr, S("OpenByContract"));
}

void TdmMoneyControl::OpenByParent(TObjectID ParentID)
{
    // Finds direct children only; continuations of a continuation need another call.
    RunSQL(SelectSQL() + S(" where parent_id = ") + N(ParentID), nullptr, S("OpenByParent"));
}

// ---- period and turnover lists

void TdmMoneyControl::OpenForPeriod(bool OnlyOpen, TDateTime DatFrom, TDateTime DatTo, TObjectID OrgID)
{
    // Two selects are joined: records of the period, and records with a balance from before it.
    // For March, an invoice of 20 February with 100 still due comes in through the second. An
    // invoice of 10 March settled on 5 April comes through neither, because its payment date is
    // past the period and its balance is zero.
    const QString org = OrgID != 0 ? S(" and org_id = ") + N(OrgID) : QString();
    // A record not paid yet counts by its invoice date alone.
    const QString paidOn = S("coalesce(dat_opl, dat_invoice)");
    // The condition 0=0 is always true and lets the optional parts below begin with "and",
    // whichever of them are present.
    QString first = SelectSQL() + S(" where 0=0 ");
    if (OnlyOpen)
        first += S("and psum_ost <> 0 ");
    first += org;
    if (DatFrom > 0)
        first += S(" and dat_invoice >= ") + date(DatFrom) + S(" and ") + paidOn + S(" >= ") + date(DatFrom);
    // The whole last day: closing documents stamp their records at 23:59:59.
    if (DatTo > 0)
        first += S(" and dat_invoice < ") + dayAfter(DatTo) + S(" and ") + paidOn + S(" < ") + dayAfter(DatTo);
    // Without DatFrom this takes records with a balance whatever their date. A record found by
    // both selects appears once, since "union" removes duplicates.
    QString second = SelectSQL() + S(" where psum_ost<>0") + org;
    if (DatFrom > 0)
        second += S(" and dat_invoice < ") + date(DatFrom);
    RunSQL(first + S(" union ") + second, nullptr, S("OpenForPeriod"));
}

// A record belongs to the turnover if it was invoiced in the period, paid in it, or carried into
// it with a balance. A zero date leaves that side open, and a zero OrgID or an empty contract list
// sets no limit.
void TdmMoneyControl::OpenForTurnover(const QList<TObjectID> &ContractIDs, bool OnlyClosed, TDateTime DatFrom,
                                      TDateTime DatTo, TObjectID OrgID)
{
    QString w = SelectSQL() + S(" where 0=0 ");
    if (DatFrom > 0 && DatTo > 0) {
        const auto within = [&](const char *Column) {
            return S(Column) + S(" >= ") + date(DatFrom) + S(" and ") + S(Column) + S(" < ") + dayAfter(DatTo);
        };
        // The outer brackets hold the three alternatives together; without them the conditions
        // added below would bind to the last one only.
        w += S(" and ((") + within("dat_invoice") + S(") or (") + within("dat_opl") +
             S(") or (psum_ost<>0 and dat_invoice < ") + date(DatFrom) + S("))");
    } else if (DatFrom > 0) {
        w += S(" and (dat_invoice >= ") + date(DatFrom) + S(" or dat_opl >= ") + date(DatFrom) +
             S(" or (psum_ost<>0 and dat_invoice < ") + date(DatFrom) + S("))");
    } else if (DatTo > 0) {
        w += S(" and (dat_invoice < ") + dayAfter(DatTo) + S(" or dat_opl < ") + dayAfter(DatTo) +
             S(" or (psum_ost<>0 and dat_invoice < ") + date(DatTo) + S("))");
    }
    // Together with the period this also rules out the carried-over alternative, which asks for a
    // balance other than zero.
    if (OnlyClosed)
        w += S(" and psum_ost = 0 ");
    if (OrgID != 0)
        w += S(" and org_id = ") + N(OrgID);
    if (!ContractIDs.isEmpty())
        w += S(" and ") + IDListCondition(S("contract_id"), ContractIDs, true);
    RunSQL(w + S(" order by org_id, dat_invoice, contract_id"), nullptr, S("OpenForTurnover"));
}

void TdmMoneyControl::OpenByOrgContract(TObjectID OrgID, TObjectID ContractID)
{
    RunSQL(SelectSQL() + S(" where  org_id = ") + N(OrgID) + S(" and  contract_id = ") + N(ContractID), nullptr,
           S("OpenByOrgContract"));
}

void TdmMoneyControl::OpenByOrgContractWithoutNum(TObjectID OrgID, TObjectID ContractID)
{
    // Both forms are tested because a comparison with '' does not find null.
    RunSQL(SelectSQL() + S(" where  org_id = ") + N(OrgID) + S(" and  contract_id = ") + N(ContractID) +
               S(" and     (num_doc = '' or num_doc is null )"),
           nullptr, S("OpenByOrgContractWithoutNum"));
}

// ---- what is still to pay

void TdmMoneyControl::OpenUnpaidByOrg(TTypeDK TypeDK, TObjectID OrgID, TObjectID ContractID)
{
    QString w = SelectSQL() + S(" where org_id = ") + N(OrgID) + S(" and type_dk = ") + N(TypeDKToInt(TypeDK)) +
                S(" and psum_ost <> 0 ");
    // A zero contract means any contract of the organisation, not records without one.
    if (ContractID != 0)
        w += S(" and contract_id = ") + N(ContractID);
    RunSQL(w + S(" order by dat_invoice desc "), nullptr, S("OpenUnpaidByOrg"));
}

void TdmMoneyControl::OpenUnpaidForMoneyDoc(int TypeDK, bool OnlyWithoutSum, TObjectID MoneyDocID, TObjectID OrgID)
{
    QString w = SelectSQL() + S(" where org_id = ") + N(OrgID) + S(" and type_dk = ") + N(TypeDK);
    if (OnlyWithoutSum)
        w += S(" and psum_account=0 ");
    // Drops only records that have a sum and are settled. One with psum_account 0 and balance 0
    // stays in the list, which a test on the balance alone would lose.
    w += S(" and money_control_id not in (select money_control_id from money_control"
           " where psum_account<>0 and psum_ost=0 and money_control_id is not null)");
    // Leaves out debts that the money document already has on its lines. The null test matters: a
    // single null in the list would keep "not in" from ever being true, and the query would return
    // nothing.
    w += S(" and money_control_id not in (select money_control_id from fin_money_doc_contract where money_doc_id=") +
         N(MoneyDocID) + S(" and money_control_id is not null)");
    RunSQL(w, nullptr, S("OpenUnpaidForMoneyDoc"));
}

void TdmMoneyControl::OpenForPayment(TTypeDK TypeDK, int X, TObjectID OrgID, TObjectID ContractID,
                                     TObjectID CurrencyID, TObjectID MoneyDocID, int Sign)
{
    // The organisation is required and opens the condition, so the optional parts can all begin
    // with "and"; zero identifiers and tdkNone add no filter.
    QString f = S(" org_id=") + N(OrgID);
    if (ContractID != 0)
        f += S(" and contract_id=") + N(ContractID);
    if (CurrencyID != 0)
        f += S(" and currency_id=") + N(CurrencyID);
    if (TypeDK != tdkNone)
        f += S(" and type_dk=") + N(TypeDKToInt(TypeDK));
    // Sign selects the opposite side of the balance: a positive one gives records below zero, a
    // negative one those above zero, and 0 gives both.
    if (Sign > 0)
        f += S(" and psum_ost<0");
    else if (Sign < 0)
        f += S(" and psum_ost>0");
    // A null x counts as 0, so records where it was never filled in are found with X = 0.
    f += S(" and coalesce(x, 0)=") + N(X);
    if (MoneyDocID != 0)
        f += S(" and money_control_id not in (select money_control_id from fin_money_doc_contract"
               " where money_doc_id=") +
             N(MoneyDocID) + S(" and money_control_id is not null)");
    OpenWhere(f + S(" and psum_ost <> 0 "));
}

void TdmMoneyControl::OpenUnpaidWithoutDoc(TTypeDK TypeDK, TObjectID OrgID, TObjectID ContractID, TObjectID CurrencyID)
{
    QString f = S("0 = 0");
    if (OrgID != 0)
        f += S(" and org_id = ") + N(OrgID);
    f += S(" and type_dk = ") + N(TypeDKToInt(TypeDK));
    if (ContractID != 0)
        f += S(" and contract_id = ") + N(ContractID);
    // The currency is not optional here, unlike the organisation and the contract: a zero
    // CurrencyID is compared as it stands.
    f += S(" and currency_id = ") + N(CurrencyID);
    OpenWhere(f + S(" and psum_ost <> 0 and id_account is null "));
}

// Looks for records without a sum of their own on which exactly Sum has been paid. The comparison
// is by equality after writing Sum with six decimals, so 100.5 is searched for as 100.500000.
void TdmMoneyControl::OpenPrepaymentsBySum(TTypeDK TypeDK, TObjectID OrgID, TObjectID CurrencyID, double Sum)
{
    // Written by the program with "." whatever the user's number format.
    OpenWhere(S("org_id = ") + N(OrgID) + S(" and type_dk = ") + N(TypeDKToInt(TypeDK)) + S(" and currency_id = ") +
              N(CurrencyID) + S(" and (psum_account = 0 or psum_account is null) and psum_opl = ") +
              QString::number(Sum, 'f', 6));
}

void TdmMoneyControl::OpenByCurrencyForPeriod(const QList<TObjectID> &OrgIDs, int Mode, TDateTime DatFrom,
                                              TDateTime DatTo, TObjectID CurrencyID)
{
    QString w = SelectSQL() + S(" where ");
    // Mode 0 takes what lies before DatFrom and does not use DatTo; another value takes the span
    // between the two dates. Either date of a record is enough, so one not yet paid, with a null
    // dat_opl, is judged by its invoice date.
    if (Mode == 0) {
        w += S("(dat_opl < ") + date(DatFrom) + S(" or dat_invoice < ") + date(DatFrom) + S(")");
    } else {
        const QString span = S(" between ") + date(DatFrom) + S(" and ") + date(DatTo);
        w += S("(dat_opl") + span + S(" or dat_invoice") + span + S(")");
    }
    w += S(" and currency_id = ") + N(CurrencyID);
    if (!OrgIDs.isEmpty())
        w += S(" and ") + IDListCondition(S("org_id"), OrgIDs, true);
    RunSQL(w + S(" order by org_id"), nullptr, S("OpenByCurrencyForPeriod"));
}

void TdmMoneyControl::OpenByInvoiceDates(TDateTime DatFrom, TDateTime DatTo)
{
    QString w = SelectSQL() + S(" where 0=0 ");
    // Each bound is applied only when its date is set; with neither, the whole table is read.
    if (DatFrom > 0)
        w += S(" and dat_invoice >= ") + date(DatFrom);
    if (DatTo > 0)
        w += S(" and dat_invoice <= ") + date(DatTo);
    RunSQL(w, nullptr, S("OpenByInvoiceDates"));
}

// ---- the balance and its checks

double TdmMoneyControl::paid(TpdMoneyControl *Obj, TObjectID ExcludeLineID)
{
    // Sums the lines of the record and of its parent, if it has one, less the excluded line. Lines
    // of 100 in and 30 out give 70. The three parameters are set in every case, though the
    // parent's and the excluded line's appear in the text only when needed.
    TQueryParams extra(this);
    SetParamID(S("paid_id"), Obj->GetID());
    SetParamID(S("paid_parent_id"), Obj->ParentID());
    SetParamID(S("paid_exclude_id"), ExcludeLineID);
    // Without coalesce a line with only one of its two amounts filled in would give null and drop
    // out of the sum.
    QString sql = S("Select sum(coalesce(psum_in, 0) - coalesce(psum_out, 0)) from fin_money_doc_contract where (") +
                  paidCondition(Obj) + S(")");
    if (ExcludeLineID != 0)
        sql += S(" and money_doc_contract_id <> :paid_exclude_id");
    // Documents that pay only when closed, while they are not: the same
    // states as the contracts' paid totals (the registered class names).
    if (const QStringList &classes = TpdMoneyControl::PaidWhenClosed(); !classes.isEmpty()) {
        QStringList quoted;
        for (const QString &c : classes)
            quoted << QLatin1Char('\'') + c.toUpper() + QLatin1Char('\'');
        // Skips a line when its document is of a listed class and its status is not 2, 3, 4 or 6;
        // a null status counts as 0 and so as not closed. Documents of other classes count in any
        // status. Class names are compared in upper case on both sides.
        sql += S(" and not exists (select 1 from fin_money_doc d, flow_process_in f"
                 " where d.money_doc_id = fin_money_doc_contract.money_doc_id and f.id = d.flow_process_in_id"
                 " and coalesce(d.status, 0) not in (2, 3, 4, 6) and upper(f.pd_class) in (") +
               quoted.join(QLatin1Char(',')) + S("))");
    }
    // A sum over no lines is null, which becomes 0 here.
    return scalar(sql, S("GetPsumOpl")).toDouble();
}

double TdmMoneyControl::GetPsumOpl(TpdMoneyControl *Obj)
{
    // A new record without a parent can have no payments yet, so the query is spared.
    if (Obj->GetID() == 0 && Obj->ParentID() == 0)
        return 0;
    return paid(Obj, 0);
}

// Gives the paid sum as if one line did not exist: with lines of 100 and 40, excluding the 40
// gives 100. An ExcludeLineID of 0 excludes nothing.
double TdmMoneyControl::PaidWithout(TpdMoneyControl *Obj, TObjectID ExcludeLineID) { return paid(Obj, ExcludeLineID); }

// Takes the latest date among the record's own lines. The parent's lines are not looked at,
// although the paid sum includes them.
TDateTime TdmMoneyControl::GetDatOpl(TpdMoneyControl *Obj)
{
    TQueryParams extra(this);
    SetParamID(S("paid_id"), Obj->GetID());
    return SqlDateValue(scalar(S("Select max(dat) from fin_money_doc_contract where money_control_id=:paid_id"),
                               S("GetDatOpl")));
}

int TdmMoneyControl::CountPaymentLines(TObjectID ID)
{
    return scalar(S("select count(*) from fin_money_doc_contract where money_control_id = ") + N(ID),
                  S("CountPaymentLines"))
        .toInt();
}

// Counts records that name this one as their parent, one level down.
int TdmMoneyControl::CountContinuations(TObjectID ID)
{
    return scalar(S("select count(*) from money_control where parent_id = ") + N(ID), S("CountContinuations")).toInt();
}

// Passes this mapper's table and key to HoldRowLock and returns its answer. The text is for the
// user: someone else is changing the debt, by a payment or a recalculation, the changes were not
// saved, and they should try again later.
bool TdmMoneyControl::HoldRecord(TpdMoneyControl *Obj)
{
    return HoldRowLock(SQLSession(), TableName(), KeyField(), Obj,
                       S("Задолженность сейчас изменяет другой пользователь (оплата или пересчёт): изменения не "
                         "записаны. Повторите позже."));
}

// "Last" means the highest line identifier, not the latest date. When no line is left besides the
// excluded one, the result is false and ProcessID and OrgID keep the values the caller gave them.
bool TdmMoneyControl::LastPaymentLine(TObjectID ID, TObjectID ExcludeLineID, TObjectID &ProcessID, TObjectID &OrgID)
{
    RunSQL(S("select d.flow_process_in_id, d.org_id from fin_money_doc_contract l, fin_money_doc d "
                             "where d.money_doc_id = l.money_doc_id and l.money_control_id = ") +
                               N(ID) + S(" and l.money_doc_contract_id <> ") + N(ExcludeLineID) +
                               S(" order by l.money_doc_contract_id desc"),
                           nullptr, S("LastPaymentLine"));
    // The state and both columns are read before finish, which ends access to the row.
    const bool found = DataSet()->isValid();
    if (found) {
        ProcessID = DataSet()->value(0).toLongLong();
        OrgID = DataSet()->value(1).toLongLong();
    }
    DataSet()->finish();
    return found;
}
