/*
 * Declares the mappers of the rent contract, its lines and its services, the first two with an
 * interface for their selections. The date arguments may be any day of the wanted month.
 */
#pragma once
// Mappers of the rent contract, its lines and its services.
#include "flow_dm_sql_doc.h"
#include "jkk_pd_contract_doc.h"

class TdmJkkContractDoc : public TdmFlowDocDatNum3, public IdmJkkContractDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmJkkContractDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("jkk_contract_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("jkk_contract_doc_id"); }
    void OpenActiveInBuilding(TDateTime Dat, TObjectID BuildingID) override;
    // A ContractID of 0 asks for contracts that have no finance contract.
    void OpenActiveForTenant(TObjectID ContractID, TObjectID OrgID, TDateTime Dat, TObjectID BuildingID) override;
    // Returns the text without running it. Its rows are finance contracts, so it belongs to a
    // mapper of those and not to this class.
    QString FinanceOfActiveInBuildingSQL(TDateTime Dat, TObjectID BuildingID) override;

private:
    // Sets a query parameter as well as building text, hence private and not const.
    QString activeWhere(TDateTime Dat, TObjectID BuildingID);
};

class TdmJkkContractLine : public TdmFlowLineDatNum3, public IdmJkkContractLine
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmJkkContractLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("jkk_contract_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("jkk_contract_line_id"); }
    void OpenByContractBuildingRoom(TObjectID ContractID, TObjectID BuildingID, TObjectID RoomID) override;
    // Lets the lines of all selected contracts be read in one statement instead of one per
    // contract.
    void OpenOfActiveInBuilding(TDateTime Dat, TObjectID BuildingID) override;
};

class TdmJkkServiceContract : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmJkkServiceContract(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("jkk_service_contract"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("jkk_service_contract_id"); }
};
