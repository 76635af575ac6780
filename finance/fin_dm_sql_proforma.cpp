/*
 * Maps pro-forma invoices and their lines, and opens invoices as a whole, by money control record
 * or by organisation. The constructors register the columns; the selections extend SelectSQL() and
 * run it at once. None of them sets an order.
 */
#include "fin_dm_sql_proforma.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// Several links share a target class: OrgPlatId and OrgId both point to ORG, and the two bank
// accounts to ORG_BANK_ACC. The column name alone tells them apart.
TdmFinProforma::TdmFinProforma(TDMSession *Session) : TdmFlowDocSum3(Session)
{
    const QMetaObject *c = &TpdFinProforma::staticMetaObject;
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("info"));
    MapProperty(c, S("OrgPlatId"), 0, 0, S("ORG"), S("org_plat_id"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("MoneyControlID"), 0, 0, S("MONEY_CONTROL"), S("money_control_id"));
    MapProperty(c, S("BankAccInId"), 0, 0, S("ORG_BANK_ACC"), S("bank_acc_in_id"));
    MapProperty(c, S("BankAccOutId"), 0, 0, S("ORG_BANK_ACC"), S("bank_acc_out_id"));
    MapProperty(c, S("TypeCostId"), 0, 0, S("FIN_TYPE_COST"), S("fin_type_cost_id"));
    MapProperty(c, S("PeopleClientId"), 0, 0, S("PEOPLE"), S("people_client_id"));
    MapProperty(c, S("EmployeeId"), 0, 0, S("EMPLOYES"), S("employee_id"));
}

void TdmFinProforma::OpenAllProformas() { RunSQL(SelectSQL(), nullptr, S("OpenAllProformas")); }

void TdmFinProforma::OpenByMoneyControl(TObjectID MoneyControlID)
{
    RunSQL(SelectSQL() + S(" where money_control_id=") + QString::number(MoneyControlID), nullptr,
           S("OpenByMoneyControl"));
}

// The organisation is taken from the linked money control record, not from the invoice's org_id,
// and that record must have a null id_account. The alias a follows SelectSQL() directly, so that
// text has to end with the table name.
void TdmFinProforma::OpenOnBalanceByOrg(TObjectID OrgID)
{
    RunSQL(SelectSQL() + S(" a where  a.money_control_id in ") + S("(select money_control_id from money_control b ") +
               S("where b.org_id = ") + QString::number(OrgID) + S("  and b.id_account is null)"),
           nullptr, S("OpenOnBalanceByOrg"));
}

TdmFinProformaLine::TdmFinProformaLine(TDMSession *Session)
    : TdmFlowLineSumNde3Kol(Session, S("fin_proforma_id"), S("fin_proforma"))
{
    const QMetaObject *c = &TpdFinProformaLine::staticMetaObject;
    MapProperty(c, S("UslugaInfo"), 0, 500, QString(), S("usluga_info"));
    MapProperty(c, S("UslugiId"), 0, 0, S("FIN_USLUGI"), S("fin_uslugi_id"));
    MapProperty(c, S("EdIzId"), 0, 0, S("EDIZ"), S("ediz_id"));
}
