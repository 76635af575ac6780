/*
 * Maps the properties of the rent invoice and of its line to table columns, and offers a selection
 * of one organisation's invoices. The constructors fill the maps; OpenNotInWorkByOrg then adds its
 * condition to the text of the inherited SelectSQL and runs it.
 */
#include "jkk_dm_sql_account_rent_doc.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmJkkAccountRentDoc::TdmJkkAccountRentDoc(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    // Property and column names are plain strings here, so the compiler doesn't notice when one no
    // longer matches the class or the table.
    const QMetaObject *c = &TpdJkkAccountRentDoc::staticMetaObject;
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("AccDat"), 0, 0, QString(), S("acc_dat"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("JkkBuildingId"), 0, 0, S("JKK_BUILDING"), S("jkk_building_id"));
    MapProperty(c, S("PsumSNdsCurr"), 0, 0, QString(), S("psum_s_nds_curr"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("JkkGeneratorAccRentDocId"), 0, 0, S("JKK_GENERATOR_ACC_RENT_DOC"),
                S("jkk_generator_acc_rent_doc_id"));
    MapProperty(c, S("MoneyControlId"), 0, 0, S("MONEY_CONTROL"), S("money_control_id"));
    MapProperty(c, S("Fine"), 0, 0, QString(), S("Fine"));
    MapProperty(c, S("FineDat"), 0, 0, QString(), S("fine_dat"));
    MapProperty(c, S("FineMax"), 0, 0, QString(), S("fine_max"));
}

void TdmJkkAccountRentDoc::OpenNotInWorkByOrg(TObjectID OrgID)
{
    // A row whose status is null fails the test status <> 1 and stays out of the result. The
    // statement sets no order.
    RunSQL(SelectSQL() + S(" where status <> 1 and org_id = ") + QString::number(OrgID), nullptr,
           S("OpenNotInWorkByOrg"));
}

TdmJkkAccountRentLine::TdmJkkAccountRentLine(TDMSession *Session)
    : TdmFlowLineDatNum3(Session, S("jkk_account_rent_doc_id"), S("JKK_ACCOUNT_RENT_DOC"))
{
    // The column that ties a line to its invoice went to the base constructor above, so it is not
    // repeated in this list.
    const QMetaObject *c = &TpdJkkAccountRentLine::staticMetaObject;
    MapProperty(c, S("JkkRoomId"), 0, 0, S("JKK_ROOM"), S("jkk_room_id"));
    MapProperty(c, S("KolDay"), 0, 0, QString(), S("kol_day"));
    MapProperty(c, S("RentSpace"), 0, 0, QString(), S("rent_space"));
    MapProperty(c, S("Cost1m2"), 0, 0, QString(), S("Cost1m2"));
    MapProperty(c, S("PercentNds"), 0, 0, QString(), S("percent_nds"));
    MapProperty(c, S("PsumNdsCurr"), 0, 0, QString(), S("psum_nds_curr"));
    MapProperty(c, S("PsumSNdsCurr"), 0, 0, QString(), S("psum_s_nds_curr"));
}
