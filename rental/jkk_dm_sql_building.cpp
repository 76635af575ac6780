/*
 * Maps buildings, rooms, rent objects and building services to their tables and builds the
 * selections for them. A selection appends a where clause to SelectSQL and hands the text to
 * RunSQL: ids are written into it as digits, while searched names and numbers are bound as
 * parameters. Buildings and rooms can also be found through the rent contracts that mention them.
 */
#include "jkk_dm_sql_building.h"
#include "codepage.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
inline QString N(TObjectID ID) { return QString::number(ID); }
} // namespace

TdmJkkBuilding::TdmJkkBuilding(TDMSession *Session) : TdmBaseNsi(Session, S("jkk_building"), S("jkk_building_id"))
{
    // This mapper passes its table and key names to the base constructor, whereas the room mapper
    // returns them from overridden methods.
    const QMetaObject *c = &TpdJkkBuilding::staticMetaObject;
    MapProperty(c, S("Adress"), 0, 250, QString(), S("adress"));
    MapProperty(c, S("Floor"), 0, 250, QString(), S("Floor"));
    MapProperty(c, S("Space"), 0, 0, QString(), S("space"));
    MapProperty(c, S("KoefBuilding"), 0, 0, QString(), S("koef_building"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("EDIZID"), 0, 0, S("EDIZ"), S("ediz_id"));
}

void TdmJkkBuilding::OpenByOrgContract(TObjectID OrgID, TObjectID ContractID)
{
    // Because of the in-subquery a building comes once, however many contracts the tenant has for
    // it. A ContractID of 0 is compared as a number, so contracts with a null contract_id are not
    // matched.
    RunSQL(SelectSQL() + S(" where jkk_building_id in (select jkk_building_id from jkk_contract_doc where org_id = ") +
               N(OrgID) + S(" and contract_id = ") + N(ContractID) + S(")"),
           nullptr, S("OpenByOrgContract"));
}

TdmJkkRoom::TdmJkkRoom(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdJkkRoom::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("Num"), 0, 250, QString(), S("Num"));
    MapProperty(c, S("NormSpace"), 0, 0, QString(), S("norm_space"));
    MapProperty(c, S("RentSpace"), 0, 0, QString(), S("rent_space"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("Floor"), 0, 250, QString(), S("Floor"));
    MapProperty(c, S("RentTo"), 0, 0, QString(), S("rent_to"));
    MapProperty(c, S("DopKoef"), 0, 0, QString(), S("dop_koef"));
    // The building is mapped here without the name JKK_BUILDING that the service mapper below
    // gives for the same column.
    MapProperty(c, S("JkkBuildingId"), 0, 0, QString(), S("jkk_building_id"));
}

void TdmJkkRoom::OpenByBuilding(TObjectID BuildingID)
{
    RunSQL(SelectSQL() + S(" where jkk_building_id = ") + N(BuildingID), nullptr, S("OpenByBuilding"));
}

void TdmJkkRoom::OpenByOrgContractBuilding(TObjectID OrgID, TObjectID ContractID, TObjectID BuildingID)
{
    // The rooms are found through contract lines, the tenant and building through their contract
    // header. No dates are tested, so rooms of contracts that have ended come too, and a room let
    // twice under the contract is still returned once.
    RunSQL(SelectSQL() + S(" where jkk_room_id in (select l.jkk_room_id from jkk_contract_line l, jkk_contract_doc d "
                           "where l.jkk_contract_doc_id = d.jkk_contract_doc_id and d.org_id = ") +
               N(OrgID) + S(" and d.contract_id = ") + N(ContractID) + S(" and d.jkk_building_id = ") + N(BuildingID) +
               S(")"),
           nullptr, S("OpenByOrgContractBuilding"));
}

void TdmJkkRoom::OpenByNum(const QString &Num)
{
    // The parameter must be set before RunSQL and bear the name used in the text. Both sides are
    // in upper case, so the search ignores case. The building isn't part of the condition: equal
    // room numbers in two buildings return both rooms.
    Params().ParamByName(S("Num"))->Value = upperWin1251(Num);
    RunSQL(SelectSQL() + S(" where upper(Num) = :Num"), nullptr, S("OpenByNum"));
}

TdmJkkObjectRent::TdmJkkObjectRent(TDMSession *Session)
    : TdmBaseNsi(Session, S("jkk_object_rent"), S("jkk_object_rent_id"))
{
    const QMetaObject *c = &TpdJkkObjectRent::staticMetaObject;
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("CurrencyId"), 0, 0, QString(), S("currency_id"));
    MapProperty(c, S("Cost1m2"), 0, 0, QString(), S("Cost1m2"));
}

void TdmJkkObjectRent::OpenByName(const QString &Name)
{
    // Works as the search by room number does: the argument is folded here, the column in the
    // statement, and the whole name has to match, not a part of it.
    Params().ParamByName(S("Name"))->Value = upperWin1251(Name);
    RunSQL(SelectSQL() + S(" where upper(Name) = :Name"), nullptr, S("OpenByName"));
}

TdmJkkServiceRabot::TdmJkkServiceRabot(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdJkkServiceRabot::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("FinRabotyId"), 0, 0, S("FIN_RABOTY"), S("fin_raboty_id"));
    MapProperty(c, S("JkkBuildingId"), 0, 0, S("JKK_BUILDING"), S("jkk_building_id"));
}
