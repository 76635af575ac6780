/*
 * Finds cashier reports by date, number and status, and reads their lines. Most report queries
 * share one scope: AccountCondition gives an optional leading condition, and the payment kind
 * (type_opl) and the currency follow it. The Open methods run a select and leave its rows in the
 * mapper's data set for the caller, while the number and count checks go through scalar, which
 * reads one value and closes the query. Status 2 is what the queries treat as closed. All
 * conditions are pasted into the SQL as text, so numbers and dates must pass through the helpers
 * first.
 */
#include "fin_dm_sql_kassir_doc.h"
#include "fin_settings.h"
#include "sprstd_query.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(TObjectID ID) { return QString::number(ID); }
// Fixed notation with six decimals and a point in any locale, so 12.5 becomes 12.500000 and never
// takes an exponent or a decimal comma.
inline QString F(double Value) { return QString::number(Value, 'f', 6); }
} // namespace

TdmFinKassirDoc::TdmFinKassirDoc(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    const QMetaObject *c = &TpdFinKassirDoc::staticMetaObject;
    // The first day of the report's period; dat serves as its last day, as the test in
    // OpenCovering shows.
    MapProperty(c, S("DatBeg"), 0, 0, QString(), S("dat_beg"));
    MapProperty(c, S("MolId"), 0, 0, S("EMPLOYES"), S("mol_id"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("Currency_id"));
    MapProperty(c, S("BankAccOrgId"), 0, 0, S("ORG_BANK_ACC"), S("bank_acc_org_id"));
    MapProperty(c, S("TypeOplIndex"), 0, 1, QString(), S("type_opl"));
    MapProperty(c, S("OrgSobstvID"), 0, 0, S("ORG"), S("org_sobstv_id"));
}

QString TdmFinKassirDoc::date(TDateTime Value) { return SqlDateLiteral(Session(), Value); }

// Returns the first column of the first row, or an invalid QVariant when there is no row. The
// value is taken before finish, because finish gives up the result set.
QVariant TdmFinKassirDoc::scalar(const QString &SQL, const QString &Name)
{
    RunSQL(SQL, nullptr, Name);
    const QVariant v = DataSet()->isValid() ? DataSet()->value(0) : QVariant();
    DataSet()->finish();
    return v;
}

// Kind 0 can be narrowed by cashier and kind 1 by bank account; another kind, a zero Account or a
// setting that is off gives an empty string, and the query then spans all accounts. The text ends
// in "and", so a caller must put a further condition right after it: kind 0 with account 7 gives "
// mol_id = 7 and ".
QString TdmFinKassirDoc::AccountCondition(int Kind, TObjectID Account)
{
    if (Account == 0)
        return QString();
    if (Kind == 0 && GetKassirUseMol(nullptr))
        return S(" mol_id = ") + N(Account) + S(" and ");
    if (Kind == 1 && GetKassirUseAcc(nullptr))
        return S(" bank_acc_org_id = ") + N(Account) + S(" and ");
    return QString();
}

// The report's own ID is left out, so that saving it again under the same number does not count as
// a duplicate.
bool TdmFinKassirDoc::NumExistsSQL(int Kind, double Num, TObjectID Account, TObjectID ID, TObjectID CurrencyID)
{
    return scalar(S("select count(*) from fin_kassir_doc where ") + AccountCondition(Kind, Account) +
                      S(" currency_id = ") + N(CurrencyID) + S(" and fin_kassir_doc_id <> ") + N(ID) +
                      S(" and type_opl = ") + QString::number(Kind) + S(" and num = ") + F(Num),
                  S("NumExistsSQL"))
               .toInt() > 0;
}

double TdmFinKassirDoc::MaxNumSQL(int Kind, TObjectID ID, TObjectID CurrencyID, TObjectID Account)
{
    const QVariant v = scalar(S("select max(num) from fin_kassir_doc where ") + AccountCondition(Kind, Account) +
                                  S(" currency_id = ") + N(CurrencyID) + S(" and fin_kassir_doc_id <> ") + N(ID) +
                                  S(" and type_opl = ") + QString::number(Kind),
                              S("MaxNumSQL"));
    // max over no rows still returns one row, holding null: the first report gets 1, and after a
    // highest number of 41 the next is 42.
    return v.isNull() ? 1 : v.toDouble() + 1;
}

// Sorted from the latest date down, so the first row is the nearest earlier report; on equal dates
// the higher identifier wins. A report ending on Date itself is not found.
void TdmFinKassirDoc::OpenPrev(int Kind, bool ClosedOnly, TDateTime Date, TObjectID CurrencyID, TObjectID Account)
{
    RunSQL(SelectSQL() + S(" where ") + AccountCondition(Kind, Account) + S(" currency_id = ") + N(CurrencyID) +
               S(" and type_opl = ") + QString::number(Kind) + S(" and dat < ") + date(Date) +
               (ClosedOnly ? S(" and status = 2") : QString()) + S(" order by dat desc, fin_kassir_doc_id desc"),
           nullptr, S("OpenPrev"));
}

// Mirror of OpenPrev, but it compares the start of the period: a report must begin after Date, so
// one that already covers Date is not taken for the next.
void TdmFinKassirDoc::OpenNext(int Kind, bool ClosedOnly, TDateTime Date, TObjectID CurrencyID, TObjectID Account)
{
    RunSQL(SelectSQL() + S(" where ") + AccountCondition(Kind, Account) + S(" currency_id = ") + N(CurrencyID) +
               S(" and type_opl = ") + QString::number(Kind) + S(" and dat_beg > ") + date(Date) +
               (ClosedOnly ? S(" and status = 2") : QString()) + S(" order by dat, fin_kassir_doc_id"),
           nullptr, S("OpenNext"));
}

// Both ends belong to the period: a report from 1 to 10 March is found for the 1st, the 5th and
// the 10th. If several cover the date, the one that ends last comes first.
void TdmFinKassirDoc::OpenCovering(int Kind, TDateTime Date, TObjectID CurrencyID, TObjectID Account)
{
    RunSQL(SelectSQL() + S(" where ") + AccountCondition(Kind, Account) + S(" currency_id = ") + N(CurrencyID) +
               S(" and type_opl = ") + QString::number(Kind) + S(" and dat >= ") + date(Date) +
               S(" and dat_beg <= ") + date(Date) + S(" order by dat desc"),
           nullptr, S("OpenCovering"));
}

bool TdmFinKassirDoc::CountLater(int Kind, TDateTime Date, TObjectID CurrencyID, TObjectID Account)
{
    // Reports of another kind of payment carry other money: they move nothing here.
    return scalar(S("select count(*) from fin_kassir_doc where ") + AccountCondition(Kind, Account) +
                      S(" currency_id = ") + N(CurrencyID) + S(" and type_opl = ") + QString::number(Kind) +
                      S(" and dat > ") + date(Date),
                  S("CountLater"))
               .toInt() > 0;
}

// Tells whether a report before Date is still not closed. A row with a null status is not counted,
// since a comparison with null is not true in SQL.
bool TdmFinKassirDoc::CountEarlierOpen(int Kind, TDateTime Date, TObjectID CurrencyID, TObjectID Account)
{
    return scalar(S("select count(*) from fin_kassir_doc where ") + AccountCondition(Kind, Account) +
                      S(" dat < ") + date(Date) + S(" and currency_id = ") + N(CurrencyID) +
                      S(" and type_opl = ") + QString::number(Kind) + S(" and status <> 2"),
                  S("CountEarlierOpen"))
               .toInt() > 0;
}

// Unlike the other checks this one has no scope: a report of any kind, currency or account in
// status 1 or 5 counts, except the one given.
bool TdmFinKassirDoc::CountOtherOpen(TObjectID ID)
{
    return scalar(S("select count(*) from fin_kassir_doc where fin_kassir_doc_id <> ") + N(ID) +
                      S(" and status in (1, 5)"),
                  S("CountOtherOpen"))
               .toInt() > 0;
}

void TdmFinKassirDoc::OpenForExport(TDateTime DateTo, TDateTime DateFrom)
{
    // The brackets around the two statuses are needed: "and" binds tighter than "or", and without
    // them status 3 would be taken from any date.
    RunSQL(SelectSQL() + S(" where dat <= ") + date(DateTo) + S(" and dat >= ") + date(DateFrom) +
               S(" and (status = 4 or status = 3)"),
           nullptr, S("OpenForExport"));
}

// Begins with "and", so it can only be added to a query that already has a where condition.
QString TdmFinKassirDoc::ProcessFilter(int TreeID)
{
    return S(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = ") + QString::number(TreeID) +
           S(")");
}

TdmFinKassirLine::TdmFinKassirLine(TDMSession *Session)
    : TdmFlowLineDatNum3(Session, S("fin_kassir_doc_id"), S("FIN_KASSIR_DOC"))
{
    const QMetaObject *c = &TpdFinKassirLine::staticMetaObject;
    MapProperty(c, S("PsumCurrIn"), 0, 0, QString(), S("psum_curr_in"));
    MapProperty(c, S("PsumCurrOborotIn"), 0, 0, QString(), S("psum_curr_oborot_in"));
    MapProperty(c, S("PsumCurrOborotOut"), 0, 0, QString(), S("psum_curr_oborot_out"));
    MapProperty(c, S("PsumCurrOut"), 0, 0, QString(), S("psum_curr_out"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("MolId"), 0, 0, S("EMPLOYES"), S("mol_id"));
    MapProperty(c, S("Num"), 0, 0, QString(), S("num"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("dat"));
}

// Latest first, so the first row is the cashier's last line strictly before Date in that currency.
void TdmFinKassirLine::OpenLastBefore(TDateTime Date, TObjectID CurrencyID, TObjectID MolID)
{
    RunSQL(SelectSQL() + S(" where mol_id = ") + N(MolID) + S(" and currency_id = ") + N(CurrencyID) +
               S(" and dat < ") + SqlDateLiteral(Session(), Date) + S(" order by dat desc"),
           nullptr, S("OpenLastBefore"));
}
