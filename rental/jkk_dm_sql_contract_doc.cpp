/*
 * Maps rent contracts, their lines and their services, and selects the contracts that may be
 * running in a given month. The month test is written once, in activeCondition, and shared by the
 * selections of contracts, of their lines and of their finance contracts, so that these agree for
 * the same date and building. Any date of the month will do as input, because it is first reduced
 * to the first of the month. The result is deliberately wide, and a caller that needs exact
 * activity has to test each contract itself.
 */
#include "jkk_dm_sql_contract_doc.h"
#include "fin_sql_lists.h"
#include "sprstd_query.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(TObjectID ID) { return QString::number(ID); }

// The contracts of a building that may run in a month; its first day is
// FirstDay (the parameter :dat_end unless given).
QString activeCondition(TObjectID BuildingID, const QString &FirstDay = S(":dat_end"))
{
    // The 31 days cover the longest month. For 1 February 2023 a contract starting up to 4 March
    // passes, so some that begin only in the next month are included. At the other end, one that
    // ended on 31 January is out and one ending on 1 February is in. A null date fails the
    // comparison, and dat_close plays no part.
    return S(" where jkk_building_id = ") + N(BuildingID) + S(" and dat_beg - 31 <= ") + FirstDay +
           S(" and dat_end >= ") + FirstDay;
}
} // namespace

TdmJkkContractDoc::TdmJkkContractDoc(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    const QMetaObject *c = &TpdJkkContractDoc::staticMetaObject;
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("DatBeg"), 0, 0, QString(), S("dat_beg"));
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    MapProperty(c, S("DatClose"), 0, 0, QString(), S("dat_close"));
    MapProperty(c, S("CurrencyId"), 0, 0, S("CURRENCY"), S("currency_id"));
    MapProperty(c, S("PsumCurr"), 0, 0, QString(), S("psum_curr"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("JkkBuildingId"), 0, 0, S("JKK_BUILDING"), S("jkk_building_id"));
    MapProperty(c, S("ContractId"), 0, 0, S("FIN_CONTRACT"), S("contract_id"));
    MapProperty(c, S("NormSpace"), 0, 0, QString(), S("norm_space"));
    MapProperty(c, S("RentSpace"), 0, 0, QString(), S("rent_space"));
}

// Has a side effect besides the returned text: it sets dat_end on this mapper, so the text must be
// run by this same object.
QString TdmJkkContractDoc::activeWhere(TDateTime Dat, TObjectID BuildingID)
{
    // The first of the month is bound: the statement's text never carries a value.
    SetParamDateTime(S("dat_end"), jkk::firstOfMonth(Dat));
    return activeCondition(BuildingID);
}

void TdmJkkContractDoc::OpenActiveInBuilding(TDateTime Dat, TObjectID BuildingID)
{
    // Contracts of one organisation and finance contract come next to each other; the id at the
    // end makes the order repeatable.
    RunSQL(SelectSQL() + activeWhere(Dat, BuildingID) + S(" order by org_id, contract_id, jkk_contract_doc_id"),
           nullptr, S("OpenActiveInBuilding"));
}

void TdmJkkContractDoc::OpenActiveForTenant(TObjectID ContractID, TObjectID OrgID, TDateTime Dat, TObjectID BuildingID)
{
    QString sql = SelectSQL() + activeWhere(Dat, BuildingID) + S(" and org_id = ") + N(OrgID);
    // In SQL nothing equals null, so a tenant without a finance contract, passed as 0, needs its
    // own test. OrgID gets no such treatment.
    sql += ContractID != 0 ? S(" and contract_id = ") + N(ContractID) : S(" and contract_id is null");
    RunSQL(sql + S(" order by org_id, contract_id, jkk_contract_doc_id"), nullptr, S("OpenActiveForTenant"));
}

// Several rent contracts may share one finance contract; distinct keeps the join from returning it
// more than once. Rent contracts with a null contract_id drop out in the join.
QString TdmJkkContractDoc::FinanceOfActiveInBuildingSQL(TDateTime Dat, TObjectID BuildingID)
{
    // Another mapper runs it, without this one's parameters: the date is
    // written into the text. The building's contracts lead, so that only
    // their finance contracts are looked up.
    return S("select c.* from (select distinct contract_id from jkk_contract_doc") +
           activeCondition(BuildingID, SqlDateLiteral(Session(), jkk::firstOfMonth(Dat))) +
           S(") d join fin_Contract c on c.contract_id = d.contract_id");
}

TdmJkkContractLine::TdmJkkContractLine(TDMSession *Session)
    : TdmFlowLineDatNum3(Session, S("jkk_contract_doc_id"), S("JKK_CONTRACT_DOC"))
{
    const QMetaObject *c = &TpdJkkContractLine::staticMetaObject;
    MapProperty(c, S("Num"), 0, 250, QString(), S("Num"));
    MapProperty(c, S("NormSpace"), 0, 0, QString(), S("norm_space"));
    MapProperty(c, S("RentSpace"), 0, 0, QString(), S("rent_space"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("Floor"), 0, 250, QString(), S("Floor"));
    MapProperty(c, S("DopKoef"), 0, 0, QString(), S("dop_koef"));
    MapProperty(c, S("Psum"), 0, 0, QString(), S("Psum"));
    MapProperty(c, S("Cost1m2"), 0, 0, QString(), S("Cost1m2"));
    MapProperty(c, S("JkkObjectRentId"), 0, 0, S("JKK_OBJECT_RENT"), S("jkk_object_rent_id"));
    MapProperty(c, S("JkkRoomId"), 0, 0, S("JKK_ROOM"), S("jkk_room_id"));
}

void TdmJkkContractLine::OpenByContractBuildingRoom(TObjectID ContractID, TObjectID BuildingID, TObjectID RoomID)
{
    // Looks at no dates, so lines from earlier and later contracts for the same room are returned
    // together. Here a ContractID of 0 does not stand for null, unlike in OpenActiveForTenant.
    RunSQL(SelectSQL() + S(" where jkk_room_id = ") + N(RoomID) +
               S(" and jkk_contract_doc_id in (select jkk_contract_doc_id from jkk_contract_doc where contract_id = ") +
               N(ContractID) + S(" and jkk_building_id = ") + N(BuildingID) + S(")"),
           nullptr, S("OpenByContractBuildingRoom"));
}

void TdmJkkContractLine::OpenOfActiveInBuilding(TDateTime Dat, TObjectID BuildingID)
{
    // The date is no column of the lines: its parameter lives for the statement.
    TQueryParams extra(this);
    // Set after extra is created and before the statement runs; extra stays in scope until RunSQL
    // has returned.
    SetParamDateTime(S("dat_end"), jkk::firstOfMonth(Dat));
    // Takes the same contracts as OpenActiveInBuilding for equal arguments, those of the next
    // month included, but sets no order for the lines.
    RunSQL(SelectSQL() + S(" where jkk_contract_doc_id in (select jkk_contract_doc_id from jkk_contract_doc") +
               activeCondition(BuildingID) + S(")"),
           nullptr, S("OpenOfActiveInBuilding"));
}

TdmJkkServiceContract::TdmJkkServiceContract(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdJkkServiceContract::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("FinRabotyId"), 0, 0, S("FIN_RABOTY"), S("fin_raboty_id"));
    // Services refer to the contract by an ordinary mapped property; contract lines hand that
    // column to their base class instead.
    MapProperty(c, S("JkkContractDocId"), 0, 0, S("JKK_CONTRACT_DOC"), S("jkk_contract_doc_id"));
    MapProperty(c, S("Quantity"), 0, 0, QString(), S("Quantity"));
}
