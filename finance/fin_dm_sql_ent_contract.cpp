/*
 * Maps service contracts and their agreed prices, and runs two contract searches: the latest
 * contract other than a given one, and the contracts whose dates overlap the working period.
 * Contracts build on the flow document base, while price rows are plain objects that point back to
 * a contract through fin_ent_contract_id. A second price mapper inherits the whole price map and
 * adds one link to it.
 */
#include "fin_dm_sql_ent_contract.h"
#include "refbooks_constants.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmFinEntContract::TdmFinEntContract(TDMSession *Session) : TSQLpdFlowDoc3(Session)
{
    const QMetaObject *c = &TpdFinEntContract::staticMetaObject;
    MapProperty(c, S("Num"), 0, 0, QString(), S("Num"));
    MapProperty(c, S("PdrId"), 0, 0, S("PDR"), S("pdr_id"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("MailAddressFact"), 0, 250, QString(), S("mail_address_fact"));
    MapProperty(c, S("InfoContact"), 0, 250, QString(), S("info_contact"));
    MapProperty(c, S("Address"), 0, 100, QString(), S("address"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("Rem"), 0, 250, QString(), S("Rem"));
    MapProperty(c, S("DatBeg"), 0, 0, QString(), S("dat_beg"));
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    MapProperty(c, S("DatReg"), 0, 0, QString(), S("dat_reg"));
    MapProperty(c, S("BankAccId"), 0, 0, S("ORG_BANK_ACC"), S("bank_acc_id"));
    MapProperty(c, S("PersonalInfo"), 0, 250, QString(), S("personal_info"));
    // The property is an index, and its column is reason_contract, without that suffix.
    MapProperty(c, S("ReasonContractIndex"), 0, 1, QString(), S("reason_contract"));
    MapProperty(c, S("DocOsnNum"), 0, 250, QString(), S("doc_osn_num"));
    MapProperty(c, S("DocOsnDat"), 0, 0, QString(), S("doc_osn_dat"));
    MapProperty(c, S("DocOsnDatBeg"), 0, 0, QString(), S("doc_osn_dat_beg"));
    MapProperty(c, S("DocOsnDatEnd"), 0, 0, QString(), S("doc_osn_dat_end"));
    // Refers to the general contracts table, whereas parent_contract_id below refers to this
    // mapper's own kind of contract, FIN_ENT_CONTRACT.
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("ParentContractId"), 0, 0, S("FIN_ENT_CONTRACT"), S("parent_contract_id"));
    MapProperty(c, S("Director"), 0, 250, QString(), S("Director"));
    MapProperty(c, S("ContractTypeID"), 0, 0, S("BASE_NSI"), S("contract_type_id"));
    MapProperty(c, S("Attachment"), 0, 250, QString(), S("Attachment"));
}

// Sorts by key downwards, so the first row is the contract with the highest key apart from
// Param.ID. If no other contract exists, the result is empty.
void TdmFinEntContract::OpenLatestOther(const TFinEntContractParam &Param)
{
    RunSQL(SelectSQL() + S(" where ") + KeyField() + S("<>") + QString::number(Param.ID) + S(" order by ") + KeyField() +
               S(" desc"),
           nullptr, S("OpenLatestOther"));
}

// Selects by overlap, not by containment. For a period of 1 to 31 March, a contract from 15
// February to 10 March is taken, since it ends after the 1st and begins before the 31st.
void TdmFinEntContract::OpenInWorkPeriod(const QString &Filter)
{
    const TDateTime begin = GetDateWPeriodBegin(), end = GetDateWPeriodEnd();
    QString sql = SelectSQL() + S(" where 0=0");
    // The start of the period is compared with the contract's end. The test is strict, so a
    // contract ending exactly on the bound is not selected, and a bound of 0 adds no condition.
    if (begin > 0)
        sql += S(" and dat_end>'") + Session()->FormatSQLDate(begin) + S("' ");
    // The mirror test: the end of the period against the contract's beginning, strict as well.
    if (end > 0)
        sql += S(" and dat_beg<'") + Session()->FormatSQLDate(end) + S("' ");
    // Joined without brackets, so a condition with "or" must carry its own.
    if (!Filter.isEmpty())
        sql += S(" and ") + Filter;
    RunSQL(sql, nullptr, S("OpenInWorkPeriod"));
}

TdmFinEntAgreementPricing::TdmFinEntAgreementPricing(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinEntAgreementPricing::staticMetaObject;
    MapProperty(c, S("Quantity"), 0, 0, QString(), S("Quantity"));
    MapProperty(c, S("FixedPrice"), 0, 0, QString(), S("fixed_price"));
    MapProperty(c, S("DateFrom"), 0, 0, QString(), S("date_from"));
    MapProperty(c, S("DateTo"), 0, 0, QString(), S("date_to"));
    // The contract this price row belongs to; many rows may point to one contract.
    MapProperty(c, S("FinEntContractId"), 0, 0, S("FIN_ENT_CONTRACT"), S("fin_ent_contract_id"));
    MapProperty(c, S("TypeCostId"), 0, 0, S("FIN_ENT_TYPE_COST"), S("fin_ent_type_cost_id"));
    MapProperty(c, S("EdizId"), 0, 0, S("EDIZ"), S("ediz_id"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    // Refers to a discount type, while Discount below is a value kept in the price row itself.
    MapProperty(c, S("DiscountTypeId"), 0, 0, S("FIN_DISCOUNT_TYPE"), S("fin_discount_type_id"));
    MapProperty(c, S("Discount"), 0, 0, QString(), S("Discount"));
    MapProperty(c, S("Price"), 0, 0, QString(), S("Price"));
    MapProperty(c, S("PSum"), 0, 0, QString(), S("Psum"));
    MapProperty(c, S("X"), 0, 0, QString(), S("X"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("Owner"));
}

// The base constructor has already mapped the common price columns when this body runs, so a
// column added there appears here too.
TdmFinEntAgreementPricingUslugi::TdmFinEntAgreementPricingUslugi(TDMSession *Session)
    : TdmFinEntAgreementPricing(Session)
{
    // Uses the meta object of the derived persistent class, not that of TpdFinEntAgreementPricing
    // used for the common columns.
    MapProperty(&TpdFinEntAgreementPricingUslugi::staticMetaObject, S("FinUslugiId"), 0, 0, S("FIN_USLUGI"),
                S("fin_uslugi_id"));
}
