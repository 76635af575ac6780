/*
 * Answers the card transaction queries for two mappers that share one table but differ in base
 * class and in the columns they map. Each mapper passes itself to TCreditCheckQueries, which
 * builds the SQL from that mapper's SelectSQL and runs it there, so the result lands in the data
 * set of the mapper that was asked. The constructors fill the property maps, a wide row in one and
 * eight columns in the other.
 */
#include "fin_dm_sql_credit_check.h"
#include "fin_sql_lists.h"
#include "sprstd_query.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
// IDs are numbers, so they go into the SQL text as plain digits without quotes.
inline QString N(TObjectID ID) { return QString::number(ID); }
} // namespace

// Negative rests are selected as well as positive ones. A NULL rest is left out like a zero one,
// because comparing NULL with 0 is not true.
void TCreditCheckQueries::OpenWithRestByCurrency(TObjectID CurrencyID)
{
    m_mapper->RunSQL(m_mapper->SelectSQL() + S(" where currency_id = ") + N(CurrencyID) + S(" and psum_ost_curr <> 0"),
                     nullptr, S("OpenWithRestByCurrency"));
}

void TCreditCheckQueries::OpenByDateNumCurrency(const QString &Num, TObjectID CurrencyID, TDateTime Date)
{
    // The number is text and is bound as a parameter, while the date becomes a literal built by
    // SqlDateLiteral for this session and the currency ID is written as digits.
    TQueryParams extra(m_mapper);
    m_mapper->SetParamString(S("credit_check_num"), Num);
    m_mapper->RunSQL(m_mapper->SelectSQL() + S(" where dat_oper = ") + SqlDateLiteral(m_mapper->Session(), Date) +
                         S(" and num_credit_check = :credit_check_num and currency_id = ") + N(CurrencyID),
                     nullptr, S("OpenByDateNumCurrency"));
}

// An ID of 0 is compared literally, so it does not find rows whose link is NULL. The capitals in
// the column name make no difference, as unquoted SQL names ignore case.
void TCreditCheckQueries::OpenByMoneyControl(TObjectID MoneyControlID)
{
    m_mapper->RunSQL(m_mapper->SelectSQL() + S(" where MONEY_CONTROL_ID = ") + N(MoneyControlID), nullptr,
                     S("OpenByMoneyControl"));
}

// TdmBaseNsi comes first among the bases, so the TSQLObject3 part is already built when
// TCreditCheckQueries stores the pointer to it.
TdmScsSpCreditCheck::TdmScsSpCreditCheck(TDMSession *Session)
    : TdmBaseNsi(Session, S("scs_sp_credit_check"), S("scs_sp_credit_check_id")), TCreditCheckQueries(this)
{
    const QMetaObject *c = &TpdScsSpCreditCheck::staticMetaObject;
    MapProperty(c, S("NumCreditCheck"), 0, 250, QString(), S("num_credit_check"));
    MapProperty(c, S("BillNumber"), 0, 250, QString(), S("bill_number"));
    MapProperty(c, S("DatOper"), 0, 0, QString(), S("dat_oper"));
    MapProperty(c, S("PsumCurr"), 0, 0, QString(), S("psum_curr"));
    MapProperty(c, S("PsumOstCurr"), 0, 0, QString(), S("psum_ost_curr"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("MoneyControlId"), 0, 0, S("money_control"), S("money_control_id"));
    MapProperty(c, S("MoneyDocContractID"), 0, 0, S("fin_money_doc_contract"), S("money_doc_contract_id"));
    MapProperty(c, S("OrgID"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("TransactionType"), 0, 2, QString(), S("transaction_type"));
    MapProperty(c, S("OrderNumber"), 0, 10, QString(), S("order_number"));
    MapProperty(c, S("ConfirmationDate"), 0, 0, QString(), S("confirmation_date"));
    MapProperty(c, S("ProtocolType"), 0, 10, QString(), S("protocol_type"));
    MapProperty(c, S("CardType"), 0, 50, QString(), S("card_type"));
    MapProperty(c, S("CardSubtype"), 0, 50, QString(), S("card_subtype"));
    MapProperty(c, S("CVC2Exist"), 0, 1, QString(), S("cvc2_exist"));
    // The card holder's data is stored, never shown by the SQL monitors.
    MapProperty(c, S("LastName"), 0, 50, QString(), S("last_name"))->Private = true;
    MapProperty(c, S("FirstName"), 0, 50, QString(), S("first_name"))->Private = true;
    MapProperty(c, S("MiddleName"), 0, 50, QString(), S("middle_name"))->Private = true;
    MapProperty(c, S("Address"), 0, 100, QString(), S("address"))->Private = true;
    MapProperty(c, S("Email"), 0, 50, QString(), S("email"))->Private = true;
    MapProperty(c, S("ApprovalCode"), 0, 20, QString(), S("approval_code"));
    MapProperty(c, S("ResponseCode"), 0, 20, QString(), S("response_code"));
    MapProperty(c, S("Recommendation"), 0, 250, QString(), S("Recommendation"));
    MapProperty(c, S("ErrorMessage"), 0, 250, QString(), S("ErrorMessage"));
    // The column is FComment, so hand-written SQL cannot use the property's name.
    MapProperty(c, S("Comment"), 0, 250, QString(), S("FComment"));
    MapProperty(c, S("CurrencyRate"), 0, 0, QString(), S("currency_rate"));
    MapProperty(c, S("CountryCode"), 0, 20, QString(), S("country_code"));
    // Private like the holder's name and address above. MapProperty returns the new entry, and the
    // flag is set on it.
    MapProperty(c, S("IPaddress"), 0, 20, QString(), S("ipaddress"))->Private = true;
    MapProperty(c, S("Bankissuer"), 0, 250, QString(), S("Bankissuer"));
    MapProperty(c, S("ProcessingSystemCode"), 0, 250, QString(), S("proc_sys_code"));
    MapProperty(c, S("ProcessingSystemCodeDescription"), 0, 250, QString(), S("proc_sys_code_desc"));
    MapProperty(c, S("ProcessingSystemName"), 0, 250, QString(), S("proc_sys_name"));
}

// Built on TSQLObject3 directly, this mapper gives its table and key through overrides in the
// header instead of constructor arguments. Its map includes the owner and change time, which the
// wider constructor does not list.
TdmFinCreditCheck::TdmFinCreditCheck(TDMSession *Session) : TSQLObject3(Session), TCreditCheckQueries(this)
{
    const QMetaObject *c = &TpdFinCreditCheck::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    // The columns the shared queries filter on (num_credit_check, dat_oper, psum_ost_curr,
    // currency_id and money_control_id) are mapped in both constructors; a new filter column
    // should be added to both.
    MapProperty(c, S("NumCreditCheck"), 0, 250, QString(), S("num_credit_check"));
    MapProperty(c, S("DatOper"), 0, 0, QString(), S("dat_oper"));
    MapProperty(c, S("PsumCurr"), 0, 0, QString(), S("psum_curr"));
    MapProperty(c, S("PsumOstCurr"), 0, 0, QString(), S("psum_ost_curr"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("MoneyControlId"), 0, 0, S("money_control"), S("money_control_id"));
}
