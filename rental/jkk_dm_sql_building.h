/*
 * Declares the mappers for buildings, rooms, rent objects and building services. Three of them
 * also implement an interface with their selections, while the service mapper adds nothing but its
 * table, key and columns.
 */
#pragma once
// Mappers of the rental reference books.
#include "jkk_pd_building.h"
#include "sprstd_dm_base_nsi.h"

class TdmJkkBuilding : public TdmBaseNsi, public IdmJkkBuilding
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmJkkBuilding(TDMSession *Session);
    void OpenByOrgContract(TObjectID OrgID, TObjectID ContractID) override;
};

// Derives from TSQLObject3 directly, so it has to supply its own table and key names; the mappers
// on TdmBaseNsi give theirs to the base constructor.
class TdmJkkRoom : public TSQLObject3, public IdmJkkRoom
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmJkkRoom(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("jkk_room"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("jkk_room_id"); }
    void OpenByBuilding(TObjectID BuildingID) override;
    void OpenByOrgContractBuilding(TObjectID OrgID, TObjectID ContractID, TObjectID BuildingID) override;
    // May open several rooms, since the number is looked up across all buildings.
    void OpenByNum(const QString &Num) override;
};

class TdmJkkObjectRent : public TdmBaseNsi, public IdmJkkObjectRent
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmJkkObjectRent(TDMSession *Session);
    void OpenByName(const QString &Name) override;
};

class TdmJkkServiceRabot : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmJkkServiceRabot(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("jkk_service_rabot"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("jkk_service_rabot_id"); }
};
