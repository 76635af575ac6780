/*
 * Ties building records to their table and finds the buildings that the contract_doc rows of one
 * organisation's contract refer to.
 */
#include "sprstd_dm_sql_building.h"

TdmBuilding::TdmBuilding(TDMSession *Session)
    : TdmBaseNsi(Session, QStringLiteral("building"), QStringLiteral("building_id"))
{
    const QMetaObject *c = &TpdBuilding::staticMetaObject;
    MapProperty(c, QStringLiteral("Adress"), 0, 250, QString(), QStringLiteral("adress"));
    MapProperty(c, QStringLiteral("Floor"), 0, 250, QString(), QStringLiteral("floor"));
    MapProperty(c, QStringLiteral("Info"), 0, 4000, QString(), QStringLiteral("info"));
    MapProperty(c, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    MapProperty(c, QStringLiteral("InfoUrl"), 0, 250, QString(), QStringLiteral("info_url"));
    // Gives Info1 to Info5, with the column names left to MapProperty's default.
    for (int i = 1; i <= 5; ++i)
        MapProperty(c, QStringLiteral("Info%1").arg(i), 0, 250);
    MapProperty(c, QStringLiteral("CityID"), 0, 0, QStringLiteral("City"), QStringLiteral("City_id"));
    MapProperty(c, QStringLiteral("BaseNsiHotelTypeID"), 0, 0, QStringLiteral("BASE_NSI"),
                QStringLiteral("base_nsi_hotel_type_id"));
}

void TdmBuilding::SelectByContract(TObjectID OrgID, TObjectID ContractID)
{
    // The subquery needs both the organisation and the contract to match in the same contract_doc
    // row. Using "in" rather than a join returns a building once even if several documents name
    // it. The first arg call fills %1 and the second %2, so their order matters.
    RunSQL(SelectSQL() + QStringLiteral(" where building_id in (select building_id from "
                                        " contract_doc where org_id = %1 and contract_id = %2)")
                             .arg(OrgID)
                             .arg(ContractID),
           nullptr, QStringLiteral("SelectByContract"));
}
