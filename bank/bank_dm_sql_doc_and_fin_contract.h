/*
 * Joins the generic SQL mapper with the interface for reading links by order, so the class itself
 * supplies just the table, the key, the column mapping and one filtered read.
 */
#pragma once
// Mapper of the contract links of the payment orders (bank_doc_and_fin_contract).
#include "bank_pd_doc_and_fin_contract.h"
#include "fw_sql_object3.h"

class TdmBankDocAndFinContract : public TSQLObject3, public IdmBankDocAndFinContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBankDocAndFinContract(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("bank_doc_and_fin_contract"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("bank_doc_and_fin_contract_id"); }
    void OpenByPdDoc(TObjectID PdDocID) override;
};
